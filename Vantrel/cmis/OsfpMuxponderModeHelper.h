#pragma once
// Muxponder mode of a CMIS module that can run one: whether the application
// selection just computed puts the module into it (some lane runs an
// application whose host side is 100G over two lanes), published in the
// slot's CMIS status, and which lanes carry an application. In muxponder
// mode the transmitters of the host lanes go off and on together: all lanes
// when every active lane is to be disabled, none otherwise.
//
// The configuration machine creates the helper for muxponder-capable modules
// only; a module that is not capable is never in muxponder mode, whatever
// the status says (muxponderModeInForce).
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

class OsfpMuxponderModeHelper : public Vyr::PtrInterface {
 public:
   OsfpMuxponderModeHelper( Pelin::String const & name,
                            Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus );
   static Vyr::Ptr< OsfpMuxponderModeHelper > OsfpMuxponderModeHelperIs(
      Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus );

   Pelin::String const & name() const { return name_; }
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus() const { return xcvrStatus_; }
   // The decoded EEPROM the status holds; setting and deleting act on the
   // status's field.
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > parsedEeprom() const;
   void parsedEepromIs( Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & p );
   void parsedEepromDel();
   std::uint8_t activeLaneMap() const { return activeLaneMap_; }

   // Derives muxponder mode and the active lanes from the control set and
   // publishes the mode when it changed.
   void computeAndSetMuxponderModeStatus( Vyr::Ptr< Xcvr::CmisControlSet > const & controlSet );
   // The host-lane transmitter-disable map in muxponder mode: 0xFF when every
   // active lane is in the global disable map, else 0x00.
   std::uint8_t computeHostTxDisableMap( std::uint8_t globalHostLaneDisableMap ) const;

 private:
   Pelin::String name_;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   std::uint8_t activeLaneMap_ = 0;
};

Vyr::Ptr< OsfpMuxponderModeHelper > osfpMuxponderModeHelperFactory(
   Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus );

// Whether the module is in muxponder mode: the status says so and the module
// can run it. A flag left over from an earlier module (a swap while no agent
// ran, a kept status) on one that cannot is cleared here, traced, and reads
// as off.
bool muxponderModeInForce( Xcvr::CmisStatus & status, Pelin::String const & name );

} // namespace Moduvar
