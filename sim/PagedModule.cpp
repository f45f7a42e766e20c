#include "sim/PagedModule.h"

namespace Sim {

namespace {
// SFF-8024 identifiers of modules whose memory follows SFF-8472.
constexpr std::uint8_t idSoldered = 0x02;
constexpr std::uint8_t idSfp = 0x03;
constexpr std::uint8_t idDwdmSfp = 0x0B;
// SFF-8472 A0h byte 92 (diagnostic monitoring type), bit 6: implemented.
constexpr unsigned ddmTypeByte = 92;
constexpr std::uint8_t ddmImplemented = 0x40;
// CMIS: pages below 10h are not banked.
constexpr std::uint8_t firstBankedPage = 0x10;
} // namespace

PagedModule::Map PagedModule::mapFor( ModuleImage const & image ) {
   if ( image.a2() ) return Map::sff8472;
   std::uint8_t id = image.lower()[ 0 ];
   return ( id == idSoldered || id == idSfp || id == idDwdmSfp ) ? Map::sff8472 : Map::paged;
}

PagedModule::PagedModule( ModuleImage const & image ) : PagedModule( image, mapFor( image ) ) {}

PagedModule::PagedModule( ModuleImage const & image, Map map )
      : map_( map ), imageName_( image.name() ) {
   lower_[ deviceA0 ] = image.lower();
   for ( auto const & [ key, page ] : image.pages() ) {
      upper_[ { deviceA0, key.first, key.second } ] = page;
   }
   if ( map_ == Map::sff8472 ) {
      hasA2_ = image.a2() || ( image.byte( ddmTypeByte ) & ddmImplemented );
      Page lo{}, hi{};
      if ( image.a2() ) {
         std::copy( image.a2()->begin(), image.a2()->begin() + 128, lo.begin() );
         std::copy( image.a2()->begin() + 128, image.a2()->end(), hi.begin() );
      }
      if ( hasA2_ ) {
         lower_[ deviceA2 ] = lo;
         upper_[ { deviceA2, 0, 0 } ] = hi;
         for ( auto const & [ page, bytes ] : image.a2Pages() ) upper_[ { deviceA2, 0, page } ] = bytes;
      }
   }
}

std::uint8_t PagedModule::selectByte( std::uint8_t device, std::uint8_t offset ) const {
   auto it = lower_.find( device );
   return it == lower_.end() ? 0 : it->second[ offset ];
}

PagedModule::PageRef PagedModule::selected( std::uint8_t device ) const {
   if ( map_ == Map::sff8472 ) {
      if ( device == deviceA2 ) return { 0, selectByte( device, pageSelect ) };
      return {};
   }
   std::uint8_t page = selectByte( device, pageSelect );
   std::uint8_t bank = page >= firstBankedPage ? selectByte( device, bankSelect ) : 0;
   return { bank, page };
}

PagedModule::PageRef PagedModule::at( std::uint8_t device, std::uint8_t offset ) const {
   return offset < 128 ? PageRef{} : selected( device );
}

bool PagedModule::hasPage( std::uint8_t device, std::uint8_t bank, std::uint8_t page ) const {
   return upper_.count( { device, bank, page } ) != 0;
}

std::uint8_t PagedModule::peek( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                                std::uint8_t offset ) const {
   if ( offset < 128 ) {
      auto it = lower_.find( device );
      return it == lower_.end() ? absentByte( device, 0, 0, offset ) : it->second[ offset ];
   }
   auto it = upper_.find( { device, bank, page } );
   if ( it == upper_.end() ) return absentByte( device, bank, page, offset );
   return it->second[ offset - 128 ];
}

void PagedModule::poke( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                        std::uint8_t offset, std::uint8_t value ) {
   if ( offset < 128 ) {
      auto [ it, added ] = lower_.try_emplace( device );
      if ( added ) it->second.fill( 0 );
      it->second[ offset ] = value;
      return;
   }
   auto [ it, added ] = upper_.try_emplace( { device, bank, page } );
   if ( added ) {
      for ( unsigned i = 0; i < 128; ++i ) {
         it->second[ i ] = absentByte( device, bank, page, static_cast< std::uint8_t >( 128 + i ) );
      }
   }
   it->second[ offset - 128 ] = value;
}

bool PagedModule::acknowledges( std::uint8_t device ) const {
   if ( reset() ) return false;
   if ( device == deviceA0 ) return true;
   return map_ == Map::sff8472 && device == deviceA2 && hasA2_;
}

bool PagedModule::writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                            std::uint8_t offset ) const {
   if ( map_ == Map::sff8472 ) return device == deviceA2 && offset == pageSelect;
   return device == deviceA0 && ( offset == pageSelect || offset == bankSelect );
}

bool PagedModule::read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out,
                        std::size_t len ) {
   if ( !acknowledges( device ) ) return false;
   std::uint8_t off = offset;
   for ( std::size_t i = 0; i < len; ++i ) {
      PageRef p = at( device, off );
      out[ i ] = peek( device, p.bank, p.page, off );
      onRead( device, p.bank, p.page, off );
      ++off;  // 8-bit counter: 255 wraps to 0
   }
   return true;
}

bool PagedModule::write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data,
                         std::size_t len ) {
   if ( !acknowledges( device ) ) return false;
   std::uint8_t off = offset;
   for ( std::size_t i = 0; i < len; ++i ) {
      PageRef p = at( device, off );
      if ( writable( device, p.bank, p.page, off ) ) {
         poke( device, p.bank, p.page, off, data[ i ] );
         onWrite( device, p.bank, p.page, off, data[ i ] );
      }
      ++off;
   }
   return true;
}

void PagedModule::handleReset() {
   if ( !reset() ) return;
   if ( map_ == Map::sff8472 ) {
      if ( hasA2_ ) poke( deviceA2, 0, 0, pageSelect, 0 );
      return;
   }
   poke( deviceA0, 0, 0, pageSelect, 0 );
   poke( deviceA0, 0, 0, bankSelect, 0 );
}

} // namespace Sim
