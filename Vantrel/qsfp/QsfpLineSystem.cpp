// QSFP line-system modules (media type 14): pluggable optical amplifiers with
// a booster and a pre-amplifier stage. The operator's line-system
// configuration decides which stage's transmitter may run (the transmitter
// map of byte 86, bit 0 the booster, bit 1 the pre-amplifier); every status
// poll reads the stages' data-path states (byte 230) and publishes them with
// their change statistics in the port's line-system status, which also gets
// the amplifiers' laser temperatures and their thresholds; upper page 02h
// holds the module's alternative thresholds.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/status/XcvrUtil.h"

#include <cmath>
#include <limits>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using S = QsfpCtrlState;

std::string stageText( LineSystem::ControlPathConfig const & c ) {
   return fmt::format( "{{enabled:{} txDisable:{}}}", c.enabled, c.txDisable );
}

// Bit of one stage: an enabled stage follows its txDisable, a stage that is
// not enabled keeps its transmitter off.
std::uint8_t stageBit( LineSystem::ControlPathConfig const & c ) { return c.enabled ? c.txDisable : 1; }

Xcvr::XcvrThresholdSet temperatures( Xcvr::Sff8436RawThresholds const & raw ) {
   Xcvr::XcvrThresholdSet t;
   t.highAlarm = Xcvr::decodeDomICTemperature( raw[ 0 ] );
   t.lowAlarm = Xcvr::decodeDomICTemperature( raw[ 1 ] );
   t.highWarn = Xcvr::decodeDomICTemperature( raw[ 2 ] );
   t.lowWarn = Xcvr::decodeDomICTemperature( raw[ 3 ] );
   return t;
}

// The data-path byte's buffer holding exactly these bytes (qsfpBufFill),
// the buffer given its one byte first when it has another size.
void dataPathBufferIs( QsfpPlusCtrlSm & sm, Pelin::Bytes const & bytes ) {
   auto const & held = sm.qsfpLsDataPathBuffer();
   qsfpBufFill( held && held->size() == 1 ? *held : *sm.qsfpLsDataPathBufferIs( 1 ), bytes );
}

} // namespace

// ---------------------------------------------------------------- configuration
LineSystem::LineSystemCliConfig const * QsfpPlusCtrlSm::lineSystemCliConfig() const {
   return vyrLineSystemCliConfig_ ? vyrLineSystemCliConfig_->config() : nullptr;
}

void QsfpPlusCtrlSm::lineSystemCliConfigIs( Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & cfg ) {
   if ( vyrLineSystemCliConfig_ && cfg && vyrLineSystemCliConfig_->config() == cfg.ptr() ) return;
   if ( !cfg ) {
      // Dropped without a new evaluation: the map follows at the next one.
      if ( vyrLineSystemCliConfig_ ) {
         auto r = std::move( vyrLineSystemCliConfig_ );
         r->isZombieIs( true );
         r->ownerIs( nullptr );
      }
      return;
   }
   if ( !vyrLineSystemCliConfig_ ) {
      vyrLineSystemCliConfig_ = std::make_unique< VyrLineSystemCliConfig >( this );
      vyrLineSystemCliConfig_->hasNotificationActiveIs( hasNotificationActive() );
   }
   vyrLineSystemCliConfig_->notifierIs( cfg.ptr() );
}

Vyr::Ptr< LineSystem::LineSystemCliConfig const > QsfpPlusCtrlSm::lineSystemCliConfigDel() {
   if ( !vyrLineSystemCliConfig_ ) return {};
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > was( vyrLineSystemCliConfig_->config() );
   auto r = std::move( vyrLineSystemCliConfig_ );
   r->isZombieIs( true );
   r->ownerIs( nullptr );
   r->hasNotificationActiveIs( false );
   return was;
}

void QsfpPlusCtrlSm::handleLineSystemCliConfig() {
   VTRACE( tr, 5, "handleLineSystemCliConfig {}", name() );
   if ( !initialized() || !lineSystemModule() ) return;
   std::string intf;
   if ( h_.xcvrConfig ) intf = h_.xcvrConfig->intfName( 0 ).value_or( std::string() );
   handleEnabledStateLocal( Quilo::IntfId( intf ) );
}

std::uint8_t QsfpPlusCtrlSm::generateQsfpLsLaneEnabledMap() const {
   auto const * cfg = lineSystemCliConfig();
   VTRACE( tr, 7, "{} QSFP-LS config={}", name(),
           cfg ? "booster:" + stageText( cfg->booster() ) + " preAmp:" + stageText( cfg->preAmp() )
               : std::string( "none" ) );
   if ( !cfg ) return 0x00;
   return static_cast< std::uint8_t >( stageBit( cfg->booster() ) | ( stageBit( cfg->preAmp() ) << 1 ) );
}

// ---------------------------------------------------------------- status
// The entry found in place, without a key made for the look-up; made by
// statusIs only when missing.
Vyr::Ptr< LineSystem::LineSystemStatus > QsfpPlusCtrlSm::lineSystemStatus() const {
   auto const & dir = h_.lineSystemStatusDir;
   if ( !dir ) return {};
   if ( lsSlotStatus_ != h_.status.ptr() || lsPortName_.empty() ) {
      static std::string const none;
      std::string const & slot = h_.status ? h_.status->name() : none;
      lsSlotStatus_ = h_.status.ptr();
      if ( slot != lsSlotName_ || lsPortName_.empty() ) {
         lsSlotName_ = slot;
         lsPortName_ = xcvrSlotToPortName( slot );
      }
   }
   auto const & entries = dir->statusMap();
   auto const it = entries.find( lsPortName_ );
   if ( it != entries.end() && it->second ) return it->second;
   return dir->statusIs( lsPortName_ );
}

// Page 00h again, then byte 230, at the end of the poll being built.
void QsfpPlusCtrlSm::doSetupQsfpLsDataPathRead() {
   static Pelin::Bytes const zero{ 0 };
   dataPathBufferIs( *this, zero );
   writeOp( pageSelectAddr, pageSelectZero() );
   ops_.qsfpLsDataPath = readOp( Xcvr::qsfpLsDataPathByte, 1 );
}

// The stages' data-path states as the poll read them; every poll is one
// event of each stage's statistics, a changed one counting (an unchanged
// state leaves its statistics as they are).
void QsfpPlusCtrlSm::doUpdateQsfpLsStatus() {
   QSFP_SM_TRACE( "doUpdateQsfpLsStatus" );
   auto ls = lineSystemStatus();
   auto const & ops = h_.smbusRequest->ops();
   if ( !ls || ops_.qsfpLsDataPath >= ops.size() ) return;
   auto const & b = ops[ ops_.qsfpLsDataPath ].data;
   if ( b.empty() ) return;
   dataPathBufferIs( *this, b );
   auto const oldBooster = ls->boosterState();
   auto const oldPreAmp = ls->preAmpState();
   ls->boosterStateIs( Xcvr::valueToDataPathState( static_cast< std::uint8_t >( b[ 0 ] >> 4 ) ) );
   ls->preAmpStateIs( Xcvr::valueToDataPathState( static_cast< std::uint8_t >( b[ 0 ] & 0x0F ) ) );
   bool const boosterChanged = ls->boosterState() != oldBooster;
   bool const preAmpChanged = ls->preAmpState() != oldPreAmp;
   if ( !boosterChanged && !preAmpChanged ) return;
   Vyr::Seconds const t = now();
   if ( boosterChanged ) {
      auto booster = ls->boosterStateChange();
      booster.updateIs( Zumb::Event{ true, t } );
      ls->boosterStateChangeIs( booster );
   }
   if ( preAmpChanged ) {
      auto preAmp = ls->preAmpStateChange();
      preAmp.updateIs( Zumb::Event{ true, t } );
      ls->preAmpStateChangeIs( preAmp );
   }
}

// The laser temperatures of the DOM block just read (bytes 30-33).
void QsfpPlusCtrlSm::doProcessQsfpLsLaserTemperature() {
   auto ls = lineSystemStatus();
   if ( !ls ) return;
   std::size_t const off = Xcvr::QsfpLsLaserTemperatureMonitoringContents::first - Xcvr::Sff8436MonitorContents::first;
   auto const & dom = domData_->data();
   // Big-endian words of the block: the booster's first, the pre-amplifier's
   // second (0 past the end of the data).
   auto word = [ & ]( std::size_t i ) -> std::uint16_t {
      std::size_t const at = off + i;
      if ( at + 1 >= dom.size() || i + 1 >= Xcvr::QsfpLsLaserTemperatureMonitoringContents::size ) return 0;
      return static_cast< std::uint16_t >( ( dom[ at ] << 8 ) | dom[ at + 1 ] );
   };
   Xcvr::CmisAuxInfo temp;
   temp.aux1 = Xcvr::decodeDomICTemperature( word( 2 ) );
   temp.aux2 = Xcvr::decodeDomICTemperature( word( 0 ) );
   temp.aux3 = 0.0;
   ls->ampLaserTemperatureIs( temp );
}

// The laser temperature thresholds of the threshold block (page 03h bytes
// 160-175): the pre-amplifier's first, the booster's second, the third group
// kept.
void QsfpPlusCtrlSm::doUpdateQsfpLsLaserTempThresholds( Pelin::Bytes const & block ) {
   auto ls = lineSystemStatus();
   if ( !ls ) return;
   std::size_t const off =
      Xcvr::QsfpLsLaserTemperatureThresholdContents::first - Xcvr::Sff8436DomThresholdContents::first;
   // Sized once, filled in place.
   Pelin::Bytes part( Xcvr::QsfpLsLaserTemperatureThresholdContents::size );
   for ( std::size_t i = 0; i < part.size(); ++i ) {
      part[ i ] = off + i < block.size() ? block[ off + i ] : 0;
   }
   Xcvr::QsfpLsLaserTemperatureThresholdContents const c( part );
   auto th = ls->ampLaserTempThresholds();
   th.aux1 = temperatures( c.preAmp() );
   th.aux2 = temperatures( c.booster() );
   ls->ampLaserTempThresholdsIs( th );
}

// ---------------------------------------------------------------- page 02h
// The alternative thresholds of page 02h: transmit bias in mA, powers in
// dBm scaled by the module's exponent; temperature and voltage are not
// given.
void QsfpPlusCtrlSm::doUpdateAltDomThresholdData() {
   auto & st = *h_.xcvrStatus;
   VTRACE( tr, 9, "doUpdateAltDomThresholdData {}", name() );
   auto const & c = st.sff8436IdEepromContents();
   // Sized once, filled in place.
   Pelin::Bytes block( Xcvr::Sff8436AltDomThresholdContents::size );
   for ( unsigned i = 0; i < block.size(); ++i ) {
      block[ i ] = c.byte( Xcvr::Sff8436AltDomThresholdContents::first + i, Xcvr::Sff8436PageId::upperPage02 );
   }
   Xcvr::Sff8436AltDomThresholdContents const alt( block );
   Xcvr::HalQsfpLsDomScalingFactorExponent const scale{ static_cast< std::int8_t >(
      c.byte( Xcvr::qsfpLsScalingExponentByte, Xcvr::Sff8436PageId::upperPage00 ) ) };
   auto th = Xcvr::XcvrDomThreshold::unset();
   auto bias = [ & ]( std::uint16_t raw ) { return Xcvr::decodeDomICTxBias( raw ); };
   auto power = [ & ]( std::uint16_t raw ) { return scale.addPowerScalar( Xcvr::decodeDomICPower( raw ) ); };
   auto fill = [ ]( Xcvr::XcvrThresholdSet & set, Xcvr::Sff8436RawThresholds const & raw, auto decode ) {
      set.highAlarm = decode( raw[ 0 ] );
      set.lowAlarm = decode( raw[ 1 ] );
      set.highWarn = decode( raw[ 2 ] );
      set.lowWarn = decode( raw[ 3 ] );
   };
   fill( th.txBias, alt.txBias(), bias );
   fill( th.rxPower, alt.rxPower(), power );
   fill( th.txPower, alt.txPower(), power );
   st.altDomThresholdIs( th );
}

} // namespace Moduvar
