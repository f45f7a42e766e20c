#pragma once
// Receiver auto-squelch of a CMIS module, run as a child of the
// configuration machine. One run takes squelchChange off the pending set
// and, while the toggle "RxAutoSquelch" is on and the sanitized setting is
// valid, writes the auto-squelch disable byte (page 10h, a bit a host lane,
// set: auto-squelch off) in one request: 00h when auto-squelch is wanted,
// FFh when not, and with the module default each lane's own default (a
// lane without one counts as off). Once written it publishes the current
// auto-squelch state of every lane the module has.
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/cmis/CmisConfigChildSm.h"
#include "Vantrel/cmis/CmisEepromManager.h"

namespace Moduvar {

class CmisSquelchSm : public CmisConfigChildSm {
 public:
   CmisSquelchSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                  Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisSquelchSm > CmisSquelchSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                     OsfpCtrlSm * ctrlSm,
                                                     Vyr::Ptr< Hardware::UbokRequest > const & request );
   Vyr::Ptr< Hardware::UbokRequest > const & request() const { return request_; }
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser() const;
   Xcvr::SquelchConfig const & rxAutoSquelchConfig() const { return rxAutoSquelchConfig_; }
   std::uint8_t rxAutoSquelchDisabledMap() const { return rxAutoSquelchDisabledMap_; }

   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleSmbusRequest() override { handleSquelchConfigRequest(); }
   std::uint8_t generateSquelchDisabledMap( Xcvr::SquelchConfig const & config ) const;
   void updateSquelchConfig();
   void handleSquelchConfigRequest();

   // The toggle is read once per process; tests forget it.
   static void squelchToggleForget();

 protected:
   char const * stopTraceName() const override { return "void Moduvar::CmisSquelchSm::stop()"; }
   void stopChecks() const override;

 private:
   Vyr::Ptr< Hardware::UbokRequest > request_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Xcvr::SquelchConfig rxAutoSquelchConfig_{};
   std::uint8_t rxAutoSquelchDisabledMap_ = 0;
};

} // namespace Moduvar
