/*
 * Caches world positions for transforms used as probe anchors, with a reference count per instance
 * id. An anchor is either resolved, with change interest set on its transform, or pending, with
 * its id in m_Pending. AddAnchor tries to resolve at once, re-parenting sends an anchor back to
 * pending, and Update retries the pending ones before refreshing those that moved. Lookups only
 * read the cache, so positions are as fresh as the last Update. Create must run before the
 * instance is used.
 */
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Position, rotation and scale.
constexpr uint32_t kAnchorTransformChangeKinds = 7;
// Also read by the static hierarchy callback, which receives no instance of its own.
ReflectionProbeAnchorManager* gReflectionProbeAnchorManager = nullptr;

// Returns null for id 0, for an object not in memory and for an id that names something other than
// a transform; the type test makes the cast valid.
Transform* FindLoadedTransform(int32_t instanceID)
{
    Object* const object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}
} // namespace

ReflectionProbeAnchorManager* GetReflectionProbeAnchorManager()
{
    return gReflectionProbeAnchorManager;
}

void ReflectionProbeAnchorManager::Create()
{
    // A repeated call replaces the instance, and the anchors and counts of the old one are lost.
    Destroy();
    gReflectionProbeAnchorManager = new ReflectionProbeAnchorManager();
}

void ReflectionProbeAnchorManager::Destroy()
{
    delete gReflectionProbeAnchorManager;
    gReflectionProbeAnchorManager = nullptr;
}

ReflectionProbeAnchorManager::ReflectionProbeAnchorManager()
{
    // If a dispatcher does not exist yet, its handle stays -1, and SetInterest and Update then
    // skip that system.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        m_ChangeSystem = dispatch->RegisterSystem(kChangeSystem, kAnchorTransformChangeKinds);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        m_HierarchySystem = dispatch->RegisterSystem(kHierarchyChangeSystem, kHierarchyChangeParent, &OnHierarchyChanged);
}

ReflectionProbeAnchorManager::~ReflectionProbeAnchorManager()
{
    // Interest is withdrawn while the systems are still registered, since it is addressed by their
    // handles. Pending anchors hold no interest and are passed over.
    for (auto& entry : m_Anchors)
        if (!entry.second.needsResolve)
            if (Transform* transform = FindLoadedTransform(entry.first))
                SetInterest(*transform, false);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->UnregisterSystem(m_ChangeSystem);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        dispatch->UnregisterSystem(m_HierarchySystem);
}

// Switches both systems for one transform. The hierarchy and index are fetched on each call
// because re-parenting can change them; each system is skipped separately if it is unavailable.
void ReflectionProbeAnchorManager::SetInterest(Transform& transform, bool interested) const
{
    const TransformAccess access = transform.GetTransformAccess();
    if (!access.hierarchy)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch && m_ChangeSystem >= 0)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, m_ChangeSystem, interested);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr(); dispatch && m_HierarchySystem >= 0)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, m_HierarchySystem, interested);
}

// Interest is set before the position is read, so later moves are reported. On failure the anchor
// is left untouched and the caller keeps it pending.
bool ReflectionProbeAnchorManager::Resolve(int32_t instanceID, Anchor& anchor)
{
    Transform* const transform = FindLoadedTransform(instanceID);
    if (!transform)
        return false;
    SetInterest(*transform, true);
    anchor.position = transform->GetPosition();
    anchor.needsResolve = 0;
    return true;
}

void ReflectionProbeAnchorManager::AddAnchor(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    Anchor* const anchor = m_Anchors.find_or_insert(instanceID);
    if (!anchor)
        return;
    // Only the first reference resolves. Two renderers naming the same transform give a count of 2
    // but a single registration of interest.
    if (anchor->refCount == 0 && !Resolve(instanceID, *anchor))
    {
        anchor->needsResolve = 1;
        m_Pending.insert(instanceID);
    }
    ++anchor->refCount;
}

void ReflectionProbeAnchorManager::RemoveAnchor(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    const auto found = m_Anchors.find(instanceID);
    if (found == m_Anchors.end())
        return;
    Anchor& anchor = found->second;
    // Earlier releases only lower the count; the last one undoes whichever state the anchor is in,
    // pending or interested.
    if (--anchor.refCount > 0)
        return;
    if (anchor.needsResolve)
        m_Pending.erase(instanceID);
    else if (Transform* transform = FindLoadedTransform(instanceID))
        SetInterest(*transform, false);
    // Erased last, because the reference to the anchor above points into this entry.
    m_Anchors.erase(found);
}

void ReflectionProbeAnchorManager::Update()
{
    if (m_Pending.size() != 0)
    {
        // Finished ids are collected first, since erasing from the set while iterating over it
        // could invalidate the loop. An id whose anchor has gone counts as finished too.
        dynamic_array<int32_t> resolved(kMemTempAlloc);
        for (int32_t id : m_Pending)
        {
            const auto found = m_Anchors.find(id);
            if (found == m_Anchors.end() || Resolve(id, found->second))
                resolved.push_back(id);
        }
        for (int32_t id : resolved)
            m_Pending.erase(id);
    }
    TransformChangeDispatch* const dispatch = GetTransformChangeDispatchPtr();
    if (!dispatch || m_ChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(m_ChangeSystem, changed);
    for (const TransformAccess& access : changed)
    {
        // The slot may hold no transform, in which case there is nothing to update.
        Transform* const transform = access.hierarchy->transforms[access.index];
        if (!transform)
            continue;
        // Uses find, so a reported transform that is no anchor does not create an entry.
        const auto found = m_Anchors.find(transform->GetInstanceID());
        if (found != m_Anchors.end())
            found->second.position = transform->GetPosition();
    }
}

void ReflectionProbeAnchorManager::OnHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    ReflectionProbeAnchorManager* const manager = gReflectionProbeAnchorManager;
    if (!manager)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* const transform = accesses[i].hierarchy->transforms[accesses[i].index];
        if (!transform)
            continue;
        // The old interest is dropped here; Resolve sets it again in a later Update, using the
        // transform's place in the hierarchy at that time.
        manager->SetInterest(*transform, false);
        const int32_t id = transform->GetInstanceID();
        if (Anchor* anchor = manager->m_Anchors.find_or_insert(id))
            anchor->needsResolve = 1;
        manager->m_Pending.insert(id);
    }
}

// True for pending anchors as well, so it does not promise a current position.
bool ReflectionProbeAnchorManager::HasAnchor(const Transform& transform) const
{
    return m_Anchors.contains(transform.GetInstanceID());
}

Vector3f ReflectionProbeAnchorManager::GetAnchorPosition(const Transform& transform) const
{
    const Anchor* const anchor = FindAnchor(transform.GetInstanceID());
    // An anchor that has never been resolved also gives (0, 0, 0), while a re-parented one returns
    // its previous position until the next Update.
    return anchor ? anchor->position : Vector3f(0, 0, 0);
}

const ReflectionProbeAnchorManager::Anchor* ReflectionProbeAnchorManager::FindAnchor(int32_t instanceID) const
{
    const auto found = m_Anchors.find(instanceID);
    // Points into m_Anchors, so the result must not be kept after the anchor is removed.
    return found == m_Anchors.end() ? nullptr : &found->second;
}
