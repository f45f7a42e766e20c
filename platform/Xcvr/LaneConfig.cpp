#include "Xcvr/LaneConfig.h"

namespace Xcvr {

Vyr::Ptr< LaneConfig > XcvrLaneConfig::laneConfig( LaneId lane ) const {
   auto it = lanes_.find( lane );
   return it == lanes_.end() ? Vyr::Ptr< LaneConfig >() : it->second;
}

Vyr::Ptr< LaneConfig > XcvrLaneConfig::laneConfigIs( LaneId lane ) {
   if ( auto l = laneConfig( lane ) ) return l;
   auto l = Vyr::make< LaneConfig >( name() + "/" + std::to_string( lane ) );
   lanes_[ lane ] = l;
   notify( Attr::laneConfig, std::to_string( lane ) );
   return l;
}

Vyr::Ptr< LaneConfig > XcvrLaneConfig::laneConfigDel( LaneId lane ) {
   auto it = lanes_.find( lane );
   if ( it == lanes_.end() ) return {};
   auto l = it->second;
   lanes_.erase( it );
   notify( Attr::laneConfig, std::to_string( lane ) );
   return l;
}

void XcvrLaneConfig::visitFields( Vyr::FieldVisitor & v ) {
   Base::visitFields( v );
   Vyr::OwnedMapRef< std::map< LaneId, Vyr::Ptr< LaneConfig > > > r( lanes_ );
   v.field( Attr::laneConfig, r );
}

namespace {
Vyr::TypeRegistrar< LaneConfig > regLaneConfig( "Xcvr::LaneConfig" );
Vyr::TypeRegistrar< XcvrLaneConfig > regXcvrLaneConfig( "Xcvr::XcvrLaneConfig" );
Vyr::TypeRegistrar< XcvrLaneConfigDir > regXcvrLaneConfigDir( "Xcvr::XcvrLaneConfigDir" );
Vyr::TypeRegistrar< Interface::EthPhyIntfStatus > regEthPhyIntfStatus( "Interface::EthPhyIntfStatus" );
} // namespace

} // namespace Xcvr
