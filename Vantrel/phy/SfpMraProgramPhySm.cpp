#include "Vantrel/phy/SfpMraProgramPhySm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

namespace {
using namespace HalAqratePhy;
using State = Xcvr::XcvrBaseTProgramState;
} // namespace

std::array< std::uint16_t, 5 > SfpMraProgramPhySm::programValues( State target ) {
   switch ( target ) {
    case State::auto100M:
    case State::forced100M: return { 0x0000, 0x0101, 0x0001, 0x0040, 0x1200 };
    case State::auto1G: return { 0x0000, 0x8001, 0x0001, 0x8040, 0x1200 };
    case State::auto10G: return { 0x2000, 0x9001, 0x1001, 0x0040, 0x3200 };
    default: return { 0x0000, 0x0001, 0x0000, 0x0000, 0x1200 };
   }
}

SfpMraProgramPhySm::SfpMraProgramPhySm( std::string name, Vyr::Ptr< SfpProgramPhyConfig const > config,
                                        Vyr::Ptr< SfpProgramPhyStatus > status,
                                        Vyr::Ptr< Hardware::UbokRequest > smbusRequest )
      : SfpProgramPhyBaseSm( std::move( name ), std::move( config ), std::move( status ), std::move( smbusRequest ) ) {
   handleInitialized();
}

SfpMraProgramPhySm::~SfpMraProgramPhySm() {
   doCleanup();
   vyrMraUbok_.reset();
   transport_ = {};
   mraUbok_ = nullptr;
}

Vyr::Ptr< SfpMraProgramPhySm > SfpMraProgramPhySm::SfpMraProgramPhySmIs(
   std::string name, Vyr::Ptr< SfpProgramPhyConfig const > config, Vyr::Ptr< SfpProgramPhyStatus > status,
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest ) {
   auto m = Vyr::make< SfpMraProgramPhySm >( std::move( name ), std::move( config ), std::move( status ),
                                             std::move( smbusRequest ) );
   m->hasNotificationActiveIs( true );
   return m;
}

void SfpMraProgramPhySm::handleInitialized() {
   mraUbok_ = SfpMraUbok::SfpMraUbokIs();
   vyrMraUbok_ = std::make_unique< SfpAttrReactor< SfpMraProgramPhySm > >(
      mraUbok_.ptr(), this, SfpMraUbok::Attr::status, &SfpMraProgramPhySm::handleMraStatus );
   transport_ = sfpMraTransportIs( name(), mraUbok_, smbusRequest(), false, 0.0 );
   initialized_ = true;
}

void SfpMraProgramPhySm::hasNotificationActiveIs( bool on ) {
   SfpProgramPhyBaseSm::hasNotificationActiveIs( on );
   if ( vyrMraUbok_ ) vyrMraUbok_->hasNotificationActiveIs( on );
   transport_.hasNotificationActiveIs( on );
}

void SfpMraProgramPhySm::doCleanup() {
   if ( mraUbok_ ) mraUbok_->stateIs( SfpMraUbok::State::cancelled );
}

void SfpMraProgramPhySm::startProgram( State target ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !initialized_ ) return;
   VANTREL_ASSERT( target != State::notProgrammed, "target != Xcvr::notProgrammed()" );
   auto const v = programValues( target );
   VTRACE( sfpPhyTrace(), 4,
           "SfpMraProgramPhySm::startProgram {} target PHY state: {} 7.0=0x{:x} 7.10=0x{:x} 7.20=0x{:x} "
           "7.c400=0x{:x} 7.0=0x{:x}",
           name(), unsigned( target ), v[ 0 ], v[ 1 ], v[ 2 ], v[ 3 ], v[ 4 ] );
   if ( !programConfig() || programConfig()->requestGen() == programStatus()->requestGenAck() ) return;
   mraUbok_->stateIs( SfpMraUbok::State::cancelled );
   mraUbok_->stateIs( SfpMraUbok::State::opened );
   mraUbok_->addWriteOp( AutonegStandardControl1::mmd(), AutonegStandardControl1::addr(), v[ 0 ] );
   mraUbok_->addWriteOp( AutonegAdvertisement::mmd(), AutonegAdvertisement::addr(), v[ 1 ] );
   mraUbok_->addWriteOp( Autoneg10gtControl::mmd(), Autoneg10gtControl::addr(), v[ 2 ] );
   mraUbok_->addWriteOp( AutonegVendorProvisioning::mmd(), AutonegVendorProvisioning::addr(), v[ 3 ] );
   mraUbok_->addWriteOp( AutonegStandardControl1::mmd(), AutonegStandardControl1::addr(), v[ 4 ] );
   mraUbok_->stateIs( SfpMraUbok::State::started );
}

void SfpMraProgramPhySm::handleMraStatus() {
   switch ( mraUbok_->status() ) {
    case SfpMraUbok::Status::failed:
      SFP_PHY_DUOLOG( 0, "SfpMraProgramPhySm::handleMraStatus: {} program failed, cause:{}", name(),
              toString( mraUbok_->failureCause() ) );
      opDone( Result::failed, mraUbok_->failureCause() );
      break;
    case SfpMraUbok::Status::succeeded: opDone( Result::success, Cause::none ); break;
    default: break;
   }
}

} // namespace Moduvar
