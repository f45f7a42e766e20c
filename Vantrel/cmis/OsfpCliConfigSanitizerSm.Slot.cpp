// The command-line sanitizer's slot-wide settings: the media-type override,
// virtual removal, the ID EEPROM dump request, module power, the
// transmitter disable of a coherent module, the line-system amplifiers, the
// receiver auto-squelch, the DOM threshold override, and the programmable
// output power with its child sanitizer.
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"

#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/cmis/OsfpEepromStatusHelper.h"

#include <cmath>
#include <limits>

namespace Moduvar {

// ---------------------------------------------------------------- slot-level settings

void CmisCliConfigSanitizer::handleMediaTypeOverrideCli() {
   CMIS_SM_TRACE( name() );
   if ( !started_ || !xcvrStatus_ || adapterPresent() ) return;
   if ( !xcvrConfigCli_ ) {
      cmisConfigCli_->overrideMediaTypeIs( Xcvr::MediaType::mediaTypeUnknown );
      return;
   }
   // The command line names the media type (or gives its number).
   std::string const & raw = xcvrConfigCli_->overrideMediaType();
   Xcvr::MediaType const m = OsfpEepromStatusHelper::overrideMediaTypeValue( raw );
   VTRACE( moduvarSmTrace(), 7, "{} overrideMediaType: {}", name(), raw );
   if ( !raw.empty() && ( m == Xcvr::MediaType::mediaTypeUnknown ||
                          !OsfpEepromStatusHelper::isSupportedMediaType( *xcvrStatus_, m ) ) ) {
      VTRACE( moduvarSmTrace(), 7, "{} overrideMediaType: {} is not supported on this slot", name(), raw );
      return;
   }
   cmisConfigCli_->overrideMediaTypeIs( m );
}

void CmisCliConfigSanitizer::handleForceModuleRemovedChanged() {
   CMIS_SM_TRACE( name() );
   if ( !started_ ) {
      VTRACE( moduvarSmTrace(), 7, "{} returning early in handleForceModuleRemovedChanged", name() );
      return;
   }
   cmisConfigCli_->forceModuleRemovedIs( xcvrConfigCli_ && xcvrConfigCli_->forceModuleRemoved() );
}

void CmisCliConfigSanitizer::handleIdEepromDumpRequest() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrConfigCli_ || !started_ || !xcvrStatus_ ) return;
   double const t = xcvrConfigCli_->idEepromDumpRequestTime();
   if ( adapterPresent() ) {
      VTRACE( moduvarSmTrace(), 7, "EEPROM dump requested on swizzled interface {} at {}", name(), t );
      return;
   }
   cmisConfigCli_->eepromDumpRequestIs( t );
}

void CmisCliConfigSanitizer::handleModulePowerIgnoreCli() {
   CMIS_SM_TRACE( name() );
   if ( !started_ ) return;
   bool const v = xcvrConfigCli_ && xcvrConfigCli_->modulePowerIgnore();
   cmisConfigCli_->modulePowerIgnoreIs( v );
   VTRACE( moduvarSmTrace(), 5, "{} handleModulePowerIgnoreCli cmisConfigCli modulePowerIgnore changed to: {}",
           name(), v );
}

void CmisCliConfigSanitizer::handleTransmitOutputDisable() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrConfig_ || !xgc_ ) return;
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) {
      Quilo::IntfId const id( intf );
      if ( xgc_->txDisabledIntf( id ) ) handleTransmitOutputDisable( id );
   }
}

void CmisCliConfigSanitizer::handleTransmitOutputDisable( Quilo::IntfId const & intf ) {
   CMIS_SM_TRACE( name() );
   std::uint8_t const map = cmisConfigCli_->laneTransmitOutputDisableMap();
   if ( intf.toString() != primaryIntf() ) {
      VTRACE( moduvarSmTrace(), 8, "{} handleTransmitOutputDisable intf {} ignored", name(), intf.toString() );
      return;
   }
   // The status classifies a coherent (ZR) module as optical kind 2.
   if ( !xcvrStatus_ || xcvrStatus_->opticalDetect() != 2 ) {
      cmisConfigCli_->laneTransmitOutputDisableMapIs( 0 );
      VTRACE( moduvarSmTrace(), 5,
              "{} handleTransmitOutputDisable non-Zr xcvr present: laneTransmitOutputDisableMap reset", name() );
      return;
   }
   bool const disabled = xgc_ && xgc_->txDisabledIntf( intf ).value_or( false );
   auto const next = static_cast< std::uint8_t >( disabled ? ( map | 0x1 ) : ( map & ~0x1 ) );
   VTRACE( moduvarSmTrace(), 5, "{} handleTransmitOutputDisable laneTransmitOutputDisableMap changed to: 0x{:x}",
           name(), next );
   cmisConfigCli_->laneTransmitOutputDisableMapIs( next );
}

// ---------------------------------------------------------------- line system and auto-squelch

void CmisCliConfigSanitizer::handleLineSystemCliConfig() {
   CMIS_SM_TRACE( name() );
   if ( !localLineSystemCliConfig_ ) return;
   if ( rawLineSystemCliConfig_ ) {
      handleLineSystemControlPath();
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{} handleLineSystemCliConfig reset to default", name() );
   localLineSystemCliConfig_->boosterIs( {} );
   localLineSystemCliConfig_->preAmpIs( {} );
}

void CmisCliConfigSanitizer::handleLineSystemControlPath() {
   CMIS_SM_TRACE( name() );
   if ( !rawLineSystemCliConfig_ || !localLineSystemCliConfig_ ) return;
   auto const b = rawLineSystemCliConfig_->booster();
   auto const p = rawLineSystemCliConfig_->preAmp();
   VTRACE( moduvarSmTrace(), 1,
           "{} handleLineSystemControlPath booster.enabled={}, booster.txDisable={}; pre-amp.enabled={}, "
           "pre-amp.txDisable={}",
           name(), b.enabled, b.txDisable, p.enabled, p.txDisable );
   localLineSystemCliConfig_->boosterIs( b );
   localLineSystemCliConfig_->preAmpIs( p );
}

// The module lets the host disable the receiver's auto-squelch: page 01h
// byte 156 bit 2. (Byte 162 bit 3 beside it in the signal-integrity
// advertisement is the receiver output pre-cursor control.) The decoded
// contents carry no flag for it; the byte is read from the page as the
// module was last read.
static bool rxAutoSquelchControlSupported( Xcvr::CmisStatus const & st ) {
   auto const raw = st.rawEeprom();
   auto const page = raw ? raw->memoryPtr( Xcvr::CmisBankAndPage::upper( 0, 0x01 ) ) : nullptr;
   constexpr std::size_t at = 156 - 128;
   return page && page->size() > at && ( ( *page )[ at ] & 0x04 );
}

void CmisCliConfigSanitizer::handleRxAutoSquelchConfig() {
   CMIS_SM_TRACE( name() );
   bool const present = modulePresent();
   bool const coherent =
      present && Xcvr::isCoherentMediaType( static_cast< Xcvr::MediaType >( xcvrStatus_->detectedMediaType() ) );
   if ( !started_ || !present || !coherent ) {
      VTRACE( moduvarSmTrace(), 5, "{} squelch config ignored: sanitizerSm started {}, xcvr present {}, xcvr coherent {}",
              name(), started_, present, coherent );
      cmisConfigCli_->rxAutoSquelchConfigIs( {} );
      return;
   }
   Xcvr::SquelchConfig const raw = xcvrConfigCli_ ? xcvrConfigCli_->rxAutoSquelchConfig() : Xcvr::SquelchConfig{};
   bool const supported = rxAutoSquelchControlSupported( *xcvrStatus_ );
   VTRACE( moduvarSmTrace(), 5, "{} -> config valid: {}, supported: {}, override: {}", name(), raw.valid, supported,
           raw.overrideApplied );
   if ( raw.valid && ( supported || raw.overrideApplied ) ) {
      cmisConfigCli_->rxAutoSquelchConfigIs(
         { true, raw.autoSquelchEnabled && !raw.moduleDefault, raw.moduleDefault, raw.overrideApplied } );
      return;
   }
   VTRACE( moduvarSmTrace(), 5, "{} choosing module default squelch config.", name() );
   cmisConfigCli_->rxAutoSquelchConfigIs( { true, false, true, false } );
}

// ---------------------------------------------------------------- DOM threshold override

void CmisCliConfigSanitizer::handleDomThresholdOverrideEnabled() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ || !xgc_ ) return;
   if ( xcvrStatus_->adapterPresent() ) return;
   if ( !xcvrStatus_->writableEeprom() ) {
      VTRACE( moduvarSmTrace(), 1, "{} stop handleDomThresholdOverrideEnabled for copper cables", name() );
      return;
   }
   if ( !xgc_->domThresholdOverrideEnabled() ) {
      cmisConfigCli_->domThresholdOverrideEnabledIs( false );
      VTRACE( moduvarSmTrace(), 1, "{} handleDomThresholdOverrideEnabled: domThresholdOverrideEnabled = False",
              name() );
   } else {
      auto const & vi = xcvrStatus_->vendorInfo();
      // The pattern must begin with the module's value (an empty value
      // matches every pattern); the serial number with the prefix.
      auto begins = []( std::string const & s, std::string const & prefix ) {
         return s.compare( 0, prefix.size(), prefix ) == 0 && s.size() >= prefix.size();
      };
      bool found = false;
      for ( auto const & [ entryName, entry ] : xgc_->domThresholdOverrideMap() ) {
         if ( !entry ) continue;
         if ( !begins( entry->vendorName(), vi.vendorName ) || !begins( entry->vendorPn(), vi.vendorPn ) ||
              !begins( vi.vendorSn, entry->vendorSnPrefix() ) ) {
            continue;
         }
         auto data = cmisConfigCli_->domThresholdOverrideData();
         if ( !data ) data = cmisConfigCli_->domThresholdOverrideDataIs( entryName );
         data->rxPowerIs( entry->rxPower() );
         data->txPowerIs( entry->txPower() );
         found = true;
      }
      if ( found ) {
         auto const & d = *cmisConfigCli_->domThresholdOverrideData();
         VTRACE( moduvarSmTrace(), 1,
                 "{} handleDomThresholdOverrideEnabled: domThresholdOverrideEnabled = True txPowerHighWarnIndBm = {} "
                 "txPowerLowWarnIndBm = {} txPowerHighAlarmIndBm = {} txPowerLowAlarmIndBm = {} "
                 "rxPowerHighWarnIndBm = {} rxPowerLowWarnIndBm = {} rxPowerHighAlarmIndBm = {} "
                 "rxPowerLowAlarmIndBm = {}",
                 name(), d.txPower().highWarn, d.txPower().lowWarn, d.txPower().highAlarm, d.txPower().lowAlarm,
                 d.rxPower().highWarn, d.rxPower().lowWarn, d.rxPower().highAlarm, d.rxPower().lowAlarm );
      } else {
         VTRACE( moduvarSmTrace(), 1,
                 "{} handleDomThresholdOverrideEnabled: domThresholdOverrideEnabled = False "
                 "findMatchDomThresholdOverrideData = False",
                 name() );
      }
      cmisConfigCli_->domThresholdOverrideEnabledIs( found );
   }
   cmisConfigCli_->domThresholdOverrideChangedInc( 1u );
}

// ---------------------------------------------------------------- programmable output power

void CmisCliConfigSanitizer::handlePrgOutputPowerConfigChange() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ ) return;
   auto c = cmisConfigCli_->cmisPrgOutputPowerCliConfig();
   c.valid = xcvrStatus_->capabilities().programmableOutputPower;
   cmisConfigCli_->cmisPrgOutputPowerCliConfigIs( c );
   if ( !xcvrConfig_ ) return;
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) handlePrgOutputPowerConfigChange( intf );
}

void CmisCliConfigSanitizer::handlePrgOutputPowerConfigChange( Pelin::String const & intf ) {
   CMIS_SM_TRACE( name() );
   if ( intf != primaryIntf() ) {
      VTRACE( moduvarSmTrace(), 8, "{} handlePrgOutputPowerConfigChange intf {}", name(), intf );
      return;
   }
   if ( !xcvrStatus_ || !xcvrStatus_->capabilities().programmableOutputPower ) {
      cmisCliPrgOutputPowerConfigSanitizerSmDel();
      VTRACE( moduvarSmTrace(), 5,
              "{} handlePrgOutputPowerConfigChange output power not programmable, txPowerConfig changes ignored",
              name() );
      return;
   }
   if ( auto entry = xgc_ ? xgc_->txPowerConfig( intf ) : Vyr::Ptr< Xcvr::PowerConfig >() ) {
      cmisCliPrgOutputPowerConfigSanitizerSmIs( xcvrStatus_, entry, cmisConfigCli_ );
      VTRACE( moduvarSmTrace(), 5,
              "{} handlePrgOutputPowerConfigChange txPowerConfig added, start prgOutputConfigSanitizerSm", name() );
      return;
   }
   cmisCliPrgOutputPowerConfigSanitizerSmDel();
   auto c = cmisConfigCli_->cmisPrgOutputPowerCliConfig();
   c.targetPower = Xcvr::encodeEnhancedDomPower( xcvrStatus_->prgOutputPowerCapabilities().targetPower );
   cmisConfigCli_->cmisPrgOutputPowerCliConfigIs( c );
   VTRACE( moduvarSmTrace(), 5,
           "{} handlePrgOutputPowerConfigChange txPowerConfig removed, stop prgOutputConfigSanitizerSm", name() );
}

Vyr::Ptr< CmisCliPrgOutputPowerConfigSanitizer > CmisCliConfigSanitizer::cmisCliPrgOutputPowerConfigSanitizerSmIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & st, Vyr::Ptr< Xcvr::PowerConfig const > const & pc,
   Vyr::Ptr< CmisCliConfig > const & cli ) {
   if ( prgOutputPowerSm_ && prgOutputPowerSm_->inputs() == std::tie( st, pc, cli ) ) return prgOutputPowerSm_;
   cmisCliPrgOutputPowerConfigSanitizerSmDel();
   prgOutputPowerSm_ = CmisCliPrgOutputPowerConfigSanitizer::CmisCliPrgOutputPowerConfigSanitizerIs( st, pc, cli );
   return prgOutputPowerSm_;
}

void CmisCliConfigSanitizer::cmisCliPrgOutputPowerConfigSanitizerSmDel() {
   if ( !prgOutputPowerSm_ ) return;
   prgOutputPowerSm_->vyrDoZombieReactors( true );
   prgOutputPowerSm_->hasNotificationActiveIs( false );
   prgOutputPowerSm_ = nullptr;
}

CmisCliPrgOutputPowerConfigSanitizer::CmisCliPrgOutputPowerConfigSanitizer(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::PowerConfig const > const & txPowerConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli )
      : xcvrStatus_( xcvrStatus ), txPowerConfig_( txPowerConfig ), cmisConfigCli_( cmisConfigCli ) {
   if ( txPowerConfig_ ) {
      vyrTxPowerConfig_ = std::make_unique< SanitizerReactor< CmisCliPrgOutputPowerConfigSanitizer, Xcvr::PowerConfig > >(
         txPowerConfig_, this, &CmisCliPrgOutputPowerConfigSanitizer::onTxPowerConfig,
         std::initializer_list< std::string_view >{ Xcvr::PowerConfig::Attr::targetPower } );
   }
   handleInitialized();
}

CmisCliPrgOutputPowerConfigSanitizer::~CmisCliPrgOutputPowerConfigSanitizer() { vyrDoZombieReactors( true ); }

Vyr::Ptr< CmisCliPrgOutputPowerConfigSanitizer >
CmisCliPrgOutputPowerConfigSanitizer::CmisCliPrgOutputPowerConfigSanitizerIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::PowerConfig const > const & txPowerConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli ) {
   auto s = Vyr::make< CmisCliPrgOutputPowerConfigSanitizer >( xcvrStatus, txPowerConfig, cmisConfigCli );
   s->hasNotificationActiveIs( true );
   return s;
}

void CmisCliPrgOutputPowerConfigSanitizer::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
}

void CmisCliPrgOutputPowerConfigSanitizer::vyrDoZombieReactors( bool z ) {
   deleting_ = z;
   if ( vyrTxPowerConfig_ ) vyrTxPowerConfig_->isZombieIs( z );
}

void CmisCliPrgOutputPowerConfigSanitizer::onTxPowerConfig( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::PowerConfig::Attr::targetPower ) handleTxPowerChange();
}

void CmisCliPrgOutputPowerConfigSanitizer::handleTxPowerChange() {
   CMIS_SM_TRACE( name() );
   if ( !txPowerConfig_ || !xcvrStatus_ || !cmisConfigCli_ ) return;
   double const t = txPowerConfig_->targetPower();
   if ( t == -std::numeric_limits< double >::infinity() || std::isnan( t ) ) {
      char const * const fn = __PRETTY_FUNCTION__;
      VTRACE( moduvarSmTrace(), 4, "{} {} target power {} is ignored ", Vyr::functionSignature( fn ), name(), t );
      return;
   }
   auto const & caps = xcvrStatus_->prgOutputPowerCapabilities();
   double const p = t > caps.maxPower ? caps.maxPower : t < caps.minPower ? caps.minPower : t;
   VTRACE( moduvarSmTrace(), 1, "{} handleTxPowerChange new output power {} sanitized power {}", name(), t, p );
   auto c = cmisConfigCli_->cmisPrgOutputPowerCliConfig();
   c.targetPower = Xcvr::encodeEnhancedDomPower( p );
   cmisConfigCli_->cmisPrgOutputPowerCliConfigIs( c );
}

} // namespace Moduvar
