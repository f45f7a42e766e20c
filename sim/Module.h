#pragma once
// A simulated pluggable module as the slot sees it: a two-wire target that
// acknowledges or not, pin inputs driven by the slot, and an interrupt
// output. Models of the standards derive from it (PagedModule and its
// per-standard subclasses).
#include "Vyr/Vyr.h"

#include <cstddef>
#include <cstdint>

namespace Sim {

class Module : public Vyr::PtrInterface {
 public:
   struct Attr : Vyr::PtrInterface::Attr {
      static constexpr std::string_view interrupt = "interrupt";
      static constexpr std::string_view rxLos = "rxLos";
      static constexpr std::string_view txFault = "txFault";
   };

   // False: the module did not acknowledge (absent device, busy, in reset...).
   virtual bool read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out,
                      std::size_t len ) = 0;
   virtual bool write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data,
                       std::size_t len ) = 0;
   // An access whose register address is addrSize bytes wide (a PHY's MMD
   // and 16-bit register). A module has only one-byte register addresses
   // unless a model says otherwise: anything wider is not acknowledged.
   virtual bool readWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t * out,
                          std::size_t len ) {
      return addrSize == 1 && reg <= 0xff && read( device, static_cast< std::uint8_t >( reg ), out, len );
   }
   virtual bool writeWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize,
                           std::uint8_t const * data, std::size_t len ) {
      return addrSize == 1 && reg <= 0xff && write( device, static_cast< std::uint8_t >( reg ), data, len );
   }

   // Pin inputs, as the slot applies them (true: asserted). Subclasses react
   // in the handle* hooks, called only on a change of level.
   void resetIs( bool on ) {
      if ( reset_ == on ) return;
      reset_ = on;
      handleReset();
   }
   void lowPowerIs( bool on ) {
      if ( lowPower_ == on ) return;
      lowPower_ = on;
      handleLowPower();
   }
   void txDisableIs( bool on ) {
      if ( txDisable_ == on ) return;
      txDisable_ = on;
      handleTxDisable();
   }
   bool reset() const { return reset_; }
   bool lowPower() const { return lowPower_; }
   bool txDisable() const { return txDisable_; }

   // Interrupt output (true: asserted, IntL low). Watchers are told
   // "interrupt" on every change.
   bool interrupt() const { return interrupt_; }
   void interruptIs( bool on ) {
      if ( interrupt_ == on ) return;
      interrupt_ = on;
      notify( Attr::interrupt );
   }
   // The SFP's RX_LOS and TX_FAULT outputs (true: asserted), told as
   // "rxLos" and "txFault" on every change.
   bool rxLosOut() const { return rxLos_; }
   bool txFaultOut() const { return txFault_; }

 protected:
   void rxLosOutIs( bool on ) {
      if ( rxLos_ == on ) return;
      rxLos_ = on;
      notify( Attr::rxLos );
   }
   void txFaultOutIs( bool on ) {
      if ( txFault_ == on ) return;
      txFault_ = on;
      notify( Attr::txFault );
   }

 public:

 protected:
   virtual void handleReset() {}
   virtual void handleLowPower() {}
   virtual void handleTxDisable() {}

 private:
   bool reset_ = false;
   bool lowPower_ = false;
   bool txDisable_ = false;
   bool interrupt_ = false;
   bool rxLos_ = false;
   bool txFault_ = false;
};

} // namespace Sim
