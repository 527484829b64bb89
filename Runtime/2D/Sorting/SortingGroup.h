#pragma once
// What the sorting-group manager needs of a sorting group: a behaviour that
// makes every renderer below its game object sort as one unit. No concrete
// group component is registered in the player; one that is must fill these
// members, take an index from the manager's list and override Update, which
// the manager calls for a dirty group to reassign its members.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Graphics/BaseRenderer.h"

class SortingGroup;

// A group's entry in the manager's list of dirty groups.
struct SortingGroupListNode
{
    SortingGroupListNode* next = nullptr;
    SortingGroupListNode* previous = nullptr;
    SortingGroup* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

class SortingGroup : public Behaviour
{
public:
    SortingGroup(MemLabelId label, ObjectCreationMode mode);
    ~SortingGroup() override;

    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    void SetSortingLayerValue(int16_t value) { m_SortingLayerValue = value; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order) { m_SortingOrder = order; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty(bool dirty) { m_Dirty = dirty; }
    // The group this one is nested in; kNoSortingGroupID at the top level.
    uint32_t GetParentGroupID() const { return m_ParentGroupID; }
    void SetParentGroupID(uint32_t id) { m_ParentGroupID = id & kNoSortingGroupID; }
    // Its id in the manager's list; kNoSortingGroupID while not registered.
    uint32_t GetIndex() const { return m_Index; }
    void SetIndex(uint32_t index) { m_Index = index; }
    bool IsRegistered() const { return m_Index != kNoSortingGroupID; }
    // Enabled, added to its managers and registered.
    bool IsActiveGroup() const { return GetEnabled() && IsAddedToManager() && IsRegistered(); }

    SortingGroupListNode& GetDirtyListNode() { return m_DirtyNode; }

private:
    int16_t m_SortingLayerValue = 0;
    int16_t m_SortingOrder = 0;
    bool m_Dirty = false;
    uint32_t m_ParentGroupID = kNoSortingGroupID;
    uint32_t m_Index = kNoSortingGroupID;
    SortingGroupListNode m_DirtyNode;
};
