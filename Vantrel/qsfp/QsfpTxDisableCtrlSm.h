#pragma once
// The transmitter-disable extension of a QSFP controller: every write of the
// transmitter-disable byte (86) is followed by a settle time before the
// controller goes on.
//
// The controller parks its state here (activate) and waits in
// doWriteEnableExtension while the write runs and while the module settles;
// then the machine puts the parked state back and hands the controller the
// write's completion, which the controller handles there as if it had just
// arrived. A failed write ends the extension at once, without settle time.
//
// Settle times, chosen at each activation by the module's media type:
//    PSM4 (88)             0.65 s after a write that enables every lane,
//                          0.55 s after one that disables a lane
//    other known types     0 s (the hand-back still waits for two clock
//                          firings, never inside the completion)
//    none determined (0),  defaultTxEnableWaittime / defaultTxDisableWaittime
//    or setWaittimeByMediaType false   (1.0 s each)
//
// Substates: initial (before the clock), idle, inWrite (activated, the write
// on its way), postWrite (settling), completed (handed back at the next
// firing).
#include "Vantrel/qsfp/Sff8436ControllerTypes.h"

#include "Vyr/Clock.h"
#include "Vyr/Vyr.h"

#include <memory>
#include <string>

namespace Moduvar {

class QsfpPlusCtrlSm;

VYR_ENUM( QsfpTxDisableSubstate, std::uint8_t, initial = 0, idle = 1, inWrite = 2, postWrite = 3,
          completed = 4 )

class QsfpTxDisableCtrlSm : public Vyr::PtrInterface {
 public:
   using Substate = QsfpTxDisableSubstate;
   static constexpr Vyr::Seconds psm4TxEnableWaittime = 0.65;
   static constexpr Vyr::Seconds psm4TxDisableWaittime = 0.55;
   static constexpr std::uint8_t mediaTypePsm4 = 88;

   static Vyr::Ptr< QsfpTxDisableCtrlSm > QsfpTxDisableCtrlSmIs( std::string const & name, QsfpPlusCtrlSm * parent );
   QsfpTxDisableCtrlSm( std::string const & name, QsfpPlusCtrlSm * parent );
   ~QsfpTxDisableCtrlSm() override;

   std::string const & name() const { return name_; }
   QsfpPlusCtrlSm * parentSm() const { return parent_; }
   Substate substate() const { return substate_; }
   QsfpCtrlState savedCtrlState() const { return savedCtrlState_; }
   Vyr::Seconds defaultTxDisableWaittime() const { return defaultTxDisableWaittime_; }
   void defaultTxDisableWaittimeIs( Vyr::Seconds s ) { defaultTxDisableWaittime_ = s; }
   Vyr::Seconds defaultTxEnableWaittime() const { return defaultTxEnableWaittime_; }
   void defaultTxEnableWaittimeIs( Vyr::Seconds s ) { defaultTxEnableWaittime_ = s; }
   bool setWaittimeByMediaType() const { return setWaittimeByMediaType_; }
   void setWaittimeByMediaTypeIs( bool on ) { setWaittimeByMediaType_ = on; }
   Vyr::Seconds txEnableWaittime() const { return txEnableWaittime_; }
   Vyr::Seconds txDisableWaittime() const { return txDisableWaittime_; }
   Vyr::Seconds startTime() const { return startTime_; }
   std::uint32_t postWriteCycleCount() const { return postWriteCycleCount_; }
   // A change of the count ends an extension: restoreCtrlState runs.
   void postWriteCycleCountIs( std::uint32_t n );
   std::uint32_t postWriteCycleCountInc( std::uint32_t n = 1 );
   std::uint32_t ignoredEventCount() const { return ignoredEventCount_; }
   void ignoredEventCountInc( std::uint32_t n = 1 ) { ignoredEventCount_ += n; }

   void activate( QsfpCtrlState state );
   // The write's completion (Hardware::UbokRequest status).
   void postTxDisableWrite( std::uint8_t status );
   void handleSubstateTransition();
   Vyr::Seconds getTimeout() const;
   void restoreCtrlState();
   // The module went away: the parked state is dropped.
   void reset();
   void cleanup();
   void hasNotificationActiveIs( bool on ) override;

 private:
   void arm( Vyr::Seconds at );
   void substateIs( Substate s );

   std::string name_;
   QsfpPlusCtrlSm * parent_;
   Substate substate_ = Substate::initial;
   QsfpCtrlState savedCtrlState_ = QsfpCtrlState::init;
   Vyr::Seconds defaultTxDisableWaittime_ = 1.0;
   Vyr::Seconds defaultTxEnableWaittime_ = 1.0;
   bool setWaittimeByMediaType_ = true;
   Vyr::Seconds txEnableWaittime_ = 0;
   Vyr::Seconds txDisableWaittime_ = 0;
   Vyr::Seconds startTime_ = 0;
   std::uint32_t postWriteCycleCount_ = 0;
   std::uint32_t ignoredEventCount_ = 0;
   std::unique_ptr< Vyr::ClockReactor< QsfpTxDisableCtrlSm > > clock_;
};

} // namespace Moduvar
