#pragma once
// A simulated switch, as read from a switch file (JSON): its slots, the
// modules in them, which slots share an SMBus accelerator, and timed events.
#include "host/Json.h"
#include "Interface/EthPhyIntfSeqStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VantrelHost {

enum class SlotKind { sfp, qsfp, mbo, cfp2, osfp, qsfpDd, qsfpCmis, dsfp, sfpDd, rj45 };
char const * slotKindName( SlotKind k );
std::optional< SlotKind > slotKindFromName( std::string const & n );
// Every kind's name, in the order above, separated by ", ".
std::string slotKindNames();
bool isCmisSlot( SlotKind k );

// The power a slot of the kind feeds its module when the switch file gives
// no "maxPowerW": the form factor's highest power class with a fixed limit
// (0 for the kinds without a pluggable module power budget: mbo, rj45).
double defaultMaxPowerW( SlotKind k );

// A slot's "capabilities" text: a comma-separated list of the tokens its
// kind knows (an empty text: none). Returns false and sets *why when a token
// is unknown to the kind, malformed, out of range or given twice.
bool checkSlotCapabilities( SlotKind k, std::string const & text, std::string * why );

// Whether a capabilities text (items separated by commas) lists item.
bool listsCapability( std::string const & capabilities, std::string_view item );

// adapter: in a QSFP slot, the QSFP-to-SFP adapter that holds the module
// (an SFP image): "qsa" (passive) or "qsa28"; empty: the module sits in the
// cage itself.
struct ModuleDesc {
   ModuleDesc( std::string i = {}, std::string a = {} ) : image( std::move( i ) ), adapter( std::move( a ) ) {}
   std::string image;  // path of the module image (resolved)
   std::string adapter;
};
bool knownAdapter( std::string const & a );
// The cages a QSFP-to-SFP adapter fits: QSFP cages, and the CMIS cages that
// take a QSFP module (OSFP, QSFP-DD, QSFP-CMIS).
bool takesQsfpToSfpAdapter( SlotKind k );

// One speed configuration of an interface: which slot lanes carry its
// interface lanes 0, 1, ..., the port speeds it serves, and the interfaces
// that give way while it is active.
struct SpeedConfigDesc {
   unsigned id = 0;
   std::vector< unsigned > lanes;
   std::vector< unsigned > speeds;
   std::vector< std::string > subordinates;
};

struct IntfDesc {
   std::string name;
   std::vector< SpeedConfigDesc > speedConfigs;
   unsigned speedGbps = 0;  // the interface's configured speed (0: none)
};

// A mid-board module (the "mbo" member of a mid-board slot): its part
// family (0 "AvagoAFBRXXRxyZ", 1 "FBOxD1xSL1Lxx", 2 "Finisar300m"), its two
// two-wire devices (transmitter, receiver; the agent refuses one above
// 0x7F) and the one or two transceiver names it carries, each with the
// module channel of each of its lanes and the interfaces sharing them.
struct MboNameDesc {
   std::string name;
   std::vector< unsigned > channels;  // lane n is carried by channels[ n ]
   unsigned interfaces = 1;
   unsigned speedGbps = 0;
};
struct MboDesc {
   unsigned family = 0;
   unsigned txDevice = 0x50, rxDevice = 0x51;
   std::vector< MboNameDesc > names;
   double temperature = 40.0;  // degrees C at start
};
// The lane count of a mid-board family (12 or 24).
unsigned mboFamilyLanes( unsigned family );
// The name of the interface whose first lane is firstLane (counting from
// 0) of the transceiver xcvr: Ethernet5/5 for lane 4 of Ethernet5.
std::string intfName( std::string const & xcvr, unsigned firstLane );
// A CFPX slot's tuning (cfpxTune): TIA output voltages 1 to 4 and the
// channel its lane-0 interface is tuned to (0: none).
struct CfpxTuneDesc {
   unsigned tia[ 4 ] = { 0, 0, 0, 0 };
   unsigned channel = 0;
};

struct SlotDesc {
   std::string name;
   SlotKind kind = SlotKind::sfp;
   unsigned lanes = 1;
   int accel = -1;  // -1: an accelerator of its own
   // What the slot feeds its module. 0 is the slot stating no budget (the
   // controllers' rule for 0 W applies); the switch-file reader puts the
   // kind's defaultMaxPowerW here when the file gives none.
   double maxPowerW = 0;
   std::string capabilities;
   std::string mediaType;  // RJ45 ports
   unsigned interfaces = 1;  // CMIS slots: interfaces sharing the lanes evenly
   unsigned speedGbps = 0;   // their speed, in Gb/s (0: none configured)
   std::vector< IntfDesc > interfaceConfig;  // or the interfaces spelt out
   std::optional< ModuleDesc > module;
   std::optional< MboDesc > mbo;  // mid-board slots: the module on the board
   std::optional< CfpxTuneDesc > cfpxTune;  // CFP2 slots
   int line = 0;
};

// The temperature sensors' configuration: whether an overheating module's
// interfaces are error-disabled, how long it must stay too hot first (the
// agent takes 0 s or more and keeps its 1200 s for a negative value), and the
// limits of each transceiver's sensor (degrees C), with per-name critical
// thresholds.
struct TemperatureDesc {
   bool errDisableOnOverheat = false;
   std::optional< double > lenientDelay;
   double criticalThreshold = 85.0;
   double targetTemperature = 50.0;
   std::vector< std::pair< std::string, double > > limits;
};

struct EventDesc {
   enum class Action {
      insert, remove, failNext, stopAnswering, resumeAnswering, restartAgent, slowDataPath,
      phyNotReady, phyReady, phyFailNext, phySlow,
      // Sets raw command-line configuration (host/CliConfig.h): cli holds
      // the section.
      configure,
      temperature,
      // An RJ45 port's media type becomes mediaType.
      mediaType,
      // The external PHY of interface slot, published by phyAgent, reports
      // signal.
      extPhySignal
   };
   double at = 0;
   Action action = Action::insert;
   std::string slot;
   std::string image;
   std::string adapter;  // insert: as ModuleDesc::adapter
   unsigned count = 0;
   // phyNotReady: the PHYs of the slot's interfaces report their signal not
   // ready from then on; phyReady: as the module says again (ready while it
   // is in service).
   // slowDataPath: the data paths of the CMIS module in the slot take factor
   // times their advertised maximum from then on (0: as advertised again).
   // phyFailNext: the next count register accesses of the copper SFP's
   // register-access PHY fail; phySlow: its mailbox commands take factor
   // times their time from then on (0: as before).
   double factor = 0;
   JsonValue cli;
   // temperature: the module in the slot runs at celsius from then on.
   double celsius = 0;
   std::string mediaType;  // rj45: the port's new media type
   std::string phyAgent = "extPhy";  // extPhySignal
   Interface::PhySignalStatus signal = Interface::PhySignalStatus::phySignalStatusUnknown;
   int line = 0;
};

// An agent of external PHYs: its name, the generation it publishes under,
// and the signal of each interface's external PHY at start.
struct PhyAgentDesc {
   std::string name;
   std::uint32_t generationId = 0;
   std::vector< std::pair< std::string, Interface::PhySignalStatus > > interfaces;
};

struct SwitchDesc {
   std::string file;
   std::string name = "switch";
   std::vector< SlotDesc > slots;
   std::vector< EventDesc > events;
   unsigned startupMode = 0;
   // The product the switch is (the platform's product name); empty: none.
   std::string product;
   // Folder of the state kept across a hitless upgrade (<dir>/Vantrel.json).
   std::string keptStateDir;
   // The default tuning-exception file (an override names a file in its
   // folder); empty: examples/tuning/tuning-exceptions.csv.
   std::string tuningExceptionFile;
   // The raw command-line configuration set at start, section by section in
   // the file's order (host/CliConfig.h), checked as read.
   std::vector< JsonValue > cli;
   // Feature toggles of the toggle file "Xcvr.json" the switch sets, in the
   // order given (a toggle not named keeps its default).
   std::vector< std::pair< std::string, bool > > toggles;
   TemperatureDesc temperature;
   // The agents of the switch's external PHYs; none: the switch has none.
   std::vector< PhyAgentDesc > phyAgents;
};

// The media types an RJ45 port takes ("unknown": none the port reports).
bool knownRj45MediaType( std::string const & name );
std::string rj45MediaTypeNames();

// The toggle names a switch file may set.
bool knownToggle( std::string const & name );
std::string knownToggleNames();

// The platform's link mode of an Ethernet interface running gbps over that
// many lanes (the forced speeds from 10G up); nullopt where there is none.
std::optional< std::uint8_t > linkModeFor( unsigned gbps, unsigned lanes );

// Reads and checks a switch file (a regular file; a FIFO or device is refused
// unread). On error returns nullopt and sets error to "FILE:LINE: what is
// wrong". parseSwitchText reads the text of one (a UTF-8 byte-order mark at
// its start is skipped); relative paths in it resolve against baseDir.
std::optional< SwitchDesc > loadSwitchFile( std::string const & path, std::string * error );
std::optional< SwitchDesc > parseSwitchText( std::string const & text, std::string const & file,
                                             std::string const & baseDir, std::string * error );

} // namespace VantrelHost
