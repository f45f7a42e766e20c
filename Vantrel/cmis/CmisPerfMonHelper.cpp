#include "Vantrel/cmis/CmisPerfMonHelper.h"

#include <set>

namespace Moduvar {

namespace {
Vyr::TraceHandle const perfMonTrace( "XcvrPerfMonPolling" );

std::uint32_t idHash( Xcvr::PerfMonParamId const & id ) {
   return std::uint32_t( id.first ) << 16 | std::uint32_t( id.second ) << 8 | id.third;
}
} // namespace

Vyr::Ptr< CmisPerfMonHelper > CmisPerfMonHelperIs(
   Vyr::Ptr< Xcvr::PerfMonParameterDirEntry const > const & perfMonParameterDirEntry,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig ) {
   return Vyr::make< CmisPerfMonHelper >( perfMonParameterDirEntry, xcvrStatus, perfMonSmConfig );
}

Vyr::Ptr< CmisPerfMonHelper > cmisPerfMonHelperFactory(
   Vyr::Ptr< Xcvr::PerfMonParameterDirEntry const > const & perfMonParameterDirEntry,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig ) {
   return CmisPerfMonHelperIs( perfMonParameterDirEntry, xcvrStatus, perfMonSmConfig );
}

Pelin::String CmisPerfMonHelper::name() const {
   return xcvrStatus_ ? Pelin::String( xcvrStatus_->name() ) : Pelin::String();
}

void CmisPerfMonHelper::registerPerfMonParameters() {
   VTRACE( perfMonTrace, 0, "void Moduvar::CmisPerfMonHelper::registerPerfMonParameters(): {}", name() );
   if ( !perfMonSmConfig_ || !xcvrStatus_ ) return;
   Xcvr::EnhancedDomParameterHelper const helper( xcvrStatus_->xcvrType() );
   std::set< std::uint32_t > registered;
   if ( auto const dom = xcvrStatus_->enhancedDom() ) {
      for ( auto const & [ key, info ] : dom->domInfoMap() ) {
         auto const type = key.paramType;
         auto const id = helper.perfMonParamId( type );
         if ( registered.count( idHash( id ) ) ) continue;
         if ( id.first == Xcvr::noPerfMonParam || id.second == Xcvr::noPerfMonParam ||
              id.third == Xcvr::noPerfMonParam ) {
            continue;
         }
         VTRACE( perfMonTrace, 1, " registering parameter {} for performance monitoring", type );
         Xcvr::PerfMonParamConfig c;
         c.count = numDataPaths;
         c.scope = helper.parameterScope( type );
         c.units = helper.parameterUnits( type );
         c.idFirst = id.first;
         c.idSecond = id.second;
         c.idThird = id.third;
         perfMonSmConfig_->perfMonParamConfigIs( type, c );
         registered.insert( idHash( id ) );
      }
   }
   perfMonSmConfig_->generationIs( perfMonSmConfig_->generation() + 1 );
}

void CmisPerfMonHelper::updatePolledObservables() {
   VTRACE( perfMonTrace, 9, "updatePolledObservables {}", name() );
   if ( !perfMonSmConfig_ || !xcvrStatus_ || !perfMonParameterDirEntry_ ) return;
   auto const dom = xcvrStatus_->enhancedDom();
   if ( !dom ) return;
   for ( auto const & [ key, info ] : dom->domInfoMap() ) {
      auto const type = key.paramType;
      if ( !perfMonParameterDirEntry_->parameter( type ).value_or( false ) ) continue;
      auto const config = perfMonSmConfig_->perfMonParamConfig( type );
      if ( !config ) continue;
      std::uint8_t const lane = key.lane;
      auto const value = [ & ]( std::uint8_t t ) {
         auto const v = dom->domInfo( Xcvr::CmisEnhancedDomKey{ t, lane } );
         return v ? v->value : 0.0;
      };
      Xcvr::PerfMonStatisticsObservables o;
      o.first = value( config->idSecond );
      o.second = value( config->idFirst );
      o.third = value( config->idThird );
      perfMonSmConfig_->polledObservablesIs( Xcvr::PerfMonStatsKey{ type, key.lane }, o );
   }
}

} // namespace Moduvar
