#pragma once
// Slot hardware model: per slot kind a controller status (what the slot's
// hardware reports) and a controller configuration (the pins the agent drives),
// held in status, input-configuration and run-time configuration directories.
#include "Hardware/Ubok.h"

namespace Hardware::Moduvar {

// Common slot status: resetStatus reports the reset pin as the hardware
// applied it. Where a slot keeps its module-absent, RX_LOS and TX_FAULT
// levels depends on its kind; code that serves every kind reaches them
// through modulePresent(), rxLosLevel() and txFaultLevel() and their
// setters (a kind without the line ignores the setter and reports false).
#define HW_STATUS_FIELDS( A, P, C, E, O )                                         \
   A( bool, intL, true )                                                          \
   A( bool, resetStatus, false )                                                  \
   A( bool, lowPowerStatus, false )                                               \
   A( bool, powerGood, true )                                                     \
   A( std::uint32_t, generationId, 0 )
class ControllerStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   VYR_FIELDS( HW_STATUS_FIELDS )
   virtual bool modulePresent() const = 0;
   virtual void modulePresentIs( bool present ) = 0;
   virtual bool rxLosLevel() const = 0;
   virtual void rxLosLevelIs( bool on ) = 0;
   virtual bool txFaultLevel() const = 0;
   virtual void txFaultLevelIs( bool on ) = 0;

 protected:
   explicit ControllerStatus( std::string const & n ) : Vyr::Entity( n ) {}
};

// The kinds that report the three lines as plain levels: modAbs is the
// module-absent pin.
#define HW_PIN_LEVEL_FIELDS( A, P, C, E, O )                                      \
   A( bool, modAbs, true )                                                        \
   A( bool, rxLos, false )                                                        \
   A( bool, txFault, false )
class PinLevelControllerStatus : public ControllerStatus {
 public:
   using Base = ControllerStatus;
   explicit PinLevelControllerStatus( std::string const & n ) : ControllerStatus( n ) {}
   VYR_FIELDS( HW_PIN_LEVEL_FIELDS )
   bool modulePresent() const override { return !modAbs(); }
   void modulePresentIs( bool present ) override { modAbsIs( !present ); }
   bool rxLosLevel() const override { return rxLos(); }
   void rxLosLevelIs( bool on ) override { rxLosIs( on ); }
   bool txFaultLevel() const override { return txFault(); }
   void txFaultLevelIs( bool on ) override { txFaultIs( on ); }
};

// An SFP slot reports each of its three input lines as a level with the
// number of times that level changed. level is true while the line is
// asserted (for the module-absent line: while no module is seated).
#define SFP_PIN_STATUS_FIELDS( A )                                                \
   A( bool, level, false )                                                        \
   A( std::uint32_t, changes, 0 )
struct SfpModuleAbsentStatus {
#define SFP_MODULE_ABSENT_FIELDS( A )                                             \
   A( bool, level, true )                                                         \
   A( std::uint32_t, changes, 0 )
   VYR_STRUCT_FIELDS( SfpModuleAbsentStatus, SFP_MODULE_ABSENT_FIELDS )
};
struct SfpRxLosStatus {
   VYR_STRUCT_FIELDS( SfpRxLosStatus, SFP_PIN_STATUS_FIELDS )
};
struct SfpTxFaultStatus {
   VYR_STRUCT_FIELDS( SfpTxFaultStatus, SFP_PIN_STATUS_FIELDS )
};

// A level set, counted when it changes.
template< class S >
S sfpPinStatusWith( S s, bool level ) {
   if ( s.level != level ) {
      s.level = level;
      s.changes = Vyr::saturatingAdd< std::uint32_t >( s.changes, 1 );
   }
   return s;
}

// An SFP slot also reports the pins as it applies them and the slot's
// operational mode (0 normal, 1 diagnostics). A module is seated while the
// presence status's level is 0.
#define SFP_STATUS_PINS( A, P, C, E, O )                                          \
   A( Hardware::Moduvar::SfpModuleAbsentStatus, presenceStatus, {} )              \
   A( Hardware::Moduvar::SfpRxLosStatus, rxLosStatus, {} )                        \
   A( Hardware::Moduvar::SfpTxFaultStatus, txFaultStatus, {} )                    \
   A( bool, txDisable, false )                                                    \
   A( bool, as0, false )                                                          \
   A( bool, as1, false )                                                          \
   A( std::uint8_t, operationalMode, 0 )
class SfpPlusControllerStatus : public ControllerStatus {
 public:
   using Base = ControllerStatus;
   explicit SfpPlusControllerStatus( std::string const & n ) : ControllerStatus( n ) {}
   VYR_FIELDS( SFP_STATUS_PINS )
   bool modulePresent() const override { return !presenceStatus().level; }
   void modulePresentIs( bool present ) override {
      presenceStatusIs( sfpPinStatusWith( presenceStatus(), !present ) );
   }
   bool rxLosLevel() const override { return rxLosStatus().level; }
   void rxLosLevelIs( bool on ) override { rxLosStatusIs( sfpPinStatusWith( rxLosStatus(), on ) ); }
   bool txFaultLevel() const override { return txFaultStatus().level; }
   void txFaultLevelIs( bool on ) override {
      txFaultStatusIs( sfpPinStatusWith( txFaultStatus(), on ) );
   }
};

// A QSFP slot also counts the changes of its interrupt line's level
// (interruptStatusChanged) and reports its operational mode and its reset pin
// as driven (reset; resetStatus is the pin as applied).
#define QSFP_STATUS_PINS( A, P, C, E, O )                                         \
   A( std::uint32_t, interruptStatusChanged, 0 )                                  \
   A( bool, reset, false )                                                        \
   A( std::uint8_t, operationalMode, 0 )
VYR_ENTITY_CLASS( QsfpPlusControllerStatus, PinLevelControllerStatus, QSFP_STATUS_PINS )
// A mid-board slot counts the module's interrupts (every assertion of its
// interrupt output raises interruptCount).
#define MBO_STATUS_PINS( A, P, C, E, O ) A( std::uint32_t, interruptCount, 0 )
VYR_ENTITY_CLASS( MboControllerStatus, PinLevelControllerStatus, MBO_STATUS_PINS )
VYR_ENTITY_CLASS( Cfp2ControllerStatus, PinLevelControllerStatus, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( OsfpControllerStatus, PinLevelControllerStatus, VYR_NO_FIELDS )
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
VYR_ENTITY_CLASS( SfpDdControllerStatus, PinLevelControllerStatus, SFPDD_STATUS_PINS )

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

// A new SFP slot status or configuration of that name, held in no
// directory (the nested slot of an adapter).
Vyr::Ptr< SfpPlusControllerStatus > sfpPlusControllerStatusFactory( std::string const & name );
Vyr::Ptr< SfpPlusControllerConfig > sfpPlusControllerConfigFactory( std::string const & name );

// link: the interfaces of the slot whose status the controller publishes,
// each under a number of the slot's (in a QSFP cage the interface's first
// lane + 1, in a CMIS cage carrying the module its first lane); the lanes of
// the interfaces are the transceiver configuration's. operationalMode: 0
// normal, 1 diagnostics (the slot is lent to a diagnostics tool and its
// controller stands aside).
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

// CMIS and SFP-DD input configuration. link: the slot's interfaces, each
// under its first lane.
#define XCVR_HW_INPUT_FIELDS( A, P, C, E, O ) C( std::uint32_t, std::string, link )
VYR_ENTITY_CLASS( XcvrHwInputConfig, ControllerConfig, XCVR_HW_INPUT_FIELDS )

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
