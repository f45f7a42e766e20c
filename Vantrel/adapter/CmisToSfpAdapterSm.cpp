#include "Vantrel/adapter/CmisToSfpAdapterSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "ModuvarSm" );
} // namespace

// ---------------------------------------------------------------- reactors

class CmisToSfpHardwareConverter::VyrPinStatus
      : public Vantrel::AgentReactor< CmisToSfpHardwareConverter, CmisHwAgnosticControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      bool const mode = attr == Attr::operationalMode;
      // An SFP-DD cage also hands on its signal and pin levels.
      bool const pins = attr == Attr::txFault || attr == Attr::rxLos || attr == Attr::speed1 ||
                        attr == Attr::speed2 || attr == Attr::txDisable || attr == Attr::rxLosChanges ||
                        attr == Attr::txFaultChanges;
      if ( mode || ( pins && owner()->sfpDd() ) ) owner()->handlePinStatus();
   }
};

class CmisToSfpHardwareConverter::VyrSfpHwConfig
      : public Vantrel::AgentReactor< CmisToSfpHardwareConverter, Hardware::Moduvar::SfpPlusControllerConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      bool const mode = attr == Attr::operationalMode;
      bool const pins = attr == Attr::txDisable || attr == Attr::as0 || attr == Attr::as1;
      if ( mode || ( pins && owner()->sfpDd() ) ) owner()->handleSfpHwConfig();
   }
};

class CmisToSfpHardwareConverter::VyrSfpXcvrStatus
      : public Vantrel::AgentReactor< CmisToSfpHardwareConverter, Xcvr::SfpNewStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence || attr == Attr::generationId || attr == Attr::xcvrStats ||
           attr == Attr::xcvrState ) {
         owner()->handleSfpXcvrStatus();
      }
   }
};

// ---------------------------------------------------------------- converter

CmisToSfpHardwareConverter::CmisToSfpHardwareConverter( CmisToSfpConverterHandles h, bool sfpDd )
      : h_( std::move( h ) ), sfpDd_( sfpDd ) {
   if ( h_.cmisHwStatus ) name_ = h_.cmisHwStatus->name();
   if ( h_.sfpHwConfig ) vyrSfpHwConfig_ = std::make_unique< VyrSfpHwConfig >( h_.sfpHwConfig, this );
   if ( h_.sfpXcvrStatus ) vyrSfpXcvrStatus_ = std::make_unique< VyrSfpXcvrStatus >( h_.sfpXcvrStatus, this );
}

CmisToSfpHardwareConverter::~CmisToSfpHardwareConverter() {
   vyrDoZombieReactors( true );
   if ( vyrPinStatus_ ) vyrPinStatus_->ownerIs( nullptr );
   if ( vyrSfpHwConfig_ ) vyrSfpHwConfig_->ownerIs( nullptr );
   if ( vyrSfpXcvrStatus_ ) vyrSfpXcvrStatus_->ownerIs( nullptr );
}

void CmisToSfpHardwareConverter::hasNotificationActiveIs( bool on ) {
   PtrInterface::hasNotificationActiveIs( on );
   if ( vyrPinStatus_ ) vyrPinStatus_->hasNotificationActiveIs( on );
   if ( vyrSfpHwConfig_ ) vyrSfpHwConfig_->hasNotificationActiveIs( on );
   if ( vyrSfpXcvrStatus_ ) vyrSfpXcvrStatus_->hasNotificationActiveIs( on );
}

void CmisToSfpHardwareConverter::vyrDoZombieReactors( bool z ) {
   if ( !z ) return;
   for ( Vyr::NotifieeConst * r : { static_cast< Vyr::NotifieeConst * >( vyrPinStatus_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrSfpHwConfig_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrSfpXcvrStatus_.get() ) } ) {
      if ( !r ) continue;
      r->isZombieIs( true );
      r->hasNotificationActiveIs( false );
   }
}

std::string CmisToSfpHardwareConverter::laneZeroIntf() const {
   // A slot without its transceiver configuration has no interface names:
   // the nested lane 0 is nameless, which the SFP controller copes with.
   return h_.cmisXcvrConfig ? h_.cmisXcvrConfig->intfName( 0 ).value_or( std::string() ) : std::string();
}

void CmisToSfpHardwareConverter::handleInitialized( std::unique_ptr< VyrPinStatus > pinStatusReactor ) {
   vyrPinStatus_ = std::move( pinStatusReactor );
   VTRACE( tr, 0, "void Moduvar::CmisToSfpHardwareConverter::handleInitialized() {}",
           h_.cmisXcvrStatus ? h_.cmisXcvrStatus->name() : std::string() );
   if ( h_.sfpXcvrConfig ) h_.sfpXcvrConfig->intfNameIs( 0, laneZeroIntf() );
   handleSfpXcvrStatus();
   // The SFP controller sees a module in the cage for as long as the
   // adapter lives: the CMIS controller answers for presence.
   if ( h_.sfpHwStatus ) h_.sfpHwStatus->presenceStatusIs( Hardware::Moduvar::SfpModuleAbsentStatus{ false, 0 } );
   handlePinStatus();
   handleSfpHwConfig();
}

void CmisToSfpHardwareConverter::handlePinStatus() {
   if ( !h_.cmisHwStatus || !h_.sfpHwStatus || !h_.sfpHwConfig ) return;
   auto const & c = *h_.cmisHwStatus;
   auto & s = *h_.sfpHwStatus;
   if ( !sfpDd_ ) {
      VTRACE( tr, 8, "void Moduvar::DsfpToSfpHardwareConverter::handleCmisHwStatus() {} updating CMIS ctrl "
              "status operationalMode to{}", laneZeroIntf(), unsigned( c.operationalMode() ) );
      s.operationalModeIs( c.operationalMode() );
      h_.sfpHwConfig->operationalModeIs( c.operationalMode() );
      return;
   }
   VTRACE( tr, 8, "void Moduvar::SfpDdToSfpHardwareConverter::handleSfpDdHwStatus()  Updating SFP status object "
           "for {} to  Operational Mode: {} RX LOS: {} RX LOS Status Changes: {} TX Fault: {} TX Fault Status "
           "Changes: {} TX Disable: {} AS0: {} AS1: {}",
           laneZeroIntf(), unsigned( c.operationalMode() ), c.rxLos(), c.rxLosChanges(), c.txFault(),
           c.txFaultChanges(), c.txDisable(), c.speed1(), c.speed2() );
   s.operationalModeIs( c.operationalMode() );
   h_.sfpHwConfig->operationalModeIs( c.operationalMode() );
   s.rxLosStatusIs( Hardware::Moduvar::SfpRxLosStatus{ c.rxLos(), c.rxLosChanges() } );
   s.txFaultStatusIs( Hardware::Moduvar::SfpTxFaultStatus{ c.txFault(), c.txFaultChanges() } );
   s.txDisableIs( c.txDisable() );
   s.as0Is( c.speed1() );
   s.as1Is( c.speed2() );
}

void CmisToSfpHardwareConverter::handleSfpHwConfig() {
   if ( !h_.sfpHwConfig || !h_.cmisHwConfig ) return;
   auto const & n = *h_.sfpHwConfig;
   auto & pins = *h_.cmisHwConfig;
   if ( !sfpDd_ ) {
      VTRACE( tr, 8, "void Moduvar::DsfpToSfpHardwareConverter::handleSfpHwConfig() {} updating CMIS ctrl config "
              "operationalMode to{}", laneZeroIntf(), unsigned( n.operationalMode() ) );
      pins.operationalModeIs( n.operationalMode() );
      return;
   }
   VTRACE( tr, 8, "void Moduvar::SfpDdToSfpHardwareConverter::handleSfpHwConfig()  Issuing configuration change "
           "for {} to  Operational Mode: {} TX Disable: {} AS0: {} AS1: {}",
           laneZeroIntf(), unsigned( n.operationalMode() ), n.txDisable(), n.as0(), n.as1() );
   pins.operationalModeIs( n.operationalMode() );
   pins.txDisableIs( n.txDisable() );
   pins.speed1Is( n.as0() );
   pins.speed2Is( n.as1() );
}

namespace {
// What the SFP module's status says of its capabilities, as the slot's
// status records them: one lane, host and line side, tunable as its A0h
// memory says (the SFP status keeps no record of its own).
Xcvr::Capabilities sfpCapabilities( Xcvr::SfpNewStatus const & n ) {
   Xcvr::Capabilities c;
   c.maxChannels = 1;
   c.lineSideChannels = 1;
   c.frequencyTunable = n.isTunable();
   return c;
}
} // namespace

// The module's identity as the SFP controller decoded it. The slot's
// detected media type is a CMIS media-type code, and none of those names an
// SFP module's media: it is left unknown, so that nothing of a module the
// cage held before stays; the SFP's media (detected or overridden) is the
// slot's media type text.
void CmisToSfpHardwareConverter::copyIdpromContents() {
   auto const & n = *h_.sfpXcvrStatus;
   auto & c = *h_.cmisXcvrStatus;
   c.vendorInfoIs( n.vendorInfo() );
   c.capabilitiesIs( sfpCapabilities( n ) );
   c.detectedMediaTypeIs( static_cast< std::uint8_t >( Xcvr::MediaType::mediaTypeUnknown ) );
   c.mediaTypeIs( n.mediaType() );
}

void CmisToSfpHardwareConverter::handleSfpXcvrStatus() {
   if ( !h_.sfpXcvrStatus || !h_.cmisXcvrStatus ) return;
   auto const & n = *h_.sfpXcvrStatus;
   auto & c = *h_.cmisXcvrStatus;
   c.xcvrStateIs( n.xcvrState() );
   c.xcvrStatsIs( n.xcvrStats() );
   // The SFP module's one lane is the cage's lane 0.
   c.laneStatsIs( 0, n.laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ) );
   copyIdpromContents();
   if ( n.presence() != Xcvr::XcvrPresence::xcvrPresenceUnknown ) c.presenceIs( n.presence() );
   c.presenceChangesIs( n.presenceChanges() );
   c.lastPresenceChangeIs( n.lastPresenceChange() );
   VTRACE( tr, 8, "void Moduvar::{}ToSfpHardwareConverter::handleSfpXcvrStatus()  setting SFP status generationId "
           "for {} to {}", sfpDd_ ? "SfpDd" : "Dsfp", laneZeroIntf(), n.generationId() );
   // Last: a watcher of the generation finds the rest in place.
   c.generationIdIs( n.generationId() );
}

class DsfpToSfpHardwareConverter::VyrCmisHwStatus final : public CmisToSfpHardwareConverter::VyrPinStatus {
 public:
   using VyrPinStatus::VyrPinStatus;
};

class SfpDdToSfpHardwareConverter::VyrSfpDdHwStatus final : public CmisToSfpHardwareConverter::VyrPinStatus {
 public:
   using VyrPinStatus::VyrPinStatus;
};

namespace {
template< class T >
void readOnlyField( Vyr::FieldVisitor & v, std::string_view name, T const & x ) {
   Vyr::ReadOnlyRef< T > r( x );
   v.field( name, r );
}
} // namespace

void CmisToSfpHardwareConverter::visitHandles( Vyr::FieldVisitor & v, CageNames const & names ) {
   readOnlyField( v, names.hwStatus, h_.cmisHwStatus );
   readOnlyField( v, names.hwConfig, h_.cmisHwConfig );
   readOnlyField( v, "sfpHwStatus", h_.sfpHwStatus );
   readOnlyField( v, "sfpHwConfig", h_.sfpHwConfig );
   readOnlyField( v, names.xcvrStatus, h_.cmisXcvrStatus );
   readOnlyField( v, names.xcvrConfig, h_.cmisXcvrConfig );
   readOnlyField( v, "sfpXcvrStatus", h_.sfpXcvrStatus );
   readOnlyField( v, "sfpXcvrConfig", h_.sfpXcvrConfig );
   readOnlyField( v, "name", name_ );
}

DsfpToSfpHardwareConverter::DsfpToSfpHardwareConverter( CmisToSfpConverterHandles h )
      : CmisToSfpHardwareConverter( std::move( h ), false ) {
   handleInitialized( cmisHwStatus() ? std::make_unique< VyrCmisHwStatus >( cmisHwStatus(), this ) : nullptr );
}

void DsfpToSfpHardwareConverter::visitFields( Vyr::FieldVisitor & v ) {
   visitHandles( v, { "cmisHwStatus", "cmisHwConfig", "cmisXcvrStatus", "cmisXcvrConfig" } );
}

Vyr::Ptr< DsfpToSfpHardwareConverter > DsfpToSfpHardwareConverter::DsfpToSfpHardwareConverterIs(
   CmisToSfpConverterHandles h ) {
   auto c = Vyr::make< DsfpToSfpHardwareConverter >( std::move( h ) );
   c->hasNotificationActiveIs( true );
   return c;
}

SfpDdToSfpHardwareConverter::SfpDdToSfpHardwareConverter( CmisToSfpConverterHandles h )
      : CmisToSfpHardwareConverter( std::move( h ), true ) {
   handleInitialized( sfpDdHwStatus() ? std::make_unique< VyrSfpDdHwStatus >( sfpDdHwStatus(), this ) : nullptr );
}

Vyr::Ptr< Xcvr::SfpDdStatus > SfpDdToSfpHardwareConverter::sfpDdXcvrStatus() const {
   return Vyr::ptrCast< Xcvr::SfpDdStatus >( handles().cmisXcvrStatus );
}

void SfpDdToSfpHardwareConverter::visitFields( Vyr::FieldVisitor & v ) {
   // The slot's status under the twin's name, as the handle it holds.
   visitHandles( v, { "sfpDdHwStatus", "sfpDdHwConfig", "sfpDdXcvrStatus", "sfpDdXcvrConfig" } );
}

Vyr::Ptr< SfpDdToSfpHardwareConverter > SfpDdToSfpHardwareConverter::SfpDdToSfpHardwareConverterIs(
   CmisToSfpConverterHandles h ) {
   auto c = Vyr::make< SfpDdToSfpHardwareConverter >( std::move( h ) );
   c->hasNotificationActiveIs( true );
   return c;
}

// ---------------------------------------------------------------- adapter

CmisToSfpAdapter::CmisToSfpAdapter( std::string const & name,
                                    Vyr::Ptr< CmisHwAgnosticControllerStatus const > cmisHwStatus,
                                    Vyr::Ptr< CmisHwAgnosticControllerConfig > cmisHwConfigRt,
                                    Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus,
                                    Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig,
                                    Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus,
                                    Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig,
                                    Vyr::Ptr< Xcvr::SfpNewStatus > sfpXcvrStatus,
                                    Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig )
      : name_( name ), cmisHwStatus_( std::move( cmisHwStatus ) ), cmisHwConfigRt_( std::move( cmisHwConfigRt ) ),
        sfpHwStatus_( std::move( sfpHwStatus ) ), sfpHwConfig_( std::move( sfpHwConfig ) ),
        cmisXcvrStatus_( std::move( cmisXcvrStatus ) ), cmisXcvrConfig_( std::move( cmisXcvrConfig ) ),
        sfpXcvrStatus_( std::move( sfpXcvrStatus ) ), sfpXcvrConfig_( std::move( sfpXcvrConfig ) ) {
   handleInitialized();
}

CmisToSfpAdapter::~CmisToSfpAdapter() {
   handleDel();
   dsfpToSfpHardwareConverterDel();
   sfpDdToSfpHardwareConverterDel();
}

Vyr::Ptr< CmisToSfpAdapter > CmisToSfpAdapter::CmisToSfpAdapterIs(
   std::string const & name, Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & cmisHwStatus,
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & cmisHwConfigRt,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig,
   Vyr::Ptr< Xcvr::CmisStatus > const & cmisXcvrStatus, Vyr::Ptr< Xcvr::CmisConfig const > const & cmisXcvrConfig,
   Vyr::Ptr< Xcvr::SfpNewStatus > const & sfpXcvrStatus, Vyr::Ptr< Xcvr::SfpConfig > const & sfpXcvrConfig ) {
   auto a = Vyr::make< CmisToSfpAdapter >( name, cmisHwStatus, cmisHwConfigRt, sfpHwStatus, sfpHwConfig,
                                          cmisXcvrStatus, cmisXcvrConfig, sfpXcvrStatus, sfpXcvrConfig );
   a->hasNotificationActiveIs( true );
   return a;
}

Vyr::Ptr< CmisToSfpAdapter > cmisToSfpAdapterFactory(
   std::string const & name, Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & cmisHwStatus,
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & cmisHwConfigRt,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig,
   Vyr::Ptr< Xcvr::CmisStatus > const & cmisXcvrStatus, Vyr::Ptr< Xcvr::CmisConfig const > const & cmisXcvrConfig,
   Vyr::Ptr< Xcvr::SfpNewStatus > const & sfpXcvrStatus, Vyr::Ptr< Xcvr::SfpConfig > const & sfpXcvrConfig ) {
   return CmisToSfpAdapter::CmisToSfpAdapterIs( name, cmisHwStatus, cmisHwConfigRt, sfpHwStatus, sfpHwConfig,
                                                cmisXcvrStatus, cmisXcvrConfig, sfpXcvrStatus, sfpXcvrConfig );
}

void CmisToSfpAdapter::hasNotificationActiveIs( bool on ) {
   PtrInterface::hasNotificationActiveIs( on );
   if ( dsfp_ ) dsfp_->hasNotificationActiveIs( on );
   if ( sfpDd_ ) sfpDd_->hasNotificationActiveIs( on );
}

void CmisToSfpAdapter::handleInitialized() {
   VANTREL_ASSERT( cmisXcvrStatus_ && sfpXcvrStatus_ && sfpXcvrConfig_,
                   "cmisXcvrStatus && sfpXcvrStatus && sfpXcvrConfig" );
   auto const type = cmisXcvrStatus_->xcvrType();
   VTRACE( tr, 8, "void Moduvar::CmisToSfpAdapter::handleInitialized() {} slotType: {} genId: {}",
           cmisXcvrStatus_->name(), toString( type ), cmisXcvrStatus_->generationId() );
   sfpXcvrStatus_->generationIdIs( cmisXcvrStatus_->generationId() );
   sfpXcvrStatus_->presenceIs( cmisXcvrStatus_->presence() );
   bool pins = false;
   CmisToSfpConverterHandles h{ cmisHwStatus_, cmisHwConfigRt_, sfpHwStatus_,    sfpHwConfig_,
                                cmisXcvrStatus_, cmisXcvrConfig_, sfpXcvrStatus_, sfpXcvrConfig_ };
   if ( type == Xcvr::XcvrType::sfpDd ) {
      VANTREL_ASSERT( dynamic_cast< Xcvr::SfpDdStatus * >( cmisXcvrStatus_.ptr() ), "sfpDdXcvrStatus" );
      sfpDdToSfpHardwareConverterIs( std::move( h ) );
      pins = true;
   } else if ( type == Xcvr::XcvrType::dsfp ) {
      dsfpToSfpHardwareConverterIs( std::move( h ) );
   } else {
      VANTREL_ASSERT( false, "Unsupported slot type" );
   }
   // The slot's status speaks for the SFP module now: the all-warm check
   // reads the SFP controller's status.
   cmisXcvrStatus_->typeInUseIs( Xcvr::XcvrType::sfpPlus );
   cmisXcvrStatus_->statusInUseIs( sfpXcvrStatus_ );
   // What the cage carries as pins; the SFP controller uses the module's
   // soft signals for the others.
   auto caps = sfpXcvrConfig_->sfpSlotCapabilities();
   caps.txDisablePin = pins ? 1 : 0;
   caps.txFaultPin = 0;
   caps.rxLosPin = pins ? 1 : 0;
   sfpXcvrConfig_->sfpSlotCapabilitiesIs( caps );
}

void CmisToSfpAdapter::handleDel() {
   VTRACE( tr, 8, "void Moduvar::CmisToSfpAdapter::handleDel() {}",
           cmisXcvrStatus_ ? cmisXcvrStatus_->name() : std::string() );
   if ( !cmisXcvrStatus_ ) return;
   if ( cmisXcvrStatus_->statusInUse().ptr() == sfpXcvrStatus_.ptr() ) cmisXcvrStatus_->statusInUseIs( nullptr );
   cmisXcvrStatus_->typeInUseIs( cmisXcvrStatus_->xcvrType() );
   if ( nestedEntitiesKept_ ) return;
   cmisXcvrStatus_->sfpStatusDel();
   cmisXcvrStatus_->sfpConfigDel();
}

Vyr::Ptr< DsfpToSfpHardwareConverter > CmisToSfpAdapter::dsfpToSfpHardwareConverterIs(
   CmisToSfpConverterHandles h ) {
   if ( dsfp_ && dsfp_->handles() == h ) return dsfp_;
   auto fresh = DsfpToSfpHardwareConverter::DsfpToSfpHardwareConverterIs( std::move( h ) );
   dsfpToSfpHardwareConverterDel();
   dsfp_ = fresh;
   return dsfp_;
}

Vyr::Ptr< SfpDdToSfpHardwareConverter > CmisToSfpAdapter::sfpDdToSfpHardwareConverterIs(
   CmisToSfpConverterHandles h ) {
   if ( sfpDd_ && sfpDd_->handles() == h ) return sfpDd_;
   auto fresh = SfpDdToSfpHardwareConverter::SfpDdToSfpHardwareConverterIs( std::move( h ) );
   sfpDdToSfpHardwareConverterDel();
   sfpDd_ = fresh;
   return sfpDd_;
}

Vyr::Ptr< DsfpToSfpHardwareConverter > CmisToSfpAdapter::dsfpToSfpHardwareConverterDel() {
   auto c = std::move( dsfp_ );
   dsfp_ = nullptr;
   if ( c ) c->hasNotificationActiveIs( false );
   return c;
}

Vyr::Ptr< SfpDdToSfpHardwareConverter > CmisToSfpAdapter::sfpDdToSfpHardwareConverterDel() {
   auto c = std::move( sfpDd_ );
   sfpDd_ = nullptr;
   if ( c ) c->hasNotificationActiveIs( false );
   return c;
}

void CmisToSfpAdapter::visitFields( Vyr::FieldVisitor & v ) {
   readOnlyField( v, "name", name_ );
   readOnlyField( v, "cmisHwStatus", cmisHwStatus_ );
   readOnlyField( v, "cmisHwConfigRt", cmisHwConfigRt_ );
   readOnlyField( v, "sfpHwStatus", sfpHwStatus_ );
   readOnlyField( v, "sfpHwConfig", sfpHwConfig_ );
   readOnlyField( v, "cmisXcvrStatus", cmisXcvrStatus_ );
   readOnlyField( v, "cmisXcvrConfig", cmisXcvrConfig_ );
   readOnlyField( v, "sfpXcvrStatus", sfpXcvrStatus_ );
   readOnlyField( v, "sfpXcvrConfig", sfpXcvrConfig_ );
   readOnlyField( v, "dsfpToSfpHardwareConverter", dsfp_ );
   readOnlyField( v, "sfpDdToSfpHardwareConverter", sfpDd_ );
}

namespace {
// The converters' handlers by name; their handles are read as attributes.
Vyr::TypeRegistrar< DsfpToSfpHardwareConverter > dsfpType( "Moduvar::DsfpToSfpHardwareConverter" );
[[maybe_unused]] bool const dsfpOps =
   ( dsfpType.op( "handleCmisHwStatus", []( DsfpToSfpHardwareConverter & c, Vyr::Args const & ) { c.handleCmisHwStatus(); } )
        .op( "handleSfpHwConfig", []( DsfpToSfpHardwareConverter & c, Vyr::Args const & ) { c.handleSfpHwConfig(); } )
        .op( "handleSfpXcvrStatus", []( DsfpToSfpHardwareConverter & c, Vyr::Args const & ) { c.handleSfpXcvrStatus(); } ),
     true );
Vyr::TypeRegistrar< SfpDdToSfpHardwareConverter > sfpDdType( "Moduvar::SfpDdToSfpHardwareConverter" );
[[maybe_unused]] bool const sfpDdOps =
   ( sfpDdType.op( "handleSfpDdHwStatus", []( SfpDdToSfpHardwareConverter & c, Vyr::Args const & ) { c.handleSfpDdHwStatus(); } )
        .op( "handleSfpHwConfig", []( SfpDdToSfpHardwareConverter & c, Vyr::Args const & ) { c.handleSfpHwConfig(); } )
        .op( "handleSfpXcvrStatus", []( SfpDdToSfpHardwareConverter & c, Vyr::Args const & ) { c.handleSfpXcvrStatus(); } ),
     true );
Vyr::TypeRegistrar< CmisToSfpAdapter > adapterType( "Moduvar::CmisToSfpAdapter" );
} // namespace

} // namespace Moduvar
