// The media-type override machine.
#include "Vantrel/cmis/OsfpMediaTypeOverrideSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::mediaTypeOverrideSm,
                                    []( OsfpSubSmArgs const & a ) {
                                       return Vyr::Ptr< OsfpBaseSm >(
                                          OsfpMediaTypeOverrideSmIs( a.ocsd, a.ctrlSm ) );
                                    } );
} // namespace

OsfpMediaTypeOverrideSm::OsfpMediaTypeOverrideSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                  OsfpCtrlSm * ctrlSm )
      : OsfpBaseSm( ocsd, ctrlSm ) {
   if ( ctrlSm ) ctrlSm->eventNotificationMaskedIs( true );
   typeIs( OsfpOperSmType::mediaTypeOverrideSm );
}

Vyr::Ptr< OsfpMediaTypeOverrideSm > OsfpMediaTypeOverrideSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm ) {
   auto m = Vyr::make< OsfpMediaTypeOverrideSm >( ocsd, ctrlSm );
   m->hasNotificationActiveIs( true );
   return m;
}

void OsfpMediaTypeOverrideSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const r = ocsd();
   VANTREL_ASSERT( r && r->xcvrStatus(), "xcvrStatus()" );
   auto const st = r->xcvrStatus();
   auto const cli = r->cmisConfigCli();
   // The status keeps the override by its name (empty: none).
   auto const forced = cli ? cli->overrideMediaType() : Xcvr::MediaType::mediaTypeUnknown;
   std::string const wanted =
      forced == Xcvr::MediaType::mediaTypeUnknown ? std::string() : std::string( toString( forced ) );
   bool const reload = r->relluReloadUnderway();
   char const * const fn = __PRETTY_FUNCTION__;
   VTRACE( moduvarSmTrace(), 0,
           "{} {} relluReloadUnderway: {}, override mediaType from {} to {}",
           Vyr::functionSignature( fn ),
           name(), reload, st->overrideMediaType(), wanted );
   ctrlSm()->operDel( Oper::mediaTypeChange );
   st->overrideMediaTypeIs( wanted );
   if ( reload ) {
      VTRACE( moduvarSmTrace(), 7, "{} RELLU underway, transitioning without reset", name() );
      ctrlSm()->transition();
      return;
   }
   exit();
}

void OsfpMediaTypeOverrideSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = ocsd()->xcvrStatus();
   st->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   ctrlSm()->operIs( Oper::modulePresenceChange, true );
   st->presenceChangesIs( st->presenceChanges() + 1 );
   st->lastPresenceChangeIs( Vyr::System::currentTime() );
   st->generationIdIs( st->generationId() + 1 );
   ctrlSm()->transition();
}

void OsfpMediaTypeOverrideSm::handleEvent() {
   VANTREL_ASSERT( false, "Event notifications are masked for Media type override Sm" );
}

} // namespace Moduvar
