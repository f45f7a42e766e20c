#include "sim/SlotAccess.h"

namespace Sim {

SlotAccess::SlotAccess( std::string name, Vyr::Ptr< SmbusAccelerator > accelerator )
      : name_( std::move( name ) ), accelerator_( std::move( accelerator ) ) {}

SlotAccess::~SlotAccess() {
   if ( accelerator_ ) accelerator_->withdrawAll( this );
}

void SlotAccess::moduleIs( Vyr::Ptr< Module > const & m ) {
   if ( module_ == m ) return;
   module_ = m;
   ++moduleGeneration_;
}

void SlotAccess::submit( Vyr::Ptr< Hardware::UbokRequest > const & r ) {
   if ( !r ) return;
   Vyr::SideScope side( Vyr::ExecSide::simulator );
   if ( accelerator_ ) {
      accelerator_->submit( this, r );
      return;
   }
   // A slot wired to no bus: every request fails, through the loop.
   if ( auto l = Vyr::EventLoop::current() ) {
      Vyr::Ptr< Hardware::UbokRequest > req = r;
      l->post( [ req ] { req->complete( false, 0 ); } );
   }
}

void SlotAccess::withdraw( Hardware::UbokRequest * r ) {
   Vyr::SideScope side( Vyr::ExecSide::simulator );
   if ( accelerator_ ) accelerator_->withdraw( r );
}

bool SlotAccess::transactionStarts() {
   ++transactions_;
   if ( stopped_ ) return true;
   if ( failNext_ && failAfter_ ) {
      --failAfter_;
      return false;
   }
   if ( failNext_ ) {
      --failNext_;
      return true;
   }
   return false;
}

} // namespace Sim
