// The SFP controller and the module's presence: the presence pin and the
// virtual removal, diagnostics mode, the event statistics copied into the
// status, the clean-up when a module goes, and the registration for the
// external PHY's signal status.
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.Internal.h"

#include "Vantrel/sfp/SfpSmTrace.h"

namespace Moduvar {

using SfpCtrlDetail::flagsLen;
using SfpCtrlDetail::StatsCopiesFlag;
using SfpCtrlDetail::bufZero;

namespace {

Vyr::TraceHandle const tr( "Sff8472ControllerSm" );

using S = SfpCtrlState;

// The buffer emptied: nothing held, nothing in use.
void bufEmpty( Vyr::Ptr< Hal::Buf > const & b ) {
   if ( b ) b->sizeIs( 0 );
}

} // namespace

// ---------------------------------------------------------------- presence
void SfpPlusCtrlSm::handleHwModulePresentChanged() {
   if ( xcvrConfigCli() && xcvrConfigCli()->forceModuleRemoved() ) {
      VTRACE( tr, 7, "{} ignore hw module presence change (virtual removed is set) ", name() );
      return;
   }
   VTRACE( tr, 7, "hw module presence change - call handleModAbs() {}", name() );
   handleModAbs();
}

void SfpPlusCtrlSm::handleModAbs() {
   if ( ctrlState() == S::init ) return;
   SfpSmTrace t( "handleModAbs", *this, 5 );
   hwPresenceIs( h_.status->modulePresent() && !( xcvrConfigCli() && xcvrConfigCli()->forceModuleRemoved() ) );
   VTRACE( tr, 3, "{}: update module hw presence to {}", name(), hwPresence() );
   auto & st = *h_.xcvrStatus;
   S const s = ctrlState();
   // A presence change is counted where the handler acts on one: a module
   // taken down (removed, or re-read from scratch) or a module taken up from
   // notPresent. The runs that find nothing to do (at initialisation on an
   // empty slot, at the end of cooling off with the slot still empty) are no
   // change, so the count follows the presence the status publishes.
   auto countChange = [ this ] {
      presenceCountInc();
      lastPresenceChangeIs( now() );
   };
   auto coolOff = [ this, &countChange ] {
      countChange();
      doStateChange( S::coolingOff );
      doCleanup();
      armClock( reinsertTimeout() );
   };
   if ( !hwPresence() ) {
      st.warmIs( true );
      resolveSignalModes();
      if ( s == S::notPresent ) {
         h_.configRt->txDisableIs( true );
      } else if ( ( s >= S::warmup && s <= S::readingSwSignalStatus ) || s == S::faulty || s == S::disabled ||
                  s == S::readingSfpBaseT || s == S::xcvrRejected ) {
         coolOff();
      }
   } else {
      if ( s == S::notPresent ) {
         countChange();
         doStateChange( S::warmup );
         oldVendorInfoIs( st.vendorInfo() );
         auto const * id = st.sff8472IdEepromContents();
         eepromChecksumIs( id ? id->storedCcBase() : 0 );
         armClock( warmupTimeout() );
      } else if ( s != S::diags && s != S::coolingOff ) {
         coolOff();
      }
   }
   doUpdateLodestoreStatus( false, false );
}

// Diagnostics: the slot is lent to a diagnostics tool. The controller cleans
// up and stands aside (the module counts as not present); back in the
// ordinary mode it starts over from the presence handling. The request may
// hold whatever the tool or the last transfer left: the first A0h chunk is
// prepared again before the warm-up starts it.
void SfpPlusCtrlSm::handleOperationalMode() {
   if ( ctrlState() == S::init ) return;
   SfpSmTrace t( "handleOperationalMode", *this, 5 );
   std::uint8_t const mode = h_.configRt->operationalMode();
   if ( mode == 1 ) {
      doStateChange( S::diags );
      doCleanup();
      doUpdateLodestoreStatus( false, false );
   } else if ( mode == 0 && ctrlState() == S::diags ) {
      doReadEepromChunk( deviceA0, 0, eepromBlockReadSize() );
      domReadConfiguredIs( false );
      doStateChange( S::notPresent );
      handleDisableEnabled();
      handleModAbs();
   }
}

void SfpPlusCtrlSm::handleXcvrPresence() {
   if ( h_.xcvrStatus->presence() != Xcvr::XcvrPresence::xcvrPresent ) {
      h_.xcvrStatus->lastDomThresholdsUpdateTimeIs( 0 );
   }
}

// The event state and counters, copied whole into the status: the module's
// (presence as the slot hardware sees it, counters, temperature and voltage
// conditions) and lane 0's (RX LOS and TX fault, the TX bias, TX power and
// RX power conditions). Every condition is fed on every call, with one time
// stamp; a condition statistic changes only when its flag does.
void SfpPlusCtrlSm::doUpdateEventStats() {
   auto & st = *h_.xcvrStatus;
   Vyr::Seconds const t = now();
   std::uint16_t const a = alarmFlags(), w = warnFlags();
   auto feed = [ t ]( Zumb::ConditionStat & c, std::uint16_t flags, unsigned bit ) {
      c.updateIs( Zumb::Event{ ( flags & ( 1u << bit ) ) != 0, t } );
   };
   Xcvr::XcvrEventStats e;
   e.presence = hwPresence() ? Xcvr::XcvrPresence::xcvrPresent : Xcvr::XcvrPresence::xcvrNotPresent;
   e.presenceChanges = presenceCount();
   e.lastPresenceChange = lastPresenceChange();
   e.resetCount = resetCount();
   e.badEepromChecksumEvents = badEepromChecksumEvents();
   e.lastBadEepromChecksumEvent = lastBadEepromChecksumEvent();
   st.xcvrStatsIs( e );
   auto & in = eventStatsInputs_;
   // The status's copies as this controller left them, unless set since.
   bool const copiesAsLeft = statsCopiesChanged_ && !statsCopiesChanged_->changed();
   if ( in.valid && in.alarm == a && in.warn == w && ( copiesAsLeft || st.moduleConditionStats() == in.module ) ) {
      auto const & lanes = st.laneStatsMap();
      Xcvr::LaneEventStats const & p = in.lane;
      auto const heldAsLeft = [ & ] {
         auto const it = lanes.find( 0 );
         return it != lanes.end() && it->second == p;
      };
      if ( ( copiesAsLeft || heldAsLeft() ) && p.rxLos == rxLosState() && p.rxLosEvents == rxLosEvents() &&
           p.lastRxLosEvent == lastRxLosEvent() && p.rxLosEventsSinceInsertion == rxLosEventsSinceInsertion() &&
           p.txFault == txFaultState() && p.txFaultEvents == txFaultEvents() &&
           p.lastTxFaultEvent == lastTxFaultEvent() &&
           p.txFaultEventsSinceInsertion == txFaultEventsSinceInsertion() ) {
         // Every condition already holds its flag: feeding it again changes
         // nothing, and the status keeps what this pass would set.
         if ( statsCopiesChanged_ ) statsCopiesChanged_->changedIs( false );
         return;
      }
   }
   in.valid = false;
   // Lowered before the copies are set: one that changes raises it again.
   auto * const flag = static_cast< StatsCopiesFlag * >( statsCopiesChanged_.get() );
   if ( flag ) flag->changedIs( false );
   Xcvr::XcvrModuleConditionStats x = st.moduleConditionStats();
   feed( x.tempHiAlarm, a, 15 );
   feed( x.tempLoAlarm, a, 14 );
   feed( x.voltageHiAlarm, a, 13 );
   feed( x.voltageLoAlarm, a, 12 );
   feed( x.tempHiWarn, w, 15 );
   feed( x.tempLoWarn, w, 14 );
   feed( x.voltageHiWarn, w, 13 );
   feed( x.voltageLoWarn, w, 12 );
   std::uint64_t const raised0 = flag ? flag->raises() : 0;
   st.moduleConditionStatsIs( x );
   std::uint64_t const raised1 = flag ? flag->raises() : 0;
   Xcvr::LaneEventStats l = st.laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
   l.rxLos = rxLosState();
   l.rxLosEvents = rxLosEvents();
   l.lastRxLosEvent = lastRxLosEvent();
   l.rxLosEventsSinceInsertion = rxLosEventsSinceInsertion();
   l.txFault = txFaultState();
   l.txFaultEvents = txFaultEvents();
   l.lastTxFaultEvent = lastTxFaultEvent();
   l.txFaultEventsSinceInsertion = txFaultEventsSinceInsertion();
   feed( l.txBiasHighAlarm, a, 11 );
   feed( l.txBiasLowAlarm, a, 10 );
   feed( l.txPowerHighAlarm, a, 9 );
   feed( l.txPowerLowAlarm, a, 8 );
   feed( l.rxPowerHighAlarm, a, 7 );
   feed( l.rxPowerLowAlarm, a, 6 );
   feed( l.txBiasHighWarn, w, 11 );
   feed( l.txBiasLowWarn, w, 10 );
   feed( l.txPowerHighWarn, w, 9 );
   feed( l.txPowerLowWarn, w, 8 );
   feed( l.rxPowerHighWarn, w, 7 );
   feed( l.rxPowerLowWarn, w, 6 );
   st.laneStatsIs( 0, l );
   // Raised by this pass's own sets alone (at most once each): the copies
   // hold what it set, as the flag lowered says.
   if ( flag && raised1 - raised0 <= 1 && flag->raises() - raised1 <= 1 ) flag->changedIs( false );
   in.alarm = a;
   in.warn = w;
   in.module = x;
   in.lane = l;
   in.valid = true;
}

// ---------------------------------------------------------------- clean-up
void SfpPlusCtrlSm::doCleanup() {
   auto & r = *h_.smbusRequest;
   if ( r.state() == Hardware::UbokRequest::started && r.access() ) r.access()->withdraw( &r );
   r.stateIs( Hardware::UbokRequest::completed );
   disarmClock();
   bufEmpty( eepromBuf_ );
   if ( domDataBufAllocated() ) bufEmpty( domDataBuf_ );
   domThresholdBufDel();
   if ( extStatusOrControlBufAllocated() ) bufEmpty( extStatusOrControlBuf_ );
   // Kept allocated (the soft TX-disable write needs it), emptied of the
   // last module's byte 110.
   bufZero( *statusOrControlBufIs( 1 ) );
   bufZero( *domAlarmWarnFlagBufIs( flagsLen ) );
   if ( tuningCapabilitiesBufAllocated() ) bufEmpty( tuningCapabilitiesBuf_ );
   tuningCapabilitiesBufAllocatedIs( false );
   pendingPhyReprogramIs( false );
   bufEmpty( tuningWriteBuf_ );
   bufEmpty( tuningChannelBuf_ );
   curRateSelectSpeedIs( 0 );
   resetCountIs( 0 );
   sfpProgramPhyStateIs( 0 );
   doCleanupPhy();
   // The next module decides on soft TX disable for itself.
   swTxDisableSupportedIs( false );
   if ( txFaultState() ) {
      txFaultEventsInc();
      lastTxFaultEventIs( now() );
      txFaultStateIs( false );
   }
   txFaultEventsSinceInsertionIs( 0 );
   if ( rxLosState() ) {
      rxLosEventsInc();
      lastRxLosEventIs( now() );
      rxLosStateIs( false );
   }
   rxLosEventsSinceInsertionIs( 0 );
   alarmFlagsIs( 0 );
   warnFlagsIs( 0 );
   // Fresh statistics for the next module: the conditions start over (the
   // counters are the controller's and are copied again at the next refresh).
   h_.xcvrStatus->moduleConditionStatsIs( Xcvr::XcvrModuleConditionStats{} );
   h_.xcvrStatus->laneStatsIs( 0, Xcvr::LaneEventStats{} );
   if ( !hwPresence() ) h_.xcvrStatus->clearIdEepromContents();
   h_.xcvrStatus->idEepromDumpTimestampIs( 0 );
}

// The interface is registered for its external PHY's signal status, unless
// another kind of owner (the QSFP controller of an adapter's cage) holds it;
// a controller of the slot's previous generation, retired but not yet
// released, gives it up to this one.
void SfpPlusCtrlSm::doRegisterExtPhyCallback() {
   auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( !dir || !h_.ethIntfConfig ) return;
   auto held = dir->xcvrEthPhyIntfSeqStatusCb( intfId() );
   if ( held && held->parentReactor() != this ) {
      if ( held->xcvrType() != MultiLaneXcvrType::sff8472 ) {
         VTRACE( tr, 5, "{} interface {} is held by a {} owner", name(), intfId().toString(),
                 unsigned( held->xcvrType() ) );
         return;
      }
      doCleanupXcvrEpssCb( dir, intfId() );
   }
   dir->xcvrEthPhyIntfSeqStatusCbIs( intfId(), MultiLaneXcvrType::sff8472, this );
}

// Only this controller's own registration is withdrawn: behind an adapter
// the interface may be registered by the QSFP controller that owns the cage.
void SfpPlusCtrlSm::doPrepareToDie() {
   auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( !dir || !h_.ethIntfConfig ) return;
   auto held = dir->xcvrEthPhyIntfSeqStatusCb( intfId() );
   if ( held && held->parentReactor() == this ) doCleanupXcvrEpssCb( dir, intfId() );
}

} // namespace Moduvar
