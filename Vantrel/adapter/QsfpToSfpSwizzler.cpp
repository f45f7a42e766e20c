#include "Vantrel/adapter/QsfpToSfpSwizzler.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "QsfpToSfpSwizzler" );
} // namespace

// ---------------------------------------------------------------- converter

class QsfpToSfpHardwareConverter::QsfpStatusReactor
      : public Vantrel::AgentReactor< QsfpToSfpHardwareConverter, Hardware::Moduvar::QsfpPlusControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::modAbs || attr == Attr::rxLos || attr == Attr::txFault || attr == Attr::powerGood ||
           attr == Attr::lowPowerStatus || attr == Attr::intL ) {
         owner()->handleQsfpStatus();
      }
   }
};

class QsfpToSfpHardwareConverter::SfpConfigReactor
      : public Vantrel::AgentReactor< QsfpToSfpHardwareConverter, Hardware::Moduvar::SfpPlusControllerConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::txDisable || attr == Attr::as0 || attr == Attr::as1 ) owner()->handleSfpConfig();
   }
};

QsfpToSfpHardwareConverter::QsfpToSfpHardwareConverter(
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > qsfpStatus,
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > qsfpConfigRt,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus > sfpStatus,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > sfpConfigRt, bool txDisableCarried )
      : qsfpStatus_( std::move( qsfpStatus ) ), qsfpConfigRt_( std::move( qsfpConfigRt ) ),
        sfpStatus_( std::move( sfpStatus ) ), sfpConfigRt_( std::move( sfpConfigRt ) ),
        txDisableCarried_( txDisableCarried ) {
   // The nested pins start as the cage holds them: a take-over after a
   // hitless restart leaves a disabled transmitter disabled until the SFP
   // controller decides.
   if ( txDisableCarried_ && qsfpConfigRt_ && sfpConfigRt_ ) sfpConfigRt_->txDisableIs( qsfpConfigRt_->lpMode() );
   handleQsfpStatus();
   if ( qsfpStatus_ ) vyrQsfpStatus_ = std::make_unique< QsfpStatusReactor >( qsfpStatus_, this );
   if ( sfpConfigRt_ ) vyrSfpConfig_ = std::make_unique< SfpConfigReactor >( sfpConfigRt_, this );
}

QsfpToSfpHardwareConverter::~QsfpToSfpHardwareConverter() {
   if ( vyrQsfpStatus_ ) vyrQsfpStatus_->ownerIs( nullptr );
   if ( vyrSfpConfig_ ) vyrSfpConfig_->ownerIs( nullptr );
}

void QsfpToSfpHardwareConverter::hasNotificationActiveIs( bool on ) {
   if ( vyrQsfpStatus_ ) vyrQsfpStatus_->hasNotificationActiveIs( on );
   if ( vyrSfpConfig_ ) vyrSfpConfig_->hasNotificationActiveIs( on );
}

void QsfpToSfpHardwareConverter::handleQsfpStatus() {
   if ( !qsfpStatus_ || !sfpStatus_ ) return;
   auto const & q = *qsfpStatus_;
   auto & s = *sfpStatus_;
   // The transmitter's pin as the cage applies it (LPMode), before presence,
   // so a module that appears finds it settled.
   s.txDisableIs( txDisableCarried_ && q.lowPowerStatus() );
   s.powerGoodIs( q.powerGood() );
   s.intLIs( q.intL() );
   s.rxLosIs( q.rxLos() );
   s.txFaultIs( q.txFault() );
   s.modAbsIs( q.modAbs() );
}

void QsfpToSfpHardwareConverter::handleSfpConfig() {
   if ( !sfpConfigRt_ || !qsfpConfigRt_ ) return;
   if ( txDisableCarried_ ) qsfpConfigRt_->lpModeIs( sfpConfigRt_->txDisable() );
}

// ---------------------------------------------------------------- adapter manager

QsfpToSfpSwizzler::QsfpToSfpSwizzler( QsfpToSfpSwizzlerHandles h ) : h_( std::move( h ) ) {
   qsa28_ = h_.qsfpXcvrStatus && h_.qsfpXcvrStatus->qsa28();
   // The SFP's one lane is the cage's first: the nested configuration names
   // its interface, as an SFP slot's names its own.
   if ( h_.sfpXcvrConfig ) h_.sfpXcvrConfig->intfNameIs( 0, laneZeroIntf() );
   sfpHwStatus_ = Vyr::make< Hardware::Moduvar::SfpPlusControllerStatus >( h_.name );
   sfpHwConfig_ = Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( h_.name );
   converter_ = std::make_unique< QsfpToSfpHardwareConverter >( h_.qsfpHwStatus, h_.qsfpHwConfig, sfpHwStatus_,
                                                                sfpHwConfig_, !qsa28_ );
   VTRACE( tr, 1, "{} QSFP-to-SFP adapter manager (qsa28: {}, hitless: {})", name(), qsa28_, h_.relluRestart );
   sfpPlusCtrlSmIs();
}

QsfpToSfpSwizzler::~QsfpToSfpSwizzler() {
   sfpPlusCtrlSmDel();
   converter_.reset();
}

Vyr::Ptr< QsfpToSfpSwizzler > QsfpToSfpSwizzler::QsfpToSfpSwizzlerIs( QsfpToSfpSwizzlerHandles h ) {
   auto s = Vyr::make< QsfpToSfpSwizzler >( std::move( h ) );
   s->hasNotificationActiveIs( true );
   return s;
}

void QsfpToSfpSwizzler::hasNotificationActiveIs( bool on ) {
   PtrInterface::hasNotificationActiveIs( on );
   if ( converter_ ) converter_->hasNotificationActiveIs( on );
   if ( sfpPlusCtrlSm_ ) sfpPlusCtrlSm_->hasNotificationActiveIs( on );
}

std::string QsfpToSfpSwizzler::laneZeroIntf() const {
   return h_.qsfpXcvrConfig ? h_.qsfpXcvrConfig->intfName( 0 ).value_or( std::string() ) : std::string();
}

Vyr::Ptr< SfpPlusCtrlSm > QsfpToSfpSwizzler::sfpPlusCtrlSmIs() {
   if ( sfpPlusCtrlSm_ ) return sfpPlusCtrlSm_;
   SfpPlusCtrlSmHandles s;
   s.status = sfpHwStatus_;
   s.configRt = sfpHwConfig_;
   s.smbusRequest = h_.smbusRequest;
   s.clock = h_.clock;
   s.xcvrStatus = h_.sfpXcvrStatus;
   s.xcvrConfig = h_.sfpXcvrConfig;
   s.xgc = h_.xgc;
   s.relluReboot = h_.relluRestart;
   s.swizzled = true;
   s.qsa28 = qsa28_;
   s.xcvrPowerUnsupportedCause = h_.xcvrPowerUnsupportedCause;
   s.adapterStatus = h_.adapterStatus;
   s.slotType = Xcvr::XcvrType::sfpPlus;
   s.smbusUbokDesc = h_.smbusUbokDesc;
   // The SFP's one lane is the cage's first: its interface is the SFP's.
   std::string const intf = laneZeroIntf();
   if ( !intf.empty() ) {
      if ( h_.ethIntfConfigDir ) {
         s.ethIntfConfig = Vyr::ptrCast< Interface::EthPhyIntfConfig const >( h_.ethIntfConfigDir->entityPtr( intf ) );
      }
      if ( h_.ethIntfStatusDir ) {
         s.ethIntfStatus = Vyr::ptrCast< Interface::EthPhyIntfStatus const >( h_.ethIntfStatusDir->entityPtr( intf ) );
      }
      if ( h_.intfXcvrStatusDir ) {
         s.ethIntfXcvrStatus = Vyr::ptrCast< Interface::EthIntfXcvrStatus >( h_.intfXcvrStatusDir->entityPtr( intf ) );
      }
   }
   s.capabilitiesDir = h_.capabilitiesDir;
   s.phyAutonegStatusDir = h_.phyAutonegStatusDir;
   s.xcvrEthPhyIntfSeqStatusCbDir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( !s.xcvrStatus ) {
      VTRACE( tr, 0, "{} has no nested SFP status; no SFP controller", name() );
      return {};
   }
   sfpPlusCtrlSm_ = SfpPlusCtrlSm::SfpPlusCtrlSmIs( std::move( s ) );
   return sfpPlusCtrlSm_;
}

void QsfpToSfpSwizzler::sfpPlusCtrlSmDel() {
   if ( !sfpPlusCtrlSm_ ) return;
   // Released now, while the QSFP controller stands aside: its teardown
   // abandons what it had on the shared request.
   auto sm = std::move( sfpPlusCtrlSm_ );
   sm->hasNotificationActiveIs( false );
   sm = {};
}

} // namespace Moduvar
