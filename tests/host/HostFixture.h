#pragma once
#include "host/Host.h"

#include <gtest/gtest.h>

namespace VantrelTest {

// The real module captures kept in the repository.
inline std::string sffDbDir() { return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db"; }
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
      host_ = std::make_unique< VantrelHost::Host >( std::move( sw ), o );
      std::string err;
      EXPECT_TRUE( host_->start( &err, resetReady ) ) << err;
      return *host_;
   }
   VantrelHost::Host & host() { return *host_; }
   Vyr::PtrInterface & root() { return *host_->rootSm(); }
   void invokeRoot( std::string const & op ) { host_->invoke( root(), op ); }

   std::unique_ptr< VantrelHost::Host > host_;
};

} // namespace VantrelTest
