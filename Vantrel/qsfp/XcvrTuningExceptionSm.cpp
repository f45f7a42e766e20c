#include "Vantrel/qsfp/XcvrTuningExceptionSm.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "XcvrTuningExceptionSm" );
Vyr::TypeRegistrar< XcvrTuningExceptionSm > matcherType( "Moduvar::XcvrTuningExceptionSm" );
} // namespace

class XcvrTuningExceptionSm::VyrTuningExceptionData
      : public Vantrel::AgentReactor< XcvrTuningExceptionSm, Xcvr::TuningExceptionData > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::generationId ) owner()->checkAndUpdateMatch();
   }
};

class XcvrTuningExceptionSm::VyrXcvrStatus
      : public Vantrel::AgentReactor< XcvrTuningExceptionSm, Xcvr::XcvrNewStatus > {
 public:
   VyrXcvrStatus( Vyr::Ptr< Xcvr::XcvrNewStatus const > const & s, XcvrTuningExceptionSm * owner )
         : AgentReactor( s, owner ) {
      attributesOfInterestIs( { Attr::vendorInfo } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::vendorInfo ) owner()->checkAndUpdateMatch();
   }
};

Vyr::Ptr< XcvrTuningExceptionSm > XcvrTuningExceptionSm::XcvrTuningExceptionSmIs(
   std::string const & modelName, Xcvr::XcvrType slotType,
   Vyr::Ptr< Xcvr::TuningExceptionData const > const & data,
   Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::TuningExceptionStatus > const & status ) {
   auto m = Vyr::make< XcvrTuningExceptionSm >( modelName, slotType, data, xcvrStatus, status );
   m->hasNotificationActiveIs( true );
   return m;
}

XcvrTuningExceptionSm::XcvrTuningExceptionSm( std::string const & modelName, Xcvr::XcvrType slotType,
                                              Vyr::Ptr< Xcvr::TuningExceptionData const > const & data,
                                              Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
                                              Vyr::Ptr< Xcvr::TuningExceptionStatus > const & status )
      : modelName_( modelName ), slotType_( slotType ), slotTypeText_( toString( slotType ) ), data_( data ),
        xcvrStatus_( xcvrStatus ), status_( status ) {
   if ( data_ ) vyrData_ = std::make_unique< VyrTuningExceptionData >( data_, this );
   if ( xcvrStatus_ ) vyrXcvrStatus_ = std::make_unique< VyrXcvrStatus >( xcvrStatus_, this );
   checkAndUpdateMatch();
}

XcvrTuningExceptionSm::~XcvrTuningExceptionSm() {
   vyrDoZombieReactors( true );
   if ( vyrData_ ) vyrData_->ownerIs( nullptr );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->ownerIs( nullptr );
}

void XcvrTuningExceptionSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrData_ ) vyrData_->hasNotificationActiveIs( on );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->hasNotificationActiveIs( on );
}

void XcvrTuningExceptionSm::vyrDoZombieReactors( bool z ) {
   if ( vyrData_ ) vyrData_->isZombieIs( z );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->isZombieIs( z );
}

bool XcvrTuningExceptionSm::prefixRegexMatch( std::string const & value,
                                              Xcvr::TuningExceptionPatternPtr const & pattern ) const {
   return pattern && pattern->prefixMatch( value );
}

bool XcvrTuningExceptionSm::matchesTuningException(
   Vyr::Ptr< Xcvr::TuningExceptionEntry const > const & rule ) const {
   if ( !rule || !xcvrStatus_ ) return false;
   auto const & v = xcvrStatus_->vendorInfo();
   using F = Xcvr::TuningExceptionField;
   std::string const & slotType = slotTypeText_;
   if ( !tr.enabled( 9 ) ) {
      // Without the rule's trace the first field that does not match settles it.
      return prefixRegexMatch( v.vendorName, rule->pattern( F::vendorName ) ) &&
             prefixRegexMatch( v.vendorPn, rule->pattern( F::vendorPn ) ) &&
             prefixRegexMatch( v.vendorSn, rule->pattern( F::vendorSn ) ) &&
             prefixRegexMatch( v.vendorRev, rule->pattern( F::vendorRev ) ) &&
             prefixRegexMatch( slotType, rule->pattern( F::slotType ) ) &&
             prefixRegexMatch( modelName_, rule->pattern( F::modelName ) );
   }
   // All six are evaluated, as the rule's trace shows each.
   bool const name = prefixRegexMatch( v.vendorName, rule->pattern( F::vendorName ) );
   bool const pn = prefixRegexMatch( v.vendorPn, rule->pattern( F::vendorPn ) );
   bool const sn = prefixRegexMatch( v.vendorSn, rule->pattern( F::vendorSn ) );
   bool const rev = prefixRegexMatch( v.vendorRev, rule->pattern( F::vendorRev ) );
   bool const type = prefixRegexMatch( slotType, rule->pattern( F::slotType ) );
   bool const model = prefixRegexMatch( modelName_, rule->pattern( F::modelName ) );
   VTRACE( tr, 9, "rule {}: vendorName {} vendorPn {} vendorSn {} vendorRev {} slotType {} modelName {}",
           rule->name(), name, pn, sn, rev, type, model );
   return name && pn && sn && rev && type && model;
}

void XcvrTuningExceptionSm::checkAndUpdateMatch() {
   if ( !status_ ) return;
   Xcvr::LaneTuningParameter found;
   if ( data_ && !data_->entries().empty() ) {
      // Looked up again by key after each rule: the walk holds no iterator
      // into a collection that may change under it.
      std::uint32_t key = data_->entries().begin()->first;
      auto rule = data_->tuningExceptionData( key );
      while ( rule ) {
         if ( matchesTuningException( rule ) ) {
            VTRACE( tr, 7, "{} matches tuning exception rule {}", xcvrStatus_ ? xcvrStatus_->name() : "",
                    key );
            found = rule->laneTuningParameter();
            break;
         }
         rule = data_->tuningExceptionDataAfter( key, &key );
      }
   }
   status_->laneTuningParameterIs( found );
}

} // namespace Moduvar
