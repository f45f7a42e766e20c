// The lane manager's slot status reactor: which interfaces a managed slot
// carries, and what its presence does to them.
// (Part of Vantrel/XcvrLaneMgr: traces and assertions name that source.)
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vyr/Error.h"

#include <stdexcept>

namespace Vantrel {

#define LTRACE( lvl, ... ) VTRACE( laneMgrTrace(), lvl, __VA_ARGS__ )

namespace {

// Which interface starts on which lane: CMIS and mid-board configurations
// carry the map; other kinds have none (null). The configuration's own map,
// read in place: the agent never writes a slot's configuration.
Vyr::BlockMap< Xcvr::LaneId, std::string > const * intfNameMapOf( Xcvr::XcvrConfig const * c ) {
   if ( auto cmis = dynamic_cast< Xcvr::CmisConfig const * >( c ) ) return &cmis->intfNameMap();
   if ( auto mbo = dynamic_cast< Xcvr::MboConfig const * >( c ) ) return &mbo->intfNameMap();
   return nullptr;
}

Vyr::BlockMap< Xcvr::LaneId, std::string > const & noIntfNames() {
   static Vyr::BlockMap< Xcvr::LaneId, std::string > const none;
   return none;
}

// The numeric media type the auto-negotiation update takes; only CMIS
// statuses carry one (cmis: the status as one, null for another kind).
std::uint8_t mediaTypeCode( Xcvr::CmisStatus const * cmis ) {
   return cmis ? cmis->cmisMediaType() : 0;
}

// The text published for the unknown media type (no module).
std::string const & unknownMediaTypeString() {
   static std::string const s = "Unknown";
   return s;
}

} // namespace

// ======================================================================
// XcvrStatusSm
// ======================================================================

class XcvrStatusSm::VyrStatus : public AgentReactor< XcvrStatusSm, Xcvr::XcvrNewStatus > {
 public:
   VyrStatus( Vyr::Ptr< Xcvr::XcvrNewStatus const > const & w, XcvrStatusSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::presence } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence ) owner()->handlePresence();
   }
};

class XcvrStatusSm::VyrConfig : public AgentReactor< XcvrStatusSm, Xcvr::XcvrConfig > {
 public:
   VyrConfig( Vyr::Ptr< Xcvr::XcvrConfig const > const & w, XcvrStatusSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Xcvr::CmisConfig::Attr::intfName } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      // The interface names of a configuration that has them (mid-board and
      // CMIS slots).
      static_assert( Xcvr::MboConfig::Attr::intfName == Xcvr::CmisConfig::Attr::intfName );
      if ( attr == Xcvr::CmisConfig::Attr::intfName ) owner()->handlePresence();
   }
};

XcvrStatusSm::XcvrStatusSm( XcvrLaneMgrSm * laneMgrSm,
                            Vyr::Ptr< Xcvr::XcvrNewStatus const > const & status,
                            Vyr::Ptr< Xcvr::XcvrConfig const > const & config )
      : laneMgrSm_( laneMgrSm ), status_( status ), config_( config ) {
   if ( status_ ) statusReactor_ = std::make_unique< VyrStatus >( status_, this );
   if ( config_ ) configReactor_ = std::make_unique< VyrConfig >( config_, this );
   handleInitialized();
}

XcvrStatusSm::~XcvrStatusSm() {
   statusReactor_.reset();
   configReactor_.reset();
}

Vyr::BlockMap< Xcvr::LaneId, std::string > const & XcvrStatusSm::intfNames() const {
   auto const * const m = intfNameMapOf( config_.ptr() );
   return m ? *m : noIntfNames();
}

bool XcvrStatusSm::namesIntf( std::string const & intfName ) const {
   for ( auto const & [ lane, name ] : intfNames() ) {
      if ( name == intfName ) return true;
   }
   return false;
}

void XcvrStatusSm::handleInitialized() {
   LTRACE( 5, "void Vantrel::XcvrStatusSm::handleInitialized() {}", name() );
   handlePresence();
   maybeSetHwXcvrSlotType();
}

void XcvrStatusSm::handlePresence() {
   LTRACE( 5, "handlePresence {}", name() );
   if ( !status_ || !laneMgrSm_ ) return;
   bool const present = status_->presence() == Xcvr::XcvrPresence::xcvrPresent;
   // The status's kind, looked at once for all its lanes.
   auto const * const cmis = present ? dynamic_cast< Xcvr::CmisStatus const * >( status_.ptr() ) : nullptr;
   // The lanes of one interface follow each other: its identifier, its
   // machine and its capability and auto-negotiation entries are looked up
   // once for them. Those entries are created when absent and never replaced
   // or removed, so one found stays valid; one not found is looked for again.
   // The machine of an interface is made with the interface's entities and
   // goes only with the lane manager, never while a status is handled.
   std::string const * runName = nullptr;
   Quilo::IntfId intfId;
   Vyr::Ptr< EthIntfSm > eis;
   Interface::Capabilities::InputCapabilitiesDir const * capsDir = nullptr;
   Interface::Autoneg::PhyAutonegStatusDir const * autonegDir = nullptr;
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > caps;
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatus > autoneg;
   for ( auto const & [ lane, intfName ] : intfNames() ) {
      LTRACE( 7, "handlePresence Processing presence for {} lane {}", name(), lane );
      if ( !runName || *runName != intfName ) {
         runName = &intfName;
         intfId = Quilo::IntfId( intfName );
         eis = laneMgrSm_->ethIntfSm( intfId );
         caps = nullptr;
         autoneg = nullptr;
      }
      // An interface whose entities have not appeared yet is brought up to
      // date when they do (the lane manager re-runs this then).
      if ( !eis || !eis->ethIntfXcvrStatus() ) {
         LTRACE( 6, "handlePresence {} skipped: no interface transceiver status yet", intfName );
         continue;
      }
      auto const & xs = eis->ethIntfXcvrStatus();
      // The lane's flags count only for a module that is there.
      decltype( status_->laneStatus( std::string() ) ) laneStatus;
      if ( present ) laneStatus = status_->laneStatus( std::to_string( lane ) );
      if ( auto const & d = laneMgrSm_->capabilitiesDir() ) {
         if ( !caps || d.ptr() != capsDir ) caps = Interface::Capabilities::intfCapabilities( *d, intfId );
         capsDir = d.ptr();
      } else {
         caps = nullptr;
      }
      if ( auto const & d = laneMgrSm_->phyAutonegStatusDir() ) {
         if ( !autoneg || d.ptr() != autonegDir ) autoneg = Interface::Autoneg::phyAutonegStatus( *d, intfId );
         autonegDir = d.ptr();
      } else {
         autoneg = nullptr;
      }
      if ( present ) {
         LTRACE( 1, "XcvrStatusSm updating eth intf- xcvr present {}", intfName );
         VTRACE( laneMgrFlitlog(), 1, "XcvrStatusSm updating eth intf- xcvr present {}", intfName );
         xs->xcvrTypeIs( status_->mediaType() );
         doUpdateEthPhyIntfCapabilities( status_, intfId, xs, lane, laneMgrSm_->capabilitiesDir(), caps );
         doUpdateAutonegState( mediaTypeCode( cmis ),
                               laneStatus && laneStatus->flagData().rxLos, 0,
                               eis->ethIntfConfig(), eis->ethIntfStatus(), autoneg );
         xs->xcvrPresenceIs( Interface::XcvrPresence::xcvrPresent );
      } else {
         LTRACE( 1, "XcvrStatusSm updating eth intf- xcvr not present {}", intfName );
         VTRACE( laneMgrFlitlog(), 1, "XcvrStatusSm updating eth intf- xcvr not present {}", intfName );
         doUpdateEthPhyIntfCapabilities( status_, intfId, xs, 0, laneMgrSm_->capabilitiesDir(), caps );
         doUpdateAutonegState( 0, false, 0, eis->ethIntfConfig(), eis->ethIntfStatus(), autoneg );
         xs->xcvrTypeIs( unknownMediaTypeString() );
         xs->mediaFecStandardDelAll();
         xs->xcvrPresenceIs( Interface::XcvrPresence::xcvrNotPresent );
      }
   }
}

void XcvrStatusSm::maybeSetHwXcvrSlotType() {
   LTRACE( 5, "maybeSetHwXcvrSlotType {}", name() );
   if ( !status_ || !laneMgrSm_ ) return;
   auto const type = status_->xcvrType();
   if ( type != Xcvr::XcvrType::osfp && type != Xcvr::XcvrType::qsfpDd ) return;
   auto const & names = intfNames();
   if ( names.empty() ) return;
   // The primary interface (lane 0) and its FRU configuration decide for the
   // whole slot; without them there is nothing sound to publish.
   auto primary = names.find( 0 );
   auto const & fru = laneMgrSm_->fruIntfConfigDir();
   auto fic = primary != names.end() && fru ? fru->xcvrFruIntfConfig( Quilo::IntfId( primary->second ) )
                                            : Vyr::Ptr< HXLM::XcvrFruIntfConfig >();
   if ( !fic ) {
      LTRACE( 6, "maybeSetHwXcvrSlotType {}: no primary interface configuration", name() );
      return;
   }
   constexpr HXLM::PortSpeed highestSpeed = 20;
   bool capable = false;
   for ( auto const & [ id, sc ] : fic->speedConfigMap() ) {
      capable = capable || sc->supportedSpeed( highestSpeed ).value_or( false );
   }
   using T = Xcvr::HwXcvrSlotType;
   T const slotType = type == Xcvr::XcvrType::osfp
                         ? ( capable ? T::hwXcvrSlotTypeOsfpHighSpeed : T::hwXcvrSlotTypeOsfp )
                         : ( capable ? T::hwXcvrSlotTypeQsfpDdHighSpeed : T::hwXcvrSlotTypeQsfpDd );
   for ( auto const & [ lane, intfName ] : names ) {
      auto eis = laneMgrSm_->ethIntfSm( Quilo::IntfId( intfName ) );
      if ( !eis || !eis->ethIntfXcvrStatus() ) continue;
      eis->ethIntfXcvrStatus()->hwXcvrSlotTypeIs( slotType );
      LTRACE( 1, "XcvrStatusSm updating ethIntfXcvrStatus.hwXcvrSlotType to {}for interface {}",
              toString( slotType ), intfName );
   }
}

void XcvrStatusSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( statusReactor_ ) statusReactor_->hasNotificationActiveIs( on );
   if ( configReactor_ ) configReactor_->hasNotificationActiveIs( on );
}

} // namespace Vantrel
