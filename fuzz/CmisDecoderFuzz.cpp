// libFuzzer harness: the CMIS memory decoders (CmisEepromParser for OSFP,
// QSFP-DD, QSFP-CMIS and DSFP modules, SfpDdEepromParser) over a raw store
// the input fills, and the JSON dump of what they decoded.
//
// Input: lower memory as [length][bytes], then pages as
// [bank][page][length][bytes] (bank 0xff: a bankless read). A short last
// record is cut where the input ends.
#include "Xcvr/Cmis.h"

#include "Vyr/JsonText.h"


#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

Vyr::Ptr< Xcvr::CmisRawEepromContents > rawStore( std::uint8_t const * d, std::size_t n ) {
   auto raw = Vyr::make< Xcvr::CmisRawEepromContents >( "fuzz" );
   std::size_t i = 0;
   auto bytes = [ & ]( std::size_t len ) {
      len = std::min( len, n - i );
      Pelin::Bytes b( d + i, d + i + len );
      i += len;
      return b;
   };
   if ( i < n ) {
      std::size_t const len = d[ i++ ];
      raw->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), bytes( len ) );
   }
   while ( i + 3 <= n ) {
      std::uint16_t const bank = d[ i ] == 0xff ? Xcvr::CmisBankAndPage::noBank : d[ i ];
      std::uint16_t const page = d[ i + 1 ];
      std::size_t const len = d[ i + 2 ];
      i += 3;
      raw->memoryIs( Xcvr::CmisBankAndPage::upper( bank, page ), bytes( len ) );
   }
   return raw;
}

// The dump of decoded module data is valid UTF-8 and valid JSON.
void checkDump( Vyr::Entity const & e ) {
   Vyr::JsonOut j( false );
   Vyr::entityToJson( j, e );
   if ( !Vyr::validUtf8( j.str() ) ) std::abort();
   std::string text = j.str();
   Vyr::JsonInsituStream in( text.data(), text.size() );
   rapidjson::BaseReaderHandler< rapidjson::UTF8<> > handler;
   rapidjson::Reader reader;
   if ( reader.Parse< Vyr::jsonReadFlags >( in, handler ).IsError() || !in.atEnd() ) std::abort();
}

template< class Parser >
void decode( Vyr::Ptr< Parser > const & parser ) {
   parser->parseAll();
   parser->parseTemperature();
   parser->parseVoltage();
   (void)parser->computeMediaType();
   (void)parser->getRequiredUpperPages();
   (void)parser->getDiagPages();
   (void)parser->getTunableTxPages();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( std::uint8_t const * data, std::size_t size ) {
   auto raw = rawStore( data, size );
   auto cmis = Xcvr::cmisEepromParserFactory( raw, Xcvr::cmisDecodedEepromContentsFactory( "cmis" ) );
   decode( cmis );
   for ( Xcvr::ChannelId c = 0; c < 8; ++c ) {
      cmis->parseFrequencyTuningStatus( c );
      cmis->parseCoherentEvents( c );
      cmis->parseCoherentConfigurableThresholds( c );
   }
   for ( auto const & [ key, config ] : cmis->decoded()->vdmConfigMap() ) (void)cmis->decodeVdmParam( config );
   // The module's text fields reach the status dump through the decoded
   // contents (the raw store dumps as hex only).
   checkDump( *cmis->decoded() );
   decode( Xcvr::sfpDdEepromParserFactory( raw, Xcvr::cmisDecodedEepromContentsFactory( "sfpDd" ) ) );
   return 0;
}
