#pragma once
// The controller of one CMIS slot. It keeps the pending operations and runs
// them one at a time through sub-state machines (the scheduler), and it
// serves every SMBus transfer of those machines: device address, bank and
// page selection, write delays, retries with back-off, speed step-down and
// the fault budget. Beside it: its construction and start-up with the
// configuration-ready machine, module presence, the status it publishes
// (clearing, statistics, power, data path and lane mapping), its per-lane
// reactors with their callback, and its system-log handles.
#include "Vantrel/cmis/CmisPublishGuard.h"
#include "Vantrel/cmis/CmisSmbusRequestHelper.h"
#include "Vantrel/cmis/OsfpControllerTypes.h"
#include "Vantrel/cmis/OsfpOperSm.h"
#include "Vantrel/lanemgr/XcvrLaneConfigSm.h"
#include "Vantrel/core/XcvrLogCatalog.h"

#include <functional>
#include <map>
#include <set>
#include <span>

namespace Moduvar {

class LaneConfigSm;
class LaneConfigSmCallback;
class OsfpReactorSm;
class CmisCliConfigSanitizer;

// Starts a controller whose slot configuration was not ready at start-up:
// the first transition runs once both the transceiver configuration and the
// lane configuration report ready, and never again.
class OsfpConfigReadySm : public Vyr::PtrInterface {
 public:
   OsfpConfigReadySm( OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                      Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir );
   ~OsfpConfigReadySm() override;
   static Vyr::Ptr< OsfpConfigReadySm > OsfpConfigReadySmIs(
      OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
      Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir );

   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   // The controller is going: it is never called again.
   void ctrlSmDel() { ctrlSm_ = nullptr; }
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig() const { return xcvrConfig_; }
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir() const {
      return xcvrLaneConfigDir_;
   }
   auto inputs() const { return std::tie( ctrlSm_, xcvrConfig_, xcvrLaneConfigDir_ ); }
   void handleCmisSlotCapabilities();
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

 private:
   OsfpCtrlSm * ctrlSm_;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig_;
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > xcvrLaneConfigDir_;
   std::unique_ptr< Vyr::NotifieeConst > vyrXcvrConfig_;
   std::unique_ptr< Vyr::NotifieeConst > vyrXcvrLaneConfigDir_;
};

// The controller's attributes, counters and flags, and the helpers it
// builds; none is reflected. ocsd: the slot's shared record, the one
// construction input. clock: the activity clock. cmisSmbusTraceEnable: trace
// every transfer. smbusOperSpeed: the bus speed in use (changeSmbusSpeed
// also tells the access object). The event counters are published by
// updateXcvrEventStats; the 8-bit ones hold at 255. modulePresent: hardware
// presence and not forced removal. initialized: the first transition ran.
// The request helper, the pin layer and the configuration-ready machine are
// rebuilt for other inputs; the write shadow and the low-power helper are
// made when first asked for. moduleVendorInfo: the identity last read from
// the module in the slot, kept while a reset clears the status of the same
// module, forgotten with the module.
#define OSFP_CTRL_SM_FIELDS( A, P, C, E, O )                                      \
   P( OsfpCommonSmData, ocsd, Vyr::hidden | Vyr::input )                          \
   P( Vyr::Clock const, clock, Vyr::hidden )                                      \
   A( bool, modulePresent, false, Vyr::hidden )                                   \
   A( bool, cmisSmbusTraceEnable, false, Vyr::hidden )                            \
   P( CmisSmbusRequestHelper, cmisSmbusRequestHelper, Vyr::hidden | Vyr::sameOrReplace ) \
   P( Xcvr::CmisWriteEepromShadow, writeShadow, Vyr::hidden | Vyr::createIfAbsent ) \
   A( bool, performingModuleReset, false, Vyr::hidden )                           \
   A( std::uint8_t, laneDisableMap, 0, Vyr::hidden )                              \
   A( std::uint8_t, faultCount, 0, Vyr::hidden )                                  \
   A( std::uint8_t, interruptCount, 0, Vyr::hidden )                              \
   A( Vyr::Seconds, lastReset, 0, Vyr::hidden )                                   \
   A( Vyr::Seconds, lastInterrupt, 0, Vyr::hidden )                               \
   A( Vyr::Seconds, lastSmbusFail, 0, Vyr::hidden )                               \
   A( Vyr::Seconds, lastBadEepromChecksumEvent, 0, Vyr::hidden )                  \
   A( std::uint32_t, smbusFailCount, 0, Vyr::hidden )                             \
   A( std::uint32_t, smbusConsecFailCount, 0, Vyr::hidden )                       \
   A( std::uint32_t, badEepromChecksumEvents, 0, Vyr::hidden )                    \
   A( Hardware::SmbusSpeed, smbusOperSpeed, noSmbusSpeed, Vyr::hidden )           \
   A( Hardware::SmbusSpeed, lastFailedSmbusSpeed, noSmbusSpeed, Vyr::hidden )     \
   A( bool, deactivatedAfterHighPowerViolated, false, Vyr::hidden )               \
   A( bool, pendingTxConfigEvent, false, Vyr::hidden )                            \
   A( bool, pendingOutputPowerConfigEvent, false, Vyr::hidden )                   \
   A( bool, activeControlSetMatchesConfig, false, Vyr::hidden )                   \
   A( bool, laneCountCutTraced, false, Vyr::hidden )                              \
   A( Xcvr::VendorInfo, moduleVendorInfo, {}, Vyr::hidden )                       \
   P( CmisHwPinManagerCreatorSm, pinManagerCreatorSm, Vyr::hidden | Vyr::sameOrReplace ) \
   P( OsfpConfigReadySm, configReadySm, Vyr::hidden | Vyr::sameOrReplace )        \
   P( CmisLowPowerSignal, lowPowerHelper, Vyr::hidden | Vyr::createIfAbsent )     \
   A( bool, initialized, false, Vyr::hidden )

class OsfpCtrlSm : public IOsfpCtrlSm {
 public:
   using Base = IOsfpCtrlSm;
   using Oper = OsfpOper::OsfpOperation;
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   static constexpr std::uint32_t defaultDeviceId = 0x50;  // A0h as a 7-bit address
   static constexpr std::uint8_t pageSelectAddr = 127;
   static constexpr std::uint8_t bankSelectAddr = 126;
   // "No speed set" for smbusOperSpeed and lastFailedSmbusSpeed.
   static constexpr Hardware::SmbusSpeed noSmbusSpeed = static_cast< Hardware::SmbusSpeed >( 255 );

   explicit OsfpCtrlSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd );
   ~OsfpCtrlSm() override;
   static Vyr::Ptr< OsfpCtrlSm > OsfpCtrlSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd );
   VYR_FIELDS( OSFP_CTRL_SM_FIELDS )
   // The key of a controller in the root's collection: the name of its
   // record's pin status (empty without one). An empty record is refused.
   static std::string instanceKey( Vyr::Ptr< OsfpCommonSmData > const & ocsd );

   // ---------------------------------------------------------------- the record
   // The name of the record's pin status (the slot name); empty without one.
   Pelin::String const & name() const;
   Vyr::Ptr< SmbusUbok::UbokDesc > smbusUbokDesc() const;
   Vyr::Ptr< Smbus::Ubok > smbusUbok() const;
   Vyr::Ptr< CmisHwAgnosticControllerStatus > status() const;
   Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const > config() const;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > configRt() const;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;
   Vyr::Ptr< Xcvr::Xgc const > xgc() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   // The slot's command-line sanitizer: made at initialisation over the
   // shared record's handles, bound to the slot's raw command-line
   // configurations and started. Asked for again, it re-binds the
   // auto-tuning set and keeps the sanitizer when its other inputs are the
   // same objects; otherwise a new one replaces it.
   Vyr::Ptr< CmisCliConfigSanitizer > const & xcvrConfigCliSanitizerSm() const {
      return xcvrConfigCliSanitizerSm_;
   }
   Vyr::Ptr< CmisCliConfigSanitizer > const & xcvrConfigCliSanitizerSmIs();
   // Lets the sanitizer go (notification off); what it published stays.
   void xcvrConfigCliSanitizerSmDel();
   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > adapterStatus() const;
   Vyr::Ptr< Xcvr::CmisErrorStatus > cmisErrorStatus() const;
   // The slot's controller parameter record, null when there is none.
   Vyr::Ptr< Xcvr::CmisControllerParam const > param() const;

   // ---------------------------------------------------------------- pending operations
   // Queue op (or store the flag of an already pending op); does not trigger.
   void operIs( Oper op, bool flag );
   bool oper( Oper op ) const;
   bool hasOper( Oper op ) const override;
   bool operDel( Oper op );
   void delOper( Oper op ) override { operDel( op ); }
   void operDelAll() { oper_.clear(); }
   Vyr::BlockMap< Oper, bool > const & operMap() const { return oper_; }
   // Only monitor pending.
   void initializeOperQueue();

   // ---------------------------------------------------------------- triggers and scheduling
   bool eventNotificationMasked() const { return eventNotificationMasked_; }
   void eventNotificationMaskedIs( bool masked );
   void handleNotificationMaskedChange();
   // The active machine's handleEvent(), or transition() when none is active;
   // nothing while masked.
   void maybeTriggerEvent();
   // The slot's configuration and lane configuration both report ready.
   bool readyToTransition() const;
   // Ends the active machine and starts the one of the first pending
   // operation (dropping, at the head, operations that need a module while
   // none is there).
   void transition();
   void doTransition() override { transition(); }
   void deleteActiveSm();
   bool doMaybeRemoveEvent( Oper op );
   bool doMaybeRemoveEvents();

   Vyr::Ptr< OsfpBaseSm > const & activeSm() const { return activeSm_; }
   // The machine of a kind (null unless it is the active one).
   Vyr::Ptr< OsfpBaseSm > const & subSm( OsfpOperSmType kind ) const;
   Vyr::Ptr< OsfpBaseSm > subSmIs( OsfpSubSmArgs const & args );
   Vyr::Ptr< OsfpBaseSm > subSmDel( OsfpOperSmType kind );
// The machine attributes in their declaration order (attribute, kind): the
// order of the notification cascade and of teardown.
#define OSFP_SUB_SM_ATTRIBUTES( X )                                                \
   X( diagSm, diagSm )                                                            \
   X( mediaTypeOverrideSm, mediaTypeOverrideSm )                                  \
   X( initSm, initSm )                                                            \
   X( eepromReadSm, eepromReadSm )                                                \
   X( idpromDumpSm, idpromDumpSm )                                                \
   X( testPatternSm, testPatternSm )                                              \
   X( faultySm, faultySm )                                                        \
   X( korvidSm, korvidSm )                                                        \
   X( swizzlerSm, swizzlerSm )                                                    \
   X( powerChangeSm, powerChangeSm )                                              \
   X( cmisConfigSm, configSm )                                                    \
   X( polsConfigSm, polsConfigSm )                                                \
   X( txConfigSm, txConfigSm )                                                    \
   X( monitorSm, monitorSm )                                                      \
   X( tuningSm, tuningSm )                                                        \
   X( domThresholdOverrideSm, domThresholdOverrideSm )                            \
   X( perfMonClientSm, perfMonClientSm )                                          \
   X( cmisCdbManagerSm, cdbManagerSm )                                            \
   X( fecDegradeConfigSm, fecDegradeConfigSm )                                    \
   X( cmisLoopbackSm, loopbackConfigSm )
#define OSFP_SUB_SM_ACCESSOR( attr, kind )                                         \
   Vyr::Ptr< OsfpBaseSm > const & attr() const { return subSm( OsfpOperSmType::kind ); }
   OSFP_SUB_SM_ATTRIBUTES( OSFP_SUB_SM_ACCESSOR )
#undef OSFP_SUB_SM_ACCESSOR

   // Raw diagnostic access, through the generic operation interface.
   void enterDiag();
   void enterDiagPlus();
   void exitDiag();

   // ---------------------------------------------------------------- SMBus requests
   // The module's two-wire address; fixed, every operation carries it.
   std::uint32_t deviceId() const { return defaultDeviceId; }

   // Bank and page records of outstanding requests, by rising index.
   std::map< std::uint32_t, Vyr::Ptr< SmbusLocalData > > const & smbusLocalDataMap() const {
      return smbusLocalData_;
   }
   void smbusLocalDataEnq( Vyr::Ptr< SmbusLocalData > const & d );
   void smbusLocalDataDelAll() { smbusLocalData_.clear(); }

   // A fresh request on the slot's access object, with the write delay of
   // the machine kind applied.
   Request newSmbusRequest( OsfpOperSmType type ) const;

   // Queue primitives: they only add operations to req (after any bank and
   // page select they need); the caller clears, starts and watches it.
   void qRead( Request const & req, std::uint8_t addr, std::uint32_t size,
               Vyr::Ptr< Hal::Buf > const & buf );
   void qBlockMultibyteRead( Request const & req, std::uint8_t addr, std::uint32_t size,
                             std::uint8_t accessSize, Vyr::Ptr< Hal::Buf > const & buf );
   void qWrite( Request const & req, std::uint8_t addr, std::uint8_t value );
   void qBlockWrite( Request const & req, std::uint8_t addr, Pelin::Bytes const & data,
                     std::uint8_t valueSize );
   void qBlockMultibyteWrite( Request const & req, std::uint8_t addr, Pelin::Bytes const & data,
                              std::uint8_t valueSize, std::uint8_t accessSize );
   // Page select (127) then bank select (126), each skipped while the write
   // shadow says the module is already there. Lower memory needs neither.
   void qBankAndPageSel( Request const & req, std::uint8_t bank, std::uint8_t page );
   // Page select alone, for a page without banks: the bank register is left
   // as it is.
   void qPageSel( Request const & req, std::uint8_t page );
   void qSelect( Request const & req, Xcvr::CmisRegAddr const & reg );
   void qWriteUpperPage( Request const & req, Xcvr::CmisRegAddr const & reg, std::uint8_t value );
   void qBlockWriteUpperPage( Request const & req, Xcvr::CmisRegAddr const & reg,
                              Pelin::Bytes const & data, std::uint8_t valueSize );
   void qBlockMultiWriteUpperPage( Request const & req, Xcvr::CmisRegAddr const & reg,
                                   Pelin::Bytes const & data, std::uint8_t valueSize,
                                   std::uint8_t accessSize );
   // Select, then read the area's size from its offset into buf.
   void doReadArea( Request const & req, Xcvr::CmisRegAddr const & area,
                    Vyr::Ptr< Hal::Buf > const & buf );
   // The same read with no buffer: the bytes stay in the request, as the
   // result of the operation returned, for the caller to take once the
   // request has succeeded (and before it is cleared or refilled).
   std::size_t doReadAreaInPlace( Request const & req, Xcvr::CmisRegAddr const & area );
   // Splices freshly polled bytes into the cached page of reg.
   void doReplaceSubpage( Xcvr::CmisRegAddr const & reg, std::span< std::uint8_t const > bytes );
   void doReplaceSubpage( Xcvr::CmisRegAddr const & reg, Pelin::Bytes const & bytes ) {
      doReplaceSubpage( reg, std::span< std::uint8_t const >( bytes ) );
   }
   bool isZrModule() const;

   // ---------------------------------------------------------------- SMBus outcomes
   void processSmbusSuccess();
   // True: the issuing machine may retry after smbusRetryInterval(). False:
   // reinitialize or faulty has been queued; the machine must give up.
   bool processSmbusFailure();
   Vyr::Seconds smbusRetryInterval() const;
   // A failure the caller tolerates: counted, nothing else.
   void ignoreSmbusFailure();
   void doUpdateSmbusError();
   void changeSmbusSpeed( Hardware::SmbusSpeed speed );

   // Limits, from the parameter record; safe defaults without one, and a
   // consecutive-failure limit of at least 1.
   std::uint8_t maxConsecutiveFaultCount() const;
   std::uint32_t maxSmbusConsecFail() const;
   Vyr::Seconds retryInterval() const;

   // The "SmbusErrLogs" toggle, read once per process; tests may forget it.
   static bool smbusErrLogsEnabled();
   static void smbusErrLogsToggleForget();

   // ---------------------------------------------------------------- start-up
   // Runs once at the end of construction: pin layer, presence, slot
   // reactor, operation queue, EEPROM views, bus speed, statistics, request
   // helper; then the cold or warm choice of the first operation, and the
   // first transition once the slot's configuration is ready (else a
   // configuration-ready machine waits for it).
   void handleInitialized();
   // The configuration became ready: the first transition, once.
   void handleConfigReady();

   // The slot reactor lives in its own file, which installs its maker here
   // when the library is loaded. Without a maker the slot runs without one.
   using ReactorFactory = std::function< Vyr::Ptr< Vyr::PtrInterface >(
      OsfpCtrlSm *, Vyr::Ptr< OsfpCommonSmData > const & ) >;
   static ReactorFactory & reactorFactory();
   Vyr::Ptr< Vyr::PtrInterface > const & reactorSm() const { return reactorSm_; }

   // ---------------------------------------------------------------- presence
   // A new generation of the module status (and the first sight of a status
   // entity): re-derives the transceiver state and the interfaces'
   // error-disable entries.
   void handleGenerationId();
   // Resolves and returns modulePresent: hardware presence and not forced
   // removal.
   bool updateModulePresence();
   // The module went away: status not present, presence change queued.
   void handleModAbs();
   // Points the generation reactor at a status entity (null drops it).
   void vyr_Ocsd_XcvrStatusInIs( Vyr::Ptr< Xcvr::CmisStatus > const & status );
   // Interfaces this controller error-disabled and has not released.
   std::set< std::string > const & errdisabledIntfs() const { return errdisabledIntfs_; }

   // ---------------------------------------------------------------- published status
   // Returns the status to that of a slot whose module has not been read.
   void clearXcvrStatus();
   // Publishes the controller's event counters as the module's statistics.
   void updateXcvrEventStats();
   // Reloads the counters from the published statistics (8-bit counts
   // saturate).
   void resynchronizeXcvrStats();
   // The slot may power the module.
   bool isValidPwr() const;
   // The module's low-power signal from what was read and written.
   int lowPwrS();
   // Lane mask that applies or initialises all of the module's lanes.
   std::uint8_t getDesiredApplyDataPathInit() const;
   // Data-path, application and lane-mapping status.
   // The module's per-lane data-path states, re-decoded by the parser.
   void dataPathStateParse( Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & eepromParser );
   // A lane count beyond the lane ids (0-23) is cut there by everything
   // that publishes per lane; the cut is traced once per module read
   // (laneCountCutTraced, cleared when the capabilities are set up anew).
   void traceLaneCountCut( std::uint32_t lanes );
   // Per lane the active application of the control set and the configuration
   // status the module reports; then the slot's configuration state.
   // Publishes the slot's configuration state on its error status.
   void doUpdateConfigState( bool configError, std::uint8_t first, std::uint8_t second );
   void populateApplicationStatus( Vyr::Ptr< Xcvr::CmisControlSet > const & controlSet );
   // A line-system module whose shadowed lane-0 application covers only part
   // of the module's lanes.
   bool isFragmentedApp() const;
   Xcvr::LaneMapping::Ptr updateXcvrStatusLaneMapping();
   // Lanes whose lane configuration asks for the transmitter off.
   std::uint8_t getHostLaneDisableMap() const;
   Vyr::Ptr< Xcvr::LaneMapping > mapping() const;
   Vyr::Ptr< Xcvr::LaneMapping > mappingIs();
   void mappingDel();
   // The module memory as last read and its decoding: views of the status's
   // rawEeprom and eepromContents (null without a status, or once removed),
   // which start-up creates when the status has none.
   Vyr::Ptr< Xcvr::CmisRawEepromContents > rawEeprom() const;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > parsedEeprom() const;
   Vyr::Ptr< Xcvr::CmisRawEepromContents > rawEepromIs( Pelin::String const & name );
   void rawEepromDel();
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > parsedEepromIs( Pelin::String const & name );
   void parsedEepromDel();
   // Also switches what the controller owns (see forEachOwned).
   void hasNotificationActiveIs( bool on ) override;
   // Marks the record and status reactors (see forEachOwned).
   void vyrDoZombieReactors( bool z );
   // What a walk over the owned objects takes, by attribute, in its order.
   std::vector< std::string > walkOrder( Vantrel::OwnerWalk walk ) const;

   // ---------------------------------------------------------------- lane reactors
   // The per-lane reactors (XcvrLaneConfigSm) and the controller's callback to
   // them (CmisLaneConfigSmCallback, below), held untyped.
   // The controller's single lane callback, created on reactorSm() when absent.
   Vyr::Ptr< LaneConfigSmCallback > laneConfigCallback() const;
   Vyr::Ptr< LaneConfigSmCallback > laneConfigCallbackIs();
   Vyr::Ptr< LaneConfigSmCallback > laneConfigCallbackDel();
   // By host lane: laneConfigSmIs returns the lane's entry when there is one
   // (asking for it with other values is a caller error and asserts).
   Vyr::Ptr< LaneConfigSm > laneConfigSm( Xcvr::LaneId lane ) const;
   Vyr::Ptr< LaneConfigSm > laneConfigSmIs( Xcvr::ChannelId channel,
                                            Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
                                            Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
                                            Vyr::Ptr< LaneConfigSmCallback > const & callback );
   Vyr::Ptr< LaneConfigSm > laneConfigSmDel( Xcvr::LaneId lane );
   void laneConfigSmDelAll();
   std::size_t laneConfigSmCount() const { return laneConfigSm_.size(); }
   // Consistency of the slot's lane configuration with its status; asserts.
   void verifyLaneObjects( Vyr::Ptr< Xcvr::XcvrLaneConfig const > const & xcvrLaneCfg ) const;

 private:
   Vyr::Ptr< Vyr::PtrInterface > laneConfigCallback_;
   // By host lane, in lane order, in one array with room for every lane.
   Vyr::PackedMap< Xcvr::LaneId, Vyr::Ptr< Vyr::PtrInterface >, Xcvr::cmisMaxChannels > laneConfigSm_;

   // Whether a transfer's trace line is wanted: asked for by the step in
   // progress, and the bus trace on. A line's text is built only then.
   bool smbusTraced() const;
   // The selects, the trace line and the access size of a read of area.
   std::uint8_t selectForRead( Request const & req, Xcvr::CmisRegAddr const & area );
   void traceSmbus( char const * what, std::uint8_t addr, std::string const & rest ) const;
   void logOptionalSmbusFailure( Xcvr::VendorInfo const & vendor, Vyr::LogHandle & h ) const;
   Xcvr::VendorInfo loggedVendorInfo() const;
   std::uint64_t wireAddr( std::uint8_t offset ) const;

   void chooseFirstOperation();
   void assertResetAndLowPower();

   // What the controller owns that reacts or runs, in one order; each walk
   // (notification, zombie marking, clearing of back-pointers, teardown)
   // takes the rows marked for it, in that order.
   struct SubSmRow {
      OsfpOperSmType kind;
   };
   template< class F >
   void forEachOwned( F && f );
   void drop( SubSmRow row );
   template< class T >
   void drop( Vyr::Ptr< T > & owned );

   std::unique_ptr< Vantrel::AgentReactor< OsfpCtrlSm, OsfpCommonSmData > > vyrOcsd_;
   std::unique_ptr< Vantrel::AgentReactor< OsfpCtrlSm, Xcvr::CmisStatus > > vyrXcvrStatus_;
   Vyr::Ptr< Vyr::PtrInterface > reactorSm_;
   Vyr::Ptr< CmisCliConfigSanitizer > xcvrConfigCliSanitizerSm_;
   std::set< std::string > errdisabledIntfs_;

   Vyr::BlockMap< Oper, bool > oper_;
   bool eventNotificationMasked_ = false;
   Vyr::Ptr< OsfpBaseSm > activeSm_;
   std::array< Vyr::Ptr< OsfpBaseSm >, operSmTypeCount > subSm_;

   std::map< std::uint32_t, Vyr::Ptr< SmbusLocalData > > smbusLocalData_;
   std::uint32_t smbusLocalDataNext_ = 0;
   // What the data-path states were last published from (dataPathStateParse).
   CmisPublishGuard< 2 > dataPathStateGuard_;

   bool zombie_ = false;
   // Whether the switch is simulated, as the environment says when the
   // controller is made: every request and area read asks.
   bool const simulation_ = Xcvr::simulationMode();
};

// The CMIS controller's callback: hands lane changes to the slot reactor,
// which reads the lane's values itself (so channel and slot are dropped).
class CmisLaneConfigSmCallback : public LaneConfigSmCallback {
 public:
   explicit CmisLaneConfigSmCallback( Vyr::Ptr< OsfpReactorSm > const & reactorSm );
   ~CmisLaneConfigSmCallback() override;
   Vyr::Ptr< OsfpReactorSm > const & reactorSm() const { return reactorSm_; }
   void handleTxEnable( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot,
                        Xcvr::LaneId xcvrLane ) override;
   void handleSignalChange( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot,
                            Xcvr::LaneId xcvrLane ) override;
   void handleLinkModeChange() override;

 private:
   Vyr::Ptr< OsfpReactorSm > reactorSm_;
};

} // namespace Moduvar

// The CMIS controller's own system-log handles (the QSFP controller keeps
// its own of the same three messages) and its SMBus trace.
namespace CmisLog {
extern Vyr::LogHandle LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE;
extern Vyr::LogHandle LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES;
extern Vyr::LogHandle TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE;
std::vector< Vyr::LogHandle * > const & handles();
// Per-transfer lines of the CMIS SMBus request builders.
extern Vyr::TraceHandle const smbusTrace;
} // namespace CmisLog

inline bool Moduvar::OsfpCtrlSm::smbusTraced() const {
   return cmisSmbusTraceEnable_ && CmisLog::smbusTrace.enabled( 0 );
}
