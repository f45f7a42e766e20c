#include "Xcvr/CmisStatus.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace Xcvr {

std::string const & laneKeyText( LaneId lane ) {
   static std::array< std::string, 256 > const texts = [] {
      std::array< std::string, 256 > t;
      for ( std::size_t n = 0; n < t.size(); ++n ) t[ n ] = Vyr::keyToString( static_cast< LaneId >( n ) );
      return t;
   }();
   return texts[ lane ];
}

void CmisStatus::curCmisTuningParamValueLanesIs( std::span< CmisTuningParamValue const > values ) {
   cmisLanesIs( curCmisTuningParamValue_, values, [ this ]( LaneId lane ) {
      if ( hasNotifieesForBits( VYR_ATTR_BITS_( curCmisTuningParamValue ) ) ) {
         notifyWithBits( Attr::curCmisTuningParamValue, VYR_ATTR_BITS_( curCmisTuningParamValue ),
                         laneKeyText( lane ) );
      }
   } );
}

void CmisStatus::domInfoLanesIs( std::span< DomInfo const > values ) {
   cmisLanesIs( domInfo_, values, [ this ]( LaneId lane ) {
      if ( hasNotifieesForBits( VYR_ATTR_BITS_( domInfo ) ) ) {
         notifyWithBits( Attr::domInfo, VYR_ATTR_BITS_( domInfo ), laneKeyText( lane ) );
      }
   } );
}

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
      : lanes_( std::min< std::uint8_t >( lanes, cmisMaxControlSetLanes ) ),
        image_( CmisControlSetLayout::size, 0 ) {
   std::copy_n( bytes.begin(), std::min< std::size_t >( bytes.size(), image_.size() ),
                image_.begin() );
}

CmisLaneApplicationSelect CmisControlSet::laneApSel( CmisLane lane ) const {
   return lane < cmisMaxControlSetLanes ? image_[ CmisControlSetLayout::apSel + lane ] : 0;
}

void CmisControlSet::laneApSelIs( CmisLane lane, CmisLaneApplicationSelect apSel ) {
   if ( lane < cmisMaxControlSetLanes ) image_[ CmisControlSetLayout::apSel + lane ] = apSel;
}

std::uint8_t CmisControlSet::laneMask() const {
   return static_cast< std::uint8_t >( ( 1u << lanes_ ) - 1 );
}

std::uint8_t CmisControlSet::diffApSelCodes( CmisControlSet const & other ) const {
   std::uint8_t diff = 0;
   for ( CmisLane lane = 0; lane < lanes_; ++lane ) {
      if ( laneApSel( lane ) != other.laneApSel( lane ) ) diff |= std::uint8_t( 1u << lane );
   }
   return diff;
}

bool CmisControlSet::hasInactiveLanes() const {
   for ( CmisLane lane = 0; lane < lanes_; ++lane ) {
      if ( laneApSelDecoded( lane ).appCode == 0 ) return true;
   }
   return false;
}

std::uint8_t CmisControlSet::nibble( std::uint8_t field, CmisLane lane ) const {
   std::uint8_t const b = image_[ field + lane / 2 ];
   return lane % 2 ? b >> 4 : b & 0x0F;
}

void CmisControlSet::nibbleIs( std::uint8_t field, CmisLane lane, std::uint8_t v ) {
   auto & b = image_[ field + lane / 2 ];
   v &= 0x0F;
   b = lane % 2 ? static_cast< std::uint8_t >( ( b & 0x0F ) | ( v << 4 ) )
                : static_cast< std::uint8_t >( ( b & 0xF0 ) | v );
}

void CmisControlSet::tuningIs( CmisLane lane, CmisTuningParamValue const & v ) {
   if ( lane >= cmisMaxControlSetLanes ) return;
   using L = CmisControlSetLayout;
   auto & eq = image_[ L::adaptiveInputEqEnable ];
   std::uint8_t const bit = static_cast< std::uint8_t >( 1u << lane );
   eq = v.txInputAdaptiveEqEnable ? static_cast< std::uint8_t >( eq | bit )
                                  : static_cast< std::uint8_t >( eq & ~bit );
   nibbleIs( L::fixedInputEqTarget, lane, v.txInputEqualization );
   nibbleIs( L::outputPreCursorTarget, lane, v.rxOutputPreEmphasis );
   nibbleIs( L::outputPostCursorTarget, lane, v.rxOutputPostEmphasis );
   nibbleIs( L::outputAmplitudeTarget, lane, v.rxOutputAmplitude );
}

CmisTuningParamValue CmisControlSet::tuning( CmisLane lane ) const {
   if ( lane >= cmisMaxControlSetLanes ) return {};
   using L = CmisControlSetLayout;
   CmisTuningParamValue v;
   v.txInputAdaptiveEqEnable = ( image_[ L::adaptiveInputEqEnable ] >> lane ) & 1;
   v.txInputEqualization = nibble( L::fixedInputEqTarget, lane );
   v.rxOutputPreEmphasis = nibble( L::outputPreCursorTarget, lane );
   v.rxOutputPostEmphasis = nibble( L::outputPostCursorTarget, lane );
   v.rxOutputAmplitude = nibble( L::outputAmplitudeTarget, lane );
   return v;
}

std::string CmisControlSet::prettyStringRep() const {
   std::string out;
   for ( CmisLane lane = 0; lane < cmisMaxControlSetLanes; ++lane ) {
      auto const a = laneApSelDecoded( lane );
      auto const t = tuning( lane );
      out += fmt::format( "  lane {}: apSel 0x{:02x} (code {}, dataPathId {}) txIpAdapEq {} "
                          "txIpEq {} rxOpPost {} rxOpPre {} rxOpAmp {}{}\n",
                          lane, laneApSel( lane ), a.appCode, a.dataPathId,
                          t.txInputAdaptiveEqEnable ? 1 : 0, t.txInputEqualization,
                          t.rxOutputPostEmphasis, t.rxOutputPreEmphasis, t.rxOutputAmplitude,
                          lane < lanes_ ? "" : " (beyond the module's lanes)" );
   }
   return out;
}

Vyr::Ptr< CmisControlSet > cmisControlSetFactory( Pelin::Bytes const & bytes,
                                                  std::uint32_t lanes ) {
   auto const n = static_cast< std::uint8_t >( std::min< std::uint32_t >( lanes, 255 ) );
   return Vyr::make< CmisControlSet >( bytes, n );
}

bool LaneMapping::populateLaneMapping( LaneMapping & m, std::uint32_t hostLanes,
                                       std::uint32_t mediaLanes ) {
   // Host lanes are bits of a 32-bit map and channels ranged numbers.
   if ( hostLanes > cmisMaxChannels ) {
      m.laneToChannelDelAll();
      m.txChannelToLaneDelAll();
      m.rxChannelToLaneDelAll();
      return false;
   }
   if ( mediaLanes == 0 || mediaLanes > hostLanes ) mediaLanes = hostLanes;
   // Each host lane's channel, and the host lanes of each channel, by
   // channel (every channel below the media count gets at least one lane).
   ChannelId channel[ cmisMaxChannels ] = {};
   std::uint32_t lanes[ cmisMaxChannels ] = {};
   std::size_t channels = 0;
   for ( std::uint32_t h = 0; h < hostLanes; ++h ) {
      auto const c = static_cast< ChannelId >( h * mediaLanes / hostLanes );
      channel[ h ] = c;
      if ( !lanes[ c ] ) ++channels;
      lanes[ c ] |= 1u << h;
   }
   // The mapping the module's lanes already have (set up again for the same
   // lane counts) is left as it is: nobody is told of a change that is none.
   auto const holds = [ & ] {
      auto const & l2c = m.laneToChannelMap();
      auto const & tx = m.txChannelToLaneMap();
      auto const & rx = m.rxChannelToLaneMap();
      if ( l2c.size() != hostLanes || tx.size() != channels || rx.size() != channels ) return false;
      for ( std::uint32_t h = 0; h < hostLanes; ++h ) {
         auto const it = l2c.find( static_cast< LaneId >( h ) );
         if ( it == l2c.end() || it->second != channel[ h ] ) return false;
      }
      for ( std::uint32_t c = 0; c < mediaLanes; ++c ) {
         if ( !lanes[ c ] ) continue;
         auto const t = tx.find( static_cast< ChannelId >( c ) );
         auto const r = rx.find( static_cast< ChannelId >( c ) );
         if ( t == tx.end() || t->second != lanes[ c ] || r == rx.end() || r->second != lanes[ c ] ) {
            return false;
         }
      }
      return true;
   };
   if ( holds() ) return true;
   m.laneToChannelDelAll();
   m.txChannelToLaneDelAll();
   m.rxChannelToLaneDelAll();
   for ( std::uint32_t h = 0; h < hostLanes; ++h ) {
      m.laneToChannelIs( static_cast< LaneId >( h ), channel[ h ] );
   }
   for ( std::uint32_t c = 0; c < mediaLanes; ++c ) {
      if ( !lanes[ c ] ) continue;
      m.txChannelToLaneIs( static_cast< ChannelId >( c ), lanes[ c ] );
      m.rxChannelToLaneIs( static_cast< ChannelId >( c ), lanes[ c ] );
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
   st.muxponderModeIs( false );

   // Application, lane mapping and module flags.
   st.applicationStatusIs( Vyr::Ptr< CmisApplicationStatus >() );
   st.laneMappingDel();
   st.cmisFirmwareStatsIs( Vyr::Ptr< CmisFirmwareStats >() );
   st.faultyIs( false );
   st.xcvrSlotPowerIgnoredIs( false );
   st.cmisOutputSignalStateIs( Vyr::Ptr< CmisOutputSignalState >() );
   st.defaultRxAutoSquelchDelAll();
   st.currentRxAutoSquelchDelAll();

   // The lane entries stay; what they say of the module goes. They are keyed
   // by the lane number in text, the lane statistics by the number itself.
   static LaneEventStats const blankLaneStats{};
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
         st.laneStatsIs( static_cast< LaneId >( lane ), blankLaneStats );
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
   // The status that spoke for the cage was one of those (or the SFP nested
   // in the QSFP one): the slot's own speaks again.
   st.statusInUseIs( Vyr::Ptr< XcvrNewStatus >() );
   st.typeInUseIs( st.xcvrType() );
   st.cmisLoopbackStatusIs( Vyr::Ptr< CmisLoopback::Status >() );
}

} // namespace Xcvr

// The reflected fields' visits of the classes declared in CmisStatusTypes.h, CmisStatus.h,
// once here rather than in every file that includes them (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( CmisApplicationStatus, CMIS_APPLICATION_STATUS_FIELDS )
VYR_FIELDS_VISIT( LaneMapping, LANE_MAPPING_FIELDS )
VYR_FIELDS_VISIT( DomThresholdOverride, DOM_THRESHOLD_OVERRIDE_FIELDS )
VYR_FIELDS_VISIT( CmisOutputSignalState, CMIS_OUTPUT_SIGNAL_STATE_FIELDS )
VYR_FIELDS_VISIT( CmisFirmwareStats, CMIS_FIRMWARE_STATS_FIELDS )
VYR_FIELDS_VISIT( XcvrStatsEnt, XCVR_STATS_ENT_FIELDS )
VYR_FIELDS_VISIT( CmisModuleStatsEnt, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( LaneEventStatsEnt, LANE_EVENT_STATS_ENT_FIELDS )
} // namespace Xcvr
namespace Xcvr::CmisLoopback {
VYR_FIELDS_VISIT( Status, CMIS_LOOPBACK_STATUS_FIELDS )
} // namespace Xcvr::CmisLoopback
namespace Xcvr {
VYR_FIELDS_VISIT( TuningConfig, TUNING_CONFIG_FIELDS )
VYR_FIELDS_VISIT( CmisCdbCapabilities, CMIS_CDB_CAPABILITIES_FIELDS )
VYR_FIELDS_VISIT( CmisFwCapabilities, CMIS_FW_CAPABILITIES_FIELDS )
VYR_FIELDS_VISIT( CmisFwCliSanitizerStatus, CMIS_FW_CLI_SANITIZER_STATUS_FIELDS )
VYR_FIELDS_VISIT( CmisFwVersion, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( CmisFwInitialRead, CMIS_FW_INITIAL_READ_FIELDS )
VYR_FIELDS_VISIT( CmisFwRequestStatus, CMIS_FW_REQUEST_STATUS_FIELDS )
VYR_FIELDS_VISIT( CmisFwStatus, CMIS_FW_STATUS_FIELDS )
VYR_FIELDS_VISIT( TestPatternSideCapabilities, TEST_PATTERN_SIDE_CAPABILITIES_FIELDS )
VYR_FIELDS_VISIT( TestPatternCapabilities, TEST_PATTERN_CAPABILITIES_FIELDS )
VYR_FIELDS_VISIT( XcvrErrorInfo, XCVR_ERROR_INFO_FIELDS )
} // namespace Xcvr
namespace Phy::Coherent {
VYR_FIELDS_VISIT( PhyCoherentStatus, PHY_COHERENT_STATUS_FIELDS )
} // namespace Phy::Coherent
namespace Xcvr {
VYR_FIELDS_VISIT( CmisStatus, CMIS_STATUS_ALL_FIELDS )
} // namespace Xcvr
