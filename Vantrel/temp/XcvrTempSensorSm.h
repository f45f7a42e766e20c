#pragma once
// Temperature-sensor agent: one sensor per transceiver fed from DOM. For now
// it keeps the handles it is built over; the sensors come with their own work.
#include "Misc/Platform.h"

class XcvrTempSensorAgentSm : public Vyr::PtrInterface {
 public:
   struct Handles {
      Vyr::Ptr< Xcvr::AllConfigDir const > xcvrConfigDir;
      Vyr::Ptr< Vyr::Dir > xcvrStatusDir;
      Vyr::Ptr< Environment::Temperature::Config > tempConfig;
      Vyr::Ptr< Vyr::Dir > tempSensorStatusDir;
      Vyr::Ptr< Xcvr::Xgc const > xgc;
      Vyr::Ptr< Xcvr::XgcInit const > xgcInit;
      Vyr::Ptr< Errdisable::CauseStatus > causeStatus;
      Vyr::Ptr< Errdisable::Config const > errdisableConfig;
      Vyr::Ptr< Interface::EthPhyIntfStatusDir const > ethIntfStatusDir;
      bool operator==( Handles const & ) const = default;
   };
   explicit XcvrTempSensorAgentSm( Handles h ) : handles_( std::move( h ) ) {}
   static Vyr::Ptr< XcvrTempSensorAgentSm > XcvrTempSensorAgentSmIs( Handles h ) {
      return Vyr::make< XcvrTempSensorAgentSm >( std::move( h ) );
   }
   Handles const & handles() const { return handles_; }

 private:
   Handles handles_;
};
