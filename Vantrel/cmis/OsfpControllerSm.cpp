// The CMIS slot controller: construction and start-up, its record views, the
// pending operations and the scheduler, its SMBus service (queue primitives,
// paging, write delays, completion, retries, speed step-down and fault
// budget), module presence, the status it publishes, its lane reactors and
// its system-log handles.
#include "Vantrel/cmis/OsfpControllerSm.h"

#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Xcvr/Tuning.h"
#include "Vantrel/cmis/OsfpReactorSm.h"

#include "Vantrel/agent/ControllerLogHandles.h"
#include "Vantrel/agent/XcvrAssert.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace Moduvar {

using Kind = OsfpOperSmType;

namespace {

// Used when a slot has no parameter record: the record's own defaults.
Xcvr::CmisControllerParam const & defaultParam() {
   static Xcvr::CmisControllerParam const p( "default" );
   return p;
}

std::string hexBytes( Pelin::Bytes const & b ) {
   std::string s;
   for ( auto x : b ) s += fmt::format( "{:02x}", x );
   return s;
}

std::optional< bool > & smbusErrLogsCache() {
   static std::optional< bool > v;
   return v;
}

} // namespace

// ---------------------------------------------------------------- construction

OsfpCtrlSm::OsfpCtrlSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd )
      : ocsd_( ocsd ), clock_( Vyr::activityManager().clock ) {
   if ( param() ) smbusOperSpeed_ = Hardware::SmbusSpeed::speed100kHz;
   handleInitialized();
}

// ---------------------------------------------------------------- what the controller owns

using Vantrel::notified;
using Vantrel::ownerCleared;
using Vantrel::tornDown;
using Vantrel::zombied;

// Everything the controller owns that reacts or runs, in the one order of
// its notification cascade and its teardown. f( name, walks, member ).
template< class F >
void OsfpCtrlSm::forEachOwned( F && f ) {
   f( "vyrOcsd", notified | zombied | ownerCleared, vyrOcsd_ );
   f( "pinManagerCreatorSm", notified | tornDown, pinManagerCreatorSm_ );
   f( "xcvrConfigCliSanitizerSm", notified | tornDown, xcvrConfigCliSanitizerSm_ );
   f( "reactorSm", notified | tornDown, reactorSm_ );
   f( "configReadySm", notified | tornDown, configReadySm_ );
#define OSFP_SUB_SM_ROW( attr, kind )                                              \
   {                                                                              \
      SubSmRow row{ Kind::kind };                                                 \
      f( #attr, notified | tornDown, row );                                       \
   }
   OSFP_SUB_SM_ATTRIBUTES( OSFP_SUB_SM_ROW )
#undef OSFP_SUB_SM_ROW
   f( "writeShadow", tornDown, writeShadow_ );
   f( "laneConfigCallback", tornDown, laneConfigCallback_ );
   f( "laneConfigSm", notified | tornDown, laneConfigSm_ );
   f( "lowPowerHelper", tornDown, lowPowerHelper_ );
   f( "cmisSmbusRequestHelper", notified | tornDown, cmisSmbusRequestHelper_ );
   f( "vyr_Ocsd_XcvrStatusIn", notified | zombied | ownerCleared, vyrXcvrStatus_ );
}

std::vector< std::string > OsfpCtrlSm::walkOrder( Vantrel::OwnerWalk walk ) const {
   std::vector< std::string > out;
   const_cast< OsfpCtrlSm * >( this )->forEachOwned( [ & ]( char const * n, unsigned walks, auto & ) {
      if ( walks & walk ) out.emplace_back( n );
   } );
   return out;
}

namespace {

// Switching notification, member by member.
struct SwitchNotification {
   bool on;
   template< class T >
   void operator()( std::unique_ptr< T > const & r ) const {
      if ( r ) r->hasNotificationActiveIs( on );
   }
   template< class T >
   void operator()( Vyr::Ptr< T > const & p ) const {
      if ( p ) p->hasNotificationActiveIs( on );
   }
   template< class K, class V, class C, class A >
   void operator()( std::map< K, V, C, A > const & m ) const {
      for ( auto const & [ k, v ] : m ) ( *this )( v );
   }
   template< class K, class V, std::size_t N >
   void operator()( Vyr::PackedMap< K, V, N > const & m ) const {
      for ( auto const & [ k, v ] : m ) ( *this )( v );
   }
};

} // namespace

void OsfpCtrlSm::drop( SubSmRow row ) {
   auto sm = subSmDel( row.kind );
   if ( !sm ) return;
   sm->ctrlSmDel();
   if ( activeSm_ == sm ) activeSm_ = nullptr;
}

// Detaches an owned object (notification off, its back-pointer here cleared)
// and lets it go.
template< class T >
void OsfpCtrlSm::drop( Vyr::Ptr< T > & owned ) {
   auto p = std::move( owned );
   owned = nullptr;
   if ( !p ) return;
   p->hasNotificationActiveIs( false );
   if ( auto * r = dynamic_cast< OsfpReactorSm * >( p.ptr() ) ) r->ctrlSmDel();
   if ( auto * c = dynamic_cast< OsfpConfigReadySm * >( p.ptr() ) ) c->ctrlSmDel();
}

OsfpCtrlSm::~OsfpCtrlSm() {
   vyrDoZombieReactors( true );
   forEachOwned( []( char const *, unsigned walks, auto & m ) {
      if constexpr ( requires { m->ownerIs( nullptr ); } ) {
         if ( ( walks & ownerCleared ) && m ) m->ownerIs( nullptr );
      }
   } );
   forEachOwned( [ this ]( char const *, unsigned walks, auto & m ) {
      if ( !( walks & tornDown ) ) return;
      using M = std::decay_t< decltype( m ) >;
      if constexpr ( std::is_same_v< M, SubSmRow > ) {
         drop( m );
      } else if constexpr ( std::is_same_v< M, decltype( laneConfigSm_ ) > ) {
         m.clear();
      } else if constexpr ( std::is_same_v< M, decltype( cmisSmbusRequestHelper_ ) > ) {
         cmisSmbusRequestHelperDel();
      } else if constexpr ( requires { m.ptr(); } ) {
         drop( m );
      }
   } );
   activeSm_ = nullptr;
}

Vyr::Ptr< OsfpCtrlSm > OsfpCtrlSm::OsfpCtrlSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd ) {
   auto c = Vyr::make< OsfpCtrlSm >( ocsd );
   c->hasNotificationActiveIs( true );
   return c;
}

std::string OsfpCtrlSm::instanceKey( Vyr::Ptr< OsfpCommonSmData > const & ocsd ) {
   if ( !ocsd ) throw Vyr::NullArgumentError( "ocsd" );
   return ocsd->status() ? ocsd->status()->name() : std::string();
}

// ---------------------------------------------------------------- record views

Pelin::String const & OsfpCtrlSm::name() const {
   static Pelin::String const none;
   return ocsd_ && ocsd_->status() ? ocsd_->status()->name() : none;
}

#define OSFP_RECORD_VIEW( T, attr )                                                \
   T OsfpCtrlSm::attr() const { return ocsd_ ? ocsd_->attr() : T(); }
OSFP_RECORD_VIEW( Vyr::Ptr< SmbusUbok::UbokDesc >, smbusUbokDesc )
OSFP_RECORD_VIEW( Vyr::Ptr< Smbus::Ubok >, smbusUbok )
OSFP_RECORD_VIEW( Vyr::Ptr< CmisHwAgnosticControllerStatus >, status )
OSFP_RECORD_VIEW( Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const >, config )
OSFP_RECORD_VIEW( Vyr::Ptr< CmisHwAgnosticControllerConfig >, configRt )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::CmisStatus >, xcvrStatus )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::CmisConfig const >, xcvrConfig )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::Xgc const >, xgc )
OSFP_RECORD_VIEW( Vyr::Ptr< CmisCliConfig >, cmisConfigCli )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::XcvrAdapterStatus const >, adapterStatus )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::CmisErrorStatus >, cmisErrorStatus )
#undef OSFP_RECORD_VIEW

Vyr::Ptr< Xcvr::CmisControllerParam const > OsfpCtrlSm::param() const {
   auto const * const cfg = ocsd_ ? ocsd_->xcvrConfig().ptr() : nullptr;
   return cfg ? cfg->param() : nullptr;
}

namespace {
// The same without taking a handle, for the select of every poll.
bool forcedBankPageSelect( OsfpCommonSmData const * ocsd ) {
   auto const * const cfg = ocsd ? ocsd->xcvrConfig().ptr() : nullptr;
   auto const * const p = cfg ? cfg->param().ptr() : nullptr;
   return p && p->forceBankPageSelect();
}
} // namespace

// ---------------------------------------------------------------- owned helpers

void OsfpCtrlSm::smbusLocalDataEnq( Vyr::Ptr< SmbusLocalData > const & d ) {
   smbusLocalData_[ smbusLocalDataNext_++ ] = d;
}

// ---------------------------------------------------------------- pending set

void OsfpCtrlSm::operIs( Oper op, bool flag ) { oper_[ op ] = flag; }

bool OsfpCtrlSm::oper( Oper op ) const {
   auto it = oper_.find( op );
   return it != oper_.end() && it->second;
}

bool OsfpCtrlSm::hasOper( Oper op ) const { return oper_.count( op ) != 0; }

bool OsfpCtrlSm::operDel( Oper op ) {
   auto it = oper_.find( op );
   if ( it == oper_.end() ) return false;
   bool const flag = it->second;
   oper_.erase( it );
   return flag;
}

void OsfpCtrlSm::initializeOperQueue() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   oper_.clear();
   operIs( Oper::monitor, true );
}

// ---------------------------------------------------------------- triggers

void OsfpCtrlSm::eventNotificationMaskedIs( bool masked ) {
   if ( masked == eventNotificationMasked_ ) return;
   eventNotificationMasked_ = masked;
   handleNotificationMaskedChange();
}

void OsfpCtrlSm::handleNotificationMaskedChange() {
   if ( eventNotificationMasked_ || !activeSm_ ) return;
   activeSm_->handleEvent();
}

void OsfpCtrlSm::maybeTriggerEvent() {
   if ( eventNotificationMasked_ ) return;
   if ( activeSm_ ) {
      activeSm_->handleEvent();
   } else {
      transition();
   }
}

bool OsfpCtrlSm::readyToTransition() const {
   auto const cfg = xcvrConfig();
   auto const lanes = ocsd_ ? ocsd_->xcvrLaneConfigDir() : nullptr;
   VANTREL_ASSERT( cfg, "xcvrConfig()" );
   VANTREL_ASSERT( lanes, "xcvrLaneConfigDir()" );
   return cfg->ready() && lanes->xcvrLaneConfigReady();
}

// ---------------------------------------------------------------- scheduler

bool OsfpCtrlSm::doMaybeRemoveEvent( Oper op ) {
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   if ( st->presence() == Xcvr::XcvrPresence::xcvrPresent ) return false;
   if ( !OsfpOper::needsModule( op ) ) return false;
   operDel( op );
   return true;
}

bool OsfpCtrlSm::doMaybeRemoveEvents() {
   if ( oper_.empty() ) return false;
   Oper const head = oper_.begin()->first;
   if ( !doMaybeRemoveEvent( head ) ) return false;
   auto const line = fmt::format( "{} transition to {} was skipped due to xcvr not being present.",
                                  name(), OsfpOper::stringValue( head ) );
   VTRACE( moduvarSmTrace(), 2, "{}", line );
   return true;
}

void OsfpCtrlSm::transition() {
   deleteActiveSm();
   initialized_ = true;
   if ( eventNotificationMasked_ ) {
      eventNotificationMasked_ = false;
      handleNotificationMaskedChange();
   }
   while ( doMaybeRemoveEvents() ) {
   }
   VANTREL_ASSERT( !oper_.empty(), "!oper().empty()" );
   Oper const op = oper_.begin()->first;
   VTRACE( moduvarSmTrace(), 2, "{} Osfp transition to {}", name(), OsfpOper::stringValue( op ) );
   VANTREL_ASSERT( op != Oper::interruptFire, "Interrupts are intentionally not handled" );

   OsfpSubSmEntry const & e = osfpSubSmEntry( op );
   OsfpSubSmArgs args;
   args.oper = op;
   args.kind = e.kind;
   args.ocsd = ocsd_;
   args.ctrlSm = this;
   args.clock = clock_;
   args.requests.reserve( e.requests );
   for ( std::uint8_t i = 0; i < e.requests; ++i ) args.requests.push_back( newSmbusRequest( e.kind ) );
   activeSm_ = subSmIs( args );
   VANTREL_ASSERT( activeSm_, "activeSm()" );
   // A machine that ends inside its own enter() is freed after it returns
   // (deleteActiveSm).
   activeSm_->enter();
}

Vyr::Ptr< OsfpBaseSm > const & OsfpCtrlSm::subSm( OsfpOperSmType kind ) const {
   static Vyr::Ptr< OsfpBaseSm > const none;
   auto const i = static_cast< std::size_t >( kind );
   return i < subSm_.size() ? subSm_[ i ] : none;
}

Vyr::Ptr< OsfpBaseSm > OsfpCtrlSm::subSmIs( OsfpSubSmArgs const & args ) {
   auto const i = static_cast< std::size_t >( args.kind );
   VANTREL_ASSERT( i < subSm_.size() && args.kind != Kind::undefined, "0" );
   auto const & f = OsfpSubSmRegistry::factory( args.kind );
   Vyr::Ptr< OsfpBaseSm > sm =
      f ? f( args ) : Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpPlaceholderSm >( args ) );
   VANTREL_ASSERT( sm && sm->type() == args.kind, "sub-state machine of the wrong kind" );
   if ( subSm_[ i ] && subSm_[ i ] != sm ) subSm_[ i ]->hasNotificationActiveIs( false );
   subSm_[ i ] = sm;
   sm->hasNotificationActiveIs( true );
   return sm;
}

Vyr::Ptr< OsfpBaseSm > OsfpCtrlSm::subSmDel( OsfpOperSmType kind ) {
   auto const i = static_cast< std::size_t >( kind );
   if ( i >= subSm_.size() ) return {};
   Vyr::Ptr< OsfpBaseSm > sm = std::move( subSm_[ i ] );
   subSm_[ i ] = nullptr;
   if ( sm ) sm->hasNotificationActiveIs( false );
   return sm;
}

void OsfpCtrlSm::deleteActiveSm() {
   if ( !activeSm_ ) return;
   switch ( activeSm_->type() ) {
    case Kind::frequencyTuningSm:
      VANTREL_ASSERT( false, "frequencyTuningSm can only run within configSm" );
      break;
    case Kind::squelchSm:
      VANTREL_ASSERT( false, "squelchSm can only run within configSm" );
      break;
    case Kind::txOutputPowerSm:
      VANTREL_ASSERT( false, "txOutputPowerSm can only run within configSm or txConfigSm" );
      break;
    case Kind::undefined:
      VANTREL_ASSERT( false, "0" );
      break;
    default:
      subSmDel( activeSm_->type() );
      break;
   }
   // The machine is gone from here on; but it may be the caller, ending in
   // its own callback, so it is freed only after that callback has returned.
   Vyr::deferredRelease( std::move( activeSm_ ) );
   activeSm_ = nullptr;
}

// ---------------------------------------------------------------- diagnostics

void OsfpCtrlSm::enterDiag() {
   operIs( Oper::diag, true );
   maybeTriggerEvent();
}

void OsfpCtrlSm::enterDiagPlus() {
   operIs( Oper::diagPlus, true );
   maybeTriggerEvent();
}

void OsfpCtrlSm::exitDiag() {
   // Reached by reflection from outside: before the first transition there
   // is simply nothing to leave.
   if ( !activeSm_ || activeSm_->type() != Kind::diagSm ) return;
   activeSm_->exit();
}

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

std::uint8_t OsfpCtrlSm::maxConsecutiveFaultCount() const {
   auto const p = param();
   return p ? p->maxConsecutiveFaultCount() : defaultParam().maxConsecutiveFaultCount();
}

std::uint32_t OsfpCtrlSm::maxSmbusConsecFail() const {
   auto const p = param();
   std::uint32_t const limit = p ? p->maxSmbusConsecFail() : defaultParam().maxSmbusConsecFail();
   // A limit of 0 would leave no run to retry in; every failure then ends
   // the run at once.
   return std::max< std::uint32_t >( limit, 1 );
}

Vyr::Seconds OsfpCtrlSm::retryInterval() const {
   auto const p = param();
   return std::max( 0.0, p ? p->retryInterval() : defaultParam().retryInterval() );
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
   // or after a step-down cleared the count. The limit is at least 1, so a
   // count cleared to 0 never meets it.
   VANTREL_ASSERT( smbusConsecFailCount() != maxSmbusConsecFail(),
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

// ---------------------------------------------------------------- start-up

namespace {

// Watches one attribute of an entity; the callback runs only while the
// reactor is alive and owned.
template< class Owner, class Watched >
class AttrReactor : public Vantrel::AgentReactor< Owner, Watched > {
 public:
   AttrReactor( Vyr::Ptr< Watched const > const & w, Owner * o, std::string_view attr,
                std::function< void() > fn )
         : Vantrel::AgentReactor< Owner, Watched >( w, o ), attr_( attr ), fn_( std::move( fn ) ) {
      this->attributesOfInterestIs( { attr_ } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == attr_ ) fn_();
   }

 private:
   std::string attr_;
   std::function< void() > fn_;
};

char const * const initializedSignature = "void Moduvar::OsfpCtrlSm::handleInitialized()";

} // namespace

OsfpCtrlSm::ReactorFactory & OsfpCtrlSm::reactorFactory() {
   static ReactorFactory f;
   return f;
}

void OsfpCtrlSm::handleInitialized() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   bool const reload = ocsd_ && ocsd_->relluReloadUnderway();
   VTRACE( moduvarSmTrace(), 0, "{}{} rellu reload: {}", name(), initializedSignature, reload );
   // Held back from the very start: whatever the slot reactor or the pin
   // layer reports during start-up is queued, and the first transition
   // delivers it.
   eventNotificationMasked_ = true;
   VANTREL_ASSERT( ocsd_, "ocsd()" );
   VANTREL_ASSERT( status(), "status()" );
   VANTREL_ASSERT( xcvrStatus(), "xcvrStatus()" );
   VANTREL_ASSERT( xcvrConfig(), "xcvrConfig()" );
   auto const st = xcvrStatus();

   vyrOcsd_ = std::make_unique< AttrReactor< OsfpCtrlSm, OsfpCommonSmData > >(
      ocsd_, this, OsfpCommonSmData::Attr::xcvrStatus,
      [ this ] { vyr_Ocsd_XcvrStatusInIs( ocsd_->xcvrStatus() ); } );
   pinManagerCreatorSmIs( name(), st->xcvrType(), configRt(), status(),
                          ocsd_->cmisHwControllerHolder() );
   updateModulePresence();
   // SLOT REACTOR: reactorSm_ is made by the maker that Vantrel/OsfpReactorSm
   // installs in reactorFactory() when the library is loaded.
   if ( auto const & make = reactorFactory() ) reactorSm_ = make( this, ocsd_ );
   if ( reactorSm_ ) reactorSm_->hasNotificationActiveIs( true );
   // Lane configuration changes reach the slot reactor through this callback.
   if ( reactorSm_ ) laneConfigCallbackIs();
   initializeOperQueue();
   // The module memory lives in the status: a kept status keeps what the
   // previous controller read.
   rawEepromIs( name() );
   parsedEepromIs( name() );
   changeSmbusSpeed( Hardware::SmbusSpeed::speed100kHz );
   st->eventStatsValidIs( false );
   st->xcvrStatsEntIs();
   st->xcvrMgrCapabilitiesIs( 0x0101 );
   cmisSmbusRequestHelperIs( st, xcvrConfig(), config() );
   chooseFirstOperation();
   xcvrConfigCliSanitizerSmIs();

   if ( readyToTransition() ) {
      transition();
   } else {
      VTRACE( moduvarSmTrace(), 0, "Not ready to transition. Create configReadySm on {}", name() );
      configReadySmIs( this, xcvrConfig(), ocsd_->xcvrLaneConfigDir() );
   }
   // Last, so that the first look at the status sees what start-up chose.
   vyr_Ocsd_XcvrStatusInIs( st );
}

Vyr::Ptr< CmisCliConfigSanitizer > const & OsfpCtrlSm::xcvrConfigCliSanitizerSmIs() {
   auto const & r = *ocsd_;
   auto const tuning = r.xcvrAutoTuningConfigDir()
                          ? Xcvr::cmisAutoTuningConfig( *r.xcvrAutoTuningConfigDir(), name() )
                          : Vyr::Ptr< Xcvr::CmisTuningSetConfig >();
   // The PHY status of the slot's primary interface, when there is one.
   Vyr::Ptr< Interface::EthPhyIntfStatus const > intfStatus;
   if ( auto const & dir = r.ethIntfStatusDir(); dir && r.xcvrConfig() ) {
      intfStatus = Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
         dir->entityPtr( r.xcvrConfig()->intfName( 0 ).value_or( std::string() ) ) );
   }
   auto const cli = r.cmisConfigCli() ? r.cmisConfigCli() : ocsd_->cmisConfigCliIs( name() );
   auto const ls = r.localLineSystemCliConfig() ? r.localLineSystemCliConfig()
                                                : ocsd_->localLineSystemCliConfigIs( name() );
   if ( auto const & old = xcvrConfigCliSanitizerSm_ ) {
      old->cmisAutoTuningConfigIs( tuning );
      if ( old->fixedInputs() == std::tie( r.xcvrStatus(), r.xcvrConfig(), r.xgc(), r.phyCliConfigDir(), cli, ls,
                                           r.cmisCdbCapabilitiesDir(), r.cmisFwStatusDir(), r.testPatternStatusDir(),
                                           r.cmisCoherentStatusDir(), intfStatus ) ) {
         return xcvrConfigCliSanitizerSm_;
      }
   }
   drop( xcvrConfigCliSanitizerSm_ );
   auto s = cmisCliConfigSanitizerFactory( r.xcvrStatus(), r.xcvrConfig(), r.xgc(), r.phyCliConfigDir(), tuning, cli,
                                           ls, r.cmisCdbCapabilitiesDir(), r.cmisFwStatusDir(),
                                           r.testPatternStatusDir(), r.cmisCoherentStatusDir(), intfStatus );
   xcvrConfigCliSanitizerSm_ = s;
   s->xcvrConfigCliIs( r.xcvrConfigCli() );
   s->rawLineSystemCliConfigIs( r.rawLineSystemCliConfig() );
   s->start();
   s->xcvrCmisCdbCliIs( r.xcvrCmisCdbCli() );
   return xcvrConfigCliSanitizerSm_;
}

void OsfpCtrlSm::xcvrConfigCliSanitizerSmDel() { drop( xcvrConfigCliSanitizerSm_ ); }

void OsfpCtrlSm::assertResetAndLowPower() {
   if ( auto const rt = configRt() ) {
      rt->resetIs( true );
      rt->lowPowerIs( true );
   }
}

// Cold or warm: a module the kept status already describes is taken over
// without a reset; anything else starts from a cleared status.
void OsfpCtrlSm::chooseFirstOperation() {
   auto const st = xcvrStatus();
   bool const keptPresent = st->presence() == Xcvr::XcvrPresence::xcvrPresent;
   bool const reload = ocsd_->relluReloadUnderway();
   if ( reload && modulePresent_ ) {
      operIs( Oper::eepromRead, true );
   } else if ( keptPresent && modulePresent_ ) {
      if ( !st->adapterPresent() ) {
         operIs( Oper::eepromRead, true );
      } else if ( st->qsfpSwizzleRemovalPending() ) {
         VTRACE( moduvarSmTrace(), 0, "{}{} swizzler removal + adapter present - proceed to "
                 "clearXcvrStatus ", name(), initializedSignature );
         clearXcvrStatus();
         st->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
         assertResetAndLowPower();
         operIs( Oper::modulePresenceChange, true );
      } else {
         operIs( Oper::swizzler, true );
      }
   } else if ( modulePresent_ ) {
      operIs( Oper::modulePresenceChange, true );
   } else if ( keptPresent && st->adapterPresent() && st->qsfpStatus() ) {
      operIs( Oper::eepromRead, true );
      st->qsfpSwizzleRemovalPendingIs( true );
      st->qsfpStatus()->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      st->qsfpStatus()->adapterPresentIs( false );
   } else if ( keptPresent && st->adapterPresent() && st->sfpStatus() ) {
      operIs( Oper::eepromRead, true );
      st->sfpStatus()->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      st->sfpStatus()->adapterPresentIs( false );
   } else {
      clearXcvrStatus();
      st->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      assertResetAndLowPower();
   }
}

void OsfpCtrlSm::handleConfigReady() {
   if ( initialized_ || !readyToTransition() ) return;
   transition();
}

// ---------------------------------------------------------------- OsfpConfigReadySm

OsfpConfigReadySm::OsfpConfigReadySm( OsfpCtrlSm * ctrlSm,
                                      Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                                      Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir )
      : ctrlSm_( ctrlSm ), xcvrConfig_( xcvrConfig ), xcvrLaneConfigDir_( xcvrLaneConfigDir ) {
   if ( xcvrConfig_ ) {
      vyrXcvrConfig_ = std::make_unique< AttrReactor< OsfpConfigReadySm, Xcvr::CmisConfig > >(
         xcvrConfig_, this, Xcvr::CmisConfig::Attr::ready,
         [ this ] { handleCmisSlotCapabilities(); } );
   }
   if ( xcvrLaneConfigDir_ ) {
      vyrXcvrLaneConfigDir_ =
         std::make_unique< AttrReactor< OsfpConfigReadySm, Xcvr::XcvrLaneConfigDir > >(
            xcvrLaneConfigDir_, this, Xcvr::XcvrLaneConfigDir::Attr::xcvrLaneConfigReady,
            [ this ] { handleCmisSlotCapabilities(); } );
   }
}

OsfpConfigReadySm::~OsfpConfigReadySm() { vyrDoZombieReactors( true ); }

Vyr::Ptr< OsfpConfigReadySm > OsfpConfigReadySm::OsfpConfigReadySmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir ) {
   auto m = Vyr::make< OsfpConfigReadySm >( ctrlSm, xcvrConfig, xcvrLaneConfigDir );
   m->hasNotificationActiveIs( true );
   return m;
}

void OsfpConfigReadySm::handleCmisSlotCapabilities() {
   if ( ctrlSm_ ) ctrlSm_->handleConfigReady();
}

void OsfpConfigReadySm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrXcvrConfig_ ) vyrXcvrConfig_->hasNotificationActiveIs( on );
   if ( vyrXcvrLaneConfigDir_ ) vyrXcvrLaneConfigDir_->hasNotificationActiveIs( on );
}

void OsfpConfigReadySm::vyrDoZombieReactors( bool z ) {
   if ( !z ) return;
   if ( vyrXcvrConfig_ ) vyrXcvrConfig_->isZombieIs( true );
   if ( vyrXcvrLaneConfigDir_ ) vyrXcvrLaneConfigDir_->isZombieIs( true );
}

// ---------------------------------------------------------------- presence

bool OsfpCtrlSm::updateModulePresence() {
   auto const s = status();
   auto const cli = ocsd_ ? ocsd_->cmisConfigCli() : nullptr;
   bool const hardware = s && s->modulePresent();
   bool const forced = cli && cli->forceModuleRemoved();
   bool const resolved = hardware && !forced;
   VTRACE( moduvarSmTrace(), 1,
           "{} updateModulePresence VMQ presence: {}, virtual forced remove: {}, previous module "
           "presence: {}, resolved module presence: {}",
           name(), hardware, forced, modulePresent_, resolved );
   modulePresent_ = resolved;
   return resolved;
}

void OsfpCtrlSm::handleModAbs() {
   if ( auto const st = xcvrStatus() ) st->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   operIs( Oper::modulePresenceChange, true );
   updateModulePresence();
   if ( initialized_ ) maybeTriggerEvent();
}

void OsfpCtrlSm::vyr_Ocsd_XcvrStatusInIs( Vyr::Ptr< Xcvr::CmisStatus > const & st ) {
   auto * current = vyrXcvrStatus_ ? vyrXcvrStatus_->notifierRaw() : nullptr;
   if ( !st ) {
      if ( vyrXcvrStatus_ ) vyrXcvrStatus_->isZombieIs( true );
      vyrXcvrStatus_.reset();
      return;
   }
   if ( current == st.ptr() ) return;
   if ( !vyrXcvrStatus_ ) {
      vyrXcvrStatus_ = std::make_unique< AttrReactor< OsfpCtrlSm, Xcvr::CmisStatus > >(
         st, this, Xcvr::CmisStatus::Attr::generationId, [ this ] { handleGenerationId(); } );
      vyrXcvrStatus_->hasNotificationActiveIs( !zombie_ );
   } else {
      vyrXcvrStatus_->notifierIs( st.ptr() );
   }
   handleGenerationId();
}

void OsfpCtrlSm::handleGenerationId() {
   CmisSmTrace t( "handleGenerationId", name(), 5 );
   auto const st = xcvrStatus();
   if ( !st || !ocsd_ ) return;
   auto const cfg = xcvrConfig();
   // The slot's interfaces as its configuration names them (set up with the
   // slot, never while its status is handled): read in place.
   using IntfNames = std::remove_cvref_t< decltype( cfg->intfNameMap() ) >;
   static IntfNames const noIntfs;
   IntfNames const & intfNames = cfg ? cfg->intfNameMap() : noIntfs;
   using P = Xcvr::XcvrPresence;
   auto const bump = [ & ] { st->xcvrStateChangesIs( st->xcvrStateChanges() + 1 ); };
   switch ( st->presence() ) {
    case P::xcvrPresenceUnknown:
      VTRACE( moduvarSmTrace(), 7, "Xcvr {} presence unknown.", name() );
      return;
    case P::xcvrNotPresent: {
      VTRACE( moduvarSmTrace(), 7, "Xcvr {} is not present. genId status={}", name(),
              st->generationId() );
      st->xcvrStateIs( Xcvr::XcvrState{ 0, Xcvr::XcvrStateReason::notPresent } );
      for ( auto const & [ lane, intf ] : intfNames ) {
         for ( auto const & cause : { ocsd_->xcvrDisableCause(), ocsd_->xcvrOverheatCause(),
                                      ocsd_->xcvrPowerUnsupportedCause(),
                                      ocsd_->xcvrMisconfiguredCause() } ) {
            if ( cause ) cause->intfStatusDel( intf );
         }
      }
      errdisabledIntfs_.clear();
      bump();
      return;
    }
    case P::xcvrPresent:
      break;
    default:
      VANTREL_ASSERT( st->presence() == Xcvr::XcvrPresence::xcvrPresent,
                      "xcvrStatus()->presence() == Xcvr::xcvrPresent_" );
   }
   VTRACE( moduvarSmTrace(), 7, "Xcvr {} is present. genId status={}", name(),
           st->generationId() );
   auto const helper = ocsd_->statusHelper();
   if ( st->adapterPresent() ) {
      // The state that matters is that of the module the adapter carries.
      Vyr::Ptr< Xcvr::XcvrNewStatus > nested;
      if ( st->qsfpStatus() ) nested = st->qsfpStatus();
      else if ( st->sfpStatus() ) nested = st->sfpStatus();
      if ( nested && helper ) nested->xcvrStateIs( helper->getXcvrState( nested ) );
   } else {
      st->xcvrStateIs( helper ? helper->getXcvrState( st ) : Xcvr::cmisXcvrState( st ) );
   }
   VTRACE( moduvarSmTrace(), 7, "Xcvr {} xcvrState 0x{:x}", name(), st->xcvrState().value() );
   auto const disable = ocsd_->xcvrDisableCause();
   if ( st->xcvrState().state == 0 ) {
      for ( auto const & [ lane, intf ] : intfNames ) {
         if ( !disable || disable->intfStatus( intf ) ) continue;
         VTRACE( moduvarSmTrace(), 7, "Marking interface {} errdisabled", intf );
         disable->intfStatusIs( intf, Vyr::System::currentTime() );
         errdisabledIntfs_.insert( intf );
      }
   } else if ( disable ) {
      // A module that recovers in place releases what this controller
      // error-disabled for it; entries someone else set stay.
      for ( auto const & intf : errdisabledIntfs_ ) {
         VTRACE( moduvarSmTrace(), 7, "Releasing errdisabled interface {}", intf );
         disable->intfStatusDel( intf );
      }
      errdisabledIntfs_.clear();
   }
   bump();
}

// ---------------------------------------------------------------- published status
// What the controller publishes about its module besides the machines' own
// findings: clearing the status when a module goes, the event statistics and
// their reload, the power check and the low-power signal.

namespace {

std::uint8_t clampToU8( std::uint32_t v ) {
   return static_cast< std::uint8_t >( std::min< std::uint32_t >( v, 255 ) );
}

} // namespace

// ---------------------------------------------------------------- clearing

void OsfpCtrlSm::clearXcvrStatus() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   // The raw contents object stays (the SMBus service splices into it); only
   // its pages go. The decoded contents start afresh.
   if ( auto const raw = st->rawEeprom() ) raw->memoryDelAll();
   st->eepromContentsDel();
   st->eepromContentsIs( st->name() );
   Xcvr::clearCmisStatus( *st );
}

// ---------------------------------------------------------------- statistics

void OsfpCtrlSm::updateXcvrEventStats() {
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   Xcvr::XcvrEventStats s;
   s.presence = st->presence();
   s.presenceChanges = st->presenceChanges();
   s.lastPresenceChange = st->lastPresenceChange();
   s.resetCount = faultCount_;
   s.lastReset = lastReset_;
   s.interruptCount = interruptCount_;
   s.lastInterrupt = lastInterrupt_;
   s.badEepromChecksumEvents = badEepromChecksumEvents_;
   s.lastBadEepromChecksumEvent = lastBadEepromChecksumEvent_;
   s.smbusFailCount = smbusFailCount_;
   s.lastSmbusFail = lastSmbusFail_;
   st->xcvrStatsIs( s );
}

void OsfpCtrlSm::resynchronizeXcvrStats() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   Xcvr::XcvrEventStats const & s = st->xcvrStats();
   // The published counts are wider than the controller's: a count beyond
   // 255 stays at 255 rather than wrapping to a small, misleading number
   // (and, for the fault budget, a fresh one).
   faultCount_ = clampToU8( s.resetCount );
   lastReset_ = s.lastReset;
   interruptCount_ = clampToU8( s.interruptCount );
   lastInterrupt_ = s.lastInterrupt;
   badEepromChecksumEvents_ = s.badEepromChecksumEvents;
   lastBadEepromChecksumEvent_ = s.lastBadEepromChecksumEvent;
   smbusFailCount_ = s.smbusFailCount;
   lastSmbusFail_ = s.lastSmbusFail;
}

// ---------------------------------------------------------------- power

bool OsfpCtrlSm::isValidPwr() const {
   auto const cfg = xcvrConfig();
   auto const st = xcvrStatus();
   VANTREL_ASSERT( cfg, "xcvrConfig()" );
   VANTREL_ASSERT( st, "xcvrStatus()" );
   double const allotted = cfg->allottedPowerW();
   double const module = st->powerCharacteristic();
   if ( std::isnan( allotted ) || std::isnan( module ) ) return false;
   return allotted >= module;
}

int OsfpCtrlSm::lowPwrS() {
   auto const & helper = lowPowerHelperIs();
   auto const decoded = parsedEeprom();
   auto const s = status();
   std::uint8_t const global = writeShadow_ ? writeShadow_->globalControl() : 0;
   return helper->lowPwrS( decoded ? decoded->identifier() : 0, decoded ? decoded->versionId() : 0,
                           global, s && s->lowPowerStatus() );
}

std::uint8_t OsfpCtrlSm::getDesiredApplyDataPathInit() const {
   auto const st = xcvrStatus();
   std::uint32_t const n = st ? st->capabilities().maxChannels : 0;
   switch ( n ) {
    case 2: return 0x03;
    case 4: return 0x0F;
    case 8: return 0xFF;
    default: break;
   }
   VTRACE( moduvarSmTrace(), 7, "{} has maxChannels set as: {}", name(), n );
   // One bit per lane the module has, as far as a byte reaches.
   return n >= 8 ? 0xFF : static_cast< std::uint8_t >( ( 1u << n ) - 1 );
}

void OsfpCtrlSm::traceLaneCountCut( std::uint32_t lanes ) {
   if ( laneCountCutTraced() ) return;
   laneCountCutTracedIs( true );
   VTRACE( moduvarSmTrace(), 0, "{} module gives {} lanes, beyond the lane range; lanes {} and up "
           "not published", name(), lanes, Xcvr::cmisMaxChannels );
}

// ---------------------------------------------------------------- data path
// What the controller publishes per lane about the data path: the data-path
// state of each host lane, the active application and its configuration
// outcome, and the mapping of host lanes to media channels; and the
// transmitter-disable lane mask of the lane configuration.
//
// The lane counts come from what the module advertised. A module that
// claims more lanes than the published lane numbers can hold gets nothing
// published for them: its data is unsupported, not a reason to stop.

namespace {

// The configuration status nibbles of page 11h (bytes 202-205, lane 0 in the
// low nibble of byte 202). The decoded contents do not carry them.
constexpr std::uint8_t configStatusPage = 0x11;
constexpr std::uint8_t configStatusOffset = 202;
// Line-system modules are the only ones whose applications may leave lanes
// unused (Xcvr::MediaType::mediaTypeFragmented, not yet in the decoder's list).
constexpr std::uint8_t mediaTypeFragmentable = 128;

std::uint8_t configStatusCode( Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
                               Xcvr::CmisLane lane ) {
   if ( !raw ) return 0;
   Xcvr::CmisBaseRegisterParser const regs( raw );
   auto const b = regs.reg8( 0, configStatusPage,
                             static_cast< std::uint8_t >( configStatusOffset + lane / 2 ) );
   if ( !b ) return 0;
   return lane % 2 ? *b >> 4 : *b & 0x0f;
}

std::uint8_t laneAppCode( Xcvr::CmisWriteEepromShadow const * shadow, std::uint32_t lanes ) {
   Pelin::Bytes const none;
   auto const set = Xcvr::cmisControlSetFactory( shadow ? shadow->activeControlSet() : none, lanes );
   return set->laneApSelDecoded( 0 ).appCode;
}

} // namespace

void OsfpCtrlSm::dataPathStateParse(
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & eepromParser ) {
   CmisSmTrace t( "void Moduvar::OsfpCtrlSm::dataPathStateParse(const "
                  "Vyr::Ptr<Xcvr::CmisBaseEepromParser>&)",
                  this, 5 );
   VANTREL_ASSERT( eepromParser, "eepromParser" );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   // Only the states were read: the rest of the page is decoded by its own
   // readers.
   eepromParser->parseDataPathStates();
   auto const & decoded = eepromParser->decoded();
   // Nothing to publish while the decoded states and the published ones
   // stay as they were (a lane count beyond the ids is traced each time).
   std::uint32_t const lanes = st->capabilities().maxChannels;
   dataPathStateGuard_.watch( 0, decoded.ptr(), { Xcvr::CmisDecodedEepromContents::Attr::dataPathState } );
   dataPathStateGuard_.watch( 1, st.ptr(), { Xcvr::CmisStatus::Attr::dataPathState } );
   if ( decoded && lanes <= Xcvr::cmisMaxChannels && !dataPathStateGuard_.mustRun( lanes ) ) return;
   // The bound is read on every pass: a watcher of dataPathState may change
   // the capabilities under us (and the states are published again at the
   // next pass, the bound being another).
   for ( std::uint32_t n = 0; n < st->capabilities().maxChannels; ++n ) {
      if ( n >= Xcvr::cmisMaxChannels ) {
         traceLaneCountCut( st->capabilities().maxChannels );
         break;
      }
      auto const lane = static_cast< Xcvr::LaneId >( n );
      std::uint8_t const code = decoded ? decoded->dataPathState( lane ).value_or( 0 ) : 0;
      st->dataPathStateIs( lane, Xcvr::valueToDataPathState( code ) );
   }
   dataPathStateGuard_.ranWith( lanes );
}

void OsfpCtrlSm::populateApplicationStatus(
   Vyr::Ptr< Xcvr::CmisControlSet > const & controlSet ) {
   CmisSmTrace t( "void Moduvar::OsfpCtrlSm::populateApplicationStatus(const "
                  "Vyr::Ptr<Xcvr::CmisControlSet>&)",
                  name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   auto const app = st->applicationStatus();
   VANTREL_ASSERT( app, "applicationStatus" );
   VANTREL_ASSERT( controlSet, "controlSet" );
   std::uint32_t const lanes = st->capabilities().maxChannels;
   if ( lanes > Xcvr::cmisMaxControlSetLanes ) {
      // A control set has eight lanes; a wider module is data we cannot
      // represent. Nothing is published rather than a partial picture.
      VTRACE( moduvarSmTrace(), 0, "{} maxChannels {} beyond the {} lanes of a control set; "
              "application status not published", name(), lanes,
              Xcvr::cmisMaxControlSetLanes );
      return;
   }
   bool rejected = false;
   std::uint32_t undefined = 0;
   auto const raw = rawEeprom();
   for ( std::uint32_t n = 0; n < lanes; ++n ) {
      auto const lane = static_cast< Xcvr::CmisLane >( n );
      app->activeApplicationIs( lane, controlSet->laneApSelDecoded( lane ) );
      std::uint8_t const code = configStatusCode( raw, lane );
      app->configErrorCodesIs( lane, Xcvr::valueToConfigErrorCode( code ) );
      // 1 is success; every higher code (rejections, in progress) is not.
      if ( code > 1 ) rejected = true;
      if ( code == 0 ) ++undefined;
   }
   // The slot's verdict: rejected (1, 2), nothing defined yet (0, 0), or
   // configured (0, 1).
   std::uint8_t state = 0;
   std::uint8_t reason = 1;
   if ( rejected ) {
      state = 1;
      reason = 2;
   } else if ( undefined == lanes ) {
      reason = 0;
   }
   app->configStateIs( state );
   app->configStateReasonIs( reason );
   app->configStateUpdatesIs( app->configStateUpdates() + 1 );
   doUpdateConfigState( rejected, static_cast< std::uint8_t >( std::min< std::uint32_t >( undefined, 255 ) ),
                        static_cast< std::uint8_t >( std::min< std::uint32_t >( lanes, 255 ) ) );
}

void OsfpCtrlSm::doUpdateConfigState( bool configError, std::uint8_t first, std::uint8_t second ) {
   auto const es = cmisErrorStatus();
   if ( !es || !es->configState() ) return;
   auto const & cs = es->configState();
   if ( configError ) cs->doUpdate( 1, 2 );
   else if ( first != second ) cs->doUpdate( 0, 1 );
   else cs->doUpdate( 0, 0 );
}

bool OsfpCtrlSm::isFragmentedApp() const {
   CmisSmTrace t( "bool Moduvar::OsfpCtrlSm::isFragmentedApp() const", name(), 5 );
   auto const st = xcvrStatus();
   if ( !st || st->cmisMediaType() != mediaTypeFragmentable ) return false;
   std::uint32_t const lanes = st->capabilities().maxChannels;
   std::uint8_t const code = laneAppCode( writeShadow_.ptr(), lanes );
   if ( code == 0 ) return false;
   auto const decoded = parsedEeprom();
   Xcvr::CmisApplication const app =
      decoded ? decoded->application( code ).value_or( Xcvr::CmisApplication{} )
              : Xcvr::CmisApplication{};
   // Part of the module's lanes: fewer host lanes than the module has.
   return app.hostLaneCount != 0 && app.hostLaneCount < lanes;
}

Xcvr::LaneMapping::Ptr OsfpCtrlSm::updateXcvrStatusLaneMapping() {
   CmisSmTrace t( "Xcvr::LaneMapping::Ptr Moduvar::OsfpCtrlSm::updateXcvrStatusLaneMapping()",
                  name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   auto const mapping = st->laneMapping();
   VANTREL_ASSERT( mapping, "xcvrStatus()->laneMapping()" );
   std::uint32_t const maxHostLanes = st->capabilities().maxChannels;
   if ( isFragmentedApp() ) {
      std::uint8_t const code = laneAppCode( writeShadow_.ptr(), maxHostLanes );
      auto const decoded = parsedEeprom();
      Xcvr::CmisApplication const currentApp =
         decoded ? decoded->application( code ).value_or( Xcvr::CmisApplication{} )
                 : Xcvr::CmisApplication{};
      std::uint32_t const h = currentApp.hostLaneCount;
      std::uint32_t const m = currentApp.mediaLaneCount;
      Xcvr::LaneMapping::populateLaneMapping( *mapping, h, m );
      VTRACE( moduvarSmTrace(), 7,
              "{} updated fragmented lane mapping using numHostLanes: {}, numMediaLanes: {}",
              name(), h, m );
      VANTREL_ASSERT( mapping->laneToChannels() == currentApp.hostLaneCount,
                      "xcvrStatus()->laneMapping()->laneToChannels() == "
                      "currentApp.hostLaneCount()" );
      return mapping;
   }
   std::uint32_t const m = st->capabilities().lineSideChannels;
   bool const ok = Xcvr::LaneMapping::populateLaneMapping( *mapping, maxHostLanes, m );
   VTRACE( moduvarSmTrace(), 7,
           "{} updated lane mapping using numHostLanes: {}, numMediaLanes: {}", name(),
           maxHostLanes, m );
   // A lane count the mapping cannot hold leaves it empty (unsupported
   // module data), which is not the broken invariant the check is for.
   VANTREL_ASSERT( !ok || mapping->laneToChannels() == maxHostLanes,
                   "xcvrStatus()->laneMapping()->laneToChannels() == maxHostLanes" );
   return mapping;
}

std::uint8_t OsfpCtrlSm::getHostLaneDisableMap() const {
   auto const st = xcvrStatus();
   std::uint32_t const lanes = st ? st->capabilities().maxChannels : 0;
   std::uint8_t map = 0;
   // A byte holds eight lanes: any beyond cannot be disabled through it.
   for ( std::uint32_t n = 0; n < lanes && n < 8; ++n ) {
      auto const lcsm = laneConfigSm( static_cast< Xcvr::LaneId >( n ) );
      VANTREL_ASSERT( lcsm, "lcsm" );
      auto const & lc = lcsm->laneConfig();
      VANTREL_ASSERT( lc, "lc" );
      if ( !lc->txEnable() && lcsm->xcvrLane() < 8 ) {
         map = static_cast< std::uint8_t >( map | ( 1u << lcsm->xcvrLane() ) );
      }
   }
   return map;
}

Vyr::Ptr< Xcvr::LaneMapping > OsfpCtrlSm::mapping() const {
   auto const st = xcvrStatus();
   return st ? st->laneMapping() : Vyr::Ptr< Xcvr::LaneMapping >();
}

Vyr::Ptr< Xcvr::LaneMapping > OsfpCtrlSm::mappingIs() {
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   return st->laneMappingIs();
}

void OsfpCtrlSm::mappingDel() {
   if ( auto const st = xcvrStatus() ) st->laneMappingDel();
}

// ---------------------------------------------------------------- EEPROM views

Vyr::Ptr< Xcvr::CmisRawEepromContents > OsfpCtrlSm::rawEeprom() const {
   auto const * const st = ocsd_ ? ocsd_->xcvrStatus().ptr() : nullptr;
   return st ? st->rawEeprom() : nullptr;
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > OsfpCtrlSm::parsedEeprom() const {
   auto const st = xcvrStatus();
   return st ? st->eepromContents() : nullptr;
}

Vyr::Ptr< Xcvr::CmisRawEepromContents > OsfpCtrlSm::rawEepromIs( Pelin::String const & name ) {
   auto const st = xcvrStatus();
   return st ? st->rawEepromIs( name ) : nullptr;
}

void OsfpCtrlSm::rawEepromDel() {
   if ( auto const st = xcvrStatus() ) st->rawEepromDel();
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > OsfpCtrlSm::parsedEepromIs(
   Pelin::String const & name ) {
   auto const st = xcvrStatus();
   return st ? st->eepromContentsIs( name ) : nullptr;
}

void OsfpCtrlSm::parsedEepromDel() {
   if ( auto const st = xcvrStatus() ) st->eepromContentsDel();
}

void OsfpCtrlSm::hasNotificationActiveIs( bool on ) {
   IOsfpCtrlSm::hasNotificationActiveIs( on );
   SwitchNotification const cascade{ on };
   forEachOwned( [ & ]( char const *, unsigned walks, auto const & m ) {
      if ( !( walks & notified ) ) return;
      if constexpr ( std::is_same_v< std::decay_t< decltype( m ) >, SubSmRow > ) {
         cascade( subSm( m.kind ) );
      } else {
         cascade( m );
      }
   } );
}

void OsfpCtrlSm::vyrDoZombieReactors( bool z ) {
   if ( z == zombie_ ) return;
   zombie_ = z;
   forEachOwned( [ z ]( char const *, unsigned walks, auto & m ) {
      if constexpr ( requires { m->isZombieIs( z ); } ) {
         if ( ( walks & zombied ) && m ) m->isZombieIs( z );
      }
   } );
}

// ---------------------------------------------------------------- the controller's lanes

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallback() const {
   return Vyr::Ptr< LaneConfigSmCallback >(
      static_cast< LaneConfigSmCallback * >( laneConfigCallback_.ptr() ) );
}

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallbackIs() {
   if ( laneConfigCallback_ ) return laneConfigCallback();
   auto cb = Vyr::make< CmisLaneConfigSmCallback >( Vyr::ptrCast< OsfpReactorSm >( reactorSm() ) );
   cb->hasNotificationActiveIs( true );
   laneConfigCallback_ = cb;
   return cb;
}

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallbackDel() {
   auto cb = laneConfigCallback();
   laneConfigCallback_ = nullptr;
   return cb;
}

Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSm( Xcvr::LaneId lane ) const {
   auto it = laneConfigSm_.find( lane );
   if ( it == laneConfigSm_.end() ) return {};
   return Vyr::Ptr< LaneConfigSm >( static_cast< LaneConfigSm * >( it->second.ptr() ) );
}

Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSmIs(
   Xcvr::ChannelId channel, Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
   Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
   Vyr::Ptr< LaneConfigSmCallback > const & callback ) {
   if ( auto existing = laneConfigSm( xcvrLane ) ) {
      VANTREL_ASSERT( existing->channelId() == channel && existing->laneConfig() == laneConfig &&
                         existing->xcvrSlot() == xcvrSlot && existing->callback() == callback,
                      "laneConfigSm reinstantiated with other values" );
      return existing;
   }
   auto l = LaneConfigSm::LaneConfigSmIs( channel, laneConfig, xcvrSlot, xcvrLane, callback );
   laneConfigSm_.try_emplace( xcvrLane, l );
   return l;
}

// A lane's reactor may be removed from inside its own callback (the slot's
// machines clear the lanes when the module goes): it stops reacting at once
// and is freed after that callback.
Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSmDel( Xcvr::LaneId lane ) {
   auto l = laneConfigSm( lane );
   laneConfigSm_.erase( lane );
   if ( l ) {
      l->hasNotificationActiveIs( false );
      Vyr::deferredRelease( l );
   }
   return l;
}

void OsfpCtrlSm::laneConfigSmDelAll() {
   while ( !laneConfigSm_.empty() ) laneConfigSmDel( laneConfigSm_.begin()->first );
}

void OsfpCtrlSm::verifyLaneObjects(
   Vyr::Ptr< Xcvr::XcvrLaneConfig const > const & xcvrLaneCfg ) const {
   VANTREL_ASSERT( xcvrLaneCfg && xcvrConfig() && xcvrConfig()->name() == xcvrLaneCfg->name(),
                   "xcvrConfig()->name() == xcvrLaneCfg->name()" );
   auto const st = xcvrStatus();
   std::size_t const statuses = st ? st->laneStatusMap().size() : 0;
   VANTREL_ASSERT( statuses, "xcvrStatus()->laneStatuss()" );
   VANTREL_ASSERT( xcvrLaneCfg->laneConfigs(), "xcvrLaneCfg->laneConfigs()" );
   VANTREL_ASSERT( xcvrLaneCfg->laneConfigs() == statuses,
                   "xcvrLaneCfg->laneConfigs() == xcvrStatus()->laneStatuss()" );
}

// ---------------------------------------------------------------- CmisLaneConfigSmCallback

CmisLaneConfigSmCallback::CmisLaneConfigSmCallback( Vyr::Ptr< OsfpReactorSm > const & reactorSm )
      : LaneConfigSmCallback( "callback" ), reactorSm_( reactorSm ) {}

CmisLaneConfigSmCallback::~CmisLaneConfigSmCallback() = default;

// A slot reactor whose controller has gone is not called.
void CmisLaneConfigSmCallback::handleTxEnable( Xcvr::ChannelId, Pelin::String const &,
                                               Xcvr::LaneId xcvrLane ) {
   if ( reactorSm_ && reactorSm_->ctrlSm() ) reactorSm_->handleTxEnable( xcvrLane );
}

void CmisLaneConfigSmCallback::handleSignalChange( Xcvr::ChannelId, Pelin::String const &,
                                                   Xcvr::LaneId ) {
   if ( reactorSm_ && reactorSm_->ctrlSm() ) reactorSm_->handleSignalChange();
}

void CmisLaneConfigSmCallback::handleLinkModeChange() {
   if ( reactorSm_ && reactorSm_->ctrlSm() ) reactorSm_->handleLinkModeChange();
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

// The reflected fields' visits of the classes declared in OsfpControllerSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( OsfpCtrlSm, OSFP_CTRL_SM_FIELDS )
} // namespace Moduvar
