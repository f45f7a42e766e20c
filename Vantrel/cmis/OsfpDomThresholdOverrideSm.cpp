// The DOM threshold override machine.
#include "Vantrel/cmis/OsfpDomThresholdOverrideSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::domThresholdOverrideSm,
                                    []( OsfpSubSmArgs const & a ) {
                                       return Vyr::Ptr< OsfpBaseSm >(
                                          OsfpDomThresholdOverrideSmIs( a.ocsd, a.ctrlSm ) );
                                    } );
} // namespace

OsfpDomThresholdOverrideSm::OsfpDomThresholdOverrideSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                        OsfpCtrlSm * ctrlSm )
      : OsfpBaseSm( ocsd, ctrlSm ) {
   // What enter() publishes wakes the status watchers; nothing they queue is
   // this machine's to see.
   if ( ctrlSm ) ctrlSm->eventNotificationMaskedIs( true );
   typeIs( OsfpOperSmType::domThresholdOverrideSm );
}

Vyr::Ptr< OsfpDomThresholdOverrideSm > OsfpDomThresholdOverrideSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm ) {
   auto m = Vyr::make< OsfpDomThresholdOverrideSm >( ocsd, ctrlSm );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< Xcvr::CmisStatus > OsfpDomThresholdOverrideSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : nullptr;
}

Vyr::Ptr< CmisCliConfig > OsfpDomThresholdOverrideSm::cmisConfigCli() const {
   auto const r = ocsd();
   return r ? r->cmisConfigCli() : nullptr;
}

void OsfpDomThresholdOverrideSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   ctrlSm()->operDel( Oper::domThresholdChange );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   auto const cli = cmisConfigCli();
   Xcvr::DomThresholdOverride const * data =
      cli && cli->domThresholdOverrideEnabled() ? cli->domThresholdOverrideData().ptr() : nullptr;
   if ( cli && cli->domThresholdOverrideEnabled() && !data ) {
      // An override without values overrides nothing.
      VTRACE( moduvarSmTrace(), 0, "{} DOM threshold override enabled without thresholds; "
              "module thresholds in force", name() );
   }
   if ( data ) {
      auto thresholds = st->detectedDomThreshold();
      thresholds.txPower = data->txPower();
      thresholds.rxPower = data->rxPower();
      VTRACE( moduvarSmTrace(), 2, "{} DOM threshold override: tx power {} {} {} {} dBm, rx power "
              "{} {} {} {} dBm", name(), thresholds.txPower.highAlarm,
              thresholds.txPower.lowAlarm, thresholds.txPower.highWarn,
              thresholds.txPower.lowWarn, thresholds.rxPower.highAlarm,
              thresholds.rxPower.lowAlarm, thresholds.rxPower.highWarn,
              thresholds.rxPower.lowWarn );
      st->overrideDomThresholdIs( thresholds );
      st->domThresholdOverriddenIs( true );
   } else {
      VTRACE( moduvarSmTrace(), 2, "{} DOM threshold override off", name() );
      st->overrideDomThresholdIs( Xcvr::XcvrDomThreshold::unset() );
      st->domThresholdOverriddenIs( false );
   }
   exit();
}

void OsfpDomThresholdOverrideSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   ctrlSm()->transition();
}

void OsfpDomThresholdOverrideSm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( 0, "Event notifications are masked for DOM threshold override Sm" );
}

} // namespace Moduvar
