#pragma once
// FRU interface configuration of the lane manager: for every interface that
// runs on the lanes of a multi-lane transceiver, the speed groupings it can
// take, which transceiver lanes each grouping uses, and which other
// interfaces must give their lanes up while it is active.
#include "Quilo/Quilo.h"
#include "Vyr/Vyr.h"
#include "Xcvr/Xcvr.h"

#include <compare>
#include <map>

namespace Hardware::XcvrLaneMgr {

// The platform's port-speed code.
using PortSpeed = std::uint8_t;

// Identifier of a speed configuration of one interface: 0 to 10, with a
// distinguished null that names no configuration.
class FruSpeedConfigId {
 public:
   static constexpr std::uint8_t nullValue = 11;
   constexpr FruSpeedConfigId() = default;
   constexpr explicit FruSpeedConfigId( std::uint8_t v ) : v_( v ) {}
   static constexpr FruSpeedConfigId null() { return FruSpeedConfigId(); }
   constexpr std::uint8_t value() const { return v_; }
   constexpr bool isNull() const { return v_ >= nullValue; }
   std::string toString() const { return isNull() ? "null" : std::to_string( v_ ); }
   auto operator<=>( FruSpeedConfigId const & ) const = default;

 private:
   std::uint8_t v_ = nullValue;
};

// One interface lane of a speed configuration: the slot (transceiver status
// name) and transceiver lane that carry it; an unused lane is reserved by the
// grouping but carries no signal.
#define XCVR_FRU_LANE_CONFIG_FIELDS( A, P, C, E, O )                              \
   A( Xcvr::LaneId, intfLane, 0 )                                                 \
   A( std::string, xcvrSlot, "" )                                                 \
   A( Xcvr::LaneId, xcvrLane, 0 )                                                 \
   A( bool, used, true )
class XcvrFruLaneConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrFruLaneConfig( std::string const & n ) : Vyr::Entity( n ) {}
   // As its speed configuration creates it: named and placed by interface lane.
   XcvrFruLaneConfig( std::string const & n, Xcvr::LaneId intfLane ) : Vyr::Entity( n ) {
      intfLane_ = intfLane;
   }
   VYR_FIELDS( XCVR_FRU_LANE_CONFIG_FIELDS )
};

class XcvrFruSpeedConfig;
class XcvrFruIntfConfig;

} // namespace Hardware::XcvrLaneMgr

VYR_INSTANCE_KEY( Hardware::XcvrLaneMgr::XcvrFruLaneConfig, Xcvr::LaneId )
VYR_INSTANCE_KEY( Hardware::XcvrLaneMgr::XcvrFruSpeedConfig, Hardware::XcvrLaneMgr::FruSpeedConfigId )
VYR_INSTANCE_KEY( Hardware::XcvrLaneMgr::XcvrFruIntfConfig, Quilo::IntfId )

namespace Hardware::XcvrLaneMgr {

#define XCVR_FRU_SPEED_CONFIG_FIELDS( A, P, C, E, O )                             \
   C( PortSpeed, bool, supportedSpeed )                                           \
   C( Quilo::IntfId, bool, subordinateIntf )                                      \
   E( XcvrFruLaneConfig, laneConfig )
class XcvrFruSpeedConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using LaneConfigMap = std::map< Xcvr::LaneId, Vyr::Ptr< XcvrFruLaneConfig > >;
   explicit XcvrFruSpeedConfig( std::string const & n,
                                FruSpeedConfigId id = FruSpeedConfigId::null() )
         : Vyr::Entity( n ), id_( id ) {}
   VYR_FIELDS( XCVR_FRU_SPEED_CONFIG_FIELDS )

   FruSpeedConfigId id() const { return id_; }
   // The interface lane's entry (laneConfigIs( intfLane ) creates it when
   // absent), with its carrier.
   Vyr::Ptr< XcvrFruLaneConfig > laneConfigIs( Xcvr::LaneId intfLane, std::string const & xcvrSlot,
                                               Xcvr::LaneId xcvrLane, bool used = true );

 private:
   FruSpeedConfigId const id_;
};

#define XCVR_FRU_INTF_CONFIG_FIELDS( A, P, C, E, O ) E( XcvrFruSpeedConfig, speedConfig )
class XcvrFruIntfConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using SpeedConfigMap = std::map< FruSpeedConfigId, Vyr::Ptr< XcvrFruSpeedConfig > >;
   explicit XcvrFruIntfConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( XCVR_FRU_INTF_CONFIG_FIELDS )
   // Named by its interface alone.
   static std::string instanceName( std::string const &, Quilo::IntfId const & id ) {
      return id.toString();
   }

   Quilo::IntfId intfId() const { return Quilo::IntfId( name() ); }
   // Created when absent (named "<interface>/<id>"); the null identifier
   // names no configuration and gives null.
   Vyr::Ptr< XcvrFruSpeedConfig > speedConfigIs( FruSpeedConfigId id ) {
      if ( id.isNull() ) return {};
      return speedConfigIs< FruSpeedConfigId const & >( id );
   }
};

// managedXcvrSlot: the candidate slots (only the keys count). ready: the
// configuration is complete.
#define XCVR_FRU_INTF_CONFIG_DIR_FIELDS( A, P, C, E, O )                          \
   A( bool, ready, false )                                                        \
   C( std::string, bool, managedXcvrSlot )                                        \
   E( XcvrFruIntfConfig, xcvrFruIntfConfig )
class XcvrFruIntfConfigDir : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using IntfConfigMap = std::map< Quilo::IntfId, Vyr::Ptr< XcvrFruIntfConfig > >;
   explicit XcvrFruIntfConfigDir( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( XCVR_FRU_INTF_CONFIG_DIR_FIELDS )
};

} // namespace Hardware::XcvrLaneMgr
