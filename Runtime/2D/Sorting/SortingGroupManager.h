#pragma once
// The registry of active sorting groups: an indexed list (a group's index is
// its id), the groups whose membership or order changed this frame, and one
// record per top-level group with its position and packed sorting key, which
// culling copies into each camera's scene snapshot. Main thread only.
#include <cstdint>
#include "Runtime/2D/Sorting/SortingGroup.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;

struct SortingGroupRecord
{
    Vector3f position;
    Vector3f scale;
    uint32_t sortingKey;
};

class SortingGroupManager
{
public:
    SortingGroupManager();
    ~SortingGroupManager();
    SortingGroupManager(const SortingGroupManager&) = delete;
    SortingGroupManager& operator=(const SortingGroupManager&) = delete;

    // The per-frame update: the dirty groups (newest first) update their
    // members, then the records of the top-level groups are rewritten.
    // Nothing at all while no group is registered.
    void Update();
    // Sets the group's dirty flag and queues it when registered; nothing for
    // kNoSortingGroupID or an index past the end.
    void MarkDirty(uint32_t index);
    // Sets the dirty flag and makes the group the newest dirty entry when registered.
    void MarkGroupDirty(SortingGroup& group);
    // An entry of the list holds a group at the index.
    bool HasGroup(uint32_t index) const { return index < m_Groups.size() && m_Groups[index]; }
    void CopyGroupRecords(dynamic_array<SortingGroupRecord>& destination) const;

    // The groups list; a group registers by appending itself and taking the index.
    dynamic_array<SortingGroup*>& GetGroups() { return m_Groups; }
    const dynamic_array<SortingGroupRecord>& GetRecords() const { return m_Records; }
    // Unlinks a group from the dirty list (a group leaving, or done updating).
    static void UnlinkDirty(SortingGroup& group);

private:
    void LinkAsNewest(SortingGroup& group);

    dynamic_array<SortingGroup*> m_Groups;
    dynamic_array<SortingGroupRecord> m_Records;
    // Circular list head: next is the oldest entry, previous the newest.
    SortingGroupListNode m_DirtyHead;
};

// Null before start-up and after shutdown.
SortingGroupManager* GetSortingGroupManager();

// The renderer-key packing of a layer value and an order.
uint32_t MakeSortingGroupKey(int16_t layerValue, int16_t order);

// The nearest active group on the renderer's game object or above it: a
// group that is disabled, not added or not registered passes the search on
// to its game object's parent. Null without one.
SortingGroup* FindSortingGroupInParents(const Renderer& renderer);
// A member renderer marks its group dirty; a renderer in no group looks for
// one and queues it, or leaves every sorting entry at none.
void UpdateRendererSortingGroup(Renderer& renderer);
void ResetRendererSortingGroup(Renderer& renderer);
