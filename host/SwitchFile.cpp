#include "host/SwitchFile.h"

#include "host/Json.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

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

bool isCmisSlot( SlotKind k ) {
   return k == SlotKind::osfp || k == SlotKind::qsfpDd || k == SlotKind::qsfpCmis ||
          k == SlotKind::dsfp || k == SlotKind::sfpDd;
}

namespace {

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
   bool wholeNumber( JsonValue const & v, std::string const & what, double lo, double hi,
                     double & out ) {
      if ( !expect( v, JsonValue::Type::number, what ) ) return false;
      if ( !std::isfinite( v.num ) || v.num < lo || v.num > hi ) {
         return fail( v, what + " is out of range" );
      }
      out = v.num;
      return true;
   }
   std::string resolve( std::string const & p ) const {
      std::filesystem::path path( p );
      if ( path.is_absolute() ) return p;
      return ( std::filesystem::path( baseDir_ ) / path ).lexically_normal().string();
   }

   bool numberList( JsonValue const & v, std::string const & what, double hi,
                    std::vector< unsigned > & out ) {
      if ( !expect( v, JsonValue::Type::array, what ) ) return false;
      for ( auto const & x : v.items ) {
         double d = 0;
         if ( !wholeNumber( x, what + " entry", 0, hi, d ) ) return false;
         out.push_back( static_cast< unsigned >( d ) );
      }
      return true;
   }

   bool speedConfig( JsonValue const & v, SpeedConfigDesc & c, unsigned slotLanes ) {
      if ( !expect( v, JsonValue::Type::object, "a speed configuration" ) ) return false;
      for ( auto const & [ k, m ] : v.members ) {
         if ( k == "id" ) {
            double d = 0;
            if ( !wholeNumber( m, "\"id\"", 0, 254, d ) ) return false;
            c.id = static_cast< unsigned >( d );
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
            return fail( m, "unknown speed configuration member \"" + k + "\"" );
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
         for ( auto const & [ k, m ] : i.members ) {
            if ( k == "name" ) {
               if ( !expect( m, JsonValue::Type::string, "\"name\"" ) ) return false;
               intf.name = m.str;
            } else if ( k == "speedConfigs" ) {
               if ( !expect( m, JsonValue::Type::array, "\"speedConfigs\"" ) ) return false;
               for ( auto const & c : m.items ) {
                  SpeedConfigDesc desc;
                  if ( !speedConfig( c, desc, s.lanes ) ) return false;
                  intf.speedConfigs.push_back( std::move( desc ) );
               }
            } else {
               return fail( m, "unknown interface member \"" + k + "\"" );
            }
         }
         if ( intf.name.empty() ) return fail( i, "an interface needs a \"name\"" );
         if ( intf.speedConfigs.empty() ) return fail( i, "interface " + intf.name + " needs \"speedConfigs\"" );
         s.interfaceConfig.push_back( std::move( intf ) );
      }
      return true;
   }

   bool slot( JsonValue const & v, SlotDesc & s ) {
      s.line = v.line;
      if ( !expect( v, JsonValue::Type::object, "a slot" ) ) return false;
      for ( auto const & [ k, m ] : v.members ) {
         if ( k == "name" ) {
            if ( !expect( m, JsonValue::Type::string, "\"name\"" ) ) return false;
            if ( m.str.empty() ) return fail( m, "a slot name must not be empty" );
            s.name = m.str;
         } else if ( k == "kind" ) {
            if ( !expect( m, JsonValue::Type::string, "\"kind\"" ) ) return false;
            auto kind = slotKindFromName( m.str );
            if ( !kind ) return fail( m, "unknown slot kind '" + m.str + "'" );
            s.kind = *kind;
         } else if ( k == "lanes" ) {
            double d = 0;
            if ( !wholeNumber( m, "\"lanes\"", 1, 16, d ) ) return false;
            s.lanes = static_cast< unsigned >( d );
         } else if ( k == "interfaceConfig" ) {
            continue;  // read once the lane count is known
         } else if ( k == "interfaces" ) {
            double d = 0;
            if ( !wholeNumber( m, "\"interfaces\"", 1, 16, d ) ) return false;
            s.interfaces = static_cast< unsigned >( d );
         } else if ( k == "accel" ) {
            double d = 0;
            if ( !wholeNumber( m, "\"accel\"", 0, 4095, d ) ) return false;
            s.accel = static_cast< int >( d );
         } else if ( k == "maxPowerW" ) {
            double d = 0;
            if ( !wholeNumber( m, "\"maxPowerW\"", 0, 1000, d ) ) return false;
            s.maxPowerW = d;
         } else if ( k == "capabilities" ) {
            if ( !expect( m, JsonValue::Type::string, "\"capabilities\"" ) ) return false;
            s.capabilities = m.str;
         } else if ( k == "mediaType" ) {
            if ( !expect( m, JsonValue::Type::string, "\"mediaType\"" ) ) return false;
            s.mediaType = m.str;
         } else if ( k == "module" ) {
            if ( !expect( m, JsonValue::Type::string, "\"module\" (an image file)" ) ) return false;
            s.module = ModuleDesc{ resolve( m.str ) };
         } else {
            return fail( m, "unknown slot member \"" + k + "\"" );
         }
      }
      if ( s.name.empty() ) return fail( v, "a slot needs a \"name\"" );
      if ( !v.get( "kind" ) ) return fail( v, "slot " + s.name + " needs a \"kind\"" );
      if ( auto ic = v.get( "interfaceConfig" ) ) {
         if ( !isCmisSlot( s.kind ) ) return fail( *ic, "only CMIS slots take \"interfaceConfig\"" );
         if ( !interfaceConfig( *ic, s ) ) return false;
      }
      if ( s.lanes % s.interfaces ) {
         return fail( v, "slot " + s.name + ": " + std::to_string( s.lanes ) +
                            " lanes do not split into " + std::to_string( s.interfaces ) + " interfaces" );
      }
      if ( s.module && s.kind == SlotKind::rj45 ) {
         return fail( v, "an RJ45 port takes no module" );
      }
      return true;
   }

   bool event( JsonValue const & v, EventDesc & e, std::set< std::string > const & slots ) {
      e.line = v.line;
      if ( !expect( v, JsonValue::Type::object, "an event" ) ) return false;
      bool haveAction = false;
      for ( auto const & [ k, m ] : v.members ) {
         auto action = [ & ]( EventDesc::Action a ) {
            if ( haveAction ) return fail( m, "an event takes one action" );
            haveAction = true;
            e.action = a;
            if ( !expect( m, JsonValue::Type::string, "\"" + k + "\" (a slot name)" ) ) return false;
            if ( !slots.count( m.str ) ) return fail( m, "unknown slot '" + m.str + "'" );
            e.slot = m.str;
            return true;
         };
         if ( k == "at" ) {
            double d = 0;
            if ( !wholeNumber( m, "\"at\"", 0, 1e9, d ) ) return false;
            e.at = d;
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
         } else if ( k == "restartAgent" ) {
            // The value is the start-up mode of the restarted agent (2: after
            // a hitless upgrade).
            if ( haveAction ) return fail( m, "an event takes one action" );
            haveAction = true;
            e.action = EventDesc::Action::restartAgent;
            double d = 0;
            if ( !wholeNumber( m, "\"restartAgent\"", 0, 255, d ) ) return false;
            e.count = static_cast< unsigned >( d );
         } else if ( k == "module" ) {
            if ( !expect( m, JsonValue::Type::string, "\"module\"" ) ) return false;
            e.image = resolve( m.str );
         } else if ( k == "count" ) {
            double d = 0;
            if ( !wholeNumber( m, "\"count\"", 0, 1e6, d ) ) return false;
            e.count = static_cast< unsigned >( d );
         } else {
            return fail( m, "unknown event member \"" + k + "\"" );
         }
      }
      if ( !haveAction ) return fail( v, "an event needs an action (insert, remove, failNext, "
                                         "stopAnswering, resumeAnswering, restartAgent)" );
      if ( e.action == EventDesc::Action::insert && e.image.empty() ) {
         return fail( v, "an insert event needs a \"module\"" );
      }
      return true;
   }

   bool document( JsonValue const & doc, SwitchDesc & sw ) {
      if ( !expect( doc, JsonValue::Type::object, "the switch file" ) ) return false;
      std::set< std::string > names;
      for ( auto const & [ k, m ] : doc.members ) {
         if ( k == "name" ) {
            if ( !expect( m, JsonValue::Type::string, "\"name\"" ) ) return false;
            sw.name = m.str;
         } else if ( k == "startupMode" ) {
            double d = 0;
            if ( !wholeNumber( m, "\"startupMode\"", 0, 255, d ) ) return false;
            sw.startupMode = static_cast< unsigned >( d );
         } else if ( k == "keptStateDir" ) {
            if ( !expect( m, JsonValue::Type::string, "\"keptStateDir\"" ) ) return false;
            sw.keptStateDir = resolve( m.str );
         } else if ( k == "slots" ) {
            if ( !expect( m, JsonValue::Type::array, "\"slots\"" ) ) return false;
            for ( auto const & s : m.items ) {
               SlotDesc desc;
               if ( !slot( s, desc ) ) return false;
               if ( !names.insert( desc.name ).second ) {
                  return fail( s, "slot '" + desc.name + "' is named twice" );
               }
               sw.slots.push_back( std::move( desc ) );
            }
         } else if ( k != "events" ) {
            return fail( m, "unknown member \"" + k + "\"" );
         }
      }
      if ( auto ev = doc.get( "events" ) ) {
         if ( !expect( *ev, JsonValue::Type::array, "\"events\"" ) ) return false;
         for ( auto const & e : ev->items ) {
            EventDesc desc;
            if ( !event( e, desc, names ) ) return false;
            sw.events.push_back( std::move( desc ) );
         }
      }
      return true;
   }

 private:
   std::string file_, baseDir_;
   std::string * error_;
};

} // namespace

std::optional< SwitchDesc > parseSwitchText( std::string const & text, std::string const & file,
                                             std::string const & baseDir, std::string * error ) {
   std::string err;
   auto doc = parseJson( text, &err );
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
   std::ifstream in( path, std::ios::binary );
   if ( !in ) {
      if ( error ) *error = path + ":0: cannot open the switch file";
      return std::nullopt;
   }
   std::stringstream ss;
   ss << in.rdbuf();
   std::string dir = std::filesystem::path( path ).parent_path().string();
   return parseSwitchText( ss.str(), path, dir.empty() ? "." : dir, error );
}

} // namespace VantrelHost
