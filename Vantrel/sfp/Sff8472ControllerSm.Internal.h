#pragma once
// What the source files of the SFP controller (Sff8472ControllerSm.cpp and
// its topic files) share and nobody else uses: the A2h bytes of the reads,
// the statistics copies' change flag and the buffer helpers.
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include "Vantrel/status/XcvrUtil.h"

namespace Moduvar::SfpCtrlDetail {

// A2h bytes of the bring-up and monitoring reads.
constexpr std::uint8_t thresholdsFirst = 0;
constexpr std::uint8_t thresholdsInternal = 40;
constexpr std::uint8_t thresholdsExternal = 92;
constexpr std::uint8_t domInternalFirst = 96;
constexpr std::uint8_t domInternalLen = 10;
constexpr std::uint8_t domExternalFirst = 56;
constexpr std::uint8_t domExternalLen = 50;
constexpr std::uint8_t flagsFirst = 112;
constexpr std::uint8_t flagsLen = 6;
// A2h page 02h of a tunable module: capabilities 132-145, channel 144-145.
constexpr std::uint8_t tuningPage = 2;
constexpr std::uint8_t tuningCapabilitiesFirst = 132;
constexpr std::uint8_t tuningCapabilitiesLen = 14;
constexpr std::uint8_t tuningChannelFirst = 144;
// Soft TX disable is written at most this many more times after a failure.
constexpr std::uint8_t maxSwTxDisableRetries = 5;

// The statistics copies' change flag, counting how often it was raised: a
// set of the controller's own raises it at most once, so more means someone
// else changed the copies while it ran.
class StatsCopiesFlag : public Vantrel::AttributeChangeFlag {
 public:
   using AttributeChangeFlag::AttributeChangeFlag;
   void onAttribute( std::string_view attr, std::string const & key ) override {
      ++raises_;
      AttributeChangeFlag::onAttribute( attr, key );
   }
   std::uint64_t raises() const { return raises_; }

 private:
   std::uint64_t raises_ = 0;
};

inline std::string cleaned( std::string const & s ) { return cleanupString( s.c_str() ); }

// The bytes a buffer holds (none without one).
inline Pelin::Bytes const & bufBytes( Vyr::Ptr< Hal::Buf > const & b ) {
   static Pelin::Bytes const none;
   return b ? b->data() : none;
}

inline std::uint8_t bufByte( Vyr::Ptr< Hal::Buf > const & b, std::uint32_t i ) { return b ? b->at( i ) : 0; }

// The buffer holding these bytes over its whole size: cut to it, or padded
// with zeros; all of it in use.
inline void bufFill( Hal::Buf & b, Pelin::Bytes bytes ) {
   bytes.resize( b.size(), 0 );
   b.dataIs( 0, bytes );
   b.lengthIs( b.size() );
}

// The buffer zeroed, its size kept, all of it in use (in the room it has:
// no allocation).
inline void bufZero( Hal::Buf & b ) {
   std::uint32_t const n = b.size();
   b.sizeIs( 0 );
   b.sizeIs( n );
   b.lengthIs( n );
}

// bufFill with the result of a request's operation (none past its last),
// without copying it first when it has the buffer's size.
inline void bufFillFromOp( Hal::Buf & b, Hardware::UbokRequest const & r, std::size_t op ) {
   static Pelin::Bytes const none;
   auto const & d = op < r.ops().size() ? r.ops()[ op ].data : none;
   if ( d.size() != b.size() ) return bufFill( b, d );
   b.dataIs( 0, d );
   b.lengthIs( b.size() );
}

} // namespace Moduvar::SfpCtrlDetail
