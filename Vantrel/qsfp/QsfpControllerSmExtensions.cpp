// The QSFP controller's two extension machines: the extra reset after a good
// signal (QsfpResetCtrlSm) and the transmitter-disable extension of every
// byte-86 write (QsfpTxDisableCtrlSm), and the hooks through which the
// controller uses them.
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/qsfp/QsfpResetCtrlSm.h"
#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "ModuvarSm" );
using S = QsfpCtrlState;
} // namespace

Vyr::Ptr< QsfpResetCtrlSm > QsfpPlusCtrlSm::qsfpResetCtrlSmIs() {
   auto const & n = name();
   if ( qsfpResetCtrlSm_ && qsfpResetCtrlSm_->name() == n && qsfpResetCtrlSm_->parentSm() == this ) {
      return qsfpResetCtrlSm_;
   }
   auto old = std::exchange( qsfpResetCtrlSm_, QsfpResetCtrlSm::QsfpResetCtrlSmIs( n, this, h_.status, h_.xcvrStatus ) );
   if ( old ) old->hasNotificationActiveIs( false );
   return qsfpResetCtrlSm_;
}

Vyr::Ptr< QsfpResetCtrlSm > QsfpPlusCtrlSm::qsfpResetCtrlSmDel() {
   auto m = std::exchange( qsfpResetCtrlSm_, nullptr );
   if ( m ) m->hasNotificationActiveIs( false );
   return m;
}

Vyr::Ptr< QsfpTxDisableCtrlSm > QsfpPlusCtrlSm::qsfpTxDisableCtrlSmIs() {
   auto const & n = name();
   if ( qsfpTxDisableCtrlSm_ && qsfpTxDisableCtrlSm_->name() == n && qsfpTxDisableCtrlSm_->parentSm() == this ) {
      return qsfpTxDisableCtrlSm_;
   }
   auto old = std::exchange( qsfpTxDisableCtrlSm_, QsfpTxDisableCtrlSm::QsfpTxDisableCtrlSmIs( n, this ) );
   if ( old ) old->hasNotificationActiveIs( false );
   return qsfpTxDisableCtrlSm_;
}

Vyr::Ptr< QsfpTxDisableCtrlSm > QsfpPlusCtrlSm::qsfpTxDisableCtrlSmDel() {
   auto m = std::exchange( qsfpTxDisableCtrlSm_, nullptr );
   if ( m ) m->hasNotificationActiveIs( false );
   return m;
}

void QsfpPlusCtrlSm::doMaybeQsfpTxDisableExtensionRemove() {
   if ( qsfpTxDisableCtrlSm_ && ctrlState() == S::doWriteEnableExtension ) {
      // Hand back the parked state first: with the write still on the bus its
      // completion then arrives there; with the write done (settling) it is
      // handled there now.
      auto m = qsfpTxDisableCtrlSm_;
      if ( m->substate() == QsfpTxDisableSubstate::inWrite ) {
         ctrlStateIs( m->savedCtrlState() );
         m->reset();
      } else {
         m->restoreCtrlState();
      }
   }
   if ( auto m = qsfpTxDisableCtrlSmDel() ) m->cleanup();
}

void QsfpPlusCtrlSm::deleteExtensions() {
   qsfpTxDisableCtrlSmDel();
   qsfpResetCtrlSmDel();
}

void QsfpPlusCtrlSm::doMaybeQsfpTxDisableExtensionActivate() {
   VANTREL_ASSERT( ctrlState() != S::doWriteEnableExtension, "ctrlState() != doWriteEnableExtension_" );
   if ( !qsfpTxDisableCtrlSm_ ) return;
   qsfpTxDisableCtrlSm_->activate( ctrlState() );
   doChangeState( S::doWriteEnableExtension );
}

void QsfpPlusCtrlSm::qsfpTxDisableExtensionStart( std::uint8_t status ) {
   VANTREL_ASSERT( ctrlState() == S::doWriteEnableExtension, "ctrlState() == doWriteEnableExtension_" );
   if ( qsfpTxDisableCtrlSm_ ) qsfpTxDisableCtrlSm_->postTxDisableWrite( status );
}

void QsfpPlusCtrlSm::qsfpTxDisableExtensionReset() {
   VANTREL_ASSERT( ctrlState() == S::doWriteEnableExtension, "ctrlState() == doWriteEnableExtension_" );
   if ( qsfpTxDisableCtrlSm_ ) qsfpTxDisableCtrlSm_->reset();
}

void QsfpPlusCtrlSm::qsfpTxDisableExtensionIgnore( std::string const & event ) {
   VANTREL_ASSERT( ctrlState() == S::doWriteEnableExtension, "ctrlState() == doWriteEnableExtension_" );
   VTRACE( tr, 5, "{} {} ignored during the transmitter-disable extension", name(), event );
   if ( qsfpTxDisableCtrlSm_ ) qsfpTxDisableCtrlSm_->ignoredEventCountInc( 1 );
}

bool QsfpPlusCtrlSm::goodSignalResetPending() const {
   return qsfpResetCtrlSm_ && qsfpResetCtrlSm_->goodSignalResetPending();
}

} // namespace Moduvar
