/*
 * Sorts a clip's curves into streamed, dense and constant groups and writes each group into its
 * part of the runtime clip. The Add methods classify a curve with the current sample rate and keep
 * a pointer to it, so the rate must be set before them and the curves must live until Build has
 * returned. ComputeSizes then settles the groups, counts values and keys and fills the muscle
 * index map; Build relies on those numbers and has to follow it with no curve added in between.
 * Bindings, counts and written values share one order inside a group: positions, rotations, Euler
 * angles, scales, floats, object references.
 */
#include "Modules/Animation/KinoraClipBuilder.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/kinora/ClipBuilders.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Modules/Animation/kinora/CurveComponents.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ScopedHeapBlock.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/KinoraClipBuilder";
// Warnings are logged with mode 512.
constexpr int32_t kClipBuilderWarningMode = kLogModeWarningWithFileLine;
// The square of the float tolerance below: vectors compare squared lengths, so both accept a
// deviation of about 1e-6.
constexpr float kConstantSquaredTolerance = 1e-12f;
constexpr float kConstantFloatTolerance = 1e-6f;
// In seconds. It lets keys placed on the sample grid pass in spite of rounding in their times.
constexpr float kKeySpacingSlack = 0.0005f;
// Samples a dense part may hold before its curves go streamed instead: a
// clip whose range times its rate is far longer than its dense curves
// would otherwise take memory without bound.
constexpr double kMaxDenseSamples = double(1u << 24);
// Temporary arrays up to this many bytes live on the stack.
constexpr uint32_t kStackArrayBytes = 1996;

// What classification needs of each value type: the sizes of the cost test
// and the tests of a constant value and of a flat slope.
template <class T>
struct ClassifyRules;

// In the cost test one key weighs as much as 60 / 12 = 5 samples.
template <>
struct ClassifyRules<Vector3f>
{
    static constexpr float kSampleBytes = 12.0f;
    static constexpr float kKeyBytes = 60.0f;
    static bool SameValue(const Vector3f& a, const Vector3f& first)
    {
        const Vector3f d = a - first;
        return d.x * d.x + d.y * d.y + d.z * d.z <= kConstantSquaredTolerance;
    }
    static bool Flat(const Vector3f& slope) { return slope.x * slope.x + slope.y * slope.y + slope.z * slope.z <= kConstantSquaredTolerance; }
};

// One key weighs as much as 76 / 16 = 4.75 samples.
template <>
struct ClassifyRules<Quaternionf>
{
    static constexpr float kSampleBytes = 16.0f;
    static constexpr float kKeyBytes = 76.0f;
    static float SquaredDistance(const Quaternionf& a, const Quaternionf& b)
    {
        const Quaternionf d = a - b;
        return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
    }
    // q and -q are the same rotation.
    static bool SameValue(const Quaternionf& a, const Quaternionf& first)
    {
        return SquaredDistance(a, first) <= kConstantSquaredTolerance || SquaredDistance(a, -first) <= kConstantSquaredTolerance;
    }
    // A slope is compared with zero, where the sign does not matter, so one distance is enough.
    static bool Flat(const Quaternionf& slope) { return SquaredDistance(slope, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)) <= kConstantSquaredTolerance; }
};

// One key weighs as much as 28 / 4 = 7 samples.
template <>
struct ClassifyRules<float>
{
    static constexpr float kSampleBytes = 4.0f;
    static constexpr float kKeyBytes = 28.0f;
    static bool SameValue(float a, float first) { return std::fabs(a - first) <= kConstantFloatTolerance; }
    static bool Flat(float slope) { return std::fabs(slope) <= kConstantFloatTolerance; }
};

// Checks each component of both slopes; one infinite or NaN number is enough to fail the key.
template <class T>
bool SlopesFinite(const KeyframeTpl<T>& key)
{
    for (int c = 0; c < kinora::CurveComponents<T>::kCount; ++c)
    {
        if (!std::isfinite(kinora::CurveComponents<T>::Get(key.inSlope, c)) || !std::isfinite(kinora::CurveComponents<T>::Get(key.outSlope, c)))
            return false;
    }
    return true;
}

// The tests run from cheapest storage to dearest check: dropped, constant, streamed, dense.
// Constant is decided before forceStreamed is looked at, so a forced curve that never changes
// still becomes a constant.
template <class T>
CurveClassification Classify(const AnimationCurveTpl<T>& curve, float sampleRate, bool forceStreamed)
{
    using Rules = ClassifyRules<T>;
    const int keyCount = curve.GetKeyCount();
    if (keyCount == 0)
        return kCurveDropped;
    const std::pair<float, float> range = GetCurveTimeRange(curve);
    // A key time that is infinite or NaN at either end would make the length below meaningless, so
    // the curve is dropped.
    if (!std::isfinite(range.first) || !std::isfinite(range.second))
        return kCurveDropped;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    bool constant = true;
    for (int i = 0; i < keyCount && constant; ++i)
    {
        const KeyframeTpl<T>& key = curve.GetKey(i);
        // Equal values are not enough, because sloped tangents can bend the curve between two
        // equal keys. NaN fails these comparisons, so such a curve is not taken for a constant.
        constant = Rules::SameValue(key.value, first.value) && Rules::Flat(key.inSlope) && Rules::Flat(key.outSlope);
    }
    if (constant)
        return kCurveConstant;
    // Compares the bytes of sampling the whole range with the bytes of the keys. A float curve of
    // 2 seconds at 30 samples per second needs 2 * 30 * 4 = 240 bytes: 8 keys weigh 224, so it is
    // streamed, while 9 keys weigh 252 and it stays a candidate for dense. Only the first key's
    // slopes are tested here; the loop below tests the others.
    if (forceStreamed || !SlopesFinite(first) ||
        (range.second - range.first) * sampleRate * Rules::kSampleBytes > float(keyCount) * Rules::kKeyBytes)
        return kCurveStreamed;
    if (keyCount == 1)
        return kCurveDense;
    const float period = 1.0f / sampleRate;
    for (int i = 1; i < keyCount; ++i)
    {
        const KeyframeTpl<T>& key = curve.GetKey(i);
        // Keys closer together than one sample would be lost between samples. At 30 samples per
        // second the period is about 0.0333, so a gap of 0.033 passes within the slack and one of
        // 0.0325 makes the curve streamed.
        if (!SlopesFinite(key) || std::fabs(key.time - curve.GetKey(i - 1).time) - period < -kKeySpacingSlack)
            return kCurveStreamed;
    }
    return kCurveDense;
}

const char* const kGenericTransformCurveWarning =
    "Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.";

// Matches the Transform type id exactly. Transform values have to come in through the position,
// rotation, Euler and scale methods instead.
bool IsBindingOnTransformItself(const GenericBinding& binding)
{
    return binding.typeID == Transform::GetClassType()->GetPersistentTypeID();
}

// Counts scalar keys: a position curve with 4 keys and perKey 3 adds 12.
template <class Entry>
uint64_t KeysOf(const dynamic_array<Entry>& entries, uint64_t perKey)
{
    uint64_t keys = 0;
    for (const Entry& entry : entries)
        keys += uint64_t(entry.curve->GetKeyCount()) * perKey;
    return keys;
}

// The first key stands for the whole curve, as classification found the others equal within the
// tolerance. The curve needs at least one key, which holds because empty curves are dropped
// earlier. A vector at index 6 fills slots 6, 7 and 8.
template <class T>
void WriteConstant(const AnimationCurveTpl<T>& curve, float* values, uint32_t index)
{
    const T& value = curve.GetKey(0).value;
    for (int c = 0; c < kinora::CurveComponents<T>::kCount; ++c)
        values[index + uint32_t(c)] = kinora::CurveComponents<T>::Get(value, c);
}
} // namespace

CurveClassification ClassifyVector3Curve(const AnimationCurveVec3& curve, float sampleRate, bool forceStreamed)
{
    return Classify(curve, sampleRate, forceStreamed);
}

CurveClassification ClassifyRotationCurve(const AnimationCurveQuat& curve, float sampleRate, bool forceStreamed)
{
    return Classify(curve, sampleRate, forceStreamed);
}

CurveClassification ClassifyFloatCurve(const AnimationCurve& curve, float sampleRate, bool forceStreamed)
{
    return Classify(curve, sampleRate, forceStreamed);
}

KinoraClipBuilder::Group::Group()
    : positions(kMemDynamicArray), eulers(kMemDynamicArray), rotations(kMemDynamicArray), scales(kMemDynamicArray), floats(kMemDynamicArray),
      pptrs(kMemDynamicArray)
{
}

KinoraClipBuilder::KinoraClipBuilder()
    : m_TotalBindings(0), m_TotalValues(0), m_HasEvents(false), m_StartTime(INFINITY), m_StopTime(-INFINITY), m_SampleRate(30.0f)
{
    // -1 marks an attribute that no curve of the clip drives.
    std::fill(m_IndexMap, m_IndexMap + kIndexMapSize, -1);
}

uint64_t KinoraClipBuilder::GetCurveCount(ClipGroup group) const
{
    const Group& g = m_Groups[group];
    return g.positions.size() + g.rotations.size() + g.eulers.size() + g.scales.size() + g.floats.size() + g.pptrs.size();
}

// The member pointer selects which array of the group receives the entry. kind doubles as the
// group index, so kCurveDropped must be turned away before m_Groups is indexed.
void KinoraClipBuilder::AddTransformCurve(CurveClassification kind, dynamic_array<Entry<AnimationCurveVec3>> Group::*array,
                                          const AnimationCurveVec3& curve, const core::string& path, int32_t attribute)
{
    if (kind == kCurveDropped)
        return;
    Entry<AnimationCurveVec3> entry{&curve, GenericBinding()};
    CreateTransformBinding(path, attribute, entry.binding);
    (m_Groups[kind].*array).push_back(entry);
}

void KinoraClipBuilder::AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path, bool forceStreamed)
{
    AddTransformCurve(ClassifyVector3Curve(curve, m_SampleRate, forceStreamed), &Group::positions, curve, path, kTargetTransformPosition);
}

void KinoraClipBuilder::AddEulerCurve(const AnimationCurveVec3& curve, const core::string& path, bool forceStreamed)
{
    const CurveClassification kind = ClassifyVector3Curve(curve, m_SampleRate, forceStreamed);
    if (kind == kCurveDropped)
        return;
    Entry<AnimationCurveVec3> entry{&curve, GenericBinding()};
    CreateTransformBinding(path, kTargetTransformEuler, entry.binding);
    // The rotation order travels in the binding, which is why Euler curves do not go through
    // AddTransformCurve.
    entry.binding.customType = uint8_t(curve.GetRotationOrder());
    m_Groups[kind].eulers.push_back(entry);
}

void KinoraClipBuilder::AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path, bool forceStreamed)
{
    AddTransformCurve(ClassifyVector3Curve(curve, m_SampleRate, forceStreamed), &Group::scales, curve, path, kTargetTransformScale);
}

void KinoraClipBuilder::AddRotationCurve(const AnimationCurveQuat& curve, const core::string& path, bool forceStreamed)
{
    const CurveClassification kind = ClassifyRotationCurve(curve, m_SampleRate, forceStreamed);
    if (kind == kCurveDropped)
        return;
    Entry<AnimationCurveQuat> entry{&curve, GenericBinding()};
    CreateTransformBinding(path, kTargetTransformRotation, entry.binding);
    m_Groups[kind].rotations.push_back(entry);
}

void KinoraClipBuilder::AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, bool forceStreamed)
{
    if (IsBindingOnTransformItself(binding))
    {
        SubmitLogEntry(MakeLogEntry(kGenericTransformCurveWarning, kClipBuilderWarningMode, kSourceFile, __LINE__));
        return;
    }
    const CurveClassification kind = ClassifyFloatCurve(curve, m_SampleRate, forceStreamed);
    if (kind != kCurveDropped)
        m_Groups[kind].floats.push_back(Entry<AnimationCurve>{&curve, binding});
}

// Object references cannot be blended or sampled, so they skip classification and go straight to
// the streamed group. Empty curves and curves on a Transform are dropped without a message.
void KinoraClipBuilder::AddPPtrCurve(const PPtrCurve& curve, const GenericBinding& binding)
{
    if (curve.curve.empty() || IsBindingOnTransformItself(binding))
        return;
    m_Groups[kClipGroupStreamed].pptrs.push_back(Entry<PPtrCurve>{&curve, binding});
}

// Moves the whole dense group or nothing, because its curves share one frame count. With 300
// values, 50000 frames make 15000000 samples and stay dense, while 60000 frames make 18000000,
// above the limit of 16777216, and are moved. It also catches what classification lets through,
// such as a single sloped key with a sample rate of 0.
void KinoraClipBuilder::StreamUnsampleableDenseCurves()
{
    Group& dense = m_Groups[kClipGroupDense];
    const uint64_t values = dense.positions.size() * 3 + dense.rotations.size() * 4 + dense.eulers.size() * 3 + dense.scales.size() * 3 +
                            dense.floats.size();
    if (values == 0)
        return;
    const double frames = kinora::ComputeDenseFrameCount(m_StartTime, m_StopTime, m_SampleRate);
    if (m_SampleRate > 0.0f && std::isfinite(m_SampleRate) && std::isfinite(frames) && frames * double(values) <= kMaxDenseSamples)
        return;
    Group& streamed = m_Groups[kClipGroupStreamed];
    // Moved entries go behind those already streamed, and the source is cleared so that no curve
    // is counted or written twice.
    auto move = [](auto& from, auto& to) {
        to.insert(to.end(), from.data(), from.size());
        from.clear();
    };
    move(dense.positions, streamed.positions);
    move(dense.rotations, streamed.rotations);
    move(dense.eulers, streamed.eulers);
    move(dense.scales, streamed.scales);
    move(dense.floats, streamed.floats);
}

bool KinoraClipBuilder::ComputeSizes()
{
    // Has to precede the counting, since it changes which group a curve belongs to and with it
    // each index below.
    StreamUnsampleableDenseCurves();
    m_TotalBindings = 0;
    m_TotalValues = 0;
    std::fill(m_IndexMap, m_IndexMap + kIndexMapSize, -1);
    for (Group& group : m_Groups)
    {
        const uint64_t before = m_TotalValues;
        uint64_t values = group.positions.size() * 3 + group.rotations.size() * 4 + group.eulers.size() * 3 + group.scales.size() * 3;
        uint64_t keys = KeysOf(group.positions, 3) + KeysOf(group.rotations, 4) + KeysOf(group.eulers, 3) + KeysOf(group.scales, 3);
        for (uint64_t k = 0; k < group.floats.size(); ++k)
        {
            // The index runs over the values of the groups in array order. If 10 values precede
            // this group and it holds 2 positions and 1 rotation, values is 2 * 3 + 4 = 10 here
            // and float 3 gets 10 + 10 + 3 = 23. The bound on attribute keeps the write inside the
            // map; a later curve on the same attribute replaces the earlier one.
            const GenericBinding& binding = group.floats[k].binding;
            if (IsAnimatorMuscleBinding(binding) && binding.attribute < uint32_t(kIndexMapSize))
                m_IndexMap[binding.attribute] = int32_t(before + values + k);
        }
        keys += KeysOf(group.floats, 1);
        // Added only after the loop above, which needs values to be the count in front of the
        // floats.
        values += group.floats.size();
        for (const Entry<PPtrCurve>& entry : group.pptrs)
            keys += entry.curve->curve.size();
        values += group.pptrs.size();
        group.valueCount = values;
        group.keyCount = keys;
        m_TotalBindings += group.positions.size() + group.rotations.size() + group.eulers.size() + group.scales.size() + group.floats.size() +
                           group.pptrs.size();
        m_TotalValues += values;
    }
    // A clip with events but no curves is still worth building.
    return m_HasEvents || m_TotalValues != 0;
}

// Adds one binding per curve, not per value, so a reader advances by 3 values for a position and
// by 4 for a rotation. Changing the order here without changing ComputeSizes and Build would tie
// bindings to the wrong values.
void KinoraClipBuilder::AppendBindings(const Group& group, AnimationClipBindingConstant& bindings) const
{
    dynamic_array<GenericBinding>& out = bindings.genericBindings;
    auto append = [&out](const auto& entries) {
        for (const auto& entry : entries)
            out.push_back(entry.binding);
    };
    append(group.positions);
    append(group.rotations);
    append(group.eulers);
    append(group.scales);
    append(group.floats);
    append(group.pptrs);
}

// Turns an object curve into a stepped float curve whose values are positions in pptrCurveMapping.
// If the mapping already holds 5 objects, a curve with 3 keys gets the values 5, 6 and 7 and its
// objects are appended in that order. Equal objects are not merged.
void KinoraClipBuilder::AddPPtrCurveKeys(const PPtrCurve& curve, uint32_t index, AnimationClipBindingConstant& bindings,
                                         kinora::StreamedClipBuilder& streamed)
{
    const uint32_t count = uint32_t(curve.curve.size());
    const uint64_t bytes = uint64_t(count) * sizeof(float);
    float stackTimes[kStackArrayBytes / sizeof(float)];
    float stackValues[kStackArrayBytes / sizeof(float)];
    ScopedHeapBlock heapTimes;
    ScopedHeapBlock heapValues;
    float* times = stackTimes;
    float* values = stackValues;
    // Up to 499 keys (1996 bytes) fit on the stack; 500 keys need 2000 bytes and use the heap.
    // Either way the arrays end with this call, so nothing may hold on to them.
    if (bytes > kStackArrayBytes)
    {
        heapTimes.Reset(AllocateMemory(bytes, alignof(float), kMemTempAlloc, 0, kSourceFile, __LINE__), kMemTempAlloc);
        heapValues.Reset(AllocateMemory(bytes, alignof(float), kMemTempAlloc, 0, kSourceFile, __LINE__), kMemTempAlloc);
        times = static_cast<float*>(heapTimes.Get());
        values = static_cast<float*>(heapValues.Get());
    }
    // Read before the loop, because the mapping grows with each pass.
    const uint64_t first = bindings.pptrCurveMapping.size();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Before its first key the curve shows its first object.
        times[i] = i == 0 ? -FLT_MAX : curve.curve[i].time;
        values[i] = float(first + i);
        bindings.pptrCurveMapping.push_back(curve.curve[i].value);
    }
    streamed.AddConstantKeys(index, times, values, count);
}

// Returns null if the clip, the streamed builder or the final constant cannot be made; bindings
// has been refilled by then.
kinora::ClipMuscleConstant* KinoraClipBuilder::Build(AnimationClipBindingConstant& bindings, RuntimeBaseAllocator& allocator)
{
    bindings.genericBindings.clear();
    bindings.pptrCurveMapping.clear();
    bindings.genericBindings.reserve(m_TotalBindings);
    for (const Group& group : m_Groups)
        AppendBindings(group, bindings);

    kinora::Clip* clip = kinora::CreateClip(allocator);
    if (!clip)
        return nullptr;
    const Group& streamedGroup = m_Groups[kClipGroupStreamed];
    const Group& denseGroup = m_Groups[kClipGroupDense];
    const Group& constantGroup = m_Groups[kClipGroupConstant];
    // The second number allows two extra keys per value: one position curve with 4 keys gives 12 +
    // 2 * 3 = 18.
    kinora::StreamedClipBuilder* streamed = kinora::CreateStreamedClipBuilder(uint32_t(streamedGroup.valueCount),
                                                                              streamedGroup.keyCount + 2 * streamedGroup.valueCount);
    if (!streamed)
        return nullptr;
    kinora::CreateConstantClip(clip->m_ConstantClip, uint32_t(constantGroup.valueCount), allocator);
    kinora::CreateDenseClip(clip->m_DenseClip, uint32_t(denseGroup.valueCount), m_StartTime, m_StopTime, m_SampleRate, allocator);

    uint32_t index = 0;
    // std::exchange passes on the old index and advances it by the width of the value, so each
    // curve starts where the previous one ended.
    for (const auto& e : streamedGroup.positions)
        streamed->AddVector3Curve(*e.curve, std::exchange(index, index + 3));
    for (const auto& e : streamedGroup.rotations)
        streamed->AddQuaternionCurve(*e.curve, std::exchange(index, index + 4));
    for (const auto& e : streamedGroup.eulers)
        streamed->AddVector3Curve(*e.curve, std::exchange(index, index + 3));
    for (const auto& e : streamedGroup.scales)
        streamed->AddVector3Curve(*e.curve, std::exchange(index, index + 3));
    for (const auto& e : streamedGroup.floats)
        streamed->AddFloatCurve(*e.curve, index++);
    for (const auto& e : streamedGroup.pptrs)
        AddPPtrCurveKeys(*e.curve, index++, bindings, *streamed);

    kinora::DenseClip& dense = clip->m_DenseClip;
    // Indexes restart at 0 in each part of the clip, unlike those in m_IndexMap, which run across
    // the groups.
    index = 0;
    for (const auto& e : denseGroup.positions)
        dense.AddVector3Curve(*e.curve, std::exchange(index, index + 3));
    for (const auto& e : denseGroup.rotations)
        dense.AddQuaternionCurve(*e.curve, std::exchange(index, index + 4));
    for (const auto& e : denseGroup.eulers)
        dense.AddVector3Curve(*e.curve, std::exchange(index, index + 3));
    for (const auto& e : denseGroup.scales)
        dense.AddVector3Curve(*e.curve, std::exchange(index, index + 3));
    for (const auto& e : denseGroup.floats)
        dense.AddFloatCurve(*e.curve, index++);

    // Without a constant block there is nowhere to write, so the group is skipped.
    if (float* constants = clip->m_ConstantClip.data.Get())
    {
        index = 0;
        for (const auto& e : constantGroup.positions)
            WriteConstant(*e.curve, constants, std::exchange(index, index + 3));
        for (const auto& e : constantGroup.rotations)
            WriteConstant(*e.curve, constants, std::exchange(index, index + 4));
        for (const auto& e : constantGroup.eulers)
            WriteConstant(*e.curve, constants, std::exchange(index, index + 3));
        for (const auto& e : constantGroup.scales)
            WriteConstant(*e.curve, constants, std::exchange(index, index + 3));
        for (const auto& e : constantGroup.floats)
            WriteConstant(*e.curve, constants, index++);
    }

    // The streamed keys reach the clip only here, so this must follow the last Add call and
    // precede the destruction of the builder.
    streamed->Write(clip->m_StreamedClip, allocator);
    kinora::DestroyStreamedClipBuilder(streamed);

    kinora::ClipMuscleConstant* constant = kinora::CreateClipMuscleConstant(*clip, allocator);
    // Copies the map as ComputeSizes left it, so m_IndexArray must be at least as large as
    // m_IndexMap.
    if (constant)
        std::memcpy(constant->m_IndexArray, m_IndexMap, sizeof(m_IndexMap));
    return constant;
}
