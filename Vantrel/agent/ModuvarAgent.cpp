#include "Vantrel/agent/ModuvarAgent.h"
#include "Cell/Cell.h"

#include "Vantrel/adapter/OsfpSwizzlerSm.h"
#include "Vantrel/cmis/CmisKorvidAutoTuningSm.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/agent/VantrelRelluPStoreHelper.h"
#include "Xcvr/Tuning.h"
#include "Vantrel/agent/XcvrAssert.h"
#include "Vantrel/agent/XcvrLogCatalog.h"
#include "Vantrel/status/XcvrUtil.h"
#include "Xcvr/ErrorDir.h"
#include "Xcvr/IntfNames.h"
#include "Xcvr/SubdomainXcvrCreator.h"

#include <cstdlib>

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

Vyr::Signature const & ModuvarAgentSmHandles::signature() {
#define MA_SIG( T, n, d, w ) Vyr::param< T >( #n ),
   static Vyr::Signature const sig = { MODUVAR_AGENT_HANDLES( MA_SIG ) };
#undef MA_SIG
   return sig;
}

namespace {
template< class T >
struct HandleTarget;
template< class T >
struct HandleTarget< Vyr::Ptr< T > > {
   using type = T;
};

// One argument of moduvarAgentSmIs: a handle, or the slot id (empty when
// the argument is).
template< class T >
T handleArg( Vyr::Args const & a, std::size_t i ) {
   if constexpr ( std::is_same_v< T, std::string > ) {
      return std::holds_alternative< std::monostate >( a[ i ] ) ? std::string() : a.str( i );
   } else {
      return a.ptr< typename HandleTarget< T >::type >( i );
   }
}
} // namespace

ModuvarAgentSmHandles ModuvarAgentSmHandles::fromArgs( Vyr::Args const & a ) {
   if ( a.size() != count ) {
      throw Vyr::Args::ArgError( "moduvarAgentSmIs takes " + std::to_string( count ) +
                                 " arguments, got " + std::to_string( a.size() ) );
   }
   ModuvarAgentSmHandles h;
   std::size_t i = 0;
#define MA_FROM( T, n, d, w ) h.n = handleArg< T >( a, i++ );
   MODUVAR_AGENT_HANDLES( MA_FROM )
#undef MA_FROM
   return h;
}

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
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr != Attr::generationId || !owner()->initialized() ) return;
      VTRACE( tr, 5, "{}: intf: {}", statusGenerationHandler[ static_cast< int >( kind_ ) ], slot_ );
      owner()->handleSlot( kind_, slot_ );
   }

 private:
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
   // Without a complete transceiver configuration no controller can exist
   // yet, so "all warm" would mean nothing: keep waiting.
   if ( !xcvrConfigReady() ) {
      VTRACE( tr, 5, "handleTimeout transceiver configuration not ready" );
      doArmAllWarmTimer();
      return;
   }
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

// ---------------------------------------------------------------- mid-board slots
// The slot's run-time configuration and controller follow its input
// configuration and hardware status as a QSFP slot's do; the run-time
// configuration takes the input generation on every matching pass, and a
// hitless start changes nothing here.
void ModuvarAgentSm::handleMboSlot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->mboControllerConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::MboControllerConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing mbo {}", slot );
      doRetire( mboCtrlSmDel( slot ) );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->mboControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding mbo {}", slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->mboControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::MboControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleMbo: removing stale mboCtrlSm for {}", slot );
      doRetire( mboCtrlSmDel( slot ) );
      return;
   }
   if ( !h_.moduvarConfigRt ) return;
   auto cfgRt = h_.moduvarConfigRt->mboControllerConfigIs( slot );
   cfgRt->generationIdIs( cfg->generationId() );
   if ( mboCtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleMbo: mboCtrlSm already present for {}", slot );
      return;
   }
   Vyr::Ptr< Hardware::UbokRequest > request;
   if ( auto desc = cfg->ubokDesc() ) {
      if ( auto ubok = desc->ubok() ) request = ubok->newRequest();
   }
   mboCtrlSm_[ slot ] = MboCtrlSm::MboCtrlSmIs( st, cfg, cfgRt, request, Vyr::activityManager().clock,
                                                h_.xcvrStatusDir, h_.xcvrConfigDir, h_.xcvrLaneConfigDir,
                                                h_.moduvarConfigDir );
   VTRACE( tr, 5, "mbo Added: {}", slot );
}

Vyr::Ptr< MboCtrlSm > ModuvarAgentSm::mboCtrlSmDel( std::string const & slot ) {
   auto it = mboCtrlSm_.find( slot );
   if ( it == mboCtrlSm_.end() ) return {};
   auto sm = it->second;
   mboCtrlSm_.erase( it );
   sm->vyrDoZombieReactors( true );
   sm->hasNotificationActiveIs( false );
   return sm;
}

// ---------------------------------------------------------------- CFP2 slots
// The slot's run-time configuration and CFP2 controller follow its input
// configuration and hardware status: made when both carry the same
// generation, the controller removed for a new generation (the run-time
// configuration stays) and both removed with the input configuration.
void ModuvarAgentSm::handleCfp2Slot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->cfp2ControllerConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing cfp2 {}", slot );
      doRetire( cfp2CtrlSmDel( slot ) );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->cfp2ControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding cfp2 {}", slot );
   auto sts = h_.moduvarStatusDir ? h_.moduvarStatusDir->cfp2ControllerStatus( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus >();
   auto pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::Cfp2NewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                              : Vyr::Ptr< Xcvr::Cfp2NewStatus >();
   auto pC = Vyr::ptrCast< Xcvr::Cfp2Config const >( h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) );
   // Both come from the platform's configuration: a slot without them is
   // refused with a trace, never the end of the agent.
   if ( !( pC && pS ) ) {
      VTRACE( tr, 0, "handleCfp2: {} has no CFP2 transceiver {}; no controller", slot,
              pC ? "status" : "configuration" );
      return;
   }
   if ( !sts || sts->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleCfp2: removing stale cfp2CtrlSm for {}", slot );
      doRetire( cfp2CtrlSmDel( slot ) );
      return;
   }
   if ( !h_.moduvarConfigRt ) return;
   auto cfgRt = h_.moduvarConfigRt->cfp2ControllerConfigIs( slot );
   cfgRt->generationIdIs( cfg->generationId() );
   if ( cfp2CtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleCfp2: cfp2CtrlSm already present for {}", slot );
      return;
   }
   auto desc = cfg->ubokDesc();
   auto access = desc ? desc->ubok() : Vyr::Ptr< Hardware::UbokAccess >();
   Cfp2CtrlSmHandles hs{ sts,
                         cfg,
                         cfgRt,
                         access ? access->newRequest() : Vyr::Ptr< Hardware::UbokRequest >(),
                         Vyr::activityManager().clock,
                         h_.entityManager,
                         pS,
                         pC,
                         h_.ethIntfStatusDir,
                         h_.ethIntfConfigDir,
                         h_.intfXcvrStatusDir,
                         h_.xgc,
                         h_.xcvrDisableCause,
                         h_.capabilitiesDir,
                         h_.phyAutonegStatusDir,
                         h_.gpoDir,
                         h_.phyCliConfigDir,
                         h_.phyCoherentStatusDir,
                         h_.xcvrEthPhyIntfSeqStatusCbDir,
                         h_.xcvrMisconfiguredCause,
                         h_.perfMonSmConfigDir,
                         h_.perfMonSmStatusDir };
   if ( !hs.mdioRequest ) {
      VTRACE( tr, 0, "handleCfp2: {} has no MDIO access; no controller", slot );
      return;
   }
   auto sm = cfp2CtrlSmIs( std::move( hs ) );
   auto it = pC->intfNameMap().find( 0 );
   if ( auto cli = qsfpConfigCli( it == pC->intfNameMap().end() ? std::string() : it->second ) ) {
      sm->xcvrConfigCliIs( cli );
   }
   VTRACE( tr, 5, "cfp2 Added: {}", slot );
}

// The CFP tuning configuration goes to the controllers of CFPX modules, and
// only while it belongs to the current input configuration.
void ModuvarAgentSm::handleCfpxTuneConfig() {
   if ( !initialized_ ) return;
   if ( !xcvrConfigReady() ) {
      VTRACE( tr, 7, "handleCfpxTuneConfig xcvrConfigDir not ready" );
      return;
   }
   auto const expected = h_.moduvarConfigDir ? h_.moduvarConfigDir->generationId() : 0;
   if ( !h_.cfpxTuneConfigDir ) {
      VTRACE( tr, 7, "handleCfpxTuneConfig cfpxTuneConfigDir not ready" );
      return;
   }
   if ( h_.cfpxTuneConfigDir->generationId() != expected ) {
      VTRACE( tr, 7, "handleCfpxTuneConfig cfpxTuneConfigDir->genId {} not ready. Expected {}",
              h_.cfpxTuneConfigDir->generationId(), expected );
      return;
   }
   VTRACE( tr, 7, "cfpxTuneConfigDir generationId valid {}", expected );
   for ( auto const & [ slot, sm ] : cfp2CtrlSm_ ) {
      auto const & st = sm->handles().xcvrStatus;
      // Every controller of a CFPX-capable slot holds the entry, so that a
      // CFPX module inserted later finds it; a module marked CFPX in another
      // slot gets it too.
      if ( !st || !( st->cfp2SlotCapabilities().cfpxSupported || st->cfpx() ) ) continue;
      VTRACE( tr, 7, "Update cfpxTuneConfigDir ptr for {}", sm->name() );
      sm->cfpxTuneConfigDirIs( h_.cfpxTuneConfigDir );
   }
}

// ---------------------------------------------------------------- QSFP slots
// The slot's run-time configuration, adapter creator and QSFP controller
// follow its input configuration and hardware status: made when both carry
// the same generation, removed for a new generation (the run-time
// configuration stays) and all removed with the input configuration.
void ModuvarAgentSm::handleQsfpSlot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->qsfpPlusControllerConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing qsfp {}", slot );
      qsfpPortControllerSelectorSmDel( slot );
      doRetire( qsfpPlusCtrlSmDel( slot ) );
      VTRACE( tr, 5, "Removing adapterCreatorSm {}", slot );
      doRetire( adapterCreatorSmDel( slot ) );
      VTRACE( tr, 5, "handleQsfpPlus: Deleting configRt for intf: {}", slot );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->qsfpPlusControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding qsfp {}", slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->qsfpPlusControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleQsfpPlus: removing stale qsfpPlusSm for {}", slot );
      qsfpPortControllerSelectorSmDel( slot );
      doRetire( qsfpPlusCtrlSmDel( slot ) );
      VTRACE( tr, 5, "handleQsfpPlus: removing stale adapterCreatorSm for {}", slot );
      doRetire( adapterCreatorSmDel( slot ) );
      return;
   }
   if ( !h_.moduvarConfigRt ) return;
   if ( tindlePortCapable( slot ) ) {
      tindlePortEntryPoint( slot );
      return;
   }
   auto cfgRt = h_.moduvarConfigRt->qsfpPlusControllerConfigIs( slot );
   // After a hitless restart the pin follows the level the hardware holds,
   // on every pass, so the controller takes the module over without a reset.
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      VTRACE( tr, 5, "handleQsfpPlus: configRt for intf: {} reset: {}", slot, st->resetStatus() );
      cfgRt->resetIs( st->resetStatus() );
   }
   if ( qsfpPlusCtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleQsfpPlus: qsfpPlusCtrlSm already present for {}", slot );
      VANTREL_ASSERT( cfgRt->generationId() == cfg->generationId(),
                      "cfgRt->generationId() == cfg->generationId()" );
      return;
   }
   VTRACE( tr, 5, "Adding XcvrAdapterCreatorSm for QSFP slot {}", slot );
   createAdapterCreatorSm( slot );
   auto sm = qsfpPlusCtrlSmFactoryStub( slot );
   if ( !sm ) return;
   cfgRt->generationIdIs( cfg->generationId() );
   // The command-line configuration of the slot's lane-0 interface and the
   // line-system configuration of its port, when they exist now.
   if ( auto x = Vyr::ptrCast< Xcvr::QsfpConfig const >( h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) ) ) {
      auto const & names = x->intfNameMap();
      auto it = names.find( 0 );
      if ( auto cli = qsfpConfigCli( it == names.end() ? std::string() : it->second ) ) sm->xcvrConfigCliIs( cli );
   }
   if ( h_.lineSystemCliConfigDir ) {
      if ( auto ls = Vyr::ptrCast< LineSystem::LineSystemCliConfig const >(
              h_.lineSystemCliConfigDir->entityPtr( xcvrSlotToPortName( slot ) ) ) ) {
         sm->lineSystemCliConfigIs( ls );
      }
   }
   VTRACE( tr, 5, "qsfp Added: {}", slot );
}

// The slot's QSFP controller from the slot's handles; no generation id and no
// command-line configuration: the callers hand over what they need.
Vyr::Ptr< QsfpPlusCtrlSm > ModuvarAgentSm::qsfpPlusCtrlSmFactoryStub( std::string const & slot ) {
   VTRACE( tr, 5, "Adding qsfpPlusCtrlSm: {}", slot );
   QsfpPlusCtrlSmHandles q;
   q.status = h_.moduvarStatusDir->qsfpPlusControllerStatus( slot );
   VANTREL_ASSERT( q.status, "sts" );
   q.config = h_.moduvarConfigDir->qsfpPlusControllerConfig( slot );
   VANTREL_ASSERT( q.config, "cfg" );
   q.configRt = h_.moduvarConfigRt->qsfpPlusControllerConfig( slot );
   VANTREL_ASSERT( q.configRt, "cfgRt" );
   q.xcvrStatus = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::QsfpNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                                   : Vyr::Ptr< Xcvr::QsfpNewStatus >();
   q.xcvrConfig = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::QsfpConfig const >(
                                        h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                                   : Vyr::Ptr< Xcvr::QsfpConfig const >();
   auto desc = q.config->ubokDesc();
   // The status entity and the bus access come from the switch's files: a
   // slot without them is left alone rather than stopping the agent.
   if ( !q.xcvrStatus || !q.xcvrConfig || !desc || !desc->ubok() ) {
      VTRACE( tr, 0, "qsfpPlusCtrlSmFactoryStub: {} has no {}; slot skipped", slot,
              !q.xcvrStatus ? "QSFP status entity" : !q.xcvrConfig ? "QSFP configuration" : "SMBus access" );
      return nullptr;
   }
   q.smbusRequest = desc->ubok()->newRequest();
   q.clock = Vyr::activityManager().clock;
   qsfpSharedHandlesIs( q, h_ );
   q.domFallbackThresholdDir = domFallbackThresholdDir();
   q.adapterStatus = h_.adapterStatusDir ? h_.adapterStatusDir->adapterStatus( slot )
                                         : Vyr::Ptr< Xcvr::XcvrAdapterStatus >();
   q.sliceModelName = h_.xcvrConfigDir ? h_.xcvrConfigDir->sliceModelName() : std::string();
   q.xcvrSlotType = Xcvr::XcvrType::qsfpPlus;
   return qsfpPlusCtrlSmIs( q );
}

// ---------------------------------------------------------------- Tindle ports
bool ModuvarAgentSm::tindlePortCapable( std::string const & slot ) const {
   auto x = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::QsfpConfig const >(
                                  h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                             : Vyr::Ptr< Xcvr::QsfpConfig const >();
   return x && Xcvr::QsfpSlotCapabilities( x->qsfpSlotCapabilities() ).tindlePortCapable();
}

// A Tindle-capable port, found by the QSFP dispatch with its input
// configuration and status of one generation: its run-time configuration and
// its selector, which makes the first choice of machine when started.
void ModuvarAgentSm::tindlePortEntryPoint( std::string const & name ) {
   VTRACE( tr, 5, "{} in tindlePortEntryPoint", name );
   auto qsfpConfig = Vyr::ptrCast< Xcvr::QsfpConfig const >( h_.xcvrConfigDir->xcvrConfig( name ).value_or( nullptr ) );
   VANTREL_ASSERT( qsfpConfig, "qsfpConfig" );
   VANTREL_ASSERT( Xcvr::QsfpSlotCapabilities( qsfpConfig->qsfpSlotCapabilities() ).tindlePortCapable(),
                   "qsfpConfig->qsfpSlotCapabilities().tindlePortCapable()" );
   auto cfg = h_.moduvarConfigDir->qsfpPlusControllerConfig( name );
   VANTREL_ASSERT( cfg, "cfg" );
   auto sts = h_.moduvarStatusDir->qsfpPlusControllerStatus( name );
   VANTREL_ASSERT( sts, "sts" );
   VANTREL_ASSERT( cfg->generationId() == sts->generationId(), "cfg->generationId() == sts->generationId()" );
   if ( !h_.moduvarConfigRt->qsfpPlusControllerConfig( name ) ) {
      VTRACE( tr, 5, "tindlePortEntryPoint creating configRt for {}", name );
      h_.moduvarConfigRt->qsfpPlusControllerConfigIs( name );
   }
   auto cfgRt = h_.moduvarConfigRt->qsfpPlusControllerConfig( name );
   VANTREL_ASSERT( cfgRt, "cfgRt" );
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      VTRACE( tr, 5, "tindlePortEntryPoint: configRt for intf: {} reset: {}", name, sts->resetStatus() );
      cfgRt->resetIs( sts->resetStatus() );
   }
   if ( qsfpPortControllerSelectorSm( name ) ) {
      VTRACE( tr, 5, "tindlePortEntryPoint: qsfpPortControllerSelectorSm already exists for {}", name );
      VANTREL_ASSERT( cfgRt->generationId() == cfg->generationId(), "cfgRt->generationId() == cfg->generationId()" );
      return;
   }
   auto selector = qsfpPortControllerSelectorSmIs( name, this );
   VTRACE( tr, 5, "qsfpPortControllerSelectorSm added for port: {}", name );
   cfgRt->generationIdIs( cfg->generationId() );
   auto const & names = qsfpConfig->intfNameMap();
   auto it = names.find( 0 );
   if ( auto cli = qsfpConfigCli( it == names.end() ? std::string() : it->second ) ) selector->xcvrConfigCliIs( cli );
   selector->start();
}

Vyr::Ptr< QsfpPortControllerSelectorSm > ModuvarAgentSm::qsfpPortControllerSelectorSmIs( std::string const & name,
                                                                                       ModuvarAgentSm * owner ) {
   auto & s = qsfpPortControllerSelectorSm_[ name ];
   if ( s ) {
      if ( s->moduvarAgentSm() != owner ) throw Vyr::ReinstantiationError( "qsfpPortControllerSelectorSm " + name );
      return s;
   }
   s = QsfpPortControllerSelectorSm::QsfpPortControllerSelectorSmIs( name, owner );
   return s;
}

Vyr::Ptr< QsfpPortControllerSelectorSm > ModuvarAgentSm::qsfpPortControllerSelectorSm( std::string const & name ) const {
   auto it = qsfpPortControllerSelectorSm_.find( name );
   return it == qsfpPortControllerSelectorSm_.end() ? nullptr : it->second;
}

// The selector goes now: its destruction removes the port's machine.
Vyr::Ptr< QsfpPortControllerSelectorSm > ModuvarAgentSm::qsfpPortControllerSelectorSmDel( std::string const & name ) {
   auto it = qsfpPortControllerSelectorSm_.find( name );
   if ( it == qsfpPortControllerSelectorSm_.end() ) return nullptr;
   auto s = std::move( it->second );
   qsfpPortControllerSelectorSm_.erase( it );
   s->hasNotificationActiveIs( false );
   s->cleanup();
   return s;
}

void ModuvarAgentSm::qsfpPortControllerSelectorSmDelAll() { qsfpPortControllerSelectorSm_.clear(); }

void ModuvarAgentSm::tindlePortUpdaterFactoryStub( std::string const & name ) {
   VTRACE( tr, 5, "Adding tindlePortUpdater: {}", name );
   auto cfgRt = h_.moduvarConfigRt ? h_.moduvarConfigRt->qsfpPlusControllerConfig( name )
                                   : Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig >();
   VANTREL_ASSERT( cfgRt, "cfgRt" );
   auto qsfpStatus = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::QsfpNewStatus >( h_.xcvrStatusDir->entityPtr( name ) )
                                      : Vyr::Ptr< Xcvr::QsfpNewStatus >();
   VANTREL_ASSERT( qsfpStatus, "qsfpStatus" );
   auto qsfpConfig = Vyr::ptrCast< Xcvr::QsfpConfig const >( h_.xcvrConfigDir->xcvrConfig( name ).value_or( nullptr ) );
   VANTREL_ASSERT( qsfpConfig, "qsfpConfig" );
   tindlePortUpdaterIs( name, cfgRt, qsfpStatus, qsfpConfig, h_.intfXcvrStatusDir, h_.capabilitiesDir );
}

Vyr::Ptr< TindlePortUpdater > ModuvarAgentSm::tindlePortUpdaterIs(
   std::string const & name, Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
   Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir ) {
   auto & u = tindlePortUpdater_[ name ];
   if ( u ) {
      if ( u->configRt() != configRt || u->xcvrStatus() != xcvrStatus || u->xcvrConfig() != xcvrConfig ||
           u->ethIntfXcvrStatusDir() != ethIntfXcvrStatusDir || u->capabilitiesDir() != capabilitiesDir ) {
         throw Vyr::ReinstantiationError( "tindlePortUpdater " + name );
      }
      return u;
   }
   u = tindlePortUpdaterFactory( name, configRt, xcvrStatus, xcvrConfig, ethIntfXcvrStatusDir, capabilitiesDir );
   return u;
}

Vyr::Ptr< TindlePortUpdater > ModuvarAgentSm::tindlePortUpdater( std::string const & name ) const {
   auto it = tindlePortUpdater_.find( name );
   return it == tindlePortUpdater_.end() ? nullptr : it->second;
}

Vyr::Ptr< TindlePortUpdater > ModuvarAgentSm::tindlePortUpdaterDel( std::string const & name ) {
   auto it = tindlePortUpdater_.find( name );
   if ( it == tindlePortUpdater_.end() ) return nullptr;
   auto u = std::move( it->second );
   tindlePortUpdater_.erase( it );
   u->hasNotificationActiveIs( false );
   return u;
}

void ModuvarAgentSm::tindlePortUpdaterDelAll() { tindlePortUpdater_.clear(); }

void ModuvarAgentSm::qsfpPlusCtrlSmRemove( std::string const & name ) {
   auto sm = qsfpPlusCtrlSmDel( name );
   if ( sm ) sm->hasNotificationActiveIs( false );
}

// ---------------------------------------------------------------- SFP slots
// The slot's run-time configuration, adapter status and controller follow
// its input configuration and hardware status like a QSFP slot's.
void ModuvarAgentSm::handleSfpSlot( std::string const & slot ) {
   VTRACE( tr, 5, "SFP {} inserted", slot );
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->sfpPlusControllerConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing sfp {}", slot );
      doRetire( sfpPlusCtrlSmDel( slot ) );
      doRetire( sfpEthtoolSmDel( slot ) );
      VTRACE( tr, 3, "handleSfpPlus: Deleting configRt for intf: {}", slot );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->sfpPlusControllerConfigDel( slot );
      return;
   }
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->sfpPlusControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleSfpPlus: removing stale sfpPlusSm for {}", slot );
      doRetire( sfpPlusCtrlSmDel( slot ) );
      doRetire( sfpEthtoolSmDel( slot ) );
      return;
   }
   auto pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::SfpNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                              : Vyr::Ptr< Xcvr::SfpNewStatus >();
   auto pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::SfpConfig const >(
                                   h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                              : Vyr::Ptr< Xcvr::SfpConfig const >();
   if ( !pC || !pS || !h_.moduvarConfigRt ) {
      // A slot the platform describes only in part is left alone: nothing in
      // it can be run.
      VTRACE( tr, 0, "handleSfpPlus: {} has no {}; slot skipped", slot,
              !pS ? "SFP status entity" : !pC ? "SFP configuration" : "run-time configuration" );
      return;
   }
   VTRACE( tr, 5, "Adding XcvrAdapterStatus for SFP slot {}", slot );
   if ( h_.adapterStatusDir ) h_.adapterStatusDir->adapterStatusIs( slot, pS->xcvrType() );
   auto cfgRt = h_.moduvarConfigRt->sfpPlusControllerConfigIs( slot );
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      VTRACE( tr, 9, "Setting {} xcvr controller based on status txDisable: {}", slot, st->txDisable() );
      cfgRt->txDisableIs( st->txDisable() );
      cfgRt->as0Is( st->as0() );
      cfgRt->as1Is( st->as1() );
   }
   cfgRt->generationIdIs( cfg->generationId() );
   // One machine drives the slot's pins: a change of the slot capabilities
   // within a generation retires the machine of the other kind.
   // The command-line configuration a new machine starts with is the one of
   // the interface the slot's configuration names on lane 0.
   auto const laneZeroIntf = pC->intfName( 0 ).value_or( std::string() );
   if ( pC->sfpSlotCapabilities().ethtoolSupported ) {
      if ( sfpPlusCtrlSm_.count( slot ) ) {
         VTRACE( tr, 5, "handleSfpPlus: {} is read through the driver now; removing its sfpPlusCtrlSm", slot );
         doRetire( sfpPlusCtrlSmDel( slot ) );
      }
      if ( sfpEthtoolSm_.count( slot ) ) {
         VTRACE( tr, 9, "handleSfpPlus: sfpEthtoolSm already present for {}", slot );
         return;
      }
      createSfpEthtoolSm( slot );
      if ( auto m = sfpEthtoolSm( slot ) ) {
         if ( auto cli = qsfpConfigCli( laneZeroIntf ) ) m->xcvrConfigCliIs( cli );
         m->start();
      }
      return;
   }
   if ( sfpEthtoolSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleSfpPlus: {} is read over SMBus now; removing its sfpEthtoolSm", slot );
      doRetire( sfpEthtoolSmDel( slot ) );
   }
   if ( sfpPlusCtrlSm_.count( slot ) ) {
      VTRACE( tr, 9, "handleSfpPlus: sfpPlusCtrlSm already present for {}", slot );
      return;
   }
   if ( !sfpPlusCtrlSmFactoryStub( slot, pS->xcvrType() ) ) return;
   if ( auto sm = sfpPlusCtrlSm( slot ) ) {
      if ( auto cli = qsfpConfigCli( laneZeroIntf ) ) sm->xcvrConfigCliIs( cli );
   }
}

bool ModuvarAgentSm::sfpPlusCtrlSmFactoryStub( std::string const & slot, Xcvr::XcvrType slotType ) {
   VTRACE( tr, 5, "void Moduvar::ModuvarAgentSm::sfpPlusCtrlSmFactoryStub(const String&, Xcvr::XcvrType) {} "
           "slotType: {}", slot, toString( slotType ) );
   // The slot's type comes from its status entity, which the platform's
   // configuration shapes: a slot of another kind is refused, not fatal.
   if ( !Xcvr::isCmisType( slotType ) && slotType != Xcvr::XcvrType::sfpPlus ) {
      VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} is of type {}, not an SFP slot; slot skipped", slot,
              toString( slotType ) );
      return false;
   }
   SfpPlusCtrlSmHandles q;
   Quilo::IntfId intfId( slot );
   Vyr::Ptr< SmbusUbok::UbokDesc > desc;
   double maxPowerW = 0;
   if ( !Xcvr::isCmisType( slotType ) ) {
      q.status = h_.moduvarStatusDir->sfpPlusControllerStatus( slot );
      VANTREL_ASSERT( q.status, "sfpHwStatus" );
      q.configRt = h_.moduvarConfigRt->sfpPlusControllerConfig( slot );
      VANTREL_ASSERT( q.configRt, "sfpHwConfigRt" );
      auto cfg = h_.moduvarConfigDir->sfpPlusControllerConfig( slot );
      VANTREL_ASSERT( cfg, "moduvarConfigDir()->sfpPlusControllerConfig( name )" );
      desc = cfg->ubokDesc();
      maxPowerW = cfg->maxPowerMilliwatts() / 1000.0;
      q.xcvrConfig =
         Vyr::ptrCast< Xcvr::SfpConfig const >( h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) );
      q.xcvrStatus = Vyr::ptrCast< Xcvr::SfpNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) );
   } else {
      // An SFP module behind the adapter of a CMIS cage: the cage's access,
      // the adapter's SFP entities and the nested SFP status and
      // configuration of the cage's status. The adapter is made from what
      // the module shows, so a part missing is refused, not fatal.
      auto record = osfpCommonSmData( slot );
      auto creator = adapterCreatorSm( slot );
      auto adapter = creator ? creator->cmisToSfpAdapter() : Vyr::Ptr< CmisToSfpAdapter >();
      auto cmis = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::CmisStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                                   : Vyr::Ptr< Xcvr::CmisStatus >();
      char const * missing = !record ? "osfpCommonSmData" : !creator ? "adapterCreatorSm" : !adapter ? "cmisToSfpAdapter"
                           : !cmis ? "CMIS status" : nullptr;
      if ( missing ) {
         VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} has no {}; SFP module not run", slot, missing );
         return false;
      }
      desc = record->smbusUbokDesc();
      q.status = adapter->sfpHwStatus();
      q.configRt = adapter->sfpHwConfig();
      q.xcvrStatus = cmis->sfpStatus();
      q.xcvrConfig = cmis->sfpConfig();
      VTRACE( tr, 2, "void Moduvar::ModuvarAgentSm::sfpPlusCtrlSmFactoryStub(const String&, Xcvr::XcvrType) SFP {} "
              "genId: {}", slot, q.xcvrStatus ? q.xcvrStatus->generationId() : 0u );
      intfId = Quilo::IntfId( cmisCageIntfName( slot ) );
      if ( !q.status || !q.configRt ) {
         VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} adapter without SFP entities; SFP module not run", slot );
         return false;
      }
      if ( !q.xcvrStatus || !q.xcvrConfig ) {
         VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} has no nested {}; SFP module not run", slot,
                 !q.xcvrStatus ? "sfpStatus" : "sfpConfig" );
         return false;
      }
   }
   VANTREL_ASSERT( q.xcvrStatus, "sfpStatus" );
   VANTREL_ASSERT( q.xcvrConfig, "sfpConfig" );
   // The access descriptor comes with the platform's input configuration:
   // without one there is no bus to reach the module on.
   if ( !desc || !desc->ubok() ) {
      VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} has no SMBus access; slot skipped", slot );
      return false;
   }
   // What the slot can feed its module (a CMIS cage's power is the CMIS
   // controller's to judge).
   if ( !Xcvr::isCmisType( slotType ) ) q.xcvrStatus->maxPowerSupportedWIs( maxPowerW );
   q.smbusRequest = desc->ubok()->newRequest();
   q.clock = Vyr::activityManager().clock;
   q.xgc = h_.xgc;
   q.relluReboot = Stage::relluCompletionDetectorFactory( h_.relluStatus, h_.bootCompletionStatusDir,
                                                           h_.redundancyStatus )
                      ->isHitlessReloadInProgress();
   q.swizzled = Xcvr::isCmisType( slotType );
   q.qsa28 = false;
   q.xcvrPowerUnsupportedCause = h_.xcvrPowerUnsupportedCause;
   q.slotType = slotType;
   q.smbusUbokDesc = desc;
   if ( h_.adapterStatusDir ) q.adapterStatus = h_.adapterStatusDir->adapterStatus( slot );
   std::string const & intf = intfId.toString();
   if ( h_.ethIntfConfigDir ) {
      q.ethIntfConfig = Vyr::ptrCast< Interface::EthPhyIntfConfig const >( h_.ethIntfConfigDir->entityPtr( intf ) );
   }
   if ( h_.ethIntfStatusDir ) {
      q.ethIntfStatus = Vyr::ptrCast< Interface::EthPhyIntfStatus const >( h_.ethIntfStatusDir->entityPtr( intf ) );
   }
   if ( h_.intfXcvrStatusDir ) {
      q.ethIntfXcvrStatus = Vyr::ptrCast< Interface::EthIntfXcvrStatus >( h_.intfXcvrStatusDir->entityPtr( intf ) );
   }
   q.capabilitiesDir = h_.capabilitiesDir;
   q.phyAutonegStatusDir = h_.phyAutonegStatusDir;
   q.xcvrEthPhyIntfSeqStatusCbDir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( q.ethIntfConfig ) {
      if ( q.capabilitiesDir ) Interface::Capabilities::intfCapabilitiesIs( *q.capabilitiesDir, intfId, true );
      if ( q.phyAutonegStatusDir ) Interface::Autoneg::phyAutonegStatusIs( *q.phyAutonegStatusDir, intfId );
   }
   sfpPlusCtrlSmIs( q );
   return true;
}

void ModuvarAgentSm::createSfpEthtoolSm( std::string const & slot ) {
   VTRACE( tr, 5, "void Moduvar::ModuvarAgentSm::createSfpEthtoolSm(const String&) {}", slot );
   Quilo::IntfId const intfId( slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->sfpPlusControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus >();
   VANTREL_ASSERT( st, "sfpHwStatus" );
   auto cfgRt = h_.moduvarConfigRt ? h_.moduvarConfigRt->sfpPlusControllerConfig( slot )
                                   : Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig >();
   VANTREL_ASSERT( cfgRt, "configRt" );
   auto pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::SfpConfig const >(
                                   h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                              : Vyr::Ptr< Xcvr::SfpConfig const >();
   auto pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::SfpNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                              : Vyr::Ptr< Xcvr::SfpNewStatus >();
   VANTREL_ASSERT( pS, "sfpStatus" );
   VANTREL_ASSERT( pC, "sfpConfig" );
   // Each machine runs on the wheel made for it; the root keeps the latest.
   timerWheelIs( Zumb::TimerWheel::TimerWheelIs( Vyr::activityManager().clock, 10, 30000, true, 1024 ) );
   auto reader = createSfpEthtoolEepromReader( slot );
   if ( !reader ) return;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethIntfStatus;
   Vyr::Ptr< Interface::EthPhyIntfConfig const > ethIntfConfig;
   Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus;
   if ( h_.ethIntfStatusDir ) {
      ethIntfStatus = Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
         h_.ethIntfStatusDir->entityPtr( intfId.toString() ) );
   }
   if ( h_.ethIntfConfigDir ) {
      ethIntfConfig = Vyr::ptrCast< Interface::EthPhyIntfConfig const >(
         h_.ethIntfConfigDir->entityPtr( intfId.toString() ) );
   }
   if ( h_.intfXcvrStatusDir ) {
      ethIntfXcvrStatus = Vyr::ptrCast< Interface::EthIntfXcvrStatus >(
         h_.intfXcvrStatusDir->entityPtr( intfId.toString() ) );
   }
   sfpEthtoolSmIs( st, cfgRt, timerWheel(), pS, pC, ethIntfStatus, ethIntfConfig, ethIntfXcvrStatus, h_.xgc,
                   h_.capabilitiesDir, h_.phyAutonegStatusDir, h_.xcvrPowerUnsupportedCause, reader );
}

// The reader of a slot read through the driver comes from the platform's
// ethtool provider of the slot. A slot the platform gave no provider gets
// no machine: there is nothing that could read its module.
Vyr::Ptr< SfpEepromReader const > ModuvarAgentSm::createSfpEthtoolEepromReader( std::string const & slot ) const {
   VTRACE( tr, 5, "{}", slot );
   auto const coll = h_.provider ? h_.provider->sfpEthtoolProviderCollection()
                                 : Vyr::Ptr< XcvrAgentProvider::SfpEthtoolProviderCollection >();
   auto const p = coll ? coll->sfpEthtoolProvider( slot ) : Vyr::Ptr< XcvrAgentProvider::SfpEthtoolProvider >();
   if ( !p ) {
      VTRACE( tr, 0, "createSfpEthtoolEepromReader: {} has no ethtool provider; slot skipped", slot );
      return {};
   }
   return p->newSfpEepromReader();
}

Vyr::Ptr< SfpEthtoolSm > ModuvarAgentSm::sfpEthtoolSmIs(
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > const & status,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & configRt,
   Vyr::Ptr< Zumb::TimerWheel const > const & timerWheel, Vyr::Ptr< Xcvr::SfpNewStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::SfpConfig const > const & xcvrConfig,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
   Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus, Vyr::Ptr< Xcvr::Xgc const > const & xgc,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir,
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > const & phyAutonegStatusDir,
   Vyr::Ptr< Errdisable::CauseStatus > const & xcvrPowerUnsupportedCause,
   Vyr::Ptr< SfpEepromReader const > const & eepromReader ) {
   if ( !status ) throw Vyr::NullArgumentError( "sfpEthtoolSmIs: status" );
   SfpEthtoolSmArgs const a{ status,     configRt,      timerWheel,        xcvrStatus,
                             xcvrConfig, ethIntfStatus, ethIntfConfig,     ethIntfXcvrStatus,
                             xgc,        capabilitiesDir, phyAutonegStatusDir, xcvrPowerUnsupportedCause,
                             eepromReader };
   auto & m = sfpEthtoolSm_[ status->name() ];
   if ( m ) {
      if ( m->args() == a ) return m;
      throw Vyr::ReinstantiationError( "sfpEthtoolSm " + status->name() + " exists with other inputs" );
   }
   m = SfpEthtoolSm::SfpEthtoolSmIs( status, configRt, timerWheel, xcvrStatus, xcvrConfig, ethIntfStatus,
                                     ethIntfConfig, ethIntfXcvrStatus, xgc, capabilitiesDir, phyAutonegStatusDir,
                                     xcvrPowerUnsupportedCause, eepromReader );
   return m;
}

Vyr::Ptr< SfpEthtoolSm > ModuvarAgentSm::sfpEthtoolSmDel( std::string const & slot ) {
   auto it = sfpEthtoolSm_.find( slot );
   if ( it == sfpEthtoolSm_.end() ) return {};
   auto m = it->second;
   sfpEthtoolSm_.erase( it );
   m->hasNotificationActiveIs( false );
   return m;
}

void ModuvarAgentSm::sfpEthtoolSmDelAll() {
   while ( !sfpEthtoolSm_.empty() ) doRetire( sfpEthtoolSmDel( sfpEthtoolSm_.begin()->first ) );
}

// ---------------------------------------------------------------- manufacturing
void ModuvarAgentSm::enable1GOnQuorrelSfpPorts_ManufacturingHook() {
   if ( Cell::product() != "quorrelfen" ) return;
   if ( !h_.capabilitiesDir ) return;
   for ( auto const & [ name, e ] : h_.capabilitiesDir->entities() ) {
      auto caps = Vyr::ptrCast< Interface::Capabilities::InputCapabilities >( e );
      if ( !caps ) continue;
      auto const port = Quilo::EthIntfId( Quilo::IntfId( name ) ).port();
      if ( port < 1 || port > 48 ) continue;
      auto modes = caps->linkModeCapabilities();
      modes.byteIs( Interface::EthLinkModeSet::mode1Gbps, 1 );
      caps->linkModeCapabilitiesIs( modes );
   }
}

// ---------------------------------------------------------------- CMIS slots
void ModuvarAgentSm::doRetire( Vyr::Ptr< Vyr::PtrInterface > const & p ) {
   if ( !p ) return;
   p->hasNotificationActiveIs( false );
   Vyr::deferredRelease( p );
}

void ModuvarAgentSm::doRenewCmisMachines() {
   // The QSFP and SFP controllers drive pins of the same run-time directory.
   while ( !sfpPlusCtrlSm_.empty() ) doRetire( sfpPlusCtrlSmDel( sfpPlusCtrlSm_.begin()->first ) );
   while ( !sfpEthtoolSm_.empty() ) doRetire( sfpEthtoolSmDel( sfpEthtoolSm_.begin()->first ) );
   while ( !qsfpPortControllerSelectorSm_.empty() ) {
      qsfpPortControllerSelectorSmDel( qsfpPortControllerSelectorSm_.begin()->first );
   }
   while ( !qsfpPlusCtrlSm_.empty() ) {
      auto const slot = qsfpPlusCtrlSm_.begin()->first;
      doRetire( qsfpPlusCtrlSmDel( slot ) );
      doRetire( adapterCreatorSmDel( slot ) );
   }
   while ( !cfp2CtrlSm_.empty() ) doRetire( cfp2CtrlSmDel( cfp2CtrlSm_.begin()->first ) );
   auto cmisSlots = inputConfigSlots( SlotKind::osfp );
   auto const sfpDdSlots = inputConfigSlots( SlotKind::sfpDd );
   cmisSlots.insert( cmisSlots.end(), sfpDdSlots.begin(), sfpDdSlots.end() );
   for ( auto const & slot : cmisSlots ) retireCmisSlotMachines( slot );
   while ( !osfpCtrlSm_.empty() ) doRetire( osfpCtrlSmDel( osfpCtrlSm_.begin()->first ) );
}

// The machines a CMIS or SFP-DD slot runs: its controller, the adapter
// creator and the auto-tuning machine that go with it.
void ModuvarAgentSm::retireCmisSlotMachines( std::string const & slot ) {
   doRetire( osfpCtrlSmDel( slot ) );
   doRetire( adapterCreatorSmDel( slot ) );
   doRetire( cmisKorvidAutoTuningSmDel( slot ) );
}

// The CMIS status of a CMIS or SFP-DD slot that can be set up: the slot's
// transceiver configuration and status entity exist (both come from the
// platform's configuration: a slot without them is refused, not fatal), and
// so does every handle its controller runs on. Null otherwise, with the
// refusal traced under the name of handler.
Vyr::Ptr< Xcvr::CmisStatus > ModuvarAgentSm::cmisSlotStatus( std::string const & slot, char const * handler ) {
   auto pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::CmisConfig const >(
                                   h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                              : Vyr::Ptr< Xcvr::CmisConfig const >();
   auto pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::CmisStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                              : Vyr::Ptr< Xcvr::CmisStatus >();
   if ( !pC || !pS ) {
      VTRACE( tr, 0, "{}: {} has no CMIS {}; slot skipped", handler, slot,
              !pC ? "transceiver configuration" : "status entity" );
      return {};
   }
   if ( auto missing = missingCmisSlotHandle() ) {
      VTRACE( tr, 0, "{}: {} has no {} to run on; slot skipped", handler, slot, missing );
      return {};
   }
   return pS;
}

void ModuvarAgentSm::handleCmisSlot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->cmisControllerInputConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing CMIS {}", slot );
      VTRACE( tr, 5, "Removing adapterCreatorSm {}", slot );
      retireCmisSlotMachines( slot );
      VTRACE( tr, 5, "handleCmis: Deleting configRt for intf: {}", slot );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->osfpControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding CMIS {}", slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->osfpControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::OsfpControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleCmis: removing stale cmisSm for {}", slot );
      VTRACE( tr, 5, "handleCmis: removing stale adapterCreatorSm for {}", slot );
      retireCmisSlotMachines( slot );
      return;
   }
   auto const pS = cmisSlotStatus( slot, "handleCmis" );
   if ( !pS ) return;
   auto cfgRt = h_.moduvarConfigRt->osfpControllerConfigIs( slot );
   if ( osfpCtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleCmis: cmisSm already present for {}", slot );
      VANTREL_ASSERT( cfgRt->generationId() == cfg->generationId(),
                      "cfgRt->generationId() == cfg->generationId()" );
      return;
   }
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      // Keep the pins as the module was left, once, before the controller
      // that will own them exists.
      VTRACE( tr, 7, "handleCmis: configRt for intf: {} reset: {}, lowPower: {}", slot,
              unsigned( st->resetStatus() ), unsigned( st->lowPowerStatus() ) );
      cfgRt->resetIs( st->resetStatus() );
      cfgRt->lowPowerIs( st->lowPowerStatus() );
   }
   if ( !cmisCtrlSmFactoryStub( slot, pS->xcvrType() ) ) return;
   cfgRt->generationIdIs( cfg->generationId() );
   VTRACE( tr, 5, "CMIS Added: {}", slot );
}

// ---------------------------------------------------------------- SFP-DD slots
// An SFP-DD slot is run by the CMIS controller over the slot's own input
// configuration, status and eight-pin run-time configuration. Its machines
// follow the two generations as a CMIS slot's do; the auto-tuning machine
// goes with the controller, so that the next set-up can make a fresh one.
void ModuvarAgentSm::handleSfpDdSlot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->sfpDdControllerInputConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing SFP-DD {}", slot );
      VTRACE( tr, 5, "Removing adapterCreatorSm {}", slot );
      retireCmisSlotMachines( slot );
      VTRACE( tr, 3, "handleSfpDd: Deleting configRt for intf: {}", slot );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->sfpDdControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding SFP-DD {}", slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->sfpDdControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::SfpDdControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleSfpDd: removing stale cmisSm for {}", slot );
      VTRACE( tr, 5, "handleSfpDd: removing stale adapterCreatorSm for {}", slot );
      retireCmisSlotMachines( slot );
      return;
   }
   auto const pS = cmisSlotStatus( slot, "handleSfpDd" );
   if ( !pS ) return;
   auto cfgRt = h_.moduvarConfigRt->sfpDdControllerConfigIs( slot );
   bool const hitless = h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2;
   if ( osfpCtrlSm_.count( slot ) && cfgRt->generationId() != cfg->generationId() ) {
      // Both generations moved on while no pass ran (the configuration
      // directory was not ready meanwhile): the controller belongs to the
      // slot's previous generation and is renewed.
      VTRACE( tr, 0, "handleSfpDd: cmisSm of {} is of generation {}, the slot of {}; renewed", slot,
              cfgRt->generationId(), cfg->generationId() );
      retireCmisSlotMachines( slot );
   }
   if ( osfpCtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleSfpDd: cmisSm already present for {}", slot );
      return;
   }
   if ( hitless ) {
      // Take the module over as it runs: all eight pins as the cage shows
      // them, once, before the controller that will own them exists.
      VTRACE( tr, 7,
              "handleSfpDd: configRt for intf: {} reset: {}, lowPower: {}, txDisable: {}, "
              "txDisableDd: {}, speed1: {}, speed1Dd: {}, speed2: {}, speed2Dd: {}",
              slot, unsigned( st->resetStatus() ), unsigned( st->lowPowerStatus() ),
              unsigned( st->txDisable() ), unsigned( st->txDisableDd() ), unsigned( st->speed1() ),
              unsigned( st->speed1Dd() ), unsigned( st->speed2() ), unsigned( st->speed2Dd() ) );
      cfgRt->resetIs( st->resetStatus() );
      cfgRt->lowPowerIs( st->lowPowerStatus() );
      cfgRt->txDisableIs( st->txDisable() );
      cfgRt->txDisableDdIs( st->txDisableDd() );
      cfgRt->speed1Is( st->speed1() );
      cfgRt->speed1DdIs( st->speed1Dd() );
      cfgRt->speed2Is( st->speed2() );
      cfgRt->speed2DdIs( st->speed2Dd() );
   }
   if ( !cmisCtrlSmFactoryStub( slot, pS->xcvrType() ) ) return;
   cfgRt->generationIdIs( cfg->generationId() );
   VTRACE( tr, 5, "SFP-DD Added: {}", slot );
}

// The controller and its machines keep the slot's pins, lane entries, error
// status, test patterns, CDB and firmware status and coherent PHY status in
// these, and count on them being there: a slot is set up only with all of
// them. The first one missing, or null.
char const * ModuvarAgentSm::missingCmisSlotHandle() const {
   std::pair< char const *, bool > const needed[] = {
      { "moduvarConfigRt", bool( h_.moduvarConfigRt ) },
      { "xcvrLaneConfigDir", bool( h_.xcvrLaneConfigDir ) },
      { "xcvrErrorDir", bool( h_.xcvrErrorDir ) },
      { "testPatternStatusDir", bool( h_.testPatternStatusDir ) },
      { "cmisCdbCapabilitiesDir", bool( h_.cmisCdbCapabilitiesDir ) },
      { "cmisFwStatusDir", bool( h_.cmisFwStatusDir ) },
      { "phyCoherentStatusDir", bool( h_.phyCoherentStatusDir ) },
   };
   for ( auto const & [ name, present ] : needed ) {
      if ( !present ) return name;
   }
   return nullptr;
}

void ModuvarAgentSm::createAdapterCreatorSm( std::string const & slot ) {
   auto status = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::XcvrNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                                  : Vyr::Ptr< Xcvr::XcvrNewStatus >();
   auto slotType = status ? status->xcvrType() : Xcvr::XcvrType::unknown;
   VTRACE( tr, 5, "createAdapterCreatorSm {} slotType {}", slot, toString( slotType ) );
   if ( !adapterConfigDir_ || !h_.adapterStatusDir ) return;
   auto config = adapterConfigDir_->adapterCreatorConfigIs( slot );
   config->generationIs( 0, true );
   VTRACE( tr, 5, "Adding XcvrAdapterStatus for {} slot {}", toString( slotType ), slot );
   auto adapterStatus = h_.adapterStatusDir->adapterStatusIs( slot, slotType );
   adapterCreatorSmIs( slot, this, config, adapterStatus );
}

bool ModuvarAgentSm::cmisCtrlSmFactoryStub( std::string const & slot, Xcvr::XcvrType type ) {
   VTRACE( tr, 5, "cmisCtrlSmFactoryStub: intf: {} slot type: {}", slot, toString( type ) );
   CmisSlotParts p = cmisSlotParts( slot, type );
   p.desc = p.cfg->ubokDesc();
   auto const smbusUbok = cmisSlotSmbusUbok( slot, p.desc );
   if ( !smbusUbok ) return false;
   p.smbusUbok = *smbusUbok;

   VTRACE( tr, 5, "Adding XcvrAdapterCreatorSm for CMIS slot {}", slot );
   createAdapterCreatorSm( slot );
   p.errorStatus = cmisSlotErrorStatusIs( slot );
   if ( p.pC->korvidAutoTuning() && xcvrAutoTuningConfigDir_ ) {
      doCreateKorvidAutoTuning( slot, *p.pC, *p.pS );
   }
   doCreateCmisPinLayer( slot, p );

   auto r = osfpCommonSmDataIs( slot );
   doFillCmisRecord( *r, slot, p );
   doFillCmisRecordCliConfig( *r, slot, *p.pC );
   osfpCtrlSmIs( r );
   return true;
}

// The slot's hardware input configuration, run-time configuration and
// status (the SFP-DD ones for an SFP-DD slot), its transceiver configuration
// and status: all must be there.
ModuvarAgentSm::CmisSlotParts ModuvarAgentSm::cmisSlotParts( std::string const & slot,
                                                             Xcvr::XcvrType type ) const {
   CmisSlotParts p;
   p.sfpDd = type == Xcvr::XcvrType::sfpDd;
   bool const sfpDd = p.sfpDd;
   // Each lookup may find nothing, an empty handle included: the checks
   // below stop on what is missing.
   auto const & rt = h_.moduvarConfigRt;
   auto const & sts = h_.moduvarStatusDir;
   auto const & in = h_.moduvarConfigDir;
   p.sfpDdCfgRt = rt ? rt->sfpDdControllerConfig( slot ) : nullptr;
   p.sfpDdSts = sts ? sts->sfpDdControllerStatus( slot ) : nullptr;
   p.cmisCfgRt = rt ? rt->osfpControllerConfig( slot ) : nullptr;
   p.cmisSts = sts ? sts->osfpControllerStatus( slot ) : nullptr;
   p.cfg = !in    ? nullptr
           : sfpDd ? in->sfpDdControllerInputConfig( slot )
                   : in->cmisControllerInputConfig( slot );
   if ( sfpDd ) {
      VANTREL_ASSERT( p.cfg && p.sfpDdCfgRt && p.sfpDdSts, "cfg && sfpDdCfgRt && sfpDdSts" );
   } else {
      VANTREL_ASSERT( p.cfg && p.cmisCfgRt && p.cmisSts, "cfg && cmisCfgRt && cmisSts" );
   }
   p.pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::CmisConfig const >(
                                h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                           : nullptr;
   p.pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::CmisStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                           : nullptr;
   VANTREL_ASSERT( p.pC && p.pS, "pC && pS" );
   return p;
}

// The descriptor's access object when it is an SMBus one; in simulation the
// record holds none, and every request goes through the descriptor's access
// object, whatever kind it is. The environment and the descriptor come from
// outside: a slot the controller could not reach its module through is
// refused (nullopt, traced).
std::optional< Vyr::Ptr< Smbus::Ubok > > ModuvarAgentSm::cmisSlotSmbusUbok(
   std::string const & slot, Vyr::Ptr< SmbusUbok::UbokDesc > const & desc ) const {
   Vyr::Ptr< Smbus::Ubok > smbusUbok;
   if ( desc && desc->ubok() && desc->ubok()->isSmbus() ) smbusUbok = desc->ubok();
   if ( std::getenv( "SIMULATION_VMID" ) ) {
      VTRACE( tr, 0, "{} is in simulation, so dynamic_cast-ing ubokDesc()->ubok() to a "
              "non-simulation type should return NULL => smbusUbok: {}",
              slot, smbusUbok ? "set" : "null" );
      if ( smbusUbok ) {
         VTRACE( tr, 0, "cmisCtrlSmFactoryStub {}: an SMBus access object in simulation; "
                 "requests go through the access descriptor", slot );
         smbusUbok = nullptr;
      }
      if ( !desc || !desc->ubok() ) {
         VTRACE( tr, 0, "cmisCtrlSmFactoryStub {}: no access object; slot refused", slot );
         return std::nullopt;
      }
   } else {
      VTRACE( tr, 0, "cmisCtrlSmFactoryStub {} checking smbusUbok dynamic_cast to "
              "Smbus::Ubok::RawPtr => smbusUbok: {}",
              slot, smbusUbok ? "set" : "null" );
      if ( !smbusUbok ) {
         VTRACE( tr, 0, "cmisCtrlSmFactoryStub {}: no SMBus access object; slot refused", slot );
         return std::nullopt;
      }
   }
   return smbusUbok;
}

// The slot's entry of the CMIS error directory, created there when absent.
Vyr::Ptr< Xcvr::CmisErrorStatus > ModuvarAgentSm::cmisSlotErrorStatusIs( std::string const & slot ) {
   VTRACE( tr, 5, "Adding CmisErrorStatus for CMIS slot {}", slot );
   Vyr::Ptr< Xcvr::CmisErrorStatus > errorStatus;
   if ( h_.xcvrErrorDir ) {
      auto dir = Vyr::ptrCast< Xcvr::XcvrCmisErrorDir >(
         h_.xcvrErrorDir->createEntity( "Xcvr::XcvrCmisErrorDir", "cmis" ) );
      if ( dir ) errorStatus = dir->cmisErrorStatusIs( slot );
   }
   return errorStatus;
}

// A fresh tuning set of the slot and the auto-tuning machine over it, the
// slot's first interface and the Korvid module's status.
void ModuvarAgentSm::doCreateKorvidAutoTuning( std::string const & slot, Xcvr::CmisConfig const & pC,
                                               Xcvr::CmisStatus const & pS ) {
   auto tuningSet = Xcvr::cmisTuningSetConfigFactory( pS.name() );
   xcvrAutoTuningConfigDir_->entityDel( pS.name() );
   xcvrAutoTuningConfigDir_->entityIs( tuningSet );
   std::string firstIntf = pC.intfName( 0 ).value_or( std::string() );
   auto intfStatus = h_.ethIntfStatusDir
                        ? Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
                             h_.ethIntfStatusDir->entityPtr( firstIntf ) )
                        : Vyr::Ptr< Interface::EthPhyIntfStatus const >();
   auto korvidStatus = Vyr::ptrCast< Xcvr::CmisStatus const >(
      h_.xcvrStatusDir->entityPtr( Xcvr::korvidXcvrNameFromParentXcvrName( pS.name() ) ) );
   // The Korvid status comes with the platform's configuration: a slot
   // that asks for auto-tuning without one runs without it.
   if ( korvidStatus ) {
      cmisKorvidAutoTuningSmIs( pS.name(), korvidStatus, intfStatus, tuningSet );
   } else {
      VTRACE( tr, 0, "cmisCtrlSmFactoryStub {}: no Korvid status {}, no auto-tuning", slot,
              Xcvr::korvidXcvrNameFromParentXcvrName( pS.name() ) );
   }
}

// The slot's objects of the pin layer: configuration, status and the holder
// over the slot's hardware run-time configuration and status.
void ModuvarAgentSm::doCreateCmisPinLayer( std::string const & slot, CmisSlotParts & p ) const {
   p.pinConfig = Vyr::make< CmisHwAgnosticControllerConfig >( slot );
   p.pinStatus = Vyr::make< CmisHwAgnosticControllerStatus >( slot );
   p.holder = Vyr::make< CmisHwSpecificControllerHolder >( slot );
   if ( p.sfpDd ) {
      p.holder->hwStatusIs( p.sfpDdSts );
      p.holder->sfpDdHwConfigIs( p.sfpDdCfgRt );
   } else {
      p.holder->hwStatusIs( p.cmisSts );
      p.holder->hwConfigIs( p.cmisCfgRt );
   }
}

// Every handle of the record, the two entities it makes by name among them
// (cmisConfigCli, localLineSystemCliConfig).
void ModuvarAgentSm::doFillCmisRecord( OsfpCommonSmData & r, std::string const & slot,
                                       CmisSlotParts const & p ) {
   r.smbusUbokDescIs( p.desc );
   r.smbusUbokIs( p.smbusUbok );
   r.statusIs( p.pinStatus );
   r.configIs( p.cfg );
   r.configRtIs( p.pinConfig );
   r.cmisHwControllerHolderIs( p.holder );
   r.xcvrStatusIs( p.pS );
   r.xcvrConfigIs( p.pC );
   r.adapterCreatorConfigIs( adapterConfigDir_ ? adapterConfigDir_->adapterCreatorConfig( r.name() )
                                               : Vyr::Ptr< XcvrAdapterCreatorConfig >() );
   r.xcvrLaneConfigDirIs( h_.xcvrLaneConfigDir );
   r.ethIntfStatusDirIs( h_.ethIntfStatusDir );
   r.ethIntfConfigDirIs( h_.ethIntfConfigDir );
   r.xgcIs( h_.xgc );
   r.intfXcvrStatusDirIs( h_.intfXcvrStatusDir );
   r.capabilitiesDirIs( h_.capabilitiesDir );
   r.phyAutonegStatusDirIs( h_.phyAutonegStatusDir );
   r.xcvrEthPhyIntfSeqStatusCbDirIs( h_.xcvrEthPhyIntfSeqStatusCbDir );
   r.phyCliConfigDirIs( h_.phyCliConfigDir );
   r.phyCoherentStatusDirIs( h_.phyCoherentStatusDir );
   r.xcvrDisableCauseIs( h_.xcvrDisableCause );
   r.xcvrOverheatCauseIs( h_.overheatCauseStatus );
   r.xcvrPowerUnsupportedCauseIs( h_.xcvrPowerUnsupportedCause );
   r.xcvrMisconfiguredCauseIs( h_.xcvrMisconfiguredCause );
   r.startupModeIs( h_.startupModeStatus ? h_.startupModeStatus->startupMode() : 0 );
   r.xcvrAgentRelluReloadStatusIs( h_.xcvrAgentRelluReloadStatus );
   r.statusHelperIs( h_.statusHelper );
   r.cmisConfigCliIs( r.name() );
   r.localLineSystemCliConfigIs( r.name() );
   r.lineSystemStatusDirIs( h_.lineSystemStatusDir );
   r.xcvrPerfMonDirIs( h_.xcvrPerfMonDir );
   r.perfMonSmConfigDirIs( h_.perfMonSmConfigDir );
   r.perfMonSmStatusDirIs( h_.perfMonSmStatusDir );
   r.testPatternStatusDirIs( h_.testPatternStatusDir );
   r.domFallbackThresholdDirIs( domFallbackThresholdDir_ );
   r.xcvrAutoTuningConfigDirIs( xcvrAutoTuningConfigDir_ );
   r.adapterStatusIs( h_.adapterStatusDir ? h_.adapterStatusDir->adapterStatus( slot )
                                          : Vyr::Ptr< Xcvr::XcvrAdapterStatus >() );
   r.cmisErrorStatusIs( p.errorStatus );
   r.cmisCdbCapabilitiesDirIs( h_.cmisCdbCapabilitiesDir );
   r.cmisFwStatusDirIs( h_.cmisFwStatusDir );
   r.busySmbusAccelStatusIs( busySmbusAccelStatus() );
   r.cmisCoherentStatusDirIs( h_.cmisCoherentStatusDir );
   r.sliceModelNameIs( h_.xcvrConfigDir->sliceModelName() );
   r.tuningExceptionDataIs( h_.tuningExceptionData );
}

// The command-line configuration of the slot's first interface and the
// line-system configuration of its port, when there are any; otherwise the
// record keeps what it had.
void ModuvarAgentSm::doFillCmisRecordCliConfig( OsfpCommonSmData & r, std::string const & slot,
                                                Xcvr::CmisConfig const & pC ) {
   std::string firstIntf = pC.intfName( 0 ).value_or( std::string() );
   if ( h_.xcvrConfigCliDir ) {
      if ( auto cli = Vyr::ptrCast< Xcvr::XcvrConfigCli const >( h_.xcvrConfigCliDir->entityPtr( firstIntf ) ) ) {
         r.xcvrConfigCliIs( cli );
      }
   }
   if ( h_.lineSystemCliConfigDir ) {
      if ( auto ls = Vyr::ptrCast< LineSystem::LineSystemCliConfig const >(
              h_.lineSystemCliConfigDir->entityPtr( xcvrSlotToPortName( slot ) ) ) ) {
         r.rawLineSystemCliConfigIs( ls );
      }
   }
   // The CDB request is not taken here: the routing of its entry's changes
   // alone hands it to the slot.
}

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

// The command-line configuration of an interface reaches the QSFP controller
// whose slot starts with that interface.
std::string ModuvarAgentSm::sfpIntfName( std::string const & slot,
                                         Vyr::Ptr< Xcvr::SfpConfig const > const & c ) const {
   if ( c ) {
      if ( auto n = c->intfName( 0 ); n && !n->empty() ) return *n;
   }
   return slot;
}

// The interface an SFP module in a CMIS cage serves: the first one the
// cage's configuration lists (empty when it lists none).
std::string ModuvarAgentSm::cmisCageIntfName( std::string const & slot ) const {
   auto pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::CmisConfig const >(
                                   h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                              : Vyr::Ptr< Xcvr::CmisConfig const >();
   return pC && !pC->intfNameMap().empty() ? pC->intfNameMap().begin()->second : std::string();
}

std::string ModuvarAgentSm::sfpCtrlIntfName( std::string const & slot, SfpPlusCtrlSm const & sm ) const {
   if ( sm.handles().swizzled ) return cmisCageIntfName( slot );
   return sfpIntfName( slot, sm.handles().xcvrConfig );
}

std::string ModuvarAgentSm::xcvrNameOfIntf( std::string const & intf ) const {
   if ( !h_.xcvrConfigDir || intf.empty() ) return {};
   return h_.xcvrConfigDir->intfToXcvrName( Quilo::IntfId( intf ) ).value_or( std::string() );
}

// An interface's command-line configuration goes to the machines of the
// transceiver it starts, by the transceiver's type; the other interfaces of
// a transceiver route nothing. A removed entry is handed on as an empty
// handle, so that the machines let go of it.
void ModuvarAgentSm::handleXcvrConfigCli( std::string const & intf ) {
   if ( !initialized_ ) return;
   VTRACE( tr, 5, "xcvrConfigCli-intfName {}", intf );
   std::string const xcvr = xcvrNameOfIntf( intf );
   VTRACE( tr, 5, "xcvrConfigCli-xcvrName {}", xcvr );
   auto const cfg = h_.xcvrConfigDir ? h_.xcvrConfigDir->xcvrConfig( xcvr ).value_or( nullptr )
                                     : Vyr::Ptr< Xcvr::XcvrConfig >();
   if ( !cfg ) return;
   auto const names = intfNamesOf( *cfg );
   auto const lane0 = names.find( 0 );
   if ( ( lane0 == names.end() ? std::string() : lane0->second ) != intf ) return;
   auto const status = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::XcvrNewStatus >( h_.xcvrStatusDir->entityPtr( xcvr ) )
                                        : Vyr::Ptr< Xcvr::XcvrNewStatus >();
   if ( !status ) return;
   auto const cli = qsfpConfigCli( intf );
   auto const text = [ &cli ] { return cli ? cli->name() : std::string( "(none)" ); };
   auto const type = status->xcvrType();
   using T = Xcvr::XcvrType;
   if ( type == T::sfpPlus ) {
      if ( auto const sm = sfpPlusCtrlSm( xcvr ) ) {
         sm->xcvrConfigCliIs( cli );
      } else if ( auto const e = sfpEthtoolSm( xcvr ) ) {
         e->xcvrConfigCliIs( cli );
      }
   } else if ( type == T::qsfpPlus ) {
      if ( auto const sm = qsfpPlusCtrlSm( xcvr ) ) {
         VTRACE( tr, 5, "{} has a qsfpPlusCtrlSm, set xcvrConfigCli: {}", intf, text() );
         sm->xcvrConfigCliIs( cli );
         auto const qs = Vyr::ptrCast< Xcvr::QsfpNewStatus >( status );
         if ( qs && qs->adapterPresent() ) {
            if ( auto const & sw = sm->qsfpToSfpSwizzler() ) {
               if ( auto const & sfp = sw->sfpPlusCtrlSm() ) sfp->xcvrConfigCliIs( cli );
            }
         }
      }
      // The selector may choose the port's other machine, so it comes last.
      if ( auto const sel = qsfpPortControllerSelectorSm( xcvr ) ) {
         VTRACE( tr, 5, "{} has a qsfpPortControllerSelectorSm, set xcvrConfigCli: {}", intf, text() );
         sel->xcvrConfigCliIs( cli );
      }
   } else if ( type == T::cfp2 ) {
      if ( auto const sm = cfp2CtrlSm( xcvr ) ) sm->xcvrConfigCliIs( cli );
   } else if ( Xcvr::isCmisType( type ) ) {
      auto const ctrl = osfpCtrlSm( xcvr );
      if ( !ctrl ) return;
      if ( auto const r = ctrl->ocsd() ) r->xcvrConfigCliIs( cli );
      if ( auto const & san = ctrl->xcvrConfigCliSanitizerSm() ) san->xcvrConfigCliIs( cli );
      // A module of another form factor in the cage: its controller takes
      // the entry too, for as long as the adapter machine runs it.
      auto const cs = Vyr::ptrCast< Xcvr::CmisStatus >( status );
      auto const sw = Vyr::ptrCast< CmisSwizzlerSm >( ctrl->swizzlerSm() );
      if ( !cs || !cs->adapterPresent() || !sw ) return;
      if ( auto const & qs = cs->qsfpStatus() ) {
         // A QSFP module, run by the nested QSFP controller; an SFP module
         // behind a QSFP-to-SFP adapter in it by that one's SFP controller.
         auto const & o2q = sw->osfpToQsfpSwizzler();
         auto const & q = o2q ? o2q->qsfpPlusCtrlSm() : Vyr::Ptr< QsfpPlusCtrlSm >();
         if ( !q ) return;
         q->xcvrConfigCliIs( cli );
         if ( qs->adapterPresent() ) {
            if ( auto const & q2s = q->qsfpToSfpSwizzler() ) {
               if ( auto const & sfp = q2s->sfpPlusCtrlSm() ) sfp->xcvrConfigCliIs( cli );
            }
         }
      } else if ( cs->sfpStatus() ) {
         // An SFP module: the adapter creator's SFP controller, under the
         // slot's name.
         auto const creator = adapterCreatorSm( xcvr );
         if ( creator && creator->currentAdaptedXcvrType() == T::sfpPlus ) {
            if ( auto const sfp = sfpPlusCtrlSm( xcvr ) ) sfp->xcvrConfigCliIs( cli );
         }
      }
   } else {
      VTRACE( tr, 5, "Xcvr with xcvrType {} in handleXcvrConfigCli()", toString( type ) );
   }
}

Vyr::Ptr< Xcvr::XcvrConfigCli const > ModuvarAgentSm::qsfpConfigCli( std::string const & intf ) const {
   if ( !h_.xcvrConfigCliDir || intf.empty() ) return {};
   return Vyr::ptrCast< Xcvr::XcvrConfigCli const >( h_.xcvrConfigCliDir->entityPtr( intf ) );
}

// A port's line-system configuration goes to a CMIS slot's sanitizer, or to
// a QSFP controller; other slots take none.
void ModuvarAgentSm::handleLineSystemCliConfig( std::string const & port ) {
   if ( !initialized_ ) return;
   VTRACE( tr, 5, "Handle LineSystemCliConfig presence, portName={}", port );
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > ls;
   if ( h_.lineSystemCliConfigDir ) {
      ls = Vyr::ptrCast< LineSystem::LineSystemCliConfig const >( h_.lineSystemCliConfigDir->entityPtr( port ) );
   }
   std::string const slot = portToXcvrSlotName( port );
   VTRACE( tr, 5, "Converted portName to xcvrName={}", slot );
   if ( auto const ctrl = osfpCtrlSm( slot ) ) {
      if ( auto const & san = ctrl->xcvrConfigCliSanitizerSm() ) san->rawLineSystemCliConfigIs( ls );
      // A QSFP module in the cage: the nested QSFP controller takes it too.
      auto const cs = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::CmisStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                                       : Vyr::Ptr< Xcvr::CmisStatus >();
      auto const sw = Vyr::ptrCast< CmisSwizzlerSm >( ctrl->swizzlerSm() );
      if ( cs && cs->qsfpStatus() && sw ) {
         auto const & o2q = sw->osfpToQsfpSwizzler();
         if ( auto const & q = o2q ? o2q->qsfpPlusCtrlSm() : Vyr::Ptr< QsfpPlusCtrlSm >() ) q->lineSystemCliConfigIs( ls );
      }
   } else if ( auto const sm = qsfpPlusCtrlSm( slot ) ) {
      sm->lineSystemCliConfigIs( ls );
   }
}

// Only this routing hands a CMIS slot its CDB request: one present before
// the agent was initialised, or before the slot had a controller, reaches the
// slot when its entry next changes.
void ModuvarAgentSm::handleXcvrCmisCdbConfigCli( std::string const & slot ) {
   if ( !initialized_ ) return;
   VTRACE( tr, 5, "xcvrCmisCdbCli-xcvrName {}", slot );
   if ( !h_.xcvrConfigDir || !h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) ) return;
   auto const ctrl = osfpCtrlSm( slot );
   if ( !ctrl ) return;
   Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > cdb;
   if ( h_.xcvrCmisCdbConfigCliDir ) {
      cdb = Vyr::ptrCast< Xcvr::XcvrCmisCdbCli const >( h_.xcvrCmisCdbConfigCliDir->entityPtr( slot ) );
   }
   if ( auto const r = ctrl->ocsd() ) r->xcvrCmisCdbCliIs( cdb );
   if ( auto const & san = ctrl->xcvrConfigCliSanitizerSm() ) san->xcvrCmisCdbCliIs( cdb );
}

void ModuvarAgentSm::controllerStatusIs(
   SlotKind kind, std::string const & slot,
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus const > const & s ) {
   auto & m = statusReactors_[ static_cast< int >( kind ) ];
   auto it = m.find( slot );
   if ( it != m.end() && it->second->notifier() == s.ptr() ) return;
   m[ slot ] = std::make_unique< VyrControllerStatus >( s, this, kind, slot );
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

// ---------------------------------------------------------------- root entity
VantrelAgent::~VantrelAgent() {
   moduvarAgentSmDel();
   xcvrTempSensorAgentSmDel();
   perfMonCreatorSmDel();
   domFallbackThresholdDirDel();
}

Vyr::Ptr< VantrelAgent > vantrelAgentFactory( std::string const & name ) {
   auto a = Vyr::make< VantrelAgent >( name );
   a->hasNotificationActiveIs( true );
   return a;
}

// ---------------------------------------------------------------- registry
namespace {

using Moduvar::ModuvarAgentSm;

Vyr::Value ptrValue( Vyr::PtrInterface * p ) { return Vyr::Ptr< Vyr::PtrInterface >( p ); }

// The host reaches the agent only through these records.
struct Registration {
   Vyr::TypeRegistrar< VantrelAgent > agent{ "VantrelAgent" };
   Vyr::TypeRegistrar< ModuvarAgentSm > root{ "ModuvarAgentSm" };

   Registration() {
      agent.factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return vantrelAgentFactory( a.size() ? a.str( 0 ) : std::string() );
      } );
      agent.op( "moduvarAgentSmIs", Moduvar::ModuvarAgentSmHandles::signature(),
                []( VantrelAgent & s, Vyr::Args const & a ) {
                   auto sm = s.moduvarAgentSmIs( Moduvar::ModuvarAgentSmHandles::fromArgs( a ) );
                   if ( sm && s.domFallbackThresholdDir() ) {
                      sm->domFallbackThresholdDirIs( s.domFallbackThresholdDir() );
                   }
                   return ptrValue( sm.ptr() );
                } );
      agent.op( "xcvrTempSensorAgentSmIs", XcvrTempSensorAgentSm::Handles::signature(),
                []( VantrelAgent & s, Vyr::Args const & a ) {
                   return ptrValue(
                      s.xcvrTempSensorAgentSmIs( XcvrTempSensorAgentSm::Handles::fromArgs( a ) ).ptr() );
                } );
      // The three objects of the root that feed performance monitoring, under
      // the root's names.
      agent.op( "perfMonCreatorSmIs",
                { Vyr::param< Vyr::Ptr< Xcvr::PerfMonSmConfigDir const > >( "perfMonSmConfigDir" ),
                  Vyr::param< Vyr::Ptr< Xcvr::PerfMonSmStatusDir > >( "perfMonSmStatusDir" ),
                  Vyr::param< Vyr::Ptr< Xcvr::XcvrPerfMonDir > >( "xcvrPerfMonDir" ) },
                []( VantrelAgent & s, Vyr::Args const & a ) {
                   return ptrValue( s.perfMonCreatorSmIs( a.ptr< Xcvr::PerfMonSmConfigDir const >( 0 ),
                                                          a.ptr< Xcvr::PerfMonSmStatusDir >( 1 ),
                                                          a.ptr< Xcvr::XcvrPerfMonDir >( 2 ) )
                                       .ptr() );
                } );
      // The fallback table is the agent's; the root hands it to the slot
      // controllers it creates.
      agent.op( "domFallbackThresholdDirIs", []( VantrelAgent & s, Vyr::Args const & ) {
         auto dir = s.domFallbackThresholdDirIs( "domFallbackThresholdDir" );
         if ( auto sm = s.moduvarAgentSm() ) sm->domFallbackThresholdDirIs( dir );
         return ptrValue( dir.ptr() );
      } );
      agent.op( "moduvarAgentSmDel", []( VantrelAgent & s, Vyr::Args const & ) {
         return ptrValue( s.moduvarAgentSmDel().ptr() );
      } );
      agent.op( "xcvrTempSensorAgentSmDel", []( VantrelAgent & s, Vyr::Args const & ) {
         return ptrValue( s.xcvrTempSensorAgentSmDel().ptr() );
      } );
      agent.op( "perfMonCreatorSmDel", []( VantrelAgent & s, Vyr::Args const & ) {
         return ptrValue( s.perfMonCreatorSmDel().ptr() );
      } );
      agent.op( "domFallbackThresholdDirDel", []( VantrelAgent & s, Vyr::Args const & ) {
         return ptrValue( s.domFallbackThresholdDirDel().ptr() );
      } );

      // Handlers of the root: without an argument they act on every slot of
      // their kind; the per-kind ones take a slot name.
      using Handler = void ( ModuvarAgentSm::* )();
      using SlotHandler = void ( ModuvarAgentSm::* )( std::string const & );
      struct Plain { char const * name; Handler h; };
      for ( auto const & p : std::initializer_list< Plain >{
               { "handleReady", &ModuvarAgentSm::handleReady },
               { "handleTimeout", &ModuvarAgentSm::handleTimeout },
               { "handleInitialized", &ModuvarAgentSm::handleInitialized },
               { "handleXcvrLaneConfigReady", &ModuvarAgentSm::handleXcvrLaneConfigReady },
               { "handleCfpxTuneConfig", &ModuvarAgentSm::handleCfpxTuneConfig },
               { "handlePerformanceMonitoringPeriodConfig",
                 &ModuvarAgentSm::handlePerformanceMonitoringPeriodConfig },
               { "handleSubdomainStatusDir", &ModuvarAgentSm::handleSubdomainStatusDir },
               { "enable1GOnQuorrelSfpPorts_ManufacturingHook",
                 &ModuvarAgentSm::enable1GOnQuorrelSfpPorts_ManufacturingHook } } ) {
         Handler h = p.h;
         root.op( p.name, [ h ]( ModuvarAgentSm & s, Vyr::Args const & ) { ( s.*h )(); } );
      }
      struct Kind { char const * name; Handler all; SlotHandler one; };
      for ( auto const & k : std::initializer_list< Kind >{
               { "handleSfpPlus", &ModuvarAgentSm::handleSfpPlus, &ModuvarAgentSm::handleSfpPlus },
               { "handleQsfpPlus", &ModuvarAgentSm::handleQsfpPlus, &ModuvarAgentSm::handleQsfpPlus },
               { "handleMbo", &ModuvarAgentSm::handleMbo, &ModuvarAgentSm::handleMbo },
               { "handleCfp2", &ModuvarAgentSm::handleCfp2, &ModuvarAgentSm::handleCfp2 },
               { "handleCmis", &ModuvarAgentSm::handleCmis, &ModuvarAgentSm::handleCmis },
               { "handleSfpDd", &ModuvarAgentSm::handleSfpDd, &ModuvarAgentSm::handleSfpDd } } ) {
         Handler all = k.all;
         SlotHandler one = k.one;
         root.op( k.name, { Vyr::optionalParam< std::string >( "slot" ) },
                  [ all, one ]( ModuvarAgentSm & s, Vyr::Args const & a ) {
                     if ( a.size() ) ( s.*one )( a.str( 0 ) );
                     else ( s.*all )();
                  } );
      }
      for ( auto const & k : std::initializer_list< std::pair< char const *, SlotHandler > >{
               { "handleXcvrConfigCli", &ModuvarAgentSm::handleXcvrConfigCli },
               { "handleLineSystemCliConfig", &ModuvarAgentSm::handleLineSystemCliConfig },
               { "handleXcvrCmisCdbConfigCli", &ModuvarAgentSm::handleXcvrCmisCdbConfigCli } } ) {
         SlotHandler one = k.second;
         root.op( k.first, { Vyr::param< std::string >( "slot" ) },
                  [ one ]( ModuvarAgentSm & s, Vyr::Args const & a ) { ( s.*one )( a.str( 0 ) ); } );
      }
      // The slice generation's watch: started, moved or (empty) stopped, and
      // the entity watched.
      root.op( "slotGenerationIs",
               { Vyr::param< Vyr::Ptr< Zumb::GenerationEntity const > >( "slotGeneration" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) {
                  s.slotGenerationIs( a.ptr< Zumb::GenerationEntity const >( 0 ) );
               } );
      root.op( "slotGeneration", []( ModuvarAgentSm & s, Vyr::Args const & ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return Vyr::Ptr< Vyr::PtrInterface >( const_cast< Zumb::GenerationEntity * >( s.slotGeneration() ) );
      } );
      // The sanitized command-line configuration of a CMIS slot (empty for
      // a slot without a CMIS controller).
      root.op( "cmisCliConfig", { Vyr::param< std::string >( "slot" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
                  auto const ctrl = s.osfpCtrlSm( a.str( 0 ) );
                  return ctrl ? Vyr::Ptr< Vyr::PtrInterface >( ctrl->cmisConfigCli().ptr() )
                              : Vyr::Ptr< Vyr::PtrInterface >();
               } );
      // What a CFP2 slot's performance-monitoring sanitizers settled on
      // (empty before a CFP2-DCO module was handed over, or for a slot
      // without a CFP2 controller).
      root.op( "cfp2CliConfig", { Vyr::param< std::string >( "slot" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
                  auto const ctrl = s.cfp2CtrlSm( a.str( 0 ) );
                  return ctrl ? Vyr::Ptr< Vyr::PtrInterface >( ctrl->cfp2CliConfig().ptr() )
                              : Vyr::Ptr< Vyr::PtrInterface >();
               } );
      // The control state, by name, of a slot's QSFP or SFP controller, or
      // with adapter true of the controller that runs the module an adapter
      // carries: the SFP controller behind a QSFP slot's QSFP-to-SFP
      // adapter, and in a CMIS cage the SFP controller of a DSFP or SFP-DD
      // cage's adapter or the nested QSFP controller (or, behind a QSA in
      // the cage, the nested QSFP controller's SFP controller). Empty when there is no
      // such controller. The host shows from it what the controller holds
      // the module as (faulty, not yet initialised), which no status entity
      // carries.
      root.op( "sffCtrlState",
               { Vyr::param< std::string >( "slot" ), Vyr::optionalParam< bool >( "adapter" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> std::string {
                  bool const adapter = a.size() > 1 && a.boolean( 1 );
                  if ( auto const q = s.qsfpPlusCtrlSm( a.str( 0 ) ) ) {
                     if ( !adapter ) return std::string( Moduvar::toString( q->ctrlState() ) );
                     auto const sw = q->qsfpToSfpSwizzler();
                     auto const sfp = sw ? sw->sfpPlusCtrlSm() : Vyr::Ptr< Moduvar::SfpPlusCtrlSm >();
                     return sfp ? std::string( Moduvar::toString( sfp->ctrlState() ) ) : std::string();
                  }
                  if ( adapter ) {
                     auto const cmis = s.osfpCtrlSm( a.str( 0 ) );
                     if ( !cmis ) return {};
                     // The root holds the SFP controller of a CMIS cage's
                     // adapter under the slot's name.
                     if ( auto const sfp = s.sfpPlusCtrlSm( a.str( 0 ) ) ) {
                        return std::string( Moduvar::toString( sfp->ctrlState() ) );
                     }
                     auto const sw = Vyr::ptrCast< Moduvar::CmisSwizzlerSm >( cmis->activeSm() );
                     auto const nested = sw && sw->osfpToQsfpSwizzler() ? sw->osfpToQsfpSwizzler()->qsfpPlusCtrlSm()
                                                                         : Vyr::Ptr< Moduvar::QsfpPlusCtrlSm >();
                     if ( !nested ) return {};
                     // A QSA in the cage: the SFP it carries is run by the
                     // nested QSFP controller's own adapter.
                     auto const qsw = nested->qsfpToSfpSwizzler();
                     if ( auto const sfp = qsw ? qsw->sfpPlusCtrlSm() : Vyr::Ptr< Moduvar::SfpPlusCtrlSm >() ) {
                        return std::string( Moduvar::toString( sfp->ctrlState() ) );
                     }
                     return std::string( Moduvar::toString( nested->ctrlState() ) );
                  }
                  auto const sfp = s.sfpPlusCtrlSm( a.str( 0 ) );
                  return sfp ? std::string( Moduvar::toString( sfp->ctrlState() ) ) : std::string();
               } );
      // The control state, by name, of a mid-board slot's controller; empty
      // when the slot has none. No status entity says that the controller
      // gave the module up (faulty) or was taken out of service by a client
      // (diagnostics, disabled): the host shows it from this.
      root.op( "mboCtrlState", { Vyr::param< std::string >( "slot" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> std::string {
                  auto const m = s.mboCtrlSm( a.str( 0 ) );
                  return m ? std::string( Moduvar::toString( m->ctrlState() ) ) : std::string();
               } );
      // The same for a CFP2 slot's controller: no status entity says that
      // it holds the module faulty (it stopped answering, or failed its
      // checks), which the host shows.
      root.op( "cfp2CtrlState", { Vyr::param< std::string >( "slot" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> std::string {
                  auto const c = s.cfp2CtrlSm( a.str( 0 ) );
                  return c ? std::string( Moduvar::toString( c->ctrlState() ) ) : std::string();
               } );
   }
} registration;

} // namespace

// The reflected fields' visits of the classes declared in ModuvarAgent.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( ModuvarAgentSm, MODUVAR_AGENT_FIELDS )
} // namespace Moduvar
VYR_FIELDS_VISIT( VantrelAgent, VANTREL_AGENT_FIELDS )
