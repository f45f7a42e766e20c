#pragma once
// The lane manager: the layer between the Ethernet interfaces and the lanes of
// CMIS and mid-board transceiver slots.
//
//   XcvrLaneMgr            root entity the host creates by type name
//   XcvrLaneMgrStartupSm   mounts the FRU interface configuration, creates the
//                          lane configuration entries, then the lane manager
//   XcvrLaneMgrSm          one interface machine per managed interface, one
//                          slot status reactor per managed slot, regrouping
//   XcvrStatusSm           module presence of a slot -> its interfaces
//   EthIntfSm              one interface: active on one speed configuration
//                          or inactive; writes txEnable, link mode, start
//                          lane and signal changes of its lanes
//   LaneStatusSm           one lane of an active interface: lane flags ->
//                          fault summaries and lane event statistics
//   IntfReconfigHelper     the pending regrouping and its records
//
// The FRU configuration is outside data: a broken grouping (no speed
// configuration 0, unknown subordinates, subordinate cycles) is refused with
// a trace, never an assertion. Assertions guard only this code's own
// invariants.
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/core/XcvrAgentRelluTypes.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"

#include "Hardware/Moduvar.h"
#include "Hardware/XcvrLaneMgr.h"
#include "Interface/EthIntf.h"
#include "Interface/Interface.h"
#include "Lodestore/Lodestore.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/CmisStatus.h"
#include "Xcvr/Xcvr.h"
#include "Zumb/Zumb.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace Vantrel {

namespace HXLM = Hardware::XcvrLaneMgr;

// Trace handles of the lane manager: "XcvrLaneMgr", and the fast trace of the
// per-interface state changes.
Vyr::TraceHandle const & laneMgrTrace();
Vyr::TraceHandle const & laneMgrFlitlog();

VYR_ENUM( SmMode, std::uint8_t, smModeNone = 0, smModeInactive = 1, smModeActive = 2 )

// Port speed of a link mode; nothing for the unknown link mode (0) and the
// non-standard modes 27 to 32.
std::optional< HXLM::PortSpeed > linkModeToSpeed( Interface::EthLinkMode linkMode );

class EthIntfSm;
class XcvrLaneMgrSm;
class XcvrLaneMgrStartupSm;

// ---------------------------------------------------------------- lane status
class LaneStatusSm : public Vyr::PtrInterface {
 public:
   LaneStatusSm( Xcvr::LaneId intfLane, Xcvr::LaneId xcvrLane,
                 Vyr::Ptr< Xcvr::XcvrLaneStatus const > const & status,
                 Vyr::Ptr< Xcvr::LaneConfig > const & config,
                 Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus, bool used,
                 EthIntfSm * ethIntfSm, bool intfEnabled );
   ~LaneStatusSm() override;

   Xcvr::LaneId intfLane() const { return intfLane_; }
   Xcvr::LaneId xcvrLane() const { return xcvrLane_; }
   Vyr::Ptr< Xcvr::XcvrLaneStatus const > const & status() const { return status_; }
   Vyr::Ptr< Xcvr::LaneConfig > const & config() const { return config_; }
   Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus() const { return xcvrStatus_; }
   bool used() const { return used_; }
   EthIntfSm * ethIntfSm() const { return ethIntfSm_; }
   bool intfEnabled() const { return intfEnabled_; }
   bool initialized() const { return initialized_; }

   // Applies a new interface enable to the lane; an equal value writes nothing.
   void intfEnabledIs( bool enabled );
   // Cut off from its interface machine (removed while someone still holds
   // it): it neither reacts nor reports any more.
   void ethIntfSmDel();
   void handleInitialized();
   void handleLaneStatus();
   void updateLaneEventStats();
   void clearCountSinceInsertion();
   void hasNotificationActiveIs( bool on ) override;
   // What a second laneStatusSmIs is compared by (same, or refused): the
   // construction inputs and the interface enable as they stand.
   auto inputs() const {
      return std::tie( xcvrLane_, status_, config_, xcvrStatus_, used_, intfEnabled_ );
   }

 private:
   class VyrStatus;
   class VyrXcvrStatus;
   // The only place where a lane's transmitter enable is written.
   void writeTxEnable();
   std::string const & intfName() const;

   Xcvr::LaneId const intfLane_;
   Xcvr::LaneId const xcvrLane_;
   Vyr::Ptr< Xcvr::XcvrLaneStatus const > const status_;
   Vyr::Ptr< Xcvr::LaneConfig > const config_;
   Vyr::Ptr< Xcvr::XcvrNewStatus > const xcvrStatus_;
   bool const used_;
   EthIntfSm * ethIntfSm_;
   bool intfEnabled_;
   bool initialized_ = false;
   std::unique_ptr< VyrStatus > statusReactor_;
   std::unique_ptr< VyrXcvrStatus > xcvrStatusReactor_;
};

// ---------------------------------------------------------------- interface
class EthIntfSm : public Vyr::PtrInterface {
 public:
   using LaneStatusSmMap = std::map< Xcvr::LaneId, Vyr::Ptr< LaneStatusSm > >;

   EthIntfSm( Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
              Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
              Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus,
              Vyr::Ptr< HXLM::XcvrFruIntfConfig const > const & fruIntfConfig,
              Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir,
              Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
              Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
              XcvrLaneMgrSm * xcvrLaneMgrSm,
              Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities,
              Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir,
              Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const & xcvrAgentRelluReloadStatus );
   ~EthIntfSm() override;

   Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig() const { return ethIntfConfig_; }
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus() const { return ethIntfStatus_; }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus() const { return ethIntfXcvrStatus_; }
   Vyr::Ptr< HXLM::XcvrFruIntfConfig const > const & fruIntfConfig() const { return fruIntfConfig_; }
   Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir() const { return xcvrStatusDir_; }
   Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir() const { return xcvrConfigDir_; }
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir() const { return xcvrLaneConfigDir_; }
   XcvrLaneMgrSm * xcvrLaneMgrSm() const { return xcvrLaneMgrSm_; }
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities() const {
      return intfCapabilities_;
   }
   Quilo::IntfId const & intfId() const { return intfId_; }
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir() const {
      return xcvrEthPhyIntfSeqStatusCbDir_;
   }
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const & xcvrAgentRelluReloadStatus() const {
      return xcvrAgentRelluReloadStatus_;
   }
   SmMode mode() const { return mode_; }
   HXLM::FruSpeedConfigId currentConfigId() const { return currentConfigId_; }
   LaneStatusSmMap const & laneStatusSmMap() const { return laneStatusSm_; }
   std::size_t laneStatusSms() const { return laneStatusSm_.size(); }
   Vyr::Ptr< LaneStatusSm > laneStatusSm( Xcvr::LaneId intfLane ) const;
   Vyr::Ptr< Zumb::Bitmap > const & txFaultSummary() const { return txFaultSummary_; }
   Vyr::Ptr< Zumb::Bitmap > const & localFaultSummary() const { return localFaultSummary_; }
   bool managing() const { return managing_; }
   Xcvr::LaneId primaryLane() const { return primaryLane_; }
   Vyr::Ptr< Xcvr::XcvrNewStatus > const & primarySlotStatus() const { return primarySlotStatus_; }
   bool initialized() const { return initialized_; }

   // Entities that appear (or go) after the machine was made; the lane
   // manager hands them over.
   void ethIntfStatusIs( Vyr::Ptr< Interface::EthPhyIntfStatus const > const & status );
   void ethIntfXcvrStatusIs( Vyr::Ptr< Interface::EthIntfXcvrStatus > const & status );

   // Cut off from the lane manager (removed while someone still holds it).
   void xcvrLaneMgrSmDel();
   void modeIs( SmMode mode );
   void handleMode();
   void doStartManaging();
   void doStopManaging();
   void findPrimaryLane();
   void handleInitialized();
   // Re-evaluates the enable rule for every lane. Also called by the PHY
   // sequence-status relay when the external PHY's signal status changes.
   void handleEnabledStateLocal();
   void handleRawPhyLinkStatus();
   void handlePhyLinkModeCapabilities();
   void handleXcvrPresence();
   void handleLinkModeStatus();
   void handleDel();
   bool getIntfEnabled( bool extPhyPresent ) const;
   void populateLaneConfigLinkModeData( Xcvr::LaneConfig & laneConfig ) const;
   Vyr::Ptr< HXLM::XcvrFruSpeedConfig > getCurrentConfig() const;
   Vyr::Ptr< HXLM::XcvrFruSpeedConfig > getTargetConfig() const;

   // Written by hand: the machine is built with this owner and its handles beside the inputs.
   Vyr::Ptr< LaneStatusSm > laneStatusSmIs( Xcvr::LaneId intfLane, Xcvr::LaneId xcvrLane,
                                            Vyr::Ptr< Xcvr::XcvrLaneStatus const > const & status,
                                            Vyr::Ptr< Xcvr::LaneConfig > const & config,
                                            Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus,
                                            bool used, bool intfEnabled );
   void laneStatusSmDel( Xcvr::LaneId intfLane );
   void laneStatusSmDelAll();

   // Fault reporting.
   void updateTxFault( bool fault, Xcvr::LaneId intfLane );
   void updateLocalFault( bool fault, Xcvr::LaneId intfLane );
   void reportTxFault();
   void reportLocalFault();
   Vyr::Ptr< Zumb::Bitmap > const & txFaultSummaryIs( std::uint64_t id, std::uint32_t size,
                                                     Zumb::HBitmap::BitState initial );
   Vyr::Ptr< Zumb::Bitmap > const & localFaultSummaryIs( std::uint64_t id, std::uint32_t size,
                                                        Zumb::HBitmap::BitState initial );
   void txFaultSummaryDel() { txFaultSummary_ = nullptr; }
   void localFaultSummaryDel() { localFaultSummary_ = nullptr; }

   void hasNotificationActiveIs( bool on ) override;
   // What a second ethIntfSmIs is compared by (same, or refused); the rest
   // comes from the lane manager.
   auto inputs() const {
      return std::tie( ethIntfConfig_, ethIntfStatus_, ethIntfXcvrStatus_, fruIntfConfig_,
                       intfCapabilities_ );
   }

 private:
   class VyrEthIntfConfig;
   class VyrEthIntfStatus;
   class VyrEthIntfXcvrStatus;
   void registerPhySeqStatusCb();
   // The enable value of a lane carried by a slot with this status.
   bool laneEnabled( Xcvr::XcvrNewStatus const & slotStatus ) const;

   Vyr::Ptr< Interface::EthPhyIntfConfig const > const ethIntfConfig_;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethIntfStatus_;
   Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus_;
   Vyr::Ptr< HXLM::XcvrFruIntfConfig const > const fruIntfConfig_;
   Vyr::Ptr< Vyr::Dir > const xcvrStatusDir_;
   Vyr::Ptr< Xcvr::AllConfigDir const > const xcvrConfigDir_;
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const xcvrLaneConfigDir_;
   XcvrLaneMgrSm * xcvrLaneMgrSm_;
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const intfCapabilities_;
   Quilo::IntfId const intfId_;
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const xcvrEthPhyIntfSeqStatusCbDir_;
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const xcvrAgentRelluReloadStatus_;
   SmMode mode_ = SmMode::smModeNone;
   HXLM::FruSpeedConfigId currentConfigId_ = HXLM::FruSpeedConfigId::null();
   LaneStatusSmMap laneStatusSm_;
   Vyr::Ptr< Zumb::Bitmap > txFaultSummary_;
   Vyr::Ptr< Zumb::Bitmap > localFaultSummary_;
   bool managing_ = false;
   Xcvr::LaneId primaryLane_ = 0;
   Vyr::Ptr< Xcvr::XcvrNewStatus > primarySlotStatus_;
   bool initialized_ = false;
   std::unique_ptr< VyrEthIntfConfig > configReactor_;
   std::unique_ptr< VyrEthIntfStatus > statusReactor_;
   std::unique_ptr< VyrEthIntfXcvrStatus > xcvrStatusReactor_;
};

// ---------------------------------------------------------------- slot status
class XcvrStatusSm : public Vyr::PtrInterface {
 public:
   XcvrStatusSm( XcvrLaneMgrSm * laneMgrSm, Vyr::Ptr< Xcvr::XcvrNewStatus const > const & status,
                 Vyr::Ptr< Xcvr::XcvrConfig const > const & config );
   ~XcvrStatusSm() override;

   XcvrLaneMgrSm * laneMgrSm() const { return laneMgrSm_; }
   // Cut off from the lane manager (removed while someone still holds it).
   void laneMgrSmDel() { laneMgrSm_ = nullptr; }
   Vyr::Ptr< Xcvr::XcvrNewStatus const > const & status() const { return status_; }
   Vyr::Ptr< Xcvr::XcvrConfig const > const & config() const { return config_; }
   std::string name() const { return status_ ? status_->name() : std::string(); }
   // Which interface starts on which lane of the slot, read in place (valid
   // while the configuration is unchanged).
   Vyr::BlockMap< Xcvr::LaneId, std::string > const & intfNames() const;
   bool namesIntf( std::string const & intfName ) const;

   void handleInitialized();
   void handlePresence();
   void maybeSetHwXcvrSlotType();
   void hasNotificationActiveIs( bool on ) override;
   // What a second xcvrStatusSmIs is compared by (same, or refused).
   auto inputs() const { return std::tie( status_, config_ ); }

 private:
   class VyrStatus;
   class VyrConfig;

   XcvrLaneMgrSm * laneMgrSm_;
   Vyr::Ptr< Xcvr::XcvrNewStatus const > const status_;
   Vyr::Ptr< Xcvr::XcvrConfig const > const config_;
   std::unique_ptr< VyrStatus > statusReactor_;
   std::unique_ptr< VyrConfig > configReactor_;
};

// ---------------------------------------------------------------- regrouping
class LaneReconfigInfo : public Vyr::PtrInterface {
 public:
   LaneReconfigInfo( Quilo::IntfId intfId, HXLM::FruSpeedConfigId currentConfigId,
                     HXLM::FruSpeedConfigId targetConfigId, bool currentActive )
         : intfId_( std::move( intfId ) ), currentConfigId_( currentConfigId ),
           targetConfigId_( targetConfigId ), currentActive_( currentActive ) {}
   Quilo::IntfId const & intfId() const { return intfId_; }
   HXLM::FruSpeedConfigId currentConfigId() const { return currentConfigId_; }
   HXLM::FruSpeedConfigId targetConfigId() const { return targetConfigId_; }
   bool currentActive() const { return currentActive_; }
   bool targetActive() const { return targetActive_; }
   void targetActiveIs( bool a ) { targetActive_ = a; }
   bool needsReconfig() const {
      return targetConfigId_ != currentConfigId_ || currentActive_ != targetActive_;
   }
   // What a second reconfigInfoIs for the interface is compared by (same, or refused).
   auto inputs() const {
      return std::tie( intfId_, currentConfigId_, targetConfigId_, currentActive_ );
   }

 private:
   Quilo::IntfId const intfId_;
   HXLM::FruSpeedConfigId const currentConfigId_;
   HXLM::FruSpeedConfigId const targetConfigId_;
   bool const currentActive_;
   bool targetActive_ = true;
};

} // namespace Vantrel

VYR_INSTANCE_KEY( Vantrel::LaneReconfigInfo, Quilo::IntfId )

namespace Vantrel {

// reconfigInfo: one record per interface; reconfigInfoIs( intfId, current,
// target, currentActive ) raises Vyr::ReinstantiationError for an existing
// record with other values.
#define INTF_RECONFIG_HELPER_FIELDS( A, P, C, E, O )                              \
   E( LaneReconfigInfo, reconfigInfo, Vyr::hidden | Vyr::sameOrRefuse )           \
   C( Quilo::IntfId, bool, ethIntf, Vyr::hidden )
class IntfReconfigHelper : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
   using ReconfigInfoMap = std::map< Quilo::IntfId, Vyr::Ptr< LaneReconfigInfo > >;
   explicit IntfReconfigHelper( XcvrLaneMgrSm * laneMgrSm ) : laneMgrSm_( laneMgrSm ) {}
   VYR_FIELDS( INTF_RECONFIG_HELPER_FIELDS )

   XcvrLaneMgrSm * laneMgrSm() const { return laneMgrSm_; }


   void calcNewConfiguration();
   void addReconfigInfo( Quilo::IntfId const & intfId );

 private:
   XcvrLaneMgrSm * laneMgrSm_;
   // Interfaces whose subordinates are being collected: reaching one of them
   // again means the subordinate data loops.
   std::set< Quilo::IntfId > collecting_;
};

// ---------------------------------------------------------------- core
class XcvrLaneMgrSm : public Vyr::PtrInterface {
 public:
   using EthIntfSmMap = std::map< Quilo::IntfId, Vyr::Ptr< EthIntfSm > >;
   using XcvrStatusSmMap = std::map< std::string, Vyr::Ptr< XcvrStatusSm > >;

   XcvrLaneMgrSm( Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > const & fruIntfConfigDir,
                  Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethIntfStatusDir,
                  Vyr::Ptr< Interface::EthPhyIntfConfigDir const > const & ethIntfConfigDir,
                  Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & intfXcvrStatusDir,
                  Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir,
                  Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
                  Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
                  Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir,
                  Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > const & phyAutonegStatusDir,
                  Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir,
                  Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const & xcvrAgentRelluReloadStatus );
   ~XcvrLaneMgrSm() override;

   Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > const & fruIntfConfigDir() const { return fruIntfConfigDir_; }
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethIntfStatusDir() const { return ethIntfStatusDir_; }
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > const & ethIntfConfigDir() const { return ethIntfConfigDir_; }
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & intfXcvrStatusDir() const { return intfXcvrStatusDir_; }
   Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir() const { return xcvrStatusDir_; }
   Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir() const { return xcvrConfigDir_; }
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir() const { return xcvrLaneConfigDir_; }
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir() const { return capabilitiesDir_; }
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > const & phyAutonegStatusDir() const { return phyAutonegStatusDir_; }
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir() const {
      return xcvrEthPhyIntfSeqStatusCbDir_;
   }
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const & xcvrAgentRelluReloadStatus() const {
      return xcvrAgentRelluReloadStatus_;
   }
   bool initialized() const { return initialized_; }

   // The slot's transceiver status; null when there is none.
   Vyr::Ptr< Xcvr::XcvrNewStatus > xcvrStatus( std::string const & slot ) const;
   // A slot with a CMIS or mid-board transceiver status.
   bool managedXcvr( std::string const & slot ) const;

   EthIntfSmMap const & ethIntfSmMap() const { return ethIntfSm_; }
   Vyr::Ptr< EthIntfSm > ethIntfSm( Quilo::IntfId const & intfId ) const;
   bool ethIntfSmHas( Quilo::IntfId const & intfId ) const { return ethIntfSm_.count( intfId ) != 0; }
   // Written by hand: the machine is built with this owner and its handles beside the inputs.
   // Raises Vyr::ReinstantiationError for an existing machine with other
   // arguments, std::invalid_argument for a null configuration.
   Vyr::Ptr< EthIntfSm > ethIntfSmIs(
      Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
      Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
      Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus,
      Vyr::Ptr< HXLM::XcvrFruIntfConfig const > const & fruIntfConfig,
      Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities );
   void ethIntfSmDel( Quilo::IntfId const & intfId );
   void ethIntfSmDelAll();

   XcvrStatusSmMap const & xcvrStatusSmMap() const { return xcvrStatusSm_; }
   Vyr::Ptr< XcvrStatusSm > xcvrStatusSm( std::string const & slot ) const;
   // Written by hand: the machine is built with this owner and its handles beside the inputs.
   Vyr::Ptr< XcvrStatusSm > xcvrStatusSmIs( Vyr::Ptr< Xcvr::XcvrNewStatus const > const & status,
                                            Vyr::Ptr< Xcvr::XcvrConfig const > const & config );
   void xcvrStatusSmDel( std::string const & slot );
   void xcvrStatusSmDelAll();

   // Regrouping.
   Vyr::Ptr< IntfReconfigHelper > const & reconfigHelper() const { return reconfigHelper_; }
   // Written by hand: the helper is built with this machine as its back-pointer.
   Vyr::Ptr< IntfReconfigHelper > const & reconfigHelperIs( XcvrLaneMgrSm * owner );
   void reconfigHelperDel() { reconfigHelper_ = nullptr; }
   bool reconfigTimerArmed() const;
   void reconfigTimerIs( Vyr::Ptr< Vyr::Clock const > const & clock );
   Vyr::Ptr< Vyr::Clock const > reconfigTimerDel();
   Vyr::Seconds reconfigDelay() const { return reconfigDelay_; }
   void reconfigDelayIs( Vyr::Seconds d ) { reconfigDelay_ = d; }
   void doMaybeReconfigureInterface( Quilo::IntfId const & intfId );
   void handleReconfigTimer();
   void doReconfigureInterfaces();

   void handleInitialized();
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrDir;
   using Timer = Vyr::ClockReactor< XcvrLaneMgrSm >;
   // Creates the interface's machine when its grouping is sound, its carrier
   // slot is managed and its configuration exists.
   bool maybeCreateEthIntfSm( HXLM::XcvrFruIntfConfig const & fic );
   bool maybeCreateXcvrStatusSm( std::string const & slot );
   // Entities appearing (or going) in the watched directories.
   void handleXcvrStatusEntry( std::string const & name );
   void handleIntfConfigEntry( std::string const & name );
   void handleIntfStatusEntry( std::string const & name );
   void handleIntfXcvrStatusEntry( std::string const & name );

   Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > const fruIntfConfigDir_;
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const ethIntfStatusDir_;
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > const ethIntfConfigDir_;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const intfXcvrStatusDir_;
   Vyr::Ptr< Vyr::Dir > const xcvrStatusDir_;
   Vyr::Ptr< Xcvr::AllConfigDir const > const xcvrConfigDir_;
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const xcvrLaneConfigDir_;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const capabilitiesDir_;
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > const phyAutonegStatusDir_;
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const xcvrEthPhyIntfSeqStatusCbDir_;
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const xcvrAgentRelluReloadStatus_;
   EthIntfSmMap ethIntfSm_;
   XcvrStatusSmMap xcvrStatusSm_;
   Vyr::Ptr< IntfReconfigHelper > reconfigHelper_;
   std::unique_ptr< Timer > reconfigTimer_;
   Vyr::Seconds reconfigDelay_ = 1.0;
   bool initialized_ = false;
   std::vector< std::unique_ptr< VyrDir > > dirReactors_;
};

// ---------------------------------------------------------------- start-up
class ConfigDirMounter : public Lodestore::DirMounter {
 public:
   static constexpr char const * mountPathName = "hardware/xcvrLaneMgr/config";
   static constexpr char const * mountTypeName = "Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir";

   ConfigDirMounter( std::string const & path, Vyr::Ptr< Lodestore::EntityManager > const & em,
                     Vyr::Ptr< Vyr::Clock const > const & clock, XcvrLaneMgrStartupSm * parent );
   XcvrLaneMgrStartupSm * parent() const { return parent_; }
   void parentIs( XcvrLaneMgrStartupSm * p ) { parent_ = p; }

 protected:
   void handleComplete( Vyr::Ptr< Vyr::Entity const > const & entity ) override;

 private:
   XcvrLaneMgrStartupSm * parent_;
};

// The objects the host hands the lane manager, in the order of
// xcvrLaneMgrStartupSmIs: H( type, name ) for a handle, S( name ) for a
// value. The registered signature of the operation comes from this list.
#define XCVR_LANE_MGR_STARTUP_ARGS( H, S )                                        \
   S( path )                                                                      \
   H( Lodestore::EntityManager, entityManager )                                   \
   H( Interface::EthPhyIntfStatusDir const, ethIntfStatusDir )                    \
   H( Interface::EthPhyIntfConfigDir const, ethIntfConfigDir )                    \
   H( Interface::EthIntfXcvrStatusDirEntry, intfXcvrStatusDir )                   \
   H( Vyr::Dir, xcvrStatusDir )                                                   \
   H( Xcvr::AllConfigDir const, xcvrConfigDir )                                   \
   H( Xcvr::XcvrLaneConfigDir, xcvrLaneConfigDir )                                \
   H( Interface::Capabilities::InputCapabilitiesDir, capabilitiesDir )            \
   H( Interface::Autoneg::PhyAutonegStatusDir, phyAutonegStatusDir )              \
   H( Moduvar::XcvrEthPhyIntfSeqStatusCbDir, xcvrEthPhyIntfSeqStatusCbDir )       \
   H( ::XcvrAgentRelluReloadStatus const, xcvrAgentRelluReloadStatus )            \
   H( Hardware::Moduvar::AllConfigDir const, allXcvrConfigDir )

struct XcvrLaneMgrStartupArgs {
#define XLM_DECL_H( T, n ) Vyr::Ptr< T > n;
#define XLM_DECL_S( n ) std::string n;
   XCVR_LANE_MGR_STARTUP_ARGS( XLM_DECL_H, XLM_DECL_S )
#undef XLM_DECL_H
#undef XLM_DECL_S
   bool operator==( XcvrLaneMgrStartupArgs const & ) const = default;
   // The parameters of xcvrLaneMgrStartupSmIs, in argument order.
   static Vyr::Signature const & signature();
   // From reflection arguments; refuses a wrong count or type (ArgError).
   static XcvrLaneMgrStartupArgs fromArgs( Vyr::Args const & a );
};

class XcvrLaneMgrStartupSm : public Vyr::PtrInterface {
 public:
   explicit XcvrLaneMgrStartupSm( XcvrLaneMgrStartupArgs args );
   ~XcvrLaneMgrStartupSm() override;

   XcvrLaneMgrStartupArgs const & args() const { return args_; }
   // What the machine was built from (the root keeps it while these match).
   auto inputs() const { return std::tie( args_ ); }
   Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > fruConfigDir() const;
   Vyr::Ptr< ConfigDirMounter > const & dirMounter() const { return dirMounter_; }
   Vyr::Ptr< XcvrLaneMgrSm > const & laneMgrSm() const { return laneMgrSm_; }
   bool initialized() const { return initialized_; }

   void handleInitialized();
   void fruConfigDirIs( Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > const & dir );
   void fruConfigDirDel();
   void handleConfigMounted();
   void handleConfigReady();
   void createXcvrLaneConfigs();
   // Written by hand: the machine is built with this owner and its handles beside the inputs.
   Vyr::Ptr< ConfigDirMounter > const & dirMounterIs( std::string const & path,
                                                     Vyr::Ptr< Lodestore::EntityManager > const & em,
                                                     Vyr::Ptr< Vyr::Clock const > const & clock );
   void dirMounterDel();
   // Written by hand: the machine is built with this owner and its handles beside the inputs.
   Vyr::Ptr< XcvrLaneMgrSm > const & laneMgrSmIs(
      Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > const & dir );
   void laneMgrSmDel();
   void hasNotificationActiveIs( bool on ) override;
   // Tears the machine down: mount abandoned, lane manager removed. Also run
   // on destruction.
   void stop();
   // The root lets the machine go (replaced or removed): delivery off and
   // stopped, whoever else still holds it.
   void retire() {
      hasNotificationActiveIs( false );
      stop();
   }

 private:
   class VyrFruConfigDir;
   class VyrXcvrStatusDir;
   // The lane entries of one CMIS slot, lanes 0 to N-1 of its status kind.
   void createCmisLaneConfig( Xcvr::CmisStatus const & status );
   void handleXcvrStatusEntry( std::string const & name );

   XcvrLaneMgrStartupArgs const args_;
   std::unique_ptr< VyrFruConfigDir > fruConfigDir_;
   Vyr::Ptr< ConfigDirMounter > dirMounter_;
   Vyr::Ptr< XcvrLaneMgrSm > laneMgrSm_;
   bool initialized_ = false;
   std::unique_ptr< VyrXcvrStatusDir > xcvrStatusDirReactor_;
};

// ---------------------------------------------------------------- root
#define XCVR_LANE_MGR_FIELDS( A, P, C, E, O )                                     \
   P( XcvrLaneMgrStartupSm, xcvrLaneMgrStartupSm, Vyr::hidden | Vyr::sameOrReplace )

class XcvrLaneMgr : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrLaneMgr( std::string const & name );
   ~XcvrLaneMgr() override;
   // The start-up machine: the one held when built from the same objects,
   // otherwise a new one replacing it (the old one is stopped).
   VYR_FIELDS( XCVR_LANE_MGR_FIELDS )
};

Vyr::Ptr< XcvrLaneMgr > xcvrLaneMgrFactory( std::string const & name );

} // namespace Vantrel
