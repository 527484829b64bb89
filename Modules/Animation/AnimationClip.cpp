/*
 * Keeps an animation clip's authored curves and events in step with one compiled constant built
 * from them on demand. Adding curves only appends records. BuildMuscleClip later drops the old
 * constant, works out the time range, feeds the curves to a builder and applies the clip settings
 * to the result. Duration, speed and loop queries read that constant and fall back to zero or
 * false without one. Changes travel outward through three channels: users of the motion, listeners
 * of the compiled data, and the linked list of legacy states. Event firing walks the sorted event
 * list over the repeats a time window covers, and stops if a handler destroys the clip or the
 * target.
 */
#include "Modules/Animation/AnimationClip.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/KinoraClipBuilder.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Modules/Animation/kinora/AnimatorAttributes.h"
#include "Modules/Animation/kinora/ClipMuscle.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Modules/Animation/kinora/ClipValues.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/AnimationClip";
Type gAnimationClipType;
// Shared by all clips. While it is null, RefreshStates does nothing.
AnimationClip::StateRefreshCallback gStateRefreshCallback = nullptr;

// An inverted range serves both as the "not computed" mark and as the neutral start for widening:
// min(INFINITY, 0.5) and max(-INFINITY, 2) turn it into exactly (0.5, 2).
constexpr std::pair<float, float> kUnsetTimeRange{INFINITY, -INFINITY};
// The motion curves are the first seven of the Animator's attributes, the
// root curves the next seven; humanoid attributes follow.
constexpr int32_t kMotionCurveCount = 7;
constexpr int32_t kLastRootCurveIndex = 13;
constexpr float kNegativeKeyTimeLimit = -0.00001f;
// The most repeats of a looping clip one event window walks.
constexpr double kMaxEventRepeats = 4096.0;

uint32_t AttributeHash(const core::string& attribute)
{
    return ComputeAnimationPathHash(attribute);
}

// Compares type pointers, so a curve bound to another class, or to none, does not count even if
// its attribute name matches an Animator attribute.
bool IsAnimatorCurve(const FloatCurve& curve)
{
    return curve.classID && curve.classID == Animator::GetClassType();
}

// The curve's stored identity; without the module's cache (it has not
// started) the plain form of a component field.
void MakeCurveBinding(const core::string& path, const Type* type, int32_t script, const core::string& attribute, bool isPPtrCurve,
                      GenericBinding& out)
{
    if (const GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
    {
        cache->CreateGenericBinding(path, type, script, attribute, isPPtrCurve, out);
        return;
    }
    out = GenericBinding();
    out.path = ComputeAnimationPathHash(path);
    out.attribute = ComputeAnimationPathHash(attribute);
    out.typeID = type ? type->GetPersistentTypeID() : 0;
    out.script = script;
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
}

// Curves baked for one build: unweighted copies of curves with weighted
// keys, which the builder reads until it has built.
class BakedCurves
{
public:
    // The lists hold untyped pointers, so each cast here must name the same curve type that
    // ListFor chose that list for.
    ~BakedCurves()
    {
        for (void* curve : m_Vector3)
            Destroy(static_cast<AnimationCurveVec3*>(curve));
        for (void* curve : m_Quaternion)
            Destroy(static_cast<AnimationCurveQuat*>(curve));
        for (void* curve : m_Float)
            Destroy(static_cast<AnimationCurve*>(curve));
    }

    // The curve to build from: the curve itself, or its baked copy.
    template <class T>
    const AnimationCurveTpl<T>& Unweighted(const AnimationCurveTpl<T>& curve, float sampleRate)
    {
        // Weighting acts between two keys, so a curve with fewer than two has nothing to bake. The
        // returned reference points either at the caller's curve or at a copy owned by this
        // object, and must not be used after either is gone.
        if (curve.GetKeyCount() < 2 || !curve.HasWeightedKeys())
            return curve;
        void* memory = AllocateMemory(sizeof(AnimationCurveTpl<T>), alignof(AnimationCurveTpl<T>), kMemTempAlloc, 0, kSourceFile, __LINE__);
        AnimationCurveTpl<T>* baked = new (memory) AnimationCurveTpl<T>(kMemTempAlloc);
        // Listed before baking, so the destructor frees the copy even when baking fails and the
        // original curve is returned.
        ListFor<T>().push_back(baked);
        return curve.BakeWeightedSegments(*baked, sampleRate) ? *baked : curve;
    }

private:
    template <class T>
    static void Destroy(AnimationCurveTpl<T>* curve)
    {
        // The curve was placed by hand into temp memory, so it is destroyed by hand and freed
        // under the label it was allocated with.
        curve->~AnimationCurveTpl<T>();
        FreeMemory(curve, kMemTempAlloc);
    }
    template <class T>
    dynamic_array<void*>& ListFor()
    {
        if constexpr (std::is_same_v<T, Vector3f>)
            return m_Vector3;
        else if constexpr (std::is_same_v<T, Quaternionf>)
            return m_Quaternion;
        else
            return m_Float;
    }

    dynamic_array<void*> m_Vector3{kMemTempAlloc};
    dynamic_array<void*> m_Quaternion{kMemTempAlloc};
    dynamic_array<void*> m_Float{kMemTempAlloc};
};

// Neither curve nor path may refer to an element of records, because growing the list can move its
// elements before they are copied.
template <class Record, class Curve>
void AppendCurveRecord(dynamic_array<Record>& records, const Curve& curve, const core::string& path)
{
    records.emplace_back();
    Record& record = records.back();
    record.curve = curve;
    record.path.assign(path.c_str(), path.size());
}

void InitializeAnimationClipClass()
{
    // Data stored under the first field name is accepted for the second, so clips saved with
    // m_UseCompression still fill m_Compressed.
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
    // The deletion message carries the clip.
    kOnDidDeleteMotion.m_ParameterType = AnimationClip::GetClassType();
}
} // namespace

// The cached range starts as (0, 0), which counts as a computed value. GetTimeRange therefore
// returns it until AwakeFromLoad, NotifyModified or BuildMuscleClip marks the range unset.
AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode)
    : Motion(label, mode), m_ClipAllocator(kClipBlockSize, label), m_SampleRate(60.0f), m_Compressed(false), m_UseHighQualityCurve(true),
      m_WrapMode(kWrapDefault), m_RotationCurves(kMemAnimation), m_EulerCurves(kMemAnimation), m_PositionCurves(kMemAnimation),
      m_ScaleCurves(kMemAnimation), m_FloatCurves(kMemAnimation), m_PPtrCurves(kMemAnimation), m_Events(kMemAnimation), m_Legacy(false),
      m_HasGenericRootTransform(false), m_HasMotionFloatCurves(false), m_MuscleClip(nullptr), m_MuscleClipSize(0), m_CachedTimeRange(0.0f, 0.0f),
      m_Bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
{
    // The list is circular, and a head linked to itself means empty. Walks end on reaching the
    // head again, not on null.
    m_AnimationStates.prev = &m_AnimationStates;
    m_AnimationStates.next = &m_AnimationStates;
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
}

QUARN_IMPLEMENT_CLASS(AnimationClip, Motion, 74, .isSealed = true, .initializeClass = &InitializeAnimationClipClass)

void AnimationClip::SetStateRefreshCallback(StateRefreshCallback callback)
{
    gStateRefreshCallback = callback;
}

void AnimationClip::RefreshStates(AnimationClip* clip)
{
    if (gStateRefreshCallback)
        gStateRefreshCallback(clip, &m_AnimationStates);
}

// The states are told first, with a null clip, while they can still be reached through the list.
// Then the nodes are unlinked, and last the motion's users get the deletion message. The nodes are
// not freed here.
void AnimationClip::CleanupBeforeDelete()
{
    RefreshStates(nullptr);
    AnimationClipStateNode* node = m_AnimationStates.next;
    while (node && node != &m_AnimationStates)
    {
        // The successor is read before the links are cleared, otherwise the walk would lose the
        // rest of the list.
        AnimationClipStateNode* next = node->next;
        node->prev = nullptr;
        node->next = nullptr;
        node = next;
    }
    m_AnimationStates.prev = &m_AnimationStates;
    m_AnimationStates.next = &m_AnimationStates;
    // The type given here has to agree with the parameter type set on kOnDidDeleteMotion when the
    // class is initialized.
    MessageData data = MessageData::FromPointer(GetClassType(), this);
    m_Users.NotifyAll(kOnDidDeleteMotion, data);
    Motion::CleanupBeforeDelete();
}

void AnimationClip::AwakeFromLoad(int32_t)
{
    m_Users.NotifyAll(kOnDidModifyMotion);
    // Unset before the states are refreshed, so that a state asking for the range gets one
    // computed from the loaded data.
    m_CachedTimeRange = kUnsetTimeRange;
    RefreshStates(this);
}

void AnimationClip::Reset()
{
    m_WrapMode = kWrapDefault;
}

void AnimationClip::SetName(const char* name)
{
    // A copy is needed because the base call replaces the name. Setting the same name again
    // notifies nobody.
    const core::string old(GetName(), kMemTempAlloc);
    Motion::SetName(name);
    if (old != GetName())
        m_Users.NotifyAll(kOnDidModifyMotion);
}

// Measures the compiled clip's start and stop times, not the keys, and does not trigger a build.
// With the default settings of 0 and 1, a built clip lasts 1 second even if its keys run longer.
float AnimationClip::GetClipDuration() const
{
    return m_MuscleClip ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetMeanAngularSpeed() const
{
    return m_MuscleClip ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetMeanVelocity() const
{
    if (!m_MuscleClip)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const kinora::float3& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

// Scales the linear speed by one plus the square of half the angular speed. A velocity of (3, 0,
// 4) has length 5, and with an angular speed of 2 the result is 5 * (1 + 1) = 10.
float AnimationClip::GetApparentMotionSpeed() const
{
    const Vector3f velocity = GetMeanVelocity();
    const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const double turn = double(GetMeanAngularSpeed()) * 0.5;
    return float(double(length) * (1.0 + turn * turn));
}

// With a compiled clip, looks past the fourteen motion and root slots for an index other than -1,
// which marks a slot in use. Without one, it looks up the attribute hashes of the Animator float
// curves and applies the same limit of 13.
bool AnimationClip::HasHumanoidCurves() const
{
    if (m_MuscleClip)
    {
        for (uint32_t i = kLastRootCurveIndex + 1; i < kinora::ClipMuscleConstant::kIndexCount; ++i)
        {
            if (m_MuscleClip->m_IndexArray[i] != -1)
                return true;
        }
        return false;
    }
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (IsAnimatorCurve(curve) && kinora::FindAnimatorAttribute(AttributeHash(curve.attribute)) > kLastRootCurveIndex)
            return true;
    }
    return false;
}

bool AnimationClip::IsLoopTime() const
{
    return m_MuscleClip && m_MuscleClip->m_LoopTime;
}

dynamic_array<int32_t> AnimationClip::CollectReferencedClips() const
{
    dynamic_array<int32_t> clips(kMemDynamicArray);
    clips.push_back(GetInstanceID());
    return clips;
}

void AnimationClip::NotifyModified(bool releaseMuscleClip)
{
    if (releaseMuscleClip)
        ReleaseMuscleClip();
    m_Users.NotifyAll(kOnDidModifyMotion);
    m_CachedTimeRange = kUnsetTimeRange;
    RefreshStates(this);
}

// Listeners are called while the constant is still intact, so they can let go of pointers into it.
// Resetting the allocator then releases its memory, which is why the pointer and size are cleared
// rather than freed one by one. The cached time range is left as it is.
void AnimationClip::ReleaseMuscleClip()
{
    m_Listeners.NotifyAll(0);
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
    m_ClipBindingConstant.genericBindings.clear_dealloc();
    m_ClipBindingConstant.pptrCurveMapping.clear_dealloc();
}

void AnimationClip::ClearAllCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    NotifyModified(true);
}

void AnimationClip::AddRotationCurve(const AnimationCurveQuat& curve, const core::string& path)
{
    AppendCurveRecord(m_RotationCurves, curve, path);
}

void AnimationClip::AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path)
{
    AppendCurveRecord(m_PositionCurves, curve, path);
}

void AnimationClip::AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path)
{
    AppendCurveRecord(m_ScaleCurves, curve, path);
}

void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const core::string& path, const Type* type, const core::string& attribute,
                                  PPtr<KavexScript> script)
{
    AppendCurveRecord(m_FloatCurves, curve, path);
    // The record just appended is completed in place. The reference holds only until the list
    // grows again.
    FloatCurve& record = m_FloatCurves.back();
    record.classID = type;
    record.attribute.assign(attribute.c_str(), attribute.size());
    record.script = script;
}

void AnimationClip::AddPPtrCurve(const dynamic_array<PPtrKeyframe>& keys, const core::string& path, const Type* type,
                                 const core::string& attribute, PPtr<KavexScript> script)
{
    AppendCurveRecord(m_PPtrCurves, keys, path);
    PPtrCurve& record = m_PPtrCurves.back();
    record.classID = type;
    record.attribute.assign(attribute.c_str(), attribute.size());
    record.script = script;
}

// A legacy clip never gets a constant, so for one each call runs BuildMuscleClip again, including
// its release and the notice to listeners.
void AnimationClip::EnsureMuscleClip()
{
    if (!m_MuscleClip)
        BuildMuscleClip();
}

void AnimationClip::BuildMuscleClip()
{
    // Released before the legacy test, so a clip switched to legacy loses its old constant. It
    // also makes m_MuscleClip null for GetTimeRange below, which then measures curves and events
    // rather than the previous start and stop times.
    ReleaseMuscleClip();
    if (IsLegacyClip())
        return;
    KinoraClipBuilder builder;
    m_CachedTimeRange = kUnsetTimeRange;
    const std::pair<float, float> range = GetTimeRange();
    builder.SetTimeRange(range.first, range.second);
    builder.SetHasEvents(!m_Events.empty());
    builder.SetSampleRate(m_SampleRate);

    m_HasGenericRootTransform = false;
    m_HasMotionFloatCurves = false;
    for (const FloatCurve& curve : m_FloatCurves)
    {
        // The unsigned cast folds two tests into one: indices 0 to 6 pass, while a negative result
        // becomes a huge number and fails.
        if (IsAnimatorCurve(curve) && uint32_t(kinora::FindAnimatorAttribute(AttributeHash(curve.attribute))) < uint32_t(kMotionCurveCount))
        {
            m_HasMotionFloatCurves = true;
            break;
        }
    }

    // Holds the temporary copies the builder refers to, so it has to stay in scope until Build has
    // run.
    BakedCurves baked;
    const bool highQuality = m_UseHighQualityCurve;
    for (const Vector3Curve& record : m_PositionCurves)
    {
        builder.AddPositionCurve(baked.Unweighted(record.curve, m_SampleRate), record.path, highQuality);
        // An empty path addresses the animated object itself. Position, rotation and Euler curves
        // there mark a generic root transform; scale curves do not.
        m_HasGenericRootTransform |= record.path.empty();
    }
    for (const QuaternionCurve& record : m_RotationCurves)
    {
        builder.AddRotationCurve(baked.Unweighted(record.curve, m_SampleRate), record.path, highQuality);
        m_HasGenericRootTransform |= record.path.empty();
    }
    for (const Vector3Curve& record : m_EulerCurves)
    {
        builder.AddEulerCurve(baked.Unweighted(record.curve, m_SampleRate), record.path, highQuality);
        m_HasGenericRootTransform |= record.path.empty();
    }
    for (const Vector3Curve& record : m_ScaleCurves)
        builder.AddScaleCurve(baked.Unweighted(record.curve, m_SampleRate), record.path, highQuality);
    for (const FloatCurve& record : m_FloatCurves)
    {
        GenericBinding binding;
        MakeCurveBinding(record.path, record.classID, record.script.GetInstanceID(), record.attribute, false, binding);
        builder.AddFloatCurve(baked.Unweighted(record.curve, m_SampleRate), binding, highQuality);
    }
    for (const PPtrCurve& record : m_PPtrCurves)
    {
        GenericBinding binding;
        MakeCurveBinding(record.path, record.classID, record.script.GetInstanceID(), record.attribute, true, binding);
        builder.AddPPtrCurve(record, binding);
    }

    // With nothing to compile, the clip gets an empty constant of size 0. The pointer stops
    // EnsureMuscleClip from building again, while HasBuiltMuscleClip still answers false. The
    // settings are not applied to it.
    if (!builder.ComputeSizes())
    {
        m_MuscleClip = kinora::CreateClipMuscleConstant(m_ClipAllocator);
        m_MuscleClipSize = 0;
        return;
    }
    m_MuscleClip = builder.Build(m_ClipBindingConstant, m_ClipAllocator);
    if (!m_MuscleClip)
        return;
    // Both pointer and size must be set before the settings are applied: HasHumanoidCurves reads
    // the new index table, and a clip that is its own reference pose passes GetMuscleClipIfBuilt
    // only with a size other than 0.
    m_MuscleClipSize = kinora::ComputeClipMuscleConstantBlobSize(*m_MuscleClip);
    ApplyClipSettings(m_AnimationClipSettings, HasHumanoidCurves(), *m_MuscleClip);
}

// Works in two stages. The plain settings and derived values are always written; the reference
// pose is sampled only if one is wanted, its clip resolves and has a built constant, and a joint
// binding set can be made. Otherwise the constant simply goes without that pose.
void AnimationClip::ApplyClipSettings(const AnimationClipSettings& settings, bool humanoid, kinora::ClipMuscleConstant& constant)
{
    constant.m_StartTime = settings.m_StartTime;
    constant.m_StopTime = settings.m_StopTime;
    constant.m_OrientationOffsetY = settings.m_OrientationOffsetY;
    constant.m_Level = settings.m_Level;
    constant.m_CycleOffset = settings.m_CycleOffset;
    constant.m_LoopTime = settings.m_LoopTime;
    constant.m_LoopBlend = settings.m_LoopBlend;
    constant.m_LoopBlendOrientation = settings.m_LoopBlendOrientation;
    constant.m_LoopBlendPositionY = settings.m_LoopBlendPositionY;
    constant.m_LoopBlendPositionXZ = settings.m_LoopBlendPositionXZ;
    constant.m_KeepOriginalOrientation = settings.m_KeepOriginalOrientation;
    constant.m_KeepOriginalPositionY = settings.m_KeepOriginalPositionY;
    constant.m_KeepOriginalPositionXZ = settings.m_KeepOriginalPositionXZ;
    constant.m_HeightFromFeet = settings.m_HeightFromFeet;
    constant.m_Mirror = settings.m_Mirror;
    kinora::InitClipMuscleValues(constant, humanoid);
    kinora::InitClipAverageSpeed(constant, 20);
    if (!settings.m_HasReferencePose)
        return;
    AnimationClip* reference = settings.m_ReferencePoseClip.Resolve();
    if (!reference)
        return;
    // A clip that names itself is installed already, so this ends; so does
    // a pair of clips that name each other.
    reference->EnsureMuscleClip();
    // The bindings are needed just for this sampling, so they live in a local allocator that must
    // also be the one passed to the destroy call. The sampled pose is given m_ClipAllocator
    // instead, as it has to last as long as the compiled clip.
    RuntimeHeapAllocator bindingAllocator(kMemAnimation);
    AnimationClip* const clips[2] = {this, reference};
    AnimationSetBindings* bindings = CreateAnimationSetBindings(clips, 2, bindingAllocator);
    if (!bindings)
        return;
    if (const kinora::ClipMuscleConstant* referenceClip = reference->GetMuscleClipIfBuilt(); referenceClip && bindings->animationSet)
        kinora::SampleReferencePose(constant, *referenceClip, *bindings->animationSet, m_ClipAllocator, settings.m_ReferencePoseTime);
    DestroyAnimationSetBindings(bindings, bindingAllocator);
}

std::pair<float, float> AnimationClip::GetTimeRange()
{
    // Either end differing from the unset mark means a stored result.
    if (m_CachedTimeRange.first != INFINITY || m_CachedTimeRange.second != -INFINITY)
        return m_CachedTimeRange;
    std::pair<float, float> range = kUnsetTimeRange;
    // A compiled clip's start and stop times are the starting point and the keys can only widen
    // them: times of 0 and 1 with keys from 0.5 to 3 give (0, 3).
    if (!IsLegacyClip() && m_MuscleClip)
        range = {m_MuscleClip->m_StartTime, m_MuscleClip->m_StopTime};
    // A curve without keys reports (INFINITY, -INFINITY), which changes neither end.
    auto widen = [&range](std::pair<float, float> keys) {
        range.first = std::min(range.first, keys.first);
        range.second = std::max(range.second, keys.second);
    };
    for (const QuaternionCurve& record : m_RotationCurves)
        widen(GetCurveTimeRange(record.curve));
    for (const Vector3Curve& record : m_EulerCurves)
        widen(GetCurveTimeRange(record.curve));
    for (const Vector3Curve& record : m_PositionCurves)
        widen(GetCurveTimeRange(record.curve));
    for (const Vector3Curve& record : m_ScaleCurves)
        widen(GetCurveTimeRange(record.curve));
    for (const FloatCurve& record : m_FloatCurves)
        widen(GetCurveTimeRange(record.curve));
    // An object shown by the last key holds for one frame.
    for (const PPtrCurve& record : m_PPtrCurves)
    {
        // For a last key at 2 and a sample rate of 60, the end becomes about 2.0167. Empty key
        // lists are skipped because they have no front or back.
        if (!record.curve.empty())
            widen({record.curve.front().time, record.curve.back().time + 1.0f / m_SampleRate});
    }
    if (!m_Events.empty())
    {
        // Events are in ascending order, so the first and last bound them all. Infinite or NaN
        // times are ignored, as they would spoil the range.
        const float first = m_Events.front().time;
        const float last = m_Events.back().time;
        if (std::isfinite(first))
            range.first = std::min(range.first, first);
        if (std::isfinite(last))
            range.second = std::max(range.second, last);
    }
    // A clip with no keys and no usable events counts as one second long, and that fallback is
    // cached too.
    if (range == kUnsetTimeRange)
        range = {0.0f, 1.0f};
    m_CachedTimeRange = range;
    return range;
}

// The window leaves out its starting time and includes its end: forward fires t0 < t <= t1,
// backward t1 <= t < t0. An event on the border of two successive windows in one direction
// therefore fires once. m_Events must be in ascending time order, since both walks leave a repeat
// at the first event beyond the window.
void AnimationClip::FireEventsInWindow(const AnimationClipEventInfo& window, Component& target)
{
    const float t1 = window.m_Time;
    const float t0 = window.m_PreviousTime;
    if (t1 == t0 || m_Events.empty())
        return;
    const float length = GetClipDuration();
    const bool looping = length != 0.0f && IsLoopTime();
    const bool forward = t1 > t0;
    // A window that moves forward while the speed is negative, including negative zero, fires
    // nothing.
    if (forward && std::signbit(window.m_Speed))
        return;
    // The repeats of a looping clip up to the window's later end; a repeat
    // whose events all lie before the window's earlier end holds nothing to
    // fire and is not walked, and a window spanning more repeats than
    // kMaxEventRepeats walks only the last of them.
    const float later = forward ? t1 : t0;
    const float earlier = forward ? t0 : t1;
    // For a length of 2 and a later end of 5, floor(2.5) + 1 gives 3 repeats, starting at 0, 2 and
    // 4. A clip that does not loop has a single repeat.
    const double repeats = looping && later >= length ? std::floor(double(later) / length) + 1.0 : 1.0;
    // Written as a negated comparison so that NaN is rejected along with counts below one.
    if (!(repeats >= 1.0) || !std::isfinite(repeats))
        return;
    double first = 0.0;
    if (repeats > 1.0)
    {
        float latest = 0.0f;
        for (const AnimationEvent& event : m_Events)
        {
            if (std::isfinite(event.time))
                latest = std::max(latest, event.time);
        }
        // One repeat more than the division calls for is kept as a margin. With length 2, one
        // event at 1 and a window from 9 to 11, repeats is 6 and first is floor(8 / 2) - 1 = 3.
        // The event is tried at 7, 9 and 11, and only 11 fires; run backward, only 9 does.
        const double skipped = std::floor((double(earlier) - double(latest)) / length) - 1.0;
        first = std::max({0.0, std::isfinite(skipped) ? skipped : 0.0, repeats - kMaxEventRepeats});
    }
    // The event's time in repeat i, in single precision as the window's;
    // repeats past the float range lie past any window.
    auto repeatTime = [length](double i, float eventTime) {
        const double start = double(length) * i;
        return (start < double(FLT_MAX) ? float(start) : INFINITY) + eventTime;
    };
    // Handlers may change the clip's events (each is looked up by index,
    // and the walk stops where the list ends) or destroy the clip or the
    // target (firing stops with either).
    const int32_t clipID = GetInstanceID();
    // Both IDs are taken before any handler runs, because afterwards this and target may be
    // dangling. The check compares addresses without dereferencing them, and a false result
    // obliges the caller to return without touching a member.
    const int32_t targetID = target.GetInstanceID();
    auto fire = [&](uint64_t e) {
        FireAnimationEvent(m_Events[e], target, nullptr, &window.m_StateInfo, &window.m_ClipInfo);
        return FindLiveObjectByInstanceID(clipID) == this && FindLiveObjectByInstanceID(targetID) == &target;
    };
    // On the last repeat of a window over several, the events at 0 (the
    // loop's start) fire only when the window asks.
    auto skipLoopStart = [&](double i, float eventTime) {
        // With length 2 and a window from 1 to 4 there are 3 repeats. An event at 0 falls at 4 on
        // the last of them and is held back unless m_FireLoopStart is set; its occurrence at 2
        // fires either way.
        return repeats > 1.0 && i == repeats - 1.0 && eventTime == 0.0f && !window.m_FireLoopStart;
    };
    if (forward)
    {
        for (double i = first; i < repeats; i += 1.0)
        {
            for (uint64_t e = 0; e < m_Events.size(); ++e)
            {
                const float eventTime = m_Events[e].time;
                if (skipLoopStart(i, eventTime))
                    continue;
                const float t = repeatTime(i, eventTime);
                // Later events in this repeat lie still further ahead, so the rest of it is
                // skipped.
                if (t > t1)
                    break;
                if (t0 < t && !fire(e))
                    return;
            }
        }
        return;
    }
    // Backward: the same repeats walked from the window's start down to its
    // end, each repeat's events from the last to the first.
    for (double i = repeats - 1.0; i >= first; i -= 1.0)
    {
        // The counter stays one above the index, which lets an unsigned value count down to the
        // first event without wrapping.
        for (uint64_t e = m_Events.size(); e > 0; --e)
        {
            // A handler may have shortened the list. The rest of this repeat is dropped, and the
            // next one starts from the new size.
            if (e > m_Events.size())
                break;
            const float eventTime = m_Events[e - 1].time;
            if (skipLoopStart(i, eventTime))
                continue;
            const float t = repeatTime(i, eventTime);
            if (t < t1)
                break;
            if (t < t0 && !fire(e - 1))
                return;
        }
    }
}

// Entry i of the output matches rotation curve i. Only the first key of each curve is tested, and
// packing goes ahead even for a curve that drew the warning.
void AnimationClip::BuildCompressedRotationCurves(dynamic_array<CompressedAnimationCurve>& out)
{
    out.resize(m_RotationCurves.size());
    bool warned = false;
    for (uint64_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < kNegativeKeyTimeLimit)
        {
            const core::string message = Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as "
                                                "negative time keys are not supported in compressed animation clips!",
                                                GetName());
            LogEntry entry = MakeLogEntry(message.c_str(), kLogModeLog, kSourceFile, __LINE__);
            entry.instanceID = GetInstanceID();
            SubmitLogEntry(entry);
            warned = true;
        }
        CompressedAnimationCurve::PackRotationCurve(out[i], m_RotationCurves[i]);
    }
}

// Replaces the clip's rotation curves, so an empty input leaves none. It neither notifies anyone
// nor drops the compiled clip; that is left to the caller.
void AnimationClip::LoadCompressedRotationCurves(const dynamic_array<CompressedAnimationCurve>& packed)
{
    m_RotationCurves.resize(packed.size());
    for (uint64_t i = 0; i < packed.size(); ++i)
        CompressedAnimationCurve::UnpackRotationCurve(packed[i], m_RotationCurves[i]);
}
