#include "Vantrel/cmis/CmisTempPollingSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <cmath>

namespace Moduvar {

CmisTempPollingSm::CmisTempPollingSm( Pelin::String const & name, OsfpCtrlSm * ctrlSm,
                                      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                                      Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest )
      : name_( name ), ctrlSm_( ctrlSm ), xcvrStatus_( xcvrStatus ),
        smbusRequest_( smbusRequest ) {
   tempPollingPeriodIs( tempPollingPeriodDefault() );
   if ( smbusRequest_ ) {
      vyrSmbusRequest_ = std::make_unique< VyrSmbusRequest< CmisTempPollingSm > >(
         smbusRequest_, this, &CmisTempPollingSm::handleSmbusRequest );
      vyrSmbusRequest_->hasNotificationActiveIs( true );
   }
   initialized_ = false;
   handleInitialized();
   // Attaching the clock fires it once; that expiry only marks us ready.
   clock_ = std::make_unique< Vyr::ClockReactor< CmisTempPollingSm > >(
      ctrlSm_ ? ctrlSm_->clock() : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ),
      this, &CmisTempPollingSm::handleTimeout );
   handleTimeout();
}

CmisTempPollingSm::~CmisTempPollingSm() {
   vyrDoZombieReactors( true );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->ownerIs( nullptr );
   if ( clock_ ) clock_->ownerIs( nullptr );
}

Vyr::Ptr< CmisTempPollingSm > CmisTempPollingSm::CmisTempPollingSmIs(
   Pelin::String const & name, OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest ) {
   auto p = Vyr::make< CmisTempPollingSm >( name, ctrlSm, xcvrStatus, smbusRequest );
   p->hasNotificationActiveIs( true );
   return p;
}

Vyr::Ptr< Xcvr::CmisEepromParser > const & CmisTempPollingSm::eepromParserIs(
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded ) {
   if ( eepromParser_ && eepromParser_->raw() == raw && eepromParser_->decoded() == decoded ) {
      return eepromParser_;
   }
   eepromParser_ = Xcvr::cmisEepromParserFactory( raw, decoded );
   return eepromParser_;
}

Vyr::Ptr< CmisSmbusHelper > const & CmisTempPollingSm::smbusHelperIs( Pelin::String const & name,
                                                                     OsfpCtrlSm * ctrlSm ) {
   if ( smbusHelper_ && smbusHelper_->name() == name && smbusHelper_->ctrlSm() == ctrlSm ) {
      return smbusHelper_;
   }
   smbusHelper_ = CmisSmbusHelper::CmisSmbusHelperIs( name, ctrlSm );
   return smbusHelper_;
}

Vyr::Seconds CmisTempPollingSm::tempPollingPeriodDefault() const {
   auto const cfg = xcvrStatus_ ? xcvrStatus_->xcvrConfig() : nullptr;
   auto const cmisCfg = Vyr::ptrCast< Xcvr::CmisConfig const >( cfg );
   auto const param = cmisCfg ? cmisCfg->param() : nullptr;
   if ( !param ) return 0.0;
   return param->domPollMultiplier() * param->modulePollInterval();
}

void CmisTempPollingSm::tempPollingPeriodIs( Vyr::Seconds p ) {
   if ( !( p >= minTempPollingPeriod ) ) {
      VTRACE( moduvarSmTrace(), 1, "{} temperature polling period {} raised to {}", name_, p,
              minTempPollingPeriod );
      p = minTempPollingPeriod;
   }
   tempPollingPeriod_ = p;
}

Vyr::Seconds CmisTempPollingSm::timeMin() const { return clock_ ? clock_->timeMin() : Vyr::never; }

void CmisTempPollingSm::handleInitialized() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   if ( ctrlSm_ ) eepromParserIs( ctrlSm_->rawEeprom(), ctrlSm_->parsedEeprom() );
   domAreaSize_ = vitalDomAreaSize;
   smbusHelperIs( name_, ctrlSm_ );
   smbusHelper_->bufIs( domAreaSize_ );
   smbusHelper_->buf()->lengthIs( domAreaSize_ );
   VTRACE( moduvarSmTrace(), 0, "{} Initialized ", name_ );
}

void CmisTempPollingSm::start() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   VTRACE( moduvarSmTrace(), 0, "{} Started ", name_ );
   handleTimeout();
}

void CmisTempPollingSm::stop() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   VTRACE( moduvarSmTrace(), 0, "{} Stopped ", name_ );
   if ( clock_ ) clock_->timeMinIs( Vyr::never );
   if ( smbusRequest_ ) smbusRequest_->stateIs( Hardware::UbokRequest::completed );
}

void CmisTempPollingSm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   if ( !clock_ ) return;  // still being built
   if ( !initialized_ ) {
      clock_->timeMinIs( Vyr::never );
      initialized_ = true;
      return;
   }
   if ( !smbusRequest_ || !smbusHelper_ || !ctrlSm_ ) return;
   smbusHelper_->doRead( smbusRequest_, vitalDomArea(), domAreaSize_ );
   clock_->timeMinIs( Vyr::System::currentTime() + tempPollingPeriod_ );
}

void CmisTempPollingSm::handleSmbusRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   std::uint8_t const status = smbusRequest_->status();
   VTRACE( moduvarSmTrace(), 7, "{} SMBus request status: {}", name_, status );
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      ctrlSm_->processSmbusSuccess();
      updateDom();
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      VTRACE( moduvarSmTrace(), 1, "{} SMBus transaction failed: ", name_ );
      if ( ctrlSm_->processSmbusFailure() ) {
         if ( clock_ ) clock_->timeMinIs( Vyr::System::currentTime() + ctrlSm_->smbusRetryInterval() );
         ctrlSm_->eventNotificationMaskedIs( false );
      }
   }
}

void CmisTempPollingSm::updateDom() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   if ( !xcvrStatus_ ) return;
   Vyr::Seconds const now = Vyr::System::currentTime();
   auto const & buf = *smbusHelper_->buf();
   Pelin::Bytes const bytes( buf.data().begin(), buf.data().begin() + domAreaSize_ );
   // The splice keeps the cached page as long as it was: without the lower
   // memory of the read that preceded diagnostics there is nothing to decode
   // the values from.
   auto const raw = ctrlSm_->rawEeprom();
   auto const lower = raw ? raw->memory( Xcvr::CmisBankAndPage::lowerMemory() ) : std::nullopt;
   if ( !lower || lower->size() < std::size_t( vitalDomArea().addr() ) + domAreaSize_ ) {
      VTRACE( moduvarSmTrace(), 1, "{} no cached lower memory, vital DOM not updated", name_ );
      return;
   }
   xcvrStatus_->lastDomUpdateTimeIs( now );
   ctrlSm_->doReplaceSubpage( vitalDomArea(), bytes );
   eepromParser_->parseTemperature();
   eepromParser_->parseVoltage();
   double const temperature = eepromParser_->decoded()->temperature();
   double const voltage = eepromParser_->decoded()->voltage();
   VTRACE( moduvarSmTrace(), 7, "{} updating vital DOM during polling -> temperature:{} voltage:{}",
           name_, temperature, voltage );
   for ( std::uint32_t lane = 0; lane < xcvrStatus_->maxChannels(); ++lane ) {
      auto const id = static_cast< Xcvr::LaneId >( lane );
      Xcvr::DomInfo info = xcvrStatus_->domInfo( id ).value_or( Xcvr::DomInfo{} );
      info.updateTime = now;
      info.temperature = temperature;
      info.voltage = voltage;
      xcvrStatus_->domInfoIs( id, info );
   }
}

void CmisTempPollingSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
}

void CmisTempPollingSm::vyrDoZombieReactors( bool z ) {
   if ( !z ) return;
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->isZombieIs( true );
   if ( clock_ ) clock_->isZombieIs( true );
}

namespace {
Vyr::TypeRegistrar< CmisTempPollingSm > tempPollingType( "Moduvar::CmisTempPollingSm" );
[[maybe_unused]] bool const tempPollingOps =
   ( tempPollingType
        .op( "tempPollingPeriodIs", { Vyr::param< Vyr::Seconds >( "period" ) },
             []( CmisTempPollingSm & p, Vyr::Args const & a ) { p.tempPollingPeriodIs( a.number( 0 ) ); } )
        .op( "tempPollingPeriod",
             []( CmisTempPollingSm & p, Vyr::Args const & ) { return p.tempPollingPeriod(); } ),
     true );
} // namespace

} // namespace Moduvar
