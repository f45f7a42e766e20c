// The interface machine: its lanes, transmitter-fault and loss-of-signal
// reporting, and the choice of its speed configuration from the link mode.
// (Part of Vantrel/XcvrLaneMgr: traces and assertions name that source.)
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vyr/Error.h"

#include <stdexcept>

namespace Vantrel {

#define LTRACE( lvl, ... ) VTRACE( laneMgrTrace(), lvl, __VA_ARGS__ )

using Interface::PhySignalStatus;

// ======================================================================
// EthIntfSm
// ======================================================================

class EthIntfSm::VyrEthIntfConfig : public AgentReactor< EthIntfSm, Interface::EthPhyIntfConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::enabled ) owner()->handleEnabledStateLocal();
   }
};

class EthIntfSm::VyrEthIntfStatus : public AgentReactor< EthIntfSm, Interface::EthPhyIntfStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::linkMode ) owner()->handleLinkModeStatus();
      else if ( attr == Attr::rawPhyLinkStatus ) owner()->handleRawPhyLinkStatus();
      else if ( attr == Attr::phyLinkModeCapabilities ) owner()->handlePhyLinkModeCapabilities();
      else if ( attr == Attr::phySignalStatus ) owner()->handleEnabledStateLocal();
   }
};

class EthIntfSm::VyrEthIntfXcvrStatus : public AgentReactor< EthIntfSm, Interface::EthIntfXcvrStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::xcvrPresence ) owner()->handleXcvrPresence();
   }
};

EthIntfSm::EthIntfSm(
   Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus,
   Vyr::Ptr< HXLM::XcvrFruIntfConfig const > const & fruIntfConfig,
   Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir, Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir, XcvrLaneMgrSm * xcvrLaneMgrSm,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities,
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir,
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const & xcvrAgentRelluReloadStatus )
      : ethIntfConfig_( ethIntfConfig ), ethIntfStatus_( ethIntfStatus ),
        ethIntfXcvrStatus_( ethIntfXcvrStatus ), fruIntfConfig_( fruIntfConfig ),
        xcvrStatusDir_( xcvrStatusDir ), xcvrConfigDir_( xcvrConfigDir ),
        xcvrLaneConfigDir_( xcvrLaneConfigDir ), xcvrLaneMgrSm_( xcvrLaneMgrSm ),
        intfCapabilities_( intfCapabilities ),
        intfId_( ethIntfConfig ? ethIntfConfig->intfId() : Quilo::IntfId() ),
        xcvrEthPhyIntfSeqStatusCbDir_( xcvrEthPhyIntfSeqStatusCbDir ),
        xcvrAgentRelluReloadStatus_( xcvrAgentRelluReloadStatus ) {
   if ( ethIntfConfig_ ) configReactor_ = std::make_unique< VyrEthIntfConfig >( ethIntfConfig_, this );
   if ( ethIntfStatus_ ) statusReactor_ = std::make_unique< VyrEthIntfStatus >( ethIntfStatus_, this );
   if ( ethIntfXcvrStatus_ ) {
      xcvrStatusReactor_ = std::make_unique< VyrEthIntfXcvrStatus >(
         Vyr::Ptr< Interface::EthIntfXcvrStatus const >( ethIntfXcvrStatus_ ), this );
   }
   handleInitialized();
}

EthIntfSm::~EthIntfSm() {
   handleDel();
   configReactor_.reset();
   statusReactor_.reset();
   xcvrStatusReactor_.reset();
   laneStatusSmDelAll();
}

Vyr::Ptr< LaneStatusSm > EthIntfSm::laneStatusSm( Xcvr::LaneId intfLane ) const {
   auto it = laneStatusSm_.find( intfLane );
   return it == laneStatusSm_.end() ? Vyr::Ptr< LaneStatusSm >() : it->second;
}

void EthIntfSm::ethIntfStatusIs( Vyr::Ptr< Interface::EthPhyIntfStatus const > const & status ) {
   if ( status == ethIntfStatus_ ) return;
   LTRACE( 5, "ethIntfStatusIs {} {}", intfId_.toString(), status ? "appeared" : "gone" );
   ethIntfStatus_ = status;
   statusReactor_ = status ? std::make_unique< VyrEthIntfStatus >( status, this ) : nullptr;
   if ( !managing_ ) return;
   // The link mode may now ask for another grouping; the enables depend on
   // the PHY signal status that just became known (or unknown).
   handleLinkModeStatus();
   handleEnabledStateLocal();
}

void EthIntfSm::ethIntfXcvrStatusIs( Vyr::Ptr< Interface::EthIntfXcvrStatus > const & status ) {
   if ( status == ethIntfXcvrStatus_ ) return;
   LTRACE( 5, "ethIntfXcvrStatusIs {} {}", intfId_.toString(), status ? "appeared" : "gone" );
   ethIntfXcvrStatus_ = status;
   xcvrStatusReactor_ = status ? std::make_unique< VyrEthIntfXcvrStatus >(
                                    Vyr::Ptr< Interface::EthIntfXcvrStatus const >( status ), this )
                               : nullptr;
   if ( status ) handleXcvrPresence();
}

void EthIntfSm::xcvrLaneMgrSmDel() {
   xcvrLaneMgrSm_ = nullptr;
   configReactor_.reset();
   statusReactor_.reset();
   xcvrStatusReactor_.reset();
   laneStatusSmDelAll();
}

void EthIntfSm::modeIs( SmMode mode ) {
   if ( mode == mode_ ) return;
   mode_ = mode;
   handleMode();
}

void EthIntfSm::handleMode() {
   LTRACE( 5, "handleMode {} mode {}", intfId_.toString(), toString( mode_ ) );
   switch ( mode_ ) {
    case SmMode::smModeNone:
      VANTREL_ASSERT( initialized() == false, "mode none after initialisation" );
      VANTREL_ASSERT( managing() == false, "mode none while managing" );
      break;
    case SmMode::smModeInactive:
      doStopManaging();
      VANTREL_ASSERT( managing() == false, "inactive while managing" );
      break;
    case SmMode::smModeActive:
      doStartManaging();
      if ( !managing_ ) {
         // Only a grouping that cannot be run gets here (refused and
         // traced in doStartManaging): the interface stays inactive.
         mode_ = SmMode::smModeInactive;
      }
      break;
   }
}

void EthIntfSm::doStartManaging() {
   LTRACE( 5, "doStartManaging {}", intfId_.toString() );
   VANTREL_ASSERT( laneStatusSms() == 0, "lane machines left from an earlier activation" );
   VANTREL_ASSERT( currentConfigId() == HXLM::FruSpeedConfigId::null(), "activated twice" );
   VANTREL_ASSERT( !localFaultSummary(), "local fault summary left from an earlier activation" );
   VANTREL_ASSERT( !txFaultSummary(), "tx fault summary left from an earlier activation" );
   auto config = getTargetConfig();
   if ( !config ) {
      LTRACE( 0, "doStartManaging {} refused: no speed configuration to activate", intfId_.toString() );
      return;
   }
   // One bit per interface lane, indexed by the lane itself.
   std::uint32_t size = 0;
   if ( !config->laneConfigMap().empty() ) size = config->laneConfigMap().rbegin()->first + 1u;
   localFaultSummaryIs( 0, size, Zumb::HBitmap::BitState::bitSet );
   txFaultSummaryIs( 0, size, Zumb::HBitmap::BitState::bitSet );
   for ( auto const & [ intfLane, lc ] : config->laneConfigMap() ) {
      LTRACE( 6, "doStartManaging slotLane {}", lc->xcvrLane() );
      auto xcvrStatus = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::XcvrNewStatus >(
                                            xcvrStatusDir_->entityPtr( lc->xcvrSlot() ) )
                                       : Vyr::Ptr< Xcvr::XcvrNewStatus >();
      auto xcvrLaneConfig = xcvrLaneConfigDir_ ? xcvrLaneConfigDir_->xcvrLaneConfig( lc->xcvrSlot() )
                                               : Vyr::Ptr< Xcvr::XcvrLaneConfig >();
      auto laneStatus = xcvrStatus ? xcvrStatus->laneStatus( std::to_string( lc->xcvrLane() ) )
                                   : Vyr::Ptr< Xcvr::XcvrLaneStatus >();
      auto laneConfig = xcvrLaneConfig ? xcvrLaneConfig->laneConfig( lc->xcvrLane() )
                                       : Vyr::Ptr< Xcvr::LaneConfig >();
      if ( !xcvrStatus || !laneStatus || !laneConfig ) {
         // The FRU configuration names a lane that the slot does not have
         // (yet): the lane is left out, and its fault bits stay clear.
         LTRACE( 0, "doStartManaging {} lane {} skipped: slot {} lane {} has no {}", intfId_.toString(),
                 intfLane, lc->xcvrSlot(), lc->xcvrLane(),
                 !xcvrStatus ? "transceiver status" : !laneStatus ? "lane status" : "lane configuration" );
         continue;
      }
      auto xc = xcvrConfigDir_ ? xcvrConfigDir_->xcvrConfig( xcvrStatus->name() ) : std::nullopt;
      populateLaneConfigLinkModeData( *laneConfig );
      bool enabled = false;
      if ( xc && *xc ) {
         enabled = getIntfEnabled( ( *xc )->extPhyPresent() );
      } else {
         LTRACE( 5, "doStartManaging {} xcvrConfig: NULL", intfId_.toString() );
      }
      laneStatusSmIs( intfLane, lc->xcvrLane(), laneStatus, laneConfig, xcvrStatus, lc->used(), enabled );
   }
   for ( std::uint32_t bit = 0; bit < size; ++bit ) {
      if ( laneStatusSm( static_cast< Xcvr::LaneId >( bit ) ) ) continue;
      txFaultSummary_->clearBit( bit );
      localFaultSummary_->clearBit( bit );
   }
   currentConfigId_ = config->id();
   managing_ = true;
   reportTxFault();
   reportLocalFault();
   handleEnabledStateLocal();
}

void EthIntfSm::doStopManaging() {
   LTRACE( 5, "doStopManaging {}", intfId_.toString() );
   laneStatusSmDelAll();
   txFaultSummaryDel();
   localFaultSummaryDel();
   currentConfigId_ = HXLM::FruSpeedConfigId::null();
   managing_ = false;
}

void EthIntfSm::populateLaneConfigLinkModeData( Xcvr::LaneConfig & laneConfig ) const {
   laneConfig.linkModeIs( ethIntfStatus_ ? ethIntfStatus_->linkMode() : 0 );
   laneConfig.startLaneIs( primaryLane_ );
   LTRACE( 6, "{} populateLaneConfigLinkModeData set laneConfig {} => linkMode: {}, startLane: {}",
           intfId_.toString(), laneConfig.name(), laneConfig.linkMode(), laneConfig.startLane() );
}

void EthIntfSm::findPrimaryLane() {
   LTRACE( 5, "findPrimaryLane {}", intfId_.toString() );
   // The lane manager creates a machine only for a grouping with lane 0 of
   // speed configuration 0.
   auto first = fruIntfConfig_ ? fruIntfConfig_->speedConfig( HXLM::FruSpeedConfigId( 0 ) )
                               : Vyr::Ptr< HXLM::XcvrFruSpeedConfig >();
   auto firstLane = first ? first->laneConfig( 0 ) : Vyr::Ptr< HXLM::XcvrFruLaneConfig >();
   if ( !firstLane ) return;
   primaryLane_ = firstLane->xcvrLane();
   primarySlotStatus_ = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::XcvrNewStatus >(
                                            xcvrStatusDir_->entityPtr( firstLane->xcvrSlot() ) )
                                       : Vyr::Ptr< Xcvr::XcvrNewStatus >();
   LTRACE( 6, "findPrimaryLane {} slot: {} lane: {}", intfId_.toString(), firstLane->xcvrSlot(),
           primaryLane_ );
}

void EthIntfSm::registerPhySeqStatusCb() {
   auto const & dir = xcvrEthPhyIntfSeqStatusCbDir_;
   if ( !dir ) return;
   auto const laneMgr = Moduvar::MultiLaneXcvrType::laneMgr;
   auto old = dir->xcvrEthPhyIntfSeqStatusCb( intfId_ );
   if ( !old ) {
      dir->xcvrEthPhyIntfSeqStatusCbIs( intfId_, laneMgr, this );
      return;
   }
   if ( old->xcvrType() == laneMgr && old->parentReactor() == this ) return;
   // Take the registration over. An earlier registrant other than an
   // interface machine (a QSFP controller in an adapter) stays reachable as
   // the adapter; an interface machine that is going away is no adapter.
   Vyr::PtrInterface * adapter =
      old->xcvrType() == laneMgr ? old->adapterReactor() : old->parentReactor();
   auto const & oldCopy = old->ethPhyIntfSeqStatusCopy();
   std::optional< PhySignalStatus > signal;
   if ( oldCopy ) signal = oldCopy->extPhySignalStatus();
   dir->xcvrEthPhyIntfSeqStatusCbDel( intfId_ );
   auto cb = dir->xcvrEthPhyIntfSeqStatusCbIs( intfId_, laneMgr, this );
   cb->adapterReactorIs( adapter );
   if ( signal ) cb->ethPhyIntfSeqStatusCopyIs( intfId_ )->extPhySignalStatusIs( *signal );
}

void EthIntfSm::handleInitialized() {
   LTRACE( 5, "void Vantrel::EthIntfSm::handleInitialized() {}", intfId_.toString() );
   VANTREL_ASSERT( mode() == SmMode::smModeNone, "initialised twice" );
   findPrimaryLane();
   handleMode();
   registerPhySeqStatusCb();
   initialized_ = true;
}

bool EthIntfSm::getIntfEnabled( bool extPhyPresent ) const {
   auto extSignal = PhySignalStatus::phySignalNotReady;
   if ( extPhyPresent && xcvrEthPhyIntfSeqStatusCbDir_ ) {
      auto cb = xcvrEthPhyIntfSeqStatusCbDir_->xcvrEthPhyIntfSeqStatusCb( intfId_ );
      if ( cb && cb->ethPhyIntfSeqStatusCopy() ) {
         extSignal = cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus();
         LTRACE( 5, "getIntfEnabled {} extPhyPresent: true extPhySignalStatus: {}", intfId_.toString(),
                 toString( extSignal ) );
      }
   }
   // During a hitless reload the PHY agents may not have republished yet:
   // unknown counts as ready then, so running lanes are not switched off.
   bool const lenient = xcvrAgentRelluReloadStatus_ && xcvrAgentRelluReloadStatus_->relluReloadUnderway();
   auto const phy = ethIntfStatus_ ? ethIntfStatus_->phySignalStatus()
                                   : PhySignalStatus::phySignalStatusUnknown;
   auto ready = [ lenient ]( PhySignalStatus s ) {
      return lenient ? s != PhySignalStatus::phySignalNotReady : s == PhySignalStatus::phySignalReady;
   };
   bool const enabled = ethIntfConfig_ && ethIntfConfig_->enabled();
   bool const result = enabled && ready( phy ) && ( !extPhyPresent || ready( extSignal ) );
   LTRACE( 0,
           "EthIntfSm {} -> treatUnknownAsReady: {}, phySignalStatus: {}, extPhyPresent: {}, "
           "extPhySignalStatus: {}, enabled: {} , final intfEnabled result: {}",
           intfId_.toString(), lenient, toString( phy ), extPhyPresent, toString( extSignal ), enabled,
           result );
   return result;
}

bool EthIntfSm::laneEnabled( Xcvr::XcvrNewStatus const & slotStatus ) const {
   auto cmis = dynamic_cast< Xcvr::CmisStatus const * >( &slotStatus );
   if ( cmis && cmis->cmisMediaType() == Xcvr::mediaTypePols ) {
      // A line-system module carries no client signal: only the
      // administrative state counts.
      return ethIntfConfig_ && ethIntfConfig_->enabled();
   }
   auto xc = xcvrConfigDir_ ? xcvrConfigDir_->xcvrConfig( slotStatus.name() ) : std::nullopt;
   if ( !xc || !*xc ) {
      // Without the slot's configuration the external-PHY arrangement is
      // unknown: the lane's transmitter stays off.
      LTRACE( 5, "handleEnabledStateLocal {} xcvrConfig: NULL", intfId_.toString() );
      VTRACE( laneMgrFlitlog(), 5, "handleEnabledStateLocal {} xcvrConfig: NULL", intfId_.toString() );
      return false;
   }
   return getIntfEnabled( ( *xc )->extPhyPresent() );
}

void EthIntfSm::handleEnabledStateLocal() {
   LTRACE( 5, "handleEnabledStateLocal {} enabled: {} phySignalStatus: {}", intfId_.toString(),
           ethIntfConfig_ && ethIntfConfig_->enabled(),
           ethIntfStatus_ ? toString( ethIntfStatus_->phySignalStatus() ) : std::string_view( "none" ) );
   for ( auto const & [ lane, sm ] : laneStatusSm_ ) {
      if ( !sm->xcvrStatus() ) continue;
      sm->intfEnabledIs( laneEnabled( *sm->xcvrStatus() ) );
   }
}

void EthIntfSm::handleRawPhyLinkStatus() {
   LTRACE( 5, "handleRawPhyLinkStatus {} status: {}", intfId_.toString(),
           ethIntfStatus_ ? toString( ethIntfStatus_->rawPhyLinkStatus() ) : std::string_view( "none" ) );
   for ( auto const & [ lane, sm ] : laneStatusSm_ ) {
      if ( sm->used() && sm->config() ) sm->config()->signalChangeInc();
   }
}

void EthIntfSm::handlePhyLinkModeCapabilities() {
   LTRACE( 5, "handlePhyLinkModeCapabilities {}", intfId_.toString() );
   doUpdateEthPhyIntfCapabilities( primarySlotStatus_, intfId_, ethIntfXcvrStatus_, primaryLane_,
                                   xcvrLaneMgrSm_ ? xcvrLaneMgrSm_->capabilitiesDir()
                                                  : Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir >(),
                                   intfCapabilities_ );
}

void EthIntfSm::handleXcvrPresence() {
   LTRACE( 5, "handleXcvrPresence {} presence: {}", intfId_.toString(),
           ethIntfXcvrStatus_ ? toString( ethIntfXcvrStatus_->xcvrPresence() ) : std::string_view( "none" ) );
   reportLocalFault();
   reportTxFault();
}

void EthIntfSm::handleDel() {
   LTRACE( 5, "void Vantrel::EthIntfSm::handleDel() {}", intfId_.toString() );
   // Only our own registration is withdrawn: a successor may already own it.
   auto const & dir = xcvrEthPhyIntfSeqStatusCbDir_;
   auto cb = dir ? dir->xcvrEthPhyIntfSeqStatusCb( intfId_ ) : nullptr;
   if ( cb && cb->parentReactor() == this ) Moduvar::doCleanupXcvrEpssCb( dir, intfId_ );
}

Vyr::Ptr< HXLM::XcvrFruSpeedConfig > EthIntfSm::getCurrentConfig() const {
   LTRACE( 5, "getCurrentConfig {}", intfId_.toString() );
   if ( currentConfigId_.isNull() || !fruIntfConfig_ ) return {};
   return fruIntfConfig_->speedConfig( currentConfigId_ );
}

Vyr::Ptr< LaneStatusSm > EthIntfSm::laneStatusSmIs( Xcvr::LaneId intfLane, Xcvr::LaneId xcvrLane,
                                                    Vyr::Ptr< Xcvr::XcvrLaneStatus const > const & status,
                                                    Vyr::Ptr< Xcvr::LaneConfig > const & config,
                                                    Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus,
                                                    bool used, bool intfEnabled ) {
   if ( auto sm = laneStatusSm( intfLane ) ) {
      Vyr::keepsHeld< Vyr::sameOrRefuse >(
         *sm, "laneStatusSm " + std::to_string( intfLane ) + " of " + intfId_.toString(), xcvrLane,
         status, config, xcvrStatus, used, intfEnabled );
      return sm;
   }
   auto sm = Vyr::make< LaneStatusSm >( intfLane, xcvrLane, status, config, xcvrStatus, used, this,
                                        intfEnabled );
   laneStatusSm_[ intfLane ] = sm;
   sm->hasNotificationActiveIs( true );
   return sm;
}

void EthIntfSm::laneStatusSmDel( Xcvr::LaneId intfLane ) {
   auto it = laneStatusSm_.find( intfLane );
   if ( it == laneStatusSm_.end() ) return;
   auto sm = it->second;
   laneStatusSm_.erase( it );
   sm->hasNotificationActiveIs( false );
   sm->ethIntfSmDel();
}

void EthIntfSm::laneStatusSmDelAll() {
   while ( !laneStatusSm_.empty() ) laneStatusSmDel( laneStatusSm_.begin()->first );
}

void EthIntfSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( configReactor_ ) configReactor_->hasNotificationActiveIs( on );
   if ( statusReactor_ ) statusReactor_->hasNotificationActiveIs( on );
   if ( xcvrStatusReactor_ ) xcvrStatusReactor_->hasNotificationActiveIs( on );
   for ( auto const & [ lane, sm ] : laneStatusSm_ ) sm->hasNotificationActiveIs( on );
}

// ---------------------------------------------------------------- faults

namespace {

Vyr::Ptr< Zumb::Bitmap > const & summaryIs( Vyr::Ptr< Zumb::Bitmap > & b, std::uint64_t id,
                                            std::uint32_t size, Zumb::HBitmap::BitState initial ) {
   if ( !b || b->id() != id || b->size() != size || b->initialState() != initial ) {
      b = Vyr::make< Zumb::Bitmap >( id, size, initial );
   }
   return b;
}

} // namespace

Vyr::Ptr< Zumb::Bitmap > const & EthIntfSm::txFaultSummaryIs( std::uint64_t id, std::uint32_t size,
                                                             Zumb::HBitmap::BitState initial ) {
   return summaryIs( txFaultSummary_, id, size, initial );
}

Vyr::Ptr< Zumb::Bitmap > const & EthIntfSm::localFaultSummaryIs( std::uint64_t id, std::uint32_t size,
                                                                Zumb::HBitmap::BitState initial ) {
   return summaryIs( localFaultSummary_, id, size, initial );
}

void EthIntfSm::updateTxFault( bool fault, Xcvr::LaneId intfLane ) {
   LTRACE( 5, "updateTxFault {} Lane:{} Fault:{} init:{}", intfId_.toString(), intfLane, fault,
           initialized_ );
   VANTREL_ASSERT( txFaultSummary(), "lane update while not managing" );
   if ( fault ) txFaultSummary_->setBit( intfLane );
   else txFaultSummary_->clearBit( intfLane );
   reportTxFault();
}

void EthIntfSm::updateLocalFault( bool fault, Xcvr::LaneId intfLane ) {
   LTRACE( 5, "updateLocalFault {}:{} :{} init:{}", intfId_.toString(), intfLane, fault, initialized_ );
   VANTREL_ASSERT( localFaultSummary(), "lane update while not managing" );
   if ( fault ) localFaultSummary_->setBit( intfLane );
   else localFaultSummary_->clearBit( intfLane );
   reportLocalFault();
}

void EthIntfSm::reportTxFault() {
   LTRACE( 5, "reportTxFault {}", intfId_.toString() );
   auto const & xs = ethIntfXcvrStatus_;
   if ( !xs ) return;
   using S = Interface::TxFaultStatus;
   S next;
   std::string_view text, fast;
   if ( xs->xcvrPresence() == Interface::XcvrPresence::xcvrPresent ) {
      if ( !managing_ ) return;
      VANTREL_ASSERT( txFaultSummary(), "managing without a tx fault summary" );
      bool const fault = txFaultSummary_->numBitsInSetState() > 0;
      LTRACE( 6, "reportTxFault txFault: {}", fault );
      next = fault ? S::txFaultDetected : S::txFaultNotDetected;
      text = fault ? " tx fault detected" : " tx fault not detected";
      fast = fault ? "TXFAULT now true on " : "TXFAULT now false on ";
   } else {
      next = S::txFaultUnknown;
      text = " xcvr not present - tx fault unknown";
      fast = "TXFAULT now unknown on ";
   }
   if ( xs->txFaultStatus() == next ) return;
   LTRACE( 4, "{}{}", intfId_.toString(), text );
   VTRACE( laneMgrFlitlog(), 4, "{}{}", fast, intfId_.toString() );
   xs->txFaultStatusIs( next );
   xs->txFaultStatusChangeTimeIs( Vyr::System::currentTime() );
   xs->txFaultStatusChangesIs( xs->txFaultStatusChanges() + 1 );
}

void EthIntfSm::reportLocalFault() {
   LTRACE( 5, "reportLocalFault {}", intfId_.toString() );
   auto const & xs = ethIntfXcvrStatus_;
   if ( !xs ) return;
   using S = Interface::LocalFaultStatus;
   S next;
   std::string_view text, fast;
   if ( xs->xcvrPresence() == Interface::XcvrPresence::xcvrPresent ) {
      if ( !managing_ ) return;
      VANTREL_ASSERT( localFaultSummary(), "managing without a local fault summary" );
      bool const fault = localFaultSummary_->numBitsInSetState() > 0;
      next = fault ? S::localFaultDetected : S::localFaultNotDetected;
      text = fault ? " local fault detected" : " local fault not detected";
      fast = fault ? "RXLOS now true on " : "RXLOS now false on ";
   } else {
      next = S::localFaultUnknown;
      text = " xcvr not present - local fault unknown";
      fast = "RXLOS now unknown on ";
   }
   if ( xs->localFaultStatus() == next ) return;
   LTRACE( 4, "{}{}", intfId_.toString(), text );
   VTRACE( laneMgrFlitlog(), 4, "{}{}", fast, intfId_.toString() );
   xs->localFaultStatusIs( next );
   xs->localFaultStatusChangeTimeIs( Vyr::System::currentTime() );
   xs->localFaultStatusChangesIs( xs->localFaultStatusChanges() + 1 );
}


// ======================================================================
// Speed-group reconfiguration
// ======================================================================

std::optional< HXLM::PortSpeed > linkModeToSpeed( Interface::EthLinkMode linkMode ) {
   LTRACE( 5, "linkModeToSpeed linkMode: {}", linkMode );
   // Port speed by link mode, for link modes 1 to 26; 0xFF: no port speed.
   static constexpr std::uint8_t table[] = {
      0xFF,                    // 0 unknown
      0,  8,  2,  2,  2,  2,   // 1 - 6
      3,  3,  6,  7,  8,  9,   // 7 - 12
      12, 10, 13, 14, 15, 16,  // 13 - 18
      17, 19, 18, 20,          // 19 - 22
      2,  2,  2,  2,           // 23 - 26
   };
   if ( linkMode < std::size( table ) ) {
      if ( table[ linkMode ] == 0xFF ) return std::nullopt;
      return table[ linkMode ];
   }
   if ( linkMode <= 32 ) {
      LTRACE( 0, "linkModeToSpeed Received unexpected non-standard mode: {}", linkMode );
      return std::nullopt;
   }
   return 0;
}

// ======================================================================
// EthIntfSm: target configuration and link-mode changes
// ======================================================================

Vyr::Ptr< HXLM::XcvrFruSpeedConfig > EthIntfSm::getTargetConfig() const {
   auto const statusMode = ethIntfStatus_ ? ethIntfStatus_->linkMode() : Interface::EthLinkMode( 0 );
   auto const configMode = ethIntfConfig_ ? ethIntfConfig_->linkMode() : Interface::EthLinkMode( 0 );
   LTRACE( 5, "getTargetConfig {} ePIS linkMode {} ePIC linkMode {}", intfId_.toString(), statusMode,
           configMode );
   if ( !fruIntfConfig_ ) return {};
   auto const speed = linkModeToSpeed( statusMode != 0 ? statusMode : configMode );
   // A link mode without a port speed is served like a speed that no
   // grouping lists: by speed configuration 0.
   Vyr::Ptr< HXLM::XcvrFruSpeedConfig > result;
   if ( speed ) {
      for ( auto const & [ id, sc ] : fruIntfConfig_->speedConfigMap() ) {
         if ( sc->supportedSpeed( *speed ) ) result = sc;
      }
   }
   if ( !result ) result = fruIntfConfig_->speedConfig( HXLM::FruSpeedConfigId( 0 ) );
   return result;
}

void EthIntfSm::handleLinkModeStatus() {
   LTRACE( 5, "handleLinkModeStatus {}", intfId_.toString() );
   auto theConfig = getTargetConfig();
   if ( !theConfig ) {
      LTRACE( 0, "handleLinkModeStatus {}: no speed configuration", intfId_.toString() );
      return;
   }
   if ( currentConfigId_ == theConfig->id() || mode_ != SmMode::smModeActive ) {
      for ( auto const & [ lane, sm ] : laneStatusSm_ ) {
         if ( sm->config() ) populateLaneConfigLinkModeData( *sm->config() );
      }
      return;
   }
   if ( xcvrLaneMgrSm_ ) xcvrLaneMgrSm_->doMaybeReconfigureInterface( intfId_ );
}

} // namespace Vantrel
