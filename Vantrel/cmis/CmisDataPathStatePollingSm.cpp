#include "Vantrel/cmis/CmisDataPathStatePollingSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <vector>

namespace Moduvar {

CmisDataPathStatePollingSm::CmisDataPathStatePollingSm(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisStatePollingSm( name, config, ctrlSm, status, clock, request ) {
   handleInitialized();
}

Vyr::Ptr< CmisDataPathStatePollingSm > CmisDataPathStatePollingSm::CmisDataPathStatePollingSmIs(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto p = Vyr::make< CmisDataPathStatePollingSm >( name, config, ctrlSm, status, clock, request );
   p->hasNotificationActiveIs( true );
   return p;
}

Vyr::Ptr< CmisDataPathStatePollingSm > cmisDataPathStatePollingSmFactory(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   return CmisDataPathStatePollingSm::CmisDataPathStatePollingSmIs( name, config, ctrlSm, status,
                                                                    clock, request );
}

void CmisDataPathStatePollingSm::handleInitialized() {
   CmisSmTrace t( "void Moduvar::CmisDataPathStatePollingSm::handleInitialized()", name(), 5 );
   cmisRegisterIs( datPathStateIndicatorReg() );
   initialize( datPathStateIndicatorReg() );
}

void CmisDataPathStatePollingSm::updateXcvrStatus() {
   CmisSmTrace t( "virtual void Moduvar::CmisDataPathStatePollingSm::updateXcvrStatus()", name(),
                  5 );
   auto * const st = xcvrStatus();
   if ( !st || !eepromParser() ) return;
   auto const lanes = static_cast< std::uint8_t >( std::min< std::uint32_t >( st->maxChannels(), 255 ) );
   auto const stateOf = [ & ]( Xcvr::LaneId lane ) {
      return static_cast< std::uint8_t >(
         st->dataPathState( lane ).value_or( Xcvr::DataPathState::dataPathStateUnknown ) );
   };
   Pelin::Bytes before( lanes );
   for ( unsigned lane = 0; lane < lanes; ++lane ) before[ lane ] = stateOf( static_cast< Xcvr::LaneId >( lane ) );
   if ( !replaceCachedArea( cmisRegister(), status()->dataBytes() ) ) return;
   ctrlSm()->dataPathStateParse( eepromParser() );
   for ( unsigned lane = 0; lane < lanes; ++lane ) {
      auto const id = static_cast< Xcvr::LaneId >( lane );
      auto const laneStatus = st->laneStatus( std::to_string( lane ) );
      VANTREL_ASSERT( laneStatus, "laneStatus" );
      Xcvr::LaneFlags flags = laneStatus->flagData();
      flags.dataPathStateChanged = stateOf( id ) != before[ lane ];
      laneStatus->flagDataIs( flags );
   }
}

} // namespace Moduvar
