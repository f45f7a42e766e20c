#include "sim/SlotHardware.h"

#include <initializer_list>

namespace Sim {

namespace {

using Hardware::Moduvar::ConfigDir;
using Hardware::Moduvar::ControllerConfig;
using Lookup = Vyr::Ptr< ControllerConfig > ( * )( ConfigDir const &, std::string const & );

struct Kind {
   std::string_view name;
   Lookup lookup;
};

// One entry per ConfigDir collection.
Kind const kinds[] = {
   { ConfigDir::Attr::sfpPlusControllerConfig,
     []( ConfigDir const & d, std::string const & n ) -> Vyr::Ptr< ControllerConfig > {
        return d.sfpPlusControllerConfig( n );
     } },
   { ConfigDir::Attr::qsfpPlusControllerConfig,
     []( ConfigDir const & d, std::string const & n ) -> Vyr::Ptr< ControllerConfig > {
        return d.qsfpPlusControllerConfig( n );
     } },
   { ConfigDir::Attr::mboControllerConfig,
     []( ConfigDir const & d, std::string const & n ) -> Vyr::Ptr< ControllerConfig > {
        return d.mboControllerConfig( n );
     } },
   { ConfigDir::Attr::cfp2ControllerConfig,
     []( ConfigDir const & d, std::string const & n ) -> Vyr::Ptr< ControllerConfig > {
        return d.cfp2ControllerConfig( n );
     } },
   { ConfigDir::Attr::osfpControllerConfig,
     []( ConfigDir const & d, std::string const & n ) -> Vyr::Ptr< ControllerConfig > {
        return d.osfpControllerConfig( n );
     } },
   { ConfigDir::Attr::sfpDdControllerConfig,
     []( ConfigDir const & d, std::string const & n ) -> Vyr::Ptr< ControllerConfig > {
        return d.sfpDdControllerConfig( n );
     } },
};

Kind const * findKind( std::string_view name ) {
   for ( auto const & k : kinds ) {
      if ( k.name == name ) return &k;
   }
   return nullptr;
}

bool pin( Vyr::PtrInterface const * e, std::initializer_list< std::string_view > names ) {
   if ( !e ) return false;
   for ( auto n : names ) {
      auto v = Vyr::attributeGet( *e, n );
      if ( !v ) continue;
      if ( auto b = std::get_if< bool >( &*v ) ) return *b;
   }
   return false;
}

} // namespace

// ---------------------------------------------------------------- DelayedPin
SlotHardware::DelayedPin::DelayedPin( SlotHardware * owner, Apply apply )
      : owner_( owner ), apply_( apply ),
        timer_( Vyr::activityManager().clock, this, &DelayedPin::onTimer ) {}

void SlotHardware::DelayedPin::drivenIs( bool level ) {
   if ( level == driven_ ) return;
   driven_ = level;
   edges_.emplace_back( Vyr::System::currentTime() + pinDelay, level );
   if ( edges_.size() == 1 ) timer_.timeMinIs( edges_.front().first );
}

void SlotHardware::DelayedPin::onTimer() {
   if ( edges_.empty() ) return;
   bool level = edges_.front().second;
   edges_.pop_front();
   if ( !edges_.empty() ) timer_.timeMinIs( edges_.front().first );
   applied_ = level;
   ( owner_->*apply_ )( level );
}

// ---------------------------------------------------------------- SlotHardware
bool SlotHardware::knownConfigKind( std::string_view kind ) { return findKind( kind ) != nullptr; }

SlotHardware::SlotHardware( std::string slotName,
                            Vyr::Ptr< Hardware::Moduvar::ControllerStatus > status,
                            Vyr::Ptr< SlotAccess > access,
                            Vyr::Ptr< Hardware::Moduvar::ConfigDir const > configDir,
                            std::string configKind )
      : slotName_( std::move( slotName ) ), configKind_( std::move( configKind ) ),
        status_( std::move( status ) ), access_( std::move( access ) ),
        reset_( this, &SlotHardware::applyReset ),
        lowPower_( this, &SlotHardware::applyLowPower ),
        txDisable_( this, &SlotHardware::applyTxDisable ),
        powerEnable_( this, &SlotHardware::applyPowerEnable ),
        speed1_( this, &SlotHardware::applySpeed1 ), speed2_( this, &SlotHardware::applySpeed2 ),
        powerGoodTimer_( Vyr::activityManager().clock, this, &SlotHardware::onPowerGoodTimer ),
        dirWatcher_( this, &SlotHardware::onConfigDir ),
        configWatcher_( this, &SlotHardware::onConfig ),
        moduleWatcher_( this, &SlotHardware::onModule ) {
   if ( status_ ) {
      status_->modulePresentIs( false );
      intLLevelIs( true );
      status_->powerGoodIs( false );
      status_->resetStatusIs( false );
      status_->lowPowerStatusIs( false );
   }
   configDirIs( configDir );
}

SlotHardware::~SlotHardware() {
   powerGoodTimer_.timeMinIs( Vyr::never );
   if ( access_ && module_ ) access_->moduleIs( nullptr );
}

void SlotHardware::configDirIs( Vyr::Ptr< Hardware::Moduvar::ConfigDir const > const & d ) {
   configDir_ = d;
   dirWatcher_.notifierIs( d.ptr() );
   lookUpConfig();
}

void SlotHardware::onConfigDir( std::string_view attr, std::string const & key ) {
   if ( attr == configKind_ && key == slotName_ ) lookUpConfig();
}

void SlotHardware::onConfig( std::string_view, std::string const & ) { readPins(); }

void SlotHardware::onModule( std::string_view attr, std::string const & ) {
   if ( !module_ || !status_ ) return;
   if ( attr == Module::Attr::interrupt ) {
      intLLevelIs( !module_->interrupt() );
      // A mid-board slot counts every assertion of the interrupt output.
      if ( module_->interrupt() ) {
         if ( auto mbo = dynamic_cast< Hardware::Moduvar::MboControllerStatus * >( status_.ptr() ) ) {
            mbo->interruptCountInc();
         }
      }
   } else if ( attr == Module::Attr::rxLos ) rxLosLevelIs( module_->rxLosOut() );
   else if ( attr == Module::Attr::txFault ) txFaultLevelIs( module_->txFaultOut() );
}

void SlotHardware::lookUpConfig() {
   Vyr::Ptr< ControllerConfig > entry;
   Kind const * kind = findKind( configKind_ );
   if ( configDir_ && kind ) entry = kind->lookup( *configDir_, slotName_ );
   if ( entry != config_ ) {
      config_ = entry;
      configWatcher_.notifierIs( entry.ptr() );
   }
   readPins();
}

void SlotHardware::readPins() {
   auto const * e = config_.ptr();
   reset_.drivenIs( pin( e, { "reset" } ) );
   lowPower_.drivenIs( pin( e, { "lowPower", "lpMode" } ) );
   txDisable_.drivenIs( pin( e, { "txDisable" } ) );
   speed1_.drivenIs( pin( e, { "speed1" } ) );
   speed2_.drivenIs( pin( e, { "speed2" } ) );
   powerEnable_.drivenIs( pin( e, { "powerEnable" } ) );
   // A QSFP or SFP slot reports the operational mode it is set to; a QSFP
   // slot also its reset pin as driven.
   using namespace Hardware::Moduvar;
   if ( auto * q = dynamic_cast< QsfpPlusControllerStatus * >( status_.ptr() ) ) {
      auto const * c = dynamic_cast< QsfpPlusControllerConfig const * >( e );
      q->operationalModeIs( c ? c->operationalMode() : 0 );
      q->resetIs( c && c->reset() );
   } else if ( auto * sfp = dynamic_cast< SfpPlusControllerStatus * >( status_.ptr() ) ) {
      auto const * c = dynamic_cast< SfpPlusControllerConfig const * >( e );
      sfp->operationalModeIs( c ? c->operationalMode() : 0 );
   }
}

// ---------------------------------------------------------------- power enable
void SlotHardware::powerEnableModelIs( Vyr::Seconds powerGoodDelay ) {
   powerEnableModel_ = true;
   powerGoodDelay_ = powerGoodDelay;
   updatePowerGood();
}

void SlotHardware::applyPowerEnable( bool ) { updatePowerGood(); }

void SlotHardware::updatePowerGood() {
   if ( !powerEnableModel_ || !status_ ) return;
   if ( !module_ || !powerEnable_.applied() ) {
      powerGoodTimer_.timeMinIs( Vyr::never );
      status_->powerGoodIs( false );
      return;
   }
   if ( !status_->powerGood() ) powerGoodTimer_.timeMinIs( Vyr::System::currentTime() + powerGoodDelay_ );
}

void SlotHardware::onPowerGoodTimer() {
   if ( module_ && powerEnable_.applied() && status_ ) status_->powerGoodIs( true );
}

void SlotHardware::applyReset( bool on ) {
   if ( module_ ) module_->resetIs( on );
   if ( status_ ) status_->resetStatusIs( on );
}

void SlotHardware::applyLowPower( bool on ) {
   if ( module_ ) module_->lowPowerIs( on );
   if ( status_ ) status_->lowPowerStatusIs( on );
}

void SlotHardware::txDisablePinIs( bool wired ) {
   if ( wired == txDisablePin_ ) return;
   txDisablePin_ = wired;
   if ( module_ ) module_->txDisableIs( wired && txDisable_.applied() );
}

void SlotHardware::applyTxDisable( bool on ) {
   if ( module_ && txDisablePin_ ) module_->txDisableIs( on );
   if ( auto * sfp = dynamic_cast< Hardware::Moduvar::SfpPlusControllerStatus * >( status_.ptr() ) ) {
      sfp->txDisableIs( on );
   }
   if ( auto * dd = dynamic_cast< Hardware::Moduvar::SfpDdControllerStatus * >( status_.ptr() ) ) {
      dd->txDisableIs( on );
   }
}

// The speed pins of an SFP-DD cage's first row reach no module input the
// models use; the cage reports them as it applies them.
void SlotHardware::applySpeed1( bool on ) {
   if ( auto * dd = dynamic_cast< Hardware::Moduvar::SfpDdControllerStatus * >( status_.ptr() ) ) dd->speed1Is( on );
}

void SlotHardware::applySpeed2( bool on ) {
   if ( auto * dd = dynamic_cast< Hardware::Moduvar::SfpDdControllerStatus * >( status_.ptr() ) ) dd->speed2Is( on );
}

void SlotHardware::insert( Vyr::Ptr< Module > const & m ) {
   if ( module_ ) remove();
   if ( !m ) return;
   module_ = m;
   // The module sees the pins as the cage holds them when it is plugged in.
   m->resetIs( reset_.applied() );
   m->lowPowerIs( lowPower_.applied() );
   m->txDisableIs( txDisablePin_ && txDisable_.applied() );
   moduleWatcher_.notifierIs( m.ptr() );
   if ( access_ ) access_->moduleIs( m );
   if ( status_ ) {
      if ( !powerEnableModel_ ) status_->powerGoodIs( true );
      intLLevelIs( !m->interrupt() );
      rxLosLevelIs( m->rxLosOut() );
      txFaultLevelIs( m->txFaultOut() );
      // Presence last: whoever reacts to it sees the rest already true.
      status_->modulePresentIs( true );
   }
   updatePowerGood();
}

void SlotHardware::remove() {
   if ( !module_ ) return;
   if ( access_ ) access_->moduleIs( nullptr );
   moduleWatcher_.notifierIs( nullptr );
   module_ = nullptr;
   powerGoodTimer_.timeMinIs( Vyr::never );
   if ( status_ ) {
      status_->modulePresentIs( false );
      intLLevelIs( true );
      status_->powerGoodIs( false );
      rxLosLevelIs( false );
      txFaultLevelIs( false );
   }
}

// The levels of the slot's interrupt, RX_LOS and TX_FAULT lines; a QSFP slot
// counts each change of its interrupt line's level, the count before the
// level, so that a watcher of the level finds its count in place (an SFP
// slot reports each of its lines' level with its count as one value).
void SlotHardware::intLLevelIs( bool high ) {
   if ( !status_ || status_->intL() == high ) return;
   if ( auto * q = dynamic_cast< Hardware::Moduvar::QsfpPlusControllerStatus * >( status_.ptr() ) ) {
      q->interruptStatusChangedIs( q->interruptStatusChanged() + 1 );
   }
   status_->intLIs( high );
}

void SlotHardware::rxLosLevelIs( bool on ) {
   if ( status_ ) status_->rxLosLevelIs( on );
}

void SlotHardware::txFaultLevelIs( bool on ) {
   if ( status_ ) status_->txFaultLevelIs( on );
}

} // namespace Sim
