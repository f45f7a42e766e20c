// The CMIS command-line sanitizer on its own: a slot's status, configuration
// and raw command-line entities built by hand, the sanitizer started on them,
// and what it publishes in the slot's CmisCliConfig.
#include "Vantrel/cmis/CmisCliFirmwareManagementSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliCoherentConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliFrequencyConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliPerfMonConfigSanitizerSm.h"
#include "CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace Moduvar;
using Xcvr::TuningValue;

class CmisCliSanitizer : public ::testing::Test {
 protected:
   void SetUp() override {
      auto & sink = Vyr::TraceSink::instance();
      sink.levelIs( "ModuvarSm", 9 );
      sink.capture( true );
      sink.clearCaptured();
      status = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
      status->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
      config = Vyr::make< Xcvr::CmisConfig >( "Ethernet1" );
      for ( Xcvr::LaneId l = 0; l < 8; ++l ) config->intfNameIs( l, l < 4 ? "Ethernet1/1" : "Ethernet1/5" );
      status->xcvrConfigIs( config );
      xgc = Vyr::make< Xcvr::Xgc >( "xgc" );
      phyDir = Vyr::make< Hardware::Phy::PhyCliConfigDir >( "phyCliConfig" );
      out = Vyr::make< CmisCliConfig >( "Ethernet1" );
      ls = Vyr::make< LineSystem::LineSystemCliConfig >( "Ethernet1" );
      caps = Vyr::make< Xcvr::CmisCdbCapabilitiesDir >( "cmisCdbCapabilities" );
      fw = Vyr::make< Xcvr::CmisFwStatusDir >( "cmisFwStatus" );
      cli = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1/1" );
      tpDir = Vyr::make< Xcvr::TestPatternStatusDir >( "testPatternStatus" );
      intfStatus = Vyr::make< Interface::EthPhyIntfStatus >( "Ethernet1/1" );
      Xcvr::Capabilities c;
      c.maxChannels = 8;
      status->capabilitiesIs( c );
   }
   void TearDown() override {
      if ( san ) san->hasNotificationActiveIs( false );
      san = nullptr;
      Vyr::TraceSink::instance().capture( false );
      Vyr::TraceSink::instance().clearLevels();
      CmisCliFirmwareManagementSanitizerSm::cdbFeaturesToggleForget();
   }
   // The sanitizer as the slot controller makes it: bound to the raw
   // configuration, then started.
   CmisCliConfigSanitizer & start( bool bindCli = true, bool withPhyDir = true ) {
      san = CmisCliConfigSanitizer::CmisCliConfigSanitizerIs(
         status, config, xgc, withPhyDir ? phyDir : nullptr, nullptr, out, ls, caps, fw, tpDir, nullptr, intfStatus );
      san->xcvrConfigCliIs( bindCli ? cli : nullptr );
      san->rawLineSystemCliConfigIs( nullptr );
      san->start();
      return *san;
   }
   static std::size_t traced( std::string const & text ) {
      auto const & c = Vyr::TraceSink::instance().captured();
      return std::count_if( c.begin(), c.end(),
                            [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   }
   void advertise( std::uint8_t code, std::uint8_t hostLanes ) {
      Xcvr::CmisApplication a;
      a.code = code;
      a.hostLaneCount = hostLanes;
      status->eepromContentsIs()->applicationIs( code, a );
   }

   Vyr::Ptr< Xcvr::CmisStatus > status;
   Vyr::Ptr< Xcvr::CmisConfig > config;
   Vyr::Ptr< Xcvr::Xgc > xgc;
   Vyr::Ptr< Hardware::Phy::PhyCliConfigDir > phyDir;
   Vyr::Ptr< CmisCliConfig > out;
   Vyr::Ptr< LineSystem::LineSystemCliConfig > ls;
   Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir > caps;
   Vyr::Ptr< Xcvr::CmisFwStatusDir > fw;
   Vyr::Ptr< Xcvr::XcvrConfigCli > cli;
   Vyr::Ptr< Xcvr::TestPatternStatusDir > tpDir;
   Vyr::Ptr< Interface::EthPhyIntfStatus > intfStatus;
   Vyr::Ptr< CmisCliConfigSanitizer > san;
};

// ---------------------------------------------------------------- the record

TEST( CmisCliConfigRecord, TextFormsReadBackAndRefuseValuesOutOfRange ) {
   CoherentCliConfig const c{ Xcvr::CmisCoherentFec::coherentFecO, Xcvr::ResolvedConfigState::resolvedConfigValid };
   EXPECT_EQ( c.toString(), "Value('Moduvar::CoherentCliConfig', ** {'fec': coherentFecO, 'state': resolvedConfigValid})" );
   EXPECT_EQ( CoherentCliConfig( c.toString() ), c );
   CmisPrgOutputPowerCliConfig const p{ -5, true };
   EXPECT_EQ( p.toString(), "Value('Moduvar::CmisPrgOutputPowerCliConfig', ** {'targetPower': -5, 'valid': True})" );
   EXPECT_EQ( CmisPrgOutputPowerCliConfig( p.toString() ), p );
   EXPECT_THROW( CoherentCliConfig( "Value('Moduvar::CoherentCliConfig', ** {'fec': bogus, 'state': resolvedConfigValid})" ),
                 Vyr::RangeException );
   EXPECT_THROW( CoherentCliConfig( "Value('Moduvar::CoherentCliConfig', ** {'fec': coherentFecC, 'state': 7})" ),
                 Vyr::RangeException );
   EXPECT_THROW( CmisPrgOutputPowerCliConfig( "Value('Moduvar::CmisPrgOutputPowerCliConfig', ** {'targetPower': 40000, 'valid': True})" ),
                 Vyr::RangeException );
   EXPECT_THROW( CmisPrgOutputPowerCliConfig( "nonsense" ), std::invalid_argument );
}

TEST( CmisCliConfigRecord, UnchangedValuesNotifyNobodyAndTheCounterWraps ) {
   auto r = Vyr::make< CmisCliConfig >( "Ethernet1" );
   struct Seen : Vyr::NotifieeConst {
      std::vector< std::string > attrs;
      void onAttribute( std::string_view a, std::string const & ) override { attrs.emplace_back( a ); }
   } seen;
   seen.notifierIs( r.ptr() );
   r->laneTransmitOutputDisableMapIs( 0 );
   EXPECT_EQ( r->domThresholdOverrideChangedInc( 0 ), 0u );
   EXPECT_TRUE( seen.attrs.empty() );
   r->domThresholdOverrideChangedIs( 4294967295u );
   EXPECT_EQ( r->domThresholdOverrideChangedInc( 2 ), 1u );
   auto d = r->domThresholdOverrideDataIs( "a" );
   seen.attrs.clear();
   EXPECT_EQ( r->domThresholdOverrideDataIs( "a" ).ptr(), d.ptr() );
   EXPECT_TRUE( seen.attrs.empty() );
   seen.notifierIs( nullptr );
}

// ---------------------------------------------------------------- signal tuning

struct ChoiceCase {
   char const * name;
   bool overrideTuning, implemented, cliInRange, fdlInRange;
   TuningValue cli, fdl;
   std::uint8_t closer, expected;
};
void PrintTo( ChoiceCase const & c, std::ostream * os ) { *os << c.name; }
class CmisTuningChoice : public ::testing::TestWithParam< ChoiceCase > {};

TEST_P( CmisTuningChoice, PicksTheSourceInPriority ) {
   auto const & c = GetParam();
   EXPECT_EQ( CmisCliConfigSanitizer::tuningValToApply( c.overrideTuning, c.implemented, false, c.cliInRange, false,
                                                        c.fdlInRange, c.closer, c.cli, 0, c.fdl, 2 ),
              c.expected );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisTuningChoice,
   ::testing::Values(
      // Largest allowed 5: the command line's 7 loses to FDL 4, wins with the override.
      ChoiceCase{ "CliAboveMaxLosesToFdl", false, true, false, true, TuningValue::of( 7 ), TuningValue::of( 4 ), 5, 4 },
      ChoiceCase{ "CliAboveMaxWithOverride", true, true, false, true, TuningValue::of( 7 ), TuningValue::of( 4 ), 5, 7 },
      // FDL 9 above the largest allowed 6: the closer value 6.
      ChoiceCase{ "FdlAboveMaxGivesTheMax", false, true, false, false, {}, TuningValue::of( 9 ), 6, 6 },
      ChoiceCase{ "NotImplementedKeepsTheDefault", false, false, true, true, TuningValue::of( 1 ), TuningValue::of( 3 ), 0, 2 },
      ChoiceCase{ "NotImplementedOverrideTakesFdl", true, false, true, true, {}, TuningValue::of( 3 ), 0, 3 },
      ChoiceCase{ "NothingSetGivesTheDefault", false, true, true, true, {}, {}, 0, 2 } ),
   VantrelTest::caseName< ChoiceCase > );

TEST( CmisTuningAmplitude, TheNearestSupportedCodeIsSearchedUpThenDown ) {
   std::vector< int > tried;
   auto only = [ & ]( std::initializer_list< int > ok ) {
      return [ &tried, ok ]( std::uint8_t c ) {
         tried.push_back( c );
         return std::find( ok.begin(), ok.end(), c ) != ok.end();
      };
   };
   EXPECT_EQ( CmisCliConfigSanitizer::closerAmplitudeCode( 3, only( { 1, 2 } ) ), 2 );
   EXPECT_EQ( tried, ( std::vector< int >{ 2 } ) ) << "4 is outside 0 to 3";
   tried.clear();
   EXPECT_EQ( CmisCliConfigSanitizer::closerAmplitudeCode( 0, only( { 3 } ) ), 3 );
   EXPECT_EQ( tried, ( std::vector< int >{ 1, 2, 3 } ) );
   tried.clear();
   EXPECT_EQ( CmisCliConfigSanitizer::closerAmplitudeCode( 1, only( {} ) ), 1 );
   EXPECT_EQ( tried, ( std::vector< int >{ 2, 0, 3 } ) ) << "f+1, f-1, f+2, f-2 (out), f+3";
}

TEST_F( CmisCliSanitizer, TuningOfALaneFollowsCommandLineFactoryAndModule ) {
   Xcvr::CmisTuningParamCapabilities tc;
   tc.txFixedInputEqSupported = true;
   tc.txInputEqMax = 5;
   status->cmisTuningParamCapabilitiesIs( tc );
   Xcvr::CmisTuningParamValue def;
   def.txInputEqualization = 1;
   status->defaultCmisTuningParamValueIs( 0, def );
   Xcvr::LaneTuningParameter fdl;
   fdl.txInputEqualization = TuningValue::of( 4 );
   config->fdlTuningParamIs( 0, fdl );
   Xcvr::LaneTuningParameter raw;
   raw.txInputEqualization = TuningValue::of( 7 );
   cli->slotTuningParamsIs( 0, raw );
   start();
   EXPECT_EQ( out->slotTuningParams( 0 )->txInputEqualization, 4 );
   cli->overrideTuningIs( true );
   EXPECT_EQ( out->slotTuningParams( 0 )->txInputEqualization, 7 );
   EXPECT_FALSE( out->slotTuningParams( 1 ) ) << "a lane without module defaults is skipped";
   // Module defaults appearing for a lane run that lane.
   status->defaultCmisTuningParamValueIs( 1, def );
   EXPECT_EQ( out->slotTuningParams( 1 )->txInputEqualization, 1 );
}

// ---------------------------------------------------------------- application override

struct OverrideCase {
   char const * name;
   std::vector< std::pair< Xcvr::LaneId, Xcvr::CmisApplicationOverride > > raw;
   std::map< Xcvr::LaneId, Xcvr::CmisLaneApSel > expected;
};
void PrintTo( OverrideCase const & c, std::ostream * os ) { *os << c.name; }
class CmisApplicationOverride : public CmisCliSanitizer, public ::testing::WithParamInterface< OverrideCase > {};

TEST_P( CmisApplicationOverride, LanesGetTheirApplicationAndStartLane ) {
   auto const & c = GetParam();
   advertise( 1, 4 );
   advertise( 2, 2 );
   for ( auto const & [ k, v ] : c.raw ) cli->applicationOverrideIs( k, v );
   start();
   EXPECT_EQ( out->overrideApplication().laneToApplication, c.expected );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisApplicationOverride,
   ::testing::Values(
      OverrideCase{ "NoneGivesTheEmptyMapping", {}, {} },
      OverrideCase{ "ModuleWide", { { 0, { 1, 0 } } },
                    { { 0, { 1, 0 } }, { 1, { 1, 0 } }, { 2, { 1, 0 } }, { 3, { 1, 0 } },
                      { 4, { 1, 4 } }, { 5, { 1, 4 } }, { 6, { 1, 4 } }, { 7, { 1, 4 } } } },
      OverrideCase{ "OneLaneGroup", { { 3, { 2, 2 } } }, { { 2, { 2, 2 } }, { 3, { 2, 2 } } } },
      OverrideCase{ "OverlapStopsAtTheFirstLaneTaken", { { 1, { 1, 4 } }, { 3, { 2, 2 } } },
                    { { 0, { 1, 0 } }, { 1, { 1, 0 } }, { 2, { 1, 0 } }, { 3, { 1, 0 } } } },
      OverrideCase{ "ModuleWideCodeNotAdvertisedFallsToLanes", { { 0, { 9, 0 } }, { 5, { 2, 0 } } },
                    { { 4, { 2, 4 } }, { 5, { 2, 4 } } } },
      // Code 0 on host lanes 2-3 sets them to (0, 0), which a later entry
      // (host lane 3) may still take.
      OverrideCase{ "CodeZeroLeavesItsLanesFree", { { 3, { 0, 2 } }, { 4, { 2, 2 } } },
                    { { 2, { 0, 0 } }, { 3, { 2, 3 } }, { 4, { 2, 3 } } } } ),
   VantrelTest::caseName< OverrideCase > );

TEST_F( CmisCliSanitizer, ApplicationOverrideWaitsForTheModule ) {
   advertise( 1, 4 );
   status->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   start();
   cli->applicationOverrideIs( 0, { 1, 0 } );
   EXPECT_TRUE( out->overrideApplication().laneToApplication.empty() );
   status->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( out->overrideApplication().laneToApplication.size(), 8u );
}

// ---------------------------------------------------------------- output power

TEST_F( CmisCliSanitizer, OutputPowerIsClampedIntoTheModulesRange ) {
   auto c = status->capabilities();
   c.programmableOutputPower = true;
   status->capabilitiesIs( c );
   status->prgOutputPowerCapabilitiesIs( { 0.0, 3.0, 1.0 } );
   start();
   EXPECT_TRUE( out->cmisPrgOutputPowerCliConfig().valid );
   auto pc = xgc->txPowerConfigIs( "Ethernet1/1" );
   for ( auto [ asked, code ] : { std::pair{ 5.0, 300 }, std::pair{ -2.0, 0 }, std::pair{ 1.5, 150 } } ) {
      pc->targetPowerIs( asked );
      EXPECT_EQ( out->cmisPrgOutputPowerCliConfig().targetPower, code ) << asked << " dBm";
   }
   pc->targetPowerIs( -std::numeric_limits< double >::infinity() );
   EXPECT_EQ( out->cmisPrgOutputPowerCliConfig().targetPower, 150 ) << "no target: the value stays";
   EXPECT_GE( traced( " is ignored " ), 1u );
   // Named by the sanitizer's own function.
   EXPECT_GE( traced( "ModuvarSm 4 void Moduvar::CmisCliPrgOutputPowerConfigSanitizer::handleTxPowerChange() "
                      "Ethernet1 target power -inf is ignored " ),
              1u );
   xgc->txPowerConfigIs( "Ethernet1/5" );
   EXPECT_GE( traced( "handlePrgOutputPowerConfigChange intf Ethernet1/5" ), 1u );
   xgc->txPowerConfigDel( "Ethernet1/1" );
   EXPECT_EQ( out->cmisPrgOutputPowerCliConfig().targetPower, 100 ) << "back to the module's own target";
   EXPECT_FALSE( san->cmisCliPrgOutputPowerConfigSanitizerSm() );
}

// ---------------------------------------------------------------- auto-squelch

struct SquelchCase {
   char const * name;
   bool coherent, supported;
   Xcvr::SquelchConfig raw, expected;
};
void PrintTo( SquelchCase const & c, std::ostream * os ) { *os << c.name; }
class CmisSquelch : public CmisCliSanitizer, public ::testing::WithParamInterface< SquelchCase > {};

TEST_P( CmisSquelch, TheSettingIsValidatedAgainstTheModule ) {
   auto const & c = GetParam();
   status->detectedMediaTypeIs( static_cast< std::uint8_t >(
      c.coherent ? Xcvr::MediaType::mediaType400gZr : Xcvr::MediaType::mediaType400gDr4 ) );
   // Page 01h byte 156 bit 2; the receiver output pre-cursor control
   // (byte 162 bit 3, signal-integrity advertisement bit 3) says nothing
   // about the squelch.
   Pelin::Bytes page1( 128, 0 );
   page1[ 156 - 128 ] = c.supported ? 0x04 : 0x00;
   status->rawEepromIs()->memoryIs( Xcvr::CmisBankAndPage::upper( 0, 0x01 ), page1 );
   status->eepromContentsIs()->signalIntegrityAdvertisementIs( c.supported ? 0 : 0x0008 );
   cli->rxAutoSquelchConfigIs( c.raw );
   start();
   EXPECT_EQ( out->rxAutoSquelchConfig(), c.expected );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisSquelch,
   ::testing::Values(
      SquelchCase{ "ModuleDefaultWins", true, true, { true, true, true, false }, { true, false, true, false } },
      SquelchCase{ "Enabled", true, true, { true, true, false, false }, { true, true, false, false } },
      SquelchCase{ "NotSupportedGivesModuleDefault", true, false, { true, true, false, false }, { true, false, true, false } },
      SquelchCase{ "NotSupportedWithOverride", true, false, { true, true, false, true }, { true, true, false, true } },
      SquelchCase{ "NoSettingGivesModuleDefault", true, true, {}, { true, false, true, false } },
      SquelchCase{ "NotCoherentIsCleared", false, true, { true, true, false, false }, {} } ),
   VantrelTest::caseName< SquelchCase > );

// ---------------------------------------------------------------- coherent FEC

using Fec = Xcvr::CmisCoherentFec;
struct FecCase {
   char const * name;
   bool cFec, oFec, phyDir;
   std::optional< std::uint8_t > setting;  // nullopt: no entry for the interface
   Fec expected;
   char const * trace;
};
void PrintTo( FecCase const & c, std::ostream * os ) { *os << c.name; }
class CmisCoherentFec : public CmisCliSanitizer, public ::testing::WithParamInterface< FecCase > {};

TEST_P( CmisCoherentFec, TheConfiguredModeIsResolvedAgainstTheModule ) {
   auto const & c = GetParam();
   status->fecCapabilitiesIs( { c.cFec, c.oFec } );
   if ( c.setting ) phyDir->phyCliCoherentConfigIs( "Ethernet1/1" )->fecEncodingIs( *c.setting );
   start( true, c.phyDir );
   EXPECT_EQ( out->coherentCliConfig(),
              ( CoherentCliConfig{ c.expected, Xcvr::ResolvedConfigState::resolvedConfigValid } ) );
   if ( *c.trace ) {
      EXPECT_GE( traced( c.trace ), 1u );
   }
   EXPECT_EQ( static_cast< bool >( san->cmisCoherentConfigSanitizerSm() ), c.phyDir );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisCoherentFec,
   ::testing::Values(
      FecCase{ "BothNoDirectory", true, true, false, std::nullopt, Fec::coherentFecC, "default FEC chosen: C-FEC" },
      FecCase{ "OFecOnlyNoDirectory", false, true, false, std::nullopt, Fec::coherentFecO, "default FEC chosen: O-FEC" },
      FecCase{ "NoEntry", true, true, true, std::nullopt, Fec::coherentFecC, "FEC config removed, reverting back to C-FEC" },
      FecCase{ "OFecOnCFecModule", true, false, true, 7, Fec::coherentFecC, "O-FEC config not supported" },
      FecCase{ "OFecOnOFecModule", false, true, true, 7, Fec::coherentFecO, "" },
      FecCase{ "CFecOnOFecModule", false, true, true, 8, Fec::coherentFecO, "C-FEC config not supported" },
      FecCase{ "NoneGivesTheDefault", true, true, true, 0, Fec::coherentFecC, "" },
      FecCase{ "OtherGivesTheDefault", true, true, true, 3, Fec::coherentFecC, "FEC config not supported: 3" } ),
   VantrelTest::caseName< FecCase > );

TEST_F( CmisCliSanitizer, AModuleWithoutCoherentFecIsCleared ) {
   status->fecCapabilitiesIs( { true, false } );
   start();
   EXPECT_EQ( out->coherentCliConfig().fec, Fec::coherentFecC );
   status->fecCapabilitiesIs( {} );
   EXPECT_EQ( out->coherentCliConfig(), CoherentCliConfig{} );
   EXPECT_FALSE( san->cmisCoherentConfigSanitizerSm() );
}

TEST_F( CmisCliSanitizer, FecDegradeThresholdsAreEncodedForTheModule ) {
   cli->fecDegradeConfigIs( { true, 1e-5, 1e-6, false, 2e-3, 1e-3 } );
   start();
   auto const & v = out->coherentCmisFecDegradeConfig();
   EXPECT_TRUE( v.valid );
   EXPECT_EQ( v.excessiveEnabled, 1 );
   EXPECT_NEAR( Xcvr::decodeF16( v.excessiveRaise ), 1e-5, 1e-8 );
   EXPECT_NEAR( Xcvr::decodeF16( v.excessiveClear ), 1e-6, 1e-9 );
   EXPECT_EQ( v.detectedEnabled, 0 );
   EXPECT_EQ( v.detectedRaise, 0 );
   EXPECT_EQ( v.detectedClear, 0 );
}

// ---------------------------------------------------------------- firmware requests

using R = Xcvr::CmisFwCliSanitizerResult;
struct FwCase {
   char const * name;
   std::uint8_t cdbInstances;
   bool initialRead, initialDone, abortSupported, writeAccess;
   std::optional< std::uint8_t > lastState;  // the last processed request's, nullopt: none
   double lastTime;
   std::uint8_t type;
   double time;
   R result;  // sanitizerResultNone: no code written
   bool published;
};
void PrintTo( FwCase const & c, std::ostream * os ) { *os << c.name; }
class CmisFirmwareRequest : public CmisCliSanitizer, public ::testing::WithParamInterface< FwCase > {};

TEST_P( CmisFirmwareRequest, ChecksInOrderWithTheirResultCodes ) {
   auto const & c = GetParam();
   auto cc = Vyr::make< Xcvr::CmisCdbCapabilities >( "Ethernet1" );
   cc->cdbInstancesSupportedIs( c.cdbInstances );
   caps->entityIs( cc );
   auto st = Vyr::make< Xcvr::CmisFwStatus >( "Ethernet1" );
   if ( c.initialRead ) st->initialReadIs()->doneIs( c.initialDone );
   auto fc = st->firmwareCapabilitiesIs();
   fc->abortCommandSupportedIs( c.abortSupported );
   fc->writeAccessSupportedIs( c.writeAccess );
   if ( c.lastState ) {
      auto rs = st->requestStatusIs();
      rs->processedIs( true );
      rs->stateIs( *c.lastState );
      rs->timestampIs( c.lastTime );
   }
   fw->entityIs( st );
   start();
   auto cdb = Vyr::make< Xcvr::XcvrCmisCdbCli >( "Ethernet1" );
   Xcvr::CmisFwManagementRequest const req{ c.type, "image.bin", c.time, 3 };
   cdb->fwManagementRequestIs( req );
   san->xcvrCmisCdbCliIs( cdb );
   auto const verdict = st->firmwareCliSanitizerStatus();
   if ( c.result == R::sanitizerResultNone ) {
      EXPECT_FALSE( verdict );
   } else {
      ASSERT_TRUE( verdict );
      EXPECT_EQ( verdict->cmisFwCliSanitizerResult(), c.result );
   }
   EXPECT_EQ( out->fwManagementConfig() == req, c.published );
   if ( c.published ) {
      EXPECT_EQ( out->fwManagementConfig().requestText, "image.bin" ) << "the text travels unchanged";
      EXPECT_EQ( out->fwManagementConfig().flag, 3 ) << "so does the flag";
   }
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisFirmwareRequest,
   ::testing::Values(
      FwCase{ "Accepted", 1, true, true, true, true, std::nullopt, 0, 1, 10, R::sanitizerRequestAccepted, true },
      FwCase{ "NoRequestType", 1, true, true, true, true, std::nullopt, 0, 0, 10, R::sanitizerResultNone, false },
      FwCase{ "NoCdb", 0, true, true, true, true, std::nullopt, 0, 1, 10, R::sanitizerRequestNotSupported, false },
      FwCase{ "CdbThree", 3, true, true, true, true, std::nullopt, 0, 5, 10, R::sanitizerRequestNotSupported, false },
      FwCase{ "InitialReadNotDone", 2, true, false, true, true, std::nullopt, 0, 1, 10, R::sanitizerInitialReadNotDone, false },
      FwCase{ "InitialReadMissing", 2, false, false, true, true, std::nullopt, 0, 1, 10, R::sanitizerInitialReadNotDone, false },
      FwCase{ "AbortNotSupported", 1, true, true, false, true, std::nullopt, 0, 4, 10, R::sanitizerAbortNotSupported, false },
      FwCase{ "WriteWithoutWriteAccess", 1, true, true, true, false, std::nullopt, 0, 2, 10, R::sanitizerRequestNotSupported, false },
      FwCase{ "TypeOneWithoutWriteAccess", 1, true, true, true, false, std::nullopt, 0, 1, 10, R::sanitizerRequestNotSupported, false },
      FwCase{ "TypeThreeWithoutWriteAccess", 1, true, true, true, false, std::nullopt, 0, 3, 10, R::sanitizerRequestNotSupported, false },
      FwCase{ "OtherWithoutWriteAccess", 1, true, true, true, false, std::nullopt, 0, 5, 10, R::sanitizerRequestAccepted, true },
      FwCase{ "OlderThanTheLastProcessed", 1, true, true, true, true, 0, 11, 1, 10, R::sanitizerResultNone, false },
      FwCase{ "SameTimeAsTheLastProcessed", 1, true, true, true, true, 0, 10, 1, 10, R::sanitizerRequestAccepted, true },
      FwCase{ "AnotherInProgress", 1, true, true, true, true, 1, 5, 2, 10, R::sanitizerRequestInProgress, false },
      FwCase{ "AbortWhileInProgress", 1, true, true, true, true, 1, 5, 4, 10, R::sanitizerRequestAccepted, true } ),
   VantrelTest::caseName< FwCase > );

TEST_F( CmisCliSanitizer, AFirmwareRequestRepeatedIsIgnoredAfterTheCapabilityChecks ) {
   auto cc = Vyr::make< Xcvr::CmisCdbCapabilities >( "Ethernet1" );
   cc->cdbInstancesSupportedIs( 1 );
   caps->entityIs( cc );
   auto st = Vyr::make< Xcvr::CmisFwStatus >( "Ethernet1" );
   st->initialReadIs()->doneIs( true );
   st->firmwareCapabilitiesIs()->writeAccessSupportedIs( true );
   fw->entityIs( st );
   start();
   auto cdb = Vyr::make< Xcvr::XcvrCmisCdbCli >( "Ethernet1" );
   Xcvr::CmisFwManagementRequest const req{ 1, "image.bin", 10, 0 };
   cdb->fwManagementRequestIs( req );
   san->xcvrCmisCdbCliIs( cdb );
   EXPECT_EQ( out->fwManagementConfig(), req );
   st->firmwareCliSanitizerStatusDel();
   // The same request again: ignored, no code.
   cdb->fwManagementRequestIs( { 1, "image.bin", 10, 0 } );
   san->handleFwManagementConfig();
   EXPECT_GE( traced( "same request was received again" ), 1u );
   EXPECT_FALSE( st->firmwareCliSanitizerStatus() );
   // On a module without CDB the repeat gets code 2 first.
   cc->cdbInstancesSupportedIs( 0 );
   san->handleFwManagementConfig();
   ASSERT_TRUE( st->firmwareCliSanitizerStatus() );
   EXPECT_EQ( st->firmwareCliSanitizerStatus()->cmisFwCliSanitizerResult(), R::sanitizerRequestNotSupported );
}

TEST_F( CmisCliSanitizer, FirmwareRequestsWaitForStartAndTheModule ) {
   status->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   start();
   auto cdb = Vyr::make< Xcvr::XcvrCmisCdbCli >( "Ethernet1" );
   cdb->fwManagementRequestIs( { 1, "image.bin", 10, 0 } );
   san->xcvrCmisCdbCliIs( cdb );
   EXPECT_EQ( traced( "firmware request ignored: sanitizerSm started true, xcvr present false" ), 1u );
   EXPECT_FALSE( san->cmisCliFirmwareManagementSanitizerSm() );
}

// ---------------------------------------------------------------- slot-level settings

TEST_F( CmisCliSanitizer, SlotSettingsFollowTheCommandLineAndFallBackWithoutIt ) {
   cli->forceModuleRemovedIs( true );
   cli->modulePowerIgnoreIs( true );
   cli->idEepromDumpRequestTimeIs( 12.5 );
   auto & s = start();
   EXPECT_TRUE( out->forceModuleRemoved() );
   EXPECT_TRUE( out->modulePowerIgnore() );
   EXPECT_EQ( out->eepromDumpRequest(), 12.5 );
   s.xcvrConfigCliIs( nullptr );
   EXPECT_FALSE( out->forceModuleRemoved() );
   EXPECT_FALSE( out->modulePowerIgnore() );
   EXPECT_EQ( out->eepromDumpRequest(), 12.5 ) << "a dump request is not taken back";
}

TEST_F( CmisCliSanitizer, TransmitDisableIsKeptForTheZrModulesPrimaryInterface ) {
   status->opticalDetectIs( 2 );
   start();
   xgc->txDisabledIntfIs( Quilo::IntfId( "Ethernet1/1" ), true );
   EXPECT_EQ( out->laneTransmitOutputDisableMap(), 0x01 );
   xgc->txDisabledIntfIs( Quilo::IntfId( "Ethernet1/5" ), true );
   EXPECT_EQ( out->laneTransmitOutputDisableMap(), 0x01 );
   xgc->txDisabledIntfDel( Quilo::IntfId( "Ethernet1/1" ) );
   EXPECT_EQ( out->laneTransmitOutputDisableMap(), 0x00 );
}

// ---------------------------------------------------------------- DOM threshold override

TEST_F( CmisCliSanitizer, DomThresholdOverrideMatchesByVendorAndKeepsItsFirstName ) {
   Xcvr::VendorInfo vi;
   vi.vendorName = "ACME";
   vi.vendorPn = "X400";
   vi.vendorSn = "SN123";
   status->vendorInfoIs( vi );
   auto e1 = xgc->domThresholdOverrideIs( "a" );
   e1->vendorNameIs( "ACME CORP" );
   e1->vendorPnIs( "X400-1" );
   e1->rxPowerIs( { 1, 2, 3, 4 } );
   auto e2 = xgc->domThresholdOverrideIs( "b" );
   e2->vendorNameIs( "ACME" );
   e2->vendorPnIs( "X400" );
   e2->vendorSnPrefixIs( "SN1" );
   e2->rxPowerIs( { 5, 6, 7, 8 } );
   auto e3 = xgc->domThresholdOverrideIs( "c" );
   e3->vendorNameIs( "AC" );  // shorter than the module's vendor name
   e3->rxPowerIs( { 9, 9, 9, 9 } );
   start();
   auto const before = out->domThresholdOverrideChanged();
   xgc->domThresholdOverrideEnabledIs( true );
   EXPECT_TRUE( out->domThresholdOverrideEnabled() );
   ASSERT_TRUE( out->domThresholdOverrideData() );
   EXPECT_EQ( out->domThresholdOverrideData()->name(), "a" );
   EXPECT_EQ( out->domThresholdOverrideData()->rxPower(), ( Xcvr::XcvrThresholdSet{ 5, 6, 7, 8 } ) );
   EXPECT_EQ( out->domThresholdOverrideChanged(), before + 1 );
   xgc->domThresholdOverrideEnabledIs( false );
   EXPECT_FALSE( out->domThresholdOverrideEnabled() );
   EXPECT_EQ( out->domThresholdOverrideData()->rxPower(), ( Xcvr::XcvrThresholdSet{ 5, 6, 7, 8 } ) );
   EXPECT_EQ( out->domThresholdOverrideChanged(), before + 2 );
}

// ---------------------------------------------------------------- frequency and performance monitoring

TEST_F( CmisCliSanitizer, FrequencyTuningKeepsItsChildWhileTheObjectsStay ) {
   auto c = status->capabilities();
   c.frequencyTunable = true;
   status->capabilitiesIs( c );
   status->cmisFrequencyTuningRangeIs( 0, { 191000.0, 196000.0 } );
   start();
   EXPECT_EQ( out->cmisFrequencyTuningCliConfig().state, 2 ) << "no request";
   auto t = xgc->tuningConfigIs( "Ethernet1/1" );
   t->frequencyIs( 193100000 );
   ASSERT_TRUE( san->cmisCliFrequencyConfigSanitizerSm() );
   EXPECT_EQ( out->cmisFrequencyTuningCliConfig().state, 1 );
   auto const child = san->cmisCliFrequencyConfigSanitizerSm();
   auto const runs = child->runs();
   san->handleFrequencyTuningConfigChange();
   EXPECT_EQ( san->cmisCliFrequencyConfigSanitizerSm(), child );
   EXPECT_EQ( child->runs(), runs ) << "a reused child is not run again";
   // A capability change with the same objects leaves the value alone.
   status->cmisFrequencyTuningRangeDelAll();
   c.lineSideChannels = 1;
   status->capabilitiesIs( c );
   EXPECT_EQ( out->cmisFrequencyTuningCliConfig().state, 1 );
   // Removing the request puts the status's tuning back to the untuned
   // default.
   status->channelIs( 1 );
   status->gridIs( 5 );
   status->frequencyIs( 193200000 );
   xgc->tuningConfigDel( "Ethernet1/1" );
   EXPECT_FALSE( san->cmisCliFrequencyConfigSanitizerSm() );
   EXPECT_EQ( out->cmisFrequencyTuningCliConfig().state, 2 );
   EXPECT_EQ( status->channel(), 0u );
   EXPECT_EQ( status->grid(), 0u );
   EXPECT_EQ( status->frequency(), 0u );
}

TEST_F( CmisCliSanitizer, PerformanceMonitoringFollowsTheSwitchAndTheInterfacesEntry ) {
   start();
   xgc->performanceMonitoringEnabledIs( true );
   EXPECT_EQ( out->performanceMonitoringCliConfig().state, 0 ) << "the module offers none";
   status->performanceMonitoringStatusIs();
   ASSERT_TRUE( san->perfMonCliConfigReactorSm() );
   EXPECT_EQ( out->performanceMonitoringCliConfig().state, 1 );
   auto e = xgc->performanceMonitoringConfigIs( "Ethernet1/1" );
   EXPECT_EQ( out->performanceMonitoringCliConfig().state, 0 ) << "the entry says no";
   auto const child = san->perfMonCliConfigReactorSm()->perfMonCliConfigSanitizerSm();
   e->enabledIs( true );
   EXPECT_EQ( out->performanceMonitoringCliConfig().state, 1 );
   EXPECT_EQ( san->perfMonCliConfigReactorSm()->perfMonCliConfigSanitizerSm(), child ) << "re-resolved, not re-made";
   xgc->performanceMonitoringConfigIs( "Ethernet1/5" );
   EXPECT_EQ( san->perfMonCliConfigReactorSm()->perfMonCliConfigSanitizerSm(), child ) << "another interface";
   xgc->performanceMonitoringConfigDel( "Ethernet1/1" );
   xgc->performanceMonitoringEnabledIs( false );
   EXPECT_EQ( out->performanceMonitoringCliConfig().state, 0 );
   EXPECT_FALSE( san->perfMonCliConfigReactorSm()->perfMonCliConfigSanitizerSm() );
   EXPECT_GE( traced( "does not exist and global PM config is false" ), 1u );
}

// ---------------------------------------------------------------- line system

TEST_F( CmisCliSanitizer, TheLineSystemConfigurationIsCopiedAndResetWithoutOne ) {
   start();
   auto raw = Vyr::make< LineSystem::LineSystemCliConfig >( "Ethernet1" );
   raw->boosterIs( { true, true } );
   san->rawLineSystemCliConfigIs( raw );
   EXPECT_EQ( ls->booster(), ( LineSystem::ControlPathConfig{ true, true } ) );
   raw->preAmpIs( { true, false } );
   EXPECT_EQ( ls->preAmp(), ( LineSystem::ControlPathConfig{ true, false } ) );
   san->rawLineSystemCliConfigDel();
   EXPECT_EQ( ls->booster(), LineSystem::ControlPathConfig{} );
   EXPECT_GE( traced( "handleLineSystemCliConfig reset to default" ), 1u );
}

// ---------------------------------------------------------------- test patterns

namespace {
using Side = Xcvr::TestPatternSide;

// Capabilities of an interface in the test-pattern status directory: every
// side offers the patterns listed.
Vyr::Ptr< Xcvr::TestPatternCapabilities > testPatternCaps( Xcvr::TestPatternStatusDir & dir, std::string const & intf,
                                                           std::initializer_list< std::uint8_t > patterns ) {
   auto caps = Vyr::make< Xcvr::TestPatternCapabilities >( Xcvr::testPatternCapabilitiesKey( intf ) );
   auto side = [ & ] {
      auto sc = Vyr::make< Xcvr::TestPatternSideCapabilities >( intf );
      for ( auto p : patterns ) sc->patternCapabilitiesIs( p, true );
      return sc;
   };
   caps->hostGeneratorCapsIs( side() );
   caps->hostCheckerCapsIs( side() );
   caps->mediaGeneratorCapsIs( side() );
   caps->mediaCheckerCapsIs( side() );
   dir.entityIs( caps );
   return caps;
}

// A side that runs (or not) with a pattern, every other setting at its default.
Xcvr::TestPatternSideConfig tp( bool enabled, std::uint8_t pattern ) {
   Xcvr::TestPatternSideConfig c;
   c.enabled = enabled;
   c.pattern = pattern;
   return c;
}

Vyr::Ptr< Xcvr::TestPatternConfig > request( std::initializer_list< std::pair< Side, Xcvr::TestPatternSideConfig > > s ) {
   auto r = Vyr::make< Xcvr::TestPatternConfig >( "prbs" );
   for ( auto const & [ side, c ] : s ) r->sideConfigIs( side, c );
   return r;
}
} // namespace

struct TestPatternCase {
   char const * name;
   Pelin::Bytes offered;  // none: no capabilities at all
   std::uint8_t linkMode;
   std::vector< std::pair< Side, Xcvr::TestPatternSideConfig > > asked;
   std::vector< Side > published;  // empty: nothing published
   std::size_t rejected;
};
void PrintTo( TestPatternCase const & c, std::ostream * os ) { *os << c.name; }
class CmisTestPattern : public CmisCliSanitizer, public ::testing::WithParamInterface< TestPatternCase > {};

TEST_P( CmisTestPattern, OnlyTheSidesTheCapabilitiesAcceptArePublished ) {
   auto const & c = GetParam();
   if ( !c.offered.empty() ) {
      auto sc = testPatternCaps( *tpDir, "Ethernet1/1", {} );
      for ( auto side : { sc->hostGeneratorCaps(), sc->hostCheckerCaps(), sc->mediaGeneratorCaps(),
                          sc->mediaCheckerCaps() } ) {
         for ( auto p : c.offered ) side->patternCapabilitiesIs( p, true );
      }
   }
   intfStatus->linkModeIs( c.linkMode );
   auto r = Vyr::make< Xcvr::TestPatternConfig >( "prbs" );
   for ( auto const & [ side, sc ] : c.asked ) r->sideConfigIs( side, sc );
   cli->testPatternConfigIs( r );
   start();
   auto const got = out->testPatternConfig();
   if ( c.published.empty() ) {
      EXPECT_FALSE( got );
      EXPECT_EQ( traced( "marked as active" ), 0u );
   } else {
      ASSERT_TRUE( got );
      EXPECT_EQ( got->name(), "prbs" );
      std::vector< Side > enabled;
      for ( auto const & [ side, sc ] : got->sideConfigMap() ) {
         if ( sc.enabled ) enabled.push_back( side );
      }
      EXPECT_EQ( enabled, c.published );
      EXPECT_NE( got.ptr(), r.ptr() ) << "a new request, not the raw one";
   }
   EXPECT_EQ( traced( " PRBS Config Invalid for " ), c.rejected );
}

// Pattern 4 is a PRBS pattern in its NRZ form, 5 the same in its PAM4 form;
// link mode 20 is 400G over 4 lanes (PAM4), 14 100G over 4 lanes (NRZ).
INSTANTIATE_TEST_SUITE_P(
   Cases, CmisTestPattern,
   ::testing::Values(
      TestPatternCase{ "AllFourSidesRejected", { 4 }, 20,
                       { { Side::hostGenerator, tp( true, 6 ) }, { Side::hostChecker, tp( true, 6 ) },
                         { Side::mediaGenerator, tp( true, 6 ) }, { Side::mediaChecker, tp( true, 6 ) } },
                       {}, 4 },
      TestPatternCase{ "OneAcceptedOneRejected", { 4 }, 20,
                       { { Side::hostGenerator, tp( true, 4 ) }, { Side::mediaChecker, tp( true, 6 ) } },
                       { Side::hostGenerator }, 1 },
      TestPatternCase{ "Pam4FormOnAPam4Link", { 5 }, 20, { { Side::mediaGenerator, tp( true, 5 ) } },
                       { Side::mediaGenerator }, 0 },
      TestPatternCase{ "Pam4FormOnAnNrzLink", { 5 }, 14, { { Side::mediaGenerator, tp( true, 5 ) } }, {}, 1 },
      TestPatternCase{ "NoCapabilitiesRejectsEveryRunningSide", {}, 20,
                       { { Side::hostGenerator, tp( true, 4 ) }, { Side::hostChecker, tp( false, 4 ) } }, {}, 1 },
      TestPatternCase{ "NothingRunningIsNotSanitized", { 4 }, 20, { { Side::hostGenerator, tp( false, 4 ) } }, {},
                       0 } ),
   VantrelTest::caseName< TestPatternCase > );

TEST_F( CmisCliSanitizer, TestPatternsFollowThePrimaryInterfacesCapabilities ) {
   cli->testPatternConfigIs( request( { { Side::hostGenerator, tp( true, 4 ) } } ) );
   start();
   EXPECT_FALSE( out->testPatternConfig() ) << "no capabilities yet";
   // Capabilities of another interface change nothing.
   testPatternCaps( *tpDir, "Ethernet1/5", { 4 } );
   EXPECT_FALSE( out->testPatternConfig() );
   auto caps = testPatternCaps( *tpDir, "Ethernet1/1", { 4 } );
   auto const first = out->testPatternConfig();
   ASSERT_TRUE( first );
   // A new generation of another interface's capabilities changes nothing.
   auto other = Vyr::ptrCast< Xcvr::TestPatternCapabilities >(
      tpDir->entityPtr( Xcvr::testPatternCapabilitiesKey( "Ethernet1/5" ) ) );
   ASSERT_TRUE( other );
   other->generationIdIs( other->generationId() + 1 );
   EXPECT_EQ( out->testPatternConfig().ptr(), first.ptr() );
   // A new generation with the same contents publishes a new request.
   caps->generationIdIs( caps->generationId() + 1 );
   ASSERT_TRUE( out->testPatternConfig() );
   EXPECT_NE( out->testPatternConfig().ptr(), first.ptr() );
   // A changed request is sanitized again; one that runs nothing clears.
   cli->testPatternConfigIs( request( { { Side::hostGenerator, tp( false, 4 ) } } ) );
   EXPECT_FALSE( out->testPatternConfig() );
   cli->testPatternConfigIs( request( { { Side::hostChecker, tp( true, 4 ) } } ) );
   ASSERT_TRUE( out->testPatternConfig() );
   // An adapter in the cage clears it whatever the command line says.
   status->adapterPresentIs( true );
   san->handleTestPatternCliConfig();
   EXPECT_FALSE( out->testPatternConfig() );
   status->adapterPresentIs( false );
   san->handleTestPatternCliConfig();
   ASSERT_TRUE( out->testPatternConfig() );
   // Capabilities withdrawn: the side is judged without any.
   tpDir->entityDel( Xcvr::testPatternCapabilitiesKey( "Ethernet1/1" ) );
   EXPECT_FALSE( out->testPatternConfig() );
   EXPECT_FALSE( san->testPatternCapsDir( Quilo::IntfId( "Ethernet1/1" ) ) );
}

TEST_F( CmisCliSanitizer, TestPatternsWaitForStart ) {
   testPatternCaps( *tpDir, "Ethernet1/1", { 4 } );
   cli->testPatternConfigIs( request( { { Side::hostGenerator, tp( true, 4 ) } } ) );
   san = CmisCliConfigSanitizer::CmisCliConfigSanitizerIs( status, config, xgc, phyDir, nullptr, out, ls, caps, fw,
                                                           tpDir, nullptr, intfStatus );
   EXPECT_TRUE( san->testPatternCapsDir( Quilo::IntfId( "Ethernet1/1" ) ) ) << "watched from construction";
   san->xcvrConfigCliIs( cli );
   EXPECT_FALSE( out->testPatternConfig() );
   san->start();
   EXPECT_TRUE( out->testPatternConfig() );
}

// ---------------------------------------------------------------- loopback

namespace {
using Mode = Xcvr::CmisLoopback::Mode;
using Modes = std::map< std::uint8_t, Mode >;
} // namespace

struct LoopbackCase {
   char const * name;
   std::uint8_t caps;  // page 13h byte 128
   std::uint32_t hostLanes, mediaLanes;
   Modes host, media;
   bool forceHost, forceMedia;
   Modes publishedHost, publishedMedia;  // both empty: nothing published
   char const * trace;
};
void PrintTo( LoopbackCase const & c, std::ostream * os ) { *os << c.name; }
class CmisLoopbackSanitizer : public CmisCliSanitizer, public ::testing::WithParamInterface< LoopbackCase > {};

TEST_P( CmisLoopbackSanitizer, TheRequestIsCheckedAgainstTheModule ) {
   auto const & c = GetParam();
   Xcvr::Capabilities k = status->capabilities();
   k.maxChannels = c.hostLanes;
   k.lineSideChannels = c.mediaLanes;
   status->capabilitiesIs( k );
   status->eepromContentsIs()->testPatternContentsIs( Vyr::make< Xcvr::CmisTestPatternEepromContents >( "p13" ) );
   status->eepromContents()->testPatternContents()->loopbackIs( c.caps );
   auto lb = Vyr::make< Xcvr::CmisLoopback::CliConfig >( "lb" );
   for ( auto [ l, m ] : c.host ) lb->hostLoopbackIs( l, m );
   for ( auto [ l, m ] : c.media ) lb->mediaLoopbackIs( l, m );
   lb->forceHostIs( c.forceHost );
   lb->forceMediaIs( c.forceMedia );
   cli->cmisLoopbackConfigIs( lb );
   start();
   auto const got = out->cmisLoopbackConfig();
   if ( c.publishedHost.empty() && c.publishedMedia.empty() ) {
      EXPECT_FALSE( got );
   } else {
      ASSERT_TRUE( got );
      EXPECT_EQ( got->name(), "Ethernet1" );
      EXPECT_EQ( Modes( got->hostLoopbackMap().begin(), got->hostLoopbackMap().end() ), c.publishedHost );
      EXPECT_EQ( Modes( got->mediaLoopbackMap().begin(), got->mediaLoopbackMap().end() ), c.publishedMedia );
   }
   if ( *c.trace ) {
      EXPECT_GE( traced( c.trace ), 1u ) << c.trace;
   }
}

Modes allLanes( unsigned n, Mode m ) {
   Modes out;
   for ( unsigned i = 0; i < n; ++i ) out[ static_cast< std::uint8_t >( i ) ] = m;
   return out;
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisLoopbackSanitizer,
   ::testing::Values(
      LoopbackCase{ "EveryMediaLaneOneSupportedMode", 0x01, 8, 4, {}, allLanes( 4, Mode::output ), false, false,
                    {}, allLanes( 4, Mode::output ), "" },
      LoopbackCase{ "SomeMediaLanesWithoutPerLaneSupport", 0x01, 8, 4, {}, allLanes( 3, Mode::output ), false,
                    false, {}, {}, "Sanitized LoopbackConfig is empty" },
      LoopbackCase{ "TwoModesWithoutPerLaneSupport", 0x03, 8, 2, {}, { { 0, Mode::output }, { 1, Mode::input } },
                    false, false, {}, {}, "" },
      LoopbackCase{ "TwoSupportedModesPerLane", 0x23, 8, 2, {}, { { 0, Mode::output }, { 1, Mode::input } }, false,
                    false, {}, { { 0, Mode::output }, { 1, Mode::input } }, "" },
      LoopbackCase{ "AChannelBeyondTheModuleIsIgnored", 0x01, 8, 8, {},
                    [] { auto m = allLanes( 8, Mode::output ); m[ 9 ] = Mode::output; return m; }(), false, false,
                    {}, allLanes( 8, Mode::output ), "" },
      LoopbackCase{ "OnlyModeZeroIsNeverTaken", 0x01, 8, 4, {}, allLanes( 4, Mode::none ), false, false, {}, {},
                    "" },
      LoopbackCase{ "ATakenSideCarriesItsModeZeroEntries", 0x21, 8, 4, {},
                    { { 0, Mode::output }, { 1, Mode::none } }, false, false, {},
                    { { 0, Mode::output }, { 1, Mode::none } }, "" },
      LoopbackCase{ "BothSidesWithoutSimultaneousSupport", 0x05, 4, 4, allLanes( 4, Mode::output ),
                    allLanes( 4, Mode::output ), false, false, {}, {},
                    "LoopbackConfig error: media side any configured is true, host side any configured is true, "
                    "simultaneousHostMediaSupported is false" },
      LoopbackCase{ "BothSidesForced", 0x05, 4, 4, allLanes( 4, Mode::output ), allLanes( 4, Mode::output ), true,
                    false, allLanes( 4, Mode::output ), allLanes( 4, Mode::output ), "" },
      LoopbackCase{ "BothSidesForcedByTheMediaFlag", 0x05, 4, 4, allLanes( 4, Mode::output ),
                    allLanes( 4, Mode::output ), false, true, allLanes( 4, Mode::output ),
                    allLanes( 4, Mode::output ), "" },
      // Each side is copied up to its own lane count.
      LoopbackCase{ "MoreHostLanesThanMediaLanes", 0x04, 8, 2, allLanes( 8, Mode::output ), {}, false, false,
                    allLanes( 8, Mode::output ), {}, "" },
      LoopbackCase{ "MoreMediaLanesThanHostLanes", 0x01, 2, 8, {}, allLanes( 8, Mode::output ), false, false, {},
                    allLanes( 8, Mode::output ), "" },
      LoopbackCase{ "BothSidesSimultaneously", 0x45, 4, 4, allLanes( 4, Mode::output ), allLanes( 4, Mode::output ),
                    false, false, allLanes( 4, Mode::output ), allLanes( 4, Mode::output ), "" },
      LoopbackCase{ "MediaInvalidHostValid", 0x04, 4, 4, allLanes( 4, Mode::output ), allLanes( 4, Mode::output ),
                    false, false, allLanes( 4, Mode::output ), {}, "media side is invalid, omitting" },
      LoopbackCase{ "AnUnsupportedSideForced", 0x00, 4, 4, allLanes( 2, Mode::input ), {}, true, false,
                    allLanes( 2, Mode::input ), {}, "" },
      LoopbackCase{ "AnUnknownModeIsNeverSupported", 0xFF, 4, 4, {}, allLanes( 4, static_cast< Mode >( 3 ) ), false,
                    false, {}, {}, "" } ),
   VantrelTest::caseName< LoopbackCase > );

TEST_F( CmisCliSanitizer, LoopbackNeedsTheModuleAndItsDiagnosticsPage ) {
   auto k = status->capabilities();
   k.lineSideChannels = 4;
   status->capabilitiesIs( k );
   auto lb = Vyr::make< Xcvr::CmisLoopback::CliConfig >( "lb" );
   for ( std::uint8_t l = 0; l < 4; ++l ) lb->mediaLoopbackIs( l, Mode::output );
   cli->cmisLoopbackConfigIs( lb );
   status->eepromContentsIs();
   start();
   EXPECT_FALSE( out->cmisLoopbackConfig() ) << "no diagnostics page decoded";
   EXPECT_GE( traced( "LoopbackConfig sanitization ignored  : sanitizerSm started true" ), 1u );
   // The page decoded: the sanitizer sees it through the decoded contents.
   auto page = Vyr::make< Xcvr::CmisTestPatternEepromContents >( "p13" );
   status->eepromContents()->testPatternContentsIs( page );
   EXPECT_FALSE( out->cmisLoopbackConfig() ) << "media output loopback not advertised";
   page->loopbackIs( 0x01 );
   auto const first = out->cmisLoopbackConfig();
   ASSERT_TRUE( first );
   // Re-validating an unchanged request publishes a new object.
   lb->forceHostIs( true );
   ASSERT_TRUE( out->cmisLoopbackConfig() );
   EXPECT_NE( out->cmisLoopbackConfig().ptr(), first.ptr() );
   // The request replaced, then withdrawn.
   auto lb2 = Vyr::make< Xcvr::CmisLoopback::CliConfig >( "lb2" );
   lb2->mediaLoopbackIs( 0, Mode::output );
   cli->cmisLoopbackConfigIs( lb2 );
   EXPECT_FALSE( out->cmisLoopbackConfig() ) << "one lane of four without per-lane support";
   cli->cmisLoopbackConfigIs( lb );
   EXPECT_TRUE( out->cmisLoopbackConfig() );
   cli->cmisLoopbackConfigIs( nullptr );
   EXPECT_FALSE( out->cmisLoopbackConfig() );
   EXPECT_GE( traced( "LoopbackConfig removed, clearing sanitized config" ), 1u );
   cli->cmisLoopbackConfigIs( lb );
   EXPECT_TRUE( out->cmisLoopbackConfig() );
   // The page gone, or the module: removed.
   status->eepromContents()->testPatternContentsDel();
   EXPECT_FALSE( out->cmisLoopbackConfig() );
   status->eepromContents()->testPatternContentsIs( page );
   EXPECT_TRUE( out->cmisLoopbackConfig() );
   status->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_FALSE( out->cmisLoopbackConfig() );
   EXPECT_GE( traced( "page13Data is set" ), 1u );
}

TEST_F( CmisCliSanitizer, TheDecodedContentsAreFollowedWhenTheStatusReplacesThem ) {
   auto k = status->capabilities();
   k.lineSideChannels = 1;
   status->capabilitiesIs( k );
   auto lb = Vyr::make< Xcvr::CmisLoopback::CliConfig >( "lb" );
   lb->mediaLoopbackIs( 0, Mode::input );
   cli->cmisLoopbackConfigIs( lb );
   auto const old = status->eepromContentsIs();
   start();
   EXPECT_EQ( san->cmisDecodedEepromContents().ptr(), old.ptr() );
   auto fresh = Vyr::make< Xcvr::CmisDecodedEepromContents >( "Ethernet1" );
   auto page = Vyr::make< Xcvr::CmisTestPatternEepromContents >( "p13" );
   page->loopbackIs( 0x02 );
   fresh->testPatternContentsIs( page );
   status->eepromContentsIs( fresh );
   EXPECT_EQ( san->cmisDecodedEepromContents().ptr(), fresh.ptr() );
   EXPECT_EQ( san->vyr_CmisDecodedEepromContents_TestPatternContentsIn().ptr(), page.ptr() );
   EXPECT_TRUE( out->cmisLoopbackConfig() );
   // The old contents no longer reach the sanitizer.
   old->testPatternContentsIs( Vyr::make< Xcvr::CmisTestPatternEepromContents >( "p13" ) );
   EXPECT_TRUE( out->cmisLoopbackConfig() );
}

TEST( CmisLoopbackValidation, EachSideIsJudgedByItsOwnBitsAndLanes ) {
   auto st = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
   Xcvr::Capabilities k;
   k.maxChannels = 2;
   k.lineSideChannels = 1;
   st->capabilitiesIs( k );
   st->eepromContentsIs()->testPatternContentsIs( Vyr::make< Xcvr::CmisTestPatternEepromContents >( "p13" ) );
   st->eepromContents()->testPatternContents()->loopbackIs( 0x58 );  // host input, host per lane, both sides
   auto lb = Vyr::make< Xcvr::CmisLoopback::CliConfig >( "lb" );
   lb->hostLoopbackIs( 1, Mode::input );
   lb->mediaLoopbackIs( 3, Mode::output );
   auto const r = CmisLoopback::validateCliConfig( *st, *lb );
   EXPECT_TRUE( r.simultaneousHostMediaSupported );
   EXPECT_TRUE( r.host.inputSupported );
   EXPECT_FALSE( r.host.outputSupported );
   EXPECT_TRUE( r.host.perLaneSupported );
   EXPECT_EQ( r.host.sideLanes, 2u );
   EXPECT_TRUE( r.host.accepted );
   EXPECT_FALSE( r.host.noLaneSeen );
   EXPECT_EQ( r.host.configuredLanes, 1u );
   EXPECT_EQ( r.host.lastMode, Mode::input );
   EXPECT_TRUE( r.media.noLaneSeen ) << "channel 3 lies beyond the one media lane";
   EXPECT_EQ( r.media.configuredLanes, 0u );
}

} // namespace
