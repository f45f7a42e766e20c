#pragma once
// The PRBS result poller of a CMIS slot: a child of the test-pattern machine
// that reads the checkers' diagnostics (page 14h) selector by selector and
// publishes each active checker's per-lane results in the test-pattern
// status of the slot's first interface.
//
// One cycle: for every selector of interest, write it to 14h:128, wait
// propagationDelay (0.5 s), read 14h:192-255, 138 and 139 in one request;
// then decode and publish, and start the next cycle pollPeriod (6.0 s)
// after the end of this one. The controller's events stay masked from the
// first selector write to the end of the cycle. A failed transfer that may
// be retried restarts the cycle from its first selector after the
// controller's retry interval; one that may not ends polling
// (pollerFinished, which the parent watches). The poller consumes no
// operation and never hands control back itself.
//
// Selectors read: 1 while either checker runs, 2 and 3 while the host
// checker runs, 4 and 5 while the media checker runs, among those the
// module's capabilities mark supported; no other code. A code the
// capabilities mark supported outside the known ones (7-16, above 21) is
// module data, skipped with a trace.
#include "Vantrel/cmis/CmisPoller.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

#include "Xcvr/TestPattern.h"

#include <deque>
#include <functional>
#include <set>

namespace Moduvar {

// The bus side: the selector write, the results read and the hand-over of
// the read bytes to the parser's raw contents.
class CmisTestPatternPoller : public CmisPollerBase {
 public:
   CmisTestPatternPoller( OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                          Vyr::Ptr< Xcvr::TestPatternEepromParser > const & parser );
   ~CmisTestPatternPoller() override;
   auto inputs() const { return std::tie( ctrlSm_, xcvrConfig_, parser_ ); }

   Xcvr::TestPatternDiagnosticSelector activeSelector() const { return activeSelector_; }
   void activeSelectorIs( Xcvr::TestPatternDiagnosticSelector s ) { activeSelector_ = s; }
   Vyr::Ptr< Xcvr::TestPatternEepromParser > const & prbsEepromParser() const { return parser_; }

   void changeSelector( Vyr::Ptr< Hardware::UbokRequest > const & request );
   void enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) override;
   void processRead() override;

 private:
   void initializeBufs();
   OsfpCtrlSm * ctrlSm_;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig_;
   Vyr::Ptr< Xcvr::TestPatternEepromParser > parser_;
   Xcvr::TestPatternDiagnosticSelector activeSelector_ = 0;
   Vyr::Ptr< Hal::Buf > diagDataBuf_;
   Vyr::Ptr< Hal::Buf > hostCheckLOLFlagsBuf_;
   Vyr::Ptr< Hal::Buf > mediaCheckLOLFlagsBuf_;
};

Vyr::Ptr< CmisTestPatternPoller > cmisTestPatternPollerFactory(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::TestPatternEepromParser > const & parser );

class CmisTestPatternPollerSm : public OsfpBaseSm {
 public:
   static constexpr Vyr::Seconds defaultPollPeriod = 6.0;
   static constexpr Vyr::Seconds defaultPropagationDelay = 0.5;
   enum class Phase : std::uint8_t { idle, selectorWrite, propagationWait, resultsRead, cycleWait, retryWait, finished };
   static std::string_view name( Phase p );

   CmisTestPatternPollerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                            Vyr::Ptr< Hardware::UbokRequest > const & writeSelectorRequest,
                            Vyr::Ptr< Hardware::UbokRequest > const & readResultsRequest );
   ~CmisTestPatternPollerSm() override;
   static Vyr::Ptr< CmisTestPatternPollerSm > CmisTestPatternPollerSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Hardware::UbokRequest > const & writeSelectorRequest,
      Vyr::Ptr< Hardware::UbokRequest > const & readResultsRequest );
   using OsfpBaseSm::name;

   // Which selectors a cycle reads (false for codes without a rule).
   static bool shouldReadSelector( Xcvr::TestPatternDiagnosticSelector s, bool hostActive,
                                   bool mediaActive );

   Vyr::Seconds pollPeriod() const { return pollPeriod_; }
   Vyr::Seconds propagationDelay() const { return propagationDelay_; }
   bool pollerFinished() const { return pollerFinished_; }
   // The parent's reactor on pollerFinished.
   void pollerFinishedReactorIs( std::function< void() > f ) { onFinished_ = std::move( f ); }
   Phase phase() const { return phase_; }
   std::set< Xcvr::TestPatternDiagnosticSelector > const & selectorsToRead() const { return selectorsToRead_; }
   Vyr::Ptr< CmisTestPatternPoller > const & testPatternPoller() const { return poller_; }
   Vyr::Ptr< Xcvr::TestPatternEepromParser > const & prbsEepromParser() const { return parser_; }

   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleEvent() override;
   void onSmbusFatal() override;
   void handleSmbusRequest() override;
   void hasNotificationActiveIs( bool on ) override;

 private:
   std::string intfName() const;
   void phaseIs( Phase p );
   void startPollingLoop();
   void queueSelectors();
   void dequeueSelector();
   void doPollLoop();
   void handleTestPatternWriteSelectorRequest();
   void handlePropagationComplete();
   void doReadResults();
   void handleTestPatternReadResultsRequest();
   void postPoll();
   void updateTestPatternStatus();
   void pollerFinishedIs( bool v );

   Vyr::Ptr< Hardware::UbokRequest > writeSelectorRequest_;
   Vyr::Ptr< Hardware::UbokRequest > readResultsRequest_;
   Vyr::Ptr< Xcvr::TestPatternEepromParser > parser_;
   Vyr::Ptr< CmisTestPatternPoller > poller_;
   std::set< Xcvr::TestPatternDiagnosticSelector > selectorsToRead_;
   std::deque< Xcvr::TestPatternDiagnosticSelector > selectorQueue_;
   std::unique_ptr< Vyr::ClockReactor< CmisTestPatternPollerSm > > propagationDelayClock_;
   bool propagationClockInitialized_ = false;
   Vyr::Seconds pollPeriod_ = defaultPollPeriod;
   Vyr::Seconds propagationDelay_ = defaultPropagationDelay;
   bool pollerFinished_ = false;
   std::function< void() > onFinished_;
   Phase phase_ = Phase::idle;
};

} // namespace Moduvar
