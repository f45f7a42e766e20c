// Muxponder mode of a CMIS module.
#include "Vantrel/cmis/OsfpMuxponderModeHelper.h"

namespace Moduvar {

OsfpMuxponderModeHelper::OsfpMuxponderModeHelper(
   Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus )
      : name_( name ), xcvrStatus_( xcvrStatus ) {}

Vyr::Ptr< OsfpMuxponderModeHelper > OsfpMuxponderModeHelper::OsfpMuxponderModeHelperIs(
   Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus ) {
   return osfpMuxponderModeHelperFactory( name, xcvrStatus );
}

Vyr::Ptr< OsfpMuxponderModeHelper > osfpMuxponderModeHelperFactory(
   Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus ) {
   auto h = Vyr::make< OsfpMuxponderModeHelper >( name, xcvrStatus );
   h->hasNotificationActiveIs( true );
   return h;
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > OsfpMuxponderModeHelper::parsedEeprom() const {
   return xcvrStatus_ ? xcvrStatus_->eepromContents() : nullptr;
}

void OsfpMuxponderModeHelper::parsedEepromIs(
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & p ) {
   if ( xcvrStatus_ ) xcvrStatus_->eepromContentsIs( p );
}

void OsfpMuxponderModeHelper::parsedEepromDel() {
   if ( xcvrStatus_ ) xcvrStatus_->eepromContentsDel();
}

void OsfpMuxponderModeHelper::computeAndSetMuxponderModeStatus(
   Vyr::Ptr< Xcvr::CmisControlSet > const & controlSet ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   if ( !xcvrStatus_ ) return;
   auto const & caps = xcvrStatus_->capabilities();
   // The lanes of a control set and of the eight-bit map.
   unsigned const n = std::min< std::uint32_t >( caps.maxChannels, Xcvr::cmisMaxControlSetLanes );
   auto const eeprom = parsedEeprom();
   std::uint8_t active = 0;
   bool mux = false;
   for ( unsigned l = 0; controlSet && l < n; ++l ) {
      auto const code = controlSet->laneApSelDecoded( static_cast< Xcvr::CmisLane >( l ) ).appCode;
      if ( code != 0 ) active = static_cast< std::uint8_t >( active | 1u << l );
      if ( mux || code == 0 || !eeprom ) continue;
      auto const app = eeprom->application( code ).value_or( Xcvr::CmisApplication{} );
      auto const host = app.hostElectricalEntry();
      mux = host.speed == Interface::EthSpeed::speed100Gbps &&
            host.laneCount == Interface::EthLaneCount::laneCount2;
   }
   if ( !caps.muxponderModeCapable ) {
      // The module the helper was made for has gone (or its memory now says
      // otherwise): a module that cannot run muxponder mode is not in it.
      VTRACE( moduvarSmTrace(), 7, "{} module is not muxponder capable; muxponderMode off",
              name_ );
      mux = false;
   }
   bool const old = xcvrStatus_->muxponderMode();
   if ( old != mux ) {
      VTRACE( moduvarSmTrace(), 7,
              "{} current muxponderMode status: {}, new muxponderMode status: {}", name_, old,
              mux );
      xcvrStatus_->muxponderModeIs( mux );
   }
   activeLaneMap_ = active;
   VTRACE( moduvarSmTrace(), 7, "{} active lanes map: 0x{:x}", name_, active );
}

std::uint8_t OsfpMuxponderModeHelper::computeHostTxDisableMap(
   std::uint8_t globalHostLaneDisableMap ) const {
   return ( globalHostLaneDisableMap & activeLaneMap_ ) == activeLaneMap_ ? 0xFF : 0x00;
}

bool muxponderModeInForce( Xcvr::CmisStatus & status, Pelin::String const & name ) {
   if ( !status.muxponderMode() ) return false;
   if ( status.capabilities().muxponderModeCapable ) return true;
   VTRACE( moduvarSmTrace(), 0, "{} muxponderMode set on a module that is not muxponder "
           "capable; cleared", name );
   status.muxponderModeIs( false );
   return false;
}

} // namespace Moduvar
