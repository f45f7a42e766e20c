// Application selection and its coherent FEC filter.
#include "Vantrel/cmis/OsfpApSelHelper.h"

namespace Moduvar {

namespace {

// Media interface code of 400G-FR4 in the single-mode fibre table.
constexpr std::uint8_t mediaInterface400gFr4 = 0x1D;

constexpr std::uint8_t apSelByte( unsigned code, unsigned startLane ) {
   return static_cast< std::uint8_t >( ( code & 0x0f ) << 4 | ( startLane & 0x7 ) << 1 );
}

} // namespace

// ---------------------------------------------------------------- coherent filter

OsfpApSelCoherentHelper::OsfpApSelCoherentHelper( Pelin::String const & name,
                                                  CoherentCliConfig coherentCliConfig )
      : name_( name ), coherentCliConfig_( coherentCliConfig ) {}

bool OsfpApSelCoherentHelper::validateFec( Xcvr::CmisCoherentFec configFec,
                                           Xcvr::CmisCoherentFec candidateFec ) const {
   using F = Xcvr::CmisCoherentFec;
   switch ( configFec ) {
    case F::coherentFecC: {
      bool const r = candidateFec == F::coherentFecC;
      VTRACE( moduvarSmTrace(), 7, "{} candidate control set should match C-FEC: {}", name_, r );
      return r;
    }
    case F::coherentFecO: {
      bool const r = candidateFec == F::coherentFecO;
      VTRACE( moduvarSmTrace(), 7, "{} candidate control set should match O-FEC: {}", name_, r );
      return r;
    }
    case F::coherentFecNone:
      VTRACE( moduvarSmTrace(), 7, "{} candidate control set doesn't match any coherent FEC",
              name_ );
      return false;
   }
   return false;
}

bool OsfpApSelCoherentHelper::matchControlSet( std::uint8_t mediaInterfaceCode,
                                               Xcvr::CmisVendorType vendorType ) const {
   auto const state = static_cast< std::uint8_t >( coherentCliConfig_.state );
   if ( state == resolvedConfigValid ) {
      // A code without a coherent application runs no coherent FEC.
      auto const app =
         Xcvr::CmisCoherentApplicationApi::getCoherentApplication( mediaInterfaceCode, vendorType );
      auto const candidate = app ? app->fec : Xcvr::CmisCoherentFec::coherentFecNone;
      return validateFec( static_cast< Xcvr::CmisCoherentFec >( coherentCliConfig_.fec ),
                          candidate );
   }
   if ( state == resolvedConfigNone || state == resolvedConfigUnresolved ) {
      VTRACE( moduvarSmTrace(), 7, "{} coherent FEC config ignored while matching control set",
              name_ );
      return true;
   }
   return false;
}

// ---------------------------------------------------------------- selection

OsfpApSelHelper::OsfpApSelHelper( Pelin::String const & name,
                                  Vyr::Ptr< Xcvr::XcvrLaneConfig const > xcvrLaneConfig,
                                  Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > parsedEeprom,
                                  std::uint8_t lanes, CoherentCliConfig coherentCliConfig,
                                  bool isCoherentModule, bool is800gActiveMedia,
                                  Xcvr::CmisApplicationMapping const & overrideApplicationMap )
      : name_( name ), xcvrLaneConfig_( std::move( xcvrLaneConfig ) ),
        parsedEeprom_( std::move( parsedEeprom ) ), lanes_( lanes ),
        coherentCliConfig_( coherentCliConfig ), isCoherentModule_( isCoherentModule ),
        is800gActiveMedia_( is800gActiveMedia ), overrideApplicationMap_( overrideApplicationMap ) {}

Vyr::Ptr< OsfpApSelHelper > OsfpApSelHelper::OsfpApSelHelperIs(
   Pelin::String const & name, Vyr::Ptr< Xcvr::XcvrLaneConfig const > xcvrLaneConfig,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > parsedEeprom, std::uint8_t lanes,
   CoherentCliConfig coherentCliConfig, bool isCoherentModule, bool is800gActiveMedia,
   Xcvr::CmisApplicationMapping const & overrideApplicationMap ) {
   return osfpApSelHelperFactory( name, std::move( xcvrLaneConfig ), std::move( parsedEeprom ),
                                  lanes, coherentCliConfig, isCoherentModule, is800gActiveMedia,
                                  overrideApplicationMap );
}

Vyr::Ptr< OsfpApSelHelper > osfpApSelHelperFactory(
   Pelin::String const & name, Vyr::Ptr< Xcvr::XcvrLaneConfig const > xcvrLaneConfig,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > parsedEeprom, std::uint8_t lanes,
   CoherentCliConfig coherentCliConfig, bool isCoherentModule, bool is800gActiveMedia,
   Xcvr::CmisApplicationMapping const & overrideApplicationMap ) {
   auto h = Vyr::make< OsfpApSelHelper >( name, std::move( xcvrLaneConfig ),
                                          std::move( parsedEeprom ), lanes, coherentCliConfig,
                                          isCoherentModule, is800gActiveMedia,
                                          overrideApplicationMap );
   h->hasNotificationActiveIs( true );
   return h;
}

Xcvr::CmisApplication OsfpApSelHelper::application( std::uint8_t code ) const {
   if ( !parsedEeprom_ ) return {};
   return parsedEeprom_->application( code ).value_or( Xcvr::CmisApplication{} );
}

bool OsfpApSelHelper::supportedLinkMode( Interface::EthLinkMode linkMode ) const {
   return linkMode >= 9 && linkMode <= 22;
}

Vyr::Ptr< Xcvr::CmisControlSet > OsfpApSelHelper::generateControlSet(
   Pelin::Bytes const & activeSet ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   if ( !overrideApplicationMap_.laneToApplication.empty() ) {
      return computeOverrideControlSet( activeSet );
   }
   auto set = matchControlSet( activeSet );
   if ( !validControlSet( set ) ) {
      VTRACE( moduvarSmTrace(), 0, "{} has unusable ApSel codes, so we try partial match ApSel.",
              name_ );
      set = partialMatchControlSet( set->registerImage() );
      VTRACE( moduvarSmTrace(), 2, "{} computed partial Staged Control Set:\n{}", name_,
              set->prettyStringRep() );
   }
   if ( !validControlSet( set ) ) {
      VTRACE( moduvarSmTrace(), 0, "{} has unusable ApSel codes, so we write default ApSel.",
              name_ );
      set = defaultControlSet( activeSet );
      VTRACE( moduvarSmTrace(), 2, "{} computed default Staged Control Set:\n{}", name_,
              set->prettyStringRep() );
   }
   return set;
}

Vyr::Ptr< Xcvr::CmisControlSet > OsfpApSelHelper::matchControlSet(
   Pelin::Bytes const & activeSet ) {
   auto set = Xcvr::cmisControlSetFactory( activeSet, lanes_ );
   if ( isCoherentModule_ ) osfpApSelCoherentHelperIs( name_, coherentCliConfig_ );
   if ( !xcvrLaneConfig_ ) return set;
   // The lane configuration holds lanes 0 to N-1. A control set has eight
   // lanes: configured lanes beyond them have no AppSel byte to carry.
   std::size_t const configured = xcvrLaneConfig_->laneConfigs();
   unsigned const n = static_cast< unsigned >(
      std::min< std::size_t >( configured, Xcvr::cmisMaxControlSetLanes ) );
   if ( configured > n ) {
      VTRACE( moduvarSmTrace(), 0, "{} lane configuration has {} lanes; lanes {} and up get "
              "no application", name_, configured, n );
   }
   for ( unsigned i = 0; i < n; ++i ) set->laneApSelIs( static_cast< Xcvr::CmisLane >( i ), 0 );
   auto const vendorType =
      parsedEeprom_ ? parsedEeprom_->vendorType() : Xcvr::CmisVendorType::vendorTypeUnknown;
   unsigned skip = 0;
   for ( unsigned i = 0; i < n; ++i ) {
      if ( skip > 0 ) {
         --skip;
         VTRACE( moduvarSmTrace(), 7, "{} skipping lane: {}, lanesToSkip  remaining: {}", name_,
                 i, skip );
         continue;
      }
      auto const lc = xcvrLaneConfig_->laneConfig( static_cast< Xcvr::LaneId >( i ) );
      if ( !lc ) {
         // A lane inside 0 to N-1 that the configuration does not hold:
         // nothing is asked of it.
         VTRACE( moduvarSmTrace(), 7, "{} no lane configuration on lane {}", name_, i );
         continue;
      }
      auto const mode = lc->linkMode();
      if ( !supportedLinkMode( mode ) ) {
         VTRACE( moduvarSmTrace(), 7, "{} unsupported linkMode {} on lane {}", name_, mode, i );
         continue;
      }
      auto const speed = Interface::EthTypesApi::linkModeToEthSpeed( mode );
      auto const count = Interface::EthTypesApi::linkModeToEthLaneCount( mode );
      if ( speed == Interface::EthSpeed::speedUnknown ||
           count == Interface::EthLaneCount::laneCountUnknown ) {
         VTRACE( moduvarSmTrace(), 7,
                 "{} speed or laneCount unknown => speed: {}, laneCount: {}", name_,
                 toString( speed ), toString( count ) );
         continue;
      }
      if ( !parsedEeprom_ ) continue;
      for ( auto const & [ code, app ] : parsedEeprom_->applicationMap() ) {
         // AppSel codes are four bits: a table key beyond 15 cannot be
         // selected.
         if ( code == 0 || code > 15 ) continue;
         auto const host = app.hostElectricalEntry();
         if ( host.speed != speed || host.laneCount != count ) continue;
         if ( osfpApSelCoherentHelper_ &&
              !osfpApSelCoherentHelper_->matchControlSet( app.mediaInterfaceId, vendorType ) ) {
            VTRACE( moduvarSmTrace(), 7, "{} ignoring ApSel: {}. Coherent FEC was not matched.",
                    name_, code );
            continue;
         }
         if ( !app.hostStartLaneSupported( static_cast< std::uint8_t >( i ) ) ) continue;
         unsigned const width = Interface::EthTypesApi::laneCountNumber( count );
         skip = width;
         if ( i + width > n ) {
            VTRACE( moduvarSmTrace(), 7, "{} ignoring ApSel: {} for lane {}. Requires too many "
                    "lanes.", name_, code, i );
            continue;
         }
         VTRACE( moduvarSmTrace(), 7, "{} picking ApSel start lane {} -> code: {}, lanes: {}",
                 name_, i, code, width );
         for ( unsigned l = i; l < i + width; ++l ) {
            VTRACE( moduvarSmTrace(), 7, "{} writing ApSel code {} with start lane {} into index {}",
                    name_, code, i, l );
            set->laneApSelIs( static_cast< Xcvr::CmisLane >( l ), apSelByte( code, i ) );
         }
         skip = width - 1;
         break;
      }
   }
   return set;
}

void OsfpApSelHelper::fillFromStartLanes( Xcvr::CmisControlSet & set,
                                          Xcvr::CmisApplication const & app, std::uint8_t code,
                                          unsigned from ) const {
   unsigned const h =
      Interface::EthTypesApi::laneCountNumber( app.hostElectricalEntry().laneCount );
   unsigned s = from;
   while ( s < Xcvr::cmisMaxControlSetLanes ) {
      if ( !app.hostStartLaneSupported( static_cast< std::uint8_t >( s ) ) ) {
         ++s;
         continue;
      }
      unsigned const w = h > 0 ? h : app.hostLaneCount;
      if ( w == 0 ) {
         ++s;
         continue;
      }
      for ( unsigned l = s; l < s + w && l < Xcvr::cmisMaxControlSetLanes; ++l ) {
         VTRACE( moduvarSmTrace(), 7, "{} writing ApSel code {} with start lane {} into index {}",
                 name_, code, s, l );
         set.laneApSelIs( static_cast< Xcvr::CmisLane >( l ), apSelByte( code, s ) );
      }
      s += w;
   }
}

Vyr::Ptr< Xcvr::CmisControlSet > OsfpApSelHelper::partialMatchControlSet(
   Pelin::Bytes const & matchSet ) {
   auto set = Xcvr::cmisControlSetFactory( matchSet, lanes_ );
   auto const c0 = set->laneApSelDecoded( 0 ).appCode;
   if ( c0 == 0 ) return set;
   auto const app = application( c0 );
   unsigned const h =
      Interface::EthTypesApi::laneCountNumber( app.hostElectricalEntry().laneCount );
   // Lane 0's data path keeps its bytes; the blocks start after it.
   fillFromStartLanes( *set, app, c0, h );
   return set;
}

Vyr::Ptr< Xcvr::CmisControlSet > OsfpApSelHelper::defaultControlSet(
   Pelin::Bytes const & activeSet ) {
   auto set = Xcvr::cmisControlSetFactory( activeSet, lanes_ );
   for ( Xcvr::CmisLane l = 0; l < Xcvr::cmisMaxControlSetLanes; ++l ) set->laneApSelIs( l, 0 );
   auto const app = parsedEeprom_ ? parsedEeprom_->defaultApplication() : Xcvr::CmisApplication{};
   fillFromStartLanes( *set, app, 1, 0 );
   return set;
}

Vyr::Ptr< Xcvr::CmisControlSet > OsfpApSelHelper::computeOverrideControlSet(
   Pelin::Bytes const & activeSet ) {
   auto set = Xcvr::cmisControlSetFactory( activeSet, lanes_ );
   auto const & map = overrideApplicationMap_.laneToApplication;
   for ( Xcvr::CmisLane l = 0; l < Xcvr::cmisMaxControlSetLanes; ++l ) {
      auto const it = map.find( l );
      if ( it != map.end() ) {
         auto const code = it->second.appCode;
         auto const start = it->second.dataPathId;
         VTRACE( moduvarSmTrace(), 7, "{} overriding ApSel code {} with start lane {} on index {}",
                 name_, code, start, l );
         set->laneApSelIs( l, apSelByte( code, start % 8 ) );
      } else {
         VTRACE( moduvarSmTrace(), 7,
                 "{} no overriding ApSel; setting ApSel code {} on index {}", name_, 0, l );
         set->laneApSelIs( l, 0 );
      }
   }
   return set;
}

bool OsfpApSelHelper::validControlSet(
   Vyr::Ptr< Xcvr::CmisControlSet const > const & controlSet ) const {
   if ( !controlSet ) return false;
   if ( controlSet->hasInactiveLanes() ) {
      // Only a 400G-FR4 module whose lane 0 application cannot fill the
      // module may leave lanes without one.
      if ( application( 1 ).mediaInterfaceId != mediaInterface400gFr4 ) return false;
      auto const c0 = controlSet->laneApSelDecoded( 0 ).appCode;
      if ( c0 == 0 || !parsedEeprom_ || !parsedEeprom_->application( c0 ) ) return false;
      if ( !application( c0 ).isFragmented( lanes_ ) ) return false;
   }
   if ( !is800gActiveMedia_ || allow800GMixedApplicationCodes_ ) return true;
   VTRACE( moduvarSmTrace(), 7, "{} 800G active module, allow800GMixedApplicationCodes: {}",
           name_, allow800GMixedApplicationCodes_ );
   auto const c0 = controlSet->laneApSelDecoded( 0 ).appCode;
   for ( Xcvr::CmisLane l = 1; l < controlSet->lanes(); ++l ) {
      auto const c = controlSet->laneApSelDecoded( l ).appCode;
      if ( c != c0 ) {
         VTRACE( moduvarSmTrace(), 7, "{} control set is invalid. Lane {} application code is {} "
                 "which does not match {}", name_, l, c, c0 );
         return false;
      }
   }
   return true;
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in OsfpApSelHelper.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( OsfpApSelHelper, OSFP_AP_SEL_HELPER_FIELDS )
} // namespace Moduvar
