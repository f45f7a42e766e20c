// The root's CMIS and SFP-DD slots, and the retiring of machines: a slot's
// controller with its adapter creator and auto-tuning machine, the record
// it runs on and the record's pin layer; the renewal of every controller
// over fresh run-time objects.
#include "Vantrel/agent/ModuvarAgent.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/status/XcvrUtil.h"
#include "Xcvr/ErrorDir.h"
#include "Xcvr/Tuning.h"
#include <cstdlib>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "ModuvarSm" );

} // namespace

// ---------------------------------------------------------------- CMIS slots
void ModuvarAgentSm::doRetire( Vyr::Ptr< Vyr::PtrInterface > const & p ) {
   if ( !p ) return;
   p->hasNotificationActiveIs( false );
   Vyr::deferredRelease( p );
}

void ModuvarAgentSm::doRenewCmisMachines() {
   // The QSFP and SFP controllers drive pins of the same run-time directory.
   while ( !sfpPlusCtrlSm_.empty() ) doRetire( sfpPlusCtrlSmDel( sfpPlusCtrlSm_.begin()->first ) );
   while ( !sfpEthtoolSm_.empty() ) doRetire( sfpEthtoolSmDel( sfpEthtoolSm_.begin()->first ) );
   while ( !qsfpPortControllerSelectorSm_.empty() ) {
      qsfpPortControllerSelectorSmDel( qsfpPortControllerSelectorSm_.begin()->first );
   }
   while ( !qsfpPlusCtrlSm_.empty() ) {
      auto const slot = qsfpPlusCtrlSm_.begin()->first;
      doRetire( qsfpPlusCtrlSmDel( slot ) );
      doRetire( adapterCreatorSmDel( slot ) );
   }
   while ( !cfp2CtrlSm_.empty() ) doRetire( cfp2CtrlSmDel( cfp2CtrlSm_.begin()->first ) );
   auto cmisSlots = inputConfigSlots( SlotKind::osfp );
   auto const sfpDdSlots = inputConfigSlots( SlotKind::sfpDd );
   cmisSlots.insert( cmisSlots.end(), sfpDdSlots.begin(), sfpDdSlots.end() );
   for ( auto const & slot : cmisSlots ) retireCmisSlotMachines( slot );
   while ( !osfpCtrlSm_.empty() ) doRetire( osfpCtrlSmDel( osfpCtrlSm_.begin()->first ) );
}

// The machines a CMIS or SFP-DD slot runs: its controller, the adapter
// creator and the auto-tuning machine that go with it.
void ModuvarAgentSm::retireCmisSlotMachines( std::string const & slot ) {
   doRetire( osfpCtrlSmDel( slot ) );
   doRetire( adapterCreatorSmDel( slot ) );
   doRetire( cmisKorvidAutoTuningSmDel( slot ) );
}

// The CMIS status of a CMIS or SFP-DD slot that can be set up: the slot's
// transceiver configuration and status entity exist (both come from the
// platform's configuration: a slot without them is refused, not fatal), and
// so does every handle its controller runs on. Null otherwise, with the
// refusal traced under the name of handler.
Vyr::Ptr< Xcvr::CmisStatus > ModuvarAgentSm::cmisSlotStatus( std::string const & slot, char const * handler ) {
   auto pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::CmisConfig const >(
                                   h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                              : Vyr::Ptr< Xcvr::CmisConfig const >();
   auto pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::CmisStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                              : Vyr::Ptr< Xcvr::CmisStatus >();
   if ( !pC || !pS ) {
      VTRACE( tr, 0, "{}: {} has no CMIS {}; slot skipped", handler, slot,
              !pC ? "transceiver configuration" : "status entity" );
      return {};
   }
   if ( auto missing = missingCmisSlotHandle() ) {
      VTRACE( tr, 0, "{}: {} has no {} to run on; slot skipped", handler, slot, missing );
      return {};
   }
   return pS;
}

void ModuvarAgentSm::handleCmisSlot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->cmisControllerInputConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing CMIS {}", slot );
      VTRACE( tr, 5, "Removing adapterCreatorSm {}", slot );
      retireCmisSlotMachines( slot );
      VTRACE( tr, 5, "handleCmis: Deleting configRt for intf: {}", slot );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->osfpControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding CMIS {}", slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->osfpControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::OsfpControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleCmis: removing stale cmisSm for {}", slot );
      VTRACE( tr, 5, "handleCmis: removing stale adapterCreatorSm for {}", slot );
      retireCmisSlotMachines( slot );
      return;
   }
   auto const pS = cmisSlotStatus( slot, "handleCmis" );
   if ( !pS ) return;
   auto cfgRt = h_.moduvarConfigRt->osfpControllerConfigIs( slot );
   if ( osfpCtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleCmis: cmisSm already present for {}", slot );
      VANTREL_ASSERT( cfgRt->generationId() == cfg->generationId(),
                      "cfgRt->generationId() == cfg->generationId()" );
      return;
   }
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      // Keep the pins as the module was left, once, before the controller
      // that will own them exists.
      VTRACE( tr, 7, "handleCmis: configRt for intf: {} reset: {}, lowPower: {}", slot,
              unsigned( st->resetStatus() ), unsigned( st->lowPowerStatus() ) );
      cfgRt->resetIs( st->resetStatus() );
      cfgRt->lowPowerIs( st->lowPowerStatus() );
   }
   if ( !cmisCtrlSmFactoryStub( slot, pS->xcvrType() ) ) return;
   cfgRt->generationIdIs( cfg->generationId() );
   VTRACE( tr, 5, "CMIS Added: {}", slot );
}

// ---------------------------------------------------------------- SFP-DD slots
// An SFP-DD slot is run by the CMIS controller over the slot's own input
// configuration, status and eight-pin run-time configuration. Its machines
// follow the two generations as a CMIS slot's do; the auto-tuning machine
// goes with the controller, so that the next set-up can make a fresh one.
void ModuvarAgentSm::handleSfpDdSlot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->sfpDdControllerInputConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing SFP-DD {}", slot );
      VTRACE( tr, 5, "Removing adapterCreatorSm {}", slot );
      retireCmisSlotMachines( slot );
      VTRACE( tr, 3, "handleSfpDd: Deleting configRt for intf: {}", slot );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->sfpDdControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding SFP-DD {}", slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->sfpDdControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::SfpDdControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleSfpDd: removing stale cmisSm for {}", slot );
      VTRACE( tr, 5, "handleSfpDd: removing stale adapterCreatorSm for {}", slot );
      retireCmisSlotMachines( slot );
      return;
   }
   auto const pS = cmisSlotStatus( slot, "handleSfpDd" );
   if ( !pS ) return;
   auto cfgRt = h_.moduvarConfigRt->sfpDdControllerConfigIs( slot );
   bool const hitless = h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2;
   if ( osfpCtrlSm_.count( slot ) && cfgRt->generationId() != cfg->generationId() ) {
      // Both generations moved on while no pass ran (the configuration
      // directory was not ready meanwhile): the controller belongs to the
      // slot's previous generation and is renewed.
      VTRACE( tr, 0, "handleSfpDd: cmisSm of {} is of generation {}, the slot of {}; renewed", slot,
              cfgRt->generationId(), cfg->generationId() );
      retireCmisSlotMachines( slot );
   }
   if ( osfpCtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleSfpDd: cmisSm already present for {}", slot );
      return;
   }
   if ( hitless ) {
      // Take the module over as it runs: all eight pins as the cage shows
      // them, once, before the controller that will own them exists.
      VTRACE( tr, 7,
              "handleSfpDd: configRt for intf: {} reset: {}, lowPower: {}, txDisable: {}, "
              "txDisableDd: {}, speed1: {}, speed1Dd: {}, speed2: {}, speed2Dd: {}",
              slot, unsigned( st->resetStatus() ), unsigned( st->lowPowerStatus() ),
              unsigned( st->txDisable() ), unsigned( st->txDisableDd() ), unsigned( st->speed1() ),
              unsigned( st->speed1Dd() ), unsigned( st->speed2() ), unsigned( st->speed2Dd() ) );
      cfgRt->resetIs( st->resetStatus() );
      cfgRt->lowPowerIs( st->lowPowerStatus() );
      cfgRt->txDisableIs( st->txDisable() );
      cfgRt->txDisableDdIs( st->txDisableDd() );
      cfgRt->speed1Is( st->speed1() );
      cfgRt->speed1DdIs( st->speed1Dd() );
      cfgRt->speed2Is( st->speed2() );
      cfgRt->speed2DdIs( st->speed2Dd() );
   }
   if ( !cmisCtrlSmFactoryStub( slot, pS->xcvrType() ) ) return;
   cfgRt->generationIdIs( cfg->generationId() );
   VTRACE( tr, 5, "SFP-DD Added: {}", slot );
}

// The controller and its machines keep the slot's pins, lane entries, error
// status, test patterns, CDB and firmware status and coherent PHY status in
// these, and count on them being there: a slot is set up only with all of
// them. The first one missing, or null.
char const * ModuvarAgentSm::missingCmisSlotHandle() const {
   std::pair< char const *, bool > const needed[] = {
      { "moduvarConfigRt", bool( h_.moduvarConfigRt ) },
      { "xcvrLaneConfigDir", bool( h_.xcvrLaneConfigDir ) },
      { "xcvrErrorDir", bool( h_.xcvrErrorDir ) },
      { "testPatternStatusDir", bool( h_.testPatternStatusDir ) },
      { "cmisCdbCapabilitiesDir", bool( h_.cmisCdbCapabilitiesDir ) },
      { "cmisFwStatusDir", bool( h_.cmisFwStatusDir ) },
      { "phyCoherentStatusDir", bool( h_.phyCoherentStatusDir ) },
   };
   for ( auto const & [ name, present ] : needed ) {
      if ( !present ) return name;
   }
   return nullptr;
}

void ModuvarAgentSm::createAdapterCreatorSm( std::string const & slot ) {
   auto status = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::XcvrNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                                  : Vyr::Ptr< Xcvr::XcvrNewStatus >();
   auto slotType = status ? status->xcvrType() : Xcvr::XcvrType::unknown;
   VTRACE( tr, 5, "createAdapterCreatorSm {} slotType {}", slot, toString( slotType ) );
   if ( !adapterConfigDir_ || !h_.adapterStatusDir ) return;
   auto config = adapterConfigDir_->adapterCreatorConfigIs( slot );
   config->generationIs( 0, true );
   VTRACE( tr, 5, "Adding XcvrAdapterStatus for {} slot {}", toString( slotType ), slot );
   auto adapterStatus = h_.adapterStatusDir->adapterStatusIs( slot, slotType );
   adapterCreatorSmIs( slot, this, config, adapterStatus );
}

bool ModuvarAgentSm::cmisCtrlSmFactoryStub( std::string const & slot, Xcvr::XcvrType type ) {
   VTRACE( tr, 5, "cmisCtrlSmFactoryStub: intf: {} slot type: {}", slot, toString( type ) );
   CmisSlotParts p = cmisSlotParts( slot, type );
   p.desc = p.cfg->ubokDesc();
   auto const smbusUbok = cmisSlotSmbusUbok( slot, p.desc );
   if ( !smbusUbok ) return false;
   p.smbusUbok = *smbusUbok;

   VTRACE( tr, 5, "Adding XcvrAdapterCreatorSm for CMIS slot {}", slot );
   createAdapterCreatorSm( slot );
   p.errorStatus = cmisSlotErrorStatusIs( slot );
   if ( p.pC->korvidAutoTuning() && xcvrAutoTuningConfigDir_ ) {
      doCreateKorvidAutoTuning( slot, *p.pC, *p.pS );
   }
   doCreateCmisPinLayer( slot, p );

   auto r = osfpCommonSmDataIs( slot );
   doFillCmisRecord( *r, slot, p );
   doFillCmisRecordCliConfig( *r, slot, *p.pC );
   osfpCtrlSmIs( r );
   return true;
}

// The slot's hardware input configuration, run-time configuration and
// status (the SFP-DD ones for an SFP-DD slot), its transceiver configuration
// and status: all must be there.
ModuvarAgentSm::CmisSlotParts ModuvarAgentSm::cmisSlotParts( std::string const & slot,
                                                             Xcvr::XcvrType type ) const {
   CmisSlotParts p;
   p.sfpDd = type == Xcvr::XcvrType::sfpDd;
   bool const sfpDd = p.sfpDd;
   // Each lookup may find nothing, an empty handle included: the checks
   // below stop on what is missing.
   auto const & rt = h_.moduvarConfigRt;
   auto const & sts = h_.moduvarStatusDir;
   auto const & in = h_.moduvarConfigDir;
   p.sfpDdCfgRt = rt ? rt->sfpDdControllerConfig( slot ) : nullptr;
   p.sfpDdSts = sts ? sts->sfpDdControllerStatus( slot ) : nullptr;
   p.cmisCfgRt = rt ? rt->osfpControllerConfig( slot ) : nullptr;
   p.cmisSts = sts ? sts->osfpControllerStatus( slot ) : nullptr;
   p.cfg = !in    ? nullptr
           : sfpDd ? in->sfpDdControllerInputConfig( slot )
                   : in->cmisControllerInputConfig( slot );
   if ( sfpDd ) {
      VANTREL_ASSERT( p.cfg && p.sfpDdCfgRt && p.sfpDdSts, "cfg && sfpDdCfgRt && sfpDdSts" );
   } else {
      VANTREL_ASSERT( p.cfg && p.cmisCfgRt && p.cmisSts, "cfg && cmisCfgRt && cmisSts" );
   }
   p.pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::CmisConfig const >(
                                h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                           : nullptr;
   p.pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::CmisStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                           : nullptr;
   VANTREL_ASSERT( p.pC && p.pS, "pC && pS" );
   return p;
}

// The descriptor's access object when it is an SMBus one; in simulation the
// record holds none, and every request goes through the descriptor's access
// object, whatever kind it is. The environment and the descriptor come from
// outside: a slot the controller could not reach its module through is
// refused (nullopt, traced).
std::optional< Vyr::Ptr< Smbus::Ubok > > ModuvarAgentSm::cmisSlotSmbusUbok(
   std::string const & slot, Vyr::Ptr< SmbusUbok::UbokDesc > const & desc ) const {
   Vyr::Ptr< Smbus::Ubok > smbusUbok;
   if ( desc && desc->ubok() && desc->ubok()->isSmbus() ) smbusUbok = desc->ubok();
   if ( std::getenv( "SIMULATION_VMID" ) ) {
      VTRACE( tr, 0, "{} is in simulation, so dynamic_cast-ing ubokDesc()->ubok() to a "
              "non-simulation type should return NULL => smbusUbok: {}",
              slot, smbusUbok ? "set" : "null" );
      if ( smbusUbok ) {
         VTRACE( tr, 0, "cmisCtrlSmFactoryStub {}: an SMBus access object in simulation; "
                 "requests go through the access descriptor", slot );
         smbusUbok = nullptr;
      }
      if ( !desc || !desc->ubok() ) {
         VTRACE( tr, 0, "cmisCtrlSmFactoryStub {}: no access object; slot refused", slot );
         return std::nullopt;
      }
   } else {
      VTRACE( tr, 0, "cmisCtrlSmFactoryStub {} checking smbusUbok dynamic_cast to "
              "Smbus::Ubok::RawPtr => smbusUbok: {}",
              slot, smbusUbok ? "set" : "null" );
      if ( !smbusUbok ) {
         VTRACE( tr, 0, "cmisCtrlSmFactoryStub {}: no SMBus access object; slot refused", slot );
         return std::nullopt;
      }
   }
   return smbusUbok;
}

// The slot's entry of the CMIS error directory, created there when absent.
Vyr::Ptr< Xcvr::CmisErrorStatus > ModuvarAgentSm::cmisSlotErrorStatusIs( std::string const & slot ) {
   VTRACE( tr, 5, "Adding CmisErrorStatus for CMIS slot {}", slot );
   Vyr::Ptr< Xcvr::CmisErrorStatus > errorStatus;
   if ( h_.xcvrErrorDir ) {
      auto dir = Vyr::ptrCast< Xcvr::XcvrCmisErrorDir >(
         h_.xcvrErrorDir->createEntity( "Xcvr::XcvrCmisErrorDir", "cmis" ) );
      if ( dir ) errorStatus = dir->cmisErrorStatusIs( slot );
   }
   return errorStatus;
}

// A fresh tuning set of the slot and the auto-tuning machine over it, the
// slot's first interface and the Korvid module's status.
void ModuvarAgentSm::doCreateKorvidAutoTuning( std::string const & slot, Xcvr::CmisConfig const & pC,
                                               Xcvr::CmisStatus const & pS ) {
   auto tuningSet = Xcvr::cmisTuningSetConfigFactory( pS.name() );
   xcvrAutoTuningConfigDir_->entityDel( pS.name() );
   xcvrAutoTuningConfigDir_->entityIs( tuningSet );
   std::string firstIntf = pC.intfName( 0 ).value_or( std::string() );
   auto intfStatus = h_.ethIntfStatusDir
                        ? Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
                             h_.ethIntfStatusDir->entityPtr( firstIntf ) )
                        : Vyr::Ptr< Interface::EthPhyIntfStatus const >();
   auto korvidStatus = Vyr::ptrCast< Xcvr::CmisStatus const >(
      h_.xcvrStatusDir->entityPtr( Xcvr::korvidXcvrNameFromParentXcvrName( pS.name() ) ) );
   // The Korvid status comes with the platform's configuration: a slot
   // that asks for auto-tuning without one runs without it.
   if ( korvidStatus ) {
      cmisKorvidAutoTuningSmIs( pS.name(), korvidStatus, intfStatus, tuningSet );
   } else {
      VTRACE( tr, 0, "cmisCtrlSmFactoryStub {}: no Korvid status {}, no auto-tuning", slot,
              Xcvr::korvidXcvrNameFromParentXcvrName( pS.name() ) );
   }
}

// The slot's objects of the pin layer: configuration, status and the holder
// over the slot's hardware run-time configuration and status.
void ModuvarAgentSm::doCreateCmisPinLayer( std::string const & slot, CmisSlotParts & p ) const {
   p.pinConfig = Vyr::make< CmisHwAgnosticControllerConfig >( slot );
   p.pinStatus = Vyr::make< CmisHwAgnosticControllerStatus >( slot );
   p.holder = Vyr::make< CmisHwSpecificControllerHolder >( slot );
   if ( p.sfpDd ) {
      p.holder->hwStatusIs( p.sfpDdSts );
      p.holder->sfpDdHwConfigIs( p.sfpDdCfgRt );
   } else {
      p.holder->hwStatusIs( p.cmisSts );
      p.holder->hwConfigIs( p.cmisCfgRt );
   }
}

// Every handle of the record, the two entities it makes by name among them
// (cmisConfigCli, localLineSystemCliConfig).
void ModuvarAgentSm::doFillCmisRecord( OsfpCommonSmData & r, std::string const & slot,
                                       CmisSlotParts const & p ) {
   r.smbusUbokDescIs( p.desc );
   r.smbusUbokIs( p.smbusUbok );
   r.statusIs( p.pinStatus );
   r.configIs( p.cfg );
   r.configRtIs( p.pinConfig );
   r.cmisHwControllerHolderIs( p.holder );
   r.xcvrStatusIs( p.pS );
   r.xcvrConfigIs( p.pC );
   r.adapterCreatorConfigIs( adapterConfigDir_ ? adapterConfigDir_->adapterCreatorConfig( r.name() )
                                               : Vyr::Ptr< XcvrAdapterCreatorConfig >() );
   r.xcvrLaneConfigDirIs( h_.xcvrLaneConfigDir );
   r.ethIntfStatusDirIs( h_.ethIntfStatusDir );
   r.ethIntfConfigDirIs( h_.ethIntfConfigDir );
   r.xgcIs( h_.xgc );
   r.intfXcvrStatusDirIs( h_.intfXcvrStatusDir );
   r.capabilitiesDirIs( h_.capabilitiesDir );
   r.phyAutonegStatusDirIs( h_.phyAutonegStatusDir );
   r.xcvrEthPhyIntfSeqStatusCbDirIs( h_.xcvrEthPhyIntfSeqStatusCbDir );
   r.phyCliConfigDirIs( h_.phyCliConfigDir );
   r.phyCoherentStatusDirIs( h_.phyCoherentStatusDir );
   r.xcvrDisableCauseIs( h_.xcvrDisableCause );
   r.xcvrOverheatCauseIs( h_.overheatCauseStatus );
   r.xcvrPowerUnsupportedCauseIs( h_.xcvrPowerUnsupportedCause );
   r.xcvrMisconfiguredCauseIs( h_.xcvrMisconfiguredCause );
   r.startupModeIs( h_.startupModeStatus ? h_.startupModeStatus->startupMode() : 0 );
   r.xcvrAgentRelluReloadStatusIs( h_.xcvrAgentRelluReloadStatus );
   r.statusHelperIs( h_.statusHelper );
   r.cmisConfigCliIs( r.name() );
   r.localLineSystemCliConfigIs( r.name() );
   r.lineSystemStatusDirIs( h_.lineSystemStatusDir );
   r.xcvrPerfMonDirIs( h_.xcvrPerfMonDir );
   r.perfMonSmConfigDirIs( h_.perfMonSmConfigDir );
   r.perfMonSmStatusDirIs( h_.perfMonSmStatusDir );
   r.testPatternStatusDirIs( h_.testPatternStatusDir );
   r.domFallbackThresholdDirIs( domFallbackThresholdDir_ );
   r.xcvrAutoTuningConfigDirIs( xcvrAutoTuningConfigDir_ );
   r.adapterStatusIs( h_.adapterStatusDir ? h_.adapterStatusDir->adapterStatus( slot )
                                          : Vyr::Ptr< Xcvr::XcvrAdapterStatus >() );
   r.cmisErrorStatusIs( p.errorStatus );
   r.cmisCdbCapabilitiesDirIs( h_.cmisCdbCapabilitiesDir );
   r.cmisFwStatusDirIs( h_.cmisFwStatusDir );
   r.busySmbusAccelStatusIs( busySmbusAccelStatus() );
   r.cmisCoherentStatusDirIs( h_.cmisCoherentStatusDir );
   r.sliceModelNameIs( h_.xcvrConfigDir->sliceModelName() );
   r.tuningExceptionDataIs( h_.tuningExceptionData );
}

// The command-line configuration of the slot's first interface and the
// line-system configuration of its port, when there are any; otherwise the
// record keeps what it had.
void ModuvarAgentSm::doFillCmisRecordCliConfig( OsfpCommonSmData & r, std::string const & slot,
                                                Xcvr::CmisConfig const & pC ) {
   std::string firstIntf = pC.intfName( 0 ).value_or( std::string() );
   if ( h_.xcvrConfigCliDir ) {
      if ( auto cli = Vyr::ptrCast< Xcvr::XcvrConfigCli const >( h_.xcvrConfigCliDir->entityPtr( firstIntf ) ) ) {
         r.xcvrConfigCliIs( cli );
      }
   }
   if ( h_.lineSystemCliConfigDir ) {
      if ( auto ls = Vyr::ptrCast< LineSystem::LineSystemCliConfig const >(
              h_.lineSystemCliConfigDir->entityPtr( xcvrSlotToPortName( slot ) ) ) ) {
         r.rawLineSystemCliConfigIs( ls );
      }
   }
   // The CDB request is not taken here: the routing of its entry's changes
   // alone hands it to the slot.
}

} // namespace Moduvar
