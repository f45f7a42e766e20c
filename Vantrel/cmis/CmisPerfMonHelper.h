#pragma once
// Translates a CMIS module's VDM parameters into the outside
// performance-monitoring agent's vocabulary: registerPerfMonParameters
// declares every parameter once in the slot's configuration entry,
// updatePolledObservables copies the latest decoded values into it. Made per
// use and dropped after it; the callers write the acknowledgement.
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

class CmisPerfMonHelper : public Vyr::PtrInterface {
 public:
   static constexpr std::uint8_t numDataPaths = 1;
   CmisPerfMonHelper( Vyr::Ptr< Xcvr::PerfMonParameterDirEntry const > const & perfMonParameterDirEntry,
                      Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
                      Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig )
         : perfMonParameterDirEntry_( perfMonParameterDirEntry ), xcvrStatus_( xcvrStatus ),
           perfMonSmConfig_( perfMonSmConfig ) {}
   Vyr::Ptr< Xcvr::PerfMonParameterDirEntry const > const & perfMonParameterDirEntry() const {
      return perfMonParameterDirEntry_;
   }
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig() const { return perfMonSmConfig_; }
   Pelin::String name() const;

   // Every parameter of the status's decoded VDM values that has
   // statistics, once per identifier (under the lowest key that yields it);
   // then a new generation.
   void registerPerfMonParameters();
   // For every decoded value the agent collects and that is registered: its
   // three statistics, by parameter type and instance.
   void updatePolledObservables();

 private:
   Vyr::Ptr< Xcvr::PerfMonParameterDirEntry const > perfMonParameterDirEntry_;
   Vyr::Ptr< Xcvr::CmisStatus const > xcvrStatus_;
   Vyr::Ptr< Xcvr::PerfMonSmConfig > perfMonSmConfig_;
};

Vyr::Ptr< CmisPerfMonHelper > CmisPerfMonHelperIs(
   Vyr::Ptr< Xcvr::PerfMonParameterDirEntry const > const & perfMonParameterDirEntry,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig );
Vyr::Ptr< CmisPerfMonHelper > cmisPerfMonHelperFactory(
   Vyr::Ptr< Xcvr::PerfMonParameterDirEntry const > const & perfMonParameterDirEntry,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig );

} // namespace Moduvar
