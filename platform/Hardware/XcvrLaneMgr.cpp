#include "Hardware/XcvrLaneMgr.h"

namespace Hardware::XcvrLaneMgr {

Vyr::Ptr< XcvrFruLaneConfig > XcvrFruSpeedConfig::laneConfig( Xcvr::LaneId intfLane ) const {
   auto it = laneConfig_.find( intfLane );
   return it == laneConfig_.end() ? Vyr::Ptr< XcvrFruLaneConfig >() : it->second;
}

Vyr::Ptr< XcvrFruLaneConfig > XcvrFruSpeedConfig::laneConfigIs( Xcvr::LaneId intfLane,
                                                                std::string const & xcvrSlot,
                                                                Xcvr::LaneId xcvrLane, bool used ) {
   auto l = laneConfig( intfLane );
   if ( !l ) {
      l = Vyr::make< XcvrFruLaneConfig >( name() + "/" + std::to_string( intfLane ) );
      l->intfLaneIs( intfLane );
      laneConfig_[ intfLane ] = l;
      notify( Attr::laneConfig, std::to_string( intfLane ) );
   }
   l->xcvrSlotIs( xcvrSlot );
   l->xcvrLaneIs( xcvrLane );
   l->usedIs( used );
   return l;
}

Vyr::Ptr< XcvrFruLaneConfig > XcvrFruSpeedConfig::laneConfigDel( Xcvr::LaneId intfLane ) {
   auto it = laneConfig_.find( intfLane );
   if ( it == laneConfig_.end() ) return {};
   auto l = it->second;
   laneConfig_.erase( it );
   notify( Attr::laneConfig, std::to_string( intfLane ) );
   return l;
}

void XcvrFruSpeedConfig::visitFields( Vyr::FieldVisitor & v ) {
   Base::visitFields( v );
   VYR_FIELD_VISITS( XCVR_FRU_SPEED_CONFIG_FIELDS )
   Vyr::OwnedMapRef< LaneConfigMap > r( laneConfig_ );
   v.field( Attr::laneConfig, r );
}

Vyr::Ptr< XcvrFruSpeedConfig > XcvrFruIntfConfig::speedConfig( FruSpeedConfigId id ) const {
   auto it = speedConfig_.find( id );
   return it == speedConfig_.end() ? Vyr::Ptr< XcvrFruSpeedConfig >() : it->second;
}

Vyr::Ptr< XcvrFruSpeedConfig > XcvrFruIntfConfig::speedConfigIs( FruSpeedConfigId id ) {
   if ( id.isNull() ) return {};
   if ( auto s = speedConfig( id ) ) return s;
   auto s = Vyr::make< XcvrFruSpeedConfig >( name() + "/" + id.toString(), id );
   speedConfig_[ id ] = s;
   notify( Attr::speedConfig, id.toString() );
   return s;
}

Vyr::Ptr< XcvrFruSpeedConfig > XcvrFruIntfConfig::speedConfigDel( FruSpeedConfigId id ) {
   auto it = speedConfig_.find( id );
   if ( it == speedConfig_.end() ) return {};
   auto s = it->second;
   speedConfig_.erase( it );
   notify( Attr::speedConfig, id.toString() );
   return s;
}

void XcvrFruIntfConfig::visitFields( Vyr::FieldVisitor & v ) {
   Base::visitFields( v );
   Vyr::OwnedMapRef< SpeedConfigMap > r( speedConfig_ );
   v.field( Attr::speedConfig, r );
}

Vyr::Ptr< XcvrFruIntfConfig > XcvrFruIntfConfigDir::xcvrFruIntfConfig(
   Quilo::IntfId const & id ) const {
   auto it = intfConfig_.find( id );
   return it == intfConfig_.end() ? Vyr::Ptr< XcvrFruIntfConfig >() : it->second;
}

Vyr::Ptr< XcvrFruIntfConfig > XcvrFruIntfConfigDir::xcvrFruIntfConfigIs(
   Quilo::IntfId const & id ) {
   if ( auto c = xcvrFruIntfConfig( id ) ) return c;
   auto c = Vyr::make< XcvrFruIntfConfig >( id.toString() );
   intfConfig_[ id ] = c;
   notify( Attr::xcvrFruIntfConfig, id.toString() );
   return c;
}

Vyr::Ptr< XcvrFruIntfConfig > XcvrFruIntfConfigDir::xcvrFruIntfConfigDel(
   Quilo::IntfId const & id ) {
   auto it = intfConfig_.find( id );
   if ( it == intfConfig_.end() ) return {};
   auto c = it->second;
   intfConfig_.erase( it );
   notify( Attr::xcvrFruIntfConfig, id.toString() );
   return c;
}

void XcvrFruIntfConfigDir::visitFields( Vyr::FieldVisitor & v ) {
   Base::visitFields( v );
   VYR_FIELD_VISITS( XCVR_FRU_INTF_CONFIG_DIR_FIELDS )
   Vyr::OwnedMapRef< IntfConfigMap > r( intfConfig_ );
   v.field( Attr::xcvrFruIntfConfig, r );
}

namespace {
Vyr::TypeRegistrar< XcvrFruLaneConfig > regLane( "Hardware::XcvrLaneMgr::XcvrFruLaneConfig" );
Vyr::TypeRegistrar< XcvrFruSpeedConfig > regSpeed( "Hardware::XcvrLaneMgr::XcvrFruSpeedConfig" );
Vyr::TypeRegistrar< XcvrFruIntfConfig > regIntf( "Hardware::XcvrLaneMgr::XcvrFruIntfConfig" );
Vyr::TypeRegistrar< XcvrFruIntfConfigDir > regDir( "Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir" );
} // namespace

} // namespace Hardware::XcvrLaneMgr
