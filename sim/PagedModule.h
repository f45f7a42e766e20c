#pragma once
// A generic paged two-wire memory built from a module image. It knows the
// addressing every standard shares and nothing of what the bytes mean;
// per-standard models derive from it and override the hooks below.
//
// Memory maps:
//  - paged (SFF-8636, CMIS): device 0x50 only. Bytes 0-127 are the lower
//    page; bytes 128-255 come from the upper page selected by byte 127, of the
//    bank selected by byte 126 for pages 10h and up (lower pages are not
//    banked).
//  - sff8472 (SFP): device 0x50 is A0h, 256 bytes, unpaged. Device 0x51 is
//    A2h: bytes 0-127, then bytes 128-255 from the A2h page selected by A2h
//    byte 127. A2h answers when the image holds it, or when A0h byte 92 says
//    digital diagnostics are implemented (bit 6); otherwise it is not
//    acknowledged, as on a module without diagnostics.
//
// Sequential access: the address counter moves through the lower page into
// the selected upper page, and past byte 255 it wraps to byte 0, as a plain
// 8-bit address counter does. The selected page is looked up again for every
// byte.
//
// By default only the page (and, in the paged map, bank) select bytes are
// writable; writes to other bytes are acknowledged and ignored. A module held
// in reset does not acknowledge, and reset returns the select bytes to 0.
// Pages the image does not hold read as absentByte() (0x00).
//
// In every hook, offsets below 128 are lower-page bytes and come with bank 0,
// page 0.
#include "sim/Module.h"
#include "sim/ModuleImage.h"

#include <array>
#include <map>
#include <tuple>

namespace Sim {

class PagedModule : public Module {
 public:
   enum class Map { paged, sff8472 };
   static constexpr std::uint8_t deviceA0 = 0x50;
   static constexpr std::uint8_t deviceA2 = 0x51;
   static constexpr std::uint8_t bankSelect = 126;
   static constexpr std::uint8_t pageSelect = 127;

   // sff8472 when the image holds A2h or its identifier (byte 0) is an
   // SFF-8472 one (02h soldered, 03h SFP/SFP+/SFP28); paged otherwise.
   static Map mapFor( ModuleImage const & image );

   explicit PagedModule( ModuleImage const & image );
   PagedModule( ModuleImage const & image, Map map );

   bool read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out,
              std::size_t len ) override;
   bool write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data,
               std::size_t len ) override;

   Map map() const { return map_; }
   std::string const & imageName() const { return imageName_; }

   struct PageRef {
      std::uint8_t bank = 0;
      std::uint8_t page = 0;
      bool operator==( PageRef const & ) const = default;
   };
   // The page the upper half of a device reads from now.
   virtual PageRef selected( std::uint8_t device ) const;

   // Direct access to the memory, bypassing the bus rules: fault injection
   // (corrupt a checksum) and per-standard models updating their own bytes.
   // poke creates a page the image lacked.
   void poke( std::uint8_t device, std::uint8_t bank, std::uint8_t page, std::uint8_t offset,
              std::uint8_t value );
   std::uint8_t peek( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                      std::uint8_t offset ) const;
   bool hasPage( std::uint8_t device, std::uint8_t bank, std::uint8_t page ) const;

 protected:
   virtual bool acknowledges( std::uint8_t device ) const;
   virtual bool writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                          std::uint8_t offset ) const;
   // After the host read a byte (latched flags clear here, through poke).
   virtual void onRead( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                        std::uint8_t offset ) {}
   // After the host wrote a writable byte (it is already stored).
   virtual void onWrite( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                         std::uint8_t offset, std::uint8_t value ) {}
   // A byte of a page the memory does not hold.
   virtual std::uint8_t absentByte( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                                    std::uint8_t offset ) const {
      return 0x00;
   }
   void handleReset() override;

 private:
   using Page = ModuleImage::Page;
   using UpperKey = std::tuple< std::uint8_t, std::uint8_t, std::uint8_t >;  // device, bank, page
   PageRef at( std::uint8_t device, std::uint8_t offset ) const;
   std::uint8_t selectByte( std::uint8_t device, std::uint8_t offset ) const;

   Map map_;
   std::string imageName_;
   bool hasA2_ = false;
   std::map< std::uint8_t, Page > lower_;
   std::map< UpperKey, Page > upper_;
};

} // namespace Sim
