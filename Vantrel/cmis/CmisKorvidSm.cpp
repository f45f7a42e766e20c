#include "Vantrel/cmis/CmisKorvidSm.h"

#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/status/XcvrUtil.h"

namespace Moduvar {

namespace {
using Oper = OsfpOper::OsfpOperation;

OsfpSubSmRegistrar const registrar( OsfpOperSmType::korvidSm, []( OsfpSubSmArgs const & a ) {
   return Vyr::Ptr< OsfpBaseSm >( CmisKorvidSm::CmisKorvidSmIs( a.ocsd, a.ctrlSm ) );
} );
} // namespace

CmisKorvidSm::CmisKorvidSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm )
      : OsfpBaseSm( ocsd, ctrlSm ) {
   typeIs( OsfpOperSmType::korvidSm );
}

Vyr::Ptr< CmisKorvidSm > CmisKorvidSm::CmisKorvidSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                       OsfpCtrlSm * ctrlSm ) {
   auto sm = Vyr::make< CmisKorvidSm >( ocsd, ctrlSm );
   sm->hasNotificationActiveIs( true );
   return sm;
}

Vyr::Ptr< CmisKorvidSm > cmisKorvidSmFactory( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                              OsfpCtrlSm * ctrlSm ) {
   return CmisKorvidSm::CmisKorvidSmIs( ocsd, ctrlSm );
}

void CmisKorvidSm::enter() {
   CMIS_SM_TRACE( name() );
   ctrlSm()->operDel( Oper::korvid );
   auto const record = ocsd();
   auto const status = record->xcvrStatus();
   auto const config = record->xcvrConfig();
   if ( status ) status->warmIs( true );
   if ( config && !config->korvidSupported() ) {
      auto const cause = record->xcvrDisableCause();
      for ( auto const & [ lane, intf ] : config->intfNameMap() ) {
         VTRACE( moduvarSmTrace(), 7, "Errdisabling name:{} Korvid not supported", intf );
         if ( cause ) cause->intfStatusIs( intf, Vyr::System::currentTime() );
      }
      Xcvr::VendorInfo const vendor = status ? status->vendorInfo() : Xcvr::VendorInfo();
      Vyr::log( XcvrLog::TRANSCEIVER_INCOMPATIBLE, status ? status->name() : name(),
                status ? status->mediaType() : std::string(),
                cleanupString( vendor.vendorName.c_str() ), cleanupString( vendor.vendorPn.c_str() ),
                cleanupString( vendor.vendorSn.c_str() ) );
   }
   if ( auto const pins = record->configRt() ) pins->lowPowerIs( false );
}

void CmisKorvidSm::handleEvent() {
   CMIS_SM_TRACE( name() );
   auto * const c = ctrlSm();
   for ( auto op : { Oper::modulePresenceChange, Oper::mediaTypeChange, Oper::faulty } ) {
      if ( c->hasOper( op ) ) {
         exit();
         return;
      }
   }
   for ( auto op : { Oper::idpromDump, Oper::diag, Oper::diagPlus } ) {
      if ( c->hasOper( op ) ) {
         // The request runs first (smaller value); the family's resting
         // state resumes after it.
         c->operIs( Oper::korvid, true );
         exit();
         return;
      }
   }
}

void CmisKorvidSm::exit() {
   CMIS_SM_TRACE( name() );
   auto const record = ocsd();
   auto const config = record ? record->xcvrConfig() : nullptr;
   if ( config && !config->korvidSupported() ) {
      auto const cause = record->xcvrDisableCause();
      for ( auto const & [ lane, intf ] : config->intfNameMap() ) {
         VTRACE( moduvarSmTrace(), 7, "Removing Korvid errdisable name:{}", intf );
         if ( cause ) cause->intfStatusDel( intf );
      }
   }
   ctrlSm()->transition();
}

} // namespace Moduvar
