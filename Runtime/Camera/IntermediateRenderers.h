#pragma once
// A list of one-frame draw requests with the scene-node and bounds arrays that
// culling walks as one renderer list. While its lock count is non-zero the
// list is being culled or drawn and takes no additions.
#include <cstdint>
#include "Runtime/Camera/RendererSceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class IntermediateRenderers
{
public:
    IntermediateRenderers() : m_SceneNodes(kMemDynamicArray), m_BoundingBoxes(kMemDynamicArray) {}

    uint32_t GetCount() const { return static_cast<uint32_t>(m_SceneNodes.size()); }
    const SceneNode* GetSceneNodes() const { return m_SceneNodes.data(); }
    const AABB* GetBoundingBoxes() const { return m_BoundingBoxes.data(); }
    void Add(const SceneNode& node, const AABB& bounds)
    {
        m_SceneNodes.push_back(node);
        m_BoundingBoxes.push_back(bounds);
    }
    // Only shrinking drops entries.
    void Resize(uint32_t count)
    {
        if (count < GetCount())
        {
            m_SceneNodes.resize(count);
            m_BoundingBoxes.resize(count);
        }
    }

    int32_t GetCullingLockCount() const { return m_CullingLockCount; }
    void AddCullingLock(int32_t delta) { m_CullingLockCount += delta; }

private:
    dynamic_array<SceneNode> m_SceneNodes;
    dynamic_array<AABB> m_BoundingBoxes;
    int32_t m_CullingLockCount = 0;
};
