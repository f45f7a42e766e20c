#pragma once
// The status proxy of a mid-board module configured under two transceiver
// names: it copies the twelve attributes that describe the module as a whole
// from the status the controller publishes (proxyStatus) into the status of
// every other name it holds, at once when the source is set and then one
// attribute at a time as the source changes. No timers, no hardware access.
#include "Vantrel/core/AgentReactor.h"
#include "Xcvr/Xcvr.h"

#include <map>
#include <memory>

namespace Moduvar {

class ProxyXcvrSm : public Vyr::PtrInterface {
 public:
   explicit ProxyXcvrSm( std::string const & proxyName );
   ~ProxyXcvrSm() override;
   static Vyr::Ptr< ProxyXcvrSm > ProxyXcvrSmIs( std::string const & proxyName );

   std::string const & proxyName() const { return proxyName_; }
   Vyr::Ptr< Xcvr::MboConfig const > const & proxyConfig() const { return proxyConfig_; }
   void proxyConfigIs( Vyr::Ptr< Xcvr::MboConfig const > const & c ) { proxyConfig_ = c; }
   Vyr::Ptr< Xcvr::MboNewStatus > const & proxyStatus() const { return proxyStatus_; }
   // Watches the status; a new, non-null one is copied to every target at once.
   void proxyStatusIs( Vyr::Ptr< Xcvr::MboNewStatus > const & s );
   Vyr::Ptr< Xcvr::MboNewStatus > proxyStatusDel();

   std::map< std::string, Vyr::Ptr< Xcvr::MboNewStatus > > const & xcvrStatus() const { return xcvrStatus_; }
   std::map< std::string, Vyr::Ptr< Xcvr::MboConfig const > > const & xcvrConfig() const { return xcvrConfig_; }
   // A null status or configuration is refused (std::invalid_argument).
   void xcvrStatusIs( Vyr::Ptr< Xcvr::MboNewStatus > const & s );
   void xcvrStatusDel( std::string const & name ) { xcvrStatus_.erase( name ); }
   void xcvrStatusDelAll() { xcvrStatus_.clear(); }
   void xcvrConfigIs( Vyr::Ptr< Xcvr::MboConfig const > const & c );
   void xcvrConfigDel( std::string const & name ) { xcvrConfig_.erase( name ); }
   void xcvrConfigDelAll() { xcvrConfig_.clear(); }

   void handlePresenceChange();
   void handleGenerationIdChange();
   void handleIdEepromValidChange();
   void handleInterruptCountValidChange();
   void handleResetCountValidChange();
   void handleEventStatsValidChange();
   void handleLastDomUpdateTimeChange();
   void handleXcvrStatsChange();
   void handleXcvrMgrCapabilitesChange();
   void handleXcvrTuningParamCapabilitiesChange();
   void handlePageContentsChange();
   void handleWarm();

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

 private:
   class VyrProxyStatus;
   // Runs f( target ) for every member other than the source.
   template< class F >
   void forEachTarget( F && f );
   void copyAll();

   std::string proxyName_;
   Vyr::Ptr< Xcvr::MboConfig const > proxyConfig_;
   Vyr::Ptr< Xcvr::MboNewStatus > proxyStatus_;
   std::map< std::string, Vyr::Ptr< Xcvr::MboConfig const > > xcvrConfig_;
   std::map< std::string, Vyr::Ptr< Xcvr::MboNewStatus > > xcvrStatus_;
   std::unique_ptr< VyrProxyStatus > vyrProxyStatus_;
};

} // namespace Moduvar
