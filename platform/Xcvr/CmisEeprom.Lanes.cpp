// The lane tables: lane flags and output status, configuration error
// codes, the active control set, the lane controls of page 10h, the
// data-path states and codes of page 11h, and the test-pattern page 13h.
// Each polled table is decoded in place, an entry notified only when it is
// made or changes.
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisEeprom.Internal.h"

#include <algorithm>
#include <span>

namespace Xcvr {

namespace {
using CmisEepromDetail::areaBytes;
using CmisEepromDetail::clearNotes;
using CmisEepromDetail::pageSize;
using CmisEepromDetail::up;
using CmisEepromDetail::up16;
} // namespace

namespace {
// Sets the entries of one packed lane table of d in place, lanes in order
// from 0 found without a search, notifying a made or changed entry as the
// table's own setter does.
class LaneSetter {
 public:
   // bits: Vyr::PtrInterface::attrBits( attr ), made by the compiler (CMIS_LANE_SETTER).
   LaneSetter( CmisDecodedEepromContents const & d, std::string_view attr, std::uint64_t bits )
         : d_( d ), attr_( attr ), bits_( bits ) {}
   template< class M, class V >
   void set( M & m, LaneId lane, V const & v ) {
      if ( cmisLaneIs( m, at_, lane, v ) && d_.hasNotifieesForBits( bits_ ) ) {
         d_.notifyWithBits( attr_, bits_, laneKeyText( lane ) );
      }
   }

 private:
   CmisDecodedEepromContents const & d_;
   std::string_view attr_;
   std::uint64_t bits_;
   std::size_t at_ = 0;
};

// The setter of the table named by the constant attr.
#define CMIS_LANE_SETTER( d, attr )                                               \
   LaneSetter( d, attr, std::integral_constant< std::uint64_t, Vyr::PtrInterface::attrBits( attr ) >::value )

// Reads the entries of one packed lane table, lanes in order from 0 found
// without a search.
template< class M >
class LaneReader {
 public:
   explicit LaneReader( M const & m ) : m_( m ) {}
   auto value( LaneId lane ) -> std::optional< typename M::value_type::second_type > {
      if ( at_ < m_.size() && ( m_.begin() + std::ptrdiff_t( at_ ) )->first == lane ) {
         return ( m_.begin() + std::ptrdiff_t( at_++ ) )->second;
      }
      auto const it = m_.find( lane );
      if ( it == m_.end() ) return std::nullopt;
      at_ = static_cast< std::size_t >( it - m_.begin() ) + 1;
      return it->second;
   }

 private:
   M const & m_;
   std::size_t at_ = 0;
};
} // namespace

void CmisBaseEepromParser::parseLaneFlags( std::uint8_t option ) {
   auto const a = laneFlagsArea();
   auto const b = areaBytes( raw().ptr(), a );
   if ( !b ) return;
   auto & d = *decoded_;
   auto const at = [ & ]( unsigned offset ) { return ( *b )[ offset - a.addr() ]; };
   bool const losAsLevel = option & 1;
   std::uint8_t const lanes = std::min< std::uint8_t >( maxLanes(), 8 );
   // A lane's flags are its bit of each byte: the lanes whose bits changed
   // since the last decoding (every lane when there was none like it).
   auto & from = laneFlagsFrom_;
   std::uint8_t changed = 0xff;
   if ( from.valid && from.option == option && from.lanes == lanes && from.bytes.size() == b->size() ) {
      changed = 0;
      // Mostly the same bytes: one comparison says so.
      if ( !std::equal( b->begin(), b->end(), from.bytes.begin() ) ) {
         for ( std::size_t i = 0; i < b->size(); ++i ) changed |= static_cast< std::uint8_t >( from.bytes[ i ] ^ ( *b )[ i ] );
      }
   }
   if ( changed ) from.bytes.assign( b->begin(), b->end() );
   from.option = option;
   from.lanes = lanes;
   from.valid = true;
   // Lane after lane, each table as its setter would set and notify it.
   using D = CmisDecodedEepromContents;
   LaneSetter flags = CMIS_LANE_SETTER( d, D::Attr::laneFlags ),
              rxStatus = CMIS_LANE_SETTER( d, D::Attr::rxOutputStatus ),
              rxValue = CMIS_LANE_SETTER( d, D::Attr::rxOutputValue ),
              txStatus = CMIS_LANE_SETTER( d, D::Attr::txOutputStatus );
   LaneReader< decltype( d.rxAutoSquelchDisable_ ) > autoSquelchDisabled( d.rxAutoSquelchDisable_ );
   for ( LaneId lane = 0; lane < lanes; ++lane ) {
      auto const bit = [ & ]( unsigned offset ) { return ( at( offset ) >> lane & 1 ) != 0; };
      if ( !( changed >> lane & 1 ) ) {
         // The same bits: only the squelch state of an output without a
         // valid signal takes something else in (the auto-squelch setting).
         if ( !bit( 132 ) ) {
            bool const squelched = !autoSquelchDisabled.value( lane ).value_or( false );
            rxValue.set( d.rxOutputValue_, lane, squelched ? cmisRxOutputSquelched : cmisRxOutputSignal );
         }
         continue;
      }
      LaneFlags f;
      f.dataPathStateChanged = bit( 134 );
      f.txFault = bit( 135 );
      f.txLos = bit( 136 );
      f.txCdrLol = bit( 137 );
      f.txAdaptiveEqFault = bit( 138 );
      f.txPowerHighAlarm = bit( 139 );
      f.txPowerLowAlarm = bit( 140 );
      f.txPowerHighWarn = bit( 141 );
      f.txPowerLowWarn = bit( 142 );
      f.txBiasHighAlarm = bit( 143 );
      f.txBiasLowAlarm = bit( 144 );
      f.txBiasHighWarn = bit( 145 );
      f.txBiasLowWarn = bit( 146 );
      f.rxLos = bit( 147 ) || ( losAsLevel && !bit( 132 ) );
      f.rxCdrLol = bit( 148 );
      f.rxPowerHighAlarm = bit( 149 );
      f.rxPowerLowAlarm = bit( 150 );
      f.rxPowerHighWarn = bit( 151 );
      f.rxPowerLowWarn = bit( 152 );
      flags.set( d.laneFlags_, lane, f );
      rxStatus.set( d.rxOutputStatus_, lane, std::uint8_t( bit( 132 ) ? cmisOutputStatusValid : cmisOutputStatusInvalid ) );
      bool const squelched = !bit( 132 ) && !autoSquelchDisabled.value( lane ).value_or( false );
      rxValue.set( d.rxOutputValue_, lane, std::uint8_t( squelched ? cmisRxOutputSquelched : cmisRxOutputSignal ) );
      txStatus.set( d.txOutputStatus_, lane, std::uint8_t( bit( 133 ) ? cmisOutputStatusValid : cmisOutputStatusInvalid ) );
   }
}

void CmisBaseEepromParser::parseConfigErrorCodes() {
   auto const b = areaBytes( raw().ptr(), configErrorCodesArea() );
   if ( !b ) return;
   auto & d = *decoded_;
   std::uint8_t const lanes = std::min< std::uint8_t >( maxLanes(), 8 );
   // The same codes as last decoded: the table holds them already.
   auto & from = configErrorCodesFrom_;
   if ( from.same( *b, lanes ) ) return;
   // Recorded before the table is written, valid once it is: a watcher of
   // the table that decodes again meanwhile decodes in full.
   from.bytes.assign( b->begin(), b->end() );
   from.lanes = lanes;
   from.valid = false;
   for ( LaneId lane = 0; lane < lanes; ++lane ) {
      std::uint8_t const c = from.bytes[ lane / 2 ];
      d.configErrorCodeIs( lane, valueToConfigErrorCode( lane % 2 ? c >> 4 : c & 0x0f ) );
   }
   from.valid = true;
}

void CmisBaseEepromParser::parseActiveControlSet() {
   auto & d = *decoded_;
   auto const bytes = areaBytes( raw().ptr(), activeControlSetArea() );
   auto & from = activeControlSetFrom_;
   if ( !bytes ) {
      from.valid = false;
      d.txInputAdaptiveEqEnableDelAll();
      d.txInputEqualizationDelAll();
      d.rxOutputPostEmphasisDelAll();
      d.rxOutputPreEmphasisDelAll();
      d.rxOutputAmplitudeDelAll();
      return;
   }
   // The same set as last decoded: the tables hold it already.
   std::uint8_t const lanes = maxLanes();
   if ( from.valid && from.lanes == lanes && std::ranges::equal( from.bytes, *bytes ) ) return;
   from.bytes.assign( bytes->begin(), bytes->end() );
   from.lanes = lanes;
   from.valid = true;
   CmisControlSet const set( from.bytes, lanes );
   // Read again every poll: entries are overwritten (an unchanged value
   // tells nobody), and only lanes beyond the set go.
   auto const dropFrom = [ & ]( auto const & map, auto del ) {
      std::vector< ChannelId > gone;
      for ( auto const & [ lane, v ] : map ) {
         if ( lane >= set.lanes() ) gone.push_back( lane );
      }
      for ( auto lane : gone ) del( lane );
   };
   dropFrom( d.txInputAdaptiveEqEnableMap(), [ & ]( ChannelId l ) { d.txInputAdaptiveEqEnableDel( l ); } );
   dropFrom( d.txInputEqualizationMap(), [ & ]( ChannelId l ) { d.txInputEqualizationDel( l ); } );
   dropFrom( d.rxOutputPostEmphasisMap(), [ & ]( ChannelId l ) { d.rxOutputPostEmphasisDel( l ); } );
   dropFrom( d.rxOutputPreEmphasisMap(), [ & ]( ChannelId l ) { d.rxOutputPreEmphasisDel( l ); } );
   dropFrom( d.rxOutputAmplitudeMap(), [ & ]( ChannelId l ) { d.rxOutputAmplitudeDel( l ); } );
   // Lane after lane, each field as its setter would set and notify it.
   using D = CmisDecodedEepromContents;
   LaneSetter adaptiveEq = CMIS_LANE_SETTER( d, D::Attr::txInputAdaptiveEqEnable ),
              inputEq = CMIS_LANE_SETTER( d, D::Attr::txInputEqualization ),
              post = CMIS_LANE_SETTER( d, D::Attr::rxOutputPostEmphasis ),
              pre = CMIS_LANE_SETTER( d, D::Attr::rxOutputPreEmphasis ),
              amplitude = CMIS_LANE_SETTER( d, D::Attr::rxOutputAmplitude );
   for ( CmisLane lane = 0; lane < set.lanes(); ++lane ) {
      auto const t = set.tuning( lane );
      adaptiveEq.set( d.txInputAdaptiveEqEnable_, lane, t.txInputAdaptiveEqEnable );
      inputEq.set( d.txInputEqualization_, lane, t.txInputEqualization );
      post.set( d.rxOutputPostEmphasis_, lane, t.rxOutputPostEmphasis );
      pre.set( d.rxOutputPreEmphasis_, lane, t.rxOutputPreEmphasis );
      amplitude.set( d.rxOutputAmplitude_, lane, t.rxOutputAmplitude );
   }
}

void CmisBaseEepromParser::parseUpperPage10h() {
   auto & d = *decoded_;
   clearNotes( d, "page10h." );
   auto const p = page( { 0, 0x10 }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   d.txDisableIs( up( *p, 130 ) );
   d.rxAutoSquelchDisableDelAll();
   for ( LaneId lane = 0; lane < maxLanes(); ++lane ) {
      d.rxAutoSquelchDisableIs( lane, up( *p, 139 ) >> lane & 1 );
   }
   updateValid();
}

void CmisBaseEepromParser::parseUpperPage11h() {
   auto & d = *decoded_;
   // The states and codes decoded here are decoded again at the next poll.
   dataPathStatesFrom_.valid = false;
   configErrorCodesFrom_.valid = false;
   clearNotes( d, "page11h." );
   auto const p = page( { 0, 0x11 }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   // Lanes are the parser's; the entries are overwritten in place.
   std::uint8_t const lanes = maxLanes();
   for ( LaneId lane = 0; lane < lanes; ++lane ) {
      std::uint8_t const b = up( *p, 128 + lane / 2 );
      d.dataPathStateIs( lane, lane % 2 ? b >> 4 : b & 0x0f );
      std::uint8_t const c = up( *p, 202 + lane / 2 );
      d.configErrorCodeIs( lane, valueToConfigErrorCode( lane % 2 ? c >> 4 : c & 0x0f ) );
   }
   parseActiveControlSet();
   updateValid();
}

void CmisBaseEepromParser::parseDataPathStates() {
   auto & d = *decoded_;
   CmisBankAndPage const bp{ 0, 0x11 };
   Pelin::Bytes const * const p = raw() ? raw()->memoryPtr( bp ) : nullptr;
   static std::string const prefix = "page11h.";
   auto const note = d.invalidFieldMap().lower_bound( prefix );
   bool const noted = note != d.invalidFieldMap().end() &&
                      note->first.compare( 0, prefix.size(), prefix ) == 0;
   if ( !p || p->size() < pageSize || noted ) {
      parseUpperPage11h();
      return;
   }
   std::uint8_t const lanes = maxLanes();
   // A nibble a lane from byte 128 on; the same bytes as last decoded: the
   // table holds them already.
   std::span< std::uint8_t const > const b( p->data(), ( lanes + 1u ) / 2u );
   auto & from = dataPathStatesFrom_;
   if ( !from.same( b, lanes ) ) {
      from.bytes.assign( b.begin(), b.end() );
      from.lanes = lanes;
      from.valid = false;
      for ( LaneId lane = 0; lane < lanes; ++lane ) {
         std::uint8_t const s = from.bytes[ lane / 2 ];
         d.dataPathStateIs( lane, lane % 2 ? s >> 4 : s & 0x0f );
      }
      from.valid = true;
   }
   updateValid();
}

void CmisBaseEepromParser::parseUpperPage13h() {
   auto & d = *decoded_;
   clearNotes( d, "page13h." );
   auto const p = page( { 0, 0x13 }, "memory" );
   if ( !p ) {
      d.testPatternContentsDel();
      updateValid();
      return;
   }
   CmisTestPatternAdvertisement t;
   t.loopback = up( *p, 128 );
   t.clocking = up( *p, 129 );
   t.reporting = up( *p, 130 );
   t.fecLocation = up( *p, 131 );
   t.hostGenerator = up16( *p, 132 );
   t.hostChecker = up16( *p, 134 );
   t.mediaGenerator = up16( *p, 136 );
   t.mediaChecker = up16( *p, 138 );
   t.swapAndInvert = up( *p, 140 );
   t.perLane = up( *p, 141 );
   t.gating = up( *p, 142 );
   d.testPatternAdvertisementIs( t );
   // The page's contents as an object of their own: watchers of the object
   // see each byte that changes; a module that loses the page loses it.
   auto contents = d.testPatternContents();
   if ( !contents ) contents = Vyr::make< CmisTestPatternEepromContents >( d.name() );
#define CMIS_TEST_PATTERN_CONTENTS_SET( T, n, dflt ) contents->n##Is( t.n );
   CMIS_TEST_PATTERN_ADVERT_FIELDS( CMIS_TEST_PATTERN_CONTENTS_SET )
#undef CMIS_TEST_PATTERN_CONTENTS_SET
   // The controls: per side an enable byte and seven configuration bytes.
   auto const side = [ & ]( Vyr::Ptr< CmisTestPatternSideEepromContents > sc, unsigned at ) {
      if ( !sc ) sc = Vyr::make< CmisTestPatternSideEepromContents >( d.name() );
      for ( CmisLane lane = 0; lane < 8; ++lane ) {
         auto const bitOf = [ & ]( unsigned byte ) { return ( up( *p, byte ) >> lane & 1 ) != 0; };
         sc->laneEnabledIs( lane, bitOf( at ) );
         sc->laneInvertedIs( lane, bitOf( at + 1 ) );
         sc->laneSwappedIs( lane, bitOf( at + 2 ) );
         sc->laneFecEnabledIs( lane, bitOf( at + 3 ) );
         std::uint8_t const sel = up( *p, at + 4 + lane / 2 );
         sc->lanePatternSelectIs( lane, static_cast< std::uint8_t >( lane % 2 ? sel >> 4 : sel & 0x0F ) );
      }
      return sc;
   };
   contents->hostGeneratorContentsIs( side( contents->hostGeneratorContents(), 144 ) );
   contents->mediaGeneratorContentsIs( side( contents->mediaGeneratorContents(), 152 ) );
   contents->hostCheckerContentsIs( side( contents->hostCheckerContents(), 160 ) );
   contents->mediaCheckerContentsIs( side( contents->mediaCheckerContents(), 168 ) );
   contents->generatorClockIs( up( *p, 176 ) );
   contents->checkerClockIs( up( *p, 177 ) );
   d.testPatternContentsIs( contents );
   updateValid();
}

} // namespace Xcvr
