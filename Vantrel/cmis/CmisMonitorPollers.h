#pragma once
// The four pollers of the CMIS monitor (OsfpMonitorSm):
//  - OsfpFlagsPoller: data-path states, lane flags, module flags, module
//    state, configuration error codes (while the active control set matches
//    the configuration) and, from CMIS 5.0 on, the module fault cause;
//  - OsfpDomPoller: module and lane monitors and the active control set;
//  - CmisEnhancedDomRegPoller: the few VDM observables read with every
//    module poll (fast polling);
//  - CmisEnhancedDomPoller: the VDM sample pages and, where the module has
//    them, the tunable-laser and coherent areas, one area per request, and
//    the outside performance-monitoring agent's requests that need no
//    freeze.
// Each adds its reads to a request the monitor owns and starts, and after
// success splices the bytes into the slot's cached memory, has the parser
// decode them and publishes. The flags and DOM pollers leave their bytes in
// the request until the monitor has them taken (takeRead), first thing on
// success: no read sink runs for them while the request completes.
#include "Vantrel/core/AttributeChangeFlag.h"
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/CmisPoller.h"
#include "Vantrel/cmis/CmisPublishGuard.h"

#include <array>
#include <memory>
#include <unordered_map>

namespace Moduvar {

class CmisMonitorPollerBase : public CmisPollerBase {
 public:
   CmisMonitorPollerBase( OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                          Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                          Vyr::Ptr< CmisEepromManager > const & eepromManager )
         : CmisPollerBase( ctrlSm, xcvrConfig ), xcvrStatus_( xcvrStatus ),
           eepromManager_( eepromManager ) {}
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   // Inline: every populating step asks for them. A caller that keeps the
   // answer takes its own handle, as it did when these returned one.
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & eepromParser() const {
      return eepromManager_ ? eepromManager_->eepromParser() : noParser();
   }
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & parsedEeprom() const {
      auto const & p = eepromParser();
      return p ? p->decoded() : noDecoded();
   }
   bool sameInputs( OsfpCtrlSm * c, Vyr::Ptr< Xcvr::CmisConfig const > const & cfg,
                    Vyr::Ptr< Xcvr::CmisStatus > const & st,
                    Vyr::Ptr< CmisEepromManager > const & m ) const {
      return c == ctrlSm() && cfg == xcvrConfig() && st == xcvrStatus_ && m == eepromManager_;
   }

 protected:
   // The module's lane count, cut at limit. A count beyond the lane ids
   // (0-23) is traced, once per module read (OsfpCtrlSm::traceLaneCountCut).
   std::uint32_t laneBound( std::uint32_t limit = Xcvr::cmisMaxChannels ) const;
   // A buffer sized for area, created when absent.
   static void sizeBuf( Vyr::Ptr< Hal::Buf > & buf, Xcvr::CmisRegAddr const & area );

 private:
   static Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & noParser();
   static Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & noDecoded();
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
};

class OsfpFlagsPoller : public CmisMonitorPollerBase {
 public:
   OsfpFlagsPoller( OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                    Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                    Vyr::Ptr< CmisEepromManager > const & eepromManager );
   std::uint32_t flagsPollMultiplier() const;
   void enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) override;
   void processRead() override;
   bool moduleFaultCausePolled() const { return moduleFaultCausePolled_; }
   bool configErrorCodesPolled() const { return configErrorCodesPolled_; }
   // Copies what the request read for the last enqueueRead into the buffers
   // (what a read sink did as the request completed); the request must have
   // succeeded and not have been cleared since.
   void takeRead();

 private:
   enum Area : std::uint8_t {
      dataPathStates, laneFlags, moduleFlags, moduleState, configErrorCodes, moduleFaultCause, areaCount
   };
   void initializeBufs();
   void populateDataPathStates();
   void populateLaneFlags();
   void populateOutputSignalStats();
   void populateModuleFlags();
   void populateFirmwareFaults( bool dpFirmwareFault, bool moduleFirmwareFault );
   void populateModuleState();
   void populateConfigErrorCodes();
   void populateModuleFaultCause();
   // The status's lane statuses by lane number, looked up again only when
   // its collection of them changed.
   std::vector< Vyr::Ptr< Xcvr::XcvrLaneStatus > > const & laneStatuses( std::uint32_t lanes );

   std::vector< Vyr::Ptr< Xcvr::XcvrLaneStatus > > laneStatuses_;
   std::unique_ptr< Vantrel::AttributeChangeFlag > laneStatusesChanged_;
   // What each step published from (see CmisPublishGuard), and the lane
   // flags as published, lane by lane.
   CmisPublishGuard< 2 > laneFlagsGuard_, outputSignalGuard_, configErrorCodesGuard_;
   std::vector< std::pair< Xcvr::XcvrLaneStatus const *, Xcvr::LaneFlags > > laneFlagsPublished_;
   Vyr::Ptr< Hal::Buf > laneDataPathStatesBuf_, laneFlagsBuf_, moduleFlagsBuf_, moduleStateBuf_,
      configErrorCodesBuf_, moduleFaultCauseBuf_;
   // The request of the last enqueueRead and the operation of each area it
   // read there (null: nothing read since, or no parser to read for).
   Vyr::Ptr< Hardware::UbokRequest > readRequest_;
   std::array< std::size_t, areaCount > readOp_{};
   bool moduleFaultCausePolled_ = false;
   bool configErrorCodesPolled_ = false;
};

class OsfpDomPoller : public CmisMonitorPollerBase {
 public:
   OsfpDomPoller( OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                  Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                  Vyr::Ptr< CmisEepromManager > const & eepromManager );
   std::uint32_t domPollMultiplier() const;
   void enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) override;
   void processRead() override;
   // As the flags poller's.
   void takeRead();

 private:
   void initializeBufs();
   void populateDom();
   void populateCurrentTuningParameters();

   Vyr::Ptr< Hal::Buf > moduleDomBuf_, laneDomBuf_, laneControlSetBuf_;
   std::vector< Xcvr::DomInfo > domInfo_;  // each lane's values as populateDom publishes them
   Vyr::Ptr< Hardware::UbokRequest > readRequest_;
   std::array< std::size_t, 3 > readOp_{};  // module monitors, lane monitors, control set
   CmisPublishGuard< 2 > tuningGuard_;  // what the tuning was published from
   std::vector< Xcvr::CmisTuningParamValue > tuning_;  // each channel's as last published from
};

struct CmisRegAddrHash {
   std::size_t operator()( Xcvr::CmisRegAddr const & a ) const {
      return std::hash< std::uint64_t >()( std::uint64_t( a.bank() ) << 32 | std::uint64_t( a.page() ) << 16 |
                                           std::uint64_t( a.addr() ) << 8 | a.size() );
   }
};

class CmisEnhancedDomRegPoller : public CmisMonitorPollerBase {
 public:
   // The VDM observables read with every module poll.
   static bool isFastPolledType( Xcvr::EnhancedDomParamType t );
   CmisEnhancedDomRegPoller( OsfpCtrlSm * ctrlSm,
                             Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                             Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                             Vyr::Ptr< CmisEepromManager > const & eepromManager );
   void initializeBufs();
   void enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) override;
   void processRead() override;
   bool initialized() const { return initialized_; }
   std::unordered_map< Xcvr::CmisRegAddr, Vyr::Ptr< Hal::Buf >, CmisRegAddrHash > const & regBuf() const {
      return regBuf_;
   }

 private:
   void initializeRegBuf( Xcvr::CmisRegAddr const & addr );
   std::unordered_map< Xcvr::CmisRegAddr, Vyr::Ptr< Hal::Buf >, CmisRegAddrHash > regBuf_;
   std::vector< Xcvr::CmisRegAddr > order_;  // regBuf's keys in the order they were built
   bool initialized_ = false;
};

class CmisEnhancedDomPoller : public CmisMonitorPollerBase {
 public:
   // The module kind of a ZR module in the status (its opticalDetect).
   static constexpr std::uint8_t zrModuleKind = 2;
   CmisEnhancedDomPoller( OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                          Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                          Vyr::Ptr< CmisEepromManager > const & eepromManager,
                          Vyr::Ptr< Xcvr::XcvrPerfMonDir const > const & xcvrPerfMonDir,
                          Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > const & perfMonSmStatusDir,
                          Vyr::Ptr< Xcvr::PerfMonSmConfigDir > const & perfMonSmConfigDir );
   std::uint32_t domPollMultiplier() const;
   void initializeBufs();
   // Rebuilds the areas of one cycle from the status as it is now.
   void initializePagesToPoll();
   void enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) override;
   void processRead() override;
   // Serves a new polling request of the agent whose completed flag is
   // clear, once per generation (see perfMonPollingRequestShadow).
   void doMaybeUpdatePerfMonSmConfig();

   std::vector< Xcvr::CmisRegAddr > const & pagesToPoll() const { return pageToPoll_; }
   std::size_t pageToPollCount() const { return pageToPoll_.size(); }
   bool pageToPollHas( Xcvr::CmisRegAddr const & a ) const;
   Xcvr::CmisRegAddr const & currentPage() const { return currentPage_; }
   // The last generation served here. It lives with the slot, not with this
   // poller: a poller made again after another operation must not serve the
   // same request twice.
   Xcvr::PerfMonEvent perfMonPollingRequestShadow() const;
   bool sameInputs( OsfpCtrlSm * c, Vyr::Ptr< Xcvr::CmisConfig const > const & cfg,
                    Vyr::Ptr< Xcvr::CmisStatus > const & st, Vyr::Ptr< CmisEepromManager > const & m,
                    Vyr::Ptr< Xcvr::XcvrPerfMonDir const > const & pmDir,
                    Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > const & statusDir,
                    Vyr::Ptr< Xcvr::PerfMonSmConfigDir > const & configDir ) const {
      return CmisMonitorPollerBase::sameInputs( c, cfg, st, m ) && pmDir == xcvrPerfMonDir_ &&
             statusDir == perfMonSmStatusDir_ && configDir == perfMonSmConfigDir_;
   }

 private:
   Vyr::Ptr< Xcvr::XcvrPerfMonDir const > xcvrPerfMonDir_;
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > perfMonSmStatusDir_;
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > perfMonSmConfigDir_;
   Vyr::Ptr< Hal::Buf > moduleEnhancedDomBuf_;
   // A set kept in the order the areas were added: that is the read order.
   std::vector< Xcvr::CmisRegAddr > pageToPoll_;
   Xcvr::CmisRegAddr currentPage_;
};

} // namespace Moduvar
