// The switch file's timed events, played on virtual time: modules inserted
// (with or without an adapter) and removed, bus failures and modules that
// stop answering, agent restarts, PHYs held not ready, command-line
// changes, copper PHY faults, module temperatures, external PHY signals,
// RJ45 media types and slow data paths.
#include "host/Host.Internal.h"

#include "host/CliConfig.h"
#include "sim/Cfp2Module.h"
#include "sim/CmisModule.h"
#include "sim/MboModule.h"
#include "sim/ModuleFactory.h"
#include "sim/ModuleImage.h"
#include "sim/QsfpModule.h"
#include "sim/QsfpToSfpAdapter.h"
#include "sim/SfpBaseTModule.h"
#include "sim/SfpModule.h"

namespace VantrelHost {

bool Host::phySignalHeldNotReadyIs( std::string const & slot, bool held ) {
   auto it = qsfpPhys_.find( slot );
   if ( it == qsfpPhys_.end() ) return false;
   it->second->heldIs( held );
   return true;
}
void Host::eventFailed( EventDesc const & e, std::string const & why ) {
   ++eventFailures_;
   std::fprintf( stderr, "vantrel-host: %s:%d: event at %.3f s failed: %s\n", desc_.file.c_str(), e.line,
                 loop_.now(), why.c_str() );
}

CliTargets Host::cliTargets() const {
   auto dir = [ this ]( char const * name ) -> Vyr::Ptr< Vyr::Dir > {
      auto it = rootObjects_.find( name );
      if ( it == rootObjects_.end() ) return {};
      auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second );
      return p ? Vyr::ptrCast< Vyr::Dir >( *p ) : nullptr;
   };
   CliTargets t;
   t.xgc = xgc_;
   t.xcvrConfigCliDir = dir( "xcvrConfigCliDir" );
   t.phyCliConfigDir = dir( "phyCliConfigDir" );
   t.lineSystemCliConfigDir = dir( "lineSystemCliConfigDir" );
   t.xcvrCmisCdbConfigCliDir = dir( "xcvrCmisCdbConfigCliDir" );
   return t;
}

bool Host::applyCliConfig( JsonValue const & section, std::string * error ) {
   Vyr::SideScope side( Vyr::ExecSide::host );
   return applyCliSection( section, cliTargets(), desc_.file, error );
}

void Host::scheduleEvents() {
   for ( auto const & e : desc_.events ) {
      loop_.schedule( e.at, [ this, e ] {
         std::string err;
         switch ( e.action ) {
          case EventDesc::Action::insert:
            if ( !insertModule( e.slot, e.image, &err, e.adapter ) ) eventFailed( e, err );
            break;
          case EventDesc::Action::remove: removeModule( e.slot ); break;
          case EventDesc::Action::failNext:
            if ( auto a = slotAccess( e.slot ) ) a->failNext( e.count ? e.count : 1 );
            break;
          case EventDesc::Action::stopAnswering:
            if ( auto a = slotAccess( e.slot ) ) a->stopAnswering( true );
            break;
          case EventDesc::Action::resumeAnswering:
            if ( auto a = slotAccess( e.slot ) ) a->stopAnswering( false );
            break;
          case EventDesc::Action::restartAgent:
            if ( !restartAgent( e.count, &err ) ) eventFailed( e, err );
            break;
          case EventDesc::Action::phyNotReady:
          case EventDesc::Action::phyReady:
            if ( !phySignalHeldNotReadyIs( e.slot, e.action == EventDesc::Action::phyNotReady ) ) {
               eventFailed( e, "slot " + e.slot + " has no interfaces the host plays" );
            }
            break;
          case EventDesc::Action::configure: {
            std::vector< Slot * > held;
            for ( auto & [ name, s ] : slots_ ) {
               if ( forcedRemoved( name ) ) held.push_back( s.get() );
            }
            if ( !applyCliConfig( e.cli, &err ) ) eventFailed( e, err );
            for ( auto * s : held ) {
               if ( !forcedRemoved( s->desc.name ) ) s->givenBackAt = loop_.now();
            }
            break;
          }
          case EventDesc::Action::phyFailNext:
          case EventDesc::Action::phySlow: {
            auto it = slots_.find( e.slot );
            Vyr::Ptr< Sim::SfpBaseTModule > m;
            if ( it != slots_.end() && it->second->hardware ) {
               m = Vyr::ptrCast< Sim::SfpBaseTModule >( it->second->hardware->module() );
            }
            if ( !m || m->phyKind() != Sim::SfpBaseTModule::PhyKind::mra ) {
               eventFailed( e, "slot " + e.slot + " holds no copper SFP with a register-access PHY" );
            } else if ( e.action == EventDesc::Action::phyFailNext ) {
               m->phyFailNext( e.count ? e.count : 1 );
            } else {
               m->phySlowIs( e.factor );
            }
            break;
          }
          case EventDesc::Action::temperature:
            if ( !moduleTemperatureIs( e.slot, e.celsius ) ) {
               eventFailed( e, "slot " + e.slot + " holds no module whose temperature the host sets" );
            }
            break;
          case EventDesc::Action::extPhySignal:
          {
            // Inside the loop (no nested run): a mount this starts completes
            // after this event, and its relay hands the owner the status then.
            auto const entry = phyAgentIs( e.phyAgent );
            if ( !xcvrConfigDir_->extPhyPresent() ) {
               xcvrConfigDir_->extPhyPresentIs( true );
               if ( auto const root = rootSm() ) invoke( *root, "handleReady" );
            }
            Vyr::SideScope side( Vyr::ExecSide::host );
            entry->ethPhyIntfSeqStatusIs( e.slot )->extPhySignalStatusIs( e.signal );
          }
            break;
          case EventDesc::Action::mediaType:
            if ( !rj45MediaTypeIs( e.slot, e.mediaType ) ) eventFailed( e, "slot " + e.slot + " is no RJ45 port" );
            break;
          case EventDesc::Action::slowDataPath: {
            auto it = slots_.find( e.slot );
            Vyr::Ptr< Sim::CmisModule > m;
            if ( it != slots_.end() && it->second->hardware ) {
               m = Vyr::ptrCast< Sim::CmisModule >( it->second->hardware->module() );
            }
            if ( m ) m->dataPath().slowTransitions( e.factor );
            else eventFailed( e, "slot " + e.slot + " holds no CMIS module" );
            break;
          }
         }
      } );
   }
}

bool Host::insertModule( std::string const & slot, std::string const & image, std::string * error,
                         std::string const & adapter ) {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) {
      if ( error ) *error = "slot " + slot + " takes no module";
      return false;
   }
   auto const kind = it->second->desc.kind;
   if ( !adapter.empty() && ( !takesQsfpToSfpAdapter( kind ) || !knownAdapter( adapter ) ) ) {
      if ( error ) *error = "slot " + slot + " takes no adapter " + adapter;
      return false;
   }
   if ( kind == SlotKind::cfp2 ) {
      auto cfp2 = Sim::Cfp2Image::load( image, error );
      if ( !cfp2 ) return false;
      it->second->insertedAt = loop_.now();
      it->second->hardware->insert( Vyr::make< Sim::Cfp2Module >( std::move( *cfp2 ) ) );
      return true;
   }
   auto img = Sim::ModuleImage::load( image, error );
   if ( !img ) return false;
   if ( !adapter.empty() ) {
      auto sfp = Sim::ModuleFactory::makeModule( *img, Sim::ModuleFactory::Cage::sfp );
      auto kindOf = adapter == "qsa28" ? Sim::QsfpToSfpAdapter::Kind::qsa28 : Sim::QsfpToSfpAdapter::Kind::qsa;
      it->second->insertedAt = loop_.now();
      it->second->hardware->insert( Vyr::make< Sim::QsfpToSfpAdapter >( kindOf, sfp ) );
      return true;
   }
   auto cage = kind == SlotKind::qsfp  ? Sim::ModuleFactory::Cage::qsfp
               : kind == SlotKind::sfp ? Sim::ModuleFactory::Cage::sfp
                                       : Sim::ModuleFactory::Cage::any;
   auto module = Sim::ModuleFactory::makeModule( *img, cage );
   if ( auto cmis = Vyr::ptrCast< Sim::CmisModule >( module ) ) cmis->monitorsMoveIs( opts_.movingMonitors );
   it->second->insertedAt = loop_.now();
   it->second->hardware->insert( module );
   return true;
}

bool Host::rj45MediaTypeIs( std::string const & port, std::string const & mediaType ) {
   auto const c = cells_ ? cells_->rj45->xcvrConfig( port ) : Vyr::Ptr< Xcvr::Rj45Config >();
   if ( !c ) return false;
   Vyr::SideScope side( Vyr::ExecSide::host );
   c->localMediaTypeIs( rj45LocalMediaType( mediaType ) );
   return true;
}

bool Host::moduleTemperatureIs( std::string const & slot, double celsius ) {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) return false;
   Vyr::SideScope side( Vyr::ExecSide::simulator );
   auto const & module = it->second->hardware->module();
   if ( auto m = Vyr::ptrCast< Sim::MboModule >( module ) ) {
      m->temperatureIs( celsius );
   } else if ( auto q = Vyr::ptrCast< Sim::QsfpModule >( module ) ) {
      q->temperatureIs( celsius );
   } else if ( auto f = Vyr::ptrCast< Sim::SfpModule >( module ) ) {
      f->temperatureIs( celsius );
   } else if ( auto c = Vyr::ptrCast< Sim::CmisModule >( module ) ) {
      c->temperatureIs( celsius );
   } else {
      return false;
   }
   return true;
}

bool Host::removeModule( std::string const & slot ) {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) return false;
   it->second->hardware->remove();
   return true;
}

} // namespace VantrelHost
