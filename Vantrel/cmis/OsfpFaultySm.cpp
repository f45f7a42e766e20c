// The faulty-module machine.
#include "Vantrel/cmis/OsfpFaultySm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using Hardware::UbokRequest;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::faultySm, []( OsfpSubSmArgs const & a ) {
   return Vyr::Ptr< OsfpBaseSm >( OsfpFaultySmIs(
      a.ocsd, a.ctrlSm, a.requests.empty() ? nullptr : a.requests.front() ) );
} );
} // namespace

OsfpFaultySm::OsfpFaultySm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                            Vyr::Ptr< UbokRequest > const & request )
      : OsfpBaseSm( ocsd, ctrlSm ), lowPowerRequest_( request ) {
   typeIs( OsfpOperSmType::faultySm );
}

Vyr::Ptr< OsfpFaultySm > OsfpFaultySmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                         OsfpCtrlSm * ctrlSm,
                                         Vyr::Ptr< UbokRequest > const & request ) {
   auto m = Vyr::make< OsfpFaultySm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

std::uint8_t OsfpFaultySm::lowerByte( std::uint8_t offset ) const {
   auto const raw = ctrlSm()->rawEeprom();
   auto const lower = raw ? raw->memory( Xcvr::CmisBankAndPage::lowerMemory() ) : std::nullopt;
   return lower && offset < lower->size() ? ( *lower )[ offset ] : 0;
}

void OsfpFaultySm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto * c = ctrlSm();
   auto const st = c->xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   c->operDel( Oper::faulty );
   // A verdict on a module that has since gone is stale: publishing it would
   // show an empty cage as present and faulty.
   if ( !c->modulePresent() ) {
      VTRACE( moduvarSmTrace(), 2, "{} faulty dropped, no module in the slot", name() );
      done_ = true;
      c->transition();
      return;
   }
   st->warmIs( true );
   st->faultyIs( true );

   std::uint8_t const identifier = lowerByte( identifierByte );
   std::uint8_t const version = lowerByte( revisionByte );
   // A CMIS 3.0 QSFP-DD module ignores the pin for low power; leave it be.
   bool const pinIgnored = identifier == qsfpDdIdentifier && version == cmisVersion3;
   if ( !pinIgnored ) {
      if ( auto const rt = ocsd()->configRt() ) rt->lowPowerIs( true );
   }

   if ( c->faultCount() >= c->maxConsecutiveFaultCount() ) {
      c->smbusConsecFailCountInc();
      if ( c->smbusConsecFailCount() >= c->maxSmbusConsecFail() ) st->unresponsiveToSmbusIs( true );
   }

   if ( st->presence() == Xcvr::XcvrPresence::xcvrPresent ) {
      c->handleGenerationId();
   } else {
      st->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
      st->presenceChangesIs( st->presenceChanges() + 1 );
      st->lastPresenceChangeIs( Vyr::System::currentTime() );
      st->generationIdIs( st->generationId() + 1 );
   }
   c->updateXcvrEventStats();

   // What the module itself says of its fault, as last read from it.
   if ( auto const es = c->cmisErrorStatus() ) {
      auto const decoded = c->parsedEeprom();
      auto const state = decoded ? Xcvr::CmisBaseEepromParser::valueToModuleState(
                                      decoded->moduleStateValue() )
                                 : Xcvr::CmisModuleState::moduleStateUnknown;
      es->updateModuleFaultCause( state, decoded ? decoded->moduleFaultCause() : 0 );
   }

   if ( !st->writableEeprom() || st->unresponsiveToSmbus() || !lowPowerRequest_ ) return;
   auto const & shadow = c->writeShadowIs();
   std::uint8_t value = shadow->globalControl() | CmisLowPowerSignal::lowPwrRequestSw;
   if ( version > 0x3f ) value |= CmisLowPowerSignal::lowPwrAllowRequestHw;
   globalControlLocal_ = value;
   outstandingRequestIs( lowPowerRequest_ );
   clearSmbusRequest( lowPowerRequest_ );
   c->qWrite( lowPowerRequest_, globalControlsByte, value );
   doStartSmbusRequest( lowPowerRequest_ );
}

void OsfpFaultySm::handleLowPower() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( done_ || !lowPowerRequest_ ) return;
   auto * c = ctrlSm();
   std::uint8_t const status = lowPowerRequest_->status();
   VTRACE( moduvarSmTrace(), 9, "{} lowPower Smbus status: {}", name(), status );
   if ( status == UbokRequest::statusSuccess ) {
      c->processSmbusSuccess();
      VANTREL_ASSERT( c->writeShadow(), "ctrlSm()->writeShadow()" );
      c->writeShadow()->globalControlIs( globalControlLocal_ );
      c->eventNotificationMaskedIs( false );
   } else if ( status == UbokRequest::statusFailure ) {
      VTRACE( moduvarSmTrace(), 9, "{} lowPower Smbus request failed", name() );
      c->eventNotificationMaskedIs( false );
      c->doUpdateSmbusError();
   }
}

void OsfpFaultySm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( done_ ) return;
   auto * c = ctrlSm();
   if ( c->hasOper( Oper::modulePresenceChange ) || c->hasOper( Oper::reinitialize ) ||
        c->hasOper( Oper::mediaTypeChange ) ) {
      exit();
   } else if ( c->hasOper( Oper::idpromDump ) || c->hasOper( Oper::diagPlus ) ||
               c->hasOper( Oper::diag ) ) {
      // The diagnostics go first; the slot comes back here after them.
      c->operIs( Oper::faulty, true );
      exit();
   }
}

void OsfpFaultySm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( done_ ) return;
   done_ = true;
   auto const st = ctrlSm()->xcvrStatus();
   st->unresponsiveToSmbusIs( false );
   st->faultyIs( false );
   st->warmIs( false );
   ctrlSm()->transition();
}

} // namespace Moduvar
