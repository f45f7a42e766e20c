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
VYR_ENTITY_CLASS( XcvrFruLaneConfig, Vyr::Entity, XCVR_FRU_LANE_CONFIG_FIELDS )

#define XCVR_FRU_SPEED_CONFIG_FIELDS( A, P, C, E, O )                             \
   C( PortSpeed, bool, supportedSpeed )                                           \
   C( Quilo::IntfId, bool, subordinateIntf )
#define XCVR_FRU_SPEED_CONFIG_EVENTS( N ) N( laneConfig )
class XcvrFruSpeedConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using LaneConfigMap = std::map< Xcvr::LaneId, Vyr::Ptr< XcvrFruLaneConfig > >;
   explicit XcvrFruSpeedConfig( std::string const & n,
                                FruSpeedConfigId id = FruSpeedConfigId::null() )
         : Vyr::Entity( n ), id_( id ) {}
   VYR_FIELD_DECLS( XCVR_FRU_SPEED_CONFIG_FIELDS, XCVR_FRU_SPEED_CONFIG_EVENTS )

 public:
   FruSpeedConfigId id() const { return id_; }
   LaneConfigMap const & laneConfigMap() const { return laneConfig_; }
   Vyr::Ptr< XcvrFruLaneConfig > laneConfig( Xcvr::LaneId intfLane ) const;
   // The interface lane's entry, created when absent, with its carrier.
   Vyr::Ptr< XcvrFruLaneConfig > laneConfigIs( Xcvr::LaneId intfLane, std::string const & xcvrSlot,
                                               Xcvr::LaneId xcvrLane, bool used = true );
   Vyr::Ptr< XcvrFruLaneConfig > laneConfigDel( Xcvr::LaneId intfLane );
   // Hand-reflected: declared owned collections (E) are keyed by name in name order, this by interface lane.
   void visitFields( Vyr::FieldVisitor & v ) override;

 private:
   FruSpeedConfigId const id_;
   LaneConfigMap laneConfig_;
};

#define XCVR_FRU_INTF_CONFIG_EVENTS( N ) N( speedConfig )
class XcvrFruIntfConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using SpeedConfigMap = std::map< FruSpeedConfigId, Vyr::Ptr< XcvrFruSpeedConfig > >;
   explicit XcvrFruIntfConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELD_DECLS( VYR_NO_FIELDS, XCVR_FRU_INTF_CONFIG_EVENTS )

 public:
   Quilo::IntfId intfId() const { return Quilo::IntfId( name() ); }
   SpeedConfigMap const & speedConfigMap() const { return speedConfig_; }
   Vyr::Ptr< XcvrFruSpeedConfig > speedConfig( FruSpeedConfigId id ) const;
   // Created when absent; the null identifier names no configuration and
   // gives null.
   Vyr::Ptr< XcvrFruSpeedConfig > speedConfigIs( FruSpeedConfigId id );
   Vyr::Ptr< XcvrFruSpeedConfig > speedConfigDel( FruSpeedConfigId id );
   // Hand-reflected: declared owned collections (E) are keyed by name in name order, this by configuration id.
   void visitFields( Vyr::FieldVisitor & v ) override;

 private:
   SpeedConfigMap speedConfig_;
};

// managedXcvrSlot: the candidate slots (only the keys count). ready: the
// configuration is complete.
#define XCVR_FRU_INTF_CONFIG_DIR_FIELDS( A, P, C, E, O )                          \
   A( bool, ready, false )                                                        \
   C( std::string, bool, managedXcvrSlot )
#define XCVR_FRU_INTF_CONFIG_DIR_EVENTS( N ) N( xcvrFruIntfConfig )
class XcvrFruIntfConfigDir : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using IntfConfigMap = std::map< Quilo::IntfId, Vyr::Ptr< XcvrFruIntfConfig > >;
   explicit XcvrFruIntfConfigDir( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELD_DECLS( XCVR_FRU_INTF_CONFIG_DIR_FIELDS, XCVR_FRU_INTF_CONFIG_DIR_EVENTS )

 public:
   IntfConfigMap const & xcvrFruIntfConfigMap() const { return intfConfig_; }
   Vyr::Ptr< XcvrFruIntfConfig > xcvrFruIntfConfig( Quilo::IntfId const & id ) const;
   Vyr::Ptr< XcvrFruIntfConfig > xcvrFruIntfConfigIs( Quilo::IntfId const & id );
   Vyr::Ptr< XcvrFruIntfConfig > xcvrFruIntfConfigDel( Quilo::IntfId const & id );
   // Hand-reflected: declared owned collections (E) are keyed by name in name order, this by interface id.
   void visitFields( Vyr::FieldVisitor & v ) override;

 private:
   IntfConfigMap intfConfig_;
};

} // namespace Hardware::XcvrLaneMgr
