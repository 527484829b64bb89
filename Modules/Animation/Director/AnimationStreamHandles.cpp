/*
 * Keeps the registry of animation job handles and turns stream handles into indices the evaluated
 * values can be addressed by. Resolving looks a handle's path hash up in the avatar skeleton, then
 * takes a component index from the transform tables or searches the generic bindings of the
 * matching kind. Adding a stream handle marks the hidden clip stale, and the next
 * GetBoundPropertiesClip call rebuilds it. Scene transform handles bypass the bindings: they hold
 * a pointer and an access, and a destroy event clears them.
 */
#include "Modules/Animation/Director/AnimationStreamHandles.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/Director/AnimationStreamHandles";
// Hidden and never saved.
const uint32_t kBoundPropertiesClipHideFlags = 61;

// Linear search by path hash; the first match wins and -1 means the skeleton has no such node.
int32_t SkeletonFindNode(const kinora::Skeleton& skeleton, uint32_t pathHash)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == pathHash)
            return int32_t(i);
    return -1;
}

void LogUnresolved(const char* format, const AnimationStreamHandle& handle, int32_t line)
{
    const core::string message = FormatTempString(format, handle.m_Path.c_str(), handle.m_PropertyName.c_str());
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

// Path, attribute and script key must all match, since one path can carry several bindings. The
// result counts within the array passed in, so it has a meaning only together with that array's
// kind.
int32_t FindBinding(const GenericBinding* bindings, uint32_t count, const AnimationStreamHandle& handle)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const GenericBinding& binding = bindings[i];
        if (binding.path == handle.m_PathHash && binding.attribute == handle.m_Attribute && binding.script == handle.m_Script)
            return int32_t(i);
    }
    return -1;
}

void ResolveTransformHandle(AnimationStreamHandle& handle, int32_t node, const AnimationStreamBindingTables& tables)
{
    // Stored before the checks below, so a handle can keep its skeleton node even when no value
    // index is found for it.
    handle.m_SkeletonIndex = node;
    if (handle.m_Attribute < kStreamTransformPosition || handle.m_Attribute > kStreamTransformEulerRotation)
    {
        LogUnresolved("Could not resolve '%s' for property %s", handle, __LINE__);
        return;
    }
    // Covers node -1, which a transform handle has when its path begins with '(', as well as a
    // node past the index table. The binding index stays -1.
    if (node < 0 || uint32_t(node) >= tables.m_TransformIndexCount)
        return;
    const kinora::TransformIndices& indices = tables.m_TransformIndices[node];
    switch (handle.m_Attribute)
    {
        case kStreamTransformPosition:
            handle.m_BindingIndex = indices.position;
            break;
        case kStreamTransformScale:
            handle.m_BindingIndex = indices.scale;
            break;
        // Plain and Euler rotation both land here, because they share the quaternion's value
        // index.
        default:
            handle.m_BindingIndex = indices.rotation;
            break;
    }
}

void ResolvePropertyHandle(AnimationStreamHandle& handle, const AnimationStreamBindingTables& tables)
{
    // The value type selects the table to search. The four float-like kinds, bool included, share
    // the float bindings, while integers and object references have their own.
    switch (handle.m_ValueType)
    {
        case kStreamValueFloat:
        case kStreamValueBool:
        case kStreamValueFloatLike:
        case kStreamValueFloatLikeOther:
            handle.m_BindingIndex = FindBinding(tables.m_FloatBindings, tables.m_FloatBindingCount, handle);
            break;
        case kStreamValueObjectReference:
            handle.m_BindingIndex = FindBinding(tables.m_ObjectBindings, tables.m_ObjectBindingCount, handle);
            break;
        case kStreamValueInt:
            handle.m_BindingIndex = FindBinding(tables.m_IntBindings, tables.m_IntBindingCount, handle);
            break;
        default:
            break;
    }
}

void ResolveHandle(AnimationStreamHandle& handle, const AnimationStreamBindingTables& tables)
{
    int32_t node = -1;
    // Property handles pass this test too: with a skeleton, their path must name one of its nodes.
    // Paths beginning with '(' skip the lookup and keep node -1.
    if (handle.NamesHierarchyTransform())
    {
        if (tables.m_Skeleton)
        {
            node = SkeletonFindNode(*tables.m_Skeleton, handle.m_PathHash);
            if (node < 0)
            {
                LogUnresolved("Could not resolve '%s' because it is not a child Transform in the Animator hierarchy.", handle, __LINE__);
                return;
            }
        }
        else if (handle.IsTransformHandle() || handle.m_PathHash != 0)
        {
            LogUnresolved("Could not resolve '%s' because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.",
                          handle, __LINE__);
            return;
        }
    }
    if (handle.IsTransformHandle())
        ResolveTransformHandle(handle, node, tables);
    else
        ResolvePropertyHandle(handle, tables);
}

// Two keys: the curve only has to make the binding include its target.
template <class T>
AnimationCurveTpl<T> TwoKeyCurve(const T& value)
{
    AnimationCurveTpl<T> curve;
    curve.GetKeysForEditing().push_back(KeyframeTpl<T>(0.0f, value));
    curve.GetKeysForEditing().push_back(KeyframeTpl<T>(1.0f, value));
    // The keys were pushed straight into the key array, so whatever the curve cached before has to
    // be dropped.
    curve.InvalidateCache();
    return curve;
}

void AddHandleCurve(AnimationClip& clip, const AnimationStreamHandle& handle)
{
    if (handle.IsTransformHandle())
    {
        // The values are neutral ones: zero position, identity rotation and unit scale.
        if (handle.m_Attribute == kStreamTransformPosition)
            clip.AddPositionCurve(TwoKeyCurve(Vector3f(0.0f, 0.0f, 0.0f)), handle.m_Path);
        else if (handle.m_Attribute == kStreamTransformRotation)
            clip.AddRotationCurve(TwoKeyCurve(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)), handle.m_Path);
        else if (handle.m_Attribute == kStreamTransformScale)
            clip.AddScaleCurve(TwoKeyCurve(Vector3f(1.0f, 1.0f, 1.0f)), handle.m_Path);
        return;
    }
    // Property curves need the component type and the script besides path and name, so that the
    // curve addresses the same property as the handle.
    const Type* type = FindTypeByClassIDGlobal(handle.m_ClassID);
    const PPtr<KavexScript> script = PPtr<KavexScript>::FromInstanceID(handle.m_Script);
    switch (handle.m_ValueType)
    {
        case kStreamValueFloat:
        case kStreamValueBool:
        case kStreamValueFloatLike:
        case kStreamValueFloatLikeOther:
        case kStreamValueInt:
            clip.AddFloatCurve(TwoKeyCurve(0.0f), handle.m_Path, type, handle.m_PropertyName, script);
            break;
        case kStreamValueObjectReference:
        {
            dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
            keys.resize(2);
            keys[1].time = 1.0f;
            clip.AddPPtrCurve(keys, handle.m_Path, type, handle.m_PropertyName, script);
            break;
        }
        default:
            break;
    }
}

AnimationClip* LiveBoundPropertiesClip(const AnimationHandleRegistry& registry)
{
    // Looking the clip up by id rather than keeping a pointer gives null once it was destroyed;
    // the type test guards the cast.
    Object* object = Object::IDToPointer(registry.m_BoundPropertiesClipID);
    return object && object->Is<AnimationClip>() ? static_cast<AnimationClip*>(object) : nullptr;
}

void BuildBoundPropertiesClip(AnimationHandleRegistry& registry)
{
    AnimationClip* clip = LiveBoundPropertiesClip(registry);
    if (!clip)
    {
        clip = NewRegisteredObject<AnimationClip>(kMemAnimation);
        if (!clip)
            return;
        clip->Reset();
        clip->AwakeFromLoad(0);
        clip->SetHideFlags(kBoundPropertiesClipHideFlags);
        registry.m_BoundPropertiesClipID = clip->GetInstanceID();
    }
    // An existing clip is refilled rather than replaced, so its instance id stays the same across
    // rebuilds. The curves are cleared first, or those of the earlier build would remain.
    clip->ClearAllCurves();
    for (const AnimationStreamHandle& handle : registry.m_StreamHandles)
        AddHandleCurve(*clip, handle);
    clip->NotifyModified(true);
}

void OnTargetEvent(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventDestroyed)
        return;
    AnimationHandleRegistry& registry = *static_cast<AnimationHandleRegistry*>(userData);
    // Runs through the whole array without stopping at a match, because several handles may name
    // the same target and share a single event registration.
    for (AnimationSceneTransformHandle& handle : registry.m_SceneTransforms)
        if (handle.m_Target == sender)
            handle = AnimationSceneTransformHandle();
}
} // namespace

bool AnimationStreamHandle::IsTransformHandle() const
{
    return m_ClassID == Transform::GetClassType()->GetPersistentTypeID();
}

// Only resets the fields. It destroys no clip and removes no event registration; that is the work
// of ReleaseHandleRegistry.
void InitHandleRegistry(AnimationHandleRegistry& registry)
{
    registry.m_StreamHandles.clear();
    registry.m_SceneTransforms.clear();
    registry.m_BoundPropertiesClipID = 0;
    registry.m_ClipDirty = false;
}

void ReleaseHandleRegistry(AnimationHandleRegistry& registry)
{
    if (AnimationClip* clip = LiveBoundPropertiesClip(registry))
        DestroySingleObject(clip);
    registry.m_BoundPropertiesClipID = 0;
    // Targets named by several handles were registered once, so HasEvent is false from the second
    // such handle on. The events must go before the array is cleared, as they carry this
    // registry's address.
    for (AnimationSceneTransformHandle& handle : registry.m_SceneTransforms)
        if (handle.m_Target && handle.m_Target->HasEvent(&OnTargetEvent, &registry))
            handle.m_Target->RemoveEvent(&OnTargetEvent, &registry);
    registry.m_SceneTransforms.clear();
    registry.m_StreamHandles.clear();
    registry.m_ClipDirty = false;
}

void AddStreamHandle(AnimationHandleRegistry& registry, const AnimationStreamHandle& handle)
{
    registry.m_StreamHandles.push_back(handle);
    registry.m_ClipDirty = true;
}

void AddSceneTransformHandle(AnimationHandleRegistry& registry, Transform& target)
{
    AnimationSceneTransformHandle handle;
    handle.m_Target = &target;
    handle.m_Access = target.GetTransformAccess();
    registry.m_SceneTransforms.push_back(handle);
    // One registration per target and registry is enough, since OnTargetEvent clears every handle
    // of the sender.
    if (!target.HasEvent(&OnTargetEvent, &registry))
        target.AddEvent(&OnTargetEvent, &registry);
}

AnimationClip* GetBoundPropertiesClip(AnimationHandleRegistry& registry)
{
    AnimationClip* clip = LiveBoundPropertiesClip(registry);
    // Rebuilds in two cases: the handles changed, or a clip was made earlier (id not 0) but no
    // longer exists. With no stream handles nothing is built, and the result is the present clip
    // or null.
    if (!registry.m_StreamHandles.empty() && (registry.m_ClipDirty || (!clip && registry.m_BoundPropertiesClipID != 0)))
    {
        BuildBoundPropertiesClip(registry);
        registry.m_ClipDirty = false;
        // The build may have made a new object under a new id, so the pointer taken above is out
        // of date.
        clip = LiveBoundPropertiesClip(registry);
    }
    return clip;
}

bool NeedsBoundPropertiesClip(const AnimationHandleRegistry& registry, const kinora::Skeleton* skeleton)
{
    for (const AnimationStreamHandle& handle : registry.m_StreamHandles)
    {
        // Property handles and paths beginning with '(' have no say in this answer.
        if (!handle.NamesHierarchyTransform() || !handle.IsTransformHandle())
            continue;
        const bool found = skeleton ? SkeletonFindNode(*skeleton, handle.m_PathHash) >= 0 : handle.m_PathHash == 0;
        if (!found)
            return true;
    }
    return false;
}

void ResolveHandles(AnimationHandleRegistry& registry, const AnimationStreamBindingTables& tables)
{
    for (AnimationStreamHandle& handle : registry.m_StreamHandles)
    {
        // Reset first, because the failing paths return without writing; otherwise indices from an
        // earlier binding would survive.
        handle.m_BindingIndex = -1;
        handle.m_SkeletonIndex = -1;
        ResolveHandle(handle, tables);
    }
    RefreshSceneTransforms(registry);
}

void RefreshSceneTransforms(AnimationHandleRegistry& registry)
{
    // Handles cleared by a destroyed target are skipped. The access of the others is fetched again
    // in place of the one stored earlier.
    for (AnimationSceneTransformHandle& handle : registry.m_SceneTransforms)
        if (handle.m_Target)
            handle.m_Access = handle.m_Target->GetTransformAccess();
}
