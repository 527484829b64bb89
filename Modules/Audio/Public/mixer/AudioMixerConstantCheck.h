#pragma once
// The rules a constant must keep before a mixer runtime is built on it:
// the runtime indexes its arrays without further checks.
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"

namespace audio::mixer
{
// The first rule the constant breaks, or null when a runtime may be built.
const char* FindMixerConstantFault(const AudioMixerConstant& constant);
// True when the constant keeps every rule; otherwise logs one error naming
// the rule it breaks.
bool CheckMixerConstant(const AudioMixerConstant& constant);
} // namespace audio::mixer
