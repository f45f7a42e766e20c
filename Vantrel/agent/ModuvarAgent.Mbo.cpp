// The root's mid-board slots: each slot's run-time configuration and
// controller, following its input configuration and hardware status.
#include "Vantrel/agent/ModuvarAgent.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "ModuvarSm" );

} // namespace

// ---------------------------------------------------------------- mid-board slots
// The slot's run-time configuration and controller follow its input
// configuration and hardware status as a QSFP slot's do; the run-time
// configuration takes the input generation on every matching pass, and a
// hitless start changes nothing here.
void ModuvarAgentSm::handleMboSlot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->mboControllerConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::MboControllerConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing mbo {}", slot );
      doRetire( mboCtrlSmDel( slot ) );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->mboControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding mbo {}", slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->mboControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::MboControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleMbo: removing stale mboCtrlSm for {}", slot );
      doRetire( mboCtrlSmDel( slot ) );
      return;
   }
   if ( !h_.moduvarConfigRt ) return;
   auto cfgRt = h_.moduvarConfigRt->mboControllerConfigIs( slot );
   cfgRt->generationIdIs( cfg->generationId() );
   if ( mboCtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleMbo: mboCtrlSm already present for {}", slot );
      return;
   }
   Vyr::Ptr< Hardware::UbokRequest > request;
   if ( auto desc = cfg->ubokDesc() ) {
      if ( auto ubok = desc->ubok() ) request = ubok->newRequest();
   }
   mboCtrlSm_[ slot ] = MboCtrlSm::MboCtrlSmIs( st, cfg, cfgRt, request, Vyr::activityManager().clock,
                                                h_.xcvrStatusDir, h_.xcvrConfigDir, h_.xcvrLaneConfigDir,
                                                h_.moduvarConfigDir );
   VTRACE( tr, 5, "mbo Added: {}", slot );
}

Vyr::Ptr< MboCtrlSm > ModuvarAgentSm::mboCtrlSmDel( std::string const & slot ) {
   auto it = mboCtrlSm_.find( slot );
   if ( it == mboCtrlSm_.end() ) return {};
   auto sm = it->second;
   mboCtrlSm_.erase( it );
   sm->vyrDoZombieReactors( true );
   sm->hasNotificationActiveIs( false );
   return sm;
}

} // namespace Moduvar
