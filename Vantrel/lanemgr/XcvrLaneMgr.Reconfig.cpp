// Speed-group regrouping records: which interfaces change configuration
// together (subordinates included) and in which order.
// (Part of Vantrel/XcvrLaneMgr: traces and assertions name that source.)
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vyr/Error.h"

#include <stdexcept>

namespace Vantrel {

#define LTRACE( lvl, ... ) VTRACE( laneMgrTrace(), lvl, __VA_ARGS__ )

// ======================================================================
// IntfReconfigHelper
// ======================================================================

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

} // namespace Vantrel
