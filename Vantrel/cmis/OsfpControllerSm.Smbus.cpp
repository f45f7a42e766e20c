// The CMIS slot controller's SMBus service: the requests with their write
// delays, the queue primitives and the bank and page selection (with the
// password bytes traced masked), reads into buffers and into the kept pages,
// the limits of the fault budget, the outcome of a run (retries with their
// back-off, speed step-down, reset or faulty), and the system-log handles
// of its failures.
#include "Vantrel/cmis/OsfpControllerSm.h"

#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/core/XcvrAssert.h"

#include <algorithm>
#include <cmath>

namespace Moduvar {

namespace {

std::string hexBytes( Pelin::Bytes const & b ) {
   std::string s;
   for ( auto x : b ) s += fmt::format( "{:02x}", x );
   return s;
}

std::optional< bool > & smbusErrLogsCache() {
   static std::optional< bool > v;
   return v;
}

// Whether the slot's parameters force the bank and page select, as param()
// would give them but without taking a handle, for the select of every poll.
bool forcedBankPageSelect( OsfpCommonSmData const * ocsd ) {
   auto const * const cfg = ocsd ? ocsd->xcvrConfig().ptr() : nullptr;
   auto const * const p = cfg ? cfg->param().ptr() : nullptr;
   return p && p->forceBankPageSelect();
}

} // namespace

// ---------------------------------------------------------------- requests

OsfpCtrlSm::Request OsfpCtrlSm::newSmbusRequest( OsfpOperSmType type ) const {
   Vyr::Ptr< Smbus::Ubok > access = smbusUbok();
   auto const desc = smbusUbokDesc();
   if ( simulation_ && desc && desc->ubok() ) access = desc->ubok();
   Request req = access ? access->newRequest() : Vyr::make< Hardware::UbokRequest >( nullptr );
   std::optional< Vyr::Seconds > delay;
   if ( cmisSmbusRequestHelper_ ) delay = cmisSmbusRequestHelper_->overrideWriteDelay( type );
   if ( delay ) {
      VTRACE( moduvarSmTrace(), 9, "{} override Smbus write delay is set to {} in state {}", name(),
              *delay, stringValue( type ) );
   }
   // Without an override the slot's own delay applies.
   auto const cfgDesc = config() ? config()->ubokDesc() : nullptr;
   Vyr::Seconds const own = cfgDesc ? cfgDesc->writeDelayMs() * 0.001 : 0.0;
   req->writeDelayIs( delay.value_or( own ) );
   return req;
}

std::uint64_t OsfpCtrlSm::wireAddr( std::uint8_t offset ) const {
   return Hardware::ubokAddr( deviceId() & 0x7f, offset );
}

void OsfpCtrlSm::traceSmbus( char const * what, std::uint8_t addr, std::string const & rest ) const {
   if ( !cmisSmbusTraceEnable_ ) return;
   VTRACE( CmisLog::smbusTrace, 0, "SMBUS {} {} addr {}{}", name(), what, addr, rest );
}

void OsfpCtrlSm::qRead( Request const & req, std::uint8_t addr, std::uint32_t size,
                        Vyr::Ptr< Hal::Buf > const & buf ) {
   qBlockMultibyteRead( req, addr, size, 1, buf );
}

namespace {
void copyIntoBuf( void * target, Pelin::Bytes const & bytes ) {
   static_cast< Hal::Buf * >( target )->dataIs( 0, bytes );
}
} // namespace

void OsfpCtrlSm::qBlockMultibyteRead( Request const & req, std::uint8_t addr, std::uint32_t size,
                                      std::uint8_t accessSize, Vyr::Ptr< Hal::Buf > const & buf ) {
   VANTREL_ASSERT( req, "req" );
   VANTREL_ASSERT( buf, "buf" );
   if ( smbusTraced() ) traceSmbus( "read ", addr, "" );
   // The bytes land in the caller's buffer before the completion is reported;
   // the request keeps the buffer while the sink may write into it.
   req->makeReadOp( wireAddr( addr ), size, accessSize, &copyIntoBuf, buf.ptr(), buf );
}

namespace {
// Lower bytes 122-125 hold the module password: traced masked.
constexpr std::uint8_t passwordFirst = 122, passwordLast = 125;
bool passwordByte( std::uint8_t addr, std::size_t i ) {
   std::size_t const at = addr + i;
   return at >= passwordFirst && at <= passwordLast;
}
std::string tracedBytes( std::uint8_t addr, Pelin::Bytes const & data ) {
   bool secret = false;
   for ( std::size_t i = 0; i < data.size() && !secret; ++i ) secret = passwordByte( addr, i );
   if ( !secret ) return hexBytes( data );
   std::string out;
   for ( std::size_t i = 0; i < data.size(); ++i ) {
      out += passwordByte( addr, i ) ? std::string( "**" ) : fmt::format( "{:02x}", data[ i ] );
   }
   return out;
}
} // namespace

void OsfpCtrlSm::qWrite( Request const & req, std::uint8_t addr, std::uint8_t value ) {
   VANTREL_ASSERT( req, "req" );
   // The text is built only while the line is wanted.
   if ( smbusTraced() ) {
      traceSmbus( "write", addr,
                  passwordByte( addr, 0 ) ? std::string( " val ****" ) : fmt::format( " val 0x{:x}", value ) );
   }
   req->makeWriteOp( wireAddr( addr ), value );
}

void OsfpCtrlSm::qBlockWrite( Request const & req, std::uint8_t addr, Pelin::Bytes const & data,
                              std::uint8_t valueSize ) {
   VANTREL_ASSERT( req, "req" );
   VANTREL_ASSERT( !data.empty(), "data" );
   if ( smbusTraced() ) {
      traceSmbus( "write", addr, fmt::format( " val size {} str {}", valueSize, tracedBytes( addr, data ) ) );
   }
   // A plain block write goes over the bus a byte at a time.
   req->makeWriteOp( wireAddr( addr ), data, 1 );
}

void OsfpCtrlSm::qBlockMultibyteWrite( Request const & req, std::uint8_t addr,
                                       Pelin::Bytes const & data, std::uint8_t valueSize,
                                       std::uint8_t accessSize ) {
   VANTREL_ASSERT( req, "req" );
   VANTREL_ASSERT( !data.empty(), "data" );
   if ( smbusTraced() ) {
      traceSmbus( "write", addr,
                  fmt::format( " val size {} access size {} str {}", valueSize, accessSize,
                               tracedBytes( addr, data ) ) );
   }
   req->makeWriteOp( wireAddr( addr ), data, accessSize );
}

void OsfpCtrlSm::qBankAndPageSel( Request const & req, std::uint8_t bank, std::uint8_t page ) {
   VANTREL_ASSERT( req, "req" );
   VANTREL_ASSERT( writeShadow_, "writeShadow()" );
   auto & shadow = *writeShadow_;
   bool const forced = forcedBankPageSelect( ocsd_.ptr() );
   bool selectWritten = false;
   if ( forced || !shadow.bankPageValid() || shadow.cachedPage() != page ) {
      qWrite( req, pageSelectAddr, page );
      shadow.cachedPageIs( page );
      selectWritten = true;
   }
   if ( !forced && shadow.bankPageValid() && !shadow.bankUnknown() && shadow.cachedBank() == bank ) {
      shadow.bankPageValidIs( !selectWritten );
      return;
   }
   qWrite( req, bankSelectAddr, bank );
   shadow.cachedBankIs( bank );
   shadow.bankPageValidIs( false );
}

void OsfpCtrlSm::qPageSel( Request const & req, std::uint8_t page ) {
   VANTREL_ASSERT( req, "req" );
   VANTREL_ASSERT( writeShadow_, "writeShadow()" );
   auto & shadow = *writeShadow_;
   bool const forced = forcedBankPageSelect( ocsd_.ptr() );
   if ( !forced && shadow.bankPageValid() && shadow.cachedPage() == page ) return;
   qWrite( req, pageSelectAddr, page );
   shadow.cachedPageIs( page );
   // The bank stays what it was; when that was not known, it still is not
   // once this request succeeds.
   if ( !shadow.bankPageValid() ) shadow.bankUnknownIs( true );
   shadow.bankPageValidIs( false );
}

void OsfpCtrlSm::qSelect( Request const & req, Xcvr::CmisRegAddr const & reg ) {
   // Lower memory answers whatever page is selected.
   if ( reg.isLowerMemory() ) return;
   if ( reg.bank() == Xcvr::CmisBankAndPage::noBank ) {
      qPageSel( req, reg.getPageU8() );
      return;
   }
   qBankAndPageSel( req, reg.getBankU8(), reg.getPageU8() );
}

void OsfpCtrlSm::qWriteUpperPage( Request const & req, Xcvr::CmisRegAddr const & reg,
                                  std::uint8_t value ) {
   VANTREL_ASSERT( req, "req" );
   qSelect( req, reg );
   qWrite( req, reg.addr(), value );
}

void OsfpCtrlSm::qBlockWriteUpperPage( Request const & req, Xcvr::CmisRegAddr const & reg,
                                       Pelin::Bytes const & data, std::uint8_t valueSize ) {
   VANTREL_ASSERT( req, "req" );
   VANTREL_ASSERT( !data.empty(), "data" );
   qSelect( req, reg );
   qBlockWrite( req, reg.addr(), data, valueSize );
}

void OsfpCtrlSm::qBlockMultiWriteUpperPage( Request const & req, Xcvr::CmisRegAddr const & reg,
                                            Pelin::Bytes const & data, std::uint8_t valueSize,
                                            std::uint8_t accessSize ) {
   VANTREL_ASSERT( req, "req" );
   VANTREL_ASSERT( !data.empty(), "data" );
   qSelect( req, reg );
   if ( simulation_ ) qBlockWrite( req, reg.addr(), data, valueSize );
   else qBlockMultibyteWrite( req, reg.addr(), data, valueSize, accessSize );
}

// A coherent ZR module: the media-type detection's opticalDetect 2.
bool OsfpCtrlSm::isZrModule() const {
   auto const * const st = ocsd_ ? ocsd_->xcvrStatus().ptr() : nullptr;
   return st && st->opticalDetect() == 2;
}

std::uint8_t OsfpCtrlSm::selectForRead( Request const & req, Xcvr::CmisRegAddr const & area ) {
   qSelect( req, area );
   // ZR modules' upper pages are read in whole blocks, everything else
   // (lower memory included) byte by byte.
   std::uint8_t const access =
      !simulation_ && !area.isLowerMemory() && isZrModule() ? area.size() : 1;
   if ( smbusTraced() ) traceSmbus( "read ", area.addr(), "" );
   return access;
}

void OsfpCtrlSm::doReadArea( Request const & req, Xcvr::CmisRegAddr const & area,
                             Vyr::Ptr< Hal::Buf > const & buf ) {
   VANTREL_ASSERT( req, "request" );
   VANTREL_ASSERT( buf, "buf" );
   // qBlockMultibyteRead( req, area.addr(), area.size(), access, buf ),
   // without a second look at what was checked here.
   std::uint8_t const access = selectForRead( req, area );
   req->makeReadOp( wireAddr( area.addr() ), area.size(), access, &copyIntoBuf, buf.ptr(), buf );
}

std::size_t OsfpCtrlSm::doReadAreaInPlace( Request const & req, Xcvr::CmisRegAddr const & area ) {
   VANTREL_ASSERT( req, "request" );
   std::uint8_t const access = selectForRead( req, area );
   return req->makeReadOp( wireAddr( area.addr() ), area.size(), access );
}

void OsfpCtrlSm::doReplaceSubpage( Xcvr::CmisRegAddr const & reg,
                                   std::span< std::uint8_t const > bytes ) {
   auto const raw = rawEeprom();
   if ( !raw ) {
      VTRACE( moduvarSmTrace(), 0, "{} no raw EEPROM contents, poll of page {} dropped", name(),
              Xcvr::stringValue( Xcvr::CmisPage( reg.bankAndPage().page ) ) );
      return;
   }
   std::size_t const start = reg.addr() >= 128 ? reg.addr() - 128u : reg.addr();
   // The usual case: the bytes fall within the kept page, written in place.
   if ( raw->memorySpliceIs( reg.bankAndPage(), start, bytes ) ) return;
   // The page as kept (no copy): it is only read before the new one is stored.
   static Pelin::Bytes const none;
   Pelin::Bytes const * const kept = raw->memoryPtr( reg.bankAndPage() );
   Pelin::Bytes const & old = kept ? *kept : none;
   std::size_t const oldSize = old.size();
   Pelin::Bytes page( old.begin(), old.begin() + std::min( start, oldSize ) );
   page.insert( page.end(), bytes.begin(), bytes.end() );
   if ( start + bytes.size() < oldSize ) {
      page.insert( page.end(), old.begin() + static_cast< std::ptrdiff_t >( start + bytes.size() ),
                   old.end() );
   }
   if ( page.size() != oldSize ) {
      VTRACE( moduvarSmTrace(), 0, "{} module poll mismatch. new {} old {} start {} subpage {}",
              name(), page.size(), oldSize, start, bytes.size() );
   }
   VANTREL_ASSERT( page.size() == oldSize, "page.size() == oldSize" );
   raw->memoryIs( reg.bankAndPage(), page );
}

// ---------------------------------------------------------------- limits and counters

// The limits are the slot's parameter record's; a slot without one has
// none to spend: no retry and no reset, its first failure marks the module
// faulty.
std::uint8_t OsfpCtrlSm::maxConsecutiveFaultCount() const {
   auto const p = param();
   return p ? p->maxConsecutiveFaultCount() : 0;
}

std::uint32_t OsfpCtrlSm::maxSmbusConsecFail() const {
   auto const p = param();
   return p ? p->maxSmbusConsecFail() : 0;
}

Vyr::Seconds OsfpCtrlSm::retryInterval() const {
   auto const p = param();
   return p ? std::max( 0.0, p->retryInterval() ) : 0.0;
}

bool OsfpCtrlSm::smbusErrLogsEnabled() {
   auto & v = smbusErrLogsCache();
   if ( !v ) v = Xcvr::getToggleState( "SmbusErrLogs", "Xcvr.json", true );
   return *v;
}

void OsfpCtrlSm::smbusErrLogsToggleForget() { smbusErrLogsCache().reset(); }

// The module as the log messages name it: as its status shows it, or, while
// the cold read after a reset has cleared the status of the same module, as
// it was last read.
Xcvr::VendorInfo OsfpCtrlSm::loggedVendorInfo() const {
   auto const st = xcvrStatus();
   if ( st && !( st->vendorInfo() == Xcvr::VendorInfo() ) ) return st->vendorInfo();
   return moduleVendorInfo();
}

void OsfpCtrlSm::logOptionalSmbusFailure( Xcvr::VendorInfo const & vendor,
                                          Vyr::LogHandle & h ) const {
   if ( !smbusErrLogsEnabled() ) return;
   auto const g = xgc();
   if ( g && !g->smbusFailureLogging() ) return;
   Xcvr::logSmbusFailure( vendor, name(), h );
}

// ---------------------------------------------------------------- outcomes

void OsfpCtrlSm::processSmbusSuccess() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   smbusLocalDataDelAll();
   smbusConsecFailCount_ = 0;
   if ( writeShadow_ ) writeShadow_->bankPageValidIs( true );
}

bool OsfpCtrlSm::processSmbusFailure() {
   VTRACE( moduvarSmTrace(), 0, "Smbus transaction failed on {}", name() );
   smbusLocalDataDelAll();
   smbusFailCountInc();
   lastSmbusFail_ = Vyr::System::currentTime();
   doUpdateSmbusError();
   Xcvr::VendorInfo const vendor = loggedVendorInfo();
   smbusConsecFailCountInc();
   std::uint32_t const n = smbusConsecFailCount_;
   std::uint32_t const limit = maxSmbusConsecFail();

   if ( n < limit ) {
      logOptionalSmbusFailure( vendor, CmisLog::LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE );
      return true;
   }
   VTRACE( moduvarSmTrace(), 0,
           "Maximum consecutive smbus failure threshold of {} exceeded with failure count of {} on {}",
           limit, n, name() );

   // A faster bus gets another run one speed lower, retried at once.
   if ( smbusOperSpeed_ == Hardware::SmbusSpeed::speed1MHz ||
        smbusOperSpeed_ == Hardware::SmbusSpeed::speed400kHz ) {
      logOptionalSmbusFailure( vendor, CmisLog::LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE );
      smbusConsecFailCount_ = 0;
      lastFailedSmbusSpeed_ = smbusOperSpeed_;
      changeSmbusSpeed( smbusOperSpeed_ == Hardware::SmbusSpeed::speed1MHz
                           ? Hardware::SmbusSpeed::speed400kHz
                           : Hardware::SmbusSpeed::speed100kHz );
      return true;
   }

   // At the default (or an unknown) speed the run spends the fault budget.
   faultCountInc();
   std::uint8_t const f = faultCount_;
   std::uint8_t const m = maxConsecutiveFaultCount();
   if ( f <= m ) {
      VTRACE( moduvarSmTrace(), 0,
              "{} preparing to reset due to consecutive smbus failures. Remaining faults allowed: {}",
              name(), m - f );
      logOptionalSmbusFailure( vendor, CmisLog::LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES );
      smbusConsecFailCount_ = 0;
      operIs( Oper::reinitialize, true );
      return false;
   }
   Xcvr::logSmbusFailure( vendor, name(), CmisLog::TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE );
   operIs( Oper::faulty, true );
   if ( auto const es = cmisErrorStatus(); es && es->faultyState() ) {
      es->faultyState()->doUpdate( 1, 2 );
   }
   return false;
}

Vyr::Seconds OsfpCtrlSm::smbusRetryInterval() const {
   std::uint32_t const n = smbusConsecFailCount_;
   // Asked only for a retry the failure handling granted: below the limit,
   // or after a step-down cleared the count. A limit of 0 grants no retry
   // below it, so each of its failures ends the run at once; the count of 0
   // that a step-down leaves starts the next run and is not at that limit.
   VANTREL_ASSERT( n == 0 || smbusConsecFailCount() != maxSmbusConsecFail(),
                   "smbusConsecFailCount() != maxSmbusConsecFail()" );
   if ( n == 0 ) return 0.0;
   std::uint32_t const exp = std::min< std::uint32_t >( n - 1, 31 );
   Vyr::Seconds const delay = 0.1 * std::ldexp( 1.0, static_cast< int >( exp ) ) + retryInterval();
   VTRACE( moduvarSmTrace(), 7, "smbusRetryInterval {} backoffTime: {}, smbusConsecFailCount: {}",
           name(), delay, n );
   return delay;
}

void OsfpCtrlSm::ignoreSmbusFailure() {
   VTRACE( moduvarSmTrace(), 0, "Smbus transaction failed on {} [ignored]", name() );
   logOptionalSmbusFailure( loggedVendorInfo(),
                            CmisLog::LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE );
   smbusLocalDataDelAll();
   smbusFailCountInc();
   lastSmbusFail_ = Vyr::System::currentTime();
}

void OsfpCtrlSm::doUpdateSmbusError() {
   // The error status comes with the EEPROM read; a failure before it has
   // nowhere to be published.
   auto const es = cmisErrorStatus();
   if ( !es || !es->smbusError() ) return;
   using L = Xcvr::SmbusErrorLoc;
   L loc = L::smbusErrorLocOther;
   switch ( activeSm_ ? activeSm_->type() : OsfpOperSmType::undefined ) {
    case OsfpOperSmType::initSm:
    case OsfpOperSmType::powerChangeSm: loc = L::smbusErrorLocInit; break;
    case OsfpOperSmType::eepromReadSm:
    case OsfpOperSmType::idpromDumpSm: loc = L::smbusErrorLocEepromRead; break;
    case OsfpOperSmType::faultySm: loc = L::smbusErrorLocFaulty; break;
    case OsfpOperSmType::configSm:
    case OsfpOperSmType::polsConfigSm:
    case OsfpOperSmType::tuningSm:
    case OsfpOperSmType::frequencyTuningSm:
    case OsfpOperSmType::squelchSm:
    case OsfpOperSmType::txOutputPowerSm:
    case OsfpOperSmType::txConfigSm:
    case OsfpOperSmType::fecDegradeConfigSm:
    case OsfpOperSmType::loopbackConfigSm: loc = L::smbusErrorLocConfig; break;
    case OsfpOperSmType::perfMonClientSm:
    case OsfpOperSmType::monitorSm: loc = L::smbusErrorLocMonitor; break;
    case OsfpOperSmType::testPatternSm: loc = L::smbusErrorLocTestPattern; break;
    default: break;
   }
   es->smbusError()->doUpdate( 1, loc );
}

void OsfpCtrlSm::changeSmbusSpeed( Hardware::SmbusSpeed speed ) {
   VTRACE( moduvarSmTrace(), 7, "{} SMBus speed change to {} from {}", name(),
           static_cast< int >( speed ), static_cast< int >( smbusOperSpeed_ ) );
   VANTREL_ASSERT( static_cast< std::uint8_t >( speed ) < 3, "Unsupported operational SMBus speed" );
   smbusOperSpeed_ = speed;
   if ( simulation_ ) return;
   if ( auto const u = smbusUbok() ) u->requestedSpeedIs( speed );
}

} // namespace Moduvar

// ---------------------------------------------------------------- log handles

// clang-format off
namespace CmisLog {

Vyr::LogHandle LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE =
   XcvrLog::logHandleFrom( ControllerLog::smbusTransactionFailure() );
Vyr::LogHandle LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES =
   XcvrLog::logHandleFrom( ControllerLog::resetSmbusFailures() );
Vyr::LogHandle TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE =
   XcvrLog::logHandleFrom( ControllerLog::smbusCommunicationFailure() );

Vyr::TraceHandle const smbusTrace( "CmisSmbus", false );

std::vector< Vyr::LogHandle * > const & handles() {
   static std::vector< Vyr::LogHandle * > const all = {
      &LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE,
      &LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES, &TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE };
   return all;
}

} // namespace CmisLog
// clang-format on
