#pragma once
// Register state polling: reads one register area of a CMIS module again
// and again until its masked value is the expected one or the time budget
// that the module's advertised MaxDuration gives is used up, and reports the
// outcome in a status its owner watches. Every read also refreshes the
// module's temperature and supply voltage (lower memory 14-17) in the
// transceiver status, which the monitor does not while a transition is being
// polled. Concrete pollers say which register and publish what they read.
#include "Vantrel/cmis/OsfpControllerSm.h"

#include <iosfwd>
#include <optional>
#include <stdexcept>

namespace Moduvar {

// Timing, expected value and mask of one poll.
//  startTime     delay from start() to the first read
//  interval      delay from one unsuccessful read to the next (0 to 60 s);
//                also what each read after the first adds to the elapsed time
//  maxThreshold  once the elapsed time has reached it, an unsuccessful read
//                ends the poll as failed
//  expectedValue / bitMask: a byte each per register byte
class CmisStatePollingConfig {
 public:
   static constexpr Vyr::Seconds maxInterval = 60.0;
   CmisStatePollingConfig() = default;
   CmisStatePollingConfig( Vyr::Seconds startTime, Vyr::Seconds interval,
                           Vyr::Seconds maxThreshold, Pelin::Bytes expectedValue,
                           Pelin::Bytes bitMask );

   Vyr::Seconds startTime() const { return startTime_; }
   void startTimeIs( Vyr::Seconds t ) { startTime_ = t; }
   Vyr::Seconds interval() const { return interval_; }
   // Outside 0..60 s: std::out_of_range.
   void intervalIs( Vyr::Seconds t );
   Vyr::Seconds maxThreshold() const { return maxThreshold_; }
   void maxThresholdIs( Vyr::Seconds t ) { maxThreshold_ = t; }
   Pelin::Bytes const & expectedValue() const { return expectedValue_; }
   void expectedValueIs( Pelin::Bytes const & b ) { expectedValue_ = b; }
   Pelin::Bytes const & bitMask() const { return bitMask_; }
   void bitMaskIs( Pelin::Bytes const & b ) { bitMask_ = b; }

   bool operator==( CmisStatePollingConfig const & ) const = default;
   // False only for the default value.
   explicit operator bool() const { return !( *this == CmisStatePollingConfig() ); }

   // "Value('Moduvar::CmisStatePollingConfig', ** {'startTime': 1.0, ...})".
   std::string valueToStrep() const;
   // The inverse of valueToStrep; nothing for text of another form. An
   // interval out of range raises std::out_of_range as intervalIs does.
   static std::optional< CmisStatePollingConfig > valueFromStrep( std::string const & s );

 private:
   Vyr::Seconds startTime_ = 0.0;
   Vyr::Seconds interval_ = 0.0;
   Vyr::Seconds maxThreshold_ = 0.0;
   Pelin::Bytes expectedValue_;
   Pelin::Bytes bitMask_;
};
std::ostream & operator<<( std::ostream & os, CmisStatePollingConfig const & c );

// The timing for a transition whose advertised MaxDuration has this code:
//   0, 14, 15  one read 1 s after the start
//   1-6        a read at the code's upper bound and one 1 s later
//   7-9        a read every second from 1 s on until the upper bound
//   10-13      a read every 20 s from 20 s on until the upper bound
//   above 15   one read at once
CmisStatePollingConfig buildPollingConfig( Xcvr::CmisMaxDuration code,
                                           Pelin::Bytes expectedValue, Pelin::Bytes bitMask );

VYR_ENUM( CmisStatePollingResult, std::uint8_t, cmisStatePollingInProgress = 0,
          cmisStatePollingFailed = 1, cmisStatePollingSuccess = 2 )

// The outcome of a poll and the last value read, shared by poller and owner.
class CmisStatePollingStatus : public Vyr::PtrInterface {
 public:
   struct Attr : Vyr::PtrInterface::Attr {
      static constexpr std::string_view result = "result";
      static constexpr std::string_view data = "data";
   };
   static Vyr::Ptr< CmisStatePollingStatus > CmisStatePollingStatusIs();
   CmisStatePollingResult result() const { return result_; }
   // Watchers hear of a change only.
   void resultIs( CmisStatePollingResult r );
   Vyr::Ptr< Hal::Buf > const & data() const { return data_; }
   // Creates the buffer, or resizes the one there is.
   Vyr::Ptr< Hal::Buf > const & dataIs( std::uint32_t size );
   void dataDel();
   // The bytes of the last read (the buffer's length of them).
   Pelin::Bytes dataBytes() const;

 private:
   CmisStatePollingResult result_ = CmisStatePollingResult::cmisStatePollingInProgress;
   Vyr::Ptr< Hal::Buf > data_;
};
Vyr::Ptr< CmisStatePollingStatus > cmisStatePollingStatusFactory();

class CmisStatePollingSm : public Vyr::PtrInterface {
 public:
   static constexpr Xcvr::CmisRegAddr vitalDomArea() { return Xcvr::CmisRegAddr::lower( 14, 4 ); }

   CmisStatePollingSm( Pelin::String const & name, CmisStatePollingConfig const & config,
                       OsfpCtrlSm * ctrlSm, Vyr::Ptr< CmisStatePollingStatus > const & status,
                       Vyr::Ptr< Vyr::Clock const > const & clock,
                       Vyr::Ptr< Hardware::UbokRequest > const & request );
   ~CmisStatePollingSm() override;

   Pelin::String const & name() const { return name_; }
   CmisStatePollingConfig const & config() const { return config_; }
   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   Vyr::Ptr< CmisStatePollingStatus > const & status() const { return status_; }
   Vyr::Ptr< Vyr::Clock const > const & clock() const { return clock_; }
   Vyr::Ptr< Hardware::UbokRequest > const & request() const { return request_; }
   // The construction inputs, for the owners' keep-or-replace setters.
   bool sameInputs( Pelin::String const & name, CmisStatePollingConfig const & config,
                    OsfpCtrlSm * ctrlSm, Vyr::Ptr< CmisStatePollingStatus > const & status,
                    Vyr::Ptr< Vyr::Clock const > const & clock,
                    Vyr::Ptr< Hardware::UbokRequest > const & request ) const;
   Xcvr::CmisRegAddr const & cmisRegister() const { return cmisRegister_; }
   Vyr::Ptr< Hal::Buf > const & vitalDomBuf() const { return vitalDomBuf_; }
   Vyr::Ptr< Xcvr::CmisEepromParser > const & eepromParser() const { return eepromParser_; }
   Vyr::Ptr< Xcvr::CmisEepromParser > const & eepromParserIs(
      Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
      Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded );
   Vyr::Seconds timeElapsed() const { return timeElapsed_; }
   bool startTimeComplete() const { return startTimeComplete_; }
   bool initialized() const { return initialized_; }
   // The armed deadline of the next read (never while none is due).
   Vyr::Seconds timeMin() const;

   void start();
   void stop();
   void handleTimeout();
   bool expectedValueMatches( Pelin::Bytes const & bytes ) const;
   void setIntervalTimeout();
   void doRead();
   void handleReadRequest();
   void updateVitalDom();
   // Publishes the value just read; runs after every successful read,
   // before the match test.
   virtual void updateXcvrStatus() = 0;

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool dying );

 protected:
   void cmisRegisterIs( Xcvr::CmisRegAddr const & r ) { cmisRegister_ = r; }
   // Sizes the buffers for reg and builds the parser; the concrete poller
   // calls it once, at the end of its construction.
   void initialize( Xcvr::CmisRegAddr const & reg );
   Xcvr::CmisStatus * xcvrStatus() const;
   // Splices the bytes read into the slot's cached module memory when the
   // page is cached and holds the whole area; false (and nothing changed)
   // for a page the memory read never cached or cached short.
   bool replaceCachedArea( Xcvr::CmisRegAddr const & area, Pelin::Bytes const & bytes );

 private:
   Pelin::String const name_;
   CmisStatePollingConfig const config_;
   OsfpCtrlSm * const ctrlSm_;
   Vyr::Ptr< CmisStatePollingStatus > status_;
   Vyr::Ptr< Vyr::Clock const > clock_;
   Vyr::Ptr< Hardware::UbokRequest > request_;
   Xcvr::CmisRegAddr cmisRegister_{ Xcvr::CmisBankAndPage::invalid(), 0, 0 };
   Vyr::Ptr< Hal::Buf > vitalDomBuf_;
   Vyr::Ptr< Xcvr::CmisEepromParser > eepromParser_;
   std::unique_ptr< Vyr::ClockReactor< CmisStatePollingSm > > vyrClock_;
   std::unique_ptr< VyrSmbusRequest< CmisStatePollingSm > > vyrRequest_;
   Vyr::Seconds timeElapsed_ = 0.0;
   bool startTimeComplete_ = false;
   bool initialized_ = false;
   bool dying_ = false;
};

} // namespace Moduvar
