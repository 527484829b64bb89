#pragma once
// Keyframed functions of time: sorted keys joined by cubic Hermite segments,
// or cubic Bezier segments where a key carries weighted tangents, with wrap
// modes before the first and after the last key. One template serves float,
// Vector3f and Quaternionf values; the member definitions live in the .cpp
// and are instantiated there for those three types.
//
// Evaluation keeps the polynomial of the last segment used in a cache, so
// evaluating at increasing times costs a range test and a cubic. The caches
// are part of the curve: a curve evaluated from several threads at once needs
// one external cache per thread.
#include <cstddef>
#include <cstdint>
#include <utility>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

enum KeyframeWeightedMode : int32_t
{
    kNotWeighted = 0,
    kInWeighted = 1,
    kOutWeighted = 2,
    kBothWeighted = 3,
};

// Stored layout: the seven fields in this order.
template <class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope; // +infinity in a component: stepped
    T outSlope;
    int32_t weightedMode; // bit 0: inWeight used; bit 1: outWeight used
    T inWeight; // Bezier handle length as a fraction of the segment
    T outWeight;

    KeyframeTpl() = default;
    // Flat tangents, no weighting, weights 1/3.
    KeyframeTpl(float inTime, const T& inValue);

    bool operator==(const KeyframeTpl&) const = default;

    // Counts of stored keys are checked against this many bytes each.
    static constexpr uint64_t kMinimumSerializedSize = 8 + 5 * sizeof(T);
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
        transfer.Transfer(weightedMode, "weightedMode");
        transfer.Transfer(inWeight, "inWeight");
        transfer.Transfer(outWeight, "outWeight");
    }
};

// The cubic of one segment: d + x * (c + x * (b + x * a)), x = t - time, for
// t in [time, timeEnd). Invalid: index 0 and time +infinity.
template <class T>
struct CurveCache
{
    int32_t index;
    float time;
    float timeEnd;
    T a, b, c, d;

    CurveCache() { Invalidate(); }
    void Invalidate();
};

template <class T>
class AnimationCurveTpl
{
public:
    using KeyframeType = KeyframeTpl<T>;
    using Cache = CurveCache<T>;

    // Internal wrap modes.
    enum WrapMode : int32_t
    {
        kPingPong = 0,
        kRepeat = 1,
        kClamp = 2,
    };

    // No keys, clamp before and after, rotation order 4; keys under `label`.
    explicit AnimationCurveTpl(MemLabelId label = kMemDynamicArray);

    // The value at t with the wrap modes applied; updates `cache` (null: the
    // curve's evaluation cache). Zero without keys.
    T Evaluate(float t, Cache* cache = nullptr) const;
    // Constant extrapolation whatever the wrap modes (null: the clamp cache).
    T EvaluateClamp(float t, Cache* cache = nullptr) const;
    // Evaluates the segment directly; the evaluation cache index is a hint only.
    T EvaluateWithoutCache(float t) const;

    // (first key time, last key time), or (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;
    // t mapped into the key range by the wrap modes (t at the last key is kept).
    float WrapTime(float t) const;

    // Inserts in time order; -1 when a key with an equal time exists.
    int AddKey(const KeyframeType& key);
    // Replaces the keys by a copy of [first, end), drops non-finite keys.
    void Assign(const KeyframeType* first, const KeyframeType* end);
    // Removes keys whose time or value is infinite or NaN.
    void RemoveInvalidKeys();
    // Erases keys [first, last) (clamped to the key count).
    void RemoveKeys(size_t first, size_t last);
    // Times times s, slopes divided by s.
    void ScaleTime(float s);
    // Every pair of neighbours gets the straight-line slope between them.
    void SetLinearTangents();
    bool HasWeightedKeys() const;
    // A copy sampled at `sampleRate` across its weighted segments, so that it
    // has no weighted keys; false (out untouched) when no segment is weighted
    // or the rate is not a positive finite number.
    bool BakeWeightedSegments(AnimationCurveTpl& out, float sampleRate) const;

    void InvalidateCache() const;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    const dynamic_array<KeyframeType>& GetKeys() const { return m_Curve; }
    // Direct access; call InvalidateCache after changing keys.
    dynamic_array<KeyframeType>& GetKeysForEditing() { return m_Curve; }

    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t mode);
    void SetPostInfinity(int32_t mode);
    int32_t GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int32_t order) { m_RotationOrder = order; }
    // The scripting API's numbers: internal 0 -> 4, 1 -> 2, 2 -> 8, 3 -> 0, else 8.
    int32_t GetPreWrapMode() const;
    int32_t GetPostWrapMode() const;

    const Cache& GetEvaluationCache() const { return m_EvaluationCache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // The segment (lhs, rhs) holding t, searched near the cache's index first.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    // The cubic of segment (lhs, rhs) shifted in time by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    // Equal key counts, keys equal field by field, equal wrap modes and rotation order.
    static const char* GetTypeString() { return "AnimationCurve"; }
    // "m_Curve" (the keys, then alignment) and the three modes; the
    // evaluation caches are reset after reading.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
            TransferFieldIgnoringTypeName(transfer, m_Curve, "m_Curve", kHideInEditorMask);
        else
            transfer.Transfer(m_Curve, "m_Curve", kHideInEditorMask);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHideInEditorMask);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", kHideInEditorMask);
        if constexpr (TransferFunction::IsReading())
            InvalidateCache();
    }

    bool operator==(const AnimationCurveTpl& other) const;
    bool operator!=(const AnimationCurveTpl& other) const { return !(*this == other); }

private:
    T EvaluateSegment(float t, int lhs, int rhs) const;
    T HoldConstant(Cache& cache, float from, float to, const T& value) const;

    mutable Cache m_EvaluationCache;
    mutable Cache m_ClampCache;
    dynamic_array<KeyframeType> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

using Keyframe = KeyframeTpl<float>;
using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template struct CurveCache<float>;
extern template struct CurveCache<Vector3f>;
extern template struct CurveCache<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

// The Bezier parameter s in [0, 1] whose x is u, for x control points 0, x1, x2, 1.
float SolveBezierParameter(float u, float x1, float x2);

// A curve for the scripting API: clamp wrap modes, rotation order 4, the
// finite keys of `keys` sorted by time, everything under "DynamicArray".
AnimationCurve* CreateAnimationCurve(const Keyframe* keys, size_t count);
// The keys of a script curve for a curve made elsewhere: copied, sorted by time.
void AssignKeysSorted(AnimationCurve& curve, const Keyframe* keys, size_t count);
// Frees the keys and the curve; null is ignored.
void DestroyAnimationCurve(AnimationCurve* curve);
// True for the same object or equal curves; false when exactly one is null.
bool AnimationCurvesEqual(const AnimationCurve* a, const AnimationCurve* b);
