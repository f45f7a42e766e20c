#pragma once
// The tuning-exception matcher of one QSFP slot: compares the module's vendor
// information, the slot's transceiver type and the slice's model name with the
// rules of the shared Xcvr::TuningExceptionData, in the rules' key (line)
// order, and publishes the tuning parameter of the first rule whose six
// patterns all match in the slot's Xcvr::TuningExceptionStatus; a parameter
// without any opinion when none matches.
//
// It looks again whenever the rules' generation changes and whenever the
// module's vendor information changes. A rule whose patterns were not
// compiled (none made by the reader) matches nothing.
#include "Vantrel/core/AgentReactor.h"

#include "Xcvr/TuningException.h"
#include "Xcvr/Xcvr.h"

#include <memory>
#include <string>

namespace Moduvar {

class XcvrTuningExceptionSm : public Vyr::PtrInterface {
 public:
   static Vyr::Ptr< XcvrTuningExceptionSm >
   XcvrTuningExceptionSmIs( std::string const & modelName, Xcvr::XcvrType slotType,
                            Vyr::Ptr< Xcvr::TuningExceptionData const > const & data,
                            Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
                            Vyr::Ptr< Xcvr::TuningExceptionStatus > const & status );
   XcvrTuningExceptionSm( std::string const & modelName, Xcvr::XcvrType slotType,
                          Vyr::Ptr< Xcvr::TuningExceptionData const > const & data,
                          Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus,
                          Vyr::Ptr< Xcvr::TuningExceptionStatus > const & status );
   ~XcvrTuningExceptionSm() override;

   std::string const & modelName() const { return modelName_; }
   Xcvr::XcvrType xcvrSlotType() const { return slotType_; }
   Vyr::Ptr< Xcvr::TuningExceptionStatus > const & tuningExceptionStatus() const { return status_; }

   void checkAndUpdateMatch();
   bool matchesTuningException( Vyr::Ptr< Xcvr::TuningExceptionEntry const > const & rule ) const;
   bool prefixRegexMatch( std::string const & value, Xcvr::TuningExceptionPatternPtr const & pattern ) const;

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

 private:
   class VyrTuningExceptionData;
   class VyrXcvrStatus;
   std::string modelName_;
   Xcvr::XcvrType slotType_;
   // The slot type as the rules' pattern matches it, made once.
   std::string slotTypeText_;
   Vyr::Ptr< Xcvr::TuningExceptionData const > data_;
   Vyr::Ptr< Xcvr::XcvrNewStatus const > xcvrStatus_;
   Vyr::Ptr< Xcvr::TuningExceptionStatus > status_;
   std::unique_ptr< VyrTuningExceptionData > vyrData_;
   std::unique_ptr< VyrXcvrStatus > vyrXcvrStatus_;
};

} // namespace Moduvar
