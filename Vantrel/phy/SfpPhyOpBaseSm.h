#pragma once
// One PHY operation is a request handed over in two entities: the requester
// raises requestGen in the operation's configuration, the operation machine
// does the work and acknowledges by writing the result and the failure cause
// into the status, then copying the generation into requestGenAck. Watchers
// of a status react to requestGenAck only, and find the outcome in place.
//
// SfpPhyOpBaseSm carries that handshake for every operation machine (read,
// program, reset): it watches requestGen, starts the derived machine's
// startOp when a request is pending, and acknowledges in opDone. A machine
// destroyed (or retired) while its operation is started acknowledges it as
// failed / opCanceled.
#include "Vyr/Vyr.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Moduvar {

namespace SfpOpStatusTypes {
VYR_ENUM( Result, std::uint8_t, unknown = 0, success = 1, failed = 2 )
}
namespace SfpPhyOpTypes {
VYR_ENUM( FailureCause, std::uint8_t, none = 0, smbusError = 1, opError = 2, opTimeout = 3, opCanceled = 4 )
}
namespace SfpPhyOpBaseSmTypes {
VYR_ENUM( OpType, std::uint8_t, unknown = 0, resetPhy = 1, readPhy = 2, programPhy = 3 )
VYR_ENUM( InternalState, std::uint8_t, done = 0, started = 1 )
} // namespace SfpPhyOpBaseSmTypes

// A watcher of one attribute of one object: calls owner->handler() on each
// notification of it; with no handler it only holds the object.
template< class Owner >
class SfpAttrReactor : public Vyr::NotifieeConst {
 public:
   using Handler = void ( Owner::* )();
   SfpAttrReactor( Vyr::PtrInterface const * notifier, Owner * owner, std::string_view attr, Handler h )
         : owner_( owner ), attr_( attr ), handler_( h ) {
      notifierIs( notifier );
   }
   ~SfpAttrReactor() override { isZombieIs( true ); }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( isZombie() || !handler_ || !owner_ || attr != attr_ ) return;
      ( owner_->*handler_ )();
   }

 private:
   Owner * owner_;
   std::string_view attr_;
   Handler handler_;
};

class SfpOpConfig : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
#define SFP_OP_CONFIG_FIELDS( A, P, C, E, O ) A( std::uint32_t, requestGen, 0 )
   VYR_INLINE_FIELDS( SFP_OP_CONFIG_FIELDS )
#undef SFP_OP_CONFIG_FIELDS
};

class SfpOpStatus : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
   using Result = SfpOpStatusTypes::Result;
#define SFP_OP_STATUS_FIELDS( A, P, C, E, O ) A( std::uint32_t, requestGenAck, 0 )
   VYR_INLINE_FIELDS( SFP_OP_STATUS_FIELDS )
#undef SFP_OP_STATUS_FIELDS
   // Stored without telling anyone: requestGenAck, written last, tells.
   Result result() const { return result_; }
   void resultIs( Result r ) { result_ = r; }
   SfpPhyOpTypes::FailureCause failureCause() const { return failureCause_; }
   void failureCauseIs( SfpPhyOpTypes::FailureCause c ) { failureCause_ = c; }

 private:
   Result result_ = Result::unknown;
   SfpPhyOpTypes::FailureCause failureCause_ = SfpPhyOpTypes::FailureCause::none;
};

// The trace handle of the PHY operation machines.
Vyr::TraceHandle const & sfpPhyTrace();
// The handle of the lines meant for the fast trace as well ("Duolog"): the
// failures of the operations and of their register transfers.
Vyr::TraceHandle const & sfpPhyDuologTrace();

// A line for both the text trace and the fast trace.
#define SFP_PHY_DUOLOG( lvl, ... )                                  \
   do {                                                             \
      VTRACE( ::Moduvar::sfpPhyTrace(), lvl, __VA_ARGS__ );        \
      VTRACE( ::Moduvar::sfpPhyDuologTrace(), lvl, __VA_ARGS__ );  \
   } while ( 0 )

class SfpPhyOpBaseSm : public Vyr::PtrInterface {
 public:
   using Result = SfpOpStatusTypes::Result;
   using Cause = SfpPhyOpTypes::FailureCause;
   using OpType = SfpPhyOpBaseSmTypes::OpType;
   using InternalState = SfpPhyOpBaseSmTypes::InternalState;

   SfpPhyOpBaseSm( std::string name, OpType opType, Vyr::Ptr< SfpOpConfig const > config,
                   Vyr::Ptr< SfpOpStatus > status );
   ~SfpPhyOpBaseSm() override;

   std::string const & name() const { return name_; }
   OpType opType() const { return opType_; }
   SfpOpConfig const * config() const { return config_ ? config_.ptr() : nullptr; }
   SfpOpStatus * status() const { return status_.ptr(); }
   InternalState opState() const { return opState_; }

   virtual void startOp() = 0;
   void opDone( Result result, Cause cause );
   void handleRequestGen();
   void doMaybeCancel();
   void hasNotificationActiveIs( bool on ) override;
   // Lets the machine go now: it stops what it started (doCleanup), hears
   // nothing more, and a started operation is acknowledged as cancelled.
   // What is left is its memory, released by whoever holds it.
   void retire();

 protected:
   // What destruction stops first; the derived machines say what.
   virtual void doCleanup() {}

 private:
   std::string name_;
   OpType opType_;
   Vyr::Ptr< SfpOpConfig const > config_;
   std::unique_ptr< SfpAttrReactor< SfpPhyOpBaseSm > > vyrConfig_;
   Vyr::Ptr< SfpOpStatus > status_;
   InternalState opState_ = InternalState::done;
};

} // namespace Moduvar
