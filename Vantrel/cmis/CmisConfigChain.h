#pragma once
// The configuration machine's child chain. Once the configuration machine
// has applied the applications and read back the active control set, it
// runs these children one at a time, each a complete sub-state machine on
// the slot's shared record and controller with fresh requests of the
// configuration machine's kind:
//
//   tuning -> vendor configuration -> [output power] -> squelch
//     -> [FEC degrade] -> [frequency tuning] -> [loopback] -> final step
//
// A bracketed link runs only when the module can do what it configures. The
// chain learns that a child has ended from its completed flag (the loopback
// machine calls doTransition() on the adapter that stands in for the
// controller), removes it and starts the next link inside that call. The
// final step is the configuration machine's own
// doSetTxAndModulePwrFinalState(). A removed child or adapter may still be
// on the stack (it ended in its own callback): it is dropped at once and
// freed only after that callback has returned.
#include "Vantrel/cmis/CmisConfigChildSm.h"
#include "Vantrel/cmis/CmisFecDegradeConfigSm.h"
#include "Vantrel/cmis/CmisLoopbackSm.h"
#include "Vantrel/cmis/CmisSquelchSm.h"
#include "Vantrel/cmis/CmisTxOutputPowerSm.h"
#include "Vantrel/cmis/OsfpFrequencyTuningSm.h"
#include "Vantrel/cmis/OsfpTuningSm.h"
#include "Vantrel/cmis/OsfpVendorConfigHelper.h"

#include <functional>

namespace Moduvar {

class CmisConfigChain;

// Where the chain stands: the link whose child runs, or none.
VYR_ENUM( CmisConfigChainPhase, std::uint8_t, chainIdle = 0, chainTuning = 1,
          chainVendorConfig = 2, chainTxOutputPower = 3, chainSquelch = 4, chainFecDegrade = 5,
          chainFrequencyTuning = 6, chainLoopback = 7, chainFinalState = 8, chainExited = 9 )

// Stands in for the controller while the loopback machine runs inside the
// configuration: the machine's calls reach the controller, and its end
// reaches the chain.
class CmisLoopbackCfgAdapter : public IOsfpCtrlSm {
 public:
   explicit CmisLoopbackCfgAdapter( CmisConfigChain * parent ) : parent_( parent ) {}
   static Vyr::Ptr< CmisLoopbackCfgAdapter > CmisLoopbackCfgAdapterIs( CmisConfigChain * parent );
   CmisConfigChain * parent() const { return parent_; }
   // The chain lets the adapter go: later calls reach nothing.
   void parentDel() { parent_ = nullptr; }

   bool hasOper( OsfpOper::OsfpOperation op ) const override;
   void delOper( OsfpOper::OsfpOperation op ) override;
   void doTransition() override;

 private:
   CmisConfigChain * parent_;
};

class CmisConfigChain : public Vyr::PtrInterface {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   // What the chain calls on the configuration machine that runs it.
   struct Hooks {
      // The final transmitter and data-path power step: the chain's end.
      std::function< void() > doSetTxAndModulePwrFinalState;
      // The configuration machine's exit().
      std::function< void() > exit;
   };
   // configSm: the configuration machine (the controller's active machine
   // while the chain runs); it outlives the chain.
   CmisConfigChain( OsfpBaseSm * configSm, Hooks hooks );
   ~CmisConfigChain() override;
   static Vyr::Ptr< CmisConfigChain > CmisConfigChainIs( OsfpBaseSm * configSm, Hooks hooks );

   CmisConfigChainPhase phase() const { return phase_; }
   OsfpBaseSm * configSm() const { return configSm_; }

   // The links, in order (the first is the chain's entry).
   void startTuningSm();
   void tuningSmComplete();
   void maybeConfigureFrequencyTuning();
   void startFrequencyTuningSm();
   void frequencyTuningSmComplete();
   void startVendorConfigSm();
   void vendorConfigSmComplete();
   void maybeConfigureTxOutputPower();
   void startTxOutputPowerSm();
   void txOutputPowerSmComplete();
   void startSquelchSm();
   void squelchSmComplete();
   void maybeConfigureCoherentFecDegrade();
   void startFecDegradeSm();
   void fecDegradeSmComplete();
   void maybeConfigureLoopback();
   void startLoopbackSm();
   void loopbackSmComplete();

   // The children, null while their link does not run.
   Vyr::Ptr< OsfpTuningSm > tuningSm() const;
   Vyr::Ptr< OsfpFrequencyTuningSm > frequencyTuningSm() const;
   Vyr::Ptr< OsfpVendorConfigSm > vendorConfigSm() const;
   Vyr::Ptr< CmisTxOutputPowerSm > txOutputPowerSm() const;
   Vyr::Ptr< CmisSquelchSm > squelchSm() const;
   Vyr::Ptr< CmisFecDegradeConfigSm > fecDegradeSm() const;
   Vyr::Ptr< CmisLoopback::Sm > const & loopbackSm() const { return loopbackSm_; }
   Vyr::Ptr< CmisLoopbackCfgAdapter > const & loopbackAdapter() const { return loopbackAdapter_; }

   // Instantiating setters: a new child (its reactor replacing any previous
   // one), checked once for completion, with the chain's notification state.
   Vyr::Ptr< OsfpTuningSm > tuningSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                        OsfpCtrlSm * ctrlSm, Request const & request );
   Vyr::Ptr< OsfpFrequencyTuningSm > frequencyTuningSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Request const & frequencyTuningReadConfigRequest, Request const & dataPathDeinitRequest,
      Request const & dataPathDeinitStateReadRequest, Request const & frequencyTuningRequest );
   Vyr::Ptr< OsfpVendorConfigSm > vendorConfigSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                    OsfpCtrlSm * ctrlSm, Request const & request );
   Vyr::Ptr< CmisTxOutputPowerSm > txOutputPowerSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                      OsfpCtrlSm * ctrlSm,
                                                      Request const & request );
   Vyr::Ptr< CmisSquelchSm > squelchSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                          OsfpCtrlSm * ctrlSm, Request const & request );
   Vyr::Ptr< CmisFecDegradeConfigSm > fecDegradeSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                      OsfpCtrlSm * ctrlSm,
                                                      Request const & request );
   // Keeps the loopback child for the same record, controller and request
   // (taking the new interface), otherwise makes a new one.
   Vyr::Ptr< CmisLoopback::Sm > loopbackSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                              OsfpCtrlSm * ctrlSm, IOsfpCtrlSm * iCtrlSm,
                                              Request const & request );
   Vyr::Ptr< CmisLoopbackCfgAdapter > loopbackAdapterIs( CmisConfigChain * parent );

   // Detach: the attribute cleared, the child's reactor marked and cut
   // loose, notification off; the removed object is freed after the event.
   Vyr::Ptr< OsfpTuningSm > tuningSmDel();
   Vyr::Ptr< OsfpFrequencyTuningSm > frequencyTuningSmDel();
   Vyr::Ptr< OsfpVendorConfigSm > vendorConfigSmDel();
   Vyr::Ptr< CmisTxOutputPowerSm > txOutputPowerSmDel();
   Vyr::Ptr< CmisSquelchSm > squelchSmDel();
   Vyr::Ptr< CmisFecDegradeConfigSm > fecDegradeSmDel();
   Vyr::Ptr< CmisLoopback::Sm > loopbackSmDel();
   Vyr::Ptr< CmisLoopbackCfgAdapter > loopbackAdapterDel();

   // The configuration machine ends the run (modulePresenceChange,
   // reinitialize or faulty pending): stops and removes the running child,
   // in the order tuning, frequency tuning, vendor configuration, output
   // power, squelch, FEC degrade. The loopback child is left to teardown.
   void stop();

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

   // The "CmisLoopback" toggle, read once per process; tests may forget it.
   static bool loopbackToggleEnabled();
   static void loopbackToggleForget();

   // Test seam: how the frequency-tuning child is made (null: the machine's
   // own creator). Returns the maker it replaces.
   using FrequencyTuningSmMaker = std::function< Vyr::Ptr< OsfpFrequencyTuningSm >(
      Vyr::Ptr< OsfpCommonSmData > const &, OsfpCtrlSm *, Request const &, Request const &,
      Request const &, Request const & ) >;
   static FrequencyTuningSmMaker frequencyTuningSmMakerIs( FrequencyTuningSmMaker m );

 private:
   template< class Child >
   class VyrChild;

   Vyr::Ptr< OsfpCommonSmData > ocsd() const;
   OsfpCtrlSm * ctrlSm() const;
   Request newRequest() const;
   void phaseIs( CmisConfigChainPhase p );
   template< class Child >
   Vyr::Ptr< Child > childDel( Vyr::Ptr< VyrChild< Child > > & slot );
   template< class Child >
   void childIs( Vyr::Ptr< VyrChild< Child > > & slot, Vyr::Ptr< Child > const & child,
                 void ( CmisConfigChain::*complete )() );
   // A failed frequency tuning: the end of the run without the laser tuned.
   void frequencyTuningFailed();

   OsfpBaseSm * configSm_;
   Hooks hooks_;
   CmisConfigChainPhase phase_ = CmisConfigChainPhase::chainIdle;
   bool zombie_ = false;
   Vyr::Ptr< VyrChild< OsfpTuningSm > > vyrTuningSm_;
   Vyr::Ptr< VyrChild< OsfpFrequencyTuningSm > > vyrFrequencyTuningSm_;
   Vyr::Ptr< VyrChild< OsfpVendorConfigSm > > vyrVendorConfigSm_;
   Vyr::Ptr< VyrChild< CmisTxOutputPowerSm > > vyrTxOutputPowerSm_;
   Vyr::Ptr< VyrChild< CmisSquelchSm > > vyrSquelchSm_;
   Vyr::Ptr< VyrChild< CmisFecDegradeConfigSm > > vyrFecDegradeSm_;
   Vyr::Ptr< CmisLoopback::Sm > loopbackSm_;
   Vyr::Ptr< CmisLoopbackCfgAdapter > loopbackAdapter_;
};

} // namespace Moduvar
