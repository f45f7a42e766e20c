#pragma once
// An SFP module in a QSFP cage through a QSFP-to-SFP adapter. The adapter
// manager gives the SFP a slot of its own: a nested SFP hardware status and
// run-time configuration, kept in step with the cage by the hardware
// converter, and an unchanged SFP controller that runs the module on them.
// The SFP controller shares the QSFP controller's SMBus request and clock;
// the QSFP controller stands aside while the adapter runs the slot.
//
// How an adapter wires the SFP to the cage:
//    RX_LOS        the cage's interrupt line (IntL low: loss of signal)
//    TX_DISABLE    the cage's reset line, except in a QSA28, which does not
//                  carry it (its SFP's transmitter is disabled through the
//                  soft TX_DISABLE bit only; the reset line stays released)
//    LPMode        not carried: always released
//    TX_FAULT      not carried: the nested status reports no fault
//    RS0, RS1      not carried (rate select is the module's soft bits)
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include <memory>
#include <string>
#include <tuple>

namespace Moduvar {

// What an adapter manager is made from: the QSFP slot's entities and the
// nested SFP status and configuration of the QSFP status. Those two belong
// to the QSFP status, not to the manager: the QSFP controller's cleanup
// removes them with the module, and a manager replaced by one with other
// inputs hands them on unchanged.
struct QsfpToSfpSwizzlerHandles {
   std::string name;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpHwStatus;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig;  // run-time
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest;
   Vyr::Ptr< Vyr::Clock const > clock;
   Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpXcvrStatus;
   Vyr::Ptr< Xcvr::QsfpConfig const > qsfpXcvrConfig;
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > ethIntfStatusDir;
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethIntfConfigDir;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir;
   bool relluRestart = false;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir;
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > phyAutonegStatusDir;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > xcvrEthPhyIntfSeqStatusCbDir;
   Vyr::Ptr< Xcvr::Xgc const > xgc;
   Vyr::Ptr< Xcvr::SfpNewStatus > sfpXcvrStatus;
   Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig;
   Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause;
   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > adapterStatus;
   Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc;
   bool operator==( QsfpToSfpSwizzlerHandles const & ) const = default;
};

// Keeps the nested SFP slot in step with the cage, each map applied whole
// on every run:
//  cage status to nested status (handleQsfpHwStatus): the interrupt line as
//    RX_LOS, no TX_FAULT, the cage's operational mode to the nested
//    configuration, the cage's generation id last;
//  nested configuration to the cage (handleSfpHwConfig): the operational
//    mode, TX_DISABLE as the reset line (released behind a QSA28), LPMode
//    released, the nested generation id;
//  nested transceiver status to the cage's (handleSfpXcvrStatus): state,
//    presence (a nested presence not yet known leaves the cage's), presence
//    counts, event and lane-0 statistics, the generation id last.
// The cage's operational mode is the one its run-time configuration holds
// (a diagnostics tool borrowing the slot sets it there).
class QsfpToSfpHardwareConverter {
 public:
   QsfpToSfpHardwareConverter( Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpHwStatus,
                               Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig,
                               Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus,
                               Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig,
                               Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpXcvrStatus,
                               Vyr::Ptr< Xcvr::QsfpConfig const > qsfpXcvrConfig,
                               Vyr::Ptr< Xcvr::SfpNewStatus const > sfpXcvrStatus,
                               Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig );
   ~QsfpToSfpHardwareConverter();
   // Made with its notifications on.
   static std::unique_ptr< QsfpToSfpHardwareConverter > QsfpToSfpHardwareConverterIs(
      Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpHwStatus,
      Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig,
      Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpXcvrStatus, Vyr::Ptr< Xcvr::QsfpConfig const > qsfpXcvrConfig,
      Vyr::Ptr< Xcvr::SfpNewStatus const > sfpXcvrStatus, Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig );
   QsfpToSfpHardwareConverter( QsfpToSfpHardwareConverter const & ) = delete;
   QsfpToSfpHardwareConverter & operator=( QsfpToSfpHardwareConverter const & ) = delete;

   void handleQsfpHwStatus();
   void handleSfpHwConfig();
   void handleSfpXcvrStatus();
   // The root renewed the cage's configuration: the nested one follows.
   void handleQsfpHwConfigGeneration();
   // The cage's presence handed to the nested status once, as the adapter
   // goes: the SFP controller sees a removal before it is released.
   void handleRemoval();
   void hasNotificationActiveIs( bool on );
   // The interface on the cage's first lane (empty when it has none).
   std::string laneZeroIntf() const;

 private:
   class VyrQsfpHwStatus;
   class VyrQsfpHwConfig;
   class VyrSfpHwConfig;
   class VyrSfpXcvrStatus;
   void handleInitialized();
   bool qsa28() const { return qsfpXcvrStatus_ && qsfpXcvrStatus_->qsa28(); }

   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpHwStatus_;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig_;
   Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpXcvrStatus_;
   Vyr::Ptr< Xcvr::QsfpConfig const > qsfpXcvrConfig_;
   Vyr::Ptr< Xcvr::SfpNewStatus const > sfpXcvrStatus_;
   Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig_;
   std::unique_ptr< VyrQsfpHwStatus > vyrQsfpHwStatus_;
   std::unique_ptr< VyrQsfpHwConfig > vyrQsfpHwConfig_;
   std::unique_ptr< VyrSfpHwConfig > vyrSfpHwConfig_;
   std::unique_ptr< VyrSfpXcvrStatus > vyrSfpXcvrStatus_;
};

class QsfpToSfpSwizzler : public Vyr::PtrInterface {
 public:
   explicit QsfpToSfpSwizzler( QsfpToSfpSwizzlerHandles h );
   ~QsfpToSfpSwizzler() override;
   static Vyr::Ptr< QsfpToSfpSwizzler > QsfpToSfpSwizzlerIs( QsfpToSfpSwizzlerHandles h );
   auto inputs() const { return std::tie( h_ ); }
   QsfpToSfpSwizzlerHandles const & handles() const { return h_; }
   std::string const & name() const { return h_.name; }
   // A QSFP28-to-SFP28 adapter (its TX_DISABLE pin is not carried).
   bool qsa28() const { return qsa28_; }
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus() const { return ethIntfStatus_; }
   Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig() const { return ethIntfConfig_; }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus() const { return ethIntfXcvrStatus_; }

   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus() const { return sfpHwStatus_; }
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig() const { return sfpHwConfig_; }
   QsfpToSfpHardwareConverter * converter() const { return converter_.get(); }
   QsfpToSfpHardwareConverter * qsfpToSfpHardwareConverter() const { return converter_.get(); }
   // The nested controller entities: the one held when it has the name,
   // else a new one of that name (notifications on).
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatusIs( std::string const & n );
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfigIs( std::string const & n );
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatusDel();
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfigDel();
   // The converter over the held entities, made when there is none.
   QsfpToSfpHardwareConverter * qsfpToSfpHardwareConverterIs();
   // Notifications off, then let go.
   void qsfpToSfpHardwareConverterDel();
   Vyr::Ptr< SfpPlusCtrlSm > const & sfpPlusCtrlSm() const { return sfpPlusCtrlSm_; }
   // The SFP controller on the nested slot (the interface on the cage's
   // first lane, looked up once at the start, is its interface).
   Vyr::Ptr< SfpPlusCtrlSm > sfpPlusCtrlSmIs();
   // Notification off first, so nothing reaches the controller as it goes.
   void sfpPlusCtrlSmDel();
   void hasNotificationActiveIs( bool on ) override;
   // The interface on the cage's first lane (empty when it has none).
   std::string laneZeroIntf() const;

 private:
   void handleInitialized();
   QsfpToSfpSwizzlerHandles h_;
   bool qsa28_ = false;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig_;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethIntfStatus_;
   Vyr::Ptr< Interface::EthPhyIntfConfig const > ethIntfConfig_;
   Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus_;
   std::unique_ptr< QsfpToSfpHardwareConverter > converter_;
   Vyr::Ptr< SfpPlusCtrlSm > sfpPlusCtrlSm_;
};

// The same as QsfpToSfpSwizzler::QsfpToSfpSwizzlerIs.
Vyr::Ptr< QsfpToSfpSwizzler > qsfpToSfpSwizzlerFactory( QsfpToSfpSwizzlerHandles h );

} // namespace Moduvar
