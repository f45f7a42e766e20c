#include "Vantrel/cmis/CmisCliFirmwareManagementSanitizerSm.h"

#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"

#include <optional>

namespace Moduvar {

using Result = Xcvr::CmisFwCliSanitizerResult;

namespace {
std::optional< bool > & cdbFeaturesToggle() {
   static std::optional< bool > t;
   return t;
}
} // namespace

bool CmisCliFirmwareManagementSanitizerSm::cdbFeaturesToggleEnabled() {
   auto & t = cdbFeaturesToggle();
   if ( !t ) t = Xcvr::getToggleState( "CmisCdbFeatures", "Xcvr.json", true );
   return *t;
}

void CmisCliFirmwareManagementSanitizerSm::cdbFeaturesToggleForget() { cdbFeaturesToggle().reset(); }

CmisCliFirmwareManagementSanitizerSm::CmisCliFirmwareManagementSanitizerSm(
   Xcvr::CmisFwManagementRequest const & fwCliRequest, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & cmisCdbCapabilitiesDir,
   Vyr::Ptr< Xcvr::CmisFwStatusDir > const & cmisFwStatusDir, Vyr::Ptr< CmisCliConfig > const & cmisConfigCli )
      : fwCliRequest_( fwCliRequest ), xcvrStatus_( xcvrStatus ), cmisCdbCapabilitiesDir_( cmisCdbCapabilitiesDir ),
        cmisFwStatusDir_( cmisFwStatusDir ), cmisConfigCli_( cmisConfigCli ) {}

Vyr::Ptr< CmisCliFirmwareManagementSanitizerSm >
CmisCliFirmwareManagementSanitizerSm::CmisCliFirmwareManagementSanitizerSmIs(
   Xcvr::CmisFwManagementRequest const & fwCliRequest, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & cmisCdbCapabilitiesDir,
   Vyr::Ptr< Xcvr::CmisFwStatusDir > const & cmisFwStatusDir, Vyr::Ptr< CmisCliConfig > const & cmisConfigCli ) {
   auto s = Vyr::make< CmisCliFirmwareManagementSanitizerSm >( fwCliRequest, xcvrStatus, cmisCdbCapabilitiesDir,
                                                               cmisFwStatusDir, cmisConfigCli );
   s->hasNotificationActiveIs( true );
   return s;
}

void CmisCliFirmwareManagementSanitizerSm::writeFirmwareCliSanitizerStatus( Result result ) {
   if ( !cmisFwStatusDir_ ) return;
   auto const fw = Vyr::ptrCast< Xcvr::CmisFwStatus >( cmisFwStatusDir_->entityPtr( name() ) );
   if ( !fw ) return;
   auto s = fw->firmwareCliSanitizerStatus();
   if ( !s ) s = fw->firmwareCliSanitizerStatusIs( fw->name() );
   s->cmisFwCliSanitizerResultIs( result );
   s->lastSanitizerResultTimestampIs( Vyr::System::currentTime() );
}

void CmisCliFirmwareManagementSanitizerSm::handleFwManagementConfig() {
   CMIS_SM_TRACE( name() );
   auto const & req = fwCliRequest_;
   auto const n = name();
   auto ignored = [ & ]( std::string_view why ) {
      VTRACE( moduvarSmTrace(), 5, "{} firmware request ignored: {}", n, why );
   };
   if ( req.requestType == 0 ) return ignored( "no request type was specified" );
   auto const caps = cmisCdbCapabilitiesDir_
                        ? Vyr::ptrCast< Xcvr::CmisCdbCapabilities const >( cmisCdbCapabilitiesDir_->entityPtr( n ) )
                        : Vyr::Ptr< Xcvr::CmisCdbCapabilities const >();
   auto const fw = cmisFwStatusDir_ ? Vyr::ptrCast< Xcvr::CmisFwStatus >( cmisFwStatusDir_->entityPtr( n ) )
                                    : Vyr::Ptr< Xcvr::CmisFwStatus >();
   if ( !caps || !fw ) return ignored( "capabilities and status objects weren't created yet" );
   if ( caps->cdbInstancesSupported() != 1 && caps->cdbInstancesSupported() != 2 ) {
      ignored( "CDB is not supported" );
      return writeFirmwareCliSanitizerStatus( Result::sanitizerRequestNotSupported );
   }
   auto const initial = fw->initialRead();
   auto const fwCaps = fw->firmwareCapabilities();
   if ( !initial || !fwCaps || !initial->done() ) {
      ignored( "the initial read of CDB and firmware capabilities was not done" );
      return writeFirmwareCliSanitizerStatus( Result::sanitizerInitialReadNotDone );
   }
   if ( req.requestType == 4 && !fwCaps->abortCommandSupported() ) {
      ignored( "firmware update abort command is not supported" );
      return writeFirmwareCliSanitizerStatus( Result::sanitizerAbortNotSupported );
   }
   if ( req.requestType >= 1 && req.requestType <= 3 && !fwCaps->writeAccessSupported() ) {
      VTRACE( moduvarSmTrace(), 5,
              "{} firmware request ignored: {} is not supported because firmware write access is not supported", n,
              req.requestType );
      return writeFirmwareCliSanitizerStatus( Result::sanitizerRequestNotSupported );
   }
   if ( cmisConfigCli_ && req == cmisConfigCli_->fwManagementConfig() ) {
      VTRACE( moduvarSmTrace(), 5, "{} firmware request ignored: same request was received again {}", n,
              xcvrStatus_ ? toString( xcvrStatus_->presence() ) : std::string_view() );
      return;
   }
   if ( auto const last = fw->requestStatus(); last && last->processed() ) {
      if ( last->timestamp() > req.timestamp ) {
         return ignored( "Cli request was timestamped earlier than the most recent processed request" );
      }
      if ( last->state() == 1 ) {
         if ( req.requestType == 4 ) {
            VTRACE( moduvarSmTrace(), 5,
                    "{} firmware request accepted: abort command issued while another request is in progress", n );
         } else {
            ignored( "another request is in progress" );
            return writeFirmwareCliSanitizerStatus( Result::sanitizerRequestInProgress );
         }
      }
   }
   VTRACE( moduvarSmTrace(), 5, "{} firmware request ({}) accepted: all sanitize checks passed", n,
           req.requestType );
   writeFirmwareCliSanitizerStatus( Result::sanitizerRequestAccepted );
   if ( cmisConfigCli_ ) cmisConfigCli_->fwManagementConfigIs( req );
}

// ---------------------------------------------------------------- the frame's side

void CmisCliConfigSanitizer::handleFwManagementConfig() {
   CMIS_SM_TRACE( name() );
   bool const present = modulePresent();
   if ( !started_ || !present ) {
      VTRACE( moduvarSmTrace(), 5, "{} firmware request ignored: sanitizerSm started {}, xcvr present {}", name(),
              started_, present );
      return;
   }
   // A coherent ZR module is run through CDB whatever the toggle says.
   if ( !CmisCliFirmwareManagementSanitizerSm::cdbFeaturesToggleEnabled() && xcvrStatus_->opticalDetect() != 2 ) {
      VTRACE( moduvarSmTrace(), 5, "{} firmware request ignored: CDB features are not enabled", name() );
      return;
   }
   if ( !xcvrCmisCdbCli_ ) return;
   auto const child = cmisCliFirmwareManagementSanitizerSmIs( xcvrCmisCdbCli_->fwManagementRequest(), xcvrStatus_,
                                                              cmisCdbCapabilitiesDir_, cmisFwStatusDir_,
                                                              cmisConfigCli_ );
   child->handleFwManagementConfig();
}

Vyr::Ptr< CmisCliFirmwareManagementSanitizerSm > CmisCliConfigSanitizer::cmisCliFirmwareManagementSanitizerSmIs(
   Xcvr::CmisFwManagementRequest const & req, Vyr::Ptr< Xcvr::CmisStatus > const & st,
   Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & caps, Vyr::Ptr< Xcvr::CmisFwStatusDir > const & fw,
   Vyr::Ptr< CmisCliConfig > const & cli ) {
   if ( firmwareSm_ && firmwareSm_->fwCliRequest() == req &&
        std::tie( std::get< 1 >( firmwareSm_->inputs() ), std::get< 2 >( firmwareSm_->inputs() ),
                  std::get< 3 >( firmwareSm_->inputs() ), std::get< 4 >( firmwareSm_->inputs() ) ) ==
           std::tie( st, caps, fw, cli ) ) {
      return firmwareSm_;
   }
   cmisCliFirmwareManagementSanitizerSmDel();
   firmwareSm_ = CmisCliFirmwareManagementSanitizerSm::CmisCliFirmwareManagementSanitizerSmIs( req, st, caps, fw, cli );
   return firmwareSm_;
}

Vyr::Ptr< CmisCliFirmwareManagementSanitizerSm > CmisCliConfigSanitizer::cmisCliFirmwareManagementSanitizerSmDel() {
   auto old = firmwareSm_;
   if ( old ) {
      old->vyrDoZombieReactors( true );
      old->hasNotificationActiveIs( false );
   }
   firmwareSm_ = nullptr;
   return old;
}

} // namespace Moduvar
