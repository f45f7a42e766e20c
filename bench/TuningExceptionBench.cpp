// Reading a tuning-exception file holds up the event loop for as long as its
// patterns take to compile. Each figure is one read of a legal file of 1024
// rules (within the file-size cap, every pattern distinct, so that none is
// compiled only once for many rules): patterns of nested repetitions over a
// large Unicode class, long patterns made of Unicode classes, long patterns
// of counted classes, and plain literals as a large real file holds them. Counters: the file's bytes and
// the patterns set aside (compiled only within the file's budget).
#include "Vantrel/qsfp/XcvrTuningExceptionReaderSm.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace {

using Reader = Moduvar::XcvrTuningExceptionReaderSm;

// The rule of every line: six patterns, then a tuning value.
std::string file( std::string ( *pattern )( std::size_t rule, std::size_t column ) ) {
   std::string text;
   for ( std::size_t r = 0; r < Reader::maxRules; ++r ) {
      for ( std::size_t c = 0; c < 6; ++c ) text += pattern( r, c ) + ",";
      text += "1,,,,\n";
   }
   return text;
}

// A program of some 18000 instructions from 22 characters.
std::string nested( std::size_t r, std::size_t c ) {
   return fmt::format( "(((\\pP?){{10}}){{10}}){{10}}{:x}", r * 6 + c );
}

// One long pattern a rule, three characters to a class: 80 classes.
std::string classes( std::size_t r, std::size_t c ) {
   if ( c != 0 ) return {};
   std::string p = fmt::format( "{:03x}", r );
   while ( p.size() + 3 <= 243 ) p += "\\pL";
   return p;
}

// One long pattern a rule of counted classes, each some 27 instructions from
// 5 characters: programs within what one pattern may take, until the file's
// budget is spent.
std::string counted( std::size_t r, std::size_t c ) {
   if ( c != 0 ) return {};
   std::string p = fmt::format( "{:03x}", r );
   while ( p.size() + 5 <= 243 ) p += "\\w{9}";
   return p;
}

// Part numbers and the like, 40 characters each.
std::string literals( std::size_t r, std::size_t c ) {
   return fmt::format( "VENDOR-{}-PART-{:05}-{:018}", c, r, r * 6 + c );
}

void read( benchmark::State & state, std::string const & text ) {
   if ( text.size() > Reader::maxFileBytes ) {
      state.SkipWithError( "the file is larger than a file may be" );
      return;
   }
   auto data = Vyr::make< Xcvr::TuningExceptionDataBase >( "rules" );
   for ( auto _ : state ) {
      std::string why;
      if ( !Moduvar::parseTuningExceptionCsv( text, *data, &why ) ) state.SkipWithError( why.c_str() );
   }
   std::size_t setAside = 0;
   for ( auto const & [ key, rule ] : data->entries() ) {
      for ( auto const & p : rule->patterns() ) setAside += !p;
   }
   state.counters[ "bytes" ] = static_cast< double >( text.size() );
   state.counters[ "rules" ] = static_cast< double >( data->size() );
   state.counters[ "setAside" ] = static_cast< double >( setAside );
}

void BM_TuningExceptionNestedRepetitions( benchmark::State & state ) { read( state, file( nested ) ); }
void BM_TuningExceptionUnicodeClasses( benchmark::State & state ) { read( state, file( classes ) ); }
void BM_TuningExceptionCountedClasses( benchmark::State & state ) { read( state, file( counted ) ); }
void BM_TuningExceptionLiterals( benchmark::State & state ) { read( state, file( literals ) ); }

BENCHMARK( BM_TuningExceptionNestedRepetitions )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TuningExceptionUnicodeClasses )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TuningExceptionCountedClasses )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TuningExceptionLiterals )->Unit( benchmark::kMillisecond );

} // namespace
