#include "Moduvar/Cfp2DcoCtrlSm.h"

#include "Hardware/Mdio.h"
#include "Xcvr/Cmis.h"

namespace Moduvar {

class Cfp2DcoCtrlSm::RequestReactor : public Vyr::NotifieeConst {
 public:
   explicit RequestReactor( Cfp2DcoCtrlSm * o ) : owner( o ) {}
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( !owner || attr != Hardware::UbokRequest::Attr::state ) return;
      auto const * r = static_cast< Hardware::UbokRequest const * >( notifierRaw() );
      if ( r && r->state() == Hardware::UbokRequest::completed ) owner->handleRequest();
   }
   Cfp2DcoCtrlSm * owner;
};

Cfp2DcoCtrlSm::Cfp2DcoCtrlSm( Cfp2DcoCtrlSmArgs a ) : Vyr::Entity( a.name ), args_( std::move( a ) ) {}

Cfp2DcoCtrlSm::~Cfp2DcoCtrlSm() { cancel(); }

void Cfp2DcoCtrlSm::cancel() {
   if ( vyrClock_ ) {
      vyrClock_->ownerIs( nullptr );
      vyrClock_->isZombieIs( true );
   }
   if ( vyrRequest_ ) {
      vyrRequest_->owner = nullptr;
      vyrRequest_->isZombieIs( true );
   }
   if ( request_ && request_->state() == Hardware::UbokRequest::started && request_->access() ) {
      request_->access()->withdraw( request_.ptr() );
   }
   step_ = Step::idle;
}

void Cfp2DcoCtrlSm::hasNotificationActiveIs( bool on ) {
   Vyr::Entity::hasNotificationActiveIs( on );
   if ( vyrRequest_ ) vyrRequest_->hasNotificationActiveIs( on );
   if ( vyrClock_ ) vyrClock_->hasNotificationActiveIs( on );
}

void Cfp2DcoCtrlSm::restart() {
   using St = Cfp2DcoCtrlState::CtrlState;
   restartsInc();
   auto * access = args_.bokImpl ? args_.bokImpl->access() : nullptr;
   auto const & clock = Vyr::activityManager().clock;
   if ( !access || !args_.xcvrStatus || !clock || !Vyr::EventLoop::current() ) {
      ctrlStateIs( St::faulty );
      return;
   }
   if ( !request_ ) {
      request_ = access->newRequest();
      vyrRequest_ = std::make_unique< RequestReactor >( this );
      vyrRequest_->notifierIs( request_.ptr() );
      vyrClock_ = std::make_unique< Vyr::ClockReactor< Cfp2DcoCtrlSm > >( clock, this, &Cfp2DcoCtrlSm::handleTimeout );
   }
   if ( ctrlState() == St::ready || step_ != Step::idle ) return;  // up, or its work is under way
   // Booting afresh: from the NVR table, with the whole failure budget.
   initialised_ = false;
   consecutiveFailuresIs( 0 );
   ctrlStateIs( St::booting );
   vyrClock_->timeMinIs( Vyr::never );
   read( Step::table8080, 0x8080 );
}

void Cfp2DcoCtrlSm::read( Step s, std::uint16_t table ) {
   step_ = s;
   request_->clear();
   Hardware::Mdio::readOp( *request_, Hardware::Mdio::address( mmd, table ), Vyr::Ptr< Hal::Buf >(), 0, 128 );
   request_->stateIs( Hardware::UbokRequest::started );
}

void Cfp2DcoCtrlSm::handleTimeout() {
   if ( step_ != Step::idle || ctrlState() == Cfp2DcoCtrlState::CtrlState::faulty ) return;
   initialised_ ? read( Step::tableB000, 0xB000 ) : read( Step::table8080, 0x8080 );
}

// The module does not answer: it is no longer run, and there is nothing
// more to wait for.
void Cfp2DcoCtrlSm::giveUp() {
   auto & st = *args_.xcvrStatus;
   initialised_ = false;
   // What it published of the module goes with it: nothing else clears the
   // CFP2-DCO part of a module that is no longer initialised.
   if ( auto dco = st.cfp2DcoNewStatus() ) {
      dco->cfp2DcoEepromContentsIs( Vyr::Ptr< Xcvr::Cfp2DcoEepromContents >() );
      st.cfp2DcoNewStatusDel();
   }
   if ( st.cfp2DcoInitialized() ) st.cfp2DcoInitializedIs( false );
   st.warmIs( true );
   vyrClock_->timeMinIs( Vyr::never );
   ctrlStateIs( Cfp2DcoCtrlState::CtrlState::faulty );
}

void Cfp2DcoCtrlSm::handleRequest() {
   Step const done = step_;
   step_ = Step::idle;
   if ( done == Step::idle ) return;
   auto & st = *args_.xcvrStatus;
   auto const now = Vyr::System::currentTime();
   if ( request_->status() != Hardware::UbokRequest::statusSuccess ) {
      mdioFailuresInc();
      consecutiveFailuresInc();
      if ( consecutiveFailures() >= failureBudget ) {
         giveUp();
         return;
      }
      vyrClock_->timeMinIs( now + monitorPeriod );
      return;
   }
   consecutiveFailuresIs( 0 );
   Pelin::Bytes const & words = request_->result( 0 );
   switch ( done ) {
    case Step::table8080: {
      // An NVR table keeps its byte in the low byte of each register.
      Pelin::Bytes bytes;
      for ( std::size_t i = 0; i + 1 < words.size(); i += 2 ) bytes.push_back( words[ i ] );
      st.idEepromContentsIs( Xcvr::CfpMsaMisTableId::table8080, bytes );
      if ( auto const * c = st.cfpMsaMisIdEepromContents();
           c && !c->checksumValid( Xcvr::CfpMsaMisTableId::table8080 ) ) {
         badEepromChecksumEventsInc();
         lastBadEepromChecksumEventIs( now );
      }
      // The module's CFP2-DCO part of the status: what was read of it.
      auto ee = Vyr::make< Xcvr::Cfp2DcoEepromContents >( st.name() );
      ee->bytesIs( bytes );
      st.cfp2DcoNewStatusIs()->cfp2DcoEepromContentsIs( ee );
      initialised_ = true;
      st.cfp2DcoInitializedIs( true );
      st.warmIs( true );
      // The first volatile read goes out before the state is told: its
      // listeners may let go of this controller.
      read( Step::tableB000, 0xB000 );
      ctrlStateIs( Cfp2DcoCtrlState::CtrlState::ready );
      return;
    }
    case Step::tableB000:
      st.idEepromContentsIs( Xcvr::CfpMsaMisTableId::tableB000, words );
      read( Step::tableB180, 0xB180 );
      return;
    case Step::tableB180:
      st.idEepromContentsIs( Xcvr::CfpMsaMisTableId::tableB180, words );
      domUpdatesInc();
      break;
    case Step::idle: break;
   }
   // The owner may have let go of this controller in its DOM-update handler.
   if ( vyrClock_ && !vyrClock_->isZombie() ) vyrClock_->timeMinIs( now + monitorPeriod );
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in Cfp2DcoCtrlSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( Cfp2DcoCtrlSm, CFP2_DCO_CTRL_SM_FIELDS )
} // namespace Moduvar
