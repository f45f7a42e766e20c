#include "Xcvr/CmisStatus.h"

#include <cmath>
#include <limits>

namespace Xcvr {

namespace {
Vyr::TypeRegistrar< Xgc > regXgc( "Xcvr::Xgc" );
Vyr::TypeRegistrar< XgcInit > regXgcInit( "Xcvr::XgcInit" );
Vyr::TypeRegistrar< ModelToAttenuation > regModelToAttenuation( "Xcvr::ModelToAttenuation" );
Vyr::TypeRegistrar< XcvrConfig > regXcvrConfig( "Xcvr::XcvrConfig" );
Vyr::TypeRegistrar< SfpConfig > regSfpConfig( "Xcvr::SfpConfig", "Xcvr::XcvrConfig" );
Vyr::TypeRegistrar< QsfpConfig > regQsfpConfig( "Xcvr::QsfpConfig", "Xcvr::XcvrConfig" );
Vyr::TypeRegistrar< Rj45Config > regRj45Config( "Xcvr::Rj45Config", "Xcvr::XcvrConfig" );
Vyr::TypeRegistrar< MboConfig > regMboConfig( "Xcvr::MboConfig", "Xcvr::XcvrConfig" );
Vyr::TypeRegistrar< Cfp2Config > regCfp2Config( "Xcvr::Cfp2Config", "Xcvr::XcvrConfig" );
Vyr::TypeRegistrar< CmisConfig > regCmisConfig( "Xcvr::CmisConfig", "Xcvr::XcvrConfig" );
Vyr::TypeRegistrar< SfpCellConfig > regSfpCellConfig( "Xcvr::SfpCellConfig" );
Vyr::TypeRegistrar< QsfpCellConfig > regQsfpCellConfig( "Xcvr::QsfpCellConfig" );
Vyr::TypeRegistrar< Rj45CellConfig > regRj45CellConfig( "Xcvr::Rj45CellConfig" );
Vyr::TypeRegistrar< MboCellConfig > regMboCellConfig( "Xcvr::MboCellConfig" );
Vyr::TypeRegistrar< Cfp2CellConfig > regCfp2CellConfig( "Xcvr::Cfp2CellConfig" );
Vyr::TypeRegistrar< CmisCellConfig > regCmisCellConfig( "Xcvr::CmisCellConfig" );
Vyr::TypeRegistrar< AllConfigDir > regAllConfigDir( "Xcvr::AllConfigDir" );
Vyr::TypeRegistrar< XcvrLaneStatus > regXcvrLaneStatus( "Xcvr::XcvrLaneStatus" );
Vyr::TypeRegistrar< XcvrNewStatus > regXcvrNewStatus( "Xcvr::XcvrNewStatus" );
Vyr::TypeRegistrar< SfpNewStatus > regSfpNewStatus( "Xcvr::SfpNewStatus", "Xcvr::XcvrNewStatus" );
Vyr::TypeRegistrar< QsfpNewStatus > regQsfpNewStatus(
   "Xcvr::QsfpNewStatus", "Xcvr::XcvrNewStatus" );
Vyr::TypeRegistrar< Rj45NewStatus > regRj45NewStatus(
   "Xcvr::Rj45NewStatus", "Xcvr::XcvrNewStatus" );
Vyr::TypeRegistrar< MboNewStatus > regMboNewStatus( "Xcvr::MboNewStatus", "Xcvr::XcvrNewStatus" );
Vyr::TypeRegistrar< Cfp2NewStatus > regCfp2NewStatus(
   "Xcvr::Cfp2NewStatus", "Xcvr::XcvrNewStatus" );
Vyr::TypeRegistrar< CmisStatus > regCmisStatus( "Xcvr::CmisStatus", "Xcvr::XcvrNewStatus" );
Vyr::TypeRegistrar< OsfpStatus > regOsfpStatus( "Xcvr::OsfpStatus", "Xcvr::CmisStatus" );
Vyr::TypeRegistrar< QsfpDdStatus > regQsfpDdStatus( "Xcvr::QsfpDdStatus", "Xcvr::CmisStatus" );
Vyr::TypeRegistrar< QsfpCmisStatus > regQsfpCmisStatus(
   "Xcvr::QsfpCmisStatus", "Xcvr::CmisStatus" );
Vyr::TypeRegistrar< DsfpStatus > regDsfpStatus( "Xcvr::DsfpStatus", "Xcvr::CmisStatus" );
Vyr::TypeRegistrar< SfpDdStatus > regSfpDdStatus( "Xcvr::SfpDdStatus", "Xcvr::CmisStatus" );
Vyr::TypeRegistrar< XcvrSff8472IdEepromContents > regXcvrSff8472IdEepromContents(
   "Xcvr::XcvrSff8472IdEepromContents" );
Vyr::TypeRegistrar< MboEepromContents > regMboEepromContents( "Xcvr::MboEepromContents" );
Vyr::TypeRegistrar< CfpxTuneStatus > regCfpxTuneStatus( "Xcvr::CfpxTuneStatus" );
Vyr::TypeRegistrar< Cfp2DcoNewStatus > regCfp2DcoNewStatus( "Xcvr::Cfp2DcoNewStatus" );
Vyr::TypeRegistrar< Cfp2DcoEepromContents > regCfp2DcoEepromContents( "Xcvr::Cfp2DcoEepromContents" );
Vyr::TypeRegistrar< CfpxTuneConfigDirEntry > regCfpxTuneConfigDirEntry(
   "Xcvr::CfpxTuneConfigDirEntry" );
Vyr::TypeRegistrar< XcvrConfigCli > regXcvrConfigCli( "Xcvr::XcvrConfigCli" );
Vyr::TypeRegistrar< PowerConfig > regPowerConfig( "Xcvr::PowerConfig" );
Vyr::TypeRegistrar< PerformanceMonitoringConfig > regPerformanceMonitoringConfig(
   "Xcvr::PerformanceMonitoringConfig" );
Vyr::TypeRegistrar< TestPatternConfig > regTestPatternConfig( "Xcvr::TestPatternConfig" );
Vyr::TypeRegistrar< CmisLoopback::Config > regCmisLoopbackConfig( "Xcvr::CmisLoopback::Config" );
Vyr::TypeRegistrar< CmisLoopback::CliConfig > regCmisLoopbackCliConfig(
   "Xcvr::CmisLoopback::CliConfig" );
Vyr::TypeRegistrar< XcvrConfigCliDir > regXcvrConfigCliDir( "Xcvr::XcvrConfigCliDir" );
Vyr::TypeRegistrar< XcvrCmisCdbCli > regXcvrCmisCdbCli( "Xcvr::XcvrCmisCdbCli" );
Vyr::TypeRegistrar< XcvrCmisCdbConfigCliDir > regXcvrCmisCdbConfigCliDir(
   "Xcvr::XcvrCmisCdbConfigCliDir" );
Vyr::TypeRegistrar< XcvrPerfMonDir > regXcvrPerfMonDir( "Xcvr::XcvrPerfMonDir" );
Vyr::TypeRegistrar< PerfMonSmConfigDir > regPerfMonSmConfigDir( "Xcvr::PerfMonSmConfigDir" );
Vyr::TypeRegistrar< PerfMonSmStatusDir > regPerfMonSmStatusDir( "Xcvr::PerfMonSmStatusDir" );
Vyr::TypeRegistrar< TestPatternStatusDir > regTestPatternStatusDir( "Xcvr::TestPatternStatusDir" );
Vyr::TypeRegistrar< XcvrAdapterStatus > regXcvrAdapterStatus( "Xcvr::XcvrAdapterStatus" );
Vyr::TypeRegistrar< XcvrAdapterStatusDir > regXcvrAdapterStatusDir( "Xcvr::XcvrAdapterStatusDir" );
Vyr::TypeRegistrar< XcvrErrorDir > regXcvrErrorDir( "Xcvr::XcvrErrorDir" );
Vyr::TypeRegistrar< CmisCdbCapabilitiesDir > regCmisCdbCapabilitiesDir(
   "Xcvr::CmisCdbCapabilitiesDir" );
Vyr::TypeRegistrar< CmisFwStatusDir > regCmisFwStatusDir( "Xcvr::CmisFwStatusDir" );
Vyr::TypeRegistrar< DomThresholdOverrideDir > regDomThresholdOverrideDir(
   "Xcvr::DomThresholdOverrideDir" );
Vyr::TypeRegistrar< XcvrAutoTuningConfigDir > regXcvrAutoTuningConfigDir(
   "Xcvr::XcvrAutoTuningConfigDir" );
Vyr::TypeRegistrar< CoherentCmis::CmisCoherentStatusDir > regCoherentCmisCmisCoherentStatusDir(
   "Xcvr::CoherentCmis::CmisCoherentStatusDir" );
} // namespace

QsfpSlotCapabilities::QsfpSlotCapabilities( std::string const & text ) {
   std::size_t pos = 0;
   while ( pos <= text.size() ) {
      auto end = text.find( ',', pos );
      if ( end == std::string::npos ) end = text.size();
      auto item = text.substr( pos, end - pos );
      auto const b = item.find_first_not_of( " \t" );
      auto const e = item.find_last_not_of( " \t" );
      item = b == std::string::npos ? std::string() : item.substr( b, e - b + 1 );
      if ( item == "tindlePort" ) tindlePort_ = true;
      pos = end + 1;
   }
}

std::uint16_t encodeF16( double v ) {
   if ( v == 0.0 ) return 0;
   if ( !( v > 0.0 ) || !std::isfinite( v ) ) return 0xFFFF;
   // The smallest exponent whose mantissa still fits keeps the most digits.
   for ( int e = 0; e < 32; ++e ) {
      double const m = std::round( v / std::pow( 10.0, e - 24 ) );
      if ( m <= 2047.0 ) {
         return static_cast< std::uint16_t >( ( e << 11 ) | static_cast< unsigned >( m ) );
      }
   }
   return 0xFFFF;
}

std::int16_t encodeEnhancedDomPower( double dBm ) {
   if ( std::isnan( dBm ) ) return 0;
   double const c = std::round( dBm * 100.0 );
   if ( c >= std::numeric_limits< std::int16_t >::max() ) return std::numeric_limits< std::int16_t >::max();
   if ( c <= std::numeric_limits< std::int16_t >::min() ) return std::numeric_limits< std::int16_t >::min();
   return static_cast< std::int16_t >( c );
}

bool TestPatternSideConfig::isValidSideConfig( TestPatternCapabilities const * caps,
                                               TestPatternSide side, bool pam4 ) const {
   if ( !enabled ) return true;
   if ( !caps ) return false;
   TestPatternSideCapabilities const * sc = nullptr;
   switch ( side ) {
    case TestPatternSide::hostGenerator: sc = caps->hostGeneratorCaps().ptr(); break;
    case TestPatternSide::hostChecker: sc = caps->hostCheckerCaps().ptr(); break;
    case TestPatternSide::mediaGenerator: sc = caps->mediaGeneratorCaps().ptr(); break;
    case TestPatternSide::mediaChecker: sc = caps->mediaCheckerCaps().ptr(); break;
   }
   if ( !sc || !sc->patternCapabilities( pattern ).value_or( false ) ) return false;
   // The PAM4 forms (odd numbers below 12) run only on a PAM4 link.
   return pattern >= 12 || pattern % 2 == 0 || pam4;
}

bool TestPatternConfig::isActiveConfig() const {
   for ( auto const & [ side, c ] : sideConfigMap() ) {
      if ( c.enabled ) return true;
   }
   return false;
}

} // namespace Xcvr

// The reflected fields' visits of the classes declared in Xcvr.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( PowerConfig, POWER_CONFIG_FIELDS )
VYR_FIELDS_VISIT( PerformanceMonitoringConfig, PERFORMANCE_MONITORING_CONFIG_FIELDS )
VYR_FIELDS_VISIT( Xgc, XGC_FIELDS )
VYR_FIELDS_VISIT( XgcInit, XGC_INIT_FIELDS )
VYR_FIELDS_VISIT( ModelToAttenuation, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( XcvrConfig, XCVR_CONFIG_FIELDS )
VYR_FIELDS_VISIT( SfpConfig, SFP_CONFIG_FIELDS )
VYR_FIELDS_VISIT( QsfpConfig, QSFP_CONFIG_FIELDS )
VYR_FIELDS_VISIT( Rj45Config, RJ45_CONFIG_FIELDS )
VYR_FIELDS_VISIT( MboConfig, MBO_CONFIG_FIELDS )
VYR_FIELDS_VISIT( Cfp2Config, CFP2_CONFIG_FIELDS )
VYR_FIELDS_VISIT( CmisControllerParam, CMIS_CONTROLLER_PARAM_FIELDS )
VYR_FIELDS_VISIT( CmisConfig, CMIS_CONFIG_FIELDS )
VYR_FIELDS_VISIT( SfpCellConfig, SFP_CELL )
VYR_FIELDS_VISIT( QsfpCellConfig, QSFP_CELL )
VYR_FIELDS_VISIT( Rj45CellConfig, RJ45_CELL )
VYR_FIELDS_VISIT( MboCellConfig, MBO_CELL )
VYR_FIELDS_VISIT( Cfp2CellConfig, CFP2_CELL )
VYR_FIELDS_VISIT( CmisCellConfig, CMIS_CELL )
VYR_FIELDS_VISIT( AllConfigDir, ALL_XCVR_CONFIG_FIELDS )
VYR_FIELDS_VISIT( XcvrLaneStatus, LANE_STATUS_FIELDS )
VYR_FIELDS_VISIT( XcvrNewStatus, XCVR_STATUS_FIELDS )
VYR_FIELDS_VISIT( XcvrSff8472IdEepromContents, SFF8472_ID_FIELDS )
VYR_FIELDS_VISIT( SfpNewStatus, SFP_STATUS_FIELDS )
VYR_FIELDS_VISIT( QsfpNewStatus, QSFP_STATUS_FIELDS )
VYR_FIELDS_VISIT( Rj45NewStatus, RJ45_STATUS_FIELDS )
VYR_FIELDS_VISIT( MboNewStatus, MBO_STATUS_FIELDS )
VYR_FIELDS_VISIT( XcvrPerfMonStatus, XCVR_PERF_MON_STATUS_FIELDS )
VYR_FIELDS_VISIT( TestPatternConfig, TEST_PATTERN_CONFIG_FIELDS )
} // namespace Xcvr
namespace Xcvr::CmisLoopback {
VYR_FIELDS_VISIT( Config, CMIS_LOOPBACK_CONFIG_FIELDS )
VYR_FIELDS_VISIT( CliConfig, CMIS_LOOPBACK_CLI_CONFIG_FIELDS )
} // namespace Xcvr::CmisLoopback
namespace Xcvr {
VYR_FIELDS_VISIT( XcvrConfigCli, XCVR_CONFIG_CLI_FIELDS )
VYR_FIELDS_VISIT( XcvrConfigCliDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( XcvrCmisCdbCli, XCVR_CMIS_CDB_CLI_FIELDS )
VYR_FIELDS_VISIT( XcvrCmisCdbConfigCliDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( PerfMonParameterDirEntry, PERF_MON_PARAMETER_DIR_ENTRY_FIELDS )
VYR_FIELDS_VISIT( PerfMonParameterXcvrDir, PERF_MON_PARAMETER_XCVR_DIR_FIELDS )
VYR_FIELDS_VISIT( XcvrPerfMonDir, XCVR_PERF_MON_DIR_FIELDS )
VYR_FIELDS_VISIT( PerfMonSmConfig, PERFMON_SM_CONFIG_FIELDS )
VYR_FIELDS_VISIT( PerfMonSmStatus, PERFMON_SM_STATUS_FIELDS )
VYR_FIELDS_VISIT( PerfMonSmConfigDir, PERFMON_CONFIG_FIELDS )
VYR_FIELDS_VISIT( PerfMonSmStatusDir, PERFMON_STATUS_DIR_FIELDS )
VYR_FIELDS_VISIT( TestPatternStatusDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( XcvrAdapterStatus, ADAPTER_STATUS_FIELDS )
VYR_FIELDS_VISIT( XcvrAdapterStatusDir, ADAPTER_STATUS_DIR_FIELDS )
VYR_FIELDS_VISIT( XcvrErrorDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( CmisCdbCapabilitiesDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( CmisFwStatusDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( DomThresholdOverrideDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( XcvrAutoTuningConfigDir, VYR_NO_FIELDS )
} // namespace Xcvr
namespace Xcvr::CoherentCmis {
VYR_FIELDS_VISIT( FecDegradeStatus, FEC_DEGRADE_STATUS_FIELDS )
VYR_FIELDS_VISIT( FecDegradeStatusDir, FEC_DEGRADE_STATUS_DIR_FIELDS )
VYR_FIELDS_VISIT( CmisCoherentStatusDir, CMIS_COHERENT_STATUS_DIR_FIELDS )
} // namespace Xcvr::CoherentCmis
