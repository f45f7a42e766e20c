#include "Vantrel/status/XcvrStatusHelper.h"

#include "Vantrel/core/XcvrAssert.h"

#include <array>
#include <string_view>

namespace Xcvr {

namespace {

Vyr::TraceHandle const tr( "XcvrStatusHelper" );

constexpr XcvrState disabled( std::uint8_t reason ) { return XcvrState{ 0, reason }; }
constexpr XcvrState enabled( std::uint8_t reason ) { return XcvrState{ 1, reason }; }

bool notPresent( XcvrNewStatus const & s ) {
   // Only the explicit not-present value means an empty slot; an unknown or
   // unexpected presence is treated as a module being there.
   return s.presence() == XcvrPresence::xcvrNotPresent;
}

bool overrideBadChecksum( XcvrNewStatus const & s ) {
   return s.xgc() && s.xgc()->overrideBadChecksum();
}

// Missing entry is bad: the controller has not vouched for the area.
bool checksumGood( XcvrNewStatus const & s, std::uint8_t area ) {
   return s.idEepromChecksumValid( area ).value_or( false );
}

// Cables and loopback plugs that carry no trustworthy checksums, matched on
// the vendor fields exactly as stored (space padded to 16 characters).
constexpr std::array< std::string_view, 3 > checksumExemptSfps = {
   "Molex Inc.      -74765-0901      ",
   "Molex Inc.      -74765-0902      ",
   "Molex Inc.      -74765-0912      ",
};

} // namespace

XcvrState rj45XcvrState( Vyr::Ptr< Rj45NewStatus const > const & ) {
   VTRACE( tr, 8, "xcvrState()" );
   // A fixed copper port has nothing to verify.
   return enabled( XcvrStateReason::usable );
}

XcvrState sfpXcvrState( Vyr::Ptr< SfpNewStatus const > const & status ) {
   VTRACE( tr, 8, "sfpXcvrState()" );
   SfpNewStatus const & s = *status;
   if ( notPresent( s ) ) return disabled( XcvrStateReason::notPresent );
   if ( s.isWnc25GLoopback() ) return enabled( XcvrStateReason::checksumNotChecked );
   // "name-pn" against each exempt entry, without joining the two.
   std::string_view const name = s.vendorInfo().vendorName, pn = s.vendorInfo().vendorPn;
   for ( std::string_view exempt : checksumExemptSfps ) {
      if ( exempt.size() == name.size() + 1 + pn.size() && exempt.substr( 0, name.size() ) == name &&
           exempt[ name.size() ] == '-' && exempt.substr( name.size() + 1 ) == pn ) {
         return enabled( XcvrStateReason::checksumNotChecked );
      }
   }
   // Contents not decoded yet carry no verdict, which is not a good one.
   XcvrSff8472IdEepromContents const * id = s.sff8472IdEepromContents();
   if ( !id || !id->checksumsValid( 0 ) ) return disabled( XcvrStateReason::badChecksum );
   return enabled( XcvrStateReason::usable );
}

XcvrState qsfpXcvrState( Vyr::Ptr< QsfpNewStatus const > const & status ) {
   VTRACE( tr, 8, "Sff8436:xcvrState()" );
   QsfpNewStatus const & s = *status;
   if ( notPresent( s ) ) return disabled( XcvrStateReason::notPresent );
   // The adapter's own controller judges the module behind it.
   if ( s.adapterPresent() ) return enabled( XcvrStateReason::checksumNotChecked );
   if ( !checksumGood( s, 1 ) && !overrideBadChecksum( s ) ) {
      VTRACE( tr, 9, "Sff8436 Disabled- checksum bad." );
      return disabled( XcvrStateReason::badChecksum );
   }
   return enabled( XcvrStateReason::usable );
}

XcvrState cmisXcvrState( Vyr::Ptr< CmisStatus const > const & status ) {
   VTRACE( tr, 8, "Cmis:xcvrState()" );
   CmisStatus const & s = *status;
   if ( notPresent( s ) ) {
      VTRACE( tr, 9, "{} Cmis Disabled- xcvr not present.", s.name() );
      return disabled( XcvrStateReason::notPresent );
   }
   if ( s.adapterPresent() ) return enabled( XcvrStateReason::checksumNotChecked );
   // Unlike the older forms, an area the controller has not judged yet counts
   // as good: CMIS areas are read in stages and a module must not flap to
   // disabled while its upper pages are still being read.
   auto areaBad = [ & ]( std::uint8_t area ) {
      auto v = s.idEepromChecksumValid( area );
      return v && !*v;
   };
   bool const bad = areaBad( 0 ) || ( s.writableEeprom() && ( areaBad( 1 ) || areaBad( 2 ) ) );
   if ( bad && !overrideBadChecksum( s ) ) {
      VTRACE( tr, 9, "{} Cmis Disabled- checksum bad.", s.name() );
      return disabled( XcvrStateReason::badChecksum );
   }
   if ( s.unresponsiveToSmbus() ) {
      VTRACE( tr, 9, "{} Cmis Disabled- unresponsive to SMBus", s.name() );
      return disabled( XcvrStateReason::unusable );
   }
   return enabled( XcvrStateReason::usable );
}

XcvrState cfp2XcvrState( Vyr::Ptr< Cfp2NewStatus const > const & status ) {
   VTRACE( tr, 8, "Cfp2MsaMis:xcvrState()" );
   Cfp2NewStatus const & s = *status;
   // Until the controller has read the ID tables nothing else is meaningful.
   if ( !s.initialized() ) return disabled( XcvrStateReason::notPresent );
   if ( notPresent( s ) ) {
      VTRACE( tr, 9, "Cfp2MsaMis Disabled- xcvr not present." );
      return disabled( XcvrStateReason::notPresent );
   }
   // No checksum override: CFP2 tables drive the MDIO set-up itself.
   for ( std::uint8_t area : { 0, 1, 3 } ) {
      if ( !checksumGood( s, area ) ) {
         VTRACE( tr, 9, "Cfp2MsaMis Disabled- checksum bad." );
         return disabled( XcvrStateReason::badChecksum );
      }
   }
   return enabled( XcvrStateReason::usable );
}

XcvrState mboXcvrState( Vyr::Ptr< MboNewStatus const > const & status ) {
   MboNewStatus const & s = *status;
   if ( notPresent( s ) ) return disabled( XcvrStateReason::notPresent );
   // No decoded pages: the module's page layout is not one we know.
   MboEepromContents const * pages = s.pageContents().ptr();
   if ( !pages ) return disabled( XcvrStateReason::unusable );
   if ( !checksumGood( s, pages->checksumArea() ) ) {
      return disabled( XcvrStateReason::badChecksum );
   }
   return enabled( XcvrStateReason::usable );
}

namespace {

template< class T >
Vyr::Ptr< T const > asForm( Vyr::Ptr< XcvrNewStatus const > const & status ) {
   Vyr::Ptr< T const > p = Vyr::ptrCast< T const >( status );
   VANTREL_ASSERT( p, "status entity is not of the type its xcvrType names" );
   return p;
}

} // namespace

XcvrState XcvrStatusHelper::getXcvrState( Vyr::Ptr< XcvrNewStatus const > const & status ) const {
   VANTREL_ASSERT( status, "getXcvrState without a status" );
   switch ( status->xcvrType() ) {
    case XcvrType::sfpPlus: return sfpXcvrState( asForm< SfpNewStatus >( status ) );
    case XcvrType::qsfpPlus: return qsfpXcvrState( asForm< QsfpNewStatus >( status ) );
    case XcvrType::rj45: return rj45XcvrState( asForm< Rj45NewStatus >( status ) );
    case XcvrType::mbo: return mboXcvrState( asForm< MboNewStatus >( status ) );
    case XcvrType::cfp2: return cfp2XcvrState( asForm< Cfp2NewStatus >( status ) );
    case XcvrType::osfp:
    case XcvrType::qsfpDd:
    case XcvrType::qsfpCmis:
    case XcvrType::dsfp:
    case XcvrType::sfpDd: return cmisXcvrState( asForm< CmisStatus >( status ) );
    case XcvrType::unknown: break;
   }
   // Every slot's status is created as one of the form types.
   VANTREL_ASSERT( 0, "status entity of no known transceiver type" );
   return XcvrState{};
}

bool XcvrStatusHelper::isKnownForm( XcvrNewStatus const & s ) {
   switch ( s.xcvrType() ) {
    case XcvrType::sfpPlus: return dynamic_cast< SfpNewStatus const * >( &s );
    case XcvrType::qsfpPlus: return dynamic_cast< QsfpNewStatus const * >( &s );
    case XcvrType::rj45: return dynamic_cast< Rj45NewStatus const * >( &s );
    case XcvrType::mbo: return dynamic_cast< MboNewStatus const * >( &s );
    case XcvrType::cfp2: return dynamic_cast< Cfp2NewStatus const * >( &s );
    case XcvrType::osfp:
    case XcvrType::qsfpDd:
    case XcvrType::qsfpCmis:
    case XcvrType::dsfp:
    case XcvrType::sfpDd: return dynamic_cast< CmisStatus const * >( &s );
    case XcvrType::unknown: break;
   }
   return false;
}

char const * cmisStatusTypeName( std::string const & slotType ) {
   static constexpr std::array< std::pair< std::string_view, char const * >, 5 > types = { {
      { "osfp", "Xcvr::OsfpStatus" },
      { "qsfpDd", "Xcvr::QsfpDdStatus" },
      { "qsfpCmis", "Xcvr::QsfpCmisStatus" },
      { "dsfp", "Xcvr::DsfpStatus" },
      { "sfpDd", "Xcvr::SfpDdStatus" },
   } };
   for ( auto const & [ slot, type ] : types ) {
      if ( slotType == slot ) return type;
   }
   return nullptr;
}

// ---------------------------------------------------------------- creation

namespace {

// Creates (or takes the existing) entity and views it as the form's type. An
// entity of that name but of another type is left alone.
template< class T >
Vyr::Ptr< T > createStatus( Vyr::Dir & dir, char const * typeName, std::string const & slot ) {
   Vyr::Ptr< Vyr::Entity > e = dir.createEntity( typeName, slot );
   Vyr::Ptr< T > s = Vyr::ptrCast< T >( e );
   if ( !s ) {
      VTRACE( tr, 0, "doCreateStatusEntries: slot {}: {} is not a {}, skipped", slot,
              e ? "the existing entity" : "no entity could be created and it", typeName );
   }
   return s;
}

void createLanes( XcvrNewStatus & s ) {
   for ( std::uint32_t lane = 0; lane < s.maxChannels(); ++lane ) {
      s.laneStatusIs( std::to_string( lane ) );
   }
}

void finish( XcvrNewStatus & s, std::uint32_t fruGenerationId ) {
   s.fruGenerationIdIs( fruGenerationId );
   s.readyIs( true );
}

} // namespace

void XcvrStatusHelper::doCreateStatusEntries() {
   std::string missing;
   auto need = [ &missing ]( bool present, char const * name ) {
      if ( !present ) missing += missing.empty() ? name : std::string( ", " ) + name;
   };
   need( bool( statusDir() ), "statusDir" );
   need( bool( sfpConfigDir() ), "sfpConfigDir" );
   need( bool( qsfpConfigDir() ), "qsfpConfigDir" );
   need( bool( rj45ConfigDir() ), "rj45ConfigDir" );
   need( bool( mboConfigDir() ), "mboConfigDir" );
   need( bool( cfp2ConfigDir() ), "cfp2ConfigDir" );
   need( bool( cmisConfigDir() ), "cmisConfigDir" );
   if ( !missing.empty() ) {
      // All or nothing: a half-built status directory would look like
      // slots without modules rather than like a set-up error.
      VTRACE( tr, 0, "doCreateStatusEntries refused: {} not set", missing );
      return;
   }
   Vyr::Dir & dir = *statusDir();

   VendorInfo maker;
   maker.vendorName = "Torlex Networks";

   for ( auto const & [ slot, cfg ] : sfpConfigDir()->xcvrConfigMap() ) {
      auto s = createStatus< SfpNewStatus >( dir, "Xcvr::SfpNewStatus", slot );
      if ( !s ) continue;
      s->swappabilityIs( XcvrSwappability::pluggable );
      s->attnTableIs( attnTable() );
      s->xcvrConfigIs( cfg );
      s->xgcIs( xgc() );
      s->xumIs( cfg->xum() );
      s->sfpSlotCapabilitiesIs( cfg->sfpSlotCapabilities() );
      finish( *s, sfpConfigDir()->generationId() );
   }

   for ( auto const & [ slot, cfg ] : qsfpConfigDir()->xcvrConfigMap() ) {
      auto s = createStatus< QsfpNewStatus >( dir, "Xcvr::QsfpNewStatus", slot );
      if ( !s ) continue;
      // Swappability stays as the status type creates it.
      s->attnTableIs( attnTable() );
      s->xcvrConfigIs( cfg );
      s->xgcIs( xgc() );
      s->xumIs( cfg->xum() );
      s->qsfpSlotCapabilitiesIs( cfg->qsfpSlotCapabilities() );
      finish( *s, qsfpConfigDir()->generationId() );
   }

   for ( auto const & [ slot, cfg ] : rj45ConfigDir()->xcvrConfigMap() ) {
      auto s = createStatus< Rj45NewStatus >( dir, "Xcvr::Rj45NewStatus", slot );
      if ( !s ) continue;
      // No controller runs on a copper port: it is born present and final.
      s->swappabilityIs( XcvrSwappability::fixed );
      s->attnTableIs( attnTable() );
      s->xcvrConfigIs( cfg );
      s->presenceIs( XcvrPresence::xcvrPresent );
      s->generationIdIs( 1 );
      s->vendorInfoIs( maker );
      s->mediaTypeIs( cfg->localMediaType() );
      finish( *s, rj45ConfigDir()->generationId() );
   }

   for ( auto const & [ slot, cfg ] : mboConfigDir()->xcvrConfigMap() ) {
      auto s = createStatus< MboNewStatus >( dir, "Xcvr::MboNewStatus", slot );
      if ( !s ) continue;
      s->swappabilityIs( XcvrSwappability::fixed );
      s->attnTableIs( attnTable() );
      s->xcvrConfigIs( cfg );
      s->vendorInfoIs( maker );
      // One lane a lane of the name's channel map (the platform's 12 without one).
      if ( auto const n = cfg->laneToChannelMappings() ) {
         auto caps = s->capabilities();
         caps.maxChannels = static_cast< std::uint32_t >( n );
         s->capabilitiesIs( caps );
      }
      createLanes( *s );
      finish( *s, mboConfigDir()->generationId() );
   }

   for ( auto const & [ slot, cfg ] : cfp2ConfigDir()->xcvrConfigMap() ) {
      auto s = createStatus< Cfp2NewStatus >( dir, "Xcvr::Cfp2NewStatus", slot );
      if ( !s ) continue;
      s->swappabilityIs( XcvrSwappability::pluggable );
      s->attnTableIs( attnTable() );
      s->xcvrConfigIs( cfg );
      s->xgcIs( xgc() );
      s->xumIs( cfg->xum() );
      s->cfpxTuneStatusIs( "tuneStatus" );
      s->cfp2SlotCapabilitiesIs( Cfp2SlotCapabilities::parse( cfg->cfp2SlotCapabilities() ) );
      finish( *s, cfp2ConfigDir()->generationId() );
   }

   for ( auto const & [ slot, cfg ] : cmisConfigDir()->xcvrConfigMap() ) {
      // The slot type comes from the platform's configuration files: one we
      // do not know costs that slot its status, never the agent.
      char const * typeName = cmisStatusTypeName( cfg->slotType() );
      if ( !typeName ) {
         VTRACE( tr, 0, "doCreateStatusEntries: slot {}: unknown CMIS slot type \"{}\", skipped",
                 slot, cfg->slotType() );
         continue;
      }
      dir.createEntity( typeName, slot );
      auto s = Vyr::ptrCast< CmisStatus >( dir.entityPtr( slot ) );
      if ( !s ) {
         VTRACE( tr, 0, "doCreateStatusEntries: slot {}: the existing entity is not a {}, skipped",
                 slot, typeName );
         continue;
      }
      s->xcvrSlotTypeIs( cfg->slotType() );
      s->swappabilityIs( XcvrSwappability::pluggable );
      s->attnTableIs( attnTable() );
      s->xcvrConfigIs( cfg );
      s->xgcIs( xgc() );
      s->xumIs( cfg->xum() );
      s->cmisSlotCapabilitiesIs( cfg->cmisSlotCapabilities() );
      createLanes( *s );
      finish( *s, cmisConfigDir()->generationId() );
   }
}

Vyr::Ptr< XcvrStatusHelper > XcvrStatusHelper::XcvrStatusHelperIs( std::string const & name ) {
   auto h = Vyr::make< XcvrStatusHelper >( name );
   h->hasNotificationActiveIs( true );
   return h;
}

Vyr::Ptr< XcvrStatusHelper > xcvrStatusHelperFactory( std::string const & name ) {
   return XcvrStatusHelper::XcvrStatusHelperIs( name );
}

namespace {

// The host creates the helper by type name and invokes its operations.
Vyr::TypeRegistrar< XcvrStatusHelper > statusHelperType( "Xcvr::XcvrStatusHelper" );
[[maybe_unused]] bool const statusHelperOps =
   ( statusHelperType
      .factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return xcvrStatusHelperFactory( a.size() ? a.str( 0 ) : std::string() );
      } )
      .op( "doCreateStatusEntries",
           []( XcvrStatusHelper & h, Vyr::Args const & ) { h.doCreateStatusEntries(); } )
      .op( "getXcvrState", { Vyr::param< Vyr::Ptr< XcvrNewStatus const > >( "status" ) },
           []( XcvrStatusHelper const & h, Vyr::Args const & a ) {
         // The argument comes from outside the agent: refuse what the
         // derivation cannot take instead of stopping on it.
         auto status = a.ptr< XcvrNewStatus const >( 0 );
         if ( !status ) throw Vyr::Args::ArgError( "getXcvrState: no status given" );
         if ( !XcvrStatusHelper::isKnownForm( *status ) ) {
            throw Vyr::Args::ArgError( "getXcvrState: " + status->name() +
                                       " is not the status of a known transceiver form" );
         }
         return std::int64_t( h.getXcvrState( status ).value() );
      } ),
     true );

} // namespace

} // namespace Xcvr

// The reflected fields' visits of the classes declared in XcvrStatusHelper.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( XcvrStatusHelper, XCVR_STATUS_HELPER_FIELDS )
} // namespace Xcvr
