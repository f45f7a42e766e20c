#include "Xcvr/TuningException.h"

namespace Xcvr {

namespace {
Vyr::TypeRegistrar< TuningExceptionDataBase > regTuningExceptionDataBase(
   "Xcvr::TuningExceptionDataBase" );
Vyr::TypeRegistrar< TuningExceptionData > regTuningExceptionData( "Xcvr::TuningExceptionData",
                                                                  "Xcvr::TuningExceptionDataBase" );
Vyr::TypeRegistrar< TuningExceptionStatus > regTuningExceptionStatus( "Xcvr::TuningExceptionStatus" );
} // namespace

TuningValue const & LaneTuningParameter::value( TuningType t ) const {
   switch ( t ) {
    case TuningType::txInputEqualization: return txInputEqualization;
    case TuningType::rxOutputPreEmphasis: return rxOutputPreEmphasis;
    case TuningType::rxOutputAmplitude: return rxOutputAmplitude;
    case TuningType::txInputAdaptiveEqEnable: return txInputAdaptiveEqEnable;
    case TuningType::rxOutputPostEmphasis: return rxOutputPostEmphasis;
   }
   return rxOutputPostEmphasis;
}

TuningValue & LaneTuningParameter::value( TuningType t ) {
   return const_cast< TuningValue & >( static_cast< LaneTuningParameter const & >( *this ).value( t ) );
}

bool LaneTuningParameter::hasOpinion() const {
   return txInputEqualization.hasOpinion() || rxOutputPreEmphasis.hasOpinion() ||
          rxOutputAmplitude.hasOpinion() || txInputAdaptiveEqEnable.hasOpinion() ||
          rxOutputPostEmphasis.hasOpinion();
}

TuningExceptionEntry::TuningExceptionEntry( std::string const & n, TuningExceptionTexts const & texts,
                                            TuningExceptionPatterns patterns,
                                            LaneTuningParameter const & p )
      : Vyr::Entity( n ), patterns_( std::move( patterns ) ) {
   vendorName_ = texts[ 0 ];
   vendorPn_ = texts[ 1 ];
   vendorSn_ = texts[ 2 ];
   vendorRev_ = texts[ 3 ];
   slotType_ = texts[ 4 ];
   modelName_ = texts[ 5 ];
   laneTuningParameter_ = p;
}

std::string const & TuningExceptionEntry::text( TuningExceptionField f ) const {
   switch ( f ) {
    case TuningExceptionField::vendorName: return vendorName();
    case TuningExceptionField::vendorPn: return vendorPn();
    case TuningExceptionField::vendorSn: return vendorSn();
    case TuningExceptionField::vendorRev: return vendorRev();
    case TuningExceptionField::slotType: return slotType();
    case TuningExceptionField::modelName: return modelName();
   }
   return modelName();
}

void TuningExceptionDataBase::visitFields( Vyr::FieldVisitor & v ) {
   Vyr::Entity::visitFields( v );
   Vyr::OwnedMapRef< Entries > r( entries_ );
   v.field( Attr::tuningExceptionData, r );
}

Vyr::Ptr< TuningExceptionEntry const >
TuningExceptionDataBase::tuningExceptionData( std::uint32_t key ) const {
   auto it = entries_.find( key );
   return it == entries_.end() ? Vyr::Ptr< TuningExceptionEntry const >() : it->second;
}

Vyr::Ptr< TuningExceptionEntry const >
TuningExceptionDataBase::tuningExceptionDataAfter( std::uint32_t key, std::uint32_t * next ) const {
   auto it = entries_.upper_bound( key );
   if ( it == entries_.end() ) return {};
   if ( next ) *next = it->first;
   return it->second;
}

void TuningExceptionDataBase::tuningExceptionDataIs( std::uint32_t key, TuningExceptionTexts const & texts,
                                                     TuningExceptionPatterns patterns,
                                                     LaneTuningParameter const & p ) {
   tuningExceptionDataIs(
      key, Vyr::make< TuningExceptionEntry >( std::to_string( key ), texts, std::move( patterns ), p ) );
}

void TuningExceptionDataBase::tuningExceptionDataIs( std::uint32_t key,
                                                     Vyr::Ptr< TuningExceptionEntry const > e ) {
   entries_[ key ] = std::move( e );
   notify( Attr::tuningExceptionData, std::to_string( key ) );
}

void TuningExceptionDataBase::tuningExceptionDataDel( std::uint32_t key ) {
   if ( entries_.erase( key ) ) notify( Attr::tuningExceptionData, std::to_string( key ) );
}

void TuningExceptionDataBase::tuningExceptionDataDelAll() {
   while ( !entries_.empty() ) tuningExceptionDataDel( entries_.begin()->first );
}

} // namespace Xcvr

// The reflected fields' visits of the classes declared in TuningException.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( TuningExceptionEntry, TUNING_EXCEPTION_ENTRY_FIELDS )
VYR_FIELDS_VISIT( TuningExceptionData, TUNING_EXCEPTION_DATA_FIELDS )
VYR_FIELDS_VISIT( TuningExceptionStatus, TUNING_EXCEPTION_STATUS_FIELDS )
} // namespace Xcvr
