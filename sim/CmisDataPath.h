#pragma once
// The data paths of a CMIS module (host lanes 1-8, bank 0): the per-lane
// data-path state machine, the staged control set 0 and its copy into the
// active control set, with a configuration status per lane.
//
// Registers (CMIS 5.x positions; bank 0 of pages 10h and 11h):
//    page 10h   128 data-path control: DPDeinit per host lane from CMIS 4.0
//               on (a set bit takes the lane's data path down); on CMIS 3.0
//               the same byte is DataPathPwrUp and a set bit powers it up
//               130 Tx disable per media lane (set: disabled)
//               143 ApplyDPInit, 144 ApplyImmediate for staged control set 0
//               (lane bitmaps; they act once the write is over and read 0)
//               145-152 staged ApSel byte per lane (code bits 7-4, data-path
//               id = first lane bits 3-1, explicit control bit 0), 153-173 the
//               rest of the set (per-lane fields of 1, 2 or 4 bits)
//    page 11h   128-131 data-path state, 4 bits per host lane (lane 1 in bits
//               3-0 of 128, lane 2 in bits 7-4, ...)
//               133 Tx output status per media lane (set: transmitting)
//               202-205 configuration status, 4 bits per lane, same packing
//               206-234 active control set, laid out as 145-173
//    page 01h   144 MaxDurationDPDeinit (7-4) / DPInit (3-0), 168
//               MaxDurationDPTxTurnOff (7-4) / DPTxTurnOn (3-0), 176-190
//               media lane assignment of applications 1-15 (bit n: may
//               start on media lane n)
//    lower      86-117 application descriptors 1-8, page 01h 223-250
//               descriptors 9-15 (paged memory only): host interface (FFh
//               ends the list), media interface, host lanes (7-4) / media
//               lanes (3-0), host lane assignment (bit n: may start on lane n)
//
// Data paths are the groups of lanes whose active ApSel bytes carry the same
// code and data-path id; a lane with code 0 belongs to none and stays
// DPDeactivated. A data path is held down while the module is not in
// ModuleReady, while the control byte asks any of its lanes down, and after
// an apply that changed it while it was up, until it has reached
// DPDeactivated once. States and what moves them:
//    DPDeactivated  -> DPInit          not held down
//    DPInit         -> DPInitialized   after the DPInit time
//                   -> DPDeinit        held down meanwhile (at once)
//    DPInitialized  -> DPDeinit        held down
//                   -> DPTxTurnOn      one of its media lanes is not Tx disabled
//    DPTxTurnOn     -> DPActivated     after the DPTxTurnOn time
//                   -> DPTxTurnOff     held down, or all Tx disabled (at once)
//    DPActivated    -> DPTxTurnOff     held down, or all its Tx disabled
//    DPTxTurnOff    -> DPInitialized   after the DPTxTurnOff time
//    DPDeinit       -> DPDeactivated   after the DPDeinit time
// A module that leaves ModuleReady (power-down, fault, reset) drops every
// lane to DPDeactivated at once. The media lanes of a data path are its share
// of the application's media lanes: first lane x media lanes / host lanes.
// The media lanes the module has are those its advertised applications can
// occupy (where page 01h gives an application's media lane assignment, from
// each lane it may start on; else the share of each host lane it may start
// on) and those a data path drives; a module that advertises no application
// is taken to have all eight.
//
// Durations: half the upper end of the advertised MaxDuration code, as the
// module's own transitions; slowTransitions( f ) makes them f times the
// upper end, past what the module advertises. Flat-memory modules and
// reserved codes take CmisModule::flatMemoryTransitionTime.
//
// Applying (ApplyDPInit or ApplyImmediate) checks each lane of the bitmap:
// code 0 (lane unused) is accepted; a code the module does not advertise is
// ConfigRejectedInvalidAppSel (3); a data-path id the application may not
// start on (host lane assignment), a data path that does not fit the lanes,
// does not hold the lane or whose lanes carry other codes or ids is
// ConfigRejectedInvalidDataPath (4); a data path with lanes outside the
// bitmap is ConfigRejectedPartialDataPath (7). Accepted lanes get
// ConfigSuccess (1) and their staged fields in the active set; rejected lanes
// keep theirs. ApplyDPInit re-initialises an accepted data path that is up;
// ApplyImmediate does so only where the ApSel byte changed.
//
// At power-on and reset: application 1 on the lanes it covers (from its
// first allowed lane on, as many whole instances as fit) in both the staged
// and the active ApSel bytes, the rest of the active set copied from the
// staged one, every lane DPDeactivated, no configuration status (0).
#include "Vyr/Clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Sim {

class CmisModule;

class CmisDataPath {
 public:
   enum class State : std::uint8_t {
      none = 0,  // a lane the module does not have
      deactivated = 1,
      init = 2,
      deinit = 3,
      activated = 4,
      txTurnOn = 5,
      txTurnOff = 6,
      initialized = 7,
   };
   static std::string_view name( State s );

   enum class Transition : std::uint8_t { init, deinit, txTurnOn, txTurnOff };

   // Configuration status codes.
   static constexpr std::uint8_t configUndefined = 0;
   static constexpr std::uint8_t configSuccess = 1;
   static constexpr std::uint8_t configRejectedInvalidAppSel = 3;
   static constexpr std::uint8_t configRejectedInvalidDataPath = 4;
   static constexpr std::uint8_t configRejectedPartialDataPath = 7;

   static constexpr unsigned maxLanes = 8;
   // Page 10h.
   static constexpr std::uint8_t dpControlByte = 128;
   static constexpr std::uint8_t txDisableByte = 130;
   static constexpr std::uint8_t applyDpInitByte = 143;
   static constexpr std::uint8_t applyImmediateByte = 144;
   static constexpr std::uint8_t stagedSetByte = 145;  // 145-173
   static constexpr std::uint8_t vendorByte = 232;
   // Page 11h.
   static constexpr std::uint8_t dpStateByte = 128;  // 128-131
   static constexpr std::uint8_t txOutputStatusByte = 133;
   static constexpr std::uint8_t configStatusByte = 202;  // 202-205
   static constexpr std::uint8_t activeSetByte = 206;     // 206-234
   static constexpr std::uint8_t controlSetBytes = 29;
   // Page 01h.
   static constexpr std::uint8_t dpDurationsByte = 144;
   static constexpr std::uint8_t txDurationsByte = 168;
   static constexpr std::uint8_t mediaLaneAssignmentByte = 176;  // 176-190

   // An advertised application as the module uses it.
   struct Application {
      std::uint8_t hostLanes = 0;
      std::uint8_t mediaLanes = 0;
      std::uint8_t hostLaneAssignment = 0;
      std::uint8_t mediaLaneAssignment = 0;  // 0: the module gives none
   };

   explicit CmisDataPath( CmisModule & module );
   ~CmisDataPath();
   CmisDataPath( CmisDataPath const & ) = delete;
   CmisDataPath & operator=( CmisDataPath const & ) = delete;

   // Host lanes of the module (from its identifier).
   unsigned lanes() const { return lanes_; }
   State state( unsigned lane ) const;
   std::uint8_t configStatus( unsigned lane ) const;
   // The advertised application with that code, nullopt where none is.
   std::optional< Application > application( unsigned code ) const;

   Vyr::Seconds advertisedTime( Transition t ) const;
   // Media lanes that send light: their data path DPActivated and their
   // transmitter not disabled.
   std::uint8_t transmitting() const;
   // Media lanes of the data paths the active control set makes.
   std::uint8_t mediaLanesInUse() const;
   // Media lanes the module has (see the header comment).
   std::uint8_t mediaLanes() const;
   Vyr::Seconds transitionTime( Transition t ) const;
   // Fault on demand: transitions take f times their advertised maximum
   // from the next one on; 0 (or anything not positive) returns to normal.
   void slowTransitions( double factor );
   double slowFactor() const { return slow_; }

   // Hooks of the module.
   void restoreDefaults();       // after the module restored its controls
   void moduleStateChanged();
   // A write to page 10h of bank 0 (the byte is stored); the applies act in
   // writeDone(), once the whole write is over.
   void controlWritten( std::uint8_t offset );
   void writeDone();
   void stop();  // cancels the timer

 private:
   struct Group {
      std::uint8_t lanes = 0;  // host lane bitmap
      unsigned first = 0;
      bool unused = false;
      std::uint8_t media = 0;  // media lane bitmap
   };

   std::uint8_t scs( unsigned lane ) const;
   std::uint8_t acs( unsigned lane ) const;
   std::uint8_t laneMask() const { return static_cast< std::uint8_t >( ( 1u << lanes_ ) - 1 ); }
   std::uint8_t downRequested() const;
   std::uint8_t txDisabled() const;
   bool moduleReady() const;
   unsigned groups( std::array< Group, maxLanes > & out ) const;
   std::uint8_t defaultApSel( unsigned lane ) const;
   std::uint8_t check( unsigned lane, std::uint8_t mask ) const;
   void apply( std::uint8_t mask, bool immediate );
   void setGroup( Group const & g, State s, Vyr::Seconds deadline );
   void begin( Group const & g, State s, Transition t );
   bool step();
   void settle();
   void publish();
   void rearm();
   Vyr::Seconds now() const;

   CmisModule & module_;
   unsigned lanes_ = 0;
   std::array< State, maxLanes > state_{};
   std::array< Vyr::Seconds, maxLanes > deadline_{};
   std::uint8_t reinit_ = 0;  // lanes held down until they reach DPDeactivated
   std::uint8_t applyInit_ = 0;
   std::uint8_t applyImmediate_ = 0;
   bool dirty_ = false;
   double slow_ = 0;
   Vyr::EventLoop * loop_ = nullptr;
   Vyr::EventLoop::TimerId timer_ = 0;
   Vyr::Seconds timerAt_ = Vyr::never;
};

} // namespace Sim
