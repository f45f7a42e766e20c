// The lane status machine: the one writer of a lane's transmitter enable
// (the enable rule) and the lane's event counts.
// (Part of Vantrel/XcvrLaneMgr: traces and assertions name that source.)
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vyr/Error.h"

#include <stdexcept>

namespace Vantrel {

#define LTRACE( lvl, ... ) VTRACE( laneMgrTrace(), lvl, __VA_ARGS__ )

// ======================================================================
// LaneStatusSm
// ======================================================================

class LaneStatusSm::VyrStatus : public AgentReactor< LaneStatusSm, Xcvr::XcvrLaneStatus > {
 public:
   VyrStatus( Vyr::Ptr< Xcvr::XcvrLaneStatus const > const & w, LaneStatusSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::flagData } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::flagData ) owner()->handleLaneStatus();
   }
};

class LaneStatusSm::VyrXcvrStatus : public AgentReactor< LaneStatusSm, Xcvr::XcvrNewStatus > {
 public:
   VyrXcvrStatus( Vyr::Ptr< Xcvr::XcvrNewStatus const > const & w, LaneStatusSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::presence } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence ) owner()->clearCountSinceInsertion();
   }
};

LaneStatusSm::LaneStatusSm( Xcvr::LaneId intfLane, Xcvr::LaneId xcvrLane,
                            Vyr::Ptr< Xcvr::XcvrLaneStatus const > const & status,
                            Vyr::Ptr< Xcvr::LaneConfig > const & config,
                            Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus, bool used,
                            EthIntfSm * ethIntfSm, bool intfEnabled )
      : intfLane_( intfLane ), xcvrLane_( xcvrLane ), status_( status ), config_( config ),
        xcvrStatus_( xcvrStatus ), used_( used ), ethIntfSm_( ethIntfSm ),
        intfEnabled_( intfEnabled ) {
   if ( status_ ) statusReactor_ = std::make_unique< VyrStatus >( status_, this );
   if ( xcvrStatus_ ) {
      xcvrStatusReactor_ = std::make_unique< VyrXcvrStatus >(
         Vyr::Ptr< Xcvr::XcvrNewStatus const >( xcvrStatus_ ), this );
   }
   writeTxEnable();
   handleInitialized();
}

LaneStatusSm::~LaneStatusSm() {
   statusReactor_.reset();
   xcvrStatusReactor_.reset();
}

std::string const & LaneStatusSm::intfName() const {
   static std::string const none;
   return ethIntfSm_ ? ethIntfSm_->intfId().toString() : none;
}

void LaneStatusSm::writeTxEnable() {
   if ( config_ ) config_->txEnableIs( used_ && intfEnabled_ );
}

void LaneStatusSm::intfEnabledIs( bool enabled ) {
   if ( enabled == intfEnabled_ ) return;
   intfEnabled_ = enabled;
   writeTxEnable();
}

void LaneStatusSm::ethIntfSmDel() {
   ethIntfSm_ = nullptr;
   statusReactor_.reset();
   xcvrStatusReactor_.reset();
}

void LaneStatusSm::handleInitialized() {
   LTRACE( 5, "void Vantrel::LaneStatusSm::handleInitialized() {} Lane: {} Used: {}", intfName(),
           intfLane_, used_ );
   VANTREL_ASSERT( ethIntfSm(), "lane status machine without its interface" );
   handleLaneStatus();
   initialized_ = true;
}

void LaneStatusSm::handleLaneStatus() {
   LTRACE( 5, "handleLaneStatus {} Lane: {}", intfName(), intfLane_ );
   if ( !ethIntfSm_ ) return;
   updateLaneEventStats();
   Xcvr::LaneFlags const flags = status_ ? status_->flagData() : Xcvr::LaneFlags{};
   ethIntfSm_->updateTxFault( flags.txFault && used_, intfLane_ );
   ethIntfSm_->updateLocalFault( flags.rxLos && used_, intfLane_ );
}

void LaneStatusSm::updateLaneEventStats() {
   LTRACE( 5, "updateLaneEventStats {} Lane: {}", intfName(), intfLane_ );
   if ( !status_ || !xcvrStatus_ ) return;
   Xcvr::LaneFlags const & flags = status_->flagData();
   Xcvr::LaneEventStats stats = xcvrStatus_->laneStats( xcvrLane_ ).value_or( Xcvr::LaneEventStats{} );
   Vyr::Seconds const now = Vyr::System::currentTime();
   if ( flags.rxLos != stats.rxLos ) {
      ++stats.rxLosEvents;
      stats.lastRxLosEvent = now;
      ++stats.rxLosEventsSinceInsertion;
   }
   stats.rxLos = flags.rxLos;
   if ( flags.txFault != stats.txFault ) {
      ++stats.txFaultEvents;
      stats.lastTxFaultEvent = now;
      ++stats.txFaultEventsSinceInsertion;
   }
   stats.txFault = flags.txFault;
   if ( Xcvr::isCmisType( xcvrStatus_->xcvrType() ) ) {
      for ( std::size_t k = 0; k < Xcvr::furtherLaneFlags; ++k ) {
         stats.conditionStat( k ).updateIs( Zumb::Event{ flags.furtherFlag( k ), now } );
      }
   }
   xcvrStatus_->laneStatsIs( xcvrLane_, stats );
}

void LaneStatusSm::clearCountSinceInsertion() {
   LTRACE( 5, "clearCountSinceInsertion {} Lane: {}", intfName(), intfLane_ );
   if ( !xcvrStatus_ ) return;
   bool const cmis = Xcvr::isCmisType( xcvrStatus_->xcvrType() );
   // A lane whose counts since insertion are all zero already is left as it
   // is (writing the same statistics back changes nothing).
   auto const & all = xcvrStatus_->laneStatsMap();
   if ( auto const it = all.find( xcvrLane_ ); it != all.end() ) {
      auto const & s = it->second;
      bool clear = s.rxLosEventsSinceInsertion == 0 && s.txFaultEventsSinceInsertion == 0;
#define LANE_STAT_COUNT_ZERO( A, n ) clear = clear && ( !cmis || s.n.count == 0 );
      XCVR_FURTHER_LANE_FLAGS( LANE_STAT_COUNT_ZERO, _ )
#undef LANE_STAT_COUNT_ZERO
      if ( clear ) return;
   }
   Xcvr::LaneEventStats stats = xcvrStatus_->laneStats( xcvrLane_ ).value_or( Xcvr::LaneEventStats{} );
   stats.rxLosEventsSinceInsertion = 0;
   stats.txFaultEventsSinceInsertion = 0;
   if ( cmis ) {
      // Every condition counter starts again with the new module, the last
      // one included.
      for ( std::size_t k = 0; k < Xcvr::furtherLaneFlags; ++k ) stats.conditionStat( k ).count = 0;
   }
   xcvrStatus_->laneStatsIs( xcvrLane_, stats );
}

void LaneStatusSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( statusReactor_ ) statusReactor_->hasNotificationActiveIs( on );
   if ( xcvrStatusReactor_ ) xcvrStatusReactor_->hasNotificationActiveIs( on );
}

} // namespace Vantrel
