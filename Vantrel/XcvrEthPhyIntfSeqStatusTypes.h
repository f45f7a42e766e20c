#pragma once
// Registry of PHY sequence-status registrations, keyed by interface.
#include "Vyr/Vyr.h"

VYR_ENUM( MultiLaneXcvrType, std::uint8_t, unknown = 0, sff8436 = 1, mbo = 2, cfp2MsaMis = 3,
          sff8472 = 4, laneMgr = 5 )

class XcvrEthPhyIntfSeqStatusCbDir : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrEthPhyIntfSeqStatusCbDir( std::string const & n ) : Vyr::Entity( n ) {}
};
