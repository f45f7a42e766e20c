#pragma once
// The controller of one QSFP, QSFP+ or QSFP28 slot (SFF-8436 / SFF-8636
// management interface): one state machine, one clock, one SMBus request.
//
//  - The state changes only through doChangeState, which runs the entry
//    action of the new state.
//  - The clock's expiry runs handleTimeout, which acts on the current state.
//  - The request's completion runs handleSmbusRequest, which continues the
//    sequence from the state current at completion; one transaction is
//    outstanding at a time.
//  - Presence, the reset line and the interrupt line of the slot's hardware
//    status come in through handleModAbs, handleResetStatus and handleIntL.
//
// Roads: insertion (notPresent -> newModuleResetDelay -> warmup -> firstRead
// -> writingInitialState -> warmupToo -> checkXcvrReady -> port disable,
// interrupt masks, ID EEPROM read and check, power class, DOM thresholds,
// port enable -> operating); a warm take-over after a hitless restart
// (alreadyWarm -> checkXcvrReady without a reset); polling in operating;
// removal (coolingOff, then notPresent and the presence handling again);
// resets within the fault budget, faulty beyond it.
//
// The module memory is read at device 0x50; an upper page other than 00h is
// selected through byte 127 and page 00h selected again in the same
// transaction.
#include "Vantrel/agent/AgentReactor.h"
#include "Vantrel/qsfp/Sff8436ControllerTypes.h"

#include "Errdisable/Errdisable.h"
#include "Hardware/Moduvar.h"
#include "Vyr/Clock.h"
#include "Xcvr/Sff8436.h"
#include "Xcvr/Xcvr.h"

#include <memory>
#include <tuple>
#include <vector>

namespace Moduvar {

class QsfpPlusCtrlSm;

// What a QSFP controller is made from; the slot's handles.
struct QsfpPlusCtrlSmHandles {
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > status;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig const > config;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > configRt;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest;
   Vyr::Ptr< Vyr::Clock const > clock;
   Vyr::Ptr< Xcvr::QsfpNewStatus > xcvrStatus;
   Vyr::Ptr< Xcvr::QsfpConfig const > xcvrConfig;
   Vyr::Ptr< Xcvr::Xgc const > xgc;
   Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause;
   bool relluReloadUnderway = false;
   bool operator==( QsfpPlusCtrlSmHandles const & ) const = default;
};

// Counters and flags of the controller (none reflected). Times in seconds.
// The lane maps hold the value of the transmitter-disable byte 86 (a set bit
// disables that lane's transmitter).
#define QSFP_PLUS_CTRL_SM_FIELDS( A, P, C, E, O )                                 \
   A( QsfpCtrlState, ctrlState, QsfpCtrlState::init, Vyr::hidden )                \
   A( bool, initialized, false, Vyr::hidden )                                     \
   A( bool, hwPresence, false, Vyr::hidden )                                      \
   A( std::uint32_t, presenceCount, 0, Vyr::hidden )                              \
   A( Vyr::Seconds, lastPresenceChange, 0.0, Vyr::hidden )                        \
   A( std::uint32_t, badEepromChecksumEvents, 0, Vyr::hidden )                    \
   A( Vyr::Seconds, lastBadEepromChecksumEvent, 0.0, Vyr::hidden )                \
   A( std::uint8_t, laneEnabledMap, 0x0F, Vyr::hidden )                           \
   A( std::uint8_t, configuredLaneMap, 0x0F, Vyr::hidden )                        \
   A( std::uint8_t, faultCount, 0, Vyr::hidden )                                  \
   A( std::uint8_t, maxConsecutiveFaultCount, 5, Vyr::hidden )                    \
   A( std::uint32_t, interruptCount, 0, Vyr::hidden )                             \
   A( Vyr::Seconds, lastInterrupt, 0.0, Vyr::hidden )                             \
   A( std::uint8_t, resetCount, 0, Vyr::hidden )                                  \
   A( Vyr::Seconds, lastReset, 0.0, Vyr::hidden )                                 \
   A( std::uint8_t, dataNotReadyCount, 0, Vyr::hidden )                           \
   A( std::uint8_t, maxConsecutiveDataNotReadyCount, 5, Vyr::hidden )             \
   A( std::uint32_t, smbusFailCount, 0, Vyr::hidden )                             \
   A( Vyr::Seconds, lastSmbusFail, 0.0, Vyr::hidden )                             \
   A( std::uint8_t, smbusConsecFailCount, 0, Vyr::hidden )                        \
   A( std::uint8_t, maxSmbusConsecFail, 5, Vyr::hidden )                          \
   A( bool, pendingInterrupt, false, Vyr::hidden )                                \
   A( std::uint8_t, rxLos, 0, Vyr::hidden )                                       \
   A( std::uint8_t, txFault, 0, Vyr::hidden )                                     \
   A( bool, flatMem, false, Vyr::hidden )                                         \
   A( std::uint8_t, pageSelect, 0, Vyr::hidden )                                  \
   A( std::uint8_t, pageSelectZero, 0, Vyr::hidden )                              \
   A( bool, domReadRequested, false, Vyr::hidden )                                \
   A( Vyr::Seconds, lastDomRead, -1.0e9, Vyr::hidden )                            \
   A( Vyr::Seconds, domReadMinInterval, 6.0, Vyr::hidden )                        \
   A( Vyr::Seconds, warmupTimeout, 2.125, Vyr::hidden )                           \
   A( std::uint8_t, warmupCount, 0, Vyr::hidden )                                 \
   A( std::uint8_t, maxWarmupCount, 30, Vyr::hidden )                             \
   A( bool, warmBoot, false, Vyr::hidden )                                        \
   A( Vyr::Seconds, reinsertTimeout, 0.5, Vyr::hidden )                           \
   A( Vyr::Seconds, normalOperatingTimeout, 2.0, Vyr::hidden )                    \
   A( Vyr::Seconds, rxLosOperatingTimeout, 1.0, Vyr::hidden )                     \
   A( Vyr::Seconds, resetTimeout, 0.1, Vyr::hidden )                              \
   A( bool, fastPoll, false, Vyr::hidden )

class QsfpPlusCtrlSm : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   static constexpr std::uint32_t deviceA0 = 0x50;
   static constexpr std::uint8_t pageSelectAddr = 127;
   // The slot power every QSFP slot has when its configuration names none.
   static constexpr double defaultMaxPowerW = 4.5;
   // Class 4 is the highest a module may use without being let.
   static constexpr double class4PowerW = 3.5;

   explicit QsfpPlusCtrlSm( QsfpPlusCtrlSmHandles h );
   ~QsfpPlusCtrlSm() override;
   static Vyr::Ptr< QsfpPlusCtrlSm > QsfpPlusCtrlSmIs( QsfpPlusCtrlSmHandles h );
   // The key in the root's collection: the slot name.
   static std::string instanceKey( QsfpPlusCtrlSmHandles const & h ) {
      return h.status ? h.status->name() : std::string();
   }
   auto inputs() const { return std::tie( h_ ); }
   VYR_FIELDS( QSFP_PLUS_CTRL_SM_FIELDS )

   std::string name() const { return h_.status ? h_.status->name() : std::string(); }
   QsfpPlusCtrlSmHandles const & handles() const { return h_; }
   void hasNotificationActiveIs( bool on ) override;

   // ---------------------------------------------------------------- the machine
   void doChangeState( QsfpCtrlState s );
   void handleTimeout();
   void handleSmbusRequest();
   // ---------------------------------------------------------------- slot events
   void handleHwModulePresentChanged();
   void handleModAbs();
   void handleResetStatus();
   void handleIntL();
   void doResetQsfp( QsfpResetReason reason );

 private:
   void handleInitialized();
   void armClock( Vyr::Seconds delay );
   void disarmClock();
   Vyr::Seconds now() const;

   // Transactions: begin() clears the request, start() hands it to the bus.
   Hardware::UbokRequest & begin();
   void start();
   std::size_t readOp( std::uint8_t offset, std::uint32_t len );
   void writeOp( std::uint8_t offset, std::uint8_t value );
   std::vector< std::uint8_t > result( std::size_t op ) const;

   void doReadXcvrReady();
   void doReadIdEeprom();
   void doReadEnablePorts();
   void doReadDomThresholds();
   void doReadStatus();
   void doWriteInitialState();
   void doWriteEnablePorts();
   void doWriteConfiguration();
   void doWritePage3Configuration();
   void doEnableHigherPowerClass();

   void completeReadiness( bool checkOnly );
   void completeIdEeprom();
   void bringUpDecision( bool fromCdrCheck );
   void doConfigureRateSelectAndEnablePorts();
   void completeStatusPoll();
   void doProcessOutstandingEvents();
   void handleSmbusFailure();

   // Power class.
   double modulePowerW( bool fromStatus ) const;
   double maxPowerW() const;
   bool modulePowerValid( double power ) const;
   bool highPowerClassEnableRequired( bool fromStatus ) const;
   bool highPowerClassEnableAllowed( bool fromStatus ) const;
   bool powerClass8Allowed() const;
   void doLogErrdisablePowerClassUnsupported();

   void doCleanup();
   void doUpdateLodestoreStatus();
   void doUpdateXcvrStatusPresence( bool present );
   void logWithVendor( Vyr::LogHandle & h );

   QsfpPlusCtrlSmHandles h_;
   std::unique_ptr< Vantrel::AgentReactor< QsfpPlusCtrlSm, Hardware::Moduvar::QsfpPlusControllerStatus > >
      vyrStatus_;
   std::unique_ptr< Vantrel::AgentReactor< QsfpPlusCtrlSm, Hardware::UbokRequest > > vyrSmbusRequest_;
   std::unique_ptr< Vyr::ClockReactor< QsfpPlusCtrlSm > > vyrClock_;

   // Read buffers of the last transaction (op indexes into the request).
   std::vector< std::uint8_t > moduleInfo_, enhancedOptions_, firstReadBuf_, powerClass8Buf_;
   std::vector< std::uint8_t > eepromPage_, eepromByte_, faultCause_, domData_, domThresholdData_;
   struct Reads {
      std::size_t moduleInfo = 0, enhancedOptions = 0, ext129 = 0, power107 = 0, comp131 = 0,
                  len142 = 0, ext192 = 0, page = 0, byte = 0, status = 0, dom = 0;
      bool dom_ = false;
   } ops_;
   Xcvr::VendorInfo rememberedVendor_;
   std::uint8_t rememberedChecksum_ = 0;
};

} // namespace Moduvar
