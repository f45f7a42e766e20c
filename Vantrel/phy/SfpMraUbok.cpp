#include "Vantrel/phy/SfpMraUbok.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

namespace {
using HalAqratePhy::Mmd;
using HalAqratePhy::RegAddr;

bool take( std::string_view & t, std::string_view what ) {
   if ( t.substr( 0, what.size() ) != what ) return false;
   t.remove_prefix( what.size() );
   return true;
}

std::string_view takeDigits( std::string_view & t ) {
   std::size_t n = 0;
   while ( n < t.size() && t[ n ] >= '0' && t[ n ] <= '9' ) ++n;
   auto const d = t.substr( 0, n );
   t.remove_prefix( n );
   return d;
}

// "<head>{'mmd': M, 'addr': A, '<last>': N})" into its three numbers.
bool parseDesc( std::string_view t, std::string_view head, std::string_view last, Mmd & mmd, RegAddr & addr,
                std::uint64_t & n, std::uint64_t max ) {
   if ( !take( t, head ) || !take( t, "'mmd': " ) ) return false;
   auto const m = Mmd::fromText( takeDigits( t ) );
   if ( !m || !take( t, ", 'addr': " ) ) return false;
   auto const a = RegAddr::fromText( takeDigits( t ) );
   if ( !a || !take( t, ", '" ) || !take( t, last ) || !take( t, "': " ) ) return false;
   auto const digits = takeDigits( t );
   if ( digits.empty() || digits.size() > 20 || !take( t, "})" ) || !t.empty() ) return false;
   std::uint64_t v = 0;
   for ( char c : digits ) {
      std::uint64_t const next = v * 10 + static_cast< unsigned >( c - '0' );
      if ( next / 10 != v ) return false;
      v = next;
   }
   if ( v > max ) return false;
   mmd = *m;
   addr = *a;
   n = v;
   return true;
}

constexpr std::string_view readHead = "Value('Moduvar::SfpMraTestClient::ReadDesc', ** {";
constexpr std::string_view writeHead = "Value('Moduvar::SfpMraTestClient::WriteDesc', ** {";

Vyr::TypeRegistrar< SfpMraUbok > regUbok( "Moduvar::SfpMraUbok" );
[[maybe_unused]] bool const regUbokOps =
   ( regUbok
      .factory( []( Vyr::Args const & ) -> Vyr::Ptr< Vyr::PtrInterface > { return SfpMraUbok::SfpMraUbokIs(); } )
      .op( "addWriteOp",
           Vyr::Signature{ Vyr::param< std::int64_t >( "mmd" ), Vyr::param< std::int64_t >( "addr" ),
                           Vyr::param< std::int64_t >( "word" ) },
           []( SfpMraUbok & q, Vyr::Args const & a ) {
              // From outside: refused, never asserted.
              auto const mmd = a.integer( 0 ), addr = a.integer( 1 ), word = a.integer( 2 );
              if ( q.state() != SfpMraUbok::State::opened || mmd < 0 || mmd > 0xff || addr < 0 || addr > 0xffff ||
                   word < 0 || word > 0xffff ) {
                 VTRACE( sfpPhyTrace(), 0, "SfpMraUbok::addWriteOp refused: queue {} mmd {} addr {} word {}",
                         toString( q.state() ), mmd, addr, word );
                 return false;
              }
              q.addWriteOp( Mmd( static_cast< std::uint8_t >( mmd ) ), RegAddr( static_cast< std::uint16_t >( addr ) ),
                            static_cast< std::uint16_t >( word ) );
              return true;
           } ),
     true );

Vyr::TypeRegistrar< SfpMraTestClient > regClient( "Moduvar::SfpMraTestClient" );
[[maybe_unused]] bool const regClientOps =
   ( regClient
      .factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         auto q = a.size() ? a.ptr< SfpMraUbok >( 0 ) : Vyr::Ptr< SfpMraUbok >();
         if ( !q ) return {};
         return SfpMraTestClient::SfpMraTestClientIs( q );
      } )
      .op( "readOp", Vyr::Signature{ Vyr::param< std::string >( "desc" ) },
           []( SfpMraTestClient & c, Vyr::Args const & a ) {
              auto d = SfpMraTestClient::ReadDesc::fromText( a.str( 0 ) );
              if ( !d ) {
                 VTRACE( sfpPhyTrace(), 0, "SfpMraTestClient::readOp refused: not a read descriptor" );
                 return false;
              }
              return c.readOpIs( *d );
           } )
      .op( "writeOp", Vyr::Signature{ Vyr::param< std::string >( "desc" ) },
           []( SfpMraTestClient & c, Vyr::Args const & a ) {
              auto d = SfpMraTestClient::WriteDesc::fromText( a.str( 0 ) );
              if ( !d ) {
                 VTRACE( sfpPhyTrace(), 0, "SfpMraTestClient::writeOp refused: not a write descriptor" );
                 return false;
              }
              return c.writeOpIs( *d );
           } ),
     true );
} // namespace

Vyr::Ptr< SfpMraUbok > SfpMraUbok::SfpMraUbokIs() {
   auto q = Vyr::make< SfpMraUbok >();
   q->hasNotificationActiveIs( true );
   return q;
}

void SfpMraUbok::statusIs( Status s ) {
   if ( s == status_ ) return;
   status_ = s;
   notify( Attr::status );
}

void SfpMraUbok::stateIs( State s ) {
   if ( s == state_ ) return;
   state_ = s;
   notify( Attr::state );
}

void SfpMraUbok::addReadOp( Mmd mmd, RegAddr addr, U16Ptr dest, Vyr::Ptr< Vyr::PtrInterface const > destOwner ) {
   VANTREL_ASSERT( state_ == State::opened, "state() == opened()" );
   auto op = Vyr::make< MraOp >( MraOp::Operation::read, mmd, addr, dest, 0, std::move( destOwner ) );
   op->hasNotificationActiveIs( true );
   opqEnq( op );
}

void SfpMraUbok::addWriteOp( Mmd mmd, RegAddr addr, std::uint16_t word ) {
   VANTREL_ASSERT( state_ == State::opened, "state() == opened()" );
   auto op = Vyr::make< MraOp >( MraOp::Operation::write, mmd, addr, nullptr, word );
   op->hasNotificationActiveIs( true );
   opqEnq( op );
}

void SfpMraUbok::opqEnq( Vyr::Ptr< MraOp > const & op ) {
   std::uint32_t const index = opq_.empty() ? nextIndex_ : std::max( nextIndex_, opq_.back().first + 1 );
   opq_.emplace_back( index, op );
   nextIndex_ = index + 1;
}

Vyr::Ptr< SfpMraUbok::MraOp > SfpMraUbok::opqDeq() {
   if ( opq_.empty() ) return nullptr;
   auto op = opq_.front().second;
   opq_.erase( opq_.begin() );
   return op;
}

// ---------------------------------------------------------------- test client
std::string SfpMraTestClient::ReadDesc::text() const {
   return std::string( readHead ) + "'mmd': " + mmd.text() + ", 'addr': " + addr.text() +
          ", 'wordPtr': " + std::to_string( wordPtr ) + "})";
}

std::optional< SfpMraTestClient::ReadDesc > SfpMraTestClient::ReadDesc::fromText( std::string_view t ) {
   ReadDesc d;
   std::uint64_t n = 0;
   if ( !parseDesc( t, readHead, "wordPtr", d.mmd, d.addr, n, std::numeric_limits< std::uintptr_t >::max() ) ) {
      return std::nullopt;
   }
   d.wordPtr = static_cast< std::uintptr_t >( n );
   return d;
}

std::string SfpMraTestClient::WriteDesc::text() const {
   return std::string( writeHead ) + "'mmd': " + mmd.text() + ", 'addr': " + addr.text() +
          ", 'word': " + std::to_string( word ) + "})";
}

std::optional< SfpMraTestClient::WriteDesc > SfpMraTestClient::WriteDesc::fromText( std::string_view t ) {
   WriteDesc d;
   std::uint64_t n = 0;
   if ( !parseDesc( t, writeHead, "word", d.mmd, d.addr, n, 0xffff ) ) return std::nullopt;
   d.word = static_cast< std::uint16_t >( n );
   return d;
}

SfpMraTestClient::SfpMraTestClient( Vyr::Ptr< SfpMraUbok > mraUbok )
      : mraUbok_( std::move( mraUbok ) ), words_( Vyr::make< Words >() ) {}

Vyr::Ptr< SfpMraTestClient > SfpMraTestClient::SfpMraTestClientIs( Vyr::Ptr< SfpMraUbok > mraUbok ) {
   auto c = Vyr::make< SfpMraTestClient >( std::move( mraUbok ) );
   c->hasNotificationActiveIs( true );
   return c;
}

bool SfpMraTestClient::readOpIs( ReadDesc const & d ) {
   if ( !mraUbok_ || mraUbok_->state() != SfpMraUbok::State::opened ) {
      VTRACE( sfpPhyTrace(), 0, "SfpMraTestClient::readOpIs refused: the queue is not opened" );
      return false;
   }
   // The descriptor's wordPtr is only a number: the word goes into the
   // client's own buffer.
   words_->words.push_back( 0 );
   mraUbok_->addReadOp( d.mmd, d.addr, &words_->words.back(), words_ );
   return true;
}

bool SfpMraTestClient::writeOpIs( WriteDesc const & d ) {
   if ( !mraUbok_ || mraUbok_->state() != SfpMraUbok::State::opened ) {
      VTRACE( sfpPhyTrace(), 0, "SfpMraTestClient::writeOpIs refused: the queue is not opened" );
      return false;
   }
   mraUbok_->addWriteOp( d.mmd, d.addr, d.word );
   return true;
}

} // namespace Moduvar
