#pragma once
// The memory image of a pluggable module, read from text.
//
// Text form: what `ethtool -m DEV hex on` prints, so a real dump can be
// dropped in as it stands, plus page headers of our own for CMIS dumps that
// hold more pages than the flat layouts can carry.
//
//    Offset          Values                      <- header lines, skipped
//    ------          ------
//    0x0000:         18 30 80 01 00 ...          <- flat section, from offset 0
//    ...
//    # a comment                                 <- '#' lines and blank lines skipped
//    bank 0 page 0x11                            <- page header (numbers decimal or 0x hex)
//    0x0080:         00 00 ...                   <- fills upper page 11h of bank 0
//    ...
//    0x00f0:         ...
//
// Data lines: "0xOFFSET:" then 1 to 16 two-digit hex bytes. In the flat
// section each line starts where the previous one ended; only the last line
// of a section may be short. After a page header the lines run from 0x80 on,
// in order, up to 0xff; a page section may stop early (the rest reads 0x00).
// "page N" alone means bank 0. The flat section's pages may not be repeated
// by a header.
//
// Flat layouts, by length (shorter captures read 0x00 beyond what they hold):
//    up to 256 bytes    lower page (0-127) and upper page 00h (128-255). For an
//                       SFP this is A0h, bytes 0-255.
//    257 to 512 bytes   SFP: A0h (0-255) then A2h (256-511), as ethtool prints
//                       a module with diagnostics. Page headers that follow
//                       give further upper pages of A2h ("page 2": A2h
//                       bytes 128-255 with page 02h selected); page 0 is the
//                       dump's own and may not be given again.
//    513 to 640 bytes   lower page, then upper pages 00h, 01h, 02h, 03h of
//                       bank 0, 128 bytes each (the SFF-8636 and CMIS layout
//                       of ethtool's 640-byte dump).
// The 257-512 rule also takes captures that ran a few bytes past 256 (the
// collection's images with a stray leading byte): they load, as junk.
// Anything else is refused with "FILE:LINE: what is wrong".
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace Sim {

class ModuleImage {
 public:
   using Page = std::array< std::uint8_t, 128 >;
   using PageKey = std::pair< std::uint8_t, std::uint8_t >;  // bank, page

   static constexpr std::size_t maxFlatBytes = 640;
   // A file larger than this is not a module dump; refused before reading.
   static constexpr std::size_t maxFileBytes = 1 << 20;

   static std::optional< ModuleImage > load( std::string const & path, std::string * error );
   static std::optional< ModuleImage > parse( std::string const & text, std::string const & name,
                                              std::string * error );

   std::string const & name() const { return name_; }
   // Bytes the dump held in its flat section (before any page header).
   std::size_t flatBytes() const { return flatBytes_; }

   // Lower memory of device 0x50 (for an SFP: A0h bytes 0-127).
   Page const & lower() const { return lower_; }
   // Upper pages of device 0x50 by (bank, page); for an SFP, (0, 0) is A0h
   // bytes 128-255.
   std::map< PageKey, Page > const & pages() const { return pages_; }
   Page const * page( std::uint8_t bank, std::uint8_t page ) const;
   // SFP diagnostics (device 0x51), when the dump held it.
   std::optional< std::array< std::uint8_t, 256 > > const & a2() const { return a2_; }

   // A byte of device 0x50: offsets 0-127 from the lower page, 128-255 from
   // the given upper page (0x00 where the image has none).
   std::uint8_t byte( unsigned offset, std::uint8_t bank = 0, std::uint8_t page = 0 ) const;
   // len bytes from offset of the same view, as text (vendor names etc.).
   std::string text( unsigned offset, unsigned len, std::uint8_t bank = 0,
                     std::uint8_t page = 0 ) const;

   // For building images in code (tests, per-standard models).
   Page & lowerMutable() { return lower_; }
   Page & pageMutable( std::uint8_t bank, std::uint8_t page ) { return pages_[ { bank, page } ]; }
   void a2Is( std::optional< std::array< std::uint8_t, 256 > > const & a ) { a2_ = a; }
   // SFP: upper pages of A2h other than 00h (bytes 128-255 by page select).
   std::map< std::uint8_t, Page > const & a2Pages() const { return a2Pages_; }
   Page & a2PageMutable( std::uint8_t page ) { return a2Pages_[ page ]; }
   void flatBytesIs( std::size_t n ) { flatBytes_ = n; }
   explicit ModuleImage( std::string name = {} ) : name_( std::move( name ) ) { lower_.fill( 0 ); }

 private:
   std::string name_;
   std::size_t flatBytes_ = 0;
   Page lower_;
   std::map< PageKey, Page > pages_;
   std::optional< std::array< std::uint8_t, 256 > > a2_;
   std::map< std::uint8_t, Page > a2Pages_;
};

} // namespace Sim
