// The EEPROM reader of a CMIS slot: the read sequence, the post-read order,
// the warm-start check and the power and checksum validations.
#include "Vantrel/cmis/OsfpEepromReadSm.h"
#include "Vantrel/cmis/OsfpDataPathHelper.h"

#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/OsfpCoherentVdmEepromReadSm.h"
#include "Vantrel/cmis/OsfpCoherentZrEepromReadSm.h"
#include "Vantrel/cmis/OsfpEepromStatusHelper.h"
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/status/XcvrUtil.h"

#include <cmath>

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using Xcvr::CmisBankAndPage;

namespace {

constexpr CmisBankAndPage upperPage00hKey{ CmisBankAndPage::noBank, 0 };

OsfpSubSmRegistrar const registrar( OsfpOperSmType::eepromReadSm, []( OsfpSubSmArgs const & a ) {
   VANTREL_ASSERT( a.requests.size() == 5, "five eepromReadSm requests" );
   return Vyr::Ptr< OsfpBaseSm >( OsfpEepromReadSm::OsfpEepromReadSmIs(
      a.ocsd, a.ctrlSm, a.requests[ 0 ], a.requests[ 1 ], a.requests[ 2 ], a.requests[ 3 ],
      a.requests[ 4 ] ) );
} );

// Identifiers of other form factors that an adapter may carry in a CMIS cage.
bool isAdapterIdentifier( std::uint8_t id ) {
   return id == Xcvr::Sff8024::idenSfp() || id == Xcvr::Sff8024::idenDwdmSfp() || id == Xcvr::sffIdQsfpPlus ||
          id == Xcvr::sffIdQsfp28;
}

Pelin::String cleaned( std::string const & s ) { return cleanupString( s.c_str() ); }

std::string vendorText( Xcvr::VendorInfo const & v ) {
   return fmt::format( "vn:{} pn:{} sn:{} rev:{} date:{}", v.vendorName, v.vendorPn, v.vendorSn,
                       v.vendorRev, v.dateCode );
}

std::string hexBytes( Pelin::Bytes const & b ) {
   std::string s;
   for ( auto x : b ) s += fmt::format( "{:02x}", x );
   return s;
}

} // namespace

// ---------------------------------------------------------------- construction

OsfpEepromReadSm::OsfpEepromReadSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                                    Request const & identifierRequest,
                                    Request const & lowerPage00hRequest,
                                    Request const & softLowPowerRequest,
                                    Request const & upperPage00hRequest,
                                    Request const & moduleSpecificUpperPageRequest )
      : OsfpBaseSm( ocsd, ctrlSm ), identifierRequest_( identifierRequest ),
        lowerPage00hRequest_( lowerPage00hRequest ), softLowPowerRequest_( softLowPowerRequest ),
        upperPage00hRequest_( upperPage00hRequest ),
        moduleSpecificUpperPageRequest_( moduleSpecificUpperPageRequest ) {
   typeIs( OsfpOperSmType::eepromReadSm );
   // A new reactor starts disarmed: nothing expires until the wait is armed.
   lpTimer_ = std::make_unique< Vyr::ClockReactor< OsfpEepromReadSm > >(
      ctrlSm ? ctrlSm->clock() : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ),
      this, &OsfpEepromReadSm::handleLowPowerTimeout );
}

OsfpEepromReadSm::~OsfpEepromReadSm() {
   vyrDoZombieReactors( true );
   if ( lpTimer_ ) {
      lpTimer_->isZombieIs( true );
      lpTimer_->ownerIs( nullptr );
   }
   if ( vdmEepromReadSm_ ) vdmEepromReadSm_->eepromReadSmDel();
   if ( zrEepromReadSm_ ) zrEepromReadSm_->eepromReadSmDel();
   vdmEepromReadSm_ = nullptr;
   zrEepromReadSm_ = nullptr;
}

Vyr::Ptr< OsfpEepromReadSm > OsfpEepromReadSm::OsfpEepromReadSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Request const & identifierRequest, Request const & lowerPage00hRequest,
   Request const & softLowPowerRequest, Request const & upperPage00hRequest,
   Request const & moduleSpecificUpperPageRequest ) {
   auto sm = Vyr::make< OsfpEepromReadSm >( ocsd, ctrlSm, identifierRequest, lowerPage00hRequest,
                                            softLowPowerRequest, upperPage00hRequest,
                                            moduleSpecificUpperPageRequest );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void OsfpEepromReadSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( lpTimer_ ) lpTimer_->hasNotificationActiveIs( on );
}

// ---------------------------------------------------------------- views

Vyr::Ptr< Xcvr::CmisStatus > OsfpEepromReadSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : nullptr;
}

Vyr::Ptr< Xcvr::CmisConfig const > OsfpEepromReadSm::xcvrConfig() const {
   auto const r = ocsd();
   return r ? r->xcvrConfig() : nullptr;
}

Vyr::Ptr< CmisCliConfig > OsfpEepromReadSm::cmisConfigCli() const {
   auto const r = ocsd();
   return r ? r->cmisConfigCli() : nullptr;
}

bool OsfpEepromReadSm::modulePowerIgnore() const {
   // No sanitized configuration yet means nobody asked to ignore anything.
   auto const cli = cmisConfigCli();
   return cli && cli->modulePowerIgnore();
}

bool OsfpEepromReadSm::relluReloadUnderway() const {
   auto const r = ocsd();
   return r && r->relluReloadUnderway();
}

Vyr::Ptr< Xcvr::CmisBaseEepromParser > OsfpEepromReadSm::eepromParser() const {
   return eepromManager_ ? eepromManager_->eepromParser() : nullptr;
}

bool OsfpEepromReadSm::warmRead() const {
   auto * c = ctrlSm();
   return localRawEeprom_ && c && localRawEeprom_ != c->rawEeprom();
}

void OsfpEepromReadSm::phaseIs( Phase p ) {
   if ( p == phase_ ) return;
   VTRACE( moduvarSmTrace(), 5, "{} EepromReadSm phase {} -> {}", name(), toString( phase_ ),
           toString( p ) );
   phase_ = p;
}

bool OsfpEepromReadSm::lowPowerWaitArmed() const {
   return lpTimer_ && lpTimer_->timeMin() != Vyr::never;
}

bool OsfpEepromReadSm::coherentModule() const {
   // A warm read asks the memory it has just read: the kept status describes
   // the module that was there, which may have been replaced meanwhile.
   if ( warmRead() ) {
      return Xcvr::isCoherentMediaType( static_cast< Xcvr::MediaType >( detectMediaType() ) );
   }
   auto const st = xcvrStatus();
   return st && st->opticalDetect() == 2;
}

void OsfpEepromReadSm::eepromManagerIs( Pelin::String const & name, Xcvr::XcvrType type,
                                        Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
                                        Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded ) {
   auto const & m = eepromManager_;
   if ( m && m->name() == name && m->xcvrType() == type && m->rawEeprom() == raw &&
        m->eepromContents() == decoded ) {
      return;
   }
   eepromManager_ = cmisEepromManagerFactory( name, type, raw, decoded );
}

// ---------------------------------------------------------------- entry and exit

void OsfpEepromReadSm::enter() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   c->operDel( Oper::eepromRead );
   bool const present = st->presence() == Xcvr::XcvrPresence::xcvrPresent;
   if ( st->qsfpSwizzleRemovalPending() ) {
      VTRACE( moduvarSmTrace(), 7, "{} qsfpSwizzleRemovalPending in EepromReadSm", name() );
      doUpdateXcvrStatusPresence( false );
   }
   if ( !c->modulePresent() ) {
      if ( present ) {
         VTRACE( moduvarSmTrace(), 7, "{} xS present, cmisCli not present, exit", name() );
         doUpdateXcvrStatusPresence( false );
      } else {
         VTRACE( moduvarSmTrace(), 7, "{} xS not present, cmisCli not present, exit", name() );
      }
      // Whatever led here, nothing of a module that is gone may stay behind.
      c->moduleVendorInfoIs( Xcvr::VendorInfo() );
      doMaybeClearPhyCoherentStatus();
      doClearTestPatternAttributes();
      c->clearXcvrStatus();
      doClearCtrlSm();
      doClearCmisErrorStatus();
      doClearCmisCdbCapabilities();
      doClearCmisFirmwareStatus();
      doClearCmisCoherentStatus();
      exit();
      return;
   }
   bool const reload = relluReloadUnderway();
   if ( present && !c->performingModuleReset() ) {
      VTRACE( moduvarSmTrace(), 7, "{} xS present, cmisCli present, warm start", name() );
      localRawEeprom_ = Xcvr::cmisRawEepromContentsFactory( st->name() );
      localParsedEeprom_ = Xcvr::cmisDecodedEepromContentsFactory( st->name() );
   } else {
      VTRACE( moduvarSmTrace(), 7,
              "{} xS present: {}, cmisCli present, RELLU underway: {}, module reset: {}", name(),
              present, reload, c->performingModuleReset() );
      // A reload keeps what the status says of a module it takes over; a
      // status that records no module keeps nothing worth keeping, and
      // whatever an earlier module left in it must not pass for this one's.
      if ( !reload || !present ) {
         // The status of a module just reset is cleared while the same module
         // stays: the messages of its faults still name it as last read. A new
         // module has not been read yet.
         if ( !c->performingModuleReset() ) c->moduleVendorInfoIs( Xcvr::VendorInfo() );
         doMaybeClearPhyCoherentStatus();
         if ( !present ) doClearTestPatternAttributes();
         c->clearXcvrStatus();
         doClearCtrlSm();
         doClearCmisErrorStatus();
         doClearCmisCdbCapabilities();
         doClearCmisFirmwareStatus();
         doClearCmisCoherentStatus();
      }
      // The status's own stores (made again should they have been removed).
      localRawEeprom_ = c->rawEepromIs( st->name() );
      localParsedEeprom_ = c->parsedEepromIs( st->name() );
   }
   eepromManagerIs( st->name(), st->xcvrType(), localRawEeprom_, localParsedEeprom_ );
   populateCmisErrorStatus();
   doReadIdentifier();
}

void OsfpEepromReadSm::exit() {
   CMIS_SM_TRACE( name() );
   if ( phase_ == Phase::done ) return;
   phaseIs( Phase::done );
   auto * c = ctrlSm();
   c->performingModuleResetIs( false );
   timeMinIs( Vyr::never );
   if ( lpTimer_ ) lpTimer_->timeMinIs( Vyr::never );
   c->transition();
}

// ---------------------------------------------------------------- issuing and completing

void OsfpEepromReadSm::doStart( Request const & req ) { doStartSmbusRequest( req ); }

void OsfpEepromReadSm::handleSmbusRequest() {
   if ( finished() ) return;
   if ( !outstandingRequest() ) return;
   switch ( phase_ ) {
    case Phase::identifierRead: handleIdentifier(); break;
    case Phase::lowerPage00hRead: handleLowerPage00h(); break;
    case Phase::lowPowerWrite: handleSoftLowPower(); break;
    case Phase::upperPage00hRead: handleUpperPage00h(); break;
    case Phase::requiredPages:
    case Phase::advertisedPages: handleModuleSpecificUpperPage(); break;
    case Phase::vdmPages:
      if ( vdmEepromReadSm_ ) vdmEepromReadSm_->handleSmbusRequest();
      break;
    case Phase::zrPages:
      if ( zrEepromReadSm_ ) zrEepromReadSm_->handleSmbusRequest();
      break;
    case Phase::created:
    case Phase::lowPowerWait:
    case Phase::postRead:
    case Phase::abandoned:
    case Phase::done:
      // No transfer of this read is in flight.
      break;
   }
}

void OsfpEepromReadSm::onSmbusSuccess( std::optional< CmisBankAndPage > const & oobap ) {
   VANTREL_ASSERT( !!oobap, "logic error, should always be initialized for this callback" );
   // The page as read, kept without a copy of its own unless the read came
   // short of the buffer.
   auto const & buf = eepromManager_->eepromBuf();
   Pelin::Bytes const & data = buf->data();
   std::size_t const n = std::min< std::size_t >( data.size(), buf->length() );
   auto const cut = [ & ] { return Pelin::Bytes( data.begin(), data.begin() + static_cast< std::ptrdiff_t >( n ) ); };
   VTRACE( moduvarSmTrace(), 7, "{} Osfp EEPROM page {}: size={} data={}", name(), oobap->page, n,
           hexBytes( cut() ) );
   if ( n == data.size() ) localRawEeprom_->memoryIs( *oobap, data );
   else localRawEeprom_->memoryIs( *oobap, cut() );
}

void OsfpEepromReadSm::handleTimeout() {
   CMIS_SM_TRACE( name() );
   timeMinIs( Vyr::never );
   if ( finished() ) return;
   VTRACE( moduvarSmTrace(), 0, "{} retrying previous smbus request", name() );
   auto const * req = outstandingRequest().ptr();
   VANTREL_ASSERT( req, "outstandingRequest()" );
   if ( req == identifierRequest_.ptr() ) doReadIdentifier();
   else if ( req == lowerPage00hRequest_.ptr() ) doReadLowerPage00h();
   else if ( req == softLowPowerRequest_.ptr() ) writeSoftLowPower();
   else if ( req == upperPage00hRequest_.ptr() ) doReadUpperPage00h();
   else if ( req == moduleSpecificUpperPageRequest_.ptr() ) doReadNextModuleSpecificUpperPage();
   else if ( vdmEepromReadSm_ ) vdmEepromReadSm_->handleSmbusRetryTimer();
   else if ( zrEepromReadSm_ ) zrEepromReadSm_->handleSmbusRetryTimer();
   else VANTREL_ASSERT( false, "Unhandled non-NULL outstanding request in EepromReadSm" );
}

void OsfpEepromReadSm::handleEvent() {
   CMIS_SM_TRACE( name() );
   if ( finished() || !ctrlSm()->hasOper( Oper::modulePresenceChange ) ) return;
   // From here on nothing of this read may run again, also not the
   // completion that abandoning a request reports.
   phaseIs( Phase::abandoned );
   if ( auto const req = outstandingRequest() ) {
      req->stateIs( Hardware::UbokRequest::completed );
      VTRACE( moduvarSmTrace(), 7, "{} handle modulePresentChange event", name() );
   }
   if ( vdmEepromReadSm_ && vdmEepromReadSm_->outstandingRequest() ) {
      vdmEepromReadSm_->outstandingRequest()->stateIs( Hardware::UbokRequest::completed );
      VTRACE( moduvarSmTrace(), 7,
              "{} handle modulePresentChange event, terminating vdmEepromReadSm", name() );
   }
   if ( zrEepromReadSm_ && zrEepromReadSm_->outstandingRequest() ) {
      zrEepromReadSm_->outstandingRequest()->stateIs( Hardware::UbokRequest::completed );
      VTRACE( moduvarSmTrace(), 7,
              "{} handle modulePresentChange event, terminating zrEepromReadSm", name() );
   }
   auto * c = ctrlSm();
   c->moduleVendorInfoIs( Xcvr::VendorInfo() );
   doMaybeClearPhyCoherentStatus();
   c->clearXcvrStatus();
   doClearCtrlSm();
   c->operIs( Oper::modulePresenceChange, true );
   doClearTestPatternAttributes();
   doClearCmisErrorStatus();
   doClearCmisCdbCapabilities();
   doClearCmisFirmwareStatus();
   exit();
}

// ---------------------------------------------------------------- identifier

void OsfpEepromReadSm::doReadIdentifier() {
   CMIS_SM_TRACE( name() );
   phaseIs( Phase::identifierRead );
   auto const & req = identifierRequest_;
   outstandingRequestIs( req );
   clearSmbusRequest( req );
   auto const addr = eepromParser()->identifierRegAddr();
   eepromManager_->resizeEepromBuf( addr );
   ctrlSm()->qRead( req, addr.addr(), 1, eepromManager_->eepromBuf() );
   doStart( req );
}

void OsfpEepromReadSm::handleIdentifier() {
   CMIS_SM_TRACE( name() );
   if ( smbusRequestHelperWithPageInfo( CmisBankAndPage::lowerMemory() ) !=
           Hardware::UbokRequest::statusSuccess ||
        finished() ) {
      return;
   }
   auto const lower = localRawEeprom_->memory( CmisBankAndPage::lowerMemory() );
   std::uint8_t const id = lower && !lower->empty() ? ( *lower )[ 0 ] : 0;
   if ( isAdapterIdentifier( id ) ) {
      VTRACE( moduvarSmTrace(), 0, "{} swizzler detected", name() );
      if ( showsCmisModule() ) {
         VTRACE( moduvarSmTrace(), 1, "{} not the module published, reading it as new", name() );
         dropKeptModule();
         exit();
         return;
      }
      ctrlSm()->operIs( Oper::swizzler, true );
      exit();
      return;
   }
   // A faster bus for the rest of the read, unless the module's form factor
   // does not take it or this slot has already failed at that speed.
   if ( id != Xcvr::sffIdDsfp &&
        ctrlSm()->lastFailedSmbusSpeed() != Hardware::SmbusSpeed::speed400kHz ) {
      ctrlSm()->changeSmbusSpeed( Hardware::SmbusSpeed::speed400kHz );
   }
   eepromManager_->eepromBuf()->lengthIs( lowerPageLength );
   doReadLowerPage00h();
}

// ---------------------------------------------------------------- lower page 00h

void OsfpEepromReadSm::doReadLowerPage00h() {
   CMIS_SM_TRACE( name() );
   phaseIs( Phase::lowerPage00hRead );
   auto const & req = lowerPage00hRequest_;
   outstandingRequestIs( req );
   clearSmbusRequest( req );
   eepromManager_->eepromBuf()->lengthIs( lowerPageLength );
   ctrlSm()->qRead( req, 0, lowerPageLength, eepromManager_->eepromBuf() );
   doStart( req );
}

void OsfpEepromReadSm::handleLowerPage00h() {
   CMIS_SM_TRACE( name() );
   if ( smbusRequestHelperWithPageInfo( CmisBankAndPage::lowerMemory() ) !=
           Hardware::UbokRequest::statusSuccess ||
        finished() ) {
      return;
   }
   eepromParser()->parseLowerPage00h();
   std::uint8_t const rev = localParsedEeprom_->revision();
   VTRACE( moduvarSmTrace(), 7, "CMIS version for {}: {}.{}", name(), rev >> 4, rev & 0xF );
   auto const st = xcvrStatus();
   // Whether the module is paged decides every further step. A kept status
   // keeps what it recorded (paging, media type, optical kind) until the
   // warm check has compared.
   if ( !warmRead() ) {
      st->flatMemoryIs( localParsedEeprom_->flatMemory() );
      updateXcvrStatusMediaType();
   }
   populateCmisErrorStatusSupported();
   if ( st->writableEeprom() ) createWriteShadow();
   if ( skipConfiguration() ) {
      VTRACE( moduvarSmTrace(), 1, "{} skipping software lowPower configuration step.", name() );
      doReadUpperPage00h();
   } else {
      writeSoftLowPower();
   }
}

// ---------------------------------------------------------------- software low power

void OsfpEepromReadSm::writeSoftLowPower() {
   CMIS_SM_TRACE( name() );
   VANTREL_ASSERT( !skipConfiguration(), "!skipConfiguration()" );
   phaseIs( Phase::lowPowerWrite );
   auto const & req = softLowPowerRequest_;
   outstandingRequestIs( req );
   auto const addr = eepromParser()->moduleGlobalControlRegAddr();
   clearSmbusRequest( req );
   auto const & shadow = ctrlSm()->writeShadow();
   std::uint8_t const global = shadow ? shadow->globalControl() : 0;
   globalControlLocal_ = static_cast< std::uint8_t >( global | lowPwrRequestSw );
   ctrlSm()->qWrite( req, addr.addr(), globalControlLocal_ );
   doStart( req );
}

void OsfpEepromReadSm::handleSoftLowPower() {
   CMIS_SM_TRACE( name() );
   auto const req = outstandingRequest();
   std::uint8_t const status = req->status();
   VTRACE( moduvarSmTrace(), 7, "{} Smbus status: {}", name(), status );
   auto * c = ctrlSm();
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      c->processSmbusSuccess();
      // Without a parameter record the record's own default applies: a
      // module always gets its settling time.
      static Xcvr::CmisControllerParam const defaults( "default" );
      auto const p = c->param();
      double const wait = p ? p->lowPowerWait() : defaults.lowPowerWait();
      lpTimer_->timeMinIs( Vyr::System::currentTime() +
                           ( std::isfinite( wait ) && wait > 0 ? wait : 0.0 ) );
      phaseIs( Phase::lowPowerWait );
      if ( auto const & shadow = c->writeShadow() ) shadow->globalControlIs( globalControlLocal_ );
      // The bus is idle during the wait: a removal meanwhile must get through.
      c->eventNotificationMaskedIs( false );
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      if ( c->processSmbusFailure() ) {
         VANTREL_ASSERT( outstandingRequest(), "outstandingRequest()" );
         timeMinIs( Vyr::System::currentTime() + c->smbusRetryInterval() );
         c->eventNotificationMaskedIs( false );
      } else {
         exit();
      }
   }
}

void OsfpEepromReadSm::handleLowPowerTimeout() {
   CMIS_SM_TRACE( name() );
   lpTimer_->timeMinIs( Vyr::never );
   if ( phase_ != Phase::lowPowerWait ) return;
   doReadUpperPage00h();
}

// ---------------------------------------------------------------- upper pages

void OsfpEepromReadSm::doReadUpperPage00h() {
   CMIS_SM_TRACE( name() );
   phaseIs( Phase::upperPage00hRead );
   outstandingRequestIs( upperPage00hRequest_ );
   doReadUpperPage( upperPage00hKey );
}

void OsfpEepromReadSm::doReadUpperPage( CmisBankAndPage const & bp ) {
   auto const req = outstandingRequest();
   VANTREL_ASSERT( req, "outstandingRequest()" );
   clearSmbusRequest( req );
   auto const & buf = eepromManager_->eepromBuf();
   buf->lengthIs( upperPageLength );
   auto const st = xcvrStatus();
   if ( bp.page == 0 && !st->writableEeprom() ) {
      // Flat memory: page 00h is all there is, no select needed.
      ctrlSm()->qRead( req, upperPageOffset, upperPageLength, buf );
   } else {
      // Pages kept without a bank (page 00h) are not banked in the module
      // either: select them in bank 0 rather than writing a bank number the
      // module does not have.
      std::uint16_t const bank = bp.bank == CmisBankAndPage::noBank ? 0 : bp.bank;
      ctrlSm()->doReadArea(
         req, Xcvr::CmisRegAddr( CmisBankAndPage::upper( bank, bp.page ), upperPageOffset,
                                 upperPageLength ),
         buf );
   }
   doStart( req );
}

void OsfpEepromReadSm::handleUpperPage00h() {
   CMIS_SM_TRACE( name() );
   if ( smbusRequestHelperWithPageInfo( upperPage00hKey ) != Hardware::UbokRequest::statusSuccess ||
        finished() ) {
      return;
   }
   eepromParser()->parseUpperPage00h();
   std::uint8_t const id = localParsedEeprom_->identifier();
   if ( !Xcvr::isCmisIdentifier( id ) ) {
      VTRACE( moduvarSmTrace(), 0,
              "{} found an identifier for non-CMIS compliant transceiver type 0x{:x}", name(), id );
      if ( showsCmisModule() ) {
         VTRACE( moduvarSmTrace(), 1, "{} not the module published, reading it as new", name() );
         dropKeptModule();
      }
      exit();
      return;
   }
   if ( xcvrStatus()->writableEeprom() ) {
      phaseIs( Phase::requiredPages );
      eepromManager_->enqueueRequiredUpperPages();
      doReadNextModuleSpecificUpperPage();
   } else {
      performPostReadOperations();
   }
}

void OsfpEepromReadSm::doReadNextModuleSpecificUpperPage() {
   CMIS_SM_TRACE( name() );
   if ( eepromManager_->modUpperPageEmpty() ) {
      currentPage_ = CmisBankAndPage{ CmisBankAndPage::noBank, 0xFFFF };
      doMaybeReadVdmPages();
      return;
   }
   outstandingRequestIs( moduleSpecificUpperPageRequest_ );
   currentPage_ = eepromManager_->modUpperPageFront();
   doReadUpperPage( currentPage_ );
}

void OsfpEepromReadSm::handleModuleSpecificUpperPage() {
   if ( smbusRequestHelperWithPageInfo( currentPage_ ) != Hardware::UbokRequest::statusSuccess ||
        finished() ) {
      return;
   }
   auto const parser = eepromParser();
   parser->parseUpperPage( currentPage_ );
   auto const & d = *localParsedEeprom_;
   // Only the required pages advertise: an advertisement page that is also
   // in one of the advertised lists must not keep the queue growing.
   if ( phase_ == Phase::requiredPages ) {
      if ( currentPage_ == parser->diagAdvertisementPage() && d.diagPagesSupported() &&
           d.versionId() > 0x3F ) {
         eepromManager_->enqueueDiagPages();
      }
      if ( currentPage_ == parser->tunableTxAdvertisementPage() && d.tunableTransmitter() ) {
         eepromManager_->enqueueTunableTxPages();
      }
      auto const required = parser->getRequiredUpperPages();
      if ( !required.empty() && currentPage_ == required.back() &&
           eepromManager_->modUpperPageCount() > 1 ) {
         phaseIs( Phase::advertisedPages );
      }
   }
   eepromManager_->modUpperPageDeq();
   doReadNextModuleSpecificUpperPage();
}

// ---------------------------------------------------------------- VDM and coherent pages

void OsfpEepromReadSm::doMaybeReadVdmPages() {
   CMIS_SM_TRACE( name() );
   // The VDM decoders belong to the CMIS parser; SFP-DD modules have none.
   bool const cmisParser = !!Vyr::ptrCast< Xcvr::CmisEepromParser >( eepromParser() );
   if ( !localParsedEeprom_->vdmSupported() || !cmisParser ) {
      doMaybeReadZrPages();
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{} doMaybeReadVdmPages VDM support detected; start vdmEepromReadSm ",
           name() );
   phaseIs( Phase::vdmPages );
   std::vector< Request > reqs;
   for ( std::size_t i = 0; i < OsfpCoherentVdmEepromReadSm::requestCount; ++i ) {
      reqs.push_back( ctrlSm()->newSmbusRequest( type() ) );
   }
   vdmEepromReadSm_ = OsfpCoherentVdmEepromReadSm::OsfpCoherentVdmEepromReadSmIs( ocsd(), this, reqs );
}

// A child ends inside its own completion: it is freed after it.
void OsfpEepromReadSm::vdmPagesReadComplete() {
   Vyr::deferredRelease( std::move( vdmEepromReadSm_ ) );
   vdmEepromReadSm_ = nullptr;
   doMaybeReadZrPages();
}

void OsfpEepromReadSm::doMaybeReadZrPages() {
   if ( !coherentModule() ) {
      performPostReadOperations();
      return;
   }
   phaseIs( Phase::zrPages );
   std::vector< Request > reqs;
   for ( std::size_t i = 0; i < OsfpCoherentZrEepromReadSm::requestCount; ++i ) {
      reqs.push_back( ctrlSm()->newSmbusRequest( type() ) );
   }
   zrEepromReadSm_ = OsfpCoherentZrEepromReadSm::OsfpCoherentZrEepromReadSmIs( ocsd(), this, reqs );
}

void OsfpEepromReadSm::zrPagesReadComplete() {
   Vyr::deferredRelease( std::move( zrEepromReadSm_ ) );
   zrEepromReadSm_ = nullptr;
   performPostReadOperations();
}

// ---------------------------------------------------------------- after the read

void OsfpEepromReadSm::performPostReadOperations() {
   CMIS_SM_TRACE( name() );
   phaseIs( Phase::postRead );
   auto const st = xcvrStatus();
   auto * c = ctrlSm();
   VANTREL_ASSERT( !st->adapterPresent(), "!xcvrStatus()->adapterPresent()" );
   VANTREL_ASSERT( c->modulePresent(), "ctrlSm()->modulePresent()" );
   populateWriteShadowControls();
   if ( warmRead() ) {
      // The kept status is compared as it was kept; a module taken over is
      // set up afterwards (validateXcvrStatus), one that is not is cleared.
      validateXcvrStatus();
      exit();
      return;
   }
   setUpModule();
   {
      // One view over this read for the three population steps.
      auto helper = OsfpEepromStatusHelper::of( *this );
      helper.populateXcvrStatus();
      helper.populateCmisCdbCapabilities();
      helper.populateCmisFirmwareStatus();
   }
   bool const reload = relluReloadUnderway();
   if ( reload ) populateXcvrStatusPostReload();
   if ( st->opticalDetect() == 2 ) initializePhyCoherentStatus();
   bool const power = validatePowerRequirement();
   bool const checksums = validateChecksums();
   doUpdateFaultyChecksumOrPower( checksums, power );
   if ( power && checksums ) {
      doUpdateXcvrStatusPresence( true );
      c->updateXcvrEventStats();
      if ( st->xcvrState().state != 0 && requiresConfig() ) {
         if ( reload ) {
            VTRACE( moduvarSmTrace(), 1, "{} relluReload path. Skipping configuration SMs",
                    name() );
            VANTREL_ASSERT( c->hasOper( Oper::monitor ), "ctrlSm()->operHas( OsfpOper::monitor_ )" );
         } else {
            queueNextOperSm();
         }
      }
   }
   exit();
}

bool OsfpEepromReadSm::requiresConfig() const {
   CMIS_SM_TRACE( name() );
   auto const st = xcvrStatus();
   return st->writableEeprom() || st->cmisMediaType() == Xcvr::mediaTypeKorvid;
}

// What the power and configuration machines need of a module to drive it:
// a CMIS revision whose low-power rules are known (3.0, or 4.0 and later), a
// form factor known to those rules on 3.0, and an active control set of the
// full size. A module that lacks one is left alone: nothing is written.
std::optional< std::string > OsfpEepromReadSm::unsupportedForConfiguration() const {
   auto const decoded = localParsedEeprom_ ? localParsedEeprom_ : xcvrStatus()->eepromContents();
   if ( !decoded ) return std::string( "no decoded module memory" );
   auto const & d = *decoded;
   std::uint8_t const rev = d.versionId();
   std::uint8_t const id = d.identifier();
   if ( !CmisLowPowerSignal::knownModule( id, rev ) ) {
      return fmt::format( "identifier 0x{:02x} with CMIS revision {}.{}", id, rev >> 4, rev & 0xF );
   }
   auto const & shadow = ctrlSm()->writeShadow();
   std::size_t const acs = shadow ? shadow->activeControlSet().size() : 0;
   if ( acs != Xcvr::CmisControlSetLayout::size ) {
      return fmt::format( "active control set of {} bytes", acs );
   }
   return std::nullopt;
}

void OsfpEepromReadSm::queueNextOperSm() {
   CMIS_SM_TRACE( name() );
   VANTREL_ASSERT( requiresConfig(), "requiresConfig()" );
   if ( xcvrStatus()->cmisMediaType() != Xcvr::mediaTypeKorvid ) {
      if ( auto const why = unsupportedForConfiguration() ) {
         VTRACE( moduvarSmTrace(), 0, "{} module not supported for configuration: {}", name(),
                 *why );
         return;
      }
   }
   switch ( xcvrStatus()->cmisMediaType() ) {
    case Xcvr::mediaTypePols: ctrlSm()->operIs( Oper::polsConfig, true ); break;
    case Xcvr::mediaTypeKorvid: ctrlSm()->operIs( Oper::korvid, true ); break;
    default: ctrlSm()->operIs( Oper::powerChange, true ); break;
   }
}

bool OsfpEepromReadSm::skipConfiguration() const {
   return warmRead() || !xcvrStatus()->writableEeprom() || relluReloadUnderway();
}

void OsfpEepromReadSm::createWriteShadow() {
   CMIS_SM_TRACE( name() );
   VANTREL_ASSERT( xcvrStatus()->writableEeprom(), "xcvrStatus()->writableEeprom()" );
   auto const & shadow = ctrlSm()->writeShadowIs();
   auto const lower = localRawEeprom_->memory( CmisBankAndPage::lowerMemory() );
   auto byteAt = [ & ]( std::size_t i ) -> std::uint8_t {
      return lower && i < lower->size() ? ( *lower )[ i ] : 0;
   };
   shadow->cachedBankIs( byteAt( OsfpCtrlSm::bankSelectAddr ) );
   shadow->cachedPageIs( byteAt( OsfpCtrlSm::pageSelectAddr ) );
   shadow->bankPageValidIs( true );
   shadow->globalControlIs( localParsedEeprom_->globalControl() );
   if ( auto const parser = eepromParser() ) parser->writeShadowIs( shadow );
}

// The control registers as the module holds them now: what the power and
// configuration machines compare with before they write.
void OsfpEepromReadSm::populateWriteShadowControls() {
   CMIS_SM_TRACE( name() );
   auto const & shadow = ctrlSm()->writeShadow();
   auto const parser = eepromParser();
   if ( !xcvrStatus()->writableEeprom() || !shadow || !parser ) return;
   shadow->activeControlSetIs( parser->regBytes( parser->activeControlSetArea() )
                                  .value_or( Pelin::Bytes{} ) );
   shadow->txDisableIs( Xcvr::CmisBaseRegisterHelper::registerToTxDisableMap(
      parser->reg8( parser->txDisableArea() ).value_or( 0 ), xcvrStatus()->xcvrType() ) );
   // CMIS 3.0 holds DataPathPwrUp bits, later revisions DataPathDeinit bits.
   std::uint8_t const dp = parser->reg8( parser->dataPathControlRegAddr() ).value_or( 0 );
   bool const cmis3 = localParsedEeprom_->versionId() == Xcvr::cmisVersion3_;
   shadow->dataPathPwrIs( cmis3 ? dp : static_cast< std::uint8_t >( ~dp ) );
}

void OsfpEepromReadSm::doClearCtrlSm() {
   auto * c = ctrlSm();
   if ( auto const parser = eepromParser() ) parser->writeShadowDel();
   c->writeShadowDel();
   c->laneConfigSmDelAll();
   c->laneDisableMapIs( 0 );
   c->changeSmbusSpeed( Hardware::SmbusSpeed::speed100kHz );
   c->lastFailedSmbusSpeedIs( OsfpCtrlSm::noSmbusSpeed );
   c->initializeOperQueue();
   c->deactivatedAfterHighPowerViolatedIs( false );
}

// ---------------------------------------------------------------- warm start

bool OsfpEepromReadSm::warmCheckXcvrStatus() const {
   auto const st = xcvrStatus();
   VTRACE( moduvarSmTrace(), 1, "{} XcvrStatus warm: {}, faulty: {}", name(), st->warm(),
           st->faulty() );
   return st->warm() && !st->faulty();
}

bool OsfpEepromReadSm::warmCheckVendorInfo() const {
   auto const st = xcvrStatus();
   Xcvr::VendorInfo const module = localParsedEeprom_->vendorInfo();
   VTRACE( moduvarSmTrace(), 1, "{} XS VendorInfo: {} Module VendorInfo: {}", name(),
           vendorText( st->vendorInfo() ), vendorText( module ) );
   return st->vendorInfo() == module;
}

bool OsfpEepromReadSm::warmCheckMediaType() const {
   // The media type the status kept, against the one the memory just read
   // names.
   std::uint8_t const kept = xcvrStatus()->detectedMediaType();
   std::uint8_t const m = detectMediaType();
   VTRACE( moduvarSmTrace(), 1, "{} XS MediaType: {} Module MediaType: {}", name(), kept, m );
   return kept == m;
}

bool OsfpEepromReadSm::warmCheckTxDisable() const {
   auto const st = xcvrStatus();
   if ( !st->writableEeprom() ) {
      VTRACE( moduvarSmTrace(), 1, "{} txDis warm assumed as not writable EEPROM", name() );
      return true;
   }
   // Without the control (neither advertised nor overridden) byte 130 holds
   // whatever the power-up wrote and the transmitters ignore it: it says
   // nothing about the module.
   auto const param = ctrlSm()->param();
   if ( !localParsedEeprom_->txDisableSupported() && !( param && param->txDisableSupportOverride() ) ) {
      VTRACE( moduvarSmTrace(), 1, "{} txDis warm assumed as transmitter disable not implemented",
              name() );
      return true;
   }
   auto const parser = eepromParser();
   std::uint8_t const module = parser->reg8( parser->txDisableArea() ).value_or( 0 );
   std::uint8_t const host = hostLaneDisableMap();
   std::uint8_t const media = hostToMediaLanes( host );
   VTRACE( moduvarSmTrace(), 1,
           "{} warm laneDisMap:0x{:x}, Lodestore host txDis:0x{:x}, Lodestore media txDis:0x{:x}, "
           "Module txDis:0x{:x}",
           name(), ctrlSm()->laneDisableMap(), host, media, module );
   if ( st->cmisMediaType() == Xcvr::mediaTypePols ) return module == 0;
   return module == media;
}

bool OsfpEepromReadSm::warmCheckPowerIgnore() {
   auto * c = ctrlSm();
   if ( c->isValidPwr() ) return true;
   bool const cli = modulePowerIgnore();
   bool const lp = c->lowPwrS() != 0;
   bool const sp = xcvrStatus()->xcvrSlotPowerIgnored();
   VTRACE( moduvarSmTrace(), 1,
           "{} warm cli power ignored: {} lowPwrAsserted: {} lodestore power ignored: {}", name(),
           cli, lp, sp );
   return cli ? ( !lp && sp ) : ( lp && !sp );
}

bool OsfpEepromReadSm::warmCheckModuleState() const {
   if ( !xcvrStatus()->writableEeprom() ) return true;
   std::uint8_t const state = localParsedEeprom_->moduleStateValue();
   if ( state == 3 ) return true;
   VTRACE( moduvarSmTrace(), 1, "{} ModState not ready, state: {}", name(), state );
   return false;
}

void OsfpEepromReadSm::validateXcvrStatus() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   auto const st = xcvrStatus();
   VANTREL_ASSERT( localRawEeprom_ != st->rawEeprom(), "localRawEeprom() != xcvrStatus()->rawEeprom()" );
   VANTREL_ASSERT( localParsedEeprom_ != st->eepromContents(),
                   "localParsedEeprom() != xcvrStatus()->eepromContents()" );
   bool const xs = warmCheckXcvrStatus();
   bool const vi = warmCheckVendorInfo();
   bool const mt = warmCheckMediaType();
   bool const td = warmCheckTxDisable();
   bool const pi = warmCheckPowerIgnore();
   VTRACE( moduvarSmTrace(), 0,
           "{} validateXcvrStatus warmXcvrStatus: {}, warmVendorInfo: {}, warmMediaType: {}, "
           "warmTxDisable: {}, warmPowerIgnore: {}",
           name(), xs, vi, mt, td, pi );
   bool const same = xs && vi && mt && td;
   // The same module: the messages of its later faults name it as just read,
   // also once a reset has cleared its status; another one is not read yet.
   c->moduleVendorInfoIs( same ? localParsedEeprom_->vendorInfo() : Xcvr::VendorInfo() );
   if ( same && pi ) {
      // Taken over: the same module, set up from the memory just read as
      // after any read (its lane reactors are this controller's to make).
      setUpModule();
      c->laneDisableMapIs( 0 );
      c->resynchronizeXcvrStats();
      return;
   }
   if ( !same ) {
      dropKeptModule();
      return;
   }
   clearKeptModule();
   c->operIs( Oper::reinitialize, true );
}

bool OsfpEepromReadSm::showsCmisModule() const {
   auto const st = xcvrStatus();
   return st->presence() == Xcvr::XcvrPresence::xcvrPresent && !st->adapterPresent();
}

void OsfpEepromReadSm::clearKeptModule() {
   doMaybeClearPhyCoherentStatus();
   ctrlSm()->clearXcvrStatus();
   doClearCtrlSm();
   doClearCmisErrorStatus();
   doClearCmisCdbCapabilities();
   doClearCmisFirmwareStatus();
}

void OsfpEepromReadSm::dropKeptModule() {
   clearKeptModule();
   doUpdateXcvrStatusPresence( false );
   ctrlSm()->operIs( Oper::modulePresenceChange, true );
}

void OsfpEepromReadSm::doUpdateXcvrStatusPresence( bool present ) {
   VTRACE( moduvarSmTrace(), 1, "Updating xcvrStatus presence to {} for {}", present, name() );
   auto const st = xcvrStatus();
   st->presenceIs( present ? Xcvr::XcvrPresence::xcvrPresent : Xcvr::XcvrPresence::xcvrNotPresent );
   st->presenceChangesIs( st->presenceChanges() + 1 );
   st->lastPresenceChangeIs( Vyr::System::currentTime() );
   st->generationIdIs( st->generationId() + 1 );
}

std::uint8_t OsfpEepromReadSm::hostLaneDisableMap() const {
   auto const r = ocsd();
   auto const dir = r ? r->xcvrLaneConfigDir() : nullptr;
   auto const hw = r ? r->status() : nullptr;
   auto const lanes = dir && hw ? dir->xcvrLaneConfig( hw->name() ) : nullptr;
   if ( !lanes ) return 0;
   std::uint32_t const n = std::min< std::uint32_t >( xcvrStatus()->capabilities().maxChannels, 8 );
   std::uint8_t map = 0;
   for ( std::uint32_t lane = 0; lane < n; ++lane ) {
      auto const cfg = lanes->laneConfig( static_cast< Xcvr::LaneId >( lane ) );
      if ( cfg && !cfg->txEnable() ) map = static_cast< std::uint8_t >( map | ( 1u << lane ) );
   }
   return map;
}

std::uint8_t OsfpEepromReadSm::hostToMediaLanes( std::uint8_t host ) const {
   auto const st = xcvrStatus();
   auto const lanes = static_cast< std::uint8_t >(
      std::min< std::uint32_t >( st->capabilities().maxChannels, 8 ) );
   return osfpDataPathHelperFactory( st->laneMapping(), lanes )->hostToMediaRepresentation( host );
}

void OsfpEepromReadSm::populateXcvrStatusPostReload() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus()->writableEeprom() ) return;
   VANTREL_ASSERT( ctrlSm()->writeShadow(), "ctrlSm()->writeShadow()" );
   VANTREL_ASSERT( xcvrStatus()->applicationStatus(), "xcvrStatus()->applicationStatus()" );
   // The module was not written during the reload: what it runs is what the
   // shadow of its control registers says, decoded afresh from its memory.
   if ( auto const parser = eepromParser() ) parser->parseAll();
   auto const set = Xcvr::cmisControlSetFactory( ctrlSm()->writeShadow()->activeControlSet(),
                                                 xcvrStatus()->capabilities().maxChannels );
   ctrlSm()->populateApplicationStatus( set );
}

// ---------------------------------------------------------------- checksums

bool OsfpEepromReadSm::validateChecksums() {
   CMIS_SM_TRACE( name() );
   auto const & d = *localParsedEeprom_;
   if ( d.checksumMap().empty() ) return true;
   bool allValid = true;
   std::string bad;
   for ( auto const & [ page, actual ] : d.checksumMap() ) {
      std::uint8_t const computed = d.checksumCalculated( page ).value_or( 0 );
      bool const valid = d.checksumValid( page ).value_or( false );
      VTRACE( moduvarSmTrace(), 7, "{} checksum page {}: actual = {} computed = {} valid = {}",
              name(), Xcvr::stringValue( page ), actual, computed, valid );
      if ( !valid ) bad += ( bad.empty() ? "" : ", " ) + Xcvr::stringValue( page );
      allValid = allValid && valid;
   }
   if ( allValid ) return true;
   VTRACE( moduvarSmTrace(), 0, "Transceiver {} has bad EEPROM checksums on pages {}.", name(), bad );
   auto * c = ctrlSm();
   c->badEepromChecksumEventsInc( 1 );
   c->lastBadEepromChecksumEventIs( Vyr::System::currentTime() );
   auto const r = ocsd();
   auto const xgc = r ? r->xgc() : nullptr;
   if ( xgc && xgc->overrideBadChecksum() ) {
      VTRACE( moduvarSmTrace(), 0, "{} overriding bad EEPROM checksum, continuing operation.",
              name() );
      return true;
   }
   if ( c->badEepromChecksumEvents() == 1 ) {
      auto const v = xcvrStatus()->vendorInfo();
      Vyr::log( XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR, name(), bad, cleaned( v.vendorName ),
                cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ) );
   }
   c->faultCountInc( 1 );
   std::uint8_t const n = c->faultCount();
   if ( c->maxConsecutiveFaultCount() <= n ) {
      c->operIs( Oper::faulty, true );
      return false;
   }
   VTRACE( moduvarSmTrace(), 0,
           "{} preparing reset due to bad EEPROM checksum. Remaining faults allowed: {}", name(),
           static_cast< int >( c->maxConsecutiveFaultCount() ) - static_cast< int >( n ) );
   c->operIs( Oper::reinitialize, true );
   return false;
}

void OsfpEepromReadSm::doUpdateFaultyChecksumOrPower( bool checksumOk, bool powerOk ) {
   auto const es = ctrlSm()->cmisErrorStatus();
   VANTREL_ASSERT( es, "cmisErrorStatus()" );
   auto const & f = es->faultyStateIs();
   if ( !powerOk ) f->doUpdate( 1, 3 );
   if ( !checksumOk ) f->doUpdate( 1, 1 );
}

// ---------------------------------------------------------------- power

bool OsfpEepromReadSm::validatePowerRequirement() {
   CMIS_SM_TRACE( name() );
   auto * c = ctrlSm();
   auto const st = xcvrStatus();
   auto const cfg = xcvrConfig();
   double const budget = cfg->allottedPowerW();
   double const need = st->powerCharacteristic();
   VTRACE( moduvarSmTrace(), 0, "{} maxAllottedPower: {}W, xcvrStatus mod power: {}W", name(), budget,
           need );
   bool const valid = c->isValidPwr();
   auto const r = ocsd();
   auto const cause = r ? r->xcvrPowerUnsupportedCause() : nullptr;
   if ( !valid && !modulePowerIgnore() ) {
      doLogErrdisablePowerClassUnsupported( budget, need, st->vendorInfo() );
      VTRACE( moduvarSmTrace(), 0,
              "{} power requirement: {}, not supported. System supports: {}. Queuing faulty state.",
              name(), need, budget );
      c->operIs( Oper::faulty, true );
      st->xcvrSlotPowerIgnoredIs( false );
      return false;
   }
   if ( cause ) {
      for ( auto const & [ lane, intf ] : cfg->intfNameMap() ) {
         if ( !cause->intfStatus( intf ) ) continue;
         VTRACE( moduvarSmTrace(), 0, "Clearing xcvrPowerUnsupportedCause errdisable cause {}", intf );
         cause->intfStatusDel( intf );
      }
   }
   if ( !modulePowerIgnore() || c->isValidPwr() ) {
      st->xcvrSlotPowerIgnoredIs( false );
      return true;
   }
   VTRACE( moduvarSmTrace(), 0, "{} module power ignored", name() );
   auto const v = st->vendorInfo();
   Vyr::log( XcvrLog::TRANSCEIVER_POWER_IGNORED, name(), cleaned( v.vendorName ),
             cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ), budget, need );
   st->xcvrSlotPowerIgnoredIs( true );
   return true;
}

void OsfpEepromReadSm::doLogErrdisablePowerClassUnsupported( double budget, double need,
                                                             Xcvr::VendorInfo const & v ) {
   Vyr::log( XcvrLog::TRANSCEIVER_POWER_CLASS_UNSUPPORTED, name(), cleaned( v.vendorName ),
             cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ), budget, need );
   auto const r = ocsd();
   auto const cause = r ? r->xcvrPowerUnsupportedCause() : nullptr;
   auto const cfg = xcvrConfig();
   if ( !cause || !cfg ) return;
   for ( auto const & [ lane, intf ] : cfg->intfNameMap() ) {
      if ( !cause->intfStatus( intf ) ) cause->intfStatusIs( intf, Vyr::System::currentTime() );
   }
}

bool OsfpEepromReadSm::check800gCopperUnknown() const {
   for ( auto const & [ code, app ] : localParsedEeprom_->applicationMap() ) {
      if ( app.hostElectricalEntry().is800gCopperHostElectricalEntry() ) return true;
   }
   return false;
}

bool OsfpEepromReadSm::check800gOpticalUnknown() const {
   for ( auto const & [ code, app ] : localParsedEeprom_->applicationMap() ) {
      if ( app.hostElectricalEntry().is800gC2MHostElectricalEntry() ) return true;
   }
   return false;
}

// ---------------------------------------------------------------- status population
// The status population's steps, run over this read's decoded EEPROM.

std::uint8_t OsfpEepromReadSm::detectMediaType() const {
   return static_cast< std::uint8_t >( OsfpEepromStatusHelper::of( *this ).detectMediaType() );
}
void OsfpEepromReadSm::setUpModule() {
   // One view over this read for the first three steps (a helper keeps no
   // state of its own); the lane reactors' step has its own guard.
   auto helper = OsfpEepromStatusHelper::of( *this );
   helper.updateXcvrStatusMediaType();
   helper.setupCapabilities();
   helper.setupLaneAndChannelMapping();
   setupLaneConfigSms();
}
void OsfpEepromReadSm::updateXcvrStatusMediaType() {
   OsfpEepromStatusHelper::of( *this ).updateXcvrStatusMediaType();
}
void OsfpEepromReadSm::setupCapabilities() { OsfpEepromStatusHelper::of( *this ).setupCapabilities(); }
void OsfpEepromReadSm::setupLaneAndChannelMapping() {
   OsfpEepromStatusHelper::of( *this ).setupLaneAndChannelMapping();
}
void OsfpEepromReadSm::setupLaneConfigSms() {
   // The lane entries are the lane manager's; until it has made the slot's,
   // there is nothing to watch yet.
   auto const r = ocsd();
   auto const dir = r ? r->xcvrLaneConfigDir() : nullptr;
   auto const hw = r ? r->status() : nullptr;
   if ( !dir || !hw || !dir->xcvrLaneConfig( hw->name() ) ) {
      VTRACE( moduvarSmTrace(), 1, "{} no lane configuration entries yet, no lane reactors", name() );
      return;
   }
   OsfpEepromStatusHelper::of( *this ).setupLaneConfigSms();
}
void OsfpEepromReadSm::populateXcvrStatus() { OsfpEepromStatusHelper::of( *this ).populateXcvrStatus(); }
void OsfpEepromReadSm::populateCmisCdbCapabilities() {
   OsfpEepromStatusHelper::of( *this ).populateCmisCdbCapabilities();
}
void OsfpEepromReadSm::populateCmisFirmwareStatus() {
   OsfpEepromStatusHelper::of( *this ).populateCmisFirmwareStatus();
}
void OsfpEepromReadSm::initializePhyCoherentStatus() {
   OsfpEepromStatusHelper::of( *this ).initializePhyCoherentStatus();
}
void OsfpEepromReadSm::doMaybeClearPhyCoherentStatus() {
   OsfpEepromStatusHelper::of( *this ).doMaybeClearPhyCoherentStatus();
}
void OsfpEepromReadSm::doClearCmisCoherentStatus() {
   OsfpEepromStatusHelper::of( *this ).doClearCmisCoherentStatus();
}
void OsfpEepromReadSm::doClearTestPatternAttributes() {
   OsfpEepromStatusHelper::of( *this ).doClearTestPatternAttributes();
}
void OsfpEepromReadSm::doClearCmisCdbCapabilities() {
   OsfpEepromStatusHelper::of( *this ).doClearCmisCdbCapabilities();
}
void OsfpEepromReadSm::doClearCmisFirmwareStatus() {
   OsfpEepromStatusHelper::of( *this ).doClearCmisFirmwareStatus();
}
void OsfpEepromReadSm::populateCmisErrorStatus() {
   OsfpEepromStatusHelper::of( *this ).populateCmisErrorStatus();
}
void OsfpEepromReadSm::populateCmisErrorStatusSupported() {
   OsfpEepromStatusHelper::of( *this ).populateCmisErrorStatusSupported();
}

void OsfpEepromReadSm::doClearCmisErrorStatus() {
   OsfpEepromStatusHelper::of( *this ).doClearCmisErrorStatus();
   // The faulty-state record is always there (the controller and the
   // validations update it without asking): it is reset for the next
   // module, never deleted.
   auto const es = ctrlSm()->cmisErrorStatus();
   if ( !es ) return;
   es->faultyStateIs()->reasonIs( 0 );
}

} // namespace Moduvar
