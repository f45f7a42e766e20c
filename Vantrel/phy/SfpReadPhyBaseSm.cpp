#include "Vantrel/phy/SfpReadPhyBaseSm.h"

namespace Moduvar {

Vyr::Ptr< SfpReadPhyConfig > SfpReadPhyConfig::SfpReadPhyConfigIs() {
   auto c = Vyr::make< SfpReadPhyConfig >();
   c->hasNotificationActiveIs( true );
   return c;
}

Vyr::Ptr< SfpReadPhyStatus > SfpReadPhyStatus::SfpReadPhyStatusIs() {
   auto s = Vyr::make< SfpReadPhyStatus >();
   s->hasNotificationActiveIs( true );
   return s;
}

SfpReadPhyBaseSm::SfpReadPhyBaseSm( std::string name, Vyr::Ptr< SfpReadPhyConfig const > config,
                                    Vyr::Ptr< SfpReadPhyStatus > status,
                                    Vyr::Ptr< Hardware::UbokRequest > smbusRequest )
      : SfpPhyOpBaseSm( std::move( name ), OpType::readPhy, config, status ), readConfig_( std::move( config ) ),
        readStatus_( std::move( status ) ), smbusRequest_( std::move( smbusRequest ) ) {}

void SfpReadPhyBaseSm::readDone( Result result, Cause cause, Xcvr::XcvrBaseTProgramState state ) {
   if ( readStatus_ ) readStatus_->actualPhyStateIs( state );
   opDone( result, cause );
}

} // namespace Moduvar
