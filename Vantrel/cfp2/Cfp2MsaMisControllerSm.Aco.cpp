// The CFP2-ACO register and frequency-tuning sequence of a CFPX module: the
// entries, completions and clock steps of its states, and the tuning
// configuration they write from.
#include "Vantrel/cfp2/Cfp2Internal.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const & tr = Cfp2Detail::tr();
using Cfp2Detail::Cfp2SmTrace;
using S = Cfp2CtrlState;
using A = Cfp2AccessState;

bool hostRfAll( std::uint16_t w, std::uint16_t want ) { return ( w & 0xF000 ) == want; }
} // namespace

// A module in a CFPX-capable slot gets its transmitter pin released when its
// ports are enabled.
void maybeDeassertTxDisablePin( Xcvr::Cfp2NewStatus const & xcvrStatus,
                                Hardware::Moduvar::Cfp2ControllerConfig & configRt ) {
   if ( !xcvrStatus.cfp2SlotCapabilities().cfpxSupported || !configRt.txDisable() ) return;
   VTRACE( tr, 5, "txDisable cfpx {} 0", xcvrStatus.name() );
   configRt.txDisableIs( false );
}

void Cfp2CtrlSm::doWriteTia( unsigned i, std::uint16_t reg ) {
   accessingStateIs( A::writing );
   std::uint32_t const v =
      cfpxTuneSm_ && cfpxTuneSm_->tuneConfig() ? cfpxTuneSm_->tuneConfig()->tiaOutputVoltage().value( i ) : 0;
   std::uint16_t const word = v > 1638399u ? 0xFFFF : static_cast< std::uint16_t >( v / 25 );
   doWriteW16Register( reg, word );
}

void Cfp2CtrlSm::doAcoEntry( Cfp2CtrlState s ) {
   auto & st = *h_.xcvrStatus;
   auto * c = contents();
   auto const & hw = st.hwTuningConfig();
   switch ( s ) {
    case S::waitMdioWriteReady: armClock( mdioWriteReadyTimeout ); break;
    case S::writeRxSubsystemCtrl:
      accessingStateIs( A::writing );
      doWriteW16Register( 0xBB8D, static_cast< std::uint16_t >( ( c ? c->rxSubsystemCtrl() : 0 ) | 0xC600 ) );
      break;
    case S::writeTxDriverCtrl: {
      accessingStateIs( A::writing );
      Xcvr::HalCfpxTxDriverCtrl ctrl = c ? c->txDriverCtrl() : Xcvr::HalCfpxTxDriverCtrl( 0 );
      for ( Xcvr::LaneId lane = 0; lane < 4; ++lane ) {
         ctrl.enableTxDriver( Xcvr::CfpxHostLaneChannelConversion::laneIdToChannel( lane ) );
      }
      doWriteW16Register( 0xBB5F, ctrl.value() );
      break;
    }
    case S::handleHostRfDisable:
      if ( cfpxTuneSm_ ) cfpxTuneSm_->hostRfHandlingStartTime = now();
      accessingStateIs( A::writing );
      doWriteW16Register( 0xBB54, 0x0000 );
      break;
    case S::handleHostRfEnable:
      if ( cfpxTuneSm_ ) cfpxTuneSm_->hostRfHandlingStartTime = now();
      accessingStateIs( A::writing );
      doWriteW16Register( 0xBB54, 0xF000 );
      break;
    case S::waitHandleHostRfDisableDone:
    case S::waitHandleHostRfEnableDone: armClock( CfpxTuneSm::handleHostRfTimeout ); break;
    case S::disableBeforeFrequencyTuning:
      laneDisabledMapIs( defaultLaneDisabledMap );
      accessingStateIs( A::writing );
      doWriteDisablePorts();
      break;
    case S::writeTxChannelSelection:
      if ( !st.tuningConfigValid() ) {
         VTRACE( tr, 0, "{} has an invalid tuning config. Disabling all lanes.", name() );
         doErrdisableIntf( true, ErrdisabledCauseType::xcvrFrequencyMisconfigured );
      } else {
         VTRACE( tr, 5, "{} has a valid tuning config. Enabling all lanes.", name() );
         doErrdisableIntf( false, ErrdisabledCauseType::xcvrFrequencyMisconfigured );
      }
      if ( hw.hwChannel == 0 ) {
         // No channel to select: the channel and frequency registers are
         // left as they are.
         VTRACE( tr, 0, "{} ERROR: no channel to write; channel and frequency not written", name() );
         doChangeState( S::writeTxPowerCtrl );
         break;
      }
      accessingStateIs( A::writing );
      doWriteW16Register( 0xB400, static_cast< std::uint16_t >( hw.hwChannel + hw.hwChannelOffset ) );
      break;
    case S::writeRxChannelSelection:
      accessingStateIs( A::writing );
      doWriteW16Register( 0xB420, static_cast< std::uint16_t >( hw.hwChannel + hw.hwChannelOffset ) );
      break;
    case S::writeTxFrequencyTuning:
      accessingStateIs( A::writing );
      doWriteW16Register( 0xB430, hw.hwFineTuneFrequency );
      break;
    case S::writeRxFrequencyTuning:
      accessingStateIs( A::writing );
      doWriteW16Register( 0xB440, hw.hwFineTuneFrequency );
      break;
    case S::waitTxFrequencyFineTuning:
    case S::waitRxFrequencyFineTuning: armClock( CfpxTuneSm::fineTuneFrequencyTimeout ); break;
    case S::writeTxPowerCtrl:
      accessingStateIs( A::writing );
      doWriteW16Register( 0xB410, hw.hwTxPower );
      break;
    case S::writePortEnable:
      writePortEnableSubStateIs( WritePortEnableSubState::none );
      doConfigureLaneMap();
      laneDisabledMapIs( cfgLaneDisabledMap() );
      accessingStateIs( A::writing );
      VTRACE( tr, 5, "Writing laneDisabledMap 0x{:x} for {}", laneDisabledMap(), name() );
      doWriteDisablePorts();
      break;
    case S::readOclaroModulationDepth: doReadW16Table( 0x9067 ); break;
    case S::writeTiaVoltage1: doWriteTia( 0, 0xBBCC ); break;
    case S::writeTiaVoltage2: doWriteTia( 1, 0xBBCD ); break;
    case S::writeTiaVoltage3: doWriteTia( 2, 0xBBCE ); break;
    case S::writeTiaVoltage4: doWriteTia( 3, 0xBBCF ); break;
    case S::writeRxPowerCtrlX:
      accessingStateIs( A::writing );
      doWriteW16Register( 0xBB93, hw.hwRxPower );
      break;
    case S::writeRxPowerCtrlY:
      accessingStateIs( A::writing );
      doWriteW16Register( 0xBB94, hw.hwRxPower );
      break;
    default: break;
   }
}

void Cfp2CtrlSm::doAcoCompletion() {
   auto & st = *h_.xcvrStatus;
   auto * c = contents();
   std::uint16_t const w = firstWordRead();
   switch ( ctrlState() ) {
    case S::waitMdioWriteReady:
      if ( w & 0x8000 ) {
         S const next = nextStateAfterWait();
         nextStateAfterWaitIs( S::invalid );
         disarmClock();
         doChangeState( next );
      } else {
         doChangeState( S::waitMdioWriteReady );
      }
      break;
    case S::writeRxSubsystemCtrl: doWaitBeforeNextState( S::writeTxDriverCtrl ); break;
    case S::writeTxDriverCtrl:
      if ( !st.warm() ) {
         doWaitBeforeNextState( S::handleHostRfEnable );
      } else if ( c && hostRfAll( c->txRfEnabledStatus(), 0xF000 ) ) {
         if ( cfpxTuneSm_ ) cfpxTuneSm_->hostRfHandlingStartTime = now();
         doWaitBeforeNextState( S::waitHandleHostRfEnableDone );
      } else {
         doWaitBeforeNextState( S::handleHostRfEnable );
      }
      break;
    case S::handleHostRfDisable: doWaitBeforeNextState( S::waitHandleHostRfDisableDone ); break;
    case S::waitHandleHostRfDisableDone:
      if ( hostRfAll( w, 0x0000 ) ) doChangeState( S::readingEeprom );
      else doChangeState( S::waitHandleHostRfDisableDone );
      break;
    case S::handleHostRfEnable: doWaitBeforeNextState( S::waitHandleHostRfEnableDone ); break;
    case S::waitHandleHostRfEnableDone:
      if ( hostRfAll( w, 0xF000 ) ) {
         doWaitBeforeNextState( st.warm() ? S::writeTxPowerCtrl : S::writeTxChannelSelection );
      } else {
         doChangeState( S::waitHandleHostRfEnableDone );
      }
      break;
    case S::disableBeforeFrequencyTuning: doWaitBeforeNextState( S::writeTxChannelSelection ); break;
    case S::writeTxChannelSelection: doWaitBeforeNextState( S::writeRxChannelSelection ); break;
    case S::writeRxChannelSelection: {
      std::string const intf = ethName( 0 );
      auto cfg = h_.xgc ? h_.xgc->tuningConfig( intf ) : Vyr::Ptr< Xcvr::TuningConfig >();
      st.resolvedTuningStatusIs( Xcvr::updateResolvedTuningStatus( cfg.ptr(), st ) );
      st.channelIs( st.configuredChannel() );
      st.gridIs( st.configuredGrid() );
      doWaitBeforeNextState( S::writeTxFrequencyTuning );
      break;
    }
    case S::writeTxFrequencyTuning:
      doWaitBeforeNextState( S::waitTxFrequencyFineTuning );
      if ( cfpxTuneSm_ ) cfpxTuneSm_->fineTuneFrequencyStartTime = now();
      break;
    case S::waitTxFrequencyFineTuning:
      if ( w & 0x8000 ) {
         doChangeState( S::waitTxFrequencyFineTuning );
      } else {
         disarmClock();
         doChangeState( S::writeRxFrequencyTuning );
      }
      break;
    case S::writeRxFrequencyTuning:
      doWaitBeforeNextState( S::waitRxFrequencyFineTuning );
      if ( cfpxTuneSm_ ) cfpxTuneSm_->fineTuneFrequencyStartTime = now();
      break;
    case S::waitRxFrequencyFineTuning:
      if ( w & 0x8000 ) {
         doChangeState( S::waitRxFrequencyFineTuning );
      } else {
         disarmClock();
         st.frequencyIs( st.configuredFrequency() );
         doChangeState( S::writeTxPowerCtrl );
      }
      break;
    case S::writeTxPowerCtrl: doChangeState( S::writePortEnable ); break;
    case S::writePortEnable:
      if ( isCfp2Module() || isLoopback() ) {
         doWaitBeforeNextState( S::operating );
      } else if ( writePortEnableSubState() == WritePortEnableSubState::oclaroModulationDepth ) {
         if ( h_.configRt ) maybeDeassertTxDisablePin( st, *h_.configRt );
         doWaitBeforeNextState( S::writeTiaVoltage1 );
      } else if ( !c || !c->isOclaroLinear() ||
                  ( st.warm() && c->oclaroModulationDepthInitVal() == 0x0397 ) ) {
         if ( h_.configRt ) maybeDeassertTxDisablePin( st, *h_.configRt );
         doWaitBeforeNextState( S::writeTiaVoltage1 );
      } else {
         writePortEnableSubStateIs( WritePortEnableSubState::oclaroModulationDepth );
         doWriteOclaroModulationDepth();
      }
      break;
    case S::readOclaroModulationDepth:
      if ( c ) c->oclaroModulationDepthInitValIs( w );
      doChangeState( S::writeRxSubsystemCtrl );
      break;
    case S::writeTiaVoltage1: doWaitBeforeNextState( S::writeTiaVoltage2 ); break;
    case S::writeTiaVoltage2: doWaitBeforeNextState( S::writeTiaVoltage3 ); break;
    case S::writeTiaVoltage3: doWaitBeforeNextState( S::writeTiaVoltage4 ); break;
    case S::writeTiaVoltage4:
      if ( cfpxTuneSm_ && cfpxTuneSm_->tuneConfig() && cfpxTuneSm_->tuneStatus() ) {
         cfpxTuneSm_->tuneStatus()->ampStatusIs( cfpxTuneSm_->tuneConfig()->tiaOutputVoltage() );
      }
      doWaitBeforeNextState( S::writeRxPowerCtrlX );
      break;
    case S::writeRxPowerCtrlX: doWaitBeforeNextState( S::writeRxPowerCtrlY ); break;
    case S::writeRxPowerCtrlY: doWaitBeforeNextState( S::operating ); break;
    default: break;
   }
}

void Cfp2CtrlSm::doAcoTimeout() {
   auto & st = *h_.xcvrStatus;
   switch ( ctrlState() ) {
    case S::waitMdioWriteReady:
      if ( now() > mdioWriteReadyStartTime() + mdioWriteReadyMaxTimeout ) {
         VTRACE( tr, 0, "ERROR: Wait for MDIO write ready failed for {}", name() );
         nextStateAfterWaitIs( S::invalid );
         doResetCfp2();
      } else {
         doReadW16Table( 0xB050 );
      }
      break;
    case S::waitTxFrequencyFineTuning:
    case S::waitRxFrequencyFineTuning: {
      Vyr::Seconds const t0 = cfpxTuneSm_ ? cfpxTuneSm_->fineTuneFrequencyStartTime : now();
      if ( now() > t0 + CfpxTuneSm::fineTuneFrequencyMaxTimeout ) {
         VTRACE( tr, 0, "ERROR: fine tune frequency failed for {} {}", name(), toString( ctrlState() ) );
         doResetCfp2();
      } else {
         doReadW16Table( ctrlState() == S::waitTxFrequencyFineTuning ? 0xBB0A : 0xBB8F );
      }
      break;
    }
    case S::waitHandleHostRfDisableDone:
    case S::waitHandleHostRfEnableDone: {
      Vyr::Seconds const t0 = cfpxTuneSm_ ? cfpxTuneSm_->hostRfHandlingStartTime : now();
      if ( now() > t0 + CfpxTuneSm::hostRfHandlingMaxTimeout ) {
         VTRACE( tr, 0, "ERROR: host rf {} handling failed for {}", toString( ctrlState() ), name() );
         if ( ctrlState() == S::waitHandleHostRfDisableDone ) {
            doWaitBeforeNextState( S::readingEeprom );
         } else {
            doWaitBeforeNextState( st.warm() ? S::writeTxPowerCtrl : S::writeTxChannelSelection );
         }
      } else {
         doReadW16Table( 0xBB55 );
      }
      break;
    }
    default: break;
   }
}

// ---------------------------------------------------------------- tuning configuration
void Cfp2CtrlSm::cfpxTuneConfigDirIs( Vyr::Ptr< Xcvr::CfpxTuneConfigDirEntry const > const & d ) {
   if ( d == cfpxTuneConfigDir_ ) return;
   cfpxTuneConfigDir_ = d;
   handleTuneConfigDir();
}

void Cfp2CtrlSm::handleTuneConfigDir() {
   if ( ctrlState() != S::waitForTuneConfig ) return;
   if ( !cfpxTuneConfigDir_ ) {
      VTRACE( tr, 5, "cfpxTuneConfigDir is NULL {}", name() );
      return;
   }
   auto cfg = cfpxTuneConfigDir_->cfpxTuneConfig( name() );
   if ( !cfg ) {
      // The directory lacks this slot: the module cannot be tuned, so it is
      // not taken further until a directory that has it arrives.
      VTRACE( tr, 0, "ERROR: cfpxTuneConfigDir holds no tuning configuration for {}", name() );
      return;
   }
   cfpxTuneSmIs( this, cfg, h_.xcvrStatus->cfpxTuneStatus() );
   powerUpTxTurnOnTimeoutMaxIs( powerUpTxTurnOnTimeoutMaxCfpx );
   if ( h_.xcvrStatus->presence() == Xcvr::XcvrPresence::xcvrPresent ) {
      cfpxTuneSm_->modLoPwrDoneStartTime = now();
      doChangeState( S::reReadTable8000 );
   } else {
      doChangeState( S::readTxRfDriverType );
   }
}

Vyr::Ptr< CfpxTuneSm > Cfp2CtrlSm::cfpxTuneSmIs( Cfp2CtrlSm * sm, Vyr::Ptr< Xcvr::CfpxTuneConfig const > const & c,
                                                 Vyr::Ptr< Xcvr::CfpxTuneStatus > const & s ) {
   if ( cfpxTuneSm_ && cfpxTuneSm_->ctrlSm() == sm && cfpxTuneSm_->tuneConfig() == c &&
        cfpxTuneSm_->tuneStatus() == s ) {
      return cfpxTuneSm_;
   }
   cfpxTuneSm_ = CfpxTuneSm::CfpxTuneSmIs( sm, c, s );
   return cfpxTuneSm_;
}

Vyr::Ptr< CfpxTuneSm > Cfp2CtrlSm::cfpxTuneSmDel() {
   auto old = cfpxTuneSm_;
   cfpxTuneSm_ = nullptr;
   if ( old ) old->hasNotificationActiveIs( false );
   return old;
}

void Cfp2CtrlSm::doConfigTuningParamCapabilities( bool rxAmplitude, bool rxPreEmphasis, bool txInputEqualization ) {
   Xcvr::TuningParamCapabilities caps;
   caps.rxAmplitudeSupported = rxAmplitude;
   caps.rxPreEmphasisSupported = rxPreEmphasis;
   caps.txInputEqualizationSupported = txInputEqualization;
   h_.xcvrStatus->xcvrTuningParamCapabilitiesIs( caps );
}

// ---------------------------------------------------------------- CfpxTuneSm
CfpxTuneSm::CfpxTuneSm( Cfp2CtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CfpxTuneConfig const > tuneConfig,
                        Vyr::Ptr< Xcvr::CfpxTuneStatus > tuneStatus )
      : ctrlSm_( ctrlSm ), tuneConfig_( std::move( tuneConfig ) ), tuneStatus_( std::move( tuneStatus ) ) {
   currReadRxLosRequest = tuneConfig_ ? tuneConfig_->readRxLosRequest() : 0;
}

CfpxTuneSm::~CfpxTuneSm() {
   tuneStatus_ = nullptr;
   tuneConfig_ = nullptr;
}

Vyr::Ptr< CfpxTuneSm > CfpxTuneSm::CfpxTuneSmIs( Cfp2CtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CfpxTuneConfig const > tuneConfig,
                                                 Vyr::Ptr< Xcvr::CfpxTuneStatus > tuneStatus ) {
   auto sm = Vyr::make< CfpxTuneSm >( ctrlSm, std::move( tuneConfig ), std::move( tuneStatus ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

bool CfpxTuneSm::isAmpTunePending() const {
   if ( !tuneConfig_ || !tuneStatus_ ) return false;
   return !( tuneConfig_->tiaOutputVoltage() == tuneStatus_->ampStatus() );
}

} // namespace Moduvar
