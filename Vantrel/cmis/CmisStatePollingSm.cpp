#include "Vantrel/cmis/CmisStatePollingSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <ostream>

namespace Moduvar {

// ---------------------------------------------------------------- configuration

namespace {

char const * const intervalRangeError =
   "Moduvar::CmisStatePollingConfig::interval < 0 or > 60.0 not allowed";

void checkInterval( Vyr::Seconds t ) {
   if ( !( t >= 0.0 && t <= CmisStatePollingConfig::maxInterval ) ) {
      throw std::out_of_range( intervalRangeError );
   }
}

std::string secondsText( Vyr::Seconds t ) {
   if ( std::isfinite( t ) && t == std::floor( t ) && std::fabs( t ) < 1e15 ) {
      return fmt::format( "{:.1f}", t );
   }
   return fmt::format( "{}", t );
}

std::string bytesText( Pelin::Bytes const & b ) {
   std::string s = "'";
   for ( auto const x : b ) s += fmt::format( "{:02x}", x );
   return s + "'";
}

// A cursor over the text being parsed.
struct Reader {
   std::string_view s;
   bool literal( std::string_view piece ) {
      if ( s.substr( 0, piece.size() ) != piece ) return false;
      s.remove_prefix( piece.size() );
      return true;
   }
   std::optional< double > number() {
      double v = 0.0;
      auto const [ end, ec ] = std::from_chars( s.data(), s.data() + s.size(), v );
      if ( ec != std::errc() || end == s.data() ) return std::nullopt;
      s.remove_prefix( static_cast< std::size_t >( end - s.data() ) );
      return v;
   }
   std::optional< Pelin::Bytes > bytes() {
      if ( !literal( "'" ) ) return std::nullopt;
      Pelin::Bytes out;
      while ( !s.empty() && s.front() != '\'' ) {
         if ( s.size() < 2 ) return std::nullopt;
         unsigned v = 0;
         auto const [ end, ec ] = std::from_chars( s.data(), s.data() + 2, v, 16 );
         if ( ec != std::errc() || end != s.data() + 2 ) return std::nullopt;
         out.push_back( static_cast< std::uint8_t >( v ) );
         s.remove_prefix( 2 );
      }
      if ( !literal( "'" ) ) return std::nullopt;
      return out;
   }
};

} // namespace

CmisStatePollingConfig::CmisStatePollingConfig( Vyr::Seconds startTime, Vyr::Seconds interval,
                                                Vyr::Seconds maxThreshold,
                                                Pelin::Bytes expectedValue, Pelin::Bytes bitMask )
      : startTime_( startTime ), maxThreshold_( maxThreshold ),
        expectedValue_( std::move( expectedValue ) ), bitMask_( std::move( bitMask ) ) {
   intervalIs( interval );
}

void CmisStatePollingConfig::intervalIs( Vyr::Seconds t ) {
   if ( t == interval_ ) return;
   checkInterval( t );
   interval_ = t;
}

std::string CmisStatePollingConfig::valueToStrep() const {
   return fmt::format( "Value('Moduvar::CmisStatePollingConfig', ** {{'startTime': {}, "
                       "'interval': {}, 'maxThreshold': {}, 'expectedValue': {}, "
                       "'bitMask': {}}})",
                       secondsText( startTime_ ), secondsText( interval_ ),
                       secondsText( maxThreshold_ ), bytesText( expectedValue_ ),
                       bytesText( bitMask_ ) );
}

std::optional< CmisStatePollingConfig > CmisStatePollingConfig::valueFromStrep(
   std::string const & text ) {
   Reader r{ text };
   CmisStatePollingConfig c;
   if ( !r.literal( "Value('Moduvar::CmisStatePollingConfig', ** {" ) ) return std::nullopt;
   if ( !r.literal( "'startTime': " ) ) return std::nullopt;
   auto const start = r.number();
   if ( !start || !r.literal( ", 'interval': " ) ) return std::nullopt;
   auto const interval = r.number();
   if ( !interval || !r.literal( ", 'maxThreshold': " ) ) return std::nullopt;
   auto const max = r.number();
   if ( !max || !r.literal( ", 'expectedValue': " ) ) return std::nullopt;
   auto const expected = r.bytes();
   if ( !expected || !r.literal( ", 'bitMask': " ) ) return std::nullopt;
   auto const mask = r.bytes();
   if ( !mask || !r.literal( "})" ) || !r.s.empty() ) return std::nullopt;
   c.startTime_ = *start;
   c.maxThreshold_ = *max;
   c.expectedValue_ = *expected;
   c.bitMask_ = *mask;
   checkInterval( *interval );
   c.interval_ = *interval;
   return c;
}

std::ostream & operator<<( std::ostream & os, CmisStatePollingConfig const & c ) {
   return os << c.valueToStrep();
}

CmisStatePollingConfig buildPollingConfig( Xcvr::CmisMaxDuration code,
                                           Pelin::Bytes expectedValue, Pelin::Bytes bitMask ) {
   Vyr::Seconds const bound = code.durationUpperBound();
   Vyr::Seconds start = 0.0, interval = 0.0, max = 0.0;
   unsigned const c = code.code;
   if ( c == 0 || c == 14 || c == 15 ) {
      start = 1.0;
   } else if ( c <= 6 ) {
      start = bound;
      interval = 1.0;
      max = 1.0;
   } else if ( c <= 9 ) {
      start = 1.0;
      interval = 1.0;
      max = bound;
   } else if ( c <= 13 ) {
      start = 20.0;
      interval = 20.0;
      max = bound;
   }
   return CmisStatePollingConfig( start, interval, max, std::move( expectedValue ),
                                  std::move( bitMask ) );
}

// ---------------------------------------------------------------- status

Vyr::Ptr< CmisStatePollingStatus > CmisStatePollingStatus::CmisStatePollingStatusIs() {
   auto s = Vyr::make< CmisStatePollingStatus >();
   s->hasNotificationActiveIs( true );
   return s;
}

Vyr::Ptr< CmisStatePollingStatus > cmisStatePollingStatusFactory() {
   return CmisStatePollingStatus::CmisStatePollingStatusIs();
}

void CmisStatePollingStatus::resultIs( CmisStatePollingResult r ) {
   if ( r == result_ ) return;
   result_ = r;
   notify( Attr::result );
}

Vyr::Ptr< Hal::Buf > const & CmisStatePollingStatus::dataIs( std::uint32_t size ) {
   if ( !data_ ) {
      data_ = Hal::bufFactory( size );
      data_->hasNotificationActiveIs( true );
      notify( Attr::data );
   } else {
      data_->sizeIs( size );
   }
   return data_;
}

void CmisStatePollingStatus::dataDel() {
   if ( !data_ ) return;
   data_ = nullptr;
   notify( Attr::data );
}

Pelin::Bytes CmisStatePollingStatus::dataBytes() const {
   if ( !data_ ) return {};
   auto const & d = data_->data();
   std::size_t const n = std::min< std::size_t >( data_->length(), d.size() );
   return Pelin::Bytes( d.begin(), d.begin() + static_cast< std::ptrdiff_t >( n ) );
}

// ---------------------------------------------------------------- poller

CmisStatePollingSm::CmisStatePollingSm( Pelin::String const & name,
                                        CmisStatePollingConfig const & config,
                                        OsfpCtrlSm * ctrlSm,
                                        Vyr::Ptr< CmisStatePollingStatus > const & status,
                                        Vyr::Ptr< Vyr::Clock const > const & clock,
                                        Vyr::Ptr< Hardware::UbokRequest > const & request )
      : name_( name ), config_( config ), ctrlSm_( ctrlSm ), status_( status ), clock_( clock ),
        request_( request ) {
   if ( clock_ ) {
      vyrClock_ = std::make_unique< Vyr::ClockReactor< CmisStatePollingSm > >(
         clock_, this, &CmisStatePollingSm::handleTimeout );
      vyrClock_->hasNotificationActiveIs( true );
   }
   if ( request_ ) {
      vyrRequest_ = std::make_unique< VyrSmbusRequest< CmisStatePollingSm > >(
         request_, this, &CmisStatePollingSm::handleReadRequest );
      vyrRequest_->hasNotificationActiveIs( true );
   }
}

CmisStatePollingSm::~CmisStatePollingSm() {
   vyrDoZombieReactors( true );
   if ( vyrClock_ ) vyrClock_->ownerIs( nullptr );
   if ( vyrRequest_ ) vyrRequest_->ownerIs( nullptr );
}

bool CmisStatePollingSm::sameInputs( Pelin::String const & name,
                                     CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
                                     Vyr::Ptr< CmisStatePollingStatus > const & status,
                                     Vyr::Ptr< Vyr::Clock const > const & clock,
                                     Vyr::Ptr< Hardware::UbokRequest > const & request ) const {
   return name == name_ && config == config_ && ctrlSm == ctrlSm_ && status == status_ &&
          clock == clock_ && request == request_;
}

Vyr::Ptr< Xcvr::CmisEepromParser > const & CmisStatePollingSm::eepromParserIs(
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded ) {
   if ( eepromParser_ && eepromParser_->raw() == raw && eepromParser_->decoded() == decoded ) {
      return eepromParser_;
   }
   eepromParser_ = Xcvr::cmisEepromParserFactory( raw, decoded );
   return eepromParser_;
}

Xcvr::CmisStatus * CmisStatePollingSm::xcvrStatus() const {
   return ctrlSm_ ? ctrlSm_->xcvrStatus().ptr() : nullptr;
}

bool CmisStatePollingSm::replaceCachedArea( Xcvr::CmisRegAddr const & area,
                                            Pelin::Bytes const & bytes ) {
   auto * const st = xcvrStatus();
   auto const raw = st ? st->rawEeprom() : nullptr;
   if ( !raw || !ctrlSm_ ) return false;
   auto const page = raw->memory( area.bankAndPage() );
   std::size_t const start = area.addr() >= 128 ? area.addr() - 128u : area.addr();
   if ( !page || start + bytes.size() > page->size() ) {
      VTRACE( moduvarSmTrace(), 0, "{} page of the polled area not cached; value read not kept",
              name_ );
      return false;
   }
   ctrlSm_->doReplaceSubpage( area, bytes );
   return true;
}

Vyr::Seconds CmisStatePollingSm::timeMin() const {
   return vyrClock_ ? vyrClock_->timeMin() : Vyr::never;
}

void CmisStatePollingSm::initialize( Xcvr::CmisRegAddr const & reg ) {
   CmisSmTrace t( "void Moduvar::CmisStatePollingSm::initialize(const Xcvr::CmisRegAddr&)", name_,
                  5 );
   VANTREL_ASSERT( status_, "status()" );
   initialized_ = true;
   if ( auto const st = xcvrStatus() ) eepromParserIs( st->rawEeprom(), st->eepromContents() );
   vitalDomBuf_ = Hal::bufFactory( vitalDomArea().size() );
   vitalDomBuf_->lengthIs( vitalDomArea().size() );
   std::uint32_t const registerSize = reg.size();
   VANTREL_ASSERT( registerSize == config_.expectedValue().size(),
                   "registerSize == config().expectedValue().size()" );
   VANTREL_ASSERT( registerSize == config_.bitMask().size(),
                   "registerSize == config().bitMask().size()" );
   status_->dataIs( registerSize )->lengthIs( registerSize );
}

void CmisStatePollingSm::start() {
   CmisSmTrace t( "void Moduvar::CmisStatePollingSm::start()", name_, 5 );
   VANTREL_ASSERT( status_->data(), "status()->data()" );
   VANTREL_ASSERT( status_->data()->size() == cmisRegister_.size(),
                   "status()->data()->size() == cmisRegister().size()" );
   VANTREL_ASSERT( eepromParser_, "eepromParser()" );
   VANTREL_ASSERT( vitalDomBuf_, "vitalDomBuf()" );
   VANTREL_ASSERT( initialized_, "initialized()" );
   if ( vyrClock_ ) vyrClock_->timeMinIs( Vyr::System::currentTime() + config_.startTime() );
}

void CmisStatePollingSm::stop() {
   CmisSmTrace t( "void Moduvar::CmisStatePollingSm::stop()", name_, 5 );
   if ( vyrClock_ ) vyrClock_->timeMinIs( Vyr::never );
   if ( request_ ) request_->stateIs( Hardware::UbokRequest::completed );
}

void CmisStatePollingSm::handleTimeout() {
   CmisSmTrace t( "void Moduvar::CmisStatePollingSm::handleTimeout()", name_, 5 );
   if ( dying_ ) return;
   if ( !startTimeComplete_ ) {
      startTimeComplete_ = true;
   } else {
      timeElapsed_ += config_.interval();
   }
   doRead();
}

void CmisStatePollingSm::doRead() {
   CmisSmTrace t( "void Moduvar::CmisStatePollingSm::doRead()", name_, 5 );
   if ( !ctrlSm_ || !request_ ) return;
   clearSmbusRequest( request_ );
   ctrlSm_->doReadArea( request_, vitalDomArea(), vitalDomBuf_ );
   ctrlSm_->doReadArea( request_, cmisRegister_, status_->data() );
   request_->stateIs( Hardware::UbokRequest::started );
}

void CmisStatePollingSm::handleReadRequest() {
   if ( dying_ || !ctrlSm_ ) return;
   std::uint8_t const status = request_->status();
   VTRACE( moduvarSmTrace(), 2, "{} in CmisStatePollingSm::handleReadRequest, request status: {}",
           name_, status );
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      ctrlSm_->processSmbusSuccess();
      updateVitalDom();
      updateXcvrStatus();
      Pelin::Bytes const bytes = status_->dataBytes();
      // The bytes' text only for a trace that shows it.
      if ( moduvarSmTrace().enabled( 2 ) ) {
         std::string hex;
         for ( auto const b : bytes ) hex += fmt::format( "{:02x}", b );
         VTRACE( moduvarSmTrace(), 2, "{} last polled value (bytestr): {}", name_, hex );
      }
      if ( expectedValueMatches( bytes ) ) {
         status_->resultIs( CmisStatePollingResult::cmisStatePollingSuccess );
      } else {
         setIntervalTimeout();
      }
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      ctrlSm_->ignoreSmbusFailure();
      setIntervalTimeout();
   }
}

bool CmisStatePollingSm::expectedValueMatches( Pelin::Bytes const & bytes ) const {
   CmisSmTrace t( "bool Moduvar::CmisStatePollingSm::expectedValueMatches(const Pelin::Bytes&) "
                  "const",
                  name_, 5 );
   std::size_t const n = status_ && status_->data() ? status_->data()->length() : bytes.size();
   auto const & expected = config_.expectedValue();
   auto const & mask = config_.bitMask();
   for ( std::size_t i = 0; i < n; ++i ) {
      // A short read or a short configuration can never match.
      if ( i >= bytes.size() || i >= expected.size() || i >= mask.size() ) return false;
      if ( expected[ i ] != ( bytes[ i ] & mask[ i ] ) ) return false;
   }
   return true;
}

void CmisStatePollingSm::setIntervalTimeout() {
   CmisSmTrace t( "void Moduvar::CmisStatePollingSm::setIntervalTimeout()", name_, 5 );
   if ( timeElapsed_ >= config_.maxThreshold() ) {
      status_->resultIs( CmisStatePollingResult::cmisStatePollingFailed );
      return;
   }
   if ( vyrClock_ ) vyrClock_->timeMinIs( Vyr::System::currentTime() + config_.interval() );
}

void CmisStatePollingSm::updateVitalDom() {
   CmisSmTrace t( "void Moduvar::CmisStatePollingSm::updateVitalDom()", name_, 5 );
   auto * const st = xcvrStatus();
   if ( !st || !eepromParser_ ) return;
   Vyr::Seconds const now = Vyr::System::currentTime();
   st->lastDomUpdateTimeIs( now );
   Pelin::Bytes const bytes( vitalDomBuf_->data().begin(),
                             vitalDomBuf_->data().begin() + vitalDomArea().size() );
   if ( !replaceCachedArea( vitalDomArea(), bytes ) ) return;
   eepromParser_->parseTemperature();
   eepromParser_->parseVoltage();
   double const temperature = eepromParser_->decoded()->temperature();
   double const voltage = eepromParser_->decoded()->voltage();
   VTRACE( moduvarSmTrace(), 7,
           "{} updating vital DOM during polling -> temperature: {}, voltage: {}, "
           "updateInterval: {}",
           name_, temperature, voltage, config_.interval() );
   auto const lanes = static_cast< std::uint8_t >( std::min< std::uint32_t >( st->maxChannels(), 255 ) );
   for ( unsigned lane = 0; lane < lanes; ++lane ) {
      auto const id = static_cast< Xcvr::LaneId >( lane );
      Xcvr::DomInfo info = st->domInfo( id ).value_or( Xcvr::DomInfo{} );
      info.updateTime = now;
      info.temperature = temperature;
      info.voltage = voltage;
      st->domInfoIs( id, info );
   }
}

void CmisStatePollingSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrClock_ ) vyrClock_->hasNotificationActiveIs( on );
   if ( vyrRequest_ ) vyrRequest_->hasNotificationActiveIs( on );
}

void CmisStatePollingSm::vyrDoZombieReactors( bool dying ) {
   dying_ = dying;
   if ( vyrClock_ ) vyrClock_->isZombieIs( dying );
   if ( vyrRequest_ ) vyrRequest_->isZombieIs( dying );
}

} // namespace Moduvar
