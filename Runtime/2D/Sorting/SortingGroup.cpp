#include "Runtime/2D/Sorting/SortingGroup.h"
#include "Runtime/2D/Sorting/SortingGroupManager.h"

SortingGroup::SortingGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_DirtyNode.owner = this;
}

SortingGroup::~SortingGroup()
{
    // A group destroyed while queued must not leave the manager's list pointing at it.
    SortingGroupManager::UnlinkDirty(*this);
}
