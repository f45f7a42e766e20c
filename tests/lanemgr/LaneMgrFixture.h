/*
 * Test support that builds the directories and entities a lane manager reads and writes, hands
 * them over and gives tests short ways to change inputs and read results. Tests fill the
 * directories first, then start() creates the manager from args() and drains the loop; later
 * changes are made straight on the entities. SetUp installs the virtual clock in the activity
 * manager shared by the process and TearDown puts the old one back, so two fixtures must not be
 * active at once. The lookup helpers give null while there is no manager or no matching entry.
 */
#pragma once
// Builds the objects the host hands the lane manager, in memory, and drives
// the manager directly on a virtual-time loop.
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include <gtest/gtest.h>

#include <tuple>

namespace LaneMgrTests {

namespace HXLM = Hardware::XcvrLaneMgr;
using Vyr::Ptr;

// Records what one object tells its watchers.
class Recorder : public Vyr::NotifieeConst {
 public:
   // Without a log the entries go to the recorder's own vector, so log_ may point into this
   // object. Recorders given one shared log keep the order of events across several objects, and
   // the prefix tells them apart. notifierIs comes last, when log_ and who_ are ready for a
   // notification.
   explicit Recorder( Vyr::PtrInterface const * n, std::vector< std::string > * log = nullptr,
                      std::string who = {} )
         : log_( log ? log : &own ), who_( std::move( who ) ) {
      notifierIs( n );
   }
   // Prefix "caps." and attribute "updates" with an empty key give "caps.updates"; with key "3"
   // they would give "caps.updates:3".
   void onAttribute( std::string_view attr, std::string const & key ) override {
      log_->push_back( who_ + std::string( attr ) + ( key.empty() ? "" : ":" + key ) );
   }
   // Matches whole entries, so prefix and key must be part of the argument; with a shared log it
   // counts what other recorders wrote too.
   std::size_t count( std::string const & entry ) const {
      return static_cast< std::size_t >( std::count( log_->begin(), log_->end(), entry ) );
   }
   std::vector< std::string > own;

 private:
   std::vector< std::string > * log_;
   std::string who_;
};

// Handles to one interface's entities, kept so a test can change inputs and read results after
// start. A test that leaves an entity out holds null there.
struct Intf {
   Ptr< Interface::EthPhyIntfConfig > config;
   Ptr< Interface::EthPhyIntfStatus > status;
   Ptr< Interface::EthIntfXcvrStatus > xcvr;
};

// interface lane, slot, transceiver lane, used
using FruLane = std::tuple< Xcvr::LaneId, std::string, Xcvr::LaneId, bool >;

class LaneMgrFixture : public ::testing::Test {
 protected:
   // A derived SetUp calls this one first, so that the clock is in place before entities are made
   // or a manager starts.
   void SetUp() override {
      savedClock_ = Vyr::activityManager().clock;
      Vyr::activityManager().clock = clock;
      // args() passes the entity manager but not fru, so this entry is what lets the manager reach
      // the speed configuration.
      entityManager->entityIs( fru );
   }
   void TearDown() override {
      // The manager goes first, and the loop then runs what is still pending while the test clock
      // and the directories exist.
      mgr = nullptr;
      loop.runPending();
      Vyr::activityManager().clock = savedClock_;
      // The trace sink is a singleton; levels or captured lines left in it would carry over into
      // the next test.
      Vyr::TraceSink::instance().clearLevels();
      Vyr::TraceSink::instance().capture( false );
      Vyr::TraceSink::instance().clearCaptured();
   }

   // Lane statuses get decimal string keys, "0" up to maxChannels() - 1, and exist before the slot
   // enters its directory. The configuration is filed under the slot's name; intfNames usually
   // holds just the first lane of each interface, such as 0 and 4.
   template< class S >
   Ptr< S > cmisSlot( std::string const & name, std::map< Xcvr::LaneId, std::string > intfNames = {} ) {
      auto s = Vyr::make< S >( name );
      for ( std::uint32_t l = 0; l < s->maxChannels(); ++l ) s->laneStatusIs( std::to_string( l ) );
      xcvrStatusDir->entityIs( s );
      auto c = Vyr::make< Xcvr::CmisConfig >( name );
      for ( auto const & [ lane, n ] : intfNames ) c->intfNameIs( lane, n );
      xcvrConfigDir->xcvrConfigIs( name, c );
      return s;
   }
   Ptr< Xcvr::OsfpStatus > osfp( std::string const & name,
                                 std::map< Xcvr::LaneId, std::string > intfNames = {} ) {
      return cmisSlot< Xcvr::OsfpStatus >( name, std::move( intfNames ) );
   }
   // Differs from cmisSlot in the configuration type and in the controller entry, which lists the
   // slot's name at index 0.
   Ptr< Xcvr::MboNewStatus > mbo( std::string const & name,
                                  std::map< Xcvr::LaneId, std::string > intfNames = {} ) {
      auto s = Vyr::make< Xcvr::MboNewStatus >( name );
      for ( std::uint32_t l = 0; l < s->maxChannels(); ++l ) s->laneStatusIs( std::to_string( l ) );
      xcvrStatusDir->entityIs( s );
      auto c = Vyr::make< Xcvr::MboConfig >( name );
      for ( auto const & [ lane, n ] : intfNames ) c->intfNameIs( lane, n );
      xcvrConfigDir->xcvrConfigIs( name, c );
      hwConfigDir->mboControllerConfigIs( name )->xcvrNameIs( 0, name );
      return s;
   }

   // Values are set before the entities enter their directories, so a watcher woken by the arrival
   // finds them complete. This assigns no lanes; speed() does that.
   Intf intf( std::string const & name, bool enabled = true, Interface::EthLinkMode linkMode = 0,
              Interface::PhySignalStatus signal = Interface::PhySignalStatus::phySignalReady ) {
      Intf i{ Vyr::make< Interface::EthPhyIntfConfig >( name ),
              Vyr::make< Interface::EthPhyIntfStatus >( name ),
              Vyr::make< Interface::EthIntfXcvrStatus >( name ) };
      i.config->enabledIs( enabled );
      i.status->linkModeIs( linkMode );
      i.status->phySignalStatusIs( signal );
      ethIntfConfigDir->entityIs( i.config );
      ethIntfStatusDir->entityIs( i.status );
      intfXcvrStatusDir->entityIs( i.xcvr );
      return i;
   }

   // A lane tuple { 1, "Osfp1", 5, true } puts interface lane 1 on lane 5 of Osfp1. With false as
   // the last member the lane is reserved for the interface but not used.
   Ptr< HXLM::XcvrFruSpeedConfig > speed( std::string const & intfName, std::uint8_t id,
                                          std::vector< HXLM::PortSpeed > speeds,
                                          std::vector< FruLane > lanes,
                                          std::vector< std::string > subordinates = {} ) {
      auto sc = fru->xcvrFruIntfConfigIs( Quilo::IntfId( intfName ) )
                   ->speedConfigIs( HXLM::FruSpeedConfigId( id ) );
      for ( auto s : speeds ) sc->supportedSpeedIs( s, true );
      for ( auto const & [ il, slot, xl, used ] : lanes ) sc->laneConfigIs( il, slot, xl, used );
      for ( auto const & s : subordinates ) sc->subordinateIntfIs( Quilo::IntfId( s ), true );
      return sc;
   }

   // Filled by position, so the order here must follow the fields of XcvrLaneMgrStartupArgs.
   Vantrel::XcvrLaneMgrStartupArgs args() const {
      return { "xcvrLaneMgr", entityManager, ethIntfStatusDir, ethIntfConfigDir, intfXcvrStatusDir,
               xcvrStatusDir, xcvrConfigDir, laneConfigDir, capsDir, autonegDir, cbDir, reload,
               hwConfigDir };
   }
   // May be called again within a test: the assignment drops the fixture's hold on the previous
   // manager before the new one gets its arguments. Work queued during start-up is run before this
   // returns.
   void start() {
      mgr = Vantrel::xcvrLaneMgrFactory( "xcvrLaneMgr" );
      mgr->xcvrLaneMgrStartupSmIs( args() );
      loop.runPending();
   }
   // Null before start() and while the startup machine has no lane manager machine. The pointer
   // does not own its target, so fetch it again after the manager or its configuration directory
   // is replaced.
   Vantrel::XcvrLaneMgrSm * core() const {
      auto const & s = mgr ? mgr->xcvrLaneMgrStartupSm() : Ptr< Vantrel::XcvrLaneMgrStartupSm >();
      return s ? s->laneMgrSm().ptr() : nullptr;
   }
   Ptr< Vantrel::EthIntfSm > eis( std::string const & name ) const {
      return core() ? core()->ethIntfSm( Quilo::IntfId( name ) ) : Ptr< Vantrel::EthIntfSm >();
   }
   // Null when the slot or the lane has no entry; callers that dereference the result at once rely
   // on both existing.
   Ptr< Xcvr::LaneConfig > lane( std::string const & slot, Xcvr::LaneId l ) const {
      auto x = laneConfigDir->xcvrLaneConfig( slot );
      return x ? x->laneConfig( l ) : Ptr< Xcvr::LaneConfig >();
   }
   // Reads the current flags, changes two and writes the whole set back once, so the others keep
   // their values and both changes arrive together. The lane status for l must exist.
   static void flags( Xcvr::XcvrNewStatus & s, Xcvr::LaneId l, bool txFault, bool rxLos ) {
      auto ls = s.laneStatus( std::to_string( l ) );
      auto f = ls->flagData();
      f.txFault = txFault;
      f.rxLos = rxLos;
      ls->flagDataIs( f );
   }
   // Lines captured earlier are dropped, so call this before the action whose traces are wanted;
   // for start-up traces that means before start().
   void captureTraces( int level ) {
      Vyr::TraceSink::instance().levelIs( "XcvrLaneMgr", level );
      Vyr::TraceSink::instance().clearCaptured();
      Vyr::TraceSink::instance().capture( true );
   }
   // Counts lines, not occurrences: a line holding the text twice adds one.
   static std::size_t tracesWith( std::string const & text ) {
      std::size_t n = 0;
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) n += l.find( text ) != std::string::npos;
      return n;
   }

   Vyr::EventLoop loop;
   Ptr< Vyr::Clock > clock = Vyr::make< Vyr::Clock >( "clock" );
   Ptr< Lodestore::EntityManager > entityManager = Vyr::make< Lodestore::EntityManager >( "entityManager" );
   Ptr< HXLM::XcvrFruIntfConfigDir > fru =
      Vyr::make< HXLM::XcvrFruIntfConfigDir >( Vantrel::ConfigDirMounter::mountPathName );
   Ptr< Interface::EthPhyIntfStatusDir > ethIntfStatusDir = Vyr::make< Interface::EthPhyIntfStatusDir >( "s" );
   Ptr< Interface::EthPhyIntfConfigDir > ethIntfConfigDir = Vyr::make< Interface::EthPhyIntfConfigDir >( "c" );
   Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir =
      Vyr::make< Interface::EthIntfXcvrStatusDirEntry >( "x" );
   Ptr< Vyr::Dir > xcvrStatusDir = Vyr::make< Vyr::Dir >( "xcvrStatus" );
   Ptr< Xcvr::AllConfigDir > xcvrConfigDir = Vyr::make< Xcvr::AllConfigDir >( "xcvrConfig" );
   Ptr< Xcvr::XcvrLaneConfigDir > laneConfigDir = Vyr::make< Xcvr::XcvrLaneConfigDir >( "laneConfig" );
   Ptr< Interface::Capabilities::InputCapabilitiesDir > capsDir =
      Vyr::make< Interface::Capabilities::InputCapabilitiesDir >( "caps" );
   Ptr< Interface::Autoneg::PhyAutonegStatusDir > autonegDir =
      Vyr::make< Interface::Autoneg::PhyAutonegStatusDir >( "autoneg" );
   Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > cbDir =
      Moduvar::xcvrEthPhyIntfSeqStatusCbDirFactory( "cb", 1 );
   Ptr< XcvrAgentRelluReloadStatus > reload = xcvrAgentRelluReloadStatusFactory();
   Ptr< Hardware::Moduvar::AllConfigDir > hwConfigDir = Vyr::make< Hardware::Moduvar::AllConfigDir >( "hw" );
   // Declared after the loop and the directories, so it is destroyed before them even when
   // TearDown has not cleared it.
   Ptr< Vantrel::XcvrLaneMgr > mgr;

 private:
   Ptr< Vyr::Clock > savedClock_;
};

} // namespace LaneMgrTests
