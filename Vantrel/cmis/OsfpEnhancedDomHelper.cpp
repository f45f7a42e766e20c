#include "Vantrel/cmis/OsfpEnhancedDomHelper.h"

#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/cmis/CmisCoherentStatusHelper.h"

#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Xcvr/CmisKeptPage.h"

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>

namespace Moduvar {

namespace P = Xcvr::EnhancedDomParam;
using Xcvr::CmisEnhancedDomKey;

namespace {

// ChannelId is 0-23; channels beyond have no statistics.
constexpr std::uint32_t maxChannelId = 23;

bool bitOf( std::optional< Xcvr::CmisChannelFlags > const & f, unsigned n ) {
   return f && f->bit( n );
}

// The kept page that holds the address, as the register parser finds it.
Pelin::Bytes const * keptPage( Xcvr::CmisBaseRegisterParser const & parser,
                               Xcvr::CmisRegAddr const & a ) {
   auto const & raw = parser.raw();
   return raw ? Xcvr::cmisKeptPage( *raw, a.bank(), a.page(), a.addr() ) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- base

CmisEnhancedDomHelperBase::CmisEnhancedDomHelperBase(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, Vyr::Ptr< CmisEepromManager > const & eepromManager )
      : ocsd_( ocsd ), eepromManager_( eepromManager ) {}

Vyr::Ptr< Xcvr::CmisEepromParser > CmisEnhancedDomHelperBase::eepromParser() const {
   if ( !eepromManager_ ) return {};
   return Vyr::ptrCast< Xcvr::CmisEepromParser >( eepromManager_->eepromParser() );
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > CmisEnhancedDomHelperBase::parsedEeprom() const {
   auto const p = eepromParser();
   return p ? p->decoded() : nullptr;
}

Pelin::String CmisEnhancedDomHelperBase::name() const {
   return ocsd_ ? ocsd_->name() : Pelin::String();
}

Vyr::Ptr< Xcvr::CmisStatus > CmisEnhancedDomHelperBase::xcvrStatus() const {
   return ocsd_ ? ocsd_->xcvrStatus() : nullptr;
}

namespace {

// The value of the parameter from the page pageOf finds for an address.
template< class PageOf >
double decodedValue( Xcvr::CmisEepromParser const & parser,
                     Xcvr::CmisEnhancedDomConfig const & config, PageOf && pageOf ) {
   double const nan = std::numeric_limits< double >::quiet_NaN();
   if ( config.paramType == P::laserFrequency ) {
      // The laser frequency is a 32-bit register of its own; the parser
      // knows where.
      Xcvr::CmisVdmConfig c;
      c.paramType = config.paramType;
      return parser.decodeVdmParam( c );
   }
   // Two bytes of one half of the memory map, read where the store keeps
   // them (a value is decoded every poll: neither a copy nor a look-up per
   // byte).
   auto const a = config.regAddr();
   if ( a.size() != 2 || a.addr() == 127 || a.addr() > 254 ) return nan;
   auto const * const page = pageOf( a );
   std::size_t const at = a.addr() < 128 ? a.addr() : a.addr() - 128u;
   if ( !page || at + 2 > page->size() ) return nan;
   auto const raw = static_cast< std::uint16_t >( ( *page )[ at ] << 8 | ( *page )[ at + 1 ] );
   return parser.decodeVdmParamValue16b( config.paramType, raw );
}

} // namespace

double decodeEnhancedDomValue( Xcvr::CmisEepromParser const & parser,
                               Xcvr::CmisEnhancedDomConfig const & config ) {
   return decodedValue( parser, config,
                        [ & ]( Xcvr::CmisRegAddr const & a ) { return keptPage( parser, a ); } );
}

// ---------------------------------------------------------------- initialisation

bool CmisEnhancedDomInitHelper::isFlaggedType( Xcvr::EnhancedDomParamType t ) {
   switch ( t ) {
    case 9: case 13: case 23: case 24: case 26: case 54: case 55: case 59: case 63: case 67:
    case 75: case 79: case 83: case 91: case 95: case 103: case 104: case 105: case 106:
      return true;
    default:
      return t >= 35 && t <= 47;
   }
}

CmisEnhancedDomInitHelper::CmisEnhancedDomInitHelper(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, Vyr::Ptr< CmisEepromManager > const & eepromManager )
      : CmisEnhancedDomHelperBase( ocsd, eepromManager ) {
   enhancedDomInit();
}

Vyr::Ptr< CmisEnhancedDomInitHelper > CmisEnhancedDomInitHelper::CmisEnhancedDomInitHelperIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd,
   Vyr::Ptr< CmisEepromManager > const & eepromManager ) {
   auto h = Vyr::make< CmisEnhancedDomInitHelper >( ocsd, eepromManager );
   h->hasNotificationActiveIs( true );
   return h;
}

bool CmisEnhancedDomInitHelper::torlexModule() const {
   auto const st = xcvrStatus();
   return st && Xcvr::isTorlexVendor( st->vendorInfo().vendorName );
}

void CmisEnhancedDomInitHelper::enhancedDomInit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, this, 5 );
   auto const parser = eepromParser();
   auto const decoded = parser ? parser->decoded() : nullptr;
   auto const st = xcvrStatus();
   // Only CMIS modules that advertise VDM get here; without the parser or
   // the tables there is nothing to build.
   if ( !decoded || !st || !st->enhancedDom() ) return;
   Build const b{ st, decoded, torlexModule(), parser };
   for ( auto const & [ id, vdm ] : decoded->vdmConfigMap() ) {
      paramInit( b, vdm );
      thresholdsInit( b, vdm );
   }
   auto synthesized = []( Xcvr::EnhancedDomParamType type ) {
      Xcvr::CmisVdmConfig c;
      c.paramType = type;
      return c;
   };
   if ( !st->enhancedDom()->domInfo( CmisEnhancedDomKey{ P::laserTemperature, 0 } ) ) {
      paramInit( b, synthesized( P::auxLaserTemperature ) );
   }
   if ( decoded->tunableTransmitter() ) paramInit( b, synthesized( P::laserFrequency ) );
   if ( st->opticalDetect() == 2 ) {
      for ( Xcvr::EnhancedDomParamType base : { 119, 59, 63, 67, 75, 79, 83, 5, 9, 13, 95, 99 } ) {
         coherentPerfMonParamsInit( b, base, 0 );
      }
      if ( !b.torlex ) coherentPerfMonParamsInit( b, 91, 0 );
   }
}

void CmisEnhancedDomInitHelper::enhancedDomParamInit( Xcvr::CmisVdmConfig const & vdmConfig ) {
   auto const st = xcvrStatus();
   auto const decoded = parsedEeprom();
   if ( !st || !st->enhancedDom() || !decoded ) return;
   paramInit( Build{ st, decoded, torlexModule(), nullptr }, vdmConfig );
}

void CmisEnhancedDomInitHelper::paramInit( Build const & b, Xcvr::CmisVdmConfig const & vdmConfig ) {
   auto const & st = b.st;
   auto const & decoded = b.decoded;
   if ( !st->enhancedDom() ) return;
   auto & dom = *st->enhancedDom();
   Xcvr::EnhancedDomParamType const t = vdmConfig.paramType;
   Xcvr::CmisEnhancedDomConfig c;
   c.paramType = t;
   c.scope = vdmConfig.scope();
   c.lane = c.scope != 0 ? vdmConfig.lane : 0;
   c.units = vdmConfig.units();
   c.regAddrIs( vdmConfig.regAddr() );
   if ( t == P::auxLaserTemperature ) {
      // The laser temperature of modules that do not describe it in VDM
      // comes from whichever auxiliary monitor carries it.
      using K = Xcvr::CmisAuxMonitorKind;
      if ( decoded->aux2MonitorKind() == K::auxMonitorLaserTemperature ) {
         c.regAddrIs( Xcvr::CmisRegAddr::lower( 20, 2 ) );
      } else if ( decoded->aux3MonitorKind() == K::auxMonitorLaserTemperature ) {
         c.regAddrIs( Xcvr::CmisRegAddr::lower( 22, 2 ) );
      } else {
         c.regAddrIs( Xcvr::CmisRegAddr::lower( 0, 0x80 ) );
      }
   }
   VTRACE( moduvarSmTrace(), 4,
           "enhancedDomParamInit config {} type {} lane {} scope {} units {} isPM {} regAddr {}",
           vdmConfig.id, t, c.lane, c.scope, c.units, vdmConfig.perfMon(), c.regAddr().toString() );
   CmisEnhancedDomKey const k{ t == P::auxLaserTemperature ? P::laserTemperature : t, c.lane };
   dom.domConfigIs( k, c );

   Xcvr::CmisEnhancedDomInfo info;
   info.typeFlag = isFlaggedType( t );
   if ( b.torlex ) {
      // Our own modules report 54 and 55 as one quantity: only 54 is shown.
      if ( t == 91 ) info.typeFlag = false;
      if ( t == 55 && dom.domInfo( CmisEnhancedDomKey{ 54, c.lane } ) ) info.typeFlag = false;
      if ( t == 54 ) {
         if ( auto other = dom.domInfo( CmisEnhancedDomKey{ 55, c.lane } ) ) {
            other->typeFlag = false;
            dom.domInfoIs( CmisEnhancedDomKey{ 55, c.lane }, *other );
         }
      }
   }
   info.perfMon = vdmConfig.perfMon();
   dom.domInfoIs( k, info );
}

void CmisEnhancedDomInitHelper::enhancedDomThresholdsInit( Xcvr::CmisVdmConfig const & vdmConfig ) {
   auto const st = xcvrStatus();
   auto const decoded = parsedEeprom();
   auto const parser = eepromParser();
   if ( !st || !st->enhancedDom() || !decoded || !parser ) return;
   thresholdsInit( Build{ st, decoded, false, parser }, vdmConfig );
}

void CmisEnhancedDomInitHelper::thresholdsInit( Build const & b, Xcvr::CmisVdmConfig const & vdmConfig ) {
   auto const & decoded = b.decoded;
   auto const & parser = b.parser;
   if ( !b.st->enhancedDom() || !decoded || !parser ) return;
   auto & dom = *b.st->enhancedDom();
   Xcvr::EnhancedDomParamType const t = vdmConfig.paramType;
   CmisEnhancedDomKey const k{ t, 0 };
   if ( vdmConfig.perfMon() ) return;
   std::uint8_t const id = vdmConfig.thresholdId;
   if ( id == 0 ) return;
   char const * const sig =
      "void Moduvar::CmisEnhancedDomInitHelper::enhancedDomThresholdsInit(const "
      "Xcvr::CmisVdmConfig&)";
   auto const raw = decoded->vdmThresholds( id );
   if ( !raw ) {
      VTRACE( moduvarSmTrace(), 2, "{}: {} vdm thresholds  param {} thresholdId {} not found ",
              sig, name(), Xcvr::stringValue( t ), id );
      return;
   }
   if ( !dom.domThresholds( k ).value_or( Xcvr::CmisEnhancedDomThresholds{} ).allZero() ) {
      VTRACE( moduvarSmTrace(), 4,
              "enhancedDomThresholdsInit {} the threshold entry for parameter {} already exists "
              "(skip entry) ",
              name(), id );
      return;
   }
   // The module keeps a set as high alarm, low alarm, high warning, low
   // warning.
   Xcvr::CmisEnhancedDomThresholds th;
   th.highAlarm = parser->decodeVdmParamValue16b( t, raw->highAlarm );
   th.lowAlarm = parser->decodeVdmParamValue16b( t, raw->lowAlarm );
   th.highWarn = parser->decodeVdmParamValue16b( t, raw->highWarn );
   th.lowWarn = parser->decodeVdmParamValue16b( t, raw->lowWarn );
   dom.domThresholdsIs( k, th );
   VTRACE( moduvarSmTrace(), 2, "{}: {} Added thresholds for param {} thresholdId {}", sig, name(),
           Xcvr::stringValue( t ), id );
}

void CmisEnhancedDomInitHelper::coherentPerfMonParamsInit( Xcvr::EnhancedDomParamType paramType,
                                                           std::uint8_t lane ) {
   auto const st = xcvrStatus();
   auto const decoded = parsedEeprom();
   if ( !st || !st->enhancedDom() || !decoded ) return;
   coherentPerfMonParamsInit( Build{ st, decoded, torlexModule(), nullptr }, paramType, lane );
}

void CmisEnhancedDomInitHelper::coherentPerfMonParamsInit( Build const & b, Xcvr::EnhancedDomParamType paramType,
                                                           std::uint8_t lane ) {
   Xcvr::PerfMonParamId const p = Xcvr::getPerfMonParamId( paramType );
   for ( auto type : { p.second, p.first, p.third } ) {
      Xcvr::CmisVdmConfig c;
      c.paramType = type;
      c.lane = lane;
      paramInit( b, c );
   }
}

// ---------------------------------------------------------------- per-poll decoding

CmisEnhancedDomParseHelper::FecDegradeAlarmUpdater &
CmisEnhancedDomParseHelper::fecDegradeAlarmUpdater() {
   static FecDegradeAlarmUpdater f;
   return f;
}

Vyr::Ptr< CmisEnhancedDomParseHelper > CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd,
   Vyr::Ptr< CmisEepromManager > const & eepromManager ) {
   auto h = Vyr::make< CmisEnhancedDomParseHelper >( ocsd, eepromManager );
   h->hasNotificationActiveIs( true );
   return h;
}

bool CmisEnhancedDomParseHelper::isDecodedType( Xcvr::EnhancedDomParamType t ) {
   return ( t >= 5 && t <= 16 ) || t == 18 || t == 21 || t == 23 || t == 24 || t == 26 ||
          ( t >= 31 && t <= 71 ) || ( t >= 75 && t <= 86 ) || ( t >= 91 && t <= 106 );
}

void CmisEnhancedDomParseHelper::enhancedDomParse() {
   auto const st = xcvrStatus();
   if ( !st ) return;
   // The parser is fetched once for the poll, when a part needs it.
   Vyr::Ptr< Xcvr::CmisEepromParser > parser;
   bool fetched = false;
   auto const parserNow = [ & ]() -> Xcvr::CmisEepromParser * {
      if ( !fetched ) parser = eepromParser();
      fetched = true;
      return parser.ptr();
   };
   auto const vdm = st->vdmCapabilities();
   if ( vdm.vdmSupported && vdm.vdmGroups != 0 ) enhancedDomVdmParse( *st, parserNow() );
   if ( st->capabilities().frequencyTunable ) {
      if ( auto * const p = parserNow() ) frequencyTuningStatusParse( *st, *p );
   }
   if ( st->opticalDetect() != 2 ) return;
   if ( auto * const p = parserNow() ) coherentMediaStatsParse( *st, *p );
   std::string intf;
   if ( auto const cfg = ocsd()->xcvrConfig() ) intf = cfg->intfName( 0 ).value_or( "" );
   Quilo::IntfId const id( std::move( intf ) );
   if ( auto const & update = fecDegradeAlarmUpdater() ) {
      update( ocsd(), id );
      return;
   }
   fecDegradeAlarmStatusUpdate( st, id );
}

void CmisEnhancedDomParseHelper::fecDegradeAlarmStatusUpdate( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                                              Quilo::IntfId const & id ) {
   auto const & o = ocsd();
   auto const & cfg = o->xcvrConfig();
   auto const & cfgCli = o->xcvrConfigCli();
   auto const & cli = o->cmisConfigCli();
   auto const degrade =
      cli ? cli->coherentCmisFecDegradeConfig() : Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig{};
   auto const & dir = o->cmisCoherentStatusDir();
   auto & h = fecDegradeHelper_;
   if ( h && h->xcvrStatus().ptr() == st.ptr() && h->xcvrConfig().ptr() == cfg.ptr() &&
        h->xcvrConfigCli().ptr() == cfgCli.ptr() && h->cmisCoherentStatusDir().ptr() == dir.ptr() &&
        h->fecDegradeSanitizedConfig() == degrade ) {
      // The same inputs: what a new helper would take from them, taken again.
      h->handleInitialized();
   } else {
      h = cmisCoherentStatusHelperFactory( st, cfg, cfgCli, degrade, dir );
   }
   h->updateCmisFecDegradeAlarmStatus( id );
}

void CmisEnhancedDomParseHelper::enhancedDomVdmParse() {
   auto const st = xcvrStatus();
   if ( !st ) {
      CmisSmTrace t( __PRETTY_FUNCTION__, this, 5 );
      return;
   }
   enhancedDomVdmParse( *st, eepromParser().ptr() );
}

void CmisEnhancedDomParseHelper::enhancedDomVdmParse( Xcvr::CmisStatus & st,
                                                      Xcvr::CmisEepromParser const * parser ) {
   CmisSmTrace t( "void Moduvar::CmisEnhancedDomParseHelper::enhancedDomVdmParse()", this, 5 );
   if ( !st.enhancedDom() || !parser ) return;
   auto & dom = *st.enhancedDom();
   if ( dom.hasNotifiees() ) {
      heardVdmParse( dom, *parser );
   } else {
      quietVdmParse( dom, *parser );
   }
}

void CmisEnhancedDomParseHelper::heardVdmParse( Xcvr::CmisEnhancedDom & dom,
                                                Xcvr::CmisEepromParser const & parser ) {
   // Writing the records notifies, and a watcher may touch the tables: the
   // parameters are walked as they were at the start, from a copy, and each
   // record is looked up as it is then.
   // The records are written without their layout: it is made again.
   layoutAt( dom ).of = nullptr;
   auto const configs = dom.domConfigMap();
   for ( auto const & [ key, config ] : configs ) {
      if ( !isDecodedType( config.paramType ) ) continue;
      auto const & infos = dom.domInfoMap();
      auto const kept = infos.find( key );
      Xcvr::CmisEnhancedDomInfo info = kept == infos.end() ? Xcvr::CmisEnhancedDomInfo{} : kept->second;
      info.decoded = true;
      info.value = decodeEnhancedDomValue( parser, config );
      VTRACE( moduvarSmTrace(), 9, "enhancedDomVdmParse {} param {} lane {} decoded value {}",
              name(), config.paramType, config.lane, info.value );
      // A record that stays as it is is left alone.
      if ( kept != infos.end() && kept->second == info ) continue;
      dom.domInfoIs( key, info );
   }
}

CmisEnhancedDomParseHelper::Layout &
CmisEnhancedDomParseHelper::layoutAt( Xcvr::CmisEnhancedDom const & dom ) {
   // By address: one whose tables are gone is found again only by tables at
   // the same address, whose stamp differs. Past a bound the kept layouts
   // are dropped, to be made again at the next walk of their tables.
   static std::map< Xcvr::CmisEnhancedDom const *, Layout > kept;
   constexpr std::size_t bound = 1024;
   auto at = kept.find( &dom );
   if ( at == kept.end() ) {
      if ( kept.size() >= bound ) kept.clear();
      at = kept.try_emplace( &dom ).first;
   }
   return at->second;
}

void CmisEnhancedDomParseHelper::samplesLayOut( Layout & l, Xcvr::CmisEnhancedDom const & dom ) {
   l.of = &dom;
   l.stamp = dom.stamp();
   auto & samples_ = l.samples;
   auto & samplePages_ = l.pages;
   samples_.clear();
   samples_.reserve( dom.domConfigMap().size() );
   samplePages_.clear();
   auto const & infos = dom.domInfoMap();
   auto next = infos.begin();
   for ( auto const & [ key, config ] : dom.domConfigMap() ) {
      if ( !isDecodedType( config.paramType ) ) continue;
      // Both tables are in key order: the records are walked alongside.
      while ( next != infos.end() && next->first < key ) ++next;
      Sample s;
      s.info = next != infos.end() && next->first == key ? next : infos.end();
      s.key = key;
      s.paramType = config.paramType;
      s.lane = config.lane;
      s.page = noSample;
      if ( config.paramType == P::laserFrequency ) {
         // A 32-bit register of its own; the parser knows where.
         s.page = frequencySample;
      } else {
         // Two bytes of one half of the memory map, read where the store
         // keeps them.
         auto const a = config.regAddr();
         if ( a.size() == 2 && a.addr() != 127 && a.addr() <= 254 ) {
            bool const lower = a.addr() < 128;
            SamplePage const pg{ lower ? std::uint16_t( 0 ) : a.bank(), lower ? std::uint16_t( 0 ) : a.page(),
                                 std::uint8_t( lower ? 0 : 128 ) };
            std::size_t i = 0;
            while ( i < samplePages_.size() &&
                    !( samplePages_[ i ].offset == pg.offset && samplePages_[ i ].bank == pg.bank &&
                       samplePages_[ i ].page == pg.page ) ) {
               ++i;
            }
            if ( i == samplePages_.size() && i < noSample - 1u ) samplePages_.push_back( pg );
            if ( i < samplePages_.size() ) {
               s.page = static_cast< std::uint8_t >( i );
               s.at = static_cast< std::uint8_t >( lower ? a.addr() : a.addr() - 128u );
            }
         }
      }
      samples_.push_back( s );
   }
}

void CmisEnhancedDomParseHelper::quietVdmParse( Xcvr::CmisEnhancedDom & dom,
                                                Xcvr::CmisEepromParser const & parser ) {
   // Nobody can hear a record change, so nothing but this walk touches the
   // tables while it runs; between walks the stamp tells whether anyone did.
   auto & layout = layoutAt( dom );
   if ( layout.of != &dom || layout.stamp != dom.stamp() ) samplesLayOut( layout, dom );
   auto & samples_ = layout.samples;
   auto const & samplePages_ = layout.pages;
   // Each page the samples are on, found once a walk.
   auto const & raw = parser.raw();
   keptPages_.resize( samplePages_.size() );
   for ( std::size_t i = 0; i < samplePages_.size(); ++i ) {
      auto const & pg = samplePages_[ i ];
      auto const * const page = raw ? Xcvr::cmisKeptPage( *raw, pg.bank, pg.page, pg.offset ) : nullptr;
      keptPages_[ i ] = page ? KeptPage{ page->data(), page->size() } : KeptPage{};
   }
   KeptPage const * const kept = keptPages_.data();
   double const nan = std::numeric_limits< double >::quiet_NaN();
   bool const traced = moduvarSmTrace().enabled( 9 );
   auto const none = dom.domInfoMap().end();
   for ( auto & s : samples_ ) {
      double value = nan;
      if ( s.page == frequencySample ) {
         Xcvr::CmisVdmConfig c;
         c.paramType = s.paramType;
         value = parser.decodeVdmParam( c );
         s.held = unheld;
      } else {
         // The sample's bytes, or none: the value is theirs alone.
         std::uint32_t bytes = noBytes;
         if ( s.page != noSample ) {
            auto const & page = kept[ s.page ];
            if ( s.at + 2u <= page.size ) bytes = page.bytes[ s.at ] << 8 | page.bytes[ s.at + 1 ];
         }
         // The record holds what these bytes give.
         if ( bytes == s.held && !traced ) continue;
         if ( bytes != noBytes ) value = parser.decodeVdmParamValue16b( s.paramType, static_cast< std::uint16_t >( bytes ) );
         if ( bytes == s.held ) {
            moduvarSmTrace().trace( 9, "enhancedDomVdmParse {} param {} lane {} decoded value {}", name(),
                                    s.paramType, s.lane, value );
            continue;
         }
         s.held = bytes;
      }
      if ( traced ) {
         moduvarSmTrace().trace( 9, "enhancedDomVdmParse {} param {} lane {} decoded value {}", name(),
                                 s.paramType, s.lane, value );
      }
      if ( s.info == none ) {
         // A record made: the layout is made again at the next walk (the
         // write gave the tables a new stamp).
         Xcvr::CmisEnhancedDomInfo info;
         info.decoded = true;
         info.value = value;
         dom.domInfoIs( s.key, info );
         continue;
      }
      Xcvr::CmisEnhancedDomInfo info = s.info->second;
      info.decoded = true;
      info.value = value;
      // A record that stays as it is is left alone.
      dom.domInfoAtIs( s.info, info );
   }
}

namespace {
// Runs fn( channel ) for every media channel the module reports, within the
// channels a status can hold.
template< class Fn >
void forEachLineSideChannel( Xcvr::CmisStatus const & st, Fn fn ) {
   std::uint32_t const channels = std::min( st.capabilities().lineSideChannels, maxChannelId + 1 );
   for ( std::uint32_t i = 0; i < channels; ++i ) fn( static_cast< Xcvr::ChannelId >( i ) );
}
} // namespace

void CmisEnhancedDomParseHelper::frequencyTuningStatusParse() {
   auto const st = xcvrStatus();
   auto const parser = eepromParser();
   if ( st && parser ) frequencyTuningStatusParse( *st, *parser );
}

namespace {
// A condition of a statistics entry and the flag bit it follows.
template< class Ent >
struct ConditionBit {
   Zumb::ConditionStat Ent::*stat;
   bool value;
};

// Brings the conditions of the entry under c up to date with the bits seen
// at now. The entry is written only when a condition changes (a write of
// what it holds changes nothing); the others are read where the status
// keeps them.
template< class Ent, std::size_t N, class Map, class Write >
void conditionsUpdate( Map const & held, Xcvr::ChannelId c, std::array< ConditionBit< Ent >, N > const & bits,
                       Vyr::Seconds now, Write && write ) {
   auto const at = held.find( c );
   if ( at == held.end() ) return;
   bool changed = false;
   for ( auto const & b : bits ) changed = changed || ( at->second.*b.stat ).state != b.value;
   if ( !changed ) return;
   Ent s = at->second;
   for ( auto const & b : bits ) ( s.*b.stat ).updateIs( { b.value, now } );
   write( s );
}
} // namespace

void CmisEnhancedDomParseHelper::frequencyTuningStatusParse( Xcvr::CmisStatus & st,
                                                            Xcvr::CmisEepromParser & parser ) {
   using E = Xcvr::CmisFrequencyTuningStatsEnt;
   auto const & d = *parser.decoded();
   Vyr::Seconds const now = Vyr::System::currentTime();
   forEachLineSideChannel( st, [ & ]( Xcvr::ChannelId c ) {
      parser.parseFrequencyTuningStatus( c );
      auto const & held = st.cmisFrequencyTuningStatsMap();
      if ( held.find( c ) == held.end() ) return;
      auto const current = d.laserTuningCurrentStatus( c );
      auto const latched = d.laserTuningStatus( c );
      std::array< ConditionBit< E >, 5 > const bits{ {
         { &E::tuningInProgress, bitOf( current, 1 ) },
         { &E::wavelengthUnlocked, bitOf( latched, 1 ) },
         { &E::tuningComplete, bitOf( latched, 0 ) },
         { &E::tuningNotAccepted, bitOf( latched, 3 ) },
         { &E::invalidChannel, bitOf( latched, 2 ) },
      } };
      conditionsUpdate( held, c, bits, now, [ & ]( E const & s ) { st.cmisFrequencyTuningStatsIs( c, s ); } );
   } );
}

void CmisEnhancedDomParseHelper::coherentMediaStatsParse() {
   auto const st = xcvrStatus();
   auto const parser = eepromParser();
   if ( st && parser ) coherentMediaStatsParse( *st, *parser );
}

void CmisEnhancedDomParseHelper::coherentMediaStatsParse( Xcvr::CmisStatus & st,
                                                         Xcvr::CmisEepromParser & parser ) {
   using E = Xcvr::CmisCoherentMediaStatsEnt;
   auto const & d = *parser.decoded();
   Vyr::Seconds const now = Vyr::System::currentTime();
   forEachLineSideChannel( st, [ & ]( Xcvr::ChannelId c ) {
      parser.parseCoherentEvents( c );
      auto const & held = st.cmisCoherentMediaStatsMap();
      if ( held.find( c ) == held.end() ) return;
      auto const tx = d.coherentTxMediaAlarms( c );
      auto const rx = d.coherentRxMediaAlarms( c );
      auto const degrade = d.coherentDegradeFaults( c );
      auto const fec = d.coherentFecAlarms( c );
      std::array< ConditionBit< E >, 19 > bits{ {
         { &E::txLossOfAlignment, bitOf( tx, 5 ) },
         { &E::txOutOfAlignment, bitOf( tx, 4 ) },
         { &E::txCmuLossOfLock, bitOf( tx, 3 ) },
         { &E::txRefClkLossOfLock, bitOf( tx, 2 ) },
         { &E::txDeskewLossOfLock, bitOf( tx, 1 ) },
         { &E::txFifoErr, bitOf( tx, 0 ) },
         { &E::rxDemodulationLossOfLock, bitOf( rx, 5 ) },
         { &E::rxChrDispCompensationLossOfLock, bitOf( rx, 4 ) },
         { &E::rxLossOfAlignment, bitOf( rx, 3 ) },
         { &E::rxOutOfAlignment, bitOf( rx, 2 ) },
         { &E::rxDeskewLossOfLock, bitOf( rx, 1 ) },
         { &E::rxFifoErr, bitOf( rx, 0 ) },
         { &E::remoteDegrade, bitOf( degrade, 2 ) },
         { &E::localDegrade, bitOf( degrade, 1 ) },
         { &E::remotePhyFault, bitOf( degrade, 0 ) },
         { &E::fecExcessiveDegrade, bitOf( fec, 1 ) },
         { &E::fecDetectedDegrade, bitOf( fec, 0 ) },
         { &E::fecExcessiveDegradeEnabled, false },
         { &E::fecDetectedDegradeEnabled, false },
      } };
      parser.parseCoherentConfigurableThresholds( c );
      auto const enables = d.coherentFecDegradeEnable( c );
      bits[ 17 ].value = bitOf( enables, 1 );
      bits[ 18 ].value = bitOf( enables, 0 );
      conditionsUpdate( held, c, bits, now, [ & ]( E const & s ) { st.cmisCoherentMediaStatsIs( c, s ); } );
   } );
}

namespace {
Vyr::TypeRegistrar< CmisEnhancedDomInitHelper > initHelperType( "Moduvar::CmisEnhancedDomInitHelper" );
Vyr::TypeRegistrar< CmisEnhancedDomParseHelper > parseHelperType(
   "Moduvar::CmisEnhancedDomParseHelper" );
} // namespace

} // namespace Moduvar
