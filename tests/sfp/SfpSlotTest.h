// A host test around one SFP slot named "Ethernet1": its controller, status,
// run-time configuration, simulated module and controller state.
#pragma once

#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "tests/host/ImageFiles.h"

#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8472.h"
#include "sim/SfpModule.h"
#include "sim/SlotHardware.h"

#include <vector>

namespace VantrelTest {

// An SFP image's A0h text field (vendor name 20, part number 40, serial
// number 68), padded with blanks as modules pad them.
inline void sfpA0TextIs( Sim::ModuleImage & img, unsigned offset, unsigned len, std::string const & text ) {
   auto & a0 = img.lowerMutable();
   for ( unsigned i = 0; i < len; ++i ) {
      a0[ offset + i ] = static_cast< std::uint8_t >( i < text.size() ? text[ i ] : ' ' );
   }
}

// CC_BASE (byte 63, over 0-62) and CC_EXT (byte 95, over 64-94) of an SFP
// image's A0h made right after an edit.
inline void fixSfpA0Checksums( Sim::ModuleImage & img ) {
   auto & a0 = img.lowerMutable();
   unsigned base = 0, ext = 0;
   for ( unsigned i = 0; i < 63; ++i ) base += a0[ i ];
   a0[ 63 ] = static_cast< std::uint8_t >( base );
   for ( unsigned i = 64; i < 95; ++i ) ext += a0[ i ];
   a0[ 95 ] = static_cast< std::uint8_t >( ext );
}

template< class Module >
class SfpSlotTest : public HostTest {
 protected:
   static constexpr char const * slotName = "Ethernet1";
   Vyr::Ptr< Moduvar::SfpPlusCtrlSm > sfp() { return agentRoot().sfpPlusCtrlSm( slotName ); }
   Vyr::Ptr< Xcvr::SfpNewStatus > sstatus() {
      return Vyr::ptrCast< Xcvr::SfpNewStatus >( host().xcvrStatusDir()->entityPtr( slotName ) );
   }
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > rt() {
      return host().hwConfigRt()->sfpPlusControllerConfig( slotName );
   }
   Vyr::Ptr< Module > module() { return Vyr::ptrCast< Module >( host().slotHardware( slotName )->module() ); }
   Moduvar::SfpCtrlState state() { return sfp() ? sfp()->ctrlState() : Moduvar::SfpCtrlState::init; }
   // Reads of byte 110 (A2h status/control) on the bus so far.
   unsigned softPolls() {
      unsigned n = 0;
      for ( auto const & e : accel().log() ) n += !e.write && e.device == 0x51 && e.offset == 110;
      return n;
   }
   // The values written to byte 110, in order.
   Pelin::Bytes writes110() {
      Pelin::Bytes w;
      for ( auto const & e : accel().log() ) {
         if ( e.write && e.device == 0x51 && e.offset == 110 && !e.data.empty() ) w.push_back( e.data[ 0 ] );
      }
      return w;
   }
   // The module taken out, and a second later the one of image put in, with
   // three seconds for its bring-up.
   void swapIn( std::string const & image ) {
      ASSERT_TRUE( host().removeModule( slotName ) );
      host().runFor( 1.0 );
      std::string err;
      ASSERT_TRUE( host().insertModule( slotName, moduleImage( image ), &err ) ) << err;
      host().runFor( 3.0 );
   }
   // Soft TX_DISABLE held on through the bring-up and let off in monitoring:
   // byte 110 written twice, the select bit set and then clear.
   void expectSoftTxDisableOnThenOff() {
      auto const w = writes110();
      ASSERT_EQ( w.size(), 2u );
      EXPECT_TRUE( w[ 0 ] & Sim::SfpModule::softTxDisableSelect );
      EXPECT_FALSE( w[ 1 ] & Sim::SfpModule::softTxDisableSelect );
   }
};

} // namespace VantrelTest
