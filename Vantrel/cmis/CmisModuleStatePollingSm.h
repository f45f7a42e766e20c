#pragma once
// The module-state poller: lower memory byte 3 while the module moves
// between low and high power. Every state read is published as the slot's
// module state, with the module-state-changed statistic.
#include "Vantrel/cmis/CmisStatePollingSm.h"

namespace Moduvar {

class CmisModuleStatePollingSm : public CmisStatePollingSm {
 public:
   static constexpr Xcvr::CmisRegAddr moduleStateReg() { return Xcvr::CmisRegAddr::lower( 3, 1 ); }
   CmisModuleStatePollingSm( Pelin::String const & name, CmisStatePollingConfig const & config,
                             OsfpCtrlSm * ctrlSm, Vyr::Ptr< CmisStatePollingStatus > const & status,
                             Vyr::Ptr< Vyr::Clock const > const & clock,
                             Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisModuleStatePollingSm > CmisModuleStatePollingSmIs(
      Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
      Vyr::Ptr< Hardware::UbokRequest > const & request );
   void handleInitialized();
   void updateXcvrStatus() override;
};

Vyr::Ptr< CmisModuleStatePollingSm > cmisModuleStatePollingSmFactory(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request );

} // namespace Moduvar
