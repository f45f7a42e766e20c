#include "Vantrel/phy/SfpOpReactorSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

namespace {
using Model = Xcvr::XcvrBaseTProgrammingModel;
using PhyState = Xcvr::XcvrBaseTProgramState;

// From outside the agent: refused with a trace when the operation cannot
// start, never asserted.
template< class Check, class Run >
bool checkedCall( SfpOpReactorSm & r, char const * op, Check check, Run run ) {
   std::string const why = check();
   if ( !why.empty() ) {
      VTRACE( sfpPhyTrace(), 0, "SfpOpReactorSm::{} {} refused: {}", op, r.name(), why );
      return false;
   }
   run();
   return true;
}

Vyr::TypeRegistrar< SfpOpReactorSm > regReactor( "Moduvar::SfpOpReactorSm" );
[[maybe_unused]] bool const regReactorOps =
   ( regReactor
        .factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
           if ( a.size() != 6 ) throw Vyr::Args::ArgError( "SfpOpReactorSm takes six arguments" );
           auto const model = a.integer( 2 );
           if ( model < 0 || model > 3 ) throw Vyr::Args::ArgError( "programming model out of range" );
           return SfpOpReactorSm::SfpOpReactorSmIs(
              a.str( 0 ), a.ptr< SfpOpReactorCallback >( 1 ), static_cast< Model >( model ),
              a.ptr< SmbusUbok::UbokDesc >( 3 ), a.ptr< Hardware::Moduvar::SfpPlusControllerConfig >( 4 ),
              a.number( 5 ) );
        } )
        .op( "doReadPhy",
             []( SfpOpReactorSm & r, Vyr::Args const & ) {
                return checkedCall(
                   r, "doReadPhy", [ & ] { return r.readPhyRefusal(); }, [ & ] { r.doReadPhy(); } );
             } )
        .op( "doProgramPhy", Vyr::Signature{ Vyr::param< std::int64_t >( "target" ) },
             []( SfpOpReactorSm & r, Vyr::Args const & a ) {
                auto const t = a.integer( 0 );
                auto const target = t < 0 || t > 255 ? PhyState::notProgrammed : static_cast< PhyState >( t );
                return checkedCall(
                   r, "doProgramPhy", [ & ] { return r.programPhyRefusal( target ); },
                   [ & ] { r.doProgramPhy( target ); } );
             } )
        .op( "doResetPhy",
             []( SfpOpReactorSm & r, Vyr::Args const & ) {
                return checkedCall(
                   r, "doResetPhy", [ & ] { return r.resetPhyRefusal(); }, [ & ] { r.doResetPhy(); } );
             } )
        .op( "cancelOp", []( SfpOpReactorSm & r, Vyr::Args const & ) { r.cancelOp(); } ),
     true );
} // namespace

// ---------------------------------------------------------------- test callback
Vyr::Ptr< SfpTestOpReactorCallback > SfpTestOpReactorCallback::SfpTestOpReactorCallbackIs( std::string name ) {
   auto c = Vyr::make< SfpTestOpReactorCallback >( std::move( name ) );
   c->hasNotificationActiveIs( true );
   return c;
}

void SfpTestOpReactorCallback::resetOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) {
   ++resetCount_;
   result_ = result;
   cause_ = cause;
   VTRACE( sfpPhyTrace(), 9, "SfpTestOpReactorCallback::resetOpDone {} result {} cause {} count {}", name_,
           toString( result ), toString( cause ), resetCount_ );
}

void SfpTestOpReactorCallback::readOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause,
                                           Xcvr::XcvrBaseTProgramState phyState ) {
   ++readCount_;
   result_ = result;
   cause_ = cause;
   phyState_ = phyState;
   VTRACE( sfpPhyTrace(), 9, "SfpTestOpReactorCallback::readOpDone {} result {} cause {} phyState {} count {}", name_,
           toString( result ), toString( cause ), toString( phyState ), readCount_ );
}

void SfpTestOpReactorCallback::programOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) {
   ++programCount_;
   result_ = result;
   cause_ = cause;
   VTRACE( sfpPhyTrace(), 9, "SfpTestOpReactorCallback::programOpDone {} result {} cause {} count {}", name_,
           toString( result ), toString( cause ), programCount_ );
}

// ---------------------------------------------------------------- reactor
SfpOpReactorSm::SfpOpReactorSm( std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback,
                                Xcvr::XcvrBaseTProgrammingModel pgmModel,
                                Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
                                Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
                                Vyr::Seconds resetReadyTime )
      : Vyr::Entity( name ),
        callback_( std::move( callback ) ),
        smbusUbokDesc_( std::move( smbusUbokDesc ) ),
        configRt_( std::move( configRt ) ) {
   pgmModelIs( pgmModel );
   resetReadyTimeIs( resetReadyTime );
}

SfpOpReactorSm::~SfpOpReactorSm() {
   // No handler hears the machines' last acknowledgements.
   vyrResetStatus_.reset();
   vyrReadStatus_.reset();
   vyrProgramStatus_.reset();
   letGo( mraResetSm_, true );
   letGo( mraReadSm_, true );
   letGo( mraProgramSm_, true );
   letGo( txDisableResetSm_, true );
}

Vyr::Ptr< SfpOpReactorSm > SfpOpReactorSm::SfpOpReactorSmIs(
   std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback, Xcvr::XcvrBaseTProgrammingModel pgmModel,
   Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt, Vyr::Seconds resetReadyTime ) {
   auto r = Vyr::make< SfpOpReactorSm >( name, std::move( callback ), pgmModel, std::move( smbusUbokDesc ),
                                         std::move( configRt ), resetReadyTime );
   r->hasNotificationActiveIs( true );
   return r;
}

Vyr::Ptr< SfpOpReactorSm > sfpOpReactorSmFactory( std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback,
                                                  Xcvr::XcvrBaseTProgrammingModel pgmModel,
                                                  Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
                                                  Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
                                                  Vyr::Seconds resetReadyTime ) {
   return SfpOpReactorSm::SfpOpReactorSmIs( name, std::move( callback ), pgmModel, std::move( smbusUbokDesc ),
                                            std::move( configRt ), resetReadyTime );
}

bool SfpOpReactorSm::sameAs( std::string const & name, SfpOpReactorCallback const * callback,
                             Xcvr::XcvrBaseTProgrammingModel pgmModel, SmbusUbok::UbokDesc const * desc,
                             Hardware::Moduvar::SfpPlusControllerConfig const * configRt,
                             Vyr::Seconds resetReadyTime ) const {
   return this->name() == name && callback_.ptr() == callback && this->pgmModel() == pgmModel &&
          smbusUbokDesc_.ptr() == desc && configRt_.ptr() == configRt && this->resetReadyTime() == resetReadyTime;
}

void SfpOpReactorSm::hasNotificationActiveIs( bool on ) {
   Vyr::Entity::hasNotificationActiveIs( on );
   if ( vyrResetStatus_ ) vyrResetStatus_->hasNotificationActiveIs( on );
   if ( vyrReadStatus_ ) vyrReadStatus_->hasNotificationActiveIs( on );
   if ( vyrProgramStatus_ ) vyrProgramStatus_->hasNotificationActiveIs( on );
   if ( mraResetSm_ ) mraResetSm_->hasNotificationActiveIs( on );
   if ( mraReadSm_ ) mraReadSm_->hasNotificationActiveIs( on );
   if ( mraProgramSm_ ) mraProgramSm_->hasNotificationActiveIs( on );
   if ( txDisableResetSm_ ) txDisableResetSm_->hasNotificationActiveIs( on );
}

// The attribute is empty at once; the machine hears nothing more, and its
// memory goes once the event that finished it has unwound (its handlers, its
// queue's and its transport's may still be on the stack). Cancelling stops
// what it started and acknowledges a started operation now.
template< class Sm >
void SfpOpReactorSm::letGo( Vyr::Ptr< Sm > & sm, bool cancel ) {
   Vyr::Ptr< Sm > old = std::move( sm );
   sm = nullptr;
   if ( !old ) return;
   if ( cancel ) old->retire();
   else old->hasNotificationActiveIs( false );
   Vyr::deferredRelease( Vyr::Ptr< Vyr::PtrInterface const >( old.ptr() ) );
}

// ---------------------------------------------------------------- request pairs
Vyr::Ptr< SfpReadPhyConfig > const & SfpOpReactorSm::readConfigIs() {
   if ( !readConfig_ ) readConfig_ = SfpReadPhyConfig::SfpReadPhyConfigIs();
   return readConfig_;
}

Vyr::Ptr< SfpReadPhyStatus > const & SfpOpReactorSm::readStatusIs() {
   if ( !readStatus_ ) {
      readStatus_ = SfpReadPhyStatus::SfpReadPhyStatusIs();
      vyrReadStatus_ = std::make_unique< SfpAttrReactor< SfpOpReactorSm > >(
         readStatus_.ptr(), this, SfpOpStatus::Attr::requestGenAck, &SfpOpReactorSm::handleReadStatus );
      vyrReadStatus_->hasNotificationActiveIs( hasNotificationActive() );
      handleReadStatus();
   }
   return readStatus_;
}

Vyr::Ptr< SfpProgramPhyConfig > const & SfpOpReactorSm::programConfigIs() {
   if ( !programConfig_ ) programConfig_ = SfpProgramPhyConfig::SfpProgramPhyConfigIs();
   return programConfig_;
}

Vyr::Ptr< SfpProgramPhyStatus > const & SfpOpReactorSm::programStatusIs() {
   if ( !programStatus_ ) {
      programStatus_ = SfpProgramPhyStatus::SfpProgramPhyStatusIs();
      vyrProgramStatus_ = std::make_unique< SfpAttrReactor< SfpOpReactorSm > >(
         programStatus_.ptr(), this, SfpOpStatus::Attr::requestGenAck, &SfpOpReactorSm::handleProgramStatus );
      vyrProgramStatus_->hasNotificationActiveIs( hasNotificationActive() );
      handleProgramStatus();
   }
   return programStatus_;
}

Vyr::Ptr< SfpResetPhyConfig > const & SfpOpReactorSm::resetConfigIs() {
   if ( !resetConfig_ ) resetConfig_ = SfpResetPhyConfig::SfpResetPhyConfigIs();
   return resetConfig_;
}

Vyr::Ptr< SfpResetPhyStatus > const & SfpOpReactorSm::resetStatusIs() {
   if ( !resetStatus_ ) {
      resetStatus_ = SfpResetPhyStatus::SfpResetPhyStatusIs();
      vyrResetStatus_ = std::make_unique< SfpAttrReactor< SfpOpReactorSm > >(
         resetStatus_.ptr(), this, SfpOpStatus::Attr::requestGenAck, &SfpOpReactorSm::handleResetStatus );
      vyrResetStatus_->hasNotificationActiveIs( hasNotificationActive() );
      handleResetStatus();
   }
   return resetStatus_;
}

// ---------------------------------------------------------------- checks
std::string SfpOpReactorSm::readPhyRefusal() const {
   if ( pgmModel() != Model::programmingModel3 ) return "the PHY is not of programming model 3";
   if ( mraReadSm_ ) return "a read is running";
   if ( !smbusUbokDesc_ || !smbusUbokDesc_->ubok() ) return "no SMBus access";
   if ( !callback_ ) return "no callback";
   return {};
}

std::string SfpOpReactorSm::programPhyRefusal( Xcvr::XcvrBaseTProgramState target ) const {
   if ( pgmModel() != Model::programmingModel3 ) return "the PHY is not of programming model 3";
   if ( target == PhyState::notProgrammed ) return "notProgrammed is no target";
   if ( mraProgramSm_ ) return "a program is running";
   if ( !smbusUbokDesc_ || !smbusUbokDesc_->ubok() ) return "no SMBus access";
   if ( !callback_ ) return "no callback";
   return {};
}

std::string SfpOpReactorSm::resetPhyRefusal() const {
   if ( mraResetSm_ || txDisableResetSm_ ) return "a reset is running";
   if ( !callback_ ) return "no callback";
   switch ( pgmModel() ) {
    case Model::programmingModel3:
      if ( !smbusUbokDesc_ || !smbusUbokDesc_->ubok() ) return "no SMBus access";
      return {};
    case Model::programmingModel1:
    case Model::programmingModel2:
      if ( !configRt_ ) return "no run-time configuration";
      return {};
    default: return "the PHY has no programming model";
   }
}

// ---------------------------------------------------------------- operations
void SfpOpReactorSm::doReadPhy() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( pgmModel() == Model::programmingModel3, "pgmModel() == Xcvr::programmingModel3()" );
   readConfigIs();
   readStatusIs();
   VANTREL_ASSERT( !mraReadSm_, "!mraReadSm() && \"read sm already active\"" );
   VANTREL_ASSERT( smbusUbokDesc_ && smbusUbokDesc_->ubok(), "smbusUbokDesc() && smbusUbokDesc()->ubok()" );
   auto request = smbusUbokDesc_->ubok()->newRequest();
   mraReadSm_ = SfpMraReadPhySm::SfpMraReadPhySmIs( name(), readConfig_, readStatus_, request );
   readConfig_->requestGenInc();
}

void SfpOpReactorSm::doProgramPhy( Xcvr::XcvrBaseTProgramState target ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( pgmModel() == Model::programmingModel3, "pgmModel() == Xcvr::programmingModel3()" );
   programConfigIs();
   programStatusIs();
   programConfig_->targetPhyStateIs( target );
   VANTREL_ASSERT( !mraProgramSm_, "!mraProgramSm() && \"program sm already active\"" );
   VANTREL_ASSERT( smbusUbokDesc_ && smbusUbokDesc_->ubok(), "smbusUbokDesc() && smbusUbokDesc()->ubok()" );
   auto request = smbusUbokDesc_->ubok()->newRequest();
   mraProgramSm_ = SfpMraProgramPhySm::SfpMraProgramPhySmIs( name(), programConfig_, programStatus_, request );
   programConfig_->requestGenInc();
}

void SfpOpReactorSm::doResetPhy() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   resetConfigIs();
   resetStatusIs();
   VANTREL_ASSERT( !mraResetSm_ && !txDisableResetSm_, "!( mraResetSm() || txDisableResetSm() ) && \"reset sm already active\"" );
   switch ( pgmModel() ) {
    case Model::programmingModel3: {
      VANTREL_ASSERT( smbusUbokDesc_ && smbusUbokDesc_->ubok(), "smbusUbokDesc()" );
      auto request = smbusUbokDesc_->ubok()->newRequest();
      mraResetSm_ = SfpMraResetPhySm::SfpMraResetPhySmIs( name(), resetConfig_, resetStatus_, request );
      break;
    }
    case Model::programmingModel1:
    case Model::programmingModel2:
      VANTREL_ASSERT( configRt_, "configRt()" );
      txDisableResetSm_ = SfpTxDisableResetPhySm::SfpTxDisableResetPhySmIs( name(), resetConfig_, resetStatus_, configRt_ );
      txDisableResetSm_->resetReadyTimeIs( resetReadyTime() );
      break;
    default: VANTREL_ASSERT( false, "unexpected programming model" ); break;
   }
   resetConfig_->requestGenInc();
}

void SfpOpReactorSm::cancelOp() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   Vyr::Ptr< SfpOpReactorSm > const self( references() > 0 ? this : nullptr );
   letGo( mraResetSm_, true );
   letGo( mraReadSm_, true );
   letGo( mraProgramSm_, true );
   letGo( txDisableResetSm_, true );
}

// ---------------------------------------------------------------- completion
void SfpOpReactorSm::handleReadStatus() {
   if ( !readStatus_ || readStatus_->requestGenAck() == 0 ) return;
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( callback_, "callback()" );
   auto const result = readStatus_->result();
   auto const cause = readStatus_->failureCause();
   auto const state = readStatus_->actualPhyState();
   VTRACE( sfpPhyTrace(), 5, "SfpOpReactorSm::handleReadStatus {} result:{} cause:{} phyState:{}", name(),
           toString( result ), toString( cause ), toString( state ) );
   letGo( mraReadSm_, false );
   // The callback may let this reactor go.
   Vyr::Ptr< SfpOpReactorSm > const self( references() > 0 ? this : nullptr );
   Vyr::Ptr< SfpOpReactorCallback > const cb = callback_;
   cb->readOpDone( result, cause, state );
}

void SfpOpReactorSm::handleProgramStatus() {
   if ( !programStatus_ || programStatus_->requestGenAck() == 0 ) return;
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( callback_, "callback()" );
   auto const result = programStatus_->result();
   auto const cause = programStatus_->failureCause();
   VTRACE( sfpPhyTrace(), 5, "SfpOpReactorSm::handleProgramStatus {} result:{} cause:{}", name(), toString( result ),
           toString( cause ) );
   letGo( mraProgramSm_, false );
   Vyr::Ptr< SfpOpReactorSm > const self( references() > 0 ? this : nullptr );
   Vyr::Ptr< SfpOpReactorCallback > const cb = callback_;
   cb->programOpDone( result, cause );
}

void SfpOpReactorSm::handleResetStatus() {
   if ( !resetStatus_ || resetStatus_->requestGenAck() == 0 ) return;
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( callback_, "callback()" );
   auto const result = resetStatus_->result();
   auto const cause = resetStatus_->failureCause();
   VTRACE( sfpPhyTrace(), 5, "SfpOpReactorSm::handleResetStatus {} result:{} cause:{}", name(), toString( result ),
           toString( cause ) );
   letGo( mraResetSm_, false );
   letGo( txDisableResetSm_, false );
   Vyr::Ptr< SfpOpReactorSm > const self( references() > 0 ? this : nullptr );
   Vyr::Ptr< SfpOpReactorCallback > const cb = callback_;
   cb->resetOpDone( result, cause );
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in SfpOpReactorSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( SfpOpReactorSm, SFP_OP_REACTOR_SM_FIELDS )
} // namespace Moduvar
