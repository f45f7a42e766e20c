// The loopback machine, its register mapping and its change log.
#include "Vantrel/cmis/CmisLoopbackSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/XcvrLogCatalog.h"

#include <boost/algorithm/string/join.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/range/adaptor/filtered.hpp>
#include <boost/range/adaptor/transformed.hpp>

namespace Moduvar::CmisLoopback {

using Oper = OsfpOper::OsfpOperation;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::loopbackConfigSm,
                                    []( OsfpSubSmArgs const & a ) {
                                       return Vyr::Ptr< OsfpBaseSm >( Sm::SmIs(
                                          a.ocsd, a.ctrlSm, a.ctrlSm,
                                          a.requests.empty() ? nullptr : a.requests.front() ) );
                                    } );
} // namespace

// ---------------------------------------------------------------- register mapping

namespace Impl {

std::array< std::uint8_t, 4 > registerValues( Xcvr::CmisLoopback::Config const * config ) {
   if ( !config ) return { 0, 0, 0, 0 };
   return { registerValueOfConfig< Mode::output >( config->mediaLoopbackMap() ),
            registerValueOfConfig< Mode::input >( config->mediaLoopbackMap() ),
            registerValueOfConfig< Mode::output >( config->hostLoopbackMap() ),
            registerValueOfConfig< Mode::input >( config->hostLoopbackMap() ) };
}

void statusFromValue( Xcvr::CmisLoopback::Status & status, Pelin::Bytes const & bytes ) {
   status.hostLoopbackDelAll();
   status.mediaLoopbackDelAll();
   MediaMode1::fromValue( status, bytes );
   MediaMode2::fromValue( status, bytes );
   HostMode1::fromValue( status, bytes );
   HostMode2::fromValue( status, bytes );
}

bool compareConfig( Xcvr::CmisLoopback::Status const & status,
                    Xcvr::CmisLoopback::Config const & config ) {
   for ( auto const & [ channel, mode ] : status.mediaLoopbackMap() ) {
      if ( config.mediaLoopback( channel ).value_or( Mode::none ) != mode ) return false;
   }
   for ( auto const & [ lane, mode ] : status.hostLoopbackMap() ) {
      if ( config.hostLoopback( lane ).value_or( Mode::none ) != mode ) return false;
   }
   return true;
}

} // namespace Impl

// ---------------------------------------------------------------- change log

namespace Logging {

namespace Impl {

bool configuredToMode( LogDescr const & d, Mode m ) { return d.configured == m && d.current != m; }
bool unconfiguredFromMode( LogDescr const & d, Mode m ) {
   return d.current == m && d.configured == Mode::none;
}

std::string joinLanes( std::array< LogDescr, 8 > const & records,
                       bool ( *keep )( LogDescr const &, Mode ), Mode mode ) {
   using boost::adaptors::filtered;
   using boost::adaptors::transformed;
   return boost::algorithm::join(
      records | filtered( [ & ]( LogDescr const & d ) { return keep( d, mode ); } ) |
         transformed( []( LogDescr const & d ) {
            return boost::lexical_cast< std::string >( static_cast< unsigned >( d.lane ) + 1 );
         } ),
      "," );
}

} // namespace Impl

void LoggingPolicy::log( Vyr::LogHandle & handle, std::string const & slot, char const * source,
                         char const * side, std::string const & lanes ) const {
   Vyr::log( handle, slot, std::string( source ), std::string( side ), lanes );
}

template< class Policy >
void logChangesHelper( Policy const & policy, Xcvr::CmisLoopback::Status const & status,
                       Vyr::Ptr< Xcvr::CmisLoopback::Config const > const & config ) {
   using namespace Impl;
   struct Pass {
      bool media;
      bool configured;
      Mode mode;
      char const * source;
   };
   static constexpr Pass passes[] = {
      { true, false, Mode::output, "system" },  { true, true, Mode::output, "system" },
      { true, false, Mode::input, "network" },  { true, true, Mode::input, "network" },
      { false, false, Mode::output, "network" }, { false, true, Mode::output, "network" },
      { false, false, Mode::input, "system" },  { false, true, Mode::input, "system" },
   };
   auto const media = toLogDescrArray< MediaAccess >( status, config.ptr() );
   auto const host = toLogDescrArray< HostAccess >( status, config.ptr() );
   for ( auto const & p : passes ) {
      auto const lanes = joinLanes( p.media ? media : host,
                                    p.configured ? &configuredToMode : &unconfiguredFromMode, p.mode );
      if ( lanes.empty() ) continue;
      policy.log( p.configured ? XcvrLog::TRANSCEIVER_LOOPBACK_CONF : XcvrLog::TRANSCEIVER_LOOPBACK_UNCONF,
                  status.name(), p.source, p.media ? MediaAccess::side : HostAccess::side, lanes );
   }
}

template void logChangesHelper< LoggingPolicy >( LoggingPolicy const &, Xcvr::CmisLoopback::Status const &,
                                                 Vyr::Ptr< Xcvr::CmisLoopback::Config const > const & );

} // namespace Logging

// ---------------------------------------------------------------- the machine

Sm::Sm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm, IOsfpCtrlSm * iCtrlSm,
        Vyr::Ptr< Hardware::UbokRequest > const & request )
      : OsfpBaseSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::loopbackConfigSm );
   iCtrlSmIs( iCtrlSm );
   auto const st = xcvrStatus();
   if ( st && ctrlSm ) {
      eepromManager_ = cmisEepromManagerFactory( st->name(), st->xcvrType(), ctrlSm->rawEeprom(),
                                                 ctrlSm->parsedEeprom() );
   }
}

Sm::~Sm() = default;

Vyr::Ptr< Sm > Sm::SmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                         IOsfpCtrlSm * iCtrlSm, Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto m = Vyr::make< Sm >( ocsd, ctrlSm, iCtrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< Xcvr::CmisStatus > Sm::xcvrStatus() const {
   auto const o = ocsd();
   return o ? o->xcvrStatus() : nullptr;
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > Sm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser() : nullptr;
}

Vyr::Ptr< CmisCliConfig > Sm::cmisConfigCli() const {
   auto const o = ocsd();
   return o ? o->cmisConfigCli() : nullptr;
}

Xcvr::CmisLoopback::Config const & Sm::nullConfig() {
   static Vyr::Ptr< Xcvr::CmisLoopback::Config > const config =
      Vyr::make< Xcvr::CmisLoopback::Config >( "nullConfig" );
   return *config;
}

void Sm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( iCtrlSm() ) iCtrlSm()->delOper( Oper::loopbackConfig );
   auto const st = xcvrStatus();
   if ( !st || st->presence() != Xcvr::XcvrPresence::xcvrPresent || !eepromParser() || !request_ ) {
      exit();
      return;
   }
   outstandingRequestIs( request_ );
   doLoopbackConfigRead( Stages::INIT );
}

void Sm::startRequest() {
   if ( ctrlSm() ) ctrlSm()->eventNotificationMaskedIs( true );
   request_->stateIs( Hardware::UbokRequest::started );
}

void Sm::doLoopbackConfigRead( Stages stage ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VTRACE( moduvarSmTrace(), 5, "{} initiating loopback controls read", name() );
   stage_ = stage;
   clearSmbusRequest( request_ );
   auto const area = eepromParser()->loopbackControlArea();
   if ( !readBuffer_ ) readBuffer_ = Vyr::make< Hal::Buf >( area.size() );
   readBuffer_->sizeIs( area.size() );
   readBuffer_->lengthIs( area.size() );
   ctrlSm()->doReadArea( request_, area, readBuffer_ );
   startRequest();
}

void Sm::onSmbusSuccess( std::optional< Xcvr::CmisBankAndPage > const & ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   switch ( stage_ ) {
    case Stages::INIT:
      processLoopbackStatus();
      maybeWriteConfig();
      return;
    case Stages::CONFIG:
      logLoopbackChange();
      doLoopbackConfigRead( Stages::READBACK );
      return;
    case Stages::READBACK:
      processLoopbackStatus();
      exit();
      return;
   }
}

void Sm::processLoopbackStatus() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = xcvrStatus();
   if ( !st->cmisLoopbackStatus() ) {
      VTRACE( moduvarSmTrace(), 5, "{} creating loopback status", name() );
      st->cmisLoopbackStatusIs( Vyr::make< Xcvr::CmisLoopback::Status >( name() ) );
   }
   VANTREL_ASSERT( readBuffer_ && readBuffer_->length() == 4, "logic error: read buffer already allocated" );
   Pelin::Bytes const bytes( readBuffer_->data().begin(), readBuffer_->data().begin() + 4 );
   VTRACE( moduvarSmTrace(), 5, "{} current loopback controls are: 0x{:x} 0x{:x} 0x{:x} 0x{:x}", name(),
           bytes[ 0 ], bytes[ 1 ], bytes[ 2 ], bytes[ 3 ] );
   Impl::statusFromValue( *st->cmisLoopbackStatus(), bytes );
}

void Sm::maybeWriteConfig() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const status = xcvrStatus()->cmisLoopbackStatus();
   VANTREL_ASSERT( status, "logic error: status must exist " );
   auto const cli = cmisConfigCli();
   auto const configured = cli ? cli->cmisLoopbackConfig() : nullptr;
   if ( Impl::compareConfig( *status, configured ? *configured : nullConfig() ) ) {
      VTRACE( moduvarSmTrace(), 5, "{} current loopback controls match configured, exiting", name() );
      exit();
      return;
   }
   VTRACE( moduvarSmTrace(), 5, "{} current loopback controls do not match configured", name() );
   doLoopbackConfigWrite();
}

void Sm::doLoopbackConfigWrite() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   stage_ = Stages::CONFIG;
   clearSmbusRequest( request_ );
   auto const cli = cmisConfigCli();
   auto const v = Impl::registerValues( cli ? cli->cmisLoopbackConfig().ptr() : nullptr );
   Pelin::Bytes const data( v.begin(), v.end() );
   auto const area = eepromParser()->loopbackControlArea();
   VANTREL_ASSERT( area.size() == data.size(), "Mismatch in register sizes for Cmis loopback controls" );
   VTRACE( moduvarSmTrace(), 5, "{} initiating loopback controls write with data: 0x{:x} 0x{:x} 0x{:x} 0x{:x}",
           name(), data[ 0 ], data[ 1 ], data[ 2 ], data[ 3 ] );
   ctrlSm()->qBlockWriteUpperPage( request_, area, data, static_cast< std::uint8_t >( data.size() ) );
   startRequest();
}

void Sm::logLoopbackChange() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const status = xcvrStatus()->cmisLoopbackStatus();
   VANTREL_ASSERT( status, "logic error: status must exist when logging" );
   auto const cli = cmisConfigCli();
   Vyr::Ptr< Xcvr::CmisLoopback::Config const > const configured =
      cli ? Vyr::Ptr< Xcvr::CmisLoopback::Config const >( cli->cmisLoopbackConfig() ) : nullptr;
   Logging::logChangesHelper( Logging::LoggingPolicy{}, *status, configured );
}

void Sm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   timeMinIs( Vyr::never );
   doOperation();
}

void Sm::doOperation() {
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   if ( stage_ == Stages::CONFIG ) {
      doLoopbackConfigWrite();
   } else {
      doLoopbackConfigRead( stage_ );
   }
}

void Sm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto * c = iCtrlSm();
   if ( !c ) return;
   if ( c->hasOper( Oper::modulePresenceChange ) || c->hasOper( Oper::reinitialize ) ||
        c->hasOper( Oper::faulty ) ) {
      exit();
   }
}

void Sm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ended_ ) return;
   ended_ = true;
   if ( request_ ) request_->stateIs( Hardware::UbokRequest::completed );
   timeMinIs( Vyr::never );
   // The host may let go of the machine here: nothing after this.
   if ( iCtrlSm() ) iCtrlSm()->doTransition();
}

} // namespace Moduvar::CmisLoopback
