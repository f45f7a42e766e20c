#pragma once
// A CMIS module (QSFP-DD, OSFP, QSFP+ with CMIS, DSFP, SFP-DD) on the paged
// memory: the module state machine of lower byte 3 driven by the reset pin,
// the low-power pin and the software controls of byte 26, moving on its own
// timers within the durations the module advertises, and the latched
// module flags of bytes 8-11 with their interrupt.
//
// Life of the module (byte 3 bits 3-1 once it answers):
//    held in reset      not acknowledged
//    boot (MgmtInit)    not acknowledged, for bootTime after reset ends
//    ModuleLowPwr  -> ModulePwrUp -> ModuleReady      when low power is not requested
//    ModuleReady   -> ModulePwrDn -> ModuleLowPwr     when it is requested again
//    (ModulePwrUp turns into ModulePwrDn at once when low power is requested
//    midway; ModulePwrDn runs to its end and then powers up again if the
//    request went away meanwhile.)
//    ModuleFault        on enterFault(), until the next reset; after every
//                       boot while a lasting fault is set
//
// From revision 5.0 on, lower byte 41 gives the cause of a ModuleFault; a
// reset returns it to the image's value.
//
// Low power is requested as CMIS says for the module's revision (byte 1):
// from 4.0 on, LowPwrRequestSW (byte 26 bit 4) or the pin when
// LowPwrAllowRequestHW (bit 6) lets it; on 3.0, QSFP-DD modules follow bit 4
// only and the others bit 4 or the pin.
//
// Durations: ModulePwrUp and ModulePwrDn take half the upper end of the
// MaxDuration code page 01h byte 167 advertises (bits 3-0 ModulePwrUp, bits
// 7-4 ModulePwrDn); flat-memory modules (byte 2 bit 7) have no page 01h and
// take flatMemoryTransitionTime. slowTransitions( f ) makes them take f times
// the upper end instead, so f > 1 overruns what the module advertises.
//
// The flag L-ModuleStateChanged (byte 8 bit 0) is raised on entry to a
// steady state (ModuleLowPwr, ModuleReady, ModuleFault). Bytes 8-11 are
// latched and clear on read; the interrupt is asserted while one of their
// bits is set and not masked by the matching byte of 31-34, and byte 3 bit 0
// mirrors it (0: asserted).
//
// Writable: lower bytes 26 (global controls; bit 3 SoftwareReset resets the
// module and reads back 0) and 31-36 (masks), the bank and page selects, and
// bytes 128-255 of page 10h in every bank the module holds. Everything else
// acknowledges writes and keeps its value. A reset (pin or software) returns
// the writable bytes to the image's values and clears the flags.
//
// Pages 01h, 02h, 10h and 11h of bank 0 that the image lacks are made up as
// a module without those features would show them: zeros, with the
// checksums of pages 01h (byte 255 over 130-254) and 02h (byte 255 over
// 128-254) valid. Captures that hold only the lower page and page 00h so
// come up as whole modules.
//
// The data paths of bank 0 (page 10h data-path controls, staged control set
// 0 and its apply bytes, page 11h data-path states, configuration status and
// active control set): CmisDataPath, reached through dataPath().
//
// Monitoring (what the host's monitor polls):
//  - page 11h bytes 134-152 are the latched lane flags, a bit a lane, and
//    clear on read; a lane condition (laneConditionIs) holds its flag up:
//    it is latched again as soon as it was read while the condition lasts;
//    raiseLaneFlag latches once. Lower bytes 8-13 are the latched module
//    flags (raiseModuleFlag). The output status bytes 132-133 show a lane
//    valid unless an Rx LOS condition holds on it.
//  - with monitorsMoveIs( true ) the module monitors (temperature, supply
//    voltage) and the lane monitors of page 11h (Tx power, Tx bias, Rx
//    power) move around the image's values (or, where the image has none,
//    around 40 C, 3.3 V, 1 mW, 6 mA and 0.8 mW) with the virtual time, and so
//    do the VDM samples of pages 24h-27h unless the VDM values are frozen.
//  - a media lane sends light only while it transmits (output status, page
//    11h byte 133: its data path DPActivated, its Tx not disabled; so
//    never in ModuleLowPwr): otherwise its Tx power and Tx bias read 0,
//    whether the monitors move or not. A media lane the module does not
//    have (CmisDataPath::mediaLanes: no advertised application reaches it
//    and no data path drives it) neither sends nor receives light: its Rx
//    power reads 0 as well.
//  - the monitors latch their flags when beyond the module's own
//    thresholds (page 02h 128-143 and 176-199; a block of zeros is none) at
//    a read and when the temperature is set, so a flag whose monitor stays beyond reads set again after the
//    read that cleared it: temperature and supply in lower byte 9, per lane
//    Tx power 139-142, Tx bias 143-146, Rx power 149-152 (high alarm, low
//    alarm, high warning, low warning). Lane flags are raised only in
//    ModuleReady, for the media lanes of a data path, and those of the
//    transmitter only for a lane that transmits.
//  - VDM freeze (page 2Fh byte 144, writable while the module has page
//    2Fh): 80h freezes the samples and, vdmFreezeLatency later, sets byte
//    145 bit 7 (bit 6 cleared); 00h unfreezes them and, as late, sets bit 6
//    (bit 7 cleared). vdmFreezeStuckIs( true ): the module never confirms.
//
// Timers run on Vyr::EventLoop::current() and are cancelled by a reset and
// by the destructor. Without an event loop a transition completes at once.
#include "sim/CmisDataPath.h"
#include "sim/CmisDiagnostics.h"
#include "sim/CmisModuleFeatures.h"
#include "sim/PagedModule.h"

#include "Vyr/Clock.h"

#include <array>
#include <optional>
#include <string_view>

namespace Sim {

class CmisModule : public PagedModule {
 public:
   // Module states as byte 3 bits 3-1 encode them.
   enum class ModuleState : std::uint8_t {
      lowPwr = 1,
      pwrUp = 2,
      ready = 3,
      pwrDn = 4,
      fault = 5,
   };
   static std::string_view name( ModuleState s );

   // Where the module is in its life: held in reset and booting do not
   // answer; running shows moduleState().
   enum class Phase : std::uint8_t { held, booting, running };
   static std::string_view name( Phase p );

   // SFF-8024 identifiers of modules managed through CMIS.
   static bool isCmisIdentifier( std::uint8_t id );

   // Lower memory.
   static constexpr std::uint8_t revisionByte = 1;
   static constexpr std::uint8_t characteristicsByte = 2;
   static constexpr std::uint8_t flatMemoryBit = 0x80;
   static constexpr std::uint8_t moduleStateByte = 3;
   static constexpr std::uint8_t firstFlagByte = 8;   // bytes 8-11, latched
   static constexpr std::uint8_t lastFlagByte = 11;
   static constexpr std::uint8_t moduleStateChangedBit = 0x01;  // byte 8
   static constexpr std::uint8_t globalControlsByte = 26;
   static constexpr std::uint8_t moduleFaultCauseByte = 41;  // from revision 5.0
   static constexpr std::uint8_t lowPwrAllowRequestHw = 0x40;
   static constexpr std::uint8_t lowPwrRequestSw = 0x10;
   static constexpr std::uint8_t softwareReset = 0x08;
   static constexpr std::uint8_t firstMaskByte = 31;  // 31-34 mask flags 8-11
   static constexpr std::uint8_t lastMaskByte = 36;
   // Page 01h.
   static constexpr std::uint8_t moduleDurationsByte = 167;
   // Pages whose upper bytes are controls.
   static constexpr std::uint8_t controlPage = 0x10;

   // Time from the end of reset to the management interface answering.
   static constexpr Vyr::Seconds bootTime = 0.1;
   static constexpr Vyr::Seconds flatMemoryTransitionTime = 0.01;

   // The upper end of a CMIS MaxDuration code's range, in seconds: infinite
   // for 13 (open-ended), 0 for the reserved 14 and 15.
   static Vyr::Seconds maxDurationUpperBound( std::uint8_t code );

   explicit CmisModule( ModuleImage const & image );
   ~CmisModule() override;

   bool write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data,
               std::size_t len ) override;

   Phase phase() const { return phase_; }
   // Meaningful while running.
   ModuleState moduleState() const { return state_; }
   bool flatMemory() const { return flat_; }
   // Whether the module sees low power requested now (pin and byte 26).
   bool lowPowerRequested() const;

   // What the module advertises and what it takes now (slowTransitions
   // included).
   Vyr::Seconds advertisedPowerUpTime() const;
   Vyr::Seconds advertisedPowerDownTime() const;
   Vyr::Seconds powerUpTime() const;
   Vyr::Seconds powerDownTime() const;

   // Faults on demand. slowTransitions( f ): ModulePwrUp and ModulePwrDn take
   // f times their advertised maximum from the next transition on; 0 (or
   // anything not positive) returns to normal.
   void slowTransitions( double factor );
   double slowFactor() const { return slow_; }
   // ModuleFault with a cause (byte 41 on revision 5.0 and later), until the
   // next reset.
   void enterFault( std::uint8_t cause = 0 );
   // A fault the module cannot shake off: from now on every boot ends in
   // ModuleFault with that cause instead of ModuleLowPwr, and a running
   // module enters it at once. nullopt: boots are healthy again.
   void lastingFaultIs( std::optional< std::uint8_t > cause );
   std::optional< std::uint8_t > lastingFault() const { return lastingFault_; }

   // Monitoring faults and values on demand (see the header comment).
   static constexpr std::uint8_t statusPage = 0x11;
   static constexpr std::uint8_t firstLaneFlagByte = 134;
   static constexpr std::uint8_t lastLaneFlagByte = 152;
   static constexpr std::uint8_t laneTxFaultByte = 135;
   static constexpr std::uint8_t laneRxLosByte = 147;
   static constexpr std::uint8_t rxOutputStatusByte = 132;
   static constexpr std::uint8_t txOutputStatusByte = 133;
   static constexpr std::uint8_t vdmAdvertisementPage = 0x2F;
   static constexpr std::uint8_t vdmFreezeControlByte = 144;
   static constexpr std::uint8_t vdmFreezeStatusByte = 145;
   void laneConditionIs( std::uint8_t flagByte, std::uint8_t lanes );
   std::uint8_t laneCondition( std::uint8_t flagByte ) const;
   void raiseLaneFlag( std::uint8_t flagByte, std::uint8_t lanes );
   void raiseModuleFlag( std::uint8_t byte, std::uint8_t bits );
   void monitorsMoveIs( bool on ) { moving_ = on; }
   // The module runs at this temperature from now on (degrees C).
   void temperatureIs( double celsius );
   bool monitorsMove() const { return moving_; }
   void vdmFreezeLatencyIs( Vyr::Seconds s ) { freezeLatency_ = s; }
   Vyr::Seconds vdmFreezeLatency() const { return freezeLatency_; }
   void vdmFreezeStuckIs( bool stuck ) { freezeStuck_ = stuck; }
   bool vdmFrozen() const { return frozen_; }
   // Freeze and unfreeze requests the module has seen.
   unsigned vdmFreezeRequests() const { return freezeRequests_; }
   unsigned vdmUnfreezeRequests() const { return unfreezeRequests_; }
   bool read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out,
              std::size_t len ) override;

   // The data paths (states, configuration status, their own slowTransitions).
   CmisDataPath & dataPath() { return dataPath_; }
   CmisDataPath const & dataPath() const { return dataPath_; }
   // PRBS generators and checkers, loopback controls and diagnostics results
   // (pages 13h and 14h), when the image holds page 13h.
   CmisDiagnostics & diagnostics() { return diagnostics_; }
   CmisDiagnostics const & diagnostics() const { return diagnostics_; }
   // Laser tuning, FEC-degrade flags, CDB (sim/CmisModuleFeatures.h).
   CmisModuleFeatures & features() { return features_; }
   CmisModuleFeatures const & features() const { return features_; }

 protected:
   bool acknowledges( std::uint8_t device ) const override;
   bool writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                  std::uint8_t offset ) const override;
   void onRead( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                std::uint8_t offset ) override;
   void onWrite( std::uint8_t device, std::uint8_t bank, std::uint8_t page, std::uint8_t offset,
                 std::uint8_t value ) override;
   void handleReset() override;
   void handleLowPower() override;

 private:
   enum class Next : std::uint8_t { none, bootDone, powerUpDone, powerDownDone, softwareReset };

   void addDefaultPages();
   void restoreDefaults();
   void hold();
   void boot();
   void enter( ModuleState s );
   void evaluate();
   void arm( Vyr::Seconds delay, Next next );
   void disarm();
   void onTimer();
   Vyr::Seconds transitionTime( unsigned shift ) const;
   Vyr::Seconds advertised( unsigned shift ) const;
   void latch( std::uint8_t byte, std::uint8_t bits );
   void updateInterrupt();
   void refreshMonitors();
   void refreshOutputStatus();
   void refreshLight();
   void raiseMonitorFlags();
   void freezeWritten( std::uint8_t value );
   void freezeSettled();

   ModuleImage image_;  // the power-on values of the writable bytes
   bool flat_ = false;
   Phase phase_ = Phase::held;
   ModuleState state_ = ModuleState::lowPwr;
   double slow_ = 0;
   std::optional< std::uint8_t > lastingFault_;
   Vyr::EventLoop * loop_ = nullptr;
   Vyr::EventLoop::TimerId timer_ = 0;
   Next next_ = Next::none;
   CmisDataPath dataPath_{ *this };
   CmisDiagnostics diagnostics_{ *this, image_ };
   CmisModuleFeatures features_{ *this };
   std::array< std::uint8_t, lastLaneFlagByte - firstLaneFlagByte + 1 > laneCondition_{};
   bool moving_ = false;
   // Media lanes whose Tx power, Tx bias and Rx power monitors read 0 (no
   // light), and what each read before.
   std::array< std::uint8_t, 3 > dimmed_{};
   std::array< std::array< std::array< std::uint8_t, 2 >, 3 >, 8 > undimmed_{};
   std::optional< double > temperatureSet_;
   bool frozen_ = false;
   bool freezeStuck_ = false;
   Vyr::Seconds freezeLatency_ = 0.005;
   Vyr::EventLoop::TimerId freezeTimer_ = 0;
   unsigned freezeRequests_ = 0;
   unsigned unfreezeRequests_ = 0;
};

} // namespace Sim
