#pragma once
// Bring-up of a pluggable line-system module (an amplifier module whose
// booster and pre-amplifier are run as the data paths of lanes 0 and 1): the
// machine of polsConfig. It takes the module out of low power and sets both
// amplifiers from the slot's line-system configuration:
//  1. while the module is held in low power: every data path deinitialised,
//     every transmitter disabled and the low-power request bits of the
//     module global controls cleared, in one request, and the low-power pin
//     released;
//  2. the low-power transition wait of the slot's parameters;
//  3. the data path of each enabled amplifier powered up (page 10h byte 128);
//  4. the transmitter of each amplifier set (page 10h byte 130).
// A module out of low power starts at 3. Steps 3 and 4 write nothing when
// the write shadow already holds the wanted byte. The data-path byte is kept
// in deinitialisation form (bit set: data path down) and goes to a CMIS 3.0
// module in that revision's power-up form.
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpStepSm.h"

namespace Moduvar {

class CmisEepromManager;

// Where a run stands:
//  created        made, not entered yet
//  preconfigure   the preconfiguration request is in flight (or waits for
//                 its retry)
//  lowPowerWait   the module leaves low power
//  dataPathPwrUp  the data-path request is in flight (or waits for its retry)
//  txDisable      the transmitter request is in flight (or waits for its
//                 retry)
//  ended          control is handed back
VYR_ENUM( OsfpPolsConfigPhase, std::uint8_t, created, preconfigure, lowPowerWait, dataPathPwrUp,
          txDisable, ended )

class OsfpPolsConfigSm : public OsfpStepSm {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   using Phase = OsfpPolsConfigPhase;
   // Module global controls: LowPwrAllowRequestHW (bit 6) and
   // LowPwrRequestSW (bit 4) cleared, every other bit kept.
   static constexpr std::uint8_t lowPowerClearMask = 0xAF;
   // The booster is lane 0, the pre-amplifier lane 1.
   static constexpr std::uint8_t boosterLane = 0x01;
   static constexpr std::uint8_t preAmpLane = 0x02;

   // Requests in the controller's order: preconfigure, data-path power,
   // transmitter disable.
   OsfpPolsConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                     Request const & preconfigureRequest, Request const & dataPathPwrRequest,
                     Request const & txDisableRequest );
   ~OsfpPolsConfigSm() override;
   static Vyr::Ptr< OsfpPolsConfigSm > OsfpPolsConfigSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Request const & preconfigureRequest, Request const & dataPathPwrRequest,
      Request const & txDisableRequest );

   // ---------------------------------------------------------------- views
   Phase phase() const { return phase_; }
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > configRt() const;
   Vyr::Ptr< LineSystem::LineSystemCliConfig > localLineSystemCliConfig() const;
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser() const;
   Request const & preconfigureRequest() const { return preconfigureRequest_; }
   Request const & dataPathPwrRequest() const { return dataPathPwrRequest_; }
   Request const & txDisableRequest() const { return txDisableRequest_; }
   std::uint8_t txDisableLocal() const { return txDisableLocal_; }
   std::uint8_t dpPwrLocal() const { return dpPwrLocal_; }
   std::uint8_t globalControlLocal() const { return globalControlLocal_; }
   Vyr::Seconds lpTimerTimeMin() const;
   // The byte that goes to the data-path register for a deinitialisation
   // byte: the byte itself, or its complement for a CMIS 3.0 module, whose
   // register powers a data path up with a set bit.
   std::uint8_t dataPathRegisterValue( std::uint8_t deinit ) const;

   // ---------------------------------------------------------------- machine
   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleEvent() override;
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

   // ---------------------------------------------------------------- steps
   void updateTxDisable( std::uint8_t value );
   void updateDataPathPwr( std::uint8_t value );
   void doPreconfigure();
   void handlePreconfigureRequest();
   void handleLowPowerTimeout();
   void doDataPathPwrUp();
   void handleDataPathPwrRequest();
   void doTxDisable();
   void handleTxDisableRequest();

 private:
   bool runEnded() const override { return phase_ == Phase::ended; }
   Vyr::Seconds lowPowerWait() const;

   Phase phase_ = Phase::created;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   std::unique_ptr< Vyr::ClockReactor< OsfpPolsConfigSm > > lpTimer_;
   bool lpTimerInitialized_ = false;
   Request preconfigureRequest_;
   Request dataPathPwrRequest_;
   Request txDisableRequest_;
   std::uint8_t txDisableLocal_ = 0;
   std::uint8_t dpPwrLocal_ = 0;
   std::uint8_t globalControlLocal_ = 0;
};

} // namespace Moduvar
