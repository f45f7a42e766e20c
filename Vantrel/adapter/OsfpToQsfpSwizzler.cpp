#include "Vantrel/adapter/OsfpToQsfpSwizzler.h"

#include <set>

#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "ModuvarSm" );

// What the cage carries is what the nested QSFP controller runs: the QSFP
// module itself, or the SFP behind a QSFP-to-SFP adapter in its place, which
// that controller hands to an SFP controller of its own and publishes in its
// nested SFP status. The slot's status names that one as in use, as the
// status of a QSFP cage does, so that the slot is seen (and counted warm) by
// the module actually in service.
void followStatusInUse( Xcvr::CmisStatus & c, Vyr::Ptr< Xcvr::QsfpNewStatus const > const & qsfp ) {
   auto const & n = *qsfp;
   auto const & nested = n.statusInUse();
   if ( n.typeInUse() == Xcvr::XcvrType::sfpPlus && nested ) {
      c.typeInUseIs( Xcvr::XcvrType::sfpPlus );
      c.statusInUseIs( nested );
   } else {
      c.typeInUseIs( Xcvr::XcvrType::qsfpPlus );
      // The converter only reads the nested status; the slot's status
      // holds it as any status in use.
      c.statusInUseIs( Vyr::Ptr< Xcvr::QsfpNewStatus >( const_cast< Xcvr::QsfpNewStatus * >( qsfp.ptr() ) ) );
   }
}
} // namespace

// ---------------------------------------------------------------- reactors

class OsfpToQsfpHardwareConverter::VyrOsfpHwStatus
      : public Vantrel::AgentReactor< OsfpToQsfpHardwareConverter, CmisHwAgnosticControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::operationalMode || attr == Attr::interrupt || attr == Attr::interruptStatusChanged ||
           attr == Attr::resetStatus || attr == Attr::reset || attr == Attr::lowPowerStatus ) {
         owner()->handleOsfpHwStatus();
      }
   }
};

class OsfpToQsfpHardwareConverter::VyrQsfpHwConfig
      : public Vantrel::AgentReactor< OsfpToQsfpHardwareConverter, Hardware::Moduvar::QsfpPlusControllerConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::reset || attr == Attr::lpMode || attr == Attr::operationalMode ) {
         owner()->handleQsfpHwConfig();
      }
   }
};

class OsfpToQsfpHardwareConverter::VyrQsfpXcvrStatus
      : public Vantrel::AgentReactor< OsfpToQsfpHardwareConverter, Xcvr::QsfpNewStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence || attr == Attr::generationId || attr == Attr::xcvrStats ||
           attr == Attr::xcvrState || attr == Attr::vendorInfo || attr == Attr::mediaType ||
           attr == Attr::mediaTypeCode || attr == Attr::laneStats ) {
         owner()->handleQsfpXcvrStatus();
      }
      // What the nested controller runs in the cage (the SFP behind a
      // QSFP-to-SFP adapter) is the slot's too.
      if ( attr == Attr::typeInUse || attr == Attr::statusInUse ) owner()->handleQsfpXcvrStatus();
   }
};

class OsfpToQsfpHardwareConverter::VyrLineSystemStatus
      : public Vantrel::AgentReactor< OsfpToQsfpHardwareConverter, LineSystem::LineSystemStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::boosterState || attr == Attr::preAmpState ) owner()->handleLineSystemStatus();
   }
};

// ---------------------------------------------------------------- converter

OsfpToQsfpHardwareConverter::OsfpToQsfpHardwareConverter(
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > osfpHwStatus,
   Vyr::Ptr< CmisHwAgnosticControllerConfig > osfpHwConfig,
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > qsfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig, Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus,
   Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig, Vyr::Ptr< Xcvr::QsfpNewStatus const > qsfpXcvrStatus,
   Vyr::Ptr< Xcvr::QsfpConfig > qsfpXcvrConfig )
      : osfpHwStatus_( std::move( osfpHwStatus ) ), osfpHwConfig_( std::move( osfpHwConfig ) ),
        qsfpHwStatus_( std::move( qsfpHwStatus ) ), qsfpHwConfig_( std::move( qsfpHwConfig ) ),
        cmisXcvrStatus_( std::move( cmisXcvrStatus ) ), cmisXcvrConfig_( std::move( cmisXcvrConfig ) ),
        qsfpXcvrStatus_( std::move( qsfpXcvrStatus ) ), qsfpXcvrConfig_( std::move( qsfpXcvrConfig ) ) {
   if ( osfpHwStatus_ ) {
      name_ = osfpHwStatus_->name();
      vyrOsfpHwStatus_ = std::make_unique< VyrOsfpHwStatus >( osfpHwStatus_, this );
   }
   if ( qsfpHwConfig_ ) vyrQsfpHwConfig_ = std::make_unique< VyrQsfpHwConfig >( qsfpHwConfig_, this );
   if ( qsfpXcvrStatus_ ) vyrQsfpXcvrStatus_ = std::make_unique< VyrQsfpXcvrStatus >( qsfpXcvrStatus_, this );
   handleInitialized();
}

OsfpToQsfpHardwareConverter::~OsfpToQsfpHardwareConverter() {
   vyrDoZombieReactors( true );
   if ( vyrOsfpHwStatus_ ) vyrOsfpHwStatus_->ownerIs( nullptr );
   if ( vyrQsfpHwConfig_ ) vyrQsfpHwConfig_->ownerIs( nullptr );
   if ( vyrQsfpXcvrStatus_ ) vyrQsfpXcvrStatus_->ownerIs( nullptr );
   if ( vyrLineSystemStatus_ ) vyrLineSystemStatus_->ownerIs( nullptr );
}

void OsfpToQsfpHardwareConverter::hasNotificationActiveIs( bool on ) {
   PtrInterface::hasNotificationActiveIs( on );
   if ( vyrOsfpHwStatus_ ) vyrOsfpHwStatus_->hasNotificationActiveIs( on );
   if ( vyrQsfpHwConfig_ ) vyrQsfpHwConfig_->hasNotificationActiveIs( on );
   if ( vyrQsfpXcvrStatus_ ) vyrQsfpXcvrStatus_->hasNotificationActiveIs( on );
   if ( vyrLineSystemStatus_ ) vyrLineSystemStatus_->hasNotificationActiveIs( on );
}

void OsfpToQsfpHardwareConverter::lineSystemStatusIs( Vyr::Ptr< LineSystem::LineSystemStatus const > const & s ) {
   if ( s == lineSystemStatus_ ) return;
   if ( !s ) {
      lineSystemStatusDel();
      return;
   }
   if ( vyrLineSystemStatus_ ) vyrLineSystemStatus_->ownerIs( nullptr );
   lineSystemStatus_ = s;
   vyrLineSystemStatus_ = std::make_unique< VyrLineSystemStatus >( s, this );
   vyrLineSystemStatus_->hasNotificationActiveIs( hasNotificationActive() );
   handleLineSystemStatus();
}

void OsfpToQsfpHardwareConverter::lineSystemStatusDel() {
   if ( vyrLineSystemStatus_ ) {
      vyrLineSystemStatus_->isZombieIs( true );
      vyrLineSystemStatus_->hasNotificationActiveIs( false );
      vyrLineSystemStatus_->ownerIs( nullptr );
   }
   vyrLineSystemStatus_.reset();
   lineSystemStatus_ = nullptr;
}

// A line-system module's amplifier stages show as the data-path states of
// the slot's first two lanes.
void OsfpToQsfpHardwareConverter::handleLineSystemStatus() {
   if ( !lineSystemStatus_ || !cmisXcvrStatus_ ) return;
   cmisXcvrStatus_->dataPathStateIs( 0, lineSystemStatus_->boosterState() );
   cmisXcvrStatus_->dataPathStateIs( 1, lineSystemStatus_->preAmpState() );
   VTRACE( tr, 8, "{}: copied QSFP LineSystemStatus to parent CMIS status", name_ );
}

void OsfpToQsfpHardwareConverter::vyrDoZombieReactors( bool z ) {
   if ( !z ) return;
   for ( Vyr::NotifieeConst * r : { static_cast< Vyr::NotifieeConst * >( vyrOsfpHwStatus_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrQsfpHwConfig_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrQsfpXcvrStatus_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrLineSystemStatus_.get() ) } ) {
      if ( !r ) continue;
      r->isZombieIs( true );
      r->hasNotificationActiveIs( false );
   }
}

std::string OsfpToQsfpHardwareConverter::laneZeroIntf() const {
   return cmisXcvrConfig_ ? cmisXcvrConfig_->intfName( 0 ).value_or( std::string() ) : std::string();
}

void OsfpToQsfpHardwareConverter::handleInitialized() {
   CmisSmTrace t( "void OsfpToQsfpHardwareConverter::handleInitialized()", name_, 5 );
   // A CMIS configuration names an interface on every lane it uses; a QSFP
   // configuration names it once, on its first lane, as the QSFP controller
   // keeps one reactor per interface.
   if ( cmisXcvrConfig_ && qsfpXcvrConfig_ ) {
      std::set< std::string > named;
      for ( auto const & [ lane, intf ] : cmisXcvrConfig_->intfNameMap() ) {
         if ( lane < numQsfpLanes && named.insert( intf ).second ) qsfpXcvrConfig_->intfNameIs( lane, intf );
      }
   }
   handleQsfpXcvrStatus();
   // The nested controller always sees a module: the CMIS controller
   // answers for the cage's presence.
   if ( qsfpHwStatus_ ) qsfpHwStatus_->modAbsIs( false );
   handleOsfpHwStatus();
   handleQsfpHwConfig();
}

void OsfpToQsfpHardwareConverter::handleOsfpHwStatus() {
   if ( !osfpHwStatus_ || !qsfpHwStatus_ || !qsfpHwConfig_ ) return;
   auto const & o = *osfpHwStatus_;
   auto & q = *qsfpHwStatus_;
   q.operationalModeIs( o.operationalMode() );
   q.intLIs( !o.interrupt() );
   q.interruptStatusChangedIs( o.interruptStatusChanged() );
   q.resetStatusIs( o.resetStatus() );
   q.resetIs( o.reset() );
   q.lowPowerStatusIs( o.lowPowerStatus() );
   qsfpHwConfig_->operationalModeIs( o.operationalMode() );
   VTRACE( tr, 8, "void OsfpToQsfpHardwareConverter::handleOsfpHwStatus() Updating QSFP Ctrl status object for "
           "{} to , Operational Mode: {}, Interrupt: {}, Interrupt Status Changed: {}, Reset: {}, Reset Status: {}",
           laneZeroIntf(), unsigned( o.operationalMode() ), o.interrupt(), o.interruptStatusChanged(), o.reset(),
           o.resetStatus() );
}

void OsfpToQsfpHardwareConverter::handleQsfpHwConfig() {
   if ( !qsfpHwConfig_ || !osfpHwConfig_ ) return;
   auto const & q = *qsfpHwConfig_;
   osfpHwConfig_->operationalModeIs( q.operationalMode() );
   osfpHwConfig_->resetIs( q.reset() );
   osfpHwConfig_->lowPowerIs( q.lpMode() );
   VTRACE( tr, 8, "void OsfpToQsfpHardwareConverter::handleQsfpHwConfig() Issuing configuration change for {} to  "
           "Operational Mode: {} Reset: {} Low Power: {}", laneZeroIntf(), unsigned( q.operationalMode() ),
           q.reset(), q.lpMode() );
}

// What the slot's status says of the module is the nested module's, with
// nothing left of what the slot held before: its identity, its capabilities
// as the QSFP status holds them (its lane count: no tunable laser, no
// programmable output power) and its media type, as detected (the number
// the QSFP media-type detector gives it) and as in use.
void OsfpToQsfpHardwareConverter::copyIdpromContents() {
   auto const & n = *qsfpXcvrStatus_;
   auto & c = *cmisXcvrStatus_;
   c.vendorInfoIs( n.vendorInfo() );
   c.capabilitiesIs( n.capabilities() );
   c.detectedMediaTypeIs( n.mediaTypeCode() );
   c.mediaTypeIs( n.mediaType() );
}

void OsfpToQsfpHardwareConverter::handleQsfpXcvrStatus() {
   if ( !cmisXcvrStatus_ || !qsfpXcvrStatus_ ) return;
   // Being taken apart: the nested status no longer speaks for the slot.
   if ( cmisXcvrStatus_->qsfpSwizzleRemovalPending() ) return;
   auto const & n = *qsfpXcvrStatus_;
   auto & c = *cmisXcvrStatus_;
   c.xcvrStateIs( n.xcvrState() );
   c.xcvrStatsIs( n.xcvrStats() );
   for ( std::uint8_t lane = 0; lane < numQsfpLanes; ++lane ) {
      c.laneStatsIs( lane, n.laneStats( lane ).value_or( Xcvr::LaneEventStats{} ) );
   }
   copyIdpromContents();
   if ( n.presence() != Xcvr::XcvrPresence::xcvrPresenceUnknown ) c.presenceIs( n.presence() );
   c.presenceChangesIs( n.presenceChanges() );
   c.lastPresenceChangeIs( n.lastPresenceChange() );
   followStatusInUse( c, qsfpXcvrStatus_ );
   VTRACE( tr, 8, "handleQsfpXcvrStatus setting qsfp status generationId for {} to {}", laneZeroIntf(),
           n.generationId() );
   c.generationIdIs( n.generationId() );
}

// ---------------------------------------------------------------- swizzler

OsfpToQsfpSwizzler::OsfpToQsfpSwizzler( OsfpToQsfpSwizzlerHandles h )
      : h_( std::move( h ) ), clock_( Vyr::activityManager().clock ) {
   handleInitialized();
}

OsfpToQsfpSwizzler::~OsfpToQsfpSwizzler() {
   handleDel();
   qsfpHwStatusDel();
   qsfpHwConfigDel();
   osfpToQsfpHardwareConverterDel();
   qsfpPlusCtrlSmDel();
}

Vyr::Ptr< OsfpToQsfpSwizzler > OsfpToQsfpSwizzler::OsfpToQsfpSwizzlerIs( OsfpToQsfpSwizzlerHandles h ) {
   auto s = Vyr::make< OsfpToQsfpSwizzler >( std::move( h ) );
   s->hasNotificationActiveIs( true );
   return s;
}

Vyr::Ptr< OsfpToQsfpSwizzler > osfpToQsfpSwizzlerFactory( OsfpToQsfpSwizzlerHandles h ) {
   return OsfpToQsfpSwizzler::OsfpToQsfpSwizzlerIs( std::move( h ) );
}

void OsfpToQsfpSwizzler::hasNotificationActiveIs( bool on ) {
   PtrInterface::hasNotificationActiveIs( on );
   if ( converter_ ) converter_->hasNotificationActiveIs( on );
   if ( qsfpPlusCtrlSm_ ) qsfpPlusCtrlSm_->hasNotificationActiveIs( on );
}

bool OsfpToQsfpSwizzler::relluReloadUnderway() const {
   return h_.xcvrAgentRelluReloadStatus && h_.xcvrAgentRelluReloadStatus->relluReloadUnderway();
}

void OsfpToQsfpSwizzler::handleInitialized() {
   VTRACE( tr, 1, "{} starting OsfpToQsfpSwizzler, relluReload: {}", name(), relluReloadUnderway() );
   qsfpHwStatusIs( h_.osfpHwStatus ? h_.osfpHwStatus->name() : name() );
   qsfpHwConfigIs( h_.osfpHwConfigRt ? h_.osfpHwConfigRt->name() : name() );
   // The cage's links on the module's lanes, each under its lane: the nested
   // controller publishes the status of these interfaces (it takes their
   // lanes from the nested transceiver configuration).
   if ( h_.osfpHwConfig ) {
      for ( auto const & [ lane, intf ] : h_.osfpHwConfig->linkMap() ) {
         if ( lane < numQsfpLanes ) qsfpHwConfig_->linkIs( lane, intf );
      }
   }
   // What the cage may feed the module.
   if ( h_.osfpHwConfig ) {
      qsfpHwConfig_->maxPowerMilliwattsIs( h_.osfpHwConfig->maxPowerMilliwatts() );
      qsfpHwConfig_->generationIdIs( h_.osfpHwConfig->generationId() );
   }
   auto & cmis = *h_.cmisXcvrStatus;
   VTRACE( tr, 8, "void Moduvar::OsfpToQsfpSwizzler::handleInitialized() osfp {} gen id s: {}", cmis.name(),
           cmis.generationId() );
   h_.qsfpXcvrStatus->generationIdIs( cmis.generationId() );
   h_.qsfpXcvrStatus->presenceIs( cmis.presence() );
   VTRACE( tr, 8, "void Moduvar::OsfpToQsfpSwizzler::handleInitialized() qsfp {} gen id s: {}", cmis.name(),
           h_.qsfpXcvrStatus->generationId() );
   if ( relluReloadUnderway() && h_.osfpHwStatus ) {
      // Taken over running: the converter, made next, writes back the pin
      // levels the module already has.
      VTRACE( tr, 1, "{} starting OsfpToQsfpSwizzler in relluReload mode, reset: {}, lowPower: {}", name(),
              h_.osfpHwStatus->resetStatus(), h_.osfpHwStatus->lowPowerStatus() );
      qsfpHwConfig_->resetIs( h_.osfpHwStatus->resetStatus() );
      qsfpHwConfig_->lpModeIs( h_.osfpHwStatus->lowPowerStatus() );
   }
   // The slot's status speaks for the QSFP module now (or, through the
   // converter, for the SFP its adapter carries).
   cmis.typeInUseIs( Xcvr::XcvrType::qsfpPlus );
   cmis.statusInUseIs( h_.qsfpXcvrStatus );
   osfpToQsfpHardwareConverterIs();
   qsfpPlusCtrlSmIs( qsfpHwStatus_ );
   // The nested controller's port in the line-system status directory
   // (made when missing) shows the amplifier stages.
   if ( converter_ && qsfpPlusCtrlSm_ ) converter_->lineSystemStatusIs( qsfpPlusCtrlSm_->lineSystemStatus() );
}

Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > OsfpToQsfpSwizzler::qsfpHwStatusIs( std::string const & n ) {
   if ( qsfpHwStatus_ && qsfpHwStatus_->name() == n ) return qsfpHwStatus_;
   qsfpHwStatus_ = Vyr::make< Hardware::Moduvar::QsfpPlusControllerStatus >( n );
   qsfpHwStatus_->hasNotificationActiveIs( true );
   return qsfpHwStatus_;
}

Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > OsfpToQsfpSwizzler::qsfpHwConfigIs( std::string const & n ) {
   if ( qsfpHwConfig_ && qsfpHwConfig_->name() == n ) return qsfpHwConfig_;
   qsfpHwConfig_ = Vyr::make< Hardware::Moduvar::QsfpPlusControllerConfig >( n );
   qsfpHwConfig_->hasNotificationActiveIs( true );
   qsfpHwConfig_->ubokDescIs( h_.ubokDesc );
   return qsfpHwConfig_;
}

Vyr::Ptr< OsfpToQsfpHardwareConverter > OsfpToQsfpHardwareConverter::OsfpToQsfpHardwareConverterIs(
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > osfpHwStatus, Vyr::Ptr< CmisHwAgnosticControllerConfig > osfpHwConfig,
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > qsfpHwStatus,
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpHwConfig, Vyr::Ptr< Xcvr::CmisStatus > cmisXcvrStatus,
   Vyr::Ptr< Xcvr::CmisConfig const > cmisXcvrConfig, Vyr::Ptr< Xcvr::QsfpNewStatus const > qsfpXcvrStatus,
   Vyr::Ptr< Xcvr::QsfpConfig > qsfpXcvrConfig ) {
   auto c = Vyr::make< OsfpToQsfpHardwareConverter >( std::move( osfpHwStatus ), std::move( osfpHwConfig ),
                                                      std::move( qsfpHwStatus ), std::move( qsfpHwConfig ),
                                                      std::move( cmisXcvrStatus ), std::move( cmisXcvrConfig ),
                                                      std::move( qsfpXcvrStatus ), std::move( qsfpXcvrConfig ) );
   c->hasNotificationActiveIs( true );
   return c;
}

Vyr::Ptr< OsfpToQsfpHardwareConverter > OsfpToQsfpSwizzler::osfpToQsfpHardwareConverterIs() {
   if ( converter_ ) return converter_;
   converter_ = OsfpToQsfpHardwareConverter::OsfpToQsfpHardwareConverterIs(
      h_.osfpHwStatus, h_.osfpHwConfigRt, qsfpHwStatus_, qsfpHwConfig_, h_.cmisXcvrStatus, h_.cmisXcvrConfig,
      h_.qsfpXcvrStatus, h_.qsfpXcvrConfig );
   return converter_;
}

Vyr::Ptr< QsfpPlusCtrlSm > OsfpToQsfpSwizzler::qsfpPlusCtrlSmIs(
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > const & status ) {
   if ( qsfpPlusCtrlSm_ ) return qsfpPlusCtrlSm_;
   QsfpPlusCtrlSmHandles q;
   q.status = status;
   q.config = qsfpHwConfig_;
   q.configRt = qsfpHwConfig_;
   q.smbusRequest = h_.smbusRequest;
   q.clock = clock_;
   q.xcvrStatus = h_.qsfpXcvrStatus;
   q.xcvrConfig = h_.qsfpXcvrConfig;
   qsfpSharedHandlesIs( q, h_ );
   q.domFallbackThresholdDir = h_.domFallbackThresholdDir;
   q.adapterStatus = h_.adapterStatus;
   q.sliceModelName = h_.sliceModelName;
   q.xcvrSlotType = h_.cmisXcvrStatus ? h_.cmisXcvrStatus->xcvrType() : Xcvr::XcvrType::unknown;
   qsfpPlusCtrlSm_ = QsfpPlusCtrlSm::QsfpPlusCtrlSmIs( std::move( q ) );
   qsfpPlusCtrlSm_->hasNotificationActiveIs( true );
   return qsfpPlusCtrlSm_;
}

Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus > OsfpToQsfpSwizzler::qsfpHwStatusDel() {
   return std::exchange( qsfpHwStatus_, nullptr );
}

Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > OsfpToQsfpSwizzler::qsfpHwConfigDel() {
   return std::exchange( qsfpHwConfig_, nullptr );
}

Vyr::Ptr< OsfpToQsfpHardwareConverter > OsfpToQsfpSwizzler::osfpToQsfpHardwareConverterDel() {
   auto c = std::exchange( converter_, nullptr );
   if ( c ) c->hasNotificationActiveIs( false );
   return c;
}

Vyr::Ptr< QsfpPlusCtrlSm > OsfpToQsfpSwizzler::qsfpPlusCtrlSmDel() {
   auto sm = std::exchange( qsfpPlusCtrlSm_, nullptr );
   if ( !sm ) return sm;
   sm->hasNotificationActiveIs( false );
   // This may run inside one of the controller's own callbacks (its module
   // going): it is freed once that has returned.
   Vyr::deferredRelease( sm );
   return sm;
}

void OsfpToQsfpSwizzler::handleDel() {
   auto & cmis = *h_.cmisXcvrStatus;
   VTRACE( tr, 8, "void Moduvar::OsfpToQsfpSwizzler::handleDel() {}", cmis.name() );
   // The nested controller's interfaces stop receiving the PHY sequence
   // status; the registrations themselves are their owners'.
   if ( qsfpPlusCtrlSm_ && h_.xcvrEthPhyIntfSeqStatusCbDir && h_.qsfpXcvrConfig ) {
      for ( auto const & [ lane, intf ] : h_.qsfpXcvrConfig->intfNameMap() ) {
         auto cb = h_.xcvrEthPhyIntfSeqStatusCbDir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( intf ) );
         if ( cb && cb->adapterReactor() ) cb->adapterReactorIs( nullptr );
      }
   }
   // The nested view ends with the module it carries: the swizzler operation
   // says the cage no longer holds it in service (gone, or lent to
   // diagnostics) before it lets the adapter go. An adapter let go with its
   // controller, the module still in service (the agent going down for a
   // restart, the slot's machines replaced), leaves the slot's status as the
   // module has it: the next controller takes the module over from there,
   // as it would after the agent's process ended.
   if ( cmis.adapterPresent() ) {
      VTRACE( tr, 1, "{} OsfpToQsfpSwizzler let go with its module in service; status kept", cmis.name() );
      return;
   }
   cmis.qsfpSwizzleRemovalPendingIs( true );
   if ( auto const & q = cmis.qsfpStatus() ) {
      q->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      q->adapterPresentIs( false );
   }
   // In use was the nested QSFP status or the SFP status nested in it.
   if ( cmis.statusInUse() ) cmis.statusInUseIs( nullptr );
   cmis.typeInUseIs( cmis.xcvrType() );
   cmis.qsfpStatusDel();
   cmis.qsfpConfigDel();
}

} // namespace Moduvar
