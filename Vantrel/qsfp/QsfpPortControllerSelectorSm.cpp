#include "Vantrel/qsfp/QsfpPortControllerSelectorSm.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/qsfp/TindlePortUpdater.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "QsfpPortControllerSelectorSm" );
Vyr::TypeRegistrar< QsfpPortControllerSelectorSm > selectorType( "Moduvar::QsfpPortControllerSelectorSm" );
} // namespace

// The reactor on the port's command-line configuration: a new one, and a
// change of its forced-management flag, make the choice again.
class QsfpPortControllerSelectorSm::VyrXcvrConfigCli : public Vyr::NotifieeConst {
 public:
   explicit VyrXcvrConfigCli( QsfpPortControllerSelectorSm * owner ) : owner_( owner ) {}
   ~VyrXcvrConfigCli() override { isZombieIs( true ); }
   void ownerIs( QsfpPortControllerSelectorSm * o ) { owner_ = o; }
   Xcvr::XcvrConfigCli const * config() const {
      return static_cast< Xcvr::XcvrConfigCli const * >( notifierRaw() );
   }
   void notifierIs( Xcvr::XcvrConfigCli const * c ) {
      if ( c == config() ) return;
      Vyr::NotifieeConst::notifierIs( c );
      if ( c && live() ) owner_->handleModeChange();
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( !live() ) return;
      Vyr::SideScope side( Vyr::ExecSide::agent );
      if ( attr == Xcvr::XcvrConfigCli::Attr::forceQsfpManagementMode ) owner_->handleModeChange();
   }

 private:
   bool live() const { return !isZombie() && owner_; }
   QsfpPortControllerSelectorSm * owner_;
};

Vyr::Ptr< QsfpPortControllerSelectorSm >
QsfpPortControllerSelectorSm::QsfpPortControllerSelectorSmIs( std::string const & name, ModuvarAgentSm * agent ) {
   auto s = Vyr::make< QsfpPortControllerSelectorSm >( name, agent );
   s->hasNotificationActiveIs( true );
   return s;
}

Vyr::Ptr< QsfpPortControllerSelectorSm > qsfpPortControllerSelectorSmFactory( std::string const & name,
                                                                              ModuvarAgentSm * agent ) {
   return QsfpPortControllerSelectorSm::QsfpPortControllerSelectorSmIs( name, agent );
}

QsfpPortControllerSelectorSm::QsfpPortControllerSelectorSm( std::string const & name, ModuvarAgentSm * agent )
      : name_( name ), agent_( agent ) {}

QsfpPortControllerSelectorSm::~QsfpPortControllerSelectorSm() {
   cleanup();
   if ( vyrXcvrConfigCli_ ) {
      vyrXcvrConfigCli_->isZombieIs( true );
      vyrXcvrConfigCli_->ownerIs( nullptr );
   }
}

void QsfpPortControllerSelectorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrXcvrConfigCli_ && !vyrXcvrConfigCli_->isZombie() ) vyrXcvrConfigCli_->hasNotificationActiveIs( on );
}

Xcvr::XcvrConfigCli const * QsfpPortControllerSelectorSm::xcvrConfigCli() const {
   return vyrXcvrConfigCli_ ? vyrXcvrConfigCli_->config() : nullptr;
}

void QsfpPortControllerSelectorSm::xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli ) {
   if ( cli.ptr() == xcvrConfigCli() && ( cli || !vyrXcvrConfigCli_ ) ) return;
   if ( !cli ) {
      xcvrConfigCliDel();
      return;
   }
   if ( !vyrXcvrConfigCli_ ) vyrXcvrConfigCli_ = std::make_unique< VyrXcvrConfigCli >( this );
   vyrXcvrConfigCli_->notifierIs( cli.ptr() );
}

void QsfpPortControllerSelectorSm::xcvrConfigCliDel() {
   if ( vyrXcvrConfigCli_ ) {
      vyrXcvrConfigCli_->isZombieIs( true );
      vyrXcvrConfigCli_->ownerIs( nullptr );
      vyrXcvrConfigCli_.reset();
   }
   handleXcvrConfigCli();
}

void QsfpPortControllerSelectorSm::handleXcvrConfigCli() {
   if ( started_ && !xcvrConfigCli() ) handleModeChange();
}

void QsfpPortControllerSelectorSm::start() {
   VTRACE( tr, 5, "{} start", name_ );
   started_ = true;
   handleModeChange();
}

void QsfpPortControllerSelectorSm::handleModeChange() {
   if ( !started_ || !agent_ ) return;
   auto const * cli = xcvrConfigCli();
   auto & a = *agent_;
   if ( cli && cli->forceQsfpManagementMode() ) {
      if ( a.qsfpPlusCtrlSm( name_ ) ) return;
      VTRACE( tr, 5, "{} managed: the QSFP controller runs the port", name_ );
      if ( a.tindlePortUpdater( name_ ) ) a.tindlePortUpdaterDel( name_ );
      a.qsfpPlusCtrlSmFactoryStub( name_ );
      VANTREL_ASSERT( xcvrConfigCli(), "xcvrConfigCli()" );
      if ( auto sm = a.qsfpPlusCtrlSm( name_ ) ) {
         sm->xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const >( xcvrConfigCli() ) );
      }
      return;
   }
   if ( a.tindlePortUpdater( name_ ) ) return;
   VTRACE( tr, 5, "{} unmanaged: the Tindle port updater publishes the port", name_ );
   a.tindlePortUpdaterFactoryStub( name_ );
   auto updater = a.tindlePortUpdater( name_ );
   if ( a.qsfpPlusCtrlSm( name_ ) ) {
      a.qsfpPlusCtrlSmRemove( name_ );
      if ( updater ) updater->resetPresence();
   }
   if ( updater ) updater->start();
}

void QsfpPortControllerSelectorSm::cleanup() {
   if ( !agent_ ) return;
   agent_->qsfpPlusCtrlSmRemove( name_ );
   agent_->tindlePortUpdaterDel( name_ );
}

} // namespace Moduvar
