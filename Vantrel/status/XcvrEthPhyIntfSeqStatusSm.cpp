#include "Vantrel/status/XcvrEthPhyIntfSeqStatusSm.h"

#include "Vantrel/adapter/QsfpToSfpSwizzler.h"
#include "Vantrel/agent/XcvrAssert.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"
#include "Vantrel/lanemgr/XcvrLaneMgr.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include <vector>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "XcvrSequenceStatusSm" );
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
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::generationId ) owner()->handleGeneration();
      else if ( attr == Attr::ethPhyIntfSeqStatus ) owner()->handleInterfaces();
   }
};

class RegistryReactor : public Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusPhyAgentSm, XcvrEthPhyIntfSeqStatusCbDir > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::generationId ) owner()->handleGeneration();
      else if ( attr == Attr::xcvrEthPhyIntfSeqStatusCb ) owner()->handleInterfaces();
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
      return;
   }
   auto const & sfp = swizzler->sfpPlusCtrlSm();
   if ( !sfp ) {
      VTRACE( tr, 1, "{} sm->qsfpToSfpSwizzler()->sfpPlusCtrlSm() is Null for intf {}", relaySig, intf );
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
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > entry, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry )
      : entry_( std::move( entry ) ), registry_( std::move( registry ) ) {
   if ( entry_ ) vyrEntry_ = std::make_unique< EntryReactor >( entry_, this );
   if ( registry_ ) vyrRegistry_ = std::make_unique< RegistryReactor >( registry_, this );
   handleInterfaces();
}

XcvrEthPhyIntfSeqStatusPhyAgentSm::~XcvrEthPhyIntfSeqStatusPhyAgentSm() {
   if ( vyrEntry_ ) vyrEntry_->isZombieIs( true );
   if ( vyrRegistry_ ) vyrRegistry_->isZombieIs( true );
   xcvrEthPhyIntfSeqStatusSmDelAll();
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > XcvrEthPhyIntfSeqStatusPhyAgentSm::XcvrEthPhyIntfSeqStatusPhyAgentSmIs(
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > entry, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry ) {
   return Vyr::make< XcvrEthPhyIntfSeqStatusPhyAgentSm >( std::move( entry ), std::move( registry ) );
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm > XcvrEthPhyIntfSeqStatusPhyAgentSm::xcvrEthPhyIntfSeqStatusSm(
   Quilo::IntfId const & id ) const {
   auto it = relays_.find( id );
   return it == relays_.end() ? Vyr::Ptr< XcvrEthPhyIntfSeqStatusSm >() : it->second;
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::xcvrEthPhyIntfSeqStatusSmDel( Quilo::IntfId const & id ) {
   auto it = relays_.find( id );
   if ( it == relays_.end() ) return;
   auto sm = std::move( it->second );
   relays_.erase( it );
   sm->hasNotificationActiveIs( false );
   sm->vyrDoZombieReactors( true );
   VTRACE( tr, 4, "handleEthPhyIntfSeqStatusPhyAgent xcvrEpssSm is deleted for intf {}", id.toString() );
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::xcvrEthPhyIntfSeqStatusSmDelAll() {
   while ( !relays_.empty() ) xcvrEthPhyIntfSeqStatusSmDel( relays_.begin()->first );
}

void XcvrEthPhyIntfSeqStatusPhyAgentSm::handleGeneration() {
   xcvrEthPhyIntfSeqStatusSmDelAll();
   handleInterfaces();
}

// A relay lives while the agent publishes the interface, the registry holds
// it (the same registration the relay was made for, not withdrawn) and the
// generations agree. Creating a relay calls its owner, who may register or
// withdraw interfaces meanwhile: such a change is taken up by another pass.
void XcvrEthPhyIntfSeqStatusPhyAgentSm::handleInterfaces() {
   if ( inSync_ ) {
      again_ = true;
      return;
   }
   inSync_ = true;
   do {
      again_ = false;
      bool const generationsAgree = entry_ && registry_ && entry_->generationId() == registry_->generationId();
      std::vector< Quilo::IntfId > gone;
      for ( auto const & [ id, sm ] : relays_ ) {
         auto status = generationsAgree ? entry_->ethPhyIntfSeqStatus( id.toString() )
                                        : Vyr::Ptr< Interface::EthPhyIntfSeqStatus >();
         auto cb = registry_ ? registry_->xcvrEthPhyIntfSeqStatusCb( id ) : Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb >();
         if ( !status || status.ptr() != sm->ethPhyIntfSeqStatus().ptr() || !cb ||
              cb.ptr() != sm->xcvrEthPhyIntfSeqStatusCb().ptr() || cb->stale() ) {
            gone.push_back( id );
         }
      }
      for ( auto const & id : gone ) xcvrEthPhyIntfSeqStatusSmDel( id );
      if ( !generationsAgree ) break;
      std::vector< std::pair< Vyr::Ptr< Interface::EthPhyIntfSeqStatus >, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > > >
         fresh;
      for ( auto const & [ name, status ] : entry_->ethPhyIntfSeqStatusMap() ) {
         if ( !status || relays_.count( status->intfId() ) ) continue;
         auto cb = registry_->xcvrEthPhyIntfSeqStatusCb( status->intfId() );
         if ( !cb || cb->stale() ) continue;
         fresh.emplace_back( status, cb );
      }
      for ( auto const & [ status, cb ] : fresh ) {
         Quilo::IntfId const id = status->intfId();
         if ( relays_.count( id ) || registry_->xcvrEthPhyIntfSeqStatusCb( id ) != cb ) {
            again_ = true;
            continue;
         }
         VTRACE( tr, 4, "handleEthPhyIntfSeqStatusPhyAgent xcvrEpssSm is created for intf {}", id.toString() );
         // Held before it attaches: attaching calls the owner.
         auto & slot = relays_[ id ];
         slot = XcvrEthPhyIntfSeqStatusSm::XcvrEthPhyIntfSeqStatusSmIs( status, this, registry_->generationId(), cb );
      }
   } while ( again_ );
   inSync_ = false;
}

namespace {
// Made by whoever mounts a PHY agent's entry: (entry, registry).
struct Registration {
   Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusPhyAgentSm > phyAgent{ "Moduvar::XcvrEthPhyIntfSeqStatusPhyAgentSm" };
   Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusSm > relay{ "Moduvar::XcvrEthPhyIntfSeqStatusSm" };
   Registration() {
      phyAgent.factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         auto entry = a.size() > 0 ? a.ptr< Interface::EthPhyIntfSeqStatusDirEntry const >( 0 )
                                   : Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const >();
         auto registry = a.size() > 1 ? a.ptr< XcvrEthPhyIntfSeqStatusCbDir >( 1 )
                                      : Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir >();
         if ( !entry || !registry ) throw Vyr::Args::ArgError( "XcvrEthPhyIntfSeqStatusPhyAgentSm: entry and registry" );
         return XcvrEthPhyIntfSeqStatusPhyAgentSm::XcvrEthPhyIntfSeqStatusPhyAgentSmIs( entry, registry );
      } );
   }
} registration;
} // namespace

} // namespace Moduvar
