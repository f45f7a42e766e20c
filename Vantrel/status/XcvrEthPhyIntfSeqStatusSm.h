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
#include "Vantrel/agent/AgentReactor.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"

#include <map>
#include <memory>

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

// One PHY agent's relays. Relays are created and deleted as the agent's
// statuses, the registrations and the generations come and go; a new
// registration of an interface (another owner) gets a new relay.
class XcvrEthPhyIntfSeqStatusPhyAgentSm : public Vyr::PtrInterface {
 public:
   XcvrEthPhyIntfSeqStatusPhyAgentSm( Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > entry,
                                      Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry );
   ~XcvrEthPhyIntfSeqStatusPhyAgentSm() override;
   static Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > XcvrEthPhyIntfSeqStatusPhyAgentSmIs(
      Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > entry,
      Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry );

   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > const & epssPhyAgentColl() const { return entry_; }
   std::map< Quilo::IntfId, Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > > const & xcvrEthPhyIntfSeqStatusSmMap() const {
      return relays_;
   }
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > xcvrEthPhyIntfSeqStatusSm( Quilo::IntfId const & id ) const;
   // Brings the relays in line with the entry and the registry.
   void handleInterfaces();
   // A generation change drops every relay before the new ones are made.
   void handleGeneration();

 private:
   void xcvrEthPhyIntfSeqStatusSmDel( Quilo::IntfId const & id );
   void xcvrEthPhyIntfSeqStatusSmDelAll();

   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > const entry_;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const registry_;
   std::map< Quilo::IntfId, Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > > relays_;
   std::unique_ptr< Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusPhyAgentSm, Interface::EthPhyIntfSeqStatusDirEntry > >
      vyrEntry_;
   std::unique_ptr< Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusPhyAgentSm, XcvrEthPhyIntfSeqStatusCbDir > >
      vyrRegistry_;
   bool inSync_ = false;  // handleInterfaces under way: a nested change waits
   bool again_ = false;
};

} // namespace Moduvar
