#pragma once
// Signal-tuning values and tuning exceptions: rules read from CSV files that
// give modules of a described kind their own tuning values.
//
//  - TuningValue: one source's opinion of one control on one lane.
//  - LaneTuningParameter: the five controls of one lane.
//  - TuningExceptionEntry: one rule: six patterns (vendor name, part number,
//    serial number, revision, slot type, model name), each kept as its text
//    and, once the reader has checked it, as a compiled pattern; and the
//    rule's tuning parameter.
//  - TuningExceptionDataBase: rules keyed by their line in the file, in key
//    order; TuningExceptionData adds the generation the readers raise after
//    every publication.
//  - TuningExceptionStatus: the parameter of the rule that matched a module.
#include "Vyr/Vyr.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Xcvr {

// valid: use value. moduleDefault: keep the module's own default. Neither: no
// opinion.
struct TuningValue {
#define TUNING_VALUE_FIELDS( A )                                                  \
   A( bool, valid, false )                                                        \
   A( std::uint8_t, value, 0 )                                                    \
   A( bool, moduleDefault, false )
   VYR_STRUCT_FIELDS( TuningValue, TUNING_VALUE_FIELDS )
   bool hasOpinion() const { return valid || moduleDefault; }
   static TuningValue of( std::uint8_t v ) { return { true, v, false }; }
   static TuningValue keepDefault() { return { false, 0, true }; }
};

VYR_ENUM( TuningType, std::uint8_t, txInputEqualization = 0, rxOutputPreEmphasis = 1,
          rxOutputAmplitude = 2, txInputAdaptiveEqEnable = 3, rxOutputPostEmphasis = 4 )

struct LaneTuningParameter {
#define LANE_TUNING_PARAMETER_FIELDS( A )                                         \
   A( TuningValue, txInputEqualization, {} )                                      \
   A( TuningValue, rxOutputPreEmphasis, {} )                                      \
   A( TuningValue, rxOutputAmplitude, {} )                                        \
   A( TuningValue, txInputAdaptiveEqEnable, {} )                                  \
   A( TuningValue, rxOutputPostEmphasis, {} )
   VYR_STRUCT_FIELDS( LaneTuningParameter, LANE_TUNING_PARAMETER_FIELDS )
   TuningValue const & value( TuningType t ) const;
   TuningValue & value( TuningType t );
   bool hasOpinion() const;
};

// A rule's pattern as the reader compiled it: whether it matches a value from
// the value's start.
class TuningExceptionPattern {
 public:
   virtual ~TuningExceptionPattern() = default;
   virtual bool prefixMatch( std::string_view value ) const = 0;
};
using TuningExceptionPatternPtr = std::shared_ptr< TuningExceptionPattern const >;

VYR_ENUM( TuningExceptionField, std::uint8_t, vendorName = 0, vendorPn = 1, vendorSn = 2,
          vendorRev = 3, slotType = 4, modelName = 5 )
inline constexpr std::size_t tuningExceptionPatternCount = 6;
using TuningExceptionTexts = std::array< std::string, tuningExceptionPatternCount >;
using TuningExceptionPatterns = std::array< TuningExceptionPatternPtr, tuningExceptionPatternCount >;

#define TUNING_EXCEPTION_ENTRY_FIELDS( A, P, C, E, O )                            \
   A( std::string, vendorName, "" )                                               \
   A( std::string, vendorPn, "" )                                                 \
   A( std::string, vendorSn, "" )                                                 \
   A( std::string, vendorRev, "" )                                                \
   A( std::string, slotType, "" )                                                 \
   A( std::string, modelName, "" )                                                \
   A( LaneTuningParameter, laneTuningParameter, {} )
class TuningExceptionEntry : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   TuningExceptionEntry( std::string const & n, TuningExceptionTexts const & texts,
                         TuningExceptionPatterns patterns, LaneTuningParameter const & p );
   VYR_FIELDS( TUNING_EXCEPTION_ENTRY_FIELDS )
   std::string const & text( TuningExceptionField f ) const;
   // The compiled pattern of a field; empty when the rule was made without
   // one (such a rule matches nothing).
   TuningExceptionPatternPtr const & pattern( TuningExceptionField f ) const {
      return patterns_[ static_cast< std::size_t >( f ) ];
   }
   TuningExceptionPatterns const & patterns() const { return patterns_; }

 private:
   TuningExceptionPatterns patterns_;
};

class TuningExceptionDataBase : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   struct Attr : Vyr::Entity::Attr {
      static constexpr std::string_view tuningExceptionData = "tuningExceptionData";
   };
   using Entries = std::map< std::uint32_t, Vyr::Ptr< TuningExceptionEntry const > >;
   explicit TuningExceptionDataBase( std::string const & n ) : Vyr::Entity( n ) {}
   void visitFields( Vyr::FieldVisitor & v ) override;

   Entries const & entries() const { return entries_; }
   std::size_t size() const { return entries_.size(); }
   Vyr::Ptr< TuningExceptionEntry const > tuningExceptionData( std::uint32_t key ) const;
   // The first rule whose key is above `key`, or none.
   Vyr::Ptr< TuningExceptionEntry const > tuningExceptionDataAfter( std::uint32_t key,
                                                                     std::uint32_t * next ) const;
   void tuningExceptionDataIs( std::uint32_t key, TuningExceptionTexts const & texts,
                               TuningExceptionPatterns patterns, LaneTuningParameter const & p );
   void tuningExceptionDataIs( std::uint32_t key, Vyr::Ptr< TuningExceptionEntry const > e );
   void tuningExceptionDataDel( std::uint32_t key );
   void tuningExceptionDataDelAll();

 private:
   Entries entries_;
};

#define TUNING_EXCEPTION_DATA_FIELDS( A, P, C, E, O ) A( std::uint32_t, generationId, 0 )
VYR_ENTITY_CLASS( TuningExceptionData, TuningExceptionDataBase, TUNING_EXCEPTION_DATA_FIELDS )

// What a module's matcher found: the matching rule's parameter, or one
// without any opinion.
#define TUNING_EXCEPTION_STATUS_FIELDS( A, P, C, E, O )                           \
   A( LaneTuningParameter, laneTuningParameter, {} )
class TuningExceptionStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit TuningExceptionStatus( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( TUNING_EXCEPTION_STATUS_FIELDS )
   bool valid() const { return laneTuningParameter().hasOpinion(); }
};

} // namespace Xcvr
