#include "Vantrel/status/XcvrUtil.h"

#include <cstring>

namespace {

// Replaces every occurrence, left to right and without overlap. The words
// hold no pattern characters, so a plain search does what a regular
// expression would, without compiling one on every call.
Pelin::String replaceAll( Pelin::String s, std::string_view from, std::string_view to ) {
   Pelin::String out;
   out.reserve( s.size() );
   std::size_t pos = 0;
   for ( std::size_t hit; ( hit = s.find( from, pos ) ) != Pelin::String::npos;
         pos = hit + from.size() ) {
      out.append( s, pos, hit - pos );
      out.append( to );
   }
   out.append( s, pos, Pelin::String::npos );
   return out;
}

} // namespace

Pelin::String xcvrSlotToPortName( Pelin::String slotName ) {
   return replaceAll( std::move( slotName ), "Ethernet", "Port" );
}

Pelin::String portToXcvrSlotName( Pelin::String portName ) {
   return replaceAll( std::move( portName ), "Port", "Ethernet" );
}

Pelin::String cleanupString( char const * text ) {
   static Pelin::String const notAvailable = "n/a";
   if ( !text ) return notAvailable;
   // Only spaces and tabs pad module fields; other white space is content.
   std::string_view const s( text, std::strlen( text ) );
   std::size_t const first = s.find_first_not_of( " \t" );
   if ( first == std::string_view::npos ) return notAvailable;
   std::size_t const last = s.find_last_not_of( " \t" );
   return Pelin::String( s.substr( first, last - first + 1 ) );
}
