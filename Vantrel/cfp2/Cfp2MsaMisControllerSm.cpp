#include "Vantrel/cfp2/Cfp2Internal.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/status/XcvrStatusHelper.h"
#include "Vantrel/status/XcvrUtil.h"

#include <algorithm>
#include <cstdlib>

namespace Moduvar {

namespace {

using Cfp2Detail::Cfp2SmTrace;
using Cfp2Detail::MdioRequestReactor;
using Cfp2Detail::simulation;
Vyr::TraceHandle const & tr = Cfp2Detail::tr();
using S = Cfp2CtrlState;
using A = Cfp2AccessState;
using T = Xcvr::CfpMsaMisTableId;

class StatusReactor : public Vantrel::AgentReactor< Cfp2CtrlSm, Hardware::Moduvar::Cfp2ControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::intL ) owner()->handleInt();
      else if ( attr == Attr::modAbs ) owner()->handleHwModulePresentChanged();
      else if ( attr == Attr::resetStatus ) owner()->handleResetStatus();
   }
};

class ConfigRtReactor : public Vantrel::AgentReactor< Cfp2CtrlSm, Hardware::Moduvar::Cfp2ControllerConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::operationalMode ) owner()->handleOperationalMode();
   }
};

class XcvrStatusReactor : public Vantrel::AgentReactor< Cfp2CtrlSm, Xcvr::Cfp2NewStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence ) owner()->handleXcvrPresence();
   }
};

// The tables of the memory map: identifier, first register, width.
struct TableDef {
   T id;
   std::uint16_t base;
   std::uint8_t width;
};
constexpr TableDef memoryMap[] = {
   { T::table8000, 0x8000, 8 },  { T::table8080, 0x8080, 8 },  { T::table8100, 0x8100, 8 },
   { T::table8180, 0x8180, 8 },  { T::table8420, 0x8420, 8 },  { T::tableA000, 0xA000, 16 },
   { T::tableA200, 0xA200, 16 }, { T::tableA280, 0xA280, 16 }, { T::tableA300, 0xA300, 16 },
   { T::tableA400, 0xA400, 16 }, { T::tableB000, 0xB000, 16 }, { T::tableB180, 0xB180, 16 },
   { T::tableB300, 0xB300, 16 }, { T::tableB400, 0xB400, 16 }, { T::tableB480, 0xB480, 16 },
   { T::tableBA80, 0xBA80, 16 }, { T::tableBB00, 0xBB00, 16 }, { T::tableBB80, 0xBB80, 16 },
};

// The volatile tables of a pass, by access state.
struct ChainStep {
   A access;
   std::uint16_t table;
   T id;
};
constexpr ChainStep cfp2Chain[] = {
   { A::readingTableA000, 0xA000, T::tableA000 },
   { A::readingTableA200, 0xA200, T::tableA200 },
   { A::readingTableA280, 0xA280, T::tableA280 },
   { A::readingTableA400, 0xA400, T::tableA400 },
};
constexpr ChainStep cfpxChain[] = {
   { A::readingTableB000, 0xB000, T::tableB000 }, { A::readingTableB180, 0xB180, T::tableB180 },
   { A::readingTableB300, 0xB300, T::tableB300 }, { A::readingTableB400, 0xB400, T::tableB400 },
   { A::readingTableB480, 0xB480, T::tableB480 }, { A::readingTableBB00, 0xBB00, T::tableBB00 },
   { A::readingTableBB80, 0xBB80, T::tableBB80 },
};

std::uint32_t w16TableRegisters( std::uint16_t table ) {
   switch ( table ) {
    case 0xA000: return 64;
    case 0xA200: return 96;
    case 0xA280: return 96;
    case 0xA400: return 80;
    case 0x9067:
    case 0xB050:
    case 0xBB0A:
    case 0xBB55:
    case 0xBB8F: return 1;
    default: return 128;
   }
}

// The secure wipe of words that held a password.
void wipe( Cfp2MisPasswordWords & w ) {
   volatile std::uint16_t * p = w.data();
   for ( std::size_t i = 0; i < w.size(); ++i ) p[ i ] = 0;
}

} // namespace

bool Cfp2Detail::simulation() { return std::getenv( "SIMULATION_VMID" ) != nullptr; }

Cfp2MisPasswordCandidates defaultMisPasswordCandidates() {
   // The CFP MSA default module password, then the all-ones word pair
   // modules of unknown configuration answer to.
   return { Cfp2MisPasswordWords{ 0x0000, 0x0000 }, Cfp2MisPasswordWords{ 0xFFFF, 0xFFFF } };
}

// ---------------------------------------------------------------- life cycle
Cfp2CtrlSm::Cfp2CtrlSm( Cfp2CtrlSmHandles h )
      : Vyr::Entity( h.status ? h.status->name() : std::string() ), h_( std::move( h ) ),
        misPasswordCandidates_( defaultMisPasswordCandidates() ) {
   if ( h_.configRt ) vyrConfigRt_ = std::make_unique< ConfigRtReactor >( h_.configRt, this );
   if ( h_.mdioRequest ) vyrMdioRequest_ = std::make_unique< MdioRequestReactor >( h_.mdioRequest, this );
   if ( h_.clock ) {
      vyrClock_ = std::make_unique< Vyr::ClockReactor< Cfp2CtrlSm > >( h_.clock, this, &Cfp2CtrlSm::handleTimeout );
   }
   if ( h_.xcvrStatus ) vyrXcvrStatus_ = std::make_unique< XcvrStatusReactor >( h_.xcvrStatus, this );
   laneDisabledMapIs( defaultLaneDisabledMap );
   cfgLaneDisabledMapIs( defaultLaneDisabledMap );
   maxConsecutiveResetCountIs( defaultMaxResetCount );
   if ( h_.status ) vyrStatus_ = std::make_unique< StatusReactor >( h_.status, this );
   handleInitialized();
}

Cfp2CtrlSm::~Cfp2CtrlSm() {
   if ( initialized() ) doCleanup();
   doPrepareToDie();
   vyrDoZombieReactors( true );
   powerGoodWaitSmDel();
   if ( mediaTypeSm_ ) mediaTypeSm_->hasNotificationActiveIs( false );
   if ( vendorInfoSm_ ) vendorInfoSm_->hasNotificationActiveIs( false );
   mediaTypeSm_ = nullptr;
   vendorInfoSm_ = nullptr;
   for ( auto & [ id, r ] : intfConfigReactor_ ) {
      r->vyrDoZombieReactors( true );
      r->parentReactorIs( nullptr );
   }
   for ( auto & [ id, r ] : intfStatusReactor_ ) r->vyrDoZombieReactors( true );
   intfConfigReactor_.clear();
   intfStatusReactor_.clear();
   cfpxTuneSmDel();
   // The CFP2-DCO controller goes without the stop: its entries stay.
   cfp2DcoCtrlSmDel();
   cfp2CliConfigSanitizerSmDel();
   wipe( misPasswordCandidates_[ 0 ] );
   wipe( misPasswordCandidates_[ 1 ] );
}

Vyr::Ptr< Cfp2CtrlSm > Cfp2CtrlSm::Cfp2CtrlSmIs( Cfp2CtrlSmHandles h ) {
   auto sm = Vyr::make< Cfp2CtrlSm >( std::move( h ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

std::array< Vyr::NotifieeConst *, 7 > Cfp2CtrlSm::ownReactors() const {
   return { vyrStatus_.get(),         vyrConfigRt_.get(),           vyrMdioRequest_.get(),
            vyrXcvrStatus_.get(),     vyrXcvrConfigCli_.get(),      vyrPowerGoodWaitStatus_.get(),
            vyrCfp2DcoCtrlSm_.get() };
}

void Cfp2CtrlSm::vyrDoZombieReactors( bool zombie ) {
   zombie_ = zombie;
   for ( auto * r : ownReactors() ) {
      if ( r ) r->isZombieIs( zombie );
   }
   if ( vyrClock_ ) vyrClock_->isZombieIs( zombie );
}

void Cfp2CtrlSm::hasNotificationActiveIs( bool on ) {
   if ( on == active_ ) return;
   active_ = on;
   Vyr::Entity::hasNotificationActiveIs( on );
   for ( auto * r : ownReactors() ) {
      if ( r ) r->hasNotificationActiveIs( on );
   }
   if ( vyrClock_ ) vyrClock_->hasNotificationActiveIs( on );
   if ( powerGoodWaitSm_ ) powerGoodWaitSm_->hasNotificationActiveIs( on );
   if ( mediaTypeSm_ ) mediaTypeSm_->hasNotificationActiveIs( on );
   if ( vendorInfoSm_ ) vendorInfoSm_->hasNotificationActiveIs( on );
   for ( auto & [ id, r ] : intfConfigReactor_ ) r->hasNotificationActiveIs( on );
   for ( auto & [ id, r ] : intfStatusReactor_ ) r->hasNotificationActiveIs( on );
   if ( cfpxTuneSm_ ) cfpxTuneSm_->hasNotificationActiveIs( on );
   if ( cfp2CliConfigSanitizerSm_ ) cfp2CliConfigSanitizerSm_->hasNotificationActiveIs( on );
}

void Cfp2CtrlSm::notifierIs( Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > const & status ) {
   if ( status == h_.status ) return;
   h_.status = status;
   if ( vyrStatus_ ) vyrStatus_->notifierIs( status.ptr() );
   else if ( status ) vyrStatus_ = std::make_unique< StatusReactor >( status, this );
   if ( !status ) return;
   if ( !vyrStatus_->isZombie() ) handleHwModulePresentChanged();
   if ( !vyrStatus_->isZombie() ) handleInt();
   if ( !vyrStatus_->isZombie() ) handleResetStatus();
}

void Cfp2CtrlSm::misPasswordCandidatesIs( Cfp2MisPasswordCandidates const & c ) {
   wipe( misPasswordCandidates_[ 0 ] );
   wipe( misPasswordCandidates_[ 1 ] );
   misPasswordCandidates_ = c;
}

void Cfp2CtrlSm::handleInitialized() {
   Cfp2SmTrace t( "handleInitialized", *this );
   auto & st = *h_.xcvrStatus;
   if ( slotCaps().cfp2DcoSupported ) warmupTimeoutIs( defaultWarmupTimeoutDco );
   if ( !st.initialized() ) {
      auto & c = st.actualIdEepromContentsIs( "CFP2 EEPROM" );
      for ( auto const & d : memoryMap ) c.memoryIs( d.id, d.base, d.width );
      st.initializedIs( true );
   } else {
      VTRACE( tr, 5, "{} xcvrStatus already initialized; keeping its tables", name() );
   }
   tmpEepromTableIs( 256 );
   tmpEepromTable_->lengthIs( tmpEepromTable_->size() );
   if ( st.presence() == Xcvr::XcvrPresence::xcvrPresent && h_.configRt && !h_.configRt->reset() ) {
      doChangeState( S::alreadyWarm );
   } else {
      doChangeState( S::notPresent );
      if ( h_.configRt ) {
         VTRACE( tr, 5, "reset cfp2 {} 1", name() );
         h_.configRt->resetIs( true );
         VTRACE( tr, 5, "txDisable cfp2 {} 1", name() );
         h_.configRt->txDisableIs( true );
      }
      lowPowerIs( true );
   }
   if ( h_.xcvrConfig ) {
      for ( auto const & [ lane, intfName ] : h_.xcvrConfig->intfNameMap() ) {
         Quilo::IntfId const id( intfName );
         auto phy = h_.ethIntfStatusDir
                       ? Vyr::ptrCast< Interface::EthPhyIntfStatus const >( h_.ethIntfStatusDir->entityPtr( intfName ) )
                       : Vyr::Ptr< Interface::EthPhyIntfStatus const >();
         auto cfg = h_.ethIntfConfigDir
                       ? Vyr::ptrCast< Interface::EthPhyIntfConfig const >( h_.ethIntfConfigDir->entityPtr( intfName ) )
                       : Vyr::Ptr< Interface::EthPhyIntfConfig const >();
         if ( !phy || !cfg || lane >= 16 ) {
            // Without its PHY status and configuration the interface cannot
            // be followed: it is left out of the slot.
            VTRACE( tr, 0, "{} interface {} lane {} has no PHY status or configuration; skipped", name(),
                    intfName, unsigned( lane ) );
            continue;
         }
         Vyr::Ptr< Interface::Capabilities::InputCapabilities > caps;
         if ( h_.capabilitiesDir ) caps = Interface::Capabilities::intfCapabilitiesIs( *h_.capabilitiesDir, id, true );
         if ( h_.phyAutonegStatusDir ) Interface::Autoneg::phyAutonegStatusIs( *h_.phyAutonegStatusDir, id );
         auto eixs = h_.intfXcvrStatusDir
                        ? Vyr::ptrCast< Interface::EthIntfXcvrStatus >( h_.intfXcvrStatusDir->entityPtr( intfName ) )
                        : Vyr::Ptr< Interface::EthIntfXcvrStatus >();
         cfp2LaneIs( intfName, lane );
         ethName_[ lane ] = intfName;
         intfStatusReactorIs( intfStatusReactor_, h_.xcvrStatus, phy, eixs, lane, this,
                              MultiLaneXcvrType::cfp2MsaMis, caps );
         intfConfigReactorIs( intfConfigReactor_, cfg, this, MultiLaneXcvrType::cfp2MsaMis );
         if ( auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir ) {
            auto held = dir->xcvrEthPhyIntfSeqStatusCb( id );
            if ( held && held->parentReactor() != this && held->xcvrType() == MultiLaneXcvrType::cfp2MsaMis ) {
               doCleanupXcvrEpssCb( dir, id );
            }
            dir->xcvrEthPhyIntfSeqStatusCbIs( id, MultiLaneXcvrType::cfp2MsaMis, this );
         }
      }
   }
   st.eventStatsValidIs( true );
   st.xcvrMgrCapabilitiesIs( 0x0101 );
   if ( auto * r = intfConfigReactor( Quilo::IntfId( ethName( 0 ) ) ) ) {
      auto const * c = r->ethPhyIntfConfigInput();
      mode100GIs( c && c->linkMode() == 14 );
   }
   VTRACE( tr, 5, "{} 100G is {}", name(), mode100G() );
   if ( !mediaTypeSm_ ) mediaTypeSm_ = Xcvr::Cfp2MediaTypeSm::Cfp2MediaTypeSmIs( h_.xcvrStatus );
   if ( !vendorInfoSm_ ) vendorInfoSm_ = Xcvr::Cfp2VendorInfoSm::Cfp2VendorInfoSmIs( h_.xcvrStatus );
   // A slot that switches its module's power gets it switched on at a cold
   // start; otherwise only a command-line configuration would ever enable
   // it, and without one the slot would wait for power good for ever.
   if ( ctrlState() == S::notPresent ) configureSlotPower();
   initializedIs( true );
   handleModAbs();
}

void Cfp2CtrlSm::doCleanup() {
   auto const n = h_.xcvrStatus ? h_.xcvrStatus->laneCount() : 0;
   for ( std::uint32_t i = 0; i < n && i < 16; ++i ) {
      auto const lane = static_cast< std::uint8_t >( i );
      if ( txFault() & ( 1u << i ) ) {
         txFaultEventsIs( lane, txFaultEvents( lane ).value_or( 0 ) + 1 );
         lastTxFaultEventIs( lane, now() );
      }
      txFaultEventsSinceInsertionIs( lane, 0 );
      if ( rxLos() & ( 1u << i ) ) {
         rxLosEventsIs( i, rxLosEvents( i ).value_or( 0 ) + 1 );
         lastRxLosEventIs( lane, now() );
      }
      rxLosEventsSinceInsertionIs( lane, 0 );
   }
   rxLosIs( 0 );
   txFaultIs( 0 );
   if ( h_.mdioRequest ) {
      auto * r = static_cast< MdioRequestReactor * >( vyrMdioRequest_.get() );
      if ( r ) r->clearing = true;
      h_.mdioRequest->stateIs( Hardware::UbokRequest::completed );
      if ( r ) r->clearing = false;
   }
   accessingStateIs( A::notAccessing );
   passwordAttemptIs( Cfp2MisPassword::defaultMisPassword );
   outstandingOnEntry_ = false;
   disarmClock();
}

void Cfp2CtrlSm::doPrepareToDie() {
   if ( !h_.xcvrEthPhyIntfSeqStatusCbDir ) return;
   for ( auto const & [ id, r ] : intfStatusReactor_ ) {
      auto cb = h_.xcvrEthPhyIntfSeqStatusCbDir->xcvrEthPhyIntfSeqStatusCb( id );
      if ( cb && cb->parentReactor() == this ) doCleanupXcvrEpssCb( h_.xcvrEthPhyIntfSeqStatusCbDir, id );
   }
}

IntfConfigReactor * Cfp2CtrlSm::intfConfigReactor( Quilo::IntfId const & i ) const {
   auto it = intfConfigReactor_.find( i );
   return it == intfConfigReactor_.end() ? nullptr : it->second.get();
}

IntfStatusReactor * Cfp2CtrlSm::intfStatusReactor( Quilo::IntfId const & i ) const {
   auto it = intfStatusReactor_.find( i );
   return it == intfStatusReactor_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- helpers
Vyr::Seconds Cfp2CtrlSm::now() const { return Vyr::System::currentTime(); }

void Cfp2CtrlSm::armClock( Vyr::Seconds delay ) {
   if ( vyrClock_ ) vyrClock_->timeMinIs( now() + delay );
}

void Cfp2CtrlSm::disarmClock() {
   if ( vyrClock_ ) vyrClock_->timeMinIs( Vyr::never );
}

bool Cfp2CtrlSm::clockArmed() const { return vyrClock_ && vyrClock_->timeMin() != Vyr::never; }
Vyr::Seconds Cfp2CtrlSm::clockDeadline() const { return vyrClock_ ? vyrClock_->timeMin() : Vyr::never; }

Hardware::UbokRequest & Cfp2CtrlSm::begin() {
   auto & r = *h_.mdioRequest;
   auto * reactor = static_cast< MdioRequestReactor * >( vyrMdioRequest_.get() );
   if ( reactor ) reactor->clearing = true;
   r.stateIs( Hardware::UbokRequest::completed );
   r.clear();
   r.stateIs( Hardware::UbokRequest::idle );
   if ( reactor ) reactor->clearing = false;
   return r;
}

void Cfp2CtrlSm::start() { h_.mdioRequest->stateIs( Hardware::UbokRequest::started ); }

bool Cfp2CtrlSm::isCfp2Module() const { return h_.xcvrStatus->identifier() == 0x11; }
bool Cfp2CtrlSm::isLoopback() const { return mediaType() == Xcvr::Cfp2MediaType::dcoLoopback; }
std::uint8_t Cfp2CtrlSm::mediaType() const { return h_.xcvrStatus->mediaTypeId(); }
Xcvr::CfpMsaMisIdEepromContents * Cfp2CtrlSm::contents() const { return h_.xcvrStatus->cfpMsaMisIdEepromContents(); }
Xcvr::Cfp2SlotCapabilities const & Cfp2CtrlSm::slotCaps() const { return h_.xcvrStatus->cfp2SlotCapabilities(); }

std::uint16_t Cfp2CtrlSm::firstWordRead() const {
   return static_cast< std::uint16_t >( tmpEepromTable_->at( 0 ) | ( tmpEepromTable_->at( 1 ) << 8 ) );
}

// ---------------------------------------------------------------- MDIO access
Vyr::Ptr< Hal::Buf > Cfp2CtrlSm::tmpEepromTableIs( std::uint32_t size ) {
   if ( tmpEepromTable_ ) {
      tmpEepromTable_->sizeIs( size );
      return tmpEepromTable_;
   }
   tmpEepromTable_ = Hal::bufFactory( size );
   tmpEepromTable_->hasNotificationActiveIs( true );
   return tmpEepromTable_;
}

Vyr::Ptr< Hal::Buf > Cfp2CtrlSm::tmpEepromTableDel() {
   auto b = tmpEepromTable_;
   tmpEepromTable_ = nullptr;
   return b;
}

void Cfp2CtrlSm::doReadW8Table( std::uint16_t table, std::uint32_t count ) {
   Cfp2SmTrace t( "doReadW8Table", *this );
   accessingStateIs( A::reading );
   auto & r = begin();
   tmpEepromTable_->lengthIs( 2 * count );
   Hardware::Mdio::readOp( r, Hardware::Mdio::address( mmd, table ), tmpEepromTable_, 0, count );
   start();
}

void Cfp2CtrlSm::doReadW16Table( std::uint16_t table ) {
   Cfp2SmTrace t( "doReadW16Table", *this );
   VTRACE( tr, isPolling() ? 9 : 7, "{} Reading table 0x{:x}", name(), table );
   auto & r = begin();
   auto const count = w16TableRegisters( table );
   tmpEepromTable_->lengthIs( 2 * count );
   Hardware::Mdio::readOp( r, Hardware::Mdio::address( mmd, table ), tmpEepromTable_, 0, count );
   start();
}

void Cfp2CtrlSm::doReadXcvrReady() {
   Cfp2SmTrace t( "doReadXcvrReady", *this );
   accessingStateIs( A::reading );
   auto & r = begin();
   tmpEepromTable_->lengthIs( 2 );
   std::uint16_t const reg = isCfp2Module() ? 0xA016 : 0xB016;
   Hardware::Mdio::readOp( r, Hardware::Mdio::address( mmd, reg ), tmpEepromTable_, 0, 1 );
   start();
}

void Cfp2CtrlSm::doWriteDisablePorts() {
   Cfp2SmTrace t( "doWriteDisablePorts", *this );
   auto & r = begin();
   std::uint16_t reg = 0xB010, value = 0;
   if ( isCfp2Module() ) {
      reg = 0xA013;
      value = laneDisabledMap();
   } else {
      value = laneDisabledMap() != 0 && !isLoopback() ? 0x2000 : 0x0000;
   }
   VTRACE( tr, 5, "{} Writing 0x{:x} to addr 0x{:x}", name(), value, reg );
   Hardware::Mdio::writeOp( r, Hardware::Mdio::address( mmd, reg ), value );
   start();
}

void Cfp2CtrlSm::doWrite32BytePassword( std::uint16_t first, std::uint16_t second ) {
   Cfp2SmTrace t( "doWrite32BytePassword", *this );
   auto & r = begin();
   std::uint16_t words[ 2 ] = { first, second };
   Hardware::Mdio::writeOpRaw( r, Hardware::Mdio::address( mmd, 0xA000 ), words, 2 );
   volatile std::uint16_t * w = words;
   w[ 0 ] = 0;
   w[ 1 ] = 0;
   bool const unlockWrite = h_.xcvrStatus->mgmtRevSupported() <= 0x16;
   if ( unlockWrite ) Hardware::Mdio::writeOp( r, Hardware::Mdio::address( mmd, 0xAC00 ), 0x0001 );
   VTRACE( tr, 5, "{} Writing the module password to 0xA000-0xA001{}", name(), unlockWrite ? " and 0xAC00" : "" );
   start();
}

void Cfp2CtrlSm::doWriteW16Register( std::uint16_t reg, std::uint16_t value ) {
   VTRACE( tr, 5, "{} Writing 0x{:x} to addr 0x{:x}", name(), value, reg );
   auto & r = begin();
   if ( reg == 0xBB8D ) Hardware::Mdio::writeOp( r, Hardware::Mdio::address( mmd, 0xBB8E ), 0x1111 );
   Hardware::Mdio::writeOp( r, Hardware::Mdio::address( mmd, reg ), value );
   start();
}

void Cfp2CtrlSm::doWriteOclaroModulationDepth() {
   auto & r = begin();
   nonOifCompliantWriteDataIs( 0x0397 );
   Hardware::Mdio::writeOp( r, Hardware::Mdio::address( mmd, 0x9067 ), 0x0397 );
   start();
}

void Cfp2CtrlSm::doPublish8BitTable( T id ) {
   auto const n = tmpEepromTable_->length();
   Pelin::Bytes bytes;
   bytes.reserve( n / 2 );
   for ( std::uint32_t i = 0; i < n / 2; ++i ) bytes.push_back( tmpEepromTable_->at( 2 * i ) );
   // The compacted table in the buffer as well, as a reader of it expects.
   tmpEepromTable_->dataIs( 0, bytes );
   tmpEepromTable_->lengthIs( n / 2 );
   h_.xcvrStatus->idEepromContentsIs( id, bytes );
}

void Cfp2CtrlSm::doPublish16BitTable( T id ) {
   auto const n = tmpEepromTable_->length();
   auto const & d = tmpEepromTable_->data();
   Pelin::Bytes bytes( d.begin(), d.begin() + std::min< std::size_t >( n, d.size() ) );
   h_.xcvrStatus->idEepromContentsIs( id, bytes );
}

void Cfp2CtrlSm::doWaitBeforeNextState( Cfp2CtrlState next ) {
   VANTREL_ASSERT( nextStateAfterWait() == S::invalid, "nextStateAfterWait() == invalid_" );
   nextStateAfterWaitIs( next );
   if ( isCfp2Module() || isLoopback() ) {
      doChangeState( S::writeDelay );
   } else {
      mdioWriteReadyStartTimeIs( now() );
      doChangeState( S::waitMdioWriteReady );
   }
}

// ---------------------------------------------------------------- drivers
void Cfp2CtrlSm::handleMdioRequest() {
   Cfp2SmTrace t( "handleMdioRequest", *this );
   if ( !initialized() ) return;
   auto const status = h_.mdioRequest->status();
   if ( status == Hardware::UbokRequest::statusFailure ) {
      VTRACE( tr, 0, "ERROR: Mdio transaction failed for {}", name() );
      nextStateAfterWaitIs( S::invalid );
      doResetCfp2();
      return;
   }
   if ( status != Hardware::UbokRequest::statusSuccess ) return;
   switch ( ctrlState() ) {
    case S::readXcvrType:
    case S::readTxRfDriverType:
    case S::readRxRfDriverType:
    case S::writeModExtFuncEnable:
    case S::enableRxAttenuator:
    case S::writeModFormatSel:
    case S::writePortDisable:
    case S::readTable8000:
    case S::reReadTable8000:
    case S::readTable8420:
    case S::writeMisPassword:
    case S::readTable8080:
    case S::readTable8180:
    case S::readTableBa80:
    case S::readXcvrReady:
    case S::waitXcvrReady:
    case S::readingEeprom: doBringUpCompletion(); break;
    case S::operating: doOperatingCompletion(); break;
    default:
      if ( ctrlState() >= S::waitMdioWriteReady && ctrlState() <= S::writePortEnable ) doAcoCompletion();
      break;
   }
}

void Cfp2CtrlSm::handleTimeout() {
   Cfp2SmTrace t( "handleTimeout", *this );
   if ( !initialized() ) return;
   switch ( ctrlState() ) {
    case S::newModuleResetDelay:
    case S::reset: doResetRelease(); break;
    case S::warmup: doChangeState( S::readXcvrType ); break;
    case S::waitXcvrReady: doReadXcvrReady(); break;
    case S::readingEeprom: doChangeState( S::readingEeprom ); break;
    case S::coolingOff:
      doChangeState( S::notPresent );
      handleModAbs();
      break;
    case S::writeDelay: {
      S const next = nextStateAfterWait();
      VANTREL_ASSERT( next != S::invalid, "nextStateAfterWait() != invalid_" );
      if ( next == S::readTable8000 && h_.configRt ) {
         VTRACE( tr, 5, "txDisable cfp2 {} 0", name() );
         h_.configRt->txDisableIs( false );
      }
      nextStateAfterWaitIs( S::invalid );
      doChangeState( next );
      break;
    }
    case S::waitMdioWriteReady:
    case S::waitTxFrequencyFineTuning:
    case S::waitRxFrequencyFineTuning:
    case S::waitHandleHostRfDisableDone:
    case S::waitHandleHostRfEnableDone: doAcoTimeout(); break;
    case S::operating: doOperatingTimeout(); break;
    default: break;
   }
}

// ---------------------------------------------------------------- state entries
void Cfp2CtrlSm::doChangeState( Cfp2CtrlState s ) {
   VTRACE( tr, 5, "{} Cfp2:state change: {} ==> {}", name(), toString( ctrlState() ), toString( s ) );
   VANTREL_ASSERT( s != S::invalid, "0 && \"We should never change to this state\"" );
   ctrlStateIs( s );
   doEntry( s );
}

bool Cfp2CtrlSm::doChangeStateChecked( std::uint32_t value ) {
   if ( value >= static_cast< std::uint32_t >( S::invalid ) ) {
      VTRACE( tr, 0, "{} doChangeState refused: {} is no state to enter", name(), value );
      return false;
   }
   if ( !initialized() ) {
      VTRACE( tr, 0, "{} doChangeState refused before initialisation", name() );
      return false;
   }
   auto const s = static_cast< S >( value );
   if ( s == S::writeDelay || s == S::waitMdioWriteReady ) {
      // These need a state to go on to; entering them from outside would
      // trip the wait's own invariant.
      if ( nextStateAfterWait() == S::invalid ) {
         VTRACE( tr, 0, "{} doChangeState refused: {} without a pending wait", name(), toString( s ) );
         return false;
      }
   }
   if ( s == S::cfp2DcoMode && !slotCaps().cfp2DcoSupported ) {
      VTRACE( tr, 0, "{} doChangeState refused: the slot does not support CFP2-DCO", name() );
      return false;
   }
   doChangeState( s );
   return true;
}

bool Cfp2CtrlSm::idEepromContentsChecked( std::uint32_t table, Pelin::Bytes const & bytes ) {
   auto * c = contents();
   if ( !c || table > 255 || !c->hasMemory( static_cast< T >( table ) ) || bytes.size() > 256 ) {
      VTRACE( tr, 0, "{} table setter refused: table {} of {} bytes", name(), table, bytes.size() );
      return false;
   }
   h_.xcvrStatus->idEepromContentsIs( static_cast< T >( table ), bytes );
   return true;
}

void Cfp2CtrlSm::doEntry( Cfp2CtrlState s ) {
   auto & st = *h_.xcvrStatus;
   switch ( s ) {
    case S::init: break;
    case S::notPresent:
      resetCountIs( 0 );
      disarmClock();
      accessingStateIs( A::notAccessing );
      st.warmIs( false );
      break;
    case S::alreadyWarm:
      if ( auto * c = contents() ) lastChecksumIs( c->checksum( T::table8000 ) );
      break;
    case S::waitForPower: {
      auto p = powerGoodStatusFactory( name() );
      powerGoodWaitStatusIs( p );
      auto sm = powerGoodWaitSmIs( h_.status, p );
      // The wait may report done at once and begin the reset.
      sm->start();
      break;
    }
    case S::newModuleResetDelay: disarmClock(); break;
    case S::warmup: armClock( warmupTimeout() ); break;
    case S::readXcvrType:
      disarmClock();
      doReadW8Table( 0x8000, 128 );
      break;
    case S::cfp2DcoMode:
      VANTREL_ASSERT( slotCaps().cfp2DcoSupported, "xcvrStatus()->cfp2SlotCapabilities().cfp2DcoSupported()" );
      cfp2DcoControllerStart();
      break;
    case S::waitForTuneConfig:
      disarmClock();
      handleTuneConfigDir();
      break;
    case S::readTxRfDriverType: doReadW16Table( 0xBB00 ); break;
    case S::readRxRfDriverType: doReadW16Table( 0xBB80 ); break;
    case S::writeModExtFuncEnable:
      accessingStateIs( A::writing );
      VTRACE( tr, 5, "Writing module extended functions enabled 0xB057 for {}", name() );
      doWriteW16Register( 0xB057, 0x8000 );
      break;
    case S::enableRxAttenuator:
      accessingStateIs( A::writing );
      VTRACE( tr, 5, "Writing Rx attenuator enabled 0xBB8D for {}", name() );
      doWriteW16Register( 0xBB8D, 0xCE00 );
      break;
    case S::writeModFormatSel: {
      accessingStateIs( A::writing );
      VTRACE( tr, 5, "Writing modulation format selection 0xBB06 for {}", name() );
      std::uint16_t const sel = contents() ? contents()->modFormatSel() : 0;
      doWriteW16Register( 0xBB06, static_cast< std::uint16_t >( ( sel & 0xff00 ) | 0x03 ) );
      break;
    }
    case S::writePortDisable:
      laneDisabledMapIs( defaultLaneDisabledMap );
      accessingStateIs( A::writing );
      VTRACE( tr, 5, "Writing laneDisabledMap 0x{:x} for {}", laneDisabledMap(), name() );
      doWriteDisablePorts();
      break;
    case S::writeDelay: armClock( mdioWriteTimeout() ); break;
    case S::readTable8000:
    case S::reReadTable8000: doReadW8Table( 0x8000, 128 ); break;
    case S::readTable8420: doReadW8Table( 0x8420, 2 ); break;
    case S::writeMisPassword: {
      accessingStateIs( A::writing );
      auto words = misPasswordCandidates_[ passwordAttempt() == Cfp2MisPassword::defaultMisPassword ? 0 : 1 ];
      doWrite32BytePassword( words[ 0 ], words[ 1 ] );
      wipe( words );
      break;
    }
    case S::readTable8080: doReadW8Table( 0x8080, 128 ); break;
    case S::readTable8180: doReadW8Table( 0x8180, 128 ); break;
    case S::readTableBa80: doReadW16Table( 0xBA80 ); break;
    case S::readXcvrReady: doReadXcvrReady(); break;
    case S::waitXcvrReady: break;
    case S::readingEeprom: doStartTablePass(); break;
    case S::reset:
      if ( h_.mdioRequest ) {
         auto * r = static_cast< MdioRequestReactor * >( vyrMdioRequest_.get() );
         if ( r ) r->clearing = true;
         h_.mdioRequest->stateIs( Hardware::UbokRequest::completed );
         if ( r ) r->clearing = false;
      }
      accessingStateIs( A::notAccessing );
      disarmClock();
      break;
    case S::coolingOff:
      if ( h_.configRt ) {
         h_.configRt->resetIs( true );
         h_.configRt->txDisableIs( true );
      }
      lowPowerIs( true );
      doCleanup();
      armClock( reinsertTimeout() );
      break;
    case S::faulty:
      cfp2EnabledIs( false );
      doCleanup();
      st.warmIs( true );
      break;
    case S::diags:
      doCleanup();
      st.warmIs( true );
      break;
    case S::operating:
      resetCountIs( 0 );
      accessingStateIs( A::notAccessing );
      armClock( operatingTimeout() );
      st.warmIs( true );
      // A plain CFP2 module brought up again after an in-service reset never
      // passes the write delay that releases the pin: release it here.
      if ( ( isCfp2Module() || isLoopback() ) && h_.configRt && h_.configRt->txDisable() ) {
         VTRACE( tr, 5, "txDisable cfp2 {} 0", name() );
         h_.configRt->txDisableIs( false );
      }
      if ( outstandingOnEntry_ ) {
         outstandingOnEntry_ = false;
         doProcessOutstandingEvents();
      }
      break;
    case S::invalid: break;
    default: doAcoEntry( s ); break;
   }
}

// ---------------------------------------------------------------- bring-up completions
void Cfp2CtrlSm::doBringUpCompletion() {
   switch ( ctrlState() ) {
    case S::readXcvrType: doClassify(); break;
    case S::readTxRfDriverType: {
      doPublish16BitTable( T::tableBB00 );
      if ( auto * c = contents(); c && h_.xcvrStatus->cfpxTuneStatus() ) {
         auto & ts = *h_.xcvrStatus->cfpxTuneStatus();
         ts.txHvSwapIs( c->txHvSwap() );
         ts.txHiqSwapIs( c->txHiqSwap() );
         ts.txViqSwapIs( c->txViqSwap() );
         VTRACE( tr, 5, "{} TX swaps {} {} {}", name(), c->txHvSwap(), c->txHiqSwap(), c->txViqSwap() );
      }
      doChangeState( S::readRxRfDriverType );
      break;
    }
    case S::readRxRfDriverType: {
      doPublish16BitTable( T::tableBB80 );
      if ( auto * c = contents(); c && h_.xcvrStatus->cfpxTuneStatus() ) {
         auto & ts = *h_.xcvrStatus->cfpxTuneStatus();
         ts.rxHvSwapIs( c->rxHvSwap() );
         ts.rxHiqSwapIs( c->rxHiqSwap() );
         ts.rxViqSwapIs( c->rxViqSwap() );
         VTRACE( tr, 5, "{} RX swaps {} {} {}", name(), c->rxHvSwap(), c->rxHiqSwap(), c->rxViqSwap() );
      }
      doChangeState( S::writeModExtFuncEnable );
      break;
    }
    case S::writeModExtFuncEnable: doWaitBeforeNextState( S::enableRxAttenuator ); break;
    case S::enableRxAttenuator: doWaitBeforeNextState( S::writePortDisable ); break;
    case S::writeModFormatSel: doWaitBeforeNextState( S::readingEeprom ); break;
    case S::writePortDisable: doWaitBeforeNextState( S::readTable8000 ); break;
    case S::readTable8000:
    case S::reReadTable8000: doCheckTable8000(); break;
    case S::readTable8420: doCheckLock(); break;
    case S::writeMisPassword:
      passwordAttemptIs( Cfp2MisPassword::passwordUnknown );
      VTRACE( tr, 5, "{} Next password to be attempted will be {}", name(), toString( passwordAttempt() ) );
      doWaitBeforeNextState( S::readTable8420 );
      break;
    case S::readTable8080: doCheckTable8080(); break;
    case S::readTable8180: doCheckTable8180(); break;
    case S::readTableBa80: doReadySkews(); break;
    case S::readXcvrReady:
    case S::waitXcvrReady: doReadyCheck(); break;
    case S::readingEeprom: doOperatingCompletion(); break;
    default: break;
   }
}

void Cfp2CtrlSm::doClassify() {
   auto & st = *h_.xcvrStatus;
   doPublish8BitTable( T::table8000 );
   std::uint8_t const id = st.identifier();
   if ( mediaType() == 0 ) {
      if ( id == 0x19 ) {
         handleCfp2Dco();
         return;
      }
      VTRACE( tr, 0, "{} ERROR: mediaType is {} xcvrType is {}", name(), unsigned( mediaType() ), unsigned( id ) );
      doChangeState( S::faulty );
      return;
   }
   if ( st.moduleKind() == 7 || st.moduleKind() == 6 ) {
      mode100GIs( true );
   } else if ( auto * r = intfConfigReactor( Quilo::IntfId( ethName( 0 ) ) ) ) {
      auto const * c = r->ethPhyIntfConfigInput();
      mode100GIs( c && c->linkMode() == 14 );
   } else {
      mode100GIs( false );
   }
   VTRACE( tr, 5, "{} readXcvrType_ 100G is {}", name(), mode100G() );
   if ( id == 0x11 ) {
      cfpxTuneSmDel();
      if ( slotCaps().cfp2Supported ) {
         doErrdisableIntf( false, ErrdisabledCauseType::xcvrDisabled );
         doConfigTuningParamCapabilities( false, true, true );
         powerUpTxTurnOnTimeoutMaxIs( powerUpTxTurnOnTimeoutMaxCfp2 );
         doChangeState( st.presence() == Xcvr::XcvrPresence::xcvrPresent ? S::reReadTable8000 : S::writePortDisable );
      } else {
         VTRACE( tr, 0, "{} ERROR: xcvrType is {}. Slot does not support CFP2", name(), unsigned( id ) );
         doChangeState( S::faulty );
         doErrdisableIntf( true, ErrdisabledCauseType::xcvrDisabled );
      }
      return;
   }
   if ( id == 0x19 ) {
      handleCfp2Dco();
      return;
   }
   if ( slotCaps().cfpxSupported ) {
      doErrdisableIntf( false, ErrdisabledCauseType::xcvrDisabled );
      doConfigTuningParamCapabilities( false, true, true );
      doChangeState( S::waitForTuneConfig );
   } else {
      VTRACE( tr, 0, "{} ERROR: xcvrType is {}. Slot does not support CFPX", name(), unsigned( id ) );
      doChangeState( S::faulty );
      doErrdisableIntf( true, ErrdisabledCauseType::xcvrDisabled );
   }
}

void Cfp2CtrlSm::doBadChecksum( T id, char const * which ) {
   auto * c = contents();
   VTRACE( tr, 0, "{} ERROR: Failed checksum on {}", name(), which );
   VTRACE( tr, 0, "{} Checksum: {}, checksumCalculated: {}", name(), unsigned( c ? c->checksum( id ) : 0 ),
           unsigned( c ? c->checksumCalculated( id ) : 0 ) );
   badEepromChecksumEventsInc();
   lastBadEepromChecksumEventIs( now() );
   doResetCfp2();
}

void Cfp2CtrlSm::doCheckTable8000() {
   doPublish8BitTable( T::table8000 );
   auto * c = contents();
   if ( !c || !c->checksumValid( T::table8000 ) ) {
      doBadChecksum( T::table8000, "table8000" );
      return;
   }
   if ( ctrlState() == S::reReadTable8000 ) {
      VTRACE( tr, 5, "{} Verify checksum hasn't changed. Old {} new {}", name(), unsigned( lastChecksum() ),
              unsigned( c->checksum( T::table8000 ) ) );
      if ( c->checksum( T::table8000 ) != lastChecksum() ) {
         VTRACE( tr, 5, "{} Checksum has changed. A new xcvr has been inserted.", name() );
         lastChecksumIs( c->checksum( T::table8000 ) );
         doResetCfp2();
         return;
      }
   }
   doChangeState( S::readTable8420 );
}

void Cfp2CtrlSm::doCheckLock() {
   doPublish8BitTable( T::table8420 );
   auto * c = contents();
   std::uint8_t const first = c ? c->nvrByte( T::table8420, 0 ) : 0;
   if ( first == 0xFF && passwordAttempt() == Cfp2MisPassword::defaultMisPassword ) {
      doChangeState( S::writeMisPassword );
      return;
   }
   passwordAttemptIs( Cfp2MisPassword::defaultMisPassword );
   doChangeState( S::readTable8080 );
}

void Cfp2CtrlSm::doCheckTable8080() {
   doPublish8BitTable( T::table8080 );
   h_.xcvrStatus->lastDomThresholdsUpdateTimeIs( now() );
   auto * c = contents();
   if ( !c || !c->checksumValid( T::table8080 ) ) {
      doBadChecksum( T::table8080, "table8080" );
      return;
   }
   doChangeState( isCfp2Module() || isLoopback() ? S::readXcvrReady : S::readTable8180 );
}

void Cfp2CtrlSm::doCheckTable8180() {
   doPublish8BitTable( T::table8180 );
   auto * c = contents();
   if ( !c || !c->checksumValid( T::table8180 ) ) {
      doBadChecksum( T::table8180, "table8180" );
      return;
   }
   doChangeState( S::readTableBa80 );
}

void Cfp2CtrlSm::doReadySkews() {
   doPublish16BitTable( T::tableBA80 );
   auto * c = contents();
   if ( c && h_.xcvrStatus->cfpxTuneStatus() ) {
      auto & ts = *h_.xcvrStatus->cfpxTuneStatus();
      for ( Xcvr::LaneId lane = 0; lane < 4; ++lane ) {
         auto const ch = Xcvr::CfpxHostLaneChannelConversion::laneIdToChannel( lane );
         ts.txSkewIs( ch, c->txSkew( ch ) );
         VTRACE( tr, 7, "{} TX skew {} {}", name(), toString( ch ), c->txSkew( ch ) );
      }
      ts.rxSkewHIs( c->rxSkew( static_cast< Xcvr::CfpxHostChannel >( 1 ) ) );
      ts.rxSkewVIs( c->rxSkew( static_cast< Xcvr::CfpxHostChannel >( 3 ) ) );
      VTRACE( tr, 7, "{} RX skew {} {}", name(), ts.rxSkewH(), ts.rxSkewV() );
   }
   doChangeState( S::readXcvrReady );
}

void Cfp2CtrlSm::doReadyCheck() {
   auto & st = *h_.xcvrStatus;
   std::uint16_t const w = firstWordRead();
   bool ready = false;
   if ( isCfp2Module() || isLoopback() ) {
      if ( w & 0x0002 ) {
         lowPowerIs( false );
      } else {
         ready = ( w & 0x0020 ) != 0;
      }
   } else if ( st.presence() == Xcvr::XcvrPresence::xcvrPresent ) {
      ready = ( w & 0x002A ) != 0;
   } else {
      ready = ( w & 0x0002 ) != 0;
   }
   if ( !ready ) {
      if ( ctrlState() == S::readXcvrReady ) {
         auto * c = contents();
         Vyr::Seconds t = c ? c->timeHighPowerUpMax() + c->timeTxTurnOnMax() : 0;
         if ( t > powerUpTxTurnOnTimeoutMax() ) {
            VTRACE( tr, 3, "{} WARNING: Module is requesting a long power up: {} Using this instead. {}", name(), t,
                    powerUpTxTurnOnTimeoutMax() );
            t = static_cast< Vyr::Seconds >( static_cast< std::uint32_t >( powerUpTxTurnOnTimeoutMax() ) );
         }
         VTRACE( tr, 5, "{} is requesting {} sec for power up. Waiting.", name(), t );
         doChangeState( S::waitXcvrReady );
         armClock( t );
      } else {
         VTRACE( tr, 0, "ERROR: Module {} is not ready. moduleState 0x{:x}", name(), w );
         doResetCfp2();
      }
      return;
   }
   doUpdateLodestoreStatus();
   st.xcvrStateIs( Xcvr::cfp2XcvrState( h_.xcvrStatus ) );
   cfp2EnabledIs( st.xcvrState().state == 1 );
   if ( !cfp2Enabled() ) {
      VTRACE( tr, 0, "ERROR: Failed to enable xcvr {}. Reason: {}", name(), unsigned( st.xcvrState().reason ) );
      doResetCfp2();
      return;
   }
   if ( st.identifier() == 0x14 ) {
      auto * c = contents();
      if ( !( st.warm() && c && c->modFormatSel() == 0x0003 ) ) {
         doChangeState( S::writeModFormatSel );
         return;
      }
   }
   doChangeState( S::readingEeprom );
}

// ---------------------------------------------------------------- table passes
void Cfp2CtrlSm::doStartTablePass() {
   if ( isCfp2Module() ) {
      accessingStateIs( A::readingTableA000 );
      doReadW16Table( 0xA000 );
   } else {
      accessingStateIs( A::readingTableB000 );
      doReadW16Table( 0xB000 );
   }
}

// One table of a pass is in: publish it and read the next; false at the end
// of the chain.
bool Cfp2CtrlSm::doTableChain() {
   auto const a = accessingState();
   auto walk = [ & ]( auto const & chain ) -> int {
      for ( std::size_t i = 0; i < std::size( chain ); ++i ) {
         if ( chain[ i ].access != a ) continue;
         doPublish16BitTable( chain[ i ].id );
         if ( i + 1 < std::size( chain ) ) {
            accessingStateIs( chain[ i + 1 ].access );
            doReadW16Table( chain[ i + 1 ].table );
            return 1;
         }
         return 0;
      }
      return -1;
   };
   int r = walk( cfp2Chain );
   if ( r < 0 ) r = walk( cfpxChain );
   return r == 1;
}

void Cfp2CtrlSm::doOperatingCompletion() {
   auto const a = accessingState();
   if ( a == A::writing ) {
      accessingStateIs( A::notAccessing );
      disarmClock();
      outstandingOnEntry_ = true;
      doWaitBeforeNextState( S::operating );
      // Only once the write-ready wait has handed the request back (through
      // the entry of operating) may anything outstanding start: a transfer
      // started now would share the request with the wait's own reads.
      return;
   }
   if ( a == A::notAccessing || a == A::reading ) {
      VTRACE( tr, 0, "{} ERROR: Bad table in accessingState", name() );
      doPublish16BitTable( T::tableUnknown );
      doEndOfPass();
      return;
   }
   if ( doTableChain() ) return;
   doEndOfPass();
}

void Cfp2CtrlSm::doEndOfPass() {
   if ( ctrlState() == S::readingEeprom ) {
      doEndOfFirstPass();
      return;
   }
   doProcessStatus();
   if ( accessingState() == A::writing ) {
      accessingStateIs( A::notAccessing );
      disarmClock();
      outstandingOnEntry_ = true;
      doWaitBeforeNextState( S::operating );
      return;
   }
   accessingStateIs( A::notAccessing );
   if ( isCfp2Module() || isLoopback() ) {
      doProcessOutstandingEvents();
      return;
   }
   auto & st = *h_.xcvrStatus;
   if ( pendingExtPhySignalInterrupt() ) {
      st.warmIs( false );
      disarmClock();
      doChangeState( S::handleHostRfDisable );
      return;
   }
   if ( st.isFreqTuningPending() ) {
      disarmClock();
      doWaitBeforeNextState( S::disableBeforeFrequencyTuning );
      return;
   }
   if ( st.isTxPowerTuningPending() ) {
      disarmClock();
      doWaitBeforeNextState( S::writeTxPowerCtrl );
      return;
   }
   if ( doProcessOutstandingEvents() ) return;
   if ( cfpxTuneSm_ && cfpxTuneSm_->isAmpTunePending() ) {
      disarmClock();
      doWaitBeforeNextState( S::writeTiaVoltage1 );
      return;
   }
   if ( st.isRxPowerTuningPending() ) {
      disarmClock();
      doWaitBeforeNextState( S::writeRxPowerCtrlX );
   }
}

void Cfp2CtrlSm::doEndOfFirstPass() {
   doProcessStatus();
   accessingStateIs( A::notAccessing );
   if ( isCfp2Module() || isLoopback() ) {
      doChangeState( S::writePortEnable );
      return;
   }
   if ( pendingExtPhySignalInterrupt() || !isPhySignalGood() ) {
      lowPowerIs( true );
      pendingExtPhySignalInterruptIs( false );
      armClock( operatingTimeout() );
      return;
   }
   if ( lowPower() ) {
      lowPowerIs( false );
      if ( cfpxTuneSm_ ) cfpxTuneSm_->modLoPwrDoneStartTime = now();
      auto & st = *h_.xcvrStatus;
      if ( !st.txSkewAvailable() || !st.rxSkewAvailable() ) {
         VTRACE( tr, 0, "{} ERROR: Tx skew availability is {}. Rx skew availability is {}", name(),
                 st.txSkewAvailable(), st.rxSkewAvailable() );
      }
      armClock( operatingTimeout() );
      return;
   }
   doModLoPwrDecision();
}

void Cfp2CtrlSm::doOperatingTimeout() {
   armClock( operatingTimeout() );
   doUpdateEventStats();
   if ( accessingState() == A::writing ) {
      pendingInterruptIs( true );
      VTRACE( tr, 9, "{} pendingInterrupt {}", name(), pendingInterrupt() );
      return;
   }
   if ( accessingState() != A::notAccessing ) return;
   if ( isCfp2Module() ) {
      accessingStateIs( A::readingTableA000 );
      doReadW16Table( 0xA000 );
      return;
   }
   if ( !isLoopback() ) {
      if ( !cfpxTuneSm_ || !cfpxTuneSm_->tuneConfig() ) {
         VTRACE( tr, 0, "{} ERROR: no tune configuration in operating; no pass started", name() );
         return;
      }
      cfpxTuneSm_->currReadRxLosRequest = cfpxTuneSm_->tuneConfig()->readRxLosRequest();
   }
   accessingStateIs( A::readingTableB000 );
   doReadW16Table( 0xB000 );
}

// ---------------------------------------------------------------- CFP2-ACO sequence
void Cfp2CtrlSm::doModLoPwrDecision() {
   auto & st = *h_.xcvrStatus;
   Vyr::Seconds const startT = cfpxTuneSm_ ? cfpxTuneSm_->modLoPwrDoneStartTime : now();
   if ( now() > startT + CfpxTuneSm::modLoPwrMaxTimeout ) {
      VTRACE( tr, 0, "ERROR: Wait for MOD_LOPWR handling done failed for {}", name() );
      doResetCfp2();
      return;
   }
   auto * c = contents();
   std::uint16_t const state = c ? c->moduleState() : 0;
   if ( !( state & 0x0028 ) ) {
      armClock( operatingTimeout() );
      return;
   }
   disarmClock();
   std::string const intf = ethName( 0 );
   auto cfg = h_.xgc ? h_.xgc->tuningConfig( intf ) : Vyr::Ptr< Xcvr::TuningConfig >();
   st.updateItuTuningConfig( cfg.ptr(), intf );
   st.updateHwTuningConfig();
   doChangeState( st.warm() && c && c->isOclaroLinear() ? S::readOclaroModulationDepth : S::writeRxSubsystemCtrl );
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in Cfp2MsaMisControllerSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( PowerGoodStatus, POWER_GOOD_STATUS_FIELDS )
VYR_FIELDS_VISIT( Cfp2CtrlSm, CFP2_CTRL_SM_FIELDS )
} // namespace Moduvar
