// The command-line sanitizer's test patterns: each interface's published
// capabilities watched, and the request checked side by side against the
// primary interface's capabilities and link mode.
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.Internal.h"

#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/core/XcvrAssert.h"

#include <optional>

namespace Moduvar {

namespace {
using CmisCliSanitizerDetail::dropReactor;
} // namespace

// ---------------------------------------------------------------- test patterns

namespace {
// The interface a test-pattern status directory entry is kept for, when
// the entry is an interface's capabilities ("<interface>/capabilities").
std::optional< Quilo::IntfId > capabilitiesIntf( std::string const & key ) {
   static constexpr std::string_view suffix = "/capabilities";
   if ( key.size() <= suffix.size() || key.compare( key.size() - suffix.size(), suffix.size(), suffix ) != 0 ) {
      return std::nullopt;
   }
   return Quilo::IntfId( key.substr( 0, key.size() - suffix.size() ) );
}
} // namespace

void CmisCliConfigSanitizer::onTestPatternStatusDir( std::string_view attr, std::string const & key ) {
   if ( attr != Xcvr::TestPatternStatusDir::Attr::entity ) return;
   auto const intf = capabilitiesIntf( key );
   if ( !intf ) return;
   handleTestPatternCapabilities( *intf );
   if ( deleting_ ) return;
   auto const caps = Vyr::ptrCast< Xcvr::TestPatternCapabilities const >( testPatternStatusDir_->entityPtr( key ) );
   if ( caps ) {
      testPatternCapsDirIs( caps );
   } else {
      testPatternCapsDirDel( *intf );
   }
}

void CmisCliConfigSanitizer::onIntfStatus( std::string_view attr, std::string const & ) {
   // The link mode decides whether the PAM4 forms of the patterns may run.
   if ( attr == Interface::EthPhyIntfStatus::Attr::linkMode ) handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::onTestPatternConfig( std::string_view, std::string const & ) {
   handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::testPatternCapsDirIs( Vyr::Ptr< Xcvr::TestPatternCapabilities const > const & caps ) {
   if ( !caps ) return;
   auto const intf = capabilitiesIntf( caps->name() ).value_or( Quilo::IntfId( caps->name() ) );
   auto & r = testPatternCapsDir_[ intf ];
   if ( r && r->caps().ptr() == caps.ptr() ) return;
   if ( r ) {
      r->notifierIs( caps.ptr() );
   } else {
      r = std::make_unique< VyrTestPatternCapsDir >( caps, this, intf );
      r->hasNotificationActiveIs( hasNotificationActive() );
   }
   if ( !constructing_ && !deleting_ ) vyr_handleTestPatternCapsDir_generationId( intf );
}

void CmisCliConfigSanitizer::testPatternCapsDirDel( Quilo::IntfId const & intf ) {
   auto it = testPatternCapsDir_.find( intf );
   if ( it == testPatternCapsDir_.end() ) return;
   dropReactor( it->second );
   testPatternCapsDir_.erase( it );
}

void CmisCliConfigSanitizer::testPatternCapsDirDelAll() {
   for ( auto & [ intf, r ] : testPatternCapsDir_ ) dropReactor( r );
   testPatternCapsDir_.clear();
}

Vyr::Ptr< Xcvr::TestPatternCapabilities const > CmisCliConfigSanitizer::testPatternCapsDir(
   Quilo::IntfId const & intf ) const {
   auto it = testPatternCapsDir_.find( intf );
   return it == testPatternCapsDir_.end() ? nullptr : it->second->caps();
}

void CmisCliConfigSanitizer::vyr_handleTestPatternCapsDir_generationId( Quilo::IntfId const & intf ) {
   handleTestPatternCapabilities( intf );
}

void CmisCliConfigSanitizer::testPatternConfigIs( Vyr::Ptr< Xcvr::TestPatternConfig const > const & tp ) {
   if ( vyrTestPatternConfig_ && testPatternConfig_.ptr() == tp.ptr() ) return;
   if ( !tp ) {
      testPatternConfigDel();
      return;
   }
   testPatternConfig_ = tp;
   if ( vyrTestPatternConfig_ ) {
      vyrTestPatternConfig_->notifierIs( tp.ptr() );
   } else {
      vyrTestPatternConfig_ =
         std::make_unique< Reactor< Xcvr::TestPatternConfig > >( tp, this, &Self::onTestPatternConfig );
      vyrTestPatternConfig_->hasNotificationActiveIs( hasNotificationActive() );
   }
   if ( !constructing_ && !deleting_ ) handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::followTestPatternCliConfig() {
   auto const tp = xcvrConfigCli_ ? xcvrConfigCli_->testPatternConfig() : nullptr;
   // Binding a new entity sanitizes it already; sanitizing it here as well
   // published a second, equal configuration, which restarted the run.
   bool const bindSanitizes =
      tp && !( vyrTestPatternConfig_ && testPatternConfig_.ptr() == tp.ptr() ) && !constructing_ && !deleting_;
   testPatternConfigIs( tp );
   if ( !bindSanitizes ) handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::testPatternConfigDel() {
   dropReactor( vyrTestPatternConfig_ );
   testPatternConfig_ = nullptr;
}

Vyr::Ptr< Xcvr::TestPatternConfig const > CmisCliConfigSanitizer::testPatternConfig() const {
   return testPatternConfig_;
}

void CmisCliConfigSanitizer::handleTestPatternCapabilities( Quilo::IntfId const & intf ) {
   CMIS_SM_TRACE( name() );
   if ( intf.toString() == primaryIntf() ) handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::handleTestPatternCliConfig() {
   CMIS_SM_TRACE( name() );
   if ( !started_ || adapterPresent() ) {
      VTRACE( moduvarSmTrace(), 9,
              "{} handleTestPatternCliConfig Module started is: {}, Presence is: {}, Adapter Presence is: {}"
              "deleting all PRBS config",
              name(), started_, xcvrStatus_ ? toString( xcvrStatus_->presence() ) : std::string_view(),
              adapterPresent() );
      if ( cmisConfigCli_->testPatternConfig() ) cmisConfigCli_->testPatternConfigIs( nullptr );
      return;
   }
   auto const raw = xcvrConfigCli_ ? xcvrConfigCli_->testPatternConfig() : nullptr;
   if ( raw && raw->isActiveConfig() ) {
      processTestPatternConfig();
      return;
   }
   VTRACE( moduvarSmTrace(), 1,
           "{} handleTestPatternCliConfig no transceiver diag test pattern applied; deleting all PRBS config", name() );
   cmisConfigCli_->testPatternConfigIs( nullptr );
}

void CmisCliConfigSanitizer::processTestPatternConfig() {
   CMIS_SM_TRACE( name() );
   auto const raw = xcvrConfigCli_ ? xcvrConfigCli_->testPatternConfig() : nullptr;
   VANTREL_ASSERT( raw, "a test-pattern request to sanitize" );
   auto sanitized = Vyr::make< Xcvr::TestPatternConfig >( raw->name() );
   sanitized->hasNotificationActiveIs( true );
   auto const caps = testPatternStatusDir_ ? Vyr::ptrCast< Xcvr::TestPatternCapabilities const >(
                                                testPatternStatusDir_->entityPtr(
                                                   Xcvr::testPatternCapabilitiesKey( primaryIntf() ) ) )
                                           : nullptr;
   bool pam4 = false;
   if ( intfStatus_ ) {
      auto const mode = intfStatus_->linkMode();
      pam4 = Interface::EthTypesApi::isPam4Mode( Interface::EthTypesApi::linkModeToEthSpeed( mode ),
                                                 Interface::EthTypesApi::linkModeToEthLaneCount( mode ) );
   }
   for ( std::uint8_t i = 0; i < 4; ++i ) {
      auto const side = static_cast< Xcvr::TestPatternSide >( i );
      auto const c = raw->sideConfig( side ).value_or( Xcvr::TestPatternSideConfig{} );
      if ( c.isValidSideConfig( caps.ptr(), side, pam4 ) ) {
         sanitized->sideConfigIs( side, c );
      } else {
         VTRACE( moduvarSmTrace(), 1, "{} PRBS Config Invalid for {}", name(), toString( side ) );
      }
   }
   if ( sanitized->isActiveConfig() ) {
      VTRACE( moduvarSmTrace(), 1, "PRBS Config marked as active, starting SM for {}", name() );
      cmisConfigCli_->testPatternConfigIs( sanitized );
   } else {
      cmisConfigCli_->testPatternConfigIs( nullptr );
   }
}

} // namespace Moduvar
