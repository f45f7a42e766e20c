#pragma once
// The data-path-state poller: the state indicators of the eight host lanes
// (page 11h bytes 128-131, a nibble a lane) while data paths are
// deinitialised. Every value read is published as the per-lane data-path
// states, with a per-lane changed flag.
#include "Vantrel/cmis/CmisStatePollingSm.h"

namespace Moduvar {

class CmisDataPathStatePollingSm : public CmisStatePollingSm {
 public:
   static constexpr Xcvr::CmisRegAddr datPathStateIndicatorReg() {
      return Xcvr::CmisRegAddr::upper( 0, 0x11, 128, 4 );
   }
   CmisDataPathStatePollingSm( Pelin::String const & name, CmisStatePollingConfig const & config,
                               OsfpCtrlSm * ctrlSm,
                               Vyr::Ptr< CmisStatePollingStatus > const & status,
                               Vyr::Ptr< Vyr::Clock const > const & clock,
                               Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisDataPathStatePollingSm > CmisDataPathStatePollingSmIs(
      Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
      Vyr::Ptr< Hardware::UbokRequest > const & request );
   void handleInitialized();
   void updateXcvrStatus() override;
};

Vyr::Ptr< CmisDataPathStatePollingSm > cmisDataPathStatePollingSmFactory(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request );

} // namespace Moduvar
