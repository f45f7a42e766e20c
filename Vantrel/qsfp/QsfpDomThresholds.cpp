// The DOM thresholds of a QSFP module (upper page 03h bytes 128-199): read
// once per bring-up, repaired where a module is known to be mis-programmed,
// completed from the fallback table where power thresholds are left
// unprogrammed, overridden by the operator's table while the global override
// switch is on, and published.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include <fmt/ranges.h>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using S = QsfpCtrlState;

// The 40G module whose power thresholds are programmed wrong, and what they
// should be, in the writers' order (dBm; single-precision values).
constexpr char torlexVendor[] = "Torlex Networks";
constexpr char torlexOmniPn[] = "QSFP-40G-OMNI";
std::array< double, 8 > const torlexRepair = {
   double( 4.3f ), -7.0, double( 8.17f ), -11.0, double( 7.3f ), -13.7, double( 8.17f ), -17.7 };

constexpr char const * thresholdLabels[ 8 ] = {
   " txPowerHighWarnIndBm:", " txPowerLowWarnIndBm:", " txPowerHighAlarmIndBm:",
   " txPowerLowAlarmIndBm:", " rxPowerHighWarnIndBm:", " rxPowerLowWarnIndBm:",
   " rxPowerHighAlarmIndBm:", " rxPowerLowAlarmIndBm:" };

template< class T >
std::string labelled( std::array< T, 8 > const & v, bool hex ) {
   std::string out;
   for ( unsigned k = 0; k < 8; ++k ) {
      out += thresholdLabels[ k ];
      if constexpr ( std::is_integral_v< T > ) {
         out += hex ? fmt::format( "0x{:x}", unsigned( v[ k ] ) ) : std::to_string( v[ k ] );
      } else {
         out += fmt::format( "{}", v[ k ] );
      }
   }
   return out;
}

bool beginsWith( std::string const & s, std::string_view p ) { return s.compare( 0, p.size(), p ) == 0; }

} // namespace

void QsfpPlusCtrlSm::doProcessDomThresholdData() {
   auto & st = *h_.xcvrStatus;
   VTRACE( tr, 9, "doProcessDomThresholdData {}", name() );
   VTRACE( tr, 9, "{} DOM thresholds data: {:02x}", name(), fmt::join( domThresholdData_->data(), " " ) );
   auto const & v = st.vendorInfo();
   if ( st.mediaTypeCode() == Xcvr::qsfpMediaType40gLr4 && beginsWith( v.vendorName, torlexVendor ) &&
        beginsWith( v.vendorPn, torlexOmniPn ) ) {
      VTRACE( tr, 9, "Mis-programmed TORLEX 40GBASE-OMNI {}, modifying DOM threshold data", name() );
      Pelin::Bytes repaired = domThresholdData_->data();
      Xcvr::updateQsfpDomThresholdWithTorlexData( repaired, torlexRepair );
      domThresholdData_->dataIs( 0, repaired );
      VTRACE( tr, 9, "{}{}", name(), labelled( torlexRepair, false ) );
   }
   st.detectedDomThresholdDataIs( domThresholdData_->data() );
   doUpdateDomThresholdData();
}

// Precedence, weakest first: the module's block, fallbacks for its
// unprogrammed power fields, the operator's overrides.
void QsfpPlusCtrlSm::doUpdateDomThresholdData() {
   auto & st = *h_.xcvrStatus;
   VTRACE( tr, 9, "doUpdateDomThresholdData {}", name() );
   Pelin::Bytes block = maybeUseFallbackThresholdData();
   bool const enabled = h_.xgc && h_.xgc->domThresholdOverrideEnabled();
   if ( !enabled ) {
      st.domThresholdOverriddenIs( false );
   } else {
      block.resize( Xcvr::Sff8436DomThresholdContents::size, 0 );
      auto const & v = st.vendorInfo();
      // Every matching entry is applied, so the last in name order decides.
      // Whether the thresholds are overridden is this evaluation's verdict:
      // a module no entry matches keeps its own thresholds and is not
      // reported overridden, whatever an earlier module or table matched.
      bool overridden = false;
      for ( auto const & [ key, o ] : h_.xgc->domThresholdOverrideMap() ) {
         if ( !o || !Xcvr::matchesDomThresholdOverrideCriteria( *o, v ) ) continue;
         auto const values = Xcvr::domThresholdOverrideValues( *o );
         VTRACE( tr, 9, "doUpdateDomThresholdData {} {}{}", name(), key, labelled( values, false ) );
         Xcvr::updateQsfpDomThresholdWithTorlexData( block, values );
         overridden = true;
      }
      st.domThresholdOverriddenIs( overridden );
   }
   st.domThresholdRegisterDataIs( block );
   st.lastDomThresholdsUpdateTimeIs( now() );
   if ( lineSystemModule() ) doUpdateQsfpLsLaserTempThresholds( block );
}

Pelin::Bytes QsfpPlusCtrlSm::maybeUseFallbackThresholdData() const {
   auto const & st = *h_.xcvrStatus;
   VTRACE( tr, 9, "maybeUseFallbackThresholdData {}", name() );
   Pelin::Bytes block = st.detectedDomThresholdData();
   block.resize( Xcvr::Sff8436DomThresholdContents::size, 0 );
   auto const raw = Xcvr::Sff8436DomThresholdContents( block ).powerThresholds();
   bool any = false;
   for ( auto r : raw ) any = any || Xcvr::fieldNeedsFallbackOverride( r );
   if ( !any || !h_.domFallbackThresholdDir ) return block;
   auto const & v = st.vendorInfo();
   Vyr::Ptr< Xcvr::DomThresholdOverride const > match;
   for ( auto const & [ key, e ] : h_.domFallbackThresholdDir->entities() ) {
      auto o = Vyr::ptrCast< Xcvr::DomThresholdOverride const >( e );
      if ( o && Xcvr::matchesDomThresholdOverrideCriteria( *o, v ) ) {
         match = o;
         break;
      }
   }
   if ( !match ) return block;
   VTRACE( tr, 9, "{} Found match with {}", name(), match->name() );
   auto const fallback = Xcvr::domThresholdOverrideValues( *match );
   std::array< std::uint16_t, 8 > values{};
   for ( unsigned k = 0; k < 8; ++k ) {
      values[ k ] = Xcvr::fieldNeedsFallbackOverride( raw[ k ] ) ? Xcvr::decibelTo16BitDomValue( fallback[ k ] )
                                                                  : raw[ k ];
   }
   VTRACE( tr, 9, "Updating thresholds for {} to{}", name(), labelled( values, true ) );
   Xcvr::updateQsfpDomThresholdBytes( block, values );
   return block;
}

void QsfpPlusCtrlSm::handleDomThresholdOverrideEnabled() {
   if ( !initialized() ) return;
   bool const on = h_.xgc && h_.xgc->domThresholdOverrideEnabled();
   VTRACE( tr, 5, "handleDomThresholdOverrideEnabled {} enable:{}", name(), on );
   if ( !flatMem() ) pendingDomThresholdUpdateIs( true );
}

// After the thresholds (and the enhanced DOM): on with the bring-up.
void QsfpPlusCtrlSm::doEndDomThresholds( bool writable ) {
   if ( writable ) {
      doConfigureRateSelectAndEnablePorts();
   } else {
      doChangeState( S::monitoring );
   }
}

} // namespace Moduvar
