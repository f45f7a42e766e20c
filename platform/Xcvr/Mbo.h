#pragma once
// The page model of a mid-board optical module: per part family the
// module's registers (grouped in register arrays), a mirror of every memory
// page of its two-wire devices, and the decoding of flags and DOM values
// from that mirror. The controller never interprets register bits itself:
// it moves the bytes the arrays name between the module and the mirror.
//
// Every family here has two devices of 256 bytes each (a lower page at 0 to
// 127, an upper page at 128 to 255 chosen by the page-select byte 0x7F): a
// transmitter device (index 0 of the configuration's device ids) and a
// receiver device (index 1). The register layout is the one of
// Xcvr::MboLayout below, which the simulated module follows too.
#include "Pelin/Pelin.h"
#include "Vyr/Vyr.h"

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Xcvr {

// The part families the controller knows, by their value in the
// transceiver configuration.
VYR_ENUM( MboFamily, std::uint8_t, AvagoAFBRXXRxyZ = 0, FBOxD1xSL1Lxx = 1, Finisar300m = 2 )

// Register layout of the families (offsets in a device's 256 bytes).
namespace MboLayout {
inline constexpr std::uint8_t pageSelect = 0x7F;
inline constexpr std::uint8_t lowerPage = 0xFF;
// Both devices: byte 2 bit 0 set while the device's data is not ready.
inline constexpr std::uint8_t status = 2;
inline constexpr std::uint8_t dataNotReadyBit = 0x01;
// Transmitter device: latched transmitter-fault flags (lanes 0-7 in byte 9
// bit 0..7, 8-15 in byte 10, 16-23 in byte 11), cleared by a read.
// Receiver device: latched receiver-LOS flags, the same way.
inline constexpr std::uint8_t flags = 9;
// Transmitter device: temperature (signed, 1/256 degree C, most significant
// byte first), supply voltage (100 uV units), and each lane's bias (2 uA
// units) from byte 28, two bytes a lane. Receiver device: each lane's
// receive power (0.1 uW units) from byte 28.
inline constexpr std::uint8_t temperature = 22;
inline constexpr std::uint8_t vcc = 26;
inline constexpr std::uint8_t laneMonitors = 28;
// Transmitter device: transmitter disable, one bit a lane (byte 86 lanes
// 0-7, 87 lanes 8-15, 88 lanes 16-23).
inline constexpr std::uint8_t txDisable = 86;
// Both devices: interrupt masks (bytes 95-97); receiver device: the
// receiver-LOS alarm masks (bytes 100-102), one bit a lane.
inline constexpr std::uint8_t interruptMask = 95;
inline constexpr std::uint8_t rxLosMask = 100;
// Transmitter device, upper page 00h: vendor name (148-163), part number
// (168-183), serial number (196-211). Upper page 01h: DOM thresholds:
// temperature high alarm, low alarm, high warning, low warning (128-135,
// two bytes each as the temperature), the same for the supply voltage
// (136-143).
inline constexpr std::uint8_t vendorName = 148;
inline constexpr std::uint8_t vendorPn = 168;
inline constexpr std::uint8_t vendorSn = 196;
inline constexpr std::uint8_t tempThresholds = 128;
inline constexpr std::uint8_t vccThresholds = 136;
// Receiver device, upper page 02h: each lane's output amplitude (from
// 128), pre-emphasis (from 152); transmitter device, upper page 02h: each
// lane's input equalisation (from 128).
inline constexpr std::uint8_t amplitude = 128;
inline constexpr std::uint8_t preEmphasis = 152;
inline constexpr std::uint8_t equalization = 128;
// What each family has: lane count, whether it has interrupt masks,
// receiver-LOS masks and DOM thresholds, and whether its transmitter-disable
// bits are one register of all lanes (three bytes) instead of one a byte.
struct Family {
   std::uint8_t lanes;
   bool interruptMasks;
   bool rxLosMasks;
   bool domThresholds;
   bool wideTxDisable;
   char const * mediaType;
};
Family const & family( MboFamily f );
} // namespace MboLayout

// A memory page: the device and the page number (0xFF: the lower page).
struct MboPageId {
   std::uint8_t device = 0xFF;
   std::uint8_t page = 0xFF;
   bool lower() const { return page == MboLayout::lowerPage; }
   auto operator<=>( MboPageId const & ) const = default;
};

// One register field: its page, its offset in the device (128 or more for
// an upper page) and its width in bits.
struct MboRegField {
   MboPageId pageId;
   std::uint8_t offset = 0;
   std::uint16_t width = 8;
   // The bytes the field covers: its width in whole bytes (its low 8 bits),
   // at least one.
   std::uint8_t bytes() const {
      unsigned const q = ( width / 8u ) & 0xFFu;
      return static_cast< std::uint8_t >( q ? q : 1u );
   }
};

// A register of a register array: where its value sits in a data array
// when the array is written, its field, and whether the status poll reads it
// a second time.
class MboRegData {
 public:
   MboRegData( std::uint8_t dataIndex, MboRegField f, bool doubleRead )
         : dataIndex_( dataIndex ), param_( f ), doubleRead_( doubleRead ) {}
   std::uint8_t dataIndex() const { return dataIndex_; }
   MboRegField const & param() const { return param_; }
   bool doubleRead() const { return doubleRead_; }

 private:
   std::uint8_t dataIndex_;
   MboRegField param_;
   bool doubleRead_;
};

using MboRegDataIndex = std::uint32_t;
// A register array, walked in key order.
class MboRegDataArray {
 public:
   std::map< MboRegDataIndex, MboRegData > const & param() const { return param_; }
   std::size_t params() const { return param_.size(); }
   void paramIs( MboRegDataIndex i, MboRegData const & d ) { param_.insert_or_assign( i, d ); }
   void add( MboRegField f, bool doubleRead, std::uint8_t dataIndex = 0 ) {
      paramIs( static_cast< MboRegDataIndex >( param_.size() ), MboRegData( dataIndex, f, doubleRead ) );
   }

 private:
   std::map< MboRegDataIndex, MboRegData > param_;
};

// A mirrored page. It counts as read once it holds more than 127 bytes.
class MboMemoryPage {
 public:
   explicit MboMemoryPage( MboPageId id = {} ) : id_( id ) {}
   MboPageId const & pageId() const { return id_; }
   Pelin::Bytes const & contents() const { return contents_; }
   void contentsIs( Pelin::Bytes const & b ) { contents_ = b; }
   bool isRead() const { return contents_.size() > 127; }
   // The byte at a device offset (0-255); 0 when the page does not hold it.
   std::uint8_t byteAt( unsigned offset ) const {
      unsigned const i = offset % 128u;
      return i < contents_.size() ? contents_[ i ] : 0;
   }

 private:
   MboPageId id_;
   Pelin::Bytes contents_;
};

// One flag a lane; a lane beyond the array reads false.
class MboLaneArray {
 public:
   explicit MboLaneArray( std::size_t n = 0 ) : l_( n, false ) {}
   std::size_t size() const { return l_.size(); }
   bool lane( std::size_t i ) const { return i < l_.size() && l_[ i ]; }
   void laneIs( std::size_t i, bool on ) {
      if ( i >= l_.size() ) l_.resize( i + 1, false );
      l_[ i ] = on;
   }
   bool operator==( MboLaneArray const & ) const = default;

 private:
   std::vector< bool > l_;
};

// The page model. Its reflected fields say what it is; the registers, the
// mirror and the decoded values are read through its operations. The
// decoded values follow the mirror as it is (temperature() is minus
// infinity until the transmitter device's lower page holds it).
#define MBO_EEPROM_FIELDS( A, P, C, E, O )                                        \
   A( std::uint8_t, checksumArea, 0 )                                             \
   A( std::string, familyName, "" )                                               \
   A( std::uint8_t, numLanes, 0 )                                                 \
   A( std::string, mediaType, "" )                                                \
   A( std::uint8_t, txDeviceId, 0 )                                               \
   A( std::uint8_t, rxDeviceId, 0 )
class MboEepromContents : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit MboEepromContents( std::string const & n ) : Vyr::Entity( n ) {}
   MboEepromContents( std::string const & familyName, MboFamily f, std::uint8_t dev0, std::uint8_t dev1 );
   VYR_FIELD_DECLS( MBO_EEPROM_FIELDS )

   // The set-up: builds the register arrays and an empty mirror page for
   // every page they name. Run once after creation.
   void initialize();
   MboFamily family() const { return family_; }

   MboRegDataArray const & domParams() const { return domParams_; }
   MboRegDataArray const & domThresholdParams() const { return domThresholdParams_; }
   MboRegDataArray const & statusParams() const { return statusParams_; }
   MboRegDataArray const & interruptMaskParams() const { return interruptMaskParams_; }
   MboRegDataArray const & rxLosMaskParams() const { return rxLosMaskParams_; }
   std::map< std::uint8_t, MboRegField > const & txDisableParams() const { return txDisableParams_; }

   std::map< MboPageId, MboMemoryPage > & memory() { return memory_; }
   std::map< MboPageId, MboMemoryPage > const & memory() const { return memory_; }
   MboMemoryPage * memoryPage( MboPageId id ) {
      auto it = memory_.find( id );
      return it == memory_.end() ? nullptr : &it->second;
   }
   MboMemoryPage const * memoryPage( MboPageId id ) const {
      auto it = memory_.find( id );
      return it == memory_.end() ? nullptr : &it->second;
   }
   static constexpr std::uint8_t pageSize() { return 128; }

   std::uint8_t selectedPage( std::uint8_t device ) const {
      auto it = selectedPage_.find( device );
      return it == selectedPage_.end() ? 0 : it->second;
   }
   void selectedPageIs( std::uint8_t device, std::uint8_t page ) { selectedPage_[ device ] = page; }

   MboLaneArray fault() const { return laneFlags( txDeviceId(), MboLayout::flags ); }
   MboLaneArray rxLos() const { return laneFlags( rxDeviceId(), MboLayout::flags ); }
   bool dataNotReady() const;

   // A lane's transmitter-disable bit. The mirror holds it once the
   // transmitter device's lower page is read; before that the bits are kept
   // aside (a page is only ever filled by a read of the module).
   bool txDisable( std::uint8_t lane ) const;
   void txDisableIs( std::uint8_t lane, bool on );
   void rxLosAlarmsMaskIs( MboLaneArray const & m ) { rxLosAlarmsMask_ = m; }
   MboLaneArray const & rxLosAlarmsMask() const { return rxLosAlarmsMask_; }

   std::uint8_t amplitude( std::uint8_t lane ) const;
   std::uint8_t preEmphasis( std::uint8_t lane ) const;
   std::uint8_t txEqualization( std::uint8_t lane ) const;

   // Decoded DOM values: degrees C, volts, mA per lane, mW per lane; minus
   // infinity (or empty) while the mirror does not hold them.
   double temperature() const;
   double voltage() const;
   std::vector< double > txBias() const;
   std::vector< double > rxPower() const;
   // The temperature high alarm of the module's thresholds (degrees C);
   // minus infinity until they are read.
   double temperatureHighAlarm() const;
   // Vendor name, part number and serial number as the mirror holds them.
   std::string vendorName() const { return text( MboLayout::vendorName, 16 ); }
   std::string vendorPn() const { return text( MboLayout::vendorPn, 16 ); }
   std::string vendorSn() const { return text( MboLayout::vendorSn, 16 ); }

   // The fields, then the decoded values (read only).
   void visitFields( Vyr::FieldVisitor & v ) override;

 private:
   MboLaneArray laneFlags( std::uint8_t device, std::uint8_t offset ) const;
   std::uint8_t byteAt( MboPageId id, unsigned offset ) const;
   std::string text( unsigned offset, unsigned len ) const;
   MboMemoryPage const * readPage( MboPageId id ) const;

   MboFamily family_ = MboFamily::AvagoAFBRXXRxyZ;
   MboRegDataArray domParams_, domThresholdParams_, statusParams_, interruptMaskParams_, rxLosMaskParams_;
   std::map< std::uint8_t, MboRegField > txDisableParams_;
   std::map< MboPageId, MboMemoryPage > memory_;
   std::map< std::uint8_t, std::uint8_t > selectedPage_;
   std::uint32_t txDisableBits_ = 0;
   MboLaneArray rxLosAlarmsMask_;
};

} // namespace Xcvr
