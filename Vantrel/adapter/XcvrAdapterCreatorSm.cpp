#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/core/XcvrAssert.h"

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
// A creator that goes with the root (the agent ends, as before a hitless
// upgrade) leaves the nested SFP entities in the slot's status, with what
// the SFP controller published in them: the next agent's controller takes
// the module over from them as one of a native slot does from its status.
XcvrAdapterCreatorSm::~XcvrAdapterCreatorSm() {
   if ( vyrConfig_ ) {
      vyrConfig_->isZombieIs( true );
      vyrConfig_->ownerIs( nullptr );
   }
   if ( cmisToSfpAdapter_ && !owner_ ) cmisToSfpAdapter_->nestedEntitiesKeptIs( true );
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
   auto sfpHwStatus = Hardware::Moduvar::sfpPlusControllerStatusFactory( name_ );
   auto sfpHwConfig = Hardware::Moduvar::sfpPlusControllerConfigFactory( name_ );
   if ( record->config() ) sfpHwConfig->generationIdIs( record->config()->generationId() );
   // Taking over after a hitless upgrade, the nested pins start where the
   // previous agent left the cage's, so that the converter's first write
   // keeps them there (a DSFP cage has none).
   if ( slotType == Xcvr::XcvrType::sfpDd && record->relluReloadUnderway() && record->status() ) {
      auto const & pins = *record->status();
      sfpHwConfig->txDisableIs( pins.txDisable() );
      sfpHwConfig->as0Is( pins.speed1() );
      sfpHwConfig->as1Is( pins.speed2() );
   }
   VTRACE( tr, 2, "void Moduvar::XcvrAdapterCreatorSm::createCmisToSfpAdapter()  creating cmisToSfpAdapter for {}",
           name_ );
   cmisToSfpAdapterIs( name_, record->status(), record->configRt(), sfpHwStatus, sfpHwConfig, cmis, cmisConfig,
                       cmis->sfpStatus(), cmis->sfpConfig() );
   currentAdaptedXcvrType_ = config_ ? config_->adaptedXcvrType() : Xcvr::XcvrType::sfpPlus;
   VTRACE( tr, 2, "void Moduvar::XcvrAdapterCreatorSm::createCmisToSfpAdapter()  CMIS {} genId: {}", name_,
           cmis->generationId() );
   // An SFP controller still here had its adapter let go from outside
   // (through the type registry) and runs on entities nothing feeds any
   // more: it gives way to the new one.
   if ( auto stale = owner_->sfpPlusCtrlSmDel( name_ ) ) {
      VTRACE( tr, 0, "createCmisToSfpAdapter: {} SFP controller left without its adapter; replaced", name_ );
      stale->hasNotificationActiveIs( false );
      Vyr::deferredRelease( stale );
   }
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
// A construction input of a handle structure S: its name (the operation's
// parameter) and where it goes.
template< class S, class T >
struct Input {
   using Type = T;
   char const * name;
   T S::*member;
};

// The inputs of S in their order: the signature they publish, and S filled
// from arguments the registry has already checked against it.
template< class S, class... T >
class Inputs {
 public:
   explicit Inputs( Input< S, T >... in ) : in_( in... ) {}
   Vyr::Signature signature() const {
      Vyr::Signature sig;
      std::apply( [ & ]( auto const &... x ) { ( sig.push_back( Vyr::param< typename std::remove_cvref_t< decltype( x ) >::Type >( x.name ) ), ... ); }, in_ );
      return sig;
   }
   Vyr::Args args( S const & s ) const {
      std::vector< Vyr::Value > v;
      std::apply(
         [ & ]( auto const &... x ) {
            ( v.push_back( Vyr::ValueTraits< typename std::remove_cvref_t< decltype( x ) >::Type >::to( s.*( x.member ) ) ),
              ... );
         },
         in_ );
      return Vyr::Args( std::move( v ) );
   }
   S of( Vyr::Args const & a ) const {
      S out;
      std::size_t i = 0;
      std::apply( [ & ]( auto const &... x ) { ( fill( out.*( x.member ), a[ i++ ] ), ... ); },
                  in_ );
      return out;
   }

 private:
   template< class V >
   static void fill( V & into, Vyr::Value const & v ) {
      Vyr::ValueTraits< V >::from( v, into );
   }
   std::tuple< Input< S, T >... > in_;
};

template< class S, class... T >
Inputs< S, T... > inputsOf( Input< S, T >... in ) {
   return Inputs< S, T... >( in... );
}

#define VANTREL_INPUT( S, m ) Input< S, decltype( S::m ) >{ #m, &S::m }

auto const & osfpToQsfpInputs() {
   using H = Moduvar::OsfpToQsfpSwizzlerHandles;
   static auto const in = inputsOf(
      VANTREL_INPUT( H, name ), VANTREL_INPUT( H, osfpHwStatus ), VANTREL_INPUT( H, osfpHwConfig ),
      VANTREL_INPUT( H, osfpHwConfigRt ), VANTREL_INPUT( H, smbusRequest ), VANTREL_INPUT( H, cmisXcvrStatus ),
      VANTREL_INPUT( H, cmisXcvrConfig ), VANTREL_INPUT( H, ethIntfStatusDir ), VANTREL_INPUT( H, ethIntfConfigDir ),
      VANTREL_INPUT( H, intfXcvrStatusDir ), VANTREL_INPUT( H, xcvrAgentRelluReloadStatus ),
      VANTREL_INPUT( H, capabilitiesDir ), VANTREL_INPUT( H, phyAutonegStatusDir ),
      VANTREL_INPUT( H, xcvrEthPhyIntfSeqStatusCbDir ), VANTREL_INPUT( H, xgc ), VANTREL_INPUT( H, qsfpXcvrStatus ),
      VANTREL_INPUT( H, qsfpXcvrConfig ), VANTREL_INPUT( H, overheatCauseStatus ),
      VANTREL_INPUT( H, xcvrPowerUnsupportedCause ), VANTREL_INPUT( H, domFallbackThresholdDir ),
      VANTREL_INPUT( H, adapterStatus ), VANTREL_INPUT( H, ubokDesc ), VANTREL_INPUT( H, lineSystemStatusDir ),
      VANTREL_INPUT( H, sliceModelName ), VANTREL_INPUT( H, tuningExceptionData ) );
   return in;
}

auto const & qsfpToSfpInputs() {
   using H = Moduvar::QsfpToSfpSwizzlerHandles;
   static auto const in = inputsOf(
      VANTREL_INPUT( H, name ), VANTREL_INPUT( H, qsfpHwStatus ), VANTREL_INPUT( H, qsfpHwConfig ),
      VANTREL_INPUT( H, smbusRequest ), VANTREL_INPUT( H, clock ), VANTREL_INPUT( H, qsfpXcvrStatus ),
      VANTREL_INPUT( H, qsfpXcvrConfig ), VANTREL_INPUT( H, ethIntfStatusDir ), VANTREL_INPUT( H, ethIntfConfigDir ),
      VANTREL_INPUT( H, intfXcvrStatusDir ), VANTREL_INPUT( H, relluRestart ), VANTREL_INPUT( H, capabilitiesDir ),
      VANTREL_INPUT( H, phyAutonegStatusDir ), VANTREL_INPUT( H, xcvrEthPhyIntfSeqStatusCbDir ),
      VANTREL_INPUT( H, xgc ), VANTREL_INPUT( H, sfpXcvrStatus ), VANTREL_INPUT( H, sfpXcvrConfig ),
      VANTREL_INPUT( H, xcvrPowerUnsupportedCause ), VANTREL_INPUT( H, adapterStatus ),
      VANTREL_INPUT( H, smbusUbokDesc ) );
   return in;
}

#undef VANTREL_INPUT

template< class T >
Vyr::Value handleValue( Vyr::Ptr< T > const & p ) {
   return Vyr::ValueTraits< Vyr::Ptr< T > >::to( p );
}

} // namespace

Vyr::Args cmisToQsfpAdapterArgs( Moduvar::OsfpToQsfpSwizzlerHandles const & h ) { return osfpToQsfpInputs().args( h ); }

Vyr::Args qsfpToSfpAdapterArgs( Moduvar::QsfpToSfpSwizzlerHandles const & h ) { return qsfpToSfpInputs().args( h ); }

namespace {
// An adapter is built over the slot's transceiver entities: a call from
// outside without them is refused, like one whose arguments do not fit.
void require( bool met, char const * op, char const * what ) {
   if ( !met ) throw Vyr::Args::ArgError( std::string( op ) + ": " + what );
}
} // namespace

void XcvrAdapterCreatorSm::registerOps( Vyr::TypeRegistrar< XcvrAdapterCreatorSm > & type ) {
   using C = XcvrAdapterCreatorSm;
   type.op( "cmisToQsfpAdapterIs", osfpToQsfpInputs().signature(), []( C & c, Vyr::Args const & a ) {
      auto h = osfpToQsfpInputs().of( a );
      require( bool( h.cmisXcvrStatus ), "cmisToQsfpAdapterIs", "no cmisXcvrStatus" );
      require( bool( h.qsfpXcvrStatus ), "cmisToQsfpAdapterIs", "no qsfpXcvrStatus" );
      return handleValue( c.cmisToQsfpAdapterIs( std::move( h ) ) );
   } );
   type.op( "qsfpToSfpAdapterIs", qsfpToSfpInputs().signature(), []( C & c, Vyr::Args const & a ) {
      auto h = qsfpToSfpInputs().of( a );
      require( bool( h.qsfpXcvrStatus ), "qsfpToSfpAdapterIs", "no qsfpXcvrStatus" );
      return handleValue( c.qsfpToSfpAdapterIs( std::move( h ) ) );
   } );
   using HwStatus = Vyr::Ptr< Moduvar::CmisHwAgnosticControllerStatus const >;
   using HwConfigRt = Vyr::Ptr< Moduvar::CmisHwAgnosticControllerConfig >;
   using SfpHwStatus = Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus >;
   using SfpHwConfig = Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig >;
   using CmisStatus = Vyr::Ptr< Xcvr::CmisStatus >;
   using CmisConfig = Vyr::Ptr< Xcvr::CmisConfig const >;
   using SfpStatus = Vyr::Ptr< Xcvr::SfpNewStatus >;
   using SfpConfig = Vyr::Ptr< Xcvr::SfpConfig >;
   type.op( "cmisToSfpAdapterIs",
            { Vyr::param< std::string >( "name" ), Vyr::param< HwStatus >( "cmisHwStatus" ),
              Vyr::param< HwConfigRt >( "cmisHwConfigRt" ), Vyr::param< SfpHwStatus >( "sfpHwStatus" ),
              Vyr::param< SfpHwConfig >( "sfpHwConfig" ), Vyr::param< CmisStatus >( "cmisXcvrStatus" ),
              Vyr::param< CmisConfig >( "cmisXcvrConfig" ), Vyr::param< SfpStatus >( "sfpXcvrStatus" ),
              Vyr::param< SfpConfig >( "sfpXcvrConfig" ) },
            []( C & c, Vyr::Args const & a ) {
               auto const cmis = a.as< CmisStatus >( 5 );
               require( bool( cmis ), "cmisToSfpAdapterIs", "no cmisXcvrStatus" );
               require( bool( a.as< SfpStatus >( 7 ) ), "cmisToSfpAdapterIs", "no sfpXcvrStatus" );
               require( bool( a.as< SfpConfig >( 8 ) ), "cmisToSfpAdapterIs", "no sfpXcvrConfig" );
               // Only a DSFP cage or an SFP-DD one (with its SFP-DD status) carries an SFP.
               bool const cage = cmis->xcvrType() == Xcvr::XcvrType::dsfp ||
                                 ( cmis->xcvrType() == Xcvr::XcvrType::sfpDd &&
                                   dynamic_cast< Xcvr::SfpDdStatus const * >( cmis.ptr() ) );
               require( cage, "cmisToSfpAdapterIs", "cmisXcvrStatus is no DSFP or SFP-DD status" );
               return handleValue( c.cmisToSfpAdapterIs(
                  a.str( 0 ), a.as< HwStatus >( 1 ), a.as< HwConfigRt >( 2 ), a.as< SfpHwStatus >( 3 ),
                  a.as< SfpHwConfig >( 4 ), a.as< CmisStatus >( 5 ), a.as< CmisConfig >( 6 ),
                  a.as< SfpStatus >( 7 ), a.as< SfpConfig >( 8 ) ) );
            } );
   type.op( "cmisToQsfpAdapterDel", []( C & c, Vyr::Args const & ) { return handleValue( c.cmisToQsfpAdapterDel() ); } );
   type.op( "cmisToSfpAdapterDel", []( C & c, Vyr::Args const & ) { return handleValue( c.cmisToSfpAdapterDel() ); } );
   type.op( "qsfpToSfpAdapterDel", []( C & c, Vyr::Args const & ) { return handleValue( c.qsfpToSfpAdapterDel() ); } );
}

namespace {
Vyr::TypeRegistrar< XcvrAdapterCreatorConfig > cfgType( "XcvrAdapterCreatorConfig",
                                                        "Zumb::GenerationEntity" );
Vyr::TypeRegistrar< XcvrAdapterCreatorConfigDir > dirType( "XcvrAdapterCreatorConfigDir" );
Vyr::TypeRegistrar< XcvrAdapterCreatorSm > creatorType( "Moduvar::XcvrAdapterCreatorSm" );
[[maybe_unused]] bool const creatorOps = ( XcvrAdapterCreatorSm::registerOps( creatorType ), true );
} // namespace

// The reflected fields' visits of the classes declared in XcvrAdapterCreatorSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
VYR_FIELDS_VISIT( XcvrAdapterCreatorConfig, ADAPTER_CREATOR_CONFIG_FIELDS )
VYR_FIELDS_VISIT( XcvrAdapterCreatorConfigDir, ADAPTER_CREATOR_CONFIG_DIR_FIELDS )
