// Swaps in a CMIS cage, one story each: a module replaced faster than the
// cage can read empty (the slot's pins reach the module 10 ms after the
// agent drives them), replaced while the agent restarts, replaced during a
// reset after bus failures, reseated, and a module with a bad checksum
// removed before the verdict on it. Whatever the cage held before, what the
// slot publishes in the end is what an insertion of the new module into an
// empty cage publishes.
#include "host/HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "host/ImageFiles.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/OsfpEepromStatusHelper.h"
#include "Vantrel/lanemgr/XcvrLaneConfigSm.h"
#include "sim/SmbusAccelerator.h"

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Action = VantrelHost::EventDesc::Action;

VantrelHost::EventDesc event( double at, Action a, std::string image = {}, unsigned count = 0 ) {
   VantrelHost::EventDesc e;
   e.at = at;
   e.action = a;
   if ( a != Action::restartAgent ) e.slot = "Ethernet1";
   e.image = std::move( image );
   e.count = count;
   return e;
}

// What a slot publishes of the module in it, as text, so that two slots
// compare at a glance.
std::string published( Xcvr::CmisStatus const & s ) {
   auto const & v = s.vendorInfo();
   auto const & c = s.capabilities();
   std::string checksums;
   for ( auto const & [ area, ok ] : s.idEepromChecksumValidMap() ) {
      checksums += fmt::format( "{}:{} ", area, ok );
   }
   return fmt::format( "presence {} state {}/{} vendor '{}' part '{}' serial '{}' rev '{}' "
                       "media {} '{}' lanes {}/{} checksums [{}]",
                       static_cast< int >( s.presence() ), s.xcvrState().state,
                       s.xcvrState().reason, unpadded( v.vendorName ), unpadded( v.vendorPn ),
                       unpadded( v.vendorSn ), unpadded( v.vendorRev ), s.cmisMediaType(),
                       s.mediaType(), c.maxChannels, c.lineSideChannels, checksums );
}

class CmisSwap : public HostTest {
 protected:
   VantrelHost::SwitchDesc oneSlot( std::string const & image = {} ) {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", K::qsfpDd ) );
      sw.slots.back().lanes = 8;
      sw.slots.back().maxPowerW = 25;
      if ( !image.empty() ) sw.slots.back().module = VantrelHost::ModuleDesc{ image };
      return sw;
   }
   Vyr::Ptr< Xcvr::CmisStatus > status() {
      return Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   }
   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl() {
      return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() ).osfpCtrlSm( "Ethernet1" );
   }
   // What an insertion of the image into an empty cage publishes after the
   // same time.
   std::string insertedAlone( std::string const & image, double at, double until ) {
      auto sw = oneSlot();
      sw.events.push_back( event( at, Action::insert, image ) );
      start( sw );
      host().runUntil( until );
      std::string const s = published( *status() );
      host_.reset();
      return s;
   }
   // Every lane reactor carries the media channel the published lane
   // mapping gives its lane.
   void expectLaneReactorsFollowTheMapping() {
      auto const c = ctrl();
      ASSERT_TRUE( c );
      auto const mapping = c->mapping();
      if ( !mapping ) {
         EXPECT_EQ( c->laneConfigSmCount(), 0u ) << "lane reactors without a lane mapping";
         return;
      }
      for ( unsigned lane = 0; lane < status()->capabilities().maxChannels; ++lane ) {
         auto const r = c->laneConfigSm( static_cast< Xcvr::LaneId >( lane ) );
         if ( !r ) continue;
         EXPECT_EQ( r->channelId(), mapping->laneToChannel( static_cast< Xcvr::LaneId >( lane ) ).value_or( 0 ) )
            << "lane " << lane;
      }
   }
};

// Old and new modules of other lane layouts (4, 8 and 1 media lanes) and of
// other kinds (an SFF capture, a bad identifier), swapped by a removal at
// most 10 ms before the insertion, by an insertion over the module, or
// across a restart of the agent.
TEST_F( CmisSwap, WhatIsPublishedAfterASwapIsTheNewModulesTruth ) {
   std::string const dr4 = exampleImage( "qsfpdd-400g-dr4.hex" );
   std::string const dr4x2 = exampleImage( "osfp-800g-2xdr4.hex" );
   std::string const cr8 = exampleImage( "qsfpdd-400g-cr8-2m.hex" );
   std::string const zr = exampleImage( "400zr-coherent.hex" );
   std::string const qsfp = moduleImage( "06-amphenol-603020003.hex" );
   std::string const sfp = moduleImage( "00-finisar-corp-ftrj8519p1bnl.hex" );
   std::string const badId = moduleImage( "13-cisco-fcbn410qe2c10-c1.hex" );
   enum class How { gap, over, restart };
   struct Case {
      char const * what;
      std::string from, to;
      How how;
      double gap;
   } const cases[] = {
      { "4 to 8 media lanes, 5 ms apart", dr4, dr4x2, How::gap, 0.005 },
      { "8 to 4 media lanes, 10 ms apart", dr4x2, dr4, How::gap, 0.010 },
      { "8 to 1 media lane, inserted over", dr4x2, zr, How::over, 0 },
      { "1 to 8 media lanes, across a restart", zr, cr8, How::restart, 0 },
      { "4 to 8 media lanes, across a restart", dr4, dr4x2, How::restart, 0 },
      { "CMIS to a QSFP+ capture, 10 ms apart", cr8, qsfp, How::gap, 0.010 },
      { "CMIS to an SFP capture, inserted over", dr4, sfp, How::over, 0 },
      { "CMIS to a bad identifier, 1 ms apart", dr4, badId, How::gap, 0.001 },
      { "CMIS to a QSFP+ capture, across a restart", dr4x2, qsfp, How::restart, 0 },
      { "CMIS to a bad identifier, across a restart", cr8, badId, How::restart, 0 },
   };
   double const swapAt = 20, until = 50;
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      std::string const alone = insertedAlone( c.to, swapAt, until );
      auto sw = oneSlot( c.from );
      switch ( c.how ) {
       case How::gap:
         sw.events.push_back( event( swapAt - c.gap, Action::remove ) );
         sw.events.push_back( event( swapAt, Action::insert, c.to ) );
         break;
       case How::over: sw.events.push_back( event( swapAt, Action::insert, c.to ) ); break;
       case How::restart:
         sw.events.push_back( event( swapAt, Action::remove ) );
         sw.events.push_back( event( swapAt, Action::restartAgent, {}, 2 ) );
         sw.events.push_back( event( swapAt, Action::insert, c.to ) );
         break;
      }
      start( sw );
      host().runUntil( swapAt - 0.5 );
      ASSERT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent ) << "the first module is up";
      auto const changes = status()->presenceChanges();
      host().runUntil( until );
      EXPECT_EQ( published( *status() ), alone );
      // A module behind an adapter counts its presence changes in its nested
      // status, which the slot's count then follows.
      bool const nested = status()->qsfpStatus() || status()->sfpStatus();
      if ( c.how != How::restart && !nested ) {
         // The old module went and the new one came, both counted.
         EXPECT_EQ( status()->presenceChanges() - changes,
                    status()->presence() == Xcvr::XcvrPresence::xcvrPresent ? 2u : 1u );
      }
      expectLaneReactorsFollowTheMapping();
      host_.reset();
   }
}

// A restarted agent takes a module over; bus failures spend the fault
// budget and reset it; while it is in reset another module takes its place.
// The new one is read as an insertion, not as the old one coming out of
// reset: after an agent restart and after a hitless one.
TEST_F( CmisSwap, ASwapDuringAResetAfterBusFailuresIsReadAsAnInsertion ) {
   std::string const from = exampleImage( "qsfpdd-400g-dr4.hex" );
   for ( unsigned mode : { 1u, 2u } ) {
      for ( std::string const & to : { moduleImage( "05-oem-qsfp-40g-sr4.hex" ),
                                       moduleImage( "21-finisar-corp-fcbn425qb1c03.hex" ),
                                       exampleImage( "osfp-800g-2xdr4.hex" ) } ) {
         SCOPED_TRACE( fmt::format( "start-up mode {}, {}", mode, to ) );
         std::string const alone = insertedAlone( to, 21.0, 50 );
         auto sw = oneSlot( from );
         sw.events.push_back( event( 19.9, Action::failNext, {}, 3 ) );
         sw.events.push_back( event( 20, Action::restartAgent, {}, mode ) );
         sw.events.push_back( event( 20.995, Action::remove ) );
         sw.events.push_back( event( 21.0, Action::insert, to ) );
         start( sw );
         host().runUntil( 20.99 );
         ASSERT_TRUE( ctrl()->activeSm() );
         ASSERT_EQ( ctrl()->activeSm()->type(), Moduvar::OsfpOperSmType::initSm )
            << "the failures reset the module";
         ASSERT_TRUE( ctrl()->performingModuleReset() );
         ASSERT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
         host().runUntil( 50 );
         EXPECT_EQ( published( *status() ), alone );
         host_.reset();
      }
   }
}

// The same module pulled and pushed back within 5 ms: the agent has reset
// it, so it is brought up as an insertion (its software low-power request
// written again, its configuration queued), not taken over as it runs.
TEST_F( CmisSwap, AReseatedModuleIsBroughtUpAgain ) {
   std::string const m = exampleImage( "qsfpdd-400g-dr4.hex" );
   auto sw = oneSlot( m );
   sw.events.push_back( event( 20, Action::remove ) );
   sw.events.push_back( event( 20.005, Action::insert, m ) );
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 7 );
   Vyr::TraceSink::instance().capture( true );
   start( sw );
   host().runUntil( 19.5 );
   auto const changes = status()->presenceChanges();
   std::string const before = published( *status() );
   Vyr::TraceSink::instance().clearCaptured();
   host().runUntil( 40 );
   EXPECT_EQ( published( *status() ), before );
   EXPECT_EQ( status()->presenceChanges() - changes, 2u ) << "shown gone, then back";
   bool lowPowerWritten = false;
   for ( auto const & [ id, a ] : host().accelerators() ) {
      for ( auto const & e : a->log() ) {
         lowPowerWritten = lowPowerWritten || ( e.time > 20 && e.write && e.offset == 26 );
      }
   }
   EXPECT_TRUE( lowPowerWritten );
   bool warm = false, configured = false;
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      warm = warm || l.find( "warm start" ) != std::string::npos;
      configured = configured || l.find( "Osfp transition to powerChange" ) != std::string::npos;
   }
   EXPECT_FALSE( warm );
   EXPECT_TRUE( configured );
}

// A module with a bad page 00h checksum, inserted at 5 s and pulled at 8 s:
// after the first checksum error (its pages read byte by byte, near 7.8 s),
// before the fault budget has run out.
// Nothing of it stays on the empty cage.
TEST_F( CmisSwap, ABadChecksumModuleRemovedBeforeTheVerdictLeavesNothing ) {
   Sim::ModuleImage img = loadImage( exampleImage( "qsfpdd-400g-dr4.hex" ) );
   img.pageMutable( 0, 0 )[ 222 - 128 ] ^= 0xFF;
   std::string const bad = writeImage( img, "swap-badsum.hex" );
   std::string const empty = [ & ] {
      start( oneSlot() );
      host().runUntil( 20 );
      std::string const s = published( *status() );
      host_.reset();
      return s;
   }();
   auto sw = oneSlot();
   sw.events.push_back( event( 5, Action::insert, bad ) );
   sw.events.push_back( event( 8, Action::remove ) );
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 0 );
   Vyr::TraceSink::instance().capture( true );
   start( sw );
   host().runUntil( 7.999 );
   bool checksumError = false;
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      checksumError = checksumError || l.find( "has bad EEPROM checksums" ) != std::string::npos;
   }
   ASSERT_TRUE( checksumError );
   ASSERT_FALSE( status()->vendorInfo() == Xcvr::VendorInfo() ) << "the read published its vendor";
   host().runUntil( 20 );
   EXPECT_EQ( published( *status() ), empty );
   EXPECT_TRUE( status()->vendorInfo() == Xcvr::VendorInfo() );
   EXPECT_TRUE( status()->idEepromChecksumValidMap().empty() );
}

// A read that finds lane reactors made for a module of another layout gives
// each lane a reactor of its own channel.
TEST_F( CmisSwap, LaneReactorsOfAnotherLayoutAreRebuilt ) {
   start( oneSlot( exampleImage( "qsfpdd-400g-dr4.hex" ) ) );
   host().runUntil( 10 );
   auto const c = ctrl();
   ASSERT_TRUE( c && c->laneConfigSmCount() == 8u );
   auto const before = c->laneConfigSm( 1 );
   ASSERT_TRUE( before );
   // The layout of a module with a media lane per host lane.
   auto cap = status()->capabilities();
   ASSERT_EQ( cap.lineSideChannels, 4u );
   cap.lineSideChannels = 8;
   status()->capabilitiesIs( cap );
   Moduvar::OsfpEepromStatusHelper h( "Ethernet1", c->ocsd(), c.ptr(), nullptr, nullptr );
   h.setupLaneAndChannelMapping();
   h.setupLaneConfigSms();
   EXPECT_EQ( c->laneConfigSmCount(), 8u );
   EXPECT_NE( c->laneConfigSm( 1 ), before );
   expectLaneReactorsFollowTheMapping();
}

} // namespace
} // namespace VantrelTest
