#include "Vantrel/adapter/OsfpSwizzlerSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "ModuvarSm" );
using Oper = OsfpOper::OsfpOperation;

[[maybe_unused]] OsfpSubSmRegistrar const registrar(
   OsfpOperSmType::swizzlerSm, []( OsfpSubSmArgs const & a ) -> Vyr::Ptr< OsfpBaseSm > {
      auto req = a.requests.empty() ? Vyr::Ptr< Hardware::UbokRequest >() : a.requests.front();
      auto status = a.ocsd ? a.ocsd->adapterStatus() : Vyr::Ptr< Xcvr::XcvrAdapterStatus const >();
      return CmisSwizzlerSm::CmisSwizzlerSmIs( a.ocsd, a.ctrlSm, req, status );
   } );
} // namespace

CmisSwizzlerSm::CmisSwizzlerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                                Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
                                Vyr::Ptr< Xcvr::XcvrAdapterStatus const > const & adapterStatus )
      : OsfpBaseSm( ocsd, ctrlSm ), smbusRequest_( smbusRequest ), adapterStatus_( adapterStatus ) {
   handleInitialized();
   typeIs( OsfpOperSmType::swizzlerSm );
}

CmisSwizzlerSm::~CmisSwizzlerSm() {
   vyrDoZombieReactors( true );
   osfpToQsfpSwizzlerDel();
}

Vyr::Ptr< CmisSwizzlerSm > CmisSwizzlerSm::CmisSwizzlerSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > const & adapterStatus ) {
   auto sm = Vyr::make< CmisSwizzlerSm >( ocsd, ctrlSm, smbusRequest, adapterStatus );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void CmisSwizzlerSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( osfpToQsfpSwizzler_ ) osfpToQsfpSwizzler_->hasNotificationActiveIs( on );
}

Vyr::Ptr< Xcvr::CmisStatus > CmisSwizzlerSm::xcvrStatus() const {
   auto r = ocsd();
   return r ? r->xcvrStatus() : Vyr::Ptr< Xcvr::CmisStatus >();
}

Vyr::Ptr< Xcvr::CmisConfig const > CmisSwizzlerSm::xcvrConfig() const {
   auto r = ocsd();
   return r ? r->xcvrConfig() : Vyr::Ptr< Xcvr::CmisConfig const >();
}

std::string CmisSwizzlerSm::configName() const {
   auto const c = xcvrConfig();
   return c ? c->name() : std::string( name() );
}

bool CmisSwizzlerSm::handleInitialized() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ctrlSm() ) ctrlSm()->eventNotificationMaskedIs( false );
   return true;
}

bool CmisSwizzlerSm::qsfpRoad() const {
   auto const st = xcvrStatus();
   return st && st->qsfpStatus() && st->qsfpConfig();
}

bool CmisSwizzlerSm::qsfpDataRestored() const {
   auto const r = ocsd();
   bool const reload = r && r->relluReloadUnderway();
   auto const st = xcvrStatus();
   bool const kept = st && st->qsfpStatus();
   VTRACE( tr, 1, "{} qsfpDataRestored relluReloadUnderway: {}, qsfpStatus: {}", name(), reload, kept );
   return reload && kept;
}

void CmisSwizzlerSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ctrlSm() ) ctrlSm()->operDel( Oper::swizzler );
   setup();
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   st->adapterPresentIs( true );
   if ( qsfpRoad() ) {
      auto sw = osfpToQsfpSwizzlerIs();
      if ( auto const & q = sw ? sw->qsfpPlusCtrlSm() : Vyr::Ptr< QsfpPlusCtrlSm >() ) {
         auto const & san = ctrlSm() ? ctrlSm()->xcvrConfigCliSanitizerSm() : Vyr::Ptr< CmisCliConfigSanitizer >();
         q->xcvrConfigCliIs( san ? san->xcvrConfigCli() : Vyr::Ptr< Xcvr::XcvrConfigCli const >() );
         q->lineSystemCliConfigIs( san ? san->rawLineSystemCliConfig()
                                       : Vyr::Ptr< LineSystem::LineSystemCliConfig const >() );
      }
      return;
   }
   VANTREL_ASSERT( st->sfpStatus(), "xcvrStatus()->sfpStatus()" );
   VANTREL_ASSERT( st->sfpConfig(), "xcvrStatus()->sfpConfig()" );
   auto const cfg = ocsd()->adapterCreatorConfig();
   VANTREL_ASSERT( cfg, "adapterCreatorConfig" );
   // The type first: the creator acts on the generation.
   cfg->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   std::uint32_t const genId = cfg->generationId() + 1u;
   VTRACE( tr, 5, "Creating SFP adapter for {} adaptedXcvrType: {} genId: {}", name(),
           toString( cfg->adaptedXcvrType() ), genId );
   cfg->generationIs( genId, true );
}

void CmisSwizzlerSm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto * c = ctrlSm();
   if ( !c || exited_ ) return;
   if ( c->hasOper( Oper::modulePresenceChange ) ) {
      exit();
   } else if ( c->hasOper( Oper::diag ) || c->hasOper( Oper::diagPlus ) ) {
      c->operIs( Oper::swizzler, true );
      exit();
   }
}

void CmisSwizzlerSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( exited_ ) return;
   exited_ = true;
   auto const st = xcvrStatus();
   if ( qsfpRoad() || osfpToQsfpSwizzler_ ) {
      VTRACE( tr, 5, "virtual void Moduvar::CmisSwizzlerSm::exit() removing QSFP adapter for {}", name() );
      // Said before the adapter goes: its teardown then takes the nested
      // view away (an adapter let go with its controller keeps it).
      if ( st ) st->adapterPresentIs( false );
      osfpToQsfpSwizzlerDel();
   } else if ( auto const cfg = ocsd() ? ocsd()->adapterCreatorConfig() : nullptr ) {
      cfg->adaptedXcvrTypeIs( Xcvr::XcvrType::unknown );
      std::uint32_t const genId = cfg->generationId() + 1u;
      VTRACE( tr, 5, "Removing SFP adapter for {} adaptedXcvrType: {} genId: {}", name(),
              toString( cfg->adaptedXcvrType() ), genId );
      cfg->generationIs( genId, true );
   }
   // Nothing carries the cage's module any more: the next one is the
   // CMIS controller's to identify.
   if ( st ) st->adapterPresentIs( false );
   if ( ctrlSm() ) ctrlSm()->transition();
}

void CmisSwizzlerSm::setup() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   unsigned identifier = 0;
   bool identifierRead = false;
   if ( st->rawEeprom() ) {
      auto const raw = st->rawEeprom()->memory( Xcvr::CmisBankAndPage::lowerMemory() );
      if ( raw && !raw->empty() ) {
         identifier = ( *raw )[ 0 ];
         identifierRead = true;
      }
   }
   VTRACE( tr, 2, "void Moduvar::CmisSwizzlerSm::setup() {} identifier: {}", name(), identifier );
   if ( qsfpDataRestored() ) {
      st->qsfpConfigIs( configName() );
      initializeNestedQsfpConfigAndStatus();
      return;
   }
   auto const type = st->xcvrType();
   if ( type != Xcvr::XcvrType::dsfp && type != Xcvr::XcvrType::sfpDd ) {
      if ( st->qsfpStatus() ) {
         VTRACE( tr, 0, "{} nested QSFP objects already setup", name() );
         VANTREL_ASSERT( st->qsfpConfig(), "xcvrStatus()->qsfpConfig()" );
         return;
      }
      st->qsfpStatusIs( st->name() );
      st->qsfpConfigIs( configName() );
      // A removal still pending (the adapter of a run that a diagnostic
      // request interrupted) stays so: the controller's take-over check and
      // the EEPROM reader go by it, and only a cleared slot status ends it.
      initializeNestedQsfpConfigAndStatus();
      return;
   }
   // The slot type chose the SFP road; a module that says it is something
   // else is run as an SFP all the same, and said so.
   if ( identifierRead && identifier != Xcvr::Sff8024::idenSfp() && identifier != Xcvr::Sff8024::idenDwdmSfp() ) {
      VTRACE( tr, 0, "{} identifier {} is neither SFP nor DWDM-SFP; run as an SFP", name(), identifier );
   }
   if ( st->sfpStatus() ) {
      VTRACE( tr, 0, "{} nested SFP objects already setup", name() );
      VANTREL_ASSERT( st->sfpConfig(), "xcvrStatus()->sfpConfig()" );
      return;
   }
   st->sfpStatusIs( st->name() );
   st->sfpConfigIs( configName() );
   initializeNestedSfpConfigAndStatus();
}

void CmisSwizzlerSm::initializeNestedQsfpConfigAndStatus() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st && st->qsfpConfig(), "xcvrStatus()->qsfpConfig()" );
   VANTREL_ASSERT( st->qsfpStatus(), "xcvrStatus()->qsfpStatus()" );
   auto const cfg = xcvrConfig();
   auto const & qc = st->qsfpConfig();
   qc->xumIs( st->xum() );
   qc->extPhyPresentIs( cfg && cfg->extPhyPresent() );
   qc->thirdPtyTuningPolicyIs( 1 );
   for ( Xcvr::LaneId lane = 0; lane < OsfpToQsfpSwizzler::numQsfpLanes; ++lane ) {
      qc->rxOutputAmplitudeIs( lane, Xcvr::TuningValue::of( 2 ) );
      qc->rxOutputPreEmphasisIs( lane, Xcvr::TuningValue::of( 0 ) );
      qc->txInputEqualizationIs( lane, Xcvr::TuningValue::of( 0 ) );
   }
   auto const & qs = st->qsfpStatus();
   qs->xcvrConfigIs( qc );
   qs->swappabilityIs( Xcvr::XcvrSwappability::pluggable );
   qs->xgcIs( st->xgc() );
   qs->xumIs( st->xum() );
   qs->fruGenerationIdIs( st->fruGenerationId() );
   qs->inAdapterIs( true );
   qs->readyIs( true );
}

void CmisSwizzlerSm::initializeNestedSfpConfigAndStatus() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st && st->sfpConfig(), "xcvrStatus()->sfpConfig()" );
   VANTREL_ASSERT( st->sfpStatus(), "xcvrStatus()->sfpStatus()" );
   auto const cfg = xcvrConfig();
   auto const & sc = st->sfpConfig();
   sc->xumIs( st->xum() );
   sc->extPhyPresentIs( cfg && cfg->extPhyPresent() );
   auto const & ss = st->sfpStatus();
   ss->xcvrConfigIs( sc );
   ss->swappabilityIs( Xcvr::XcvrSwappability::pluggable );
   ss->xgcIs( st->xgc() );
   ss->xumIs( st->xum() );
   ss->fruGenerationIdIs( st->fruGenerationId() );
   // What the cage may feed the module.
   if ( auto const & hw = ocsd()->config() ) ss->maxPowerSupportedWIs( hw->maxPowerMilliwatts() / 1000.0 );
   ss->inAdapterIs( true );
   ss->swizzledIs( true );
   ss->readyIs( true );
}

Vyr::Ptr< OsfpToQsfpSwizzler > CmisSwizzlerSm::osfpToQsfpSwizzlerIs() {
   if ( osfpToQsfpSwizzler_ ) return osfpToQsfpSwizzler_;
   auto const r = ocsd();
   auto const st = xcvrStatus();
   OsfpToQsfpSwizzlerHandles h;
   h.name = name();
   h.osfpHwStatus = r->status();
   h.osfpHwConfig = r->config();
   h.osfpHwConfigRt = r->configRt();
   h.smbusRequest = smbusRequest_;
   h.cmisXcvrStatus = st;
   h.cmisXcvrConfig = r->xcvrConfig();
   h.ethIntfStatusDir = r->ethIntfStatusDir();
   h.ethIntfConfigDir = r->ethIntfConfigDir();
   h.intfXcvrStatusDir = r->intfXcvrStatusDir();
   h.xcvrAgentRelluReloadStatus = r->xcvrAgentRelluReloadStatus();
   h.capabilitiesDir = r->capabilitiesDir();
   h.phyAutonegStatusDir = r->phyAutonegStatusDir();
   h.xcvrEthPhyIntfSeqStatusCbDir = r->xcvrEthPhyIntfSeqStatusCbDir();
   h.xgc = r->xgc();
   h.qsfpXcvrStatus = st->qsfpStatus();
   h.qsfpXcvrConfig = st->qsfpConfig();
   h.overheatCauseStatus = r->xcvrOverheatCause();
   h.xcvrPowerUnsupportedCause = r->xcvrPowerUnsupportedCause();
   h.domFallbackThresholdDir = r->domFallbackThresholdDir();
   h.adapterStatus = adapterStatus_;
   h.ubokDesc = r->smbusUbokDesc();
   h.lineSystemStatusDir = r->lineSystemStatusDir();
   h.sliceModelName = r->sliceModelName();
   h.tuningExceptionData = r->tuningExceptionData();
   osfpToQsfpSwizzler_ = OsfpToQsfpSwizzler::OsfpToQsfpSwizzlerIs( std::move( h ) );
   return osfpToQsfpSwizzler_;
}

Vyr::Ptr< OsfpToQsfpSwizzler > CmisSwizzlerSm::osfpToQsfpSwizzlerDel() {
   auto sw = std::exchange( osfpToQsfpSwizzler_, nullptr );
   if ( sw ) sw->hasNotificationActiveIs( false );
   return sw;
}

} // namespace Moduvar
