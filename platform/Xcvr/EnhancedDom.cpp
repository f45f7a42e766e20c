#include "Xcvr/EnhancedDom.h"

#include "Xcvr/Cmis.h"

#include <algorithm>
#include <cctype>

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
   // The vendor field is space padded on the module and may carry a suffix.
   std::string v;
   for ( char c : vendorName ) v += static_cast< char >( std::tolower( static_cast< unsigned char >( c ) ) );
   return v.rfind( "torlex", 0 ) == 0;
}

namespace {
Vyr::TypeRegistrar< CmisEnhancedDom > enhancedDomType( "Xcvr::CmisEnhancedDom" );
}

} // namespace Xcvr
