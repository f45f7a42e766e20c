#pragma once
// A QSFP module in a CMIS cage (OSFP, QSFP-DD, QSFP-CMIS). The slot keeps its
// CMIS controller; the module is run by the unchanged QSFP controller on a
// nested QSFP slot: a nested QSFP controller status and configuration, owned
// here, and the nested QSFP transceiver status and configuration that the
// slot's CMIS status carries.
//
// The converter keeps three maps current:
//    1  CMIS pin-layer status -> nested QSFP controller status (operational
//       mode, interrupt, reset status; the operational mode also into the
//       nested configuration)
//    2  nested QSFP controller configuration -> CMIS pin-layer configuration
//       (operational mode, reset, LPMode -> low power): the nested
//       controller drives the cage's reset and low-power pins
//    3  nested QSFP transceiver status -> the slot's CMIS status, generation
//       id last; nothing once the removal is pending
//    4  the nested controller's line-system status -> the slot's CMIS status:
//       booster state as the data-path state of lane 0, pre-amplifier state
//       as that of lane 1
// Built in this order: nested controller entities, links, seeded status,
// (after a hitless upgrade) the pins as the module has them, converter,
// nested controller, then the converter is pointed at the nested
// controller's line-system status. Undone in the destructor: PHY
// sequence-status callbacks of the nested controller cleared, removal marked
// pending, nested status shown absent and taken out, then the parts.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/CmisStatus.h"

#include <memory>
#include <string>

namespace Moduvar {

// What the swizzler is made from, in its constructor's order.
struct OsfpToQsfpSwizzlerHandles {
   std::string name;
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > osfpHwStatus;
   Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const > osfpHwConfig;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > osfpHwConfigRt;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest;
   Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus;
   Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig;  // may be null
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > ethIntfStatusDir;
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethIntfConfigDir;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir;
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus > xcvrAgentRelluReloadStatus;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir;
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > phyAutonegStatusDir;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > xcvrEthPhyIntfSeqStatusCbDir;
   Vyr::Ptr< Xcvr::Xgc const > xgc;
   Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpXcvrStatus;
   Vyr::Ptr< Xcvr::QsfpConfig > qsfpXcvrConfig;
   Vyr::Ptr< Errdisable::CauseStatus > overheatCauseStatus;
   Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause;
   Vyr::Ptr< Xcvr::DomThresholdOverrideDir const > domFallbackThresholdDir;
   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > adapterStatus;
   Vyr::Ptr< SmbusUbok::UbokDesc > ubokDesc;
   Vyr::Ptr< LineSystem::LineSystemStatusDir > lineSystemStatusDir;
   std::string sliceModelName;
   Vyr::Ptr< Xcvr::TuningExceptionData const > tuningExceptionData;
   bool operator==( OsfpToQsfpSwizzlerHandles const & ) const = default;
};

class OsfpToQsfpHardwareConverter : public Vyr::PtrInterface {
 public:
   static constexpr std::uint8_t numQsfpLanes = 4;
   OsfpToQsfpHardwareConverter( Vyr::Ptr< CmisHwAgnosticControllerStatus const > osfpHwStatus,
                                Vyr::Ptr< CmisHwAgnosticControllerConfig > osfpHwConfig,
                                Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > qsfpHwStatus,
                                Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig,
                                Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus,
                                Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig,
                                Vyr::Ptr< Xcvr::QsfpNewStatus const > qsfpXcvrStatus,
                                Vyr::Ptr< Xcvr::QsfpConfig > qsfpXcvrConfig );
   ~OsfpToQsfpHardwareConverter() override;
   // Made with its notifications on.
   static Vyr::Ptr< OsfpToQsfpHardwareConverter > OsfpToQsfpHardwareConverterIs(
      Vyr::Ptr< CmisHwAgnosticControllerStatus const > osfpHwStatus,
      Vyr::Ptr< CmisHwAgnosticControllerConfig > osfpHwConfig,
      Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > qsfpHwStatus,
      Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig, Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus,
      Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig, Vyr::Ptr< Xcvr::QsfpNewStatus const > qsfpXcvrStatus,
      Vyr::Ptr< Xcvr::QsfpConfig > qsfpXcvrConfig );
   std::string const & name() const { return name_; }

   void handleOsfpHwStatus();
   void handleQsfpHwConfig();
   void handleQsfpXcvrStatus();
   void copyIdpromContents();
   void handleLineSystemStatus();
   // Watches the line-system status of the nested controller's port (null:
   // none); pointing it at a new one copies that one's states at once.
   void lineSystemStatusIs( Vyr::Ptr< LineSystem::LineSystemStatus const > const & s );
   void lineSystemStatusDel();
   Vyr::Ptr< LineSystem::LineSystemStatus const > const & lineSystemStatus() const { return lineSystemStatus_; }
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );
   // The interface on the slot's lane 0 (empty without one or without the
   // slot's configuration).
   std::string laneZeroIntf() const;

 private:
   void handleInitialized();
   class VyrOsfpHwStatus;
   class VyrQsfpHwConfig;
   class VyrQsfpXcvrStatus;
   class VyrLineSystemStatus;
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > osfpHwStatus_;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > osfpHwConfig_;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > qsfpHwStatus_;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig_;
   Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus_;
   Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig_;
   Vyr::Ptr< Xcvr::QsfpNewStatus const > qsfpXcvrStatus_;
   Vyr::Ptr< Xcvr::QsfpConfig > qsfpXcvrConfig_;
   std::string name_;
   std::unique_ptr< VyrOsfpHwStatus > vyrOsfpHwStatus_;
   std::unique_ptr< VyrQsfpHwConfig > vyrQsfpHwConfig_;
   std::unique_ptr< VyrQsfpXcvrStatus > vyrQsfpXcvrStatus_;
   Vyr::Ptr< LineSystem::LineSystemStatus const > lineSystemStatus_;
   std::unique_ptr< VyrLineSystemStatus > vyrLineSystemStatus_;
};

class OsfpToQsfpSwizzler : public Vyr::PtrInterface {
 public:
   static constexpr std::uint8_t numQsfpLanes = 4;
   explicit OsfpToQsfpSwizzler( OsfpToQsfpSwizzlerHandles h );
   ~OsfpToQsfpSwizzler() override;
   static Vyr::Ptr< OsfpToQsfpSwizzler > OsfpToQsfpSwizzlerIs( OsfpToQsfpSwizzlerHandles h );

   std::string const & name() const { return h_.name; }
   OsfpToQsfpSwizzlerHandles const & handles() const { return h_; }
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > const & qsfpHwStatus() const { return qsfpHwStatus_; }
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & qsfpHwConfig() const { return qsfpHwConfig_; }
   Vyr::Ptr< OsfpToQsfpHardwareConverter > const & osfpToQsfpHardwareConverter() const { return converter_; }
   Vyr::Ptr< QsfpPlusCtrlSm > const & qsfpPlusCtrlSm() const { return qsfpPlusCtrlSm_; }

   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > qsfpHwStatusIs( std::string const & name );
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfigIs( std::string const & name );
   Vyr::Ptr< OsfpToQsfpHardwareConverter > osfpToQsfpHardwareConverterIs();
   Vyr::Ptr< QsfpPlusCtrlSm > qsfpPlusCtrlSmIs(
      Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > const & status );
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > qsfpHwStatusDel();
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfigDel();
   Vyr::Ptr< OsfpToQsfpHardwareConverter > osfpToQsfpHardwareConverterDel();
   Vyr::Ptr< QsfpPlusCtrlSm > qsfpPlusCtrlSmDel();
   void hasNotificationActiveIs( bool on ) override;

 private:
   void handleInitialized();
   void handleDel();
   bool relluReloadUnderway() const;
   OsfpToQsfpSwizzlerHandles h_;
   Vyr::Ptr< Vyr::Clock const > clock_;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > qsfpHwStatus_;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig_;
   Vyr::Ptr< OsfpToQsfpHardwareConverter > converter_;
   Vyr::Ptr< QsfpPlusCtrlSm > qsfpPlusCtrlSm_;
};

Vyr::Ptr< OsfpToQsfpSwizzler > osfpToQsfpSwizzlerFactory( OsfpToQsfpSwizzlerHandles h );

} // namespace Moduvar
