#pragma once
#include "Vantrel/cmis/OsfpOperSm.h"

#include <optional>

namespace Moduvar {

// Chooses the write delay of a request by module and machine kind.
class CmisSmbusRequestHelper : public Vyr::PtrInterface {
 public:
   CmisSmbusRequestHelper( Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                           Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                           Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const > const & config );
   static Vyr::Ptr< CmisSmbusRequestHelper > CmisSmbusRequestHelperIs(
      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
      Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
      Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const > const & config );

   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig() const { return xcvrConfig_; }
   Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const > const & config() const {
      return config_;
   }
   auto inputs() const { return std::tie( xcvrStatus_, xcvrConfig_, config_ ); }
   // A delay (seconds) shorter than the slot's default write delay, or none.
   std::optional< Vyr::Seconds > overrideWriteDelay( OsfpOperSmType type ) const;

 private:
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig_;
   Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const > config_;
};

} // namespace Moduvar
