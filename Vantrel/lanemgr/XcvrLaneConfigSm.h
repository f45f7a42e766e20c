#pragma once
// One small reactor per host lane of a managed slot. It watches the lane's
// configuration (written by the lane manager) and forwards transmitter-enable,
// signal and link-mode changes to whoever implements LaneConfigSmCallback:
// the CMIS controller forwards them to its slot reactor, the mid-board
// controller to its own handlers.
#include "Vantrel/core/AgentReactor.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Xcvr.h"

#include <optional>

namespace Moduvar {

class LaneConfigSm;

// A lane reactor's watch on the lane's configuration, held in the reactor
// itself (one object per lane, not two).
class LaneConfigWatch : public Vantrel::AgentReactor< LaneConfigSm, Xcvr::LaneConfig > {
 public:
   LaneConfigWatch( Vyr::Ptr< Xcvr::LaneConfig const > const & w, LaneConfigSm * o );

 protected:
   void handle( std::string_view attr, std::string const & ) override;
};

class LaneConfigSmCallback : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit LaneConfigSmCallback( std::string const & name ) : Vyr::Entity( name ) {}
   virtual void handleTxEnable( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot,
                                Xcvr::LaneId xcvrLane ) = 0;
   virtual void handleSignalChange( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot,
                                    Xcvr::LaneId xcvrLane ) = 0;
   virtual void handleLinkModeChange() = 0;
};

class LaneConfigSm : public Vyr::PtrInterface {
 public:
   LaneConfigSm( Xcvr::ChannelId channelId, Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
                 Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
                 Vyr::Ptr< LaneConfigSmCallback > const & callback );
   ~LaneConfigSm() override;
   static Vyr::Ptr< LaneConfigSm > LaneConfigSmIs(
      Xcvr::ChannelId channelId, Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
      Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
      Vyr::Ptr< LaneConfigSmCallback > const & callback );

   Xcvr::ChannelId channelId() const { return channelId_; }
   Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig() const { return laneConfig_; }
   Pelin::String const & xcvrSlot() const { return xcvrSlot_; }
   Xcvr::LaneId xcvrLane() const { return xcvrLane_; }
   Vyr::Ptr< LaneConfigSmCallback > const & callback() const { return callback_; }

   void handleTxEnable();
   void handleSignalChange();
   void handleLinkModeChange();
   void hasNotificationActiveIs( bool on ) override;

 private:
   Xcvr::ChannelId channelId_;
   Vyr::Ptr< Xcvr::LaneConfig const > laneConfig_;
   Pelin::String xcvrSlot_;
   Xcvr::LaneId xcvrLane_;
   Vyr::Ptr< LaneConfigSmCallback > callback_;
   std::optional< LaneConfigWatch > vyrLaneConfig_;
};

Vyr::Ptr< LaneConfigSm > laneConfigSmFactory( Xcvr::ChannelId channelId,
                                              Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
                                              Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
                                              Vyr::Ptr< LaneConfigSmCallback > const & callback );

} // namespace Moduvar
