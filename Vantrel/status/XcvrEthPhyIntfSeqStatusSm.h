#pragma once
// The relay of the external PHYs' signal status to the owners registered for
// their interfaces.
//
//  - XcvrEthPhyIntfSeqStatusPhyAgentSm watches one PHY agent's entry (its
//    generation and per-interface sequence statuses) and the registry, and
//    keeps one relay for every interface that the agent publishes and the
//    registry holds, while the two generations agree.
//  - XcvrEthPhyIntfSeqStatusSm, the relay of one interface: every change of
//    the published extPhySignalStatus is copied into the registration's
//    private copy, then the owner is called by its kind. The owner reads the
//    value from the copy.
#include "Interface/EthPhyIntfSeqStatus.h"
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Moduvar {

class XcvrEthPhyIntfSeqStatusPhyAgentSm;

class XcvrEthPhyIntfSeqStatusSm : public Vyr::PtrInterface {
 public:
   XcvrEthPhyIntfSeqStatusSm( Vyr::Ptr< Interface::EthPhyIntfSeqStatus const > status,
                              XcvrEthPhyIntfSeqStatusPhyAgentSm * phyAgentSm,
                              Fru::GenerationId xcvrGenerationId,
                              Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > cb );
   ~XcvrEthPhyIntfSeqStatusSm() override;
   static Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > XcvrEthPhyIntfSeqStatusSmIs(
      Vyr::Ptr< Interface::EthPhyIntfSeqStatus const > status, XcvrEthPhyIntfSeqStatusPhyAgentSm * phyAgentSm,
      Fru::GenerationId xcvrGenerationId, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > cb );

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );
   void handleInitialized();
   void handleExtPhySignalStatus();
   void handleStaleState();
   Quilo::IntfId intfId() const;
   bool initialized() const { return initialized_; }
   Fru::GenerationId xcvrGenerationId() const { return xcvrGenerationId_; }
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > const & xcvrEthPhyIntfSeqStatusCb() const { return cb_; }
   Vyr::Ptr< Interface::EthPhyIntfSeqStatus const > const & ethPhyIntfSeqStatus() const { return status_; }

 private:
   // The change handed to a QSFP controller (directly, or through a lane
   // manager's adapter).
   void deliverToQsfp( Vyr::PtrInterface * owner );

   Vyr::Ptr< Interface::EthPhyIntfSeqStatus const > const status_;
   XcvrEthPhyIntfSeqStatusPhyAgentSm * const phyAgentSm_;
   Fru::GenerationId const xcvrGenerationId_;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > const cb_;
   bool initialized_ = false;
   std::unique_ptr< Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusSm, Interface::EthPhyIntfSeqStatus > >
      vyrEthPhyIntfSeqStatus_;
   std::unique_ptr< Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusSm, XcvrEthPhyIntfSeqStatusCb > >
      vyrXcvrEthPhyIntfSeqStatusCb_;
};

// One PHY agent's relays: one per interface that the agent publishes and
// the registry holds (not withdrawn), while the agent's entry carries the
// registry's generation. The entry is watched here (its statuses, its
// generation); the registry is watched by the directory machine, which hands
// each registration change to the agents that publish the interface.
class XcvrEthPhyIntfSeqStatusPhyAgentSm : public Vyr::PtrInterface {
 public:
   XcvrEthPhyIntfSeqStatusPhyAgentSm( std::string name, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry,
                                      Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > entry );
   ~XcvrEthPhyIntfSeqStatusPhyAgentSm() override;
   static Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > XcvrEthPhyIntfSeqStatusPhyAgentSmIs(
      std::string name, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry,
      Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > entry );

   std::string const & name() const { return name_; }
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir() const { return registry_; }
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > const & epssPhyAgentColl() const { return entry_; }
   bool initialized() const { return initialized_; }
   std::map< Quilo::IntfId, Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > > const & xcvrEthPhyIntfSeqStatusSmMap() const {
      return relays_;
   }
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > xcvrEthPhyIntfSeqStatusSm( Quilo::IntfId const & id ) const;
   // The agent publishes a status for the interface.
   bool isIntf( Quilo::IntfId const & id ) const;
   // Every interface the agent publishes, or one interface (published or
   // not): its relay made or deleted as status, registration and generation
   // say.
   void handleEthPhyIntfSeqStatusPhyAgent();
   void handleEthPhyIntfSeqStatusPhyAgent( Quilo::IntfId const & id );
   // The entry's generation changed: all its relays go when it is not the
   // registry's, all its interfaces are looked at again when it is.
   void handleGenerationId();

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

 private:
   void xcvrEthPhyIntfSeqStatusSmDel( Quilo::IntfId const & id );
   void xcvrEthPhyIntfSeqStatusSmDelAll();
   void doOneInterface( Quilo::IntfId const & id );

   std::string const name_;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const registry_;
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > const entry_;
   std::map< Quilo::IntfId, Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > > relays_;
   std::unique_ptr< Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusPhyAgentSm, Interface::EthPhyIntfSeqStatusDirEntry > >
      vyrEpssPhyAgentColl_;
   bool initialized_ = false;
   // A relay being made calls its owner, which may register or withdraw
   // interfaces meanwhile: those wait here and are taken up in turn.
   bool busy_ = false;
   std::vector< Quilo::IntfId > pending_;
};

} // namespace Moduvar
