// The vendor initial configuration machine.
#include "Vantrel/cmis/OsfpVendorConfigHelper.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Hardware::UbokRequest;

OsfpVendorConfigSm::OsfpVendorConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                        OsfpCtrlSm * ctrlSm,
                                        Vyr::Ptr< UbokRequest > const & request )
      : CmisConfigChildSm( ocsd, ctrlSm ), request_( request ) {
   auto const st = xcvrStatus();
   if ( st && ctrlSm ) {
      eepromManager_ = cmisEepromManagerFactory( st->name(), st->xcvrType(), ctrlSm->rawEeprom(),
                                                 ctrlSm->parsedEeprom() );
   }
}

Vyr::Ptr< OsfpVendorConfigSm > OsfpVendorConfigSm::OsfpVendorConfigSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< UbokRequest > const & request ) {
   auto m = Vyr::make< OsfpVendorConfigSm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< Xcvr::CmisStatus > OsfpVendorConfigSm::xcvrStatus() const {
   auto const o = ocsd();
   return o ? o->xcvrStatus() : nullptr;
}

bool OsfpVendorConfigSm::isQuenbyOptics( std::string partNumber ) {
   auto const end = partNumber.find_last_not_of( " \n\r\t" );
   partNumber.erase( end == std::string::npos ? 0 : end + 1 );
   for ( auto pn : quenbyOpticsPartNumbers ) {
      if ( partNumber == pn ) return true;
   }
   return false;
}

void OsfpVendorConfigSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   issue();
}

void OsfpVendorConfigSm::issue() {
   VANTREL_ASSERT( request_, "initConfigRequest()" );
   clearSmbusRequest( request_ );
   outstandingRequestIs( request_ );
   maybeAcacia400GZrInitConfig();
   maybeWriteQuenbyOpticsReservedReg();
   if ( request_->ops().empty() ) {
      exit();
      return;
   }
   // No masking here: the configuration machine's earlier steps decide it.
   request_->stateIs( UbokRequest::started );
}

void OsfpVendorConfigSm::maybeAcacia400GZrInitConfig() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const * parser = eepromManager_ ? eepromManager_->eepromParser().ptr() : nullptr;
   auto const decoded = eepromManager_ ? eepromManager_->eepromContents() : nullptr;
   if ( !parser || !decoded || decoded->acacia400GZr() != 1 ) return;
   auto const st = xcvrStatus();
   if ( !st || !Xcvr::XcvrNewStatus::isTorlexModule( st->vendorInfo().vendorName ) ) return;
   VTRACE( moduvarSmTrace(), 2, "{} 400G-ZR Torlex-branded Acacia vendor config applied ", name() );
   ctrlSm()->qWriteUpperPage( request_, parser->acaciaVendorConfigRegAddr(),
                              mediaRxPowerAlarmTrigger );
}

void OsfpVendorConfigSm::maybeWriteQuenbyOpticsReservedReg() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
   auto const st = xcvrStatus();
   if ( !st ) return;
   std::string const pn = st->vendorInfo().vendorPn;
   if ( !isQuenbyOptics( pn ) ) return;
   VTRACE( moduvarSmTrace(), 2, "{} special optics found {} set reg232", name(), pn );
   ctrlSm()->qWriteUpperPage( request_, quenbyOpticsReservedReg, quenbyOpticsCode );
}

void OsfpVendorConfigSm::handleInitConfigRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ended_ ) return;
   // Failure: either a retry is prepared (the clock re-issues the writes)
   // or the base's fatal handling has ended the machine.
   if ( smbusRequestHelper() == UbokRequest::statusSuccess ) exit();
}

void OsfpVendorConfigSm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ended_ ) return;
   // A failed write the controller lets us retry: write again, as the other
   // configuration steps do, so the chain is never left waiting.
   issue();
}

void OsfpVendorConfigSm::stopChecks() const {
   VANTREL_ASSERT( outstandingRequest(), "NULL outstandingRequest in stop()" );
   CmisConfigChildSm::stopChecks();
}

void OsfpVendorConfigSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   timeMinIs( Vyr::never );
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
   if ( ended_ ) return;
   ended_ = true;
   complete();
}

} // namespace Moduvar
