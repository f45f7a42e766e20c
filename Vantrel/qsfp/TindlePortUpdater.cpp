#include "Vantrel/qsfp/TindlePortUpdater.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Xcvr/Sff8436.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "TindlePortUpdater" );
Vyr::TypeRegistrar< TindlePortUpdater > updaterType( "Moduvar::TindlePortUpdater" );

Vyr::Seconds now() { return Vyr::System::currentTime(); }
} // namespace

Vyr::Ptr< TindlePortUpdater > TindlePortUpdater::TindlePortUpdaterIs(
   std::string const & name, Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
   Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir ) {
   auto u = Vyr::make< TindlePortUpdater >( name, configRt, xcvrStatus, xcvrConfig, ethIntfXcvrStatusDir,
                                            capabilitiesDir );
   u->hasNotificationActiveIs( true );
   return u;
}

Vyr::Ptr< TindlePortUpdater >
tindlePortUpdaterFactory( std::string const & name,
                          Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
                          Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus,
                          Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
                          Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
                          Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir ) {
   return TindlePortUpdater::TindlePortUpdaterIs( name, configRt, xcvrStatus, xcvrConfig, ethIntfXcvrStatusDir,
                                                  capabilitiesDir );
}

TindlePortUpdater::TindlePortUpdater(
   std::string const & name, Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
   Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir )
      : name_( name ), configRt_( configRt ), xcvrStatus_( xcvrStatus ), xcvrConfig_( xcvrConfig ),
        ethIntfXcvrStatusDir_( ethIntfXcvrStatusDir ), capabilitiesDir_( capabilitiesDir ) {}

TindlePortUpdater::~TindlePortUpdater() { cleanup(); }

Vyr::Ptr< Interface::EthIntfXcvrStatus > TindlePortUpdater::intfXcvrStatus( std::string const & intf ) const {
   if ( !ethIntfXcvrStatusDir_ ) return nullptr;
   return Vyr::ptrCast< Interface::EthIntfXcvrStatus >( ethIntfXcvrStatusDir_->entityPtr( intf ) );
}

Vyr::Ptr< Interface::Capabilities::InputCapabilities >
TindlePortUpdater::intfCapabilities( Quilo::IntfId const & id ) const {
   if ( !capabilitiesDir_ ) return nullptr;
   return Interface::Capabilities::intfCapabilities( *capabilitiesDir_, id );
}

bool TindlePortUpdater::warmRestart() const {
   VTRACE( tr, 0, "{} in warmRestart", name_ );
   if ( !xcvrStatus_ ) return false;
   auto const & st = *xcvrStatus_;
   VTRACE( tr, 1, "{} warmRestart -> presence: {}, swappability: {}, warm: {}", name_, toString( st.presence() ),
           toString( st.swappability() ), st.warm() );
   return st.presence() == Xcvr::XcvrPresence::xcvrPresent &&
          st.swappability() == Xcvr::XcvrSwappability::fixed && st.warm();
}

void TindlePortUpdater::start() {
   VTRACE( tr, 0, "{} in start", name_ );
   if ( warmRestart() ) return;
   setPinState();
   updateXcvrStatus();
   updateEthIntfXcvrStatus();
   updateCapabilities();
   if ( xcvrStatus_ ) xcvrStatus_->warmIs( true );
}

void TindlePortUpdater::setPinState() {
   VTRACE( tr, 0, "{} in setPinState", name_ );
   if ( !configRt_ ) return;
   configRt_->resetIs( true );
   configRt_->lpModeIs( true );
}

void TindlePortUpdater::updateXcvrStatus() {
   VTRACE( tr, 0, "{} in updateXcvrStatus", name_ );
   if ( !xcvrStatus_ ) return;
   auto & st = *xcvrStatus_;
   Xcvr::VendorInfo v;
   v.vendorName = vendorName;
   v.vendorPn = "";
   v.vendorSn = std::string( 16, ' ' );
   v.vendorRev = "  ";
   v.dateCode = "";
   st.vendorInfoIs( v );
   st.detectedMediaTypeIs( xcvrType );
   st.mediaTypeIs( xcvrType );
   st.mediaTypeCodeIs( Xcvr::qsfpMediaType100gCr4 );
   st.swappabilityIs( Xcvr::XcvrSwappability::fixed );
   st.tindleConnectorModeIs( true );
   st.presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   st.presenceChangesIs( st.presenceChanges() + 1 );
   st.lastPresenceChangeIs( now() );
   st.generationIdInc( 1 );
}

void TindlePortUpdater::updateEthIntfXcvrStatus() {
   VTRACE( tr, 0, "{} in updateEthIntfXcvrStatus", name_ );
   if ( !xcvrConfig_ ) return;
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) {
      auto e = intfXcvrStatus( intf );
      if ( !e ) {
         VTRACE( tr, 1, "{} interface {} has no transceiver status; passed over", name_, intf );
         continue;
      }
      e->xcvrTypeIs( xcvrType );
      e->xcvrPresenceIs( Interface::XcvrPresence::xcvrPresent );
      e->fixedIs( true );
   }
}

void TindlePortUpdater::updateCapabilities() {
   VTRACE( tr, 0, "{} in updateCapabilities", name_ );
   if ( !xcvrStatus_ || !xcvrConfig_ ) return;
   VANTREL_ASSERT( xcvrStatus_->presence() == Xcvr::XcvrPresence::xcvrPresent,
                   "xcvrStatus()->presence() == Xcvr::xcvrPresent_" );
   VANTREL_ASSERT( xcvrStatus_->swappability() == Xcvr::XcvrSwappability::fixed,
                   "xcvrStatus()->swappability() == Xcvr::XcvrNewStatus::fixed_" );
   VANTREL_ASSERT( xcvrStatus_->mediaTypeCode() == Xcvr::qsfpMediaType100gCr4,
                   "xcvrStatus()->mediaType() == Xcvr::xcvr100GBaseCr4_" );
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) {
      if ( auto e = intfXcvrStatus( intf ) ) VANTREL_ASSERT( e->fixed(), "ethIntfXcvrStatus->fixed()" );
   }
   if ( !capabilitiesDir_ ) return;
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) {
      Quilo::IntfId const id( intf );
      auto caps = Interface::Capabilities::intfCapabilitiesIs( *capabilitiesDir_, id, true );
      doUpdateEthPhyIntfCapabilities( xcvrStatus_, id, intfXcvrStatus( intf ), lane, capabilitiesDir_, caps );
   }
}

void TindlePortUpdater::resetPresence() {
   VTRACE( tr, 0, "{} in resetPresence", name_ );
   if ( !xcvrStatus_ ) return;
   auto & st = *xcvrStatus_;
   st.presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   st.presenceChangesIs( st.presenceChanges() + 1 );
   st.lastPresenceChangeIs( now() );
   st.generationIdInc( 1 );
}

void TindlePortUpdater::cleanup() {
   VTRACE( tr, 0, "{} in cleanup", name_ );
   if ( xcvrStatus_ ) {
      auto & st = *xcvrStatus_;
      st.warmIs( false );
      // Dropping the identification page leaves the vendor information of
      // the fixed connection as it was.
      auto const vendor = st.vendorInfo();
      st.idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage00 ), {} );
      st.vendorInfoIs( vendor );
      st.presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      st.presenceChangesIs( st.presenceChanges() + 1 );
      st.lastPresenceChangeIs( now() );
      st.detectedMediaTypeIs( "" );
      st.mediaTypeIs( "" );
      st.mediaTypeCodeIs( 0 );
      st.swappabilityIs( Xcvr::XcvrSwappability::pluggable );
      st.tindleConnectorModeIs( false );
   }
   if ( xcvrConfig_ ) {
      for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) {
         auto e = intfXcvrStatus( intf );
         if ( e ) {
            e->xcvrTypeIs( "Unknown" );
            e->xcvrPresenceIs( Interface::XcvrPresence::xcvrNotPresent );
            e->fixedIs( false );
            e->mediaFecStandardDelAll();
         }
         Quilo::IntfId const id( intf );
         if ( auto caps = intfCapabilities( id ) ) {
            doUpdateEthPhyIntfCapabilities( xcvrStatus_, id, e, lane, capabilitiesDir_, caps );
            caps->isSwappableXcvrIs( true );
         }
      }
   }
   if ( xcvrStatus_ ) xcvrStatus_->generationIdInc( 1 );
}

} // namespace Moduvar
