#pragma once
// The read operation's request pair and base machine: the status carries the
// program state read (kept between reads).
#include "Hardware/Ubok.h"
#include "Vantrel/phy/SfpPhyOpBaseSm.h"
#include "Xcvr/Xcvr.h"

namespace Moduvar {

class SfpReadPhyConfig : public SfpOpConfig {
 public:
   static Vyr::Ptr< SfpReadPhyConfig > SfpReadPhyConfigIs();
};

class SfpReadPhyStatus : public SfpOpStatus {
 public:
   static Vyr::Ptr< SfpReadPhyStatus > SfpReadPhyStatusIs();
   Xcvr::XcvrBaseTProgramState actualPhyState() const { return actualPhyState_; }
   void actualPhyStateIs( Xcvr::XcvrBaseTProgramState s ) { actualPhyState_ = s; }

 private:
   Xcvr::XcvrBaseTProgramState actualPhyState_ = Xcvr::XcvrBaseTProgramState::notProgrammed;
};

class SfpReadPhyBaseSm : public SfpPhyOpBaseSm {
 public:
   SfpReadPhyBaseSm( std::string name, Vyr::Ptr< SfpReadPhyConfig const > config,
                     Vyr::Ptr< SfpReadPhyStatus > status, Vyr::Ptr< Hardware::UbokRequest > smbusRequest );
   SfpReadPhyConfig const * readConfig() const { return readConfig_.ptr(); }
   SfpReadPhyStatus * readStatus() const { return readStatus_.ptr(); }
   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest() const { return smbusRequest_; }
   void readDone( Result result, Cause cause, Xcvr::XcvrBaseTProgramState state );

 private:
   Vyr::Ptr< SfpReadPhyConfig const > readConfig_;
   Vyr::Ptr< SfpReadPhyStatus > readStatus_;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest_;
};

} // namespace Moduvar
