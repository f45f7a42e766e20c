#include "Vantrel/phy/SfpProgramPhyBaseSm.h"

namespace Moduvar {

Vyr::Ptr< SfpProgramPhyConfig > SfpProgramPhyConfig::SfpProgramPhyConfigIs() {
   auto c = Vyr::make< SfpProgramPhyConfig >();
   c->hasNotificationActiveIs( true );
   return c;
}

Vyr::Ptr< SfpProgramPhyStatus > SfpProgramPhyStatus::SfpProgramPhyStatusIs() {
   auto s = Vyr::make< SfpProgramPhyStatus >();
   s->hasNotificationActiveIs( true );
   return s;
}

SfpProgramPhyBaseSm::SfpProgramPhyBaseSm( std::string name, Vyr::Ptr< SfpProgramPhyConfig const > config,
                                          Vyr::Ptr< SfpProgramPhyStatus > status,
                                          Vyr::Ptr< Hardware::UbokRequest > smbusRequest )
      : SfpPhyOpBaseSm( std::move( name ), OpType::programPhy, config, status ),
        programConfig_( std::move( config ) ), programStatus_( std::move( status ) ),
        smbusRequest_( std::move( smbusRequest ) ) {}

void SfpProgramPhyBaseSm::startOp() {
   if ( programConfig_ ) startProgram( programConfig_->targetPhyState() );
}

} // namespace Moduvar
