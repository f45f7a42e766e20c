#pragma once
// The performance-monitoring freeze cycle of a CMIS slot (operation
// perfMonPollingRequest). One run is one half of the cycle, chosen by the
// freeze control the write shadow last recorded:
//   freezing   (freezeOn, bit 7 clear): write 80h to page 2Fh byte 144, wait
//              tVdmfTimeout, poll byte 145 until bit 7 reports the freeze,
//              copy the frozen values to the agent and acknowledge, queue
//              perfMonPollingRequest again for the unfreeze;
//   unfreezing (freezeOff, bit 7 set): write 00h, poll until bit 6 reports
//              the unfreeze.
// The first run for a slot (performanceMonitoringEnabled still false)
// delivers nothing: it restarts the module's counters and enables the slot.
// A freeze the module never confirmed is not a frozen set: the values are
// not delivered as one, and the request is acknowledged with completed clear
// so that the agent learns the interval was not collected.
#include "Vantrel/cmis/CmisStatePollingSm.h"

namespace Moduvar {

VYR_ENUM( CmisPerfMonFreezeState, std::uint8_t, freezeUnknown = 0, freezeOn = 1, freezeOff = 2 )

// Polls the freeze status byte (page 2Fh byte 145); publishes nothing.
class CmisPerfMonFreezeStatusPollingSm : public CmisStatePollingSm {
 public:
   static constexpr Xcvr::CmisRegAddr freezeStatusReg() { return Xcvr::CmisRegAddr::upper( 0, 0x2F, 145, 1 ); }
   CmisPerfMonFreezeStatusPollingSm( Pelin::String const & name, CmisStatePollingConfig const & config,
                                     OsfpCtrlSm * ctrlSm,
                                     Vyr::Ptr< CmisStatePollingStatus > const & status,
                                     Vyr::Ptr< Vyr::Clock const > const & clock,
                                     Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisPerfMonFreezeStatusPollingSm > CmisPerfMonFreezeStatusPollingSmIs(
      Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
      Vyr::Ptr< Hardware::UbokRequest > const & request );
   void handleInitialized();
   void updateXcvrStatus() override;
};

class CmisPerfMonClientSm : public OsfpBaseSm {
 public:
   using InternalState = CmisPerfMonFreezeState;
   static constexpr std::uint8_t freezeRequest = 0x80;
   static constexpr std::uint8_t unfreezeRequest = 0x00;
   static constexpr Vyr::Seconds vdmFreezeSettle = 0.01;

   explicit CmisPerfMonClientSm( OsfpSubSmArgs const & a );
   ~CmisPerfMonClientSm() override;
   static Vyr::Ptr< OsfpBaseSm > CmisPerfMonClientSmIs( OsfpSubSmArgs const & a );

   void enter() override;
   void exit() override;
   void handleEvent() override;
   void handleTimeout() override;
   void handleSmbusRequest() override;

   InternalState state() const { return state_; }
   std::uint8_t perfMonFreezeConfigLocal() const { return perfMonFreezeConfigLocal_; }
   Vyr::Seconds tVdmfTimeout() const;
   Vyr::Ptr< CmisPerfMonFreezeStatusPollingSm > const & perfMonFreezeStatusPoller() const {
      return perfMonFreezeStatusPoller_;
   }
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrPerfMonFreezePollingStatus;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   void perfMonFreezeConfig();
   void handlePerfMonFreezeRequest();
   void doFreezeStatusClearTimeout();
   void validateFreezeStatus();
   void handleModuleStatePollingCompletion();
   void updateFreezeTimeoutErrorStatus();
   void maybeCollectPerfMonStats( bool confirmed );
   void postConfigure();

   Vyr::Ptr< Hardware::UbokRequest > freezeRequest_;
   InternalState state_ = InternalState::freezeUnknown;
   std::uint8_t perfMonFreezeConfigLocal_ = 0;
   std::unique_ptr< Vyr::ClockReactor< CmisPerfMonClientSm > > freezeStatusClearClock_;
   Vyr::Ptr< CmisStatePollingStatus > perfMonFreezePollingStatus_;
   std::unique_ptr< VyrPerfMonFreezePollingStatus > vyrPerfMonFreezePollingStatus_;
   Vyr::Ptr< CmisPerfMonFreezeStatusPollingSm > perfMonFreezeStatusPoller_;
   bool ended_ = false;
};

} // namespace Moduvar
