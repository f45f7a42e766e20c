#pragma once
// The controller of one SFP, SFP+ or SFP28 slot (SFF-8472 management
// interface): one state machine, one clock, one SMBus request.
//
//  - The state changes only through doStateChange, which runs the entry
//    action of the new state.
//  - The clock's expiry runs handleTimeout, which acts on the current state.
//  - The request's completion runs handleSmbusRequest, which continues the
//    sequence from the state current at completion; one transaction is
//    outstanding at a time.
//  - Presence and the TX_FAULT and RX_LOS pins of the slot's hardware status
//    come in through handleHwModulePresentChanged, handleTxFaultPinStatus and
//    handleRxLosPinStatus.
//
// Road of an insertion: notPresent -> warmup (warmupTimeout) -> readingEeprom
// (A0h in chunks of eepromBlockReadSize bytes, checksums) -> readingExtControl
// (A2h bytes 110 and 118-119, when the module has A2h) -> swTxDisable (the
// soft TX_DISABLE bit, where the slot's pin cannot serve) -> high power class
// (or xcvrRejected) -> readingDomThresholds (valid A0h and DOM) ->
// monitoring: DOM read every updateStatusTimeout, alternating with
// readingSwSignalStatus (byte 110 every swSignalPollTimeout) when TX_FAULT or
// RX_LOS is served in software. A removal goes through coolingOff
// (reinsertTimeout); a failed transfer to faulty, retried every
// faultRetryTimeout until maxConsecutiveFaultCount expiries.
//
// Presence (2), the RS0 and RS1 pins and the rest of the module's status are
// published on reaching monitoring with a valid A0h checksum; a module whose
// checksum is bad is logged and never published present.
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/core/AttributeChangeFlag.h"
#include "Vantrel/core/XcvrConfigCliReactor.h"

#include "Errdisable/Errdisable.h"
#include "Hardware/Moduvar.h"
#include "Vantrel/phy/SfpOpReactorSm.h"
#include "Interface/EthIntf.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"
#include "Vyr/Clock.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/Sff8472.h"
#include "Xcvr/Xcvr.h"

#include <memory>
#include <tuple>
#include <vector>

namespace Moduvar {

VYR_ENUM( SfpCtrlState, std::uint8_t, init = 0, diags = 1, notPresent = 2, warmup = 3,
          readingEeprom = 4, readingExtControl = 5, swTxDisable = 6, enableHighPowerClasses = 7,
          writingRateSelect = 8, readingTuningCapabilities = 9, writingTuningChannel = 10,
          readingDomThresholds = 11, resetSfpPhy = 12, programmingSfp = 13, monitoring = 14,
          readingEepromPageA2h = 15, readingSwSignalStatus = 16, coolingOff = 17, faulty = 18,
          disabled = 19, readingSfpBaseT = 20, xcvrRejected = 21 )

// What an SFP controller is made from; the slot's handles.
struct SfpPlusCtrlSmHandles {
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > status;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest;
   Vyr::Ptr< Vyr::Clock const > clock;
   Vyr::Ptr< Xcvr::SfpNewStatus > xcvrStatus;
   Vyr::Ptr< Xcvr::SfpConfig const > xcvrConfig;
   Vyr::Ptr< Xcvr::Xgc const > xgc;
   bool relluReboot = false;
   bool swizzled = false;
   bool qsa28 = false;
   Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause;
   Xcvr::XcvrType slotType = Xcvr::XcvrType::sfpPlus;
   // What the slot's adapter carries (may be empty).
   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > adapterStatus;
   // The slot's SMBus access descriptor, handed to the PHY operations.
   Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc;
   // The slot's interface: its configuration and PHY status (watched), its
   // transceiver status (published), the capability and auto-negotiation
   // directories and the external-PHY callback registry.
   Vyr::Ptr< Interface::EthPhyIntfConfig const > ethIntfConfig;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethIntfStatus;
   Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir;
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > phyAutonegStatusDir;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > xcvrEthPhyIntfSeqStatusCbDir;
   bool operator==( SfpPlusCtrlSmHandles const & ) const = default;
};

// The copper BASE-T PHY handling's state (Sff8472ControllerSm.Copper.cpp):
// the programming last completed and the one wanted (Xcvr::
// XcvrBaseTProgramState values), the step of the register table under way,
// the words the PHY reads deliver, the retry counts and their limits, and
// the waits of a 10GBASE-T PHY's reset and of a register write.
#define SFP_PLUS_CTRL_SM_COPPER_FIELDS( A, P, C, E, O )                           \
   A( std::uint8_t, currentSfpPhyState, 0, Vyr::hidden )                          \
   A( std::uint8_t, sfpProgramPhyIndex, 0, Vyr::hidden )                          \
   A( std::uint16_t, sfpReadWord, 0, Vyr::hidden )                                \
   A( std::uint16_t, diagReadWord, 0, Vyr::hidden )                               \
   A( std::uint8_t, failedBaseTReads, 0, Vyr::hidden )                            \
   A( std::uint8_t, maxFailedBaseTReads, 10, Vyr::hidden )                        \
   A( std::uint8_t, failedBaseTWrites, 0, Vyr::hidden )                           \
   A( std::uint8_t, maxFailedBaseTWrites, 10, Vyr::hidden )                       \
   A( Vyr::Seconds, resetWaitTimeout, 5.5, Vyr::hidden )                          \
   A( Vyr::Seconds, sfpWriteTimeout, 0.1, Vyr::hidden )

// The controller's state, counters and flags (none reflected). Times in
// seconds.
#define SFP_PLUS_CTRL_SM_FIELDS( A, P, C, E, O )                                  \
   A( SfpCtrlState, ctrlState, SfpCtrlState::init, Vyr::hidden )                  \
   A( SfpCtrlState, prevCtrlState, SfpCtrlState::init, Vyr::hidden )              \
   A( SfpCtrlState, swTxDisableSavedState, SfpCtrlState::init, Vyr::hidden )      \
   A( bool, initialized, false, Vyr::hidden )                                     \
   A( bool, swTxDisableSupported, false, Vyr::hidden )                            \
   A( bool, desiredSwTxDisable, false, Vyr::hidden )                              \
   A( bool, txDisableWriteVal, false, Vyr::hidden )                               \
   A( bool, swTxDisabled, false, Vyr::hidden )                                    \
   A( std::uint8_t, swTxDisableAttempts, 0, Vyr::hidden )                         \
   A( std::uint16_t, eepromNextOffset, 0, Vyr::hidden )                           \
   A( std::uint16_t, eepromBlockReadSize, 0, Vyr::hidden )                        \
   A( bool, hwPresence, false, Vyr::hidden )                                      \
   A( std::uint32_t, presenceCount, 0, Vyr::hidden )                              \
   A( Vyr::Seconds, lastPresenceChange, 0.0, Vyr::hidden )                        \
   A( std::uint8_t, resetCount, 0, Vyr::hidden )                                  \
   A( std::uint32_t, badEepromChecksumEvents, 0, Vyr::hidden )                    \
   A( Vyr::Seconds, lastBadEepromChecksumEvent, 0.0, Vyr::hidden )                \
   A( bool, rxLosState, false, Vyr::hidden )                                      \
   A( std::uint32_t, rxLosEvents, 0, Vyr::hidden )                                \
   A( Vyr::Seconds, lastRxLosEvent, 0.0, Vyr::hidden )                            \
   A( std::uint32_t, rxLosEventsSinceInsertion, 0, Vyr::hidden )                  \
   A( bool, txFaultState, false, Vyr::hidden )                                    \
   A( std::uint32_t, txFaultEvents, 0, Vyr::hidden )                              \
   A( Vyr::Seconds, lastTxFaultEvent, 0.0, Vyr::hidden )                          \
   A( std::uint32_t, txFaultEventsSinceInsertion, 0, Vyr::hidden )                \
   A( Vyr::Seconds, faultRetryTimeout, 5.0, Vyr::hidden )                         \
   A( Xcvr::SfpSignalCapabilities, modSignalSwCapabilities, ( Xcvr::SfpSignalCapabilities{ 1, 1, 1 } ), Vyr::hidden ) \
   A( Vyr::Seconds, swSignalPollTimeout, 0.5, Vyr::hidden )                       \
   A( Vyr::Seconds, elapsedStatusPollTime, 0.0, Vyr::hidden )                     \
   A( bool, pendingDomThresholdUpdate, false, Vyr::hidden )                       \
   A( std::uint8_t, sfpProgramPhyState, 0, Vyr::hidden )                          \
   A( std::uint8_t, eepromChecksum, 0, Vyr::hidden )                              \
   A( Xcvr::VendorInfo, oldVendorInfo, {}, Vyr::hidden )                          \
   A( bool, sfp1gBaseTModeInitialized, false, Vyr::hidden )                       \
   SFP_PLUS_CTRL_SM_COPPER_FIELDS( A, P, C, E, O )                                \
   A( Vyr::Seconds, warmupTimeout, 0.3, Vyr::hidden )                             \
   A( Vyr::Seconds, reinsertTimeout, 0.5, Vyr::hidden )                           \
   A( bool, domReadConfigured, false, Vyr::hidden )                               \
   A( std::uint8_t, rateSelectByte, 0, Vyr::hidden )                              \
   A( std::uint8_t, powerControlByte, 0, Vyr::hidden )                            \
   A( std::uint8_t, faultCount, 0, Vyr::hidden )                                  \
   A( std::uint8_t, maxConsecutiveFaultCount, 20, Vyr::hidden )                   \
   A( std::uint16_t, alarmFlags, 0, Vyr::hidden )                                 \
   A( std::uint16_t, warnFlags, 0, Vyr::hidden )                                  \
   A( std::uint8_t, curRateSelectSpeed, 0, Vyr::hidden )                          \
   A( bool, pendingIdEepromDumpRequest, false, Vyr::hidden )                      \
   A( bool, dumpRequestedFromFaulty, false, Vyr::hidden )                         \
   A( bool, tuningCapabilitiesBufAllocated, false, Vyr::hidden )                  \
   A( bool, domDataBufAllocated, false, Vyr::hidden )                             \
   A( bool, domAlarmWarnFlagBufAllocated, false, Vyr::hidden )                    \
   A( bool, extStatusOrControlBufAllocated, false, Vyr::hidden )                  \
   A( bool, pendingPhyReprogram, false, Vyr::hidden )

class SfpPlusCtrlSm : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using S = SfpCtrlState;
   static constexpr std::uint8_t deviceA0 = 0x50;
   static constexpr std::uint8_t deviceA2 = 0x51;
   static constexpr std::uint8_t pageSelectAddr = 127;
   // The monitoring period where the slot configuration names none.
   static constexpr Vyr::Seconds defaultUpdateStatusTimeout = 2.0;
   // A module declaring at least this needs the high power class.
   static constexpr double basePowerW = 1.5;

   explicit SfpPlusCtrlSm( SfpPlusCtrlSmHandles h );
   ~SfpPlusCtrlSm() override;
   static Vyr::Ptr< SfpPlusCtrlSm > SfpPlusCtrlSmIs( SfpPlusCtrlSmHandles h );
   static std::string instanceKey( SfpPlusCtrlSmHandles const & h ) {
      return h.status ? h.status->name() : std::string();
   }
   auto inputs() const { return std::tie( h_ ); }
   VYR_FIELDS( SFP_PLUS_CTRL_SM_FIELDS )

   std::string name() const { return h_.status ? h_.status->name() : std::string(); }
   SfpPlusCtrlSmHandles const & handles() const { return h_; }
   void hasNotificationActiveIs( bool on ) override;
   // The monitoring period of the slot configuration.
   Vyr::Seconds updateStatusTimeout() const;
   bool outstandingSwTxDisable() const {
      return desiredSwTxDisable() != swTxDisabled() && swTxDisableSupported();
   }

   // Makes the queries and the handlers the reactors run callable by name
   // through the type registry (the machine's own steps are not).
   static void registerOps( Vyr::TypeRegistrar< SfpPlusCtrlSm > & type );

   // ---------------------------------------------------------------- the machine
   void doStateChange( SfpCtrlState newState );
   void handleTimeout();
   void handleSmbusRequest();
   // ---------------------------------------------------------------- slot events
   void handleModAbs();
   void handleHwModulePresentChanged();
   void handleXcvrPresence();
   void handleOperationalMode();
   void handleTxFaultPinStatus();
   void handleRxLosPinStatus();
   void handleDisableEnabled();
   void handleLinkModeLocal();
   void handleUnidirectionalLinkMode();
   void handlePhySignalStatus();
   void handleExtPhySignalStatus();
   void handlePhyLinkModeCapabilities();
   Interface::PhySignalStatus extPhySignalStatus( Quilo::IntfId const & intf, bool extPhyPresent ) const;
   // Whether the module may transmit now (interface, transceiver state, PHY
   // and external-PHY signals, unidirectional mode).
   bool xmitEnabled() const;
   // The interface the controller serves (empty when none is watched).
   Quilo::IntfId intfId() const;
   void handleDomThresholdOverrideEnabled();
   // ---------------------------------------------------------------- command line
   void xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli );
   Vyr::Ptr< Xcvr::XcvrConfigCli const > xcvrConfigCliDel();
   Xcvr::XcvrConfigCli const * xcvrConfigCli() const;
   void handleXcvrConfigCli();
   void handleOverrideMediaType();
   void handleForceModuleRemovedChanged();
   void handlePreventSfpHighPowerEnable();
   void handleIdEepromDumpRequest();
   // ---------------------------------------------------------------- signal modes
   void resolveSignalModes();
   void doUpdateModSignalSwCapabilities();
   bool requiresSwSignalPolling() const;
   void doSwTxDisable();
   bool txDisableSignalPinVeto() const;
   bool rxLosSignalPinVeto() const;
   // ---------------------------------------------------------------- publishing
   void doUpdateLodestoreStatus( bool forceLocalFaultUpdate, bool forceTxFaultUpdate );
   void doUpdateEventStats();
   // ---------------------------------------------------------------- A2h
   bool pageA2Implemented() const;
   bool highPowerClassEnableRequired() const;
   bool highPowerClassEnableAllowed() const;
   // The module the status publishes is one the power step refuses: a
   // restart that finds it keeps its transmitter off until it is refused
   // again (or found to be another module).
   bool publishedModuleRefused() const;
   // ---------------------------------------------------------------- copper PHY
   bool programmableOnBoardPhy() const;
   bool relluActive() const;
   // Programs the PHY to sfpProgramPhyState (set by the caller first).
   void doReprogramPhy();
   void doResetPhy();
   void handleReadPhyDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause,
                           Xcvr::XcvrBaseTProgramState phyState );
   void handleProgramPhyDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause );
   void handlePhyResetDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause );
   Vyr::Ptr< SfpOpReactorSm > getPhyReactorSm();
   Vyr::Ptr< SfpOpReactorSm > const & sfpPhyOpReactorSm() const { return sfpPhyOpReactorSm_; }
   // Diagnostic access to a 10GBASE-T PHY register; a read lands in
   // diagReadWord.
   void doSfp10GBaseTDiagWrite( std::uint8_t mmd, std::uint16_t reg, std::uint16_t data );
   void doSfp10GBaseTDiagRead( std::uint8_t mmd, std::uint16_t reg );
   bool rateSelectAllowed() const;
   // The programming model of the module's copper PHY (0: none to program),
   // and the request to program it to sfpProgramPhyState.
   std::uint8_t phyProgrammingModel() const;
   void requestPhyProgramming();

   // The SMBus receive and transmit buffers, one allocator each: the buffer
   // made with that size when there is none, else given that size; Del takes
   // it out (none when there was none).
#define SFP_PLUS_CTRL_SM_BUFS( X )                                                \
   X( eepromBuf ) X( domDataBuf ) X( domAlarmWarnFlagBuf ) X( extStatusOrControlBuf ) \
   X( statusOrControlBuf ) X( domThresholdBuf ) X( tuningCapabilitiesBuf ) X( tuningWriteBuf ) \
   X( tuningChannelBuf )
#define SFP_PLUS_CTRL_SM_BUF_DECL( n )                                            \
   Vyr::Ptr< Hal::Buf > const & n() const { return n##_; }                        \
   Vyr::Ptr< Hal::Buf > n##Is( std::uint32_t size );                              \
   Vyr::Ptr< Hal::Buf > n##Del();
   SFP_PLUS_CTRL_SM_BUFS( SFP_PLUS_CTRL_SM_BUF_DECL )
#undef SFP_PLUS_CTRL_SM_BUF_DECL
   // The platform's detectors of the module's media type and vendor
   // information, watching the SFP status: kept while they watch the same
   // status, else made on it; Del takes one out with its notification off.
   Vyr::Ptr< Xcvr::SfpMediaTypeSm > const & mediaTypeSm() const { return mediaTypeSm_; }
   Vyr::Ptr< Xcvr::SfpMediaTypeSm > mediaTypeSmIs( Vyr::Ptr< Xcvr::SfpNewStatus > const & status );
   Vyr::Ptr< Xcvr::SfpMediaTypeSm > mediaTypeSmDel();
   Vyr::Ptr< Xcvr::SfpVendorInfoSm > const & vendorInfoSm() const { return vendorInfoSm_; }
   Vyr::Ptr< Xcvr::SfpVendorInfoSm > vendorInfoSmIs( Vyr::Ptr< Xcvr::SfpNewStatus > const & status );
   Vyr::Ptr< Xcvr::SfpVendorInfoSm > vendorInfoSmDel();
   // Prepares (does not start) the first chunk of A0h.
   void doConfigureEepromRead();

 private:
   void readingSfpBaseTHandleTimeout();
   void readingSfpBaseTHandleRequest();
   void readingSfpBaseTHandleRequestSucceeded();
   void readingSfpBaseTHandleRequestFailed();
   void programmingSfpHandleTimeout();
   void programmingSfpHandleRequest();
   void programmingSfpHandleRequestSucceeded();
   void programmingSfpHandleRequestFailed();
   void resetSfpPhyHandleTimeout();
   void doGiveUpBaseTDetection();
   Vyr::Ptr< SfpOpReactorSm > sfpPhyOpReactorSmIs( std::string const & name,
                                                   Vyr::Ptr< SfpOpReactorCallback > const & callback,
                                                   Xcvr::XcvrBaseTProgrammingModel model,
                                                   Vyr::Ptr< SmbusUbok::UbokDesc const > const & desc,
                                                   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & configRt,
                                                   Vyr::Seconds resetReadyTime );
   Vyr::Ptr< SfpOpReactorCallback > phyOpCallbackIs( std::string const & name, SfpPlusCtrlSm * sm );
   // The register steps: by programming model (1000BASE-T or 10GBASE-T
   // access), from the table the media type and the state choose.
   void doProgramSfpWrite();
   void doProgramSfpRead();
   void doProgramSfp1000BaseTWrite();
   void doProgramSfp1000BaseTRead();
   void doProgramSfp10GBaseTWrite();
   void doProgramSfp10GBaseTRead();
   void doSfp10GBaseTWrite( std::uint8_t mmd, std::uint16_t reg, std::uint16_t data );
   enum class PhyReadWord : std::uint8_t;
   void doSfp10GBaseTRead( std::uint8_t mmd, std::uint16_t reg, PhyReadWord destination );
   void doCollectPhyReadWord();
   bool baseT10GMedia() const;
   // The 10GBASE-T tables and step counts apply (a model-2 PHY).
   bool tenGFamily() const;
   // Drops the PHY-operation reactor and its callback (cleanup, teardown).
   void doCleanupPhy();

   void handleInitialized();
   void armClock( Vyr::Seconds delay );
   void disarmClock();
   Vyr::Seconds now() const;
   void doFault( bool publish );
   void doCleanup();
   void doPrepareToDie();
   void doRegisterExtPhyCallback();

   // Transactions: begin() clears the request, start() hands it to the bus.
   Hardware::UbokRequest & begin();
   void start();
   std::size_t readOp( std::uint8_t device, std::uint8_t offset, std::uint32_t len );
   void writeOp( std::uint8_t device, std::uint8_t offset, std::uint8_t value );
   Pelin::Bytes result( std::size_t op ) const;

   // A0h.
   void doReadEepromChunk( std::uint8_t device, std::uint16_t offset, std::uint16_t size );
   bool doMaybeReadNextChunk( std::uint8_t device );
   void collectChunk();
   void completeA0();
   // A2h.
   void doReadExtStatusOrControl();
   void doProcessExtStatusOrControlData();
   void doReadStatusOrControl();
   void doProcessStatusOrControlData();
   void doConfigureDomRead();
   void doProcessDomData();
   void doReadDomThresholds();
   void doProcessDomThresholds();
   void doEnableHighPowerClass();
   void doLogErrdisablePowerClassUnsupported();
   bool doCheckRateSelectNeeded();
   void doWriteRateSelect();
   void doUpdateCurRateSelectSpeed();
   void doReadEepromPage( std::uint8_t device );
   void completeA2Dump();
   void doReadTuningCapabilities();
   void doProcessTuningCapabilities();
   void doWriteTuningChannel();
   void doUpdateTuningStatus();
   void doPublishIntfRemoval();
   void doPublishPhyProgramState();
   void doDomPowerAndRateStep( bool disableOnReject );
   void completeSwTxDisable( bool ok );
   void doResumeAfterSwTxDisable();

   // The routing decisions.
   bool doMaybeGoIntoSwTxDisableState();
   void doMaybeGoIntoReadingDomThresholdsState();
   void doMaybeGoIntoMonitoringState();
   bool doProcessOutstandingEvents();
   bool loggingAllowed() const;

   SfpPlusCtrlSmHandles h_;
   std::unique_ptr< Vantrel::AgentReactor< SfpPlusCtrlSm, Hardware::Moduvar::SfpPlusControllerStatus > >
      vyrStatus_;
   std::unique_ptr< Vantrel::AgentReactor< SfpPlusCtrlSm, Hardware::Moduvar::SfpPlusControllerConfig > > vyrConfigRt_;
   std::unique_ptr< Vantrel::AgentReactor< SfpPlusCtrlSm, Hardware::UbokRequest > > vyrSmbusRequest_;
   std::unique_ptr< Vyr::ClockReactor< SfpPlusCtrlSm > > vyrClock_;
   std::unique_ptr< Vantrel::AgentReactor< SfpPlusCtrlSm, Xcvr::SfpNewStatus > > vyrXcvrStatus_;
   std::unique_ptr< Vantrel::AgentReactor< SfpPlusCtrlSm, Xcvr::Xgc > > vyrXgc_;
   std::unique_ptr< Vantrel::AgentReactor< SfpPlusCtrlSm, Interface::EthPhyIntfConfig > > vyrEthIntfConfig_;
   std::unique_ptr< Vantrel::AgentReactor< SfpPlusCtrlSm, Interface::EthPhyIntfStatus > > vyrEthIntfStatus_;
   std::unique_ptr< Vantrel::XcvrConfigCliReactor< SfpPlusCtrlSm > > vyrXcvrConfigCli_;
   Vyr::Ptr< Xcvr::SfpMediaTypeSm > mediaTypeSm_;
   Vyr::Ptr< Xcvr::SfpVendorInfoSm > vendorInfoSm_;
   Vyr::Ptr< SfpOpReactorCallback > phyOpCallback_;
   Vyr::Ptr< SfpOpReactorSm > sfpPhyOpReactorSm_;
   // The interface's entries of the capability and auto-negotiation
   // directories, each kept from its look-up while the directory's entries
   // stand still (the interface is the controller's for its whole life).
   // Not a reference: while nothing moved, the directory holds the entry.
   template< class T >
   struct KeptIntfEntry {
      Vyr::Dir const * dir = nullptr;
      std::uint64_t generation = 0;
      T * entity = nullptr;
   };
   template< class T >
   Vyr::Ptr< T > keptIntfEntry( Vyr::Dir const * dir, KeptIntfEntry< T > & kept ) const;
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > intfCapabilitiesEntry();
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatus > phyAutonegStatusEntry();
   KeptIntfEntry< Interface::Capabilities::InputCapabilities > keptCapabilities_;
   KeptIntfEntry< Interface::Autoneg::PhyAutonegStatus > keptPhyAutonegStatus_;
   // Where the word of the PHY read under way lands.
   enum class PhyReadWord : std::uint8_t { none, sfpReadWord, diagReadWord };
   PhyReadWord phyReadWord_ = PhyReadWord::none;

   // Receive and transmit buffers: what the last transfers read or are to
   // write.
#define SFP_PLUS_CTRL_SM_BUF_MEMBER( n ) Vyr::Ptr< Hal::Buf > n##_;
   SFP_PLUS_CTRL_SM_BUFS( SFP_PLUS_CTRL_SM_BUF_MEMBER )
#undef SFP_PLUS_CTRL_SM_BUF_MEMBER
   struct Reads {
      std::size_t chunk = 0, statusOrControl = 0, extStatusOrControl = 0, dom = 0, flags = 0,
                  thresholds = 0, tuningCapabilities = 0, tuningChannel = 0, domChannel = 0;
      std::size_t phyRead = 0;
      bool domChannelRead = false;
      std::uint16_t chunkOffset = 0, domOffset = 0;
   } ops_;
   // What the last event-statistics pass was made of and what it left in the
   // status: a pass whose flags and counters are the same, on statistics the
   // status still holds as left, would feed nothing and set the same values.
   struct EventStatsInputs {
      bool valid = false;
      std::uint16_t alarm = 0, warn = 0;
      Xcvr::XcvrModuleConditionStats module;
      Xcvr::LaneEventStats lane;
   } eventStatsInputs_;
   // Raised by every change of the status's statistics copies (ours too):
   // while it stays low after a pass, they still hold what that pass put
   // there.
   std::unique_ptr< Vantrel::AttributeChangeFlag > statsCopiesChanged_;
};

// The feature toggle "SfpHighPower": read once per process.
bool toggleSfpHighPowerEnabled();

} // namespace Moduvar
