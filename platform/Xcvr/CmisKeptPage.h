#pragma once
// Where the raw store keeps the byte at an address: for readers that take
// bytes in place, one page look-up for several of them.
#include "Pelin/Pelin.h"

#include <cstdint>

namespace Xcvr {

class CmisRawEepromContents;

// The kept page that holds offset of bank and page (offsets below 128 are
// lower memory). Pages read without a bank select are kept under bank
// 0xFFFF, and page 00h also under bank 0. Null when none is kept.
Pelin::Bytes const * cmisKeptPage( CmisRawEepromContents const & raw, std::uint16_t bank,
                                   std::uint16_t page, std::uint8_t offset );

} // namespace Xcvr
