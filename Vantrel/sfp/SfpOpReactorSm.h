#pragma once
// The PHY-operation reactor of a copper SFP port: it runs one read, one
// program and one reset of the module's PHY at a time and reports each
// outcome exactly once through its callback, always from the event loop,
// never inside the call that started the operation.
//
//  - A reset of a programming-model 1 or 2 module toggles the module's
//    TX_DISABLE pin through the slot's run-time configuration: the pin is
//    asserted, released resetHoldTime later, and the reset succeeds
//    resetReadyTime after the release (the PHY has come up by then).
//  - The PHY of a programming-model 3 module is reached through a register
//    mailbox that this agent does not drive yet: its read, program and reset
//    end at once as failed, with the cause opError, so the controller's
//    retry budget applies and the module is run without knowing its PHY.
//
// Switching notification off (the owner lets the reactor go) stops every
// outstanding outcome: none is reported afterwards.
#include "Hardware/Moduvar.h"
#include "Vyr/Clock.h"
#include "Xcvr/Xcvr.h"

#include <deque>
#include <functional>

namespace Moduvar {

namespace SfpOpStatus {
VYR_ENUM( Result, std::uint8_t, unknown = 0, success = 1, failed = 2 )
}
namespace SfpPhyOpTypes {
VYR_ENUM( FailureCause, std::uint8_t, none = 0, smbusError = 1, opError = 2, opTimeout = 3, opCanceled = 4 )
}

// What hears the outcomes of the reactor's operations.
class SfpOpReactorCallback : public Vyr::PtrInterface {
 public:
   virtual void resetOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) = 0;
   virtual void readOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause,
                            Xcvr::XcvrBaseTProgramState phyState ) = 0;
   virtual void programOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) = 0;
};

#define SFP_OP_REACTOR_SM_FIELDS( A, P, C, E, O )                                 \
   A( Xcvr::XcvrBaseTProgrammingModel, pgmModel, Xcvr::XcvrBaseTProgrammingModel::none, Vyr::readOnly ) \
   A( Vyr::Seconds, resetReadyTime, 0.3, Vyr::readOnly )                          \
   A( Vyr::Seconds, resetHoldTime, 0.3, Vyr::readOnly )                           \
   A( bool, readActive, false, Vyr::readOnly )                                    \
   A( bool, programActive, false, Vyr::readOnly )                                 \
   A( bool, resetActive, false, Vyr::readOnly )

class SfpOpReactorSm : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using Result = SfpOpStatus::Result;
   using Cause = SfpPhyOpTypes::FailureCause;

   SfpOpReactorSm( std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback,
                   Xcvr::XcvrBaseTProgrammingModel pgmModel,
                   Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
                   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
                   Vyr::Seconds resetReadyTime );
   ~SfpOpReactorSm() override;
   static Vyr::Ptr< SfpOpReactorSm > SfpOpReactorSmIs(
      std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback,
      Xcvr::XcvrBaseTProgrammingModel pgmModel, Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt, Vyr::Seconds resetReadyTime );
   VYR_FIELDS( SFP_OP_REACTOR_SM_FIELDS )

   SfpOpReactorCallback * callback() const { return callback_.ptr(); }
   SmbusUbok::UbokDesc const * smbusUbokDesc() const { return smbusUbokDesc_.ptr(); }
   Hardware::Moduvar::SfpPlusControllerConfig * configRt() const { return configRt_.ptr(); }
   // The six values the reactor was made with are these.
   bool sameAs( std::string const & name, SfpOpReactorCallback const * callback,
                Xcvr::XcvrBaseTProgrammingModel pgmModel, SmbusUbok::UbokDesc const * desc,
                Hardware::Moduvar::SfpPlusControllerConfig const * configRt, Vyr::Seconds resetReadyTime ) const;

   void doReadPhy();
   void doProgramPhy( Xcvr::XcvrBaseTProgramState target );
   void doResetPhy();
   void hasNotificationActiveIs( bool on ) override;

 private:
   enum class ResetPhase { idle, holding, warming };
   void handleTimeout();
   // Reports an outcome from the loop (the clock armed at now).
   void post( std::function< void() > outcome );

   Vyr::Ptr< SfpOpReactorCallback > callback_;
   Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt_;
   ResetPhase resetPhase_ = ResetPhase::idle;
   Vyr::Seconds resetDeadline_ = Vyr::never;
   std::deque< std::function< void() > > outcomes_;
   std::unique_ptr< Vyr::ClockReactor< SfpOpReactorSm > > clock_;
};

} // namespace Moduvar
