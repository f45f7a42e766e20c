#pragma once
// Registry of PHY sequence-status registrations. The controllers and the lane
// manager register the interfaces they own; the relay keeps a private copy of
// each registered interface's sequence status in the registration and calls
// the owner when the external PHY's signal status changes.
#include "Fru/Fru.h"
#include "Interface/EthPhyIntfSeqStatus.h"
#include "Quilo/Quilo.h"
#include "Vyr/Vyr.h"

#include <iosfwd>
#include <optional>

namespace Moduvar {

// Kind of owner behind a registration.
VYR_ENUM( MultiLaneXcvrType, std::uint8_t, unknown = 0, sff8436 = 1, mbo = 2, cfp2MsaMis = 3,
          sff8472 = 4, laneMgr = 5 )

std::ostream & operator<<( std::ostream & os, MultiLaneXcvrType t );
// A kind by its name or its decimal value; nothing for any other text.
std::optional< MultiLaneXcvrType > multiLaneXcvrTypeParse( std::string_view text );

// One registration. intfId and xcvrType: what it was registered as. stale:
// withdrawn, its relay no longer calls the owner. ethPhyIntfSeqStatusCopy:
// the private copy of the interface's sequence status; asked for another
// interface it is replaced by a new one. The owner pointers are not counted
// and not reflected: an owner withdraws its registration (or has
// adapterReactor cleared) before it dies.
#define XCVR_EPSS_CB_FIELDS( A, P, C, E, O )                                      \
   A( Quilo::IntfId, intfId, {}, Vyr::readOnly | Vyr::input )                     \
   A( MultiLaneXcvrType, xcvrType, MultiLaneXcvrType::unknown, Vyr::readOnly | Vyr::input ) \
   A( bool, stale, false )                                                        \
   O( Interface::EthPhyIntfSeqStatus, ethPhyIntfSeqStatusCopy, Vyr::sameOrReplace )
class XcvrEthPhyIntfSeqStatusCb : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
   XcvrEthPhyIntfSeqStatusCb( Quilo::IntfId intfId, MultiLaneXcvrType xcvrType,
                              Vyr::PtrInterface * parentReactor );
   VYR_FIELDS( XCVR_EPSS_CB_FIELDS )

   Vyr::PtrInterface * parentReactor() const { return parentReactor_; }
   Vyr::PtrInterface * adapterReactor() const { return adapterReactor_; }
   // Tells nobody.
   void adapterReactorIs( Vyr::PtrInterface * r ) { adapterReactor_ = r; }

 private:
   Vyr::PtrInterface * const parentReactor_;
   Vyr::PtrInterface * adapterReactor_ = nullptr;
};

// The registry: at most one registration per interface. Every insertion and
// removal is reported under xcvrEthPhyIntfSeqStatusCb with the interface as
// key. The registrations are keyed by interface id and refused for another
// owner or kind with their own messages, so they are kept by hand beside the
// declared fields.
#define XCVR_EPSS_CB_DIR_FIELDS( A, P, C, E, O )                                  \
   A( Fru::GenerationId, generationId, 0, Vyr::readOnly | Vyr::input )
#define XCVR_EPSS_CB_DIR_EVENTS( N ) N( xcvrEthPhyIntfSeqStatusCb )
class XcvrEthPhyIntfSeqStatusCbDir : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using CbMap = std::map< Quilo::IntfId, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > >;
   explicit XcvrEthPhyIntfSeqStatusCbDir( Pelin::String const & name,
                                          Fru::GenerationId generationId = 0 )
         : Vyr::Entity( name ), generationId_( generationId ) {}
   ~XcvrEthPhyIntfSeqStatusCbDir() override;
   VYR_FIELD_DECLS( XCVR_EPSS_CB_DIR_FIELDS, XCVR_EPSS_CB_DIR_EVENTS )

 public:
   CbMap const & xcvrEthPhyIntfSeqStatusCbMap() const { return cb_; }
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > xcvrEthPhyIntfSeqStatusCb(
      Quilo::IntfId const & intfId ) const;
   // Registers the interface, or returns its registration when the same owner
   // registered it under the same kind. Another owner or kind breaks the
   // owners' protocol and raises Vyr::ReinstantiationError.
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > xcvrEthPhyIntfSeqStatusCbIs(
      Quilo::IntfId const & intfId, MultiLaneXcvrType xcvrType, Vyr::PtrInterface * owner );
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCb > xcvrEthPhyIntfSeqStatusCbDel(
      Quilo::IntfId const & intfId );
   void xcvrEthPhyIntfSeqStatusCbDelAll();

   // Hand-reflected: its registrations are not entities, and their refusals name the kind or owner.
   void visitFields( Vyr::FieldVisitor & v ) override;

 private:
   CbMap cb_;
};

Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > xcvrEthPhyIntfSeqStatusCbDirFactory(
   Pelin::String const & name, Fru::GenerationId generationId );

// Withdraws the interface's registration: marks it stale (its relay stops
// calling the owner), then removes it. No registry or no registration: nothing.
void doCleanupXcvrEpssCb( Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & dir,
                          Quilo::IntfId const & intfId );

} // namespace Moduvar

// Older call sites name the registry without its namespace.
using XcvrEthPhyIntfSeqStatusCbDir = Moduvar::XcvrEthPhyIntfSeqStatusCbDir;
