#pragma once
// The extra reset some QSFP modules get once their signal is good: a PSM4
// module (media type 88) whose first interface runs at 40G or 100G over four
// lanes (Interface::EthSpeed 8 or 10) is reset once more when the controller
// is operating and both the interface's PHY and its external PHY report a
// ready signal. Until that reset has completed the module's transmitters stay
// off (goodSignalResetPending). The reset is not counted as a fault. It is
// owed again after every change of module presence.
//
// Substates: initial (nothing owed: the kept status records the reset, or a
// hitless upgrade was under way), waitsForGoodSignal, resetInProgress,
// completed.
#include "Vantrel/core/AgentReactor.h"

#include "Hardware/Moduvar.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Xcvr.h"

#include <memory>
#include <string>

namespace Moduvar {

class QsfpPlusCtrlSm;

VYR_ENUM( QsfpResetSubstate, std::uint8_t, initial = 0, waitsForGoodSignal = 1, resetInProgress = 2,
          completed = 3 )

class QsfpResetCtrlSm : public Vyr::PtrInterface {
 public:
   using Substate = QsfpResetSubstate;
   static constexpr std::uint8_t mediaTypePsm4 = 88;

   static Vyr::Ptr< QsfpResetCtrlSm >
   QsfpResetCtrlSmIs( std::string const & name, QsfpPlusCtrlSm * parent,
                      Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > const & status,
                      Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus );
   QsfpResetCtrlSm( std::string const & name, QsfpPlusCtrlSm * parent,
                    Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > const & status,
                    Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus );
   ~QsfpResetCtrlSm() override;

   std::string const & name() const { return name_; }
   QsfpPlusCtrlSm * parentSm() const { return parent_; }
   bool waitForGoodSignal() const { return waitForGoodSignal_; }
   Substate substate() const { return substate_; }

   bool goodSignalResetPending() const;
   bool doQsfpReset();
   void doQsfpResetComplete();
   bool doMaybeQsfpReset();
   void handleModulePresenceChange();
   void handleInitialized();
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrStatus;
   bool modulePresent() const;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > firstIntfPhyStatus() const;

   std::string name_;
   QsfpPlusCtrlSm * parent_;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > status_;
   Vyr::Ptr< Xcvr::QsfpNewStatus > xcvrStatus_;
   bool waitForGoodSignal_ = false;
   Substate substate_ = Substate::initial;
   std::unique_ptr< VyrStatus > vyrStatus_;
};

} // namespace Moduvar
