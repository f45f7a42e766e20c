#pragma once
// The transceiver status of the RJ45 ports. An RJ45 port has no module and
// no controller: its transceiver is fixed and its media type configured.
// For every port of the RJ45 cell configuration this machine publishes the
// configured media type in the port's Xcvr::Rj45NewStatus and fills the
// port's per-interface transceiver status: present, fixed, and the BASE-T
// type as text. It follows the configuration (ports coming and going, a
// media type changing) and the per-interface entries (an entry made after
// the port is filled when it appears).
#include "Interface/EthIntf.h"
#include "Vantrel/core/AgentReactor.h"
#include "Xcvr/Xcvr.h"

#include <map>
#include <memory>
#include <optional>

namespace Moduvar {

// The text an RJ45 port's interface reports as its transceiver type for a
// configured media type; nothing for the unknown media type (and for any
// name this publisher does not map).
std::optional< std::string > rj45XcvrTypeText( std::string const & mediaType );

class Rj45ConfigDirSm : public Vyr::PtrInterface {
 public:
   Rj45ConfigDirSm( Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir,
                    Vyr::Ptr< Xcvr::Rj45CellConfig const > rj45ConfigDir, Vyr::Ptr< Vyr::Dir > statusDir );
   ~Rj45ConfigDirSm() override;

   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir() const { return intfDir_; }
   Vyr::Ptr< Xcvr::Rj45CellConfig const > const & rj45ConfigDir() const { return rj45ConfigDir_; }
   Vyr::Ptr< Vyr::Dir > const & statusDir() const { return statusDir_; }

   void handleInitialized();
   void updateStatuses( std::string const & port );
   void updateEthIntfXcvrStatus( Quilo::IntfId const & intf, std::string const & mediaType );
   void handleEthIntfXcvrStatus( Quilo::IntfId const & intf );
   // The per-port reactors, by port name.
   void rj45ConfigIs( Vyr::Ptr< Xcvr::Rj45Config const > const & config );
   void rj45ConfigDel( std::string const & port );
   void rj45ConfigDelAll();
   std::size_t vyrRj45ConfigCount() const { return vyrRj45Config_.size(); }

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

 private:
   class VyrEthIntfXcvrStatusDir;
   class VyrRj45ConfigDir;
   class VyrRj45Config;
   void handleRj45Config( std::string const & port );

   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const intfDir_;
   Vyr::Ptr< Xcvr::Rj45CellConfig const > const rj45ConfigDir_;
   Vyr::Ptr< Vyr::Dir > const statusDir_;
   bool zombie_ = false;
   std::unique_ptr< VyrEthIntfXcvrStatusDir > vyrEthIntfXcvrStatusDir_;
   std::unique_ptr< VyrRj45ConfigDir > vyrRj45ConfigDir_;
   std::map< std::string, std::unique_ptr< VyrRj45Config > > vyrRj45Config_;
};

Vyr::Ptr< Rj45ConfigDirSm > rj45ConfigDirSmFactory(
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir,
   Vyr::Ptr< Xcvr::Rj45CellConfig const > rj45ConfigDir, Vyr::Ptr< Vyr::Dir > statusDir );

} // namespace Moduvar
