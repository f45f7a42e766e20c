// Interface machines: the enable rule, lane writes, the PHY sequence-status
// registration, fault reporting and the slot status reactor.
#include "LaneMgrFixture.h"

namespace LaneMgrTests {
namespace {

using Interface::PhySignalStatus;
constexpr auto ready = PhySignalStatus::phySignalReady;
constexpr auto notReady = PhySignalStatus::phySignalNotReady;
constexpr auto unknown = PhySignalStatus::phySignalStatusUnknown;

// One OSFP slot carrying Et1/1 on lanes 0 to 3 (lane 3 reserved, unused)
// and Et1/5 on lanes 4 and 5.
class LaneMgrIntf : public LaneMgrFixture {
 protected:
   // Describes everything but leaves start() to the test, which can still change inputs that have
   // to be in place at start-up.
   void SetUp() override {
      LaneMgrFixture::SetUp();
      // Names the first lane of each interface; the remaining lanes follow from the speed
      // configurations below.
      slot = osfp( "Osfp1", { { 0, "Et1/1" }, { 4, "Et1/5" } } );
      slot->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
      slot->mediaTypeIs( "400GBASE-DR4" );
      et1 = intf( "Et1/1", true, 2 );
      et5 = intf( "Et1/5", true, 2 );
      speed( "Et1/1", 0, { 8 },
             { { 0, "Osfp1", 0, true }, { 1, "Osfp1", 1, true }, { 2, "Osfp1", 2, true },
               { 3, "Osfp1", 3, false } } );
      speed( "Et1/5", 0, { 8 }, { { 0, "Osfp1", 4, true }, { 1, "Osfp1", 5, true } } );
      fru->managedXcvrSlotIs( "Osfp1", true );
      // Set last, when the slot, both interfaces and their lanes are fully described.
      fru->readyIs( true );
   }
   // Both ends are included: ( 0, 3 ) gives four values. Each lane in the range must have a lane
   // configuration, because the lookup is dereferenced unchecked.
   std::vector< bool > txEnables( Xcvr::LaneId from, Xcvr::LaneId to ) const {
      std::vector< bool > v;
      for ( Xcvr::LaneId l = from; l <= to; ++l ) v.push_back( lane( "Osfp1", l )->txEnable() );
      return v;
   }
   Ptr< Xcvr::OsfpStatus > slot;
   Intf et1, et5;
};

// Follows one interface from start-up through disable, enable and loss of PHY signal, and checks
// that the slot's other interface keeps its state.
TEST_F( LaneMgrIntf, LanesTakeLinkModeStartLaneAndEnable ) {
   start();
   ASSERT_TRUE( eis( "Et1/1" ) );
   EXPECT_EQ( eis( "Et1/1" )->mode(), Vantrel::SmMode::smModeActive );
   // Lane 3 is reserved but unused, so its transmitter stays off although the interface is
   // enabled.
   EXPECT_EQ( txEnables( 0, 3 ), ( std::vector< bool >{ true, true, true, false } ) );
   EXPECT_EQ( lane( "Osfp1", 1 )->linkMode(), 2 );
   // The start lane is the transceiver lane of the interface's first lane: lane 5 belongs to
   // Et1/5, which begins at 4, and lane 2 to Et1/1, which begins at 0.
   EXPECT_EQ( lane( "Osfp1", 5 )->startLane(), 4 );
   EXPECT_EQ( lane( "Osfp1", 2 )->startLane(), 0 );
   // Lanes no interface owns keep the platform's defaults.
   EXPECT_EQ( lane( "Osfp1", 6 )->linkMode(), 0 );

   Recorder rec( lane( "Osfp1", 0 ).ptr() );
   et1.config->enabledIs( false );
   EXPECT_EQ( txEnables( 0, 3 ), ( std::vector< bool >( 4, false ) ) );
   et1.config->enabledIs( true );
   EXPECT_EQ( txEnables( 0, 3 ), ( std::vector< bool >{ true, true, true, false } ) );
   // A re-evaluation with the same outcome writes nothing.
   eis( "Et1/1" )->handleEnabledStateLocal();
   // Lane 0 went from on to off and back on since the recorder was attached, which makes two
   // writes; the extra evaluation adds none.
   EXPECT_EQ( rec.count( "txEnable" ), 2u );
   // The other interface's lanes were not touched.
   EXPECT_EQ( txEnables( 4, 5 ), ( std::vector< bool >{ true, true } ) );

   // The interface is still enabled here, so the missing PHY signal alone turns the transmitters
   // off.
   et1.status->phySignalStatusIs( notReady );
   EXPECT_EQ( txEnables( 0, 3 ), ( std::vector< bool >( 4, false ) ) );
}

// Each raw link change adds one to every used lane of that interface, so up and then down give 2.
// Lane 3 is unused and lane 4 belongs to Et1/5, so both stay at 0.
TEST_F( LaneMgrIntf, RawLinkStatusChangesCountOnUsedLanesOnly ) {
   start();
   et1.status->rawPhyLinkStatusIs( Interface::LinkStatus::linkUp );
   et1.status->rawPhyLinkStatusIs( Interface::LinkStatus::linkDown );
   EXPECT_EQ( lane( "Osfp1", 0 )->signalChange(), 2u );
   EXPECT_EQ( lane( "Osfp1", 2 )->signalChange(), 2u );
   EXPECT_EQ( lane( "Osfp1", 3 )->signalChange(), 0u );
   EXPECT_EQ( lane( "Osfp1", 4 )->signalChange(), 0u );
}

// The table fixes the rule: the interface must be enabled, its PHY signal must count as ready, and
// with an external PHY a copy must exist whose signal counts as ready too. Unknown counts as ready
// during a reload and not otherwise; not ready blocks in both cases.
TEST_F( LaneMgrIntf, EnableRule ) {
   auto cfg = Vyr::ptrCast< Xcvr::CmisConfig >( *xcvrConfigDir->xcvrConfig( "Osfp1" ) );
   start();
   auto e = eis( "Et1/1" );
   // extPhy says whether an external PHY is present, ext what its copied signal reports; an empty
   // ext differs from a copy that reports unknown.
   struct Row {
      bool enabled;
      bool reload;
      PhySignalStatus phy;
      bool extPhy;
      std::optional< PhySignalStatus > ext;  // nothing: no sequence-status copy
      bool want;
   };
   Row const rows[] = {
      { false, false, ready, false, {}, false },
      { false, true, ready, true, ready, false },
      { true, false, ready, false, {}, true },
      { true, false, unknown, false, {}, false },
      { true, false, notReady, true, ready, false },
      { true, false, ready, true, ready, true },
      { true, false, ready, true, unknown, false },
      { true, false, ready, true, {}, false },
      { true, true, unknown, false, {}, true },
      { true, true, notReady, false, {}, false },
      { true, true, unknown, true, unknown, true },
      { true, true, ready, true, notReady, false },
      // No copy yet counts as not ready, also during a reload.
      { true, true, ready, true, {}, false },
   };
   // Looked up after start(), since the interface machine makes this registration when it starts.
   auto cb = cbDir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( "Et1/1" ) );
   ASSERT_TRUE( cb );
   for ( auto const & r : rows ) {
      // In the trace -1 marks a row without a copy.
      SCOPED_TRACE( ::testing::Message() << r.enabled << r.reload << int( r.phy ) << r.extPhy
                                         << ( r.ext ? int( *r.ext ) : -1 ) );
      et1.config->enabledIs( r.enabled );
      reload->relluReloadUnderwayIs( r.reload );
      et1.status->phySignalStatusIs( r.phy );
      // Deleted for each row, so that a row without a copy does not inherit the one written by the
      // row before.
      cb->ethPhyIntfSeqStatusCopyDel();
      if ( r.ext ) cb->ethPhyIntfSeqStatusCopyIs( Quilo::IntfId( "Et1/1" ) )->extPhySignalStatusIs( *r.ext );
      // Here the presence of an external PHY is an argument; the lane check below takes it from
      // the slot configuration, so cfg has to be given the same value first.
      EXPECT_EQ( e->getIntfEnabled( r.extPhy ), r.want );
      // The same verdict reaches the lanes.
      cfg->extPhyPresentIs( r.extPhy );
      // Called by hand so that the evaluation runs after the copy and the external PHY setting
      // have reached their values for this row.
      e->handleEnabledStateLocal();
      EXPECT_EQ( lane( "Osfp1", 0 )->txEnable(), r.want );
   }
}

// With an external PHY configured and no copy yet, lane 0 stays off although the interface's own
// PHY signal is ready. Writing the copy and calling the owner then turns it on.
TEST_F( LaneMgrIntf, ExternalPhySignalThroughTheRegistryRelay ) {
   Vyr::ptrCast< Xcvr::CmisConfig >( *xcvrConfigDir->xcvrConfig( "Osfp1" ) )->extPhyPresentIs( true );
   start();
   EXPECT_FALSE( lane( "Osfp1", 0 )->txEnable() );
   // What the relay does: write the copy, then call the owner by name.
   auto cb = cbDir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( "Et1/1" ) );
   ASSERT_TRUE( cb );
   EXPECT_EQ( cb->xcvrType(), Moduvar::MultiLaneXcvrType::laneMgr );
   cb->ethPhyIntfSeqStatusCopyIs( cb->intfId() )->extPhySignalStatusIs( ready );
   auto owner = cb->parentReactor();
   // The method is found by its name as a string, so renaming handleEnabledStateLocal or losing
   // its entry in the type registry shows up here at run time and not when compiling.
   ASSERT_TRUE( Vyr::TypeRegistry::instance().invoke( *owner, "handleEnabledStateLocal", {} ) );
   EXPECT_TRUE( lane( "Osfp1", 0 )->txEnable() );
}

// With this media type a PHY signal that is not ready does not hold the transmitters back, while
// disabling the interface still turns them off. Lane 3 stays off throughout because it is unused.
TEST_F( LaneMgrIntf, LineSystemModuleFollowsTheAdministrativeStateAlone ) {
   slot->cmisMediaTypeIs( Xcvr::mediaTypePols );
   et1.status->phySignalStatusIs( notReady );
   start();
   EXPECT_EQ( txEnables( 0, 3 ), ( std::vector< bool >{ true, true, true, false } ) );
   et1.config->enabledIs( false );
   EXPECT_EQ( txEnables( 0, 3 ), ( std::vector< bool >( 4, false ) ) );
}

TEST_F( LaneMgrIntf, ALaneWithoutSlotConfigurationDoesNotStopTheOthers ) {
   // Et2/1 starts on a slot whose transceiver configuration is missing and
   // continues on Osfp1.
   auto bare = osfp( "Osfp2" );
   // osfp() made both the status and the configuration; deleting the second leaves a slot that is
   // known but not configured.
   xcvrConfigDir->xcvrConfigDel( "Osfp2" );
   auto et2 = intf( "Et2/1", true, 2 );
   // Interface lane 1 goes to lane 6 of Osfp1, which neither fixture interface uses, so what
   // happens there comes from Et2/1 alone.
   speed( "Et2/1", 0, { 8 }, { { 0, "Osfp2", 0, true }, { 1, "Osfp1", 6, true } } );
   // Capture has to be on before start(), because the first evaluation of the unconfigured lane
   // happens during start-up.
   captureTraces( 5 );
   start();
   // The lane entry exists even without the slot's configuration, but its transmitter stays off.
   // Lane 6 comes after it in the same interface and must still be written, at start-up and on
   // each later change.
   EXPECT_FALSE( lane( "Osfp2", 0 )->txEnable() );
   EXPECT_TRUE( lane( "Osfp1", 6 )->txEnable() );
   et2.config->enabledIs( false );
   EXPECT_FALSE( lane( "Osfp1", 6 )->txEnable() );
   et2.config->enabledIs( true );
   EXPECT_TRUE( lane( "Osfp1", 6 )->txEnable() );
   // A lower bound, because several evaluations ran while capturing and the number of reports is
   // left open.
   EXPECT_GE( tracesWith( "xcvrConfig: NULL" ), 1u );
}

// Covers three owners in turn: a controller that registered earlier, the manager's own machine,
// and a machine built from a replacement configuration directory.
TEST_F( LaneMgrIntf, RegistrationIsTakenOverAndWithdrawn ) {
   // A QSFP controller in an adapter registered the interface first.
   auto qsfp = Vyr::make< Vyr::PtrInterface >();
   auto old = cbDir->xcvrEthPhyIntfSeqStatusCbIs( Quilo::IntfId( "Et1/1" ),
                                                  Moduvar::MultiLaneXcvrType::sff8436, qsfp.ptr() );
   // A ready copy on the old registration makes it visible whether the takeover carries the signal
   // along.
   old->ethPhyIntfSeqStatusCopyIs( old->intfId() )->extPhySignalStatusIs( ready );
   start();
   auto cb = cbDir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( "Et1/1" ) );
   ASSERT_TRUE( cb );
   // The takeover makes a new registration object. The earlier reactor becomes its adapter and the
   // ready copy moves with it, so the new owner need not wait for the signal to be reported again.
   EXPECT_NE( cb, old );
   EXPECT_EQ( cb->xcvrType(), Moduvar::MultiLaneXcvrType::laneMgr );
   EXPECT_EQ( cb->parentReactor(), eis( "Et1/1" ).ptr() );
   EXPECT_EQ( cb->adapterReactor(), qsfp.ptr() );
   ASSERT_TRUE( cb->ethPhyIntfSeqStatusCopy() );
   EXPECT_EQ( cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus(), ready );
   EXPECT_TRUE( cbDir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( "Et1/5" ) ) );

   // A replacing lane manager takes the registrations over without naming
   // the dying machines as adapters, and the dying ones do not withdraw the
   // new registrations.
   auto replacement = Vyr::make< HXLM::XcvrFruIntfConfigDir >( "replacement" );
   // Et1/1 is the one interface described here, so Et1/5 has to lose its machine and its
   // registration after the switch.
   auto ic = replacement->xcvrFruIntfConfigIs( Quilo::IntfId( "Et1/1" ) );
   ic->speedConfigIs( HXLM::FruSpeedConfigId( 0 ) )->laneConfigIs( 0, "Osfp1", 0, true );
   replacement->readyIs( true );
   // Swaps the configuration under the running manager, so old and new machines for Et1/1 follow
   // each other while the registration is already taken.
   mgr->xcvrLaneMgrStartupSm()->fruConfigDirIs( replacement );
   cb = cbDir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( "Et1/1" ) );
   ASSERT_TRUE( cb );
   // eis() is asked again because the machine for Et1/1 is now a different object.
   EXPECT_EQ( cb->parentReactor(), eis( "Et1/1" ).ptr() );
   // Still the QSFP controller: had the new machine treated the old one as an earlier owner, the
   // old machine would stand here and point to an object about to go away.
   EXPECT_EQ( cb->adapterReactor(), qsfp.ptr() );
   EXPECT_FALSE( cbDir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( "Et1/5" ) ) );

   // Once the manager is gone no registration is left; the QSFP controller's earlier one does not
   // come back.
   mgr = nullptr;
   EXPECT_TRUE( cbDir->xcvrEthPhyIntfSeqStatusCbMap().empty() );
}

TEST_F( LaneMgrIntf, InterfaceEntitiesThatAppearLateAreTakenUp ) {
   // Et1/5 has neither PHY status nor transceiver status at start-up.
   ethIntfStatusDir->entityDel( "Et1/5" );
   intfXcvrStatusDir->entityDel( "Et1/5" );
   start();
   // The machine exists and is active even though two of the interface's entities are missing;
   // what they would supply counts as unknown until they arrive.
   auto e = eis( "Et1/5" );
   ASSERT_TRUE( e );
   EXPECT_EQ( e->mode(), Vantrel::SmMode::smModeActive );
   // PHY signal unknown: transmitters stay off.
   EXPECT_EQ( txEnables( 4, 5 ), ( std::vector< bool >{ false, false } ) );

   // Signal and link mode are set before the entity enters the directory, so its arrival alone
   // must bring both to the lanes.
   auto status = Vyr::make< Interface::EthPhyIntfStatus >( "Et1/5" );
   status->phySignalStatusIs( ready );
   status->linkModeIs( 2 );
   ethIntfStatusDir->entityIs( status );
   EXPECT_EQ( txEnables( 4, 5 ), ( std::vector< bool >{ true, true } ) );
   EXPECT_EQ( lane( "Osfp1", 4 )->linkMode(), 2 );

   auto xs = Vyr::make< Interface::EthIntfXcvrStatus >( "Et1/5" );
   // The module was already in the slot, so the late entity must receive presence and fault state
   // on arrival, without a new event from the slot.
   intfXcvrStatusDir->entityIs( xs );
   EXPECT_EQ( xs->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
   EXPECT_EQ( xs->txFaultStatus(), Interface::TxFaultStatus::txFaultNotDetected );
   // Lane 5 is the second lane of Et1/5; its fault reaching the new entity shows that later lane
   // events are delivered there as well.
   flags( *slot, 5, true, false );
   EXPECT_EQ( xs->txFaultStatus(), Interface::TxFaultStatus::txFaultDetected );

   // An interface whose configuration appears late gets its machine then.
   auto et6 = Intf{ Vyr::make< Interface::EthPhyIntfConfig >( "Et1/7" ), nullptr, nullptr };
   et6.config->enabledIs( true );
   speed( "Et1/7", 0, { 8 }, { { 0, "Osfp1", 6, true } } );
   reload->relluReloadUnderwayIs( true );  // unknown PHY signal then counts as ready
   ethIntfConfigDir->entityIs( et6.config );
   ASSERT_TRUE( eis( "Et1/7" ) );
   // The machine exists as soon as the configuration arrives; its mode and lane are checked after
   // one second of virtual time.
   loop.runFor( 1.0 );
   EXPECT_EQ( eis( "Et1/7" )->mode(), Vantrel::SmMode::smModeActive );
   EXPECT_TRUE( lane( "Osfp1", 6 )->txEnable() );
}

// A txFault on one used lane is enough to set the interface's transmit fault, and rxLos on one
// used lane to set its local fault. Each status is checked apart, so that one kind of flag does
// not leak into the other.
TEST_F( LaneMgrIntf, FaultStatesFollowTheLanes ) {
   start();
   auto const & xs = et1.xcvr;
   using TF = Interface::TxFaultStatus;
   using LF = Interface::LocalFaultStatus;
   EXPECT_EQ( xs->txFaultStatus(), TF::txFaultNotDetected );
   EXPECT_EQ( xs->localFaultStatus(), LF::localFaultNotDetected );
   // Start-up may already have counted changes, so later counts are compared with this value.
   auto const changes0 = xs->txFaultStatusChanges();

   // Moves the time away from zero, so the change time checked below must come from this event and
   // not from start-up.
   loop.runFor( 5.0 );
   flags( *slot, 1, true, false );
   EXPECT_EQ( xs->txFaultStatus(), TF::txFaultDetected );
   EXPECT_DOUBLE_EQ( xs->txFaultStatusChangeTime(), 5.0 );
   flags( *slot, 1, true, false );  // unchanged flags: nothing new
   flags( *slot, 1, false, false );
   EXPECT_EQ( xs->txFaultStatus(), TF::txFaultNotDetected );
   // Detected and cleared make two changes; the repeated write of the same flags adds none.
   EXPECT_EQ( xs->txFaultStatusChanges(), changes0 + 2 );

   // A reserved lane never faults the interface.
   flags( *slot, 3, true, true );
   EXPECT_EQ( xs->txFaultStatus(), TF::txFaultNotDetected );
   EXPECT_EQ( xs->localFaultStatus(), LF::localFaultNotDetected );

   flags( *slot, 0, false, true );
   EXPECT_EQ( xs->localFaultStatus(), LF::localFaultDetected );
   // Lane 0 belongs to Et1/1, so Et1/5 on the same slot reports no fault.
   EXPECT_EQ( et5.xcvr->localFaultStatus(), LF::localFaultNotDetected );

   // Removal makes both unknown once; reinsertion with clean lanes, no fault.
   slot->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( xs->txFaultStatus(), TF::txFaultUnknown );
   EXPECT_EQ( xs->localFaultStatus(), LF::localFaultUnknown );
   auto const changes1 = xs->txFaultStatusChanges();
   // Clears the loss of signal while the module is out. Lane 3 still has both flags set, yet the
   // reinsertion reports no fault, because that lane is reserved.
   flags( *slot, 0, false, false );
   slot->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( xs->txFaultStatus(), TF::txFaultNotDetected );
   EXPECT_EQ( xs->localFaultStatus(), LF::localFaultNotDetected );
   // From unknown straight to not detected is a single change; a passing detected state would add
   // more.
   EXPECT_EQ( xs->txFaultStatusChanges(), changes1 + 1 );

   // While inactive, a present transceiver leaves the states as they are.
   flags( *slot, 1, true, false );
   // Lane 1 has just raised a fault. The presence handler, run by hand in the inactive mode, must
   // neither clear it nor set it to unknown.
   eis( "Et1/1" )->modeIs( Vantrel::SmMode::smModeInactive );
   eis( "Et1/1" )->handleXcvrPresence();
   EXPECT_EQ( xs->txFaultStatus(), TF::txFaultDetected );
}

TEST_F( LaneMgrIntf, LaneEventStatisticsAndANewInsertion ) {
   start();
   // All three flags go out in one write, so each call is a single lane event.
   auto setFlags = [ & ]( bool rxLos, bool txLos, bool dataPath ) {
      auto ls = slot->laneStatus( "0" );
      auto f = ls->flagData();
      f.rxLos = rxLos;
      f.txLos = txLos;
      f.dataPathStateChanged = dataPath;
      ls->flagDataIs( f );
   };
   loop.runFor( 2.0 );
   // The flags run on, off, off for rxLos and on, off, on for the other two. rxLos counts every
   // change, which gives 2; txLos and dataPathStateChanged count the times the flag is set, which
   // is also 2, where counting changes would give 3.
   setFlags( true, true, true );
   setFlags( false, false, false );
   setFlags( false, true, true );
   // A copy of the statistics at this moment; it has to be read again after the presence change.
   auto stats = slot->laneStats( 0 ).value();
   EXPECT_EQ( stats.rxLosEvents, 2u );  // set and cleared: two events
   EXPECT_EQ( stats.rxLosEventsSinceInsertion, 2u );
   EXPECT_DOUBLE_EQ( stats.lastRxLosEvent, 2.0 );
   EXPECT_EQ( stats.txFaultEvents, 0u );
   EXPECT_EQ( stats.txLos.count, 2u );
   EXPECT_EQ( stats.dataPathStateChanged.count, 2u );

   // A new module: since-insertion counters and every condition counter,
   // the last of the seventeen included, start again; totals stay.
   slot->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   stats = slot->laneStats( 0 ).value();
   EXPECT_EQ( stats.rxLosEventsSinceInsertion, 0u );
   EXPECT_EQ( stats.rxLosEvents, 2u );
   for ( std::size_t k = 0; k < Xcvr::furtherLaneFlags; ++k ) {
      EXPECT_EQ( stats.conditionStat( k ).count, 0u ) << "condition " << k;
   }
   // The reset clears the counts but keeps the last state: the flag was set by the third write and
   // still reads true.
   EXPECT_TRUE( stats.dataPathStateChanged.state );
   // The lanes of the other interface were reset too; a lane no interface
   // runs has no statistics.
   EXPECT_TRUE( slot->laneStats( 4 ) );
   EXPECT_FALSE( slot->laneStats( 7 ) );
}

// A lane whose counts since insertion are all clear is left as it is; any
// single count that is not is cleared by the next presence change, each of
// the two since-insertion counts and each condition count alike.
TEST_F( LaneMgrIntf, EachCountSinceInsertionAloneIsClearedByANewInsertion ) {
   start();
   loop.runFor( 1.0 );
   bool present = true;
   // -2 and -1 stand for the two counts since insertion, 0 and up for the condition counts. The
   // cast keeps the comparison signed; against an unsigned limit -2 would turn into a huge number
   // and the loop would not run at all.
   for ( int k = -2; k < static_cast< int >( Xcvr::furtherLaneFlags ); ++k ) {
      auto s = slot->laneStats( 1 ).value();
      if ( k == -2 ) s.rxLosEventsSinceInsertion = 3;
      else if ( k == -1 ) s.txFaultEventsSinceInsertion = 3;
      else s.conditionStat( static_cast< std::size_t >( k ) ).count = 3;
      // A total set beside the one count shows that the reset leaves totals alone.
      s.rxLosEvents = 5;
      // s is a copy, so the prepared values take effect when they are written back.
      slot->laneStatsIs( 1, s );
      // Presence flips on each pass, since repeating the same value would be no change. Removals
      // and insertions therefore take turns, beginning with a removal, and both must clear the
      // count.
      present = !present;
      slot->presenceIs( present ? Xcvr::XcvrPresence::xcvrPresent
                                : Xcvr::XcvrPresence::xcvrNotPresent );
      auto const after = slot->laneStats( 1 ).value();
      EXPECT_EQ( after.rxLosEventsSinceInsertion, 0u ) << "count " << k;
      EXPECT_EQ( after.txFaultEventsSinceInsertion, 0u ) << "count " << k;
      for ( std::size_t c = 0; c < Xcvr::furtherLaneFlags; ++c ) {
         EXPECT_EQ( Xcvr::LaneEventStats( after ).conditionStat( c ).count, 0u )
            << "count " << k << " condition " << c;
      }
      // Totals are not counts since insertion.
      EXPECT_EQ( after.rxLosEvents, 5u ) << "count " << k;
   }
}

// One write raises rxLos and txLos together on a mid-board lane: rxLos is counted as an event,
// while the condition count for txLos stays at 0. The interface's local fault stays unknown
// despite the loss of signal.
TEST_F( LaneMgrIntf, MidBoardLanesKeepNoConditionStatistics ) {
   auto m = mbo( "Mbo1" );
   auto mi = intf( "EtM/1", true, 2 );
   // The slot's own configuration names no interface here; the lane belongs to EtM/1 through this
   // speed configuration.
   speed( "EtM/1", 0, { 8 }, { { 0, "Mbo1", 0, true } } );
   start();
   auto ls = m->laneStatus( "0" );
   auto f = ls->flagData();
   f.rxLos = true;
   f.txLos = true;
   ls->flagDataIs( f );
   auto stats = m->laneStats( 0 ).value();
   EXPECT_EQ( stats.rxLosEvents, 1u );
   EXPECT_EQ( stats.txLos.count, 0u );
   EXPECT_EQ( mi.xcvr->localFaultStatus(), Interface::LocalFaultStatus::localFaultUnknown );
}

TEST_F( LaneMgrIntf, SlotPresenceReachesEveryInterfaceOfTheSlot ) {
   // Starting without a module makes the later insertion a real change, and the loss of signal on
   // lane 4, the first lane of Et1/5, gives auto-negotiation something to report.
   slot->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   flags( *slot, 4, false, true );
   start();
   auto caps = Interface::Capabilities::intfCapabilities( *capsDir, Quilo::IntfId( "Et1/5" ) );
   auto autoneg = Interface::Autoneg::phyAutonegStatus( *autonegDir, Quilo::IntfId( "Et1/5" ) );
   ASSERT_TRUE( caps && autoneg );
   EXPECT_EQ( et5.xcvr->xcvrPresence(), Interface::XcvrPresence::xcvrNotPresent );
   // The slot already has a media type, but it is not passed on while the module is absent.
   EXPECT_EQ( et5.xcvr->xcvrType(), "Unknown" );

   std::vector< std::string > log;
   // The three recorders share one log, which gives the order of writes across different objects.
   Recorder rec( et5.xcvr.ptr(), &log );
   Recorder capsRec( caps.ptr(), &log, "caps." );
   Recorder autonegRec( autoneg.ptr(), &log, "autoneg." );
   slot->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( et1.xcvr->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
   EXPECT_EQ( et5.xcvr->xcvrType(), "400GBASE-DR4" );
   // Lane 4 is where Et1/5 starts on the transceiver, not its own lane number, which would be 0.
   EXPECT_EQ( caps->xcvrLane(), 4 );
   EXPECT_TRUE( caps->xcvrPresent() );
   EXPECT_TRUE( autoneg->rxLos() );
   // Presence is written last, after type, capabilities and auto-negotiation.
   auto presence = std::find( log.begin(), log.end(), "xcvrPresence" );
   ASSERT_NE( presence, log.end() );
   EXPECT_NE( std::find( log.begin(), presence, "caps.updates" ), presence );
   EXPECT_NE( std::find( log.begin(), presence, "autoneg.updates" ), presence );
   EXPECT_NE( std::find( log.begin(), presence, "xcvrType" ), presence );

   // An entry placed here makes it visible that removal empties the map.
   et5.xcvr->mediaFecStandardIs( "rs544", true );
   slot->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( et5.xcvr->xcvrPresence(), Interface::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( et5.xcvr->xcvrType(), "Unknown" );
   EXPECT_TRUE( et5.xcvr->mediaFecStandardMap().empty() );
   EXPECT_EQ( caps->xcvrLane(), 0 );
   // The slot's lane 4 still has its loss-of-signal flag set; the report is cleared because the
   // module is gone.
   EXPECT_FALSE( autoneg->rxLos() );
}

// A mid-board slot beside the OSFP one: its presence, coming and going,
// reaches each interface its own configuration names, and only those.
TEST_F( LaneMgrIntf, AMidBoardSlotsPresenceReachesTheInterfacesOfItsConfiguration ) {
   // The slot's configuration names EtM/1 at lane 0 and EtM/5 at lane 4, and presence is passed on
   // to these names.
   auto const m = mbo( "Mbo2", { { 0, "EtM/1" }, { 4, "EtM/5" } } );
   m->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   Intf const mbo1 = intf( "EtM/1", true, 2 );
   Intf const mbo5 = intf( "EtM/5", true, 2 );
   speed( "EtM/1", 0, { 8 }, { { 0, "Mbo2", 0, true } } );
   speed( "EtM/5", 0, { 8 }, { { 0, "Mbo2", 4, true } } );
   fru->managedXcvrSlotIs( "Mbo2", true );
   start();
   using P = Interface::XcvrPresence;
   constexpr P in = P::xcvrPresent, out = P::xcvrNotPresent;
   // Reads the interfaces afresh on each call, in the order EtM/1, EtM/5, Et1/1, Et1/5, so the
   // first two follow the mid-board slot and the last two the OSFP one.
   auto const presences = [ & ] {
      return std::vector< P >{ mbo1.xcvr->xcvrPresence(), mbo5.xcvr->xcvrPresence(), et1.xcvr->xcvrPresence(),
                               et5.xcvr->xcvrPresence() };
   };
   EXPECT_EQ( presences(), ( std::vector< P >{ out, out, in, in } ) );
   m->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( presences(), ( std::vector< P >{ in, in, in, in } ) );
   // Both slots are emptied and then just the OSFP one is filled again, so an interface tied to
   // the wrong slot would show the wrong value in one of the two checks.
   slot->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   m->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( presences(), ( std::vector< P >{ out, out, out, out } ) );
   slot->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( presences(), ( std::vector< P >{ out, out, in, in } ) );
}

// A configuration that names every lane of its interfaces: each lane of an
// interface's run updates that interface's entries, the next interface's
// run its own, and an entry that appears later is found then.
TEST_F( LaneMgrIntf, EachLaneOfAnInterfaceRunUpdatesThatInterface ) {
   auto const cfg = Vyr::ptrCast< Xcvr::CmisConfig >(
      xcvrConfigDir->xcvrConfig( "Osfp1" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   // Together with the fixture's lanes 0 and 4 this gives Et1/1 a run of four lanes, 0 to 3, and
   // Et1/5 a run of two, 4 and 5.
   for ( Xcvr::LaneId l : { 1, 2, 3 } ) cfg->intfNameIs( l, "Et1/1" );
   cfg->intfNameIs( 5, "Et1/5" );
   slot->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   start();
   auto const id1 = Quilo::IntfId( "Et1/1" );
   auto const id5 = Quilo::IntfId( "Et1/5" );
   auto const caps1 = Interface::Capabilities::intfCapabilities( *capsDir, id1 );
   auto const caps5 = Interface::Capabilities::intfCapabilities( *capsDir, id5 );
   auto const autoneg1 = Interface::Autoneg::phyAutonegStatus( *autonegDir, id1 );
   ASSERT_TRUE( caps1 && caps5 && autoneg1 );
   // Et1/5 has no auto-negotiation entry until it is made below.
   autonegDir->entityDel( "Et1/5" );
   // Start-up may already have updated the entries, so the checks below count from here.
   auto const u1 = caps1->updates();
   auto const u5 = caps5->updates();
   auto const a1 = autoneg1->updates();

   slot->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   // The lanes of a run are written in rising order and the last one stays: 0, 1, 2, 3 leaves 3,
   // and 4, 5 leaves 5.
   EXPECT_EQ( caps1->xcvrLane(), 3 );
   EXPECT_EQ( caps5->xcvrLane(), 5 );
   // One update for each named lane: four for Et1/1, with reserved lane 3 among them, and two for
   // Et1/5.
   EXPECT_EQ( caps1->updates(), u1 + 4 );
   EXPECT_EQ( caps5->updates(), u5 + 2 );
   EXPECT_EQ( autoneg1->updates(), a1 + 4 );
   // The presence change passes over a missing entry and does not create it.
   EXPECT_FALSE( Interface::Autoneg::phyAutonegStatus( *autonegDir, id5 ) );

   auto const autoneg5 = Interface::Autoneg::phyAutonegStatusIs( *autonegDir, id5 );
   slot->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( caps1->xcvrLane(), 0 );
   // Two updates from the insertion and two from the removal.
   EXPECT_EQ( caps5->updates(), u5 + 4 );
   // The entry was made after the insertion, so it sees the two lanes of the removal and nothing
   // earlier.
   EXPECT_EQ( autoneg5->updates(), 2u );
}

// The high-speed type needs an OSFP or QSFP-DD cage and speed 20 listed as supported. Listed as
// false gives the same plain type as not listed at all, and the remaining cage type gives unknown
// whatever the speeds say.
TEST_F( LaneMgrIntf, HardwareSlotTypeByCageAndPrimaryInterface ) {
   using H = Xcvr::HwXcvrSlotType;
   struct Row {
      Xcvr::XcvrType type;
      std::optional< bool > speed20;  // nothing: not listed
      H want;
   };
   Row const rows[] = {
      { Xcvr::XcvrType::osfp, true, H::hwXcvrSlotTypeOsfpHighSpeed },
      { Xcvr::XcvrType::osfp, {}, H::hwXcvrSlotTypeOsfp },
      { Xcvr::XcvrType::osfp, false, H::hwXcvrSlotTypeOsfp },
      { Xcvr::XcvrType::qsfpDd, true, H::hwXcvrSlotTypeQsfpDdHighSpeed },
      { Xcvr::XcvrType::qsfpDd, {}, H::hwXcvrSlotTypeQsfpDd },
      { Xcvr::XcvrType::qsfpCmis, true, H::hwXcvrSlotTypeUnknown },
   };
   for ( auto const & r : rows ) {
      SCOPED_TRACE( ::testing::Message() << toString( r.type ) << ( r.speed20 ? int( *r.speed20 ) : -1 ) );
      slot->xcvrTypeIs( r.type );
      // Both interfaces are reset, so that a result left by the row before cannot satisfy this
      // one.
      et1.xcvr->hwXcvrSlotTypeIs( H::hwXcvrSlotTypeUnknown );
      et5.xcvr->hwXcvrSlotTypeIs( H::hwXcvrSlotTypeUnknown );
      // A second speed configuration, beside the one with id 0 that SetUp made. The same id comes
      // up in each row, so its speeds are cleared before the row's own is added.
      auto sc = fru->xcvrFruIntfConfig( Quilo::IntfId( "Et1/1" ) )->speedConfigIs( HXLM::FruSpeedConfigId( 1 ) );
      sc->laneConfigIs( 0, "Osfp1", 0, true );
      sc->supportedSpeedDelAll();
      if ( r.speed20 ) sc->supportedSpeedIs( 20, *r.speed20 );
      // Each row starts a new manager, so the slot type is worked out from this row's inputs.
      start();
      // Every interface of the slot gets the primary interface's verdict.
      EXPECT_EQ( et1.xcvr->hwXcvrSlotType(), r.want );
      // Only the configuration of Et1/1 was changed, so Et1/5 can have this value only by taking
      // the verdict of Et1/1.
      EXPECT_EQ( et5.xcvr->hwXcvrSlotType(), r.want );
   }
}

// Every part of the lane manager names the one source in its assertions.
TEST( LaneMgrAssert, NamesTheLaneManagerSource ) {
   // The null arguments leave the machine without its interface, and its assertion ends the
   // process; the death test runs this in a child process. The expected text is a regular
   // expression, hence the escaped parentheses, and it pins the function and source names in the
   // message.
   EXPECT_DEATH( Vyr::make< Vantrel::LaneStatusSm >( 0, 0, nullptr, nullptr, nullptr, true, nullptr,
                                                     true ),
                 "ethIntfSm\\(\\) \\(lane status machine without its interface\\) in "
                 "handleInitialized at Vantrel/XcvrLaneMgr:" );
}

} // namespace
} // namespace LaneMgrTests
