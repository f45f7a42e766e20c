#include "Vantrel/lanemgr/XcvrLaneConfigSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

// ---------------------------------------------------------------- LaneConfigSm

LaneConfigWatch::LaneConfigWatch( Vyr::Ptr< Xcvr::LaneConfig const > const & w, LaneConfigSm * o )
      : AgentReactor( w, o ) {
   attributesOfInterestIs( { Attr::txEnable, Attr::signalChange, Attr::linkMode } );
}

void LaneConfigWatch::handle( std::string_view attr, std::string const & ) {
   if ( attr == Attr::txEnable ) owner()->handleTxEnable();
   else if ( attr == Attr::signalChange ) owner()->handleSignalChange();
   else if ( attr == Attr::linkMode ) owner()->handleLinkModeChange();
}

LaneConfigSm::LaneConfigSm( Xcvr::ChannelId channelId,
                            Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
                            Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
                            Vyr::Ptr< LaneConfigSmCallback > const & callback )
      : channelId_( channelId ), laneConfig_( laneConfig ), xcvrSlot_( xcvrSlot ),
        xcvrLane_( xcvrLane ), callback_( callback ) {
   if ( laneConfig_ ) vyrLaneConfig_.emplace( laneConfig_, this );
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

} // namespace Moduvar
