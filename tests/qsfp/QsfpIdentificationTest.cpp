// QSFP bring-up edge cases through the host: a module that resets itself in
// service, a failed initial control write.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436.h"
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

} // namespace
