#pragma once
// A QSFP-to-SFP adapter with an SFP module in it, as a QSFP cage sees it.
// The adapter is passive: the SFP answers at 0x50 (A0h) and 0x51 (A2h) as in
// an SFP cage; its RX_LOS output drives the cage's interrupt line (IntL low
// while the SFP reports loss of signal), and the cage's reset line drives its
// TX_DISABLE input. The cage's LPMode does not reach the SFP, nor does the
// SFP's TX_FAULT reach the cage.
//
// A QSA28 (QSFP28-to-SFP28 adapter) differs in two ways: while the cage
// holds reset, device 0x50 answers the adapter's own identification (a
// QSFP28 identifier; what the adapter's own memory holds beyond it reads
// 0x00) instead of the SFP's; and it does not carry TX_DISABLE, so the SFP's
// transmitter follows only its soft TX_DISABLE bit.
#include "sim/SfpModule.h"

#include <vector>

namespace Sim {

class QsfpToSfpAdapter : public Module {
 public:
   enum class Kind : std::uint8_t { qsa, qsa28 };
   // What a QSA28 shows at 0x50 bytes 0-3 in reset.
   static Pelin::Bytes const & qsa28Identification();

   QsfpToSfpAdapter( Kind kind, Vyr::Ptr< Module > sfp );
   ~QsfpToSfpAdapter() override;

   Kind kind() const { return kind_; }
   Vyr::Ptr< Module > const & sfp() const { return sfp_; }

   bool read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out, std::size_t len ) override;
   bool write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data, std::size_t len ) override;
   bool readWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t * out,
                  std::size_t len ) override;
   bool writeWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t const * data,
                   std::size_t len ) override;

 protected:
   void handleReset() override;

 private:
   struct Watcher : Vyr::NotifieeConst {
      explicit Watcher( QsfpToSfpAdapter * o ) : owner( o ) {}
      void onAttribute( std::string_view attr, std::string const & ) override;
      QsfpToSfpAdapter * owner;
   };
   bool ownMemoryAnswers() const { return kind_ == Kind::qsa28 && reset(); }

   Kind kind_;
   Vyr::Ptr< Module > sfp_;
   Watcher watcher_;
};

} // namespace Sim
