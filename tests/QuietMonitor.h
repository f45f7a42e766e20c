#pragma once
// For tests of other machines that count or compare bus transactions: while
// one lives, the idle operation runs on the placeholder machine, which polls
// nothing (the monitor's own tests run the real one).
#include "Vantrel/cmis/OsfpOperSm.h"

namespace VantrelTest {

class QuietMonitor {
 public:
   QuietMonitor()
         : saved_( Moduvar::OsfpSubSmRegistry::factoryIs( Moduvar::OsfpOperSmType::monitorSm, nullptr ) ) {}
   ~QuietMonitor() { Moduvar::OsfpSubSmRegistry::factoryIs( Moduvar::OsfpOperSmType::monitorSm, saved_ ); }
   QuietMonitor( QuietMonitor const & ) = delete;
   QuietMonitor & operator=( QuietMonitor const & ) = delete;

 private:
   Moduvar::OsfpSubSmFactory saved_;
};

} // namespace VantrelTest
