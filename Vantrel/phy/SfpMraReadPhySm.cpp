#include "Vantrel/phy/SfpMraReadPhySm.h"

#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

namespace {
using namespace HalAqratePhy;
using State = Xcvr::XcvrBaseTProgramState;
} // namespace

SfpMraReadPhySm::SfpMraReadPhySm( std::string name, Vyr::Ptr< SfpReadPhyConfig const > config,
                                  Vyr::Ptr< SfpReadPhyStatus > status, Vyr::Ptr< Hardware::UbokRequest > smbusRequest )
      : SfpReadPhyBaseSm( std::move( name ), std::move( config ), std::move( status ), std::move( smbusRequest ) ) {
   handleInitialized();
}

SfpMraReadPhySm::~SfpMraReadPhySm() {
   doCleanup();
   vyrMraUbok_.reset();
   transport_ = {};
   mraUbok_ = nullptr;
}

Vyr::Ptr< SfpMraReadPhySm > SfpMraReadPhySm::SfpMraReadPhySmIs( std::string name,
                                                               Vyr::Ptr< SfpReadPhyConfig const > config,
                                                               Vyr::Ptr< SfpReadPhyStatus > status,
                                                               Vyr::Ptr< Hardware::UbokRequest > smbusRequest ) {
   auto m = Vyr::make< SfpMraReadPhySm >( std::move( name ), std::move( config ), std::move( status ),
                                          std::move( smbusRequest ) );
   m->hasNotificationActiveIs( true );
   return m;
}

void SfpMraReadPhySm::handleInitialized() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   mraUbok_ = SfpMraUbok::SfpMraUbokIs();
   vyrMraUbok_ = std::make_unique< SfpAttrReactor< SfpMraReadPhySm > >( mraUbok_.ptr(), this, SfpMraUbok::Attr::status,
                                                                       &SfpMraReadPhySm::handleMraStatus );
   transport_ = sfpMraTransportIs( name(), mraUbok_, smbusRequest(), false, 0.0 );
   initialized_ = true;
}

void SfpMraReadPhySm::hasNotificationActiveIs( bool on ) {
   SfpReadPhyBaseSm::hasNotificationActiveIs( on );
   if ( vyrMraUbok_ ) vyrMraUbok_->hasNotificationActiveIs( on );
   transport_.hasNotificationActiveIs( on );
}

void SfpMraReadPhySm::doCleanup() {
   // The transport drops the exchange in flight.
   if ( mraUbok_ ) mraUbok_->stateIs( SfpMraUbok::State::cancelled );
}

void SfpMraReadPhySm::startOp() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !initialized_ || !readConfig() || readConfig()->requestGen() == readStatus()->requestGenAck() ) return;
   mraUbok_->stateIs( SfpMraUbok::State::cancelled );
   mraUbok_->stateIs( SfpMraUbok::State::opened );
   mraUbok_->addReadOp( AutonegStandardControl1::mmd(), AutonegStandardControl1::addr(), &anStdCtrl1_ );
   mraUbok_->addReadOp( AutonegAdvertisement::mmd(), AutonegAdvertisement::addr(), &anAdv_ );
   mraUbok_->addReadOp( AutonegVendorProvisioning::mmd(), AutonegVendorProvisioning::addr(), &anVendorProv_ );
   mraUbok_->addReadOp( Autoneg10gtControl::mmd(), Autoneg10gtControl::addr(), &an10gtCtrl_ );
   mraUbok_->stateIs( SfpMraUbok::State::started );
}

void SfpMraReadPhySm::handleMraStatus() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   switch ( mraUbok_->status() ) {
    case SfpMraUbok::Status::failed:
      SFP_PHY_DUOLOG( 0, "SfpMraReadPhySm::handleMraStatus: {} read failed, cause:{}", name(),
              toString( mraUbok_->failureCause() ) );
      readDone( Result::failed, mraUbok_->failureCause(), State::notProgrammed );
      break;
    case SfpMraUbok::Status::succeeded: {
      State const s = decodeConfig();
      VTRACE( sfpPhyTrace(), 4, "SfpMraReadPhySm::handleMraStatus {} read success, state: {}", name(), toString( s ) );
      readStatus()->actualPhyStateIs( s );
      readDone( Result::success, Cause::none, s );
      break;
    }
    default: break;
   }
}

Xcvr::XcvrBaseTProgramState SfpMraReadPhySm::decodeConfig() const {
   return decode( anStdCtrl1_, anAdv_, anVendorProv_, an10gtCtrl_, name() );
}

Xcvr::XcvrBaseTProgramState SfpMraReadPhySm::decode( std::uint16_t stdCtrl1, std::uint16_t adv, std::uint16_t vendorProv,
                                                     std::uint16_t tenGtCtrl, std::string const & name ) {
   VTRACE( sfpPhyTrace(), 4, "SfpMraReadPhySm::decodeConfig {} 7.0=0x{:x} 7.10=0x{:x} 7.c400=0x{:x} 7.20=0x{:x}", name,
           unsigned( stdCtrl1 ), unsigned( adv ), unsigned( vendorProv ), unsigned( tenGtCtrl ) );
   AutonegStandardControl1 const c1( stdCtrl1 );
   AutonegAdvertisement const a( adv );
   AutonegVendorProvisioning const v( vendorProv );
   Autoneg10gtControl const g( tenGtCtrl );
   bool a10g = false, a5g = false, a2pt5g = false, a1g = false, a100m = false, forced100m = false;
   unsigned speeds = 0;
   if ( !v.autoDownshift() ) {
      if ( !c1.anEnable() ) {
         forced100m = a.techAbility100TxFull();
         speeds = forced100m ? 1 : 0;
      } else {
         a10g = g.ability10gt();
         a5g = g.ability5gt();
         a2pt5g = g.ability2pt5gt();
         a1g = v.ability1gFull();
         a100m = a.techAbility100TxFull();
         speeds = unsigned( a10g ) + unsigned( a5g ) + unsigned( a2pt5g ) + unsigned( a1g ) + unsigned( a100m );
      }
   }
   State s = State::notProgrammed;
   if ( speeds == 1 ) {
      if ( a10g ) s = State::auto10G;
      else if ( a1g ) s = State::auto1G;
      else if ( a100m ) s = State::auto100M;
      else if ( forced100m ) s = State::forced100M;
   }
   VTRACE( sfpPhyTrace(), 4,
           "SfpMraReadPhySm::decodeConfig {} speeds:{} a-10G:{} a-5G:{} a-2.5G:{} a-1G:{} a-100M:{} 100M:{} Result:{}",
           name, speeds, a10g, a5g, a2pt5g, a1g, a100m, forced100m, toString( s ) );
   return s;
}

} // namespace Moduvar
