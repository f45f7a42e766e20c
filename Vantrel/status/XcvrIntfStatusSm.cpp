#include "Vantrel/status/XcvrIntfStatusSm.h"

#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

// The nested reactor on the PHY status; its back-pointer is cleared before
// it is released, so a late notification does nothing.
class IntfStatusReactor::VyrEthPhyIntfStatus : public Vyr::NotifieeConst {
 public:
   VyrEthPhyIntfStatus( Interface::EthPhyIntfStatus const * s, IntfStatusReactor * owner )
         : owner_( owner ) {
      notifierIs( s );
   }
   ~VyrEthPhyIntfStatus() override { isZombieIs( true ); }
   void ownerIs( IntfStatusReactor * o ) { owner_ = o; }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( isZombie() || !owner_ ) return;
      Vyr::SideScope side( Vyr::ExecSide::agent );
      using A = Interface::EthPhyIntfStatus::Attr;
      if ( attr == A::phyLinkModeCapabilities ) {
         owner_->handlePhyLinkModeCapabilities();
      } else if ( attr == A::phySignalStatus ) {
         owner_->handlePhySignalStatus();
      }
   }

 private:
   IntfStatusReactor * owner_;
};

IntfStatusReactor::IntfStatusReactor(
   Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus, std::uint8_t lane,
   Vyr::PtrInterface * parentReactor, MultiLaneXcvrType xcvrType,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities )
      : xcvrStatus_( xcvrStatus ), ethPhyIntfStatus_( ethPhyIntfStatus ),
        ethIntfXcvrStatus_( ethIntfXcvrStatus ), lane_( lane ), parentReactor_( parentReactor ),
        xcvrType_( xcvrType ), intfCapabilities_( intfCapabilities ) {
   if ( ethPhyIntfStatus_ ) {
      vyrEthPhyIntfStatus_ = std::make_unique< VyrEthPhyIntfStatus >( ethPhyIntfStatus_.ptr(), this );
      vyrEthPhyIntfStatus_->hasNotificationActiveIs( true );
   }
}

IntfStatusReactor::~IntfStatusReactor() {
   vyrDoZombieReactors( true );
   if ( vyrEthPhyIntfStatus_ ) vyrEthPhyIntfStatus_->ownerIs( nullptr );
   intfCapabilities_ = nullptr;
   ethIntfXcvrStatus_ = nullptr;
   vyrEthPhyIntfStatus_.reset();
   xcvrStatus_ = nullptr;
}

std::unique_ptr< IntfStatusReactor > IntfStatusReactor::IntfStatusReactorIs(
   Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus, std::uint8_t lane,
   Vyr::PtrInterface * parentReactor, MultiLaneXcvrType xcvrType,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities ) {
   auto r = std::make_unique< IntfStatusReactor >( xcvrStatus, ethPhyIntfStatus, ethIntfXcvrStatus,
                                                   lane, parentReactor, xcvrType, intfCapabilities );
   r->hasNotificationActiveIs( true );
   return r;
}

Quilo::IntfId IntfStatusReactor::intfId() const {
   return Quilo::IntfId( ethPhyIntfStatus_ ? ethPhyIntfStatus_->name() : std::string() );
}

bool IntfStatusReactor::sameInputs( IntfStatusReactor const & o ) const {
   return xcvrStatus_.ptr() == o.xcvrStatus_.ptr() && ethPhyIntfStatus_.ptr() == o.ethPhyIntfStatus_.ptr() &&
          ethIntfXcvrStatus_.ptr() == o.ethIntfXcvrStatus_.ptr() && lane_ == o.lane_ &&
          parentReactor_ == o.parentReactor_ && xcvrType_ == o.xcvrType_ &&
          intfCapabilities_.ptr() == o.intfCapabilities_.ptr();
}

namespace {
// A QSFP slot whose module sits behind a QSFP-to-SFP adapter is the
// adapter's business: it says so, or it still holds the nested SFP status
// of the module behind one.
bool behindAdapter( Xcvr::XcvrNewStatus const & s ) {
   if ( s.adapterPresent() ) return true;
   auto const * q = dynamic_cast< Xcvr::QsfpNewStatus const * >( &s );
   return q && q->sfpStatus();
}
} // namespace

void IntfStatusReactor::handlePhySignalStatus() {
   if ( !parentReactor_ ) return;
   if ( xcvrType_ == MultiLaneXcvrType::cfp2MsaMis ) {
      static_cast< Cfp2CtrlSm * >( parentReactor_ )->handlePhySignalStatus( intfId() );
      return;
   }
   if ( xcvrType_ != MultiLaneXcvrType::sff8436 ) return;
   auto * owner = static_cast< QsfpPlusCtrlSm * >( parentReactor_ );
   auto const & st = owner->handles().xcvrStatus;
   if ( st && behindAdapter( *st ) ) return;
   owner->handlePhySignalStatus( intfId() );
}

void IntfStatusReactor::handlePhyLinkModeCapabilities() {
   if ( !xcvrStatus_ || xcvrStatus_->presence() != Xcvr::XcvrPresence::xcvrPresent ) return;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > dir;
   if ( xcvrType_ == MultiLaneXcvrType::sff8436 && parentReactor_ ) {
      dir = static_cast< QsfpPlusCtrlSm * >( parentReactor_ )->handles().capabilitiesDir;
   } else if ( xcvrType_ == MultiLaneXcvrType::cfp2MsaMis && parentReactor_ ) {
      dir = static_cast< Cfp2CtrlSm * >( parentReactor_ )->handles().capabilitiesDir;
   }
   if ( xcvrStatus_->xcvrType() == Xcvr::XcvrType::qsfpPlus && behindAdapter( *xcvrStatus_ ) ) return;
   doUpdateEthPhyIntfCapabilities( xcvrStatus_, intfId(), ethIntfXcvrStatus_, lane_, dir,
                                   intfCapabilities_ );
}

void IntfStatusReactor::hasNotificationActiveIs( bool on ) {
   if ( on == active_ ) return;
   active_ = on;
   if ( vyrEthPhyIntfStatus_ ) vyrEthPhyIntfStatus_->hasNotificationActiveIs( on );
}

void IntfStatusReactor::vyrDoZombieReactors( bool zombie ) {
   if ( vyrEthPhyIntfStatus_ ) vyrEthPhyIntfStatus_->isZombieIs( zombie );
}

IntfStatusReactor * intfStatusReactorIs(
   IntfStatusReactorMap & m, Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus, std::uint8_t lane,
   Vyr::PtrInterface * parentReactor, MultiLaneXcvrType xcvrType,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities ) {
   auto fresh = IntfStatusReactor::IntfStatusReactorIs( xcvrStatus, ethPhyIntfStatus, ethIntfXcvrStatus,
                                                        lane, parentReactor, xcvrType, intfCapabilities );
   auto const id = fresh->intfId();
   auto it = m.find( id );
   if ( it == m.end() ) {
      auto & slot = m[ id ];
      slot = std::move( fresh );
      return slot.get();
   }
   if ( !it->second->sameInputs( *fresh ) ) {
      throw Vyr::ReinstantiationError( "intfStatusReactor " + id.toString() + " exists with other inputs" );
   }
   return it->second.get();
}

} // namespace Moduvar
