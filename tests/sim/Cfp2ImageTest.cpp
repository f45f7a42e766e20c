// The CFP2 module image text: what it loads to, and the clear refusal of
// anything else.
#include "sim/Cfp2Module.h"

#include <gtest/gtest.h>

namespace {

TEST( Cfp2Image, ReadsWordsTextsChecksumsLockAndPowerUp ) {
   std::string err;
   auto img = Sim::Cfp2Image::parse( "# a module\n"
                                     "cfp2-image\n"
                                     "0x8000: 0011 0 ff 1234\n"
                                     "text 0x8021 4 \"AB\"  # padded\n"
                                     "checksum 0x8000\n"
                                     "lock 0x1234 0xabcd\n"
                                     "powerUp 2.5\n",
                                     "m", &err );
   ASSERT_TRUE( img ) << err;
   EXPECT_EQ( img->reg( 0x8000 ), 0x0011 );
   EXPECT_EQ( img->reg( 0x8002 ), 0x00ff );
   EXPECT_EQ( img->reg( 0x8003 ), 0x1234 );
   EXPECT_EQ( img->reg( 0x8021 ), 'A' );
   EXPECT_EQ( img->reg( 0x8024 ), ' ' );
   // Low bytes only: 0x11 + 0xff + 0x34 + 'A' + 'B' + two blanks.
   EXPECT_EQ( img->reg( 0x807F ), ( 0x11 + 0xff + 0x34 + 'A' + 'B' + 2 * ' ' ) & 0xff );
   ASSERT_TRUE( img->password );
   EXPECT_EQ( ( *img->password )[ 1 ], 0xabcd );
   EXPECT_DOUBLE_EQ( img->powerUpSeconds, 2.5 );
}

TEST( Cfp2Image, RefusesWhatItCannotRead ) {
   struct Case {
      char const * text;
      char const * error;
   } const cases[] = {
      { "", "m:0: empty CFP2 image" },
      { "0x8000: 0011\n", "m:1: not a CFP2 image (its first line is \"cfp2-image\")" },
      { "cfp2-image\n0x8000 0011\n", "m:2: unknown line \"0x8000\"" },
      { "cfp2-image\n0x18000: 0011\n", "m:2: bad register address \"0x18000:\"" },
      { "cfp2-image\n0x8000: 10000\n", "m:2: bad register word \"10000\"" },
      { "cfp2-image\n0x8000:\n", "m:2: a register line holds no word" },
      { "cfp2-image\n0xfffe: 1 2 3\n", "m:2: too many words on a line (16 at most, within 0xffff)" },
      { "cfp2-image\n0x8000: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
        "m:2: too many words on a line (16 at most, within 0xffff)" },
      { "cfp2-image\ntext 0x8021 2 \"ABC\"\n", "m:2: the text is longer than its length" },
      { "cfp2-image\ntext 0x8021 0 \"\"\n", "m:2: text takes a register, a length (1-64) and a quoted text" },
      { "cfp2-image\nchecksum 0xff90\n", "m:2: checksum takes the first register of a table" },
      { "cfp2-image\nlock 0x1234\n", "m:2: lock takes two 16-bit password words" },
      { "cfp2-image\npowerUp -1\n", "m:2: powerUp takes seconds (0 to 600)" },
      { "cfp2-image\npowerUp nan\n", "m:2: powerUp takes seconds (0 to 600)" },
      { "cfp2-image\nmmd 3\n", "m:2: only MMD 1 is modelled" },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.text );
      std::string err;
      EXPECT_FALSE( Sim::Cfp2Image::parse( c.text, "m", &err ) );
      EXPECT_EQ( err, c.error );
   }
}

} // namespace
