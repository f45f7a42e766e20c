#include "Vantrel/cmis/OsfpEepromStatusHelper.h"

#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/OsfpEepromReadSm.h"
#include "Vantrel/cmis/OsfpEnhancedDomHelper.h"
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/lanemgr/XcvrLaneConfigSm.h"

#include <algorithm>
#include <charconv>

namespace Moduvar {

namespace {

using Xcvr::MediaType;

std::uint8_t u8( MediaType t ) { return static_cast< std::uint8_t >( t ); }

bool bit( std::uint32_t word, unsigned n ) { return ( word >> n ) & 1u; }

Xcvr::XcvrThresholdSet thresholdSet( Xcvr::CmisThresholdSet const & s ) {
   return { s.highAlarm, s.lowAlarm, s.highWarn, s.lowWarn };
}

// Media types whose media channels are what the module's first application
// says, not a fixed number of the type.
bool lineSideFromFirstApplication( MediaType t ) {
   switch ( static_cast< std::uint8_t >( t ) ) {
    case 0: case 4: case 5: case 6: case 8: case 10: case 11: case 13: case 15: return true;
    default: return false;
   }
}

// CMIS revision as lower byte 1 carries it.
constexpr std::uint8_t revision4 = 0x3F;  // above: 4.0 or later
constexpr std::uint8_t revision5 = 0x4F;  // above: 5.0 or later

// Coherent FEC-degrade monitors, page 42h byte 136.
constexpr std::uint8_t fecDegradePage = 0x42;
constexpr std::uint8_t fecDegradeOffset = 136;

// Toggles read once per process.
bool toggleOnce( char const * name, std::optional< bool > & cache ) {
   if ( !cache ) cache = Xcvr::getToggleState( name, "Xcvr.json", true );
   return *cache;
}
std::optional< bool > cdbFeaturesToggle;
std::optional< bool > coherentFecDegradeToggle;

} // namespace

std::uint8_t decodeCdbMaxEplPages( std::uint8_t code ) {
   static constexpr std::uint8_t pages[] = { 0, 1, 2, 3, 4, 8, 12, 16 };
   return code < std::size( pages ) ? pages[ code ] : 0;
}

OsfpEepromStatusHelper::OsfpEepromStatusHelper(
   Pelin::String const & name, Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded,
   Vyr::Ptr< CmisEepromManager > const & eepromManager )
      : name_( name ), ocsd_( ocsd ), ctrlSm_( ctrlSm ), decoded_( decoded ),
        eepromManager_( eepromManager ) {
   VANTREL_ASSERT( ocsd_, "ocsd()" );
}

// Missing decoded contents read as an empty module, never as a crash.
Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & OsfpEepromStatusHelper::decoded() const {
   if ( !decoded_ ) decoded_ = Xcvr::cmisDecodedEepromContentsFactory( name_ );
   return decoded_;
}

OsfpEepromStatusHelper OsfpEepromStatusHelper::of( OsfpEepromReadSm const & sm ) {
   return OsfpEepromStatusHelper( sm.name(), sm.ocsd(), sm.ctrlSm(), sm.localParsedEeprom(),
                                  sm.eepromManager() );
}

Vyr::Ptr< Xcvr::CmisStatus > OsfpEepromStatusHelper::xcvrStatus() const {
   auto const st = ocsd_->xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   return st;
}

Vyr::Ptr< Xcvr::CmisConfig const > OsfpEepromStatusHelper::xcvrConfig() const {
   return ocsd_->xcvrConfig();
}

std::string OsfpEepromStatusHelper::firstIntfName() const {
   auto const cfg = xcvrConfig();
   return cfg ? cfg->intfName( 0 ).value_or( std::string() ) : std::string();
}

// ---------------------------------------------------------------- media type

bool OsfpEepromStatusHelper::isSupportedMediaType( Xcvr::CmisStatus const & st, MediaType t ) {
   bool const sfpDdType = t == MediaType::mediaTypeSfpDdOptical ||
                          t == MediaType::mediaTypeSfpDdCopper;
   switch ( st.maxChannels() ) {
    case 2:
      // Two-lane cages take two-lane modules only.
      return t == MediaType::mediaTypeUnknown || sfpDdType;
    case 4:
      return !sfpDdType && t != MediaType::mediaType800gCopper &&
             t != MediaType::mediaType800gOptical && t != MediaType::mediaType2x400gDr4;
    default:
      return !sfpDdType;
   }
}

MediaType OsfpEepromStatusHelper::overrideMediaTypeValue( std::string const & o ) {
   if ( o.empty() ) return MediaType::mediaTypeUnknown;
   unsigned v = 0;
   auto const [ end, ec ] = std::from_chars( o.data(), o.data() + o.size(), v );
   if ( ec == std::errc() && end == o.data() + o.size() ) {
      auto const t = static_cast< MediaType >( v );
      return v < 256 && !toString( t ).empty() ? t : MediaType::mediaTypeUnknown;
   }
   for ( auto const & [ value, n ] : Vyr::enumInfo< MediaType >().values ) {
      if ( n == o ) return static_cast< MediaType >( value );
   }
   return MediaType::mediaTypeUnknown;
}

MediaType OsfpEepromStatusHelper::detectMediaType() const {
   CmisSmTrace t( "Xcvr::MediaType Moduvar::OsfpEepromStatusHelper::detectMediaType() const",
                  name_, 5 );
   auto const st = xcvrStatus();
   MediaType m = MediaType::mediaTypeUnknown;
   if ( eepromManager_ && eepromManager_->eepromParser() ) {
      m = eepromManager_->eepromParser()->computeMediaType();
   }
   if ( m == MediaType::mediaTypeUnknown || !isSupportedMediaType( *st, m ) ) {
      bool const copper = decoded()->copper();
      switch ( decoded()->identifier() ) {
       case Xcvr::sffIdQsfpCmis:
         m = copper ? MediaType::mediaTypeQsfpCmisCopper : MediaType::mediaTypeQsfpCmisOptical;
         break;
       case Xcvr::sffIdDsfp:
       case Xcvr::sffIdSfpDd:
         m = copper ? MediaType::mediaTypeSfpDdCopper : MediaType::mediaTypeSfpDdOptical;
         break;
       case Xcvr::sffIdOsfp:
       case Xcvr::sffIdQsfpDd: {
         bool c800 = false;
         bool o800 = false;
         for ( auto const & [ code, app ] : decoded()->applicationMap() ) {
            auto const host = app.hostElectricalEntry();
            c800 = c800 || host.is800gCopperHostElectricalEntry();
            o800 = o800 || host.is800gC2MHostElectricalEntry();
         }
         if ( copper ) m = c800 ? MediaType::mediaType800gCopper : MediaType::mediaTypeCopper;
         else m = o800 ? MediaType::mediaType800gOptical : MediaType::mediaTypeOptical;
         break;
       }
       default: m = MediaType::mediaTypeUnknown; break;
      }
   }
   return isSupportedMediaType( *st, m ) ? m : MediaType::mediaTypeUnknown;
}

void OsfpEepromStatusHelper::updateXcvrStatusMediaType() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::updateXcvrStatusMediaType()", name_,
                  5 );
   auto const st = xcvrStatus();
   MediaType const d = detectMediaType();
   st->detectedMediaTypeIs( u8( d ) );
   MediaType const o = overrideMediaTypeValue( st->overrideMediaType() );
   MediaType const eff = o != MediaType::mediaTypeUnknown ? o : d;
   st->cmisMediaTypeIs( u8( eff ) );
   st->mediaTypeIs( st->overrideMediaType().empty() ? std::string( toString( eff ) )
                                                   : st->overrideMediaType() );
   // What the module is, not what the command line calls it, decides the
   // optical kind.
   if ( Xcvr::isOpticalMediaType( d ) ) st->opticalDetectIs( Xcvr::isCoherentMediaType( d ) ? 2 : 1 );
}

std::uint32_t OsfpEepromStatusHelper::statusKindLanes() const {
   if ( decoded()->identifier() == Xcvr::sffIdQsfpCmis ) {
      auto const fake = Vyr::make< Xcvr::QsfpCmisStatus >( "fakeQsfpCmis" );
      return fake->maxChannels();
   }
   return xcvrStatus()->maxChannels();
}

void OsfpEepromStatusHelper::setupCapabilities() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::setupCapabilities()", name_, 5 );
   auto const st = xcvrStatus();
   Xcvr::Capabilities cap = st->capabilities();
   std::uint32_t const laneCount = statusKindLanes();
   auto const type = static_cast< MediaType >( st->cmisMediaType() );
   std::uint32_t n = 0;
   if ( lineSideFromFirstApplication( type ) ) {
      auto const first = decoded()->firstApplication();
      n = first ? first->numberOfMediaLanes() : 0;
   } else {
      n = Xcvr::mediaTypeLineSideChannels( type );
   }
   if ( n >= 1 && n <= laneCount ) {
      cap.lineSideChannels = n;
   } else {
      cap.lineSideChannels = laneCount;
      VTRACE( moduvarSmTrace(), 7, "{} setting lineSideChannels to default value {}", name_,
              laneCount );
   }
   cap.maxChannels = laneCount;
   st->capabilitiesIs( cap );
   // A module read anew: a lane count cut is traced again.
   if ( ctrlSm_ ) ctrlSm_->laneCountCutTracedIs( false );
}

// ---------------------------------------------------------------- lanes

void OsfpEepromStatusHelper::setupLaneAndChannelMapping() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::setupLaneAndChannelMapping()", name_,
                  5 );
   VANTREL_ASSERT( ctrlSm_, "ctrlSm()" );
   auto const st = xcvrStatus();
   Xcvr::Capabilities const cap = st->capabilities();
   std::uint32_t const h = cap.maxChannels;
   std::uint32_t m = cap.lineSideChannels;
   VTRACE( moduvarSmTrace(), 7, "{} in setupLaneAndChannelMapping numHostLanes: {}, "
           "numMediaLanes: {}", name_, h, m );
   if ( h < m ) {
      VTRACE( moduvarSmTrace(), 0, "{} number of host lanes was less than number of media "
              "lanes. Continuing with best-effort operation.", name_ );
      m = h;
   }
   auto const mapping = ctrlSm_->mappingIs();
   Xcvr::LaneMapping::populateLaneMapping( *mapping, h, m );
   VANTREL_ASSERT( ctrlSm_->mapping()->txChannelToLanes(),
                   "ctrlSm()->mapping()->txChannelToLanes()" );
   VANTREL_ASSERT( ctrlSm_->mapping()->rxChannelToLanes(),
                   "ctrlSm()->mapping()->rxChannelToLanes()" );
   VANTREL_ASSERT( ctrlSm_->mapping()->laneToChannels(),
                   "ctrlSm()->mapping()->laneToChannels()" );
   VANTREL_ASSERT( ctrlSm_->mapping()->laneToChannels() == cap.maxChannels,
                   "ctrlSm()->mapping()->laneToChannels() == cap.maxChannels()" );
}

void OsfpEepromStatusHelper::setupLaneConfigSms() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::setupLaneConfigSms()", name_, 5 );
   VANTREL_ASSERT( ctrlSm_, "ctrlSm()" );
   auto const st = xcvrStatus();
   auto const dir = ocsd_->xcvrLaneConfigDir();
   auto const slot = ocsd_->status();
   VANTREL_ASSERT( dir && slot, "xcvrLaneConfigDir() && status()" );
   auto const xLaneConfig = dir->xcvrLaneConfigIs( slot->name() );
   VANTREL_ASSERT( xLaneConfig, "xLaneConfig" );
   auto const mapping = ctrlSm_->mapping();
   VANTREL_ASSERT( mapping && mapping->laneToChannels(), "laneToChannels" );
   auto const callback = ctrlSm_->laneConfigCallbackIs();
   // The lane entries come from the lane configuration the slot is handed: a
   // lane the status has no lane status for gets no reactor.
   for ( auto const & [ lane, lc ] : xLaneConfig->laneConfigMap() ) {
      if ( !st->laneStatus( std::to_string( lane ) ) ) {
         VTRACE( moduvarSmTrace(), 0, "{} lane configuration entry {} refused: the status has "
                 "no lane {} ({} lane statuses)", name_, unsigned( lane ), unsigned( lane ),
                 st->laneStatusMap().size() );
         continue;
      }
      Xcvr::ChannelId const channel = mapping->laneToChannel( lane ).value_or( 0 );
      // A reactor made for another module (one swapped in without the cage
      // reading empty) carries that module's channel: this module gets its
      // own.
      if ( auto const old = ctrlSm_->laneConfigSm( lane ) ) {
         if ( old->channelId() != channel || old->laneConfig() != lc ||
              old->xcvrSlot() != st->name() || old->callback() != callback ) {
            VTRACE( moduvarSmTrace(), 1, "{} lane {} reactor of channel {} rebuilt for channel {}",
                    name_, lane, old->channelId(), channel );
            ctrlSm_->laneConfigSmDel( lane );
         }
      }
      ctrlSm_->laneConfigSmIs( channel, lc, st->name(), lane, callback );
   }
   if ( ctrlSm_->laneConfigSmCount() != st->laneStatusMap().size() ) {
      VTRACE( moduvarSmTrace(), 0, "{} {} lane reactors for {} lane statuses: the lanes without "
              "a lane configuration entry are not watched", name_, ctrlSm_->laneConfigSmCount(),
              st->laneStatusMap().size() );
   }
}

// ---------------------------------------------------------------- status

void OsfpEepromStatusHelper::populateXcvrStatus() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::populateXcvrStatus()", name_, 5 );
   auto const st = xcvrStatus();
   auto const & d = *decoded();
   populateIdentityAndChecksums( st, d );
   populateMonitorCapabilities( st, d );
   populateThresholds( st, d );
   populateTuningCapabilities( st, d );
   if ( d.tunableTransmitter() ) populateFrequencyTuningCapabilities( st, d );
   populateVdmCapabilities( st, d );
   // The channel count is bounded by setupCapabilities; the ranged bound is
   // kept all the same.
   std::uint32_t const channels =
      std::min< std::uint32_t >( st->capabilities().lineSideChannels, Xcvr::cmisMaxChannels );
   if ( st->capabilities().frequencyTunable ) populateFrequencyTuningStats( st, channels );
   if ( d.programmableOutputPower() ) populateOutputPowerCapabilities( st, d, channels );
   populateRxAutoSquelch( st, d );
   if ( d.revision() > revision5 ) populateOutputSignalState( st, channels );
   populateCoherentDetectStatus();
   populateCoherentFecDegradeStatus();
   populatePerformanceMonitoringStatus();
   populateTestPatternCapabilities();
   // The statistics, module statistics and application-status entities.
   st->xcvrStatsEntIs();
   st->cmisModuleStatsEntIs();
   st->applicationStatusIs();
}

// Vendor information, module state and power, and the checksum results. The
// power characteristics are upper page 00h bytes 200-201 as the parser
// decoded them.
void OsfpEepromStatusHelper::populateIdentityAndChecksums(
   Vyr::Ptr< Xcvr::CmisStatus > const & st, Xcvr::CmisDecodedEepromContents const & d ) {
   // Decoded from the module's memory once, for the status and the controller.
   Xcvr::VendorInfo const vendor = d.vendorInfo();
   st->vendorInfoIs( vendor );
   if ( ctrlSm() ) ctrlSm()->moduleVendorInfoIs( vendor );
   st->moduleStateIs(
      static_cast< std::uint8_t >( Xcvr::CmisBaseEepromParser::valueToModuleState( d.moduleStateValue() ) ) );
   st->powerCharacteristicIs( d.powerCharacteristics().powerClassToWattage( st->xcvrType() ) );
   for ( auto const & [ page, sum ] : d.checksumMap() ) {
      // The status keys pages by byte; lower memory carries no checksum.
      if ( page.value > 0xFF ) continue;
      st->idEepromChecksumValidIs( static_cast< std::uint8_t >( page.value ),
                                   d.checksumValid( page ).value_or( false ) );
   }
}

// DOM and auxiliary monitors. W and O gate; F lifts every advertised bit,
// never a gate.
void OsfpEepromStatusHelper::populateMonitorCapabilities(
   Vyr::Ptr< Xcvr::CmisStatus > const & st, Xcvr::CmisDecodedEepromContents const & d ) {
   std::uint16_t const mon = d.monitorAdvertisement();
   bool const w = st->writableEeprom();
   bool const o = w && Xcvr::isOpticalMediaType( static_cast< MediaType >( st->cmisMediaType() ) );
   auto const param = ctrlSm_ ? ctrlSm_->param() : Vyr::Ptr< Xcvr::CmisControllerParam const >();
   bool const f = param && param->forceDomCapabilities();
   st->domCapabilitiesIs( { w, w && ( bit( mon, 9 ) || f ), o && ( bit( mon, 0 ) || f ),
                            o && ( bit( mon, 1 ) || f ), o && ( bit( mon, 2 ) || f ) } );
   st->auxCapabilitiesIs( { o && ( bit( mon, 12 ) || f ), o && ( bit( mon, 11 ) || f ),
                            o && ( bit( mon, 10 ) || f ) } );
}

// The auxiliary and DOM thresholds as decoded, the time of this update, and
// whether they hold (only for a module whose memory takes writes).
void OsfpEepromStatusHelper::populateThresholds( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                                 Xcvr::CmisDecodedEepromContents const & d ) {
   bool const w = st->writableEeprom();
   auto const & aux = d.auxThreshold();
   st->auxThresholdIs( { thresholdSet( aux.aux1 ), thresholdSet( aux.aux2 ),
                         thresholdSet( aux.aux3 ) } );
   auto const & dom = d.domThreshold();
   st->detectedDomThresholdIs( { thresholdSet( dom.temperature ), thresholdSet( dom.voltage ),
                                 thresholdSet( dom.txPower ), thresholdSet( dom.txBias ),
                                 thresholdSet( dom.rxPower ) } );
   st->lastDomThresholdsUpdateTimeIs( Vyr::System::currentTime() );
   st->domThresholdValidIs( w );
}

// Signal-integrity tuning: the four maximum values and the five controls.
void OsfpEepromStatusHelper::populateTuningCapabilities( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                                         Xcvr::CmisDecodedEepromContents const & d ) {
   std::uint16_t const si = d.signalIntegrityAdvertisement();
   auto const & ta = d.tuningAdvertisement();
   st->cmisTuningParamCapabilitiesIs( { ta.txInputEqMax, ta.rxOutputAmplitudeMax,
                                        ta.rxOutputPreCursorMax, ta.rxOutputPostCursorMax,
                                        bit( si, 11 ), bit( si, 10 ), bit( si, 4 ), bit( si, 3 ),
                                        bit( si, 2 ) } );
}

// Frequency tuning of a tunable transmitter: its capabilities, the range of
// every grid spacing, and the flag in the capabilities.
void OsfpEepromStatusHelper::populateFrequencyTuningCapabilities(
   Vyr::Ptr< Xcvr::CmisStatus > const & st, Xcvr::CmisDecodedEepromContents const & d ) {
   auto const & la = d.tunableLaserAdvertisement();
   st->cmisFrequencyTuningCapabilitiesIs( { la.gridSpacingsSupported, la.fineTuningSupported,
                                            la.fineTuningResolution * 0.001,
                                            la.fineTuningLowOffset * 0.001,
                                            la.fineTuningHighOffset * 0.001 } );
   for ( std::uint8_t grid = 0; grid < 8; ++grid ) {
      auto const range =
         d.supportedChannelBoundary( grid ).value_or( Xcvr::ChannelBoundary{} ).frequencyRange();
      st->cmisFrequencyTuningRangeIs( grid, { range.first, range.second } );
   }
   Xcvr::Capabilities cap = st->capabilities();
   cap.frequencyTunable = true;
   st->capabilitiesIs( cap );
}

// VDM: its capabilities and, for a module that has it, the enhanced-DOM
// entity and its tables.
void OsfpEepromStatusHelper::populateVdmCapabilities( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                                      Xcvr::CmisDecodedEepromContents const & d ) {
   if ( d.vdmSupported() ) {
      st->vdmCapabilitiesIs( { true, d.vdmGroupCount() } );
      st->enhancedDomIs( st->name() );
      if ( eepromManager_ ) {
         // Builds the tables before it returns; nothing of it is kept.
         CmisEnhancedDomInitHelper::CmisEnhancedDomInitHelperIs( ocsd_, eepromManager_ );
      }
   } else {
      st->vdmCapabilitiesIs( { false, 0 } );
      VANTREL_ASSERT( !st->vdmCapabilities().vdmSupported,
                      "!xcvrStatus()->vdmCapabilities().vdmSupported()" );
   }
}

// One frequency-tuning statistics entry per media channel.
void OsfpEepromStatusHelper::populateFrequencyTuningStats( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                                           std::uint32_t channels ) {
   for ( std::uint32_t c = 0; c < channels; ++c ) {
      auto const lane = static_cast< Xcvr::LaneId >( c );
      if ( !st->cmisFrequencyTuningStats( lane ) ) st->cmisFrequencyTuningStatsIs( lane, {} );
   }
}

// Programmable output power: the powers advertised (the target kept within
// the minimum and maximum), one status entry per media channel, and the flag
// in the capabilities.
void OsfpEepromStatusHelper::populateOutputPowerCapabilities(
   Vyr::Ptr< Xcvr::CmisStatus > const & st, Xcvr::CmisDecodedEepromContents const & d,
   std::uint32_t channels ) {
   std::int16_t const a = d.outputPowerMin();
   std::int16_t const b = d.outputPowerMax();
   std::int16_t const c = d.outputPowerTarget();
   std::int16_t const kept = a > c ? a : ( b <= c ? b : c );
   st->prgOutputPowerCapabilitiesIs( { Xcvr::decodeEnhancedDomPower( a ),
                                       Xcvr::decodeEnhancedDomPower( b ),
                                       Xcvr::decodeEnhancedDomPower( kept ) } );
   for ( std::uint32_t ch = 0; ch < channels; ++ch ) {
      auto const id = static_cast< Xcvr::ChannelId >( ch );
      if ( !st->prgOutputPowerStatus( id ) ) st->prgOutputPowerStatusIs( id, {} );
   }
   Xcvr::Capabilities cap = st->capabilities();
   cap.programmableOutputPower = true;
   st->capabilitiesIs( cap );
}

// Receiver auto-squelch per lane, on unless the module says it is disabled.
void OsfpEepromStatusHelper::populateRxAutoSquelch( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                                    Xcvr::CmisDecodedEepromContents const & d ) {
   for ( std::uint32_t n = 0;
         n < st->capabilities().maxChannels && n < Xcvr::cmisMaxChannels; ++n ) {
      auto const lane = static_cast< Xcvr::LaneId >( n );
      bool const on = !d.rxAutoSquelchDisable( lane ).value_or( false );
      st->defaultRxAutoSquelchIs( lane, on );
      st->currentRxAutoSquelchIs( lane, on );
   }
}

// The output signal state of a CMIS 5.0 module: an entry per lane and per
// media channel.
void OsfpEepromStatusHelper::populateOutputSignalState( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                                        std::uint32_t channels ) {
   auto const oss = st->cmisOutputSignalStateIs( ocsd_->name() );
   for ( std::uint32_t n = 0;
         n < st->capabilities().maxChannels && n < Xcvr::cmisMaxChannels; ++n ) {
      oss->cmisRxOutputSignalStatsIs( static_cast< Xcvr::LaneId >( n ), {} );
   }
   for ( std::uint32_t c = 0; c < channels; ++c ) {
      oss->cmisTxOutputSignalStatsIs( static_cast< Xcvr::ChannelId >( c ), {} );
   }
}

// ---------------------------------------------------------------- CDB and firmware

void OsfpEepromStatusHelper::populateCmisCdbCapabilities() {
   auto const dir = ocsd_->cmisCdbCapabilitiesDir();
   VANTREL_ASSERT( dir, fmt::format( "Trying to create cmisCdbCapabilities for {} but "
                                     "cmisCdbCapabilitiesDir doesn't exist", name_ ).c_str() );
   auto cdb = Vyr::ptrCast< Xcvr::CmisCdbCapabilities >( dir->entityPtr( ocsd_->name() ) );
   if ( !cdb ) {
      cdb = Vyr::make< Xcvr::CmisCdbCapabilities >( ocsd_->name() );
      dir->entityIs( cdb );
   }
   std::uint32_t const adv = decoded()->cdbAdvertisement();
   std::uint8_t const b163 = static_cast< std::uint8_t >( adv >> 24 );
   std::uint8_t const b164 = static_cast< std::uint8_t >( adv >> 16 );
   std::uint8_t const b165 = static_cast< std::uint8_t >( adv >> 8 );
   std::uint8_t const b166 = static_cast< std::uint8_t >( adv );
   cdb->cdbInstancesSupportedIs( b163 >> 6 );
   if ( cdb->cdbInstancesSupported() == 0 ) {
      VTRACE( moduvarSmTrace(), 5, "{} CDB is not supported", name_ );
      return;
   }
   cdb->cdbBackgroundModeSupportedIs( bit( b163, 5 ) );
   cdb->cdbAutoPagingSupportedIs( bit( b163, 4 ) );
   cdb->cdbMaxEplPagesIs( decodeCdbMaxEplPages( b163 & 0x0f ) );
   auto const epl = static_cast< std::uint16_t >( 8 * ( b164 + 1 ) );
   cdb->maxEplTransactionSizeIs( epl );
   cdb->maxLplTransactionSizeIs( std::min< std::uint16_t >( epl, 128 ) );
   cdb->cdbCommandTriggerIs( b165 >> 7 );
   cdb->cdbExtMaxBusyTimeIs( std::max( 1, b165 & 0x1f ) * 0.16 );
   cdb->cdbMaxBusyMethodIs( b166 >> 7 );
   std::uint8_t const busy = b166 & 0x7f;
   cdb->cdbMaxBusyTimeIs( busy >= 80 ? 0.0 : 0.08 - busy / 1000.0 );
   auto const st = xcvrStatus();
   if ( toggleOnce( "CmisCdbFeatures", cdbFeaturesToggle ) || st->opticalDetect() == 2 ) {
      VTRACE( moduvarSmTrace(), 5,
              "{} CDB is supported. Schedulling a cdbInitialReadRequest event", name_ );
      if ( ctrlSm_ ) ctrlSm_->operIs( OsfpOper::OsfpOperation::cdbInitialReadRequest, true );
   }
}

void OsfpEepromStatusHelper::doClearCmisCdbCapabilities() {
   if ( auto const dir = ocsd_->cmisCdbCapabilitiesDir() ) dir->entityDel( ocsd_->name() );
}

void OsfpEepromStatusHelper::populateCmisFirmwareStatus() {
   auto const cdbDir = ocsd_->cmisCdbCapabilitiesDir();
   VANTREL_ASSERT( cdbDir, fmt::format( "Trying to create cmisFwStatus for {} but "
                                        "cmisCdbCapabilitiesDir doesn't exist", name_ ).c_str() );
   auto const fwDir = ocsd_->cmisFwStatusDir();
   VANTREL_ASSERT( fwDir, fmt::format( "Trying to create cmisFwStatus for {} but "
                                       "cmisFwStatusDir doesn't exist", name_ ).c_str() );
   auto const cdb = Vyr::ptrCast< Xcvr::CmisCdbCapabilities >( cdbDir->entityPtr( ocsd_->name() ) );
   VANTREL_ASSERT( cdb, fmt::format( "{} CMIS firmware status needs to be populated after CDB "
                                     "capabilities have been read", name_ ).c_str() );
   auto const n = cdb->cdbInstancesSupported();
   if ( ( n == 1 || n == 2 ) && !fwDir->entityPtr( ocsd_->name() ) ) {
      fwDir->entityIs( Vyr::make< Xcvr::CmisFwStatus >( ocsd_->name() ) );
   }
}

void OsfpEepromStatusHelper::doClearCmisFirmwareStatus() {
   auto const dir = ocsd_->cmisFwStatusDir();
   if ( !dir ) return;
   auto const fw = Vyr::ptrCast< Xcvr::CmisFwStatus >( dir->entityPtr( ocsd_->name() ) );
   if ( !fw ) {
      dir->entityDel( ocsd_->name() );
      return;
   }
   if ( fw->keepAcrossRead() ) {
      fw->firmwareCapabilitiesIs( Vyr::Ptr< Xcvr::CmisFwCapabilities >() );
      fw->firmwareCliSanitizerStatusIs( Vyr::Ptr< Xcvr::CmisFwCliSanitizerStatus >() );
      fw->firmwareVersionIs( Vyr::Ptr< Xcvr::CmisFwVersion >() );
      return;
   }
   dir->entityDel( ocsd_->name() );
}

// ---------------------------------------------------------------- test patterns

void OsfpEepromStatusHelper::populatePatternTypeCapabilities(
   Xcvr::TestPatternSideCapabilities & side, std::uint16_t patterns ) {
   for ( std::uint8_t type = 0; type <= 12; ++type ) {
      side.patternCapabilitiesIs( type, bit( patterns, type ) );
   }
   // 13 is reserved; the custom and user-defined patterns are not offered.
   side.patternCapabilitiesIs( 14, false );
   side.patternCapabilitiesIs( 15, false );
}

void OsfpEepromStatusHelper::populateTestPatternCapabilities() {
   if ( !decoded()->diagPagesSupported() || decoded()->revision() <= revision4 ) return;
   auto const dir = ocsd_->testPatternStatusDir();
   VANTREL_ASSERT( dir, "testPatternStatusDir doesn't exist in populateTestPatternCapabilities" );
   std::string const key = Xcvr::testPatternCapabilitiesKey( firstIntfName() );
   auto caps = Vyr::ptrCast< Xcvr::TestPatternCapabilities >( dir->entityPtr( key ) );
   if ( !caps ) {
      caps = Vyr::make< Xcvr::TestPatternCapabilities >( key );
      dir->entityIs( caps );
   }
   auto const & a = decoded()->testPatternAdvertisement();
   caps->clockSourceSupportedIs( 0, true );
   caps->clockSourceSupportedIs( 2, ( a.clocking & 0xC0 ) == 0xC0 );
   caps->clockSourceSupportedIs( 1, bit( a.clocking, 5 ) );
   bool const gated = bit( a.gating, 5 );
   caps->diagnosticDataSupportedIs( 0, true );
   caps->diagnosticDataSupportedIs( 6, bit( a.reporting, 4 ) || bit( a.reporting, 5 ) );
   caps->diagnosticDataSupportedIs( 1, bit( a.reporting, 0 ) );
   caps->diagnosticDataSupportedIs( 0x11, bit( a.reporting, 0 ) && gated );
   for ( std::uint8_t s = 2; s <= 5; ++s ) caps->diagnosticDataSupportedIs( s, bit( a.reporting, 1 ) );
   for ( std::uint8_t s = 0x12; s <= 0x15; ++s ) {
      caps->diagnosticDataSupportedIs( s, bit( a.reporting, 1 ) && gated );
   }
   std::string const slot = ocsd_->name();
   caps->hostGeneratorCapsIs( Vyr::make< Xcvr::TestPatternSideCapabilities >( slot ) );
   caps->hostCheckerCapsIs( Vyr::make< Xcvr::TestPatternSideCapabilities >( slot ) );
   caps->mediaGeneratorCapsIs( Vyr::make< Xcvr::TestPatternSideCapabilities >( slot ) );
   caps->mediaCheckerCapsIs( Vyr::make< Xcvr::TestPatternSideCapabilities >( slot ) );
   // Side order: host generator, host checker, media generator, media checker.
   Xcvr::TestPatternSideCapabilities * sides[] = {
      caps->hostGeneratorCaps().ptr(), caps->hostCheckerCaps().ptr(),
      caps->mediaGeneratorCaps().ptr(), caps->mediaCheckerCaps().ptr() };
   std::uint16_t const words[] = { a.hostGenerator, a.hostChecker, a.mediaGenerator,
                                   a.mediaChecker };
   static constexpr unsigned preFecBit[] = { 3, 1, 7, 5 };
   static constexpr unsigned postFecBit[] = { 2, 0, 6, 4 };
   for ( unsigned i = 0; i < 4; ++i ) sides[ i ]->fecSupportedIs( bit( a.reporting, i < 2 ? 6 : 7 ) );
   for ( unsigned i = 0; i < 4; ++i ) {
      sides[ i ]->preFecSupportedIs( bit( a.fecLocation, preFecBit[ i ] ) );
      sides[ i ]->postFecSupportedIs( bit( a.fecLocation, postFecBit[ i ] ) );
   }
   for ( unsigned i = 0; i < 4; ++i ) populatePatternTypeCapabilities( *sides[ i ], words[ i ] );
   for ( unsigned i = 0; i < 4; ++i ) {
      sides[ i ]->byteSwapSupportedIs( bit( a.swapAndInvert, 2 * i + 1 ) );
      sides[ i ]->dataInvertSupportedIs( bit( a.swapAndInvert, 2 * i ) );
   }
   for ( unsigned i = 0; i < 4; ++i ) {
      sides[ i ]->perLaneEnableIs( bit( a.perLane, 2 * i + 1 ) );
      sides[ i ]->perLanePatternSelectIs( bit( a.perLane, 2 * i ) );
   }
   caps->generationIdIs( caps->generationId() + 1 );
}

void OsfpEepromStatusHelper::doClearTestPatternAttributes() {
   VANTREL_ASSERT( xcvrConfig(), "xcvrConfig()" );
   auto const dir = ocsd_->testPatternStatusDir();
   if ( !dir ) return;
   std::string const intf = firstIntfName();
   dir->entityDel( Xcvr::testPatternCapabilitiesKey( intf ) );
   dir->entityDel( Xcvr::testPatternStatusKey( intf ) );
}

// ---------------------------------------------------------------- error status

std::vector< std::string > const & OsfpEepromStatusHelper::cmisErrorInfoNames() {
   static std::vector< std::string > const names = {
      "dpFirmwareError",        "moduleFirmwareError", "dpDeinitTimeout",
      "modulePowerUpTimeout",   "modulePowerDownTimeout", "vdmFreezeTimeout",
      "vdmUnfreezeTimeout",     "configState",         "moduleFault",
      "smbusError",             "faultyState" };
   return names;
}

std::vector< std::string > const & OsfpEepromStatusHelper::cmisErrorInfoNamesSorted() {
   static std::vector< std::string > const names = [] {
      auto v = cmisErrorInfoNames();
      std::sort( v.begin(), v.end() );
      return v;
   }();
   return names;
}

void OsfpEepromStatusHelper::populateCmisErrorStatus() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::populateCmisErrorStatus()", name_, 5 );
   auto const es = ocsd_->cmisErrorStatus();
   VANTREL_ASSERT( es, "cmisErrorStatus()" );
   es->errorInfoIsEach( cmisErrorInfoNames(), cmisErrorInfoNamesSorted() );
   // Handing it over again tells the record's watchers.
   ocsd_->cmisErrorStatusIs( Vyr::Ptr< Xcvr::CmisErrorStatus >() );
   ocsd_->cmisErrorStatusIs( es );
}

void OsfpEepromStatusHelper::populateCmisErrorStatusSupported() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::populateCmisErrorStatusSupported()",
                  name_, 5 );
   auto const es = ocsd_->cmisErrorStatus();
   VANTREL_ASSERT( es, "cmisErrorStatus()" );
   auto const unsupported = [ & ]( char const * n ) {
      if ( auto const e = es->errorInfo( n ) ) e->supportedIs( false );
   };
   std::uint8_t const rev = decoded()->revision();
   if ( rev <= revision5 ) {
      unsupported( "moduleFault" );
      if ( rev <= revision4 ) {
         unsupported( "vdmFreezeTimeout" );
         unsupported( "vdmUnfreezeTimeout" );
         unsupported( "modulePowerUpTimeout" );
         unsupported( "modulePowerDownTimeout" );
      }
   }
   ocsd_->cmisErrorStatusIs( Vyr::Ptr< Xcvr::CmisErrorStatus >() );
   ocsd_->cmisErrorStatusIs( es );
}

void OsfpEepromStatusHelper::doClearCmisErrorStatus() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::doClearCmisErrorStatus()", name_, 5 );
   auto const es = ocsd_->cmisErrorStatus();
   if ( !es ) return;
   // The faulty state is always present: it is cleared, never removed (it
   // is the last of the names, so the others go first).
   static std::string const faulty = "faultyState";
   es->errorInfoDelEach( cmisErrorInfoNames(), cmisErrorInfoNamesSorted(), faulty );
   if ( auto const e = es->errorInfo( faulty ) ) {
      e->countIs( 0 );
      e->lastTimeIs( Vyr::never );
   }
   // The module's own fault report goes with the entries.
   es->updateModuleFaultCause( Xcvr::CmisModuleState::moduleStateUnknown, 0 );
}

void OsfpEepromStatusHelper::populatePerformanceMonitoringStatus() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::populatePerformanceMonitoringStatus()",
                  name_, 5 );
   auto const st = xcvrStatus();
   if ( decoded()->vdmSupported() ) st->performanceMonitoringStatusIs( st->name() );
   else st->performanceMonitoringStatusIs( Vyr::Ptr< Xcvr::CmisPerformanceMonitoringStatus >() );
}

// ---------------------------------------------------------------- coherent

void OsfpEepromStatusHelper::populateCoherentDetectStatus() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::populateCoherentDetectStatus()", name_,
                  5 );
   auto const st = xcvrStatus();
   std::uint32_t const n =
      std::min< std::uint32_t >( st->capabilities().lineSideChannels, Xcvr::cmisMaxChannels );
   if ( st->opticalDetect() != 2 ) return;
   for ( std::uint32_t lane = 0; lane < n; ++lane ) {
      auto const id = static_cast< Xcvr::LaneId >( lane );
      if ( !st->cmisCoherentMediaStats( id ) ) st->cmisCoherentMediaStatsIs( id, {} );
   }
   bool cFec = false;
   bool oFec = false;
   bool muxponder = false;
   for ( auto const & [ code, app ] : decoded()->applicationMap() ) {
      auto const coherent = Xcvr::CmisCoherentApplicationApi::getCoherentApplication(
         app.mediaInterfaceId, decoded()->vendorType() );
      if ( coherent ) {
         cFec = cFec || coherent->fec == Xcvr::CmisCoherentFec::coherentFecC;
         oFec = oFec || coherent->fec == Xcvr::CmisCoherentFec::coherentFecO;
      }
      auto const host = app.hostElectricalEntry();
      muxponder = muxponder || ( host.speed == Interface::EthSpeed::speed100Gbps &&
                                 host.laneCount == Interface::EthLaneCount::laneCount2 );
   }
   st->fecCapabilitiesIs( { cFec, oFec } );
   Xcvr::Capabilities cap = st->capabilities();
   cap.muxponderModeCapable = muxponder;
   st->capabilitiesIs( cap );
}

void OsfpEepromStatusHelper::populateCoherentFecDegradeStatus() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::populateCoherentFecDegradeStatus()",
                  name_, 5 );
   VANTREL_ASSERT( xcvrConfig(), "xcvrConfig()" );
   auto const coherentDir = ocsd_->cmisCoherentStatusDir();
   if ( !coherentDir || !coherentDir->fecDegradeStatusDir() ) return;
   std::string const intf = firstIntfName();
   if ( xcvrStatus()->opticalDetect() != 2 ) return;
   auto const & dir = coherentDir->fecDegradeStatusDir();
   Xcvr::CoherentCmis::FecDegradeCapabilities e =
      dir->capabilities( intf ).value_or( Xcvr::CoherentCmis::FecDegradeCapabilities{} );
   if ( toggleOnce( "CoherentFecDegrade", coherentFecDegradeToggle ) && eepromManager_ &&
        eepromManager_->eepromParser() ) {
      auto const b = eepromManager_->eepromParser()->reg8( 0, fecDegradePage, fecDegradeOffset )
                        .value_or( 0 );
      if ( b & 0x02 ) e.excessiveDegradeSupport = true;
      if ( b & 0x01 ) e.detectedDegradeSupport = true;
   }
   // Written even when unchanged: the entry's presence is the news.
   if ( !dir->capabilities( intf ) || *dir->capabilities( intf ) != e ) {
      dir->capabilitiesIs( intf, e );
   }
}

void OsfpEepromStatusHelper::initializePhyCoherentStatus() {
   CmisSmTrace t( "void Moduvar::OsfpEepromStatusHelper::initializePhyCoherentStatus()", name_,
                  5 );
   auto const dir = ocsd_->phyCoherentStatusDir();
   VANTREL_ASSERT( dir, "phyCoherentStatusDir does not exist in initializePhyCoherentStatus" );
   std::string const intf = firstIntfName();
   auto s = Vyr::ptrCast< Phy::Coherent::PhyCoherentStatus >( dir->entityPtr( intf ) );
   if ( !s ) {
      s = Vyr::make< Phy::Coherent::PhyCoherentStatus >( intf );
      dir->entityIs( s );
   }
   s->generationIs( dir->generation() );
   auto const fec = xcvrStatus()->fecCapabilities();
   Phy::Coherent::CoherentFecCapabilities c;
   c.oFec = fec.oFecSupported;
   c.cFec = fec.cFecSupported;
   c.defaultEncoding = fec.cFecSupported   ? Phy::Coherent::coherentEncodingCFec
                       : fec.oFecSupported ? Phy::Coherent::coherentEncodingOFec
                                           : Phy::Coherent::coherentEncodingNone;
   s->modulationStatusIs( Phy::Coherent::modulationDefault );
   s->fecCapabilitiesIs( Phy::Coherent::modulationDefault, c );
}

void OsfpEepromStatusHelper::doClearCmisCoherentStatus() {
   VANTREL_ASSERT( xcvrConfig(), "xcvrConfig()" );
   auto const coherentDir = ocsd_->cmisCoherentStatusDir();
   if ( !coherentDir || !coherentDir->fecDegradeStatusDir() ) return;
   coherentDir->fecDegradeStatusDir()->capabilitiesDel( firstIntfName() );
}

void OsfpEepromStatusHelper::doMaybeClearPhyCoherentStatus() {
   if ( xcvrStatus()->opticalDetect() != 2 ) return;
   if ( auto const dir = ocsd_->phyCoherentStatusDir() ) dir->entityDel( firstIntfName() );
}

} // namespace Moduvar
