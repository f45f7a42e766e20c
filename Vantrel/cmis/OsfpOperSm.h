#pragma once
// Which sub-state machine runs which operation, and the registry through
// which the machines' own files make themselves known to the scheduler. The
// scheduler itself (the pending set, triggers, masking, transition) belongs to
// OsfpCtrlSm; its code is in OsfpOperSm.cpp.
#include "Vantrel/cmis/OsfpControllerTypes.h"

#include <array>
#include <functional>

namespace Moduvar {

// One row of the scheduling table: the kind of machine an operation starts
// and the number of fresh SMBus requests of that kind it is given.
struct OsfpSubSmEntry {
   OsfpOperSmType kind;
   std::uint8_t requests;
};

// interruptFire has no machine (kind undefined): reaching it is a broken
// invariant.
OsfpSubSmEntry const & osfpSubSmEntry( OsfpOper::OsfpOperation op );

// The operations a kind of machine serves, in priority order.
std::vector< OsfpOper::OsfpOperation > const & osfpSubSmOperations( OsfpOperSmType kind );

using OsfpSubSmFactory = std::function< Vyr::Ptr< OsfpBaseSm >( OsfpSubSmArgs const & ) >;

// Factories by kind. A kind without one runs OsfpPlaceholderSm.
class OsfpSubSmRegistry {
 public:
   // Installs f (null removes it) and returns the factory it replaces.
   static OsfpSubSmFactory factoryIs( OsfpOperSmType kind, OsfpSubSmFactory f );
   static OsfpSubSmFactory const & factory( OsfpOperSmType kind );
   static bool hasFactory( OsfpOperSmType kind ) { return static_cast< bool >( factory( kind ) ); }

 private:
   static std::array< OsfpSubSmFactory, operSmTypeCount > & table();
};

// Registers a machine's factory when the library is loaded.
struct OsfpSubSmRegistrar {
   OsfpSubSmRegistrar( OsfpOperSmType kind, OsfpSubSmFactory f ) {
      OsfpSubSmRegistry::factoryIs( kind, std::move( f ) );
   }
};

// The least machine of a kind that is not built yet: it removes the
// operations of its kind and hands control back at once. As the idle machine
// (monitorSm) it stays active, removes signalChange, and gives way as soon as
// any other operation is pending.
class OsfpPlaceholderSm : public OsfpBaseSm {
 public:
   explicit OsfpPlaceholderSm( OsfpSubSmArgs const & a );
   void enter() override;
   void exit() override;
   void handleEvent() override;
   std::size_t requestCount() const { return requests_.size(); }

 private:
   void removeOwnOperations();
   bool otherOperationPending() const;
   std::vector< Vyr::Ptr< Hardware::UbokRequest > > requests_;
};

} // namespace Moduvar
