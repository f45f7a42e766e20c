#pragma once
// The PHY-operation reactor of a copper SFP port: the SFP controller asks it
// to read the PHY's programmed state, to program the PHY to a target state
// or to reset it, one operation of each kind at a time. Each request raises
// the generation of the kind's request pair (kept for the reactor's life)
// and creates the kind's operation machine; when the machine acknowledges,
// the reactor lets the machine go (its attribute empty at once, its memory
// released once the event's call chain has unwound) and reports the result
// through its callback, exactly once per operation. The callback may start
// the next operation of the same kind at once.
//
//  - Programming models 1 and 2 are reset through the TX_DISABLE pin
//    (SfpTxDisableResetPhySm, with the reactor's resetReadyTime); model 3
//    is read, programmed and soft-reset over the module's register access
//    (SfpMraReadPhySm, SfpMraProgramPhySm, SfpMraResetPhySm).
//  - cancelOp stops every operation running: each reports failed /
//    opCanceled through its usual callback, at once.
//  - Switching notification off, or destroying the reactor, stops what
//    runs with no callback.
//
// The controller's own calls break no precondition (a broken one stops the
// agent); the same operations reached through the type registry are
// checked first and refused with a trace.
#include "Hardware/Moduvar.h"
#include "Vantrel/phy/SfpMraProgramPhySm.h"
#include "Vantrel/phy/SfpMraReadPhySm.h"
#include "Vantrel/phy/SfpResetPhySm.h"
#include "Xcvr/Xcvr.h"

namespace Moduvar {

// Spelt as a scope: SfpOpStatus::Result is the status entity's type.
using SfpOpResult = SfpOpStatusTypes::Result;

// What hears the outcomes of the reactor's operations.
class SfpOpReactorCallback : public Vyr::PtrInterface {
 public:
   virtual void resetOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) = 0;
   virtual void readOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause,
                            Xcvr::XcvrBaseTProgramState phyState ) = 0;
   virtual void programOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) = 0;
};

// A callback that counts what it hears and keeps the last outcome.
class SfpTestOpReactorCallback : public SfpOpReactorCallback {
 public:
   explicit SfpTestOpReactorCallback( std::string name ) : name_( std::move( name ) ) {}
   static Vyr::Ptr< SfpTestOpReactorCallback > SfpTestOpReactorCallbackIs( std::string name );
   std::string const & name() const { return name_; }
   std::uint32_t resetCount() const { return resetCount_; }
   std::uint32_t readCount() const { return readCount_; }
   std::uint32_t programCount() const { return programCount_; }
   SfpOpStatus::Result result() const { return result_; }
   SfpPhyOpTypes::FailureCause cause() const { return cause_; }
   Xcvr::XcvrBaseTProgramState phyState() const { return phyState_; }
   void resetOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) override;
   void readOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause,
                    Xcvr::XcvrBaseTProgramState phyState ) override;
   void programOpDone( SfpOpStatus::Result result, SfpPhyOpTypes::FailureCause cause ) override;

 private:
   std::string name_;
   std::uint32_t resetCount_ = 0, readCount_ = 0, programCount_ = 0;
   SfpOpStatus::Result result_ = SfpOpStatus::Result::unknown;
   SfpPhyOpTypes::FailureCause cause_ = SfpPhyOpTypes::FailureCause::none;
   Xcvr::XcvrBaseTProgramState phyState_ = Xcvr::XcvrBaseTProgramState::notProgrammed;
};

#define SFP_OP_REACTOR_SM_FIELDS( A, P, C, E, O )                                 \
   A( Xcvr::XcvrBaseTProgrammingModel, pgmModel, Xcvr::XcvrBaseTProgrammingModel::none, Vyr::readOnly ) \
   A( Vyr::Seconds, resetReadyTime, 0.3, Vyr::readOnly )

class SfpOpReactorSm : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using Result = SfpOpStatus::Result;
   using Cause = SfpPhyOpTypes::FailureCause;

   SfpOpReactorSm( std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback,
                   Xcvr::XcvrBaseTProgrammingModel pgmModel,
                   Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
                   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
                   Vyr::Seconds resetReadyTime );
   ~SfpOpReactorSm() override;
   static Vyr::Ptr< SfpOpReactorSm > SfpOpReactorSmIs(
      std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback,
      Xcvr::XcvrBaseTProgrammingModel pgmModel, Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt, Vyr::Seconds resetReadyTime );
   VYR_FIELDS( SFP_OP_REACTOR_SM_FIELDS )

   SfpOpReactorCallback * callback() const { return callback_.ptr(); }
   SmbusUbok::UbokDesc const * smbusUbokDesc() const { return smbusUbokDesc_.ptr(); }
   Hardware::Moduvar::SfpPlusControllerConfig * configRt() const { return configRt_.ptr(); }
   // The six values the reactor was made with are these.
   bool sameAs( std::string const & name, SfpOpReactorCallback const * callback,
                Xcvr::XcvrBaseTProgrammingModel pgmModel, SmbusUbok::UbokDesc const * desc,
                Hardware::Moduvar::SfpPlusControllerConfig const * configRt, Vyr::Seconds resetReadyTime ) const;

   // The request pairs, created on first use and kept.
   Vyr::Ptr< SfpReadPhyConfig > const & readConfigIs();
   Vyr::Ptr< SfpReadPhyStatus > const & readStatusIs();
   Vyr::Ptr< SfpProgramPhyConfig > const & programConfigIs();
   Vyr::Ptr< SfpProgramPhyStatus > const & programStatusIs();
   Vyr::Ptr< SfpResetPhyConfig > const & resetConfigIs();
   Vyr::Ptr< SfpResetPhyStatus > const & resetStatusIs();
   SfpReadPhyConfig const * readConfig() const { return readConfig_.ptr(); }
   SfpReadPhyStatus const * readStatus() const { return readStatus_.ptr(); }
   SfpProgramPhyConfig const * programConfig() const { return programConfig_.ptr(); }
   SfpProgramPhyStatus const * programStatus() const { return programStatus_.ptr(); }
   SfpResetPhyConfig const * resetConfig() const { return resetConfig_.ptr(); }
   SfpResetPhyStatus const * resetStatus() const { return resetStatus_.ptr(); }

   // The machines running, or null.
   SfpMraReadPhySm * mraReadSm() const { return mraReadSm_.ptr(); }
   SfpMraProgramPhySm * mraProgramSm() const { return mraProgramSm_.ptr(); }
   SfpMraResetPhySm * mraResetSm() const { return mraResetSm_.ptr(); }
   SfpTxDisableResetPhySm * txDisableResetSm() const { return txDisableResetSm_.ptr(); }
   bool readActive() const { return bool( mraReadSm_ ); }
   bool programActive() const { return bool( mraProgramSm_ ); }
   bool resetActive() const { return mraResetSm_ || txDisableResetSm_; }

   void doReadPhy();
   void doProgramPhy( Xcvr::XcvrBaseTProgramState target );
   void doResetPhy();
   void cancelOp();
   void hasNotificationActiveIs( bool on ) override;

   // Why the operation cannot start now (empty: it can): the checks of the
   // calls that come through the type registry.
   std::string readPhyRefusal() const;
   std::string programPhyRefusal( Xcvr::XcvrBaseTProgramState target ) const;
   std::string resetPhyRefusal() const;

   void handleReadStatus();
   void handleProgramStatus();
   void handleResetStatus();

 private:
   template< class Sm >
   static void letGo( Vyr::Ptr< Sm > & sm, bool cancel );

   Vyr::Ptr< SfpOpReactorCallback > callback_;
   Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt_;
   Vyr::Ptr< SfpResetPhyConfig > resetConfig_;
   Vyr::Ptr< SfpResetPhyStatus > resetStatus_;
   std::unique_ptr< SfpAttrReactor< SfpOpReactorSm > > vyrResetStatus_;
   Vyr::Ptr< SfpReadPhyConfig > readConfig_;
   Vyr::Ptr< SfpReadPhyStatus > readStatus_;
   std::unique_ptr< SfpAttrReactor< SfpOpReactorSm > > vyrReadStatus_;
   Vyr::Ptr< SfpProgramPhyConfig > programConfig_;
   Vyr::Ptr< SfpProgramPhyStatus > programStatus_;
   std::unique_ptr< SfpAttrReactor< SfpOpReactorSm > > vyrProgramStatus_;
   Vyr::Ptr< SfpMraResetPhySm > mraResetSm_;
   Vyr::Ptr< SfpMraReadPhySm > mraReadSm_;
   Vyr::Ptr< SfpMraProgramPhySm > mraProgramSm_;
   Vyr::Ptr< SfpTxDisableResetPhySm > txDisableResetSm_;
};

Vyr::Ptr< SfpOpReactorSm > sfpOpReactorSmFactory( std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback,
                                                  Xcvr::XcvrBaseTProgrammingModel pgmModel,
                                                  Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
                                                  Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
                                                  Vyr::Seconds resetReadyTime );

} // namespace Moduvar
