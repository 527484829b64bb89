/*
 * Keeps one ordered list of canvases and, per canvas, a set of renderers with unsynchronised
 * changes, and ties both to the frame. Creating the manager stores it in a global pointer and
 * installs plain function hooks in the player loop and the global callbacks; each hook forwards to
 * the manager through that pointer. Within a frame, the scripts are notified before the canvases
 * update their batches. Destroying the manager takes the hooks out before the object is freed.
 */
#include "Modules/UI/CanvasManager.h"
#include <algorithm>
#include <new>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"

namespace UI
{
namespace
{
const char kCanvasManagerSourceFile[] = "Modules/UI/CanvasManager";
CanvasManager* gCanvasManager = nullptr;
CanvasScriptsNotifier gWillRenderCanvasesNotifier = nullptr;

// The nearest canvas, from this one up, that overrides sorting or has no parent.
Canvas* SortingRootOf(Canvas* canvas)
{
    // A canvas that overrides sorting ends the walk at itself, so a nested canvas without an
    // override takes the sorting order of the nearest ancestor that has one, or else of the
    // topmost canvas.
    while (canvas->GetParentCanvas() && !canvas->GetOverrideSorting())
        canvas = canvas->GetParentCanvas();
    return canvas;
}

// Compares by render mode first, then by a key that depends on the mode, then by instance ID.
// Canvases that are neither camera nor overlay canvases go straight from mode to ID.
bool DrawsBefore(Canvas* a, Canvas* b)
{
    const int32_t modeA = a->GetRenderMode();
    const int32_t modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    // The farther canvas comes first, so nearer ones draw over it: plane distance 100 sorts before
    // 50.
    if (modeA == kCanvasScreenSpaceCamera && a->GetRootCanvas()->GetPlaneDistance() != b->GetRootCanvas()->GetPlaneDistance())
        return a->GetRootCanvas()->GetPlaneDistance() > b->GetRootCanvas()->GetPlaneDistance();
    if (modeA == kCanvasScreenSpaceOverlay)
    {
        const int32_t orderA = SortingRootOf(a)->GetSortingOrder();
        const int32_t orderB = SortingRootOf(b)->GetSortingOrder();
        if (orderA != orderB)
            return orderA < orderB;
    }
    // std::sort does not keep equal elements in their old order, so the ID settles ties the same
    // way on each sort.
    return a->GetInstanceID() < b->GetInstanceID();
}

// Both systems get the same hook, so the rect transforms are updated at two points of the loop.
const char* const kCanvasRectTransformSystems[] = {"EarlyUpdate/UpdateCanvasRectTransform", "PostLateUpdate/UpdateCanvasRectTransform"};

void UpdateCanvasRectTransformsHook()
{
    if (gCanvasManager)
        gCanvasManager->UpdateCanvasRectTransforms();
}

void UpdateScreenSpaceCameraCanvasesHook()
{
    if (gCanvasManager)
        gCanvasManager->UpdateScreenSpaceCameraCanvases();
}

void WillRenderCanvasesHook()
{
    if (gCanvasManager)
        gCanvasManager->WillRenderCanvases();
}

void EmitForTargetTextureCamerasHook()
{
    if (gCanvasManager)
        gCanvasManager->EmitGeometryForCameras(kEmitForTargetTextureCameras, -1);
}

void EmitForScreenCamerasHook()
{
    if (gCanvasManager)
        gCanvasManager->EmitGeometryForCameras(kEmitForScreenCameras, -1);
}

void EmitForStandaloneCameraHook(Camera& camera)
{
    if (gCanvasManager)
        gCanvasManager->EmitGeometryForCamera(camera);
}

// Each loaded scene may bring overlay canvases that deserve the warning again.
void ClearOverlayInVRWarningHook(RuntimeScene*, AwakeFromLoadQueue&, int32_t)
{
    if (gCanvasManager)
        gCanvasManager->ClearOverlayInVRWarning();
}

void RenderOverlaysHook(int32_t display)
{
    if (gCanvasManager)
        gCanvasManager->RenderOverlays(display);
}

void InstallCanvasFrameHooks()
{
    PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    hooks.emitGeometryFirst = &EmitForTargetTextureCamerasHook;
    hooks.emitGeometry = &EmitForScreenCamerasHook;
    // The slot names and the manager's methods don't line up: this slot aligns the camera
    // canvases, and the late one notifies the scripts and updates the batches.
    hooks.willRenderCanvases = &UpdateScreenSpaceCameraCanvasesHook;
    hooks.willRenderCanvasesLate = &WillRenderCanvasesHook;
    hooks.perDisplay = &RenderOverlaysHook;
    for (const char* system : kCanvasRectTransformSystems)
        RegisterPlayerLoopSystem(system, &UpdateCanvasRectTransformsHook);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.standaloneCameraRender.Register(&EmitForStandaloneCameraHook);
    callbacks.sceneLoadedAfterAwake.Register(&ClearOverlayInVRWarningHook);
}

// Only the hooks still pointing here: another owner may have taken a slot since.
void RemoveCanvasFrameHooks()
{
    PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    if (hooks.emitGeometryFirst == &EmitForTargetTextureCamerasHook)
        hooks.emitGeometryFirst = nullptr;
    if (hooks.emitGeometry == &EmitForScreenCamerasHook)
        hooks.emitGeometry = nullptr;
    if (hooks.willRenderCanvases == &UpdateScreenSpaceCameraCanvasesHook)
        hooks.willRenderCanvases = nullptr;
    if (hooks.willRenderCanvasesLate == &WillRenderCanvasesHook)
        hooks.willRenderCanvasesLate = nullptr;
    if (hooks.perDisplay == &RenderOverlaysHook)
        hooks.perDisplay = nullptr;
    for (const char* system : kCanvasRectTransformSystems)
    {
        // A slot that now holds another function is left as it is.
        if (FindPlayerLoopSystem(system) == &UpdateCanvasRectTransformsHook)
            RegisterPlayerLoopSystem(system, nullptr);
    }
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.standaloneCameraRender.Unregister(&EmitForStandaloneCameraHook);
    callbacks.sceneLoadedAfterAwake.Unregister(&ClearOverlayInVRWarningHook);
}
} // namespace

CanvasManager::CanvasManager() : m_Canvases(kMemRenderer) {}

CanvasManager::~CanvasManager() = default;

void CanvasManager::AddCanvas(Canvas* canvas)
{
    // A canvas is listed once at most, which is why removing the first occurrence is enough.
    if (std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end())
        return;
    if (canvas->GetRenderMode() == kCanvasScreenSpaceOverlay)
    {
        const int32_t order = SortingRootOf(canvas)->GetSortingOrder();
        for (uint64_t i = 0; i < m_Canvases.size(); ++i)
        {
            // Only a strictly greater order stops the scan, so equals keep their order of arrival:
            // with 0, 5, 10 listed, another 5 goes between 5 and 10. The render mode of the listed
            // canvases is not looked at here; SortCanvases groups by mode.
            if (SortingRootOf(m_Canvases[i])->GetSortingOrder() > order)
            {
                m_Canvases.insert(m_Canvases.begin() + i, canvas);
                return;
            }
        }
    }
    m_Canvases.push_back(canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (found != m_Canvases.end())
        m_Canvases.erase(found);
    // Done even for a canvas that was not listed, since the map is keyed by the bare pointer and
    // would otherwise keep an entry for it.
    RemoveCanvasEntry(canvas);
}

int32_t CanvasManager::IndexOfCanvas(const Canvas* canvas) const
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    return static_cast<int32_t>(found - m_Canvases.begin());
}

void CanvasManager::SortCanvases()
{
    std::sort(m_Canvases.begin(), m_Canvases.end(), &DrawsBefore);
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (!canvas || !canvas->GetGameObjectPtr() || !canvas->GetGameObject().IsActive())
        return;
    // The first renderer creates the canvas's entry; queuing the same renderer again changes
    // nothing.
    m_DirtyRenderers[canvas].insert(renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    auto found = m_DirtyRenderers.find(canvas);
    // An emptied set stays in the map until RemoveCanvasEntry drops it.
    if (found != m_DirtyRenderers.end())
        found->second.erase(renderer);
}

void CanvasManager::RemoveCanvasEntry(Canvas* canvas)
{
    m_DirtyRenderers.erase(canvas);
}

bool CanvasManager::IsRendererDirty(Canvas* canvas, CanvasRenderer* renderer) const
{
    auto found = m_DirtyRenderers.find(canvas);
    return found != m_DirtyRenderers.end() && found->second.count(renderer) != 0;
}

void CanvasManager::SyncDirtyRenderers(Canvas* canvas)
{
    auto found = m_DirtyRenderers.find(canvas);
    if (found == m_DirtyRenderers.end())
        return;
    // Taken out first: a renderer's sync may queue or drop renderers of this canvas.
    std::set<CanvasRenderer*> renderers;
    // The map's set is empty from here on, so a renderer queued during the loop waits for the next
    // call.
    renderers.swap(found->second);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncDirtyElements();
}

void CanvasManager::UpdateCanvasRectTransforms()
{
    for (uint64_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateCanvasRectTransform(false);
}

void CanvasManager::UpdateScreenSpaceCameraCanvases()
{
    for (uint64_t i = 0; i < m_Canvases.size(); ++i)
    {
        if (m_Canvases[i]->GetRenderMode() == kCanvasScreenSpaceCamera)
            m_Canvases[i]->AlignWithCamera();
    }
}

void CanvasManager::WillRenderCanvases()
{
    // The scripts run first so that what they change can still enter the batches updated below.
    if (gWillRenderCanvasesNotifier)
        gWillRenderCanvasesNotifier();
    for (uint64_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateBatches(false);
}

void SetWillRenderCanvasesNotifier(CanvasScriptsNotifier notifier)
{
    gWillRenderCanvasesNotifier = notifier;
}

CanvasScriptsNotifier GetWillRenderCanvasesNotifier()
{
    return gWillRenderCanvasesNotifier;
}

CanvasManager* GetCanvasManagerPtr()
{
    return gCanvasManager;
}

CanvasManager& GetCanvasManager()
{
    // Creates the manager on first use, unlike GetCanvasManagerPtr, which may return null.
    if (!gCanvasManager)
        CreateCanvasManager();
    return *gCanvasManager;
}

void CreateCanvasManager()
{
    // A second call must not get past this point, or the callbacks would be registered again.
    if (gCanvasManager)
        return;
    // Raw memory and placement new are matched in DestroyCanvasManager by an explicit destructor
    // call and FreeMemory with the same label.
    void* memory = AllocateMemory(sizeof(CanvasManager), 16, kMemRenderer, 0, kCanvasManagerSourceFile, __LINE__);
    gCanvasManager = new (memory) CanvasManager();
    InstallCanvasFrameHooks();
}

void DestroyCanvasManager()
{
    if (!gCanvasManager)
        return;
    RemoveCanvasFrameHooks();
    gCanvasManager->~CanvasManager();
    FreeMemory(gCanvasManager, kMemRenderer);
    // Cleared so that hooks and callers see null, and a later CreateCanvasManager can start
    // afresh.
    gCanvasManager = nullptr;
}
} // namespace UI
