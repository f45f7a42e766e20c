#pragma once
// Reset and low-power initialisation of a CMIS module: reset and low power
// asserted by pin, reset held, released, and the module given its recovery
// time before the EEPROM reader takes over (with no module, the reader's
// clean-up of what the module left). Pins only: it sends nothing over SMBus.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

// Where the machine is: unknown before the pins are set; inReset while the
// pin layer reports the module in reset; outOfReset while the hold time runs
// or the release waits to show; resetDone once it shows; ready while the
// recovery time runs.
VYR_ENUM( OsfpInitSmState, std::uint8_t, unknown = 0, inReset = 1, outOfReset = 2,
          resetDone = 3, ready = 4 )

class OsfpInitSm : public OsfpBaseSm {
 public:
   using InternalState = OsfpInitSmState;

   // How long the pin layer gets to report a reset edge before the machine
   // goes on without it: a reset status that never arrives must not hold the
   // slot for ever. Well above any pin layer's reporting delay.
   static constexpr Vyr::Seconds resetStatusWaitLimit = 5.0;

   OsfpInitSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
               Vyr::Ptr< Vyr::Clock const > const & clock,
               Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status );
   ~OsfpInitSm() override;

   InternalState state() const { return state_; }
   // True while the machine waits for the pin layer rather than for time.
   bool awaitingResetStatus() const { return awaitingResetStatus_; }

   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleEvent() override;
   void handleResetStatus();
   void hasNotificationActiveIs( bool on ) override;

 private:
   Vyr::Ptr< CmisHwAgnosticControllerConfig > configRt() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;
   bool reportsReset() const;
   void arm( Vyr::Seconds delay );
   void awaitResetStatus();
   void step();
   // A presence change with a module in the cage: the module published is
   // shown absent.
   void moduleLeft();

   std::unique_ptr< Vyr::NotifieeConst > statusReactor_;
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > status_;
   InternalState state_ = InternalState::unknown;
   bool awaitingResetStatus_ = false;
   bool done_ = false;
};

Vyr::Ptr< OsfpInitSm > OsfpInitSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                     OsfpCtrlSm * ctrlSm,
                                     Vyr::Ptr< Vyr::Clock const > const & clock,
                                     Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status );

} // namespace Moduvar
