// The configuration machine of a CMIS slot: entry, the reaction to new
// operations, retries and exit; transmitter disable and data-path
// deinitialisation; staged and active control sets; default tuning values,
// the coherent FEC status and configuration errors; the final transmitter
// and data-path power state.
#include "Vantrel/cmis/CmisConfigSm.h"
#include "Vantrel/cmis/OsfpMuxponderModeHelper.h"

#include "Vantrel/cmis/CmisConfigChain.h"
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/OsfpApSelHelper.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

namespace {

OsfpSubSmRegistrar const registrar( OsfpOperSmType::configSm, []( OsfpSubSmArgs const & a ) {
   VANTREL_ASSERT( a.requests.size() == 5, "five configSm requests" );
   return Vyr::Ptr< OsfpBaseSm >( CmisConfigSm::CmisConfigSmIs(
      a.ocsd, a.ctrlSm, a.requests[ 0 ], a.requests[ 1 ], a.requests[ 2 ], a.requests[ 3 ],
      a.requests[ 4 ] ) );
} );

constexpr std::uint8_t cmisVersion3 = 0x30;
constexpr std::uint8_t allLanes = 0xFF;

// Four bytes from the last to the first, as the deinitialisation timeout
// trace shows them.
std::string reversedHex( Pelin::Bytes const & b ) {
   std::string s;
   for ( auto it = b.rbegin(); it != b.rend(); ++it ) s += fmt::format( "{:02x}", *it );
   return s;
}


Pelin::Bytes bufBytes( Vyr::Ptr< Hal::Buf > const & buf ) {
   if ( !buf ) return {};
   Pelin::Bytes b = buf->data();
   b.resize( std::min< std::size_t >( b.size(), buf->length() ) );
   return b;
}

// Whether the cached page of area holds every byte the splice replaces; a
// page the EEPROM read never cached (or cached short) is not patched.
bool spliceFits( Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw, Xcvr::CmisRegAddr const & area,
                 std::size_t len ) {
   if ( !raw ) return false;
   auto const page = raw->memory( area.bankAndPage() );
   std::size_t const start = area.addr() >= 128 ? area.addr() - 128u : area.addr();
   return page && start + len <= page->size();
}

} // namespace

// Watches the deinitialisation poll's status and ends the poll step when
// its result changes.
class CmisConfigSm::VyrDeinitPollingStatus
      : public Vantrel::AgentReactor< CmisConfigSm, CmisStatePollingStatus > {
 public:
   VyrDeinitPollingStatus( Vyr::Ptr< CmisStatePollingStatus const > const & w, CmisConfigSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::result } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr != Attr::result ) return;
      owner()->handleDeinitPollingCompletion();
   }
};

// ---------------------------------------------------------------- construction

CmisConfigSm::CmisConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                            Request const & apSelRequest, Request const & activeControlSetRequest,
                            Request const & txDisableRequest,
                            Request const & dataPathPwrDownRequest,
                            Request const & txAndModulePwrFinalStateRequest )
      : OsfpStepSm( ocsd, ctrlSm ), apSelRequest_( apSelRequest ),
        activeControlSetRequest_( activeControlSetRequest ), txDisableRequest_( txDisableRequest ),
        dataPathPwrDownRequest_( dataPathPwrDownRequest ),
        txAndModulePwrFinalStateRequest_( txAndModulePwrFinalStateRequest ) {
   typeIs( OsfpOperSmType::configSm );
   // A child's own request is watched by the child.
   stepsIs( { { txDisableRequest_, [ this ] { handleTxDisableRequest(); },
                [ this ] { doTxDisable(); } },
              { dataPathPwrDownRequest_, [ this ] { handleDataPathPwrDownRequest(); },
                [ this ] { doDataPathPwrDown(); } },
              { apSelRequest_, [ this ] { handleApSelRequest(); },
                [ this ] { maybeConfigureApSel(); } },
              { activeControlSetRequest_, [ this ] { handleActiveControlSetRequest(); },
                [ this ] { readActiveControlSet(); } },
              { txAndModulePwrFinalStateRequest_,
                [ this ] { handleTxAndModulePwrFinalStateRequest(); },
                [ this ] { doSetTxAndModulePwrFinalState(); } } } );
   auto const st = xcvrStatus();
   eepromManagerIs( st ? Pelin::String( st->name() ) : Pelin::String(),
                    st ? st->xcvrType() : Xcvr::XcvrType::unknown,
                    st ? st->rawEeprom() : nullptr, st ? st->eepromContents() : nullptr );
   dataPathInitTimer_ = std::make_unique< Vyr::ClockReactor< CmisConfigSm > >(
      ctrlSm ? ctrlSm->clock() : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ),
      this, &CmisConfigSm::handleDataPathInitTimeout );
   // The timer's first notification only marks it initialised.
   handleDataPathInitTimeout();
}

CmisConfigSm::~CmisConfigSm() {
   vyrDoZombieReactors( true );
   if ( dataPathInitTimer_ ) {
      dataPathInitTimer_->isZombieIs( true );
      dataPathInitTimer_->ownerIs( nullptr );
   }
   dataPathStatePollerDel();
   if ( chain_ ) {
      // No completion reaches a machine that is going.
      chain_->vyrDoZombieReactors( true );
      chain_ = nullptr;
   }
}

Vyr::Ptr< CmisConfigSm > CmisConfigSm::CmisConfigSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm, Request const & apSelRequest,
   Request const & activeControlSetRequest, Request const & txDisableRequest,
   Request const & dataPathPwrDownRequest, Request const & txAndModulePwrFinalStateRequest ) {
   auto sm = Vyr::make< CmisConfigSm >( ocsd, ctrlSm, apSelRequest, activeControlSetRequest,
                                        txDisableRequest, dataPathPwrDownRequest,
                                        txAndModulePwrFinalStateRequest );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void CmisConfigSm::hasNotificationActiveIs( bool on ) {
   OsfpStepSm::hasNotificationActiveIs( on );
   if ( dataPathInitTimer_ ) dataPathInitTimer_->hasNotificationActiveIs( on );
   if ( vyrDeinitPollingStatus_ ) vyrDeinitPollingStatus_->hasNotificationActiveIs( on );
   if ( dataPathStatePoller_ ) dataPathStatePoller_->hasNotificationActiveIs( on );
   if ( chain_ ) chain_->hasNotificationActiveIs( on );
}

// ---------------------------------------------------------------- views

Vyr::Ptr< Xcvr::CmisStatus > CmisConfigSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : nullptr;
}

Vyr::Ptr< Xcvr::CmisConfig const > CmisConfigSm::xcvrConfig() const {
   auto const r = ocsd();
   return r ? r->xcvrConfig() : nullptr;
}

Vyr::Ptr< CmisCliConfig > CmisConfigSm::cmisConfigCli() const {
   auto const r = ocsd();
   return r ? r->cmisConfigCli() : nullptr;
}

Vyr::Ptr< Xcvr::CmisRawEepromContents > CmisConfigSm::rawEeprom() const {
   return eepromManager_ ? eepromManager_->rawEeprom() : nullptr;
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > CmisConfigSm::parsedEeprom() const {
   return eepromManager_ ? eepromManager_->eepromContents() : nullptr;
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > CmisConfigSm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser() : nullptr;
}

std::uint32_t CmisConfigSm::maxChannels() const {
   auto const st = xcvrStatus();
   return st ? st->capabilities().maxChannels : 0;
}

void CmisConfigSm::phaseIs( Phase p ) {
   if ( p == phase_ ) return;
   VTRACE( moduvarSmTrace(), 7, "{} configSm phase {} -> {}", name(), toString( phase_ ),
           toString( p ) );
   phase_ = p;
}

bool CmisConfigSm::coherentModule() const {
   auto const st = xcvrStatus();
   return st && st->opticalDetect() == 2;
}

bool CmisConfigSm::isCmis3() const {
   auto const d = parsedEeprom();
   return d && d->versionId() == cmisVersion3;
}

std::uint8_t CmisConfigSm::laneTransmitOutputDisableMap() const {
   // Without a sanitized configuration the operator has disabled nothing.
   auto const cli = cmisConfigCli();
   return cli ? cli->laneTransmitOutputDisableMap() : 0;
}

// ---------------------------------------------------------------- helpers

Vyr::Ptr< CmisEepromManager > const & CmisConfigSm::eepromManagerIs(
   Pelin::String const & name, Xcvr::XcvrType xcvrType,
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded ) {
   if ( eepromManager_ && eepromManager_->name() == name && eepromManager_->xcvrType() == xcvrType &&
        eepromManager_->rawEeprom() == raw && eepromManager_->eepromContents() == decoded ) {
      return eepromManager_;
   }
   eepromManager_ = CmisEepromManager::CmisEepromManagerIs( name, xcvrType, raw, decoded );
   return eepromManager_;
}

Vyr::Ptr< CmisEepromManager > CmisConfigSm::eepromManagerDel() {
   Vyr::Ptr< CmisEepromManager > old = std::move( eepromManager_ );
   eepromManager_ = nullptr;
   return old;
}

Vyr::Ptr< OsfpDataPathHelper > const & CmisConfigSm::dataPathHelperIs(
   Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes ) {
   if ( dataPathHelper_ && dataPathHelper_->maxHostLanes() == maxHostLanes ) {
      dataPathHelper_->mapIs( map );
   } else {
      dataPathHelper_ = osfpDataPathHelperFactory( map, maxHostLanes );
   }
   return dataPathHelper_;
}

Vyr::Ptr< Hal::Buf > const & CmisConfigSm::configErrorCodesBufIs( std::uint32_t size ) {
   if ( !configErrorCodesBuf_ ) configErrorCodesBuf_ = Hal::bufFactory( size );
   else configErrorCodesBuf_->sizeIs( size );
   return configErrorCodesBuf_;
}

Vyr::Ptr< Hal::Buf > const & CmisConfigSm::activeControlSetBufIs( std::uint32_t size ) {
   if ( !activeControlSetBuf_ ) activeControlSetBuf_ = Hal::bufFactory( size );
   else activeControlSetBuf_->sizeIs( size );
   return activeControlSetBuf_;
}

Vyr::Seconds CmisConfigSm::dataPathInitTimeMin() const {
   return dataPathInitTimer_ ? dataPathInitTimer_->timeMin() : Vyr::never;
}

// ---------------------------------------------------------------- local values
// The transmitter-disable value is kept in the register's form, which the
// platform derives from the map and the slot's transceiver type; the
// data-path value in the form of the data-path control register: a
// power-up bit per lane on CMIS 3.0, a deinitialise bit per lane from 4.0
// on. Callers see both in map form (1 = transmitter disabled, 1 = data path
// powered).

std::uint8_t CmisConfigSm::txDisableLocal() const {
   auto const st = xcvrStatus();
   return Xcvr::CmisBaseRegisterHelper::registerToTxDisableMap(
      txDisableLocal_, st ? st->xcvrType() : Xcvr::XcvrType::unknown );
}

void CmisConfigSm::txDisableLocalIs( std::uint8_t map ) {
   auto const st = xcvrStatus();
   txDisableLocal_ = Xcvr::CmisBaseRegisterHelper::txDisableMapToRegister(
      map, st ? st->xcvrType() : Xcvr::XcvrType::unknown );
}

std::uint8_t CmisConfigSm::dpPwrLocal() const {
   return isCmis3() ? dpPwrLocal_ : static_cast< std::uint8_t >( ~dpPwrLocal_ );
}

void CmisConfigSm::dpPwrLocalIs( std::uint8_t map ) {
   dpPwrLocal_ = isCmis3() ? map : static_cast< std::uint8_t >( ~map );
}

// The status records a module as initialised once its application status
// has been published from an active control set the module reported (its
// update count; a module read anew starts again from 0).
bool CmisConfigSm::moduleInitialized() const {
   auto const st = xcvrStatus();
   auto const app = st ? st->applicationStatus() : nullptr;
   return app && app->configStateUpdates() != 0;
}

bool CmisConfigSm::muxponderModeCapable() const {
   auto const st = xcvrStatus();
   return st && st->capabilities().muxponderModeCapable;
}

bool CmisConfigSm::txDisableSupported() const {
   auto const d = parsedEeprom();
   auto const p = ctrlSm() ? ctrlSm()->param() : nullptr;
   return ( d && d->txDisableSupported() ) || ( p && p->txDisableSupportOverride() );
}

Vyr::Seconds CmisConfigSm::dataPathInitDelay() const {
   auto const p = ctrlSm() ? ctrlSm()->param() : nullptr;
   // A slot without its parameter record waits the record's default.
   return p ? p->dataPathInitDelay() : Xcvr::CmisControllerParam( "" ).dataPathInitDelay();
}

// ---------------------------------------------------------------- entry, events, exit

void CmisConfigSm::enter() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   c->operDel( Oper::config );
   c->operDel( Oper::speedChange );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   // A module with nothing to configure leaves at once. The frequency-tuning
   // and squelch children that would take those operations off do not run
   // then; left pending they would start this machine again at once, in a
   // loop. A later configuration runs both children anyway.
   auto leave = [ & ]( char const * why ) {
      VTRACE( moduvarSmTrace(), 2, "{}{}", name(), why );
      c->operDel( Oper::frequencyTuningChange );
      c->operDel( Oper::squelchChange );
      exit();
   };
   // Module data, not invariants: a flat-memory module (lane and speed
   // changes queue configurations for every present module) has no
   // control registers; a memory read that gave no active control set (its
   // page missing or short) leaves nothing to compare or apply.
   if ( !st->writableEeprom() ) {
      leave( " leave cmisConfigSm: flat memory, no data path to configure" );
      return;
   }
   if ( !c->writeShadow() || c->writeShadow()->activeControlSet().empty() ) {
      leave( " leave cmisConfigSm: no active control set read from the module" );
      return;
   }
   if ( st->overheating() ) {
      leave( " leave cmisConfigSm because overheating" );
      return;
   }
   auto const parser = eepromParser();
   VANTREL_ASSERT( parser, "eepromParser()" );
   std::uint32_t const errLen = parser->configErrorCodesArea().size();
   configErrorCodesBufIs( errLen )->lengthIs( errLen );
   std::uint32_t const acsLen = parser->activeControlSetArea().size();
   activeControlSetBufIs( acsLen )->lengthIs( acsLen );
   createApSelHelper();
   c->updateXcvrStatusLaneMapping();
   dataPathHelperIs( c->mapping(), static_cast< std::uint8_t >( maxChannels() ) )
      ->controlSetIs( activeControlSetFromShadow() );
   if ( muxponderModeCapable() ) {
      createMuxponderModeHelper();
   } else {
      // A flag left from a module that was capable is cleared (and traced).
      muxponderModeHelper_ = nullptr;
      muxponderModeInForce( *st, name() );
   }
   c->cmisSmbusTraceEnableIs( true );
   computeApSelChangesAndThenDoTxDisableAndModulePwrDown();
}

void CmisConfigSm::handleEvent() {
   CMIS_SM_TRACE( name() );
   if ( finished() ) return;
   auto * c = ctrlSm();
   if ( !c->hasOper( Oper::modulePresenceChange ) && !c->hasOper( Oper::reinitialize ) &&
        !c->hasOper( Oper::faulty ) ) {
      return;
   }
   stopChildren();
   dataPathStatePollerDel();
   // From here on no completion of this run may go on, also not the one
   // that abandoning the request reports.
   phaseIs( Phase::done );
   if ( auto const req = outstandingRequest() ) {
      req->stateIs( Hardware::UbokRequest::completed );
   }
   handBack();
}

void CmisConfigSm::exit() {
   CMIS_SM_TRACE( name() );
   if ( finished() ) return;
   phaseIs( Phase::done );
   handBack();
}

void CmisConfigSm::handBack() {
   if ( dataPathInitTimer_ ) dataPathInitTimer_->timeMinIs( Vyr::never );
   OsfpStepSm::handBack();
}

void CmisConfigSm::handleTimeout() {
   CMIS_SM_TRACE( name() );
   if ( !retryDue() ) return;
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   if ( !retryOutstandingStep() ) {
      VANTREL_ASSERT( 0, "Unknown outstandingRequest value in configSm" );
   }
}

void CmisConfigSm::startRequest( Request const & req, bool mask ) {
   VANTREL_ASSERT( req, "req" );
   outstandingRequestIs( req );
   if ( mask ) ctrlSm()->eventNotificationMaskedIs( true );
   req->stateIs( Hardware::UbokRequest::started );
}

bool CmisConfigSm::succeeded() {
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return false;
   // A run that has ended meanwhile does not go on.
   return !finished();
}

// ---------------------------------------------------------------- selection

Vyr::Ptr< OsfpApSelHelper > const & CmisConfigSm::apSelHelperIs(
   Pelin::String const & name, Vyr::Ptr< Xcvr::XcvrLaneConfig const > const & xcvrLaneConfig,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > const & eepromContents, std::uint8_t lanes,
   CoherentCliConfig const & coherentCliConfig, bool isCoherentModule, bool is800gActiveMedia,
   Xcvr::CmisApplicationMapping const & overrideApplicationMap ) {
   auto const & h = apSelHelper_;
   if ( h && h->name() == name && h->xcvrLaneConfig() == xcvrLaneConfig &&
        h->parsedEeprom() == eepromContents && h->lanes() == lanes &&
        h->coherentCliConfig().fec == coherentCliConfig.fec &&
        h->coherentCliConfig().state == coherentCliConfig.state &&
        h->isCoherentModule() == isCoherentModule && h->is800gActiveMedia() == is800gActiveMedia &&
        h->overrideApplicationMap() == overrideApplicationMap ) {
      return apSelHelper_;
   }
   apSelHelper_ = OsfpApSelHelper::OsfpApSelHelperIs( name, xcvrLaneConfig, eepromContents, lanes,
                                                     coherentCliConfig, isCoherentModule,
                                                     is800gActiveMedia, overrideApplicationMap );
   return apSelHelper_;
}

void CmisConfigSm::createApSelHelper() {
   CMIS_SM_TRACE( name() );
   auto const r = ocsd();
   auto const st = xcvrStatus();
   auto const hw = r ? r->status() : nullptr;
   auto const dir = r ? r->xcvrLaneConfigDir() : nullptr;
   Vyr::Ptr< Xcvr::XcvrLaneConfig const > laneConfig;
   if ( dir && hw ) laneConfig = dir->xcvrLaneConfigIs( hw->name() );
   bool const coherent = coherentModule();
   bool const is800g = st && Xcvr::is800gMediaType( static_cast< Xcvr::MediaType >( st->cmisMediaType() ) );
   auto const cli = cmisConfigCli();
   Xcvr::CmisApplicationMapping const overrideMap =
      cli ? cli->overrideApplication() : Xcvr::CmisApplicationMapping{};
   CoherentCliConfig const coherentCli = cli ? cli->coherentCliConfig() : CoherentCliConfig{};
   auto const cfg = xcvrConfig();
   apSelHelperIs( cfg ? Pelin::String( cfg->name() ) : name(), laneConfig,
                  st ? st->eepromContents() : nullptr,
                  static_cast< std::uint8_t >( std::min< std::uint32_t >( maxChannels(), 8 ) ),
                  coherentCli, coherent, is800g, overrideMap );
   if ( cfg && cfg->allow800GMixedApplicationCodes() && apSelHelper_ ) {
      VTRACE( moduvarSmTrace(), 7, "{} override 800G policy, allowing mixed application codes",
              name() );
      apSelHelper_->allow800GMixedApplicationCodesIs( true );
   }
}

Vyr::Ptr< Xcvr::CmisControlSet > CmisConfigSm::desiredControlSet() {
   CMIS_SM_TRACE( name() );
   auto const & active = ctrlSm()->writeShadow()->activeControlSet();
   if ( apSelHelper_ ) {
      if ( auto set = apSelHelper_->generateControlSet( active ) ) return set;
   }
   // Nothing to select from: the module keeps what it runs.
   return Xcvr::cmisControlSetFactory( active, maxChannels() );
}

// Muxponder mode: the helper exists for muxponder-capable modules only.
void CmisConfigSm::createMuxponderModeHelper() {
   muxponderModeHelper_ = osfpMuxponderModeHelperFactory( name(), xcvrStatus() );
}
bool CmisConfigSm::hasMuxponderModeHelper() const { return bool( muxponderModeHelper_ ); }
void CmisConfigSm::muxponderModeStatusFrom( Vyr::Ptr< Xcvr::CmisControlSet > const & set ) {
   muxponderModeHelper_->computeAndSetMuxponderModeStatus( set );
}
std::uint8_t CmisConfigSm::muxponderHostTxDisableMap( std::uint8_t hostMap ) const {
   return muxponderModeHelper_->computeHostTxDisableMap( hostMap );
}

// ---------------------------------------------------------------- step 1: what changes

Vyr::Ptr< Xcvr::CmisControlSet > CmisConfigSm::activeControlSetFromShadow() const {
   return Xcvr::cmisControlSetFactory( ctrlSm()->writeShadow()->activeControlSet(), maxChannels() );
}

void CmisConfigSm::computeApSelChangesAndThenDoTxDisableAndModulePwrDown() {
   CMIS_SM_TRACE( name() );
   auto const desired = desiredControlSet();
   auto const current = activeControlSetFromShadow();
   VTRACE( moduvarSmTrace(), 2, "{} current Active Control Set:\n{}", name(),
           current->prettyStringRep() );
   VTRACE( moduvarSmTrace(), 2, "{} computed Staged Control Set:\n{}", name(),
           desired->prettyStringRep() );
   stagedControlSetLocal_ = desired;
   controlSetLaneDiff_ = current->diffApSelCodes( desired );
   if ( hasMuxponderModeHelper() ) {
      muxponderModeStatusFrom( stagedControlSetLocal_ );
   }
   preparePwrDownRequests();
   doTxDisable();
}

bool CmisConfigSm::inMuxponderMode() const {
   auto const st = xcvrStatus();
   return st && muxponderModeInForce( *st, name() );
}

void CmisConfigSm::preparePwrDownRequests() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   auto const & shadow = c->writeShadow();
   std::uint8_t hostMap = 0;
   if ( inMuxponderMode() ) {
      VANTREL_ASSERT( hasMuxponderModeHelper(), "muxponderModeHelper was not created" );
      std::uint8_t const global = c->getHostLaneDisableMap();
      hostMap = muxponderHostTxDisableMap( global );
      VTRACE( moduvarSmTrace(), 2,
              "{} in muxponderMode: globalHostLaneDisableMap=0x{:x} normalized "
              "hostTxDisableMap=0x{:x}",
              name(), global, hostMap );
   } else {
      hostMap = dataPathHelper_->normalizeDataPathAction( c->laneDisableMap() );
   }
   hostMap = static_cast< std::uint8_t >( hostMap | controlSetLaneDiff_ );
   std::uint8_t const newTxDisable =
      static_cast< std::uint8_t >( dataPathHelper_->hostToMediaRepresentation( hostMap ) |
                                   shadow->txDisable() );
   txDisableLocalIs( newTxDisable );
   std::uint8_t newDataPathPwr = static_cast< std::uint8_t >( shadow->dataPathPwr() & ~hostMap );
   if ( coherentModule() && newDataPathPwr != allLanes ) {
      VTRACE( moduvarSmTrace(), 7,
              "{} has a ZR/ZR+ module; computed newDataPathPwr 0x{:x}; setting newDataPathPwr "
              "to 0x0",
              name(), newDataPathPwr );
      newDataPathPwr = 0;
   }
   dpPwrLocalIs( newDataPathPwr );
   laneDisableMapLocal_ = c->laneDisableMap();
   VTRACE( moduvarSmTrace(), 7,
           "{} currentTxDis=0x{:x} ctrlSm->laneDisableMap=0x{:x} newTxDisable=0x{:x} "
           "currentDataPathPwr=0x{:x} controlSetLaneDiff=0x{:x} newDataPathPwr=0x{:x}",
           name(), shadow->txDisable(), c->laneDisableMap(), newTxDisable, shadow->dataPathPwr(),
           controlSetLaneDiff_, newDataPathPwr );
}

// ---------------------------------------------------------------- steps 2-3: disable, deinit

void CmisConfigSm::doTxDisable() {
   CMIS_SM_TRACE( name() );
   VTRACE( moduvarSmTrace(), 2, "{} writing txDisable 0x{:x}", name(), txDisableLocal() );
   if ( txDisableLocal() == ctrlSm()->writeShadow()->txDisable() ) {
      VTRACE( moduvarSmTrace(), 2, "{} skip writing txDisable as already configured", name() );
      doDataPathPwrDown();
      return;
   }
   phaseIs( Phase::txDisable );
   outstandingRequestIs( txDisableRequest_ );
   clearSmbusRequest( txDisableRequest_ );
   updateTxDisable();
   startRequest( txDisableRequest_, true );
}

void CmisConfigSm::updateTxDisable() {
   CMIS_SM_TRACE( name() );
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   auto const parser = eepromParser();
   VANTREL_ASSERT( parser, "eepromParser()" );
   // Without the control the request goes out empty and completes like any
   // other; the shadow then takes the value.
   if ( !txDisableSupported() ) return;
   ctrlSm()->qWriteUpperPage( outstandingRequest(), parser->txDisableArea(), txDisableLocal_ );
}

void CmisConfigSm::handleTxDisableRequest() {
   CMIS_SM_TRACE( name() );
   if ( !succeeded() ) return;
   ctrlSm()->writeShadow()->txDisableIs( txDisableLocal() );
   doDataPathPwrDown();
}

void CmisConfigSm::doDataPathPwrDown() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   VTRACE( moduvarSmTrace(), 2, "{} writing dataPathPwr 0x{:x}", name(), dpPwrLocal() );
   if ( dpPwrLocal() == c->writeShadow()->dataPathPwr() ) {
      VTRACE( moduvarSmTrace(), 2, "{} skip writing dataPathPwr as already configured", name() );
      c->laneDisableMapIs( static_cast< std::uint8_t >( c->laneDisableMap() & ~laneDisableMapLocal_ ) );
      VTRACE( moduvarSmTrace(), 7, "{} updated ctrlSm->laneDisableMap to 0x{:x}", name(),
              c->laneDisableMap() );
      maybeConfigureApSel();
      return;
   }
   phaseIs( Phase::dataPathPwrDown );
   outstandingRequestIs( dataPathPwrDownRequest_ );
   clearSmbusRequest( dataPathPwrDownRequest_ );
   updateDataPathPwr();
   startRequest( dataPathPwrDownRequest_, true );
}

void CmisConfigSm::updateDataPathPwr() {
   CMIS_SM_TRACE( name() );
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   auto const parser = eepromParser();
   VANTREL_ASSERT( parser, "eepromParser()" );
   ctrlSm()->qWriteUpperPage( outstandingRequest(), parser->dataPathControlRegAddr(), dpPwrLocal_ );
}

void CmisConfigSm::handleDataPathPwrDownRequest() {
   CMIS_SM_TRACE( name() );
   if ( !succeeded() ) return;
   auto * c = ctrlSm();
   c->writeShadow()->dataPathPwrIs( dpPwrLocal() );
   c->laneDisableMapIs( static_cast< std::uint8_t >( c->laneDisableMap() & ~laneDisableMapLocal_ ) );
   VTRACE( moduvarSmTrace(), 7, "{} update ctrlSm->laneDisable map to 0x{:x}", name(),
           c->laneDisableMap() );
   auto const decoded = parsedEeprom();
   Xcvr::CmisMaxDuration const code = decoded ? decoded->maxDurationDpDeinit() : Xcvr::CmisMaxDuration{};
   Xcvr::CmisLaneBitmaskCtrlReg32 expected;
   Xcvr::CmisLaneBitmaskCtrlReg32 mask;
   std::uint8_t const pwr = dpPwrLocal();
   for ( std::uint32_t i = 0; i < maxChannels() && i < 8; ++i ) {
      if ( pwr & ( 1u << i ) ) continue;  // stays up: any state will do
      expected.fieldIs( static_cast< std::uint8_t >( i ), 1 );  // DPDeactivated
      mask.fieldIs( static_cast< std::uint8_t >( i ), 0xF );
   }
   VTRACE( moduvarSmTrace(), 2,
           "{} DataPathDeInit_MaxDuration encoding: {}. This transceiver may spend up to {} "
           "seconds deactivating its data path.",
           name(), code.code, code.durationUpperBound() );
   phaseIs( Phase::dataPathDeinitPoll );
   dataPathStatePollerDel();
   auto const config = buildPollingConfig( code, expected.toBytes(), mask.toBytes() );
   dataPathDeinitPollingStatus_ = cmisStatePollingStatusFactory();
   vyrDeinitPollingStatus_ =
      std::make_unique< VyrDeinitPollingStatus >( dataPathDeinitPollingStatus_, this );
   vyrDeinitPollingStatus_->hasNotificationActiveIs( hasNotificationActive() );
   dataPathStatePoller_ = cmisDataPathStatePollingSmFactory(
      name(), config, c, dataPathDeinitPollingStatus_,
      c->clock() ? c->clock() : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ),
      c->newSmbusRequest( type() ) );
   dataPathStatePoller_->start();
   // During the poll a presence change, reinitialisation or fault may end
   // the run.
   c->eventNotificationMaskedIs( false );
}

void CmisConfigSm::handleDeinitPollingCompletion() {
   CMIS_SM_TRACE( name() );
   if ( finished() || !dataPathStatePoller_ ) return;
   auto const result = dataPathDeinitPollingStatus_->result();
   if ( result == CmisStatePollingResult::cmisStatePollingInProgress ) return;
   if ( result == CmisStatePollingResult::cmisStatePollingFailed ) {
      VTRACE( moduvarSmTrace(), 0,
              "{} Data Path State never reached expected value: 0x{}, actual: 0x{}", name(),
              reversedHex( dataPathStatePoller_->config().expectedValue() ),
              reversedHex( dataPathDeinitPollingStatus_->dataBytes() ) );
      ctrlSm()->deactivatedAfterHighPowerViolatedIs( true );
      if ( auto const es = ctrlSm()->cmisErrorStatus() ) es->updateDpDeInitTimeout();
   } else {
      VTRACE( moduvarSmTrace(), 2, "{} DataPathDeinit polling success", name() );
   }
   dataPathStatePollerDel();
   // A timed-out deinitialisation does not stop the run.
   maybeConfigureApSel();
}

void CmisConfigSm::dataPathStatePollerDel() {
   // The poller's read completion and the status reactor may be on the
   // stack (the result is set from the completion): both go once the
   // event has returned.
   if ( vyrDeinitPollingStatus_ ) {
      vyrDeinitPollingStatus_->isZombieIs( true );
      vyrDeinitPollingStatus_->ownerIs( nullptr );
      struct Parked : Vyr::PtrInterface {
         std::unique_ptr< VyrDeinitPollingStatus > r;
      };
      auto parked = Vyr::make< Parked >();
      parked->r = std::move( vyrDeinitPollingStatus_ );
      Vyr::deferredRelease( std::move( parked ) );
   }
   if ( dataPathStatePoller_ ) {
      dataPathStatePoller_->vyrDoZombieReactors( true );
      dataPathStatePoller_->stop();
      Vyr::deferredRelease( std::move( dataPathStatePoller_ ) );
      dataPathStatePoller_ = nullptr;
   }
   dataPathDeinitPollingStatus_ = nullptr;
}

bool CmisConfigSm::serviceOutstandingPowerDownEvents( std::uint8_t oldDataPathPwr,
                                                      std::uint8_t newDataPathPwr ) {
   CMIS_SM_TRACE( name() );
   if ( !( oldDataPathPwr & ~newDataPathPwr ) ) return false;
   VTRACE( moduvarSmTrace(), 2,
           "{} yielding to next round of configuration to handle laneDisableMap: 0x{:x}", name(),
           ctrlSm()->laneDisableMap() );
   exit();
   return true;
}

// ---------------------------------------------------------------- step 4: control sets

void CmisConfigSm::maybeConfigureApSel() {
   CMIS_SM_TRACE( name() );
   bool const foundConfigError = configErrorPresent();
   VTRACE( moduvarSmTrace(), 7,
           "{} moduleInitialized: {} controlSetNeedsChange: {} foundConfigError: {}", name(),
           moduleInitialized(), controlSetNeedsChange(), foundConfigError );
   if ( moduleInitialized() && !controlSetNeedsChange() && !foundConfigError ) {
      VTRACE( moduvarSmTrace(), 2,
              "{}: Active Control Set matches desired Control Set. Skipping writes to the "
              "Control Set.",
              name() );
      startTuningSm();
      return;
   }
   auto * c = ctrlSm();
   auto const parser = eepromParser();
   VANTREL_ASSERT( parser, "eepromParser()" );
   phaseIs( Phase::stagedControlSet );
   outstandingRequestIs( apSelRequest_ );
   clearSmbusRequest( apSelRequest_ );
   Xcvr::CmisRegAddr const area = parser->controlSet0();
   Pelin::Bytes const image = stagedControlSetLocal_->registerImage();
   std::uint8_t const apply = c->getDesiredApplyDataPathInit();
   VTRACE( moduvarSmTrace(), 2, "{} writing Apply DataPathInit: {:x} with Staged Control Set:\n{}",
           name(), apply, stagedControlSetLocal_->prettyStringRep() );
   c->qBlockWriteUpperPage( apSelRequest_, area, image, area.size() );
   c->qWriteUpperPage( apSelRequest_, parser->applyDataPathInitControlSet0(), apply );
   startRequest( apSelRequest_, false );
}

void CmisConfigSm::handleApSelRequest() {
   CMIS_SM_TRACE( name() );
   if ( !succeeded() ) return;
   phaseIs( Phase::dataPathInitWait );
   dataPathInitTimer_->timeMinIs( Vyr::System::currentTime() + dataPathInitDelay() );
}

void CmisConfigSm::handleDataPathInitTimeout() {
   CMIS_SM_TRACE( name() );
   if ( !dataPathInitTimerInitialized_ ) {
      if ( dataPathInitTimer_ ) dataPathInitTimer_->timeMinIs( Vyr::never );
      dataPathInitTimerInitialized_ = true;
      return;
   }
   if ( finished() ) return;
   dataPathInitTimer_->timeMinIs( Vyr::never );
   readActiveControlSet();
}

void CmisConfigSm::readActiveControlSet() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   auto const parser = eepromParser();
   VANTREL_ASSERT( parser, "eepromParser()" );
   phaseIs( Phase::activeControlSetRead );
   outstandingRequestIs( activeControlSetRequest_ );
   clearSmbusRequest( activeControlSetRequest_ );
   c->doReadArea( activeControlSetRequest_, parser->configErrorCodesArea(), configErrorCodesBuf_ );
   c->doReadArea( activeControlSetRequest_, parser->activeControlSetArea(), activeControlSetBuf_ );
   startRequest( activeControlSetRequest_, false );
}


void CmisConfigSm::handleActiveControlSetRequest() {
   CMIS_SM_TRACE( name() );
   if ( !succeeded() ) return;
   auto * c = ctrlSm();
   auto const parser = eepromParser();
   auto const errArea = parser->configErrorCodesArea();
   auto const acsArea = parser->activeControlSetArea();
   Pelin::Bytes const errBytes = bufBytes( configErrorCodesBuf_ );
   Pelin::Bytes const acsBytes = bufBytes( activeControlSetBuf_ );
   if ( spliceFits( rawEeprom(), errArea, errBytes.size() ) ) {
      c->doReplaceSubpage( errArea, errBytes );
   } else {
      VTRACE( moduvarSmTrace(), 0, "{} page of the configuration error codes not cached; "
              "codes not kept in the module memory", name() );
   }
   parser->reparseArea( errArea );
   if ( spliceFits( rawEeprom(), acsArea, acsBytes.size() ) ) {
      c->doReplaceSubpage( acsArea, acsBytes );
   } else {
      VTRACE( moduvarSmTrace(), 0, "{} page of the active control set not cached; "
              "active control set not kept in the module memory", name() );
   }
   c->writeShadow()->activeControlSetIs( acsBytes );
   auto const active = Xcvr::cmisControlSetFactory( acsBytes, maxChannels() );
   if ( dataPathHelper_ ) dataPathHelper_->controlSetIs( active );
   c->populateApplicationStatus( active );
   if ( coherentModule() ) updatePhyCoherentStatus( active );
   bool const matches = stagedControlSetLocal_ && stagedControlSetLocal_->registerImage() == acsBytes;
   updateCurrentMapping();
   c->activeControlSetMatchesConfigIs( matches );
   VTRACE( moduvarSmTrace(), 7, "{} read back active control set. Matches staged control set? {}",
           name(), matches );
   VTRACE( moduvarSmTrace(), 7, "{} read back Active Control Set:\n{}", name(),
           active->prettyStringRep() );
   populateDefaultActiveControlSet();
   if ( hasMuxponderModeHelper() && !matches ) {
      muxponderModeStatusFrom( active );
   }
   startTuningSm();
}

void CmisConfigSm::updateCurrentMapping() {
   CMIS_SM_TRACE( name() );
   auto const mapping = ctrlSm()->updateXcvrStatusLaneMapping();
   ( void )mapping;  // the lane maps read the controller's mapping, which this rebuilt
}

// ---------------------------------------------------------------- defaults, FEC, errors

Xcvr::CmisTuningParamValue CmisConfigSm::defaultTuningParams( std::uint8_t channel ) const {
   Xcvr::CmisTuningParamValue v{};
   auto const d = parsedEeprom();
   if ( !d ) return v;
   auto const ch = static_cast< Xcvr::ChannelId >( channel );
   if ( d->acacia400GZr() == 1 ) {
      VTRACE( moduvarSmTrace(), 7, "{} 400GBASE-ZR Acacia vendor tuning config is applied ", name() );
      v.rxOutputPreEmphasis = 4;
      v.rxOutputAmplitude = 2;
   } else {
      v.rxOutputPreEmphasis = d->rxOutputPreEmphasis( ch ).value_or( 0 );
      v.rxOutputAmplitude = d->rxOutputAmplitude( ch ).value_or( 0 );
   }
   v.txInputAdaptiveEqEnable = d->txInputAdaptiveEqEnable( ch ).value_or( false );
   v.txInputEqualization = d->txInputEqualization( ch ).value_or( 0 );
   v.rxOutputPostEmphasis = d->rxOutputPostEmphasis( ch ).value_or( 0 );
   return v;
}

void CmisConfigSm::populateDefaultActiveControlSet() {
   CMIS_SM_TRACE( name() );
   auto const parser = eepromParser();
   auto const st = xcvrStatus();
   if ( !parser || !st ) return;
   parser->parseActiveControlSet();
   for ( std::uint32_t lane = 0; lane < st->capabilities().maxChannels && lane < Xcvr::cmisMaxChannels;
         ++lane ) {
      auto const v = defaultTuningParams( static_cast< std::uint8_t >( lane ) );
      VTRACE( moduvarSmTrace(), 7,
              "{} def tuning channel {} - txIpAdapEq:{} txIpEq:{} rxOpPost:{} rxOpPre:{} "
              "rxOpAmp:{}",
              name(), lane, v.txInputAdaptiveEqEnable, v.txInputEqualization,
              v.rxOutputPostEmphasis, v.rxOutputPreEmphasis, v.rxOutputAmplitude );
      st->defaultCmisTuningParamValueIs( static_cast< Xcvr::LaneId >( lane ), v );
   }
}

void CmisConfigSm::updatePhyCoherentStatus( Vyr::Ptr< Xcvr::CmisControlSet > const & activeSet ) {
   CMIS_SM_TRACE( name() );
   auto const r = ocsd();
   auto const cfg = xcvrConfig();
   auto const d = parsedEeprom();
   if ( !r || !activeSet || !d ) return;
   std::string const intf = cfg ? cfg->intfName( 0 ).value_or( "" ) : "";
   auto const dir = r->phyCoherentStatusDir();
   auto const phy =
      dir ? Vyr::ptrCast< Phy::Coherent::PhyCoherentStatus >( dir->entityPtr( intf ) ) : nullptr;
   if ( !phy ) return;  // nothing to publish to
   std::uint8_t const code = activeSet->laneApSelDecoded( 0 ).appCode;
   std::uint8_t const media = d->application( code ) ? d->application( code )->mediaInterfaceId : 0;
   auto const app = Xcvr::CmisCoherentApplicationApi::getCoherentApplication( media, d->vendorType() );
   if ( !app ) return;
   switch ( app->fec ) {
    case Xcvr::CmisCoherentFec::coherentFecC:
      phy->fecStatusIs( Phy::Coherent::coherentEncodingCFec );
      break;
    case Xcvr::CmisCoherentFec::coherentFecO:
      phy->fecStatusIs( Phy::Coherent::coherentEncodingOFec );
      break;
    case Xcvr::CmisCoherentFec::coherentFecNone:
      phy->fecStatusIs( Phy::Coherent::coherentEncodingNone );
      break;
    default: break;
   }
}

bool CmisConfigSm::configErrorPresent() const {
   CMIS_SM_TRACE( name() );
   auto const st = xcvrStatus();
   auto const app = st ? st->applicationStatus() : nullptr;
   if ( !app || app->configErrorCodesMap().empty() ) return false;
   bool rejected = false;
   for ( auto const & [ lane, code ] : app->configErrorCodesMap() ) {
      VTRACE( moduvarSmTrace(), 7, "{} application config status on lane {} : {}", name(), lane,
              toString( code ) );
      if ( app->isConfigRejected( lane ) ) rejected = true;
   }
   return rejected;
}

// ---------------------------------------------------------------- child chain

void CmisConfigSm::startTuningSm() {
   CMIS_SM_TRACE( name() );
   phaseIs( Phase::childChain );
   CmisConfigChain::Hooks hooks;
   hooks.doSetTxAndModulePwrFinalState = [ this ] { loopbackSmComplete(); };
   hooks.exit = [ this ] { exit(); };
   if ( chain_ ) chain_->hasNotificationActiveIs( false );
   chain_ = CmisConfigChain::CmisConfigChainIs( this, std::move( hooks ) );
   chain_->hasNotificationActiveIs( hasNotificationActive() );
   chain_->startTuningSm();
}

void CmisConfigSm::loopbackSmComplete() {
   CMIS_SM_TRACE( name() );
   doSetTxAndModulePwrFinalState();
}

void CmisConfigSm::stopChildren() {
   if ( chain_ ) chain_->stop();
}

// ---------------------------------------------------------------- step 5: final state

void CmisConfigSm::doSetTxAndModulePwrFinalState() {
   CMIS_SM_TRACE( name() );
   if ( finished() ) return;
   auto * c = ctrlSm();
   auto const & shadow = c->writeShadow();
   std::uint8_t const hostDisable = c->getHostLaneDisableMap();
   std::uint8_t hostRepTxDisable = 0;
   if ( inMuxponderMode() ) {
      VANTREL_ASSERT( hasMuxponderModeHelper(), "muxponderModeHelper was not created" );
      hostRepTxDisable = muxponderHostTxDisableMap( hostDisable );
      VTRACE( moduvarSmTrace(), 2,
              "{} in muxponderMode: hostLaneTxDisableState=0x{:x} normalized "
              "hostRepTxDisable=0x{:x}",
              name(), hostDisable, hostRepTxDisable );
   } else {
      hostRepTxDisable = dataPathHelper_->normalizeDataPathAction( hostDisable );
   }
   std::uint8_t const newDataPathPwr = static_cast< std::uint8_t >( ~hostRepTxDisable );
   std::uint8_t const oldDataPathPwr = shadow->dataPathPwr();
   VTRACE( moduvarSmTrace(), 2,
           "{} in doSetTxAndModulePwrFinalState: oldDataPathPwr 0x{:x} newDataPathPwr 0x{:x}",
           name(), oldDataPathPwr, newDataPathPwr );
   if ( serviceOutstandingPowerDownEvents( oldDataPathPwr, newDataPathPwr ) ) return;
   if ( coherentModule() ) {
      doSetModulePwrFinalState( newDataPathPwr );
      return;
   }
   std::uint8_t const newTxDisable = static_cast< std::uint8_t >(
      dataPathHelper_->hostToMediaRepresentation( hostRepTxDisable ) |
      laneTransmitOutputDisableMap() );
   laneDisableMapLocal_ = hostDisable;
   VTRACE( moduvarSmTrace(), 7,
           "{} hostTxDisableEndState=0x{:x} newTxDisable=0x{:x} currentTxDisable=0x{:x} "
           "hostRepTxDisable=0x{:x}",
           name(), hostDisable, newTxDisable, shadow->txDisable(), hostRepTxDisable );
   VTRACE( moduvarSmTrace(), 2, "{} writing txDisable 0x{:x} dataPathPwr 0x{:x}", name(),
           newTxDisable, newDataPathPwr );
   if ( shadow->txDisable() == newTxDisable && shadow->dataPathPwr() == newDataPathPwr ) {
      VTRACE( moduvarSmTrace(), 2, "{} skip writing txDisable and dataPathPwr as already configured",
              name() );
      c->laneDisableMapIs( static_cast< std::uint8_t >( c->laneDisableMap() & ~laneDisableMapLocal_ ) );
      exit();
      return;
   }
   phaseIs( Phase::finalState );
   outstandingRequestIs( txAndModulePwrFinalStateRequest_ );
   clearSmbusRequest( txAndModulePwrFinalStateRequest_ );
   txDisableLocalIs( newTxDisable );
   updateTxDisable();
   dpPwrLocalIs( newDataPathPwr );
   updateDataPathPwr();
   startRequest( txAndModulePwrFinalStateRequest_, true );
}

void CmisConfigSm::doSetModulePwrFinalState( std::uint8_t newDataPathPwr ) {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   VTRACE( moduvarSmTrace(), 2, "{} writing dataPathPwr 0x{:x}", name(), newDataPathPwr );
   if ( c->writeShadow()->dataPathPwr() == newDataPathPwr ) {
      VTRACE( moduvarSmTrace(), 2, "{} skip writing dataPathPwr as already configured", name() );
      c->pendingTxConfigEventIs( true );
      exit();
      return;
   }
   phaseIs( Phase::finalState );
   outstandingRequestIs( txAndModulePwrFinalStateRequest_ );
   clearSmbusRequest( txAndModulePwrFinalStateRequest_ );
   dpPwrLocalIs( newDataPathPwr );
   updateDataPathPwr();
   startRequest( txAndModulePwrFinalStateRequest_, true );
}

void CmisConfigSm::handleTxAndModulePwrFinalStateRequest() {
   CMIS_SM_TRACE( name() );
   if ( !succeeded() ) return;
   auto * c = ctrlSm();
   c->writeShadow()->dataPathPwrIs( dpPwrLocal() );
   VTRACE( moduvarSmTrace(), 2, "{} updated dataPathPwr to 0x{:x}", name(), dpPwrLocal() );
   if ( coherentModule() ) {
      c->pendingTxConfigEventIs( true );
   } else {
      c->writeShadow()->txDisableIs( txDisableLocal() );
      c->laneDisableMapIs( static_cast< std::uint8_t >( c->laneDisableMap() & ~laneDisableMapLocal_ ) );
      VTRACE( moduvarSmTrace(), 2, "{} updated ctrlSm->laneDisable map to 0x{:x}", name(),
              c->laneDisableMap() );
   }
   exit();
}

} // namespace Moduvar
