#pragma once
// Per-slot adapter creator: runs a module of another form factor that an
// adapter carries in the slot's cage. Its configuration names the carried
// form factor; each new generation of it makes the creator look again.
#include "Hardware/Moduvar.h"
#include "Xcvr/Xcvr.h"
#include "Zumb/Zumb.h"
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/adapter/CmisToSfpAdapterSm.h"
#include "Vantrel/adapter/OsfpToQsfpSwizzler.h"
#include "Vantrel/adapter/QsfpToSfpSwizzler.h"

#include <memory>

#define ADAPTER_CREATOR_CONFIG_FIELDS( A, P, C, E, O )                            \
   A( Xcvr::XcvrType, adaptedXcvrType, Xcvr::XcvrType::unknown )
VYR_ENTITY_CLASS( XcvrAdapterCreatorConfig, Zumb::GenerationEntity,
                  ADAPTER_CREATOR_CONFIG_FIELDS )

#define ADAPTER_CREATOR_CONFIG_DIR_FIELDS( A, P, C, E, O )                        \
   E( XcvrAdapterCreatorConfig, adapterCreatorConfig )
VYR_ENTITY_CLASS( XcvrAdapterCreatorConfigDir, Vyr::Entity,
                  ADAPTER_CREATOR_CONFIG_DIR_FIELDS )

namespace Moduvar {
class ModuvarAgentSm;
}

class XcvrAdapterCreatorSm : public Vyr::PtrInterface {
 public:
   XcvrAdapterCreatorSm( std::string const & slot, Moduvar::ModuvarAgentSm * owner,
                         Vyr::Ptr< XcvrAdapterCreatorConfig const > const & config,
                         Vyr::Ptr< Xcvr::XcvrAdapterStatus > const & adapterStatus );
   ~XcvrAdapterCreatorSm() override;
   static Vyr::Ptr< XcvrAdapterCreatorSm > XcvrAdapterCreatorSmIs(
      std::string const & slot, Moduvar::ModuvarAgentSm * owner,
      Vyr::Ptr< XcvrAdapterCreatorConfig const > const & config,
      Vyr::Ptr< Xcvr::XcvrAdapterStatus > const & adapterStatus );

   std::string const & name() const { return name_; }
   Moduvar::ModuvarAgentSm * owner() const { return owner_; }
   // The root is going.
   void ownerDel() { owner_ = nullptr; }
   Vyr::Ptr< XcvrAdapterCreatorConfig const > const & config() const { return config_; }
   Vyr::Ptr< Xcvr::XcvrAdapterStatus > const & adapterStatus() const { return adapterStatus_; }
   auto inputs() const { return std::tie( name_, owner_, config_, adapterStatus_ ); }
   // The form factor of the adapter it currently runs (unknown: none).
   Xcvr::XcvrType currentAdaptedXcvrType() const { return currentAdaptedXcvrType_; }
   // The SFP adapter it built for the slot; empty otherwise.
   Vyr::Ptr< CmisToSfpAdapter > const & cmisToSfpAdapter() const { return cmisToSfpAdapter_; }
   // Builds the adapter (the same one again for the same inputs).
   Vyr::Ptr< CmisToSfpAdapter > cmisToSfpAdapterIs(
      std::string const & slot, Vyr::Ptr< Moduvar::CmisHwAgnosticControllerStatus const > const & cmisHwStatus,
      Vyr::Ptr< Moduvar::CmisHwAgnosticControllerConfig > const & cmisHwConfigRt,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > const & sfpHwStatus,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & sfpHwConfig,
      Vyr::Ptr< Xcvr::CmisStatus > const & cmisXcvrStatus, Vyr::Ptr< Xcvr::CmisConfig const > const & cmisXcvrConfig,
      Vyr::Ptr< Xcvr::SfpNewStatus > const & sfpXcvrStatus, Vyr::Ptr< Xcvr::SfpConfig > const & sfpXcvrConfig );
   Vyr::Ptr< CmisToSfpAdapter > cmisToSfpAdapterDel();
   // Holders for the other two kinds of adapter, by the same rule (the same
   // one again for the same inputs, else a new one in its place). Nothing
   // of the creator's own fills them: a QSFP module in a CMIS cage is run
   // by the slot's swizzler operation, an SFP behind a QSFP-to-SFP adapter
   // by the QSFP controller.
   // Their builders are reached through the type registry only
   // ("cmisToQsfpAdapterIs" with the swizzler's 25 construction inputs,
   // "qsfpToSfpAdapterIs" with its 20, each by its input's name).
   Vyr::Ptr< Moduvar::OsfpToQsfpSwizzler > const & cmisToQsfpAdapter() const { return cmisToQsfpAdapter_; }
   Vyr::Ptr< Moduvar::OsfpToQsfpSwizzler > cmisToQsfpAdapterDel();
   Vyr::Ptr< Moduvar::QsfpToSfpSwizzler > const & qsfpToSfpAdapter() const { return qsfpToSfpAdapter_; }
   Vyr::Ptr< Moduvar::QsfpToSfpSwizzler > qsfpToSfpAdapterDel();
   // The creator's operations by name, as the type registry invokes them.
   static void registerOps( Vyr::TypeRegistrar< XcvrAdapterCreatorSm > & type );
   // Leaving the slot: the creator reacts to nothing more and lets go of its
   // adapter (whose going takes the nested SFP entities out of the slot's
   // status). The slot's SFP controller is the root's: it stays until a new
   // creator's adapter replaces it or the root removes it.
   void retire();

   void handleInitialized();
   void handleAdapterConfigGeneration();
   void removeXcvrAdapter();
   void createCmisToSfpAdapter();
   // Nothing to build: see cmisToQsfpAdapterIs and qsfpToSfpAdapterIs.
   void createCmisToQsfpAdapter() {}
   void createQsfpToSfpAdapter() {}
   void hasNotificationActiveIs( bool on ) override;

 private:
   Vyr::Ptr< Moduvar::OsfpToQsfpSwizzler > cmisToQsfpAdapterIs( Moduvar::OsfpToQsfpSwizzlerHandles h );
   Vyr::Ptr< Moduvar::QsfpToSfpSwizzler > qsfpToSfpAdapterIs( Moduvar::QsfpToSfpSwizzlerHandles h );
   class VyrAdapterConfig;
   std::string name_;
   Moduvar::ModuvarAgentSm * owner_;
   Vyr::Ptr< XcvrAdapterCreatorConfig const > config_;
   Vyr::Ptr< Xcvr::XcvrAdapterStatus > adapterStatus_;
   Xcvr::XcvrType currentAdaptedXcvrType_ = Xcvr::XcvrType::unknown;
   Vyr::Ptr< Moduvar::OsfpToQsfpSwizzler > cmisToQsfpAdapter_;
   Vyr::Ptr< CmisToSfpAdapter > cmisToSfpAdapter_;
   Vyr::Ptr< Moduvar::QsfpToSfpSwizzler > qsfpToSfpAdapter_;
   std::unique_ptr< VyrAdapterConfig > vyrConfig_;
};

// The arguments of the creator's "cmisToQsfpAdapterIs" and
// "qsfpToSfpAdapterIs" for these inputs, in the order the operations
// publish them.
Vyr::Args cmisToQsfpAdapterArgs( Moduvar::OsfpToQsfpSwizzlerHandles const & h );
Vyr::Args qsfpToSfpAdapterArgs( Moduvar::QsfpToSfpSwizzlerHandles const & h );
