// Diagnostics of a CMIS slot: the enhanced-DOM tables and their per-poll
// decoding, raw diagnostic access, temperature polling while diagnostics
// hold the slot, and the EEPROM page dump. The bus is a fake access object
// that completes requests through the event loop; reads answer byte i of
// offset o with o + i.
#include "CmisSlotFixture.h"
#include "Vantrel/cmis/CmisTempPollingSm.h"
#include "Vantrel/cmis/OsfpDiagSm.h"
#include "Vantrel/cmis/OsfpEnhancedDomHelper.h"
#include "Vantrel/cmis/OsfpIdpromDumpSm.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Moduvar;
using Op = OsfpOper::OsfpOperation;
using Hardware::UbokOp;
using Hardware::UbokOps;
using Hardware::UbokRequest;
using Key = Xcvr::CmisEnhancedDomKey;

// Recording and answering are split. submit notes the request at once, while the reply waits for
// the event loop, so a test can count transactions or find a request still in flight before it
// runs the loop, and sees read data only afterwards.
class FakeUbok : public Hardware::UbokAccess {
 public:
   void submit( Vyr::Ptr< UbokRequest > const & r ) override {
      // The ops are recorded before the failure check, so the size is already this transaction's
      // 1-based number: the first submit compares failAt with 1, and the default 0 matches no
      // transaction. Clearing the vector restarts the numbering, which is how failAt counts from
      // the end of start().
      transactions.push_back( r->ops() );
      bool const ok = failAt != transactions.size();
      // The lambda holds its own reference to the request, so the request outlives the caller's
      // until the reply is delivered. The outcome is fixed at submit time, and a change of failAt
      // afterwards does not alter a reply already posted.
      Vyr::EventLoop::current()->post( [ r, ok ] {
         for ( auto & op : r->opsMutable() ) {
            if ( op.kind != UbokOp::Kind::read ) continue;
            op.data.clear();
            for ( std::uint32_t i = 0; i < op.len; ++i ) {
               // The address is masked to the offset within the 256-byte map, so the bank and page
               // that were selected do not show in the data. A read of 128 bytes from 128 gives
               // 128 to 255, and its byte 5 is 133. Read data is filled in for a failing
               // transaction too; the status given to complete tells the two apart.
               op.data.push_back( static_cast< std::uint8_t >( ( op.addr & 0xff ) + i ) );
            }
         }
         r->complete( ok );
      } );
   }
   std::size_t failAt = 0;  // 1-based transaction that fails; 0 none
   std::vector< UbokOps > transactions;
};

// "W127:16" for a byte write of 16 at 127, "R128:1" for a one-byte read.
std::vector< std::string > wire( UbokOps const & ops ) {
   std::vector< std::string > out;
   for ( auto const & op : ops ) {
      auto const off = unsigned( op.addr & 0xff );
      if ( op.kind == UbokOp::Kind::write ) {
         // A one-byte write shows its value and a longer one its length, so "W128:2" can stand for
         // the single byte 2 or for two bytes; the test has to know which it sent. The conditional
         // takes the type of size(), which makes the byte print as a number and not as a
         // character.
         out.push_back( fmt::format( "W{}:{}", off, op.data.size() == 1 ? op.data[ 0 ] : op.data.size() ) );
      } else {
         out.push_back( fmt::format( "R{}:{}", off, op.len ) );
      }
   }
   return out;
}

class CmisDiagFixture : public CmisTest::CmisSlotFixture {
 protected:
   void SetUp() override {
      CmisSlotFixture::SetUp();
      // The fake bus is a member with an initializer, so it exists before SetUp runs and can be
      // handed to the slot record here, ahead of any controller that a test starts.
      buildSlotRecord( ubok );
      xcvrStatus->xcvrConfigIs( config );
   }
   void TearDown() override {
      ctrl = nullptr;
      // The updater is reached through a static accessor and so outlives the test object. A test
      // may have put in a lambda that captures its locals by reference, and left in place that
      // lambda would refer to a dead stack frame in the next test.
      CmisEnhancedDomParseHelper::fecDegradeAlarmUpdater() = nullptr;
      CmisSlotFixture::TearDown();
   }
   // Brings the controller up to the point where tests take over. Whatever the bus saw during
   // start-up is dropped, so that transaction counts, indexes and failAt refer to what the test
   // itself causes. A test may call it again for another case, which starts another controller.
   OsfpCtrlSm & start() {
      startController();
      ctrl->transition();  // the idle machine
      ubok->transactions.clear();
      return *ctrl;
   }
   // A cached lower memory and page 00h, as the EEPROM read leaves them.
   void cacheBasePages() {
      // The filler 0xEE differs from what the fake bus answers at the offsets the tests look at,
      // so a byte that is still 0xEE was not overwritten by a read. Page 00h is kept under bank
      // 0xFFFF, and a lookup has to use the same key.
      ctrl->rawEeprom()->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), Pelin::Bytes( 128, 0xEE ) );
      ctrl->rawEeprom()->memoryIs( { 0xFFFF, 0 }, Pelin::Bytes( 128, 0xEE ) );
   }
   // Diagnostics must have been entered before this is called. The reference belongs to the
   // machine of that moment, so the tests fetch it again after a switch and do not keep it.
   OsfpDiagSm & diag() {
      auto * d = dynamic_cast< OsfpDiagSm * >( ctrl->diagSm().ptr() );
      EXPECT_TRUE( d );
      return *d;
   }

 public:
   Vyr::Ptr< FakeUbok > ubok = Vyr::make< FakeUbok >();
};

// ---------------------------------------------------------------- enhanced DOM

class CmisEnhancedDomFixture : public CmisDiagFixture {
 protected:
   // Works on its own raw and decoded stores and starts no controller. The manager is built over
   // the same two objects, so a page that a test writes into raw, or a descriptor it puts into
   // decoded, is what the helpers read. The status entity gets empty enhanced-DOM tables, which
   // init() or the test then fills.
   void SetUp() override {
      CmisDiagFixture::SetUp();
      raw = Vyr::make< Xcvr::CmisRawEepromContents >( "Ethernet1" );
      decoded = Vyr::make< Xcvr::CmisDecodedEepromContents >( "Ethernet1" );
      manager = CmisEepromManager::CmisEepromManagerIs( "Ethernet1", Xcvr::XcvrType::osfp, raw,
                                                        decoded );
      xcvrStatus->enhancedDomIs( "Ethernet1" );
   }
   // Puts a descriptor straight into the decoded store, without going through page bytes and the
   // parser. Descriptors are filed by id, so each one a test wants to keep needs an id of its own.
   void vdm( std::uint8_t id, Xcvr::EnhancedDomParamType type, std::uint8_t lane,
             std::uint8_t thresholdId = 0 ) {
      Xcvr::CmisVdmConfig c;
      c.id = id;
      c.paramType = type;
      c.lane = lane;
      c.thresholdId = thresholdId;
      decoded->vdmConfigIs( id, c );
   }
   // Creating the helper is what fills the tables; the returned pointer is not needed for that. A
   // test that wants to build again on the same helper keeps the pointer and calls
   // enhancedDomInit.
   void init() { CmisEnhancedDomInitHelper::CmisEnhancedDomInitHelperIs( ocsd, manager ); }
   Xcvr::CmisEnhancedDom & dom() { return *xcvrStatus->enhancedDom(); }

   Vyr::Ptr< Xcvr::CmisRawEepromContents > raw;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > decoded;
   Vyr::Ptr< CmisEepromManager > manager;
};

using CmisEnhancedDomInit = CmisEnhancedDomFixture;

// The module says in page 01h which aux monitors it has (byte 159 bits 3
// and 4 for Aux2 and Aux3) and what they measure (byte 145 bit 1: Aux2 is
// the TEC current, not the laser temperature; bit 2: Aux3 is Vcc2).
TEST_F( CmisEnhancedDomInit, LaserTemperatureComesFromTheAuxMonitorThatCarriesIt ) {
   // The first two fields are inputs, written to bytes 159 and 145; the last two are the register
   // expected under key 103. In the second row bit 1 makes Aux2 the TEC current, while bit 2 is
   // clear, so Aux3 still carries the laser temperature and the sample moves from byte 20 to byte
   // 22. Offset 0 with length 0x80 is what is filed when no monitor carries it.
   struct Case {
      std::uint8_t supported, types;
      std::uint8_t offset, length;
   } const cases[] = {
      { 0x18, 0x00, 20, 2 },    // both laser temperature: Aux2
      { 0x18, 0x02, 22, 2 },    // Aux2 the TEC current
      { 0x38, 0x00, 20, 2 },    // a custom monitor besides changes nothing
      { 0x18, 0x06, 0, 0x80 },  // TEC current and Vcc2
      { 0x10, 0x00, 22, 2 },    // Aux3 only
      { 0x08, 0x02, 0, 0x80 },  // Aux2 only, the TEC current
      { 0x00, 0x00, 0, 0x80 },  // no aux monitor
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( fmt::format( "159={:#04x} 145={:#04x}", c.supported, c.types ) );
      // Both tables are emptied before each row, because an entry left under key 103 by the row
      // before could satisfy the checks of this one.
      dom().domConfigDelAll();
      dom().domInfoDelAll();
      Pelin::Bytes page01( 128, 0 );
      // An upper page is stored as 128 bytes that start at address 128, so address 159 is index 31
      // and address 145 is index 17.
      page01[ 159 - 128 ] = c.supported;
      page01[ 145 - 128 ] = c.types;
      raw->memoryIs( { 0, 0x01 }, page01 );
      // The page has to be parsed before the tables are built: parsing turns the two bytes into
      // the monitor kinds of the decoded store, and the build reads those kinds, not the raw page.
      manager->eepromParser()->parseUpperPage( { 0, 0x01 } );
      init();
      auto const cfg = dom().domConfig( Key{ 103, 0 } );
      ASSERT_TRUE( cfg );
      EXPECT_EQ( cfg->paramType, 104 ) << "filed under 103 with its own type";
      EXPECT_TRUE( cfg->regAddr().isLowerMemory() );
      EXPECT_EQ( cfg->regOffset, c.offset );
      EXPECT_EQ( cfg->regLength, c.length );
      EXPECT_TRUE( dom().domInfo( Key{ 103, 0 } )->typeFlag );
      EXPECT_FALSE( dom().domConfig( Key{ 104, 0 } ) );
   }
   // A module that describes the laser temperature keeps its own.
   dom().domConfigDelAll();
   dom().domInfoDelAll();
   // The last row left the module without an aux monitor, a state in which key 103 was filled with
   // an entry of type 104. Type 103 below therefore shows that the module's own descriptor takes
   // the place of that stand-by entry.
   vdm( 1, 103, 0 );
   init();
   EXPECT_EQ( dom().domConfig( Key{ 103, 0 } )->paramType, 103 );
}

TEST_F( CmisEnhancedDomInit, OneThresholdSetPerParameterTypeFirstWins ) {
   // esnrHost (21) on four lanes, one threshold set per lane; esnrMedia (5)
   // serves performance monitoring and gets none.
   for ( std::uint8_t lane = 0; lane < 4; ++lane ) vdm( lane + 1, 21, lane, lane + 1 );
   // This descriptor names threshold set 1, which does exist, so the missing entry for type 5
   // comes from the type and not from a set that could not be found.
   vdm( 9, 5, 0, 1 );
   // The order is high alarm, low alarm, high warning, low warning, and the numbers are raw 16-bit
   // samples. Four different values make a mixed-up pair show. Set 2 holds nothing but nines, so
   // the checks fail as well if a later lane overwrites the first.
   Xcvr::CmisVdmThresholds first{ 1000, 2000, 3000, 4000 };
   decoded->vdmThresholdsIs( 1, first );
   decoded->vdmThresholdsIs( 2, Xcvr::CmisVdmThresholds{ 9, 9, 9, 9 } );
   init();
   for ( std::uint8_t lane = 0; lane < 4; ++lane ) EXPECT_TRUE( dom().domConfig( Key{ 21, lane } ) );
   EXPECT_TRUE( dom().domInfo( Key{ 5, 0 } )->perfMon );
   ASSERT_EQ( dom().domThresholdsMap().size(), 1u ) << "one entry per type, on lane 0";
   auto const parser = Vyr::ptrCast< Xcvr::CmisEepromParser >( manager->eepromParser() );
   auto const th = *dom().domThresholds( Key{ 21, 0 } );
   EXPECT_EQ( th.highAlarm, parser->decodeVdmParamValue16b( 21, 1000 ) );
   EXPECT_EQ( th.lowAlarm, parser->decodeVdmParamValue16b( 21, 2000 ) );
   EXPECT_EQ( th.highWarn, parser->decodeVdmParamValue16b( 21, 3000 ) );
   EXPECT_EQ( th.lowWarn, parser->decodeVdmParamValue16b( 21, 4000 ) );
   EXPECT_EQ( traced( "already exists (skip entry)" ), 1u ) << "set 2 exists, 3 and 4 are missing";
   EXPECT_EQ( traced( "not found" ), 2u );
}

TEST_F( CmisEnhancedDomInit, CoherentPerformanceParametersDependOnTheMaker ) {
   xcvrStatus->opticalDetectIs( 2 );
   // The maker decides two things. With the second vendor name the parameters derived from type 91
   // are left out, and of the pair 54 and 55 just 54 keeps its type flag. With the first name both
   // flags are set and the type 91 parameters are filed. Those derived from type 119 are filed for
   // both makers.
   for ( bool torlex : { false, true } ) {
      dom().domConfigDelAll();
      dom().domInfoDelAll();
      xcvrStatus->vendorInfoIs( Xcvr::VendorInfo{ torlex ? "Torlex Networks" : "Acme", "", "", "", "" } );
      vdm( 1, 55, 2 );
      vdm( 2, 54, 2 );
      init();
      auto const pm = Xcvr::getPerfMonParamId( 119 );
      for ( auto t : { pm.first, pm.second, pm.third } ) EXPECT_TRUE( dom().domConfig( Key{ t, 0 } ) );
      EXPECT_FALSE( dom().domConfig( Key{ 119, 0 } ) ) << "the base type itself is not filed";
      auto const pm91 = Xcvr::getPerfMonParamId( 91 );
      EXPECT_EQ( bool( dom().domConfig( Key{ pm91.first, 0 } ) ), !torlex );
      EXPECT_TRUE( dom().domInfo( Key{ 54, 2 } )->typeFlag );
      EXPECT_EQ( dom().domInfo( Key{ 55, 2 } )->typeFlag, !torlex )
         << "our modules show only 54 of the pair";
   }
}

// One helper building the tables again (another module in the slot, or the
// same one from another vendor) judges the vendor as the status names it
// then, and a parameter it adds outside a build does the same.
TEST_F( CmisEnhancedDomInit, ABuildAgainJudgesTheVendorAsItIsThen ) {
   xcvrStatus->opticalDetectIs( 2 );
   vdm( 1, 55, 2 );
   vdm( 2, 54, 2 );
   auto const vendor = [ & ]( bool torlex ) {
      xcvrStatus->vendorInfoIs( Xcvr::VendorInfo{ torlex ? "Torlex Networks" : "Acme", "", "", "", "" } );
   };
   auto const pm91 = Xcvr::getPerfMonParamId( 91 );
   vendor( false );
   // The helper is made while the status names the first vendor and is then kept for the whole
   // test. A vendor judged once at construction would give the wrong tables in the first round of
   // the loop, which starts with the other one.
   auto const h = CmisEnhancedDomInitHelper::CmisEnhancedDomInitHelperIs( ocsd, manager );
   // Going there, back and there again covers a change of vendor in both directions on the same
   // helper.
   for ( bool torlex : { true, false, true } ) {
      SCOPED_TRACE( torlex ? "Torlex" : "Acme" );
      dom().domConfigDelAll();
      dom().domInfoDelAll();
      vendor( torlex );
      h->enhancedDomInit();
      EXPECT_EQ( bool( dom().domConfig( Key{ pm91.first, 0 } ) ), !torlex );
      EXPECT_EQ( dom().domInfo( Key{ 55, 2 } )->typeFlag, !torlex );
      // Outside a build: the vendor of now, not of the last build.
      vendor( !torlex );
      // The records are dropped so that the one for type 91 checked below comes from
      // enhancedDomParamInit, and not from the build a few lines above.
      dom().domInfoDelAll();
      Xcvr::CmisVdmConfig c;
      c.paramType = 91;
      h->enhancedDomParamInit( c );
      // The expected flag is torlex and not its opposite, because the vendor was swapped after the
      // build. In the round with torlex true the status now names the other maker, for which type
      // 91 gets its flag.
      EXPECT_EQ( dom().domInfo( Key{ 91, 0 } )->typeFlag, torlex );
   }
}

using CmisEnhancedDomParse = CmisEnhancedDomFixture;

TEST_F( CmisEnhancedDomParse, DecodesOnlyDecodableTypesAndOnlyWithVdmGroups ) {
   // Sets the monitor kind directly, as parsing page 01h would. The build then files the laser
   // temperature under key 103 with its sample at bytes 20 and 21 of lower memory, which the test
   // fills further down.
   decoded->aux2MonitorKindIs( Xcvr::CmisAuxMonitorKind::auxMonitorLaserTemperature );
   vdm( 1, 17, 0 );  // not a decoded type
   vdm( 2, 5, 0 );
   init();
   auto const untouched = dom().domInfo( Key{ 17, 0 } );
   ASSERT_TRUE( untouched );
   Pelin::Bytes lower( 128, 0 );
   // The high byte comes first: 0x19 and 0x00 make 0x1900, which is 6400, and 6400 / 256 is 25.0.
   lower[ 20 ] = 0x19;  // 25.0 C in 1/256 C
   lower[ 21 ] = 0x00;
   raw->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), lower );
   auto helper = CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs( ocsd, manager );

   xcvrStatus->vdmCapabilitiesIs( { true, 0 } );
   helper->enhancedDomParse();
   EXPECT_FALSE( dom().domInfo( Key{ 103, 0 } )->decoded ) << "no VDM groups: nothing decoded";

   xcvrStatus->vdmCapabilitiesIs( { true, 1 } );
   // The poll is repeated because its result must not depend on how often it runs: the second and
   // third pass over the same bytes have to leave the values of the first.
   for ( int poll = 0; poll < 3; ++poll ) helper->enhancedDomParse();
   auto const laser = *dom().domInfo( Key{ 103, 0 } );
   EXPECT_TRUE( laser.decoded );
   EXPECT_DOUBLE_EQ( laser.value, 25.0 ) << "type 104 decoded from the Aux2 bytes";
   EXPECT_EQ( dom().domInfo( Key{ 17, 0 } ), untouched );
   auto const esnr = *dom().domInfo( Key{ 5, 0 } );
   EXPECT_TRUE( esnr.decoded );
   EXPECT_TRUE( std::isnan( esnr.value ) ) << "sample page not read: no value, no crash";
}

// A sample is two bytes of one half of the memory map, as the store keeps
// them: an address that is not two bytes, that runs across the middle or
// past the end, or names a page (or part of one) that was not read gives no
// value.
TEST_F( CmisEnhancedDomParse, ASampleIsTwoKeptBytesOfOneHalfOfTheMemoryMap ) {
   // The contents rise or fall from byte to byte, with values wrapping at 8 bits, so a sample
   // taken one byte off, or from another area, decodes from different bytes. The short page stands
   // for one that was read in part: its 64 bytes cover addresses 128 to 191.
   Pelin::Bytes lower( 128 ), page24( 128 ), shortPage( 64 );
   for ( std::size_t i = 0; i < 128; ++i ) {
      lower[ i ] = static_cast< std::uint8_t >( 0x80 + i );
      page24[ i ] = static_cast< std::uint8_t >( 3 * i + 1 );
   }
   for ( std::size_t i = 0; i < 64; ++i ) shortPage[ i ] = static_cast< std::uint8_t >( 0xC0 - i );
   raw->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), lower );
   raw->memoryIs( { 0, 0x24 }, page24 );
   raw->memoryIs( { 0, 0x26 }, shortPage );
   auto const parser = Vyr::ptrCast< Xcvr::CmisEepromParser >( manager->eepromParser() );
   ASSERT_TRUE( parser );
   struct Case {
      std::uint16_t page;  // 0xFFFF: lower memory
      std::uint8_t addr, size;
      Pelin::Bytes const * bytes;  // where the two bytes are; null: no value
   };
   // The rows sit on both sides of each limit. In lower memory 126 takes the last two bytes, while
   // 127 would cross into the upper half. On a full page 254 is the last start and 255 runs past
   // the end. On the short page 190 uses indexes 62 and 63, while 191 would need index 64. Sizes
   // 0, 1 and 3 are refused although their address lies on a page that was read, and page 25h was
   // not stored.
   Case const cases[] = {
      { 0xFFFF, 14, 2, &lower },   { 0xFFFF, 126, 2, &lower }, { 0xFFFF, 127, 2, nullptr },
      { 0x24, 128, 2, &page24 },   { 0x24, 200, 2, &page24 },  { 0x24, 254, 2, &page24 },
      { 0x24, 255, 2, nullptr },   { 0x24, 130, 1, nullptr },  { 0x24, 130, 3, nullptr },
      { 0x24, 130, 0, nullptr },   { 0x25, 130, 2, nullptr },  { 0x26, 190, 2, &shortPage },
      { 0x26, 191, 2, nullptr },
   };
   for ( auto const & k : cases ) {
      Xcvr::CmisEnhancedDomConfig c;
      c.paramType = 21;
      c.regAddrIs( k.page == 0xFFFF ? Xcvr::CmisRegAddr::lower( k.addr, k.size )
                                    : Xcvr::CmisRegAddr::upper( 0, k.page, k.addr, k.size ) );
      double const got = decodeEnhancedDomValue( *parser, c );
      std::string const where = c.regAddr().toString();
      if ( !k.bytes ) {
         EXPECT_TRUE( std::isnan( got ) ) << where << " gave " << got;
         continue;
      }
      // An upper address counts from 128: for 200 on page 24h the index is 72, the bytes are 3 *
      // 72 + 1 = 217 and 220, and the sample, high byte first, is 0xD9DC.
      std::size_t const i = k.addr < 128 ? k.addr : k.addr - 128u;
      auto const sample = static_cast< std::uint16_t >( ( *k.bytes )[ i ] << 8 | ( *k.bytes )[ i + 1 ] );
      // Exact comparison of doubles is fine here, since both sides come from the same decoding of
      // the same 16-bit sample.
      EXPECT_EQ( got, parser->decodeVdmParamValue16b( 21, sample ) ) << where;
   }
}

// Parameters with and without a record, in any mix: each gets its value,
// a missing record is made, and the records of parameters that are not
// decoded stay as they are.
TEST_F( CmisEnhancedDomParse, EveryDecodedParameterGetsItsRecordWhateverWasThere ) {
   xcvrStatus->vdmCapabilitiesIs( { true, 1 } );
   // Samples spread over lower memory and more pages than a walk keeps at
   // hand, one of them not read.
   std::map< std::uint16_t, Pelin::Bytes > pages;  // 0xFFFF: lower memory
   for ( std::uint16_t pg : { 0xFFFF, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27 } ) {
      Pelin::Bytes b( 128 );
      // The page number shifts the pattern, so the same offset gives different bytes on different
      // pages: at equal offsets page 25h is one higher than page 24h. A sample fetched from the
      // wrong page therefore shows in the value. For lower memory the low byte of 0xFFFF is what
      // counts.
      for ( std::size_t i = 0; i < 128; ++i ) b[ i ] = static_cast< std::uint8_t >( 7 * i + pg );
      pages[ pg ] = b;
      raw->memoryIs( pg == 0xFFFF ? Xcvr::CmisBankAndPage::lowerMemory() : Xcvr::CmisBankAndPage{ 0, pg }, b );
   }
   auto const parser = Vyr::ptrCast< Xcvr::CmisEepromParser >( manager->eepromParser() );
   struct Param {
      Key key;
      std::uint16_t page;   // 0x2F: not read
      std::uint8_t offset;  // of the sample
      bool record;          // a record before the poll
   };
   Param const params[] = {
      { { 5, 0 }, 0x24, 130, false }, { { 5, 1 }, 0x20, 132, true },   { { 6, 0 }, 0x21, 200, false },
      { { 7, 0 }, 0x22, 140, true },  { { 8, 0 }, 0x23, 150, false },  { { 9, 0 }, 0x25, 160, true },
      { { 10, 0 }, 0x26, 170, true }, { { 11, 0 }, 0x27, 180, false }, { { 12, 0 }, 0xFFFF, 20, true },
      { { 13, 0 }, 0x2F, 130, true }, { { 14, 0 }, 0x24, 254, false }, { { 15, 0 }, 0x20, 128, true },
      { { 17, 0 }, 0x24, 134, true }, { { 21, 0 }, 0x21, 136, true },  { { 21, 3 }, 0x26, 138, false },
      { { 103, 2 }, 0x27, 140, false }, { { 104, 0 }, 0xFFFF, 22, true },
   };
   // A record from before the poll is undecoded, has its type flag set and holds -1.0. A record
   // made by the poll starts without the flag, so the flag tells afterwards whether an old record
   // was updated in place or replaced.
   Xcvr::CmisEnhancedDomInfo const before{ false, true, 0, true, -1.0 };
   for ( auto const & p : params ) {
      Xcvr::CmisEnhancedDomConfig c;
      c.paramType = p.key.paramType;
      c.lane = p.key.lane;
      c.regAddrIs( p.page == 0xFFFF ? Xcvr::CmisRegAddr::lower( p.offset, 2 )
                                    : Xcvr::CmisRegAddr::upper( 0, p.page, p.offset, 2 ) );
      // The configurations go straight into the table and not through the set-up helper, which
      // leaves the test free to choose any page and offset for a type.
      dom().domConfigIs( p.key, c );
      if ( p.record ) dom().domInfoIs( p.key, before );
   }
   // Pins down that nobody watches the tables in this test, so the poll runs here without a
   // watcher to notify. The watched case has its own test below.
   ASSERT_FALSE( dom().hasNotifiees() );
   auto helper = CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs( ocsd, manager );
   helper->enhancedDomParse();
   for ( auto const & p : params ) {
      auto const info = dom().domInfo( p.key );
      std::string const what = p.key.toString();
      if ( p.key.paramType == 17 ) {
         EXPECT_EQ( info, before ) << what << ": not a decoded type";
         continue;
      }
      ASSERT_TRUE( info ) << what;
      EXPECT_TRUE( info->decoded ) << what;
      EXPECT_EQ( info->typeFlag, p.record ) << what << ": the rest of a record is kept";
      // The page number is also the key of the map of stored pages, with 0xFFFF for lower memory,
      // so a parameter on page 2Fh is not found and must come out without a value, yet with a
      // record marked as decoded.
      auto const kept = pages.find( p.page );
      if ( kept == pages.end() ) {
         EXPECT_TRUE( std::isnan( info->value ) ) << what << ": its page was not read";
         continue;
      }
      std::size_t const i = p.offset < 128 ? p.offset : p.offset - 128u;
      auto const sample = static_cast< std::uint16_t >( kept->second[ i ] << 8 | kept->second[ i + 1 ] );
      EXPECT_EQ( info->value, parser->decodeVdmParamValue16b( p.key.paramType, sample ) ) << what;
   }
}

// Between polls the tables may change in any way (the set-up run again, a
// parameter added, moved or removed, a record replaced or dropped, the
// entity made anew), and the helper may be another one made for the same
// slot: each poll decodes the parameters as the tables hold them then and
// writes their records only.
TEST_F( CmisEnhancedDomParse, EachPollFollowsTheTablesAsTheyAreThen ) {
   xcvrStatus->vdmCapabilitiesIs( { true, 1 } );
   Pelin::Bytes lower( 128 ), page24( 128 ), page25( 128 );
   for ( std::size_t i = 0; i < 128; ++i ) {
      lower[ i ] = static_cast< std::uint8_t >( 5 * i + 3 );
      page24[ i ] = static_cast< std::uint8_t >( 3 * i + 1 );
      page25[ i ] = static_cast< std::uint8_t >( 0xF0 - i );
   }
   raw->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), lower );
   raw->memoryIs( { 0, 0x24 }, page24 );
   raw->memoryIs( { 0, 0x25 }, page25 );
   auto const parser = Vyr::ptrCast< Xcvr::CmisEepromParser >( manager->eepromParser() );
   // Writing a configuration under a key that is already present moves that parameter to the new
   // address. Its record is a separate entry and stays as it was, which is what the steps that
   // move a parameter rely on.
   auto const param = [ & ]( Key k, std::uint16_t page, std::uint8_t offset ) {
      Xcvr::CmisEnhancedDomConfig c;
      c.paramType = k.paramType;
      c.lane = k.lane;
      c.regAddrIs( page == 0xFFFF ? Xcvr::CmisRegAddr::lower( offset, 2 )
                                  : Xcvr::CmisRegAddr::upper( 0, page, offset, 2 ) );
      dom().domConfigIs( k, c );
   };
   Xcvr::CmisEnhancedDomInfo const flagged{ false, true, 0, false, -1.0 };
   // Restores the four parameters at their first addresses and gives a fresh undecoded record to
   // each parameter in the table, not just to these four. When the set-up is run again, key { 7, 0
   // }, added by an earlier step, is still configured, so its record is reset as well, and { 5, 0
   // } comes back after its removal.
   auto const fill = [ & ] {
      param( Key{ 5, 0 }, 0x24, 130 );
      param( Key{ 6, 1 }, 0x25, 200 );
      param( Key{ 12, 0 }, 0xFFFF, 20 );
      param( Key{ 21, 2 }, 0x24, 140 );
      for ( auto const & [ k, c ] : dom().domConfigMap() ) dom().domInfoIs( k, flagged );
   };
   fill();
   auto helper = CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs( ocsd, manager );
   auto const newHelper = [ & ] { helper = CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs( ocsd, manager ); };
   // Shifts every byte of page 24h and stores the page again. Since page24 is captured by
   // reference, repeated calls go on from the last contents. Parameters on page 25h and in lower
   // memory keep their bytes.
   auto const newSamples = [ & ] {
      for ( auto & b : page24 ) b = static_cast< std::uint8_t >( b + 0x11 );
      raw->memoryIs( { 0, 0x24 }, page24 );
   };
   struct Step {
      char const * what;
      std::function< void() > change;
   };
   // The steps build on each other: each one starts from the tables, pages and helper that the
   // steps before it left, so their order matters. For example { 6, 1 } moves to page 26h, which
   // is not stored, and has no value from then on until fill() puts it back on page 25h.
   Step const steps[] = {
      { "first poll", [] {} },
      { "the same bytes", [] {} },
      { "new samples", newSamples },
      { "the same bytes, another helper", newHelper },
      { "new samples, another helper", [ & ] {
           newSamples();
           newHelper();
        } },
      { "a record replaced, then another helper", [ & ] {
           // The bytes behind this parameter have not changed, but its record now claims to be
           // decoded with 9.0. The poll has to write the real value over it, which a helper that
           // skips unchanged samples without looking at the record would not do.
           dom().domInfoIs( Key{ 5, 0 }, Xcvr::CmisEnhancedDomInfo{ true, false, 0, true, 9.0 } );
           newHelper();
        } },
      { "a parameter moved to another page", [ & ] { param( Key{ 5, 0 }, 0x25, 150 ); } },
      { "a parameter moved off the kept pages", [ & ] { param( Key{ 6, 1 }, 0x26, 150 ); } },
      { "a record replaced", [ & ] {
           // The same trap with the helper kept: the sample is the one it decoded in the poll
           // before, and the 7.0 put into the record must still give way to the decoded value.
           dom().domInfoIs( Key{ 21, 2 }, Xcvr::CmisEnhancedDomInfo{ true, false, 0, true, 7.0 } );
        } },
      { "a record dropped", [ & ] { dom().domInfoDel( Key{ 12, 0 } ); } },
      { "a parameter added", [ & ] { param( Key{ 7, 0 }, 0xFFFF, 40 ); } },
      { "a parameter removed", [ & ] { dom().domConfigDel( Key{ 5, 0 } ); } },
      { "the set-up run again", [ & ] { fill(); } },
      { "the tables made anew", [ & ] {
           // Deleting the entity and making it again leaves the helper's earlier view of the
           // tables behind. dom() looks the entity up on each call, so fill() writes into the new
           // one, and the poll must do its work there too.
           xcvrStatus->enhancedDomDel();
           xcvrStatus->enhancedDomIs( "Ethernet1" );
           fill();
        } },
      { "the tables made anew, then another helper", [ & ] {
           xcvrStatus->enhancedDomDel();
           xcvrStatus->enhancedDomIs( "Ethernet1" );
           fill();
           newSamples();
           newHelper();
        } },
   };
   for ( auto const & step : steps ) {
      SCOPED_TRACE( step.what );
      step.change();
      // The snapshot is taken after the change and before the poll, so a difference found below
      // was made by the poll alone. It is a copy by value, since the poll writes into the live
      // table.
      std::map< Key, Xcvr::CmisEnhancedDomInfo > const before( dom().domInfoMap().begin(),
                                                               dom().domInfoMap().end() );
      helper->enhancedDomParse();
      // Checked on its own, because the loop below walks the records and would pass over a
      // parameter whose record was not made.
      for ( auto const & [ k, c ] : dom().domConfigMap() ) EXPECT_TRUE( dom().domInfo( k ) ) << k.toString();
      for ( auto const & [ k, info ] : dom().domInfoMap() ) {
         std::string const what = k.toString();
         auto const was = before.find( k );
         auto const c = dom().domConfig( k );
         // A record can outlive its parameter: after { 5, 0 } is removed from the configurations
         // its record remains, and the poll must leave it exactly as the snapshot has it.
         if ( !c ) {
            ASSERT_NE( was, before.end() ) << what;
            EXPECT_EQ( info, was->second ) << what << ": not a parameter, not written";
            continue;
         }
         // What is expected is built from the state before the poll: the old record, or a default
         // one where there was none, with just the decoded mark and the value replaced.
         Xcvr::CmisEnhancedDomInfo want = was == before.end() ? Xcvr::CmisEnhancedDomInfo{} : was->second;
         want.decoded = true;
         want.value = decodeEnhancedDomValue( *parser, *c );
         if ( std::isnan( want.value ) ) {
            EXPECT_TRUE( std::isnan( info.value ) ) << what;
         } else {
            EXPECT_EQ( info.value, want.value ) << what;
         }
         Xcvr::CmisEnhancedDomInfo rest = info;
         // The values were compared above and are now set to 0 on both sides. NaN is not equal to
         // itself, so a record without a value would otherwise differ from its own expectation.
         rest.value = want.value = 0;
         EXPECT_EQ( rest, want ) << what << ": the rest of the record as it was";
      }
   }
}

// The table's watchers hear of a record only when a poll changes it.
TEST_F( CmisEnhancedDomParse, APollThatChangesNothingTellsNobody ) {
   // The laser temperature from the Aux2 monitor: every record has a value
   // (a record without one is never the same as before).
   decoded->aux2MonitorKindIs( Xcvr::CmisAuxMonitorKind::auxMonitorLaserTemperature );
   raw->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), Pelin::Bytes( 128, 0x05 ) );
   vdm( 1, 5, 0 );
   vdm( 2, 21, 1 );
   init();
   xcvrStatus->vdmCapabilitiesIs( { true, 1 } );
   Pelin::Bytes page24( 128, 0x11 );
   raw->memoryIs( { 0, 0x24 }, page24 );
   // Notes the key of each notification, so the test can tell how many records were reported and
   // which ones.
   struct Counter : Vyr::NotifieeConst {
      std::vector< std::string > keys;
      void onAttribute( std::string_view, std::string const & key ) override { keys.push_back( key ); }
   } watcher;
   // Attached after the tables are built, so that the records written by the set-up are not
   // counted.
   watcher.notifierIs( xcvrStatus->enhancedDom().ptr() );
   auto helper = CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs( ocsd, manager );
   helper->enhancedDomParse();
   std::size_t const first = watcher.keys.size();
   // A lower bound and not an exact number, because the laser temperature is filed in the same
   // table besides the two parameters added above. The exact count is kept and compared in the
   // next polls.
   EXPECT_GE( first, 2u ) << "both records decoded for the first time";
   helper->enhancedDomParse();
   EXPECT_EQ( watcher.keys.size(), first ) << "the same bytes: nothing to tell";
   // The second parameter's sample changes; only its record is told.
   auto const c = *dom().domConfig( Key{ 21, 1 } );
   // Index of the sample's first byte within the upper half. With 0x22 there and the fill value
   // 0x11 after it the sample becomes 0x2211, while the rest of the page, with the other
   // parameter's sample, keeps its bytes.
   std::size_t const at = c.regAddr().addr() - 128u;
   page24[ at ] = 0x22;
   raw->memoryIs( { 0, 0x24 }, page24 );
   helper->enhancedDomParse();
   ASSERT_EQ( watcher.keys.size(), first + 1 );
   EXPECT_EQ( watcher.keys.back(), Vyr::keyToString( Key{ 21, 1 } ) );
   EXPECT_EQ( dom().domInfo( Key{ 21, 1 } )->value,
              Vyr::ptrCast< Xcvr::CmisEepromParser >( manager->eepromParser() )
                 ->decodeVdmParamValue16b( 21, static_cast< std::uint16_t >( 0x22 << 8 | 0x11 ) ) );
   watcher.notifierIs( nullptr );
}

TEST_F( CmisEnhancedDomParse, TuningAndCoherentStatisticsPerLineSideChannel ) {
   xcvrStatus->capabilitiesIs( { 8, true, 2 } );
   xcvrStatus->opticalDetectIs( 2 );
   // Entries are made for all eight channels, also for those beyond the line side, so that the
   // checks below can show that the extra ones stay at their defaults.
   for ( Xcvr::LaneId c = 0; c < 8; ++c ) {
      xcvrStatus->cmisFrequencyTuningStatsIs( c, {} );
      xcvrStatus->cmisCoherentMediaStatsIs( c, {} );
   }
   Pelin::Bytes page33( 128, 0 );
   page33[ 0 ] = 0x20;  // channel 0 Tx media: loss of alignment
   // Page 33h holds eight bytes per channel, and the fourth of them carries the FEC flags, so
   // index 8 + 3 belongs to channel 1 and its bit 0 is the detected degrade.
   page33[ 8 + 3 ] = 0x01;  // channel 1 FEC: detected degrade
   raw->memoryIs( { 0, 0x33 }, page33 );
   Pelin::Bytes page30( 128, 0 );
   page30[ 1 ] = 0x02;  // channel 1: excessive-degrade alarm enabled
   raw->memoryIs( { 0, 0x30 }, page30 );
   Pelin::Bytes page12( 128, 0 );
   page12[ 222 - 128 ] = 0x02;  // channel 0 current: tuning in progress
   // Address 230 is index 102, and one more is channel 1. The value 0x05 has bits 0 and 2 set,
   // which are tuning complete and invalid channel; the wavelength-unlocked bit 1 stays clear and
   // is checked as false below.
   page12[ 230 - 128 + 1 ] = 0x05;  // channel 1 latched: invalid channel, tuning complete
   raw->memoryIs( { 0, 0x12 }, page12 );
   std::vector< std::string > updated;
   CmisEnhancedDomParseHelper::fecDegradeAlarmUpdater() =
      [ & ]( Vyr::Ptr< OsfpCommonSmData > const &, Quilo::IntfId const & i ) {
         updated.push_back( i.toString() );
      };
   auto helper = CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs( ocsd, manager );
   // Moves the clock away from its start, so that a lastChange of 5.0 can only come from this poll
   // and not from a default of zero.
   loop.runFor( 5 );
   helper->enhancedDomParse();

   auto const c0 = *xcvrStatus->cmisCoherentMediaStats( 0 );
   EXPECT_TRUE( c0.txLossOfAlignment.state );
   EXPECT_EQ( c0.txLossOfAlignment.lastChange, 5.0 );
   EXPECT_FALSE( c0.fecDetectedDegrade.state );
   EXPECT_TRUE( xcvrStatus->cmisCoherentMediaStats( 1 )->fecDetectedDegrade.state );
   EXPECT_EQ( xcvrStatus->cmisCoherentMediaStats( 2 ), Xcvr::CmisCoherentMediaStatsEnt{} )
      << "beyond the line-side channels nothing is fed";
   EXPECT_EQ( updated, std::vector< std::string >{ "Ethernet1/1" } ) << "once, for lane 0";
   auto const c1 = *xcvrStatus->cmisCoherentMediaStats( 1 );
   EXPECT_TRUE( c1.fecExcessiveDegradeEnabled.state );
   EXPECT_FALSE( c1.fecDetectedDegradeEnabled.state );
   EXPECT_FALSE( c0.fecExcessiveDegradeEnabled.state );
   auto const t0 = *xcvrStatus->cmisFrequencyTuningStats( 0 );
   EXPECT_TRUE( t0.tuningInProgress.state );
   EXPECT_FALSE( t0.tuningComplete.state );
   auto const t1 = *xcvrStatus->cmisFrequencyTuningStats( 1 );
   EXPECT_TRUE( t1.tuningComplete.state );
   EXPECT_TRUE( t1.invalidChannel.state );
   EXPECT_FALSE( t1.tuningInProgress.state );
   EXPECT_FALSE( t1.wavelengthUnlocked.state );
   EXPECT_EQ( t1.invalidChannel.lastChange, 5.0 );

   // The same flags later: every statistic stays as it was.
   loop.runFor( 5 );
   helper->enhancedDomParse();
   for ( Xcvr::LaneId c = 0; c < 8; ++c ) {
      SCOPED_TRACE( int( c ) );
      // The clock has moved on by another five seconds, so a poll that stamps a condition without
      // a change of state would show up in lastChange, which the whole-entry comparison covers.
      EXPECT_EQ( *xcvrStatus->cmisCoherentMediaStats( c ), c == 0 ? c0 : c == 1 ? c1 : Xcvr::CmisCoherentMediaStatsEnt{} );
      EXPECT_EQ( *xcvrStatus->cmisFrequencyTuningStats( c ), c == 0 ? t0 : c == 1 ? t1 : Xcvr::CmisFrequencyTuningStatsEnt{} );
   }

   // A channel the decoded flags lack reads as false, also after true.
   raw->memoryDel( { 0, 0x33 } );
   // With page 33h gone there are no flags for channel 0. Its alignment condition falls back to
   // false, and the count stays at 1: it holds the one rise of the first poll, and clearing adds
   // nothing to it.
   helper->enhancedDomParse();
   auto const after = *xcvrStatus->cmisCoherentMediaStats( 0 );
   EXPECT_FALSE( after.txLossOfAlignment.state );
   EXPECT_EQ( after.txLossOfAlignment.count, 1u );
}

// Each tuning and coherent condition follows its own flag bit of its own
// channel: with one bit set, that condition alone reads true, on that
// channel alone.
TEST_F( CmisEnhancedDomParse, EachConditionFollowsItsOwnFlagBit ) {
   xcvrStatus->capabilitiesIs( { 8, true, 2 } );
   xcvrStatus->opticalDetectIs( 2 );
   CmisEnhancedDomParseHelper::fecDegradeAlarmUpdater() = []( Vyr::Ptr< OsfpCommonSmData > const &,
                                                              Quilo::IntfId const & ) {};
   using T = Xcvr::CmisFrequencyTuningStatsEnt;
   using M = Xcvr::CmisCoherentMediaStatsEnt;
   // One of the two member pointers is set in each entry and the other is null. That tells the
   // checking loop which of the two statistics entries of a channel to look into.
   struct Named {
      char const * name;
      Zumb::ConditionStat T::*tuning;
      Zumb::ConditionStat M::*media;
   };
   std::vector< Named > const conditions{
      { "tuningInProgress", &T::tuningInProgress, nullptr },
      { "wavelengthUnlocked", &T::wavelengthUnlocked, nullptr },
      { "tuningComplete", &T::tuningComplete, nullptr },
      { "tuningNotAccepted", &T::tuningNotAccepted, nullptr },
      { "invalidChannel", &T::invalidChannel, nullptr },
      { "txLossOfAlignment", nullptr, &M::txLossOfAlignment },
      { "txOutOfAlignment", nullptr, &M::txOutOfAlignment },
      { "txCmuLossOfLock", nullptr, &M::txCmuLossOfLock },
      { "txRefClkLossOfLock", nullptr, &M::txRefClkLossOfLock },
      { "txDeskewLossOfLock", nullptr, &M::txDeskewLossOfLock },
      { "txFifoErr", nullptr, &M::txFifoErr },
      { "rxDemodulationLossOfLock", nullptr, &M::rxDemodulationLossOfLock },
      { "rxChrDispCompensationLossOfLock", nullptr, &M::rxChrDispCompensationLossOfLock },
      { "rxLossOfAlignment", nullptr, &M::rxLossOfAlignment },
      { "rxOutOfAlignment", nullptr, &M::rxOutOfAlignment },
      { "rxDeskewLossOfLock", nullptr, &M::rxDeskewLossOfLock },
      { "rxFifoErr", nullptr, &M::rxFifoErr },
      { "remoteDegrade", nullptr, &M::remoteDegrade },
      { "localDegrade", nullptr, &M::localDegrade },
      { "remotePhyFault", nullptr, &M::remotePhyFault },
      { "fecExcessiveDegrade", nullptr, &M::fecExcessiveDegrade },
      { "fecDetectedDegrade", nullptr, &M::fecDetectedDegrade },
      { "fecExcessiveDegradeEnabled", nullptr, &M::fecExcessiveDegradeEnabled },
      { "fecDetectedDegradeEnabled", nullptr, &M::fecDetectedDegradeEnabled },
   };
   // Channel 1's flag of each: page, byte (of the upper half) and bit.
   struct Case {
      char const * condition;
      std::uint16_t page;
      unsigned byte;
      unsigned bit;
   };
   // Channel 1 is used because its flags lie a step away from the start of the block: one byte
   // further on pages 12h and 30h, eight on page 33h. On channel 0 the step is multiplied by zero,
   // and a wrong one would go unnoticed.
   Xcvr::ChannelId const c = 1;
   Case const cases[] = {
      { "tuningInProgress", 0x12, 222 + c, 1 },   { "wavelengthUnlocked", 0x12, 230 + c, 1 },
      { "tuningComplete", 0x12, 230 + c, 0 },     { "tuningNotAccepted", 0x12, 230 + c, 3 },
      { "invalidChannel", 0x12, 230 + c, 2 },     { "txLossOfAlignment", 0x33, 128 + 8 * c, 5 },
      { "txOutOfAlignment", 0x33, 128 + 8 * c, 4 }, { "txCmuLossOfLock", 0x33, 128 + 8 * c, 3 },
      { "txRefClkLossOfLock", 0x33, 128 + 8 * c, 2 }, { "txDeskewLossOfLock", 0x33, 128 + 8 * c, 1 },
      { "txFifoErr", 0x33, 128 + 8 * c, 0 },      { "rxDemodulationLossOfLock", 0x33, 129 + 8 * c, 5 },
      { "rxChrDispCompensationLossOfLock", 0x33, 129 + 8 * c, 4 },
      { "rxLossOfAlignment", 0x33, 129 + 8 * c, 3 }, { "rxOutOfAlignment", 0x33, 129 + 8 * c, 2 },
      { "rxDeskewLossOfLock", 0x33, 129 + 8 * c, 1 }, { "rxFifoErr", 0x33, 129 + 8 * c, 0 },
      { "remoteDegrade", 0x33, 130 + 8 * c, 2 },  { "localDegrade", 0x33, 130 + 8 * c, 1 },
      { "remotePhyFault", 0x33, 130 + 8 * c, 0 }, { "fecExcessiveDegrade", 0x33, 131 + 8 * c, 1 },
      { "fecDetectedDegrade", 0x33, 131 + 8 * c, 0 }, { "fecExcessiveDegradeEnabled", 0x30, 128 + c, 1 },
      { "fecDetectedDegradeEnabled", 0x30, 128 + c, 0 },
   };
   auto helper = CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs( ocsd, manager );
   for ( auto const & k : cases ) {
      SCOPED_TRACE( k.condition );
      // The statistics start from defaults for each row, since the helper is shared by all of them
      // and a condition left true by the row before would count as a second one.
      for ( Xcvr::ChannelId ch = 0; ch < 8; ++ch ) {
         xcvrStatus->cmisFrequencyTuningStatsIs( ch, {} );
         xcvrStatus->cmisCoherentMediaStatsIs( ch, {} );
      }
      // All three pages are written for each row, with zeros where the row has no bit, which also
      // clears the bit of the row before. For txLossOfAlignment the byte is 128 + 8 = 136, so
      // index 8 of page 33h becomes 0x20.
      for ( std::uint16_t page : { 0x12, 0x30, 0x33 } ) {
         Pelin::Bytes bytes( 128, 0 );
         if ( page == k.page ) bytes[ k.byte - 128 ] = static_cast< std::uint8_t >( 1u << k.bit );
         raw->memoryIs( { 0, page }, bytes );
      }
      helper->enhancedDomParse();
      for ( Xcvr::ChannelId ch = 0; ch < 8; ++ch ) {
         auto const t = *xcvrStatus->cmisFrequencyTuningStats( ch );
         auto const m = *xcvrStatus->cmisCoherentMediaStats( ch );
         for ( auto const & n : conditions ) {
            bool const state = n.tuning ? ( t.*n.tuning ).state : ( m.*n.media ).state;
            // Each condition of each channel is compared, so the one expected to be true is found
            // and the others, on channel 1 as well as on the other seven, are shown to be false.
            EXPECT_EQ( state, ch == c && std::string( n.name ) == k.condition )
               << n.name << " of channel " << int( ch );
         }
      }
   }
}

// ---------------------------------------------------------------- diagnostics

using CmisDiagAccess = CmisDiagFixture;

TEST_F( CmisDiagAccess, PagedAndRawAccessesOnPagedAndFlatMemory ) {
   // The expected traffic shows when a page select goes out. A paged read writes page and bank
   // first, except on flat memory, where the read stands alone. A paged write selects on flat
   // memory too, and the raw write goes out without a select. The page byte at 127 is queued ahead
   // of the bank byte at 126.
   struct Case {
      bool flat;
      std::function< DiagAccessResult( OsfpDiagSm & ) > call;
      std::vector< std::string > expected;
   } const cases[] = {
      { false, []( OsfpDiagSm & d ) { return d.doRead( 0, 0x10, 0x80 ); },
        { "W127:16", "W126:0", "R128:1" } },
      { true, []( OsfpDiagSm & d ) { return d.doRead( 0, 0x10, 0x80 ); }, { "R128:1" } },
      { true, []( OsfpDiagSm & d ) { return d.doWrite( 1, 2, 0x90, 7 ); },
        { "W127:2", "W126:1", "W144:7" } },
      { false, []( OsfpDiagSm & d ) { return d.doRawWrite( 0x90, 7 ); }, { "W144:7" } },
   };
   for ( auto const & c : cases ) {
      xcvrStatus->flatMemoryIs( c.flat );
      auto & ctl = start();
      ctl.enterDiag();
      // queued means that the request was accepted, not that it succeeded; the outcome is known
      // after the loop has run and is read from the request's status.
      ASSERT_EQ( c.call( diag() ), DiagAccessResult::queued );
      loop.runFor( 1 );
      ASSERT_EQ( ubok->transactions.size(), 1u ) << "select and access in one request";
      EXPECT_EQ( wire( ubok->transactions[ 0 ] ), c.expected );
      EXPECT_EQ( diag().smbusRequest()->status(), UbokRequest::statusSuccess );
      ctl.exitDiag();
   }
}

TEST_F( CmisDiagAccess, EmptyBlockWritesAreRefusedBeforeTheBus ) {
   auto & c = start();
   c.enterDiag();
   EXPECT_EQ( diag().doRawBlockWrite( 0x80, 1, {} ), DiagAccessResult::emptyData );
   EXPECT_EQ( diag().doRawBlockMultibyteWrite( 0x80, 1, {}, 2 ), DiagAccessResult::emptyData );
   auto & reg = Vyr::TypeRegistry::instance();
   // Through the registry the data is a string of hex digits and the result comes back as the name
   // of the enumerator. An empty string is empty data and gets the same refusal as the direct
   // call, whereas "0g" is not hex, and 256 does not fit an offset of one byte; both of these
   // throw before the method does its work.
   auto const r = reg.invoke( diag(), "doRawBlockWrite",
                              Vyr::Args( { std::int64_t( 0x80 ), std::int64_t( 1 ), std::string() } ) );
   ASSERT_TRUE( r );
   EXPECT_EQ( std::get< std::string >( *r ), "emptyData" );
   EXPECT_THROW( reg.invoke( diag(), "doRawBlockWrite",
                             Vyr::Args( { std::int64_t( 0x80 ), std::int64_t( 1 ), std::string( "0g" ) } ) ),
                 Vyr::Args::ArgError );
   EXPECT_THROW( reg.invoke( diag(), "doRawRead", Vyr::Args( { std::int64_t( 256 ) } ) ),
                 Vyr::Args::ArgError );
   // Transactions may be submitted from the event loop, so it is run once before the test
   // concludes that the refused calls sent nothing.
   loop.runFor( 1 );
   EXPECT_TRUE( ubok->transactions.empty() );
   EXPECT_EQ( diag().doRawBlockWrite( 0x80, 1, { 1, 2 } ), DiagAccessResult::queued );
   loop.runFor( 1 );
   EXPECT_EQ( wire( ubok->transactions.at( 0 ) ), std::vector< std::string >{ "W128:2" } );
}

TEST_F( CmisDiagAccess, WriteDelayIsCutToOneOfThreeValues ) {
   // Asked for and applied delay. A request between two of the values is cut to the lower one, so
   // 0.03 gives 0.01; anything from 0.05 up gives 0.05 in these rows, and even 0.0 still gives the
   // smallest, 0.001.
   std::pair< double, double > const cases[] = { { 1.0, 0.05 },   { 0.05, 0.05 },  { 0.03, 0.01 },
                                                 { 0.01, 0.01 },  { 0.005, 0.001 }, { 0.0, 0.001 } };
   auto & c = start();
   c.enterDiag();
   for ( auto [ asked, got ] : cases ) {
      diag().setOverrideWriteDelay( asked );
      EXPECT_EQ( diag().smbusRequest()->writeDelay(), got ) << asked;
   }
   // The temperature poller has a request of its own, and the override for diagnostic accesses
   // leaves its delay alone.
   EXPECT_EQ( diag().tempPollingSmbusRequest()->writeDelay(), 0.0 );
}

TEST_F( CmisDiagAccess, ReflectionReachesTheControllerAndTheMachine ) {
   auto & c = start();
   auto & reg = Vyr::TypeRegistry::instance();
   EXPECT_TRUE( reg.invoke( c, "exitDiag", {} ) ) << "nothing to leave: no harm";
   ASSERT_TRUE( reg.invoke( c, "enterDiag", {} ) );
   auto const sm = reg.invoke( c, "diagSm", {} );
   ASSERT_TRUE( sm );
   // The registry hands the machine out as a generic pointer inside a variant. sm keeps that
   // variant alive for as long as the raw pointer is used, and the comparison below shows that it
   // is the controller's own machine and not another object.
   auto * d = std::get< Vyr::Ptr< Vyr::PtrInterface > >( *sm ).ptr();
   ASSERT_EQ( d, c.diagSm().ptr() );
   ASSERT_TRUE( reg.invoke( *d, "doRawRead", Vyr::Args( { std::int64_t( 3 ) } ) ) );
   loop.runFor( 1 );
   // The fake bus answers offset 3 with the byte 3, so the value proves that the reply reached the
   // machine's buffer.
   EXPECT_EQ( std::get< std::int64_t >( *reg.invoke( *d, "buf", {} ) ), 3 );
   reg.invoke( c, "exitDiag", {} );
   EXPECT_EQ( c.activeSm()->type(), OsfpOperSmType::monitorSm );
}

using CmisDiagMode = CmisDiagFixture;

// One reason for the poller to start or stay away: prepare changes the slot before the controller
// starts, and skipTrace is the message expected when polling is skipped. A null skipTrace means
// that the poller must be there.
struct PollerCase {
   char const * name;
   std::function< void( CmisDiagFixture & ) > prepare;
   char const * skipTrace;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages in place of the raw bytes of the structure.
void PrintTo( PollerCase const & c, std::ostream * os ) { *os << c.name; }

class CmisDiagPoller : public CmisDiagFixture, public ::testing::WithParamInterface< PollerCase > {};

TEST_P( CmisDiagPoller, StartsOnlyWhenEveryCheckPasses ) {
   auto const & c = GetParam();
   c.prepare( *this );
   // Captured traces are dropped before the controller starts, so the count of one below refers to
   // this attempt alone.
   Vyr::TraceSink::instance().clearCaptured();
   auto & ctl = start();
   ctl.enterDiagPlus();
   EXPECT_EQ( bool( diag().tempPollingSm() ), c.skipTrace == nullptr );
   if ( c.skipTrace ) {
      EXPECT_EQ( traced( c.skipTrace ), 1u );
   }
   ctl.exitDiag();
}

INSTANTIATE_TEST_SUITE_P(
   Checks, CmisDiagPoller,
   ::testing::Values(
      PollerCase{ "AllPass", []( CmisDiagFixture & ) {}, nullptr },
      PollerCase{ "Adapter", []( CmisDiagFixture & f ) { f.xcvrStatus->adapterPresentIs( true ); },
                  "adapter present, skip temperature polling" },
      PollerCase{ "FlatMemory", []( CmisDiagFixture & f ) { f.xcvrStatus->flatMemoryIs( true ); },
                  "flat memory or not optical" },
      PollerCase{ "Absent",
                  []( CmisDiagFixture & f ) {
                     // Here the two sources of presence disagree: the status says that the module
                     // is absent while the other one still reports true, and the trace names both.
                     f.xcvrStatus->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
                  },
                  "VMQ presence:true Lodestore presence:xcvrNotPresent" } ),
   VantrelTest::caseName< PollerCase > );

TEST_F( CmisDiagMode, DiagAndDiagPlusSwitchPollingAndPresenceEndsOnlyPolledDiagnostics ) {
   auto & c = start();
   c.enterDiag();
   EXPECT_FALSE( diag().tempPollingSm() );
   c.operIs( Op::modulePresenceChange, true );
   c.maybeTriggerEvent();
   EXPECT_TRUE( c.diagSm() ) << "plain diag ignores a presence change";
   // The request has to be withdrawn by hand, since plain diagnostics left it pending. Still set,
   // it would be waiting when polled diagnostics begin, and there a presence change ends the
   // session.
   c.operDel( Op::modulePresenceChange );
   c.enterDiagPlus();
   ASSERT_TRUE( diag().tempPollingSm() );
   EXPECT_FALSE( c.hasOper( Op::diagPlus ) );
   // Kept for its address alone, to show that the second diagPlus leaves the same poller in place
   // and does not make a new one.
   auto * poller = diag().tempPollingSm().ptr();
   c.enterDiagPlus();
   EXPECT_EQ( diag().tempPollingSm().ptr(), poller ) << "a second diagPlus changes nothing";
   c.enterDiag();
   EXPECT_FALSE( diag().tempPollingSm() );
   c.enterDiagPlus();
   ASSERT_TRUE( diag().tempPollingSm() );
   diag().doRawRead( 0 );
   // Holds a reference of its own, because the machine goes away with the presence change while
   // the state of its request is still to be checked. The loop is not run after the read, so the
   // request is in flight at that moment.
   auto const diagRequest = diag().smbusRequest();
   c.operIs( Op::modulePresenceChange, true );
   c.maybeTriggerEvent();
   EXPECT_FALSE( c.diagSm() ) << "a presence change ends polled diagnostics";
   EXPECT_EQ( diagRequest->state(), UbokRequest::completed ) << "the raw access is abandoned";
   EXPECT_NE( diagRequest->status(), UbokRequest::statusSuccess );
}

TEST_F( CmisDiagMode, ExitForgetsThePagingShadow ) {
   auto & c = start();
   c.enterDiag();
   diag().doRead( 0, 0x10, 0x80 );
   loop.runFor( 1 );
   // The select is written to the bus by the read, but the shadow counts as valid only after the
   // success has been processed by the controller, so this call is needed before there is a shadow
   // to forget.
   c.processSmbusSuccess();
   ASSERT_TRUE( c.writeShadow()->bankPageValid() );
   c.exitDiag();
   EXPECT_FALSE( c.writeShadow()->bankPageValid() );
   auto req = c.newSmbusRequest( OsfpOperSmType::monitorSm );
   // Selects the very bank and page that the module was left on. With a valid shadow the writes
   // could be spared; since diagnostics may have moved the paging by raw accesses, both must be
   // sent again.
   c.qBankAndPageSel( req, 0, 0x10 );
   EXPECT_EQ( wire( req->ops() ), ( std::vector< std::string >{ "W127:16", "W126:0" } ) );
}

// ---------------------------------------------------------------- temperature polling

using CmisTempPoll = CmisDiagFixture;

TEST_F( CmisTempPoll, PeriodFromParametersWithANamedMinimum ) {
   // The period is multiplier times interval, so 2 * 1.0 gives 2.0. A product of zero, or a
   // configuration without parameters, falls back to the minimum, which keeps the timer from
   // firing without a pause.
   struct Case {
      std::uint32_t multiplier;
      double interval;
      bool withParam;
      double period;
   } const cases[] = {
      { 2, 1.0, true, 2.0 },
      { 0, 1.0, true, CmisTempPollingSm::minTempPollingPeriod },
      { 2, 1.0, false, CmisTempPollingSm::minTempPollingPeriod },
   };
   auto & c = start();
   cacheBasePages();
   for ( auto const & k : cases ) {
      param->domPollMultiplierIs( k.multiplier );
      param->modulePollIntervalIs( k.interval );
      config->paramIs( k.withParam ? param : nullptr );
      auto p = CmisTempPollingSm::CmisTempPollingSmIs( "Ethernet1", &c, xcvrStatus,
                                                        c.newSmbusRequest( OsfpOperSmType::diagSm ) );
      EXPECT_EQ( p->timeMin(), Vyr::never ) << "nothing read before start";
      EXPECT_EQ( p->tempPollingPeriod(), k.period );
      ubok->transactions.clear();
      Vyr::Seconds const t0 = loop.now();
      p->start();
      // The loop has not run since start(), so this read was submitted by the call itself and not
      // by the timer.
      EXPECT_EQ( ubok->transactions.size(), 1u ) << "the first read goes out at once";
      EXPECT_EQ( p->timeMin(), t0 + k.period );
      // Three periods and a small margin: reads go out at the start and after one, two and three
      // periods, which makes four, and the margin lets the last one complete as well.
      loop.runFor( 3 * k.period + 0.01 );
      EXPECT_EQ( ubok->transactions.size(), 4u ) << "one read per period, each completed";
      p->stop();
      p->tempPollingPeriodIs( -1.0 );
      EXPECT_EQ( p->tempPollingPeriod(), CmisTempPollingSm::minTempPollingPeriod );
   }
}

TEST_F( CmisTempPoll, PublishesVitalDomOnEveryLaneAndStopAbandonsTheRead ) {
   auto & c = start();
   cacheBasePages();
   auto p = CmisTempPollingSm::CmisTempPollingSmIs( "Ethernet1", &c, xcvrStatus,
                                                    c.newSmbusRequest( OsfpOperSmType::diagSm ) );
   loop.runFor( 7 );
   p->start();
   loop.runFor( 0.5 );
   auto const lower = *c.rawEeprom()->memory( Xcvr::CmisBankAndPage::lowerMemory() );
   // Bytes 14 to 17 were replaced by the reply, while 13 and 18 still hold the filler. The read is
   // thus merged into the cached lower memory and touches nothing around its four bytes.
   EXPECT_EQ( Pelin::Bytes( lower.begin() + 13, lower.begin() + 19 ),
              ( Pelin::Bytes{ 0xEE, 14, 15, 16, 17, 0xEE } ) );
   // Bytes 14 and 15 hold the temperature in 1/256 degree, high byte first: 14 * 256 + 15 is 3599,
   // which makes about 14.06 degrees.
   double const temperature = ( 14 * 256 + 15 ) / 256.0;
   for ( Xcvr::LaneId lane = 0; lane < 8; ++lane ) {
      auto const d = xcvrStatus->domInfo( lane );
      ASSERT_TRUE( d ) << int( lane );
      EXPECT_DOUBLE_EQ( d->temperature, temperature );
      EXPECT_EQ( d->updateTime, 7.0 );
   }
   EXPECT_EQ( xcvrStatus->lastDomUpdateTime(), 7.0 );

   // In flight when stopped: abandoned, and nothing more goes out.
   p->start();
   ASSERT_EQ( p->smbusRequest()->state(), UbokRequest::started );
   p->stop();
   // The fake bus still delivers its reply to the abandoned request during this time. The update
   // time must stay at 7.0, and the two transactions are the completed read and the abandoned one,
   // so no timer is left running.
   loop.runFor( 10 );
   EXPECT_EQ( ubok->transactions.size(), 2u );
   EXPECT_EQ( xcvrStatus->lastDomUpdateTime(), 7.0 );

   // Without the cached lower memory there is nothing to decode into.
   c.rawEeprom()->memoryDelAll();
   p->start();
   loop.runFor( 0.5 );
   EXPECT_EQ( xcvrStatus->domInfo( 0 )->updateTime, 7.0 );
}

// ---------------------------------------------------------------- EEPROM dump

using CmisDump = CmisDiagFixture;

TEST_F( CmisDump, FlatModuleDumpsTwoPagesWithoutSelect ) {
   xcvrStatus->flatMemoryIs( true );
   auto & c = start();
   loop.runFor( 3 );
   Vyr::Seconds const t0 = loop.now();
   c.operIs( Op::idpromDump, true );
   // A second operation is left pending next to the dump, so the next trigger has something to act
   // on while the dump is running.
   c.operIs( Op::config, true );
   c.maybeTriggerEvent();
   ASSERT_TRUE( c.idpromDumpSm() );
   c.maybeTriggerEvent();  // masked: never reaches the dump
   loop.runFor( 1 );
   ASSERT_EQ( ubok->transactions.size(), 2u );
   EXPECT_EQ( wire( ubok->transactions[ 0 ] ), std::vector< std::string >{ "R0:128" } );
   EXPECT_EQ( wire( ubok->transactions[ 1 ] ), std::vector< std::string >{ "R128:128" } );
   EXPECT_EQ( c.rawEeprom()->memory( Xcvr::CmisBankAndPage::lowerMemory() )->at( 5 ), 5 );
   EXPECT_EQ( c.rawEeprom()->memory( { 0xFFFF, 0 } )->at( 5 ), 133 );
   // The stamp equals the time of the request, because the fake bus completes its work without
   // letting the clock advance.
   EXPECT_EQ( xcvrStatus->idEepromDumpTimestamp(), t0 );
   EXPECT_FALSE( c.idpromDumpSm() );
   EXPECT_FALSE( c.hasOper( Op::idpromDump ) );
}

TEST_F( CmisDump, PageListFollowsWhatTheModuleSupports ) {
   xcvrStatus->opticalDetectIs( 2 );
   xcvrStatus->vdmCapabilitiesIs( { true, 2 } );
   auto & c = start();
   c.parsedEeprom()->supportedPagesIs( 0x20 );
   c.parsedEeprom()->revisionIs( 0x30 );  // CMIS 3.0: no page 13h
   // The dump machine is put together by hand and asked for its list alone, so the list can be
   // checked without reading a page.
   OsfpSubSmArgs a;
   a.oper = Op::idpromDump;
   a.kind = OsfpOperSmType::idpromDumpSm;
   a.ocsd = ocsd;
   a.ctrlSm = &c;
   a.requests.push_back( c.newSmbusRequest( a.kind ) );
   auto dump = Vyr::make< OsfpIdpromDumpSm >( a );
   dump->buildPageList();
   std::vector< std::string > got;
   for ( auto const & [ area, flag ] : dump->pagesToDump() ) {
      // Bank and page are in hex and the size is in decimal. "ffff/100" is lower memory, "ffff/0"
      // is page 00h, and "0/30:41" stands for the first 41 bytes of page 30h. The two VDM groups
      // show as pages 20h and 21h together with 24h and 25h.
      got.push_back( fmt::format( "{:x}/{:x}:{}", area.bank(), area.page(), area.size() ) );
   }
   EXPECT_EQ( got, ( std::vector< std::string >{
                      "ffff/100:128", "ffff/0:128", "ffff/1:128", "ffff/2:128", "0/10:128",
                      "0/11:128", "0/20:128", "0/21:128", "0/24:128", "0/25:128", "0/30:41",
                      "0/32:5", "0/33:6", "0/34:60", "0/35:84", "0/3a:60", "0/42:10", "0/44:9" } ) );
   // A dump masks the controller's events while it is active, and this one does not run to the end
   // where the mask would be lifted, so the test lifts it.
   c.eventNotificationMaskedIs( false );
}

TEST_F( CmisDump, PartialAreasKeepTheRestAndAFailedDumpIsAnsweredWithoutLastValidData ) {
   xcvrStatus->opticalDetectIs( 2 );
   xcvrStatus->idEepromDumpTimestampIs( 1.5 );
   auto & c = start();
   // Both stamps start at 1.5, so the end of the test can tell them apart: the dump's own stamp
   // moves to the time of the request, and the one for valid data has to stay.
   c.rawEeprom()->lastValidDataIs( 1.5 );
   c.rawEeprom()->memoryIs( { 0, 0x30 }, Pelin::Bytes( 128, 0xEE ) );
   ubok->failAt = 8;  // lower, 00h, 01h, 02h, 10h, 11h, 30h, then 32h fails
   loop.runFor( 2 );
   Vyr::Seconds const t0 = loop.now();  // the fake bus takes no time
   c.operIs( Op::idpromDump, true );
   c.maybeTriggerEvent();
   loop.runFor( 5 );
   EXPECT_EQ( ubok->transactions.size(), 8u ) << "no retry, no further pages";
   EXPECT_FALSE( c.idpromDumpSm() );
   auto const p30 = *c.rawEeprom()->memory( { 0, 0x30 } );
   ASSERT_EQ( p30.size(), 128u );
   // Index 40 is address 168, the last of the 41 bytes read, and the fake bus answers it with its
   // own address. The stored page keeps its full 128 bytes, so the short read was laid over the
   // cached page and did not replace it.
   EXPECT_EQ( p30[ 40 ], 128 + 40 );
   EXPECT_EQ( p30[ 41 ], 0xEE ) << "beyond the 41 bytes read the cached page stays";
   // Page 32h is where the transaction failed, so nothing was stored for it, while page 30h, read
   // before the failure, keeps its new bytes.
   EXPECT_FALSE( c.rawEeprom()->memory( { 0, 0x32 } ) );
   EXPECT_EQ( xcvrStatus->idEepromDumpTimestamp(), t0 ) << "an interrupted dump is answered";
   EXPECT_EQ( c.rawEeprom()->lastValidData(), 1.5 ) << "only a complete dump is valid data";
   EXPECT_EQ( traced( "Osfp page dump failed on page" ), 1u );
}

} // namespace
