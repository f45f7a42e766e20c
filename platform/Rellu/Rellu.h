#pragma once
// The persistent store of the hitless upgrade: each helper gets back, at a
// warm start, the document kept for it under its helper name.
#include "Vyr/Vyr.h"

#include <rapidjson/document.h>

namespace Rellu {

// Where the hitless upgrade stands: the agents of the new image run while
// the reload that brought them is still under way.
#define RELLU_STATUS_FIELDS( A, P, C, E, O ) A( bool, hitlessReloadInProgress, false )
VYR_ENTITY_CLASS( RelluStatus, Vyr::Entity, RELLU_STATUS_FIELDS )

// A helper whose state is kept across a hitless upgrade.
class RelluPStoreHelper : public Vyr::PtrInterface {
 public:
   explicit RelluPStoreHelper( Pelin::String helperName )
         : helperName_( std::move( helperName ) ) {}
   Pelin::String const & helperName() const { return helperName_; }
   // Called with the root of the kept document. The root may be of any JSON
   // type: the document comes from outside the process.
   virtual void doRestore( rapidjson::Value const & root ) {}

 private:
   Pelin::String helperName_;
};

VYR_ENUM( KeptStateOutcome, std::uint8_t, noKeptStateDir = 0, noDocument = 1, unreadable = 2,
          malformed = 3, restored = 4 )

// What one restore came to.
class RelluPStoreRestorer : public Vyr::PtrInterface {
 public:
   RelluPStoreRestorer( Vyr::Ptr< RelluPStoreHelper > h, KeptStateOutcome o, std::string m )
         : helper_( std::move( h ) ), outcome_( o ), message_( std::move( m ) ) {}
   Vyr::Ptr< RelluPStoreHelper > const & helper() const { return helper_; }
   KeptStateOutcome outcome() const { return outcome_; }
   std::string const & message() const { return message_; }

 private:
   Vyr::Ptr< RelluPStoreHelper > helper_;
   KeptStateOutcome outcome_;
   std::string message_;
};

// Where the kept documents live; set by the host. Empty: nothing was kept.
void keptStateDirIs( std::string const & dir );
std::string const & keptStateDir();
// The file that holds the document of a helper.
std::string keptStatePath( std::string const & helperName );
// Documents larger than this are refused unread.
constexpr std::size_t keptStateMaxBytes = 16u << 20;

// Reads the document kept for the helper and, when it parses, has the helper
// apply it before returning. A missing document is a cold start of that
// helper, not an error; an unreadable or malformed one is refused with a
// trace and restores nothing.
Vyr::Ptr< RelluPStoreRestorer > relluPStoreRestorerFactory(
   Vyr::Ptr< RelluPStoreHelper > const & helper );
// The same for a document at hand: text is the document, source names it in
// the outcome's message. Read strictly (RapidJSON, UTF-8 checked, at most
// 64 levels deep); nothing outside the text is read.
Vyr::Ptr< RelluPStoreRestorer > relluPStoreRestoreText( Vyr::Ptr< RelluPStoreHelper > const & helper,
                                                        std::string text, std::string const & source );

} // namespace Rellu
