// What the host prints at the end of a run: the status the agent published,
// as JSON (written as it goes, slot by slot) or as a table (one line a
// slot), and beside it what the host sees of each slot: the cage's own
// presence, the controller's condition as the agent publishes it (and as a
// QSFP or SFP controller's control state has it), whether the module looks
// fit for service, and the age of the DOM values. The meaning of every
// column and mark is in the README ("Status output").
#include "host/Host.h"
#include "host/Json.h"
#include "host/StatusNames.h"

#include "Errdisable/Errdisable.h"
#include "Vyr/JsonText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace VantrelHost {

namespace {

bool published( Xcvr::XcvrNewStatus const & e ) { return e.presence() == Xcvr::XcvrPresence::xcvrPresent; }

// DOM values older than this are marked stale: every module with monitors
// has them read far more often (by default at least every 8 s: a QSFP
// module's DOM once it is 6 s old, at its next 2 s status poll).
constexpr Vyr::Seconds domStaleAfter = 20.0;

// The lowest and highest value over a module's lanes.
struct Span {
   bool any = false;
   double lo = 0, hi = 0;
   void add( double v ) {
      if ( !std::isfinite( v ) ) return;
      lo = any ? std::min( lo, v ) : v;
      hi = any ? std::max( hi, v ) : v;
      any = true;
   }
};

// What the last DOM reading of a module measured.
struct Dom {
   enum class Kind {
      notApplicable,  // the status of this kind carries no monitors
      noMonitors,     // the module has none
      notMeasured,    // no reading yet
      measured,
   } kind = Kind::notApplicable;
   Vyr::Seconds at = 0;  // when it was read
   std::optional< double > temperature, voltage;
   Span rx, tx, bias;
   bool lanes = false;  // a value per lane (shown as the lowest and highest)
   // The monitors the module declares, where its status says (QSFP, CMIS);
   // what it lacks is shown as none rather than as not measured.
   std::optional< Xcvr::DomCapabilities > caps;
};

// A reading time that says one was made.
bool readAt( double t ) { return t > 0 && std::isfinite( t ); }

Dom domOf( Xcvr::XcvrNewStatus const & e ) {
   Dom d;
   if ( auto sfp = dynamic_cast< Xcvr::SfpNewStatus const * >( &e ) ) {
      auto const * id = sfp->sff8472IdEepromContents();
      if ( id && id->hasContents() && !id->domSupported() ) {
         d.kind = Dom::Kind::noMonitors;
         return d;
      }
      if ( !readAt( sfp->lastDomUpdateTime() ) ) {
         d.kind = Dom::Kind::notMeasured;
         return d;
      }
      d.kind = Dom::Kind::measured;
      d.at = sfp->lastDomUpdateTime();
      d.temperature = sfp->temperature();
      d.voltage = sfp->voltage();
      d.rx.add( sfp->rxPower() );
      d.tx.add( sfp->txPower() );
      d.bias.add( sfp->txBias() );
      return d;
   }
   if ( auto qsfp = dynamic_cast< Xcvr::QsfpNewStatus const * >( &e ) ) {
      d.lanes = true;
      if ( published( e ) ) d.caps = qsfp->domCapabilities();
      if ( qsfp->noMonitoring() ) {
         d.kind = Dom::Kind::noMonitors;
         return d;
      }
      if ( !readAt( qsfp->lastDomUpdateTime() ) ) {
         d.kind = Dom::Kind::notMeasured;
         return d;
      }
      d.kind = Dom::Kind::measured;
      d.at = qsfp->lastDomUpdateTime();
      d.temperature = qsfp->temperature();
      d.voltage = qsfp->voltage();
      for ( auto const & [ lane, v ] : qsfp->rxPowerMap() ) d.rx.add( v );
      for ( auto const & [ lane, v ] : qsfp->txPowerMap() ) d.tx.add( v );
      for ( auto const & [ lane, v ] : qsfp->txBiasMap() ) d.bias.add( v );
      return d;
   }
   // A mid-board module: the values its page model decodes from the DOM
   // registers the controller mirrored.
   if ( auto mbo = dynamic_cast< Xcvr::MboNewStatus const * >( &e ) ) {
      d.lanes = true;
      auto const & pc = mbo->pageContents();
      if ( !pc || !readAt( mbo->lastDomUpdateTime() ) ) {
         d.kind = Dom::Kind::notMeasured;
         return d;
      }
      d.kind = Dom::Kind::measured;
      d.at = mbo->lastDomUpdateTime();
      if ( std::isfinite( pc->temperature() ) ) d.temperature = pc->temperature();
      if ( std::isfinite( pc->voltage() ) ) d.voltage = pc->voltage();
      for ( double v : pc->rxPower() ) d.rx.add( v );
      for ( double v : pc->txBias() ) d.bias.add( v );
      return d;
   }
   if ( auto cmis = dynamic_cast< Xcvr::CmisStatus const * >( &e ) ) {
      d.lanes = true;
      d.kind = Dom::Kind::notMeasured;
      // The monitors are declared by the memory the controller read.
      if ( published( e ) && cmis->moduleState() != 0 ) d.caps = cmis->domCapabilities();
      for ( auto const & [ lane, v ] : cmis->domInfoMap() ) {
         // An unread lane holds no reading time; a value the last poll had
         // none for is -infinity.
         if ( !readAt( v.updateTime ) ) continue;
         d.kind = Dom::Kind::measured;
         d.at = std::max( d.at, v.updateTime );
         if ( lane == 0 ) {
            if ( std::isfinite( v.temperature ) ) d.temperature = v.temperature;
            if ( std::isfinite( v.voltage ) ) d.voltage = v.voltage;
         }
         d.rx.add( v.rxPower );
         d.tx.add( v.txPower );
         d.bias.add( v.txBias );
      }
      return d;
   }
   return d;
}

// A published temperature, voltage or power that is a reading (a field the
// status keeps at 0.0 until one is made is no reading before then).
bool measuredScalar( Xcvr::XcvrNewStatus const & e, double v ) {
   if ( auto sfp = dynamic_cast< Xcvr::SfpNewStatus const * >( &e ) ) return readAt( sfp->lastDomUpdateTime() );
   if ( auto qsfp = dynamic_cast< Xcvr::QsfpNewStatus const * >( &e ) ) return readAt( qsfp->lastDomUpdateTime() );
   return v != 0.0 && std::isfinite( v );
}

// Text for a terminal: valid UTF-8 as it is, control characters and bytes
// that are not UTF-8 as \xNN, a backslash doubled.
std::string terminalText( std::string_view s ) {
   std::string out;
   for ( std::size_t i = 0; i < s.size(); ) {
      unsigned char const c = static_cast< unsigned char >( s[ i ] );
      std::size_t const n = Vyr::utf8SequenceLength( s, i );
      if ( c == '\\' ) {
         out += "\\\\";
      } else if ( n == 0 || c < 0x20 || c == 0x7f ) {
         char buf[ 8 ];
         std::snprintf( buf, sizeof buf, "\\x%02x", c );
         out += buf;
      } else {
         out.append( s.substr( i, n ) );
         i += n;
         continue;
      }
      ++i;
   }
   return out;
}

// Characters (not bytes) of valid UTF-8 text.
std::size_t chars( std::string const & s ) {
   std::size_t n = 0;
   for ( unsigned char c : s ) n += ( c & 0xc0 ) != 0x80;
   return n;
}

std::string presenceText( Xcvr::XcvrPresence p ) {
   switch ( p ) {
    case Xcvr::XcvrPresence::xcvrPresent: return "present";
    case Xcvr::XcvrPresence::xcvrNotPresent: return "absent";
    default: return "unknown";
   }
}

// Optical power: mW with four decimals (0.0041 mW shows), and dBm.
std::string mwText( double v ) { return fmt::format( "{:.4f}", v ); }
std::string dbmText( double mw ) {
   if ( mw <= 0 ) return "-inf";
   return fmt::format( "{:.2f}", 10.0 * std::log10( mw ) );
}

// The states in which an SFP controller brings a module up (reads and
// configures it) before it monitors it.
bool sfpBringUpState( std::string_view s ) {
   static constexpr std::string_view states[] = {
      "warmup",          "readingEeprom",   "readingExtControl",         "enableHighPowerClasses",
      "writingRateSelect", "readingTuningCapabilities", "writingTuningChannel", "readingDomThresholds",
      "resetSfpPhy",     "programmingSfp",  "readingSfpBaseT",
   };
   return std::find( std::begin( states ), std::end( states ), s ) != std::end( states );
}

} // namespace

std::string Host::sffCtrlState( std::string const & slot, Xcvr::XcvrNewStatus const * e ) const {
   if ( !e || !xcvrStatusDir_ ) return {};
   if ( !dynamic_cast< Xcvr::QsfpNewStatus const * >( e ) && !dynamic_cast< Xcvr::SfpNewStatus const * >( e ) ) {
      return {};
   }
   auto const root = rootSm();
   if ( !root ) return {};
   // The status of a module behind a QSFP-to-SFP adapter is not the slot's own.
   bool const adapter = e != xcvrStatusDir_->entityPtr( slot ).ptr();
   auto const v = Vyr::TypeRegistry::instance().invoke( *root, "sffCtrlState",
                                                        Vyr::Args( { Vyr::Value( slot ), Vyr::Value( adapter ) } ) );
   auto const * st = v ? std::get_if< std::string >( &*v ) : nullptr;
   return st ? *st : std::string();
}

std::string Host::mboCtrlState( std::string const & slot ) const {
   auto const root = rootSm();
   if ( !root ) return {};
   auto const v =
      Vyr::TypeRegistry::instance().invoke( *root, "mboCtrlState", Vyr::Args( { Vyr::Value( slot ) } ) );
   auto const * st = v ? std::get_if< std::string >( &*v ) : nullptr;
   return st ? *st : std::string();
}

struct Host::ShownState {
   Xcvr::XcvrState state;
   bool derived = false;  // derived by the host, not published
};

// A mid-board controller publishes no transceiver state (nothing in the
// agent does for a mid-board module), nor does anything for an RJ45 port, so
// their rows show the state the status helper derives from the status: for a
// mid-board module the module's name given last, for both names (the proxy
// copies presence and page contents to the other name, not the checksum
// verdict the derivation reads). A state that was published (any reason) is
// shown as it stands.
Host::ShownState Host::shownState( std::string const & row, std::string const & slot,
                                   Xcvr::XcvrNewStatus const * e ) const {
   ShownState out;
   if ( !e ) return out;
   out.state = e->xcvrState();
   bool const mbo = dynamic_cast< Xcvr::MboNewStatus const * >( e );
   bool const rj45 = dynamic_cast< Xcvr::Rj45NewStatus const * >( e );
   if ( ( !mbo && !rj45 ) || out.state.reason != 0 || !statusHelper_ || !xcvrStatusDir_ ) return out;
   std::string source = row;
   if ( auto const * d = slotDesc( slot ); mbo && d && d->mbo && !d->mbo->names.empty() ) {
      source = d->mbo->names.back().name;
   }
   Vyr::Ptr< Xcvr::XcvrNewStatus > st;
   if ( mbo ) st = Vyr::ptrCast< Xcvr::MboNewStatus >( xcvrStatusDir_->entityPtr( source ) );
   else st = Vyr::ptrCast< Xcvr::Rj45NewStatus >( xcvrStatusDir_->entityPtr( source ) );
   if ( !st ) return out;
   std::optional< Vyr::Value > v;
   try {
      v = Vyr::TypeRegistry::instance().invoke( *statusHelper_, "getXcvrState",
                                               Vyr::Args( { Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( st ) ) } ) );
   } catch ( Vyr::Args::ArgError const & ) {
      return out;
   }
   auto const * n = v ? std::get_if< std::int64_t >( &*v ) : nullptr;
   if ( !n ) return out;
   out.state = Xcvr::XcvrState{ static_cast< std::uint8_t >( *n & 0xff ), static_cast< std::uint8_t >( ( *n >> 8 ) & 0xff ) };
   out.derived = true;
   return out;
}

struct Host::Identity {
   std::string vendorName, vendorPn, vendorSn;
   bool fromPages = false;  // the module's own, from its page contents
};

// The published vendor information; for a mid-board module the module's own
// identification once its page contents hold it (its status is born with the
// board maker's vendor name and nothing else, and no controller publishes the
// module's).
Host::Identity Host::identityOf( Xcvr::XcvrNewStatus const & e ) {
   Identity id;
   auto const & vi = e.vendorInfo();
   id.vendorName = vi.vendorName;
   id.vendorPn = vi.vendorPn;
   id.vendorSn = vi.vendorSn;
   if ( auto const * mbo = dynamic_cast< Xcvr::MboNewStatus const * >( &e ) ) {
      if ( auto const & pc = mbo->pageContents() ) {
         // Empty until the transmitter device's upper page 00h is read.
         std::string const n = pc->vendorName(), p = pc->vendorPn(), sn = pc->vendorSn();
         if ( !n.empty() || !p.empty() || !sn.empty() ) id = Identity{ n, p, sn, true };
      }
   }
   return id;
}

// ---------------------------------------------------------------- the slot as the host sees it
struct Host::SlotView {
   std::optional< bool > hardware;           // the cage's own presence (none: the slot has no cage status)
   std::vector< std::string > condition;     // the controller's condition, by name
   Dom dom;
   std::optional< Vyr::Seconds > domAge;
   // Whether the host sees the module fit for service: published present
   // and enabled as usable, and no condition that stops it (faulty, held in
   // low power, not initialised). None: the slot has no status entity.
   std::optional< bool > usable;
   ShownState shown;  // the transceiver state shown
};

Host::SlotView Host::slotView( std::string const & row, std::string const & name,
                               Xcvr::XcvrNewStatus const * e ) const {
   SlotView v;
   v.hardware = hardwarePresence( name );
   if ( !e ) return v;
   v.shown = shownState( row, name, e );
   auto & c = v.condition;
   bool const present = published( *e );
   v.dom = domOf( *e );
   if ( auto cmis = dynamic_cast< Xcvr::CmisStatus const * >( e ) ) {
      if ( cmis->faulty() ) c.push_back( "faulty" );
      if ( cmis->unresponsiveToSmbus() ) c.push_back( "unresponsive" );
      if ( present && cmis->moduleState() == static_cast< std::uint8_t >( Xcvr::CmisModuleState::moduleFault ) ) {
         c.push_back( "moduleFault" );
      }
      if ( cmis->overheating() ) c.push_back( "overheating" );
   }
   if ( auto qsfp = dynamic_cast< Xcvr::QsfpNewStatus const * >( e ) ) {
      if ( present && !qsfp->initComplete() ) c.push_back( "notInitialised" );
      if ( qsfp->xcvrOverheating() ) c.push_back( "overheating" );
      auto const & st = qsfp->xcvrStats();
      // SMBus transfers failed since the last good DOM reading (of a module
      // with monitors: one without is not read once it is up).
      if ( present && v.dom.kind != Dom::Kind::noMonitors && st.smbusFailCount &&
           st.lastSmbusFail > qsfp->lastDomUpdateTime() ) {
         c.push_back( "smbusFailing" );
      }
   }
   // What the QSFP or SFP controller holds the module as, from its control
   // state (no status entity carries it): faulty, or being brought up
   // again after a fault while its status still says present.
   if ( auto const st = sffCtrlState( name, e ); !st.empty() ) {
      bool const qsfpCtrl = dynamic_cast< Xcvr::QsfpNewStatus const * >( e ) != nullptr;
      if ( st == "faulty" ) {
         c.push_back( "faulty" );
      } else if ( !qsfpCtrl && present && sfpBringUpState( st ) ) {
         c.push_back( "notInitialised" );
      }
   }
   // A mid-board module as its controller holds it (no status entity says
   // it gave the module up or was taken out of service), and as its status
   // says: not warm while present means it is being brought up, or again
   // after a reset.
   if ( auto mbo = dynamic_cast< Xcvr::MboNewStatus const * >( e ) ) {
      auto const st = mboCtrlState( name );
      if ( st == "faulty" ) {
         c.push_back( "faulty" );
      } else if ( st == "diagnostics" || st == "disabled" ) {
         c.push_back( "outOfService" );
      } else if ( present && !mbo->warm() ) {
         c.push_back( "notInitialised" );
      }
      if ( mbo->xcvrOverheating() ) c.push_back( "overheating" );
   }
   if ( auto cfp2 = dynamic_cast< Xcvr::Cfp2NewStatus const * >( e ) ) {
      if ( v.hardware.value_or( false ) && !cfp2->initialized() ) c.push_back( "notInitialised" );
      // A CFP2-DCO module (not the loopback, which the CFP2 controller runs
      // itself) is run by the platform's controller, which publishes it once
      // it has initialised it: published and no longer initialised, that
      // controller has given it up.
      if ( present && cfp2->identifier() == 0x19 && cfp2->mediaTypeId() != Xcvr::Cfp2MediaType::dcoLoopback &&
           !cfp2->cfp2DcoInitialized() ) {
         c.push_back( "faulty" );
      }
   }
   // Error-disabled for lack of power: the controller holds the module in
   // low power (or does not bring it up at all).
   auto const cause = rootObjects_.find( "xcvrPowerUnsupportedCause" );
   if ( cause != rootObjects_.end() ) {
      auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &cause->second );
      auto const * cs = p ? dynamic_cast< Errdisable::CauseStatus const * >( p->ptr() ) : nullptr;
      auto const it = slotIntfs_.find( name );
      if ( cs && it != slotIntfs_.end() ) {
         bool const held = std::any_of( it->second.begin(), it->second.end(),
                                        [ cs ]( std::string const & i ) { return cs->intfStatus( i ).has_value(); } );
         if ( held ) c.push_back( "noPower" );
      }
   }
   // Error-disabled for overheating: the temperature sensor disabled an
   // interface of the transceiver, and cooling clears only the module's mark
   // (the error-disable machinery brings interfaces back, the agent does
   // not), so the module can look fine while its interfaces stay down.
   if ( auto const cs = overheatCauseStatus() ) {
      auto it = slotIntfs_.find( row );
      if ( it == slotIntfs_.end() ) it = slotIntfs_.find( name );
      if ( it != slotIntfs_.end() &&
           std::any_of( it->second.begin(), it->second.end(),
                        [ &cs ]( std::string const & i ) { return cs->intfStatus( i ).has_value(); } ) ) {
         c.push_back( "overheatDisabled" );
      }
   }
   if ( v.dom.kind == Dom::Kind::measured ) {
      v.domAge = std::max( 0.0, loop_.now() - v.dom.at );
      if ( present && *v.domAge > domStaleAfter ) c.push_back( "domStale" );
   }
   if ( v.hardware && *v.hardware && !present ) c.push_back( "notIdentified" );
   if ( v.hardware && !*v.hardware && present ) c.push_back( "cageEmpty" );
   if ( c.empty() && present ) c.push_back( "ok" );
   auto const state = v.shown.state;
   static constexpr std::string_view stopping[] = { "faulty",        "unresponsive",  "moduleFault", "noPower",
                                                    "notInitialised", "outOfService", "overheating", "overheatDisabled",
                                                    "notIdentified", "cageEmpty" };
   bool const stopped = std::any_of( c.begin(), c.end(), []( std::string const & x ) {
      return std::find( std::begin( stopping ), std::end( stopping ), x ) != std::end( stopping );
   } );
   auto const reason = xcvrReasonName( state.reason );
   v.usable = present && xcvrStateName( state.state ) == std::optional< std::string_view >( "enabled" ) &&
              ( reason == std::optional< std::string_view >( "usable" ) ||
                reason == std::optional< std::string_view >( "checksumNotChecked" ) ) &&
              !stopped;
   return v;
}

// ---------------------------------------------------------------- JSON
namespace {

// Writes a status entity with its attributes by their names in the data
// model, as the agent published them, except that enumerations the status
// keeps as numbers are written by name (xcvrState, moduleState,
// detectedMediaType of a CMIS module) and a monitor value never measured is
// null, not 0.
class StatusJson : public Vyr::FieldVisitor {
 public:
   StatusJson( JsonWriter & w, Xcvr::XcvrNewStatus const & e )
         : w_( w ),
           e_( e ),
           sfp_( dynamic_cast< Xcvr::SfpNewStatus const * >( &e ) ),
           qsfp_( dynamic_cast< Xcvr::QsfpNewStatus const * >( &e ) ),
           cmis_( dynamic_cast< Xcvr::CmisStatus const * >( &e ) ) {}

   void write() {
      w_.beginObject();
      w_.key( "name" );
      w_.string( e_.name() );
      if ( auto t = e_.fwkType() ) {
         w_.key( "type" );
         w_.string( t->name );
      }
      const_cast< Xcvr::XcvrNewStatus & >( e_ ).visitFields( *this );
      w_.endObject();
   }

   void field( std::string_view name, Vyr::FieldRef & ref ) override {
      w_.key( name );
      if ( ownForm( name ) ) return;
      // A scalar the field hands out as it is; anything else as the
      // platform writes it.
      Vyr::Value const v = ref.get();
      if ( auto b = std::get_if< bool >( &v ) ) return w_.boolean( *b );
      if ( auto i = std::get_if< std::int64_t >( &v ) ) return w_.integer( *i );
      // A number that is not finite (a value never read) is null.
      if ( auto d = std::get_if< double >( &v ) ) return w_.number( *d );
      Vyr::JsonOut j;
      ref.toJson( j );
      w_.fragment( j.str() );
   }

 private:
   void measured( double v, bool read ) {
      if ( read ) w_.number( v );
      else w_.null();
   }
   void laneValues( Vyr::BlockMap< Xcvr::LaneId, double > const & m, bool read ) {
      w_.beginObject();
      for ( auto const & [ lane, v ] : m ) {
         w_.key( std::to_string( lane ) );
         measured( v, read );
      }
      w_.endObject();
   }
   void nested( Xcvr::XcvrNewStatus const * s ) {
      if ( s ) StatusJson( w_, *s ).write();
      else w_.null();
   }

   bool ownForm( std::string_view name ) {
      auto const * sfp = sfp_;
      auto const * qsfp = qsfp_;
      auto const * cmis = cmis_;
      if ( name == "xcvrState" ) {
         auto const s = e_.xcvrState();
         w_.beginObject();
         w_.key( "state" );
         w_.string( nameOr( xcvrStateName( s.state ), s.state ) );
         w_.key( "reason" );
         w_.string( nameOr( xcvrReasonName( s.reason ), s.reason ) );
         w_.endObject();
         return true;
      }
      if ( name == "temperature" ) {
         measured( e_.temperature(), measuredScalar( e_, e_.temperature() ) );
         return true;
      }
      if ( name == "lastDomUpdateTime" ) {
         auto const * cfp2 = dynamic_cast< Xcvr::Cfp2NewStatus const * >( &e_ );
         double const t = sfp ? sfp->lastDomUpdateTime() : qsfp ? qsfp->lastDomUpdateTime()
                          : cmis ? cmis->lastDomUpdateTime() : cfp2 ? cfp2->lastDomUpdateTime() : 0.0;
         measured( t, readAt( t ) );
         return true;
      }
      if ( sfp ) {
         bool const read = readAt( sfp->lastDomUpdateTime() );
         if ( name == "voltage" ) return measured( sfp->voltage(), read ), true;
         if ( name == "txBias" ) return measured( sfp->txBias(), read ), true;
         if ( name == "txPower" ) return measured( sfp->txPower(), read ), true;
         if ( name == "rxPower" ) return measured( sfp->rxPower(), read ), true;
         if ( name == "sfpPhyProgramState" ) {
            w_.string( nameOr( sfpPhyProgramStateName( sfp->sfpPhyProgramState() ), sfp->sfpPhyProgramState() ) );
            return true;
         }
      }
      if ( qsfp ) {
         bool const read = readAt( qsfp->lastDomUpdateTime() );
         if ( name == "voltage" ) return measured( qsfp->voltage(), read ), true;
         if ( name == "rxPower" ) return laneValues( qsfp->rxPowerMap(), read ), true;
         if ( name == "txPower" ) return laneValues( qsfp->txPowerMap(), read ), true;
         if ( name == "txBias" ) return laneValues( qsfp->txBiasMap(), read ), true;
         if ( name == "sfpStatus" ) return nested( qsfp->sfpStatus().ptr() ), true;
      }
      if ( cmis ) {
         if ( name == "moduleState" ) {
            w_.string( nameOr( cmisModuleStateName( cmis->moduleState() ), cmis->moduleState() ) );
            return true;
         }
         if ( name == "detectedMediaType" ) {
            w_.string( detectedMediaTypeName( *cmis ) );
            return true;
         }
         if ( name == "domInfo" ) {
            w_.beginObject();
            for ( auto const & [ lane, d ] : cmis->domInfoMap() ) {
               bool const read = readAt( d.updateTime );
               w_.key( std::to_string( lane ) );
               w_.beginObject();
               w_.key( "updateTime" );
               measured( d.updateTime, read );
               for ( auto const & [ key, v ] : { std::pair{ "temperature", d.temperature },
                                                 std::pair{ "voltage", d.voltage },
                                                 std::pair{ "txPower", d.txPower },
                                                 std::pair{ "txBias", d.txBias },
                                                 std::pair{ "rxPower", d.rxPower } } ) {
                  w_.key( key );
                  measured( v, read );
               }
               w_.endObject();
            }
            w_.endObject();
            return true;
         }
         if ( name == "sfpStatus" ) return nested( cmis->sfpStatus().ptr() ), true;
         if ( name == "qsfpStatus" ) return nested( cmis->qsfpStatus().ptr() ), true;
      }
      return false;
   }

   JsonWriter & w_;
   Xcvr::XcvrNewStatus const & e_;
   Xcvr::SfpNewStatus const * sfp_;
   Xcvr::QsfpNewStatus const * qsfp_;
   Xcvr::CmisStatus const * cmis_;
};

} // namespace

void Host::writeStatusJson( std::function< void( std::string_view ) > const & sink ) const {
   JsonWriter j( sink );
   j.beginObject();
   j.key( "time" );
   j.number( loop_.now() );
   j.key( "xcvrWarm" );
   if ( auto t = xcvrWarmAt() ) j.number( *t );
   else j.null();
   j.key( "xcvrStatus" );
   j.beginObject();
   if ( xcvrStatusDir_ ) {
      for ( auto const & [ n, e ] : xcvrStatusDir_->entities() ) {
         j.key( n );
         if ( auto st = dynamic_cast< Xcvr::XcvrNewStatus const * >( e.ptr() ) ) {
            StatusJson( j, *st ).write();
         } else {
            Vyr::JsonOut o;
            Vyr::entityToJson( o, *e );
            j.fragment( o.str() );
         }
      }
   }
   j.endObject();
   // What the host sees of each slot beside what the agent published.
   j.key( "slots" );
   j.beginObject();
   for ( auto const & [ rowName, slotName ] : statusRows() ) {
      auto const * e = xcvrStatusDir_ ? dynamic_cast< Xcvr::XcvrNewStatus const * >(
                                           xcvrStatusDir_->entityPtr( rowName ).ptr() )
                                      : nullptr;
      if ( e && e->statusInUse() && e->statusInUse().ptr() != e ) e = e->statusInUse().ptr();
      auto const v = slotView( rowName, slotName, e );
      j.key( rowName );
      j.beginObject();
      j.key( "hardwarePresence" );
      if ( v.hardware ) j.string( *v.hardware ? "present" : "absent" );
      else j.null();
      // The transceiver state as the table shows it: as published, or
      // derived by the host (a mid-board module's).
      j.key( "xcvrState" );
      if ( e ) {
         auto const & st = v.shown.state;
         j.beginObject();
         j.key( "state" );
         j.string( nameOr( xcvrStateName( st.state ), st.state ) );
         j.key( "reason" );
         j.string( nameOr( xcvrReasonName( st.reason ), st.reason ) );
         j.key( "derived" );
         j.boolean( v.shown.derived );
         j.endObject();
      } else {
         j.null();
      }
      // The module's identity as the table shows it (none for a slot not
      // published present): a mid-board module's own, from its page contents.
      j.key( "vendorInfo" );
      if ( e && published( *e ) ) {
         auto const id = identityOf( *e );
         j.beginObject();
         j.key( "vendorName" );
         j.string( id.vendorName );
         j.key( "vendorPn" );
         j.string( id.vendorPn );
         j.key( "vendorSn" );
         j.string( id.vendorSn );
         j.key( "fromPageContents" );
         j.boolean( id.fromPages );
         j.endObject();
      } else {
         j.null();
      }
      j.key( "condition" );
      j.beginArray();
      for ( auto const & c : v.condition ) j.string( c );
      j.endArray();
      j.key( "domAge" );
      if ( v.domAge ) j.number( *v.domAge );
      else j.null();
      j.key( "usable" );
      if ( v.usable ) j.boolean( *v.usable );
      else j.null();
      j.endObject();
   }
   j.endObject();
   // A directory's entities under one key, by their names (an empty object
   // without the directory).
   auto const entitiesOf = [ & ]( char const * key, auto const & dir ) {
      j.key( key );
      j.beginObject();
      if ( dir ) {
         for ( auto const & [ n, e ] : dir->entities() ) {
            j.key( n );
            Vyr::JsonOut o;
            Vyr::entityToJson( o, *e );
            j.fragment( o.str() );
         }
      }
      j.endObject();
   };
   auto const rootDir = [ & ]( char const * name ) {
      auto const it = rootObjects_.find( name );
      auto const * p = it != rootObjects_.end() ? std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second )
                                                : nullptr;
      return p ? Vyr::ptrCast< Vyr::Dir >( *p ) : Vyr::Ptr< Vyr::Dir >();
   };
   // Every interface's transceiver status, by interface.
   entitiesOf( "intfXcvrStatus", intfXcvrStatusDir_ );
   // Every transceiver's temperature sensor, by its status entity's name.
   entitiesOf( "temperatureSensors", tempSensorStatusDir_ );
   // What a root operation gives for each slot of the kinds asked: the
   // sanitized configuration of a CMIS slot, or of a CFP2 slot once it handed
   // a CFP2-DCO module over.
   auto const perSlot = [ & ]( char const * key, char const * op, auto const & ofKind ) {
      j.key( key );
      j.beginObject();
      if ( auto const root = rootSm() ) {
         for ( auto const & s : desc_.slots ) {
            if ( !ofKind( s.kind ) ) continue;
            Vyr::Ptr< Vyr::Entity > cli;
            if ( auto const v =
                    Vyr::TypeRegistry::instance().invoke( *root, op, Vyr::Args( { Vyr::Value( s.name ) } ) ) ) {
               if ( auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*v ) )
                  cli = Vyr::ptrCast< Vyr::Entity >( *p );
            }
            if ( !cli ) continue;
            j.key( s.name );
            Vyr::JsonOut o;
            Vyr::entityToJson( o, *cli );
            j.fragment( o.str() );
         }
      }
      j.endObject();
   };
   perSlot( "cmisCliConfig", "cmisCliConfig", []( SlotKind k ) { return isCmisSlot( k ); } );
   // Each interface's test-pattern capabilities and results (the running
   // generators and checkers, and the checkers' lanes), by directory key.
   entitiesOf( "testPatternStatus", rootDir( "testPatternStatusDir" ) );
   perSlot( "cfp2CliConfig", "cfp2CliConfig", []( SlotKind k ) { return k == SlotKind::cfp2; } );
   // The coherent interfaces' FEC-degrade capabilities and, while a monitor
   // is configured, their status and alarms.
   j.key( "fecDegradeStatus" );
   {
      auto const coherent = Vyr::ptrCast< Xcvr::CoherentCmis::CmisCoherentStatusDir >(
         rootDir( "cmisCoherentStatusDir" ) );
      auto const fec = coherent ? coherent->fecDegradeStatusDir() : nullptr;
      if ( fec ) {
         Vyr::JsonOut o;
         Vyr::entityToJson( o, *fec );
         j.fragment( o.str() );
      } else {
         j.null();
      }
   }
   // Each CMIS slot's firmware status (the initial CDB read, the firmware
   // capabilities, the last firmware request), by slot.
   entitiesOf( "cmisFwStatus", rootDir( "cmisFwStatusDir" ) );
   j.endObject();
   j.fragment( "\n" );
}

void Host::writeStatusJson( std::FILE * out ) const {
   writeStatusJson( [ out ]( std::string_view s ) { std::fwrite( s.data(), 1, s.size(), out ); } );
}

std::string Host::statusJson() const {
   std::string out;
   writeStatusJson( [ &out ]( std::string_view s ) { out += s; } );
   return out;
}

// ---------------------------------------------------------------- rows
// A row per slot, by the slot's name; a mid-board slot with a module has a
// row per transceiver name it carries instead. ( row name, slot name ).
std::vector< std::pair< std::string, std::string > > Host::statusRows() const {
   std::vector< std::pair< std::string, std::string > > out;
   for ( auto const & s : desc_.slots ) {
      if ( s.mbo ) {
         for ( auto const & n : s.mbo->names ) out.emplace_back( n.name, s.name );
      } else {
         out.emplace_back( s.name, s.name );
      }
   }
   return out;
}

SlotDesc const * Host::slotDesc( std::string const & slot ) const {
   for ( auto const & s : desc_.slots ) {
      if ( s.name == slot ) return &s;
   }
   return nullptr;
}

// The transceiver's temperature sensor as its status says: ok, implausible
// or missing readings; "-" without a sensor status.
std::string Host::sensorText( std::string const & xcvr ) const {
   if ( !tempSensorStatusDir_ ) return "-";
   auto st = Vyr::ptrCast< Environment::Temperature::TempSensorStatus >(
      tempSensorStatusDir_->entityPtr( "DomTemperatureSensor" + xcvr ) );
   if ( !st ) return "-";
   switch ( st->hwStatus() ) {
    case Environment::Temperature::HwStatus::hwStatusOk: return "ok";
    case Environment::Temperature::HwStatus::hwStatusImplausible: return "implausible";
    case Environment::Temperature::HwStatus::hwStatusMissing: return "missing";
   }
   return "-";
}

// ---------------------------------------------------------------- table
std::string Host::statusTableText() const {
   static char const * const titles[] = { "slot",   "kind",   "hw",     "presence", "state",  "reason",
                                          "condition", "usable", "media", "vendor", "part number", "serial", "module",
                                          "apps",   "sensor", "temp",   "volt",   "rx mW",    "rx dBm", "tx mW",
                                          "tx dBm", "bias mA", "dom age" };
   constexpr std::size_t ncols = std::size( titles );
   std::vector< std::array< std::string, ncols > > rows;
   rows.reserve( desc_.slots.size() + 1 );
   auto & head = rows.emplace_back();
   for ( std::size_t i = 0; i < ncols; ++i ) head[ i ] = titles[ i ];
   // Identity as the module publishes it, without the blanks that pad its
   // fields; "none" when it publishes nothing.
   auto txt = []( std::string const & x ) {
      auto const from = x.find_first_not_of( ' ' );
      if ( from == std::string::npos ) return std::string( "none" );
      return Vyr::printable( x.substr( from, x.find_last_not_of( ' ' ) + 1 - from ) );
   };
   for ( auto const & [ rowName, slotName ] : statusRows() ) {
      SlotDesc const & s = *slotDesc( slotName );
      auto & r = rows.emplace_back();
      r[ 0 ] = terminalText( rowName );
      r[ 1 ] = slotKindName( s.kind );
      auto e = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::XcvrNewStatus >( xcvrStatusDir_->entityPtr( rowName ) )
                              : Vyr::Ptr< Xcvr::XcvrNewStatus >();
      // A module an adapter carries is shown as its own status has it.
      if ( e ) {
         if ( auto in = e->statusInUse(); in && in.ptr() != e.ptr() ) {
            r[ 1 ] += e->typeInUse() == Xcvr::XcvrType::qsfpPlus ? ">qsfp" : ">sfp";
            e = in;
         }
      }
      auto const v = slotView( rowName, slotName, e.ptr() );
      r[ 2 ] = v.hardware ? ( *v.hardware ? "present" : "absent" ) : "n/a";
      if ( !e ) {
         r[ 3 ] = "(no status entity)";
         continue;
      }
      auto const state = v.shown.state;
      r[ 3 ] = presenceText( e->presence() );
      r[ 4 ] = nameOr( xcvrStateName( state.state ), state.state );
      r[ 5 ] = nameOr( xcvrReasonName( state.reason ), state.reason );
      for ( auto const & c : v.condition ) r[ 6 ] += ( r[ 6 ].empty() ? "" : "," ) + c;
      // What follows describes a module: an absent slot shows none.
      if ( !published( *e ) ) continue;
      r[ 7 ] = v.usable.value_or( false ) ? "yes" : "no";
      auto const vi = identityOf( *e );
      r[ 8 ] = txt( readableMediaType( e->mediaType() ) );
      r[ 9 ] = txt( vi.vendorName );
      r[ 10 ] = txt( vi.vendorPn );
      r[ 11 ] = txt( vi.vendorSn );
      auto const * cmis = dynamic_cast< Xcvr::CmisStatus const * >( e.ptr() );
      r[ 12 ] = cmis ? nameOr( cmisModuleStateName( cmis->moduleState() ), cmis->moduleState() ) : "n/a";
      // The application each data path runs, first lane first ("1 1": two
      // data paths on application 1); "none" where none is active.
      if ( cmis ) {
         auto const app = cmis->applicationStatus();
         if ( app ) {
            for ( auto const & [ lane, a ] : app->activeApplicationMap() ) {
               if ( a.appCode == 0 || a.dataPathId != lane ) continue;
               r[ 13 ] += ( r[ 13 ].empty() ? "" : " " ) + std::to_string( a.appCode );
            }
         }
         if ( r[ 13 ].empty() ) r[ 13 ] = "none";
      } else {
         r[ 13 ] = "n/a";
      }
      // The monitors: "-" not measured (yet), "none" the module has none,
      // "n/a" a slot of a kind without them; lanes as their lowest and
      // highest value.
      auto const & d = v.dom;
      char const * mark = d.kind == Dom::Kind::noMonitors      ? "none"
                          : d.kind == Dom::Kind::notApplicable ? "n/a"
                                                               : "-";
      // A module that declares no monitors at all: none. A monitor it
      // declares it lacks: none once a reading had no value for it; before
      // the first reading "-", as a controller reads and publishes what the
      // module holds whatever it declares (a QSFP module shows values for
      // monitors its byte 220 leaves out).
      bool const noneAtAll = d.caps && *d.caps == Xcvr::DomCapabilities{};
      auto markOf = [ & ]( bool Xcvr::DomCapabilities::*m ) {
         bool const lacks = d.caps && ( noneAtAll || ( d.kind == Dom::Kind::measured && !( ( *d.caps ).*m ) ) );
         return lacks ? std::string( "none" ) : std::string( mark );
      };
      using C = Xcvr::DomCapabilities;
      auto one = [ & ]( std::optional< double > x, char const * f, bool C::*m ) {
         return x ? fmt::format( fmt::runtime( f ), *x ) : markOf( m );
      };
      auto span = [ & ]( Span const & sp, auto text, bool C::*m ) {
         if ( !sp.any ) return markOf( m );
         return d.lanes ? text( sp.lo ) + ".." + text( sp.hi ) : text( sp.lo );
      };
      auto fixed2 = []( double x ) { return fmt::format( "{:.2f}", x ); };
      r[ 14 ] = sensorText( rowName );
      r[ 15 ] = one( d.temperature, "{:.1f}", &C::temperatureMonitor );
      r[ 16 ] = one( d.voltage, "{:.2f}", &C::voltageMonitor );
      r[ 17 ] = span( d.rx, mwText, &C::rxPowerMonitor );
      r[ 18 ] = span( d.rx, dbmText, &C::rxPowerMonitor );
      r[ 19 ] = span( d.tx, mwText, &C::txPowerMonitor );
      r[ 20 ] = span( d.tx, dbmText, &C::txPowerMonitor );
      r[ 21 ] = span( d.bias, fixed2, &C::txBiasMonitor );
      r[ 22 ] = v.domAge ? fmt::format( "{:.1f}s", *v.domAge ) : noneAtAll ? std::string( "none" ) : std::string( mark );
   }
   // Every column as wide as its widest cell, in characters; two blanks
   // between columns; nothing after the last cell of a line.
   std::array< std::size_t, ncols > width{};
   for ( auto const & r : rows ) {
      for ( std::size_t i = 0; i < ncols; ++i ) width[ i ] = std::max( width[ i ], chars( r[ i ] ) );
   }
   std::string out;
   for ( auto const & r : rows ) {
      std::string line;
      for ( std::size_t i = 0; i < ncols; ++i ) {
         if ( i ) line += "  ";
         line += r[ i ];
         if ( i + 1 < ncols ) line.append( width[ i ] - chars( r[ i ] ), ' ' );
      }
      while ( !line.empty() && line.back() == ' ' ) line.pop_back();
      out += line;
      out += '\n';
   }
   return out;
}

void Host::writeStatusTable( std::FILE * out ) const {
   std::string const t = statusTableText();
   std::fwrite( t.data(), 1, t.size(), out );
}

std::string Host::statusTable() const { return statusTableText(); }

} // namespace VantrelHost
