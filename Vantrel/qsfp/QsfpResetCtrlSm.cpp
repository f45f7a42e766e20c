#include "Vantrel/qsfp/QsfpResetCtrlSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "ModuvarSm" );
Vyr::TypeRegistrar< QsfpResetCtrlSm > resetType( "Moduvar::QsfpResetCtrlSm" );
} // namespace

class QsfpResetCtrlSm::VyrStatus
      : public Vantrel::AgentReactor< QsfpResetCtrlSm, Hardware::Moduvar::QsfpPlusControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::modAbs ) owner()->handleModulePresenceChange();
   }
};

Vyr::Ptr< QsfpResetCtrlSm > QsfpResetCtrlSm::QsfpResetCtrlSmIs(
   std::string const & name, QsfpPlusCtrlSm * parent,
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > const & status,
   Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus ) {
   auto m = Vyr::make< QsfpResetCtrlSm >( name, parent, status, xcvrStatus );
   m->hasNotificationActiveIs( true );
   return m;
}

QsfpResetCtrlSm::QsfpResetCtrlSm( std::string const & name, QsfpPlusCtrlSm * parent,
                                  Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > const & status,
                                  Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus )
      : name_( name ), parent_( parent ), status_( status ), xcvrStatus_( xcvrStatus ) {
   if ( status_ ) vyrStatus_ = std::make_unique< VyrStatus >( status_, this );
   handleInitialized();
}

QsfpResetCtrlSm::~QsfpResetCtrlSm() {
   if ( vyrStatus_ ) {
      vyrStatus_->isZombieIs( true );
      vyrStatus_->ownerIs( nullptr );
   }
}

void QsfpResetCtrlSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrStatus_ ) vyrStatus_->hasNotificationActiveIs( on );
}

bool QsfpResetCtrlSm::modulePresent() const { return status_ && status_->modulePresent(); }

void QsfpResetCtrlSm::handleInitialized() {
   bool const done = xcvrStatus_ && xcvrStatus_->goodSignalResetCompleted();
   bool const reload = parent_ && parent_->relluReloadUnderway();
   waitForGoodSignal_ = !done && !reload;
   if ( waitForGoodSignal_ ) substate_ = Substate::waitsForGoodSignal;
   // A module taken over after a hitless upgrade is owed nothing, and the
   // status records that as it records a completed extra reset: a later
   // ordinary restart must not reset the module in service either.
   if ( reload && !done && modulePresent() && xcvrStatus_ ) xcvrStatus_->goodSignalResetCompletedIs( true );
   VTRACE( tr, 5, "{} set waitForGoodSignal to {}", name_, waitForGoodSignal_ );
}

void QsfpResetCtrlSm::handleModulePresenceChange() {
   if ( xcvrStatus_ ) xcvrStatus_->goodSignalResetCompletedIs( false );
   waitForGoodSignal_ = true;
   substate_ = Substate::waitsForGoodSignal;
   VTRACE( tr, 5, "{} set waitForGoodSignal to {}", name_, waitForGoodSignal_ );
}

// The first interface's PHY status: none when lane 0 names no interface or
// the interface has no PHY status (then nothing is pending).
Vyr::Ptr< Interface::EthPhyIntfStatus const > QsfpResetCtrlSm::firstIntfPhyStatus() const {
   return parent_ ? parent_->firstIntfPhyStatus() : nullptr;
}

bool QsfpResetCtrlSm::goodSignalResetPending() const {
   if ( !waitForGoodSignal_ || !modulePresent() ) {
      VTRACE( tr, 9, "{} event ignored;  hwPresence: {} waitForGoodSignal {}", name_,
              parent_ && parent_->hwPresence(), waitForGoodSignal_ );
      return false;
   }
   // Only a PSM4 module waits; the interface look-up comes after that check.
   if ( !xcvrStatus_ || xcvrStatus_->mediaTypeCode() != mediaTypePsm4 ) return false;
   auto phy = firstIntfPhyStatus();
   return phy && ( phy->speed() == 8 || phy->speed() == 10 );
}

bool QsfpResetCtrlSm::doMaybeQsfpReset() { return goodSignalResetPending() && doQsfpReset(); }

bool QsfpResetCtrlSm::doQsfpReset() {
   VANTREL_ASSERT( waitForGoodSignal_ && modulePresent(), "waitForGoodSignal() && status()->modulePresent()" );
   auto phy = firstIntfPhyStatus();
   bool const extPhyPresent = parent_->handles().xcvrConfig && parent_->handles().xcvrConfig->extPhyPresent();
   auto const first = parent_->ethName( 0 );
   Quilo::IntfId const intf( first ? *first : std::string() );
   bool const good = phy && phy->phySignalStatus() == Interface::PhySignalStatus::phySignalReady &&
                     parent_->extPhySignalStatus( intf, extPhyPresent ) == Interface::PhySignalStatus::phySignalReady;
   if ( substate_ == Substate::waitsForGoodSignal && good && parent_->ctrlState() == QsfpCtrlState::operating ) {
      VTRACE( tr, 5, "{} good signal - start module extra reset ", name_ );
      substate_ = Substate::resetInProgress;
      parent_->doResetQsfp( QsfpResetReason::goodSignal );
      return true;
   }
   if ( substate_ == Substate::resetInProgress && !good ) {
      VTRACE( tr, 5, "{} signal degraded - wait for good signal ", name_ );
      substate_ = Substate::waitsForGoodSignal;
      return false;
   }
   VTRACE( tr, 9, "{} event ignored; good signal: {} substate {} qsfp state {}", name_, good,
           toString( substate_ ), toString( parent_->ctrlState() ) );
   return false;
}

void QsfpResetCtrlSm::doQsfpResetComplete() {
   VANTREL_ASSERT( parent_ && parent_->ctrlState() == QsfpCtrlState::reset, "ctrlState is not reset" );
   if ( substate_ == Substate::resetInProgress ) {
      VTRACE( tr, 5, "{} module extra reset completed ", name_ );
      if ( xcvrStatus_ ) xcvrStatus_->goodSignalResetCompletedIs( true );
      waitForGoodSignal_ = false;
      substate_ = Substate::completed;
      return;
   }
   VTRACE( tr, 9, "{} event ignored; substate {}", name_, toString( substate_ ) );
}

} // namespace Moduvar
