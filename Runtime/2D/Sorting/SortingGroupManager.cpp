/*
 * Brings sorting groups up to date once a frame. Marking a registered group dirty queues it in a
 * circular list whose nodes live inside the groups; Update walks that list and then rewrites the
 * records of the top-level groups. Start-up creates the single manager and hooks it into the
 * player loop, and shutdown undoes both. Renderers come in through UpdateRendererSortingGroup,
 * which queues the group they belong to or searches their ancestors for one. Groups and records
 * share indices, so one ID finds both.
 */
#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char kSortingGroupManagerSource[] = "Runtime/2D/Sorting/SortingGroupManager";
const char kSortingGroupsUpdateSystem[] = "PostLateUpdate/SortingGroupsUpdate";
SortingGroupManager* gSortingGroupManager = nullptr;

void SortingGroupsUpdate()
{
    if (gSortingGroupManager)
        gSortingGroupManager->Update();
}

void CreateSortingGroupManager(void*)
{
    // The manager is built by placement new in labelled memory, so shutdown must run the
    // destructor by hand and free with the same label instead of using delete.
    void* memory = AllocateMemory(sizeof(SortingGroupManager), 16, kMemManager, 0, kSortingGroupManagerSource, __LINE__);
    gSortingGroupManager = new (memory) SortingGroupManager();
    RegisterPlayerLoopSystem(kSortingGroupsUpdateSystem, &SortingGroupsUpdate);
}

void DestroySortingGroupManager(void*)
{
    RegisterPlayerLoopSystem(kSortingGroupsUpdateSystem, nullptr);
    if (!gSortingGroupManager)
        return;
    gSortingGroupManager->~SortingGroupManager();
    FreeMemory(gSortingGroupManager, kMemManager);
    gSortingGroupManager = nullptr;
}

// The nearest group component on the game object or its ancestors, starting at transform.
SortingGroup* NearestSortingGroupFrom(const Transform* transform)
{
    for (; transform; transform = transform->GetParent())
    {
        const GameObject* gameObject = transform->GetGameObjectPtr();
        // The loop step still runs on continue, so a transform without a game object is passed
        // over and the climb goes on.
        if (!gameObject)
            continue;
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (SortingGroup* group = dynamic_cast<SortingGroup*>(&gameObject->GetComponentAtIndex(i)))
                return group;
        }
    }
    return nullptr;
}
} // namespace

SortingGroupManager::SortingGroupManager() : m_Groups(kMemDynamicArray), m_Records(kMemDynamicArray)
{
    // An empty list is the head linked to itself. Linking and unlinking then need no special case
    // for the first or last entry.
    m_DirtyHead.next = &m_DirtyHead;
    m_DirtyHead.previous = &m_DirtyHead;
}

SortingGroupManager::~SortingGroupManager()
{
    // Groups can outlive the manager. Unlinking each one here keeps a later UnlinkDirty, such as
    // the one in the group's destructor, from writing into a head that is gone.
    while (m_DirtyHead.next != &m_DirtyHead)
        UnlinkDirty(*m_DirtyHead.next->owner);
}

SortingGroupManager* GetSortingGroupManager()
{
    return gSortingGroupManager;
}

uint32_t MakeSortingGroupKey(int16_t layerValue, int16_t order)
{
    // Flipping the top bit of the layer and adding 0x8000 to the order make an unsigned compare
    // follow the signed values, layer first. Layer 0 with order 0 gives 0x80008000, and layer -1
    // with order 0 gives 0x7FFF8000, which sorts before it.
    const uint32_t layer = static_cast<uint16_t>(layerValue);
    const uint32_t biasedOrder = static_cast<uint16_t>(static_cast<int32_t>(order) + 0x8000);
    return ((layer << 16) ^ 0x80000000u) | biasedOrder;
}

void SortingGroupManager::UnlinkDirty(SortingGroup& group)
{
    SortingGroupListNode& node = group.GetDirtyListNode();
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // IsLinked tests next for null, so clearing it makes a second unlink of the same group do
    // nothing.
    node.next = nullptr;
    node.previous = nullptr;
}

void SortingGroupManager::LinkAsNewest(SortingGroup& group)
{
    SortingGroupListNode& node = group.GetDirtyListNode();
    if (m_DirtyHead.previous == &node)
        return;
    // A group has a single node, so one queued earlier is taken out and moved to the newest end,
    // not entered twice.
    UnlinkDirty(group);
    node.previous = m_DirtyHead.previous;
    node.next = &m_DirtyHead;
    m_DirtyHead.previous->next = &node;
    m_DirtyHead.previous = &node;
}

void SortingGroupManager::MarkGroupDirty(SortingGroup& group)
{
    group.SetDirty(true);
    if (group.IsRegistered())
        LinkAsNewest(group);
}

void SortingGroupManager::MarkDirty(uint32_t index)
{
    if (index == kNoSortingGroupID || index >= m_Groups.size())
        return;
    if (SortingGroup* group = m_Groups[index])
        MarkGroupDirty(*group);
}

void SortingGroupManager::Update()
{
    if (m_Groups.empty())
        return;
    // A group's update may unlink itself: the older entry is read first.
    for (SortingGroupListNode* node = m_DirtyHead.previous; node != &m_DirtyHead;)
    {
        SortingGroupListNode* const older = node->previous;
        // The loop neither unlinks the entry nor clears the dirty flag. Both are left to the
        // group's Update; an entry that stays linked is visited again next frame.
        node->owner->Update();
        node = older;
    }
    m_Records.resize_uninitialized(m_Groups.size());
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        // Empty entries and nested groups are skipped without closing the gap, which keeps record
        // i in step with group i.
        SortingGroup* const group = m_Groups[i];
        if (!group || group->GetParentGroupID() != kNoSortingGroupID)
            continue;
        const Transform* transform = group->GetGameObjectPtr() ? group->GetGameObject().GetTransformPtr() : nullptr;
        SortingGroupRecord& record = m_Records[i];
        record.position = transform ? const_cast<Transform*>(transform)->GetPosition() : Vector3f(0, 0, 0);
        record.scale = Vector3f(1, 1, 1);
        record.sortingKey = MakeSortingGroupKey(group->GetSortingLayerValue(), group->GetSortingOrder());
    }
}

void SortingGroupManager::CopyGroupRecords(dynamic_array<SortingGroupRecord>& destination) const
{
    destination.resize_uninitialized(m_Records.size());
    for (size_t i = 0; i < m_Records.size(); ++i)
        destination[i] = m_Records[i];
}

SortingGroup* FindSortingGroupInParents(const Renderer& renderer)
{
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    const Transform* from = gameObject ? gameObject->GetTransformPtr() : nullptr;
    while (SortingGroup* group = NearestSortingGroupFrom(from))
    {
        if (group->IsActiveGroup())
            return group;
        // The search resumes at the parent of the group's object. Starting again from the object
        // itself would find the same inactive group for ever.
        const Transform* groupTransform = group->GetGameObject().GetTransformPtr();
        from = groupTransform ? groupTransform->GetParent() : nullptr;
    }
    return nullptr;
}

void ResetRendererSortingGroup(Renderer& renderer)
{
    for (int32_t entry = 0; entry < renderer.GetSortingGroupEntryCount(); ++entry)
        renderer.SetSortingGroupID(kNoSortingGroupID, entry);
}

void UpdateRendererSortingGroup(Renderer& renderer)
{
    SortingGroupManager* manager = GetSortingGroupManager();
    const uint32_t id = renderer.GetSortingGroupID();
    // An id that names no group (the group went, or none was ever made)
    // would keep the renderer in a phantom group: it looks again instead.
    if (id != kNoSortingGroupID && manager && manager->HasGroup(id))
    {
        manager->MarkDirty(id);
        return;
    }
    SortingGroup* group = FindSortingGroupInParents(renderer);
    if (!group || !manager)
    {
        ResetRendererSortingGroup(renderer);
        return;
    }
    // The renderer gets no ID here. The group is only queued, and its members are assigned when
    // the manager's next Update reaches it.
    manager->MarkGroupDirty(*group);
}

static StaticInitCleanupEntry gSortingGroupManagerStaticInit(&CreateSortingGroupManager, &DestroySortingGroupManager, 0);
