// What the host sees of the agent's own objects through reflection: every
// attribute by name, in declaration order, and only the plain values the
// host may write are writable.
#include "HostFixture.h"

namespace VantrelTest {
namespace {

// The fields of an object as reflection lists them: name, JSON and whether
// writing the present value back is accepted.
struct Field {
   std::string name;
   std::string json;
   bool writable;
};

std::vector< Field > fieldsOf( Vyr::PtrInterface & obj ) {
   struct Collect : Vyr::FieldVisitor {
      std::vector< Field > out;
      void field( std::string_view name, Vyr::FieldRef & ref ) override {
         Vyr::JsonOut j( false );
         ref.toJson( j );
         out.push_back( { std::string( name ), j.str(), false } );
      }
   } c;
   obj.visitFields( c );
   for ( auto & f : c.out ) {
      auto v = Vyr::attributeGet( obj, f.name );
      f.writable = v && Vyr::attributeSet( obj, f.name, *v );
   }
   return c.out;
}

std::string jsonOf( std::vector< Field > const & fields ) {
   std::string out;
   for ( auto const & f : fields ) out += f.name + "=" + f.json + ( f.writable ? " rw\n" : "\n" );
   return out;
}

TEST_F( HostTest, AgentEntityReflectsItsFourChildren ) {
   auto & h = start( emptyCages() );
   EXPECT_EQ( jsonOf( fieldsOf( *h.agent() ) ),
              "moduvarAgentSm=\"<object>\"\n"
              "xcvrTempSensorAgentSm=\"<object>\"\n"
              "perfMonCreatorSm=\"<object>\"\n"
              "domFallbackThresholdDir=\"domFallbackThresholdDir\"\n" );
   // The host finds the root through it.
   auto root = Vyr::attributeGet( *h.agent(), "moduvarAgentSm" );
   ASSERT_TRUE( root );
   EXPECT_EQ( std::get< Vyr::Ptr< Vyr::PtrInterface > >( *root ).ptr(), h.rootSm().ptr() );
}

TEST_F( HostTest, RootReflectsItsHandlesThenItsAttributes ) {
   start( emptyCages() );
   // The 52 construction handles by the names of the host's objects (read
   // only), then the root's own attributes; of those only allWarmTimeout,
   // resetReady, initialized, timerWheel and domFallbackThresholdDir are
   // writable.
   EXPECT_EQ( jsonOf( fieldsOf( root() ) ),
              "moduvarStatusDir=\"moduvarStatus\"\n"
              "moduvarConfigDir=\"1\"\n"
              "moduvarConfigRt=\"moduvarConfigRt\"\n"
              "xcvrStatusDir=\"all\"\n"
              "xcvrConfigDir=\"xcvrConfig\"\n"
              "xcvrLaneConfigDir=\"xcvrLaneConfig\"\n"
              "ethIntfStatusDir=\"ethIntfStatus\"\n"
              "ethIntfConfigDir=\"ethIntfConfig\"\n"
              "intfXcvrStatusDir=\"intfXcvrStatus\"\n"
              "xgc=\"xgc\"\n"
              "relluStatus=\"relluStatus\"\n"
              "bootCompletionStatusDir=\"bootCompletion\"\n"
              "redundancyStatus=\"redundancyStatus\"\n"
              "bootStagesHelper=\"bootStages\"\n"
              "clock=\"clock\"\n"
              "startupStatus=\"startupStatus\"\n"
              "startupModeConfig=\"startupModeConfig\"\n"
              "startupModeStatus=\"startupModeStatus\"\n"
              "xcvrAgentRelluReloadStatus=\"<object>\"\n"
              "provider=\"provider\"\n"
              "xcvrDisableCause=\"xcvrDisable\"\n"
              "capabilitiesDir=\"capabilities\"\n"
              "phyAutonegStatusDir=\"phyAutonegStatus\"\n"
              "overheatCauseStatus=\"xcvrOverheat\"\n"
              "gpoDir=\"gpo\"\n"
              "entityManager=\"entityManager\"\n"
              "cfpxTuneConfigDir=\"cfpxTuneConfig\"\n"
              "xcvrConfigCliDir=\"xcvrConfigCli\"\n"
              "phyCliConfigDir=\"phyCliConfig\"\n"
              "phyCoherentStatusDir=\"phyCoherentStatus\"\n"
              "xcvrPowerUnsupportedCause=\"xcvrPowerUnsupported\"\n"
              "xcvrMisconfiguredCause=\"xcvrMisconfigured\"\n"
              "statusHelper=\"statusHelper\"\n"
              "xcvrEthPhyIntfSeqStatusCbDir=\"xcvrEthPhyIntfSeqStatusCb\"\n"
              "xcvrPerfMonDir=\"xcvrPerfMon\"\n"
              "perfMonSmConfigDir=\"perfMonSmConfig\"\n"
              "perfMonSmStatusDir=\"perfMonSmStatus\"\n"
              "lineSystemCliConfigDir=\"lineSystemCliConfig\"\n"
              "lineSystemStatusDir=\"lineSystemStatus\"\n"
              "testPatternStatusDir=\"testPatternStatus\"\n"
              "adapterStatusDir=\"adapterStatus\"\n"
              "xcvrErrorDir=\"xcvrError\"\n"
              "xcvrCmisCdbConfigCliDir=\"xcvrCmisCdbConfigCli\"\n"
              "cmisCdbCapabilitiesDir=\"cmisCdbCapabilities\"\n"
              "cmisFwStatusDir=\"cmisFwStatus\"\n"
              "cmisCoherentStatusDir=\"cmisCoherentStatus\"\n"
              "slotId=\"1\"\n"
              "topoDir=\"topology\"\n"
              "subdomainIntfSlotConfigDir=\"subdomainIntfSlotConfig\"\n"
              "subdomainIntfSlotStatusDir=\"subdomainIntfSlotStatus\"\n"
              "l1CardPowerGeneration=\"l1CardPowerGeneration\"\n"
              "tuningExceptionData=\"tuningExceptionData\"\n"
              "name=\"moduvarStatus\"\n"
              "allWarmTimeout=1 rw\n"
              "resetReady=true rw\n"
              "initialized=true rw\n"
              "timerWheel=null rw\n"
              "domFallbackThresholdDir=\"domFallbackThresholdDir\" rw\n"
              "adapterConfigDir=\"XcvrAdapterCreatorConfigDir\"\n" );
}

TEST_F( HostTest, RootAttributesWrittenByNameTakeEffect ) {
   auto & h = start( emptyCages(), {}, false );
   EXPECT_TRUE( Vyr::attributeSet( root(), "allWarmTimeout", 3.0 ) );
   EXPECT_FALSE( Vyr::attributeSet( root(), "allWarmTimeout", std::string( "soon" ) ) );
   EXPECT_FALSE( Vyr::attributeSet( root(), "name", std::string( "other" ) ) );
   EXPECT_TRUE( Vyr::attributeSet( root(), "resetReady", true ) );
   invokeRoot( "handleReady" );
   h.runFor( 10 );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_DOUBLE_EQ( *h.xcvrWarmAt(), 3.0 );
}

} // namespace
} // namespace VantrelTest
