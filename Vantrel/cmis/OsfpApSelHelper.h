#pragma once
// Application selection of a CMIS module: which advertised application each
// host lane runs, as the control set the configuration machine stages.
//
// From the slot's lane configuration (one link mode per lane), the module's
// advertised applications, the coherent configuration and a configured
// override, generateControlSet() builds the set in three tries:
//   1. the exact match: for each lane in order, the lowest AppSel code whose
//      host interface has the lane's speed and lane count, that may start on
//      the lane, fits in the configured lanes and (coherent modules) runs the
//      configured FEC; its byte code x 16 + start lane x 2 goes on every lane
//      of the data path;
//   2. where that set is not usable (validControlSet), the partial match:
//      lane 0's application repeated over the rest of the module;
//   3. where that is not usable either, the default set: application 1 on
//      every start lane it supports.
// A configured override replaces all three and is taken as it stands.
//
// No hardware access, nothing kept between calls but the coherent filter.
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

// The coherent FEC filter of the exact match: accepts a candidate
// application when the coherent application the module advertises under the
// candidate's media interface code runs the configured FEC, or when the
// coherent configuration is not in force.
class OsfpApSelCoherentHelper : public Vyr::PtrInterface {
 public:
   OsfpApSelCoherentHelper( Pelin::String const & name, CoherentCliConfig coherentCliConfig );

   Pelin::String const & name() const { return name_; }
   CoherentCliConfig const & coherentCliConfig() const { return coherentCliConfig_; }
   auto inputs() const { return std::tie( name_, coherentCliConfig_ ); }

   // Whether the candidate's FEC is the configured one.
   bool validateFec( Xcvr::CmisCoherentFec configFec, Xcvr::CmisCoherentFec candidateFec ) const;
   // Whether the candidate application (its media interface code, the
   // module's vendor type) may be selected.
   bool matchControlSet( std::uint8_t mediaInterfaceCode, Xcvr::CmisVendorType vendorType ) const;

 private:
   Pelin::String name_;
   CoherentCliConfig coherentCliConfig_;
};

// Values of CoherentCliConfig::state.
inline constexpr std::uint8_t resolvedConfigNone = 0;
inline constexpr std::uint8_t resolvedConfigValid = 1;
inline constexpr std::uint8_t resolvedConfigUnresolved = 2;

// osfpApSelCoherentHelperIs( name, coherentCliConfig ): the filter held when
// both are unchanged, else a new one in its place.
#define OSFP_AP_SEL_HELPER_FIELDS( A, P, C, E, O )                                \
   P( OsfpApSelCoherentHelper, osfpApSelCoherentHelper, Vyr::hidden | Vyr::sameOrReplace )

class OsfpApSelHelper : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
   OsfpApSelHelper( Pelin::String const & name,
                    Vyr::Ptr< Xcvr::XcvrLaneConfig const > xcvrLaneConfig,
                    Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > parsedEeprom,
                    std::uint8_t lanes, CoherentCliConfig coherentCliConfig,
                    bool isCoherentModule, bool is800gActiveMedia,
                    Xcvr::CmisApplicationMapping const & overrideApplicationMap );
   static Vyr::Ptr< OsfpApSelHelper > OsfpApSelHelperIs(
      Pelin::String const & name, Vyr::Ptr< Xcvr::XcvrLaneConfig const > xcvrLaneConfig,
      Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > parsedEeprom, std::uint8_t lanes,
      CoherentCliConfig coherentCliConfig, bool isCoherentModule, bool is800gActiveMedia,
      Xcvr::CmisApplicationMapping const & overrideApplicationMap );

   Pelin::String const & name() const { return name_; }
   Vyr::Ptr< Xcvr::XcvrLaneConfig const > const & xcvrLaneConfig() const { return xcvrLaneConfig_; }
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > const & parsedEeprom() const {
      return parsedEeprom_;
   }
   std::uint8_t lanes() const { return lanes_; }
   CoherentCliConfig const & coherentCliConfig() const { return coherentCliConfig_; }
   bool isCoherentModule() const { return isCoherentModule_; }
   bool is800gActiveMedia() const { return is800gActiveMedia_; }
   bool allow800GMixedApplicationCodes() const { return allow800GMixedApplicationCodes_; }
   void allow800GMixedApplicationCodesIs( bool v ) { allow800GMixedApplicationCodes_ = v; }
   Xcvr::CmisApplicationMapping const & overrideApplicationMap() const {
      return overrideApplicationMap_;
   }

   // Whether application selection knows the link mode (9 to 22).
   bool supportedLinkMode( Interface::EthLinkMode linkMode ) const;
   Vyr::Ptr< Xcvr::CmisControlSet > matchControlSet( Pelin::Bytes const & activeSet );
   Vyr::Ptr< Xcvr::CmisControlSet > partialMatchControlSet( Pelin::Bytes const & matchSet );
   Vyr::Ptr< Xcvr::CmisControlSet > defaultControlSet( Pelin::Bytes const & activeSet );
   Vyr::Ptr< Xcvr::CmisControlSet > computeOverrideControlSet( Pelin::Bytes const & activeSet );
   // The set to stage, from the module's active set (its image).
   Vyr::Ptr< Xcvr::CmisControlSet > generateControlSet( Pelin::Bytes const & activeSet );

   VYR_FIELDS( OSFP_AP_SEL_HELPER_FIELDS )

   bool validControlSet( Vyr::Ptr< Xcvr::CmisControlSet const > const & controlSet ) const;

 private:
   // The application of an AppSel code; all-zero when not advertised.
   Xcvr::CmisApplication application( std::uint8_t code ) const;
   // Writes code on the data paths of app from each supported start lane
   // from `from` up, in blocks of its host lane count.
   void fillFromStartLanes( Xcvr::CmisControlSet & set, Xcvr::CmisApplication const & app,
                            std::uint8_t code, unsigned from ) const;

   Pelin::String name_;
   Vyr::Ptr< Xcvr::XcvrLaneConfig const > xcvrLaneConfig_;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > parsedEeprom_;
   std::uint8_t lanes_ = 0;
   CoherentCliConfig coherentCliConfig_;
   bool isCoherentModule_ = false;
   bool is800gActiveMedia_ = false;
   bool allow800GMixedApplicationCodes_ = false;
   Xcvr::CmisApplicationMapping overrideApplicationMap_;
};

Vyr::Ptr< OsfpApSelHelper > osfpApSelHelperFactory(
   Pelin::String const & name, Vyr::Ptr< Xcvr::XcvrLaneConfig const > xcvrLaneConfig,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > parsedEeprom, std::uint8_t lanes,
   CoherentCliConfig coherentCliConfig, bool isCoherentModule, bool is800gActiveMedia,
   Xcvr::CmisApplicationMapping const & overrideApplicationMap );

} // namespace Moduvar
