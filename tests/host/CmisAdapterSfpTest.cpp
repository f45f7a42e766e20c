// An SFP module in an SFP-DD or DSFP cage, end to end through the host: run
// by the SFP controller the adapter creator builds, on the cage's pins and
// signals as each cage carries them; the nested status copied to the slot's
// under the slot's own name, its generation id last and never going back; the
// creator's SFP adapter through the type registry; and what the next module
// in the cage finds.
#include "CmisAdapterSlot.h"

#include "sim/SfpModule.h"
#include "sim/SlotHardware.h"

#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"

#include <filesystem>
#include <fstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// The SFP module in an SFP-DD cage: the creator's SFP controller runs it on
// the nested view; the cage's three SFP pins are the nested controller's,
// and its signals reach the nested controller's status.
TEST_F( CmisAdapterSlot, SfpInSfpDdCageIsRunByTheAdaptersSfpController ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto & r = agentRoot();
   ASSERT_TRUE( swizzler() );
   auto sm = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sm );
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator );
   auto adapter = creator->cmisToSfpAdapter();
   ASSERT_TRUE( adapter );
   EXPECT_TRUE( adapter->sfpDdToSfpHardwareConverter() );
   EXPECT_FALSE( adapter->dsfpToSfpHardwareConverter() );
   auto s = status();
   ASSERT_TRUE( s && s->sfpStatus() && s->sfpConfig() );
   EXPECT_TRUE( s->sfpStatus()->swizzled() );
   EXPECT_EQ( s->sfpStatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( sfpCapture ) );
   EXPECT_EQ( s->generationId(), s->sfpStatus()->generationId() );
   auto const caps = s->sfpConfig()->sfpSlotCapabilities();
   EXPECT_EQ( caps.txDisablePin, 1 );
   EXPECT_EQ( caps.txFaultPin, 0 );
   EXPECT_EQ( caps.rxLosPin, 1 );

   // Nested pins to the cage: TX_DISABLE, as0 -> speed1, as1 -> speed2.
   auto dd = host().hwConfigRt()->sfpDdControllerConfig( "Ethernet1" );
   ASSERT_TRUE( dd );
   auto const & nested = adapter->sfpHwConfig();
   // Each pin on its own, so that a crossed pair shows.
   struct Pins {
      bool txDisable, as0, as1;
   };
   for ( auto const & p : { Pins{ true, false, false }, Pins{ false, true, false }, Pins{ false, false, true },
                            Pins{ true, true, true }, Pins{ false, false, false } } ) {
      nested->txDisableIs( p.txDisable );
      nested->as0Is( p.as0 );
      nested->as1Is( p.as1 );
      EXPECT_EQ( dd->txDisable(), p.txDisable );
      EXPECT_EQ( dd->speed1(), p.as0 );
      EXPECT_EQ( dd->speed2(), p.as1 );
      host().runFor( 0.1 );
      EXPECT_EQ( host().slotHardware( "Ethernet1" )->txDisableApplied(), p.txDisable );
      EXPECT_EQ( host().slotHardware( "Ethernet1" )->module()->txDisable(), p.txDisable );
      // Back up as the cage reports them.
      EXPECT_EQ( adapter->sfpHwStatus()->txDisable(), p.txDisable );
      EXPECT_EQ( adapter->sfpHwStatus()->as0(), p.as0 );
      EXPECT_EQ( adapter->sfpHwStatus()->as1(), p.as1 );
   }
   // The cage's operational mode reaches the nested controller and comes
   // back to the cage's pin configuration.
   auto pinStatus = ctrl()->ocsd()->status();
   pinStatus->operationalModeIs( 1 );
   EXPECT_EQ( nested->operationalMode(), 1 );
   EXPECT_EQ( adapter->sfpHwStatus()->operationalMode(), 1 );
   EXPECT_EQ( ctrl()->ocsd()->configRt()->operationalMode(), 1 );
   pinStatus->operationalModeIs( 0 );
   host().runFor( 5 );

   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   EXPECT_FALSE( swizzler() );
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( creator->cmisToSfpAdapter() );
   EXPECT_FALSE( s->sfpStatus() );
   EXPECT_FALSE( s->sfpConfig() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
}

// The SFP-DD cage's receiver loss of signal and transmitter fault reach
// the nested controller's status as the cage reports them, each on its own
// line, whichever of the cage's pins moved.
TEST_F( CmisAdapterSlot, SfpDdCageSignalsReachTheNestedControllerStatus ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto creator = agentRoot().adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   auto const & nested = creator->cmisToSfpAdapter()->sfpHwStatus();
   auto pins = ctrl()->ocsd()->status();
   struct Case {
      bool rxLos, txFault;
   };
   for ( auto const & c : { Case{ true, false }, Case{ false, true }, Case{ true, true }, Case{ false, false } } ) {
      // The cage counts its lines' changes; the counts cross as they stand.
      if ( pins->rxLos() != c.rxLos ) pins->rxLosChangesIs( pins->rxLosChanges() + 1 );
      if ( pins->txFault() != c.txFault ) pins->txFaultChangesIs( pins->txFaultChanges() + 3 );
      pins->rxLosIs( c.rxLos );
      pins->txFaultIs( c.txFault );
      EXPECT_EQ( nested->rxLosStatus().level, c.rxLos ) << c.rxLos << c.txFault;
      EXPECT_EQ( nested->txFaultStatus().level, c.txFault ) << c.rxLos << c.txFault;
      EXPECT_EQ( nested->rxLosStatus().changes, pins->rxLosChanges() ) << c.rxLos << c.txFault;
      EXPECT_EQ( nested->txFaultStatus().changes, pins->txFaultChanges() ) << c.rxLos << c.txFault;
   }
   EXPECT_GT( nested->rxLosStatus().changes, 0u );
   EXPECT_GT( nested->txFaultStatus().changes, 0u );
   // A count that moves alone (the line went and came back between two
   // samples of its level) crosses too, each on its own.
   pins->rxLosChangesIs( pins->rxLosChanges() + 2 );
   EXPECT_EQ( nested->rxLosStatus().changes, pins->rxLosChanges() );
   pins->txFaultChangesIs( pins->txFaultChanges() + 2 );
   EXPECT_EQ( nested->txFaultStatus().changes, pins->txFaultChanges() );
   // A change of a speed pin alone hands the signals on too.
   pins->rxLosIs( true );
   nested->rxLosStatusIs( { false, nested->rxLosStatus().changes } );
   pins->speed2Is( !pins->speed2() );
   EXPECT_TRUE( nested->rxLosStatus().level );
}

// Records what the slot's status carries each time its generation id moves.
class GenerationWatcher : public Vyr::NotifieeConst {
 public:
   explicit GenerationWatcher( Xcvr::XcvrNewStatus const * s ) : s_( s ) { notifierIs( s ); }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr == Xcvr::XcvrNewStatus::Attr::generationId ) seen.emplace_back( s_->generationId(), s_->vendorInfo() );
   }
   std::vector< std::pair< std::uint32_t, Xcvr::VendorInfo > > seen;

 private:
   Xcvr::XcvrNewStatus const * s_;
};

// The nested status is copied up with its generation id last: a watcher of
// the slot's generation id finds the copied contents in place.
TEST_F( CmisAdapterSlot, SlotGenerationMovesAfterTheCopiedContents ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s );
   auto nestedStatus = Vyr::make< Xcvr::SfpNewStatus >( "nested" );
   auto nestedConfig = Vyr::make< Xcvr::SfpConfig >( "nested" );
   auto a = Moduvar::CmisToSfpAdapter::CmisToSfpAdapterIs(
      "Ethernet1", ctrl()->ocsd()->status(), Vyr::make< Moduvar::CmisHwAgnosticControllerConfig >( "pins" ),
      Vyr::make< Hardware::Moduvar::SfpPlusControllerStatus >( "Ethernet1" ),
      Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( "Ethernet1" ), s, nullptr, nestedStatus,
      nestedConfig );
   ASSERT_TRUE( a );
   GenerationWatcher w( s.ptr() );
   Xcvr::VendorInfo v = s->vendorInfo();
   v.vendorPn = "NESTED-PN";
   nestedStatus->vendorInfoIs( v );
   nestedStatus->generationIdIs( s->generationId() + 5 );
   ASSERT_FALSE( w.seen.empty() );
   EXPECT_EQ( w.seen.back().first, nestedStatus->generationId() );
   EXPECT_EQ( w.seen.back().second.vendorPn, "NESTED-PN" ) << "contents in place when the generation moves";
   a->hasNotificationActiveIs( false );
}

// A DSFP cage carries none of the SFP's pins: only the operational mode
// crosses, and the SFP controller is told so.
TEST_F( CmisAdapterSlot, SfpInDsfpCageHasOnlyTheOperationalMode ) {
   start( oneCage( K::dsfp, sfpCapture ) );
   host().runFor( 20 );
   auto & r = agentRoot();
   ASSERT_TRUE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   auto adapter = r.adapterCreatorSm( "Ethernet1" )->cmisToSfpAdapter();
   ASSERT_TRUE( adapter && adapter->dsfpToSfpHardwareConverter() );
   auto s = status();
   ASSERT_TRUE( s && s->sfpConfig() );
   auto const caps = s->sfpConfig()->sfpSlotCapabilities();
   EXPECT_EQ( caps.txDisablePin, 0 );
   EXPECT_EQ( caps.txFaultPin, 0 );
   EXPECT_EQ( caps.rxLosPin, 0 );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto pins = ctrl()->ocsd()->configRt();
   bool const before = pins->txDisable();
   adapter->sfpHwConfig()->txDisableIs( !adapter->sfpHwConfig()->txDisable() );
   adapter->sfpHwConfig()->as0Is( !adapter->sfpHwConfig()->as0() );
   EXPECT_EQ( pins->txDisable(), before );
   EXPECT_FALSE( pins->speed1() );
   ctrl()->ocsd()->status()->operationalModeIs( 1 );
   EXPECT_EQ( adapter->sfpHwStatus()->operationalMode(), 1 );
   EXPECT_EQ( adapter->sfpHwConfig()->operationalMode(), 1 );
   EXPECT_EQ( pins->operationalMode(), 1 );
   // The converter names the cage's side after the CMIS pin layer.
   auto const & conv = adapter->dsfpToSfpHardwareConverter();
   EXPECT_EQ( conv->cmisHwStatus(), ctrl()->ocsd()->status() );
   EXPECT_EQ( conv->cmisHwConfig(), pins );
   EXPECT_EQ( conv->cmisXcvrStatus(), s );
   EXPECT_TRUE( Vyr::attributeGet( *conv, "cmisHwStatus" ) );
   EXPECT_FALSE( Vyr::attributeGet( *conv, "sfpDdHwStatus" ) );
   EXPECT_TRUE( Vyr::TypeRegistry::instance().invoke( *conv, "handleCmisHwStatus", {} ) );
}

// The SFP-DD converter names the cage's side after its cage, as accessors
// and as attributes by name, its slot status as the SFP-DD status it is;
// the nested SFP side has the same names in both twins.
TEST_F( CmisAdapterSlot, SfpDdConverterNamesItsHandlesAfterItsCage ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto adapter = agentRoot().adapterCreatorSm( "Ethernet1" )->cmisToSfpAdapter();
   ASSERT_TRUE( adapter && adapter->sfpDdToSfpHardwareConverter() );
   auto const & conv = adapter->sfpDdToSfpHardwareConverter();
   EXPECT_EQ( conv->sfpDdHwStatus(), ctrl()->ocsd()->status() );
   EXPECT_EQ( conv->sfpDdHwConfig(), ctrl()->ocsd()->configRt() );
   ASSERT_TRUE( conv->sfpDdXcvrStatus() );
   EXPECT_EQ( conv->sfpDdXcvrStatus().ptr(), status().ptr() );
   EXPECT_EQ( conv->sfpHwStatus(), adapter->sfpHwStatus() );
   EXPECT_EQ( conv->sfpXcvrConfig(), adapter->sfpXcvrConfig() );
   auto handle = [ & ]( std::string_view n ) -> Vyr::PtrInterface const * {
      auto const v = Vyr::attributeGet( *conv, n );
      auto const * p = v ? std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*v ) : nullptr;
      return p ? p->ptr() : nullptr;
   };
   EXPECT_EQ( handle( "sfpDdHwStatus" ), conv->sfpDdHwStatus().ptr() );
   EXPECT_EQ( handle( "sfpDdXcvrStatus" ), status().ptr() );
   EXPECT_EQ( handle( "sfpHwConfig" ), adapter->sfpHwConfig().ptr() );
   EXPECT_EQ( handle( "sfpXcvrStatus" ), adapter->sfpXcvrStatus().ptr() );
   EXPECT_FALSE( Vyr::attributeGet( *conv, "cmisHwStatus" ) ) << "the DSFP twin's name";
   auto const name = Vyr::attributeGet( *conv, "name" );
   ASSERT_TRUE( name );
   EXPECT_EQ( std::get< std::string >( *name ), conv->name() );
   auto & reg = Vyr::TypeRegistry::instance();
   EXPECT_TRUE( reg.invoke( *conv, "handleSfpDdHwStatus", {} ) );
   EXPECT_FALSE( reg.invoke( *conv, "handleCmisHwStatus", {} ) );
   EXPECT_EQ( handle( "sfpDdToSfpHardwareConverter" ), nullptr ) << "an attribute of the adapter, not the converter";
   auto const held = Vyr::attributeGet( *adapter, "sfpDdToSfpHardwareConverter" );
   ASSERT_TRUE( held );
   EXPECT_EQ( std::get< Vyr::Ptr< Vyr::PtrInterface > >( *held ).ptr(), conv.ptr() );
}

// The adapter is made over a slot without transceiver configuration: the
// nested lane 0 has no name, and nothing breaks.
TEST_F( CmisAdapterSlot, AdapterWithoutSlotConfigurationNamesNoInterface ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s );
   auto nestedStatus = Vyr::make< Xcvr::SfpNewStatus >( "nested" );
   auto nestedConfig = Vyr::make< Xcvr::SfpConfig >( "nested" );
   nestedConfig->intfNameIs( 0, "stale" );
   auto a = Moduvar::CmisToSfpAdapter::CmisToSfpAdapterIs(
      "Ethernet1", ctrl()->ocsd()->status(), Vyr::make< Moduvar::CmisHwAgnosticControllerConfig >( "pins" ),
      Vyr::make< Hardware::Moduvar::SfpPlusControllerStatus >( "Ethernet1" ),
      Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( "Ethernet1" ), s, nullptr, nestedStatus,
      nestedConfig );
   ASSERT_TRUE( a && a->sfpDdToSfpHardwareConverter() );
   EXPECT_EQ( nestedConfig->intfName( 0 ).value_or( "?" ), "" );
   EXPECT_EQ( a->sfpDdToSfpHardwareConverter()->laneZeroIntf(), "" );
   nestedStatus->generationIdIs( 77 );
   EXPECT_EQ( s->generationId(), 77u );
   a->hasNotificationActiveIs( false );
}

// The SFP's own RX_LOS and TX_FAULT outputs, end to end: through the SFP-DD
// cage's pins and the CMIS pin layer to the nested controller's status, each
// on its own line with its change count, and the RX_LOS pin on to the SFP
// controller.
TEST_F( CmisAdapterSlot, SfpsOwnLinesReachTheNestedControllerThroughTheCage ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto creator = agentRoot().adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   auto const nested = creator->cmisToSfpAdapter()->sfpHwStatus();
   auto const m = Vyr::ptrCast< Sim::SfpModule >( host().slotHardware( "Ethernet1" )->module() );
   ASSERT_TRUE( nested && m );
   auto los = nested->rxLosStatus().changes;
   auto fault = nested->txFaultStatus().changes;
   struct Case {
      bool rxLos, txFault;
   };
   for ( auto const & c : { Case{ true, false }, Case{ false, true }, Case{ true, true }, Case{ false, false } } ) {
      SCOPED_TRACE( testing::Message() << "rxLos " << c.rxLos << " txFault " << c.txFault );
      los += nested->rxLosStatus().level != c.rxLos;
      fault += nested->txFaultStatus().level != c.txFault;
      m->rxLosIs( c.rxLos );
      m->txFaultIs( c.txFault );
      host().runFor( 0.1 );
      EXPECT_EQ( nested->rxLosStatus().level, c.rxLos );
      EXPECT_EQ( nested->rxLosStatus().changes, los );
      EXPECT_EQ( nested->txFaultStatus().level, c.txFault );
      EXPECT_EQ( nested->txFaultStatus().changes, fault );
   }
   EXPECT_EQ( los, 4u );
   EXPECT_EQ( fault, 2u );
   auto const sm = agentRoot().sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sm );
   auto const events = sm->rxLosEvents();
   m->rxLosIs( true );
   host().runFor( 3 );
   EXPECT_TRUE( sm->rxLosState() );
   EXPECT_EQ( sm->rxLosEvents(), events + 1 );
}

// The creator's SFP adapter through the type registry: the same name and
// eight handles give the adapter in place, any one of them changed a new one
// in its place; a call without the slot's transceiver entities, or over a
// cage that carries no SFP, is refused with a trace and keeps the adapter;
// Del empties the slot and hands back what it held.
TEST_F( CmisAdapterSlot, CreatorsSfpAdapterThroughTheRegistry ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto creator = agentRoot().adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   auto const a = creator->cmisToSfpAdapter();
   ASSERT_TRUE( a->cmisHwStatus() && a->cmisHwConfigRt() && a->cmisXcvrConfig() );
   auto to = []( auto const & p ) { return Vyr::ValueTraits< std::remove_cvref_t< decltype( p ) > >::to( p ); };
   std::vector< Vyr::Value > const base = { std::string( a->name() ), to( a->cmisHwStatus() ),
                                            to( a->cmisHwConfigRt() ), to( a->sfpHwStatus() ),
                                            to( a->sfpHwConfig() ),    to( a->cmisXcvrStatus() ),
                                            to( a->cmisXcvrConfig() ), to( a->sfpXcvrStatus() ),
                                            to( a->sfpXcvrConfig() ) };
   auto & reg = Vyr::TypeRegistry::instance();
   auto with = [ & ]( std::size_t i, Vyr::Value v ) {
      auto args = base;
      args[ i ] = std::move( v );
      return Vyr::Args( std::move( args ) );
   };
   auto build = [ & ]( Vyr::Args const & args ) {
      Vyr::Ptr< Moduvar::CmisToSfpAdapter > out;
      auto const v = reg.invoke( *creator, "cmisToSfpAdapterIs", args );
      EXPECT_TRUE( v && Vyr::ValueTraits< decltype( out ) >::from( *v, out ) );
      EXPECT_EQ( creator->cmisToSfpAdapter(), out );
      return out;
   };
   EXPECT_EQ( build( Vyr::Args( base ) ), a ) << "the same inputs";

   Vyr::Ptr< Vyr::PtrInterface > const none;
   struct Other {
      std::size_t at;
      Vyr::Value value;
   };
   Other const others[] = {
      { 0, std::string( "Ethernet9" ) },
      { 1, none },
      { 2, none },
      { 3, to( Hardware::Moduvar::sfpPlusControllerStatusFactory( "Ethernet1" ) ) },
      { 4, to( Hardware::Moduvar::sfpPlusControllerConfigFactory( "Ethernet1" ) ) },
      { 5, to( Vyr::Ptr< Xcvr::CmisStatus >( Vyr::make< Xcvr::SfpDdStatus >( "Ethernet1" ) ) ) },
      { 6, none },
      { 7, to( Vyr::make< Xcvr::SfpNewStatus >( "Ethernet1" ) ) },
      { 8, to( Vyr::make< Xcvr::SfpConfig >( "Ethernet1" ) ) },
   };
   for ( auto const & o : others ) {
      SCOPED_TRACE( o.at );
      auto const before = build( Vyr::Args( base ) );
      auto const other = build( with( o.at, o.value ) );
      ASSERT_TRUE( other );
      EXPECT_NE( other, before ) << "one input changed builds anew";
      EXPECT_EQ( build( with( o.at, o.value ) ), other ) << "and that one is kept for the same";
   }

   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().levelIs( "TypeRegistry", 0 );
   auto const held = build( Vyr::Args( base ) );
   struct Bad {
      char const * what;
      std::size_t at;
      Vyr::Value value;
   };
   Bad const bads[] = {
      { "no slot status", 5, none },
      { "no nested SFP status", 7, none },
      { "no nested SFP configuration", 8, none },
      { "a QSFP-DD cage's status", 5, to( Vyr::make< Xcvr::CmisStatus >( "Ethernet1", Xcvr::XcvrType::qsfpDd ) ) },
      { "an SFP-DD type on a status of no SFP-DD kind", 5,
        to( Vyr::make< Xcvr::CmisStatus >( "Ethernet1", Xcvr::XcvrType::sfpDd ) ) },
   };
   for ( auto const & b : bads ) {
      SCOPED_TRACE( b.what );
      auto const refused = [ & ] {
         std::size_t n = 0;
         for ( auto const & l : Vyr::TraceSink::instance().captured() ) n += l.find( "refused" ) != std::string::npos;
         return n;
      };
      auto const tracedBefore = refused();
      EXPECT_THROW( reg.invoke( *creator, "cmisToSfpAdapterIs", with( b.at, b.value ) ), Vyr::Args::ArgError );
      EXPECT_EQ( refused(), tracedBefore + 1 ) << "the refusal is traced";
      EXPECT_EQ( creator->cmisToSfpAdapter(), held );
   }

   auto del = [ & ] {
      Vyr::Ptr< Moduvar::CmisToSfpAdapter > out;
      auto const v = reg.invoke( *creator, "cmisToSfpAdapterDel", {} );
      EXPECT_TRUE( v && Vyr::ValueTraits< decltype( out ) >::from( *v, out ) );
      return out;
   };
   EXPECT_EQ( del(), held );
   EXPECT_FALSE( creator->cmisToSfpAdapter() );
   EXPECT_FALSE( del() ) << "nothing left to hand back";
   host().runFor( 5 );
}

// The SFP adapter let go from outside (the creator's Del through the type
// registry) leaves the slot's SFP controller behind; the next module in the
// cage still gets a new adapter and a new controller.
TEST_F( CmisAdapterSlot, SfpAdapterLetGoFromOutsideStillGivesTheNextModuleItsController ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto & r = agentRoot();
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   auto const old = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( old );
   ASSERT_TRUE( Vyr::TypeRegistry::instance().invoke( *creator, "cmisToSfpAdapterDel", {} ) );
   host().runFor( 1 );
   EXPECT_EQ( r.sfpPlusCtrlSm( "Ethernet1" ), old ) << "Del only empties the creator's slot";
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sfpCapture ), &err ) ) << err;
   host().runFor( 20 );
   auto const now = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( now );
   EXPECT_NE( now, old );
   ASSERT_TRUE( creator->cmisToSfpAdapter() );
   EXPECT_EQ( now->handles().status, creator->cmisToSfpAdapter()->sfpHwStatus() );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( status()->vendorInfo().vendorPn ), model( sfpCapture ) );
}

// A DWDM SFP (its own SFF-8024 identifier) in an SFP-DD cage takes the SFP
// road as a plain SFP does: the creator's SFP controller runs it.
TEST_F( CmisAdapterSlot, DwdmSfpInSfpDdCageIsRunByTheAdaptersSfpController ) {
   std::ifstream in( moduleImage( sfpCapture ) );
   std::stringstream text;
   text << in.rdbuf();
   std::string dump = text.str();
   // The identifier byte and the base checksum (byte 63) with it.
   auto patch = [ &dump ]( std::string const & from, std::string const & to ) {
      auto const at = dump.find( from );
      ASSERT_NE( at, std::string::npos ) << from;
      dump.replace( at, from.size(), to );
   };
   patch( "0x0000:\t\t03 04", "0x0000:\t\t0b 04" );
   patch( "03 52 00 48\n", "03 52 00 50\n" );
   std::filesystem::create_directories( imageDir() );
   auto const path = ( imageDir() / "dwdm-sfp.hex" ).string();
   std::ofstream( path ) << dump;
   auto sw = oneCage( K::sfpDd, {} );
   sw.slots.back().module = VantrelHost::ModuleDesc{ path };
   start( sw );
   host().runFor( 20 );
   auto & r = agentRoot();
   EXPECT_TRUE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator );
   EXPECT_TRUE( creator->cmisToSfpAdapter() );
   auto s = status();
   ASSERT_TRUE( s );
   EXPECT_TRUE( s->sfpStatus() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( sfpCapture ) );
}

// Records what the slot's status holds of the nested SFP status's copy each
// time the slot's generation id moves.
class CopyWatcher : public Vyr::NotifieeConst {
 public:
   struct Seen {
      std::uint32_t generationId;
      Xcvr::XcvrPresence presence;
      std::uint32_t presenceChanges;
      double lastPresenceChange;
      Xcvr::LaneEventStats lane0;
   };
   explicit CopyWatcher( Xcvr::CmisStatus const * s ) : s_( s ) { notifierIs( s ); }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr != Xcvr::XcvrNewStatus::Attr::generationId ) return;
      seen.push_back( { s_->generationId(), s_->presence(), s_->presenceChanges(), s_->lastPresenceChange(),
                        s_->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ) } );
   }
   std::vector< Seen > seen;

 private:
   Xcvr::CmisStatus const * s_;
};

// The running SFP's status reaches the SFP-DD slot's whichever watched
// attribute moved: a presence not yet determined leaves the slot's as it
// stands (any other is copied), the presence count and its time are the
// nested ones, a nested lane 0 without statistics makes the slot's lane 0
// all zero, and a watcher of the slot's generation id finds all of that in
// place when the id moves.
TEST_F( CmisAdapterSlot, NestedSfpStatusReachesTheSlotGenerationLast ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s && s->sfpStatus() );
   auto const n = s->sfpStatus();
   ASSERT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   CopyWatcher w( s.ptr() );
   Xcvr::LaneEventStats slotsOwn;
   slotsOwn.rxLosEvents = 5;
   slotsOwn.txFaultEvents = 6;
   Xcvr::LaneEventStats nestedLane;
   nestedLane.rxLosEvents = 9;
   nestedLane.rxLos = true;
   using P = Xcvr::XcvrPresence;
   struct Case {
      char const * what;
      P nested;
      bool nestedLaneStats;
      P slot;
   };
   Case const cases[] = {
      { "undetermined, no lane statistics", P::xcvrPresenceUnknown, false, P::xcvrPresent },
      { "not present, lane statistics", P::xcvrNotPresent, true, P::xcvrNotPresent },
      { "undetermined again", P::xcvrPresenceUnknown, true, P::xcvrNotPresent },
      { "present, no lane statistics", P::xcvrPresent, false, P::xcvrPresent },
   };
   double at = 100;
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      // The presence is copied on a run of its own; the rest, which runs
      // nothing, goes up with the generation id's run.
      n->presenceIs( c.nested );
      s->laneStatsIs( 0, slotsOwn );  // something for the copy to overwrite
      n->presenceChangesIs( n->presenceChanges() + 3 );
      n->lastPresenceChangeIs( at += 1 );
      if ( c.nestedLaneStats ) {
         n->laneStatsIs( 0, nestedLane );
      } else {
         n->laneStatsDel( 0 );
      }
      n->generationIdIs( n->generationId() + 1 );
      auto const lane0 = c.nestedLaneStats ? nestedLane : Xcvr::LaneEventStats{};
      EXPECT_EQ( s->presence(), c.slot );
      EXPECT_EQ( s->presenceChanges(), n->presenceChanges() );
      EXPECT_EQ( s->lastPresenceChange(), at );
      EXPECT_EQ( s->laneStats( 0 ).value_or( slotsOwn ), lane0 );
      EXPECT_EQ( s->generationId(), n->generationId() );
      ASSERT_FALSE( w.seen.empty() );
      auto const & last = w.seen.back();
      EXPECT_EQ( last.generationId, n->generationId() );
      EXPECT_EQ( last.presence, c.slot ) << "in place when the generation moves";
      EXPECT_EQ( last.presenceChanges, n->presenceChanges() ) << "in place when the generation moves";
      EXPECT_EQ( last.lastPresenceChange, at ) << "in place when the generation moves";
      EXPECT_EQ( last.lane0, lane0 ) << "in place when the generation moves";
   }
}

// Each module the cage takes is handed the slot's generation id before the
// SFP controller starts on it, so the id the slot publishes never goes back,
// through a removal and the next module's adapter.
TEST_F( CmisAdapterSlot, SlotGenerationNeverGoesBackAcrossModules ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s && s->sfpStatus() );
   GenerationWatcher w( s.ptr() );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   auto const removed = s->generationId();
   EXPECT_GT( removed, 0u );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sfpCapture ), &err ) ) << err;
   host().runFor( 20 );
   ASSERT_TRUE( s->sfpStatus() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_GT( s->generationId(), removed );
   ASSERT_FALSE( w.seen.empty() );
   for ( std::size_t i = 1; i < w.seen.size(); ++i ) {
      EXPECT_GE( w.seen[ i ].first, w.seen[ i - 1 ].first ) << "at change " << i;
   }
}

// An SFP adapter asked for on a CMIS cage that carries none (an OSFP cage,
// even one whose status holds nested SFP entities): the creator only
// removes, builds nothing and leaves the adapter status empty, and the
// agent runs on.
TEST_F( CmisAdapterSlot, SfpAdapterAskedForOnAnOsfpCageOnlyRemoves ) {
   start( oneCage( K::osfp, {} ) );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto s = status();
   ASSERT_TRUE( s );
   s->sfpStatusIs();
   s->sfpConfigIs();
   auto config = r.adapterConfigDir()->adapterCreatorConfig( "Ethernet1" );
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( config && creator );
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   config->generationIs( config->generationId() + 1, true );
   EXPECT_FALSE( creator->cmisToSfpAdapter() );
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_EQ( creator->currentAdaptedXcvrType(), Xcvr::XcvrType::unknown );
   ASSERT_TRUE( creator->adapterStatus() );
   EXPECT_TRUE( creator->adapterStatus()->adapterTypeInUseMap().empty() );
   EXPECT_TRUE( s->sfpStatus() ) << "nothing was built to take them away";
   host().runFor( 5 );
   EXPECT_TRUE( r.adapterCreatorSm( "Ethernet1" ) );
}

// An SFP module taking the place of an SFP-DD module in the cage: the
// slot's status describes the SFP (one lane, not tunable, the SFP's media
// text and no CMIS media type), nothing of the module it held before.
TEST_F( CmisAdapterSlot, SfpAfterAnSfpDdModuleLeavesNothingOfItInTheSlotStatus ) {
   auto sw = oneCage( K::sfpDd, {} );
   sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "sfpdd-100g-dr.hex" ) };
   start( sw );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s );
   ASSERT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   ASSERT_NE( s->detectedMediaType(), 0 );
   ASSERT_NE( s->capabilities().maxChannels, 1u );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sfpCapture ), &err ) ) << err;
   host().runFor( 20 );
   ASSERT_TRUE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   ASSERT_TRUE( s->sfpStatus() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( sfpCapture ) );
   auto const caps = s->capabilities();
   EXPECT_EQ( caps.maxChannels, 1u );
   EXPECT_EQ( caps.lineSideChannels, 1u );
   EXPECT_FALSE( caps.frequencyTunable );
   EXPECT_FALSE( caps.programmableOutputPower );
   EXPECT_EQ( s->detectedMediaType(), 0 );
   EXPECT_EQ( s->mediaType(), s->sfpStatus()->mediaType() );
   EXPECT_FALSE( s->mediaType().empty() );
}

// A tunable SFP in a DSFP or SFP-DD cage: the slot's status says the
// module it carries is tunable, with its one lane.
TEST_F( CmisAdapterSlot, ATunableSfpInADsfpOrSfpDdCageIsShownTunable ) {
   for ( K kind : { K::dsfp, K::sfpDd } ) {
      SCOPED_TRACE( static_cast< int >( kind ) );
      auto sw = oneCage( kind, {} );
      sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "sfp-10g-tunable-dwdm.hex" ) };
      start( sw );
      host().runFor( 20 );
      auto s = status();
      ASSERT_TRUE( s && s->sfpStatus() );
      ASSERT_TRUE( s->sfpStatus()->isTunable() );
      EXPECT_TRUE( s->capabilities().frequencyTunable );
      EXPECT_EQ( s->capabilities().maxChannels, 1u );
   }
}

} // namespace
} // namespace VantrelTest
