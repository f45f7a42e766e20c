#include "Vantrel/qsfp/QsfpSignalTuning.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using Xcvr::TuningType;
using Xcvr::TuningValue;

std::uint64_t addrA0( std::uint8_t reg ) { return Hardware::ubokAddr( QsfpSignalTuning::deviceA0, reg ); }

Xcvr::LaneTuningParameter cliOf( Xcvr::XcvrConfigCli const * cli, Xcvr::LaneId l ) {
   return cli ? cli->slotTuningParams( l ).value_or( Xcvr::LaneTuningParameter{} ) : Xcvr::LaneTuningParameter{};
}

unsigned lanesOf( Xcvr::QsfpNewStatus const & st ) { return std::min< unsigned >( st.maxChannels(), 4 ); }

} // namespace

namespace TuningParamSerialization {

void EntrySerializer::serialize( Xcvr::Sff8436Tuning const & t, Pelin::Bytes & out ) const {
   out.push_back( static_cast< std::uint8_t >( type ) );
   out.push_back( t.entry().byte0 );
   out.push_back( t.entry().byte1 );
}

std::optional< SerializableSff8436TuningEntry > deserializeGroup( std::span< std::uint8_t const > group ) {
   if ( group.size() < 4 ) return std::nullopt;
   auto const type = group[ 1 ];
   if ( type > static_cast< std::uint8_t >( TuningType::rxOutputAmplitude ) ) return std::nullopt;
   return SerializableSff8436TuningEntry{ { group[ 2 ], group[ 3 ] }, static_cast< TuningType >( type ) };
}

} // namespace TuningParamSerialization

namespace {

// The traces of a value above the largest code, out of the way of the
// choice (which runs for every lane of every control).
[[gnu::cold, gnu::noinline]] void traceExceptionAboveLargest( std::uint8_t value, std::uint8_t maxCode ) {
   VTRACE( tr, 5, "tuning exception value {} above the largest code {}: not used", unsigned( value ),
           unsigned( maxCode ) );
}

[[gnu::cold, gnu::noinline]] void traceSlotAboveLargest( std::uint8_t value, std::uint8_t maxCode ) {
   VTRACE( tr, 5, "slot tuning value {} above the largest code {}: not used", unsigned( value ),
           unsigned( maxCode ) );
}

// getTuningValByType, inlined where the lanes are chosen.
[[gnu::always_inline]] inline std::uint8_t tuningValue( TuningValue const & cli, TuningValue const & slot,
                                                        std::uint8_t moduleDefault, TuningValue const & exception,
                                                        bool supported, std::uint8_t maxCode, std::uint8_t policy ) {
   if ( !supported ) return moduleDefault;
   if ( cli.valid && cli.value <= maxCode ) return cli.value;
   if ( cli.moduleDefault ) return moduleDefault;
   if ( exception.valid && exception.value <= maxCode ) return exception.value;
   if ( exception.valid ) traceExceptionAboveLargest( exception.value, maxCode );
   if ( exception.moduleDefault ) return moduleDefault;
   if ( policy == 1 ) return moduleDefault;
   if ( slot.valid && slot.value <= maxCode ) return slot.value;
   if ( slot.valid ) traceSlotAboveLargest( slot.value, maxCode );
   return moduleDefault;
}

} // namespace

std::uint8_t getTuningValByType( TuningValue const & cli, TuningValue const & slot, std::uint8_t moduleDefault,
                                 TuningValue const & exception, bool supported, std::uint8_t maxCode,
                                 std::uint8_t policy ) {
   return tuningValue( cli, slot, moduleDefault, exception, supported, maxCode, policy );
}

std::optional< Xcvr::Sff8436Tuning > getTuningEntry( TuningSources const & s, TuningType t, bool supported,
                                                     std::uint8_t policy ) {
   // The three controls the factory makes, by value; the largest code of
   // each from a control of that type.
   if ( t > TuningType::rxOutputAmplitude || !s.status ) return std::nullopt;
   std::uint8_t const maxCode = Xcvr::Sff8436Tuning( t, {} ).maxValue();
   auto const & st = *s.status;
   // The four lanes' values of each source, each map walked once.
   std::array< TuningValue, 4 > cli{}, slot{}, exception{};
   std::array< std::uint8_t, 4 > moduleDefault{};
   auto const gather = []( auto const & m, auto & out, auto pick ) {
      for ( auto const & [ l, v ] : m ) {
         if ( l >= out.size() ) break;
         out[ l ] = pick( v );
      }
   };
   auto const same = []( auto const & v ) { return v; };
   if ( s.cli ) {
      gather( s.cli->slotTuningParamsMap(), cli, [ t ]( Xcvr::LaneTuningParameter const & p ) { return p.value( t ); } );
   }
   switch ( t ) {
    case TuningType::txInputEqualization:
      if ( s.config ) gather( s.config->txInputEqualizationMap(), slot, same );
      gather( st.defaultTxInputEqualizationMap(), moduleDefault, same );
      gather( st.txInputEqualizationExceptionMap(), exception, same );
      break;
    case TuningType::rxOutputPreEmphasis:
      if ( s.config ) gather( s.config->rxOutputPreEmphasisMap(), slot, same );
      gather( st.defaultRxOutputPreEmphasisMap(), moduleDefault, same );
      gather( st.rxOutputPreEmphasisExceptionMap(), exception, same );
      break;
    case TuningType::rxOutputAmplitude:
      if ( s.config ) gather( s.config->rxOutputAmplitudeMap(), slot, same );
      gather( st.defaultRxOutputAmplitudeMap(), moduleDefault, same );
      gather( st.rxOutputAmplitudeExceptionMap(), exception, same );
      break;
    default: break;
   }
   Xcvr::Sff8436TuningEntry e;
   unsigned const lanes = lanesOf( st );
   for ( Xcvr::LaneId l = 0; l < lanes; ++l ) {
      e.laneIs( l, tuningValue( cli[ l ], slot[ l ], moduleDefault[ l ], exception[ l ], supported, maxCode, policy ) );
   }
   return Xcvr::Sff8436Tuning( t, e );
}

TuningControls getTuningValues( TuningSources const & s, bool read, bool noOverride, std::size_t * length ) {
   TuningControls out;
   if ( length ) *length = 0;
   if ( !s.status ) return out;
   auto const & id = s.status->sff8436IdEepromContents();
   if ( id.identifier() != 0x11 || !Xcvr::isOpticalModule( id ) ) return out;
   bool const override = s.cli && s.cli->overrideTuning();
   bool const supported[] = { Xcvr::txInputEqualizationFixedSupported( id ) || override,
                              Xcvr::rxOutputEmphasisSupported( id ) || override,
                              Xcvr::rxOutputAmplitudeSupported( id ) || override };
   std::uint8_t const policy = Xcvr::XcvrNewStatus::isTorlexModule( s.status->vendorInfo().vendorName )
                                  ? 0
                                  : ( s.config ? s.config->thirdPtyTuningPolicy() : 0 );
   out.reserve( 3 );
   for ( unsigned t = 0; t < 3; ++t ) {
      if ( !supported[ t ] && !read && !noOverride ) continue;
      auto const type = static_cast< TuningType >( t );
      out.emplace_back( *getTuningEntry( s, type, supported[ t ], policy ),
                        TuningParamSerialization::EntrySerializer{ type } );
   }
   if ( length ) *length = out.size() * TuningParamSerialization::EntrySerializer::length;
   return out;
}

bool isQsfp100gKvrCwdm4( Xcvr::QsfpNewStatus const & status ) {
   auto const & id = status.sff8436IdEepromContents();
   if ( !Xcvr::XcvrNewStatus::isTorlexModule( id.vendorInfo().vendorName ) ) return false;
   auto const v = status.vendorInfo();
   if ( v.vendorSn.rfind( "KVR", 0 ) != 0 ) return false;
   static re2::RE2 const partNumber( "QSFP-100G-X?CWDM4\\s*" );
   return re2::RE2::FullMatch( v.vendorPn, partNumber );
}

namespace {

// The map already holds these codes for lanes 0-3: setting them changes
// nothing.
template< class M >
bool holdsLanes( M const & m, Xcvr::Sff8436TuningEntry const & e ) {
   auto it = m.begin();
   for ( Xcvr::LaneId l = 0; l < 4; ++l, ++it ) {
      if ( it == m.end() || it->first != l || it->second != e.lane( l ) ) return false;
   }
   return true;
}

} // namespace

void processTuningValues( TuningValueKind kind, std::span< std::uint8_t const > in,
                          Xcvr::QsfpNewStatus & status ) {
   // The groups are taken first: what the status's watchers do cannot move
   // the bytes under the walk.
   std::array< std::uint8_t, 12 > groups{};
   std::size_t const n = std::min( in.size(), groups.size() );
   std::copy_n( in.begin(), n, groups.begin() );
   std::span< std::uint8_t const > const buf( groups.data(), n );
   for ( std::size_t g = 0; g < 3 && ( g + 1 ) * 4 <= buf.size(); ++g ) {
      auto e = TuningParamSerialization::deserializeGroup( buf.subspan( g * 4, 4 ) );
      if ( !e ) continue;
      bool const dflt = kind == TuningValueKind::moduleDefault;
      bool held = false;
      switch ( e->type ) {
       case TuningType::txInputEqualization:
         held = holdsLanes( dflt ? status.defaultTxInputEqualizationMap() : status.curTxInputEqualizationMap(),
                            e->entry );
         break;
       case TuningType::rxOutputPreEmphasis:
         held = holdsLanes( dflt ? status.defaultRxOutputPreEmphasisMap() : status.curRxOutputPreEmphasisMap(),
                            e->entry );
         break;
       case TuningType::rxOutputAmplitude:
         held = holdsLanes( dflt ? status.defaultRxOutputAmplitudeMap() : status.curRxOutputAmplitudeMap(),
                            e->entry );
         break;
       default: break;
      }
      if ( held ) continue;
      for ( Xcvr::LaneId l = 0; l < 4; ++l ) {
         std::uint8_t const code = e->entry.lane( l );
         switch ( e->type ) {
          case TuningType::txInputEqualization:
            dflt ? status.defaultTxInputEqualizationIs( l, code ) : status.curTxInputEqualizationIs( l, code );
            break;
          case TuningType::rxOutputPreEmphasis:
            dflt ? status.defaultRxOutputPreEmphasisIs( l, code ) : status.curRxOutputPreEmphasisIs( l, code );
            break;
          case TuningType::rxOutputAmplitude:
            dflt ? status.defaultRxOutputAmplitudeIs( l, code ) : status.curRxOutputAmplitudeIs( l, code );
            break;
          default: break;
         }
      }
   }
}

// ---------------------------------------------------------------- the records
QsfpSignalTuning::Selection QsfpSignalTuning::selectionInputs( TuningSources const & s, bool read, bool noOverride ) {
   Selection in;
   in.read = read;
   in.noOverride = noOverride;
   auto const & st = *s.status;
   auto const & id = st.sff8436IdEepromContents();
   in.identifier = id.identifier();
   in.optical = Xcvr::isOpticalModule( id );
   in.txEqSupported = Xcvr::txInputEqualizationFixedSupported( id );
   in.rxEmphasisSupported = Xcvr::rxOutputEmphasisSupported( id );
   in.rxAmplitudeSupported = Xcvr::rxOutputAmplitudeSupported( id );
   in.maxChannels = st.maxChannels();
   in.vendorName = st.vendorInfo().vendorName;
   // The per-lane maps are not copied: their watchers say whether they are
   // as they were (see sameInputs).
   in.hasCli = bool( s.cli );
   if ( s.cli ) in.overrideTuning = s.cli->overrideTuning();
   in.hasConfig = bool( s.config );
   if ( s.config ) in.thirdPtyTuningPolicy = s.config->thirdPtyTuningPolicy();
   return in;
}

// The record against the sources as they stand, without copying them. The
// per-lane maps count as unchanged only while their watchers are low; once
// one heard a change the selection is made again (from the same maps it
// makes the same controls).
bool QsfpSignalTuning::sameInputs( Selection const & a, TuningSources const & s, bool read, bool noOverride,
                                   bool mapsAsRecorded ) {
   auto const & st = *s.status;
   auto const & id = st.sff8436IdEepromContents();
   if ( a.read != read || a.noOverride != noOverride || a.identifier != id.identifier() ||
        a.optical != Xcvr::isOpticalModule( id ) || a.txEqSupported != Xcvr::txInputEqualizationFixedSupported( id ) ||
        a.rxEmphasisSupported != Xcvr::rxOutputEmphasisSupported( id ) ||
        a.rxAmplitudeSupported != Xcvr::rxOutputAmplitudeSupported( id ) || a.maxChannels != st.maxChannels() ||
        a.vendorName != st.vendorInfo().vendorName ) {
      return false;
   }
   if ( a.hasCli != bool( s.cli ) || a.hasConfig != bool( s.config ) ) return false;
   if ( s.cli && a.overrideTuning != s.cli->overrideTuning() ) return false;
   if ( s.config && a.thirdPtyTuningPolicy != s.config->thirdPtyTuningPolicy() ) return false;
   return mapsAsRecorded;
}

// Each object the selection reads maps from has a watcher of its own (made
// here for the status and the configuration, by cliIs for the command line),
// and none of them has heard a change since the record was taken.
bool QsfpSignalTuning::selectionMapsAsRecorded( TuningSources const & s ) {
   auto const watching = []( std::unique_ptr< Vantrel::AttributeChangeFlag > & f, Vyr::PtrInterface const * o,
                             std::initializer_list< std::string_view > attrs ) {
      if ( !o ) return true;
      return !Vantrel::watchedBy( f, o, attrs ) && !f->changed();
   };
   using SA = Xcvr::QsfpNewStatus::Attr;
   using CA = Xcvr::QsfpConfig::Attr;
   bool const status = watching( statusMapsChanged_, s.status.ptr(),
                                 { SA::defaultTxInputEqualization, SA::defaultRxOutputPreEmphasis,
                                   SA::defaultRxOutputAmplitude, SA::txInputEqualizationException,
                                   SA::rxOutputPreEmphasisException, SA::rxOutputAmplitudeException } );
   bool const config = watching( configMapsChanged_, s.config.ptr(),
                                 { CA::txInputEqualization, CA::rxOutputPreEmphasis, CA::rxOutputAmplitude } );
   bool const cli = !s.cli || ( cliMapsChanged_ && cliMapsChanged_->notifierRaw() == s.cli.ptr() &&
                                !cliMapsChanged_->changed() );
   return status && config && cli;
}

void QsfpSignalTuning::selectionMapsRecorded() {
   for ( auto * f : { statusMapsChanged_.get(), configMapsChanged_.get(), cliMapsChanged_.get() } ) {
      if ( f ) f->changedIs( false );
   }
}

// The selection as getTuningValues makes it, taken again from the last
// request while its sources are unchanged (and no trace of the selection is
// on, whose texts the selection itself writes).
TuningControls const & QsfpSignalTuning::selectedControls( TuningSources const & s, bool read, bool noOverride,
                                                          std::size_t * length ) {
   auto & sel = selection_;
   if ( !s.status || tr.enabled( 5 ) ) {
      sel.valid = false;
      sel.controls = getTuningValues( s, read, noOverride, &sel.length );
      if ( length ) *length = sel.length;
      return sel.controls;
   }
   // The maps are taken as they stand: the watchers are lowered before.
   bool const mapsAsRecorded = selectionMapsAsRecorded( s );
   selectionMapsRecorded();
   if ( !sel.valid || !sameInputs( sel, s, read, noOverride, sel.valid && mapsAsRecorded ) ) {
      Selection in = selectionInputs( s, read, noOverride );
      in.controls = getTuningValues( s, read, noOverride, &in.length );
      in.valid = true;
      sel = std::move( in );
   }
   if ( length ) *length = sel.length;
   return sel.controls;
}

// A read brings every control's bytes of a QSFP28 optical module whatever the
// codes its entries hold: the codes are not chosen (with the selection's
// traces on they are, as the selection writes them).
TuningControls const & QsfpSignalTuning::controlsToRead( TuningSources const & s, std::size_t * length ) {
   auto & out = readControls_;
   out.clear();
   if ( length ) *length = 0;
   if ( !s.status ) return out;
   auto const & id = s.status->sff8436IdEepromContents();
   if ( id.identifier() != 0x11 || !Xcvr::isOpticalModule( id ) ) return out;
   out.reserve( 3 );
   for ( unsigned t = 0; t < 3; ++t ) {
      auto const type = static_cast< TuningType >( t );
      out.emplace_back( Xcvr::Sff8436Tuning( type, {} ), TuningParamSerialization::EntrySerializer{ type } );
   }
   if ( length ) *length = out.size() * TuningParamSerialization::EntrySerializer::length;
   return out;
}

void QsfpSignalTuning::doMaybeUpdateSignalConditioning( Hardware::UbokRequest & r, TuningSources const & s,
                                                        bool read, std::uint8_t pageSelectZero ) {
   std::size_t length = 0;
   auto const & controls = read && s.status && !tr.enabled( 5 )
                              ? controlsToRead( s, &length )
                              : selectedControls( s, read, noOverrideTuningParams_, &length );
   noOverrideTuningParams_ = false;
   // Sized for four bytes a control and the final page byte; the entries
   // are laid out and then stored as its contents.
   auto & buf = *signalConditioningValuesIs( static_cast< std::uint32_t >( controls.size() * 4 + 1 ) );
   auto & bytes = bytes_;
   bytes.clear();
   bytes.reserve( buf.size() );
   readOps_.clear();
   if ( read ) readOps_.reserve( controls.size() * 2 );
   std::uint8_t page = pageSelectZero;
   for ( auto const & [ tuning, serializer ] : controls ) {
      bytes.push_back( tuning.page() );
      if ( tuning.page() != page ) {
         r.makeWriteOp( addrA0( pageSelectAddr ), tuning.page() );
         page = tuning.page();
      }
      serializer.serialize( tuning, bytes );
      for ( std::size_t i = 0; i < 2; ++i ) {
         auto const reg = static_cast< std::uint8_t >( tuning.offset() + i );
         std::size_t const pos = bytes.size() - 2 + i;
         if ( read ) {
            readOps_.emplace_back( r.makeReadOp( addrA0( reg ), 1 ), pos );
         } else {
            r.makeWriteOp( addrA0( reg ), bytes[ pos ] );
         }
      }
   }
   bytes.push_back( pageSelectZero );
   r.makeWriteOp( addrA0( pageSelectAddr ), pageSelectZero );
   qsfpBufFill( buf, bytes );
}

void QsfpSignalTuning::collectReads( Hardware::UbokRequest const & r ) {
   // The bytes read go into a copy of the buffer's contents (the positions
   // in use lie within them), stored back at once.
   auto & bytes = bytes_;
   bool read = false;
   for ( auto const & [ op, pos ] : readOps_ ) {
      if ( buf_ && op < r.ops().size() && !r.ops()[ op ].data.empty() && pos < buf_->length() ) {
         if ( !read ) bytes.assign( buf_->data().begin(), buf_->data().end() );
         read = true;
         bytes[ pos ] = r.ops()[ op ].data[ 0 ];
      }
   }
   if ( read ) buf_->dataIs( 0, bytes );
   readOps_.clear();
}

void QsfpSignalTuning::cliIs( Xcvr::XcvrConfigCli const * cli ) {
   if ( cliChanged_ && cliChanged_->notifierRaw() == cli ) return;
   cliChanged_.reset();
   cliMapsChanged_.reset();
   laneCheck_.valid = false;
   if ( !cli ) return;
   using A = Xcvr::XcvrConfigCli::Attr;
   cliChanged_ = std::make_unique< Vantrel::AttributeChangeFlag >(
      cli, std::initializer_list< std::string_view >{ A::slotTuningParams } );
   cliMapsChanged_ = std::make_unique< Vantrel::AttributeChangeFlag >(
      cli, std::initializer_list< std::string_view >{ A::slotTuningParams } );
}

// Each lane's values against the configuration's, where they stand (no
// copies); the first lane that differs settles it. Compared again only when
// an input may have changed.
bool QsfpSignalTuning::lanesAsWritten( TuningSources const & s ) {
   auto const * cli = s.cli.ptr();
   std::uint32_t const lanes = s.status->maxChannels();
   bool const watched = !cli || ( cliChanged_ && cliChanged_->notifierRaw() == cli );
   auto & c = laneCheck_;
   if ( c.valid && watched && c.cli == cli && c.lanes == lanes && c.records == records_ &&
        ( !cli || !cliChanged_->changed() ) ) {
      return c.same;
   }
   static Xcvr::LaneTuningParameter const none{};
   auto const * cliParams = cli ? &cli->slotTuningParamsMap() : nullptr;
   bool same = true;
   for ( std::uint32_t lane = 0; lane < lanes && same; ++lane ) {
      auto const l = static_cast< Xcvr::LaneId >( lane );
      auto it = lastSlotTuningParams_.find( l );
      Xcvr::LaneTuningParameter const * want = &none;
      if ( cliParams ) {
         auto p = cliParams->find( l );
         if ( p != cliParams->end() ) want = &p->second;
      }
      if ( it == lastSlotTuningParams_.end() || !( it->second == *want ) ) same = false;
   }
   c = { watched, same, cli, lanes, records_ };
   if ( watched && cli ) cliChanged_->changedIs( false );
   return same;
}

bool QsfpSignalTuning::tuningParamsOutdated( TuningSources const & s ) {
   if ( !s.status ) return false;
   bool const override = s.cli && s.cli->overrideTuning();
   bool const flag = s.cli && s.cli->overrideTuning() ? true : noOverrideTuningParams_;
   if ( !flag && !Xcvr::tuningParamsSupported( s.status->sff8436IdEepromContents() ) ) return false;
   bool outdated = !lanesAsWritten( s );
   if ( !s.cli ) {
      if ( lastOverrideTuningParams_ ) {
         outdated = true;
         noOverrideTuningParams_ = true;
      }
   } else if ( override != lastOverrideTuningParams_ ) {
      outdated = true;
      if ( !override ) noOverrideTuningParams_ = true;
   }
   if ( pendingTuningExceptionUpdate_ ) {
      pendingTuningExceptionUpdate_ = false;
      outdated = true;
   }
   return outdated;
}

void QsfpSignalTuning::doUpdateLastSlotTuningParams( TuningSources const & s ) {
   if ( !s.status ) return;
   for ( Xcvr::LaneId l = 0; l < s.status->maxChannels(); ++l ) lastSlotTuningParams_[ l ] = cliOf( s.cli.ptr(), l );
   ++records_;
   lastOverrideTuningParams_ = s.cli && s.cli->overrideTuning();
}

void QsfpSignalTuning::clearTuningParams( Xcvr::QsfpNewStatus & st ) {
   st.defaultTuningValuesReadIs( false );
   for ( Xcvr::LaneId l = 0; l < st.maxChannels(); ++l ) {
      lastSlotTuningParams_.erase( l );
      st.defaultTxInputEqualizationDel( l );
      st.defaultRxOutputAmplitudeDel( l );
      st.defaultRxOutputPreEmphasisDel( l );
      st.rxOutputPreEmphasisExceptionDel( l );
      st.rxOutputAmplitudeExceptionDel( l );
      st.txInputEqualizationExceptionDel( l );
   }
   ++records_;
   lastOverrideTuningParams_ = false;
   st.xcvrTuningParamCapabilitiesIs( {} );
}

void QsfpSignalTuning::forgetWrites() {
   lastSlotTuningParams_.clear();
   ++records_;
   lastOverrideTuningParams_ = false;
}

void QsfpSignalTuning::lanesReset( unsigned maxChannels ) {
   for ( unsigned l = 0; l < maxChannels; ++l ) lastSlotTuningParams_.erase( static_cast< Xcvr::LaneId >( l ) );
   ++records_;
}

} // namespace Moduvar
