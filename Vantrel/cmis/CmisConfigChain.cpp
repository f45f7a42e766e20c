// The configuration machine's child chain and the loopback adapter.
#include "Vantrel/cmis/CmisConfigChain.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Quilo/Quilo.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using Phase = CmisConfigChainPhase;

// ---------------------------------------------------------------- child reactors

// Holds one child and watches its completed flag. Counted, so that a reactor
// removed inside its own notification is freed only after it.
template< class Child >
class CmisConfigChain::VyrChild : public Vyr::PtrInterface,
                                  public Vantrel::AgentReactor< CmisConfigChain, Child > {
 public:
   using Complete = void ( CmisConfigChain::* )();
   VyrChild( CmisConfigChain * owner, Vyr::Ptr< Child > const & child, Complete complete )
         : Vantrel::AgentReactor< CmisConfigChain, Child >( child, owner ), child_( child ),
           complete_( complete ) {
      this->attributesOfInterestIs( { Child::Attr::completed } );
   }
   Vyr::Ptr< Child > const & child() const { return child_; }
   Vyr::Ptr< Child > childDel() { return std::exchange( child_, nullptr ); }
   void hasNotificationActiveIs( bool on ) override {
      Vyr::PtrInterface::hasNotificationActiveIs( on );
      Vantrel::AgentReactor< CmisConfigChain, Child >::hasNotificationActiveIs( on );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr != Child::Attr::completed ) return;
      ( this->owner()->*complete_ )();
   }

 private:
   Vyr::Ptr< Child > child_;
   Complete complete_;
};

// ---------------------------------------------------------------- adapter

Vyr::Ptr< CmisLoopbackCfgAdapter > CmisLoopbackCfgAdapter::CmisLoopbackCfgAdapterIs(
   CmisConfigChain * parent ) {
   auto a = Vyr::make< CmisLoopbackCfgAdapter >( parent );
   a->hasNotificationActiveIs( true );
   return a;
}

bool CmisLoopbackCfgAdapter::hasOper( OsfpOper::OsfpOperation op ) const {
   auto * c = parent_ && parent_->configSm() ? parent_->configSm()->ctrlSm() : nullptr;
   return c && c->hasOper( op );
}

void CmisLoopbackCfgAdapter::delOper( OsfpOper::OsfpOperation op ) {
   auto * c = parent_ && parent_->configSm() ? parent_->configSm()->ctrlSm() : nullptr;
   if ( c ) c->delOper( op );
}

void CmisLoopbackCfgAdapter::doTransition() {
   if ( parent_ ) parent_->loopbackSmComplete();
}

// ---------------------------------------------------------------- the chain

namespace {
std::optional< bool > & loopbackToggle() {
   static std::optional< bool > t;
   return t;
}
CmisConfigChain::FrequencyTuningSmMaker & frequencyTuningSmMaker() {
   static CmisConfigChain::FrequencyTuningSmMaker m;
   return m;
}
} // namespace

bool CmisConfigChain::loopbackToggleEnabled() {
   auto & t = loopbackToggle();
   if ( !t ) t = Xcvr::getToggleState( "CmisLoopback", "Xcvr.json", true );
   return *t;
}

void CmisConfigChain::loopbackToggleForget() { loopbackToggle().reset(); }

CmisConfigChain::FrequencyTuningSmMaker CmisConfigChain::frequencyTuningSmMakerIs(
   FrequencyTuningSmMaker m ) {
   return std::exchange( frequencyTuningSmMaker(), std::move( m ) );
}

CmisConfigChain::CmisConfigChain( OsfpBaseSm * configSm, Hooks hooks )
      : configSm_( configSm ), hooks_( std::move( hooks ) ) {
   VANTREL_ASSERT( configSm_, "configSm" );
}

Vyr::Ptr< CmisConfigChain > CmisConfigChain::CmisConfigChainIs( OsfpBaseSm * configSm,
                                                                 Hooks hooks ) {
   auto c = Vyr::make< CmisConfigChain >( configSm, std::move( hooks ) );
   c->hasNotificationActiveIs( true );
   return c;
}

CmisConfigChain::~CmisConfigChain() {
   vyrDoZombieReactors( true );
   tuningSmDel();
   frequencyTuningSmDel();
   vendorConfigSmDel();
   txOutputPowerSmDel();
   squelchSmDel();
   fecDegradeSmDel();
   loopbackSmDel();
   loopbackAdapterDel();
}

Vyr::Ptr< OsfpCommonSmData > CmisConfigChain::ocsd() const { return configSm_->ocsd(); }
OsfpCtrlSm * CmisConfigChain::ctrlSm() const { return configSm_->ctrlSm(); }

CmisConfigChain::Request CmisConfigChain::newRequest() const {
   // The children's transfers carry the configuration machine's kind, and
   // with it that kind's write delay.
   return ctrlSm()->newSmbusRequest( configSm_->type() );
}

void CmisConfigChain::phaseIs( Phase p ) {
   if ( p == phase_ ) return;
   VTRACE( moduvarSmTrace(), 7, "{} config chain {} -> {}", configSm_->name(),
           toString( phase_ ), toString( p ) );
   phase_ = p;
}

#define CMIS_CHAIN_CHILD_ACCESSOR( T, attr, slot )                                  \
   Vyr::Ptr< T > CmisConfigChain::attr() const {                                   \
      return slot ? slot->child() : Vyr::Ptr< T >();                               \
   }                                                                               \
   Vyr::Ptr< T > CmisConfigChain::attr##Del() { return childDel( slot ); }
CMIS_CHAIN_CHILD_ACCESSOR( OsfpTuningSm, tuningSm, vyrTuningSm_ )
CMIS_CHAIN_CHILD_ACCESSOR( OsfpFrequencyTuningSm, frequencyTuningSm, vyrFrequencyTuningSm_ )
CMIS_CHAIN_CHILD_ACCESSOR( OsfpVendorConfigSm, vendorConfigSm, vyrVendorConfigSm_ )
CMIS_CHAIN_CHILD_ACCESSOR( CmisTxOutputPowerSm, txOutputPowerSm, vyrTxOutputPowerSm_ )
CMIS_CHAIN_CHILD_ACCESSOR( CmisSquelchSm, squelchSm, vyrSquelchSm_ )
CMIS_CHAIN_CHILD_ACCESSOR( CmisFecDegradeConfigSm, fecDegradeSm, vyrFecDegradeSm_ )
#undef CMIS_CHAIN_CHILD_ACCESSOR

template< class Child >
Vyr::Ptr< Child > CmisConfigChain::childDel( Vyr::Ptr< VyrChild< Child > > & slot ) {
   Vyr::Ptr< VyrChild< Child > > r = std::move( slot );
   slot = nullptr;
   if ( !r ) return {};
   r->isZombieIs( true );
   r->ownerIs( nullptr );
   r->hasNotificationActiveIs( false );
   Vyr::Ptr< Child > child = r->childDel();
   if ( child ) {
      child->hasNotificationActiveIs( false );
      child->vyrDoZombieReactors( true );
   }
   // Either may be on the stack: the child ending in its own exit(), the
   // reactor delivering its completed flag.
   Vyr::deferredRelease( r );
   if ( child ) Vyr::deferredRelease( child );
   return child;
}

template< class Child >
void CmisConfigChain::childIs( Vyr::Ptr< VyrChild< Child > > & slot,
                               Vyr::Ptr< Child > const & child,
                               void ( CmisConfigChain::*complete )() ) {
   if ( slot ) {
      slot->isZombieIs( true );
      slot->ownerIs( nullptr );
      Vyr::deferredRelease( slot );
   }
   slot = Vyr::make< VyrChild< Child > >( this, child, complete );
   slot->hasNotificationActiveIs( hasNotificationActive() );
   ( this->*complete )();  // nothing yet: a new child has not completed
   child->hasNotificationActiveIs( hasNotificationActive() );
}

Vyr::Ptr< OsfpTuningSm > CmisConfigChain::tuningSmIs( Vyr::Ptr< OsfpCommonSmData > const & o,
                                                       OsfpCtrlSm * c, Request const & r ) {
   childIs( vyrTuningSm_, OsfpTuningSm::OsfpTuningSmIs( o, c, r ),
            &CmisConfigChain::tuningSmComplete );
   return tuningSm();
}

Vyr::Ptr< OsfpFrequencyTuningSm > CmisConfigChain::frequencyTuningSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & o, OsfpCtrlSm * c, Request const & readConfig,
   Request const & deinit, Request const & deinitStateRead, Request const & tuning ) {
   auto const & make = frequencyTuningSmMaker();
   auto child = make ? make( o, c, readConfig, deinit, deinitStateRead, tuning )
                     : OsfpFrequencyTuningSm::OsfpFrequencyTuningSmIs( o, c, readConfig, deinit,
                                                                       deinitStateRead, tuning );
   childIs( vyrFrequencyTuningSm_, child, &CmisConfigChain::frequencyTuningSmComplete );
   return frequencyTuningSm();
}

Vyr::Ptr< OsfpVendorConfigSm > CmisConfigChain::vendorConfigSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & o, OsfpCtrlSm * c, Request const & r ) {
   childIs( vyrVendorConfigSm_, OsfpVendorConfigSm::OsfpVendorConfigSmIs( o, c, r ),
            &CmisConfigChain::vendorConfigSmComplete );
   return vendorConfigSm();
}

Vyr::Ptr< CmisTxOutputPowerSm > CmisConfigChain::txOutputPowerSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & o, OsfpCtrlSm * c, Request const & r ) {
   childIs( vyrTxOutputPowerSm_, CmisTxOutputPowerSm::CmisTxOutputPowerSmIs( o, c, r ),
            &CmisConfigChain::txOutputPowerSmComplete );
   return txOutputPowerSm();
}

Vyr::Ptr< CmisSquelchSm > CmisConfigChain::squelchSmIs( Vyr::Ptr< OsfpCommonSmData > const & o,
                                                        OsfpCtrlSm * c, Request const & r ) {
   childIs( vyrSquelchSm_, CmisSquelchSm::CmisSquelchSmIs( o, c, r ),
            &CmisConfigChain::squelchSmComplete );
   return squelchSm();
}

Vyr::Ptr< CmisFecDegradeConfigSm > CmisConfigChain::fecDegradeSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & o, OsfpCtrlSm * c, Request const & r ) {
   childIs( vyrFecDegradeSm_, CmisFecDegradeConfigSm::CmisFecDegradeConfigSmIs( o, c, r ),
            &CmisConfigChain::fecDegradeSmComplete );
   return fecDegradeSm();
}

Vyr::Ptr< CmisLoopback::Sm > CmisConfigChain::loopbackSmIs( Vyr::Ptr< OsfpCommonSmData > const & o,
                                                             OsfpCtrlSm * c, IOsfpCtrlSm * i,
                                                             Request const & r ) {
   if ( loopbackSm_ && loopbackSm_->ocsd() == o && loopbackSm_->ctrlSm() == c &&
        loopbackSm_->loopbackRequest() == r ) {
      loopbackSm_->iCtrlSmIs( i );
   } else {
      if ( loopbackSm_ ) {
         loopbackSm_->hasNotificationActiveIs( false );
         Vyr::deferredRelease( loopbackSm_ );
      }
      loopbackSm_ = CmisLoopback::Sm::SmIs( o, c, i, r );
   }
   loopbackSm_->hasNotificationActiveIs( true );
   return loopbackSm_;
}

Vyr::Ptr< CmisLoopbackCfgAdapter > CmisConfigChain::loopbackAdapterIs( CmisConfigChain * parent ) {
   if ( loopbackAdapter_ && loopbackAdapter_->parent() == parent ) return loopbackAdapter_;
   if ( loopbackAdapter_ ) loopbackAdapterDel();
   loopbackAdapter_ = CmisLoopbackCfgAdapter::CmisLoopbackCfgAdapterIs( parent );
   return loopbackAdapter_;
}

Vyr::Ptr< CmisLoopback::Sm > CmisConfigChain::loopbackSmDel() {
   Vyr::Ptr< CmisLoopback::Sm > sm = std::move( loopbackSm_ );
   loopbackSm_ = nullptr;
   if ( !sm ) return sm;
   sm->hasNotificationActiveIs( false );
   // The machine calls the adapter from its own exit(): it is still on the
   // stack when the chain lets it go.
   Vyr::deferredRelease( sm );
   return sm;
}

Vyr::Ptr< CmisLoopbackCfgAdapter > CmisConfigChain::loopbackAdapterDel() {
   Vyr::Ptr< CmisLoopbackCfgAdapter > a = std::move( loopbackAdapter_ );
   loopbackAdapter_ = nullptr;
   if ( !a ) return a;
   a->parentDel();
   a->hasNotificationActiveIs( false );
   Vyr::deferredRelease( a );
   return a;
}

// ---------------------------------------------------------------- links

void CmisConfigChain::startTuningSm() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   VANTREL_ASSERT( !tuningSm(), "!tuningSm()" );
   phaseIs( Phase::chainTuning );
   auto const sm = tuningSmIs( ocsd(), ctrlSm(), newRequest() );
   sm->enter();
}

void CmisConfigChain::tuningSmComplete() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const sm = tuningSm();
   if ( !sm || !sm->completed() ) return;
   tuningSmDel();
   startVendorConfigSm();
}

void CmisConfigChain::startVendorConfigSm() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   VANTREL_ASSERT( !vendorConfigSm(), "!vendorConfigSm()" );
   phaseIs( Phase::chainVendorConfig );
   auto const sm = vendorConfigSmIs( ocsd(), ctrlSm(), newRequest() );
   sm->enter();
}

void CmisConfigChain::vendorConfigSmComplete() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const sm = vendorConfigSm();
   if ( !sm || !sm->completed() ) return;
   vendorConfigSmDel();
   maybeConfigureTxOutputPower();
}

void CmisConfigChain::maybeConfigureTxOutputPower() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const st = ocsd() ? ocsd()->xcvrStatus() : nullptr;
   if ( st && st->capabilities().programmableOutputPower ) {
      startTxOutputPowerSm();
   } else {
      startSquelchSm();
   }
}

void CmisConfigChain::startTxOutputPowerSm() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   VANTREL_ASSERT( !txOutputPowerSm(), "!txOutputPowerSm()" );
   phaseIs( Phase::chainTxOutputPower );
   auto const sm = txOutputPowerSmIs( ocsd(), ctrlSm(), newRequest() );
   sm->enter();
}

void CmisConfigChain::txOutputPowerSmComplete() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const sm = txOutputPowerSm();
   if ( !sm || !sm->completed() ) return;
   txOutputPowerSmDel();
   startSquelchSm();
}

void CmisConfigChain::startSquelchSm() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   VANTREL_ASSERT( !squelchSm(), "!squelchSm()" );
   phaseIs( Phase::chainSquelch );
   auto const sm = squelchSmIs( ocsd(), ctrlSm(), newRequest() );
   sm->enter();
}

void CmisConfigChain::squelchSmComplete() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const sm = squelchSm();
   if ( !sm || !sm->completed() ) return;
   squelchSmDel();
   maybeConfigureCoherentFecDegrade();
}

void CmisConfigChain::maybeConfigureCoherentFecDegrade() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const o = ocsd();
   auto const cfg = o ? o->xcvrConfig() : nullptr;
   std::string const intf = cfg ? cfg->intfName( 0 ).value_or( std::string() ) : std::string();
   auto const coherent = o ? o->cmisCoherentStatusDir() : nullptr;
   auto const dir = coherent ? coherent->fecDegradeStatusDir() : nullptr;
   auto const caps = dir ? dir->capabilities( Quilo::IntfId( intf ).toString() ) : std::nullopt;
   if ( caps && ( caps->detectedDegradeSupport || caps->excessiveDegradeSupport ) ) {
      startFecDegradeSm();
   } else {
      maybeConfigureFrequencyTuning();
   }
}

void CmisConfigChain::startFecDegradeSm() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   VANTREL_ASSERT( !fecDegradeSm(), "!fecDegradeSm()" );
   phaseIs( Phase::chainFecDegrade );
   auto const sm = fecDegradeSmIs( ocsd(), ctrlSm(), newRequest() );
   sm->enter();
}

void CmisConfigChain::fecDegradeSmComplete() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const sm = fecDegradeSm();
   if ( !sm || !sm->completed() ) return;
   fecDegradeSmDel();
   maybeConfigureFrequencyTuning();
}

void CmisConfigChain::maybeConfigureFrequencyTuning() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const st = ocsd() ? ocsd()->xcvrStatus() : nullptr;
   if ( !st || !st->capabilities().frequencyTunable ) {
      maybeConfigureLoopback();
      return;
   }
   // The laser's tuning registers are the CMIS parser's alone. An SFP-DD
   // slot is read by the SFP-DD parser, which has none, yet a module there
   // may advertise a tunable laser: the slot cannot tune it, and the run
   // goes on without. The change the tuning would have taken off is taken
   // off here, or it would start the configuration again at once.
   if ( st->xcvrType() == Xcvr::XcvrType::sfpDd ) {
      VTRACE( moduvarSmTrace(), 2, "{} no laser tuning in a sfpDd slot, frequency tuning skipped",
              configSm_->name() );
      ctrlSm()->operDel( Oper::frequencyTuningChange );
      maybeConfigureLoopback();
      return;
   }
   startFrequencyTuningSm();
}

void CmisConfigChain::startFrequencyTuningSm() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   VANTREL_ASSERT( !frequencyTuningSm(), "!frequencyTuningSm()" );
   phaseIs( Phase::chainFrequencyTuning );
   auto const sm = frequencyTuningSmIs( ocsd(), ctrlSm(), newRequest(), newRequest(),
                                        newRequest(), newRequest() );
   sm->enter();
}

void CmisConfigChain::frequencyTuningSmComplete() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const sm = frequencyTuningSm();
   if ( !sm || !sm->completed() ) return;
   bool const success = sm->success();
   frequencyTuningSmDel();
   if ( success ) {
      maybeConfigureLoopback();
   } else {
      frequencyTuningFailed();
   }
}

void CmisConfigChain::frequencyTuningFailed() {
   // The laser did not take the frequency (or the configuration named none
   // it can tune to): the run ends here, with no final writes. The
   // transmitters stay disabled and the data paths deinitialised, so that a
   // laser on the wrong frequency never transmits on the line; the next
   // configuration change (a valid frequency) runs the configuration again
   // and brings the lanes up.
   VTRACE( moduvarSmTrace(), 0,
           "{} frequency tuning failed, configuration ends without enabling the transmitters",
           configSm_->name() );
   phaseIs( Phase::chainExited );
   if ( hooks_.exit ) hooks_.exit();
}

void CmisConfigChain::maybeConfigureLoopback() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   auto const st = ocsd() ? ocsd()->xcvrStatus() : nullptr;
   VANTREL_ASSERT( st && st->eepromContents(), "eeprom contents must be available" );
   // The test-pattern contents come from page 13h; a module without it has none.
   auto const raw = st->rawEeprom();
   bool const testPatternContents =
      raw && raw->memoryPtr( Xcvr::CmisBankAndPage::upper( 0, 0x13 ) ) != nullptr;
   // Any host-side or media-side loopback (page 13h byte 128, bits 0-3).
   bool const anyLoopbackSupported =
      ( st->eepromContents()->testPatternAdvertisement().loopback & 0x0F ) != 0;
   if ( testPatternContents && loopbackToggleEnabled() && anyLoopbackSupported ) {
      startLoopbackSm();
   } else {
      loopbackSmComplete();
   }
}

void CmisConfigChain::startLoopbackSm() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   phaseIs( Phase::chainLoopback );
   auto const adapter = loopbackAdapterIs( this );
   auto const req = ctrlSm()->newSmbusRequest( OsfpOperSmType::loopbackConfigSm );
   auto const sm = loopbackSmIs( ocsd(), ctrlSm(), adapter.ptr(), req );
   sm->enter();
}

void CmisConfigChain::loopbackSmComplete() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   loopbackSmDel();
   loopbackAdapterDel();
   phaseIs( Phase::chainFinalState );
   if ( hooks_.doSetTxAndModulePwrFinalState ) hooks_.doSetTxAndModulePwrFinalState();
}

// ---------------------------------------------------------------- stop and teardown

void CmisConfigChain::stop() {
   CmisSmTrace t( __PRETTY_FUNCTION__, configSm_->name(), 5 );
   if ( auto sm = tuningSm() ) {
      if ( sm->outstandingRequest() ) sm->stop();
      tuningSmDel();
   }
   if ( auto sm = frequencyTuningSm() ) {
      sm->stop();
      frequencyTuningSmDel();
   }
   if ( auto sm = vendorConfigSm() ) {
      if ( sm->outstandingRequest() ) sm->stop();
      vendorConfigSmDel();
   }
   if ( auto sm = txOutputPowerSm() ) {
      sm->stop();
      txOutputPowerSmDel();
   }
   if ( auto sm = squelchSm() ) {
      sm->stop();
      squelchSmDel();
   }
   if ( auto sm = fecDegradeSm() ) {
      sm->stop();
      fecDegradeSmDel();
   }
   phaseIs( Phase::chainExited );
}

void CmisConfigChain::hasNotificationActiveIs( bool on ) {
   if ( on == hasNotificationActive() ) return;
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   auto each = [ on ]( auto const & slot ) {
      if ( !slot ) return;
      slot->hasNotificationActiveIs( on );
      if ( slot->child() ) slot->child()->hasNotificationActiveIs( on );
   };
   each( vyrTuningSm_ );
   each( vyrFrequencyTuningSm_ );
   each( vyrVendorConfigSm_ );
   each( vyrTxOutputPowerSm_ );
   each( vyrSquelchSm_ );
   each( vyrFecDegradeSm_ );
   if ( loopbackSm_ ) loopbackSm_->hasNotificationActiveIs( on );
   if ( loopbackAdapter_ ) loopbackAdapter_->hasNotificationActiveIs( on );
}

void CmisConfigChain::vyrDoZombieReactors( bool z ) {
   if ( z == zombie_ ) return;
   zombie_ = z;
   auto each = [ z ]( auto const & slot ) {
      if ( slot ) slot->isZombieIs( z );
   };
   each( vyrTuningSm_ );
   each( vyrFrequencyTuningSm_ );
   each( vyrVendorConfigSm_ );
   each( vyrTxOutputPowerSm_ );
   each( vyrSquelchSm_ );
   each( vyrFecDegradeSm_ );
}

} // namespace Moduvar
