#include "Xcvr/TestPattern.h"

#include <cmath>

namespace Xcvr {

namespace {
Vyr::TypeRegistrar< TestPatternStatus > regTestPatternStatus( "Xcvr::TestPatternStatus" );
Vyr::TypeRegistrar< TestPatternSideStatus > regTestPatternSideStatus( "Xcvr::TestPatternSideStatus" );
Vyr::TypeRegistrar< TestPatternCheckerStatus > regTestPatternCheckerStatus(
   "Xcvr::TestPatternCheckerStatus", "Xcvr::TestPatternSideStatus" );
Vyr::TypeRegistrar< XcvrTestPatternLaneStatus > regXcvrTestPatternLaneStatus(
   "Xcvr::XcvrTestPatternLaneStatus" );

std::uint8_t clockValue( TestPatternClockSource c ) { return static_cast< std::uint8_t >( c ); }

std::uint64_t be64( Pelin::Bytes const & b, std::size_t at ) {
   std::uint64_t v = 0;
   for ( std::size_t i = 0; i < 8; ++i ) v = v << 8 | ( at + i < b.size() ? b[ at + i ] : 0 );
   return v;
}
} // namespace

TestPatternClockSource cmisTestPatternRegValToClockSource( std::uint8_t value, TestPatternSide ) {
   switch ( value ) {
    case 1: return TestPatternClockSource::hostRecoveredClock;
    case 2: return TestPatternClockSource::mediaRecoveredClock;
    default: return TestPatternClockSource::internalClock;
   }
}

void TestPatternSideControlRegion::initialize() {
   enable_ = 0;
   config_ = {};
}

void TestPatternSideControlRegion::toggleControls( bool on ) { enable_ = on ? 0xFF : 0x00; }
void TestPatternSideControlRegion::populateInvertReg( bool on ) { config_[ 0 ] = on ? 0xFF : 0x00; }
void TestPatternSideControlRegion::populateSwapReg( bool on ) { config_[ 1 ] = on ? 0xFF : 0x00; }
void TestPatternSideControlRegion::populateFecEnableReg( bool on ) { config_[ 2 ] = on ? 0xFF : 0x00; }

void TestPatternSideControlRegion::populatePatternSelectReg( std::uint8_t pattern ) {
   std::uint8_t const n = pattern & 0x0F;
   for ( unsigned i = 3; i < configSize; ++i ) config_[ i ] = static_cast< std::uint8_t >( n << 4 | n );
}

void TestPatternGlobalControlRegion::populateGeneratorClocks( TestPatternClockSource host,
                                                              TestPatternClockSource media ) {
   image_[ 0 ] = static_cast< std::uint8_t >( ( clockValue( host ) & 0x0F ) << 4 |
                                              ( clockValue( media ) & 0x0F ) );
}

void TestPatternGlobalControlRegion::populateCheckerClocks( TestPatternClockSource host,
                                                            TestPatternClockSource media,
                                                            bool hostEnabled, bool mediaEnabled ) {
   std::uint8_t v = 0;
   if ( hostEnabled ) v |= static_cast< std::uint8_t >( ( clockValue( host ) & 0x03 ) << 2 );
   if ( mediaEnabled ) v |= static_cast< std::uint8_t >( clockValue( media ) & 0x03 );
   image_[ 1 ] = v;
}

void XcvrTestPatternLaneStatus::updateStats( std::uint64_t errors, std::uint64_t totalBits,
                                             double ber, bool lockLost, bool lockLostChanged ) {
   double const now = Vyr::System::currentTime();
   if ( errors != this->errors() || totalBits != this->totalBits() ) lastChangeIs( now );
   if ( lockLost != this->lockLost() || lockLostChanged ) lastLinkStateChangeIs( now );
   if ( lockLostChanged || ( lockLost && !this->lockLost() ) ) lockLostCountInc();
   if ( !lockLost ) lastLockTimeIs( now );
   errorsIs( errors );
   totalBitsIs( totalBits );
   berIs( ber );
   lockLostIs( lockLost );
}

TestPatternSideStatus * TestPatternStatus::sideStatus( TestPatternSide side ) const {
   switch ( side ) {
    case TestPatternSide::hostGenerator: return hostGeneratorStatus().ptr();
    case TestPatternSide::mediaGenerator: return mediaGeneratorStatus().ptr();
    case TestPatternSide::hostChecker: return hostCheckerStatus().ptr();
    case TestPatternSide::mediaChecker: return mediaCheckerStatus().ptr();
   }
   return nullptr;
}

Vyr::Ptr< TestPatternStatus > testPatternStatus( TestPatternStatusDir const & dir,
                                                 std::string const & intf ) {
   return Vyr::ptrCast< TestPatternStatus >( dir.entityPtr( testPatternStatusKey( intf ) ) );
}

Vyr::Ptr< TestPatternStatus > testPatternStatusIs( TestPatternStatusDir & dir,
                                                   std::string const & intf ) {
   auto st = testPatternStatus( dir, intf );
   if ( st ) return st;
   st = Vyr::make< TestPatternStatus >( testPatternStatusKey( intf ) );
   dir.entityIs( st );
   return st;
}

Vyr::Ptr< TestPatternCapabilities const > testPatternCapabilities( TestPatternStatusDir const & dir,
                                                                   std::string const & intf ) {
   return Vyr::ptrCast< TestPatternCapabilities const >(
      dir.entityPtr( testPatternCapabilitiesKey( intf ) ) );
}

Vyr::Ptr< CmisTestPatternRawEepromContents > cmisTestPatternRawEepromContentsFactory(
   std::string const & name ) {
   return Vyr::make< CmisTestPatternRawEepromContents >( name );
}

Vyr::Ptr< CmisTestPatternDiagResultsEepromContents >
cmisTestPatternDiagResultsEepromContentsFactory( std::string const & name ) {
   return Vyr::make< CmisTestPatternDiagResultsEepromContents >( name );
}

void TestPatternEepromParser::parsePrbsDiagnosticsResults() {
   if ( !rawTestPattern_ || !results_ ) return;
   auto & r = *results_;
   auto const data = [ & ]( TestPatternDiagnosticSelector s ) { return rawTestPattern_->rawDiagData( s ); };
   for ( CmisLane lane = 0; lane < 8; ++lane ) {
      if ( auto const b = data( 1 ) ) {
         auto const f16 = [ & ]( std::size_t at ) {
            return at + 1 < b->size() ? decodeF16( static_cast< std::uint16_t >( ( *b )[ at ] << 8 | ( *b )[ at + 1 ] ) )
                                      : 0.0;
         };
         r.hostBerIs( lane, f16( 2u * lane ) );
         r.mediaBerIs( lane, f16( 16u + 2u * lane ) );
      }
      if ( auto const b = data( 2 ) ) r.hostErrorCountIs( lane, be64( *b, 8u * lane ) );
      if ( auto const b = data( 3 ) ) {
         auto const v = be64( *b, 8u * lane );
         r.hostTotalBitsCountIs( lane, v & ~std::uint64_t( 1 ) );
         r.hostTotalBitsLSBLolIs( lane, ( v & 1 ) != 0 );
      }
      if ( auto const b = data( 4 ) ) r.mediaErrorCountIs( lane, be64( *b, 8u * lane ) );
      if ( auto const b = data( 5 ) ) {
         auto const v = be64( *b, 8u * lane );
         r.mediaTotalBitsCountIs( lane, v & ~std::uint64_t( 1 ) );
         r.mediaTotalBitsLSBLolIs( lane, ( v & 1 ) != 0 );
      }
      // The latched flags of every selector read in the cycle.
      bool hostLol = false, mediaLol = false;
      for ( auto const & [ s, f ] : rawTestPattern_->hostCheckerLolFlagRegisterMap() ) hostLol |= ( f >> lane & 1 ) != 0;
      for ( auto const & [ s, f ] : rawTestPattern_->mediaCheckerLolFlagRegisterMap() ) mediaLol |= ( f >> lane & 1 ) != 0;
      r.hostCheckerLolFlagIs( lane, hostLol );
      r.mediaCheckerLolFlagIs( lane, mediaLol );
   }
}

} // namespace Xcvr

// The reflected fields' visits of the classes declared in TestPattern.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( XcvrTestPatternLaneStatus, XCVR_TEST_PATTERN_LANE_STATUS_FIELDS )
VYR_FIELDS_VISIT( TestPatternSideStatus, TEST_PATTERN_SIDE_STATUS_FIELDS )
VYR_FIELDS_VISIT( TestPatternCheckerStatus, TEST_PATTERN_CHECKER_STATUS_FIELDS )
VYR_FIELDS_VISIT( TestPatternStatus, TEST_PATTERN_STATUS_FIELDS )
VYR_FIELDS_VISIT( CmisTestPatternRawEepromContents, CMIS_TEST_PATTERN_RAW_EEPROM_CONTENTS_FIELDS )
VYR_FIELDS_VISIT( CmisTestPatternDiagResultsEepromContents, CMIS_TEST_PATTERN_DIAG_RESULTS_FIELDS )
} // namespace Xcvr
