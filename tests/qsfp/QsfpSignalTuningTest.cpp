// QSFP28 signal tuning: the seven-step choice of each lane's code, the
// module defaults read once, the write at port enable and the rewrite when
// the command line or the tuning exceptions change.
#include "tests/qsfp/QsfpSlotTest.h"
#include "tests/host/AgentRoot.h"

#include "CaseName.h"

#include "Vantrel/qsfp/QsfpSignalTuning.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"
#include "tests/host/ImageFiles.h"

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using Xcvr::TuningValue;

// ---------------------------------------------------------------- the choice
TuningValue const none{};
TuningValue const keep = TuningValue::keepDefault();
TuningValue v( std::uint8_t x ) { return TuningValue::of( x ); }

struct ChoiceCase {
   char const * name;
   TuningValue cli, slot, exception;
   bool supported;
   std::uint8_t policy;
   std::uint8_t want;  // module default 5, largest code 10
};
class TuningChoice : public ::testing::TestWithParam< ChoiceCase > {};

TEST_P( TuningChoice, FirstStepThatAppliesDecides ) {
   auto const & c = GetParam();
   EXPECT_EQ( Moduvar::getTuningValByType( c.cli, c.slot, 5, c.exception, c.supported, 10, c.policy ), c.want );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, TuningChoice,
   ::testing::Values(
      ChoiceCase{ "unsupported keeps the default", v( 1 ), v( 2 ), v( 3 ), false, 0, 5 },
      ChoiceCase{ "command line first", v( 1 ), v( 2 ), v( 3 ), true, 1, 1 },
      ChoiceCase{ "command line at the largest code", v( 10 ), v( 2 ), v( 3 ), true, 0, 10 },
      ChoiceCase{ "command line too large goes on", v( 11 ), v( 2 ), v( 3 ), true, 0, 3 },
      ChoiceCase{ "command line module default", keep, v( 2 ), v( 3 ), true, 0, 5 },
      ChoiceCase{ "exception", none, v( 2 ), v( 3 ), true, 1, 3 },
      ChoiceCase{ "exception too large is passed over", none, v( 2 ), v( 12 ), true, 0, 2 },
      ChoiceCase{ "exception module default", none, v( 2 ), keep, true, 0, 5 },
      ChoiceCase{ "policy 1 keeps the default", none, v( 2 ), none, true, 1, 5 },
      ChoiceCase{ "slot value", none, v( 2 ), none, true, 0, 2 },
      ChoiceCase{ "slot value too large", none, v( 15 ), none, true, 0, 5 },
      ChoiceCase{ "no opinion anywhere", none, none, none, true, 0, 5 } ),
   VantrelTest::caseName< ChoiceCase > );

// ---------------------------------------------------------------- end to end
std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

// The page-03h tuning writes (bytes 234-239) of m since its last clear, as
// (offset, value) in bus order.
std::vector< std::pair< unsigned, unsigned > > tuningWritesOf( Sim::QsfpModule const & m ) {
   std::vector< std::pair< unsigned, unsigned > > out;
   for ( auto const & w : m.writes() ) {
      if ( w.page == 3 && w.offset >= 234 && w.offset <= 239 ) out.emplace_back( w.offset, w.value );
   }
   return out;
}

// The module's defaults (page 03h 234-239 of the image): TX input
// equalization 1, 2, 3, 4; RX output emphasis 2 on every lane; RX output
// amplitude 1, 0, 3, 2.
class QsfpTuning : public QsfpSlotTest {
 protected:
   void SetUp() override {
      startSlot( qsfpSlot( exampleDir + "qsfp28-100g-sr4-tuning.hex" ) );
   }
   std::uint8_t reg( std::uint8_t off ) { return module().peek( 0x50, 0, 3, off ); }
   // The page-03h tuning writes since the last clear, as (offset, value).
   std::vector< std::pair< unsigned, unsigned > > tuningWrites() { return tuningWritesOf( module() ); }
};

TEST_F( QsfpTuning, DefaultsReadOnceAndWrittenBackAtPortEnable ) {
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   auto st = qstatus();
   EXPECT_TRUE( st->defaultTuningValuesRead() );
   // Lane 0 in the high nibble of the first byte.
   EXPECT_EQ( st->defaultTxInputEqualization( 0 ), 1 );
   EXPECT_EQ( st->defaultTxInputEqualization( 3 ), 4 );
   EXPECT_EQ( st->defaultRxOutputAmplitude( 1 ), 0 );
   EXPECT_EQ( st->defaultRxOutputAmplitude( 2 ), 3 );
   EXPECT_TRUE( st->xcvrTuningParamCapabilities().txInputEqualizationSupported );
   EXPECT_TRUE( st->xcvrTuningParamCapabilities().rxAmplitudeSupported );
   // The module's own values read back with the DOM.
   EXPECT_EQ( st->curTxInputEqualization( 2 ), 3 );
   // Page 3 selected, single bytes 234 to 239 ascending, page 0 again.
   auto const & w = module().writes();
   std::vector< unsigned > seq;
   for ( std::size_t i = 0; i < w.size(); ++i ) {
      if ( w[ i ].page == 3 && w[ i ].offset >= 234 && w[ i ].offset <= 239 ) {
         EXPECT_EQ( w[ i ].len, 1u );
         if ( w[ i ].offset == 234 ) {
            ASSERT_GT( i, 0u );
            EXPECT_EQ( w[ i - 1 ].offset, 127 );
            EXPECT_EQ( w[ i - 1 ].value, 3 );
            ASSERT_LT( i + 6, w.size() );
            EXPECT_EQ( w[ i + 6 ].offset, 127 );
            EXPECT_EQ( w[ i + 6 ].value, 0 );
         }
         seq.push_back( w[ i ].offset );
      }
   }
   ASSERT_GE( seq.size(), 6u );
   EXPECT_EQ( std::vector< unsigned >( seq.begin(), seq.begin() + 6 ),
              ( std::vector< unsigned >{ 234, 235, 236, 237, 238, 239 } ) );
   // Nothing but the defaults to write.
   EXPECT_EQ( reg( 234 ), 0x12 );
   EXPECT_EQ( reg( 239 ), 0x32 );
}

TEST_F( QsfpTuning, CommandLineValuesInRangeAreWritten ) {
   host().runFor( 12.0 );
   auto cli = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1" );
   Xcvr::LaneTuningParameter lane0, lane1;
   lane0.txInputEqualization = v( 7 );
   lane1.txInputEqualization = v( 15 );  // above the largest code (10)
   lane1.rxOutputAmplitude = v( 2 );
   cli->slotTuningParamsIs( 0, lane0 );
   cli->slotTuningParamsIs( 1, lane1 );
   Vyr::TraceSink::instance().levelIs( "Sff8436ControllerSm", 9 );
   Vyr::TraceSink::instance().capture( true );
   qsfp()->xcvrConfigCliIs( cli );
   module().writesClear();
   host().runFor( 5.0 );
   EXPECT_FALSE( tuningWrites().empty() );
   auto const & lines = Vyr::TraceSink::instance().captured();
   EXPECT_TRUE( std::any_of( lines.begin(), lines.end(), []( auto const & l ) {
      return l.find( "Ethernet1 Writing tuning values into EEprom" ) != std::string::npos;
   } ) );
   EXPECT_EQ( reg( 234 ), 0x72 );  // lane 1 keeps its default 2
   EXPECT_EQ( reg( 238 ), 0x12 );
   // Unchanged, nothing more is written.
   module().writesClear();
   host().runFor( 10.0 );
   EXPECT_TRUE( tuningWrites().empty() );
}

// With the traces off the controls are chosen again only when a source of
// the choice changed: each change of the same command-line configuration is
// written, and so is a new module's own defaults for the lanes the command
// line leaves alone.
TEST_F( QsfpTuning, EachChangeOfASourceIsWrittenWithTheTracesOff ) {
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   auto cli = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1" );
   Xcvr::LaneTuningParameter lane0;
   lane0.txInputEqualization = v( 7 );
   cli->slotTuningParamsIs( 0, lane0 );
   qsfp()->xcvrConfigCliIs( cli );
   host().runFor( 5.0 );
   EXPECT_EQ( reg( 234 ), 0x72 );
   lane0.txInputEqualization = v( 9 );
   cli->slotTuningParamsIs( 0, lane0 );
   host().runFor( 5.0 );
   EXPECT_EQ( reg( 234 ), 0x92 );

   // The same kind of module with other defaults (lane 1 at 5).
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 1.0 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleDir + "qsfp28-100g-sr4-tuning.hex", &err ) ) << err;
   host().runFor( 1.0 );
   module().poke( 0x50, 0, 3, 234, 0x55 );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qstatus()->defaultTxInputEqualization( 1 ), 5 );
   EXPECT_EQ( reg( 234 ), 0x95 );
}

// A change of the command line in operation is written after the next poll,
// whatever else changed with it: the comparisons kept between polls are
// taken again once a watched source changed, also one changed while its
// notifications are off (nobody hears it) and the slot's configured value
// that the write then picks up.
struct SourceChangeCase {
   char const * name;
   bool cliNotificationsOff;  // the command line changes unheard
   bool slotValue;            // the slot's configured value of lane 1 changed before
   std::uint8_t reg234;       // lanes 0 and 1 after the change
};
class QsfpTuningSourceChange : public QsfpTuning, public ::testing::WithParamInterface< SourceChangeCase > {};

TEST_P( QsfpTuningSourceChange, WrittenAfterTheNextPoll ) {
   auto const & c = GetParam();
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   auto cli = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1" );
   Xcvr::LaneTuningParameter lane0;
   lane0.txInputEqualization = v( 7 );
   cli->slotTuningParamsIs( 0, lane0 );
   qsfp()->xcvrConfigCliIs( cli );
   host().runFor( 6.0 );
   ASSERT_EQ( reg( 234 ), 0x72 );
   if ( c.slotValue ) {
      auto cfg = Vyr::ptrCast< Xcvr::QsfpConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
      ASSERT_TRUE( cfg );
      cfg->txInputEqualizationIs( 1, v( 6 ) );
      host().runFor( 6.0 );
   }
   if ( c.cliNotificationsOff ) cli->hasNotificationActiveIs( false );
   lane0.txInputEqualization = v( 9 );
   cli->slotTuningParamsIs( 0, lane0 );
   module().writesClear();
   host().runFor( 2.1 );
   EXPECT_FALSE( tuningWrites().empty() );
   EXPECT_EQ( reg( 234 ), c.reg234 );
   // Then nothing until the next change.
   module().writesClear();
   host().runFor( 10.0 );
   EXPECT_TRUE( tuningWrites().empty() );
}

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpTuningSourceChange,
                          ::testing::Values( SourceChangeCase{ "command line", false, false, 0x92 },
                                             SourceChangeCase{ "unheard", true, false, 0x92 },
                                             SourceChangeCase{ "slot value before", false, true, 0x96 },
                                             SourceChangeCase{ "unheard after a slot value", true, true, 0x96 } ),
                          VantrelTest::caseName< SourceChangeCase > );

TEST_F( QsfpTuning, TuningExceptionsChangeTheModuleAndGoAway ) {
   host().runFor( 12.0 );
   host().xgc()->tuningExceptionOverrideSrcIs( "override-all.csv" );
   host().runFor( 5.0 );
   EXPECT_TRUE( qstatus()->txInputEqualizationException( 0 ).value_or( TuningValue{} ).valid );
   EXPECT_EQ( reg( 234 ), 0x33 );
   EXPECT_EQ( reg( 235 ), 0x33 );
   EXPECT_EQ( reg( 236 ), 0x22 );  // moduleDefault
   EXPECT_EQ( reg( 238 ), 0x11 );
   EXPECT_EQ( reg( 239 ), 0x11 );
   host().xgc()->tuningExceptionOverrideSrcIs( "" );
   host().runFor( 5.0 );
   EXPECT_FALSE( qstatus()->txInputEqualizationException( 0 ).value_or( TuningValue{} ).hasOpinion() );
   EXPECT_EQ( reg( 234 ), 0x12 );
   EXPECT_EQ( reg( 239 ), 0x32 );
}

// A module taken over after an agent restart, normal or hitless, keeps its
// defaults as read at its insertion: they are not read again (the module's
// registers then hold the values in force), and the take-over's tuning
// write on the first pass in operation puts back exactly what was in force:
// the command-line value on lane 0 where it stays, the module's own default
// where it went while the agent was down.
struct TakeOverTuningCase {
   char const * name;
   unsigned mode;     // start-up mode of the restart
   bool cliWithdrawn; // the command-line value goes while the agent is down
   std::uint8_t byte234;
};
class QsfpTakeOverTuning : public QsfpTuning, public ::testing::WithParamInterface< TakeOverTuningCase > {};

TEST_P( QsfpTakeOverTuning, WrittenWithTheModulesOwnDefaults ) {
   auto const & c = GetParam();
   Xcvr::LaneTuningParameter lane0;
   lane0.txInputEqualization = v( 7 );
   attachCli()->slotTuningParamsIs( 0, lane0 );
   host().runFor( 15.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   ASSERT_EQ( reg( 234 ), 0x72 );
   module().writesClear();
   std::size_t const logFrom = accel().log().size();
   std::string err;
   ASSERT_TRUE( host().restartAgent( c.mode, &err, [ & ] {
      if ( c.cliWithdrawn ) rootObject< Vyr::Dir >( "xcvrConfigCliDir" )->entityDel( "Ethernet1/1" );
   } ) ) << err;
   host().runFor( 15.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   auto st = qstatus();
   EXPECT_TRUE( st->defaultTuningValuesRead() );
   EXPECT_EQ( st->defaultTxInputEqualization( 0 ), 1 );
   EXPECT_EQ( st->defaultRxOutputAmplitude( 2 ), 3 );
   EXPECT_TRUE( st->xcvrTuningParamCapabilities().txInputEqualizationSupported );
   // Once, bytes 234 to 239, with the values in force.
   std::vector< std::pair< unsigned, unsigned > > const want = {
      { 234, c.byte234 }, { 235, 0x34 }, { 236, 0x22 }, { 237, 0x22 }, { 238, 0x10 }, { 239, 0x32 } };
   EXPECT_EQ( tuningWrites(), want );
   // The defaults are not read again: the only single-byte reads of the
   // controls are those of the DOM polls, after the take-over's write.
   auto const & log = accel().log();
   double firstWrite = -1;
   for ( std::size_t i = logFrom; i < log.size(); ++i ) {
      if ( log[ i ].write && log[ i ].device == 0x50 && log[ i ].offset == 234 ) {
         firstWrite = log[ i ].time;
         break;
      }
   }
   ASSERT_GE( firstWrite, 0 );
   for ( std::size_t i = logFrom; i < log.size(); ++i ) {
      auto const & e = log[ i ];
      if ( e.write || e.device != 0x50 || e.offset < 234 || e.offset > 239 || e.len != 1 ) continue;
      EXPECT_GT( e.time, firstWrite ) << "byte " << unsigned( e.offset ) << " read at " << e.time;
   }
}

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpTakeOverTuning,
   ::testing::Values( TakeOverTuningCase{ "restart", 1, false, 0x72 },
                      TakeOverTuningCase{ "restart, command line withdrawn", 1, true, 0x12 },
                      TakeOverTuningCase{ "hitless", 2, false, 0x72 },
                      TakeOverTuningCase{ "hitless, command line withdrawn", 2, true, 0x12 } ),
   VantrelTest::caseName< TakeOverTuningCase > );

// A QSFP+ optical module (identifier 0x0D) is neither read for its tuning
// defaults nor written: no access to bytes 234-239 at all.
TEST_F( HostTest, QsfpPlusModuleGetsNoTuning ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "qsfp";
   auto s = slot( "Ethernet1", VantrelHost::SlotKind::qsfp, "16-edge-core-m0oec6401t00z.hex" );
   s.lanes = 4;
   sw.slots.push_back( s );
   start( sw );
   host().runFor( 20.0 );
   ASSERT_EQ( agentRoot().qsfpPlusCtrlSm( "Ethernet1" )->ctrlState(), QsfpCtrlState::operating );
   auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_NE( st->sff8436IdEepromContents().identifier(), 0x11 );
   EXPECT_FALSE( st->defaultTuningValuesRead() );
   for ( auto const & e : accel().log() ) {
      EXPECT_FALSE( e.device == 0x50 && e.offset >= 234 && e.offset <= 239 && e.len == 1 )
         << ( e.write ? "write " : "read " ) << unsigned( e.offset );
   }
}

// The bring-up write at port enable is not taken for written: the first
// pass in operation writes the controls once more with the same values,
// and then nothing while no source changes. A module that advertises no
// control gets neither write, unless the command line overrides the
// advertisement.
struct RewriteCase {
   char const * name;
   bool advertised;   // byte 193 bits 2-0 as the image has them, else clear
   bool override;     // the command line's overrideTuning
   std::size_t writes;
};
class QsfpTuningRewrite : public QsfpSlotTest, public ::testing::WithParamInterface< RewriteCase > {};

TEST_P( QsfpTuningRewrite, FirstPassInOperationWritesTheControlsAgain ) {
   auto const & c = GetParam();
   auto img = loadImage( exampleDir + "qsfp28-100g-sr4-tuning.hex" );
   ASSERT_TRUE( img.page( 0, 0 ) );
   auto & p0 = img.pageMutable( 0, 0 );
   if ( !c.advertised ) {
      p0[ 193 - 128 ] &= 0xF8;
      fixChecksum( p0, 192, 223 );
   }
   auto s = qsfpSlot( {} );
   s.module = VantrelHost::ModuleDesc{ writeImage( img, "rewrite-" + VantrelTest::testNamePart( c.name ) + ".hex" ) };
   startSlot( s );
   if ( c.override ) attachCli()->overrideTuningIs( true );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto const w = tuningWritesOf( module() );
   ASSERT_EQ( w.size(), c.writes );
   if ( c.writes ) {
      // Bytes 234 to 239 in the port-enable request, then again.
      std::vector< std::pair< unsigned, unsigned > > const once( w.begin(), w.begin() + 6 );
      for ( unsigned i = 0; i < 6; ++i ) EXPECT_EQ( once[ i ].first, 234 + i );
      decltype( w ) const again( w.begin() + 6, w.end() );
      EXPECT_EQ( again, once );
   }
   module().writesClear();
   host().runFor( 10.0 );
   EXPECT_TRUE( tuningWritesOf( module() ).empty() );
}

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpTuningRewrite,
                          ::testing::Values( RewriteCase{ "advertised", true, false, 12 },
                                             RewriteCase{ "nothing advertised", false, false, 0 },
                                             RewriteCase{ "nothing advertised, overridden", false, true, 12 } ),
                          VantrelTest::caseName< RewriteCase > );

// A rule's slot-type pattern is matched against the text of the slot's
// transceiver type; the matched values are traced with the match.
TEST_F( QsfpTuning, SlotTypeOfTheRuleIsTheSlots ) {
   host().runFor( 12.0 );
   EXPECT_EQ( qsfp()->handles().xcvrSlotType, Xcvr::XcvrType::qsfpPlus );
   Vyr::TraceSink::instance().levelIs( "Sff8436ControllerSm", 7 );
   Vyr::TraceSink::instance().capture( true );
   host().xgc()->tuningExceptionOverrideSrcIs( "override-slot-type.csv" );
   host().runFor( 5.0 );
   auto const tx = qstatus()->txInputEqualizationException( 3 ).value_or( TuningValue{} );
   EXPECT_TRUE( tx.valid );
   EXPECT_EQ( tx.value, 4 );
   EXPECT_EQ( reg( 234 ), 0x44 );
   auto const & lines = Vyr::TraceSink::instance().captured();
   EXPECT_TRUE( std::any_of( lines.begin(), lines.end(), []( auto const & l ) {
      return l.find( "Ethernet1 matched with a tuning exception entry with tuning values txInputEqualization 4 "
                     "rxOutputPreEmphasis - rxOutputAmplitude 2 txInputAdaptiveEqEnable - "
                     "rxOutputPostEmphasis -" ) != std::string::npos;
   } ) );
}

// With tuning exceptions switched off no matcher exists and rule files have
// no effect; the maker's 100G CWDM4 modules alone keep their own TX input
// equalization on every lane.
struct ToggleOffCase {
   char const * name;
   bool cwdm4;
};
class QsfpTuningToggleOff : public QsfpSlotTest, public ::testing::WithParamInterface< ToggleOffCase > {
 protected:
   void TearDown() override {
      Xcvr::toggleStateIs( "QsfpTuningException", true );
      HostTest::TearDown();
   }
};

TEST_P( QsfpTuningToggleOff, OnlyTheCwdm4KeepsItsDefault ) {
   auto img = loadImage( exampleDir + "qsfp28-100g-sr4-tuning.hex" );
   ASSERT_TRUE( img.page( 0, 0 ) );
   auto * p0 = &img.pageMutable( 0, 0 );
   auto put = [ & ]( unsigned at, std::string const & text ) {
      for ( unsigned i = 0; i < 16; ++i ) ( *p0 )[ at + i - 128 ] = i < text.size() ? text[ i ] : ' ';
   };
   if ( GetParam().cwdm4 ) {
      put( 148, "TORLEX" );
      put( 168, "QSFP-100G-CWDM4" );
      put( 196, "KVR0001" );
   } else {
      put( 148, "TORLEX" );
      put( 168, "QSFP-100G-LR4" );
      put( 196, "KVR0001" );
   }
   fixChecksum( *p0, 128, 191 );
   fixChecksum( *p0, 192, 223 );
   Xcvr::toggleStateIs( "QsfpTuningException", false );
   auto s = qsfpSlot( {} );
   s.module = VantrelHost::ModuleDesc{ writeImage( img, std::string( GetParam().name ) + ".hex" ) };
   startSlot( s );
   host().runFor( 12.0 );
   auto sm = agentRoot().qsfpPlusCtrlSm( "Ethernet1" );
   ASSERT_EQ( sm->ctrlState(), QsfpCtrlState::operating );
   EXPECT_FALSE( sm->xcvrTuningExceptionSm() );
   EXPECT_FALSE( sm->tuningExceptionStatus() );
   host().xgc()->tuningExceptionOverrideSrcIs( "override-all.csv" );
   host().runFor( 5.0 );
   auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   for ( Xcvr::LaneId l = 0; l < 4; ++l ) {
      auto const tx = st->txInputEqualizationException( l ).value_or( TuningValue{} );
      EXPECT_EQ( tx.moduleDefault, GetParam().cwdm4 ) << unsigned( l );
      EXPECT_FALSE( tx.valid ) << unsigned( l );
      EXPECT_FALSE( st->rxOutputAmplitudeException( l ).value_or( TuningValue{} ).hasOpinion() );
   }
   // The rule file's values (3 and 1) are written nowhere.
   auto * m = dynamic_cast< Sim::QsfpModule * >( host().slotHardware( "Ethernet1" )->module().ptr() );
   EXPECT_EQ( m->peek( 0x50, 0, 3, 234 ), 0x12 );
   EXPECT_EQ( m->peek( 0x50, 0, 3, 238 ), 0x10 );
}

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpTuningToggleOff,
                          ::testing::Values( ToggleOffCase{ "cwdm4", true }, ToggleOffCase{ "lr4", false } ),
                          VantrelTest::caseName< ToggleOffCase > );

} // namespace
