#pragma once
// The managed classes of the animation module ("QuarnEngine.AnimationModule.dll").
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
inline constexpr const char kAnimationModuleImage[] = "QuarnEngine.AnimationModule.dll";

// The state-machine player of an object, over the engine's internal calls.
struct Animator : Behaviour
{
    void SetTrigger(KavexString* name);
};
} // namespace QuarnEngine
