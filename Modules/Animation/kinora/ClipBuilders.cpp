/*
 * Converts animation curves into the constant, dense and streamed parts of a clip, which live in
 * memory from the caller's allocator. A part is created first and filled afterwards: dense curves
 * are sampled straight into frames that CreateDenseClip has already sized, while streamed keys
 * gather in a builder's temporary array until Write sorts and packs them. When the memory for a
 * part's data fails, its element count is 0 beside a null pointer. The muscle constant comes last,
 * because its delta count is summed from the finished parts.
 */
#include "Modules/Animation/kinora/ClipBuilders.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/Animation/kinora/CurveComponents.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
namespace
{
const char kSourceFile[] = "Modules/Animation/kinora/ClipBuilders";

// A zero count and a failed allocation both give null, and the callers then store a count of 0.
// Zero bytes stand in for construction, so T must be a type for which they are a valid value.
template <class T>
T* AllocateZeroed(RuntimeBaseAllocator& allocator, uint64_t count)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(count * sizeof(T), alignof(T));
    if (memory)
        std::memset(memory, 0, count * sizeof(T));
    return static_cast<T*>(memory);
}

// Samples are stored frame by frame, each row holding all values of the part: with 10 curves,
// index 3 and frame 2, the first component lands at 2 × 10 + 3 = 23. A component range that would
// run past the row is skipped, since it would spill into the next frame.
template <class T>
void SampleCurve(DenseClip& part, const AnimationCurveTpl<T>& curve, uint32_t index)
{
    constexpr int kCount = CurveComponents<T>::kCount;
    float* const samples = part.m_SampleArray.Get();
    if (!samples || curve.GetKeyCount() == 0 || uint64_t(index) + kCount > part.m_CurveCount)
        return;
    typename AnimationCurveTpl<T>::Cache cache;
    for (int32_t frame = 0; frame < part.m_FrameCount; ++frame)
    {
        // Derived from the frame number rather than summed step by step, so rounding errors do not
        // build up along the clip.
        const float time = part.m_BeginTime + float(frame) / part.m_SampleRate;
        const T value = curve.EvaluateClamp(time, &cache);
        float* const row = samples + uint64_t(frame) * part.m_CurveCount + index;
        for (int c = 0; c < kCount; ++c)
            row[c] = CurveComponents<T>::Get(value, c);
    }
}

// A total order of key times that NaN cannot break: the float's bits made
// monotonic, -0 taken as +0.
int64_t TimeOrder(float time)
{
    if (time == 0.0f)
        time = 0.0f;
    int32_t bits = 0;
    std::memcpy(&bits, &time, sizeof(bits));
    // The bits of negative floats grow with their magnitude, so they are negated to reverse the
    // order: 1.0 maps to 1065353216 and -1.0 to -1065353217. NaNs land beyond the infinities, on
    // the side of their sign.
    return bits >= 0 ? int64_t(bits) : -int64_t(bits & 0x7FFFFFFF) - 1;
}
} // namespace

Clip* CreateClip(RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(Clip), alignof(Clip));
    return memory ? new (memory) Clip() : nullptr;
}

void CreateConstantClip(ConstantClip& part, uint32_t valueCount, RuntimeBaseAllocator& allocator)
{
    float* values = AllocateZeroed<float>(allocator, valueCount);
    part.dataCount = values ? valueCount : 0;
    part.data.Set(values);
}

double ComputeDenseFrameCount(float start, float stop, float rate)
{
    // The true ceiling: adding the largest float below 1 and truncating, in
    // floats, rounds an exact whole span up to the next one and so adds a
    // frame past the range.
    const float span = std::ceil((stop - start) * rate);
    // Both ends of the range get a frame, hence the 1: half a second at rate 30 gives 15 + 1 = 16.
    // A reversed range gives 2; a NaN passes through std::max and is left to the caller's finite
    // test.
    return std::max(double(span) + 1.0, 2.0);
}
void CreateDenseClip(DenseClip& part, uint32_t curveCount, float start, float stop, float rate, RuntimeBaseAllocator& allocator)
{
    const double frames = ComputeDenseFrameCount(start, stop, rate);
    // A range the caller should have refused keeps the two frames of an
    // empty range rather than a count no memory could hold.
    const int32_t frameCount = std::isfinite(frames) && frames <= double(INT32_MAX) ? int32_t(frames) : 2;
    part.m_FrameCount = frameCount;
    part.m_CurveCount = curveCount;
    part.m_SampleRate = rate;
    part.m_BeginTime = start;
    // Multiplied in 64 bits, as the product can exceed the 32-bit sample count. Without samples
    // the frame and curve counts stay set, a combination that IsValidClip refuses unless the curve
    // count is 0.
    const uint64_t sampleCount = uint64_t(frameCount) * curveCount;
    float* samples = sampleCount <= UINT32_MAX ? AllocateZeroed<float>(allocator, sampleCount) : nullptr;
    part.m_SampleArrayCount = samples ? uint32_t(sampleCount) : 0;
    part.m_SampleArray.Set(samples);
}

void DenseClip::AddFloatCurve(const AnimationCurveTpl<float>& curve, uint32_t index)
{
    SampleCurve(*this, curve, index);
}

void DenseClip::AddVector3Curve(const AnimationCurveTpl<Vector3f>& curve, uint32_t index)
{
    SampleCurve(*this, curve, index);
}

void DenseClip::AddQuaternionCurve(const AnimationCurveTpl<Quaternionf>& curve, uint32_t index)
{
    SampleCurve(*this, curve, index);
}

StreamedClipBuilder::StreamedClipBuilder(uint32_t curveCount, uint64_t keyCapacity) : m_Keys(kMemTempAlloc), m_CurveCount(curveCount)
{
    m_Keys.reserve(keyCapacity);
}

void StreamedClipBuilder::AddConstantKey(float time, uint32_t index, float value)
{
    m_Keys.push_back(Key{time, index, {0.0f, 0.0f, 0.0f, value}});
}

// Each component normally gets one key more than the curve has: keys at 0, 1 and 2 become a
// constant at -FLT_MAX, cubics at 0 and 1, and a constant at 2. The caller keeps index plus
// component below the builder's curve count, the limit IsValidClip applies to each key.
template <class T>
void StreamedClipBuilder::AddCurve(const AnimationCurveTpl<T>& curve, uint32_t index)
{
    constexpr int kCount = CurveComponents<T>::kCount;
    const int keyCount = curve.GetKeyCount();
    if (keyCount == 0)
        return;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    // A first key already at the lowest time needs no leading constant, which would only put two
    // keys for one value into the same frame.
    if (first.time != -FLT_MAX)
    {
        for (int c = 0; c < kCount; ++c)
            AddConstantKey(-FLT_MAX, index + uint32_t(c), CurveComponents<T>::Get(first.value, c));
    }
    typename AnimationCurveTpl<T>::Cache segment;
    for (int i = 0; i + 1 < keyCount; ++i)
    {
        curve.CalculateCacheData(segment, i, i + 1, 0.0f);
        const float time = curve.GetKey(i).time;
        for (int c = 0; c < kCount; ++c)
        {
            m_Keys.push_back(Key{time,
                                 index + uint32_t(c),
                                 {CurveComponents<T>::Get(segment.a, c), CurveComponents<T>::Get(segment.b, c),
                                  CurveComponents<T>::Get(segment.c, c), CurveComponents<T>::Get(segment.d, c)}});
        }
    }
    // Without this key the cubic of the last segment would go on running past the curve's end; its
    // zero coefficients hold the final value instead.
    const KeyframeTpl<T>& last = curve.GetKey(keyCount - 1);
    for (int c = 0; c < kCount; ++c)
        AddConstantKey(last.time, index + uint32_t(c), CurveComponents<T>::Get(last.value, c));
}

void StreamedClipBuilder::AddFloatCurve(const AnimationCurveTpl<float>& curve, uint32_t index)
{
    AddCurve(curve, index);
}

void StreamedClipBuilder::AddVector3Curve(const AnimationCurveTpl<Vector3f>& curve, uint32_t index)
{
    AddCurve(curve, index);
}

void StreamedClipBuilder::AddQuaternionCurve(const AnimationCurveTpl<Quaternionf>& curve, uint32_t index)
{
    AddCurve(curve, index);
}

void StreamedClipBuilder::AddConstantKeys(uint32_t index, const float* times, const float* values, uint32_t count)
{
    // The first value holds from the lowest time on, so that the curve is
    // defined before its first step. Values are copied as bits: a step curve
    // may carry integers or references in them.
    for (uint32_t i = 0; i < count; ++i)
    {
        Key key{i == 0 ? -FLT_MAX : times[i], index, {0.0f, 0.0f, 0.0f, 0.0f}};
        std::memcpy(&key.coefficients[3], &values[i], sizeof(float));
        m_Keys.push_back(key);
    }
}

bool StreamedClipBuilder::Write(StreamedClip& part, RuntimeBaseAllocator& allocator)
{
    // The sort has to be stable: keys with equal time and value index stay in the order they were
    // added, and since UpdateCache applies them in sequence, the last one added wins.
    std::stable_sort(m_Keys.begin(), m_Keys.end(), [](const Key& a, const Key& b) {
        const int64_t ta = TimeOrder(a.time);
        const int64_t tb = TimeOrder(b.time);
        return ta != tb ? ta < tb : a.index < b.index;
    });
    uint64_t frames = 0;
    for (uint64_t i = 0; i < m_Keys.size(); ++i)
    {
        if (i == 0 || TimeOrder(m_Keys[i].time) != TimeOrder(m_Keys[i - 1].time))
            ++frames;
    }
    // The extra frame is the end marker. Six keys at three distinct times take (3 + 1) × 2 + 6 × 5
    // = 38 words. Even without keys 2 words are needed, so a null below means failure and not an
    // empty clip.
    const uint64_t wordCount = (frames + 1) * kFrameWords + m_Keys.size() * kKeyWords;
    part.dataCount = 0;
    part.data.Set(nullptr);
    part.curveCount = m_CurveCount;
    uint32_t* words = wordCount <= UINT32_MAX ? AllocateZeroed<uint32_t>(allocator, wordCount) : nullptr;
    if (!words)
        return false;
    uint64_t at = 0;
    auto putFloat = [&](float value) { std::memcpy(&words[at++], &value, sizeof(float)); };
    for (uint64_t i = 0; i < m_Keys.size();)
    {
        // Groups by the same comparison that counted the frames above; a different test could
        // yield more frames than the words were allocated for.
        uint64_t end = i + 1;
        while (end < m_Keys.size() && TimeOrder(m_Keys[end].time) == TimeOrder(m_Keys[i].time))
            ++end;
        putFloat(m_Keys[i].time);
        words[at++] = uint32_t(end - i);
        for (; i < end; ++i)
        {
            words[at++] = m_Keys[i].index;
            for (float coefficient : m_Keys[i].coefficients)
                putFloat(coefficient);
        }
    }
    // No finite time reaches this frame, so UpdateCache stops in front of it.
    putFloat(INFINITY);
    words[at++] = 0;
    part.dataCount = uint32_t(wordCount);
    part.data.Set(words);
    return true;
}

StreamedClipBuilder* CreateStreamedClipBuilder(uint32_t curveCount, uint64_t keyCapacity)
{
    void* memory = AllocateMemory(sizeof(StreamedClipBuilder), alignof(StreamedClipBuilder), kMemTempAlloc, 0, kSourceFile, __LINE__);
    return memory ? new (memory) StreamedClipBuilder(curveCount, keyCapacity) : nullptr;
}

void DestroyStreamedClipBuilder(StreamedClipBuilder* builder)
{
    if (!builder)
        return;
    // The destructor runs first because the key array it releases is a member of the block freed
    // next.
    builder->~StreamedClipBuilder();
    FreeMemory(builder, kMemTempAlloc);
}

ClipMuscleConstant* CreateClipMuscleConstant(Clip& clip, RuntimeBaseAllocator& allocator)
{
    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
    if (!constant)
        return nullptr;
    // Refers to the given clip instead of copying it, so the clip has to outlive its use through
    // the constant.
    constant->m_Clip.Set(&clip);
    const uint64_t values = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataCount;
    ValueDelta* deltas = values <= UINT32_MAX ? AllocateZeroed<ValueDelta>(allocator, values) : nullptr;
    constant->m_ValueArrayDeltaCount = deltas ? uint32_t(values) : 0;
    constant->m_ValueArrayDelta.Set(deltas);
    return constant;
}
} // namespace kinora
