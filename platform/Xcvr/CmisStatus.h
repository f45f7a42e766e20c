#pragma once
// The published status of a CMIS slot (OSFP, QSFP-DD, QSFP with CMIS, DSFP,
// SFP-DD): the fields of Xcvr/Xcvr.h and Xcvr/CmisStatusTypes.h, and the
// module's memory as last read with its decoding (rawEeprom, eepromContents),
// which need the CMIS access and decoding types. The memory belongs to the
// status, not to a controller, so a controller that takes a module over
// after a restart finds what the previous one read.
#include "Xcvr/Cmis.h"
#include "Xcvr/CmisEeprom.h"

namespace Xcvr {

#define CMIS_STATUS_MEMORY_FIELDS( A, P, C, E, O )                                \
   O( CmisRawEepromContents, rawEeprom )                                          \
   O( CmisDecodedEepromContents, eepromContents )
#define CMIS_STATUS_ALL_FIELDS( A, P, C, E, O )                                   \
   CMIS_STATUS_FIELDS( A, P, C, E, O )                                            \
   CMIS_STATUS_MEMORY_FIELDS( A, P, C, E, O )

class CmisStatus : public XcvrNewStatus {
 public:
   using Base = XcvrNewStatus;
   explicit CmisStatus( std::string const & n, XcvrType t = XcvrType::osfp )
         : XcvrNewStatus( n, t ) {}
   VYR_FIELDS( CMIS_STATUS_ALL_FIELDS )
   // Lane n's monitor values to values[ n ] for every lane of values, with
   // the notifications domInfoIs would give lane after lane.
   void domInfoLanesIs( std::span< DomInfo const > values );
   // The same for the current tuning of channels (curCmisTuningParamValueIs).
   void curCmisTuningParamValueLanesIs( std::span< CmisTuningParamValue const > values );
   std::uint32_t maxChannels() const override { return 8; }
   // Paged modules have writable (banked) upper pages with their own checksums.
   bool writableEeprom() const { return !flatMemory(); }
   CMIS_STATUS_READ_METHODS
};

class OsfpStatus : public CmisStatus {
 public:
   explicit OsfpStatus( std::string const & n ) : CmisStatus( n, XcvrType::osfp ) {}
};
class QsfpDdStatus : public CmisStatus {
 public:
   explicit QsfpDdStatus( std::string const & n ) : CmisStatus( n, XcvrType::qsfpDd ) {}
};
class QsfpCmisStatus : public CmisStatus {
 public:
   explicit QsfpCmisStatus( std::string const & n ) : CmisStatus( n, XcvrType::qsfpCmis ) {}
   std::uint32_t maxChannels() const override { return 4; }
};
class DsfpStatus : public CmisStatus {
 public:
   explicit DsfpStatus( std::string const & n ) : CmisStatus( n, XcvrType::dsfp ) {}
   std::uint32_t maxChannels() const override { return 2; }
};
class SfpDdStatus : public CmisStatus {
 public:
   explicit SfpDdStatus( std::string const & n ) : CmisStatus( n, XcvrType::sfpDd ) {}
   std::uint32_t maxChannels() const override { return 2; }
};

} // namespace Xcvr
