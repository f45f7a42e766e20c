#pragma once
// Host-side and media-side loopback of a CMIS module: the machine of
// loopbackConfig, and the last child of the configuration machine, where an
// adapter stands in for the controller. Every call to its owner goes
// through the controller interface it was given (iCtrlSm).
//
// One run: read the four loopback control bytes into the slot's loopback
// status (INIT); when they differ from the sanitized configuration, write
// the configured bytes (CONFIG), log which lanes changed, and read them back
// into the status (READBACK). A failed transfer repeats its stage after the
// controller's retry interval; one that may not be retried ends the run.
//
// The control bytes, in order: media side output loopback (mode 1), media
// side input loopback (mode 2), host side output loopback (mode 1), host
// side input loopback (mode 2); bit n is lane (channel) n, n = 0 to 7. The
// mapping, the comparison and the change log are the free functions below.
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

#include <array>

namespace Moduvar::CmisLoopback {

using Mode = Xcvr::CmisLoopback::Mode;

VYR_ENUM( Stages, std::uint8_t, INIT = 0, CONFIG = 1, READBACK = 2 )

// ---------------------------------------------------------------- register mapping
namespace Impl {
// The control byte of a mode over a media or host map: bit n for every lane
// n below 8 in that mode.
template< Mode M, class Map >
std::uint8_t registerValueOfConfig( Map const & map ) {
   std::uint8_t v = 0;
   for ( auto const & [ lane, mode ] : map ) {
      if ( lane < 8 && mode == M ) v = static_cast< std::uint8_t >( v | 1u << lane );
   }
   return v;
}

struct MediaLoopbackAccessor {
   template< class T >
   static auto const & map( T const & t ) { return t.mediaLoopbackMap(); }
   template< class T >
   static void set( T & t, std::uint8_t lane, Mode m ) { t.mediaLoopbackIs( lane, m ); }
};
struct HostLoopbackAccessor {
   template< class T >
   static auto const & map( T const & t ) { return t.hostLoopbackMap(); }
   template< class T >
   static void set( T & t, std::uint8_t lane, Mode m ) { t.hostLoopbackIs( lane, m ); }
};

// One control byte: which map, which mode, which byte of the four.
template< class Accessor, Mode M, std::size_t Index >
struct RegisterDescriptor {
   // Sets the 8 lanes of the map from the byte: M where its bit is set, the
   // lane's earlier mode (0 without one) elsewhere.
   template< class T >
   static void fromValue( T & t, Pelin::Bytes const & bytes ) {
      auto const snapshot = Accessor::map( t );
      std::uint8_t const b = Index < bytes.size() ? bytes[ Index ] : 0;
      for ( std::uint8_t n = 0; n < 8; ++n ) {
         Mode mode = Mode::none;
         if ( b >> n & 1 ) {
            mode = M;
         } else if ( auto it = snapshot.find( n ); it != snapshot.end() ) {
            mode = it->second;
         }
         Accessor::set( t, n, mode );
      }
   }
};
using MediaMode1 = RegisterDescriptor< MediaLoopbackAccessor, Mode::output, 0 >;
using MediaMode2 = RegisterDescriptor< MediaLoopbackAccessor, Mode::input, 1 >;
using HostMode1 = RegisterDescriptor< HostLoopbackAccessor, Mode::output, 2 >;
using HostMode2 = RegisterDescriptor< HostLoopbackAccessor, Mode::input, 3 >;

// The four bytes a configuration asks for (none: all zero).
std::array< std::uint8_t, 4 > registerValues( Xcvr::CmisLoopback::Config const * config );
// The status's maps from the four bytes (both maps emptied first).
void statusFromValue( Xcvr::CmisLoopback::Status & status, Pelin::Bytes const & bytes );
// The configuration asks for exactly the loopback the status shows, over the
// status's lanes.
bool compareConfig( Xcvr::CmisLoopback::Status const & status,
                    Xcvr::CmisLoopback::Config const & config );
} // namespace Impl

// ---------------------------------------------------------------- change log
namespace Logging {
namespace Impl {
// One lane's change: its number, the mode the status shows and the one the
// configuration asks for (0 without configuration or entry).
struct LogDescr {
   std::uint8_t lane = 0;
   Mode current = Mode::none;
   Mode configured = Mode::none;
};
struct MediaAccess {
   static constexpr char const * side = "Media";
   using Accessor = CmisLoopback::Impl::MediaLoopbackAccessor;
};
struct HostAccess {
   static constexpr char const * side = "Host";
   using Accessor = CmisLoopback::Impl::HostLoopbackAccessor;
};
template< class Access >
std::array< LogDescr, 8 > toLogDescrArray( Xcvr::CmisLoopback::Status const & status,
                                           Xcvr::CmisLoopback::Config const * config ) {
   std::array< LogDescr, 8 > out{};
   auto const & cur = Access::Accessor::map( status );
   for ( std::uint8_t n = 0; n < 8; ++n ) {
      out[ n ].lane = n;
      if ( auto it = cur.find( n ); it != cur.end() ) out[ n ].current = it->second;
      if ( config ) {
         auto const & cfg = Access::Accessor::map( *config );
         if ( auto it = cfg.find( n ); it != cfg.end() ) out[ n ].configured = it->second;
      }
   }
   return out;
}
// The lanes of the records kept, 1-based, joined by "," ("1,2,6").
std::string joinLanes( std::array< LogDescr, 8 > const & records, bool ( *keep )( LogDescr const &, Mode ),
                       Mode mode );
} // namespace Impl

// Sends each message to its log handle.
struct LoggingPolicy {
   void log( Vyr::LogHandle & handle, std::string const & slot, char const * source,
             char const * side, std::string const & lanes ) const;
};

// The eight passes (media then host; per side unconfigured from mode 1,
// configured to mode 1, unconfigured from mode 2, configured to mode 2),
// each logging once when it keeps a lane.
template< class Policy >
void logChangesHelper( Policy const & policy, Xcvr::CmisLoopback::Status const & status,
                       Vyr::Ptr< Xcvr::CmisLoopback::Config const > const & config );
} // namespace Logging

// ---------------------------------------------------------------- the machine
class Sm : public OsfpBaseSm {
 public:
   Sm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm, IOsfpCtrlSm * iCtrlSm,
       Vyr::Ptr< Hardware::UbokRequest > const & request );
   ~Sm() override;
   static Vyr::Ptr< Sm > SmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                               IOsfpCtrlSm * iCtrlSm,
                               Vyr::Ptr< Hardware::UbokRequest > const & request );
   Vyr::Ptr< Hardware::UbokRequest > const & loopbackRequest() const { return request_; }

   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Stages stage() const { return stage_; }
   Vyr::Ptr< Hal::Buf > const & readBuffer() const { return readBuffer_; }
   // The empty configuration compared against while none is configured.
   static Xcvr::CmisLoopback::Config const & nullConfig();

   void enter() override;
   void exit() override;
   void handleEvent() override;
   void handleTimeout() override;
   void onSmbusSuccess( std::optional< Xcvr::CmisBankAndPage > const & page ) override;

 private:
   void doOperation();
   void doLoopbackConfigWrite();
   void doLoopbackConfigRead( Stages stage );
   void processLoopbackStatus();
   void maybeWriteConfig();
   void logLoopbackChange();
   void startRequest();

   Vyr::Ptr< Hardware::UbokRequest > request_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Vyr::Ptr< Hal::Buf > readBuffer_;
   Stages stage_ = Stages::INIT;
   bool ended_ = false;
};

} // namespace Moduvar::CmisLoopback
