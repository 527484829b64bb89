// One transform taking another's place: merging duplicates found when a game
// object loads, and replacing a game object's transform component.
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformMath.h"

// Passes absorbed's place in the tree (father's entry, scene root, children) to this transform,
// and its local values too when takeValues is set. Merging a transform with itself does nothing.
void Transform::MergeFrom(Transform& absorbed, bool takeValues)
{
    if (&absorbed == this)
        return;
    if (absorbed.m_Hierarchy)
        absorbed.SyncFromHierarchy();
    if (Transform* father = absorbed.m_Father)
    {
        bool replaced = false;
        // The first entry for absorbed becomes this transform if it has no father yet, so sibling
        // order holds: [A, absorbed, B] turns into [A, this, B]. If it already has a father, the
        // entry is erased instead, giving [A, B]. Duplicate entries are erased too.
        for (uint64_t i = 0; i < father->m_Children.size(); ++i)
        {
            if (father->m_Children[i] != &absorbed)
                continue;
            if (!m_Father && !replaced)
            {
                father->m_Children[i] = this;
                replaced = true;
                continue;
            }
            father->m_Children.erase(father->m_Children.begin() + i);
            // Erasing moves the next entry into index i, so that index must be looked at again. At
            // 0 the unsigned index wraps, and ++i brings it back to 0.
            --i;
        }
        if (replaced)
            m_Father = father;
        absorbed.m_Father = nullptr;
    }
    if (absorbed.m_SceneRootNode.IsLinked())
    {
        RuntimeScene* scene = absorbed.m_SceneRootNode.scene;
        absorbed.LeaveScene();
        if (!m_Father)
            SetSceneRoot(scene);
    }
    for (Transform* child : absorbed.m_Children)
    {
        // This transform may itself be a child of absorbed; adopting it would make it its own
        // father.
        if (!child || child == this)
            continue;
        child->m_Father = this;
        m_Children.push_back(child);
    }
    absorbed.m_Children.clear();
    if (!takeValues)
        return;
    SetSerializedValues(absorbed.m_LocalPosition, absorbed.m_LocalRotation, absorbed.m_LocalScale);
    if (Is<RectTransform>() && !absorbed.Is<RectTransform>())
        static_cast<RectTransform*>(this)->TakeReplacedPosition(absorbed.m_LocalPosition);
}

void Transform::TakeOverFrom(Transform& old)
{
    // Kept in locals because old.m_Hierarchy is cleared before the slot is rewritten.
    TransformHierarchy* block = old.m_Hierarchy;
    const uint32_t slot = old.m_Slot;
    // A replacement used before it took over owns a block holding only itself:
    // it moves into old's slot, so that block would be lost.
    if (m_Hierarchy && m_Hierarchy != block && m_Hierarchy->deepChildCount[0] == 1)
    {
        TransformHierarchy* own = m_Hierarchy;
        m_Hierarchy = nullptr;
        TransformHierarchy::Destroy(own);
    }
    MergeFrom(old, true);
    if (!block)
        return;
    // Waits for jobs still using the block before its entries change.
    SyncFence(block->fence);
    old.m_Hierarchy = nullptr;
    block->transforms[slot] = this;
    SetHierarchyAccess(block, slot);
    // The children keep their slots; only the parent entry changed its owner.
    GetTransformChangeDispatch().RecomputeTypeInterest(*block, slot);
    GetTransformHierarchyChangeDispatch().RecomputeTypeInterest(*block, slot);
    GetTransformHierarchyChangeDispatch().DispatchSingle(*block, static_cast<int32_t>(slot), kHierarchyChangeTransformReplaced);
    const uint64_t all = block->selfChangeSystems | block->translationSystems | block->rotationSystems | block->scaleSystems;
    // With selfChangeSystems 1, translationSystems 3 and the other two 0, all is 3 and the second
    // mask 2: a system listed in both is dropped from it.
    MarkSubtree(*block, static_cast<int32_t>(slot), all, all & ~block->selfChangeSystems);
    GetTransformChangeDispatch().QueueHierarchy(*block);
}
