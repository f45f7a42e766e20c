// Command-line, line-system and CDB entries that come and go at run time
// reach the machines of the slot concerned, end to end through the host:
// only the lane-0 interface's entry is routed, by the slot's transceiver
// type, and a removed entry is handed on empty so the machines let go.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "ImageFiles.h"

#include "LineSystem/LineSystem.h"
#include "Moduvar/SfpEthtool.h"
#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"

#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/adapter/OsfpSwizzlerSm.h"
#include "Vantrel/adapter/QsfpToSfpSwizzler.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Vantrel/status/XcvrUtil.h"
#include "Xcvr/IntfNames.h"

#include <algorithm>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

std::size_t traced( std::string const & text ) {
   auto const & c = Vyr::TraceSink::instance().captured();
   return std::count_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
}

class ConfigRouting : public HostTest {
 protected:
   // One slot of each routed kind (and an RJ45 port), the CMIS and QSFP ones
   // with four interfaces, an SFP behind a QSFP-to-SFP adapter.
   VantrelHost::Host & run() {
      VantrelHost::SwitchDesc sw;
      auto cmis = slot( "Ethernet1", K::qsfpDd, "" );
      cmis.module = VantrelHost::ModuleDesc{ exampleImage( "qsfpdd-400g-cr8-2m.hex" ) };
      cmis.lanes = 8;
      cmis.interfaces = 4;
      cmis.maxPowerW = 20;
      sw.slots.push_back( cmis );
      auto qsfp = slot( "Ethernet2", K::qsfp, "05-oem-qsfp-40g-sr4.hex" );
      qsfp.lanes = 4;
      qsfp.interfaces = 4;
      sw.slots.push_back( qsfp );
      auto qsa = slot( "Ethernet3", K::qsfp );
      qsa.module = VantrelHost::ModuleDesc{ moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ), "qsa" };
      qsa.lanes = 4;
      sw.slots.push_back( qsa );
      auto cfp2 = slot( "Ethernet4", K::cfp2 );
      cfp2.lanes = 4;
      cfp2.interfaces = 4;
      cfp2.maxPowerW = 12;
      sw.slots.push_back( cfp2 );
      sw.slots.push_back( slot( "Ethernet5", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
      sw.slots.push_back( slot( "Ethernet6", K::rj45 ) );
      auto & sink = Vyr::TraceSink::instance();
      sink.capture( true );
      sink.levelIs( "ModuvarSm", 5 );
      auto & h = start( sw );
      h.runFor( 40 );
      return h;
   }
   std::string intf( std::string const & xcvr, std::uint8_t lane ) {
      auto const c = host().xcvrConfigDir()->xcvrConfig( xcvr ).value_or( nullptr );
      if ( !c ) return {};
      auto const names = Xcvr::intfNamesOf( *c );
      auto it = names.find( lane );
      return it == names.end() ? std::string() : it->second;
   }
   Vyr::Dir & cliDir() { return *host().cliTargets().xcvrConfigCliDir; }
   Vyr::Ptr< Xcvr::XcvrConfigCli > cliIs( std::string const & name ) {
      auto e = Vyr::make< Xcvr::XcvrConfigCli >( name );
      e->hasNotificationActiveIs( true );
      cliDir().entityIs( e );
      return e;
   }
};

TEST_F( ConfigRouting, EachKindsMachinesTakeTheLaneZeroEntryAndLetGoOfARemovedOne ) {
   run();
   auto & root = agentRoot();
   auto const cmis = root.osfpCtrlSm( "Ethernet1" );
   auto const qsfp = root.qsfpPlusCtrlSm( "Ethernet2" );
   auto const qsa = root.qsfpPlusCtrlSm( "Ethernet3" );
   auto const cfp2 = root.cfp2CtrlSm( "Ethernet4" );
   auto const sfp = root.sfpPlusCtrlSm( "Ethernet5" );
   ASSERT_TRUE( cmis && qsfp && qsa && cfp2 && sfp );
   ASSERT_TRUE( qsa->qsfpToSfpSwizzler() && qsa->qsfpToSfpSwizzler()->sfpPlusCtrlSm() ) << "the SFP behind the adapter runs";
   auto const nested = qsa->qsfpToSfpSwizzler()->sfpPlusCtrlSm();
   ASSERT_TRUE( cmis->ocsd() && cmis->xcvrConfigCliSanitizerSm() );

   // A later interface of a transceiver routes nothing.
   for ( char const * x : { "Ethernet1", "Ethernet2", "Ethernet4" } ) {
      ASSERT_NE( intf( x, 2 ), "" ) << x;
      cliIs( intf( x, 2 ) );
   }
   EXPECT_FALSE( cmis->ocsd()->xcvrConfigCli() );
   EXPECT_FALSE( qsfp->xcvrConfigCli() );
   EXPECT_FALSE( cfp2->xcvrConfigCli() );
   EXPECT_EQ( traced( "has a qsfpPlusCtrlSm" ), 0u );

   // The lane-0 entries reach every receiver of the slot's kind.
   auto const eCmis = cliIs( intf( "Ethernet1", 0 ) );
   EXPECT_EQ( cmis->ocsd()->xcvrConfigCli().ptr(), eCmis.ptr() );
   EXPECT_EQ( cmis->xcvrConfigCliSanitizerSm()->xcvrConfigCli().ptr(), eCmis.ptr() );
   auto const eQsfp = cliIs( intf( "Ethernet2", 0 ) );
   EXPECT_EQ( qsfp->xcvrConfigCli(), eQsfp.ptr() );
   EXPECT_EQ( traced( intf( "Ethernet2", 0 ) + " has a qsfpPlusCtrlSm, set xcvrConfigCli: " ), 1u );
   auto const eQsa = cliIs( intf( "Ethernet3", 0 ) );
   EXPECT_EQ( qsa->xcvrConfigCli(), eQsa.ptr() );
   EXPECT_EQ( nested->xcvrConfigCli(), eQsa.ptr() );
   auto const eCfp2 = cliIs( intf( "Ethernet4", 0 ) );
   EXPECT_EQ( cfp2->xcvrConfigCli(), eCfp2.ptr() );
   auto const eSfp = cliIs( intf( "Ethernet5", 0 ) );
   EXPECT_EQ( sfp->xcvrConfigCli(), eSfp.ptr() );
   // An RJ45 port has no receiver: a trace line only.
   cliIs( intf( "Ethernet6", 0 ) );
   EXPECT_EQ( traced( "Xcvr with xcvrType " ), 1u );
   EXPECT_EQ( traced( "xcvrConfigCli-xcvrName Ethernet6" ), 1u );

   // Removed: every receiver lets go.
   for ( char const * x : { "Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4", "Ethernet5" } ) {
      cliDir().entityDel( intf( x, 0 ) );
   }
   EXPECT_FALSE( cmis->ocsd()->xcvrConfigCli() );
   EXPECT_FALSE( cmis->xcvrConfigCliSanitizerSm()->xcvrConfigCli() );
   EXPECT_FALSE( qsfp->xcvrConfigCli() );
   EXPECT_FALSE( qsa->xcvrConfigCli() );
   EXPECT_FALSE( nested->xcvrConfigCli() );
   EXPECT_FALSE( cfp2->xcvrConfigCli() );
   EXPECT_FALSE( sfp->xcvrConfigCli() );
}

TEST_F( ConfigRouting, LineSystemAndCdbEntriesReachTheirSlots ) {
   auto & h = run();
   auto & root = agentRoot();
   auto const cmis = root.osfpCtrlSm( "Ethernet1" );
   auto const qsfp = root.qsfpPlusCtrlSm( "Ethernet2" );
   ASSERT_TRUE( cmis && qsfp );
   auto & ls = *h.cliTargets().lineSystemCliConfigDir;
   auto lsIs = [ & ]( std::string const & slot ) {
      auto e = Vyr::make< LineSystem::LineSystemCliConfig >( xcvrSlotToPortName( slot ) );
      ls.entityIs( e );
      return e;
   };
   auto const lsCmis = lsIs( "Ethernet1" );
   EXPECT_EQ( cmis->xcvrConfigCliSanitizerSm()->rawLineSystemCliConfig().ptr(), lsCmis.ptr() );
   EXPECT_EQ( traced( "Converted portName to xcvrName=Ethernet1" ), 1u );
   auto const lsQsfp = lsIs( "Ethernet2" );
   EXPECT_EQ( qsfp->lineSystemCliConfig(), lsQsfp.ptr() );
   lsIs( "Ethernet5" );  // an SFP slot takes none: nothing to see, nothing breaks
   ls.entityDel( xcvrSlotToPortName( "Ethernet1" ) );
   ls.entityDel( xcvrSlotToPortName( "Ethernet2" ) );
   EXPECT_FALSE( cmis->xcvrConfigCliSanitizerSm()->rawLineSystemCliConfig() );
   EXPECT_FALSE( qsfp->lineSystemCliConfig() );

   // CDB: only a CMIS slot takes it, its shared record first.
   auto & cdb = *h.cliTargets().xcvrCmisCdbConfigCliDir;
   auto const req = Vyr::make< Xcvr::XcvrCmisCdbCli >( "Ethernet1" );
   cdb.entityIs( req );
   EXPECT_EQ( cmis->ocsd()->xcvrCmisCdbCli().ptr(), req.ptr() );
   EXPECT_EQ( cmis->xcvrConfigCliSanitizerSm()->xcvrCmisCdbCli().ptr(), req.ptr() );
   cdb.entityIs( Vyr::make< Xcvr::XcvrCmisCdbCli >( "Ethernet2" ) );
   cdb.entityIs( Vyr::make< Xcvr::XcvrCmisCdbCli >( "Ethernet99" ) );
   EXPECT_EQ( traced( "xcvrCmisCdbCli-xcvrName Ethernet99" ), 1u );
   cdb.entityDel( "Ethernet1" );
   EXPECT_FALSE( cmis->ocsd()->xcvrCmisCdbCli() );
   EXPECT_FALSE( cmis->xcvrConfigCliSanitizerSm()->xcvrCmisCdbCli() );
}


// A change while the root is not initialised is dropped, and not replayed
// once it is: the slot takes the entry only when the entry next changes.
TEST_F( ConfigRouting, ChangesBeforeInitialisationAreDroppedAndNotReplayed ) {
   auto & h = run();
   auto & root = agentRoot();
   auto const cmis = root.osfpCtrlSm( "Ethernet1" );
   auto const qsfp = root.qsfpPlusCtrlSm( "Ethernet2" );
   ASSERT_TRUE( cmis && qsfp && cmis->ocsd() && cmis->xcvrConfigCliSanitizerSm() );
   auto & cdb = *h.cliTargets().xcvrCmisCdbConfigCliDir;
   auto & ls = *h.cliTargets().lineSystemCliConfigDir;

   ASSERT_TRUE( Vyr::attributeSet( root, "initialized", false ) );
   cliIs( intf( "Ethernet1", 0 ) );
   cliIs( intf( "Ethernet2", 0 ) );
   ls.entityIs( Vyr::make< LineSystem::LineSystemCliConfig >( xcvrSlotToPortName( "Ethernet2" ) ) );
   cdb.entityIs( Vyr::make< Xcvr::XcvrCmisCdbCli >( "Ethernet1" ) );
   ASSERT_TRUE( Vyr::attributeSet( root, "initialized", true ) );
   EXPECT_FALSE( cmis->ocsd()->xcvrConfigCli() );
   EXPECT_FALSE( cmis->xcvrConfigCliSanitizerSm()->xcvrConfigCli() );
   EXPECT_FALSE( qsfp->xcvrConfigCli() );
   EXPECT_FALSE( qsfp->lineSystemCliConfig() );
   EXPECT_FALSE( cmis->ocsd()->xcvrCmisCdbCli() );
   EXPECT_FALSE( cmis->xcvrConfigCliSanitizerSm()->xcvrCmisCdbCli() );

   // The next change of each entry is routed.
   cliDir().entityDel( intf( "Ethernet1", 0 ) );
   auto const e = cliIs( intf( "Ethernet1", 0 ) );
   EXPECT_EQ( cmis->ocsd()->xcvrConfigCli().ptr(), e.ptr() );
   auto const l = Vyr::make< LineSystem::LineSystemCliConfig >( xcvrSlotToPortName( "Ethernet2" ) );
   ls.entityDel( xcvrSlotToPortName( "Ethernet2" ) );
   ls.entityIs( l );
   EXPECT_EQ( qsfp->lineSystemCliConfig(), l.ptr() );
   auto const req = Vyr::make< Xcvr::XcvrCmisCdbCli >( "Ethernet1" );
   cdb.entityDel( "Ethernet1" );
   cdb.entityIs( req );
   EXPECT_EQ( cmis->ocsd()->xcvrCmisCdbCli().ptr(), req.ptr() );
}

// An SFP slot read through the driver: the platform's machine takes the
// lane-0 interface's entry, the entry that replaces it, and lets go of it
// when it is removed.
TEST_F( ConfigRouting, TheEthtoolMachineOfAnSfpSlotTakesTheLaneZeroEntryAndLetsGoOfIt ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   sw.slots.back().capabilities = "ethtool";
   start( sw );
   host().runFor( 2 );
   auto const m = agentRoot().sfpEthtoolSm( "Ethernet1" );
   ASSERT_TRUE( m );
   ASSERT_FALSE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   auto const lane0 = intf( "Ethernet1", 0 );
   ASSERT_NE( lane0, "" );
   EXPECT_FALSE( m->xcvrConfigCli() );
   auto const first = cliIs( lane0 );
   EXPECT_EQ( m->xcvrConfigCli().ptr(), first.ptr() );
   auto const second = cliIs( lane0 );
   EXPECT_EQ( m->xcvrConfigCli().ptr(), second.ptr() );
   cliDir().entityDel( lane0 );
   EXPECT_FALSE( m->xcvrConfigCli() );
}

// A CDB request already in place when the agent starts is not taken by the
// slot's set-up: neither the slot's record nor its sanitizer has it, and the
// module is sent no firmware command. The entry's next change (withdrawn,
// then given again) reaches the slot, and the request runs.
TEST_F( ConfigRouting, ACdbRequestPresentAtStartReachesTheSlotOnlyWhenItsEntryNextChanges ) {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 163 - 128 ] = 0x40;  // one CDB instance
   fixChecksum( p1, 130, 255 );
   std::string const request = R"({ "fwManagementRequest": { "requestType": 1, "requestText": "image.bin",
                                                                "timestamp": 1 } })";
   std::string const text = R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfpDd", "lanes": 8, "maxPowerW": 25,
                                             "module": ")" + writeImage( img, "400zr-cdb-routing.hex" ) + R"(" } ],
                                 "xcvrCmisCdbCli": { "Ethernet1": )" + request + R"( },
                                 "events": [ { "at": 90, "xcvrCmisCdbCli": { "Ethernet1": null } },
                                             { "at": 91, "xcvrCmisCdbCli": { "Ethernet1": )" + request + R"( } } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "cdb.json", std::string( VANTREL_SOURCE_DIR ) + "/examples", &err );
   ASSERT_TRUE( sw ) << err;
   auto & h = start( *sw );
   auto const & module = dynamic_cast< Sim::CmisModule & >( *h.slotHardware( "Ethernet1" )->module() );
   auto firmwareCommands = [ &module ] {
      auto const & c = module.features().cdbCommands();
      return std::count_if( c.begin(), c.end(), []( std::uint16_t x ) { return x >= 0x0101 && x <= 0x010A; } );
   };
   h.runUntil( 89 );
   auto const cmis = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( cmis && cmis->ocsd() && cmis->xcvrConfigCliSanitizerSm() );
   ASSERT_TRUE( h.cliTargets().xcvrCmisCdbConfigCliDir->entityPtr( "Ethernet1" ) );
   auto const & seen = module.features().cdbCommands();
   EXPECT_NE( std::find( seen.begin(), seen.end(), 0x0041 ), seen.end() ) << "the initial CDB read ran";
   EXPECT_FALSE( cmis->ocsd()->xcvrCmisCdbCli() );
   EXPECT_FALSE( cmis->xcvrConfigCliSanitizerSm()->xcvrCmisCdbCli() );
   EXPECT_EQ( firmwareCommands(), 0 );
   h.runUntil( 91.5 );
   auto const given = h.cliTargets().xcvrCmisCdbConfigCliDir->entityPtr( "Ethernet1" );
   ASSERT_TRUE( given );
   EXPECT_EQ( cmis->ocsd()->xcvrCmisCdbCli().ptr(), given.ptr() );
   EXPECT_EQ( cmis->xcvrConfigCliSanitizerSm()->xcvrCmisCdbCli().ptr(), given.ptr() );
   h.runUntil( 130 );
   EXPECT_GT( firmwareCommands(), 0 );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// The CFP tuning configuration reaches the controllers of CFPX modules only
// while its generation is that of the hardware input configuration: one
// newer or older reaches none, and a CFPX module waits for it untuned.
TEST_F( ConfigRouting, TheCfpTuningConfigurationReachesNoControllerUnlessItsGenerationIsCurrent ) {
   using S = Moduvar::Cfp2CtrlState;
   VantrelHost::SwitchDesc sw;
   auto s = slot( "Ethernet1", K::cfp2 );
   s.module = VantrelHost::ModuleDesc{ exampleImage( "cfpx-100g-coherent.cfp2" ) };
   s.capabilities = "cfpx";
   s.lanes = 4;
   s.speedGbps = 100;
   s.maxPowerW = 12;
   s.cfpxTune = VantrelHost::CfpxTuneDesc{ { 100000, 100000, 100000, 100000 }, 20 };
   sw.slots.push_back( s );
   auto & h = start( sw );
   h.runFor( 1 );
   auto & r = agentRoot();
   auto const first = r.cfp2CtrlSm( "Ethernet1" );
   ASSERT_TRUE( first );
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &h.rootObjects().at( "cfpxTuneConfigDir" ) );
   ASSERT_TRUE( p );
   auto const entry = Vyr::ptrCast< Xcvr::CfpxTuneConfigDirEntry >( *p );
   ASSERT_TRUE( entry );
   EXPECT_EQ( first->cfpxTuneConfigDir().ptr(), entry.ptr() );

   // The input configuration moves on, and the slot gets a new controller
   // on a new generation of its own.
   auto const g = h.hwConfigDir()->generationId();
   h.hwConfigDir()->generationIdIs( g + 1 );
   auto const hw = h.hwStatusDir()->cfp2ControllerStatus( "Ethernet1" );
   auto const slotGen = hw->generationId();
   hw->generationIdIs( slotGen + 1 );
   h.hwConfigDir()->cfp2ControllerConfig( "Ethernet1" )->generationIdIs( slotGen + 1 );
   r.handleCfp2( "Ethernet1" );
   auto const second = r.cfp2CtrlSm( "Ethernet1" );
   ASSERT_TRUE( second );
   ASSERT_NE( second, first );
   h.runFor( 10 );
   EXPECT_EQ( second->ctrlState(), S::waitForTuneConfig );
   for ( auto const gen : { g + 2, g } ) {
      SCOPED_TRACE( gen );
      entry->generationIdIs( gen );
      h.runFor( 5 );
      EXPECT_FALSE( second->cfpxTuneConfigDir() );
      EXPECT_EQ( second->ctrlState(), S::waitForTuneConfig );
   }
   entry->generationIdIs( g + 1 );
   EXPECT_EQ( second->cfpxTuneConfigDir().ptr(), entry.ptr() );
   Vyr::Seconds const end = h.now() + 60;
   while ( h.now() < end && second->ctrlState() != S::operating ) h.runFor( 0.01 );
   EXPECT_EQ( second->ctrlState(), S::operating );
}

// Modules of another form factor in CMIS cages, run by controllers nested
// in the cage's adapter: a run-time entry reaches them after the CMIS
// receivers, and a removed one is let go of.
class ConfigRoutingAdapter : public ConfigRouting {
 protected:
   VantrelHost::Host & runCage( K kind, std::string const & image, std::string const & adapter = {} ) {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", kind, image ) );
      if ( !adapter.empty() ) sw.slots.back().module->adapter = adapter;
      sw.slots.back().lanes = kind == K::sfpDd || kind == K::dsfp ? 2 : 8;
      sw.slots.back().maxPowerW = 20;
      if ( kind == K::qsfpDd ) sw.slots.back().interfaces = 4;
      auto & sink = Vyr::TraceSink::instance();
      sink.capture( true );
      sink.levelIs( "ModuvarSm", 5 );
      auto & h = start( sw );
      h.runFor( 20 );
      return h;
   }
   Vyr::Ptr< Moduvar::CmisSwizzlerSm > swizzler() {
      auto const c = agentRoot().osfpCtrlSm( "Ethernet1" );
      return c ? Vyr::ptrCast< Moduvar::CmisSwizzlerSm >( c->swizzlerSm() ) : Vyr::Ptr< Moduvar::CmisSwizzlerSm >();
   }
};

TEST_F( ConfigRoutingAdapter, TheNestedQsfpControllerOfAQsfpDdCageTakesCommandLineAndLineSystemEntries ) {
   auto & h = runCage( K::qsfpDd, "25-lumentum-lq210cr-caa1.hex" );
   auto const cmis = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( cmis );
   auto const sw = swizzler();
   ASSERT_TRUE( sw && sw->osfpToQsfpSwizzler() ) << "the QSFP module is run through the adapter";
   auto const nested = sw->osfpToQsfpSwizzler()->qsfpPlusCtrlSm();
   ASSERT_TRUE( nested );
   EXPECT_FALSE( nested->xcvrConfigCli() );

   // A later interface's entry reaches nobody, the lane-0 one everybody.
   ASSERT_NE( intf( "Ethernet1", 2 ), "" );
   ASSERT_NE( intf( "Ethernet1", 2 ), intf( "Ethernet1", 0 ) );
   cliIs( intf( "Ethernet1", 2 ) );
   EXPECT_FALSE( nested->xcvrConfigCli() );
   EXPECT_FALSE( cmis->ocsd()->xcvrConfigCli() );
   auto const e = cliIs( intf( "Ethernet1", 0 ) );
   EXPECT_EQ( cmis->ocsd()->xcvrConfigCli().ptr(), e.ptr() );
   EXPECT_EQ( cmis->xcvrConfigCliSanitizerSm()->xcvrConfigCli().ptr(), e.ptr() );
   EXPECT_EQ( nested->xcvrConfigCli(), e.ptr() );
   cliDir().entityDel( intf( "Ethernet1", 0 ) );
   EXPECT_FALSE( cmis->xcvrConfigCliSanitizerSm()->xcvrConfigCli() );
   EXPECT_FALSE( nested->xcvrConfigCli() );

   // The line-system entry: the sanitizer and the nested controller; the
   // shared record's own handle stays as it was.
   auto const before = cmis->ocsd()->rawLineSystemCliConfig();
   auto & ls = *h.cliTargets().lineSystemCliConfigDir;
   auto const l = Vyr::make< LineSystem::LineSystemCliConfig >( xcvrSlotToPortName( "Ethernet1" ) );
   ls.entityIs( l );
   EXPECT_EQ( cmis->xcvrConfigCliSanitizerSm()->rawLineSystemCliConfig().ptr(), l.ptr() );
   EXPECT_EQ( nested->lineSystemCliConfig(), l.ptr() );
   EXPECT_EQ( cmis->ocsd()->rawLineSystemCliConfig(), before );
   ls.entityDel( xcvrSlotToPortName( "Ethernet1" ) );
   EXPECT_FALSE( cmis->xcvrConfigCliSanitizerSm()->rawLineSystemCliConfig() );
   EXPECT_FALSE( nested->lineSystemCliConfig() );

   // Pulled: the adapter and its controller are gone; the CMIS receivers
   // still take the entry and nothing else is reached.
   ASSERT_TRUE( h.removeModule( "Ethernet1" ) );
   h.runFor( 5 );
   ASSERT_FALSE( swizzler() );
   auto const e2 = cliIs( intf( "Ethernet1", 0 ) );
   EXPECT_EQ( cmis->xcvrConfigCliSanitizerSm()->xcvrConfigCli().ptr(), e2.ptr() );
   EXPECT_FALSE( nested->xcvrConfigCli() );
   ls.entityIs( Vyr::make< LineSystem::LineSystemCliConfig >( xcvrSlotToPortName( "Ethernet1" ) ) );
   EXPECT_FALSE( nested->lineSystemCliConfig() );
}

// An SFP module in an SFP-DD cage: the adapter creator's SFP controller,
// under the slot's name, takes the slot's entry after the CMIS receivers.
TEST_F( ConfigRoutingAdapter, TheSfpControllerOfAnSfpDdCageAdapterTakesTheEntry ) {
   auto & h = runCage( K::sfpDd, "37-finisar-corp-ftlx8571d3bcl.hex" );
   auto & r = agentRoot();
   ASSERT_TRUE( swizzler() );
   auto const sfp = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sfp );
   auto const e = cliIs( intf( "Ethernet1", 0 ) );
   EXPECT_EQ( r.osfpCtrlSm( "Ethernet1" )->ocsd()->xcvrConfigCli().ptr(), e.ptr() );
   EXPECT_EQ( sfp->xcvrConfigCli(), e.ptr() );
   cliDir().entityDel( intf( "Ethernet1", 0 ) );
   EXPECT_FALSE( sfp->xcvrConfigCli() );
   // The line-system entry is no SFP controller's.
   auto & ls = *h.cliTargets().lineSystemCliConfigDir;
   ls.entityIs( Vyr::make< LineSystem::LineSystemCliConfig >( xcvrSlotToPortName( "Ethernet1" ) ) );
   EXPECT_TRUE( r.osfpCtrlSm( "Ethernet1" )->xcvrConfigCliSanitizerSm()->rawLineSystemCliConfig() );
}

// An SFP module through a QSFP-to-SFP adapter in a QSFP-DD cage: the cage's
// adapter runs the QSFP-to-SFP adapter as a QSFP module, whose controller
// runs the SFP through its own adapter. The entry reaches that innermost SFP
// controller after the nested QSFP controller, and is let go of by both.
TEST_F( ConfigRoutingAdapter, TheSfpControllerBehindAQsaInAQsfpDdCageTakesTheEntryLast ) {
   runCage( K::qsfpDd, "37-finisar-corp-ftlx8571d3bcl.hex", "qsa" );
   auto const cmis = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( cmis );
   auto const sw = swizzler();
   ASSERT_TRUE( sw && sw->osfpToQsfpSwizzler() ) << "the adapter is run as a QSFP module";
   auto const q = sw->osfpToQsfpSwizzler()->qsfpPlusCtrlSm();
   ASSERT_TRUE( q && q->qsfpToSfpSwizzler() && q->qsfpToSfpSwizzler()->sfpPlusCtrlSm() )
      << "the SFP behind the QSFP-to-SFP adapter runs";
   auto const sfp = q->qsfpToSfpSwizzler()->sfpPlusCtrlSm();
   auto const cs = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( cs && cs->adapterPresent() && cs->qsfpStatus() && cs->qsfpStatus()->adapterPresent() );

   auto const e = cliIs( intf( "Ethernet1", 0 ) );
   EXPECT_EQ( cmis->ocsd()->xcvrConfigCli().ptr(), e.ptr() );
   EXPECT_EQ( q->xcvrConfigCli(), e.ptr() );
   EXPECT_EQ( sfp->xcvrConfigCli(), e.ptr() );
   cliDir().entityDel( intf( "Ethernet1", 0 ) );
   EXPECT_FALSE( q->xcvrConfigCli() );
   EXPECT_FALSE( sfp->xcvrConfigCli() );
}

} // namespace
} // namespace VantrelTest
