#pragma once
// IntfConfigReactor: watches one Ethernet interface's configuration for the
// controller of the slot that carries it, and turns a change of the
// interface's enabled state or link mode into a call of the owner's
// per-interface handler, chosen by the owner's kind. It decides nothing
// itself.
#include "Interface/EthIntf.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"

#include <map>
#include <memory>

namespace Moduvar {

class IntfConfigReactor : public Vyr::NotifieeConst {
 public:
   // Registers on config, then forwards the current enabled state and the
   // current link mode, in that order.
   IntfConfigReactor( Vyr::Ptr< Interface::EthPhyIntfConfig const > const & config,
                      Vyr::PtrInterface * parentReactor, MultiLaneXcvrType xcvrType );
   ~IntfConfigReactor() override;
   static std::unique_ptr< IntfConfigReactor > IntfConfigReactorIs(
      Vyr::Ptr< Interface::EthPhyIntfConfig const > const & config, Vyr::PtrInterface * parentReactor,
      MultiLaneXcvrType xcvrType );

   Interface::EthPhyIntfConfig const * ethPhyIntfConfigInput() const {
      return static_cast< Interface::EthPhyIntfConfig const * >( notifierRaw() );
   }
   // The watched interface; that of an empty name when none is watched.
   Quilo::IntfId intfId() const;
   Vyr::PtrInterface * parentReactor() const { return parentReactor_; }
   void parentReactorIs( Vyr::PtrInterface * p ) { parentReactor_ = p; }
   MultiLaneXcvrType xcvrType() const { return xcvrType_; }
   bool initialized() const { return initialized_; }

   // Re-points the reactor: anything but an interface configuration counts
   // as none. A new configuration is forwarded at once; the same one again,
   // or none, forwards nothing.
   void notifierIs( Vyr::PtrInterface const * entity );
   void onAttribute( std::string_view attr, std::string const & key ) override;
   void handleEnabledStateLocal();
   void handleLinkModeLocal();
   void handleInitialized();
   // Marks the reactor for deletion (delivery off) or back.
   void vyrDoZombieReactors( bool zombie );

 private:
   Vyr::PtrInterface * parentReactor_;
   MultiLaneXcvrType const xcvrType_;
   bool initialized_ = false;
};

// The owner's collection, keyed by interface.
using IntfConfigReactorMap = std::map< Quilo::IntfId, std::unique_ptr< IntfConfigReactor > >;

// Creates the interface's reactor, or re-points the one it has. A null
// configuration is refused with Vyr::NullArgumentError naming
// "ethPhyIntfConfigInput"; an existing reactor of another owner or kind with
// Vyr::ReinstantiationError.
IntfConfigReactor * intfConfigReactorIs( IntfConfigReactorMap & m,
                                         Vyr::Ptr< Interface::EthPhyIntfConfig const > const & config,
                                         Vyr::PtrInterface * parentReactor,
                                         MultiLaneXcvrType xcvrType );

} // namespace Moduvar
