// Reset and low-power initialisation of a CMIS module.
//
// Every pin write may come back at once: a pin layer without hardware
// reports the new reset state inside the write. So each step arms what it
// waits for before it writes, and looks at its own state again afterwards.
#include "Vantrel/cmis/OsfpInitSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <cmath>

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using State = OsfpInitSmState;

namespace {

class VyrStatus : public Vantrel::AgentReactor< OsfpInitSm, CmisHwAgnosticControllerStatus > {
 public:
   VyrStatus( Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & w, OsfpInitSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::resetStatus } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr != Attr::resetStatus ) return;
      owner()->handleResetStatus();
   }
};

// A configured duration; nonsense (negative, not a number) counts as none.
Vyr::Seconds duration( double d ) { return std::isfinite( d ) && d > 0 ? d : 0.0; }

OsfpSubSmRegistrar const registrar( OsfpOperSmType::initSm, []( OsfpSubSmArgs const & a ) {
   return Vyr::Ptr< OsfpBaseSm >(
      OsfpInitSmIs( a.ocsd, a.ctrlSm, a.clock, a.ctrlSm ? a.ctrlSm->status() : nullptr ) );
} );

} // namespace

OsfpInitSm::OsfpInitSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                        Vyr::Ptr< Vyr::Clock const > const & clock,
                        Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status )
      : OsfpBaseSm( ocsd, ctrlSm ), status_( status ) {
   if ( status_ ) statusReactor_ = std::make_unique< VyrStatus >( status_, this );
   typeIs( OsfpOperSmType::initSm );
   clockIs( clock );
}

OsfpInitSm::~OsfpInitSm() {
   if ( statusReactor_ ) statusReactor_->isZombieIs( true );
}

Vyr::Ptr< OsfpInitSm > OsfpInitSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                     OsfpCtrlSm * ctrlSm,
                                     Vyr::Ptr< Vyr::Clock const > const & clock,
                                     Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status ) {
   auto m = Vyr::make< OsfpInitSm >( ocsd, ctrlSm, clock, status );
   m->hasNotificationActiveIs( true );
   return m;
}

void OsfpInitSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( statusReactor_ ) statusReactor_->hasNotificationActiveIs( on );
}

Vyr::Ptr< CmisHwAgnosticControllerConfig > OsfpInitSm::configRt() const {
   auto const r = ocsd();
   return r ? r->configRt() : nullptr;
}

Vyr::Ptr< Xcvr::CmisConfig const > OsfpInitSm::xcvrConfig() const {
   auto const r = ocsd();
   return r ? r->xcvrConfig() : nullptr;
}

bool OsfpInitSm::reportsReset() const { return status_ && status_->resetStatus(); }

void OsfpInitSm::arm( Vyr::Seconds delay ) {
   awaitingResetStatus_ = false;
   timeMinIs( Vyr::System::currentTime() + delay );
}

void OsfpInitSm::awaitResetStatus() {
   timeMinIs( Vyr::System::currentTime() + resetStatusWaitLimit );
   awaitingResetStatus_ = true;
}

void OsfpInitSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   state_ = State::unknown;
   awaitingResetStatus_ = false;
   auto * c = ctrlSm();
   // A reset of a module that stays, not an insertion: the EEPROM reader
   // reads it as such.
   if ( c->hasOper( Oper::reinitialize ) ) c->performingModuleResetIs( true );
   bool const presenceChange = c->hasOper( Oper::modulePresenceChange );
   c->operDel( Oper::modulePresenceChange );
   c->operDel( Oper::reinitialize );
   // After the operations are taken: what reacts to the absence may queue
   // more, and must not find this run's own still pending.
   if ( presenceChange && c->modulePresent() ) moduleLeft();
   if ( done_ ) return;
   handleTimeout();
}

void OsfpInitSm::moduleLeft() {
   // The cage's presence changed and a module is in it: the one published
   // may have gone and this be another (a swap faster than the cage can read
   // empty). The published one is shown absent, and this one read afresh as
   // an insertion. (Without a module the reader's clean-up shows it absent.)
   auto const st = ctrlSm()->xcvrStatus();
   if ( !st || st->presence() != Xcvr::XcvrPresence::xcvrPresent ) return;
   VTRACE( moduvarSmTrace(), 1, "{} presence changed, the published module is taken as gone",
           name() );
   st->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   st->presenceChangesIs( st->presenceChanges() + 1 );
   st->lastPresenceChangeIs( Vyr::System::currentTime() );
   st->generationIdIs( st->generationId() + 1 );
}

void OsfpInitSm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( done_ ) return;
   if ( !awaitingResetStatus_ ) {
      step();
      return;
   }
   // The pin layer never reported the edge. Go on as if it had, now: the
   // EEPROM reader's SMBus failure handling judges a module that did not
   // come out of reset.
   awaitingResetStatus_ = false;
   VTRACE( moduvarSmTrace(), 0, "{} reset status not reported within {}s in state {}, going on",
           name(), resetStatusWaitLimit, toString( state_ ) );
   if ( state_ == State::unknown ) {
      state_ = State::inReset;
      auto const cfg = xcvrConfig();
      arm( duration( cfg ? cfg->resetHoldTime() : 0.0 ) );
   } else if ( state_ == State::outOfReset ) {
      state_ = State::resetDone;
      step();
   }
}

void OsfpInitSm::step() {
   auto const cfg = xcvrConfig();
   Vyr::Seconds const hold = duration( cfg ? cfg->resetHoldTime() : 0.0 );
   Vyr::Seconds const recovery = duration( cfg ? cfg->resetRecoveryTime() : 0.0 );
   auto const rt = configRt();
   switch ( state_ ) {
    case State::unknown:
      ctrlSm()->lastResetIs( Vyr::System::currentTime() );
      awaitResetStatus();
      if ( rt ) {
         rt->resetIs( true );
         rt->lowPowerIs( true );
      }
      if ( done_ || state_ != State::unknown ) return;  // the report came with the write
      if ( reportsReset() ) {
         state_ = State::inReset;
         arm( hold );
      }
      return;
    case State::inReset:
      state_ = ctrlSm()->modulePresent() ? State::outOfReset : State::ready;
      arm( hold );
      return;
    case State::outOfReset:
      awaitResetStatus();
      if ( rt ) rt->resetIs( false );
      return;
    case State::resetDone:
      state_ = State::ready;
      arm( recovery );
      return;
    case State::ready:
      exit();
      return;
   }
}

void OsfpInitSm::handleResetStatus() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( done_ ) return;
   if ( !ctrlSm()->modulePresent() ) {
      exit();
      return;
   }
   awaitingResetStatus_ = false;
   state_ = reportsReset() ? State::inReset : State::resetDone;
   step();
}

void OsfpInitSm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( done_ || !ctrlSm()->oper( Oper::modulePresenceChange ) ) return;
   // Start over: the next machine asserts reset and low power again.
   done_ = true;
   timeMinIs( Vyr::never );
   ctrlSm()->transition();
}

void OsfpInitSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( done_ ) return;
   done_ = true;
   awaitingResetStatus_ = false;
   timeMinIs( Vyr::never );
   auto * c = ctrlSm();
   if ( c->modulePresent() ) {
      c->operIs( Oper::eepromRead, true );
   } else {
      // The slot is empty: what was counted belonged to the module that left.
      c->faultCountIs( 0 );
      c->lastResetIs( 0 );
      c->interruptCountIs( 0 );
      c->lastInterruptIs( 0 );
      c->smbusFailCountIs( 0 );
      c->lastSmbusFailIs( 0 );
      c->smbusConsecFailCountIs( 0 );
      c->badEepromChecksumEventsIs( 0 );
      c->lastBadEepromChecksumEventIs( 0 );
      c->updateXcvrEventStats();
      // The reader's clean-up (no bus access) takes away what is published
      // of the module that left, also when the status does not show it
      // present: a read that found bad checksums or a module that is not
      // CMIS publishes what it read, and a swap shows the old module absent
      // before the new one is read.
      c->operIs( Oper::eepromRead, true );
   }
   c->transition();
}

} // namespace Moduvar
