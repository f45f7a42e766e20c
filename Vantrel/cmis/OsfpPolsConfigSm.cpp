// Bring-up of a pluggable line-system module.
#include "Vantrel/cmis/OsfpPolsConfigSm.h"

#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/core/XcvrAssert.h"

#include <cmath>

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using Phase = OsfpPolsConfigPhase;

namespace {

OsfpSubSmRegistrar const registrar( OsfpOperSmType::polsConfigSm, []( OsfpSubSmArgs const & a ) {
   auto req = [ & ]( std::size_t i ) {
      return i < a.requests.size() ? a.requests[ i ] : Vyr::Ptr< Hardware::UbokRequest >();
   };
   return Vyr::Ptr< OsfpBaseSm >(
      OsfpPolsConfigSm::OsfpPolsConfigSmIs( a.ocsd, a.ctrlSm, req( 0 ), req( 1 ), req( 2 ) ) );
} );

std::uint8_t amplifierBits( LineSystem::ControlPathConfig const & booster,
                            LineSystem::ControlPathConfig const & preAmp, bool ( *pick )(
                               LineSystem::ControlPathConfig const & ) ) {
   return static_cast< std::uint8_t >( ( pick( booster ) ? OsfpPolsConfigSm::boosterLane : 0 ) |
                                       ( pick( preAmp ) ? OsfpPolsConfigSm::preAmpLane : 0 ) );
}

} // namespace

OsfpPolsConfigSm::OsfpPolsConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                                    Request const & preconfigureRequest,
                                    Request const & dataPathPwrRequest,
                                    Request const & txDisableRequest )
      : OsfpStepSm( ocsd, ctrlSm ), preconfigureRequest_( preconfigureRequest ),
        dataPathPwrRequest_( dataPathPwrRequest ), txDisableRequest_( txDisableRequest ) {
   typeIs( OsfpOperSmType::polsConfigSm );
   stepsIs( { { preconfigureRequest_, [ this ] { handlePreconfigureRequest(); },
                [ this ] { doPreconfigure(); } },
              { dataPathPwrRequest_, [ this ] { handleDataPathPwrRequest(); },
                [ this ] { doDataPathPwrUp(); } },
              { txDisableRequest_, [ this ] { handleTxDisableRequest(); },
                [ this ] { doTxDisable(); } } } );
   if ( auto const st = xcvrStatus() ) {
      eepromManager_ = cmisEepromManagerFactory( name(), st->xcvrType(), st->rawEeprom(),
                                                 st->eepromContents() );
   }
   // Attaching the timer runs it once; that run only marks it ready.
   lpTimer_ = std::make_unique< Vyr::ClockReactor< OsfpPolsConfigSm > >(
      ctrlSm ? ctrlSm->clock() : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ), this,
      &OsfpPolsConfigSm::handleLowPowerTimeout );
   handleLowPowerTimeout();
}

OsfpPolsConfigSm::~OsfpPolsConfigSm() {
   vyrDoZombieReactors( true );
   if ( lpTimer_ ) lpTimer_->ownerIs( nullptr );
}

Vyr::Ptr< OsfpPolsConfigSm > OsfpPolsConfigSm::OsfpPolsConfigSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Request const & preconfigureRequest, Request const & dataPathPwrRequest,
   Request const & txDisableRequest ) {
   auto m = Vyr::make< OsfpPolsConfigSm >( ocsd, ctrlSm, preconfigureRequest, dataPathPwrRequest,
                                           txDisableRequest );
   m->hasNotificationActiveIs( true );
   return m;
}

// ---------------------------------------------------------------- views

Vyr::Ptr< Xcvr::CmisStatus > OsfpPolsConfigSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : nullptr;
}

Vyr::Ptr< CmisHwAgnosticControllerConfig > OsfpPolsConfigSm::configRt() const {
   auto const r = ocsd();
   return r ? r->configRt() : nullptr;
}

Vyr::Ptr< LineSystem::LineSystemCliConfig > OsfpPolsConfigSm::localLineSystemCliConfig() const {
   auto const r = ocsd();
   return r ? r->localLineSystemCliConfig() : nullptr;
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > OsfpPolsConfigSm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser() : nullptr;
}

Vyr::Seconds OsfpPolsConfigSm::lpTimerTimeMin() const {
   return lpTimer_ ? lpTimer_->timeMin() : Vyr::never;
}

std::uint8_t OsfpPolsConfigSm::dataPathRegisterValue( std::uint8_t deinit ) const {
   auto const decoded = eepromManager_ ? eepromManager_->eepromContents() : nullptr;
   bool const cmis3 = decoded && decoded->versionId() == Xcvr::cmisVersion3_;
   return cmis3 ? static_cast< std::uint8_t >( ~deinit ) : deinit;
}

Vyr::Seconds OsfpPolsConfigSm::lowPowerWait() const {
   // Without a parameter record the platform's default wait applies.
   static auto const defaults = Vyr::make< Xcvr::CmisControllerParam >( "default" );
   auto const param = ctrlSm() ? ctrlSm()->param() : nullptr;
   double const wait = param ? param->lowPowerWait() : defaults->lowPowerWait();
   return std::isfinite( wait ) && wait > 0 ? wait : 0.0;
}

// ---------------------------------------------------------------- machine

void OsfpPolsConfigSm::enter() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   c->operDel( Oper::polsConfig );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   // A module whose memory cannot be written has no controls to set (the
   // command line can name any module a line-system one).
   if ( !st->writableEeprom() || !c->writeShadow() || !eepromParser() ) {
      VTRACE( moduvarSmTrace(), 0, "{} leave polsConfigSm: module memory not writable", name() );
      exit();
      return;
   }
   if ( st->overheating() ) {
      VTRACE( moduvarSmTrace(), 2, "{} leave polsConfigSm because overheating", name() );
      exit();
      return;
   }
   c->cmisSmbusTraceEnableIs( true );
   if ( c->lowPwrS() ) {
      doPreconfigure();
   } else {
      doDataPathPwrUp();
   }
}

void OsfpPolsConfigSm::updateDataPathPwr( std::uint8_t value ) {
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   dpPwrLocal_ = value;
   ctrlSm()->qWriteUpperPage( outstandingRequest(),
                              eepromParser()->dataPathControlRegAddr(),
                              dataPathRegisterValue( value ) );
}

void OsfpPolsConfigSm::updateTxDisable( std::uint8_t value ) {
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   auto const decoded = eepromManager_->eepromContents();
   auto const param = ctrlSm()->param();
   bool const supported = ( decoded && decoded->txDisableSupported() ) ||
                          ( param && param->txDisableSupportOverride() );
   if ( !supported ) return;
   txDisableLocal_ = value;
   ctrlSm()->qWriteUpperPage( outstandingRequest(),
                              eepromParser()->txDisableArea(), value );
}

void OsfpPolsConfigSm::doPreconfigure() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   phase_ = Phase::preconfigure;
   outstandingRequestIs( preconfigureRequest_ );
   clearSmbusRequest( preconfigureRequest_ );
   updateDataPathPwr( 0xFF );
   updateTxDisable( 0xFF );
   globalControlLocal_ = static_cast< std::uint8_t >( c->writeShadow()->globalControl() &
                                                      lowPowerClearMask );
   c->qWrite( preconfigureRequest_, eepromParser()->moduleGlobalControlRegAddr().addr(),
              globalControlLocal_ );
   auto const decoded = eepromManager_->eepromContents();
   bool const keepPin = decoded && decoded->identifier() == Xcvr::sffIdQsfpDd &&
                        decoded->versionId() == Xcvr::cmisVersion3_;
   if ( !keepPin ) {
      if ( auto const rt = configRt() ) rt->lowPowerIs( false );
   }
   VTRACE( moduvarSmTrace(), 7,
           "{} in doPreconfigure, writing dataPathPower=0x{:x} txDisable=0x{:x} forceLowPwr=0x{:x}",
           name(), dpPwrLocal_, txDisableLocal_, globalControlLocal_ );
   // The pin change may have delivered an operation that ended the run.
   if ( phase_ == Phase::ended ) return;
   doStartSmbusRequest( preconfigureRequest_ );
}

void OsfpPolsConfigSm::handlePreconfigureRequest() {
   CMIS_SM_TRACE( name() );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   if ( phase_ == Phase::ended ) return;
   auto const & shadow = ctrlSm()->writeShadow();
   shadow->dataPathPwrIs( static_cast< std::uint8_t >( ~dpPwrLocal_ ) );
   shadow->txDisableIs( txDisableLocal_ );
   shadow->globalControlIs( globalControlLocal_ );
   phase_ = Phase::lowPowerWait;
   if ( lpTimer_ ) lpTimer_->timeMinIs( Vyr::System::currentTime() + lowPowerWait() );
}

void OsfpPolsConfigSm::handleLowPowerTimeout() {
   CMIS_SM_TRACE( name() );
   if ( !lpTimer_ ) return;  // still being built
   if ( !lpTimerInitialized_ ) {
      lpTimer_->timeMinIs( Vyr::never );
      lpTimerInitialized_ = true;
      return;
   }
   lpTimer_->timeMinIs( Vyr::never );
   if ( phase_ != Phase::lowPowerWait ) return;
   doDataPathPwrUp();
}

void OsfpPolsConfigSm::doDataPathPwrUp() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   phase_ = Phase::dataPathPwrUp;
   outstandingRequestIs( dataPathPwrRequest_ );
   clearSmbusRequest( dataPathPwrRequest_ );
   auto const ls = localLineSystemCliConfig();
   LineSystem::ControlPathConfig const booster = ls ? ls->booster() : LineSystem::ControlPathConfig{};
   LineSystem::ControlPathConfig const preAmp = ls ? ls->preAmp() : LineSystem::ControlPathConfig{};
   std::uint8_t const deinit = amplifierBits(
      booster, preAmp, []( LineSystem::ControlPathConfig const & p ) { return !p.enabled; } );
   auto const & shadow = c->writeShadow();
   VTRACE( moduvarSmTrace(), 2, "{} writing dataPathPower=0x{:x} writeShadow dataPathPwr=0x{:x}",
           name(), deinit, shadow->dataPathPwr() );
   if ( shadow->dataPathPwr() == static_cast< std::uint8_t >( ~deinit ) ) {
      VTRACE( moduvarSmTrace(), 2, "{} skip writing dataPathPwr -- already configured as desired",
              name() );
      doTxDisable();
      return;
   }
   updateDataPathPwr( deinit );
   doStartSmbusRequest( dataPathPwrRequest_ );
}

void OsfpPolsConfigSm::handleDataPathPwrRequest() {
   CMIS_SM_TRACE( name() );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   if ( phase_ == Phase::ended ) return;
   auto const & shadow = ctrlSm()->writeShadow();
   shadow->dataPathPwrIs( static_cast< std::uint8_t >( ~dpPwrLocal_ ) );
   VTRACE( moduvarSmTrace(), 2, "{} dpPwrLocal=0x{:x} writeShadow dataPathPwr=0x{:x}", name(),
           dpPwrLocal_, shadow->dataPathPwr() );
   doTxDisable();
}

void OsfpPolsConfigSm::doTxDisable() {
   CMIS_SM_TRACE( name() );
   auto const ls = localLineSystemCliConfig();
   LineSystem::ControlPathConfig const booster = ls ? ls->booster() : LineSystem::ControlPathConfig{};
   LineSystem::ControlPathConfig const preAmp = ls ? ls->preAmp() : LineSystem::ControlPathConfig{};
   std::uint8_t const wanted = amplifierBits(
      booster, preAmp, []( LineSystem::ControlPathConfig const & p ) { return p.txDisable; } );
   VTRACE( moduvarSmTrace(), 2, "{} writing txDisable=0x{:x}", name(), wanted );
   auto const & shadow = ctrlSm()->writeShadow();
   if ( shadow->txDisable() == wanted ) {
      VTRACE( moduvarSmTrace(), 2, "{} skip writing txDisable -- already configured as desired",
              name() );
      exit();
      return;
   }
   phase_ = Phase::txDisable;
   outstandingRequestIs( txDisableRequest_ );
   clearSmbusRequest( txDisableRequest_ );
   updateTxDisable( wanted );
   // Without transmitter disable the request goes out empty and completes
   // like a write.
   doStartSmbusRequest( txDisableRequest_ );
}

void OsfpPolsConfigSm::handleTxDisableRequest() {
   CMIS_SM_TRACE( name() );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess ) return;
   if ( phase_ == Phase::ended ) return;
   ctrlSm()->writeShadow()->txDisableIs( txDisableLocal_ );
   VTRACE( moduvarSmTrace(), 7, "{} updated ctrlSm->writeShadow->txDisable to 0x{:x}", name(),
           txDisableLocal_ );
   exit();
}

void OsfpPolsConfigSm::handleTimeout() {
   CMIS_SM_TRACE( name() );
   if ( !retryDue() ) return;
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   if ( !retryOutstandingStep() ) {
      VANTREL_ASSERT( false, "Unknown outstandingRequest value in polsConfigSm" );
   }
}

void OsfpPolsConfigSm::handleEvent() {
   CMIS_SM_TRACE( name() );
   if ( phase_ == Phase::ended ) return;
   auto * c = ctrlSm();
   if ( !c->hasOper( Oper::modulePresenceChange ) && !c->hasOper( Oper::reinitialize ) &&
        !c->hasOper( Oper::powerChange ) && !c->hasOper( Oper::faulty ) ) {
      return;
   }
   if ( outstandingRequest() ) outstandingRequest()->stateIs( Hardware::UbokRequest::completed );
   exit();
}

void OsfpPolsConfigSm::exit() {
   CMIS_SM_TRACE( name() );
   if ( phase_ == Phase::ended ) return;
   phase_ = Phase::ended;
   if ( lpTimer_ ) lpTimer_->timeMinIs( Vyr::never );
   handBack();
}

void OsfpPolsConfigSm::hasNotificationActiveIs( bool on ) {
   OsfpStepSm::hasNotificationActiveIs( on );
   if ( lpTimer_ ) lpTimer_->hasNotificationActiveIs( on );
}

void OsfpPolsConfigSm::vyrDoZombieReactors( bool z ) {
   OsfpStepSm::vyrDoZombieReactors( z );
   if ( z && lpTimer_ ) lpTimer_->isZombieIs( true );
}

} // namespace Moduvar
