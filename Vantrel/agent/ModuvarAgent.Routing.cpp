// What the root routes to its controllers: the CFP tuning configuration,
// an interface's command-line configuration, a port's line-system
// configuration and a CMIS slot's CDB request, each to the machines of
// the slot it belongs to.
#include "Vantrel/agent/ModuvarAgent.h"

#include "Vantrel/adapter/OsfpSwizzlerSm.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/status/XcvrUtil.h"
#include "Xcvr/IntfNames.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "ModuvarSm" );

using Xcvr::intfNamesOf;

} // namespace

// The CFP tuning configuration goes to the controllers of CFPX modules, and
// only while it belongs to the current input configuration.
void ModuvarAgentSm::handleCfpxTuneConfig() {
   if ( !initialized_ ) return;
   if ( !xcvrConfigReady() ) {
      VTRACE( tr, 7, "handleCfpxTuneConfig xcvrConfigDir not ready" );
      return;
   }
   auto const expected = h_.moduvarConfigDir ? h_.moduvarConfigDir->generationId() : 0;
   if ( !h_.cfpxTuneConfigDir ) {
      VTRACE( tr, 7, "handleCfpxTuneConfig cfpxTuneConfigDir not ready" );
      return;
   }
   if ( h_.cfpxTuneConfigDir->generationId() != expected ) {
      VTRACE( tr, 7, "handleCfpxTuneConfig cfpxTuneConfigDir->genId {} not ready. Expected {}",
              h_.cfpxTuneConfigDir->generationId(), expected );
      return;
   }
   VTRACE( tr, 7, "cfpxTuneConfigDir generationId valid {}", expected );
   for ( auto const & [ slot, sm ] : cfp2CtrlSm_ ) {
      auto const & st = sm->handles().xcvrStatus;
      // Every controller of a CFPX-capable slot holds the entry, so that a
      // CFPX module inserted later finds it; a module marked CFPX in another
      // slot gets it too.
      if ( !st || !( st->cfp2SlotCapabilities().cfpxSupported || st->cfpx() ) ) continue;
      VTRACE( tr, 7, "Update cfpxTuneConfigDir ptr for {}", sm->name() );
      sm->cfpxTuneConfigDirIs( h_.cfpxTuneConfigDir );
   }
}

// The command-line configuration of an interface reaches the QSFP controller
// whose slot starts with that interface.
std::string ModuvarAgentSm::sfpIntfName( std::string const & slot,
                                         Vyr::Ptr< Xcvr::SfpConfig const > const & c ) const {
   if ( c ) {
      if ( auto n = c->intfName( 0 ); n && !n->empty() ) return *n;
   }
   return slot;
}

// The interface an SFP module in a CMIS cage serves: the first one the
// cage's configuration lists (empty when it lists none).
std::string ModuvarAgentSm::cmisCageIntfName( std::string const & slot ) const {
   auto pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::CmisConfig const >(
                                   h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                              : Vyr::Ptr< Xcvr::CmisConfig const >();
   return pC && !pC->intfNameMap().empty() ? pC->intfNameMap().begin()->second : std::string();
}

std::string ModuvarAgentSm::sfpCtrlIntfName( std::string const & slot, SfpPlusCtrlSm const & sm ) const {
   if ( sm.handles().swizzled ) return cmisCageIntfName( slot );
   return sfpIntfName( slot, sm.handles().xcvrConfig );
}

std::string ModuvarAgentSm::xcvrNameOfIntf( std::string const & intf ) const {
   if ( !h_.xcvrConfigDir || intf.empty() ) return {};
   return h_.xcvrConfigDir->intfToXcvrName( Quilo::IntfId( intf ) ).value_or( std::string() );
}

// An interface's command-line configuration goes to the machines of the
// transceiver it starts, by the transceiver's type; the other interfaces of
// a transceiver route nothing. A removed entry is handed on as an empty
// handle, so that the machines let go of it.
void ModuvarAgentSm::handleXcvrConfigCli( std::string const & intf ) {
   if ( !initialized_ ) return;
   VTRACE( tr, 5, "xcvrConfigCli-intfName {}", intf );
   std::string const xcvr = xcvrNameOfIntf( intf );
   VTRACE( tr, 5, "xcvrConfigCli-xcvrName {}", xcvr );
   auto const cfg = h_.xcvrConfigDir ? h_.xcvrConfigDir->xcvrConfig( xcvr ).value_or( nullptr )
                                     : Vyr::Ptr< Xcvr::XcvrConfig >();
   if ( !cfg ) return;
   auto const names = intfNamesOf( *cfg );
   auto const lane0 = names.find( 0 );
   if ( ( lane0 == names.end() ? std::string() : lane0->second ) != intf ) return;
   auto const status = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::XcvrNewStatus >( h_.xcvrStatusDir->entityPtr( xcvr ) )
                                        : Vyr::Ptr< Xcvr::XcvrNewStatus >();
   if ( !status ) return;
   auto const cli = qsfpConfigCli( intf );
   auto const text = [ &cli ] { return cli ? cli->name() : std::string( "(none)" ); };
   auto const type = status->xcvrType();
   using T = Xcvr::XcvrType;
   if ( type == T::sfpPlus ) {
      if ( auto const sm = sfpPlusCtrlSm( xcvr ) ) {
         sm->xcvrConfigCliIs( cli );
      } else if ( auto const e = sfpEthtoolSm( xcvr ) ) {
         e->xcvrConfigCliIs( cli );
      }
   } else if ( type == T::qsfpPlus ) {
      if ( auto const sm = qsfpPlusCtrlSm( xcvr ) ) {
         VTRACE( tr, 5, "{} has a qsfpPlusCtrlSm, set xcvrConfigCli: {}", intf, text() );
         sm->xcvrConfigCliIs( cli );
         auto const qs = Vyr::ptrCast< Xcvr::QsfpNewStatus >( status );
         if ( qs && qs->adapterPresent() ) {
            if ( auto const & sw = sm->qsfpToSfpSwizzler() ) {
               if ( auto const & sfp = sw->sfpPlusCtrlSm() ) sfp->xcvrConfigCliIs( cli );
            }
         }
      }
      // The selector may choose the port's other machine, so it comes last.
      if ( auto const sel = qsfpPortControllerSelectorSm( xcvr ) ) {
         VTRACE( tr, 5, "{} has a qsfpPortControllerSelectorSm, set xcvrConfigCli: {}", intf, text() );
         sel->xcvrConfigCliIs( cli );
      }
   } else if ( type == T::cfp2 ) {
      if ( auto const sm = cfp2CtrlSm( xcvr ) ) sm->xcvrConfigCliIs( cli );
   } else if ( Xcvr::isCmisType( type ) ) {
      auto const ctrl = osfpCtrlSm( xcvr );
      if ( !ctrl ) return;
      if ( auto const r = ctrl->ocsd() ) r->xcvrConfigCliIs( cli );
      if ( auto const & san = ctrl->xcvrConfigCliSanitizerSm() ) san->xcvrConfigCliIs( cli );
      // A module of another form factor in the cage: its controller takes
      // the entry too, for as long as the adapter machine runs it.
      auto const cs = Vyr::ptrCast< Xcvr::CmisStatus >( status );
      auto const sw = Vyr::ptrCast< CmisSwizzlerSm >( ctrl->swizzlerSm() );
      if ( !cs || !cs->adapterPresent() || !sw ) return;
      if ( auto const & qs = cs->qsfpStatus() ) {
         // A QSFP module, run by the nested QSFP controller; an SFP module
         // behind a QSFP-to-SFP adapter in it by that one's SFP controller.
         auto const & o2q = sw->osfpToQsfpSwizzler();
         auto const & q = o2q ? o2q->qsfpPlusCtrlSm() : Vyr::Ptr< QsfpPlusCtrlSm >();
         if ( !q ) return;
         q->xcvrConfigCliIs( cli );
         if ( qs->adapterPresent() ) {
            if ( auto const & q2s = q->qsfpToSfpSwizzler() ) {
               if ( auto const & sfp = q2s->sfpPlusCtrlSm() ) sfp->xcvrConfigCliIs( cli );
            }
         }
      } else if ( cs->sfpStatus() ) {
         // An SFP module: the adapter creator's SFP controller, under the
         // slot's name.
         auto const creator = adapterCreatorSm( xcvr );
         if ( creator && creator->currentAdaptedXcvrType() == T::sfpPlus ) {
            if ( auto const sfp = sfpPlusCtrlSm( xcvr ) ) sfp->xcvrConfigCliIs( cli );
         }
      }
   } else {
      VTRACE( tr, 5, "Xcvr with xcvrType {} in handleXcvrConfigCli()", toString( type ) );
   }
}

Vyr::Ptr< Xcvr::XcvrConfigCli const > ModuvarAgentSm::qsfpConfigCli( std::string const & intf ) const {
   if ( !h_.xcvrConfigCliDir || intf.empty() ) return {};
   return Vyr::ptrCast< Xcvr::XcvrConfigCli const >( h_.xcvrConfigCliDir->entityPtr( intf ) );
}

// A port's line-system configuration goes to a CMIS slot's sanitizer, or to
// a QSFP controller; other slots take none.
void ModuvarAgentSm::handleLineSystemCliConfig( std::string const & port ) {
   if ( !initialized_ ) return;
   VTRACE( tr, 5, "Handle LineSystemCliConfig presence, portName={}", port );
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > ls;
   if ( h_.lineSystemCliConfigDir ) {
      ls = Vyr::ptrCast< LineSystem::LineSystemCliConfig const >( h_.lineSystemCliConfigDir->entityPtr( port ) );
   }
   std::string const slot = portToXcvrSlotName( port );
   VTRACE( tr, 5, "Converted portName to xcvrName={}", slot );
   if ( auto const ctrl = osfpCtrlSm( slot ) ) {
      if ( auto const & san = ctrl->xcvrConfigCliSanitizerSm() ) san->rawLineSystemCliConfigIs( ls );
      // A QSFP module in the cage: the nested QSFP controller takes it too.
      auto const cs = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::CmisStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                                       : Vyr::Ptr< Xcvr::CmisStatus >();
      auto const sw = Vyr::ptrCast< CmisSwizzlerSm >( ctrl->swizzlerSm() );
      if ( cs && cs->qsfpStatus() && sw ) {
         auto const & o2q = sw->osfpToQsfpSwizzler();
         if ( auto const & q = o2q ? o2q->qsfpPlusCtrlSm() : Vyr::Ptr< QsfpPlusCtrlSm >() ) q->lineSystemCliConfigIs( ls );
      }
   } else if ( auto const sm = qsfpPlusCtrlSm( slot ) ) {
      sm->lineSystemCliConfigIs( ls );
   }
}

// Only this routing hands a CMIS slot its CDB request: one present before
// the agent was initialised, or before the slot had a controller, reaches the
// slot when its entry next changes.
void ModuvarAgentSm::handleXcvrCmisCdbConfigCli( std::string const & slot ) {
   if ( !initialized_ ) return;
   VTRACE( tr, 5, "xcvrCmisCdbCli-xcvrName {}", slot );
   if ( !h_.xcvrConfigDir || !h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) ) return;
   auto const ctrl = osfpCtrlSm( slot );
   if ( !ctrl ) return;
   Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > cdb;
   if ( h_.xcvrCmisCdbConfigCliDir ) {
      cdb = Vyr::ptrCast< Xcvr::XcvrCmisCdbCli const >( h_.xcvrCmisCdbConfigCliDir->entityPtr( slot ) );
   }
   if ( auto const r = ctrl->ocsd() ) r->xcvrCmisCdbCliIs( cdb );
   if ( auto const & san = ctrl->xcvrConfigCliSanitizerSm() ) san->xcvrCmisCdbCliIs( cdb );
}

} // namespace Moduvar
