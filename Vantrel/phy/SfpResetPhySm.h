#pragma once
// Resets the PHY of a copper SFP, one of two ways:
//  - SfpTxDisableResetPhySm (programming models 1 and 2): TX_DISABLE is
//    asserted, released resetHoldTime (0.3 s) later, and the reset succeeds
//    resetReadyTime after the release. Cancelled before the release, the
//    pin stays asserted: whoever runs the slot next sets it.
//  - SfpMraResetPhySm (programming model 3): one write of 0xB000 to 30.0
//    (bit 15, the soft reset, over the autonegotiation control default)
//    through the register queue, then success resetReadyTime (5.5 s) after
//    the write. The mailbox transport takes the write as complete after
//    that time without polling its status (the PHY is rebooting); the
//    direct one waits for it afterwards. The PHY is not read back.
#include "Hardware/Moduvar.h"
#include "Vantrel/phy/SfpMraMailboxSm.h"
#include "Vantrel/phy/SfpPhyOpBaseSm.h"

namespace Moduvar {

class SfpResetPhyConfig : public SfpOpConfig {
 public:
   static Vyr::Ptr< SfpResetPhyConfig > SfpResetPhyConfigIs();
};

class SfpResetPhyStatus : public SfpOpStatus {
 public:
   static Vyr::Ptr< SfpResetPhyStatus > SfpResetPhyStatusIs();
};

class SfpResetPhyBaseSm : public SfpPhyOpBaseSm {
 public:
   SfpResetPhyBaseSm( std::string name, Vyr::Ptr< SfpResetPhyConfig const > config,
                      Vyr::Ptr< SfpResetPhyStatus > status );
   SfpResetPhyConfig const * resetConfig() const { return resetConfig_.ptr(); }
   SfpResetPhyStatus * resetStatus() const { return resetStatus_.ptr(); }
   void startOp() override;
   virtual void doReset() = 0;
   void resetDone( Result result, Cause cause );

 private:
   Vyr::Ptr< SfpResetPhyConfig const > resetConfig_;
   Vyr::Ptr< SfpResetPhyStatus > resetStatus_;
};

namespace SfpResetPhyTypes {
VYR_ENUM( TxDisableState, std::uint8_t, unknown = 0, inReset = 1, warmup = 2 )
VYR_ENUM( MraState, std::uint8_t, unknown = 0, writeReset = 1, warmup = 2 )
} // namespace SfpResetPhyTypes

class SfpTxDisableResetPhySm : public SfpResetPhyBaseSm {
 public:
   using InternalState = SfpResetPhyTypes::TxDisableState;
   static constexpr Vyr::Seconds defaultResetHoldTime = 0.3;
   static constexpr Vyr::Seconds defaultResetReadyTime = 0.3;

   SfpTxDisableResetPhySm( std::string name, Vyr::Ptr< SfpResetPhyConfig const > config,
                           Vyr::Ptr< SfpResetPhyStatus > status,
                           Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt );
   ~SfpTxDisableResetPhySm() override;
   static Vyr::Ptr< SfpTxDisableResetPhySm > SfpTxDisableResetPhySmIs(
      std::string name, Vyr::Ptr< SfpResetPhyConfig const > config, Vyr::Ptr< SfpResetPhyStatus > status,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt );

   Vyr::Seconds resetHoldTime() const { return resetHoldTime_; }
   void resetHoldTimeIs( Vyr::Seconds s ) { resetHoldTime_ = s; }
   Vyr::Seconds resetReadyTime() const { return resetReadyTime_; }
   void resetReadyTimeIs( Vyr::Seconds s ) { resetReadyTime_ = s; }
   InternalState state() const { return state_; }

   void doReset() override;
   void handleTimeout();
   void hasNotificationActiveIs( bool on ) override;

 protected:
   void doCleanup() override;

 private:
   void handleInitialized();
   void assertReset();
   void deassertReset();
   void armClock( Vyr::Seconds in );
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt_;
   Vyr::Seconds resetHoldTime_ = defaultResetHoldTime;
   Vyr::Seconds resetReadyTime_ = defaultResetReadyTime;
   InternalState state_ = InternalState::unknown;
   std::unique_ptr< Vyr::ClockReactor< SfpTxDisableResetPhySm > > clock_;
   bool initialized_ = false;
};

class SfpMraResetPhySm : public SfpResetPhyBaseSm {
 public:
   using InternalState = SfpResetPhyTypes::MraState;
   static constexpr Vyr::Seconds defaultResetReadyTime = 5.5;
   // The soft reset written to 30.0.
   static constexpr std::uint16_t softResetValue = 0xB000;

   SfpMraResetPhySm( std::string name, Vyr::Ptr< SfpResetPhyConfig const > config,
                     Vyr::Ptr< SfpResetPhyStatus > status, Vyr::Ptr< Hardware::UbokRequest > smbusRequest );
   ~SfpMraResetPhySm() override;
   static Vyr::Ptr< SfpMraResetPhySm > SfpMraResetPhySmIs( std::string name, Vyr::Ptr< SfpResetPhyConfig const > config,
                                                          Vyr::Ptr< SfpResetPhyStatus > status,
                                                          Vyr::Ptr< Hardware::UbokRequest > smbusRequest );

   Vyr::Seconds resetReadyTime() const { return resetReadyTime_; }
   InternalState state() const { return state_; }
   SfpMraUbok * mraUbok() const { return mraUbok_.ptr(); }
   SfpMraMailboxSm * sfpMraMailboxSm() const { return transport_.mailbox.ptr(); }
   SfpMraDirectSm * sfpMraDirectSm() const { return transport_.direct.ptr(); }

   void doReset() override;
   void handleMraStatus();
   void handleTimeout();
   void hasNotificationActiveIs( bool on ) override;

 protected:
   void doCleanup() override;

 private:
   void handleInitialized();
   void assertReset();
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest_;
   Vyr::Seconds resetReadyTime_ = defaultResetReadyTime;
   InternalState state_ = InternalState::unknown;
   Vyr::Ptr< SfpMraUbok > mraUbok_;
   std::unique_ptr< SfpAttrReactor< SfpMraResetPhySm > > vyrMraUbok_;
   SfpMraTransport transport_;
   std::unique_ptr< Vyr::ClockReactor< SfpMraResetPhySm > > clock_;
   bool initialized_ = false;
};

} // namespace Moduvar
