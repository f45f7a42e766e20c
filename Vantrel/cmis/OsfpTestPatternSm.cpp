// The test-pattern machine and the read-back of the operational test-pattern
// configuration.
#include "Vantrel/cmis/OsfpTestPatternSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using Side = Xcvr::TestPatternSide;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::testPatternSm, []( OsfpSubSmArgs const & a ) {
   auto const req = [ & ]( std::size_t i ) {
      return i < a.requests.size() ? a.requests[ i ] : Vyr::Ptr< Hardware::UbokRequest >();
   };
   return Vyr::Ptr< OsfpBaseSm >(
      OsfpTestPatternSm::OsfpTestPatternSmIs( a.ocsd, a.ctrlSm, req( 0 ), req( 1 ), req( 2 ), req( 3 ) ) );
} );

constexpr Side sides[] = { Side::hostGenerator, Side::mediaGenerator, Side::hostChecker, Side::mediaChecker };

std::string hex( Pelin::Bytes const & b ) {
   std::string s;
   for ( auto v : b ) s += fmt::format( "{}{:02x}", s.empty() ? "" : " ", v );
   return s;
}
} // namespace

std::string_view OsfpTestPatternSm::name( Stage s ) {
   switch ( s ) {
    case Stage::none: return "none";
    case Stage::clearing: return "clearing";
    case Stage::writing: return "writing";
    case Stage::enabling: return "enabling";
    case Stage::reading: return "reading";
    case Stage::polling: return "polling";
    case Stage::ended: return "ended";
   }
   return "?";
}

OsfpTestPatternSm::OsfpTestPatternSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                                      Vyr::Ptr< Hardware::UbokRequest > const & clearRequest,
                                      Vyr::Ptr< Hardware::UbokRequest > const & writeRequest,
                                      Vyr::Ptr< Hardware::UbokRequest > const & enableRequest,
                                      Vyr::Ptr< Hardware::UbokRequest > const & readConfigRequest )
      : OsfpBaseSm( ocsd, ctrlSm ), clearRequest_( clearRequest ), writeRequest_( writeRequest ),
        enableRequest_( enableRequest ), readConfigRequest_( readConfigRequest ) {
   typeIs( OsfpOperSmType::testPatternSm );
   auto const st = xcvrStatus();
   if ( st && ctrlSm ) {
      eepromManager_ = cmisEepromManagerFactory( st->name(), st->xcvrType(), ctrlSm->rawEeprom(),
                                                 ctrlSm->parsedEeprom() );
   }
}

OsfpTestPatternSm::~OsfpTestPatternSm() {
   if ( poller_ ) {
      poller_->pollerFinishedReactorIs( nullptr );
      poller_->hasNotificationActiveIs( false );
   }
}

Vyr::Ptr< OsfpTestPatternSm > OsfpTestPatternSm::OsfpTestPatternSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & clearRequest, Vyr::Ptr< Hardware::UbokRequest > const & writeRequest,
   Vyr::Ptr< Hardware::UbokRequest > const & enableRequest,
   Vyr::Ptr< Hardware::UbokRequest > const & readConfigRequest ) {
   auto m = Vyr::make< OsfpTestPatternSm >( ocsd, ctrlSm, clearRequest, writeRequest, enableRequest,
                                            readConfigRequest );
   m->hasNotificationActiveIs( true );
   return m;
}

void OsfpTestPatternSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( poller_ ) poller_->hasNotificationActiveIs( on );
}

Vyr::Ptr< Xcvr::CmisStatus > OsfpTestPatternSm::xcvrStatus() const {
   auto const o = ocsd();
   return o ? o->xcvrStatus() : nullptr;
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > OsfpTestPatternSm::parsedEeprom() const {
   return eepromManager_ ? eepromManager_->eepromContents() : nullptr;
}

Vyr::Ptr< Xcvr::CmisTestPatternEepromContents > OsfpTestPatternSm::testPatternContents() const {
   auto const d = parsedEeprom();
   return d ? d->testPatternContents() : nullptr;
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > OsfpTestPatternSm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser() : nullptr;
}

Vyr::Ptr< CmisCliConfig > OsfpTestPatternSm::cmisConfigCli() const {
   auto const o = ocsd();
   return o ? o->cmisConfigCli() : nullptr;
}

Vyr::Ptr< Xcvr::TestPatternStatusDir > OsfpTestPatternSm::testPatternStatusDir() const {
   auto const o = ocsd();
   return o ? o->testPatternStatusDir() : nullptr;
}

void OsfpTestPatternSm::stageIs( Stage s ) {
   if ( s == stage_ ) return;
   VTRACE( moduvarSmTrace(), 8, "{} test pattern {} -> {}", OsfpBaseSm::name(), name( stage_ ), name( s ) );
   stage_ = s;
}

bool OsfpTestPatternSm::activeConfig() const {
   auto const cli = cmisConfigCli();
   auto const tp = cli ? cli->testPatternConfig() : nullptr;
   return tp && tp->isActiveConfig();
}

// A side as configured; the default (nothing enabled) while no
// configuration is there, active or not.
Xcvr::TestPatternSideConfig OsfpTestPatternSm::sideConfig( Side side ) const {
   auto const cli = cmisConfigCli();
   auto const tp = cli ? cli->testPatternConfig() : nullptr;
   return tp ? tp->sideConfig( side ).value_or( Xcvr::TestPatternSideConfig{} ) : Xcvr::TestPatternSideConfig{};
}

Vyr::Ptr< Xcvr::TestPatternSideControlRegion > const & OsfpTestPatternSm::region( Side side ) const {
   switch ( side ) {
    case Side::hostGenerator: return hostGenCtrlRegionLocal_;
    case Side::mediaGenerator: return mediaGenCtrlRegionLocal_;
    case Side::hostChecker: return hostCheckCtrlRegionLocal_;
    case Side::mediaChecker: break;
   }
   return mediaCheckCtrlRegionLocal_;
}

void OsfpTestPatternSm::startStage( Vyr::Ptr< Hardware::UbokRequest > const & req ) {
   outstandingRequestIs( req );
   req->stateIs( Hardware::UbokRequest::completed );
   clearSmbusRequest( req );
}

void OsfpTestPatternSm::runStage( Vyr::Ptr< Hardware::UbokRequest > const & req ) {
   ctrlSm()->eventNotificationMaskedIs( true );
   req->stateIs( Hardware::UbokRequest::started );
}

bool OsfpTestPatternSm::stageSucceeded() {
   auto const req = outstandingRequest();
   if ( !req ) return false;
   if ( req->status() == Hardware::UbokRequest::statusSuccess ) {
      // Success keeps the controller's events masked: the next stage, or the
      // poller, follows in the same breath.
      VTRACE( moduvarSmTrace(), 7, "{} SMBus request status: {}", OsfpBaseSm::name(), req->status() );
      ctrlSm()->processSmbusSuccess();
      return true;
   }
   smbusRequestHelper();
   return false;
}

// ---------------------------------------------------------------- entry

void OsfpTestPatternSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   VTRACE( moduvarSmTrace(), 1, "{} Starting TestPatternSm", OsfpBaseSm::name() );
   if ( !ctrlSm() ) return;
   ctrlSm()->operDel( Oper::testPatternChange );
   auto const st = xcvrStatus();
   if ( !st || st->presence() != Xcvr::XcvrPresence::xcvrPresent ) {
      exit();
      return;
   }
   // The sanitizer only accepts a configuration for a module with
   // diagnostics pages; a module swapped in meanwhile may have none. That is
   // module data, not a broken invariant: nothing to program.
   auto const decoded = parsedEeprom();
   if ( !st->writableEeprom() || !decoded || !decoded->diagPagesSupported() || !eepromParser() ||
        !clearRequest_ || !writeRequest_ || !enableRequest_ || !readConfigRequest_ ) {
      VTRACE( moduvarSmTrace(), 0, "{} module has no writable diagnostics pages, no test pattern",
              OsfpBaseSm::name() );
      exit();
      return;
   }
   ctrlSm()->cmisSmbusTraceEnableIs( true );
   doClearControls();
}

// ---------------------------------------------------------------- clear

void OsfpTestPatternSm::doClearControls() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   stageIs( Stage::clearing );
   startStage( clearRequest_ );
   auto const p = eepromParser();
   auto const loopback = p->loopbackControlArea();
   auto const masks = p->diagMaskArea();
   auto const user = p->userPatternArea();
   auto const keep = []( Vyr::Ptr< Xcvr::TestPatternSideControlRegion > & r, Xcvr::CmisRegAddr const & en,
                         Xcvr::CmisRegAddr const & cfg ) {
      if ( !r || !( r->enableAddr() == en ) || !( r->configAddr() == cfg ) ) {
         r = Vyr::make< Xcvr::TestPatternSideControlRegion >( en, cfg );
      }
   };
   keep( hostGenCtrlRegionLocal_, p->hostGeneratorEnableRegAddr(), p->hostGeneratorConfigArea() );
   keep( hostCheckCtrlRegionLocal_, p->hostCheckerEnableRegAddr(), p->hostCheckerConfigArea() );
   keep( mediaGenCtrlRegionLocal_, p->mediaGeneratorEnableRegAddr(), p->mediaGeneratorConfigArea() );
   keep( mediaCheckCtrlRegionLocal_, p->mediaCheckerEnableRegAddr(), p->mediaCheckerConfigArea() );
   if ( !globalCtrlRegionLocal_ || !( globalCtrlRegionLocal_->addr() == p->testPatternGlobalControlArea() ) ) {
      globalCtrlRegionLocal_ = Vyr::make< Xcvr::TestPatternGlobalControlRegion >( p->testPatternGlobalControlArea() );
   }
   Xcvr::TestPatternSideControlRegion * const clearOrder[] = {
      hostGenCtrlRegionLocal_.ptr(), hostCheckCtrlRegionLocal_.ptr(), mediaGenCtrlRegionLocal_.ptr(),
      mediaCheckCtrlRegionLocal_.ptr() };
   for ( auto * r : clearOrder ) r->initialize();
   globalCtrlRegionLocal_->initialize();
   loopbackControlsLocal_.assign( loopback.size(), 0 );
   diagMasksLocal_.assign( masks.size(), 0 );
   userPatternLocal_.assign( user.size(), 0 );
   for ( auto * r : clearOrder ) ctrlSm()->qWriteUpperPage( clearRequest_, r->enableAddr(), r->enableImage() );
   for ( auto * r : clearOrder ) {
      ctrlSm()->qBlockWriteUpperPage( clearRequest_, r->configAddr(), r->configImage(),
                                      Xcvr::TestPatternSideControlRegion::configSize );
   }
   ctrlSm()->qBlockWriteUpperPage( clearRequest_, globalCtrlRegionLocal_->addr(), globalCtrlRegionLocal_->image(),
                                   Xcvr::TestPatternGlobalControlRegion::size );
   ctrlSm()->qBlockWriteUpperPage( clearRequest_, loopback, loopbackControlsLocal_, loopback.size() );
   ctrlSm()->qBlockWriteUpperPage( clearRequest_, masks, diagMasksLocal_, masks.size() );
   ctrlSm()->qBlockWriteUpperPage( clearRequest_, user, userPatternLocal_, user.size() );
   runStage( clearRequest_ );
}

void OsfpTestPatternSm::handleTestPatternClearRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( !stageSucceeded() ) return;
   VTRACE( moduvarSmTrace(), 1, "{} Prbs controls have been cleared successfully", OsfpBaseSm::name() );
   maybeConfigurePrbs();
}

void OsfpTestPatternSm::maybeConfigurePrbs() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( activeConfig() ) {
      VTRACE( moduvarSmTrace(), 7, "{} Active config detected in Prbs SM, writing to eeprom", OsfpBaseSm::name() );
      doConfigurePrbs();
   } else {
      VTRACE( moduvarSmTrace(), 7, "{} No active config detected in Prbs SM, skipping to read", OsfpBaseSm::name() );
      readTestPatternConfig();
   }
}

// ---------------------------------------------------------------- write

void OsfpTestPatternSm::doConfigurePrbs() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   stageIs( Stage::writing );
   startStage( writeRequest_ );
   doWriteGlobalControls();
   for ( auto s : sides ) doWriteSideControls( s );
   runStage( writeRequest_ );
}

void OsfpTestPatternSm::doWriteGlobalControls() {
   VTRACE( moduvarSmTrace(), 7, "{} Writing global prbs controls", OsfpBaseSm::name() );
   auto const hg = sideConfig( Side::hostGenerator );
   auto const mg = sideConfig( Side::mediaGenerator );
   auto const hc = sideConfig( Side::hostChecker );
   auto const mc = sideConfig( Side::mediaChecker );
   globalCtrlRegionLocal_->populateGeneratorClocks( hg.clockSource, mg.clockSource );
   globalCtrlRegionLocal_->populateCheckerClocks( hc.clockSource, mc.clockSource, hc.enabled, mc.enabled );
   ctrlSm()->qBlockWriteUpperPage( writeRequest_, globalCtrlRegionLocal_->addr(), globalCtrlRegionLocal_->image(),
                                   Xcvr::TestPatternGlobalControlRegion::size );
}

void OsfpTestPatternSm::doWriteSideControls( Side side ) {
   auto const & r = region( side );
   auto const c = sideConfig( side );
   if ( !c.enabled ) {
      VTRACE( moduvarSmTrace(), 7, "{} Skipping writing side {} as that side's config is disabled",
              OsfpBaseSm::name(), toString( side ) );
      return;
   }
   r->populateInvertReg( c.inverted );
   r->populateSwapReg( c.swapped );
   r->populateFecEnableReg( c.fecEnabled );
   r->populatePatternSelectReg( c.pattern );
   VTRACE( moduvarSmTrace(), 7, "{} Prbs Config Buffer for side {} is {}", OsfpBaseSm::name(), toString( side ),
           hex( r->configImage() ) );
   ctrlSm()->qBlockWriteUpperPage( writeRequest_, r->configAddr(), r->configImage(),
                                   Xcvr::TestPatternSideControlRegion::configSize );
}

void OsfpTestPatternSm::handleTestPatternWriteRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( !stageSucceeded() ) return;
   VTRACE( moduvarSmTrace(), 1, "{} Prbs controls have been written successfully", OsfpBaseSm::name() );
   doEnablePrbs();
}

// ---------------------------------------------------------------- enable

void OsfpTestPatternSm::doEnablePrbs() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   VTRACE( moduvarSmTrace(), 7, "{} Toggling prbs", OsfpBaseSm::name() );
   stageIs( Stage::enabling );
   startStage( enableRequest_ );
   for ( auto s : sides ) doEnableSideControls( s );
   runStage( enableRequest_ );
}

void OsfpTestPatternSm::doEnableSideControls( Side side ) {
   auto const & r = region( side );
   if ( !sideConfig( side ).enabled ) {
      VTRACE( moduvarSmTrace(), 7, "{} Not toggling side {} as that side's config is disabled",
              OsfpBaseSm::name(), toString( side ) );
      return;
   }
   r->toggleControls( true );
   VTRACE( moduvarSmTrace(), 7, "{} Lane Enable for {} is {:#04x}", OsfpBaseSm::name(), toString( side ),
           r->enableImage() );
   ctrlSm()->qWriteUpperPage( enableRequest_, r->enableAddr(), r->enableImage() );
}

void OsfpTestPatternSm::handleTestPatternEnableRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( !stageSucceeded() ) return;
   VTRACE( moduvarSmTrace(), 1, "{} Prbs system has been enabled successfully", OsfpBaseSm::name() );
   readTestPatternConfig();
}

// ---------------------------------------------------------------- read back

void OsfpTestPatternSm::readTestPatternConfig() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   stageIs( Stage::reading );
   startStage( readConfigRequest_ );
   auto const area = eepromParser()->testPatternControlArea();
   if ( !configPageBuf_ ) configPageBuf_ = Vyr::make< Hal::Buf >( area.size() );
   configPageBuf_->sizeIs( area.size() );
   configPageBuf_->lengthIs( area.size() );
   ctrlSm()->doReadArea( readConfigRequest_, area, configPageBuf_ );
   runStage( readConfigRequest_ );
}

void OsfpTestPatternSm::handleTestPatternReadConfigRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( !stageSucceeded() ) return;
   VTRACE( moduvarSmTrace(), 1, "{} Test Pattern Config has been read successfully", OsfpBaseSm::name() );
   auto const area = eepromParser()->testPatternControlArea();
   Pelin::Bytes const bytes( configPageBuf_->data().begin(), configPageBuf_->data().begin() + area.size() );
   ctrlSm()->doReplaceSubpage( area, bytes );
   eepromParser()->reparseArea( area );
   updateOperationalConfig();
}

void OsfpTestPatternSm::updateOperationalConfig() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   auto const dir = testPatternStatusDir();
   auto const o = ocsd();
   auto const cfg = o ? o->xcvrConfig() : nullptr;
   std::string const intf = cfg ? cfg->intfName( 0 ).value_or( std::string() ) : std::string();
   if ( dir ) {
      auto const st = Xcvr::testPatternStatusIs( *dir, intf );
      st->hostGeneratorStatusIs();
      st->hostCheckerStatusIs();
      st->mediaGeneratorStatusIs();
      st->mediaCheckerStatusIs();
      st->hostCheckerStatus()->lastClearIs( Vyr::System::currentTime() );
      st->mediaCheckerStatus()->lastClearIs( Vyr::System::currentTime() );
      for ( auto s : sides ) updateOperationalSideConfig( s );
   }
   postConfigure();
}

void OsfpTestPatternSm::updateOperationalSideConfig( Side side ) {
   auto const dir = testPatternStatusDir();
   auto const o = ocsd();
   auto const cfg = o ? o->xcvrConfig() : nullptr;
   std::string const intf = cfg ? cfg->intfName( 0 ).value_or( std::string() ) : std::string();
   auto const st = dir ? Xcvr::testPatternStatus( *dir, intf ) : nullptr;
   auto * const sideStatus = st ? st->sideStatus( side ) : nullptr;
   if ( !sideStatus ) return;
   auto const expected = sideConfig( side );
   auto const contents = testPatternContents();
   Vyr::Ptr< Xcvr::CmisTestPatternSideEepromContents > sc;
   std::uint8_t clock = 0;
   if ( contents ) {
      switch ( side ) {
       case Side::hostGenerator:
         sc = contents->hostGeneratorContents();
         clock = contents->generatorClock() >> 4 & 0x0F;
         break;
       case Side::mediaGenerator:
         sc = contents->mediaGeneratorContents();
         clock = contents->generatorClock() & 0x0F;
         break;
       case Side::hostChecker:
         sc = contents->hostCheckerContents();
         clock = contents->checkerClock() >> 2 & 0x03;
         break;
       case Side::mediaChecker:
         sc = contents->mediaCheckerContents();
         clock = contents->checkerClock() & 0x03;
         break;
      }
   }
   auto op = expected;
   // Every lane 0-7 is looked at, whatever the module's lane count.
   auto const flag = [ & ]( auto const & map, Xcvr::CmisLane lane ) {
      auto it = map.find( lane );
      return it != map.end() && it->second;
   };
   if ( expected.enabled ) {
      op.clockSource = Xcvr::cmisTestPatternRegValToClockSource( clock, side );
      for ( Xcvr::CmisLane lane = 0; lane < 8; ++lane ) {
         bool const enabled = sc && flag( sc->laneEnabledMap(), lane );
         std::uint8_t const pattern = sc ? sc->lanePatternSelect( lane ).value_or( 0 ) : 0;
         bool const inverted = sc && flag( sc->laneInvertedMap(), lane );
         bool const swapped = sc && flag( sc->laneSwappedMap(), lane );
         bool const fec = sc && flag( sc->laneFecEnabledMap(), lane );
         if ( !enabled ) op.enabled = false;
         if ( pattern != expected.pattern ) op.pattern = pattern;
         if ( inverted != expected.inverted ) op.inverted = inverted;
         if ( swapped != expected.swapped ) op.swapped = swapped;
         if ( fec != expected.fecEnabled ) op.fecEnabled = fec;
      }
   } else {
      for ( Xcvr::CmisLane lane = 0; lane < 8; ++lane ) {
         if ( sc && flag( sc->laneEnabledMap(), lane ) ) op.enabled = true;
      }
   }
   sideStatus->operationalConfigIs( op );
   VTRACE( moduvarSmTrace(), 1, "{} Config in eeprom for side {}{}", OsfpBaseSm::name(), toString( side ),
           op == expected ? " matches expected config" : " doesn't match expected config" );
}

// ---------------------------------------------------------------- poller

void OsfpTestPatternSm::postConfigure() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( !activeConfig() ) {
      ctrlSm()->operIs( Oper::reinitialize, true );
      exit();
      return;
   }
   stageIs( Stage::polling );
   auto const a = ctrlSm()->newSmbusRequest( OsfpOperSmType::testPatternSm );
   auto const b = ctrlSm()->newSmbusRequest( OsfpOperSmType::testPatternSm );
   if ( !poller_ ) {
      poller_ = CmisTestPatternPollerSm::CmisTestPatternPollerSmIs( ocsd(), ctrlSm(), a, b );
      poller_->pollerFinishedReactorIs( [ this ] { handlePollerFinished(); } );
   }
   poller_->hasNotificationActiveIs( hasNotificationActive() );
   poller_->enter();
}

void OsfpTestPatternSm::handlePollerFinished() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( poller_ && poller_->pollerFinished() ) exit();
}

// ---------------------------------------------------------------- events, retries, end

void OsfpTestPatternSm::handleSmbusRequest() {
   auto const & req = outstandingRequest();
   if ( !req ) return;
   if ( req == clearRequest_ ) handleTestPatternClearRequest();
   else if ( req == writeRequest_ ) handleTestPatternWriteRequest();
   else if ( req == enableRequest_ ) handleTestPatternEnableRequest();
   else if ( req == readConfigRequest_ ) handleTestPatternReadConfigRequest();
}

void OsfpTestPatternSm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( stage_ == Stage::ended ) return;
   VANTREL_ASSERT( ctrlSm()->activeSm().ptr() == this, "ctrlSm()->activeSm() == this" );
   VANTREL_ASSERT( outstandingRequest(), "NULL outstandingRequest in handleEvent()" );
   auto * const c = ctrlSm();
   for ( auto op : { Oper::faulty, Oper::modulePresenceChange, Oper::reinitialize, Oper::powerChange,
                     Oper::testPatternChange } ) {
      if ( !c->hasOper( op ) ) continue;
      outstandingRequest()->stateIs( Hardware::UbokRequest::completed );
      exit();
      return;
   }
   if ( c->hasOper( Oper::diag ) || c->hasOper( Oper::diagPlus ) ) {
      // Configured again once the diagnostics are done.
      c->operIs( Oper::testPatternChange, true );
      outstandingRequest()->stateIs( Hardware::UbokRequest::completed );
      exit();
   }
}

void OsfpTestPatternSm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   timeMinIs( Vyr::never );
   VTRACE( moduvarSmTrace(), 0, "{} retrying previous smbus request", OsfpBaseSm::name() );
   auto const & req = outstandingRequest();
   VANTREL_ASSERT( req, "outstandingRequest()" );
   if ( req == clearRequest_ ) doClearControls();
   else if ( req == writeRequest_ ) doConfigurePrbs();
   else if ( req == enableRequest_ ) doEnablePrbs();
   else if ( req == readConfigRequest_ ) readTestPatternConfig();
   else VANTREL_ASSERT( false, "Unknown outstandingRequest value in testPatternSm" );
}

void OsfpTestPatternSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( stage_ == Stage::ended ) return;
   stageIs( Stage::ended );
   timeMinIs( Vyr::never );
   if ( poller_ ) {
      auto const p = poller_;
      p->exit();
      p->pollerFinishedReactorIs( nullptr );
      p->hasNotificationActiveIs( false );
      poller_ = nullptr;
   }
   if ( auto * const c = ctrlSm() ) {
      c->cmisSmbusTraceEnableIs( false );
      c->transition();
   }
}

} // namespace Moduvar
