#include "Vantrel/status/XcvrIntfConfigSm.h"

#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

IntfConfigReactor::IntfConfigReactor( Vyr::Ptr< Interface::EthPhyIntfConfig const > const & config,
                                      Vyr::PtrInterface * parentReactor,
                                      MultiLaneXcvrType xcvrType )
      : parentReactor_( parentReactor ), xcvrType_( xcvrType ) {
   Vyr::NotifieeConst::notifierIs( config.ptr() );
   initialized_ = true;
   handleEnabledStateLocal();
   if ( initialized_ ) handleLinkModeLocal();
}

IntfConfigReactor::~IntfConfigReactor() {
   vyrDoZombieReactors( true );
   parentReactor_ = nullptr;
   Vyr::NotifieeConst::notifierIs( nullptr );
}

std::unique_ptr< IntfConfigReactor > IntfConfigReactor::IntfConfigReactorIs(
   Vyr::Ptr< Interface::EthPhyIntfConfig const > const & config, Vyr::PtrInterface * parentReactor,
   MultiLaneXcvrType xcvrType ) {
   auto r = std::make_unique< IntfConfigReactor >( config, parentReactor, xcvrType );
   r->hasNotificationActiveIs( true );
   return r;
}

Quilo::IntfId IntfConfigReactor::intfId() const {
   auto const * c = ethPhyIntfConfigInput();
   return c ? c->intfId() : Quilo::IntfId( std::string() );
}

void IntfConfigReactor::notifierIs( Vyr::PtrInterface const * entity ) {
   auto const * config = dynamic_cast< Interface::EthPhyIntfConfig const * >( entity );
   if ( config == ethPhyIntfConfigInput() ) return;
   Vyr::NotifieeConst::notifierIs( config );
   if ( !config ) return;
   if ( !isZombie() && initialized_ ) handleEnabledStateLocal();
   if ( !isZombie() && initialized_ ) handleLinkModeLocal();
}

void IntfConfigReactor::onAttribute( std::string_view attr, std::string const & ) {
   if ( isZombie() ) return;
   using A = Interface::EthPhyIntfConfig::Attr;
   if ( attr == A::enabled ) {
      handleEnabledStateLocal();
   } else if ( attr == A::linkModeLocal ) {
      handleLinkModeLocal();
   }
}

// The owner is found by kind: the QSFP and the CFP2 controller; other kinds
// forward nothing.
void IntfConfigReactor::handleEnabledStateLocal() {
   if ( !initialized_ || !parentReactor_ ) return;
   Vyr::SideScope side( Vyr::ExecSide::agent );
   if ( xcvrType_ == MultiLaneXcvrType::sff8436 ) {
      static_cast< QsfpPlusCtrlSm * >( parentReactor_ )->handleEnabledStateLocal( intfId() );
   } else if ( xcvrType_ == MultiLaneXcvrType::cfp2MsaMis ) {
      static_cast< Cfp2CtrlSm * >( parentReactor_ )->handleEnabledStateLocal( intfId() );
   }
}

void IntfConfigReactor::handleLinkModeLocal() {
   if ( !initialized_ || !parentReactor_ ) return;
   Vyr::SideScope side( Vyr::ExecSide::agent );
   if ( xcvrType_ == MultiLaneXcvrType::sff8436 ) {
      static_cast< QsfpPlusCtrlSm * >( parentReactor_ )->handleLinkLocal( intfId() );
   } else if ( xcvrType_ == MultiLaneXcvrType::cfp2MsaMis ) {
      static_cast< Cfp2CtrlSm * >( parentReactor_ )->handleLinkLocal( intfId() );
   }
}

void IntfConfigReactor::handleInitialized() {
   initialized_ = true;
   handleEnabledStateLocal();
   if ( initialized_ ) handleLinkModeLocal();
}

void IntfConfigReactor::vyrDoZombieReactors( bool zombie ) {
   if ( zombie == isZombie() ) return;
   isZombieIs( zombie );
}

IntfConfigReactor * intfConfigReactorIs( IntfConfigReactorMap & m,
                                         Vyr::Ptr< Interface::EthPhyIntfConfig const > const & config,
                                         Vyr::PtrInterface * parentReactor,
                                         MultiLaneXcvrType xcvrType ) {
   if ( !config ) throw Vyr::NullArgumentError( "ethPhyIntfConfigInput" );
   auto const id = config->intfId();
   auto it = m.find( id );
   if ( it == m.end() ) {
      auto & slot = m[ id ];
      slot = IntfConfigReactor::IntfConfigReactorIs( config, parentReactor, xcvrType );
      return slot.get();
   }
   auto & r = *it->second;
   if ( r.parentReactor() != parentReactor ) {
      throw Vyr::ReinstantiationError( "intfConfigReactor " + id.toString() + ": parentReactor" );
   }
   if ( r.xcvrType() != xcvrType ) {
      throw Vyr::ReinstantiationError( "intfConfigReactor " + id.toString() + ": xcvrType" );
   }
   r.notifierIs( config.ptr() );
   return &r;
}

} // namespace Moduvar
