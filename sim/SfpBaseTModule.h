#pragma once
// A copper BASE-T SFP: an SfpModule with its PHY at two-wire device 0x56.
//
// 1000BASE-T (PhyKind::mii, what A0h byte 6 bit 3 announces): an MII PHY of
// 32 16-bit registers per page, the page selected by register 22 (page 0
// the copper side, page 1 the host side; register 22 is the same on every
// page). Register addresses are one byte. A register is written high byte
// first, one byte per transaction: the first byte is held, the second (to
// the same register) completes the value; a two-byte write completes it at
// once. A read returns the registers from the one addressed on, each high
// byte first. Register 0 (control): bit 15, software reset, reads 0.
// Registers 1 (status: link up, auto-negotiation complete), 2 and 3 (PHY
// identifier) are read only. Page 0 register 0 starts at 0x0140: the module
// came up at 1000 Mb/s full duplex.
//
// 10GBASE-T (PhyKind::mmd, A0h byte 36 0x16 or 0x1C): registers of MMDs
// behind a three-byte address, the MMD byte first (bit 5 set for a read,
// clear for a write: anything else is not acknowledged), then the 16-bit
// register, high byte first; values travel high byte first. Registers keep
// what is written. 30.0x400D reads the speed the PHY is set up for in bits
// 4-2: 6 10 Gb/s, 4 1 Gb/s, 2 100 Mb/s (negotiated, the highest advertised:
// 7.0x0020 bit 12, 7.0xFFE9 bit 9, 7.0xFFE4 bit 8, with negotiation on in
// 7.0x0000 bit 12), 1 100 Mb/s forced (7.0xFFE0 bits 13-12 = 10b), 0 none.
// The PHY starts advertising 10 Gb/s with negotiation on.
//
// 10GBASE-T with register access (PhyKind::mra, programming model 3: the
// image names the made-up part "EXO-10G-T-MRA" of "EXAMPLE OPTICS"): an
// AQrate PHY reached two ways, holding the Clause 45 registers it starts
// with (7.0x0000 0x3000, 7.0x0010 0x9141, 7.0x0020 0x1181, 7.0xC400 0x8040,
// 7.0xE410 0, 30.0x0000 0) and keeping what is written; 1.0xE800 (bit 0,
// link up) and 4.0xE812 (rx link up, tx ready, the rate) read what the PHY
// is programmed for, as mode() says.
//  - The mailbox: A2h (device 0x51) bytes 250-255, whatever page is
//    selected: MMD, register high and low, data high and low, control (bits
//    0-1 the operation, 1 read, 2 write; bits 2-3 the status). A write that
//    ends at byte 255 with status 0 and an operation is a command: the PHY
//    carries it out mailboxLatency (0.05 s) later, then the status reads
//    done (1), or error (2), and a read's word is in bytes 253-254, high
//    byte first. While it is not done the status reads 0.
//  - The direct address 0x25: the register offset is a command code (MMD in
//    bits 0-4; bits 5-6: 0 address, 1 write data, 2 read data), and every
//    16-bit value goes low byte first. An address write sets the MMD's
//    register, a data write or read then reaches it.
// Writing 30.0 with bit 15 set is a soft reset: the registers return to
// their start values and the PHY answers again after its boot time (2.0 s;
// meanwhile the direct address does not acknowledge and mailbox commands
// stay not done). TX_DISABLE does not reset this PHY.
// Faults on demand: phyFailNext( n ) fails the next n register accesses
// (the mailbox reports error, the direct address does not acknowledge);
// phySlowIs( f ) makes mailbox commands take f times their time (0: as
// before); phyAnswersIs( false ) as for the other kinds (mailbox commands
// then never complete).
//
// While TX_DISABLE is asserted the PHY is held in reset: it does not
// acknowledge and its registers return to their start values. After the
// release (and after insertion) it answers once it has booted: bootTime
// (0.05 s for the 1000BASE-T PHY, 2.0 s for the 10GBASE-T one, which loads
// its firmware). phyAnswersIs( false ) makes the PHY stop answering while the
// module's memory still does.
#include "sim/SfpModule.h"

#include <array>
#include <map>
#include <optional>

namespace Sim {

class SfpBaseTModule : public SfpModule {
 public:
   static constexpr std::uint8_t devicePhy = 0x56;
   static constexpr std::uint8_t deviceDirect = 0x25;
   static constexpr std::uint8_t mailboxStart = 250;
   static constexpr Vyr::Seconds mailboxLatency = 0.05;
   enum class PhyKind : std::uint8_t { mii, mmd, mra };
   static constexpr Vyr::Seconds miiBootTime = 0.05;
   static constexpr Vyr::Seconds mmdBootTime = 2.0;

   // The PHY a module image announces, if any.
   static std::optional< PhyKind > phyKindFor( ModuleImage const & image );

   SfpBaseTModule( ModuleImage const & image, PhyKind kind );

   bool read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out, std::size_t len ) override;
   bool write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data, std::size_t len ) override;
   bool readWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t * out,
                  std::size_t len ) override;
   bool writeWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t const * data,
                   std::size_t len ) override;

   PhyKind phyKind() const { return kind_; }
   Vyr::Seconds bootTime() const { return kind_ == PhyKind::mii ? miiBootTime : mmdBootTime; }
   // Register access (PhyKind::mra): faults, counts and the mailbox.
   void phyFailNext( unsigned n ) { phyFailNext_ = n; }
   unsigned phyFailNextCount() const { return phyFailNext_; }
   void phySlowIs( double factor ) { phySlow_ = factor; }
   double phySlow() const { return phySlow_; }
   unsigned softResets() const { return softResets_; }
   // Register accesses carried out (mailbox commands and direct data
   // phases), failed ones included.
   unsigned registerAccesses() const { return registerAccesses_; }
   std::array< std::uint8_t, 6 > const & mailbox() const { return mb_; }
   // The PHY acknowledges now.
   bool phyAnswering() const;
   void phyAnswersIs( bool on ) { phyAnswers_ = on; }
   // What the PHY is set up for, as a program state: 1 100 Mb/s negotiated,
   // 2 100 Mb/s forced, 3 1 Gb/s, 4 10 Gb/s, 0 none of these.
   std::uint8_t mode() const;
   // Resets the PHY has seen (TX_DISABLE assertions).
   unsigned phyResets() const { return phyResets_; }
   // Register values as the PHY holds them: an MII register of a page, an
   // MMD register.
   std::uint16_t miiRegister( std::uint8_t page, std::uint8_t reg ) const;
   std::uint16_t mmdRegister( std::uint8_t mmd, std::uint16_t reg ) const;
   // Sets a register as if the PHY had been programmed so (tests, faults).
   void miiRegisterIs( std::uint8_t page, std::uint8_t reg, std::uint16_t value );
   void mmdRegisterIs( std::uint8_t mmd, std::uint16_t reg, std::uint16_t value );

 protected:
   void handleTxDisable() override;

 private:
   void phyDefaults();
   void miiCommit( std::uint8_t reg, std::uint16_t value );
   std::uint16_t miiRead( std::uint8_t reg ) const;
   std::uint16_t mmdRead( std::uint32_t key ) const;
   std::uint8_t mmdSpeedCode() const;
   std::uint8_t mraMode() const;
   std::uint16_t mraRead( std::uint8_t mmd, std::uint16_t reg ) const;
   // One register access of the PHY: false when it fails.
   bool mraAccess( bool write, std::uint8_t mmd, std::uint16_t reg, std::uint16_t & value );
   void mailboxSettle();
   bool directRead( std::uint8_t offset, std::uint8_t * out, std::size_t len );
   bool directWrite( std::uint8_t offset, std::uint8_t const * data, std::size_t len );
   Vyr::Seconds now() const;

   PhyKind kind_;
   bool phyAnswers_ = true;
   Vyr::Seconds readyAt_ = 0;
   unsigned phyResets_ = 0;
   // MII: registers by page, the page register, the held high byte.
   std::map< std::uint8_t, std::array< std::uint16_t, 32 > > mii_;
   std::uint8_t page_ = 0;
   bool latched_ = false;
   std::uint8_t latchReg_ = 0, latchHigh_ = 0;
   // MMD: (mmd << 16) | register.
   std::map< std::uint32_t, std::uint16_t > mmd_;
   // Register access: the mailbox, its command's completion time, the
   // register each MMD's address phase set.
   std::array< std::uint8_t, 6 > mb_{};
   std::optional< Vyr::Seconds > commandDoneAt_;
   std::uint64_t commandSeq_ = 0;
   std::array< std::uint16_t, 32 > directAddr_{};
   unsigned phyFailNext_ = 0;
   double phySlow_ = 0;
   unsigned softResets_ = 0;
   unsigned registerAccesses_ = 0;
};

} // namespace Sim
