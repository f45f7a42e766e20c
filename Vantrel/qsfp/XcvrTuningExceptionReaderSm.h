#pragma once
// Reads the tuning-exception CSV files and publishes the accepted rules in
// the shared Xcvr::TuningExceptionData, which every QSFP slot's matcher
// watches.
//
// Two files: the default one, whose path the reader's creator gives, read
// once at start; and an override file named by the global configuration's
// tuningExceptionOverrideSrc, read on every change of that name. An accepted
// override file replaces the default rules; a rejected one, or none, leaves
// the default rules in force. Every publication raises the data's
// generation by one.
//
// Files are outside input, taken whole or not at all:
//  - The override name is a plain file name in the directory of the default
//    file: no "/", no "..", at most 255 characters.
//  - A file is opened relative to that directory without following a
//    symbolic link and without blocking (a FIFO cannot stall the loop). A
//    file that does not exist or cannot be opened (a symbolic link among
//    them) reads as an accepted empty file: no rules. One that opens must be
//    a regular file of at most maxFileBytes that reads whole; otherwise it
//    is rejected, like a file with a bad line.
//  - Format: lines end at newline; every space (0x20) is removed; a line that
//    then starts with "#" is a comment; every other line, an empty one too,
//    is one rule of exactly 11 comma-separated columns. Columns 0-5 are
//    patterns (vendor name, part number, serial number, revision, slot type,
//    model name), compiled once here (TuningExceptionPattern.h: anchored at
//    the value's start); a pattern that does not compile rejects the file,
//    one set aside (holding a NUL, or beyond the file's compile budget) is
//    traced with its line and leaves its rule in place never to match.
//    Columns 6-10 are tuning values (TX input
//    equalization, RX output pre-emphasis, RX output amplitude, TX input
//    adaptive-equalization enable, RX output post-emphasis): empty (no
//    opinion), "moduleDefault", or a whole decimal number from 0 to 15 (a
//    4-bit code); anything else rejects the file. At most maxRules rules.
//  - A rule's key is its line's index counted from 0, comments included; a
//    rejection is traced with that index.
#include "Vantrel/core/AgentReactor.h"

#include "Xcvr/TuningException.h"
#include "Xcvr/Xcvr.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Moduvar {

// The columns of a tuning-exception file, in order.
VYR_ENUM( TuningExceptionCsvField, std::uint8_t, fieldIdxVendorName = 0, fieldIdxVendorPn = 1,
          fieldIdxVendorSn = 2, fieldIdxVendorRev = 3, fieldIdxSlotType = 4,
          fieldIdxModelName = 5, fieldIdxTxInputEqualization = 6,
          fieldIdxRxOutputPreEmphasis = 7, fieldIdxRxOutputAmplitude = 8,
          fieldIdxTxInputAdaptiveEqEnable = 9, fieldIdxRxOutputPostEmphasis = 10,
          fieldIdxTotalCount = 11 )

class XcvrTuningExceptionReaderSm : public Vyr::PtrInterface {
 public:
   using TuningExceptionCsvField = ::Moduvar::TuningExceptionCsvField;

   static constexpr std::size_t maxFileBytes = 256 * 1024;
   static constexpr std::size_t maxRules = 1024;
   static constexpr std::size_t maxFileNameLength = 255;
   static constexpr std::uint8_t maxTuningCode = 15;

   static Vyr::Ptr< XcvrTuningExceptionReaderSm >
   XcvrTuningExceptionReaderSmIs( std::string const & defaultSrc, Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                                  Vyr::Ptr< Xcvr::TuningExceptionData > const & data );
   XcvrTuningExceptionReaderSm( std::string const & defaultSrc, Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                                Vyr::Ptr< Xcvr::TuningExceptionData > const & data );
   ~XcvrTuningExceptionReaderSm() override;

   std::string const & defaultTuningExceptionSrc() const { return defaultSrc_; }
   Vyr::Ptr< Xcvr::Xgc const > xgc() const;
   Vyr::Ptr< Xcvr::TuningExceptionData > const & tuningExceptionData() const { return data_; }
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & tuningExceptionDataShadow() const { return shadow_; }
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & defaultTuningExceptionData() const {
      return defaults_;
   }
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & tuningExceptionDataShadowIs();
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & defaultTuningExceptionDataIs();
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > tuningExceptionDataShadowDel();
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > defaultTuningExceptionDataDel();

   void handleInitialized();
   void handleTuningExceptionOverride();
   // Reads the file into the shadow: true when it was accepted. `fileName` is
   // the default file's path or an override file's name.
   bool readCsvAndPopulateData( std::string const & fileName );
   // One tuning column: no opinion (empty), module default, or the number.
   // Anything else (also a number above 15) gives a value with neither
   // flag, which isInvalidTuningValue then finds invalid.
   Xcvr::TuningValue createTuningVal( std::string const & column ) const;
   bool isInvalidTuningValue( Xcvr::TuningValue const & v, std::string const & column ) const;
   void copyTuningExceptionData( Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & from,
                                 Vyr::Ptr< Xcvr::TuningExceptionDataBase > const & to );
   // Why the last read was rejected (empty after an accepted one), and the
   // line at fault counted from 0 when a line was.
   std::string const & lastRejection() const { return lastRejection_; }
   // Patterns set aside (once per rule holding one) in the last read (none
   // when it was rejected), and in all reads.
   std::size_t lastSetAsidePatterns() const { return lastSetAside_; }
   std::uint64_t setAsidePatterns() const { return setAsidePatterns_; }
   std::optional< std::uint32_t > lastRejectedLine() const { return lastRejectedLine_; }
   // Why the last read found no file to open (it then read as empty).
   std::string const & lastNotOpened() const { return lastNotOpened_; }
   // The file whose rules are published: the accepted override, else the
   // default file when it was accepted; empty when the default was rejected.
   std::string const & tuningExceptionSrcInForce() const { return srcInForce_; }

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

 private:
   class VyrXgc;
   // A file read whole, one that could not be opened, or one refused.
   enum class Read { read, notOpened, rejected };
   Read openAndRead( std::string const & fileName, std::string * text, std::string * why ) const;

   std::string defaultSrc_;
   std::string dir_;          // the directory of the default file
   std::string defaultName_;  // the default file's name in it
   std::unique_ptr< VyrXgc > vyrXgc_;
   Vyr::Ptr< Xcvr::TuningExceptionData > data_;
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > shadow_;
   Vyr::Ptr< Xcvr::TuningExceptionDataBase > defaults_;
   std::string lastRejection_;
   std::size_t lastSetAside_ = 0;
   std::uint64_t setAsidePatterns_ = 0;
   std::optional< std::uint32_t > lastRejectedLine_;
   std::string lastNotOpened_;
   std::string srcInForce_;
   bool defaultAccepted_ = false;
};

// The CSV text of one file into `into` (emptied first): true when accepted;
// otherwise the reason, naming the 0-based line, in *why and that line in
// *badLine (the rules before the bad line stay in `into`). Every pattern set
// aside is noted in *setAside (emptied first), with its line and column and
// the reason, once for every rule holding it.
bool parseTuningExceptionCsv( std::string_view text, Xcvr::TuningExceptionDataBase & into,
                              std::string * why, std::vector< std::string > * setAside = nullptr,
                              std::optional< std::uint32_t > * badLine = nullptr );

// Whether a name is a plain file name as the override may give: not empty,
// at most 255 characters, no "/", no "..", no NUL.
bool isPlainTuningExceptionFileName( std::string_view name );

} // namespace Moduvar
