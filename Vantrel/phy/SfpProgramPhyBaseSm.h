#pragma once
// The program operation's request pair and base machine: the configuration
// carries the target program state, written before requestGen is raised.
#include "Hardware/Ubok.h"
#include "Vantrel/phy/SfpPhyOpBaseSm.h"
#include "Xcvr/Xcvr.h"

namespace Moduvar {

class SfpProgramPhyConfig : public SfpOpConfig {
 public:
   static Vyr::Ptr< SfpProgramPhyConfig > SfpProgramPhyConfigIs();
   Xcvr::XcvrBaseTProgramState targetPhyState() const { return targetPhyState_; }
   void targetPhyStateIs( Xcvr::XcvrBaseTProgramState s ) { targetPhyState_ = s; }

 private:
   Xcvr::XcvrBaseTProgramState targetPhyState_ = Xcvr::XcvrBaseTProgramState::notProgrammed;
};

class SfpProgramPhyStatus : public SfpOpStatus {
 public:
   static Vyr::Ptr< SfpProgramPhyStatus > SfpProgramPhyStatusIs();
};

class SfpProgramPhyBaseSm : public SfpPhyOpBaseSm {
 public:
   SfpProgramPhyBaseSm( std::string name, Vyr::Ptr< SfpProgramPhyConfig const > config,
                        Vyr::Ptr< SfpProgramPhyStatus > status, Vyr::Ptr< Hardware::UbokRequest > smbusRequest );
   SfpProgramPhyConfig const * programConfig() const { return programConfig_.ptr(); }
   SfpProgramPhyStatus * programStatus() const { return programStatus_.ptr(); }
   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest() const { return smbusRequest_; }
   void startOp() override;
   virtual void startProgram( Xcvr::XcvrBaseTProgramState target ) = 0;

 private:
   Vyr::Ptr< SfpProgramPhyConfig const > programConfig_;
   Vyr::Ptr< SfpProgramPhyStatus > programStatus_;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest_;
};

} // namespace Moduvar
