#pragma once
// What the topic files of the host (Host.cpp and Host.<Topic>.cpp) share:
// the records of its slots and transceiver configuration cells, the PHYs
// it plays, its watchers, and the helpers of the switch file's texts that
// more than one of them reads.
#include "host/Host.h"

#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

namespace VantrelHost {

struct Host::Slot {
   SlotDesc desc;
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus > hwStatus;
   Vyr::Ptr< Sim::SlotAccess > access;
   std::unique_ptr< Sim::SlotHardware > hardware;
   // When the module the cage holds was inserted.
   Vyr::Seconds insertedAt = 0;
   // When the command line last gave the module back after taking it as
   // removed: its controller brings it up as after an insertion.
   Vyr::Seconds givenBackAt = 0;
};

// The transceiver configuration cells of the six slot families.
struct Host::Cells {
   Vyr::Ptr< Xcvr::SfpCellConfig > sfp;
   Vyr::Ptr< Xcvr::QsfpCellConfig > qsfp;
   Vyr::Ptr< Xcvr::Rj45CellConfig > rj45;
   Vyr::Ptr< Xcvr::MboCellConfig > mbo;
   Vyr::Ptr< Xcvr::Cfp2CellConfig > cfp2;
   Vyr::Ptr< Xcvr::CmisCellConfig > cmis;
};

// The PHYs of one QSFP slot's interfaces, played by the host: they watch the
// slot's transceiver status (or the status in use, when an adapter carries
// an SFP in the cage) and report a ready signal a little after the module
// is in service (present and warm), not ready otherwise or while the host
// holds them back.
class Host::QsfpPhys : public Vyr::NotifieeConst {
 public:
   QsfpPhys( Vyr::EventLoop & loop ) : loop_( loop ), inUse_( this ) {
      using A = Xcvr::XcvrNewStatus::Attr;
      attributesOfInterestIs( { A::statusInUse, A::warm, A::presence } );
   }
   ~QsfpPhys() override {
      if ( timer_ ) loop_.cancel( timer_ );
      inUse_.notifierIs( nullptr );
   }
   std::vector< Vyr::Ptr< Interface::EthPhyIntfStatus > > phys;

   void statusIs( Vyr::Ptr< Xcvr::XcvrNewStatus > const & st ) {
      if ( st == status_ ) return;
      status_ = st;
      notifierIs( st.ptr() );
      followInUse();
      update();
   }
   void heldIs( bool held ) {
      held_ = held;
      if ( !timer_ ) apply();
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      using A = Xcvr::XcvrNewStatus::Attr;
      if ( attr == A::statusInUse ) followInUse();
      if ( attr == A::warm || attr == A::presence || attr == A::statusInUse ) update();
   }

 private:
   // The nested status an adapter's module is published in.
   struct InUse : Vyr::NotifieeConst {
      explicit InUse( QsfpPhys * o ) : owner( o ) {
         attributesOfInterestIs( { Xcvr::XcvrNewStatus::Attr::warm, Xcvr::XcvrNewStatus::Attr::presence } );
      }
      void onAttribute( std::string_view attr, std::string const & ) override {
         using A = Xcvr::XcvrNewStatus::Attr;
         if ( attr == A::warm || attr == A::presence ) owner->update();
      }
      QsfpPhys * owner;
   };
   Xcvr::XcvrNewStatus const * served() const {
      if ( !status_ ) return nullptr;
      auto const & nested = status_->statusInUse();
      return nested && nested.ptr() != status_.ptr() ? nested.ptr() : status_.ptr();
   }
   void followInUse() {
      auto const * s = served();
      inUse_.notifierIs( s != status_.ptr() ? s : nullptr );
   }
   bool inService() const {
      auto const * s = served();
      return s && s->warm() && s->presence() == Xcvr::XcvrPresence::xcvrPresent;
   }
   void update() {
      bool const now = inService();
      if ( now == serving_ ) return;
      serving_ = now;
      if ( timer_ ) loop_.cancel( timer_ );
      timer_ = 0;
      if ( !now ) {
         apply();
         return;
      }
      Vyr::SideScope side( Vyr::ExecSide::host );
      timer_ = loop_.schedule( loop_.now() + phyReadyDelay, [ this ] {
         Vyr::SideScope side( Vyr::ExecSide::host );
         timer_ = 0;
         apply();
      } );
   }
   void apply() {
      auto const v = serving_ && !held_ ? Interface::PhySignalStatus::phySignalReady
                                        : Interface::PhySignalStatus::phySignalNotReady;
      for ( auto const & p : phys ) {
         if ( p->phySignalStatus() != v ) p->phySignalStatusIs( v );
      }
   }

   Vyr::EventLoop & loop_;
   Vyr::Ptr< Xcvr::XcvrNewStatus > status_;
   InUse inUse_;
   Vyr::EventLoop::TimerId timer_ = 0;
   bool serving_ = false;
   bool held_ = false;
};

// Hands each QSFP slot's transceiver status, when it appears in the status
// directory, to the PHYs of the slot.
class Host::StatusDirWatcher : public Vyr::NotifieeConst {
 public:
   StatusDirWatcher( Vyr::Ptr< Vyr::Dir > const & dir,
                     std::map< std::string, std::unique_ptr< QsfpPhys > > & phys )
         : dir_( dir ), phys_( phys ) {
      notifierIs( dir.ptr() );
      for ( auto const & [ n, e ] : dir->entities() ) onAttribute( Vyr::Dir::Attr::entity, n );
   }
   void onAttribute( std::string_view attr, std::string const & key ) override {
      if ( attr != Vyr::Dir::Attr::entity ) return;
      auto it = phys_.find( key );
      if ( it == phys_.end() ) return;
      it->second->statusIs( Vyr::ptrCast< Xcvr::XcvrNewStatus >( dir_->entityPtr( key ) ) );
   }

 private:
   Vyr::Ptr< Vyr::Dir > dir_;
   std::map< std::string, std::unique_ptr< QsfpPhys > > & phys_;
};

// Ends a hitless reload as the switch's platform does: once the agent reports
// its start-up complete (every module taken over and warm), the reload status
// reads false again, so that the controllers go back to their normal rules
// (transmitters following their interfaces, CDR correction, resets). The
// flag is cleared from the loop, not inside the agent's own report.
class Host::ReloadEnd : public Vyr::NotifieeConst {
 public:
   ReloadEnd( Vyr::EventLoop & loop, Vyr::Ptr< Agent::StartupModeConfig > const & cfg,
              Vyr::Ptr< Vyr::PtrInterface > const & reload )
         : loop_( loop ), cfg_( cfg ), reload_( reload ) {
      notifierIs( cfg.ptr() );
   }
   ~ReloadEnd() override {
      if ( timer_ ) loop_.cancel( timer_ );
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr != Agent::StartupModeConfig::Attr::startupComplete || !cfg_->startupComplete() ) return;
      if ( timer_ || !underway() ) return;
      Vyr::SideScope side( Vyr::ExecSide::host );
      timer_ = loop_.schedule( loop_.now(), [ this ] {
         Vyr::SideScope side( Vyr::ExecSide::host );
         timer_ = 0;
         if ( cfg_->startupComplete() && underway() ) Vyr::attributeSet( *reload_, "relluReloadUnderway", false );
      } );
   }

 private:
   bool underway() const {
      auto v = Vyr::attributeGet( *reload_, "relluReloadUnderway" );
      auto b = v ? std::get_if< bool >( &*v ) : nullptr;
      return b && *b;
   }
   Vyr::EventLoop & loop_;
   Vyr::Ptr< Agent::StartupModeConfig > cfg_;
   Vyr::Ptr< Vyr::PtrInterface > reload_;
   Vyr::EventLoop::TimerId timer_ = 0;
};

// The objects of a slot that depend on its kind; any of them may be absent.
struct Host::SlotObjects {
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus > hwStatus;
   Vyr::Ptr< Hardware::Moduvar::ControllerConfig > hwCfg;
   Vyr::Ptr< Xcvr::XcvrConfig > xcfg;
};

// An RJ45 port's configured media type: the switch file's name, the
// unknown media type as none.
inline std::string rj45LocalMediaType( std::string const & name ) { return name == "unknown" ? std::string() : name; }

// Where the lane manager mounts the FRU interface configuration.
constexpr char const * fruIntfConfigPath = "hardware/xcvrLaneMgr/config";


} // namespace VantrelHost
