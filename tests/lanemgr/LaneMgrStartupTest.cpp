// Start-up of the lane manager: the mount, the lane configuration entries and
// the ready flag the CMIS and mid-board controllers wait for.
#include "LaneMgrFixture.h"

namespace LaneMgrTests {
namespace {

class LaneMgrStartup : public LaneMgrFixture {};

TEST_F( LaneMgrStartup, EntriesForEveryCmisLaneAndMidBoardNameThenReady ) {
   osfp( "Osfp1" );
   cmisSlot< Xcvr::QsfpCmisStatus >( "QsfpCmis2" );
   xcvrStatusDir->entityIs( Vyr::make< Xcvr::SfpNewStatus >( "Sfp3" ) );
   xcvrStatusDir->entityIs( Vyr::make< Xcvr::QsfpNewStatus >( "Qsfp4" ) );
   mbo( "Mbo5a" );
   mbo( "Mbo5b" );
   auto mboCfg = hwConfigDir->mboControllerConfigIs( "Mbo5" );
   mboCfg->xcvrNameIs( 0, "Mbo5a" );
   mboCfg->xcvrNameIs( 1, "Mbo5b" );
   fru->readyIs( true );

   // The ready flag must come after every entry: a controller that sees it
   // looks its lanes up at once.
   std::vector< std::string > log;
   Recorder rec( laneConfigDir.ptr(), &log );
   start();

   ASSERT_TRUE( core() );
   EXPECT_TRUE( laneConfigDir->xcvrLaneConfigReady() );
   ASSERT_FALSE( log.empty() );
   EXPECT_EQ( log.back(), "xcvrLaneConfigReady" );
   EXPECT_EQ( rec.count( "xcvrLaneConfigReady" ), 1u );
   std::map< std::string, std::size_t > lanes;
   for ( auto const & [ name, x ] : laneConfigDir->xcvrLaneConfigMap() ) lanes[ name ] = x->laneConfigs();
   std::map< std::string, std::size_t > const want{
      { "Osfp1", 8 }, { "QsfpCmis2", 4 }, { "Mbo5a", 12 }, { "Mbo5b", 12 } };
   EXPECT_EQ( lanes, want );
   EXPECT_TRUE( lane( "Osfp1", 7 ) );
   EXPECT_FALSE( lane( "Osfp1", 8 ) );
   // Fresh entries keep the platform's defaults.
   EXPECT_EQ( lane( "Osfp1", 0 )->signalChange(), 0u );

   // Running the ready handler again (as the attach and the mount both do)
   // creates nothing new.
   auto first = core();
   mgr->xcvrLaneMgrStartupSm()->handleConfigReady();
   EXPECT_EQ( core(), first );
   EXPECT_EQ( laneConfigDir->xcvrLaneConfigMap().size(), 4u );
}

TEST_F( LaneMgrStartup, WaitsForTheConfigurationToBecomeReady ) {
   osfp( "Osfp1" );
   captureTraces( 6 );
   start();
   EXPECT_FALSE( core() );
   EXPECT_TRUE( laneConfigDir->xcvrLaneConfigMap().empty() );
   EXPECT_FALSE( laneConfigDir->xcvrLaneConfigReady() );
   EXPECT_EQ( tracesWith( "Config is not ready" ), 1u );

   fru->readyIs( true );
   EXPECT_TRUE( core() );
   EXPECT_EQ( laneConfigDir->xcvrLaneConfig( "Osfp1" )->laneConfigs(), 8u );
   EXPECT_TRUE( laneConfigDir->xcvrLaneConfigReady() );

   // Losing readiness later tears nothing down.
   fru->readyIs( false );
   EXPECT_TRUE( core() );
   EXPECT_TRUE( laneConfigDir->xcvrLaneConfigReady() );
}

TEST_F( LaneMgrStartup, MountWaitsForTheDirectoryAndFindsNestedPaths ) {
   // The host may place the directory late, and in nested directories.
   entityManager->entityDel( fru->name() );
   osfp( "Osfp1" );
   fru->readyIs( true );
   start();
   EXPECT_FALSE( core() );

   auto hardware = Vyr::make< Vyr::Dir >( "hardware" );
   auto laneMgr = Vyr::make< Vyr::Dir >( "xcvrLaneMgr" );
   entityManager->entityIs( hardware );
   loop.runPending();
   hardware->entityIs( laneMgr );
   loop.runPending();
   EXPECT_FALSE( core() );
   auto nested = Vyr::make< HXLM::XcvrFruIntfConfigDir >( "config" );
   nested->readyIs( true );
   laneMgr->entityIs( nested );
   loop.runPending();
   ASSERT_TRUE( core() );
   EXPECT_EQ( core()->fruIntfConfigDir(), nested );
   EXPECT_TRUE( laneConfigDir->xcvrLaneConfigReady() );
}

TEST_F( LaneMgrStartup, AnEntityOfAnotherTypeAtTheMountPathIsNotUsed ) {
   entityManager->entityDel( fru->name() );
   entityManager->entityIs( Vyr::make< Vyr::Dir >( Vantrel::ConfigDirMounter::mountPathName ) );
   osfp( "Osfp1" );
   start();
   EXPECT_FALSE( mgr->xcvrLaneMgrStartupSm()->fruConfigDir() );
   EXPECT_FALSE( core() );
   EXPECT_FALSE( laneConfigDir->xcvrLaneConfigReady() );
}

TEST_F( LaneMgrStartup, SameArgumentsKeepTheMachineOthersReplaceIt ) {
   fru->readyIs( true );
   start();
   auto running = mgr->xcvrLaneMgrStartupSm();
   EXPECT_EQ( mgr->xcvrLaneMgrStartupSmIs( args() ), running );

   auto other = args();
   other.path = "elsewhere";
   auto replaced = mgr->xcvrLaneMgrStartupSmIs( other );
   EXPECT_NE( replaced, running );
   loop.runPending();
   EXPECT_EQ( replaced->dirMounter()->mountName(), "elsewhere" );
   EXPECT_TRUE( replaced->laneMgrSm() );
   // The replaced machine gave up its lane manager.
   EXPECT_FALSE( running->laneMgrSm() );
}

TEST_F( LaneMgrStartup, ReflectionCreatesAndStartsTheManager ) {
   osfp( "Osfp1" );
   fru->readyIs( true );
   auto & reg = Vyr::TypeRegistry::instance();
   auto root = reg.create( "Vantrel::XcvrLaneMgr", Vyr::Args( { std::string( "xcvrLaneMgr" ) } ) );
   ASSERT_TRUE( root );
   auto v = []( auto const & p ) {
      return Vyr::Value( Ptr< Vyr::PtrInterface >( const_cast< Vyr::PtrInterface * >(
         static_cast< Vyr::PtrInterface const * >( p.ptr() ) ) ) );
   };
   std::vector< Vyr::Value > a{ std::string( "xcvrLaneMgr" ), v( entityManager ), v( ethIntfStatusDir ),
                                v( ethIntfConfigDir ), v( intfXcvrStatusDir ), v( xcvrStatusDir ),
                                v( xcvrConfigDir ), v( laneConfigDir ), v( capsDir ), v( autonegDir ),
                                v( cbDir ), v( reload ), v( hwConfigDir ) };
   auto sm = reg.invoke( *root, "xcvrLaneMgrStartupSmIs", Vyr::Args( a ) );
   ASSERT_TRUE( sm );
   loop.runPending();
   EXPECT_TRUE( laneConfigDir->xcvrLaneConfigReady() );
   // A short or mistyped argument list is refused, not taken.
   a.pop_back();
   EXPECT_THROW( reg.invoke( *root, "xcvrLaneMgrStartupSmIs", Vyr::Args( a ) ), Vyr::Args::ArgError );
   a.push_back( std::string( "not a directory" ) );
   EXPECT_THROW( reg.invoke( *root, "xcvrLaneMgrStartupSmIs", Vyr::Args( a ) ), Vyr::Args::ArgError );
   reg.invoke( *root, "xcvrLaneMgrStartupSmDel", {} );
}

TEST_F( LaneMgrStartup, ACmisStatusAddedAfterStartupGetsAllItsLanes ) {
   fru->readyIs( true );
   start();
   osfp( "Osfp9" );
   ASSERT_TRUE( laneConfigDir->xcvrLaneConfig( "Osfp9" ) );
   EXPECT_EQ( laneConfigDir->xcvrLaneConfig( "Osfp9" )->laneConfigs(), 8u );

   // An entry someone created empty is filled in as well.
   laneConfigDir->xcvrLaneConfigIs( "Osfp10" );
   osfp( "Osfp10" );
   EXPECT_EQ( laneConfigDir->xcvrLaneConfig( "Osfp10" )->laneConfigs(), 8u );
}

TEST_F( LaneMgrStartup, MidBoardConfigurationsThatCannotBeRunAreRefused ) {
   for ( auto n : { "MboA", "MboB", "MboC" } ) xcvrStatusDir->entityIs( Vyr::make< Xcvr::MboNewStatus >( n ) );
   auto three = hwConfigDir->mboControllerConfigIs( "Three" );
   for ( std::uint32_t i = 0; i < 3; ++i ) three->xcvrNameIs( i, i == 0 ? "MboA" : i == 1 ? "MboB" : "MboC" );
   hwConfigDir->mboControllerConfigIs( "None" );
   auto missing = hwConfigDir->mboControllerConfigIs( "Missing" );
   missing->xcvrNameIs( 0, "NoSuchStatus" );
   missing->xcvrNameIs( 1, "MboC" );
   fru->readyIs( true );
   start();
   EXPECT_TRUE( laneConfigDir->xcvrLaneConfigReady() );
   EXPECT_FALSE( laneConfigDir->xcvrLaneConfig( "MboA" ) );
   EXPECT_FALSE( laneConfigDir->xcvrLaneConfig( "NoSuchStatus" ) );
   // The good name of a half-broken entry still gets its lanes.
   ASSERT_TRUE( laneConfigDir->xcvrLaneConfig( "MboC" ) );
   EXPECT_EQ( laneConfigDir->xcvrLaneConfig( "MboC" )->laneConfigs(), 12u );
}

} // namespace
} // namespace LaneMgrTests
