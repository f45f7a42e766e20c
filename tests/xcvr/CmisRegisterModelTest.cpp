// The CMIS register model the configuration machines build on: control-set
// images, lane registers, application placement and the decoding of the
// lane status page after fresh bytes are spliced in.
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisStatus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Xcvr;

// ---------------------------------------------------------------- raw store

// The store finds each page where it is now, however often the same pages
// were looked up before: a page removed is gone, a page put back holds its
// new bytes, a write under another name of a page lands in it, and more
// pages than were looked up last are each their own.
TEST( CmisRawStore, PagesAreFoundWhereTheyAreNow ) {
   auto raw = cmisRawEepromContentsFactory( "slot" );
   auto const lower = CmisBankAndPage::lowerMemory();
   CmisBankAndPage const p11{ 0, 0x11 };
   raw->memoryIs( lower, Pelin::Bytes( 128, 1 ) );
   raw->memoryIs( p11, Pelin::Bytes( 128, 2 ) );
   for ( int i = 0; i < 3; ++i ) ASSERT_TRUE( raw->memoryPtr( lower ) && raw->memoryPtr( p11 ) );
   Pelin::Bytes const one{ 7 };
   raw->memoryDel( p11 );
   EXPECT_EQ( raw->memoryPtr( p11 ), nullptr );
   EXPECT_FALSE( raw->memorySpliceIs( p11, 0, one ) );
   raw->memoryIs( p11, Pelin::Bytes( 128, 3 ) );
   EXPECT_EQ( raw->memory( p11 ), Pelin::Bytes( 128, 3 ) );
   EXPECT_TRUE( raw->memorySpliceIs( { CmisBankAndPage::noBank, 0x11 }, 5, one ) );  // kept as bank 0
   EXPECT_EQ( raw->memoryPtr( p11 )->at( 5 ), 7 );
   raw->memoryIs( { 0, 0x10 }, Pelin::Bytes( 128, 4 ) );
   raw->memoryIs( { 0, 0x12 }, Pelin::Bytes( 128, 5 ) );
   EXPECT_EQ( raw->memoryPtr( lower )->at( 0 ), 1 );
   EXPECT_EQ( raw->memoryPtr( { 0, 0x10 } )->at( 0 ), 4 );
   EXPECT_EQ( raw->memoryPtr( { 0, 0x12 } )->at( 0 ), 5 );
   EXPECT_EQ( raw->memoryPtr( p11 )->at( 0 ), 3 );
   raw->memoryDelAll();
   EXPECT_EQ( raw->memoryPtr( lower ), nullptr );
   EXPECT_EQ( raw->memoryPtr( p11 ), nullptr );
}

// A page written under any of its names is kept in one place, under the
// name the store keeps it by: found under its other name, replaced by a
// write under that name (one page still), listed once by its kept name,
// and removed under either.
TEST( CmisRawStore, APageWrittenUnderAnyOfItsNamesIsKeptInOnePlace ) {
   constexpr std::uint16_t none = CmisBankAndPage::noBank;
   struct Case {
      CmisBankAndPage written, other, kept;
   };
   Case const cases[] = {
      { { none, 0x11 }, { 0, 0x11 }, { 0, 0x11 } },    // a banked page named without a bank
      { { 0, 0x00 }, { none, 0x00 }, { none, 0x00 } },  // page 00h named with bank 0
      { { 3, 0x00 }, { none, 0x00 }, { none, 0x00 } },  // page 00h named with another bank
      { { none, 0x02 }, { 0, 0x02 }, { 0, 0x02 } },    // an unbanked page below 10h
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.written.toString() );
      auto raw = cmisRawEepromContentsFactory( "slot" );
      raw->memoryIs( c.written, Pelin::Bytes( 128, 1 ) );
      ASSERT_NE( raw->memoryPtr( c.other ), nullptr );
      EXPECT_EQ( raw->memory( c.other ), Pelin::Bytes( 128, 1 ) );
      raw->memoryIs( c.other, Pelin::Bytes( 128, 2 ) );
      ASSERT_EQ( raw->memoryMap().size(), 1u );
      EXPECT_EQ( raw->memoryMap().begin()->first, c.kept );
      EXPECT_EQ( raw->memory( c.written ), Pelin::Bytes( 128, 2 ) );
      raw->memoryDel( c.other );
      EXPECT_TRUE( raw->memoryMap().empty() );
      EXPECT_EQ( raw->memoryPtr( c.written ), nullptr );
   }
}

// ---------------------------------------------------------------- control sets

// Each tuning field of a lane lands in its own register nibble (or bit) of
// the staged-control-set layout, and nothing else changes.
struct TuningCase {
   CmisLane lane;
   CmisTuningParamValue value;
   // offset in the set, expected byte
   std::vector< std::pair< unsigned, std::uint8_t > > bytes;
};

class ControlSetTuning : public ::testing::TestWithParam< TuningCase > {};

TEST_P( ControlSetTuning, FieldsLandInTheirRegisters ) {
   auto const & c = GetParam();
   auto set = cmisControlSetFactory( {}, 8 );
   set->tuningIs( c.lane, c.value );
   Pelin::Bytes expected( CmisControlSetLayout::size, 0 );
   for ( auto const & [ off, b ] : c.bytes ) expected[ off ] = b;
   EXPECT_EQ( set->registerImage(), expected );
   EXPECT_EQ( set->tuning( c.lane ), c.value );
}

INSTANTIATE_TEST_SUITE_P(
   Lanes, ControlSetTuning,
   ::testing::Values(
      // lane 0: low nibbles; adaptive eq bit 0
      TuningCase{ 0, { true, 3, 4, 5, 6 }, { { 8, 0x01 }, { 11, 0x03 }, { 17, 0x05 },
                                            { 21, 0x04 }, { 25, 0x06 } } },
      // lane 1: high nibbles of the same bytes
      TuningCase{ 1, { true, 3, 4, 5, 6 }, { { 8, 0x02 }, { 11, 0x30 }, { 17, 0x50 },
                                            { 21, 0x40 }, { 25, 0x60 } } },
      // lane 7: last byte of each field, high nibble
      TuningCase{ 7, { false, 0xF, 2, 1, 0xF }, { { 14, 0xF0 }, { 20, 0x10 }, { 24, 0x20 },
                                                 { 28, 0xF0 } } } ) );

TEST( ControlSet, TuningKeepsFourBitsAndLeavesTheNeighbourLane ) {
   auto set = cmisControlSetFactory( {}, 8 );
   set->tuningIs( 2, { true, 0x7, 0x7, 0x7, 0x7 } );
   set->tuningIs( 3, { false, 0x1A, 0x1B, 0x1C, 0x1D } );
   EXPECT_EQ( set->tuning( 3 ), ( CmisTuningParamValue{ false, 0xA, 0xB, 0xC, 0xD } ) );
   EXPECT_EQ( set->tuning( 2 ), ( CmisTuningParamValue{ true, 0x7, 0x7, 0x7, 0x7 } ) );
}

TEST( ControlSet, ImageKeepsWhatTheByteStringSaysAndPadsTheRest ) {
   Pelin::Bytes in( 40, 0xAB );
   auto set = cmisControlSetFactory( in, 4 );
   EXPECT_EQ( set->registerImage(), Pelin::Bytes( CmisControlSetLayout::size, 0xAB ) );
   // Lanes past the module's count are carried and writable all the same.
   EXPECT_EQ( set->laneApSel( 6 ), 0xAB );
   set->laneApSelIs( 6, 0x10 );
   EXPECT_EQ( set->registerImage()[ 6 ], 0x10 );
   set->laneApSelIs( 8, 0x10 );  // no lane 8: nothing changes
   EXPECT_EQ( set->registerImage()[ 8 ], 0xAB );
   EXPECT_EQ( cmisControlSetFactory( { 0x30 }, 8 )->registerImage().size(),
              CmisControlSetLayout::size );
}

TEST( ControlSet, LaneComparisonsStayWithinTheModulesLanes ) {
   auto a = cmisControlSetFactory( { 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 }, 8 );
   auto b = cmisControlSetFactory( { 0x30, 0x30, 0x30, 0x30, 0x10, 0x10, 0x10, 0x10 }, 8 );
   EXPECT_EQ( a->diffApSelCodes( b ), 0xF0 );
   EXPECT_EQ( a->diffApSelCodes( a ), 0x00 );
   EXPECT_FALSE( a->hasInactiveLanes() );
   // Four-lane module: lanes 4-7 differ but are not the module's.
   auto c = cmisControlSetFactory( { 0x30, 0x30, 0x30, 0x30, 0x38 }, 4 );
   auto d = cmisControlSetFactory( { 0x30, 0x30, 0x30, 0x30 }, 4 );
   EXPECT_EQ( c->diffApSelCodes( d ), 0x00 );
   EXPECT_FALSE( d->hasInactiveLanes() );
   EXPECT_EQ( d->laneMask(), 0x0F );
   auto e = cmisControlSetFactory( { 0x10, 0x10, 0x00, 0x00 }, 4 );
   EXPECT_TRUE( e->hasInactiveLanes() );
   // Data-path id alone differs: a different selection.
   auto f = cmisControlSetFactory( { 0x30, 0x30, 0x32, 0x30 }, 4 );
   EXPECT_EQ( d->diffApSelCodes( f ), 0x04 );
}

TEST( LaneBitmaskCtrlReg32, FieldsToRegisterBytes ) {
   CmisLaneBitmaskCtrlReg32 r;
   r.fieldIs( 0, 1 );
   r.fieldIs( 1, 0xF );
   r.fieldIs( 6, 4 );
   r.fieldIs( 9, 4 );  // no lane 9
   EXPECT_EQ( r.toBytes(), ( Pelin::Bytes{ 0xF1, 0x00, 0x00, 0x04 } ) );
   EXPECT_EQ( CmisLaneBitmaskCtrlReg32::fromBytes( r.toBytes() ), r );
   r.fieldIs( 1, 0x12 );  // four bits only
   EXPECT_EQ( r.field( 1 ), 0x2 );
}

// ---------------------------------------------------------------- applications

struct FragmentCase {
   std::uint8_t hostLaneCount;
   std::uint8_t hostLaneAssignment;
   std::uint8_t lanes;
   bool fragmented;
};

class ApplicationFragmented : public ::testing::TestWithParam< FragmentCase > {};

TEST_P( ApplicationFragmented, ByWhatItsInstancesCover ) {
   auto const & c = GetParam();
   CmisApplication app;
   app.code = 1;
   app.hostLaneCount = c.hostLaneCount;
   app.hostLaneAssignment = c.hostLaneAssignment;
   EXPECT_EQ( app.isFragmented( c.lanes ), c.fragmented );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, ApplicationFragmented,
   ::testing::Values( FragmentCase{ 8, 0x01, 8, false },   // one instance fills 8 lanes
                      FragmentCase{ 4, 0x11, 8, false },   // two 4-lane instances
                      FragmentCase{ 4, 0x01, 8, true },    // only lanes 0-3
                      FragmentCase{ 4, 0x01, 4, false },   // a 4-lane module
                      FragmentCase{ 2, 0x55, 8, false },   // four 2-lane instances
                      FragmentCase{ 2, 0x05, 8, true },    // lanes 0-3 only
                      FragmentCase{ 4, 0x03, 8, true },    // overlapping starts 0 and 1
                      FragmentCase{ 8, 0x01, 4, true },    // wider than the module
                      FragmentCase{ 0, 0xFF, 8, true } ) ); // no width: covers nothing

// ---------------------------------------------------------------- page 11h

Vyr::Ptr< CmisRawEepromContents > rawWithPage11( Pelin::Bytes const & page ) {
   auto raw = cmisRawEepromContentsFactory( "slot" );
   Pelin::Bytes lower( 128, 0 );
   lower[ 0 ] = sffIdOsfp;
   lower[ 1 ] = cmisVersion5_;
   raw->memoryIs( CmisBankAndPage::lowerMemory(), lower );
   raw->memoryIs( { 0, 0x11 }, page );
   return raw;
}

TEST( CmisParserPage11h, ConfigStatusAndActiveSetTuningFollowSplicedBytes ) {
   Pelin::Bytes page( 128, 0 );
   page[ 202 - 128 ] = 0x31;  // lane 0 success, lane 1 rejected (invalid AppSel)
   page[ 206 - 128 ] = 0x10;
   auto raw = rawWithPage11( page );
   auto d = cmisDecodedEepromContentsFactory( "slot" );
   auto parser = cmisEepromParserFactory( raw, d );
   parser->parseAll();
   EXPECT_EQ( d->configErrorCode( 0 ), CmisConfigErrorCode::configSuccess );
   EXPECT_EQ( d->configErrorCode( 1 ), CmisConfigErrorCode::configRejectedInvalidAppSel );
   EXPECT_EQ( d->rxOutputAmplitude( 1 ), 0 );

   // Fresh bytes of the status and the active set, spliced as the
   // configuration machine does, are what the decoded contents say next.
   auto set = cmisControlSetFactory( {}, 8 );
   set->tuningIs( 1, { true, 2, 3, 4, 5 } );
   page[ 202 - 128 ] = 0x11;
   auto const acs = set->registerImage();
   std::copy( acs.begin(), acs.end(), page.begin() + ( 206 - 128 ) );
   raw->memoryIs( { 0, 0x11 }, page );
   parser->reparseArea( parser->configErrorCodesArea() );
   EXPECT_EQ( d->configErrorCode( 1 ), CmisConfigErrorCode::configSuccess );
   EXPECT_EQ( d->rxOutputAmplitude( 1 ), 5 );
   EXPECT_EQ( d->rxOutputPreEmphasis( 1 ), 4 );
   EXPECT_EQ( d->rxOutputPostEmphasis( 1 ), 3 );
   EXPECT_EQ( d->txInputEqualization( 1 ), 2 );
   EXPECT_EQ( d->txInputAdaptiveEqEnable( 1 ), true );
   EXPECT_EQ( d->txInputAdaptiveEqEnable( 0 ), false );
}

// The decoded contents' watchers hear each lane of the active set's tuning
// that changes under the name of its own table, lane after lane and table
// after table within a lane; a lane left as it was tells nobody.
TEST( CmisParserPage11h, ActiveSetTuningChangesAreHeardByTheirOwnNames ) {
   Pelin::Bytes page( 128, 0 );
   auto raw = rawWithPage11( page );
   auto d = cmisDecodedEepromContentsFactory( "slot" );
   auto parser = cmisEepromParserFactory( raw, d );
   parser->parseAll();
   struct Heard : Vyr::NotifieeConst {
      std::vector< std::string > seen;
      void onAttribute( std::string_view attr, std::string const & key ) override {
         for ( std::string_view n : { "txInputAdaptiveEqEnable", "txInputEqualization", "rxOutputPostEmphasis",
                                      "rxOutputPreEmphasis", "rxOutputAmplitude" } ) {
            if ( attr == n ) seen.push_back( std::string( attr ) + " " + key );
         }
      }
   } heard;
   heard.notifierIs( d.ptr() );
   auto set = cmisControlSetFactory( {}, 8 );
   set->tuningIs( 1, { true, 2, 3, 4, 5 } );
   set->tuningIs( 3, { false, 0, 0, 6, 0 } );
   set->tuningIs( 6, { false, 0, 7, 0, 0 } );
   auto const acs = set->registerImage();
   std::copy( acs.begin(), acs.end(), page.begin() + ( 206 - 128 ) );
   raw->memoryIs( { 0, 0x11 }, page );
   parser->reparseArea( parser->configErrorCodesArea() );
   EXPECT_EQ( heard.seen, ( std::vector< std::string >{
                             "txInputAdaptiveEqEnable 1", "txInputEqualization 1", "rxOutputPostEmphasis 1",
                             "rxOutputPreEmphasis 1", "rxOutputAmplitude 1", "rxOutputPreEmphasis 3",
                             "rxOutputPostEmphasis 6" } ) );
   heard.notifierIs( nullptr );
}

// A lane whose receiver output is not valid is squelched while its auto
// squelch is on; with auto squelch disabled it is not valid but not
// squelched. A valid output carries the signal.
TEST( CmisParserPage11h, ReceiverOutputValueFollowsOutputStatusAndAutoSquelch ) {
   Pelin::Bytes page11( 128, 0 );
   page11[ 132 - 128 ] = 0xF9;  // lanes 1 and 2 not valid
   auto raw = rawWithPage11( page11 );
   Pelin::Bytes page10( 128, 0 );
   page10[ 139 - 128 ] = 0x04;  // lane 2: auto squelch disabled
   raw->memoryIs( { 0, 0x10 }, page10 );
   auto d = cmisDecodedEepromContentsFactory( "slot" );
   auto parser = cmisEepromParserFactory( raw, d );
   parser->parseAll();
   parser->parseLaneFlags( 0 );
   EXPECT_EQ( d->rxOutputStatus( 0 ), cmisOutputStatusValid );
   EXPECT_EQ( d->rxOutputValue( 0 ), cmisRxOutputSignal );
   EXPECT_EQ( d->rxOutputStatus( 1 ), cmisOutputStatusInvalid );
   EXPECT_EQ( d->rxOutputValue( 1 ), cmisRxOutputSquelched );
   EXPECT_EQ( d->rxOutputStatus( 2 ), cmisOutputStatusInvalid );
   EXPECT_EQ( d->rxOutputValue( 2 ), cmisRxOutputSignal );

   page11[ 132 - 128 ] = 0xFF;
   raw->memoryIs( { 0, 0x11 }, page11 );
   parser->parseLaneFlags( 0 );
   EXPECT_EQ( d->rxOutputValue( 1 ), cmisRxOutputSignal );
}

// What a polled area decodes to after each poll equals what a parser that
// never saw the earlier bytes makes of the same memory: the bytes of one
// lane changing, none changing, every field cleared by a full decode in
// between, the auto-squelch setting changing under unchanged flag bytes,
// the other option, the active control set read again unchanged, a lane's
// data-path state and configuration code changing after unchanged polls,
// and the page decoded whole from other bytes between two polls of the
// same bytes.
TEST( CmisParserPage11h, PolledAreasDecodeAsFromScratchAfterEveryPoll ) {
   Pelin::Bytes page11( 128, 0 );
   page11[ 132 - 128 ] = 0xFF;  // every receiver output valid
   page11[ 133 - 128 ] = 0xFF;  // every transmitter output valid
   auto raw = rawWithPage11( page11 );
   raw->memoryIs( { 0, 0x10 }, Pelin::Bytes( 128, 0 ) );
   auto d = cmisDecodedEepromContentsFactory( "slot" );
   auto parser = cmisEepromParserFactory( raw, d );
   parser->parseAll();

   auto const expectAsFromScratch = [ & ]( std::uint8_t option, std::string const & step ) {
      SCOPED_TRACE( step );
      auto fresh = cmisDecodedEepromContentsFactory( "fresh" );
      auto reference = cmisEepromParserFactory( raw, fresh );
      reference->parseAll();
      reference->parseLaneFlags( option );
      for ( LaneId lane = 0; lane < 8; ++lane ) {
         SCOPED_TRACE( "lane " + std::to_string( lane ) );
         EXPECT_EQ( d->laneFlags( lane ), fresh->laneFlags( lane ) );
         EXPECT_EQ( d->rxOutputStatus( lane ), fresh->rxOutputStatus( lane ) );
         EXPECT_EQ( d->rxOutputValue( lane ), fresh->rxOutputValue( lane ) );
         EXPECT_EQ( d->txOutputStatus( lane ), fresh->txOutputStatus( lane ) );
         EXPECT_EQ( d->rxOutputAmplitude( lane ), fresh->rxOutputAmplitude( lane ) );
         EXPECT_EQ( d->txInputEqualization( lane ), fresh->txInputEqualization( lane ) );
         EXPECT_EQ( d->dataPathState( lane ), fresh->dataPathState( lane ) );
         EXPECT_EQ( d->configErrorCode( lane ), fresh->configErrorCode( lane ) );
      }
   };
   auto const poll = [ & ]( std::uint8_t option ) {
      raw->memoryIs( { 0, 0x11 }, page11 );
      parser->parseDataPathStates();
      parser->parseLaneFlags( option );
      parser->parseActiveControlSet();
      parser->parseConfigErrorCodes();
   };

   poll( 0 );
   expectAsFromScratch( 0, "first poll" );
   page11[ 147 - 128 ] = 0x04;  // lane 2: Rx LOS
   page11[ 132 - 128 ] = 0xFB;  // lane 2: output not valid
   poll( 0 );
   expectAsFromScratch( 0, "one lane changed" );
   EXPECT_TRUE( d->laneFlags( 2 )->rxLos );
   EXPECT_EQ( d->rxOutputValue( 2 ), cmisRxOutputSquelched );
   poll( 0 );
   expectAsFromScratch( 0, "nothing changed" );

   parser->parseAll();  // clears every decoded field first
   poll( 0 );
   expectAsFromScratch( 0, "same bytes after a full decode" );
   EXPECT_TRUE( d->laneFlags( 2 )->rxLos );

   Pelin::Bytes page10( 128, 0 );
   page10[ 139 - 128 ] = 0x04;  // lane 2: auto squelch disabled
   raw->memoryIs( { 0, 0x10 }, page10 );
   parser->reparseArea( CmisRegAddr::upper( 0, 0x10, 139, 1 ) );
   poll( 0 );
   expectAsFromScratch( 0, "auto squelch disabled, same flag bytes" );
   EXPECT_EQ( d->rxOutputValue( 2 ), cmisRxOutputSignal );

   poll( 1 );
   expectAsFromScratch( 1, "loss of signal taken as a level" );

   auto set = cmisControlSetFactory( {}, 8 );
   set->tuningIs( 3, { true, 2, 3, 4, 5 } );
   auto const acs = set->registerImage();
   std::copy( acs.begin(), acs.end(), page11.begin() + ( 206 - 128 ) );
   poll( 1 );
   expectAsFromScratch( 1, "active control set changed" );
   EXPECT_EQ( d->rxOutputAmplitude( 3 ), 5 );
   parser->parseAll();
   poll( 1 );
   expectAsFromScratch( 1, "active control set unchanged after a full decode" );
   EXPECT_EQ( d->rxOutputAmplitude( 3 ), 5 );

   page11[ 130 - 128 ] = 0x40;  // lane 5: DataPathActivated
   page11[ 203 - 128 ] = 0x30;  // lane 3: rejected, invalid application
   poll( 1 );
   expectAsFromScratch( 1, "data-path state and configuration code changed" );
   EXPECT_EQ( d->dataPathState( 5 ), 4 );
   EXPECT_EQ( d->configErrorCode( 3 ), CmisConfigErrorCode::configRejectedInvalidAppSel );

   auto other = page11;
   other[ 130 - 128 ] = 0x00;
   other[ 203 - 128 ] = 0x10;
   raw->memoryIs( { 0, 0x11 }, other );
   parser->reparseArea( CmisRegAddr::upper( 0, 0x11, 128, 128 ) );
   EXPECT_EQ( d->dataPathState( 5 ), 0 );
   EXPECT_EQ( d->configErrorCode( 3 ), CmisConfigErrorCode::configSuccess );
   poll( 1 );  // the bytes of the poll before again
   expectAsFromScratch( 1, "page decoded whole from other bytes in between" );
   EXPECT_EQ( d->dataPathState( 5 ), 4 );
   EXPECT_EQ( d->configErrorCode( 3 ), CmisConfigErrorCode::configRejectedInvalidAppSel );
}

TEST( CmisParserLower, ModuleStateFollowsSplicedByte ) {
   auto raw = rawWithPage11( Pelin::Bytes( 128, 0 ) );
   auto d = cmisDecodedEepromContentsFactory( "slot" );
   auto parser = cmisEepromParserFactory( raw, d );
   parser->parseAll();
   EXPECT_EQ( d->moduleStateValue(), 0 );
   auto lower = *raw->memory( CmisBankAndPage::lowerMemory() );
   lower[ 3 ] = 0x06;  // ModuleReady
   raw->memoryIs( CmisBankAndPage::lowerMemory(), lower );
   parser->reparseArea( parser->moduleStateRegAddr() );
   EXPECT_EQ( CmisBaseEepromParser::valueToModuleState( d->moduleStateValue() ),
              CmisModuleState::moduleReady );
}

// ---------------------------------------------------------------- lane runs

// A run of lanes set at once ends as the same lanes set one by one would,
// and its watchers hear the same changes in the same order (lane by lane, a
// lane left as it was telling nobody), whatever the table held before:
// nothing, the same lanes, fewer, more, or lanes with a gap. The monitor
// publishes its lane values so.
TEST( CmisLaneRuns, SetAndHeardAsLaneByLane ) {
   struct Heard : Vyr::NotifieeConst {
      std::vector< std::string > seen;
      void onAttribute( std::string_view attr, std::string const & key ) override {
         seen.push_back( std::string( attr ) + " " + key );
      }
   };
   auto const dom = []( double t ) {
      DomInfo d;
      d.updateTime = t;
      d.rxPower = -t;
      return d;
   };
   struct Case {
      char const * name;
      std::map< LaneId, double > before;
      std::vector< double > values;
   };
   std::vector< Case > const cases{
      { "empty", {}, { 1, 2, 3 } },
      { "same lanes, one changed", { { 0, 1 }, { 1, 1 }, { 2, 1 } }, { 1, 5, 1 } },
      { "a gap and a lane beyond", { { 0, 1 }, { 2, 1 }, { 9, 1 } }, { 1, 2, 3, 4 } },
      { "more lanes than set", { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } }, { 2, 1 } },
      { "lanes from 1 on", { { 1, 1 }, { 2, 1 } }, { 7, 1, 7 } },
   };
   for ( auto const & c : cases ) {
      std::vector< DomInfo > values;
      for ( double v : c.values ) values.push_back( dom( v ) );
      // Lane by lane and as a run, on the status and on the decoded memory.
      auto oneByOne = Vyr::make< CmisStatus >( "Ethernet1" );
      auto run = Vyr::make< CmisStatus >( "Ethernet1" );
      auto decodedOneByOne = cmisDecodedEepromContentsFactory( "Ethernet1" );
      auto decodedRun = cmisDecodedEepromContentsFactory( "Ethernet1" );
      for ( auto const & [ lane, v ] : c.before ) {
         oneByOne->domInfoIs( lane, dom( v ) );
         run->domInfoIs( lane, dom( v ) );
         decodedOneByOne->laneDomInfoIs( lane, dom( v ) );
         decodedRun->laneDomInfoIs( lane, dom( v ) );
      }
      Heard a, b, da, db;
      a.notifierIs( oneByOne.ptr() );
      b.notifierIs( run.ptr() );
      da.notifierIs( decodedOneByOne.ptr() );
      db.notifierIs( decodedRun.ptr() );
      for ( std::size_t n = 0; n < values.size(); ++n ) {
         oneByOne->domInfoIs( static_cast< LaneId >( n ), values[ n ] );
         decodedOneByOne->laneDomInfoIs( static_cast< LaneId >( n ), values[ n ] );
      }
      run->domInfoLanesIs( values );
      decodedRun->laneDomInfoLanesIs( values );
      EXPECT_EQ( run->domInfoMap(), oneByOne->domInfoMap() ) << c.name;
      EXPECT_EQ( b.seen, a.seen ) << c.name;
      EXPECT_EQ( decodedRun->laneDomInfoMap(), decodedOneByOne->laneDomInfoMap() ) << c.name;
      EXPECT_EQ( db.seen, da.seen ) << c.name;
   }
   // The tuning of channels alike.
   auto oneByOne = Vyr::make< CmisStatus >( "Ethernet1" );
   auto run = Vyr::make< CmisStatus >( "Ethernet1" );
   oneByOne->curCmisTuningParamValueIs( 1, { .rxOutputAmplitude = 3 } );
   run->curCmisTuningParamValueIs( 1, { .rxOutputAmplitude = 3 } );
   Heard a, b;
   a.notifierIs( oneByOne.ptr() );
   b.notifierIs( run.ptr() );
   std::vector< CmisTuningParamValue > const tuning{ { .txInputEqualization = 2 }, { .rxOutputAmplitude = 3 },
                                                     { .rxOutputPreEmphasis = 1 } };
   for ( std::size_t n = 0; n < tuning.size(); ++n ) {
      oneByOne->curCmisTuningParamValueIs( static_cast< ChannelId >( n ), tuning[ n ] );
   }
   run->curCmisTuningParamValueLanesIs( tuning );
   EXPECT_EQ( run->curCmisTuningParamValueMap(), oneByOne->curCmisTuningParamValueMap() );
   EXPECT_EQ( b.seen, ( std::vector< std::string >{ "curCmisTuningParamValue 0", "curCmisTuningParamValue 2" } ) );
   EXPECT_EQ( b.seen, a.seen );
}

} // namespace
