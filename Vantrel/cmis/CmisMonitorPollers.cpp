#include "Vantrel/cmis/CmisMonitorPollers.h"

#include "Vantrel/cmis/CmisPerfMonHelper.h"
#include "Vantrel/core/XcvrAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <limits>

namespace Moduvar {

namespace {
constexpr std::uint8_t cmisRevisionWithFaultCause = 0x4F;  // above: 5.0 on
constexpr std::uint8_t lastConfigErrorLane = 8;            // the codes cover host lanes 0-7
constexpr std::uint8_t laneFlagOption = 0;                 // Rx LOS as the module latches it
}

// ---------------------------------------------------------------- monitor poller base

Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & CmisMonitorPollerBase::noParser() {
   static Vyr::Ptr< Xcvr::CmisBaseEepromParser > const none;
   return none;
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & CmisMonitorPollerBase::noDecoded() {
   static Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const none;
   return none;
}

std::uint32_t CmisMonitorPollerBase::laneBound( std::uint32_t limit ) const {
   std::uint32_t const lanes = xcvrStatus_ ? xcvrStatus_->capabilities().maxChannels : 0;
   if ( lanes > Xcvr::cmisMaxChannels && ctrlSm() ) ctrlSm()->traceLaneCountCut( lanes );
   return std::min( lanes, limit );
}

namespace {
// The bytes of read operation op of request into buf, as the read sink put
// them: an operation the request no longer holds leaves buf as it is.
void takeOp( Hardware::UbokRequest const & request, std::size_t op, Hal::Buf & buf ) {
   auto const & ops = request.ops();
   if ( op < ops.size() ) buf.dataIs( 0, ops[ op ].data );
}
} // namespace

void CmisMonitorPollerBase::sizeBuf( Vyr::Ptr< Hal::Buf > & buf, Xcvr::CmisRegAddr const & area ) {
   if ( !buf ) buf = Hal::bufFactory( area.size() );
   else buf->sizeIs( area.size() );
   buf->lengthIs( area.size() );
}

// ---------------------------------------------------------------- flags

OsfpFlagsPoller::OsfpFlagsPoller( OsfpCtrlSm * ctrlSm,
                                  Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                                  Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                                  Vyr::Ptr< CmisEepromManager > const & eepromManager )
      : CmisMonitorPollerBase( ctrlSm, xcvrConfig, xcvrStatus, eepromManager ) {
   // The buffers come with the first read: a module that is never polled
   // (flat memory) needs none.
   pollIntervalIs( modulePollInterval() * flagsPollMultiplier() );
}

std::uint32_t OsfpFlagsPoller::flagsPollMultiplier() const {
   auto const p = param();
   return p ? p->flagsPollMultiplier() : 0;
}

void OsfpFlagsPoller::initializeBufs() {
   auto const p = eepromParser();
   if ( !p ) return;
   sizeBuf( laneDataPathStatesBuf_, p->dataPathStateArea() );
   sizeBuf( laneFlagsBuf_, p->laneFlagsArea() );
   sizeBuf( moduleFlagsBuf_, p->moduleFlagsArea() );
   sizeBuf( moduleStateBuf_, p->moduleStateArea() );
   sizeBuf( configErrorCodesBuf_, p->configErrorCodesArea() );
   sizeBuf( moduleFaultCauseBuf_, p->moduleFaultCauseArea() );
}

void OsfpFlagsPoller::enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   VANTREL_ASSERT( request, "request" );
   readRequest_ = nullptr;
   auto const p = eepromParser();
   if ( !p ) return;
   // The manager's parser is the one it was made with: the buffers sized for
   // its areas now are what they would have been at the poller's making.
   if ( !laneFlagsBuf_ ) initializeBufs();
   auto * const c = ctrlSm();
   readOp_[ dataPathStates ] = c->doReadAreaInPlace( request, p->dataPathStateArea() );
   readOp_[ laneFlags ] = c->doReadAreaInPlace( request, p->laneFlagsArea() );
   readOp_[ moduleFlags ] = c->doReadAreaInPlace( request, p->moduleFlagsArea() );
   readOp_[ moduleState ] = c->doReadAreaInPlace( request, p->moduleStateArea() );
   configErrorCodesPolled_ = c->activeControlSetMatchesConfig();
   if ( configErrorCodesPolled_ ) {
      readOp_[ configErrorCodes ] = c->doReadAreaInPlace( request, p->configErrorCodesArea() );
   }
   auto const d = parsedEeprom();
   moduleFaultCausePolled_ = xcvrStatus() && xcvrStatus()->xcvrType() != Xcvr::XcvrType::sfpDd && d &&
                             d->revision() > cmisRevisionWithFaultCause;
   if ( moduleFaultCausePolled_ ) {
      readOp_[ moduleFaultCause ] = c->doReadAreaInPlace( request, p->moduleFaultCauseArea() );
   }
   readRequest_ = request;
}

void OsfpFlagsPoller::takeRead() {
   if ( !readRequest_ || !laneFlagsBuf_ ) return;
   auto const & r = *readRequest_;
   takeOp( r, readOp_[ dataPathStates ], *laneDataPathStatesBuf_ );
   takeOp( r, readOp_[ laneFlags ], *laneFlagsBuf_ );
   takeOp( r, readOp_[ moduleFlags ], *moduleFlagsBuf_ );
   takeOp( r, readOp_[ moduleState ], *moduleStateBuf_ );
   if ( configErrorCodesPolled_ ) takeOp( r, readOp_[ configErrorCodes ], *configErrorCodesBuf_ );
   if ( moduleFaultCausePolled_ ) takeOp( r, readOp_[ moduleFaultCause ], *moduleFaultCauseBuf_ );
   // Taken once: a second call before the next read copies nothing again.
   readRequest_ = nullptr;
}

void OsfpFlagsPoller::processRead() {
   lastUpdateTimeIs( Vyr::System::currentTime() );
   auto const p = eepromParser();
   if ( !p || !laneFlagsBuf_ ) return;
   auto * const c = ctrlSm();
   cmisSpliceArea( c, p->dataPathStateArea(), *laneDataPathStatesBuf_ );
   populateDataPathStates();
   cmisSpliceArea( c, p->laneFlagsArea(), *laneFlagsBuf_ );
   populateLaneFlags();
   if ( xcvrStatus() && xcvrStatus()->cmisOutputSignalState() ) populateOutputSignalStats();
   cmisSpliceArea( c, p->moduleFlagsArea(), *moduleFlagsBuf_ );
   populateModuleFlags();
   cmisSpliceArea( c, p->moduleStateArea(), *moduleStateBuf_ );
   populateModuleState();
   if ( configErrorCodesPolled_ ) {
      cmisSpliceArea( c, p->configErrorCodesArea(), *configErrorCodesBuf_ );
      populateConfigErrorCodes();
   }
   if ( moduleFaultCausePolled_ ) {
      cmisSpliceArea( c, p->moduleFaultCauseArea(), *moduleFaultCauseBuf_ );
      populateModuleFaultCause();
      if ( auto const es = c->cmisErrorStatus() ) {
         auto const d = parsedEeprom();
         es->updateModuleFaultCause(
            Xcvr::CmisBaseEepromParser::valueToModuleState( d->moduleStateValue() ),
            d->moduleFaultCause() );
      }
   }
}

void OsfpFlagsPoller::populateDataPathStates() {
   CmisSmTrace t( "void Moduvar::OsfpFlagsPoller::populateDataPathStates()", this, 5 );
   ctrlSm()->dataPathStateParse( eepromParser() );
}

void OsfpFlagsPoller::populateLaneFlags() {
   CmisSmTrace t( "void Moduvar::OsfpFlagsPoller::populateLaneFlags()", this, 5 );
   auto const p = eepromParser();
   auto const & st = xcvrStatus();
   if ( !st ) return;
   p->parseLaneFlags( laneFlagOption );
   auto const & d = p->decoded();
   auto const & mapping = st->laneMapping();
   std::uint32_t const lanes = laneBound();
   auto const & statuses = laneStatuses( lanes );
   laneFlagsGuard_.watch( 0, d.ptr(), { Xcvr::CmisDecodedEepromContents::Attr::laneFlags } );
   laneFlagsGuard_.watch( 1, mapping.ptr(), { Xcvr::LaneMapping::Attr::laneToChannel } );
   // Each lane's flags as last published, still there: nothing to do while
   // the decoded flags and the mapping stay as they were.
   auto const published = [ & ] {
      if ( laneFlagsPublished_.size() != lanes ) return false;
      for ( std::uint32_t n = 0; n < lanes; ++n ) {
         auto const & [ ls, f ] = laneFlagsPublished_[ n ];
         // All flags, no padding: the bytes compare as the flags do.
         static_assert( std::is_trivially_copyable_v< Xcvr::LaneFlags > &&
                        std::has_unique_object_representations_v< Xcvr::LaneFlags > );
         if ( !ls || statuses[ n ].ptr() != ls ||
              std::memcmp( &ls->flagData(), &f, sizeof( Xcvr::LaneFlags ) ) != 0 ) {
            return false;
         }
      }
      return true;
   };
   if ( !laneFlagsGuard_.mustRun( lanes ) && published() ) return;
   laneFlagsPublished_.assign( lanes, {} );
   for ( std::uint32_t n = 0; n < lanes; ++n ) {
      auto const lane = static_cast< Xcvr::LaneId >( n );
      auto const & ls = statuses[ n ];
      if ( !ls ) {
         // The module names more lanes than the cage has.
         VTRACE( moduvarSmTrace(), 0, "{} no lane status for lane {}: its flags are not published",
                 name(), n );
         continue;
      }
      Xcvr::ChannelId media = 0;
      if ( mapping ) media = mapping->laneToChannel( lane ).value_or( 0 );
      if ( media >= Xcvr::cmisMaxChannels ) media = 0;
      Xcvr::LaneFlags const host = d->laneFlags( lane ).value_or( Xcvr::LaneFlags{} );
      // A lane on its own channel (the usual mapping) is looked up once.
      Xcvr::LaneFlags const line =
         media == lane ? host : d->laneFlags( media ).value_or( Xcvr::LaneFlags{} );
      // Host-side flags from the host lane, media-side flags from its channel.
      Xcvr::LaneFlags f = line;
      f.txLos = host.txLos;
      f.txCdrLol = host.txCdrLol;
      f.txAdaptiveEqFault = host.txAdaptiveEqFault;
      f.dataPathStateChanged = host.dataPathStateChanged;
      ls->flagDataIs( f );
      laneFlagsPublished_[ n ] = { ls.ptr(), f };
   }
   laneFlagsGuard_.ranWith( lanes );
}

std::vector< Vyr::Ptr< Xcvr::XcvrLaneStatus > > const & OsfpFlagsPoller::laneStatuses( std::uint32_t lanes ) {
   auto const & st = xcvrStatus();
   Vantrel::watchedBy( laneStatusesChanged_, st.ptr(), { Xcvr::XcvrNewStatus::Attr::laneStatus } );
   if ( laneStatusesChanged_->changed() || laneStatuses_.size() < lanes ) {
      laneStatuses_.clear();
      for ( std::uint32_t n = 0; n < lanes; ++n ) laneStatuses_.push_back( st->laneStatus( std::to_string( n ) ) );
      laneStatusesChanged_->changedIs( false );
   }
   return laneStatuses_;
}

void OsfpFlagsPoller::populateOutputSignalStats() {
   CmisSmTrace t( "void Moduvar::OsfpFlagsPoller::populateOutputSignalStats()", this, 5 );
   auto const & st = xcvrStatus();
   auto const oss = st->cmisOutputSignalState();
   VANTREL_ASSERT( oss, "cmisOutputSignalState" );
   auto const d = parsedEeprom();
   Vyr::Seconds const now = Vyr::System::currentTime();
   std::uint32_t const channels = std::min< std::uint32_t >( st->capabilities().lineSideChannels,
                                                           Xcvr::cmisMaxChannels );
   std::uint32_t const lanes = laneBound();
   // A statistic sees the same observation again as nothing new: while the
   // decoded output states and the statistics stay as they were, there is
   // nothing to do.
   using Oss = Xcvr::CmisOutputSignalState;
   using D = Xcvr::CmisDecodedEepromContents;
   outputSignalGuard_.watch( 0, d.ptr(), { D::Attr::txOutputStatus, D::Attr::rxOutputStatus,
                                           D::Attr::rxOutputValue } );
   outputSignalGuard_.watch( 1, oss.ptr(), { Oss::Attr::cmisTxOutputSignalStats,
                                             Oss::Attr::cmisRxOutputSignalStats } );
   std::uint64_t const key = std::uint64_t( channels ) << 32 | lanes;
   if ( !outputSignalGuard_.mustRun( key ) ) return;
   for ( std::uint32_t n = 0; n < channels; ++n ) {
      auto const ch = static_cast< Xcvr::ChannelId >( n );
      auto s = oss->cmisTxOutputSignalStats( ch ).value_or( Xcvr::CmisTxOutputSignalStats{} );
      s.outputSignalValid.updateIs(
         { d->txOutputStatus( ch ).value_or( 0 ) == Xcvr::cmisOutputStatusValid, now } );
      oss->cmisTxOutputSignalStatsIs( ch, s );
   }
   for ( std::uint32_t n = 0; n < lanes; ++n ) {
      auto const lane = static_cast< Xcvr::LaneId >( n );
      auto s = oss->cmisRxOutputSignalStats( lane ).value_or( Xcvr::CmisRxOutputSignalStats{} );
      std::uint8_t const value = d->rxOutputValue( lane ).value_or( Xcvr::cmisRxOutputSignal );
      s.outputSignalValid.updateIs(
         { d->rxOutputStatus( lane ).value_or( 0 ) == Xcvr::cmisOutputStatusValid, value, now } );
      s.outputSignalSquelched.updateIs( { value == Xcvr::cmisRxOutputSquelched, now } );
      oss->cmisRxOutputSignalStatsIs( lane, s );
   }
   outputSignalGuard_.ranWith( key );
}

void OsfpFlagsPoller::populateModuleFlags() {
   auto const p = eepromParser();
   auto const & st = xcvrStatus();
   if ( !st ) return;
   p->parseModuleFlags();
   Xcvr::CmisModuleFlags const f = p->decoded()->moduleFlags();
   Vyr::Seconds const now = Vyr::System::currentTime();
   // The statistics entities are made when absent, named after the status:
   // one held under that name is the one the making keeps (and asking the
   // making would copy the name each poll).
   static_assert( Vyr::inputCount< Xcvr::CmisFirmwareStats >() == 0 &&
                  Vyr::inputCount< Xcvr::XcvrStatsEnt >() == 0 );
   auto const & heldFw = st->cmisFirmwareStats();
   auto const fw = heldFw && heldFw->name() == st->name() ? heldFw : st->cmisFirmwareStatsIs();
   auto dpf = fw->dataPathFirmwareFault();
   dpf.updateIs( { f.dataPathFirmwareFault, now } );
   fw->dataPathFirmwareFaultIs( dpf );
   auto mf = fw->moduleFirmwareFault();
   mf.updateIs( { f.moduleFirmwareFault, now } );
   fw->moduleFirmwareFaultIs( mf );
   populateFirmwareFaults( f.dataPathFirmwareFault, f.moduleFirmwareFault );
   auto msc = fw->moduleStateChanged();
   msc.updateIs( { f.moduleStateChanged, now } );
   fw->moduleStateChangedIs( msc );
   auto const & heldEv = st->xcvrStatsEnt();
   auto const ev = heldEv && heldEv->name() == st->name() ? heldEv : st->xcvrStatsEntIs();
   // Each statistic sees one event per poll: the flag as read.
#define CMIS_SAMPLE_FLAG( ent, stat, flag )                                       \
   {                                                                              \
      auto s_ = ent->stat();                                                      \
      s_.updateIs( { flag, now } );                                               \
      ent->stat##Is( s_ );                                                        \
   }
   CMIS_SAMPLE_FLAG( ev, voltageHiAlarm, f.vccHighAlarm )
   CMIS_SAMPLE_FLAG( ev, voltageLoAlarm, f.vccLowAlarm )
   CMIS_SAMPLE_FLAG( ev, voltageHiWarn, f.vccHighWarn )
   CMIS_SAMPLE_FLAG( ev, voltageLoWarn, f.vccLowWarn )
   CMIS_SAMPLE_FLAG( ev, tempHiAlarm, f.tempHighAlarm )
   CMIS_SAMPLE_FLAG( ev, tempLoAlarm, f.tempLowAlarm )
   CMIS_SAMPLE_FLAG( ev, tempHiWarn, f.tempHighWarn )
   CMIS_SAMPLE_FLAG( ev, tempLoWarn, f.tempLowWarn )
#undef CMIS_SAMPLE_FLAG
}

void OsfpFlagsPoller::populateFirmwareFaults( bool dpFirmwareFault, bool moduleFirmwareFault ) {
   auto const es = ctrlSm()->cmisErrorStatus();
   if ( !es ) return;
   Vyr::Seconds const now = Vyr::System::currentTime();
   auto const count = [ & ]( char const * entry ) {
      auto const e = es->errorInfo( entry );
      if ( !e ) return;
      Zumb::CountStat s = e->state();
      s.doUpdate( 1, now );
      e->stateIs( s );
   };
   if ( dpFirmwareFault ) count( "dpFirmwareError" );
   if ( moduleFirmwareFault ) count( "moduleFirmwareError" );
}

void OsfpFlagsPoller::populateModuleState() {
   CmisSmTrace t( "void Moduvar::OsfpFlagsPoller::populateModuleState()", this, 5 );
   auto const p = eepromParser();
   // A polled fault cause is spliced and decoded right after (from the byte
   // this poll read); decoding it here as well would only write again what
   // the last poll decoded.
   p->parseModuleState( !moduleFaultCausePolled_ );
   if ( !xcvrStatus() ) return;
   xcvrStatus()->moduleStateIs( static_cast< std::uint8_t >(
      Xcvr::CmisBaseEepromParser::valueToModuleState( p->decoded()->moduleStateValue() ) ) );
}

void OsfpFlagsPoller::populateConfigErrorCodes() {
   CmisSmTrace t( "void Moduvar::OsfpFlagsPoller::populateConfigErrorCodes()", this, 5 );
   auto const p = eepromParser();
   auto const & st = xcvrStatus();
   if ( !st ) return;
   p->parseConfigErrorCodes();
   auto const app = st->applicationStatus();
   if ( !app ) return;
   auto const d = p->decoded();
   // The codes exist for host lanes 0-7 only, whatever lane count the
   // module gives.
   std::uint32_t const lanes = laneBound( lastConfigErrorLane );
   configErrorCodesGuard_.watch( 0, d.ptr(), { Xcvr::CmisDecodedEepromContents::Attr::configErrorCode } );
   configErrorCodesGuard_.watch( 1, app.ptr(), { Xcvr::CmisApplicationStatus::Attr::configErrorCodes } );
   if ( !configErrorCodesGuard_.mustRun( lanes ) ) return;
   for ( std::uint32_t n = 0; n < lanes; ++n ) {
      auto const lane = static_cast< Xcvr::LaneId >( n );
      app->configErrorCodesIs( lane, d->configErrorCode( lane ).value_or( Xcvr::valueToConfigErrorCode( 0 ) ) );
   }
   configErrorCodesGuard_.ranWith( lanes );
}

void OsfpFlagsPoller::populateModuleFaultCause() {
   CmisSmTrace t( "void Moduvar::OsfpFlagsPoller::populateModuleFaultCause()", this, 5 );
   auto const p = eepromParser();
   p->parseModuleFaultCause( p->decoded()->revision() );
}

// ---------------------------------------------------------------- DOM

OsfpDomPoller::OsfpDomPoller( OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                              Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                              Vyr::Ptr< CmisEepromManager > const & eepromManager )
      : CmisMonitorPollerBase( ctrlSm, xcvrConfig, xcvrStatus, eepromManager ) {
   // The buffers come with the first read, as the flags poller's.
   pollIntervalIs( modulePollInterval() * domPollMultiplier() );
}

std::uint32_t OsfpDomPoller::domPollMultiplier() const {
   auto const p = param();
   return p ? p->domPollMultiplier() : 0;
}

void OsfpDomPoller::initializeBufs() {
   auto const p = eepromParser();
   if ( !p ) return;
   sizeBuf( moduleDomBuf_, p->moduleMonitorsArea() );
   sizeBuf( laneDomBuf_, p->laneMonitorsArea() );
   sizeBuf( laneControlSetBuf_, p->activeControlSetArea() );
}

void OsfpDomPoller::enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   VANTREL_ASSERT( request, "request" );
   readRequest_ = nullptr;
   auto const p = eepromParser();
   if ( !p ) return;
   if ( !moduleDomBuf_ ) initializeBufs();
   auto * const c = ctrlSm();
   readOp_[ 0 ] = c->doReadAreaInPlace( request, p->moduleMonitorsArea() );
   readOp_[ 1 ] = c->doReadAreaInPlace( request, p->laneMonitorsArea() );
   readOp_[ 2 ] = c->doReadAreaInPlace( request, p->activeControlSetArea() );
   readRequest_ = request;
}

void OsfpDomPoller::takeRead() {
   if ( !readRequest_ || !moduleDomBuf_ ) return;
   auto const & r = *readRequest_;
   takeOp( r, readOp_[ 0 ], *moduleDomBuf_ );
   takeOp( r, readOp_[ 1 ], *laneDomBuf_ );
   takeOp( r, readOp_[ 2 ], *laneControlSetBuf_ );
   readRequest_ = nullptr;
}

void OsfpDomPoller::processRead() {
   auto const p = eepromParser();
   if ( !p || !moduleDomBuf_ ) return;
   auto * const c = ctrlSm();
   cmisSpliceArea( c, p->moduleMonitorsArea(), *moduleDomBuf_ );
   cmisSpliceArea( c, p->laneMonitorsArea(), *laneDomBuf_ );
   populateDom();
   Vyr::Seconds const now = Vyr::System::currentTime();
   if ( xcvrStatus() ) xcvrStatus()->lastDomUpdateTimeIs( now );
   lastUpdateTimeIs( now );
   cmisSpliceArea( c, p->activeControlSetArea(), *laneControlSetBuf_ );
   populateCurrentTuningParameters();
}

void OsfpDomPoller::populateDom() {
   CmisSmTrace t( "void Moduvar::OsfpDomPoller::populateDom()", this, 5 );
   auto const p = eepromParser();
   auto const & st = xcvrStatus();
   if ( !st ) return;
   p->parseMonitors();
   auto const & d = p->decoded();
   Vyr::Seconds const now = Vyr::System::currentTime();
   constexpr double none = -std::numeric_limits< double >::infinity();
   std::uint32_t const lanes = laneBound();
   // Each lane's values as decoded, read now; a lane without them has none.
   // The decoded lanes are walked in order beside the lane numbers.
   domInfo_.resize( lanes );
   auto const & decoded = d->laneDomInfoMap();
   auto it = decoded.begin();
   for ( std::uint32_t n = 0; n < lanes; ++n ) {
      while ( it != decoded.end() && it->first < n ) ++it;
      Xcvr::DomInfo & info = domInfo_[ n ];
      if ( it != decoded.end() && it->first == n ) {
         info = it->second;
         info.updateTime = now;
      } else {
         info = { none, none, none, none, none, none };
      }
   }
   st->domInfoLanesIs( domInfo_ );
   st->auxInfoIs( d->auxInfo() );
}

void OsfpDomPoller::populateCurrentTuningParameters() {
   CmisSmTrace t( "void Moduvar::OsfpDomPoller::populateCurrentTuningParameters()", this, 5 );
   auto const p = eepromParser();
   auto const & st = xcvrStatus();
   if ( !st ) return;
   p->parseActiveControlSet();
   auto const d = p->decoded();
   std::uint32_t const lanes = laneBound();
   using D = Xcvr::CmisDecodedEepromContents;
   tuningGuard_.watch( 0, d.ptr(), { D::Attr::txInputAdaptiveEqEnable, D::Attr::txInputEqualization,
                                     D::Attr::rxOutputPostEmphasis, D::Attr::rxOutputPreEmphasis,
                                     D::Attr::rxOutputAmplitude } );
   tuningGuard_.watch( 1, st.ptr(), { Xcvr::CmisStatus::Attr::curCmisTuningParamValue } );
   if ( !tuningGuard_.mustRun( lanes ) ) return;
   // Each channel's fields as decoded (a field not decoded keeps its
   // default), the decoded tables walked in order beside the channels.
   tuning_.assign( lanes, Xcvr::CmisTuningParamValue{} );
   auto const fill = [ & ]( auto const & table, auto field ) {
      for ( auto const & [ ch, x ] : table ) {
         if ( ch >= lanes ) break;
         tuning_[ ch ].*field = x;
      }
   };
   using T = Xcvr::CmisTuningParamValue;
   fill( d->txInputAdaptiveEqEnableMap(), &T::txInputAdaptiveEqEnable );
   fill( d->txInputEqualizationMap(), &T::txInputEqualization );
   fill( d->rxOutputPostEmphasisMap(), &T::rxOutputPostEmphasis );
   fill( d->rxOutputPreEmphasisMap(), &T::rxOutputPreEmphasis );
   fill( d->rxOutputAmplitudeMap(), &T::rxOutputAmplitude );
   st->curCmisTuningParamValueLanesIs( tuning_ );
   tuningGuard_.ranWith( lanes );
}

// ---------------------------------------------------------------- VDM registers

bool CmisEnhancedDomRegPoller::isFastPolledType( Xcvr::EnhancedDomParamType t ) {
   namespace P = Xcvr::EnhancedDomParam;
   return t == P::ltpMedia || t == P::osnr || t == P::rxTotalPower || t == P::rxSignalPower;
}

CmisEnhancedDomRegPoller::CmisEnhancedDomRegPoller(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< CmisEepromManager > const & eepromManager )
      : CmisMonitorPollerBase( ctrlSm, xcvrConfig, xcvrStatus, eepromManager ) {
   pollIntervalIs( modulePollInterval() );
}

void CmisEnhancedDomRegPoller::initializeRegBuf( Xcvr::CmisRegAddr const & addr ) {
   auto b = Hal::bufFactory( addr.size() );
   b->lengthIs( addr.size() );
   regBuf_[ addr ] = b;
   order_.push_back( addr );
   VTRACE( moduvarSmTrace(), 4, "{} {} initialized buffer for fast polling of page {} addr {}", name(),
           "void Moduvar::CmisEnhancedDomRegPoller::initializeRegBuf(const Xcvr::CmisRegAddr&)",
           addr.page(), addr.addr() );
}

void CmisEnhancedDomRegPoller::initializeBufs() {
   if ( initialized_ ) return;
   auto const & st = xcvrStatus();
   auto const dom = st ? st->enhancedDom() : nullptr;
   if ( !dom ) return;
   for ( auto const & [ key, config ] : dom->domConfigMap() ) {
      if ( !isFastPolledType( config.paramType ) ) continue;
      Xcvr::CmisRegAddr const a = config.regAddr();
      // The address comes from the module's descriptors: one that does not
      // fit its page is the module's fault and is left out.
      if ( !cmisAreaFits( a ) || a.isLowerMemory() ) {
         VTRACE( moduvarSmTrace(), 0, "{} VDM parameter {} names register {} outside its page; not "
                 "polled", name(), key.toString(), a.toString() );
         if ( auto const d = parsedEeprom() ) {
            d->invalidFieldNote( "vdm." + key.toString(), "register " + a.toString() + " outside its page" );
         }
         continue;
      }
      if ( regBuf_.count( a ) ) continue;
      initializeRegBuf( a );
   }
   initialized_ = true;
}

void CmisEnhancedDomRegPoller::enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   initializeBufs();
   if ( !request ) return;
   for ( auto const & a : order_ ) ctrlSm()->doReadArea( request, a, regBuf_.at( a ) );
}

void CmisEnhancedDomRegPoller::processRead() {
   lastUpdateTimeIs( Vyr::System::currentTime() );
   for ( auto const & a : order_ ) {
      auto const & b = regBuf_.at( a );
      cmisSpliceArea( ctrlSm(), a, *b );
      VTRACE( moduvarSmTrace(), 9, "{} dom polling: replace subpage  page {} addr {} value {:02x}{:02x}",
              name(), a.page(), a.addr(), b->at( 0 ), b->at( 1 ) );
   }
}

// ---------------------------------------------------------------- VDM pages

CmisEnhancedDomPoller::CmisEnhancedDomPoller(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< CmisEepromManager > const & eepromManager,
   Vyr::Ptr< Xcvr::XcvrPerfMonDir const > const & xcvrPerfMonDir,
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > const & perfMonSmStatusDir,
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > const & perfMonSmConfigDir )
      : CmisMonitorPollerBase( ctrlSm, xcvrConfig, xcvrStatus, eepromManager ),
        xcvrPerfMonDir_( xcvrPerfMonDir ), perfMonSmStatusDir_( perfMonSmStatusDir ),
        perfMonSmConfigDir_( perfMonSmConfigDir ) {
   initializeBufs();
   pollIntervalIs( modulePollInterval() * domPollMultiplier() );
}

std::uint32_t CmisEnhancedDomPoller::domPollMultiplier() const {
   auto const p = param();
   return p ? p->domPollMultiplier() : 0;
}

void CmisEnhancedDomPoller::initializeBufs() {
   if ( !moduleEnhancedDomBuf_ ) moduleEnhancedDomBuf_ = Hal::bufFactory( 128 );
   else moduleEnhancedDomBuf_->sizeIs( 128 );
   moduleEnhancedDomBuf_->lengthIs( 128 );
}

void CmisEnhancedDomPoller::initializePagesToPoll() {
   pageToPoll_.clear();
   auto const & st = xcvrStatus();
   auto const p = eepromParser();
   if ( !st || !p ) return;
   auto const add = [ & ]( Xcvr::CmisRegAddr const & a ) {
      if ( !pageToPollHas( a ) ) pageToPoll_.push_back( a );
   };
   auto const vdm = st->vdmCapabilities();
   if ( vdm.vdmSupported ) {
      for ( Xcvr::CmisVdmGroup g = 0; g < vdm.vdmGroups && g < Xcvr::cmisMaxVdmGroups; ++g ) {
         add( p->vdmSampleArea( g ) );
      }
   }
   if ( st->capabilities().frequencyTunable ) {
      add( p->laserTuningFlagsArea() );
      add( p->laserFrequencyArea() );
   }
   if ( st->opticalDetect() == zrModuleKind ) {
      add( p->coherentFlagsArea() );
      add( p->coherentFecStatusArea() );
      add( p->coherentMediaValuesArea() );
   }
}

bool CmisEnhancedDomPoller::pageToPollHas( Xcvr::CmisRegAddr const & a ) const {
   return std::find( pageToPoll_.begin(), pageToPoll_.end(), a ) != pageToPoll_.end();
}

void CmisEnhancedDomPoller::enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   VANTREL_ASSERT( !pageToPoll_.empty(), "pageToPolls()" );
   currentPage_ = pageToPoll_.front();
   moduleEnhancedDomBuf_->lengthIs( currentPage_.size() );
   ctrlSm()->doReadArea( request, currentPage_, moduleEnhancedDomBuf_ );
   VTRACE( moduvarSmTrace(), 9, "{} dom polling: request page {}", name(), currentPage_.toString() );
}

void CmisEnhancedDomPoller::processRead() {
   cmisSpliceArea( ctrlSm(), currentPage_, *moduleEnhancedDomBuf_ );
   auto const it = std::find( pageToPoll_.begin(), pageToPoll_.end(), currentPage_ );
   if ( it != pageToPoll_.end() ) pageToPoll_.erase( it );
}

Xcvr::PerfMonEvent CmisEnhancedDomPoller::perfMonPollingRequestShadow() const {
   auto const & st = xcvrStatus();
   auto const pm = st ? st->performanceMonitoringStatus() : nullptr;
   return pm ? pm->pollingRequestServed() : Xcvr::PerfMonEvent{};
}

void CmisEnhancedDomPoller::doMaybeUpdatePerfMonSmConfig() {
   auto const & st = xcvrStatus();
   auto const pm = st ? st->performanceMonitoringStatus() : nullptr;
   if ( !pm || !pm->performanceMonitoringEnabled() ) return;
   std::string const slot = name();
   auto const status = perfMonSmStatusDir_ ? perfMonSmStatusDir_->perfMonSmStatus( slot ) : nullptr;
   if ( !status ) return;
   Xcvr::PerfMonEvent const req = status->pollingRequest();
   Xcvr::PerfMonEvent const shadow = pm->pollingRequestServed();
   VTRACE( moduvarSmTrace(), 9, "doMaybeUpdatePerfMonSmConfig{} polling request genId: {} completed: {} "
           "shadow genId: {} completed: {} performanceMonitoringEnabled: {}", slot, req.generationId,
           req.completed, shadow.generationId, shadow.completed, pm->performanceMonitoringEnabled() );
   if ( req.generationId == shadow.generationId || req.completed ) return;
   pm->pollingRequestServedIs( req );
   VTRACE( moduvarSmTrace(), 9, "doMaybeUpdatePerfMonSmConfig polling perf mon stats for {} polling "
           "request genId: {} completed: {}", slot, req.generationId, false );
   auto const config = perfMonSmConfigDir_ ? perfMonSmConfigDir_->perfMonSmConfig( slot ) : nullptr;
   auto const xcvrDir = xcvrPerfMonDir_ ? xcvrPerfMonDir_->pmCurrentDir( slot ) : nullptr;
   auto const entry = xcvrDir ? xcvrDir->parameterDirEntry() : nullptr;
   if ( !config || !entry ) return;
   cmisPerfMonHelperFactory( entry, st, config )->updatePolledObservables();
   config->pollingDoneIs( req );
}

} // namespace Moduvar
