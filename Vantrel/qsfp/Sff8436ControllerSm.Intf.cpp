// The QSFP controller and the Ethernet interfaces over its lanes: the lane
// bookkeeping, the transmitter lane map that follows the interfaces, the
// per-interface transceiver status, the transceiver enable and a warm
// take-over of the counters and lane flags.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/agent/XcvrAssert.h"
#include "Xcvr/CmisEeprom.h"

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
      intfStatusReactorIs( intfStatusReactor_, h_.xcvrStatus, phy, eixs, lane, this,
                           MultiLaneXcvrType::sff8436, caps );
      auto cfg = h_.ethIntfConfigDir
                    ? Vyr::ptrCast< Interface::EthPhyIntfConfig const >( h_.ethIntfConfigDir->entityPtr( intfName ) )
                    : Vyr::Ptr< Interface::EthPhyIntfConfig const >();
      if ( cfg ) intfConfigReactorIs( intfConfigReactor_, cfg, this, MultiLaneXcvrType::sff8436 );
      if ( auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir ) {
         // A controller of the slot's previous generation, retired but not
         // yet released, may still hold the interface: this one takes over.
         auto held = dir->xcvrEthPhyIntfSeqStatusCb( id );
         if ( held && held->parentReactor() != this && held->xcvrType() == MultiLaneXcvrType::sff8436 ) {
            doCleanupXcvrEpssCb( dir, id );
         }
         dir->xcvrEthPhyIntfSeqStatusCbIs( id, MultiLaneXcvrType::sff8436, this );
      }
      VTRACE( tr, 7, "name:{} lane:{}", intfName, unsigned( lane ) );
      qsfpLaneIs( intfName, lane );
      ethNameIs( lane, intfName );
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
      }
   }
   intfConfigReactor_.clear();
   intfStatusReactor_.clear();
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
    case S::doWriteEnableExtension:
      VTRACE( tr, 5, "{} handleEnabledStateLocal ignored by the transmitter-disable extension", name() );
      break;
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
   VTRACE( tr, 5, "In  handlePhySignalStatus {} st:{}", name(), toString( ctrlState() ) );
   handleEnabledStateLocal( intf );
   VTRACE( tr, 6, "Out handlePhySignalStatus {}", name() );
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

// A lane's transmitter is on only for an interface that is administratively
// enabled, whose PHY (and external PHY) signal is not reported not ready, on
// a module the transceiver state enables. An interface covers the lanes its
// link mode runs on; with no forced link mode it covers its lanes up to the
// next interface's first lane.
std::uint8_t QsfpPlusCtrlSm::generateLaneEnabledMap() const {
   using P = Interface::PhySignalStatus;
   std::uint8_t map = 0x0F;
   bool const epPresent = h_.xcvrConfig && h_.xcvrConfig->extPhyPresent();
   auto const & names = ethNameMap();
   for ( auto it = names.begin(); it != names.end(); ++it ) {
      auto const lane = it->first;
      if ( lane > 3 ) continue;
      Quilo::IntfId const id( it->second );
      auto const * cfg = intfConfigReactor( id );
      auto const * sr = intfStatusReactor( id );
      auto const * config = cfg ? cfg->ethPhyIntfConfigInput() : nullptr;
      bool const adminEn = config && config->enabled();
      P const pss = sr && sr->ethPhyIntfStatus() ? sr->ethPhyIntfStatus()->phySignalStatus()
                                                 : P::phySignalStatusUnknown;
      P const epss = extPhySignalStatus( id, epPresent );
      bool const acceptable = pss != P::phySignalNotReady && epss != P::phySignalNotReady;
      bool const en = adminEn && acceptable && qsfpPlusEnabled();
      VTRACE( tr, 8,
              "{} lane {} adminEn: {} qen: {} treatPssUnknownAsNotReady: {} pss: {} epPresent: {} epss: {} "
              "enResult: {}",
              it->second, unsigned( lane ), adminEn, qsfpPlusEnabled(), false, toString( pss ), epPresent,
              toString( epss ), en );
      unsigned width = 0;
      if ( config ) {
         width = Interface::EthTypesApi::laneCountNumber(
            Interface::EthTypesApi::linkModeToEthLaneCount( config->linkMode() ) );
      }
      if ( width == 0 ) {
         auto next = std::next( it );
         width = ( next == names.end() ? 4u : std::min< unsigned >( next->first, 4u ) ) - lane;
      }
      for ( unsigned l = lane; l < lane + width && l < 4; ++l ) {
         if ( en ) map = static_cast< std::uint8_t >( map & ~( 1u << l ) );
      }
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
      VANTREL_ASSERT( sr, "intfStatusReactor( intfId )" );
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
      doUpdateAutonegState( 0, los, 0, cfg, sr->ethPhyIntfStatus(), an );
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
