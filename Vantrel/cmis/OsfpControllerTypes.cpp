#include "Vantrel/cmis/OsfpControllerTypes.h"

namespace Moduvar {

// ---------------------------------------------------------------- SmbusLocalData

Vyr::Ptr< SmbusLocalData > SmbusLocalData::SmbusLocalDataIs() {
   auto d = Vyr::make< SmbusLocalData >();
   d->hasNotificationActiveIs( true );
   return d;
}

Vyr::Ptr< SmbusLocalData > smbusLocalDataFactory() { return SmbusLocalData::SmbusLocalDataIs(); }

// ---------------------------------------------------------------- CmisLowPowerSignal

Vyr::Ptr< CmisLowPowerSignal > CmisLowPowerSignal::CmisLowPowerSignalIs() {
   auto s = Vyr::make< CmisLowPowerSignal >();
   s->hasNotificationActiveIs( true );
   return s;
}

Vyr::Ptr< CmisLowPowerSignal > cmisLowPowerSignalFactory() {
   return CmisLowPowerSignal::CmisLowPowerSignalIs();
}

int CmisLowPowerSignal::lowPwrS( std::uint8_t identifier, std::uint8_t cmisVersion,
                                 std::uint8_t globalControl, bool pin ) const {
   bool const sw = globalControl & lowPwrRequestSw;
   if ( cmisVersion >= 0x40 ) return sw || ( ( globalControl & lowPwrAllowRequestHw ) && pin );
   // Before 4.0 the pin's part depends on the form factor: QSFP-DD modules
   // follow the software request only. Other identifiers and revisions are
   // read as the OSFP rule, the one that honours both requests.
   if ( identifier == 0x18 ) return sw;
   return sw || pin;
}

bool CmisLowPowerSignal::knownModule( std::uint8_t identifier, std::uint8_t cmisVersion ) {
   if ( cmisVersion >= 0x40 ) return true;
   if ( cmisVersion != 0x30 ) return false;
   return identifier == 0x18 || identifier == 0x19 || identifier == 0x1E;
}

} // namespace Moduvar
