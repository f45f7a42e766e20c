#pragma once
// Module power transitions (operation powerChange). Decided at entry from
// the overheating flag and the module's low-power signal:
//   low power, not overheating  power up: every transmitter disabled, every
//                               data path powered down, the low-power
//                               request bits cleared and the LPMode pin
//                               released; then the module state is polled
//                               for ModuleReady (CMIS 4.0 on) or a fixed wait
//                               runs (CMIS 3.0); then config is queued
//   high power, overheating     power down: the low-power request bits set
//                               and the pin asserted; CMIS 4.0 on polls for
//                               ModuleLowPwr; nothing is queued
//   otherwise                   nothing written, config queued
// A power-up or power-down poll that runs out of time counts in the slot's
// CMIS error status (modulePowerUpTimeout, modulePowerDownTimeout); a
// timed-out power-up still queues config.
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/CmisModuleStatePollingSm.h"
#include "Vantrel/cmis/OsfpDataPathHelper.h"

namespace Moduvar {

class OsfpPowerChangeSm : public OsfpBaseSm {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   static constexpr std::uint8_t lowPowerBitsMask = 0xAF;  // bits 4 and 6 cleared

   explicit OsfpPowerChangeSm( OsfpSubSmArgs const & a );
   ~OsfpPowerChangeSm() override;

   Request const & preconfigureTxRequest() const { return preconfigureTxRequest_; }
   Request const & preconfigureDataPathRequest() const { return preconfigureDataPathRequest_; }
   Request const & highPowerRequest() const { return highPowerRequest_; }
   Request const & lowPowerRequest() const { return lowPowerRequest_; }
   Vyr::Ptr< OsfpDataPathHelper > const & dataPathHelper() const { return dataPathHelper_; }
   Vyr::Ptr< OsfpDataPathHelper > const & dataPathHelperIs(
      Vyr::Ptr< Xcvr::LaneMapping const > const & mapping, std::uint8_t maxHostLanes );
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & parsedEeprom() const;
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & eepromParser() const;
   bool overheating() const { return overheating_; }
   std::uint8_t txDisableLocal() const { return txDisableLocal_; }
   // The data-path byte in power form (bit set: powered); kept in the
   // register's form, which is the complement from CMIS 4.0 on
   // (DataPathDeinit) and the byte itself on CMIS 3.0 (DataPathPwrUp).
   std::uint8_t dpPwrLocal() const;
   void dpPwrLocalIs( std::uint8_t powerBits );
   std::uint8_t dpPwrRegister() const { return dpPwrLocal_; }
   std::uint8_t globalControlLocal() const { return globalControlLocal_; }
   Vyr::Ptr< CmisModuleStatePollingSm > const & moduleStatePoller() const {
      return moduleStatePoller_;
   }
   Vyr::Seconds cmis3LowPwrTimeMin() const;

   void enter() override;
   void exit() override;
   void exitToConfig();
   void handleEvent() override;
   void handleTimeout() override;
   void onSmbusSuccess( std::optional< Xcvr::CmisBankAndPage > const & page ) override;

   void doPreconfigureTx();
   void handlePreconfigureTxRequest();
   void doPreconfigureDataPath();
   void handlePreconfigureDataPathRequest();
   void transitionToHighPowerMode();
   void handleHighPowerModeRequest();
   void handleLowPowerTimeout();
   void handleModuleStatePwrUpPollingCompletion();
   void handleModuleStatePwrDwnPollingCompletion();
   void moduleStatePollingCompletion( bool powerUp );
   void transitionToLowPowerMode();
   void handleLowPowerModeRequest();
   void updatePowerTransitionTimeoutStats( bool powerUp );

   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrPollingStatus;
   bool cmis4OrLater() const;
   // Why the module is not one to write to (nothing: it is).
   std::optional< std::string > notDrivable() const;
   // The pin stays as it is on a CMIS 3.0 QSFP-DD module.
   bool drivesLowPowerPin() const;
   void startModuleStatePoll( bool powerUp );
   void moduleStatePollerIs( Pelin::String const & name, CmisStatePollingConfig const & config,
                             Vyr::Ptr< CmisStatePollingStatus > const & status,
                             Vyr::Ptr< Vyr::Clock const > const & clock, Request const & request );
   void moduleStatePollerDel();
   void pollingStatusDel();
   // Starts req after its write was queued: events masked until it completes.
   void startWrite( Request const & req );

   Request preconfigureTxRequest_;
   Request preconfigureDataPathRequest_;
   Request highPowerRequest_;
   Request lowPowerRequest_;
   std::unique_ptr< Vyr::ClockReactor< OsfpPowerChangeSm > > cmis3LowPwrTimer_;
   Vyr::Ptr< OsfpDataPathHelper > dataPathHelper_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   bool overheating_ = false;
   std::uint8_t txDisableLocal_ = 0;
   std::uint8_t dpPwrLocal_ = 0;
   std::uint8_t globalControlLocal_ = 0;
   Vyr::Ptr< CmisModuleStatePollingSm > moduleStatePoller_;
   std::unique_ptr< VyrPollingStatus > moduleStatePwrUpPollingStatus_;
   std::unique_ptr< VyrPollingStatus > moduleStatePwrDwnPollingStatus_;
   bool ended_ = false;
};

} // namespace Moduvar
