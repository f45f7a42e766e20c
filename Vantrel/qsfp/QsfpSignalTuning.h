#pragma once
// Signal tuning of a QSFP28 module: TX input equalization, RX output
// pre-emphasis and RX output amplitude, each a 4-bit code per lane in a
// register pair of upper page 03h (234-235, 236-237, 238-239).
//
// For every lane the code is chosen by the first of these steps that applies
// (getTuningValByType):
//   1. the module does not advertise the control (and the command line does
//      not set overrideTuning): the module's default;
//   2. a command-line value no larger than the control's largest code;
//   3. the command line says moduleDefault: the module's default;
//   4. a tuning exception's value (no larger than the largest code);
//   5. the exception says moduleDefault: the module's default;
//   6. tuning policy 1 (a module of another vendor keeps its defaults);
//   7. the slot's configured value (no larger than the largest code);
//   otherwise the module's default.
// A value above the control's largest code is never written: it would not
// fit the register field. At step 2 the rule goes on to step 3; an exception
// or slot value that large is passed over the same way.
//
// QsfpSignalTuning holds a controller's tuning records: what was written last
// (per lane the command-line parameter, and the override flag), whether the
// override was just withdrawn or a tuning exception changed, and the
// signal-conditioning buffer of the last request: four bytes per control
// (page, type, the two register bytes) and the final page byte.
#include "Hardware/Ubok.h"
#include "Vantrel/core/AttributeChangeFlag.h"
#include "Vantrel/qsfp/QsfpBuf.h"
#include "Xcvr/Sff8436Control.h"
#include "Xcvr/TuningException.h"
#include "Xcvr/Xcvr.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Moduvar {

namespace TuningParamSerialization {

struct SerializableSff8436TuningEntry {
   Xcvr::Sff8436TuningEntry entry;
   Xcvr::TuningType type = Xcvr::TuningType::txInputEqualization;
   bool operator==( SerializableSff8436TuningEntry const & ) const = default;
};

// Writes the three serialized bytes of one control: its type, then its two
// register bytes.
struct EntrySerializer {
   Xcvr::TuningType type = Xcvr::TuningType::txInputEqualization;
   static constexpr std::size_t length = 3;
   void serialize( Xcvr::Sff8436Tuning const & t, Pelin::Bytes & out ) const;
};

// One four-byte group of the buffer (the page byte is skipped): the entry, or
// none for a group shorter than four bytes or with a type above 2.
std::optional< SerializableSff8436TuningEntry > deserializeGroup( std::span< std::uint8_t const > group );

} // namespace TuningParamSerialization

// What the selection reads.
struct TuningSources {
   Vyr::Ptr< Xcvr::XcvrConfigCli const > cli;
   Vyr::Ptr< Xcvr::QsfpConfig const > config;
   Vyr::Ptr< Xcvr::QsfpNewStatus > status;
};

std::uint8_t getTuningValByType( Xcvr::TuningValue const & cli, Xcvr::TuningValue const & slot,
                                 std::uint8_t moduleDefault, Xcvr::TuningValue const & exception,
                                 bool supported, std::uint8_t maxCode, std::uint8_t policy );
// The packed codes of lanes 0-3 for one control; none for a type above 2.
std::optional< Xcvr::Sff8436Tuning > getTuningEntry( TuningSources const & s, Xcvr::TuningType t, bool supported,
                                                     std::uint8_t policy );
using TuningControls =
   std::vector< std::pair< Xcvr::Sff8436Tuning, TuningParamSerialization::EntrySerializer > >;
// The controls of one request, in type order; empty for a module that is not
// a QSFP28 or not an optical module. *length: 3 per control.
TuningControls getTuningValues( TuningSources const & s, bool read, bool noOverride, std::size_t * length );
// The maker's 100G CWDM4 modules with serial numbers KVR...
bool isQsfp100gKvrCwdm4( Xcvr::QsfpNewStatus const & status );

enum class TuningValueKind { moduleDefault, current };
// Publishes the codes of every group of the buffer into the status's default
// or current values, lane 0 from the high nibble of the first byte.
void processTuningValues( TuningValueKind kind, std::span< std::uint8_t const > buf,
                          Xcvr::QsfpNewStatus & status );

class QsfpSignalTuning {
 public:
   static constexpr std::uint32_t deviceA0 = 0x50;
   static constexpr std::uint8_t pageSelectAddr = 127;

   explicit QsfpSignalTuning( std::string name ) : name_( std::move( name ) ) {}

   // Adds the reads (read) or writes of the controls to the request, each
   // between the page selects; the final page select back to pageSelectZero
   // is added in every case.
   void doMaybeUpdateSignalConditioning( Hardware::UbokRequest & r, TuningSources const & s, bool read,
                                         std::uint8_t pageSelectZero );
   // On the request's success: the bytes the reads brought into the buffer.
   void collectReads( Hardware::UbokRequest const & r );
   bool tuningParamsOutdated( TuningSources const & s );
   // The command-line configuration the controller follows (null: none),
   // watched for changes of the per-lane values tuningParamsOutdated
   // compares; a command line other than the one watched is compared on
   // every call.
   void cliIs( Xcvr::XcvrConfigCli const * cli );
   void doUpdateLastSlotTuningParams( TuningSources const & s );
   // Removal, fault: forget the module's defaults, exceptions and what was
   // written.
   void clearTuningParams( Xcvr::QsfpNewStatus & status );
   // Teardown: forget only what this controller wrote; the module's defaults
   // and exceptions stay published for a successor taking it over.
   void forgetWrites();
   // A module reset: every lane is written again.
   void lanesReset( unsigned maxChannels );
   void pendingTuningExceptionUpdateIs( bool on ) { pendingTuningExceptionUpdate_ = on; }
   bool pendingTuningExceptionUpdate() const { return pendingTuningExceptionUpdate_; }
   bool noOverrideTuningParams() const { return noOverrideTuningParams_; }
   bool lastOverrideTuningParams() const { return lastOverrideTuningParams_; }
   std::map< Xcvr::LaneId, Xcvr::LaneTuningParameter > const & lastSlotTuningParams() const {
      return lastSlotTuningParams_;
   }
   // The signal-conditioning buffer (none before the first request that
   // takes the controls); its length is what the last request laid out.
   Vyr::Ptr< Hal::Buf > const & signalConditioningValues() const { return buf_; }
   Vyr::Ptr< Hal::Buf > const & signalConditioningValuesIs( std::uint32_t sz ) { return qsfpBufIs( buf_, sz ); }
   Vyr::Ptr< Hal::Buf > signalConditioningValuesDel() { return qsfpBufDel( buf_ ); }

 private:
   std::string name_;
   std::map< Xcvr::LaneId, Xcvr::LaneTuningParameter > lastSlotTuningParams_;
   bool lastOverrideTuningParams_ = false;
   bool noOverrideTuningParams_ = false;
   bool pendingTuningExceptionUpdate_ = false;
   Vyr::Ptr< Hal::Buf > buf_;
   std::vector< std::pair< std::size_t, std::size_t > > readOps_;  // request op, buffer position
   // Where a request's entries, and the bytes its reads bring, are laid out
   // before they go into the buffer.
   Pelin::Bytes bytes_;
   // The lanes' comparison of what was written last with the command line:
   // its verdict stands while the command line is the same, unchanged, the
   // records of what was written are as they were (records counts their
   // changes) and the lane count is the same.
   struct LaneCheck {
      bool valid = false;
      bool same = false;
      Xcvr::XcvrConfigCli const * cli = nullptr;
      std::uint32_t lanes = 0;
      std::uint64_t records = 0;
   } laneCheck_;
   std::uint64_t records_ = 0;
   std::unique_ptr< Vantrel::AttributeChangeFlag > cliChanged_;
   bool lanesAsWritten( TuningSources const & s );
   // Everything the selection of the controls reads but the per-lane maps,
   // and the controls it chose: a request whose sources hold what they held
   // then (every DOM read in operation asks again), with no change of the
   // maps heard since, takes the same controls.
   struct Selection {
      bool valid = false;
      bool read = false, noOverride = false;
      std::uint8_t identifier = 0;
      bool optical = false, txEqSupported = false, rxEmphasisSupported = false, rxAmplitudeSupported = false;
      std::uint32_t maxChannels = 0;
      std::string vendorName;
      bool hasCli = false, overrideTuning = false;
      bool hasConfig = false;
      std::uint8_t thirdPtyTuningPolicy = 0;
      TuningControls controls;
      std::size_t length = 0;
   } selection_;
   static Selection selectionInputs( TuningSources const & s, bool read, bool noOverride );
   // mapsAsRecorded: no watcher of the per-lane maps heard a change since the
   // record (the maps are not compared).
   static bool sameInputs( Selection const & a, TuningSources const & s, bool read, bool noOverride,
                           bool mapsAsRecorded );
   // Watchers of the per-lane maps the selection reads: the status's module
   // defaults and tuning exceptions, the slot's configured values and the
   // command line's. Each is lowered once the record holds what its object
   // holds.
   std::unique_ptr< Vantrel::AttributeChangeFlag > statusMapsChanged_, configMapsChanged_, cliMapsChanged_;
   bool selectionMapsAsRecorded( TuningSources const & s );
   void selectionMapsRecorded();
   TuningControls const & selectedControls( TuningSources const & s, bool read, bool noOverride,
                                            std::size_t * length );
   // The controls a read request reads: every control of a module that has
   // them, its codes left zero (the bytes read take their place), neither
   // taken from nor kept in the record of the selection.
   TuningControls readControls_;
   TuningControls const & controlsToRead( TuningSources const & s, std::size_t * length );
};

} // namespace Moduvar
