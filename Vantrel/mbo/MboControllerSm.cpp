#include "Vantrel/mbo/MboControllerSm.h"

#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/status/XcvrUtil.h"

#include <algorithm>
#include <limits>

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "MboCtrlSm" );
constexpr Vyr::Seconds never = std::numeric_limits< double >::infinity();
constexpr char const * deviceIdRangeError = "U7::value < 0 or > 0x7f not allowed";
constexpr char const * channelIdRangeError = "Xcvr::ChannelId::value < 0 or > 23 not allowed";
// The DOM is read at most this often, whatever the poll period.
constexpr Vyr::Seconds domReadInterval = 6.0;
} // namespace

// ---------------------------------------------------------------- value types

bool MboDataArray::operator==( MboDataArray const & o ) const {
   if ( a_.empty() || o.a_.empty() ) return a_.empty() && o.a_.empty();
   std::size_t const n = std::max( a_.size(), o.a_.size() );
   for ( std::size_t i = 0; i < n; ++i ) {
      if ( memArray( static_cast< std::uint32_t >( i ) ) != o.memArray( static_cast< std::uint32_t >( i ) ) ) {
         return false;
      }
   }
   return true;
}

bool MboLaneData::valueIs( std::uint32_t v ) {
   if ( v > 0x00ffffffu ) {
      VTRACE( tr, 0, "Moduvar::MboLaneData::value < 0 or > 0x00ffffff not allowed" );
      return false;
   }
   value_ = v;
   return true;
}

Xcvr::MboLaneArray MboLaneData::mboLaneArray() const {
   Xcvr::MboLaneArray a( numChannels_ );
   for ( unsigned n = 0; n < numChannels_; ++n ) a.laneIs( n, value_ & ( 1u << n ) );
   return a;
}

void MboLaneData::mboLaneArrayIs( Xcvr::MboLaneArray const & a ) {
   std::uint32_t v = 0;
   for ( unsigned n = 0; n < numChannels_ && n < 24; ++n ) {
      if ( a.lane( n ) ) v |= 1u << n;
   }
   if ( v != value_ ) valueIs( v );
}

MboDataArray MboLaneData::mboRegArray() const {
   MboDataArray d;
   unsigned const bytes = ( numChannels_ + 7u ) / 8u;
   for ( unsigned k = 0; k < bytes; ++k ) {
      d.memArrayIs( k, static_cast< std::uint8_t >( ( value_ >> ( 8 * k ) ) & 0xFF ) );
   }
   return d;
}

void MboLaneConfigSmCallback::handleTxEnable( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot,
                                              Xcvr::LaneId lane ) {
   if ( mboCtrlSm_ ) mboCtrlSm_->handleTxEnable( channel, xcvrSlot, lane );
}

void MboLaneConfigSmCallback::handleSignalChange( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot,
                                                  Xcvr::LaneId lane ) {
   if ( mboCtrlSm_ ) mboCtrlSm_->handleSignalChange( channel, xcvrSlot, lane );
}

// ---------------------------------------------------------------- reactors

// The controller status: every change of its interrupt counter.
class MboCtrlSm::VyrStatus : public Vantrel::AgentReactor< MboCtrlSm, Hardware::Moduvar::MboControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::interruptCount ) owner()->handleInterrupt();
   }
};

class MboCtrlSm::VyrSmbusRequest
      : public Vantrel::RequestCompletionReactor< MboCtrlSm, Hardware::UbokRequest > {
 public:
   using RequestCompletionReactor::RequestCompletionReactor;
};

class MboCtrlSm::VyrXcvrStatus : public Vantrel::AgentReactor< MboCtrlSm, Xcvr::MboNewStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence ) owner()->handleXcvrPresence();
      else if ( attr == Attr::generationId || attr == Attr::xcvrEnabled ) owner()->handleXcvrStateChange();
   }
};

// ---------------------------------------------------------------- life cycle

MboCtrlSm::MboCtrlSm( Vyr::Ptr< Status const > const & status, Vyr::Ptr< Config const > const & config,
                      Vyr::Ptr< Config > const & configRt, Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
                      Vyr::Ptr< Vyr::Clock const > const & clock, Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir,
                      Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
                      Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
                      Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > const & moduvarConfigDir )
      : status_( status ), name_( status ? status->name() : std::string() ), config_( config ),
        configRt_( configRt ), smbusRequest_( smbusRequest ), clock_( clock ), xcvrStatusDir_( xcvrStatusDir ),
        xcvrConfigDir_( xcvrConfigDir ), xcvrLaneConfigDir_( xcvrLaneConfigDir ),
        moduvarConfigDir_( moduvarConfigDir ) {
   if ( smbusRequest_ ) vyrSmbusRequest_ = std::make_unique< VyrSmbusRequest >( smbusRequest_, this );
   if ( clock_ ) vyrClock_ = std::make_unique< VyrClock >( clock_, this, &MboCtrlSm::handleTimeout );
   vyrStatus_ = std::make_unique< VyrStatus >( status_, this );
   if ( status_ ) interruptCount_ = status_->interruptCount();
   handleInitialized();
}

MboCtrlSm::~MboCtrlSm() {
   doCleanup();
   vyrDoZombieReactors( true );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->ownerIs( nullptr );
   if ( vyrClock_ ) vyrClock_->ownerIs( nullptr );
   if ( vyrStatus_ ) vyrStatus_->ownerIs( nullptr );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->ownerIs( nullptr );
   proxySmDel();
   for ( auto & [ c, l ] : laneConfigSm_ ) l->hasNotificationActiveIs( false );
   laneConfigSm_.clear();
   if ( laneConfigCallback_ ) laneConfigCallback_->mboCtrlSmIs( nullptr );
   laneConfigCallback_ = nullptr;
}

Vyr::Ptr< MboCtrlSm > MboCtrlSm::MboCtrlSmIs(
   Vyr::Ptr< Status const > const & status, Vyr::Ptr< Config const > const & config,
   Vyr::Ptr< Config > const & configRt, Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
   Vyr::Ptr< Vyr::Clock const > const & clock, Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir,
   Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > const & moduvarConfigDir ) {
   auto sm = Vyr::make< MboCtrlSm >( status, config, configRt, smbusRequest, clock, xcvrStatusDir, xcvrConfigDir,
                                     xcvrLaneConfigDir, moduvarConfigDir );
   sm->hasNotificationActiveIs( true );
   return sm;
}

Vyr::Ptr< MboCtrlSm > mboCtrlSmFactory(
   Vyr::Ptr< MboCtrlSm::Status const > const & status, Vyr::Ptr< MboCtrlSm::Config const > const & config,
   Vyr::Ptr< MboCtrlSm::Config > const & configRt, Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
   Vyr::Ptr< Vyr::Clock const > const & clock, Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir,
   Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > const & moduvarConfigDir ) {
   return MboCtrlSm::MboCtrlSmIs( status, config, configRt, smbusRequest, clock, xcvrStatusDir, xcvrConfigDir,
                                  xcvrLaneConfigDir, moduvarConfigDir );
}

void MboCtrlSm::notifierIs( Vyr::Ptr< Status const > const & s ) {
   if ( s.ptr() == status_.ptr() ) return;
   status_ = s;
   if ( vyrStatus_ ) vyrStatus_->notifierIs( s.ptr() );
   if ( s ) handleInterrupt();
}

void MboCtrlSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrStatus_ ) vyrStatus_->hasNotificationActiveIs( on );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->hasNotificationActiveIs( on );
   if ( vyrClock_ ) vyrClock_->hasNotificationActiveIs( on );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->hasNotificationActiveIs( on );
   if ( proxySm_ ) proxySm_->hasNotificationActiveIs( on );
   for ( auto & [ c, l ] : laneConfigSm_ ) l->hasNotificationActiveIs( on );
}

void MboCtrlSm::vyrDoZombieReactors( bool zombie ) {
   if ( vyrStatus_ ) vyrStatus_->isZombieIs( zombie );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->isZombieIs( zombie );
   if ( vyrClock_ ) vyrClock_->isZombieIs( zombie );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->isZombieIs( zombie );
   if ( proxySm_ ) proxySm_->vyrDoZombieReactors( zombie );
}

Vyr::Seconds MboCtrlSm::now() const { return Vyr::System::currentTime(); }

void MboCtrlSm::armTimer( Vyr::Seconds delay ) {
   if ( vyrClock_ ) vyrClock_->timeMinIs( now() + delay );
}

void MboCtrlSm::disarmTimer() {
   if ( vyrClock_ ) vyrClock_->timeMinIs( never );
}

Vyr::Seconds MboCtrlSm::timerDeadline() const { return vyrClock_ ? vyrClock_->timeMin() : never; }

void MboCtrlSm::doChangeState( MboCtrlState s ) {
   if ( s != ctrlState_ ) VTRACE( tr, 7, "{}: {} -> {}", name_, toString( ctrlState_ ), toString( s ) );
   ctrlState_ = s;
   if ( s == MboCtrlState::faulty && xcvrStatus_ ) xcvrStatus_->warmIs( false );
}

// ---------------------------------------------------------------- initialisation

bool MboCtrlSm::lookUpName( std::string const & name, Vyr::Ptr< Xcvr::MboNewStatus > * st,
                            Vyr::Ptr< Xcvr::MboConfig const > * cfg, Vyr::Ptr< Xcvr::XcvrLaneConfig > * lc ) const {
   VANTREL_ASSERT( name.size(), "name.size()" );
   *st = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::MboNewStatus >( xcvrStatusDir_->entityPtr( name ) ) : nullptr;
   *cfg = xcvrConfigDir_ ? Vyr::ptrCast< Xcvr::MboConfig const >( xcvrConfigDir_->xcvrConfig( name ).value_or( nullptr ) )
                         : nullptr;
   *lc = xcvrLaneConfigDir_ ? xcvrLaneConfigDir_->xcvrLaneConfig( name ) : nullptr;
   auto const & pC = *cfg;
   auto const & pS = *st;
   auto const & xLaneConfig = *lc;
   VANTREL_ASSERT( pC && pS && xLaneConfig, "pC && pS && xLaneConfig" );
   return true;
}

void MboCtrlSm::handleInitialized() {
   VTRACE( tr, 5, "handleInitialized {}", name_ );
   laneConfigCallback_ = Vyr::make< MboLaneConfigSmCallback >( this );
   VANTREL_ASSERT( config_, "config()" );
   auto const & names = config_->xcvrNameMap();
   VANTREL_ASSERT( ( names.size() == 1 ) || ( names.size() == 2 ),
                   "( config()->xcvrNames() == 1 ) || ( config()->xcvrNames() == 2 )" );
   Vyr::Ptr< Xcvr::MboNewStatus > st;
   Vyr::Ptr< Xcvr::MboConfig const > cfg;
   Vyr::Ptr< Xcvr::XcvrLaneConfig > lc;
   if ( names.size() == 1 ) {
      lookUpName( names.begin()->second, &st, &cfg, &lc );
      xcvrStatusIs( st );
      xcvrConfig_ = cfg;
      xcvrLaneConfig_ = lc;
      createLaneObjects( st, cfg, lc );
   } else {
      // Visited by ascending index: the last name is the one the
      // controller drives and the proxy copies.
      proxySmIs( config_->name() );
      for ( auto const & [ index, n ] : names ) {
         lookUpName( n, &st, &cfg, &lc );
         proxySm_->xcvrStatusIs( st );
         proxySm_->xcvrConfigIs( cfg );
         proxySm_->proxyStatusIs( st );
         proxySm_->proxyConfigIs( cfg );
         xcvrStatusIs( st );
         xcvrConfig_ = cfg;
         xcvrLaneConfig_ = lc;
         createLaneObjects( st, cfg, lc );
      }
   }
   if ( xcvrStatus_->idEepromValid() ) {
      doChangeState( MboCtrlState::initWarm );
   } else {
      xcvrStatus_->warmIs( false );
      doChangeState( MboCtrlState::init );
   }
   resetCount_ = 0;
   readBuffer_.assign( 256, 0 );
   writeBuffer_.assign( 256, 0 );
   if ( !buildPageModel() ) return;
   VANTREL_ASSERT( pageContents_->numLanes() == laneStatus_.size(), "pageContents()->numLanes() == laneStatuss()" );
   VANTREL_ASSERT( pageContents_->numLanes() == laneConfigSm_.size(),
                   "pageContents()->numLanes() == laneConfigSms()" );
   rxLosIs( pageContents_->numLanes() );
   auto const family = static_cast< Xcvr::MboFamily >( xcvrConfig_->family() );
   auto publish = [ & ]( Xcvr::MboNewStatus & s ) {
      s.pageContentsIs( pageContents_ );
      s.detectedMediaTypeIs( pageContents_->mediaType() );
      s.mediaTypeIs( pageContents_->mediaType() );
      s.xcvrMgrCapabilitiesIs( 0x3 );
      s.eventStatsValidIs( true );
      s.resetCountValidIs( true );
      s.interruptCountValidIs( true );
      s.lastPresenceChangeIs( now() );
      Xcvr::TuningParamCapabilities caps;
      caps.rxAmplitudeSupported = true;
      caps.rxPreEmphasisSupported = true;
      caps.txInputEqualizationSupported = family == Xcvr::MboFamily::AvagoAFBRXXRxyZ;
      s.xcvrTuningParamCapabilitiesIs( caps );
   };
   publish( *xcvrStatus_ );
   if ( ctrlState_ == MboCtrlState::initWarm ) {
      forgetSelectedPages();
      doChangeState( MboCtrlState::initMemoryWarm );
      armTimer( 0.001 );
   } else {
      if ( configRt_ ) configRt_->resetIs( true );
      armTimer( resetTimeout_ );
      doChangeState( MboCtrlState::newModuleResetDelay );
   }
   handleXcvrStateChange();
}

// The family's page model on the status. A device id the two-wire bus
// cannot address is refused here, where the configuration is first read: a
// request to it would never be started, so the module is given up at once.
bool MboCtrlSm::buildPageModel() {
   auto const family = xcvrConfig_->family();
   auto dev = [ this ]( std::uint8_t i ) { return xcvrConfig_->smbusDeviceId( i ).value_or( 0 ); };
   std::uint8_t const d0 = dev( 0 ), d1 = dev( 1 );
   if ( !deviceIdOk( d0 ) || !deviceIdOk( d1 ) ) {
      VTRACE( tr, 0, "{}: device ids {:#x}, {:#x}: {}; the module is not run", name_, d0, d1,
              deviceIdRangeError );
      doChangeState( MboCtrlState::faulty );
      return false;
   }
   Vyr::Ptr< Xcvr::MboEepromContents > eepromPtr;
   switch ( family ) {
    case 0:
      xcvrStatus_->pageContentsAvagoAFBRXXRxyZDel();
      eepromPtr = xcvrStatus_->pageContentsAvagoAFBRXXRxyZIs( "AvagoAFBRXXRxyZ", d0, d1 );
      break;
    case 1:
      Vyr::log( MboLog::TRANSCEIVER_UNSUPPORTED, config_->name(),
                std::string( cleanupString( xcvrStatus_->vendorInfo().vendorSn.c_str() ) ) );
      xcvrStatus_->pageContentsFBOxD1xSL1LxxDel();
      eepromPtr = xcvrStatus_->pageContentsFBOxD1xSL1LxxIs( "FBOxD1xSL1Lxx", d0, d1 );
      break;
    case 2:
      xcvrStatus_->pageContentsFinisar300mDel();
      eepromPtr = xcvrStatus_->pageContentsFinisar300mIs( "Finisar300m", d0, d1 );
      break;
    default: break;
   }
   VANTREL_ASSERT( eepromPtr, "eepromPtr" );
   pageContents_ = eepromPtr;
   pageContents_->initialize();
   return true;
}

void MboCtrlSm::xcvrStatusIs( Vyr::Ptr< Xcvr::MboNewStatus > const & st ) {
   bool const changed = st.ptr() != xcvrStatus_.ptr();
   xcvrStatus_ = st;
   if ( !vyrXcvrStatus_ ) {
      vyrXcvrStatus_ = std::make_unique< VyrXcvrStatus >( st, this );
      vyrXcvrStatus_->hasNotificationActiveIs( hasNotificationActive() );
   } else if ( changed ) {
      vyrXcvrStatus_->notifierIs( st.ptr() );
   }
   if ( changed && st ) {
      handleXcvrStateChange();
      handleXcvrPresence();
   }
}

void MboCtrlSm::xcvrStatusDel() {
   if ( vyrXcvrStatus_ ) {
      vyrXcvrStatus_->isZombieIs( true );
      vyrXcvrStatus_->hasNotificationActiveIs( false );
      vyrXcvrStatus_.reset();
   }
   xcvrStatus_ = nullptr;
}

void MboCtrlSm::rxLosIs( std::uint8_t lanes ) {
   if ( rxLos_ && rxLos_->numChannels() == lanes ) return;
   rxLos_ = Vyr::make< MboLaneData >( lanes );
}

Vyr::Ptr< ProxyXcvrSm > MboCtrlSm::proxySmIs( std::string const & name ) {
   if ( proxySm_ && proxySm_->proxyName() == name ) return proxySm_;
   proxySmDel();
   proxySm_ = ProxyXcvrSm::ProxyXcvrSmIs( name );
   return proxySm_;
}

void MboCtrlSm::proxySmDel() {
   if ( !proxySm_ ) return;
   proxySm_->vyrDoZombieReactors( true );
   proxySm_->hasNotificationActiveIs( false );
   proxySm_ = nullptr;
}

// ---------------------------------------------------------------- lanes

void MboCtrlSm::createLaneObjects( Vyr::Ptr< Xcvr::MboNewStatus > const & xcvrStat,
                                   Vyr::Ptr< Xcvr::MboConfig const > const & xcvrCfg,
                                   Vyr::Ptr< Xcvr::XcvrLaneConfig > const & xcvrLaneCfg ) {
   VANTREL_ASSERT( xcvrStat, "xcvrStat" );
   VANTREL_ASSERT( xcvrCfg, "xcvrCfg" );
   VANTREL_ASSERT( xcvrLaneCfg, "xcvrLaneCfg" );
   VANTREL_ASSERT( xcvrCfg->name() == xcvrLaneCfg->name(), "xcvrCfg->name() == xcvrLaneCfg->name()" );
   VANTREL_ASSERT( xcvrCfg->laneToChannelMappings(), "xcvrCfg->laneToChannelMappings()" );
   VANTREL_ASSERT( xcvrStat->laneStatuss(), "xcvrStat->laneStatuss()" );
   VANTREL_ASSERT( xcvrLaneCfg->laneConfigs(), "xcvrLaneCfg->laneConfigs()" );
   VANTREL_ASSERT( xcvrLaneCfg->laneConfigs() == xcvrStat->laneStatuss(),
                   "xcvrLaneCfg->laneConfigs() == xcvrStat->laneStatuss()" );
   VANTREL_ASSERT( xcvrStat->laneStatuss() == xcvrCfg->laneToChannelMappings(),
                   "xcvrStat->laneStatuss() == xcvrCfg->laneToChannelMappings()" );
   VANTREL_ASSERT( xcvrStat->capabilities().maxChannels == xcvrCfg->laneToChannelMappings(),
                   "xcvrStat->capabilities().maxChannels() == xcvrCfg->laneToChannelMappings()" );
   auto channelOf = [ & ]( Xcvr::LaneId lane ) -> Xcvr::ChannelId {
      auto d = xcvrCfg->laneToChannelMapping( lane );
      Xcvr::ChannelId const c = d ? d->channel : 0;
      VANTREL_ASSERT( c <= 23, channelIdRangeError );
      return c;
   };
   for ( auto const & [ key, ls ] : xcvrStat->laneStatusMap() ) {
      // Lane statuses are named by their lane number.
      auto const lane = static_cast< Xcvr::LaneId >( std::strtoul( key.c_str(), nullptr, 10 ) );
      laneStatus_[ channelOf( lane ) ] = ls;
   }
   for ( auto const & [ lane, lcfg ] : xcvrLaneCfg->laneConfigMap() ) {
      laneConfigSmIs( channelOf( lane ), lcfg, xcvrCfg->name(), lane );
   }
}

// Each channel belongs to one lane of one name. A second lane on a channel
// is a broken slot configuration (lanes without a mapping all fall on
// channel 0): it stops the agent, naming what is wrong.
void MboCtrlSm::laneConfigSmIs( Xcvr::ChannelId channel, Vyr::Ptr< Xcvr::LaneConfig const > const & lc,
                                std::string const & xcvrName, Xcvr::LaneId lane ) {
   auto it = laneConfigSm_.find( channel );
   if ( it != laneConfigSm_.end() ) {
      auto const & l = *it->second;
      bool const same = l.laneConfig().ptr() == lc.ptr() && l.xcvrSlot() == xcvrName && l.xcvrLane() == lane;
      VANTREL_ASSERT( same, "a second lane on the channel of an existing lane reactor: the "
                            "lane-to-channel mapping gives two lanes one channel" );
      return;
   }
   laneConfigSm_[ channel ] = LaneConfigSm::LaneConfigSmIs( channel, lc, xcvrName, lane, laneConfigCallback_ );
}

void MboCtrlSm::doConfigureTxDisable() {
   for ( unsigned c = 0; c < pageContents_->numLanes(); ++c ) {
      auto it = laneConfigSm_.find( static_cast< Xcvr::ChannelId >( c ) );
      VANTREL_ASSERT( it != laneConfigSm_.end() && it->second, "lcsm" );
      auto const & lc = it->second->laneConfig();
      VANTREL_ASSERT( lc, "lc" );
      pageContents_->txDisableIs( static_cast< std::uint8_t >( c ), !lc->txEnable() );
   }
}

void MboCtrlSm::handleTxEnable( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot, Xcvr::LaneId lane ) {
   auto it = laneConfigSm_.find( channel );
   VANTREL_ASSERT( it != laneConfigSm_.end() && it->second, "lcsm" );
   auto const & lc = it->second->laneConfig();
   VANTREL_ASSERT( lc, "lc" );
   bool const disable = !lc->txEnable();
   VTRACE( tr, 5, "{}: handleTxEnable channel {} ({} lane {}) disable {}", name_, channel, xcvrSlot, lane, disable );
   if ( !pageContents_ ) return;
   if ( disable ) {
      if ( !pageContents_->txDisable( channel ) ) pendingTxDisable_[ channel ] = true;
      pageContents_->txDisableIs( channel, true );
   } else if ( !pendingTxDisable( channel ) ) {
      pageContents_->txDisableIs( channel, false );
   }
   if ( ctrlState_ == MboCtrlState::operating ) armTimer( 0.0 );
   else pendingPhyLinkStatusChanged_ = true;
}

void MboCtrlSm::handleSignalChange( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot, Xcvr::LaneId lane ) {
   if ( !xcvrConfig_ || xcvrConfig_->family() != 1 ) return;
   VTRACE( tr, 5, "{}: handleSignalChange channel {} ({} lane {})", name_, channel, xcvrSlot, lane );
   if ( ctrlState_ == MboCtrlState::operating ) {
      doChangeState( MboCtrlState::operating );
      disarmTimer();
      doUpdateStatus();
   } else {
      pendingPhyLinkStatusChanged_ = true;
   }
}

// ---------------------------------------------------------------- events

void MboCtrlSm::handleInterrupt() {
   if ( status_ && status_->interruptCount() != interruptCount_ ) {
      interruptCount_ = status_->interruptCount();
      lastInterrupt_ = now();
   }
   if ( xcvrConfig_ && xcvrConfig_->family() == 1 ) return;
   if ( ctrlState_ == MboCtrlState::operating ) {
      disarmTimer();
      pendingInterrupt_ = false;
      doUpdateStatus();
   } else {
      pendingInterrupt_ = true;
   }
}

void MboCtrlSm::handleXcvrStateChange() {
   if ( ctrlState_ == MboCtrlState::init ) {
      VTRACE( tr, 7, "{}: not initialized", name_ );
      return;
   }
   if ( !xcvrStatus_ ) return;
   mboEnabled_ = xcvrStatus_->xcvrEnabled();
   if ( ctrlState_ == MboCtrlState::disabled && mboEnabled_ ) {
      doUpdateEventStats();
      doChangeState( MboCtrlState::operating );
   }
}

void MboCtrlSm::handleXcvrPresence() {
   if ( xcvrStatus_ && xcvrStatus_->presence() == Xcvr::XcvrPresence::xcvrNotPresent ) {
      xcvrStatus_->lastDomThresholdsUpdateTimeIs( 0.0 );
   }
}

void MboCtrlSm::doCleanup() {
   if ( smbusRequest_ ) smbusRequest_->stateIs( Hardware::UbokRequest::completed );
   disarmTimer();
}

void MboCtrlSm::doResetMbo() {
   xcvrResetCount_ += 1;
   lastXcvrReset_ = now();
   if ( xcvrStatus_ ) xcvrStatus_->warmIs( false );
   enabled_ = false;
   resetCount_ = static_cast< std::uint8_t >( resetCount_ + 1 );
   if ( resetCount_ < maxConsecutiveResetCount_ ) {
      doCleanup();
      doChangeState( MboCtrlState::reset );
      VTRACE( tr, 1, "Smbus transaction failed: {}", name_ );
      if ( configRt_ && !( status_ && status_->resetStatus() ) ) configRt_->resetIs( true );
      armTimer( resetTimeout_ );
   } else {
      doCleanup();
      doUpdateEventStats();
      doChangeState( MboCtrlState::faulty );
   }
}

void MboCtrlSm::handleResetStatusChange() {
   switch ( ctrlState_ ) {
    case MboCtrlState::reset: {
      if ( status_ && status_->resetStatus() ) {
         armTimer( resetTimeout_ );
         return;
      }
      for ( auto & [ id, page ] : pageContents_->memory() ) page.contentsIs( {} );
      forgetSelectedPages();
      doChangeState( MboCtrlState::initMemory );
      bool const doingInit = doInitMemoryPage();
      VANTREL_ASSERT( doingInit, "doingInit" );
      return;
    }
    case MboCtrlState::newModuleResetDelay:
    case MboCtrlState::checkXcvrReady:
    case MboCtrlState::initMemory:
    case MboCtrlState::diagnostics: return;
    default:
      if ( status_ && status_->resetStatus() ) {
         VTRACE( tr, 1, "{}: spontaneous reset detected", name_ );
         doResetMbo();
      }
   }
}

void MboCtrlSm::gotoOperatingState() {
   doChangeState( MboCtrlState::operating );
   armTimer( statusUpdateTimeout_ );
   if ( pendingInterrupt_ ) handleInterrupt();
   if ( pendingPhyLinkStatusChanged_ ) armTimer( 0.0 );
}

void MboCtrlSm::finishMemoryInit() {
   initialized_ = true;
   doUpdateEventStats();
   doUpdateXcvrStatus();
   doConfigureTxDisable();
   if ( !enabled_ ) {
      enabled_ = true;
      if ( ctrlState_ != MboCtrlState::initMemoryWarm ) enabledCount_ = static_cast< std::uint8_t >( enabledCount_ + 1 );
   }
   xcvrStatus_->idEepromValidIs( true );
   // The families' memory carries no checksums: memory read whole is the
   // verdict the transceiver state is derived from.
   xcvrStatus_->idEepromChecksumValidIs( pageContents_->checksumArea(), true );
   doChangeState( MboCtrlState::initMask );
   setInterruptMasks();
}

void MboCtrlSm::handleTimeout() {
   switch ( ctrlState_ ) {
    case MboCtrlState::newModuleResetDelay:
      if ( configRt_ ) configRt_->resetIs( false );
      armTimer( statusUpdateTimeout_ );
      doChangeState( MboCtrlState::initMemory );
      break;
    case MboCtrlState::checkXcvrReady:
      deviceNotReadyCount_ = static_cast< std::uint8_t >( deviceNotReadyCount_ + 1 );
      if ( deviceNotReadyCount_ < maxDeviceNotReadyCount_ ) {
         doUpdateStatus();
      } else {
         enabled_ = false;
         doCleanup();
         doUpdateEventStats();
         doChangeState( MboCtrlState::faulty );
      }
      break;
    case MboCtrlState::initMemory:
    case MboCtrlState::initMemoryWarm: {
      bool const doingInit = doInitMemoryPage();
      VANTREL_ASSERT( doingInit, "doingInit" );
      break;
    }
    case MboCtrlState::operating:
      doUpdateEventStats();
      doUpdateStatus();
      break;
    case MboCtrlState::readingEeprom: doUpdateStatus(); break;
    case MboCtrlState::reset:
      if ( configRt_ && configRt_->reset() ) {
         configRt_->resetIs( false );
         armTimer( resetTimeout_ );
      } else {
         handleResetStatusChange();
      }
      break;
    default: break;
   }
}

void MboCtrlSm::handleSmbusRequest() {
   if ( !smbusRequest_ ) return;
   auto const st = smbusRequest_->status();
   if ( st != Hardware::UbokRequest::statusSuccess && st != Hardware::UbokRequest::statusFailure ) return;
   bool const ok = st == Hardware::UbokRequest::statusSuccess;
   VTRACE( tr, 8, "{}: request {} in {}", name_, ok ? "done" : "failed", toString( ctrlState_ ) );
   if ( ok ) {
      // The bytes of each read land where it was queued in the read buffer.
      for ( auto const & [ op, pos ] : readOps_ ) {
         auto const & r = smbusRequest_->result( op );
         for ( std::size_t i = 0; i < r.size() && pos + i < readBuffer_.size(); ++i ) readBuffer_[ pos + i ] = r[ i ];
      }
      if ( readRegOp_ && !smbusRequest_->ops().empty() ) {
         auto const & r = smbusRequest_->result( smbusRequest_->ops().size() - 1 );
         if ( !r.empty() ) readRegValue_ = r[ 0 ];
      }
   }
   auto fail = [ this ]( bool traced ) {
      if ( traced ) VTRACE( tr, 1, "  FAIL: Request failed." );
      doResetMbo();
   };
   switch ( ctrlState_ ) {
    case MboCtrlState::checkXcvrReady:
      if ( !ok ) return fail( false );
      doProcessStatus();
      if ( pageContents_->dataNotReady() ) {
         armTimer( statusUpdateTimeout_ );
      } else {
         deviceNotReadyCount_ = 0;
         doChangeState( MboCtrlState::operating );
         xcvrStatus_->warmIs( true );
         armTimer( statusUpdateTimeout_ );
      }
      break;
    case MboCtrlState::initMemory:
    case MboCtrlState::initMemoryWarm:
      if ( !ok ) return fail( true );
      if ( initMemoryPage_.device < 0xFF ) {
         if ( auto p = pageContents_->memoryPage( initMemoryPage_ ) ) {
            p->contentsIs( Pelin::Bytes( readBuffer_.begin(), readBuffer_.begin() + 128 ) );
         }
      }
      if ( !doInitMemoryPage() ) finishMemoryInit();
      break;
    case MboCtrlState::initMask:
      if ( !ok ) return fail( true );
      doChangeState( MboCtrlState::checkXcvrReady );
      armTimer( statusUpdateTimeout_ );
      if ( pendingInterrupt_ ) handleInterrupt();
      break;
    case MboCtrlState::readingDomThresholds:
      if ( !ok ) return fail( true );
      doProcessDomThreshold();
      domThresholdRequested_ = false;
      doChangeState( MboCtrlState::writingPortDisable );
      doWritePortDisable();
      break;
    case MboCtrlState::writingPortDisable:
      if ( !ok ) return fail( false );
      doChangeState( MboCtrlState::processRxLosStatus );
      doProcessLosStatus();
      break;
    case MboCtrlState::processRxLosStatus:
      if ( !ok ) return fail( false );
      gotoOperatingState();
      break;
    case MboCtrlState::operating:
      if ( !ok ) return fail( false );
      if ( pendingInterrupt_ ) handleInterrupt();
      break;
    case MboCtrlState::readingEeprom:
      if ( !ok ) return fail( false );
      doProcessStatus();
      armTimer( doubleReadDelay_ );
      break;
    case MboCtrlState::doubleReadStatus:
      if ( !ok ) return fail( false );
      doProcessStatus();
      if ( domThresholdRequested_ ) {
         doChangeState( MboCtrlState::readingDomThresholds );
         doReadDomThreshold();
      } else {
         doChangeState( MboCtrlState::writingPortDisable );
         doWritePortDisable();
      }
      break;
    default: break;
   }
}

// ---------------------------------------------------------------- register access

void MboCtrlSm::clearRequest() {
   readOps_.clear();
   readRegOp_ = false;
   if ( !smbusRequest_ ) return;
   smbusRequest_->stateIs( Hardware::UbokRequest::completed );
   smbusRequest_->stateIs( Hardware::UbokRequest::idle );
   smbusRequest_->clear();
}

void MboCtrlSm::startRequest() {
   if ( smbusRequest_ ) smbusRequest_->stateIs( Hardware::UbokRequest::started );
}

bool MboCtrlSm::deviceIdOk( std::uint8_t device ) const { return device <= 0x7F; }

void MboCtrlSm::upperPageSelect( Xcvr::MboRegData const & reg, std::uint8_t * writePos ) {
   auto const & f = reg.param();
   if ( f.pageId.lower() ) return;
   VANTREL_ASSERT( f.offset >= Xcvr::MboEepromContents::pageSize(),
                   "an upper-page register offset below the page size: not an upper-page offset" );
   pageContents_->selectedPageIs( f.pageId.device, f.pageId.page );
   std::uint8_t const page = pageContents_->selectedPage( f.pageId.device );
   writeBuffer_[ *writePos ] = page;
   auto const addr = Hardware::ubokAddr( f.pageId.device, Xcvr::MboLayout::pageSelect );
   VTRACE( tr, 9, "WRITE PAGE at {:#x} value {}", addr, page );
   smbusRequest_->makeWriteOp( addr, page );
   *writePos = static_cast< std::uint8_t >( *writePos + 1 );
}

void MboCtrlSm::readMboRegDataArray( Xcvr::MboRegDataArray const & array, std::uint8_t * readPos,
                                     std::uint8_t * writePos ) {
   unsigned pos = *readPos;
   for ( auto const & [ idx, reg ] : array.param() ) {
      if ( ctrlState_ == MboCtrlState::doubleReadStatus && !reg.doubleRead() ) continue;
      upperPageSelect( reg, writePos );
      auto const & f = reg.param();
      std::uint8_t const n = f.bytes();
      VANTREL_ASSERT( pos + n <= readBuffer_.size(), "Data params require more space than readBuffer provides" );
      readOps_.emplace_back( smbusRequest_->makeReadOp( Hardware::ubokAddr( f.pageId.device, f.offset ), n ),
                             static_cast< std::uint8_t >( pos ) );
      pos += n;
   }
   *readPos = static_cast< std::uint8_t >( pos );
}

void MboCtrlSm::writeMboRegDataArray( Xcvr::MboRegDataArray const & array, MboDataArray const & values,
                                      std::uint8_t * writePos ) {
   for ( auto const & [ idx, reg ] : array.param() ) {
      upperPageSelect( reg, writePos );
      auto const & f = reg.param();
      std::uint8_t const v = values.memArray( reg.dataIndex() );
      VANTREL_ASSERT( *writePos < writeBuffer_.size(), "Data Params requires more space than writeBuffer provides" );
      writeBuffer_[ *writePos ] = v;
      smbusRequest_->makeWriteOp( Hardware::ubokAddr( f.pageId.device, f.offset ), v );
      *writePos = static_cast< std::uint8_t >( *writePos + 1 );
   }
}

// The memory read takes a device's upper page without a page select when
// the page model records that page as the one the device shows. Taken over
// from an earlier controller, the devices show whatever page it left them
// on; after a reset, their first page again. Either way the record no
// longer says: it names the lower page (of which no upper page is read), so
// that the first upper page of each device is selected before it is read.
void MboCtrlSm::forgetSelectedPages() {
   if ( !pageContents_ ) return;
   for ( auto const & [ id, page ] : pageContents_->memory() ) {
      pageContents_->selectedPageIs( id.device, Xcvr::MboLayout::lowerPage );
   }
}

bool MboCtrlSm::doInitMemoryPage() {
   initMemoryPage_ = Xcvr::MboPageId{ 0xFF, 0xFF };
   if ( !pageContents_ ) return false;
   auto & mem = pageContents_->memory();
   Xcvr::MboPageId target{ 0xFF, 0xFF };
   bool found = false;
   for ( auto & [ id, page ] : mem ) {
      if ( page.isRead() ) continue;
      if ( id.lower() ) {
         target = id;
         found = true;
         break;
      }
      std::uint8_t const d = id.device;
      auto lower = pageContents_->memoryPage( Xcvr::MboPageId{ d, 0xFF } );
      if ( lower && lower->contents().empty() ) {
         target = Xcvr::MboPageId{ d, 0xFF };
         found = true;
         break;
      }
      std::uint8_t const s = pageContents_->selectedPage( d );
      auto shown = pageContents_->memoryPage( Xcvr::MboPageId{ d, s } );
      if ( shown && shown->contents().empty() ) {
         target = Xcvr::MboPageId{ d, s };
         found = true;
         break;
      }
      // Switch the device to the page; the next call reads it.
      pageContents_->selectedPageIs( d, id.page );
      clearRequest();
      writeBuffer_[ 0 ] = id.page;
      smbusRequest_->makeWriteOp( Hardware::ubokAddr( d, Xcvr::MboLayout::pageSelect ), id.page );
      startRequest();
      return true;
   }
   if ( !found ) return false;
   initMemoryPage_ = target;
   if ( target.device == 0xFF ) return false;
   clearRequest();
   std::uint8_t const offset = target.lower() ? 0 : 128;
   readOps_.emplace_back( smbusRequest_->makeReadOp( Hardware::ubokAddr( target.device, offset ), 128 ), 0 );
   startRequest();
   return true;
}

void MboCtrlSm::setInterruptMasks() {
   auto const & masks = pageContents_->interruptMaskParams();
   if ( !masks.params() ) {
      doChangeState( MboCtrlState::checkXcvrReady );
      armTimer( statusUpdateTimeout_ );
      if ( pendingInterrupt_ ) handleInterrupt();
      return;
   }
   clearRequest();
   MboDataArray values;
   for ( std::uint32_t i = 0; i < masks.params(); ++i ) values.memArrayIs( i, 0xFF );
   std::uint8_t wp = 0;
   writeMboRegDataArray( masks, values, &wp );
   startRequest();
}

void MboCtrlSm::doReadDomThreshold() {
   auto const & th = pageContents_->domThresholdParams();
   if ( !th.params() ) {
      domThresholdRequested_ = false;
      doChangeState( MboCtrlState::writingPortDisable );
      doWritePortDisable();
      return;
   }
   clearRequest();
   std::uint8_t rp = 0, wp = 0;
   readMboRegDataArray( th, &rp, &wp );
   startRequest();
}

// Each transmitter-disable register takes its bytes from the mirror: all of
// them for a register wider than one byte, so that every lane it covers gets
// its own bit.
void MboCtrlSm::doWritePortDisable() {
   clearRequest();
   unsigned p = 0;
   for ( auto const & [ lane, f ] : pageContents_->txDisableParams() ) {
      auto const * page = pageContents_->memoryPage( f.pageId );
      Pelin::Bytes bytes;
      for ( unsigned i = 0; i < f.bytes(); ++i ) {
         std::uint8_t const b = page ? page->byteAt( f.offset + i ) : 0;
         if ( p < writeBuffer_.size() ) writeBuffer_[ p ] = b;
         bytes.push_back( b );
         ++p;
      }
      auto const addr = Hardware::ubokAddr( f.pageId.device, f.offset );
      VTRACE( tr, 9, "WRITE TX DISABLE at {:#x} value {:#x}", addr, bytes.empty() ? 0 : bytes[ 0 ] );
      smbusRequest_->makeWriteOp( addr, bytes );
   }
   startRequest();
   for ( unsigned lane = 0; lane < pageContents_->numLanes(); ++lane ) {
      VANTREL_ASSERT( lane <= 23, channelIdRangeError );
      auto const c = static_cast< Xcvr::ChannelId >( lane );
      if ( pendingTxDisable( c ) ) {
         pendingTxDisable_[ c ] = false;
         handleTxEnable( c, Pelin::String(), 0 );
      }
   }
}

void MboCtrlSm::doWriteRxLosMasks() {
   auto const & masks = pageContents_->rxLosMaskParams();
   if ( !masks.params() ) {
      gotoOperatingState();
      return;
   }
   clearRequest();
   std::uint8_t wp = 0;
   writeMboRegDataArray( masks, rxLos_->mboRegArray(), &wp );
   startRequest();
}

void MboCtrlSm::doReadReg( std::uint8_t deviceId, std::uint8_t offset ) {
   if ( ctrlState_ != MboCtrlState::diagnostics ) return;
   clearRequest();
   if ( !deviceIdOk( deviceId ) ) {
      VTRACE( tr, 0, "{}: doReadReg: {}", name_, deviceIdRangeError );
      return;
   }
   smbusRequest_->makeReadOp8( Hardware::ubokAddr( deviceId, offset ) );
   readRegOp_ = true;
   startRequest();
}

void MboCtrlSm::doWriteReg( std::uint8_t deviceId, std::uint8_t offset, std::uint8_t value ) {
   if ( ctrlState_ != MboCtrlState::diagnostics ) return;
   clearRequest();
   if ( !deviceIdOk( deviceId ) ) {
      VTRACE( tr, 0, "{}: doWriteReg: {}", name_, deviceIdRangeError );
      return;
   }
   smbusRequest_->makeWriteOp( Hardware::ubokAddr( deviceId, offset ), value );
   startRequest();
}

// ---------------------------------------------------------------- status

void MboCtrlSm::doUpdateStatus() {
   switch ( ctrlState_ ) {
    case MboCtrlState::operating:
      doChangeState( MboCtrlState::readingEeprom );
      pendingPhyLinkStatusChanged_ = false;
      break;
    case MboCtrlState::readingEeprom: doChangeState( MboCtrlState::doubleReadStatus ); break;
    case MboCtrlState::checkXcvrReady: break;
    default: return;
   }
   clearRequest();
   std::uint8_t rp = 0, wp = 0;
   readMboRegDataArray( pageContents_->statusParams(), &rp, &wp );
   if ( ctrlState_ != MboCtrlState::doubleReadStatus && ctrlState_ != MboCtrlState::checkXcvrReady &&
        now() - xcvrStatus_->lastDomUpdateTime() >= domReadInterval ) {
      VTRACE( tr, 8, "Creating request to read DOM {}", name_ );
      readMboRegDataArray( pageContents_->domParams(), &rp, &wp );
      domReadRequested_ = true;
      if ( !domThresholdsProcessed_ ) domThresholdRequested_ = true;
   }
   startRequest();
}

void MboCtrlSm::mirrorBytes( Xcvr::MboRegField const & f, std::uint8_t readPos ) {
   auto * page = pageContents_->memoryPage( f.pageId );
   if ( !page ) return;
   unsigned const n = f.bytes();
   unsigned const local = f.offset % 128u;
   Pelin::Bytes b = page->contents();
   if ( b.size() < local + n ) b.resize( std::max< std::size_t >( 128, local + n ), 0 );
   for ( unsigned i = 0; i < n && readPos + i < readBuffer_.size(); ++i ) b[ local + i ] = readBuffer_[ readPos + i ];
   page->contentsIs( b );
}

void MboCtrlSm::doProcessParamData( Xcvr::MboRegDataArray const & array, std::uint8_t readPos ) {
   unsigned pos = readPos;
   for ( auto const & [ idx, reg ] : array.param() ) {
      VANTREL_ASSERT( ctrlState_ != MboCtrlState::doubleReadStatus || reg.doubleRead(),
                      "This data should not be doubleRead." );
      mirrorBytes( reg.param(), static_cast< std::uint8_t >( pos ) );
      pos += reg.param().bytes();
   }
}

void MboCtrlSm::doProcessDomData( std::uint8_t readPos ) {
   doProcessParamData( pageContents_->domParams(), readPos );
   // The module temperature as the page model decodes it, beside the time
   // of the DOM read (the temperature sensor reads both).
   xcvrStatus_->temperatureIs( pageContents_->temperature() );
   xcvrStatus_->lastDomUpdateTimeIs( now() );
}

void MboCtrlSm::doProcessDomThreshold() {
   doProcessParamData( pageContents_->domThresholdParams(), 0 );
   xcvrStatus_->lastDomThresholdsUpdateTimeIs( now() );
   domThresholdsProcessed_ = true;
}

void MboCtrlSm::doProcessStatus() {
   unsigned pos = 0;
   for ( auto const & [ idx, reg ] : pageContents_->statusParams().param() ) {
      if ( ctrlState_ == MboCtrlState::doubleReadStatus && !reg.doubleRead() ) continue;
      mirrorBytes( reg.param(), static_cast< std::uint8_t >( pos ) );
      pos += reg.param().bytes();
   }
   if ( domReadRequested_ ) {
      domReadRequested_ = false;
      doProcessDomData( static_cast< std::uint8_t >( pos ) );
   }
   auto const fault = pageContents_->fault();
   auto const los = pageContents_->rxLos();
   for ( auto const & [ lane, ls ] : laneStatus_ ) {
      Xcvr::LaneFlags flags{};
      flags.txFault = fault.lane( lane );
      flags.rxLos = los.lane( lane );
      ls->flagDataIs( flags );
      ls->txFaultIs( flags.txFault );
      ls->rxLosIs( flags.rxLos );
   }
   rxLos_->mboLaneArrayIs( los );
   if ( tr.enabled( 9 ) ) {
      for ( unsigned l = 0; l < pageContents_->numLanes(); ++l ) {
         auto const lane = static_cast< std::uint8_t >( l );
         VTRACE( tr, 9, "RESULT Lane: {} Amplitude: {} PreEmphasis: {} TxEqualization: {}", l,
                 pageContents_->amplitude( lane ), pageContents_->preEmphasis( lane ),
                 pageContents_->txEqualization( lane ) );
      }
   }
}

void MboCtrlSm::doProcessLosStatus() {
   statusUpdateTimeout_ = rxLos_->value() ? losUpdateTimeout : defaultUpdateTimeout;
   pageContents_->rxLosAlarmsMaskIs( rxLos_->mboLaneArray() );
   doWriteRxLosMasks();
}

void MboCtrlSm::doUpdateEventStats() {
   if ( !xcvrStatus_ ) return;
   Xcvr::XcvrEventStats s;
   s.presence = Xcvr::XcvrPresence::xcvrPresent;
   s.presenceChanges = enabledCount_;
   s.lastPresenceChange = xcvrStatus_->xcvrStats().lastPresenceChange;
   s.resetCount = xcvrStatus_->xcvrStats().resetCount + xcvrResetCount_;
   s.lastReset = lastXcvrReset_;
   s.interruptCount = interruptCount_;
   s.lastInterrupt = lastInterrupt_;
   s.badEepromChecksumEvents = badEepromChecksumEvents_;
   s.lastBadEepromChecksumEvent = lastBadEepromChecksumEvent_;
   xcvrStatus_->xcvrStatsIs( s );
   xcvrResetCount_ = 0;
}

void MboCtrlSm::doUpdateXcvrStatus() {
   if ( ctrlState_ != MboCtrlState::initMemory ) return;
   VTRACE( tr, 5, "Updating- xcvr present." );
   xcvrStatus_->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   xcvrStatus_->presenceChangesInc();
   xcvrStatus_->lastPresenceChangeIs( now() );
   xcvrStatus_->generationIdInc();
}

// ---------------------------------------------------------------- registration

namespace {

// Arguments arrive from operators and test tools: refuse what does not fit.
std::uint8_t u8Arg( Vyr::Args const & a, std::size_t i, char const * what, std::int64_t hi = 255 ) {
   if ( i >= a.size() ) throw Vyr::Args::ArgError( std::string( what ) + " missing" );
   std::int64_t const v = a.integer( i );
   if ( v < 0 || v > hi ) {
      throw Vyr::Args::ArgError( std::string( what ) + " " + std::to_string( v ) + " is outside 0-" +
                                 std::to_string( hi ) );
   }
   return static_cast< std::uint8_t >( v );
}

// A client puts the controller in diagnostics (or disabled) and reads and
// writes module registers there.
Vyr::TypeRegistrar< MboCtrlSm > mboCtrlSmType( "Moduvar::MboCtrlSm" );
[[maybe_unused]] bool const mboCtrlSmOps =
   ( mboCtrlSmType
        .op( "doChangeState", { Vyr::param< std::uint8_t >( "state" ) },
             []( MboCtrlSm & m, Vyr::Args const & a ) {
                m.doChangeState( static_cast< MboCtrlState >(
                   u8Arg( a, 0, "state", static_cast< std::int64_t >( MboCtrlState::faulty ) ) ) );
                return Vyr::Value( std::string( toString( m.ctrlState() ) ) );
             } )
        .op( "doReadReg", { Vyr::param< std::uint8_t >( "deviceId" ), Vyr::param< std::uint8_t >( "offset" ) },
             []( MboCtrlSm & m, Vyr::Args const & a ) {
                m.doReadReg( u8Arg( a, 0, "deviceId" ), u8Arg( a, 1, "offset" ) );
             } )
        .op( "doWriteReg",
             { Vyr::param< std::uint8_t >( "deviceId" ), Vyr::param< std::uint8_t >( "offset" ),
               Vyr::param< std::uint8_t >( "value" ) },
             []( MboCtrlSm & m, Vyr::Args const & a ) {
                m.doWriteReg( u8Arg( a, 0, "deviceId" ), u8Arg( a, 1, "offset" ), u8Arg( a, 2, "value" ) );
             } )
        .op( "readRegValue",
             []( MboCtrlSm & m, Vyr::Args const & ) { return Vyr::Value( std::int64_t( m.readRegValue() ) ); } ),
     true );

} // namespace

} // namespace Moduvar
