// Enhanced DOM of QSFP modules (pages 20h and 21h): the threshold sets and
// parameter configuration read once per bring-up (with the parameters' flags
// masked and the counters reset), the values published at each poll that
// read them, the SNMP index of the parameters, and the performance-
// monitoring periods folded from the values.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include <fmt/ranges.h>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

constexpr std::uint8_t enhancedDomPage = 0x20;
constexpr std::uint8_t enhancedDomThresholdPage = 0x21;
constexpr std::uint8_t paramConfigOffset = 200;
constexpr std::uint32_t paramConfigLen = 48;
constexpr std::uint8_t firstFlagMask = 140, lastFlagMask = 151;
constexpr std::uint8_t counterReset = 250;
constexpr unsigned paramCount = 24, thresholdSetCount = 16;

// Parameter types (Xcvr::EnhancedDomParamType) the index and the
// performance periods know.
constexpr std::uint8_t preFecBerCurrent = 19, uncorrectedBerCurrent = 20, preFecBerMin = 23,
                       preFecBerMax = 24, preFecBerAvgCompleted = 25, preFecBerThreshold = 26,
                       uncorrectedBerMin = 27, uncorrectedBerMax = 28,
                       uncorrectedBerAvgCompleted = 29, uncorrectedBerThreshold = 30;

// A minimum starts at the largest value a module reports.
constexpr double minimumStart = 20470000000.0;

// SNMP index of a parameter, by type and lane. Module-wide parameters take
// keys 2 and 3; the six per-lane types take 4-9 + 10 x lane. Key 4 is the
// first per-lane key, so the module-wide uncorrected-BER threshold count,
// which once shared it with lane 0's first per-lane type, has key 2.
std::optional< std::uint32_t > snmpKey( Xcvr::Sff8436EnhancedDomInfo const & i ) {
   if ( !i.laneSpecific ) {
      if ( i.paramType == preFecBerThreshold ) return 3;
      if ( i.paramType == uncorrectedBerThreshold ) return 2;
      return std::nullopt;
   }
   std::uint32_t const lane = 10u * i.lane;
   switch ( i.paramType ) {
    case 71: return 4 + lane;
    case 17: return 5 + lane;
    case 18: return 6 + lane;
    case 21: return 7 + lane;
    case 22: return 8 + lane;
    case 103: return 9 + lane;
    default: return std::nullopt;
   }
}

Xcvr::Sff8436PMParameter withThresholds( Xcvr::Sff8436EnhancedDomInfo const & i, double value ) {
   Xcvr::Sff8436PMParameter p;
   p.value = value;
   p.highAlarm = i.highAlarm;
   p.highWarn = i.highWarn;
   p.lowAlarm = i.lowAlarm;
   p.lowWarn = i.lowWarn;
   return p;
}

void raise( Xcvr::Sff8436PerformanceMonitorPeriod & period, std::string const & name ) {
   Xcvr::Sff8436PMParameter p;
   if ( auto const * q = period.parameter( name ) ) p = *q;
   p.value += 1.0;
   period.parameterIs( name, p );
}

} // namespace

void QsfpPlusCtrlSm::doReadEnhancedDomThresholds() {
   QSFP_SM_TRACE( "doReadEnhancedDomThresholds" );
   begin();
   pageSelectIs( enhancedDomThresholdPage );
   writeOp( pageSelectAddr, enhancedDomThresholdPage );
   ops_.page = readOp( 128, 128 );
   // The next request selects its own page.
   start();
}

void QsfpPlusCtrlSm::doReadEnhancedDomParamConfig() {
   QSFP_SM_TRACE( "doReadEnhancedDomParamConfig" );
   begin();
   pageSelectIs( enhancedDomPage );
   writeOp( pageSelectAddr, enhancedDomPage );
   ops_.enhancedDomParamConfig = readOp( paramConfigOffset, paramConfigLen );
   for ( unsigned off = firstFlagMask; off <= lastFlagMask; ++off ) {
      writeOp( static_cast< std::uint8_t >( off ), 0xFF );
   }
   if ( enhancedDomSupported() ) writeOp( counterReset, resetEnhancedDomCountersValue() );
   writeOp( pageSelectAddr, pageSelectZero() );
   start();
}

void QsfpPlusCtrlSm::doProcessEnhancedDomThresholdData() {
   VTRACE( tr, 9, "doProcessEnhancedDomThresholdData {}", name() );
   VTRACE( tr, 9, "{} Enhanced DOM thresholds data: {:02x}", name(),
           fmt::join( enhancedDomThresholdData_->data(), " " ) );
   auto & st = *h_.xcvrStatus;
   for ( unsigned set = 1; set <= thresholdSetCount; ++set ) {
      std::size_t from = 8 * ( set - 1 );
      Pelin::Bytes b;
      auto const & t = enhancedDomThresholdData_->data();
      if ( from < t.size() ) {
         auto end = std::min( t.size(), from + 8 );
         b.assign( t.begin() + static_cast< std::ptrdiff_t >( from ), t.begin() + static_cast< std::ptrdiff_t >( end ) );
      }
      st.enhancedDomThresholdRegisterDataIs( set, b );
   }
   st.lastEnhancedDomThresholdsUpdateTimeIs( now() );
}

void QsfpPlusCtrlSm::doProcessEnhancedDomParamConfigData() {
   VTRACE( tr, 9, "doProcessEnhancedDomParamConfigData {}", name() );
   VTRACE( tr, 9, "{} Enhanced DOM Param Config data: {:02x}", name(),
           fmt::join( enhancedDomParamConfigData_->data(), " " ) );
   auto & st = *h_.xcvrStatus;
   for ( unsigned p = 1; p <= paramCount; ++p ) {
      std::size_t from = 2 * ( p - 1 );
      Pelin::Bytes b;
      auto const & c = enhancedDomParamConfigData_->data();
      if ( from + 1 < c.size() ) {
         b = { c[ from ], c[ from + 1 ] };
      }
      st.enhancedDomParamConfigRegisterDataIs( p, b );
   }
   st.enhancedDomValuesAvailableIs( true );
}

void QsfpPlusCtrlSm::doProcessEnhancedDomData() {
   VTRACE( tr, 9, "doProcessEnhancedDomData {}", name() );
   auto & st = *h_.xcvrStatus;
   st.enhancedDomRegisterDataIs( enhancedDomData_->data() );
   st.lastEnhancedDomUpdateTimeIs( now() );
}

// The index is rebuilt from the parameters of this module alone: entries of
// a module that was here before, or of parameters no longer configured, go.
void QsfpPlusCtrlSm::doUpdateEnhancedDomMapping() {
   VTRACE( tr, 9, "Update the 1-to-1 Mapping for SNMP {}", name() );
   auto & st = *h_.xcvrStatus;
   st.enhancedDomMappingDelAll();
   for ( unsigned p = 1; p <= paramCount; ++p ) {
      auto info = st.enhancedDomInfo( static_cast< std::uint8_t >( p ) );
      if ( !info || !info->valid ) continue;
      if ( auto key = snmpKey( *info ) ) st.enhancedDomMappingIs( *key, static_cast< std::uint8_t >( p ) );
   }
}

void QsfpPlusCtrlSm::doInitializePerformanceMonitoring( bool openRunning, bool replaceCompleted ) {
   VTRACE( tr, 9, "doInitializePerformanceMonitoring {}", name() );
   auto & st = *h_.xcvrStatus;
   Xcvr::Sff8436PerformanceMonitoring pm = st.performanceMonitoring();
   Xcvr::Sff8436PerformanceMonitorPeriod period;
   for ( unsigned p = 1; p <= paramCount; ++p ) {
      auto info = st.enhancedDomInfo( static_cast< std::uint8_t >( p ) );
      if ( !info || !info->valid ) continue;
      switch ( info->paramType ) {
       case preFecBerCurrent: period.parameterIs( "preFECBERAvg", withThresholds( *info, 0 ) ); break;
       case uncorrectedBerCurrent:
         period.parameterIs( "uncorrectedBERAvg", withThresholds( *info, 0 ) );
         break;
       case preFecBerMin: period.parameterIs( "preFECBERMin", withThresholds( *info, minimumStart ) ); break;
       case preFecBerMax: period.parameterIs( "preFECBERMax", withThresholds( *info, 0 ) ); break;
       case uncorrectedBerMin:
         period.parameterIs( "uncorrectedBERMin", withThresholds( *info, minimumStart ) );
         break;
       case uncorrectedBerMax: period.parameterIs( "uncorrectedBERMax", withThresholds( *info, 0 ) ); break;
       case preFecBerThreshold:
         period.parameterIs( "preFECBERHighAlarmExceeded", {} );
         period.parameterIs( "preFECBERHighWarnExceeded", {} );
         break;
       case uncorrectedBerThreshold:
         period.parameterIs( "uncorrectedBERHighAlarmExceeded", {} );
         period.parameterIs( "uncorrectedBERHighWarnExceeded", {} );
         break;
       default: break;
      }
   }
   period.parameterIs( "tempWarnExceeded", {} );
   period.parameterIs( "tempAlarmExceeded", {} );
   Xcvr::Sff8436PerformanceMonitorPeriod const unopened = period;
   if ( openRunning ) {
      period.valid = true;
      period.updateTime = now();
      period.startTime = now();
      pm.running = period;
   }
   if ( replaceCompleted ) pm.completed = unopened;
   st.performanceMonitoringIs( pm );
}

void QsfpPlusCtrlSm::doUpdatePerformanceMonitoring() {
   VTRACE( tr, 9, "doUpdatePerformanceMonitoring {}", name() );
   auto & st = *h_.xcvrStatus;
   if ( !st.performanceMonitoringEnabled() ) return;
   Xcvr::Sff8436PerformanceMonitoring pm = st.performanceMonitoring();
   auto running = pm.running;
   auto completed = pm.completed;
   running.updateTime = now();
   auto record = [ & ]( std::string const & n ) {
      auto const * p = running.parameter( n );
      return p ? *p : Xcvr::Sff8436PMParameter{};
   };
   for ( unsigned p = 1; p <= paramCount; ++p ) {
      auto info = st.enhancedDomInfo( static_cast< std::uint8_t >( p ) );
      if ( !info || !info->valid ) continue;
      double const v = info->value;
      auto minimum = [ & ]( std::string const & n ) {
         auto r = record( n );
         if ( r.value > v ) {
            r.value = v;
            running.parameterIs( n, r );
         }
      };
      auto maximum = [ & ]( std::string const & n ) {
         auto r = record( n );
         if ( r.value < v ) {
            r.value = v;
            running.parameterIs( n, r );
         }
      };
      auto count = [ & ]( std::string const & alarm, std::string const & warn ) {
         if ( v == 0 ) return;
         if ( v >= info->highAlarm ) raise( running, alarm );
         else if ( v >= info->highWarn ) raise( running, warn );
      };
      switch ( info->paramType ) {
       case preFecBerCurrent:
       case uncorrectedBerCurrent: {
         std::string const n = info->paramType == preFecBerCurrent ? "preFECBERAvg" : "uncorrectedBERAvg";
         auto r = record( n );
         r.value = v;
         running.parameterIs( n, r );
         break;
       }
       case preFecBerAvgCompleted:
       case uncorrectedBerAvgCompleted: {
         std::string const n =
            info->paramType == preFecBerAvgCompleted ? "preFECBERAvg" : "uncorrectedBERAvg";
         auto r = record( n );
         r.value = v;
         completed.parameterIs( n, r );
         break;
       }
       case preFecBerMin: minimum( "preFECBERMin" ); break;
       case uncorrectedBerMin: minimum( "uncorrectedBERMin" ); break;
       case preFecBerMax: maximum( "preFECBERMax" ); break;
       case uncorrectedBerMax: maximum( "uncorrectedBERMax" ); break;
       case preFecBerThreshold: count( "preFECBERHighAlarmExceeded", "preFECBERHighWarnExceeded" ); break;
       case uncorrectedBerThreshold:
         count( "uncorrectedBERHighAlarmExceeded", "uncorrectedBERHighWarnExceeded" );
         break;
       default: break;
      }
   }
   double const t = st.temperature();
   auto const & th = st.domThreshold().temperature;
   if ( t >= th.highAlarm || t <= th.lowAlarm ) raise( running, "tempAlarmExceeded" );
   else if ( t >= th.highWarn || t <= th.lowWarn ) raise( running, "tempWarnExceeded" );
   pm.completed = completed;
   pm.running = running;
   st.performanceMonitoringIs( pm );
}

// The running period becomes the completed one (stamped now) and a fresh
// running period opens.
void QsfpPlusCtrlSm::doClosePerformanceMonitoringPeriod() {
   auto & st = *h_.xcvrStatus;
   st.lastEnhancedDomPMPeriodUpdateTimeIs( now() );
   Xcvr::Sff8436PerformanceMonitoring pm = st.performanceMonitoring();
   pm.completed = pm.running;
   pm.completed.updateTime = now();
   st.performanceMonitoringIs( pm );
   doInitializePerformanceMonitoring( true, false );
}

} // namespace Moduvar
