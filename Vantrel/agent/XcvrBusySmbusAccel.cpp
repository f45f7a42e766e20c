#include "Vantrel/agent/XcvrBusySmbusAccel.h"

#include <charconv>

namespace Moduvar {

namespace {
Vyr::TraceHandle tr( "ModuvarSm" );
}

XcvrBusySmbusAccel::XcvrBusySmbusAccel( ChangeHandler onChange )
      : onChange_( std::move( onChange ) ) {
   xcvrBusySmbusAccelStatus_ =
      Vyr::make< Xcvr::XcvrBusySmbusAccelStatus >( "xcvrBusySmbusAccelStatus" );
   xcvrBusySmbusAccelStatus_->hasNotificationActiveIs( true );
   notifierIs( xcvrBusySmbusAccelStatus_.ptr() );
}

XcvrBusySmbusAccel::~XcvrBusySmbusAccel() { isZombieIs( true ); }

void XcvrBusySmbusAccel::vyrDoZombieReactors( bool zombie ) {
   if ( zombie == isZombie() ) return;
   isZombieIs( zombie );
}

void XcvrBusySmbusAccel::onAttribute( std::string_view attr, std::string const & key ) {
   using Attr = Xcvr::XcvrBusySmbusAccelStatus::Attr;
   if ( isZombie() || !onChange_ || attr != Attr::xcvrBusyAccelPorts ) return;
   Vyr::SideScope side( Vyr::ExecSide::agent );
   unsigned id = 0;
   auto const [ end, ec ] = std::from_chars( key.data(), key.data() + key.size(), id );
   if ( key.empty() || ec != std::errc() || end != key.data() + key.size() || id > 0xff ) {
      VTRACE( tr, 0, "busy accelerator change with a bad accelerator id: {}",
              Vyr::printable( key ) );
      return;
   }
   onChange_( static_cast< Xcvr::PomvexAccelId >( id ) );
}

void doBusySmbusAccelChange( Xcvr::PomvexAccelId accelId,
                             Xcvr::XcvrBusySmbusAccelStatus const * record,
                             Hardware::Moduvar::AllConfigDir const * moduvarConfigDir,
                             SlowdownSetter const & slowdownIs ) {
   if ( !moduvarConfigDir || !slowdownIs ) return;
   auto const & slots = moduvarConfigDir->cmisControllerInputConfigMap();
   if ( slots.empty() ) return;
   bool const busy =
      record && record->xcvrBusyAccelPorts( accelId ).value_or( Xcvr::XcvrBusyPorts() ).isAccelBusy();
   for ( auto const & [ slot, config ] : slots ) {
      auto const & desc = config ? config->ubokDesc() : Vyr::Ptr< SmbusUbok::UbokDesc >();
      // Compared at the descriptor's width: accelerator 256 is not 0.
      if ( !desc || desc->accelId() != accelId ) continue;
      VTRACE( tr, 7, "handleBusySmbusAccelChange {} accelerator {} busy {}", slot,
              unsigned( accelId ), busy );
      slowdownIs( slot, busy );
   }
}

} // namespace Moduvar
