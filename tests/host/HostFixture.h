#pragma once
#include "host/Host.h"
#include "host/ImageFiles.h"
#include "sim/SmbusAccelerator.h"
#include "tests/host/SffDbIndex.h"

#include <gtest/gtest.h>

namespace Moduvar {
class ModuvarAgentSm;
class OsfpCtrlSm;
} // namespace Moduvar

namespace VantrelTest {

// A real module capture by its file name.
inline std::string moduleImage( std::string const & file ) {
   return sffDbDir() + "/" + file;
}

inline VantrelHost::SlotDesc slot( std::string name, VantrelHost::SlotKind kind,
                                   std::string image = {} ) {
   VantrelHost::SlotDesc s;
   s.name = std::move( name );
   s.kind = kind;
   if ( !image.empty() ) s.module = VantrelHost::ModuleDesc{ moduleImage( image ) };
   return s;
}

// A switch with one empty cage of every kind that has a controller slot.
inline VantrelHost::SwitchDesc emptyCages() {
   using K = VantrelHost::SlotKind;
   VantrelHost::SwitchDesc sw;
   sw.name = "empty";
   int i = 1;
   for ( K k : { K::sfp, K::qsfp, K::mbo, K::cfp2, K::osfp, K::qsfpDd, K::qsfpCmis, K::dsfp,
                 K::sfpDd, K::rj45 } ) {
      sw.slots.push_back( slot( "Ethernet" + std::to_string( i++ ), k ) );
   }
   return sw;
}

// The empty cages, with modules in the SFP, QSFP and CMIS ones (a coherent
// one among them, and both CMIS captures).
inline VantrelHost::SwitchDesc busySwitch() {
   auto sw = emptyCages();
   auto put = [ &sw ]( std::size_t i, std::string const & img, unsigned lanes ) {
      sw.slots[ i ].module = VantrelHost::ModuleDesc{ img };
      sw.slots[ i ].lanes = lanes;
      sw.slots[ i ].maxPowerW = 20;
   };
   put( 0, moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ), 1 );
   put( 1, moduleImage( "05-oem-qsfp-40g-sr4.hex" ), 4 );
   put( 4, exampleImage( "osfp-800g-2xdr4.hex" ), 8 );
   put( 5, exampleImage( "400zr-coherent.hex" ), 8 );
   put( 6, moduleImage( "54-innolight-t-dp4cnh-n00.hex" ), 8 );
   put( 7, exampleImage( "qsfpdd-400g-cr8-2m.hex" ), 8 );
   return sw;
}

// Runs a host and clears the process-wide log and trace state around it.
class HostTest : public ::testing::Test {
 protected:
   void SetUp() override {
      Vyr::LogSink::instance().clear();
      Vyr::TraceSink::instance().clearCaptured();
   }
   void TearDown() override {
      host_.reset();
      Vyr::TraceSink::instance().clearLevels();
      Vyr::TraceSink::instance().capture( false );
   }
   VantrelHost::Host & start( VantrelHost::SwitchDesc sw, VantrelHost::HostOptions o = {},
                              bool resetReady = true ) {
      // The host before goes first: event loops end in the reverse order of
      // their making, or the current loop would be left pointing at a freed one.
      host_.reset();
      std::vector< std::string > tunable;
      for ( auto const & s : sw.slots ) {
         // The 400ZR image and the tests' variants of it (zr-*.hex).
         auto const file = s.module ? s.module->image.substr( s.module->image.find_last_of( '/' ) + 1 ) : std::string();
         if ( file.find( "zr" ) != std::string::npos ) tunable.push_back( s.name );
      }
      host_ = std::make_unique< VantrelHost::Host >( std::move( sw ), o );
      std::string err;
      EXPECT_TRUE( host_->start( &err, resetReady ) ) << err;
      // A tunable 400ZR is given a frequency it can tune to (193.1 THz) on
      // its first interface before its EEPROM is read: without one its
      // configuration ends at the frequency tuning with the transmitters off
      // and the interface error-disabled, as on a line that names no channel.
      if ( tuneLasers_ && host_->xgc() ) {
         for ( auto const & name : tunable ) host_->xgc()->tuningConfigIs( name + "/1" )->frequencyIs( 193100000 );
      }
      return *host_;
   }
   bool tuneLasers_ = true;
   VantrelHost::Host & host() { return *host_; }
   Vyr::PtrInterface & root() { return *host_->rootSm(); }
   // The agent's root and a CMIS slot's controller, for the tests that reach
   // into the agent: tests/host/AgentRoot.h defines them, with the root's
   // header, which the other tests need not compile.
   inline Moduvar::ModuvarAgentSm & agentRoot();
   inline Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl( std::string const & slot = "Ethernet1" );
   // A CMIS slot's published status, the first accelerator.
   Vyr::Ptr< Xcvr::CmisStatus > status( std::string const & slot = "Ethernet1" ) {
      return Vyr::ptrCast< Xcvr::CmisStatus >( host_->xcvrStatusDir()->entityPtr( slot ) );
   }
   Sim::SmbusAccelerator & accel() { return *host_->accelerators().begin()->second; }
   void invokeRoot( std::string const & op ) { host_->invoke( root(), op ); }

   std::unique_ptr< VantrelHost::Host > host_;
};

} // namespace VantrelTest
