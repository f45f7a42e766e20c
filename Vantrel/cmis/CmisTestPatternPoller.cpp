// The PRBS result poller.
#include "Vantrel/cmis/CmisTestPatternPoller.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

namespace {
// The page 14h registers the poller reads and writes.
constexpr Xcvr::CmisRegAddr selectorReg = Xcvr::CmisRegAddr::upper( 0, 0x14, 128, 1 );
constexpr Xcvr::CmisRegAddr hostLolReg = Xcvr::CmisRegAddr::upper( 0, 0x14, 138, 1 );
constexpr Xcvr::CmisRegAddr mediaLolReg = Xcvr::CmisRegAddr::upper( 0, 0x14, 139, 1 );
constexpr Xcvr::CmisRegAddr diagDataArea = Xcvr::CmisRegAddr::upper( 0, 0x14, 192, 64 );

std::string hex( Pelin::Bytes const & b ) {
   std::string s;
   for ( auto v : b ) s += fmt::format( "{:02x}", v );
   return s;
}
} // namespace

// ---------------------------------------------------------------- CmisTestPatternPoller

CmisTestPatternPoller::CmisTestPatternPoller( OsfpCtrlSm * ctrlSm,
                                              Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                                              Vyr::Ptr< Xcvr::TestPatternEepromParser > const & parser )
      : CmisPollerBase( ctrlSm, xcvrConfig ), ctrlSm_( ctrlSm ), xcvrConfig_( xcvrConfig ),
        parser_( parser ) {
   initializeBufs();
}

CmisTestPatternPoller::~CmisTestPatternPoller() = default;

Vyr::Ptr< CmisTestPatternPoller > cmisTestPatternPollerFactory(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::TestPatternEepromParser > const & parser ) {
   return Vyr::make< CmisTestPatternPoller >( ctrlSm, xcvrConfig, parser );
}

void CmisTestPatternPoller::initializeBufs() {
   auto const buf = []( Vyr::Ptr< Hal::Buf > & b, std::uint32_t n ) {
      if ( !b ) b = Vyr::make< Hal::Buf >( n );
      b->sizeIs( n );
      b->lengthIs( n );
   };
   buf( diagDataBuf_, diagDataArea.size() );
   buf( hostCheckLOLFlagsBuf_, 1 );
   buf( mediaCheckLOLFlagsBuf_, 1 );
}

void CmisTestPatternPoller::changeSelector( Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   VANTREL_ASSERT( request, "request" );
   ctrlSm_->qWriteUpperPage( request, selectorReg, activeSelector_ );
}

void CmisTestPatternPoller::enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   VANTREL_ASSERT( request, "request" );
   ctrlSm_->doReadArea( request, diagDataArea, diagDataBuf_ );
   ctrlSm_->doReadArea( request, hostLolReg, hostCheckLOLFlagsBuf_ );
   ctrlSm_->doReadArea( request, mediaLolReg, mediaCheckLOLFlagsBuf_ );
}

void CmisTestPatternPoller::processRead() {
   auto const raw = parser_ ? parser_->rawTestPatternContents() : nullptr;
   if ( !raw ) return;
   Pelin::Bytes const data( diagDataBuf_->data().begin(),
                            diagDataBuf_->data().begin() + diagDataArea.size() );
   raw->rawDiagDataIs( activeSelector_, data );
   raw->hostCheckerLolFlagRegisterIs( activeSelector_, hostCheckLOLFlagsBuf_->at( 0 ) );
   raw->mediaCheckerLolFlagRegisterIs( activeSelector_, mediaCheckLOLFlagsBuf_->at( 0 ) );
   VTRACE( moduvarSmTrace(), 9, "{} {} Raw Diagnostic Results: {}", name(), activeSelector_, hex( data ) );
   VTRACE( moduvarSmTrace(), 9, "{} {} Raw Poller LOL flags: Host: {} Media: {}", name(), activeSelector_,
           hostCheckLOLFlagsBuf_->at( 0 ), mediaCheckLOLFlagsBuf_->at( 0 ) );
}

// ---------------------------------------------------------------- CmisTestPatternPollerSm

std::string_view CmisTestPatternPollerSm::name( Phase p ) {
   switch ( p ) {
    case Phase::idle: return "idle";
    case Phase::selectorWrite: return "selectorWrite";
    case Phase::propagationWait: return "propagationWait";
    case Phase::resultsRead: return "resultsRead";
    case Phase::cycleWait: return "cycleWait";
    case Phase::retryWait: return "retryWait";
    case Phase::finished: return "finished";
   }
   return "?";
}

CmisTestPatternPollerSm::CmisTestPatternPollerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                  OsfpCtrlSm * ctrlSm,
                                                  Vyr::Ptr< Hardware::UbokRequest > const & writeSelectorRequest,
                                                  Vyr::Ptr< Hardware::UbokRequest > const & readResultsRequest )
      : OsfpBaseSm( ocsd, ctrlSm ), writeSelectorRequest_( writeSelectorRequest ),
        readResultsRequest_( readResultsRequest ) {
   propagationDelayClock_ = std::make_unique< Vyr::ClockReactor< CmisTestPatternPollerSm > >(
      ctrlSm ? ctrlSm->clock() : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ), this,
      &CmisTestPatternPollerSm::handlePropagationComplete );
   handlePropagationComplete();  // the first notification only initialises
}

CmisTestPatternPollerSm::~CmisTestPatternPollerSm() {
   if ( propagationDelayClock_ ) {
      propagationDelayClock_->isZombieIs( true );
      propagationDelayClock_->ownerIs( nullptr );
   }
}

Vyr::Ptr< CmisTestPatternPollerSm > CmisTestPatternPollerSm::CmisTestPatternPollerSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & writeSelectorRequest,
   Vyr::Ptr< Hardware::UbokRequest > const & readResultsRequest ) {
   auto m = Vyr::make< CmisTestPatternPollerSm >( ocsd, ctrlSm, writeSelectorRequest, readResultsRequest );
   m->hasNotificationActiveIs( true );
   return m;
}

void CmisTestPatternPollerSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( propagationDelayClock_ ) propagationDelayClock_->hasNotificationActiveIs( on );
}

void CmisTestPatternPollerSm::phaseIs( Phase p ) {
   if ( p == phase_ ) return;
   VTRACE( moduvarSmTrace(), 8, "{} test-pattern poller {} -> {}", OsfpBaseSm::name(), name( phase_ ), name( p ) );
   phase_ = p;
}

bool CmisTestPatternPollerSm::shouldReadSelector( Xcvr::TestPatternDiagnosticSelector s, bool hostActive,
                                                  bool mediaActive ) {
   switch ( s ) {
    case 1: return hostActive || mediaActive;
    case 2:
    case 3: return hostActive;
    case 4:
    case 5: return mediaActive;
    default: return false;
   }
}

std::string CmisTestPatternPollerSm::intfName() const {
   auto const o = ocsd();
   auto const cfg = o ? o->xcvrConfig() : nullptr;
   return cfg ? cfg->intfName( 0 ).value_or( std::string() ) : std::string();
}

void CmisTestPatternPollerSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   VTRACE( moduvarSmTrace(), 1, "{} Starting TestPatternPollerSm", OsfpBaseSm::name() );
   if ( ctrlSm() ) ctrlSm()->cmisSmbusTraceEnableIs( true );
   startPollingLoop();
}

void CmisTestPatternPollerSm::startPollingLoop() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   auto const o = ocsd();
   std::string const intf = intfName();
   auto const results = Xcvr::cmisTestPatternDiagResultsEepromContentsFactory( intf );
   auto const raw = Xcvr::cmisTestPatternRawEepromContentsFactory( intf );
   parser_ = Vyr::make< Xcvr::TestPatternEepromParser >(
      ctrlSm() ? Vyr::Ptr< Xcvr::CmisRawEepromContents const >( ctrlSm()->rawEeprom() ) : nullptr, raw, results );
   poller_ = cmisTestPatternPollerFactory( ctrlSm(), o ? o->xcvrConfig() : nullptr, parser_ );

   auto const dir = o ? o->testPatternStatusDir() : nullptr;
   auto const status = dir ? Xcvr::testPatternStatus( *dir, intf ) : nullptr;
   auto const caps = dir ? Xcvr::testPatternCapabilities( *dir, intf ) : nullptr;
   auto const host = status ? status->hostCheckerStatus() : nullptr;
   auto const media = status ? status->mediaCheckerStatus() : nullptr;
   bool const hostActive = host && host->operationalConfig().enabled;
   bool const mediaActive = media && media->operationalConfig().enabled;
   for ( Xcvr::CmisLane lane = 0; lane < 8; ++lane ) {
      if ( host ) host->testPatternLaneStatusDel( lane );
      if ( media ) media->testPatternLaneStatusDel( lane );
      if ( hostActive ) host->testPatternLaneStatusIs( lane );
      if ( mediaActive ) media->testPatternLaneStatusIs( lane );
   }
   selectorsToRead_.clear();
   if ( caps ) {
      for ( auto const & [ sel, supported ] : caps->diagnosticDataSupportedMap() ) {
         if ( !supported ) continue;
         bool const known = sel <= 6 || ( sel >= 17 && sel <= 21 );
         if ( !known ) {
            // Module data, not an invariant of ours: the code has no rule.
            VTRACE( moduvarSmTrace(), 1, "{} Skipping diagnostic selector {} without a reading rule",
                    OsfpBaseSm::name(), sel );
            continue;
         }
         if ( shouldReadSelector( sel, hostActive, mediaActive ) ) selectorsToRead_.insert( sel );
      }
   }
   queueSelectors();
   dequeueSelector();
   doPollLoop();
}

void CmisTestPatternPollerSm::queueSelectors() {
   selectorQueue_.assign( selectorsToRead_.begin(), selectorsToRead_.end() );
}

void CmisTestPatternPollerSm::dequeueSelector() {
   Xcvr::TestPatternDiagnosticSelector s = 0;
   if ( !selectorQueue_.empty() ) {
      s = selectorQueue_.front();
      selectorQueue_.pop_front();
   }
   VTRACE( moduvarSmTrace(), 7, "{} Writing selector: {}", OsfpBaseSm::name(), s );
   if ( poller_ ) poller_->activeSelectorIs( s );
}

void CmisTestPatternPollerSm::doPollLoop() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( !ctrlSm() || !writeSelectorRequest_ || !poller_ ) return;
   phaseIs( Phase::selectorWrite );
   outstandingRequestIs( writeSelectorRequest_ );
   writeSelectorRequest_->stateIs( Hardware::UbokRequest::completed );
   clearSmbusRequest( writeSelectorRequest_ );
   poller_->changeSelector( writeSelectorRequest_ );
   ctrlSm()->eventNotificationMaskedIs( true );
   writeSelectorRequest_->stateIs( Hardware::UbokRequest::started );
}

void CmisTestPatternPollerSm::handleSmbusRequest() {
   if ( outstandingRequest() == writeSelectorRequest_ ) {
      handleTestPatternWriteSelectorRequest();
   } else if ( outstandingRequest() == readResultsRequest_ ) {
      handleTestPatternReadResultsRequest();
   }
}

void CmisTestPatternPollerSm::handleTestPatternWriteSelectorRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   Vyr::Ptr< CmisTestPatternPollerSm > const self( this );
   auto const status = smbusRequestHelper();
   if ( status == Hardware::UbokRequest::statusFailure && !pollerFinished_ ) phaseIs( Phase::retryWait );
   if ( status != Hardware::UbokRequest::statusSuccess ) return;
   VTRACE( moduvarSmTrace(), 7, "{} Diagnostic Selector changed successfully", OsfpBaseSm::name() );
   phaseIs( Phase::propagationWait );
   propagationDelayClock_->timeMinIs( Vyr::System::currentTime() + propagationDelay_ );
}

void CmisTestPatternPollerSm::handlePropagationComplete() {
   if ( !propagationClockInitialized_ ) {
      propagationDelayClock_->timeMinIs( Vyr::never );
      propagationClockInitialized_ = true;
      return;
   }
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   propagationDelayClock_->timeMinIs( Vyr::never );
   doReadResults();
}

void CmisTestPatternPollerSm::doReadResults() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   if ( !ctrlSm() || !readResultsRequest_ || !poller_ ) return;
   phaseIs( Phase::resultsRead );
   outstandingRequestIs( readResultsRequest_ );
   readResultsRequest_->stateIs( Hardware::UbokRequest::completed );
   clearSmbusRequest( readResultsRequest_ );
   poller_->enqueueRead( readResultsRequest_ );
   ctrlSm()->eventNotificationMaskedIs( true );
   readResultsRequest_->stateIs( Hardware::UbokRequest::started );
}

void CmisTestPatternPollerSm::handleTestPatternReadResultsRequest() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   Vyr::Ptr< CmisTestPatternPollerSm > const self( this );
   auto const status = smbusRequestHelper();
   if ( status == Hardware::UbokRequest::statusFailure && !pollerFinished_ ) phaseIs( Phase::retryWait );
   if ( status != Hardware::UbokRequest::statusSuccess ) return;
   VTRACE( moduvarSmTrace(), 7, "{} Diagnostic Results have been read successfully", OsfpBaseSm::name() );
   if ( poller_ ) poller_->processRead();
   if ( !selectorQueue_.empty() ) {
      dequeueSelector();
      doPollLoop();
      return;
   }
   postPoll();
}

void CmisTestPatternPollerSm::postPoll() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   VTRACE( moduvarSmTrace(), 1, "{} Polling Interval Complete, parsing results", OsfpBaseSm::name() );
   if ( parser_ ) parser_->parsePrbsDiagnosticsResults();
   updateTestPatternStatus();
   phaseIs( Phase::cycleWait );
   timeMinIs( Vyr::System::currentTime() + pollPeriod_ );
   // Last: the parent may end this poller from inside the call.
   if ( ctrlSm() ) ctrlSm()->eventNotificationMaskedIs( false );
}

void CmisTestPatternPollerSm::updateTestPatternStatus() {
   auto const o = ocsd();
   auto const dir = o ? o->testPatternStatusDir() : nullptr;
   auto const status = dir ? Xcvr::testPatternStatus( *dir, intfName() ) : nullptr;
   auto const results = parser_ ? parser_->diagResultsContents() : nullptr;
   if ( !status || !results ) return;
   auto const & r = *results;
   for ( Xcvr::CmisLane lane = 0; lane < 8; ++lane ) {
      for ( bool media : { false, true } ) {
         auto const checker = media ? status->mediaCheckerStatus() : status->hostCheckerStatus();
         if ( !checker || checker->operationalConfig() == Xcvr::TestPatternSideConfig{} ||
              !checker->operationalConfig().enabled ) {
            continue;
         }
         auto const lanes = checker->testPatternLaneStatus( lane );
         if ( !lanes ) continue;  // the poller made every lane of an active checker
         auto const errors = ( media ? r.mediaErrorCount( lane ) : r.hostErrorCount( lane ) ).value_or( 0 );
         auto const bits = ( media ? r.mediaTotalBitsCount( lane ) : r.hostTotalBitsCount( lane ) ).value_or( 0 );
         auto const ber = ( media ? r.mediaBer( lane ) : r.hostBer( lane ) ).value_or( 0.0 );
         auto const lol = ( media ? r.mediaTotalBitsLSBLol( lane ) : r.hostTotalBitsLSBLol( lane ) ).value_or( false );
         auto const lolChanged =
            ( media ? r.mediaCheckerLolFlag( lane ) : r.hostCheckerLolFlag( lane ) ).value_or( false );
         VTRACE( moduvarSmTrace(), 9,
                 "{} Updating test pattern {} status object for lane {}, Errors: {}, Total Bits: {}, BER: {}, "
                 "Lock Lost: {}, Lock Lost Changed: {}",
                 OsfpBaseSm::name(), media ? "media" : "host", lane, errors, bits, ber, lol, lolChanged );
         lanes->updateStats( errors, bits, ber, lol, lolChanged );
      }
   }
}

void CmisTestPatternPollerSm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   timeMinIs( Vyr::never );
   VTRACE( moduvarSmTrace(), 0, "{} Restarting Polling Interval", OsfpBaseSm::name() );
   queueSelectors();
   dequeueSelector();
   doPollLoop();
}

void CmisTestPatternPollerSm::handleEvent() {
   VANTREL_ASSERT( false, "false && \"Unexpected function call\"" );
}

void CmisTestPatternPollerSm::onSmbusFatal() {
   phaseIs( Phase::finished );
   pollerFinishedIs( true );
}

void CmisTestPatternPollerSm::pollerFinishedIs( bool v ) {
   if ( pollerFinished_ == v ) return;
   pollerFinished_ = v;
   // A copy: the parent ends this poller, and drops its reactor, from inside.
   if ( auto const f = onFinished_; v && f ) f();
}

void CmisTestPatternPollerSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, OsfpBaseSm::name(), 5 );
   timeMinIs( Vyr::never );
   if ( propagationDelayClock_ ) propagationDelayClock_->timeMinIs( Vyr::never );
   if ( ctrlSm() ) ctrlSm()->cmisSmbusTraceEnableIs( false );
   onFinished_ = nullptr;
}

} // namespace Moduvar
