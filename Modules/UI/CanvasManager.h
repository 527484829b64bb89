#pragma once
// The one object that knows every listed canvas (root canvases and nested canvases that override
// sorting) in drawing order, and per canvas the renderers whose data changed since the canvas last
// synchronised them.
#include <cstdint>
#include <map>
#include <set>
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

// Which cameras EmitGeometryForCameras hands the canvases to.
enum CanvasEmitSelector : int32_t
{
    kEmitForScreenCameras = 1,
    kEmitForTargetTextureCameras = 2,
};

class CanvasManager
{
public:
    CanvasManager();
    virtual ~CanvasManager();
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;

    // An overlay canvas goes before the first listed canvas with a greater sorting order; others are appended.
    void AddCanvas(Canvas* canvas);
    // Removes the first occurrence and the canvas's dirty renderers.
    void RemoveCanvas(Canvas* canvas);
    // The canvas's position, or the list's length when it is not listed.
    int32_t IndexOfCanvas(const Canvas* canvas) const;
    void SortCanvases();
    const dynamic_array<Canvas*>& GetCanvases() const { return m_Canvases; }

    // Queued only while the canvas's game object is active.
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveCanvasEntry(Canvas* canvas);
    bool IsRendererDirty(Canvas* canvas, CanvasRenderer* renderer) const;
    // Every queued renderer of the canvas writes its changes into its elements; the set is emptied.
    void SyncDirtyRenderers(Canvas* canvas);

    // The frame's steps, in the order the player loop calls them.
    void UpdateCanvasRectTransforms();
    void UpdateScreenSpaceCameraCanvases();
    // Notifies the scripts, then updates every listed canvas's batches, in list order.
    void WillRenderCanvases();
    // The screen-camera and world canvases become draw requests of the render manager's cameras
    // (display -1: all): a world canvas for every camera, a screen-camera canvas for its own.
    void EmitGeometryForCameras(int32_t selector, int32_t display);
    // The same for one camera rendered outside the camera loop, forced (its enabled state is not
    // checked).
    void EmitGeometryForCamera(Camera& camera);
    // Called with (camera, camera) once a camera has the canvases' draw requests.
    CallbackArray<Camera&, Camera&>& GetGeometryEmittedCallbacks() { return m_GeometryEmitted; }
    // Draws the screen-overlay canvases of the display, after its cameras.
    void RenderOverlays(int32_t display);
    // The next overlay canvas drawn while VR is active warns again.
    void ClearOverlayInVRWarning() { m_OverlayInVRWarned = false; }

private:
    void SetUpOverlayDrawing(int32_t display);
    void WarnOverlayInVR(Canvas& canvas);

    dynamic_array<Canvas*> m_Canvases;
    std::map<Canvas*, std::set<CanvasRenderer*>> m_DirtyRenderers;
    CallbackArray<Camera&, Camera&> m_GeometryEmitted;
    bool m_OverlayInVRWarned = false;
};

// Tells the scripts that the canvases are about to render. The managed side is reached through the
// generated class tables, which sit above this module: their layer installs the sender at start-up.
// Without one the step only updates the canvases.
using CanvasScriptsNotifier = void (*)();
void SetWillRenderCanvasesNotifier(CanvasScriptsNotifier notifier);
CanvasScriptsNotifier GetWillRenderCanvasesNotifier();

// Null before the canvas class starts up and after it shuts down.
CanvasManager* GetCanvasManagerPtr();
CanvasManager& GetCanvasManager();
void CreateCanvasManager();
void DestroyCanvasManager();
} // namespace UI
