#include "Vantrel/cmis/CmisSmbusRequestHelper.h"

namespace Moduvar {

CmisSmbusRequestHelper::CmisSmbusRequestHelper(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const > const & config )
      : xcvrStatus_( xcvrStatus ), xcvrConfig_( xcvrConfig ), config_( config ) {}

Vyr::Ptr< CmisSmbusRequestHelper > CmisSmbusRequestHelper::CmisSmbusRequestHelperIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const > const & config ) {
   auto h = Vyr::make< CmisSmbusRequestHelper >( xcvrStatus, xcvrConfig, config );
   h->hasNotificationActiveIs( true );
   return h;
}

std::optional< Vyr::Seconds > CmisSmbusRequestHelper::overrideWriteDelay(
   OsfpOperSmType type ) const {
   // Without a parameter record or an access descriptor there is nothing to
   // compare: the access layer's own delay stands.
   auto const param = xcvrConfig_ ? xcvrConfig_->param() : nullptr;
   auto const desc = config_ ? config_->ubokDesc() : nullptr;
   if ( !param || !desc ) return std::nullopt;
   // A coherent ZR module, as the media-type detection found it.
   bool const zr = xcvrStatus_ && xcvrStatus_->opticalDetect() == 2;
   std::uint32_t picked = param->writeDelayMs();
   if ( zr ) {
      bool const diagOrCdb = type == OsfpOperSmType::diagSm || type == OsfpOperSmType::cdbManagerSm;
      picked = diagOrCdb ? param->writeDelayZrDiagCdbMs() : param->writeDelayZrMs();
   }
   if ( desc->writeDelayMs() > picked ) return picked * 0.001;
   return std::nullopt;
}
} // namespace Moduvar
