#pragma once
// A list of one-frame draw requests with the scene-node and bounds arrays that
// culling walks as one renderer list. The list owns its renderers: shrinking
// it, or destroying it, destroys those past the new end. While its lock count
// is non-zero the list is being culled or drawn and refuses additions. Main
// thread only.
#include <cstdint>
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class IntermediateRenderer;

class IntermediateRenderers
{
public:
    IntermediateRenderers() : m_SceneNodes(kMemDynamicArray), m_BoundingBoxes(kMemDynamicArray) {}
    ~IntermediateRenderers() { Resize(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    uint32_t GetCount() const { return static_cast<uint32_t>(m_SceneNodes.size()); }
    const SceneNode* GetNodes() const { return m_SceneNodes.data(); }
    const AABB* GetBounds() const { return m_BoundingBoxes.data(); }

    // Takes the renderer. Appends its node (renderer, layer, shadow-casting
    // mode) and world bounds; while locked logs an error and destroys it
    // instead. True when added.
    bool AddRenderer(IntermediateRenderer* renderer);
    // Destroys every renderer from index count on and shortens both arrays;
    // a count at or past the end changes nothing.
    void Resize(uint32_t count);

    int32_t GetCullingLockCount() const { return m_CullingLockCount; }
    void AddCullingLock(int32_t delta) { m_CullingLockCount += delta; }

private:
    dynamic_array<SceneNode> m_SceneNodes;
    dynamic_array<AABB> m_BoundingBoxes;
    int32_t m_CullingLockCount = 0;
};
