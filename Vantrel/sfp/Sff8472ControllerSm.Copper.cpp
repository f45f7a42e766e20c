// The SFP controller's handling of the PHY inside a copper BASE-T module:
// learning how the PHY is programmed (readingSfpBaseT), resetting it
// (resetSfpPhy) and programming it to the wanted speed and negotiation
// (programmingSfp), with their retry budgets.
//
// How the PHY is reached is the module's programming model: models 1
// (1000BASE-T) and 2 (10GBASE-T) are driven here, step by step, from
// register tables over the slot's SMBus request at device 0x56; model 3 hands
// each read, program and reset to the PHY-operation reactor and hears the
// outcome through the callback object. Which table and step counts apply is
// chosen by the media type (10GBASE-T or not); a module whose media type and
// programming model disagree (possible with a media-type override) gets no
// PHY handling at all. Once the handling is under way the family is the
// model's (the same, since they agreed when it began): a media type changed
// in the middle cannot send a step into the other family's table.
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include <span>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8472ControllerSm" );

using S = SfpCtrlState;
using Model = Xcvr::XcvrBaseTProgrammingModel;
using PhyState = Xcvr::XcvrBaseTProgramState;

constexpr std::uint8_t phyDevice = 0x56;
constexpr char const * media10GBaseT = "10GBASE-T";

// One step of a 1000BASE-T table: a single-byte write of data to reg, or
// (write false) a 16-bit read of reg. delay 0.0 means sfpWriteTimeout.
struct Step1G {
   std::uint8_t reg;
   std::uint8_t data;
   float delay;
   bool write;
};
// One step of a 10GBASE-T table: a 16-bit write of data to register reg of
// MMD mmd, or (write false) a 16-bit read of it.
struct Step10G {
   std::uint8_t mmd;
   std::uint16_t reg;
   std::uint16_t data;
   float delay;
   bool write;
};

// 1000BASE-T: register 22 selects the register page; each 16-bit value is
// written high byte first, one byte per step.
constexpr Step1G read1gBaseTRegs[] = { { 22, 0x00, 0.0f, true }, { 22, 0x00, 0.0f, true }, { 0, 0, 0.0f, false } };
constexpr Step1G program1g100MAuto[] = {
   { 22, 0x00, 0.0f, true }, { 22, 0x01, 0.0f, true }, { 0, 0x01, 0.0f, true },  { 0, 0x40, 0.0f, true },
   { 22, 0x00, 0.0f, true }, { 22, 0x00, 0.0f, true }, { 27, 0x90, 0.0f, true }, { 27, 0x84, 0.0f, true },
   { 0, 0x91, 0.0f, true },  { 0, 0x40, 1.0f, true },  { 9, 0x0C, 0.0f, true },  { 9, 0x00, 0.0f, true },
   { 4, 0x0D, 0.0f, true },  { 4, 0x01, 0.0f, true },  { 24, 0x41, 0.0f, true }, { 24, 0x08, 0.0f, true },
   { 0, 0x91, 0.0f, true },  { 0, 0x40, 1.0f, true } };
constexpr Step1G program1g100MForced[] = {
   { 22, 0x00, 0.0f, true }, { 22, 0x01, 0.0f, true }, { 0, 0x01, 0.0f, true },  { 0, 0x40, 0.0f, true },
   { 22, 0x00, 0.0f, true }, { 22, 0x00, 0.0f, true }, { 27, 0x90, 0.0f, true }, { 27, 0x80, 0.0f, true },
   { 0, 0x91, 0.0f, true },  { 0, 0x40, 1.0f, true },  { 0, 0xA1, 0.0f, true },  { 0, 0x00, 1.0f, true },
   { 24, 0x41, 0.0f, true }, { 24, 0x08, 0.0f, true } };
constexpr Step1G program1g1GAuto[] = { { 22, 0x00, 0.0f, true }, { 22, 0x01, 0.0f, true }, { 27, 0x98, 0.0f, true },
                                       { 27, 0x88, 0.0f, true }, { 0, 0x81, 0.0f, true },  { 0, 0x40, 0.0f, true },
                                       { 22, 0x00, 0.0f, true }, { 22, 0x00, 0.0f, true } };

constexpr Step10G read10gBaseTRegs[] = { { 30, 0x400D, 0, 0.0f, false } };
constexpr Step10G program10g100MAuto[] = { { 7, 0x0020, 0x0003, 0.0f, true },
                                           { 7, 0xFFE9, 0x0000, 0.0f, true },
                                           { 7, 0xFFE4, 0x9101, 1.0f, true },
                                           { 7, 0x0000, 0x3200, 1.0f, true } };
constexpr Step10G program10g100MForced[] = { { 7, 0xFFE0, 0x2100, 0.0f, true },
                                             { 7, 0xFFE4, 0x0101, 1.0f, true },
                                             { 7, 0xFFF8, 0xF277, 1.0f, true } };
constexpr Step10G program10g1GAuto[] = { { 7, 0x0020, 0x0003, 0.0f, true },
                                         { 7, 0xFFE9, 0x0200, 0.0f, true },
                                         { 7, 0xFFE4, 0x9001, 1.0f, true },
                                         { 7, 0x0000, 0x3200, 1.0f, true } };
constexpr Step10G program10g10GAuto[] = { { 7, 0x0020, 0x1003, 0.0f, true },
                                          { 7, 0xFFE9, 0x0000, 0.0f, true },
                                          { 7, 0xFFE4, 0x9001, 1.0f, true },
                                          { 7, 0x0000, 0x3200, 1.0f, true } };

// The programming table of a wanted state; empty where the family has none
// (state 0, state 4 of 1000BASE-T, or a kept value out of range).
std::span< Step1G const > table1G( std::uint8_t state ) {
   switch ( state ) {
    case 1: return program1g100MAuto;
    case 2: return program1g100MForced;
    case 3: return program1g1GAuto;
    default: return {};
   }
}

std::span< Step10G const > table10G( std::uint8_t state ) {
   switch ( state ) {
    case 1: return program10g100MAuto;
    case 2: return program10g100MForced;
    case 3: return program10g1GAuto;
    case 4: return program10g10GAuto;
    default: return {};
   }
}

// What the detection read says the PHY is programmed for.
std::uint8_t decodeProgramState( bool tenG, std::uint16_t w ) {
   if ( tenG ) {
      switch ( w & 0x1C ) {
       case 0x08: return 1;
       case 0x10: return 3;
       case 0x18: return 4;
       default: return 2;
      }
   }
   if ( w & 0x10 ) return 1;
   if ( ( w & 0x4020 ) == 0x4000 ) return 3;
   return 2;
}

char const * detectedText( std::uint8_t x ) {
   switch ( x ) {
    case 1: return "Detected 100M auto for ";
    case 2: return "Detected 100M forced for ";
    case 3: return "Detected 1G auto for ";
    default: return "Detected 10G auto for ";
   }
}

bool succeeded( SfpOpStatus::Result r ) { return r == SfpOpStatus::Result::success; }
bool canceled( SfpOpStatus::Result r, SfpPhyOpTypes::FailureCause c ) {
   return !succeeded( r ) && c == SfpPhyOpTypes::FailureCause::opCanceled;
}

// The controller's callback object: hands each outcome of the PHY-operation
// reactor to its controller, which owns it.
class SfpPlusCtrlPhyOpCallback : public SfpOpReactorCallback {
 public:
   // The controller lets it go: nothing reaches the controller afterwards.
   void detach() { sm_ = nullptr; }
   SfpPlusCtrlPhyOpCallback( std::string name, SfpPlusCtrlSm * sm ) : name_( std::move( name ) ), sm_( sm ) {}
   std::string const & name() const { return name_; }
   SfpPlusCtrlSm * sm() const { return sm_; }
   void resetOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) override {
      CmisSmTrace t( "resetOpDone", name_, 5 );
      if ( sm_ ) sm_->handlePhyResetDone( result, cause );
   }
   void readOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause,
                    Xcvr::XcvrBaseTProgramState phyState ) override {
      CmisSmTrace t( "readOpDone", name_, 5 );
      if ( sm_ ) sm_->handleReadPhyDone( result, cause, phyState );
   }
   void programOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) override {
      CmisSmTrace t( "programOpDone", name_, 5 );
      if ( sm_ ) sm_->handleProgramPhyDone( result, cause );
   }

 private:
   std::string name_;
   SfpPlusCtrlSm * sm_;
};

} // namespace

Vyr::Ptr< SfpOpReactorCallback > sfpPlusCtrlPhyOpCallbackFactory( std::string const & name, SfpPlusCtrlSm * sm ) {
   auto cb = Vyr::make< SfpPlusCtrlPhyOpCallback >( name, sm );
   cb->hasNotificationActiveIs( true );
   return cb;
}

// ---------------------------------------------------------------- queries
bool SfpPlusCtrlSm::baseT10GMedia() const { return h_.xcvrStatus && h_.xcvrStatus->mediaType() == media10GBaseT; }

bool SfpPlusCtrlSm::tenGFamily() const {
   return h_.xcvrStatus && h_.xcvrStatus->sfpPhyProgrammingModel() == Model::programmingModel2;
}

bool SfpPlusCtrlSm::programmableOnBoardPhy() const {
   if ( !h_.xcvrStatus ) return false;
   Model const m = h_.xcvrStatus->sfpPhyProgrammingModel();
   if ( m == Model::none ) return false;
   // The tables follow the media type, the register access the model: a
   // 1000BASE-T access to a 10GBASE-T table (or the reverse) is refused.
   if ( m == Model::programmingModel1 && baseT10GMedia() ) return false;
   if ( m == Model::programmingModel2 && !baseT10GMedia() ) return false;
   return true;
}

bool SfpPlusCtrlSm::relluActive() const { return h_.relluReboot && h_.xcvrStatus && !h_.xcvrStatus->warm(); }

// ---------------------------------------------------------------- register access
void SfpPlusCtrlSm::doSfp10GBaseTWrite( std::uint8_t mmd, std::uint16_t reg, std::uint16_t data ) {
   Smbus::UbokAddress a( phyDevice, ( static_cast< std::uint32_t >( mmd & 0x1F ) << 16 ) | reg );
   a.addrSizeIs( 3 );
   h_.smbusRequest->makeWriteOp( a, data, Hardware::WriteByteSwap::swap );
}

void SfpPlusCtrlSm::doSfp10GBaseTRead( std::uint8_t mmd, std::uint16_t reg, PhyReadWord destination ) {
   Smbus::UbokAddress a( phyDevice, ( static_cast< std::uint32_t >( ( mmd & 0x1F ) | 0x20 ) << 16 ) | reg );
   a.addrSizeIs( 3 );
   ops_.phyRead = h_.smbusRequest->makeReadOp( a, 2, Hardware::ReadByteSwap::swap );
   phyReadWord_ = destination;
}

void SfpPlusCtrlSm::doSfp10GBaseTDiagWrite( std::uint8_t mmd, std::uint16_t reg, std::uint16_t data ) {
   begin();
   doSfp10GBaseTWrite( mmd, reg, data );
   start();
}

void SfpPlusCtrlSm::doSfp10GBaseTDiagRead( std::uint8_t mmd, std::uint16_t reg ) {
   begin();
   doSfp10GBaseTRead( mmd, reg, PhyReadWord::diagReadWord );
   start();
}

void SfpPlusCtrlSm::doProgramSfpWrite() {
   switch ( h_.xcvrStatus->sfpPhyProgrammingModel() ) {
    case Model::programmingModel2: doProgramSfp10GBaseTWrite(); break;
    case Model::programmingModel1: doProgramSfp1000BaseTWrite(); break;
    default: VANTREL_ASSERT( false, "Unexpected ProgrammingModel3 use" ); break;
   }
}

void SfpPlusCtrlSm::doProgramSfpRead() {
   switch ( h_.xcvrStatus->sfpPhyProgrammingModel() ) {
    case Model::programmingModel2: doProgramSfp10GBaseTRead(); break;
    case Model::programmingModel1: doProgramSfp1000BaseTRead(); break;
    default: VANTREL_ASSERT( false, "Unexpected ProgrammingModel3 use" ); break;
   }
}

void SfpPlusCtrlSm::doProgramSfp1000BaseTWrite() {
   Step1G step;
   if ( ctrlState() == S::readingSfpBaseT ) {
      VANTREL_ASSERT( sfpProgramPhyIndex() < std::size( read1gBaseTRegs ), "0" );
      step = read1gBaseTRegs[ sfpProgramPhyIndex() ];
      VANTREL_ASSERT( step.write, "_read1gBaseTRegs[ index ].write" );
   } else {
      auto const t = table1G( sfpProgramPhyState() );
      VANTREL_ASSERT( !t.empty(), "sfp write in unsupported state" );
      VANTREL_ASSERT( sfpProgramPhyIndex() < t.size(), "0" );
      step = t[ sfpProgramPhyIndex() ];
   }
   begin();
   h_.smbusRequest->makeWriteOp( Hardware::ubokAddr( phyDevice, step.reg ), step.data );
   phyReadWord_ = PhyReadWord::none;
}

void SfpPlusCtrlSm::doProgramSfp1000BaseTRead() {
   VANTREL_ASSERT( sfpProgramPhyIndex() < std::size( read1gBaseTRegs ), "0" );
   Step1G const & step = read1gBaseTRegs[ sfpProgramPhyIndex() ];
   begin();
   ops_.phyRead = h_.smbusRequest->makeReadOp( Smbus::UbokAddress( phyDevice, step.reg ), 2,
                                               Hardware::ReadByteSwap::none );
   phyReadWord_ = PhyReadWord::sfpReadWord;
}

void SfpPlusCtrlSm::doProgramSfp10GBaseTWrite() {
   auto const t = table10G( sfpProgramPhyState() );
   VANTREL_ASSERT( !t.empty(), "sfp write in unsupported state" );
   VANTREL_ASSERT( sfpProgramPhyIndex() < t.size(), "0" );
   Step10G const & step = t[ sfpProgramPhyIndex() ];
   begin();
   doSfp10GBaseTWrite( step.mmd, step.reg, step.data );
   phyReadWord_ = PhyReadWord::none;
}

void SfpPlusCtrlSm::doProgramSfp10GBaseTRead() {
   VANTREL_ASSERT( sfpProgramPhyIndex() < std::size( read10gBaseTRegs ), "0" );
   Step10G const & step = read10gBaseTRegs[ sfpProgramPhyIndex() ];
   begin();
   doSfp10GBaseTRead( step.mmd, step.reg, PhyReadWord::sfpReadWord );
}

// ---------------------------------------------------------------- detection
void SfpPlusCtrlSm::readingSfpBaseTHandleTimeout() {
   if ( h_.xcvrStatus->sfpPhyProgrammingModel() == Model::programmingModel3 ) {
      disarmClock();
      getPhyReactorSm()->doReadPhy();
      return;
   }
   bool const tenG = tenGFamily();
   std::size_t const steps = tenG ? std::size( read10gBaseTRegs ) : std::size( read1gBaseTRegs );
   VANTREL_ASSERT( sfpProgramPhyIndex() < steps, "0" );
   h_.smbusRequest->stateIs( Hardware::UbokRequest::completed );
   if ( !tenG && read1gBaseTRegs[ sfpProgramPhyIndex() ].write ) {
      doProgramSfpWrite();
   } else {
      doProgramSfpRead();
   }
   start();
}

void SfpPlusCtrlSm::readingSfpBaseTHandleRequest() {
   auto const status = h_.smbusRequest->status();
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      readingSfpBaseTHandleRequestSucceeded();
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      readingSfpBaseTHandleRequestFailed();
   }
}

// The word of the PHY read just completed lands where its step said.
void SfpPlusCtrlSm::doCollectPhyReadWord() {
   auto const & ops = h_.smbusRequest->ops();
   if ( phyReadWord_ != PhyReadWord::none && ops_.phyRead < ops.size() ) {
      std::uint16_t const w = h_.smbusRequest->op( ops_.phyRead ).word();
      if ( phyReadWord_ == PhyReadWord::sfpReadWord ) sfpReadWordIs( w );
      else diagReadWordIs( w );
   }
   phyReadWord_ = PhyReadWord::none;
}

void SfpPlusCtrlSm::readingSfpBaseTHandleRequestSucceeded() {
   bool const tenG = tenGFamily();
   doCollectPhyReadWord();
   sfpProgramPhyIndexInc();
   if ( !tenG && sfpProgramPhyIndex() < std::size( read1gBaseTRegs ) ) {
      float const d = read1gBaseTRegs[ sfpProgramPhyIndex() ].delay;
      armClock( d == 0.0f ? sfpWriteTimeout() : d );
      return;
   }
   std::uint8_t const x = decodeProgramState( tenG, sfpReadWord() );
   VTRACE( tr, 3, "{}{} (0x{:04x})", detectedText( x ), name(), sfpReadWord() );
   h_.xcvrStatus->sfpPhyProgramStateIs( x );
   sfpProgramPhyStateIs( x );
   sfp1gBaseTModeInitializedIs( true );
   doMaybeGoIntoMonitoringState();
}

void SfpPlusCtrlSm::readingSfpBaseTHandleRequestFailed() {
   VTRACE( tr, 1, "BASE-T SFP+ smbus write/read failed on {}", name() );
   sfpProgramPhyIndexIs( 0 );
   armClock( warmupTimeout() );
   failedBaseTReadsInc();
   if ( failedBaseTReads() <= maxFailedBaseTReads() ) return;
   doGiveUpBaseTDetection();
}

// The PHY never answered: the module runs without its programming known.
void SfpPlusCtrlSm::doGiveUpBaseTDetection() {
   VTRACE( tr, 0, "Failed to read BASE-T SFP+ in {} Setting transceiver to warm", name() );
   h_.xcvrStatus->warmIs( true );
   sfp1gBaseTModeInitializedIs( true );
   doMaybeGoIntoMonitoringState();
}

void SfpPlusCtrlSm::handleReadPhyDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause,
                                       Xcvr::XcvrBaseTProgramState phyState ) {
   VTRACE( tr, 5, "{} PHY read done: {} {} {}", name(), toString( result ), toString( cause ), toString( phyState ) );
   if ( canceled( result, cause ) ) return;
   VANTREL_ASSERT( ctrlState() == S::readingSfpBaseT, "handleReadPhyDone when not in readingSfpBaseT state" );
   VANTREL_ASSERT( h_.xcvrStatus->sfpPhyProgrammingModel() == Model::programmingModel3,
                   "xcvrStatus()->sfpPhyProgrammingModel() == Xcvr::programmingModel3()" );
   if ( succeeded( result ) ) {
      sfp1gBaseTModeInitializedIs( true );
      sfpProgramPhyStateIs( static_cast< std::uint8_t >( phyState ) );
      doMaybeGoIntoMonitoringState();
      return;
   }
   VTRACE( tr, 1, "BASE-T SFP+ read failed on {}", name() );
   failedBaseTReadsInc();
   if ( failedBaseTReads() <= maxFailedBaseTReads() ) {
      armClock( warmupTimeout() );
      return;
   }
   doGiveUpBaseTDetection();
}

// ---------------------------------------------------------------- reset
void SfpPlusCtrlSm::doReprogramPhy() {
   VTRACE( tr, 5, "{} reprogramming the PHY to state {}", name(), unsigned( sfpProgramPhyState() ) );
   if ( !programmableOnBoardPhy() ) {
      VTRACE( tr, 5, "{} has no PHY to program", name() );
      return;
   }
   if ( h_.xcvrStatus->sfpPhyProgrammingModel() == Model::programmingModel3 ) {
      h_.smbusRequest->stateIs( Hardware::UbokRequest::completed );
      disarmClock();
      if ( !h_.configRt->txDisable() ) {
         resetCountInc();
         doUpdateEventStats();
      }
      h_.configRt->txDisableIs( false );
      sfpProgramPhyIndexIs( 0 );
      doStateChange( S::resetSfpPhy );
      // This model programs without a PHY reset.
      handlePhyResetDone( SfpOpStatus::Result::success, SfpPhyOpTypes::FailureCause::none );
      return;
   }
   doResetPhy();
}

void SfpPlusCtrlSm::doResetPhy() {
   VANTREL_ASSERT( h_.xcvrStatus->sfpPhyProgrammingModel() != Model::none, "programmableOnBoardPhy()" );
   if ( !h_.configRt->txDisable() ) {
      resetCountInc();
      doUpdateEventStats();
   }
   if ( h_.xcvrStatus->sfpPhyProgrammingModel() == Model::programmingModel3 ) h_.configRt->txDisableIs( false );
   auto reactor = getPhyReactorSm();
   h_.smbusRequest->stateIs( Hardware::UbokRequest::completed );
   disarmClock();
   sfpProgramPhyIndexIs( 0 );
   doStateChange( S::resetSfpPhy );
   reactor->doResetPhy();
}

void SfpPlusCtrlSm::handlePhyResetDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) {
   VTRACE( tr, 5, "{} PHY reset done: {} {}", name(), toString( result ), toString( cause ) );
   if ( canceled( result, cause ) ) return;
   VANTREL_ASSERT( ctrlState() == S::resetSfpPhy, "handlePhyResetDone when not in resetSfpPhy state" );
   if ( h_.xcvrStatus->sfpPhyProgrammingModel() == Model::programmingModel3 ) {
      if ( sfpProgramPhyState() != 0 ) {
         disarmClock();
         auto reactor = getPhyReactorSm();
         doStateChange( S::programmingSfp );
         reactor->doProgramPhy( static_cast< PhyState >( sfpProgramPhyState() ) );
      } else {
         currentSfpPhyStateIs( 0 );
         h_.xcvrStatus->sfpPhyProgramStateIs( 0 );
         doMaybeGoIntoMonitoringState();
      }
      return;
   }
   resetSfpPhyHandleTimeout();
}

// The PHY is out of reset: program it to the wanted state, if any.
void SfpPlusCtrlSm::resetSfpPhyHandleTimeout() {
   bool const tenG = tenGFamily();
   std::size_t const steps = tenG ? table10G( sfpProgramPhyState() ).size() : table1G( sfpProgramPhyState() ).size();
   if ( sfpProgramPhyState() != 0 && steps == 0 ) {
      // A wanted state this PHY has no table for (a kept value from another
      // module, or out of range): nothing can be programmed.
      VTRACE( tr, 1, "{} has no programming for PHY state {}; left as it is", name(), unsigned( sfpProgramPhyState() ) );
   }
   if ( sfpProgramPhyState() != 0 && steps != 0 ) {
      sfpProgramPhyIndexIs( 0 );
      doStateChange( S::programmingSfp );
      doProgramSfpWrite();
      start();
      return;
   }
   currentSfpPhyStateIs( 0 );
   sfpProgramPhyStateIs( 0 );
   h_.xcvrStatus->sfpPhyProgramStateIs( 0 );
   doMaybeGoIntoMonitoringState();
}

// ---------------------------------------------------------------- programming
void SfpPlusCtrlSm::programmingSfpHandleRequest() {
   auto const status = h_.smbusRequest->status();
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      programmingSfpHandleRequestSucceeded();
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      programmingSfpHandleRequestFailed();
   }
}

void SfpPlusCtrlSm::programmingSfpHandleRequestSucceeded() {
   bool const tenG = tenGFamily();
   float delay = 0.0f;
   if ( tenG ) {
      auto const t = table10G( sfpProgramPhyState() );
      VANTREL_ASSERT( sfpProgramPhyIndex() < t.size(), "0" );
      delay = t[ sfpProgramPhyIndex() ].delay;
   } else {
      auto const t = table1G( sfpProgramPhyState() );
      VANTREL_ASSERT( sfpProgramPhyIndex() < t.size(), "0" );
      delay = t[ sfpProgramPhyIndex() ].delay;
   }
   Vyr::Seconds const wait = delay == 0.0f ? sfpWriteTimeout() : delay;
   VTRACE( tr, 7, "{} waiting {} seconds.", name(), wait );
   armClock( wait );
   sfpProgramPhyIndexInc();
}

void SfpPlusCtrlSm::programmingSfpHandleTimeout() {
   if ( h_.xcvrStatus->sfpPhyProgrammingModel() == Model::programmingModel3 ) {
      if ( failedBaseTWrites() <= maxFailedBaseTWrites() ) return;
      VTRACE( tr, 1, "{} resetting to recover", name() );
      doResetPhy();
      return;
   }
   bool const tenG = tenGFamily();
   std::size_t const steps = tenG ? table10G( sfpProgramPhyState() ).size() : table1G( sfpProgramPhyState() ).size();
   if ( sfpProgramPhyIndex() < steps ) {
      h_.smbusRequest->stateIs( Hardware::UbokRequest::completed );
      doProgramSfpWrite();
      start();
      return;
   }
   VTRACE( tr, 3, "{} PHY programmed to state {}", name(), unsigned( sfpProgramPhyState() ) );
   currentSfpPhyStateIs( sfpProgramPhyState() );
   doMaybeGoIntoMonitoringState();
}

void SfpPlusCtrlSm::programmingSfpHandleRequestFailed() {
   VTRACE( tr, 1, "SFP+ smbus write failed on {}", name() );
   failedBaseTWritesInc();
   if ( failedBaseTWrites() <= maxFailedBaseTWrites() ) {
      sfpProgramPhyIndexIs( 0 );
      armClock( warmupTimeout() );
      return;
   }
   doResetPhy();
}

void SfpPlusCtrlSm::handleProgramPhyDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) {
   VTRACE( tr, 5, "{} PHY program done: {} {}", name(), toString( result ), toString( cause ) );
   if ( canceled( result, cause ) ) return;
   VANTREL_ASSERT( ctrlState() == S::programmingSfp, "handleProgramPhyDone when not in programmingSfp state" );
   VANTREL_ASSERT( h_.xcvrStatus->sfpPhyProgrammingModel() == Model::programmingModel3,
                   "xcvrStatus()->sfpPhyProgrammingModel() == Xcvr::programmingModel3()" );
   if ( succeeded( result ) ) {
      currentSfpPhyStateIs( sfpProgramPhyState() );
      doMaybeGoIntoMonitoringState();
      return;
   }
   failedBaseTWritesInc();
   VTRACE( tr, 1, "{} PHY program failed, count {}", name(), unsigned( failedBaseTWrites() ) );
   if ( failedBaseTWrites() <= maxFailedBaseTWrites() ) {
      disarmClock();
      getPhyReactorSm()->doProgramPhy( static_cast< PhyState >( sfpProgramPhyState() ) );
      return;
   }
   armClock( faultRetryTimeout() );
}

// ---------------------------------------------------------------- the reactor
Vyr::Ptr< SfpOpReactorCallback > SfpPlusCtrlSm::phyOpCallbackIs( std::string const & name, SfpPlusCtrlSm * sm ) {
   auto const * cur = dynamic_cast< SfpPlusCtrlPhyOpCallback const * >( phyOpCallback_.ptr() );
   if ( cur && cur->name() == name && cur->sm() == sm ) return phyOpCallback_;
   phyOpCallback_ = sfpPlusCtrlPhyOpCallbackFactory( name, sm );
   return phyOpCallback_;
}

Vyr::Ptr< SfpOpReactorSm > SfpPlusCtrlSm::sfpPhyOpReactorSmIs(
   std::string const & name, Vyr::Ptr< SfpOpReactorCallback > const & callback, Xcvr::XcvrBaseTProgrammingModel model,
   Vyr::Ptr< SmbusUbok::UbokDesc const > const & desc,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & configRt, Vyr::Seconds resetReadyTime ) {
   if ( sfpPhyOpReactorSm_ &&
        sfpPhyOpReactorSm_->sameAs( name, callback.ptr(), model, desc.ptr(), configRt.ptr(), resetReadyTime ) ) {
      return sfpPhyOpReactorSm_;
   }
   if ( sfpPhyOpReactorSm_ ) sfpPhyOpReactorSm_->hasNotificationActiveIs( false );
   sfpPhyOpReactorSm_ = SfpOpReactorSm::SfpOpReactorSmIs( name, callback, model, desc, configRt, resetReadyTime );
   return sfpPhyOpReactorSm_;
}

Vyr::Ptr< SfpOpReactorSm > SfpPlusCtrlSm::getPhyReactorSm() {
   if ( sfpPhyOpReactorSm_ ) {
      VANTREL_ASSERT( h_.xcvrStatus->sfpPhyProgrammingModel() != Model::none, "programmableOnBoardPhy()" );
      VANTREL_ASSERT( sfpPhyOpReactorSm_->pgmModel() == h_.xcvrStatus->sfpPhyProgrammingModel(),
                      "sfpPhyOpReactorSm()->pgmModel() == xcvrStatus()->sfpPhyProgrammingModel()" );
      return sfpPhyOpReactorSm_;
   }
   // A 10GBASE-T PHY needs its firmware's boot time after a reset, whatever
   // reaches it.
   Vyr::Seconds const ready = baseT10GMedia() ? warmupTimeout() + resetWaitTimeout() : warmupTimeout();
   auto cb = phyOpCallbackIs( name(), this );
   return sfpPhyOpReactorSmIs( name(), cb, h_.xcvrStatus->sfpPhyProgrammingModel(), h_.smbusUbokDesc, h_.configRt,
                               ready );
}

void SfpPlusCtrlSm::doCleanupPhy() {
   if ( sfpPhyOpReactorSm_ ) sfpPhyOpReactorSm_->hasNotificationActiveIs( false );
   if ( auto * cb = dynamic_cast< SfpPlusCtrlPhyOpCallback * >( phyOpCallback_.ptr() ) ) cb->detach();
   sfpPhyOpReactorSm_ = {};
   phyOpCallback_ = {};
   phyReadWord_ = PhyReadWord::none;
}

} // namespace Moduvar
