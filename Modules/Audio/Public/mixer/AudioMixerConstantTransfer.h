#pragma once
// The stored form of a mixer's constant, for the type-tree build, the
// binary read and write and the tolerant read. Readers rebuild the constant
// from what they read; a constant whose paired arrays differ in length, or
// that names effect type 0, is rejected: it is released, left null and one
// error is logged.
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"

namespace audio::mixer
{
// The constant as the field `name`; a null constant is made empty first.
template <class TransferFunction>
void TransferAudioMixerConstant(TransferFunction& transfer, AudioMixerConstant*& constant, memory::Allocator& allocator, const char* name);
} // namespace audio::mixer
