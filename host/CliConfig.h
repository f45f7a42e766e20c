#pragma once
// The raw command-line configuration a switch file sets, at start and in
// timed events: the global transceiver configuration ("xgc"), each
// interface's transceiver command line ("xcvrConfigCli"), the PHY command
// line's coherent configuration ("phyCliCoherentConfig"), each port's
// line-system command line ("lineSystemCliConfig") and each slot's CDB
// command line ("xcvrCmisCdbCli"). One reader both checks a section (on
// scratch objects, when the file is read) and applies it (to the switch's
// objects, when its time comes), so what was accepted is what is applied.
#include "host/Json.h"

#include "Xcvr/Xcvr.h"

#include <string>
#include <string_view>

namespace VantrelHost {

// The objects a section writes into. A directory left null takes nothing
// (the section is checked all the same).
struct CliTargets {
   Vyr::Ptr< Xcvr::Xgc > xgc;
   Vyr::Ptr< Vyr::Dir > xcvrConfigCliDir;        // Xcvr::XcvrConfigCli by interface
   Vyr::Ptr< Vyr::Dir > phyCliConfigDir;         // Hardware::Phy::PhyCliConfigDir
   Vyr::Ptr< Vyr::Dir > lineSystemCliConfigDir;  // LineSystem::LineSystemCliConfig by port
   Vyr::Ptr< Vyr::Dir > xcvrCmisCdbConfigCliDir; // Xcvr::XcvrCmisCdbCli by slot
   // Scratch objects of every kind, for checking a section.
   static CliTargets scratch();
};

// Whether name is one of the five sections.
bool isCliSection( std::string_view name );
// The five section names, separated by ", ".
std::string cliSectionNames();

// Applies one section (its member name is section.key) to t. A member the
// section's entity does not have, a value of the wrong type or out of the
// attribute's range is refused: false, and *error (when empty) set to
// "FILE:LINE: what is wrong". A null entry removes what it names.
bool applyCliSection( JsonValue const & section, CliTargets const & t, std::string const & file,
                      std::string * error );

} // namespace VantrelHost
