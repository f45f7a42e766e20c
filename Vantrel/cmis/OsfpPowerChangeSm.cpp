#include "Vantrel/cmis/OsfpPowerChangeSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <cmath>

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

// Watches a poll's outcome and hands every change of it to the machine.
class OsfpPowerChangeSm::VyrPollingStatus
      : public Vantrel::AgentReactor< OsfpPowerChangeSm, CmisStatePollingStatus > {
 public:
   using Handler = void ( OsfpPowerChangeSm::* )();
   VyrPollingStatus( Vyr::Ptr< CmisStatePollingStatus const > const & s, OsfpPowerChangeSm * o,
                     Handler h )
         : AgentReactor( s, o ), handler_( h ) {
      attributesOfInterestIs( { Attr::result } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == CmisStatePollingStatus::Attr::result ) ( owner()->*handler_ )();
   }

 private:
   Handler handler_;
};

OsfpPowerChangeSm::OsfpPowerChangeSm( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) {
   auto const req = [ & ]( std::size_t i ) { return i < a.requests.size() ? a.requests[ i ] : Request(); };
   preconfigureTxRequest_ = req( 0 );
   preconfigureDataPathRequest_ = req( 1 );
   highPowerRequest_ = req( 2 );
   lowPowerRequest_ = req( 3 );
   typeIs( OsfpOperSmType::powerChangeSm );
   auto const clock = ctrlSm() ? ctrlSm()->clock()
                               : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock );
   cmis3LowPwrTimer_ = std::make_unique< Vyr::ClockReactor< OsfpPowerChangeSm > >(
      clock, this, &OsfpPowerChangeSm::handleLowPowerTimeout );
   if ( auto const st = ctrlSm() ? ctrlSm()->xcvrStatus() : nullptr ) {
      eepromManager_ = CmisEepromManager::CmisEepromManagerIs( name(), st->xcvrType(),
                                                              st->rawEeprom(), st->eepromContents() );
   }
}

OsfpPowerChangeSm::~OsfpPowerChangeSm() {
   moduleStatePollerDel();
   pollingStatusDel();
   if ( cmis3LowPwrTimer_ ) {
      cmis3LowPwrTimer_->isZombieIs( true );
      cmis3LowPwrTimer_->ownerIs( nullptr );
   }
}

namespace {
OsfpSubSmRegistrar const powerChangeRegistrar(
   OsfpOperSmType::powerChangeSm,
   []( OsfpSubSmArgs const & a ) -> Vyr::Ptr< OsfpBaseSm > {
      return Vyr::make< OsfpPowerChangeSm >( a );
   } );
} // namespace

// ---------------------------------------------------------------- members

Vyr::Ptr< OsfpDataPathHelper > const & OsfpPowerChangeSm::dataPathHelperIs(
   Vyr::Ptr< Xcvr::LaneMapping const > const & mapping, std::uint8_t maxHostLanes ) {
   if ( dataPathHelper_ && dataPathHelper_->maxHostLanes() == maxHostLanes ) {
      dataPathHelper_->mapIs( mapping );
   } else {
      dataPathHelper_ = osfpDataPathHelperFactory( mapping, maxHostLanes );
   }
   return dataPathHelper_;
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & OsfpPowerChangeSm::parsedEeprom() const {
   static Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const none;
   return eepromManager_ ? eepromManager_->eepromContents() : none;
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & OsfpPowerChangeSm::eepromParser() const {
   static Vyr::Ptr< Xcvr::CmisBaseEepromParser > const none;
   return eepromManager_ ? eepromManager_->eepromParser() : none;
}

bool OsfpPowerChangeSm::cmis4OrLater() const {
   auto const & d = parsedEeprom();
   return d && d->versionId() >= Xcvr::cmisVersion4_;
}

bool OsfpPowerChangeSm::drivesLowPowerPin() const {
   auto const & d = parsedEeprom();
   if ( !d ) return true;
   return !( d->identifier() == Xcvr::sffIdQsfpDd && d->versionId() == Xcvr::cmisVersion3_ );
}

std::uint8_t OsfpPowerChangeSm::dpPwrLocal() const {
   return cmis4OrLater() ? static_cast< std::uint8_t >( ~dpPwrLocal_ ) : dpPwrLocal_;
}

void OsfpPowerChangeSm::dpPwrLocalIs( std::uint8_t powerBits ) {
   dpPwrLocal_ = cmis4OrLater() ? static_cast< std::uint8_t >( ~powerBits ) : powerBits;
}

Vyr::Seconds OsfpPowerChangeSm::cmis3LowPwrTimeMin() const {
   return cmis3LowPwrTimer_ ? cmis3LowPwrTimer_->timeMin() : Vyr::never;
}

void OsfpPowerChangeSm::startWrite( Request const & req ) {
   doStartSmbusRequest( req );
}

// ---------------------------------------------------------------- entry and exit

void OsfpPowerChangeSm::enter() {
   CmisSmTrace t( "virtual void Moduvar::OsfpPowerChangeSm::enter()", name(), 5 );
   auto * c = ctrlSm();
   c->operDel( Oper::powerChange );
   // The overheating flag queues this machine whatever the slot holds (also
   // when a removal clears it): only a module the machine knows how to drive
   // is written to.
   if ( auto const why = notDrivable() ) {
      VTRACE( moduvarSmTrace(), 2, "{} in PowerChangeSm left the module alone: {}", name(), *why );
      exit();
      return;
   }
   auto const st = c->xcvrStatus();
   c->cmisSmbusTraceEnableIs( true );
   auto const n = static_cast< std::uint8_t >(
      std::min< std::uint32_t >( st->capabilities().maxChannels, 255 ) );
   dataPathHelperIs( st->laneMapping(), n );
   dataPathHelper_->controlSetIs(
      Xcvr::cmisControlSetFactory( c->writeShadow()->activeControlSet(), n ) );
   overheating_ = st->overheating();
   bool const lowPower = c->lowPwrS() != 0;
   if ( !overheating_ && lowPower ) {
      VTRACE( moduvarSmTrace(), 2, "{} in PowerChangeSm picked low to high", name() );
      doPreconfigureTx();
   } else if ( overheating_ && !lowPower ) {
      VTRACE( moduvarSmTrace(), 2, "{} in PowerChangeSm picked high to low", name() );
      transitionToLowPowerMode();
   } else {
      VTRACE( moduvarSmTrace(), 2, "{} in PowerChangeSm did nothing", name() );
      exitToConfig();
   }
}

std::optional< std::string > OsfpPowerChangeSm::notDrivable() const {
   auto * c = ctrlSm();
   auto const st = c->xcvrStatus();
   if ( !st || !st->writableEeprom() ) return std::string( "no writable module memory" );
   auto const & d = parsedEeprom();
   if ( !eepromParser() || !d ) return std::string( "no decoded module memory" );
   if ( !CmisLowPowerSignal::knownModule( d->identifier(), d->versionId() ) ) {
      return fmt::format( "identifier 0x{:02x} with CMIS revision {}.{}", d->identifier(),
                          d->versionId() >> 4, d->versionId() & 0xF );
   }
   if ( !c->writeShadow() ) return std::string( "no write shadow" );
   if ( c->writeShadow()->activeControlSet().size() != Xcvr::CmisControlSetLayout::size ) {
      return fmt::format( "active control set of {} bytes",
                          c->writeShadow()->activeControlSet().size() );
   }
   return std::nullopt;
}

void OsfpPowerChangeSm::exit() {
   CmisSmTrace t( "virtual void Moduvar::OsfpPowerChangeSm::exit()", name(), 5 );
   if ( ended_ ) return;
   ended_ = true;
   auto * c = ctrlSm();
   if ( !c ) return;
   c->cmisSmbusTraceEnableIs( false );
   timeMinIs( Vyr::never );
   c->transition();
}

void OsfpPowerChangeSm::exitToConfig() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::exitToConfig()", name(), 5 );
   if ( ended_ ) return;
   ended_ = true;
   auto * c = ctrlSm();
   if ( !c ) return;
   timeMinIs( Vyr::never );
   c->operIs( Oper::config, true );
   c->transition();
}

void OsfpPowerChangeSm::handleEvent() {
   CmisSmTrace t( "virtual void Moduvar::OsfpPowerChangeSm::handleEvent()", name(), 5 );
   auto * c = ctrlSm();
   if ( !c || ended_ ) return;
   if ( !c->hasOper( Oper::modulePresenceChange ) && !c->hasOper( Oper::reinitialize ) &&
        !c->hasOper( Oper::faulty ) ) {
      return;
   }
   if ( moduleStatePoller_ ) {
      moduleStatePoller_->stop();
      moduleStatePollerDel();
   }
   if ( outstandingRequest() ) outstandingRequest()->stateIs( Hardware::UbokRequest::completed );
   exit();
}

void OsfpPowerChangeSm::handleTimeout() {
   CmisSmTrace t( "virtual void Moduvar::OsfpPowerChangeSm::handleTimeout()", name(), 5 );
   timeMinIs( Vyr::never );
   VTRACE( moduvarSmTrace(), 0, "{} retrying previous smbus request", name() );
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   auto const & r = outstandingRequest();
   if ( r == preconfigureTxRequest_ ) doPreconfigureTx();
   else if ( r == preconfigureDataPathRequest_ ) doPreconfigureDataPath();
   else if ( r == highPowerRequest_ ) transitionToHighPowerMode();
   else if ( r == lowPowerRequest_ ) transitionToLowPowerMode();
}

void OsfpPowerChangeSm::onSmbusSuccess( std::optional< Xcvr::CmisBankAndPage > const & ) {
   auto const & r = outstandingRequest();
   if ( r == preconfigureTxRequest_ ) handlePreconfigureTxRequest();
   else if ( r == preconfigureDataPathRequest_ ) handlePreconfigureDataPathRequest();
   else if ( r == highPowerRequest_ ) handleHighPowerModeRequest();
   else if ( r == lowPowerRequest_ ) handleLowPowerModeRequest();
}

// ---------------------------------------------------------------- power up

void OsfpPowerChangeSm::doPreconfigureTx() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::doPreconfigureTx()", name(), 5 );
   auto const & req = preconfigureTxRequest_;
   outstandingRequestIs( req );
   clearSmbusRequest( req );
   txDisableLocal_ = dataPathHelper_->hostToMediaRepresentation( 0xFF );
   ctrlSm()->qWriteUpperPage( req, eepromParser()->txDisableArea(), txDisableLocal_ );
   VTRACE( moduvarSmTrace(), 7, "{} in {} unconditionally writing txDisable=0x{:x}", name(),
           "doPreconfigureTx", txDisableLocal_ );
   startWrite( req );
}

void OsfpPowerChangeSm::handlePreconfigureTxRequest() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::handlePreconfigureTxRequest()", name(), 5 );
   ctrlSm()->writeShadow()->txDisableIs( txDisableLocal_ );
   doPreconfigureDataPath();
}

void OsfpPowerChangeSm::doPreconfigureDataPath() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::doPreconfigureDataPath()", name(), 5 );
   auto const & req = preconfigureDataPathRequest_;
   outstandingRequestIs( req );
   clearSmbusRequest( req );
   // Every data path down: DataPathDeinit set on every lane from CMIS 4.0
   // on, no DataPathPwrUp bit on CMIS 3.0.
   dpPwrLocalIs( 0x00 );
   ctrlSm()->qWriteUpperPage( req, eepromParser()->dataPathControlRegAddr(), dpPwrLocal_ );
   VTRACE( moduvarSmTrace(), 7, "{} in {} unconditionally writing  dataPathPower=0x{:x}", name(),
           "doPreconfigureDataPath", dpPwrLocal() );
   startWrite( req );
}

void OsfpPowerChangeSm::handlePreconfigureDataPathRequest() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::handlePreconfigureDataPathRequest()", name(),
                  5 );
   ctrlSm()->writeShadow()->dataPathPwrIs( dpPwrLocal() );
   transitionToHighPowerMode();
}

void OsfpPowerChangeSm::transitionToHighPowerMode() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::transitionToHighPowerMode()", name(), 5 );
   auto const & req = highPowerRequest_;
   outstandingRequestIs( req );
   clearSmbusRequest( req );
   auto * c = ctrlSm();
   globalControlLocal_ = static_cast< std::uint8_t >( c->writeShadow()->globalControl() &
                                                      lowPowerBitsMask );
   c->qWrite( req, eepromParser()->moduleGlobalControlRegAddr().addr(), globalControlLocal_ );
   if ( drivesLowPowerPin() ) {
      VTRACE( moduvarSmTrace(), 2, "{} setting configRt->lowPower (LPMode pin) to 0", name() );
      if ( auto const rt = c->configRt() ) rt->lowPowerIs( false );
   }
   VTRACE( moduvarSmTrace(), 7, "{} in transitionToHighPowerMode  forceLowPwr=0x{:x}", name(),
           globalControlLocal_ );
   startWrite( req );
}

void OsfpPowerChangeSm::handleHighPowerModeRequest() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::handleHighPowerModeRequest()", name(), 5 );
   auto * c = ctrlSm();
   c->writeShadow()->globalControlIs( globalControlLocal_ );
   if ( cmis4OrLater() ) {
      startModuleStatePoll( true );
      c->eventNotificationMaskedIs( false );
      return;
   }
   // CMIS 3.0 has no ModulePwrUp state to watch: the slot's settling time.
   // Without a parameter record the record's own default applies.
   static Xcvr::CmisParamConfig const defaults( "default" );
   auto const p = c->param();
   double const wait = p ? p->lowPowerWait() : defaults.lowPowerWait();
   cmis3LowPwrTimer_->timeMinIs( Vyr::System::currentTime() +
                                 ( std::isfinite( wait ) && wait > 0 ? wait : 0.0 ) );
}

void OsfpPowerChangeSm::handleLowPowerTimeout() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::handleLowPowerTimeout()", name(), 5 );
   exitToConfig();
}

// ---------------------------------------------------------------- power down

void OsfpPowerChangeSm::transitionToLowPowerMode() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::transitionToLowPowerMode()", name(), 5 );
   auto const & req = lowPowerRequest_;
   outstandingRequestIs( req );
   clearSmbusRequest( req );
   auto * c = ctrlSm();
   std::uint8_t g = static_cast< std::uint8_t >(
      ( c->writeShadow()->globalControl() & lowPowerBitsMask ) | Xcvr::cmisLowPwrRequestSw );
   if ( cmis4OrLater() ) g = static_cast< std::uint8_t >( g | Xcvr::cmisLowPwrAllowRequestHw );
   globalControlLocal_ = g;
   c->qWrite( req, eepromParser()->moduleGlobalControlRegAddr().addr(), globalControlLocal_ );
   if ( drivesLowPowerPin() ) {
      if ( auto const rt = c->configRt() ) rt->lowPowerIs( true );
   }
   VTRACE( moduvarSmTrace(), 7, "{} in transitionToLowPowerMode  forceLowPwr={}", name(),
           globalControlLocal_ );
   startWrite( req );
}

void OsfpPowerChangeSm::handleLowPowerModeRequest() {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::handleLowPowerModeRequest()", name(), 5 );
   auto * c = ctrlSm();
   c->writeShadow()->globalControlIs( globalControlLocal_ );
   if ( cmis4OrLater() ) {
      startModuleStatePoll( false );
      c->eventNotificationMaskedIs( false );
      return;
   }
   exit();
}

// ---------------------------------------------------------------- module-state poll

void OsfpPowerChangeSm::startModuleStatePoll( bool powerUp ) {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::startModuleStatePoll(bool)", name(), 5 );
   auto * c = ctrlSm();
   auto const & d = parsedEeprom();
   Xcvr::CmisMaxDuration const code =
      powerUp ? d->maxDurationModulePwrUp() : d->maxDurationModulePwrDn();
   // Bits 3-1 of byte 3: 3 ModuleReady, 1 ModuleLowPwr.
   auto const config =
      buildPollingConfig( code, { std::uint8_t( powerUp ? 0x06 : 0x02 ) }, { 0x0E } );
   if ( powerUp ) {
      VTRACE( moduvarSmTrace(), 2,
              "{} ModulePwrUp_MaxDuration encoding: {}. This transceiver may spend up to {} "
              "seconds in the ModulePwrUp state.",
              name(), Xcvr::stringValue( code ), code.durationUpperBound() );
      VTRACE( moduvarSmTrace(), 2,
              "{} polling config for Module State --> encoding: {}, startTime: {}, interval: {}, "
              "maxThresh: {}",
              name(), Xcvr::stringValue( code ), config.startTime(), config.interval(),
              config.maxThreshold() );
   } else {
      VTRACE( moduvarSmTrace(), 2,
              "{} ModulePwrDwn_MaxDuration encoding: {}. This transceiver may spend up to {} "
              "seconds in ModulePwrDwn state. Polling config for Module State --> startTime: {}, "
              "interval: {}, maxThresh: {}",
              name(), Xcvr::stringValue( code ), code.durationUpperBound(), config.startTime(),
              config.interval(), config.maxThreshold() );
   }
   auto const status = cmisStatePollingStatusFactory();
   pollingStatusDel();
   auto & reactor = powerUp ? moduleStatePwrUpPollingStatus_ : moduleStatePwrDwnPollingStatus_;
   reactor = std::make_unique< VyrPollingStatus >(
      status, this,
      powerUp ? &OsfpPowerChangeSm::handleModuleStatePwrUpPollingCompletion
              : &OsfpPowerChangeSm::handleModuleStatePwrDwnPollingCompletion );
   reactor->hasNotificationActiveIs( hasNotificationActive() );
   moduleStatePollerIs( name(), config, status, c->clock(), c->newSmbusRequest( type() ) );
   moduleStatePoller_->start();
}

void OsfpPowerChangeSm::moduleStatePollerIs( Pelin::String const & name,
                                             CmisStatePollingConfig const & config,
                                             Vyr::Ptr< CmisStatePollingStatus > const & status,
                                             Vyr::Ptr< Vyr::Clock const > const & clock,
                                             Request const & request ) {
   if ( moduleStatePoller_ &&
        moduleStatePoller_->sameInputs( name, config, ctrlSm(), status, clock, request ) ) {
      return;
   }
   moduleStatePollerDel();
   moduleStatePoller_ = cmisModuleStatePollingSmFactory( name, config, ctrlSm(), status, clock,
                                                         request );
   moduleStatePoller_->hasNotificationActiveIs( hasNotificationActive() );
}

void OsfpPowerChangeSm::moduleStatePollerDel() {
   if ( !moduleStatePoller_ ) return;
   moduleStatePoller_->hasNotificationActiveIs( false );
   moduleStatePoller_->vyrDoZombieReactors( true );
   // The poller may be the caller (its read completion published the
   // result we are handling): it is freed after the callback.
   Vyr::deferredRelease( std::move( moduleStatePoller_ ) );
   moduleStatePoller_ = nullptr;
}

void OsfpPowerChangeSm::pollingStatusDel() {
   moduleStatePwrUpPollingStatus_.reset();
   moduleStatePwrDwnPollingStatus_.reset();
}

void OsfpPowerChangeSm::handleModuleStatePwrUpPollingCompletion() {
   moduleStatePollingCompletion( true );
}

void OsfpPowerChangeSm::handleModuleStatePwrDwnPollingCompletion() {
   moduleStatePollingCompletion( false );
}

void OsfpPowerChangeSm::moduleStatePollingCompletion( bool powerUp ) {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::moduleStatePollingCompletion(bool)", name(),
                  5 );
   if ( ended_ || !moduleStatePoller_ ) return;
   char const * const direction = powerUp ? "module power up" : "module power down";
   auto const status = moduleStatePoller_->status();
   switch ( status->result() ) {
    case CmisStatePollingResult::cmisStatePollingInProgress: return;
    case CmisStatePollingResult::cmisStatePollingFailed: {
       Pelin::Bytes const bytes = status->dataBytes();
       VANTREL_ASSERT( !bytes.empty(), "resultBytes" );
       VTRACE( moduvarSmTrace(), 0,
               "{} Module State Register polling failed for {}. Actual register value: 0x{:x}",
               name(), direction, bytes[ 0 ] );
       updatePowerTransitionTimeoutStats( powerUp );
       break;
    }
    case CmisStatePollingResult::cmisStatePollingSuccess:
       VTRACE( moduvarSmTrace(), 0, "{} Module State Register polling success for {}", name(),
               direction );
       break;
   }
   moduleStatePollerDel();
   if ( powerUp ) exitToConfig();
   else exit();
}

void OsfpPowerChangeSm::updatePowerTransitionTimeoutStats( bool powerUp ) {
   CmisSmTrace t( "void Moduvar::OsfpPowerChangeSm::updatePowerTransitionTimeoutStats(bool)",
                  name(), 5 );
   auto const es = ctrlSm()->cmisErrorStatus();
   auto const e = es ? es->errorInfo( powerUp ? "modulePowerUpTimeout" : "modulePowerDownTimeout" )
                     : nullptr;
   if ( !e ) return;
   auto st = e->state();
   st.doUpdate( 1, Vyr::System::currentTime() );
   e->stateIs( st );
}

void OsfpPowerChangeSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( cmis3LowPwrTimer_ ) cmis3LowPwrTimer_->hasNotificationActiveIs( on );
   if ( moduleStatePwrUpPollingStatus_ ) moduleStatePwrUpPollingStatus_->hasNotificationActiveIs( on );
   if ( moduleStatePwrDwnPollingStatus_ ) {
      moduleStatePwrDwnPollingStatus_->hasNotificationActiveIs( on );
   }
   if ( moduleStatePoller_ ) moduleStatePoller_->hasNotificationActiveIs( on );
}

} // namespace Moduvar
