#include "host/Alarms.h"

#include "Xcvr/CmisStatus.h"
#include "Xcvr/Sff8472.h"
#include "Xcvr/Xcvr.h"

#include <cmath>
#include <string_view>

namespace VantrelHost {

namespace {

struct Limits {
   double highAlarm = 0, lowAlarm = 0, highWarn = 0, lowWarn = 0;
};

// Limits that are thresholds: read (finite), the high alarm above the low
// one (not all zero, not a fill).
bool usable( Limits const & t ) {
   for ( double v : { t.highAlarm, t.lowAlarm, t.highWarn, t.lowWarn } ) {
      if ( !std::isfinite( v ) ) return false;
   }
   return t.highAlarm > t.lowAlarm;
}

Limits limits( Xcvr::XcvrThresholdSet const & s ) { return { s.highAlarm, s.lowAlarm, s.highWarn, s.lowWarn }; }

struct Collector {
   std::vector< std::string > out;
   void check( std::string_view monitor, double v, Limits const & t, std::string const & lane = {} ) {
      if ( !std::isfinite( v ) || !usable( t ) ) return;
      char const * which = nullptr;
      if ( v > t.highAlarm ) which = "HighAlarm";
      else if ( v > t.highWarn ) which = "HighWarn";
      if ( which ) out.push_back( std::string( monitor ) + which + lane );
      // A transmitter that sends nothing is off (disabled, or the module in
      // low power): its transmit power and bias are not low.
      if ( v == 0 && ( monitor == "txPower" || monitor == "txBias" ) ) return;
      which = nullptr;
      if ( v < t.lowAlarm ) which = "LowAlarm";
      else if ( v < t.lowWarn ) which = "LowWarn";
      if ( which ) out.push_back( std::string( monitor ) + which + lane );
   }
};

bool readAt( double t ) { return t > 0 && std::isfinite( t ); }

template< typename Status >
bool readSincePublished( Status const & s ) {
   return readAt( s.lastDomUpdateTime() ) && !( s.lastDomUpdateTime() < s.lastPresenceChange() );
}

// A lane that reads nothing at all (no light out or in, no bias) is one the
// module does not use: its monitors are not low.
bool unused( double tx, double bias, double rx ) { return tx == 0 && bias == 0 && rx == 0; }

// An SFP's thresholds are published as its A2h registers 0-39, decoded with
// the calibration of its monitors.
void sfpAlarms( Collector & c, Xcvr::SfpNewStatus const & sfp ) {
   auto const * id = sfp.sff8472IdEepromContents();
   if ( !id || !id->hasContents() || !id->domSupported() || !readSincePublished( sfp ) ) return;
   Pelin::Bytes a2( 92, 0 );
   for ( unsigned off = 0; off < a2.size(); ++off ) {
      auto const b = sfp.registerData( Xcvr::sff8472RegisterKey( off ) );
      if ( !b ) {
         if ( off < 40 ) return;  // no thresholds read
         continue;
      }
      a2[ off ] = *b;
   }
   Xcvr::Sff8472Monitors const m( a2, id->domExternallyCalibrated() );
   auto const at = [ & ]( auto decode, unsigned first ) {
      return Limits{ ( m.*decode )( first ), ( m.*decode )( first + 2 ), ( m.*decode )( first + 4 ),
                     ( m.*decode )( first + 6 ) };
   };
   c.check( "temperature", sfp.temperature(), at( &Xcvr::Sff8472Monitors::temperatureC, 0 ) );
   c.check( "voltage", sfp.voltage(), at( &Xcvr::Sff8472Monitors::vccV, 8 ) );
   c.check( "txBias", sfp.txBias(), at( &Xcvr::Sff8472Monitors::txBiasMa, 16 ) );
   c.check( "txPower", sfp.txPower(), at( &Xcvr::Sff8472Monitors::txPowerMw, 24 ) );
   c.check( "rxPower", sfp.rxPower(), at( &Xcvr::Sff8472Monitors::rxPowerMw, 32 ) );
}

} // namespace

bool sffDomReadOfModule( Xcvr::XcvrNewStatus const & e ) {
   if ( auto sfp = dynamic_cast< Xcvr::SfpNewStatus const * >( &e ) ) return readSincePublished( *sfp );
   if ( auto qsfp = dynamic_cast< Xcvr::QsfpNewStatus const * >( &e ) ) return readSincePublished( *qsfp );
   return false;
}

std::vector< std::string > alarmConditions( Xcvr::XcvrNewStatus const & e ) {
   Collector c;
   if ( e.presence() != Xcvr::XcvrPresence::xcvrPresent ) return {};
   if ( auto sfp = dynamic_cast< Xcvr::SfpNewStatus const * >( &e ) ) {
      sfpAlarms( c, *sfp );
   } else if ( auto qsfp = dynamic_cast< Xcvr::QsfpNewStatus const * >( &e ) ) {
      if ( qsfp->noMonitoring() || !readSincePublished( *qsfp ) ||
           !readAt( qsfp->lastDomThresholdsUpdateTime() ) ) {
         return {};
      }
      auto const & t = qsfp->domThreshold();
      c.check( "temperature", qsfp->temperature(), limits( t.temperature ) );
      c.check( "voltage", qsfp->voltage(), limits( t.voltage ) );
      for ( char const * monitor : { "txPower", "txBias", "rxPower" } ) {
         for ( auto const & [ lane, rx ] : qsfp->rxPowerMap() ) {
            double const tx = qsfp->txPower( lane ).value_or( 0 ), bias = qsfp->txBias( lane ).value_or( 0 );
            if ( unused( tx, bias, rx ) ) continue;
            std::string const l = ":" + std::to_string( lane );
            std::string_view const m = monitor;
            if ( m == "txPower" ) c.check( monitor, tx, limits( t.txPower ), l );
            else if ( m == "txBias" ) c.check( monitor, bias, limits( t.txBias ), l );
            else c.check( monitor, rx, limits( t.rxPower ), l );
         }
      }
   } else if ( auto cmis = dynamic_cast< Xcvr::CmisStatus const * >( &e ) ) {
      if ( !cmis->domThresholdValid() ) return {};
      auto const & t = cmis->detectedDomThreshold();
      auto const & info = cmis->domInfoMap();
      // The module's own monitors are on every lane's entry; the first says.
      auto const first = info.begin();
      if ( first != info.end() && readAt( first->second.updateTime ) ) {
         c.check( "temperature", first->second.temperature, limits( t.temperature ) );
         c.check( "voltage", first->second.voltage, limits( t.voltage ) );
      }
      for ( char const * monitor : { "txPower", "txBias", "rxPower" } ) {
         for ( auto const & [ lane, d ] : info ) {
            if ( !readAt( d.updateTime ) || unused( d.txPower, d.txBias, d.rxPower ) ) continue;
            std::string const l = ":" + std::to_string( lane );
            std::string_view const m = monitor;
            if ( m == "txPower" ) c.check( monitor, d.txPower, limits( t.txPower ), l );
            else if ( m == "txBias" ) c.check( monitor, d.txBias, limits( t.txBias ), l );
            else c.check( monitor, d.rxPower, limits( t.rxPower ), l );
         }
      }
   }
   return c.out;
}

} // namespace VantrelHost
