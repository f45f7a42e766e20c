// The CFP2 controller's status decoding and event statistics, its
// interfaces (lane map, per-interface transceiver status, error-disable),
// its command-line configuration and the operations reachable by name.
#include "Vantrel/cfp2/Cfp2Internal.h"

#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/status/XcvrUtil.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const & tr = Cfp2Detail::tr();
using Cfp2Detail::Cfp2SmTrace;
using S = Cfp2CtrlState;
using A = Cfp2AccessState;

using CliHandler = void ( Cfp2CtrlSm::* )();
constexpr CliHandler cliArrival[] = { &Cfp2CtrlSm::handleForceModuleRemovedChanged,
                                      &Cfp2CtrlSm::handleOverrideMediaType };
Vantrel::XcvrConfigCliReactor< Cfp2CtrlSm >::OnChange const cliChanges[] = {
   { Xcvr::XcvrConfigCli::Attr::overrideMediaType, &Cfp2CtrlSm::handleOverrideMediaType },
   { Xcvr::XcvrConfigCli::Attr::forceModuleRemoved, &Cfp2CtrlSm::handleForceModuleRemovedChanged },
};

} // namespace

// ---------------------------------------------------------------- status decoding
void Cfp2CtrlSm::doProcessStatus() {
   auto & st = *h_.xcvrStatus;
   auto * c = contents();
   if ( !c ) return;
   std::uint32_t const n = std::min< std::uint32_t >( st.laneCount(), 16 );
   VTRACE( tr, 7, " FAWS summary reg(0xA018). 0x{:04X} {:04X} {:04X} {:04X}", c->globalAlarmSummary(),
           c->networkLaneAWSummary(), c->networkLaneFSSummary(), c->hostLaneFSSummary() );
   Vyr::Seconds const t = now();
   std::uint16_t const newTx = c->txFaultStatus();
   if ( newTx != txFault() && n ) {
      for ( std::uint32_t i = 0; i < n; ++i ) {
         if ( ( ( txFault() ^ newTx ) >> i ) & 1 ) {
            auto const lane = static_cast< std::uint8_t >( i );
            txFaultEventsIs( lane, txFaultEvents( lane ).value_or( 0 ) + 1 );
            lastTxFaultEventIs( lane, t );
            txFaultEventsSinceInsertionIs( lane, txFaultEventsSinceInsertion( lane ).value_or( 0 ) + 1 );
         }
      }
   }
   txFaultIs( newTx );
   std::uint16_t const newLos = c->rxLosStatus();
   if ( newLos != rxLos() ) {
      for ( std::uint32_t i = 0; i < n; ++i ) {
         if ( ( ( rxLos() ^ newLos ) >> i ) & 1 ) {
            auto const lane = static_cast< std::uint8_t >( i );
            rxLosEventsIs( i, rxLosEvents( i ).value_or( 0 ) + 1 );
            lastRxLosEventIs( lane, t );
            rxLosEventsSinceInsertionIs( lane, rxLosEventsSinceInsertion( lane ).value_or( 0 ) + 1 );
         }
      }
      if ( st.identifier() == 0x14 || st.identifier() == 0x19 ) {
         VTRACE( tr, 5, "rxLos{} {}", newLos ? "+" : "-", name() );
      }
   }
   rxLosIs( newLos );
   VTRACE( tr, 8, "{} rxLos: 0x{:x} txFault: 0x{:x}", name(), rxLos(), txFault() );
   if ( h_.config ) {
      for ( auto const & [ idx, intfName ] : h_.config->linkMap() ) {
         Quilo::IntfId const id( intfName );
         auto * sr = intfStatusReactor( id );
         if ( !sr || !intfConfigReactor( id ) || !sr->ethIntfXcvrStatus() ) continue;
         auto & eixs = *sr->ethIntfXcvrStatus();
         std::uint8_t const lane = cfp2Lane( intfName ).value_or( 0 );
         std::uint32_t const mask = lane < 16 ? 1u << lane : 0;
         using LF = Interface::LocalFaultStatus;
         using TF = Interface::TxFaultStatus;
         if ( !( rxLos() & mask ) ) {
            if ( eixs.localFaultStatus() != LF::localFaultNotDetected ) {
               eixs.localFaultStatusIs( LF::localFaultNotDetected );
               eixs.localFaultStatusChangeTimeIs( t );
               eixs.localFaultStatusChangesInc( 1 );
               VTRACE( tr, 5, "rxLos- {}", intfName );
            }
         } else if ( eixs.localFaultStatus() != LF::localFaultDetected && st.identifier() == 0x11 ) {
            eixs.localFaultStatusIs( LF::localFaultDetected );
            eixs.localFaultStatusChangeTimeIs( t );
            eixs.localFaultStatusChangesInc( 1 );
            VTRACE( tr, 5, "rxLos+ {}", intfName );
         }
         if ( !( txFault() & mask ) ) {
            if ( eixs.txFaultStatus() != TF::txFaultNotDetected ) {
               eixs.txFaultStatusIs( TF::txFaultNotDetected );
               eixs.txFaultStatusChangeTimeIs( t );
               eixs.txFaultStatusChangesInc( 1 );
               VTRACE( tr, 5, "txFault- {}", intfName );
            }
         } else if ( eixs.txFaultStatus() != TF::txFaultDetected ) {
            eixs.txFaultStatusIs( TF::txFaultDetected );
            eixs.txFaultStatusChangeTimeIs( t );
            eixs.txFaultStatusChangesInc( 1 );
            VTRACE( tr, 5, "txFault+ {}", intfName );
         }
      }
   }
   if ( cfpxTuneSm_ && cfpxTuneSm_->tuneStatus() ) {
      cfpxTuneSm_->tuneStatus()->readRxLosCompleteIs( cfpxTuneSm_->currReadRxLosRequest );
   }
   st.lastDomUpdateTimeIs( t );
}

void Cfp2CtrlSm::doUpdateEventStats() {
   auto & st = *h_.xcvrStatus;
   Xcvr::XcvrEventStats e;
   e.presence = hwPresence() ? Xcvr::XcvrPresence::xcvrPresent : Xcvr::XcvrPresence::xcvrNotPresent;
   e.presenceChanges = presenceCount();
   e.lastPresenceChange = lastPresenceChange();
   e.badEepromChecksumEvents = badEepromChecksumEvents();
   e.lastBadEepromChecksumEvent = lastBadEepromChecksumEvent();
   st.xcvrStatsIs( e );
   std::uint32_t const n = std::min< std::uint32_t >( st.laneCount(), 16 );
   for ( std::uint32_t i = 0; i < n; ++i ) {
      auto const lane = static_cast< std::uint8_t >( i );
      Xcvr::LaneEventStats l;
      l.rxLos = ( rxLos() >> i ) & 1;
      l.rxLosEvents = rxLosEvents( i ).value_or( 0 );
      l.lastRxLosEvent = lastRxLosEvent( lane ).value_or( 0.0 );
      l.rxLosEventsSinceInsertion = rxLosEventsSinceInsertion( lane ).value_or( 0 );
      l.txFault = ( txFault() >> i ) & 1;
      l.txFaultEvents = txFaultEvents( lane ).value_or( 0 );
      l.lastTxFaultEvent = lastTxFaultEvent( lane ).value_or( 0.0 );
      l.txFaultEventsSinceInsertion = txFaultEventsSinceInsertion( lane ).value_or( 0 );
      st.laneStatsIs( lane, l );
   }
}

void Cfp2CtrlSm::handleInt() {
   Cfp2SmTrace t( "handleInt", *this );
   if ( !initialized() || !h_.status ) return;
   bool const asserted = !h_.status->intL();
   VTRACE( tr, 7, "{} interrupt {}", name(), asserted );
   if ( !asserted ) return;
   if ( h_.xcvrStatus->identifier() == 0x14 || ctrlState() != S::operating ) return;
   if ( accessingState() == A::notAccessing ) {
      if ( isCfp2Module() ) {
         accessingStateIs( A::readingTableA000 );
         doReadW16Table( 0xA000 );
      } else {
         accessingStateIs( A::readingTableB000 );
         doReadW16Table( 0xB000 );
      }
      return;
   }
   pendingInterruptIs( true );
}

bool Cfp2CtrlSm::doProcessOutstandingEvents() {
   if ( cfgLaneDisabledMap() != laneDisabledMap() ) {
      laneDisabledMapIs( cfgLaneDisabledMap() );
      accessingStateIs( A::writing );
      VTRACE( tr, 5, "Writing laneDisabledMap 0x{:x} for {}", laneDisabledMap(), name() );
      doWriteDisablePorts();
      return true;
   }
   if ( pendingInterrupt() ) {
      pendingInterruptIs( false );
      if ( isCfp2Module() ) {
         accessingStateIs( A::readingTableA000 );
         doReadW16Table( 0xA000 );
      } else {
         accessingStateIs( A::readingTableB000 );
         doReadW16Table( 0xB000 );
      }
      return true;
   }
   return false;
}

// ---------------------------------------------------------------- interfaces
Interface::PhySignalStatus Cfp2CtrlSm::extPhySignalStatus( Quilo::IntfId const & intf ) const {
   using P = Interface::PhySignalStatus;
   auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   auto cb = dir ? dir->xcvrEthPhyIntfSeqStatusCb( intf ) : Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb >();
   if ( !cb || !cb->ethPhyIntfSeqStatusCopy() ) {
      VTRACE( tr, 9, "{} extPhyIntfStatus is undefined; return Unknown ", intf.toString() );
      return P::phySignalStatusUnknown;
   }
   return cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus();
}

void Cfp2CtrlSm::handleEnabledStateLocal( Quilo::IntfId const & intf ) {
   if ( !initialized() || ctrlState() == S::diags || ctrlState() == S::cfp2DcoMode ) return;
   auto * cr = intfConfigReactor( intf );
   auto * sr = intfStatusReactor( intf );
   if ( !cr || !sr ) return;
   auto const * cfg = cr->ethPhyIntfConfigInput();
   auto const & phy = sr->ethPhyIntfStatus();
   std::uint8_t const lane = cfp2Lane( intf.toString() ).value_or( 0 );
   if ( lane >= 16 || ( mode100G() && lane != 0 ) ) return;
   using P = Interface::PhySignalStatus;
   bool const mayCarry = cfg && cfg->enabled() && cfp2Enabled() &&
                         !( phy && phy->phySignalStatus() == P::phySignalNotReady ) &&
                         extPhySignalStatus( intf ) != P::phySignalNotReady &&
                         !( h_.xcvrStatus->identifier() == 0x14 && !h_.xcvrStatus->tuningConfigValid() );
   VTRACE( tr, 5, "{}{}", intf.toString(), mayCarry ? " is enabled." : " is disabled." );
   std::uint16_t const bit = static_cast< std::uint16_t >( 1u << lane );
   std::uint16_t map;
   if ( mayCarry ) map = mode100G() ? 0 : static_cast< std::uint16_t >( cfgLaneDisabledMap() & ~bit );
   else map = mode100G() ? defaultLaneDisabledMap : static_cast< std::uint16_t >( cfgLaneDisabledMap() | bit );
   cfgLaneDisabledMapIs( map );
   if ( map == laneDisabledMap() ) return;
   VTRACE( tr, 5, "{} laneDisabledMap 0x{:x} cfgLaneDisabledMap 0x{:x}", name(), laneDisabledMap(), map );
   if ( ctrlState() == S::operating && accessingState() == A::notAccessing ) {
      accessingStateIs( A::writing );
      laneDisabledMapIs( map );
      VTRACE( tr, 5, "Writing laneDisabledMap 0x{:x} for {}", map, name() );
      doWriteDisablePorts();
   }
}

void Cfp2CtrlSm::handleLinkLocal( Quilo::IntfId const & intf ) {
   if ( !initialized() || ctrlState() == S::diags ) return;
   auto * cr = intfConfigReactor( intf );
   if ( !cr ) return;
   auto lane = cfp2Lane( intf.toString() );
   if ( lane && *lane != 0 ) return;
   auto const kind = h_.xcvrStatus->moduleKind();
   auto const * cfg = cr->ethPhyIntfConfigInput();
   mode100GIs( kind == 7 || kind == 6 || ( cfg && cfg->linkMode() == 14 ) );
   VTRACE( tr, 5, "{} 100G is {}", name(), mode100G() );
   handleEnabledStateLocal( intf );
}

void Cfp2CtrlSm::handlePhySignalStatus( Quilo::IntfId const & intf ) {
   if ( !initialized() || ctrlState() == S::diags ) return;
   auto * sr = intfStatusReactor( intf );
   if ( !sr ) return;
   auto const ext = extPhySignalStatus( intf );
   VTRACE( tr, 5, "{} phySignalStatus: {} extPhySignalStatus: {}", intf.toString(),
           sr->ethPhyIntfStatus() ? toString( sr->ethPhyIntfStatus()->phySignalStatus() ) : std::string_view( "none" ),
           toString( ext ) );
   handleEnabledStateLocal( intf );
   if ( ext == Interface::PhySignalStatus::phySignalNotReady ) pendingExtPhySignalInterruptIs( true );
}

bool Cfp2CtrlSm::isPhySignalGood() const {
   bool good = true;
   for ( auto const & [ lane, intfName ] : ethName_ ) {
      VTRACE( tr, 7, "Checking name:{}", intfName );
      if ( extPhySignalStatus( Quilo::IntfId( intfName ) ) == Interface::PhySignalStatus::phySignalNotReady ) {
         good = false;
         break;
      }
   }
   VTRACE( tr, 7, "Cfp2 {} phy signal good is {}", name(), good );
   return good;
}

void Cfp2CtrlSm::doConfigureLaneMap() {
   for ( auto const & [ lane, intfName ] : ethName_ ) {
      VTRACE( tr, 7, "name:{} lane:{}", intfName, unsigned( lane ) );
      handleLinkLocal( Quilo::IntfId( intfName ) );
      handleEnabledStateLocal( Quilo::IntfId( intfName ) );
   }
}

void Cfp2CtrlSm::doUpdateEthIntfStatus( bool present ) {
   if ( !h_.config ) return;
   auto & st = *h_.xcvrStatus;
   Vyr::Seconds const t = now();
   VTRACE( tr, 5, "Updating eth intf- xcvr {}.", present ? "present" : "not present" );
   for ( auto const & [ idx, intfName ] : h_.config->linkMap() ) {
      Quilo::IntfId const id( intfName );
      auto * sr = intfStatusReactor( id );
      auto * cr = intfConfigReactor( id );
      if ( !sr || !cr || !sr->ethIntfXcvrStatus() ) continue;
      auto & eixs = *sr->ethIntfXcvrStatus();
      Vyr::Ptr< Interface::Capabilities::InputCapabilities > caps =
         h_.capabilitiesDir ? Interface::Capabilities::intfCapabilities( *h_.capabilitiesDir, id ) : nullptr;
      Vyr::Ptr< Interface::Autoneg::PhyAutonegStatus > an =
         h_.phyAutonegStatusDir ? Interface::Autoneg::phyAutonegStatus( *h_.phyAutonegStatusDir, id ) : nullptr;
      Vyr::Ptr< Interface::EthPhyIntfConfig const > cfg( cr->ethPhyIntfConfigInput() );
      using LF = Interface::LocalFaultStatus;
      using TF = Interface::TxFaultStatus;
      if ( present ) {
         std::uint8_t const lane = cfp2Lane( intfName ).value_or( 0 );
         eixs.xcvrTypeIs( st.mediaTypeString() );
         eixs.localFaultStatusIs( LF::localFaultNotDetected );
         eixs.localFaultStatusChangeTimeIs( t );
         eixs.localFaultStatusChangesInc( 1 );
         eixs.txFaultStatusIs( TF::txFaultNotDetected );
         eixs.txFaultStatusChangeTimeIs( t );
         eixs.txFaultStatusChangesInc( 1 );
         doUpdateEthPhyIntfCapabilities( h_.xcvrStatus, id, sr->ethIntfXcvrStatus(), lane, h_.capabilitiesDir, caps );
         doUpdateAutonegState( st.mediaTypeId(), lane < 16 && ( ( rxLos() >> lane ) & 1 ), 0, cfg,
                               sr->ethPhyIntfStatus(), an );
         eixs.xcvrPresenceIs( Interface::XcvrPresence::xcvrPresent );
      } else {
         eixs.xcvrTypeIs( st.mediaTypeString() );
         eixs.xcvrPresenceIs( Interface::XcvrPresence::xcvrNotPresent );
         eixs.localFaultStatusIs( LF::localFaultUnknown );
         eixs.localFaultStatusChangeTimeIs( t );
         eixs.localFaultStatusChangesInc( 1 );
         eixs.txFaultStatusIs( TF::txFaultUnknown );
         eixs.txFaultStatusChangeTimeIs( t );
         eixs.txFaultStatusChangesInc( 1 );
         doUpdateEthPhyIntfCapabilities( h_.xcvrStatus, id, sr->ethIntfXcvrStatus(), 0, h_.capabilitiesDir, caps );
         doUpdateAutonegState( st.mediaTypeId(), false, 0, cfg, sr->ethPhyIntfStatus(), an );
      }
   }
}

void Cfp2CtrlSm::doErrdisableIntf( bool errdisable, ErrdisabledCauseType cause ) {
   auto const & cs = cause == ErrdisabledCauseType::xcvrFrequencyMisconfigured ? h_.xcvrMisconfiguredCause : h_.causeStatus;
   Vyr::Seconds const t = now();
   for ( auto const & [ lane, intfName ] : ethName_ ) {
      if ( errdisable ) {
         VTRACE( tr, 5, "Errdisabling name:{} lane:{}", intfName, unsigned( lane ) );
         if ( cs ) cs->intfStatusIs( intfName, t );
      } else {
         VTRACE( tr, 7, "Un-errdisabling name:{} lane:{}", intfName, unsigned( lane ) );
         if ( cs ) cs->intfStatusDel( intfName );
      }
   }
   if ( !errdisable ) return;
   auto const & st = *h_.xcvrStatus;
   if ( cause == ErrdisabledCauseType::xcvrFrequencyMisconfigured ) {
      Vyr::log( XcvrLog::TRANSCEIVER_FREQUENCY_MISCONFIGURED, st.name() );
      return;
   }
   auto const & v = st.vendorInfo();
   // The vendor fields are arguments of the message, never its format.
   Vyr::log( XcvrLog::TRANSCEIVER_INCOMPATIBLE, st.name(), st.mediaTypeString(),
             cleanupString( v.vendorName.c_str() ), cleanupString( v.vendorPn.c_str() ),
             cleanupString( v.vendorSn.c_str() ) );
}

// ---------------------------------------------------------------- command line
void Cfp2CtrlSm::xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli ) {
   if ( cli.ptr() == xcvrConfigCli() ) return;
   if ( cli ) {
      if ( !vyrXcvrConfigCli_ ) {
         vyrXcvrConfigCli_ = Vantrel::XcvrConfigCliReactor< Cfp2CtrlSm >::made( this, cliArrival, cliChanges );
      }
      vyrXcvrConfigCli_->notifierIs( cli.ptr() );
      return;
   }
   xcvrConfigCliDel();
}

void Cfp2CtrlSm::xcvrConfigCliDel() {
   if ( !vyrXcvrConfigCli_ ) return;
   vyrXcvrConfigCli_->isZombieIs( true );
   vyrXcvrConfigCli_->ownerIs( nullptr );
   vyrXcvrConfigCli_.reset();
   handleOverrideMediaType();
   handleForceModuleRemovedChanged();
}

void Cfp2CtrlSm::handleXcvrConfigCli() {
   if ( xcvrConfigCli() ) return;
   handleOverrideMediaType();
   handleForceModuleRemovedChanged();
}

namespace {
// The command line names a CFP2 media type by its text or its number.
std::uint8_t cliMediaType( std::string const & text ) {
   if ( text.empty() ) return 0;
   for ( std::uint8_t m : { Xcvr::Cfp2MediaType::sr10, Xcvr::Cfp2MediaType::lr4, Xcvr::Cfp2MediaType::er4,
                            Xcvr::Cfp2MediaType::sr4, Xcvr::Cfp2MediaType::aco, Xcvr::Cfp2MediaType::dco } ) {
      if ( text == Xcvr::cfp2MediaTypeName( m ) ) return m;
   }
   char * end = nullptr;
   unsigned long v = std::strtoul( text.c_str(), &end, 10 );
   return ( end && !*end && v <= 255 ) ? static_cast< std::uint8_t >( v ) : 0xff;
}
} // namespace

void Cfp2CtrlSm::handleOverrideMediaType() {
   auto & st = *h_.xcvrStatus;
   auto const * cli = xcvrConfigCli();
   std::uint8_t const m = cli ? cliMediaType( cli->overrideMediaType() ) : 0;
   if ( m == 0 ) {
      if ( st.overrideMediaTypeId() == 0 ) return;
      VTRACE( tr, 5, "Revert mediaType of {} to its original value: {}", name(), unsigned( st.detectedMediaTypeId() ) );
      st.overrideMediaTypeIdIs( 0 );
      st.applyMediaType();
      handleModAbs();
      return;
   }
   if ( !st.isSupportedMediaType( m ) || st.overrideMediaTypeId() == m ) return;
   VTRACE( tr, 5, "Override mediaType of {} from {} to {}", name(), unsigned( st.mediaTypeId() ), unsigned( m ) );
   st.overrideMediaTypeIdIs( m );
   st.applyMediaType();
   handleModAbs();
}

void Cfp2CtrlSm::handleOperationalMode() {
   if ( !initialized() || !h_.configRt ) return;
   auto const mode = h_.configRt->operationalMode();
   if ( mode == 1 ) {
      VTRACE( tr, 5, "{} diags on", name() );
      doChangeState( S::diags );
      doUpdateLodestoreStatus();
   } else if ( mode == 0 && ctrlState() == S::diags ) {
      VTRACE( tr, 5, "{} diags off", name() );
      doChangeState( S::notPresent );
      h_.configRt->resetIs( true );
      h_.configRt->txDisableIs( true );
      lowPowerIs( true );
      handleModAbs();
   }
}

Vyr::Ptr< Cfp2CliConfig > Cfp2CtrlSm::cfp2CliConfigIs( std::string const & n ) {
   if ( cfp2CliConfig_ && cfp2CliConfig_->name() == n ) return cfp2CliConfig_;
   cfp2CliConfig_ = cfp2CliConfigFactory( n );
   return cfp2CliConfig_;
}

Vyr::Ptr< Cfp2CliConfig > Cfp2CtrlSm::cfp2CliConfigDel() {
   auto old = std::move( cfp2CliConfig_ );
   cfp2CliConfig_ = nullptr;
   if ( old ) old->hasNotificationActiveIs( false );
   return old;
}

Vyr::Ptr< Cfp2CliConfigSanitizerSm > Cfp2CtrlSm::cfp2CliConfigSanitizerSmIs(
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & status, Vyr::Ptr< Xcvr::Cfp2Config const > const & config,
   Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Cfp2CliConfig > const & cli ) {
   if ( auto const & held = cfp2CliConfigSanitizerSm_;
        held && held->inputs() == std::tie( status, config, xgc, cli ) ) {
      return held;
   }
   cfp2CliConfigSanitizerSmDel();
   cfp2CliConfigSanitizerSm_ = cfp2CliConfigSanitizerSmFactory( status, config, xgc, cli );
   if ( !active_ ) cfp2CliConfigSanitizerSm_->hasNotificationActiveIs( false );
   return cfp2CliConfigSanitizerSm_;
}

Vyr::Ptr< Cfp2CliConfigSanitizerSm > Cfp2CtrlSm::cfp2CliConfigSanitizerSmDel() {
   auto old = std::move( cfp2CliConfigSanitizerSm_ );
   cfp2CliConfigSanitizerSm_ = nullptr;
   if ( old ) {
      old->vyrDoZombieReactors( true );
      old->hasNotificationActiveIs( false );
      // Its per-interface sanitizer goes with it.
      old->cfp2CliPerfMonConfigSanitizerSmDel();
   }
   return old;
}

// ---------------------------------------------------------------- reflection
void Cfp2CtrlSm::registerOps( Vyr::TypeRegistrar< Cfp2CtrlSm > & type ) {
   using C = Cfp2CtrlSm;
   type.op( "handleModAbs", []( C & c, Vyr::Args const & ) { c.handleModAbs(); } );
   type.op( "handleXcvrConfigCli", []( C & c, Vyr::Args const & ) { c.handleXcvrConfigCli(); } );
   type.op( "xcvrConfigCliDel", []( C & c, Vyr::Args const & ) { c.xcvrConfigCliDel(); } );
   type.op( "doUpdateEventStats", []( C & c, Vyr::Args const & ) { c.doUpdateEventStats(); } );
   type.op( "isPolling", []( C & c, Vyr::Args const & ) { return c.isPolling(); } );
   type.op( "ctrlState", []( C & c, Vyr::Args const & ) { return std::string( toString( c.ctrlState() ) ); } );
   type.op( "doChangeState", { Vyr::param< double >( "state" ) }, []( C & c, Vyr::Args const & a ) {
      double const v = a.number( 0 );
      if ( !( v >= 0 && v < 256 ) || v != static_cast< double >( static_cast< std::uint32_t >( v ) ) ) {
         VTRACE( tr, 0, "{} doChangeState refused: {} is no state", c.name(), v );
         return false;
      }
      return c.doChangeStateChecked( static_cast< std::uint32_t >( v ) );
   } );
   type.op( "idEepromContentsIs", { Vyr::param< double >( "table" ), Vyr::param< std::string >( "hex" ) },
            []( C & c, Vyr::Args const & a ) {
               double const v = a.number( 0 );
               std::string const hex = a.str( 1 );
               Pelin::Bytes bytes;
               bool ok = v >= 0 && v < 256 && hex.size() % 2 == 0 && hex.size() <= 1024;
               for ( std::size_t i = 0; ok && i < hex.size(); i += 2 ) {
                  auto nib = []( char ch ) -> int {
                     if ( ch >= '0' && ch <= '9' ) return ch - '0';
                     if ( ch >= 'a' && ch <= 'f' ) return ch - 'a' + 10;
                     if ( ch >= 'A' && ch <= 'F' ) return ch - 'A' + 10;
                     return -1;
                  };
                  int hi = nib( hex[ i ] ), lo = nib( hex[ i + 1 ] );
                  if ( hi < 0 || lo < 0 ) ok = false;
                  else bytes.push_back( static_cast< std::uint8_t >( hi * 16 + lo ) );
               }
               if ( !ok ) {
                  VTRACE( tr, 0, "{} table setter refused: bad arguments", c.name() );
                  return false;
               }
               return c.idEepromContentsChecked( static_cast< std::uint32_t >( v ), bytes );
            } );
   type.op( "passwordAttemptIs", { Vyr::param< double >( "attempt" ) }, []( C & c, Vyr::Args const & a ) {
      double const v = a.number( 0 );
      if ( v != 0 && v != 1 ) {
         VTRACE( tr, 0, "{} passwordAttempt refused: {}", c.name(), v );
         return false;
      }
      c.passwordAttemptIs( static_cast< Cfp2MisPassword >( static_cast< int >( v ) ) );
      return true;
   } );
}

namespace {
Vyr::TypeRegistrar< Cfp2CtrlSm > ctrlType( "Moduvar::Cfp2CtrlSm" );
[[maybe_unused]] bool const ctrlOps = ( Cfp2CtrlSm::registerOps( ctrlType ), true );
} // namespace

} // namespace Moduvar
