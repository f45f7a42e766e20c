#pragma once
// The platform's CFP2-DCO controller, as a small stand-in: it is made with
// the slot's objects, restarted, and reports its control state (3: the
// module is up) and each DOM update with the module's bad-checksum count.
//
//  - restart() takes it to state 2 (booting) and starts its own work on the
//    module over the slot's MDIO access implementation (its own request,
//    not the CFP2 controller's): the NVR table 0x8080, published to the
//    transceiver status (its checksum counts like the controller's tables;
//    a bad one is counted in badEepromChecksumEvents). Once that table is
//    read the module is initialised for CFP2-DCO operation: the status's
//    CFP2-DCO part (cfp2DcoNewStatus) holds the table as read
//    (cfp2DcoEepromContents), cfp2DcoInitialized is set, the module is
//    warm, and the controller in state 3. Only then
//    is the module up: a module that does not answer never gets there.
//  - From then on every monitorPeriod it reads the volatile tables 0xB000
//    (module state, FAWS summaries) and 0xB180 (lane fault and status),
//    publishes them and reports a DOM update (domUpdates).
//  - A failed transfer is counted (mdioFailures) and the step tried again at
//    the next period; after failureBudget failures in a row the controller
//    gives the module up: state 4 (faulty), the CFP2-DCO part of the status
//    deleted and cfp2DcoInitialized cleared (the module is no longer run), warm (nothing more to wait for), no further
//    transfer until the next restart.
//  - A restart of a controller that is up changes nothing; one of a faulty
//    controller boots it again. domUpdateIs() reports an update by hand.
// Without an event loop, an access implementation or a transceiver status
// it has no module to run: state 4 at once.
#include "Hardware/Mdio.h"
#include "Hardware/Moduvar.h"
#include "Hardware/Phy.h"
#include "Interface/Interface.h"
#include "Lodestore/Lodestore.h"
#include "Phy/Coherent.h"
#include "Errdisable/Errdisable.h"
#include "Vyr/Clock.h"
#include "Xcvr/Cfp2.h"
#include "Xcvr/Xcvr.h"

#include <memory>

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
   A( double, lastBadEepromChecksumEvent, 0.0 )                                   \
   A( std::uint32_t, mdioFailures, 0 )                                            \
   A( std::uint32_t, consecutiveFailures, 0 )
class Cfp2DcoCtrlSm : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   static constexpr Vyr::Seconds monitorPeriod = 1.0;
   static constexpr std::uint8_t mmd = 1;
   static constexpr std::uint32_t failureBudget = 3;
   explicit Cfp2DcoCtrlSm( Cfp2DcoCtrlSmArgs a );
   ~Cfp2DcoCtrlSm() override;
   VYR_FIELDS( CFP2_DCO_CTRL_SM_FIELDS )
   static Vyr::Ptr< Cfp2DcoCtrlSm > Cfp2DcoCtrlSmIs( Cfp2DcoCtrlSmArgs a ) {
      return Vyr::make< Cfp2DcoCtrlSm >( std::move( a ) );
   }
   Cfp2DcoCtrlSmArgs const & args() const { return args_; }
   void restart();
   void domUpdateIs() { domUpdatesInc(); }
   void hasNotificationActiveIs( bool on ) override;

 private:
   // What the request in flight reads (idle: none).
   enum class Step { idle, table8080, tableB000, tableB180 };
   class RequestReactor;
   void read( Step s, std::uint16_t table );
   void handleRequest();
   void handleTimeout();
   void cancel();
   void giveUp();
   Cfp2DcoCtrlSmArgs args_;
   Vyr::Ptr< Hardware::UbokRequest > request_;
   std::unique_ptr< RequestReactor > vyrRequest_;
   std::unique_ptr< Vyr::ClockReactor< Cfp2DcoCtrlSm > > vyrClock_;
   Step step_ = Step::idle;
   bool initialised_ = false;
};

} // namespace Moduvar
