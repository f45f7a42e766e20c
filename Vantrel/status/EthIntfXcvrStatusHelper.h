#pragma once
// Keeps the per-interface transceiver status entries in step with the
// Ethernet interface configuration: every configured Ethernet interface has
// an entry, and an entry goes with its interface's configuration. A
// management interface has one only when an SFP configuration of its name
// exists. Others fill the entries (the controllers, the lane manager, the
// RJ45 publisher); this reactor only makes and removes them. Once its first
// pass is done the directory carries the reactor's generation id.
#include "Interface/EthIntf.h"
#include "Vantrel/core/AgentReactor.h"
#include "Xcvr/Xcvr.h"

#include <memory>

namespace Xcvr {

class IntfXcvrStatusReactor : public Vyr::PtrInterface {
 public:
   IntfXcvrStatusReactor( Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethPhyIntfConfigDir,
                          Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir,
                          Vyr::Ptr< SfpCellConfig const > sfpConfigDir, std::uint32_t generationId );
   ~IntfXcvrStatusReactor() override;

   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > const & ethPhyIntfConfigDir() const { return configDir_; }
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir() const { return statusDir_; }
   Vyr::Ptr< SfpCellConfig const > const & sfpConfigDir() const { return sfpConfigDir_; }
   std::uint32_t generationId() const { return generationId_; }
   bool initialized() const { return initialized_; }

   void handleInitialized();
   void handleIntfConfig( Quilo::IntfId const & intf );

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

 private:
   class VyrEthPhyIntfConfigDir;
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > const configDir_;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const statusDir_;
   Vyr::Ptr< SfpCellConfig const > const sfpConfigDir_;
   std::uint32_t const generationId_;
   bool initialized_ = false;
   std::unique_ptr< VyrEthPhyIntfConfigDir > vyrEthPhyIntfConfigDir_;
};

Vyr::Ptr< IntfXcvrStatusReactor > intfXcvrStatusReactorFactory(
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethPhyIntfConfigDir,
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir,
   Vyr::Ptr< SfpCellConfig const > sfpConfigDir, std::uint32_t generationId );

} // namespace Xcvr
