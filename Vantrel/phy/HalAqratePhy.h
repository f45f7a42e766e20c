#pragma once
// The register model of the AQrate 10GBASE-T PHY inside copper SFP modules:
// Clause 45 addressing (an MMD and a 16-bit register), the six-byte register
// mailbox at A2h bytes 250-255, the command code of the direct two-wire
// address 0x25, and the images of the registers the PHY operations read and
// write, each a 16-bit value with its bit fields named.
#include "Vyr/Vyr.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace HalAqratePhy {

// A whole number in decimal, all of the text, at most max.
std::optional< std::uint32_t > parseDecimal( std::string_view text, std::uint32_t max );

// An MDIO manageable device. The type holds any byte; the direct address
// carries only 0 to 31.
class Mmd {
 public:
   constexpr Mmd() = default;
   constexpr explicit Mmd( std::uint8_t v ) : value_( v ) {}
   constexpr std::uint8_t value() const { return value_; }
   static constexpr Mmd unknown() { return Mmd( 0 ); }
   static constexpr Mmd pmaPmd() { return Mmd( 1 ); }
   static constexpr Mmd pcs() { return Mmd( 3 ); }
   static constexpr Mmd phyXs() { return Mmd( 4 ); }
   static constexpr Mmd autoneg() { return Mmd( 7 ); }
   static constexpr Mmd cl22Ext() { return Mmd( 29 ); }
   static constexpr Mmd global() { return Mmd( 30 ); }
   static constexpr Mmd aquantia() { return Mmd( 31 ); }
   constexpr auto operator<=>( Mmd const & ) const = default;
   std::string text() const { return std::to_string( value_ ); }
   static std::optional< Mmd > fromText( std::string_view t );

 private:
   std::uint8_t value_ = 0;
};

class RegAddr {
 public:
   constexpr RegAddr() = default;
   constexpr RegAddr( std::uint16_t v ) : value_( v ) {}
   constexpr std::uint16_t value() const { return value_; }
   constexpr std::uint8_t lsb() const { return static_cast< std::uint8_t >( value_ & 0xff ); }
   constexpr std::uint8_t msb() const { return static_cast< std::uint8_t >( value_ >> 8 ); }
   constexpr auto operator<=>( RegAddr const & ) const = default;
   std::string text() const { return std::to_string( value_ ); }
   static std::optional< RegAddr > fromText( std::string_view t );

 private:
   std::uint16_t value_ = 0;
};

// One PHY register: ordered by MMD, then address.
struct RegSpec {
   Mmd mmd;
   std::uint16_t addr = 0;
   constexpr auto operator<=>( RegSpec const & ) const = default;
   std::size_t hash() const;
   // "Value('HalAqratePhy::RegSpec', ** {'mmd': 7, 'addr': 50176})".
   std::string text() const;
   // Only that form; failedAttr names the attribute out of range ("mmd").
   static std::optional< RegSpec > fromText( std::string_view t, std::string * failedAttr = nullptr );
};

// ---------------------------------------------------------------- mailbox
VYR_ENUM( MbOpCode, std::uint8_t, unknown = 0, read = 1, write = 2 )
VYR_ENUM( MbStatus, std::uint8_t, idle = 0, done = 1, error = 2 )

// The mailbox's control/status byte (the low byte of the value): the
// operation in bits 0-1, the status in bits 2-3.
class MbControl {
 public:
   using OpCode = MbOpCode;
   using Status = MbStatus;
   constexpr MbControl() = default;
   constexpr explicit MbControl( std::uint16_t v ) : value_( v ) {}
   constexpr MbControl( OpCode op, Status st )
         : value_( static_cast< std::uint16_t >( static_cast< unsigned >( op ) |
                                                 ( static_cast< unsigned >( st ) << 2 ) ) ) {}
   constexpr std::uint16_t value() const { return value_; }
   // The raw two-bit fields: a status of 3 has no name (not done yet).
   constexpr std::uint8_t operation() const { return value_ & 0x3; }
   constexpr std::uint8_t status() const { return ( value_ >> 2 ) & 0x3; }
   constexpr std::uint8_t unused() const { return ( value_ >> 4 ) & 0xf; }
   constexpr bool operator==( MbControl const & ) const = default;

 private:
   std::uint16_t value_ = 0;
};

// The six-byte mailbox image: MMD, register address (high, low), data
// (high, low), control/status.
class Mailbox {
 public:
   static constexpr std::uint32_t deviceId() { return 0x51; }
   static constexpr std::uint8_t mbAddrStart() { return 250; }
   static constexpr std::uint8_t mmdOffset() { return 0; }
   static constexpr std::uint8_t addrOffsetMsb() { return 1; }
   static constexpr std::uint8_t addrOffsetLsb() { return 2; }
   static constexpr std::uint8_t dataOffsetMsb() { return 3; }
   static constexpr std::uint8_t dataOffsetLsb() { return 4; }
   static constexpr std::uint8_t controlStatusOffset() { return 5; }
   static constexpr std::uint8_t controlStatusAddr() { return 255; }
   static constexpr std::uint8_t dataAddr() { return 253; }
   static constexpr std::size_t size() { return 6; }

   Mailbox() { initBuf(); }
   explicit Mailbox( Pelin::Bytes b ) : buf_( std::move( b ) ) {}
   Pelin::Bytes const & buf() const { return buf_; }
   void initBuf() { buf_.assign( size(), 0 ); }
   std::uint8_t mmd() const;
   void mmdIs( std::uint8_t m );
   std::uint16_t addr() const;
   void addrIs( std::uint16_t a );
   std::uint16_t data() const;
   void dataIs( std::uint16_t d );
   MbControl control() const;
   void controlIs( MbControl c );
   void writeBuf( std::uint8_t addr, std::uint8_t byte );
   std::uint8_t readBuf( std::uint8_t addr ) const;
   bool operator==( Mailbox const & ) const = default;

 private:
   void checkSize() const;
   Pelin::Bytes buf_;
};

// ---------------------------------------------------------------- direct access
VYR_ENUM( CommandCodeCmd, std::uint8_t, addr = 0, write = 1, read = 2 )

// The register offset at the direct address: the MMD in bits 0-4, the
// phase in bits 5-6.
class CommandCode {
 public:
   using Cmd = CommandCodeCmd;
   static constexpr std::uint32_t deviceId() { return 0x25; }
   constexpr CommandCode() = default;
   constexpr explicit CommandCode( std::uint8_t v ) : value_( v ) {}
   constexpr CommandCode( Cmd c, std::uint8_t mmd )
         : value_( static_cast< std::uint8_t >( ( static_cast< unsigned >( c ) << 5 ) | ( mmd & 0x1f ) ) ) {}
   constexpr std::uint8_t value() const { return value_; }
   constexpr std::uint8_t mmd() const { return value_ & 0x1f; }
   constexpr Cmd command() const { return static_cast< Cmd >( ( value_ >> 5 ) & 0x3 ); }
   constexpr bool operator==( CommandCode const & ) const = default;

 private:
   std::uint8_t value_ = 0;
};

// ---------------------------------------------------------------- register images
template< class D >
class RegImage {
 public:
   constexpr RegImage() = default;
   constexpr explicit RegImage( std::uint16_t v ) : value_( v ) {}
   constexpr std::uint16_t value() const { return value_; }
   void valueIs( std::uint16_t v ) { value_ = v; }
   constexpr explicit operator bool() const { return value_ != 0; }
   constexpr bool operator==( RegImage const & ) const = default;
   static constexpr RegSpec regSpec() { return RegSpec{ D::mmd(), D::addr().value() }; }
   std::string text() const { return std::to_string( value_ ); }
   static std::optional< D > fromText( std::string_view t ) {
      auto v = parseDecimal( t, 0xffff );
      if ( !v ) return std::nullopt;
      return D( static_cast< std::uint16_t >( *v ) );
   }

 protected:
   template< unsigned Hi, unsigned Lo >
   static constexpr std::uint16_t mask() {
      return static_cast< std::uint16_t >( ( ( 1u << ( Hi - Lo + 1 ) ) - 1 ) << Lo );
   }
   template< unsigned Hi, unsigned Lo >
   constexpr std::uint16_t bits() const {
      return static_cast< std::uint16_t >( ( value_ & mask< Hi, Lo >() ) >> Lo );
   }
   template< unsigned Hi, unsigned Lo >
   void bitsIs( unsigned v ) {
      value_ = static_cast< std::uint16_t >( ( value_ & ~mask< Hi, Lo >() ) | ( ( v << Lo ) & mask< Hi, Lo >() ) );
   }
   std::uint16_t value_ = 0;
};

#define AQ_BIT( n, b )                                                            \
   constexpr bool n() const { return bits< b, b >() != 0; }                      \
   void n##Is( bool v ) { bitsIs< b, b >( v ? 1u : 0u ); }
#define AQ_BITS( n, hi, lo )                                                      \
   constexpr std::uint16_t n() const { return bits< hi, lo >(); }                \
   void n##Is( std::uint16_t v ) { bitsIs< hi, lo >( v ); }
#define AQ_REG( Name, M, A )                                                      \
   using RegImage< Name >::RegImage;                                              \
   static constexpr Mmd mmd() { return Mmd( M ); }                                \
   static constexpr RegAddr addr() { return RegAddr( A ); }
#define AQ_DEFAULT( D )                                                           \
   static constexpr std::uint16_t defaultValueRaw() { return D; }                 \
   static constexpr auto defaultValue() { return Self( D ); }

class AutonegStandardControl1 : public RegImage< AutonegStandardControl1 > {
   using Self = AutonegStandardControl1;

 public:
   AQ_REG( AutonegStandardControl1, 7, 0x0000 )
   AQ_DEFAULT( 0x3000 )
   AQ_BIT( reset, 15 )
   AQ_BIT( reserved1, 14 )
   AQ_BIT( extNextPage, 13 )
   AQ_BIT( anEnable, 12 )
   AQ_BITS( reserved2, 11, 10 )
   AQ_BIT( restartAn, 9 )
   AQ_BITS( reserved3, 8, 0 )
};

class AutonegStatus1 : public RegImage< AutonegStatus1 > {
   using Self = AutonegStatus1;

 public:
   AQ_REG( AutonegStatus1, 7, 0x0001 )
   AQ_DEFAULT( 0x0008 )
   AQ_BITS( reserved1a, 15, 10 )
   AQ_BIT( parallelDetectionFault, 9 )
   AQ_BIT( reserved1b, 8 )
   AQ_BIT( extNextPageStatus, 7 )
   AQ_BIT( pageReceived, 6 )
   AQ_BIT( autonegComplete, 5 )
   AQ_BIT( remoteFault, 4 )
   AQ_BIT( abilityAutoneg, 3 )
   AQ_BIT( linkStatus, 2 )
   AQ_BIT( reserved1c, 1 )
   AQ_BIT( lpAutonegAbility, 0 )
};

class AutonegAdvertisement : public RegImage< AutonegAdvertisement > {
   using Self = AutonegAdvertisement;

 public:
   AQ_REG( AutonegAdvertisement, 7, 0x0010 )
   AQ_DEFAULT( 0x9141 )
   static constexpr std::uint16_t selectorIeee() { return 1; }
   AQ_BIT( nextPageAbility, 15 )
   AQ_BIT( reserved1, 14 )
   AQ_BIT( remoteFault, 13 )
   AQ_BIT( extNextPageAbility, 12 )
   AQ_BIT( asymPause, 11 )
   AQ_BIT( pause, 10 )
   AQ_BIT( techAbility100T4, 9 )
   AQ_BIT( techAbility100TxFull, 8 )
   AQ_BIT( techAbility100Tx, 7 )
   AQ_BIT( techAbility10MFull, 6 )
   AQ_BIT( techAbility10M, 5 )
   AQ_BITS( selector, 4, 0 )
};

class AutonegVendorProvisioning : public RegImage< AutonegVendorProvisioning > {
   using Self = AutonegVendorProvisioning;

 public:
   AQ_REG( AutonegVendorProvisioning, 7, 0xC400 )
   AQ_DEFAULT( 0x8040 )
   AQ_BIT( ability1gFull, 15 )
   AQ_BIT( ability1gHalf, 14 )
   AQ_BIT( shortReach, 13 )
   AQ_BIT( abilityAQRate, 12 )
   AQ_BIT( ability5g, 11 )
   AQ_BIT( ability2pt5g, 10 )
   AQ_BITS( reserved1, 9, 7 )
   AQ_BIT( exchangePhyId, 6 )
   AQ_BIT( userProvidedNextPage, 5 )
   AQ_BIT( autoDownshift, 4 )
   AQ_BITS( downshiftAfterRetryCount, 3, 0 )
};

VYR_ENUM( MstrSlvCfg, std::uint8_t, slave = 0, master = 1 )
VYR_ENUM( PortType, std::uint8_t, singlePort = 0, multiPort = 1 )

class Autoneg10gtControl : public RegImage< Autoneg10gtControl > {
   using Self = Autoneg10gtControl;

 public:
   using MstrSlvCfg = HalAqratePhy::MstrSlvCfg;
   using PortType = HalAqratePhy::PortType;
   AQ_REG( Autoneg10gtControl, 7, 0x0020 )
   AQ_DEFAULT( 0x1181 )
   AQ_BIT( mstrSlvManCfg, 15 )
   constexpr MstrSlvCfg mstrSlv() const { return static_cast< MstrSlvCfg >( bits< 14, 14 >() ); }
   void mstrSlvIs( MstrSlvCfg v ) { bitsIs< 14, 14 >( static_cast< unsigned >( v ) ); }
   constexpr PortType portType() const { return static_cast< PortType >( bits< 13, 13 >() ); }
   void portTypeIs( PortType v ) { bitsIs< 13, 13 >( static_cast< unsigned >( v ) ); }
   AQ_BIT( ability10gt, 12 )
   AQ_BIT( ability40gt, 11 )
   AQ_BIT( ability25gt, 10 )
   AQ_BIT( ability25gtFstRetrain, 9 )
   AQ_BIT( ability5gt, 8 )
   AQ_BIT( ability2pt5gt, 7 )
   AQ_BIT( ability5gtFstRetrain, 6 )
   AQ_BIT( ability2pt5gtFstRetrain, 5 )
   AQ_BIT( reserved1, 4 )
   AQ_BIT( ability40gtFstRetrain, 3 )
   AQ_BIT( ldPmaTainingResetRequest, 2 )
   AQ_BIT( ability10gtFstRetrain, 1 )
   AQ_BIT( abilityLoopTiming, 0 )
};

class AutonegRxRsvdVndProv : public RegImage< AutonegRxRsvdVndProv > {
   using Self = AutonegRxRsvdVndProv;

 public:
   AQ_REG( AutonegRxRsvdVndProv, 7, 0xE410 )
   AQ_DEFAULT( 0x0000 )
   AQ_BIT( disable100BaseTxParaDetect, 0 )
};

class PmaRxVendorState1 : public RegImage< PmaRxVendorState1 > {
 public:
   AQ_REG( PmaRxVendorState1, 1, 0xE800 )
   AQ_BITS( reserved, 15, 1 )
   AQ_BIT( linkStatus, 0 )
};

VYR_ENUM( SysIntfRate, std::uint8_t, lowPower = 0, rate100m = 1, rate1g = 2, rate10g = 3, rate2pt5g = 4,
          rate5g = 5 )

class PhyXsSysIntfConnStatus : public RegImage< PhyXsSysIntfConnStatus > {
 public:
   using SysIntfRate = HalAqratePhy::SysIntfRate;
   AQ_REG( PhyXsSysIntfConnStatus, 4, 0xE812 )
   AQ_BITS( autonegStatus, 15, 14 )
   AQ_BIT( rxLinkUp, 13 )
   AQ_BIT( txReady, 12 )
   constexpr SysIntfRate sysIntfRate() const { return static_cast< SysIntfRate >( bits< 11, 8 >() ); }
   void sysIntfRateIs( SysIntfRate v ) { bitsIs< 11, 8 >( static_cast< unsigned >( v ) ); }
   AQ_BITS( sysIntfInUse, 7, 3 )
   AQ_BITS( reserved, 2, 1 )
   AQ_BIT( ready, 0 )
};

class GlobalStandardControl1 : public RegImage< GlobalStandardControl1 > {
   using Self = GlobalStandardControl1;

 public:
   AQ_REG( GlobalStandardControl1, 30, 0x0000 )
   AQ_DEFAULT( 0x0000 )
   AQ_BIT( softReset, 15 )
   AQ_BITS( reserved1, 14, 12 )
   AQ_BIT( lowPower, 11 )
   AQ_BITS( reserved2, 10, 0 )
};

#undef AQ_BIT
#undef AQ_BITS
#undef AQ_REG
#undef AQ_DEFAULT

} // namespace HalAqratePhy
