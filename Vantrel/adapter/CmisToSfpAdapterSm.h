#pragma once
// An SFP module in a DSFP or SFP-DD cage. The cage stays a CMIS slot (its
// pins go through the CMIS pin layer, its module is published in the slot's
// CMIS status), and the unchanged SFP controller runs the module on a nested
// SFP slot: a nested SFP controller status and configuration, and the nested
// SFP transceiver status and configuration the CMIS status carries.
//
// CmisToSfpAdapter seeds the nested view once, picks the converter by the
// cage, and on teardown takes the nested transceiver entities out of the
// slot's status. The converter keeps three maps current:
//    1  cage pin-layer status   -> nested SFP controller status (and the
//                                  operational mode also into the nested
//                                  SFP controller configuration)
//    2  nested SFP controller configuration -> cage pin-layer configuration
//    3  nested SFP transceiver status -> the slot's CMIS status, the
//                                  generation id last
// A DSFP cage has no TX_DISABLE, TX_FAULT, RX_LOS or speed pins: only the
// operational mode crosses. An SFP-DD cage carries TX_DISABLE (nested
// txDisable), RX_LOS, TX_FAULT and the speed pins (nested as0 -> speed1,
// as1 -> speed2); no level is inverted on the way.
#include "Hardware/Moduvar.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/CmisStatus.h"
#include "Xcvr/Xcvr.h"
#include "Vantrel/core/AgentReactor.h"

#include <memory>
#include <string>
#include <tuple>

namespace Moduvar {

// What both converters are made from, in their order.
struct CmisToSfpConverterHandles {
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > cmisHwStatus;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > cmisHwConfig;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig;
   Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus;
   Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig;  // may be null
   Vyr::Ptr< Xcvr::SfpNewStatus const > sfpXcvrStatus;
   Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig;
   bool operator==( CmisToSfpConverterHandles const & ) const = default;
};

// The twins share everything but the pins of the cage (the two pin maps and
// what triggers them) and the names they give the cage's side: each twin
// names its handles, its pin-layer status handler and that status's reactor
// after its cage.
class CmisToSfpHardwareConverter : public Vyr::PtrInterface {
 public:
   ~CmisToSfpHardwareConverter() override;
   CmisToSfpConverterHandles const & handles() const { return h_; }
   // The name of the watched pin-layer status (empty without one).
   std::string const & name() const { return name_; }
   bool sfpDd() const { return sfpDd_; }
   // The nested SFP slot's side, named alike in both twins.
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus() const { return h_.sfpHwStatus; }
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig() const { return h_.sfpHwConfig; }
   Vyr::Ptr< Xcvr::SfpNewStatus const > const & sfpXcvrStatus() const { return h_.sfpXcvrStatus; }
   Vyr::Ptr< Xcvr::SfpConfig > const & sfpXcvrConfig() const { return h_.sfpXcvrConfig; }

   // Map 1 (the DSFP twin's handleCmisHwStatus, the SFP-DD twin's
   // handleSfpDdHwStatus).
   void handlePinStatus();
   // Map 2.
   void handleSfpHwConfig();
   // Map 3.
   void handleSfpXcvrStatus();
   void copyIdpromContents();
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );
   // The interface on the slot's lane 0: empty when the slot's configuration
   // names none, or when there is no configuration.
   std::string laneZeroIntf() const;

 protected:
   // The reactor on the cage's pin-layer status; each twin names its own.
   class VyrPinStatus;
   CmisToSfpHardwareConverter( CmisToSfpConverterHandles h, bool sfpDd );
   // Construction's last step: the reactor on the cage's pin-layer status,
   // the nested lane 0 name, Map 3, the module shown present, Maps 1 and 2.
   void handleInitialized( std::unique_ptr< VyrPinStatus > pinStatusReactor );
   // The handles, by name, for reflection: the cage's side by the twin's
   // names (cageHwStatus, cageHwConfig, cageXcvrStatus, cageXcvrConfig).
   struct CageNames {
      std::string_view hwStatus, hwConfig, xcvrStatus, xcvrConfig;
   };
   void visitHandles( Vyr::FieldVisitor & v, CageNames const & names );

 private:
   class VyrSfpHwConfig;
   class VyrSfpXcvrStatus;
   CmisToSfpConverterHandles h_;
   bool sfpDd_;
   std::string name_;
   std::unique_ptr< VyrPinStatus > vyrPinStatus_;
   std::unique_ptr< VyrSfpHwConfig > vyrSfpHwConfig_;
   std::unique_ptr< VyrSfpXcvrStatus > vyrSfpXcvrStatus_;
};

class DsfpToSfpHardwareConverter : public CmisToSfpHardwareConverter {
 public:
   explicit DsfpToSfpHardwareConverter( CmisToSfpConverterHandles h );
   static Vyr::Ptr< DsfpToSfpHardwareConverter > DsfpToSfpHardwareConverterIs( CmisToSfpConverterHandles h );
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & cmisHwStatus() const { return handles().cmisHwStatus; }
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & cmisHwConfig() const { return handles().cmisHwConfig; }
   Vyr::Ptr< Xcvr::CmisStatus > const & cmisXcvrStatus() const { return handles().cmisXcvrStatus; }
   Vyr::Ptr< Xcvr::CmisConfig const > const & cmisXcvrConfig() const { return handles().cmisXcvrConfig; }
   void handleCmisHwStatus() { handlePinStatus(); }
   void visitFields( Vyr::FieldVisitor & v ) override;

 private:
   class VyrCmisHwStatus;
};

class SfpDdToSfpHardwareConverter : public CmisToSfpHardwareConverter {
 public:
   explicit SfpDdToSfpHardwareConverter( CmisToSfpConverterHandles h );
   static Vyr::Ptr< SfpDdToSfpHardwareConverter > SfpDdToSfpHardwareConverterIs( CmisToSfpConverterHandles h );
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & sfpDdHwStatus() const { return handles().cmisHwStatus; }
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & sfpDdHwConfig() const { return handles().cmisHwConfig; }
   // The slot's transceiver status as the SFP-DD status it is (empty when
   // the slot's status is of another kind).
   Vyr::Ptr< Xcvr::SfpDdStatus > sfpDdXcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > const & sfpDdXcvrConfig() const { return handles().cmisXcvrConfig; }
   void handleSfpDdHwStatus() { handlePinStatus(); }
   void visitFields( Vyr::FieldVisitor & v ) override;

 private:
   class VyrSfpDdHwStatus;
};

class CmisToSfpAdapter : public Vyr::PtrInterface {
 public:
   CmisToSfpAdapter( std::string const & name, Vyr::Ptr< CmisHwAgnosticControllerStatus const > cmisHwStatus,
                     Vyr::Ptr< CmisHwAgnosticControllerConfig > cmisHwConfigRt,
                     Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus,
                     Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig,
                     Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus,
                     Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig,
                     Vyr::Ptr< Xcvr::SfpNewStatus > sfpXcvrStatus, Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig );
   ~CmisToSfpAdapter() override;
   static Vyr::Ptr< CmisToSfpAdapter > CmisToSfpAdapterIs(
      std::string const & name, Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & cmisHwStatus,
      Vyr::Ptr< CmisHwAgnosticControllerConfig > const & cmisHwConfigRt,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig,
      Vyr::Ptr< Xcvr::CmisStatus > const & cmisXcvrStatus, Vyr::Ptr< Xcvr::CmisConfig const > const & cmisXcvrConfig,
      Vyr::Ptr< Xcvr::SfpNewStatus > const & sfpXcvrStatus, Vyr::Ptr< Xcvr::SfpConfig > const & sfpXcvrConfig );

   std::string const & name() const { return name_; }
   auto inputs() const {
      return std::tie( name_, cmisHwStatus_, cmisHwConfigRt_, sfpHwStatus_, sfpHwConfig_, cmisXcvrStatus_,
                       cmisXcvrConfig_, sfpXcvrStatus_, sfpXcvrConfig_ );
   }
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & cmisHwStatus() const { return cmisHwStatus_; }
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & cmisHwConfigRt() const { return cmisHwConfigRt_; }
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus() const { return sfpHwStatus_; }
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig() const { return sfpHwConfig_; }
   Vyr::Ptr< Xcvr::CmisStatus > const & cmisXcvrStatus() const { return cmisXcvrStatus_; }
   Vyr::Ptr< Xcvr::CmisConfig const > const & cmisXcvrConfig() const { return cmisXcvrConfig_; }
   Vyr::Ptr< Xcvr::SfpNewStatus > const & sfpXcvrStatus() const { return sfpXcvrStatus_; }
   Vyr::Ptr< Xcvr::SfpConfig > const & sfpXcvrConfig() const { return sfpXcvrConfig_; }
   Vyr::Ptr< DsfpToSfpHardwareConverter > const & dsfpToSfpHardwareConverter() const { return dsfp_; }
   Vyr::Ptr< SfpDdToSfpHardwareConverter > const & sfpDdToSfpHardwareConverter() const { return sfpDd_; }

   Vyr::Ptr< DsfpToSfpHardwareConverter > dsfpToSfpHardwareConverterIs( CmisToSfpConverterHandles h );
   Vyr::Ptr< SfpDdToSfpHardwareConverter > sfpDdToSfpHardwareConverterIs( CmisToSfpConverterHandles h );
   Vyr::Ptr< DsfpToSfpHardwareConverter > dsfpToSfpHardwareConverterDel();
   Vyr::Ptr< SfpDdToSfpHardwareConverter > sfpDdToSfpHardwareConverterDel();
   void hasNotificationActiveIs( bool on ) override;
   void visitFields( Vyr::FieldVisitor & v ) override;
   // Set when the adapter goes with the agent rather than with the module:
   // the nested SFP status and configuration stay in the slot's status, as
   // they would were the process to end, for the next agent's SFP
   // controller to take the module over from (a hitless upgrade).
   void nestedEntitiesKeptIs( bool kept ) { nestedEntitiesKept_ = kept; }
   bool nestedEntitiesKept() const { return nestedEntitiesKept_; }

 private:
   void handleInitialized();
   void handleDel();
   std::string name_;
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > cmisHwStatus_;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > cmisHwConfigRt_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig_;
   Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus_;
   Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig_;
   Vyr::Ptr< Xcvr::SfpNewStatus > sfpXcvrStatus_;
   Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig_;
   Vyr::Ptr< DsfpToSfpHardwareConverter > dsfp_;
   Vyr::Ptr< SfpDdToSfpHardwareConverter > sfpDd_;
   bool nestedEntitiesKept_ = false;
};

Vyr::Ptr< CmisToSfpAdapter > cmisToSfpAdapterFactory(
   std::string const & name, Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & cmisHwStatus,
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & cmisHwConfigRt,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig,
   Vyr::Ptr< Xcvr::CmisStatus > const & cmisXcvrStatus, Vyr::Ptr< Xcvr::CmisConfig const > const & cmisXcvrConfig,
   Vyr::Ptr< Xcvr::SfpNewStatus > const & sfpXcvrStatus, Vyr::Ptr< Xcvr::SfpConfig > const & sfpXcvrConfig );

} // namespace Moduvar

using Moduvar::CmisToSfpAdapter;
