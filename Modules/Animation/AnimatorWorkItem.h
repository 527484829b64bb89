#pragma once
// One Animator's share of a batched update pass: the sources of every
// output bound to it (its own controller playable first) and the change
// systems its transform writes add. Internal to the batched update.
#include <cstdint>
#include <vector>
#include "Modules/Animation/AnimatorGraphEvaluation.h"

class Animator;
class PlayableOutput;

struct AnimatorWorkItem
{
    // Held by id: a script callback between steps may destroy the Animator
    // or its object, so the pointer is looked up again after each one.
    int32_t m_AnimatorID = 0;
    // Null once the Animator is gone or lost its evaluation data.
    Animator* m_Animator = nullptr;
    uint64_t m_ExtraChangeMask = 0;
    AnimatorJobRecord m_Job;
    // The job's evaluation target: the Animator's pose output.
    AnimationEvalOutput m_PoseTarget;
};

// One item per Animator, outputs in order; an output without source or
// target, a disabled Animator (unless forced) and an unbound one are
// skipped. The prepare pass takes culled Animators unless completely
// culled; the evaluate pass only visible ones.
void BuildAnimatorWorkItems(PlayableOutput* const* outputs, uint32_t count, bool prepare, bool force, std::vector<AnimatorWorkItem>& items);
// Looks the Animator up again; false (and the pointer cleared) when it is
// gone or has no avatar data or bindings left to evaluate.
bool RevalidateAnimatorWorkItem(AnimatorWorkItem& item);
