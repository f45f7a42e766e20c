#include "Xcvr/EnhancedDom.h"

#include "Xcvr/Cmis.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace Xcvr {

std::string CmisEnhancedDomKey::toString() const {
   return std::to_string( paramType ) + "/" + std::to_string( lane );
}

CmisRegAddr CmisEnhancedDomConfig::regAddr() const {
   return CmisRegAddr( CmisBankAndPage{ regBank, regPage }, regOffset, regLength );
}

void CmisEnhancedDomConfig::regAddrIs( CmisRegAddr const & a ) {
   regBank = a.bank();
   regPage = a.page();
   regOffset = a.addr();
   regLength = a.size();
}

bool isTorlexVendor( std::string const & vendorName ) {
   // The vendor field is space padded on the module and may carry a suffix:
   // its first six characters, in any case, decide.
   constexpr std::string_view prefix = "torlex";
   if ( vendorName.size() < prefix.size() ) return false;
   for ( std::size_t i = 0; i < prefix.size(); ++i ) {
      if ( std::tolower( static_cast< unsigned char >( vendorName[ i ] ) ) != prefix[ i ] ) return false;
   }
   return true;
}

namespace {
Vyr::TypeRegistrar< CmisEnhancedDom > enhancedDomType( "Xcvr::CmisEnhancedDom" );
}

} // namespace Xcvr

// The reflected fields' visits of the classes declared in EnhancedDom.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( CmisEnhancedDomTables, CMIS_ENHANCED_DOM_FIELDS )
} // namespace Xcvr
