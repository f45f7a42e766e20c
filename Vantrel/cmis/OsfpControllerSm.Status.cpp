// The status the CMIS slot controller publishes itself: the module-wide
// part and, per lane, the data path.
#include "Vantrel/cmis/OsfpControllerSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <algorithm>
#include <cmath>

namespace Moduvar {

// ---------------------------------------------------------------- published status
// What the controller publishes about its module besides the machines' own
// findings: clearing the status when a module goes, the event statistics and
// their reload, the power check and the low-power signal.

namespace {

std::uint8_t clampToU8( std::uint32_t v ) {
   return static_cast< std::uint8_t >( std::min< std::uint32_t >( v, 255 ) );
}

} // namespace

// ---------------------------------------------------------------- clearing

void OsfpCtrlSm::clearXcvrStatus() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   // The raw contents object stays (the SMBus service splices into it); only
   // its pages go. The decoded contents start afresh.
   if ( auto const raw = st->rawEeprom() ) raw->memoryDelAll();
   st->eepromContentsDel();
   st->eepromContentsIs( st->name() );
   Xcvr::clearCmisStatus( *st );
}

// ---------------------------------------------------------------- statistics

void OsfpCtrlSm::updateXcvrEventStats() {
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   Xcvr::XcvrEventStats s;
   s.presence = st->presence();
   s.presenceChanges = st->presenceChanges();
   s.lastPresenceChange = st->lastPresenceChange();
   s.resetCount = faultCount_;
   s.lastReset = lastReset_;
   s.interruptCount = interruptCount_;
   s.lastInterrupt = lastInterrupt_;
   s.badEepromChecksumEvents = badEepromChecksumEvents_;
   s.lastBadEepromChecksumEvent = lastBadEepromChecksumEvent_;
   s.smbusFailCount = smbusFailCount_;
   s.lastSmbusFail = lastSmbusFail_;
   st->xcvrStatsIs( s );
}

void OsfpCtrlSm::resynchronizeXcvrStats() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   Xcvr::XcvrEventStats const & s = st->xcvrStats();
   // The published counts are wider than the controller's: a count beyond
   // 255 stays at 255 rather than wrapping to a small, misleading number
   // (and, for the fault budget, a fresh one).
   faultCount_ = clampToU8( s.resetCount );
   lastReset_ = s.lastReset;
   interruptCount_ = clampToU8( s.interruptCount );
   lastInterrupt_ = s.lastInterrupt;
   badEepromChecksumEvents_ = s.badEepromChecksumEvents;
   lastBadEepromChecksumEvent_ = s.lastBadEepromChecksumEvent;
   smbusFailCount_ = s.smbusFailCount;
   lastSmbusFail_ = s.lastSmbusFail;
}

// ---------------------------------------------------------------- power

bool OsfpCtrlSm::isValidPwr() const {
   auto const cfg = xcvrConfig();
   auto const st = xcvrStatus();
   VANTREL_ASSERT( cfg, "xcvrConfig()" );
   VANTREL_ASSERT( st, "xcvrStatus()" );
   double const allotted = cfg->allottedPowerW();
   double const module = st->powerCharacteristic();
   if ( std::isnan( allotted ) || std::isnan( module ) ) return false;
   return allotted >= module;
}

int OsfpCtrlSm::lowPwrS() {
   auto const & helper = lowPowerHelperIs();
   auto const decoded = parsedEeprom();
   auto const s = status();
   std::uint8_t const global = writeShadow_ ? writeShadow_->globalControl() : 0;
   return helper->lowPwrS( decoded ? decoded->identifier() : 0, decoded ? decoded->versionId() : 0,
                           global, s && s->lowPowerStatus() );
}

std::uint8_t OsfpCtrlSm::getDesiredApplyDataPathInit() const {
   auto const st = xcvrStatus();
   std::uint32_t const n = st ? st->capabilities().maxChannels : 0;
   switch ( n ) {
    case 2: return 0x03;
    case 4: return 0x0F;
    case 8: return 0xFF;
    default: break;
   }
   VTRACE( moduvarSmTrace(), 7, "{} has maxChannels set as: {}", name(), n );
   // One bit per lane the module has, as far as a byte reaches.
   return n >= 8 ? 0xFF : static_cast< std::uint8_t >( ( 1u << n ) - 1 );
}

void OsfpCtrlSm::traceLaneCountCut( std::uint32_t lanes ) {
   if ( laneCountCutTraced() ) return;
   laneCountCutTracedIs( true );
   VTRACE( moduvarSmTrace(), 0, "{} module gives {} lanes, beyond the lane range; lanes {} and up "
           "not published", name(), lanes, Xcvr::cmisMaxChannels );
}

// ---------------------------------------------------------------- data path
// What the controller publishes per lane about the data path: the data-path
// state of each host lane, the active application and its configuration
// outcome, and the mapping of host lanes to media channels; and the
// transmitter-disable lane mask of the lane configuration.
//
// The lane counts come from what the module advertised. A module that
// claims more lanes than the published lane numbers can hold gets nothing
// published for them: its data is unsupported, not a reason to stop.

namespace {

// The configuration status nibbles of page 11h (bytes 202-205, lane 0 in the
// low nibble of byte 202). The decoded contents do not carry them.
constexpr std::uint8_t configStatusPage = 0x11;
constexpr std::uint8_t configStatusOffset = 202;
// Line-system modules are the only ones whose applications may leave lanes
// unused (Xcvr::MediaType::mediaTypeFragmented, not yet in the decoder's list).
constexpr std::uint8_t mediaTypeFragmentable = 128;

std::uint8_t configStatusCode( Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
                               Xcvr::CmisLane lane ) {
   if ( !raw ) return 0;
   Xcvr::CmisBaseRegisterParser const regs( raw );
   auto const b = regs.reg8( 0, configStatusPage,
                             static_cast< std::uint8_t >( configStatusOffset + lane / 2 ) );
   if ( !b ) return 0;
   return lane % 2 ? *b >> 4 : *b & 0x0f;
}

std::uint8_t laneAppCode( Xcvr::CmisWriteEepromShadow const * shadow, std::uint32_t lanes ) {
   Pelin::Bytes const none;
   auto const set = Xcvr::cmisControlSetFactory( shadow ? shadow->activeControlSet() : none, lanes );
   return set->laneApSelDecoded( 0 ).appCode;
}

} // namespace

void OsfpCtrlSm::dataPathStateParse(
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & eepromParser ) {
   CmisSmTrace t( "void Moduvar::OsfpCtrlSm::dataPathStateParse(const "
                  "Vyr::Ptr<Xcvr::CmisBaseEepromParser>&)",
                  this, 5 );
   VANTREL_ASSERT( eepromParser, "eepromParser" );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   // Only the states were read: the rest of the page is decoded by its own
   // readers.
   eepromParser->parseDataPathStates();
   auto const & decoded = eepromParser->decoded();
   // Nothing to publish while the decoded states and the published ones
   // stay as they were (a lane count beyond the ids is traced each time).
   std::uint32_t const lanes = st->capabilities().maxChannels;
   dataPathStateGuard_.watch( 0, decoded.ptr(), { Xcvr::CmisDecodedEepromContents::Attr::dataPathState } );
   dataPathStateGuard_.watch( 1, st.ptr(), { Xcvr::CmisStatus::Attr::dataPathState } );
   if ( decoded && lanes <= Xcvr::cmisMaxChannels && !dataPathStateGuard_.mustRun( lanes ) ) return;
   // The bound is read on every pass: a watcher of dataPathState may change
   // the capabilities under us (and the states are published again at the
   // next pass, the bound being another).
   for ( std::uint32_t n = 0; n < st->capabilities().maxChannels; ++n ) {
      if ( n >= Xcvr::cmisMaxChannels ) {
         traceLaneCountCut( st->capabilities().maxChannels );
         break;
      }
      auto const lane = static_cast< Xcvr::LaneId >( n );
      std::uint8_t const code = decoded ? decoded->dataPathState( lane ).value_or( 0 ) : 0;
      st->dataPathStateIs( lane, Xcvr::valueToDataPathState( code ) );
   }
   dataPathStateGuard_.ranWith( lanes );
}

void OsfpCtrlSm::populateApplicationStatus(
   Vyr::Ptr< Xcvr::CmisControlSet > const & controlSet ) {
   CmisSmTrace t( "void Moduvar::OsfpCtrlSm::populateApplicationStatus(const "
                  "Vyr::Ptr<Xcvr::CmisControlSet>&)",
                  name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   auto const app = st->applicationStatus();
   VANTREL_ASSERT( app, "applicationStatus" );
   VANTREL_ASSERT( controlSet, "controlSet" );
   std::uint32_t const lanes = st->capabilities().maxChannels;
   if ( lanes > Xcvr::cmisMaxControlSetLanes ) {
      // A control set has eight lanes; a wider module is data we cannot
      // represent. Nothing is published rather than a partial picture.
      VTRACE( moduvarSmTrace(), 0, "{} maxChannels {} beyond the {} lanes of a control set; "
              "application status not published", name(), lanes,
              Xcvr::cmisMaxControlSetLanes );
      return;
   }
   bool rejected = false;
   std::uint32_t undefined = 0;
   auto const raw = rawEeprom();
   for ( std::uint32_t n = 0; n < lanes; ++n ) {
      auto const lane = static_cast< Xcvr::CmisLane >( n );
      app->activeApplicationIs( lane, controlSet->laneApSelDecoded( lane ) );
      std::uint8_t const code = configStatusCode( raw, lane );
      app->configErrorCodesIs( lane, Xcvr::valueToConfigErrorCode( code ) );
      // 1 is success; every higher code (rejections, in progress) is not.
      if ( code > 1 ) rejected = true;
      if ( code == 0 ) ++undefined;
   }
   // The slot's verdict: rejected (1, 2), nothing defined yet (0, 0), or
   // configured (0, 1).
   std::uint8_t state = 0;
   std::uint8_t reason = 1;
   if ( rejected ) {
      state = 1;
      reason = 2;
   } else if ( undefined == lanes ) {
      reason = 0;
   }
   app->configStateIs( state );
   app->configStateReasonIs( reason );
   app->configStateUpdatesIs( app->configStateUpdates() + 1 );
   doUpdateConfigState( rejected, static_cast< std::uint8_t >( std::min< std::uint32_t >( undefined, 255 ) ),
                        static_cast< std::uint8_t >( std::min< std::uint32_t >( lanes, 255 ) ) );
}

void OsfpCtrlSm::doUpdateConfigState( bool configError, std::uint8_t first, std::uint8_t second ) {
   auto const es = cmisErrorStatus();
   if ( !es || !es->configState() ) return;
   auto const & cs = es->configState();
   if ( configError ) cs->doUpdate( 1, 2 );
   else if ( first != second ) cs->doUpdate( 0, 1 );
   else cs->doUpdate( 0, 0 );
}

bool OsfpCtrlSm::isFragmentedApp() const {
   CmisSmTrace t( "bool Moduvar::OsfpCtrlSm::isFragmentedApp() const", name(), 5 );
   auto const st = xcvrStatus();
   if ( !st || st->cmisMediaType() != mediaTypeFragmentable ) return false;
   std::uint32_t const lanes = st->capabilities().maxChannels;
   std::uint8_t const code = laneAppCode( writeShadow_.ptr(), lanes );
   if ( code == 0 ) return false;
   auto const decoded = parsedEeprom();
   Xcvr::CmisApplication const app =
      decoded ? decoded->application( code ).value_or( Xcvr::CmisApplication{} )
              : Xcvr::CmisApplication{};
   // Part of the module's lanes: fewer host lanes than the module has.
   return app.hostLaneCount != 0 && app.hostLaneCount < lanes;
}

Xcvr::LaneMapping::Ptr OsfpCtrlSm::updateXcvrStatusLaneMapping() {
   CmisSmTrace t( "Xcvr::LaneMapping::Ptr Moduvar::OsfpCtrlSm::updateXcvrStatusLaneMapping()",
                  name(), 5 );
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   auto const mapping = st->laneMapping();
   VANTREL_ASSERT( mapping, "xcvrStatus()->laneMapping()" );
   std::uint32_t const maxHostLanes = st->capabilities().maxChannels;
   if ( isFragmentedApp() ) {
      std::uint8_t const code = laneAppCode( writeShadow_.ptr(), maxHostLanes );
      auto const decoded = parsedEeprom();
      Xcvr::CmisApplication const currentApp =
         decoded ? decoded->application( code ).value_or( Xcvr::CmisApplication{} )
                 : Xcvr::CmisApplication{};
      std::uint32_t const h = currentApp.hostLaneCount;
      std::uint32_t const m = currentApp.mediaLaneCount;
      Xcvr::LaneMapping::populateLaneMapping( *mapping, h, m );
      VTRACE( moduvarSmTrace(), 7,
              "{} updated fragmented lane mapping using numHostLanes: {}, numMediaLanes: {}",
              name(), h, m );
      VANTREL_ASSERT( mapping->laneToChannels() == currentApp.hostLaneCount,
                      "xcvrStatus()->laneMapping()->laneToChannels() == "
                      "currentApp.hostLaneCount()" );
      return mapping;
   }
   std::uint32_t const m = st->capabilities().lineSideChannels;
   bool const ok = Xcvr::LaneMapping::populateLaneMapping( *mapping, maxHostLanes, m );
   VTRACE( moduvarSmTrace(), 7,
           "{} updated lane mapping using numHostLanes: {}, numMediaLanes: {}", name(),
           maxHostLanes, m );
   // A lane count the mapping cannot hold leaves it empty (unsupported
   // module data), which is not the broken invariant the check is for.
   VANTREL_ASSERT( !ok || mapping->laneToChannels() == maxHostLanes,
                   "xcvrStatus()->laneMapping()->laneToChannels() == maxHostLanes" );
   return mapping;
}

std::uint8_t OsfpCtrlSm::getHostLaneDisableMap() const {
   auto const st = xcvrStatus();
   std::uint32_t const lanes = st ? st->capabilities().maxChannels : 0;
   std::uint8_t map = 0;
   // A byte holds eight lanes: any beyond cannot be disabled through it.
   for ( std::uint32_t n = 0; n < lanes && n < 8; ++n ) {
      auto const lcsm = laneConfigSm( static_cast< Xcvr::LaneId >( n ) );
      VANTREL_ASSERT( lcsm, "lcsm" );
      auto const & lc = lcsm->laneConfig();
      VANTREL_ASSERT( lc, "lc" );
      if ( !lc->txEnable() && lcsm->xcvrLane() < 8 ) {
         map = static_cast< std::uint8_t >( map | ( 1u << lcsm->xcvrLane() ) );
      }
   }
   return map;
}

Vyr::Ptr< Xcvr::LaneMapping > OsfpCtrlSm::mapping() const {
   auto const st = xcvrStatus();
   return st ? st->laneMapping() : Vyr::Ptr< Xcvr::LaneMapping >();
}

Vyr::Ptr< Xcvr::LaneMapping > OsfpCtrlSm::mappingIs() {
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   return st->laneMappingIs();
}

void OsfpCtrlSm::mappingDel() {
   if ( auto const st = xcvrStatus() ) st->laneMappingDel();
}

} // namespace Moduvar
