#pragma once
// Boot stages: the directory of completed stages.
#include "Redundancy/Redundancy.h"
#include "Rellu/Rellu.h"
#include "Vyr/Vyr.h"

namespace Stage {
#define COMPLETION_FIELDS( A, P, C, E, O ) C( std::string, std::uint32_t, stageCompleted )
VYR_ENTITY_CLASS( CompletionStatusDir, Vyr::Entity, COMPLETION_FIELDS )

// Tells whether a hitless reload is still in progress, from what the
// reload, the boot stages and the redundancy library show.
class RelluCompletionDetector : public Vyr::PtrInterface {
 public:
   RelluCompletionDetector( Vyr::Ptr< Rellu::RelluStatus const > relluStatus,
                            Vyr::Ptr< CompletionStatusDir const > bootCompletionStatusDir,
                            Vyr::Ptr< Redundancy::RedundancyStatus const > redundancyStatus )
         : relluStatus_( std::move( relluStatus ) ), bootCompletionStatusDir_( std::move( bootCompletionStatusDir ) ),
           redundancyStatus_( std::move( redundancyStatus ) ) {}
   bool isHitlessReloadInProgress() const { return relluStatus_ && relluStatus_->hitlessReloadInProgress(); }

 private:
   Vyr::Ptr< Rellu::RelluStatus const > relluStatus_;
   Vyr::Ptr< CompletionStatusDir const > bootCompletionStatusDir_;
   Vyr::Ptr< Redundancy::RedundancyStatus const > redundancyStatus_;
};

inline Vyr::Ptr< RelluCompletionDetector >
relluCompletionDetectorFactory( Vyr::Ptr< Rellu::RelluStatus const > const & relluStatus,
                                Vyr::Ptr< CompletionStatusDir const > const & bootCompletionStatusDir,
                                Vyr::Ptr< Redundancy::RedundancyStatus const > const & redundancyStatus ) {
   return Vyr::make< RelluCompletionDetector >( relluStatus, bootCompletionStatusDir, redundancyStatus );
}
} // namespace Stage
