#pragma once
// The bound target kinds that write a transform, which the legacy animation
// component's curve binding and its blend both ask of a target. Internal to
// the animation component.
#include <cstdint>
#include "Runtime/Core/Animation/AnimationBinding.h"

inline bool IsTransformKind(uint32_t kind)
{
    return kind >= kTargetTransformPosition && kind <= kTargetTransformEuler;
}
