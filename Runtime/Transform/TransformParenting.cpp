// Re-parenting, sibling order, detaching, and building and dissolving blocks.
#include <cstdio>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformMath.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Keeps two pictures of the transform tree in step: the m_Father and m_Children pointers, and the
// blocks in which a tree's slots are chained depth first from the root in slot 0. RebuildHierarchy
// makes a block out of the pointers, and DissolveHierarchy copies the local values back and drops
// it. SetParent and SetSiblingIndex change the pointers first, then move the matching run of
// slots, mark and queue the changes, and send messages last. Handlers may change the tree while a
// message goes round, so receivers are remembered by instance id and looked up again.
const char* const kSourceFile = "Runtime/Transform/Transform";
// Walks up parent links never take more steps than this (loaded data may hold a cycle).
constexpr int32_t kMaxParentWalk = 1 << 20;

// A null transform, or one without a GameObject, counts as not being destroyed, so SetParent can
// pass a null new parent.
bool IsBeingDestroyed(const Transform* transform)
{
    const GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
    return go && (go->GetActivationState() & GameObject::kBeingDestroyed) != 0;
}

// Any one of the low four activation bits is enough. SetParent asks this of the old and the new
// parent, not of the transform that moves.
bool IsBeingActivated(const Transform* transform)
{
    const GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
    return go && (go->GetActivationState() & 15u) != 0;
}

const char* NameOf(const Transform* transform)
{
    return transform ? transform->GetName() : "";
}

void LogRefusal(const char* message, const Transform* context, int line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = context ? context->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

// Instance ids of the subtree in depth-first order: handlers may change or
// destroy the tree while the message goes round.
void CollectSubtreeIDs(const Transform& root, dynamic_array<int32_t>& ids)
{
    dynamic_array<const Transform*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (!stack.empty() && ids.size() < static_cast<uint64_t>(kMaxParentWalk))
    {
        const Transform* t = stack.back();
        stack.resize(stack.size() - 1);
        ids.push_back(t->GetInstanceID());
        // Only children that name t as their parent: lists of loaded data may point in circles.
        for (int32_t i = t->GetChildrenCount(); i > 0; --i)
        {
            // Children are pushed last to first, so the first child is popped next: with children
            // A and B, B is pushed, then A, and A's whole subtree is listed before B.
            Transform* child = t->GetChild(i - 1);
            if (child && child->GetParent() == t)
                stack.push_back(child);
        }
    }
}

// Each id is resolved just before its send, so a transform destroyed by an earlier handler is
// skipped. Each receiver gets a fresh MessageData, where BroadcastMessageAny passes the caller's
// one to all of them.
void SendToSubtree(Transform& root, const MessageIdentifier& message)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSubtreeIDs(root, ids);
    for (const int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (!object || !object->Is<Transform>())
            continue;
        MessageData data;
        static_cast<Transform*>(object)->SendMessageAny(message, data);
    }
}

void SendToGameObject(Transform* transform, const MessageIdentifier& message)
{
    if (!transform)
        return;
    MessageData data;
    transform->SendMessageAny(message, data);
}

// A new parent can shift the world position, rotation and scale even when the local values stay
// the same, so systems listening for any of those are included with those listening for the parent
// itself.
uint64_t ParentChangeSystems()
{
    return GetTransformChangeDispatch().GetSystemsForChangeKinds((1u << kTransformChangeTranslation) | (1u << kTransformChangeRotation) |
                                                                  (1u << kTransformChangeScale) | (1u << kTransformChangeParent));
}

// Takes out the first match and keeps the order of the rest, since sibling order is the order of
// this list. Does nothing when the child is absent.
void RemoveChild(dynamic_array<Transform*>& children, const Transform* child)
{
    for (uint64_t i = 0; i < children.size(); ++i)
    {
        if (children[i] == child)
        {
            children.erase(children.begin() + i);
            return;
        }
    }
}
}

// Null for an index outside the list. A stored entry can be null too, so callers check the result
// either way.
Transform* Transform::GetChild(int32_t index) const
{
    if (index < 0 || static_cast<uint64_t>(index) >= m_Children.size())
        return nullptr;
    return m_Children[index];
}

// Linear in the number of siblings. A root gives 0; -1 means the parent's list lacks this
// transform, which SetSiblingIndex takes as a reason to do nothing.
int32_t Transform::GetSiblingIndex() const
{
    if (!m_Father)
        return 0;
    for (uint64_t i = 0; i < m_Father->m_Children.size(); ++i)
    {
        if (m_Father->m_Children[i] == this)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// With a block the answer is slot 0 and no walk is needed; without one the parent links are
// climbed.
Transform* Transform::GetRoot()
{
    if (m_Hierarchy)
        return m_Hierarchy->transforms[0];
    Transform* t = this;
    for (int32_t steps = 0; t->m_Father && steps < kMaxParentWalk; ++steps)
        t = t->m_Father;
    return t;
}

int32_t Transform::GetDepth() const
{
    int32_t depth = 0;
    for (const Transform* t = m_Father; t && depth < kMaxParentWalk; t = t->m_Father)
        ++depth;
    return depth;
}

// A transform counts as a child of itself. SetParent relies on that to refuse a transform as its
// own parent along with any of its descendants.
bool Transform::IsChildOf(const Transform& other) const
{
    int32_t steps = 0;
    for (const Transform* t = this; t && steps < kMaxParentWalk; t = t->m_Father, ++steps)
    {
        if (t == &other)
            return true;
    }
    return false;
}

// Counts this transform too, so a leaf gives 1.
uint32_t Transform::CountTransformsInSubtree() const
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSubtreeIDs(*this, ids);
    return static_cast<uint32_t>(ids.size());
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSubtreeIDs(*this, ids);
    for (const int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object && object->Is<Transform>())
            static_cast<Transform*>(object)->SendMessageAny(message, data);
    }
}

// Blocks ------------------------------------------------------------------------------

void Transform::SyncFromHierarchy()
{
    if (!m_Hierarchy)
        return;
    // Jobs may still be working on the block, so the fence is waited for before the values are
    // read.
    SyncFence(m_Hierarchy->fence);
    const TransformTRS& trs = m_Hierarchy->localTransforms[m_Slot];
    m_LocalPosition = trs.t;
    m_LocalRotation = trs.q;
    m_LocalScale = trs.s;
}

// Can be called on any member: it climbs to the root and builds one block for the whole tree.
// Members that had a block keep their values and masks from it; the others start from their
// m_Local fields. When no block can be created, the existing access stays in place.
void Transform::RebuildHierarchy()
{
    Transform* root = this;
    for (int32_t steps = 0; root->m_Father && steps < kMaxParentWalk; ++steps)
        root = root->m_Father;
    if (root->m_Father)
    {
        // Only a cycle in loaded data ends here; consistency repair cuts it first.
        root->m_Father = nullptr;
    }
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSubtreeIDs(*root, ids);
    const uint32_t n = static_cast<uint32_t>(ids.size());
    TransformHierarchy* old = root->m_Hierarchy;
    if (old)
        SyncFence(old->fence);
    TransformHierarchy* block = TransformHierarchy::Create(n, root->GetMemoryLabel());
    if (!block)
        return;
    // Slot 0 is the root's, so a tree of three takes two more. The loop below hands slots out as
    // 0, 1, 2 and writes no nextIndices itself, so the chain must already run in ascending order.
    TakeFreeSlots(*block, static_cast<int32_t>(n) - 1);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    TransformHierarchyChangeDispatch& hierarchyDispatch = GetTransformHierarchyChangeDispatch();

    // Pre-order with an explicit stack: {transform, parent slot}.
    struct Pending
    {
        Transform* transform;
        int32_t parentSlot;
    };
    dynamic_array<Pending> stack(kMemTempAlloc);
    stack.push_back(Pending{root, -1});
    uint32_t used = 0;
    while (!stack.empty() && used < n)
    {
        const Pending pending = stack.back();
        stack.resize(stack.size() - 1);
        Transform* t = pending.transform;
        const int32_t slot = static_cast<int32_t>(used++);
        // Read before SetHierarchyAccess points t at the new block; afterwards the old place could
        // no longer be found.
        TransformHierarchy* previous = t->m_Hierarchy;
        const uint32_t previousSlot = t->m_Slot;
        block->transforms[slot] = t;
        block->parentIndices[slot] = pending.parentSlot;
        block->deepChildCount[slot] = 1;
        if (previous)
        {
            block->localTransforms[slot] = previous->localTransforms[previousSlot];
            block->scaleKinds[slot] = previous->scaleKinds[previousSlot];
            block->systemChanged[slot] = previous->systemChanged[previousSlot];
            block->systemInterested[slot] = previous->systemInterested[previousSlot];
            block->hierarchySystemInterested[slot] = previous->hierarchySystemInterested[previousSlot];
        }
        else
        {
            // Without an earlier block there are no masks to carry over, so the slot starts with
            // the has-changed mask alone, and the type interest is worked out once the slot
            // belongs to t.
            SetLocalTRS(*block, slot, t->m_LocalPosition, t->m_LocalRotation, t->m_LocalScale);
            block->systemChanged[slot] = dispatch.GetHasChangedMask();
            block->systemInterested[slot] = dispatch.GetHasChangedMask();
            block->hierarchySystemInterested[slot] = 0;
        }
        t->SetHierarchyAccess(block, static_cast<uint32_t>(slot));
        if (!previous)
        {
            dispatch.RecomputeTypeInterest(*block, static_cast<uint32_t>(slot));
            hierarchyDispatch.RecomputeTypeInterest(*block, static_cast<uint32_t>(slot));
        }
        block->combinedSystemChanged |= block->systemChanged[slot];
        block->combinedSystemInterest |= block->systemInterested[slot];
        // deepChildCount includes the slot itself, so every new slot adds one to each ancestor.
        // For a chain of three the counts grow from 1 to 2, 1 and then to 3, 2, 1.
        for (int32_t s = pending.parentSlot; s != -1; s = block->parentIndices[s])
            ++block->deepChildCount[s];
        for (uint64_t i = t->m_Children.size(); i > 0; --i)
        {
            Transform* child = t->m_Children[i - 1];
            if (child && child->m_Father == t)
                stack.push_back(Pending{child, slot});
        }
    }
    // Blocks other than the root's that members left behind are released only by their own roots.
    if (old)
        TransformHierarchy::Destroy(old);
    dispatch.QueueHierarchy(*block);
    hierarchyDispatch.DispatchSelfAndAllChildren(*block, 0, kHierarchyChangeStorageMoved);
}

// Works on the whole block, whichever member it is called on. Listeners hear of it while the slots
// still exist, and each transform takes its local values back before the block goes, so a later
// RebuildHierarchy can start from them.
void Transform::DissolveHierarchy()
{
    if (!m_Hierarchy)
        return;
    TransformHierarchy* block = m_Hierarchy;
    SyncFence(block->fence);
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(*block, 0, kHierarchyChangeCleared);
    int32_t slot = 0;
    // Bounded by the member count as well as by the end of the chain, so a bad link cannot keep it
    // running.
    for (uint32_t i = 0; i < block->deepChildCount[0] && slot != -1; ++i, slot = block->nextIndices[slot])
    {
        if (Transform* t = block->transforms[slot])
        {
            t->SyncFromHierarchy();
            t->m_Hierarchy = nullptr;
        }
    }
    TransformHierarchy::Destroy(block);
}

// Moves the whole tree into a block of another capacity, which must hold at least
// deepChildCount[0] slots. Pointers and references to the old block are dead afterwards, so
// callers read m_Hierarchy again. If no new block can be created, the old one stays in use.
void Transform::Resize(uint32_t newCapacity)
{
    TransformAccess access = GetTransformAccess();
    TransformHierarchy* old = access.hierarchy;
    if (old->capacity == newCapacity)
        return;
    Transform* root = old->transforms[0];
    TransformHierarchy* block = TransformHierarchy::Create(newCapacity, root->GetMemoryLabel());
    if (!block)
        return;
    CopySubtreeToNewBlock(*old, 0, *block);
    RelinkSubtree(*block, 0);
    TransformHierarchy::Destroy(old);
    GetTransformChangeDispatch().QueueHierarchy(*block);
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(*block, 0, kHierarchyChangeStorageMoved);
}

// Makes room for that many more slots in this tree's block. Doubling spares the next few
// attachments a move: 6 members plus 3 need 9, so a capacity of 8 becomes 18.
void Transform::EnsureCapacity(uint32_t added)
{
    const TransformAccess access = GetTransformAccess();
    const uint32_t needed = access.hierarchy->deepChildCount[0] + added;
    if (access.hierarchy->capacity < needed)
        Resize(needed * 2);
}

// Re-parenting ---------------------------------------------------------------------------

bool Transform::SetParent(Transform* newParent, SetParentMode mode)
{
    // Called for its effect, not its result: the code below reads m_Hierarchy and m_Slot on both
    // sides without testing them.
    GetTransformAccess();
    if (newParent)
        newParent->GetTransformAccess();
    if (newParent == m_Father)
        return true;

    char message[1024];
    if (IsBeingDestroyed(this))
    {
        snprintf(message, sizeof(message), "Cannot set the parent of the GameObject '%s' while it is being destroyed.", GetName());
        LogRefusal(message, this, __LINE__);
        return false;
    }
    if (IsBeingDestroyed(newParent))
    {
        snprintf(message, sizeof(message), "Cannot set the parent of the GameObject '%s' while its new parent '%s' is being destroyed", GetName(),
                 NameOf(newParent));
        LogRefusal(message, this, __LINE__);
        return false;
    }
    if (IsBeingActivated(m_Father) || IsBeingActivated(newParent))
    {
        snprintf(message, sizeof(message), "Cannot set the parent of the GameObject '%s' while activating or deactivating the parent GameObject '%s'.",
                 GetName(), m_Father ? NameOf(m_Father) : NameOf(newParent));
        LogRefusal(message, this, __LINE__);
        return false;
    }
    // Refuses a cycle, including this transform as its own parent, before any message is sent.
    if (newParent && newParent->IsChildOf(*this))
        return false;

    const int32_t selfID = GetInstanceID();
    SendToSubtree(*this, kOnBeforeTransformParentChanged);
    // Looks the id up and compares pointers only, so nothing is read through this if a handler
    // destroyed it.
    if (Object::IDToPointer(selfID) != this)
        return false;
    // A handler may have re-parented or destroyed parts of the tree: look again.
    if (newParent && (Object::IDToPointer(newParent->GetInstanceID()) != newParent || newParent->IsChildOf(*this)))
        return false;

    Vector3f savedPosition;
    Quaternionf savedRotation;
    Matrix3x3f savedScale = Matrix3x3f::identity;
    // Taken before any link changes, because world values are computed by walking the parents and
    // would come out under the new ones. The scale is kept as a matrix: rotated parents with
    // uneven scale can produce skew that three numbers cannot hold.
    if (mode == kWorldPositionStays)
    {
        GetPositionAndRotation(savedPosition, savedRotation);
        savedScale = GetWorldScale();
    }
    RectTransform* const rect = mode == kWorldPositionStays && Is<RectTransform>() ? static_cast<RectTransform*>(this) : nullptr;
    Vector3f savedRectPosition = Vector3f::zero;
    Vector2f savedRectSize(0.0f, 0.0f);
    if (rect)
        rect->SaveSizeAndWorldPosition(savedRectPosition, savedRectSize);
    RuntimeScene* previousScene = GetScene();

    Transform* oldParent = m_Father;
    // Block, slot and size are read only now, since the handlers above may have moved this
    // transform to another place.
    TransformHierarchy* oldBlock = GetTransformAccess().hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Slot);
    const int32_t n = static_cast<int32_t>(oldBlock->deepChildCount[slot]);
    if (oldParent)
        RemoveChild(oldParent->m_Children, this);
    // A move inside one block needs no new slots. Otherwise this has to come before the branches
    // below take a reference to the target block, because growing it replaces it.
    if (newParent && (!oldParent || oldParent->m_Hierarchy != newParent->m_Hierarchy))
        newParent->EnsureCapacity(static_cast<uint32_t>(n));
    if (newParent)
        newParent->m_Children.push_back(this);
    m_Father = newParent;

    uint32_t kinds = kHierarchyChangeStorageMoved | kHierarchyChangeParent;
    const int32_t oldParentSlot = oldParent ? static_cast<int32_t>(oldParent->m_Slot) : -1;
    if (!oldParent)
    {
        // A root brings its entire block along, so everything from slot 0 is copied and the old
        // block is destroyed once the copy is linked in.
        TransformHierarchy& target = *newParent->m_Hierarchy;
        const int32_t newParentSlot = static_cast<int32_t>(newParent->m_Slot);
        // The run goes behind the new parent's last descendant, which makes this the last child in
        // slot order, just as push_back did in the child list. The place is found before the copy
        // is linked in.
        const int32_t after = LastDescendantSlot(target, newParentSlot);
        const SlotRun run = CopySubtreeToFreeSlots(*oldBlock, 0, target);
        LinkRunAfter(target, after, run.first, run.last);
        AddToDeepChildCount(target, newParentSlot, n);
        RelinkSubtree(target, run.first);
        TransformHierarchy::Destroy(oldBlock);
    }
    else if (newParent && newParent->m_Hierarchy == oldBlock)
    {
        // Nothing is copied here: the slots keep their indices and only the chain and the counts
        // change, so storage is not reported as moved.
        kinds = kHierarchyChangeParent;
        const int32_t last = LastDescendantSlot(*oldBlock, slot);
        UnlinkRun(*oldBlock, slot, last);
        AddToDeepChildCount(*oldBlock, oldParentSlot, -n);
        const int32_t newParentSlot = static_cast<int32_t>(newParent->m_Slot);
        // Asked again after the unlink, because the moved run may have been the end of the new
        // parent's subtree. In a chain R, P, X, moving X under R finds X itself beforehand and P
        // afterwards.
        LinkRunAfter(*oldBlock, LastDescendantSlot(*oldBlock, newParentSlot), slot, last);
        // Ancestors shared by both parents lost n above and gain it back here, so their counts end
        // unchanged.
        AddToDeepChildCount(*oldBlock, newParentSlot, n);
        RelinkSubtree(*oldBlock, slot);
    }
    else if (newParent)
    {
        TransformHierarchy& target = *newParent->m_Hierarchy;
        const int32_t newParentSlot = static_cast<int32_t>(newParent->m_Slot);
        const int32_t after = LastDescendantSlot(target, newParentSlot);
        const int32_t last = LastDescendantSlot(*oldBlock, slot);
        // Copied while the run is still chained in the old block. Its slots are released only
        // after the copy and the unlink, since released slots may be used again.
        const SlotRun run = CopySubtreeToFreeSlots(*oldBlock, slot, target);
        UnlinkRun(*oldBlock, slot, last);
        AddToDeepChildCount(*oldBlock, oldParentSlot, -n);
        ReleaseRun(*oldBlock, slot, last);
        LinkRunAfter(target, after, run.first, run.last);
        AddToDeepChildCount(target, newParentSlot, n);
        RelinkSubtree(target, run.first);
    }
    else
    {
        // The detached subtree gets a block of exactly n slots, with this transform in slot 0.
        TransformHierarchy* block = TransformHierarchy::Create(static_cast<uint32_t>(n), GetMemoryLabel());
        if (!block)
            return false;
        const int32_t last = LastDescendantSlot(*oldBlock, slot);
        CopySubtreeToNewBlock(*oldBlock, slot, *block);
        UnlinkRun(*oldBlock, slot, last);
        AddToDeepChildCount(*oldBlock, oldParentSlot, -n);
        ReleaseRun(*oldBlock, slot, last);
        RelinkSubtree(*block, 0);
    }

    // Read afresh, since in three of the four branches this transform now lives in another block.
    TransformHierarchy& block = *m_Hierarchy;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const uint64_t systems = ParentChangeSystems();
    // Self and descendants get the same mask, because every world value below the new parent may
    // differ.
    MarkSubtree(block, static_cast<int32_t>(m_Slot), systems, systems);
    dispatch.QueueHierarchy(block);
    if (mode == kWorldPositionStays)
    {
        SetWorldTRS(block, static_cast<int32_t>(m_Slot), savedPosition, savedRotation, savedScale);
        // SetWorldTRS marks slots without queueing the block, so it is queued again for those
        // marks.
        dispatch.QueueHierarchy(block);
    }
    if (rect)
    {
        // Its messages may run handlers that restructure the tree.
        rect->RestoreSizeAndWorldPosition(savedRectPosition, savedRectSize, true);
        if (Object::IDToPointer(selfID) != this || !m_Hierarchy)
            return true;
        dispatch.QueueHierarchy(*m_Hierarchy);
    }

    TransformHierarchyChangeDispatch& hierarchyDispatch = GetTransformHierarchyChangeDispatch();
    hierarchyDispatch.DispatchSelfAndAllChildren(*m_Hierarchy, static_cast<int32_t>(m_Slot), kinds);
    if (oldParent && oldParent->m_Hierarchy)
        hierarchyDispatch.DispatchSelfAndParents(*oldParent->m_Hierarchy, static_cast<int32_t>(oldParent->m_Slot), kHierarchyChangeChildren);
    if (newParent)
        hierarchyDispatch.DispatchSelfAndParents(*newParent->m_Hierarchy, static_cast<int32_t>(newParent->m_Slot), kHierarchyChangeChildren);

    // Done before the messages below, so their handlers find the activation already refreshed.
    if (GameObject* go = GetGameObjectPtr())
        go->RefreshActivation();

    // Ids are taken before the first send, because its handlers may destroy either parent. A
    // failed lookup gives null, which SendToGameObject ignores.
    const int32_t oldParentID = oldParent ? oldParent->GetInstanceID() : 0;
    const int32_t newParentID = newParent ? newParent->GetInstanceID() : 0;
    SendToSubtree(*this, kOnTransformParentChanged);
    if (oldParentID)
        SendToGameObject(static_cast<Transform*>(Object::IDToPointer(oldParentID)), kOnTransformChildrenChanged);
    if (newParentID)
        SendToGameObject(static_cast<Transform*>(Object::IDToPointer(newParentID)), kOnTransformChildrenChanged);
    if (Object::IDToPointer(selfID) != this)
        return true;

    // Tests m_Father rather than newParent, as a handler may have moved this again. A transform
    // that became a root joins the scene it was in before, unless it is persistent; a former root
    // that now has a parent leaves the scene's roots.
    if (oldParent && !m_Father && previousScene && !IsPersistent())
        SetSceneRoot(previousScene);
    else if (!oldParent && m_Father)
        LeaveScene();
    RuntimeScene* nowScene = GetScene();
    if (nowScene != previousScene)
    {
        if (GameObject* go = GetGameObjectPtr())
            GetSceneManager().NotifyGameObjectSceneChanged(*go, previousScene, nowScene);
    }
    return true;
}

// Has no effect on a root. The index is clamped to the list: among four siblings 9 becomes 3 and
// -2 becomes 0.
void Transform::SetSiblingIndex(int32_t index)
{
    GetTransformAccess();
    if (!m_Father)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    const int32_t count = static_cast<int32_t>(siblings.size());
    int32_t target = index < 0 ? 0 : index;
    if (target > count - 1)
        target = count - 1;
    const int32_t current = GetSiblingIndex();
    if (current == target || current < 0)
        return;
    // The target counts positions after the removal, so it is the final index: moving A to 2 in A,
    // B, C, D gives B, C, D and then B, C, A, D.
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + target, this);

    TransformHierarchy& block = *m_Hierarchy;
    const int32_t slot = static_cast<int32_t>(m_Slot);
    const int32_t last = LastDescendantSlot(block, slot);
    UnlinkRun(block, slot, last);
    // A first child follows the parent's own slot; any other follows the last descendant of the
    // sibling now before it. The run is unlinked beforehand so this search cannot end inside it.
    // The parent stays the same, so no counts change.
    const int32_t after = target == 0 ? static_cast<int32_t>(m_Father->m_Slot)
                                      : LastDescendantSlot(block, static_cast<int32_t>(siblings[target - 1]->m_Slot));
    LinkRunAfter(block, after, slot, last);

    GetTransformHierarchyChangeDispatch().DispatchSelfAndParents(block, static_cast<int32_t>(m_Father->m_Slot), kHierarchyChangeChildren);
    const uint64_t systems = GetTransformChangeDispatch().GetSystemsForChangeKinds(1u << kTransformChangeSiblingOrder);
    MarkSubtree(block, slot, systems, systems);
    GetTransformChangeDispatch().QueueHierarchy(block);
    SendToGameObject(m_Father, kOnTransformChildrenChanged);
}

// Takes the subtree out of its block without copying local values back. A root drops the whole
// block; any other transform releases only its own run, and its former parent is told last.
void Transform::DetachForDestroy()
{
    if (!m_Hierarchy)
    {
        if (m_Father)
            RemoveChild(m_Father->m_Children, this);
        return;
    }
    TransformHierarchy* block = m_Hierarchy;
    SyncFence(block->fence);
    const int32_t slot = static_cast<int32_t>(m_Slot);
    // Sent while the slots are still linked, since the dispatch walks the subtree through them.
    GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(*block, slot, kHierarchyChangeDestroyed);
    if (!m_Father)
    {
        int32_t s = 0;
        for (uint32_t i = 0; i < block->deepChildCount[0] && s != -1; ++i, s = block->nextIndices[s])
        {
            if (Transform* t = block->transforms[s])
                t->m_Hierarchy = nullptr;
        }
        TransformHierarchy::Destroy(block);
        return;
    }
    Transform* father = m_Father;
    RemoveChild(father->m_Children, this);
    const int32_t n = static_cast<int32_t>(block->deepChildCount[slot]);
    const int32_t last = LastDescendantSlot(*block, slot);
    int32_t s = slot;
    // Follows nextIndices, so it has to run before the run is unlinked and released.
    for (int32_t i = 0; i < n && s != -1; ++i, s = block->nextIndices[s])
    {
        if (Transform* t = block->transforms[s])
            t->m_Hierarchy = nullptr;
    }
    UnlinkRun(*block, slot, last);
    AddToDeepChildCount(*block, static_cast<int32_t>(father->m_Slot), -n);
    ReleaseRun(*block, slot, last);
    GetTransformHierarchyChangeDispatch().DispatchSelfAndParents(*block, static_cast<int32_t>(father->m_Slot), kHierarchyChangeChildren);
    SendToGameObject(father, kOnTransformChildrenChanged);
}
