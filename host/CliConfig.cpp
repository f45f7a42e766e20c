#include "host/CliConfig.h"

#include <algorithm>

#include "Hardware/Phy.h"
#include "LineSystem/LineSystem.h"
#include "Xcvr/Xcvr.h"

#include "Vyr/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace VantrelHost {

namespace {

constexpr char const * sections[] = { "xgc", "xcvrConfigCli", "phyCliCoherentConfig", "lineSystemCliConfig",
                                      "xcvrCmisCdbCli" };

class Applier {
 public:
   Applier( std::string const & file, std::string * error ) : file_( file ), error_( error ) {}

   bool fail( JsonValue const & v, std::string const & msg ) {
      if ( error_ && error_->empty() ) *error_ = file_ + ":" + std::to_string( v.line ) + ": " + msg;
      return false;
   }
   bool expect( JsonValue const & v, JsonValue::Type t, std::string const & what ) {
      if ( v.type == t ) return true;
      return fail( v, what + " must be " + JsonValue::typeName( t ) );
   }

   // The plain attributes of a structure or an entity, by the names it
   // reflects them under; special, when given, takes the members that are
   // not plain (structures, collections, objects) first and says whether it
   // knew the member.
   using Special = std::function< std::optional< bool >( JsonValue const & m ) >;
   // A change counter (a member named "...Changes") goes before the other
   // members, whatever the order of the text: a machine that sees a value
   // change reads its counter to know the change is the operator's.
   template< class T >
   bool fields( JsonValue const & v, T & obj, std::string const & what, Special const & special = {} ) {
      if ( !expect( v, JsonValue::Type::object, what ) ) return false;
      std::vector< JsonValue const * > order;
      for ( auto const & m : v.items ) order.push_back( &m );
      std::stable_partition( order.begin(), order.end(), []( JsonValue const * m ) {
         return m->key.size() > 7 && m->key.ends_with( "Changes" );
      } );
      for ( auto const * pm : order ) {
         auto const & m = *pm;
         if ( special ) {
            if ( auto done = special( m ) ) {
               if ( !*done ) return false;
               continue;
            }
         }
         if ( !scalar( m, obj, what ) ) return false;
      }
      return true;
   }

   // A keyed collection: each member names an entry; null removes it.
   bool entries( JsonValue const & v, std::string const & what,
                 std::function< bool( JsonValue const & entry ) > const & set,
                 std::function< void( std::string const & key ) > const & del ) {
      if ( !expect( v, JsonValue::Type::object, what ) ) return false;
      for ( auto const & e : v.items ) {
         if ( e.type == JsonValue::Type::null ) {
            del( e.key );
            continue;
         }
         if ( !set( e ) ) return false;
      }
      return true;
   }

   // A keyed collection by lane: as entries(), each key a lane number; a bad
   // key is refused on a removal too.
   bool laneEntries( JsonValue const & v, std::string const & what,
                     std::function< bool( JsonValue const & entry ) > const & set,
                     std::function< void( std::uint8_t lane ) > const & del ) {
      if ( !expect( v, JsonValue::Type::object, what ) ) return false;
      for ( auto const & e : v.items ) {
         if ( e.type == JsonValue::Type::null ) {
            std::uint8_t lane = 0;
            if ( !laneKey( e, what, lane ) ) return false;
            del( lane );
            continue;
         }
         if ( !set( e ) ) return false;
      }
      return true;
   }

   // A lane or channel key: a whole number 0 to 255.
   bool laneKey( JsonValue const & e, std::string const & what, std::uint8_t & out ) {
      unsigned n = 0;
      auto const [ end, ec ] = std::from_chars( e.key.data(), e.key.data() + e.key.size(), n );
      if ( e.key.empty() || ec != std::errc() || end != e.key.data() + e.key.size() || n > 255 ) {
         return fail( e, what + " key '" + Vyr::printable( e.key ) + "' must be a lane number 0 to 255" );
      }
      out = static_cast< std::uint8_t >( n );
      return true;
   }

   template< class T >
   bool structure( JsonValue const & v, T & out, std::string const & what ) {
      T x = out;
      if ( !fields( v, x, what ) ) return false;
      out = x;
      return true;
   }

 private:
   // One plain attribute, as the object reflects it: its current value tells
   // the kind of value it takes.
   template< class T >
   bool scalar( JsonValue const & m, T & obj, std::string const & what ) {
      struct Find : Vyr::FieldVisitor {
         std::string_view name;
         bool found = false;
         Vyr::Value current;
         void field( std::string_view n, Vyr::FieldRef & r ) override {
            if ( n != name || found ) return;
            found = true;
            current = r.get();
         }
      };
      // The reference lives only inside the visit: set it there.
      struct Set : Vyr::FieldVisitor {
         std::string_view name;
         Vyr::Value value;
         bool ok = false;
         void field( std::string_view n, Vyr::FieldRef & r ) override {
            if ( n == name && !ok ) ok = r.set( value );
         }
      };
      Find f;
      f.name = m.key;
      obj.visitFields( f );
      std::string const member = "\"" + Vyr::printable( m.key ) + "\"";
      if ( !f.found || std::holds_alternative< std::monostate >( f.current ) ) {
         return fail( m, "unknown " + what + " member " + member );
      }
      Set s;
      s.name = m.key;
      if ( std::holds_alternative< bool >( f.current ) ) {
         if ( !expect( m, JsonValue::Type::boolean, member ) ) return false;
         s.value = m.b;
      } else if ( std::holds_alternative< std::int64_t >( f.current ) ) {
         if ( !expect( m, JsonValue::Type::number, member ) ) return false;
         if ( !std::isfinite( m.num ) || m.num != std::floor( m.num ) || std::fabs( m.num ) > 9.0e15 ) {
            return fail( m, member + " must be a whole number" );
         }
         s.value = static_cast< std::int64_t >( m.num );
      } else if ( std::holds_alternative< double >( f.current ) ) {
         if ( !expect( m, JsonValue::Type::number, member ) ) return false;
         if ( !std::isfinite( m.num ) ) return fail( m, member + " must be a finite number" );
         s.value = m.num;
      } else if ( std::holds_alternative< std::string >( f.current ) ) {
         // Text, or an enumeration by name (or number).
         if ( m.isNumber() && m.num == std::floor( m.num ) && std::fabs( m.num ) < 256 ) {
            s.value = static_cast< std::int64_t >( m.num );
         } else if ( m.isString() ) {
            s.value = m.str;
         } else {
            return fail( m, member + " must be a string" );
         }
      } else {
         return fail( m, "unknown " + what + " member " + member );
      }
      obj.visitFields( s );
      if ( !s.ok ) return fail( m, member + " is out of range" );
      return true;
   }

   std::string file_;
   std::string * error_;
};

// An entity of a directory by name, created when absent.
template< class T >
Vyr::Ptr< T > dirEntry( Vyr::Dir & dir, std::string const & name ) {
   if ( auto e = Vyr::ptrCast< T >( dir.entityPtr( name ) ) ) return e;
   auto e = Vyr::make< T >( name );
   e->hasNotificationActiveIs( true );
   dir.entityIs( e );
   return e;
}

bool xgcSection( Applier & a, JsonValue const & v, Xcvr::Xgc & xgc ) {
   return a.fields( v, xgc, "xgc", [ & ]( JsonValue const & m ) -> std::optional< bool > {
      if ( m.key == "txDisabledIntf" ) {
         return a.entries(
            m, "\"txDisabledIntf\"",
            [ & ]( JsonValue const & e ) {
               if ( !a.expect( e, JsonValue::Type::boolean, "a transmit-disabled interface" ) ) return false;
               xgc.txDisabledIntfIs( Quilo::IntfId( e.key ), e.b );
               return true;
            },
            [ & ]( std::string const & k ) { xgc.txDisabledIntfDel( Quilo::IntfId( k ) ); } );
      }
      if ( m.key == "tuningConfig" ) {
         return a.entries(
            m, "\"tuningConfig\"",
            [ & ]( JsonValue const & e ) { return a.fields( e, *xgc.tuningConfigIs( e.key ), "tuningConfig" ); },
            [ & ]( std::string const & k ) { xgc.tuningConfigDel( k ); } );
      }
      if ( m.key == "txPowerConfig" ) {
         return a.entries(
            m, "\"txPowerConfig\"",
            [ & ]( JsonValue const & e ) { return a.fields( e, *xgc.txPowerConfigIs( e.key ), "txPowerConfig" ); },
            [ & ]( std::string const & k ) { xgc.txPowerConfigDel( k ); } );
      }
      if ( m.key == "performanceMonitoringConfig" ) {
         return a.entries(
            m, "\"performanceMonitoringConfig\"",
            [ & ]( JsonValue const & e ) {
               return a.fields( e, *xgc.performanceMonitoringConfigIs( e.key ), "performanceMonitoringConfig" );
            },
            [ & ]( std::string const & k ) { xgc.performanceMonitoringConfigDel( k ); } );
      }
      if ( m.key == "domThresholdOverride" ) {
         return a.entries(
            m, "\"domThresholdOverride\"",
            [ & ]( JsonValue const & e ) {
               auto o = xgc.domThresholdOverrideIs( e.key );
               return a.fields( e, *o, "domThresholdOverride", [ & ]( JsonValue const & f ) -> std::optional< bool > {
                  if ( f.key != "rxPower" && f.key != "txPower" ) return std::nullopt;
                  auto t = f.key == "rxPower" ? o->rxPower() : o->txPower();
                  if ( !a.structure( f, t, "\"" + f.key + "\"" ) ) return false;
                  if ( f.key == "rxPower" ) o->rxPowerIs( t );
                  else o->txPowerIs( t );
                  return true;
               } );
            },
            [ & ]( std::string const & k ) { xgc.domThresholdOverrideDel( k ); } );
      }
      return std::nullopt;
   } );
}

bool testPatternConfig( Applier & a, JsonValue const & v, Xcvr::XcvrConfigCli & cli ) {
   if ( v.type == JsonValue::Type::null ) {
      cli.testPatternConfigIs( Vyr::Ptr< Xcvr::TestPatternConfig const >() );
      return true;
   }
   if ( !a.expect( v, JsonValue::Type::object, "\"testPatternConfig\"" ) ) return false;
   // A new request every time: the sanitizer compares objects.
   auto tp = Vyr::make< Xcvr::TestPatternConfig >( cli.name() );
   tp->hasNotificationActiveIs( true );
   for ( auto const & s : v.items ) {
      Xcvr::TestPatternSide side{};
      if ( !Vyr::ValueTraits< Xcvr::TestPatternSide >::from( Vyr::Value( s.key ), side ) ) {
         return a.fail( s, "unknown test-pattern side \"" + Vyr::printable( s.key ) +
                              "\" (hostGenerator, hostChecker, mediaGenerator, mediaChecker)" );
      }
      Xcvr::TestPatternSideConfig c;
      if ( !a.structure( s, c, "a test-pattern side" ) ) return false;
      tp->sideConfigIs( side, c );
   }
   cli.testPatternConfigIs( tp );
   return true;
}

bool loopbackConfig( Applier & a, JsonValue const & v, Xcvr::XcvrConfigCli & cli ) {
   if ( v.type == JsonValue::Type::null ) {
      cli.cmisLoopbackConfigIs( Vyr::Ptr< Xcvr::CmisLoopback::CliConfig const >() );
      return true;
   }
   auto lb = Vyr::make< Xcvr::CmisLoopback::CliConfig >( cli.name() );
   lb->hasNotificationActiveIs( true );
   auto modes = [ & ]( JsonValue const & m, auto set ) {
      return a.entries(
         m, "\"" + m.key + "\"",
         [ & ]( JsonValue const & e ) {
            std::uint8_t lane = 0;
            if ( !a.laneKey( e, "\"" + m.key + "\"", lane ) ) return false;
            if ( !a.expect( e, JsonValue::Type::number, "a loopback mode" ) ) return false;
            if ( e.num != std::floor( e.num ) || e.num < 0 || e.num > 255 ) {
               return a.fail( e, "a loopback mode is a whole number (0 none, 1 output, 2 input)" );
            }
            set( lane, static_cast< Xcvr::CmisLoopback::Mode >( static_cast< std::uint8_t >( e.num ) ) );
            return true;
         },
         []( std::string const & ) {} );
   };
   bool ok = a.fields( v, *lb, "cmisLoopbackConfig", [ & ]( JsonValue const & m ) -> std::optional< bool > {
      if ( m.key == "mediaLoopback" ) {
         return modes( m, [ & ]( std::uint8_t k, Xcvr::CmisLoopback::Mode md ) { lb->mediaLoopbackIs( k, md ); } );
      }
      if ( m.key == "hostLoopback" ) {
         return modes( m, [ & ]( std::uint8_t k, Xcvr::CmisLoopback::Mode md ) { lb->hostLoopbackIs( k, md ); } );
      }
      return std::nullopt;
   } );
   if ( !ok ) return false;
   cli.cmisLoopbackConfigIs( lb );
   return true;
}

bool xcvrConfigCliEntry( Applier & a, JsonValue const & v, Xcvr::XcvrConfigCli & cli ) {
   return a.fields( v, cli, "xcvrConfigCli", [ & ]( JsonValue const & m ) -> std::optional< bool > {
      if ( m.key == "slotTuningParams" ) {
         return a.laneEntries(
            m, "\"slotTuningParams\"",
            [ & ]( JsonValue const & e ) {
               std::uint8_t lane = 0;
               if ( !a.laneKey( e, "\"slotTuningParams\"", lane ) ) return false;
               auto p = cli.slotTuningParams( lane ).value_or( Xcvr::LaneTuningParameter{} );
               bool const ok = a.fields( e, p, "slotTuningParams", [ & ]( JsonValue const & f ) -> std::optional< bool > {
                  Xcvr::TuningValue * t = f.key == "txInputEqualization"       ? &p.txInputEqualization
                                          : f.key == "rxOutputPreEmphasis"     ? &p.rxOutputPreEmphasis
                                          : f.key == "rxOutputAmplitude"       ? &p.rxOutputAmplitude
                                          : f.key == "txInputAdaptiveEqEnable" ? &p.txInputAdaptiveEqEnable
                                          : f.key == "rxOutputPostEmphasis"    ? &p.rxOutputPostEmphasis
                                                                               : nullptr;
                  if ( !t ) return std::nullopt;
                  return a.structure( f, *t, "\"" + f.key + "\"" );
               } );
               if ( ok ) cli.slotTuningParamsIs( lane, p );
               return ok;
            },
            [ & ]( std::uint8_t lane ) { cli.slotTuningParamsDel( lane ); } );
      }
      if ( m.key == "applicationOverride" ) {
         return a.laneEntries(
            m, "\"applicationOverride\"",
            [ & ]( JsonValue const & e ) {
               std::uint8_t lane = 0;
               if ( !a.laneKey( e, "\"applicationOverride\"", lane ) ) return false;
               auto o = cli.applicationOverride( lane ).value_or( Xcvr::CmisApplicationOverride{} );
               if ( !a.structure( e, o, "an application override" ) ) return false;
               cli.applicationOverrideIs( lane, o );
               return true;
            },
            [ & ]( std::uint8_t lane ) { cli.applicationOverrideDel( lane ); } );
      }
      if ( m.key == "rxAutoSquelchConfig" ) {
         auto s = cli.rxAutoSquelchConfig();
         if ( !a.structure( m, s, "\"rxAutoSquelchConfig\"" ) ) return false;
         cli.rxAutoSquelchConfigIs( s );
         return true;
      }
      if ( m.key == "fecDegradeConfig" ) {
         auto s = cli.fecDegradeConfig();
         if ( !a.structure( m, s, "\"fecDegradeConfig\"" ) ) return false;
         cli.fecDegradeConfigIs( s );
         return true;
      }
      if ( m.key == "testPatternConfig" ) return testPatternConfig( a, m, cli );
      if ( m.key == "cmisLoopbackConfig" ) return loopbackConfig( a, m, cli );
      return std::nullopt;
   } );
}

bool lineSystemEntry( Applier & a, JsonValue const & v, LineSystem::LineSystemCliConfig & ls ) {
   return a.fields( v, ls, "lineSystemCliConfig", [ & ]( JsonValue const & m ) -> std::optional< bool > {
      if ( m.key != "booster" && m.key != "preAmp" ) return std::nullopt;
      auto c = m.key == "booster" ? ls.booster() : ls.preAmp();
      if ( !a.structure( m, c, "\"" + m.key + "\"" ) ) return false;
      if ( m.key == "booster" ) ls.boosterIs( c );
      else ls.preAmpIs( c );
      return true;
   } );
}

bool cdbEntry( Applier & a, JsonValue const & v, Xcvr::XcvrCmisCdbCli & cdb ) {
   return a.fields( v, cdb, "xcvrCmisCdbCli", [ & ]( JsonValue const & m ) -> std::optional< bool > {
      if ( m.key != "fwManagementRequest" ) return std::nullopt;
      auto r = cdb.fwManagementRequest();
      if ( !a.structure( m, r, "\"fwManagementRequest\"" ) ) return false;
      cdb.fwManagementRequestIs( r );
      return true;
   } );
}

} // namespace

CliTargets CliTargets::scratch() {
   CliTargets t;
   t.xgc = Vyr::make< Xcvr::Xgc >( "xgc" );
   t.xcvrConfigCliDir = Vyr::make< Xcvr::XcvrConfigCliDir >( "xcvrConfigCli" );
   t.phyCliConfigDir = Vyr::make< Hardware::Phy::PhyCliConfigDir >( "phyCliConfig" );
   t.lineSystemCliConfigDir = Vyr::make< LineSystem::LineSystemCliConfigDir >( "lineSystemCliConfig" );
   t.xcvrCmisCdbConfigCliDir = Vyr::make< Xcvr::XcvrCmisCdbConfigCliDir >( "xcvrCmisCdbConfigCli" );
   return t;
}

bool isCliSection( std::string_view name ) {
   for ( auto const * s : sections ) {
      if ( name == s ) return true;
   }
   return false;
}

std::string cliSectionNames() {
   std::string out;
   for ( auto const * s : sections ) out += ( out.empty() ? "" : ", " ) + std::string( s );
   return out;
}

bool applyCliSection( JsonValue const & section, CliTargets const & t, std::string const & file,
                      std::string * error ) {
   Applier a( file, error );
   std::string const & k = section.key;
   if ( k == "xgc" ) {
      if ( !t.xgc ) return a.fail( section, "no global transceiver configuration to set" );
      return xgcSection( a, section, *t.xgc );
   }
   auto perEntity = [ & ]( Vyr::Ptr< Vyr::Dir > const & dir, auto make, auto apply ) {
      if ( !dir ) return a.fail( section, "no directory for \"" + k + "\"" );
      return a.entries(
         section, "\"" + k + "\"",
         [ & ]( JsonValue const & e ) {
            if ( e.key.empty() ) return a.fail( e, "an entry of \"" + k + "\" needs a name" );
            return apply( e, make( e.key ) );
         },
         [ & ]( std::string const & name ) { dir->entityDel( name ); } );
   };
   if ( k == "xcvrConfigCli" ) {
      return perEntity(
         t.xcvrConfigCliDir,
         [ & ]( std::string const & n ) { return dirEntry< Xcvr::XcvrConfigCli >( *t.xcvrConfigCliDir, n ); },
         [ & ]( JsonValue const & e, Vyr::Ptr< Xcvr::XcvrConfigCli > const & c ) {
            return xcvrConfigCliEntry( a, e, *c );
         } );
   }
   if ( k == "lineSystemCliConfig" ) {
      return perEntity(
         t.lineSystemCliConfigDir,
         [ & ]( std::string const & n ) {
            return dirEntry< LineSystem::LineSystemCliConfig >( *t.lineSystemCliConfigDir, n );
         },
         [ & ]( JsonValue const & e, Vyr::Ptr< LineSystem::LineSystemCliConfig > const & c ) {
            return lineSystemEntry( a, e, *c );
         } );
   }
   if ( k == "xcvrCmisCdbCli" ) {
      return perEntity(
         t.xcvrCmisCdbConfigCliDir,
         [ & ]( std::string const & n ) { return dirEntry< Xcvr::XcvrCmisCdbCli >( *t.xcvrCmisCdbConfigCliDir, n ); },
         [ & ]( JsonValue const & e, Vyr::Ptr< Xcvr::XcvrCmisCdbCli > const & c ) { return cdbEntry( a, e, *c ); } );
   }
   if ( k == "phyCliCoherentConfig" ) {
      auto phy = Vyr::ptrCast< Hardware::Phy::PhyCliConfigDir >( t.phyCliConfigDir );
      if ( !phy ) return a.fail( section, "no PHY command-line directory" );
      return a.entries(
         section, "\"phyCliCoherentConfig\"",
         [ & ]( JsonValue const & e ) {
            return a.fields( e, *phy->phyCliCoherentConfigIs( e.key ), "phyCliCoherentConfig" );
         },
         [ & ]( std::string const & name ) { phy->phyCliCoherentConfigDel( name ); } );
   }
   return a.fail( section, "unknown command-line section \"" + Vyr::printable( k ) + "\" (" + cliSectionNames() + ")" );
}

} // namespace VantrelHost
