#include "Vantrel/status/XcvrEthPhyIntfSeqStatusSm.h"

#include "Vantrel/adapter/QsfpToSfpSwizzler.h"
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"
#include "Vantrel/lanemgr/XcvrLaneMgr.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include <vector>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "XcvrSequenceStatusSm" );
Vyr::TraceHandle const flitlog( "Flitlog" );
constexpr char const * relaySig = "void Moduvar::XcvrEthPhyIntfSeqStatusSm::handleExtPhySignalStatus()";

class SeqStatusReactor : public Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusSm, Interface::EthPhyIntfSeqStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::extPhySignalStatus ) owner()->handleExtPhySignalStatus();
   }
};

class CbReactor : public Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusSm, XcvrEthPhyIntfSeqStatusCb > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::stale ) owner()->handleStaleState();
   }
};

class EntryReactor
      : public Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusPhyAgentSm, Interface::EthPhyIntfSeqStatusDirEntry > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::generationId ) owner()->handleGenerationId();
      else if ( attr == Attr::ethPhyIntfSeqStatus ) owner()->handleEthPhyIntfSeqStatusPhyAgent( Quilo::IntfId( key ) );
   }
};

} // namespace

// ---------------------------------------------------------------- relay
XcvrEthPhyIntfSeqStatusSm::XcvrEthPhyIntfSeqStatusSm( Vyr::Ptr< Interface::EthPhyIntfSeqStatus const > status,
                                                      XcvrEthPhyIntfSeqStatusPhyAgentSm * phyAgentSm,
                                                      Fru::GenerationId xcvrGenerationId,
                                                      Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > cb )
      : status_( std::move( status ) ),
        phyAgentSm_( phyAgentSm ),
        xcvrGenerationId_( xcvrGenerationId ),
        cb_( std::move( cb ) ) {
   if ( status_ ) vyrEthPhyIntfSeqStatus_ = std::make_unique< SeqStatusReactor >( status_, this );
   if ( cb_ ) vyrXcvrEthPhyIntfSeqStatusCb_ = std::make_unique< CbReactor >( cb_, this );
   handleInitialized();
}

XcvrEthPhyIntfSeqStatusSm::~XcvrEthPhyIntfSeqStatusSm() { vyrDoZombieReactors( true ); }

Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > XcvrEthPhyIntfSeqStatusSm::XcvrEthPhyIntfSeqStatusSmIs(
   Vyr::Ptr< Interface::EthPhyIntfSeqStatus const > status, XcvrEthPhyIntfSeqStatusPhyAgentSm * phyAgentSm,
   Fru::GenerationId xcvrGenerationId, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > cb ) {
   auto sm = Vyr::make< XcvrEthPhyIntfSeqStatusSm >( std::move( status ), phyAgentSm, xcvrGenerationId,
                                                    std::move( cb ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void XcvrEthPhyIntfSeqStatusSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrEthPhyIntfSeqStatus_ ) vyrEthPhyIntfSeqStatus_->hasNotificationActiveIs( on );
   if ( vyrXcvrEthPhyIntfSeqStatusCb_ ) vyrXcvrEthPhyIntfSeqStatusCb_->hasNotificationActiveIs( on );
}

void XcvrEthPhyIntfSeqStatusSm::vyrDoZombieReactors( bool zombie ) {
   if ( vyrEthPhyIntfSeqStatus_ ) vyrEthPhyIntfSeqStatus_->isZombieIs( zombie );
   if ( vyrXcvrEthPhyIntfSeqStatusCb_ ) vyrXcvrEthPhyIntfSeqStatusCb_->isZombieIs( zombie );
}

Quilo::IntfId XcvrEthPhyIntfSeqStatusSm::intfId() const { return status_ ? status_->intfId() : Quilo::IntfId(); }

// Attaching: the registration gets its copy, and the owner learns the value
// the PHY agent publishes now.
void XcvrEthPhyIntfSeqStatusSm::handleInitialized() {
   VTRACE( tr, 5, "handleInitialized interface: {}", intfId().toString() );
   VANTREL_ASSERT( cb_, "xcvrEthPhyIntfSeqStatusCb()" );
   cb_->ethPhyIntfSeqStatusCopyIs( intfId() );
   initialized_ = true;
   VTRACE( flitlog, 4, " XcvrEpssSm initialized: {}", intfId().toString() );
   VTRACE( tr, 4, "handleInitialized XcvrEpssSm initialized intf   {}", intfId().toString() );
   handleExtPhySignalStatus();
}

void XcvrEthPhyIntfSeqStatusSm::handleExtPhySignalStatus() {
   if ( !initialized_ ) return;
   auto const signal = status_ ? status_->extPhySignalStatus() : Interface::PhySignalStatus::phySignalStatusUnknown;
   std::string const intf = intfId().toString();
   VTRACE( tr, 4, "{} interface: {} extPhySeqStatus is changed to {}", relaySig, intf, toString( signal ) );
   VANTREL_ASSERT( cb_, "xcvrEthPhyIntfSeqStatusCb()" );
   VANTREL_ASSERT( cb_->ethPhyIntfSeqStatusCopy(), "xcvrEthPhyIntfSeqStatusCb()->ethPhyIntfSeqStatusCopy()" );
   VANTREL_ASSERT( !phyAgentSm_ || !phyAgentSm_->epssPhyAgentColl() ||
                      xcvrGenerationId_ == phyAgentSm_->epssPhyAgentColl()->generationId(),
                   "xcvrGenerationId() == sm->epssPhyAgentColl()->generationId()" );
   cb_->ethPhyIntfSeqStatusCopy()->extPhySignalStatusIs( signal );
   switch ( cb_->xcvrType() ) {
    case MultiLaneXcvrType::sff8472:
      if ( auto * sfp = dynamic_cast< SfpPlusCtrlSm * >( cb_->parentReactor() ) ) {
         sfp->handleExtPhySignalStatus();
         VTRACE( tr, 4, "{} SFP+ interface: {} calling SfpPlusCtrlSm::handleExtPhySignalStatus ", relaySig, intf );
      }
      break;
    case MultiLaneXcvrType::sff8436: deliverToQsfp( cb_->parentReactor() ); break;
    case MultiLaneXcvrType::cfp2MsaMis:
      if ( auto * cfp2 = dynamic_cast< Cfp2CtrlSm * >( cb_->parentReactor() ) ) {
         cfp2->handlePhySignalStatus( intfId() );
         VTRACE( tr, 4, "{} CFP2 interface: {} calling handlePhySignalStatus ", relaySig, intf );
      }
      break;
    case MultiLaneXcvrType::laneMgr:
      if ( auto * adapter = cb_->adapterReactor() ) {
         VTRACE( tr, 4, "{} OSFP interface with Kestrow adapter {} delegates QSFP SM to call handlePhySignalStatus",
                 relaySig, intf );
         deliverToQsfp( adapter );
      } else if ( auto * lm = dynamic_cast< Vantrel::EthIntfSm * >( cb_->parentReactor() ) ) {
         lm->handleEnabledStateLocal();
         VTRACE( tr, 4, "{} XcvrLaneMgr: {} calling handleEnabledStateLocal ", relaySig, intf );
      }
      break;
    default:
      // No owner of this kind to call here: the copy holds the value.
      VTRACE( tr, 5, "{} interface: {} owner kind {} not called", relaySig, intf, toString( cb_->xcvrType() ) );
      break;
   }
}

// A QSFP controller is called with the interface; behind a QSFP-to-SFP
// adapter only lane 0 carries the SFP module, whose own controller (held by
// the adapter manager) is called instead.
void XcvrEthPhyIntfSeqStatusSm::deliverToQsfp( Vyr::PtrInterface * owner ) {
   auto * qsfp = dynamic_cast< QsfpPlusCtrlSm * >( owner );
   if ( !qsfp ) return;
   std::string const intf = intfId().toString();
   auto const & st = qsfp->handles().xcvrStatus;
   if ( !st || !st->adapterPresent() ) {
      qsfp->handlePhySignalStatus( intfId() );
      VTRACE( tr, 4, "{} QSFP interface: {} calling handlePhySignalStatus ", relaySig, intf );
      return;
   }
   auto const lane = qsfp->qsfpLane( intf );
   if ( lane && *lane != 0 ) {
      VTRACE( tr, 4, "{} QSFP interface w/QSA adapter {} not a lane0; operation ignored ", relaySig, intf );
      return;
   }
   VTRACE( tr, 4, "{} QSFP interface w/QSA adapter {} calling handlePhySignalStatus of SFP+ ", relaySig, intf );
   auto const & swizzler = qsfp->qsfpToSfpSwizzler();
   if ( !swizzler ) {
      VTRACE( tr, 0, "{} sm->qsfpToSfpSwizzler is Null for intf {}", relaySig, intf );
      VTRACE( flitlog, 4, " sm->qsfpToSfpSwizzler() is Null: {}", intf );
      return;
   }
   auto const & sfp = swizzler->sfpPlusCtrlSm();
   if ( !sfp ) {
      VTRACE( tr, 1, "{} sm->qsfpToSfpSwizzler()->sfpPlusCtrlSm() is Null for intf {}", relaySig, intf );
      VTRACE( flitlog, 4, " sm->qsfpToSfpSwizzler()->sfpPlusCtrlSm() is Null: {}", intf );
      return;
   }
   sfp->handleExtPhySignalStatus();
}

void XcvrEthPhyIntfSeqStatusSm::handleStaleState() {
   VANTREL_ASSERT( cb_, "xcvrEthPhyIntfSeqStatusCb()" );
   if ( cb_->stale() && initialized_ ) {
      VTRACE( tr, 4, "void Moduvar::XcvrEthPhyIntfSeqStatusSm::handleStaleState() interface: {} set initialized "
                     "flag to False ",
              intfId().toString() );
      initialized_ = false;
   }
}

// ---------------------------------------------------------------- PHY agent
XcvrEthPhyIntfSeqStatusPhyAgentSm::XcvrEthPhyIntfSeqStatusPhyAgentSm(
   std::string name, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry,
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > entry )
      : name_( std::move( name ) ), registry_( std::move( registry ) ), entry_( std::move( entry ) ) {
   if ( entry_ ) vyrEpssPhyAgentColl_ = std::make_unique< EntryReactor >( entry_, this );
   initialized_ = true;
   handleEthPhyIntfSeqStatusPhyAgent();
}

XcvrEthPhyIntfSeqStatusPhyAgentSm::~XcvrEthPhyIntfSeqStatusPhyAgentSm() {
   vyrDoZombieReactors( true );
   xcvrEthPhyIntfSeqStatusSmDelAll();
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > XcvrEthPhyIntfSeqStatusPhyAgentSm::XcvrEthPhyIntfSeqStatusPhyAgentSmIs(
   std::string name, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry,
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > entry ) {
   auto sm = Vyr::make< XcvrEthPhyIntfSeqStatusPhyAgentSm >( std::move( name ), std::move( registry ),
                                                            std::move( entry ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrEpssPhyAgentColl_ ) vyrEpssPhyAgentColl_->hasNotificationActiveIs( on );
   for ( auto & [ id, sm ] : relays_ ) sm->hasNotificationActiveIs( on );
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::vyrDoZombieReactors( bool zombie ) {
   if ( vyrEpssPhyAgentColl_ ) vyrEpssPhyAgentColl_->isZombieIs( zombie );
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > XcvrEthPhyIntfSeqStatusPhyAgentSm::xcvrEthPhyIntfSeqStatusSm(
   Quilo::IntfId const & id ) const {
   auto it = relays_.find( id );
   return it == relays_.end() ? Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm >() : it->second;
}

bool XcvrEthPhyIntfSeqStatusPhyAgentSm::isIntf( Quilo::IntfId const & id ) const {
   return entry_ && entry_->ethPhyIntfSeqStatus( id.toString() );
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::xcvrEthPhyIntfSeqStatusSmDel( Quilo::IntfId const & id ) {
   auto it = relays_.find( id );
   if ( it == relays_.end() ) return;
   auto sm = std::move( it->second );
   relays_.erase( it );
   sm->hasNotificationActiveIs( false );
   sm->vyrDoZombieReactors( true );
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::xcvrEthPhyIntfSeqStatusSmDelAll() {
   while ( !relays_.empty() ) xcvrEthPhyIntfSeqStatusSmDel( relays_.begin()->first );
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::handleEthPhyIntfSeqStatusPhyAgent() {
   VTRACE( tr, 5, "handleEthPhyIntfSeqStatusPhyAgent" );
   if ( !initialized_ || !entry_ ) return;
   std::vector< Quilo::IntfId > ids;
   for ( auto const & [ n, st ] : entry_->ethPhyIntfSeqStatusMap() ) {
      if ( st ) ids.push_back( st->intfId() );
   }
   for ( auto const & id : ids ) handleEthPhyIntfSeqStatusPhyAgent( id );
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::handleEthPhyIntfSeqStatusPhyAgent( Quilo::IntfId const & id ) {
   if ( !initialized_ ) return;
   pending_.push_back( id );
   if ( busy_ ) return;
   busy_ = true;
   while ( !pending_.empty() ) {
      Quilo::IntfId const next = pending_.front();
      pending_.erase( pending_.begin() );
      doOneInterface( next );
   }
   busy_ = false;
}

// A relay exists while the agent publishes the interface, the registry holds
// a registration of it that is not withdrawn, and the generations agree; a
// relay made for another status or registration (the interface registered
// anew, by another owner) goes and a new one is made.
void XcvrEthPhyIntfSeqStatusPhyAgentSm::doOneInterface( Quilo::IntfId const & id ) {
   std::string const intf = id.toString();
   auto const status = entry_ ? entry_->ethPhyIntfSeqStatus( intf ) : Vyr::Ptr< Interface::EthPhyIntfSeqStatus >();
   auto const cb = registry_ ? registry_->xcvrEthPhyIntfSeqStatusCb( id ) : Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb >();
   bool const serve = status && cb && !cb->stale() && entry_->generationId() == registry_->generationId();
   auto const relay = xcvrEthPhyIntfSeqStatusSm( id );
   if ( relay && ( !serve || relay->ethPhyIntfSeqStatus().ptr() != status.ptr() ||
                   relay->xcvrEthPhyIntfSeqStatusCb().ptr() != cb.ptr() ) ) {
      VTRACE( tr, 4, "handleEthPhyIntfSeqStatusPhyAgent xcvrEpssSm {} is deleted {}", name_, intf );
      VTRACE( flitlog, 4, "XcvrEpssSm is deleted for intf {}", intf );
      xcvrEthPhyIntfSeqStatusSmDel( id );
      if ( !serve ) return;
   } else if ( relay ) {
      VTRACE( tr, 4, "handleEthPhyIntfSeqStatusPhyAgent warning: xcvrEpssSm already exists for intf {}", intf );
      return;
   }
   if ( !serve ) {
      VTRACE( tr, 4, "handleEthPhyIntfSeqStatusPhyAgent xcvrEpssSm {} initialization deferred{}", name_, intf );
      VTRACE( flitlog, 4, "XcvrEpssSm initialization deferred for intf {}", intf );
      return;
   }
   // Attaching calls the owner: what it changes meanwhile waits (busy_).
   auto sm = XcvrEthPhyIntfSeqStatusSm::XcvrEthPhyIntfSeqStatusSmIs( status, this, registry_->generationId(), cb );
   relays_[ id ] = sm;
   VTRACE( tr, 4, "handleEthPhyIntfSeqStatusPhyAgent xcvrEpssSm is created for intf {}", intf );
   VTRACE( flitlog, 4, "XcvrEpssSm is added intf {}", intf );
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::handleGenerationId() {
   VTRACE( tr, 5, "handleGenerationId" );
   if ( !initialized_ || !entry_ ) return;
   if ( registry_ && entry_->generationId() == registry_->generationId() ) {
      VTRACE( tr, 4, "handleGenerationId generation Id match; rescan PhyAgent collection " );
      handleEthPhyIntfSeqStatusPhyAgent();
      return;
   }
   std::vector< Quilo::IntfId > ids;
   for ( auto const & [ n, st ] : entry_->ethPhyIntfSeqStatusMap() ) {
      if ( st ) ids.push_back( st->intfId() );
   }
   for ( auto const & id : ids ) {
      VTRACE( tr, 4, "handleGenerationId {} deleted {}", name_, id.toString() );
      xcvrEthPhyIntfSeqStatusSmDel( id );
   }
}

} // namespace Moduvar
