#pragma once
// The provider entity of the transceiver agent: what the platform hands the
// agent besides the state database. For SFP slots read through the
// operating system's driver it holds, by slot name, the platform object that
// makes the slot's EEPROM reader.
#include "Hardware/Ubok.h"
#include "Moduvar/SfpEthtool.h"
#include "Vyr/Vyr.h"

namespace XcvrAgentProvider {

// What the platform provides for one SFP slot read through the driver.
class SfpEthtoolProviderInterface : public Vyr::Entity {
 public:
   using Vyr::Entity::Entity;
   // A new reader of the slot's module memory.
   virtual Vyr::Ptr< Moduvar::SfpEepromReader const > newSfpEepromReader() const = 0;
};

// The stand-in provider of a slot: its reader reads the module through the
// slot's access object, the way the driver would fetch the memory.
#define SFP_ETHTOOL_PROVIDER_FIELDS( A, P, C, E, O ) P( Hardware::UbokAccess, access )
class SfpEthtoolProvider : public SfpEthtoolProviderInterface {
 public:
   using Base = SfpEthtoolProviderInterface;
   explicit SfpEthtoolProvider( std::string const & n ) : SfpEthtoolProviderInterface( n ) {}
   VYR_FIELDS( SFP_ETHTOOL_PROVIDER_FIELDS )
   Vyr::Ptr< Moduvar::SfpEepromReader const > newSfpEepromReader() const override;
};

#define SFP_ETHTOOL_PROVIDER_COLLECTION_FIELDS( A, P, C, E, O )                   \
   E( SfpEthtoolProvider, sfpEthtoolProvider )
VYR_ENTITY_CLASS( SfpEthtoolProviderCollection, Vyr::Entity, SFP_ETHTOOL_PROVIDER_COLLECTION_FIELDS )

#define PROVIDER_FIELDS( A, P, C, E, O )                                          \
   O( SfpEthtoolProviderCollection, sfpEthtoolProviderCollection )
VYR_ENTITY_CLASS( Provider, Vyr::Entity, PROVIDER_FIELDS )

} // namespace XcvrAgentProvider
