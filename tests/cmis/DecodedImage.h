#pragma once
// An example module image decoded as the agent's EEPROM parser decodes what
// it reads from a module: every page of the image given to the parser.
#include "Xcvr/CmisEeprom.h"
#include "sim/ModuleImage.h"

#include <gtest/gtest.h>

#include <string>

namespace VantrelTest {

inline Vyr::Ptr< Xcvr::CmisDecodedEepromContents > decodeImage( std::string const & file ) {
   std::string error;
   auto const img = Sim::ModuleImage::load(
      std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + file, &error );
   EXPECT_TRUE( img ) << error;
   auto raw = Xcvr::cmisRawEepromContentsFactory( "slot" );
   auto decoded = Xcvr::cmisDecodedEepromContentsFactory( "slot" );
   if ( !img ) return decoded;
   raw->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(),
                  Pelin::Bytes( img->lower().begin(), img->lower().end() ) );
   for ( auto const & [ key, page ] : img->pages() ) {
      Xcvr::CmisBankAndPage const bp =
         key.second == 0 ? Xcvr::CmisBankAndPage{ Xcvr::CmisBankAndPage::noBank, 0 }
                         : Xcvr::CmisBankAndPage{ key.first, key.second };
      raw->memoryIs( bp, Pelin::Bytes( page.begin(), page.end() ) );
   }
   Xcvr::cmisEepromParserFactory( raw, decoded )->parseAll();
   return decoded;
}

} // namespace VantrelTest
