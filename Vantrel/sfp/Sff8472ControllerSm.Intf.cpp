// The SFP controller and the Ethernet interface its slot serves: the
// interface's enable, link mode, unidirectional mode and PHY signals reach
// the module's transmitter, its copper PHY programming and rate select; the
// module's presence, faults, auto-negotiation inputs and capabilities are
// published for the interface.
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include "Vantrel/sfp/SfpSmTrace.h"
#include "Vantrel/status/XcvrStatusHelper.h"

#include "Xcvr/CmisEeprom.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8472ControllerSm" );
using S = SfpCtrlState;
using Mode = Xcvr::SfpSignalMode;

constexpr char const * baseT10G = "10GBASE-T";

// The numeric media types the auto-negotiation update tells apart.
std::uint8_t mediaCode( std::string const & m ) {
   if ( m == baseT10G ) return 25;
   if ( m == "1000BASE-T" ) return 41;
   return 0;
}

bool pollingState( S s ) { return s == S::monitoring || s == S::readingSwSignalStatus; }

// Programming states of a copper PHY.
constexpr std::uint8_t phyNotProgrammed = 0;
constexpr std::uint8_t phy100MAutoneg = 1;
constexpr std::uint8_t phy100MForced = 2;
constexpr std::uint8_t phy1GAutoneg = 3;
constexpr std::uint8_t phy10GAutoneg = 4;
constexpr std::uint8_t programmingModel3 = 3;

} // namespace

std::uint8_t SfpPlusCtrlSm::phyProgrammingModel() const {
   return static_cast< std::uint8_t >( h_.xcvrStatus->sfpPhyProgrammingModel() );
}
void SfpPlusCtrlSm::requestPhyProgramming() {
   VTRACE( tr, 5, "{} PHY programming {} requested", name(), unsigned( sfpProgramPhyState() ) );
   doReprogramPhy();
}

Quilo::IntfId SfpPlusCtrlSm::intfId() const {
   return h_.ethIntfConfig ? h_.ethIntfConfig->intfId() : Quilo::IntfId();
}

// ---------------------------------------------------------------- interface entries
template< class T >
Vyr::Ptr< T > SfpPlusCtrlSm::keptIntfEntry( Vyr::Dir const * dir, KeptIntfEntry< T > & kept ) const {
   if ( !dir ) return {};
   if ( kept.dir != dir || kept.generation != dir->entitiesGeneration() ) {
      kept.entity = Vyr::ptrCast< T >( dir->entityPtr( intfId().toString() ) ).ptr();
      kept.dir = dir;
      kept.generation = dir->entitiesGeneration();
   }
   return Vyr::Ptr< T >( kept.entity );
}

Vyr::Ptr< Interface::Capabilities::InputCapabilities > SfpPlusCtrlSm::intfCapabilitiesEntry() {
   return keptIntfEntry( h_.capabilitiesDir.ptr(), keptCapabilities_ );
}

Vyr::Ptr< Interface::Autoneg::PhyAutonegStatus > SfpPlusCtrlSm::phyAutonegStatusEntry() {
   return keptIntfEntry( h_.phyAutonegStatusDir.ptr(), keptPhyAutonegStatus_ );
}

// ---------------------------------------------------------------- transmit enable
// The module may transmit while the interface is enabled, the transceiver
// state enables it, neither the PHY nor an external PHY reports its signal not
// ready, and the interface is not a receive-only unidirectional port.
bool SfpPlusCtrlSm::xmitEnabled() const {
   using P = Interface::PhySignalStatus;
   bool const extPhyPresent = h_.xcvrConfig && h_.xcvrConfig->extPhyPresent();
   // Without external PHYs there is no signal to look up (ready).
   P const ext = extPhyPresent ? extPhySignalStatus( intfId(), true ) : P::phySignalReady;
   bool on = !h_.ethIntfConfig || h_.ethIntfConfig->enabled();
   on = on && h_.xcvrStatus->xcvrState().state != 0;
   on = on && !( h_.ethIntfStatus && h_.ethIntfStatus->phySignalStatus() == P::phySignalNotReady ) &&
        ext != P::phySignalNotReady;
   on = on && !( h_.ethIntfConfig &&
                 h_.ethIntfConfig->unidirectionalLinkMode() == Interface::unidirectionalLinkModeRxOnly );
   return on;
}

void SfpPlusCtrlSm::handleDisableEnabled() {
   if ( ctrlState() == S::init ) return;
   SfpSmTrace t( "handleDisableEnabled", *this, pollingState( ctrlState() ) ? 9 : 5 );
   bool const xmitEnabled = this->xmitEnabled();
   VTRACE( tr, 7, "{} xmitEnabled {}", name(), xmitEnabled );
   auto const mode = h_.xcvrStatus->resolvedSignalModes().txDisable;
   switch ( ctrlState() ) {
    case S::monitoring:
      if ( h_.configRt->txDisable() && xmitEnabled && phyProgrammingModel() != 0 ) {
         if ( h_.xcvrStatus->sfpPhyProgramState() == phyNotProgrammed ) handleLinkModeLocal();
         else requestPhyProgramming();
         break;
      }
      if ( mode == Mode::sfpSignalModeUnsupported ) break;
      if ( mode == Mode::sfpSignalModeHw ) {
         h_.configRt->txDisableIs( !xmitEnabled );
      } else if ( swTxDisableSupported() && desiredSwTxDisable() == xmitEnabled ) {
         desiredSwTxDisableIs( !xmitEnabled );
      }
      break;
    case S::diags:
    case S::enableHighPowerClasses:
    case S::resetSfpPhy:
    case S::programmingSfp:
    case S::disabled:
    case S::xcvrRejected: break;
    default: {
      // A module refused for power that a restart finds published stays
      // with its transmitter off while it is identified again: the enable
      // follows the refusal, not the interface.
      bool const on = xmitEnabled && !publishedModuleRefused();
      if ( mode == Mode::sfpSignalModeSw ) {
         if ( swTxDisableSupported() ) desiredSwTxDisableIs( !on );
      } else {
         h_.configRt->txDisableIs( !on );
      }
      break;
    }
   }
}

// ---------------------------------------------------------------- link mode
// The copper PHY's programming follows the interface's link mode; any
// module's rate select follows the link mode the PHY reports. A rate-select
// write goes first: the PHY target is kept and programmed once the write and
// the bring-up after it reach monitoring again.
void SfpPlusCtrlSm::handleLinkModeLocal() {
   if ( ctrlState() == S::init ) return;
   SfpSmTrace t( "handleLinkModeLocal", *this, pollingState( ctrlState() ) ? 9 : 5 );
   if ( ctrlState() != S::monitoring ) return;
   if ( h_.ethIntfConfig && !h_.ethIntfConfig->enabled() ) {
      VTRACE( tr, 7, "{} The speed will not change in shut down mode.", name() );
      return;
   }
   auto const & st = *h_.xcvrStatus;
   std::uint8_t const p = st.sfpPhyProgramState();
   Interface::EthLinkMode const l = h_.ethIntfConfig ? h_.ethIntfConfig->linkMode() : 0;
   auto const adv = h_.ethIntfConfig ? h_.ethIntfConfig->advertisedModes() : Interface::EthLinkModeSet{};
   bool const advConfigured = h_.ethIntfConfig && h_.ethIntfConfig->advertisedModesConfigured();
   auto const model = phyProgrammingModel();
   std::optional< std::uint8_t > target;
   if ( model == 0 ) {
      if ( p != phyNotProgrammed ) sfpProgramPhyStateIs( phyNotProgrammed );
   } else if ( l == 6 || l == 26 ) {
      target = model == programmingModel3 ? phy100MAutoneg : phy100MForced;
   } else if ( l == 1 && advConfigured && adv.byte( Interface::EthLinkModeSet::mode100Mbps ) ) {
      target = phy100MAutoneg;
   } else if ( st.mediaType() == "1000BASE-T" ) {
      target = phy1GAutoneg;
   } else if ( st.mediaType() == baseT10G ) {
      bool const oneG = l == 8 || ( l == 1 && advConfigured && adv.byte( Interface::EthLinkModeSet::mode1Gbps ) );
      target = oneG ? phy1GAutoneg : phy10GAutoneg;
   }
   // While the transmitter is held off (pin asserted, module not yet allowed
   // to transmit, as on the way into monitoring before the module is
   // published present) the PHY is left alone: resetting and programming it
   // now would be undone by the reset that letting the transmitter on does.
   // The programming runs once, when the transmitter is let on.
   bool const heldOff = model != 0 && h_.configRt->txDisable() && !xmitEnabled();
   if ( heldOff && target && *target != p ) {
      VTRACE( tr, 5, "{} PHY programming {} waits for the transmitter", name(), unsigned( *target ) );
   }
   bool const programming = target && *target != p && !heldOff;
   if ( programming ) sfpProgramPhyStateIs( *target );
   if ( doCheckRateSelectNeeded() ) {
      auto & r = *h_.smbusRequest;
      if ( r.state() == Hardware::UbokRequest::started && r.access() ) r.access()->withdraw( &r );
      r.stateIs( Hardware::UbokRequest::completed );
      domReadConfiguredIs( false );
      if ( programming ) pendingPhyReprogramIs( true );
      doStateChange( S::writingRateSelect );
      return;
   }
   if ( programming ) requestPhyProgramming();
}

void SfpPlusCtrlSm::handleUnidirectionalLinkMode() {
   VTRACE( tr, 5, "Unidirectional link mode {}",
           h_.ethIntfConfig ? unsigned( h_.ethIntfConfig->unidirectionalLinkMode() ) : 0u );
   if ( ctrlState() == S::monitoring ) handleDisableEnabled();
}

// After a hitless restart the PHY's signal is not acted on before the module
// is warm: the transmitter stays as the previous agent left it.
void SfpPlusCtrlSm::handlePhySignalStatus() {
   if ( !initialized() ) return;
   VTRACE( tr, 7, "{} PHY signal {} relluReboot {} warm {}", name(),
           h_.ethIntfStatus ? toString( h_.ethIntfStatus->phySignalStatus() ) : std::string_view( "none" ),
           h_.relluReboot, h_.xcvrStatus->warm() );
   if ( h_.relluReboot && !h_.xcvrStatus->warm() ) return;
   handleDisableEnabled();
}

void SfpPlusCtrlSm::handleExtPhySignalStatus() {
   if ( !initialized() ) return;
   bool const extPhyPresent = h_.xcvrConfig && h_.xcvrConfig->extPhyPresent();
   VTRACE( tr, 7, "{} external PHY signal {} relluReboot {} warm {}", name(),
           toString( extPhySignalStatus( intfId(), extPhyPresent ) ), h_.relluReboot, h_.xcvrStatus->warm() );
   if ( h_.relluReboot && !h_.xcvrStatus->warm() ) return;
   handleDisableEnabled();
}

void SfpPlusCtrlSm::handlePhyLinkModeCapabilities() {
   if ( !initialized() ) return;
   doUpdateEthPhyIntfCapabilities( h_.xcvrStatus, intfId(), h_.ethIntfXcvrStatus, 0, h_.capabilitiesDir,
                                   intfCapabilitiesEntry() );
}

Interface::PhySignalStatus SfpPlusCtrlSm::extPhySignalStatus( Quilo::IntfId const & intf, bool extPhyPresent ) const {
   using P = Interface::PhySignalStatus;
   if ( !extPhyPresent ) return P::phySignalReady;
   auto cb = h_.xcvrEthPhyIntfSeqStatusCbDir ? h_.xcvrEthPhyIntfSeqStatusCbDir->xcvrEthPhyIntfSeqStatusCb( intf )
                                             : Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb >();
   if ( cb && cb->ethPhyIntfSeqStatusCopy() ) return cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus();
   return P::phySignalStatusUnknown;
}

// ---------------------------------------------------------------- publishing
namespace {

std::uint32_t autonegSpeed( Xcvr::SfpNewStatus const & st ) {
   std::uint8_t const p = st.sfpPhyProgramState();
   if ( st.mediaType() == baseT10G ) {
      if ( p == phyNotProgrammed || p == phy10GAutoneg ) return 10000;
      if ( p == phy1GAutoneg ) return 1000;
      return 100;
   }
   return p == phyNotProgrammed || p == phy1GAutoneg ? 1000 : 100;
}

char const * speedLabel( std::uint32_t s ) { return s == 10000 ? "10G/default" : s == 1000 ? "1G" : "100M"; }

} // namespace

// Removal, once per transition: the slot's status and the interface's.
void SfpPlusCtrlSm::doPublishIntfRemoval() {
   auto & st = *h_.xcvrStatus;
   st.presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   st.presenceChangesInc();
   st.lastPresenceChangeIs( now() );
   st.idEepromContentsIs( 0, {} );
   st.registerDataDelAll();
   if ( auto & x = h_.ethIntfXcvrStatus ) {
      x->xcvrTypeIs( st.mediaType() );
      x->mediaFecStandardDelAll();
      x->xcvrPresenceIs( Interface::XcvrPresence::xcvrNotPresent );
      x->localFaultStatusIs( Interface::LocalFaultStatus::localFaultUnknown );
      x->txFaultStatusIs( Interface::TxFaultStatus::txFaultUnknown );
   }
   st.sfpPhyProgramStateIs( 0 );
   std::uint32_t const speed = st.mediaType() == baseT10G ? 10000 : 1000;
   doUpdateAutonegState( mediaCode( st.mediaType() ), false, speed, h_.ethIntfConfig, h_.ethIntfStatus,
                         phyAutonegStatusEntry() );
   doUpdateEthPhyIntfCapabilities( h_.xcvrStatus, intfId(), h_.ethIntfXcvrStatus, 0, h_.capabilitiesDir,
                                   intfCapabilitiesEntry() );
   st.generationIdInc();
}

void SfpPlusCtrlSm::doUpdateLodestoreStatus( bool forceLocalFaultUpdate, bool forceTxFaultUpdate ) {
   if ( ctrlState() == S::init ) return;
   doUpdateEventStats();
   auto & st = *h_.xcvrStatus;
   switch ( ctrlState() ) {
    case S::diags:
    case S::notPresent:
    case S::coolingOff:
      if ( st.presence() == Xcvr::XcvrPresence::xcvrNotPresent ) break;
      VTRACE( tr, 1, "Updating- xcvr not present for {}", name() );
      doPublishIntfRemoval();
      break;
    case S::monitoring: {
      bool becamePresent = false;
      if ( st.presence() != Xcvr::XcvrPresence::xcvrPresent ) {
         auto valid = st.idEepromChecksumValid( 0 );
         if ( ( valid && *valid ) || st.isWnc25GLoopback() ) {
            // The interface's capability entry as it stands now: looked up
            // before anything else is published.
            auto const caps = intfCapabilitiesEntry();
            VTRACE( tr, 1, "Updating- xcvr present for {}", name() );
            st.presenceIs( Xcvr::XcvrPresence::xcvrPresent );
            st.presenceChangesInc();
            st.lastPresenceChangeIs( now() );
            h_.configRt->as0Is( st.assertRateSelect0() );
            h_.configRt->as1Is( st.assertRateSelect1() );
            if ( h_.ethIntfXcvrStatus ) h_.ethIntfXcvrStatus->xcvrTypeIs( st.mediaType() );
            VTRACE( tr, 7, "{} updating ethPhyIntf capabilities, media type: {}", name(), st.mediaType() );
            doUpdateEthPhyIntfCapabilities( h_.xcvrStatus, intfId(), h_.ethIntfXcvrStatus, 0, h_.capabilitiesDir,
                                            caps );
            if ( h_.ethIntfXcvrStatus ) {
               h_.ethIntfXcvrStatus->xcvrPresenceIs( Interface::XcvrPresence::xcvrPresent );
            }
            becamePresent = true;
         } else {
            badEepromChecksumEventsInc();
            lastBadEepromChecksumEventIs( now() );
            VTRACE( tr, 9, "Xcvr {} has bad EEPROM checksum.", name() );
         }
      }
      auto const * id = st.sff8472IdEepromContents();
      if ( id && id->domSupported() && !domReadConfigured() ) {
         VTRACE( tr, 7, "Starting DOM on {}", name() );
         doConfigureDomRead();
      }
      std::uint32_t const speed = autonegSpeed( st );
      VTRACE( tr, 7, "{} updating autoneg state: {} media type: {}", name(), speedLabel( speed ), st.mediaType() );
      doUpdateAutonegState( mediaCode( st.mediaType() ), rxLosState(), speed, h_.ethIntfConfig,
                            h_.ethIntfStatus, phyAutonegStatusEntry() );
      if ( becamePresent ) st.generationIdInc();
      if ( st.resolvedSignalModes().rxLos == Mode::sfpSignalModeHw ) rxLosStateIs( h_.status->rxLosStatus().level );
      if ( auto & x = h_.ethIntfXcvrStatus ) {
         using LF = Interface::LocalFaultStatus;
         LF const lf = rxLosState() ? LF::localFaultDetected : LF::localFaultNotDetected;
         if ( x->localFaultStatus() != lf || forceLocalFaultUpdate ) {
            if ( x->localFaultStatus() != lf ) {
               VTRACE( tr, 5, "RXLOS now {} on {}", rxLosState() ? "true" : "false", name() );
               x->localFaultStatusIs( lf );
            }
            x->localFaultStatusChangeTimeIs( now() );
            x->localFaultStatusChangesIs( x->localFaultStatusChanges() + 1 );
         }
         using TF = Interface::TxFaultStatus;
         TF const tf = txFaultState() ? TF::txFaultDetected : TF::txFaultNotDetected;
         if ( x->txFaultStatus() != tf || forceTxFaultUpdate ) {
            if ( x->txFaultStatus() != tf ) {
               VTRACE( tr, 5, "TXFAULT now {} on {}", txFaultState() ? "true" : "false", name() );
               x->txFaultStatusIs( tf );
            }
            x->txFaultStatusChangeTimeIs( now() );
            x->txFaultStatusChangesIs( x->txFaultStatusChanges() + 1 );
         }
      }
      break;
    }
    case S::xcvrRejected:
      // Present, as a module that is there but not allowed to run; the
      // change is counted like any other, so that readers see it (the
      // interface is not told: it stays error-disabled).
      if ( st.presence() != Xcvr::XcvrPresence::xcvrPresent ) {
         st.presenceIs( Xcvr::XcvrPresence::xcvrPresent );
         st.presenceChangesInc();
         st.lastPresenceChangeIs( now() );
      }
      break;
    default: break;
   }
   st.xcvrStateIs( Xcvr::sfpXcvrState( h_.xcvrStatus ) );
}

} // namespace Moduvar
