// The legacy blend: each sample of the animation component blends its
// enabled states' curves into the bound targets, weights taken by layer from
// the top down, rotations with aligned signs, enum fields from the heaviest
// state, additive states on top, one wake-up per run of field writes to a
// component, then queues the change notification of the moved transforms.
#include <algorithm>
#include <cstring>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationBinder.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationTargetKinds.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/Animation";
// Transform change kind of physics-interested systems.
constexpr uint32_t kPhysicsChangeKinds = 64;
// Below this length a quaternion has no usable direction: dividing by it would blow up rounding
// noise, so NormalizeOrIdentity returns identity instead.
constexpr float kIdentityLength = 0.00001f;

// The cache lives for one call, so nothing is carried from one evaluation to the next and states
// may sample the same curve at unrelated times.
template <class Curve>
auto EvaluateCurve(const Curve& curve, float time)
{
    typename Curve::Cache cache;
    return curve.Evaluate(time, &cache);
}

// Writes of these kinds change a component's serialized fields; the
// component hears of them once per run of writes.
bool IsFieldKind(uint32_t kind)
{
    // The comparison takes the whole kind word, so material kinds, which pack a property id and a
    // component above the low bits, never match.
    return kind == kTargetFloat || kind == kTargetBool || kind == kTargetInt || kind == kTargetEnum;
}

// The kind decides how the untyped curve is cast, so it has to be the kind of the target the curve
// was bound to. Euler curves hold degrees and become quaternions here, which lets the callers
// blend both rotation kinds the same way.
Quaternionf RotationValue(const void* curve, uint32_t kind, float time)
{
    if (kind == kTargetTransformEuler)
        return EulerToQuaternion(EvaluateCurve(*static_cast<const AnimationCurveVec3*>(curve), time) * kDegreesToRadians, kOrderZXY);
    return EvaluateCurve(*static_cast<const AnimationCurveQuat*>(curve), time);
}

// The value at the first key, not at time zero, serves as the reference pose for additive
// rotation. The curve must have at least one key.
Quaternionf FirstRotationValue(const void* curve, uint32_t kind)
{
    if (kind == kTargetTransformEuler)
        return EulerToQuaternion(static_cast<const AnimationCurveVec3*>(curve)->GetKey(0).value * kDegreesToRadians, kOrderZXY);
    return static_cast<const AnimationCurveQuat*>(curve)->GetKey(0).value;
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < kIdentityLength)
        return Quaternionf::identity;
    return q / length;
}

// The per-state weights of one target: layers take weight from the top
// down, and the weights of the contributing states sum to 1 (or are all 0).
// contributes[k] says whether states[k] drives the target.
void ComputeLayerWeights(AnimationState* const* states, const bool* contributes, int32_t count, float* outWeights)
{
    // The share of the result that lower layers may still claim. States must arrive sorted by
    // descending layer, as SortStates leaves them. Example: a layer 1 state of weight 0.25 above
    // two layer 0 states of 0.5 leaves 0.75, so the weights become 0.25, 0.375 and 0.375.
    float remaining = 1.0f;
    float total = 0.0f;
    int32_t k = 0;
    while (k < count)
    {
        if (!contributes[k])
        {
            outWeights[k++] = 0.0f;
            continue;
        }
        const int32_t layer = states[k]->GetLayer();
        int32_t end = k;
        float sum = 0.0f;
        // A group runs over the contributing states of one layer; the states
        // between that drive nothing do not break it.
        for (; end < count && (!contributes[end] || states[end]->GetLayer() == layer); ++end)
        {
            if (contributes[end])
                sum += states[end]->GetWeight();
        }
        // A layer whose weights sum to less than 1 is not scaled up, so the rest falls through to
        // the layers below. Above 1 the states share the layer: weights 1 and 3 give 0.25 and
        // 0.75.
        const float divisor = std::max(sum, 1.0f);
        const float scale = remaining * (divisor > Animation::kWeightEpsilon ? 1.0f / divisor : 0.0f);
        // The clamp matters when a layer sums to more than 1: the remainder would turn negative
        // and give lower layers negative weights. At 0 the lower layers contribute nothing.
        remaining = std::max(remaining - sum * remaining, 0.0f);
        for (; k < end; ++k)
        {
            outWeights[k] = contributes[k] ? scale * states[k]->GetWeight() : 0.0f;
            total += outWeights[k];
        }
    }
    // Makes up for weight that no layer claimed: a lone state of weight 0.5 ends at 1 and drives
    // the target fully, rather than pulling it halfway to zero.
    const float normalize = total > Animation::kWeightEpsilon ? 1.0f / total : 0.0f;
    for (int32_t i = 0; i < count; ++i)
        outWeights[i] *= normalize;
}

// Scratch arrays for a weight pass: on the stack for the usual few states.
template <class T>
class Scratch
{
public:
    // The elements are left uninitialized and no constructor runs on the heap path, so T must be a
    // plain type and the caller has to write each element before reading it.
    explicit Scratch(uint64_t count)
    {
        if (count <= kInline)
        {
            m_Data = m_Inline;
            return;
        }
        m_Data = static_cast<T*>(AllocateMemory(sizeof(T) * count, alignof(T), kMemTempAlloc, 0, kSourceFile, __LINE__));
        m_Heap = true;
    }
    ~Scratch()
    {
        if (m_Heap)
            FreeMemory(m_Data, kMemTempAlloc);
    }
    // A copy would point into the other object's inline array, or free the same heap block twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* get() { return m_Data; }

private:
    // Room for 1600 bytes, for example 400 four-byte floats. The lower bound of 1 keeps the array
    // length valid for a T larger than that.
    static constexpr uint64_t kInline = 1600 / sizeof(T) > 0 ? 1600 / sizeof(T) : 1;
    T m_Inline[kInline];
    T* m_Data = nullptr;
    bool m_Heap = false;
};

// Remembers the component that field writes went to, and wakes the
// previous one when the writes move on to another.
class FieldWriteTracker
{
public:
    // Only consecutive writes are merged: writes to A, A, B, A wake A, then B, then A again. The
    // last component is still pending after the final write, so each pass must end with Flush.
    void Wrote(Object* object)
    {
        if (object == m_Last)
            return;
        Flush();
        m_Last = object;
    }
    void Flush()
    {
        if (m_Last)
            AwakeAfterAnimationWrite(*m_Last);
        m_Last = nullptr;
    }

private:
    Object* m_Last = nullptr;
};
} // namespace

void Animation::SampleInternal()
{
    // Runs before the dirty bits are read, so that a bit set during validation is acted on within
    // this same sample.
    ValidateBoundCurves();
    if ((m_DirtyMask & kRebindDirty) != 0)
        RebindCurves();
    if ((m_DirtyMask & kResortDirty) != 0)
    {
        SortStates();
        m_DirtyMask &= ~uint32_t(kResortDirty);
        // Drops the cached active list, whose order no longer matches the sorted states. The next
        // comparison in BuildActiveStateMasks then fails for any non-empty list and the masks are
        // rebuilt.
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    // False means more blending states than the mask can describe, which only the generic pass
    // handles. With no active state the blend is skipped, and the masks may then be stale, so they
    // must not be read.
    if (!BuildActiveStateMasks())
        BlendGeneric();
    else if (m_ActiveStateCount > 0)
        BlendOptimized();
    // Has to follow the blend, because it reads back the local values just written and adds to
    // them.
    BlendAdditive();
    QueueTransformChanges();
}

void Animation::SortStates()
{
    // ComputeLayerWeights needs states of one layer side by side, highest layer first. Names, also
    // descending, settle the order within a layer, which decides enum ties: "idle" on layer 1
    // comes before "walk" and "run" on layer 0.
    std::sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
    });
}

namespace
{
bool IsBlending(const AnimationState& state)
{
    return state.GetClip() && state.IsEnabled() && state.GetWeight() > Animation::kWeightEpsilon && state.GetBlendMode() == kBlendModeBlend;
}

const void* CurveOf(const AnimationState& state, uint64_t target, const void* const* curves, uint64_t count)
{
    (void)state;
    // A state without a curve table, or with one shorter than the bound array, counts as having no
    // curve for the target.
    return curves && target < count ? curves[target] : nullptr;
}
} // namespace

bool Animation::BuildActiveStateMasks()
{
    AnimationState* collected[kMaxActiveStates];
    int32_t count = 0;
    uint64_t i = 0;
    for (; i < m_States.size() && count < kMaxActiveStates; ++i)
    {
        if (IsBlending(*m_States[i]))
            collected[count++] = m_States[i];
    }
    // Exactly kMaxActiveStates blending states still fit. Only one more among the rest forces the
    // generic pass, and the cached list and masks are then left untouched.
    if (count == kMaxActiveStates)
    {
        for (; i < m_States.size(); ++i)
        {
            if (IsBlending(*m_States[i]))
                return false;
        }
    }
    // Masks depend on which states are active and which curves they have, not on weights or times,
    // so an unchanged list keeps them. Only state pointers are compared here: code that changes
    // the curve tables or the bound array must also reset m_ActiveStateCount.
    if (count == m_ActiveStateCount && std::equal(collected, collected + count, m_ActiveStates))
        return true;
    m_ActiveStateCount = count;
    std::copy(collected, collected + count, m_ActiveStates);
    for (uint64_t t = 0; t < m_BoundCurves.size(); ++t)
    {
        uint32_t mask = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            // Bit k stands for m_ActiveStates[k], so curves in states 0 and 2 give mask 5. The
            // state limit must not exceed the 32 bits of the mask.
            if (CurveOf(*collected[k], t, collected[k]->m_CurvesByTarget, collected[k]->m_CurveCount))
                mask |= 1u << k;
        }
        m_BoundCurves[t].m_StateMask = mask;
    }
    return true;
}

namespace
{
uint64_t ExtraSystems(bool animatePhysics)
{
    // The setters that skip notification receive this set of systems with each write; it is empty
    // unless physics is animated.
    return animatePhysics ? GetTransformChangeDispatch().GetSystemsForChangeKinds(kPhysicsChangeKinds) : 0;
}

// Writes the weighted value of one target from the given states and weights;
// weights of 0 are passed over.
void WriteBlendedTarget(const BoundCurveTarget& target, uint64_t index, AnimationState* const* states, const float* weights, int32_t count,
                        uint64_t extra, FieldWriteTracker& fields)
{
    const uint32_t kind = target.m_TargetKind;
    switch (kind)
    {
    case kTargetNone:
        return;
    case kTargetTransformPosition:
    case kTargetTransformScale:
    {
        Vector3f value(0.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights[k] > 0.0f)
                value += EvaluateCurve(*static_cast<const AnimationCurveVec3*>(states[k]->GetCurves()[index]), states[k]->GetClipTime()) *
                         weights[k];
        }
        Transform& transform = *static_cast<Transform*>(target.m_TargetObject);
        if (kind == kTargetTransformPosition)
            transform.SetLocalPositionWithoutNotification(value, extra);
        else
            transform.SetLocalScaleWithoutNotification(value, extra);
        return;
    }
    case kTargetTransformRotation:
    case kTargetTransformEuler:
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights[k] <= 0.0f)
                continue;
            Quaternionf q = RotationValue(states[k]->GetCurves()[index], kind, states[k]->GetClipTime());
            // q and -q are the same rotation, but summing opposite signs would cancel them out.
            // Each value is flipped to the side of the running sum; the first one meets a zero sum
            // and keeps its sign.
            if (Dot(sum, q) < 0.0f)
                q = q * -1.0f;
            sum = sum + q * weights[k];
        }
        // A weighted sum of unit quaternions is generally shorter than 1, so it is normalized
        // before it reaches the transform.
        static_cast<Transform*>(target.m_TargetObject)->SetLocalRotationWithoutNotification(NormalizeOrIdentity(sum), extra);
        return;
    }
    default:
        break;
    }
    float value = 0.0f;
    if (kind == kTargetEnum)
    {
        // An enum takes the heaviest state's value; the first wins ties.
        float best = Animation::kWeightEpsilon;
        // Averaging could produce a value no state asked for: 1 and 3 at equal weights would give
        // 2.
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights[k] > best)
            {
                best = weights[k];
                value = EvaluateCurve(*static_cast<const AnimationCurve*>(states[k]->GetCurves()[index]), states[k]->GetClipTime());
            }
        }
    }
    else
    {
        for (int32_t k = 0; k < count; ++k)
        {
            if (weights[k] > 0.0f)
                value += EvaluateCurve(*static_cast<const AnimationCurve*>(states[k]->GetCurves()[index]), states[k]->GetClipTime()) * weights[k];
        }
    }
    // The result is ignored, so a material index past the renderer's materials does not stop the
    // pass.
    AnimationBinder::SetFloatValue(target, value);
    if (IsFieldKind(kind))
        fields.Wrote(target.m_TargetObject);
}
} // namespace

void Animation::BlendOptimized()
{
    const uint64_t extra = ExtraSystems(m_AnimatePhysics);
    FieldWriteTracker fields;
    float weights[kMaxActiveStates];
    AnimationState* masked[kMaxActiveStates];
    bool contributes[kMaxActiveStates];
    uint32_t previousMask = 0;
    bool haveWeights = false;
    for (uint64_t t = 0; t < m_BoundCurves.size(); ++t)
    {
        const BoundCurveTarget& target = m_BoundCurves[t];
        const uint32_t mask = target.m_StateMask;
        // A target no active state drives keeps its present value; writing it would store a zero
        // sum.
        if (mask == 0)
            continue;
        // State weights do not change during the pass, so neighbouring targets with the same mask
        // reuse the computed weights.
        if (!haveWeights || mask != previousMask)
        {
            for (int32_t k = 0; k < m_ActiveStateCount; ++k)
                contributes[k] = (mask & (1u << k)) != 0;
            ComputeLayerWeights(m_ActiveStates, contributes, m_ActiveStateCount, weights);
            previousMask = mask;
            haveWeights = true;
        }
        for (int32_t k = 0; k < m_ActiveStateCount; ++k)
            masked[k] = m_ActiveStates[k];
        // States without a curve for the target have weight 0 and are passed over.
        WriteBlendedTarget(target, t, masked, weights, m_ActiveStateCount, extra, fields);
    }
    fields.Flush();
}

void Animation::BlendGeneric()
{
    const uint64_t extra = ExtraSystems(m_AnimatePhysics);
    FieldWriteTracker fields;
    const int32_t count = int32_t(m_States.size());
    Scratch<float> weights{uint64_t(count)};
    Scratch<bool> contributes{uint64_t(count)};
    for (uint64_t t = 0; t < m_BoundCurves.size(); ++t)
    {
        const BoundCurveTarget& target = m_BoundCurves[t];
        bool any = false;
        for (int32_t k = 0; k < count; ++k)
        {
            const AnimationState& state = *m_States[uint64_t(k)];
            // Tested afresh for each target over the full state list, since this pass has no masks
            // and no limit on the number of states.
            contributes.get()[k] = IsBlending(state) && CurveOf(state, t, state.m_CurvesByTarget, state.m_CurveCount);
            any = any || contributes.get()[k];
        }
        if (!any)
            continue;
        ComputeLayerWeights(m_States.data(), contributes.get(), count, weights.get());
        for (int32_t k = 0; k < count; ++k)
        {
            // Negligible weights are dropped to save curve evaluations. The others are not
            // normalized again, so their sum may fall slightly short of 1.
            if (weights.get()[k] <= kWeightEpsilon)
                weights.get()[k] = 0.0f;
        }
        WriteBlendedTarget(target, t, m_States.data(), weights.get(), count, extra, fields);
    }
    fields.Flush();
}

void Animation::BlendAdditive()
{
    dynamic_array<AnimationState*> additive(kMemTempAlloc);
    for (AnimationState* state : m_States)
    {
        if (state->GetBlendMode() == kBlendModeAdditive && state->GetClip() && state->IsEnabled() && state->GetWeight() > kWeightEpsilon)
            additive.push_back(state);
    }
    if (additive.empty())
        return;
    const uint64_t extra = ExtraSystems(m_AnimatePhysics);
    for (uint64_t t = 0; t < m_BoundCurves.size(); ++t)
    {
        const BoundCurveTarget& target = m_BoundCurves[t];
        const uint32_t kind = target.m_TargetKind;
        // Additive states affect transforms only; their curves for fields, materials and other
        // targets are not applied.
        if (!IsTransformKind(kind))
            continue;
        Transform& transform = *static_cast<Transform*>(target.m_TargetObject);
        bool wrote = false;
        if (kind == kTargetTransformPosition || kind == kTargetTransformScale)
        {
            Vector3f value = kind == kTargetTransformPosition ? transform.GetLocalPosition() : transform.GetLocalScale();
            for (AnimationState* state : additive)
            {
                const void* curve = CurveOf(*state, t, state->m_CurvesByTarget, state->m_CurveCount);
                if (!curve)
                    continue;
                const AnimationCurveVec3& vec = *static_cast<const AnimationCurveVec3*>(curve);
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                // Adds the change since the first key, not the value itself: a first key of 2, a
                // current value of 5 and weight 0.5 add 1.5. Additive weights are clamped singly
                // and take no share from the layers.
                value += (EvaluateCurve(vec, state->GetClipTime()) - vec.GetKey(0).value) * w;
                wrote = true;
            }
            if (!wrote)
                continue;
            if (kind == kTargetTransformPosition)
                transform.SetLocalPositionWithoutNotification(value, extra);
            else
                transform.SetLocalScaleWithoutNotification(value, extra);
            continue;
        }
        Quaternionf current = transform.GetLocalRotation();
        for (AnimationState* state : additive)
        {
            const void* curve = CurveOf(*state, t, state->m_CurvesByTarget, state->m_CurveCount);
            if (!curve)
                continue;
            const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const Quaternionf reference = FirstRotationValue(curve, kind);
            const Quaternionf value = RotationValue(curve, kind, state->GetClipTime());
            // The rotation that leads from the first key to the current value, expressed in the
            // reference's own frame, which is why it is multiplied on the right below.
            Quaternionf delta = Conjugate(reference) * value;
            // Picks the sign nearer to identity, so that scaling by weight takes the shorter way
            // round.
            if (delta.w < 0.0f)
                delta = delta * -1.0f;
            // Interpolates linearly from identity (0, 0, 0, 1) to the delta: with weight 0.5 and
            // delta.w 0.6, w becomes 0.8. The result is not of unit length and is normalized
            // before use.
            const Quaternionf scaled(w * delta.x, w * delta.y, w * delta.z, w * (delta.w - 1.0f) + 1.0f);
            current = current * NormalizeOrIdentity(scaled);
            wrote = true;
        }
        if (wrote)
            transform.SetLocalRotationWithoutNotification(NormalizeOrIdentity(current), extra);
    }
}

void Animation::QueueTransformChanges()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // The writes above skip notification, so this step is what announces them, once the final
    // values are in place. Transforms without a hierarchy are passed over.
    for (Transform* transform : m_AffectedTransforms)
    {
        if (TransformHierarchy* hierarchy = transform->GetHierarchyUnchecked())
            dispatch.QueueHierarchy(*hierarchy);
    }
}
