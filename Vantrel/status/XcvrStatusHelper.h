#pragma once
// Creates the per-slot transceiver status entities and derives each slot's
// transceiver state (may the module be used, and why not).
#include "Xcvr/CmisStatus.h"
#include "Xcvr/Xcvr.h"

namespace Xcvr {

// Reasons of the transceiver state, by their numbers on the wire.
namespace XcvrStateReason {
inline constexpr std::uint8_t notPresent = 1;
inline constexpr std::uint8_t badChecksum = 2;
inline constexpr std::uint8_t usable = 3;
inline constexpr std::uint8_t unusable = 5;
inline constexpr std::uint8_t checksumNotChecked = 11;
} // namespace XcvrStateReason

// The derivation per form factor. They only read the status (and the global
// configuration it refers to) and give the same answer for the same status.
XcvrState sfpXcvrState( Vyr::Ptr< SfpNewStatus const > const & status );
XcvrState qsfpXcvrState( Vyr::Ptr< QsfpNewStatus const > const & status );
XcvrState rj45XcvrState( Vyr::Ptr< Rj45NewStatus const > const & status );
XcvrState mboXcvrState( Vyr::Ptr< MboNewStatus const > const & status );
XcvrState cfp2XcvrState( Vyr::Ptr< Cfp2NewStatus const > const & status );
XcvrState cmisXcvrState( Vyr::Ptr< CmisStatus const > const & status );

// The status type name that a CMIS slot type asks for; null for a slot type
// that is none of "osfp", "qsfpDd", "qsfpCmis", "dsfp", "sfpDd".
char const * cmisStatusTypeName( std::string const & slotType );

#define XCVR_STATUS_HELPER_FIELDS( A, P, C, E, O )                                \
   P( ModelToAttenuation const, attnTable )                                       \
   P( Xgc const, xgc )                                                            \
   P( Vyr::Dir, statusDir )                                                       \
   P( SfpCellConfig const, sfpConfigDir )                                         \
   P( QsfpCellConfig const, qsfpConfigDir )                                       \
   P( Rj45CellConfig const, rj45ConfigDir )                                       \
   P( MboCellConfig const, mboConfigDir )                                         \
   P( Cfp2CellConfig const, cfp2ConfigDir )                                       \
   P( CmisCellConfig const, cmisConfigDir )

class XcvrStatusHelper : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrStatusHelper( std::string const & name ) : Vyr::Entity( name ) {}
   VYR_FIELDS( XCVR_STATUS_HELPER_FIELDS )

   static Vyr::Ptr< XcvrStatusHelper > XcvrStatusHelperIs( std::string const & name );

   // Creates one status entity per configured slot in statusDir, of its
   // form factor's type, and fills its initial attributes. Refused, with a
   // trace, when the status directory or a cell configuration is missing.
   void doCreateStatusEntries();

   // The slot's transceiver state, by the form factor its status names. A
   // status of no known form is a broken invariant.
   XcvrState getXcvrState( Vyr::Ptr< XcvrNewStatus const > const & status ) const;

   // Whether getXcvrState can take this status: its type is a known form
   // factor and the entity is of that form's type.
   static bool isKnownForm( XcvrNewStatus const & status );
};

Vyr::Ptr< XcvrStatusHelper > xcvrStatusHelperFactory( std::string const & name );

} // namespace Xcvr
