#pragma once
// The PHY agents' sequence status, brought into the agent: the mounter
// mounts the slice's directory of PHY-agent entries from the state database,
// and once the mount is complete makes the directory machine, which keeps
// one PHY-agent machine per entry (XcvrEthPhyIntfSeqStatusSm.h) and hands
// every registration change to the agents that publish the interface.
#include "Hardware/Moduvar.h"
#include "Lodestore/Lodestore.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusSm.h"

#include <optional>

namespace Moduvar {

// Where the PHY agents of the slice publish: "interface/sorvan/eth/seq/slice/<slice>".
// The slice name comes from the platform: one that would lead the path
// elsewhere (empty, "/", "..") gives none.
std::optional< std::string > xcvrEthPhyIntfSeqStatusMountPathFor( std::string const & slice );
// The path mounted last (empty until a mounter starts its mount).
std::string const & xcvrEthPhyIntfSeqStatusMountPath();

class XcvrEthPhyIntfSeqStatusDirSm : public Vyr::PtrInterface {
 public:
   XcvrEthPhyIntfSeqStatusDirSm( Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry,
                                 Vyr::Ptr< Vyr::Dir const > mountPoint );
   ~XcvrEthPhyIntfSeqStatusDirSm() override;

   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir() const { return registry_; }
   Vyr::Ptr< Vyr::Dir const > const & ethIntfSeqStatusMountPoint() const { return mountPoint_; }
   bool initialized() const { return initialized_; }
   auto inputs() const { return std::tie( registry_, mountPoint_ ); }

   void handleEthPhyIntfSeqStatusDir();
   void handleEthPhyIntfSeqStatusDir( std::string const & name );
   void handleXcvrEthPhyIntfSeqStatusCb();
   void handleXcvrEthPhyIntfSeqStatusCb( Quilo::IntfId const & intf );

   std::map< std::string, Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > > const &
   xcvrEthPhyIntfSeqStatusPhyAgentSmMap() const {
      return phyAgents_;
   }
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > xcvrEthPhyIntfSeqStatusPhyAgentSm( std::string const & name ) const;
   // The present machine when it was made from the same registry and entry;
   // another entry under the name replaces it (as a removal, then an addition).
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > xcvrEthPhyIntfSeqStatusPhyAgentSmIs(
      std::string const & name, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & registry,
      Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > const & entry );
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > xcvrEthPhyIntfSeqStatusPhyAgentSmDel( std::string const & name );
   void xcvrEthPhyIntfSeqStatusPhyAgentSmDelAll();

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

 private:
   class VyrXcvrEthPhyIntfSeqStatusCbDir;
   class VyrEthIntfSeqStatusMountPoint;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const registry_;
   Vyr::Ptr< Vyr::Dir const > const mountPoint_;
   std::map< std::string, Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > > phyAgents_;
   std::unique_ptr< VyrXcvrEthPhyIntfSeqStatusCbDir > vyrXcvrEthPhyIntfSeqStatusCbDir_;
   std::unique_ptr< VyrEthIntfSeqStatusMountPoint > vyrEthIntfSeqStatusMountPoint_;
   bool initialized_ = false;
};

// Mounts the slice's directory once (read only) and makes the directory
// machine when the mount completes.
class XcvrEthPhyIntfSeqStatusDirMounter : public Lodestore::DirMounter {
 public:
   XcvrEthPhyIntfSeqStatusDirMounter( Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > moduvarConfigDir,
                                      Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry,
                                      Vyr::Ptr< Lodestore::EntityManager > entityManager );
   ~XcvrEthPhyIntfSeqStatusDirMounter() override;

   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > const & moduvarConfigDir() const { return moduvarConfigDir_; }
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir() const { return registry_; }
   auto inputs() const { return std::tie( moduvarConfigDir_, registry_, entityManager() ); }
   bool initialized() const { return initialized_; }

   void handleInitialized();
   void doMountsComplete( Vyr::Ptr< Vyr::Entity const > const & entity );
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusDirSm > const & xcvrEthPhyIntfSeqStatusDirSm() const { return dirSm_; }
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusDirSm > xcvrEthPhyIntfSeqStatusDirSmIs(
      Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & registry, Vyr::Ptr< Vyr::Dir const > const & dir );
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusDirSm > xcvrEthPhyIntfSeqStatusDirSmDel();

   void hasNotificationActiveIs( bool on ) override;

 protected:
   void handleComplete( Vyr::Ptr< Vyr::Entity const > const & entity ) override { doMountsComplete( entity ); }

 private:
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > const moduvarConfigDir_;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const registry_;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusDirSm > dirSm_;
   bool initialized_ = false;
};

Vyr::Ptr< XcvrEthPhyIntfSeqStatusDirMounter > xcvrEthPhyIntfSeqStatusDirMounterFactory(
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > moduvarConfigDir,
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry, Vyr::Ptr< Lodestore::EntityManager > entityManager );

} // namespace Moduvar
