// The QSFP controller's event statistics: the module counters and the
// condition statistics of every module and lane flag, recomputed from the
// controller's counters and flag maps and published into the transceiver
// status.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

namespace {

bool bit( std::uint8_t map, unsigned lane ) { return map & ( 1u << lane ); }

// Feeds the condition statistic behind get/set one observation. A repeated
// value changes nothing, so the common case (every flag as it was) is one
// comparison.
template< class Ent, class Get, class Set >
void feed( Ent & e, Get get, Set set, bool value, Vyr::Seconds t ) {
   Zumb::ConditionStat const & held = ( e.*get )();
   if ( held.state == value ) return;
   Zumb::ConditionStat c = held;
   c.updateIs( Zumb::Event{ value, t } );
   ( e.*set )( c );
}

// The sets of a pass into the status's statistics copies, with the flag
// their changes raise lowered before: each set that changed a copy is
// counted, and when those changes are all the flag heard, it is lowered
// again (the copies hold what the pass put there, and the next pass need
// not set them).
class CopySets {
 public:
   explicit CopySets( Vantrel::CountedChangeFlag * f ) : f_( f ) {}
   template< class F >
   void set( F && f ) {
      if ( !f_ ) return f();
      std::uint64_t const before = f_->heard();
      f();
      if ( f_->heard() != before ) ++own_;
   }
   void done() {
      if ( f_ ) f_->lowerPastOwn( own_ );
   }

 private:
   Vantrel::CountedChangeFlag * f_;
   std::uint64_t own_ = 0;
};

} // namespace

void QsfpPlusCtrlSm::doUpdateEventStats() {
   auto & st = *h_.xcvrStatus;
   auto const ent = st.xcvrStatsEnt();
   VANTREL_ASSERT( ent, "xcvrStatsEnt()" );
   auto const presence = hwPresence() ? Xcvr::XcvrPresence::xcvrPresent : Xcvr::XcvrPresence::xcvrNotPresent;
   Xcvr::XcvrEventStats s;
   s.presence = presence;
   s.presenceChanges = presenceCount();
   s.lastPresenceChange = lastPresenceChange();
   s.resetCount = resetCount();
   s.lastReset = lastReset();
   s.interruptCount = interruptCount();
   s.lastInterrupt = lastInterrupt();
   s.badEepromChecksumEvents = badEepromChecksumEvents();
   s.lastBadEepromChecksumEvent = lastBadEepromChecksumEvent();
   s.smbusFailCount = smbusFailCount();
   s.lastSmbusFail = lastSmbusFail();
   std::uint8_t const m = Xcvr::Sff8436StatusContents( faultCause_->data() ).moduleStatus();
   if ( eventStatsInputsUnchanged( s, m ) ) {
      // Nothing the figures are made of moved: the statistics entities hold
      // what this pass would feed them, and the status's copies too unless
      // they were set since. The record now stands for the counters and the
      // entities as they are.
      auto & in = eventStatsInputs_;
      in.counterChanges = eventCounterChanges_;
      if ( statsEntsChanged_ ) statsEntsChanged_->changedIs( false );
      if ( statsCopiesChanged_ ) {
         if ( !statsCopiesChanged_->changed() ) return;
         // Lowered first: a set below that changes a copy raises it again.
         statsCopiesChanged_->changedIs( false );
      }
      CopySets copies( statsCopiesChanged_.get() );
      copies.set( [ & ] { st.xcvrStatsIs( in.stats ); } );
      for ( std::size_t l = 0; l < in.laneStats.size(); ++l ) {
         copies.set( [ & ] { st.laneStatsIs( static_cast< Xcvr::LaneId >( l ), in.laneStats[ l ] ); } );
      }
      copies.done();
      return;
   }
   // Only the module's figures moved when the record stands for everything
   // else: the lane entities then hold what this pass would feed them.
   bool const lanesAsRecorded = eventStatsInputsUnchanged( eventStatsInputs_.stats, eventStatsInputs_.moduleStatus );
   // The copies still hold what the last pass put there (the lanes' then
   // are the recorded ones).
   bool const copiesAsLeft = statsCopiesChanged_ && !statsCopiesChanged_->changed();
   // Lowered before the copies are set and the entities made: one that
   // changes raises it again, and so does anyone else's.
   if ( statsCopiesChanged_ ) statsCopiesChanged_->changedIs( false );
   if ( statsEntsChanged_ ) statsEntsChanged_->changedIs( false );
   CopySets copies( statsCopiesChanged_.get() );
   ent->presenceIs( presence );
   copies.set( [ & ] { st.xcvrStatsIs( s ); } );
   ent->presenceChangesIs( presenceCount() );
   ent->lastPresenceChangeIs( lastPresenceChange() );
   ent->interruptCountIs( interruptCount() );
   ent->lastInterruptIs( lastInterrupt() );
   ent->resetCountIs( resetCount() );
   ent->lastResetIs( lastReset() );
   ent->badEepromChecksumEventsIs( badEepromChecksumEvents() );
   ent->lastBadEepromChecksumEventIs( lastBadEepromChecksumEvent() );
   ent->smbusFailCountIs( smbusFailCount() );
   ent->lastSmbusFailIs( lastSmbusFail() );

   // Module flags: bits 7-4 temperature, 3-0 supply voltage (high alarm, low
   // alarm, high warning, low warning each).
   using E = Xcvr::XcvrStatsEnt;
   Vyr::Seconds const t = now();
   E & e = *ent;
   feed( e, &E::voltageHiAlarm, &E::voltageHiAlarmIs, m & 0x08, t );
   feed( e, &E::voltageLoAlarm, &E::voltageLoAlarmIs, m & 0x04, t );
   feed( e, &E::voltageHiWarn, &E::voltageHiWarnIs, m & 0x02, t );
   feed( e, &E::voltageLoWarn, &E::voltageLoWarnIs, m & 0x01, t );
   feed( e, &E::tempHiAlarm, &E::tempHiAlarmIs, m & 0x80, t );
   feed( e, &E::tempLoAlarm, &E::tempLoAlarmIs, m & 0x40, t );
   feed( e, &E::tempHiWarn, &E::tempHiWarnIs, m & 0x20, t );
   feed( e, &E::tempLoWarn, &E::tempLoWarnIs, m & 0x10, t );

   auto & in = eventStatsInputs_;
   if ( lanesAsRecorded ) {
      // Lane copies left as the last pass put them need no setting.
      if ( !copiesAsLeft ) {
         for ( std::size_t l = 0; l < in.laneStats.size(); ++l ) {
            copies.set( [ & ] { st.laneStatsIs( static_cast< Xcvr::LaneId >( l ), in.laneStats[ l ] ); } );
         }
      }
      copies.done();
      in.stats = s;
      in.moduleStatus = m;
      in.ent = ent.ptr();
      in.counterChanges = eventCounterChanges_;
      return;
   }
   // Every channel of the module, whatever the interfaces use.
   std::uint32_t const channels = st.maxChannels();
   in.valid = false;
   in.laneEnts.clear();
   in.laneStats.clear();
   for ( std::uint32_t l = 0; l < channels && l < 256; ++l ) {
      auto const lane = static_cast< Xcvr::LaneId >( l );
      Xcvr::LaneEventStats ls;
      ls.rxLos = bit( rxLos(), lane );
      ls.rxLosEvents = rxLosEvents( lane ).value_or( 0 );
      ls.lastRxLosEvent = lastRxLosEvent( lane ).value_or( 0 );
      ls.rxLosEventsSinceInsertion = rxLosEventsSinceInsertion( lane ).value_or( 0 );
      ls.txFault = bit( txFault(), lane );
      ls.txFaultEvents = txFaultEvents( lane ).value_or( 0 );
      ls.lastTxFaultEvent = lastTxFaultEvent( lane ).value_or( 0 );
      ls.txFaultEventsSinceInsertion = txFaultEventsSinceInsertion( lane ).value_or( 0 );
      auto held = st.laneStatsEnt( lane );
      if ( !held || !*held ) {
         st.laneStatsEntIs( lane, Vyr::make< Xcvr::LaneEventStatsEnt >( std::to_string( lane ) ) );
         held = st.laneStatsEnt( lane );
      }
      if ( held && *held ) {
         using L = Xcvr::LaneEventStatsEnt;
         L & le = **held;
         Vyr::Seconds const lt = now();
         feed( le, &L::rxLos, &L::rxLosIs, bit( rxLos(), lane ), lt );
         feed( le, &L::txFault, &L::txFaultIs, bit( txFault(), lane ), lt );
         feed( le, &L::txLos, &L::txLosIs, bit( txLos(), lane ), lt );
         feed( le, &L::txAdaptiveInputEqFault, &L::txAdaptiveInputEqFaultIs, bit( txAdaptiveInputEqFault(), lane ), lt );
         feed( le, &L::txPowerHiAlarm, &L::txPowerHiAlarmIs, bit( txPowerHiAlarm(), lane ), lt );
         feed( le, &L::txPowerLoAlarm, &L::txPowerLoAlarmIs, bit( txPowerLoAlarm(), lane ), lt );
         feed( le, &L::txPowerHiWarn, &L::txPowerHiWarnIs, bit( txPowerHiWarn(), lane ), lt );
         feed( le, &L::txPowerLoWarn, &L::txPowerLoWarnIs, bit( txPowerLoWarn(), lane ), lt );
         feed( le, &L::txBiasHiAlarm, &L::txBiasHiAlarmIs, bit( txBiasHiAlarm(), lane ), lt );
         feed( le, &L::txBiasLoAlarm, &L::txBiasLoAlarmIs, bit( txBiasLoAlarm(), lane ), lt );
         feed( le, &L::txBiasHiWarn, &L::txBiasHiWarnIs, bit( txBiasHiWarn(), lane ), lt );
         feed( le, &L::txBiasLoWarn, &L::txBiasLoWarnIs, bit( txBiasLoWarn(), lane ), lt );
         feed( le, &L::rxCdrLol, &L::rxCdrLolIs, bit( rxCdrLol(), lane ), lt );
         feed( le, &L::txCdrLol, &L::txCdrLolIs, bit( txCdrLol(), lane ), lt );
         feed( le, &L::rxPowerHiAlarm, &L::rxPowerHiAlarmIs, bit( rxPowerHiAlarm(), lane ), lt );
         feed( le, &L::rxPowerLoAlarm, &L::rxPowerLoAlarmIs, bit( rxPowerLoAlarm(), lane ), lt );
         feed( le, &L::rxPowerHiWarn, &L::rxPowerHiWarnIs, bit( rxPowerHiWarn(), lane ), lt );
         feed( le, &L::rxPowerLoWarn, &L::rxPowerLoWarnIs, bit( rxPowerLoWarn(), lane ), lt );
      }
      copies.set( [ & ] { st.laneStatsIs( lane, ls ); } );
      in.laneEnts.push_back( held && *held ? held->ptr() : nullptr );
      in.laneStats.push_back( ls );
   }
   in.stats = s;
   in.moduleStatus = m;
   in.flags = eventStatsFlags();
   in.rxLosEvents = rxLosEventsMap();
   in.rxLosEventsSinceInsertion = rxLosEventsSinceInsertionMap();
   in.txFaultEvents = txFaultEventsMap();
   in.txFaultEventsSinceInsertion = txFaultEventsSinceInsertionMap();
   in.lastRxLosEvent = lastRxLosEventMap();
   in.lastTxFaultEvent = lastTxFaultEventMap();
   in.ent = ent.ptr();
   in.counterChanges = eventCounterChanges_;
   in.valid = true;
   copies.done();
}

std::array< std::uint8_t, 18 > QsfpPlusCtrlSm::eventStatsFlags() const {
   return { rxLos(),          txFault(),        txLos(),          txAdaptiveInputEqFault(), txPowerHiAlarm(),
            txPowerLoAlarm(), txPowerHiWarn(),  txPowerLoWarn(),  txBiasHiAlarm(),          txBiasLoAlarm(),
            txBiasHiWarn(),   txBiasLoWarn(),   rxCdrLol(),       txCdrLol(),               rxPowerHiAlarm(),
            rxPowerLoAlarm(), rxPowerHiWarn(),  rxPowerLoWarn() };
}

// The inputs of the last pass against what the controller and the status
// hold now: the counters and flags, the per-lane counters, and the very
// statistics entities it fed (the cleanup replaces them, and drops this
// record with them). The lane entities are looked up only when their
// watcher heard a change, the per-lane counters compared only when a change
// of them was counted since the record.
bool QsfpPlusCtrlSm::eventStatsInputsUnchanged( Xcvr::XcvrEventStats const & s, std::uint8_t moduleStatus ) const {
   auto const & in = eventStatsInputs_;
   if ( !in.valid || !( in.stats == s ) || in.moduleStatus != moduleStatus || in.flags != eventStatsFlags() ) {
      return false;
   }
   auto const & st = *h_.xcvrStatus;
   if ( in.ent != st.xcvrStatsEnt().ptr() ) return false;
   std::uint32_t const channels = st.maxChannels();
   std::size_t const n = channels < 256 ? channels : 256;
   if ( in.laneEnts.size() != n ) return false;
   if ( !statsEntsChanged_ || statsEntsChanged_->changed() ) {
      auto const & ents = st.laneStatsEntMap();
      for ( std::size_t l = 0; l < n; ++l ) {
         auto it = ents.find( static_cast< Xcvr::LaneId >( l ) );
         if ( it == ents.end() || !it->second || it->second.ptr() != in.laneEnts[ l ] ) return false;
      }
   }
   if ( in.counterChanges == eventCounterChanges_ ) return true;
   return in.rxLosEvents == rxLosEventsMap() && in.rxLosEventsSinceInsertion == rxLosEventsSinceInsertionMap() &&
          in.txFaultEvents == txFaultEventsMap() &&
          in.txFaultEventsSinceInsertion == txFaultEventsSinceInsertionMap() &&
          in.lastRxLosEvent == lastRxLosEventMap() && in.lastTxFaultEvent == lastTxFaultEventMap();
}

std::uint32_t QsfpPlusCtrlSm::rxLosEventsInc( std::uint32_t lane, std::uint32_t by ) {
   std::uint32_t v = rxLosEvents( lane ).value_or( 0 ) + by;
   rxLosEventsIs( lane, v );
   eventCountersChanged();
   return v;
}

std::uint32_t QsfpPlusCtrlSm::rxLosEventsSinceInsertionInc( std::uint8_t lane, std::uint32_t by ) {
   std::uint32_t v = rxLosEventsSinceInsertion( lane ).value_or( 0 ) + by;
   rxLosEventsSinceInsertionIs( lane, v );
   eventCountersChanged();
   return v;
}

std::uint32_t QsfpPlusCtrlSm::txFaultEventsInc( std::uint8_t lane, std::uint32_t by ) {
   std::uint32_t v = txFaultEvents( lane ).value_or( 0 ) + by;
   txFaultEventsIs( lane, v );
   eventCountersChanged();
   return v;
}

std::uint32_t QsfpPlusCtrlSm::txFaultEventsSinceInsertionInc( std::uint8_t lane, std::uint32_t by ) {
   std::uint32_t v = txFaultEventsSinceInsertion( lane ).value_or( 0 ) + by;
   txFaultEventsSinceInsertionIs( lane, v );
   eventCountersChanged();
   return v;
}

} // namespace Moduvar
