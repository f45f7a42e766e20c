#include "Vantrel/status/XcvrUtil.h"

#include <gtest/gtest.h>

namespace {

TEST( XcvrUtil, SlotAndPortNamesMapBothWays ) {
   struct Case {
      char const * slot;      // given to xcvrSlotToPortName
      char const * port;      // expected, then given to portToXcvrSlotName
      char const * slotBack;  // expected
   } const cases[] = {
      { "Ethernet5", "Port5", "Ethernet5" },
      { "Ethernet3/1", "Port3/1", "Ethernet3/1" },
      { "Management1", "Management1", "Management1" },
      { "", "", "" },
      { "EthernetEthernet1", "PortPort1", "EthernetEthernet1" },
      { "ethernet5", "ethernet5", "ethernet5" },        // case-sensitive
      { "Ethernet1Port", "Port1Port", "Ethernet1Ethernet" },  // not inverse for every text
      { "EtherEthernetnet", "EtherPortnet", "EtherEthernetnet" },
   };
   for ( auto const & c : cases ) {
      EXPECT_EQ( xcvrSlotToPortName( c.slot ), c.port ) << c.slot;
      EXPECT_EQ( portToXcvrSlotName( c.port ), c.slotBack ) << c.port;
   }
   EXPECT_EQ( portToXcvrSlotName( "port7" ), "port7" );
   EXPECT_EQ( portToXcvrSlotName( "PPortort" ), "PEthernetort" );
}

TEST( XcvrUtil, CleanupStringTrimsSpacesAndTabsOnly ) {
   struct Case {
      char const * in;
      char const * out;
   } const cases[] = {
      { nullptr, "n/a" },
      { "", "n/a" },
      { "    ", "n/a" },
      { " \t \t", "n/a" },
      { "  ACME  ", "ACME" },
      { "\tACME CORP\t", "ACME CORP" },
      { "FTL410QE2C", "FTL410QE2C" },
      { "Molex Inc.      ", "Molex Inc." },
      { "\nSN1\r", "\nSN1\r" },  // other white space is content
      { " \x01 ", "\x01" },
   };
   for ( auto const & c : cases ) {
      EXPECT_EQ( cleanupString( c.in ), c.out ) << ( c.in ? c.in : "(null)" );
   }
}

} // namespace
