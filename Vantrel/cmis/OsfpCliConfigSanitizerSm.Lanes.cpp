// The command-line sanitizer's per-lane settings: the signal tuning values
// (command line, auto-tuning, factory and module defaults within what the
// module advertises) and the application override of each lane.
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"

#include "Vantrel/core/CmisSmTrace.h"

#include <algorithm>
#include <optional>

namespace Moduvar {

// ---------------------------------------------------------------- signal tuning

std::uint8_t CmisCliConfigSanitizer::tuningValToApply( bool overrideTuning, bool implemented, bool autoTuning,
                                                        bool cliValueInRange, bool autoValueInRange,
                                                        bool fdlValueInRange, std::uint8_t closerFdlValue,
                                                        Xcvr::TuningValue cliValue, std::uint8_t autoValue,
                                                        Xcvr::TuningValue fdlValue, std::uint8_t defaultValue ) {
   auto fdlStep = [ & ]() -> std::uint8_t {
      if ( !fdlValue.valid ) return defaultValue;
      if ( overrideTuning || fdlValueInRange ) return fdlValue.value;
      return closerFdlValue;
   };
   if ( cliValue.valid && ( overrideTuning || ( implemented && cliValueInRange ) ) ) return cliValue.value;
   if ( implemented ) return autoTuning && autoValueInRange ? autoValue : fdlStep();
   return overrideTuning ? fdlStep() : defaultValue;
}

void CmisCliConfigSanitizer::processSlotTuningParams( Xcvr::LaneId lane ) {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ ) return;
   auto const & st = *xcvrStatus_;
   if ( !st.writableEeprom() ) {
      VTRACE( moduvarSmTrace(), 1, "{} stop processSlotTuningParams for copper cables on lane {}", name(), lane );
      return;
   }
   auto const def = st.defaultCmisTuningParamValue( lane );
   if ( !def ) {
      VTRACE( moduvarSmTrace(), 1, "{} stop processSlotTuningParams if defaultTuning is not ready on lane {}",
              name(), lane );
      return;
   }
   // The factory (FDL) tuning of the slot; a lane the slot gives none for
   // has no FDL value (each control then falls back as for an unset one).
   auto const slotCfg = Vyr::ptrCast< Xcvr::CmisConfig const >( st.xcvrConfig() );
   Xcvr::LaneTuningParameter const fdl =
      slotCfg ? slotCfg->fdlTuningParam( lane ).value_or( Xcvr::LaneTuningParameter{} ) : Xcvr::LaneTuningParameter{};
   bool const overrideTuning = xcvrConfigCli_ && xcvrConfigCli_->overrideTuning();
   Xcvr::LaneTuningParameter const cli =
      xcvrConfigCli_ ? xcvrConfigCli_->slotTuningParams( lane ).value_or( Xcvr::LaneTuningParameter{} )
                     : Xcvr::LaneTuningParameter{};
   bool const autoValid = cmisAutoTuningConfig_ && cmisAutoTuningConfig_->generationValid();
   auto autoOf = [ & ]( auto const & col ) -> std::optional< std::uint8_t > {
      if ( !autoValid ) return std::nullopt;
      auto it = col.find( lane );
      if ( it == col.end() ) return std::nullopt;
      return it->second;
   };
   auto const & caps = st.cmisTuningParamCapabilities();
   // One control bounded by a largest allowed value.
   auto bounded = [ & ]( bool implemented, std::uint8_t max, Xcvr::TuningValue cv, std::optional< std::uint8_t > av,
                         Xcvr::TuningValue fv, std::uint8_t dv ) {
      return tuningValToApply( overrideTuning, implemented, av.has_value(), cv.value <= max,
                               av.value_or( 0 ) <= max, fv.value <= max, max, cv, av.value_or( 0 ), fv, dv );
   };
   Xcvr::CmisTuningParamValue v;
   v.txInputEqualization = bounded( caps.txFixedInputEqSupported, caps.txInputEqMax, cli.txInputEqualization,
                                    std::nullopt, fdl.txInputEqualization, def->txInputEqualization );
   std::optional< std::uint8_t > autoPre, autoPost, autoAmp;
   if ( cmisAutoTuningConfig_ ) {
      autoPre = autoOf( cmisAutoTuningConfig_->rxOutputPreEmphasisMap() );
      autoPost = autoOf( cmisAutoTuningConfig_->rxOutputPostEmphasisMap() );
      autoAmp = autoOf( cmisAutoTuningConfig_->rxOutputAmplitudeMap() );
   }
   v.rxOutputPreEmphasis = bounded( caps.rxOutputPreCursorSupported, caps.rxOutputPreCursorMax,
                                    cli.rxOutputPreEmphasis, autoPre, fdl.rxOutputPreEmphasis,
                                    def->rxOutputPreEmphasis );
   v.rxOutputPostEmphasis = bounded( caps.rxOutputPostCursorSupported, caps.rxOutputPostCursorMax,
                                     cli.rxOutputPostEmphasis, autoPost, fdl.rxOutputPostEmphasis,
                                     def->rxOutputPostEmphasis );
   // Amplitude codes 0-3; the module advertises each it supports.
   auto supported = [ &caps ]( std::uint8_t code ) { return Xcvr::rxOutputAmplitudeCodeSupported( caps, code ); };
   Xcvr::TuningValue const ca = cli.rxOutputAmplitude, fa = fdl.rxOutputAmplitude;
   v.rxOutputAmplitude = tuningValToApply(
      overrideTuning, caps.rxOutputAmplitudeSupported, autoAmp.has_value(), supported( ca.value ),
      autoAmp && supported( *autoAmp ), supported( fa.value ), closerAmplitudeCode( fa.value, supported ), ca,
      autoAmp.value_or( 0 ), fa, def->rxOutputAmplitude );
   std::uint8_t const eq = tuningValToApply(
      overrideTuning, caps.txAdaptiveInputEqSupported, false, true, true, true, 0, cli.txInputAdaptiveEqEnable, 0,
      fdl.txInputAdaptiveEqEnable, def->txInputAdaptiveEqEnable ? 1 : 0 );
   v.txInputAdaptiveEqEnable = eq == 1;
   VTRACE( moduvarSmTrace(), 1,
           "{} processSlotTuningParams finalTuning: laneId={} txInputEqualization={} rxOutputPostEmphasis={} "
           "rxOutputPreEmphasis={} rxOutputAmplitude={} txInputAdaptiveEqEnable={} overrideTuning:{}",
           name(), lane, v.txInputEqualization, v.rxOutputPostEmphasis, v.rxOutputPreEmphasis,
           v.rxOutputAmplitude, v.txInputAdaptiveEqEnable, overrideTuning );
   cmisConfigCli_->slotTuningParamsIs( lane, v );
}

void CmisCliConfigSanitizer::handleSlotTuningParams( Xcvr::LaneId lane ) {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ || adapterPresent() ) return;
   processSlotTuningParams( lane );
}

void CmisCliConfigSanitizer::handleSlotTuningParams() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ ) return;
   // The lanes the status holds tuning for: its lane count.
   std::uint32_t const lanes = std::min< std::uint32_t >( xcvrStatus_->maxChannels(), 256 );
   for ( std::uint32_t lane = 0; lane < lanes; ++lane ) processSlotTuningParams( static_cast< Xcvr::LaneId >( lane ) );
}

// ---------------------------------------------------------------- application override

void CmisCliConfigSanitizer::handleApplicationOverride() {
   CMIS_SM_TRACE( name() );
   if ( !started_ || !modulePresent() || adapterPresent() ) return;
   Xcvr::CmisApplicationMapping mapping;
   // Start lanes are 3-bit fields: a module is taken for at most 8 lanes.
   std::uint32_t const n = std::min< std::uint32_t >( xcvrStatus_->capabilities().maxChannels, 8 );
   auto publish = [ & ] { cmisConfigCli_->overrideApplicationIs( mapping ); };
   if ( !xcvrConfigCli_ || xcvrConfigCli_->applicationOverrideMap().empty() ) {
      VTRACE( moduvarSmTrace(), 5,
              "{} handleApplicationOverride no application override is applied; setting all lanes override ApSel "
              "to 0",
              name() );
      publish();
      return;
   }
   auto const & raw = xcvrConfigCli_->applicationOverrideMap();
   auto const eeprom = xcvrStatus_->eepromContents();
   auto advertised = [ & ]( std::uint8_t code ) -> std::optional< Xcvr::CmisApplication > {
      if ( !eeprom ) return std::nullopt;
      return eeprom->application( code );
   };
   auto set = [ & ]( std::uint8_t lane, std::uint8_t code, std::uint8_t start ) {
      mapping.laneToApplication[ lane ] = { code, start };
      VTRACE( moduvarSmTrace(), 5,
              "{} handleApplicationOverride override ApSel set to: {} on lane: {} starting at lane: {}", name(), code,
              lane, start );
   };
   auto const moduleWide = raw.find( 0 );
   if ( moduleWide != raw.end() ) {
      std::uint8_t const code = moduleWide->second.appCode;
      if ( auto app = advertised( code ) ) {
         // An application without host lanes groups nothing: every lane
         // starts its own group.
         unsigned const w = app->hostLaneCount ? app->hostLaneCount : 1;
         for ( std::uint32_t j = 0; j < n; ++j ) {
            set( static_cast< std::uint8_t >( j ), code, static_cast< std::uint8_t >( j / w * w ) );
         }
         publish();
         return;
      }
   }
   for ( std::uint32_t i = 0; i < n; ++i ) {
      auto it = raw.find( static_cast< Xcvr::LaneId >( i + 1 ) );
      if ( it == raw.end() ) continue;
      std::uint8_t const code = it->second.appCode;
      unsigned w = it->second.laneCount;
      if ( !w ) {
         auto app = advertised( code );
         if ( !app ) continue;
         w = app->hostLaneCount;
      }
      for ( std::uint32_t j = i; j < std::min< std::uint32_t >( i + w, n ); ++j ) {
         auto held = mapping.laneToApplication.find( static_cast< Xcvr::LaneId >( j ) );
         if ( held != mapping.laneToApplication.end() && !( held->second == Xcvr::CmisLaneApSel{} ) ) break;
         set( static_cast< std::uint8_t >( j ), code, static_cast< std::uint8_t >( code ? i : 0 ) );
      }
   }
   publish();
}

void CmisCliConfigSanitizer::handleApplicationOverride( Xcvr::LaneId ) {
   if ( started_ && modulePresent() ) handleApplicationOverride();
}

} // namespace Moduvar
