// The module features of a simulated CMIS module: laser tuning, FEC-degrade
// flags and the CDB command responder.
#include "sim/CmisModuleFeatures.h"

#include "sim/CmisModule.h"

#include <cmath>

namespace Sim {

namespace {
constexpr std::uint8_t gridSelectByte = 128;    // 128-135
constexpr std::uint8_t fineTuningEndByte = 167; // last byte of the tuning controls
constexpr std::uint8_t targetPowerByte = 200;   // 200-215
constexpr std::uint8_t frequencyByte = 168;     // 168-199
constexpr std::uint8_t tuningStatusByte = 222;  // 222-229
constexpr std::uint8_t tuningFlagsByte = 230;   // 230-237, latched
constexpr std::uint8_t tuningInProgress = 0x02;
constexpr std::uint8_t tuneComplete = 0x01;
constexpr std::uint8_t tuningNotAccepted = 0x08;
constexpr std::uint8_t fecThresholdsByte = 160;  // 160-167
constexpr std::uint8_t fecControlByte = 168;
constexpr std::uint8_t fecFlagsByte = 131;       // page 33h, channel 0
constexpr std::uint8_t cdbCompleteFlagByte = 8;
constexpr std::uint8_t cdbCompleteBit = 0x40;
constexpr std::uint8_t cdbBusy = 0x80;
constexpr std::uint8_t cdbSuccess = 0x01;
constexpr std::uint8_t cdbUnknownCommand = 0x42;
constexpr std::uint8_t cdbNoPrivilege = 0x46;

double gridGhz( std::uint8_t code ) {
   static constexpr double ghz[] = { 3.125, 6.25, 12.5, 25.0, 50.0, 100.0, 33.0, 75.0 };
   return code < 8 ? ghz[ code ] : 0.0;
}

double decodeF16( std::uint16_t v ) {
   int const exponent = v >> 11;
   int const mantissa = v & 0x7FF;
   return mantissa * std::pow( 10.0, exponent - 24 );
}
} // namespace

std::uint8_t CmisModuleFeatures::peek( std::uint8_t page, std::uint8_t offset ) const {
   return module_.peek( PagedModule::deviceA0, 0, page, offset );
}

void CmisModuleFeatures::poke( std::uint8_t page, std::uint8_t offset, std::uint8_t v ) {
   module_.poke( PagedModule::deviceA0, 0, page, offset, v );
}

Vyr::EventLoop::TimerId CmisModuleFeatures::after( Vyr::Seconds d, std::function< void() > fn ) {
   loop_ = Vyr::EventLoop::current();
   if ( !loop_ ) {
      fn();
      return 0;
   }
   return loop_->schedule( loop_->now() + d, std::move( fn ) );
}

void CmisModuleFeatures::cancel( Vyr::EventLoop::TimerId & id ) {
   if ( id && loop_ && loop_ == Vyr::EventLoop::current() ) loop_->cancel( id );
   id = 0;
}

void CmisModuleFeatures::stop() {
   for ( auto & t : tuneTimer_ ) cancel( t );
   cancel( cdbTimer_ );
}

void CmisModuleFeatures::reset() {
   stop();
   tuneWritten_ = 0;
   cdbTriggered_ = false;
   fecRaised_ = {};
}

bool CmisModuleFeatures::writable( std::uint8_t bank, std::uint8_t page, std::uint8_t offset ) const {
   auto const has = [ & ]( std::uint8_t p ) {
      return module_.hasPage( PagedModule::deviceA0, 0, p );
   };
   // CDB where page 01h advertises CDB instances (byte 163 bits 7-6).
   bool const cdb = ( module_.peek( PagedModule::deviceA0, 0, 0x01, 163 ) >> 6 ) != 0;
   if ( offset < 128 ) return offset >= passwordByte && offset < passwordByte + 4 && cdb;
   if ( bank != 0 ) return false;
   if ( page == laserPage ) {
      return has( laserPage ) && ( offset <= fineTuningEndByte ||
                                   ( offset >= targetPowerByte && offset < targetPowerByte + 16 ) );
   }
   if ( page == coherentFlagsPage ) {
      return has( coherentFlagsPage ) && offset >= fecThresholdsByte && offset <= fecControlByte;
   }
   return page == cdbPage && cdb;
}

void CmisModuleFeatures::written( std::uint8_t bank, std::uint8_t page, std::uint8_t offset ) {
   if ( offset < 128 || bank != 0 ) return;
   if ( page == laserPage && offset <= fineTuningEndByte ) {
      unsigned const lane = offset < 136 ? offset - 128u : ( offset < 152 ? ( offset - 136u ) / 2 : ( offset - 152u ) / 2 );
      tuneWritten_ = static_cast< std::uint8_t >( tuneWritten_ | ( 1u << lane ) );
   } else if ( page == coherentFlagsPage ) {
      updateFecFlags();
   } else if ( page == cdbPage && offset == 129 ) {
      cdbTriggered_ = true;
   }
}

void CmisModuleFeatures::writeDone() {
   if ( tuneWritten_ ) {
      std::uint8_t const lanes = std::exchange( tuneWritten_, 0 );
      for ( unsigned l = 0; l < 8; ++l ) {
         if ( lanes & ( 1u << l ) ) startTuning( l );
      }
   }
   if ( std::exchange( cdbTriggered_, false ) ) startCdbCommand();
}

// ---------------------------------------------------------------- laser

bool CmisModuleFeatures::laserTuning( unsigned lane ) const {
   return lane < 8 && ( peek( laserPage, static_cast< std::uint8_t >( tuningStatusByte + lane ) ) &
                        tuningInProgress );
}

void CmisModuleFeatures::startTuning( unsigned lane ) {
   auto const flags = static_cast< std::uint8_t >( tuningFlagsByte + lane );
   std::uint8_t const txDisabled = peek( 0x10, CmisDataPath::txDisableByte );
   if ( !( txDisabled & ( 1u << lane ) ) ) {
      poke( laserPage, flags, static_cast< std::uint8_t >( peek( laserPage, flags ) | tuningNotAccepted ) );
      return;
   }
   auto const status = static_cast< std::uint8_t >( tuningStatusByte + lane );
   poke( laserPage, status, static_cast< std::uint8_t >( peek( laserPage, status ) | tuningInProgress ) );
   cancel( tuneTimer_[ lane ] );
   tuneTimer_[ lane ] = after( tuneTime_, [ this, lane ] {
      tuneTimer_[ lane ] = 0;
      tuned( lane );
   } );
}

void CmisModuleFeatures::tuned( unsigned lane ) {
   ++tunings_;
   std::uint8_t const grid = peek( laserPage, static_cast< std::uint8_t >( gridSelectByte + lane ) );
   auto s16 = [ this ]( unsigned at ) {
      return static_cast< std::int16_t >(
         ( peek( laserPage, static_cast< std::uint8_t >( at ) ) << 8 ) |
         peek( laserPage, static_cast< std::uint8_t >( at + 1 ) ) );
   };
   double ghz = 193100.0 + s16( 136 + 2 * lane ) * gridGhz( grid >> 4 );
   if ( grid & 0x01 ) ghz += s16( 152 + 2 * lane ) * 0.001;
   auto const mhz = static_cast< std::uint32_t >( std::lround( ghz * 1000.0 ) );
   for ( unsigned i = 0; i < 4; ++i ) {
      poke( laserPage, static_cast< std::uint8_t >( frequencyByte + 4 * lane + i ),
            static_cast< std::uint8_t >( mhz >> ( 24 - 8 * i ) ) );
   }
   auto const status = static_cast< std::uint8_t >( tuningStatusByte + lane );
   poke( laserPage, status, static_cast< std::uint8_t >( peek( laserPage, status ) & ~tuningInProgress ) );
   auto const flags = static_cast< std::uint8_t >( tuningFlagsByte + lane );
   poke( laserPage, flags, static_cast< std::uint8_t >( peek( laserPage, flags ) | tuneComplete ) );
}

// ---------------------------------------------------------------- FEC degrade

void CmisModuleFeatures::preFecBerIs( double ber ) {
   ber_ = ber;
   updateFecFlags();
}

void CmisModuleFeatures::updateFecFlags() {
   if ( !module_.hasPage( PagedModule::deviceA0, 0, coherentFlagsPage ) ) return;
   std::uint8_t const control = peek( coherentFlagsPage, fecControlByte );
   auto f16 = [ this ]( unsigned at ) {
      return decodeF16( static_cast< std::uint16_t >(
         ( peek( coherentFlagsPage, static_cast< std::uint8_t >( at ) ) << 8 ) |
         peek( coherentFlagsPage, static_cast< std::uint8_t >( at + 1 ) ) ) );
   };
   // Index 0 the detected monitor (160-163, control bit 0), 1 the excessive
   // one (164-167, bit 1).
   std::uint8_t bits = 0;
   for ( unsigned m = 0; m < 2; ++m ) {
      bool & raised = fecRaised_[ m ];
      if ( !( control & ( 1u << m ) ) ) {
         raised = false;
         continue;
      }
      double const raise = f16( fecThresholdsByte + 4 * m );
      double const clear = f16( fecThresholdsByte + 4 * m + 2 );
      if ( !raised && ber_ >= raise && raise > 0 ) raised = true;
      else if ( raised && ber_ <= clear ) raised = false;
      if ( raised ) bits = static_cast< std::uint8_t >( bits | ( 1u << m ) );
   }
   if ( !module_.hasPage( PagedModule::deviceA0, 0, coherentLaneFlagsPage ) ) return;
   std::uint8_t const old = peek( coherentLaneFlagsPage, fecFlagsByte );
   poke( coherentLaneFlagsPage, fecFlagsByte, static_cast< std::uint8_t >( ( old & ~0x03 ) | bits ) );
}

// ---------------------------------------------------------------- CDB

std::uint32_t CmisModuleFeatures::cdbHostPassword() const {
   std::uint32_t p = 0;
   for ( unsigned i = 0; i < 4; ++i ) {
      p = ( p << 8 ) | module_.peek( PagedModule::deviceA0, 0, 0, static_cast< std::uint8_t >( passwordByte + i ) );
   }
   return p;
}

void CmisModuleFeatures::startCdbCommand() {
   module_.poke( PagedModule::deviceA0, 0, 0, cdbStatusByte, cdbBusy );
   cancel( cdbTimer_ );
   cdbTimer_ = after( busyTime_, [ this ] {
      cdbTimer_ = 0;
      finishCdbCommand();
   } );
}

void CmisModuleFeatures::finishCdbCommand() {
   auto const id = static_cast< std::uint16_t >( ( peek( cdbPage, 128 ) << 8 ) | peek( cdbPage, 129 ) );
   commands_.push_back( id );
   Pelin::Bytes reply;
   std::uint8_t result = cdbSuccess;
   bool const privileged = cdbHostPassword() == password_;
   switch ( id ) {
    case 0x0000: reply = { 0x00 }; break;  // no command in progress
    case 0x0041: reply = { 0x07 }; break;  // abort, download and hitless run
    case 0x0101: case 0x0102: case 0x0103: case 0x0107: case 0x0109: case 0x010A:
      if ( !privileged ) result = cdbNoPrivilege;
      break;
    default: result = cdbUnknownCommand; break;
   }
   poke( cdbPage, 134, static_cast< std::uint8_t >( reply.size() ) );
   std::uint8_t sum = 0;
   for ( std::size_t i = 0; i < reply.size(); ++i ) {
      poke( cdbPage, static_cast< std::uint8_t >( 136 + i ), reply[ i ] );
      sum = static_cast< std::uint8_t >( sum + reply[ i ] );
   }
   poke( cdbPage, 135, static_cast< std::uint8_t >( ~sum ) );
   module_.poke( PagedModule::deviceA0, 0, 0, cdbStatusByte, result );
   module_.raiseModuleFlag( cdbCompleteFlagByte, cdbCompleteBit );
}

} // namespace Sim
