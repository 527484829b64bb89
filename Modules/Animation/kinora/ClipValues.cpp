/*
 * Maps a clip's flat array of curve samples to the Animator's typed values through the index maps
 * of an AnimationSetClip. A map entry is the index of the value's first sample, and one that does
 * not fit the samples counts as not animated, so a default is used or nothing is written.
 * ClipSamplesToValues overwrites the output from one clip, while ClipSamplesAccumulate adds
 * several weighted clips to running sums. Start and stop deltas are split into flat arrays where
 * the same readers are to serve them. SampleReferencePose goes from samples to samples, writing
 * one clip's pose in another clip's curve layout.
 */
#include "Modules/Animation/kinora/ClipValues.h"
#include <cmath>
#include <cstring>
#include "Modules/Animation/kinora/ClipMuscle.h"
#include "Modules/Animation/kinora/EulerToQuaternionSimd.h"
#include "Modules/Animation/kinora/ValueArrayLanes.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/QuaternionToEulerSimd.h"

namespace kinora
{
namespace
{
// A curve index that fits width values in count.
bool Fits(int32_t index, uint32_t width, uint32_t count)
{
    // The sum is taken in 64 bits so that it cannot wrap. Index 5 with width 3 needs a count of at
    // least 8, and the -1 of an unmapped value never fits. With a count of 0 nothing fits, which
    // lets callers pass null samples.
    return index >= 0 && uint64_t(index) + width <= count;
}

float3 Read3(const float* s, int32_t i)
{
    return float3{s[i], s[i + 1], s[i + 2], 0.0f};
}

float4 UnitOrIdentity(const float4& q)
{
    const float dot = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a dot product that is not a number also gives the
    // identity.
    if (!(dot > 1e-30f))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    const float inverse = 1.0f / std::sqrt(dot);
    return float4{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

// The rotation value i from its quaternion or Euler curves; false when the
// clip animates neither.
bool ReadRotation(const float* s, uint32_t count, const AnimationSetClip& binding, uint32_t i, bool normalize, float4& out)
{
    // Quaternion curves win over Euler curves when a value has both. The output is written only
    // when the result is true.
    if (const int32_t q = binding.m_RotationMap[i]; Fits(q, 4, count))
    {
        const float4 raw{s[q], s[q + 1], s[q + 2], s[q + 3]};
        // Raw components are kept on request, so that start, stop and reference values stay as
        // stored.
        out = normalize ? UnitOrIdentity(raw) : raw;
        return true;
    }
    if (const int32_t e = binding.m_EulerMap[i]; Fits(e, 3, count))
    {
        // A clip without an order map uses rotation order 0 for its Euler curves.
        out = EulerDegreesToQuaternion(Read3(s, e), binding.m_EulerOrderMap ? binding.m_EulerOrderMap[i] : 0);
        return true;
    }
    return false;
}

// The start and stop values of the deltas as two flat arrays, so that the
// readers of sampled values serve them too.
void SplitDeltas(const ValueDelta* deltas, uint32_t count, dynamic_array<float>& starts, dynamic_array<float>& stops)
{
    // The contents may start uninitialized because the loop writes every element. Null deltas are
    // fine with a count of 0.
    starts.resize_uninitialized(count);
    stops.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        starts[i] = deltas[i].m_Start;
        stops[i] = deltas[i].m_Stop;
    }
}

bool Writes(const ValueArrayMask* filter, const uint8_t* filterValues, uint32_t i)
{
    // filterValues is read only when there is a filter, so callers pass null for it otherwise.
    return !filter || filterValues[i];
}

// Positions or scales: three curves each.
void VectorsToValues(const float3* defaults, const float* samples, uint32_t count, const int16_t* map, uint32_t valueCount, float3* output,
                     uint8_t* mask, uint8_t defaultMask, const uint8_t* filter)
{
    for (uint32_t i = 0; i < valueCount; ++i)
    {
        // A value that is filtered out keeps both its old output and its old mask.
        if (filter && !filter[i])
            continue;
        const bool animated = Fits(map[i], 3, count);
        // One 16-byte store: the readers load each value whole.
        lanes::StoreLanes(output[i], animated ? lanes::LoadThree(samples + map[i]) : lanes::LoadLanes(defaults[i]));
        // The mask separates animated values, marked 1, from defaults, which get the caller's
        // mark.
        mask[i] = animated ? 1 : defaultMask;
    }
}

void VectorsStartStop(const int16_t* map, const uint8_t* mask, uint32_t valueCount, const float* starts, const float* stops, const float* references,
                      uint32_t count, float3* start, float3* stop, float3* reference)
{
    for (uint32_t i = 0; i < valueCount; ++i)
        if (mask[i] && Fits(map[i], 3, count))
        {
            start[i] = Read3(starts, map[i]);
            stop[i] = Read3(stops, map[i]);
            reference[i] = Read3(references, map[i]);
        }
}

void FloatsToValues(const ValueArray& defaults, const float* samples, uint32_t count, const AnimationSetClip& binding, ValueArray& output,
                    ValueArrayMask& mask, uint8_t defaultMask, const ValueArrayMask* filter)
{
    for (uint32_t i = 0; i < output.m_FloatCount; ++i)
    {
        if (!Writes(filter, filter ? filter->m_FloatValues.Get() : nullptr, i))
            continue;
        const int32_t index = binding.m_FloatMap[i];
        const bool animated = Fits(index, 1, count);
        // The index is used only after Fits accepted it, so samples may be null when count is 0.
        output.m_FloatValues[i] = animated ? samples[index] : defaults.m_FloatValues[i];
        mask.m_FloatValues[i] = animated ? 1 : defaultMask;
    }
}

// The object-reference table's entry selected by a sample; false for a
// sample that selects none.
bool ObjectReference(const ClipObjectReferences& references, float sample, int32_t& out)
{
    // The negated comparisons also reject a sample that is not a number, and the range is checked
    // before the conversion to an integer. With 3 entries, 2.7 selects entry 2 and 3.0 selects
    // none.
    if (!(sample >= 0.0f) || !(sample < float(references.m_Count)) || !references.m_Entries)
        return false;
    const uint32_t entry = uint32_t(sample);
    if (entry >= references.m_Count)
        return false;
    // Entries lie m_EntrySize bytes apart and only the first four bytes of one are taken. The
    // offset is computed in 64 bits, and memcpy needs no alignment.
    std::memcpy(&out, static_cast<const uint8_t*>(references.m_Entries) + uint64_t(entry) * references.m_EntrySize, sizeof(int32_t));
    return true;
}

// An int sample truncated toward zero; one outside the int range is taken
// as not animated rather than converted.
bool Truncated(float sample, int32_t& out)
{
    // Both bounds are exclusive and a sample that is not a number fails them, so the conversion is
    // always defined. For example, -2.9 becomes -2.
    if (!(sample > -2147483648.0f && sample < 2147483648.0f))
        return false;
    out = int32_t(sample);
    return true;
}
} // namespace

void InitClipTransformSamples(ClipTransformSamples& samples)
{
    samples.m_PreviousX = samples.m_CurrentX = samples.m_StopX = samples.m_StartX = xform();
}

float4 EulerDegreesToQuaternion(const float3& degrees, int32_t order)
{
    // An order outside the known range gives the identity, so the cast to RotationOrder below only
    // sees valid values.
    if (order < 0 || order >= kRotationOrderCount)
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    const Quaternionf q = EulerToQuaternion(Vector3f(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians),
                                            RotationOrder(order));
    return float4{q.x, q.y, q.z, q.w};
}

// Each value comes from its curves when they fit, else from the defaults, and its mask records
// which. The defaults, the maps and the masks must cover the output's counts, because the loops
// are bounded by the output alone.
void ClipSamplesToValues(const ValueArray& defaults, const float* samples, uint32_t sampleCount, const AnimationSetClip& binding,
                         const ClipObjectReferences& references, ValueArray& output, ValueArrayMask& mask, uint8_t defaultMask,
                         const ValueArrayMask* writeFilter)
{
    // Null samples count as none, so every value not filtered out becomes its default.
    const uint32_t count = samples ? sampleCount : 0;
    VectorsToValues(defaults.m_PositionValues.Get(), samples, count, binding.m_PositionMap, output.m_PositionCount, output.m_PositionValues.Get(),
                    mask.m_PositionValues.Get(), defaultMask, writeFilter ? writeFilter->m_PositionValues.Get() : nullptr);
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
    {
        if (!Writes(writeFilter, writeFilter ? writeFilter->m_QuaternionValues.Get() : nullptr, i))
            continue;
        float4 q;
        // Rotations are normalized here, because four separately sampled curves need not form a
        // unit quaternion.
        const bool animated = ReadRotation(samples, count, binding, i, true, q);
        output.m_QuaternionValues[i] = animated ? q : defaults.m_QuaternionValues[i];
        mask.m_QuaternionValues[i] = animated ? 1 : defaultMask;
    }
    VectorsToValues(defaults.m_ScaleValues.Get(), samples, count, binding.m_ScaleMap, output.m_ScaleCount, output.m_ScaleValues.Get(),
                    mask.m_ScaleValues.Get(), defaultMask, writeFilter ? writeFilter->m_ScaleValues.Get() : nullptr);
    FloatsToValues(defaults, samples, count, binding, output, mask, defaultMask, writeFilter);
    // The write filter is not consulted for ints: they are written in any case.
    for (uint32_t i = 0; i < output.m_IntCount; ++i)
    {
        const int32_t index = binding.m_DiscreteMap[i];
        int32_t value = 0;
        bool animated = Fits(index, 1, count);
        // A fitting curve can still end as not animated, when its sample selects no table entry or
        // lies outside the int range. The value then falls back to the default, mask included.
        if (animated)
            animated = binding.m_DiscreteIsPPtrMap && binding.m_DiscreteIsPPtrMap[i] ? ObjectReference(references, samples[index], value)
                                                                                     : Truncated(samples[index], value);
        output.m_IntValues[i] = animated ? value : defaults.m_IntValues[i];
        mask.m_IntValues[i] = animated ? 1 : defaultMask;
    }
}

namespace
{
uint32_t Smallest(uint32_t a, uint32_t b, uint32_t c)
{
    // Bounds a loop by the shortest of the sums, the masks and the weights, so that none is
    // indexed past its end.
    return a < b ? (a < c ? a : c) : (b < c ? b : c);
}

// A source without samples reads as a clip that animates nothing.
uint32_t SampleCount(const ClipSampleSource& source)
{
    return source.samples ? source.sampleCount : 0;
}

// The map and the defaults of positions or of scales.
struct PositionMaps
{
    // Passed as a template argument, so that one accumulation loop serves both kinds of vector
    // without choosing the map for every value.
    static const int16_t* Map(const AnimationSetClip& binding) { return binding.m_PositionMap; }
    static const float3* Defaults(const ValueArray& values) { return values.m_PositionValues.Get(); }
};
struct ScaleMaps
{
    static const int16_t* Map(const AnimationSetClip& binding) { return binding.m_ScaleMap; }
    static const float3* Defaults(const ValueArray& values) { return values.m_ScaleValues.Get(); }
};

// Positions or scales as VectorsToValues reads them: each value's sum,
// weight and mark are read once, every source adds to them in order, and
// they are stored once.
template <class Maps>
void AccumulateVectorSamples(const ClipSampleSource* sources, uint32_t sourceCount, uint32_t valueCount, const uint8_t* filter, float3* sums,
                             uint8_t* present, float* weights)
{
    for (uint32_t i = 0; i < valueCount; ++i)
    {
        if (filter && !filter[i])
            continue;
        // Starts from what the accumulator already holds, so sources add to the results of earlier
        // calls. The accumulator, its mask and its weights must hold valid values beforehand.
        lanes::Lanes sum = lanes::LoadLanes(sums[i]);
        float weight = weights[i];
        uint8_t mark = present[i];
        bool added = false;
        for (uint32_t k = 0; k < sourceCount; ++k)
        {
            const ClipSampleSource& source = sources[k];
            const int32_t index = Maps::Map(*source.binding)[i];
            if (Fits(index, 3, SampleCount(source)))
                lanes::AddValue<false>(sum, weight, mark, lanes::LoadThree(source.samples + index), source.weight);
            else if (source.defaultMask)
                lanes::AddValue<false>(sum, weight, mark, lanes::LoadLanes(Maps::Defaults(*source.defaults)[i]), source.weight);
            else
                continue;
            added = true;
        }
        // Without a contribution the stored sum, weight and mark are left untouched.
        if (!added)
            continue;
        lanes::StoreLanes(sums[i], sum);
        weights[i] = weight;
        present[i] = mark;
    }
}
} // namespace

// Positions, scales and rotations are gathered in local copies and stored once per value, while
// floats and ints are added straight into the arrays. Every source needs a binding, since it is
// dereferenced without a check, and needs defaults when its default mask is set.
void ClipSamplesAccumulate(const ClipSampleSource* sources, uint32_t sourceCount, const ValueArrayMask* writeFilter, ValueArray& accumulator,
                           ValueArrayMask& accumulatorMask, ValueArrayWeight& weight)
{
    if (sourceCount == 0)
        return;
    AccumulateVectorSamples<PositionMaps>(sources, sourceCount, Smallest(accumulator.m_PositionCount, accumulatorMask.m_PositionCount, weight.m_PositionCount),
                                          writeFilter ? writeFilter->m_PositionValues.Get() : nullptr, accumulator.m_PositionValues.Get(),
                                          accumulatorMask.m_PositionValues.Get(), weight.m_PositionValues.Get());
    AccumulateVectorSamples<ScaleMaps>(sources, sourceCount, Smallest(accumulator.m_ScaleCount, accumulatorMask.m_ScaleCount, weight.m_ScaleCount),
                                       writeFilter ? writeFilter->m_ScaleValues.Get() : nullptr, accumulator.m_ScaleValues.Get(),
                                       accumulatorMask.m_ScaleValues.Get(), weight.m_ScaleValues.Get());
    const uint32_t quaternions = Smallest(accumulator.m_QuaternionCount, accumulatorMask.m_QuaternionCount, weight.m_QuaternionCount);
    for (uint32_t i = 0; i < quaternions; ++i)
    {
        if (!Writes(writeFilter, writeFilter ? writeFilter->m_QuaternionValues.Get() : nullptr, i))
            continue;
        lanes::Lanes sum = lanes::LoadLanes(accumulator.m_QuaternionValues[i]);
        float total = weight.m_QuaternionValues[i];
        uint8_t mark = accumulatorMask.m_QuaternionValues[i];
        bool added = false;
        for (uint32_t k = 0; k < sourceCount; ++k)
        {
            const ClipSampleSource& source = sources[k];
            // Set only when ReadRotation succeeds; the selection below reads it in that case
            // alone.
            float4 q;
            const bool animated = ReadRotation(source.samples, SampleCount(source), *source.binding, i, true, q);
            if (!animated && !source.defaultMask)
                continue;
            // Rotations use the other form of AddValue than positions and scales do, so the
            // template argument must stay true here.
            lanes::AddValue<true>(sum, total, mark, lanes::LoadLanes(animated ? q : source.defaults->m_QuaternionValues[i]), source.weight);
            added = true;
        }
        if (!added)
            continue;
        lanes::StoreLanes(accumulator.m_QuaternionValues[i], sum);
        weight.m_QuaternionValues[i] = total;
        accumulatorMask.m_QuaternionValues[i] = mark;
    }
    const uint32_t floats = Smallest(accumulator.m_FloatCount, accumulatorMask.m_FloatCount, weight.m_FloatCount);
    for (uint32_t i = 0; i < floats; ++i)
    {
        if (!Writes(writeFilter, writeFilter ? writeFilter->m_FloatValues.Get() : nullptr, i))
            continue;
        for (uint32_t k = 0; k < sourceCount; ++k)
        {
            const ClipSampleSource& source = sources[k];
            const int32_t index = source.binding->m_FloatMap[i];
            const bool animated = Fits(index, 1, SampleCount(source));
            // The same rule as for vectors: a sample if there is one, else the default if the
            // source's mask allows it, else nothing.
            if (animated || source.defaultMask)
                lanes::AddFloat(accumulator.m_FloatValues[i], weight.m_FloatValues[i], accumulatorMask.m_FloatValues[i],
                                animated ? source.samples[index] : source.defaults->m_FloatValues[i], source.weight);
        }
    }
    const uint32_t ints = Smallest(accumulator.m_IntCount, accumulatorMask.m_IntCount, weight.m_IntCount);
    // As in ClipSamplesToValues, the write filter does not apply to ints.
    for (uint32_t i = 0; i < ints; ++i)
    {
        for (uint32_t k = 0; k < sourceCount; ++k)
        {
            const ClipSampleSource& source = sources[k];
            const AnimationSetClip& binding = *source.binding;
            const int32_t index = binding.m_DiscreteMap[i];
            int32_t value = 0;
            bool animated = Fits(index, 1, SampleCount(source));
            if (animated)
                animated = binding.m_DiscreteIsPPtrMap && binding.m_DiscreteIsPPtrMap[i] ? ObjectReference(source.references, source.samples[index], value)
                                                                                         : Truncated(source.samples[index], value);
            // A sample that failed to convert counts as not animated, so only a source with a
            // default mask still contributes here.
            if (animated || source.defaultMask)
                lanes::AddInt(accumulator.m_IntValues[i], weight.m_IntValues[i], accumulatorMask.m_IntValues[i],
                              animated ? value : source.defaults->m_IntValues[i], source.weight);
        }
    }
}

void ClipSamplesToFloatValues(const ValueArray& defaults, const float* samples, uint32_t sampleCount, const AnimationSetClip& binding,
                              ValueArray& output, ValueArrayMask& mask, uint8_t defaultMask)
{
    // Runs the float part of ClipSamplesToValues alone, without a filter; positions, rotations,
    // scales and ints are not touched.
    FloatsToValues(defaults, samples, samples ? sampleCount : 0, binding, output, mask, defaultMask, nullptr);
}

// Fills the start, stop and reference values where the mask is set and the clip has deltas, and
// leaves the others as they were. The loops run over the counts of start, so the mask, stop and
// reference must be at least as large.
void ClipStartStopValues(const ClipMuscleConstant& constant, const AnimationSetClip& binding, const ValueArrayMask& mask, ValueArray& start,
                         ValueArray& stop, ValueArray& reference)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    const uint32_t count = deltas ? constant.m_ValueArrayDeltaCount : 0;
    const float* pose = constant.m_ValueArrayReferencePose.Get();
    // The reference pose is indexed like the deltas, so it is used only if it covers all of them.
    // Otherwise the start values stand in, and the reference equals the start.
    const bool hasReference = pose && constant.m_ValueArrayReferencePoseCount >= count;
    dynamic_array<float> starts(kMemTempAlloc), stops(kMemTempAlloc);
    SplitDeltas(deltas, count, starts, stops);
    const float* references = hasReference ? pose : starts.data();
    VectorsStartStop(binding.m_PositionMap, mask.m_PositionValues.Get(), start.m_PositionCount, starts.data(), stops.data(), references, count,
                     start.m_PositionValues.Get(), stop.m_PositionValues.Get(), reference.m_PositionValues.Get());
    for (uint32_t i = 0; i < start.m_QuaternionCount; ++i)
    {
        float4 a, b, r;
        // The three reads share one binding and one count, so they succeed or fail together and no
        // value is half written.
        if (mask.m_QuaternionValues[i] && ReadRotation(starts.data(), count, binding, i, false, a) &&
            ReadRotation(stops.data(), count, binding, i, false, b) && ReadRotation(references, count, binding, i, false, r))
        {
            start.m_QuaternionValues[i] = a;
            stop.m_QuaternionValues[i] = b;
            reference.m_QuaternionValues[i] = r;
        }
    }
    VectorsStartStop(binding.m_ScaleMap, mask.m_ScaleValues.Get(), start.m_ScaleCount, starts.data(), stops.data(), references, count,
                     start.m_ScaleValues.Get(), stop.m_ScaleValues.Get(), reference.m_ScaleValues.Get());
    for (uint32_t i = 0; i < start.m_FloatCount; ++i)
        if (const int32_t index = binding.m_FloatMap[i]; mask.m_FloatValues[i] && Fits(index, 1, count))
        {
            start.m_FloatValues[i] = starts[index];
            stop.m_FloatValues[i] = stops[index];
            reference.m_FloatValues[i] = references[index];
        }
}

// Gathers one transform's previous, current, start and stop placement. The previous and current
// arrays must hold as many samples as the clip has curves, because that count is the only bound on
// reading them.
void ClipSamplesToTransformSamples(int32_t positionIndex, int32_t rotationIndex, const ClipMuscleConstant& constant, const float* previous,
                                   const float* current, const AnimationSetClip& binding, ClipTransformSamples& out)
{
    InitClipTransformSamples(out);
    const uint32_t count = GetClipCurveCount(constant);
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    const uint32_t deltaCount = deltas ? constant.m_ValueArrayDeltaCount : 0;
    // A negative index stands for no such transform value and becomes -1, which never fits.
    const int32_t position = positionIndex >= 0 ? binding.m_PositionMap[positionIndex] : -1;
    // A position needs both its samples and its deltas. Rotation is judged by the samples alone,
    // and its start and stop stay at the identity when the deltas are missing.
    out.m_HasPosition = Fits(position, 3, count) && Fits(position, 3, deltaCount);
    if (out.m_HasPosition)
    {
        out.m_PreviousX.t = Read3(previous, position);
        out.m_CurrentX.t = Read3(current, position);
        out.m_StartX.t = float3{deltas[position].m_Start, deltas[position + 1].m_Start, deltas[position + 2].m_Start, 0.0f};
        out.m_StopX.t = float3{deltas[position].m_Stop, deltas[position + 1].m_Stop, deltas[position + 2].m_Stop, 0.0f};
    }
    if (rotationIndex < 0)
        return;
    float4 q;
    out.m_HasRotation = ReadRotation(previous, count, binding, uint32_t(rotationIndex), true, q);
    if (!out.m_HasRotation)
        return;
    out.m_PreviousX.q = q;
    // The result can be ignored: binding and count are those of the read that has just succeeded.
    ReadRotation(current, count, binding, uint32_t(rotationIndex), true, out.m_CurrentX.q);
    dynamic_array<float> starts(kMemTempAlloc), stops(kMemTempAlloc);
    SplitDeltas(deltas, deltaCount, starts, stops);
    // A separate count is passed because the delta array may be shorter than the samples.
    if (ReadRotation(starts.data(), deltaCount, binding, uint32_t(rotationIndex), true, q))
        out.m_StartX.q = q;
    if (ReadRotation(stops.data(), deltaCount, binding, uint32_t(rotationIndex), true, q))
        out.m_StopX.q = q;
}
namespace
{
// Copies width values of each slot that both clips animate.
void CopyReferenceSlots(const int16_t* targetMap, const int16_t* referenceMap, uint32_t slots, uint32_t width, const float* out, uint32_t outCount,
                        float* pose, uint32_t poseCount)
{
    if (!targetMap || !referenceMap)
        return;
    // Slot i names the same value in both clips, but each clip has its own curve layout. With
    // width 3, a target entry of 9 and a reference entry of 0 copy samples 0 to 2 into pose values
    // 9 to 11.
    for (uint32_t i = 0; i < slots; ++i)
        if (Fits(targetMap[i], width, poseCount) && Fits(referenceMap[i], width, outCount))
            std::memcpy(pose + targetMap[i], out + referenceMap[i], width * sizeof(float));
}

int16_t MapEntry(const int16_t* map, uint32_t i)
{
    // A missing map reads as unmapped throughout.
    return map ? map[i] : int16_t(-1);
}
} // namespace

// Samples the reference clip at one time and stores the result in the target's curve layout, so
// that pose value k belongs to delta k. Clip 0 of the set must be the target's binding and clip 1
// the reference's.
void SampleReferencePose(ClipMuscleConstant& target, const ClipMuscleConstant& reference, const AnimationSet& set, RuntimeBaseAllocator& allocator,
                         float time)
{
    if (set.m_ClipCount < 2 || !set.m_ClipConstant || !set.m_DynamicFullValuesConstant)
        return;
    const uint32_t n = target.m_ValueArrayDeltaCount;
    target.m_ValueArrayReferencePoseCount = n;
    // Cleared before allocating, so that the target does not keep a pointer to a pose of another
    // length.
    target.m_ValueArrayReferencePose.Set(nullptr);
    if (n == 0)
        return;
    float* pose = static_cast<float*>(allocator.Allocate(n * sizeof(float), alignof(float)));
    if (!pose)
    {
        // Count and pointer have to agree, so a failed allocation leaves an empty pose.
        target.m_ValueArrayReferencePoseCount = 0;
        return;
    }
    // Target curves with no counterpart in the reference stay 0. So does the whole pose if
    // sampling returns nothing.
    std::memset(pose, 0, n * sizeof(float));
    target.m_ValueArrayReferencePose.Set(pose);

    ClipSampler sampler(reference);
    const float* out = sampler.Sample(time);
    const uint32_t outCount = out ? sampler.Count() : 0;
    if (!out)
        return;
    RuntimeHeapAllocator temporary(kMemTempAlloc);
    // This array is needed only for its counts, which give the number of slots of each kind; its
    // values are not read.
    ValueArray* counts = CreateValueArray(*set.m_DynamicFullValuesConstant, temporary);
    if (!counts)
        return;
    const AnimationSetClip& T = set.m_ClipConstant[0];
    const AnimationSetClip& R = set.m_ClipConstant[1];
    CopyReferenceSlots(T.m_PositionMap, R.m_PositionMap, counts->m_PositionCount, 3, out, outCount, pose, n);
    for (uint32_t i = 0; i < counts->m_QuaternionCount; ++i)
    {
        const int16_t tq = MapEntry(T.m_RotationMap, i), te = MapEntry(T.m_EulerMap, i);
        const int16_t rq = MapEntry(R.m_RotationMap, i), re = MapEntry(R.m_EulerMap, i);
        // A slot mapped to both quaternion and Euler curves within one clip is skipped, and its
        // pose values stay 0 unless the index array below sets them.
        if ((tq != -1 && te != -1) || (rq != -1 && re != -1))
            continue;
        if (Fits(tq, 4, n) && Fits(rq, 4, outCount))
            std::memcpy(pose + tq, out + rq, 4 * sizeof(float));
        else if (Fits(te, 3, n) && Fits(re, 3, outCount))
            std::memcpy(pose + te, out + re, 3 * sizeof(float));
        else if (Fits(te, 3, n) && Fits(rq, 4, outCount))
        {
            // The angles are written in the target's order, because the target's Euler curves will
            // be read with it. An invalid order skips the slot.
            const int16_t order = T.m_EulerOrderMap ? T.m_EulerOrderMap[i] : 0;
            if (order < 0 || order >= kRotationOrderCount)
                continue;
            float e[4];
            math4::Store(e, QuaternionToEulerSIMD(math4::Load(out + rq), RotationOrder(order)));
            for (int c = 0; c < 3; ++c)
                pose[te + c] = e[c] / kDegreesToRadians;
        }
        else if (Fits(tq, 4, n) && Fits(re, 3, outCount))
        {
            const float3 e = Read3(out, re);
            const float3 radians{e.x * kDegreesToRadians, e.y * kDegreesToRadians, e.z * kDegreesToRadians, 0.0f};
            // Here the reference supplies the Euler curves, so its order applies, not the
            // target's.
            const float4 q = EulerToQuaternionSIMD(radians, R.m_EulerOrderMap ? R.m_EulerOrderMap[i] : 0);
            std::memcpy(pose + tq, &q, 4 * sizeof(float));
        }
    }
    CopyReferenceSlots(T.m_ScaleMap, R.m_ScaleMap, counts->m_ScaleCount, 3, out, outCount, pose, n);
    CopyReferenceSlots(T.m_FloatMap, R.m_FloatMap, counts->m_FloatCount, 1, out, outCount, pose, n);
    // The index arrays pair up curves by attribute, not by slot. This pass comes last, so it
    // overwrites any pose value that the slot copies also set.
    for (int32_t j = 0; j < int32_t(ClipMuscleConstant::kIndexCount); ++j)
    {
        const int32_t t = target.m_IndexArray[j], r = reference.m_IndexArray[j];
        if (Fits(t, 1, n) && Fits(r, 1, outCount))
            pose[t] = out[r];
    }
    // Everything after the creation runs on to this point without returning, so the temporary
    // array is released on every path.
    DestroyValueArray(counts, temporary);
}
} // namespace kinora
