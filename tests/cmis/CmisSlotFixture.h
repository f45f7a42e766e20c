#pragma once
// What the CMIS controller tests share: the "ModuvarSm" trace captured while
// a test runs, and the shared record of slot "Ethernet1" as the agent builds
// it (parameter record, ready configuration, lane configuration held back,
// present transceiver status, pins, error status) on the test's bus, with
// the controller started on it.
#include "QuietMonitor.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace CmisTest {

class CmisSlotFixture : public ::testing::Test {
 protected:
   // Bus transactions are counted here: the idle machine polls nothing.
   VantrelTest::QuietMonitor quietMonitor_;
   explicit CmisSlotFixture( int traceLevel = 7 ) : traceLevel_( traceLevel ) {}

   void SetUp() override {
      auto & sink = Vyr::TraceSink::instance();
      sink.levelIs( "ModuvarSm", traceLevel_ );
      sink.capture( true );
      sink.clearCaptured();
   }
   void TearDown() override {
      ctrl = nullptr;
      Vyr::TraceSink::instance().capture( false );
      Vyr::TraceSink::instance().clearLevels();
   }

   void buildSlotRecord( Vyr::Ptr< Hardware::UbokAccess > const & bus ) {
      param = Vyr::make< Xcvr::CmisControllerParam >( "param" );
      config = Vyr::make< Xcvr::CmisConfig >( "Ethernet1" );
      config->paramIs( param );
      config->readyIs( true );
      config->intfNameIs( 0, "Ethernet1/1" );
      lanes = Vyr::make< Xcvr::XcvrLaneConfigDir >( "Ethernet1" );
      // The lane configuration is held back: the tests run the scheduler by
      // hand rather than through the start-up's first transition.
      lanes->xcvrLaneConfigReadyIs( false );
      xcvrStatus = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
      xcvrStatus->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
      errorStatus = Vyr::make< Xcvr::CmisErrorStatus >( "Ethernet1" );
      ocsd = Moduvar::OsfpCommonSmData::OsfpCommonSmDataIs( "Ethernet1" );
      ocsd->statusIs( Vyr::make< Moduvar::CmisHwAgnosticControllerStatus >( "Ethernet1" ) );
      ocsd->status()->modulePresentIs( true );
      ocsd->configRtIs( Vyr::make< Moduvar::CmisHwAgnosticControllerConfig >( "Ethernet1" ) );
      ocsd->xcvrStatusIs( xcvrStatus );
      ocsd->xcvrConfigIs( config );
      ocsd->xcvrLaneConfigDirIs( lanes );
      ocsd->xgcIs( Vyr::make< Xcvr::Xgc >( "xgc" ) );
      ocsd->smbusUbokIs( bus );
      ocsd->cmisErrorStatusIs( errorStatus );
   }

   // The controller on the record, with the start-up's cold or warm choice
   // forgotten and a fresh write shadow.
   Moduvar::OsfpCtrlSm & startController() {
      ctrl = Moduvar::OsfpCtrlSm::OsfpCtrlSmIs( ocsd );
      ctrl->initializeOperQueue();
      ctrl->writeShadowIs();
      return *ctrl;
   }

   static std::size_t traced( std::string const & text ) {
      auto const & c = Vyr::TraceSink::instance().captured();
      return std::count_if( c.begin(), c.end(),
                            [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   }

 public:
   Vyr::EventLoop loop;
   Vyr::Ptr< Xcvr::CmisControllerParam > param;
   Vyr::Ptr< Xcvr::CmisConfig > config;
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > lanes;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus;
   Vyr::Ptr< Xcvr::CmisErrorStatus > errorStatus;
   Vyr::Ptr< Moduvar::OsfpCommonSmData > ocsd;
   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl;

 private:
   int traceLevel_;
};

} // namespace CmisTest
