// The power-good wait of a CFP2 slot, and the controller's view of the
// slot's hardware: presence (module-present input and command-line removal),
// power enable and power good, reset and the consecutive-reset limit, the
// low-power and transmitter-disable pins, and the publication of presence.
#include "Vantrel/cfp2/Cfp2Internal.h"

#include "Vantrel/status/XcvrStatusHelper.h"

#include <cstdlib>

namespace Moduvar {

namespace {
Vyr::TraceHandle const & tr = Cfp2Detail::tr();
using Cfp2Detail::Cfp2SmTrace;
using S = Cfp2CtrlState;
using Cfp2Detail::simulation;
Vyr::TypeRegistrar< PowerGoodStatus > regPowerGoodStatus( "Moduvar::PowerGoodStatus" );
} // namespace

Vyr::Ptr< PowerGoodStatus > powerGoodStatusFactory( std::string const & name ) {
   auto p = Vyr::make< PowerGoodStatus >( name );
   p->hasNotificationActiveIs( true );
   return p;
}

// ---------------------------------------------------------------- PowerGoodWaitSm
class PowerGoodWaitSm::VyrHwStatus : public Vantrel::AgentReactor< PowerGoodWaitSm, Hardware::Moduvar::Cfp2ControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::powerGood ) owner()->handlePowerGood();
   }
};

PowerGoodWaitSm::PowerGoodWaitSm( Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > hwStatus,
                                  Vyr::Ptr< PowerGoodStatus > powerGoodStatus )
      : hwStatus_( std::move( hwStatus ) ), powerGoodStatus_( std::move( powerGoodStatus ) ) {
   if ( hwStatus_ ) vyrHwStatus_ = std::make_unique< VyrHwStatus >( hwStatus_, this );
}

PowerGoodWaitSm::~PowerGoodWaitSm() {
   if ( vyrHwStatus_ ) vyrHwStatus_->isZombieIs( true );
}

Vyr::Ptr< PowerGoodWaitSm > PowerGoodWaitSm::PowerGoodWaitSmIs(
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > hwStatus, Vyr::Ptr< PowerGoodStatus > status ) {
   auto sm = Vyr::make< PowerGoodWaitSm >( std::move( hwStatus ), std::move( status ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void PowerGoodWaitSm::handlePowerGood() {
   if ( !hwStatus_ || !powerGoodStatus_ ) return;
   powerGoodStatus_->doneIs( hwStatus_->powerGood() );
}

void PowerGoodWaitSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrHwStatus_ ) vyrHwStatus_->hasNotificationActiveIs( on );
}

void PowerGoodWaitSm::vyrDoZombieReactors( bool zombie ) {
   if ( vyrHwStatus_ ) vyrHwStatus_->isZombieIs( zombie );
}

// ---------------------------------------------------------------- the controller's wait
Vyr::Ptr< PowerGoodWaitSm > Cfp2CtrlSm::powerGoodWaitSmIs(
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > const & s, Vyr::Ptr< PowerGoodStatus > const & p ) {
   if ( powerGoodWaitSm_ && powerGoodWaitSm_->hwStatus() == s && powerGoodWaitSm_->powerGoodStatus() == p ) {
      return powerGoodWaitSm_;
   }
   auto old = powerGoodWaitSm_;
   powerGoodWaitSm_ = PowerGoodWaitSm::PowerGoodWaitSmIs( s, p );
   if ( old ) {
      old->vyrDoZombieReactors( true );
      old->hasNotificationActiveIs( false );
   }
   return powerGoodWaitSm_;
}

// The wait may end inside its own notification: what it held is let go
// once the event is over.
void Cfp2CtrlSm::powerGoodWaitSmDel() {
   if ( !powerGoodWaitSm_ ) return;
   powerGoodWaitSm_->vyrDoZombieReactors( true );
   powerGoodWaitSm_->hasNotificationActiveIs( false );
   Vyr::deferredRelease( Vyr::Ptr< Vyr::PtrInterface const >( powerGoodWaitSm_.ptr() ) );
   powerGoodWaitSm_ = nullptr;
}

void Cfp2CtrlSm::powerGoodWaitStatusIs( Vyr::Ptr< PowerGoodStatus > const & p ) {
   if ( p == powerGoodWaitStatus_ ) return;
   powerGoodWaitStatus_ = p;
   if ( !vyrPowerGoodWaitStatus_ ) {
      vyrPowerGoodWaitStatus_ = std::make_unique< Cfp2Detail::PowerGoodStatusReactor >( p, this );
   }
   vyrPowerGoodWaitStatus_->notifierIs( p.ptr() );
   handlePowerGoodWaitStatus();
}

// The reactor is kept (it may be the one delivering now) and only detached.
void Cfp2CtrlSm::powerGoodWaitStatusDel() {
   if ( vyrPowerGoodWaitStatus_ ) vyrPowerGoodWaitStatus_->notifierIs( nullptr );
   if ( powerGoodWaitStatus_ ) {
      Vyr::deferredRelease( Vyr::Ptr< Vyr::PtrInterface const >( powerGoodWaitStatus_.ptr() ) );
   }
   powerGoodWaitStatus_ = nullptr;
}

void Cfp2CtrlSm::handlePowerGoodWaitStatus() {
   // A late result (the wait outlived the state that started it) must not
   // begin a reset in another state: it only ends the wait.
   if ( !powerGoodWaitStatus_ || !powerGoodWaitStatus_->done() ) return;
   if ( !powerEnableSupported() || ctrlState() != S::waitForPower || !hwPresence() ) {
      VTRACE( tr, 5, "{} power good reported in {}; the wait ends", name(), toString( ctrlState() ) );
      powerGoodWaitSmDel();
      powerGoodWaitStatusDel();
      return;
   }
   powerGoodWaitSmDel();
   powerGoodWaitStatusDel();
   beginNewModuleReset();
}

// ---------------------------------------------------------------- presence
bool Cfp2CtrlSm::powerEnableSupported() const { return h_.xcvrConfig && h_.xcvrConfig->powerEnableSupported(); }

Xcvr::XcvrConfigCli const * Cfp2CtrlSm::xcvrConfigCli() const {
   return vyrXcvrConfigCli_ ? vyrXcvrConfigCli_->config() : nullptr;
}

void Cfp2CtrlSm::handleModAbs() {
   Cfp2SmTrace t( "handleModAbs", *this );
   if ( !initialized() ) return;
   if ( ctrlState() != S::alreadyWarm ) {
      presenceCountInc();
      lastPresenceChangeIs( Vyr::System::currentTime() );
   }
   bool const present = h_.status && h_.status->modulePresent();
   auto const * cli = xcvrConfigCli();
   hwPresenceIs( present && !( cli && cli->forceModuleRemoved() ) );
   nextStateAfterWaitIs( S::invalid );
   if ( slotCaps().cfp2DcoSupported ) cfp2DcoControllerStop( hwPresence() );
   auto const s = ctrlState();
   if ( s == S::alreadyWarm ) {
      doChangeState( hwPresence() ? S::readXcvrType : S::coolingOff );
   } else if ( s == S::notPresent ) {
      if ( hwPresence() ) {
         if ( powerEnableSupported() && !( h_.status && h_.status->powerGood() ) ) {
            doChangeState( S::waitForPower );
            return;
         }
         beginNewModuleReset();
      }
   } else if ( ( s >= S::waitForPower && s <= S::reset ) || s == S::faulty ) {
      doChangeState( S::coolingOff );
   }
   doUpdateLodestoreStatus();
}

void Cfp2CtrlSm::handleHwModulePresentChanged() {
   auto const * cli = xcvrConfigCli();
   if ( cli && cli->forceModuleRemoved() ) {
      VTRACE( tr, 5, "{} module present change ignored: the module is removed by the command line", name() );
      return;
   }
   handleModAbs();
}

void Cfp2CtrlSm::handleForceModuleRemovedChanged() {
   configureSlotPower();
   bool const inserted = h_.status && h_.status->modulePresent();
   bool const present = hwPresence();
   auto const * cli = xcvrConfigCli();
   if ( !cli ) {
      if ( !present && inserted ) {
         VTRACE( tr, 5, "{} virtual removal ends", name() );
         handleModAbs();
      } else {
         VTRACE( tr, 5, "{} no command-line configuration; presence unchanged", name() );
      }
      return;
   }
   if ( cli->forceModuleRemoved() ) {
      if ( inserted || present ) {
         VTRACE( tr, 5, "{} virtual removal starts", name() );
         handleModAbs();
      } else {
         VTRACE( tr, 5, "{} virtual removal of an empty slot; nothing changes", name() );
      }
      return;
   }
   if ( !present && inserted && cli->forceModuleRemovedChanges() != 0 ) {
      // The operator cleared the removal again: the module is back.
      VTRACE( tr, 5, "{} virtual removal cleared", name() );
      handleModAbs();
      return;
   }
   VTRACE( tr, 5, "{} command-line configuration does not change presence", name() );
}

void Cfp2CtrlSm::configureSlotPower() {
   if ( !powerEnableSupported() || !h_.configRt ) return;
   auto const * cli = xcvrConfigCli();
   bool const on = !( cli && cli->forceModuleRemoved() );
   h_.configRt->powerEnableIs( on );
   VTRACE( tr, 5, "{} powerEnable {}", name(), on ? 1 : 0 );
}

void Cfp2CtrlSm::beginNewModuleReset() {
   doChangeState( S::newModuleResetDelay );
   if ( h_.status && h_.status->resetStatus() ) {
      armClock( resetTimeout() );
      return;
   }
   if ( h_.configRt ) {
      VTRACE( tr, 5, "reset cfp2 {} 1", name() );
      h_.configRt->resetIs( true );
      VTRACE( tr, 5, "txDisable cfp2 {} 1", name() );
      h_.configRt->txDisableIs( true );
   }
   lowPowerIs( true );
}

void Cfp2CtrlSm::handleResetStatus() {
   Cfp2SmTrace t( "handleResetStatus", *this );
   if ( !initialized() || !h_.status ) return;
   auto const s = ctrlState();
   bool const rs = h_.status->resetStatus();
   if ( s == S::reset || s == S::newModuleResetDelay ) {
      if ( !h_.configRt || h_.configRt->reset() != rs ) return;
      if ( rs ) armClock( resetTimeout() );
      else doChangeState( S::warmup );
      return;
   }
   if ( s == S::init || s == S::notPresent || s == S::coolingOff || s == S::faulty || s == S::diags ) return;
   // The reset status following a reset pin the controller itself holds
   // (a cold start, the cooling-off) is no spontaneous reset.
   if ( rs && h_.configRt && h_.configRt->reset() ) {
      VTRACE( tr, 7, "{} reset status follows the reset pin", name() );
      return;
   }
   if ( rs ) {
      VTRACE( tr, 0, "ERROR: Spontaneous Reset Detected on interface {}", name() );
      doResetCfp2();
   }
}

void Cfp2CtrlSm::doResetCfp2() {
   resetCountInc();
   if ( resetCount() < maxConsecutiveResetCount() ) {
      doChangeState( S::reset );
      if ( h_.status && h_.status->resetStatus() ) armClock( resetTimeout() );
      if ( h_.configRt ) {
         VTRACE( tr, 5, "reset cfp2 {} 1", name() );
         h_.configRt->resetIs( true );
         VTRACE( tr, 5, "txDisable cfp2 {} 1", name() );
         h_.configRt->txDisableIs( true );
      }
      lowPowerIs( true );
      return;
   }
   VTRACE( tr, 0, "{} ERROR: {} consecutive resets; the module is faulty", name(), unsigned( resetCount() ) );
   cfp2EnabledIs( false );
   if ( h_.configRt ) h_.configRt->txDisableIs( true );
   doErrdisableIntf( true, ErrdisabledCauseType::xcvrDisabled );
   doChangeState( S::faulty );
}

void Cfp2CtrlSm::doResetRelease() {
   VTRACE( tr, 5, "Taking cfp2 {} out of reset.", name() );
   if ( h_.configRt ) h_.configRt->resetIs( false );
   if ( simulation() || !h_.config ) return;
   for ( char const * role : { "prgCntl1", "prgCntl2", "prgCntl3" } ) {
      auto out = h_.config->prgOutputPin( role );
      if ( !out || out->empty() ) continue;
      auto gpo = h_.gpoDir ? Vyr::ptrCast< Fru::Gpo const >( h_.gpoDir->entityPtr( *out ) ) : Vyr::Ptr< Fru::Gpo const >();
      if ( !gpo || !gpo->impl() ) {
         VTRACE( tr, 0, "{} ERROR: output {} of {} is not in the slot's outputs; skipped", name(), *out, role );
         continue;
      }
      gpo->impl()->doAssert();
   }
}

bool Cfp2CtrlSm::lowPower() const {
   if ( simulation() ) return false;
   if ( h_.config ) {
      auto out = h_.config->prgOutputPin( "xcvrLoPwr" );
      if ( out && !out->empty() ) {
         auto gpo = h_.gpoDir ? Vyr::ptrCast< Fru::Gpo const >( h_.gpoDir->entityPtr( *out ) ) : Vyr::Ptr< Fru::Gpo const >();
         if ( gpo ) return !gpo->asserted();
      }
   }
   return h_.configRt && h_.configRt->lowPower();
}

void Cfp2CtrlSm::lowPowerIs( bool on ) {
   if ( simulation() ) {
      if ( on && cfpxTuneSm_ ) cfpxTuneSm_->modLoPwrDoneStartTime = Vyr::System::currentTime();
      return;
   }
   if ( h_.config ) {
      auto out = h_.config->prgOutputPin( "xcvrLoPwr" );
      if ( out && !out->empty() ) {
         auto gpo = h_.gpoDir ? Vyr::ptrCast< Fru::Gpo const >( h_.gpoDir->entityPtr( *out ) ) : Vyr::Ptr< Fru::Gpo const >();
         if ( gpo && gpo->impl() ) {
            if ( on ) {
               VTRACE( tr, 5, "{} xcvrLoPwr {} deasserted (low power)", name(), *out );
               gpo->impl()->doDeassert();
            } else {
               VTRACE( tr, 5, "{} xcvrLoPwr {} asserted (full power)", name(), *out );
               gpo->impl()->doAssert();
            }
         } else {
            VTRACE( tr, 0, "{} ERROR: low-power output {} is not in the slot's outputs", name(), *out );
         }
      }
   }
   if ( h_.configRt ) {
      VTRACE( tr, 5, "lowPower cfp2 {} {}", name(), on ? 1 : 0 );
      h_.configRt->lowPowerIs( on );
   }
}

void Cfp2CtrlSm::handleXcvrPresence() {
   if ( h_.xcvrStatus->presence() != Xcvr::XcvrPresence::xcvrPresent ) h_.xcvrStatus->lastDomThresholdsUpdateTimeIs( 0 );
}

void Cfp2CtrlSm::doUpdateLodestoreStatus() {
   if ( !initialized() ) return;
   doUpdateEventStats();
   auto & st = *h_.xcvrStatus;
   auto const s = ctrlState();
   if ( s == S::notPresent || s == S::newModuleResetDelay || s == S::coolingOff || s == S::diags ) {
      doUpdateXcvrStatusPresence( false );
      st.generationIdInc( 1 );
   } else if ( ( s == S::readXcvrReady || s == S::waitXcvrReady ) &&
               st.presence() != Xcvr::XcvrPresence::xcvrPresent ) {
      doUpdateXcvrStatusPresence( true );
      st.generationIdInc( 1 );
   }
}

void Cfp2CtrlSm::doUpdateXcvrStatusPresence( bool present ) {
   auto & st = *h_.xcvrStatus;
   bool const isPresent = st.presence() == Xcvr::XcvrPresence::xcvrPresent;
   if ( present && !isPresent ) {
      st.presenceIs( Xcvr::XcvrPresence::xcvrPresent );
      st.presenceChangesInc( 1 );
      st.lastPresenceChangeIs( Vyr::System::currentTime() );
      st.xcvrStateIs( Xcvr::cfp2XcvrState( h_.xcvrStatus ) );
      doUpdateEthIntfStatus( true );
   } else if ( !present && st.presence() != Xcvr::XcvrPresence::xcvrNotPresent ) {
      st.presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      st.presenceChangesInc( 1 );
      st.lastPresenceChangeIs( Vyr::System::currentTime() );
      if ( auto * c = st.cfpMsaMisIdEepromContents() ) {
         for ( auto id : c->tables() ) st.idEepromContentsIs( id, {} );
      }
      st.xcvrStateIs( Xcvr::cfp2XcvrState( h_.xcvrStatus ) );
      doUpdateEthIntfStatus( false );
   } else if ( !present ) {
      // A module that goes before it was published present (in its warm-up,
      // or reset after a failed checksum) has had its tables read all the
      // same: what they published (identity, media type) goes with it.
      if ( auto * c = st.cfpMsaMisIdEepromContents() ) {
         bool cleared = false;
         for ( auto id : c->tables() ) {
            if ( c->contents( id ).empty() ) continue;
            st.idEepromContentsIs( id, {} );
            cleared = true;
         }
         if ( cleared ) st.xcvrStateIs( Xcvr::cfp2XcvrState( h_.xcvrStatus ) );
      }
   }
}

} // namespace Moduvar
