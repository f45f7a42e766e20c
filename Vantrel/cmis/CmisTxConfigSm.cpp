// Transmitter configuration of a CMIS module: transmitter disable, then the
// programmable output power.
#include "Vantrel/cmis/CmisTxConfigSm.h"

#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using Phase = CmisTxConfigPhase;

namespace {

OsfpSubSmRegistrar const registrar( OsfpOperSmType::txConfigSm, []( OsfpSubSmArgs const & a ) {
   auto req = [ & ]( std::size_t i ) {
      return i < a.requests.size() ? a.requests[ i ] : Vyr::Ptr< Hardware::UbokRequest >();
   };
   return Vyr::Ptr< OsfpBaseSm >(
      CmisTxConfigSm::CmisTxConfigSmIs( a.ocsd, a.ctrlSm, req( 0 ), req( 1 ), req( 2 ) ) );
} );

// Bit 1 of a channel's current laser status: a tuning is under way.
constexpr unsigned tuningInProgressBit = 1;

} // namespace

// Watches the output power child and reports its completion.
class CmisTxConfigSm::VyrTxOutputPowerSm
      : public Vantrel::AgentReactor< CmisTxConfigSm, CmisTxOutputPowerSm > {
 public:
   VyrTxOutputPowerSm( Vyr::Ptr< CmisTxOutputPowerSm const > const & w, CmisTxConfigSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::completed } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr != Attr::completed ) return;
      owner()->txOutputPowerSmComplete();
   }
};

CmisTxConfigSm::CmisTxConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                                Request const & txOutputDisableRequest,
                                Request const & txOutputPowerRequest,
                                Request const & tuningStatusRequest )
      : OsfpStepSm( ocsd, ctrlSm ), txOutputDisableRequest_( txOutputDisableRequest ),
        txOutputPowerRequest_( txOutputPowerRequest ), tuningStatusRequest_( tuningStatusRequest ) {
   typeIs( OsfpOperSmType::txConfigSm );
   // A retried transmitter-disable step decides again from the current
   // state, so a write is repeated only while it is still wanted.
   stepsIs( { { txOutputDisableRequest_, [ this ] { handleTxOutputDisableRequest(); },
                [ this ] { maybeProgramTxDisable(); } },
              { tuningStatusRequest_, [ this ] { handleTuningStatusRequest(); },
                [ this ] { readTuningStatus(); } } } );
   auto const st = xcvrStatus();
   if ( st ) {
      eepromManager_ = cmisEepromManagerFactory( name(), st->xcvrType(), st->rawEeprom(),
                                                 st->eepromContents() );
   }
}

CmisTxConfigSm::~CmisTxConfigSm() {
   vyrDoZombieReactors( true );
   txOutputPowerSmDel();
}

Vyr::Ptr< CmisTxConfigSm > CmisTxConfigSm::CmisTxConfigSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Request const & txOutputDisableRequest, Request const & txOutputPowerRequest,
   Request const & tuningStatusRequest ) {
   auto m = Vyr::make< CmisTxConfigSm >( ocsd, ctrlSm, txOutputDisableRequest,
                                         txOutputPowerRequest, tuningStatusRequest );
   m->hasNotificationActiveIs( true );
   return m;
}

// ---------------------------------------------------------------- views

Vyr::Ptr< Xcvr::CmisStatus > CmisTxConfigSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : nullptr;
}

Vyr::Ptr< CmisCliConfig > CmisTxConfigSm::cmisConfigCli() const {
   auto const r = ocsd();
   return r ? r->cmisConfigCli() : nullptr;
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > CmisTxConfigSm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser() : nullptr;
}

Vyr::Ptr< Xcvr::CmisEepromParser > CmisTxConfigSm::cmisEepromParser() const {
   return Vyr::ptrCast< Xcvr::CmisEepromParser >( eepromParser() );
}

Xcvr::CmisRegAddr CmisTxConfigSm::txDisableArea() const {
   return eepromParser()->txDisableArea();
}

Xcvr::CmisRegAddr CmisTxConfigSm::laserStatusArea() const {
   return eepromParser()->laserStatusArea();
}

std::uint8_t CmisTxConfigSm::txDisableLocal() const {
   auto const st = xcvrStatus();
   return Xcvr::CmisBaseRegisterHelper::registerToTxDisableMap(
      txDisableLocal_, st ? st->xcvrType() : Xcvr::XcvrType::osfp );
}

void CmisTxConfigSm::txDisableLocalIs( std::uint8_t laneMap ) {
   auto const st = xcvrStatus();
   txDisableLocal_ = Xcvr::CmisBaseRegisterHelper::txDisableMapToRegister(
      laneMap, st ? st->xcvrType() : Xcvr::XcvrType::osfp );
}

Vyr::Ptr< OsfpDataPathHelper > const & CmisTxConfigSm::dataPathHelperIs(
   Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes ) {
   if ( dataPathHelper_ && dataPathHelper_->maxHostLanes() == maxHostLanes ) {
      dataPathHelper_->mapIs( map );
   } else {
      dataPathHelper_ = osfpDataPathHelperFactory( map, maxHostLanes );
   }
   return dataPathHelper_;
}

// ---------------------------------------------------------------- machine

void CmisTxConfigSm::enter() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   c->operDel( Oper::txOutputPowerChange );
   if ( c->hasOper( Oper::txOutputDisableChange ) ) txOutputDisableChangeLocal_ = true;
   c->operDel( Oper::txOutputDisableChange );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   // A module whose memory cannot be written has no write shadow and no
   // transmitter controls to set: the run has nothing to do. (A change of
   // the command-line map reaches here for any module.)
   if ( !st->writableEeprom() || !c->writeShadow() || !eepromParser() ) {
      VTRACE( moduvarSmTrace(), 0, "{} leave txConfigSm: module memory not writable", name() );
      exit();
      return;
   }
   if ( st->overheating() ) {
      VTRACE( moduvarSmTrace(), 2, "{} leave txConfigSm because overheating", name() );
      exit();
      return;
   }
   std::uint8_t const length = laserStatusArea().size();
   if ( tuningStatusBuf_ ) tuningStatusBuf_->sizeIs( length );
   else tuningStatusBuf_ = Hal::bufFactory( length );
   tuningStatusBuf_->lengthIs( length );
   dataPathHelperIs( c->mapping(), static_cast< std::uint8_t >( st->capabilities().maxChannels ) );
   if ( auto const cli = cmisConfigCli() ) txPowerCliConfig_ = cli->cmisPrgOutputPowerCliConfig();
   c->cmisSmbusTraceEnableIs( true );
   maybeProgramTxDisable();
}

void CmisTxConfigSm::maybeProgramTxDisable() {
   CMIS_SM_TRACE( name() );
   // A pass the monitor still owes (pendingTxConfigEvent) comes back as its
   // own txOutputDisableChange; a power-only run never touches the register.
   if ( ctrlSm()->pendingTxConfigEvent() || !txOutputDisableChangeLocal_ ) {
      maybeProgramTxPowerConfig();
      return;
   }
   doTxDisable();
}

void CmisTxConfigSm::doTxDisable() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   auto const & shadow = c->writeShadow();
   std::uint8_t const host = static_cast< std::uint8_t >( ~shadow->dataPathPwr() );
   std::uint8_t const media = dataPathHelper_->hostToMediaRepresentation( host );
   laneDisableMapLocal_ = host;
   auto const cli = cmisConfigCli();
   txDisableLocalIs( static_cast< std::uint8_t >(
      media | ( cli ? cli->laneTransmitOutputDisableMap() : 0 ) ) );
   VTRACE( moduvarSmTrace(), 7, "{} newTxDisable is: 0x{:x}, oldTxDisable is: 0x{:x}", name(),
           txDisableLocal(), shadow->txDisable() );
   if ( txDisableLocal() == shadow->txDisable() ) {
      VTRACE( moduvarSmTrace(), 2, "{} skip writing txDisable in CmisTxConfigSm as already configured",
              name() );
      c->laneDisableMapIs( static_cast< std::uint8_t >( c->laneDisableMap() & ~laneDisableMapLocal_ ) );
      maybeProgramTxPowerConfig();
      return;
   }
   phase_ = Phase::txDisableWrite;
   outstandingRequestIs( txOutputDisableRequest_ );
   clearSmbusRequest( txOutputDisableRequest_ );
   updateTxDisable();
   doStartSmbusRequest( txOutputDisableRequest_ );
}

void CmisTxConfigSm::updateTxDisable() {
   CMIS_SM_TRACE( name() );
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   auto const decoded = eepromManager_->eepromContents();
   auto const param = ctrlSm()->param();
   bool const supported = ( decoded && decoded->txDisableSupported() ) ||
                          ( param && param->txDisableSupportOverride() );
   if ( !supported ) {
      // The request still goes out, empty, and completes like a write.
      VTRACE( moduvarSmTrace(), 0,
              "{} skip writing txDisable in CmisTxConfigSm as it is not supported", name() );
      return;
   }
   VTRACE( moduvarSmTrace(), 7, "{} issue write to txDisable with data: 0x{:x}", name(),
           txDisableLocal() );
   ctrlSm()->qWriteUpperPage( outstandingRequest(), txDisableArea(), txDisableLocal_ );
}

void CmisTxConfigSm::handleTxOutputDisableRequest() {
   CMIS_SM_TRACE( name() );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   // A run that has ended meanwhile does not go on.
   if ( phase_ == Phase::ended ) return;
   auto * c = ctrlSm();
   c->writeShadow()->txDisableIs( txDisableLocal() );
   c->laneDisableMapIs( static_cast< std::uint8_t >( c->laneDisableMap() & ~laneDisableMapLocal_ ) );
   VTRACE( moduvarSmTrace(), 7, "{} updated ctrlSm->laneDisable map to 0x{:x}", name(),
           c->laneDisableMap() );
   maybeProgramTxPowerConfig();
}

void CmisTxConfigSm::maybeProgramTxPowerConfig() {
   CMIS_SM_TRACE( name() );
   ctrlSm()->pendingOutputPowerConfigEventIs( false );
   if ( txPowerCliConfig_.valid ) {
      // The laser's tuning status is decoded by the CMIS parser alone. The
      // parser of an SFP-DD cage has no frequency tuning, so the agent runs
      // no tuning there that the power write would have to wait for; yet a
      // module in such a cage may well offer programmable output power.
      if ( !cmisEepromParser() ) {
         VTRACE( moduvarSmTrace(), 2, "{} no laser tuning status in a {} slot, power config applied directly",
                 name(), eepromParser()->kind() );
         startTxOutputPowerSm();
         return;
      }
      readTuningStatus();
      return;
   }
   VTRACE( moduvarSmTrace(), 2, "{} Power Cli Config is invalid ", name() );
   exit();
}

void CmisTxConfigSm::readTuningStatus() {
   CMIS_SM_TRACE( name() );
   VANTREL_ASSERT( cmisEepromParser(), "cmisEepromParser" );
   phase_ = Phase::tuningStatusRead;
   outstandingRequestIs( tuningStatusRequest_ );
   clearSmbusRequest( tuningStatusRequest_ );
   ctrlSm()->doReadArea( tuningStatusRequest_, laserStatusArea(), tuningStatusBuf_ );
   doStartSmbusRequest( tuningStatusRequest_ );
}

void CmisTxConfigSm::handleTuningStatusRequest() {
   CMIS_SM_TRACE( name() );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   if ( phase_ == Phase::ended ) return;
   auto const parser = cmisEepromParser();
   VANTREL_ASSERT( parser, "cmisEepromParser" );
   auto const area = laserStatusArea();
   auto * c = ctrlSm();
   // A module that offers programmable power without a tunable laser has no
   // laser status page in what was read: nothing to splice, and no tuning
   // can be in progress.
   auto const raw = c->rawEeprom();
   auto const page = raw ? raw->memory( area.bankAndPage() ) : std::nullopt;
   std::size_t const start = area.addr() >= 128 ? area.addr() - 128u : area.addr();
   if ( page && page->size() >= start + area.size() ) {
      auto const & data = tuningStatusBuf_->data();
      Pelin::Bytes const bytes( data.begin(), data.begin() + std::min< std::size_t >(
                                                               area.size(), data.size() ) );
      c->doReplaceSubpage( area, bytes );
   } else {
      VTRACE( moduvarSmTrace(), 7, "{} no cached laser status page, tuning status not kept",
              name() );
   }
   parser->parseFrequencyTuningStatus( 0 );
   auto const current = parser->decoded()->laserTuningCurrentStatus( 0 );
   if ( current && current->bit( tuningInProgressBit ) ) {
      VTRACE( moduvarSmTrace(), 2,
              "CmisTxConfigSm::handleTuningStatusRequest {} power config is deferred, another "
              "tuning in progress",
              name() );
      c->pendingOutputPowerConfigEventIs( true );
      exit();
      return;
   }
   startTxOutputPowerSm();
}

void CmisTxConfigSm::startTxOutputPowerSm() {
   CMIS_SM_TRACE( name() );
   VANTREL_ASSERT( !txOutputPowerSm_, "!txOutputPowerSm()" );
   phase_ = Phase::outputPower;
   txOutputPowerSmIs( txOutputPowerRequest_ );
   Vyr::Ptr< CmisTxOutputPowerSm > child = txOutputPowerSm_;
   child->enter();
}

void CmisTxConfigSm::txOutputPowerSmComplete() {
   CMIS_SM_TRACE( name() );
   if ( !txOutputPowerSm_ || !txOutputPowerSm_->completed() ) return;
   txOutputPowerSmDel();
   exit();
}

void CmisTxConfigSm::txOutputPowerSmIs( Request const & request ) {
   txOutputPowerSm_ = CmisTxOutputPowerSm::CmisTxOutputPowerSmIs( ocsd(), ctrlSm(), request );
   if ( vyrTxOutputPowerSm_ ) {
      vyrTxOutputPowerSm_->isZombieIs( true );
      vyrTxOutputPowerSm_->ownerIs( nullptr );
   }
   vyrTxOutputPowerSm_ = std::make_unique< VyrTxOutputPowerSm >( txOutputPowerSm_, this );
   vyrTxOutputPowerSm_->hasNotificationActiveIs( hasNotificationActive() );
   txOutputPowerSm_->hasNotificationActiveIs( hasNotificationActive() );
}

Vyr::Ptr< CmisTxOutputPowerSm > CmisTxConfigSm::txOutputPowerSmDel() {
   Vyr::Ptr< CmisTxOutputPowerSm > old = std::move( txOutputPowerSm_ );
   txOutputPowerSm_ = nullptr;
   if ( vyrTxOutputPowerSm_ ) {
      vyrTxOutputPowerSm_->isZombieIs( true );
      vyrTxOutputPowerSm_->ownerIs( nullptr );
      vyrTxOutputPowerSm_->hasNotificationActiveIs( false );
   }
   return old;
}

void CmisTxConfigSm::handleTimeout() {
   CMIS_SM_TRACE( name() );
   if ( !retryDue() ) return;
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   if ( !retryOutstandingStep() ) {
      VANTREL_ASSERT( false, "Unknown outstandingRequest value in txConfigSm" );
   }
}

void CmisTxConfigSm::handleEvent() {
   CMIS_SM_TRACE( name() );
   if ( phase_ == Phase::ended ) return;
   auto * c = ctrlSm();
   if ( !c->hasOper( Oper::modulePresenceChange ) && !c->hasOper( Oper::reinitialize ) &&
        !c->hasOper( Oper::faulty ) ) {
      return;
   }
   if ( txOutputPowerSm_ ) {
      txOutputPowerSm_->stop();
      txOutputPowerSmDel();
   }
   if ( outstandingRequest() ) outstandingRequest()->stateIs( Hardware::UbokRequest::completed );
   VTRACE( moduvarSmTrace(), 2,
           "{} in txConfigSm: more important operation on the queue, stop and exit", name() );
   exit();
}

void CmisTxConfigSm::exit() {
   CMIS_SM_TRACE( name() );
   if ( phase_ == Phase::ended ) return;
   phase_ = Phase::ended;
   handBack();
}

void CmisTxConfigSm::hasNotificationActiveIs( bool on ) {
   OsfpStepSm::hasNotificationActiveIs( on );
   if ( vyrTxOutputPowerSm_ ) vyrTxOutputPowerSm_->hasNotificationActiveIs( on );
   if ( txOutputPowerSm_ ) txOutputPowerSm_->hasNotificationActiveIs( on );
}

void CmisTxConfigSm::vyrDoZombieReactors( bool z ) {
   OsfpStepSm::vyrDoZombieReactors( z );
   if ( z && vyrTxOutputPowerSm_ ) vyrTxOutputPowerSm_->isZombieIs( true );
}

} // namespace Moduvar
