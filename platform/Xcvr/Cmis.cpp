#include "Xcvr/Cmis.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace Hal {

void Buf::sizeIs( std::uint32_t s ) {
   data_.resize( s );
   if ( length_ > s ) length_ = s;
}

void Buf::lengthIs( std::uint32_t l ) {
   if ( l > data_.size() ) data_.resize( l );
   length_ = l;
}

Vyr::Ptr< Buf > bufFactory( std::uint32_t size ) { return Vyr::make< Buf >( size ); }

} // namespace Hal

namespace Xcvr {

std::string CmisBankAndPage::toString() const {
   if ( isLowerMemory() ) return "lower";
   return fmt::format( "bank{}:page{:02x}h", bank, page );
}

std::string CmisRegAddr::toString() const {
   return fmt::format( "{}+{}/{}", bp_.toString(), addr_, size_ );
}

Pelin::Bytes * CmisRawEepromContents::keptFound( CmisBankAndPage const & k ) const {
   auto const it = memory_.find( k );
   if ( it == memory_.end() ) return nullptr;
   // The map is this entity's own; only the lookup is const.
   auto * const bytes = const_cast< Pelin::Bytes * >( &it->second );
   found_[ nextFound_ ] = { k, bytes };
   nextFound_ ^= 1;
   return bytes;
}

std::optional< Pelin::Bytes > CmisRawEepromContents::memory( CmisBankAndPage const & bp ) const {
   auto const * const bytes = kept( key( bp ) );
   if ( !bytes ) return std::nullopt;
   return *bytes;
}

void CmisRawEepromContents::memoryIs( CmisBankAndPage const & bp, Pelin::Bytes const & bytes ) {
   CmisBankAndPage const k = key( bp );
   auto * const keptBytes = kept( k );
   if ( keptBytes && *keptBytes == bytes ) return;
   if ( keptBytes ) *keptBytes = bytes;
   else memory_[ k ] = bytes;
   // The key's text only for someone listening.
   if ( hasNotifiees() ) notify( Attr::memory, k.toString() );
}

bool CmisRawEepromContents::memorySpliceIs( CmisBankAndPage const & bp, std::size_t from,
                                            std::span< std::uint8_t const > bytes ) {
   CmisBankAndPage const k = key( bp );
   auto * const page = kept( k );
   if ( !page || from > page->size() || bytes.size() > page->size() - from ) return false;
   auto const at = page->begin() + static_cast< std::ptrdiff_t >( from );
   if ( std::equal( bytes.begin(), bytes.end(), at ) ) return true;
   std::copy( bytes.begin(), bytes.end(), at );
   if ( hasNotifiees() ) notify( Attr::memory, k.toString() );
   return true;
}

void CmisRawEepromContents::memoryDel( CmisBankAndPage const & bp ) {
   CmisBankAndPage const k = key( bp );
   found_ = {};
   if ( memory_.erase( k ) && hasNotifiees() ) notify( Attr::memory, k.toString() );
}

void CmisRawEepromContents::memoryDelAll() {
   // A copy of the key: the map's own dies with the entry.
   while ( !memory_.empty() ) memoryDel( CmisBankAndPage( memory_.begin()->first ) );
}

void CmisErrorStatus::updateDpDeInitTimeout() {
   auto const e = errorInfo( "dpDeinitTimeout" );
   if ( !e ) return;
   auto st = e->state();
   st.doUpdate( 1, Vyr::System::currentTime() );
   e->stateIs( st );
}

void CmisErrorStatus::errorInfoIsEach( std::vector< std::string > const & inOrder,
                                       std::vector< std::string > const & sorted ) {
   if ( hasNotifieesForBits( VYR_ATTR_BITS_( errorInfo ) ) ) {
      for ( auto const & n : inOrder ) errorInfoIs( n );
      return;
   }
   // Names and entries both ascending: each name's place is where the walk
   // stands.
   auto it = errorInfo_.begin();
   for ( auto const & n : sorted ) {
      while ( it != errorInfo_.end() && it->first < n ) ++it;
      if ( it != errorInfo_.end() && it->first == n ) continue;
      it = std::next( errorInfo_.emplace_hint( it, n, Vyr::instantiate< XcvrErrorInfo >( n ) ) );
   }
}

void CmisErrorStatus::errorInfoDelEach( std::vector< std::string > const & inOrder,
                                        std::vector< std::string > const & sorted, std::string_view kept ) {
   if ( hasNotifieesForBits( VYR_ATTR_BITS_( errorInfo ) ) ) {
      for ( auto const & n : inOrder ) {
         if ( n != kept ) errorInfoDel( n );
      }
      return;
   }
   auto it = errorInfo_.begin();
   for ( auto const & n : sorted ) {
      while ( it != errorInfo_.end() && it->first < n ) ++it;
      if ( it == errorInfo_.end() ) return;
      if ( it->first == n && n != kept ) it = errorInfo_.erase( it );
   }
}

namespace {
class HexPagesRef : public Vyr::FieldRef {
 public:
   explicit HexPagesRef( Vyr::BlockMap< CmisBankAndPage, Pelin::Bytes > const & m ) : m_( m ) {}
   void toJson( Vyr::JsonOut & j ) const override {
      j.beginObject();
      for ( auto const & [ bp, bytes ] : m_ ) {
         j.key( bp.toString() );
         std::string hex;
         for ( auto b : bytes ) hex += fmt::format( "{:02x}", b );
         j.string( hex );
      }
      j.endObject();
   }

 private:
   Vyr::BlockMap< CmisBankAndPage, Pelin::Bytes > const & m_;
};
} // namespace

void CmisRawEepromContents::visitFields( Vyr::FieldVisitor & v ) {
   Base::visitFields( v );
   VYR_FIELD_VISITS( CMIS_RAW_EEPROM_CONTENTS_FIELDS )
   HexPagesRef r( memory_ );
   v.field( Attr::memory, r );
}

void CmisSmbusError::doUpdate( std::uint32_t c, SmbusErrorLoc loc ) {
   countIs( count() + c );
   lastLocationIs( loc );
   lastTimeIs( Vyr::System::currentTime() );
   countByLocationIs( loc, countByLocation( loc ).value_or( 0 ) + c );
}

void CmisFaultyState::doUpdate( std::uint32_t c, std::uint32_t r ) {
   countIs( count() + c );
   reasonIs( r );
   lastTimeIs( Vyr::System::currentTime() );
}

CmisErrorStatus::CmisErrorStatus( std::string const & n ) : Vyr::Entity( n ) {
   smbusErrorIs( n );
   faultyStateIs( n );
   configStateIs( n );
}

void CmisErrorStatus::updateModuleFaultCause( CmisModuleState state, std::uint8_t cause ) {
   bool const inFault = state == CmisModuleState::moduleFault;
   if ( inFault && !moduleInFault() ) {
      if ( auto const e = errorInfo( "moduleFault" ); e && e->supported() ) {
         e->countIs( e->count() + 1 );
         e->lastTimeIs( Vyr::System::currentTime() );
      }
   }
   moduleFaultCauseIs( inFault ? cause : 0 );
   moduleInFaultIs( inFault );
}

namespace {

std::unordered_map< std::string, bool > & toggles() {
   static std::unordered_map< std::string, bool > t;
   return t;
}

} // namespace

Vyr::Ptr< Hal::Buf > const & CmisSmbusHelperBase::bufIs( std::uint32_t size ) {
   if ( buf_ ) buf_->sizeIs( size );
   else buf_ = Hal::bufFactory( size );
   return buf_;
}

bool getToggleState( std::string const & name, std::string const &, bool dflt ) {
   auto it = toggles().find( name );
   return it == toggles().end() ? dflt : it->second;
}

void toggleStateIs( std::string const & name, bool on ) { toggles()[ name ] = on; }

void toggleStateDelAll() { toggles().clear(); }

void logSmbusFailure( VendorInfo const & v, std::string const & slotName, Vyr::LogHandle & h ) {
   Vyr::log( h, slotName, v.vendorName, v.vendorPn, v.vendorRev, v.vendorSn );
}

bool simulationMode() { return std::getenv( "SIMULATION_VMID" ) != nullptr; }

} // namespace Xcvr

namespace Moduvar {

class CmisHwPinManagerCreatorSm::Watcher : public Vyr::NotifieeConst {
 public:
   using Handler = void ( CmisHwPinManagerCreatorSm::* )();
   Watcher( Vyr::PtrInterface const * w, CmisHwPinManagerCreatorSm * o, Handler h )
         : owner_( o ), handler_( h ) {
      notifierIs( w );
   }
   ~Watcher() override { isZombieIs( true ); }
   void onAttribute( std::string_view, std::string const & ) override {
      if ( isZombie() || !owner_ ) return;
      ( owner_->*handler_ )();
   }
   void ownerIs( CmisHwPinManagerCreatorSm * o ) { owner_ = o; }

 private:
   CmisHwPinManagerCreatorSm * owner_;
   Handler handler_;
};

CmisHwPinManagerCreatorSm::CmisHwPinManagerCreatorSm(
   Pelin::String const & name, Xcvr::XcvrType type,
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & config,
   Vyr::Ptr< CmisHwAgnosticControllerStatus > const & status,
   Vyr::Ptr< CmisHwSpecificControllerHolder > const & holder )
      : name_( name ), type_( type ), config_( config ), status_( status ), holder_( holder ) {
   // The pins may be driven already (a restarted agent taking a slot over
   // finds them as its predecessor or the take-over left them): a fresh pin
   // configuration starts from them rather than driving its defaults.
   if ( config_ && holder_ ) {
      if ( auto const & hw = holder_->hwConfig() ) {
         config_->resetIs( hw->reset() );
         config_->lowPowerIs( hw->lowPower() );
      } else if ( auto const & dd = holder_->sfpDdHwConfig() ) {
         config_->resetIs( dd->reset() );
         config_->lowPowerIs( dd->lowPower() );
         config_->txDisableIs( dd->txDisable() );
         config_->speed1Is( dd->speed1() );
         config_->speed2Is( dd->speed2() );
      }
   }
   if ( config_ ) {
      configWatcher_ = std::make_unique< Watcher >( config_.ptr(), this,
                                                    &CmisHwPinManagerCreatorSm::handleConfig );
   }
   if ( holder_ && holder_->hwStatus() ) {
      hwStatusWatcher_ = std::make_unique< Watcher >(
         holder_->hwStatus().ptr(), this, &CmisHwPinManagerCreatorSm::handleHwStatus );
   }
   handleConfig();
   handleHwStatus();
}

CmisHwPinManagerCreatorSm::~CmisHwPinManagerCreatorSm() {
   if ( configWatcher_ ) configWatcher_->ownerIs( nullptr );
   if ( hwStatusWatcher_ ) hwStatusWatcher_->ownerIs( nullptr );
}

Vyr::Ptr< CmisHwPinManagerCreatorSm > CmisHwPinManagerCreatorSm::CmisHwPinManagerCreatorSmIs(
   Pelin::String const & name, Xcvr::XcvrType type,
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & config,
   Vyr::Ptr< CmisHwAgnosticControllerStatus > const & status,
   Vyr::Ptr< CmisHwSpecificControllerHolder > const & holder ) {
   return Vyr::make< CmisHwPinManagerCreatorSm >( name, type, config, status, holder );
}

void CmisHwPinManagerCreatorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( configWatcher_ ) configWatcher_->hasNotificationActiveIs( on );
   if ( hwStatusWatcher_ ) hwStatusWatcher_->hasNotificationActiveIs( on );
}

void CmisHwPinManagerCreatorSm::handleConfig() {
   if ( !config_ ) return;
   // Reset and low power reach every cage; an SFP-DD cage also takes the
   // first row's transmitter disable and speed pins (those of an SFP module
   // an adapter carries). The second row's pins stay as the run-time
   // configuration holds them.
   if ( auto const hw = holder_ ? holder_->hwConfig() : nullptr ) {
      hw->resetIs( config_->reset() );
      hw->lowPowerIs( config_->lowPower() );
   }
   if ( auto const dd = holder_ ? holder_->sfpDdHwConfig() : nullptr ) {
      dd->resetIs( config_->reset() );
      dd->lowPowerIs( config_->lowPower() );
      dd->txDisableIs( config_->txDisable() );
      dd->speed1Is( config_->speed1() );
      dd->speed2Is( config_->speed2() );
   }
   // The reset pin as driven is reported whatever the hardware; as applied,
   // by the hardware status where there is one.
   if ( status_ ) status_->resetIs( config_->reset() );
   bool const hwReports = holder_ && holder_->hwStatus();
   if ( status_ && !hwReports ) {
      status_->resetStatusIs( config_->reset() );
      status_->lowPowerStatusIs( config_->lowPower() );
   }
}

void CmisHwPinManagerCreatorSm::handleHwStatus() {
   if ( !status_ || !holder_ || !holder_->hwStatus() ) return;
   auto const & hwPtr = holder_->hwStatus();
   if ( hwPtr != hwStatusSeen_ ) {
      hwStatusSeen_ = hwPtr;
      sfpDdHwStatus_ = dynamic_cast< Hardware::Moduvar::SfpDdControllerStatus const * >( hwPtr.ptr() );
   }
   auto const & hw = *hwPtr;
   status_->modulePresentIs( hw.modulePresent() );
   // Each line's changes are counted as its level changes.
   if ( status_->interrupt() != !hw.intL() ) {
      status_->interruptStatusChangedIs( status_->interruptStatusChanged() + 1 );
   }
   status_->interruptIs( !hw.intL() );
   status_->resetStatusIs( hw.resetStatus() );
   status_->lowPowerStatusIs( hw.lowPowerStatus() );
   if ( status_->rxLos() != hw.rxLosLevel() ) status_->rxLosChangesIs( status_->rxLosChanges() + 1 );
   status_->rxLosIs( hw.rxLosLevel() );
   if ( status_->txFault() != hw.txFaultLevel() ) status_->txFaultChangesIs( status_->txFaultChanges() + 1 );
   status_->txFaultIs( hw.txFaultLevel() );
   if ( auto const * dd = sfpDdHwStatus_ ) {
      status_->txDisableIs( dd->txDisable() );
      status_->speed1Is( dd->speed1() );
      status_->speed2Is( dd->speed2() );
   }
   status_->generationIdIs( hw.generationId() );
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in Cmis.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( CmisSmbusError, CMIS_SMBUS_ERROR_FIELDS )
VYR_FIELDS_VISIT( CmisFaultyState, CMIS_FAULTY_STATE_FIELDS )
VYR_FIELDS_VISIT( CmisConfigState, CMIS_CONFIG_STATE_FIELDS )
VYR_FIELDS_VISIT( CmisErrorStatus, CMIS_ERROR_STATUS_FIELDS )
} // namespace Xcvr
namespace Moduvar {
VYR_FIELDS_VISIT( CmisHwAgnosticControllerConfig, CMIS_HW_AGNOSTIC_CONFIG_FIELDS )
VYR_FIELDS_VISIT( CmisHwAgnosticControllerStatus, CMIS_HW_AGNOSTIC_STATUS_FIELDS )
VYR_FIELDS_VISIT( CmisHwSpecificControllerHolder, CMIS_HW_SPECIFIC_HOLDER_FIELDS )
} // namespace Moduvar
