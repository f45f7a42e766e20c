// Speed-group reconfiguration: the choice of an interface's speed
// configuration, the debounce of link-mode changes and the two-pass regroup
// (every deactivation before any activation, so freed lanes are free when
// the next owner takes them).
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include "Vantrel/agent/XcvrAssert.h"
#include "Vyr/Error.h"

namespace Vantrel {

#define LTRACE( lvl, ... ) VTRACE( laneMgrTrace(), lvl, __VA_ARGS__ )

std::optional< HXLM::PortSpeed > linkModeToSpeed( Interface::EthLinkMode linkMode ) {
   LTRACE( 5, "linkModeToSpeed linkMode: {}", linkMode );
   // Port speed by link mode, for link modes 1 to 26; 0xFF: no port speed.
   static constexpr std::uint8_t table[] = {
      0xFF,                    // 0 unknown
      0,  8,  2,  2,  2,  2,   // 1 - 6
      3,  3,  6,  7,  8,  9,   // 7 - 12
      12, 10, 13, 14, 15, 16,  // 13 - 18
      17, 19, 18, 20,          // 19 - 22
      2,  2,  2,  2,           // 23 - 26
   };
   if ( linkMode < std::size( table ) ) {
      if ( table[ linkMode ] == 0xFF ) return std::nullopt;
      return table[ linkMode ];
   }
   if ( linkMode <= 32 ) {
      LTRACE( 0, "linkModeToSpeed Received unexpected non-standard mode: {}", linkMode );
      return std::nullopt;
   }
   return 0;
}

// ======================================================================
// EthIntfSm: target configuration and link-mode changes
// ======================================================================

Vyr::Ptr< HXLM::XcvrFruSpeedConfig > EthIntfSm::getTargetConfig() const {
   auto const statusMode = ethIntfStatus_ ? ethIntfStatus_->linkMode() : Interface::EthLinkMode( 0 );
   auto const configMode = ethIntfConfig_ ? ethIntfConfig_->linkMode() : Interface::EthLinkMode( 0 );
   LTRACE( 5, "getTargetConfig {} ePIS linkMode {} ePIC linkMode {}", intfId_.toString(), statusMode,
           configMode );
   if ( !fruIntfConfig_ ) return {};
   auto const speed = linkModeToSpeed( statusMode != 0 ? statusMode : configMode );
   // A link mode without a port speed is served like a speed that no
   // grouping lists: by speed configuration 0.
   Vyr::Ptr< HXLM::XcvrFruSpeedConfig > result;
   if ( speed ) {
      for ( auto const & [ id, sc ] : fruIntfConfig_->speedConfigMap() ) {
         if ( sc->supportedSpeed( *speed ) ) result = sc;
      }
   }
   if ( !result ) result = fruIntfConfig_->speedConfig( HXLM::FruSpeedConfigId( 0 ) );
   return result;
}

void EthIntfSm::handleLinkModeStatus() {
   LTRACE( 5, "handleLinkModeStatus {}", intfId_.toString() );
   auto theConfig = getTargetConfig();
   if ( !theConfig ) {
      LTRACE( 0, "handleLinkModeStatus {}: no speed configuration", intfId_.toString() );
      return;
   }
   if ( currentConfigId_ == theConfig->id() || mode_ != SmMode::smModeActive ) {
      for ( auto const & [ lane, sm ] : laneStatusSm_ ) {
         if ( sm->config() ) populateLaneConfigLinkModeData( *sm->config() );
      }
      return;
   }
   if ( xcvrLaneMgrSm_ ) xcvrLaneMgrSm_->doMaybeReconfigureInterface( intfId_ );
}

// ======================================================================
// IntfReconfigHelper
// ======================================================================

Vyr::Ptr< LaneReconfigInfo > IntfReconfigHelper::reconfigInfo( Quilo::IntfId const & intfId ) const {
   auto it = reconfigInfo_.find( intfId );
   return it == reconfigInfo_.end() ? Vyr::Ptr< LaneReconfigInfo >() : it->second;
}

Vyr::Ptr< LaneReconfigInfo > IntfReconfigHelper::reconfigInfoIs( Quilo::IntfId const & intfId,
                                                                 HXLM::FruSpeedConfigId currentConfigId,
                                                                 HXLM::FruSpeedConfigId targetConfigId,
                                                                 bool currentActive ) {
   if ( auto r = reconfigInfo( intfId ) ) {
      if ( r->currentConfigId() != currentConfigId || r->targetConfigId() != targetConfigId ||
           r->currentActive() != currentActive ) {
         throw Vyr::ReinstantiationError( "reconfigInfo " + intfId.toString() +
                                          " exists with other arguments" );
      }
      return r;
   }
   auto r = Vyr::make< LaneReconfigInfo >( intfId, currentConfigId, targetConfigId, currentActive );
   reconfigInfo_[ intfId ] = r;
   return r;
}

void IntfReconfigHelper::addReconfigInfo( Quilo::IntfId const & intfId ) {
   if ( reconfigInfo( intfId ) ) return;
   if ( collecting_.count( intfId ) ) {
      LTRACE( 0, "addReconfigInfo subordinate cycle through {} refused: the subordinate "
                 "configuration loops back to it", intfId.toString() );
      return;
   }
   auto eis = laneMgrSm_ ? laneMgrSm_->ethIntfSm( intfId ) : Vyr::Ptr< EthIntfSm >();
   if ( !eis ) {
      LTRACE( 0, "addReconfigInfo {} refused: not a managed interface", intfId.toString() );
      return;
   }
   auto target = eis->getTargetConfig();
   if ( !target ) {
      LTRACE( 0, "addReconfigInfo {} refused: no speed configuration", intfId.toString() );
      return;
   }
   bool const currentActive = eis->mode() == SmMode::smModeActive;
   auto current = eis->getCurrentConfig();
   collecting_.insert( intfId );
   if ( current ) {
      for ( auto const & [ sub, unused ] : current->subordinateIntfMap() ) addReconfigInfo( sub );
   }
   for ( auto const & [ sub, unused ] : target->subordinateIntfMap() ) addReconfigInfo( sub );
   collecting_.erase( intfId );
   reconfigInfoIs( intfId, current ? current->id() : HXLM::FruSpeedConfigId::null(), target->id(),
                   currentActive );
}

void IntfReconfigHelper::calcNewConfiguration() {
   collecting_.clear();
   for ( auto const & [ id, unused ] : ethIntf_ ) addReconfigInfo( id );
   auto const & configDir = laneMgrSm_ ? laneMgrSm_->fruIntfConfigDir()
                                       : Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const >();
   VANTREL_ASSERT( configDir, "regrouping without a FRU configuration" );
   for ( auto const & [ id, info ] : reconfigInfo_ ) {
      auto intfConfig = configDir->xcvrFruIntfConfig( id );
      auto target = intfConfig ? intfConfig->speedConfig( info->targetConfigId() )
                               : Vyr::Ptr< HXLM::XcvrFruSpeedConfig >();
      if ( !target ) {
         LTRACE( 0, "Skipping subordinates due to invalid config {}", id.toString() );
         continue;
      }
      for ( auto const & [ sub, unused ] : target->subordinateIntfMap() ) {
         // Subordinates without a record were refused while collecting.
         if ( auto subInfo = reconfigInfo( sub ) ) subInfo->targetActiveIs( false );
      }
   }
}

// ======================================================================
// XcvrLaneMgrSm: debounce and the regroup pass
// ======================================================================

Vyr::Ptr< IntfReconfigHelper > const & XcvrLaneMgrSm::reconfigHelperIs( XcvrLaneMgrSm * owner ) {
   if ( !reconfigHelper_ || reconfigHelper_->laneMgrSm() != owner ) {
      reconfigHelper_ = Vyr::make< IntfReconfigHelper >( owner );
      reconfigHelper_->hasNotificationActiveIs( true );
   }
   return reconfigHelper_;
}

bool XcvrLaneMgrSm::reconfigTimerArmed() const {
   return reconfigTimer_ && reconfigTimer_->timeMin() != Vyr::never;
}

void XcvrLaneMgrSm::reconfigTimerIs( Vyr::Ptr< Vyr::Clock const > const & clock ) {
   if ( reconfigTimer_ && reconfigTimer_->notifier() == clock ) return;
   if ( reconfigTimer_ ) {
      reconfigTimer_->ownerIs( nullptr );
      reconfigTimer_.reset();
   }
   if ( !clock ) return;
   reconfigTimer_ = std::make_unique< Timer >( clock, this, &XcvrLaneMgrSm::handleReconfigTimer );
   // A newly attached timer runs once at once; nothing is pending yet.
   handleReconfigTimer();
}

Vyr::Ptr< Vyr::Clock const > XcvrLaneMgrSm::reconfigTimerDel() {
   if ( !reconfigTimer_ ) return {};
   auto clock = reconfigTimer_->notifier();
   reconfigTimer_->ownerIs( nullptr );
   reconfigTimer_.reset();
   return clock;
}

void XcvrLaneMgrSm::doMaybeReconfigureInterface( Quilo::IntfId const & intfId ) {
   LTRACE( 5, "doMaybeReconfigureInterface {}", intfId.toString() );
   if ( !reconfigHelper_ ) reconfigHelperIs( this );
   reconfigHelper_->ethIntfIs( intfId, true );
   // Without the activity manager's clock the loop's own time still serves.
   if ( !reconfigTimer_ ) {
      reconfigTimer_ = std::make_unique< Timer >( Vyr::Ptr< Vyr::Clock const >(), this,
                                                  &XcvrLaneMgrSm::handleReconfigTimer );
   }
   reconfigTimer_->timeMinIs( Vyr::System::currentTime() + reconfigDelay_ );
}

void XcvrLaneMgrSm::handleReconfigTimer() {
   LTRACE( 5, "handleReconfigTimer" );
   doReconfigureInterfaces();
}

void XcvrLaneMgrSm::doReconfigureInterfaces() {
   LTRACE( 5, "doReconfigureInterfaces" );
   if ( !reconfigHelper_ ) return;
   // Taken out before the pass: a request made while interfaces start or
   // stop belongs to the next pass, not to this one.
   auto helper = reconfigHelper_;
   reconfigHelper_ = nullptr;
   LTRACE( 6, "doReconfigureInterfaces Num ethIntfs: {}", helper->ethIntfMap().size() );
   helper->calcNewConfiguration();
   for ( auto const & [ id, info ] : helper->reconfigInfoMap() ) {
      auto eis = ethIntfSm( id );
      VANTREL_ASSERT( eis, "regroup record without its interface machine" );
      LTRACE( 6,
              "doReconfigureInterfaces  {} needsReconfig: {} mode: {} currentConfig: {} "
              "currentActive: {} targetConfig: {} targetActive: {}",
              id.toString(), info->needsReconfig(), toString( eis->mode() ),
              info->currentConfigId().toString(), info->currentActive(),
              info->targetConfigId().toString(), info->targetActive() );
      if ( info->needsReconfig() ) {
         eis->modeIs( SmMode::smModeInactive );
      } else {
         LTRACE( 6, "doReconfigureInterfaces {} does not require any changes in mode {}", id.toString(),
                 toString( eis->mode() ) );
      }
   }
   LTRACE( 6, "doReconfigureInterfaces Activating interfaces for new config " );
   for ( auto const & [ id, info ] : helper->reconfigInfoMap() ) {
      auto eis = ethIntfSm( id );
      VANTREL_ASSERT( eis, "regroup record without its interface machine" );
      if ( info->needsReconfig() ) {
         eis->modeIs( info->targetActive() ? SmMode::smModeActive : SmMode::smModeInactive );
      }
   }
}

} // namespace Vantrel
