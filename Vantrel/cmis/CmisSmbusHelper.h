#pragma once
// Module access for the platform's CDB helper machines and the temperature
// poller, over the slot controller's SMBus service: the same device address,
// bank and page shadow and write delays as the controller's own machines.
// Each call drives the caller's request through one cycle (clear, fill,
// start); the caller watches its completion. Failures reach only the caller:
// they neither spend the slot's fault budget nor change the bus speed.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class CmisSmbusHelper : public Xcvr::CmisSmbusHelperBase {
 public:
   // CDB registers in lower memory: command-complete flags (byte 8 and the
   // one after it) and the CDB status byte (37).
   static constexpr Xcvr::CmisRegAddr cdbCmdCompleteRegAddr = Xcvr::CmisRegAddr::lower( 8, 2 );
   static constexpr Xcvr::CmisRegAddr cdbStatusRegAddr = Xcvr::CmisRegAddr::lower( 37, 1 );

   CmisSmbusHelper( Pelin::String const & name, OsfpCtrlSm * ctrlSm );
   static Vyr::Ptr< CmisSmbusHelper > CmisSmbusHelperIs( Pelin::String const & name,
                                                         OsfpCtrlSm * ctrlSm );
   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }

   // Reads the register's size from its offset into buf() (select first);
   // buf()'s length becomes length. bufIs() must have made the buffer.
   void doRead( Vyr::Ptr< Hardware::UbokRequest > const & req, Xcvr::CmisRegAddr const & reg,
                std::uint8_t length ) override;
   // Lower memory only (offset below 128): no select.
   void doBlockMultiWriteLowerPage( Vyr::Ptr< Hardware::UbokRequest > const & req,
                                    Xcvr::CmisRegAddr const & reg, Pelin::Bytes const & data,
                                    std::uint8_t valueSize, std::uint8_t accessSize ) override;
   // Upper pages only (offset 128 and up): select, then the write.
   void doWriteByte( Vyr::Ptr< Hardware::UbokRequest > const & req,
                     Xcvr::CmisRegAddr const & reg, std::uint8_t value ) override;
   void doBlockMultibyteWrite( Vyr::Ptr< Hardware::UbokRequest > const & req,
                               Xcvr::CmisRegAddr const & reg, Pelin::Bytes const & data,
                               std::uint8_t valueSize, std::uint8_t accessSize ) override;
   Xcvr::CmisRegAddr getCdbCmdCompleteRegAddr() const override { return cdbCmdCompleteRegAddr; }
   Xcvr::CmisRegAddr getCdbStatusRegAddr() const override { return cdbStatusRegAddr; }

 private:
   OsfpCtrlSm * const ctrlSm_;
};

Vyr::Ptr< CmisSmbusHelper > cmisSmbusHelperFactory( Pelin::String const & name,
                                                    OsfpCtrlSm * ctrlSm );

} // namespace Moduvar
