#pragma once
// An SFP module in a QSFP cage through a QSFP-to-SFP adapter. The adapter
// manager gives the SFP a slot of its own: a nested SFP hardware status and
// run-time configuration, kept in step with the cage by the hardware
// converter, and an unchanged SFP controller that runs the module on them.
// The SFP controller shares the QSFP controller's SMBus request and clock;
// the QSFP controller stands aside while the adapter runs the slot.
//
// How an adapter wires the SFP to the cage:
//    MOD_ABS, RX_LOS, TX_FAULT   the cage's presence, RX_LOS and TX_FAULT
//                                lines
//    TX_DISABLE                  the cage's LPMode pin, except in a QSA28,
//                                which does not carry it (its SFP's
//                                transmitter is disabled through the soft
//                                TX_DISABLE bit only)
//    RS0, RS1                    not carried (rate select is the module's
//                                soft bits)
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

// Keeps the nested SFP slot's hardware in step with the cage: the cage's
// lines are copied into the nested hardware status on every change, and the
// TX_DISABLE the SFP controller drives reaches the cage's LPMode pin where
// the adapter carries it.
class QsfpToSfpHardwareConverter {
 public:
   QsfpToSfpHardwareConverter( Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpStatus,
                               Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpConfigRt,
                               Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpStatus,
                               Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpConfigRt,
                               bool txDisableCarried );
   ~QsfpToSfpHardwareConverter();
   QsfpToSfpHardwareConverter( QsfpToSfpHardwareConverter const & ) = delete;
   QsfpToSfpHardwareConverter & operator=( QsfpToSfpHardwareConverter const & ) = delete;

   bool txDisableCarried() const { return txDisableCarried_; }
   // The cage's lines into the nested status (also run on demand: the QSFP
   // controller hands a removal on before the adapter goes).
   void handleQsfpStatus();
   // The nested pins onto the cage.
   void handleSfpConfig();
   void hasNotificationActiveIs( bool on );

 private:
   class QsfpStatusReactor;
   class SfpConfigReactor;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpStatus_;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpConfigRt_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpStatus_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpConfigRt_;
   bool txDisableCarried_;
   std::unique_ptr< QsfpStatusReactor > vyrQsfpStatus_;
   std::unique_ptr< SfpConfigReactor > vyrSfpConfig_;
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

   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus() const { return sfpHwStatus_; }
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig() const { return sfpHwConfig_; }
   QsfpToSfpHardwareConverter * converter() const { return converter_.get(); }
   Vyr::Ptr< SfpPlusCtrlSm > const & sfpPlusCtrlSm() const { return sfpPlusCtrlSm_; }
   // The SFP controller on the nested slot (the interface on the cage's
   // first lane is its interface).
   Vyr::Ptr< SfpPlusCtrlSm > sfpPlusCtrlSmIs();
   // Notification off first, so nothing reaches the controller as it goes.
   void sfpPlusCtrlSmDel();
   void hasNotificationActiveIs( bool on ) override;
   // The interface on the cage's first lane (empty when it has none).
   std::string laneZeroIntf() const;

 private:
   QsfpToSfpSwizzlerHandles h_;
   bool qsa28_ = false;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig_;
   std::unique_ptr< QsfpToSfpHardwareConverter > converter_;
   Vyr::Ptr< SfpPlusCtrlSm > sfpPlusCtrlSm_;
};

} // namespace Moduvar
