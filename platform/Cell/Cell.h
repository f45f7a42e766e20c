#pragma once
// The cell the agent runs in: the product it is part of.
#include "Pelin/Pelin.h"

namespace Cell {
// The product's name; empty until the platform names it.
Pelin::String product();
void productIs( Pelin::String const & name );
} // namespace Cell
