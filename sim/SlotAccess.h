#pragma once
// The access object of one slot: the agent's hardware requests for the slot
// go through it to the slot's SMBus accelerator and on to whatever module is
// in the cage now.
#include "sim/Module.h"
#include "sim/SmbusAccelerator.h"

namespace Sim {

class SlotAccess : public Hardware::UbokAccess {
 public:
   SlotAccess( std::string name, Vyr::Ptr< SmbusAccelerator > accelerator );
   ~SlotAccess() override;

   std::string const & name() const { return name_; }
   Vyr::Ptr< SmbusAccelerator > const & accelerator() const { return accelerator_; }

   // The module in the cage; null: empty. Every change of module counts a
   // new generation, so a transaction can tell its module went away.
   Vyr::Ptr< Module > const & module() const { return module_; }
   void moduleIs( Vyr::Ptr< Module > const & m );
   std::uint64_t moduleGeneration() const { return moduleGeneration_; }

   void submit( Vyr::Ptr< Hardware::UbokRequest > const & r ) override;
   void withdraw( Hardware::UbokRequest * r ) override;

   // Faults of this slot only (see SmbusAccelerator).
   // The n transactions that follow the next `after` ones fail.
   void failNext( unsigned n, unsigned after = 0 ) {
      failNext_ = n;
      failAfter_ = after;
   }
   unsigned failNextCount() const { return failNext_; }
   void stopAnswering( bool on ) { stopped_ = on; }
   bool answering() const { return !stopped_; }
   // Called as a transaction of this slot goes on the bus: true when it must
   // fail (consumes one failNext).
   bool transactionStarts();
   std::uint64_t transactions() const { return transactions_; }

 private:
   std::string name_;
   Vyr::Ptr< SmbusAccelerator > accelerator_;
   Vyr::Ptr< Module > module_;
   std::uint64_t moduleGeneration_ = 0;
   unsigned failNext_ = 0;
   unsigned failAfter_ = 0;
   bool stopped_ = false;
   std::uint64_t transactions_ = 0;
};

} // namespace Sim
