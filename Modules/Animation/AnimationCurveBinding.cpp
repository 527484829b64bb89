// The binding of the legacy animation component's clips: every curve of its
// states' clips bound to a transform or property below the object, each
// state given its curve per bound target (a queued clone shares its
// source's), and the bindings dropped when a bound target is gone.
#include <cmath>
#include <cstring>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationBinder.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationTargetKinds.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/Animation";

// Accepts a curve that has keys and whose first and last times are finite; an infinity or NaN at
// either end refuses it. The empty test must come first, because GetKey(0) and the last index,
// count - 1, need a key.
template <class Curve>
bool IsValidCurve(const Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return false;
    return std::isfinite(curve.GetKey(0).time) && std::isfinite(curve.GetKey(curve.GetKeyCount() - 1).time);
}
} // namespace

// Looks up each target's instance id again and compares the answer with the pointer kept at
// binding time. The kept pointer is compared but not followed, since its object may be gone. One
// mismatch drops all bindings, and the loop ends there because its list has just been dropped.
void Animation::ValidateBoundCurves()
{
    for (const BoundCurveTarget& target : m_BoundCurves)
    {
        if (target.m_TargetKind == kTargetNone)
            continue;
        if (Object::IDToPointer(target.m_TargetInstanceID) != target.m_TargetObject)
        {
            DropBoundCurves();
            return;
        }
    }
}

namespace
{
// Every curve of the clip as (path, class, attribute, script, curve, the
// transform kind it writes or 0 for a float curve), rotation, Euler,
// position, scale, then float curves.
template <class Visit>
void ForEachClipCurve(AnimationClip& clip, Visit&& visit)
{
    // The visitor is called with three different curve types, so it needs a generic parameter for
    // the curve. Transform curves get their class and attribute from here, while float curves
    // bring their own, along with a script.
    const Type* transform = Transform::GetClassType();
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        visit(curve.path.c_str(), transform, "m_LocalRotation", nullptr, curve.curve, uint32_t(kTargetTransformRotation));
    for (const Vector3Curve& curve : clip.GetEulerCurves())
        visit(curve.path.c_str(), transform, "m_LocalEuler", nullptr, curve.curve, uint32_t(kTargetTransformEuler));
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        visit(curve.path.c_str(), transform, "m_LocalPosition", nullptr, curve.curve, uint32_t(kTargetTransformPosition));
    for (const Vector3Curve& curve : clip.GetScaleCurves())
        visit(curve.path.c_str(), transform, "m_LocalScale", nullptr, curve.curve, uint32_t(kTargetTransformScale));
    for (const FloatCurve& curve : clip.GetFloatCurves())
        visit(curve.path.c_str(), curve.classID, curve.attribute.c_str(), curve.script.Resolve(), curve.curve, 0u);
}

CurveKey MakeCurveKey(const char* path, const Type* type, const char* attribute, const KavexScript* script)
{
    CurveKey key;
    key.path = path;
    key.type = type;
    key.attribute = attribute;
    key.script = script;
    // The hash is computed last because it has to see the finished key.
    key.hash = key.ComputeHash();
    return key;
}

void AddCurvesOfClip(AnimationClip& clip, CurveKeySet& keys)
{
    // The curve and its kind are ignored: curves in several clips that name the same target are
    // described by equal keys.
    ForEachClipCurve(clip, [&](const char* path, const Type* type, const char* attribute, const KavexScript* script, const auto&, uint32_t) {
        keys.Insert(MakeCurveKey(path, type, attribute, script));
    });
}

// Walks the set and returns the index stored with the equal key, which is the position in
// m_BoundCurves, or -1 if the key was removed or never added.
int32_t FindKey(const CurveKeySet& keys, const char* path, const Type* type, const char* attribute, const KavexScript* script)
{
    const CurveKey key = MakeCurveKey(path, type, attribute, script);
    for (const auto& entry : keys)
    {
        if (entry.first == key)
            return entry.second;
    }
    return -1;
}
} // namespace

// Gathers the keys of all states first, binds them once, and then gives each state an array
// indexed like m_BoundCurves. One index therefore means the same target in every state.
void Animation::RebindCurves()
{
    CurveKeySet keys(kMemTempAlloc);
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject ? gameObject->GetTransformPtr() : nullptr;
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    if (root)
    {
        for (AnimationState* state : m_States)
        {
            if (AnimationClip* clip = state->GetClip())
                AddCurvesOfClip(*clip, keys);
        }
        GetAnimationBinder().BindCurves(keys, *root, m_BoundCurves, m_AffectedTransforms);
        // Unbound entries must go before the count is taken below, as the arrays are sized and
        // indexed by what remains.
        AnimationBinder::RemoveUnboundCurves(keys, m_BoundCurves);
        for (AnimationState* state : m_States)
        {
            // Clones share their source's array, which is rebuilt with the source.
            if (state->HasFlag(AnimationState::kIsClone) && !state->HasFlag(AnimationState::kOwnsCurves))
                continue;
            state->FreeCurves();
            const uint64_t count = m_BoundCurves.size();
            if (count)
            {
                void* memory = AllocateMemory(sizeof(void*) * count, alignof(void*), kMemAnimation, 0, kSourceFile, __LINE__);
                if (!memory)
                    continue;
                // A null entry means that the state has no curve for that target. With 3 targets
                // and 8-byte pointers the array takes 24 bytes, all null until the visit below
                // fills some of them.
                std::memset(memory, 0, sizeof(void*) * count);
                state->m_CurvesByTarget = static_cast<const void**>(memory);
                state->m_CurveCount = count;
                state->SetFlag(AnimationState::kOwnsCurves, true);
            }
            AnimationClip* clip = state->GetClip();
            if (!clip || !state->m_CurvesByTarget)
                continue;
            // Only curves of the kind the target takes are stored, so the blend
            // reads every entry as the curve type of its target's kind.
            ForEachClipCurve(*clip, [&](const char* path, const Type* type, const char* attribute, const KavexScript* script,
                                        const auto& curve, uint32_t transformKind) {
                if (!IsValidCurve(curve))
                    return;
                const int32_t index = FindKey(keys, path, type, attribute, script);
                if (index < 0 || uint64_t(index) >= count)
                    return;
                const BoundCurveTarget& target = m_BoundCurves[uint64_t(index)];
                const uint32_t kind = target.m_TargetKind;
                if (kind == kTargetNone)
                    return;
                // A rotation curve is kept only for a rotation target. A float curve, with kind 0,
                // is refused for any transform target and kept for the others.
                if (transformKind ? kind != transformKind : IsTransformKind(kind))
                    return;
                if (IsTransformKind(kind) && !state->IsMixingTransform(*static_cast<Transform*>(target.m_TargetObject)))
                    return;
                // The entry points at the curve inside the clip and owns nothing, so it is good
                // only while the clip keeps that curve in place.
                state->m_CurvesByTarget[index] = &curve;
            });
        }
        // Clones take the rebuilt arrays of their sources.
        for (AnimationState* state : m_States)
        {
            if (!state->HasFlag(AnimationState::kIsClone) || state->HasFlag(AnimationState::kOwnsCurves))
                continue;
            // The old pointer is cleared before the search, as the source's previous array has
            // been freed. A clone without a matching source is left with no curves.
            state->m_CurvesByTarget = nullptr;
            state->m_CurveCount = 0;
            for (AnimationState* source : m_States)
            {
                if (source != state && source->HasFlag(AnimationState::kOwnsCurves) && source->GetName() == state->GetSourceName() &&
                    source->GetClip() == state->GetClip())
                {
                    // The array is borrowed: kOwnsCurves stays unset on the clone, so the source
                    // remains the one owner that frees it.
                    state->m_CurvesByTarget = source->m_CurvesByTarget;
                    state->m_CurveCount = source->m_CurveCount;
                    break;
                }
            }
        }
    }
    m_ActiveStateCount = 0;
    // Only the rebind bit is cleared; other pending bits in the mask survive.
    m_DirtyMask &= ~uint32_t(kRebindDirty);
}
