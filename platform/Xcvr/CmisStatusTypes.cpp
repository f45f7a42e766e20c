#include "Xcvr/CmisStatus.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace Xcvr {

DataPathState valueToDataPathState( std::uint8_t code ) {
   if ( code >= 1 && code <= 7 ) return static_cast< DataPathState >( code );
   return DataPathState::dataPathStateUnknown;
}

CmisConfigErrorCode valueToConfigErrorCode( std::uint8_t code ) {
   code &= 0x0f;
   if ( code <= 7 || code == 12 ) return static_cast< CmisConfigErrorCode >( code );
   if ( code >= 13 ) return CmisConfigErrorCode::configCustom;
   return CmisConfigErrorCode::configReserved;
}

CmisControlSet::CmisControlSet( Pelin::Bytes const & bytes, std::uint8_t lanes )
      : lanes_( std::min< std::uint8_t >( lanes, cmisMaxControlSetLanes ) ), bytes_( bytes ) {}

std::uint8_t CmisControlSet::laneApSel( CmisLane lane ) const {
   return lane < lanes_ && lane < bytes_.size() ? bytes_[ lane ] : 0;
}

void CmisControlSet::laneApSelIs( CmisLane lane, std::uint8_t apSel ) {
   if ( lane >= cmisMaxControlSetLanes ) return;
   if ( bytes_.size() <= lane ) bytes_.resize( lane + 1u, 0 );
   bytes_[ lane ] = apSel;
}

bool CmisControlSet::hasInactiveLanes() const {
   for ( CmisLane l = 0; l < lanes_; ++l ) {
      if ( laneApSelDecoded( l ).appCode == 0 ) return true;
   }
   return false;
}

std::string CmisControlSet::prettyStringRep() const {
   std::string s;
   static constexpr char hex[] = "0123456789abcdef";
   for ( CmisLane l = 0; l < lanes_; ++l ) {
      auto const b = laneApSel( l );
      auto const d = CmisLaneApSel::fromByte( b );
      if ( !s.empty() ) s += '\n';
      s += "lane " + std::to_string( l ) + ": 0x" + hex[ b >> 4 ] + hex[ b & 0xf ] +
           " (AppSel " + std::to_string( d.appCode ) + ", data path " +
           std::to_string( d.dataPathId ) + ")";
   }
   return s;
}

Vyr::Ptr< CmisControlSet > cmisControlSetFactory( Pelin::Bytes const & bytes,
                                                  std::uint32_t lanes ) {
   auto const n = static_cast< std::uint8_t >( std::min< std::uint32_t >( lanes, 255 ) );
   return Vyr::make< CmisControlSet >( bytes, n );
}

bool LaneMapping::populateLaneMapping( LaneMapping & m, std::uint32_t hostLanes,
                                       std::uint32_t mediaLanes ) {
   m.laneToChannelDelAll();
   m.txChannelToLaneDelAll();
   m.rxChannelToLaneDelAll();
   // Host lanes are bits of a 32-bit map and channels ranged numbers.
   if ( hostLanes > cmisMaxChannels ) return false;
   if ( mediaLanes == 0 || mediaLanes > hostLanes ) mediaLanes = hostLanes;
   std::map< ChannelId, std::uint32_t > lanes;
   for ( std::uint32_t h = 0; h < hostLanes; ++h ) {
      auto const c = static_cast< ChannelId >( h * mediaLanes / hostLanes );
      m.laneToChannelIs( static_cast< LaneId >( h ), c );
      lanes[ c ] |= 1u << h;
   }
   for ( auto const & [ c, bits ] : lanes ) {
      m.txChannelToLaneIs( c, bits );
      m.rxChannelToLaneIs( c, bits );
   }
   return true;
}

std::string testPatternCapabilitiesKey( std::string const & intf ) {
   return intf + "/capabilities";
}

std::string testPatternStatusKey( std::string const & intf ) { return intf + "/status"; }

XcvrThresholdSet XcvrThresholdSet::unset() {
   double const n = -std::numeric_limits< double >::infinity();
   return { n, n, n, n };
}

XcvrDomThreshold XcvrDomThreshold::unset() {
   auto const n = XcvrThresholdSet::unset();
   return { n, n, n, n, n };
}

CmisPrgOutputPowerCapabilities CmisPrgOutputPowerCapabilities::unset() {
   double const n = -std::numeric_limits< double >::infinity();
   return { n, n, n };
}

ResolvedTuningStatus updateResolvedTuningStatus( TuningConfig const * config,
                                                 CmisStatus const & status ) {
   if ( !config || !status.capabilities().frequencyTunable ) return {};
   return { true, config->channel(), config->grid(), config->frequency() };
}

void CmisStatus::setDefaultItuTuningConfig() {
   channelIs( 0 );
   gridIs( 0 );
   frequencyIs( 0 );
}

void clearCmisStatus( CmisStatus & st ) {
   double const inf = std::numeric_limits< double >::infinity();
   st.unresponsiveToSmbusIs( false );
   st.domInfoDelAll();

   // Identity and capabilities.
   st.vendorInfoIs( {} );
   st.capabilitiesIs( {} );
   st.capabilitiesChangedIs( 0 );
   st.powerCharacteristicIs( -inf );
   st.domCapabilitiesIs( {} );

   // DOM thresholds and times.
   st.domThresholdValidIs( false );
   st.domThresholdOverriddenIs( false );
   st.detectedDomThresholdIs( XcvrDomThreshold::unset() );
   st.overrideDomThresholdIs( XcvrDomThreshold::unset() );
   st.lastDomThresholdsUpdateTimeIs( 0 );
   st.domInfoDelAll();
   st.lastDomUpdateTimeIs( inf );
   st.lastEnhancedDomUpdateTimeIs( inf );

   // Auxiliary monitors, media type and checksums.
   st.auxCapabilitiesIs( {} );
   st.auxInfoIs( {} );
   st.auxThresholdIs( {} );
   st.detectedMediaTypeIs( 0 );
   st.cmisMediaTypeIs( 0 );
   st.mediaTypeIs( "" );
   st.idEepromChecksumValidDelAll();
   // What the module reported of itself.
   st.flatMemoryIs( false );
   st.moduleStateIs( 0 );

   // Signal tuning and statistics entities.
   st.cmisTuningParamCapabilitiesIs( {} );
   st.curCmisTuningParamValueDelAll();
   st.defaultCmisTuningParamValueDelAll();
   st.laneStatsEntDelAll();
   st.xcvrStatsEntIs( Vyr::Ptr< XcvrStatsEnt >() );
   st.cmisModuleStatsEntIs( Vyr::Ptr< CmisModuleStatsEnt >() );
   st.dataPathStateDelAll();

   // Frequency tuning and output power.
   st.cmisFrequencyTuningCapabilitiesIs( {} );
   st.prgOutputPowerCapabilitiesIs( CmisPrgOutputPowerCapabilities::unset() );
   st.cmisFrequencyTuningRangeDelAll();
   st.setDefaultItuTuningConfig();
   st.frequencyIs( st.frequency() );
   st.resolvedLaserTxOutputStateIs( LaserTxOutputState::laserTxOutputStateUnknown );
   st.resolvedTuningStatusIs( updateResolvedTuningStatus( nullptr, st ) );

   // Enhanced DOM, coherent and power-related state.
   st.enhancedDomDel();
   st.vdmCapabilitiesIs( {} );
   st.cmisFrequencyTuningStatsDelAll();
   st.cmisCoherentMediaStatsDelAll();
   st.opticalDetectIs( 0 );
   st.fecCapabilitiesIs( {} );
   st.prgOutputPowerStatusDelAll();
   st.performanceMonitoringStatusIs( Vyr::Ptr< CmisPerformanceMonitoringStatus >() );
   st.xcvrPerfMonStatusIs( Vyr::Ptr< XcvrPerfMonStatus >() );
   st.muxponderModeIs( false );

   // Application, lane mapping and module flags.
   st.applicationStatusIs( Vyr::Ptr< CmisApplicationStatus >() );
   st.laneMappingDel();
   st.faultyIs( false );
   st.xcvrSlotPowerIgnoredIs( false );
   st.cmisOutputSignalStateIs( Vyr::Ptr< CmisOutputSignalState >() );
   st.defaultRxAutoSquelchDelAll();
   st.currentRxAutoSquelchDelAll();

   // The lane entries stay; what they say of the module goes. They are keyed
   // by the lane number in text, the lane statistics by the number itself.
   for ( auto const & [ key, ls ] : st.laneStatusMap() ) {
      if ( ls ) {
         ls->flagDataIs( {} );
         ls->txFaultIs( false );
         ls->rxLosIs( false );
      }
      unsigned lane = 0;
      auto const [ end, ec ] = std::from_chars( key.data(), key.data() + key.size(), lane );
      if ( ec == std::errc() && end == key.data() + key.size() &&
           lane <= std::numeric_limits< LaneId >::max() ) {
         st.laneStatsIs( static_cast< LaneId >( lane ), {} );
      }
   }

   // Adapter and sub-status.
   st.adapterPresentIs( false );
   st.inAdapterIs( false );
   st.qsfpSwizzleRemovalPendingIs( false );
   st.qsfpStatusIs( Vyr::Ptr< QsfpNewStatus >() );
   st.qsfpConfigIs( Vyr::Ptr< QsfpConfig >() );
   st.sfpStatusIs( Vyr::Ptr< SfpNewStatus >() );
   st.sfpConfigIs( Vyr::Ptr< SfpConfig >() );
   st.cmisLoopbackStatusIs( Vyr::Ptr< CmisLoopback::Status >() );
}

} // namespace Xcvr
