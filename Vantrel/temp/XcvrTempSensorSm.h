#pragma once
// Temperature sensors of the transceivers. The agent (XcvrTempSensorAgentSm)
// keeps one XcvrTempSensor::XcvrTempSensorSm per transceiver name of the
// status directory, fed from the module's DOM temperature: it publishes the
// environment temperature-sensor status "DomTemperatureSensor<name>",
// judges the readings, and error-disables the transceiver's interfaces under
// "xcvr-overheat" when the fault dampener says the module stayed too hot.
// For a QSFP or CMIS cage the adapter sensors move the transceiver's sensor
// onto the module behind an adapter while one is present.
#include "Environment/Temperature.h"
#include "Errdisable/Errdisable.h"
#include "Interface/Interface.h"
#include "Interface/EthIntf.h"
#include "Xcvr/CmisStatus.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Xcvr.h"
#include "Vantrel/core/AgentReactor.h"

#include <map>
#include <memory>

// The nine handles of the temperature-sensor agent, in argument order:
// H( type, name ). The registered signature of xcvrTempSensorAgentSmIs comes
// from this list.
#define XCVR_TEMP_SENSOR_AGENT_HANDLES( H )                                       \
   H( Xcvr::AllConfigDir const, allXcvrConfig )                                   \
   H( Vyr::Dir, allXcvrStatus )                                                   \
   H( Environment::Temperature::Config, envTempConfig )                           \
   H( Vyr::Dir, envTempStatus )                                                   \
   H( Xcvr::Xgc const, xgc )                                                      \
   H( Xcvr::XgcInit const, xgcinit )                                              \
   H( Errdisable::CauseStatus, overheatCauseStatus )                              \
   H( Errdisable::Config const, errDisableConfig )                                \
   H( Interface::EthPhyIntfStatusDir const, ethIntfStatusDir )

class XcvrTempSensorAgentSm;

namespace XcvrTempSensor {

// One transceiver's sensor, over the status that feeds it (the outer
// module's, or the inner one's behind an adapter).
class XcvrTempSensorSm : public Vyr::PtrInterface {
 public:
   static constexpr double lowestReasonableTemp = -40.0;
   static constexpr double highestReasonableTemp = 140.0;
   static constexpr std::uint32_t defaultMaxInvalidReadings = 8;
   // The fault limit of a mid-board module, whatever its configuration says.
   static constexpr double mboFaultLimit = 90.0;
   static constexpr char const * overheatCause = "xcvr-overheat";

   XcvrTempSensorSm( std::string const & name, Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                     Vyr::Ptr< Xcvr::XgcInit const > const & xgcinit,
                     Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig,
                     Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus,
                     Vyr::Ptr< Environment::Temperature::Config > const & envTempConfig,
                     Vyr::Ptr< Vyr::Dir > const & envTempStatus,
                     Vyr::Ptr< Errdisable::CauseStatus > const & overheatCauseStatus,
                     Vyr::Ptr< Errdisable::Config const > const & errDisableConfig,
                     Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethIntfStatusDir );
   ~XcvrTempSensorSm() override;

   std::string const & name() const { return name_; }
   std::string const & sensorName() const { return sensorName_; }
   Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig() const { return xcvrConfig_; }
   Vyr::Ptr< Environment::Temperature::TempSensorStatus > const & envTempSensorStatus() const {
      return envTempSensorStatus_;
   }
   Hardware::TempUtils::WarningFaultDampener & xcvrOverheatFaultDampener() { return *dampener_; }
   std::uint32_t maxInvalidReadings() const { return maxInvalidReadings_; }
   void maxInvalidReadingsIs( std::uint32_t n ) { maxInvalidReadings_ = n; }
   std::uint32_t numInvalidReadings() const { return numInvalidReadings_; }
   auto inputs() const { return std::tie( xcvrStatus_, xcvrConfig_ ); }

   void handleInitialized();
   void handleDomUpdate();
   void handleDomThresholdsUpdate();
   void handleTempConfig( std::string const & sensor );
   void handleTempConfig();
   // Judges one reading: 1 good (or bad, but not yet for long enough), 2
   // implausible, 0 missing.
   Environment::Temperature::HwStatus tempValidity( double t );
   void doErrDisable( std::string const & intf );
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrXcvrStatus;
   class VyrEnvTempConfig;
   bool overheating() const;
   void overheatingIs( bool on );

   std::uint32_t maxInvalidReadings_ = defaultMaxInvalidReadings;
   std::uint32_t numInvalidReadings_ = 0;
   std::string name_;
   Vyr::Ptr< Xcvr::Xgc const > xgc_;
   Vyr::Ptr< Xcvr::XgcInit const > xgcinit_;
   Vyr::Ptr< Xcvr::XcvrConfig const > xcvrConfig_;
   Vyr::Ptr< Xcvr::XcvrNewStatus > xcvrStatus_;
   Vyr::Ptr< Environment::Temperature::Config > envTempConfig_;
   Vyr::Ptr< Vyr::Dir > envTempStatus_;
   Vyr::Ptr< Errdisable::CauseStatus > overheatCauseStatus_;
   Vyr::Ptr< Errdisable::Config const > errDisableConfig_;
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > ethIntfStatusDir_;
   Vyr::Ptr< Hardware::TempUtils::WarningFaultDampener > dampener_;
   std::string sensorName_;
   Vyr::Ptr< Environment::Temperature::TempSensorConfig > envTempSensorConfig_;
   Vyr::Ptr< Environment::Temperature::TempSensorStatus > envTempSensorStatus_;
   std::unique_ptr< VyrXcvrStatus > vyrXcvrStatus_;
   std::unique_ptr< VyrEnvTempConfig > vyrEnvTempConfig_;
};

// The base of the adapter sensors: moves the transceiver's sensor between
// the outer status and the status of the module behind the adapter.
class AdapterTempSensorSm : public Vyr::PtrInterface {
 public:
   AdapterTempSensorSm( std::string const & name, XcvrTempSensorAgentSm * agent ) : name_( name ), agent_( agent ) {}
   std::string const & name() const { return name_; }
   bool initialized() const { return initialized_; }
   void agentIs( XcvrTempSensorAgentSm * a ) { agent_ = a; }
   void handleAdapterHelper( Vyr::Ptr< Xcvr::XcvrNewStatus > const & status,
                             Vyr::Ptr< Xcvr::XcvrConfig const > const & config,
                             Vyr::Ptr< Xcvr::XcvrNewStatus > const & childStatus,
                             Vyr::Ptr< Xcvr::XcvrConfig const > const & childConfig );

 protected:
   std::string name_;
   XcvrTempSensorAgentSm * agent_;  // not counted: the agent owns the sensor
   bool initialized_ = false;
};

class QsfpToSfpTempSensorSm : public AdapterTempSensorSm {
 public:
   QsfpToSfpTempSensorSm( std::string const & name, XcvrTempSensorAgentSm * agent,
                          Vyr::Ptr< Xcvr::QsfpNewStatus > const & qsfpStatus );
   ~QsfpToSfpTempSensorSm() override;
   Vyr::Ptr< Xcvr::QsfpNewStatus > const & qsfpStatus() const { return qsfpStatus_; }
   void handleQsfpToSfpAdapter();
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrQsfpStatus;
   Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpStatus_;
   std::unique_ptr< VyrQsfpStatus > reactor_;
};

class CmisAdapterTempSensorSm : public AdapterTempSensorSm {
 public:
   CmisAdapterTempSensorSm( std::string const & name, XcvrTempSensorAgentSm * agent,
                            Vyr::Ptr< Xcvr::CmisStatus > const & cmisStatus );
   ~CmisAdapterTempSensorSm() override;
   Vyr::Ptr< Xcvr::CmisStatus > const & cmisStatus() const { return cmisStatus_; }
   void handleAdapterPresent();
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrCmisStatus;
   Vyr::Ptr< Xcvr::CmisStatus > cmisStatus_;
   std::unique_ptr< VyrCmisStatus > reactor_;
};

} // namespace XcvrTempSensor

class XcvrTempSensorAgentSm : public Vyr::PtrInterface {
 public:
   struct Handles {
#define XTS_DECL( T, n ) Vyr::Ptr< T > n;
      XCVR_TEMP_SENSOR_AGENT_HANDLES( XTS_DECL )
#undef XTS_DECL
      bool operator==( Handles const & ) const = default;
      // The parameters of xcvrTempSensorAgentSmIs, in argument order.
      static Vyr::Signature const & signature() {
#define XTS_SIG( T, n ) Vyr::param< Vyr::Ptr< T > >( #n ),
         static Vyr::Signature const sig = { XCVR_TEMP_SENSOR_AGENT_HANDLES( XTS_SIG ) };
#undef XTS_SIG
         return sig;
      }
      // From reflected arguments already checked against the signature.
      static Handles fromArgs( Vyr::Args const & a ) {
         Handles h;
         std::size_t i = 0;
#define XTS_FROM( T, n ) h.n = a.ptr< T >( i++ );
         XCVR_TEMP_SENSOR_AGENT_HANDLES( XTS_FROM )
#undef XTS_FROM
         return h;
      }
   };
   static constexpr Vyr::Seconds defaultXcvrOverheatLenientDelay = 1200.0;

   explicit XcvrTempSensorAgentSm( Handles h );
   ~XcvrTempSensorAgentSm() override;
   static Vyr::Ptr< XcvrTempSensorAgentSm > XcvrTempSensorAgentSmIs( Handles h );
   Handles const & handles() const { return handles_; }
   auto inputs() const { return std::tie( handles_ ); }

   Vyr::Seconds xcvrOverheatLenientDelay() const { return xcvrOverheatLenientDelay_; }
   // False (traced, unchanged) for a negative or non-finite value.
   bool xcvrOverheatLenientDelayIs( Vyr::Seconds d );

   void handleInitialized();
   void handleXcvrStatus( std::string const & name );
   Vyr::Ptr< XcvrTempSensor::XcvrTempSensorSm > createXcvrTempSensorSm(
      std::string const & name, Vyr::Ptr< Xcvr::XcvrNewStatus > const & status,
      Vyr::Ptr< Xcvr::XcvrConfig const > const & config );
   void handleChangeOnOverheatLenientDelay();

   Vyr::Ptr< XcvrTempSensor::XcvrTempSensorSm > xcvrTempSensorSm( std::string const & name ) const;
   Vyr::Ptr< XcvrTempSensor::XcvrTempSensorSm > xcvrTempSensorSmDel( std::string const & name );
   std::map< std::string, Vyr::Ptr< XcvrTempSensor::XcvrTempSensorSm > > const & xcvrTempSensorSms() const {
      return xcvrTempSensorSm_;
   }
   Vyr::Ptr< XcvrTempSensor::QsfpToSfpTempSensorSm > qsfpToSfpTempSensorSmIs(
      std::string const & name, Vyr::Ptr< Xcvr::QsfpNewStatus > const & status );
   Vyr::Ptr< XcvrTempSensor::QsfpToSfpTempSensorSm > qsfpToSfpTempSensorSm( std::string const & name ) const;
   void qsfpToSfpTempSensorSmDel( std::string const & name );
   Vyr::Ptr< XcvrTempSensor::CmisAdapterTempSensorSm > cmisAdapterTempSensorSmIs(
      std::string const & name, Vyr::Ptr< Xcvr::CmisStatus > const & status );
   Vyr::Ptr< XcvrTempSensor::CmisAdapterTempSensorSm > cmisAdapterTempSensorSm( std::string const & name ) const;
   void cmisAdapterTempSensorSmDel( std::string const & name );

   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrAllXcvrStatus;
   Handles handles_;
   Vyr::Seconds xcvrOverheatLenientDelay_ = defaultXcvrOverheatLenientDelay;
   std::map< std::string, Vyr::Ptr< XcvrTempSensor::XcvrTempSensorSm > > xcvrTempSensorSm_;
   std::map< std::string, Vyr::Ptr< XcvrTempSensor::QsfpToSfpTempSensorSm > > qsfpToSfpTempSensorSm_;
   std::map< std::string, Vyr::Ptr< XcvrTempSensor::CmisAdapterTempSensorSm > > cmisAdapterTempSensorSm_;
   std::unique_ptr< VyrAllXcvrStatus > vyrAllXcvrStatus_;
};
