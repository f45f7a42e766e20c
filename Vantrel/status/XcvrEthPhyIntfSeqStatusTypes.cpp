#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"

#include "Vyr/Error.h"

#include <charconv>
#include <ostream>

namespace Moduvar {

std::ostream & operator<<( std::ostream & os, MultiLaneXcvrType t ) {
   auto const n = toString( t );
   if ( n.empty() ) return os << static_cast< unsigned >( t );
   return os << n;
}

std::optional< MultiLaneXcvrType > multiLaneXcvrTypeParse( std::string_view text ) {
   auto const & info = Vyr::enumInfo< MultiLaneXcvrType >();
   if ( auto v = info.value( text ) ) return static_cast< MultiLaneXcvrType >( *v );
   unsigned n = 0;
   auto const [ end, ec ] = std::from_chars( text.data(), text.data() + text.size(), n );
   if ( text.empty() || ec != std::errc() || end != text.data() + text.size() ) return std::nullopt;
   if ( info.name( n ).empty() ) return std::nullopt;
   return static_cast< MultiLaneXcvrType >( n );
}

namespace {
// A field that can be read and dumped but not set through reflection.
template< class T >
class ReadOnlyRef : public Vyr::FieldRef {
 public:
   explicit ReadOnlyRef( T v ) : v_( std::move( v ) ) {}
   void toJson( Vyr::JsonOut & j ) const override { Vyr::valueToJson( j, v_ ); }
   Vyr::Value get() const override { return Vyr::ValueTraits< T >::to( v_ ); }

 private:
   T v_;
};

void cbToJson( Vyr::JsonOut & j, XcvrEthPhyIntfSeqStatusCb & cb ) {
   j.beginObject();
   Vyr::JsonFieldVisitor fv( j );
   cb.visitFields( fv );
   j.endObject();
}
} // namespace

// ---------------------------------------------------------------- registration
XcvrEthPhyIntfSeqStatusCb::XcvrEthPhyIntfSeqStatusCb( Quilo::IntfId intfId,
                                                      MultiLaneXcvrType xcvrType,
                                                      Vyr::PtrInterface * parentReactor )
      : intfId_( std::move( intfId ) ), xcvrType_( xcvrType ), parentReactor_( parentReactor ) {}

void XcvrEthPhyIntfSeqStatusCb::staleIs( bool s ) {
   if ( s == stale_ ) return;
   stale_ = s;
   notify( "stale" );
}

Vyr::Ptr< Interface::EthPhyIntfSeqStatus > const &
XcvrEthPhyIntfSeqStatusCb::ethPhyIntfSeqStatusCopyIs( Quilo::IntfId const & intfId ) {
   if ( ethPhyIntfSeqStatusCopy_ && ethPhyIntfSeqStatusCopy_->intfId() == intfId ) {
      return ethPhyIntfSeqStatusCopy_;
   }
   auto copy = Vyr::make< Interface::EthPhyIntfSeqStatus >( intfId );
   copy->hasNotificationActiveIs( true );
   ethPhyIntfSeqStatusCopy_ = copy;
   notify( "ethPhyIntfSeqStatusCopy" );
   return ethPhyIntfSeqStatusCopy_;
}

Vyr::Ptr< Interface::EthPhyIntfSeqStatus > XcvrEthPhyIntfSeqStatusCb::ethPhyIntfSeqStatusCopyDel() {
   auto copy = std::move( ethPhyIntfSeqStatusCopy_ );
   ethPhyIntfSeqStatusCopy_ = nullptr;
   if ( copy ) notify( "ethPhyIntfSeqStatusCopy" );
   return copy;
}

void XcvrEthPhyIntfSeqStatusCb::visitFields( Vyr::FieldVisitor & v ) {
   ReadOnlyRef< std::string > intf( intfId_.toString() );
   v.field( "intfId", intf );
   ReadOnlyRef< MultiLaneXcvrType > type( xcvrType_ );
   v.field( "xcvrType", type );
   auto stale = Vyr::scalarRef( stale_, [ this ]( bool s ) { staleIs( s ); } );
   v.field( "stale", stale );
   Vyr::OwnedRef< Interface::EthPhyIntfSeqStatus > copy( ethPhyIntfSeqStatusCopy_ );
   v.field( "ethPhyIntfSeqStatusCopy", copy );
}

// ---------------------------------------------------------------- registry
namespace {
class CbMapRef : public Vyr::FieldRef {
 public:
   explicit CbMapRef( XcvrEthPhyIntfSeqStatusCbDir::CbMap const & m ) : m_( m ) {}
   void toJson( Vyr::JsonOut & j ) const override {
      j.beginObject();
      for ( auto const & [ k, cb ] : m_ ) {
         j.key( k.toString() );
         cbToJson( j, *cb );
      }
      j.endObject();
   }

 private:
   XcvrEthPhyIntfSeqStatusCbDir::CbMap const & m_;
};
} // namespace

XcvrEthPhyIntfSeqStatusCbDir::~XcvrEthPhyIntfSeqStatusCbDir() {
   xcvrEthPhyIntfSeqStatusCbDelAll();
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > XcvrEthPhyIntfSeqStatusCbDir::xcvrEthPhyIntfSeqStatusCb(
   Quilo::IntfId const & intfId ) const {
   auto it = cb_.find( intfId );
   return it == cb_.end() ? Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb >() : it->second;
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > XcvrEthPhyIntfSeqStatusCbDir::xcvrEthPhyIntfSeqStatusCbIs(
   Quilo::IntfId const & intfId, MultiLaneXcvrType xcvrType, Vyr::PtrInterface * owner ) {
   if ( auto it = cb_.find( intfId ); it != cb_.end() ) {
      auto const & cb = it->second;
      if ( cb->xcvrType() != xcvrType ) {
         throw Vyr::ReinstantiationError(
            "xcvrEthPhyIntfSeqStatusCb " + intfId.toString() + " is registered as " +
            std::string( toString( cb->xcvrType() ) ) + ", not as " +
            std::string( toString( xcvrType ) ) );
      }
      if ( cb->parentReactor() != owner ) {
         throw Vyr::ReinstantiationError( "xcvrEthPhyIntfSeqStatusCb " + intfId.toString() +
                                          " is registered by another owner" );
      }
      return cb;
   }
   auto cb = Vyr::make< XcvrEthPhyIntfSeqStatusCb >( intfId, xcvrType, owner );
   cb->hasNotificationActiveIs( true );
   cb_.emplace( intfId, cb );
   notify( "xcvrEthPhyIntfSeqStatusCb", intfId.toString() );
   return cb;
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > XcvrEthPhyIntfSeqStatusCbDir::xcvrEthPhyIntfSeqStatusCbDel(
   Quilo::IntfId const & intfId ) {
   auto it = cb_.find( intfId );
   if ( it == cb_.end() ) return {};
   auto cb = std::move( it->second );
   cb_.erase( it );
   notify( "xcvrEthPhyIntfSeqStatusCb", intfId.toString() );
   return cb;
}

void XcvrEthPhyIntfSeqStatusCbDir::xcvrEthPhyIntfSeqStatusCbDelAll() {
   while ( !cb_.empty() ) {
      Quilo::IntfId const intfId = cb_.begin()->first;
      xcvrEthPhyIntfSeqStatusCbDel( intfId );
   }
}

void XcvrEthPhyIntfSeqStatusCbDir::visitFields( Vyr::FieldVisitor & v ) {
   Base::visitFields( v );
   ReadOnlyRef< Fru::GenerationId > gen( generationId_ );
   v.field( "generationId", gen );
   CbMapRef cbs( cb_ );
   v.field( "xcvrEthPhyIntfSeqStatusCb", cbs );
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > xcvrEthPhyIntfSeqStatusCbDirFactory(
   Pelin::String const & name, Fru::GenerationId generationId ) {
   auto dir = Vyr::make< XcvrEthPhyIntfSeqStatusCbDir >( name, generationId );
   dir->hasNotificationActiveIs( true );
   return dir;
}

void doCleanupXcvrEpssCb( Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & dir,
                          Quilo::IntfId const & intfId ) {
   if ( !dir ) return;
   auto cb = dir->xcvrEthPhyIntfSeqStatusCb( intfId );
   if ( !cb ) return;
   cb->staleIs( true );
   dir->xcvrEthPhyIntfSeqStatusCbDel( intfId );
}

namespace {
struct Registration {
   Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusCbDir > cbDir{ "XcvrEthPhyIntfSeqStatusCbDir" };
   Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusCb > cb{ "Moduvar::XcvrEthPhyIntfSeqStatusCb" };
   Registration() {
      // Built from its name and generation; a missing generation is 0.
      cbDir.factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         std::int64_t const gen = a.size() > 1 ? a.integer( 1 ) : 0;
         if ( gen < 0 || gen > std::numeric_limits< Fru::GenerationId >::max() ) {
            throw Vyr::Args::ArgError( "XcvrEthPhyIntfSeqStatusCbDir: generation " +
                                       std::to_string( gen ) + " is out of range" );
         }
         return xcvrEthPhyIntfSeqStatusCbDirFactory( a.size() ? a.str( 0 ) : std::string(),
                                                     static_cast< Fru::GenerationId >( gen ) );
      } );
   }
} registration;
} // namespace

} // namespace Moduvar
