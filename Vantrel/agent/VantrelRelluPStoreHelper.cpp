#include "Vantrel/agent/VantrelRelluPStoreHelper.h"

#include "Xcvr/CmisStatus.h"

#include <optional>

namespace RelluPStore {

namespace {

Vyr::TraceHandle & tr() {
   static Vyr::TraceHandle handle( "VantrelRelluPStoreHelper" );
   return handle;
}

// Refusals of outside input go out at the error level.
constexpr int refused = 0;

using Json = rapidjson::Value;

std::string text( Json const & s ) { return std::string( s.GetString(), s.GetStringLength() ); }
// Keys from the document, fit for a trace line.
std::string shown( Json const & s ) { return Vyr::printable( text( s ) ); }

char const * kind( Json const & v ) {
   switch ( v.GetType() ) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "bool";
    case rapidjson::kObjectType: return "object";
    case rapidjson::kArrayType: return "array";
    case rapidjson::kStringType: return "string";
    case rapidjson::kNumberType: return "number";
   }
   return "value";
}

bool isObject( Json const & v, char const * member, std::string const & where ) {
   if ( v.IsObject() ) return true;
   VTRACE( tr(), refused, "{}{}: expected an object, found {}; skipped", member, where, kind( v ) );
   return false;
}

// A value of an 8-bit field: a JSON integer 0..255. Anything else is refused
// rather than truncated or saturated: the fields hold register codes read
// from the module, and a code the module never reported must not be put
// back in its place.
std::optional< std::uint8_t > byteOf( Json const & v ) {
   if ( !v.IsInt() ) return std::nullopt;
   int const x = v.GetInt();
   if ( x < 0 || x > 0xff ) return std::nullopt;
   return static_cast< std::uint8_t >( x );
}

std::string numberText( Json const & v ) {
   if ( v.IsInt64() ) return std::to_string( v.GetInt64() );
   if ( v.IsUint64() ) return std::to_string( v.GetUint64() );
   if ( v.IsNumber() ) return fmt::format( "{}", v.GetDouble() );
   return kind( v );
}

// A lane key: the lane number in decimal digits, 0..255. A key with a sign,
// white space or trailing text, or a number beyond the 8-bit lane range, is
// no lane ("256" is not lane 0).
std::optional< Xcvr::LaneId > laneOf( Json const & key ) {
   char const * p = key.GetString();
   std::size_t const n = key.GetStringLength();
   if ( n == 0 || n > 8 ) return std::nullopt;
   unsigned lane = 0;
   for ( std::size_t i = 0; i < n; ++i ) {
      if ( p[ i ] < '0' || p[ i ] > '9' ) return std::nullopt;
      lane = lane * 10 + unsigned( p[ i ] - '0' );
   }
   if ( lane > 0xff ) return std::nullopt;
   return static_cast< Xcvr::LaneId >( lane );
}

// The lane tuning object; a missing member counts as false or 0. A member of
// the wrong type or range refuses the whole lane: half a lane's defaults
// with zeros in place of the rest would be defaults the module never had.
std::optional< Xcvr::CmisTuningParamValue > tuningOf( Json const & lane, std::string & why ) {
   Xcvr::CmisTuningParamValue t;
   if ( auto m = lane.FindMember( "txInputAdaptiveEqEnable" ); m != lane.MemberEnd() ) {
      if ( !m->value.IsBool() ) {
         why = std::string( "txInputAdaptiveEqEnable is a " ) + kind( m->value );
         return std::nullopt;
      }
      t.txInputAdaptiveEqEnable = m->value.GetBool();
   }
   struct Field {
      char const * name;
      std::uint8_t Xcvr::CmisTuningParamValue::*field;
   };
   static Field const fields[] = {
      { "txInputEqualization", &Xcvr::CmisTuningParamValue::txInputEqualization },
      { "rxOutputPostEmphasis", &Xcvr::CmisTuningParamValue::rxOutputPostEmphasis },
      { "rxOutputPreEmphasis", &Xcvr::CmisTuningParamValue::rxOutputPreEmphasis },
      { "rxOutputAmplitude", &Xcvr::CmisTuningParamValue::rxOutputAmplitude },
   };
   for ( auto const & f : fields ) {
      auto m = lane.FindMember( f.name );
      if ( m == lane.MemberEnd() ) continue;
      auto b = byteOf( m->value );
      if ( !b ) {
         why = std::string( f.name ) + " is " + numberText( m->value ) + ", not an integer 0..255";
         return std::nullopt;
      }
      t.*f.field = *b;
   }
   return t;
}

} // namespace

// ---------------------------------------------------------------- restorer
Restorer::Restorer( Vyr::Ptr< Vyr::Dir > const & outputDir )
      : Rellu::RelluPStoreHelper( "Vantrel" ),
        name_( outputDir ? outputDir->name() : Pelin::String() ),
        outputDir_( outputDir ) {}

Restorer::~Restorer() { outputDir_ = nullptr; }

Vyr::Ptr< Restorer > Restorer::RestorerIs( Vyr::Ptr< Vyr::Dir > const & outputDir ) {
   return restorerFactory( outputDir );
}

Vyr::Ptr< Restorer > restorerFactory( Vyr::Ptr< Vyr::Dir > const & outputDir ) {
   auto r = Vyr::make< Restorer >( outputDir );
   r->hasNotificationActiveIs( true );
   return r;
}

void Restorer::doRestore( Json const & root ) {
   std::string const agent = name();
   VTRACE( tr(), 8, "{}", agent );
   if ( agent == "all" ) {
      restoreAgentData( root );
   } else if ( agent.starts_with( "Linecard" ) ) {
      restoreSliceAgentData( root );
   } else {
      VTRACE( tr(), 0, "unhandled XcvrAgent name: {}", agent );
   }
}

void Restorer::restoreSliceAgentData( Json const & root ) {
   std::string const agent = name();
   VTRACE( tr(), 8, "{}", agent );
   if ( !isObject( root, "document", "" ) ) return;
   auto m = root.FindMember( Json( rapidjson::StringRef( agent.data(), agent.size() ) ) );
   if ( m == root.MemberEnd() ) {
      VTRACE( tr(), 1, "{} key does not exist in PStore", agent );
      return;
   }
   restoreAgentData( m->value );
}

void Restorer::restoreAgentData( Json const & agent ) {
   VTRACE( tr(), 8, "{}", name() );
   if ( !isObject( agent, "agent ", name() ) ) return;
   using Reader = void ( * )( Json const &, Vyr::Ptr< Vyr::Dir > const & );
   struct Member {
      char const * key;
      Reader read;
   };
   // The order in which the members are applied.
   static Member const members[] = {
      { "cmisDefaultTuning", &restoreCmisData },
      { "defaultTuningValuesRead", &restoreQsfpDefaultTuningValuesRead },
      { "xcvrTuningParamCapabilities", &restoreQsfpTuningParamCapabilities },
      { "defaultTxInputEqualization", &restoreQsfpTxInputEqualization },
      { "defaultRxOutputPreEmphasis", &restoreQsfpRxOutputPreEmphasis },
      { "defaultRxOutputAmplitude", &restoreQsfpRxOutputAmplitude },
      { "qsa28", &restoreQsa28Data },
   };
   for ( auto const & m : members ) {
      auto it = agent.FindMember( m.key );
      if ( it != agent.MemberEnd() ) m.read( it->value, outputDir_ );
   }
}

// ---------------------------------------------------------------- readers
void Restorer::restoreCmisData( Json const & v, Vyr::Ptr< Vyr::Dir > const & dir ) {
   if ( !dir || !isObject( v, "cmisDefaultTuning", "" ) ) return;
   for ( auto s = v.MemberBegin(); s != v.MemberEnd(); ++s ) {
      std::string const slot = text( s->name );
      if ( !isObject( s->value, "cmisDefaultTuning ", shown( s->name ) ) ) continue;
      auto entity = dir->entityPtr( slot );
      auto status = Vyr::ptrCast< Xcvr::CmisStatus >( entity );
      if ( !status ) {
         VTRACE( tr(), refused, "cmisDefaultTuning {}: {}; skipped", shown( s->name ),
                 entity ? "not a CMIS slot" : "no such slot" );
         continue;
      }
      for ( auto l = s->value.MemberBegin(); l != s->value.MemberEnd(); ++l ) {
         auto lane = laneOf( l->name );
         if ( !lane ) {
            VTRACE( tr(), refused, "cmisDefaultTuning {}: lane key \"{}\" is not a lane 0..255; skipped",
                    shown( s->name ), shown( l->name ) );
            continue;
         }
         if ( !isObject( l->value, "cmisDefaultTuning ", shown( s->name ) + " lane " +
                                                            std::to_string( *lane ) ) ) {
            continue;
         }
         std::string why;
         auto tuning = tuningOf( l->value, why );
         if ( !tuning ) {
            VTRACE( tr(), refused, "cmisDefaultTuning {} lane {}: {}; lane skipped",
                    shown( s->name ), unsigned( *lane ), why );
            continue;
         }
         VTRACE( tr(), 1, "{} restored tuning on lane: {}", status->name(), unsigned( *lane ) );
         status->defaultCmisTuningParamValueIs( *lane, *tuning );
      }
   }
}

namespace {
// The QSFP status of a slot named by a QSFP member, or a trace why there is
// none.
Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpStatusFor( char const * member, Json const & slot,
                                               Vyr::Ptr< Vyr::Dir > const & dir ) {
   auto status = Restorer::getQsfpStatus( text( slot ), dir );
   if ( !status ) {
      VTRACE( tr(), refused, "{} {}: {}; skipped", member, shown( slot ),
              dir->entityPtr( text( slot ) ) ? "not a QSFP or CMIS slot" : "no such slot" );
   }
   return status;
}

bool isBool( Json const & v, char const * member, Json const & slot ) {
   if ( v.IsBool() ) return true;
   VTRACE( tr(), refused, "{} {}: expected a bool, found {}; skipped", member, shown( slot ),
           kind( v ) );
   return false;
}
} // namespace

void Restorer::restoreQsfpDefaultTuningValuesRead( Json const & v,
                                                   Vyr::Ptr< Vyr::Dir > const & dir ) {
   char const * const member = "defaultTuningValuesRead";
   if ( !dir || !isObject( v, member, "" ) ) return;
   for ( auto s = v.MemberBegin(); s != v.MemberEnd(); ++s ) {
      if ( !isBool( s->value, member, s->name ) ) continue;
      auto status = qsfpStatusFor( member, s->name, dir );
      if ( !status ) continue;
      VTRACE( tr(), 1, "slotName: {}, defaultTuningValuesRead: {}", shown( s->name ),
              s->value.GetBool() );
      status->defaultTuningValuesReadIs( s->value.GetBool() );
   }
}

void Restorer::restoreQsfpTuningParamCapabilities( Json const & v,
                                                   Vyr::Ptr< Vyr::Dir > const & dir ) {
   char const * const member = "xcvrTuningParamCapabilities";
   if ( !dir || !isObject( v, member, "" ) ) return;
   for ( auto s = v.MemberBegin(); s != v.MemberEnd(); ++s ) {
      auto const & a = s->value;
      // Read by position; further elements are not looked at.
      if ( !a.IsArray() || a.Size() < 3 || !a[ 0 ].IsBool() || !a[ 1 ].IsBool() ||
           !a[ 2 ].IsBool() ) {
         VTRACE( tr(), refused, "{} {}: expected an array of at least three bools; skipped",
                 member, shown( s->name ) );
         continue;
      }
      auto status = qsfpStatusFor( member, s->name, dir );
      if ( !status ) continue;
      Xcvr::TuningParamCapabilities caps;
      caps.rxAmplitudeSupported = a[ 0 ].GetBool();
      caps.rxPreEmphasisSupported = a[ 1 ].GetBool();
      caps.txInputEqualizationSupported = a[ 2 ].GetBool();
      VTRACE( tr(), 1,
              "slotName: {}, rxAmplitudeSupported: {}, rxPreEmphasisSupported: {}, "
              "txInputEqualizationSupported: {}",
              shown( s->name ), caps.rxAmplitudeSupported, caps.rxPreEmphasisSupported,
              caps.txInputEqualizationSupported );
      status->xcvrTuningParamCapabilitiesIs( caps );
   }
}

void Restorer::restoreQsfpLaneDefaults( Json const & v, Vyr::Ptr< Vyr::Dir > const & dir,
                                        LaneDefaultSetter setter, char const * field ) {
   if ( !dir || !isObject( v, field, "" ) ) return;
   for ( auto s = v.MemberBegin(); s != v.MemberEnd(); ++s ) {
      auto const & a = s->value;
      if ( !a.IsArray() ) {
         VTRACE( tr(), refused, "{} {}: expected an array, found {}; skipped", field,
                 shown( s->name ), kind( a ) );
         continue;
      }
      auto status = qsfpStatusFor( field, s->name, dir );
      if ( !status ) continue;
      for ( rapidjson::SizeType i = 0; i < a.Size(); ++i ) {
         // The element's index is its lane: past the lane range there is no
         // lane to put it in.
         if ( i > 0xff ) {
            VTRACE( tr(), refused, "{} {}: {} elements, lanes past 255 skipped", field,
                    shown( s->name ), a.Size() );
            break;
         }
         auto b = byteOf( a[ i ] );
         if ( !b ) {
            VTRACE( tr(), refused, "slotName: {}, lane ID: {}, {}: {} is not an integer 0..255; "
                    "lane skipped", shown( s->name ), i, field, numberText( a[ i ] ) );
            continue;
         }
         VTRACE( tr(), 1, "slotName: {}, lane ID: {}, {}: {}", shown( s->name ), i, field,
                 unsigned( *b ) );
         ( status.ptr()->*setter )( static_cast< Xcvr::LaneId >( i ), *b );
      }
   }
}

void Restorer::restoreQsfpTxInputEqualization( Json const & v, Vyr::Ptr< Vyr::Dir > const & dir ) {
   restoreQsfpLaneDefaults( v, dir, &Xcvr::QsfpNewStatus::defaultTxInputEqualizationIs,
                            "txInputEqualization" );
}

void Restorer::restoreQsfpRxOutputPreEmphasis( Json const & v, Vyr::Ptr< Vyr::Dir > const & dir ) {
   restoreQsfpLaneDefaults( v, dir, &Xcvr::QsfpNewStatus::defaultRxOutputPreEmphasisIs,
                            "rxOutputPreEmphasis" );
}

void Restorer::restoreQsfpRxOutputAmplitude( Json const & v, Vyr::Ptr< Vyr::Dir > const & dir ) {
   restoreQsfpLaneDefaults( v, dir, &Xcvr::QsfpNewStatus::defaultRxOutputAmplitudeIs,
                            "rxOutputAmplitude" );
}

void Restorer::restoreQsa28Data( Json const & v, Vyr::Ptr< Vyr::Dir > const & dir ) {
   char const * const member = "qsa28";
   if ( !dir || !isObject( v, member, "" ) ) return;
   for ( auto s = v.MemberBegin(); s != v.MemberEnd(); ++s ) {
      if ( !isBool( s->value, member, s->name ) ) continue;
      VTRACE( tr(), 1, "slotName: {}, qsa28: {}", shown( s->name ), s->value.GetBool() );
      auto status = qsfpStatusFor( member, s->name, dir );
      if ( !status ) continue;
      status->qsa28Is( s->value.GetBool() );
   }
}

Vyr::Ptr< Xcvr::QsfpNewStatus > Restorer::getQsfpStatus( Pelin::String const & slotName,
                                                         Vyr::Ptr< Vyr::Dir > const & dir ) {
   if ( !dir ) return {};
   auto entity = dir->entityPtr( slotName );
   if ( auto qsfp = Vyr::ptrCast< Xcvr::QsfpNewStatus >( entity ) ) return qsfp;
   if ( auto cmis = Vyr::ptrCast< Xcvr::CmisStatus >( entity ) ) {
      return cmis->qsfpStatusIs( cmis->name() );
   }
   return {};
}

Rellu::KeptStateOutcome restoreKeptState( Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir ) {
   auto result = Rellu::relluPStoreRestorerFactory( restorerFactory( xcvrStatusDir ) );
   return result ? result->outcome() : Rellu::KeptStateOutcome::noDocument;
}

namespace {
struct Registration {
   Vyr::TypeRegistrar< Restorer > restorer{ "RelluPStore::Restorer" };
   Registration() {
      restorer.factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return restorerFactory( a.ptr< Vyr::Dir >( 0 ) );
      } );
      restorer.op( "getQsfpStatus",
                   { Vyr::param< std::string >( "name" ), Vyr::param< Vyr::Ptr< Vyr::Dir > >( "dir" ) },
                   []( Restorer &, Vyr::Args const & a ) {
                      return Vyr::Ptr< Vyr::PtrInterface >(
                         Restorer::getQsfpStatus( a.str( 0 ), a.ptr< Vyr::Dir >( 1 ) ).ptr() );
                   } );
   }
} registration;
} // namespace

} // namespace RelluPStore

// The reflected fields' visits of the classes declared in VantrelRelluPStoreHelper.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace RelluPStore {
VYR_FIELDS_VISIT( Restorer, RESTORER_FIELDS )
} // namespace RelluPStore
