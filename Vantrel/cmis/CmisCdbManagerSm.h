#pragma once
// The CDB manager of a CMIS slot: the machine of cdbInitialReadRequest and
// firmwareManagementRequest. It hosts the platform's CDB helper that fits
// the operation (the initial read when one is pending, else the firmware
// manager with the sanitized firmware request), starts it on the ten
// requests and two clocks the controller gave, and ends when the helper's
// status reaches a final state (2 done, 3 failed, 4 stopped early). While
// it runs only a pending modulePresenceChange or faulty, or an accepted
// abort (request type 4), makes the helper stop early. Around the helper:
// a firmware request of type 1 or 2 marks the port busy on its SMBus
// accelerator until exit clears the mark, and a finished request of type 1
// or 3 on a module without hitless firmware queues reinitialize. Both
// served operations leave the pending set at enter: a firmware request
// pending beside an initial read goes with it. The destructor leaves the
// busy mark alone (a later exit on the slot clears it).
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/cmis/CmisSmbusHelper.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Xcvr/CmisCdb.h"

namespace Moduvar {

class CmisCdbManagerSm : public OsfpBaseSm {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   // Requests in the controller's order: password, EPL write, LPL page
   // write, LPL body, command id, command-complete poll, status poll, reply
   // header, reply LPL, reply EPL.
   CmisCdbManagerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                     Vyr::Ptr< Vyr::Clock const > const & cdbCompletePollTimer,
                     Vyr::Ptr< Vyr::Clock const > const & cdbRunWaitTimer,
                     std::vector< Request > const & requests );
   ~CmisCdbManagerSm() override;
   static Vyr::Ptr< CmisCdbManagerSm > CmisCdbManagerSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Vyr::Clock const > const & cdbCompletePollTimer,
      Vyr::Ptr< Vyr::Clock const > const & cdbRunWaitTimer, std::vector< Request > const & requests );

   Vyr::Ptr< CmisCliConfig > cmisCliConfig() const;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Xcvr::CmisFwManagementRequest const & localFwRequest() const { return localFwRequest_; }
   Vyr::Ptr< Xcvr::CmisCdbSmStatus > const & helperSmStatus() const { return helperSmStatus_; }
   Vyr::Ptr< CmisSmbusHelper > const & smbusHelper() const { return smbusHelper_; }
   Vyr::Ptr< Xcvr::CmisCdbBaseHelperSm > const & activeHelperSm() const { return activeHelperSm_; }
   Vyr::Ptr< Xcvr::CmisCdbInitialReadHelperSm > const & initialReadHelperSm() const { return initialRead_; }
   Vyr::Ptr< Xcvr::CmisCdbFwManagerHelperSm > const & fwManagerHelperSm() const { return fwManager_; }
   std::vector< Request > const & requests() const { return requests_; }

   void enter() override;
   void exit() override;
   void handleEvent() override;
   void handleActiveHelperSmStatus();
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

   void helperSmStatusIs( Vyr::Ptr< Xcvr::CmisCdbSmStatus > const & s );
   Vyr::Ptr< Xcvr::CmisCdbSmStatus > helperSmStatusDel();
   Vyr::Ptr< Xcvr::CmisCdbInitialReadHelperSm > initialReadHelperSmDel();
   Vyr::Ptr< Xcvr::CmisCdbFwManagerHelperSm > fwManagerHelperSmDel();

 private:
   class VyrHelperSmStatus;
   Xcvr::PomvexAccelId accelId() const;
   Vyr::Ptr< Vyr::Clock const > cdbCompletePollTimer_;
   Vyr::Ptr< Vyr::Clock const > cdbRunWaitTimer_;
   std::vector< Request > requests_;
   Xcvr::CmisFwManagementRequest localFwRequest_{};
   Vyr::Ptr< Xcvr::CmisCdbSmStatus > helperSmStatus_;
   std::unique_ptr< VyrHelperSmStatus > vyrHelperSmStatus_;
   Vyr::Ptr< CmisSmbusHelper > smbusHelper_;
   Vyr::Ptr< Xcvr::CmisCdbBaseHelperSm > activeHelperSm_;
   Vyr::Ptr< Xcvr::CmisCdbInitialReadHelperSm > initialRead_;
   Vyr::Ptr< Xcvr::CmisCdbFwManagerHelperSm > fwManager_;
   bool ended_ = false;
};

} // namespace Moduvar
