#pragma once
// The two transports that carry a queue of PHY register accesses
// (SfpMraUbok) to the PHY of a copper SFP over the module's two-wire bus,
// each on the one SMBus request its operation machine gives it.
//
//  - SfpMraMailboxSm: the six-byte mailbox at A2h (device 0x51) bytes
//    250-255. A command is one block write of the six bytes (MMD, register
//    high and low, data high and low, control: operation in bits 0-1,
//    status 0); the transport then polls byte 255 every statusPollTimeout
//    until its status bits (2-3) say done (1) or error (2), at most
//    statusPollCountMax polls, and for a read fetches the six bytes back,
//    the word at 253-254 high byte first. With timedCompletion a command is
//    taken as complete completionTimeout after its write, without polling.
//  - SfpMraDirectSm: device 0x25, where the register offset is a command
//    code (MMD in bits 0-4, the phase in bits 5-6): an address phase writes
//    the register address at MMD, then a data phase writes the word at
//    0x20 | MMD or reads it from 0x40 | MMD. Every 16-bit value is handed
//    over with its bytes swapped (byte-order option 1). An MMD above 31
//    cannot be encoded: that access fails with opError, nothing is sent.
//
// Both react to the queue's state (cancelled: drop the exchange, status
// aborted; opened: drop it, empty the queue; started: run it), run the
// accesses one at a time and fail the run at the first failure (smbusError
// for a failed request, opError or opTimeout from the mailbox).
//
// Which one the operation machines use is the feature toggle
// "Sfp10GtMraAddr25" (Xcvr.json, default on: direct), read once per process.
#include "Hardware/Ubok.h"
#include "Vantrel/phy/SfpMraUbok.h"

namespace Moduvar {

bool toggleSfp10GtMraAddr25Enabled();
// Forgets the toggle's answer, so the next call asks again (tests).
void toggleSfp10GtMraAddr25Forget();

namespace SfpMraTransportTypes {
VYR_ENUM( MailboxOpStatus, std::uint8_t, idle = 0, cmdSent = 1, cmdExecuting = 2, statusPoll = 3, readData = 4 )
VYR_ENUM( DirectOpStatus, std::uint8_t, idle = 0, writingAddr = 1, writingData = 2, readingData = 3 )
} // namespace SfpMraTransportTypes

class SfpMraCommBaseSm : public Vyr::PtrInterface {
 public:
   using MraOp = SfpMraUbok::MraOp;
   using Cause = SfpPhyOpTypes::FailureCause;

   SfpMraCommBaseSm( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok, Vyr::Ptr< Hardware::UbokRequest > request );
   ~SfpMraCommBaseSm() override;

   std::string const & name() const { return name_; }
   SfpMraUbok * mraUbok() const { return mraUbok_.ptr(); }
   Hardware::UbokRequest * smbusRequest() const { return smbusRequest_.ptr(); }
   Vyr::Ptr< MraOp > const & currentOp() const { return currentOp_; }
   bool initialized() const { return initialized_; }
   void hasNotificationActiveIs( bool on ) override;

   virtual void startWrite( Vyr::Ptr< MraOp > const & op ) = 0;
   virtual void startRead( Vyr::Ptr< MraOp > const & op ) = 0;
   virtual void handleSmbusRequest() = 0;
   virtual void handleTimeout() = 0;
   virtual void opReset() = 0;
   virtual void opDone() = 0;
   virtual bool isIdle() const = 0;
   virtual bool isPolling() const = 0;

   void handleUbokState();
   void smbusRequestReactor();
   void startNextOp();
   void requestError( MraOp::OpStatus opStatus, Cause cause );
   void requestFinished();
   void clockReactor();
   void doCleanup();

 protected:
   // Drops the exchange in flight and empties the request.
   void clearRequest();
   void startRequest();
   void armClock( Vyr::Seconds in );
   void disarmClock();
   // The run ends while a derived handler is still on the stack: they
   // touch nothing after it.

 private:
   void handleInitialized();
   std::string name_;
   Vyr::Ptr< SfpMraUbok > mraUbok_;
   std::unique_ptr< SfpAttrReactor< SfpMraCommBaseSm > > vyrMraUbok_;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest_;
   std::unique_ptr< SfpAttrReactor< SfpMraCommBaseSm > > vyrSmbusRequest_;
   Vyr::Ptr< MraOp > currentOp_;
   std::unique_ptr< Vyr::ClockReactor< SfpMraCommBaseSm > > clock_;
   bool initialized_ = false;
};

class SfpMraMailboxSm : public SfpMraCommBaseSm {
 public:
   using OpStatus = SfpMraTransportTypes::MailboxOpStatus;
   static constexpr Vyr::Seconds defaultStatusPollTimeout = 0.1;
   static constexpr std::uint8_t defaultStatusPollCountMax = 5;

   SfpMraMailboxSm( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok, Vyr::Ptr< Hardware::UbokRequest > request,
                    bool timedCompletion, Vyr::Seconds completionTimeout );
   ~SfpMraMailboxSm() override;
   static Vyr::Ptr< SfpMraMailboxSm > SfpMraMailboxSmIs( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok,
                                                        Vyr::Ptr< Hardware::UbokRequest > request,
                                                        bool timedCompletion, Vyr::Seconds completionTimeout );

   bool timedCompletion() const { return timedCompletion_; }
   Vyr::Seconds completionTimeout() const { return completionTimeout_; }
   OpStatus opStatus() const { return opStatus_; }
   Vyr::Seconds statusPollTimeout() const { return statusPollTimeout_; }
   void statusPollTimeoutIs( Vyr::Seconds s ) { statusPollTimeout_ = s; }
   std::uint8_t statusPollCount() const { return statusPollCount_; }
   std::uint8_t statusPollCountMax() const { return statusPollCountMax_; }
   void statusPollCountMaxIs( std::uint8_t n ) { statusPollCountMax_ = n; }

   void startWrite( Vyr::Ptr< MraOp > const & op ) override;
   void startRead( Vyr::Ptr< MraOp > const & op ) override;
   void handleSmbusRequest() override;
   void handleTimeout() override;
   void opReset() override;
   void opDone() override;
   bool isIdle() const override { return opStatus_ == OpStatus::idle; }
   bool isPolling() const override { return opStatus_ == OpStatus::statusPoll; }

 private:
   void sendCommand( Vyr::Ptr< MraOp > const & op, HalAqratePhy::MbOpCode code, std::uint16_t data );
   void startStatusPoll();
   void handleStatusPoll();
   void readDataWord();
   void handleReadData();

   bool timedCompletion_;
   Vyr::Seconds completionTimeout_;
   OpStatus opStatus_ = OpStatus::idle;
   Vyr::Seconds statusPollTimeout_ = defaultStatusPollTimeout;
   std::uint8_t statusPollCount_ = 0;
   std::uint8_t statusPollCountMax_ = defaultStatusPollCountMax;
   std::size_t readIndex_ = 0;
};

class SfpMraDirectSm : public SfpMraCommBaseSm {
 public:
   using OpStatus = SfpMraTransportTypes::DirectOpStatus;

   SfpMraDirectSm( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok, Vyr::Ptr< Hardware::UbokRequest > request );
   ~SfpMraDirectSm() override;
   static Vyr::Ptr< SfpMraDirectSm > SfpMraDirectSmIs( std::string name, Vyr::Ptr< SfpMraUbok > mraUbok,
                                                      Vyr::Ptr< Hardware::UbokRequest > request );

   OpStatus opStatus() const { return opStatus_; }
   std::uint16_t dataWord() const { return dataWord_; }

   void startWrite( Vyr::Ptr< MraOp > const & op ) override;
   void startRead( Vyr::Ptr< MraOp > const & op ) override;
   void handleSmbusRequest() override;
   void handleTimeout() override {}
   void opReset() override { opStatus_ = OpStatus::idle; }
   void opDone() override { opStatus_ = OpStatus::idle; }
   bool isIdle() const override { return opStatus_ == OpStatus::idle; }
   bool isPolling() const override { return false; }

 private:
   bool sendAddress( Vyr::Ptr< MraOp > const & op );
   void readData();
   void writeData();
   void handleReadData();

   OpStatus opStatus_ = OpStatus::idle;
   std::uint16_t dataWord_ = 0;
   std::size_t readIndex_ = 0;
};

// The transport the toggle chooses, on the queue and request given: the
// machine keeps whichever of the two is made.
struct SfpMraTransport {
   Vyr::Ptr< SfpMraMailboxSm > mailbox;
   Vyr::Ptr< SfpMraDirectSm > direct;
   void hasNotificationActiveIs( bool on ) {
      if ( mailbox ) mailbox->hasNotificationActiveIs( on );
      if ( direct ) direct->hasNotificationActiveIs( on );
   }
};
SfpMraTransport sfpMraTransportIs( std::string const & name, Vyr::Ptr< SfpMraUbok > const & mraUbok,
                                   Vyr::Ptr< Hardware::UbokRequest > const & request, bool timedCompletion,
                                   Vyr::Seconds completionTimeout );

} // namespace Moduvar
