#pragma once
// The platform's CDB (command data block) helper machines of a CMIS slot:
// the initial read of the module's firmware-management features, and the
// firmware manager that carries out a firmware request. Both run a list of
// CDB commands over the module-access interface CmisSmbusHelperBase, one at
// a time:
//    once, the host password (lower 122-125) from the global transceiver
//    configuration (cdbPassword);
//    per command, the header and local payload (page 9Fh 128 on) in one
//    write, whose command id starts it; then every pollInterval a read of
//    the command-complete flags (lower 8-9) until the command's flag (byte
//    8 bit 6) is up or the module's busy time has passed, the CDB status
//    (lower 37: bit 7 busy, 01h success, anything else a failure) and, on
//    success, the reply (134-143).
// They report only through their status entity: state 1 while running, 2
// done, 3 failed (a failed transfer, a CDB failure or no completion in
// time), 4 stopped early (terminateEarly, honoured between transfers).
#include "Xcvr/Cmis.h"
#include "Xcvr/CmisStatus.h"

#include <functional>
#include <memory>
#include <vector>

namespace Xcvr {

VYR_ENUM( CmisCdbHelperSmType, std::uint8_t, cdbInitialReadHelperSm = 0, cdbFwManagerHelperSm = 1 )
VYR_ENUM( CmisCdbSmState, std::uint8_t, cdbSmIdle = 0, cdbSmRunning = 1, cdbSmSucceeded = 2,
          cdbSmFailed = 3, cdbSmTerminatedEarly = 4 )

// The helper's report: its state, the last command and its CDB status.
#define CMIS_CDB_SM_STATUS_FIELDS( A, P, C, E, O )                                \
   A( CmisCdbSmState, state, CmisCdbSmState::cdbSmIdle )                          \
   A( std::uint16_t, lastCommand, 0 )                                             \
   A( std::uint8_t, lastCdbStatus, 0 )                                            \
   A( std::uint32_t, commandsDone, 0 )
VYR_ENTITY_CLASS( CmisCdbSmStatus, Vyr::Entity, CMIS_CDB_SM_STATUS_FIELDS )
Vyr::Ptr< CmisCdbSmStatus > cmisCdbSmStatusFactory( std::string const & name );

class CmisCdbBaseHelperSm : public Vyr::PtrInterface {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   static constexpr Vyr::Seconds pollInterval = 0.01;
   // Where the commands go (page 9Fh) and where the password does.
   static constexpr CmisRegAddr cdbCommandRegAddr = CmisRegAddr::upper( 0, 0x9F, 128, 8 );
   static constexpr CmisRegAddr cdbReplyRegAddr = CmisRegAddr::upper( 0, 0x9F, 134, 10 );
   static constexpr CmisRegAddr cdbPasswordRegAddr = CmisRegAddr::lower( 122, 4 );
   struct Command {
      std::uint16_t id = 0;
      Pelin::Bytes lpl;
      bool needsPassword = false;
   };

   CmisCdbBaseHelperSm( std::string const & name, Vyr::Ptr< CmisStatus > const & xcvrStatus,
                        std::uint8_t cmisVersion, Vyr::Ptr< CmisCdbSmStatus > const & status,
                        Vyr::Ptr< CmisCdbCapabilities > const & caps,
                        Vyr::Ptr< CmisSmbusHelperBase > const & smbusHelper,
                        Vyr::Ptr< Vyr::Clock const > const & completePollTimer,
                        std::vector< Request > const & requests,
                        Vyr::Ptr< CmisFwStatus > const & fwStatus );
   ~CmisCdbBaseHelperSm() override;

   virtual void startHelper();
   virtual void terminateEarly();
   virtual CmisCdbHelperSmType helperType() const = 0;
   void hasNotificationActiveIs( bool on ) override;

   std::string const & name() const { return name_; }
   Vyr::Ptr< CmisCdbSmStatus > const & status() const { return status_; }
   Vyr::Ptr< CmisFwStatus > const & fwStatus() const { return fwStatus_; }
   Vyr::Ptr< CmisStatus > const & xcvrStatus() const { return xcvrStatus_; }
   std::uint8_t cmisVersion() const { return cmisVersion_; }
   bool terminateRequested() const { return terminate_; }
   // The ten requests in the manager's order (password first).
   std::vector< Request > const & requests() const { return requests_; }

 protected:
   virtual std::vector< Command > commands() const = 0;
   // A command succeeded with this reply.
   virtual void onReply( std::uint16_t, Pelin::Bytes const & ) {}
   // The run ended (state 2, 3 or 4 follows).
   virtual void onEnd( CmisCdbSmState ) {}

 private:
   enum class Step : std::uint8_t { none, password, command, poll, status, reply };
   class Watcher;
   void next();
   void issue( Step s );
   void requestDone();
   void pollTimeout();
   void end( CmisCdbSmState s );
   Request const & request( Step s ) const;

   std::string name_;
   Vyr::Ptr< CmisStatus > xcvrStatus_;
   std::uint8_t cmisVersion_;
   Vyr::Ptr< CmisCdbSmStatus > status_;
   Vyr::Ptr< CmisCdbCapabilities > caps_;
   Vyr::Ptr< CmisSmbusHelperBase > smbus_;
   std::vector< Request > requests_;
   Vyr::Ptr< CmisFwStatus > fwStatus_;
   std::vector< Command > commands_;
   std::size_t current_ = 0;
   bool passwordWritten_ = false;
   bool terminate_ = false;
   bool ended_ = false;
   Step step_ = Step::none;
   Vyr::Seconds busyDeadline_ = 0.0;
   std::unique_ptr< Watcher > watcher_;
   std::unique_ptr< Vyr::ClockReactor< CmisCdbBaseHelperSm > > pollTimer_;
};

// The initial read: query status, then the firmware-management features
// (reply byte 136: bit 0 abort, bit 1 firmware download, bit 2 hitless run),
// published in the slot's firmware status with the initial read done.
class CmisCdbInitialReadHelperSm : public CmisCdbBaseHelperSm {
 public:
   using CmisCdbBaseHelperSm::CmisCdbBaseHelperSm;
   static Vyr::Ptr< CmisCdbInitialReadHelperSm > CmisCdbInitialReadHelperSmIs(
      std::string const & name, Vyr::Ptr< CmisStatus > const & xcvrStatus, std::uint8_t cmisVersion,
      Vyr::Ptr< CmisCdbSmStatus > const & status, Vyr::Ptr< CmisCdbCapabilities > const & caps,
      Vyr::Ptr< CmisSmbusHelperBase > const & smbusHelper,
      Vyr::Ptr< Vyr::Clock const > const & completePollTimer, std::vector< Request > const & requests,
      Vyr::Ptr< CmisFwStatus > const & fwStatus );
   CmisCdbHelperSmType helperType() const override {
      return CmisCdbHelperSmType::cdbInitialReadHelperSm;
   }

 protected:
   std::vector< Command > commands() const override;
   void onReply( std::uint16_t id, Pelin::Bytes const & reply ) override;
   void onEnd( CmisCdbSmState s ) override;
};

// A firmware request: type 1 download and run the image, 2 download only,
// 3 run and commit, 4 abort a download. The request's state goes to the
// slot's firmware status (1 in progress, 2 done, 3 failed or stopped).
class CmisCdbFwManagerHelperSm : public CmisCdbBaseHelperSm {
 public:
   CmisCdbFwManagerHelperSm( std::string const & name, Vyr::Ptr< CmisStatus > const & xcvrStatus,
                             std::uint8_t cmisVersion, Vyr::Ptr< CmisCdbSmStatus > const & status,
                             Vyr::Ptr< CmisCdbCapabilities > const & caps,
                             Vyr::Ptr< CmisSmbusHelperBase > const & smbusHelper,
                             Vyr::Ptr< Vyr::Clock const > const & completePollTimer,
                             std::vector< Request > const & requests,
                             Vyr::Ptr< CmisFwStatus > const & fwStatus,
                             CmisFwManagementRequest const & request,
                             Vyr::Ptr< Vyr::Clock const > const & runWaitTimer )
         : CmisCdbBaseHelperSm( name, xcvrStatus, cmisVersion, status, caps, smbusHelper,
                                completePollTimer, requests, fwStatus ),
           request_( request ), runWaitTimer_( runWaitTimer ) {}
   static Vyr::Ptr< CmisCdbFwManagerHelperSm > CmisCdbFwManagerHelperSmIs(
      std::string const & name, Vyr::Ptr< CmisStatus > const & xcvrStatus, std::uint8_t cmisVersion,
      Vyr::Ptr< CmisCdbSmStatus > const & status, Vyr::Ptr< CmisCdbCapabilities > const & caps,
      Vyr::Ptr< CmisSmbusHelperBase > const & smbusHelper,
      Vyr::Ptr< Vyr::Clock const > const & completePollTimer, std::vector< Request > const & requests,
      Vyr::Ptr< CmisFwStatus > const & fwStatus, CmisFwManagementRequest const & request,
      Vyr::Ptr< Vyr::Clock const > const & runWaitTimer );
   CmisCdbHelperSmType helperType() const override {
      return CmisCdbHelperSmType::cdbFwManagerHelperSm;
   }
   CmisFwManagementRequest const & request() const { return request_; }
   void startHelper() override;

 protected:
   std::vector< Command > commands() const override;
   void onEnd( CmisCdbSmState s ) override;

 private:
   CmisFwManagementRequest request_;
   Vyr::Ptr< Vyr::Clock const > runWaitTimer_;
};

} // namespace Xcvr
