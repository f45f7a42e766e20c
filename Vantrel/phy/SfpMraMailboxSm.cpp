#include "Vantrel/phy/SfpMraMailboxSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/CmisSmTrace.h"
#include "Xcvr/Cmis.h"

#include <optional>

namespace Moduvar {

namespace {
using HalAqratePhy::CommandCode;
using HalAqratePhy::Mailbox;
using HalAqratePhy::MbControl;
using HalAqratePhy::MbOpCode;
using HalAqratePhy::MbStatus;
using Request = Hardware::UbokRequest;
using QState = SfpMraUbok::State;
using QStatus = SfpMraUbok::Status;

std::optional< bool > & addr25Toggle() {
   static std::optional< bool > t;
   return t;
}

std::uint16_t swapBytes( std::uint16_t w ) { return static_cast< std::uint16_t >( ( w >> 8 ) | ( w << 8 ) ); }

std::string hexBytes( Pelin::Bytes const & b ) {
   std::string s;
   for ( auto x : b ) s += fmt::format( " 0x{:02x}", unsigned( x ) );
   return s;
}
} // namespace

bool toggleSfp10GtMraAddr25Enabled() {
   auto & t = addr25Toggle();
   if ( !t ) t = Xcvr::getToggleState( "Sfp10GtMraAddr25", "Xcvr.json", true );
   return *t;
}

void toggleSfp10GtMraAddr25Forget() { addr25Toggle().reset(); }

SfpMraTransport sfpMraTransportIs( std::string const & name, Vyr::Ptr< SfpMraUbok > const & mraUbok,
                                   Vyr::Ptr< Hardware::UbokRequest > const & request, bool timedCompletion,
                                   Vyr::Seconds completionTimeout ) {
   SfpMraTransport t;
   if ( toggleSfp10GtMraAddr25Enabled() ) {
      t.direct = SfpMraDirectSm::SfpMraDirectSmIs( name, mraUbok, request );
   } else {
      t.mailbox = SfpMraMailboxSm::SfpMraMailboxSmIs( name, mraUbok, request, timedCompletion, completionTimeout );
   }
   return t;
}

// ---------------------------------------------------------------- base
SfpMraCommBaseSm::SfpMraCommBaseSm( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok,
                                    Vyr::Ptr< Hardware::UbokRequest > request )
      : name_( std::move( name ) ), mraUbok_( std::move( mraUbok ) ), smbusRequest_( std::move( request ) ) {
   if ( mraUbok_ ) {
      vyrMraUbok_ = std::make_unique< SfpAttrReactor< SfpMraCommBaseSm > >(
         mraUbok_.ptr(), this, SfpMraUbok::Attr::state, &SfpMraCommBaseSm::handleUbokState );
   }
   if ( smbusRequest_ ) {
      vyrSmbusRequest_ = std::make_unique< SfpAttrReactor< SfpMraCommBaseSm > >(
         smbusRequest_.ptr(), this, Request::Attr::state, &SfpMraCommBaseSm::smbusRequestReactor );
   }
   if ( auto const & c = Vyr::activityManager().clock ) {
      clock_ = std::make_unique< Vyr::ClockReactor< SfpMraCommBaseSm > >( c, this, &SfpMraCommBaseSm::clockReactor );
   }
   handleInitialized();
}

SfpMraCommBaseSm::~SfpMraCommBaseSm() {
   doCleanup();
   vyrMraUbok_.reset();
   vyrSmbusRequest_.reset();
   clock_.reset();
}

void SfpMraCommBaseSm::handleInitialized() {
   disarmClock();
   initialized_ = true;
}

void SfpMraCommBaseSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrMraUbok_ ) vyrMraUbok_->hasNotificationActiveIs( on );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
}

void SfpMraCommBaseSm::doCleanup() {
   if ( smbusRequest_ && smbusRequest_->state() == Request::started ) smbusRequest_->stateIs( Request::completed );
   disarmClock();
}

void SfpMraCommBaseSm::clearRequest() {
   if ( !smbusRequest_ ) return;
   if ( smbusRequest_->state() == Request::started ) smbusRequest_->stateIs( Request::completed );
   smbusRequest_->clear();
}

void SfpMraCommBaseSm::startRequest() {
   if ( smbusRequest_ ) smbusRequest_->stateIs( Request::started );
}

void SfpMraCommBaseSm::armClock( Vyr::Seconds in ) {
   if ( clock_ ) clock_->timeMinIs( Vyr::System::currentTime() + in );
}

void SfpMraCommBaseSm::disarmClock() {
   if ( clock_ ) clock_->timeMinIs( Vyr::never );
}

void SfpMraCommBaseSm::clockReactor() {
   if ( !initialized_ ) return;
   handleTimeout();
}

void SfpMraCommBaseSm::handleUbokState() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   switch ( mraUbok_->state() ) {
    case QState::cancelled:
      clearRequest();
      disarmClock();
      opReset();
      currentOp_ = nullptr;
      mraUbok_->statusIs( QStatus::aborted );
      break;
    case QState::opened:
      clearRequest();
      disarmClock();
      opReset();
      currentOp_ = nullptr;
      mraUbok_->failureCauseIs( Cause::none );
      mraUbok_->opqDelAll();
      break;
    case QState::started:
      VANTREL_ASSERT( isIdle(), "Started received while not idle" );
      VANTREL_ASSERT( !mraUbok_->opq().empty(), "No ops in queue during start" );
      mraUbok_->statusIs( QStatus::inProgress );
      startNextOp();
      break;
    case QState::finished: break;
   }
}

void SfpMraCommBaseSm::smbusRequestReactor() {
   if ( !smbusRequest_ || smbusRequest_->state() != Request::completed ) return;
   auto const status = smbusRequest_->status();
   if ( status != Request::statusSuccess && status != Request::statusFailure ) return;
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, isPolling() ? 9 : 5 );
   if ( !currentOp_ ) {
      // Nothing of ours is running: a report of an exchange already dropped.
      VTRACE( sfpPhyTrace(), 4, "SfpMraCommBaseSm::smbusRequestReactor {} request report with no op running",
              name_ );
      return;
   }
   Vyr::Ptr< SfpMraCommBaseSm > const self( this );
   if ( status == Request::statusSuccess ) {
      handleSmbusRequest();
      return;
   }
   SFP_PHY_DUOLOG( 0, "SfpMraCommBaseSm::smbusRequestReactor: Smbus transaction failed on {}", name_ );
   requestError( MraOp::OpStatus::failed, Cause::smbusError );
}

void SfpMraCommBaseSm::startNextOp() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   if ( currentOp_ ) {
      currentOp_->opStatusIs( MraOp::OpStatus::finished );
      currentOp_ = nullptr;
   }
   Vyr::Ptr< MraOp > next;
   for ( auto const & [ index, op ] : mraUbok_->opq() ) {
      VANTREL_ASSERT( op->opStatus() != MraOp::OpStatus::started,
                      "Tried to start new op with started op already in queue" );
      VANTREL_ASSERT( op->opStatus() != MraOp::OpStatus::failed,
                      "Tried to start new op with a prior failure in the queue" );
      if ( op->opStatus() == MraOp::OpStatus::idle ) {
         next = op;
         break;
      }
   }
   if ( !next ) {
      requestFinished();
      return;
   }
   currentOp_ = next;
   next->opStatusIs( MraOp::OpStatus::started );
   switch ( next->op() ) {
    case MraOp::Operation::read: startRead( next ); break;
    case MraOp::Operation::write: startWrite( next ); break;
    default: VANTREL_ASSERT( false, "Unknown op in op queue" ); break;
   }
}

void SfpMraCommBaseSm::requestFinished() {
   opDone();
   bool failed = false;
   for ( auto const & [ index, op ] : mraUbok_->opq() ) failed = failed || op->opStatus() == MraOp::OpStatus::failed;
   // Watchers may end this transport's run (and its machine) here.
   Vyr::Ptr< SfpMraUbok > const q = mraUbok_;
   q->statusIs( failed ? QStatus::failed : QStatus::succeeded );
}

void SfpMraCommBaseSm::requestError( MraOp::OpStatus opStatus, Cause cause ) {
   if ( currentOp_ ) currentOp_->opStatusIs( opStatus );
   mraUbok_->failureCauseIs( cause );
   currentOp_ = nullptr;
   clearRequest();
   disarmClock();
   requestFinished();
}

// ---------------------------------------------------------------- mailbox
SfpMraMailboxSm::SfpMraMailboxSm( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok,
                                  Vyr::Ptr< Hardware::UbokRequest > request, bool timedCompletion,
                                  Vyr::Seconds completionTimeout )
      : SfpMraCommBaseSm( std::move( name ), std::move( mraUbok ), std::move( request ) ),
        timedCompletion_( timedCompletion ), completionTimeout_( completionTimeout ) {}

SfpMraMailboxSm::~SfpMraMailboxSm() = default;

Vyr::Ptr< SfpMraMailboxSm > SfpMraMailboxSm::SfpMraMailboxSmIs( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok,
                                                               Vyr::Ptr< Hardware::UbokRequest > request,
                                                               bool timedCompletion, Vyr::Seconds completionTimeout ) {
   auto m = Vyr::make< SfpMraMailboxSm >( std::move( name ), std::move( mraUbok ), std::move( request ),
                                          timedCompletion, completionTimeout );
   m->hasNotificationActiveIs( true );
   return m;
}

void SfpMraMailboxSm::opReset() {
   opStatus_ = OpStatus::idle;
   statusPollCount_ = 0;
}

void SfpMraMailboxSm::opDone() { opStatus_ = OpStatus::idle; }

void SfpMraMailboxSm::sendCommand( Vyr::Ptr< MraOp > const & op, MbOpCode code, std::uint16_t data ) {
   Mailbox mb;
   mb.mmdIs( op->mmd().value() );
   mb.addrIs( op->addr().value() );
   mb.dataIs( data );
   mb.controlIs( MbControl( code, MbStatus::idle ) );
   clearRequest();
   smbusRequest()->makeWriteOp( Hardware::ubokAddr( Mailbox::deviceId(), Mailbox::mbAddrStart() ), mb.buf() );
   statusPollCount_ = 0;
   opStatus_ = OpStatus::cmdSent;
   startRequest();
}

void SfpMraMailboxSm::startWrite( Vyr::Ptr< MraOp > const & op ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   sendCommand( op, MbOpCode::write, op->writeWord() );
}

void SfpMraMailboxSm::startRead( Vyr::Ptr< MraOp > const & op ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   sendCommand( op, MbOpCode::read, 0 );
}

void SfpMraMailboxSm::handleSmbusRequest() {
   VTRACE( sfpPhyTrace(), 4, "SfpMraMailboxSm::handleSmbusRequest {} opStatus {}", name(), toString( opStatus_ ) );
   switch ( opStatus_ ) {
    case OpStatus::cmdSent:
      armClock( timedCompletion_ ? completionTimeout_ : statusPollTimeout_ );
      opStatus_ = OpStatus::cmdExecuting;
      break;
    case OpStatus::statusPoll: handleStatusPoll(); break;
    case OpStatus::readData: handleReadData(); break;
    case OpStatus::idle:
    case OpStatus::cmdExecuting:
      VANTREL_ASSERT( false, "request completed while idle or cmdExecuting" );
      break;
   }
}

void SfpMraMailboxSm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), isPolling() ? 9 : 5 );
   switch ( opStatus_ ) {
    case OpStatus::cmdExecuting:
      if ( !timedCompletion_ ) {
         startStatusPoll();
      } else if ( currentOp() && currentOp()->op() == MraOp::Operation::read ) {
         readDataWord();
      } else {
         startNextOp();
      }
      break;
    case OpStatus::statusPoll: startStatusPoll(); break;
    case OpStatus::idle:
    case OpStatus::cmdSent:
    case OpStatus::readData:
      VANTREL_ASSERT( false, "deadline while idle, cmdSent or readData" );
      break;
   }
}

void SfpMraMailboxSm::startStatusPoll() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 9 );
   clearRequest();
   readIndex_ = smbusRequest()->makeReadOp(
      Hardware::ubokAddr( Mailbox::deviceId(), Mailbox::controlStatusAddr() ), 1 );
   ++statusPollCount_;
   opStatus_ = OpStatus::statusPoll;
   startRequest();
}

void SfpMraMailboxSm::handleStatusPoll() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 9 );
   auto const & buf = smbusRequest()->result( readIndex_ );
   MbControl const control( buf.empty() ? 0 : buf[ 0 ] );
   VTRACE( sfpPhyTrace(), 4, "SfpMraMailboxSm::handleStatusPoll {} Control 0x{:x} status 0x{:x} Buf{}", name(),
           unsigned( control.value() ), unsigned( control.status() ), hexBytes( buf ) );
   switch ( static_cast< MbStatus >( control.status() ) ) {
    case MbStatus::done:
      if ( currentOp()->op() == MraOp::Operation::read ) {
         readDataWord();
      } else {
         VTRACE( sfpPhyTrace(), 4,
                 "SfpMraMailboxSm::handleStatusPoll {} Write Op mmd: 0x{:x} addr:0x{:x} data:0x{:x} completed! ",
                 name(), unsigned( currentOp()->mmd().value() ), unsigned( currentOp()->addr().value() ),
                 unsigned( currentOp()->writeWord() ) );
         startNextOp();
      }
      return;
    case MbStatus::error:
      SFP_PHY_DUOLOG( 0, "SfpMraMailboxSm::handleStatusPoll: Operation error {}", name() );
      requestError( MraOp::OpStatus::failed, Cause::opError );
      return;
    default: break;
   }
   if ( statusPollCount_ < statusPollCountMax_ ) {
      VTRACE( sfpPhyTrace(), 4,
              "SfpMraMailboxSm::handleStatusPoll {} Operation not done, retrying (retry {} of {}) in {} seconds",
              name(), unsigned( statusPollCount_ ), unsigned( statusPollCountMax_ ), statusPollTimeout_ );
      armClock( statusPollTimeout_ );
      return;
   }
   SFP_PHY_DUOLOG( 0, "SfpMraMailboxSm::handleStatusPoll: Operation status max retries exceeded, failing {}",
           name() );
   requestError( MraOp::OpStatus::failed, Cause::opTimeout );
}

void SfpMraMailboxSm::readDataWord() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   clearRequest();
   readIndex_ = smbusRequest()->makeReadOp( Hardware::ubokAddr( Mailbox::deviceId(), Mailbox::mbAddrStart() ),
                                            static_cast< std::uint32_t >( Mailbox::size() ) );
   opStatus_ = OpStatus::readData;
   startRequest();
}

void SfpMraMailboxSm::handleReadData() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const & buf = smbusRequest()->result( readIndex_ );
   if ( buf.size() != Mailbox::size() ) {
      SFP_PHY_DUOLOG( 0, "SfpMraMailboxSm::handleReadData: {} mailbox read back {} bytes", name(), buf.size() );
      requestError( MraOp::OpStatus::failed, Cause::opError );
      return;
   }
   Mailbox const mb( buf );
   VTRACE( sfpPhyTrace(), 4, "SfpMraMailboxSm::handleReadData {} mmd 0x{:x} addr 0x{:x} size {} len {} Buf{}", name(),
           unsigned( mb.mmd() ), unsigned( mb.addr() ), Mailbox::size(), buf.size(), hexBytes( buf ) );
   auto const & op = currentOp();
   if ( mb.mmd() != op->mmd().value() || mb.addr() != op->addr().value() ) {
      // The module answered for another register: its word is not ours.
      SFP_PHY_DUOLOG( 0,
              "SfpMraMailboxSm::handleReadData: {} mailbox echoes {}.0x{:x} for {}.0x{:x}, failing", name(),
              unsigned( mb.mmd() ), unsigned( mb.addr() ), unsigned( op->mmd().value() ),
              unsigned( op->addr().value() ) );
      requestError( MraOp::OpStatus::failed, Cause::opError );
      return;
   }
   if ( op->dest() ) *op->dest() = mb.data();
   startNextOp();
}

// ---------------------------------------------------------------- direct
SfpMraDirectSm::SfpMraDirectSm( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok,
                                Vyr::Ptr< Hardware::UbokRequest > request )
      : SfpMraCommBaseSm( std::move( name ), std::move( mraUbok ), std::move( request ) ) {}

SfpMraDirectSm::~SfpMraDirectSm() = default;

Vyr::Ptr< SfpMraDirectSm > SfpMraDirectSm::SfpMraDirectSmIs( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok,
                                                            Vyr::Ptr< Hardware::UbokRequest > request ) {
   auto d = Vyr::make< SfpMraDirectSm >( std::move( name ), std::move( mraUbok ), std::move( request ) );
   d->hasNotificationActiveIs( true );
   return d;
}

bool SfpMraDirectSm::sendAddress( Vyr::Ptr< MraOp > const & op ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( op->mmd().value() > 31 ) {
      // The command code has five bits for the MMD: nothing can carry it.
      SFP_PHY_DUOLOG( 0, "SfpMraDirectSm::sendAddress: {} MMD {} cannot be addressed directly, failing", name(),
              unsigned( op->mmd().value() ) );
      requestError( MraOp::OpStatus::failed, Cause::opError );
      return false;
   }
   Smbus::UbokAddress const a( CommandCode::deviceId(), CommandCode( CommandCode::Cmd::addr, op->mmd().value() ).value() );
   VTRACE( sfpPhyTrace(), 4, "SfpMraDirectSm::sendAddress {} op Ubok address 0x{:x}", name(), a.value() );
   clearRequest();
   smbusRequest()->makeWriteOp( a, swapBytes( op->addr().value() ), Hardware::WriteByteSwap::swap );
   opStatus_ = OpStatus::writingAddr;
   startRequest();
   return true;
}

void SfpMraDirectSm::startWrite( Vyr::Ptr< MraOp > const & op ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   sendAddress( op );
}

void SfpMraDirectSm::startRead( Vyr::Ptr< MraOp > const & op ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   sendAddress( op );
}

void SfpMraDirectSm::readData() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   clearRequest();
   Smbus::UbokAddress const a( CommandCode::deviceId(),
                               CommandCode( CommandCode::Cmd::read, currentOp()->mmd().value() ).value() );
   readIndex_ = smbusRequest()->makeReadOp( a, 2, Hardware::ReadByteSwap::swap );
   opStatus_ = OpStatus::readingData;
   startRequest();
}

void SfpMraDirectSm::writeData() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   clearRequest();
   Smbus::UbokAddress const a( CommandCode::deviceId(),
                               CommandCode( CommandCode::Cmd::write, currentOp()->mmd().value() ).value() );
   smbusRequest()->makeWriteOp( a, swapBytes( currentOp()->writeWord() ), Hardware::WriteByteSwap::swap );
   opStatus_ = OpStatus::writingData;
   startRequest();
}

void SfpMraDirectSm::handleSmbusRequest() {
   VTRACE( sfpPhyTrace(), 4, "SfpMraDirectSm::handleSmbusRequest {} opStatus {}", name(), toString( opStatus_ ) );
   switch ( opStatus_ ) {
    case OpStatus::writingAddr:
      if ( currentOp()->op() == MraOp::Operation::read ) readData();
      else writeData();
      break;
    case OpStatus::writingData: startNextOp(); break;
    case OpStatus::readingData: handleReadData(); break;
    case OpStatus::idle: VANTREL_ASSERT( false, "request completed while idle" ); break;
   }
}

void SfpMraDirectSm::handleReadData() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( currentOp(), "currentOp()" );
   dataWord_ = smbusRequest()->op( readIndex_ ).word();
   VTRACE( sfpPhyTrace(), 4, "SfpMraDirectSm::handleReadData {} data 0x{:x}", name(), unsigned( dataWord_ ) );
   if ( currentOp()->dest() ) *currentOp()->dest() = swapBytes( dataWord_ );
   startNextOp();
}

} // namespace Moduvar
