#include "host/TuningExceptionReport.h"

#include "host/Host.h"

#include "Xcvr/TuningException.h"

#include <variant>

namespace VantrelHost {

namespace {

std::string text( std::optional< Vyr::Value > const & v ) {
   auto const * s = v ? std::get_if< std::string >( &*v ) : nullptr;
   return s ? *s : std::string();
}

} // namespace

std::string tuningExceptionReport( Host & host ) {
   auto reader = host.tuningExceptionReader();
   if ( !reader ) return {};
   std::string const inForce = text( host.invoke( *reader, "tuningExceptionSrcInForce" ) );
   std::string const rejection = text( host.invoke( *reader, "lastRejection" ) );
   std::string const notOpened = text( host.invoke( *reader, "lastNotOpened" ) );
   std::string const file = inForce.empty() ? text( host.invoke( *reader, "defaultTuningExceptionSrc" ) ) : inForce;
   if ( !rejection.empty() ) {
      // The agent counts lines from 0; an editor from 1.
      std::int64_t line = -1;
      if ( auto v = host.invoke( *reader, "lastRejectedLine" ) ) {
         if ( auto const * n = std::get_if< std::int64_t >( &*v ) ) line = *n;
      }
      std::string why = rejection;
      std::string at = file;
      if ( line >= 0 ) {
         std::string const prefix = "line " + std::to_string( line ) + " ";
         if ( why.rfind( prefix, 0 ) == 0 ) why = "the line " + why.substr( prefix.size() );
         at += ":" + std::to_string( line + 1 );
      }
      return at + ": tuning-exception file refused: " + why +
             ( inForce.empty() ? "; no tuning exceptions in force" : "; tuning exceptions of " + inForce + " in force" );
   }
   auto data = host.rootObjects().find( "tuningExceptionData" );
   std::size_t rules = 0;
   if ( data != host.rootObjects().end() ) {
      if ( auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &data->second ) ) {
         if ( auto d = Vyr::ptrCast< Xcvr::TuningExceptionData >( *p ) ) rules = d->size();
      }
   }
   if ( !notOpened.empty() ) return "tuning exceptions: " + file + ": " + notOpened + ": read as an empty file (no rules)";
   return "tuning exceptions: " + file + " (" + std::to_string( rules ) + ( rules == 1 ? " rule)" : " rules)" );
}

} // namespace VantrelHost
