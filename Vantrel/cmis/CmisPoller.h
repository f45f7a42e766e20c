#pragma once
// The shape of every periodic CMIS poller: it knows its slot controller and
// configuration, keeps its own interval and the time of its last update,
// adds its register reads to an SMBus request somebody else owns and starts
// (enqueueRead), and decodes and publishes what was read once that request
// has succeeded (processRead). Whoever owns the poller decides when it is
// due (isDue).
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

// The timing record of a slot's configuration, or the record's defaults
// when there is none (or no configuration).
Vyr::Ptr< Xcvr::CmisParamConfig const > cmisPollParam( Vyr::Ptr< Xcvr::CmisConfig const > const & config );

class CmisPollerBase : public Vyr::PtrInterface {
 public:
   CmisPollerBase( OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig )
         : ctrlSm_( ctrlSm ), xcvrConfig_( xcvrConfig ) {}

   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig() const { return xcvrConfig_; }
   // The slot name; empty without a configuration.
   Pelin::String const & name() const {
      static Pelin::String const none;
      return xcvrConfig_ ? xcvrConfig_->name() : none;
   }
   Vyr::Seconds pollInterval() const { return pollInterval_; }
   void pollIntervalIs( Vyr::Seconds s ) { pollInterval_ = s; }
   Vyr::Seconds lastUpdateTime() const { return lastUpdateTime_; }
   void lastUpdateTimeIs( Vyr::Seconds s ) { lastUpdateTime_ = s; }

   // Never updated (0.0 or +infinity), or at least pollInterval since the
   // last update.
   bool isDue( Vyr::Seconds now ) const {
      return lastUpdateTime_ == 0.0 || lastUpdateTime_ == Vyr::never ||
             now - lastUpdateTime_ >= pollInterval_;
   }

   virtual void enqueueRead( Vyr::Ptr< Hardware::UbokRequest > const & request ) = 0;
   virtual void processRead() = 0;

   // The slot's timing record; a configuration without one runs on the
   // record's defaults, as the rest of the controller does.
   Vyr::Ptr< Xcvr::CmisParamConfig const > param() const { return cmisPollParam( xcvrConfig_ ); }
   Vyr::Seconds modulePollInterval() const {
      auto const p = param();
      return p ? p->modulePollInterval() : 0.0;
   }

 private:
   OsfpCtrlSm * ctrlSm_;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig_;
   Vyr::Seconds pollInterval_ = 0.0;
   Vyr::Seconds lastUpdateTime_ = 0.0;
};

// Whether a register area read from the module fits the page it names:
// lower memory within 0-127, an upper page within 128-255, not empty.
bool cmisAreaFits( Xcvr::CmisRegAddr const & area );

// Splices the first area.size() bytes of buf into the slot's cached memory.
// A page the cache does not hold yet is started as zeros, so that a page the
// EEPROM read left out cannot stop the agent.
void cmisSpliceArea( OsfpCtrlSm * ctrlSm, Xcvr::CmisRegAddr const & area, Hal::Buf const & buf );

} // namespace Moduvar
