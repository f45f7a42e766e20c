// The QSFP controller's bring-up: the reads and writes its states start
// (readiness, ID EEPROM, the initial state and masks, the page reads of the
// dump, byte 93 in operation), the power class against the slot's budget
// with its refusal, the readiness read and the ID EEPROM read completed
// (where a module taken over is checked against the kept status), and the
// decision that follows the writable ID EEPROM read.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.Internal.h"

#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/core/XcvrLogCatalog.h"

namespace Moduvar {

using QsfpCtrlDetail::cleaned;

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using S = QsfpCtrlState;
using Hardware::ubokAddr;

// Byte 93: power override (the module follows byte 93, not the pin), high
// power classes 5-7, power class 8. Bit 1 (power set, low power) is never
// written: low power is the pin's.
constexpr std::uint8_t powerOverride = 0x01;
constexpr std::uint8_t highPowerClassEnable = 0x04;
constexpr std::uint8_t powerClass8Enable = 0x08;

// Power of classes 1-7 in watts, by the class.
constexpr double classPower[] = { 0, 1.5, 2.0, 2.5, 3.5, 4.0, 4.5, 5.0 };

// A byte of a buffer; 0 without one.
std::uint8_t bufByte( Vyr::Ptr< Hal::Buf > const & b, std::uint32_t i ) { return b ? b->at( i ) : 0; }

} // namespace

// ---------------------------------------------------------------- reads and writes
// Identifier, status and the upper page 00h bytes the bring-up decides on, in
// one transaction.
void QsfpPlusCtrlSm::doReadXcvrReady() {
   QSFP_SM_TRACE( "doReadXcvrReady" );
   begin();
   ops_.moduleInfo = readOp( 0, Xcvr::Sff8436ModuleInfoContents::size );
   ops_.enhancedOptions = readOp( 221, 1 );
   ops_.ext129 = readOp( 129, 1 );
   ops_.power107 = readOp( 107, 1 );
   ops_.comp131 = readOp( 131, 1 );
   ops_.len142 = readOp( 142, 1 );
   ops_.ext192 = readOp( 192, 1 );
   start();
}

void QsfpPlusCtrlSm::doReadIdEeprom() {
   QSFP_SM_TRACE( "doReadIdEeprom" );
   begin();
   if ( ctrlState() == S::readingWritableEeprom || ctrlState() == S::reReadingWritableEeprom ) {
      writeOp( pageSelectAddr, pageSelectZero() );
   }
   ops_.page = readOp( 128, 128 );
   ops_.rateSelect = readOp( 87, 2 );
   ops_.cdrControl = readOp( 98, 1 );
   ops_.cableConfiguration = readOp( 113, 1 );
   start();
}

void QsfpPlusCtrlSm::doReadEnablePorts() {
   QSFP_SM_TRACE( "doReadEnablePorts" );
   begin();
   ops_.byte = readOp( 86, 1 );
   start();
}

// The lower page as it reads now (status and latched flags among it).
void QsfpPlusCtrlSm::doReadEepromPage00hLower() {
   QSFP_SM_TRACE( "doReadEepromPage00hLower" );
   begin();
   ops_.page = readOp( 0, 128 );
   start();
}

// An upper page other than 00h, with page 00h selected again in the same
// transaction.
void QsfpPlusCtrlSm::doReadUpperPage( std::uint8_t page ) {
   begin();
   pageSelectIs( page );
   writeOp( pageSelectAddr, page );
   ops_.page = readOp( 128, 128 );
   writeOp( pageSelectAddr, pageSelectZero() );
   start();
}

void QsfpPlusCtrlSm::doReadEepromPage02hUpper() {
   QSFP_SM_TRACE( "doReadEepromPage02hUpper" );
   doReadUpperPage( 2 );
}

void QsfpPlusCtrlSm::doReadEepromPage03hUpper() {
   QSFP_SM_TRACE( "doReadEepromPage03hUpper" );
   doReadUpperPage( 3 );
}

// Page 20h without its middle: the enhanced-DOM values (152-199) and
// parameter configuration (200-247) are held from their own reads.
void QsfpPlusCtrlSm::doReadEepromPage20hUpper() {
   QSFP_SM_TRACE( "doReadEepromPage20hUpper" );
   begin();
   pageSelectIs( 0x20 );
   writeOp( pageSelectAddr, 0x20 );
   ops_.region1 = readOp( 128, 24 );
   ops_.region4 = readOp( 248, 8 );
   writeOp( pageSelectAddr, pageSelectZero() );
   start();
}

void QsfpPlusCtrlSm::doReadDomThresholds() {
   QSFP_SM_TRACE( "doReadDomThresholds" );
   begin();
   pageSelectIs( 3 );
   writeOp( pageSelectAddr, 3 );
   ops_.page = readOp( 128, 72 );
   writeOp( pageSelectAddr, pageSelectZero() );
   if ( defaultTuningReadWanted() ) {
      tuning_.doMaybeUpdateSignalConditioning( *h_.smbusRequest, tuningSources(), true, pageSelectZero() );
   }
   start();
}

// Transmitters off, the low-power pin released and the power control byte
// taking over, in one request, byte 86 first.
void QsfpPlusCtrlSm::doWriteInitialState() {
   QSFP_SM_TRACE( "doWriteInitialState" );
   begin();
   laneEnabledMapIs( 0x0F );
   doMaybeQsfpTxDisableExtensionActivate();
   writeOp( 86, laneEnabledMap() );
   firstReadRegIs( firstReadBytes() );
   h_.configRt->lpModeIs( false );
   std::uint8_t pc = powerOverride;
   if ( highPowerClassEnableRequired( false ) && highPowerClassEnableAllowed( false ) ) {
      pc |= highPowerClassEnable;
   }
   if ( powerClass8Allowed() ) pc |= powerClass8Enable;
   writeOp( 93, pc );
   start();
}

void QsfpPlusCtrlSm::doWriteEnablePorts() {
   QSFP_SM_TRACE( "doWriteEnablePorts" );
   begin();
   if ( ctrlState() == S::writingPortEnable ) {
      // The tuning as it stands goes with the port enable. It is not recorded
      // as written: the first pass in operation writes the controls again.
      tuning_.doMaybeUpdateSignalConditioning( *h_.smbusRequest, tuningSources(), false, pageSelectZero() );
   }
   VTRACE( tr, 7, "{} write to port disable: 0x{:02x}", name(), laneEnabledMap() );
   doMaybeQsfpTxDisableExtensionActivate();
   writeOp( 86, laneEnabledMap() );
   start();
}

// The interrupt masks a module starts with: bytes 100-104 with transmit LOS
// masked on all four lanes and the temperature and supply-voltage flags
// masked; page 03h bytes 242-245 with the receive power and transmit bias
// alarms of every lane masked (their warnings are not).
void QsfpPlusCtrlSm::doInitAlarmMasking() {
   Xcvr::Sff8436AlarmMaskContents m;
   m.txLosAlarmsMaskIs( { 0x0F } );
   m.tempAlarmsMaskIs( 0xF0 );
   m.vccAlarmsMaskIs( 0xF0 );
   qsfpBufFill( *alarmMasking_, m.bytes() );
   Xcvr::Sff8436Page03AlarmMaskContents p3;
   p3.rxPwrAlarmsMaskIs( { 0x0F } );
   p3.txBiasAlarmsMaskIs( { 0x0F } );
   qsfpBufFill( *alarmMaskingPage3_, p3.bytes() );
}

// Bytes 100-104 as last set: a module brought up again (after a reset)
// gets the receive LOS and transmitter fault masks of its last operating
// period back, and the masks the controller compares the flags with are
// those the module is given.
void QsfpPlusCtrlSm::doWriteConfiguration() {
   QSFP_SM_TRACE( "doWriteConfiguration" );
   auto & r = begin();
   Pelin::Bytes const masks = qsfpBufBytes( alarmMasking_ );
   Xcvr::Sff8436AlarmMaskContents const m( masks );
   rxLosIntMaskIs( m.rxLosAlarmsMask().lanes );
   txFaultIntMaskIs( m.txFaultAlarmsMask().lanes );
   r.makeWriteOp( ubokAddr( deviceA0, 100 ), masks );
   start();
}

void QsfpPlusCtrlSm::doWritePage3Configuration() {
   QSFP_SM_TRACE( "doWritePage3Configuration" );
   auto & r = begin();
   pageSelectIs( 3 );
   writeOp( pageSelectAddr, 3 );
   r.makeWriteOp( ubokAddr( deviceA0, 242 ),
                  qsfpBufBytes( alarmMaskingPage3_ ) );
   writeOp( pageSelectAddr, pageSelectZero() );
   start();
}

// Byte 93 in operation: power override, low power as asked, the high power
// classes as the module needs and the slot allows.
void QsfpPlusCtrlSm::doWriteLpModeEeprom( bool lowPower ) {
   QSFP_SM_TRACE( "doWriteLpModeEeprom" );
   begin();
   bool const class8 = powerClass8Allowed();
   bool const high = highPowerClassEnableRequired( true ) && highPowerClassEnableAllowed( true );
   std::uint8_t pc = powerOverride;
   if ( lowPower ) pc |= 0x02;
   if ( high ) pc |= highPowerClassEnable;
   if ( class8 ) pc |= powerClass8Enable;
   writeOp( 93, pc );
   start();
}

void QsfpPlusCtrlSm::doEnableHigherPowerClass() {
   QSFP_SM_TRACE( "doEnableHigherPowerClass" );
   begin();
   std::uint8_t pc = powerOverride | highPowerClassEnable;
   if ( powerClass8Allowed() ) pc |= powerClass8Enable;
   writeOp( 93, pc );
   start();
}

// ---------------------------------------------------------------- power class
double QsfpPlusCtrlSm::modulePowerW( bool fromStatus ) const {
   if ( fromStatus ) return h_.xcvrStatus->maxPowerW();
   // From the first read: byte 129 and, for class 8, byte 107.
   std::uint8_t ext = bufByte( firstReadBuf_, 0 );
   if ( ext & 0x20 ) return bufByte( powerClass8Buf_, 0 ) / 10.0;
   if ( ext & 0x03 ) return classPower[ 4 + ( ext & 0x03 ) ];
   return classPower[ 1 + ( ext >> 6 ) ];
}

// The slot's power budget, the one every power decision of the controller
// uses: the maximum the slot's configuration states (0: none stated).
double QsfpPlusCtrlSm::maxPowerW() const {
   return h_.config ? h_.config->maxPowerMilliwatts() / 1000.0 : 0.0;
}

// The 100G DWDM2 module is accepted without a budget in a slot that states
// none: from the published contents once read, from the first read's
// extended compliance code (byte 192, SFF-8024 0x1A) before.
bool QsfpPlusCtrlSm::powerExempt( bool fromStatus ) const {
   if ( fromStatus ) return h_.xcvrStatus->mediaTypeCode() == Xcvr::qsfpMediaType100gDwdm2;
   return bufByte( firstReadBuf_, 3 ) == 0x1A;
}

bool QsfpPlusCtrlSm::modulePowerValid( double power, double maxPower, bool exempt ) {
   if ( maxPower == 0.0 ) return power <= defaultMaxPowerW + 1e-9 || exempt;
   return power <= maxPower + 1e-9;
}

bool QsfpPlusCtrlSm::modulePowerIgnore() const {
   auto const * cli = xcvrConfigCli();
   return cli && cli->modulePowerIgnore();
}

// The budget decision from the first read, without lifting error-disables
// or logging the override: the power check at the ID EEPROM read does that.
bool QsfpPlusCtrlSm::highPowerClassEnableAllowedQuiet() const {
   return modulePowerIgnore() || modulePowerValid( modulePowerW( false ), maxPowerW(), powerExempt( false ) );
}

bool QsfpPlusCtrlSm::highPowerClassEnableRequired( bool fromStatus ) const {
   return modulePowerW( fromStatus ) > class4PowerW + 1e-9;
}

// With the budget ignored from the command line a module too big for the
// slot is let in: its interfaces lose their power error-disable, and the
// override is logged unless the module already runs with nothing to lift.
bool QsfpPlusCtrlSm::highPowerClassEnableAllowed( bool fromStatus ) {
   double const maxPower = maxPowerW();
   double const power = modulePowerW( fromStatus );
   bool const allowed = modulePowerValid( power, maxPower, powerExempt( fromStatus ) );
   if ( allowed || !modulePowerIgnore() ) return allowed;
   bool deleted = false;
   if ( h_.xcvrPowerUnsupportedCause ) {
      for ( auto const & [ lane, intf ] : ethNameMap() ) {
         if ( h_.xcvrPowerUnsupportedCause->intfStatus( intf ) ) {
            h_.xcvrPowerUnsupportedCause->intfStatusDel( intf );
            deleted = true;
         }
      }
   }
   if ( h_.xcvrStatus->presence() != Xcvr::XcvrPresence::xcvrPresent || deleted ) {
      auto const v = h_.xcvrStatus->vendorInfo();
      Vyr::log( XcvrLog::TRANSCEIVER_POWER_IGNORED, name(), cleaned( v.vendorName ), cleaned( v.vendorPn ),
                cleaned( v.vendorRev ), cleaned( v.vendorSn ), maxPower, power );
   }
   return true;
}

// The bytes of the last first read (129, 131, 142, 192 and the spare).
std::string QsfpPlusCtrlSm::firstReadBytes() const {
   if ( !firstReadBuf_ ) return {};
   auto const & b = firstReadBuf_->data();
   return std::string( b.begin(), b.end() );
}

// Class 8 is decided on the first read whoever asks. The register copy is
// taken here when no initial write made it (a flat-memory module, a module
// taken over warm); the decision reads the first read itself, which every
// readiness read renews.
bool QsfpPlusCtrlSm::powerClass8Allowed() {
   if ( firstReadReg().empty() ) firstReadRegIs( firstReadBytes() );
   std::uint8_t ext = bufByte( firstReadBuf_, 0 );
   if ( !( ext & 0x20 ) ) return false;
   if ( modulePowerIgnore() ) return true;
   return modulePowerValid( modulePowerW( false ), maxPowerW(), false );
}

void QsfpPlusCtrlSm::doLogErrdisablePowerClassUnsupported() {
   double max = maxPowerW() == 0.0 ? defaultMaxPowerW : maxPowerW();
   auto const v = h_.xcvrStatus->vendorInfo();
   // Each interface of the module is error-disabled for the cause.
   if ( h_.xcvrPowerUnsupportedCause ) {
      for ( auto const & [ lane, intf ] : ethNameMap() ) {
         if ( !h_.xcvrPowerUnsupportedCause->intfStatus( intf ) ) {
            h_.xcvrPowerUnsupportedCause->intfStatusIs( intf, now() );
         }
      }
   }
   Vyr::log( XcvrLog::TRANSCEIVER_POWER_CLASS_UNSUPPORTED, name(), cleaned( v.vendorName ),
             cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ), max,
             modulePowerW( true ) );
}

// ---------------------------------------------------------------- completion
// The readiness read: identifier, data-not-ready, init complete, power class.
void QsfpPlusCtrlSm::completeReadiness( bool checkOnly ) {
   readInto( *moduleInfo_, ops_.moduleInfo );
   readInto( *enhancedOptions_, ops_.enhancedOptions );
   readInto( *powerClass8Buf_, ops_.power107 );
   // Bytes 129, 131, 142 and 192 at positions 0 to 3; position 4 stays zero.
   auto & first = scratch_;
   first.assign( firstReadBuf_->size(), 0 );
   auto put = [ this, &first ]( std::size_t pos, std::size_t op ) {
      auto const & ops = h_.smbusRequest->ops();
      if ( op < ops.size() && !ops[ op ].data.empty() ) first[ pos ] = ops[ op ].data[ 0 ];
   };
   put( 0, ops_.ext129 );
   put( 1, ops_.comp131 );
   put( 2, ops_.len142 );
   put( 3, ops_.ext192 );
   firstReadBuf_->dataIs( 0, first );
   Xcvr::Sff8436ModuleInfoContents info( moduleInfo_->data() );
   Xcvr::Sff8436EnhancedOptions eo( enhancedOptions_->at( 0 ) );
   auto & st = *h_.xcvrStatus;
   bool present = keptPresent();

   if ( !checkOnly ) {
      VTRACE( tr, 7, "{} firstRead identifier = 0x{:02x}", name(), info.identifier0() );
      bool alreadyUp = !h_.configRt->lpMode() && ( present || relluReloadUnderway() );
      if ( !alreadyUp && Xcvr::isSff8436Identifier( info.identifier0() ) ) {
         if ( info.initComplete() ) {
            VTRACE( tr, 7, "{} initComplete seen in firstRead", name() );
            st.initCompleteIs( true );
         }
         st.idEeprom8636RevisionIs( info.revision() );
         if ( !info.flatMem() ) {
            doChangeState( S::writingInitialState );
            return;
         }
      }
   }

   // The contents as completed by the first read's power class 8 byte.
   st.idEepromPowerClass8Is( bufByte( powerClass8Buf_, 0 ) );
   VTRACE( tr, 7, "{} identifier = 0x{:02x} intStatus = 0x{:02x}", name(), info.identifier0(),
           info.statusByte() );

   if ( Xcvr::isSfpIdentifier( info.identifier0() ) ) {
      // An SFP behind a QSFP-to-SFP adapter: its own controller takes over
      // once the adapter type is read with the module held in reset.
      if ( ( present || relluReloadUnderway() ) && adapterKindKnown() ) {
         doStartSwizzlerSm();
         return;
      }
      doChangeState( S::checkingSwizzlerType );
      if ( h_.status->resetStatus() ) {
         VTRACE( tr, 0, "Xcvr was not expected to be in reset on {}", name() );
         doReadSwizzlerType();
      } else {
         VTRACE( tr, 1, "Asserting reset to identify QSA on interface {}", name() );
         h_.configRt->resetIs( true );
      }
      return;
   }
   if ( !Xcvr::isSff8436Identifier( info.identifier0() ) ) {
      doChangeState( S::faulty );
      return;
   }
   // A module not behind an adapter where one was: the SFP published behind
   // it is gone (the status an earlier controller left counts too, as after
   // an ordinary restart over a swap), and the module is brought up anew.
   if ( st.adapterPresent() || st.sfpStatus() ) {
      doChangeState( S::coolingOff );
      return;
   }
   if ( info.initComplete() ) {
      VTRACE( tr, 7, "{} initComplete seen", name() );
      st.initCompleteIs( true );
   }
   if ( info.dataNotReady() ) {
      dataNotReadyCountIs( static_cast< std::uint8_t >( dataNotReadyCount() + 1 ) );
      if ( dataNotReadyCount() < maxConsecutiveDataNotReadyCount() ) {
         VTRACE( tr, 0, "{} Qsfp not ready after timeout or interrupt.", name() );
         doResetQsfp( QsfpResetReason::smbusFailure );
         return;
      }
      faultCountIs( 0 );
   }
   if ( eo.initCompleteImplemented() && !st.initComplete() ) {
      VTRACE( tr, 7, "{} initComplete: {}, warmupCount: {}", name(), st.initComplete(),
              unsigned( warmupCount() ) );
      if ( warmupCount() < maxWarmupCount() ) {
         warmupCountIs( static_cast< std::uint8_t >( warmupCount() + 1 ) );
         doChangeState( S::warmupToo );
         return;
      }
      VTRACE( tr, 0, "{} Qsfp not ready after long warmup but has been assumed ready.", name() );
   }
   flatMemIs( info.flatMem() );
   warmupCountIs( 0 );
   st.idEeprom8636RevisionIs( info.revision() );
   VTRACE( tr, 7, "{} flatMem {} revision {}", name(), flatMem(), unsigned( info.revision() ) );
   if ( warmBoot() ) {
      doChangeState( S::readingTxDisable );
      doReadEnablePorts();
      return;
   }
   laneEnabledMapIs( 0x0F );
   doChangeState( S::writingPortDisable );
   doWriteEnablePorts();
}

// The ID EEPROM read: publish upper page 00h, check its checksums, go on.
void QsfpPlusCtrlSm::completeIdEeprom() {
   auto & st = *h_.xcvrStatus;
   S const s = ctrlState();
   bool const reread = s == S::reReadingEeprom || s == S::reReadingWritableEeprom;
   // A module taken over is checked against the kept status at its first
   // read, on the warm road or, after a reset there, on the cold one: a
   // module swapped in while the agent was down is a new insertion and does
   // not take over the counters of the one it replaced.
   bool const checkIdentity = reread || takeOverUnverified_;
   takeOverUnverified_ = false;
   // The transceiver state as published before this read: a module never
   // published present is not enabled.
   bool const wasEnabled = st.xcvrState().state != 0;
   Xcvr::Sff8436PageId const up = Xcvr::Sff8436PageId::upperPage00;
   if ( checkIdentity && !relluReloadUnderway() ) {
      rememberedChecksum_ = st.sff8436IdEepromContents().baseChecksum( up );
      rememberedVendor_ = st.vendorInfo();
   }
   readInto( *eepromPage_, ops_.page );
   st.idEepromContentsIs( static_cast< std::uint8_t >( up ), eepromPage_->data() );
   qsfpBufFill( *rateSelect_, opData( ops_.rateSelect ) );
   qsfpBufFill( *cdrControl_, opData( ops_.cdrControl ) );
   qsfpBufFill( *cableConfiguration_, opData( ops_.cableConfiguration ) );
   doUpdateCurRateSelectSpeed();
   doUpdateCableConfiguration();
   VTRACE( tr, 7, "{} Qsfp page 0 upper:size={}", name(), eepromPage_->size() );
   Xcvr::Sff8436EnhancedOptions eo( enhancedOptions_->at( 0 ) );
   if ( eo.initCompleteImplemented() && !st.initComplete() ) {
      st.initCompleteIs( true );
      VTRACE( tr, 0, "Xcvr {} is assumed initComplete.", name() );
      logWithVendor( QsfpLog::TRANSCEIVER_INIT_COMPLETE_TIMEOUT );
   }
   if ( Xcvr::Sff8436ModuleInfoContents( moduleInfo_->data() ).dataNotReady() ) {
      logWithVendor( QsfpLog::TRANSCEIVER_DATA_NOT_READY_TIMEOUT );
   }
   auto valid = st.idEepromChecksumValid( static_cast< std::uint8_t >( up ) );
   bool ok = ( valid && *valid ) || ( h_.xgc && h_.xgc->overrideBadChecksum() );
   if ( ok ) {
      if ( checkIdentity && !relluReloadUnderway() ) {
         auto const & c = st.sff8436IdEepromContents();
         if ( c.baseChecksum( up ) != rememberedChecksum_ || !( st.vendorInfo() == rememberedVendor_ ) ) {
            handleModAbs();
            return;
         }
      }
      if ( !reread ) doUpdateLodestoreStatus();
   } else {
      badEepromChecksumEventsIs( badEepromChecksumEvents() + 1 );
      lastBadEepromChecksumEventIs( now() );
      st.badEepromChecksumEventsIs( badEepromChecksumEvents() );
      st.lastBadEepromChecksumEventIs( lastBadEepromChecksumEvent() );
      auto const & c = st.sff8436IdEepromContents();
      VTRACE( tr, 0, "Xcvr {} has bad checksum on upper page 0.", name() );
      VTRACE( tr, 7, "{} base:{} cBase:{} ext:{} cExt:{}", name(), unsigned( c.baseChecksum( up ) ),
              unsigned( c.baseChecksumCalculated( up ) ), unsigned( c.extendedChecksum() ),
              unsigned( c.extendedChecksumCalculated() ) );
      if ( reread || !wasEnabled ) {
         doResetQsfp( QsfpResetReason::checksumError );
         return;
      }
      doUpdateLodestoreStatus();
   }
   VTRACE( tr, 0, "{} reason: {}, enabled: {}", name(), unsigned( st.xcvrState().reason ),
           unsigned( st.xcvrState().state ) );
   if ( st.xcvrState().state == 0 ) {
      bool const readOnly = s == S::readingEeprom || s == S::reReadingEeprom;
      doChangeState( readOnly ? S::disabled : S::disabledWritable );
      return;
   }
   // Taken over after a restart: a module the slot cannot power stays
   // refused, as its bring-up left it, and is written nothing more.
   if ( reread && doRejectForPower() ) return;
   switch ( s ) {
    case S::readingEeprom:
      if ( flatMem() ) {
         doChangeState( S::monitoring );
      } else {
         doChangeState( S::readingDomThresholds );
         doReadDomThresholds();
      }
      break;
    case S::reReadingEeprom:
      handleDisableEnabled();
      doChangeState( S::monitoring );
      break;
    case S::reReadingWritableEeprom:
      handleDisableEnabled();
      doChangeState( S::operating );
      break;
    default: bringUpDecision( false ); break;
   }
}

// After the writable ID EEPROM read, and after the high power classes were
// enabled (fromCdrCheck).
void QsfpPlusCtrlSm::bringUpDecision( bool fromCdrCheck ) {
   if ( modulePowerValid( modulePowerW( true ), maxPowerW(), powerExempt( true ) ) &&
        h_.xcvrPowerUnsupportedCause ) {
      // A module the slot can power no longer holds its interfaces disabled.
      for ( auto const & [ lane, intf ] : ethNameMap() ) {
         if ( h_.xcvrPowerUnsupportedCause->intfStatus( intf ) ) {
            VTRACE( tr, 0, "Clearing xcvrPowerUnsupportedCause errdisable cause {}", intf );
            h_.xcvrPowerUnsupportedCause->intfStatusDel( intf );
         }
      }
   }
   if ( !fromCdrCheck && highPowerClassEnableRequired( true ) ) {
      if ( !doRejectForPower() ) doChangeState( S::enableHighPowerClasses );
      return;
   }
   // A line-system module's alternative thresholds are on page 02h.
   if ( !fromCdrCheck && mediaTypeCode() == Xcvr::qsfpMediaTypeLineSystem ) {
      doChangeState( S::readingEepromPage02hUpper );
      return;
   }
   if ( cdrControlCorrectionRequired() && !relluReloadUnderway() ) {
      doChangeState( S::writing100gOpticCdrCtrl );
      return;
   }
   if ( !flatMem() ) {
      doChangeState( S::readingDomThresholdsWritable );
      doReadDomThresholds();
      return;
   }
   doConfigureRateSelectAndEnablePorts();
}


// A module whose power class needs the high-power enable the slot does not
// allow: refused, its interfaces error-disabled. False when it may run.
bool QsfpPlusCtrlSm::doRejectForPower() {
   if ( !highPowerClassEnableRequired( true ) || highPowerClassEnableAllowed( true ) ) return false;
   VTRACE( tr, 7, "{} Do not enable high power class", name() );
   doChangeState( S::xcvrRejected );
   doLogErrdisablePowerClassUnsupported();
   return true;
}

} // namespace Moduvar
