#include "Vantrel/status/XcvrStatusHelper.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::string typeName( Vyr::Ptr< Vyr::Entity > const & e ) {
   auto t = e ? e->fwkType() : nullptr;
   return t ? t->name : "(none)";
}

std::vector< std::string > laneNames( Xcvr::XcvrNewStatus const & s ) {
   std::vector< std::string > out;
   for ( auto const & [ k, v ] : s.laneStatusMap() ) out.push_back( k );
   return out;
}

std::vector< std::string > lanesUpTo( unsigned n ) {
   std::vector< std::string > out;
   for ( unsigned i = 0; i < n; ++i ) out.push_back( std::to_string( i ) );
   std::sort( out.begin(), out.end() );  // collection order
   return out;
}

class XcvrStatusHelper : public ::testing::Test {
 protected:
   XcvrStatusHelper() {
      helper->attnTableIs( attn );
      helper->xgcIs( xgc );
      helper->statusDirIs( dir );
      helper->sfpConfigDirIs( sfp );
      helper->qsfpConfigDirIs( qsfp );
      helper->rj45ConfigDirIs( rj45 );
      helper->mboConfigDirIs( mbo );
      helper->cfp2ConfigDirIs( cfp2 );
      helper->cmisConfigDirIs( cmis );
      sfp->generationIdIs( 11 );
      qsfp->generationIdIs( 12 );
      rj45->generationIdIs( 13 );
      mbo->generationIdIs( 14 );
      cfp2->generationIdIs( 15 );
      cmis->generationIdIs( 16 );
   }
   void oneSlotEach() {
      auto s = sfp->xcvrConfigIs( "Ethernet1" );
      s->xumIs( "xum1" );
      Xcvr::SfpSlotCapabilities caps;
      caps.eepromBlockReadSize = 32;
      s->sfpSlotCapabilitiesIs( caps );
      auto q = qsfp->xcvrConfigIs( "Ethernet2" );
      q->xumIs( "xum2" );
      q->qsfpSlotCapabilitiesIs( "qsfpCaps" );
      rj45->xcvrConfigIs( "Ethernet3" )->localMediaTypeIs( "1000BASE-T" );
      mbo->xcvrConfigIs( "Ethernet4" );
      auto c2 = cfp2->xcvrConfigIs( "Ethernet5" );
      c2->xumIs( "xum5" );
      c2->cfp2SlotCapabilitiesIs( "cfpx,cfp2Dco" );
      auto cm = cmis->xcvrConfigIs( "Ethernet6" );
      cm->slotTypeIs( "qsfpCmis" );
      cm->xumIs( "xum6" );
      cm->cmisSlotCapabilitiesIs( "cmisCaps" );
   }
   template< class T >
   Vyr::Ptr< T > status( std::string const & name ) {
      return Vyr::ptrCast< T >( dir->entityPtr( name ) );
   }

   Vyr::Ptr< Xcvr::XcvrStatusHelper > helper = Xcvr::xcvrStatusHelperFactory( "statusHelper" );
   Vyr::Ptr< Xcvr::ModelToAttenuation > attn = Vyr::make< Xcvr::ModelToAttenuation >( "attn" );
   Vyr::Ptr< Xcvr::Xgc > xgc = Vyr::make< Xcvr::Xgc >( "xgc" );
   Vyr::Ptr< Vyr::Dir > dir = Vyr::make< Vyr::Dir >( "xcvrStatus" );
   Vyr::Ptr< Xcvr::SfpCellConfig > sfp = Vyr::make< Xcvr::SfpCellConfig >( "sfp" );
   Vyr::Ptr< Xcvr::QsfpCellConfig > qsfp = Vyr::make< Xcvr::QsfpCellConfig >( "qsfp" );
   Vyr::Ptr< Xcvr::Rj45CellConfig > rj45 = Vyr::make< Xcvr::Rj45CellConfig >( "rj45" );
   Vyr::Ptr< Xcvr::MboCellConfig > mbo = Vyr::make< Xcvr::MboCellConfig >( "mbo" );
   Vyr::Ptr< Xcvr::Cfp2CellConfig > cfp2 = Vyr::make< Xcvr::Cfp2CellConfig >( "cfp2" );
   Vyr::Ptr< Xcvr::CmisCellConfig > cmis = Vyr::make< Xcvr::CmisCellConfig >( "cmis" );
};

TEST_F( XcvrStatusHelper, CreatesOneReadyEntityPerSlotOfItsFormType ) {
   oneSlotEach();
   helper->doCreateStatusEntries();
   ASSERT_EQ( dir->entities().size(), 6u );

   using Xcvr::XcvrSwappability;
   struct Case {
      char const * slot;
      char const * type;
      std::uint32_t fruGenerationId;
      XcvrSwappability swappability;
      bool hasXgc;
      char const * xum;
   } const cases[] = {
      { "Ethernet1", "Xcvr::SfpNewStatus", 11, XcvrSwappability::pluggable, true, "xum1" },
      { "Ethernet2", "Xcvr::QsfpNewStatus", 12, XcvrSwappability::pluggable, true, "xum2" },
      { "Ethernet3", "Xcvr::Rj45NewStatus", 13, XcvrSwappability::fixed, false, "" },
      { "Ethernet4", "Xcvr::MboNewStatus", 14, XcvrSwappability::fixed, false, "" },
      { "Ethernet5", "Xcvr::Cfp2NewStatus", 15, XcvrSwappability::pluggable, true, "xum5" },
      { "Ethernet6", "Xcvr::QsfpCmisStatus", 16, XcvrSwappability::pluggable, true, "xum6" },
   };
   for ( auto const & c : cases ) {
      auto s = status< Xcvr::XcvrNewStatus >( c.slot );
      ASSERT_TRUE( s ) << c.slot;
      EXPECT_EQ( typeName( s ), c.type ) << c.slot;
      EXPECT_TRUE( s->ready() ) << c.slot;
      EXPECT_EQ( s->fruGenerationId(), c.fruGenerationId ) << c.slot;
      EXPECT_EQ( s->swappability(), c.swappability ) << c.slot;
      EXPECT_EQ( s->attnTable(), attn ) << c.slot;
      EXPECT_EQ( s->xgc() == xgc, c.hasXgc ) << c.slot;
      EXPECT_EQ( s->xum(), c.xum ) << c.slot;
      ASSERT_TRUE( s->xcvrConfig() ) << c.slot;
      EXPECT_EQ( s->xcvrConfig()->name(), c.slot );
   }
   EXPECT_EQ( status< Xcvr::SfpNewStatus >( "Ethernet1" )->sfpSlotCapabilities().eepromBlockReadSize, 32u );
   EXPECT_EQ( status< Xcvr::QsfpNewStatus >( "Ethernet2" )->qsfpSlotCapabilities(), "qsfpCaps" );
   auto c2 = status< Xcvr::Cfp2NewStatus >( "Ethernet5" );
   // The capabilities text, decoded: CFPX and CFP2-DCO modules, no plain CFP2.
   EXPECT_EQ( c2->cfp2SlotCapabilities(), ( Xcvr::Cfp2SlotCapabilities{ true, false, true } ) );
   ASSERT_TRUE( c2->cfpxTuneStatus() );
   EXPECT_EQ( c2->cfpxTuneStatus()->name(), "tuneStatus" );
   auto cm = status< Xcvr::CmisStatus >( "Ethernet6" );
   EXPECT_EQ( cm->xcvrSlotType(), "qsfpCmis" );
   EXPECT_EQ( cm->cmisSlotCapabilities(), "cmisCaps" );
   EXPECT_EQ( laneNames( *cm ), lanesUpTo( 4 ) );
   // Controllers own presence everywhere but on RJ45 ports.
   EXPECT_EQ( status< Xcvr::SfpNewStatus >( "Ethernet1" )->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
}

TEST_F( XcvrStatusHelper, Rj45BornPresentAndMidBoardBornFixed ) {
   oneSlotEach();
   helper->doCreateStatusEntries();
   auto r = status< Xcvr::Rj45NewStatus >( "Ethernet3" );
   ASSERT_TRUE( r );
   EXPECT_EQ( r->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( r->generationId(), 1u );
   EXPECT_EQ( r->vendorInfo().vendorName, "Torlex Networks" );
   EXPECT_EQ( r->vendorInfo().vendorPn, "" );
   EXPECT_EQ( r->mediaType(), "1000BASE-T" );
   EXPECT_EQ( helper->getXcvrState( r ), ( Xcvr::XcvrState{ 1, 3 } ) );

   auto m = status< Xcvr::MboNewStatus >( "Ethernet4" );
   ASSERT_TRUE( m );
   EXPECT_EQ( m->vendorInfo().vendorName, "Torlex Networks" );
   EXPECT_EQ( m->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( m->generationId(), 0u );
   EXPECT_EQ( laneNames( *m ), lanesUpTo( m->maxChannels() ) );
}

TEST_F( XcvrStatusHelper, CmisSlotTypeChoosesTheStatusType ) {
   struct Case {
      char const * slotType;
      char const * type;
      unsigned lanes;
   } const cases[] = {
      { "osfp", "Xcvr::OsfpStatus", 8 },       { "qsfpDd", "Xcvr::QsfpDdStatus", 8 },
      { "qsfpCmis", "Xcvr::QsfpCmisStatus", 4 }, { "dsfp", "Xcvr::DsfpStatus", 2 },
      { "sfpDd", "Xcvr::SfpDdStatus", 2 },
   };
   for ( auto const & c : cases ) {
      cmis->xcvrConfigIs( std::string( "Ethernet" ) + c.slotType )->slotTypeIs( c.slotType );
   }
   helper->doCreateStatusEntries();
   ASSERT_EQ( dir->entities().size(), 5u );
   for ( auto const & c : cases ) {
      auto s = status< Xcvr::CmisStatus >( std::string( "Ethernet" ) + c.slotType );
      ASSERT_TRUE( s ) << c.slotType;
      EXPECT_EQ( typeName( s ), c.type );
      EXPECT_EQ( s->xcvrSlotType(), c.slotType );
      EXPECT_EQ( laneNames( *s ), lanesUpTo( c.lanes ) ) << c.slotType;
      EXPECT_TRUE( s->ready() );
   }
}

// The slot type comes from the platform's configuration: an unknown one costs
// that slot its status, not the agent its life.
TEST_F( XcvrStatusHelper, UnknownCmisSlotTypeSkipsOnlyThatSlot ) {
   oneSlotEach();
   cmis->xcvrConfigIs( "Ethernet7" )->slotTypeIs( "QSFPDD" );
   cmis->xcvrConfigIs( "Ethernet8" )->slotTypeIs( "" );
   cmis->xcvrConfigIs( "Ethernet9" )->slotTypeIs( "osfp" );
   auto & sink = Vyr::TraceSink::instance();
   sink.levelIs( "XcvrStatusHelper", 0 );
   sink.capture( true );
   sink.clearCaptured();
   helper->doCreateStatusEntries();
   auto const lines = sink.captured();
   sink.capture( false );
   sink.clearCaptured();
   sink.levelIs( "XcvrStatusHelper", -1 );

   EXPECT_FALSE( dir->entityPtr( "Ethernet7" ) );
   EXPECT_FALSE( dir->entityPtr( "Ethernet8" ) );
   EXPECT_TRUE( status< Xcvr::OsfpStatus >( "Ethernet9" ) );
   EXPECT_EQ( dir->entities().size(), 7u );
   ASSERT_EQ( lines.size(), 2u );
   EXPECT_NE( lines[ 0 ].find( "Ethernet7: unknown CMIS slot type \"QSFPDD\"" ), std::string::npos )
      << lines[ 0 ];
}

TEST_F( XcvrStatusHelper, EmptyCellsCreateNothingAndDoNotStopTheWalk ) {
   cmis->xcvrConfigIs( "Ethernet6" )->slotTypeIs( "osfp" );
   rj45->xcvrConfigIs( "Ethernet3" );
   helper->doCreateStatusEntries();
   EXPECT_EQ( dir->entities().size(), 2u );
   EXPECT_TRUE( status< Xcvr::OsfpStatus >( "Ethernet6" ) );
   EXPECT_TRUE( status< Xcvr::Rj45NewStatus >( "Ethernet3" ) );
}

TEST_F( XcvrStatusHelper, MissingSetUpIsRefusedWhole ) {
   oneSlotEach();
   helper->cmisConfigDirIs( nullptr );
   helper->doCreateStatusEntries();
   EXPECT_TRUE( dir->entities().empty() );

   helper->cmisConfigDirIs( cmis );
   helper->statusDirIs( nullptr );
   helper->doCreateStatusEntries();  // nowhere to create: nothing happens
   helper->statusDirIs( dir );
   helper->doCreateStatusEntries();
   EXPECT_EQ( dir->entities().size(), 6u );
}

// An entity already in the directory is taken as it is: its own lane count
// and swappability stand, and one of another form is left alone.
TEST_F( XcvrStatusHelper, ExistingEntitiesAreTakenAsTheyAre ) {
   struct LanelessMbo : Xcvr::MboNewStatus {
      using Xcvr::MboNewStatus::MboNewStatus;
      std::uint32_t maxChannels() const override { return 0; }
   };
   oneSlotEach();
   auto laneless = Vyr::make< LanelessMbo >( "Ethernet4" );
   dir->entityIs( laneless );
   auto fixedQsfp = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet2" );
   fixedQsfp->swappabilityIs( Xcvr::XcvrSwappability::fixed );
   dir->entityIs( fixedQsfp );
   auto fixedSfp = Vyr::make< Xcvr::SfpNewStatus >( "Ethernet1" );
   fixedSfp->swappabilityIs( Xcvr::XcvrSwappability::fixed );
   dir->entityIs( fixedSfp );
   auto wrongForm = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet5" );
   dir->entityIs( wrongForm );

   helper->doCreateStatusEntries();
   EXPECT_TRUE( laneless->laneStatusMap().empty() );
   EXPECT_TRUE( laneless->ready() );
   EXPECT_EQ( fixedQsfp->swappability(), Xcvr::XcvrSwappability::fixed );
   EXPECT_TRUE( fixedQsfp->ready() );
   EXPECT_EQ( fixedSfp->swappability(), Xcvr::XcvrSwappability::pluggable );
   EXPECT_EQ( dir->entityPtr( "Ethernet5" ), wrongForm );
   EXPECT_FALSE( wrongForm->ready() );
   EXPECT_EQ( wrongForm->xcvrConfig(), nullptr );
}

TEST_F( XcvrStatusHelper, HostDrivesItByTypeName ) {
   oneSlotEach();
   auto & reg = Vyr::TypeRegistry::instance();
   auto h = reg.create( "Xcvr::XcvrStatusHelper", Vyr::Args( { std::string( "statusHelper" ) } ) );
   ASSERT_TRUE( h );
   EXPECT_EQ( h->fwkType()->name, "Xcvr::XcvrStatusHelper" );
   auto v = []( auto const & p ) {
      return Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( p.ptr() ) );
   };
   EXPECT_TRUE( Vyr::attributeSet( *h, "attnTable", v( attn ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *h, "xgc", v( xgc ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *h, "statusDir", v( dir ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *h, "sfpConfigDir", v( sfp ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *h, "qsfpConfigDir", v( qsfp ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *h, "rj45ConfigDir", v( rj45 ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *h, "mboConfigDir", v( mbo ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *h, "cfp2ConfigDir", v( cfp2 ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *h, "cmisConfigDir", v( cmis ) ) );
   EXPECT_FALSE( Vyr::attributeSet( *h, "sfpConfigDir", v( qsfp ) ) );  // wrong type refused

   ASSERT_TRUE( reg.invoke( *h, "doCreateStatusEntries", {} ) );
   EXPECT_EQ( dir->entities().size(), 6u );

   auto state = [ & ]( char const * slot ) {
      auto r = reg.invoke( *h, "getXcvrState", Vyr::Args( { v( dir->entityPtr( slot ) ) } ) );
      return r ? std::get< std::int64_t >( *r ) : -1;
   };
   EXPECT_EQ( state( "Ethernet3" ), 0x301 );  // RJ45: enabled, usable
   EXPECT_EQ( state( "Ethernet2" ), 0x100 );  // QSFP cage empty: disabled, not present

   // What the derivation cannot take is refused, not asserted on.
   EXPECT_THROW( reg.invoke( *h, "getXcvrState", {} ), Vyr::Args::ArgError );
   EXPECT_THROW( reg.invoke( *h, "getXcvrState", Vyr::Args( { v( xgc ) } ) ), Vyr::Args::ArgError );
   auto unknown = Vyr::make< Xcvr::XcvrNewStatus >( "Ethernet9" );
   EXPECT_THROW( reg.invoke( *h, "getXcvrState", Vyr::Args( { v( unknown ) } ) ),
                 Vyr::Args::ArgError );
}

} // namespace
