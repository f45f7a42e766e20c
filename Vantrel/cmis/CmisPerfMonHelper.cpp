#include "Vantrel/cmis/CmisPerfMonHelper.h"

namespace Moduvar {

Vyr::Ptr< CmisPerfMonHelper > cmisPerfMonHelperFactory(
   Vyr::Ptr< Vyr::Entity const > const & parameterDirEntry,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig ) {
   return Vyr::make< CmisPerfMonHelper >( parameterDirEntry, xcvrStatus, perfMonSmConfig );
}

void CmisPerfMonHelper::registerPerfMonParameters() {
   if ( !perfMonSmConfig_ ) return;
   std::uint32_t const lanes = xcvrStatus_ ? xcvrStatus_->capabilities().maxChannels : 0;
   for ( std::uint32_t lane = 0; lane < lanes && lane < 256; ++lane ) {
      std::string const type = "rxPower/" + std::to_string( lane );
      VTRACE( moduvarSmTrace(), 1, " registering parameter {} for performance monitoring", type );
      perfMonSmConfig_->perfMonParamConfigIs( type, static_cast< std::uint8_t >( lane ) );
   }
   perfMonSmConfig_->generationIs( perfMonSmConfig_->generation() + 1 );
}

} // namespace Moduvar
