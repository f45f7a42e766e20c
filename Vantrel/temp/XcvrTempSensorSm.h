#pragma once
// Temperature-sensor agent: one sensor per transceiver fed from DOM. For now
// it keeps the handles it is built over; the sensors come with their own work.
#include "Environment/Temperature.h"
#include "Errdisable/Errdisable.h"
#include "Interface/Interface.h"
#include "Xcvr/Xcvr.h"

// The nine handles of the temperature-sensor agent, in argument order:
// H( type, name ). The registered signature of xcvrTempSensorAgentSmIs comes
// from this list.
#define XCVR_TEMP_SENSOR_AGENT_HANDLES( H )                                       \
   H( Xcvr::AllConfigDir const, allXcvrConfig )                                   \
   H( Vyr::Dir, allXcvrStatus )                                                   \
   H( Environment::Temperature::Config, envTempConfig )                           \
   H( Vyr::Dir, envTempStatus )                                                   \
   H( Xcvr::Xgc const, xgc )                                                      \
   H( Xcvr::XgcInit const, xgcinit )                                              \
   H( Errdisable::CauseStatus, overheatCauseStatus )                              \
   H( Errdisable::Config const, errDisableConfig )                                \
   H( Interface::EthPhyIntfStatusDir const, ethIntfStatusDir )

class XcvrTempSensorAgentSm : public Vyr::PtrInterface {
 public:
   struct Handles {
#define XTS_DECL( T, n ) Vyr::Ptr< T > n;
      XCVR_TEMP_SENSOR_AGENT_HANDLES( XTS_DECL )
#undef XTS_DECL
      bool operator==( Handles const & ) const = default;
      // The parameters of xcvrTempSensorAgentSmIs, in argument order.
      static Vyr::Signature const & signature() {
#define XTS_SIG( T, n ) Vyr::param< Vyr::Ptr< T > >( #n ),
         static Vyr::Signature const sig = { XCVR_TEMP_SENSOR_AGENT_HANDLES( XTS_SIG ) };
#undef XTS_SIG
         return sig;
      }
      // From reflected arguments already checked against the signature.
      static Handles fromArgs( Vyr::Args const & a ) {
         Handles h;
         std::size_t i = 0;
#define XTS_FROM( T, n ) h.n = a.ptr< T >( i++ );
         XCVR_TEMP_SENSOR_AGENT_HANDLES( XTS_FROM )
#undef XTS_FROM
         return h;
      }
   };
   explicit XcvrTempSensorAgentSm( Handles h ) : handles_( std::move( h ) ) {}
   static Vyr::Ptr< XcvrTempSensorAgentSm > XcvrTempSensorAgentSmIs( Handles h ) {
      return Vyr::make< XcvrTempSensorAgentSm >( std::move( h ) );
   }
   Handles const & handles() const { return handles_; }
   auto inputs() const { return std::tie( handles_ ); }

 private:
   Handles handles_;
};
