#include "Vantrel/cmis/CmisPoller.h"

namespace Moduvar {

Vyr::Ptr< Xcvr::CmisParamConfig const > cmisPollParam( Vyr::Ptr< Xcvr::CmisConfig const > const & config ) {
   static Vyr::Ptr< Xcvr::CmisParamConfig const > const defaults =
      Vyr::make< Xcvr::CmisParamConfig >( "default" );
   auto const p = config ? config->param() : nullptr;
   return p ? p : defaults;
}

bool cmisAreaFits( Xcvr::CmisRegAddr const & area ) {
   unsigned const from = area.addr();
   unsigned const to = from + area.size();
   if ( area.size() == 0 ) return false;
   if ( area.isLowerMemory() ) return to <= 128;
   return from >= 128 && to <= 256;
}

void cmisSpliceArea( OsfpCtrlSm * ctrlSm, Xcvr::CmisRegAddr const & area, Hal::Buf const & buf ) {
   if ( !ctrlSm || !cmisAreaFits( area ) ) return;
   // The store as the slot's record holds it, without taking a handle.
   auto const & ocsd = ctrlSm->ocsd();
   auto * const st = ocsd ? ocsd->xcvrStatus().ptr() : nullptr;
   auto * const raw = st ? st->rawEeprom().ptr() : nullptr;
   auto const & d = buf.data();
   // The usual case: the page is kept and the bytes fall within it, written
   // in place (what the controller's replace does first; nothing is changed
   // when it does not apply).
   if ( raw && d.size() >= area.size() ) {
      std::size_t const start = area.addr() >= 128 ? area.addr() - 128u : area.addr();
      if ( raw->memorySpliceIs( area.bankAndPage(), start,
                                std::span< std::uint8_t const >( d.data(), area.size() ) ) ) {
         return;
      }
   }
   if ( raw && !raw->memoryPtr( area.bankAndPage() ) ) {
      raw->memoryIs( area.bankAndPage(), Pelin::Bytes( 128, 0 ) );
   }
   if ( d.size() >= area.size() ) {
      ctrlSm->doReplaceSubpage( area, std::span< std::uint8_t const >( d.data(), area.size() ) );
      return;
   }
   // A short buffer is padded with zeros to the area's size.
   Pelin::Bytes bytes( d.begin(), d.end() );
   bytes.resize( area.size(), 0 );
   ctrlSm->doReplaceSubpage( area, bytes );
}

} // namespace Moduvar
