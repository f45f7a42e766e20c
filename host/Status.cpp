// What the host prints at the end of a run: the status the agent published,
// as JSON (written as it goes, slot by slot) or as a table (one line a
// slot), and beside it what the host sees of each slot: the cage's own
// presence, the controller's condition as the agent publishes it (and as a
// QSFP or SFP controller's control state has it), whether the module looks
// fit for service, and the age of the DOM values. The meaning of every
// column and mark is in the README ("Status output").
#include "host/Alarms.h"
#include "host/Host.h"
#include "host/Json.h"
#include "host/StatusNames.h"

#include "Errdisable/Errdisable.h"
#include "Vyr/JsonText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <iterator>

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
   bool lanes = false;  // a value per lane (the table shows the lowest)
   // Each lane's receive and transmit power and bias, by lane number (a
   // module of one lane: lane 0).
   struct Lane {
      std::optional< double > rx, tx, bias;
   };
   std::map< unsigned, Lane > perLane;
   void laneValue( unsigned lane, std::optional< double > Lane::*m, double v ) {
      if ( std::isfinite( v ) ) perLane[ lane ].*m = v;
   }
   // The monitors the module declares, where its status says (QSFP, CMIS);
   // what it lacks is shown as none rather than as not measured.
   std::optional< Xcvr::DomCapabilities > caps;
};

// A reading time that says one was made.
bool readAt( double t ) { return t > 0 && std::isfinite( t ); }

// The interfaces a transceiver's configuration names, by the lane each
// starts on.
template< typename Config >
bool laneIntfs( Xcvr::XcvrConfig const * c, std::map< unsigned, std::string > & out ) {
   auto const * cfg = dynamic_cast< Config const * >( c );
   if ( !cfg ) return false;
   for ( auto const & [ lane, n ] : cfg->intfNameMap() ) out[ lane ] = n;
   return true;
}
std::map< unsigned, std::string > laneStarts( Xcvr::XcvrConfig const * cfg ) {
   std::map< unsigned, std::string > starts;
   if ( cfg ) {
      laneIntfs< Xcvr::CmisConfig >( cfg, starts ) || laneIntfs< Xcvr::QsfpConfig >( cfg, starts ) ||
         laneIntfs< Xcvr::SfpConfig >( cfg, starts ) || laneIntfs< Xcvr::MboConfig >( cfg, starts ) ||
         laneIntfs< Xcvr::Cfp2Config >( cfg, starts );
   }
   return starts;
}

// cfg: the transceiver's configuration, which maps a mid-board module's
// lanes under the row's name to the module's channels.
Dom domOf( Xcvr::XcvrNewStatus const & e, Xcvr::XcvrConfig const * cfg ) {
   Dom d;
   if ( auto sfp = dynamic_cast< Xcvr::SfpNewStatus const * >( &e ) ) {
      auto const * id = sfp->sff8472IdEepromContents();
      if ( id && id->hasContents() && !id->domSupported() ) {
         d.kind = Dom::Kind::noMonitors;
         return d;
      }
      if ( !sffDomReadOfModule( *sfp ) ) {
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
      d.laneValue( 0, &Dom::Lane::rx, sfp->rxPower() );
      d.laneValue( 0, &Dom::Lane::tx, sfp->txPower() );
      d.laneValue( 0, &Dom::Lane::bias, sfp->txBias() );
      return d;
   }
   if ( auto qsfp = dynamic_cast< Xcvr::QsfpNewStatus const * >( &e ) ) {
      d.lanes = true;
      if ( published( e ) ) d.caps = qsfp->domCapabilities();
      if ( qsfp->noMonitoring() ) {
         d.kind = Dom::Kind::noMonitors;
         return d;
      }
      if ( !sffDomReadOfModule( *qsfp ) ) {
         d.kind = Dom::Kind::notMeasured;
         return d;
      }
      d.kind = Dom::Kind::measured;
      d.at = qsfp->lastDomUpdateTime();
      d.temperature = qsfp->temperature();
      d.voltage = qsfp->voltage();
      for ( auto const & [ lane, v ] : qsfp->rxPowerMap() ) d.rx.add( v ), d.laneValue( lane, &Dom::Lane::rx, v );
      for ( auto const & [ lane, v ] : qsfp->txPowerMap() ) d.tx.add( v ), d.laneValue( lane, &Dom::Lane::tx, v );
      for ( auto const & [ lane, v ] : qsfp->txBiasMap() ) d.bias.add( v ), d.laneValue( lane, &Dom::Lane::bias, v );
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
      // The page model holds a value per channel of the whole module; the
      // row's lanes are the channels its name maps them to (a module with
      // two names carries each on its own channels).
      auto const rx = pc->rxPower(), bias = pc->txBias();
      std::map< unsigned, unsigned > channelOf;
      if ( auto const * mc = dynamic_cast< Xcvr::MboConfig const * >( cfg ) ) {
         for ( auto const & [ lane, ch ] : mc->laneToChannelMappingMap() ) channelOf[ lane ] = ch.channel;
      }
      if ( channelOf.empty() ) {
         for ( unsigned n = 0; n < std::max( rx.size(), bias.size() ); ++n ) channelOf[ n ] = n;
      }
      for ( auto const & [ lane, ch ] : channelOf ) {
         if ( ch < rx.size() ) d.rx.add( rx[ ch ] ), d.laneValue( lane, &Dom::Lane::rx, rx[ ch ] );
         if ( ch < bias.size() ) d.bias.add( bias[ ch ] ), d.laneValue( lane, &Dom::Lane::bias, bias[ ch ] );
      }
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
         d.laneValue( lane, &Dom::Lane::rx, v.rxPower );
         d.laneValue( lane, &Dom::Lane::tx, v.txPower );
         d.laneValue( lane, &Dom::Lane::bias, v.txBias );
      }
      return d;
   }
   return d;
}

// A published temperature, voltage or power that is a reading (a field the
// status keeps at 0.0 until one is made is no reading before then).
bool measuredScalar( Xcvr::XcvrNewStatus const & e, double v ) {
   if ( dynamic_cast< Xcvr::SfpNewStatus const * >( &e ) || dynamic_cast< Xcvr::QsfpNewStatus const * >( &e ) ) {
      return sffDomReadOfModule( e );
   }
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


// Optical power: mW with four decimals (0.0041 mW shows), and dBm; no
// light at all (0 mW, below what a monitor can tell) has no dBm figure and
// reads "dark".
std::string mwText( double v ) { return fmt::format( "{:.4f}", v ); }
std::string dbmText( double mw ) {
   if ( mw <= 0 ) return "dark";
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

// Every condition the host shows that stops a module's use; the others
// (old DOM values, failed transfers, alarms and warnings) only inform. An
// interface error-disabled for any cause stops it too, whatever the cause is
// called (errDisableConditions).
constexpr std::string_view stoppingConditions[] = {
   "faulty",        "unresponsive",  "moduleFault", "noPower",       "notInitialised", "outOfService",
   "overheating",   "overheatDisabled", "notIdentified", "cageEmpty", "bringingUp",     "forcedRemoved",
   "stateNotDerived", "disabledByAgent", "unusableByAgent",
};
bool stopsUse( std::string const & c ) {
   return std::find( std::begin( stoppingConditions ), std::end( stoppingConditions ), c ) !=
          std::end( stoppingConditions );
}
// The conditions that only inform (a lane's by its name without the lane):
// every other one stops the module's use.
bool onlyInforms( std::string const & c ) {
   std::string_view const name = std::string_view( c ).substr( 0, c.find( ':' ) );
   static constexpr std::string_view informing[] = { "ok", "smbusFailing", "domStale", "unsupported",
                                                    "sensorImplausible", "sensorMissing" };
   return std::find( std::begin( informing ), std::end( informing ), name ) != std::end( informing ) ||
          name.ends_with( "Alarm" ) || name.ends_with( "Warn" );
}
bool has( std::vector< std::string > const & c, std::string_view x ) {
   return std::find( c.begin(), c.end(), x ) != c.end();
}

} // namespace

std::string Host::sffCtrlState( std::string const & slot, Xcvr::XcvrNewStatus const * e ) const {
   if ( !e || !xcvrStatusDir_ ) return {};
   if ( !dynamic_cast< Xcvr::QsfpNewStatus const * >( e ) && !dynamic_cast< Xcvr::SfpNewStatus const * >( e ) ) {
      return {};
   }
   // The status of a module behind a QSFP-to-SFP adapter is not the slot's own.
   bool const adapter = e != xcvrStatusDir_->entityPtr( slot ).ptr();
   return rootCtrlState( "sffCtrlState", Vyr::Args( { Vyr::Value( slot ), Vyr::Value( adapter ) } ) );
}

std::string Host::mboCtrlState( std::string const & slot ) const {
   return rootCtrlState( "mboCtrlState", Vyr::Args( { Vyr::Value( slot ) } ) );
}

std::string Host::cfp2CtrlState( std::string const & slot ) const {
   return rootCtrlState( "cfp2CtrlState", Vyr::Args( { Vyr::Value( slot ) } ) );
}

// A controller's state by name, from one of the root's read-only
// operations; empty without the root or the controller.
std::string Host::rootCtrlState( char const * op, Vyr::Args args ) const {
   auto const root = rootSm();
   if ( !root ) return {};
   auto const v = Vyr::TypeRegistry::instance().invoke( *root, op, std::move( args ) );
   auto const * st = v ? std::get_if< std::string >( &*v ) : nullptr;
   return st ? *st : std::string();
}

// Every error-disable cause the agent and the temperature sensors set on
// interfaces: the row's interfaces disabled for one show it as a condition
// that stops the module's use, by the cause's name; the two causes of
// power and heat by the names the host always gave them.
bool Host::errDisableConditions( std::string const & row, std::string const & slot,
                                 std::vector< std::string > & c ) const {
   auto it = slotIntfs_.find( row );
   if ( it == slotIntfs_.end() ) it = slotIntfs_.find( slot );
   if ( it == slotIntfs_.end() ) return false;
   static constexpr std::pair< std::string_view, std::string_view > shownAs[] = {
      { "xcvrPowerUnsupported", "noPower" },
      { "xcvrOverheat", "overheatDisabled" },
   };
   std::vector< Errdisable::CauseStatus const * > causes;
   for ( auto const * objects : { &rootObjects_, &tempSensorObjects_ } ) {
      for ( auto const & [ key, value ] : *objects ) {
         auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &value );
         auto const * cs = p ? dynamic_cast< Errdisable::CauseStatus const * >( p->ptr() ) : nullptr;
         if ( cs && std::find( causes.begin(), causes.end(), cs ) == causes.end() ) causes.push_back( cs );
      }
   }
   bool any = false;
   for ( auto const * cs : causes ) {
      bool const held = std::any_of( it->second.begin(), it->second.end(),
                                     [ cs ]( std::string const & i ) { return cs->intfStatus( i ).has_value(); } );
      if ( !held ) continue;
      std::string name = cs->name();
      for ( auto const & [ cause, shown ] : shownAs ) {
         if ( name == cause ) name = shown;
      }
      if ( !has( c, name ) ) c.push_back( name );
      any = true;
   }
   return any;
}

// The command line names a slot by its lane-0 interface, as the slot's
// controller reads it (SLOT/1 of a cage of lanes, an SFP's own name).
bool Host::forcedRemoved( std::string const & slot ) const {
   auto const it = rootObjects_.find( "xcvrConfigCliDir" );
   if ( it == rootObjects_.end() ) return false;
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second );
   auto const dir = p ? Vyr::ptrCast< Vyr::Dir >( *p ) : Vyr::Ptr< Vyr::Dir >();
   auto const cfg = xcvrConfigDir_ ? xcvrConfigDir_->xcvrConfig( slot ).value_or( nullptr ) : nullptr;
   auto const starts = laneStarts( cfg.ptr() );
   auto const lane0 = starts.find( 0 );
   std::string const key = lane0 != starts.end() ? lane0->second : slot;
   auto const cli = dir ? Vyr::ptrCast< Xcvr::XcvrConfigCli >( dir->entityPtr( key ) ) : nullptr;
   return cli && cli->forceModuleRemoved();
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
   auto const cfg = xcvrConfigDir_ ? xcvrConfigDir_->xcvrConfig( row ).value_or( nullptr ) : nullptr;
   v.dom = domOf( *e, cfg.ptr() );
   // A CMIS cage's controller holds its module faulty on the slot's own
   // status, also when the status in use is the nested one of an adapter:
   // one a restart took over and that then gave no answer is held there,
   // with no nested controller left to say so.
   auto const * own = dynamic_cast< Xcvr::CmisStatus const * >( e );
   if ( !own && xcvrStatusDir_ ) own = dynamic_cast< Xcvr::CmisStatus const * >( xcvrStatusDir_->entityPtr( name ).ptr() );
   if ( own && own->faulty() ) c.push_back( "faulty" );
   if ( own && own->unresponsiveToSmbus() ) c.push_back( "unresponsive" );
   if ( auto cmis = dynamic_cast< Xcvr::CmisStatus const * >( e ) ) {
      if ( present && cmis->moduleState() == static_cast< std::uint8_t >( Xcvr::CmisModuleState::moduleFault ) ) {
         c.push_back( "moduleFault" );
      }
      if ( present && cmis->overheating() ) c.push_back( "overheating" );
   }
   if ( auto qsfp = dynamic_cast< Xcvr::QsfpNewStatus const * >( e ) ) {
      if ( present && !qsfp->initComplete() ) c.push_back( "notInitialised" );
      if ( present && qsfp->xcvrOverheating() ) c.push_back( "overheating" );
      auto const & st = qsfp->xcvrStats();
      // SMBus transfers failed since the last good DOM reading (of a module
      // with monitors: one without is not read once it is up).
      if ( present && v.dom.kind != Dom::Kind::noMonitors && st.smbusFailCount &&
           st.lastSmbusFail > qsfp->lastDomUpdateTime() ) {
         c.push_back( "smbusFailing" );
      }
   }
   // The temperature sensor's mark, which an SFP status carries as a QSFP
   // one does (a mark left on the status of a module since removed is not
   // shown: nothing runs hot in an empty cage).
   if ( auto sfp = dynamic_cast< Xcvr::SfpNewStatus const * >( e ); sfp && present && sfp->xcvrOverheating() ) {
      c.push_back( "overheating" );
   }
   // What the QSFP or SFP controller holds the module as, from its control
   // state (no status entity carries it): faulty, or being brought up
   // again after a fault while its status still says present.
   if ( auto const st = sffCtrlState( name, e ); !st.empty() ) {
      bool const qsfpCtrl = dynamic_cast< Xcvr::QsfpNewStatus const * >( e ) != nullptr;
      if ( st == "faulty" ) {
         if ( !has( c, "faulty" ) ) c.push_back( "faulty" );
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
      if ( present && mbo->xcvrOverheating() ) c.push_back( "overheating" );
      // A family the controller runs but logs as unsupported
      // ("TRANSCEIVER_UNSUPPORTED"): it informs, as the module is run.
      if ( auto const & pc = mbo->pageContents();
           present && pc && pc->family() == Xcvr::MboFamily::FBOxD1xSL1Lxx ) {
         c.push_back( "unsupported" );
      }
   }
   if ( auto cfp2 = dynamic_cast< Xcvr::Cfp2NewStatus const * >( e ) ) {
      if ( present && cfp2->xcvrOverheating() ) c.push_back( "overheating" );
      // The controller gave the module up (it stopped answering, or failed
      // its checks): nothing in its status says so.
      if ( cfp2CtrlState( name ) == "faulty" ) c.push_back( "faulty" );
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
   // Error-disabled interfaces of a module in the cage or published (an
   // empty slot's interfaces may stay disabled: nothing to show there).
   bool const errDisabled = ( present || v.hardware.value_or( false ) ) && errDisableConditions( row, name, c );
   if ( v.dom.kind == Dom::Kind::measured ) {
      v.domAge = std::max( 0.0, loop_.now() - v.dom.at );
      // Old values of a module its controller holds faulty are what
      // faulty says already.
      if ( present && *v.domAge > domStaleAfter && !has( c, "faulty" ) ) c.push_back( "domStale" );
   }
   // The temperature sensor of the transceiver does not read it well.
   if ( present ) {
      auto const sensor = sensorText( row );
      if ( sensor == "implausible" ) c.push_back( "sensorImplausible" );
      else if ( sensor == "missing" ) c.push_back( "sensorMissing" );
   }
   // Taken out by the operator: the command line has the module taken as
   // removed (the agent publishes it absent, or soon will).
   if ( forcedRemoved( name ) && v.hardware.value_or( true ) ) c.push_back( "forcedRemoved" );
   if ( v.hardware && *v.hardware && !present && !has( c, "forcedRemoved" ) ) {
      c.push_back( bringingUp( name ) ? "bringingUp" : "notIdentified" );
   }
   if ( v.hardware && !*v.hardware && present ) c.push_back( "cageEmpty" );
   // Monitors beyond their thresholds inform; none stops the module.
   for ( auto & a : alarmConditions( *e ) ) c.push_back( std::move( a ) );
   auto const state = v.shown.state;
   auto const reason = xcvrReasonName( state.reason );
   bool const verdictUsable = xcvrStateName( state.state ) == std::optional< std::string_view >( "enabled" ) &&
                              ( reason == std::optional< std::string_view >( "usable" ) ||
                                reason == std::optional< std::string_view >( "checksumNotChecked" ) );
   bool stopped = errDisabled || std::any_of( c.begin(), c.end(), stopsUse );
   // Present, and the agent's own verdict says not usable with nothing
   // above to say why: the row says it is the verdict.
   if ( present && !verdictUsable && !stopped ) {
      c.push_back( reason == std::optional< std::string_view >( "none" )                   ? "stateNotDerived"
                   : xcvrStateName( state.state ) != std::optional< std::string_view >( "enabled" ) ? "disabledByAgent"
                                                                                                  : "unusableByAgent" );
      stopped = true;
   }
   if ( c.empty() && present ) c.push_back( "ok" );
   v.usable = present && verdictUsable && !stopped;
   return v;
}

// ---------------------------------------------------------------- JSON
namespace {

// A scalar the field hands out as it is; anything else as the platform
// writes it.
void writeField( JsonWriter & w, Vyr::FieldRef & ref ) {
   Vyr::Value const v = ref.get();
   if ( auto b = std::get_if< bool >( &v ) ) return w.boolean( *b );
   if ( auto i = std::get_if< std::int64_t >( &v ) ) return w.integer( *i );
   // A number that is not finite (a value never read) is null.
   if ( auto d = std::get_if< double >( &v ) ) return w.number( *d );
   Vyr::JsonOut j;
   ref.toJson( j );
   w.fragment( j.str() );
}

// Writes the fields of an entity as the platform does (a scalar as it is,
// anything else in the platform's form), except those the hook writes
// itself: the hook has the field's key written and returns whether it wrote
// the value.
class FieldsJson : public Vyr::FieldVisitor {
 public:
   using Hook = std::function< bool( std::string_view, Vyr::FieldRef & ) >;
   FieldsJson( JsonWriter & w, Hook hook ) : w_( w ), hook_( std::move( hook ) ) {}
   void field( std::string_view name, Vyr::FieldRef & ref ) override {
      w_.key( name );
      if ( hook_ && hook_( name, ref ) ) return;
      writeField( w_, ref );
   }

 private:
   JsonWriter & w_;
   Hook hook_;
};

// An entity as entityToJson writes it (its name, its type where it has one
// and withType, its fields), with the hook's own forms.
void entityJson( JsonWriter & w, Vyr::Entity const & e, bool withType, FieldsJson::Hook hook ) {
   w.beginObject();
   w.key( "name" );
   w.string( e.name() );
   if ( auto t = e.fwkType(); t && withType ) {
      w.key( "type" );
      w.string( t->name );
   }
   FieldsJson f( w, std::move( hook ) );
   const_cast< Vyr::Entity & >( e ).visitFields( f );
   w.endObject();
}

// A structure field in the platform's form with its member "state" (a
// number) written by its name: the structure's own members are the lines
// indented by one level in the platform's pretty form, where a string's
// text cannot hold a line break.
void structWithNamedState( JsonWriter & w, Vyr::FieldRef & ref,
                           std::optional< std::string_view > ( *nameOf )( std::uint8_t ) ) {
   Vyr::JsonOut j;
   ref.toJson( j );
   std::string text = j.str();
   static constexpr std::string_view member = "\n  \"state\": ";
   if ( auto const at = text.find( member ); at != std::string::npos ) {
      std::size_t const from = at + member.size();
      std::size_t to = from;
      while ( to < text.size() && std::isdigit( static_cast< unsigned char >( text[ to ] ) ) ) ++to;
      if ( to > from && to - from < 4 ) {
         unsigned const n = static_cast< unsigned >( std::stoul( text.substr( from, to - from ) ) );
         if ( n <= 0xff ) {
            if ( auto const name = nameOf( static_cast< std::uint8_t >( n ) ) ) {
               text.replace( from, to - from, "\"" + std::string( *name ) + "\"" );
            }
         }
      }
   }
   w.fragment( text );
}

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
      writeField( w_, ref );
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
         bool const read = sffDomReadOfModule( *sfp );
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
         bool const read = sffDomReadOfModule( *qsfp );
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
         if ( name == "cmisMediaType" ) {
            w_.string( nameOr( cmisMediaTypeName( cmis->cmisMediaType() ), cmis->cmisMediaType() ) );
            return true;
         }
         if ( name == "applicationStatus" ) {
            auto const app = cmis->applicationStatus();
            if ( !app ) return w_.null(), true;
            entityJson( w_, *app, false, [ this, &app ]( std::string_view f, Vyr::FieldRef & ) {
               if ( f == "configState" ) {
                  w_.string( nameOr( cmisConfigStateName( app->configState() ), app->configState() ) );
                  return true;
               }
               if ( f == "configStateReason" ) {
                  w_.string( nameOr( cmisConfigStateReasonName( app->configStateReason() ),
                                     app->configStateReason() ) );
                  return true;
               }
               return false;
            } );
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
   auto const platformForm = [ & ]( Vyr::Entity const & e ) {
      Vyr::JsonOut o;
      Vyr::entityToJson( o, e );
      j.fragment( o.str() );
   };
   auto const perSlot = [ & ]( char const * key, char const * op, auto const & ofKind, auto const & write ) {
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
            write( *cli );
         }
      }
      j.endObject();
   };
   // A CMIS slot's sanitized configuration with its resolution states by
   // name.
   perSlot( "cmisCliConfig", "cmisCliConfig", []( SlotKind k ) { return isCmisSlot( k ); },
            [ & ]( Vyr::Entity const & cli ) {
               entityJson( j, cli, true, [ & ]( std::string_view f, Vyr::FieldRef & ref ) {
                  if ( f == "cmisFrequencyTuningCliConfig" ) {
                     structWithNamedState( j, ref, resolvedConfigStateName );
                     return true;
                  }
                  if ( f == "performanceMonitoringCliConfig" ) {
                     structWithNamedState( j, ref, perfMonConfigStateName );
                     return true;
                  }
                  return false;
               } );
            } );
   // Each interface's test-pattern capabilities and results (the running
   // generators and checkers, and the checkers' lanes), by directory key.
   entitiesOf( "testPatternStatus", rootDir( "testPatternStatusDir" ) );
   perSlot( "cfp2CliConfig", "cfp2CliConfig", []( SlotKind k ) { return k == SlotKind::cfp2; }, platformForm );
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
namespace {

// Lines of cells, every column as wide as its widest cell, in characters;
// two blanks between columns; nothing after the last cell of a line.
template< std::size_t N >
std::string alignedLines( std::vector< std::array< std::string, N > > const & rows ) {
   std::array< std::size_t, N > width{};
   for ( auto const & r : rows ) {
      for ( std::size_t i = 0; i < N; ++i ) width[ i ] = std::max( width[ i ], chars( r[ i ] ) );
   }
   std::string out;
   for ( auto const & r : rows ) {
      std::string line;
      for ( std::size_t i = 0; i < N; ++i ) {
         if ( i ) line += "  ";
         line += r[ i ];
         if ( i + 1 < N ) line.append( width[ i ] - chars( r[ i ] ), ' ' );
      }
      while ( !line.empty() && line.back() == ' ' ) line.pop_back();
      out += line;
      out += '\n';
   }
   return out;
}

// Identity as the module publishes it, without the blanks that pad its
// fields; "none" when it publishes nothing.
std::string identityText( std::string const & x ) {
   auto const from = x.find_first_not_of( ' ' );
   if ( from == std::string::npos ) return std::string( "none" );
   return Vyr::printable( x.substr( from, x.find_last_not_of( ' ' ) + 1 - from ) );
}

// The transceiver state by its reason, which names the state it comes
// with (usable and checksumNotChecked enabled, the others disabled); the
// state before it where it is the other: "disabled/usable".
std::string stateCell( Xcvr::XcvrState const & st ) {
   std::string const reason = nameOr( xcvrReasonName( st.reason ), st.reason );
   std::string const state = nameOr( xcvrStateName( st.state ), st.state );
   bool const enabledReason = reason == "usable" || reason == "checksumNotChecked";
   if ( ( state == "enabled" ) == enabledReason ) return reason;
   return state + "/" + reason;
}

// The per-lane flags by name, in the order of the CMIS flag bytes.
struct LaneFlag {
   char const * name;
   bool Xcvr::LaneFlags::*member;
};
#define VANTREL_HOST_LANE_FLAG( A, n ) LaneFlag{ #n, &Xcvr::LaneFlags::n },
constexpr LaneFlag furtherFlags[] = { XCVR_FURTHER_LANE_FLAGS( VANTREL_HOST_LANE_FLAG, _ ) };
#undef VANTREL_HOST_LANE_FLAG

// Each lane's flags as its controller publishes them: a CMIS or mid-board
// controller in the lane's status; an SFP controller in the lane's event
// statistics (as their condition statistics), where a QSFP controller keeps
// its LOS and fault; a QSFP controller the others as the condition
// statistics of its lane entity (the lane's status it leaves as made). A
// flag raised in any is raised.
std::map< unsigned, Xcvr::LaneFlags > publishedLaneFlags( Xcvr::XcvrNewStatus const & e ) {
   std::map< unsigned, Xcvr::LaneFlags > out;
   for ( auto const & [ key, ls ] : e.laneStatusMap() ) {
      char * end = nullptr;
      unsigned long const lane = std::strtoul( key.c_str(), &end, 10 );
      if ( key.empty() || *end || lane > 0xff || !ls ) continue;
      out[ static_cast< unsigned >( lane ) ] = ls->flagData();
   }
   for ( auto const & [ lane, stats ] : e.laneStatsMap() ) {
      auto s = stats;
      auto & f = out[ lane ];
      f.rxLos = f.rxLos || s.rxLos;
      f.txFault = f.txFault || s.txFault;
      for ( std::size_t k = 0; k < std::size( furtherFlags ); ++k ) {
         if ( s.conditionStat( k ).state ) f.*furtherFlags[ k ].member = true;
      }
   }
   if ( auto const * qsfp = dynamic_cast< Xcvr::QsfpNewStatus const * >( &e ) ) {
      for ( auto const & [ lane, ent ] : qsfp->laneStatsEntMap() ) {
         if ( !ent ) continue;
         Xcvr::LaneEventStatsEnt const & s = *ent;
         auto & f = out[ lane ];
         std::pair< bool Xcvr::LaneFlags::*, bool > const raised[] = {
            { &Xcvr::LaneFlags::rxLos, s.rxLos().state },
            { &Xcvr::LaneFlags::txFault, s.txFault().state },
            { &Xcvr::LaneFlags::txLos, s.txLos().state },
            { &Xcvr::LaneFlags::txAdaptiveEqFault, s.txAdaptiveInputEqFault().state },
            { &Xcvr::LaneFlags::txPowerHighAlarm, s.txPowerHiAlarm().state },
            { &Xcvr::LaneFlags::txPowerLowAlarm, s.txPowerLoAlarm().state },
            { &Xcvr::LaneFlags::txPowerHighWarn, s.txPowerHiWarn().state },
            { &Xcvr::LaneFlags::txPowerLowWarn, s.txPowerLoWarn().state },
            { &Xcvr::LaneFlags::txBiasHighAlarm, s.txBiasHiAlarm().state },
            { &Xcvr::LaneFlags::txBiasLowAlarm, s.txBiasLoAlarm().state },
            { &Xcvr::LaneFlags::txBiasHighWarn, s.txBiasHiWarn().state },
            { &Xcvr::LaneFlags::txBiasLowWarn, s.txBiasLoWarn().state },
            { &Xcvr::LaneFlags::rxCdrLol, s.rxCdrLol().state },
            { &Xcvr::LaneFlags::txCdrLol, s.txCdrLol().state },
            { &Xcvr::LaneFlags::rxPowerHighAlarm, s.rxPowerHiAlarm().state },
            { &Xcvr::LaneFlags::rxPowerLowAlarm, s.rxPowerLoAlarm().state },
            { &Xcvr::LaneFlags::rxPowerHighWarn, s.rxPowerHiWarn().state },
            { &Xcvr::LaneFlags::rxPowerLowWarn, s.rxPowerLoWarn().state },
         };
         for ( auto const & [ flag, on ] : raised ) {
            if ( on ) f.*flag = true;
         }
      }
   }
   return out;
}

// The interface of each lane: the one that starts on the lane or the
// nearest lane below it.
std::string intfOfLane( std::map< unsigned, std::string > const & starts, unsigned lane ) {
   auto it = starts.upper_bound( lane );
   if ( it == starts.begin() ) return "-";
   return std::prev( it )->second;
}

// A row's conditions for the table: a lane's conditions of one name merged
// into one, its lanes as ranges (rxPowerLowWarn:0-3,6).
std::vector< std::string > mergedConditions( std::vector< std::string > const & conditions ) {
   std::vector< std::pair< std::string, std::vector< unsigned > > > merged;
   for ( auto const & c : conditions ) {
      auto const colon = c.rfind( ':' );
      bool const lane = colon != std::string::npos && colon + 1 < c.size() &&
                        c.find_first_not_of( "0123456789", colon + 1 ) == std::string::npos && c.size() - colon - 1 <= 3;
      std::string const name = lane ? c.substr( 0, colon ) : c;
      auto it = std::find_if( merged.begin(), merged.end(), [ & ]( auto const & m ) {
         return m.first == name && ( lane == !m.second.empty() );
      } );
      if ( it == merged.end() ) it = merged.insert( merged.end(), { name, {} } );
      if ( lane ) it->second.push_back( static_cast< unsigned >( std::stoul( c.substr( colon + 1 ) ) ) );
   }
   std::vector< std::string > items;
   for ( auto & [ name, lanes ] : merged ) {
      std::string item = name;
      std::sort( lanes.begin(), lanes.end() );
      lanes.erase( std::unique( lanes.begin(), lanes.end() ), lanes.end() );
      for ( std::size_t i = 0; i < lanes.size(); ) {
         std::size_t j = i;
         while ( j + 1 < lanes.size() && lanes[ j + 1 ] == lanes[ j ] + 1 ) ++j;
         item += ( i == 0 ? ":" : "," ) + std::to_string( lanes[ i ] );
         if ( j > i ) item += "-" + std::to_string( lanes[ j ] );
         i = j + 1;
      }
      items.push_back( std::move( item ) );
   }
   return items;
}

// What is left of the conditions past the first count: ",+2 more".
std::string moreText( std::size_t rest ) { return rest ? ",+" + std::to_string( rest ) + " more" : ""; }

// The least a row's condition cell shows: its first condition and the count
// of the rest.
std::size_t leastConditionWidth( std::vector< std::string > const & items ) {
   return items.empty() ? 0 : chars( items[ 0 ] ) + chars( moreText( items.size() - 1 ) );
}

// As many whole conditions as fit in width characters, the rest counted
// ("+2 more"; the JSON and the lane view name each).
std::string conditionCell( std::vector< std::string > const & items, std::size_t width ) {
   std::string out;
   for ( std::size_t i = 0; i < items.size(); ++i ) {
      std::string const next = ( out.empty() ? "" : "," ) + items[ i ];
      if ( i > 0 && chars( out ) + chars( next ) + chars( moreText( items.size() - i - 1 ) ) > width ) {
         return out + moreText( items.size() - i );
      }
      out += next;
   }
   return out;
}

// A cell cut to width characters, its end marked ("Torlex Netw~").
std::string cutCell( std::string const & x, std::size_t width ) {
   if ( chars( x ) <= width || width == 0 ) return x;
   std::string out;
   std::size_t n = 0;
   for ( unsigned char c : x ) {
      if ( ( c & 0xc0 ) != 0x80 && ++n == width ) break;
      out += static_cast< char >( c );
   }
   return out + "~";
}

// The default table fits this many columns of a terminal.
constexpr std::size_t tableColumns = 160;

} // namespace

std::string Host::statusTableText() const {
   static char const * const titles[] = { "slot",   "kind",        "state",  "condition", "usable",
                                          "media",  "vendor",      "part number", "module", "temp C",
                                          "volt V", "rx dBm",      "tx dBm", "age" };
   constexpr std::size_t ncols = std::size( titles );
   std::vector< std::array< std::string, ncols > > rows;
   rows.reserve( desc_.slots.size() + 1 );
   // Each row's conditions, set into the table once the width left for them
   // is known.
   std::vector< std::vector< std::string > > conditions( 1 );
   auto & head = rows.emplace_back();
   for ( std::size_t i = 0; i < ncols; ++i ) head[ i ] = titles[ i ];
   for ( auto const & [ rowName, slotName ] : statusRows() ) {
      SlotDesc const & s = *slotDesc( slotName );
      auto & r = rows.emplace_back();
      auto & rowConditions = conditions.emplace_back();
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
      if ( !e ) {
         r[ 2 ] = "(no status entity)";
         continue;
      }
      r[ 2 ] = stateCell( v.shown.state );
      rowConditions = v.condition;
      // What follows describes a module: an absent slot shows none.
      if ( !published( *e ) ) continue;
      r[ 4 ] = v.usable.value_or( false ) ? "yes" : "no";
      auto const vi = identityOf( *e );
      r[ 5 ] = identityText( readableMediaType( e->mediaType() ) );
      r[ 6 ] = identityText( vi.vendorName );
      r[ 7 ] = identityText( vi.vendorPn );
      // A CMIS module's state and the application each data path runs,
      // first lane first ("ready 1 1": two data paths on application 1).
      if ( auto const * cmis = dynamic_cast< Xcvr::CmisStatus const * >( e.ptr() ) ) {
         r[ 8 ] = nameOr( cmisModuleStateName( cmis->moduleState() ), cmis->moduleState() );
         if ( auto const app = cmis->applicationStatus() ) {
            for ( auto const & [ lane, a ] : app->activeApplicationMap() ) {
               if ( a.appCode == 0 || a.dataPathId != lane ) continue;
               r[ 8 ] += " " + std::to_string( a.appCode );
            }
         }
      } else {
         r[ 8 ] = "n/a";
      }
      // The monitors: "-" not measured (yet), "none" the module has none,
      // "n/a" a slot of a kind without them; of a module with lanes, the
      // lowest lane (the lane view has each).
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
      // The lowest of the lanes in use: a lane that reads nothing at all (no
      // light in or out, no bias) is one the module does not use, and would
      // hide the lanes that carry traffic.
      auto lowest = [ & ]( Span const & sp, std::optional< double > Dom::Lane::*lane, bool C::*m ) {
         Span used;
         for ( auto const & [ n, l ] : d.perLane ) {
            bool const dark = l.rx.value_or( 0 ) == 0 && l.tx.value_or( 0 ) == 0 && l.bias.value_or( 0 ) == 0;
            if ( !dark && l.*lane ) used.add( *( l.*lane ) );
         }
         Span const & shown = used.any ? used : sp;
         return shown.any ? dbmText( shown.lo ) : markOf( m );
      };
      r[ 9 ] = one( d.temperature, "{:.1f}", &C::temperatureMonitor );
      r[ 10 ] = one( d.voltage, "{:.2f}", &C::voltageMonitor );
      r[ 11 ] = lowest( d.rx, &Dom::Lane::rx, &C::rxPowerMonitor );
      r[ 12 ] = lowest( d.tx, &Dom::Lane::tx, &C::txPowerMonitor );
      r[ 13 ] = v.domAge ? fmt::format( "{:.1f}s", *v.domAge ) : noneAtAll ? std::string( "none" ) : std::string( mark );
   }
   // The conditions take what the other columns leave of the terminal's
   // width, and never less than their title. Where a row's first condition
   // and the count of the rest would not fit beside the other columns, the
   // vendor and part number give way (cut, never below 8 characters; the
   // JSON has them whole).
   std::size_t const titleWidth = chars( titles[ 3 ] );
   std::vector< std::vector< std::string > > items( rows.size() );
   std::size_t least = titleWidth;
   for ( std::size_t k = 1; k < rows.size(); ++k ) {
      items[ k ] = mergedConditions( conditions[ k ] );
      // What stops the module's use comes first, so that the count of what
      // does not fit never hides why a row reads "usable no".
      std::stable_partition( items[ k ].begin(), items[ k ].end(),
                             []( std::string const & c ) { return !onlyInforms( c ); } );
      least = std::max( least, leastConditionWidth( items[ k ] ) );
   }
   std::array< std::size_t, ncols > widths{};
   std::size_t others = 2 * ( ncols - 1 );
   for ( std::size_t i = 0; i < ncols; ++i ) {
      for ( auto const & r : rows ) widths[ i ] = std::max( widths[ i ], chars( r[ i ] ) );
      if ( i != 3 ) others += widths[ i ];
   }
   // Each gives way down to 8 characters or its title, the one with more to
   // spare first.
   constexpr std::size_t vendorCol = 6, partCol = 7;
   auto room = [ & ]( std::size_t col ) {
      std::size_t const floor = std::max< std::size_t >( 8, chars( titles[ col ] ) );
      return widths[ col ] > floor ? widths[ col ] - floor : 0;
   };
   while ( others + least > tableColumns && ( room( vendorCol ) || room( partCol ) ) ) {
      --widths[ room( vendorCol ) >= room( partCol ) ? vendorCol : partCol ];
      --others;
   }
   for ( auto & r : rows ) {
      for ( std::size_t col : { vendorCol, partCol } ) r[ col ] = cutCell( r[ col ], widths[ col ] );
   }
   std::size_t const width = others + titleWidth < tableColumns ? tableColumns - others : titleWidth;
   for ( std::size_t k = 1; k < rows.size(); ++k ) rows[ k ][ 3 ] = conditionCell( items[ k ], width );
   return alignedLines( rows );
}

// One line per lane of every module published present: its interface, its
// power and bias, its signal flags and the alarm and warning flags raised.
std::string Host::statusLanesText() const {
   static char const * const titles[] = { "slot",   "lane",   "interface", "rx mW", "rx dBm", "tx mW", "tx dBm",
                                          "bias mA", "los",   "fault",     "cdr",   "alarms" };
   constexpr std::size_t ncols = std::size( titles );
   std::vector< std::array< std::string, ncols > > rows;
   auto & head = rows.emplace_back();
   for ( std::size_t i = 0; i < ncols; ++i ) head[ i ] = titles[ i ];
   for ( auto const & [ rowName, slotName ] : statusRows() ) {
      auto e = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::XcvrNewStatus >( xcvrStatusDir_->entityPtr( rowName ) )
                              : Vyr::Ptr< Xcvr::XcvrNewStatus >();
      if ( e ) {
         if ( auto in = e->statusInUse(); in && in.ptr() != e.ptr() ) e = in;
      }
      if ( !e || !published( *e ) ) continue;
      auto const cfg = xcvrConfigDir_ ? xcvrConfigDir_->xcvrConfig( rowName ).value_or( nullptr ) : nullptr;
      auto const d = domOf( *e, cfg.ptr() );
      if ( d.kind == Dom::Kind::notApplicable ) continue;
      auto const starts = laneStarts( cfg.ptr() );
      // The lanes the module has values or flags for.
      auto const flags = publishedLaneFlags( *e );
      std::map< unsigned, bool > lanes;
      for ( auto const & [ lane, x ] : d.perLane ) lanes[ lane ] = true;
      for ( auto const & [ lane, f ] : flags ) lanes[ lane ] = true;
      if ( lanes.empty() ) lanes[ 0 ] = true;
      char const * mark = d.kind == Dom::Kind::noMonitors ? "none" : "-";
      for ( auto const & [ lane, x ] : lanes ) {
         auto & r = rows.emplace_back();
         r[ 0 ] = terminalText( rowName );
         r[ 1 ] = std::to_string( lane );
         r[ 2 ] = terminalText( intfOfLane( starts, lane ) );
         auto const it = d.perLane.find( lane );
         Dom::Lane const l = it != d.perLane.end() ? it->second : Dom::Lane{};
         auto val = [ & ]( std::optional< double > v, auto text ) { return v ? text( *v ) : std::string( mark ); };
         r[ 3 ] = val( l.rx, mwText );
         r[ 4 ] = val( l.rx, dbmText );
         r[ 5 ] = val( l.tx, mwText );
         r[ 6 ] = val( l.tx, dbmText );
         r[ 7 ] = val( l.bias, []( double b ) { return fmt::format( "{:.2f}", b ); } );
         auto const fl = flags.find( lane );
         if ( fl == flags.end() ) {
            r[ 8 ] = r[ 9 ] = r[ 10 ] = r[ 11 ] = "-";
            continue;
         }
         Xcvr::LaneFlags const & f = fl->second;
         auto list = [ & ]( std::initializer_list< std::pair< char const *, bool > > xs ) {
            std::string out;
            for ( auto const & [ n, on ] : xs ) {
               if ( on ) out += ( out.empty() ? "" : "," ) + std::string( n );
            }
            return out.empty() ? std::string( "no" ) : out;
         };
         r[ 8 ] = list( { { "rx", f.rxLos }, { "tx", f.txLos } } );
         r[ 9 ] = list( { { "tx", f.txFault }, { "txEq", f.txAdaptiveEqFault } } );
         r[ 10 ] = list( { { "rxLol", f.rxCdrLol }, { "txLol", f.txCdrLol } } );
         for ( auto const & ff : furtherFlags ) {
            std::string_view const n = ff.name;
            bool const alarmOrWarn = n.ends_with( "Alarm" ) || n.ends_with( "Warn" );
            if ( alarmOrWarn && f.*ff.member ) r[ 11 ] += ( r[ 11 ].empty() ? "" : "," ) + std::string( n );
         }
         if ( r[ 11 ].empty() ) r[ 11 ] = "none";
      }
   }
   return alignedLines( rows );
}

void Host::writeStatusLanes( std::FILE * out ) const {
   std::string const t = statusLanesText();
   std::fwrite( t.data(), 1, t.size(), out );
}

std::string Host::statusLanes() const { return statusLanesText(); }

void Host::writeStatusTable( std::FILE * out ) const {
   std::string const t = statusTableText();
   std::fwrite( t.data(), 1, t.size(), out );
}

std::string Host::statusTable() const { return statusTableText(); }

} // namespace VantrelHost
