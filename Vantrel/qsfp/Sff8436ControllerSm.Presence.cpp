// The QSFP controller and the slot's lines: the module's presence (and the
// forced removal), diagnostics mode, the presence the status publishes, the
// clean-up of what a module left, and the reset and interrupt lines with
// the reset of the module and its fault budget.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.Internal.h"

#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/qsfp/QsfpResetCtrlSm.h"
#include "Vantrel/status/XcvrStatusHelper.h"

#include "Xcvr/Cmis.h"

namespace Moduvar {

using QsfpCtrlDetail::cleaned;
using QsfpCtrlDetail::toggleSmbusErrLogsEnabled;

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using S = QsfpCtrlState;

} // namespace

// ---------------------------------------------------------------- presence
void QsfpPlusCtrlSm::handleHwModulePresentChanged() {
   if ( forcedRemoved() ) {
      VTRACE( tr, 7, "{} ignore hw module presence change (virtual removed is set) ", name() );
      return;
   }
   VTRACE( tr, 7, "{} hw module presence change - call handleModAbs() ", name() );
   handleModAbs();
}

void QsfpPlusCtrlSm::handleModAbs() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleModAbs" );
   // Every presence reaction outside the warm take-over ends what ran of an
   // adapter in the slot.
   if ( ctrlState() != S::alreadyWarm ) {
      qsfpToSfpSwizzlerDel();
      sfpSwizzleRemovalPendingIs( true );
   }
   bool const was = hwPresence();
   hwPresenceIs( h_.status->modulePresent() && !forcedRemoved() );
   // One count per change of presence (a call that finds the presence as it
   // was, such as the presence handling after a cool-off, counts nothing).
   if ( ctrlState() != S::alreadyWarm && was != hwPresence() ) {
      presenceCountIs( presenceCount() + 1 );
      lastPresenceChangeIs( now() );
   }
   // The masks of the last operating period belong to the module that left:
   // the next one starts from the initial masks.
   if ( was && !hwPresence() ) doInitAlarmMasking();
   VTRACE( tr, 1, "{}: update module hw presence to  {}", name(), hwPresence() );
   switch ( ctrlState() ) {
    case S::init:
    case S::coolingOff:
    case S::diags: break;
    case S::notPresent:
      if ( !hwPresence() ) {
         // An SFP an earlier controller left published behind an adapter is
         // gone with the module.
         if ( h_.xcvrStatus->sfpStatus() ) doSwizzlerStatusCleanup();
         break;
      }
      doChangeState( S::newModuleResetDelay );
      if ( h_.status->resetStatus() ) armClock( resetTimeout() );
      h_.configRt->resetIs( true );
      h_.configRt->lpModeIs( true );
      break;
    case S::alreadyWarm:
      if ( hwPresence() ) {
         doChangeState( S::checkXcvrReady );
         doReadXcvrReady();
      } else {
         doChangeState( S::coolingOff );
      }
      break;
    default:
      if ( ctrlState() == S::doWriteEnableExtension ) qsfpTxDisableExtensionReset();
      doChangeState( S::coolingOff );
      break;
   }
   doUpdateLodestoreStatus();
   if ( sfpSwizzleRemovalPending() ) {
      auto & st = *h_.xcvrStatus;
      st.swizzledIs( false );
      st.qsa28Is( false );
      st.adapterPresentIs( false );
      sfpSwizzleRemovalPendingIs( false );
   }
}

// Thresholds of the next module are taken as never read once the slot is
// published empty.
void QsfpPlusCtrlSm::handleXcvrPresence() {
   if ( !initialized() ) return;
   if ( h_.xcvrStatus->presence() == Xcvr::XcvrPresence::xcvrNotPresent ) {
      h_.xcvrStatus->lastDomThresholdsUpdateTimeIs( 0.0 );
   }
}

// Diagnostics mode parks the controller (unless an adapter runs the slot);
// its end brings the module up again as a new insertion.
void QsfpPlusCtrlSm::handleOperationalMode() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleOperationalMode" );
   auto const mode = h_.configRt->operationalMode();
   if ( mode == 1 ) {
      if ( h_.xcvrStatus->adapterPresent() ) return;
      doChangeState( S::diags );
      doUpdateLodestoreStatus();
   } else if ( mode == 0 && ctrlState() == S::diags ) {
      doChangeState( S::notPresent );
      handleDisableEnabled();
      handleModAbs();
   }
}

// What the status says of the module after a state change: the event
// statistics always; present once it was identified with a QSFP identifier
// (ID EEPROM read and after), not present while no module is in service.
void QsfpPlusCtrlSm::doUpdateLodestoreStatus() {
   if ( !initialized() ) return;
   doUpdateEventStats();
   S const s = ctrlState();
   bool published = true;
   switch ( s ) {
    case S::readingEeprom:
    case S::reReadingEeprom:
    case S::readingWritableEeprom:
    case S::reReadingWritableEeprom:
    case S::monitoring:
    case S::operating: doUpdateXcvrStatusPresence( true ); break;
    case S::notPresent:
    case S::newModuleResetDelay:
    case S::coolingOff:
    case S::diags: doUpdateXcvrStatusPresence( false ); break;
    default: published = false; break;
   }
   h_.xcvrStatus->xcvrStateIs( Xcvr::qsfpXcvrState( h_.xcvrStatus ) );
   if ( !published ) return;
   h_.xcvrStatus->generationIdInc( 1 );
   VTRACE( tr, 5, "doUpdateLodestoreStatus {} {} {}", name(), toString( s ),
           toString( h_.xcvrStatus->presence() ) );
}

void QsfpPlusCtrlSm::doUpdateXcvrStatusPresence( bool present ) {
   auto & st = *h_.xcvrStatus;
   auto want = present ? Xcvr::XcvrPresence::xcvrPresent : Xcvr::XcvrPresence::xcvrNotPresent;
   if ( st.presence() == want ) return;
   VTRACE( tr, 1, "Updating- xcvr {}present for {}", present ? "" : "not ", name() );
   st.presenceIs( want );
   st.presenceChangesIs( st.presenceChanges() + 1 );
   st.lastPresenceChangeIs( now() );
   if ( !present ) {
      VTRACE( tr, 5, "doClearXcvrStatus {}", st.name() );
      st.idEepromContentsIs( 0, {} );
      st.idEepromContentsIs( 1, {} );
   }
   doUpdateEthIntfStatus( present );
}

// Everything of the module that ran: the request in flight abandoned, the
// flags zeroed (a lane's loss of signal or fault still set ends as an
// event), fresh statistics entities, the rate select forgotten, the
// identification memory cleared once the module is gone.
void QsfpPlusCtrlSm::doCleanup( bool renewStats ) {
   QSFP_SM_TRACE( "doCleanup" );
   auto & st = *h_.xcvrStatus;
   // The statistics entities may be replaced below: the next pass feeds
   // them whole.
   eventStatsInputs_.valid = false;
   st.initCompleteIs( false );
   doAbandonRequest();
   st.domNonzeroTxPowerIs( false );
   std::uint32_t const lanes = st.maxChannels();
   Vyr::Seconds const t = now();
   eventCountersChanged();
   for ( std::uint32_t l = 0; l < lanes && l < 8; ++l ) {
      auto const lane = static_cast< std::uint8_t >( l );
      if ( rxLos() & ( 1u << l ) ) {
         rxLosEventsIs( l, rxLosEvents( l ).value_or( 0 ) + 1 );
         lastRxLosEventIs( lane, t );
      }
      rxLosEventsSinceInsertionIs( lane, 0 );
      if ( txFault() & ( 1u << l ) ) {
         txFaultEventsIs( lane, txFaultEvents( lane ).value_or( 0 ) + 1 );
         lastTxFaultEventIs( lane, t );
      }
      txFaultEventsSinceInsertionIs( lane, 0 );
   }
   for ( auto flag : { &QsfpPlusCtrlSm::rxLosIs, &QsfpPlusCtrlSm::txFaultIs, &QsfpPlusCtrlSm::rxPowerHiAlarmIs,
                         &QsfpPlusCtrlSm::txPowerHiAlarmIs, &QsfpPlusCtrlSm::rxPowerLoAlarmIs,
                         &QsfpPlusCtrlSm::txPowerLoAlarmIs, &QsfpPlusCtrlSm::rxPowerHiWarnIs,
                         &QsfpPlusCtrlSm::txPowerHiWarnIs, &QsfpPlusCtrlSm::rxPowerLoWarnIs,
                         &QsfpPlusCtrlSm::txPowerLoWarnIs, &QsfpPlusCtrlSm::txBiasHiAlarmIs,
                         &QsfpPlusCtrlSm::txBiasLoAlarmIs, &QsfpPlusCtrlSm::txBiasHiWarnIs,
                         &QsfpPlusCtrlSm::txBiasLoWarnIs, &QsfpPlusCtrlSm::txAdaptiveInputEqFaultIs,
                         &QsfpPlusCtrlSm::rxCdrLolIs, &QsfpPlusCtrlSm::txCdrLolIs, &QsfpPlusCtrlSm::txLosIs } ) {
      ( this->*flag )( 0 );
   }
   domReadRequestedIs( false );
   enhancedDomReadRequestedIs( false );
   for ( std::uint32_t l = 0; renewStats && l < lanes && l < 256; ++l ) {
      auto const lane = static_cast< Xcvr::LaneId >( l );
      st.laneStatsEntDel( lane );
      st.laneStatsEntIs( lane, Vyr::make< Xcvr::LaneEventStatsEnt >( std::to_string( lane ) ) );
   }
   if ( renewStats ) st.xcvrStatsEntIs( Vyr::make< Xcvr::XcvrStatsEnt >( st.name() ) );
   curRateSelectSpeed_ = 0;
   if ( rateSelect_ ) qsfpBufEmpty( *rateSelect_ );
   if ( cdrControl_ ) qsfpBufEmpty( *cdrControl_ );
   if ( renewStats ) {
      doSwizzlerStatusCleanup();
   } else {
      // At teardown the adapter manager and its SFP controller go, but the
      // nested SFP status and configuration stay the slot's status in use,
      // as the statistics do: a successor taking the slot over after a
      // restart finds the SFP as it was published and takes it over from
      // there (an empty slot or another module then removes them).
      qsfpToSfpSwizzlerDel();
   }
   // What the enhanced DOM of the module published (values, index,
   // performance periods) is the module's: a new module starts without it.
   st.clearEnhancedDom();
   if ( !hwPresence() ) st.clearIdEepromContents();
   st.idEepromDumpTimestampIs( 0.0 );
   sfpSwizzleRemovalPendingIs( true );
   if ( renewStats ) {
      tuning_.clearTuningParams( st );
   } else {
      // At teardown the module's tuning defaults stay published with it, as
      // read once at its insertion: a successor taking the module over
      // after a restart does not read them again (the module's registers
      // then hold the values in force, not its defaults), and its tuning
      // rewrite on the first pass in operation needs them. A successor
      // that finds the slot empty or another module clears them.
      tuning_.forgetWrites();
   }
   disarmClock();
}

// The interfaces' PHY sequence-status callbacks this controller registered
// are withdrawn (those of a CMIS cage's adapter stay with the cage).
void QsfpPlusCtrlSm::doPrepareToDie() {
   QSFP_SM_TRACE( "doPrepareToDie" );
   auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( !dir ) return;
   for ( auto const & [ lane, intfName ] : ethNameMap() ) {
      Quilo::IntfId const id( intfName );
      if ( !intfStatusReactor( id ) ) continue;
      auto held = dir->xcvrEthPhyIntfSeqStatusCb( id );
      if ( held && held->parentReactor() == this ) doCleanupXcvrEpssCb( dir, id );
      else if ( held && held->adapterReactor() == this ) held->adapterReactorIs( nullptr );
   }
}

// ---------------------------------------------------------------- reset
void QsfpPlusCtrlSm::handleResetStatus() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleResetStatus" );
   bool const line = h_.status->resetStatus();
   switch ( ctrlState() ) {
    case S::init:
    case S::notPresent:
    case S::sfpMode:
    case S::coolingOff:
    case S::faulty:
    case S::diags: break;
    case S::doWriteEnableExtension: qsfpTxDisableExtensionIgnore( "handleResetStatus" ); break;
    case S::checkingSwizzlerType:
      // The adapter type is read with the module held in reset; the adapter
      // takes over once the release is confirmed. Only a level the
      // controller drives counts: an edge still on its way from before (the
      // previous agent's reset of a module it saw go, a release made as the
      // agent started) is not the answer to this assertion or release.
      if ( line != h_.configRt->reset() ) break;
      if ( line ) {
         doReadSwizzlerType();
      } else {
         doStartSwizzlerSm();
      }
      break;
    case S::newModuleResetDelay:
    case S::reset:
      if ( line != h_.configRt->reset() ) break;
      if ( line ) {
         armClock( resetTimeout() );
      } else {
         if ( ctrlState() == S::reset && qsfpResetCtrlSm_ ) qsfpResetCtrlSm_->doQsfpResetComplete();
         doChangeState( S::warmup );
      }
      break;
    default:
      if ( line ) {
         VTRACE( tr, 0, "Spontaneous Reset Detected on interface {}", name() );
         doResetQsfp( QsfpResetReason::spontaneous );
      }
      break;
   }
}

void QsfpPlusCtrlSm::doResetQsfp( QsfpResetReason reason ) {
   QSFP_SM_TRACE( "doResetQsfp" );
   resetCountIs( static_cast< std::uint8_t >( resetCount() + 1 ) );
   lastResetIs( now() );
   warmupCountIs( 0 );
   h_.xcvrStatus->initCompleteIs( false );
   h_.xcvrStatus->domNonzeroTxPowerIs( false );
   // Written again once the module is back.
   tuning_.lanesReset( h_.xcvrStatus->maxChannels() );
   VTRACE( tr, 0, "{} doResetQsfp: reset reason: {}", name(), toString( reason ) );
   if ( reason != QsfpResetReason::goodSignal ) {
      faultCountIs( static_cast< std::uint8_t >( faultCount() + 1 ) );
      if ( faultCount() >= maxConsecutiveFaultCount() ) {
         if ( reason == QsfpResetReason::smbusFailure ) {
            if ( toggleSmbusErrLogsEnabled() ) Xcvr::logSmbusFailure( h_.xcvrStatus->vendorInfo(), name(),
                                   QsfpLog::TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE );
         } else if ( reason == QsfpResetReason::checksumError ) {
            auto const v = h_.xcvrStatus->vendorInfo();
            Vyr::log( XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR, name(),
                      std::string( toString( Xcvr::Sff8436PageId::upperPage00 ) ),
                      cleaned( v.vendorName ), cleaned( v.vendorPn ), cleaned( v.vendorRev ),
                      cleaned( v.vendorSn ) );
         }
         doChangeState( S::faulty );
         return;
      }
   }
   doChangeState( S::reset );
   if ( h_.status->resetStatus() ) {
      armClock( resetTimeout() );
      VTRACE( tr, 0, "{} doResetQsfp: device already in reset -  adding extra wait time {}", name(),
              toString( reason ) );
   }
   h_.configRt->resetIs( true );
   h_.configRt->lpModeIs( true );
}

void QsfpPlusCtrlSm::handleIntL() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleIntL" );
   if ( !h_.status->intL() ) {  // asserted (IntL low)
      interruptCountIs( interruptCount() + 1 );
      lastInterruptIs( now() );
      pendingInterruptIs( true );
   }
}

void QsfpPlusCtrlSm::logWithVendor( Vyr::LogHandle & h ) {
   auto const v = h_.xcvrStatus->vendorInfo();
   Vyr::log( h, name(), cleaned( v.vendorName ), h_.xcvrStatus->mediaTypeString(),
             cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ) );
}

} // namespace Moduvar
