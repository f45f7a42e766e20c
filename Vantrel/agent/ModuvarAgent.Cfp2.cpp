// The root's CFP2 slots: each slot's run-time configuration and CFP2
// controller, following its input configuration and hardware status.
#include "Vantrel/agent/ModuvarAgent.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "ModuvarSm" );

} // namespace

// ---------------------------------------------------------------- CFP2 slots
// The slot's run-time configuration and CFP2 controller follow its input
// configuration and hardware status: made when both carry the same
// generation, the controller removed for a new generation (the run-time
// configuration stays) and both removed with the input configuration.
void ModuvarAgentSm::handleCfp2Slot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->cfp2ControllerConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing cfp2 {}", slot );
      doRetire( cfp2CtrlSmDel( slot ) );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->cfp2ControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding cfp2 {}", slot );
   auto sts = h_.moduvarStatusDir ? h_.moduvarStatusDir->cfp2ControllerStatus( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus >();
   auto pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::Cfp2NewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                              : Vyr::Ptr< Xcvr::Cfp2NewStatus >();
   auto pC = Vyr::ptrCast< Xcvr::Cfp2Config const >( h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) );
   // Both come from the platform's configuration: a slot without them is
   // refused with a trace, never the end of the agent.
   if ( !( pC && pS ) ) {
      VTRACE( tr, 0, "handleCfp2: {} has no CFP2 transceiver {}; no controller", slot,
              pC ? "status" : "configuration" );
      return;
   }
   if ( !sts || sts->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleCfp2: removing stale cfp2CtrlSm for {}", slot );
      doRetire( cfp2CtrlSmDel( slot ) );
      return;
   }
   if ( !h_.moduvarConfigRt ) return;
   auto cfgRt = h_.moduvarConfigRt->cfp2ControllerConfigIs( slot );
   cfgRt->generationIdIs( cfg->generationId() );
   if ( cfp2CtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleCfp2: cfp2CtrlSm already present for {}", slot );
      return;
   }
   auto desc = cfg->ubokDesc();
   auto access = desc ? desc->ubok() : Vyr::Ptr< Hardware::UbokAccess >();
   Cfp2CtrlSmHandles hs{ sts,
                         cfg,
                         cfgRt,
                         access ? access->newRequest() : Vyr::Ptr< Hardware::UbokRequest >(),
                         Vyr::activityManager().clock,
                         h_.entityManager,
                         pS,
                         pC,
                         h_.ethIntfStatusDir,
                         h_.ethIntfConfigDir,
                         h_.intfXcvrStatusDir,
                         h_.xgc,
                         h_.xcvrDisableCause,
                         h_.capabilitiesDir,
                         h_.phyAutonegStatusDir,
                         h_.gpoDir,
                         h_.phyCliConfigDir,
                         h_.phyCoherentStatusDir,
                         h_.xcvrEthPhyIntfSeqStatusCbDir,
                         h_.xcvrMisconfiguredCause,
                         h_.perfMonSmConfigDir,
                         h_.perfMonSmStatusDir };
   if ( !hs.mdioRequest ) {
      VTRACE( tr, 0, "handleCfp2: {} has no MDIO access; no controller", slot );
      return;
   }
   auto sm = cfp2CtrlSmIs( std::move( hs ) );
   auto it = pC->intfNameMap().find( 0 );
   if ( auto cli = qsfpConfigCli( it == pC->intfNameMap().end() ? std::string() : it->second ) ) {
      sm->xcvrConfigCliIs( cli );
   }
   VTRACE( tr, 5, "cfp2 Added: {}", slot );
}

} // namespace Moduvar
