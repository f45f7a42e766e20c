#include "Vantrel/cmis/XcvrLaneConfigSm.h"

#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpReactorSm.h"
#include "Vantrel/agent/XcvrAssert.h"

namespace Moduvar {

// ---------------------------------------------------------------- LaneConfigSm

class LaneConfigSm::VyrLaneConfig : public Vantrel::AgentReactor< LaneConfigSm, Xcvr::LaneConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      Vyr::Ptr< LaneConfigSm > keep( owner() );  // the receiver may drop the lane
      if ( attr == "txEnable" ) owner()->handleTxEnable();
      else if ( attr == "signalChange" ) owner()->handleSignalChange();
      else if ( attr == "linkMode" ) owner()->handleLinkModeChange();
   }
};

LaneConfigSm::LaneConfigSm( Xcvr::ChannelId channelId,
                            Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
                            Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
                            Vyr::Ptr< LaneConfigSmCallback > const & callback )
      : channelId_( channelId ), laneConfig_( laneConfig ), xcvrSlot_( xcvrSlot ),
        xcvrLane_( xcvrLane ), callback_( callback ) {
   if ( laneConfig_ ) vyrLaneConfig_ = std::make_unique< VyrLaneConfig >( laneConfig_, this );
}

LaneConfigSm::~LaneConfigSm() {
   if ( vyrLaneConfig_ ) {
      vyrLaneConfig_->isZombieIs( true );
      vyrLaneConfig_->ownerIs( nullptr );
      vyrLaneConfig_.reset();
   }
}

Vyr::Ptr< LaneConfigSm > LaneConfigSm::LaneConfigSmIs(
   Xcvr::ChannelId channelId, Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
   Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
   Vyr::Ptr< LaneConfigSmCallback > const & callback ) {
   auto l = Vyr::make< LaneConfigSm >( channelId, laneConfig, xcvrSlot, xcvrLane, callback );
   l->hasNotificationActiveIs( true );
   return l;
}

Vyr::Ptr< LaneConfigSm > laneConfigSmFactory( Xcvr::ChannelId channelId,
                                              Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
                                              Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
                                              Vyr::Ptr< LaneConfigSmCallback > const & callback ) {
   return LaneConfigSm::LaneConfigSmIs( channelId, laneConfig, xcvrSlot, xcvrLane, callback );
}

void LaneConfigSm::handleTxEnable() {
   VANTREL_ASSERT( callback(), "callback()" );
   callback_->handleTxEnable( channelId_, xcvrSlot_, xcvrLane_ );
}

void LaneConfigSm::handleSignalChange() {
   VANTREL_ASSERT( callback(), "callback()" );
   callback_->handleSignalChange( channelId_, xcvrSlot_, xcvrLane_ );
}

void LaneConfigSm::handleLinkModeChange() {
   VANTREL_ASSERT( callback(), "callback()" );
   callback_->handleLinkModeChange();
}

void LaneConfigSm::hasNotificationActiveIs( bool on ) {
   if ( on == hasNotificationActive() ) return;
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrLaneConfig_ ) vyrLaneConfig_->hasNotificationActiveIs( on );
}

// ---------------------------------------------------------------- CmisLaneConfigSmCallback

CmisLaneConfigSmCallback::CmisLaneConfigSmCallback( Vyr::Ptr< OsfpReactorSm > const & reactorSm )
      : LaneConfigSmCallback( "callback" ), reactorSm_( reactorSm ) {}

CmisLaneConfigSmCallback::~CmisLaneConfigSmCallback() = default;

void CmisLaneConfigSmCallback::handleTxEnable( Xcvr::ChannelId, Pelin::String const &,
                                               Xcvr::LaneId xcvrLane ) {
   Vyr::Ptr< OsfpReactorSm > r = reactorSm_;
   if ( r ) r->handleTxEnable( xcvrLane );
}

void CmisLaneConfigSmCallback::handleSignalChange( Xcvr::ChannelId, Pelin::String const &,
                                                   Xcvr::LaneId ) {
   Vyr::Ptr< OsfpReactorSm > r = reactorSm_;
   if ( r ) r->handleSignalChange();
}

void CmisLaneConfigSmCallback::handleLinkModeChange() {
   Vyr::Ptr< OsfpReactorSm > r = reactorSm_;
   if ( r ) r->handleLinkModeChange();
}

// ---------------------------------------------------------------- the controller's lanes

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallback() const {
   return Vyr::Ptr< LaneConfigSmCallback >(
      static_cast< LaneConfigSmCallback * >( laneConfigCallback_.ptr() ) );
}

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallbackIs() {
   if ( laneConfigCallback_ ) return laneConfigCallback();
   auto cb = Vyr::make< CmisLaneConfigSmCallback >( Vyr::ptrCast< OsfpReactorSm >( reactorSm() ) );
   cb->hasNotificationActiveIs( true );
   laneConfigCallback_ = cb;
   return cb;
}

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallbackDel() {
   auto cb = laneConfigCallback();
   laneConfigCallback_ = nullptr;
   return cb;
}

Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSm( Xcvr::LaneId lane ) const {
   auto it = laneConfigSm_.find( lane );
   if ( it == laneConfigSm_.end() ) return {};
   return Vyr::Ptr< LaneConfigSm >( static_cast< LaneConfigSm * >( it->second.ptr() ) );
}

Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSmIs(
   Xcvr::ChannelId channel, Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
   Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
   Vyr::Ptr< LaneConfigSmCallback > const & callback ) {
   if ( auto existing = laneConfigSm( xcvrLane ) ) {
      VANTREL_ASSERT( existing->channelId() == channel && existing->laneConfig() == laneConfig &&
                         existing->xcvrSlot() == xcvrSlot && existing->callback() == callback,
                      "laneConfigSm reinstantiated with other values" );
      return existing;
   }
   auto l = LaneConfigSm::LaneConfigSmIs( channel, laneConfig, xcvrSlot, xcvrLane, callback );
   laneConfigSm_[ xcvrLane ] = l;
   return l;
}

Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSmDel( Xcvr::LaneId lane ) {
   auto l = laneConfigSm( lane );
   laneConfigSm_.erase( lane );
   return l;
}

void OsfpCtrlSm::laneConfigSmDelAll() { laneConfigSm_.clear(); }

void OsfpCtrlSm::verifyLaneObjects(
   Vyr::Ptr< Xcvr::XcvrLaneConfig const > const & xcvrLaneCfg ) const {
   VANTREL_ASSERT( xcvrLaneCfg && xcvrConfig() && xcvrConfig()->name() == xcvrLaneCfg->name(),
                   "xcvrConfig()->name() == xcvrLaneCfg->name()" );
   auto const st = xcvrStatus();
   std::size_t const statuses = st ? st->laneStatusMap().size() : 0;
   VANTREL_ASSERT( statuses, "xcvrStatus()->laneStatuss()" );
   VANTREL_ASSERT( xcvrLaneCfg->laneConfigs(), "xcvrLaneCfg->laneConfigs()" );
   VANTREL_ASSERT( xcvrLaneCfg->laneConfigs() == statuses,
                   "xcvrLaneCfg->laneConfigs() == xcvrStatus()->laneStatuss()" );
}

} // namespace Moduvar
