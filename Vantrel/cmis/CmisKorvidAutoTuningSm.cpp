#include "Vantrel/cmis/CmisKorvidAutoTuningSm.h"

#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

class CmisKorvidAutoTuningSm::VyrKorvidXcvrStatus
      : public Vantrel::AgentReactor< CmisKorvidAutoTuningSm, Xcvr::CmisStatus > {
 public:
   VyrKorvidXcvrStatus( Vyr::Ptr< Xcvr::CmisStatus const > const & w, CmisKorvidAutoTuningSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::presence } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence ) owner()->setTuning();
   }
};

class CmisKorvidAutoTuningSm::VyrEthPhyIntfStatus
      : public Vantrel::AgentReactor< CmisKorvidAutoTuningSm, Interface::EthPhyIntfStatus > {
 public:
   VyrEthPhyIntfStatus( Vyr::Ptr< Interface::EthPhyIntfStatus const > const & w, CmisKorvidAutoTuningSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::linkMode } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::linkMode ) owner()->setTuning();
   }
};

CmisKorvidAutoTuningSm::CmisKorvidAutoTuningSm(
   Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus const > const & korvidXcvrStatus,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
   Vyr::Ptr< Xcvr::CmisTuningSetConfig > const & cmisAutoTuningConfig )
      : name_( name ), korvidXcvrStatus_( korvidXcvrStatus ), ethPhyIntfStatus_( ethPhyIntfStatus ),
        cmisAutoTuningConfig_( cmisAutoTuningConfig ) {
   if ( korvidXcvrStatus_ ) {
      vyrKorvidXcvrStatus_ = std::make_unique< VyrKorvidXcvrStatus >( korvidXcvrStatus_, this );
   }
   if ( ethPhyIntfStatus_ ) {
      vyrEthPhyIntfStatus_ = std::make_unique< VyrEthPhyIntfStatus >( ethPhyIntfStatus_, this );
   }
   setTuning();
}

CmisKorvidAutoTuningSm::~CmisKorvidAutoTuningSm() {
   for ( Vyr::NotifieeConst * r : { static_cast< Vyr::NotifieeConst * >( vyrKorvidXcvrStatus_.get() ),
                                    static_cast< Vyr::NotifieeConst * >( vyrEthPhyIntfStatus_.get() ) } ) {
      if ( r ) r->isZombieIs( true );
   }
   if ( vyrKorvidXcvrStatus_ ) vyrKorvidXcvrStatus_->ownerIs( nullptr );
   if ( vyrEthPhyIntfStatus_ ) vyrEthPhyIntfStatus_->ownerIs( nullptr );
}

Vyr::Ptr< CmisKorvidAutoTuningSm > CmisKorvidAutoTuningSm::CmisKorvidAutoTuningSmIs(
   Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus const > const & korvidXcvrStatus,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
   Vyr::Ptr< Xcvr::CmisTuningSetConfig > const & cmisAutoTuningConfig ) {
   auto sm = Vyr::make< CmisKorvidAutoTuningSm >( name, korvidXcvrStatus, ethPhyIntfStatus,
                                                  cmisAutoTuningConfig );
   sm->hasNotificationActiveIs( true );
   return sm;
}

Vyr::Ptr< CmisKorvidAutoTuningSm > cmisKorvidAutoTuningSmFactory(
   Pelin::String const & name, Vyr::Ptr< Xcvr::CmisStatus const > const & korvidXcvrStatus,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethPhyIntfStatus,
   Vyr::Ptr< Xcvr::CmisTuningSetConfig > const & cmisAutoTuningConfig ) {
   return CmisKorvidAutoTuningSm::CmisKorvidAutoTuningSmIs( name, korvidXcvrStatus,
                                                            ethPhyIntfStatus, cmisAutoTuningConfig );
}

void CmisKorvidAutoTuningSm::hasNotificationActiveIs( bool on ) {
   if ( on == hasNotificationActive() ) return;
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrKorvidXcvrStatus_ ) vyrKorvidXcvrStatus_->hasNotificationActiveIs( on );
   if ( vyrEthPhyIntfStatus_ ) vyrEthPhyIntfStatus_->hasNotificationActiveIs( on );
}

void CmisKorvidAutoTuningSm::setTuning() {
   auto const & set = cmisAutoTuningConfig_;
   // Without a set there is nothing to keep in step.
   if ( !set ) return;
   std::uint32_t const id = set->generationId();
   bool const valid = set->generationValid();
   auto const & st = korvidXcvrStatus_;
   auto const & intf = ethPhyIntfStatus_;
   VTRACE( moduvarSmTrace(), 0,
           "CmisKorvidAutoTuningSm: Korvid slot presence: {}, mediaType: {}, linkMode: {}, "
           "generationID: {}, generation valid: {}",
           st ? std::string( toString( st->presence() ) ) : std::string( "none" ),
           st ? std::to_string( st->cmisMediaType() ) : std::string( "none" ),
           intf ? std::to_string( intf->linkMode() ) : std::string( "none" ), id, valid );
   bool const applies = st && st->presence() == Xcvr::XcvrPresence::xcvrPresent &&
                        st->cmisMediaType() == Xcvr::mediaTypeKorvid && intf &&
                        intf->linkMode() == KorvidRxTuningSettings::linkMode;
   using K = KorvidRxTuningSettings;
   if ( applies ) {
      for ( Xcvr::LaneId lane = 0; lane < K::lanes; ++lane ) {
         set->rxOutputPostEmphasisIs( lane, K::rxOutputPostEmphasis );
         set->rxOutputPreEmphasisIs( lane, K::rxOutputPreEmphasis );
         set->rxOutputAmplitudeIs( lane, K::rxOutputAmplitude );
      }
      VTRACE( moduvarSmTrace(), 0, "CmisKorvidAutoTuningSm: writing valid generation: {}", id + 1 );
      set->generationIs( id + 1, true );
      return;
   }
   // Emptied lane by lane with a key of our own: the collections' DelAll
   // hands Del a reference into the node it erases.
   auto const emptied = [ & ]( auto const & map, auto del ) {
      while ( !map.empty() ) {
         Xcvr::LaneId const lane = map.begin()->first;
         ( set.ptr()->*del )( lane );
      }
   };
   using T = Xcvr::CmisTuningSetConfig;
   emptied( set->rxOutputPostEmphasisMap(), &T::rxOutputPostEmphasisDel<> );
   emptied( set->rxOutputPreEmphasisMap(), &T::rxOutputPreEmphasisDel<> );
   emptied( set->rxOutputAmplitudeMap(), &T::rxOutputAmplitudeDel<> );
   if ( !set->generationValid() ) return;
   VTRACE( moduvarSmTrace(), 0, "CmisKorvidAutoTuningSm: writing invalid generation: {}", id + 1 );
   set->generationIs( id + 1, false );
}

} // namespace Moduvar
