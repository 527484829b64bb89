#pragma once
// Moving a clip's sampled curves into the Animator's value layout: per value
// the clip's binding names the curves that feed it (AnimationSetClip),
// rotations come from quaternion or Euler curves, ints from int or
// object-reference curves. Values the clip does not animate take the
// defaults and the caller's default mask value, so a caller can tell them
// from animated ones. The same for the clip's start, stop and reference
// values, and the root bone's transforms for generic root motion.
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Modules/Animation/kinora/ValueArray.h"

namespace kinora
{
// The objects a clip's object-reference curves switch between: count
// entries of entrySize bytes, the first 32 bits of each the stored value.
struct ClipObjectReferences
{
    const void* m_Entries = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_EntrySize = 4;
};

// The root bone's transforms from its own curves: at the previous and the
// current sample, at the clip's stop and start.
struct ClipTransformSamples
{
    xform m_PreviousX;
    xform m_CurrentX;
    xform m_StopX;
    xform m_StartX;
    uint8_t m_HasPosition = 0;
    uint8_t m_HasRotation = 0;
};

// Four identity transforms; the flags are left alone.
void InitClipTransformSamples(ClipTransformSamples& samples);

// Degrees about x, y, z in one of the six rotation orders (0-5; another
// gives the identity).
float4 EulerDegreesToQuaternion(const float3& degrees, int32_t order);

// samples holds sampleCount floats (the clip's curves); a curve index that
// does not fit in them counts as not animated. An object-reference sample
// that is negative, not a number or past the table gives the default too.
// With a write filter, positions, rotations, scales and floats are written
// only where it is set; ints always.
void ClipSamplesToValues(const ValueArray& defaults, const float* samples, uint32_t sampleCount, const AnimationSetClip& binding,
                         const ClipObjectReferences& references, ValueArray& output, ValueArrayMask& mask, uint8_t defaultMask,
                         const ValueArrayMask* writeFilter = nullptr);
// One clip's samples as an input of a weighted sum: what ClipSamplesToValues
// reads (the defaults, the samples, the binding, the references and the
// default mask) and the input's weight.
struct ClipSampleSource
{
    const ValueArray* defaults = nullptr;
    const float* samples = nullptr;
    uint32_t sampleCount = 0;
    const AnimationSetClip* binding = nullptr;
    ClipObjectReferences references;
    uint8_t defaultMask = 0;
    float weight = 0.0f;
};

// For each source in turn, ClipSamplesToValues into a record of the
// accumulator's shape whose mask starts clear and ValueArrayAccumulate of
// that record by the source's weight; in one walk over the values and
// without the records: the same sums, masks and weights bit for bit. The
// write filter is every source's.
void ClipSamplesAccumulate(const ClipSampleSource* sources, uint32_t sourceCount, const ValueArrayMask* writeFilter, ValueArray& accumulator,
                           ValueArrayMask& accumulatorMask, ValueArrayWeight& weight);
// The floats alone.
void ClipSamplesToFloatValues(const ValueArray& defaults, const float* samples, uint32_t sampleCount, const AnimationSetClip& binding,
                              ValueArray& output, ValueArrayMask& mask, uint8_t defaultMask);
// The start, stop and reference values of every masked value the clip
// animates, from the constant's value deltas and reference pose (the start
// where it has none); other values are not written.
void ClipStartStopValues(const ClipMuscleConstant& constant, const AnimationSetClip& binding, const ValueArrayMask& mask, ValueArray& start,
                         ValueArray& stop, ValueArray& reference);
// The root bone's transforms: translation and rotation from its position
// (positionIndex) and rotation (rotationIndex) values of the two sample
// sets, start and stop from the value deltas; -1 for a value not in the
// layout.
void ClipSamplesToTransformSamples(int32_t positionIndex, int32_t rotationIndex, const ClipMuscleConstant& constant, const float* previous,
                                   const float* current, const AnimationSetClip& binding, ClipTransformSamples& out);
// Samples reference's clip at time and stores, per curve of target, the
// value of the reference curve bound to the same slot of set (built for
// [target's clip, reference's clip]) in m_ValueArrayReferencePose, from
// allocator; curves without a counterpart, and rotations that either clip
// animates both as a quaternion and as Euler angles, keep 0. Euler values
// are degrees, as on the clips' curves.
void SampleReferencePose(ClipMuscleConstant& target, const ClipMuscleConstant& reference, const AnimationSet& set, RuntimeBaseAllocator& allocator,
                         float time);
} // namespace kinora
