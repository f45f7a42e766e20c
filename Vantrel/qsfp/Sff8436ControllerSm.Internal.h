#pragma once
// What the source files of the QSFP controller (Sff8436ControllerSm.cpp and
// its topic files) share and nobody else uses: the vendor texts of the logs,
// the two toggles and the reactor on the tuning-exception status.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/status/XcvrUtil.h"

namespace Moduvar {

namespace QsfpCtrlDetail {

inline std::string cleaned( std::string const & s ) { return cleanupString( s.c_str() ); }

// The tuning-exception toggle as it stands (tests switch it at run time):
// looked up each time, under names made once.
inline bool qsfpTuningExceptionToggle() {
   static std::string const name = "QsfpTuningException", file = "Xcvr.json";
   return Xcvr::getToggleState( name, file, true );
}

// The "SmbusErrLogs" toggle, read once per process.
inline bool toggleSmbusErrLogsEnabled() {
   static bool const on = Xcvr::getToggleState( "SmbusErrLogs", "Xcvr.json", true );
   return on;
}

} // namespace QsfpCtrlDetail

class QsfpPlusCtrlSm::VyrTuningExceptionStatus
      : public Vantrel::AgentReactor< QsfpPlusCtrlSm, Xcvr::TuningExceptionStatus > {
 public:
   VyrTuningExceptionStatus( Vyr::Ptr< Xcvr::TuningExceptionStatus > const & s, QsfpPlusCtrlSm * owner )
         : AgentReactor( s, owner ), status_( s ) {}
   Vyr::Ptr< Xcvr::TuningExceptionStatus > const & status() const { return status_; }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::laneTuningParameter ) owner()->handleTuningExceptionsChange();
   }

 private:
   Vyr::Ptr< Xcvr::TuningExceptionStatus > status_;
};

} // namespace Moduvar
