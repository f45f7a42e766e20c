#include "Xcvr/Xcvr.h"

#include <algorithm>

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
      : lanes_( std::min< std::uint8_t >( lanes, cmisMaxControlSetLanes ) ) {
   for ( unsigned i = 0; i < lanes_ && i < bytes.size(); ++i ) apSel_[ i ] = bytes[ i ];
}

std::uint8_t CmisControlSet::laneApSel( CmisLane lane ) const {
   return lane < lanes_ ? apSel_[ lane ] : 0;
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

void clearCmisStatusReadResults( CmisStatus & st ) {
   st.detectedMediaTypeIs( 0 );
   st.moduleStateIs( 0 );
   st.domCapabilitiesIs( {} );
   st.auxCapabilitiesIs( {} );
   st.auxThresholdIs( {} );
   st.detectedDomThresholdIs( {} );
   st.domThresholdValidIs( false );
   st.cmisTuningParamCapabilitiesIs( {} );
   st.cmisFrequencyTuningCapabilitiesIs( {} );
   st.cmisFrequencyTuningRangeDelAll();
   st.prgOutputPowerCapabilitiesIs( {} );
   st.prgOutputPowerStatusDelAll();
   st.fecCapabilitiesIs( {} );
   st.cmisOutputSignalStateIs( Vyr::Ptr< CmisOutputSignalState >() );
   st.performanceMonitoringStatusIs( Vyr::Ptr< CmisPerformanceMonitoringStatus >() );
   st.laneMappingDel();
   st.applicationStatusIs( Vyr::Ptr< CmisApplicationStatus >() );
   st.dataPathStateDelAll();
}

} // namespace Xcvr
