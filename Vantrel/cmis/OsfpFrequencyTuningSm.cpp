// Laser frequency tuning: configuration check, change detection, data-path
// deactivation and programming.
#include "Vantrel/cmis/OsfpFrequencyTuningSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Quilo/Quilo.h"

#include <cmath>

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

namespace {
// The data-path deinitialisation byte of bank 0 (page 10h byte 128): every
// data path down.
constexpr Xcvr::CmisRegAddr dataPathDeinitRegAddr = Xcvr::CmisRegAddr::upper( 0, 0x10, 128, 1 );
constexpr std::uint8_t laneDeactivated = 1;
constexpr std::uint8_t laneInitialising = 2;

Pelin::Bytes highByteFirst( std::int16_t v ) {
   auto const u = static_cast< std::uint16_t >( v );
   return Pelin::Bytes{ static_cast< std::uint8_t >( u >> 8 ), static_cast< std::uint8_t >( u ) };
}

std::string gridName( Xcvr::GridSpacing g ) { return std::string( toString( g ) ); }
std::string gridName( std::uint8_t code ) {
   return gridName( static_cast< Xcvr::GridSpacing >( code ) );
}
} // namespace

OsfpFrequencyTuningSm::OsfpFrequencyTuningSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                              OsfpCtrlSm * ctrlSm,
                                              Request const & frequencyTuningReadConfigRequest,
                                              Request const & dataPathDeinitRequest,
                                              Request const & dataPathDeinitStateReadRequest,
                                              Request const & frequencyTuningRequest )
      : CmisConfigChildSm( ocsd, ctrlSm ), readConfigRequest_( frequencyTuningReadConfigRequest ),
        deinitRequest_( dataPathDeinitRequest ),
        deinitStateReadRequest_( dataPathDeinitStateReadRequest ),
        tuningRequest_( frequencyTuningRequest ) {
   typeIs( OsfpOperSmType::frequencyTuningSm );
   if ( auto const st = xcvrStatus() ) {
      eepromManager_ = cmisEepromManagerFactory( st->name(), st->xcvrType(), st->rawEeprom(),
                                                 st->eepromContents() );
   }
   // The wait timer; its first tick only records that it is attached.
   dataPathDeinitTimer_ = std::make_unique< Vyr::ClockReactor< OsfpFrequencyTuningSm > >(
      ctrlSm && ctrlSm->clock() ? ctrlSm->clock()
                                : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ),
      this, &OsfpFrequencyTuningSm::handleDataPathDeinitTimeout );
   handleDataPathDeinitTimeout();
}

OsfpFrequencyTuningSm::~OsfpFrequencyTuningSm() {
   vyrDoZombieReactors( true );
   if ( dataPathDeinitTimer_ ) dataPathDeinitTimer_->ownerIs( nullptr );
}

Vyr::Ptr< OsfpFrequencyTuningSm > OsfpFrequencyTuningSm::OsfpFrequencyTuningSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Request const & frequencyTuningReadConfigRequest, Request const & dataPathDeinitRequest,
   Request const & dataPathDeinitStateReadRequest, Request const & frequencyTuningRequest ) {
   auto m = Vyr::make< OsfpFrequencyTuningSm >( ocsd, ctrlSm, frequencyTuningReadConfigRequest,
                                                dataPathDeinitRequest,
                                                dataPathDeinitStateReadRequest,
                                                frequencyTuningRequest );
   m->hasNotificationActiveIs( true );
   return m;
}

void OsfpFrequencyTuningSm::hasNotificationActiveIs( bool on ) {
   CmisConfigChildSm::hasNotificationActiveIs( on );
   if ( dataPathDeinitTimer_ ) dataPathDeinitTimer_->hasNotificationActiveIs( on );
}

void OsfpFrequencyTuningSm::vyrDoZombieReactors( bool z ) {
   if ( dataPathDeinitTimer_ ) dataPathDeinitTimer_->isZombieIs( z );
   OsfpBaseSm::vyrDoZombieReactors( z );
}

// ---------------------------------------------------------------- views

Vyr::Ptr< Xcvr::CmisStatus > OsfpFrequencyTuningSm::xcvrStatus() const {
   auto const o = ocsd();
   return o ? o->xcvrStatus() : nullptr;
}

Vyr::Ptr< Xcvr::CmisConfig const > OsfpFrequencyTuningSm::xcvrConfig() const {
   auto const o = ocsd();
   return o ? o->xcvrConfig() : nullptr;
}

Vyr::Ptr< CmisCliConfig > OsfpFrequencyTuningSm::cmisConfigCli() const {
   auto const o = ocsd();
   return o ? o->cmisConfigCli() : nullptr;
}

Vyr::Ptr< Errdisable::CauseStatus > OsfpFrequencyTuningSm::xcvrMisconfiguredCause() const {
   auto const o = ocsd();
   return o ? o->xcvrMisconfiguredCause() : nullptr;
}

Vyr::Ptr< Xcvr::CmisEepromParser > OsfpFrequencyTuningSm::eepromParser() const {
   if ( !eepromManager_ ) return nullptr;
   return Vyr::ptrCast< Xcvr::CmisEepromParser >( eepromManager_->eepromParser() );
}

void OsfpFrequencyTuningSm::phaseIs( Phase p ) {
   if ( p == phase_ ) return;
   VTRACE( moduvarSmTrace(), 7, "{} frequency tuning {} -> {}", name(), toString( phase_ ),
           toString( p ) );
   phase_ = p;
}

Vyr::Ptr< Hal::Buf > OsfpFrequencyTuningSm::bufIs( Vyr::Ptr< Hal::Buf > & buf, std::uint32_t size ) {
   if ( buf ) buf->sizeIs( size );
   else buf = Hal::bufFactory( size );
   buf->lengthIs( size );
   return buf;
}

// ---------------------------------------------------------------- entry and change detection

void OsfpFrequencyTuningSm::enter() {
   CmisSmTrace t( "virtual void Moduvar::OsfpFrequencyTuningSm::enter()", name(), 5 );
   auto * c = ctrlSm();
   c->operDel( Oper::frequencyTuningChange );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st && st->writableEeprom(), "xcvrStatus()->writableEeprom()" );
   VANTREL_ASSERT( c->writeShadow(), "ctrlSm()->writeShadow()" );
   auto const parser = eepromParser();
   VANTREL_ASSERT( parser, "eepromParser()" );
   bufIs( laneDataPathStatesBuf_, parser->dataPathState().size() );
   bufIs( frequencyTuningConfigBuf_, parser->frequencyTuningConfigArea().size() );

   auto const decoded = parser->decoded();
   auto const param = c->param();
   Vyr::Seconds const deinitFloor = param ? param->minDataPathDeinitTime() : 0.0;
   Vyr::Seconds const initFloor = param ? param->minDataPathInitTime() : 0.0;
   dataPathDeinitMaxTime_ = std::max( decoded->maxDurationDpDeinit().durationUpperBound(), deinitFloor );
   dataPathInitMaxTime_ = std::max( decoded->maxDurationDpInit().durationUpperBound(), initFloor );
   dataPathDeactivateMaxTime_ = dataPathDeinitMaxTime_;

   if ( auto const cli = cmisConfigCli() ) cliConfig_ = cli->cmisFrequencyTuningCliConfig();
   ituTuningConfig_ = { st->channel(), st->grid(), st->frequency() };

   auto const xgc = st->xgc();
   auto const found = xgc && !cliConfig_.key.empty() ? xgc->tuningConfig( cliConfig_.key ) : nullptr;
   if ( found ) {
      if ( !tuningConfig_ || tuningConfig_->name() != cliConfig_.key ) {
         tuningConfig_ = Vyr::make< Xcvr::TuningConfig >( cliConfig_.key );
      }
      tuningConfig_->channelIs( found->channel() );
      tuningConfig_->gridIs( found->grid() );
      tuningConfig_->frequencyIs( found->frequency() );
   } else {
      VANTREL_ASSERT( !tuningConfig_, "!tuningConfig()" );
   }

   if ( cliConfig_.state != static_cast< std::uint8_t >( Xcvr::ResolvedConfigState::resolvedConfigValid ) ) {
      invalidConfiguration();
      return;
   }
   auto const cfg = xcvrConfig();
   std::string const lane0 = cfg ? cfg->intfName( 0 ).value_or( std::string() ) : std::string();
   auto const cause = xcvrMisconfiguredCause();
   if ( cause && !lane0.empty() && cause->intfStatus( Quilo::IntfId( lane0 ).toString() ) ) {
      dataPathDeinit();
      return;
   }
   readFrequencyTuningConfig();
}

void OsfpFrequencyTuningSm::invalidConfiguration() {
   auto const cfg = xcvrConfig();
   auto const cause = xcvrMisconfiguredCause();
   bool added = false;
   if ( cfg && cause ) {
      for ( auto const & [ lane, intf ] : cfg->intfNameMap() ) {
         std::string const id = Quilo::IntfId( intf ).toString();
         if ( cause->intfStatus( id ) ) continue;
         VTRACE( moduvarSmTrace(), 1, "Adding xcvrMisconfigured errdisable cause {}", intf );
         cause->intfStatusIs( id, Vyr::System::currentTime() );
         added = true;
      }
   }
   if ( added ) {
      auto const st = xcvrStatus();
      Vyr::log( XcvrLog::TRANSCEIVER_FREQUENCY_MISCONFIGURED, st ? st->name() : name() );
   }
   VTRACE( moduvarSmTrace(), 1, "{} Invalid frequency config, skip module programming ", name() );
   exit();
}

void OsfpFrequencyTuningSm::readFrequencyTuningConfig() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::readFrequencyTuningConfig()", name(), 5 );
   phaseIs( Phase::configRead );
   outstandingRequestIs( readConfigRequest_ );
   clearSmbusRequest( readConfigRequest_ );
   ctrlSm()->doReadArea( readConfigRequest_, eepromParser()->frequencyTuningConfigArea(),
                         frequencyTuningConfigBuf_ );
   doStartSmbusRequest( readConfigRequest_ );
}

void OsfpFrequencyTuningSm::handleFrequencyTuningReadConfigRequest() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::handleFrequencyTuningReadConfigRequest()",
                  name(), 5 );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   auto const area = eepromParser()->frequencyTuningConfigArea();
   auto const & data = frequencyTuningConfigBuf_->data();
   ctrlSm()->doReplaceSubpage(
      area, Pelin::Bytes( data.begin(), data.begin() + std::min< std::size_t >( area.size(), data.size() ) ) );
   if ( pendingFrequencyConfig( 0 ) ) {
      dataPathDeinit();
   } else {
      moduleHoldsConfiguration();
      postConfigure();
   }
}

// The module runs cliConfig_ now (it took the writes, or already had it):
// that is the tuning the status is to show, with the frequency that grid,
// channel and fine-tuning offset give.
void OsfpFrequencyTuningSm::moduleHoldsConfiguration() {
   double ghz = 193100.0 + cliConfig_.channel * Xcvr::gridSpacingGHz( cliConfig_.gridSpacing );
   if ( cliConfig_.fineTuning ) ghz += cliConfig_.fineTuningOffset * 0.001;
   ituTuningConfig_.channel = static_cast< std::uint32_t >( static_cast< std::uint16_t >( cliConfig_.channel ) );
   ituTuningConfig_.grid = cliConfig_.gridSpacing;
   ituTuningConfig_.frequency = ghz > 0 ? static_cast< std::uint32_t >( std::lround( ghz * 1000.0 ) ) : 0u;
}

bool OsfpFrequencyTuningSm::pendingFrequencyConfig( Xcvr::ChannelId lane ) {
   VANTREL_ASSERT( lane == 0, "lane == 0" );
   VANTREL_ASSERT( cliConfig_.state ==
                      static_cast< std::uint8_t >( Xcvr::ResolvedConfigState::resolvedConfigValid ),
                   "cliConfig().state() == Xcvr::resolvedConfigValid_" );
   auto const m = eepromParser()->decodeFrequencyConfig( lane );
   auto const cfgGrid = static_cast< Xcvr::GridSpacing >( cliConfig_.gridSpacing );
   bool const change = m.gridSpacing != cfgGrid || m.channel != cliConfig_.channel ||
                       m.fineTuning != cliConfig_.fineTuning ||
                       ( m.fineTuning && m.fineTuningOffset != cliConfig_.fineTuningOffset );
   if ( !change ) {
      VTRACE( moduvarSmTrace(), 1, "{} No frequency config change detected, skip module programming ",
              name() );
      return false;
   }
   VTRACE( moduvarSmTrace(), 1,
           "{} Frequency config change detected: grid {} => {} ; channel {} => {} ; fine tuning "
           "capability {} => {} ; fine tuning offset {} => {} ,proceeding to module programming ",
           name(), gridName( m.gridSpacing ), gridName( cfgGrid ), m.channel, cliConfig_.channel,
           m.fineTuning, cliConfig_.fineTuning, m.fineTuningOffset, cliConfig_.fineTuningOffset );
   return true;
}

// ---------------------------------------------------------------- deactivation

void OsfpFrequencyTuningSm::dataPathDeinit() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::dataPathDeinit()", name(), 5 );
   phaseIs( Phase::deactivating );
   auto * c = ctrlSm();
   c->cmisSmbusTraceEnableIs( true );
   outstandingRequestIs( deinitRequest_ );
   clearSmbusRequest( deinitRequest_ );
   txDisableLocal_ = 0x01;
   c->qWriteUpperPage( deinitRequest_, eepromParser()->laneTxDisable(), txDisableLocal_ );
   dpPwrLocal_ = 0xFF;
   c->qWriteUpperPage( deinitRequest_, dataPathDeinitRegAddr, dpPwrLocal_ );
   doStartSmbusRequest( deinitRequest_ );
}

void OsfpFrequencyTuningSm::handleDataPathDeinitRequest() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::handleDataPathDeinitRequest()", name(), 5 );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   auto * c = ctrlSm();
   c->processSmbusSuccess();
   if ( auto const & shadow = c->writeShadow() ) {
      shadow->txDisableIs( txDisableLocal_ );
      shadow->dataPathPwrIs( static_cast< std::uint8_t >( ~dpPwrLocal_ ) );
   }
   applyDataPathDeinitDelay();
}

void OsfpFrequencyTuningSm::applyDataPathDeinitDelay() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::applyDataPathDeinitDelay()", name(), 5 );
   phaseIs( Phase::waiting );
   dataPathDeinitCumulativeTime_ += dataPathDeinitDelay_;
   dataPathDeinitTimer_->timeMinIs( Vyr::System::currentTime() + dataPathDeinitDelay_ );
}

void OsfpFrequencyTuningSm::handleDataPathDeinitTimeout() {
   if ( !dataPathDeinitTimerInitialized_ ) {
      dataPathDeinitTimer_->timeMinIs( Vyr::never );
      dataPathDeinitTimerInitialized_ = true;
      return;
   }
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::handleDataPathDeinitTimeout()", name(), 5 );
   dataPathDeinitStateRead();
}

void OsfpFrequencyTuningSm::dataPathDeinitStateRead() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::dataPathDeinitStateRead()", name(), 5 );
   phaseIs( Phase::stateRead );
   outstandingRequestIs( deinitStateReadRequest_ );
   clearSmbusRequest( deinitStateReadRequest_ );
   ctrlSm()->doReadArea( deinitStateReadRequest_, eepromParser()->dataPathState(),
                         laneDataPathStatesBuf_ );
   doStartSmbusRequest( deinitStateReadRequest_ );
}

void OsfpFrequencyTuningSm::parseDataPathState() {
   auto const parser = eepromParser();
   auto const area = parser->dataPathState();
   auto const & data = laneDataPathStatesBuf_->data();
   ctrlSm()->doReplaceSubpage(
      area, Pelin::Bytes( data.begin(), data.begin() + std::min< std::size_t >( area.size(), data.size() ) ) );
   ctrlSm()->dataPathStateParse( parser );
}

void OsfpFrequencyTuningSm::handleDataPathDeinitStateReadRequest() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::handleDataPathDeinitStateReadRequest()",
                  name(), 5 );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   parseDataPathState();
   auto const st = xcvrStatus();
   auto const state = st ? st->dataPathState( 0 ) : std::nullopt;
   auto const s = static_cast< unsigned >( state ? static_cast< std::uint8_t >( *state ) : 0 );
   char const * const sig = "void Moduvar::OsfpFrequencyTuningSm::handleDataPathDeinitStateReadRequest()";
   if ( s == laneDeactivated ) {
      VTRACE( moduvarSmTrace(), 7,
              "{} {} Datapath is deactivated after waiting {} seconds for dataPathDeactivate state ",
              sig, name(), dataPathDeinitCumulativeTime_ );
      dataPathDeinitTimer_->timeMinIs( Vyr::never );
      applyFrequencyConfig();
      return;
   }
   if ( dataPathDeactivateMaxTime_ > dataPathDeinitCumulativeTime_ ) {
      VTRACE( moduvarSmTrace(), 7,
              "{} handleDataPathDeinitRequest: datapath state {}; after {} out of {}", name(), s,
              dataPathDeinitCumulativeTime_, dataPathDeactivateMaxTime_ );
      applyDataPathDeinitDelay();
      return;
   }
   if ( s == laneInitialising && !dpInitEarlyExit_ ) {
      dpInitEarlyExit_ = true;
      dataPathDeactivateMaxTime_ += dataPathInitMaxTime_;
      VTRACE( moduvarSmTrace(), 7,
              "{} {} Datapath deactivate waiting time is increased by {} seconds to address early "
              "exit from dpInit state ",
              sig, name(), dataPathInitMaxTime_ );
      applyDataPathDeinitDelay();
      return;
   }
   VTRACE( moduvarSmTrace(), 1,
           "{} {} timed out after waiting {} seconds for  dataPathDeinit state, actual state: {}", sig,
           name(), dataPathDeinitCumulativeTime_, s );
   if ( auto const o = ocsd() ) {
      if ( auto const err = o->cmisErrorStatus() ) err->updateDpDeInitTimeout();
   }
   exit();
}

// ---------------------------------------------------------------- programming

void OsfpFrequencyTuningSm::applyFrequencyConfig() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::applyFrequencyConfig()", name(), 5 );
   phaseIs( Phase::programming );
   if ( cliConfig_.state == static_cast< std::uint8_t >( Xcvr::ResolvedConfigState::resolvedConfigValid ) ) {
      auto const cfg = xcvrConfig();
      auto const cause = xcvrMisconfiguredCause();
      if ( cfg && cause ) {
         for ( auto const & [ lane, intf ] : cfg->intfNameMap() ) {
            std::string const id = Quilo::IntfId( intf ).toString();
            if ( !cause->intfStatus( id ) ) continue;
            VTRACE( moduvarSmTrace(), 4, "Clearing xcvrMisconfigured errdisable cause {}", intf );
            cause->intfStatusDel( id );
            xcvrMisconfiguredCauseCleared_ = true;
         }
      }
   }
   auto * c = ctrlSm();
   auto const parser = eepromParser();
   outstandingRequestIs( tuningRequest_ );
   clearSmbusRequest( tuningRequest_ );
   auto const gridReg = parser->selectedGridSpacing().value( 0 );
   auto const channelReg = parser->channelNum().value( 0 );
   auto const fineReg = parser->fineTuning().value( 0 );
   std::uint8_t grid = 0;
   Xcvr::CmisGridSpacingSelect::setGrid( grid, static_cast< Xcvr::GridSpacing >( cliConfig_.gridSpacing ),
                                         parser->decoded()->versionId() );
   grid = static_cast< std::uint8_t >( ( grid & ~0x01 ) | ( cliConfig_.fineTuning ? 0x01 : 0x00 ) );
   c->qWriteUpperPage( tuningRequest_, gridReg, grid );
   channelStrLocal_ = highByteFirst( cliConfig_.channel );
   c->qBlockWriteUpperPage( tuningRequest_, channelReg, channelStrLocal_, channelReg.size() );
   VTRACE( moduvarSmTrace(), 1, "OsfpFrequencyTuningSm::applyFrequencyConfig {} apply frequency config: grid {} channel {}",
           name(), gridName( cliConfig_.gridSpacing ), cliConfig_.channel );
   if ( grid & 0x01 ) {
      fineTuningStrLocal_ = highByteFirst( cliConfig_.fineTuningOffset );
      c->qBlockWriteUpperPage( tuningRequest_, fineReg, fineTuningStrLocal_, fineReg.size() );
      VTRACE( moduvarSmTrace(), 1, "OsfpFrequencyTuningSm::applyFrequencyConfig {} apply frequency fine tuning {}",
              name(), cliConfig_.fineTuningOffset );
   }
   doStartSmbusRequest( tuningRequest_ );
}

void OsfpFrequencyTuningSm::handleFrequencyTuningRequest() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::handleFrequencyTuningRequest()", name(), 5 );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   ctrlSm()->processSmbusSuccess();
   moduleHoldsConfiguration();
   if ( xcvrMisconfiguredCauseCleared_ ) {
      VTRACE( moduvarSmTrace(), 1,
              "OsfpFrequencyTuningSm::handleFrequencyTuningRequest {} xcvr-misconfigured cleared - skip postConfigure ",
              name() );
      exit();
      return;
   }
   postConfigure();
}

void OsfpFrequencyTuningSm::postConfigure() {
   CmisSmTrace t( "void Moduvar::OsfpFrequencyTuningSm::postConfigure()", name(), 5 );
   if ( activeSmIs( OsfpOperSmType::configSm ) ) successIs( true );
   exit();
}

// ---------------------------------------------------------------- completion, retry, stop

void OsfpFrequencyTuningSm::handleSmbusRequest() {
   auto const & r = outstandingRequest();
   if ( !r ) return;
   if ( r.ptr() == readConfigRequest_.ptr() ) handleFrequencyTuningReadConfigRequest();
   else if ( r.ptr() == deinitRequest_.ptr() ) handleDataPathDeinitRequest();
   else if ( r.ptr() == deinitStateReadRequest_.ptr() ) handleDataPathDeinitStateReadRequest();
   else if ( r.ptr() == tuningRequest_.ptr() ) handleFrequencyTuningRequest();
}

void OsfpFrequencyTuningSm::handleTimeout() {
   CmisSmTrace t( "virtual void Moduvar::OsfpFrequencyTuningSm::handleTimeout()", name(), 5 );
   auto const & r = outstandingRequest();
   if ( r && r.ptr() == readConfigRequest_.ptr() ) readFrequencyTuningConfig();
   else if ( r && r.ptr() == deinitRequest_.ptr() ) dataPathDeinit();
   else if ( r && r.ptr() == deinitStateReadRequest_.ptr() ) dataPathDeinitStateRead();
   else if ( r && r.ptr() == tuningRequest_.ptr() ) applyFrequencyConfig();
   else VANTREL_ASSERT( false, "outstandingRequest NULL in OsfpFrequencyTuningSm" );
}

void OsfpFrequencyTuningSm::stopChecks() const {
   VANTREL_ASSERT( outstandingRequest(), "NULL outstandingRequest in stop()" );
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
   if ( dataPathDeinitTimer_ ) dataPathDeinitTimer_->timeMinIs( Vyr::never );
}

void OsfpFrequencyTuningSm::exit() {
   CmisSmTrace t( "virtual void Moduvar::OsfpFrequencyTuningSm::exit()", name(), 5 );
   timeMinIs( Vyr::never );
   if ( dataPathDeinitTimer_ ) dataPathDeinitTimer_->timeMinIs( Vyr::never );
   phaseIs( Phase::ended );
   if ( auto const st = xcvrStatus() ) {
      st->channelIs( ituTuningConfig_.channel );
      st->gridIs( ituTuningConfig_.grid );
      st->frequencyIs( ituTuningConfig_.frequency );
      st->resolvedTuningStatusIs( Xcvr::updateResolvedTuningStatus( tuningConfig_.ptr(), *st ) );
   }
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
   complete();
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in OsfpFrequencyTuningSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( OsfpFrequencyTuningSm, OSFP_FREQUENCY_TUNING_SM_FIELDS )
} // namespace Moduvar
