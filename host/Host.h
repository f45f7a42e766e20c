#pragma once
// The agent host: builds the state-database objects of a simulated switch,
// loads libVantrel.so, creates the agent by type name through the type
// registry, hands it the objects, and runs the event loop. It includes no
// header of the agent.
#include "host/CliConfig.h"
#include "host/SwitchFile.h"

#include "Agent/Agent.h"
#include "AgentBase/AgentBase.h"
#include "Hardware/Moduvar.h"
#include "Interface/EthPhyIntfSeqStatus.h"
#include "Interface/Interface.h"
#include "Lodestore/Lodestore.h"
#include "Stage/Stage.h"
#include "Environment/Temperature.h"
#include "Errdisable/Errdisable.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/CmisStatus.h"
#include "Xcvr/Xcvr.h"
#include "Zumb/Zumb.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace Sim {
class SmbusAccelerator;
class SlotAccess;
class SlotHardware;
} // namespace Sim

namespace VantrelHost {

// Objects handed to the agent, by the names of the parameters that take them.
using Objects = std::map< std::string, Vyr::Value, std::less<> >;

struct HostOptions {
   bool realTime = false;
   std::string library;  // empty: the library built beside the host
   std::FILE * busLog = nullptr;
   // The transceiver configuration directory is complete from the start.
   bool xcvrConfigReady = true;
   // The monitors of every CMIS module inserted move with the virtual time.
   bool movingMonitors = false;
};

class Host {
 public:
   explicit Host( SwitchDesc desc, HostOptions opts = {} );
   ~Host();
   Host( Host const & ) = delete;
   Host & operator=( Host const & ) = delete;

   // Builds the objects, loads the agent and hands them over. resetReady
   // false leaves the agent waiting: nothing is created.
   bool start( std::string * error, bool resetReady = true );
   void runFor( Vyr::Seconds d );
   void runUntil( Vyr::Seconds t );
   Vyr::Seconds now() const { return loop_.now(); }
   Vyr::EventLoop & loop() { return loop_; }

   // What the agent published, and beside it what the host sees of each
   // slot (the cage's own presence, the controller's condition as the
   // agent publishes it, the age of the DOM values). The JSON is written as
   // it goes, slot by slot; the table has one line a slot with its columns
   // sized to their contents (README, "Status output").
   void writeStatusJson( std::FILE * out ) const;
   void writeStatusTable( std::FILE * out ) const;
   std::string statusJson() const;
   std::string statusTable() const;
   // One line per lane of each module published present: its interface,
   // receive and transmit power, bias, signal flags and raised alarms.
   void writeStatusLanes( std::FILE * out ) const;
   std::string statusLanes() const;
   // Boot stage "XcvrWarm": the time it completed, if it did.
   std::optional< Vyr::Seconds > xcvrWarmAt() const;
   unsigned xcvrWarmCount() const;
   bool startupComplete() const;

   // Objects, for tests.
   Vyr::Ptr< Vyr::Entity > agent() const { return agent_; }
   Vyr::Ptr< Vyr::Entity > laneMgr() const { return laneMgr_; }
   Vyr::Ptr< Vyr::PtrInterface > tuningExceptionReader() const { return tuningExceptionReader_; }
   Vyr::Ptr< Vyr::PtrInterface > intfXcvrStatusReactor() const { return intfXcvrStatusReactor_; }
   Vyr::Ptr< Vyr::PtrInterface > rj45ConfigDirSm() const { return rj45ConfigDirSm_; }
   Vyr::Ptr< Vyr::PtrInterface > rootSm() const;
   Vyr::Ptr< Vyr::Dir > xcvrStatusDir() const { return xcvrStatusDir_; }
   // The temperature sensors' objects: the sensor statuses, the error-disable
   // configuration, the overheat cause, and the agent that runs them.
   Vyr::Ptr< Vyr::Dir > tempSensorStatusDir() const { return tempSensorStatusDir_; }
   Vyr::Ptr< Errdisable::Config > errDisableConfig() const { return errDisableConfig_; }
   Vyr::Ptr< Environment::Temperature::Config > envTempConfig() const { return envTempConfig_; }
   Vyr::Ptr< Errdisable::CauseStatus > overheatCauseStatus() const;
   Vyr::Ptr< Vyr::PtrInterface > tempSensorAgent() const;
   Vyr::Ptr< Hardware::Moduvar::AllStatusDir > hwStatusDir() const { return hwStatusDir_; }
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir > hwConfigDir() const { return hwConfigDir_; }
   Vyr::Ptr< Hardware::Moduvar::ConfigDir > hwConfigRt() const { return hwConfigRt_; }
   Vyr::Ptr< Xcvr::AllConfigDir > xcvrConfigDir() const { return xcvrConfigDir_; }
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > laneConfigDir() const { return laneConfigDir_; }
   Vyr::Ptr< Interface::EthPhyIntfStatusDir > ethIntfStatusDir() const { return ethIntfStatusDir_; }
   Vyr::Ptr< Interface::EthPhyIntfConfigDir > ethIntfConfigDir() const { return ethIntfConfigDir_; }
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir() const { return intfXcvrStatusDir_; }
   Vyr::Ptr< Xcvr::Xgc > xgc() const { return xgc_; }
   Vyr::Ptr< Agent::StartupModeConfig > startupModeConfig() const { return startupModeConfig_; }
   Vyr::Ptr< Agent::StartupModeStatus > startupModeStatus() const { return startupModeStatus_; }
   Sim::SlotHardware * slotHardware( std::string const & slot ) const;
   Sim::SlotAccess * slotAccess( std::string const & slot ) const;
   std::map< int, Vyr::Ptr< Sim::SmbusAccelerator > > const & accelerators() const { return accels_; }
   // The objects of the root, by the names of the parameters of moduvarAgentSmIs.
   Objects const & rootObjects() const { return rootObjects_; }
   // Replaces an object of the root, or withdraws it with an empty value; the
   // next start of the agent takes it.
   void rootObjectIs( std::string const & name, Vyr::Value v );
   // The argument list of an operation of obj, in the order of the parameters
   // its type publishes, taken from objects by name. Refused (nullopt, and a
   // message naming the parameter) when an object is missing or of a type that
   // does not fit.
   static std::optional< std::vector< Vyr::Value > > arguments( Vyr::PtrInterface const & obj,
                                                                std::string_view op,
                                                                Objects const & objects,
                                                                std::string * error );
   static std::optional< std::vector< Vyr::Value > > arguments( Vyr::Signature const & sig, std::string_view op,
                                                                Objects const & objects,
                                                                std::string * error );
   // Creates an object of the agent by type name, with the arguments that
   // the parameters its factory publishes (under the factory's name) name,
   // taken from objects.
   static Vyr::Ptr< Vyr::PtrInterface > createByFactory( std::string const & type, std::string const & factory,
                                                          Objects const & objects, std::string * error );
   // Invokes an operation of an agent object through the type registry.
   std::optional< Vyr::Value > invoke( Vyr::PtrInterface & obj, std::string const & op,
                                       std::vector< Vyr::Value > args = {} );
   // Invokes an operation with its arguments by name, as arguments() builds them.
   std::optional< Vyr::Value > invoke( Vyr::PtrInterface & obj, std::string const & op,
                                       Objects const & objects, std::string * error );

   // Restarts the agent over the same state-database objects, as after an
   // agent restart or a hitless upgrade (start-up mode 2): the status the
   // agent published and the pins it drove are kept.
   // whileDown runs after the old agent is gone and before the new one
   // starts: what happens then (a module swapped, say) no agent sees happen.
   bool restartAgent( unsigned startupMode, std::string * error,
                      std::function< void() > const & whileDown = {} );

   // Plays the outside performance-monitoring agent for every CMIS slot:
   // configures performance monitoring, keeps the agent's entries (the
   // polling request, the parameters it collects: every one the slot
   // registers) and, every period, prints what the last request collected
   // to out and asks for the next interval (a new generation, completed).
   // A period of 0 stops it.
   void perfMonAgentIs( Vyr::Seconds period, std::FILE * out );
   std::uint32_t perfMonGeneration() const { return pmGeneration_; }

   // The PHYs of a QSFP slot's interfaces. Each reports its speed and its
   // signal: not ready while the slot's module is not in service (present
   // and warm), ready phyReadyDelay after it is; held true keeps them not
   // ready whatever the module does, until released.
   static constexpr Vyr::Seconds phyReadyDelay = 0.5;
   bool phySignalHeldNotReadyIs( std::string const & slot, bool held );
   // Plays the agent of the external PHYs between the switch chip and the
   // cages: publishes the signal status of an interface's external PHY in
   // its entry ("extPhy", kept across agent restarts), which the agent's
   // relay hands to the interface's owner.
   // A PHY agent of another name publishes its own entry; an agent the
   // switch did not declare makes the configuration say the switch has
   // external PHYs (and the agent is readied again to mount their status).
   void extPhySignalStatusIs( std::string const & intf, Interface::PhySignalStatus s,
                              std::string const & agent = "extPhy" );
   // A PHY agent's entry under the slice's sequence-status path (made when
   // absent, with that generation).
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry > phyAgentIs( std::string const & name,
                                                                  Fru::GenerationId generationId = 0 );
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry > phyAgent( std::string const & name ) const;
   Vyr::Ptr< Vyr::Dir > seqStatusDir() const { return seqStatusDir_; }
   // The slice's generation in the layer-1 topology the agent is handed.
   Vyr::Ptr< Zumb::GenerationEntity > slotGeneration() const { return slotGeneration_; }
   // The slice the host's switch is: the agent's slot id, and the name of the
   // hardware configuration directory.
   static constexpr char const * sliceName = "1";

   // Module handling (also used by timed events).
   // adapter: "qsa" or "qsa28" puts the module (an SFP) in a QSFP slot
   // through that QSFP-to-SFP adapter; empty: in the cage itself.
   bool insertModule( std::string const & slot, std::string const & image, std::string * error,
                      std::string const & adapter = {} );
   bool removeModule( std::string const & slot );
   // Sets the temperature of the module in the slot (a mid-board module);
   // false when the slot holds none whose temperature the host sets.
   bool moduleTemperatureIs( std::string const & slot, double celsius );
   // Configures an RJ45 port's media type (a name the switch file takes);
   // false for a port that is none.
   bool rj45MediaTypeIs( std::string const & port, std::string const & mediaType );
   // Timed events that could not be carried out (each reported on stderr).
   unsigned eventFailures() const { return eventFailures_; }
   // Sets one section of raw command-line configuration (host/CliConfig.h)
   // in the switch's objects, as a switch file does; false with the reason
   // when the section is refused.
   bool applyCliConfig( JsonValue const & section, std::string * error );
   CliTargets cliTargets() const;

 private:
   struct Slot;
   struct Cells;
   class QsfpPhys;
   class StatusDirWatcher;
   class ReloadEnd;
   struct SlotObjects;
   struct SlotView;
   // The cage's own module presence, as its hardware controller status has
   // it; none for a slot without one.
   std::optional< bool > hardwarePresence( std::string const & slot ) const;
   // The slot's view on the row's status e (a row: the slot, or one
   // transceiver name of a mid-board module).
   SlotView slotView( std::string const & row, std::string const & slot, Xcvr::XcvrNewStatus const * e ) const;
   // The control state of the QSFP or SFP controller that runs the module e
   // is the status of (the slot's, or the one behind its adapter), read from
   // the agent's root; empty for any other status.
   std::string sffCtrlState( std::string const & slot, Xcvr::XcvrNewStatus const * e ) const;
   // The control state of a mid-board slot's controller, read from the
   // agent's root; empty without one.
   std::string mboCtrlState( std::string const & slot ) const;
   // The same for a CFP2 slot's controller.
   std::string cfp2CtrlState( std::string const & slot ) const;
   std::string rootCtrlState( char const * op, Vyr::Args args ) const;
   // The conditions of the row's interfaces error-disabled for any cause,
   // added to c, one a cause; whether there was one.
   bool errDisableConditions( std::string const & row, std::string const & slot,
                              std::vector< std::string > & c ) const;
   // Whether the command line has the slot's module taken as removed.
   bool forcedRemoved( std::string const & slot ) const;
   // Whether the slot's module, in the cage and not published present, is
   // still being brought up rather than refused.
   bool bringingUp( std::string const & slot ) const;
   // The transceiver state the host shows for a row: as published, or for a
   // mid-board module, whose controller publishes none, derived from its
   // published status through the status helper. And the module's identity
   // as shown (a mid-board module's own, from its page contents).
   struct ShownState;
   ShownState shownState( std::string const & row, std::string const & slot, Xcvr::XcvrNewStatus const * e ) const;
   struct Identity;
   static Identity identityOf( Xcvr::XcvrNewStatus const & e );
   void writeStatusJson( std::function< void( std::string_view ) > const & sink ) const;
   std::string statusTableText() const;
   std::string statusLanesText() const;
   std::vector< std::pair< std::string, std::string > > statusRows() const;
   SlotDesc const * slotDesc( std::string const & slot ) const;
   std::string sensorText( std::string const & xcvr ) const;
   bool buildObjects( std::string * error );
   void buildDirectories();
   void buildCells();
   void buildMboModule( Slot & slot );
   void buildTemperatureObjects();
   void buildSlot( SlotDesc const & s );
   SlotObjects kindObjects( SlotDesc const & s );
   Vyr::Ptr< Xcvr::SfpConfig > sfpXcvrConfig( SlotDesc const & s );
   Vyr::Ptr< Xcvr::XcvrConfig > cmisXcvrConfig( SlotDesc const & s );
   void attachSlotHardware( Slot & slot, Hardware::Moduvar::ControllerConfig & hwCfg );
   bool loadAgent( std::string * error );
   bool createStatusHelper( std::string const & lib, std::string * error );
   void fillCfpxTuneConfig();
   void buildAgentObjects();
   bool createAgent( std::string * error );
   void addInterfaces( SlotDesc const & s );
   void addSfpInterface( SlotDesc const & s );
   void addRj45Interface( SlotDesc const & s );
   bool createStatusPublishers( std::string * error );
   void addQsfpInterfaces( SlotDesc const & s, Hardware::Moduvar::QsfpPlusControllerConfig & cfg );
   bool startLaneMgr( std::string * error );
   void deleteAgent();
   void scheduleEvents();
   void eventFailed( EventDesc const & e, std::string const & why );
   Vyr::Ptr< Vyr::PtrInterface > create( std::string const & type, std::string const & name );

   SwitchDesc desc_;
   HostOptions opts_;
   Vyr::Seconds pmPeriod_ = 0;
   std::FILE * pmOut_ = nullptr;
   std::uint32_t pmGeneration_ = 0;
   Vyr::EventLoop::TimerId pmTimer_ = 0;
   void perfMonAgentTick();
   void perfMonAgentConfigure();
   Vyr::EventLoop loop_;

   Vyr::Ptr< Vyr::Clock > clock_;
   Vyr::Ptr< Hardware::Moduvar::AllStatusDir > hwStatusDir_;
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir > hwConfigDir_;
   Vyr::Ptr< Hardware::Moduvar::ConfigDir > hwConfigRt_;
   Vyr::Ptr< Vyr::Dir > xcvrStatusDir_;
   Vyr::Ptr< Xcvr::AllConfigDir > xcvrConfigDir_;
   Vyr::Ptr< Xcvr::Xgc > xgc_;
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > laneConfigDir_;
   Vyr::Ptr< Interface::EthPhyIntfStatusDir > ethIntfStatusDir_;
   Vyr::Ptr< Interface::EthPhyIntfConfigDir > ethIntfConfigDir_;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir_;
   Vyr::Ptr< Lodestore::EntityManager > entityManager_;
   Vyr::Ptr< Vyr::Entity > fruIntfConfigDir_;
   Vyr::Ptr< Vyr::Entity > laneMgr_;
   Vyr::Ptr< AgentBase::StagesHelperBase > stages_;
   Vyr::Ptr< Stage::CompletionStatusDir > completion_;
   Vyr::Ptr< Agent::StartupModeConfig > startupModeConfig_;
   Vyr::Ptr< Agent::StartupModeStatus > startupModeStatus_;
   Vyr::Ptr< Vyr::Entity > statusHelper_;
   Vyr::Ptr< Vyr::PtrInterface > intfXcvrStatusReactor_;
   Vyr::Ptr< Vyr::PtrInterface > rj45ConfigDirSm_;
   Vyr::Ptr< Vyr::Entity > agent_;
   Vyr::Ptr< Vyr::PtrInterface > tuningExceptionReader_;
   Vyr::Ptr< Vyr::Dir > seqStatusDir_;
   Vyr::Ptr< Zumb::GenerationEntity > slotGeneration_;
   Vyr::Ptr< Vyr::Dir > topology();
   Objects rootObjects_;
   Vyr::Ptr< Vyr::PtrInterface > ethtoolProvider();
   Objects tempSensorObjects_;
   Vyr::Ptr< Environment::Temperature::Config > envTempConfig_;
   Vyr::Ptr< Vyr::Dir > tempSensorStatusDir_;
   Vyr::Ptr< Xcvr::XgcInit > xgcInit_;
   Vyr::Ptr< Errdisable::Config > errDisableConfig_;
   std::vector< Vyr::Ptr< Vyr::PtrInterface > > keep_;
   std::unique_ptr< Cells > cells_;
   std::map< int, Vyr::Ptr< Sim::SmbusAccelerator > > accels_;
   std::map< std::string, std::unique_ptr< Slot > > slots_;
   // The interfaces of each slot, as the host made them.
   std::map< std::string, std::vector< std::string > > slotIntfs_;
   std::map< std::string, std::unique_ptr< QsfpPhys > > qsfpPhys_;
   std::unique_ptr< StatusDirWatcher > statusDirWatcher_;
   std::unique_ptr< ReloadEnd > reloadEnd_;
   // When the agent was last created (at its start, or a restart).
   Vyr::Seconds agentCreatedAt_ = 0;
   bool started_ = false;
   bool cliApplied_ = false;
   unsigned eventFailures_ = 0;
};

} // namespace VantrelHost
