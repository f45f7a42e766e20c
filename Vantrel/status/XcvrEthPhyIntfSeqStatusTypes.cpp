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
   notify( Attr::xcvrEthPhyIntfSeqStatusCb, intfId.toString() );
   return cb;
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > XcvrEthPhyIntfSeqStatusCbDir::xcvrEthPhyIntfSeqStatusCbDel(
   Quilo::IntfId const & intfId ) {
   auto it = cb_.find( intfId );
   if ( it == cb_.end() ) return {};
   auto cb = std::move( it->second );
   cb_.erase( it );
   notify( Attr::xcvrEthPhyIntfSeqStatusCb, intfId.toString() );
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
   VYR_FIELD_VISITS( XCVR_EPSS_CB_DIR_FIELDS )
   CbMapRef cbs( cb_ );
   v.field( Attr::xcvrEthPhyIntfSeqStatusCb, cbs );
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

// The reflected fields' visits of the classes declared in XcvrEthPhyIntfSeqStatusTypes.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( XcvrEthPhyIntfSeqStatusCb, XCVR_EPSS_CB_FIELDS )
} // namespace Moduvar
