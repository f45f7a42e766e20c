// The QSFP controller and the Ethernet interfaces over its lanes: the lane
// bookkeeping, the transmitter lane map that follows the interfaces, the
// per-interface transceiver status, the transceiver enable and a warm
// take-over of the counters and lane flags.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Xcvr/CmisEeprom.h"

#include <array>
#include <map>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );
using S = QsfpCtrlState;

} // namespace

// ---------------------------------------------------------------- reactors
// One configuration and one status reactor per interface of the slot's
// transceiver configuration, in lane order; an interface without a PHY status
// is skipped.
void QsfpPlusCtrlSm::doCreateIntfReactors() {
   std::uint8_t count = 0;
   if ( !h_.xcvrConfig ) return;
   for ( auto const & [ lane, intfName ] : h_.xcvrConfig->intfNameMap() ) {
      Quilo::IntfId const id( intfName );
      auto phy = h_.ethIntfStatusDir
                    ? Vyr::ptrCast< Interface::EthPhyIntfStatus const >( h_.ethIntfStatusDir->entityPtr( intfName ) )
                    : Vyr::Ptr< Interface::EthPhyIntfStatus const >();
      if ( !phy ) {
         VTRACE( tr, 0, "{} interface {} has no PHY status; skipped", name(), intfName );
         continue;
      }
      Vyr::Ptr< Interface::Capabilities::InputCapabilities > caps;
      if ( h_.capabilitiesDir ) caps = Interface::Capabilities::intfCapabilitiesIs( *h_.capabilitiesDir, id, true );
      if ( h_.phyAutonegStatusDir ) Interface::Autoneg::phyAutonegStatusIs( *h_.phyAutonegStatusDir, id );
      auto eixs = h_.intfXcvrStatusDir
                     ? Vyr::ptrCast< Interface::EthIntfXcvrStatus >( h_.intfXcvrStatusDir->entityPtr( intfName ) )
                     : Vyr::Ptr< Interface::EthIntfXcvrStatus >();
      // Counted before and after: a reactor made forwards to the handlers
      // while it is being entered.
      ++intfReactorChanges_;
      intfStatusReactorIs( intfStatusReactor_, h_.xcvrStatus, phy, eixs, lane, this,
                           MultiLaneXcvrType::sff8436, caps );
      ++intfReactorChanges_;
      auto cfg = h_.ethIntfConfigDir
                    ? Vyr::ptrCast< Interface::EthPhyIntfConfig const >( h_.ethIntfConfigDir->entityPtr( intfName ) )
                    : Vyr::Ptr< Interface::EthPhyIntfConfig const >();
      if ( cfg ) {
         ++intfReactorChanges_;
         intfConfigReactorIs( intfConfigReactor_, cfg, this, MultiLaneXcvrType::sff8436 );
         ++intfReactorChanges_;
      }
      if ( auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir ) {
         // A controller of the slot's previous generation, retired but not
         // yet released, may still hold the interface: this one takes over.
         auto held = dir->xcvrEthPhyIntfSeqStatusCb( id );
         if ( held && held->parentReactor() != this && held->xcvrType() == MultiLaneXcvrType::sff8436 ) {
            doCleanupXcvrEpssCb( dir, id );
            held = nullptr;
         }
         if ( held && held->parentReactor() != this ) {
            // Nested in another controller's cage (a QSFP module in a CMIS
            // cage): the slot's owner holds the registration, and this
            // controller receives its callbacks beside it.
            held->adapterReactorIs( this );
         } else {
            dir->xcvrEthPhyIntfSeqStatusCbIs( id, MultiLaneXcvrType::sff8436, this );
         }
      }
      VTRACE( tr, 7, "name:{} lane:{}", intfName, unsigned( lane ) );
      qsfpLaneIs( intfName, lane );
      ethNameIs( lane, intfName );
      ++intfNameChanges_;
      ++count;
   }
   laneCountIs( count );
}

void QsfpPlusCtrlSm::doDeleteIntfReactors() {
   for ( auto & [ id, r ] : intfConfigReactor_ ) {
      r->vyrDoZombieReactors( true );
      r->parentReactorIs( nullptr );
   }
   for ( auto & [ id, r ] : intfStatusReactor_ ) r->vyrDoZombieReactors( true );
   if ( h_.xcvrEthPhyIntfSeqStatusCbDir ) {
      // Only this controller's own registrations.
      for ( auto const & [ lane, intfName ] : ethNameMap() ) {
         Quilo::IntfId const id( intfName );
         auto held = h_.xcvrEthPhyIntfSeqStatusCbDir->xcvrEthPhyIntfSeqStatusCb( id );
         if ( held && held->parentReactor() == this ) doCleanupXcvrEpssCb( h_.xcvrEthPhyIntfSeqStatusCbDir, id );
         else if ( held && held->adapterReactor() == this ) held->adapterReactorIs( nullptr );
      }
   }
   intfConfigReactor_.clear();
   intfStatusReactor_.clear();
   ++intfReactorChanges_;
}

IntfConfigReactor * QsfpPlusCtrlSm::intfConfigReactor( Quilo::IntfId const & id ) const {
   auto it = intfConfigReactor_.find( id );
   return it == intfConfigReactor_.end() ? nullptr : it->second.get();
}

IntfStatusReactor * QsfpPlusCtrlSm::intfStatusReactor( Quilo::IntfId const & id ) const {
   auto it = intfStatusReactor_.find( id );
   return it == intfStatusReactor_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- lane enable
void QsfpPlusCtrlSm::handleEnabledStateLocal( Quilo::IntfId const & intf ) {
   if ( !initialized() ) return;
   // A module owed its extra reset after a good signal is reset instead; the
   // reset's bring-up writes the map.
   if ( qsfpResetCtrlSm_ && qsfpResetCtrlSm_->doMaybeQsfpReset() ) return;
   VTRACE( tr, 5, "handleEnabledStateLocal intf: {} has laneEnabledMap {} and configuredLaneMap {}",
           intf.toString(), unsigned( laneEnabledMap() ), unsigned( configuredLaneMap() ) );
   configuredLaneMapIs( generateLaneEnabledMap() );
   if ( configuredLaneMap() == laneEnabledMap() ) {
      if ( ctrlState() == S::operating ) doProcessOutstandingEvents();
      return;
   }
   VTRACE( tr, 1, "{} has lane changes 0x{:x}", name(), unsigned( configuredLaneMap() ) );
   switch ( ctrlState() ) {
    case S::operating:
      doChangeState( S::operatingWriteControl );
      laneEnabledMapIs( configuredLaneMap() );
      doWriteEnablePorts();
      break;
    case S::doWriteEnableExtension: qsfpTxDisableExtensionIgnore( "handleEnabledStateLocal" ); break;
    default: break;  // written once the controller is back in operating
   }
}

void QsfpPlusCtrlSm::handleLinkLocal( Quilo::IntfId const & intf ) {
   if ( !initialized() ) return;
   VTRACE( tr, 5, "handleLinkLocal intf:{}", intf.toString() );
   handleEnabledStateLocal( intf );
}

void QsfpPlusCtrlSm::handlePhySignalStatus( Quilo::IntfId const & intf ) {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handlePhySignalStatus" );
   handleEnabledStateLocal( intf );
}

Interface::PhySignalStatus QsfpPlusCtrlSm::extPhySignalStatus( Quilo::IntfId const & intf,
                                                              bool extPhyPresent ) const {
   using P = Interface::PhySignalStatus;
   char const * sig = "QsfpPlusCtrlSm::extPhySignalStatus";
   if ( !extPhyPresent ) {
      VTRACE( tr, 7, "{} intf {} extPhyPresent is False; return Ready ", sig, intf.toString() );
      return P::phySignalReady;
   }
   auto cb = h_.xcvrEthPhyIntfSeqStatusCbDir ? h_.xcvrEthPhyIntfSeqStatusCbDir->xcvrEthPhyIntfSeqStatusCb( intf )
                                             : Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb >();
   if ( cb && cb->ethPhyIntfSeqStatusCopy() ) {
      auto v = cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus();
      VTRACE( tr, 7, "{} intf {} extPhyPresent is True   extPhyIntfStatus {}", sig, intf.toString(), toString( v ) );
      return v;
   }
   VTRACE( tr, 7, "{} intf {} extPhyIntfStatus is undefined; return Unknown ", sig, intf.toString() );
   return P::phySignalStatusUnknown;
}

// The transmitter-disable map byte 86 should hold (a set bit disables that
// lane). An interface's lanes are on only while it is administratively
// enabled, its PHY and external PHY do not report the signal not ready, and
// the transceiver state enables the module. The lanes an interface owns:
//  - at lane 0, all four when its link mode or PHY speed is a four-lane one
//    its PHY can run (40G: 11 or speed 8; 100G: 14 or speed 10; 200G: 18 or
//    speed 11); the map is then all on or all off;
//  - at lanes 0 and 2, two when it runs 50G (12) or 100G (16) over two
//    lanes and its PHY can;
//  - otherwise its own lane, and the lanes after it up to the next
//    interface as far as its link mode reaches (to the end of the module
//    when its link mode names no lane count).
// A lane no interface owns keeps its transmitter off, and so does the lane
// of an interface whose configuration or PHY status the controller lacks.
// While the reset after a good signal is owed, every transmitter stays off.
std::uint8_t QsfpPlusCtrlSm::generateLaneEnabledMap() const {
   constexpr std::uint8_t allOff = 0x0F;
   // A line-system module's stages follow the line-system configuration.
   if ( lineSystemModule() ) return generateQsfpLsLaneEnabledMap();
   if ( goodSignalResetPending() ) {
      auto first = ethName( 0 );
      VTRACE( tr, 5, "{} is waiting for extra reset", first ? *first : std::string() );
      return allOff;
   }
   return intfLaneEnabledMap();
}

// The interfaces by their first lane: those with reactors, and those the
// configuration names without (their lanes stay off); the names stay where
// they are, since this runs on every poll.
std::array< std::string const *, 4 > QsfpPlusCtrlSm::laneMapStarts() const {
   std::array< std::string const *, 4 > starts{};
   for ( auto const & [ lane, n ] : ethNameMap() ) {
      if ( lane < 4 && !n.empty() && !starts[ lane ] ) starts[ lane ] = &n;
   }
   if ( h_.xcvrConfig ) {
      for ( auto const & [ lane, n ] : h_.xcvrConfig->intfNameMap() ) {
         if ( lane < 4 && !n.empty() && !starts[ lane ] ) starts[ lane ] = &n;
      }
   }
   return starts;
}

std::uint8_t QsfpPlusCtrlSm::intfLaneEnabledMap() const {
   using P = Interface::PhySignalStatus;
   constexpr std::uint8_t allOff = 0x0F;
   bool const epPresent = h_.xcvrConfig && h_.xcvrConfig->extPhyPresent();
   // Unknown PHY signal passes, only "not ready" holds a transmitter back;
   // with the slot configured to treat unknown as not ready both signals
   // must be ready, but never during a hitless reload (the PHYs have not
   // reported yet and the transmitters already run).
   bool const treatUnknownAsNotReady =
      !relluReloadUnderway() && h_.xcvrConfig && h_.xcvrConfig->treatPssUnknownAsNotReady();
   auto const starts = laneMapStarts();
   auto can = []( Interface::EthPhyIntfStatus const * phy, unsigned mode ) {
      return phy && ( phy->phyLinkModeCapabilities() & ( std::uint64_t( 1 ) << mode ) );
   };
   std::uint8_t map = 0;
   bool ownerEnabled = false;  // the interface that owns the lanes up to ownerEnd
   unsigned ownerEnd = 0;
   for ( unsigned n = 0; n < 4; ) {
      auto const bit = static_cast< std::uint8_t >( 1u << n );
      std::string const * start = starts[ n ];
      if ( !start ) {
         if ( !( ownerEnabled && n < ownerEnd ) ) map = static_cast< std::uint8_t >( map | bit );
         ++n;
         continue;
      }
      Quilo::IntfId const id( *start );
      auto const * cr = intfConfigReactor( id );
      auto const * sr = intfStatusReactor( id );
      auto const * config = cr ? cr->ethPhyIntfConfigInput() : nullptr;
      auto const * phy = sr ? sr->ethPhyIntfStatus().ptr() : nullptr;
      bool en = false;
      Interface::EthLinkMode mode = 0;
      if ( !config || !phy ) {
         VTRACE( tr, 5, "{} lane {}: interface {} has no {}; its lanes stay off", name(), n, *start,
                 !config ? "configuration" : "PHY status" );
      } else {
         mode = config->linkMode();
         P const pss = phy->phySignalStatus();
         P const epss = extPhySignalStatus( id, epPresent );
         bool const good = treatUnknownAsNotReady
                              ? pss == P::phySignalReady && epss == P::phySignalReady
                              : pss != P::phySignalNotReady && epss != P::phySignalNotReady;
         en = config->enabled() && good && qsfpPlusEnabled();
         VTRACE( tr, 8,
                 "{} lane {} adminEn: {} qen: {} treatPssUnknownAsNotReady: {} pss: {} epPresent: {} epss: {} "
                 "enResult: {}",
                 *start, n, config->enabled(), qsfpPlusEnabled(), treatUnknownAsNotReady, toString( pss ),
                 epPresent, toString( epss ), en );
      }
      if ( n == 0 && phy ) {
         auto const speed = phy->speed();
         if ( ( ( mode == 11 || speed == 8 ) && can( phy, 11 ) ) || ( ( mode == 14 || speed == 10 ) && can( phy, 14 ) ) ||
              ( ( mode == 18 || speed == 11 ) && can( phy, 18 ) ) ) {
            return en ? 0x00 : allOff;
         }
      }
      if ( ( n == 0 || n == 2 ) && ( ( mode == 12 && can( phy, 12 ) ) || ( mode == 16 && can( phy, 16 ) ) ) ) {
         if ( !en ) map = static_cast< std::uint8_t >( map | bit | ( bit << 1 ) );
         ownerEnabled = en;
         ownerEnd = n + 2;
         n += 2;
         continue;
      }
      if ( !en ) map = static_cast< std::uint8_t >( map | bit );
      unsigned const width =
         Interface::EthTypesApi::laneCountNumber( Interface::EthTypesApi::linkModeToEthLaneCount( mode ) );
      ownerEnabled = en;
      ownerEnd = width ? n + width : 4;
      ++n;
   }
   return map;
}

// Everything the map of the interfaces reads is as the record found it: the
// same interface names, reactors and reactor inputs, reload state and
// transceiver enable, and no change heard of the slot's configuration or of
// an interface's configuration or PHY status.
bool QsfpPlusCtrlSm::laneMapAsRecorded() const {
   auto const & r = laneMapRecord_;
   if ( !r.valid || r.reactorChanges != intfReactorChanges_ || r.intfNameChanges != intfNameChanges_ ||
        r.enabled != qsfpPlusEnabled() || r.relluReload != relluReloadUnderway() ) {
      return false;
   }
   if ( h_.xcvrConfig && ( !r.configChanged || r.configChanged->changed() ) ) return false;
   for ( auto const & s : r.starts ) {
      if ( s.configReactor && s.configReactor->ethPhyIntfConfigInput() != s.config ) return false;
      if ( s.statusReactor && s.statusReactor->ethPhyIntfStatus().ptr() != s.phy ) return false;
      if ( ( s.configChanged && s.configChanged->changed() ) || ( s.phyChanged && s.phyChanged->changed() ) ) {
         return false;
      }
   }
   return true;
}

// The map made again only when the record does not stand. It is not kept
// while its traces are on (they are written by making it), with an external
// PHY (its signal is not watched) or for an interface whose link mode may
// come from a parent configuration.
std::uint8_t QsfpPlusCtrlSm::pollLaneEnabledMap() {
   // A line system's stages and the owed reset are not recorded.
   if ( lineSystemModule() || goodSignalResetPending() ) return generateLaneEnabledMap();
   bool const traced = tr.enabled( 5 );
   if ( !traced && laneMapAsRecorded() ) return laneMapRecord_.map;
   auto & r = laneMapRecord_;
   r.valid = false;
   bool keep = !traced && !( h_.xcvrConfig && h_.xcvrConfig->extPhyPresent() );
   if ( keep ) {
      // Every watcher is lowered before the map is made: a change from now
      // on raises it again.
      auto const watch = []( std::unique_ptr< Vantrel::AttributeChangeFlag > & f, Vyr::PtrInterface const * o ) {
         Vantrel::watchedBy( f, o, {} );
         if ( f ) f->changedIs( false );
      };
      r.reactorChanges = intfReactorChanges_;
      r.intfNameChanges = intfNameChanges_;
      r.enabled = qsfpPlusEnabled();
      r.relluReload = relluReloadUnderway();
      watch( r.configChanged, h_.xcvrConfig.ptr() );
      auto const starts = laneMapStarts();
      for ( unsigned n = 0; n < 4; ++n ) {
         auto & s = r.starts[ n ];
         IntfConfigReactor const * cr = nullptr;
         IntfStatusReactor const * sr = nullptr;
         if ( starts[ n ] ) {
            Quilo::IntfId const id( *starts[ n ] );
            cr = intfConfigReactor( id );
            sr = intfStatusReactor( id );
         }
         s.configReactor = cr;
         s.statusReactor = sr;
         s.config = cr ? cr->ethPhyIntfConfigInput() : nullptr;
         s.phy = sr ? sr->ethPhyIntfStatus().ptr() : nullptr;
         if ( s.config && s.config->parentConfig() ) keep = false;
         watch( s.configChanged, s.config );
         watch( s.phyChanged, s.phy );
      }
   }
   std::uint8_t const map = intfLaneEnabledMap();
   if ( keep ) {
      r.map = map;
      r.valid = true;
   }
   return map;
}

void QsfpPlusCtrlSm::doConfigureLaneMap() {
   for ( auto const & [ lane, intfName ] : ethNameMap() ) handleEnabledStateLocal( Quilo::IntfId( intfName ) );
   // A slot without interfaces keeps every transmitter off.
   if ( ethNameMap().empty() ) configuredLaneMapIs( generateLaneEnabledMap() );
}

// ---------------------------------------------------------------- enable, publishing
void QsfpPlusCtrlSm::handleDisableEnabled() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleDisableEnabled" );
   auto const & st = *h_.xcvrStatus;
   VTRACE( tr, 7, "{} Status:genId={} Status:xcvrEn={}", name(), st.generationId(),
           unsigned( st.xcvrState().state ) );
   if ( ctrlState() == S::sfpMode ) return;
   qsfpPlusEnabledIs( st.xcvrState().state != 0 );
   if ( !qsfpPlusEnabled() ) return;
   if ( ctrlState() == S::disabledWritable ) {
      doChangeState( S::operating );
   } else if ( ctrlState() == S::disabled ) {
      doChangeState( S::monitoring );
   } else {
      return;
   }
   doUpdateLodestoreStatus();
   pendingInterruptIs( true );
   VTRACE( tr, 9, "Pending Interrupt T: Read Status {}", name() );
   doProcessOutstandingEvents();
}

void QsfpPlusCtrlSm::doUpdateEthIntfStatus( bool present ) {
   VTRACE( tr, 1, "Updating eth intf- xcvr {}present. {}", present ? "" : "not ", name() );
   if ( !h_.config ) return;
   auto const & st = *h_.xcvrStatus;
   for ( auto const & [ link, intfName ] : h_.config->linkMap() ) {
      Quilo::IntfId const id( intfName );
      auto * sr = intfStatusReactor( id );
      auto * cr = intfConfigReactor( id );
      if ( !sr ) {
         // An interface of the link map without a PHY status has no reactors.
         VTRACE( tr, 1, "{} interface {} has no status reactor; its status is left alone", name(), intfName );
         continue;
      }
      auto const & eixs = sr->ethIntfXcvrStatus();
      double const t = now();
      if ( eixs ) {
         eixs->xcvrTypeIs( st.mediaTypeString() );
         if ( !present ) {
            eixs->mediaFecStandardDelAll();
            eixs->xcvrPresenceIs( Interface::XcvrPresence::xcvrNotPresent );
         }
         eixs->localFaultStatusIs( present ? Interface::LocalFaultStatus::localFaultNotDetected
                                           : Interface::LocalFaultStatus::localFaultUnknown );
         eixs->localFaultStatusChangeTimeIs( t );
         eixs->localFaultStatusChangesIs( eixs->localFaultStatusChanges() + 1 );
         eixs->txFaultStatusIs( present ? Interface::TxFaultStatus::txFaultNotDetected
                                        : Interface::TxFaultStatus::txFaultUnknown );
         eixs->txFaultStatusChangeTimeIs( t );
         eixs->txFaultStatusChangesIs( eixs->txFaultStatusChanges() + 1 );
      }
      std::uint8_t lane = present ? qsfpLane( intfName ).value_or( 0 ) : 0;
      VANTREL_ASSERT( lane < 32, "lane < sizeInBits" );
      Vyr::Ptr< Interface::Capabilities::InputCapabilities > caps;
      if ( h_.capabilitiesDir ) caps = Interface::Capabilities::intfCapabilities( *h_.capabilitiesDir, id );
      doUpdateEthPhyIntfCapabilities( h_.xcvrStatus, id, eixs, lane, h_.capabilitiesDir, caps );
      Vyr::Ptr< Interface::Autoneg::PhyAutonegStatus > an;
      if ( h_.phyAutonegStatusDir ) an = Interface::Autoneg::phyAutonegStatus( *h_.phyAutonegStatusDir, id );
      bool const los = present && ( rxLos() & ( 1u << qsfpLane( intfName ).value_or( 0 ) ) );
      Vyr::Ptr< Interface::EthPhyIntfConfig const > cfg( cr ? cr->ethPhyIntfConfigInput() : nullptr );
      doUpdateAutonegState( st.mediaTypeCode(), los, 0, cfg, sr->ethPhyIntfStatus(), an );
      if ( present && eixs ) eixs->xcvrPresenceIs( Interface::XcvrPresence::xcvrPresent );
   }
}

// A module taken over after an agent restart: the transceiver enable, the
// module counters and each lane's counters and flags as the last agent
// published them.
void QsfpPlusCtrlSm::doUpdateLocalState() {
   handleDisableEnabled();
   auto const & st = *h_.xcvrStatus;
   auto const & ent = st.xcvrStatsEnt();
   VANTREL_ASSERT( ent, "xcvrStatsEnt()" );
   presenceCountIs( ent->presenceChanges() );
   lastPresenceChangeIs( ent->lastPresenceChange() );
   badEepromChecksumEventsIs( ent->badEepromChecksumEvents() );
   lastBadEepromChecksumEventIs( ent->lastBadEepromChecksumEvent() );
   std::uint8_t los = 0, fault = 0;
   eventCountersChanged();
   for ( std::uint8_t lane = 0; lane < 4; ++lane ) {
      auto ls = st.laneStats( lane );
      if ( ls ) {
         if ( ls->rxLos ) {
            los = static_cast< std::uint8_t >( los | ( 1u << lane ) );
            VTRACE( tr, 7, "Recover RX_LOS status on lane {}. Mask is: {}", unsigned( lane ), unsigned( los ) );
         }
         rxLosEventsIs( lane, ls->rxLosEvents );
         lastRxLosEventIs( lane, ls->lastRxLosEvent );
         rxLosEventsSinceInsertionIs( lane, ls->rxLosEventsSinceInsertion );
         if ( ls->txFault ) {
            fault = static_cast< std::uint8_t >( fault | ( 1u << lane ) );
            VTRACE( tr, 7, "Recover TX_FAULT status on lane {}. Mask is: {}", unsigned( lane ), unsigned( fault ) );
         }
      } else {
         rxLosEventsIs( lane, 0 );
         lastRxLosEventIs( lane, 0 );
         rxLosEventsSinceInsertionIs( lane, 0 );
      }
      txFaultEventsIs( lane, ls ? ls->txFaultEvents : 0 );
      lastTxFaultEventIs( lane, ls ? ls->lastTxFaultEvent : 0 );
      txFaultEventsSinceInsertionIs( lane, ls ? ls->txFaultEventsSinceInsertion : 0 );
   }
   rxLosIs( los );
   txFaultIs( fault );
   VTRACE( tr, 7, "Saving acquired state: rxLos={} txFault={}", unsigned( rxLos() ), unsigned( txFault() ) );
}

} // namespace Moduvar
