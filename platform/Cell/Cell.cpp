#include "Cell/Cell.h"

namespace Cell {
namespace {
Pelin::String & productName() {
   static Pelin::String name;
   return name;
}
} // namespace

Pelin::String product() { return productName(); }
void productIs( Pelin::String const & name ) { productName() = name; }
} // namespace Cell
