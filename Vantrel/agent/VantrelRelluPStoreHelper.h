#pragma once
// Warm start after a hitless upgrade: the per-slot tuning defaults, tuning
// capabilities and adapter flags of the transceiver status come back from the
// document the platform kept for the agent (helper name "Vantrel").
//
// The document comes from outside the process and is applied member by
// member: a member, slot or lane of the wrong shape, an unknown slot, or a
// number that does not fit its field is skipped with a trace, and the rest is
// still applied. Nothing is truncated: an 8-bit field refuses a number
// outside 0..255 (the entity keeps its value) and a lane key must be a
// decimal lane number 0..255.
#include "Rellu/Rellu.h"
#include "Xcvr/Xcvr.h"

namespace RelluPStore {

// name: the status directory's name, which is the agent's name. outputDir:
// the status directory the document is applied to.
#define RESTORER_FIELDS( A, P, C, E, O )                                          \
   A( Pelin::String, name, "", Vyr::readOnly )                                    \
   P( Vyr::Dir, outputDir, Vyr::readOnly )

class Restorer : public Rellu::RelluPStoreHelper {
 public:
   using Base = Rellu::RelluPStoreHelper;
   explicit Restorer( Vyr::Ptr< Vyr::Dir > const & outputDir );
   ~Restorer() override;
   static Vyr::Ptr< Restorer > RestorerIs( Vyr::Ptr< Vyr::Dir > const & outputDir );
   VYR_FIELDS( RESTORER_FIELDS )

   void doRestore( rapidjson::Value const & root ) override;
   // A linecard agent's part of a document shared by all linecard agents.
   void restoreSliceAgentData( rapidjson::Value const & root );
   // One agent's object: its members applied in a fixed order.
   void restoreAgentData( rapidjson::Value const & agent );

   // Member readers: each takes its member's value and the status directory.
   static void restoreCmisData( rapidjson::Value const & v, Vyr::Ptr< Vyr::Dir > const & dir );
   static void restoreQsfpDefaultTuningValuesRead( rapidjson::Value const & v,
                                                   Vyr::Ptr< Vyr::Dir > const & dir );
   static void restoreQsfpTuningParamCapabilities( rapidjson::Value const & v,
                                                   Vyr::Ptr< Vyr::Dir > const & dir );
   static void restoreQsfpTxInputEqualization( rapidjson::Value const & v,
                                               Vyr::Ptr< Vyr::Dir > const & dir );
   static void restoreQsfpRxOutputPreEmphasis( rapidjson::Value const & v,
                                               Vyr::Ptr< Vyr::Dir > const & dir );
   static void restoreQsfpRxOutputAmplitude( rapidjson::Value const & v,
                                             Vyr::Ptr< Vyr::Dir > const & dir );
   static void restoreQsa28Data( rapidjson::Value const & v, Vyr::Ptr< Vyr::Dir > const & dir );

   // The per-lane QSFP defaults: one reader for the three fields.
   using LaneDefaultSetter = void ( Xcvr::QsfpNewStatus::* )( Xcvr::LaneId const &,
                                                              std::uint8_t const & );
   static void restoreQsfpLaneDefaults( rapidjson::Value const & v,
                                        Vyr::Ptr< Vyr::Dir > const & dir,
                                        LaneDefaultSetter setter, char const * field );

   // The QSFP status of a slot: the slot's QSFP status, or the one nested in
   // its CMIS status (created, named like it, when there is none yet). Empty
   // for a missing slot or a slot of another kind.
   static Vyr::Ptr< Xcvr::QsfpNewStatus > getQsfpStatus( Pelin::String const & slotName,
                                                         Vyr::Ptr< Vyr::Dir > const & dir );

};

Vyr::Ptr< Restorer > restorerFactory( Vyr::Ptr< Vyr::Dir > const & outputDir );

// The root's one call at a warm start (start-up mode 2): builds the restorer
// over the transceiver status directory, has the platform read the kept
// document and apply it, and keeps nothing. Returns what the platform made
// of the document (for traces and tests).
Rellu::KeptStateOutcome restoreKeptState( Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir );

} // namespace RelluPStore
