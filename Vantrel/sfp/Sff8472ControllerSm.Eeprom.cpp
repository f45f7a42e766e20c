// The SFP controller's reads of the module memory: A0h in chunks with its
// checksum and the check of the module identified before, the A2h status and
// control bytes, the DOM values and flags of every poll, the DOM thresholds
// with the operator's overrides, the dump of A2h on request, the buffers the
// reads fill and the detectors of the ID EEPROM contents.
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.Internal.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/XcvrLogCatalog.h"
#include "Xcvr/Sff8436.h"

#include <algorithm>
#include <utility>

namespace Moduvar {

using SfpCtrlDetail::thresholdsFirst;
using SfpCtrlDetail::thresholdsInternal;
using SfpCtrlDetail::thresholdsExternal;
using SfpCtrlDetail::domInternalFirst;
using SfpCtrlDetail::domInternalLen;
using SfpCtrlDetail::domExternalFirst;
using SfpCtrlDetail::domExternalLen;
using SfpCtrlDetail::flagsFirst;
using SfpCtrlDetail::flagsLen;
using SfpCtrlDetail::tuningChannelFirst;
using SfpCtrlDetail::cleaned;
using SfpCtrlDetail::bufBytes;
using SfpCtrlDetail::bufByte;
using SfpCtrlDetail::bufZero;
using SfpCtrlDetail::bufFillFromOp;

namespace {

Vyr::TraceHandle const tr( "Sff8472ControllerSm" );

using S = SfpCtrlState;
using Mode = Xcvr::SfpSignalMode;

bool beginsWith( std::string const & field, std::string const & criterion ) {
   return field.compare( 0, criterion.size(), criterion ) == 0;
}

} // namespace

// ---------------------------------------------------------------- A0h
// The chunk is cut at the end of the page: a block size that does not
// divide 256 would otherwise read past byte 255.
void SfpPlusCtrlSm::doReadEepromChunk( std::uint8_t device, std::uint16_t offset, std::uint16_t size ) {
   if ( offset == 0 ) bufZero( *eepromBufIs( 256 ) );
   if ( offset >= 256 ) return;
   std::uint16_t const len = static_cast< std::uint16_t >( std::min< unsigned >( size, 256u - offset ) );
   eepromNextOffsetIs( static_cast< std::uint16_t >( offset + len ) );
   begin();
   ops_.chunk = readOp( device, static_cast< std::uint8_t >( offset ), len );
   ops_.chunkOffset = offset;
}

void SfpPlusCtrlSm::collectChunk() {
   // Straight from the transfer's result into the page (no copy between).
   auto const & ops = h_.smbusRequest->ops();
   if ( ops_.chunk >= ops.size() ) return;
   auto const & b = ops[ ops_.chunk ].data;
   if ( !eepromBuf_ || ops_.chunkOffset >= eepromBuf_->size() ) return;
   std::size_t const room = eepromBuf_->size() - ops_.chunkOffset;
   if ( b.size() <= room ) return eepromBuf_->dataIs( ops_.chunkOffset, b );
   eepromBuf_->dataIs( ops_.chunkOffset, Pelin::Bytes( b.begin(), b.begin() + room ) );
}

bool SfpPlusCtrlSm::doMaybeReadNextChunk( std::uint8_t device ) {
   if ( eepromNextOffset() > 255 ) return false;
   doReadEepromChunk( device, eepromNextOffset(), eepromBlockReadSize() );
   start();
   return true;
}

void SfpPlusCtrlSm::completeA0() {
   auto & st = *h_.xcvrStatus;
   if ( eepromBuf_ ) eepromBuf_->lengthIs( eepromBuf_->size() );
   st.idEepromContentsIs( 0, bufBytes( eepromBuf_ ) );
   auto valid = st.idEepromChecksumValid( 0 );
   if ( !( valid && *valid ) && !st.isWnc25GLoopback() ) {
      auto const v = st.vendorInfo();
      Vyr::log( XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR, name(), std::string( "pageA0" ),
                cleaned( v.vendorName ), cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ) );
   }
   auto const * id = st.sff8472IdEepromContents();
   std::uint8_t const ccBase = id ? id->storedCcBase() : 0;
   if ( st.presence() == Xcvr::XcvrPresence::xcvrPresent ) {
      if ( ccBase != eepromChecksum() || !( st.vendorInfo() == oldVendorInfo() ) ) {
         VTRACE( tr, 1, "{} holds another module than the one identified before", name() );
         handleModAbs();
         return;
      }
   }
   oldVendorInfoIs( st.vendorInfo() );
   eepromChecksumIs( ccBase );
   resolveSignalModes();
   if ( pageA2Implemented() ) {
      doStateChange( S::readingExtControl );
      doReadExtStatusOrControl();
   } else {
      doMaybeGoIntoReadingDomThresholdsState();
   }
}

// ---------------------------------------------------------------- A2h
bool SfpPlusCtrlSm::pageA2Implemented() const {
   auto const & st = *h_.xcvrStatus;
   auto const * id = st.sff8472IdEepromContents();
   if ( !id ) return false;
   std::uint8_t const eo = id->enhancedOptions();
   if ( st.isOpticalModule() ) return id->domSupported() || ( eo & 0x78 );
   return ( st.isBaseT10G() || st.isBaseT1000() ) && ( eo & 0x40 );
}

void SfpPlusCtrlSm::doReadExtStatusOrControl() {
   bufZero( *extStatusOrControlBufIs( 2 ) );
   extStatusOrControlBufAllocatedIs( true );
   bufZero( *statusOrControlBufIs( 1 ) );
   begin();
   ops_.statusOrControl = readOp( deviceA2, Xcvr::Sff8472StatusOrControl::offset, 1 );
   ops_.extStatusOrControl = readOp( deviceA2, Xcvr::Sff8472PowerControl::offset, 2 );
   start();
}

void SfpPlusCtrlSm::doProcessExtStatusOrControlData() {
   VANTREL_ASSERT( extStatusOrControlBuf_, "extStatusOrControlBuf()" );
   VANTREL_ASSERT( statusOrControlBuf_, "statusOrControlBuf()" );
   powerControlByteIs( bufByte( extStatusOrControlBuf_, 0 ) );
   rateSelectByteIs( bufByte( statusOrControlBuf_, 0 ) );
}

void SfpPlusCtrlSm::doReadStatusOrControl() {
   begin();
   ops_.statusOrControl = readOp( deviceA2, Xcvr::Sff8472StatusOrControl::offset, 1 );
   start();
}

void SfpPlusCtrlSm::doProcessStatusOrControlData() {
   std::uint8_t const b = bufByte( statusOrControlBuf_, 0 );
   auto & st = *h_.xcvrStatus;
   // The status may hold no A2h yet (or a short one): its copy is extended
   // with zeros up to byte 110.
   st.idEepromA2ByteIs( Xcvr::Sff8472StatusOrControl::offset, b );
   Xcvr::Sff8472StatusOrControl sc( b );
   auto const modes = st.resolvedSignalModes();
   if ( modes.txFault == Mode::sfpSignalModeSw ) {
      if ( sc.txFaultState() != txFaultState() ) {
         txFaultEventsInc();
         txFaultEventsSinceInsertionInc();
         lastTxFaultEventIs( now() );
      }
      txFaultStateIs( sc.txFaultState() );
   }
   if ( modes.rxLos == Mode::sfpSignalModeSw ) {
      if ( sc.rxLosState() != rxLosState() ) {
         rxLosEventsInc();
         rxLosEventsSinceInsertionInc();
         lastRxLosEventIs( now() );
      }
      rxLosStateIs( sc.rxLosState() );
   }
   if ( ctrlState() == S::readingSwSignalStatus ) doUpdateLodestoreStatus( false, false );
}

void SfpPlusCtrlSm::doConfigureDomRead() {
   auto const * id = h_.xcvrStatus->sff8472IdEepromContents();
   std::uint8_t offset, len;
   if ( id && id->domInternallyCalibrated() ) {
      offset = domInternalFirst;
      len = domInternalLen;
   } else if ( id && id->domExternallyCalibrated() ) {
      offset = domExternalFirst;
      len = domExternalLen;
   } else {
      VTRACE( tr, 5, "Unknown DOM calibration from reading eeprom." );
      return;
   }
   domDataBufIs( len );
   domDataBufAllocatedIs( true );
   domAlarmWarnFlagBufIs( flagsLen );
   domAlarmWarnFlagBufAllocatedIs( true );
   begin();
   ops_.dom = readOp( deviceA2, offset, len );
   ops_.domOffset = offset;
   ops_.flags = readOp( deviceA2, flagsFirst, flagsLen );
   // A tunable module's channel rides along with every DOM read.
   ops_.domChannelRead = h_.xcvrStatus->isTunable();
   if ( ops_.domChannelRead ) ops_.domChannel = readOp( deviceA2, tuningChannelFirst, 2 );
   domReadConfiguredIs( true );
}

void SfpPlusCtrlSm::doProcessDomData() {
   auto const * id = h_.xcvrStatus->sff8472IdEepromContents();
   if ( !id || !( id->domInternallyCalibrated() || id->domExternallyCalibrated() ) ) {
      VTRACE( tr, 5, "Unknown DOM calibration from reading eeprom." );
      return;
   }
   auto & st = *h_.xcvrStatus;
   {
      auto const & ops = h_.smbusRequest->ops();
      auto const size = ops_.dom < ops.size() ? ops[ ops_.dom ].data.size() : 0;
      bufFillFromOp( *domDataBufIs( static_cast< std::uint32_t >( size ) ), *h_.smbusRequest, ops_.dom );
   }
   st.registerDataIs( static_cast< std::uint8_t >( ops_.domOffset ), bufBytes( domDataBuf_ ) );
   bufFillFromOp( *domAlarmWarnFlagBufIs( flagsLen ), *h_.smbusRequest, ops_.flags );
   Xcvr::Sff8472StatusContents sc( bufBytes( domAlarmWarnFlagBuf_ ) );
   alarmFlagsIs( sc.alarmStatus() & 0xFFC0 );
   warnFlagsIs( sc.warnStatus() & 0xFFC0 );
   if ( ops_.domChannelRead && st.isTunable() ) {
      bufFillFromOp( *tuningChannelBufIs( 2 ), *h_.smbusRequest, ops_.domChannel );
      st.registerDataIs( tuningChannelFirst, bufBytes( tuningChannelBuf_ ) );
   }
   st.lastDomUpdateTimeIs( now() );
}

void SfpPlusCtrlSm::doReadDomThresholds() {
   auto const * id = h_.xcvrStatus->sff8472IdEepromContents();
   std::uint8_t const len = id && id->domExternallyCalibrated() ? thresholdsExternal : thresholdsInternal;
   begin();
   ops_.thresholds = readOp( deviceA2, thresholdsFirst, len );
   start();
}

// The module's thresholds as read, with the operator's power thresholds in
// their place while the override is on: every entry whose criteria the
// module's vendor name, part number and serial number begin with applies,
// in the order of the entries' names (a later one overwrites an earlier
// one). A module whose thresholds were never read (no valid A0h, no DOM)
// has none to process.
void SfpPlusCtrlSm::doProcessDomThresholds() {
   if ( bufBytes( domThresholdBuf_ ).empty() ) {
      VTRACE( tr, 5, "{} no DOM thresholds read; nothing to process", name() );
      return;
   }
   auto & st = *h_.xcvrStatus;
   if ( !h_.xgc || !h_.xgc->domThresholdOverrideEnabled() ) {
      // The module's own thresholds, published from the buffer as read.
      st.domThresholdOverriddenIs( false );
      st.registerDataIs( thresholdsFirst, bufBytes( domThresholdBuf_ ) );
   } else {
      Pelin::Bytes bytes = bufBytes( domThresholdBuf_ );
      auto const v = st.vendorInfo();
      bool matched = false;
      for ( auto const & [ n, o ] : h_.xgc->domThresholdOverrideMap() ) {
         if ( !o || !beginsWith( v.vendorName, o->vendorName() ) || !beginsWith( v.vendorPn, o->vendorPn() ) ||
              !beginsWith( v.vendorSn, o->vendorSnPrefix() ) ) {
            continue;
         }
         VTRACE( tr, 5, "{} DOM thresholds overridden by {}", name(), n );
         Xcvr::updateSfpDomThresholdWithTorlexData( bytes, Xcvr::domThresholdOverrideValues( *o ) );
         matched = true;
      }
      // No entry for the module: its own thresholds are in force.
      st.domThresholdOverriddenIs( matched );
      st.registerDataIs( thresholdsFirst, bytes );
   }
   st.lastDomThresholdsUpdateTimeIs( now() );
}

void SfpPlusCtrlSm::handleDomThresholdOverrideEnabled() {
   auto const * id = h_.xcvrStatus ? h_.xcvrStatus->sff8472IdEepromContents() : nullptr;
   if ( id && id->domSupported() ) pendingDomThresholdUpdateIs( true );
}

// ---------------------------------------------------------------- ID EEPROM dump
void SfpPlusCtrlSm::doReadEepromPage( std::uint8_t device ) {
   doReadEepromChunk( device, 0, eepromBlockReadSize() );
}

void SfpPlusCtrlSm::completeA2Dump() {
   auto & st = *h_.xcvrStatus;
   if ( eepromBuf_ ) eepromBuf_->lengthIs( eepromBuf_->size() );
   st.idEepromContentsIs( 1, bufBytes( eepromBuf_ ) );
   st.idEepromDumpTimestampIs( now() );
   st.updateLastValidTime( now() );
   pendingIdEepromDumpRequestIs( false );
   if ( dumpRequestedFromFaulty() ) {
      dumpRequestedFromFaultyIs( false );
      doStateChange( S::faulty );
      armClock( faultRetryTimeout() );
      return;
   }
   auto const * id = st.sff8472IdEepromContents();
   if ( id && id->domSupported() && !domReadConfigured() ) doConfigureDomRead();
   doMaybeGoIntoMonitoringState();
}

// ---------------------------------------------------------------- buffers and detectors
#define SFP_PLUS_CTRL_SM_BUF_DEF( n )                                             \
   Vyr::Ptr< Hal::Buf > SfpPlusCtrlSm::n##Is( std::uint32_t size ) {              \
      if ( n##_ ) {                                                               \
         n##_->sizeIs( size );                                                    \
      } else {                                                                    \
         n##_ = Hal::bufFactory( size );                                          \
         n##_->hasNotificationActiveIs( true );                                   \
      }                                                                           \
      return n##_;                                                                \
   }                                                                              \
   Vyr::Ptr< Hal::Buf > SfpPlusCtrlSm::n##Del() { return std::exchange( n##_, Vyr::Ptr< Hal::Buf >() ); }
SFP_PLUS_CTRL_SM_BUFS( SFP_PLUS_CTRL_SM_BUF_DEF )
#undef SFP_PLUS_CTRL_SM_BUF_DEF

Vyr::Ptr< Xcvr::SfpMediaTypeSm > SfpPlusCtrlSm::mediaTypeSmIs( Vyr::Ptr< Xcvr::SfpNewStatus > const & status ) {
   if ( mediaTypeSm_ && mediaTypeSm_->status() == status.ptr() ) return mediaTypeSm_;
   mediaTypeSmDel();
   mediaTypeSm_ = Xcvr::SfpMediaTypeSm::SfpMediaTypeSmIs( status );
   if ( mediaTypeSm_ ) mediaTypeSm_->hasNotificationActiveIs( true );
   return mediaTypeSm_;
}

Vyr::Ptr< Xcvr::SfpMediaTypeSm > SfpPlusCtrlSm::mediaTypeSmDel() {
   auto sm = std::exchange( mediaTypeSm_, Vyr::Ptr< Xcvr::SfpMediaTypeSm >() );
   if ( sm ) sm->hasNotificationActiveIs( false );
   return sm;
}

Vyr::Ptr< Xcvr::SfpVendorInfoSm > SfpPlusCtrlSm::vendorInfoSmIs( Vyr::Ptr< Xcvr::SfpNewStatus > const & status ) {
   if ( vendorInfoSm_ && vendorInfoSm_->status() == status.ptr() ) return vendorInfoSm_;
   vendorInfoSmDel();
   vendorInfoSm_ = Xcvr::SfpVendorInfoSm::SfpVendorInfoSmIs( status );
   if ( vendorInfoSm_ ) vendorInfoSm_->hasNotificationActiveIs( true );
   return vendorInfoSm_;
}

Vyr::Ptr< Xcvr::SfpVendorInfoSm > SfpPlusCtrlSm::vendorInfoSmDel() {
   auto sm = std::exchange( vendorInfoSm_, Vyr::Ptr< Xcvr::SfpVendorInfoSm >() );
   if ( sm ) sm->hasNotificationActiveIs( false );
   return sm;
}

void SfpPlusCtrlSm::doConfigureEepromRead() { doReadEepromChunk( deviceA0, 0, eepromBlockReadSize() ); }

} // namespace Moduvar
