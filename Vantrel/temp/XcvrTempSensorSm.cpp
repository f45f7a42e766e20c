#include "Vantrel/temp/XcvrTempSensorSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Xcvr/Cfp2.h"
#include "Xcvr/IntfNames.h"

#include <cmath>
#include <limits>
#include <typeinfo>
#include <fmt/format.h>

namespace {
Vyr::TraceHandle const tr( "XcvrTempSensorSm" );
Vyr::TraceHandle const trDuolog( "Duolog" );

// A trace line of the sensors: the text trace and the fast trace.
template< class... A >
void sensorTrace( int level, fmt::format_string< A... > f, A &&... a ) {
   if ( !tr.enabled( level ) && !trDuolog.enabled( level ) ) return;
   std::string const line = fmt::format( f, std::forward< A >( a )... );
   VTRACE( tr, level, "{}", line );
   VTRACE( trDuolog, level, "{}", line );
}

// The interfaces by lane of the transceiver's configuration.
std::map< std::uint8_t, std::string > intfNames( Xcvr::XcvrConfig const * c ) {
   return c ? Xcvr::intfNamesOf( *c ) : std::map< std::uint8_t, std::string >{};
}

// The two status attributes a sensor reads on every DOM update, read
// through the status's own type: each kind of status keeps them as typed
// fields, so the poll needs no look-up by name (a walk over every field of
// the status). The accessors are resolved once per kind of status (the last
// one seen is kept: a switch has few kinds, and a sensor watches one status
// for its life); a status of a kind not listed here is read by name as
// before.
struct StatusAccess {
   bool ( *domUpdateTime )( Xcvr::XcvrNewStatus const &, double & ) = nullptr;
   bool ( *overheating )( Xcvr::XcvrNewStatus const &, bool & ) = nullptr;
   bool ( *overheatingIs )( Xcvr::XcvrNewStatus &, bool ) = nullptr;
   // The module's DOM temperature.
   double ( *temperature )( Xcvr::XcvrNewStatus const & ) = nullptr;
};

double readTemperature( Xcvr::XcvrNewStatus const & s ) { return s.temperature(); }
// A CMIS status keeps its DOM lane by lane: the module's temperature is
// lane 0's, minus infinity (a missing reading) while lane 0 has none.
double readCmisTemperature( Xcvr::XcvrNewStatus const & s ) {
   auto const d = static_cast< Xcvr::CmisStatus const & >( s ).domInfo( 0 );
   return d ? d->temperature : -std::numeric_limits< double >::infinity();
}

template< class S >
bool readDomUpdateTime( Xcvr::XcvrNewStatus const & s, double & t ) {
   t = static_cast< S const & >( s ).lastDomUpdateTime();
   return true;
}
template< class S >
bool readXcvrOverheating( Xcvr::XcvrNewStatus const & s, bool & b ) {
   b = static_cast< S const & >( s ).xcvrOverheating();
   return true;
}
template< class S >
bool writeXcvrOverheating( Xcvr::XcvrNewStatus & s, bool on ) {
   static_cast< S & >( s ).xcvrOverheatingIs( on );
   return true;
}
bool readCmisOverheating( Xcvr::XcvrNewStatus const & s, bool & b ) {
   b = static_cast< Xcvr::CmisStatus const & >( s ).overheating();
   return true;
}
bool writeCmisOverheating( Xcvr::XcvrNewStatus & s, bool on ) {
   static_cast< Xcvr::CmisStatus & >( s ).overheatingIs( on );
   return true;
}

StatusAccess resolveAccess( Xcvr::XcvrNewStatus const & s ) {
   StatusAccess a;
   a.temperature = &readTemperature;
   if ( dynamic_cast< Xcvr::CmisStatus const * >( &s ) ) {
      a.temperature = &readCmisTemperature;
      a.domUpdateTime = &readDomUpdateTime< Xcvr::CmisStatus >;
      a.overheating = &readCmisOverheating;
      a.overheatingIs = &writeCmisOverheating;
   } else if ( dynamic_cast< Xcvr::QsfpNewStatus const * >( &s ) ) {
      a.domUpdateTime = &readDomUpdateTime< Xcvr::QsfpNewStatus >;
      a.overheating = &readXcvrOverheating< Xcvr::QsfpNewStatus >;
      a.overheatingIs = &writeXcvrOverheating< Xcvr::QsfpNewStatus >;
   } else if ( dynamic_cast< Xcvr::MboNewStatus const * >( &s ) ) {
      a.domUpdateTime = &readDomUpdateTime< Xcvr::MboNewStatus >;
      a.overheating = &readXcvrOverheating< Xcvr::MboNewStatus >;
      a.overheatingIs = &writeXcvrOverheating< Xcvr::MboNewStatus >;
   } else if ( dynamic_cast< Xcvr::SfpNewStatus const * >( &s ) ) {
      a.domUpdateTime = &readDomUpdateTime< Xcvr::SfpNewStatus >;
      a.overheating = &readXcvrOverheating< Xcvr::SfpNewStatus >;
      a.overheatingIs = &writeXcvrOverheating< Xcvr::SfpNewStatus >;
   } else if ( dynamic_cast< Xcvr::Cfp2NewStatus const * >( &s ) ) {
      a.domUpdateTime = &readDomUpdateTime< Xcvr::Cfp2NewStatus >;
      a.overheating = &readXcvrOverheating< Xcvr::Cfp2NewStatus >;
      a.overheatingIs = &writeXcvrOverheating< Xcvr::Cfp2NewStatus >;
   }
   return a;
}

StatusAccess const & statusAccess( Xcvr::XcvrNewStatus const & s ) {
   static std::type_info const * kind = nullptr;
   static StatusAccess access;
   std::type_info const & t = typeid( s );
   if ( kind != &t ) {
      access = resolveAccess( s );
      kind = &t;
   }
   return access;
}

// The overheating mark: "overheating" on a CMIS status, "xcvrOverheating"
// on the others that keep one.
char const * overheatingAttr( Xcvr::XcvrNewStatus const & s ) {
   return dynamic_cast< Xcvr::CmisStatus const * >( &s ) ? "overheating" : "xcvrOverheating";
}

// When the status's DOM values were last read; 0 (never) when the status
// keeps no such time or holds none that is finite.
double domUpdateTime( Xcvr::XcvrNewStatus const & s ) {
   double t = 0.0;
   if ( auto read = statusAccess( s ).domUpdateTime ) {
      read( s, t );
      return std::isfinite( t ) ? t : 0.0;
   }
   auto v = Vyr::attributeGet( s, "lastDomUpdateTime" );
   if ( !v ) return 0.0;
   if ( auto d = std::get_if< double >( &*v ) ) return std::isfinite( *d ) ? *d : 0.0;
   return 0.0;
}
} // namespace

namespace XcvrTempSensor {

using Environment::Temperature::HwStatus;

// ---------------------------------------------------------------- XcvrTempSensorSm

class XcvrTempSensorSm::VyrXcvrStatus : public Vantrel::AgentReactor< XcvrTempSensorSm, Xcvr::XcvrNewStatus > {
 public:
   VyrXcvrStatus( Vyr::Ptr< Xcvr::XcvrNewStatus const > const & s, XcvrTempSensorSm * owner )
         : AgentReactor( s, owner ) {
      // Every monitor value of a poll is notified; only these matter here.
      attributesOfInterestIs( { lastDomUpdate, Attr::presence, lastDomThresholdsUpdate } );
   }
   static constexpr std::string_view lastDomUpdate = "lastDomUpdateTime";
   static constexpr std::string_view lastDomThresholdsUpdate = "lastDomThresholdsUpdateTime";

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == lastDomUpdate ) owner()->handleDomUpdate();
      else if ( attr == Attr::presence || attr == lastDomThresholdsUpdate ) owner()->handleDomThresholdsUpdate();
   }
};

class XcvrTempSensorSm::VyrEnvTempConfig
      : public Vantrel::AgentReactor< XcvrTempSensorSm, Environment::Temperature::Config > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::tempSensorConfig ) owner()->handleTempConfig( key );
   }
};

XcvrTempSensorSm::XcvrTempSensorSm( std::string const & name, Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                                    Vyr::Ptr< Xcvr::XgcInit const > const & xgcinit,
                                    Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig,
                                    Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus,
                                    Vyr::Ptr< Environment::Temperature::Config > const & envTempConfig,
                                    Vyr::Ptr< Vyr::Dir > const & envTempStatus,
                                    Vyr::Ptr< Errdisable::CauseStatus > const & overheatCauseStatus,
                                    Vyr::Ptr< Errdisable::Config const > const & errDisableConfig,
                                    Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethIntfStatusDir )
      : name_( name ), xgc_( xgc ), xgcinit_( xgcinit ), xcvrConfig_( xcvrConfig ), xcvrStatus_( xcvrStatus ),
        envTempConfig_( envTempConfig ), envTempStatus_( envTempStatus ),
        overheatCauseStatus_( overheatCauseStatus ), errDisableConfig_( errDisableConfig ),
        ethIntfStatusDir_( ethIntfStatusDir ) {
   if ( xcvrStatus_ ) vyrXcvrStatus_ = std::make_unique< VyrXcvrStatus >( xcvrStatus_, this );
   if ( envTempConfig_ ) vyrEnvTempConfig_ = std::make_unique< VyrEnvTempConfig >( envTempConfig_, this );
   handleInitialized();
}

XcvrTempSensorSm::~XcvrTempSensorSm() {
   for ( auto * r : { static_cast< Vyr::NotifieeConst * >( vyrXcvrStatus_.get() ),
                      static_cast< Vyr::NotifieeConst * >( vyrEnvTempConfig_.get() ) } ) {
      if ( r ) r->isZombieIs( true );
   }
}

void XcvrTempSensorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->hasNotificationActiveIs( on );
   if ( vyrEnvTempConfig_ ) vyrEnvTempConfig_->hasNotificationActiveIs( on );
}

void XcvrTempSensorSm::handleInitialized() {
   VANTREL_ASSERT( xcvrStatus(), "xcvrStatus()" );
   sensorName_ = "DomTemperatureSensor" + xcvrStatus_->name();
   sensorTrace( 7, "handleInitialized {}", name_ );
   dampener_ = Vyr::make< Hardware::TempUtils::WarningFaultDampener >( "xcvrOverheatFaultDampener" );
   dampener_->faultDampeningIs( true );
   dampener_->initTime( Vyr::System::currentTime() );
   handleTempConfig();
}

bool XcvrTempSensorSm::overheating() const {
   if ( auto read = statusAccess( *xcvrStatus_ ).overheating ) {
      bool on = false;
      read( *xcvrStatus_, on );
      return on;
   }
   auto v = Vyr::attributeGet( *xcvrStatus_, overheatingAttr( *xcvrStatus_ ) );
   if ( !v ) return false;
   auto b = std::get_if< bool >( &*v );
   return b && *b;
}

void XcvrTempSensorSm::overheatingIs( bool on ) {
   if ( auto write = statusAccess( *xcvrStatus_ ).overheatingIs ) {
      write( *xcvrStatus_, on );
      return;
   }
   Vyr::attributeSet( *xcvrStatus_, overheatingAttr( *xcvrStatus_ ), on );
}

// The good readings reset the count; missing (minus infinity) and
// implausible ones (outside -40 to 140 degrees C, and a reading that is
// not a number) are hidden until there have been maxInvalidReadings of them
// in a row.
HwStatus XcvrTempSensorSm::tempValidity( double t ) {
   HwStatus failure;
   if ( std::isinf( t ) && t < 0 ) {
      failure = HwStatus::hwStatusMissing;
   } else if ( std::isnan( t ) || t < lowestReasonableTemp || t > highestReasonableTemp ) {
      failure = HwStatus::hwStatusImplausible;
   } else {
      numInvalidReadings_ = 0;
      return HwStatus::hwStatusOk;
   }
   if ( numInvalidReadings_ > maxInvalidReadings_ ) return failure;
   ++numInvalidReadings_;
   return numInvalidReadings_ < maxInvalidReadings_ ? HwStatus::hwStatusOk : failure;
}

void XcvrTempSensorSm::handleDomUpdate() {
   VANTREL_ASSERT( xcvrStatus(), "xcvrStatus()" );
   auto & st = *xcvrStatus_;
   double const updated = domUpdateTime( st );
   if ( !( updated > 0.0 ) ) {
      if ( overheating() ) {
         sensorTrace( 5, "Exiting lpMode because xcvr {} can't update its DOM.", sensorName_ );
         overheatingIs( false );
      }
      return;
   }
   double const t = statusAccess( st ).temperature( st );
   Vyr::Seconds const now = Vyr::System::currentTime();
   if ( auto & ss = envTempSensorStatus_ ) {
      if ( t > ss->maxTemperature() ) {
         ss->maxTemperatureIs( t );
         ss->maxTemperatureTimeIs( now );
      }
      ss->hwStatusIs( tempValidity( t ) );
      ss->temperatureIs( t );
      ss->lastUpdateTimeIs( now );
   }
   if ( !xgcinit_ || !xgcinit_->errDisableOnXcvrOverheat() ) return;
   double limit = envTempSensorConfig_ ? envTempSensorConfig_->criticalThreshold() : st.overheatLimit();
   if ( st.xcvrType() == Xcvr::XcvrType::mbo ) limit = mboFaultLimit;
   dampener_->faultLimitIs( limit );
   sensorTrace( 8, "DOM update {} temp: {} faultLimit set to {}", sensorName_, t, limit );
   int const r = dampener_->dampenWithTemperature( t, updated );
   std::string msg;
   bool critical = false;
   if ( r == Hardware::TempUtils::WarningFaultDampener::fault ) {
      bool const causeOff = errDisableConfig_ && errDisableConfig_->disabled( overheatCause ).value_or( false );
      critical = !causeOff;
   } else if ( r == Hardware::TempUtils::WarningFaultDampener::faultPending ) {
      sensorTrace( 5, "Dampening errDisableOnXcvrOverheat. Disable in {} seconds.", dampener_->timeToFault() );
   }
   if ( critical ) {
      if ( !overheating() ) {
         overheatingIs( true );
         msg = "TEMP CRITICAL errDis ";
         for ( auto const & [ lane, intf ] : intfNames( xcvrConfig_.ptr() ) ) {
            auto is = ethIntfStatusDir_ ? Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
                                             ethIntfStatusDir_->entityPtr( intf ) )
                                        : nullptr;
            // An interface without a status is not one the PHY runs: skipped.
            if ( is && is->active() ) doErrDisable( intf );
         }
      }
   } else if ( overheating() ) {
      overheatingIs( false );
      msg = "TEMP RESOLVE Clr errDis ";
   }
   if ( !msg.empty() ) {
      if ( envTempSensorConfig_ ) {
         sensorTrace( 1, "{}{}. temp: {} criticalThresh: {} target: {}", msg, sensorName_, t,
                      envTempSensorConfig_->criticalThreshold(), envTempSensorConfig_->targetTemperature() );
      } else {
         sensorTrace( 1, "{}{}. temp: {}", msg, sensorName_, t );
      }
   }
}

void XcvrTempSensorSm::doErrDisable( std::string const & intf ) {
   if ( !overheatCauseStatus_ || overheatCauseStatus_->intfStatus( intf ) ) return;
   overheatCauseStatus_->intfStatusIs( intf, Vyr::System::currentTime() );
}

void XcvrTempSensorSm::handleTempConfig() {
   if ( !envTempConfig_ ) return;
   std::vector< std::string > names;
   for ( auto const & [ n, c ] : envTempConfig_->tempSensorConfigMap() ) names.push_back( n );
   for ( auto const & n : names ) handleTempConfig( n );
}

void XcvrTempSensorSm::handleTempConfig( std::string const & sensor ) {
   VANTREL_ASSERT( xcvrStatus(), "xcvrStatus()" );
   if ( sensor != sensorName_ ) return;
   sensorTrace( 7, "handleTempConfig {}", name_ );
   envTempSensorConfig_ = envTempConfig_ ? envTempConfig_->tempSensorConfig( sensor ) : nullptr;
   if ( envTempSensorConfig_ ) {
      envTempSensorStatus_ = Environment::Temperature::createEnvTempSensorStatus( envTempStatus_, envTempSensorConfig_ );
      if ( envTempSensorStatus_ && !Xcvr::XcvrNewStatus::isTorlexModule( xcvrStatus_->vendorInfo().vendorName ) ) {
         envTempSensorStatus_->thirdPartyXcvrIs( true );
      }
      handleDomThresholdsUpdate();
   } else if ( envTempSensorStatus_ ) {
      Environment::Temperature::deleteEnvTempSensorStatus( envTempStatus_, envTempSensorStatus_ );
      envTempSensorStatus_ = nullptr;
   }
}

void XcvrTempSensorSm::handleDomThresholdsUpdate() {
   VANTREL_ASSERT( xcvrStatus(), "xcvrStatus()" );
   if ( xcvrStatus_->presence() == Xcvr::XcvrPresence::xcvrPresenceUnknown && overheating() ) overheatingIs( false );
}

// ---------------------------------------------------------------- adapter sensors

void AdapterTempSensorSm::handleAdapterHelper( Vyr::Ptr< Xcvr::XcvrNewStatus > const & status,
                                               Vyr::Ptr< Xcvr::XcvrConfig const > const & config,
                                               Vyr::Ptr< Xcvr::XcvrNewStatus > const & childStatus,
                                               Vyr::Ptr< Xcvr::XcvrConfig const > const & childConfig ) {
   initialized_ = true;
   if ( !agent_ ) return;
   agent_->xcvrTempSensorSmDel( name_ );
   // An adapter the status reports before its controller has published the
   // module behind it: the sensor stays on the outer status until then (the
   // next change of adapterPresent, or of the status, moves it).
   if ( status->adapterPresent() && childStatus && childConfig ) {
      agent_->createXcvrTempSensorSm( name_, childStatus, childConfig );
   } else {
      if ( status->adapterPresent() ) {
         sensorTrace( 1, "{}: adapter present without {}; the sensor stays on the outer module", name_,
                      childStatus ? "childConfig" : "childStatus" );
      }
      agent_->createXcvrTempSensorSm( name_, status, config );
   }
}

class QsfpToSfpTempSensorSm::VyrQsfpStatus
      : public Vantrel::AgentReactor< QsfpToSfpTempSensorSm, Xcvr::QsfpNewStatus > {
 public:
   VyrQsfpStatus( Vyr::Ptr< Xcvr::QsfpNewStatus const > const & s, QsfpToSfpTempSensorSm * owner )
         : AgentReactor( s, owner ) {
      attributesOfInterestIs( { Attr::adapterPresent, Attr::sfpStatus } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      // The nested SFP status may come after adapterPresent: it moves the
      // sensor then.
      if ( attr == Attr::adapterPresent ) owner()->handleQsfpToSfpAdapter();
      else if ( attr == Attr::sfpStatus && notifier()->adapterPresent() ) owner()->handleQsfpToSfpAdapter();
   }
};

QsfpToSfpTempSensorSm::QsfpToSfpTempSensorSm( std::string const & name, XcvrTempSensorAgentSm * agent,
                                              Vyr::Ptr< Xcvr::QsfpNewStatus > const & qsfpStatus )
      : AdapterTempSensorSm( name, agent ), qsfpStatus_( qsfpStatus ) {
   reactor_ = std::make_unique< VyrQsfpStatus >( qsfpStatus_, this );
   handleQsfpToSfpAdapter();
}

QsfpToSfpTempSensorSm::~QsfpToSfpTempSensorSm() {
   if ( reactor_ ) reactor_->isZombieIs( true );
}

void QsfpToSfpTempSensorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( reactor_ ) reactor_->hasNotificationActiveIs( on );
}

void QsfpToSfpTempSensorSm::handleQsfpToSfpAdapter() {
   if ( !qsfpStatus_ ) return;
   if ( !initialized_ && !qsfpStatus_->adapterPresent() ) return;
   handleAdapterHelper( qsfpStatus_, qsfpStatus_->xcvrConfig(), qsfpStatus_->sfpStatus(),
                        qsfpStatus_->sfpConfig() );
}

class CmisAdapterTempSensorSm::VyrCmisStatus
      : public Vantrel::AgentReactor< CmisAdapterTempSensorSm, Xcvr::CmisStatus > {
 public:
   VyrCmisStatus( Vyr::Ptr< Xcvr::CmisStatus const > const & w, CmisAdapterTempSensorSm * o )
         : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::adapterPresent, Attr::qsfpStatus, Attr::sfpStatus } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::adapterPresent ) owner()->handleAdapterPresent();
      else if ( ( attr == Attr::qsfpStatus || attr == Attr::sfpStatus ) && notifier()->adapterPresent() ) {
         owner()->handleAdapterPresent();
      }
   }
};

CmisAdapterTempSensorSm::CmisAdapterTempSensorSm( std::string const & name, XcvrTempSensorAgentSm * agent,
                                                  Vyr::Ptr< Xcvr::CmisStatus > const & cmisStatus )
      : AdapterTempSensorSm( name, agent ), cmisStatus_( cmisStatus ) {
   reactor_ = std::make_unique< VyrCmisStatus >( cmisStatus_, this );
   handleAdapterPresent();
}

CmisAdapterTempSensorSm::~CmisAdapterTempSensorSm() {
   if ( reactor_ ) reactor_->isZombieIs( true );
}

void CmisAdapterTempSensorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( reactor_ ) reactor_->hasNotificationActiveIs( on );
}

void CmisAdapterTempSensorSm::handleAdapterPresent() {
   if ( !cmisStatus_ || !agent_ ) return;
   if ( !initialized_ && !cmisStatus_->adapterPresent() ) return;
   Vyr::Ptr< Xcvr::XcvrNewStatus > childStatus = cmisStatus_;
   Vyr::Ptr< Xcvr::XcvrConfig const > childConfig = cmisStatus_->xcvrConfig();
   if ( cmisStatus_->adapterPresent() ) {
      // The nested status and configuration may follow adapterPresent
      // (the adapter's controller publishes them): until both are there the
      // sensor stays on the CMIS status (handleAdapterHelper).
      if ( cmisStatus_->qsfpStatus() ) {
         childStatus = cmisStatus_->qsfpStatus();
         childConfig = cmisStatus_->qsfpConfig();
         if ( childConfig ) agent_->qsfpToSfpTempSensorSmIs( name_, cmisStatus_->qsfpStatus() );
      } else if ( cmisStatus_->sfpStatus() ) {
         childStatus = cmisStatus_->sfpStatus();
         childConfig = cmisStatus_->sfpConfig();
      } else {
         childStatus = nullptr;
         childConfig = nullptr;
      }
   } else {
      agent_->qsfpToSfpTempSensorSmDel( name_ );
   }
   handleAdapterHelper( cmisStatus_, cmisStatus_->xcvrConfig(), childStatus, childConfig );
}

} // namespace XcvrTempSensor

// ---------------------------------------------------------------- the agent

using namespace XcvrTempSensor;

class XcvrTempSensorAgentSm::VyrAllXcvrStatus : public Vantrel::AgentReactor< XcvrTempSensorAgentSm, Vyr::Dir > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::entity ) owner()->handleXcvrStatus( key );
   }
};

XcvrTempSensorAgentSm::XcvrTempSensorAgentSm( Handles h ) : handles_( std::move( h ) ) {
   if ( handles_.allXcvrStatus ) {
      vyrAllXcvrStatus_ = std::make_unique< VyrAllXcvrStatus >( handles_.allXcvrStatus, this );
   }
   handleInitialized();
}

XcvrTempSensorAgentSm::~XcvrTempSensorAgentSm() {
   if ( vyrAllXcvrStatus_ ) vyrAllXcvrStatus_->isZombieIs( true );
   for ( auto & [ n, s ] : qsfpToSfpTempSensorSm_ ) s->agentIs( nullptr );
   for ( auto & [ n, s ] : cmisAdapterTempSensorSm_ ) s->agentIs( nullptr );
   for ( auto & [ n, s ] : xcvrTempSensorSm_ ) s->hasNotificationActiveIs( false );
}

Vyr::Ptr< XcvrTempSensorAgentSm > XcvrTempSensorAgentSm::XcvrTempSensorAgentSmIs( Handles h ) {
   auto a = Vyr::make< XcvrTempSensorAgentSm >( std::move( h ) );
   a->hasNotificationActiveIs( true );
   return a;
}

void XcvrTempSensorAgentSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrAllXcvrStatus_ ) vyrAllXcvrStatus_->hasNotificationActiveIs( on );
   for ( auto & [ n, s ] : xcvrTempSensorSm_ ) s->hasNotificationActiveIs( on );
   for ( auto & [ n, s ] : qsfpToSfpTempSensorSm_ ) s->hasNotificationActiveIs( on );
   for ( auto & [ n, s ] : cmisAdapterTempSensorSm_ ) s->hasNotificationActiveIs( on );
}

bool XcvrTempSensorAgentSm::xcvrOverheatLenientDelayIs( Vyr::Seconds d ) {
   // A negative or non-finite delay is no delay: refused, and traced.
   if ( !std::isfinite( d ) || d < 0.0 ) {
      VTRACE( tr, 0, "xcvrOverheatLenientDelay {} refused: it must be a finite number of seconds, 0 or more; {} s stays",
              d, xcvrOverheatLenientDelay_ );
      return false;
   }
   if ( d == xcvrOverheatLenientDelay_ ) return true;
   xcvrOverheatLenientDelay_ = d;
   handleChangeOnOverheatLenientDelay();
   return true;
}

void XcvrTempSensorAgentSm::handleInitialized() {
   if ( !handles_.allXcvrStatus ) return;
   std::vector< std::string > names;
   for ( auto const & [ n, e ] : handles_.allXcvrStatus->entities() ) names.push_back( n );
   for ( auto const & n : names ) handleXcvrStatus( n );
}

void XcvrTempSensorAgentSm::handleXcvrStatus( std::string const & name ) {
   Vyr::Ptr< Xcvr::XcvrNewStatus > status =
      handles_.allXcvrStatus ? Vyr::ptrCast< Xcvr::XcvrNewStatus >( handles_.allXcvrStatus->entityPtr( name ) )
                             : nullptr;
   Vyr::Ptr< Xcvr::XcvrConfig const > config;
   if ( handles_.allXcvrConfig ) config = handles_.allXcvrConfig->xcvrConfig( name ).value_or( nullptr );
   if ( !status || !config ) {
      xcvrTempSensorSmDel( name );
      qsfpToSfpTempSensorSmDel( name );
      cmisAdapterTempSensorSmDel( name );
      return;
   }
   createXcvrTempSensorSm( name, status, config );
   if ( status->xcvrType() == Xcvr::XcvrType::qsfpPlus ) {
      if ( auto q = Vyr::ptrCast< Xcvr::QsfpNewStatus >( status ) ) qsfpToSfpTempSensorSmIs( name, q );
   } else if ( Xcvr::isCmisType( status->xcvrType() ) ) {
      if ( auto c = Vyr::ptrCast< Xcvr::CmisStatus >( status ) ) cmisAdapterTempSensorSmIs( name, c );
   }
}

// A name whose status or configuration object was replaced gets a new
// sensor (the old one goes).
Vyr::Ptr< XcvrTempSensorSm > XcvrTempSensorAgentSm::createXcvrTempSensorSm(
   std::string const & name, Vyr::Ptr< Xcvr::XcvrNewStatus > const & status,
   Vyr::Ptr< Xcvr::XcvrConfig const > const & config ) {
   auto & slot = xcvrTempSensorSm_[ name ];
   if ( !slot || slot->inputs() != std::tie( status, config ) ) {
      if ( slot ) slot->hasNotificationActiveIs( false );
      slot = Vyr::make< XcvrTempSensorSm >( name, handles_.xgc, handles_.xgcinit, config, status,
                                            handles_.envTempConfig, handles_.envTempStatus,
                                            handles_.overheatCauseStatus, handles_.errDisableConfig,
                                            handles_.ethIntfStatusDir );
      slot->hasNotificationActiveIs( hasNotificationActive() );
   }
   slot->xcvrOverheatFaultDampener().dampeningDurationIs( xcvrOverheatLenientDelay_ );
   return slot;
}

void XcvrTempSensorAgentSm::handleChangeOnOverheatLenientDelay() {
   if ( !handles_.allXcvrStatus ) return;
   for ( auto const & [ n, e ] : handles_.allXcvrStatus->entities() ) {
      if ( auto s = xcvrTempSensorSm( n ) ) s->xcvrOverheatFaultDampener().dampeningDurationIs( xcvrOverheatLenientDelay_ );
   }
}

Vyr::Ptr< XcvrTempSensorSm > XcvrTempSensorAgentSm::xcvrTempSensorSm( std::string const & name ) const {
   auto it = xcvrTempSensorSm_.find( name );
   return it == xcvrTempSensorSm_.end() ? nullptr : it->second;
}

Vyr::Ptr< XcvrTempSensorSm > XcvrTempSensorAgentSm::xcvrTempSensorSmDel( std::string const & name ) {
   auto it = xcvrTempSensorSm_.find( name );
   if ( it == xcvrTempSensorSm_.end() ) return nullptr;
   auto s = it->second;
   xcvrTempSensorSm_.erase( it );
   s->hasNotificationActiveIs( false );
   return s;
}

Vyr::Ptr< QsfpToSfpTempSensorSm > XcvrTempSensorAgentSm::qsfpToSfpTempSensorSmIs(
   std::string const & name, Vyr::Ptr< Xcvr::QsfpNewStatus > const & status ) {
   auto & slot = qsfpToSfpTempSensorSm_[ name ];
   if ( slot && slot->qsfpStatus().ptr() == status.ptr() ) return slot;
   if ( slot ) {
      slot->agentIs( nullptr );
      slot->hasNotificationActiveIs( false );
   }
   slot = nullptr;
   auto fresh = Vyr::make< QsfpToSfpTempSensorSm >( name, this, status );
   fresh->hasNotificationActiveIs( hasNotificationActive() );
   qsfpToSfpTempSensorSm_[ name ] = fresh;
   return fresh;
}

Vyr::Ptr< QsfpToSfpTempSensorSm > XcvrTempSensorAgentSm::qsfpToSfpTempSensorSm( std::string const & name ) const {
   auto it = qsfpToSfpTempSensorSm_.find( name );
   return it == qsfpToSfpTempSensorSm_.end() ? nullptr : it->second;
}

void XcvrTempSensorAgentSm::qsfpToSfpTempSensorSmDel( std::string const & name ) {
   auto it = qsfpToSfpTempSensorSm_.find( name );
   if ( it == qsfpToSfpTempSensorSm_.end() ) return;
   if ( it->second ) {
      it->second->agentIs( nullptr );
      it->second->hasNotificationActiveIs( false );
   }
   qsfpToSfpTempSensorSm_.erase( it );
}

Vyr::Ptr< CmisAdapterTempSensorSm > XcvrTempSensorAgentSm::cmisAdapterTempSensorSmIs(
   std::string const & name, Vyr::Ptr< Xcvr::CmisStatus > const & status ) {
   auto it = cmisAdapterTempSensorSm_.find( name );
   if ( it != cmisAdapterTempSensorSm_.end() && it->second->cmisStatus().ptr() == status.ptr() ) return it->second;
   cmisAdapterTempSensorSmDel( name );
   auto fresh = Vyr::make< CmisAdapterTempSensorSm >( name, this, status );
   fresh->hasNotificationActiveIs( hasNotificationActive() );
   cmisAdapterTempSensorSm_[ name ] = fresh;
   return fresh;
}

Vyr::Ptr< CmisAdapterTempSensorSm > XcvrTempSensorAgentSm::cmisAdapterTempSensorSm( std::string const & name ) const {
   auto it = cmisAdapterTempSensorSm_.find( name );
   return it == cmisAdapterTempSensorSm_.end() ? nullptr : it->second;
}

void XcvrTempSensorAgentSm::cmisAdapterTempSensorSmDel( std::string const & name ) {
   auto it = cmisAdapterTempSensorSm_.find( name );
   if ( it == cmisAdapterTempSensorSm_.end() ) return;
   it->second->agentIs( nullptr );
   it->second->hasNotificationActiveIs( false );
   cmisAdapterTempSensorSm_.erase( it );
}

namespace {
// The agent's own operations, for the host and the operator.
struct Registration {
   Vyr::TypeRegistrar< XcvrTempSensorAgentSm > agent{ "XcvrTempSensorAgentSm" };
   Registration() {
      agent.op( "xcvrOverheatLenientDelayIs", { Vyr::param< double >( "xcvrOverheatLenientDelay" ) },
                []( XcvrTempSensorAgentSm & s, Vyr::Args const & a ) {
                   return Vyr::Value( s.xcvrOverheatLenientDelayIs( a.number( 0 ) ) );
                } );
   }
} registration;
} // namespace
