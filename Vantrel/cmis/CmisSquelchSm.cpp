// The receiver auto-squelch machine.
#include "Vantrel/cmis/CmisSquelchSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <optional>

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

namespace {
std::optional< bool > & squelchToggle() {
   static std::optional< bool > t;
   return t;
}
bool squelchToggleEnabled() {
   auto & t = squelchToggle();
   if ( !t ) t = Xcvr::getToggleState( "RxAutoSquelch", "Xcvr.json", true );
   return *t;
}
} // namespace

void CmisSquelchSm::squelchToggleForget() { squelchToggle().reset(); }

CmisSquelchSm::CmisSquelchSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                              Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisConfigChildSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::squelchSm );
   if ( auto const st = xcvrStatus() ) {
      eepromManager_ = cmisEepromManagerFactory( st->name(), st->xcvrType(), st->rawEeprom(),
                                                 st->eepromContents() );
   }
}

Vyr::Ptr< CmisSquelchSm > CmisSquelchSm::CmisSquelchSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto m = Vyr::make< CmisSquelchSm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< Xcvr::CmisStatus > CmisSquelchSm::xcvrStatus() const {
   auto const o = ocsd();
   return o ? o->xcvrStatus() : nullptr;
}

Vyr::Ptr< CmisCliConfig > CmisSquelchSm::cmisConfigCli() const {
   auto const o = ocsd();
   return o ? o->cmisConfigCli() : nullptr;
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > CmisSquelchSm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser() : nullptr;
}

void CmisSquelchSm::enter() {
   CmisSmTrace t( "virtual void Moduvar::CmisSquelchSm::enter()", name(), 5 );
   ctrlSm()->operDel( Oper::squelchChange );
   if ( !squelchToggleEnabled() ) {
      exit();
      return;
   }
   if ( auto const cli = cmisConfigCli() ) rxAutoSquelchConfig_ = cli->rxAutoSquelchConfig();
   if ( !rxAutoSquelchConfig_.valid || !eepromParser() ) {
      VTRACE( moduvarSmTrace(), 2, "{} Squelch Config is invalid ", name() );
      exit();
      return;
   }
   ctrlSm()->cmisSmbusTraceEnableIs( true );
   updateSquelchConfig();
}

std::uint8_t CmisSquelchSm::generateSquelchDisabledMap( Xcvr::SquelchConfig const & config ) const {
   CmisSmTrace t( "U8 Moduvar::CmisSquelchSm::generateSquelchDisabledMap(Xcvr::SquelchConfig)",
                  name(), 5 );
   if ( !config.moduleDefault ) {
      return static_cast< std::uint8_t >( ( config.autoSquelchEnabled ? 1 : 0 ) - 1 );
   }
   auto const st = xcvrStatus();
   unsigned const n = st ? std::min< unsigned >( st->capabilities().maxChannels, 8 ) : 0;
   std::uint8_t map = 0;
   for ( unsigned lane = 0; lane < n; ++lane ) {
      if ( !st->defaultRxAutoSquelch( static_cast< Xcvr::LaneId >( lane ) ).value_or( false ) ) {
         map = static_cast< std::uint8_t >( map | ( 1u << lane ) );
      }
   }
   return map;
}

void CmisSquelchSm::updateSquelchConfig() {
   CmisSmTrace t( "void Moduvar::CmisSquelchSm::updateSquelchConfig()", name(), 5 );
   auto * c = ctrlSm();
   outstandingRequestIs( request_ );
   clearSmbusRequest( request_ );
   auto const reg = eepromParser()->rxAutoSquelchDisable();
   rxAutoSquelchDisabledMap_ = generateSquelchDisabledMap( rxAutoSquelchConfig_ );
   c->qWriteUpperPage( request_, reg, rxAutoSquelchDisabledMap_ );
   VTRACE( moduvarSmTrace(), 2, "{} called from {} apply target rxAutoSquelchDisable map {}", name(),
           c->activeSm() ? toString( c->activeSm()->type() ) : std::string_view( "none" ),
           static_cast< unsigned >( rxAutoSquelchDisabledMap_ ) );
   doStartSmbusRequest( request_ );
}

void CmisSquelchSm::handleSquelchConfigRequest() {
   CmisSmTrace t( "void Moduvar::CmisSquelchSm::handleSquelchConfigRequest()", name(), 5 );
   auto const & r = outstandingRequest();
   if ( !r ) return;
   auto const status = r->status();
   VTRACE( moduvarSmTrace(), 7, "{} Smbus status: {}", name(), status );
   auto * c = ctrlSm();
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      c->processSmbusSuccess();
      if ( auto const st = xcvrStatus() ) {
         unsigned const n = std::min< unsigned >( st->capabilities().maxChannels, 8 );
         for ( unsigned lane = 0; lane < n; ++lane ) {
            st->currentRxAutoSquelchIs( static_cast< Xcvr::LaneId >( lane ),
                                        !( rxAutoSquelchDisabledMap_ & ( 1u << lane ) ) );
         }
      }
      exit();
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      if ( c->processSmbusFailure() ) {
         timeMinIs( Vyr::System::currentTime() + c->smbusRetryInterval() );
         c->eventNotificationMaskedIs( false );
      } else {
         exit();
      }
   }
}

void CmisSquelchSm::handleTimeout() {
   CmisSmTrace t( "virtual void Moduvar::CmisSquelchSm::handleTimeout()", name(), 5 );
   VANTREL_ASSERT( outstandingRequest() && outstandingRequest().ptr() == request_.ptr(),
                   "outstandingRequest NULL in CmisSquelchSm" );
   updateSquelchConfig();
}

void CmisSquelchSm::exit() {
   CmisSmTrace t( "virtual void Moduvar::CmisSquelchSm::exit()", name(), 5 );
   timeMinIs( Vyr::never );
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
   complete();
}

void CmisSquelchSm::stopChecks() const {
   VANTREL_ASSERT( outstandingRequest(), "NULL outstandingRequest in stop()" );
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
}

} // namespace Moduvar
