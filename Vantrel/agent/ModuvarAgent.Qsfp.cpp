// The root's QSFP slots: each slot's run-time configuration, adapter
// creator and QSFP controller, and the Tindle-capable ports, whose selector
// chooses the port's machine.
#include "Vantrel/agent/ModuvarAgent.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/status/XcvrUtil.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "ModuvarSm" );

} // namespace

// ---------------------------------------------------------------- QSFP slots
// The slot's run-time configuration, adapter creator and QSFP controller
// follow its input configuration and hardware status: made when both carry
// the same generation, removed for a new generation (the run-time
// configuration stays) and all removed with the input configuration.
void ModuvarAgentSm::handleQsfpSlot( std::string const & slot ) {
   auto cfg = h_.moduvarConfigDir ? h_.moduvarConfigDir->qsfpPlusControllerConfig( slot )
                                  : Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig >();
   if ( !cfg ) {
      VTRACE( tr, 5, "Removing qsfp {}", slot );
      qsfpPortControllerSelectorSmDel( slot );
      doRetire( qsfpPlusCtrlSmDel( slot ) );
      VTRACE( tr, 5, "Removing adapterCreatorSm {}", slot );
      doRetire( adapterCreatorSmDel( slot ) );
      VTRACE( tr, 5, "handleQsfpPlus: Deleting configRt for intf: {}", slot );
      if ( h_.moduvarConfigRt ) h_.moduvarConfigRt->qsfpPlusControllerConfigDel( slot );
      return;
   }
   VTRACE( tr, 5, "Adding qsfp {}", slot );
   auto st = h_.moduvarStatusDir ? h_.moduvarStatusDir->qsfpPlusControllerStatus( slot )
                                 : Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus >();
   if ( !st || st->generationId() != cfg->generationId() ) {
      VTRACE( tr, 5, "handleQsfpPlus: removing stale qsfpPlusSm for {}", slot );
      qsfpPortControllerSelectorSmDel( slot );
      doRetire( qsfpPlusCtrlSmDel( slot ) );
      VTRACE( tr, 5, "handleQsfpPlus: removing stale adapterCreatorSm for {}", slot );
      doRetire( adapterCreatorSmDel( slot ) );
      return;
   }
   if ( !h_.moduvarConfigRt ) return;
   if ( tindlePortCapable( slot ) ) {
      tindlePortEntryPoint( slot );
      return;
   }
   auto cfgRt = h_.moduvarConfigRt->qsfpPlusControllerConfigIs( slot );
   // After a hitless restart the pin follows the level the hardware holds,
   // on every pass, so the controller takes the module over without a reset.
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      VTRACE( tr, 5, "handleQsfpPlus: configRt for intf: {} reset: {}", slot, st->resetStatus() );
      cfgRt->resetIs( st->resetStatus() );
   }
   if ( qsfpPlusCtrlSm_.count( slot ) ) {
      VTRACE( tr, 5, "handleQsfpPlus: qsfpPlusCtrlSm already present for {}", slot );
      VANTREL_ASSERT( cfgRt->generationId() == cfg->generationId(),
                      "cfgRt->generationId() == cfg->generationId()" );
      return;
   }
   VTRACE( tr, 5, "Adding XcvrAdapterCreatorSm for QSFP slot {}", slot );
   createAdapterCreatorSm( slot );
   auto sm = qsfpPlusCtrlSmFactoryStub( slot );
   if ( !sm ) return;
   cfgRt->generationIdIs( cfg->generationId() );
   // The command-line configuration of the slot's lane-0 interface and the
   // line-system configuration of its port, when they exist now.
   if ( auto x = Vyr::ptrCast< Xcvr::QsfpConfig const >( h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) ) ) {
      auto const & names = x->intfNameMap();
      auto it = names.find( 0 );
      if ( auto cli = qsfpConfigCli( it == names.end() ? std::string() : it->second ) ) sm->xcvrConfigCliIs( cli );
   }
   if ( h_.lineSystemCliConfigDir ) {
      if ( auto ls = Vyr::ptrCast< LineSystem::LineSystemCliConfig const >(
              h_.lineSystemCliConfigDir->entityPtr( xcvrSlotToPortName( slot ) ) ) ) {
         sm->lineSystemCliConfigIs( ls );
      }
   }
   VTRACE( tr, 5, "qsfp Added: {}", slot );
}

// The slot's QSFP controller from the slot's handles; no generation id and no
// command-line configuration: the callers hand over what they need.
Vyr::Ptr< QsfpPlusCtrlSm > ModuvarAgentSm::qsfpPlusCtrlSmFactoryStub( std::string const & slot ) {
   VTRACE( tr, 5, "Adding qsfpPlusCtrlSm: {}", slot );
   QsfpPlusCtrlSmHandles q;
   q.status = h_.moduvarStatusDir->qsfpPlusControllerStatus( slot );
   VANTREL_ASSERT( q.status, "sts" );
   q.config = h_.moduvarConfigDir->qsfpPlusControllerConfig( slot );
   VANTREL_ASSERT( q.config, "cfg" );
   q.configRt = h_.moduvarConfigRt->qsfpPlusControllerConfig( slot );
   VANTREL_ASSERT( q.configRt, "cfgRt" );
   q.xcvrStatus = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::QsfpNewStatus >( h_.xcvrStatusDir->entityPtr( slot ) )
                                   : Vyr::Ptr< Xcvr::QsfpNewStatus >();
   q.xcvrConfig = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::QsfpConfig const >(
                                        h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                                   : Vyr::Ptr< Xcvr::QsfpConfig const >();
   auto desc = q.config->ubokDesc();
   // The status entity and the bus access come from the switch's files: a
   // slot without them is left alone rather than stopping the agent.
   if ( !q.xcvrStatus || !q.xcvrConfig || !desc || !desc->ubok() ) {
      VTRACE( tr, 0, "qsfpPlusCtrlSmFactoryStub: {} has no {}; slot skipped", slot,
              !q.xcvrStatus ? "QSFP status entity" : !q.xcvrConfig ? "QSFP configuration" : "SMBus access" );
      return nullptr;
   }
   q.smbusRequest = desc->ubok()->newRequest();
   q.clock = Vyr::activityManager().clock;
   qsfpSharedHandlesIs( q, h_ );
   q.domFallbackThresholdDir = domFallbackThresholdDir();
   q.adapterStatus = h_.adapterStatusDir ? h_.adapterStatusDir->adapterStatus( slot )
                                         : Vyr::Ptr< Xcvr::XcvrAdapterStatus >();
   q.sliceModelName = h_.xcvrConfigDir ? h_.xcvrConfigDir->sliceModelName() : std::string();
   q.xcvrSlotType = Xcvr::XcvrType::qsfpPlus;
   return qsfpPlusCtrlSmIs( q );
}

// ---------------------------------------------------------------- Tindle ports
bool ModuvarAgentSm::tindlePortCapable( std::string const & slot ) const {
   auto x = h_.xcvrConfigDir ? Vyr::ptrCast< Xcvr::QsfpConfig const >(
                                  h_.xcvrConfigDir->xcvrConfig( slot ).value_or( nullptr ) )
                             : Vyr::Ptr< Xcvr::QsfpConfig const >();
   return x && Xcvr::QsfpSlotCapabilities( x->qsfpSlotCapabilities() ).tindlePortCapable();
}

// A Tindle-capable port, found by the QSFP dispatch with its input
// configuration and status of one generation: its run-time configuration and
// its selector, which makes the first choice of machine when started.
void ModuvarAgentSm::tindlePortEntryPoint( std::string const & name ) {
   VTRACE( tr, 5, "{} in tindlePortEntryPoint", name );
   auto qsfpConfig = Vyr::ptrCast< Xcvr::QsfpConfig const >( h_.xcvrConfigDir->xcvrConfig( name ).value_or( nullptr ) );
   VANTREL_ASSERT( qsfpConfig, "qsfpConfig" );
   VANTREL_ASSERT( Xcvr::QsfpSlotCapabilities( qsfpConfig->qsfpSlotCapabilities() ).tindlePortCapable(),
                   "qsfpConfig->qsfpSlotCapabilities().tindlePortCapable()" );
   auto cfg = h_.moduvarConfigDir->qsfpPlusControllerConfig( name );
   VANTREL_ASSERT( cfg, "cfg" );
   auto sts = h_.moduvarStatusDir->qsfpPlusControllerStatus( name );
   VANTREL_ASSERT( sts, "sts" );
   VANTREL_ASSERT( cfg->generationId() == sts->generationId(), "cfg->generationId() == sts->generationId()" );
   if ( !h_.moduvarConfigRt->qsfpPlusControllerConfig( name ) ) {
      VTRACE( tr, 5, "tindlePortEntryPoint creating configRt for {}", name );
      h_.moduvarConfigRt->qsfpPlusControllerConfigIs( name );
   }
   auto cfgRt = h_.moduvarConfigRt->qsfpPlusControllerConfig( name );
   VANTREL_ASSERT( cfgRt, "cfgRt" );
   if ( h_.startupModeStatus && h_.startupModeStatus->startupMode() == 2 ) {
      VTRACE( tr, 5, "tindlePortEntryPoint: configRt for intf: {} reset: {}", name, sts->resetStatus() );
      cfgRt->resetIs( sts->resetStatus() );
   }
   if ( qsfpPortControllerSelectorSm( name ) ) {
      VTRACE( tr, 5, "tindlePortEntryPoint: qsfpPortControllerSelectorSm already exists for {}", name );
      VANTREL_ASSERT( cfgRt->generationId() == cfg->generationId(), "cfgRt->generationId() == cfg->generationId()" );
      return;
   }
   auto selector = qsfpPortControllerSelectorSmIs( name, this );
   VTRACE( tr, 5, "qsfpPortControllerSelectorSm added for port: {}", name );
   cfgRt->generationIdIs( cfg->generationId() );
   auto const & names = qsfpConfig->intfNameMap();
   auto it = names.find( 0 );
   if ( auto cli = qsfpConfigCli( it == names.end() ? std::string() : it->second ) ) selector->xcvrConfigCliIs( cli );
   selector->start();
}

Vyr::Ptr< QsfpPortControllerSelectorSm > ModuvarAgentSm::qsfpPortControllerSelectorSmIs( std::string const & name,
                                                                                       ModuvarAgentSm * owner ) {
   auto & s = qsfpPortControllerSelectorSm_[ name ];
   if ( s ) {
      if ( s->moduvarAgentSm() != owner ) throw Vyr::ReinstantiationError( "qsfpPortControllerSelectorSm " + name );
      return s;
   }
   s = QsfpPortControllerSelectorSm::QsfpPortControllerSelectorSmIs( name, owner );
   return s;
}

Vyr::Ptr< QsfpPortControllerSelectorSm > ModuvarAgentSm::qsfpPortControllerSelectorSm( std::string const & name ) const {
   auto it = qsfpPortControllerSelectorSm_.find( name );
   return it == qsfpPortControllerSelectorSm_.end() ? nullptr : it->second;
}

// The selector goes now: its destruction removes the port's machine.
Vyr::Ptr< QsfpPortControllerSelectorSm > ModuvarAgentSm::qsfpPortControllerSelectorSmDel( std::string const & name ) {
   auto it = qsfpPortControllerSelectorSm_.find( name );
   if ( it == qsfpPortControllerSelectorSm_.end() ) return nullptr;
   auto s = std::move( it->second );
   qsfpPortControllerSelectorSm_.erase( it );
   s->hasNotificationActiveIs( false );
   s->cleanup();
   return s;
}

void ModuvarAgentSm::qsfpPortControllerSelectorSmDelAll() { qsfpPortControllerSelectorSm_.clear(); }

void ModuvarAgentSm::tindlePortUpdaterFactoryStub( std::string const & name ) {
   VTRACE( tr, 5, "Adding tindlePortUpdater: {}", name );
   auto cfgRt = h_.moduvarConfigRt ? h_.moduvarConfigRt->qsfpPlusControllerConfig( name )
                                   : Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig >();
   VANTREL_ASSERT( cfgRt, "cfgRt" );
   auto qsfpStatus = h_.xcvrStatusDir ? Vyr::ptrCast< Xcvr::QsfpNewStatus >( h_.xcvrStatusDir->entityPtr( name ) )
                                      : Vyr::Ptr< Xcvr::QsfpNewStatus >();
   VANTREL_ASSERT( qsfpStatus, "qsfpStatus" );
   auto qsfpConfig = Vyr::ptrCast< Xcvr::QsfpConfig const >( h_.xcvrConfigDir->xcvrConfig( name ).value_or( nullptr ) );
   VANTREL_ASSERT( qsfpConfig, "qsfpConfig" );
   tindlePortUpdaterIs( name, cfgRt, qsfpStatus, qsfpConfig, h_.intfXcvrStatusDir, h_.capabilitiesDir );
}

Vyr::Ptr< TindlePortUpdater > ModuvarAgentSm::tindlePortUpdaterIs(
   std::string const & name, Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
   Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir ) {
   auto & u = tindlePortUpdater_[ name ];
   if ( u ) {
      if ( u->configRt() != configRt || u->xcvrStatus() != xcvrStatus || u->xcvrConfig() != xcvrConfig ||
           u->ethIntfXcvrStatusDir() != ethIntfXcvrStatusDir || u->capabilitiesDir() != capabilitiesDir ) {
         throw Vyr::ReinstantiationError( "tindlePortUpdater " + name );
      }
      return u;
   }
   u = tindlePortUpdaterFactory( name, configRt, xcvrStatus, xcvrConfig, ethIntfXcvrStatusDir, capabilitiesDir );
   return u;
}

Vyr::Ptr< TindlePortUpdater > ModuvarAgentSm::tindlePortUpdater( std::string const & name ) const {
   auto it = tindlePortUpdater_.find( name );
   return it == tindlePortUpdater_.end() ? nullptr : it->second;
}

Vyr::Ptr< TindlePortUpdater > ModuvarAgentSm::tindlePortUpdaterDel( std::string const & name ) {
   auto it = tindlePortUpdater_.find( name );
   if ( it == tindlePortUpdater_.end() ) return nullptr;
   auto u = std::move( it->second );
   tindlePortUpdater_.erase( it );
   u->hasNotificationActiveIs( false );
   return u;
}

void ModuvarAgentSm::tindlePortUpdaterDelAll() { tindlePortUpdater_.clear(); }

void ModuvarAgentSm::qsfpPlusCtrlSmRemove( std::string const & name ) {
   auto sm = qsfpPlusCtrlSmDel( name );
   if ( sm ) sm->hasNotificationActiveIs( false );
}

} // namespace Moduvar
