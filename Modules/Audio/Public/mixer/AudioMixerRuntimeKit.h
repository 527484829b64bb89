#pragma once
// What the mixer runtime's two halves (building and updating) share: the
// check of its kit calls and the bypass rule of its effects.
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

namespace audio::mixer
{
struct EffectConstant;
struct GroupConstant;

// False for a failing result, printed as "Kit error in <module> line <line>: code=<text> (<code>)".
bool CheckMixerKitCall(KitResult result, int32_t line);

// An effect is bypassed when its wet level is 0 or it or its group is
// bypassed, and it is one the rule may bypass: a kit or plug-in effect, or
// a send whose level is 0.
bool IsMixerEffectBypassed(const EffectConstant& effect, const GroupConstant& group, float wetGain);
} // namespace audio::mixer
