#pragma once
// Slot hardware model: per slot kind a controller status (what the slot's
// hardware reports) and a controller configuration (the pins the agent drives),
// held in status, input-configuration and run-time configuration directories.
#include "Hardware/Ubok.h"

namespace Hardware::Moduvar {

// Common slot status. modAbs is the module-absent pin; resetStatus reports the
// reset pin as the hardware applied it.
#define HW_STATUS_FIELDS( A, P, C, E, O )                                         \
   A( bool, modAbs, true )                                                        \
   A( bool, intL, true )                                                          \
   A( bool, resetStatus, false )                                                  \
   A( bool, lowPowerStatus, false )                                               \
   A( bool, powerGood, true )                                                     \
   A( bool, rxLos, false )                                                        \
   A( bool, txFault, false )                                                      \
   A( std::uint32_t, generationId, 0 )
class ControllerStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit ControllerStatus( std::string const & n ) : Vyr::Entity( n ) {}
   bool modulePresent() const { return !modAbs(); }
   VYR_FIELDS( HW_STATUS_FIELDS )
};

// An SFP slot also reports the pins as it applies them, how often the RX_LOS
// and TX_FAULT levels changed (rxLosChanges, txFaultChanges) and the slot's
// operational mode (0 normal, 1 diagnostics).
#define SFP_STATUS_PINS( A, P, C, E, O )                                          \
   A( bool, txDisable, false )                                                    \
   A( bool, as0, false )                                                          \
   A( bool, as1, false )                                                          \
   A( std::uint32_t, rxLosChanges, 0 )                                            \
   A( std::uint32_t, txFaultChanges, 0 )                                          \
   A( std::uint8_t, operationalMode, 0 )
VYR_ENTITY_CLASS( SfpPlusControllerStatus, ControllerStatus, SFP_STATUS_PINS )
// A QSFP slot also counts the changes of its interrupt line's level
// (interruptStatusChanged) and reports its operational mode.
#define QSFP_STATUS_PINS( A, P, C, E, O )                                         \
   A( std::uint32_t, interruptStatusChanged, 0 )                                  \
   A( std::uint8_t, operationalMode, 0 )
VYR_ENTITY_CLASS( QsfpPlusControllerStatus, ControllerStatus, QSFP_STATUS_PINS )
// A mid-board slot counts the module's interrupts (every assertion of its
// interrupt output raises interruptCount).
#define MBO_STATUS_PINS( A, P, C, E, O ) A( std::uint32_t, interruptCount, 0 )
VYR_ENTITY_CLASS( MboControllerStatus, ControllerStatus, MBO_STATUS_PINS )
VYR_ENTITY_CLASS( Cfp2ControllerStatus, ControllerStatus, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( OsfpControllerStatus, ControllerStatus, VYR_NO_FIELDS )
// An SFP-DD slot reports reset and low power as every slot does, and the
// other six of its eight pins as it applies them: transmitter disable and the
// two speed pins of the first row, each with its second-row ("Dd") twin.
#define SFPDD_STATUS_PINS( A, P, C, E, O )                                        \
   A( bool, txDisable, false )                                                    \
   A( bool, txDisableDd, false )                                                  \
   A( bool, speed1, false )                                                       \
   A( bool, speed1Dd, false )                                                     \
   A( bool, speed2, false )                                                       \
   A( bool, speed2Dd, false )
VYR_ENTITY_CLASS( SfpDdControllerStatus, ControllerStatus, SFPDD_STATUS_PINS )

// Common slot configuration: the input form carries the access descriptor and
// the generation; the run-time form carries the pins the agent drives.
#define HW_CONFIG_FIELDS( A, P, C, E, O )                                         \
   A( std::uint32_t, generationId, 0 )                                            \
   P( SmbusUbok::UbokDesc, ubokDesc )                                        \
   A( std::string, slotCapabilities, "" )                                         \
   A( std::uint32_t, maxPowerMilliwatts, 0 )
class ControllerConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit ControllerConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( HW_CONFIG_FIELDS )
};

// operationalMode: 0 normal, 1 diagnostics (the controller stands aside).
#define SFP_PINS( A, P, C, E, O )                                                 \
   A( bool, txDisable, false )                                                    \
   A( bool, as0, false )                                                          \
   A( bool, as1, false )                                                          \
   A( std::uint8_t, operationalMode, 0 )
VYR_ENTITY_CLASS( SfpPlusControllerConfig, ControllerConfig, SFP_PINS )

// link: the interfaces of the slot by link number (the interface's first
// lane + 1). operationalMode: 0 normal, 1 diagnostics (the slot is lent to a
// diagnostics tool and its controller stands aside).
#define QSFP_PINS( A, P, C, E, O )                                                \
   A( bool, reset, false )                                                        \
   A( bool, lpMode, false )                                                       \
   A( std::uint8_t, operationalMode, 0 )                                          \
   C( std::uint32_t, std::string, link )
VYR_ENTITY_CLASS( QsfpPlusControllerConfig, ControllerConfig, QSFP_PINS )

// xcvrName: the transceiver names the mid-board module publishes (one or two).
#define MBO_PINS( A, P, C, E, O )                                                 \
   A( bool, reset, false )                                                        \
   C( std::uint32_t, std::string, xcvrName )
VYR_ENTITY_CLASS( MboControllerConfig, ControllerConfig, MBO_PINS )

// The pins of a CFP2 slot, its operational mode (0 normal, 1 diagnostics),
// its interfaces by link number (link) and its programmable outputs
// (prgOutputPin: a role such as "xcvrLoPwr" or "prgCntl1" to the name of a
// general-purpose output of the slot).
#define CFP2_PINS( A, P, C, E, O )                                                \
   A( bool, reset, false )                                                        \
   A( bool, lowPower, false )                                                     \
   A( bool, txDisable, false )                                                    \
   A( bool, powerEnable, false )                                                  \
   A( std::uint8_t, operationalMode, 0 )                                          \
   C( std::uint32_t, std::string, link )                                          \
   C( std::string, std::string, prgOutputPin )
VYR_ENTITY_CLASS( Cfp2ControllerConfig, ControllerConfig, CFP2_PINS )

// CMIS and SFP-DD input configuration.
VYR_ENTITY_CLASS( XcvrHwInputConfig, ControllerConfig, VYR_NO_FIELDS )

#define OSFP_PINS( A, P, C, E, O )                                                \
   A( bool, reset, false )                                                        \
   A( bool, lowPower, false )
VYR_ENTITY_CLASS( OsfpControllerConfig, ControllerConfig, OSFP_PINS )

// The eight pins of an SFP-DD slot.
#define SFPDD_PINS( A, P, C, E, O )                                               \
   A( bool, reset, false )                                                        \
   A( bool, lowPower, false )                                                     \
   A( bool, txDisable, false )                                                    \
   A( bool, txDisableDd, false )                                                  \
   A( bool, speed1, false )                                                       \
   A( bool, speed1Dd, false )                                                     \
   A( bool, speed2, false )                                                       \
   A( bool, speed2Dd, false )
VYR_ENTITY_CLASS( SfpDdControllerConfig, ControllerConfig, SFPDD_PINS )

#define ALL_STATUS_FIELDS( A, P, C, E, O )                                        \
   E( SfpPlusControllerStatus, sfpPlusControllerStatus )                          \
   E( QsfpPlusControllerStatus, qsfpPlusControllerStatus )                        \
   E( MboControllerStatus, mboControllerStatus )                                  \
   E( Cfp2ControllerStatus, cfp2ControllerStatus )                                \
   E( OsfpControllerStatus, osfpControllerStatus )                                \
   E( SfpDdControllerStatus, sfpDdControllerStatus )
VYR_ENTITY_CLASS( AllStatusDir, Vyr::Entity, ALL_STATUS_FIELDS )

#define ALL_CONFIG_FIELDS( A, P, C, E, O )                                        \
   A( std::uint32_t, generationId, 0 )                                            \
   E( SfpPlusControllerConfig, sfpPlusControllerConfig )                          \
   E( QsfpPlusControllerConfig, qsfpPlusControllerConfig )                        \
   E( MboControllerConfig, mboControllerConfig )                                  \
   E( Cfp2ControllerConfig, cfp2ControllerConfig )                                \
   E( XcvrHwInputConfig, cmisControllerInputConfig )                              \
   E( XcvrHwInputConfig, sfpDdControllerInputConfig )
VYR_ENTITY_CLASS( AllConfigDir, Vyr::Entity, ALL_CONFIG_FIELDS )

// Run-time configuration written by the agent. Deleting a missing entry is no
// error; reset() empties the directory and clears the generation.
#define RT_CONFIG_FIELDS( A, P, C, E, O )                                         \
   A( std::uint32_t, generationId, 0 )                                            \
   E( SfpPlusControllerConfig, sfpPlusControllerConfig )                          \
   E( QsfpPlusControllerConfig, qsfpPlusControllerConfig )                        \
   E( MboControllerConfig, mboControllerConfig )                                  \
   E( Cfp2ControllerConfig, cfp2ControllerConfig )                                \
   E( OsfpControllerConfig, osfpControllerConfig )                                \
   E( SfpDdControllerConfig, sfpDdControllerConfig )
class ConfigDir : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit ConfigDir( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( RT_CONFIG_FIELDS )
   void reset() {
      sfpPlusControllerConfigDelAll();
      qsfpPlusControllerConfigDelAll();
      mboControllerConfigDelAll();
      cfp2ControllerConfigDelAll();
      osfpControllerConfigDelAll();
      sfpDdControllerConfigDelAll();
      generationIdIs( 0 );
      ++resets_;
   }
   std::uint32_t resets() const { return resets_; }

 private:
   std::uint32_t resets_ = 0;
};

} // namespace Hardware::Moduvar
