#pragma once
// An SFP module behind a QSFP-to-SFP adapter in a QSFP cage, as the adapter
// tests start it: the nested SFP controller the adapter manager runs, the
// adapter and the SFP in it, and what the 10GBASE-SR capture they mostly use
// is published as once identified.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "sim/QsfpToSfpAdapter.h"
#include "sim/SlotHardware.h"

#include <gtest/gtest.h>

#include <string>

namespace VantrelTest {

inline std::string const sr10g = "37-finisar-corp-ftlx8571d3bcl.hex";

class QsfpAdapterSfp : public QsfpSlotTest {
 protected:
   VantrelHost::Host & startWith( std::string const & image, std::string const & adapter ) {
      return startWithPath( image.empty() ? image : moduleImage( image ), adapter );
   }
   // The same with the image's own path.
   VantrelHost::Host & startWithPath( std::string const & path, std::string const & adapter ) {
      auto s = qsfpSlot( {} );
      if ( !path.empty() ) s.module = VantrelHost::ModuleDesc{ path, adapter };
      return startSlot( s, "qsa" );
   }
   Vyr::Ptr< Moduvar::SfpPlusCtrlSm > nested() {
      auto q = qsfp();
      if ( !q || !q->qsfpToSfpSwizzler() ) return {};
      return q->qsfpToSfpSwizzler()->sfpPlusCtrlSm();
   }
   Moduvar::SfpCtrlState nestedState() { return nested() ? nested()->ctrlState() : Moduvar::SfpCtrlState::init; }
   Vyr::Ptr< Sim::QsfpToSfpAdapter > adapter() {
      return Vyr::ptrCast< Sim::QsfpToSfpAdapter >( host().slotHardware( "Ethernet1" )->module() );
   }
   Vyr::Ptr< Sim::SfpModule > sfpModule() {
      auto a = adapter();
      return a ? Vyr::ptrCast< Sim::SfpModule >( a->sfp() ) : Vyr::Ptr< Sim::SfpModule >();
   }
   void expectIdentified( Xcvr::SfpNewStatus const & st ) {
      EXPECT_EQ( st.presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( st.vendorInfo().vendorName, "FINISAR CORP.   " );
      EXPECT_EQ( st.vendorInfo().vendorPn, "FTLX8571D3BCL   " );
      EXPECT_EQ( st.vendorInfo().vendorSn, "MT81TEX         " );
      EXPECT_EQ( st.mediaType(), "10GBASE-SR" );
   }
};

} // namespace VantrelTest
