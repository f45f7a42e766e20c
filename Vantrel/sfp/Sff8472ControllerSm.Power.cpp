// The SFP controller's power and rate: the high power class a module needs
// and the slot allows (or its refusal), rate select for a dual-rate module,
// the channel of a tunable module, and the step of the bring-up that decides
// among them after the extended-control read.
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.Internal.h"

#include "Vantrel/core/XcvrLogCatalog.h"

namespace Moduvar {

using SfpCtrlDetail::tuningPage;
using SfpCtrlDetail::tuningCapabilitiesFirst;
using SfpCtrlDetail::tuningCapabilitiesLen;
using SfpCtrlDetail::tuningChannelFirst;
using SfpCtrlDetail::cleaned;
using SfpCtrlDetail::bufBytes;
using SfpCtrlDetail::bufByte;
using SfpCtrlDetail::bufFill;
using SfpCtrlDetail::bufZero;

namespace {

Vyr::TraceHandle const tr( "Sff8472ControllerSm" );

using S = SfpCtrlState;
using Hardware::ubokAddr;

} // namespace

// ---------------------------------------------------------------- power and rate
bool SfpPlusCtrlSm::highPowerClassEnableRequired() const {
   return h_.xcvrStatus->powerCharacteristic() >= basePowerW - 1e-9;
}

bool SfpPlusCtrlSm::highPowerClassEnableAllowed() const {
   double const p = h_.xcvrStatus->powerCharacteristic();
   double const m = h_.xcvrStatus->maxPowerSupportedCharacteristic();
   VTRACE( tr, 7, "{} module power {} W, slot allows {} W", name(), p, m );
   return m == 0.0 || m >= p - 1e-9;
}

bool SfpPlusCtrlSm::publishedModuleRefused() const {
   return h_.xcvrStatus->presence() == Xcvr::XcvrPresence::xcvrPresent && highPowerClassEnableRequired() &&
          toggleSfpHighPowerEnabled() && !highPowerClassEnableAllowed();
}

void SfpPlusCtrlSm::doEnableHighPowerClass() {
   bool const enable = !( xcvrConfigCli() && xcvrConfigCli()->preventSfpHighPowerEnable() );
   Xcvr::Sff8472PowerControl pc( powerControlByte() );
   pc.enableHighPowerClass( enable );
   begin();
   writeOp( deviceA2, Xcvr::Sff8472PowerControl::offset, pc.value() );
   start();
}

void SfpPlusCtrlSm::doLogErrdisablePowerClassUnsupported() {
   auto const & st = *h_.xcvrStatus;
   auto const v = st.vendorInfo();
   // Every interface of the slot is error-disabled for the cause (behind an
   // adapter the slot's name is the cage's, not an interface's).
   if ( h_.xcvrPowerUnsupportedCause && h_.xcvrConfig ) {
      for ( auto const & [ lane, intf ] : h_.xcvrConfig->intfNameMap() ) {
         if ( intf.empty() ) continue;
         if ( !h_.xcvrPowerUnsupportedCause->intfStatus( intf ) ) h_.xcvrPowerUnsupportedCause->intfStatusIs( intf, now() );
      }
   }
   Vyr::log( XcvrLog::TRANSCEIVER_POWER_CLASS_UNSUPPORTED, name(), cleaned( v.vendorName ),
             cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ),
             st.maxPowerSupportedCharacteristic(), st.powerCharacteristic() );
}

bool SfpPlusCtrlSm::rateSelectAllowed() const {
   auto const r = h_.xcvrStatus->rateSelectSupport();
   return r.softRateSelect && ( r.rateSelectDeclared || r.rateIdentifier );
}

// A dual-rate module runs at the lane rate of the interface's link mode: the
// soft RS(0) and RS(1) bits are prepared in the cached bytes 110 and 118
// when that rate differs from the one the module is set to.
bool SfpPlusCtrlSm::doCheckRateSelectNeeded() {
   if ( !rateSelectAllowed() ) return false;
   auto const & st = *h_.xcvrStatus;
   Interface::EthLinkMode const l = h_.ethIntfStatus ? h_.ethIntfStatus->linkMode() : 0;
   auto const speed = Interface::EthTypesApi::linkModeToEthSpeed( l );
   auto const lanes = Interface::EthTypesApi::laneCountNumber( Interface::EthTypesApi::linkModeToEthLaneCount( l ) );
   if ( speed == Interface::EthSpeed::speedUnknown || lanes != 1 ) {
      VTRACE( tr, 7, "{} speed or laneCount unexpected => speed: {}, laneCount: {}", name(), toString( speed ),
              unsigned( lanes ) );
      return false;
   }
   bool const dual50 = st.is50GDualRateModule();
   Xcvr::SerdesSpeed target = 0;
   if ( dual50 ) {
      if ( speed == Interface::EthSpeed::speed50Gbps ) target = 3;
      else if ( speed == Interface::EthSpeed::speed25Gbps ) target = 2;
   } else if ( st.is25GDualRateModule() ) {
      if ( speed == Interface::EthSpeed::speed25Gbps ) target = 2;
      else if ( speed == Interface::EthSpeed::speed10Gbps ) target = 1;
   }
   if ( target == 0 || target == curRateSelectSpeed() ) {
      VTRACE( tr, 7, "{}. No update to configRateSelectSpeed {}", name(), unsigned( curRateSelectSpeed() ) );
      return false;
   }
   VTRACE( tr, 5, "{}: curRateSelectSpeed will be updated from {} to {}", name(), unsigned( curRateSelectSpeed() ),
           unsigned( target ) );
   auto & soc = *statusOrControlBufIs( 1 );
   Xcvr::Sff8472StatusOrControl sc( soc.at( 0 ) );
   sc.rateSelect0SpeedIs( target, dual50 );
   soc.dataIs( 0, { sc.value() } );
   Xcvr::Sff8472ExtStatusOrControl ext( bufBytes( extStatusOrControlBuf_ ) );
   ext.rateSelect1SpeedIs( target, dual50 );
   auto const extBytes = ext.bytes();
   bufFill( *extStatusOrControlBufIs( static_cast< std::uint32_t >( extBytes.size() ) ), extBytes );
   return true;
}

void SfpPlusCtrlSm::doWriteRateSelect() {
   begin();
   writeOp( deviceA2, Xcvr::Sff8472StatusOrControl::offset, bufByte( statusOrControlBuf_, 0 ) );
   writeOp( deviceA2, Xcvr::Sff8472PowerControl::offset, bufByte( extStatusOrControlBuf_, 0 ) );
   start();
}

void SfpPlusCtrlSm::doUpdateCurRateSelectSpeed() {
   if ( !bufBytes( statusOrControlBuf_ ).empty() ) rateSelectByteIs( statusOrControlBuf_->at( 0 ) );
   if ( !bufBytes( extStatusOrControlBuf_ ).empty() ) powerControlByteIs( extStatusOrControlBuf_->at( 0 ) );
   curRateSelectSpeedIs( h_.xcvrStatus->rateSelectSpeedHelper( { rateSelectByte() }, { powerControlByte() } ) );
}

// ---------------------------------------------------------------- tunable channel
void SfpPlusCtrlSm::doReadTuningCapabilities() {
   begin();
   writeOp( deviceA2, pageSelectAddr, tuningPage );
   bufZero( *tuningCapabilitiesBufIs( tuningCapabilitiesLen ) );
   tuningCapabilitiesBufAllocatedIs( true );
   ops_.tuningCapabilities = readOp( deviceA2, tuningCapabilitiesFirst, tuningCapabilitiesLen );
   start();
}

void SfpPlusCtrlSm::doProcessTuningCapabilities() {
   h_.xcvrStatus->registerDataIs( tuningCapabilitiesFirst, tuningCapabilitiesBufIs( tuningCapabilitiesLen )->data() );
}

// The wanted channel is written high byte first and read back; the channel
// is read in any case. A module that reports no grid cannot be tuned.
void SfpPlusCtrlSm::doWriteTuningChannel() {
   begin();
   auto & st = *h_.xcvrStatus;
   auto const caps = st.tuningCapabilities();
   VTRACE( tr, 7, "{} first frequency {} last frequency {} min grid {} channel {} grid {}", name(),
           caps.firstFrequency, caps.lastFrequency, Xcvr::getMinGridSpacing( caps.grid ), st.channel(), st.grid() );
   if ( caps.grid.gridSpacing == 0 && caps.grid.tuningRange == 0 ) {
      VTRACE( tr, 1, "{} tunable module reports no grid spacing", name() );
      doStateChange( S::faulty );
      return;
   }
   std::uint32_t const want = st.wantedChannel();
   if ( want != 0 && want != st.currentChannel() ) {
      auto & w = *tuningWriteBufIs( 2 );
      bufFill( w, { static_cast< std::uint8_t >( want >> 8 ), static_cast< std::uint8_t >( want ) } );
      h_.smbusRequest->makeWriteOp( ubokAddr( deviceA2, tuningChannelFirst ), w.data() );
      readOp( deviceA2, tuningChannelFirst, 2 );
   }
   ops_.tuningChannel = readOp( deviceA2, tuningChannelFirst, 2 );
   start();
}

void SfpPlusCtrlSm::doUpdateTuningStatus() {
   auto & st = *h_.xcvrStatus;
   if ( !st.isTunable() ) return;
   VTRACE( tr, 7, "{} tuningChannelBuf= {}", name(), st.currentChannel() );
   auto const caps = st.tuningCapabilities();
   std::uint32_t const ch = st.currentChannel();
   st.channelIs( ch );
   st.gridIs( caps.grid.gridSpacing );
   st.frequencyIs( ch ? caps.firstFrequency + ( ch - 1 ) * caps.grid.gridSpacing : 0 );
   std::string intf;
   if ( h_.xcvrConfig ) intf = h_.xcvrConfig->intfName( 0 ).value_or( std::string() );
   std::optional< Xcvr::SfpTuningConfig > cfg;
   if ( h_.xgc ) cfg = h_.xgc->sfpTuningConfig( intf );
   st.resolvedTuningStatusIs( Xcvr::updateResolvedTuningStatus( cfg ? &*cfg : nullptr, st ) );
}

// ---------------------------------------------------------------- power and rate step
// After the extended-control read (and the TX-disable write that may follow
// it): the power class, or rate select, then the thresholds decision.
void SfpPlusCtrlSm::doDomPowerAndRateStep( bool disableOnReject ) {
   if ( highPowerClassEnableRequired() && toggleSfpHighPowerEnabled() ) {
      if ( highPowerClassEnableAllowed() ) {
         doStateChange( S::enableHighPowerClasses );
      } else {
         swTxDisableSavedStateIs( ctrlState() );
         doStateChange( S::xcvrRejected );
         // The transmitter stays off by the pin too (where the slot has it):
         // the soft select alone does not hold a module that ignores it, and
         // an enable made before the module was identified (at start, with
         // the module seated) must not stand.
         h_.configRt->txDisableIs( true );
         if ( disableOnReject ) doSwTxDisable();
         doUpdateLodestoreStatus( false, false );
         doLogErrdisablePowerClassUnsupported();
      }
      return;
   }
   if ( doCheckRateSelectNeeded() ) {
      doStateChange( S::writingRateSelect );
      return;
   }
   doMaybeGoIntoReadingDomThresholdsState();
}

} // namespace Moduvar
