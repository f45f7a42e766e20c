#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"
#include "Vyr/Error.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Moduvar::MultiLaneXcvrType;
using Moduvar::XcvrEthPhyIntfSeqStatusCb;
using Moduvar::XcvrEthPhyIntfSeqStatusCbDir;

// Records what one object tells its watchers, in one log shared by several
// watchers so that the order across objects shows.
class Watcher : public Vyr::NotifieeConst {
 public:
   Watcher( Vyr::PtrInterface const * n, std::string who, std::vector< std::string > & log )
         : who_( std::move( who ) ), log_( log ) {
      notifierIs( n );
   }
   void onAttribute( std::string_view attr, std::string const & key ) override {
      log_.push_back( who_ + " " + std::string( attr ) + ( key.empty() ? "" : ":" + key ) );
   }

 private:
   std::string who_;
   std::vector< std::string > & log_;
};

class PhySeqRegistry : public ::testing::Test {
 protected:
   Quilo::IntfId const et1{ "Ethernet1" };
   Quilo::IntfId const et2{ "Ethernet2" };
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > dir =
      Moduvar::xcvrEthPhyIntfSeqStatusCbDirFactory( "xcvrEthPhyIntfSeqStatusCb", 7 );
   // Two stand-in owners.
   Vyr::Ptr< Vyr::PtrInterface > qsfpCtrl = Vyr::make< Vyr::PtrInterface >();
   Vyr::Ptr< Vyr::PtrInterface > laneMgr = Vyr::make< Vyr::PtrInterface >();
   std::vector< std::string > log;
};

TEST_F( PhySeqRegistry, NewEntryStartsBare ) {
   EXPECT_EQ( dir->generationId(), 7u );
   auto cb = dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::sff8436, qsfpCtrl.ptr() );
   ASSERT_TRUE( cb );
   EXPECT_EQ( cb->intfId(), et1 );
   EXPECT_EQ( cb->xcvrType(), MultiLaneXcvrType::sff8436 );
   EXPECT_EQ( cb->parentReactor(), qsfpCtrl.ptr() );
   EXPECT_EQ( cb->adapterReactor(), nullptr );
   EXPECT_FALSE( cb->stale() );
   EXPECT_FALSE( cb->ethPhyIntfSeqStatusCopy() );
   EXPECT_EQ( dir->xcvrEthPhyIntfSeqStatusCb( et1 ), cb );
   EXPECT_FALSE( dir->xcvrEthPhyIntfSeqStatusCb( et2 ) );
}

TEST_F( PhySeqRegistry, SameRegistrationTwiceIsOneEntryAndOneReport ) {
   Watcher w( dir.ptr(), "dir", log );
   auto a = dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::sff8436, qsfpCtrl.ptr() );
   auto b = dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::sff8436, qsfpCtrl.ptr() );
   EXPECT_EQ( a, b );
   EXPECT_EQ( log, std::vector< std::string >{ "dir xcvrEthPhyIntfSeqStatusCb:Ethernet1" } );
}

TEST_F( PhySeqRegistry, ConflictingRegistrationIsRefused ) {
   auto cb = dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::sff8436, qsfpCtrl.ptr() );
   Watcher w( dir.ptr(), "dir", log );
   EXPECT_THROW( dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::sff8436, laneMgr.ptr() ),
                 Vyr::ReinstantiationError );
   EXPECT_THROW( dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::laneMgr, qsfpCtrl.ptr() ),
                 Vyr::ReinstantiationError );
   EXPECT_EQ( dir->xcvrEthPhyIntfSeqStatusCb( et1 ), cb );
   EXPECT_EQ( cb->parentReactor(), qsfpCtrl.ptr() );
   EXPECT_TRUE( log.empty() );
}

TEST_F( PhySeqRegistry, CleanupMarksStaleBeforeTheRemoval ) {
   auto cb = dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::sff8472, qsfpCtrl.ptr() );
   dir->xcvrEthPhyIntfSeqStatusCbIs( et2, MultiLaneXcvrType::sff8472, qsfpCtrl.ptr() );
   Watcher wd( dir.ptr(), "dir", log );
   Watcher we( cb.ptr(), "entry", log );
   Moduvar::doCleanupXcvrEpssCb( dir, et1 );
   EXPECT_EQ( log, ( std::vector< std::string >{ "entry stale",
                                                 "dir xcvrEthPhyIntfSeqStatusCb:Ethernet1" } ) );
   EXPECT_TRUE( cb->stale() );
   EXPECT_FALSE( dir->xcvrEthPhyIntfSeqStatusCb( et1 ) );
   EXPECT_TRUE( dir->xcvrEthPhyIntfSeqStatusCb( et2 ) );
}

TEST_F( PhySeqRegistry, CleanupOfNothingTellsNobody ) {
   auto cb = dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::cfp2MsaMis, qsfpCtrl.ptr() );
   Watcher wd( dir.ptr(), "dir", log );
   Watcher we( cb.ptr(), "entry", log );
   Moduvar::doCleanupXcvrEpssCb( dir, et2 );
   Moduvar::doCleanupXcvrEpssCb( nullptr, et1 );
   EXPECT_FALSE( dir->xcvrEthPhyIntfSeqStatusCbDel( et2 ) );
   cb->staleIs( false );
   EXPECT_TRUE( log.empty() );
   EXPECT_FALSE( cb->stale() );
}

TEST_F( PhySeqRegistry, CopyBelongsToOneInterface ) {
   auto cb = dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::laneMgr, laneMgr.ptr() );
   auto copy = cb->ethPhyIntfSeqStatusCopyIs( et1 );
   ASSERT_TRUE( copy );
   EXPECT_EQ( copy->intfId(), et1 );
   EXPECT_EQ( copy->extPhySignalStatus(), Interface::PhySignalStatus::phySignalStatusUnknown );
   copy->extPhySignalStatusIs( Interface::PhySignalStatus::phySignalReady );
   EXPECT_EQ( cb->ethPhyIntfSeqStatusCopyIs( et1 ), copy );
   auto other = cb->ethPhyIntfSeqStatusCopyIs( et2 );
   EXPECT_NE( other, copy );
   EXPECT_EQ( other->intfId(), et2 );
   EXPECT_EQ( other->extPhySignalStatus(), Interface::PhySignalStatus::phySignalStatusUnknown );
   EXPECT_EQ( cb->ethPhyIntfSeqStatusCopyDel(), other );
   EXPECT_FALSE( cb->ethPhyIntfSeqStatusCopy() );
   EXPECT_FALSE( cb->ethPhyIntfSeqStatusCopyDel() );
}

TEST_F( PhySeqRegistry, DelAllReportsEachRemovalAndTearDownLeaksNothing ) {
   std::int64_t const before = Vyr::liveObjectCount();
   {
      auto d = Moduvar::xcvrEthPhyIntfSeqStatusCbDirFactory( "d", 1 );
      for ( auto n : { "Ethernet1", "Ethernet2", "Ethernet3" } ) {
         d->xcvrEthPhyIntfSeqStatusCbIs( Quilo::IntfId( n ), MultiLaneXcvrType::sff8436,
                                         qsfpCtrl.ptr() )
            ->ethPhyIntfSeqStatusCopyIs( Quilo::IntfId( n ) );
      }
      {
         Watcher w( d.ptr(), "dir", log );
         d->xcvrEthPhyIntfSeqStatusCbDelAll();
      }
      EXPECT_EQ( log.size(), 3u );
      d->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::sff8436, qsfpCtrl.ptr() )
         ->ethPhyIntfSeqStatusCopyIs( et1 );
   }
   // The registry took its entries and their copies with it.
   EXPECT_EQ( Vyr::liveObjectCount(), before );
}

TEST_F( PhySeqRegistry, HostBuildsTheRegistryByTypeName ) {
   auto & reg = Vyr::TypeRegistry::instance();
   auto p = reg.create( "XcvrEthPhyIntfSeqStatusCbDir",
                        Vyr::Args( { std::string( "cb" ), std::int64_t( 42 ) } ) );
   auto d = Vyr::ptrCast< XcvrEthPhyIntfSeqStatusCbDir >( p );
   ASSERT_TRUE( d );
   EXPECT_EQ( d->name(), "cb" );
   EXPECT_EQ( d->generationId(), 42u );
   EXPECT_EQ( Vyr::ptrCast< XcvrEthPhyIntfSeqStatusCbDir >(
                 reg.create( "XcvrEthPhyIntfSeqStatusCbDir", Vyr::Args( { std::string( "cb" ) } ) ) )
                 ->generationId(),
              0u );
   EXPECT_THROW( reg.create( "XcvrEthPhyIntfSeqStatusCbDir",
                             Vyr::Args( { std::string( "cb" ), std::int64_t( -1 ) } ) ),
                 Vyr::Args::ArgError );
   EXPECT_THROW( reg.create( "XcvrEthPhyIntfSeqStatusCbDir",
                             Vyr::Args( { std::string( "cb" ), std::int64_t( 1 ) << 32 } ) ),
                 Vyr::Args::ArgError );
}

TEST( PhySeqRegistryXcvrType, ParsesNamesAndValuesOnly ) {
   struct {
      char const * text;
      std::optional< MultiLaneXcvrType > want;
   } const cases[] = {
      { "sff8436", MultiLaneXcvrType::sff8436 }, { "laneMgr", MultiLaneXcvrType::laneMgr },
      { "0", MultiLaneXcvrType::unknown },       { "4", MultiLaneXcvrType::sff8472 },
      { "6", std::nullopt },                     { "261", std::nullopt },
      { "-1", std::nullopt },                    { "4x", std::nullopt },
      { "", std::nullopt },                      { "LANEMGR", std::nullopt },
   };
   for ( auto const & c : cases ) {
      EXPECT_EQ( Moduvar::multiLaneXcvrTypeParse( c.text ), c.want ) << c.text;
   }
   std::ostringstream os;
   os << MultiLaneXcvrType::cfp2MsaMis << " " << static_cast< MultiLaneXcvrType >( 9 );
   EXPECT_EQ( os.str(), "cfp2MsaMis 9" );
}

} // namespace
