#pragma once
// CMIS module access and the per-slot CMIS objects of the platform: register
// addresses with bank and page, the write shadow of the paging registers, the
// read buffer, the error status, the EEPROM contents and parsers, the
// hardware-agnostic pin layer, feature toggles and the SMBus failure logger.
#include "Hardware/Moduvar.h"
#include "Xcvr/Xcvr.h"
#include "Xcvr/BusyAccel.h"

#include <algorithm>
#include <array>
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// ---------------------------------------------------------------- buffers
namespace Hal {

// A read buffer. size() is what it can hold, length() how many of those bytes
// the next read is meant to fill. Reads deliver into it from position 0.
class Buf : public Vyr::PtrInterface {
 public:
   explicit Buf( std::uint32_t size = 0 ) : data_( size ) {}
   std::uint32_t size() const { return static_cast< std::uint32_t >( data_.size() ); }
   // Shrinking also shortens the length.
   void sizeIs( std::uint32_t s );
   std::uint32_t length() const { return length_; }
   // A length beyond the size grows the buffer.
   void lengthIs( std::uint32_t l );
   Pelin::Bytes const & data() const { return data_; }
   std::uint8_t at( std::uint32_t i ) const { return i < data_.size() ? data_[ i ] : 0; }
   // Copies bytes in from pos, growing the buffer when they do not fit.
   void dataIs( std::uint32_t pos, Pelin::Bytes const & bytes ) {
      std::size_t const end = static_cast< std::size_t >( pos ) + bytes.size();
      if ( end > data_.size() ) data_.resize( end );
      std::copy( bytes.begin(), bytes.end(), data_.begin() + pos );
   }

 private:
   Pelin::Bytes data_;
   std::uint32_t length_ = 0;
};

Vyr::Ptr< Buf > bufFactory( std::uint32_t size );

} // namespace Hal

namespace Xcvr {

// ---------------------------------------------------------------- addressing
// Bank and page of a CMIS memory window. Lower memory (bytes 0-127) has no
// bank and no page: bank 0xFFFF, page 256. Accesses to it need no select.
struct CmisBankAndPage {
   static constexpr std::uint16_t noBank = 0xFFFF;
   static constexpr std::uint16_t noPage = 256;

   std::uint16_t bank = noBank;
   std::uint16_t page = noPage;

   static constexpr CmisBankAndPage lowerMemory() { return { noBank, noPage }; }
   // What an empty page queue answers.
   static constexpr CmisBankAndPage invalid() { return { noBank, 0 }; }
   static constexpr CmisBankAndPage upper( std::uint16_t bank, std::uint16_t page ) {
      return { bank, page };
   }
   constexpr bool isLowerMemory() const { return bank == noBank && page == noPage; }
   constexpr bool isInvalid() const { return bank == noBank && page == 0; }
   auto operator<=>( CmisBankAndPage const & ) const = default;
   std::string toString() const;
};

// A register (or area) of the module: bank and page of its window, its offset
// in the 256-byte window (upper-page registers from 128 up) and its size.
class CmisRegAddr {
 public:
   constexpr CmisRegAddr() = default;
   constexpr CmisRegAddr( CmisBankAndPage bp, std::uint8_t addr, std::uint8_t size )
         : bp_( bp ), addr_( addr ), size_( size ) {}
   static constexpr CmisRegAddr lower( std::uint8_t addr, std::uint8_t size ) {
      return CmisRegAddr( CmisBankAndPage::lowerMemory(), addr, size );
   }
   static constexpr CmisRegAddr upper( std::uint16_t bank, std::uint16_t page,
                                       std::uint8_t addr, std::uint8_t size ) {
      return CmisRegAddr( CmisBankAndPage::upper( bank, page ), addr, size );
   }

   constexpr CmisBankAndPage bankAndPage() const { return bp_; }
   constexpr std::uint16_t bank() const { return bp_.bank; }
   constexpr std::uint16_t page() const { return bp_.page; }
   constexpr std::uint8_t getBankU8() const { return static_cast< std::uint8_t >( bp_.bank ); }
   constexpr std::uint8_t getPageU8() const { return static_cast< std::uint8_t >( bp_.page ); }
   constexpr std::uint8_t addr() const { return addr_; }
   constexpr std::uint8_t size() const { return size_; }
   constexpr bool isLowerMemory() const { return bp_.isLowerMemory(); }
   bool operator==( CmisRegAddr const & ) const = default;
   std::string toString() const;

 private:
   CmisBankAndPage bp_;
   std::uint8_t addr_ = 0;
   std::uint8_t size_ = 0;
};

// The paging registers as last written to the module: the bank (byte 126)
// and page (byte 127), and whether the module is known to be on them.
class CmisWriteEepromShadow : public Vyr::PtrInterface {
 public:
   std::uint8_t cachedBank() const { return cachedBank_; }
   // Setting the cached bank makes it known again.
   void cachedBankIs( std::uint8_t b ) {
      cachedBank_ = b;
      bankUnknown_ = false;
   }
   // A page without banks was selected while the shadow was not valid: the
   // page is known once that request succeeds, the bank still is not.
   bool bankUnknown() const { return bankUnknown_; }
   void bankUnknownIs( bool u ) { bankUnknown_ = u; }
   std::uint8_t cachedPage() const { return cachedPage_; }
   void cachedPageIs( std::uint8_t p ) { cachedPage_ = p; }
   bool bankPageValid() const { return bankPageValid_; }
   void bankPageValidIs( bool v ) { bankPageValid_ = v; }
   // Module global controls (lower byte 26) as last written.
   std::uint8_t globalControl() const { return globalControl_; }
   void globalControlIs( std::uint8_t v ) { globalControl_ = v; }
   // The module's active control set as last read or applied (page 11h
   // from byte 206, AppSel bytes of lanes 0-7 first).
   Pelin::Bytes const & activeControlSet() const { return activeControlSet_; }
   void activeControlSetIs( Pelin::Bytes const & b ) { activeControlSet_ = b; }
   // Media lanes whose transmitter was last set disabled (page 10h byte
   // 130), 1 = disabled.
   std::uint8_t txDisable() const { return txDisable_; }
   void txDisableIs( std::uint8_t v ) { txDisable_ = v; }
   // Host lanes whose data path was last set powered, 1 = powered (the
   // complement of the DataPathDeinit byte from CMIS 4.0 on, the
   // DataPathPwrUp byte of CMIS 3.0 as it stands).
   std::uint8_t dataPathPwr() const { return dataPathPwr_; }
   void dataPathPwrIs( std::uint8_t v ) { dataPathPwr_ = v; }
   // VDM freeze control (page 2Fh byte 144) as last written: bit 7 set
   // while the module's VDM values are (or may be) frozen.
   std::uint8_t vdmFreezeControl() const { return vdmFreezeControl_; }
   void vdmFreezeControlIs( std::uint8_t v ) { vdmFreezeControl_ = v; }

 private:
   Pelin::Bytes activeControlSet_;
   std::uint8_t txDisable_ = 0;
   std::uint8_t dataPathPwr_ = 0;
   std::uint8_t vdmFreezeControl_ = 0;
   std::uint8_t globalControl_ = 0;
   std::uint8_t cachedBank_ = 0;
   std::uint8_t cachedPage_ = 0;
   bool bankPageValid_ = false;
   bool bankUnknown_ = false;
};

// ---------------------------------------------------------------- error status
// Where in the controller an SMBus error happened.
VYR_ENUM( SmbusErrorLoc, std::uint8_t, smbusErrorLocNone = 0, smbusErrorLocOther = 1,
          smbusErrorLocInit = 2, smbusErrorLocEepromRead = 3, smbusErrorLocFaulty = 4,
          smbusErrorLocConfig = 5, smbusErrorLocMonitor = 6, smbusErrorLocTestPattern = 7 )

#define CMIS_SMBUS_ERROR_FIELDS( A, P, C, E, O )                                  \
   A( std::uint32_t, count, 0 )                                                   \
   A( SmbusErrorLoc, lastLocation, SmbusErrorLoc::smbusErrorLocNone )             \
   A( double, lastTime, ::Vyr::never )                                            \
   C( SmbusErrorLoc, std::uint32_t, countByLocation )
class CmisSmbusError : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisSmbusError( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CMIS_SMBUS_ERROR_FIELDS )
   void doUpdate( std::uint32_t count, SmbusErrorLoc loc );
};

#define CMIS_FAULTY_STATE_FIELDS( A, P, C, E, O )                                 \
   A( std::uint32_t, count, 0 )                                                   \
   A( std::uint32_t, reason, 0 )                                                  \
   A( double, lastTime, ::Vyr::never )
class CmisFaultyState : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisFaultyState( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CMIS_FAULTY_STATE_FIELDS )
   void doUpdate( std::uint32_t count, std::uint32_t reason );
};

// Per-slot CMIS error status; its two records exist from construction on.
// The slot's configuration state: 0 configured or nothing to configure, 1
// rejected; the status says which (0 nothing defined, 1 configured, 2
// rejected).
#define CMIS_CONFIG_STATE_FIELDS( A, P, C, E, O )                                 \
   A( std::uint32_t, count, 0 )                                                   \
   A( std::uint8_t, configurationStatus, 0 )                                      \
   A( std::uint32_t, updates, 0 )                                                 \
   A( double, lastTime, ::Vyr::never )
class CmisConfigState : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisConfigState( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CMIS_CONFIG_STATE_FIELDS )
   void doUpdate( std::uint32_t count, std::uint8_t configurationStatus ) {
      countIs( count );
      configurationStatusIs( configurationStatus );
      updatesIs( updates() + 1 );
      lastTimeIs( Vyr::System::currentTime() );
   }
};

enum class CmisModuleState : std::uint8_t;  // Xcvr/CmisEeprom.h

#define CMIS_ERROR_STATUS_FIELDS( A, P, C, E, O )                                 \
   A( bool, errorStatusSupported, false )                                         \
   A( bool, moduleInFault, false )                                                \
   A( std::uint8_t, moduleFaultCause, 0 )                                         \
   O( CmisSmbusError, smbusError )                                                \
   O( CmisFaultyState, faultyState )                                              \
   O( CmisConfigState, configState )                                              \
   E( XcvrErrorInfo, errorInfo )
class CmisErrorStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisErrorStatus( std::string const & n );
   VYR_FIELDS( CMIS_ERROR_STATUS_FIELDS )
   // The module's own account of a fault: its module state and the fault
   // cause it gives (lower byte 41 from CMIS 5.0 on; 0 none or not said).
   // In ModuleFault the cause is kept and moduleInFault is set; each entry
   // into ModuleFault counts one on the "moduleFault" entry where that entry
   // exists and the module's revision supports it; a fault reported again
   // before the module left it counts nothing. Any other state, unknown
   // included, clears both.
   void updateModuleFaultCause( CmisModuleState state, std::uint8_t cause );
   // One more data-path deinitialisation that overran its advertised
   // duration (entry "dpDeinitTimeout"; nothing while the entry is absent).
   void updateDpDeInitTimeout();
   // Every name of `sorted` (ascending, no repeats) held: those absent are
   // created as errorInfoIs( name ) creates them, those held kept. With a
   // watcher of the entries they are made in the list's order, one by one;
   // without, in one walk beside the entries already held.
   void errorInfoIsEach( std::vector< std::string > const & inOrder,
                         std::vector< std::string > const & sorted );
   // The entries of `sorted` (ascending, no repeats) other than `kept`
   // removed, as errorInfoDel( name ) for each name of `inOrder` in turn
   // would remove them; without a watcher, in one walk.
   void errorInfoDelEach( std::vector< std::string > const & inOrder,
                          std::vector< std::string > const & sorted, std::string_view kept );
};


// ---------------------------------------------------------------- EEPROM
// The module's memory as last read, page by page (upper pages stored
// page-relative, 128 bytes; lower memory under CmisBankAndPage::lowerMemory()).
// A page has one place whatever key a reader or writer names it by: page 00h
// is kept without a bank, every other upper page named without a bank is
// kept as bank 0 (pages below 10h are not banked; bank select leaves them
// alone), so a page read again replaces what was cached for it.
// lastValidData: when the store last held a complete read of the module (a
// finished dump); an interrupted one leaves it alone.
#define CMIS_RAW_EEPROM_CONTENTS_FIELDS( A, P, C, E, O )                          \
   A( Vyr::Seconds, lastValidData, 0.0, Vyr::hidden )
#define CMIS_RAW_EEPROM_CONTENTS_EVENTS( N ) N( memory )
class CmisRawEepromContents : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisRawEepromContents( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELD_DECLS( CMIS_RAW_EEPROM_CONTENTS_FIELDS, CMIS_RAW_EEPROM_CONTENTS_EVENTS )

 public:
   Vyr::BlockMap< CmisBankAndPage, Pelin::Bytes > const & memoryMap() const { return memory_; }
   // Where a page is kept (see above).
   static CmisBankAndPage key( CmisBankAndPage const & bp ) {
      if ( bp.isLowerMemory() ) return bp;
      if ( bp.page == 0 ) return { CmisBankAndPage::noBank, 0 };
      if ( bp.bank == CmisBankAndPage::noBank ) return { 0, bp.page };
      return bp;
   }
   std::optional< Pelin::Bytes > memory( CmisBankAndPage const & bp ) const;
   // The page as it is kept, without a copy; null when absent. Valid until
   // the page is next written or removed.
   Pelin::Bytes const * memoryPtr( CmisBankAndPage const & bp ) const { return kept( key( bp ) ); }
   void memoryIs( CmisBankAndPage const & bp, Pelin::Bytes const & bytes );
   // Writes bytes into the kept page from page-relative offset from, in
   // place; notifies only when a byte changed. False, and nothing written,
   // when the page is absent or the bytes run past its end.
   bool memorySpliceIs( CmisBankAndPage const & bp, std::size_t from,
                        std::span< std::uint8_t const > bytes );
   void memoryDel( CmisBankAndPage const & bp );
   void memoryDelAll();
   // Hand-reflected (pages as hexadecimal strings, one place per page): a declared collection keeps any key it is given.
   void visitFields( Vyr::FieldVisitor & v ) override;

 private:
   // The kept page under key k, null when absent: one of the last two found
   // inline, any other through the map.
   Pelin::Bytes * kept( CmisBankAndPage const & k ) const {
      for ( auto const & f : found_ ) {
         if ( f.bytes && f.key == k ) return f.bytes;
      }
      return keptFound( k );
   }
   Pelin::Bytes * keptFound( CmisBankAndPage const & k ) const;

   Vyr::BlockMap< CmisBankAndPage, Pelin::Bytes > memory_;
   // The last two pages found (a poll goes back and forth between lower
   // memory and one upper page): found again without a search. A page stays
   // where it is until it is removed, and every removal forgets them.
   struct Found {
      CmisBankAndPage key;
      Pelin::Bytes * bytes = nullptr;
   };
   mutable std::array< Found, 2 > found_{};
   mutable std::uint8_t nextFound_ = 0;
};

// The decoded contents and the parsers are in Xcvr/CmisEeprom.h (included
// at the end of this file).

// ---------------------------------------------------------------- module access
// What the platform's CDB helper machines call to reach the module. The host
// program implements it over its own SMBus service.
class CmisSmbusHelperBase : public Vyr::PtrInterface {
 public:
   explicit CmisSmbusHelperBase( Pelin::String const & name ) : name_( name ) {}
   Pelin::String const & name() const { return name_; }

   virtual void doRead( Vyr::Ptr< Hardware::UbokRequest > const & req, CmisRegAddr const & reg,
                        std::uint8_t length ) = 0;
   virtual void doBlockMultiWriteLowerPage( Vyr::Ptr< Hardware::UbokRequest > const & req,
                                            CmisRegAddr const & reg, Pelin::Bytes const & data,
                                            std::uint8_t valueSize,
                                            std::uint8_t accessSize ) = 0;
   virtual void doWriteByte( Vyr::Ptr< Hardware::UbokRequest > const & req,
                             CmisRegAddr const & reg, std::uint8_t value ) = 0;
   virtual void doBlockMultibyteWrite( Vyr::Ptr< Hardware::UbokRequest > const & req,
                                       CmisRegAddr const & reg, Pelin::Bytes const & data,
                                       std::uint8_t valueSize, std::uint8_t accessSize ) = 0;
   virtual CmisRegAddr getCdbCmdCompleteRegAddr() const = 0;
   virtual CmisRegAddr getCdbStatusRegAddr() const = 0;

   // The read buffer: created (or resized) by bufIs, read into by doRead.
   Vyr::Ptr< Hal::Buf > const & buf() const { return buf_; }
   Vyr::Ptr< Hal::Buf > const & bufIs( std::uint32_t size );
   // The copy of the data of the last block write.
   Pelin::Bytes const & writeData() const { return writeData_; }

 protected:
   Pelin::Bytes writeData_;

 private:
   Pelin::String name_;
   Vyr::Ptr< Hal::Buf > buf_;
};

// ---------------------------------------------------------------- toggles
// Feature toggles of the toggle file (here a process-wide table). An unknown
// toggle reads as the given default.
bool getToggleState( std::string const & name, std::string const & file, bool dflt );
void toggleStateIs( std::string const & name, bool on );
void toggleStateDelAll();

// Writes one of the SMBus failure messages of a slot: the slot name, then
// vendor, part number, revision and serial number.
void logSmbusFailure( VendorInfo const & vendor, std::string const & slotName,
                      Vyr::LogHandle & handle );

// True when the process runs in a simulated switch (SIMULATION_VMID set).
bool simulationMode();

} // namespace Xcvr

// ---------------------------------------------------------------- pin layer
namespace Moduvar {

// The pins of a CMIS slot as the agent drives them, whatever the hardware.
// txDisable, speed1 and speed2 exist on SFP-DD and DSFP cages only.
// operationalMode: 0 normal, 1 diagnostics (handed on to the controller of a
// module an adapter carries).
#define CMIS_HW_AGNOSTIC_CONFIG_FIELDS( A, P, C, E, O )                           \
   A( bool, reset, false )                                                        \
   A( bool, lowPower, false )                                                     \
   A( bool, txDisable, false )                                                    \
   A( bool, speed1, false )                                                       \
   A( bool, speed2, false )                                                       \
   A( std::uint8_t, operationalMode, 0 )
VYR_ENTITY_CLASS( CmisHwAgnosticControllerConfig, Vyr::Entity,
                  CMIS_HW_AGNOSTIC_CONFIG_FIELDS )

// What the pins of a CMIS slot report. interruptStatusChanged, rxLosChanges
// and txFaultChanges count the changes of their line's level; rxLos, txFault,
// txDisable, speed1 and speed2 are the levels of an SFP-DD cage's pins (the
// last three as the cage applies them). reset is the reset pin as the agent
// drives it, resetStatus as the cage applies it. operationalMode: 0 normal,
// 1 diagnostics.
#define CMIS_HW_AGNOSTIC_STATUS_FIELDS( A, P, C, E, O )                           \
   A( bool, modulePresent, false )                                                \
   A( bool, interrupt, false )                                                    \
   A( std::uint32_t, interruptStatusChanged, 0 )                                  \
   A( bool, reset, false )                                                        \
   A( bool, resetStatus, false )                                                  \
   A( bool, lowPowerStatus, false )                                               \
   A( bool, rxLos, false )                                                        \
   A( std::uint32_t, rxLosChanges, 0 )                                            \
   A( bool, txFault, false )                                                      \
   A( std::uint32_t, txFaultChanges, 0 )                                          \
   A( bool, txDisable, false )                                                    \
   A( bool, speed1, false )                                                       \
   A( bool, speed2, false )                                                       \
   A( std::uint8_t, operationalMode, 0 )                                          \
   A( std::uint32_t, generationId, 0 )
VYR_ENTITY_CLASS( CmisHwAgnosticControllerStatus, Vyr::Entity,
                  CMIS_HW_AGNOSTIC_STATUS_FIELDS )

// The hardware-specific side of a slot's pins; any may be absent. A CMIS
// slot drives its pins through hwConfig, an SFP-DD slot through sfpDdHwConfig.
#define CMIS_HW_SPECIFIC_HOLDER_FIELDS( A, P, C, E, O )                           \
   P( Hardware::Moduvar::ControllerStatus const, hwStatus )                       \
   P( Hardware::Moduvar::OsfpControllerConfig, hwConfig )                         \
   P( Hardware::Moduvar::SfpDdControllerConfig, sfpDdHwConfig )
VYR_ENTITY_CLASS( CmisHwSpecificControllerHolder, Vyr::Entity,
                  CMIS_HW_SPECIFIC_HOLDER_FIELDS )

// Keeps the hardware-agnostic pins and the slot hardware in step: written
// pins go to the hardware configuration, and the status follows the hardware
// status. Made over a hardware configuration, it first takes the pins from
// it, so making it changes no pin. Without hardware it behaves as the
// simulated slot does: the reset and low-power pins show up at once in the
// reported status.
class CmisHwPinManagerCreatorSm : public Vyr::PtrInterface {
 public:
   CmisHwPinManagerCreatorSm( Pelin::String const & name, Xcvr::XcvrType type,
                              Vyr::Ptr< CmisHwAgnosticControllerConfig > const & config,
                              Vyr::Ptr< CmisHwAgnosticControllerStatus > const & status,
                              Vyr::Ptr< CmisHwSpecificControllerHolder > const & holder );
   ~CmisHwPinManagerCreatorSm() override;
   static Vyr::Ptr< CmisHwPinManagerCreatorSm > CmisHwPinManagerCreatorSmIs(
      Pelin::String const & name, Xcvr::XcvrType type,
      Vyr::Ptr< CmisHwAgnosticControllerConfig > const & config,
      Vyr::Ptr< CmisHwAgnosticControllerStatus > const & status,
      Vyr::Ptr< CmisHwSpecificControllerHolder > const & holder );

   Pelin::String const & name() const { return name_; }
   Xcvr::XcvrType type() const { return type_; }
   Vyr::Ptr< CmisHwAgnosticControllerConfig > const & config() const { return config_; }
   Vyr::Ptr< CmisHwAgnosticControllerStatus > const & status() const { return status_; }
   Vyr::Ptr< CmisHwSpecificControllerHolder > const & holder() const { return holder_; }
   auto inputs() const { return std::tie( name_, type_, config_, status_, holder_ ); }
   void hasNotificationActiveIs( bool on ) override;

   void handleConfig();
   void handleHwStatus();

 private:
   class Watcher;
   Pelin::String name_;
   Xcvr::XcvrType type_;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > config_;
   Vyr::Ptr< CmisHwAgnosticControllerStatus > status_;
   Vyr::Ptr< CmisHwSpecificControllerHolder > holder_;
   std::unique_ptr< Watcher > configWatcher_;
   std::unique_ptr< Watcher > hwStatusWatcher_;
   // The hardware status last reported from and, when it is an SFP-DD
   // cage's, that view of it: looked for again only for another object.
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus const > hwStatusSeen_;
   Hardware::Moduvar::SfpDdControllerStatus const * sfpDdHwStatus_ = nullptr;
};

} // namespace Moduvar

// The decoded contents and the parsers build on the types above.
#include "Xcvr/CmisEeprom.h"
