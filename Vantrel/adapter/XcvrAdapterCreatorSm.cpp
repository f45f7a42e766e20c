#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/agent/XcvrAssert.h"

namespace {
Vyr::TraceHandle const tr( "ModuvarSm" );
}

class XcvrAdapterCreatorSm::VyrAdapterConfig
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
   if ( config_ ) vyrConfig_ = std::make_unique< VyrAdapterConfig >( config_, this );
   handleInitialized();
}

// Letting go of the creator leaves the slot's SFP controller to the root.
XcvrAdapterCreatorSm::~XcvrAdapterCreatorSm() {
   if ( vyrConfig_ ) {
      vyrConfig_->isZombieIs( true );
      vyrConfig_->ownerIs( nullptr );
   }
   cmisToQsfpAdapter_ = nullptr;
   cmisToSfpAdapter_ = nullptr;
   qsfpToSfpAdapter_ = nullptr;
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
   if ( cmisToQsfpAdapter_ ) cmisToQsfpAdapter_->hasNotificationActiveIs( on );
   if ( cmisToSfpAdapter_ ) cmisToSfpAdapter_->hasNotificationActiveIs( on );
   if ( qsfpToSfpAdapter_ ) qsfpToSfpAdapter_->hasNotificationActiveIs( on );
}

void XcvrAdapterCreatorSm::handleInitialized() {
   VTRACE( tr, 5, "void Moduvar::XcvrAdapterCreatorSm::handleInitialized() {}", name_ );
   handleAdapterConfigGeneration();
}

namespace {
Xcvr::XcvrType slotTypeOf( Moduvar::ModuvarAgentSm const * owner, std::string const & slot,
                           Xcvr::XcvrAdapterStatus const * adapterStatus ) {
   if ( owner && owner->xcvrStatusDir() ) {
      if ( auto st = Vyr::ptrCast< Xcvr::XcvrNewStatus >( owner->xcvrStatusDir()->entityPtr( slot ) ) ) {
         return st->xcvrType();
      }
   }
   return adapterStatus ? adapterStatus->slotType() : Xcvr::XcvrType::unknown;
}
} // namespace

void XcvrAdapterCreatorSm::handleAdapterConfigGeneration() {
   auto const slotType = slotTypeOf( owner_, name_, adapterStatus_.ptr() );
   auto const adapted = config_ ? config_->adaptedXcvrType() : Xcvr::XcvrType::unknown;
   VTRACE( tr, 5, "void Moduvar::XcvrAdapterCreatorSm::handleAdapterConfigGeneration()  {} slotType: {} "
           "adapted xcvrType: {} adapterConfig genId: {}",
           name_, toString( slotType ), toString( adapted ), config_ ? config_->generationId() : 0u );
   removeXcvrAdapter();
   if ( adapted == Xcvr::XcvrType::sfpPlus &&
        ( slotType == Xcvr::XcvrType::dsfp || slotType == Xcvr::XcvrType::sfpDd ) ) {
      createCmisToSfpAdapter();
   }
}

void XcvrAdapterCreatorSm::removeXcvrAdapter() {
   VTRACE( tr, 5, "void Moduvar::XcvrAdapterCreatorSm::removeXcvrAdapter()  {}", name_ );
   if ( adapterStatus_ ) adapterStatus_->adapterTypeInUseDelAll();
   if ( cmisToSfpAdapter_ ) {
      // The adapter first: its going takes the nested SFP entities out of
      // the slot's status. The controller is let go through the loop, as
      // this may run inside one of its callbacks.
      cmisToSfpAdapterDel();
      if ( owner_ ) {
         if ( auto sm = owner_->sfpPlusCtrlSmDel( name_ ) ) {
            sm->hasNotificationActiveIs( false );
            Vyr::deferredRelease( sm );
         }
      }
   }
   currentAdaptedXcvrType_ = Xcvr::XcvrType::unknown;
}

void XcvrAdapterCreatorSm::createCmisToSfpAdapter() {
   VTRACE( tr, 5, "void Moduvar::XcvrAdapterCreatorSm::createCmisToSfpAdapter()  {}", name_ );
   if ( !owner_ ) return;
   auto record = owner_->osfpCommonSmData( name_ );
   auto cmis = owner_->xcvrStatusDir()
                  ? Vyr::ptrCast< Xcvr::CmisStatus >( owner_->xcvrStatusDir()->entityPtr( name_ ) )
                  : Vyr::Ptr< Xcvr::CmisStatus >();
   // The slot's transceiver configuration is handed on as it is found: the
   // adapter names no interface without one.
   auto cmisConfig = owner_->xcvrConfigDir()
                        ? Vyr::ptrCast< Xcvr::CmisConfig const >(
                             owner_->xcvrConfigDir()->xcvrConfig( name_ ).value_or( nullptr ) )
                        : Vyr::Ptr< Xcvr::CmisConfig const >();
   // What the module showed made the nested entities; a request without
   // them (or on a slot set up only in part) is refused, not fatal.
   char const * missing = !record           ? "osfpCommonSmData"
                          : !cmis           ? "CMIS status"
                          : !cmis->sfpStatus() ? "sfpStatus"
                          : !cmis->sfpConfig() ? "sfpConfig"
                          : nullptr;
   if ( missing ) {
      VTRACE( tr, 0, "createCmisToSfpAdapter: {} has no {}; no SFP adapter", name_, missing );
      return;
   }
   auto const slotType = cmis->xcvrType();
   VANTREL_ASSERT( slotType == Xcvr::XcvrType::dsfp || slotType == Xcvr::XcvrType::sfpDd,
                   "unsupported CMIS slot type detected" );
   auto sfpHwStatus = Vyr::make< Hardware::Moduvar::SfpPlusControllerStatus >( name_ );
   auto sfpHwConfig = Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( name_ );
   if ( record->config() ) sfpHwConfig->generationIdIs( record->config()->generationId() );
   VTRACE( tr, 2, "void Moduvar::XcvrAdapterCreatorSm::createCmisToSfpAdapter()  creating cmisToSfpAdapter for {}",
           name_ );
   cmisToSfpAdapterIs( name_, record->status(), record->configRt(), sfpHwStatus, sfpHwConfig, cmis, cmisConfig,
                       cmis->sfpStatus(), cmis->sfpConfig() );
   currentAdaptedXcvrType_ = config_ ? config_->adaptedXcvrType() : Xcvr::XcvrType::sfpPlus;
   VTRACE( tr, 2, "void Moduvar::XcvrAdapterCreatorSm::createCmisToSfpAdapter()  CMIS {} genId: {}", name_,
           cmis->generationId() );
   if ( !owner_->sfpPlusCtrlSmFactoryStub( name_, slotType ) ) return;
   // The controller starts with the command-line configuration of the
   // slot's lane 0 interface; later ones reach it through the root.
   std::string const key = cmisConfig ? cmisConfig->intfName( 0 ).value_or( std::string() ) : std::string();
   if ( auto sm = owner_->sfpPlusCtrlSm( name_ ) ) sm->xcvrConfigCliIs( owner_->qsfpConfigCli( key ) );
   if ( adapterStatus_ ) adapterStatus_->adapterTypeInUseIs( Xcvr::AdapterType::cmisToSfp, true );
}

Vyr::Ptr< CmisToSfpAdapter > XcvrAdapterCreatorSm::cmisToSfpAdapterIs(
   std::string const & slot, Vyr::Ptr< Moduvar::CmisHwAgnosticControllerStatus const > const & cmisHwStatus,
   Vyr::Ptr< Moduvar::CmisHwAgnosticControllerConfig > const & cmisHwConfigRt,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig,
   Vyr::Ptr< Xcvr::CmisStatus > const & cmisXcvrStatus, Vyr::Ptr< Xcvr::CmisConfig const > const & cmisXcvrConfig,
   Vyr::Ptr< Xcvr::SfpNewStatus > const & sfpXcvrStatus, Vyr::Ptr< Xcvr::SfpConfig > const & sfpXcvrConfig ) {
   if ( cmisToSfpAdapter_ &&
        cmisToSfpAdapter_->inputs() == std::tie( slot, cmisHwStatus, cmisHwConfigRt, sfpHwStatus, sfpHwConfig,
                                                 cmisXcvrStatus, cmisXcvrConfig, sfpXcvrStatus, sfpXcvrConfig ) ) {
      return cmisToSfpAdapter_;
   }
   cmisToSfpAdapterDel();
   cmisToSfpAdapter_ = CmisToSfpAdapter::CmisToSfpAdapterIs( slot, cmisHwStatus, cmisHwConfigRt, sfpHwStatus,
                                                             sfpHwConfig, cmisXcvrStatus, cmisXcvrConfig,
                                                             sfpXcvrStatus, sfpXcvrConfig );
   return cmisToSfpAdapter_;
}

Vyr::Ptr< CmisToSfpAdapter > XcvrAdapterCreatorSm::cmisToSfpAdapterDel() {
   auto a = std::move( cmisToSfpAdapter_ );
   cmisToSfpAdapter_ = nullptr;
   if ( a ) a->hasNotificationActiveIs( false );
   return a;
}

Vyr::Ptr< Moduvar::OsfpToQsfpSwizzler > XcvrAdapterCreatorSm::cmisToQsfpAdapterIs( Moduvar::OsfpToQsfpSwizzlerHandles h ) {
   if ( cmisToQsfpAdapter_ && cmisToQsfpAdapter_->handles() == h ) return cmisToQsfpAdapter_;
   cmisToQsfpAdapterDel();
   cmisToQsfpAdapter_ = Moduvar::OsfpToQsfpSwizzler::OsfpToQsfpSwizzlerIs( std::move( h ) );
   return cmisToQsfpAdapter_;
}

Vyr::Ptr< Moduvar::OsfpToQsfpSwizzler > XcvrAdapterCreatorSm::cmisToQsfpAdapterDel() {
   auto a = std::exchange( cmisToQsfpAdapter_, nullptr );
   if ( a ) a->hasNotificationActiveIs( false );
   return a;
}

Vyr::Ptr< Moduvar::QsfpToSfpSwizzler > XcvrAdapterCreatorSm::qsfpToSfpAdapterIs( Moduvar::QsfpToSfpSwizzlerHandles h ) {
   if ( qsfpToSfpAdapter_ && qsfpToSfpAdapter_->handles() == h ) return qsfpToSfpAdapter_;
   qsfpToSfpAdapterDel();
   qsfpToSfpAdapter_ = Moduvar::QsfpToSfpSwizzler::QsfpToSfpSwizzlerIs( std::move( h ) );
   return qsfpToSfpAdapter_;
}

Vyr::Ptr< Moduvar::QsfpToSfpSwizzler > XcvrAdapterCreatorSm::qsfpToSfpAdapterDel() {
   auto a = std::exchange( qsfpToSfpAdapter_, nullptr );
   if ( a ) a->hasNotificationActiveIs( false );
   return a;
}

void XcvrAdapterCreatorSm::retire() {
   hasNotificationActiveIs( false );
   cmisToSfpAdapterDel();
   currentAdaptedXcvrType_ = Xcvr::XcvrType::unknown;
}

namespace {
Vyr::TypeRegistrar< XcvrAdapterCreatorConfig > cfgType( "XcvrAdapterCreatorConfig",
                                                        "Zumb::GenerationEntity" );
Vyr::TypeRegistrar< XcvrAdapterCreatorConfigDir > dirType( "XcvrAdapterCreatorConfigDir" );
} // namespace
