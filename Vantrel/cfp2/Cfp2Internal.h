#pragma once
// What the source files of the CFP2 controller share and nobody else uses:
// the trace handle, the handlers' scoped state trace and the nested reactors.
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"

namespace Moduvar::Cfp2Detail {

inline Vyr::TraceHandle const & tr() {
   static Vyr::TraceHandle const h( "Cfp2MsaMis" );
   return h;
}

bool simulation();

// The scoped state trace of a handler: "In  {} {} st:{}" on entry, "Out {} {}"
// on return; at level 9 while the controller polls, else 5 and 6.
class Cfp2SmTrace {
 public:
   Cfp2SmTrace( char const * fn, Cfp2CtrlSm const & sm ) : fn_( fn ), sm_( sm ), level_( sm.isPolling() ? 9 : 5 ) {
      VTRACE( tr(), level_, "In  {} {} st:{}", fn_, sm_.name(), toString( sm_.ctrlState() ) );
   }
   ~Cfp2SmTrace() { VTRACE( tr(), level_ == 9 ? 9 : 6, "Out {} {}", fn_, sm_.name() ); }
   Cfp2SmTrace( Cfp2SmTrace const & ) = delete;
   Cfp2SmTrace & operator=( Cfp2SmTrace const & ) = delete;

 private:
   char const * fn_;
   Cfp2CtrlSm const & sm_;
   int level_;
};

// The request's completions; the controller's own clearing of the request
// (which also moves its state) is not one.
class MdioRequestReactor : public Vantrel::AgentReactor< Cfp2CtrlSm, Hardware::UbokRequest > {
 public:
   using AgentReactor::AgentReactor;
   bool clearing = false;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( clearing || attr != Attr::state ) return;
      if ( notifier()->state() != Hardware::UbokRequest::completed ) return;
      owner()->handleMdioRequest();
   }
};

class PowerGoodStatusReactor : public Vantrel::AgentReactor< Cfp2CtrlSm, PowerGoodStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::done ) owner()->handlePowerGoodWaitStatus();
   }
};

class DcoReactor : public Vantrel::AgentReactor< Cfp2CtrlSm, Cfp2DcoCtrlSm > {
 public:
   DcoReactor( Vyr::Ptr< Cfp2DcoCtrlSm > const & sm, Cfp2CtrlSm * owner ) : AgentReactor( sm, owner ), held( sm ) {}
   Vyr::Ptr< Cfp2DcoCtrlSm > held;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::ctrlState ) owner()->cfp2DcoControllerStateChange();
      else if ( attr == Attr::domUpdates ) owner()->cfp2DcoDomUpdated();
   }
};

} // namespace Moduvar::Cfp2Detail
