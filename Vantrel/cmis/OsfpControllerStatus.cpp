// What the CMIS slot controller publishes about its module besides the
// machines' own findings: clearing the status when a module goes, the event
// statistics and their reload, the power check and the low-power signal.
#include "Vantrel/cmis/OsfpControllerSm.h"

#include "Vantrel/agent/XcvrAssert.h"

#include <cmath>
#include <limits>

namespace Moduvar {

namespace {

// Lower-memory bytes the low-power signal is computed from.
constexpr std::uint8_t identifierByte = 0;
constexpr std::uint8_t revisionByte = 1;

std::uint8_t lowerByte( Xcvr::CmisRawEepromContents const & raw, std::uint8_t offset ) {
   auto const lower = raw.memory( Xcvr::CmisBankAndPage::lowerMemory() );
   return lower && offset < lower->size() ? ( *lower )[ offset ] : 0;
}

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
   if ( rawEeprom_ ) rawEeprom_->memoryDelAll();
   parsedEeprom_ = Vyr::make< Xcvr::CmisDecodedEepromContents >( st->name() );
   st->unresponsiveToSmbusIs( false );

   st->vendorInfoIs( Xcvr::VendorInfo() );
   st->capabilitiesIs( Xcvr::Capabilities() );
   st->powerCharacteristicIs( -std::numeric_limits< double >::infinity() );

   st->cmisMediaTypeIs( 0 );
   st->mediaTypeIs( "" );
   st->idEepromChecksumValidDelAll();
   // What the module reported of itself belongs to that module.
   st->flatMemoryIs( false );
   st->cmisModuleClassIs( 0 );

   st->defaultCmisTuningParamValueDelAll();
   st->xcvrPerfMonStatusIs( Vyr::Ptr< Xcvr::XcvrPerfMonStatus >() );

   st->faultyIs( false );
   st->xcvrSlotPowerIgnoredIs( false );
   st->defaultRxAutoSquelchDelAll();
   st->currentRxAutoSquelchDelAll();

   for ( auto const & [ lane, ls ] : st->laneStatusMap() ) {
      if ( !ls ) continue;
      ls->txFaultIs( false );
      ls->rxLosIs( false );
   }

   st->adapterPresentIs( false );
   st->inAdapterIs( false );
   st->qsfpSwizzleRemovalPendingIs( false );
   st->qsfpStatusIs( Vyr::Ptr< Xcvr::QsfpNewStatus >() );
   st->sfpStatusIs( Vyr::Ptr< Xcvr::SfpNewStatus >() );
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

Vyr::Ptr< CmisLowPowerSignal > const & OsfpCtrlSm::lowPowerHelperIs() {
   if ( !lowPowerHelper_ ) lowPowerHelper_ = CmisLowPowerSignal::CmisLowPowerSignalIs();
   return lowPowerHelper_;
}

Vyr::Ptr< CmisLowPowerSignal > OsfpCtrlSm::lowPowerHelperDel() {
   Vyr::Ptr< CmisLowPowerSignal > h = std::move( lowPowerHelper_ );
   lowPowerHelper_ = nullptr;
   return h;
}

int OsfpCtrlSm::lowPwrS() {
   auto const & helper = lowPowerHelperIs();
   auto const raw = rawEeprom();
   auto const s = status();
   std::uint8_t const global = writeShadow_ ? writeShadow_->globalControl() : 0;
   return helper->lowPwrS( lowerByte( *raw, identifierByte ), lowerByte( *raw, revisionByte ),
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

// ---------------------------------------------------------------- CmisLowPowerSignal

Vyr::Ptr< CmisLowPowerSignal > CmisLowPowerSignal::CmisLowPowerSignalIs() {
   auto s = Vyr::make< CmisLowPowerSignal >();
   s->hasNotificationActiveIs( true );
   return s;
}

Vyr::Ptr< CmisLowPowerSignal > cmisLowPowerSignalFactory() {
   return CmisLowPowerSignal::CmisLowPowerSignalIs();
}

int CmisLowPowerSignal::lowPwrS( std::uint8_t identifier, std::uint8_t cmisVersion,
                                 std::uint8_t globalControl, bool pin ) const {
   bool const sw = globalControl & lowPwrRequestSw;
   if ( cmisVersion >= 0x40 ) return sw || ( ( globalControl & lowPwrAllowRequestHw ) && pin );
   // Before 4.0 the pin's part depends on the form factor: QSFP-DD modules
   // follow the software request only. Other identifiers and revisions are
   // read as the OSFP rule, the one that honours both requests.
   if ( identifier == 0x18 ) return sw;
   return sw || pin;
}

} // namespace Moduvar
