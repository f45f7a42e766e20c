// The root of the agent: it watches the platform's directories, creates a
// controller for every slot and routes the operator's configuration to
// them. Here: its reactors, its construction, what it holds and the one
// order it walks them in (notification, zombie marking, teardown), start-up
// (initialisation, handleReady, the all-warm check) and the dispatch of a
// slot to the handler of its kind. Beside it, by topic:
//   ModuvarAgent.Mbo.cpp       mid-board slots
//   ModuvarAgent.Cfp2.cpp      CFP2 slots
//   ModuvarAgent.Qsfp.cpp      QSFP slots and Tindle ports
//   ModuvarAgent.Sfp.cpp       SFP slots (over SMBus or read through the driver),
//                              the manufacturing hook of SFP ports
//   ModuvarAgent.Cmis.cpp      CMIS and SFP-DD slots: retiring and renewing
//                              machines, the controller's record, pin layer, auto-tuning
//   ModuvarAgent.Routing.cpp   command-line, line-system, CDB and CFP tuning
//                              entries to the controllers
//   ModuvarAgent.Registry.cpp  the agent's root entity and the operations the
//                              host reaches it through
#include "Vantrel/agent/ModuvarAgent.h"

#include "Vantrel/agent/VantrelRelluPStoreHelper.h"
#include "Vantrel/core/XcvrAssert.h"
#include "Xcvr/IntfNames.h"
#include "Xcvr/SubdomainXcvrCreator.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "ModuvarSm" );

using Xcvr::intfNamesOf;

// The hardware status and input configuration collections, by slot kind.
using StatusDir = Hardware::Moduvar::AllStatusDir;
using ConfigDir = Hardware::Moduvar::AllConfigDir;
constexpr std::string_view kindCollection[ 6 ] = {
   StatusDir::Attr::sfpPlusControllerStatus, StatusDir::Attr::qsfpPlusControllerStatus,
   StatusDir::Attr::mboControllerStatus,     StatusDir::Attr::cfp2ControllerStatus,
   StatusDir::Attr::osfpControllerStatus,    StatusDir::Attr::sfpDdControllerStatus,
};
constexpr std::string_view kindConfigCollection[ 6 ] = {
   ConfigDir::Attr::sfpPlusControllerConfig, ConfigDir::Attr::qsfpPlusControllerConfig,
   ConfigDir::Attr::mboControllerConfig,     ConfigDir::Attr::cfp2ControllerConfig,
   ConfigDir::Attr::cmisControllerInputConfig, ConfigDir::Attr::sfpDdControllerInputConfig,
};
constexpr char const * kindHandler[ 6 ] = {
   "handleSfpPlus", "handleQsfpPlus", "handleMbo", "handleCfp2", "handleCmis", "handleSfpDd",
};
// What a slot's status reactor calls itself when the status's generation
// id changes, by slot kind.
constexpr char const * statusGenerationHandler[ 6 ] = {
   "handleSfpStatusGenerationId",  "handleQsfpStatusGenerationId", "handleMboStatusGenerationId",
   "handleCfp2StatusGenerationId", "handleCmisStatusGenerationId", "handleSfpDdStatusGenerationId",
};

} // namespace

// ---------------------------------------------------------------- reactors
class ModuvarAgentSm::VyrModuvarStatusDir
      : public Vantrel::AgentReactor< ModuvarAgentSm, Hardware::Moduvar::AllStatusDir > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & key ) override {
      for ( int k = 0; k < 6; ++k ) {
         if ( attr == kindCollection[ k ] ) {
            owner()->handleSlot( static_cast< SlotKind >( k ), key );
            if ( owner() && notifier() ) {
               owner()->doUpkeepStatusReactor( static_cast< SlotKind >( k ), key );
            }
            return;
         }
      }
   }
};

class ModuvarAgentSm::VyrModuvarConfigDir
      : public Vantrel::AgentReactor< ModuvarAgentSm, Hardware::Moduvar::AllConfigDir > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & key ) override {
      for ( int k = 0; k < 6; ++k ) {
         if ( attr == kindConfigCollection[ k ] ) {
            owner()->handleSlot( static_cast< SlotKind >( k ), key );
            return;
         }
      }
   }
};

class ModuvarAgentSm::VyrXcvrConfigDir
      : public Vantrel::AgentReactor< ModuvarAgentSm, Xcvr::AllConfigDir > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::ready ) owner()->handleReady();
   }
};

class ModuvarAgentSm::VyrXcvrLaneConfigDir
      : public Vantrel::AgentReactor< ModuvarAgentSm, Xcvr::XcvrLaneConfigDir > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::xcvrLaneConfigReady ) owner()->handleXcvrLaneConfigReady();
   }
};

class ModuvarAgentSm::VyrXgc : public Vantrel::AgentReactor< ModuvarAgentSm, Xcvr::Xgc > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::performanceMonitoringPeriod ) {
         owner()->handlePerformanceMonitoringPeriodConfig();
      }
   }
};

class ModuvarAgentSm::VyrCfpxTuneConfigDir
      : public Vantrel::AgentReactor< ModuvarAgentSm, Xcvr::CfpxTuneConfigDirEntry > {
 public:
   using AgentReactor::AgentReactor;
   // Only a new generation of the entry can make it valid or invalid.
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::generationId ) owner()->handleCfpxTuneConfig();
   }
};

class ModuvarAgentSm::VyrXcvrConfigCliDir
      : public Vantrel::AgentReactor< ModuvarAgentSm, Xcvr::XcvrConfigCliDir > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::entity ) owner()->handleXcvrConfigCli( key );
   }
};

class ModuvarAgentSm::VyrLineSystemCliConfigDir
      : public Vantrel::AgentReactor< ModuvarAgentSm, LineSystem::LineSystemCliConfigDir > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::entity ) owner()->handleLineSystemCliConfig( key );
   }
};

class ModuvarAgentSm::VyrXcvrCmisCdbConfigCliDir
      : public Vantrel::AgentReactor< ModuvarAgentSm, Xcvr::XcvrCmisCdbConfigCliDir > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::entity ) owner()->handleXcvrCmisCdbConfigCli( key );
   }
};

class ModuvarAgentSm::VyrSlotGeneration
      : public Vantrel::AgentReactor< ModuvarAgentSm, Zumb::GenerationEntity > {
 public:
   using AgentReactor::AgentReactor;
   // Watching another entity runs the subdomain pass at once; the same one
   // changes nothing.
   void notifierIs( Vyr::Ptr< Zumb::GenerationEntity const > const & g ) {
      if ( g.ptr() == notifier() ) return;
      NotifieeConst::notifierIs( g.ptr() );
      if ( g && !isZombie() && owner() ) owner()->handleSubdomainStatusDir();
   }
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::generation ) owner()->handleSubdomainStatusDir();
   }
};

// One slot's hardware status: a new generation id reruns the slot's handler.
class ModuvarAgentSm::VyrControllerStatus
      : public Vantrel::AgentReactor< ModuvarAgentSm, Hardware::Moduvar::ControllerStatus > {
 public:
   VyrControllerStatus( Vyr::Ptr< Hardware::Moduvar::ControllerStatus const > const & s,
                        ModuvarAgentSm * owner, SlotKind kind, std::string slot )
         : AgentReactor( s, owner ), kind_( kind ), slot_( std::move( slot ) ) {
      attributesOfInterestIs( { Attr::generationId } );
   }
   // Pointed at another status of the slot (one made anew under the same
   // name): that is news of the slot's generation, handled at once. The same
   // status changes nothing.
   void statusIs( Vyr::Ptr< Hardware::Moduvar::ControllerStatus const > const & s ) {
      if ( s.ptr() == notifier() ) return;
      NotifieeConst::notifierIs( s.ptr() );
      if ( s && !isZombie() && owner() ) handleStatusGenerationId();
   }
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::generationId ) handleStatusGenerationId();
   }

 private:
   void handleStatusGenerationId() {
      if ( !owner()->initialized() ) return;
      VTRACE( tr, 5, "{}: intf: {}", statusGenerationHandler[ static_cast< int >( kind_ ) ], slot_ );
      owner()->handleSlot( kind_, slot_ );
   }

   SlotKind kind_;
   std::string slot_;
};

// ---------------------------------------------------------------- lifetime
ModuvarAgentSm::ModuvarAgentSm( ModuvarAgentSmHandles h )
      : h_( std::move( h ) ),
        name_( h_.moduvarStatusDir ? h_.moduvarStatusDir->name() : std::string() ) {
   // Reactors on the watched handles that are present.
   if ( h_.moduvarStatusDir ) {
      vyrModuvarStatusDir_ = std::make_unique< VyrModuvarStatusDir >( h_.moduvarStatusDir, this );
   }
   if ( h_.moduvarConfigDir ) {
      vyrModuvarConfigDir_ = std::make_unique< VyrModuvarConfigDir >( h_.moduvarConfigDir, this );
   }
   if ( h_.xcvrConfigDir ) {
      vyrXcvrConfigDir_ = std::make_unique< VyrXcvrConfigDir >( h_.xcvrConfigDir, this );
   }
   if ( h_.xcvrLaneConfigDir ) {
      vyrXcvrLaneConfigDir_ =
         std::make_unique< VyrXcvrLaneConfigDir >( h_.xcvrLaneConfigDir, this );
   }
   if ( h_.xgc ) vyrXgc_ = std::make_unique< VyrXgc >( h_.xgc, this );
   if ( h_.clock ) {
      vyrClock_ = std::make_unique< VyrClock >( h_.clock, this, &ModuvarAgentSm::handleTimeout );
   }
   if ( h_.cfpxTuneConfigDir ) {
      vyrCfpxTuneConfigDir_ =
         std::make_unique< VyrCfpxTuneConfigDir >( h_.cfpxTuneConfigDir, this );
   }
   if ( h_.xcvrConfigCliDir ) {
      vyrXcvrConfigCliDir_ = std::make_unique< VyrXcvrConfigCliDir >( h_.xcvrConfigCliDir, this );
   }
   if ( h_.lineSystemCliConfigDir ) {
      vyrLineSystemCliConfigDir_ =
         std::make_unique< VyrLineSystemCliConfigDir >( h_.lineSystemCliConfigDir, this );
   }
   if ( h_.xcvrCmisCdbConfigCliDir ) {
      vyrXcvrCmisCdbConfigCliDir_ =
         std::make_unique< VyrXcvrCmisCdbConfigCliDir >( h_.xcvrCmisCdbConfigCliDir, this );
   }
   // The attributes start at their member initialisers. Status reactors for
   // the statuses already present, kind by kind.
   if ( h_.moduvarStatusDir ) {
      auto const & d = *h_.moduvarStatusDir;
      for ( auto const & [ n, s ] : d.sfpPlusControllerStatusMap() ) controllerStatusIs( SlotKind::sfpPlus, n, s );
      for ( auto const & [ n, s ] : d.qsfpPlusControllerStatusMap() ) controllerStatusIs( SlotKind::qsfpPlus, n, s );
      for ( auto const & [ n, s ] : d.mboControllerStatusMap() ) controllerStatusIs( SlotKind::mbo, n, s );
      for ( auto const & [ n, s ] : d.cfp2ControllerStatusMap() ) controllerStatusIs( SlotKind::cfp2, n, s );
      for ( auto const & [ n, s ] : d.osfpControllerStatusMap() ) controllerStatusIs( SlotKind::osfp, n, s );
      for ( auto const & [ n, s ] : d.sfpDdControllerStatusMap() ) controllerStatusIs( SlotKind::sfpDd, n, s );
   }
   // The platform's slot-status creator and topology helper.
   slotStatusXcvrCreatorIs( h_.slotId, h_.topoDir, h_.xcvrStatusDir, h_.xcvrConfigDir,
                            h_.intfXcvrStatusDir );
   entryPointHelperIs( h_.topoDir );
   // The rest of start-up: the kept state after a hitless upgrade, the
   // agent's own directories, the slot generation, the busy-accelerator record.
   handleInitialized();
}

// ---------------------------------------------------------------- what the root holds

using Vantrel::notified;
using Vantrel::ownerCleared;
using Vantrel::tornDown;
using Vantrel::zombied;

// Everything the root holds that reacts or runs, in one order: the order of
// its notification cascade, of its zombie marking, of the clearing of its
// reactors' owners and of its teardown. f( name, walks, member ). The
// controllers of the other slot kinds take their places as they arrive:
// sfpPlusCtrlSm before the SFP status reactors, sfpEthtoolSm after them
// (beside qsfpPlusCtrlSm), qsfpPortControllerSelectorSm, tindlePortUpdater
// (torn down only) and mboCtrlSm after the QSFP status reactors, cfp2CtrlSm
// after the mid-board ones.
template< class F >
void ModuvarAgentSm::forEachHeld( F && f ) {
   unsigned const reactor = notified | zombied | ownerCleared;
   f( "moduvarStatusDir", reactor, vyrModuvarStatusDir_ );
   f( "moduvarConfigDir", reactor, vyrModuvarConfigDir_ );
   f( "xcvrConfigDir", reactor, vyrXcvrConfigDir_ );
   f( "xcvrLaneConfigDir", reactor, vyrXcvrLaneConfigDir_ );
   f( "xgc", reactor, vyrXgc_ );
   f( "clock", reactor, vyrClock_ );
   f( "cfpxTuneConfigDir", reactor, vyrCfpxTuneConfigDir_ );
   f( "xcvrConfigCliDir", reactor, vyrXcvrConfigCliDir_ );
   f( "lineSystemCliConfigDir", reactor, vyrLineSystemCliConfigDir_ );
   f( "xcvrCmisCdbConfigCliDir", reactor, vyrXcvrCmisCdbConfigCliDir_ );
   f( "adapterCreatorSm", notified | tornDown, adapterCreatorSm_ );
   f( "sfpPlusCtrlSm", notified | tornDown, sfpPlusCtrlSm_ );
   f( "sfpControllerStatus", reactor, statusReactors_[ int( SlotKind::sfpPlus ) ] );
   f( "sfpEthtoolSm", notified | tornDown, sfpEthtoolSm_ );
   f( "qsfpPlusCtrlSm", notified | tornDown, qsfpPlusCtrlSm_ );
   f( "qsfpControllerStatus", reactor, statusReactors_[ int( SlotKind::qsfpPlus ) ] );
   f( "qsfpPortControllerSelectorSm", notified | tornDown, qsfpPortControllerSelectorSm_ );
   f( "tindlePortUpdater", tornDown, tindlePortUpdater_ );
   f( "mboCtrlSm", notified | tornDown, mboCtrlSm_ );
   f( "mboControllerStatus", reactor, statusReactors_[ int( SlotKind::mbo ) ] );
   f( "cfp2CtrlSm", notified | tornDown, cfp2CtrlSm_ );
   f( "cfp2ControllerStatus", reactor, statusReactors_[ int( SlotKind::cfp2 ) ] );
   f( "osfpCtrlSm", notified | tornDown, osfpCtrlSm_ );
   f( "osfpCommonSmData", tornDown, osfpCommonSmData_ );
   f( "osfpControllerStatus", reactor, statusReactors_[ int( SlotKind::osfp ) ] );
   f( "sfpDdControllerStatus", reactor, statusReactors_[ int( SlotKind::sfpDd ) ] );
   f( "cmisKorvidAutoTuningSm", notified | tornDown, cmisKorvidAutoTuningSm_ );
   f( "slotStatusXcvrCreator", notified | tornDown, slotStatusXcvrCreator_ );
   f( "slotGeneration", notified | zombied, slotGeneration_ );
   f( "xcvrBusySmbusAccelStatus", notified | zombied | tornDown, xcvrBusySmbusAccel_ );
   f( "xcvrEthPhyIntfSeqStatusDirMounter", notified | tornDown, xcvrEthPhyIntfSeqStatusDirMounter_ );
}

std::vector< std::string > ModuvarAgentSm::walkOrder( Vantrel::OwnerWalk walk ) const {
   std::vector< std::string > out;
   const_cast< ModuvarAgentSm * >( this )->forEachHeld(
      [ & ]( char const * n, unsigned walks, auto & ) {
         if ( walks & walk ) out.emplace_back( n );
      } );
   return out;
}

namespace {

// The walks' steps on one held member: a reactor, a counted object, or a
// collection of either.
template< class T >
void switchHeld( std::unique_ptr< T > & r, bool on ) {
   if ( r ) r->hasNotificationActiveIs( on );
}
template< class T >
void switchHeld( Vyr::Ptr< T > & p, bool on ) {
   if ( p ) p->hasNotificationActiveIs( on );
}
template< class K, class V, class C, class A >
void switchHeld( std::map< K, V, C, A > & m, bool on ) {
   for ( auto & [ k, v ] : m ) switchHeld( v, on );
}

template< class T >
   requires requires( T & r, bool z ) { r.isZombieIs( z ); }
void markHeld( std::unique_ptr< T > & r, bool zombie ) {
   if ( !r ) return;
   if constexpr ( requires { r->vyrDoZombieReactors( zombie ); } ) {
      r->vyrDoZombieReactors( zombie );
   } else {
      r->isZombieIs( zombie );
   }
}
template< class K, class T >
void markHeld( std::map< K, std::unique_ptr< T > > & m, bool zombie ) {
   for ( auto & [ k, r ] : m ) markHeld( r, zombie );
}

template< class T >
   requires requires( T & r ) { r.ownerIs( nullptr ); }
void clearOwnerOf( std::unique_ptr< T > & r ) {
   if ( r ) r->ownerIs( nullptr );
}
template< class K, class T >
void clearOwnerOf( std::map< K, std::unique_ptr< T > > & m ) {
   for ( auto & [ k, r ] : m ) clearOwnerOf( r );
}

} // namespace

ModuvarAgentSm::~ModuvarAgentSm() {
   vyrDoZombieReactors( true );
   forEachHeld( []( char const *, unsigned walks, auto & m ) {
      if constexpr ( requires { clearOwnerOf( m ); } ) {
         if ( walks & ownerCleared ) clearOwnerOf( m );
      }
   } );
   forEachHeld( [ this ]( char const *, unsigned walks, auto & m ) {
      if ( !( walks & tornDown ) ) return;
      using M = std::decay_t< decltype( m ) >;
      if constexpr ( std::is_same_v< M, decltype( slotStatusXcvrCreator_ ) > ) {
         slotStatusXcvrCreatorDel();
      } else if constexpr ( std::is_same_v< M, decltype( xcvrBusySmbusAccel_ ) > ) {
         xcvrBusySmbusAccelStatusDel();
      } else if constexpr ( std::is_same_v< M, decltype( xcvrEthPhyIntfSeqStatusDirMounter_ ) > ) {
         xcvrEthPhyIntfSeqStatusDirMounterDel();
      } else if constexpr ( requires { m.clear(); } ) {
         // A machine that keeps a pointer back here forgets it first.
         for ( auto & entry : m ) {
            auto & sm = entry.second;
            if constexpr ( requires { sm->ownerDel(); } ) sm->ownerDel();
         }
         m.clear();
      }
   } );
}

Vyr::Ptr< ModuvarAgentSm > moduvarAgentSmFactory( ModuvarAgentSmHandles h ) {
   auto sm = Vyr::make< ModuvarAgentSm >( std::move( h ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

Vyr::Seconds ModuvarAgentSm::allWarmDeadline() const {
   return vyrClock_ ? vyrClock_->timeMin() : Vyr::never;
}

void ModuvarAgentSm::hasNotificationActiveIs( bool on ) {
   PtrInterface::hasNotificationActiveIs( on );
   forEachHeld( [ on ]( char const *, unsigned walks, auto & m ) {
      if ( walks & notified ) switchHeld( m, on );
   } );
}

void ModuvarAgentSm::vyrDoZombieReactors( bool zombie ) {
   forEachHeld( [ zombie ]( char const *, unsigned walks, auto & m ) {
      if constexpr ( requires { markHeld( m, zombie ); } ) {
         if ( walks & zombied ) markHeld( m, zombie );
      }
   } );
   zombie_ = zombie;
}

// ---------------------------------------------------------------- helpers
void ModuvarAgentSm::slotGenerationIs( Vyr::Ptr< Zumb::GenerationEntity const > const & g ) {
   if ( slotGeneration_ && slotGeneration_->notifier() == g.ptr() ) return;
   if ( !g ) {
      slotGenerationDel();
      return;
   }
   if ( !slotGeneration_ ) {
      slotGeneration_ =
         std::make_unique< VyrSlotGeneration >( Vyr::Ptr< Zumb::GenerationEntity const >(), this );
      slotGeneration_->hasNotificationActiveIs( true );
   }
   slotGeneration_->notifierIs( g );
   slotGeneration_->isZombieIs( zombie_ );
}

Vyr::Ptr< Zumb::GenerationEntity const > ModuvarAgentSm::slotGenerationDel() {
   if ( !slotGeneration_ ) return {};
   auto r = std::move( slotGeneration_ );
   Vyr::Ptr< Zumb::GenerationEntity const > g( r->notifier() );
   r->isZombieIs( true );
   r->ownerIs( nullptr );
   r->hasNotificationActiveIs( false );
   return g;
}

Zumb::GenerationEntity const * ModuvarAgentSm::slotGeneration() const {
   return slotGeneration_ ? slotGeneration_->notifier() : nullptr;
}

bool ModuvarAgentSm::xcvrConfigReady() const {
   return h_.xcvrConfigDir && h_.xcvrConfigDir->ready();
}

void ModuvarAgentSm::startupPhaseIs( ModuvarStartupPhase p ) {
   if ( p == startupPhase_ ) return;
   VTRACE( tr, 5, "ModuvarAgentSm phase {} -> {}", toString( startupPhase_ ), toString( p ) );
   startupPhase_ = p;
}

void ModuvarAgentSm::doArmAllWarmTimer() {
   if ( !vyrClock_ ) return;
   vyrClock_->timeMinIs( Vyr::System::currentTime() + allWarmTimeout_ );
}

// ---------------------------------------------------------------- start-up
void ModuvarAgentSm::doRestoreKeptState() { RelluPStore::restoreKeptState( h_.xcvrStatusDir ); }

Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus > ModuvarAgentSm::xcvrBusySmbusAccelStatusIs() {
   if ( !xcvrBusySmbusAccel_ ) {
      xcvrBusySmbusAccel_ = std::make_unique< XcvrBusySmbusAccel >(
         [ this ]( Xcvr::PomvexAccelId id ) { handleBusySmbusAccelChange( id ); } );
      xcvrBusySmbusAccel_->vyrDoZombieReactors( zombie_ );
   }
   return xcvrBusySmbusAccel_->xcvrBusySmbusAccelStatus();
}

Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus > ModuvarAgentSm::xcvrBusySmbusAccelStatusDel() {
   if ( !xcvrBusySmbusAccel_ ) return {};
   auto record = xcvrBusySmbusAccel_->xcvrBusySmbusAccelStatus();
   xcvrBusySmbusAccel_->vyrDoZombieReactors( true );
   xcvrBusySmbusAccel_->ownerDel();
   xcvrBusySmbusAccel_.reset();
   return record;
}

void ModuvarAgentSm::handleBusySmbusAccelChange( Xcvr::PomvexAccelId accelId ) {
   doBusySmbusAccelChange(
      accelId, xcvrBusySmbusAccel_ ? xcvrBusySmbusAccel_->xcvrBusySmbusAccelStatus().ptr() : nullptr,
      h_.moduvarConfigDir.ptr(), [ this ]( std::string const & slot, bool slow ) {
         auto ctrl = osfpCtrlSm( slot );
         auto cli = ctrl ? ctrl->cmisConfigCli() : Vyr::Ptr< CmisCliConfig >();
         if ( cli ) cli->pollingSlowdownFwUpdateIs( slow );
      } );
}

void ModuvarAgentSm::handleInitialized() {
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      VTRACE( tr, 7, "{} Restoring xcvrStatusDir after hitlessReload", "handleInitialized" );
      doRestoreKeptState();
   }
   handlePerformanceMonitoringPeriodConfig();
   adapterConfigDirIs( "XcvrAdapterCreatorConfigDir" );
   xcvrAutoTuningConfigDirIs( "xcvrAutoTuningConfigDir" );
   if ( h_.topoDir ) {
      auto slice = Vyr::ptrCast< Vyr::Dir const >( h_.topoDir->entityPtr( "slice" ) );
      auto slot = slice ? Vyr::ptrCast< Vyr::Dir const >( slice->entityPtr( h_.slotId ) )
                        : Vyr::Ptr< Vyr::Dir const >();
      if ( slot ) {
         slotGenerationIs(
            Vyr::ptrCast< Zumb::GenerationEntity const >( slot->entityPtr( "SlotGeneration" ) ) );
      }
   }
   xcvrBusySmbusAccelStatusIs();
   initialized_ = true;
   if ( startupPhase_ == ModuvarStartupPhase::constructing ) {
      startupPhaseIs( ModuvarStartupPhase::waitingForReady );
   }
}

void ModuvarAgentSm::handlePerformanceMonitoringPeriodConfig() {
   if ( !h_.xgc ) return;
   auto period = h_.xgc->performanceMonitoringPeriod();
   VTRACE( tr, 5, "{} performanceMonitoringPeriod: {} seconds",
           "handlePerformanceMonitoringPeriodConfig", period );
   if ( h_.perfMonSmConfigDir ) {
      h_.perfMonSmConfigDir->perfMonPeriodConfigIs( static_cast< Vyr::Seconds >( period ) );
   }
}

void ModuvarAgentSm::handleXcvrLaneConfigReady() {
   bool ready = h_.xcvrLaneConfigDir && h_.xcvrLaneConfigDir->xcvrLaneConfigReady();
   VTRACE( tr, 5, "handleXcvrLaneConfigReady {}", ready );
   if ( ready ) handleMbo();
}

void ModuvarAgentSm::handleReady() {
   VTRACE( tr, 5, "handleReady chip reset ready {}", resetReady_ );
   if ( !resetReady_ ) return;
   if ( h_.moduvarConfigDir && h_.moduvarConfigRt &&
        h_.moduvarConfigDir->generationId() != h_.moduvarConfigRt->generationId() ) {
      VTRACE( tr, 7, "Resetting configRt and incrementing generationId from {} to {}",
              h_.moduvarConfigRt->generationId(), h_.moduvarConfigDir->generationId() );
      // Controllers built over the discarded run-time objects go with them;
      // the sweep below builds them again over fresh ones.
      doRenewCmisMachines();
      h_.moduvarConfigRt->reset();
      h_.moduvarConfigRt->generationIdIs( h_.moduvarConfigDir->generationId() );
   }
   if ( xcvrConfigReady() ) {
      handleSfpPlus();
      handleQsfpPlus();
      handleMbo();
      handleCfp2();
      handleCmis();
      handleSfpDd();
      handleCfpxTuneConfig();
   }
   if ( h_.xcvrConfigDir && h_.xcvrConfigDir->extPhyPresent() ) {
      xcvrEthPhyIntfSeqStatusDirMounterIs( Vyr::Ptr< Hardware::Moduvar::AllConfigDir const >( h_.moduvarConfigDir ),
                                           h_.xcvrEthPhyIntfSeqStatusCbDir, h_.entityManager );
   } else {
      VTRACE( tr, 4, "no ethIntfSeqStatusMountPath is mounted (no external phy's)" );
   }
   doArmAllWarmTimer();
   startupPhaseIs( ModuvarStartupPhase::pollingWarmth );
}

void ModuvarAgentSm::handleTimeout() {
   VTRACE( tr, 5, "handleTimeout" );
   if ( !initialized_ ) return;
   if ( !resetReady_ ) {
      VTRACE( tr, 5, "handleTimeout chip reset ready {}", resetReady_ );
      return;
   }
   // Only the controllers made so far are asked: while the transceiver
   // configuration is not ready there are none, and the check completes
   // start-up. The configuration's ready flag runs handleReady, which makes
   // them and arms the check again.
   if ( !allWarm() ) {
      doArmAllWarmTimer();
      return;
   }
   VTRACE( tr, 5, "handleTimeout all transceivers are warm, marking XcvrWarm complete" );
   if ( h_.bootStagesHelper ) h_.bootStagesHelper->doStageComplete( "XcvrWarm" );
   if ( h_.startupModeConfig ) h_.startupModeConfig->startupCompleteIs( true );
   startupPhaseIs( ModuvarStartupPhase::startupComplete );
}

// Every transceiver's subdomain gets its interface-slot entities, handed to
// the platform's creator with the agent's directories; a subdomain is asked
// for once per transceiver of it, on every pass, and nothing is deleted.
void ModuvarAgentSm::handleSubdomainStatusDir() {
   VTRACE( tr, 5, "void Moduvar::ModuvarAgentSm::handleSubdomainStatusDir()" );
   auto const * g = slotGeneration();
   if ( !g || !g->generationValid() || !h_.xcvrStatusDir || !h_.xcvrConfigDir ) return;
   std::vector< std::string > names;
   for ( auto const & [ n, e ] : h_.xcvrStatusDir->entities() ) names.push_back( n );
   for ( auto const & n : names ) {
      auto const cfg = h_.xcvrConfigDir->xcvrConfig( n ).value_or( nullptr );
      if ( !cfg ) continue;
      auto const intfs = intfNamesOf( *cfg );
      if ( intfs.empty() ) {
         VTRACE( tr, 5, "{} has no interfaces", n );
         continue;
      }
      auto const & helper = entryPointHelper();
      if ( !helper || !h_.subdomainIntfSlotConfigDir || !h_.subdomainIntfSlotStatusDir ) continue;
      std::string const subdomain = helper->getSubdomainForIntfId( h_.slotId, Quilo::IntfId( intfs.begin()->second ) );
      auto const configSide = Vyr::ptrCast< Interface::SubdomainIntfSlotConfigDir >(
         h_.subdomainIntfSlotConfigDir->createEntity( "Interface::SubdomainIntfSlotConfigDir", subdomain ) );
      auto const statusSide = Vyr::ptrCast< Interface::SubdomainIntfSlotStatusDir >(
         h_.subdomainIntfSlotStatusDir->createEntity( "Interface::SubdomainIntfSlotStatusDir", subdomain ) );
      if ( auto const & power = h_.l1CardPowerGeneration ) {
         if ( statusSide ) statusSide->generationIs( power->generationId(), power->generationValid() );
         if ( configSide ) configSide->generationIs( power->generationId(), power->generationValid() );
      }
      if ( auto const & creator = slotStatusXcvrCreator() ) {
         Xcvr::subdomainXcvrCreatorIs( *creator, h_.slotId, h_.topoDir, h_.xcvrStatusDir, h_.xcvrConfigDir,
                                       h_.intfXcvrStatusDir, configSide, statusSide );
      }
   }
}

// ---------------------------------------------------------------- dispatch
std::vector< std::string > ModuvarAgentSm::inputConfigSlots( SlotKind kind ) const {
   std::vector< std::string > out;
   if ( !h_.moduvarConfigDir ) return out;
   auto const & d = *h_.moduvarConfigDir;
   auto keys = [ &out ]( auto const & m ) {
      for ( auto const & [ n, c ] : m ) out.push_back( n );
   };
   switch ( kind ) {
    case SlotKind::sfpPlus: keys( d.sfpPlusControllerConfigMap() ); break;
    case SlotKind::qsfpPlus: keys( d.qsfpPlusControllerConfigMap() ); break;
    case SlotKind::mbo: keys( d.mboControllerConfigMap() ); break;
    case SlotKind::cfp2: keys( d.cfp2ControllerConfigMap() ); break;
    case SlotKind::osfp: keys( d.cmisControllerInputConfigMap() ); break;
    case SlotKind::sfpDd: keys( d.sfpDdControllerInputConfigMap() ); break;
   }
   return out;
}

Hardware::Moduvar::ControllerStatus const *
ModuvarAgentSm::hwStatus( SlotKind kind, std::string const & slot ) const {
   if ( !h_.moduvarStatusDir ) return nullptr;
   auto const & d = *h_.moduvarStatusDir;
   switch ( kind ) {
    case SlotKind::sfpPlus: return d.sfpPlusControllerStatus( slot ).ptr();
    case SlotKind::qsfpPlus: return d.qsfpPlusControllerStatus( slot ).ptr();
    case SlotKind::mbo: return d.mboControllerStatus( slot ).ptr();
    case SlotKind::cfp2: return d.cfp2ControllerStatus( slot ).ptr();
    case SlotKind::osfp: return d.osfpControllerStatus( slot ).ptr();
    case SlotKind::sfpDd: return d.sfpDdControllerStatus( slot ).ptr();
   }
   return nullptr;
}

void ModuvarAgentSm::handleSlot( SlotKind kind, std::string const & slot ) {
   if ( !initialized_ ) return;
   if ( !xcvrConfigReady() ) {
      if ( kind == SlotKind::osfp || kind == SlotKind::sfpDd || kind == SlotKind::sfpPlus ||
           kind == SlotKind::qsfpPlus || kind == SlotKind::mbo || kind == SlotKind::cfp2 ) {
         VTRACE( tr, 5, "{} {} xcvrConfigDir {} not ready", slot,
                 kindHandler[ static_cast< int >( kind ) ],
                 h_.xcvrConfigDir ? h_.xcvrConfigDir->name() : std::string() );
      }
      return;
   }
   if ( kind == SlotKind::mbo &&
        !( h_.xcvrLaneConfigDir && h_.xcvrLaneConfigDir->xcvrLaneConfigReady() ) ) {
      VTRACE( tr, 5, "{} handleMbo xcvrLaneConfigDir not ready", slot );
      return;
   }
   if ( kind == SlotKind::mbo ) {
      handleMboSlot( slot );
      return;
   }
   if ( kind == SlotKind::osfp ) {
      handleCmisSlot( slot );
      return;
   }
   if ( kind == SlotKind::qsfpPlus ) {
      handleQsfpSlot( slot );
      return;
   }
   if ( kind == SlotKind::sfpPlus ) {
      handleSfpSlot( slot );
      return;
   }
   if ( kind == SlotKind::sfpDd ) {
      handleSfpDdSlot( slot );
      return;
   }
   if ( kind == SlotKind::cfp2 ) {
      handleCfp2Slot( slot );
      return;
   }
   VTRACE( tr, 9, "{} {}", kindHandler[ static_cast< int >( kind ) ], slot );
}

void ModuvarAgentSm::handleAllSlots( SlotKind kind ) {
   if ( !initialized_ ) return;
   for ( auto const & s : inputConfigSlots( kind ) ) handleSlot( kind, s );
}

void ModuvarAgentSm::handleSfpPlus() { handleAllSlots( SlotKind::sfpPlus ); }
void ModuvarAgentSm::handleQsfpPlus() { handleAllSlots( SlotKind::qsfpPlus ); }
void ModuvarAgentSm::handleMbo() { handleAllSlots( SlotKind::mbo ); }
void ModuvarAgentSm::handleCfp2() { handleAllSlots( SlotKind::cfp2 ); }
void ModuvarAgentSm::handleCmis() { handleAllSlots( SlotKind::osfp ); }
void ModuvarAgentSm::handleSfpDd() { handleAllSlots( SlotKind::sfpDd ); }

void ModuvarAgentSm::handleSfpPlus( std::string const & s ) { handleSlot( SlotKind::sfpPlus, s ); }
void ModuvarAgentSm::handleQsfpPlus( std::string const & s ) { handleSlot( SlotKind::qsfpPlus, s ); }
void ModuvarAgentSm::handleMbo( std::string const & s ) { handleSlot( SlotKind::mbo, s ); }
void ModuvarAgentSm::handleCfp2( std::string const & s ) { handleSlot( SlotKind::cfp2, s ); }
void ModuvarAgentSm::handleCmis( std::string const & s ) { handleSlot( SlotKind::osfp, s ); }
void ModuvarAgentSm::handleSfpDd( std::string const & s ) { handleSlot( SlotKind::sfpDd, s ); }

// Only the controllers of the five kinds are asked, in the order QSFP, SFP,
// CFP2, mid-board, CMIS; the first one not warm ends the check. A slot with
// none of them (one read through the driver, a Tindle port, a slot whose
// controller is not made yet) does not hold start-up back.
bool ModuvarAgentSm::allWarm() {
   // An empty QSFP cage does not hold start-up back; an SFP behind an
   // adapter counts by its own status.
   for ( auto const & [ n, c ] : qsfpPlusCtrlSm_ ) {
      auto const & st = c->handles().xcvrStatus;
      if ( !st ) continue;
      auto const typeInUse = st->typeInUse();
      bool warm = false;
      if ( typeInUse == Xcvr::XcvrType::sfpPlus ) {
         auto const & inUse = st->statusInUse();
         warm = inUse ? inUse->warm() : st->warm();
         VTRACE( tr, 5, "Swizzled SFP {} warm: {}", n, warm );
      } else {
         VANTREL_ASSERT( typeInUse == Xcvr::XcvrType::qsfpPlus, "typeInUse == Xcvr::qsfpPlus_" );
         warm = !c->hwPresence() || st->warm();
         VTRACE( tr, 5, "QSFP {} warm: {}", n, warm );
      }
      if ( !warm ) return false;
   }
   // An empty SFP cage is warm: its controller says so on every removal.
   for ( auto const & [ n, c ] : sfpPlusCtrlSm_ ) {
      bool warm = c->handles().xcvrStatus && c->handles().xcvrStatus->warm();
      VTRACE( tr, 5, "SFP {} warm: {}", n, warm );
      if ( !warm ) return false;
   }
   // An empty CFP2 cage does not hold start-up back.
   for ( auto const & [ n, c ] : cfp2CtrlSm_ ) {
      auto const & st = c->handles().xcvrStatus;
      bool const warm = !c->hwPresence() || ( st && st->warm() );
      VTRACE( tr, 5, "CFP2 {} warm: {}", n, warm );
      if ( !warm ) return false;
   }
   for ( auto const & [ n, c ] : mboCtrlSm_ ) {
      bool const warm = c->xcvrStatus() && c->xcvrStatus()->warm();
      VTRACE( tr, 5, "MBO {} warm: {}", n, warm );
      if ( !warm ) return false;
   }
   for ( auto const & [ n, c ] : osfpCtrlSm_ ) {
      auto const status = c->ocsd() ? c->ocsd()->xcvrStatus() : Vyr::Ptr< Xcvr::CmisStatus >();
      if ( !status ) {
         VTRACE( tr, 5, "CMIS {} warm: false", n );
         return false;
      }
      auto typeInUse = status->typeInUse();
      char const * prefix = "CMIS ";
      if ( typeInUse == Xcvr::XcvrType::sfpPlus ) prefix = "SFP in CMIS slot ";
      else if ( typeInUse == Xcvr::XcvrType::qsfpPlus ) prefix = "QSFP in CMIS slot ";
      else VANTREL_ASSERT( Xcvr::isCmisType( typeInUse ), "Xcvr::isCmisType( typeInUse )" );
      auto const & inUse = status->statusInUse();
      bool warm = ( inUse ? inUse->warm() : status->warm() );
      VTRACE( tr, 5, "{}{} warm: {}", prefix, n, warm );
      if ( !warm ) return false;
   }
   return true;
}

void ModuvarAgentSm::controllerStatusIs(
   SlotKind kind, std::string const & slot,
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus const > const & s ) {
   auto & m = statusReactors_[ static_cast< int >( kind ) ];
   auto it = m.find( slot );
   // A slot's reactor follows the slot's status; only a slot without one
   // gets a new reactor, which runs nothing when made.
   if ( it != m.end() ) {
      it->second->statusIs( s );
      return;
   }
   m.emplace( slot, std::make_unique< VyrControllerStatus >( s, this, kind, slot ) );
}

void ModuvarAgentSm::controllerStatusDel( SlotKind kind, std::string const & slot ) {
   statusReactors_[ static_cast< int >( kind ) ].erase( slot );
}

void ModuvarAgentSm::doUpkeepStatusReactor( SlotKind kind, std::string const & slot ) {
   if ( auto s = hwStatus( kind, slot ) ) {
      controllerStatusIs( kind, slot, Vyr::Ptr< Hardware::Moduvar::ControllerStatus const >( s ) );
   } else {
      controllerStatusDel( kind, slot );
   }
}

std::size_t ModuvarAgentSm::statusReactorCount() const {
   std::size_t n = 0;
   for ( auto const & m : statusReactors_ ) n += m.size();
   return n;
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in ModuvarAgent.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( ModuvarAgentSm, MODUVAR_AGENT_FIELDS )
} // namespace Moduvar
VYR_FIELDS_VISIT( VantrelAgent, VANTREL_AGENT_FIELDS )
