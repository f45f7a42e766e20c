// The FEC-degrade status of a coherent CMIS module's interface.
#include "Vantrel/cmis/CmisCoherentStatusHelper.h"

#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/core/CmisSmTrace.h"

#include <fmt/format.h>

namespace Moduvar {

using Xcvr::XcvrAlarm::AlarmStatus;

CmisCoherentStatusHelper::CmisCoherentStatusHelper(
   Vyr::Ptr< Xcvr::CmisStatus const > st, Vyr::Ptr< Xcvr::CmisConfig const > cfg,
   Vyr::Ptr< Xcvr::XcvrConfigCli const > cli, Config const & degrade,
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > dir )
      : status_( std::move( st ) ), config_( std::move( cfg ) ), cli_( std::move( cli ) ),
        degrade_( degrade ), dir_( std::move( dir ) ) {
   handleInitialized();
}

Vyr::Ptr< CmisCoherentStatusHelper > CmisCoherentStatusHelper::CmisCoherentStatusHelperIs(
   Vyr::Ptr< Xcvr::CmisStatus const > const & st, Vyr::Ptr< Xcvr::CmisConfig const > const & cfg,
   Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli, Config const & degrade,
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & dir ) {
   auto h = Vyr::make< CmisCoherentStatusHelper >( st, cfg, cli, degrade, dir );
   h->hasNotificationActiveIs( true );
   return h;
}

Vyr::Ptr< CmisCoherentStatusHelper > cmisCoherentStatusHelperFactory(
   Vyr::Ptr< Xcvr::CmisStatus const > const & st, Vyr::Ptr< Xcvr::CmisConfig const > const & cfg,
   Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli,
   Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig const & degrade,
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & dir ) {
   return CmisCoherentStatusHelper::CmisCoherentStatusHelperIs( st, cfg, cli, degrade, dir );
}

void CmisCoherentStatusHelper::handleInitialized() {
   fecDegradeStatusDir_ = dir_ ? dir_->fecDegradeStatusDir() : nullptr;
   if ( cli_ ) fecDegradeConfig_ = cli_->fecDegradeConfig();
}

bool CmisCoherentStatusHelper::present() const {
   return status_ && status_->presence() == Xcvr::XcvrPresence::xcvrPresent;
}

void CmisCoherentStatusHelper::updateCmisFecDegradeStatus() {
   CmisSmTrace t( "void Moduvar::CmisCoherentStatusHelper::updateCmisFecDegradeStatus()", name(), 5 );
   ++updates_;
   std::string const intf = config_ ? config_->intfName( 0 ).value_or( std::string() ) : std::string();
   Quilo::IntfId const id( intf );
   maybeCreateCmisFecDegradeStatusEntity( id );
   if ( !fecDegradeStatusDir_ || !fecDegradeStatusDir_->degradeStatus( id.toString() ) ) return;
   updateCmisFecDegradeOperationalStatus( id );
   updateCmisFecDegradeAlarmStatus( id );
}

void CmisCoherentStatusHelper::maybeCreateCmisFecDegradeStatusEntity( Quilo::IntfId const & intf ) {
   CmisSmTrace t(
      "void Moduvar::CmisCoherentStatusHelper::maybeCreateCmisFecDegradeStatusEntity(Quilo::IntfId)",
      name(), 5 );
   if ( !fecDegradeStatusDir_ ) {
      VTRACE( moduvarSmTrace(), 1,
              "{} fecDegradeStatusDir is not instantiated; skip operational status update ", name() );
      return;
   }
   bool const configured = fecDegradeConfig_.excessiveEnabled || fecDegradeConfig_.detectedEnabled;
   auto const key = intf.toString();
   bool const exists = fecDegradeStatusDir_->degradeStatus( key ) != nullptr;
   if ( configured && !exists ) {
      fecDegradeStatusDir_->degradeStatusIs( key );
      VTRACE( moduvarSmTrace(), 1, "{} Fec Degrade status is added", name() );
   } else if ( !configured && exists ) {
      fecDegradeStatusDir_->degradeStatusDel( key );
      VTRACE( moduvarSmTrace(), 1, "{} Fec Degrade status is removed", name() );
   }
}

void CmisCoherentStatusHelper::updateCmisFecDegradeOperationalStatus( Quilo::IntfId const & intf ) {
   CmisSmTrace t(
      "void Moduvar::CmisCoherentStatusHelper::updateCmisFecDegradeOperationalStatus(Quilo::IntfId)",
      name(), 5 );
   if ( !fecDegradeStatusDir_ ) return;
   auto const key = intf.toString();
   auto const entity = fecDegradeStatusDir_->degradeStatus( key );
   if ( !entity ) return;
   auto const caps = fecDegradeStatusDir_->capabilities( key );
   Xcvr::CoherentCmis::FecDegradeParameter detected, excessive;
   if ( present() && caps && degrade_.valid ) {
      if ( degrade_.detectedEnabled && caps->detectedDegradeSupport ) {
         detected = { fecDegradeConfig_.detectedEnabled, fecDegradeConfig_.detectedRaise,
                      fecDegradeConfig_.detectedClear };
         VTRACE( moduvarSmTrace(), 7, "detected degrade status is updated for name {}", name() );
      }
      if ( degrade_.excessiveEnabled && caps->excessiveDegradeSupport ) {
         excessive = { fecDegradeConfig_.excessiveEnabled, fecDegradeConfig_.excessiveRaise,
                       fecDegradeConfig_.excessiveClear };
         VTRACE( moduvarSmTrace(), 7, "excessive degrade status is updated for name {}", name() );
      }
   } else {
      VTRACE( moduvarSmTrace(), 7,
              "{} No Fec degrade monitoring capabilities, or module not present; do not update "
              "operational status ",
              name() );
   }
   entity->detectedOperationalStatusIs( detected );
   entity->excessiveOperationalStatusIs( excessive );
}

void CmisCoherentStatusHelper::updateCmisFecDegradeAlarmStatus( Quilo::IntfId const & intf ) {
   CmisSmTrace t(
      "void Moduvar::CmisCoherentStatusHelper::updateCmisFecDegradeAlarmStatus(Quilo::IntfId)",
      name(), 5 );
   auto const & key = intf.toString();
   auto const entity = fecDegradeStatusDir_ ? fecDegradeStatusDir_->degradeStatus( key ) : nullptr;
   if ( !entity ) {
      VTRACE( moduvarSmTrace(), 1, "{} status entity is not instantiated; skip alarm status update ",
              name() );
      return;
   }
   AlarmStatus excessive = AlarmStatus::alarmDisabled;
   AlarmStatus detected = AlarmStatus::alarmDisabled;
   if ( !present() ) {
      excessive = detected = AlarmStatus::notPresent;
      VTRACE( moduvarSmTrace(), 9, "{} degrade alarm status set to notPresent:", name() );
   } else {
      // Before the first poll after an insertion lane 0 has no statistics:
      // no degrade reported yet.
      auto const stats = status_->cmisCoherentMediaStats( 0 ).value_or( Xcvr::CmisCoherentMediaStatsEnt{} );
      auto evaluate = []( Xcvr::CoherentCmis::FecDegradeParameter const & op, bool degraded ) {
         if ( !op.enabled ) return AlarmStatus::alarmNotInForce;
         return degraded ? AlarmStatus::alarmRaised : AlarmStatus::alarmOk;
      };
      if ( degrade_.detectedEnabled ) {
         detected = evaluate( entity->detectedOperationalStatus(), stats.fecDetectedDegrade.state );
         VTRACE( moduvarSmTrace(), 9, "{} detected degrade alarm status set to {}", name(), toString( detected ) );
      }
      if ( degrade_.excessiveEnabled ) {
         excessive = evaluate( entity->excessiveOperationalStatus(), stats.fecExcessiveDegrade.state );
         VTRACE( moduvarSmTrace(), 9, "{} excessive degrade alarm status set to {}", name(), toString( excessive ) );
      }
   }
   auto const text = []( double v ) { return fmt::format( "{:.2e}", v ); };
   std::string const & who = intf.toString();
   auto const oldExcessive = entity->excessiveAlarmStatus();
   auto const oldDetected = entity->detectedAlarmStatus();
   if ( oldExcessive != AlarmStatus::alarmRaised && excessive == AlarmStatus::alarmRaised ) {
      Vyr::log( XcvrLog::TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM, who,
                text( entity->excessiveOperationalStatus().raiseThreshold ) );
   } else if ( oldExcessive == AlarmStatus::alarmRaised && excessive == AlarmStatus::alarmOk ) {
      Vyr::log( XcvrLog::TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM_RECOVERED, who,
                text( entity->excessiveOperationalStatus().clearThreshold ) );
   }
   if ( oldDetected != AlarmStatus::alarmRaised && detected == AlarmStatus::alarmRaised ) {
      Vyr::log( XcvrLog::TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM, who,
                text( entity->detectedOperationalStatus().raiseThreshold ) );
   } else if ( oldDetected == AlarmStatus::alarmRaised && detected == AlarmStatus::alarmOk ) {
      Vyr::log( XcvrLog::TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM_RECOVERED, who,
                text( entity->detectedOperationalStatus().clearThreshold ) );
   }
   entity->excessiveAlarmStatusIs( excessive );
   entity->detectedAlarmStatusIs( detected );
}

} // namespace Moduvar
