// The CDB helper machines.
#include "Xcvr/CmisCdb.h"

#include "Xcvr/Xcvr.h"

namespace Xcvr {

namespace {
// Request slots in the manager's order.
enum Slot : std::size_t { passwordReq = 0, eplWriteReq, lplPageWriteReq, lplBodyReq, cmdIdReq,
                          completePollReq, statusPollReq, replyHeaderReq, replyLplReq, replyEplReq };
constexpr std::uint8_t cdbBusyBit = 0x80;
constexpr std::uint8_t cdbSuccess = 0x01;
constexpr std::uint8_t cdbCompleteBit = 0x40;  // lower byte 8, CDB instance 1
constexpr Vyr::Seconds defaultBusyTime = 2.0;
} // namespace

Vyr::Ptr< CmisCdbSmStatus > cmisCdbSmStatusFactory( std::string const & name ) {
   auto s = Vyr::make< CmisCdbSmStatus >( name );
   return s;
}

// Hands the helper each completion of the request it watches.
class CmisCdbBaseHelperSm::Watcher : public Vyr::NotifieeConst {
 public:
   explicit Watcher( CmisCdbBaseHelperSm * owner ) : owner_( owner ) {}
   ~Watcher() override { isZombieIs( true ); }
   void ownerIs( CmisCdbBaseHelperSm * o ) { owner_ = o; }
   void onAttribute( std::string_view attr, std::string const & ) override {
      auto const * r = static_cast< Hardware::UbokRequest const * >( notifierRaw() );
      if ( isZombie() || !owner_ || !r || attr != Hardware::UbokRequest::Attr::state ) return;
      if ( r->state() != Hardware::UbokRequest::completed ) return;
      owner_->requestDone();
   }

 private:
   CmisCdbBaseHelperSm * owner_;
};

CmisCdbBaseHelperSm::CmisCdbBaseHelperSm( std::string const & name,
                                          Vyr::Ptr< CmisStatus > const & xcvrStatus,
                                          std::uint8_t cmisVersion,
                                          Vyr::Ptr< CmisCdbSmStatus > const & status,
                                          Vyr::Ptr< CmisCdbCapabilities > const & caps,
                                          Vyr::Ptr< CmisSmbusHelperBase > const & smbusHelper,
                                          Vyr::Ptr< Vyr::Clock const > const & completePollTimer,
                                          std::vector< Request > const & requests,
                                          Vyr::Ptr< CmisFwStatus > const & fwStatus )
      : name_( name ), xcvrStatus_( xcvrStatus ), cmisVersion_( cmisVersion ), status_( status ),
        caps_( caps ), smbus_( smbusHelper ), requests_( requests ), fwStatus_( fwStatus ),
        watcher_( std::make_unique< Watcher >( this ) ) {
   requests_.resize( 10 );
   pollTimer_ = std::make_unique< Vyr::ClockReactor< CmisCdbBaseHelperSm > >(
      completePollTimer ? completePollTimer : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ),
      this, &CmisCdbBaseHelperSm::pollTimeout );
}

CmisCdbBaseHelperSm::~CmisCdbBaseHelperSm() {
   watcher_->ownerIs( nullptr );
   watcher_->isZombieIs( true );
   pollTimer_->ownerIs( nullptr );
   pollTimer_->isZombieIs( true );
}

void CmisCdbBaseHelperSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( !watcher_->isZombie() ) watcher_->hasNotificationActiveIs( on );
   if ( !pollTimer_->isZombie() ) pollTimer_->hasNotificationActiveIs( on );
}

CmisCdbBaseHelperSm::Request const & CmisCdbBaseHelperSm::request( Step s ) const {
   switch ( s ) {
    case Step::password: return requests_[ passwordReq ];
    case Step::command: return requests_[ cmdIdReq ];
    case Step::poll: return requests_[ completePollReq ];
    case Step::status: return requests_[ statusPollReq ];
    default: return requests_[ replyLplReq ];
   }
}

void CmisCdbBaseHelperSm::startHelper() {
   if ( ended_ || step_ != Step::none ) return;
   commands_ = commands();
   current_ = 0;
   if ( status_ ) status_->stateIs( CmisCdbSmState::cdbSmRunning );
   next();
}

void CmisCdbBaseHelperSm::terminateEarly() { terminate_ = true; }

// The next transfer of the run, or its end.
void CmisCdbBaseHelperSm::next() {
   if ( ended_ ) return;
   if ( terminate_ ) {
      end( CmisCdbSmState::cdbSmTerminatedEarly );
      return;
   }
   if ( current_ >= commands_.size() ) {
      end( CmisCdbSmState::cdbSmSucceeded );
      return;
   }
   if ( commands_[ current_ ].needsPassword && !passwordWritten_ ) {
      issue( Step::password );
   } else {
      issue( Step::command );
   }
}

void CmisCdbBaseHelperSm::issue( Step s ) {
   auto const & req = request( s );
   if ( !req || !smbus_ ) {
      end( CmisCdbSmState::cdbSmFailed );
      return;
   }
   step_ = s;
   watcher_->notifierIs( req.ptr() );
   switch ( s ) {
    case Step::password: {
      std::uint32_t const p = xcvrStatus_ && xcvrStatus_->xgc() ? xcvrStatus_->xgc()->cdbPassword() : 0x00001011;
      Pelin::Bytes const bytes{ static_cast< std::uint8_t >( p >> 24 ), static_cast< std::uint8_t >( p >> 16 ),
                                static_cast< std::uint8_t >( p >> 8 ), static_cast< std::uint8_t >( p ) };
      smbus_->doBlockMultiWriteLowerPage( req, cdbPasswordRegAddr, bytes, 4, 4 );
      break;
    }
    case Step::command: {
      auto const & c = commands_[ current_ ];
      Pelin::Bytes b( 8 + c.lpl.size(), 0 );
      b[ 0 ] = static_cast< std::uint8_t >( c.id >> 8 );
      b[ 1 ] = static_cast< std::uint8_t >( c.id );
      b[ 4 ] = static_cast< std::uint8_t >( c.lpl.size() );
      for ( std::size_t i = 0; i < c.lpl.size(); ++i ) b[ 8 + i ] = c.lpl[ i ];
      std::uint8_t sum = 0;
      for ( auto x : b ) sum = static_cast< std::uint8_t >( sum + x );
      b[ 5 ] = static_cast< std::uint8_t >( ~sum );
      Vyr::Seconds const busy = caps_ && caps_->cdbMaxBusyTime() > 0 ? caps_->cdbMaxBusyTime() * 25 : defaultBusyTime;
      busyDeadline_ = Vyr::System::currentTime() + std::max( busy, defaultBusyTime );
      if ( status_ ) status_->lastCommandIs( c.id );
      smbus_->doBlockMultibyteWrite( req, CmisRegAddr( cdbCommandRegAddr.bankAndPage(), 128,
                                                       static_cast< std::uint8_t >( b.size() ) ),
                                     b, static_cast< std::uint8_t >( b.size() ),
                                     static_cast< std::uint8_t >( b.size() ) );
      break;
    }
    case Step::poll: smbus_->bufIs( 2 ); smbus_->doRead( req, smbus_->getCdbCmdCompleteRegAddr(), 2 ); break;
    case Step::status: smbus_->bufIs( 1 ); smbus_->doRead( req, smbus_->getCdbStatusRegAddr(), 1 ); break;
    case Step::reply:
      smbus_->bufIs( cdbReplyRegAddr.size() );
      smbus_->doRead( req, cdbReplyRegAddr, cdbReplyRegAddr.size() );
      break;
    case Step::none: break;
   }
}

void CmisCdbBaseHelperSm::requestDone() {
   auto const & req = request( step_ );
   if ( ended_ || !req ) return;
   if ( req->status() != Hardware::UbokRequest::statusSuccess ) {
      end( CmisCdbSmState::cdbSmFailed );
      return;
   }
   if ( terminate_ ) {
      end( CmisCdbSmState::cdbSmTerminatedEarly );
      return;
   }
   auto const & data = smbus_->buf() ? smbus_->buf()->data() : Pelin::Bytes();
   switch ( step_ ) {
    case Step::password:
      passwordWritten_ = true;
      issue( Step::command );
      break;
    case Step::command: pollTimer_->timeMinIs( Vyr::System::currentTime() + pollInterval ); break;
    case Step::poll:
      if ( !data.empty() && ( data[ 0 ] & cdbCompleteBit ) ) {
         issue( Step::status );
      } else if ( Vyr::System::currentTime() >= busyDeadline_ ) {
         end( CmisCdbSmState::cdbSmFailed );
      } else {
         pollTimer_->timeMinIs( Vyr::System::currentTime() + pollInterval );
      }
      break;
    case Step::status: {
      std::uint8_t const st = data.empty() ? 0 : data[ 0 ];
      if ( status_ ) status_->lastCdbStatusIs( st );
      if ( st & cdbBusyBit ) {
         pollTimer_->timeMinIs( Vyr::System::currentTime() + pollInterval );
      } else if ( st == cdbSuccess ) {
         issue( Step::reply );
      } else {
         end( CmisCdbSmState::cdbSmFailed );
      }
      break;
    }
    case Step::reply: {
      Pelin::Bytes reply;
      if ( data.size() >= 2 ) {
         std::size_t const n = std::min< std::size_t >( data[ 0 ], data.size() - 2 );
         reply.assign( data.begin() + 2, data.begin() + 2 + static_cast< std::ptrdiff_t >( n ) );
      }
      onReply( commands_[ current_ ].id, reply );
      if ( status_ ) status_->commandsDoneIs( status_->commandsDone() + 1 );
      ++current_;
      step_ = Step::none;
      next();
      break;
    }
    case Step::none: break;
   }
}

void CmisCdbBaseHelperSm::pollTimeout() {
   if ( ended_ ) return;
   if ( terminate_ ) {
      end( CmisCdbSmState::cdbSmTerminatedEarly );
      return;
   }
   issue( step_ == Step::status ? Step::status : Step::poll );
}

void CmisCdbBaseHelperSm::end( CmisCdbSmState s ) {
   if ( ended_ ) return;
   ended_ = true;
   pollTimer_->timeMinIs( Vyr::never );
   step_ = Step::none;
   onEnd( s );
   // Last: the manager may let the helper go as soon as it sees the state.
   if ( status_ ) status_->stateIs( s );
}

// ---------------------------------------------------------------- initial read

Vyr::Ptr< CmisCdbInitialReadHelperSm > CmisCdbInitialReadHelperSm::CmisCdbInitialReadHelperSmIs(
   std::string const & name, Vyr::Ptr< CmisStatus > const & xcvrStatus, std::uint8_t cmisVersion,
   Vyr::Ptr< CmisCdbSmStatus > const & status, Vyr::Ptr< CmisCdbCapabilities > const & caps,
   Vyr::Ptr< CmisSmbusHelperBase > const & smbusHelper,
   Vyr::Ptr< Vyr::Clock const > const & completePollTimer, std::vector< Request > const & requests,
   Vyr::Ptr< CmisFwStatus > const & fwStatus ) {
   auto h = Vyr::make< CmisCdbInitialReadHelperSm >( name, xcvrStatus, cmisVersion, status, caps,
                                                     smbusHelper, completePollTimer, requests,
                                                     fwStatus );
   h->hasNotificationActiveIs( true );
   return h;
}

std::vector< CmisCdbBaseHelperSm::Command > CmisCdbInitialReadHelperSm::commands() const {
   return { { 0x0000, {}, false }, { 0x0041, {}, false } };
}

void CmisCdbInitialReadHelperSm::onReply( std::uint16_t id, Pelin::Bytes const & reply ) {
   if ( id != 0x0041 || !fwStatus() || reply.empty() ) return;
   auto const caps = fwStatus()->firmwareCapabilitiesIs();
   caps->abortCommandSupportedIs( reply[ 0 ] & 0x01 );
   caps->writeAccessSupportedIs( reply[ 0 ] & 0x02 );
   caps->hitlessIs( reply[ 0 ] & 0x04 );
}

void CmisCdbInitialReadHelperSm::onEnd( CmisCdbSmState s ) {
   if ( !fwStatus() ) return;
   fwStatus()->initialReadIs()->doneIs( s == CmisCdbSmState::cdbSmSucceeded );
}

// ---------------------------------------------------------------- firmware manager

Vyr::Ptr< CmisCdbFwManagerHelperSm > CmisCdbFwManagerHelperSm::CmisCdbFwManagerHelperSmIs(
   std::string const & name, Vyr::Ptr< CmisStatus > const & xcvrStatus, std::uint8_t cmisVersion,
   Vyr::Ptr< CmisCdbSmStatus > const & status, Vyr::Ptr< CmisCdbCapabilities > const & caps,
   Vyr::Ptr< CmisSmbusHelperBase > const & smbusHelper,
   Vyr::Ptr< Vyr::Clock const > const & completePollTimer, std::vector< Request > const & requests,
   Vyr::Ptr< CmisFwStatus > const & fwStatus, CmisFwManagementRequest const & request,
   Vyr::Ptr< Vyr::Clock const > const & runWaitTimer ) {
   auto h = Vyr::make< CmisCdbFwManagerHelperSm >( name, xcvrStatus, cmisVersion, status, caps,
                                                   smbusHelper, completePollTimer, requests,
                                                   fwStatus, request, runWaitTimer );
   h->hasNotificationActiveIs( true );
   return h;
}

std::vector< CmisCdbBaseHelperSm::Command > CmisCdbFwManagerHelperSm::commands() const {
   Pelin::Bytes const block( 32, 0xA5 );  // one block of a stand-in image
   switch ( request_.requestType ) {
    case 1: return { { 0x0101, {}, true }, { 0x0103, block, true }, { 0x0107, {}, true }, { 0x0109, {}, true } };
    case 2: return { { 0x0101, {}, true }, { 0x0103, block, true }, { 0x0107, {}, true } };
    case 3: return { { 0x0109, {}, true }, { 0x010A, {}, true } };
    case 4: return { { 0x0102, {}, true } };
    default: return {};
   }
}

void CmisCdbFwManagerHelperSm::startHelper() {
   if ( fwStatus() ) {
      auto const rs = fwStatus()->requestStatusIs();
      rs->processedIs( true );
      rs->stateIs( 1 );
      rs->timestampIs( request_.timestamp );
   }
   CmisCdbBaseHelperSm::startHelper();
}

void CmisCdbFwManagerHelperSm::onEnd( CmisCdbSmState s ) {
   if ( !fwStatus() ) return;
   fwStatus()->requestStatusIs()->stateIs( s == CmisCdbSmState::cdbSmSucceeded ? 2 : 3 );
}

} // namespace Xcvr

// The reflected fields' visits of the classes declared in CmisCdb.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( CmisCdbSmStatus, CMIS_CDB_SM_STATUS_FIELDS )
} // namespace Xcvr
