#pragma once
// Keeps a Korvid slot's automatic tuning set in step with its Korvid module:
// while the module is present and the slot's first interface runs the link
// mode the family's receiver values are made for, the set holds those values
// on every lane and a valid generation; otherwise it is empty, and an
// invalid generation withdraws what was published.
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/cmis/CmisKorvidTypes.h"
#include "Xcvr/LaneConfig.h"

#include <memory>

namespace Moduvar {

class CmisKorvidAutoTuningSm : public Vyr::PtrInterface {
 public:
   CmisKorvidAutoTuningSm( Pelin::String const & name,
                           Vyr::Ptr< Xcvr::CmisStatus const > const & korvidXcvrStatus,
                           Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
                           Vyr::Ptr< Xcvr::CmisTuningSetConfig > const & cmisAutoTuningConfig );
   ~CmisKorvidAutoTuningSm() override;
   static Vyr::Ptr< CmisKorvidAutoTuningSm > CmisKorvidAutoTuningSmIs(
      Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus const > const & korvidXcvrStatus,
      Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
      Vyr::Ptr< Xcvr::CmisTuningSetConfig > const & cmisAutoTuningConfig );

   Pelin::String const & name() const { return name_; }
   Vyr::Ptr< Xcvr::CmisStatus const > const & korvidXcvrStatus() const { return korvidXcvrStatus_; }
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus() const {
      return ethPhyIntfStatus_;
   }
   Vyr::Ptr< Xcvr::CmisTuningSetConfig > const & cmisAutoTuningConfig() const {
      return cmisAutoTuningConfig_;
   }
   auto inputs() const {
      return std::tie( name_, korvidXcvrStatus_, ethPhyIntfStatus_, cmisAutoTuningConfig_ );
   }
   // Recomputes the set and publishes it.
   void setTuning();
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrKorvidXcvrStatus;
   class VyrEthPhyIntfStatus;
   Pelin::String name_;
   Vyr::Ptr< Xcvr::CmisStatus const > korvidXcvrStatus_;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethPhyIntfStatus_;
   Vyr::Ptr< Xcvr::CmisTuningSetConfig > cmisAutoTuningConfig_;
   std::unique_ptr< VyrKorvidXcvrStatus > vyrKorvidXcvrStatus_;
   std::unique_ptr< VyrEthPhyIntfStatus > vyrEthPhyIntfStatus_;
};

Vyr::Ptr< CmisKorvidAutoTuningSm > cmisKorvidAutoTuningSmFactory(
   Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus const > const & korvidXcvrStatus,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
   Vyr::Ptr< Xcvr::CmisTuningSetConfig > const & cmisAutoTuningConfig );

} // namespace Moduvar
