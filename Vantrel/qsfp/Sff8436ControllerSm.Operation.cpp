// The QSFP controller in operation: a status poll completed, a failed
// transaction logged and answered by the state that issued it (retried,
// ignored or a reset), and the ID EEPROM dump read page by page.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.Internal.h"

#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/core/XcvrAssert.h"

#include "Xcvr/Cmis.h"

namespace Moduvar {

using QsfpCtrlDetail::toggleSmbusErrLogsEnabled;

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using S = QsfpCtrlState;

} // namespace

// ---------------------------------------------------------------- operation
void QsfpPlusCtrlSm::completeStatusPoll() {
   readInto( *faultCause_, ops_.status );
   doProcessStatus();
   if ( domReadRequested() ) {
      domReadRequestedIs( false );
      readInto( *domData_, ops_.dom );
      doProcessDomData();
      tuning_.collectReads( *h_.smbusRequest );
      processTuningValues( TuningValueKind::current, qsfpBufSpan( tuning_.signalConditioningValues() ), *h_.xcvrStatus );
   }
   if ( enhancedDomSupported() && enhancedDomReadRequested() ) {
      enhancedDomReadRequestedIs( false );
      readInto( *enhancedDomData_, ops_.enhancedDom );
      doProcessEnhancedDomData();
      doUpdatePerformanceMonitoring();
   }
   // Byte 230 is read by every poll of a line-system module, so every poll
   // publishes it, a DOM read in the same poll or not.
   if ( lineSystemModule() ) doUpdateQsfpLsStatus();
   doChangeState( S::operating );
   doProcessOutstandingEvents();
}

// The system-log line of a failed transaction, by the state that issued it:
// "will be reset" where the failure resets the module, none for the port
// disable write (the read-only road follows), a transaction failure line
// everywhere else.
void QsfpPlusCtrlSm::logQsfpSmbusFailure() const {
   auto const s = static_cast< unsigned >( ctrlState() );
   auto in = [ s ]( S a, S b ) { return s >= unsigned( a ) && s <= unsigned( b ); };
   S const st = ctrlState();
   bool resets = st == S::reFirstRead || st == S::reCheckXcvrReady || st == S::readingTxDisable ||
                 in( S::writingConfiguration, S::reReadingWritableEeprom ) ||
                 st == S::enableHighPowerClasses || st == S::readingEepromPage02hUpper ||
                 in( S::readingDomThresholdsWritable, S::writingPortEnable ) ||
                 in( S::operatingWriteTuningValue, S::operatingWriteLpModeEeprom ) ||
                 ( st == S::readingDomThresholds && !h_.xcvrStatus->noMonitoring() );
   if ( st == S::operatingReadFaultStatus || st == S::operatingClearStatus || st == S::operatingPollStatus ) {
      resets = smbusConsecFailCount() + 1u >= maxSmbusConsecFail();
   }
   if ( st == S::writingPortDisable ) return;
   Xcvr::logSmbusFailure( h_.xcvrStatus->vendorInfo(), name(),
                          resets ? QsfpLog::LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES
                                 : QsfpLog::LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE );
}

// A failed transaction: the system-log line first, then the reaction of the
// state that started it. Only failed status polls are counted as SMBus
// failures of the module in service.
void QsfpPlusCtrlSm::handleSmbusFailure() {
   if ( toggleSmbusErrLogsEnabled() && ( !h_.xgc || h_.xgc->smbusFailureLogging() ) ) logQsfpSmbusFailure();
   auto resetFor = [ this ]( char const * what ) {
      VTRACE( tr, 0, "{}{}", what, name() );
      doResetQsfp( QsfpResetReason::smbusFailure );
   };
   switch ( ctrlState() ) {
    case S::firstRead:
      doChangeState( S::reFirstRead );
      doReadXcvrReady();
      break;
    case S::checkXcvrReady:
      doChangeState( S::reCheckXcvrReady );
      doReadXcvrReady();
      break;
    case S::reFirstRead:
    case S::reCheckXcvrReady: resetFor( "Smbus transaction failed on " ); break;
    case S::writingInitialState:
      // The low-power pin is already released and the port disable writes
      // byte 86 again: go on as after a good write, without a reset.
      VTRACE( tr, 0, "Ignoring failed smbus write on {}", name() );
      doChangeState( S::warmupToo );
      break;
    case S::checkingSwizzlerType: doReadSwizzlerType(); break;  // until it succeeds or the module goes
    case S::writingPortDisable:
      doChangeState( S::readingEeprom );
      doReadIdEeprom();
      break;
    case S::writingEnabledConfig:
      doChangeState( S::reReadingEeprom );
      doReadIdEeprom();
      break;
    case S::writing100gOpticCdrCtrl:
      VTRACE( tr, 0, "Smbus transaction to write CDRs failed on {}", name() );
      doChangeState( S::readingDomThresholdsWritable );
      doReadDomThresholds();
      break;
    case S::readingEepromPage00hLower:
    case S::readingEepromPage03hUpper:
    case S::readingEepromPage20hUpperPartially: doFailDumpRead(); break;
    case S::readingDomThresholds:
      if ( h_.xcvrStatus->noMonitoring() ) {
         VTRACE( tr, 0, "Ignoring Smbus transaction failed on {}", name() );
         doChangeState( S::monitoring );
      } else {
         resetFor( "Smbus transaction failed on " );
      }
      break;
    case S::readingTxDisable:
    case S::readingEeprom:
    case S::reReadingEeprom:
    case S::readingWritableEeprom:
    case S::reReadingWritableEeprom:
    case S::enableHighPowerClasses:
    case S::readingEepromPage02hUpper:
    case S::readingDomThresholdsWritable:
    case S::readingEnhDomThresholds:
    case S::readingEnhDomThresholdsWritable:
    case S::readingEnhDomParamConfig:
    case S::readingEnhDomParamConfigWritable: resetFor( "Smbus transaction failed on " ); break;
    case S::writingConfiguration:
    case S::writingPage3Configuration:
    case S::writingRateSelectAndCdrControl:
    case S::writingPortEnable:
    case S::operatingWriteTuningValue:
    case S::operatingWriteControl:
    case S::operatingWriteRateSelectAndCdrControl:
    case S::operatingWriteLpModeEeprom: resetFor( "Smbus write transaction failed on " ); break;
    case S::operatingReadFaultStatus:
    case S::operatingClearStatus:
    case S::operatingPollStatus: handleOperatingSmbusFailure(); break;
    case S::monitoring:
    case S::operating:
      VANTREL_ASSERT( false, "no transaction is started in monitoring or operating" );
      break;
    default: break;
   }
}

// A failed status poll: counted; the fifth in a row resets the module, the
// ones before are retried at the next period.
void QsfpPlusCtrlSm::handleOperatingSmbusFailure() {
   QSFP_SM_TRACE( "handleOperatingSmbusFailure" );
   smbusFailCountIs( smbusFailCount() + 1 );
   lastSmbusFailIs( now() );
   smbusConsecFailCountIs( static_cast< std::uint8_t >( smbusConsecFailCount() + 1 ) );
   if ( smbusConsecFailCount() < maxSmbusConsecFail() ) {
      doChangeState( S::operating );
      return;
   }
   VTRACE( tr, 0, "Maximum consecutive smbus failures ({}) seen on {}. Clearing smbus consecutive fail"
           " counter and resetting the Qsfp.", unsigned( smbusConsecFailCount() ), name() );
   smbusConsecFailCountIs( 0 );
   doResetQsfp( QsfpResetReason::smbusFailure );
}

// ---------------------------------------------------------------- ID EEPROM dump
// The page reads of a dump: lower page 00h (its status and latched flags
// processed as a poll's), then upper page 03h, then page 20h with the
// enhanced-DOM middle already held.
void QsfpPlusCtrlSm::completeDumpPage() {
   auto & st = *h_.xcvrStatus;
   switch ( ctrlState() ) {
    case S::readingEepromPage00hLower:
      readInto( *eepromPage_, ops_.page );
      VTRACE( tr, 7, "{} Qsfp page 0 lower:size={} data={:02x}", name(), eepromPage_->size(),
              fmt::join( eepromPage_->data(), " " ) );
      st.idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::lowerPage00 ),
                             eepromPage_->data() );
      {
         auto const & page = eepromPage_->data();
         faultCause_->dataIs( 0, Pelin::Bytes( page.begin() + 2, page.begin() + 2 + faultCause_->size() ) );
      }
      VTRACE( tr, 7, "{} QSFP+ process faultCause from Page00h: {:02x}", name(),
              fmt::join( faultCause_->data(), " " ) );
      doProcessStatus();
      if ( flatMem() ) {
         doReturnToOperatingOrFaultyState();
      } else {
         doChangeState( S::readingEepromPage03hUpper );
      }
      break;
    case S::readingEepromPage03hUpper:
      readInto( *eepromPage_, ops_.page );
      VTRACE( tr, 7, "{} Qsfp page 3 upper:size={} data={:02x}", name(), eepromPage_->size(),
              fmt::join( eepromPage_->data(), " " ) );
      st.idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage03 ),
                             eepromPage_->data() );
      if ( st.isEnhancedDomSupported() ) {
         doChangeState( S::readingEepromPage20hUpperPartially );
      } else {
         doReturnToOperatingOrFaultyState();
      }
      break;
    case S::readingEepromPage20hUpperPartially: {
      readInto( *eepromPage20hRegion1_, ops_.region1 );
      readInto( *eepromPage20hRegion4_, ops_.region4 );
      Pelin::Bytes page20h;
      page20h.reserve( 128 );
      auto add = [ &page20h ]( Hal::Buf const & b ) {
         page20h.insert( page20h.end(), b.data().begin(), b.data().begin() + b.length() );
      };
      add( *eepromPage20hRegion1_ );
      add( *enhancedDomData_ );
      add( *enhancedDomParamConfigData_ );
      add( *eepromPage20hRegion4_ );
      VANTREL_ASSERT( page20h.size() == 128, "page20h.size() == idEepromSize" );
      VTRACE( tr, 7, "{} Qsfp page 20h upper:size={} data={:02x}", name(), page20h.size(),
              fmt::join( page20h, " " ) );
      st.idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage20 ), page20h );
      doReturnToOperatingOrFaultyState();
      break;
    }
    default: break;
   }
}

// The end of a dump: its time is published, and the controller goes back
// to faulty (without the entry actions) when it was asked there.
void QsfpPlusCtrlSm::doReturnToOperatingOrFaultyState() {
   QSFP_SM_TRACE( "doReturnToOperatingOrFaultyState" );
   Vyr::Seconds const t = now();
   h_.xcvrStatus->idEepromDumpTimestampIs( t );
   h_.xcvrStatus->lastValidTimeIs( t );
   pendingIdEepromDumpRequestIs( false );
   if ( dumpRequestedFromFaulty() ) {
      VTRACE( tr, 2, "{} directly changing Qsfp state from: {} ==> {}", name(), toString( ctrlState() ),
              toString( S::faulty ) );
      dumpRequestedFromFaultyIs( false );
      ctrlStateIs( S::faulty );
      return;
   }
   doChangeState( flatMem() ? S::monitoring : S::operating );
}

// A failed dump read ends the dump with what was read; the requester sees
// it end by its time.
void QsfpPlusCtrlSm::doFailDumpRead() {
   VTRACE( tr, 9, "{} Smbus transaction failed while reading for EEPROM dump.", name() );
   pendingIdEepromDumpRequestIs( false );
   if ( dumpRequestedFromFaulty() ) {
      VTRACE( tr, 9, "Failed smbus dump request while in faulty state on {}. Directly returning to faulty_ from {}",
              name(), toString( ctrlState() ) );
      ctrlStateIs( S::faulty );
   } else {
      doChangeState( flatMem() ? S::monitoring : S::operating );
   }
   dumpRequestedFromFaultyIs( false );
   h_.xcvrStatus->idEepromDumpTimestampIs( now() );
}

} // namespace Moduvar
