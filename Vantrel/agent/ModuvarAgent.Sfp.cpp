// The root's SFP slots: each slot's run-time configuration, adapter status
// and controller, one over SMBus or one that reads the module through the
// driver; and the manufacturing hook that opens 1G on SFP ports.
#include "Vantrel/agent/ModuvarAgent.h"

#include "Cell/Cell.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "ModuvarSm" );

} // namespace

// ---------------------------------------------------------------- SFP slots
// The slot's run-time configuration, adapter status and controller follow
// its input configuration and hardware status like a QSFP slot's.
void ModuvarAgentSm::handleSfpSlot( std::string const & slot ) {
   VTRACE( tr, 5, "SFP {} inserted", slot );
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->sfpPlusControllerConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing sfp {}", slot );
      doRetire( sfpPlusCtrlSmDel( slot ) );
      doRetire( sfpEthtoolSmDel( slot ) );
      VTRACE( tr, 3, "handleSfpPlus: Deleting configRt for intf: {}", slot );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->sfpPlusControllerConfigDel( slot );
      return;
   }
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->sfpPlusControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleSfpPlus: removing stale sfpPlusSm for {}", slot );
      doRetire( sfpPlusCtrlSmDel( slot ) );
      doRetire( sfpEthtoolSmDel( slot ) );
      return;
   }
   auto pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::SfpNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                              : Vyr::Ptr< Xcvr::SfpNewStatus >();
   auto pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::SfpConfig const >(
                                   h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                              : Vyr::Ptr< Xcvr::SfpConfig const >();
   if ( !pC || !pS || !h_.moduvarConfigRt ) {
      // A slot the platform describes only in part is left alone: nothing in
      // it can be run.
      VTRACE( tr, 0, "handleSfpPlus: {} has no {}; slot skipped", slot,
              !pS ? "SFP status entity" : !pC ? "SFP configuration" : "run-time configuration" );
      return;
   }
   VTRACE( tr, 5, "Adding XcvrAdapterStatus for SFP slot {}", slot );
   if ( h_.adapterStatusDir ) h_.adapterStatusDir->adapterStatusIs( slot, pS->xcvrType() );
   auto cfgRt = h_.moduvarConfigRt->sfpPlusControllerConfigIs( slot );
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      VTRACE( tr, 9, "Setting {} xcvr controller based on status txDisable: {}", slot, st->txDisable() );
      cfgRt->txDisableIs( st->txDisable() );
      cfgRt->as0Is( st->as0() );
      cfgRt->as1Is( st->as1() );
   }
   cfgRt->generationIdIs( cfg->generationId() );
   // One machine drives the slot's pins: a change of the slot capabilities
   // within a generation retires the machine of the other kind.
   // The command-line configuration a new machine starts with is the one of
   // the interface the slot's configuration names on lane 0.
   auto const laneZeroIntf = pC->intfName( 0 ).value_or( std::string() );
   if ( pC->sfpSlotCapabilities().ethtoolSupported ) {
      if ( sfpPlusCtrlSm_.count( slot ) ) {
         VTRACE( tr, 5, "handleSfpPlus: {} is read through the driver now; removing its sfpPlusCtrlSm", slot );
         doRetire( sfpPlusCtrlSmDel( slot ) );
      }
      if ( sfpEthtoolSm_.count( slot ) ) {
         VTRACE( tr, 9, "handleSfpPlus: sfpEthtoolSm already present for {}", slot );
         return;
      }
      createSfpEthtoolSm( slot );
      if ( auto m = sfpEthtoolSm( slot ) ) {
         if ( auto cli = qsfpConfigCli( laneZeroIntf ) ) m->xcvrConfigCliIs( cli );
         m->start();
      }
      return;
   }
   if ( sfpEthtoolSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleSfpPlus: {} is read over SMBus now; removing its sfpEthtoolSm", slot );
      doRetire( sfpEthtoolSmDel( slot ) );
   }
   if ( sfpPlusCtrlSm_.count( slot ) ) {
      VTRACE( tr, 9, "handleSfpPlus: sfpPlusCtrlSm already present for {}", slot );
      return;
   }
   if ( !sfpPlusCtrlSmFactoryStub( slot, pS->xcvrType() ) ) return;
   if ( auto sm = sfpPlusCtrlSm( slot ) ) {
      if ( auto cli = qsfpConfigCli( laneZeroIntf ) ) sm->xcvrConfigCliIs( cli );
   }
}

bool ModuvarAgentSm::sfpPlusCtrlSmFactoryStub( std::string const & slot, Xcvr::XcvrType slotType ) {
   VTRACE( tr, 5, "void Moduvar::ModuvarAgentSm::sfpPlusCtrlSmFactoryStub(const String&, Xcvr::XcvrType) {} "
           "slotType: {}", slot, toString( slotType ) );
   // The slot's type comes from its status entity, which the platform's
   // configuration shapes: a slot of another kind is refused, not fatal.
   if ( !Xcvr::isCmisType( slotType ) && slotType != Xcvr::XcvrType::sfpPlus ) {
      VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} is of type {}, not an SFP slot; slot skipped", slot,
              toString( slotType ) );
      return false;
   }
   SfpPlusCtrlSmHandles q;
   Quilo::IntfId intfId( slot );
   Vyr::Ptr< SmbusUbok::UbokDesc > desc;
   double maxPowerW = 0;
   if ( !Xcvr::isCmisType( slotType ) ) {
      q.status = h_.moduvarStatusDir->sfpPlusControllerStatus( slot );
      VANTREL_ASSERT( q.status, "sfpHwStatus" );
      q.configRt = h_.moduvarConfigRt->sfpPlusControllerConfig( slot );
      VANTREL_ASSERT( q.configRt, "sfpHwConfigRt" );
      auto cfg = h_.moduvarConfigDir->sfpPlusControllerConfig( slot );
      VANTREL_ASSERT( cfg, "moduvarConfigDir()->sfpPlusControllerConfig( name )" );
      desc = cfg->ubokDesc();
      maxPowerW = cfg->maxPowerMilliwatts() / 1000.0;
      q.xcvrConfig =
         Vyr::ptrCast< Xcvr::SfpConfig const >( h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) );
      q.xcvrStatus = Vyr::ptrCast< Xcvr::SfpNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) );
   } else {
      // An SFP module behind the adapter of a CMIS cage: the cage's access,
      // the adapter's SFP entities and the nested SFP status and
      // configuration of the cage's status. The adapter is made from what
      // the module shows, so a part missing is refused, not fatal.
      auto record = osfpCommonSmData( slot );
      auto creator = adapterCreatorSm( slot );
      auto adapter = creator ? creator->cmisToSfpAdapter() : Vyr::Ptr< CmisToSfpAdapter >();
      auto cmis = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::CmisStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                                   : Vyr::Ptr< Xcvr::CmisStatus >();
      char const * missing = !record ? "osfpCommonSmData" : !creator ? "adapterCreatorSm" : !adapter ? "cmisToSfpAdapter"
                           : !cmis ? "CMIS status" : nullptr;
      if ( missing ) {
         VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} has no {}; SFP module not run", slot, missing );
         return false;
      }
      desc = record->smbusUbokDesc();
      q.status = adapter->sfpHwStatus();
      q.configRt = adapter->sfpHwConfig();
      q.xcvrStatus = cmis->sfpStatus();
      q.xcvrConfig = cmis->sfpConfig();
      VTRACE( tr, 2, "void Moduvar::ModuvarAgentSm::sfpPlusCtrlSmFactoryStub(const String&, Xcvr::XcvrType) SFP {} "
              "genId: {}", slot, q.xcvrStatus ? q.xcvrStatus->generationId() : 0u );
      intfId = Quilo::IntfId( cmisCageIntfName( slot ) );
      if ( !q.status || !q.configRt ) {
         VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} adapter without SFP entities; SFP module not run", slot );
         return false;
      }
      if ( !q.xcvrStatus || !q.xcvrConfig ) {
         VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} has no nested {}; SFP module not run", slot,
                 !q.xcvrStatus ? "sfpStatus" : "sfpConfig" );
         return false;
      }
   }
   VANTREL_ASSERT( q.xcvrStatus, "sfpStatus" );
   VANTREL_ASSERT( q.xcvrConfig, "sfpConfig" );
   // The access descriptor comes with the platform's input configuration:
   // without one there is no bus to reach the module on.
   if ( !desc || !desc->ubok() ) {
      VTRACE( tr, 0, "sfpPlusCtrlSmFactoryStub: {} has no SMBus access; slot skipped", slot );
      return false;
   }
   // What the slot can feed its module (a CMIS cage's power is the CMIS
   // controller's to judge).
   if ( !Xcvr::isCmisType( slotType ) ) q.xcvrStatus->maxPowerSupportedWIs( maxPowerW );
   q.smbusRequest = desc->ubok()->newRequest();
   q.clock = Vyr::activityManager().clock;
   q.xgc = h_.xgc;
   q.relluReboot = Stage::relluCompletionDetectorFactory( h_.relluStatus, h_.bootCompletionStatusDir,
                                                           h_.redundancyStatus )
                      ->isHitlessReloadInProgress();
   q.swizzled = Xcvr::isCmisType( slotType );
   q.qsa28 = false;
   q.xcvrPowerUnsupportedCause = h_.xcvrPowerUnsupportedCause;
   q.slotType = slotType;
   q.smbusUbokDesc = desc;
   if ( h_.adapterStatusDir ) q.adapterStatus = h_.adapterStatusDir->adapterStatus( slot );
   std::string const & intf = intfId.toString();
   if ( h_.ethIntfConfigDir ) {
      q.ethIntfConfig = Vyr::ptrCast< Interface::EthPhyIntfConfig const >( h_.ethIntfConfigDir->entityPtr( intf ) );
   }
   if ( h_.ethIntfStatusDir ) {
      q.ethIntfStatus = Vyr::ptrCast< Interface::EthPhyIntfStatus const >( h_.ethIntfStatusDir->entityPtr( intf ) );
   }
   if ( h_.intfXcvrStatusDir ) {
      q.ethIntfXcvrStatus = Vyr::ptrCast< Interface::EthIntfXcvrStatus >( h_.intfXcvrStatusDir->entityPtr( intf ) );
   }
   q.capabilitiesDir = h_.capabilitiesDir;
   q.phyAutonegStatusDir = h_.phyAutonegStatusDir;
   q.xcvrEthPhyIntfSeqStatusCbDir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( q.ethIntfConfig ) {
      if ( q.capabilitiesDir ) Interface::Capabilities::intfCapabilitiesIs( *q.capabilitiesDir, intfId, true );
      if ( q.phyAutonegStatusDir ) Interface::Autoneg::phyAutonegStatusIs( *q.phyAutonegStatusDir, intfId );
   }
   sfpPlusCtrlSmIs( q );
   return true;
}

void ModuvarAgentSm::createSfpEthtoolSm( std::string const & slot ) {
   VTRACE( tr, 5, "void Moduvar::ModuvarAgentSm::createSfpEthtoolSm(const String&) {}", slot );
   Quilo::IntfId const intfId( slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->sfpPlusControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus >();
   VANTREL_ASSERT( st, "sfpHwStatus" );
   auto cfgRt = h_.moduvarConfigRt ? h_.moduvarConfigRt->sfpPlusControllerConfig( slot )
                                   : Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig >();
   VANTREL_ASSERT( cfgRt, "configRt" );
   auto pC = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::SfpConfig const >(
                                   h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                              : Vyr::Ptr< Xcvr::SfpConfig const >();
   auto pS = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::SfpNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                              : Vyr::Ptr< Xcvr::SfpNewStatus >();
   VANTREL_ASSERT( pS, "sfpStatus" );
   VANTREL_ASSERT( pC, "sfpConfig" );
   // Each machine runs on the wheel made for it; the root keeps the latest.
   timerWheelIs( Zumb::TimerWheel::TimerWheelIs( Vyr::activityManager().clock, 10, 30000, true, 1024 ) );
   auto reader = createSfpEthtoolEepromReader( slot );
   if ( !reader ) return;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethIntfStatus;
   Vyr::Ptr< Interface::EthPhyIntfConfig const > ethIntfConfig;
   Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus;
   if ( h_.ethIntfStatusDir ) {
      ethIntfStatus = Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
         h_.ethIntfStatusDir->entityPtr( intfId.toString() ) );
   }
   if ( h_.ethIntfConfigDir ) {
      ethIntfConfig = Vyr::ptrCast< Interface::EthPhyIntfConfig const >(
         h_.ethIntfConfigDir->entityPtr( intfId.toString() ) );
   }
   if ( h_.intfXcvrStatusDir ) {
      ethIntfXcvrStatus = Vyr::ptrCast< Interface::EthIntfXcvrStatus >(
         h_.intfXcvrStatusDir->entityPtr( intfId.toString() ) );
   }
   sfpEthtoolSmIs( st, cfgRt, timerWheel(), pS, pC, ethIntfStatus, ethIntfConfig, ethIntfXcvrStatus, h_.xgc,
                   h_.capabilitiesDir, h_.phyAutonegStatusDir, h_.xcvrPowerUnsupportedCause, reader );
}

// The reader of a slot read through the driver comes from the platform's
// ethtool provider of the slot. A slot the platform gave no provider gets
// no machine: there is nothing that could read its module.
Vyr::Ptr< SfpEepromReader const > ModuvarAgentSm::createSfpEthtoolEepromReader( std::string const & slot ) const {
   VTRACE( tr, 5, "{}", slot );
   auto const coll = h_.provider ? h_.provider->sfpEthtoolProviderCollection()
                                 : Vyr::Ptr< XcvrAgentProvider::SfpEthtoolProviderCollection >();
   auto const p = coll ? coll->sfpEthtoolProvider( slot ) : Vyr::Ptr< XcvrAgentProvider::SfpEthtoolProvider >();
   if ( !p ) {
      VTRACE( tr, 0, "createSfpEthtoolEepromReader: {} has no ethtool provider; slot skipped", slot );
      return {};
   }
   return p->newSfpEepromReader();
}

Vyr::Ptr< SfpEthtoolSm > ModuvarAgentSm::sfpEthtoolSmIs(
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > const & status,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & configRt,
   Vyr::Ptr< Zumb::TimerWheel const > const & timerWheel, Vyr::Ptr< Xcvr::SfpNewStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::SfpConfig const > const & xcvrConfig,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
   Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus, Vyr::Ptr< Xcvr::Xgc const > const & xgc,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir,
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > const & phyAutonegStatusDir,
   Vyr::Ptr< Errdisable::CauseStatus > const & xcvrPowerUnsupportedCause,
   Vyr::Ptr< SfpEepromReader const > const & eepromReader ) {
   if ( !status ) throw Vyr::NullArgumentError( "sfpEthtoolSmIs: status" );
   SfpEthtoolSmArgs const a{ status,     configRt,      timerWheel,        xcvrStatus,
                             xcvrConfig, ethIntfStatus, ethIntfConfig,     ethIntfXcvrStatus,
                             xgc,        capabilitiesDir, phyAutonegStatusDir, xcvrPowerUnsupportedCause,
                             eepromReader };
   auto & m = sfpEthtoolSm_[ status->name() ];
   if ( m ) {
      if ( m->args() == a ) return m;
      throw Vyr::ReinstantiationError( "sfpEthtoolSm " + status->name() + " exists with other inputs" );
   }
   m = SfpEthtoolSm::SfpEthtoolSmIs( status, configRt, timerWheel, xcvrStatus, xcvrConfig, ethIntfStatus,
                                     ethIntfConfig, ethIntfXcvrStatus, xgc, capabilitiesDir, phyAutonegStatusDir,
                                     xcvrPowerUnsupportedCause, eepromReader );
   return m;
}

Vyr::Ptr< SfpEthtoolSm > ModuvarAgentSm::sfpEthtoolSmDel( std::string const & slot ) {
   auto it = sfpEthtoolSm_.find( slot );
   if ( it == sfpEthtoolSm_.end() ) return {};
   auto m = it->second;
   sfpEthtoolSm_.erase( it );
   m->hasNotificationActiveIs( false );
   return m;
}

void ModuvarAgentSm::sfpEthtoolSmDelAll() {
   while ( !sfpEthtoolSm_.empty() ) doRetire( sfpEthtoolSmDel( sfpEthtoolSm_.begin()->first ) );
}

// ---------------------------------------------------------------- manufacturing
void ModuvarAgentSm::enable1GOnQuorrelSfpPorts_ManufacturingHook() {
   if ( Cell::product() != "quorrelfen" ) return;
   if ( !h_.capabilitiesDir ) return;
   for ( auto const & [ name, e ] : h_.capabilitiesDir->entities() ) {
      auto caps = Vyr::ptrCast< Interface::Capabilities::InputCapabilities >( e );
      if ( !caps ) continue;
      auto const port = Quilo::EthIntfId( Quilo::IntfId( name ) ).port();
      if ( port < 1 || port > 48 ) continue;
      auto modes = caps->linkModeCapabilities();
      modes.byteIs( Interface::EthLinkModeSet::mode1Gbps, 1 );
      caps->linkModeCapabilitiesIs( modes );
   }
}

} // namespace Moduvar
