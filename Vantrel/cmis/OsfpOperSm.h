#pragma once
// What every CMIS sub-state machine shares: the queued operations, the kinds
// of sub-state machine and which kind runs which operation, the controller
// interface a sub-state machine sees, the shared per-slot record, the
// sub-state-machine base, and the registry through which the machines' own
// files make themselves known to the scheduler. The scheduler itself (the
// pending set, triggers, masking, transition) belongs to OsfpCtrlSm
// (OsfpControllerSm).
//
// How a sub-state machine plugs in:
//  1. Derive from OsfpBaseSm; the constructor takes the OsfpSubSmArgs the
//     scheduler hands over (record, controller, fresh requests, clock) and
//     stores its own kind in type().
//  2. Register a factory for that kind once per process (below), in the machine's
//     .cpp:  static OsfpSubSmRegistrar reg( OsfpOperSmType::fooSm,
//                []( OsfpSubSmArgs const & a ) { return Vyr::make< FooSm >( a ); } );
//     The table in OsfpOperSm.cpp says which operations start which kind and how
//     many requests the machine gets. Kinds without a factory run a
//     placeholder that only removes its operations and hands control back.
//  3. enter(): remove the operations you serve (ctrlSm()->operDel, or
//     iCtrlSm()->delOper), then start the work.
//  4. SMBus: clearSmbusRequest( req ), fill it through the controller's q*
//     primitives, doStartSmbusRequest( req ) (masks the controller's events).
//     The completion arrives in handleSmbusRequest(), whose default runs
//     smbusRequestHelper(): success -> onSmbusSuccess(), retry -> onSmbusFail()
//     and later handleTimeout(), given up -> onSmbusFatal() (default exit()).
//     After a success that starts no further request the mask is cleared,
//     which delivers handleEvent() for anything queued meanwhile.
//  5. Finish with ctrlSm()->transition() (usually at the end of exit()). The
//     controller drops you at once (attribute cleared, notification off, the
//     next machine started); you are freed only after the callback in which
//     you ended has returned, so the rest of it may still read your members,
//     but you are no longer the active machine.
//  Queue follow-up work with ctrlSm()->operIs( op, true ); never start another
//  machine yourself.
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/core/XcvrAgentRelluTypes.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"
#include "Vantrel/status/XcvrStatusHelper.h"
#include "Errdisable/Errdisable.h"
#include "Hardware/Moduvar.h"
#include "Hardware/Phy.h"
#include "Interface/Interface.h"
#include "LineSystem/LineSystem.h"
#include "Phy/Coherent.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Xcvr.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Moduvar {

class OsfpCtrlSm;

namespace OsfpOper {
// Queued work on a CMIS module. The value is the priority: of the pending
// operations the smallest runs first. monitor is the idle operation.
VYR_ENUM( OsfpOperation, std::uint8_t, diag = 0, diagPlus = 1, mediaTypeChange = 2,
          modulePresenceChange = 3, reinitialize = 4, eepromRead = 5, interruptFire = 6,
          swizzler = 7, idpromDump = 8, domThresholdChange = 9, faulty = 10, korvid = 11,
          powerChange = 12, config = 13, polsConfig = 14, speedChange = 15, tuningChange = 16,
          frequencyTuningChange = 17, squelchChange = 18, testPatternChange = 19,
          txOutputDisableChange = 20, txOutputPowerChange = 21, cdbInitialReadRequest = 22,
          firmwareManagementRequest = 23, signalChange = 24, perfMonPollingRequest = 25,
          loopbackConfig = 26, fecDegradeChange = 27, monitor = 28 )

inline constexpr std::size_t operationCount = Vyr::enumCount< OsfpOperation >();
static_assert( static_cast< std::size_t >( OsfpOperation::monitor ) + 1 == operationCount,
               "operations are numbered 0 to monitor without gaps" );

// The name of an operation ("korvid"); empty for a value outside the set.
inline std::string_view stringValue( OsfpOperation op ) { return toString( op ); }

// Operations that need a module: the scheduler drops them while none is
// there. The operation table says which.
bool needsModule( OsfpOperation op );
} // namespace OsfpOper

// Kinds of CMIS sub-state machine; every machine stores its own and hands it
// with every new SMBus request. undefined is the kind of child machines that
// never become the active machine.
VYR_ENUM( OsfpOperSmType, std::uint8_t, undefined = 0, diagSm = 1, mediaTypeOverrideSm = 2,
          initSm = 3, eepromReadSm = 4, swizzlerSm = 5, idpromDumpSm = 6,
          domThresholdOverrideSm = 7, faultySm = 8, korvidSm = 9, powerChangeSm = 10,
          configSm = 11, polsConfigSm = 12, tuningSm = 13, frequencyTuningSm = 14,
          squelchSm = 15, testPatternSm = 16, txOutputPowerSm = 17, txConfigSm = 18,
          perfMonClientSm = 19, cdbManagerSm = 20, fecDegradeConfigSm = 21,
          loopbackConfigSm = 22, monitorSm = 23 )

inline constexpr std::size_t operSmTypeCount = Vyr::enumCount< OsfpOperSmType >();
static_assert( static_cast< std::size_t >( OsfpOperSmType::monitorSm ) + 1 == operSmTypeCount,
               "kinds are numbered 0 to monitorSm without gaps" );
inline std::string_view stringValue( OsfpOperSmType t ) { return toString( t ); }

// The controller as a sub-state machine sees it when another object may stand
// in for the controller (the loopback machine inside the configuration).
class IOsfpCtrlSm : public Vyr::PtrInterface {
 public:
   virtual bool hasOper( OsfpOper::OsfpOperation op ) const = 0;
   virtual void delOper( OsfpOper::OsfpOperation op ) = 0;
   virtual void doTransition() = 0;
};

// Clears a request for a new fill: operations, status and read sinks go, the
// state is idle again.
void clearSmbusRequest( Vyr::Ptr< Hardware::UbokRequest > const & req );


// ---------------------------------------------------------------- shared record
// Every handle the machines of one CMIS slot work with. The agent fills it
// before it creates the slot's controller; the machines change the objects
// behind the handles, never the handles (except xcvrConfigCli,
// xcvrCmisCdbCli and cmisErrorStatus, see the setters' users).
// clang-format off
#define OSFP_COMMON_SM_DATA_FIELDS( A, P, C, E, O )                                         \
   P( SmbusUbok::UbokDesc, smbusUbokDesc )                                                  \
   P( Smbus::Ubok, smbusUbok )                                                              \
   P( Hardware::Moduvar::XcvrHwInputConfig const, config )                                  \
   P( CmisHwAgnosticControllerStatus, status )                                              \
   P( CmisHwAgnosticControllerConfig, configRt )                                            \
   P( CmisHwSpecificControllerHolder, cmisHwControllerHolder )                              \
   P( Xcvr::CmisStatus, xcvrStatus )                                                        \
   P( Xcvr::CmisConfig const, xcvrConfig )                                                  \
   P( ::XcvrAdapterCreatorConfig, adapterCreatorConfig )                                    \
   P( Xcvr::XcvrLaneConfigDir, xcvrLaneConfigDir )                                          \
   P( Xcvr::Xgc const, xgc )                                                                \
   P( Xcvr::XcvrConfigCli const, xcvrConfigCli )                                            \
   P( Xcvr::XcvrCmisCdbCli const, xcvrCmisCdbCli )                                          \
   P( LineSystem::LineSystemCliConfig const, rawLineSystemCliConfig )                       \
   P( LineSystem::LineSystemStatusDir, lineSystemStatusDir )                                \
   P( Interface::EthPhyIntfStatusDir const, ethIntfStatusDir )                              \
   P( Interface::EthPhyIntfConfigDir const, ethIntfConfigDir )                              \
   P( Interface::EthIntfXcvrStatusDirEntry, intfXcvrStatusDir )                             \
   P( Interface::Capabilities::InputCapabilitiesDir, capabilitiesDir )                      \
   P( Interface::Autoneg::PhyAutonegStatusDir, phyAutonegStatusDir )                        \
   P( ::XcvrEthPhyIntfSeqStatusCbDir, xcvrEthPhyIntfSeqStatusCbDir )                        \
   P( Hardware::Phy::PhyCliConfigDir const, phyCliConfigDir )                               \
   P( Phy::Coherent::PhyCoherentStatusDir, phyCoherentStatusDir )                           \
   P( Errdisable::CauseStatus, xcvrDisableCause )                                           \
   P( Errdisable::CauseStatus, xcvrOverheatCause )                                          \
   P( Errdisable::CauseStatus, xcvrPowerUnsupportedCause )                                  \
   P( Errdisable::CauseStatus, xcvrMisconfiguredCause )                                     \
   P( ::XcvrAgentRelluReloadStatus, xcvrAgentRelluReloadStatus )                            \
   A( std::uint8_t, startupMode, 0 )                                                        \
   P( Xcvr::XcvrStatusHelper const, statusHelper )                                          \
   P( Xcvr::XcvrPerfMonDir const, xcvrPerfMonDir )                                          \
   P( Xcvr::PerfMonSmConfigDir, perfMonSmConfigDir )                                        \
   P( Xcvr::PerfMonSmStatusDir const, perfMonSmStatusDir )                                  \
   P( Xcvr::TestPatternStatusDir, testPatternStatusDir )                                    \
   P( Xcvr::XcvrAutoTuningConfigDir, xcvrAutoTuningConfigDir )                              \
   P( Xcvr::DomThresholdOverrideDir const, domFallbackThresholdDir )                        \
   P( Xcvr::XcvrAdapterStatus const, adapterStatus )                                        \
   P( Xcvr::CmisErrorStatus, cmisErrorStatus )                                              \
   P( Xcvr::CmisFwStatusDir, cmisFwStatusDir )                                              \
   P( Xcvr::CmisCdbCapabilitiesDir, cmisCdbCapabilitiesDir )                                \
   P( Xcvr::XcvrBusySmbusAccelStatus, busySmbusAccelStatus )                                \
   P( Xcvr::CoherentCmis::CmisCoherentStatusDir, cmisCoherentStatusDir )                    \
   A( std::string, sliceModelName, "" )                                                     \
   P( Xcvr::TuningExceptionData const, tuningExceptionData )                                \
   P( CmisCliConfig, cmisConfigCli, Vyr::hidden | Vyr::sameOrReplace )                      \
   P( LineSystem::LineSystemCliConfig, localLineSystemCliConfig,                            \
      Vyr::hidden | Vyr::sameOrReplace )
// clang-format on

// The 48 fields: name, the 44 handles above (startupMode and sliceModelName
// among them), the two entities the record creates by name (cmisConfigCli,
// localLineSystemCliConfig, the last two above: xIs( name ) keeps the one held
// when its name matches, otherwise a new one of that name replaces it) and the
// derived relluReloadUnderway. Every setter stores and notifies only on a
// change (identity for handles).
class OsfpCommonSmData : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
   explicit OsfpCommonSmData( Pelin::String const & name ) : name_( name ) {}
   ~OsfpCommonSmData() override;
   static Vyr::Ptr< OsfpCommonSmData > OsfpCommonSmDataIs( Pelin::String const & name );

   Pelin::String const & name() const { return name_; }
   VYR_FIELDS( OSFP_COMMON_SM_DATA_FIELDS )

   // Passes through to the reload status: false (and writes are dropped)
   // while there is none.
   bool relluReloadUnderway() const;
   void relluReloadUnderwayIs( bool v );

 private:
   Pelin::String const name_;
};

Vyr::Ptr< OsfpCommonSmData > osfpCommonSmDataFactory( Pelin::String const & name );

// ---------------------------------------------------------------- sub-state machines
// What the scheduler hands a new sub-state machine.
struct OsfpSubSmArgs {
   OsfpOper::OsfpOperation oper = OsfpOper::OsfpOperation::monitor;  // the one that started it
   OsfpOperSmType kind = OsfpOperSmType::undefined;
   Vyr::Ptr< OsfpCommonSmData > ocsd;
   OsfpCtrlSm * ctrlSm = nullptr;
   std::vector< Vyr::Ptr< Hardware::UbokRequest > > requests;  // fresh, of this kind
   Vyr::Ptr< Vyr::Clock const > clock;                          // the activity clock
};

// Watches one SMBus request and calls the owner's handler when it completes.
template< class Owner >
class VyrSmbusRequest : public Vantrel::AgentReactor< Owner, Hardware::UbokRequest > {
 public:
   using Handler = void ( Owner::* )();
   VyrSmbusRequest( Vyr::Ptr< Hardware::UbokRequest const > const & r, Owner * o, Handler h )
         : Vantrel::AgentReactor< Owner, Hardware::UbokRequest >( r, o ), handler_( h ) {
      this->attributesOfInterestIs( { Hardware::UbokRequest::Attr::state } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      auto const * req = this->notifier();
      using Request = Hardware::UbokRequest;
      if ( attr != Request::Attr::state || !req || req->state() != Request::completed ) return;
      ( this->owner()->*handler_ )();
   }

 private:
   Handler handler_;
};

// Base of every CMIS sub-state machine.
class OsfpBaseSm : public Vyr::PtrInterface {
 public:
   OsfpBaseSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm );
   explicit OsfpBaseSm( OsfpSubSmArgs const & a ) : OsfpBaseSm( a.ocsd, a.ctrlSm ) {}
   ~OsfpBaseSm() override;

   OsfpOperSmType type() const { return type_; }
   Vyr::Ptr< OsfpCommonSmData > ocsd() const;
   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   IOsfpCtrlSm * iCtrlSm() const { return iCtrlSm_; }
   void iCtrlSmIs( IOsfpCtrlSm * i ) { iCtrlSm_ = i; }
   // The controller is going: forget it (and the interface, when that is
   // the controller). A machine without a controller reacts to nothing.
   void ctrlSmDel();
   // The slot name, held by the shared record (empty without one).
   Pelin::String const & name() const;
   bool initialized() const { return initialized_; }

   Vyr::Ptr< Hardware::UbokRequest > const & outstandingRequest() const {
      return outstandingRequest_;
   }
   // Makes req the request whose completion handleSmbusRequest() sees.
   void outstandingRequestIs( Vyr::Ptr< Hardware::UbokRequest > const & req );
   // outstandingRequestIs( req ), masks the controller's events, starts req.
   void doStartSmbusRequest( Vyr::Ptr< Hardware::UbokRequest > const & req );

   // The machine's one timer: arm with now + delay, disarm with never.
   void timeMinIs( Vyr::Seconds t );
   Vyr::Seconds timeMin() const;
   void clockIs( Vyr::Ptr< Vyr::Clock const > const & clock );
   void handleTimeoutReaction();

   // Completion handling of the outstanding request; returns its status.
   std::uint8_t smbusRequestHelperWithPageInfo(
      std::optional< Xcvr::CmisBankAndPage > const & page );
   std::uint8_t smbusRequestHelper() { return smbusRequestHelperWithPageInfo( std::nullopt ); }

   virtual void handleTimeout() {}
   virtual void handleEvent() {}
   virtual void enter() = 0;
   virtual void exit() = 0;
   virtual void onSmbusSuccess( std::optional< Xcvr::CmisBankAndPage > const & page ) {}
   virtual void onSmbusFail() {}
   virtual void onSmbusFatal() { exit(); }
   // The outstanding request completed. Default: smbusRequestHelper().
   virtual void handleSmbusRequest() { smbusRequestHelper(); }
   // The request reactor's entry: handleSmbusRequest() while a controller
   // is there.
   void handleSmbusRequestReaction();

   void hasNotificationActiveIs( bool on ) override;
   // Marks the reactors as zombies before the machine goes.
   void vyrDoZombieReactors( bool z );

 protected:
   void typeIs( OsfpOperSmType t ) { type_ = t; }

 private:
   class VyrOcsd;
   OsfpOperSmType type_ = OsfpOperSmType::undefined;
   std::unique_ptr< VyrOcsd > vyrOcsd_;
   OsfpCtrlSm * ctrlSm_;
   IOsfpCtrlSm * iCtrlSm_;
   Vyr::Ptr< Hardware::UbokRequest > outstandingRequest_;
   std::unique_ptr< VyrSmbusRequest< OsfpBaseSm > > vyrRequest_;
   std::unique_ptr< Vyr::ClockReactor< OsfpBaseSm > > clock_;
   bool initialized_ = false;
};

// One row of the operation table, keyed by the operation: the kind of
// machine that serves it, the number of fresh SMBus requests of that kind the
// machine is given, and whether the operation needs a module present (the
// scheduler drops it while there is none).
struct OsfpSubSmEntry {
   OsfpOper::OsfpOperation oper;
   OsfpOperSmType kind;
   std::uint8_t requests;
   bool needsModule;
};

// The row of op. interruptFire has no machine (kind undefined): reaching it
// is a broken invariant.
OsfpSubSmEntry const & osfpSubSmEntry( OsfpOper::OsfpOperation op );

// The operations a kind of machine serves, in priority order.
std::vector< OsfpOper::OsfpOperation > const & osfpSubSmOperations( OsfpOperSmType kind );

using OsfpSubSmFactory = std::function< Vyr::Ptr< OsfpBaseSm >( OsfpSubSmArgs const & ) >;

// Factories by kind. A kind without one runs OsfpPlaceholderSm.
class OsfpSubSmRegistry {
 public:
   // Installs f (null removes it) and returns the factory it replaces.
   static OsfpSubSmFactory factoryIs( OsfpOperSmType kind, OsfpSubSmFactory f );
   static OsfpSubSmFactory const & factory( OsfpOperSmType kind );
   static bool hasFactory( OsfpOperSmType kind ) { return static_cast< bool >( factory( kind ) ); }

 private:
   static std::array< OsfpSubSmFactory, operSmTypeCount > & table();
};

// Registers a machine's factory when the library is loaded.
struct OsfpSubSmRegistrar {
   OsfpSubSmRegistrar( OsfpOperSmType kind, OsfpSubSmFactory f ) {
      OsfpSubSmRegistry::factoryIs( kind, std::move( f ) );
   }
};

// The least machine of a kind that is not built yet: it removes the
// operations of its kind and hands control back at once. As the idle machine
// (monitorSm) it stays active, removes signalChange, and gives way as soon as
// any other operation is pending.
class OsfpPlaceholderSm : public OsfpBaseSm {
 public:
   explicit OsfpPlaceholderSm( OsfpSubSmArgs const & a );
   void enter() override;
   void exit() override;
   void handleEvent() override;
   std::size_t requestCount() const { return requests_.size(); }

 private:
   void removeOwnOperations();
   bool otherOperationPending() const;
   std::vector< Vyr::Ptr< Hardware::UbokRequest > > requests_;
};

} // namespace Moduvar
