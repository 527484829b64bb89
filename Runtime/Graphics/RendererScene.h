#pragma once
// The one registry of every renderer that can be drawn: parallel arrays of
// scene nodes, world bounds and visibility bytes that culling streams through,
// plus the scene-wide intermediate renderers. While script callbacks run
// inside culling and rendering the scene is locked: additions and removals
// are queued and applied at fixed points of the camera loop. Main thread only.
#include <cstdint>
#include "Runtime/Graphics/IntermediateRenderers.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
struct CullingOutput;
struct IndexList;
struct RendererCullingList;

// Visibility byte of a slot.
constexpr uint8_t kSceneVisibleNow = 1u << 0;
constexpr uint8_t kSceneVisibleLastFrame = 1u << 1;
constexpr uint8_t kSceneBecameVisibleSent = 1u << 2;

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The new slot, or -1 while locked (the request is queued).
    SceneHandle AddRenderer(BaseRenderer& renderer);
    SceneHandle AddRendererInternal(BaseRenderer& renderer, int32_t layer);
    // The renderer that held the slot (removal deferred while locked); null,
    // with "Invalid SceneHandle" logged, for a handle out of range. The caller
    // sets the renderer's own handle to -1.
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    // Empties the first queued addition of the renderer.
    void CancelPendingAdd(BaseRenderer& renderer);
    void ApplyPendingAddRemove();
    // Nests; also locks the intermediate renderers.
    void SetPreventAddRemove(bool lock);
    bool IsAddRemovePrevented() const { return m_LockCount != 0; }

    // The registration of renderers without one of their own (BaseRenderer's
    // default): adds an enabled renderer without a slot, removes one that no
    // longer belongs, then rewrites its node.
    void RefreshRenderer(BaseRenderer& renderer);
    // Copies the renderer's layer, shadow mode, occludee flag and extra node bits into its node.
    void WriteRendererNode(BaseRenderer& renderer);

    // Culling finished: marks the visible slots and sends BecameVisible once per appearance.
    void NotifyVisible(const IndexList* visibleLists, int32_t listCount);
    // After the frame's cameras: BecameInvisible for slots seen last frame only, then applies queued work.
    void UpdateVisibilityEndOfFrame();

    // No occlusion-culling data exists, so every slot is dynamic.
    uint32_t GetStaticRendererCount() const { return 0; }
    uint32_t GetDynamicRendererCount() const { return GetNodeCount() - GetStaticRendererCount(); }
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_Nodes.size()); }
    const SceneNode* GetSceneNodes() const { return m_Nodes.data(); }
    const AABB* GetBoundingBoxes() const { return m_BoundingBoxes.data(); }
    const SceneNode* GetDynamicSceneNodes() const { return m_Nodes.data() + GetStaticRendererCount(); }
    const AABB* GetDynamicBoundingBoxes() const { return m_BoundingBoxes.data() + GetStaticRendererCount(); }
    // Lists 0 (static), 1 (dynamic) and 2 (scene intermediate renderers) of a culling pass.
    void GetRendererLists(RendererCullingList outLists[3]) const;

    SceneNode& GetNode(SceneHandle handle) { return m_Nodes[handle]; }
    AABB& GetBoundingBox(SceneHandle handle) { return m_BoundingBoxes[handle]; }
    uint8_t GetVisibility(SceneHandle handle) const { return m_Visibility[handle]; }
    uint32_t GetVisibilityCount() const { return static_cast<uint32_t>(m_Visibility.size()); }
    uint32_t GetBoundingBoxCount() const { return static_cast<uint32_t>(m_BoundingBoxes.size()); }
    uint32_t GetPendingAddCount() const { return static_cast<uint32_t>(m_PendingAdds.size()); }
    uint32_t GetPendingRemovalCount() const { return static_cast<uint32_t>(m_PendingRemovals.size()); }

    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Resize(0); }

private:
    struct PendingAdd
    {
        BaseRenderer* renderer;
        uint8_t addBeforeRemovals;
    };

    void RemoveNow(SceneHandle handle);
    void RefreshPendingAdds(const dynamic_array<PendingAdd>& adds, uint8_t addBeforeRemovals);

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<PendingAdd> m_PendingAdds;
    dynamic_array<SceneHandle> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_BoundingBoxes;
    dynamic_array<uint8_t> m_Visibility;
    int32_t m_LockCount = 0;
};

RendererScene& GetRendererScene();

// Sends "OnWillRenderObject" to the game objects of the renderers, with the scene locked.
void SendOnWillRenderObject(BaseRenderer* const* renderers, uint32_t count);

// The player-loop steps of the global scene.
void UpdateRendererSceneVisibilityEndOfFrame();
void ClearRendererSceneIntermediateRenderers();
