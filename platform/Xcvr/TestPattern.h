#pragma once
// PRBS test patterns of CMIS modules: the register images the test-pattern
// machine writes (pages 13h), the per-interface test-pattern status it
// publishes, and the parser of the diagnostics results (page 14h) the result
// poller reads.
//
// Layout of the images (CMIS page 13h):
//  - a side's enable byte: a bit a lane, at the side's enable register;
//  - a side's configuration block of 7 bytes: data inversion, byte swap and
//    FEC (pre-FEC for a generator, post-FEC for a checker), a bit a lane,
//    then four pattern-select bytes, a nibble a lane (lane 0 in the low
//    nibble of the first);
//  - the global block of 4 bytes: generator clocks (bits 7-4 host, 3-0
//    media), checker clocks (bits 3-2 host, 1-0 media), two reserved bytes.
// Clock register values are the TestPatternClockSource numbers.
//
// Diagnostics results (page 14h bytes 192-255) by selector: 1 bit error
// ratios, F16, host lanes 0-7 then media lanes 0-7 (two bytes a lane); 2 and
// 4 error counts of the host and media checker, 3 and 5 their total bit
// counts, eight bytes a lane, big-endian. The least significant bit of a
// total bit count is the lane's live loss of lock (the count moves in steps
// of two). Bytes 138 and 139 are the latched loss-of-lock flags of the host
// and media checker, a bit a lane.
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/Xcvr.h"

#include <array>

namespace Xcvr {

// A diagnostics selector code of page 14h byte 128.
using TestPatternDiagnosticSelector = std::uint8_t;

// The clock source a clock register value selects for a side (a value
// outside the known ones: the internal clock).
TestPatternClockSource cmisTestPatternRegValToClockSource( std::uint8_t value,
                                                           TestPatternSide side );

class TestPatternSideControlRegion : public Vyr::PtrInterface {
 public:
   static constexpr std::uint8_t configSize = 7;
   TestPatternSideControlRegion( CmisRegAddr const & enableAddr, CmisRegAddr const & configAddr )
         : enableAddr_( enableAddr ), configAddr_( configAddr ) {}
   auto inputs() const { return std::tie( enableAddr_, configAddr_ ); }
   CmisRegAddr const & enableAddr() const { return enableAddr_; }
   CmisRegAddr const & configAddr() const { return configAddr_; }
   // Both images cleared.
   void initialize();
   // Every lane enabled (or disabled).
   void toggleControls( bool on );
   void populateInvertReg( bool on );
   void populateSwapReg( bool on );
   void populateFecEnableReg( bool on );
   void populatePatternSelectReg( std::uint8_t pattern );
   std::uint8_t enableImage() const { return enable_; }
   Pelin::Bytes configImage() const { return Pelin::Bytes( config_.begin(), config_.end() ); }

 private:
   CmisRegAddr enableAddr_;
   CmisRegAddr configAddr_;
   std::uint8_t enable_ = 0;
   std::array< std::uint8_t, configSize > config_{};
};

class TestPatternGlobalControlRegion : public Vyr::PtrInterface {
 public:
   static constexpr std::uint8_t size = 4;
   explicit TestPatternGlobalControlRegion( CmisRegAddr const & addr ) : addr_( addr ) {}
   auto inputs() const { return std::tie( addr_ ); }
   CmisRegAddr const & addr() const { return addr_; }
   void initialize() { image_ = {}; }
   void populateGeneratorClocks( TestPatternClockSource host, TestPatternClockSource media );
   // A checker that does not run keeps clock value 0.
   void populateCheckerClocks( TestPatternClockSource host, TestPatternClockSource media,
                               bool hostEnabled, bool mediaEnabled );
   Pelin::Bytes image() const { return Pelin::Bytes( image_.begin(), image_.end() ); }

 private:
   CmisRegAddr addr_;
   std::array< std::uint8_t, size > image_{};
};

// ---------------------------------------------------------------- status
// One checker lane's results. updateStats takes a cycle's readings: the
// counts since the checker was last cleared, the bit error ratio, whether
// the lane is out of lock now and whether it lost lock since the last
// reading. lastChange: when the counts last moved; lastLinkStateChange: when
// the lock state last changed; lastLockTime: when the lane was last seen in
// lock (never until then); lockLostCount: lock losses seen.
#define XCVR_TEST_PATTERN_LANE_STATUS_FIELDS( A, P, C, E, O )                     \
   A( std::uint64_t, errors, 0 )                                                  \
   A( std::uint64_t, totalBits, 0 )                                               \
   A( double, ber, 0.0 )                                                          \
   A( bool, lockLost, false )                                                     \
   A( std::uint32_t, lockLostCount, 0 )                                           \
   A( double, lastChange, ::Vyr::never )                                          \
   A( double, lastLinkStateChange, ::Vyr::never )                                 \
   A( double, lastLockTime, ::Vyr::never )
class XcvrTestPatternLaneStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrTestPatternLaneStatus( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( XCVR_TEST_PATTERN_LANE_STATUS_FIELDS )
   void updateStats( std::uint64_t errors, std::uint64_t totalBits, double ber, bool lockLost,
                     bool lockLostChanged );
};
} // namespace Xcvr
VYR_INSTANCE_KEY( Xcvr::XcvrTestPatternLaneStatus, Xcvr::CmisLane )
namespace Xcvr {

// A side's state as read back from the module.
#define TEST_PATTERN_SIDE_STATUS_FIELDS( A, P, C, E, O )                          \
   A( TestPatternSideConfig, operationalConfig, {} )
VYR_ENTITY_CLASS( TestPatternSideStatus, Vyr::Entity, TEST_PATTERN_SIDE_STATUS_FIELDS )
// A checker's: besides, when its results were last cleared and its lanes.
#define TEST_PATTERN_CHECKER_STATUS_FIELDS( A, P, C, E, O )                       \
   A( double, lastClear, ::Vyr::never )                                           \
   E( XcvrTestPatternLaneStatus, testPatternLaneStatus )
VYR_ENTITY_CLASS( TestPatternCheckerStatus, TestPatternSideStatus,
                  TEST_PATTERN_CHECKER_STATUS_FIELDS )
#define TEST_PATTERN_STATUS_FIELDS( A, P, C, E, O )                               \
   O( TestPatternSideStatus, hostGeneratorStatus )                                \
   O( TestPatternSideStatus, mediaGeneratorStatus )                               \
   O( TestPatternCheckerStatus, hostCheckerStatus )                               \
   O( TestPatternCheckerStatus, mediaCheckerStatus )
class TestPatternStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit TestPatternStatus( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( TEST_PATTERN_STATUS_FIELDS )
   // The status of a side (null until created).
   TestPatternSideStatus * sideStatus( TestPatternSide side ) const;
};

// The interface's entries of the directory (keys testPatternStatusKey and
// testPatternCapabilitiesKey); testPatternStatusIs creates the status.
Vyr::Ptr< TestPatternStatus > testPatternStatus( TestPatternStatusDir const & dir,
                                                 std::string const & intf );
Vyr::Ptr< TestPatternStatus > testPatternStatusIs( TestPatternStatusDir & dir,
                                                   std::string const & intf );
Vyr::Ptr< TestPatternCapabilities const > testPatternCapabilities( TestPatternStatusDir const & dir,
                                                                   std::string const & intf );

// ---------------------------------------------------------------- diagnostics results
// What the poller stored, by selector: the data bytes and the two flag bytes.
// (The data bytes are kept unreflected: raw bytes are nobody's status.)
#define CMIS_TEST_PATTERN_RAW_EEPROM_CONTENTS_FIELDS( A, P, C, E, O )             \
   C( TestPatternDiagnosticSelector, std::uint8_t, hostCheckerLolFlagRegister )   \
   C( TestPatternDiagnosticSelector, std::uint8_t, mediaCheckerLolFlagRegister )
class CmisTestPatternRawEepromContents : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisTestPatternRawEepromContents( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CMIS_TEST_PATTERN_RAW_EEPROM_CONTENTS_FIELDS )
   Pelin::Bytes const * rawDiagData( TestPatternDiagnosticSelector s ) const {
      auto it = rawDiagData_.find( s );
      return it == rawDiagData_.end() ? nullptr : &it->second;
   }
   void rawDiagDataIs( TestPatternDiagnosticSelector s, Pelin::Bytes const & b ) { rawDiagData_[ s ] = b; }
   void rawDiagDataDelAll() { rawDiagData_.clear(); }

 private:
   std::map< TestPatternDiagnosticSelector, Pelin::Bytes > rawDiagData_;
};
// The decoded results, per lane 0-7.
#define CMIS_TEST_PATTERN_DIAG_RESULTS_FIELDS( A, P, C, E, O )                    \
   C( CmisLane, std::uint64_t, hostErrorCount )                                   \
   C( CmisLane, std::uint64_t, hostTotalBitsCount )                               \
   C( CmisLane, double, hostBer )                                                 \
   C( CmisLane, bool, hostTotalBitsLSBLol )                                       \
   C( CmisLane, bool, hostCheckerLolFlag )                                        \
   C( CmisLane, std::uint64_t, mediaErrorCount )                                  \
   C( CmisLane, std::uint64_t, mediaTotalBitsCount )                              \
   C( CmisLane, double, mediaBer )                                                \
   C( CmisLane, bool, mediaTotalBitsLSBLol )                                      \
   C( CmisLane, bool, mediaCheckerLolFlag )
VYR_ENTITY_CLASS( CmisTestPatternDiagResultsEepromContents, Vyr::Entity,
                  CMIS_TEST_PATTERN_DIAG_RESULTS_FIELDS )
Vyr::Ptr< CmisTestPatternRawEepromContents > cmisTestPatternRawEepromContentsFactory(
   std::string const & name );
Vyr::Ptr< CmisTestPatternDiagResultsEepromContents >
cmisTestPatternDiagResultsEepromContentsFactory( std::string const & name );

class TestPatternEepromParser : public Vyr::PtrInterface {
 public:
   TestPatternEepromParser( Vyr::Ptr< CmisRawEepromContents const > raw,
                            Vyr::Ptr< CmisTestPatternRawEepromContents > rawTestPattern,
                            Vyr::Ptr< CmisTestPatternDiagResultsEepromContents > results )
         : raw_( std::move( raw ) ), rawTestPattern_( std::move( rawTestPattern ) ),
           results_( std::move( results ) ) {}
   auto inputs() const { return std::tie( raw_, rawTestPattern_, results_ ); }
   Vyr::Ptr< CmisTestPatternRawEepromContents > const & rawTestPatternContents() const {
      return rawTestPattern_;
   }
   Vyr::Ptr< CmisTestPatternDiagResultsEepromContents > const & diagResultsContents() const {
      return results_;
   }
   // Decodes everything stored into the results (a selector never stored
   // leaves its values out).
   void parsePrbsDiagnosticsResults();

 private:
   Vyr::Ptr< CmisRawEepromContents const > raw_;
   Vyr::Ptr< CmisTestPatternRawEepromContents > rawTestPattern_;
   Vyr::Ptr< CmisTestPatternDiagResultsEepromContents > results_;
};

} // namespace Xcvr
