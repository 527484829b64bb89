/*
 * Samples a compiled clip at a given time into one row of floats: streamed values first, then
 * dense, then constant. Streamed curves go through a cache that keeps the current cubic of each
 * value and a reading position, so playing forward reads only the newly reached keys, while a step
 * back replays from the first frame. Sampling relies on the counts and curve indices that the
 * validity checks cover, so those checks belong before it. Cache and output must have been sized
 * for the clip they are used with.
 */
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/Math/Simd/Float4.h"

namespace kinora
{
namespace
{
// These must match the frame and key sizes StreamedClipBuilder writes, or the walk over the words
// loses its place.
constexpr uint32_t kFrameWords = 2;
constexpr uint32_t kKeyWords = 5;

// Copies the bits, because reading a float through a pointer to integer words would break the
// aliasing rules.
inline float WordFloat(const uint32_t* words, uint64_t at)
{
    float value;
    std::memcpy(&value, words + at, sizeof(value));
    return value;
}

// Gives 0 for 0, 8 for 5 and 8 for 8; the sum is made in 64 bits so that counts near the 32-bit
// limit do not wrap.
inline uint64_t RoundUp4(uint32_t count) { return (uint64_t(count) + 3u) & ~uint64_t(3); }

// Applies each frame at or before the requested time, so a value ends up with its latest key. With
// frames at -FLT_MAX, 0 and 1, a first call for 0.5 applies two and stops at the third; a
// following call for 1.2 applies just that one.
void UpdateCache(const StreamedClip& part, float time, StreamedClipCache& cache)
{
    if (time == cache.m_LastTime)
        return;
    if (time < cache.m_LastTime)
    {
        // The old coefficients need no clearing for clips from StreamedClipBuilder: every value
        // with keys has one at -FLT_MAX, which the replay applies again.
        cache.m_LastTime = -INFINITY;
        cache.m_Position = 0;
    }
    const uint32_t* words = part.data.Get();
    const uint32_t count = part.dataCount;
    uint32_t at = cache.m_Position;
    // A checked clip keeps every frame inside its words; the bounds test
    // also stops past the end frame.
    while (uint64_t(at) + kFrameWords <= count)
    {
        const float frameTime = WordFloat(words, at);
        // Written as a negation so that a NaN on either side also ends the walk.
        if (!(frameTime <= time))
            break;
        const uint32_t keys = words[at + 1];
        uint32_t key = at + kFrameWords;
        for (uint32_t k = 0; k < keys; ++k, key += kKeyWords)
        {
            const uint32_t curve = words[key];
            cache.m_Time[curve] = frameTime;
            cache.m_C0[curve] = WordFloat(words, key + 1);
            cache.m_C1[curve] = WordFloat(words, key + 2);
            cache.m_C2[curve] = WordFloat(words, key + 3);
            cache.m_C3[curve] = WordFloat(words, key + 4);
        }
        at = key;
    }
    cache.m_Position = at;
    cache.m_LastTime = time;
}

// Evaluates each cubic at the time elapsed since its key. For a leading key at -FLT_MAX that
// difference is huge but finite at ordinary times, so its zero coefficients still cancel it; with
// a key at minus infinity the product would be NaN.
void EvaluateStreamed(const StreamedClipCache& cache, float time, float* out)
{
    const uint32_t count = cache.m_CurveCount;
    const math4::float4 t = math4::Splat(time);
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const math4::float4 d = t - math4::Load(cache.m_Time + k);
        const math4::float4 v = math4::Load(cache.m_C3 + k) +
                                d * (math4::Load(cache.m_C2 + k) + d * (math4::Load(cache.m_C1 + k) + d * math4::Load(cache.m_C0 + k)));
        math4::Store(out + k, v);
    }
    // The remainder goes one by one, since a store of four lanes would run past the streamed
    // values in the output, which has no padding between the parts.
    for (; k < count; ++k)
    {
        const float d = time - cache.m_Time[k];
        out[k] = cache.m_C3[k] + d * (cache.m_C2[k] + d * (cache.m_C1[k] + d * cache.m_C0[k]));
    }
}

void EvaluateDense(const DenseClip& part, float time, float* out)
{
    // Position in frames: with begin time 0 and rate 30, time 0.05 gives 1.5, which blends rows 1
    // and 2 half and half. Well past the end both rows clamp to the last one, so the fraction has
    // no effect.
    const float t = (time - part.m_BeginTime) * part.m_SampleRate;
    const float whole = std::trunc(t);
    const float fraction = t - whole;
    const float last = float(part.m_FrameCount - 1);
    // Clamped in floats so that a time far outside (or NaN) never reaches
    // an integer conversion out of range.
    auto clampFrame = [last](float frame) { return frame > 0.0f ? (frame < last ? frame : last) : 0.0f; };
    const uint64_t a = uint64_t(clampFrame(whole));
    const uint64_t b = uint64_t(clampFrame(whole + 1.0f));
    const float* samples = part.m_SampleArray.Get();
    const float* rowA = samples + a * part.m_CurveCount;
    const float* rowB = samples + b * part.m_CurveCount;
    // An infinite or NaN position has no usable fraction; 0 selects row a alone.
    const float f = std::isfinite(fraction) ? fraction : 0.0f;
    for (uint32_t k = 0; k < part.m_CurveCount; ++k)
        out[k] = rowA[k] + f * (rowB[k] - rowA[k]);
}

StreamedClipCache* NewCache(uint32_t curveCount, uint32_t constantCount, RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(StreamedClipCache), alignof(StreamedClipCache));
    if (!memory)
        return nullptr;
    StreamedClipCache* cache = new (memory) StreamedClipCache();
    cache->m_CurveCount = curveCount;
    cache->m_ConstantCount = constantCount;
    const uint64_t lanes = RoundUp4(curveCount);
    if (lanes != 0)
    {
        // One block holds all five arrays: 5 curves round up to 8 lanes, hence 40 floats. The
        // rounding starts each array on a 16-byte boundary, and freeing m_Time releases them all.
        float* block = static_cast<float*>(allocator.Allocate(lanes * 5 * sizeof(float), 16));
        if (!block)
        {
            allocator.Deallocate(cache);
            return nullptr;
        }
        cache->m_Time = block;
        cache->m_C0 = block + lanes;
        cache->m_C1 = block + 2 * lanes;
        cache->m_C2 = block + 3 * lanes;
        cache->m_C3 = block + 4 * lanes;
    }
    ResetStreamedClipCache(*cache);
    return cache;
}
} // namespace

// Walks the streamed words by the same steps as UpdateCache, but tests each step against the word
// count. Empty parts are accepted.
bool IsValidClip(const Clip& clip)
{
    const StreamedClip& streamed = clip.m_StreamedClip;
    const uint32_t* words = streamed.data.Get();
    if (streamed.dataCount != 0 && !words)
        return false;
    uint64_t at = 0;
    while (at < streamed.dataCount)
    {
        if (at + kFrameWords > streamed.dataCount)
            return false;
        const uint64_t keys = words[at + 1];
        // Computed in 64 bits, where even the largest 32-bit key count cannot wrap around and slip
        // past the test below.
        const uint64_t end = at + kFrameWords + keys * kKeyWords;
        if (end > streamed.dataCount)
            return false;
        // UpdateCache uses this index to write into the cache arrays, so one at or past the curve
        // count would write outside them.
        for (uint64_t key = at + kFrameWords; key < end; key += kKeyWords)
            if (words[key] >= streamed.curveCount)
                return false;
        at = end;
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount != 0)
    {
        if (dense.m_FrameCount <= 0 || !dense.m_SampleArray.Get())
            return false;
        if (uint64_t(dense.m_FrameCount) * dense.m_CurveCount != dense.m_SampleArrayCount)
            return false;
    }
    const ConstantClip& constant = clip.m_ConstantClip;
    return constant.dataCount == 0 || constant.data.Get();
}

bool IsValidClipMuscleConstant(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    // A constant without a clip is valid, and SampleClipMuscleConstant then leaves the output
    // untouched.
    if (!clip)
        return true;
    // The streamed curve count is stored bare; tying the three counts to the
    // value deltas (stored one per value) keeps a cache and an output made
    // from it within what the file holds.
    const uint64_t values = uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.dataCount;
    return values == constant.m_ValueArrayDeltaCount && IsValidClip(*clip);
}

StreamedClipCache* CreateStreamedClipCache(const Clip& clip, RuntimeBaseAllocator& allocator)
{
    return NewCache(clip.m_StreamedClip.curveCount, clip.m_ConstantClip.dataCount, allocator);
}

StreamedClipCache* CreateStreamedClipCache(const Clip& clip, uint32_t totalCurveCount, RuntimeBaseAllocator& allocator)
{
    // The total limits the constants only. With 4 streamed and 6 dense values, a total of 12
    // leaves room for 2 constants and a total of 8 for none; the comparison keeps the subtraction
    // from wrapping.
    const uint64_t parts = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    const uint32_t constants = totalCurveCount > parts ? uint32_t(totalCurveCount - parts) : 0;
    return NewCache(clip.m_StreamedClip.curveCount, constants, allocator);
}

void DestroyStreamedClipCache(StreamedClipCache* cache, RuntimeBaseAllocator& allocator)
{
    if (!cache)
        return;
    if (cache->m_Time)
        allocator.Deallocate(cache->m_Time);
    allocator.Deallocate(cache);
}

void ResetStreamedClipCache(StreamedClipCache& cache)
{
    // m_Time is the start of the shared block, so this clears the coefficients too. A value that
    // has no key then evaluates to 0.
    if (cache.m_Time)
        std::memset(cache.m_Time, 0, size_t(RoundUp4(cache.m_CurveCount)) * 5 * sizeof(float));
    // Below every finite time, so the next sample neither returns early nor rewinds, but reads
    // from the first frame.
    cache.m_LastTime = -INFINITY;
    cache.m_Position = 0;
}

CurveOutput* CreateCurveOutput(const Clip& clip, RuntimeBaseAllocator& allocator)
{
    const uint64_t count = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataCount;
    if (count > UINT32_MAX)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(CurveOutput), alignof(CurveOutput));
    if (!memory)
        return nullptr;
    CurveOutput* output = new (memory) CurveOutput();
    if (count != 0)
    {
        output->m_Values = static_cast<float*>(allocator.Allocate(count * sizeof(float), 16));
        if (!output->m_Values)
        {
            allocator.Deallocate(output);
            return nullptr;
        }
    }
    // Set before the clear, which takes its length from this count.
    output->m_Count = uint32_t(count);
    ClearCurveOutput(*output);
    return output;
}

void ClearCurveOutput(CurveOutput& output)
{
    if (output.m_Values)
        std::memset(output.m_Values, 0, size_t(output.m_Count) * sizeof(float));
}

void DestroyCurveOutput(CurveOutput* output, RuntimeBaseAllocator& allocator)
{
    if (!output)
        return;
    if (output->m_Values)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

void SampleClip(const Clip& clip, float time, StreamedClipCache& cache, CurveOutput& output)
{
    float* out = output.m_Values;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (streamed > 0)
    {
        UpdateCache(clip.m_StreamedClip, time, cache);
        EvaluateStreamed(cache, time, out);
    }
    const uint32_t dense = clip.m_DenseClip.m_CurveCount;
    if (dense > 0)
        EvaluateDense(clip.m_DenseClip, time, out + streamed);
    // The smaller count applies: the cache may have been made for fewer constants than the clip
    // has, or for more, and copying more would read past the clip's data. Constants beyond the
    // limit keep what the output held before.
    const uint32_t constants = cache.m_ConstantCount < clip.m_ConstantClip.dataCount ? cache.m_ConstantCount : clip.m_ConstantClip.dataCount;
    if (constants > 0)
        std::memcpy(out + streamed + dense, clip.m_ConstantClip.data.Get(), size_t(constants) * sizeof(float));
}

void SampleClipMuscleConstant(const ClipMuscleConstant& constant, float time, StreamedClipCache& cache, CurveOutput& output)
{
    if (const Clip* clip = constant.m_Clip.Get())
        SampleClip(*clip, time, cache, output);
}
} // namespace kinora
