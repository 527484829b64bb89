#pragma once
// Turns a clip's curves into the compiled clip the Animator samples. Each
// curve is dropped (no keys, a key range that is not finite), kept as one
// value (constant), sampled at the clip's rate (dense) or kept key by key
// (streamed), whichever is smaller and loses nothing. The builder numbers
// the values (streamed, then dense, then constant; within a part position,
// rotation, Euler, scale, float and object-reference curves, each kind in
// the order added), writes the clip's binding table (one binding per curve,
// in that order) and maps the Animator's attributes to their values.
//
// Curves stay owned by the caller until Build has run.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

class RuntimeBaseAllocator;
struct AnimationClipBindingConstant;
struct PPtrCurve;
namespace kinora
{
class StreamedClipBuilder;
struct ClipMuscleConstant;
}

enum ClipGroup : int32_t
{
    kClipGroupStreamed = 0,
    kClipGroupDense = 1,
    kClipGroupConstant = 2,
    kClipGroupCount = 3,
};

enum CurveClassification : int32_t
{
    kCurveDropped = -1,
    kCurveStreamed = kClipGroupStreamed,
    kCurveDense = kClipGroupDense,
    kCurveConstant = kClipGroupConstant,
};

// How a curve is kept at the sample rate; forceStreamed keeps every curve
// that is not dropped or constant key by key.
CurveClassification ClassifyVector3Curve(const AnimationCurveVec3& curve, float sampleRate, bool forceStreamed);
CurveClassification ClassifyRotationCurve(const AnimationCurveQuat& curve, float sampleRate, bool forceStreamed);
CurveClassification ClassifyFloatCurve(const AnimationCurve& curve, float sampleRate, bool forceStreamed);

class KinoraClipBuilder
{
public:
    static constexpr int32_t kIndexMapSize = 200;

    KinoraClipBuilder();

    void SetTimeRange(float start, float stop)
    {
        m_StartTime = start;
        m_StopTime = stop;
    }
    void SetHasEvents(bool hasEvents) { m_HasEvents = hasEvents; }
    void SetSampleRate(float sampleRate) { m_SampleRate = sampleRate; }

    void AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path, bool forceStreamed);
    void AddRotationCurve(const AnimationCurveQuat& curve, const core::string& path, bool forceStreamed);
    void AddEulerCurve(const AnimationCurveVec3& curve, const core::string& path, bool forceStreamed);
    void AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path, bool forceStreamed);
    // A float curve on Transform itself is refused with a warning.
    void AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, bool forceStreamed);
    // Always streamed; refused without keys or on Transform itself.
    void AddPPtrCurve(const PPtrCurve& curve, const GenericBinding& binding);

    // Counts values and keys; whether there is a clip to build (values or events).
    bool ComputeSizes();
    // The compiled clip in the allocator and the binding table filled; null
    // when the allocator has no memory. Only after ComputeSizes said yes.
    kinora::ClipMuscleConstant* Build(AnimationClipBindingConstant& bindings, RuntimeBaseAllocator& allocator);

    uint64_t GetValueCount(ClipGroup group) const { return m_Groups[group].valueCount; }
    uint64_t GetKeyCount(ClipGroup group) const { return m_Groups[group].keyCount; }
    uint64_t GetCurveCount(ClipGroup group) const;
    uint64_t GetTotalBindingCount() const { return m_TotalBindings; }
    uint64_t GetTotalValueCount() const { return m_TotalValues; }
    int32_t GetIndexMapEntry(int32_t attribute) const { return m_IndexMap[attribute]; }

private:
    template <class Curve>
    struct Entry
    {
        const Curve* curve;
        GenericBinding binding;
    };
    struct Group
    {
        Group();
        dynamic_array<Entry<AnimationCurveVec3>> positions;
        dynamic_array<Entry<AnimationCurveVec3>> eulers;
        dynamic_array<Entry<AnimationCurveQuat>> rotations;
        dynamic_array<Entry<AnimationCurveVec3>> scales;
        dynamic_array<Entry<AnimationCurve>> floats;
        dynamic_array<Entry<PPtrCurve>> pptrs;
        uint64_t valueCount = 0;
        uint64_t keyCount = 0;
    };

    void AddTransformCurve(CurveClassification kind, dynamic_array<Entry<AnimationCurveVec3>> Group::*array, const AnimationCurveVec3& curve,
                           const core::string& path, int32_t attribute);
    // A dense part the clip's range and rate cannot sample within bounds
    // goes to the streamed part instead.
    void StreamUnsampleableDenseCurves();
    void AppendBindings(const Group& group, AnimationClipBindingConstant& bindings) const;
    void AddPPtrCurveKeys(const PPtrCurve& curve, uint32_t index, AnimationClipBindingConstant& bindings, kinora::StreamedClipBuilder& streamed);

    int32_t m_IndexMap[kIndexMapSize];
    Group m_Groups[kClipGroupCount];
    uint64_t m_TotalBindings;
    uint64_t m_TotalValues;
    bool m_HasEvents;
    float m_StartTime;
    float m_StopTime;
    float m_SampleRate;
};
