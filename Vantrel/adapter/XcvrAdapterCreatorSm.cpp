#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/agent/ModuvarAgent.h"

namespace {
Vyr::TraceHandle const tr( "ModuvarSm" );
}

class XcvrAdapterCreatorSm::VyrConfig
      : public Vantrel::AgentReactor< XcvrAdapterCreatorSm, XcvrAdapterCreatorConfig > {
 public:
   using AgentReactor::AgentReactor;
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::generation ) owner()->handleAdapterConfigGeneration();
   }
};

XcvrAdapterCreatorSm::XcvrAdapterCreatorSm(
   std::string const & slot, Moduvar::ModuvarAgentSm * owner,
   Vyr::Ptr< XcvrAdapterCreatorConfig const > const & config,
   Vyr::Ptr< Xcvr::XcvrAdapterStatus > const & adapterStatus )
      : name_( slot ), owner_( owner ), config_( config ), adapterStatus_( adapterStatus ) {
   if ( config_ ) vyrConfig_ = std::make_unique< VyrConfig >( config_, this );
   handleAdapterConfigGeneration();
}

XcvrAdapterCreatorSm::~XcvrAdapterCreatorSm() {
   if ( vyrConfig_ ) vyrConfig_->ownerIs( nullptr );
}

Vyr::Ptr< XcvrAdapterCreatorSm > XcvrAdapterCreatorSm::XcvrAdapterCreatorSmIs(
   std::string const & slot, Moduvar::ModuvarAgentSm * owner,
   Vyr::Ptr< XcvrAdapterCreatorConfig const > const & config,
   Vyr::Ptr< Xcvr::XcvrAdapterStatus > const & adapterStatus ) {
   auto sm = Vyr::make< XcvrAdapterCreatorSm >( slot, owner, config, adapterStatus );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void XcvrAdapterCreatorSm::hasNotificationActiveIs( bool on ) {
   PtrInterface::hasNotificationActiveIs( on );
   if ( vyrConfig_ ) vyrConfig_->hasNotificationActiveIs( on );
}

void XcvrAdapterCreatorSm::handleAdapterConfigGeneration() {
   auto slotType = adapterStatus_ ? adapterStatus_->slotType() : Xcvr::XcvrType::unknown;
   auto adapted = config_ ? config_->adaptedXcvrType() : Xcvr::XcvrType::unknown;
   VTRACE( tr, 5, "handleAdapterConfigGeneration {} slotType: {} adapted xcvrType: {} "
           "adapterConfig genId: {}",
           name_, toString( slotType ), toString( adapted ),
           config_ ? config_->generationId() : 0u );
   // Any adapter of the slot goes first, with the nested controller it runs.
   doRemoveAdapter();
   if ( adapted != Xcvr::XcvrType::sfpPlus ||
        ( slotType != Xcvr::XcvrType::dsfp && slotType != Xcvr::XcvrType::sfpDd ) || !owner_ ) {
      return;
   }
   // An SFP module in a DSFP or SFP-DD cage: its adapter, then the SFP
   // controller that runs it over the adapter's entities.
   cmisToSfpAdapter_ = Vyr::make< CmisToSfpAdapter >( name_ );
   cmisToSfpAdapter_->sfpHwStatusIs( Vyr::make< Hardware::Moduvar::SfpPlusControllerStatus >( name_ ) );
   cmisToSfpAdapter_->sfpHwConfigIs( Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( name_ ) );
   if ( !owner_->sfpPlusCtrlSmFactoryStub( name_, slotType ) ) return;
   currentAdaptedXcvrType_ = Xcvr::XcvrType::sfpPlus;
   // The new controller starts with the command-line configuration of the
   // interface it serves; later changes reach it through the root.
   if ( auto sm = owner_->sfpPlusCtrlSm( name_ ) ) {
      sm->xcvrConfigCliIs( owner_->qsfpConfigCli( owner_->sfpCtrlIntfName( name_, *sm ) ) );
   }
}

void XcvrAdapterCreatorSm::doRemoveAdapter() {
   if ( currentAdaptedXcvrType_ == Xcvr::XcvrType::sfpPlus && owner_ ) {
      // Released through the loop: this may run inside one of its callbacks.
      if ( auto sm = owner_->sfpPlusCtrlSmDel( name_ ) ) Vyr::deferredRelease( sm );
   }
   cmisToSfpAdapter_ = nullptr;
   currentAdaptedXcvrType_ = Xcvr::XcvrType::unknown;
}

void XcvrAdapterCreatorSm::retire() {
   doRemoveAdapter();
   hasNotificationActiveIs( false );
}

namespace {
Vyr::TypeRegistrar< XcvrAdapterCreatorConfig > cfgType( "XcvrAdapterCreatorConfig",
                                                        "Zumb::GenerationEntity" );
Vyr::TypeRegistrar< XcvrAdapterCreatorConfigDir > dirType( "XcvrAdapterCreatorConfigDir" );
} // namespace
