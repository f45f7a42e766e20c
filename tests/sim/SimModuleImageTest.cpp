/*
 * Checks how hex dumps of module memory become an image, and how bad dumps are refused. Real
 * captures are compared with an index of their identities, while generated dumps of chosen lengths
 * show how the flat length decides which memory areas are filled. A table of malformed texts fixes
 * the file, line and message of each refusal, and random damage to a real dump checks that parsing
 * ends in an image or a named error. The generated texts come from dump, whose fixed layout of two
 * header lines and 16 bytes a line is what the expected line numbers count on.
 */
#include "sim/ModuleImage.h"
#include "tests/host/SffDbIndex.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace {

std::string const dbDir = VantrelTest::sffDbDir() + "/";

// An ethtool-style dump of n bytes whose byte i is value( i ).
template< class F >
std::string dump( std::size_t n, F value, unsigned base = 0 ) {
   std::string s = "Offset\t\tValues\n------\t\t------\n";
   for ( std::size_t i = 0; i < n; i += 16 ) {
      // base moves only the printed offset; value still receives the index from 0. A page section
      // needs this, since its offsets start at 0x0080.
      s += fmt::format( "0x{:04x}:\t\t", base + i );
      for ( std::size_t j = i; j < n && j < i + 16; ++j ) {
         s += fmt::format( "{:02x}{}", value( j ), j + 1 < i + 16 && j + 1 < n ? " " : "" );
      }
      s += "\n";
   }
   return s;
}

// The step of 7 gives 256 different values in each 256-byte block, and i / 256 shifts the next
// block by one: byte 0 is 0x00 but byte 256 is 0x01. A block read from the wrong place therefore
// shows.
std::uint8_t pattern( std::size_t i ) { return static_cast< std::uint8_t >( ( i * 7 + i / 256 ) & 0xff ); }

// Offsets in the flat image at which the three 16-character identity strings begin.
struct Field {
   unsigned vendor, model, serial;
};

TEST( SimModuleImage, RealImagesLoadWithTheirIdentity ) {
   auto const rows = VantrelTest::sffDbIndex();
   ASSERT_FALSE( rows.empty() ) << dbDir;
   Field const sff8472{ 20, 40, 68 }, sff8636{ 148, 168, 196 }, cmis{ 129, 148, 166 };
   // The images the collection's README says begin with a stray byte.
   std::set< std::string > const shifted{ "13", "15", "19" };
   int count = 0;
   for ( auto const & r : rows ) {
      SCOPED_TRACE( r.file );
      std::string err;
      auto img = Sim::ModuleImage::load( dbDir + r.file, &err );
      ASSERT_TRUE( img ) << err;
      ++count;
      EXPECT_EQ( img->flatBytes(), r.bytes );
      // A form beginning with SFP takes the SFF-8472 offsets and exactly QSFP-DD the CMIS ones;
      // whatever else the index lists is read as SFF-8636.
      Field f = r.form.rfind( "SFP", 0 ) == 0 ? sff8472 : r.form == "QSFP-DD" ? cmis : sff8636;
      if ( shifted.count( r.number() ) ) {
         // Loaded as captured; what it says at the standard offsets is junk.
         EXPECT_NE( img->text( f.model, 16 ), r.model );
         continue;
      }
      EXPECT_EQ( img->text( f.vendor, 16 ), r.vendor );
      EXPECT_EQ( img->text( f.model, 16 ), r.model );
      EXPECT_EQ( img->text( f.serial, 16 ), r.serial );
   }
   // A load failure ends the test earlier, so a different count here means that the index itself
   // has gained or lost rows.
   EXPECT_EQ( count, 55 );
}

// Only the number of bytes tells the layouts apart: beyond 256 bytes, 512 in all means a second
// device address, while 640 means more upper pages.
TEST( SimModuleImage, FlatLayoutsByLength ) {
   std::string err;
   // 256: lower page and upper page 00h.
   auto a = Sim::ModuleImage::parse( dump( 256, pattern ), "a", &err );
   ASSERT_TRUE( a ) << err;
   EXPECT_EQ( a->lower()[ 5 ], pattern( 5 ) );
   ASSERT_TRUE( a->page( 0, 0 ) );
   // Pages are indexed from 0, so index 3 is module offset 128 + 3 = 131.
   EXPECT_EQ( ( *a->page( 0, 0 ) )[ 3 ], pattern( 131 ) );
   EXPECT_FALSE( a->a2() );
   EXPECT_EQ( a->pages().size(), 1u );

   // 512: SFP A0h then A2h.
   auto b = Sim::ModuleImage::parse( dump( 512, pattern ), "b", &err );
   ASSERT_TRUE( b ) << err;
   ASSERT_TRUE( b->a2() );
   EXPECT_EQ( ( *b->a2() )[ 0 ], pattern( 256 ) );
   EXPECT_EQ( ( *b->a2() )[ 255 ], pattern( 511 ) );
   EXPECT_EQ( b->byte( 255 ), pattern( 255 ) );
   EXPECT_EQ( b->pages().size(), 1u );

   // 640: lower, pages 00h to 03h.
   auto c = Sim::ModuleImage::parse( dump( 640, pattern ), "c", &err );
   ASSERT_TRUE( c ) << err;
   EXPECT_FALSE( c->a2() );
   // The arguments are offset, bank and page. Page n begins at flat byte 128 + 128 * n, so page 1
   // starts at 256 and page 3 at 512.
   EXPECT_EQ( c->byte( 128, 0, 1 ), pattern( 256 ) );
   EXPECT_EQ( c->byte( 255, 0, 2 ), pattern( 511 ) );
   EXPECT_EQ( c->byte( 128, 0, 3 ), pattern( 512 ) );
   EXPECT_EQ( c->byte( 255, 0, 3 ), pattern( 639 ) );

   // Short capture ending in a short line: the rest reads 0x00.
   auto d = Sim::ModuleImage::parse( dump( 100, []( std::size_t ) { return 0xab; } ), "d", &err );
   ASSERT_TRUE( d ) << err;
   EXPECT_EQ( d->flatBytes(), 100u );
   EXPECT_EQ( d->lower()[ 99 ], 0xab );
   EXPECT_EQ( d->lower()[ 100 ], 0x00 );
   EXPECT_EQ( d->byte( 200 ), 0x00 );
   // byte() still answers 0x00 at offset 200 although the page does not exist; only page() shows
   // the difference.
   EXPECT_FALSE( d->page( 0, 0 ) );
}

TEST( SimModuleImage, PageSectionsFillUpperPages ) {
   // The first section names bank 1, the second no bank, which means bank 0. The second also has
   // CRLF line ends, a decimal page number and only two bytes. In the first, the last byte has i =
   // 127, so it is 0x40 + 127 % 16 = 0x4f.
   std::string text = dump( 256, pattern ) + "\n# CMIS pages\nbank 1 page 0x11\n" +
                      dump( 128, []( std::size_t i ) { return 0x40 + i % 16; }, 0x80 ) +
                      "page 3\r\n" + "0x0080: 01 02\r\n";
   std::string err;
   auto img = Sim::ModuleImage::parse( text, "cmis", &err );
   ASSERT_TRUE( img ) << err;
   EXPECT_EQ( img->byte( 128, 1, 0x11 ), 0x40 );
   EXPECT_EQ( img->byte( 255, 1, 0x11 ), 0x4f );
   EXPECT_EQ( img->byte( 129, 0, 3 ), 0x02 );
   EXPECT_EQ( img->byte( 130, 0, 3 ), 0x00 );  // a page section may stop early
   EXPECT_EQ( img->byte( 128, 0, 0 ), pattern( 128 ) );
   // Page 11h was given for bank 1 alone, so bank 0 must not have it.
   EXPECT_FALSE( img->page( 0, 0x11 ) );
}

TEST( SimModuleImage, MalformedTextIsRefusedWithFileAndLine ) {
   std::string const head = "Offset\t\tValues\n------\t\t------\n";  // lines 1-2
   std::string const line0 = "0x0000:\t\t00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n";
   std::string const line1 = "0x0010:\t\t00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n";
   struct Case {
      char const * what;
      std::string text;
      // Counted from 1, as it appears in the message.
      int line;
      char const * message;
   };
   std::vector< Case > const cases = {
      { "empty", "", 1, "no module data" },
      { "headers only", head, 3, "no module data" },
      { "non-hex byte", head + "0x0000:\t\t03 0g 00\n", 3, "\"0g\" is not a hex byte" },
      { "one-digit byte", head + "0x0000:\t\t03 4 00\n", 3, "\"4\" is not a hex byte" },
      { "gap in offsets", head + line0 + "0x0020:\t\t00\n", 4, "out of order: expected 0x0010" },
      { "offset going back", head + line0 + line0, 4, "out of order" },
      { "not starting at 0", head + line1, 3, "out of order: expected 0x0000" },
      { "short line mid-dump", head + "0x0000:\t\t00 01 02\n" + line1, 3,
        "truncated line: 3 bytes" },
      { "no bytes", head + line0 + "0x0010:\n", 4, "truncated line: no bytes" },
      { "missing colon", head + "0x0000 00 01\n", 3, "expected ':'" },
      { "17 bytes", head + "0x0000:\t\t00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10\n", 3,
        "too many bytes: a line holds at most 16" },
      { "over 640 bytes", dump( 656, pattern ), 43, "too many bytes: a flat dump holds at most 640" },
      { "unknown line", head + line0 + "hello world\n", 4, "unrecognised line \"hello world\"" },
      { "binary junk", head + std::string( "\x01\xff\0zz", 5 ), 3, "unrecognised line" },
      { "A2h page 00h again after SFP A0h/A2h", dump( 512, pattern ) + "page 0\n", 35, "given twice" },
      { "bad page header", dump( 256, pattern ) + "bank 1\n", 19, "expected a page header" },
      { "page out of range", dump( 256, pattern ) + "page 0x100\n", 19, "numbers from 0 to 255" },
      { "bank not a number", dump( 256, pattern ) + "bank x page 1\n", 19, "numbers from 0 to 255" },
      { "page 00h given twice", dump( 256, pattern ) + "page 0\n", 19, "bank 0 page 0x00 is given twice" },
      { "page 03h of a 640-byte dump again", dump( 640, pattern ) + "bank 0 page 3\n", 43,
        "given twice" },
      { "page line off a 16-byte boundary", dump( 256, pattern ) + "page 0x11\n0x0088: 00\n", 20,
        "multiple of 16 from 0x0080" },
      { "lower offset in a page section", dump( 256, pattern ) + "page 0x11\n0x0000: 00\n", 20,
        "multiple of 16" },
      { "page section out of order", dump( 256, pattern ) + "page 0x11\n0x0090: 00\n", 20,
        "out of order: expected 0x0080" },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      std::string err;
      auto img = Sim::ModuleImage::parse( c.text, "bad.hex", &err );
      EXPECT_FALSE( img );
      std::string const prefix = "bad.hex:" + std::to_string( c.line ) + ": ";
      EXPECT_EQ( err.substr( 0, prefix.size() ), prefix ) << err;
      EXPECT_NE( err.find( c.message ), std::string::npos ) << err;
   }
}

TEST( SimModuleImage, LoadReportsUnreadableFiles ) {
   std::string err;
   EXPECT_FALSE( Sim::ModuleImage::load( dbDir + "no-such.hex", &err ) );
   EXPECT_NE( err.find( "no-such.hex: cannot open" ), std::string::npos ) << err;
   EXPECT_FALSE( Sim::ModuleImage::load( dbDir, &err ) );  // a directory
   // For a directory only some explanation is required; its wording is left open.
   EXPECT_FALSE( err.empty() );
}

// Damaged real dumps: whatever the damage, the answer is an image or a
// refusal naming the file, never a crash (run under the sanitizers).
TEST( SimModuleImage, DamagedDumpsNeverCrash ) {
   std::ifstream in( dbDir + "53-amphenol-ndyyyf-0001.hex" );
   std::stringstream ss;
   ss << in.rdbuf();
   std::string const good = ss.str();
   ASSERT_FALSE( good.empty() );
   // A fixed seed repeats the same damage on every run. The raw generator output is used with %,
   // as the standard fixes the output of mt19937 but not that of its distributions.
   std::mt19937 rng( 1234 );
   // Mostly characters that dumps themselves use, so that many edits get past the first checks.
   // The - 1 in the draws below leaves out the terminating zero.
   char const alphabet[] = "0123456789abcdefxX: \t\n\r-#pagebnk\xff";
   int refused = 0;
   for ( int i = 0; i < 3000; ++i ) {
      std::string t = good;
      // One to four edits, each working on the result of the one before.
      int edits = 1 + static_cast< int >( rng() % 4 );
      for ( int e = 0; e < edits; ++e ) {
         std::size_t pos = rng() % t.size();
         switch ( rng() % 3 ) {
         case 0: t[ pos ] = alphabet[ rng() % ( sizeof( alphabet ) - 1 ) ]; break;
         // Removes 1 to 40 characters; erase stops at the end of the string if fewer remain.
         case 1: t.erase( pos, 1 + rng() % 40 ); break;
         default: t.insert( pos, 1, alphabet[ rng() % ( sizeof( alphabet ) - 1 ) ] ); break;
         }
         // The next edit takes a remainder by t.size(), which must not be 0.
         if ( t.empty() ) t = "x";
      }
      std::string err;
      auto img = Sim::ModuleImage::parse( t, "fuzz.hex", &err );
      if ( !img ) {
         ++refused;
         EXPECT_EQ( err.rfind( "fuzz.hex:", 0 ), 0u ) << err;
      }
   }
   // Guards against a parser that accepts nearly everything, with which the check of the error
   // text above would hardly run.
   EXPECT_GT( refused, 1000 );
}

} // namespace
