#pragma once
// JSON text from outside the process, read with RapidJSON's SAX reader.
//
// Documents are read in place (strings are decoded into the text buffer) and
// recursively, with a handler that bounds the nesting. Read that way the
// reader never touches its own internal stack: RapidJSON 1.1 starts that
// stack empty and adds an offset to its null pointer on the first push,
// which is undefined behaviour. The handler keeps what it builds on a stack
// of its own, allocated before the first value arrives.
//
// Also here: strict UTF-8 (RFC 3629: no overlong forms, no surrogates, no
// code point past U+10FFFF), which both the readers and the JSON writer use.
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace Vyr {

// ---------------------------------------------------------------- UTF-8
// Length of the well-formed UTF-8 sequence at s[ i ], 0 when there is none.
std::size_t utf8SequenceLength( std::string_view s, std::size_t i );
bool validUtf8( std::string_view s );
// The text with every byte that is not part of a well-formed sequence
// replaced by U+FFFD.
std::string utf8Repaired( std::string_view s );

// ---------------------------------------------------------------- reading
// A RapidJSON input stream over a mutable buffer for in-place reading, that
// counts the line breaks it has consumed. Peek() gives '\0' at the end; a NUL
// byte inside the text reads as an end too, so a reader checks atEnd() once
// the document is read.
class JsonInsituStream {
 public:
   using Ch = char;
   JsonInsituStream( char * text, std::size_t size )
         : head_( text ), src_( text ), end_( text + size ) {}

   Ch Peek() const { return src_ != end_ ? *src_ : '\0'; }
   Ch Take() {
      if ( src_ == end_ ) return '\0';
      Ch const c = *src_++;
      if ( c == '\n' ) ++line_;
      return c;
   }
   std::size_t Tell() const { return static_cast< std::size_t >( src_ - head_ ); }

   // In-place writing: decoded strings go where their text was, always
   // behind what was read. At the end of the text Take() reads nothing, and
   // what the reader puts then (a string cut off in a UTF-8 sequence, about
   // to be refused) is dropped rather than written past the text.
   Ch * PutBegin() { return dst_ = src_; }
   void Put( Ch c ) {
      if ( dst_ != src_ ) *dst_++ = c;
   }
   std::size_t PutEnd( Ch * begin ) { return static_cast< std::size_t >( dst_ - begin ); }
   void Flush() {}

   // The line of the text being read, from 1.
   int line() const { return line_; }
   bool atEnd() const { return src_ == end_; }

 private:
   Ch * head_;
   Ch * src_;
   Ch * end_;
   Ch * dst_ = nullptr;
   int line_ = 1;
};

// Strict reading: in place, UTF-8 validated, recursive (the handler bounds
// the depth), no comments, no trailing commas, no NaN.
constexpr unsigned jsonReadFlags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag;

// Nesting a reader's handler accepts.
constexpr unsigned jsonMaxDepth = 64;

// What a reader error means, in words, for the text it was found in.
std::string jsonErrorText( rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset );
// The line (from 1) of a byte offset in a text.
int jsonLineAt( std::string_view text, std::size_t offset );

} // namespace Vyr
