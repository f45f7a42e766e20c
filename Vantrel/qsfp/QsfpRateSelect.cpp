// Rate select and CDR control of QSFP28 modules whose lane rate the host sets
// (bytes 87-88 and 98), the correction that turns on the CDRs of 100G optics
// that left them off, and the cable configuration (byte 113).
//
// The wanted lane rate comes from the first interface (lane 0): its forced
// link mode, checked against what its PHY can do (the PHY status's link-mode
// capabilities, bit m for link mode m):
//    3  (forced 200G over 4 lanes and above, with 18) or (16, with 16) or
//       (13, with 13)
//    2  (forced 100G and above, with 14) or (12, with 12) or (10, with 10)
//    1  otherwise
// Nothing is written while the module is known to run at that rate. Without
// a first interface, its configuration or its PHY status, no rate is wanted:
// the module is left as it is.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );
using S = QsfpCtrlState;

constexpr std::uint8_t rateSelectAddr = 87;
constexpr std::uint8_t cdrControlAddr = 98;

bool capable( Interface::EthPhyIntfStatus const & phy, unsigned mode ) {
   return mode < 64 && ( phy.phyLinkModeCapabilities() & ( std::uint64_t( 1 ) << mode ) );
}

} // namespace

bool isForcedSpeed200G4AndAbove( Vyr::Ptr< Interface::EthPhyIntfConfig const > const & cfg ) {
   if ( !cfg ) return false;
   auto const m = cfg->linkMode();
   return m == 22 || m == 21 || m == 20 || m == 18;
}

bool isForcedSpeed100GAndAbove( Vyr::Ptr< Interface::EthPhyIntfConfig const > const & cfg ) {
   return cfg && ( cfg->linkMode() == 14 || isForcedSpeed200G4AndAbove( cfg ) );
}

namespace {

// The entry of dir named after the first interface; the one kept while
// neither the name nor the directory's entries moved since its look-up.
template< class T, class D, class Names >
Vyr::Ptr< T const > firstIntfEntry( Names const & names, D const & dir, KeptEntryLookUp< T const > & kept ) {
   auto n = names.find( 0 );
   if ( n == names.end() || n->second.empty() || !dir ) return nullptr;
   return keptEntry( *dir, n->second, kept );
}

} // namespace

Vyr::Ptr< Interface::EthPhyIntfConfig const > QsfpPlusCtrlSm::firstIntfConfig() const {
   return firstIntfEntry< Interface::EthPhyIntfConfig >( ethNameMap(), h_.ethIntfConfigDir, firstIntfConfig_ );
}

Vyr::Ptr< Interface::EthPhyIntfStatus const > QsfpPlusCtrlSm::firstIntfPhyStatus() const {
   return firstIntfEntry< Interface::EthPhyIntfStatus >( ethNameMap(), h_.ethIntfStatusDir, firstIntfPhyStatus_ );
}

bool QsfpPlusCtrlSm::doCheckRateSelectConfigurationNeeded() {
   VTRACE( tr, isOperatingState( ctrlState() ) ? 9 : 5, "In  doCheckRateSelectConfigurationNeeded {} st:{}",
           name(), toString( ctrlState() ) );
   auto const & id = h_.xcvrStatus->sff8436IdEepromContents();
   if ( !Xcvr::is10GSerdesConfigurable( id ) ) return false;
   auto cfg = firstIntfConfig();
   auto phy = firstIntfPhyStatus();
   if ( !cfg || !phy ) {
      VTRACE( tr, 5, "{} rate select: no configuration or PHY status of the first interface; left as it is",
              name() );
      return false;
   }
   // The link mode read once: isForcedSpeed200G4AndAbove and
   // isForcedSpeed100GAndAbove of it.
   auto const m = cfg->linkMode();
   bool const forced200G4 = m == 22 || m == 21 || m == 20 || m == 18;
   bool const forced100G = m == 14 || forced200G4;
   Xcvr::SerdesSpeed want = 1;
   if ( ( forced200G4 && capable( *phy, 18 ) ) || ( m == 16 && capable( *phy, 16 ) ) ||
        ( m == 13 && capable( *phy, 13 ) ) ) {
      want = 3;
   } else if ( ( forced100G && capable( *phy, 14 ) ) || ( m == 12 && capable( *phy, 12 ) ) ||
               ( m == 10 && capable( *phy, 10 ) ) ) {
      want = 2;
   }
   if ( want == curRateSelectSpeed_ ) return false;
   VTRACE( tr, 5, "{} rate select: lane rate {} wanted, module at {}", name(), unsigned( want ),
           unsigned( curRateSelectSpeed_ ) );
   Xcvr::Sff8436RateSelectContents rs;
   rs.rateSelectSpeedIs( want );
   Xcvr::Sff8436CdrControlContents cdr;
   cdr.cdrOnIs( want >= 2 );
   qsfpBufFill( *rateSelect_, rs.bytes() );
   qsfpBufFill( *cdrControl_, { cdr.value() } );
   return true;
}

void QsfpPlusCtrlSm::doWriteRateSelectAndCdrControl() {
   VTRACE( tr, 5, "In  doWriteRateSelectAndCdrControl {} st:{}", name(), toString( ctrlState() ) );
   auto & r = begin();
   auto const & id = h_.xcvrStatus->sff8436IdEepromContents();
   if ( Xcvr::isExtRateSelectSupported( id ) ) {
      r.makeWriteOp( Hardware::ubokAddr( deviceA0, rateSelectAddr ), qsfpBufBytes( rateSelect_ ) );
   }
   if ( Xcvr::isCdrControlSupported( id ) ) {
      r.makeWriteOp( Hardware::ubokAddr( deviceA0, cdrControlAddr ), qsfpBufBytes( cdrControl_ ) );
   }
   start();
}

void QsfpPlusCtrlSm::doUpdateCurRateSelectSpeed() {
   Xcvr::Sff8436RateSelectContents rs( qsfpBufSpan( rateSelect_ ) );
   Xcvr::Sff8436CdrControlContents cdr( qsfpBufSpan( cdrControl_ ) );
   auto const r = rs.rateSelectSpeed();
   Xcvr::SerdesSpeed cur = 0;
   if ( cdr.isValid() && cdr.cdrOn() && ( r == 3 || r == 2 ) ) cur = r;
   else if ( cdr.isValid() && !cdr.cdrOn() && r == 1 ) cur = 1;
   curRateSelectSpeed_ = cur;
}

void QsfpPlusCtrlSm::doUpdateCableConfiguration() {
   h_.xcvrStatus->cableConfigurationDataIs( Xcvr::Sff8436CableConfiguration( qsfpBufBytes( cableConfiguration_ ) ).value() );
}

bool QsfpPlusCtrlSm::cdrControlCorrectionRequired() const {
   auto const & id = h_.xcvrStatus->sff8436IdEepromContents();
   return Xcvr::isOpticalModule( id ) && id.identifier() == 0x11 && Xcvr::txCdrPresent( id ) &&
          Xcvr::rxCdrPresent( id ) && Xcvr::isCdrControlSupported( id ) &&
          !Xcvr::Sff8436CdrControlContents( qsfpBufSpan( cdrControl_ ) ).cdrOn();
}

void QsfpPlusCtrlSm::doWrite100gOpticCdrControl() {
   VTRACE( tr, 5, "In  doWrite100gOpticCdrControl {} st:{}", name(), toString( ctrlState() ) );
   Xcvr::Sff8436CdrControlContents cdr;
   cdr.cdrOnIs( true );
   qsfpBufFill( *cdrControl_, { cdr.value() } );
   auto & r = begin();
   r.makeWriteOp( Hardware::ubokAddr( deviceA0, cdrControlAddr ), qsfpBufBytes( cdrControl_ ) );
   start();
}

void QsfpPlusCtrlSm::doConfigureRateSelectAndEnablePorts() {
   if ( doCheckRateSelectConfigurationNeeded() ) {
      doChangeState( S::writingRateSelectAndCdrControl );
      doWriteRateSelectAndCdrControl();
      return;
   }
   // A transmitter-disable write in flight keeps the controller: the event
   // is left to that machine.
   if ( ctrlState() == S::doWriteEnableExtension ) {
      qsfpTxDisableExtensionIgnore( "doConfigureRateSelectAndEnablePorts" );
      return;
   }
   doEnablePortsAtBringUp();
}

// The last step of the bring-up: the port-enable write. It repeats the map
// of the earlier bring-up write (0x0F on a cold start, the map read back on
// a warm start): the transmitters follow the interfaces once the controller
// is operating. During a hitless reload the map kept from before is written
// at once.
void QsfpPlusCtrlSm::doEnablePortsAtBringUp() {
   doChangeState( S::writingPortEnable );
   if ( relluReloadUnderway() ) {
      laneEnabledMapIs( configuredLaneMap() );
   } else {
      doConfigureLaneMap();
   }
   doWriteEnablePorts();
}

} // namespace Moduvar
