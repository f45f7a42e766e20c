// The relay of a PHY agent's sequence status to the registered owners: which
// interfaces get a relay (published, registered, same generation), that the
// registration's copy follows the published signal, and that a withdrawn
// registration or a new owner ends the relay.
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusDirSm.h"

#include <gtest/gtest.h>

namespace {

using Moduvar::MultiLaneXcvrType;
using Moduvar::XcvrEthPhyIntfSeqStatusPhyAgentSm;
using P = Interface::PhySignalStatus;

class PhySeqRelay : public ::testing::Test {
 protected:
   Quilo::IntfId const et1{ "Ethernet1" };
   Quilo::IntfId const et2{ "Ethernet2" };
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > dir =
      Moduvar::xcvrEthPhyIntfSeqStatusCbDirFactory( "xcvrEthPhyIntfSeqStatusCb", 3 );
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry > entry = [] {
      auto e = Vyr::make< Interface::EthPhyIntfSeqStatusDirEntry >( "phyAgent" );
      e->generationIdIs( 3 );
      return e;
   }();
   // An owner of a kind nobody is called for.
   Vyr::Ptr< Vyr::PtrInterface > mbo = Vyr::make< Vyr::PtrInterface >();
   Vyr::Ptr< Vyr::PtrInterface > other = Vyr::make< Vyr::PtrInterface >();
   // The mounted directory of PHY agents, and its machine: the agent's
   // machine watches the entry, the directory machine the registry.
   Vyr::Ptr< Vyr::Dir > mounted = Vyr::make< Vyr::Dir >( "interface/sorvan/eth/seq/slice/1" );
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusDirSm > dirSm;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > sm;

   void SetUp() override {
      mounted->entityIs( entry );
      dirSm = Vyr::make< Moduvar::XcvrEthPhyIntfSeqStatusDirSm >( dir, mounted );
      sm = dirSm->xcvrEthPhyIntfSeqStatusPhyAgentSm( "phyAgent" );
      ASSERT_TRUE( sm );
   }
   void TearDown() override {
      sm = nullptr;
      dirSm = nullptr;
      dir->xcvrEthPhyIntfSeqStatusCbDelAll();
   }
   P copy( Quilo::IntfId const & id ) {
      auto cb = dir->xcvrEthPhyIntfSeqStatusCb( id );
      return cb && cb->ethPhyIntfSeqStatusCopy() ? cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus()
                                                 : P::phySignalStatusUnknown;
   }
};

TEST_F( PhySeqRelay, RelaysWhatIsBothPublishedAndRegistered ) {
   entry->ethPhyIntfSeqStatusIs( "Ethernet1" )->extPhySignalStatusIs( P::phySignalNotReady );
   EXPECT_TRUE( sm->xcvrEthPhyIntfSeqStatusSmMap().empty() ) << "published, not registered";
   dir->xcvrEthPhyIntfSeqStatusCbIs( et2, MultiLaneXcvrType::mbo, mbo.ptr() );
   EXPECT_TRUE( sm->xcvrEthPhyIntfSeqStatusSmMap().empty() ) << "registered, not published";
   // Registered: the relay attaches and copies the current value at once.
   dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::mbo, mbo.ptr() );
   ASSERT_TRUE( sm->xcvrEthPhyIntfSeqStatusSm( et1 ) );
   EXPECT_TRUE( sm->xcvrEthPhyIntfSeqStatusSm( et1 )->initialized() );
   EXPECT_EQ( copy( et1 ), P::phySignalNotReady );
   entry->ethPhyIntfSeqStatus( "Ethernet1" )->extPhySignalStatusIs( P::phySignalReady );
   EXPECT_EQ( copy( et1 ), P::phySignalReady );
   // Published later: relayed from then on.
   entry->ethPhyIntfSeqStatusIs( "Ethernet2" )->extPhySignalStatusIs( P::phySignalReady );
   EXPECT_EQ( copy( et2 ), P::phySignalReady );
   EXPECT_EQ( sm->xcvrEthPhyIntfSeqStatusSmMap().size(), 2u );
   // The agent stops publishing one: its relay goes, the copy keeps the last value.
   entry->ethPhyIntfSeqStatusDel( "Ethernet2" );
   EXPECT_FALSE( sm->xcvrEthPhyIntfSeqStatusSm( et2 ) );
   EXPECT_EQ( copy( et2 ), P::phySignalReady );
}

TEST_F( PhySeqRelay, WithdrawnRegistrationAndNewOwner ) {
   auto st = entry->ethPhyIntfSeqStatusIs( "Ethernet1" );
   dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::mbo, mbo.ptr() );
   auto first = sm->xcvrEthPhyIntfSeqStatusSm( et1 );
   ASSERT_TRUE( first );
   auto const cb = dir->xcvrEthPhyIntfSeqStatusCb( et1 );
   Moduvar::doCleanupXcvrEpssCb( dir, et1 );
   EXPECT_FALSE( first->initialized() ) << "stale: detached";
   EXPECT_FALSE( sm->xcvrEthPhyIntfSeqStatusSm( et1 ) );
   st->extPhySignalStatusIs( P::phySignalNotReady );
   ASSERT_TRUE( cb->ethPhyIntfSeqStatusCopy() );
   EXPECT_EQ( cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus(), P::phySignalStatusUnknown )
      << "a withdrawn registration is no longer written";
   // Another owner registers the interface: a new relay, told the value now.
   dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::mbo, other.ptr() );
   auto second = sm->xcvrEthPhyIntfSeqStatusSm( et1 );
   ASSERT_TRUE( second );
   EXPECT_NE( second.ptr(), first.ptr() );
   EXPECT_EQ( copy( et1 ), P::phySignalNotReady );
}

TEST_F( PhySeqRelay, OnlyWhileTheGenerationsAgree ) {
   entry->ethPhyIntfSeqStatusIs( "Ethernet1" )->extPhySignalStatusIs( P::phySignalNotReady );
   dir->xcvrEthPhyIntfSeqStatusCbIs( et1, MultiLaneXcvrType::mbo, mbo.ptr() );
   ASSERT_TRUE( sm->xcvrEthPhyIntfSeqStatusSm( et1 ) );
   entry->generationIdIs( 4 );
   EXPECT_TRUE( sm->xcvrEthPhyIntfSeqStatusSmMap().empty() );
   entry->ethPhyIntfSeqStatus( "Ethernet1" )->extPhySignalStatusIs( P::phySignalReady );
   EXPECT_EQ( copy( et1 ), P::phySignalNotReady ) << "another generation's status is not relayed";
   entry->generationIdIs( 3 );
   ASSERT_TRUE( sm->xcvrEthPhyIntfSeqStatusSm( et1 ) );
   EXPECT_EQ( copy( et1 ), P::phySignalReady );
}

} // namespace
