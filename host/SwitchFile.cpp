#include "host/SwitchFile.h"

#include "host/CliConfig.h"
#include "host/Json.h"

#include "sim/Cfp2Module.h"
#include "sim/ModuleImage.h"

#include "Vyr/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <set>
#include <string_view>

namespace VantrelHost {

namespace {
struct KindName {
   SlotKind kind;
   char const * name;
};
constexpr KindName kinds[] = {
   { SlotKind::sfp, "sfp" },       { SlotKind::qsfp, "qsfp" },
   { SlotKind::mbo, "mbo" },       { SlotKind::cfp2, "cfp2" },
   { SlotKind::osfp, "osfp" },     { SlotKind::qsfpDd, "qsfpDd" },
   { SlotKind::qsfpCmis, "qsfpCmis" }, { SlotKind::dsfp, "dsfp" },
   { SlotKind::sfpDd, "sfpDd" },   { SlotKind::rj45, "rj45" },
};
} // namespace

char const * slotKindName( SlotKind k ) {
   for ( auto const & kn : kinds ) {
      if ( kn.kind == k ) return kn.name;
   }
   return "?";
}

std::optional< SlotKind > slotKindFromName( std::string const & n ) {
   for ( auto const & kn : kinds ) {
      if ( n == kn.name ) return kn.kind;
   }
   return std::nullopt;
}

std::string slotKindNames() {
   std::string out;
   for ( auto const & kn : kinds ) out += ( out.empty() ? "" : ", " ) + std::string( kn.name );
   return out;
}

bool knownAdapter( std::string const & a ) { return a == "qsa" || a == "qsa28"; }

bool takesQsfpToSfpAdapter( SlotKind k ) {
   return k == SlotKind::qsfp || k == SlotKind::osfp || k == SlotKind::qsfpDd || k == SlotKind::qsfpCmis;
}

double defaultMaxPowerW( SlotKind k ) {
   switch ( k ) {
    case SlotKind::sfp: return 2.0;   // SFF-8472 power level 3
    case SlotKind::qsfp: return 5.0;  // SFF-8636 power class 7
    // CMIS power class 7 of QSFP-DD, OSFP and QSFP modules run by CMIS.
    case SlotKind::osfp:
    case SlotKind::qsfpDd:
    case SlotKind::qsfpCmis: return 14.0;
    // The highest fixed power class of SFP-DD (and of DSFP, its two-lane kin).
    case SlotKind::sfpDd:
    case SlotKind::dsfp: return 5.0;
    case SlotKind::cfp2: return 12.0;  // CFP2 power class 4
    case SlotKind::mbo:
    case SlotKind::rj45: return 0.0;   // no pluggable module budget
   }
   return 0.0;
}

std::string intfName( std::string const & xcvr, unsigned firstLane ) {
   return xcvr + "/" + std::to_string( firstLane + 1 );
}

unsigned mboFamilyLanes( unsigned family ) { return family == 2 ? 24 : 12; }

namespace {
constexpr char const * mboFamilyNames[] = { "AvagoAFBRXXRxyZ", "FBOxD1xSL1Lxx", "Finisar300m" };
} // namespace

namespace {
// What a slot kind's capabilities text may name. A token with a value is
// written NAME=N, N a whole number in [lo, hi].
struct CapabilityToken {
   SlotKind kind;
   char const * name;
   bool takesValue;
   unsigned lo, hi;
};
constexpr CapabilityToken capabilityTokens[] = {
   { SlotKind::sfp, "noTxDisablePin", false, 0, 0 },
   { SlotKind::sfp, "noTxFaultPin", false, 0, 0 },
   { SlotKind::sfp, "noRxLosPin", false, 0, 0 },
   // Bytes per read of the module memory; 0: a whole 256-byte page.
   { SlotKind::sfp, "blockRead", true, 0, 256 },
   { SlotKind::sfp, "ethtool", false, 0, 0 },
   { SlotKind::qsfp, "tindlePort", false, 0, 0 },
   // A CFP2 slot: the module kinds it runs (none listed: plain CFP2 only) and
   // whether it switches the module's power (power enable, power good).
   { SlotKind::cfp2, "cfp2", false, 0, 0 },
   { SlotKind::cfp2, "cfpx", false, 0, 0 },
   { SlotKind::cfp2, "cfp2Dco", false, 0, 0 },
   { SlotKind::cfp2, "powerEnable", false, 0, 0 },
};

std::string capabilityList( SlotKind k ) {
   std::string out;
   for ( auto const & t : capabilityTokens ) {
      if ( t.kind != k ) continue;
      out += ( out.empty() ? "" : ", " ) + std::string( t.name ) + ( t.takesValue ? "=N" : "" );
   }
   return out;
}
} // namespace

bool listsCapability( std::string const & capabilities, std::string_view item ) {
   std::stringstream in( capabilities );
   std::string each;
   while ( std::getline( in, each, ',' ) ) {
      if ( each == item ) return true;
   }
   return false;
}

bool checkSlotCapabilities( SlotKind k, std::string const & text, std::string * why ) {
   auto refuse = [ & ]( std::string const & msg ) {
      if ( why ) *why = msg;
      return false;
   };
   if ( text.empty() ) return true;
   std::string const known = capabilityList( k );
   std::vector< std::string > seen;
   std::size_t start = 0;
   for ( ;; ) {
      std::size_t const comma = text.find( ',', start );
      std::string const item = text.substr( start, comma == std::string::npos ? std::string::npos : comma - start );
      std::size_t const eq = item.find( '=' );
      std::string const name = item.substr( 0, eq );
      if ( item.empty() ) return refuse( "an empty capability in \"" + Vyr::printable( text ) + "\"" );
      CapabilityToken const * token = nullptr;
      for ( auto const & t : capabilityTokens ) {
         if ( t.kind == k && name == t.name ) token = &t;
      }
      if ( !token ) {
         return refuse( "unknown capability '" + Vyr::printable( name ) + "' (slot kind " + slotKindName( k ) +
                        " takes " + ( known.empty() ? std::string( "none" ) : known ) + ")" );
      }
      if ( std::find( seen.begin(), seen.end(), name ) != seen.end() ) {
         return refuse( "capability '" + name + "' given twice" );
      }
      seen.push_back( name );
      if ( !token->takesValue && eq != std::string::npos ) {
         return refuse( "capability '" + name + "' takes no value" );
      }
      if ( token->takesValue ) {
         std::string const value = eq == std::string::npos ? std::string() : item.substr( eq + 1 );
         bool const digits = !value.empty() && value.size() <= 9 &&
                             value.find_first_not_of( "0123456789" ) == std::string::npos;
         unsigned long const n = digits ? std::stoul( value ) : 0;
         if ( !digits || n < token->lo || n > token->hi ) {
            return refuse( "capability '" + Vyr::printable( item ) + "': " + name + "=N with N a whole number " +
                           std::to_string( token->lo ) + " to " + std::to_string( token->hi ) );
         }
      }
      if ( comma == std::string::npos ) break;
      start = comma + 1;
   }
   return true;
}

bool isCmisSlot( SlotKind k ) {
   return k == SlotKind::osfp || k == SlotKind::qsfpDd || k == SlotKind::qsfpCmis ||
          k == SlotKind::dsfp || k == SlotKind::sfpDd;
}

std::optional< std::uint8_t > linkModeFor( unsigned gbps, unsigned lanes ) {
   // The forced Ethernet speeds from 10G up, as the platform numbers them.
   static constexpr struct {
      std::uint8_t mode;
      unsigned gbps, lanes;
   } modes[] = { { 9, 10, 1 },   { 10, 25, 1 },  { 11, 40, 4 },  { 12, 50, 2 },  { 13, 50, 1 },
                 { 14, 100, 4 }, { 15, 100, 1 }, { 16, 100, 2 }, { 17, 200, 8 }, { 18, 200, 4 },
                 { 19, 200, 2 }, { 20, 400, 4 }, { 21, 400, 8 }, { 22, 800, 8 } };
   for ( auto const & m : modes ) {
      if ( m.gbps == gbps && m.lanes == lanes ) return m.mode;
   }
   return std::nullopt;
}

namespace {

constexpr std::size_t maxSwitchFileBytes = 16u << 20;

// The start-up modes the agent tells apart, by name.
struct ModeName {
   unsigned mode;
   char const * name;
};
constexpr ModeName modeNames[] = { { 0, "normal" }, { 2, "hitless" } };

// A bound of a range as the operator writes it: 1000000000, 0.5.
std::string numberText( double d ) {
   char buf[ 32 ];
   if ( d == std::floor( d ) && std::fabs( d ) < 1e15 ) {
      std::snprintf( buf, sizeof buf, "%.0f", d );
   } else {
      std::snprintf( buf, sizeof buf, "%g", d );
   }
   return buf;
}

class Reader {
 public:
   Reader( std::string const & file, std::string const & baseDir, std::string * error )
         : file_( file ), baseDir_( baseDir ), error_( error ) {}

   bool fail( JsonValue const & v, std::string const & msg ) {
      if ( error_ && error_->empty() ) *error_ = file_ + ":" + std::to_string( v.line ) + ": " + msg;
      return false;
   }
   bool expect( JsonValue const & v, JsonValue::Type t, std::string const & what ) {
      if ( v.type == t ) return true;
      return fail( v, what + " must be " + JsonValue::typeName( t ) );
   }
   // Any number in [lo, hi] (times, watts).
   bool number( JsonValue const & v, std::string const & what, double lo, double hi, double & out ) {
      if ( !expect( v, JsonValue::Type::number, what ) ) return false;
      if ( !std::isfinite( v.num ) || v.num < lo || v.num > hi ) {
         return fail( v, what + " is out of range (" + numberText( lo ) + " to " + numberText( hi ) + ")" );
      }
      out = v.num;
      return true;
   }
   // A whole number in [lo, hi] (counts, lanes, identifiers): a fraction is
   // refused, not truncated.
   bool wholeNumber( JsonValue const & v, std::string const & what, double lo, double hi,
                     unsigned & out ) {
      double d = 0;
      if ( !number( v, what, lo, hi, d ) ) return false;
      if ( d != std::floor( d ) ) return fail( v, what + " must be a whole number" );
      out = static_cast< unsigned >( d );
      return true;
   }
   // A start-up mode: "normal" (0), "hitless" (2, a restart after a hitless
   // upgrade) or the mode's number.
   bool startupMode( JsonValue const & v, std::string const & what, unsigned & out ) {
      if ( v.isString() ) {
         for ( auto const & m : modeNames ) {
            if ( v.str == m.name ) {
               out = m.mode;
               return true;
            }
         }
         return fail( v, "unknown start-up mode '" + Vyr::printable( v.str ) +
                            "' (normal, hitless or a number 0..255)" );
      }
      if ( !v.isNumber() ) return fail( v, what + " must be a start-up mode name or number" );
      return wholeNumber( v, what, 0, 255, out );
   }
   std::string resolve( std::string const & p ) const {
      std::filesystem::path path( p );
      if ( path.is_absolute() ) return p;
      return ( std::filesystem::path( baseDir_ ) / path ).lexically_normal().string();
   }
   // A module image named in the file must load now, not when the switch
   // runs. What it holds is the agent's to judge.
   bool image( JsonValue const & v, std::string const & path, SlotKind kind = SlotKind::sfp ) {
      std::string err;
      // A CFP2 module is an image of MDIO register words, of its own format.
      if ( kind == SlotKind::cfp2 ) {
         if ( !Sim::Cfp2Image::load( path, &err ) ) return fail( v, err );
         return true;
      }
      if ( !Sim::ModuleImage::load( path, &err ) ) return fail( v, err );
      return true;
   }

   // A CFPX slot's tuning: the four TIA output voltages and the channel of
   // its lane-0 interface.
   bool cfpxTune( JsonValue const & v, SlotDesc & s ) {
      if ( !expect( v, JsonValue::Type::object, "\"cfpxTune\"" ) ) return false;
      CfpxTuneDesc t;
      for ( auto const & m : v.items ) {
         if ( m.key == "tia" ) {
            std::vector< unsigned > tia;
            if ( !numberList( m, "\"tia\"", 4294967295.0, tia ) ) return false;
            if ( tia.size() != 4 ) return fail( m, "\"tia\" takes four values" );
            for ( std::size_t i = 0; i < 4; ++i ) t.tia[ i ] = tia[ i ];
         } else if ( m.key == "channel" ) {
            if ( !wholeNumber( m, "\"channel\"", 1, 96, t.channel ) ) return false;
         } else {
            return fail( m, "unknown \"cfpxTune\" member \"" + Vyr::printable( m.key ) + "\"" );
         }
      }
      s.cfpxTune = t;
      return true;
   }

   bool numberList( JsonValue const & v, std::string const & what, double hi,
                    std::vector< unsigned > & out ) {
      if ( !expect( v, JsonValue::Type::array, what ) ) return false;
      for ( auto const & x : v.items ) {
         unsigned n = 0;
         if ( !wholeNumber( x, what + " entry", 0, hi, n ) ) return false;
         out.push_back( n );
      }
      return true;
   }

   bool speedConfig( JsonValue const & v, SpeedConfigDesc & c, unsigned slotLanes ) {
      if ( !expect( v, JsonValue::Type::object, "a speed configuration" ) ) return false;
      for ( auto const & m : v.items ) {
         std::string const & k = m.key;
         if ( k == "id" ) {
            if ( !wholeNumber( m, "\"id\"", 0, 254, c.id ) ) return false;
         } else if ( k == "lanes" ) {
            if ( !numberList( m, "\"lanes\"", slotLanes ? slotLanes - 1 : 0, c.lanes ) ) return false;
         } else if ( k == "speeds" ) {
            if ( !numberList( m, "\"speeds\"", 255, c.speeds ) ) return false;
         } else if ( k == "subordinates" ) {
            if ( !expect( m, JsonValue::Type::array, "\"subordinates\"" ) ) return false;
            for ( auto const & x : m.items ) {
               if ( !expect( x, JsonValue::Type::string, "a subordinate interface" ) ) return false;
               c.subordinates.push_back( x.str );
            }
         } else {
            return fail( m, "unknown speed configuration member \"" + Vyr::printable( k ) + "\"" );
         }
      }
      if ( c.lanes.empty() ) return fail( v, "a speed configuration needs \"lanes\"" );
      return true;
   }

   bool interfaceConfig( JsonValue const & v, SlotDesc & s ) {
      if ( !expect( v, JsonValue::Type::array, "\"interfaceConfig\"" ) ) return false;
      for ( auto const & i : v.items ) {
         if ( !expect( i, JsonValue::Type::object, "an interface" ) ) return false;
         IntfDesc intf;
         for ( auto const & m : i.items ) {
            std::string const & k = m.key;
            if ( k == "name" ) {
               if ( !expect( m, JsonValue::Type::string, "\"name\"" ) ) return false;
               intf.name = m.str;
            } else if ( k == "speed" ) {
               if ( !wholeNumber( m, "\"speed\"", 1, 1600, intf.speedGbps ) ) return false;
            } else if ( k == "speedConfigs" ) {
               if ( !expect( m, JsonValue::Type::array, "\"speedConfigs\"" ) ) return false;
               for ( auto const & c : m.items ) {
                  SpeedConfigDesc desc;
                  if ( !speedConfig( c, desc, s.lanes ) ) return false;
                  intf.speedConfigs.push_back( std::move( desc ) );
               }
            } else {
               return fail( m, "unknown interface member \"" + Vyr::printable( k ) + "\"" );
            }
         }
         if ( intf.name.empty() ) return fail( i, "an interface needs a \"name\"" );
         if ( intf.speedConfigs.empty() ) {
            return fail( i, "interface " + Vyr::printable( intf.name ) + " needs \"speedConfigs\"" );
         }
         if ( intf.speedGbps ) {
            // The speed runs on the lanes of the interface's first speed configuration.
            unsigned const lanes = static_cast< unsigned >( intf.speedConfigs.front().lanes.size() );
            if ( !linkModeFor( intf.speedGbps, lanes ) ) {
               return fail( i, "interface " + Vyr::printable( intf.name ) + ": no link mode for " +
                                  std::to_string( intf.speedGbps ) + " Gb/s over " +
                                  std::to_string( lanes ) + " lanes" );
            }
         }
         s.interfaceConfig.push_back( std::move( intf ) );
      }
      return true;
   }

   bool slot( JsonValue const & v, SlotDesc & s ) {
      s.line = v.line;
      if ( !expect( v, JsonValue::Type::object, "a slot" ) ) return false;
      JsonValue const * module = nullptr;
      JsonValue const * adapter = nullptr;
      std::string adapterName;
      for ( auto const & m : v.items ) {
         std::string const & k = m.key;
         if ( k == "name" ) {
            if ( !expect( m, JsonValue::Type::string, "\"name\"" ) ) return false;
            if ( m.str.empty() ) return fail( m, "a slot name must not be empty" );
            s.name = m.str;
         } else if ( k == "kind" ) {
            if ( !expect( m, JsonValue::Type::string, "\"kind\"" ) ) return false;
            auto kind = slotKindFromName( m.str );
            if ( !kind ) {
               return fail( m, "unknown slot kind '" + Vyr::printable( m.str ) + "' (" + slotKindNames() + ")" );
            }
            s.kind = *kind;
         } else if ( k == "lanes" ) {
            if ( !wholeNumber( m, "\"lanes\"", 1, 16, s.lanes ) ) return false;
         } else if ( k == "interfaceConfig" ) {
            continue;  // read once the lane count is known
         } else if ( k == "interfaces" ) {
            if ( !wholeNumber( m, "\"interfaces\"", 1, 16, s.interfaces ) ) return false;
         } else if ( k == "speed" ) {
            if ( !wholeNumber( m, "\"speed\"", 1, 1600, s.speedGbps ) ) return false;
         } else if ( k == "accel" ) {
            unsigned a = 0;
            if ( !wholeNumber( m, "\"accel\"", 0, 4095, a ) ) return false;
            s.accel = static_cast< int >( a );
         } else if ( k == "maxPowerW" ) {
            if ( !number( m, "\"maxPowerW\"", 0, 1000, s.maxPowerW ) ) return false;
         } else if ( k == "capabilities" ) {
            if ( !expect( m, JsonValue::Type::string, "\"capabilities\"" ) ) return false;
            s.capabilities = m.str;
         } else if ( k == "mediaType" ) {
            if ( !expect( m, JsonValue::Type::string, "\"mediaType\"" ) ) return false;
            s.mediaType = m.str;
         } else if ( k == "cfpxTune" ) {
            if ( !cfpxTune( m, s ) ) return false;
         } else if ( k == "module" ) {
            if ( !expect( m, JsonValue::Type::string, "\"module\" (an image file)" ) ) return false;
            if ( !s.module ) s.module = ModuleDesc{};
            s.module->image = resolve( m.str );
            module = &m;
         } else if ( k == "adapter" ) {
            if ( !expect( m, JsonValue::Type::string, "\"adapter\" (qsa or qsa28)" ) ) return false;
            if ( !knownAdapter( m.str ) ) return fail( m, "unknown adapter \"" + Vyr::printable( m.str ) + "\" (qsa or qsa28)" );
            adapter = &m;
            adapterName = m.str;
         } else if ( k == "mbo" ) {
            continue;  // read once the kind is known
         } else {
            return fail( m, "unknown slot member \"" + Vyr::printable( k ) + "\"" );
         }
      }
      if ( s.name.empty() ) return fail( v, "a slot needs a \"name\"" );
      if ( !v.get( "kind" ) ) return fail( v, "slot " + Vyr::printable( s.name ) + " needs a \"kind\"" );
      if ( !v.get( "maxPowerW" ) ) s.maxPowerW = defaultMaxPowerW( s.kind );
      if ( auto c = v.get( "capabilities" ) ) {
         std::string why;
         if ( !checkSlotCapabilities( s.kind, s.capabilities, &why ) ) {
            return fail( *c, "slot " + Vyr::printable( s.name ) + ": " + why );
         }
      }
      if ( auto mt = v.get( "mediaType" ) ) {
         if ( s.kind != SlotKind::rj45 ) return fail( *mt, "only RJ45 ports take \"mediaType\"" );
         if ( s.mediaType.empty() ) return fail( *mt, "\"mediaType\" must not be empty" );
         if ( !knownRj45MediaType( s.mediaType ) ) {
            return fail( *mt, "unknown RJ45 media type \"" + Vyr::printable( s.mediaType ) + "\" (" +
                                 rj45MediaTypeNames() + ")" );
         }
      }
      if ( auto n = v.get( "interfaces" ) ) {
         if ( !isCmisSlot( s.kind ) && s.kind != SlotKind::qsfp && s.kind != SlotKind::cfp2 ) {
            return fail( *n, "only CMIS, QSFP and CFP2 slots take \"interfaces\"" );
         }
      }
      if ( auto ic = v.get( "interfaceConfig" ) ) {
         if ( !isCmisSlot( s.kind ) ) return fail( *ic, "only CMIS slots take \"interfaceConfig\"" );
         if ( !interfaceConfig( *ic, s ) ) return false;
      }
      if ( s.lanes % s.interfaces ) {
         return fail( v, "slot " + Vyr::printable( s.name ) + ": " + std::to_string( s.lanes ) +
                            " lanes do not split into " + std::to_string( s.interfaces ) + " interfaces" );
      }
      if ( auto sp = v.get( "speed" ) ) {
         if ( !isCmisSlot( s.kind ) && s.kind != SlotKind::cfp2 ) {
            return fail( *sp, "only CMIS and CFP2 slots take \"speed\"" );
         }
         if ( !s.interfaceConfig.empty() ) {
            return fail( *sp, "slot " + Vyr::printable( s.name ) +
                                 ": \"speed\" goes with each interface of \"interfaceConfig\"" );
         }
         unsigned const lanes = s.lanes / s.interfaces;
         if ( !linkModeFor( s.speedGbps, lanes ) ) {
            return fail( *sp, "slot " + Vyr::printable( s.name ) + ": no link mode for " +
                                 std::to_string( s.speedGbps ) + " Gb/s over " +
                                 std::to_string( lanes ) + " lanes" );
         }
      }
      if ( s.module && s.kind == SlotKind::rj45 ) {
         return fail( v, "an RJ45 port takes no module" );
      }
      if ( adapter ) {
         if ( !takesQsfpToSfpAdapter( s.kind ) ) {
            return fail( *adapter, "only QSFP, OSFP, QSFP-DD and QSFP-CMIS slots take an \"adapter\"" );
         }
         if ( !module ) return fail( *adapter, "an \"adapter\" goes with a \"module\"" );
         s.module->adapter = adapterName;
      }
      if ( s.cfpxTune && s.kind != SlotKind::cfp2 ) return fail( v, "only CFP2 slots take \"cfpxTune\"" );
      // A CFP2 slot runs the tuning only as a CFPX slot: refused rather than
      // taken and never applied.
      if ( s.cfpxTune && !listsCapability( s.capabilities, "cfpx" ) ) {
         return fail( *v.get( "cfpxTune" ), "slot " + Vyr::printable( s.name ) +
                                              ": \"cfpxTune\" needs the \"cfpx\" capability" );
      }
      if ( module && !image( *module, s.module->image, s.kind ) ) return false;
      if ( auto mb = v.get( "mbo" ) ) {
         if ( s.kind != SlotKind::mbo ) return fail( *mb, "only mid-board slots take \"mbo\"" );
         if ( module ) return fail( *module, "a mid-board slot has its module on the board (\"mbo\"), not an image" );
         MboDesc d;
         if ( !mboModule( *mb, s.name, d ) ) return false;
         s.mbo = std::move( d );
      } else if ( s.kind == SlotKind::mbo && module ) {
         return fail( *module, "a mid-board slot has its module on the board (\"mbo\"), not an image" );
      }
      return true;
   }

   // A mid-board module: family, device ids, and its one or two transceiver
   // names with the channel of each lane. Every channel of the family is
   // carried by exactly one lane.
   bool mboModule( JsonValue const & v, std::string const & slotName, MboDesc & d ) {
      if ( !expect( v, JsonValue::Type::object, "\"mbo\"" ) ) return false;
      JsonValue const * names = nullptr;
      for ( auto const & m : v.items ) {
         std::string const & k = m.key;
         if ( k == "family" ) {
            if ( m.isString() ) {
               bool found = false;
               for ( unsigned f = 0; f < 3; ++f ) {
                  if ( m.str == mboFamilyNames[ f ] ) {
                     d.family = f;
                     found = true;
                  }
               }
               if ( !found ) {
                  return fail( m, "unknown mid-board family '" + Vyr::printable( m.str ) +
                                     "' (AvagoAFBRXXRxyZ, FBOxD1xSL1Lxx, Finisar300m or 0..2)" );
               }
            } else if ( !wholeNumber( m, "\"family\"", 0, 2, d.family ) ) {
               return false;
            }
         } else if ( k == "deviceIds" ) {
            std::vector< unsigned > ids;
            if ( !numberList( m, "\"deviceIds\"", 255, ids ) ) return false;
            if ( ids.size() != 2 ) return fail( m, "\"deviceIds\" takes two device ids (transmitter, receiver)" );
            if ( ids[ 0 ] == ids[ 1 ] ) return fail( m, "\"deviceIds\": the two devices need two ids" );
            d.txDevice = ids[ 0 ];
            d.rxDevice = ids[ 1 ];
         } else if ( k == "temperature" ) {
            if ( !number( m, "\"temperature\"", -40, 125, d.temperature ) ) return false;
         } else if ( k == "transceivers" ) {
            names = &m;
         } else {
            return fail( m, "unknown mid-board member \"" + Vyr::printable( k ) + "\"" );
         }
      }
      unsigned const lanes = mboFamilyLanes( d.family );
      if ( !names ) {
         // One name, the slot's, on every channel in order.
         MboNameDesc n;
         n.name = slotName;
         for ( unsigned c = 0; c < lanes; ++c ) n.channels.push_back( c );
         d.names.push_back( std::move( n ) );
         return true;
      }
      if ( !expect( *names, JsonValue::Type::array, "\"transceivers\"" ) ) return false;
      if ( names->items.empty() || names->items.size() > 2 ) {
         return fail( *names, "a mid-board module carries one or two transceivers" );
      }
      std::vector< bool > used( lanes, false );
      for ( auto const & t : names->items ) {
         if ( !expect( t, JsonValue::Type::object, "a transceiver" ) ) return false;
         MboNameDesc n;
         for ( auto const & m : t.items ) {
            if ( m.key == "name" ) {
               if ( !expect( m, JsonValue::Type::string, "\"name\"" ) ) return false;
               if ( m.str.empty() ) return fail( m, "a transceiver name must not be empty" );
               n.name = m.str;
            } else if ( m.key == "channels" ) {
               if ( !numberList( m, "\"channels\"", lanes - 1, n.channels ) ) return false;
               if ( n.channels.empty() ) return fail( m, "\"channels\" must not be empty" );
               for ( unsigned c : n.channels ) {
                  if ( used[ c ] ) return fail( m, "channel " + std::to_string( c ) + " is carried twice" );
                  used[ c ] = true;
               }
            } else if ( m.key == "interfaces" ) {
               if ( !wholeNumber( m, "\"interfaces\"", 1, 24, n.interfaces ) ) return false;
            } else if ( m.key == "speed" ) {
               if ( !wholeNumber( m, "\"speed\"", 1, 1600, n.speedGbps ) ) return false;
            } else {
               return fail( m, "unknown transceiver member \"" + Vyr::printable( m.key ) + "\"" );
            }
         }
         if ( n.name.empty() ) return fail( t, "a transceiver needs a \"name\"" );
         if ( n.channels.empty() ) return fail( t, "transceiver " + Vyr::printable( n.name ) + " needs \"channels\"" );
         if ( n.channels.size() % n.interfaces ) {
            return fail( t, "transceiver " + Vyr::printable( n.name ) + ": " + std::to_string( n.channels.size() ) +
                               " lanes do not split into " + std::to_string( n.interfaces ) + " interfaces" );
         }
         for ( auto const & o : d.names ) {
            if ( o.name == n.name ) return fail( t, "transceiver '" + Vyr::printable( n.name ) + "' is named twice" );
         }
         d.names.push_back( std::move( n ) );
      }
      for ( unsigned c = 0; c < lanes; ++c ) {
         if ( !used[ c ] ) {
            return fail( *names, "channel " + std::to_string( c ) + " of the " + std::to_string( lanes ) +
                                    " the family has is carried by no lane" );
         }
      }
      return true;
   }

   bool temperature( JsonValue const & v, TemperatureDesc & t ) {
      if ( !expect( v, JsonValue::Type::object, "\"temperature\"" ) ) return false;
      for ( auto const & m : v.items ) {
         if ( m.key == "errDisableOnOverheat" ) {
            if ( !expect( m, JsonValue::Type::boolean, "\"errDisableOnOverheat\"" ) ) return false;
            t.errDisableOnOverheat = m.b;
         } else if ( m.key == "lenientDelay" ) {
            double d = 0;
            if ( !number( m, "\"lenientDelay\"", -1e9, 1e9, d ) ) return false;
            t.lenientDelay = d;
         } else if ( m.key == "criticalThreshold" ) {
            if ( !number( m, "\"criticalThreshold\"", -40, 200, t.criticalThreshold ) ) return false;
         } else if ( m.key == "targetTemperature" ) {
            if ( !number( m, "\"targetTemperature\"", -40, 200, t.targetTemperature ) ) return false;
         } else if ( m.key == "limits" ) {
            if ( !expect( m, JsonValue::Type::object, "\"limits\"" ) ) return false;
            for ( auto const & l : m.items ) {
               double c = 0;
               if ( !number( l, "the limit of " + Vyr::printable( l.key ), -40, 200, c ) ) return false;
               t.limits.emplace_back( l.key, c );
            }
         } else {
            return fail( m, "unknown temperature member \"" + Vyr::printable( m.key ) + "\"" );
         }
      }
      return true;
   }

   bool signal( JsonValue const & m, std::string const & what, Interface::PhySignalStatus & out ) {
      if ( !expect( m, JsonValue::Type::string, what + " (ready, notReady or unknown)" ) ) return false;
      using P = Interface::PhySignalStatus;
      if ( m.str == "ready" ) out = P::phySignalReady;
      else if ( m.str == "notReady" ) out = P::phySignalNotReady;
      else if ( m.str == "unknown" ) out = P::phySignalStatusUnknown;
      else return fail( m, what + ": \"" + Vyr::printable( m.str ) + "\" is none of ready, notReady, unknown" );
      return true;
   }

   // "phyAgents": { NAME: { "generationId": N, "interfaces": { INTF: SIGNAL } } }
   bool phyAgents( JsonValue const & v, std::vector< PhyAgentDesc > & out ) {
      if ( !expect( v, JsonValue::Type::object, "\"phyAgents\" (agent names to their entries)" ) ) return false;
      for ( auto const & a : v.items ) {
         if ( a.key.empty() ) return fail( a, "a PHY agent needs a name" );
         if ( !expect( a, JsonValue::Type::object, "PHY agent " + Vyr::printable( a.key ) ) ) return false;
         PhyAgentDesc d;
         d.name = a.key;
         for ( auto const & m : a.items ) {
            if ( m.key == "generationId" ) {
               unsigned g = 0;
               if ( !wholeNumber( m, "\"generationId\"", 0, 4294967295.0, g ) ) return false;
               d.generationId = g;
            } else if ( m.key == "interfaces" ) {
               if ( !expect( m, JsonValue::Type::object, "\"interfaces\" (interface names to signals)" ) ) return false;
               for ( auto const & i : m.items ) {
                  if ( i.key.empty() ) return fail( i, "an interface needs a name" );
                  Interface::PhySignalStatus sig{};
                  if ( !signal( i, "the signal of " + Vyr::printable( i.key ), sig ) ) return false;
                  d.interfaces.emplace_back( i.key, sig );
               }
            } else {
               return fail( m, "unknown PHY agent member \"" + Vyr::printable( m.key ) + "\"" );
            }
         }
         out.push_back( std::move( d ) );
      }
      return true;
   }

   bool event( JsonValue const & v, EventDesc & e, std::map< std::string, SlotKind > const & slots ) {
      e.line = v.line;
      if ( !expect( v, JsonValue::Type::object, "an event" ) ) return false;
      bool haveAction = false;
      JsonValue const * module = nullptr;
      JsonValue const * adapter = nullptr;
      JsonValue const * target = nullptr;
      JsonValue const * factor = nullptr;
      JsonValue const * count = nullptr;
      JsonValue const * celsius = nullptr;
      JsonValue const * mediaType = nullptr;
      JsonValue const * sig = nullptr;
      JsonValue const * agent = nullptr;
      for ( auto const & m : v.items ) {
         std::string const & k = m.key;
         auto action = [ & ]( EventDesc::Action a ) {
            if ( haveAction ) return fail( m, "an event takes one action" );
            haveAction = true;
            e.action = a;
            if ( !expect( m, JsonValue::Type::string, "\"" + k + "\" (a slot name)" ) ) return false;
            if ( !slots.count( m.str ) ) return fail( m, "unknown slot '" + Vyr::printable( m.str ) + "'" );
            e.slot = m.str;
            target = &m;
            return true;
         };
         if ( k == "at" ) {
            if ( !number( m, "\"at\"", 0, 1e9, e.at ) ) return false;
         } else if ( k == "insert" ) {
            if ( !action( EventDesc::Action::insert ) ) return false;
         } else if ( k == "remove" ) {
            if ( !action( EventDesc::Action::remove ) ) return false;
         } else if ( k == "failNext" ) {
            if ( !action( EventDesc::Action::failNext ) ) return false;
         } else if ( k == "stopAnswering" ) {
            if ( !action( EventDesc::Action::stopAnswering ) ) return false;
         } else if ( k == "resumeAnswering" ) {
            if ( !action( EventDesc::Action::resumeAnswering ) ) return false;
         } else if ( k == "slowDataPath" ) {
            if ( !action( EventDesc::Action::slowDataPath ) ) return false;
         } else if ( k == "phyNotReady" ) {
            if ( !action( EventDesc::Action::phyNotReady ) ) return false;
         } else if ( k == "phyReady" ) {
            if ( !action( EventDesc::Action::phyReady ) ) return false;
         } else if ( k == "phyFailNext" ) {
            if ( !action( EventDesc::Action::phyFailNext ) ) return false;
         } else if ( k == "phySlow" ) {
            if ( !action( EventDesc::Action::phySlow ) ) return false;
         } else if ( k == "restartAgent" ) {
            // The value is the start-up mode of the restarted agent.
            if ( haveAction ) return fail( m, "an event takes one action" );
            haveAction = true;
            e.action = EventDesc::Action::restartAgent;
            if ( !startupMode( m, "\"restartAgent\"", e.count ) ) return false;
         } else if ( isCliSection( k ) ) {
            // Raw command-line configuration, checked against what the file
            // set before it.
            if ( haveAction ) return fail( m, "an event takes one action" );
            haveAction = true;
            e.action = EventDesc::Action::configure;
            if ( !applyCliSection( m, cliScratch_, file_, error_ ) ) return false;
            e.cli = m;
         } else if ( k == "module" ) {
            if ( !expect( m, JsonValue::Type::string, "\"module\"" ) ) return false;
            e.image = resolve( m.str );
            module = &m;
         } else if ( k == "adapter" ) {
            if ( !expect( m, JsonValue::Type::string, "\"adapter\" (qsa or qsa28)" ) ) return false;
            if ( !knownAdapter( m.str ) ) return fail( m, "unknown adapter \"" + Vyr::printable( m.str ) + "\" (qsa or qsa28)" );
            e.adapter = m.str;
            adapter = &m;
         } else if ( k == "count" ) {
            if ( !wholeNumber( m, "\"count\"", 1, 1e6, e.count ) ) return false;
            count = &m;
         } else if ( k == "factor" ) {
            if ( !number( m, "\"factor\"", 0, 1e6, e.factor ) ) return false;
            factor = &m;
         } else if ( k == "temperature" ) {
            if ( !action( EventDesc::Action::temperature ) ) return false;
         } else if ( k == "rj45" ) {
            // A port's media type changes: the port's name, and mediaType.
            if ( haveAction ) return fail( m, "an event takes one action" );
            haveAction = true;
            e.action = EventDesc::Action::mediaType;
            if ( !expect( m, JsonValue::Type::string, "\"rj45\" (an RJ45 port's name)" ) ) return false;
            auto const it = slots.find( m.str );
            if ( it == slots.end() ) return fail( m, "unknown slot '" + Vyr::printable( m.str ) + "'" );
            if ( it->second != SlotKind::rj45 ) {
               return fail( m, "slot " + Vyr::printable( m.str ) + " is not an RJ45 port" );
            }
            e.slot = m.str;
         } else if ( k == "mediaType" ) {
            if ( !expect( m, JsonValue::Type::string, "\"mediaType\"" ) ) return false;
            if ( !knownRj45MediaType( m.str ) ) {
               return fail( m, "unknown RJ45 media type \"" + Vyr::printable( m.str ) + "\" (" +
                                  rj45MediaTypeNames() + ")" );
            }
            e.mediaType = m.str;
            mediaType = &m;
         } else if ( k == "extPhy" ) {
            // An interface's external PHY reports a signal: the interface,
            // "signal", and "phyAgent" (default "extPhy").
            if ( haveAction ) return fail( m, "an event takes one action" );
            haveAction = true;
            e.action = EventDesc::Action::extPhySignal;
            if ( !expect( m, JsonValue::Type::string, "\"extPhy\" (an interface name)" ) ) return false;
            if ( m.str.empty() ) return fail( m, "\"extPhy\" needs an interface name" );
            e.slot = m.str;
         } else if ( k == "signal" ) {
            if ( !signal( m, "\"signal\"", e.signal ) ) return false;
            sig = &m;
         } else if ( k == "phyAgent" ) {
            if ( !expect( m, JsonValue::Type::string, "\"phyAgent\"" ) ) return false;
            if ( m.str.empty() ) return fail( m, "\"phyAgent\" needs a name" );
            e.phyAgent = m.str;
            agent = &m;
         } else if ( k == "celsius" ) {
            if ( !number( m, "\"celsius\"", -128, 127, e.celsius ) ) return false;
            celsius = &m;
         } else {
            return fail( m, "unknown event member \"" + Vyr::printable( k ) + "\"" );
         }
      }
      if ( !v.get( "at" ) ) return fail( v, "an event needs \"at\" (its time in seconds)" );
      if ( !haveAction ) return fail( v, "an event needs an action (insert, remove, failNext, "
                                         "stopAnswering, resumeAnswering, restartAgent, slowDataPath, "
                                         "phyNotReady, phyReady, phyFailNext, phySlow, temperature, rj45, extPhy, or a command-line section: " +
                                         cliSectionNames() + ")" );
      bool const takesFactor = e.action == EventDesc::Action::slowDataPath || e.action == EventDesc::Action::phySlow;
      bool const takesCount = e.action == EventDesc::Action::failNext || e.action == EventDesc::Action::phyFailNext;
      if ( e.action == EventDesc::Action::slowDataPath && !factor ) {
         return fail( v, "a slowDataPath event needs a \"factor\"" );
      }
      if ( e.action == EventDesc::Action::phySlow && !factor ) {
         return fail( v, "a phySlow event needs a \"factor\"" );
      }
      if ( factor && !takesFactor ) {
         return fail( *factor, "only slowDataPath and phySlow events take a \"factor\"" );
      }
      if ( count && !takesCount ) {
         return fail( *count, "only failNext and phyFailNext events take a \"count\"" );
      }
      if ( takesCount && !count ) e.count = 1;
      if ( ( e.action == EventDesc::Action::phyFailNext || e.action == EventDesc::Action::phySlow ) &&
           slots.at( e.slot ) != SlotKind::sfp ) {
         return fail( *target, "slot " + Vyr::printable( e.slot ) + " is not an SFP slot: it holds no copper SFP PHY" );
      }
      if ( e.action == EventDesc::Action::extPhySignal && !sig ) return fail( v, "an extPhy event needs \"signal\"" );
      if ( ( sig || agent ) && e.action != EventDesc::Action::extPhySignal ) {
         return fail( sig ? *sig : *agent, "only an extPhy event takes \"signal\" and \"phyAgent\"" );
      }
      if ( e.action == EventDesc::Action::mediaType && !mediaType ) {
         return fail( v, "an rj45 event needs \"mediaType\"" );
      }
      if ( mediaType && e.action != EventDesc::Action::mediaType ) {
         return fail( *mediaType, "only an rj45 event takes \"mediaType\"" );
      }
      if ( e.action == EventDesc::Action::temperature && !celsius ) {
         return fail( v, "a temperature event needs \"celsius\"" );
      }
      if ( celsius && e.action != EventDesc::Action::temperature ) {
         return fail( *celsius, "only a temperature event takes \"celsius\"" );
      }
      if ( ( e.action == EventDesc::Action::phyNotReady || e.action == EventDesc::Action::phyReady ) &&
           slots.at( e.slot ) != SlotKind::qsfp ) {
         return fail( *target, "slot " + Vyr::printable( e.slot ) + " is not a QSFP slot: the host plays no PHY of it" );
      }
      if ( target && slots.at( e.slot ) == SlotKind::rj45 ) {
         return fail( *target, "slot " + Vyr::printable( e.slot ) + " is an RJ45 port: it takes no module" );
      }
      if ( e.action == EventDesc::Action::slowDataPath && !isCmisSlot( slots.at( e.slot ) ) ) {
         return fail( *target, "slot " + Vyr::printable( e.slot ) + " is not a CMIS slot: it holds no CMIS module" );
      }
      if ( adapter ) {
         if ( e.action != EventDesc::Action::insert ) return fail( *adapter, "only an insert event takes an \"adapter\"" );
         if ( !takesQsfpToSfpAdapter( slots.at( e.slot ) ) ) {
            return fail( *adapter, "only QSFP, OSFP, QSFP-DD and QSFP-CMIS slots take an \"adapter\"" );
         }
      }
      if ( e.action == EventDesc::Action::insert && slots.at( e.slot ) == SlotKind::mbo ) {
         return fail( *target, "slot " + Vyr::printable( e.slot ) + " is a mid-board slot: its module is on the board" );
      }
      if ( e.action == EventDesc::Action::insert ) {
         if ( !module ) return fail( v, "an insert event needs a \"module\"" );
         if ( !image( *module, e.image, slots.at( e.slot ) ) ) return false;
      } else if ( module ) {
         return fail( *module, "only an insert event takes a \"module\"" );
      }
      return true;
   }

   bool document( JsonValue const & doc, SwitchDesc & sw ) {
      if ( !expect( doc, JsonValue::Type::object, "the switch file" ) ) return false;
      std::map< std::string, SlotKind > slots;
      std::set< std::string > xcvrNames;
      for ( auto const & m : doc.items ) {
         std::string const & k = m.key;
         if ( k == "name" ) {
            if ( !expect( m, JsonValue::Type::string, "\"name\"" ) ) return false;
            sw.name = m.str;
         } else if ( k == "product" ) {
            if ( !expect( m, JsonValue::Type::string, "\"product\"" ) ) return false;
            sw.product = m.str;
         } else if ( k == "startupMode" ) {
            if ( !startupMode( m, "\"startupMode\"", sw.startupMode ) ) return false;
         } else if ( k == "keptStateDir" ) {
            if ( !expect( m, JsonValue::Type::string, "\"keptStateDir\"" ) ) return false;
            sw.keptStateDir = resolve( m.str );
            std::error_code ec;
            auto const st = std::filesystem::status( sw.keptStateDir, ec );
            if ( st.type() != std::filesystem::file_type::not_found &&
                 st.type() != std::filesystem::file_type::directory ) {
               return fail( m, sw.keptStateDir + ": not a directory" );
            }
         } else if ( k == "tuningExceptions" ) {
            // The agent judges the file (and refuses one it cannot use).
            if ( !expect( m, JsonValue::Type::string, "\"tuningExceptions\"" ) ) return false;
            sw.tuningExceptionFile = resolve( m.str );
         } else if ( k == "slots" ) {
            if ( !expect( m, JsonValue::Type::array, "\"slots\"" ) ) return false;
            for ( auto const & s : m.items ) {
               SlotDesc desc;
               if ( !slot( s, desc ) ) return false;
               if ( !slots.emplace( desc.name, desc.kind ).second ) {
                  return fail( s, "slot '" + Vyr::printable( desc.name ) + "' is named twice" );
               }
               // A mid-board module's transceiver names are status names too.
               if ( desc.mbo ) {
                  for ( auto const & n : desc.mbo->names ) {
                     if ( n.name == desc.name ) continue;
                     if ( slots.count( n.name ) || !xcvrNames.insert( n.name ).second ) {
                        return fail( s, "transceiver '" + Vyr::printable( n.name ) + "' is named twice" );
                     }
                  }
               }
               if ( xcvrNames.count( desc.name ) ) {
                  return fail( s, "slot '" + Vyr::printable( desc.name ) + "' is named twice" );
               }
               sw.slots.push_back( std::move( desc ) );
            }
         } else if ( isCliSection( k ) ) {
            if ( !applyCliSection( m, cliScratch_, file_, error_ ) ) return false;
            sw.cli.push_back( m );
         } else if ( k == "toggles" ) {
            if ( !expect( m, JsonValue::Type::object, "\"toggles\" (toggle names to true or false)" ) ) return false;
            for ( auto const & t : m.items ) {
               if ( !knownToggle( t.key ) ) {
                  return fail( t, "unknown toggle \"" + Vyr::printable( t.key ) + "\" (" + knownToggleNames() + ")" );
               }
               if ( !expect( t, JsonValue::Type::boolean, "toggle \"" + t.key + "\" (true or false)" ) ) return false;
               sw.toggles.emplace_back( t.key, t.b );
            }
         } else if ( k == "temperature" ) {
            if ( !temperature( m, sw.temperature ) ) return false;
         } else if ( k == "phyAgents" ) {
            if ( !phyAgents( m, sw.phyAgents ) ) return false;
         } else if ( k != "events" ) {
            return fail( m, "unknown member \"" + Vyr::printable( k ) + "\"" );
         }
      }
      if ( auto ev = doc.get( "events" ) ) {
         if ( !expect( *ev, JsonValue::Type::array, "\"events\"" ) ) return false;
         for ( auto const & e : ev->items ) {
            EventDesc desc;
            if ( !event( e, desc, slots ) ) return false;
            sw.events.push_back( std::move( desc ) );
         }
      }
      return namesKnown( doc, sw );
   }

 private:
   // The names the switch makes: its slots and mid-board transceivers, the
   // interfaces of each (as the host names them), and the line-system port
   // of each slot.
   struct Names {
      std::set< std::string > xcvrs, intfs, ports;
   };
   static Names namesOf( SwitchDesc const & sw ) {
      Names n;
      auto split = [ & ]( std::string const & name, unsigned lanes, unsigned interfaces ) {
         unsigned const per = std::max( 1u, lanes / std::max( 1u, interfaces ) );
         for ( unsigned i = 0; i < std::max( 1u, interfaces ); ++i ) n.intfs.insert( intfName( name, i * per ) );
      };
      for ( auto const & s : sw.slots ) {
         n.xcvrs.insert( s.name );
         n.ports.insert( s.name.starts_with( "Ethernet" ) ? "Port" + s.name.substr( 8 ) : s.name );
         if ( s.kind == SlotKind::sfp || s.kind == SlotKind::rj45 ) {
            n.intfs.insert( s.name );
         } else if ( s.kind == SlotKind::mbo ) {
            if ( !s.mbo ) continue;
            for ( auto const & t : s.mbo->names ) {
               n.xcvrs.insert( t.name );
               auto const lanes = static_cast< unsigned >( t.channels.size() );
               unsigned const per = std::max( 1u, lanes / std::max( 1u, t.interfaces ) );
               for ( unsigned l = 0; l < lanes; l += per ) n.intfs.insert( intfName( t.name, l ) );
            }
         } else if ( !s.interfaceConfig.empty() ) {
            for ( auto const & i : s.interfaceConfig ) {
               n.intfs.insert( i.name );
               for ( auto const & sc : i.speedConfigs ) n.intfs.insert( sc.subordinates.begin(), sc.subordinates.end() );
            }
         } else {
            split( s.name, s.lanes, s.interfaces );
         }
      }
      return n;
   }

   // Every name a keyed member, a timed event or a command-line section
   // gives must be one the switch makes: one that matches nothing is a
   // mistake, refused where it stands.
   bool namesKnown( JsonValue const & doc, SwitchDesc const & sw ) {
      Names const n = namesOf( sw );
      auto known = [ & ]( JsonValue const & at, std::string const & name, std::set< std::string > const & set,
                          std::string const & what ) {
         if ( set.count( name ) ) return true;
         return fail( at, "no " + what + " '" + Vyr::printable( name ) + "' in this switch" );
      };
      auto keys = [ & ]( JsonValue const * v, std::set< std::string > const & set, std::string const & what ) {
         if ( !v || v->type != JsonValue::Type::object ) return true;
         for ( auto const & e : v->items ) {
            if ( !known( e, e.key, set, what ) ) return false;
         }
         return true;
      };
      auto section = [ & ]( JsonValue const & m ) {
         if ( m.key == "xgc" ) {
            for ( char const * k : { "txDisabledIntf", "tuningConfig", "txPowerConfig", "performanceMonitoringConfig" } ) {
               if ( !keys( m.get( k ), n.intfs, "interface" ) ) return false;
            }
            return true;
         }
         if ( m.key == "xcvrConfigCli" || m.key == "phyCliCoherentConfig" ) return keys( &m, n.intfs, "interface" );
         if ( m.key == "lineSystemCliConfig" ) return keys( &m, n.ports, "port" );
         if ( m.key == "xcvrCmisCdbCli" ) return keys( &m, n.xcvrs, "slot" );
         return true;
      };
      for ( auto const & m : doc.items ) {
         if ( isCliSection( m.key ) && !section( m ) ) return false;
      }
      if ( auto t = doc.get( "temperature" ) ) {
         if ( !keys( t->get( "limits" ), n.xcvrs, "transceiver" ) ) return false;
      }
      if ( auto p = doc.get( "phyAgents" ) ) {
         for ( auto const & a : p->items ) {
            if ( !keys( a.get( "interfaces" ), n.intfs, "interface" ) ) return false;
         }
      }
      if ( auto ev = doc.get( "events" ) ) {
         for ( auto const & e : ev->items ) {
            for ( auto const & m : e.items ) {
               if ( isCliSection( m.key ) && !section( m ) ) return false;
               if ( m.key == "extPhy" && !known( m, m.str, n.intfs, "interface" ) ) return false;
            }
         }
      }
      return true;
   }

 private:
   std::string file_, baseDir_;
   std::string * error_;
   // What the file's command-line sections set so far, for checking them.
   CliTargets cliScratch_ = CliTargets::scratch();
};

} // namespace

std::optional< SwitchDesc > parseSwitchText( std::string const & text, std::string const & file,
                                             std::string const & baseDir, std::string * error ) {
   std::string err;
   // A byte-order mark some editors write: not part of the document.
   static constexpr std::string_view bom = "\xEF\xBB\xBF";
   auto doc = text.compare( 0, bom.size(), bom ) == 0 ? parseJson( text.substr( bom.size() ), &err )
                                                       : parseJson( text, &err );
   if ( !doc ) {
      if ( error ) *error = file + ":" + err;
      return std::nullopt;
   }
   SwitchDesc sw;
   sw.file = file;
   std::string semantic;
   Reader r( file, baseDir, &semantic );
   if ( !r.document( *doc, sw ) ) {
      if ( error ) *error = semantic;
      return std::nullopt;
   }
   return sw;
}

std::optional< SwitchDesc > loadSwitchFile( std::string const & path, std::string * error ) {
   auto refuse = [ & ]( std::string const & why ) -> std::optional< SwitchDesc > {
      if ( error ) *error = path + ": " + why;
      return std::nullopt;
   };
   std::error_code ec;
   auto const st = std::filesystem::status( path, ec );
   if ( st.type() == std::filesystem::file_type::not_found ) return refuse( "no such file" );
   if ( st.type() == std::filesystem::file_type::directory ) return refuse( "is a directory" );
   // Opened without blocking, so a FIFO named by mistake cannot stall the
   // host; what the descriptor is decides, not the name.
   int const fd = ::open( path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC );
   if ( fd < 0 ) return refuse( std::string( "cannot open the switch file: " ) + std::strerror( errno ) );
   struct Closer {
      int fd;
      ~Closer() { ::close( fd ); }
   } closer{ fd };
   struct stat fst {};
   if ( ::fstat( fd, &fst ) != 0 ) return refuse( std::string( "cannot examine the switch file: " ) + std::strerror( errno ) );
   if ( !S_ISREG( fst.st_mode ) ) return refuse( "not a regular file" );
   if ( static_cast< std::uint64_t >( fst.st_size ) > maxSwitchFileBytes ) return refuse( "too large for a switch file" );
   std::string text;
   char buf[ 65536 ];
   for ( ;; ) {
      ssize_t const got = ::read( fd, buf, sizeof buf );
      if ( got < 0 && errno == EINTR ) continue;
      if ( got < 0 ) return refuse( std::string( "read error: " ) + std::strerror( errno ) );
      if ( got == 0 ) break;
      text.append( buf, static_cast< std::size_t >( got ) );
      if ( text.size() > maxSwitchFileBytes ) return refuse( "too large for a switch file" );
   }
   std::string dir = std::filesystem::path( path ).parent_path().string();
   return parseSwitchText( text, path, dir.empty() ? "." : dir, error );
}

namespace {
constexpr char const * toggleNames[] = { "SfpHighPower",       "QsfpTuningException", "SmbusErrLogs",
                                         "CmisLoopback",       "CmisCdbFeatures",     "CoherentFecDegrade",
                                         "Sfp10GtMraAddr25",   "RxAutoSquelch" };
} // namespace

namespace {
constexpr char const * rj45MediaTypes[] = { "1000BASE-T", "2.5GBASE-T", "5GBASE-T", "10GBASE-T", "unknown" };
} // namespace

bool knownRj45MediaType( std::string const & name ) {
   for ( auto const * t : rj45MediaTypes ) {
      if ( name == t ) return true;
   }
   return false;
}

std::string rj45MediaTypeNames() {
   std::string s;
   for ( auto const * t : rj45MediaTypes ) s += ( s.empty() ? "" : ", " ) + std::string( t );
   return s;
}

bool knownToggle( std::string const & name ) {
   for ( auto const * t : toggleNames ) {
      if ( name == t ) return true;
   }
   return false;
}

std::string knownToggleNames() {
   std::string s;
   for ( auto const * t : toggleNames ) s += ( s.empty() ? "" : ", " ) + std::string( t );
   return s;
}

} // namespace VantrelHost
