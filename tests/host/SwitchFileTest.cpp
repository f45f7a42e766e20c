// The host as a user meets it: the switch file read strictly, events checked
// when the file loads, the command line, and the status it prints.
#include "HostFixture.h"

#include "host/TuningExceptionReport.h"

#include "sim/CmisModule.h"
#include "sim/ModuleImage.h"
#include "sim/SlotHardware.h"

#include "Vyr/JsonText.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// Built from the VANTREL_SOURCE_DIR macro, so module images and tuning files are found whatever
// directory the test binary runs in. There is no trailing slash: callers append "/modules/..." or
// "/tuning/" themselves.
std::string examples() { return std::string( VANTREL_SOURCE_DIR ) + "/examples"; }

// "f.json" is just the name put in front of messages; the text comes from the argument. Clearing
// err first means a message left by an earlier call in a loop cannot satisfy the next comparison.
// err is dereferenced, so it must not be null here.
std::optional< VantrelHost::SwitchDesc > parse( std::string const & text, std::string * err ) {
   err->clear();
   return VantrelHost::parseSwitchText( text, "f.json", examples(), err );
}

// A switch file with one slot whose members are given.
std::string oneSlot( std::string const & members ) {
   return R"({ "slots": [ { "name": "E1", "kind": "osfp", )" + members + " } ] }";
}

// ---------------------------------------------------------------- strict JSON
TEST( SwitchFileSyntax, WhatJsonForbidsIsRefusedWithItsLine ) {
   // text is a std::string because two cases hold a NUL byte. They pass an explicit length (18 and
   // 14 bytes) that counts the NUL and what follows it; built from a plain literal, the string
   // would stop at the NUL and the case would test something else. In "01" the number ends after
   // the 0, so the complaint is about the 1 that stands where a comma or brace belongs. A broken
   // string is reported on the line it starts on, a repeated member on the line of its second use.
   struct Case {
      std::string text;
      char const * error;
   } const cases[] = {
      // \u takes four hex digits, not whatever strtol makes of them.
      { R"({ "name": "\u-041" })", "f.json:1: bad \\u escape (four hex digits needed)" },
      // Surrogates: only as a pair.
      { R"({ "name": "\ud800" })", "f.json:1: bad \\u escape (a surrogate without its pair)" },
      { R"({ "name": "\udc00x" })", "f.json:1: a string that is not valid UTF-8" },
      // Numbers as JSON has them.
      { oneSlot( "\"lanes\": 01" ), "f.json:1: expected ',' or '}'" },
      { oneSlot( "\"lanes\": -.5" ), "f.json:1: unexpected character '.'" },
      { oneSlot( "\"lanes\": 1." ), "f.json:1: bad number: no digit after '.'" },
      { oneSlot( "\"lanes\": 1e" ), "f.json:1: bad number: no digit in the exponent" },
      { oneSlot( "\"lanes\": NaN" ), "f.json:1: unexpected character 'N'" },
      // Raw control characters inside strings.
      { "{ \"name\": \"a\tb\" }", "f.json:1: control character 0x09 inside a string (write it as \\u0009)" },
      { "{\n \"name\": \"a\nb\" }", "f.json:2: line break inside a string" },
      // Bytes that are not UTF-8, also cut off at the end of the text.
      { "{ \"name\": \"caf\xe9\" }", "f.json:1: a string that is not valid UTF-8" },
      { "{ \"name\": \"x\xf4", "f.json:1: a string that is not valid UTF-8" },
      { "{ \"name\": \"x\xed\xa0\x80\" }", "f.json:1: a string that is not valid UTF-8" },
      // A member named twice: refused, not "the last one wins".
      { "{ \"slots\": [ { \"name\": \"E1\",\n \"kind\": \"sfp\",\n \"kind\": \"osfp\" } ] }",
        "f.json:3: member \"kind\" given twice" },
      // A NUL byte does not end the text early.
      { std::string( "{ \"slots\": [] }\n\0{", 18 ), "f.json:2: NUL byte in the text" },
      { std::string( "{ \"slots\": \0 }", 14 ), "f.json:1: NUL byte in the text" },
      // Comments and trailing commas are not JSON.
      { "{ // a comment\n }", "f.json:1: expected a member name" },
      { "{ \"slots\": [], }", "f.json:1: expected a member name" },
      { "{ \"slots\": [ 1,", "f.json:1: unexpected end of file" },
      { std::string( 100, '[' ), "f.json:1: nesting too deep" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( parse( c.text, &err ) ) << c.text;
      // The whole message is compared, so the file name, the line and the wording are all fixed by
      // the table. A reworded parser message has to be changed here too.
      EXPECT_EQ( err, c.error ) << c.text;
   }
}

TEST( SwitchFileSyntax, EscapesDecodeToUtf8AndLinesCountAcrossTheFile ) {
   std::string err;
   auto sw = parse( "{ \"name\": \"caf\\u00e9 \\ud83d\\ude00 \\\"q\\\" caf\xc3\xa9\",\n\n"
                    "  \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\" },\n"
                    "             { \"name\": \"E2\",\n \"kind\": \"rj45\" } ] }",
                    &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_EQ( sw->name, "caf\xc3\xa9 \xf0\x9f\x98\x80 \"q\" caf\xc3\xa9" );
   ASSERT_EQ( sw->slots.size(), 2u );
   EXPECT_EQ( sw->slots[ 0 ].line, 3 );
   EXPECT_EQ( sw->slots[ 1 ].line, 4 );
}

// ---------------------------------------------------------------- whole numbers, modes
TEST( SwitchFileValues, FractionsWhereAWholeNumberIsMeantAreRefused ) {
   // The messages separate three refusals: a wrong type, a number with a fraction, and a whole
   // number outside its range. 1e300 has no fraction, so it must get the range message, and "warm"
   // is a string but not a known mode, so its message lists what is accepted.
   struct Case {
      std::string text;
      char const * error;
   } const cases[] = {
      { oneSlot( "\"lanes\": 8.5" ), "f.json:1: \"lanes\" must be a whole number" },
      { oneSlot( "\"interfaces\": 1.5" ), "f.json:1: \"interfaces\" must be a whole number" },
      { oneSlot( "\"accel\": 0.1" ), "f.json:1: \"accel\" must be a whole number" },
      { R"({ "slots": [], "events": [ { "at": 1, "restartAgent": 2.9 } ] })",
        "f.json:1: \"restartAgent\" must be a whole number" },
      { R"({ "slots": [ { "name": "E1", "kind": "sfp" } ],
           "events": [ { "at": 1, "failNext": "E1", "count": 2.5 } ] })",
        "f.json:2: \"count\" must be a whole number" },
      { R"({ "startupMode": 2.5 })", "f.json:1: \"startupMode\" must be a whole number" },
      { R"({ "startupMode": "warm" })",
        "f.json:1: unknown start-up mode 'warm' (normal, hitless or a number 0..255)" },
      { R"({ "startupMode": true })", "f.json:1: \"startupMode\" must be a start-up mode name or number" },
      { R"({ "startupMode": 256 })", "f.json:1: \"startupMode\" is out of range (0 to 255)" },
      { oneSlot( "\"lanes\": 1e300" ), "f.json:1: \"lanes\" is out of range (1 to 16)" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( parse( c.text, &err ) ) << c.text;
      EXPECT_EQ( err, c.error ) << c.text;
   }
}

TEST( SwitchFileValues, ModesByNameOrNumberAndRealNumbersWhereTheyFit ) {
   std::string err;
   // 8.0 is written with a fraction part but its value is whole, so "lanes" takes it, while
   // "maxPowerW" and "at" keep real fractions. The values 12.5 and 1.25 are exact in binary, so
   // comparing doubles for equality below is sound.
   auto sw = parse( R"({ "startupMode": "hitless",
      "slots": [ { "name": "E1", "kind": "osfp", "lanes": 8.0, "maxPowerW": 12.5 } ],
      "events": [ { "at": 1.25, "restartAgent": "normal" }, { "at": 2, "restartAgent": "hitless" },
                  { "at": 3, "restartAgent": 1 } ] })",
                    &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_EQ( sw->startupMode, 2u );
   EXPECT_EQ( sw->slots[ 0 ].lanes, 8u );
   EXPECT_EQ( sw->slots[ 0 ].maxPowerW, 12.5 );
   ASSERT_EQ( sw->events.size(), 3u );
   EXPECT_EQ( sw->events[ 0 ].at, 1.25 );
   // A restartAgent event carries its start-up mode in count: "normal" gives 0, "hitless" gives 2,
   // and the number 1 is taken as it stands. Code that reads count must therefore look at the kind
   // of event first.
   EXPECT_EQ( sw->events[ 0 ].count, 0u );
   EXPECT_EQ( sw->events[ 1 ].count, 2u );
   EXPECT_EQ( sw->events[ 2 ].count, 1u );
   ASSERT_TRUE( parse( R"({ "startupMode": "normal" })", &err ) ) << err;
   EXPECT_EQ( parse( R"({ "startupMode": 1 })", &err )->startupMode, 1u );
}

// The product the switch is: a name, as the platform gives it.
TEST( SwitchFileValues, ProductIsAName ) {
   std::string err;
   auto sw = parse( R"({ "product": "quorrelfen" })", &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_EQ( sw->product, "quorrelfen" );
   // An empty object is a complete switch file: neither "slots" nor "product" is required, and a
   // product left out reads as an empty string.
   EXPECT_EQ( parse( "{}", &err )->product, "" );
   EXPECT_FALSE( parse( R"({ "product": 7 })", &err ) );
   // Just the member's name is looked for, so the wording of this type error may change without
   // breaking the test.
   EXPECT_NE( err.find( "\"product\"" ), std::string::npos ) << err;
}

// ---------------------------------------------------------------- events checked at load
class SwitchFileEvents : public ::testing::Test {
 protected:
   SwitchFileEvents() {
      // The process id in the name keeps test processes that run at the same time out of each
      // other's files.
      dir_ = std::filesystem::path( ::testing::TempDir() ) /
             ( "vantrel-events-" + std::to_string( ::getpid() ) );
      // One call makes both dir_ and the subdirectory "adir" in it, which later stands where a
      // module image is expected. It must come before the files below, which need dir_ to exist.
      std::filesystem::create_directories( dir_ / "adir" );
      // The line has the layout of an image dump but ends in "zz", which is not hex, so the reader
      // has to fail on its contents. Each unnamed ofstream is destroyed at the end of its
      // statement, so the file is flushed and closed before a test reads it.
      std::ofstream( dir_ / "bad.hex" ) << "0x0000:\t\t03 04 zz\n";
      std::ofstream( dir_ / "notes.txt" ) << "a shopping list\n";
      // A module nobody would sell: an SFP identifier, bad checksums, in a
      // CMIS cage. It loads; the agent judges it.
      std::ofstream( dir_ / "odd.hex" ) << "0x0000:\t\t03 04 07 00 00 00 00 00 00 00 00 00 00 00 00 00\n";
   }
   ~SwitchFileEvents() override {
      // The overload with an error_code reports failure instead of throwing; an exception leaving
      // a destructor would end the test program.
      std::error_code ec;
      std::filesystem::remove_all( dir_, ec );
   }
   std::optional< VantrelHost::SwitchDesc > events( std::string const & evs, std::string * err ) {
      std::string const text = "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"osfp\" },\n"
                               "  { \"name\": \"M1\", \"kind\": \"rj45\" } ],\n"
                               "  \"events\": [\n" +
                               evs + " ] }";
      err->clear();
      // dir_ is the directory that relative module names are resolved against, so "bad.hex" in an
      // event means the file the constructor wrote.
      return VantrelHost::parseSwitchText( text, "s.json", dir_.string(), err );
   }
   // Set once in the constructor and shared by the tests of this class: it holds their files and
   // serves as the base directory in events().
   std::filesystem::path dir_;
};

TEST_F( SwitchFileEvents, BadInsertEventsAreRefusedWhenTheFileLoads ) {
   std::string const d = dir_.string();
   struct Case {
      std::string event;
      // A std::string, since the expected text contains the directory's path, which is known only
      // at run time.
      std::string error;
   } const cases[] = {
      { R"({ "at": 1, "insert": "E1", "module": "missing.hex" })",
        "s.json:4: " + d + "/missing.hex: cannot open: No such file or directory" },
      { R"({ "at": 1, "insert": "E1", "module": "bad.hex" })", "s.json:4: " + d + "/bad.hex:1: " },
      { R"({ "at": 1, "insert": "E1", "module": "notes.txt" })", "s.json:4: " + d + "/notes.txt:1: " },
      { R"({ "at": 1, "insert": "E1", "module": "adir" })",
        "s.json:4: " + d + "/adir: is a directory, not a module image" },
      { R"({ "at": 1, "insert": "M1", "module": "odd.hex" })",
        "s.json:4: slot M1 is an RJ45 port: it takes no module" },
      { R"({ "at": 1, "failNext": "M1" })", "s.json:4: slot M1 is an RJ45 port: it takes no module" },
      { R"({ "at": 1, "insert": "E1" })", "s.json:4: an insert event needs a \"module\"" },
      { R"({ "at": 1, "remove": "E1", "module": "odd.hex" })",
        "s.json:4: only an insert event takes a \"module\"" },
      { "{ \"at\": 1, \"remove\": \"E1\" },\n{ \"at\": 2,\n \"insert\": \"E1\", \"module\": \"bad.hex\" }",
        "s.json:6: " + d + "/bad.hex:1: " },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( events( c.event, &err ) ) << c.event;
      EXPECT_EQ( err.substr( 0, c.error.size() ), c.error ) << c.event;
   }
}

TEST_F( SwitchFileEvents, AnUnusualImageLoadsAndTheAgentJudgesIt ) {
   std::string err;
   auto sw = events( R"({ "at": 1, "insert": "E1", "module": "odd.hex" })", &err );
   ASSERT_TRUE( sw ) << err;
   VantrelHost::Host host( *sw );
   ASSERT_TRUE( host.start( &err ) ) << err;
   // start() alone must not carry out an event due at 1 s. Without this check the test would also
   // pass if the module had been in the slot from the beginning.
   EXPECT_FALSE( host.slotHardware( "E1" )->module() );
   // The event comes at 1 s and the other 29 s give the agent time to deal with the odd module.
   // The module must still be in the slot afterwards, and no event may have counted as failed: a
   // module the agent objects to is not a failed insertion.
   host.runFor( 30 );
   EXPECT_EQ( host.eventFailures(), 0u );
   EXPECT_TRUE( host.slotHardware( "E1" )->module() );
}

TEST_F( SwitchFileEvents, SlowDataPathTakesAFactor ) {
   // "factor" is checked from both sides: required on slowDataPath, refused on events that have no
   // use for it. The M1 case shows that a valid factor does not excuse a slot that takes no
   // module.
   struct Case {
      std::string event;
      std::string error;
   } const cases[] = {
      { R"({ "at": 1, "slowDataPath": "E1" })", "s.json:4: a slowDataPath event needs a \"factor\"" },
      { R"({ "at": 1, "remove": "E1", "factor": 2 })", "s.json:4: only slowDataPath and phySlow events take a \"factor\"" },
      { R"({ "at": 1, "slowDataPath": "E1", "factor": -1 })", "s.json:4: \"factor\" is out of range (0 to 1000000)" },
      { R"({ "at": 1, "slowDataPath": "M1", "factor": 2 })",
        "s.json:4: slot M1 is an RJ45 port: it takes no module" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( events( c.event, &err ) ) << c.event;
      EXPECT_EQ( err, c.error ) << c.event;
   }
}

// "count" is the failNext event's own (at least 1, 1 when left out); on a
// restartAgent event it would have stood in for the start-up mode.
TEST_F( SwitchFileEvents, CountGoesWithFailNextAndSlowDataPathWithCmisSlots ) {
   // The first two cases differ only in the count. 0 gets the range message although restartAgent
   // takes no count at all, so the range is checked before the kind of event; 1 passes the range
   // and gets the message about the kind.
   struct Case {
      std::string event;
      std::string error;
   } const cases[] = {
      { R"({ "at": 1, "restartAgent": 2, "count": 0 })", "s.json:4: \"count\" is out of range (1 to 1000000)" },
      { R"({ "at": 1, "restartAgent": 2, "count": 1 })", "s.json:4: only failNext and phyFailNext events take a \"count\"" },
      { R"({ "at": 1, "remove": "E1", "count": 3 })", "s.json:4: only failNext and phyFailNext events take a \"count\"" },
      { R"({ "at": 1, "failNext": "E1", "count": 0 })", "s.json:4: \"count\" is out of range (1 to 1000000)" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( events( c.event, &err ) ) << c.event;
      EXPECT_EQ( err, c.error ) << c.event;
   }
   std::string err;
   // The argument is pasted between the brackets of the events array, so one string can hold
   // several events separated by commas.
   auto sw = events( R"({ "at": 1, "failNext": "E1" }, { "at": 2, "failNext": "E1", "count": 4 })", &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_EQ( sw->events[ 0 ].count, 1u );
   EXPECT_EQ( sw->events[ 1 ].count, 4u );
   err.clear();
   // The events() helper has no QSFP slot, so this text is written out and parsed directly. That
   // also skips the helper's clearing of err, which is why it is cleared by hand just above.
   EXPECT_FALSE( VantrelHost::parseSwitchText(
      "{ \"slots\": [ { \"name\": \"Q1\", \"kind\": \"qsfp\" } ],\n"
      "  \"events\": [ { \"at\": 1, \"slowDataPath\": \"Q1\", \"factor\": 2 } ] }",
      "s.json", dir_.string(), &err ) );
   EXPECT_EQ( err, "s.json:2: slot Q1 is not a CMIS slot: it holds no CMIS module" );
}

// The factor reaches the module in the slot; a slot without a CMIS module
// fails the event.
TEST_F( SwitchFileEvents, SlowDataPathReachesTheModule ) {
   // An absolute path, because relative names would be looked up in the temporary directory. It
   // goes into the JSON between quotes that belong to the neighbouring raw strings.
   std::string const osfp = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/osfp-800g-2xdr4.hex";
   std::string err;
   // The file loads although E1 starts out empty: loading checks that the slot's kind fits the
   // event, while whether a module is there is settled when the event runs. The order of times
   // matters: 1 s finds an empty cage, 2 s fills it, 3 s finds the module.
   auto sw = events( R"({ "at": 1, "slowDataPath": "E1", "factor": 2 },
                        { "at": 2, "insert": "E1", "module": ")" + osfp + R"(" },
                        { "at": 3, "slowDataPath": "E1", "factor": 4.5 })",
                     &err );
   ASSERT_TRUE( sw ) << err;
   VantrelHost::Host host( *sw );
   ASSERT_TRUE( host.start( &err ) ) << err;
   host.runFor( 5 );
   EXPECT_EQ( host.eventFailures(), 1u ) << "the empty slot";
   // The cast has to be checked before use, since the slot could be empty or hold a module of
   // another class.
   auto m = Vyr::ptrCast< Sim::CmisModule >( host.slotHardware( "E1" )->module() );
   ASSERT_TRUE( m );
   // 4.5 is the factor of the third event; the 2 of the first one, which failed, must not have
   // been kept for the module inserted later.
   EXPECT_EQ( m->dataPath().slowFactor(), 4.5 );
}

// An image that goes away between loading the file and its event: the run
// says so and counts it (the host then exits non-zero).
TEST_F( SwitchFileEvents, AnEventThatFailsWhileRunningIsCounted ) {
   std::string err;
   // A copy is used so that the image can be deleted while odd.hex stays as it was.
   std::filesystem::copy_file( dir_ / "odd.hex", dir_ / "gone.hex" );
   auto sw = events( R"({ "at": 1, "insert": "E1", "module": "gone.hex" })", &err );
   ASSERT_TRUE( sw ) << err;
   // The order is the point of the test: the image must exist while events() parses, because
   // loading checks it, and must be gone before the event at 1 s. start() is still expected to
   // succeed, since the failure belongs to the event.
   std::filesystem::remove( dir_ / "gone.hex" );
   VantrelHost::Host host( *sw );
   ASSERT_TRUE( host.start( &err ) ) << err;
   host.runFor( 5 );
   EXPECT_EQ( host.eventFailures(), 1u );
   EXPECT_FALSE( host.slotHardware( "E1" )->module() );
}

TEST_F( SwitchFileEvents, FilesThatAreNotFilesSaySo ) {
   std::string err;
   EXPECT_FALSE( VantrelHost::loadSwitchFile( dir_.string(), &err ) );
   EXPECT_EQ( err, dir_.string() + ": is a directory" );
   EXPECT_FALSE( VantrelHost::loadSwitchFile( ( dir_ / "none.json" ).string(), &err ) );
   EXPECT_EQ( err, ( dir_ / "none.json" ).string() + ": no such file" );
   // "keptStateDir" is relative to the directory of the switch file, as the full path in the
   // message shows. notes.txt does exist, so what is refused is its type, not a missing path.
   std::ofstream( dir_ / "kept.json" ) << "{ \"keptStateDir\": \"notes.txt\" }";
   EXPECT_FALSE( VantrelHost::loadSwitchFile( ( dir_ / "kept.json" ).string(), &err ) );
   EXPECT_EQ( err, ( dir_ / "kept.json" ).string() + ":1: " + ( dir_ / "notes.txt" ).string() +
                      ": not a directory" );
   // /dev/null opens without error and reads as empty, so it takes a look at the file's type to
   // refuse it. The module image loader is held to the same rule as the switch file loader.
   EXPECT_FALSE( Sim::ModuleImage::load( "/dev/null", &err ) );
   EXPECT_EQ( err, "/dev/null: not a regular file" );
}

// A FIFO named as the switch file is refused unread: opening it must not
// wait for a writer. The same through the host binary.
TEST_F( SwitchFileEvents, AFifoIsNotASwitchFile ) {
   std::string const fifo = ( dir_ / "fifo.json" ).string();
   // An ASSERT, because without the FIFO the load would fail with a different message and show
   // nothing about blocking.
   ASSERT_EQ( ::mkfifo( fifo.c_str(), 0600 ), 0 );
   std::string err;
   // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
   // here does. If the type were checked after the open, this call would hang rather than fail.
   EXPECT_FALSE( VantrelHost::loadSwitchFile( fifo, &err ) );
   EXPECT_EQ( err, fifo + ": not a regular file" );
   EXPECT_FALSE( VantrelHost::loadSwitchFile( "/dev/null", &err ) );
   EXPECT_EQ( err, "/dev/null: not a regular file" );
   std::string const cmd = std::string( VANTREL_HOST_BINARY ) + " --switch " + fifo + " > /dev/null 2>&1";
   int const status = std::system( cmd.c_str() );
   // std::system gives a wait status, not an exit code, so it is taken apart with the wait macros.
   // Exit code 1 stands for a file that cannot be used, as opposed to 2 for a bad command line.
   EXPECT_TRUE( WIFEXITED( status ) && WEXITSTATUS( status ) == 1 ) << status;
}

// A switch file with a byte-order mark loads from disk as well.
TEST_F( SwitchFileEvents, AFileWithAByteOrderMarkLoads ) {
   std::ofstream( dir_ / "bom.json" ) << "\xEF\xBB\xBF{ \"name\": \"bom\" }\n";
   std::string err;
   auto sw = VantrelHost::loadSwitchFile( ( dir_ / "bom.json" ).string(), &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_EQ( sw->name, "bom" );
}

// ---------------------------------------------------------------- what a slot may say
// Capability tokens are the slot kind's own; anything else is refused with
// the file and line, not dropped.
TEST( SwitchFileSlots, CapabilitiesAreTheKindsOwnTokens ) {
   // "capabilities" is put on the third line, behind the slot's opening on the second, so an
   // expected "f.json:3" shows that the member's own line is reported and not the slot's.
   auto capsOf = []( char const * kind, std::string const & caps ) {
      return std::string( "{ \"slots\": [\n { \"name\": \"E1\", \"kind\": \"" ) + kind +
             "\",\n   \"capabilities\": \"" + caps + "\" } ] }";
   };
   // The cases fix the token rules: tokens are split at commas and not trimmed, so " noRxLosPin"
   // with its blank is unknown; an empty string means no capabilities, yet a trailing comma leaves
   // an empty token that is refused. The limits 0 and 256 are accepted, -1 and 257 are not.
   struct Case {
      char const * kind;
      char const * caps;
      char const * error;  // null: accepted
   } const cases[] = {
      { "sfp", "", nullptr },
      { "sfp", "noTxDisablePin,noTxFaultPin,noRxLosPin,blockRead=128,ethtool", nullptr },
      { "sfp", "blockRead=0", nullptr },
      { "sfp", "blockRead=256", nullptr },
      { "qsfp", "tindlePort", nullptr },
      { "sfp", "blockRead=-1",
        "f.json:3: slot E1: capability 'blockRead=-1': blockRead=N with N a whole number 0 to 256" },
      { "sfp", "blockRead=257",
        "f.json:3: slot E1: capability 'blockRead=257': blockRead=N with N a whole number 0 to 256" },
      { "sfp", "blockRead", "f.json:3: slot E1: capability 'blockRead': blockRead=N with N a whole number 0 to 256" },
      { "sfp", "blockRead=1.5",
        "f.json:3: slot E1: capability 'blockRead=1.5': blockRead=N with N a whole number 0 to 256" },
      { "sfp", "warpDrive",
        "f.json:3: slot E1: unknown capability 'warpDrive' (slot kind sfp takes noTxDisablePin, noTxFaultPin, "
        "noRxLosPin, blockRead=N, ethtool)" },
      { "sfp", "noTxDisablePin, noRxLosPin", "f.json:3: slot E1: unknown capability ' noRxLosPin' (slot kind sfp takes " },
      { "sfp", "ethtool=1", "f.json:3: slot E1: capability 'ethtool' takes no value" },
      { "sfp", "ethtool,ethtool", "f.json:3: slot E1: capability 'ethtool' given twice" },
      { "sfp", "ethtool,", "f.json:3: slot E1: an empty capability in \"ethtool,\"" },
      { "sfp", "tindlePort", "f.json:3: slot E1: unknown capability 'tindlePort' (slot kind sfp takes " },
      { "qsfp", "noTxDisablePin", "f.json:3: slot E1: unknown capability 'noTxDisablePin' (slot kind qsfp takes tindlePort)" },
      { "osfp", "tindlePort", "f.json:3: slot E1: unknown capability 'tindlePort' (slot kind osfp takes none)" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      auto sw = parse( capsOf( c.kind, c.caps ), &err );
      if ( !c.error ) {
         EXPECT_TRUE( sw ) << c.caps << ": " << err;
         continue;
      }
      EXPECT_FALSE( sw ) << c.caps;
      // A prefix comparison, because some entries stop after "takes " and leave out the list of
      // tokens that other cases already spell out in full.
      EXPECT_EQ( err.substr( 0, std::strlen( c.error ) ), c.error ) << c.caps;
   }
}

// The members that only some kinds use are refused on the others.
TEST( SwitchFileSlots, MembersOfOtherKindsAreRefused ) {
   // Several cfp2 cases lack the "cfpx" capability and still expect a message about "tia" or
   // "channel": the values inside "cfpxTune" are judged before the capability is asked for. Keep
   // that order in mind when adding a case, or its message will not be the one intended.
   struct Case {
      std::string text;
      char const * error;
   } const cases[] = {
      { R"({ "slots": [ { "name": "E1", "kind": "sfp", "mediaType": "10GBASE-T" } ] })",
        "f.json:1: only RJ45 ports take \"mediaType\"" },
      { R"({ "slots": [ { "name": "M1", "kind": "rj45", "mediaType": "" } ] })",
        "f.json:1: \"mediaType\" must not be empty" },
      { R"({ "slots": [ { "name": "E1", "kind": "sfp", "interfaces": 1 } ] })",
        "f.json:1: only CMIS, QSFP and CFP2 slots take \"interfaces\"" },
      { R"({ "slots": [ { "name": "E1", "kind": "mbo", "lanes": 4, "interfaces": 2 } ] })",
        "f.json:1: only CMIS, QSFP and CFP2 slots take \"interfaces\"" },
      { R"({ "slots": [ { "name": "E1", "kind": "sfp", "cfpxTune": { "tia": [ 1, 2, 3, 4 ] } } ] })",
        "f.json:1: only CFP2 slots take \"cfpxTune\"" },
      { R"({ "slots": [ { "name": "E1", "kind": "cfp2", "cfpxTune": { "tia": [ 1, 2, 3 ] } } ] })",
        "f.json:1: \"tia\" takes four values" },
      // Only a CFPX slot runs the tuning: taken anywhere else, it would never be applied.
      { R"({ "slots": [ { "name": "E1", "kind": "cfp2", "capabilities": "cfp2", "cfpxTune": { "channel": 12 } } ] })",
        "f.json:1: slot E1: \"cfpxTune\" needs the \"cfpx\" capability" },
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"cfp2\",\n  \"capabilities\": \"cfp2,powerEnable\",\n"
        "  \"cfpxTune\": { \"channel\": 12 } } ] }",
        "f.json:3: slot E1: \"cfpxTune\" needs the \"cfpx\" capability" },
      // The channel README allows: 1 to 96.
      { R"({ "slots": [ { "name": "E1", "kind": "cfp2", "cfpxTune": { "tia": [ 1, 2, 3, 4 ], "channel": 0 } } ] })",
        "f.json:1: \"channel\" is out of range (1 to 96)" },
      { R"({ "slots": [ { "name": "E1", "kind": "cfp2", "cfpxTune": { "tia": [ 1, 2, 3, 4 ], "channel": 97 } } ] })",
        "f.json:1: \"channel\" is out of range (1 to 96)" },
      { R"({ "slots": [ { "name": "E1", "kind": "cfp2", "capabilities": "cfpx,tindlePort" } ] })",
        "f.json:1: slot E1: unknown capability 'tindlePort' (slot kind cfp2 takes cfp2, cfpx, cfp2Dco, powerEnable)" },
      { R"({ "slots": [ { "name": "E1", "kind": "osfp", "maxPowerW": 1001 } ] })",
        "f.json:1: \"maxPowerW\" is out of range (0 to 1000)" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( parse( c.text, &err ) ) << c.text;
      EXPECT_EQ( err, c.error ) << c.text;
   }
   std::string err;
   auto sw = parse( R"({ "slots": [ { "name": "M1", "kind": "rj45", "mediaType": "10GBASE-T" },
                                   { "name": "E1", "kind": "qsfp", "lanes": 4, "interfaces": 4 } ] })",
                    &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_EQ( sw->slots[ 0 ].mediaType, "10GBASE-T" );
   EXPECT_EQ( sw->slots[ 1 ].interfaces, 4u );
   // "cfpx" comes second in the list here, so the capability counts wherever it stands. "tia" is
   // left out, which is allowed, while a "tia" that is given needs its four values.
   auto const cfpx = parse( R"({ "slots": [ { "name": "E1", "kind": "cfp2", "capabilities": "powerEnable,cfpx",
                                              "cfpxTune": { "channel": 12 } } ] })",
                            &err );
   ASSERT_TRUE( cfpx ) << err;
   // cfpxTune is there only when the file has the member, so it must be tested before the channel
   // is read through it.
   ASSERT_TRUE( cfpx->slots[ 0 ].cfpxTune );
   EXPECT_EQ( cfpx->slots[ 0 ].cfpxTune->channel, 12u );
}

// A slot without "maxPowerW" feeds what a switch of its kind would: the
// form factor's highest power class with a fixed limit. An explicit 0 stays 0.
TEST( SwitchFileSlots, MaxPowerDefaultsToTheKindsHighestPowerClass ) {
   struct Case {
      char const * kind;
      double watts;
   } const cases[] = {
      { "sfp", 2.0 },    { "qsfp", 5.0 },   { "osfp", 14.0 }, { "qsfpDd", 14.0 }, { "qsfpCmis", 14.0 },
      { "sfpDd", 5.0 },  { "dsfp", 5.0 },   { "cfp2", 12.0 }, { "mbo", 0.0 },     { "rj45", 0.0 },
   };
   for ( auto const & c : cases ) {
      std::string err;
      // Both slots have the same kind and differ only in "maxPowerW", so the pair tells a member
      // left out from a member set to 0. A parser that used 0 to mean "not given" would fail on
      // the second slot.
      auto sw = parse( std::string( R"({ "slots": [ { "name": "E1", "kind": ")" ) + c.kind +
                          R"(" }, { "name": "E2", "kind": ")" + c.kind + R"(", "maxPowerW": 0 } ] })",
                       &err );
      ASSERT_TRUE( sw ) << c.kind << ": " << err;
      EXPECT_EQ( sw->slots[ 0 ].maxPowerW, c.watts ) << c.kind;
      // The parser's default and the function other code can call must agree; checking both
      // against the same table keeps them from drifting apart.
      EXPECT_EQ( VantrelHost::defaultMaxPowerW( sw->slots[ 0 ].kind ), c.watts ) << c.kind;
      EXPECT_EQ( sw->slots[ 1 ].maxPowerW, 0.0 ) << c.kind;
   }
}

// Through the host: a CMIS module in a slot without "maxPowerW" is taken to
// high power and brought to service; with an explicit 0 W it is refused for
// power and stays in low power. A QSFP slot without it feeds a class-7
// module (5 W), which the 4.5 W a 0 W QSFP slot stands for does not.
TEST_F( HostTest, SlotsWithoutMaxPowerFeedTheirKindsHighestClass ) {
   // power is pasted in behind the last member of each slot, so it is either empty or begins with
   // its own comma, as in , "maxPowerW": 0.
   auto run = [ this ]( std::string const & power ) {
      std::string const text = R"({ "slots": [
         { "name": "Ethernet1", "kind": "qsfpDd", "lanes": 8, "module": "modules/sff-db/54-innolight-t-dp4cnh-n00.hex")" +
                               power + R"( },
         { "name": "Ethernet2", "kind": "qsfp", "lanes": 4, "module": "modules/qsfp28-100g-er4-class7.hex")" + power +
                               R"( } ] })";
      std::string err;
      auto sw = VantrelHost::parseSwitchText( text, "p.json", examples(), &err );
      // An EXPECT, since an ASSERT returns without a value and does not compile in a lambda that
      // returns a pair.
      EXPECT_TRUE( sw ) << err;
      // The log sink is shared by the whole process. Without clearing it, refusals logged by an
      // earlier run or test would be added to this run's count.
      Vyr::LogSink::instance().clear();
      auto & h = start( *sw );
      h.runFor( 30 );
      auto m = Vyr::ptrCast< Sim::CmisModule >( h.slotHardware( "Ethernet1" )->module() );
      EXPECT_TRUE( m );
      // If the cast found no CMIS module, the state is given as fault. That matches neither of the
      // states expected below, so the run fails its check without a null pointer being followed.
      return std::pair{ m ? m->moduleState() : Sim::CmisModule::ModuleState::fault,
                        Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" ) };
   };
   auto const [ byDefault, refusedByDefault ] = run( "" );
   EXPECT_EQ( byDefault, Sim::CmisModule::ModuleState::ready );
   EXPECT_EQ( refusedByDefault, 0u );
   // The two halves of the test belong together: the first shows that nothing is refused by
   // default, the second that the same two modules are refused at 0 W. So the zero count above
   // cannot come from a log message that is never written.
   auto const [ atZero, refusedAtZero ] = run( R"(, "maxPowerW": 0)" );
   EXPECT_EQ( atZero, Sim::CmisModule::ModuleState::lowPwr );
   EXPECT_EQ( refusedAtZero, 2u ) << "the CMIS module and the class-7 QSFP module";
}

// ---------------------------------------------------------------- what a file must say, what it may
// Every name a keyed member, an event or a command-line section gives is
// one the switch makes; one that matches nothing is refused where it stands,
// and the same member with a name that exists loads.
TEST( SwitchFileNames, NamesThatMatchNothingAreRefusedWithTheirLine ) {
   // Ethernet1: interfaces Ethernet1/1 and Ethernet1/5; Ethernet2: an SFP,
   // its interface Ethernet2; Mbo1: transceiver Ethernet3, Ethernet3/1.
   std::string const slots = R"({ "slots": [
      { "name": "Ethernet1", "kind": "osfp", "lanes": 8, "interfaces": 2 },
      { "name": "Ethernet2", "kind": "sfp" },
      { "name": "Mbo1", "kind": "mbo", "mbo": { "family": "AvagoAFBRXXRxyZ", "deviceIds": [ 80, 81 ],
        "transceivers": [ { "name": "Ethernet3", "channels": [ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 ], "interfaces": 3 } ] } } ],
)";
   struct Case {
      // bad and good differ only in the name used as a key or value, so a refusal can be blamed on
      // the name alone. The kind of name depends on the member: most want an interface,
      // "xcvrCmisCdbCli" wants a slot, "temperature" a transceiver and "lineSystemCliConfig" a
      // port.
      std::string bad, good, error;
   } const cases[] = {
      { R"("xcvrConfigCli": { "Ethernet1/2": { "forceModuleRemoved": true } })",
        R"("xcvrConfigCli": { "Ethernet1/5": { "forceModuleRemoved": true } })", "no interface 'Ethernet1/2'" },
      { R"("xcvrConfigCli": { "Ethernet2/1": null })", R"("xcvrConfigCli": { "Ethernet2": null })",
        "no interface 'Ethernet2/1'" },
      { R"("xgc": { "tuningConfig": { "Ethernet9/1": { "channel": 3 } } })",
        R"("xgc": { "tuningConfig": { "Ethernet1/1": { "channel": 3 } } })", "no interface 'Ethernet9/1'" },
      { R"("xgc": { "txDisabledIntf": { "Ethernet3": true } })", R"("xgc": { "txDisabledIntf": { "Ethernet3/1": true } })",
        "no interface 'Ethernet3'" },
      { R"("phyCliCoherentConfig": { "Ethernet1": { "fecEncoding": 8 } })",
        R"("phyCliCoherentConfig": { "Ethernet1/1": { "fecEncoding": 8 } })", "no interface 'Ethernet1'" },
      { R"("lineSystemCliConfig": { "Ethernet1": { "booster": { "enabled": true } } })",
        R"("lineSystemCliConfig": { "Port1": { "booster": { "enabled": true } } })", "no port 'Ethernet1'" },
      { R"("xcvrCmisCdbCli": { "Ethernet1/1": null })", R"("xcvrCmisCdbCli": { "Ethernet1": null })",
        "no slot 'Ethernet1/1'" },
      { R"("temperature": { "limits": { "Ethernet4": 70 } })", R"("temperature": { "limits": { "Ethernet3": 70 } })",
        "no transceiver 'Ethernet4'" },
      { R"("phyAgents": { "ext": { "interfaces": { "Ethernet2/1": "ready" } } })",
        R"("phyAgents": { "ext": { "interfaces": { "Ethernet2": "ready" } } })", "no interface 'Ethernet2/1'" },
      { R"("events": [ { "at": 1, "extPhy": "Ethernet1/3", "signal": "ready" } ])",
        R"("events": [ { "at": 1, "extPhy": "Ethernet1/5", "signal": "ready" } ])", "no interface 'Ethernet1/3'" },
      { R"("events": [ { "at": 1, "xcvrConfigCli": { "Ethernet7": { "forceModuleRemoved": true } } } ])",
        R"("events": [ { "at": 1, "xcvrConfigCli": { "Ethernet2": { "forceModuleRemoved": true } } } ])",
        "no interface 'Ethernet7'" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( parse( slots + "  " + c.bad + " }", &err ) ) << c.bad;
      EXPECT_EQ( err, "f.json:6: " + c.error + " in this switch" ) << c.bad;
      EXPECT_TRUE( parse( slots + "  " + c.good + " }", &err ) ) << c.good << ": " << err;
   }
}

TEST( SwitchFileEventTimes, AnEventWithoutAtIsRefused ) {
   std::string err;
   EXPECT_FALSE( parse( "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"osfp\" } ],\n"
                        "  \"events\": [ { \"at\": 1, \"remove\": \"E1\" },\n { \"remove\": \"E1\" } ] }",
                        &err ) );
   EXPECT_EQ( err, "f.json:3: an event needs \"at\" (its time in seconds)" );
}

TEST( SwitchFileText, AByteOrderMarkIsSkippedAndLinesStillCount ) {
   std::string const bom = "\xEF\xBB\xBF";
   std::string err;
   auto sw = parse( bom + "{ \"name\": \"bom\",\n  \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\" } ] }", &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_EQ( sw->name, "bom" );
   EXPECT_EQ( sw->slots[ 0 ].line, 2 );
   EXPECT_FALSE( parse( bom + "{\n \"slots\": 1 }", &err ) );
   EXPECT_EQ( err, "f.json:2: \"slots\" must be an array" );
   // Only at the start: elsewhere it is text that is not JSON.
   EXPECT_FALSE( parse( "{ }" + bom, &err ) );
}

// ---------------------------------------------------------------- the command line
struct Run {
   // The exit code, or -1 when the host did not exit by itself, for example when a signal ended
   // it. No case expects -1, so a crash shows up as a failed comparison.
   int rc;
   // Standard output and standard error together, in the order they reached the file.
   std::string out;
};
Run host( std::string const & args ) {
   // One name for each test process is enough, because host() waits for the command to end and
   // removes the file before it returns.
   std::string const out = ::testing::TempDir() + "/vantrel-host-out-" + std::to_string( ::getpid() ) + ".txt";
   // The order of the redirections matters: 2>&1 has to follow the file redirection, or standard
   // error would go to the test's own output and the messages would be missing from out.
   std::string const cmd = std::string( VANTREL_HOST_BINARY ) + " " + args + " > " + out + " 2>&1";
   int const status = std::system( cmd.c_str() );
   std::ifstream in( out );
   Run r{ WIFEXITED( status ) ? WEXITSTATUS( status ) : -1,
          std::string( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() ) };
   // Removed while the stream is still open; the contents are already in r, and POSIX lets an open
   // file be unlinked.
   std::filesystem::remove( out );
   return r;
}

TEST( HostCommandLine, HelpDescribesEveryOptionWithItsDefault ) {
   auto r = host( "--help" );
   EXPECT_EQ( r.rc, 0 );
   for ( char const * o : { "--switch FILE", "--run-for SECONDS", "--real-time", "--status json|table",
                            "--bus-log FILE", "--syslog FILE", "--trace FILE", "--trace-level N",
                            "--pm-agent SECONDS" } ) {
      // The two blanks in front tie the match to the option's own entry in the list, not to a
      // mention inside another option's description.
      auto at = r.out.find( std::string( "  " ) + o );
      ASSERT_NE( at, std::string::npos ) << o << "\n" << r.out;
      // The text is cut at the end of the line, so each option must give its default on the same
      // line as its name. A default further down cannot count for it.
      auto const line = r.out.substr( at, r.out.find( '\n', at ) - at );
      EXPECT_NE( line.find( "(default: " ), std::string::npos ) << line;
   }
}

// The switch files the README names run as written, from the top of the
// tree: the demo, the coherent example with the performance-monitoring
// agent, the command-line example, and the fuzzer's seed that names no
// module image (the other names its images as the fuzzer reads them, from
// examples/).
TEST( HostCommandLine, TheSwitchFilesTheReadmeNamesRunAsWritten ) {
   // The command changes to the top of the tree first, because the switch files are given by
   // relative path, as a reader of the README would type them.
   std::string const top = std::string( "cd " ) + VANTREL_SOURCE_DIR + " && " + VANTREL_HOST_BINARY;
   for ( char const * f : { "examples/switch.json", "examples/coherent.json", "examples/cli-config.json",
                            "fuzz/corpus/switch/escapes.json" } ) {
      std::string const cmd = top + " --switch " + f + " --run-for 30 2>&1";
      std::FILE * p = ::popen( cmd.c_str(), "r" );
      ASSERT_TRUE( p );
      std::string out;
      char buf[ 4096 ];
      // The pipe is read until it is empty before pclose() waits for the host. Closing it early
      // could end the host on a write to a closed pipe, and its status would then say nothing
      // about the switch file.
      for ( std::size_t n; ( n = std::fread( buf, 1, sizeof buf, p ) ) > 0; ) out.append( buf, n );
      int const status = ::pclose( p );
      EXPECT_TRUE( WIFEXITED( status ) && WEXITSTATUS( status ) == 0 ) << f << "\n" << out;
      EXPECT_NE( out.find( "\nswitch " ), std::string::npos ) << f << "\n" << out;
      // Standard error is merged in by 2>&1, so a refusal that is only printed there, with exit
      // code 0, is caught as well.
      EXPECT_EQ( out.find( "refused" ), std::string::npos ) << f << "\n" << out;
   }
   // The default run is long enough for every module of the demo to show
   // its DOM (the RJ45 port has none, and the agent decodes no DOM of the
   // CFP2 module).
   auto demo = host( std::string( "--switch " ) + VANTREL_SOURCE_DIR + "/examples/switch.json" );
   EXPECT_EQ( demo.rc, 0 ) << demo.out;
   std::istringstream lines( demo.out );
   unsigned withModule = 0;
   for ( std::string l; std::getline( lines, l ); ) {
      // A module published present shows whether it is usable.
      if ( l.rfind( "Ethernet", 0 ) != 0 || !std::regex_search( l, std::regex( "  (yes|no)  " ) ) ) continue;
      // Rows without a yes or no column have been skipped already as holding no module. The CFP2
      // row is left out because its age column would stay empty.
      if ( l.find( " cfp2 " ) != std::string::npos ) continue;
      ++withModule;
      // The row has to end in an age such as " 12.3s", which is there once a DOM reading has been
      // taken.
      EXPECT_TRUE( std::regex_search( l, std::regex( " [0-9]+\\.[0-9]s$" ) ) ) << l;
   }
   // Guards the loop itself: if the table's layout changed so that no row matched, every check
   // above would be skipped and the test would still pass.
   EXPECT_GE( withModule, 5u ) << demo.out;
   auto r = host( std::string( "--switch " ) + VANTREL_SOURCE_DIR + "/examples/coherent.json --pm-agent 10" );
   EXPECT_EQ( r.rc, 0 ) << r.out;
   // With a period of 10 s, generation 1 is reported done at 20 s and generation 2 at 30 s, so the
   // default run, used here because --run-for is not given, has to last at least 30 simulated
   // seconds.
   EXPECT_NE( r.out.find( "\npm 20.000 Ethernet1 generation 1 done " ), std::string::npos ) << r.out;
   EXPECT_NE( r.out.find( "\npm 30.000 Ethernet1 generation 2 done 2 completed " ), std::string::npos ) << r.out;
}

TEST( HostCommandLine, BadOptionsAreNamedAndRefused ) {
   // The exit code separates two kinds of failure: 2 when the command line itself is wrong, 1 when
   // it is well formed but names something that cannot be used, such as a directory for --switch
   // or --syslog. Scripts can rely on the difference, so a new case needs the right one.
   struct Case {
      char const * args;
      int rc;
      char const * says;
   } const cases[] = {
      { "--swich x.json", 2, "unknown option '--swich'" },
      { "--trace-level abc", 2, "bad --trace-level 'abc': a level 0 to 9" },
      { "--trace-level 12", 2, "bad --trace-level '12'" },
      { "--run-for 5s", 2, "bad --run-for '5s'" },
      { "--status xml", 2, "bad --status 'xml': json, table or lanes" },
      { "--switch", 2, "--switch needs a value" },
      { "--switch /", 1, "/: is a directory" },
      { "--syslog / --run-for 0", 1, "cannot write /: is a directory" },
   };
   for ( auto const & c : cases ) {
      auto r = host( c.args );
      EXPECT_EQ( r.rc, c.rc ) << c.args << ": " << r.out;
      EXPECT_NE( r.out.find( c.says ), std::string::npos ) << c.args << ": " << r.out;
   }
}

// --name=value is --name value; a flag takes no value.
TEST( HostCommandLine, ValuesJoinedByAnEqualsSignWorkAsSeparateOnes ) {
   auto const joined = host( "--run-for=5 --status=json" );
   auto const apart = host( "--run-for 5 --status json" );
   EXPECT_EQ( joined.rc, 0 ) << joined.out;
   // Comparing the complete output works because the run goes by simulated time: two runs of 5 s
   // print the same text. Anything taken from the wall clock or the process id would break this.
   EXPECT_EQ( joined.out, apart.out );
   // Shows that the equal outputs really are JSON: the slot name is in double quotes, which the
   // table does not use.
   EXPECT_NE( joined.out.find( "\"Ethernet1\"" ), std::string::npos ) << joined.out;
   // "--run-for=" counts as a value that is empty, and is refused as a bad value and not as a
   // missing one. An unknown option is named without its "=x.json" part.
   struct Case {
      char const * args;
      char const * says;
   } const cases[] = {
      { "--run-for=5s", "bad --run-for '5s'" },
      { "--run-for=", "bad --run-for ''" },
      { "--real-time=1", "--real-time takes no value" },
      { "--help=all", "--help takes no value" },
      { "--swich=x.json", "unknown option '--swich'" },
   };
   for ( auto const & c : cases ) {
      auto r = host( c.args );
      EXPECT_EQ( r.rc, 2 ) << c.args << ": " << r.out;
      EXPECT_NE( r.out.find( c.says ), std::string::npos ) << c.args << ": " << r.out;
   }
}

// Events the run ends before are counted on stderr, with when the first
// was due; a run that reaches them all says nothing of it.
TEST( HostCommandLine, EventsTheRunDoesNotReachAreCounted ) {
   std::string const file = ::testing::TempDir() + "/vantrel-late-" + std::to_string( ::getpid() ) + ".json";
   {
      // The times are out of order on purpose. A run of 10 s reaches the event at 5 s and leaves
      // those at 30 s and 20 s, so the message must say 2 and name 20 s, the earliest one left and
      // not the first in the file.
      std::ofstream( file ) << R"({ "slots": [ { "name": "Ethernet1", "kind": "sfp" } ], "events": [
         { "at": 30, "remove": "Ethernet1" }, { "at": 5, "remove": "Ethernet1" }, { "at": 20, "remove": "Ethernet1" } ] })";
   }
   auto r = host( "--switch " + file + " --run-for 10" );
   // The event at 5 s removes a module from a cage that is already empty, and the exit code is
   // still 0, so neither that nor the events left over count as failures.
   EXPECT_EQ( r.rc, 0 ) << r.out;
   EXPECT_NE( r.out.find( "vantrel-host: 2 timed events not reached (the first at 20.000 s): the run ended at 10.000 s\n" ),
              std::string::npos )
      << r.out;
   // The last event is due at exactly 30 s and the run ends at 30 s: an event at the end time is
   // still carried out.
   r = host( "--switch " + file + " --run-for 30" );
   std::filesystem::remove( file );
   EXPECT_EQ( r.rc, 0 ) << r.out;
   EXPECT_EQ( r.out.find( "not reached" ), std::string::npos ) << r.out;
}

TEST( HostCommandLine, TraceLevelWithoutTraceSaysItHasNoEffect ) {
   std::string const note = "--trace-level has no effect without --trace";
   // The note is a remark and not an error, so the exit code stays 0. --run-for 0 keeps the run as
   // short as possible, since just the handling of the options matters.
   auto r = host( "--trace-level 3 --run-for 0" );
   EXPECT_EQ( r.rc, 0 ) << r.out;
   EXPECT_NE( r.out.find( note ), std::string::npos ) << r.out;
   std::string const trace = ::testing::TempDir() + "/vantrel-trace-" + std::to_string( ::getpid() ) + ".txt";
   r = host( "--trace-level 3 --run-for 0 --trace " + trace );
   std::filesystem::remove( trace );
   EXPECT_EQ( r.rc, 0 ) << r.out;
   EXPECT_EQ( r.out.find( note ), std::string::npos ) << r.out;
}

// ---------------------------------------------------------------- the tuning-exception file
// The agent judges the file; the host says which one is in force, or why
// none is, with the refused line counted from 1 (the agent's trace counts
// from 0).
class TuningExceptionFile : public HostTest {
 protected:
   // An empty member gives "{  }", which is a valid file, so the default can be tested the same
   // way as a given name. Every call starts a host of its own, and the report is asked for right
   // after start(), without running any time.
   std::string report( std::string const & member ) {
      std::string err;
      auto sw = VantrelHost::parseSwitchText( "{ " + member + " }", "t.json", examples(), &err );
      EXPECT_TRUE( sw ) << err;
      auto & h = start( *sw );
      return VantrelHost::tuningExceptionReport( h );
   }
   // The expected messages contain the full path, since a relative "tuningExceptions" is resolved
   // against the examples directory.
   std::string const tuning = examples() + "/tuning/";
};

TEST_F( TuningExceptionFile, TheHostSaysWhichFileIsInForceOrWhyNone ) {
   // No member is given and a file is named all the same: tuning/tuning-exceptions.csv under the
   // base directory is the default. This also fixes the singular "1 rule"; the next case has the
   // plural.
   EXPECT_EQ( report( "" ), "tuning exceptions: " + tuning + "tuning-exceptions.csv (1 rule)" );
   EXPECT_EQ( report( R"("tuningExceptions": "tuning/override-acme.csv")" ),
              "tuning exceptions: " + tuning + "override-acme.csv (2 rules)" );
   EXPECT_EQ( report( R"("tuningExceptions": "tuning/bad-columns.csv")" ),
              tuning + "bad-columns.csv:3: tuning-exception file refused: the line does not have the correct "
                       "number of fields; no tuning exceptions in force" );
   EXPECT_EQ( report( R"("tuningExceptions": "tuning/bad-hex-value.csv")" ),
              tuning + "bad-hex-value.csv:1: tuning-exception file refused: the line has invalid tuning values; "
                       "no tuning exceptions in force" );
   EXPECT_EQ( report( R"("tuningExceptions": "tuning/a-directory")" ),
              tuning + "a-directory: tuning-exception file refused: it is not a regular file; no tuning exceptions "
                       "in force" );
   // A file that is not there is an accepted empty file: no rules.
   EXPECT_EQ( report( R"("tuningExceptions": "tuning/missing.csv")" ),
              "tuning exceptions: " + tuning +
                 "missing.csv: it cannot be opened: No such file or directory: read as an empty file (no rules)" );
}

// The level-7 trace keeps the agent's own count of lines, from 0.
TEST_F( TuningExceptionFile, TheAgentsTraceCountsLinesFromZero ) {
   // Level and capture must be set before report() starts the host, because the file is read
   // during the start; traces written earlier would not be captured.
   Vyr::TraceSink::instance().levelIs( "XcvrTuningExceptionReaderSm", 7 );
   Vyr::TraceSink::instance().capture( true );
   report( R"("tuningExceptions": "tuning/bad-columns.csv")" );
   bool traced = false;
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      traced = traced || l.find( "Tuning exception csv file ignored because line 2 does not have the correct "
                                 "number of fields" ) != std::string::npos;
   }
   EXPECT_TRUE( traced );
}

TEST( HostCommandLine, TheTuningExceptionFileInForceIsNamed ) {
   auto r = host( "--run-for 0" );
   EXPECT_EQ( r.rc, 0 ) << r.out;
   // No --switch is given, so this also shows that the host's built-in switch takes its tuning
   // file from the examples directory.
   EXPECT_NE( r.out.find( "vantrel-host: tuning exceptions: " + examples() + "/tuning/tuning-exceptions.csv (1 rule)" ),
              std::string::npos )
      << r.out;
}

// ---------------------------------------------------------------- what the host prints
class HostStatus : public HostTest {};

TEST_F( HostStatus, TableNamesStateAndReasonShowsTheSerialAndEscapesNames ) {
   VantrelHost::SwitchDesc sw;
   // The literal is split after \x07 because a hex escape takes every hex digit that follows;
   // "\x071" would be read as one character. The name is Ethernet, the control character 0x07, the
   // digit 1 and one backslash.
   sw.slots.push_back( slot( "Ethernet\x07" "1\\", K::osfp ) );
   auto & cmis = sw.slots.emplace_back();
   cmis.name = "Ethernet2";
   cmis.kind = K::osfp;
   cmis.lanes = 8;
   cmis.maxPowerW = 20;
   cmis.module = VantrelHost::ModuleDesc{ examples() + "/modules/osfp-800g-2xdr4.hex" };
   auto & h = start( sw );
   h.runFor( 30 );
   std::string const table = h.statusTable();
   std::istringstream in( table );
   std::string header, first, second;
   std::getline( in, header );
   std::getline( in, first );
   std::getline( in, second );
   EXPECT_NE( header.find( "state" ), std::string::npos );
   EXPECT_NE( header.find( "part number" ), std::string::npos );
   // rfind with position 0 can match only at the start, so this is a test for a prefix. The
   // control character appears as the four characters \x07 and the backslash is doubled, so the
   // printed name cannot be mistaken for another one.
   EXPECT_EQ( first.rfind( "Ethernet\\x071\\\\ ", 0 ), 0u ) << first;
   EXPECT_EQ( first.find( '\x07' ), std::string::npos );
   EXPECT_NE( first.find( " notPresent" ), std::string::npos ) << first;
   EXPECT_NE( second.find( " usable " ), std::string::npos ) << second;
   EXPECT_NE( second.find( " BO-OSFP800-2DR4 " ), std::string::npos ) << second;
   EXPECT_EQ( first.find( "0.0" ), std::string::npos ) << first;
   // " notPresent" is 11 characters long with its blank. As the last thing on the row, it leaves
   // no room for a temperature or age behind it.
   EXPECT_EQ( first.substr( first.size() - 11 ), " notPresent" ) << "nothing shown of a module in an empty cage";
   EXPECT_NE( header.find( "volt V" ), std::string::npos );
   EXPECT_NE( header.find( "rx dBm" ), std::string::npos );
   EXPECT_NE( header.find( "tx dBm" ), std::string::npos );

   // Once a poll has measured it, the temperature shows, 0.0 included.
   auto cmisStatus = Vyr::ptrCast< Xcvr::CmisStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet2" ) );
   ASSERT_TRUE( cmisStatus );
   // 0.0 is in the list because it is a real reading: code that took zero to mean "not measured"
   // would leave the column empty.
   for ( auto const & [ measured, shown ] : { std::pair{ 41.3, " 41.3" }, std::pair{ 0.0, " 0.0" } } ) {
      // The reading is written straight into the status object, and no time is run before the
      // table is printed, so a poll cannot replace it with the module's own value.
      cmisStatus->domInfoIs( 0, Xcvr::DomInfo{ h.now(), measured } );
      std::istringstream again( h.statusTable() );
      // The same string is read into three times: the header and the first row are dropped, and
      // the row of Ethernet2 is what remains.
      std::getline( again, second );
      std::getline( again, second );
      std::getline( again, second );
      EXPECT_NE( second.find( std::string( shown ) + " " ), std::string::npos ) << second;
   }
}

// An SFP module's DOM shows once a DOM read decoded it (the module's supply
// voltage in the table, its receive and transmit power in the lane view);
// an empty SFP cage shows none.
TEST_F( HostStatus, TableShowsTheDomOfAnSfpModule ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   sw.slots.push_back( slot( "Ethernet2", K::sfp ) );
   auto & h = start( sw );
   h.runFor( 5 );
   std::istringstream in( h.statusTable() );
   std::string header, first, second;
   std::getline( in, header );
   std::getline( in, first );
   std::getline( in, second );
   EXPECT_NE( first.find( " FTLX8571D3BCL " ), std::string::npos ) << first;
   EXPECT_NE( first.find( " 3.30 " ), std::string::npos ) << first;
   EXPECT_EQ( second.substr( second.size() - 11 ), " notPresent" ) << second;
   // The lane view is a second table from the same run: one header, then a row for each lane. The
   // SFP module has one lane, so after one row the view must end.
   std::istringstream lanes( h.statusLanes() );
   std::getline( lanes, header );
   std::getline( lanes, first );
   EXPECT_EQ( first.rfind( "Ethernet1 ", 0 ), 0u ) << first;
   EXPECT_TRUE( std::regex_search( first, std::regex( " 0\\.40[0-9]{2} " ) ) ) << first;
   EXPECT_NE( first.find( " 0.5000 " ), std::string::npos ) << first;
   EXPECT_FALSE( std::getline( lanes, second ) ) << "an empty cage has no lanes: " << second;
}

// A QSFP module's DOM shows once a DOM read decoded it: its supply voltage,
// the lowest receive and transmit power (dBm) of its lanes and the age of
// the reading; the lane view has each lane's power (mW and dBm) and bias.
TEST_F( HostStatus, TableShowsTheDomOfAQsfpModule ) {
   VantrelHost::SwitchDesc sw;
   auto & s = sw.slots.emplace_back( slot( "Ethernet1", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   s.lanes = 4;
   s.maxPowerW = 3.5;
   auto & h = start( sw );
   h.runFor( 30 );
   std::istringstream in( h.statusTable() );
   std::string header, first;
   std::getline( in, header );
   std::getline( in, first );
   EXPECT_NE( first.find( " TR-VC13T-N00 " ), std::string::npos ) << first;
   // Read from the end of the row: temperature, a supply voltage of 3 point something, two power
   // values in dBm, and the age in seconds. "inf" is allowed because a lane without light has 0
   // mW, whose logarithm is minus infinity.
   EXPECT_TRUE( std::regex_search( first, std::regex( " [0-9.]+ +3\\.[0-9]{2}( +-?[0-9.inf]+){2} +[0-9.]+s$" ) ) )
      << first;
   std::istringstream lanes( h.statusLanes() );
   std::getline( lanes, header );
   for ( int lane = 0; lane < 4; ++lane ) {
      ASSERT_TRUE( std::getline( lanes, first ) );
      // Lanes are numbered from 0. The five numbers are receive and transmit power, each in mW and
      // dBm, and the bias; the three "no" and the "none" after them must close the row.
      EXPECT_TRUE( std::regex_search(
         first, std::regex( "^Ethernet1 +" + std::to_string( lane ) + " .*( +-?[0-9.inf]+){5} +no +no +no +none$" ) ) )
         << first;
   }
}

TEST_F( HostStatus, JsonWritesUtf8AsItIsAndReplacesBytesThatAreNot ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet\xc3\xa9", K::sfp ) );
   sw.slots.push_back( slot( "Ethernet\xe9\x01", K::sfp ) );
   auto & h = start( sw );
   h.runFor( 3 );
   std::string const json = h.statusJson();
   EXPECT_TRUE( Vyr::validUtf8( json ) );
   EXPECT_NE( json.find( "\"Ethernet\xc3\xa9\"" ), std::string::npos );
   EXPECT_NE( json.find( "\"Ethernet\xef\xbf\xbd\\u0001\"" ), std::string::npos );
   // Catches a writer that escapes the bytes of é one by one, which would read back as two other
   // characters.
   EXPECT_EQ( json.find( "\\u00c3" ), std::string::npos );
   // It reads back as the same text.
   std::string copy = json;
   // The base handler accepts every value, so an error from the reader can only be one of syntax
   // or encoding.
   rapidjson::BaseReaderHandler< rapidjson::UTF8<> > handler;
   Vyr::JsonInsituStream stream( copy.data(), copy.size() );
   rapidjson::Reader reader;
   EXPECT_FALSE( reader.Parse< Vyr::jsonReadFlags >( stream, handler ).IsError() );
   // A round trip through the project's own escape function and parser: é, the control character
   // 0x01 and a double quote must come back byte for byte.
   auto sw2 = VantrelHost::parseSwitchText( "{ \"name\": \"" + Vyr::jsonEscape( "caf\xc3\xa9\x01\"" ) + "\" }",
                                            "j.json", ".", nullptr );
   ASSERT_TRUE( sw2 );
   EXPECT_EQ( sw2->name, "caf\xc3\xa9\x01\"" );
}

// ---------------------------------------------------------------- trace texts
// Scope traces carry the function's signature in one spelling whichever
// compiler built the agent (this test runs in the GCC and the clang builds).
TEST_F( HostStatus, ScopeTraceSignaturesAreTheSameInEveryBuild ) {
   VantrelHost::SwitchDesc sw;
   auto & s = sw.slots.emplace_back();
   s.name = "Ethernet1";
   s.kind = K::osfp;
   s.lanes = 8;
   s.maxPowerW = 25;
   s.module = VantrelHost::ModuleDesc{ examples() + "/modules/400zr-coherent.hex" };
   // The trace level and the capture are set before the host starts, so the scopes entered during
   // start-up are caught too.
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 6 );
   Vyr::TraceSink::instance().capture( true );
   auto & h = start( sw );
   h.runFor( 30 );
   // A set, because the same scopes are entered again and again in 30 s, and each text needs
   // checking just once.
   std::set< std::string > scopes;
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      auto at = l.find( " In " );
      // The text is kept from "In " onwards, which drops what stands in front of it in the trace
      // line. The bracket test passes over lines with " In " that hold no function signature.
      if ( at != std::string::npos && l.find( '(' ) != std::string::npos ) scopes.insert( l.substr( at + 1 ) );
   }
   // The four signatures cover the places where compilers spell things differently: a fixed-width
   // integer type, a const reference, a nested type, std::size_t and the word virtual.
   for ( char const * text : {
            "In uint8_t Moduvar::OsfpBaseSm::smbusRequestHelperWithPageInfo(const std::optional<Xcvr::CmisBankAndPage>&) Ethernet1",
            "In void Moduvar::OsfpCoherentVdmEepromReadSm::doRead(Kind) Ethernet1",
            "In void Moduvar::OsfpCoherentZrEepromReadSm::doRead(std::size_t) Ethernet1",
            "In virtual void Moduvar::OsfpInitSm::enter() Ethernet1" } ) {
      EXPECT_TRUE( scopes.count( text ) ) << text;
   }
   for ( auto const & l : scopes ) {
      // Clang's function signatures put a blank before the &, GCC's do not. Checking every
      // captured scope, and not just the four above, also covers functions added later, as long as
      // this run enters them.
      EXPECT_EQ( l.find( " &" ), std::string::npos ) << l;
      EXPECT_EQ( l.find( "std::uint" ), std::string::npos ) << l;
   }
}

} // namespace
} // namespace VantrelTest
