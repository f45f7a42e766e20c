// The command-line sanitizer's loopback: the decoded EEPROM contents and
// their test-pattern page watched, and the loopback request judged against
// the module's loopback capabilities and lane counts.
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.Internal.h"

#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

namespace {
using CmisCliSanitizerDetail::dropReactor;
} // namespace

// ---------------------------------------------------------------- decoded EEPROM contents

void CmisCliConfigSanitizer::onCmisDecodedEepromContents( std::string_view attr, std::string const & ) {
   if ( attr != Xcvr::CmisDecodedEepromContents::Attr::testPatternContents ) return;
   handleCmisLoopbackCliConfig();
   vyr_CmisDecodedEepromContents_TestPatternContentsInIs(
      cmisDecodedEepromContents_ ? cmisDecodedEepromContents_->testPatternContents() : nullptr );
}

void CmisCliConfigSanitizer::onTestPatternContentsIn( std::string_view, std::string const & ) {
   handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::updateEepromContentsPtr() {
   cmisDecodedEepromContentsIs( xcvrStatus_ ? xcvrStatus_->eepromContents() : nullptr );
}

void CmisCliConfigSanitizer::cmisDecodedEepromContentsIs( Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & d ) {
   if ( cmisDecodedEepromContents_.ptr() == d.ptr() ) return;
   dropReactor( vyrCmisDecodedEepromContents_ );
   cmisDecodedEepromContents_ = d;
   if ( d ) {
      vyrCmisDecodedEepromContents_ = std::make_unique< Reactor< Xcvr::CmisDecodedEepromContents > >(
         Vyr::Ptr< Xcvr::CmisDecodedEepromContents const >( d ), this, &Self::onCmisDecodedEepromContents,
         std::initializer_list< std::string_view >{ Xcvr::CmisDecodedEepromContents::Attr::testPatternContents } );
      vyrCmisDecodedEepromContents_->hasNotificationActiveIs( hasNotificationActive() );
      if ( !deleting_ ) handleCmisLoopbackCliConfig();
      vyr_CmisDecodedEepromContents_TestPatternContentsInIs( d->testPatternContents() );
   }
   if ( !deleting_ ) handleCmisLoopbackCliConfig();
   vyr_CmisDecodedEepromContents_TestPatternContentsInIs( d ? d->testPatternContents() : nullptr );
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > CmisCliConfigSanitizer::cmisDecodedEepromContentsDel() {
   auto old = cmisDecodedEepromContents_;
   dropReactor( vyrCmisDecodedEepromContents_ );
   cmisDecodedEepromContents_ = nullptr;
   if ( !deleting_ ) handleCmisLoopbackCliConfig();
   return old;
}

void CmisCliConfigSanitizer::vyr_CmisDecodedEepromContents_TestPatternContentsInIs(
   Vyr::Ptr< Xcvr::CmisTestPatternEepromContents const > const & tp ) {
   if ( testPatternContentsIn_.ptr() == tp.ptr() ) return;
   if ( !tp ) {
      vyr_CmisDecodedEepromContents_TestPatternContentsInDel();
      return;
   }
   testPatternContentsIn_ = tp;
   if ( vyrTestPatternContentsIn_ ) {
      vyrTestPatternContentsIn_->notifierIs( tp.ptr() );
   } else {
      vyrTestPatternContentsIn_ = std::make_unique< Reactor< Xcvr::CmisTestPatternEepromContents > >(
         tp, this, &Self::onTestPatternContentsIn );
      vyrTestPatternContentsIn_->hasNotificationActiveIs( hasNotificationActive() );
   }
   if ( !deleting_ ) handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::vyr_CmisDecodedEepromContents_TestPatternContentsInDel() {
   dropReactor( vyrTestPatternContentsIn_ );
   testPatternContentsIn_ = nullptr;
}

// ---------------------------------------------------------------- loopback

namespace CmisLoopback {

namespace {
template< class Map >
void validateSide( SideValidation & v, Map const & entries ) {
   using Mode = Xcvr::CmisLoopback::Mode;
   bool first = true;
   for ( auto const & [ key, m ] : entries ) {
      if ( !( key < v.sideLanes ) ) continue;
      if ( first ) {
         first = false;
         v.noLaneSeen = false;
         if ( m != Mode::none ) v.lastMode = m;
      }
      bool const nonzero = m != Mode::none;
      if ( v.accepted && ( m == v.lastMode || v.perLaneSupported ) ) {
         if ( m == Mode::input ) v.accepted = v.inputSupported;
         else if ( m == Mode::output ) v.accepted = v.outputSupported;
         else if ( nonzero ) v.accepted = false;
      } else {
         v.accepted = false;
      }
      if ( nonzero ) {
         ++v.configuredLanes;
         v.lastMode = m;
      }
   }
   if ( v.accepted && v.configuredLanes > 0 && v.configuredLanes != v.sideLanes ) v.accepted = v.perLaneSupported;
}

bool bit( std::uint8_t b, unsigned n ) { return ( b >> n ) & 1u; }
} // namespace

CliConfigValidation validateCliConfig( Xcvr::CmisStatus const & status, Xcvr::CmisLoopback::CliConfig const & cfg ) {
   auto const decoded = status.eepromContents();
   auto const contents = decoded ? decoded->testPatternContents() : nullptr;
   std::uint8_t const caps = contents ? contents->loopback() : 0;
   CliConfigValidation r;
   r.simultaneousHostMediaSupported = bit( caps, 6 );
   r.host.inputSupported = bit( caps, 3 );
   r.host.outputSupported = bit( caps, 2 );
   r.host.perLaneSupported = bit( caps, 4 );
   r.host.sideLanes = status.capabilities().maxChannels;
   r.media.inputSupported = bit( caps, 1 );
   r.media.outputSupported = bit( caps, 0 );
   r.media.perLaneSupported = bit( caps, 5 );
   r.media.sideLanes = status.capabilities().lineSideChannels;
   validateSide( r.host, cfg.hostLoopbackMap() );
   validateSide( r.media, cfg.mediaLoopbackMap() );
   return r;
}

} // namespace CmisLoopback

void CmisCliConfigSanitizer::onCmisLoopbackConfig( std::string_view, std::string const & ) {
   handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::cmisLoopbackConfigIs( Vyr::Ptr< Xcvr::CmisLoopback::CliConfig const > const & lb ) {
   if ( vyrCmisLoopbackConfig_ && cmisLoopbackConfig_.ptr() == lb.ptr() ) return;
   if ( !lb ) {
      cmisLoopbackConfigDel();
      return;
   }
   cmisLoopbackConfig_ = lb;
   if ( vyrCmisLoopbackConfig_ ) {
      vyrCmisLoopbackConfig_->notifierIs( lb.ptr() );
   } else {
      vyrCmisLoopbackConfig_ =
         std::make_unique< Reactor< Xcvr::CmisLoopback::CliConfig > >( lb, this, &Self::onCmisLoopbackConfig );
      vyrCmisLoopbackConfig_->hasNotificationActiveIs( hasNotificationActive() );
   }
   if ( !deleting_ ) handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::cmisLoopbackConfigDel() {
   dropReactor( vyrCmisLoopbackConfig_ );
   cmisLoopbackConfig_ = nullptr;
}

Vyr::Ptr< Xcvr::CmisLoopback::CliConfig const > CmisCliConfigSanitizer::cmisLoopbackConfig() const {
   return cmisLoopbackConfig_;
}

bool CmisCliConfigSanitizer::canSanitizeLoopbackConfig() const {
   auto const decoded = xcvrStatus_ ? xcvrStatus_->eepromContents() : nullptr;
   return started_ && modulePresent() && xcvrConfigCli_ && decoded && decoded->testPatternContents();
}

void CmisCliConfigSanitizer::handleCmisLoopbackCliConfig() {
   CMIS_SM_TRACE( name() );
   if ( !canSanitizeLoopbackConfig() ) {
      onLoopbackMissingSanitizerInput();
      return;
   }
   auto const raw = xcvrConfigCli_->cmisLoopbackConfig();
   if ( !raw ) {
      onLoopbackCliCfgRemoved();
      return;
   }
   auto const r = CmisLoopback::validateCliConfig( *xcvrStatus_, *raw );
   bool const forced = raw->forceHost() || raw->forceMedia();
   if ( !forced && r.host.accepted && r.host.configuredLanes > 0 && r.media.accepted &&
        r.media.configuredLanes > 0 && !r.simultaneousHostMediaSupported ) {
      onLoopbackInvalidSimultaneousCfg( true, true, false );
      return;
   }
   bool const host = r.host.configuredLanes > 0 && ( r.host.accepted || raw->forceHost() );
   bool const media = r.media.configuredLanes > 0 && ( r.media.accepted || raw->forceMedia() );
   doPropagateLoopbackConfig( media, host );
}

void CmisCliConfigSanitizer::doPropagateLoopbackConfig( bool media, bool host ) {
   auto const raw = xcvrConfigCli_ ? xcvrConfigCli_->cmisLoopbackConfig() : nullptr;
   VANTREL_ASSERT( raw, "a loopback request to propagate" );
   auto cfg = Vyr::make< Xcvr::CmisLoopback::Config >( name() );
   cfg->hasNotificationActiveIs( true );
   auto const & caps = xcvrStatus_->capabilities();
   if ( !CmisLoopback::propagateConfig( media, caps.lineSideChannels, raw->mediaLoopbackMap(),
                                        [ & ]( Xcvr::ChannelId k, Xcvr::CmisLoopback::Mode m ) {
                                           cfg->mediaLoopbackIs( k, m );
                                        } ) ) {
      VTRACE( moduvarSmTrace(), 5, "{} LoopbackConfig media side is invalid, omitting from sanitized config ",
              name() );
   }
   if ( !CmisLoopback::propagateConfig( host, caps.maxChannels, raw->hostLoopbackMap(),
                                        [ & ]( Xcvr::LaneId k, Xcvr::CmisLoopback::Mode m ) {
                                           cfg->hostLoopbackIs( k, m );
                                        } ) ) {
      VTRACE( moduvarSmTrace(), 5, "{} LoopbackConfig host side is invalid, omitting from sanitized config ",
              name() );
   }
   if ( ( media && !cfg->mediaLoopbackMap().empty() ) || ( host && !cfg->hostLoopbackMap().empty() ) ) {
      cmisConfigCli_->cmisLoopbackConfigIs( cfg );
      return;
   }
   VTRACE( moduvarSmTrace(), 5, "{} Sanitized LoopbackConfig is empty, removing sanitized config entity", name() );
   cmisConfigCli_->cmisLoopbackConfigIs( nullptr );
}

void CmisCliConfigSanitizer::onLoopbackInvalidSimultaneousCfg( bool mediaConfigured, bool hostConfigured,
                                                               bool simultaneousSupported ) {
   VTRACE( moduvarSmTrace(), 5,
           "{} LoopbackConfig error: media side any configured is {}, host side any configured is {}, "
           "simultaneousHostMediaSupported is {}",
           name(), mediaConfigured, hostConfigured, simultaneousSupported );
   cmisConfigCli_->cmisLoopbackConfigIs( nullptr );
}

void CmisCliConfigSanitizer::onLoopbackMissingSanitizerInput() {
   VANTREL_ASSERT( xcvrStatus_, "a CMIS status to sanitize the loopback request against" );
   auto const decoded = xcvrStatus_->eepromContents();
   auto const set = []( bool b ) { return b ? "is set" : "is null"; };
   VTRACE( moduvarSmTrace(), 5,
           "{} LoopbackConfig sanitization ignored  : sanitizerSm started {}, xcvr present {}, xcvrConfigCli {}, "
           "eepromContents {}, page13Data {}",
           name(), started_, toString( xcvrStatus_->presence() ), set( bool( xcvrConfigCli_ ) ), set( bool( decoded ) ),
           set( decoded && decoded->testPatternContents() ) );
   cmisConfigCli_->cmisLoopbackConfigIs( nullptr );
}

void CmisCliConfigSanitizer::onLoopbackCliCfgRemoved() {
   VTRACE( moduvarSmTrace(), 5, "{} LoopbackConfig removed, clearing sanitized config", name() );
   cmisConfigCli_->cmisLoopbackConfigIs( nullptr );
}

} // namespace Moduvar
