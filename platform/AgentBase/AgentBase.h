#pragma once
// The agent base library: the helper that reports completed boot stages.
#include "Stage/Stage.h"
#include "Vyr/Vyr.h"

namespace AgentBase {
// Reports completed boot stages: each completion is counted and timed in the
// boot-stage completion directory.
class StagesHelperBase : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
#define STAGES_FIELDS( A, P, C, E, O )                                            \
   P( Stage::CompletionStatusDir, completionStatusDir )                           \
   C( std::string, double, completedAt )
   explicit StagesHelperBase( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( STAGES_FIELDS )
   virtual void doStageComplete( std::string const & stage );
};
} // namespace AgentBase
