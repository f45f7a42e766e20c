#include "sim/SfpBaseTModule.h"

namespace Sim {

namespace {
constexpr std::uint8_t miiControl = 0;
constexpr std::uint8_t miiStatus = 1;
constexpr std::uint8_t miiId1 = 2, miiId2 = 3;
constexpr std::uint8_t miiAdvertise = 4;
constexpr std::uint8_t mii1000Control = 9;
constexpr std::uint8_t miiPage = 22;
constexpr std::uint16_t miiSoftReset = 0x8000;
constexpr std::uint16_t miiAutoneg = 0x1000;
constexpr std::uint16_t miiSpeedMsb = 0x0040;
constexpr std::uint16_t miiSpeedLsb = 0x2000;
constexpr std::uint8_t mmdReadFlag = 0x20;

constexpr std::uint32_t key( std::uint8_t mmd, std::uint16_t reg ) {
   return ( static_cast< std::uint32_t >( mmd ) << 16 ) | reg;
}
constexpr std::uint32_t anControl = key( 7, 0x0000 );
constexpr std::uint32_t an10gControl = key( 7, 0x0020 );
constexpr std::uint32_t forcedControl = key( 7, 0xFFE0 );
constexpr std::uint32_t advertise100 = key( 7, 0xFFE4 );
constexpr std::uint32_t advertise1g = key( 7, 0xFFE9 );
constexpr std::uint32_t speedStatus = key( 30, 0x400D );
} // namespace

std::optional< SfpBaseTModule::PhyKind > SfpBaseTModule::phyKindFor( ModuleImage const & image ) {
   std::uint8_t const ext = image.byte( 36 );
   if ( ext == 0x16 || ext == 0x1C ) return PhyKind::mmd;
   if ( image.byte( 6 ) & 0x08 ) return PhyKind::mii;
   return std::nullopt;
}

SfpBaseTModule::SfpBaseTModule( ModuleImage const & image, PhyKind kind ) : SfpModule( image ), kind_( kind ) {
   phyDefaults();
   readyAt_ = now() + bootTime();
}

Vyr::Seconds SfpBaseTModule::now() const { return Vyr::System::currentTime(); }

void SfpBaseTModule::phyDefaults() {
   mii_.clear();
   mmd_.clear();
   page_ = 0;
   latched_ = false;
   if ( kind_ == PhyKind::mii ) {
      auto & p0 = mii_[ 0 ];
      p0.fill( 0 );
      p0[ miiControl ] = 0x0140;
      p0[ miiId1 ] = 0x0141;
      p0[ miiId2 ] = 0x0CC2;
      p0[ miiAdvertise ] = 0x01E1;
      p0[ mii1000Control ] = 0x0300;
      auto & p1 = mii_[ 1 ];
      p1.fill( 0 );
      p1[ miiControl ] = 0x1140;
   } else {
      mmd_[ anControl ] = 0x3000;
      mmd_[ an10gControl ] = 0x1001;
      mmd_[ forcedControl ] = 0x1140;
      mmd_[ advertise100 ] = 0x9101;
      mmd_[ advertise1g ] = 0x0200;
   }
}

void SfpBaseTModule::handleTxDisable() {
   SfpModule::handleTxDisable();
   if ( txDisable() ) {
      ++phyResets_;
      phyDefaults();
   } else {
      readyAt_ = now() + bootTime();
   }
}

bool SfpBaseTModule::phyAnswering() const { return phyAnswers_ && !txDisable() && now() >= readyAt_; }

// ---------------------------------------------------------------- MII
std::uint16_t SfpBaseTModule::miiRegister( std::uint8_t page, std::uint8_t reg ) const {
   if ( reg == miiPage ) return page_;
   auto it = mii_.find( page );
   return it == mii_.end() || reg >= 32 ? 0 : it->second[ reg ];
}

std::uint16_t SfpBaseTModule::miiRead( std::uint8_t reg ) const {
   // Link up, negotiation complete, the abilities of a 10/100/1000 PHY.
   if ( reg == miiStatus && page_ == 0 ) return 0x796D;
   return miiRegister( page_, reg );
}

void SfpBaseTModule::miiCommit( std::uint8_t reg, std::uint16_t value ) {
   if ( reg >= 32 ) return;
   if ( reg == miiPage ) {
      page_ = static_cast< std::uint8_t >( value );
      return;
   }
   if ( reg == miiStatus || reg == miiId1 || reg == miiId2 ) return;
   auto & regs = mii_[ page_ ];
   regs[ reg ] = reg == miiControl ? static_cast< std::uint16_t >( value & ~miiSoftReset ) : value;
}

void SfpBaseTModule::miiRegisterIs( std::uint8_t page, std::uint8_t reg, std::uint16_t value ) {
   if ( reg >= 32 || reg == miiPage ) return;
   auto & regs = mii_[ page ];
   regs[ reg ] = value;
}

// ---------------------------------------------------------------- MMD
void SfpBaseTModule::mmdRegisterIs( std::uint8_t mmd, std::uint16_t reg, std::uint16_t value ) {
   if ( key( mmd, reg ) != speedStatus ) mmd_[ key( mmd, reg ) ] = value;
}

std::uint16_t SfpBaseTModule::mmdRegister( std::uint8_t mmd, std::uint16_t reg ) const {
   return mmdRead( key( mmd, reg ) );
}

std::uint8_t SfpBaseTModule::mmdSpeedCode() const {
   if ( ( mmdRead( forcedControl ) & 0x3000 ) == 0x2000 ) return 1;
   if ( !( mmdRead( anControl ) & 0x1000 ) ) return 0;
   if ( mmdRead( an10gControl ) & 0x1000 ) return 6;
   if ( mmdRead( advertise1g ) & 0x0200 ) return 4;
   if ( mmdRead( advertise100 ) & 0x0100 ) return 2;
   return 0;
}

std::uint16_t SfpBaseTModule::mmdRead( std::uint32_t k ) const {
   if ( k == speedStatus ) return static_cast< std::uint16_t >( mmdSpeedCode() << 2 );
   auto it = mmd_.find( k );
   return it == mmd_.end() ? 0 : it->second;
}

std::uint8_t SfpBaseTModule::mode() const {
   if ( kind_ == PhyKind::mmd ) {
      switch ( mmdSpeedCode() ) {
       case 6: return 4;
       case 4: return 3;
       case 2: return 1;
       case 1: return 2;
       default: return 0;
      }
   }
   std::uint16_t const c = miiRegister( 0, miiControl );
   bool const speed1000 = ( c & miiSpeedMsb ) && !( c & miiSpeedLsb );
   bool const speed100 = !( c & miiSpeedMsb ) && ( c & miiSpeedLsb );
   if ( c & miiAutoneg ) {
      if ( miiRegister( 0, mii1000Control ) & 0x0300 ) return 3;
      if ( miiRegister( 0, miiAdvertise ) & 0x0180 ) return 1;
      return 0;
   }
   // 1000 Mb/s over copper is always negotiated.
   if ( speed1000 ) return 3;
   return speed100 ? 2 : 0;
}

// ---------------------------------------------------------------- the bus
bool SfpBaseTModule::read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out, std::size_t len ) {
   if ( device != devicePhy ) return SfpModule::read( device, offset, out, len );
   if ( kind_ != PhyKind::mii || !phyAnswering() ) return false;
   latched_ = false;
   for ( std::size_t i = 0; i < len; ++i ) {
      std::uint16_t const v = miiRead( static_cast< std::uint8_t >( offset + i / 2 ) );
      out[ i ] = static_cast< std::uint8_t >( i % 2 == 0 ? v >> 8 : v & 0xff );
   }
   return true;
}

bool SfpBaseTModule::write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data, std::size_t len ) {
   if ( device != devicePhy ) return SfpModule::write( device, offset, data, len );
   if ( kind_ != PhyKind::mii || !phyAnswering() ) return false;
   if ( len == 1 ) {
      if ( latched_ && latchReg_ == offset ) {
         latched_ = false;
         miiCommit( offset, static_cast< std::uint16_t >( ( latchHigh_ << 8 ) | data[ 0 ] ) );
      } else {
         latched_ = true;
         latchReg_ = offset;
         latchHigh_ = data[ 0 ];
      }
      return true;
   }
   latched_ = false;
   for ( std::size_t i = 0; i + 1 < len; i += 2 ) {
      miiCommit( static_cast< std::uint8_t >( offset + i / 2 ),
                 static_cast< std::uint16_t >( ( data[ i ] << 8 ) | data[ i + 1 ] ) );
   }
   return true;
}

bool SfpBaseTModule::readWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t * out,
                               std::size_t len ) {
   if ( device != devicePhy || addrSize != 3 ) return SfpModule::readWide( device, reg, addrSize, out, len );
   if ( kind_ != PhyKind::mmd || !phyAnswering() ) return false;
   auto const mmdByte = static_cast< std::uint8_t >( reg >> 16 );
   if ( !( mmdByte & mmdReadFlag ) ) return false;
   auto const mmd = static_cast< std::uint8_t >( mmdByte & 0x1F );
   for ( std::size_t i = 0; i < len; ++i ) {
      std::uint16_t const v = mmdRead( key( mmd, static_cast< std::uint16_t >( ( reg & 0xFFFF ) + i / 2 ) ) );
      out[ i ] = static_cast< std::uint8_t >( i % 2 == 0 ? v >> 8 : v & 0xff );
   }
   return true;
}

bool SfpBaseTModule::writeWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t const * data,
                                std::size_t len ) {
   if ( device != devicePhy || addrSize != 3 ) return SfpModule::writeWide( device, reg, addrSize, data, len );
   if ( kind_ != PhyKind::mmd || !phyAnswering() ) return false;
   auto const mmdByte = static_cast< std::uint8_t >( reg >> 16 );
   if ( ( mmdByte & mmdReadFlag ) || len % 2 != 0 ) return false;
   auto const mmd = static_cast< std::uint8_t >( mmdByte & 0x1F );
   for ( std::size_t i = 0; i + 1 < len; i += 2 ) {
      std::uint32_t const k = key( mmd, static_cast< std::uint16_t >( ( reg & 0xFFFF ) + i / 2 ) );
      if ( k == speedStatus ) continue;  // read only
      mmd_[ k ] = static_cast< std::uint16_t >( ( data[ i ] << 8 ) | data[ i + 1 ] );
   }
   return true;
}

} // namespace Sim
