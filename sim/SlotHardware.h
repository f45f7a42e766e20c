#pragma once
// The pins of one slot. It reports the cage in the slot's hardware status
// entity (presence, applied reset and low power, power good, interrupt) and
// follows the pins the agent drives in the slot's run-time controller
// configuration. That entry appears later, created by the agent in a
// Hardware::Moduvar::ConfigDir under the slot's kind (e.g.
// "osfpControllerConfig") and the slot's name, so the directory is watched
// and then the entry. Pins are read by name ("reset", "lowPower" or "lpMode",
// "txDisable", "speed1", "speed2"), so one class serves every kind of slot; a pin the kind lacks
// reads deasserted, and so does every pin while there is no entry.
//
// A pin reaches the module, and the status, pinDelay after the agent set it:
// each edge is delayed, none is lost, so a reset pulse shorter than the delay
// still resets the module.
//
// A slot may lack the TX_DISABLE pin (an SFP slot marked "noTxDisablePin"):
// the cage then holds the module's TX_DISABLE input deasserted whatever the
// agent drives; the status still reports the level the agent set.
#include "Hardware/Moduvar.h"
#include "sim/SlotAccess.h"

#include <deque>

namespace Sim {

class SlotHardware {
 public:
   // Time from the agent's write of a pin to the module seeing it (CPLD
   // register to pin, through the slot's I/O expander).
   static constexpr Vyr::Seconds pinDelay = 0.010;

   // The ConfigDir collections a slot can be configured in.
   static bool knownConfigKind( std::string_view kind );

   // configKind: the ConfigDir collection of the slot, e.g.
   // "osfpControllerConfig". access may be null (pins only).
   SlotHardware( std::string slotName, Vyr::Ptr< Hardware::Moduvar::ControllerStatus > status,
                 Vyr::Ptr< SlotAccess > access,
                 Vyr::Ptr< Hardware::Moduvar::ConfigDir const > configDir, std::string configKind );
   ~SlotHardware();
   SlotHardware( SlotHardware const & ) = delete;
   SlotHardware & operator=( SlotHardware const & ) = delete;

   std::string const & slotName() const { return slotName_; }
   std::string const & configKind() const { return configKind_; }
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus > const & status() const { return status_; }
   Vyr::Ptr< SlotAccess > const & access() const { return access_; }
   // The configuration entry followed now (null until the agent creates it).
   Vyr::Ptr< Hardware::Moduvar::ControllerConfig > const & config() const { return config_; }
   void configDirIs( Vyr::Ptr< Hardware::Moduvar::ConfigDir const > const & d );

   // Plugs a module in (replacing any module there) or pulls it out.
   void insert( Vyr::Ptr< Module > const & m );
   void remove();
   Vyr::Ptr< Module > const & module() const { return module_; }

   // Pin levels as applied to the cage now (after the delay).
   bool resetApplied() const { return reset_.applied(); }
   bool lowPowerApplied() const { return lowPower_.applied(); }
   bool txDisableApplied() const { return txDisable_.applied(); }

   // Whether the slot's TX_DISABLE pin reaches the module (true unless set
   // otherwise).
   bool txDisablePin() const { return txDisablePin_; }
   void txDisablePinIs( bool wired );

   // A slot that switches its module's power (a CFP2 slot): power good
   // rises powerGoodDelay after a module is in and the "powerEnable" pin is
   // applied, and falls at once when either goes. Slots without it report
   // power good as soon as a module is in.
   void powerEnableModelIs( Vyr::Seconds powerGoodDelay );
   bool powerEnableModel() const { return powerEnableModel_; }
   bool powerEnableApplied() const { return powerEnable_.applied(); }

 private:
   // A pin as a delay line: every edge arrives pinDelay after it was driven.
   class DelayedPin {
    public:
      using Apply = void ( SlotHardware::* )( bool );
      DelayedPin( SlotHardware * owner, Apply apply );
      void drivenIs( bool level );
      bool applied() const { return applied_; }

    private:
      void onTimer();
      SlotHardware * owner_;
      Apply apply_;
      bool driven_ = false;
      bool applied_ = false;
      std::deque< std::pair< Vyr::Seconds, bool > > edges_;
      Vyr::ClockReactor< DelayedPin > timer_;
   };

   struct Watcher : Vyr::NotifieeConst {
      using Handler = void ( SlotHardware::* )( std::string_view, std::string const & );
      Watcher( SlotHardware * o, Handler h ) : owner( o ), handler( h ) {}
      void onAttribute( std::string_view attr, std::string const & key ) override {
         Vyr::SideScope side( Vyr::ExecSide::simulator );
         ( owner->*handler )( attr, key );
      }
      SlotHardware * owner;
      Handler handler;
   };

   void onConfigDir( std::string_view attr, std::string const & key );
   void onConfig( std::string_view attr, std::string const & key );
   void onModule( std::string_view attr, std::string const & key );
   void intLLevelIs( bool high );
   void rxLosLevelIs( bool on );
   void txFaultLevelIs( bool on );
   void lookUpConfig();
   void readPins();
   void applyReset( bool on );
   void applyLowPower( bool on );
   void applyTxDisable( bool on );
   void applyPowerEnable( bool on );
   void applySpeed1( bool on );
   void applySpeed2( bool on );
   void updatePowerGood();
   void onPowerGoodTimer();

   std::string slotName_;
   std::string configKind_;
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus > status_;
   Vyr::Ptr< SlotAccess > access_;
   Vyr::Ptr< Hardware::Moduvar::ConfigDir const > configDir_;
   Vyr::Ptr< Hardware::Moduvar::ControllerConfig > config_;
   Vyr::Ptr< Module > module_;
   bool txDisablePin_ = true;
   DelayedPin reset_;
   DelayedPin lowPower_;
   DelayedPin txDisable_;
   DelayedPin powerEnable_;
   DelayedPin speed1_;
   DelayedPin speed2_;
   bool powerEnableModel_ = false;
   Vyr::Seconds powerGoodDelay_ = 0;
   Vyr::ClockReactor< SlotHardware > powerGoodTimer_;
   Watcher dirWatcher_;
   Watcher configWatcher_;
   Watcher moduleWatcher_;
};

} // namespace Sim
