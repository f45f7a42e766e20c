#pragma once
// Hitless-reload status of the agent: set by the host while a reload is under
// way, read by the controllers to take modules over without a reset. The
// agent itself never writes it.
#include "Vyr/Vyr.h"

#define XCVR_RELLU_RELOAD_FIELDS( A, P, C, E, O ) A( bool, relluReloadUnderway, false )
class XcvrAgentRelluReloadStatus : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
   XcvrAgentRelluReloadStatus() = default;
   VYR_FIELDS( XCVR_RELLU_RELOAD_FIELDS )
   static Vyr::Ptr< XcvrAgentRelluReloadStatus > XcvrAgentRelluReloadStatusIs();
};

Vyr::Ptr< XcvrAgentRelluReloadStatus > xcvrAgentRelluReloadStatusFactory();
