// QSFP bring-up edge cases through the host: a module that resets itself in
// service, a failed initial control write; the read buffers after bring-up.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436.h"
#include "sim/QsfpModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;

class QsfpIdent : public QsfpSlotTest {
 protected:
   void startWith( std::string const & image ) {
      startSlot( qsfpSlot( image ) );
   }
};

// The reset line asserted by the module itself while operating counts as a
// spontaneous reset: the module is reset and brought up again.
TEST_F( QsfpIdent, SpontaneousResetInServiceIsResetAndComesBack ) {
   startWith( exampleImage( "qsfp28-100g-sr4.hex" ) );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto hw = host().hwStatusDir()->qsfpPlusControllerStatus( "Ethernet1" );
   ASSERT_TRUE( hw );
   hw->resetStatusIs( true );
   EXPECT_EQ( state(), QsfpCtrlState::reset );
   EXPECT_EQ( qsfp()->resetCount(), 1u );
   EXPECT_EQ( qsfp()->faultCount(), 1u );
   host().runFor( 12.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->faultCount(), 0u );
}

// A failed initial control write (byte 86 all off, byte 93) is passed over:
// the bring-up waits out the second warm-up as after a good write, and the
// module is not reset for it.
TEST_F( QsfpIdent, FailedInitialWriteIsPassedOver ) {
   startWith( exampleImage( "qsfp28-100g-sr4.hex" ) );
   host().runFor( 2.0 );
   ASSERT_EQ( state(), QsfpCtrlState::warmup );
   // The readiness read goes through, the initial write after it fails.
   host().slotAccess( "Ethernet1" )->failNext( 1, 1 );
   host().runFor( 0.5 );
   EXPECT_EQ( state(), QsfpCtrlState::warmupToo );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   host().runFor( 10.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
}

// Every read buffer has its fixed size from the start; after bring-up each
// holds the module bytes its read names: the readiness read (bytes 0-6, and
// 129, 131, 142, 192 packed at the front of five), upper page 00h and the
// page 03h thresholds; the first-read registers hold the bytes of the first
// read.
TEST_F( QsfpIdent, ReadBuffersHaveTheirSizesAndHoldWhatWasRead ) {
   startWith( exampleImage( "qsfp28-100g-sr4.hex" ) );
   auto q = qsfp();
   ASSERT_TRUE( q );
   struct Want {
      char const * name;
      Vyr::Ptr< Hal::Buf > buf;
      std::uint32_t size;
   };
   std::vector< Want > const wants = {
      { "moduleInfo", q->moduleInfo(), 7 },
      { "enhancedOptions", q->enhancedOptions(), 1 },
      { "firstReadBuf", q->firstReadBuf(), 5 },
      { "eepromPage", q->eepromPage(), 128 },
      { "eepromPage20hRegion1", q->eepromPage20hRegion1(), 24 },
      { "eepromPage20hRegion4", q->eepromPage20hRegion4(), 8 },
      { "faultCause", q->faultCause(), 13 },
      { "eepromByte", q->eepromByte(), 1 },
      { "domData", q->domData(), 36 },
      { "enhancedDomData", q->enhancedDomData(), 48 },
      { "domThresholdData", q->domThresholdData(), 72 },
      { "enhancedDomThresholdData", q->enhancedDomThresholdData(), 128 },
      { "enhancedDomParamConfigData", q->enhancedDomParamConfigData(), 48 },
      { "powerClass8Buf", q->powerClass8Buf(), 1 },
      { "cableConfiguration", q->cableConfiguration(), 1 },
      { "rateSelect", q->rateSelect(), 2 },
      { "cdrControl", q->cdrControl(), 1 },
      { "alarmMasking", q->alarmMasking(), 5 },
      { "qsfpLsDataPathBuffer", q->qsfpLsDataPathBuffer(), 1 },
      { "alarmMaskingPage3", q->alarmMaskingPage3(), 4 },
   };
   for ( auto const & w : wants ) {
      SCOPED_TRACE( w.name );
      ASSERT_TRUE( w.buf );
      EXPECT_EQ( w.buf->size(), w.size );
      EXPECT_EQ( w.buf->length(), w.size );
   }
   EXPECT_EQ( q->faultCause()->data(), Pelin::Bytes( 13, 0 ) );
   EXPECT_EQ( q->alarmMasking()->data(), ( Pelin::Bytes{ 0xF0, 0x00, 0x00, 0xF0, 0xF0 } ) );
   // Sized when first used.
   EXPECT_FALSE( q->swizzlerTypeData() );
   EXPECT_FALSE( q->signalConditioningValues() );

   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto mod = qsfpModule();
   ASSERT_TRUE( mod );
   auto mem = [ &mod ]( std::uint8_t page, unsigned offset ) {
      return mod->peek( 0x50, 0, page, static_cast< std::uint8_t >( offset ) );
   };
   EXPECT_EQ( q->moduleInfo()->at( 0 ), mem( 0, 0 ) );
   EXPECT_EQ( q->moduleInfo()->at( 1 ), mem( 0, 1 ) );
   EXPECT_EQ( q->enhancedOptions()->at( 0 ), mem( 0, 221 ) );
   EXPECT_EQ( q->powerClass8Buf()->at( 0 ), mem( 0, 107 ) );
   Pelin::Bytes const first = { mem( 0, 129 ), mem( 0, 131 ), mem( 0, 142 ), mem( 0, 192 ), 0 };
   EXPECT_EQ( q->firstReadBuf()->data(), first );
   for ( unsigned i = 0; i < 128; ++i ) {
      ASSERT_EQ( q->eepromPage()->at( i ), mem( 0, 128 + i ) ) << "upper page 00h byte " << 128 + i;
   }
   for ( unsigned i = 0; i < 72; ++i ) {
      ASSERT_EQ( q->domThresholdData()->at( i ), mem( 3, 128 + i ) ) << "page 03h byte " << 128 + i;
   }
   // Rate select and CDR control in use (as read, or as wanted for the
   // lane rate), byte 113, and the interrupt masks the module was given.
   EXPECT_EQ( q->rateSelect()->length(), 2u );
   EXPECT_EQ( q->cdrControl()->length(), 1u );
   EXPECT_EQ( q->cableConfiguration()->data(), Pelin::Bytes{ mem( 0, 113 ) } );
   for ( unsigned i = 0; i < 5; ++i ) EXPECT_EQ( q->alarmMasking()->at( i ), mem( 0, 100 + i ) ) << 100 + i;
   for ( unsigned i = 0; i < 4; ++i ) EXPECT_EQ( q->alarmMaskingPage3()->at( i ), mem( 3, 242 + i ) ) << 242 + i;
   EXPECT_FALSE( q->swizzlerTypeData() );
   // The poll's signal-conditioning entries: four bytes each, then page 0.
   ASSERT_TRUE( q->signalConditioningValues() );
   auto const & sc = *q->signalConditioningValues();
   ASSERT_GE( sc.length(), 1u );
   EXPECT_EQ( sc.length() % 4, 1u );
   EXPECT_EQ( sc.at( sc.length() - 1 ), 0 );
   // The initial control write keeps the first read's bytes as registers.
   EXPECT_EQ( q->firstReadReg(), std::string( first.begin(), first.end() ) );

   // Sizing an existing buffer keeps it; taking one out leaves none.
   auto const held = q->eepromByte();
   EXPECT_EQ( q->eepromByteIs( 4 ).ptr(), held.ptr() );
   EXPECT_EQ( held->size(), 4u );
   EXPECT_EQ( q->eepromByteDel().ptr(), held.ptr() );
   EXPECT_FALSE( q->eepromByte() );
   EXPECT_EQ( q->eepromByteIs( 1 )->size(), 1u );
}

// A flat-memory module gets no initial control write; the first-read
// registers are taken when the power class is decided in operation.
TEST_F( QsfpIdent, FlatMemoryModuleKeepsItsFirstReadRegisters ) {
   startWith( moduleImage( "33-amphenol-ndaaff-c103.hex" ) );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto q = qsfp();
   ASSERT_TRUE( q->flatMem() );
   auto const & b = q->firstReadBuf()->data();
   EXPECT_EQ( b[ 1 ], module().peek( 0x50, 0, 0, 131 ) );
   EXPECT_EQ( q->firstReadReg(), std::string( b.begin(), b.end() ) );
}

} // namespace
