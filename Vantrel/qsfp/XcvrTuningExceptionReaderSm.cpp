#include "Vantrel/qsfp/XcvrTuningExceptionReaderSm.h"

#include "Vantrel/qsfp/TuningExceptionPattern.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "XcvrTuningExceptionReaderSm" );

constexpr std::string_view moduleDefaultKeyword = "moduleDefault";
constexpr std::string_view ignored = "readCsvAndPopulateData Tuning exception csv file ignored because ";

// One tuning column as read: what it says, or why it cannot be used.
enum class Column { noOpinion, moduleDefault, value, invalid, outOfRange };

bool isSpace( char c ) { return c == ' ' || ( c >= '\t' && c <= '\r' ); }

// A whole decimal number (leading white space and a sign allowed) that fits
// 32 bits signed; then 0-15 for a 4-bit code.
Column parseColumn( std::string_view c, std::uint8_t * value ) {
   if ( c.empty() ) return Column::noOpinion;
   if ( c == moduleDefaultKeyword ) return Column::moduleDefault;
   std::size_t i = 0;
   while ( i < c.size() && isSpace( c[ i ] ) ) ++i;
   bool negative = false;
   if ( i < c.size() && ( c[ i ] == '+' || c[ i ] == '-' ) ) negative = c[ i++ ] == '-';
   if ( i == c.size() ) return Column::invalid;
   std::int64_t n = 0;
   for ( ; i < c.size(); ++i ) {
      if ( c[ i ] < '0' || c[ i ] > '9' ) return Column::invalid;
      n = n * 10 + ( c[ i ] - '0' );
      if ( n > std::int64_t( 1 ) << 31 ) return Column::invalid;
   }
   if ( negative ) n = -n;
   if ( n > INT32_MAX || n < INT32_MIN ) return Column::invalid;
   if ( n < 0 || n > XcvrTuningExceptionReaderSm::maxTuningCode ) return Column::outOfRange;
   *value = static_cast< std::uint8_t >( n );
   return Column::value;
}

Xcvr::TuningValue toValue( Column k, std::uint8_t v ) {
   switch ( k ) {
    case Column::moduleDefault: return Xcvr::TuningValue::keepDefault();
    case Column::value: return Xcvr::TuningValue::of( v );
    default: return {};
   }
}

std::vector< std::string_view > split( std::string_view line, char sep ) {
   std::vector< std::string_view > out;
   std::size_t start = 0;
   for ( ;; ) {
      auto at = line.find( sep, start );
      out.push_back( line.substr( start, at == std::string_view::npos ? std::string_view::npos : at - start ) );
      if ( at == std::string_view::npos ) break;
      start = at + 1;
   }
   return out;
}

std::string lineText( std::uint32_t n ) { return "line " + std::to_string( n ); }

bool rejectLine( std::optional< std::uint32_t > * badLine, std::uint32_t n ) {
   if ( badLine ) *badLine = n;
   return false;
}

} // namespace

bool isPlainTuningExceptionFileName( std::string_view name ) {
   return !name.empty() && name.size() <= XcvrTuningExceptionReaderSm::maxFileNameLength &&
          name.find( '/' ) == std::string_view::npos && name.find( ".." ) == std::string_view::npos &&
          name.find( '\0' ) == std::string_view::npos && name != ".";
}

bool parseTuningExceptionCsv( std::string_view text, Xcvr::TuningExceptionDataBase & into,
                              std::string * why, std::vector< std::string > * setAside,
                              std::optional< std::uint32_t > * badLine ) {
   into.tuningExceptionDataDelAll();
   if ( setAside ) setAside->clear();
   // Rules often share a pattern (empty, ".*"): compiled once per file, and
   // a pattern set aside is set aside once.
   TuningExceptionPatternCompiler compiler;
   std::map< std::string, TuningExceptionPatternCompiler::Result, std::less<> > compiled;
   std::uint32_t n = 0;
   std::size_t rules = 0;
   std::size_t pos = 0;
   while ( pos < text.size() ) {
      auto end = text.find( '\n', pos );
      std::string_view raw = text.substr( pos, end == std::string_view::npos ? std::string_view::npos : end - pos );
      pos = end == std::string_view::npos ? text.size() : end + 1;
      std::string line;
      line.reserve( raw.size() );
      for ( char c : raw ) {
         if ( c != ' ' ) line.push_back( c );
      }
      if ( !line.empty() && line[ 0 ] == '#' ) {
         ++n;
         continue;
      }
      auto cols = split( line, ',' );
      if ( cols.size() != static_cast< std::size_t >( TuningExceptionCsvField::fieldIdxTotalCount ) ) {
         if ( why ) *why = lineText( n ) + " does not have the correct number of fields";
         return rejectLine( badLine, n );
      }
      if ( rules == XcvrTuningExceptionReaderSm::maxRules ) {
         if ( why ) {
            *why = lineText( n ) + " is more than " + std::to_string( XcvrTuningExceptionReaderSm::maxRules ) +
                   " rules";
         }
         return rejectLine( badLine, n );
      }
      Xcvr::LaneTuningParameter p;
      for ( std::size_t c = 6; c < 11; ++c ) {
         std::uint8_t v = 0;
         Column k = parseColumn( cols[ c ], &v );
         if ( k == Column::invalid || k == Column::outOfRange ) {
            if ( why ) {
               *why = lineText( n ) + ( k == Column::invalid ? " has invalid tuning values"
                                                             : " has out-of-range tuning values" );
            }
            return rejectLine( badLine, n );
         }
         p.value( static_cast< Xcvr::TuningType >( c - 6 ) ) = toValue( k, v );
      }
      Xcvr::TuningExceptionTexts texts;
      Xcvr::TuningExceptionPatterns patterns;
      for ( std::size_t c = 0; c < Xcvr::tuningExceptionPatternCount; ++c ) {
         texts[ c ] = std::string( cols[ c ] );
         auto it = compiled.find( cols[ c ] );
         if ( it == compiled.end() ) {
            auto result = compiler.compile( cols[ c ] );
            if ( result.fault == TuningExceptionPatternFault::invalid ) {
               if ( why ) {
                  *why = lineText( n ) + " has an invalid pattern in column " + std::to_string( c ) + ": " +
                         result.why;
               }
               return rejectLine( badLine, n );
            }
            it = compiled.emplace( texts[ c ], std::move( result ) ).first;
         }
         // Set aside: the rule stays, without this pattern's compiled form,
         // and never matches.
         patterns[ c ] = it->second.pattern;
         if ( !patterns[ c ] && setAside ) {
            setAside->push_back( lineText( n ) + " column " + std::to_string( c ) + ": " + it->second.why );
         }
      }
      into.tuningExceptionDataIs( n, texts, patterns, p );
      ++rules;
      ++n;
   }
   return true;
}

// ---------------------------------------------------------------- the reader
class XcvrTuningExceptionReaderSm::VyrXgc
      : public Vantrel::AgentReactor< XcvrTuningExceptionReaderSm, Xcvr::Xgc > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::tuningExceptionOverrideSrc ) owner()->handleTuningExceptionOverride();
   }
};

Vyr::Ptr< XcvrTuningExceptionReaderSm > XcvrTuningExceptionReaderSm::XcvrTuningExceptionReaderSmIs(
   std::string const & defaultSrc, Vyr::Ptr< Xcvr::Xgc const > const & xgc,
   Vyr::Ptr< Xcvr::TuningExceptionData > const & data ) {
   auto r = Vyr::make< XcvrTuningExceptionReaderSm >( defaultSrc, xgc, data );
   r->hasNotificationActiveIs( true );
   return r;
}

XcvrTuningExceptionReaderSm::XcvrTuningExceptionReaderSm( std::string const & defaultSrc,
                                                          Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                                                          Vyr::Ptr< Xcvr::TuningExceptionData > const & data )
      : defaultSrc_( defaultSrc ), data_( data ) {
   auto slash = defaultSrc_.rfind( '/' );
   if ( slash == std::string::npos ) {
      dir_ = ".";
      defaultName_ = defaultSrc_;
   } else {
      dir_ = slash == 0 ? "/" : defaultSrc_.substr( 0, slash );
      defaultName_ = defaultSrc_.substr( slash + 1 );
   }
   if ( xgc ) vyrXgc_ = std::make_unique< VyrXgc >( xgc, this );
   handleInitialized();
}

XcvrTuningExceptionReaderSm::~XcvrTuningExceptionReaderSm() {
   if ( vyrXgc_ ) {
      vyrXgc_->isZombieIs( true );
      vyrXgc_->ownerIs( nullptr );
   }
}

Vyr::Ptr< Xcvr::Xgc const > XcvrTuningExceptionReaderSm::xgc() const {
   return vyrXgc_ ? Vyr::Ptr< Xcvr::Xgc const >( vyrXgc_->notifier() ) : Vyr::Ptr< Xcvr::Xgc const >();
}

void XcvrTuningExceptionReaderSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrXgc_ ) vyrXgc_->hasNotificationActiveIs( on );
}

void XcvrTuningExceptionReaderSm::vyrDoZombieReactors( bool z ) {
   if ( vyrXgc_ ) vyrXgc_->isZombieIs( z );
}

Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & XcvrTuningExceptionReaderSm::tuningExceptionDataShadowIs() {
   if ( !shadow_ ) {
      shadow_ = Vyr::make< Xcvr::TuningExceptionDataBase >( "tuningExceptionDataShadow" );
      shadow_->hasNotificationActiveIs( true );
   }
   return shadow_;
}

Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & XcvrTuningExceptionReaderSm::defaultTuningExceptionDataIs() {
   if ( !defaults_ ) {
      defaults_ = Vyr::make< Xcvr::TuningExceptionDataBase >( "defaultTuningExceptionData" );
      defaults_->hasNotificationActiveIs( true );
   }
   return defaults_;
}

Vyr::Ptr< Xcvr::TuningExceptionDataBase > XcvrTuningExceptionReaderSm::tuningExceptionDataShadowDel() {
   return std::exchange( shadow_, nullptr );
}

Vyr::Ptr< Xcvr::TuningExceptionDataBase > XcvrTuningExceptionReaderSm::defaultTuningExceptionDataDel() {
   return std::exchange( defaults_, nullptr );
}

void XcvrTuningExceptionReaderSm::handleInitialized() {
   tuningExceptionDataShadowIs();
   defaultTuningExceptionDataIs();
   defaultAccepted_ = readCsvAndPopulateData( defaultSrc_ );
   if ( defaultAccepted_ ) copyTuningExceptionData( shadow_, defaults_ );
   handleTuningExceptionOverride();
}

void XcvrTuningExceptionReaderSm::handleTuningExceptionOverride() {
   auto x = xgc();
   std::string const src = x ? x->tuningExceptionOverrideSrc() : std::string();
   if ( !data_ ) return;
   if ( !src.empty() && readCsvAndPopulateData( src ) ) {
      VTRACE( tr, 5, "tuning exceptions from the override file {}: {} rules", src, shadow_->size() );
      copyTuningExceptionData( shadow_, data_ );
      srcInForce_ = src;
   } else {
      VTRACE( tr, 5, "tuning exceptions from the default file {}: {} rules", defaultSrc_, defaults_->size() );
      copyTuningExceptionData( defaults_, data_ );
      srcInForce_ = defaultAccepted_ ? defaultSrc_ : std::string();
   }
   data_->generationIdInc( 1 );
}

XcvrTuningExceptionReaderSm::Read XcvrTuningExceptionReaderSm::openAndRead( std::string const & fileName,
                                                                           std::string * text,
                                                                           std::string * why ) const {
   // The default file by its path, an override by its name in the default
   // file's directory.
   std::string const name = fileName == defaultSrc_ ? defaultName_ : fileName;
   if ( !isPlainTuningExceptionFileName( name ) ) {
      *why = "its name is not a plain file name";
      return Read::rejected;
   }
   int dfd = ::open( dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC );
   if ( dfd < 0 ) {
      *why = "its directory cannot be opened: " + std::string( std::strerror( errno ) );
      return Read::notOpened;
   }
   int fd = ::openat( dfd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC );
   int const openErrno = errno;
   ::close( dfd );
   if ( fd < 0 ) {
      *why = "it cannot be opened: " + std::string( std::strerror( openErrno ) );
      return Read::notOpened;
   }
   struct stat st {};
   bool ok = ::fstat( fd, &st ) == 0;
   if ( !ok ) {
      *why = "it cannot be examined: " + std::string( std::strerror( errno ) );
   } else if ( !S_ISREG( st.st_mode ) ) {
      *why = "it is not a regular file";
      ok = false;
   } else if ( static_cast< std::uint64_t >( st.st_size ) > maxFileBytes ) {
      *why = "it is larger than " + std::to_string( maxFileBytes ) + " bytes";
      ok = false;
   }
   if ( ok ) {
      text->clear();
      char buf[ 16384 ];
      for ( ;; ) {
         ssize_t got = ::read( fd, buf, sizeof buf );
         if ( got < 0 && errno == EINTR ) continue;
         if ( got < 0 ) {
            *why = "it cannot be read: " + std::string( std::strerror( errno ) );
            ok = false;
            break;
         }
         if ( got == 0 ) break;
         if ( text->size() + static_cast< std::size_t >( got ) > maxFileBytes ) {
            *why = "it is larger than " + std::to_string( maxFileBytes ) + " bytes";
            ok = false;
            break;
         }
         text->append( buf, static_cast< std::size_t >( got ) );
      }
   }
   ::close( fd );
   return ok ? Read::read : Read::rejected;
}

bool XcvrTuningExceptionReaderSm::readCsvAndPopulateData( std::string const & fileName ) {
   tuningExceptionDataShadowIs()->tuningExceptionDataDelAll();
   std::string text, why;
   std::vector< std::string > setAside;
   lastRejectedLine_.reset();
   lastNotOpened_.clear();
   Read const r = openAndRead( fileName, &text, &why );
   if ( r == Read::notOpened ) {
      // A file that does not exist or cannot be opened reads as an empty one.
      lastRejection_.clear();
      lastNotOpened_ = why;
      lastSetAside_ = 0;
      VTRACE( tr, 5, "readCsvAndPopulateData {}: {}: read as an empty file", fileName, why );
      return true;
   }
   bool const ok =
      r == Read::read && parseTuningExceptionCsv( text, *shadow_, &why, &setAside, &lastRejectedLine_ );
   lastRejection_ = ok ? std::string() : why;
   lastSetAside_ = ok ? setAside.size() : 0;
   if ( !ok ) {
      VTRACE( tr, 7, "{}{} ({})", ignored, why, fileName );
      return false;
   }
   setAsidePatterns_ += setAside.size();
   for ( auto const & note : setAside ) {
      VTRACE( tr, 7, "readCsvAndPopulateData pattern set aside, its rule never matches: {} ({})", note, fileName );
   }
   return true;
}

Xcvr::TuningValue XcvrTuningExceptionReaderSm::createTuningVal( std::string const & column ) const {
   std::uint8_t v = 0;
   return toValue( parseColumn( column, &v ), v );
}

bool XcvrTuningExceptionReaderSm::isInvalidTuningValue( Xcvr::TuningValue const & v,
                                                        std::string const & column ) const {
   if ( v.valid || v.moduleDefault ) return false;
   return !column.empty();
}

void XcvrTuningExceptionReaderSm::copyTuningExceptionData(
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & from,
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & to ) {
   if ( !to ) return;
   to->tuningExceptionDataDelAll();
   if ( !from ) return;
   for ( auto const & [ key, entry ] : from->entries() ) to->tuningExceptionDataIs( key, entry );
}

namespace {
// Made by the agent host: (default file path, global configuration, the
// shared tuning-exception data).
Vyr::TypeRegistrar< XcvrTuningExceptionReaderSm > readerType( "Moduvar::XcvrTuningExceptionReaderSm" );
[[maybe_unused]] bool const readerFactory =
   ( readerType.factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
        if ( a.size() != 3 ) throw Vyr::Args::ArgError( "three arguments expected" );
        return XcvrTuningExceptionReaderSm::XcvrTuningExceptionReaderSmIs(
           a.str( 0 ), a.ptr< Xcvr::Xgc >( 1 ), a.ptr< Xcvr::TuningExceptionData >( 2 ) );
     } ),
     // What the host shows of the files: the one in force, and why the last
     // read was refused (its line counted from 0; -1: no line) or read empty.
     readerType.op( "defaultTuningExceptionSrc",
                    []( XcvrTuningExceptionReaderSm & r, Vyr::Args const & ) { return r.defaultTuningExceptionSrc(); } ),
     readerType.op( "tuningExceptionSrcInForce",
                    []( XcvrTuningExceptionReaderSm & r, Vyr::Args const & ) { return r.tuningExceptionSrcInForce(); } ),
     readerType.op( "lastRejection",
                    []( XcvrTuningExceptionReaderSm & r, Vyr::Args const & ) { return r.lastRejection(); } ),
     readerType.op( "lastRejectedLine",
                    []( XcvrTuningExceptionReaderSm & r, Vyr::Args const & ) {
                       auto const n = r.lastRejectedLine();
                       return n ? std::int64_t( *n ) : std::int64_t( -1 );
                    } ),
     readerType.op( "lastNotOpened",
                    []( XcvrTuningExceptionReaderSm & r, Vyr::Args const & ) { return r.lastNotOpened(); } ),
     true );
} // namespace

} // namespace Moduvar
