// The least coherent FEC-degrade configuration machine.
#include "Vantrel/cmis/CmisFecDegradeConfigSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::fecDegradeConfigSm,
                                    []( OsfpSubSmArgs const & a ) {
                                       return Vyr::Ptr< OsfpBaseSm >(
                                          CmisFecDegradeConfigSm::CmisFecDegradeConfigSmIs(
                                             a.ocsd, a.ctrlSm,
                                             a.requests.empty() ? nullptr : a.requests.front() ) );
                                    } );
} // namespace

CmisFecDegradeConfigSm::CmisFecDegradeConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                OsfpCtrlSm * ctrlSm,
                                                Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisConfigChildSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::fecDegradeConfigSm );
}

Vyr::Ptr< CmisFecDegradeConfigSm > CmisFecDegradeConfigSm::CmisFecDegradeConfigSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto m = Vyr::make< CmisFecDegradeConfigSm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< CmisCliConfig > CmisFecDegradeConfigSm::cmisConfigCli() const {
   auto const o = ocsd();
   return o ? o->cmisConfigCli() : nullptr;
}

void CmisFecDegradeConfigSm::enter() {
   CmisSmTrace t( "virtual void Moduvar::CmisFecDegradeConfigSm::enter()", name(), 5 );
   ctrlSm()->operDel( Oper::fecDegradeChange );
   if ( auto const cli = cmisConfigCli() ) config_ = cli->coherentCmisFecDegradeConfig();
   if ( !config_.valid ) {
      VTRACE( moduvarSmTrace(), 2, "{} FEC degrade config is invalid", name() );
      exit();
      return;
   }
   ctrlSm()->cmisSmbusTraceEnableIs( true );
   doFecDegradeConfig();
}

void CmisFecDegradeConfigSm::doFecDegradeConfig() {
   CmisSmTrace t( "void Moduvar::CmisFecDegradeConfigSm::doFecDegradeConfig()", name(), 5 );
   auto * c = ctrlSm();
   outstandingRequestIs( request_ );
   clearSmbusRequest( request_ );
   auto const kind = c->activeSm() ? toString( c->activeSm()->type() ) : std::string_view( "none" );
   auto thresholds = []( std::uint16_t raise, std::uint16_t clear ) {
      return Pelin::Bytes{ static_cast< std::uint8_t >( raise >> 8 ), static_cast< std::uint8_t >( raise ),
                           static_cast< std::uint8_t >( clear >> 8 ), static_cast< std::uint8_t >( clear ) };
   };
   std::uint8_t control = 0;
   if ( config_.excessiveEnabled ) {
      VTRACE( moduvarSmTrace(), 2, "{} {}: set excessive FEC degrade thresholds raise {} clear {}",
              name(), kind, config_.excessiveRaise, config_.excessiveClear );
      c->qBlockWriteUpperPage( request_, excessiveThresholdsRegAddr,
                               thresholds( config_.excessiveRaise, config_.excessiveClear ), 4 );
      control = 0x02;
   }
   if ( config_.detectedEnabled ) {
      control = static_cast< std::uint8_t >( control | 0x01 );
      VTRACE( moduvarSmTrace(), 2, "{} {}: set detected FEC degrade thresholds raise {} clear {}",
              name(), kind, config_.detectedRaise, config_.detectedClear );
      c->qBlockWriteUpperPage( request_, detectedThresholdsRegAddr,
                               thresholds( config_.detectedRaise, config_.detectedClear ), 4 );
   }
   VTRACE( moduvarSmTrace(), 2, "{} {}: set FEC degrade control to excessive: {} detected: {}", name(),
           kind, ( control >> 1 ) & 1, control & 1 );
   c->qBlockWriteUpperPage( request_, controlRegAddr, Pelin::Bytes{ control }, 1 );
   doStartSmbusRequest( request_ );
}

void CmisFecDegradeConfigSm::handleFecDegradeConfigRequest() {
   CmisSmTrace t( "void Moduvar::CmisFecDegradeConfigSm::handleFecDegradeConfigRequest()", name(), 5 );
   if ( smbusRequestHelper() == Hardware::UbokRequest::statusSuccess ) exit();
}

void CmisFecDegradeConfigSm::handleTimeout() {
   CmisSmTrace t( "virtual void Moduvar::CmisFecDegradeConfigSm::handleTimeout()", name(), 5 );
   VANTREL_ASSERT( outstandingRequest() && outstandingRequest().ptr() == request_.ptr(),
                   ( std::string( name() ) + ": outstandingRequest NULL in CmisFecDegradeConfigSm" ).c_str() );
   doFecDegradeConfig();
}

void CmisFecDegradeConfigSm::handleEvent() {
   CmisSmTrace t( "virtual void Moduvar::CmisFecDegradeConfigSm::handleEvent()", name(), 5 );
   auto * c = ctrlSm();
   VANTREL_ASSERT( c->activeSm().ptr() == this, ( std::string( name() ) + ": incorrect activeSm" ).c_str() );
   VANTREL_ASSERT( outstandingRequest(), ( std::string( name() ) + ": NULL outstandingRequest in handleEvent()" ).c_str() );
   if ( c->hasOper( Oper::fecDegradeChange ) || c->hasOper( Oper::modulePresenceChange ) ||
        c->hasOper( Oper::reinitialize ) || c->hasOper( Oper::powerChange ) ) {
      abandonOutstandingRequest();
      exit();
   }
}

void CmisFecDegradeConfigSm::stopChecks() const {
   VANTREL_ASSERT( outstandingRequest(), ( std::string( name() ) + ": NULL outstandingRequest in stop()" ).c_str() );
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ), ( std::string( name() ) + ": activeSm type is not configSm" ).c_str() );
}

void CmisFecDegradeConfigSm::exit() {
   CmisSmTrace t( "virtual void Moduvar::CmisFecDegradeConfigSm::exit()", name(), 5 );
   timeMinIs( Vyr::never );
   if ( standAlone() ) {
      if ( ended_ ) return;
      ended_ = true;
      ctrlSm()->cmisSmbusTraceEnableIs( false );
      ctrlSm()->transition();
      return;
   }
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ), ( std::string( name() ) + ": activeSm type is not configSm" ).c_str() );
   complete();
}

} // namespace Moduvar
