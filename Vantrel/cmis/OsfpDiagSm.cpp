#include "Vantrel/cmis/OsfpDiagSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <cctype>

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

OsfpDiagSm::OsfpDiagSm( OsfpSubSmArgs const & a )
      : OsfpBaseSm( a ),
        smbusRequest_( a.requests.size() > 0 ? a.requests[ 0 ] : nullptr ),
        tempPollingSmbusRequest_( a.requests.size() > 1 ? a.requests[ 1 ] : nullptr ),
        tempPollingInitVal_( a.oper == Oper::diagPlus ) {
   typeIs( OsfpOperSmType::diagSm );
   VANTREL_ASSERT( smbusRequest_ && tempPollingSmbusRequest_, "two diagSm requests" );
}

OsfpDiagSm::~OsfpDiagSm() {
   tempPollingSmDel();
   buf_ = nullptr;
}

// ---------------------------------------------------------------- views

Vyr::Ptr< CmisHwAgnosticControllerStatus > OsfpDiagSm::status() const {
   auto const r = ocsd();
   return r ? r->status() : nullptr;
}
Vyr::Ptr< CmisHwAgnosticControllerConfig > OsfpDiagSm::configRt() const {
   auto const r = ocsd();
   return r ? r->configRt() : nullptr;
}
Vyr::Ptr< Xcvr::CmisStatus > OsfpDiagSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : nullptr;
}
Vyr::Ptr< Xcvr::CmisConfig const > OsfpDiagSm::xcvrConfig() const {
   auto const r = ocsd();
   return r ? r->xcvrConfig() : nullptr;
}
Vyr::Ptr< Xcvr::CmisRawEepromContents > OsfpDiagSm::rawEeprom() const {
   return ctrlSm() ? ctrlSm()->rawEeprom() : nullptr;
}

Vyr::Ptr< Hal::Buf > const & OsfpDiagSm::bufIs( std::uint32_t size ) {
   if ( !buf_ ) buf_ = Hal::bufFactory( size );
   else buf_->sizeIs( size );
   buf_->lengthIs( size );
   return buf_;
}

Vyr::Ptr< CmisTempPollingSm > const & OsfpDiagSm::tempPollingSmIs(
   Pelin::String const & name, OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest ) {
   auto const & p = tempPollingSm_;
   if ( p && p->name() == name && p->ctrlSm() == ctrlSm && p->xcvrStatus() == xcvrStatus &&
        p->smbusRequest() == smbusRequest ) {
      return p;
   }
   tempPollingSmDel();
   tempPollingSm_ = CmisTempPollingSm::CmisTempPollingSmIs( name, ctrlSm, xcvrStatus, smbusRequest );
   tempPollingSm_->hasNotificationActiveIs( hasNotificationActive() );
   return tempPollingSm_;
}

void OsfpDiagSm::tempPollingSmDel() {
   Vyr::Ptr< CmisTempPollingSm > p = std::move( tempPollingSm_ );
   tempPollingSm_ = nullptr;
   if ( p ) p->hasNotificationActiveIs( false );
}

// ---------------------------------------------------------------- raw access

void OsfpDiagSm::initRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   // An idle request may already hold a bank and page select for the access
   // that follows: keep it.
   if ( smbusRequest_->state() == Hardware::UbokRequest::idle ) return;
   smbusRequest_->stateIs( Hardware::UbokRequest::completed );
   clearSmbusRequest( smbusRequest_ );
}

void OsfpDiagSm::startRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( smbusRequest_->state() == Hardware::UbokRequest::started ) return;
   smbusRequest_->stateIs( Hardware::UbokRequest::started );
}

DiagAccessResult OsfpDiagSm::doRawRead( std::uint8_t addr ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !ctrlSm() ) return DiagAccessResult::noController;
   if ( !buf_ ) bufIs( 1 );
   initRequest();
   ctrlSm()->qRead( smbusRequest_, addr, 1, buf_ );
   startRequest();
   return DiagAccessResult::queued;
}

DiagAccessResult OsfpDiagSm::doRawWrite( std::uint8_t addr, std::uint8_t data ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !ctrlSm() ) return DiagAccessResult::noController;
   initRequest();
   ctrlSm()->qWrite( smbusRequest_, addr, data );
   startRequest();
   return DiagAccessResult::queued;
}

DiagAccessResult OsfpDiagSm::doRead( std::uint8_t bank, std::uint8_t page, std::uint8_t addr ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !ctrlSm() ) return DiagAccessResult::noController;
   initRequest();
   auto const st = xcvrStatus();
   if ( st && st->writableEeprom() ) {
      ctrlSm()->writeShadowIs();
      ctrlSm()->qBankAndPageSel( smbusRequest_, bank, page );
   }
   DiagAccessResult const r = doRawRead( addr );
   startRequest();
   return r;
}

DiagAccessResult OsfpDiagSm::doWrite( std::uint8_t bank, std::uint8_t page, std::uint8_t addr,
                                      std::uint8_t data ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !ctrlSm() ) return DiagAccessResult::noController;
   initRequest();
   ctrlSm()->writeShadowIs();
   ctrlSm()->qBankAndPageSel( smbusRequest_, bank, page );
   DiagAccessResult const r = doRawWrite( addr, data );
   startRequest();
   return r;
}

DiagAccessResult OsfpDiagSm::doRawBlockWrite( std::uint8_t addr, std::uint8_t size,
                                              Pelin::Bytes const & data ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !ctrlSm() ) return DiagAccessResult::noController;
   // The controller's block writes need a byte at least; an empty request
   // from the operator is refused before anything reaches the bus.
   if ( data.empty() ) {
      VTRACE( moduvarSmTrace(), 1, "{} raw block write at {} with no data refused", name(), addr );
      return DiagAccessResult::emptyData;
   }
   blockDataLocal_ = data;
   initRequest();
   ctrlSm()->qBlockWrite( smbusRequest_, addr, blockDataLocal_, size );
   startRequest();
   return DiagAccessResult::queued;
}

DiagAccessResult OsfpDiagSm::doRawBlockMultibyteWrite( std::uint8_t addr, std::uint8_t size,
                                                       Pelin::Bytes const & data,
                                                       std::uint8_t accessSize ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !ctrlSm() ) return DiagAccessResult::noController;
   if ( data.empty() ) {
      VTRACE( moduvarSmTrace(), 1, "{} raw multi-byte block write at {} with no data refused",
              name(), addr );
      return DiagAccessResult::emptyData;
   }
   blockDataLocal_ = data;
   initRequest();
   ctrlSm()->qBlockMultibyteWrite( smbusRequest_, addr, blockDataLocal_, size, accessSize );
   startRequest();
   return DiagAccessResult::queued;
}

Vyr::Seconds OsfpDiagSm::overrideWriteDelayFor( Vyr::Seconds delay ) {
   if ( delay >= writeDelayLong ) return writeDelayLong;
   if ( delay >= writeDelayMedium ) return writeDelayMedium;
   return writeDelayShort;
}

void OsfpDiagSm::setOverrideWriteDelay( Vyr::Seconds delay ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   smbusRequest_->writeDelayIs( overrideWriteDelayFor( delay ) );
}

// ---------------------------------------------------------------- temperature polling

void OsfpDiagSm::doMaybeStartTempPolling() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( tempPollingSm_ ) return;
   auto const st = xcvrStatus();
   if ( !st || !ctrlSm() ) return;
   if ( st->adapterPresent() ) {
      VTRACE( moduvarSmTrace(), 1, "{} adapter present, skip temperature polling ", name() );
      return;
   }
   if ( !st->writableEeprom() ) {
      VTRACE( moduvarSmTrace(), 1, "{} flat memory or not optical, skip temperature polling ",
              name() );
      return;
   }
   bool const statusPresent = st->presence() == Xcvr::XcvrPresence::xcvrPresent;
   if ( !statusPresent || !ctrlSm()->modulePresent() ) {
      VTRACE( moduvarSmTrace(), 1, "{} VMQ presence:{} Lodestore presence:{}, skip temperature polling",
              name(), ctrlSm()->modulePresent(), toString( st->presence() ) );
      return;
   }
   tempPollingSmIs( ocsd()->name(), ctrlSm(), st, tempPollingSmbusRequest_ );
   tempPollingSm_->start();
}

void OsfpDiagSm::doMaybeStopTempPolling() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !tempPollingSm_ ) return;
   tempPollingSm_->stop();
   tempPollingSmDel();
}

// ---------------------------------------------------------------- machine

void OsfpDiagSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   ctrlSm()->operDel( Oper::diag );
   ctrlSm()->operDel( Oper::diagPlus );
   bufIs( 1 );
   if ( tempPollingInitVal_ ) doMaybeStartTempPolling();
}

void OsfpDiagSm::handleTimeout() { CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 ); }

void OsfpDiagSm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( exited_ ) return;
   auto * const c = ctrlSm();
   if ( c->hasOper( Oper::modulePresenceChange ) && tempPollingSm_ ) {
      smbusRequest_->stateIs( Hardware::UbokRequest::completed );
      exit();
   } else if ( c->hasOper( Oper::diagPlus ) ) {
      c->operDel( Oper::diagPlus );
      doMaybeStartTempPolling();
   } else if ( c->hasOper( Oper::diag ) ) {
      c->operDel( Oper::diag );
      doMaybeStopTempPolling();
   }
}

void OsfpDiagSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( exited_ ) return;
   exited_ = true;
   timeMinIs( Vyr::never );
   // Raw writes may have moved the paging registers behind the shadow's back.
   ctrlSm()->writeShadowIs()->bankPageValidIs( false );
   doMaybeStopTempPolling();
   ctrlSm()->transition();
}

void OsfpDiagSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( tempPollingSm_ ) tempPollingSm_->hasNotificationActiveIs( on );
}

// ---------------------------------------------------------------- registration

namespace {

[[maybe_unused]] OsfpSubSmRegistrar const diagSmRegistrar(
   OsfpOperSmType::diagSm,
   []( OsfpSubSmArgs const & a ) { return Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpDiagSm >( a ) ); } );

// Arguments arrive from operators and test tools: refuse what does not fit.
std::uint8_t u8Arg( Vyr::Args const & a, std::size_t i, char const * what ) {
   if ( i >= a.size() ) throw Vyr::Args::ArgError( std::string( what ) + " missing" );
   std::int64_t const v = a.integer( i );
   if ( v < 0 || v > 255 ) {
      throw Vyr::Args::ArgError( std::string( what ) + " " + std::to_string( v ) +
                                 " is outside 0-255" );
   }
   return static_cast< std::uint8_t >( v );
}

// "0a1b2c", "0a 1b 2c" or "0a:1b:2c".
Pelin::Bytes bytesArg( Vyr::Args const & a, std::size_t i ) {
   if ( i >= a.size() ) throw Vyr::Args::ArgError( "data missing" );
   std::string digits;
   for ( char ch : a.str( i ) ) {
      if ( ch == ' ' || ch == ':' || ch == ',' ) continue;
      if ( !std::isxdigit( static_cast< unsigned char >( ch ) ) ) {
         throw Vyr::Args::ArgError( "data: '" + std::string( 1, ch ) + "' is not a hex digit" );
      }
      digits += ch;
   }
   if ( digits.size() % 2 ) throw Vyr::Args::ArgError( "data: odd number of hex digits" );
   Pelin::Bytes out;
   for ( std::size_t k = 0; k < digits.size(); k += 2 ) {
      out.push_back( static_cast< std::uint8_t >( std::stoul( digits.substr( k, 2 ), nullptr, 16 ) ) );
   }
   return out;
}

std::string resultArg( DiagAccessResult r ) { return std::string( toString( r ) ); }

Vyr::TypeRegistrar< OsfpDiagSm > diagSmType( "Moduvar::OsfpDiagSm" );
[[maybe_unused]] bool const diagSmOps =
   ( diagSmType
        .op( "initRequest", []( OsfpDiagSm & d, Vyr::Args const & ) { d.initRequest(); } )
        .op( "startRequest", []( OsfpDiagSm & d, Vyr::Args const & ) { d.startRequest(); } )
        .op( "doRawRead", { Vyr::param< std::uint8_t >( "addr" ) },
             []( OsfpDiagSm & d, Vyr::Args const & a ) {
                return resultArg( d.doRawRead( u8Arg( a, 0, "addr" ) ) );
             } )
        .op( "doRawWrite", { Vyr::param< std::uint8_t >( "addr" ), Vyr::param< std::uint8_t >( "data" ) },
             []( OsfpDiagSm & d, Vyr::Args const & a ) {
                return resultArg( d.doRawWrite( u8Arg( a, 0, "addr" ), u8Arg( a, 1, "data" ) ) );
             } )
        .op( "doRead",
             { Vyr::param< std::uint8_t >( "bank" ), Vyr::param< std::uint8_t >( "page" ),
               Vyr::param< std::uint8_t >( "addr" ) },
             []( OsfpDiagSm & d, Vyr::Args const & a ) {
                return resultArg( d.doRead( u8Arg( a, 0, "bank" ), u8Arg( a, 1, "page" ),
                                            u8Arg( a, 2, "addr" ) ) );
             } )
        .op( "doWrite",
             { Vyr::param< std::uint8_t >( "bank" ), Vyr::param< std::uint8_t >( "page" ),
               Vyr::param< std::uint8_t >( "addr" ), Vyr::param< std::uint8_t >( "data" ) },
             []( OsfpDiagSm & d, Vyr::Args const & a ) {
                return resultArg( d.doWrite( u8Arg( a, 0, "bank" ), u8Arg( a, 1, "page" ),
                                             u8Arg( a, 2, "addr" ), u8Arg( a, 3, "data" ) ) );
             } )
        .op( "doRawBlockWrite",
             { Vyr::param< std::uint8_t >( "addr" ), Vyr::param< std::uint8_t >( "size" ),
               Vyr::param< std::string >( "data" ) },
             []( OsfpDiagSm & d, Vyr::Args const & a ) {
                return resultArg( d.doRawBlockWrite( u8Arg( a, 0, "addr" ), u8Arg( a, 1, "size" ),
                                                     bytesArg( a, 2 ) ) );
             } )
        .op( "doRawBlockMultibyteWrite",
             { Vyr::param< std::uint8_t >( "addr" ), Vyr::param< std::uint8_t >( "size" ),
               Vyr::param< std::string >( "data" ), Vyr::param< std::uint8_t >( "accessSize" ) },
             []( OsfpDiagSm & d, Vyr::Args const & a ) {
                return resultArg( d.doRawBlockMultibyteWrite(
                   u8Arg( a, 0, "addr" ), u8Arg( a, 1, "size" ), bytesArg( a, 2 ),
                   u8Arg( a, 3, "accessSize" ) ) );
             } )
        .op( "setOverrideWriteDelay", { Vyr::param< Vyr::Seconds >( "delay" ) },
             []( OsfpDiagSm & d, Vyr::Args const & a ) { d.setOverrideWriteDelay( a.number( 0 ) ); } )
        .op( "doMaybeStartTempPolling",
             []( OsfpDiagSm & d, Vyr::Args const & ) { d.doMaybeStartTempPolling(); } )
        .op( "doMaybeStopTempPolling",
             []( OsfpDiagSm & d, Vyr::Args const & ) { d.doMaybeStopTempPolling(); } )
        .op( "buf",
             []( OsfpDiagSm & d, Vyr::Args const & ) {
                return std::int64_t( d.buf() ? d.buf()->at( 0 ) : 0 );
             } )
        .op( "requestStatus",
             []( OsfpDiagSm & d, Vyr::Args const & ) {
                return std::int64_t( d.smbusRequest() ? d.smbusRequest()->status() : 0 );
             } ),
     true );

// The controller's diagnostic entry points, and a way to reach the running
// diagnostics machine from outside.
Vyr::TypeRegistrar< OsfpCtrlSm > ctrlSmType( "Moduvar::OsfpCtrlSm" );
[[maybe_unused]] bool const ctrlSmOps =
   ( ctrlSmType.op( "enterDiag", []( OsfpCtrlSm & c, Vyr::Args const & ) { c.enterDiag(); } )
        .op( "enterDiagPlus", []( OsfpCtrlSm & c, Vyr::Args const & ) { c.enterDiagPlus(); } )
        .op( "exitDiag", []( OsfpCtrlSm & c, Vyr::Args const & ) { c.exitDiag(); } )
        .op( "diagSm",
             []( OsfpCtrlSm & c, Vyr::Args const & ) {
                return Vyr::Ptr< Vyr::PtrInterface >( c.diagSm().ptr() );
             } ),
     true );

} // namespace

} // namespace Moduvar
