/*
 * Evaluates, edits and bakes keyframed curves. Evaluate and EvaluateClamp first try the cubic left
 * in a cache; on a miss they find the segment with FindIndexForSampling and rebuild the cubic with
 * CalculateCacheData, while weighted segments and ping-pong times go to EvaluateWithoutCache. A
 * cache hit never looks at the keys, so a change to keys or wrap modes has to reset the curve's
 * two caches. The search needs keys sorted by time: AddKey keeps that order, but Assign stores
 * keys in the order given and AssignKeysSorted sorts them afterwards.
 */
#include "Runtime/Math/AnimationCurve.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Math/AnimationCurve";
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The neutral handle weight: with 1/3 on both sides the Bezier x equals its parameter, and the
// segment is the same curve as the Hermite form.
constexpr float kOneThird = 1.0f / 3.0f;
// Keeps the divisions in CalculateCacheData finite when both ends of a segment are the same key.
constexpr float kMinSegmentLength = 0.0001f;
constexpr float kPreClampCacheSpan = 1000.0f;
constexpr int32_t kScriptingRotationOrder = 4;
// A bake never adds more keys than this to one segment: a huge time times the
// rate would otherwise allocate without bound.
constexpr double kMaxBakeSamplesPerSegment = 1 << 20;

// Per-component access to the three value types. Quaternion curves step as a
// whole; float and vector curves per component.
template <class T>
struct CurveValue;

template <>
struct CurveValue<float>
{
    static constexpr int kCount = 1;
    static constexpr bool kStepsWhole = false;
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};

template <>
struct CurveValue<Vector3f>
{
    static constexpr int kCount = 3;
    static constexpr bool kStepsWhole = false;
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
};

// Index 0 to 3 means x, y, z, w. The components are interpolated independently and the result is
// not normalised in this file, so callers that need a unit quaternion must normalise it.
template <>
struct CurveValue<Quaternionf>
{
    static constexpr int kCount = 4;
    static constexpr bool kStepsWhole = true;
    static constexpr float Quaternionf::*kMembers[4] = {&Quaternionf::x, &Quaternionf::y, &Quaternionf::z,
                                                        &Quaternionf::w};
    static float& At(Quaternionf& v, int i) { return v.*kMembers[i]; }
    static float At(const Quaternionf& v, int i) { return v.*kMembers[i]; }
};

template <class T>
T Splat(float s)
{
    T v;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        CurveValue<T>::At(v, i) = s;
    return v;
}

// Used on key values, not on slopes, where +infinity is a legal marker for a stepped segment.
template <class T>
bool IsFiniteValue(const T& v)
{
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        if (!std::isfinite(CurveValue<T>::At(v, i)))
            return false;
    }
    return true;
}

// Which components of segment (L, R) hold L's value: a +infinity slope in
// the component, or in any component for whole-stepping types.
template <class T>
void SteppedComponents(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, bool stepped[4])
{
    bool any = false;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        stepped[i] = CurveValue<T>::At(lhs.outSlope, i) == kInfinity || CurveValue<T>::At(rhs.inSlope, i) == kInfinity;
        any = any || stepped[i];
    }
    // A quaternion with some components held and others moving would mix two rotations, so one
    // stepped component holds all four.
    if (CurveValue<T>::kStepsWhole && any)
    {
        for (int i = 0; i < CurveValue<T>::kCount; ++i)
            stepped[i] = true;
    }
}

// x is measured from the cache's own start, which already includes any repeat shift, so t is
// passed unwrapped.
template <class T>
T CacheCubic(const CurveCache<T>& cache, float t)
{
    const float x = t - cache.time;
    T result;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        const float a = CurveValue<T>::At(cache.a, i);
        const float b = CurveValue<T>::At(cache.b, i);
        const float c = CurveValue<T>::At(cache.c, i);
        const float d = CurveValue<T>::At(cache.d, i);
        CurveValue<T>::At(result, i) = d + x * (c + x * (b + x * a));
    }
    return result;
}

// min(max(lo, v), hi), with NaN taken as lo.
float ClampTime(float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

// A segment uses the out side of its left key and the in side of its right key. A left key with
// just kInWeighted therefore leaves the segment unweighted.
bool IsWeightedSegment(int32_t lhsMode, int32_t rhsMode)
{
    return (lhsMode & kOutWeighted) != 0 || (rhsMode & kInWeighted) != 0;
}

// The logarithm needs a positive argument, so the sign is put back at the end: -8 gives -2. Zero
// works too: log gives -infinity and exp turns that into 0.
double CubeRoot(double v)
{
    const double root = std::exp(std::log(std::fabs(v)) / 3.0);
    return v < 0.0 ? -root : root;
}

// False for NaN, so a failed root is rejected like one out of range.
bool InUnitRange(double s)
{
    return s >= 0.0 && s <= 1.0;
}

// Writes just the two slopes that face each other; the outer slopes of both keys survive, which
// baking relies on. The times must differ because of the division. Values 2 and 5 half a unit
// apart give slope 6.
template <class T>
void SetLinearPair(KeyframeTpl<T>& lhs, KeyframeTpl<T>& rhs)
{
    const float dt = rhs.time - lhs.time;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        const float slope = (CurveValue<T>::At(rhs.value, i) - CurveValue<T>::At(lhs.value, i)) / dt;
        CurveValue<T>::At(lhs.outSlope, i) = slope;
        CurveValue<T>::At(rhs.inSlope, i) = slope;
    }
}

// Works on a copy and keeps both slopes, so a neighbouring unweighted segment keeps its shape.
template <class T>
KeyframeTpl<T> Unweighted(KeyframeTpl<T> key)
{
    key.weightedMode = kNotWeighted;
    key.inWeight = Splat<T>(kOneThird);
    key.outWeight = Splat<T>(kOneThird);
    return key;
}

// The two numberings overlap: 2 is clamp internally but stands for internal repeat in the result.
// Don't pass a result back to SetPreInfinity or SetPostInfinity, which store internal numbers.
int32_t ToScriptingWrapMode(int32_t internal)
{
    switch (internal)
    {
        case 0: return 4;
        case 1: return 2;
        case 2: return 8;
        case 3: return 0;
        default: return 8;
    }
}
} // namespace

template <class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(Splat<T>(0.0f)), outSlope(Splat<T>(0.0f)), weightedMode(kNotWeighted),
      inWeight(Splat<T>(kOneThird)), outWeight(Splat<T>(kOneThird))
{
}

// With the start at +infinity and the end at -infinity no t passes the range test, so the next
// evaluation must go to the keys. Index 0 remains usable as a search hint.
template <class T>
void CurveCache<T>::Invalidate()
{
    index = 0;
    time = kInfinity;
    timeEnd = -kInfinity;
    a = b = c = d = Splat<T>(0.0f);
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label), m_PreInfinity(kClamp), m_PostInfinity(kClamp), m_RotationOrder(kScriptingRotationOrder)
{
}

// Const because the caches are mutable. External caches are not reached from here: whoever owns
// one must invalidate it after the curve changes.
template <class T>
void AnimationCurveTpl<T>::InvalidateCache() const
{
    m_EvaluationCache.Invalidate();
    m_ClampCache.Invalidate();
}

// The evaluation cache may hold a span outside the keys, such as a held end value or a shifted
// repeat, that is wrong under the new mode.
template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int32_t mode)
{
    m_PreInfinity = mode;
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int32_t mode)
{
    m_PostInfinity = mode;
    InvalidateCache();
}

template <class T>
int32_t AnimationCurveTpl<T>::GetPreWrapMode() const
{
    return ToScriptingWrapMode(m_PreInfinity);
}

template <class T>
int32_t AnimationCurveTpl<T>::GetPostWrapMode() const
{
    return ToScriptingWrapMode(m_PostInfinity);
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve.front().time, m_Curve.back().time};
}

// Finds the last key with time <= t as lhs and its successor as rhs. Past the last key both are
// the last key. Needs at least one key; the evaluators return earlier for an empty curve.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = GetKeyCount();
    const int hint = cache.index;
    // An external cache may come from a longer curve: its hint is checked.
    if (hint >= 0 && hint < n)
    {
        if (t > m_Curve[hint].time)
        {
            // Tries the hinted segment and the next two, which covers playback in small steps. The
            // first key later than t ends the segment, since times ascend.
            for (int k = 0; k < 3; ++k)
            {
                if (hint + k + 1 < n && t < m_Curve[hint + k + 1].time)
                {
                    lhs = hint + k;
                    rhs = std::min(hint + k + 1, n - 1);
                    return;
                }
            }
        }
        else
        {
            // The same for time running backwards: the hinted key and the two before it. A t equal
            // to the hinted key's time matches at k = 0.
            for (int k = 0; k < 3; ++k)
            {
                if (hint - k >= 0 && t >= m_Curve[hint - k].time)
                {
                    lhs = hint - k;
                    rhs = std::min(hint - k + 1, n - 1);
                    return;
                }
            }
        }
    }

    // m = the number of keys with time <= t. A NaN t counts none; lhs never
    // goes below the first key.
    int low = 0;
    int high = n;
    // With times 0, 1, 2 and t = 1.5 the count ends at 2, giving keys 1 and 2. With t = 5 it ends
    // at 3 and both indices become 2.
    while (low < high)
    {
        const int mid = low + (high - low) / 2;
        if (m_Curve[mid].time <= t)
            low = mid + 1;
        else
            high = mid;
    }
    lhs = std::max(low - 1, 0);
    rhs = std::min(lhs + 1, n - 1);
}

// Turns the Hermite data of a segment into polynomial coefficients in x, the time since the left
// key. Values 0 and 1 two units apart with flat slopes give a = -0.25, b = 0.75, c = d = 0, so x =
// 1 yields 0.5.
template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const KeyframeType& l = m_Curve[lhs];
    const KeyframeType& r = m_Curve[rhs];
    cache.index = lhs;
    // The offset moves the valid span, not the polynomial, so a later t in the same repeat cycle
    // hits the cache without being wrapped.
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;
    const float dx = std::max(r.time - l.time, kMinSegmentLength);
    const float dx2 = dx * dx;
    const float dx3 = dx2 * dx;
    bool stepped[4];
    SteppedComponents(l, r, stepped);
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        const float value = CurveValue<T>::At(l.value, i);
        CurveValue<T>::At(cache.d, i) = value;
        // An infinite slope would turn the formulas below into infinity or NaN. With a, b and c at
        // zero the cubic is the constant d.
        if (stepped[i])
        {
            CurveValue<T>::At(cache.a, i) = 0.0f;
            CurveValue<T>::At(cache.b, i) = 0.0f;
            CurveValue<T>::At(cache.c, i) = 0.0f;
            continue;
        }
        const float dv = CurveValue<T>::At(r.value, i) - value;
        const float m1 = CurveValue<T>::At(l.outSlope, i);
        const float m2 = CurveValue<T>::At(r.inSlope, i);
        CurveValue<T>::At(cache.a, i) = (m1 * dx + m2 * dx - 2.0f * dv) / dx3;
        CurveValue<T>::At(cache.b, i) = (3.0f * dv - 2.0f * m1 * dx - m2 * dx) / dx2;
        CurveValue<T>::At(cache.c, i) = m1;
    }
}

// Stores a constant as a cubic valid for [from, to), so further times outside the keys are cache
// hits. The index is left alone and still points near the last segment searched.
template <class T>
T AnimationCurveTpl<T>::HoldConstant(Cache& cache, float from, float to, const T& value) const
{
    cache.time = from;
    cache.timeEnd = to;
    cache.a = cache.b = cache.c = Splat<T>(0.0f);
    cache.d = value;
    return value;
}

// Out-of-range times are turned into a segment time plus a shift, so the cache can stay in the
// caller's time. A curve without keys gives zero in every component, which for quaternions is not
// the identity.
template <class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* externalCache) const
{
    Cache& cache = externalCache ? *externalCache : m_EvaluationCache;
    const int n = GetKeyCount();
    // Comes before the range test: a single key is constant for any t, whatever the cache holds.
    if (n == 1)
        return m_Curve[0].value;
    if (cache.time <= t && t < cache.timeEnd)
        return CacheCubic(cache, t);
    if (n == 0)
        return Splat<T>(0.0f);
    const float begin = m_Curve[0].time;
    const float end = m_Curve[n - 1].time;
    // AddKey and direct editing do not filter key times, so an end can still be infinite or NaN.
    // Wrapping with such a range would yield NaN.
    if (!std::isfinite(begin) || !std::isfinite(end))
        return Splat<T>(0.0f);

    // t repeated into the range; a range of zero length wraps to its one time.
    const float range = end - begin;
    // With keys from 1 to 3 and t = 6, the offset 5 holds two whole ranges of 2, so the wrapped
    // time is 5 - 4 + 1 = 2 and the shift below is 4. At t = 3 exactly the result is 1, the first
    // key.
    const float wrapped = range > 0.0f ? t - begin - range * std::floor((t - begin) / range) + begin : begin;
    float segmentTime = t;
    float shift = 0.0f;
    if (t >= end)
    {
        if (m_PostInfinity == kRepeat)
        {
            // Rounding can leave the wrapped time slightly outside the keys; the clamp brings it
            // back before the search.
            segmentTime = ClampTime(wrapped, begin, end);
            shift = t - segmentTime;
        }
        else if (m_PostInfinity == kClamp)
        {
            return HoldConstant(cache, end, kInfinity, m_Curve[n - 1].value);
        }
        else
        {
            // Ping-pong runs every other pass backwards, which a forward cubic with a time shift
            // cannot express. WrapTime folds the time instead and the cache stays as it was.
            return EvaluateWithoutCache(t);
        }
    }
    else if (t < begin)
    {
        if (m_PreInfinity == kRepeat)
        {
            segmentTime = wrapped;
            shift = t - wrapped;
        }
        else if (m_PreInfinity == kClamp)
        {
            // The held span starts 1000 units before t rather than at -infinity: with a first key
            // at 0 and t = -5 it is [-1005, 0). An earlier time misses and sets a new span.
            return HoldConstant(cache, t - kPreClampCacheSpan, begin, m_Curve[0].value);
        }
        else
        {
            return EvaluateWithoutCache(t);
        }
    }

    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(cache, segmentTime, lhs, rhs);
    // A weighted segment is not a cubic in time, so it cannot be cached. The original t is passed
    // because EvaluateWithoutCache wraps it itself.
    if (IsWeightedSegment(m_Curve[lhs].weightedMode, m_Curve[rhs].weightedMode))
        return EvaluateWithoutCache(t);
    CalculateCacheData(cache, lhs, rhs, shift);
    return CacheCubic(cache, t);
}

// Keeps a cache apart from Evaluate's because the two can disagree outside the keys. For the same
// reason an external cache must not be shared between both methods: a span stored by one would be
// a hit in the other.
template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* externalCache) const
{
    Cache& cache = externalCache ? *externalCache : m_ClampCache;
    const int n = GetKeyCount();
    if (n == 1)
        return m_Curve[0].value;
    if (cache.time <= t && t < cache.timeEnd)
        return CacheCubic(cache, t);
    if (n == 0)
        return Splat<T>(0.0f);
    const float begin = m_Curve[0].time;
    const float end = m_Curve[n - 1].time;
    if (!std::isfinite(begin) || !std::isfinite(end))
        return Splat<T>(0.0f);
    // t equal to the last time goes on to the search, which returns the last key twice. The cubic
    // is then read at x = 0 and gives that key's value, and its empty span never produces a hit.
    if (t > end)
        return HoldConstant(cache, end, kInfinity, m_Curve[n - 1].value);
    if (t < begin)
        return HoldConstant(cache, t - kPreClampCacheSpan, begin, m_Curve[0].value);

    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(cache, t, lhs, rhs);
    // t lies within the keys here, so the wrap modes applied by EvaluateWithoutCache leave it
    // unchanged.
    if (IsWeightedSegment(m_Curve[lhs].weightedMode, m_Curve[rhs].weightedMode))
        return EvaluateWithoutCache(t);
    CalculateCacheData(cache, lhs, rhs, 0.0f);
    return CacheCubic(cache, t);
}

// Any mode other than clamp and ping-pong repeats. Times inside the range, both ends included,
// come back as they are.
template <class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float begin = m_Curve.front().time;
    const float end = m_Curve.back().time;
    int32_t mode;
    if (t < begin)
        mode = m_PreInfinity;
    else if (t > end)
        mode = m_PostInfinity;
    else
        return t;

    if (mode == kClamp)
        return t < begin ? begin : end;
    const float length = end - begin;
    // A range of zero length wraps to its one time instead of dividing 0 by 0.
    if (!(length > 0.0f))
        return begin;
    const float offset = t - begin;
    if (mode == kPingPong)
    {
        // k runs from -length to length over one there-and-back cycle, and its distance from zero
        // mirrors the time. For keys from 0 to 2, t = 3 gives k = 1 and time 1; t = -0.5 gives k =
        // 1.5 and time 0.5.
        const float k = offset - 2.0f * length * std::floor(offset / (2.0f * length)) - length;
        return begin + (length - std::fabs(k));
    }
    // floor, unlike truncation, also wraps times before the first key: for keys from 1 to 3, t = 0
    // has offset -1, floor gives -1, and the result is 1 + (-1 + 2) = 2.
    return begin + (offset - length * std::floor(offset / length));
}

// Writes no cache, just reading the evaluation cache's index as a starting point for the search.
template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return Splat<T>(0.0f);
    if (n == 1)
        return m_Curve[0].value;
    int lhs = 0;
    int rhs = 0;
    const float wrapped = WrapTime(t);
    FindIndexForSampling(m_EvaluationCache, wrapped, lhs, rhs);
    return EvaluateSegment(wrapped, lhs, rhs);
}

// Expects a wrapped t and indices from FindIndexForSampling. Unweighted segments use the Hermite
// basis, weighted ones a Bezier curve whose parameter must first be solved from the time.
template <class T>
T AnimationCurveTpl<T>::EvaluateSegment(float t, int lhs, int rhs) const
{
    const KeyframeType& l = m_Curve[lhs];
    const KeyframeType& r = m_Curve[rhs];
    const float dx = r.time - l.time;
    bool stepped[4];
    SteppedComponents(l, r, stepped);
    T result;

    if (!IsWeightedSegment(l.weightedMode, r.weightedMode))
    {
        // Slopes are per unit of time while u runs from 0 to 1, hence the factor dx on m1 and m2
        // below. When both indices are the same key, u = 0 leaves just p0.
        const float u = dx != 0.0f ? (t - l.time) / dx : 0.0f;
        const float u2 = u * u;
        const float u3 = u2 * u;
        const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
        const float h10 = u3 - 2.0f * u2 + u;
        const float h01 = 3.0f * u2 - 2.0f * u3;
        const float h11 = u3 - u2;
        for (int i = 0; i < CurveValue<T>::kCount; ++i)
        {
            const float p0 = CurveValue<T>::At(l.value, i);
            if (stepped[i])
            {
                CurveValue<T>::At(result, i) = p0;
                continue;
            }
            const float m1 = CurveValue<T>::At(l.outSlope, i);
            const float m2 = CurveValue<T>::At(r.inSlope, i);
            CurveValue<T>::At(result, i) =
                h00 * p0 + h10 * dx * m1 + h11 * dx * m2 + h01 * CurveValue<T>::At(r.value, i);
        }
        return result;
    }

    if (dx == 0.0f)
        return l.value;
    const float u = (t - l.time) / dx;
    const bool outWeighted = (l.weightedMode & kOutWeighted) != 0;
    const bool inWeighted = (r.weightedMode & kInWeighted) != 0;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        const float p0 = CurveValue<T>::At(l.value, i);
        if (stepped[i])
        {
            CurveValue<T>::At(result, i) = p0;
            continue;
        }
        const float p3 = CurveValue<T>::At(r.value, i);
        // A side without its weight bit ignores the stored weight and uses the neutral third, so
        // one weighted side is enough for this branch.
        const float w1 = outWeighted ? CurveValue<T>::At(l.outWeight, i) : kOneThird;
        const float w2 = inWeighted ? CurveValue<T>::At(r.inWeight, i) : kOneThird;
        // The handle follows the key's slope for w1 of the segment: value 0, slope 2, dx 3 and
        // weight 0.5 put p1 at 3.
        const float p1 = p0 + CurveValue<T>::At(l.outSlope, i) * dx * w1;
        const float p2 = p3 - CurveValue<T>::At(r.inSlope, i) * dx * w2;
        // Solved for each component because weights may differ between them. The right handle's x
        // is counted back from the segment's end, hence 1 - w2.
        const float s = SolveBezierParameter(u, w1, 1.0f - w2);
        const float is = 1.0f - s;
        CurveValue<T>::At(result, i) =
            is * is * is * p0 + 3.0f * s * is * is * p1 + 3.0f * s * s * is * p2 + s * s * s * p3;
    }
    return result;
}

// Returns the new key's index; keys from there on move up by one, so indices held by callers go
// stale. With times 0 and 2, adding 1 returns 1 and adding 2 returns -1 with the keys unchanged.
template <class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    const KeyframeType* position = std::lower_bound(
        m_Curve.begin(), m_Curve.end(), key.time, [](const KeyframeType& k, float time) { return k.time < time; });
    if (position != m_Curve.end() && position->time == key.time)
        return -1;
    const size_t index = static_cast<size_t>(position - m_Curve.begin());
    m_Curve.insert(m_Curve.begin() + index, key);
    return static_cast<int>(index);
}

// Does not sort and keeps keys with equal times. A null or reversed range counts as zero keys and
// empties the curve.
template <class T>
void AnimationCurveTpl<T>::Assign(const KeyframeType* first, const KeyframeType* end)
{
    const size_t count = first && end > first ? static_cast<size_t>(end - first) : 0;
    const bool fromSelf = count > 0 && first >= m_Curve.begin() && first < m_Curve.end();
    if (fromSelf)
    {
        // The range is part of the keys being replaced: copy it out first.
        dynamic_array<KeyframeType> copy(m_Curve);
        const size_t offset = static_cast<size_t>(first - m_Curve.begin());
        m_Curve.clear();
        m_Curve.insert(m_Curve.end(), copy.begin() + offset, count);
    }
    else
    {
        m_Curve.clear();
        m_Curve.insert(m_Curve.end(), first, count);
    }
    RemoveInvalidKeys();
}

// Slopes and weights are not tested, since an infinite slope is how a stepped key is stored. The
// remaining keys keep their order.
template <class T>
void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    KeyframeType* keep = std::remove_if(m_Curve.begin(), m_Curve.end(), [](const KeyframeType& key) {
        return !std::isfinite(key.time) || !IsFiniteValue(key.value);
    });
    m_Curve.erase(keep, m_Curve.end());
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(size_t first, size_t last)
{
    const size_t n = m_Curve.size();
    // last is limited first and then bounds first, so a reversed range becomes empty. With 4 keys,
    // (1, 10) erases keys 1 to 3 and (3, 2) erases none.
    last = std::min(last, n);
    first = std::min(first, last);
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

// s must be positive: zero would divide by zero and a negative s would reverse the key order. An
// infinite slope stays infinite, so steps survive, and weights are fractions of the segment and
// need no change. Doubling the time turns slope 3 into 1.5.
template <class T>
void AnimationCurveTpl<T>::ScaleTime(float s)
{
    for (KeyframeType& key : m_Curve)
    {
        key.time *= s;
        for (int i = 0; i < CurveValue<T>::kCount; ++i)
        {
            CurveValue<T>::At(key.inSlope, i) /= s;
            CurveValue<T>::At(key.outSlope, i) /= s;
        }
    }
    InvalidateCache();
}

// Replaces stepped slopes as well. The first key's inSlope and the last key's outSlope have no
// neighbour and are kept.
template <class T>
void AnimationCurveTpl<T>::SetLinearTangents()
{
    for (size_t i = 0; i + 1 < m_Curve.size(); ++i)
        SetLinearPair(m_Curve[i], m_Curve[i + 1]);
    InvalidateCache();
}

// Looks at keys, not segments: a first key with just its in side weighted counts here although no
// segment uses that weight.
template <class T>
bool AnimationCurveTpl<T>::HasWeightedKeys() const
{
    if (m_Curve.size() < 2)
        return false;
    return std::any_of(m_Curve.begin(), m_Curve.end(), [](const KeyframeType& k) { return k.weightedMode != 0; });
}

// Keys before the first weighted segment are copied as they are, and weighted segments become
// straight pieces between samples. out must be another curve because its keys are cleared while
// this one is still being read.
template <class T>
bool AnimationCurveTpl<T>::BakeWeightedSegments(AnimationCurveTpl& out, float sampleRate) const
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate) || &out == this)
        return false;
    const size_t n = m_Curve.size();
    size_t firstWeighted = n;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        if (IsWeightedSegment(m_Curve[i].weightedMode, m_Curve[i + 1].weightedMode))
        {
            firstWeighted = i;
            break;
        }
    }
    if (firstWeighted == n)
        return false;

    dynamic_array<KeyframeType>& keys = out.m_Curve;
    keys.clear();
    keys.insert(keys.end(), m_Curve.begin(), firstWeighted);
    // inSlope is kept for the segment that ends here. The zero outSlope is a placeholder, replaced
    // by the first SetLinearPair below.
    KeyframeType start = Unweighted(m_Curve[firstWeighted]);
    start.outSlope = Splat<T>(0.0f);
    keys.push_back(start);

    // A local cache leaves the curve's own caches unwritten while sampling.
    Cache sampleCache;
    for (size_t i = firstWeighted; i + 1 < n; ++i)
    {
        const KeyframeType& l = m_Curve[i];
        const KeyframeType& r = m_Curve[i + 1];
        if (!IsWeightedSegment(l.weightedMode, r.weightedMode))
        {
            keys.push_back(r);
            continue;
        }
        // Samples sit on multiples of 1 / sampleRate, not at steps from the key. At rate 10, keys
        // at 0.1 and 0.5 round to 1 and 5, so samples 2, 3 and 4 land at 0.2, 0.3 and 0.4, about
        // half a step or more from either key.
        const double first = std::floor(static_cast<double>(l.time) * sampleRate + 0.5);
        const double last = std::floor(static_cast<double>(r.time) * sampleRate + 0.5);
        // A segment over the limit gets no samples and becomes a single straight line between its
        // keys.
        if (std::isfinite(first) && std::isfinite(last) && last - first <= kMaxBakeSamplesPerSegment)
        {
            for (double sample = first + 1.0; sample < last; sample += 1.0)
            {
                const float time = static_cast<float>(sample) / sampleRate;
                keys.push_back(KeyframeType(time, Evaluate(time, &sampleCache)));
                SetLinearPair(keys[keys.size() - 2], keys[keys.size() - 1]);
            }
        }
        keys.push_back(Unweighted(r));
        SetLinearPair(keys[keys.size() - 2], keys[keys.size() - 1]);
    }
    out.m_PreInfinity = m_PreInfinity;
    out.m_PostInfinity = m_PostInfinity;
    out.m_RotationOrder = m_RotationOrder;
    out.InvalidateCache();
    return true;
}

// Caches take no part. The size test must come first because std::equal reads as many keys from
// the other curve as this one has.
template <class T>
bool AnimationCurveTpl<T>::operator==(const AnimationCurveTpl& other) const
{
    if (m_Curve.size() != other.m_Curve.size() || m_PreInfinity != other.m_PreInfinity ||
        m_PostInfinity != other.m_PostInfinity || m_RotationOrder != other.m_RotationOrder)
        return false;
    return std::equal(m_Curve.begin(), m_Curve.end(), other.m_Curve.begin());
}

// Solves c3*s^3 + c2*s^2 + c1*s = u, the Bezier x polynomial, in double precision. The degree
// drops when a leading coefficient is near zero, since the formulas divide by it.
float SolveBezierParameter(float u, float x1, float x2)
{
    const double du = u;
    const double c1 = 3.0 * x1;
    const double c2 = 3.0 * x2 - 6.0 * x1;
    const double c3 = 3.0 * x1 - 3.0 * x2 + 1.0;
    // Rounding can push a root just past an end, so a rejected root falls back to the end nearer
    // to u.
    const float outside = u < 0.5f ? 0.0f : 1.0f;

    if (std::fabs(c3) > 0.001)
    {
        const double e = -c2 / (3.0 * c3);
        const double q = e * e * e + (c1 * c2 + 3.0 * c3 * du) / (6.0 * c3 * c3);
        const double p = c1 / (3.0 * c3) - e * e;
        const double delta = q * q + p * p * p;
        // Cardano's method: a non-negative discriminant gives one real root from two cube roots.
        // Otherwise there are three real roots, a third of a turn apart in the cosine, and the
        // first one within [0, 1] is taken.
        if (delta >= 0.0)
        {
            const double r = std::sqrt(delta);
            const double s = e + CubeRoot(q + r) + CubeRoot(q - r);
            return InUnitRange(s) ? static_cast<float>(s) : outside;
        }
        const double phi = std::atan2(std::sqrt(-delta), q);
        // q * q - delta equals -p^3, which is positive here because a negative delta needs a
        // negative p.
        const double rho = CubeRoot(std::sqrt(q * q - delta));
        const double offsets[3] = {0.0, 2.0943952, -2.0943952};
        for (double offset : offsets)
        {
            const double s = e + 2.0 * rho * std::cos(phi / 3.0 + offset);
            if (InUnitRange(s))
                return static_cast<float>(s);
        }
        return outside;
    }
    // Reached when x2 - x1 is close to 1/3. A negative value under the square root gives NaN
    // roots, which InUnitRange rejects.
    if (std::fabs(c2) > 0.001)
    {
        const double d = std::sqrt(c1 * c1 + 4.0 * c2 * du);
        const double roots[2] = {(-c1 - d) / (2.0 * c2), (d - c1) / (2.0 * c2)};
        for (double s : roots)
        {
            if (InUnitRange(s))
                return static_cast<float>(s);
        }
        return outside;
    }
    // The case of neutral weights: x1 = 1/3 and x2 = 2/3 give c3 = c2 = 0 and c1 = 1, so s = u.
    if (std::fabs(c1) > 0.001)
        return static_cast<float>(du / c1);
    // A NaN x1 fails the three threshold tests and ends here.
    return 0.0f;
}

// The curve is built in place in memory from AllocateMemory, so it must be released with
// DestroyAnimationCurve and not with delete.
AnimationCurve* CreateAnimationCurve(const Keyframe* keys, size_t count)
{
    void* memory = AllocateMemory(sizeof(AnimationCurve), alignof(AnimationCurve), kMemDynamicArray, 0, kSourceFile,
                                  __LINE__);
    AnimationCurve* curve = new (memory) AnimationCurve(kMemDynamicArray);
    AssignKeysSorted(*curve, keys, count);
    return curve;
}

// Assign runs first because it drops NaN times, which would break the ordering std::sort requires.
// Keys with equal times are all kept, in no guaranteed order. Null keys leave the curve empty.
void AssignKeysSorted(AnimationCurve& curve, const Keyframe* keys, size_t count)
{
    curve.Assign(keys, keys ? keys + count : nullptr);
    dynamic_array<Keyframe>& stored = curve.GetKeysForEditing();
    std::sort(stored.begin(), stored.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.InvalidateCache();
}

// The destructor has to run before the block is freed, and the label must match the one used in
// CreateAnimationCurve.
void DestroyAnimationCurve(AnimationCurve* curve)
{
    if (!curve)
        return;
    curve->~AnimationCurve();
    FreeMemory(curve, kMemDynamicArray);
}

// The pointer test is more than a shortcut: a curve with a NaN slope does not equal itself under
// operator==, yet it is reported equal here.
bool AnimationCurvesEqual(const AnimationCurve* a, const AnimationCurve* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

// The templates are defined in this file, so a further value type needs a CurveValue
// specialisation, its instantiations here and the matching extern declarations in the header.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template struct CurveCache<float>;
template struct CurveCache<Vector3f>;
template struct CurveCache<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
