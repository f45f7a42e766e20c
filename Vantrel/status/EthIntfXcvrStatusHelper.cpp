#include "Vantrel/status/EthIntfXcvrStatusHelper.h"

#include "Interface/IntfXcvrStatusDir.h"
#include "Quilo/MgmtIntfId.h"

#include <vector>

namespace Xcvr {

namespace {
Vyr::TraceHandle const tr( "EthIntfXcvrStatusHelper" );
} // namespace

class IntfXcvrStatusReactor::VyrEthPhyIntfConfigDir
      : public Vantrel::AgentReactor< IntfXcvrStatusReactor, Interface::EthPhyIntfConfigDir > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::entity ) owner()->handleIntfConfig( Quilo::IntfId( key ) );
   }
};

IntfXcvrStatusReactor::IntfXcvrStatusReactor(
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethPhyIntfConfigDir,
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir,
   Vyr::Ptr< SfpCellConfig const > sfpConfigDir, std::uint32_t generationId )
      : configDir_( std::move( ethPhyIntfConfigDir ) ),
        statusDir_( std::move( ethIntfXcvrStatusDir ) ),
        sfpConfigDir_( std::move( sfpConfigDir ) ),
        generationId_( generationId ) {
   if ( configDir_ ) vyrEthPhyIntfConfigDir_ = std::make_unique< VyrEthPhyIntfConfigDir >( configDir_, this );
   handleInitialized();
}

IntfXcvrStatusReactor::~IntfXcvrStatusReactor() { vyrDoZombieReactors( true ); }

void IntfXcvrStatusReactor::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrEthPhyIntfConfigDir_ ) vyrEthPhyIntfConfigDir_->hasNotificationActiveIs( on );
}

void IntfXcvrStatusReactor::vyrDoZombieReactors( bool zombie ) {
   if ( vyrEthPhyIntfConfigDir_ ) vyrEthPhyIntfConfigDir_->isZombieIs( zombie );
}

void IntfXcvrStatusReactor::handleInitialized() {
   VTRACE( tr, 0, "void Xcvr::IntfXcvrStatusReactor::handleInitialized()" );
   if ( initialized_ ) return;
   initialized_ = true;
   if ( !statusDir_ ) return;
   // Entries left from before whose configuration is gone go first; the
   // names are taken before any entry is touched.
   std::vector< Quilo::IntfId > present;
   for ( auto const & [ name, e ] : statusDir_->entities() ) present.emplace_back( name );
   for ( auto const & intf : present ) handleIntfConfig( intf );
   if ( configDir_ ) {
      std::vector< Quilo::IntfId > configured;
      for ( auto const & [ name, e ] : configDir_->entities() ) configured.emplace_back( name );
      for ( auto const & intf : configured ) handleIntfConfig( intf );
   }
   // The pass is done: the collection is the configuration's.
   statusDir_->generationIdIs( generationId_ );
}

void IntfXcvrStatusReactor::handleIntfConfig( Quilo::IntfId const & intf ) {
   VTRACE( tr, 3, "void Xcvr::IntfXcvrStatusReactor::handleIntfConfig(Quilo::IntfId) {}", intf.toString() );
   if ( !initialized_ || !statusDir_ ) return;
   bool const configured = configDir_ && configDir_->entityPtr( intf.toString() );
   if ( configured ) {
      bool const mgmt = Quilo::MgmtIntfId::isMgmtIntfId( intf );
      if ( !mgmt || ( sfpConfigDir_ && sfpConfigDir_->xcvrConfig( intf.toString() ) ) ) {
         VTRACE( tr, 3, "Creating EthIntffXcvrStatus for {}", intf.toString() );
         Interface::intfXcvrStatusIs( *statusDir_, intf );
         return;
      }
      VTRACE( tr, 3, "Not creating EthIntffXcvrStatus for {}", intf.toString() );
   }
   VTRACE( tr, 3, "Deleting {} from the EthIntffXcvrStatus collection", intf.toString() );
   Interface::intfXcvrStatusDel( *statusDir_, intf );
}

Vyr::Ptr< IntfXcvrStatusReactor > intfXcvrStatusReactorFactory(
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethPhyIntfConfigDir,
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir,
   Vyr::Ptr< SfpCellConfig const > sfpConfigDir, std::uint32_t generationId ) {
   auto r = Vyr::make< IntfXcvrStatusReactor >( std::move( ethPhyIntfConfigDir ), std::move( ethIntfXcvrStatusDir ),
                                                std::move( sfpConfigDir ), generationId );
   r->hasNotificationActiveIs( true );
   return r;
}

namespace {
// The host creates it by type name, its arguments by parameter name.
struct Registration {
   Vyr::TypeRegistrar< IntfXcvrStatusReactor > reactor{ "Xcvr::IntfXcvrStatusReactor" };
   Registration() {
      auto const make = []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return intfXcvrStatusReactorFactory( a.ptr< Interface::EthPhyIntfConfigDir const >( 0 ),
                                              a.ptr< Interface::EthIntfXcvrStatusDirEntry >( 1 ),
                                              a.ptr< SfpCellConfig const >( 2 ),
                                              static_cast< std::uint32_t >( a.integer( 3 ) ) );
      };
      reactor.factory( make );
      // The factory's parameters, published under its name (and the
      // factory reachable by it): the host builds the arguments by name.
      reactor.op( "intfXcvrStatusReactorFactory",
                  { Vyr::param< Vyr::Ptr< Interface::EthPhyIntfConfigDir const > >( "ethPhyIntfConfigDir" ),
                    Vyr::param< Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > >( "ethIntfXcvrStatusDir" ),
                    Vyr::param< Vyr::Ptr< SfpCellConfig const > >( "sfpConfigDir" ),
                    Vyr::param< std::uint32_t >( "generationId" ) },
                  [ make ]( IntfXcvrStatusReactor &, Vyr::Args const & a ) { return make( a ); } );
      reactor.op( "handleInitialized", []( IntfXcvrStatusReactor & r, Vyr::Args const & ) { r.handleInitialized(); } );
      reactor.op( "handleIntfConfig", { Vyr::param< std::string >( "intf" ) },
                  []( IntfXcvrStatusReactor & r, Vyr::Args const & a ) {
                     r.handleIntfConfig( Quilo::IntfId( a.str( 0 ) ) );
                  } );
   }
} registration;
} // namespace

} // namespace Xcvr
