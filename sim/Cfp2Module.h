#pragma once
// A simulated CFP2 module (CFP MSA management interface over MDIO, MMD 1):
// CFP2, CFPX (CFP2-ACO) and CFP2-DCO modules, from an image of register
// words.
//
// Image text (a format of this project):
//
//    cfp2-image                       <- first line that is not a comment
//    # comment; blank lines skipped
//    0x8000: 0011 0000 00ff ...       <- words of consecutive registers of
//                                        MMD 1 (1 to 4 hex digits each, up
//                                        to 16 per line)
//    text 0x8021 16 "ACME OPTICS"     <- a text into the low bytes of 16
//                                        registers, blank-padded
//    checksum 0x8000                  <- register base+0x7F gets the low byte
//                                        of the sum of the low bytes of
//                                        base .. base+0x7E (write it after
//                                        the table)
//    lock 0x1234 0x5678               <- the module is locked: the low byte
//                                        of 0x8420 reads 0xFF until these two
//                                        words are written to 0xA000, 0xA001
//    powerUp 1.5                      <- seconds from the end of low power to
//                                        ready (default 1.0)
//
// Behaviour: in reset the module answers nothing and comes out of it with
// its image registers, locked again and in low power. The module state
// register (0xA016 for identifier 0x11, 0xB016 otherwise) reads 0x0002 in
// low power, 0x0008 while it powers up and 0x0020 once ready. The lane
// status registers (0xA220 + n / 0xB1A0 + n: bit 7 receiver LOS, bit 2
// transmitter fault) and the FAWS summary words (0xA018-0xA01B /
// 0xB018-0xB01B) follow laneRxLosIs and laneTxFaultIs, which also raise the
// interrupt (cleared by a read of the global summary). The write-ready
// register 0xB050 reads bit 15 set except for the busy reads that follow
// each write (writeReadyBusyReadsIs); the fine-tune status registers 0xBB0A
// and 0xBB8F read bit 15 set for the busy reads after a frequency write to
// 0xB430 / 0xB440 (fineTuneBusyReadsIs); the host RF status 0xBB55 bits
// 15-12 follow the last write to 0xBB54.
//
// On the wire (Hardware/Mdio.h): a read delivers each register least
// significant byte first; a write sends it most significant byte first.
#include "sim/Module.h"
#include "sim/SlotAccess.h"

#include "Hardware/Mdio.h"

#include "Vyr/Clock.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sim {

// The access object of a CFP2 slot: its MDIO access implementation is the
// slot's own access.
class Cfp2SlotAccess : public SlotAccess, public VmqMdio::Ubok {
 public:
   using SlotAccess::SlotAccess;
   Vyr::Ptr< MdioBokImpl::BokImpl > bokImpl() const override {
      if ( !bokImpl_ ) {
         bokImpl_ = Vyr::make< MdioBokImpl::BokImpl >( name(), const_cast< Cfp2SlotAccess * >( this ) );
      }
      return bokImpl_;
   }

 private:
   mutable Vyr::Ptr< MdioBokImpl::BokImpl > bokImpl_;
};

class Cfp2Image {
 public:
   static constexpr std::size_t maxFileBytes = 1 << 20;
   static std::optional< Cfp2Image > load( std::string const & path, std::string * error );
   static std::optional< Cfp2Image > parse( std::string const & text, std::string const & name,
                                            std::string * error );
   // Whether a text (or a file's first lines) is a CFP2 image.
   static bool isCfp2Image( std::string const & path );

   std::string name;
   std::map< std::uint16_t, std::uint16_t > regs;
   std::optional< std::array< std::uint16_t, 2 > > password;
   double powerUpSeconds = 1.0;
   std::uint16_t reg( std::uint16_t r ) const {
      auto it = regs.find( r );
      return it == regs.end() ? 0 : it->second;
   }
};

class Cfp2Module : public Module {
 public:
   static constexpr std::uint8_t mmd = 1;
   explicit Cfp2Module( Cfp2Image image );
   ~Cfp2Module() override;

   bool read( std::uint8_t, std::uint8_t, std::uint8_t *, std::size_t ) override { return false; }
   bool write( std::uint8_t, std::uint8_t, std::uint8_t const *, std::size_t ) override { return false; }
   bool readWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t * out,
                  std::size_t len ) override;
   bool writeWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t const * data,
                   std::size_t len ) override;

   Cfp2Image const & image() const { return image_; }
   std::uint8_t identifier() const { return static_cast< std::uint8_t >( image_.reg( 0x8000 ) & 0xff ); }
   std::uint16_t reg( std::uint16_t r ) const;
   bool locked() const { return locked_; }
   bool ready() const { return state_ == State::ready; }
   std::uint16_t moduleState() const;

   // Every register write that reached the module, in order.
   struct Write {
      double time;
      std::uint16_t reg;
      std::uint16_t value;
   };
   std::vector< Write > const & writes() const { return writes_; }
   void clearWrites() { writes_.clear(); }
   std::size_t writesTo( std::uint16_t reg ) const;
   std::uint32_t readsOf( std::uint16_t reg ) const;

   void laneRxLosIs( unsigned lane, bool on );
   void laneTxFaultIs( unsigned lane, bool on );
   void writeReadyBusyReadsIs( unsigned n ) { writeReadyBusyReads_ = n; }
   void fineTuneBusyReadsIs( unsigned n ) { fineTuneBusyReads_ = n; }
   void hostRfBusyReadsIs( unsigned n ) { hostRfBusyReads_ = n; }
   // A register's reads give this value whatever the module does (none:
   // back to the model).
   void registerOverrideIs( std::uint16_t reg, std::optional< std::uint16_t > v );

 protected:
   void handleReset() override;
   void handleLowPower() override;

 private:
   enum class State { lowPower, poweringUp, ready };
   void restore();
   void onPowerUp();
   std::uint16_t laneBase() const { return identifier() == 0x11 ? 0xA220 : 0xB1A0; }
   std::uint16_t familyReg( std::uint16_t off ) const {
      return static_cast< std::uint16_t >( ( identifier() == 0x11 ? 0xA000 : 0xB000 ) + off );
   }

   Cfp2Image image_;
   std::map< std::uint16_t, std::uint16_t > regs_;
   std::map< std::uint16_t, std::uint16_t > overrides_;
   std::map< std::uint16_t, std::uint32_t > reads_;
   std::vector< Write > writes_;
   bool locked_ = false;
   State state_ = State::lowPower;
   std::uint16_t rxLos_ = 0, txFault_ = 0;
   unsigned writeReadyBusyReads_ = 0, writeReadyBusyLeft_ = 0;
   unsigned fineTuneBusyReads_ = 1, txFineTuneBusyLeft_ = 0, rxFineTuneBusyLeft_ = 0;
   unsigned hostRfBusyReads_ = 1, hostRfBusyLeft_ = 0;
   std::uint16_t hostRfStatus_ = 0;
   Vyr::ClockReactor< Cfp2Module > powerUpTimer_;
};

} // namespace Sim
