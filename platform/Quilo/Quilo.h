#pragma once
// Interface identifiers.
#include <compare>
#include <string>

namespace Quilo {

// An interface by its name ("Ethernet1/1"); ordered so it can key collections.
class IntfId {
 public:
   IntfId() = default;
   explicit IntfId( std::string name ) : name_( std::move( name ) ) {}
   std::string const & toString() const { return name_; }
   bool empty() const { return name_.empty(); }
   auto operator<=>( IntfId const & ) const = default;

 private:
   std::string name_;
};

} // namespace Quilo
