#pragma once
// IntfStatusReactor: watches one Ethernet interface's PHY status for the
// controller of the slot that carries it. A change of the PHY signal status
// reaches the owner's handler; a change of the PHY's link-mode capabilities
// republishes the interface's capability input from the transceiver status.
// It runs nothing when it is made: nothing is forwarded or published until
// the PHY status next changes.
#include "Interface/EthIntf.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"

#include <map>
#include <memory>

namespace Moduvar {

class IntfStatusReactor {
 public:
   IntfStatusReactor( Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
                      Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
                      Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus,
                      std::uint8_t lane, Vyr::PtrInterface * parentReactor,
                      MultiLaneXcvrType xcvrType,
                      Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities );
   ~IntfStatusReactor();
   static std::unique_ptr< IntfStatusReactor > IntfStatusReactorIs(
      Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
      Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
      Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus, std::uint8_t lane,
      Vyr::PtrInterface * parentReactor, MultiLaneXcvrType xcvrType,
      Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities );

   Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus() const {
      return ethPhyIntfStatus_;
   }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus() const {
      return ethIntfXcvrStatus_;
   }
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities() const {
      return intfCapabilities_;
   }
   Quilo::IntfId intfId() const;
   std::uint8_t lane() const { return lane_; }
   Vyr::PtrInterface * parentReactor() const { return parentReactor_; }
   MultiLaneXcvrType xcvrType() const { return xcvrType_; }
   // The same inputs as these (the member creator's test).
   bool sameInputs( IntfStatusReactor const & o ) const;

   void handlePhySignalStatus();
   void handlePhyLinkModeCapabilities();
   void hasNotificationActiveIs( bool on );
   void vyrDoZombieReactors( bool zombie );

 private:
   class VyrEthPhyIntfStatus;
   Vyr::Ptr< Xcvr::XcvrNewStatus const > xcvrStatus_;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethPhyIntfStatus_;
   std::unique_ptr< VyrEthPhyIntfStatus > vyrEthPhyIntfStatus_;
   Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus_;
   std::uint8_t const lane_;
   Vyr::PtrInterface * parentReactor_;
   MultiLaneXcvrType const xcvrType_;
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > intfCapabilities_;
   bool active_ = false;
};

using IntfStatusReactorMap = std::map< Quilo::IntfId, std::unique_ptr< IntfStatusReactor > >;

// Creates the interface's reactor (keyed by the PHY status's interface), or
// returns the one it has; an existing one built from other inputs is refused
// with Vyr::ReinstantiationError.
IntfStatusReactor * intfStatusReactorIs(
   IntfStatusReactorMap & m, Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus, std::uint8_t lane,
   Vyr::PtrInterface * parentReactor, MultiLaneXcvrType xcvrType,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities );

} // namespace Moduvar
