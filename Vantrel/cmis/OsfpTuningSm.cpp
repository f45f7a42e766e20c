// The signal-tuning machine.
#include "Vantrel/cmis/OsfpTuningSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using Hardware::UbokRequest;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::tuningSm, []( OsfpSubSmArgs const & a ) {
   return Vyr::Ptr< OsfpBaseSm >( OsfpTuningSm::OsfpTuningSmIs(
      a.ocsd, a.ctrlSm, a.requests.empty() ? nullptr : a.requests.front() ) );
} );

} // namespace

OsfpTuningSm::OsfpTuningSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                            Vyr::Ptr< UbokRequest > const & request )
      : CmisConfigChildSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::tuningSm );
   eepromManagerIs();
}

OsfpTuningSm::~OsfpTuningSm() = default;

Vyr::Ptr< OsfpTuningSm > OsfpTuningSm::OsfpTuningSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                       OsfpCtrlSm * ctrlSm,
                                                       Vyr::Ptr< UbokRequest > const & request ) {
   auto m = Vyr::make< OsfpTuningSm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< Xcvr::CmisStatus > OsfpTuningSm::xcvrStatus() const {
   auto const o = ocsd();
   return o ? o->xcvrStatus() : nullptr;
}

Vyr::Ptr< CmisCliConfig > OsfpTuningSm::cmisConfigCli() const {
   auto const o = ocsd();
   return o ? o->cmisConfigCli() : nullptr;
}

Vyr::Ptr< CmisEepromManager > const & OsfpTuningSm::eepromManagerIs() {
   auto const st = xcvrStatus();
   if ( !st || !ctrlSm() ) return eepromManager_;
   auto const raw = ctrlSm()->rawEeprom();
   auto const decoded = ctrlSm()->parsedEeprom();
   auto const & m = eepromManager_;
   if ( m && m->name() == st->name() && m->xcvrType() == st->xcvrType() &&
        m->rawEeprom() == raw && m->eepromContents() == decoded ) {
      return eepromManager_;
   }
   eepromManager_ = cmisEepromManagerFactory( st->name(), st->xcvrType(), raw, decoded );
   return eepromManager_;
}

Xcvr::CmisBaseEepromParser const * OsfpTuningSm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser().ptr() : nullptr;
}

Vyr::Ptr< Xcvr::CmisControlSet > const & OsfpTuningSm::osfpControlSetIs( Pelin::Bytes const & bytes,
                                                                          std::uint8_t lanes ) {
   osfpControlSet_ = Xcvr::cmisControlSetFactory( bytes, lanes );
   return osfpControlSet_;
}

void OsfpTuningSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto * c = ctrlSm();
   // Both settings consume a pending tuning change: this run applies the
   // newest values.
   c->operDel( Oper::tuningChange );
   auto const st = xcvrStatus();
   if ( st && st->overheating() ) {
      VTRACE( moduvarSmTrace(), 2, "{} leave tuningSm because overheating", name() );
      exit();
      return;
   }
   c->cmisSmbusTraceEnableIs( true );
   applyControlSet();
}

void OsfpTuningSm::applyControlSet() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto * c = ctrlSm();
   auto const & shadow = c->writeShadow();
   VANTREL_ASSERT( shadow, "ctrlSm()->writeShadow()" );
   auto const * parser = eepromParser();
   VANTREL_ASSERT( parser, "eepromParser()" );
   Xcvr::CmisRegAddr const area = parser->controlSet0();
   if ( shadow->activeControlSet().size() != area.size() ) {
      // No active control set known yet (nothing has read it since the
      // agent started): the values cannot be laid over it. A stand-alone
      // run ends without a write; the next configuration reads the set and
      // runs this machine as its child.
      VANTREL_ASSERT( standAlone(), "ctrlSm()->writeShadow()->activeControlSet().size() == "
                                    "eepromParser()->controlSet0().size()" );
      VTRACE( moduvarSmTrace(), 0,
              "{} skip tuning because the active control set has not been read", name() );
      exit();
      return;
   }
   auto const st = xcvrStatus();
   auto const lanes = static_cast< std::uint8_t >(
      std::min< std::uint32_t >( st ? st->capabilities().maxChannels : 0,
                                 Xcvr::cmisMaxControlSetLanes ) );
   auto const & set = osfpControlSetIs( shadow->activeControlSet(), lanes );
   if ( auto const cli = cmisConfigCli() ) {
      for ( auto const & [ laneId, value ] : cli->slotTuningParamsMap() ) {
         // A tuning entry for a lane beyond the control set is configuration
         // we cannot place: refused, the other lanes are tuned.
         if ( laneId >= Xcvr::cmisMaxControlSetLanes ) {
            VTRACE( moduvarSmTrace(), 0, "{} tuning of lane {} ignored: not a control-set lane",
                    name(), laneId );
            continue;
         }
         set->tuningIs( laneId, value );
      }
   }
   Pelin::Bytes const image = set->registerImage();
   if ( image == shadow->activeControlSet() ) {
      VTRACE( moduvarSmTrace(), 2, "{} skip tuning because of matching tuning data", name() );
      exit();
      return;
   }
   VANTREL_ASSERT( request_, "controlSet0Request()" );
   clearSmbusRequest( request_ );
   outstandingRequestIs( request_ );
   c->qBlockWriteUpperPage( request_, area, image, static_cast< std::uint8_t >( area.size() ) );
   if ( standAlone() ) {
      c->qWriteUpperPage( request_, parser->applyImmediateControlSet0(), set->laneMask() );
   } else {
      c->qWriteUpperPage( request_, parser->applyDataPathInitControlSet0(),
                          c->getDesiredApplyDataPathInit() );
   }
   request_->stateIs( UbokRequest::started );
   VTRACE( moduvarSmTrace(), 2, "{} tuningSm applying control set 0:\n{}", name(),
           set->prettyStringRep() );
   c->eventNotificationMaskedIs( true );
}

void OsfpTuningSm::handleControlSet0Request() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ended_ || !request_ ) return;
   auto * c = ctrlSm();
   std::uint8_t const status = request_->status();
   VTRACE( moduvarSmTrace(), 7, "{} Smbus status: {}", name(), status );
   if ( status == UbokRequest::statusSuccess ) {
      c->processSmbusSuccess();
      c->writeShadow()->activeControlSetIs( osfpControlSet_->registerImage() );
      exit();
   } else if ( status == UbokRequest::statusFailure ) {
      if ( c->processSmbusFailure() ) {
         timeMinIs( Vyr::System::currentTime() + c->smbusRetryInterval() );
         c->eventNotificationMaskedIs( false );
      } else {
         exit();
      }
   }
}

void OsfpTuningSm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ended_ ) return;
   VANTREL_ASSERT( !outstandingRequest() || outstandingRequest() == request_,
                   "outstanding request is not the control set 0 request" );
   applyControlSet();
}

void OsfpTuningSm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ended_ ) return;
   auto * c = ctrlSm();
   VANTREL_ASSERT( c->activeSm().ptr() == this, "ctrlSm()->activeSm() == this" );
   // Only a machine waiting for a retry sees events: a write in flight
   // holds them back, and a finished machine has ended.
   if ( !outstandingRequest() ) return;
   if ( c->hasOper( Oper::tuningChange ) || c->hasOper( Oper::modulePresenceChange ) ||
        c->hasOper( Oper::reinitialize ) || c->hasOper( Oper::powerChange ) ||
        c->hasOper( Oper::faulty ) ) {
      abandonOutstandingRequest();
      exit();
   }
}

void OsfpTuningSm::stopChecks() const {
   VANTREL_ASSERT( outstandingRequest(), "NULL outstandingRequest in stop()" );
   CmisConfigChildSm::stopChecks();
}

void OsfpTuningSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ended_ ) return;
   timeMinIs( Vyr::never );
   auto * c = ctrlSm();
   if ( standAlone() ) {
      ended_ = true;
      c->cmisSmbusTraceEnableIs( false );
      c->transition();
      return;
   }
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
   ended_ = true;
   complete();
}

} // namespace Moduvar
