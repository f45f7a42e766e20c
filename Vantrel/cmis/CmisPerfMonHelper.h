#pragma once
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

// Registers the module's monitored parameters in the slot's configuration
// entry. The parameters are the module's lanes (one receive power parameter
// each, up to its channel count) until the enhanced-DOM decoder publishes
// the module's own list.
class CmisPerfMonHelper : public Vyr::PtrInterface {
 public:
   CmisPerfMonHelper( Vyr::Ptr< Vyr::Entity const > const & parameterDirEntry,
                      Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
                      Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig )
         : parameterDirEntry_( parameterDirEntry ), xcvrStatus_( xcvrStatus ),
           perfMonSmConfig_( perfMonSmConfig ) {}
   void registerPerfMonParameters();

 private:
   Vyr::Ptr< Vyr::Entity const > parameterDirEntry_;
   Vyr::Ptr< Xcvr::CmisStatus const > xcvrStatus_;
   Vyr::Ptr< Xcvr::PerfMonSmConfig > perfMonSmConfig_;
};

Vyr::Ptr< CmisPerfMonHelper > cmisPerfMonHelperFactory(
   Vyr::Ptr< Vyr::Entity const > const & parameterDirEntry,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig );

} // namespace Moduvar
