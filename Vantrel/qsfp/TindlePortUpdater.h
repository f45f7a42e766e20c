#pragma once
// The publisher of an unmanaged (Tindle) QSFP port: no module is driven over
// the bus. It holds the cage's module in reset and low power and publishes a
// fixed, always-present 100GBASE-CR4 connection: the slot's transceiver
// status, each interface's transceiver status and capability entry. Its
// destruction puts the slot back to "no transceiver". It reacts to nothing:
// its work is start, resetPresence and cleanup (run by the destructor).
#include "Hardware/Moduvar.h"
#include "Interface/EthIntf.h"
#include "Vyr/Vyr.h"
#include "Xcvr/Xcvr.h"

#include <string>

namespace Moduvar {

class TindlePortUpdater : public Vyr::PtrInterface {
 public:
   // The vendor information published for the fixed connection.
   static constexpr char const * vendorName = "Torlex Networks ";
   static constexpr char const * xcvrType = "100GBASE-CR4";

   static Vyr::Ptr< TindlePortUpdater >
   TindlePortUpdaterIs( std::string const & name,
                        Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
                        Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus,
                        Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
                        Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
                        Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir );
   TindlePortUpdater( std::string const & name,
                      Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
                      Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus,
                      Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
                      Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
                      Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir );
   ~TindlePortUpdater() override;

   std::string const & name() const { return name_; }
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt() const { return configRt_; }
   Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig() const { return xcvrConfig_; }
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir() const {
      return ethIntfXcvrStatusDir_;
   }
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir() const {
      return capabilitiesDir_;
   }

   void setPinState();
   void updateXcvrStatus();
   void updateCapabilities();
   void updateEthIntfXcvrStatus();
   void cleanup();
   // The status already holds this kind of publication, from before an agent
   // restart: present, fixed and warm.
   bool warmRestart() const;
   void resetPresence();
   void start();

 private:
   // The interface's transceiver status; none when the directory lacks it
   // (that interface is then passed over).
   Vyr::Ptr< Interface::EthIntfXcvrStatus > intfXcvrStatus( std::string const & intf ) const;
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > intfCapabilities( Quilo::IntfId const & id ) const;

   std::string name_;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > configRt_;
   Vyr::Ptr< Xcvr::QsfpNewStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::QsfpConfig const > xcvrConfig_;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir_;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir_;
};

Vyr::Ptr< TindlePortUpdater >
tindlePortUpdaterFactory( std::string const & name,
                          Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
                          Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus,
                          Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
                          Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
                          Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir );

} // namespace Moduvar
