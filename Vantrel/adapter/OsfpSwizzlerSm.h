#pragma once
// The CMIS operation swizzler: a module of another form factor in a CMIS
// cage. A QSFP module in an OSFP, QSFP-DD or QSFP-CMIS cage is handed to a
// nested QSFP controller (OsfpToQsfpSwizzler); an SFP module in a DSFP or
// SFP-DD cage to the SFP controller the slot's adapter creator builds when
// this machine raises the generation of the slot's adapter request.
//
// The machine stays the slot's active machine while the adapter is in use:
// every other operation waits, except a change of presence (the adapter is
// taken down) and a diagnostic request (taken down, and swizzler queued again
// to run after it).
#include "Vantrel/adapter/OsfpToQsfpSwizzler.h"
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

class CmisSwizzlerSm : public OsfpBaseSm {
 public:
   CmisSwizzlerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
                   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > const & adapterStatus );
   ~CmisSwizzlerSm() override;
   static Vyr::Ptr< CmisSwizzlerSm > CmisSwizzlerSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                       OsfpCtrlSm * ctrlSm,
                                                       Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
                                                       Vyr::Ptr< Xcvr::XcvrAdapterStatus const > const & adapterStatus );

   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest() const { return smbusRequest_; }
   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > const & adapterStatus() const { return adapterStatus_; }
   Vyr::Ptr< OsfpToQsfpSwizzler > const & osfpToQsfpSwizzler() const { return osfpToQsfpSwizzler_; }
   Vyr::Ptr< OsfpToQsfpSwizzler > osfpToQsfpSwizzlerIs();
   Vyr::Ptr< OsfpToQsfpSwizzler > osfpToQsfpSwizzlerDel();

   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;

   void enter() override;
   void exit() override;
   void handleEvent() override;
   bool handleInitialized();
   void setup();
   bool qsfpDataRestored() const;
   void initializeNestedQsfpConfigAndStatus();
   void initializeNestedSfpConfigAndStatus();
   void hasNotificationActiveIs( bool on ) override;

 private:
   bool qsfpRoad() const;
   // The nested configuration's name: the slot configuration's, else the slot's.
   std::string configName() const;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest_;
   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > adapterStatus_;
   Vyr::Ptr< OsfpToQsfpSwizzler > osfpToQsfpSwizzler_;
   bool exited_ = false;
};

} // namespace Moduvar
