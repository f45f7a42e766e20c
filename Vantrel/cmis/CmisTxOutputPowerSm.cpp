// The transmitter output power machine.
#include "Vantrel/cmis/CmisTxOutputPowerSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

namespace {
constexpr char const * underParentCondition =
   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_ || "
   "ctrlSm()->activeSm()->type() == OsfpOperSmType::txConfigSm_";
}

CmisTxOutputPowerSm::CmisTxOutputPowerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                          OsfpCtrlSm * ctrlSm,
                                          Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisConfigChildSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::txOutputPowerSm );
   if ( auto const st = xcvrStatus() ) {
      eepromManager_ = cmisEepromManagerFactory( st->name(), st->xcvrType(), st->rawEeprom(),
                                                 st->eepromContents() );
   }
}

Vyr::Ptr< CmisTxOutputPowerSm > CmisTxOutputPowerSm::CmisTxOutputPowerSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto m = Vyr::make< CmisTxOutputPowerSm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< Xcvr::CmisStatus > CmisTxOutputPowerSm::xcvrStatus() const {
   auto const o = ocsd();
   return o ? o->xcvrStatus() : nullptr;
}

Vyr::Ptr< CmisCliConfig > CmisTxOutputPowerSm::cmisConfigCli() const {
   auto const o = ocsd();
   return o ? o->cmisConfigCli() : nullptr;
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > CmisTxOutputPowerSm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser() : nullptr;
}

bool CmisTxOutputPowerSm::underParent() const {
   return activeSmIs( OsfpOperSmType::configSm ) || activeSmIs( OsfpOperSmType::txConfigSm );
}

void CmisTxOutputPowerSm::enter() {
   CmisSmTrace t( "virtual void Moduvar::CmisTxOutputPowerSm::enter()", name(), 5 );
   ctrlSm()->operDel( Oper::txOutputPowerChange );
   auto const st = xcvrStatus();
   if ( st && st->overheating() ) {
      VTRACE( moduvarSmTrace(), 2, "{} leave txOutputPowerSm because overheating", name() );
      exit();
      return;
   }
   if ( auto const cli = cmisConfigCli() ) txPowerCliConfig_ = cli->cmisPrgOutputPowerCliConfig();
   if ( !txPowerCliConfig_.valid || !eepromParser() ) {
      VTRACE( moduvarSmTrace(), 2, "{} Power Cli Config is invalid ", name() );
      exit();
      return;
   }
   ctrlSm()->cmisSmbusTraceEnableIs( true );
   updateTxPowerConfig();
}

void CmisTxOutputPowerSm::updateTxPowerConfig() {
   CmisSmTrace t( "void Moduvar::CmisTxOutputPowerSm::updateTxPowerConfig()", name(), 5 );
   auto * c = ctrlSm();
   outstandingRequestIs( request_ );
   clearSmbusRequest( request_ );
   auto const reg = eepromParser()->targetOutputPower().value( 0 );
   auto const u = static_cast< std::uint16_t >( txPowerCliConfig_.targetPower );
   txPowerStrLocal_ = Pelin::Bytes{ static_cast< std::uint8_t >( u >> 8 ), static_cast< std::uint8_t >( u ) };
   c->qBlockWriteUpperPage( request_, reg, txPowerStrLocal_, reg.size() );
   VTRACE( moduvarSmTrace(), 2, "{} called from {} apply target tx power 0x{:x}", name(),
           c->activeSm() ? toString( c->activeSm()->type() ) : std::string_view( "none" ), u );
   doStartSmbusRequest( request_ );
}

void CmisTxOutputPowerSm::handleTxOutputPowerRequest() {
   CmisSmTrace t( "void Moduvar::CmisTxOutputPowerSm::handleTxOutputPowerRequest()", name(), 5 );
   auto const & r = outstandingRequest();
   if ( !r ) return;
   auto const status = r->status();
   VTRACE( moduvarSmTrace(), 7, "{} Smbus status: {}", name(), status );
   auto * c = ctrlSm();
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      c->processSmbusSuccess();
      auto const st = xcvrStatus();
      if ( st ) {
         if ( auto e = st->prgOutputPowerStatus( 0 ) ) {
            e->configuredPower =
               Xcvr::decodeEnhancedDomPower( static_cast< std::int16_t >( txPowerCliConfig_.targetPower ) );
            e->applied = true;
            st->prgOutputPowerStatusIs( 0, *e );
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

void CmisTxOutputPowerSm::handleTimeout() {
   CmisSmTrace t( "virtual void Moduvar::CmisTxOutputPowerSm::handleTimeout()", name(), 5 );
   VANTREL_ASSERT( outstandingRequest() && outstandingRequest().ptr() == request_.ptr(),
                   "outstandingRequest NULL in CmisTxOutputPowerSm" );
   updateTxPowerConfig();
}

void CmisTxOutputPowerSm::exit() {
   CmisSmTrace t( "virtual void Moduvar::CmisTxOutputPowerSm::exit()", name(), 5 );
   timeMinIs( Vyr::never );
   VANTREL_ASSERT( underParent(), underParentCondition );
   complete();
}

void CmisTxOutputPowerSm::stopChecks() const {
   VANTREL_ASSERT( outstandingRequest(), "NULL outstandingRequest in stop()" );
   VANTREL_ASSERT( underParent(), underParentCondition );
}

} // namespace Moduvar
