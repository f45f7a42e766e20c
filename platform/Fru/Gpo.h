#pragma once
// General-purpose outputs of a slot (power and programming pins), found by
// name in a directory. asserted() reads the output; its implementation object
// drives it.
#include "Vyr/Vyr.h"

namespace Fru {

class Gpo;

class GpoImpl : public Vyr::PtrInterface {
 public:
   explicit GpoImpl( Gpo * gpo ) : gpo_( gpo ) {}
   void doAssert();
   void doDeassert();
   std::uint32_t writes() const { return writes_; }

 private:
   Gpo * gpo_;
   std::uint32_t writes_ = 0;
};

#define FRU_GPO_FIELDS( A, P, C, E, O ) A( bool, asserted, false, Vyr::readOnly )
class Gpo : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit Gpo( std::string const & n ) : Vyr::Entity( n ), impl_( Vyr::make< GpoImpl >( this ) ) {}
   VYR_INLINE_FIELDS( FRU_GPO_FIELDS )
   Vyr::Ptr< GpoImpl > const & impl() const { return impl_; }

 private:
   friend class GpoImpl;
   Vyr::Ptr< GpoImpl > impl_;
};

inline void GpoImpl::doAssert() {
   ++writes_;
   if ( gpo_ ) gpo_->assertedIs( true );
}
inline void GpoImpl::doDeassert() {
   ++writes_;
   if ( gpo_ ) gpo_->assertedIs( false );
}

} // namespace Fru
