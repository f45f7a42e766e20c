#include "Vantrel/cmis/CmisTxConfigSupport.h"

#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

Xcvr::CmisRegAddr TxConfigRegisters::txDisableArea( Xcvr::CmisBaseEepromParser const & parser ) {
   return parser.laneTxDisable();
}

Xcvr::CmisRegAddr TxConfigRegisters::dataPathDeinitArea( Xcvr::CmisBaseEepromParser const & ) {
   return Xcvr::CmisRegAddr::upper( 0, 0x10, 128, 1 );
}

Xcvr::CmisRegAddr TxConfigRegisters::laserStatusArea( Xcvr::CmisBaseEepromParser const & ) {
   return Xcvr::CmisRegAddr::upper( 0, 0x12, 222, 8 );
}

// CMIS keeps the map bit for bit in the register.
std::uint8_t TxConfigRegisters::txDisableMapToRegister( std::uint8_t laneMap, Xcvr::XcvrType ) {
   return laneMap;
}

std::uint8_t TxConfigRegisters::registerToTxDisableMap( std::uint8_t reg, Xcvr::XcvrType ) {
   return reg;
}

std::uint8_t TxConfigLaneMaps::hostToMedia( Vyr::Ptr< Xcvr::LaneMapping const > const & mapping,
                                            std::uint8_t maxHostLanes, std::uint8_t hostLanes ) {
   std::uint8_t media = 0;
   for ( unsigned lane = 0; lane < 8 && lane < maxHostLanes; ++lane ) {
      if ( !( hostLanes & ( 1u << lane ) ) ) continue;
      auto const channel = mapping ? mapping->laneToChannel( static_cast< Xcvr::LaneId >( lane ) )
                                   : std::nullopt;
      unsigned const m = channel ? *channel : lane;
      if ( m < 8 ) media = static_cast< std::uint8_t >( media | ( 1u << m ) );
   }
   return media;
}

namespace {

// The least output power child: it takes its operation and completes. The
// per-lane target power is written by the feature machine that replaces it.
class OutputPowerChild : public OsfpBaseSm {
 public:
   OutputPowerChild( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm )
         : OsfpBaseSm( ocsd, ctrlSm ) {
      typeIs( OsfpOperSmType::txOutputPowerSm );
   }
   bool completed() const { return completed_; }
   void enter() override {
      CMIS_SM_TRACE( name() );
      if ( ctrlSm() ) ctrlSm()->operDel( OsfpOper::OsfpOperation::txOutputPowerChange );
      exit();
   }
   void exit() override {
      CMIS_SM_TRACE( name() );
      timeMinIs( Vyr::never );
      if ( completed_ ) return;
      completed_ = true;
      notify( txOutputPowerCompletedAttr );
   }
   void stop() { timeMinIs( Vyr::never ); }

 private:
   bool completed_ = false;
};

} // namespace

Vyr::Ptr< OsfpBaseSm > txOutputPowerSmFactory( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                               OsfpCtrlSm * ctrlSm,
                                               Vyr::Ptr< Hardware::UbokRequest > const & ) {
   return Vyr::make< OutputPowerChild >( ocsd, ctrlSm );
}

bool txOutputPowerCompleted( OsfpBaseSm const & child ) {
   auto const * c = dynamic_cast< OutputPowerChild const * >( &child );
   return c && c->completed();
}

void txOutputPowerStop( OsfpBaseSm & child ) {
   if ( auto * c = dynamic_cast< OutputPowerChild * >( &child ) ) c->stop();
}

} // namespace Moduvar
