// The QSFP controller in service: the periodic status poll (status and
// latched flags, and the DOM, enhanced-DOM and counter-reset blocks when they
// are due), the flag decoding with its per-lane event counts, the interface
// fault status that follows receive loss of signal and transmitter faults,
// and the DOM values.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include <fmt/ranges.h>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using S = QsfpCtrlState;

constexpr std::uint8_t enhancedDomPage = 0x20;
constexpr std::uint8_t enhancedDomValuesOffset = 152;
constexpr std::uint32_t enhancedDomValuesLen = 48;
constexpr std::uint8_t enhancedDomCounterReset = 250;

// Interface speeds (Interface::EthSpeed) the lane masks widen for.
constexpr std::uint8_t speed40g = 8, speed50g = 9, speed100g = 10, speed200g = 11;
constexpr std::uint8_t firstNonIeeeSpeed = 14, lastNonIeeeSpeed = 19;

// Transmit power at or above this is power seen (dBm).
constexpr double txPowerSeenDbm = -30.0;

// Counts a change of each lane below n between the old and the new map.
template< class Inc, class Stamp >
void countLaneChanges( std::uint8_t oldMap, std::uint8_t newMap, std::uint32_t n, Inc inc,
                       Stamp stamp ) {
   if ( oldMap == newMap || n == 0 ) return;
   for ( std::uint8_t lane = 0; lane < n && lane < 8; ++lane ) {
      if ( ( ( oldMap ^ newMap ) >> lane ) & 1 ) {
         inc( lane );
         stamp( lane );
      }
   }
}

} // namespace

// The interfaces of the slot and their lanes, from the transceiver
// configuration (which names each interface on its first lane). The slot's
// link map only lists the interfaces whose status is published: its numbers
// are the slot's own and say nothing of lanes.
void QsfpPlusCtrlSm::doBuildIntfMaps() {
   ethNameDelAll();
   ++intfNameChanges_;
   qsfpLaneDelAll();
   if ( !h_.xcvrConfig ) return;
   for ( auto const & [ l, intf ] : h_.xcvrConfig->intfNameMap() ) {
      if ( l >= 4 ) {
         VTRACE( tr, 0, "{} lane {} of {} is outside the module's lanes; ignored", name(), unsigned( l ), intf );
         continue;
      }
      auto lane = static_cast< std::uint8_t >( l );
      ethNameIs( lane, intf );
      ++intfNameChanges_;
      qsfpLaneIs( intf, lane );
   }
}

bool QsfpPlusCtrlSm::fastPoll() const {
   if ( !h_.config || !h_.ethIntfConfigDir ) return false;
   // Only a lane with loss of signal asks for its interface's configuration.
   if ( !rxLos() ) return false;
   for ( auto const & [ link, intf ] : h_.config->linkMap() ) {
      std::uint8_t lane = qsfpLane( intf ).value_or( 0 );
      if ( !( rxLos() & ( 1u << lane ) ) ) continue;
      auto cfg = Vyr::ptrCast< Interface::EthPhyIntfConfig const >( h_.ethIntfConfigDir->entityPtr( intf ) );
      if ( cfg && cfg->enabled() ) return true;
   }
   return false;
}

bool QsfpPlusCtrlSm::enhancedDomSupported() const {
   auto const & st = *h_.xcvrStatus;
   std::uint8_t m = st.mediaTypeCode();
   return m >= 106 && m <= 108 && st.isEnhancedDomSupported();
}

// Both minimum read intervals: 1 s for an enhanced-DOM module of the kinds
// polled fast, 6 s otherwise.
void QsfpPlusCtrlSm::domReadUpdateInterval() {
   Vyr::Seconds const i = enhancedDomSupported() ? 1.0 : 6.0;
   domReadMinIntervalIs( i );
   enhancedDomReadMinIntervalIs( i );
}

// One request: status and latched flags (bytes 2-14); the monitors (22-57)
// when the published DOM is domReadMinInterval old; page 20h values when
// the enhanced DOM is that old; the close of a performance-monitoring period
// with the module's counter reset, after the value read.
void QsfpPlusCtrlSm::doReadStatus() {
   QSFP_SM_TRACE( "doReadStatus" );
   auto & st = *h_.xcvrStatus;
   begin();
   ops_.status = readOp( Xcvr::Sff8436StatusContents::first, Xcvr::Sff8436StatusContents::size );
   domReadUpdateInterval();
   if ( now() - st.lastDomUpdateTime() >= domReadMinInterval() ) {
      VTRACE( tr, 9, "Creating request to read DOM {}", name() );
      ops_.dom = readOp( Xcvr::Sff8436MonitorContents::first, Xcvr::Sff8436MonitorContents::size );
      // The tuning in the module now, read back with every DOM read.
      tuning_.doMaybeUpdateSignalConditioning( *h_.smbusRequest, tuningSources(), true, pageSelectZero() );
      domReadRequestedIs( true );
   }
   if ( st.isEnhancedDomSupported() ) {
      if ( now() - st.lastEnhancedDomUpdateTime() >= enhancedDomReadMinInterval() ) {
         VTRACE( tr, 9, "Creating request to read Enhanced DOM {}", name() );
         pageSelectIs( enhancedDomPage );
         writeOp( pageSelectAddr, enhancedDomPage );
         ops_.enhancedDom = readOp( enhancedDomValuesOffset, enhancedDomValuesLen );
         writeOp( pageSelectAddr, pageSelectZero() );
         enhancedDomReadRequestedIs( true );
      }
      // The period is closed only by a poll whose values are kept: the clear
      // read of fast polling is discarded, so the values it read before the
      // counter reset would be lost to both periods.
      if ( st.performanceMonitoringEnabled() && ctrlState() != S::operatingClearStatus &&
           h_.xgc &&
           now() - st.lastEnhancedDomPMPeriodUpdateTime() >= h_.xgc->performanceMonitoringPeriod() ) {
         doClosePerformanceMonitoringPeriod();
         pageSelectIs( enhancedDomPage );
         writeOp( pageSelectAddr, enhancedDomPage );
         writeOp( enhancedDomCounterReset, resetEnhancedDomCountersValue() );
         writeOp( pageSelectAddr, pageSelectZero() );
      }
   }
   if ( lineSystemModule() ) doSetupQsfpLsDataPathRead();
   start();
}

void QsfpPlusCtrlSm::doProcessStatus() {
   VTRACE( tr, 9, "doProcessStatus {}", name() );
   VTRACE( tr, 9, "{} fault status: {:02x}", name(), fmt::join( faultCause_->data(), " " ) );
   Xcvr::Sff8436StatusContents sc( faultCause_->data() );
   std::uint32_t const n = h_.xcvrStatus->maxChannels();

   auto rxp = sc.rxPower(), txp = sc.txPower(), txb = sc.txBias();
   rxPowerHiAlarmIs( rxp.highAlarm );
   rxPowerLoAlarmIs( rxp.lowAlarm );
   rxPowerHiWarnIs( rxp.highWarn );
   rxPowerLoWarnIs( rxp.lowWarn );
   txPowerHiAlarmIs( txp.highAlarm );
   txPowerLoAlarmIs( txp.lowAlarm );
   txPowerHiWarnIs( txp.highWarn );
   txPowerLoWarnIs( txp.lowWarn );
   txBiasHiAlarmIs( txb.highAlarm );
   txBiasLoAlarmIs( txb.lowAlarm );
   txBiasHiWarnIs( txb.highWarn );
   txBiasLoWarnIs( txb.lowWarn );
   txCdrLolIs( sc.txCdrLol() );
   rxCdrLolIs( sc.rxCdrLol() );
   txLosIs( sc.txLos() );
   txAdaptiveInputEqFaultIs( sc.txAdaptiveInputEqFault() );

   Vyr::Seconds const t = now();
   countLaneChanges(
      txFault(), sc.txFault(), n,
      [ this ]( std::uint8_t l ) {
         eventCountersChanged();
         txFaultEventsIs( l, txFaultEvents( l ).value_or( 0 ) + 1 );
         txFaultEventsSinceInsertionIs( l, txFaultEventsSinceInsertion( l ).value_or( 0 ) + 1 );
      },
      [ this, t ]( std::uint8_t l ) { lastTxFaultEventIs( l, t ); } );
   txFaultIs( sc.txFault() );
   countLaneChanges(
      rxLos(), sc.rxLos(), n,
      [ this ]( std::uint8_t l ) {
         eventCountersChanged();
         rxLosEventsIs( l, rxLosEvents( l ).value_or( 0 ) + 1 );
         rxLosEventsSinceInsertionIs( l, rxLosEventsSinceInsertion( l ).value_or( 0 ) + 1 );
      },
      [ this, t ]( std::uint8_t l ) { lastRxLosEventIs( l, t ); } );
   rxLosIs( sc.rxLos() );

   // The per-lane view of the transceiver status, by the lanes' names made
   // once; each is looked up again only once the status's collection of
   // them may have changed.
   static std::string const laneNames[ 4 ] = { "0", "1", "2", "3" };
   bool const lookUp = !laneStatusesChanged_ || laneStatusesChanged_->changed();
   // Lowered before the look-ups: one that makes a lane status raises it.
   if ( laneStatusesChanged_ ) laneStatusesChanged_->changedIs( false );
   for ( Xcvr::LaneId lane = 0; lane < 4; ++lane ) {
      auto & ls = laneStatuses_[ lane ];
      if ( lookUp || !ls || laneStatusesChanged_->changed() ) ls = h_.xcvrStatus->laneStatusIs( laneNames[ lane ] );
      ls->rxLosIs( rxLos() & ( 1u << lane ) );
      ls->txFaultIs( txFault() & ( 1u << lane ) );
   }

   // Which lanes carry an interface, and which of those run (wanted only
   // for the lane masks of a flag that is up, or for the traces). The lanes
   // carrying an interface follow the interface names alone: while those
   // stand, the last ones found serve.
   bool const masksWanted = laneMasksWanted();
   std::uint8_t activeLanes = 0, subintfsPresent = 0;
   if ( !masksWanted && subintfsPresentChanges_ == intfNameChanges_ ) {
      subintfsPresent = subintfsPresent_;
   } else {
      for ( auto const & [ lane, intf ] : ethNameMap() ) {
         std::uint8_t l = qsfpLane( intf ).value_or( 0 );
         subintfsPresent |= static_cast< std::uint8_t >( 1u << l );
         if ( !masksWanted ) continue;
         auto phy = h_.ethIntfStatusDir ? Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
                                             h_.ethIntfStatusDir->entityPtr( intf ) )
                                        : Vyr::Ptr< Interface::EthPhyIntfStatus const >();
         if ( phy && phy->active() ) activeLanes |= static_cast< std::uint8_t >( 1u << l );
      }
      subintfsPresent_ = subintfsPresent;
      subintfsPresentChanges_ = intfNameChanges_;
   }
   if ( tr.enabled( 9 ) ) {
      auto lanesText = []( std::uint8_t v ) {
         switch ( v ) {
          case 5: return " Two 2-Lane interfaces (or Tolvane special case)";
          case 15: return " Four 1-Lane interfaces";
          case 1: return " One 4-Lane interface";
          default: return " Unknown active lane configuration";
         }
      };
      auto presentText = []( std::uint8_t v ) {
         switch ( v ) {
          case 5: return " Missing /2 and /4 - Tolvane special case";
          case 15: return " All lanes are present";
          case 1: return " Only one qsfpLane - Marshfeld/Dunmoria 40G-only ports";
          default: return " Unknown subinterface presence configuration";
         }
      };
      VTRACE( tr, 9, "activeLanes:{}", unsigned( activeLanes ) );
      VTRACE( tr, 9, "{}{}", name(), lanesText( activeLanes ) );
      VTRACE( tr, 9, "{} subintfsPresent:{}", name(), unsigned( subintfsPresent ) );
      VTRACE( tr, 9, "{}{}", name(), presentText( subintfsPresent ) );
      VTRACE( tr, 9, "{} rxLos:{} txFault:{}", name(), unsigned( rxLos() ), unsigned( txFault() ) );
   }
   doPublishIntfFaultStatus( activeLanes, subintfsPresent );
}

// An interface's lane mask only matters against a flag that is up; with
// both flags down it is worked out only for what the traces show of it.
bool QsfpPlusCtrlSm::laneMasksWanted() const { return ( rxLos() | txFault() ) != 0 || tr.enabled( 1 ); }

std::uint8_t QsfpPlusCtrlSm::intfLaneMask( std::string const & intf, std::uint8_t activeLanes,
                                           std::uint8_t subintfsPresent ) const {
   std::uint8_t const l = qsfpLane( intf ).value_or( 0 );
   auto const base = static_cast< std::uint8_t >( 1u << l );
   auto phy = h_.ethIntfStatusDir ? Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
                                       h_.ethIntfStatusDir->entityPtr( intf ) )
                                  : Vyr::Ptr< Interface::EthPhyIntfStatus const >();
   std::uint8_t const s = phy ? phy->speed() : 0;
   bool const nonIeee = s >= firstNonIeeeSpeed && s <= lastNonIeeeSpeed;
   if ( subintfsPresent == 5 ) {
      if ( s == speed50g && l == 0 ) return base | 0x3;
      if ( s == speed50g && l == 2 ) return base | 0xC;
      if ( ( s == speed40g || s == speed100g ) && l == 0 ) return base | 0xF;
      if ( nonIeee ) VTRACE( tr, 1, "{} Cannot handle non IEEE/Consortium speed: {}", intf, unsigned( s ) );
      return base;
   }
   if ( l == 0 && activeLanes == 1 ) {
      if ( s == speed40g || s == speed100g || s == speed200g ) return base | 0xF;
      if ( nonIeee ) VTRACE( tr, 1, "{} Cannot handle non IEEE/Consortium speed: {}", intf, unsigned( s ) );
      return base;
   }
   if ( l == 0 && ( activeLanes & 0x3 ) == 0x1 ) return base | 0x3;
   if ( l == 2 && ( activeLanes & 0xC ) == 0x4 ) return base | 0xC;
   return base;
}

// Local fault follows receive loss of signal, transmitter fault status the
// transmitter fault, on any lane of the interface; each change is counted
// and stamped, and a steady module writes nothing.
void QsfpPlusCtrlSm::doPublishIntfFaultStatus( std::uint8_t activeLanes, std::uint8_t subintfsPresent ) {
   if ( !h_.config || !h_.intfXcvrStatusDir ) return;
   using LF = Interface::LocalFaultStatus;
   using TF = Interface::TxFaultStatus;
   Vyr::Seconds const t = now();
   bool const masksWanted = laneMasksWanted();
   auto const & links = h_.config->linkMap();
   if ( intfXcvrStatuses_.size() < links.size() ) intfXcvrStatuses_.resize( links.size() );
   std::size_t i = 0;
   for ( auto const & [ link, intf ] : links ) {
      // Held by value: the entity outlives whatever its watchers do.
      auto const eixs = keptEntry( *h_.intfXcvrStatusDir, intf, intfXcvrStatuses_[ i++ ] );
      if ( !eixs ) continue;
      std::uint8_t const m = masksWanted ? intfLaneMask( intf, activeLanes, subintfsPresent ) : 0;
      VTRACE( tr, 9, "ethName:{} lane:{} laneMask:{}", intf, unsigned( qsfpLane( intf ).value_or( 0 ) ),
              unsigned( m ) );
      VTRACE( tr, 9, "eixs:localFaultStatus={}", toString( eixs->localFaultStatus() ) );
      if ( ( m & rxLos() ) && eixs->localFaultStatus() != LF::localFaultDetected ) {
         VTRACE( tr, 1, "rxLos+ {}", intf );
         eixs->localFaultStatusIs( LF::localFaultDetected );
         eixs->localFaultStatusChangeTimeIs( t );
         eixs->localFaultStatusChangesInc( 1 );
      } else if ( !( m & rxLos() ) && eixs->localFaultStatus() != LF::localFaultNotDetected ) {
         VTRACE( tr, 1, "rxLos- {}", intf );
         eixs->localFaultStatusIs( LF::localFaultNotDetected );
         eixs->localFaultStatusChangeTimeIs( t );
         eixs->localFaultStatusChangesInc( 1 );
      }
      if ( ( m & txFault() ) && eixs->txFaultStatus() != TF::txFaultDetected ) {
         VTRACE( tr, 1, "txFault+ {}", intf );
         eixs->txFaultStatusIs( TF::txFaultDetected );
         eixs->txFaultStatusChangeTimeIs( t );
         eixs->txFaultStatusChangesInc( 1 );
      } else if ( !( m & txFault() ) && eixs->txFaultStatus() != TF::txFaultNotDetected ) {
         VTRACE( tr, 1, "txFault- {}", intf );
         eixs->txFaultStatusIs( TF::txFaultNotDetected );
         eixs->txFaultStatusChangeTimeIs( t );
         eixs->txFaultStatusChangesInc( 1 );
      }
   }
}

// The interrupt masks follow the flags: a lane whose loss of signal or
// transmitter fault is present is masked, a lane whose flag cleared is
// unmasked. True when the write was started.
bool QsfpPlusCtrlSm::doMaybeWriteIntMasks() {
   if ( rxLos() == rxLosIntMask() && txFault() == txFaultIntMask() ) return false;
   txFaultIntMaskIs( txFault() );
   rxLosIntMaskIs( rxLos() );
   disarmClock();
   doChangeState( S::operatingWriteControl );
   doWriteIntMasks();
   VTRACE( tr, 9, "{} Writing Int masks. rxLos: {} txfault: {}", name(), unsigned( rxLosIntMask() ),
           unsigned( txFaultIntMask() ) );
   return true;
}

// The receive LOS and transmitter fault masks go into the image of bytes
// 100-104, so the bring-up write of a module brought up again carries them;
// only bytes 100 and 101 are written (the other masks of those bytes as the
// image holds them).
void QsfpPlusCtrlSm::doWriteIntMasks() {
   QSFP_SM_TRACE( "doWriteIntMasks" );
   auto & r = begin();
   Xcvr::Sff8436AlarmMaskContents m( qsfpBufBytes( alarmMasking_ ) );
   m.rxLosAlarmsMaskIs( { rxLosIntMask() } );
   m.txFaultAlarmsMaskIs( { txFaultIntMask() } );
   Pelin::Bytes const masks = m.bytes();
   qsfpBufFill( *alarmMasking_, masks );
   r.makeWriteOp( Hardware::ubokAddr( deviceA0, 100 ), Pelin::Bytes( masks.begin(), masks.begin() + 2 ) );
   start();
}

// The monitors: published whole (the status decodes them), stamped, and the
// transmit power seen since insertion or reset noted.
void QsfpPlusCtrlSm::doProcessDomData() {
   VTRACE( tr, 9, "doProcessDomData {}", name() );
   VTRACE( tr, 9, "{} DOM data: {:02x}", name(), fmt::join( domData_->data(), " " ) );
   auto & st = *h_.xcvrStatus;
   auto const & dom = domData_->data();
   st.domRegisterDataIs( dom, now() );
   st.lastDomUpdateTimeIs( now() );
   for ( unsigned lane = 0; lane < 4; ++lane ) {
      unsigned off = 28 + 2 * lane;  // transmit power of the lane in the block
      auto raw = static_cast< std::uint16_t >( ( dom[ off ] << 8 ) | dom[ off + 1 ] );
      if ( Xcvr::decodeDomICPower( raw ) >= txPowerSeenDbm ) {
         st.domNonzeroTxPowerIs( true );
         break;
      }
   }
   if ( lineSystemModule() ) doProcessQsfpLsLaserTemperature();
}

} // namespace Moduvar
