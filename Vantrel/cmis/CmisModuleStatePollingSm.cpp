#include "Vantrel/cmis/CmisModuleStatePollingSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

CmisModuleStatePollingSm::CmisModuleStatePollingSm(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisStatePollingSm( name, config, ctrlSm, status, clock, request ) {
   handleInitialized();
}

Vyr::Ptr< CmisModuleStatePollingSm > CmisModuleStatePollingSm::CmisModuleStatePollingSmIs(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto p = Vyr::make< CmisModuleStatePollingSm >( name, config, ctrlSm, status, clock, request );
   p->hasNotificationActiveIs( true );
   return p;
}

Vyr::Ptr< CmisModuleStatePollingSm > cmisModuleStatePollingSmFactory(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   return CmisModuleStatePollingSm::CmisModuleStatePollingSmIs( name, config, ctrlSm, status, clock,
                                                                request );
}

void CmisModuleStatePollingSm::handleInitialized() {
   CmisSmTrace t( "void Moduvar::CmisModuleStatePollingSm::handleInitialized()", name(), 5 );
   cmisRegisterIs( moduleStateReg() );
   initialize( moduleStateReg() );
}

void CmisModuleStatePollingSm::updateXcvrStatus() {
   CmisSmTrace t( "virtual void Moduvar::CmisModuleStatePollingSm::updateXcvrStatus()", name(), 5 );
   auto * const st = xcvrStatus();
   if ( !st || !eepromParser() ) return;
   ctrlSm()->doReplaceSubpage( cmisRegister(), status()->dataBytes() );
   eepromParser()->parseModuleState();
   auto const state = Xcvr::CmisBaseEepromParser::valueToModuleState(
      eepromParser()->decoded()->moduleStateValue() );
   auto const old = static_cast< Xcvr::CmisModuleState >( st->moduleState() );
   VTRACE( moduvarSmTrace(), 7, "{} updating Module State to {}", name(), Xcvr::toString( state ) );
   st->moduleStateIs( static_cast< std::uint8_t >( state ) );
   auto const & stats = st->cmisFirmwareStatsIs();
   Zumb::ConditionStat changed = stats->moduleStateChanged();
   changed.updateIs( { state != old, Vyr::System::currentTime() } );
   stats->moduleStateChangedIs( changed );
}

} // namespace Moduvar
