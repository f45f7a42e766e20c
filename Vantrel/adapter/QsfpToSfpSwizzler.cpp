#include "Vantrel/adapter/QsfpToSfpSwizzler.h"

#include "Xcvr/Sff8436.h"

#include <utility>

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "QsfpToSfpSwizzler" );
} // namespace

// ---------------------------------------------------------------- converter

class QsfpToSfpHardwareConverter::VyrQsfpHwStatus
      : public Vantrel::AgentReactor< QsfpToSfpHardwareConverter, Hardware::Moduvar::QsfpPlusControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::intL || attr == Attr::interruptStatusChanged || attr == Attr::operationalMode ||
           attr == Attr::generationId ) {
         owner()->handleQsfpHwStatus();
      }
   }
};

// The generation the root renews the cage's run-time configuration with:
// the nested configuration follows it, so that handing the nested
// generation back never sets the cage's configuration to an older one.
class QsfpToSfpHardwareConverter::VyrQsfpHwConfig
      : public Vantrel::AgentReactor< QsfpToSfpHardwareConverter, Hardware::Moduvar::QsfpPlusControllerConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::generationId ) owner()->handleQsfpHwConfigGeneration();
   }
};

class QsfpToSfpHardwareConverter::VyrSfpHwConfig
      : public Vantrel::AgentReactor< QsfpToSfpHardwareConverter, Hardware::Moduvar::SfpPlusControllerConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::txDisable || attr == Attr::as0 || attr == Attr::as1 || attr == Attr::operationalMode ||
           attr == Attr::generationId ) {
         owner()->handleSfpHwConfig();
      }
   }
};

class QsfpToSfpHardwareConverter::VyrSfpXcvrStatus
      : public Vantrel::AgentReactor< QsfpToSfpHardwareConverter, Xcvr::SfpNewStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence || attr == Attr::generationId || attr == Attr::xcvrStats ||
           attr == Attr::xcvrState ) {
         owner()->handleSfpXcvrStatus();
      }
   }
};

QsfpToSfpHardwareConverter::QsfpToSfpHardwareConverter(
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig, Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpXcvrStatus,
   Vyr::Ptr< Xcvr::QsfpConfig const > qsfpXcvrConfig, Vyr::Ptr< Xcvr::SfpNewStatus const > sfpXcvrStatus,
   Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig )
      : qsfpHwStatus_( std::move( qsfpHwStatus ) ), qsfpHwConfig_( std::move( qsfpHwConfig ) ),
        sfpHwStatus_( std::move( sfpHwStatus ) ), sfpHwConfig_( std::move( sfpHwConfig ) ),
        qsfpXcvrStatus_( std::move( qsfpXcvrStatus ) ), qsfpXcvrConfig_( std::move( qsfpXcvrConfig ) ),
        sfpXcvrStatus_( std::move( sfpXcvrStatus ) ), sfpXcvrConfig_( std::move( sfpXcvrConfig ) ) {
   if ( qsfpHwStatus_ ) vyrQsfpHwStatus_ = std::make_unique< VyrQsfpHwStatus >( qsfpHwStatus_, this );
   if ( qsfpHwConfig_ ) vyrQsfpHwConfig_ = std::make_unique< VyrQsfpHwConfig >( qsfpHwConfig_, this );
   if ( sfpHwConfig_ ) vyrSfpHwConfig_ = std::make_unique< VyrSfpHwConfig >( sfpHwConfig_, this );
   if ( sfpXcvrStatus_ ) vyrSfpXcvrStatus_ = std::make_unique< VyrSfpXcvrStatus >( sfpXcvrStatus_, this );
   handleInitialized();
}

std::unique_ptr< QsfpToSfpHardwareConverter > QsfpToSfpHardwareConverter::QsfpToSfpHardwareConverterIs(
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpHwConfig, Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpXcvrStatus,
   Vyr::Ptr< Xcvr::QsfpConfig const > qsfpXcvrConfig, Vyr::Ptr< Xcvr::SfpNewStatus const > sfpXcvrStatus,
   Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig ) {
   auto c = std::make_unique< QsfpToSfpHardwareConverter >(
      std::move( qsfpHwStatus ), std::move( qsfpHwConfig ), std::move( sfpHwStatus ), std::move( sfpHwConfig ),
      std::move( qsfpXcvrStatus ), std::move( qsfpXcvrConfig ), std::move( sfpXcvrStatus ),
      std::move( sfpXcvrConfig ) );
   c->hasNotificationActiveIs( true );
   return c;
}

QsfpToSfpHardwareConverter::~QsfpToSfpHardwareConverter() {
   for ( Vyr::NotifieeConst * r : { static_cast< Vyr::NotifieeConst * >( vyrQsfpHwStatus_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrQsfpHwConfig_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrSfpHwConfig_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrSfpXcvrStatus_.get() ) } ) {
      if ( !r ) continue;
      r->isZombieIs( true );
      r->hasNotificationActiveIs( false );
   }
   if ( vyrQsfpHwStatus_ ) vyrQsfpHwStatus_->ownerIs( nullptr );
   if ( vyrQsfpHwConfig_ ) vyrQsfpHwConfig_->ownerIs( nullptr );
   if ( vyrSfpHwConfig_ ) vyrSfpHwConfig_->ownerIs( nullptr );
   if ( vyrSfpXcvrStatus_ ) vyrSfpXcvrStatus_->ownerIs( nullptr );
}

void QsfpToSfpHardwareConverter::hasNotificationActiveIs( bool on ) {
   if ( vyrQsfpHwStatus_ ) vyrQsfpHwStatus_->hasNotificationActiveIs( on );
   if ( vyrQsfpHwConfig_ ) vyrQsfpHwConfig_->hasNotificationActiveIs( on );
   if ( vyrSfpHwConfig_ ) vyrSfpHwConfig_->hasNotificationActiveIs( on );
   if ( vyrSfpXcvrStatus_ ) vyrSfpXcvrStatus_->hasNotificationActiveIs( on );
}

std::string QsfpToSfpHardwareConverter::laneZeroIntf() const {
   return qsfpXcvrConfig_ ? qsfpXcvrConfig_->intfName( 0 ).value_or( std::string() ) : std::string();
}

void QsfpToSfpHardwareConverter::handleInitialized() {
   if ( sfpXcvrConfig_ ) sfpXcvrConfig_->intfNameIs( 0, laneZeroIntf() );
   handleSfpXcvrStatus();
   // The SFP controller sees a module in the cage for as long as the
   // adapter lives: the QSFP controller answers for presence.
   if ( sfpHwStatus_ ) sfpHwStatus_->presenceStatusIs( Hardware::Moduvar::SfpModuleAbsentStatus{ false, 0 } );
   handleQsfpHwStatus();
   handleSfpHwConfig();
}

void QsfpToSfpHardwareConverter::handleQsfpHwStatus() {
   if ( !qsfpHwStatus_ || !sfpHwStatus_ ) return;
   auto const & q = *qsfpHwStatus_;
   auto & s = *sfpHwStatus_;
   // The adapter carries the SFP's RX_LOS on the cage's interrupt line, its
   // changes counted as the cage counts the line's; there is no TX_FAULT.
   s.rxLosStatusIs( Hardware::Moduvar::SfpRxLosStatus{ !q.intL(), q.interruptStatusChanged() } );
   s.txFaultStatusIs( Hardware::Moduvar::SfpTxFaultStatus{ false, 0 } );
   // The mode the cage reports goes to both sides of the nested controller.
   s.operationalModeIs( q.operationalMode() );
   if ( sfpHwConfig_ ) sfpHwConfig_->operationalModeIs( q.operationalMode() );
   VTRACE( tr, 8, "handleQsfpHwStatus setting sfp ctrl status generationId for {} to {}", laneZeroIntf(),
           q.generationId() );
   s.generationIdIs( q.generationId() );
}

void QsfpToSfpHardwareConverter::handleSfpHwConfig() {
   if ( !sfpHwConfig_ || !qsfpHwConfig_ ) return;
   auto const & n = *sfpHwConfig_;
   auto & c = *qsfpHwConfig_;
   c.operationalModeIs( n.operationalMode() );
   // The SFP's TX_DISABLE is the cage's reset line, which a QSA28 does not
   // carry: it stays released there.
   c.resetIs( !qsa28() && n.txDisable() );
   c.lpModeIs( false );
   c.generationIdIs( n.generationId() );
   VTRACE( tr, 8, "handleSfpHwConfig increment qsfp ctrl status generationId for {} to {}", laneZeroIntf(),
           n.generationId() );
}

void QsfpToSfpHardwareConverter::handleSfpXcvrStatus() {
   if ( !sfpXcvrStatus_ || !qsfpXcvrStatus_ ) return;
   auto const & n = *sfpXcvrStatus_;
   auto & q = *qsfpXcvrStatus_;
   q.xcvrStateIs( n.xcvrState() );
   if ( n.presence() != Xcvr::XcvrPresence::xcvrPresenceUnknown ) q.presenceIs( n.presence() );
   q.presenceChangesIs( n.presenceChanges() );
   q.lastPresenceChangeIs( n.lastPresenceChange() );
   // The SFP's identification bytes as the cage's entry 1, as read: the
   // QSFP status keeps them undecoded while it holds the nested status.
   auto const * id = n.sff8472IdEepromContents();
   q.idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage00 ),
                         id ? id->bytes() : Pelin::Bytes() );
   q.xcvrStatsIs( n.xcvrStats() );
   // The SFP's one lane is the cage's lane 0.
   q.laneStatsIs( 0, n.laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ) );
   VTRACE( tr, 8, "handleSfpXcvrStatus setting qsfp status generationId for {} to {}", laneZeroIntf(),
           n.generationId() );
   // Last: a watcher of the generation finds the rest in place.
   q.generationIdIs( n.generationId() );
}

void QsfpToSfpHardwareConverter::handleQsfpHwConfigGeneration() {
   if ( qsfpHwConfig_ && sfpHwConfig_ ) sfpHwConfig_->generationIdIs( qsfpHwConfig_->generationId() );
}

void QsfpToSfpHardwareConverter::handleRemoval() {
   if ( qsfpHwStatus_ && sfpHwStatus_ && qsfpHwStatus_->modAbs() ) sfpHwStatus_->modulePresentIs( false );
}

// ---------------------------------------------------------------- adapter manager

QsfpToSfpSwizzler::QsfpToSfpSwizzler( QsfpToSfpSwizzlerHandles h ) : h_( std::move( h ) ) {
   qsa28_ = h_.qsfpXcvrStatus && h_.qsfpXcvrStatus->qsa28();
   // From the converter's first copy on, the cage's identification entry 1
   // is the SFP's.
   if ( h_.qsfpXcvrStatus ) h_.qsfpXcvrStatus->sfpAdapterHold();
   handleInitialized();
}

// Builds the nested slot in this order: the controller entities, the values
// seeded once, the interface entities, the converter, and last the SFP
// controller, which so starts on a nested view already filled.
void QsfpToSfpSwizzler::handleInitialized() {
   // The nested controller entities carry the cage's names.
   sfpHwStatusIs( h_.qsfpHwStatus ? h_.qsfpHwStatus->name() : h_.name );
   sfpHwConfigIs( h_.qsfpHwConfig ? h_.qsfpHwConfig->name() : h_.name );
   if ( h_.qsfpHwConfig ) sfpHwConfig_->generationIdIs( h_.qsfpHwConfig->generationId() );
   VTRACE( tr, 8, "handleInitialized qsfp {} gen id s: {}", h_.qsfpXcvrStatus ? h_.qsfpXcvrStatus->name() : "",
           h_.qsfpXcvrStatus ? h_.qsfpXcvrStatus->generationId() : 0u );
   if ( h_.qsfpXcvrStatus && h_.sfpXcvrStatus ) {
      h_.sfpXcvrStatus->generationIdIs( h_.qsfpXcvrStatus->generationId() );
      h_.sfpXcvrStatus->presenceIs( h_.qsfpXcvrStatus->presence() );
   }
   VTRACE( tr, 8, "handleInitialized sfp {} gen id s: {}", h_.qsfpXcvrStatus ? h_.qsfpXcvrStatus->name() : "",
           h_.sfpXcvrStatus ? h_.sfpXcvrStatus->generationId() : 0u );
   // The SFP's one lane is the cage's first: its interface is the SFP's,
   // looked up once.
   std::string const intf = laneZeroIntf();
   if ( !intf.empty() ) {
      if ( h_.ethIntfStatusDir ) {
         ethIntfStatus_ = Vyr::ptrCast< Interface::EthPhyIntfStatus const >( h_.ethIntfStatusDir->entityPtr( intf ) );
      }
      if ( h_.ethIntfConfigDir ) {
         ethIntfConfig_ = Vyr::ptrCast< Interface::EthPhyIntfConfig const >( h_.ethIntfConfigDir->entityPtr( intf ) );
      }
      if ( h_.intfXcvrStatusDir ) {
         ethIntfXcvrStatus_ = Vyr::ptrCast< Interface::EthIntfXcvrStatus >( h_.intfXcvrStatusDir->entityPtr( intf ) );
      }
   }
   // After a hitless upgrade the SFP's TX_DISABLE starts where the previous
   // agent left the cage's reset line, so the converter's first write keeps
   // it there.
   if ( h_.relluRestart && h_.qsfpHwStatus ) sfpHwConfig_->txDisableIs( h_.qsfpHwStatus->resetStatus() );
   qsfpToSfpHardwareConverterIs();
   VTRACE( tr, 1, "{} QSFP-to-SFP adapter manager (qsa28: {}, hitless: {})", name(), qsa28_, h_.relluRestart );
   sfpPlusCtrlSmIs();
}

QsfpToSfpSwizzler::~QsfpToSfpSwizzler() {
   sfpPlusCtrlSmDel();
   converter_.reset();
   if ( h_.qsfpXcvrStatus ) h_.qsfpXcvrStatus->sfpAdapterRelease();
}

Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > QsfpToSfpSwizzler::sfpHwStatusIs( std::string const & n ) {
   if ( sfpHwStatus_ && sfpHwStatus_->name() == n ) return sfpHwStatus_;
   sfpHwStatus_ = Hardware::Moduvar::sfpPlusControllerStatusFactory( n );
   sfpHwStatus_->hasNotificationActiveIs( true );
   return sfpHwStatus_;
}

Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > QsfpToSfpSwizzler::sfpHwConfigIs( std::string const & n ) {
   if ( sfpHwConfig_ && sfpHwConfig_->name() == n ) return sfpHwConfig_;
   sfpHwConfig_ = Hardware::Moduvar::sfpPlusControllerConfigFactory( n );
   sfpHwConfig_->hasNotificationActiveIs( true );
   return sfpHwConfig_;
}

Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > QsfpToSfpSwizzler::sfpHwStatusDel() {
   return std::exchange( sfpHwStatus_, nullptr );
}

Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > QsfpToSfpSwizzler::sfpHwConfigDel() {
   return std::exchange( sfpHwConfig_, nullptr );
}

QsfpToSfpHardwareConverter * QsfpToSfpSwizzler::qsfpToSfpHardwareConverterIs() {
   if ( converter_ ) return converter_.get();
   Vyr::Ptr< Xcvr::QsfpConfig const > qcfg = h_.qsfpXcvrConfig;
   converter_ = std::make_unique< QsfpToSfpHardwareConverter >( h_.qsfpHwStatus, h_.qsfpHwConfig, sfpHwStatus_,
                                                                sfpHwConfig_, h_.qsfpXcvrStatus, qcfg,
                                                                h_.sfpXcvrStatus, h_.sfpXcvrConfig );
   return converter_.get();
}

void QsfpToSfpSwizzler::qsfpToSfpHardwareConverterDel() {
   if ( !converter_ ) return;
   converter_->hasNotificationActiveIs( false );
   converter_.reset();
}

Vyr::Ptr< QsfpToSfpSwizzler > qsfpToSfpSwizzlerFactory( QsfpToSfpSwizzlerHandles h ) {
   return QsfpToSfpSwizzler::QsfpToSfpSwizzlerIs( std::move( h ) );
}

Vyr::Ptr< QsfpToSfpSwizzler > QsfpToSfpSwizzler::QsfpToSfpSwizzlerIs( QsfpToSfpSwizzlerHandles h ) {
   auto s = Vyr::make< QsfpToSfpSwizzler >( std::move( h ) );
   s->hasNotificationActiveIs( true );
   return s;
}

void QsfpToSfpSwizzler::hasNotificationActiveIs( bool on ) {
   PtrInterface::hasNotificationActiveIs( on );
   if ( converter_ ) converter_->hasNotificationActiveIs( on );
   if ( sfpPlusCtrlSm_ ) sfpPlusCtrlSm_->hasNotificationActiveIs( on );
}

std::string QsfpToSfpSwizzler::laneZeroIntf() const {
   return h_.qsfpXcvrConfig ? h_.qsfpXcvrConfig->intfName( 0 ).value_or( std::string() ) : std::string();
}

Vyr::Ptr< SfpPlusCtrlSm > QsfpToSfpSwizzler::sfpPlusCtrlSmIs() {
   if ( sfpPlusCtrlSm_ ) return sfpPlusCtrlSm_;
   SfpPlusCtrlSmHandles s;
   s.status = sfpHwStatus_;
   s.configRt = sfpHwConfig_;
   s.smbusRequest = h_.smbusRequest;
   s.clock = h_.clock;
   s.xcvrStatus = h_.sfpXcvrStatus;
   s.xcvrConfig = h_.sfpXcvrConfig;
   s.xgc = h_.xgc;
   s.relluReboot = h_.relluRestart;
   s.swizzled = true;
   s.qsa28 = qsa28_;
   s.xcvrPowerUnsupportedCause = h_.xcvrPowerUnsupportedCause;
   s.adapterStatus = h_.adapterStatus;
   s.slotType = Xcvr::XcvrType::sfpPlus;
   s.smbusUbokDesc = h_.smbusUbokDesc;
   s.ethIntfStatus = ethIntfStatus_;
   s.ethIntfConfig = ethIntfConfig_;
   s.ethIntfXcvrStatus = ethIntfXcvrStatus_;
   s.capabilitiesDir = h_.capabilitiesDir;
   s.phyAutonegStatusDir = h_.phyAutonegStatusDir;
   s.xcvrEthPhyIntfSeqStatusCbDir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( !s.xcvrStatus ) {
      VTRACE( tr, 0, "{} has no nested SFP status; no SFP controller", name() );
      return {};
   }
   sfpPlusCtrlSm_ = SfpPlusCtrlSm::SfpPlusCtrlSmIs( std::move( s ) );
   return sfpPlusCtrlSm_;
}

void QsfpToSfpSwizzler::sfpPlusCtrlSmDel() {
   if ( !sfpPlusCtrlSm_ ) return;
   // Released now, while the QSFP controller stands aside: its teardown
   // abandons what it had on the shared request.
   auto sm = std::move( sfpPlusCtrlSm_ );
   sm->hasNotificationActiveIs( false );
   sm = {};
}

} // namespace Moduvar
