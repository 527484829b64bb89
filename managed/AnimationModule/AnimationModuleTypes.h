#pragma once
// The managed classes of the animation module ("QuarnEngine.AnimationModule.dll").
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
inline constexpr const char kAnimationModuleImage[] = "QuarnEngine.AnimationModule.dll";

// The state-machine player of an object, over the engine's internal calls.
struct Animator : Behaviour
{
    // Whether a playable graph drives the animator; no graph is built yet,
    // so it stays false unless a test sets it.
    bool m_HasBoundPlayables;

    void SetTrigger(KavexString* name);
    void ResetTrigger(KavexString* name);
    bool get_hasBoundPlayables() { return m_HasBoundPlayables; }
};
} // namespace QuarnEngine
