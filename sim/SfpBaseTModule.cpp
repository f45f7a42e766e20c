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
// The register-access PHY (AQrate).
constexpr std::uint32_t aqAnControl = key( 7, 0x0000 );
constexpr std::uint32_t aqAdvertise = key( 7, 0x0010 );
constexpr std::uint32_t aq10gtControl = key( 7, 0x0020 );
constexpr std::uint32_t aqVendorProv = key( 7, 0xC400 );
constexpr std::uint32_t aqRxRsvdVndProv = key( 7, 0xE410 );
constexpr std::uint32_t aqPmaRxState = key( 1, 0xE800 );
constexpr std::uint32_t aqSysIntfStatus = key( 4, 0xE812 );
constexpr std::uint32_t aqGlobalControl = key( 30, 0x0000 );
constexpr std::uint16_t aqSoftReset = 0x8000;

std::string trimmed( std::string s ) {
   while ( !s.empty() && ( s.back() == ' ' || s.back() == '\0' ) ) s.pop_back();
   std::size_t i = 0;
   while ( i < s.size() && s[ i ] == ' ' ) ++i;
   return s.substr( i );
}
} // namespace

std::optional< SfpBaseTModule::PhyKind > SfpBaseTModule::phyKindFor( ModuleImage const & image ) {
   std::uint8_t const ext = image.byte( 36 );
   if ( ext == 0x16 || ext == 0x1C ) {
      bool const mra = trimmed( image.text( 20, 16 ) ) == "EXAMPLE OPTICS" && trimmed( image.text( 40, 16 ) ) == "EXO-10G-T-MRA";
      return mra ? PhyKind::mra : PhyKind::mmd;
   }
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
   } else if ( kind_ == PhyKind::mra ) {
      mmd_[ aqAnControl ] = 0x3000;
      mmd_[ aqAdvertise ] = 0x9141;
      mmd_[ aq10gtControl ] = 0x1181;
      mmd_[ aqVendorProv ] = 0x8040;
      mmd_[ aqRxRsvdVndProv ] = 0x0000;
      mmd_[ aqGlobalControl ] = 0x0000;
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
   if ( kind_ == PhyKind::mra ) return;
   if ( txDisable() ) {
      ++phyResets_;
      phyDefaults();
   } else {
      readyAt_ = now() + bootTime();
   }
}

bool SfpBaseTModule::phyAnswering() const {
   if ( kind_ == PhyKind::mra ) return phyAnswers_ && now() >= readyAt_;
   return phyAnswers_ && !txDisable() && now() >= readyAt_;
}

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
   if ( kind_ == PhyKind::mra ) return mraRead( mmd, reg );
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
   if ( kind_ == PhyKind::mra ) return mraMode();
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

// ---------------------------------------------------------------- register access
// One speed advertised (negotiation on), or 100 Mb/s forced (off), with
// auto-downshift off: that program state; anything else 0.
std::uint8_t SfpBaseTModule::mraMode() const {
   std::uint16_t const c1 = mraRead( 7, 0x0000 ), adv = mraRead( 7, 0x0010 ), prov = mraRead( 7, 0xC400 ),
                       tenG = mraRead( 7, 0x0020 );
   if ( prov & 0x0010 ) return 0;
   if ( !( c1 & 0x1000 ) ) return ( adv & 0x0100 ) ? 2 : 0;
   bool const s10g = tenG & 0x1000, s5g = tenG & 0x0100, s2g5 = tenG & 0x0080, s1g = prov & 0x8000,
              s100m = adv & 0x0100;
   if ( int( s10g ) + int( s5g ) + int( s2g5 ) + int( s1g ) + int( s100m ) != 1 ) return 0;
   return s10g ? 4 : s1g ? 3 : s100m ? 1 : 0;
}

std::uint16_t SfpBaseTModule::mraRead( std::uint8_t mmd, std::uint16_t reg ) const {
   std::uint32_t const k = key( mmd, reg );
   if ( k == aqPmaRxState || k == aqSysIntfStatus ) {
      std::uint8_t const m = mraMode();
      if ( k == aqPmaRxState ) return m ? 1 : 0;
      std::uint16_t const rate = m == 4 ? 3 : m == 3 ? 2 : m ? 1 : 0;
      return m ? static_cast< std::uint16_t >( 0x3000 | ( rate << 8 ) | 1 ) : 0;
   }
   auto it = mmd_.find( k );
   return it == mmd_.end() ? 0 : it->second;
}

bool SfpBaseTModule::mraAccess( bool write, std::uint8_t mmd, std::uint16_t reg, std::uint16_t & value ) {
   ++registerAccesses_;
   if ( phyFailNext_ > 0 ) {
      --phyFailNext_;
      return false;
   }
   if ( !write ) {
      value = mraRead( mmd, reg );
      return true;
   }
   std::uint32_t const k = key( mmd, reg );
   if ( k == aqPmaRxState || k == aqSysIntfStatus ) return true;  // read only
   if ( k == aqGlobalControl && ( value & aqSoftReset ) ) {
      ++softResets_;
      phyDefaults();
      readyAt_ = now() + mmdBootTime;
      return true;
   }
   mmd_[ k ] = value;
   return true;
}

// A command whose time has come is carried out, as the module would have
// done meanwhile.
void SfpBaseTModule::mailboxSettle() {
   if ( !commandDoneAt_ || now() < *commandDoneAt_ || !phyAnswering() ) return;
   commandDoneAt_.reset();
   std::uint8_t const op = mb_[ 5 ] & 0x3;
   std::uint16_t const reg = static_cast< std::uint16_t >( ( mb_[ 1 ] << 8 ) | mb_[ 2 ] );
   std::uint16_t value = static_cast< std::uint16_t >( ( mb_[ 3 ] << 8 ) | mb_[ 4 ] );
   bool ok = false;
   if ( op == 1 || op == 2 ) ok = mraAccess( op == 2, mb_[ 0 ], reg, value );
   if ( ok && op == 1 ) {
      mb_[ 3 ] = static_cast< std::uint8_t >( value >> 8 );
      mb_[ 4 ] = static_cast< std::uint8_t >( value & 0xff );
   }
   mb_[ 5 ] = static_cast< std::uint8_t >( ( mb_[ 5 ] & 0xf3 ) | ( ok ? 0x04 : 0x08 ) );
}

bool SfpBaseTModule::directRead( std::uint8_t offset, std::uint8_t * out, std::size_t len ) {
   if ( !phyAnswering() || len != 2 || ( ( offset >> 5 ) & 0x3 ) != 2 ) return false;
   std::uint8_t const mmd = offset & 0x1f;
   std::uint16_t v = 0;
   if ( !mraAccess( false, mmd, directAddr_[ mmd ], v ) ) return false;
   out[ 0 ] = static_cast< std::uint8_t >( v & 0xff );
   out[ 1 ] = static_cast< std::uint8_t >( v >> 8 );
   return true;
}

bool SfpBaseTModule::directWrite( std::uint8_t offset, std::uint8_t const * data, std::size_t len ) {
   if ( !phyAnswering() || len != 2 ) return false;
   std::uint8_t const mmd = offset & 0x1f;
   std::uint16_t v = static_cast< std::uint16_t >( data[ 0 ] | ( data[ 1 ] << 8 ) );
   switch ( ( offset >> 5 ) & 0x3 ) {
    case 0: directAddr_[ mmd ] = v; return true;
    case 1: return mraAccess( true, mmd, directAddr_[ mmd ], v );
    default: return false;
   }
}

// ---------------------------------------------------------------- the bus
bool SfpBaseTModule::read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out, std::size_t len ) {
   if ( kind_ == PhyKind::mra ) {
      if ( device == deviceDirect ) return directRead( offset, out, len );
      if ( device == 0x51 && offset + len > mailboxStart ) {
         if ( offset < mailboxStart ) {
            std::size_t const below = mailboxStart - offset;
            if ( !SfpModule::read( device, offset, out, below ) ) return false;
            out += below;
            len -= below;
            offset = mailboxStart;
         }
         mailboxSettle();
         for ( std::size_t i = 0; i < len; ++i ) out[ i ] = offset + i <= 255 ? mb_[ offset + i - mailboxStart ] : 0;
         return true;
      }
   }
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
   if ( kind_ == PhyKind::mra ) {
      if ( device == deviceDirect ) return directWrite( offset, data, len );
      if ( device == 0x51 && offset + len > mailboxStart ) {
         if ( offset < mailboxStart ) {
            std::size_t const below = mailboxStart - offset;
            if ( !SfpModule::write( device, offset, data, below ) ) return false;
            data += below;
            len -= below;
            offset = mailboxStart;
         }
         mailboxSettle();
         for ( std::size_t i = 0; i < len && offset + i <= 255; ++i ) mb_[ offset + i - mailboxStart ] = data[ i ];
         // A command: written up to the control byte, with an operation and
         // no status yet.
         if ( offset + len >= 256 && ( mb_[ 5 ] & 0x3 ) && !( mb_[ 5 ] & 0xc ) ) {
            double const slow = phySlow_ > 0 ? phySlow_ : 1.0;
            commandDoneAt_ = now() + mailboxLatency * slow;
            // Carried out at its time even if nobody looks (a write taken as
            // done after a fixed wait); a newer command replaces it.
            std::uint64_t const seq = ++commandSeq_;
            if ( auto * l = Vyr::EventLoop::current() ) {
               Vyr::Ptr< SfpBaseTModule > self( this );
               l->schedule( *commandDoneAt_, [ self, seq ] {
                  if ( self->commandSeq_ == seq ) self->mailboxSettle();
               } );
            }
         }
         return true;
      }
   }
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
