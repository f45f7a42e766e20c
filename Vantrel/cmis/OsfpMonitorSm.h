#pragma once
// The idle machine of a CMIS slot (operations monitor and signalChange). It
// polls the module at the slot's module poll interval: in one request the
// due flags (OsfpFlagsPoller), DOM values (OsfpDomPoller) and fast-polled
// VDM registers (CmisEnhancedDomRegPoller, left out of a request that holds
// the DOM areas); then, when due, the VDM pages one per request
// (CmisEnhancedDomPoller), after which the enhanced-DOM values are decoded
// and published. It queues deferred transmitter configuration, stretches
// every poller's interval by slowDownFactor while the module's firmware is
// updated, and hands control back as soon as an operation it yields to is
// pending. A module counts as warm exactly while the monitor is the
// controller's active machine.
//
// Phases: idle between polls (clock armed, module poll request idle, events
// unmasked); module poll in flight (masked); VDM page in flight (masked);
// stopped (after exit, or after an enter that found no module).
#include "Vantrel/cmis/CmisMonitorPollers.h"
#include "Vantrel/cmis/OsfpEnhancedDomHelper.h"
#include "Vantrel/cmis/OsfpReactorSm.h"

namespace Moduvar {

// What the module poll request in flight carries.
struct OsfpMonitorSmRequestContent {
   bool containsFlags = false;
   bool containsDom = false;
   bool containsEnhancedDom = false;
   bool operator==( OsfpMonitorSmRequestContent const & ) const = default;
   // "Value('Moduvar::OsfpMonitorSmRequestContent', ** {'containsFlags': True, ...})".
   std::string valueToStrep() const;
   static std::optional< OsfpMonitorSmRequestContent > valueFromStrep( std::string const & s );
};
std::ostream & operator<<( std::ostream & os, OsfpMonitorSmRequestContent const & c );

class OsfpMonitorSm : public OsfpBaseSm, public CmisPollingIntervalAdjuster {
 public:
   static constexpr std::uint8_t defaultSlowDownFactor = 3;

   explicit OsfpMonitorSm( OsfpSubSmArgs const & a );
   ~OsfpMonitorSm() override;
   static Vyr::Ptr< OsfpBaseSm > OsfpMonitorSmIs( OsfpSubSmArgs const & a );

   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleEvent() override;
   void handleSmbusRequest() override;
   void adjustPollingInterval() override;

   Vyr::Seconds modulePollInterval() const;
   Vyr::Ptr< Hardware::UbokRequest > const & modulePollRequest() const { return modulePollRequest_; }
   Vyr::Ptr< Hardware::UbokRequest > const & enhancedDomPollRequest() const {
      return enhancedDomPollRequest_;
   }
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< OsfpFlagsPoller > const & flagsPoller() const { return flagsPoller_; }
   Vyr::Ptr< OsfpDomPoller > const & domPoller() const { return domPoller_; }
   Vyr::Ptr< CmisEnhancedDomRegPoller > const & enhancedDomRegPoller() const {
      return enhancedDomRegPoller_;
   }
   Vyr::Ptr< CmisEnhancedDomPoller > const & enhancedDomPoller() const { return enhancedDomPoller_; }
   Vyr::Ptr< CmisEnhancedDomParseHelper > const & enhancedDomParseHelper() const {
      return enhancedDomParseHelper_;
   }
   OsfpMonitorSmRequestContent const & pollRequestContent() const { return pollRequestContent_; }
   bool pollingSlowdownStatus() const { return pollingSlowdownStatus_; }
   std::uint8_t slowDownFactor() const { return slowDownFactor_; }

   void hasNotificationActiveIs( bool on ) override;

 private:
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;
   bool modulePollable() const;
   void doReadDom( bool immediatePoll );
   void handleModulePoll();
   void doReadEnhancedDom();
   void doReadEnhancedDomPageEnqueue();
   void handleEnhancedDomPoll();
   void doMaybeTxConfigSm();
   void doMaybeUnfreeze();
   void scheduleNext( Vyr::Seconds at );

   Vyr::Ptr< Hardware::UbokRequest > modulePollRequest_;
   Vyr::Ptr< Hardware::UbokRequest > enhancedDomPollRequest_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Vyr::Ptr< OsfpFlagsPoller > flagsPoller_;
   Vyr::Ptr< OsfpDomPoller > domPoller_;
   Vyr::Ptr< CmisEnhancedDomRegPoller > enhancedDomRegPoller_;
   Vyr::Ptr< CmisEnhancedDomPoller > enhancedDomPoller_;
   Vyr::Ptr< CmisEnhancedDomParseHelper > enhancedDomParseHelper_;
   OsfpMonitorSmRequestContent pollRequestContent_;
   bool pollingSlowdownStatus_ = false;
   std::uint8_t slowDownFactor_ = defaultSlowDownFactor;
};

} // namespace Moduvar
