#pragma once
// The platform's CFP2-DCO controller, as a small stand-in: it is made with
// the slot's objects, restarted, and reports its control state (3: the
// module is up) and each DOM update with the module's bad-checksum count.
// restart() takes it to state 3 at once (marking the status initialised for
// CFP2-DCO and warm); domUpdateIs() reports an update.
#include "Hardware/Mdio.h"
#include "Hardware/Moduvar.h"
#include "Hardware/Phy.h"
#include "Interface/Interface.h"
#include "Lodestore/Lodestore.h"
#include "Phy/Coherent.h"
#include "Errdisable/Errdisable.h"
#include "Xcvr/Xcvr.h"

namespace Moduvar {

namespace Cfp2DcoCtrlState {
VYR_ENUM( CtrlState, std::uint8_t, init = 0, resetting = 1, booting = 2, ready = 3, faulty = 4 )
}

struct Cfp2DcoCtrlSmArgs {
   std::string name;
   Vyr::Ptr< Lodestore::EntityManager > entityManager;
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerConfig > configRt;
   Vyr::Ptr< MdioBokImpl::BokImpl > bokImpl;
   Vyr::Ptr< Xcvr::Cfp2NewStatus > xcvrStatus;
   Vyr::Ptr< Xcvr::Cfp2Config const > xcvrConfig;
   Vyr::Ptr< Xcvr::Xgc const > xgc;
   Vyr::Ptr< Hardware::Phy::PhyCliConfigDir const > phyCliConfigDir;
   Vyr::Ptr< Phy::Coherent::PhyCoherentStatusDir > phyCoherentStatusDir;
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethIntfConfigDir;
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > ethIntfStatusDir;
   Vyr::Ptr< Errdisable::CauseStatus > causeStatus;
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > perfMonSmConfigDir;
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > perfMonSmStatusDir;
   bool warm = false;
   bool operator==( Cfp2DcoCtrlSmArgs const & ) const = default;
};

#define CFP2_DCO_CTRL_SM_FIELDS( A, P, C, E, O )                                  \
   A( Cfp2DcoCtrlState::CtrlState, ctrlState, Cfp2DcoCtrlState::CtrlState::init ) \
   A( std::uint32_t, domUpdates, 0 )                                              \
   A( std::uint32_t, restarts, 0 )                                                \
   A( std::uint32_t, badEepromChecksumEvents, 0 )                                 \
   A( double, lastBadEepromChecksumEvent, 0.0 )
class Cfp2DcoCtrlSm : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit Cfp2DcoCtrlSm( Cfp2DcoCtrlSmArgs a ) : Vyr::Entity( a.name ), args_( std::move( a ) ) {}
   VYR_FIELDS( CFP2_DCO_CTRL_SM_FIELDS )
   static Vyr::Ptr< Cfp2DcoCtrlSm > Cfp2DcoCtrlSmIs( Cfp2DcoCtrlSmArgs a ) {
      return Vyr::make< Cfp2DcoCtrlSm >( std::move( a ) );
   }
   Cfp2DcoCtrlSmArgs const & args() const { return args_; }
   void restart() {
      restartsInc();
      ctrlStateIs( Cfp2DcoCtrlState::CtrlState::ready );
      // Up: the module is initialised for CFP2-DCO operation and its slot
      // counts as warm, as a real controller marks it once the module runs.
      if ( args_.xcvrStatus ) {
         args_.xcvrStatus->cfp2DcoInitializedIs( true );
         args_.xcvrStatus->warmIs( true );
      }
   }
   void domUpdateIs() { domUpdatesInc(); }

 private:
   Cfp2DcoCtrlSmArgs args_;
};

} // namespace Moduvar
