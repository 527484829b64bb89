/*
 * Keeps the registered renderers in parallel arrays of nodes, bounds and visibility bytes, where a
 * renderer's handle is its index. RefreshRenderer adds, removes or rewrites a renderer's slot
 * according to its state. While the scene is locked, adds and removals are queued, and
 * ApplyPendingAddRemove carries them out later. Culling results arrive through a global callback
 * and set visibility bits, from which renderers are told that they became visible; the
 * end-of-frame pass tells them that they became invisible, ages the bits and then applies the
 * queue.
 */
#include "Runtime/Graphics/RendererScene.h"
#include <algorithm>
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr const char* kRendererSceneFile = "Runtime/Camera/RendererScene";

RuntimeStatic<RendererScene> gRendererScene(kMemRenderer, "Camera", "RendererScene");

void NotifyVisibleAfterCulling(const CullingOutput& output, const RendererCullingList*)
{
    GetRendererScene().NotifyVisible(output.visible, output.listCount);
}

// Locks the scene for the life of the scope.
class PreventAddRemoveScope
{
public:
    // The lock is a counter, so these scopes can be nested; the scene is open again when the
    // outermost one ends.
    explicit PreventAddRemoveScope(RendererScene& scene) : m_Scene(scene) { m_Scene.SetPreventAddRemove(true); }
    ~PreventAddRemoveScope() { m_Scene.SetPreventAddRemove(false); }
    PreventAddRemoveScope(const PreventAddRemoveScope&) = delete;
    PreventAddRemoveScope& operator=(const PreventAddRemoveScope&) = delete;

private:
    RendererScene& m_Scene;
};
} // namespace

RendererScene& GetRendererScene()
{
    return *gRendererScene;
}

RendererScene::RendererScene()
    : m_PendingAdds(kMemDynamicArray), m_PendingRemovals(kMemDynamicArray), m_Nodes(kMemDynamicArray), m_BoundingBoxes(kMemDynamicArray),
      m_Visibility(kMemDynamicArray)
{
    GlobalCallbacks::Get().afterRendererCulling.Register(&NotifyVisibleAfterCulling);
}

RendererScene::~RendererScene()
{
    ClearIntermediateRenderers();
    for (SceneNode& node : m_Nodes)
        node.staticIndex = -1;
    // During an invocation the entry is only cleared; the array compacts afterwards.
    GlobalCallbacks::Get().afterRendererCulling.Unregister(&NotifyVisibleAfterCulling);
}

// While the scene is locked, the renderer is only queued and kInvalidSceneHandle is returned. It
// gets its slot when RefreshPendingAdds asks it to register again.
SceneHandle RendererScene::AddRenderer(BaseRenderer& renderer)
{
    if (m_LockCount == 0)
        return AddRendererInternal(renderer, renderer.GetLayer());

    PendingAdd* entry = nullptr;
    for (size_t i = m_PendingAdds.size(); i-- > 0;)
        if (m_PendingAdds[i].renderer == &renderer)
        {
            entry = &m_PendingAdds[i];
            break;
        }
    // A renderer that is already queued reuses its entry, so it is refreshed once however often it
    // was added.
    if (!entry)
    {
        m_PendingAdds.push_back({&renderer, 1});
        entry = &m_PendingAdds.back();
    }
    entry->renderer = &renderer;
    entry->addBeforeRemovals = 1;
    // Removed and re-added in one locked period: the new slot comes after the removal.
    for (SceneHandle handle : m_PendingRemovals)
        if (m_Nodes[handle].renderer == &renderer)
            entry->addBeforeRemovals = 0;
    return kInvalidSceneHandle;
}

SceneHandle RendererScene::AddRendererInternal(BaseRenderer& renderer, int32_t layer)
{
    SceneNode node;
    node.renderer = &renderer;
    node.layer = layer;
    // The three arrays must grow together, because one handle indexes them all.
    m_Nodes.push_back(node);
    m_BoundingBoxes.push_back(renderer.GetTransformInfo().worldAABB);
    m_Visibility.push_back(0);
    return static_cast<SceneHandle>(m_Nodes.size() - 1);
}

// Returns the renderer that held the slot, or null for a handle out of range. Resetting the handle
// stored in the renderer is left to the caller, as RefreshRenderer does.
BaseRenderer* RendererScene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || static_cast<uint32_t>(handle) >= GetNodeCount())
    {
        SubmitLogEntry(MakeLogEntry("Invalid SceneHandle", kLogModeError, kRendererSceneFile, __LINE__));
        return nullptr;
    }
    BaseRenderer* const renderer = m_Nodes[handle].renderer;
    if (m_LockCount == 0)
    {
        RemoveNow(handle);
        return renderer;
    }
    for (PendingAdd& pending : m_PendingAdds)
        if (pending.renderer && pending.renderer->GetSceneHandle() == handle)
        {
            pending.renderer = nullptr;
            break;
        }
    // The slot stays in place until the queue is applied; the flag makes both visibility passes
    // skip it meanwhile.
    m_Nodes[handle].flags |= kSceneNodeRemovalPendingBit;
    // A handle may be queued only once. With five slots and slot 2 queued twice, the first removal
    // would move slot 4 into slot 2 and the second would then remove that unrelated renderer.
    if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
        m_PendingRemovals.push_back(handle);
    return renderer;
}

// Fills the hole with the last slot instead of shifting the rest. Removing slot 1 of five copies
// slot 4 into slot 1, gives its renderer handle 1 and leaves four slots. The order of slots is
// therefore not kept.
void RendererScene::RemoveNow(SceneHandle handle)
{
    const SceneHandle last = static_cast<SceneHandle>(m_Nodes.size() - 1);
    if (last != handle)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_BoundingBoxes[handle] = m_BoundingBoxes[last];
        m_Visibility[handle] = m_Visibility[last];
        if (m_Nodes[handle].renderer)
            m_Nodes[handle].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_BoundingBoxes.pop_back();
    m_Visibility.pop_back();
}

void RendererScene::CancelPendingAdd(BaseRenderer& renderer)
{
    for (PendingAdd& pending : m_PendingAdds)
        if (pending.renderer == &renderer)
        {
            // The entry is blanked instead of erased, and RefreshPendingAdds skips it.
            pending.renderer = nullptr;
            return;
        }
}

void RendererScene::RefreshPendingAdds(const dynamic_array<PendingAdd>& adds, uint8_t addBeforeRemovals)
{
    for (const PendingAdd& pending : adds)
        if (pending.renderer && pending.addBeforeRemovals == addBeforeRemovals)
            pending.renderer->UpdateRegistration(false);
}

void RendererScene::ApplyPendingAddRemove()
{
    // Taken out first: requests made meanwhile (the scene still locked) wait for the next pass.
    dynamic_array<PendingAdd> adds(kMemDynamicArray);
    adds.swap(m_PendingAdds);
    // Adding appends to the arrays and moves no existing slot, so the handles waiting for removal
    // remain correct.
    RefreshPendingAdds(adds, 1);
    if (!m_PendingRemovals.empty())
    {
        dynamic_array<SceneHandle> removals(kMemDynamicArray);
        removals.swap(m_PendingRemovals);
        // With slots 1 and 4 of five to remove, slot 4 is dropped first and slot 3 then moves into
        // slot 1. In rising order, removing 1 would move slot 4 away and leave handle 4 out of
        // range.
        std::sort(removals.begin(), removals.end());
        // Highest first, so moving the last slot into a hole never moves one still waiting.
        for (size_t i = removals.size(); i-- > 0;)
            RemoveRenderer(removals[i]);
    }
    RefreshPendingAdds(adds, 0);
}

void RendererScene::SetPreventAddRemove(bool lock)
{
    const int32_t delta = lock ? 1 : -1;
    // Reaching zero does not apply the queued requests; that takes a call to
    // ApplyPendingAddRemove.
    m_LockCount += delta;
    m_IntermediateRenderers.AddCullingLock(delta);
}

void RendererScene::RefreshRenderer(BaseRenderer& renderer)
{
    if (!renderer.ShouldBeInRendererScene())
    {
        const SceneHandle handle = renderer.GetSceneHandle();
        if (handle == kInvalidSceneHandle)
        {
            // Without a handle, the renderer may still be waiting in the queue from an add made
            // under lock, and that request has to be dropped.
            CancelPendingAdd(renderer);
            return;
        }
        RemoveRenderer(handle);
        renderer.SetSceneHandle(kInvalidSceneHandle);
        // The renderer is told now because the end-of-frame pass skips slots waiting for removal.
        if (renderer.IsVisibleInScene())
            renderer.BecameInvisible();
        return;
    }
    if (renderer.GetSceneHandle() == kInvalidSceneHandle)
    {
        const SceneHandle handle = AddRenderer(renderer);
        // The add was queued, so there is no slot to write yet.
        if (handle == kInvalidSceneHandle)
            return;
        renderer.SetSceneHandle(handle);
    }
    WriteRendererNode(renderer);
}

void RendererScene::WriteRendererNode(BaseRenderer& renderer)
{
    const SceneHandle handle = renderer.GetSceneHandle();
    if (handle < 0 || static_cast<uint32_t>(handle) >= GetNodeCount())
        return;
    SceneNode& node = m_Nodes[handle];
    const uint32_t extra = renderer.GetSceneNodeExtraFlags() & (kSceneNodeLODGroupMask | kSceneNodeWillRenderObjectBit);
    node.layer = renderer.GetLayer();
    // The flags are rebuilt from the renderer, except for the removal bit, which must survive
    // until the queue is applied.
    node.flags = extra | (node.flags & kSceneNodeRemovalPendingBit) | (renderer.GetShadowCastingMode() << kSceneNodeShadowModeShift);
    node.lodDataIndex = 0;
    node.lodMask = renderer.GetSceneNodeLODMask();
    node.dynamicOccludee = renderer.IsDynamicOccludee() ? 1 : 0;
}

void RendererScene::NotifyVisible(const IndexList* visibleLists, int32_t listCount)
{
    const uint32_t staticCount = GetStaticRendererCount();
    const uint32_t slotCount = GetNodeCount();
    for (int32_t list = 0; list < listCount && list <= kDynamicRendererList; ++list)
    {
        // Indices in the dynamic list count from the first dynamic slot. With 100 static
        // renderers, dynamic index 5 is slot 105.
        const uint32_t offset = list == kStaticRendererList ? 0 : staticCount;
        for (uint32_t i = 0; i < visibleLists[list].size; ++i)
        {
            const uint32_t slot = offset + static_cast<uint32_t>(visibleLists[list].indices[i]);
            if (slot < slotCount)
                m_Visibility[slot] |= kSceneVisibleNow;
        }
    }
    // BecameVisible may lead to adds or removals. The lock queues them, so slotCount and the slot
    // numbers hold for the whole loop.
    const PreventAddRemoveScope lock(*this);
    for (uint32_t slot = 0; slot < slotCount; ++slot)
    {
        // Slots waiting for removal belong to renderers that already left.
        if (m_Visibility[slot] != kSceneVisibleNow || m_Nodes[slot].IsRemovalPending())
            continue;
        m_Nodes[slot].renderer->BecameVisible();
        // The test above compares the whole byte, so this bit stops a second culling in the same
        // frame from notifying the renderer again. A slot that was also visible last frame is
        // skipped in the same way.
        m_Visibility[slot] |= kSceneBecameVisibleSent;
    }
}

void RendererScene::UpdateVisibilityEndOfFrame()
{
    {
        // The inner block ends the lock before ApplyPendingAddRemove. If the scene were still
        // locked, the removals would only be queued again.
        const PreventAddRemoveScope lock(*this);
        for (uint32_t slot = 0; slot < GetNodeCount(); ++slot)
        {
            uint8_t& visibility = m_Visibility[slot];
            // A renderer that left the scene was told when it left.
            if (visibility == kSceneVisibleLastFrame && m_Nodes[slot].renderer && !m_Nodes[slot].IsRemovalPending())
                m_Nodes[slot].renderer->BecameInvisible();
            // The bit for this frame moves into the place of last frame's bit and all others are
            // dropped. A byte holding nothing but last frame's bit thus means seen then and not
            // since, which is the case notified above.
            visibility = static_cast<uint8_t>((visibility & kSceneVisibleNow) << 1);
        }
    }
    ApplyPendingAddRemove();
}

void RendererScene::GetRendererLists(RendererCullingList outLists[3]) const
{
    // The lists refer to the scene's own arrays, static slots first, so they hold only until an
    // add or removal changes those arrays.
    outLists[kStaticRendererList] = {GetBoundingBoxes(), GetSceneNodes(), GetStaticRendererCount()};
    outLists[kDynamicRendererList] = {GetDynamicBoundingBoxes(), GetDynamicSceneNodes(), GetDynamicRendererCount()};
    outLists[kSceneIntermediateRendererList] = {m_IntermediateRenderers.GetBounds(), m_IntermediateRenderers.GetNodes(),
                                                m_IntermediateRenderers.GetCount()};
}

void UpdateRendererSceneVisibilityEndOfFrame()
{
    GetRendererScene().UpdateVisibilityEndOfFrame();
}

void ClearRendererSceneIntermediateRenderers()
{
    GetRendererScene().ClearIntermediateRenderers();
}

void SendOnWillRenderObject(BaseRenderer* const* renderers, uint32_t count)
{
    RendererScene& scene = GetRendererScene();
    // Message handlers can run code that adds or removes renderers; under the lock such requests
    // wait in the queue.
    const PreventAddRemoveScope lock(scene);
    for (uint32_t i = 0; i < count; ++i)
        renderers[i]->SendMessageToGameObject(kOnWillRenderObject);
}
