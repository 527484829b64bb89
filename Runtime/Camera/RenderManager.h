#pragma once
// The render manager: every enabled camera in draw order, in two lists
// (on-screen cameras and cameras with a target texture), the frame's camera
// loops over them, the current camera, and the behaviours that draw in
// OnRenderObject (the scripting layer names the call made for each member).
// Cameras are held by instance id, so a destroyed camera is skipped. List
// changes made while a loop renders are applied when it ends. The graphics
// settings class starts the manager with empty lists at start-up and
// empties it at clean-up, creating and destroying the halo and flare
// managers with it.
#include <cstdint>
#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class Behaviour;
class Camera;
class CameraStackRenderingState;

class RenderManager
{
public:
    using RenderObjectCall = void (*)(Behaviour& behaviour);
    using CameraIDList = dynamic_array<int32_t>;

    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // Unlinks the node if linked, then appends it.
    void AddOnRenderObject(BehaviourListNode& node);
    static void RemoveOnRenderObject(BehaviourListNode& node) { node.RemoveFromList(); }
    // Unlinks every member.
    void Clear();
    bool HasOnRenderObjects() const { return m_RenderObjects.m_Next != &m_RenderObjects; }

    // Process-wide: the scripting class installs it before or after the manager exists.
    static void SetRenderObjectCall(RenderObjectCall call);
    // Calls every member in list order; members may leave (themselves or
    // others) during the pass, and the list keeps its order afterwards.
    void InvokeOnRenderObject();

    // The per-frame loops: cameras with a target texture, then those of a display.
    void RenderOffscreenCameras();
    void RenderCameras(int32_t displayIndex);
    bool IsRenderingCameras() const { return m_RenderingCameras; }

    // Sorted by depth after the cameras of equal depth already there; a camera is listed once.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    const CameraIDList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraIDList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    // Every camera without an explicit aspect takes it from its pixel viewport.
    void UpdateAllCameraAspects();
    // Whether an enabled listed camera renders motion vectors; rolling keeps
    // the current world-to-clip matrices as the previous ones.
    bool AnyCameraNeedsMotionVectors() const;
    void RollPreviousWorldToClip();

    // The camera culled or rendered now (null when none or destroyed), and its stack state.
    void SetCurrentCamera(Camera* camera, CameraStackRenderingState* state = nullptr);
    Camera* GetCurrentCamera() const;
    CameraStackRenderingState* GetCurrentCameraState() const { return m_CurrentCameraState; }
    // The eye a stereo device renders now: the current stack's eye-aware targets follow it.
    void SetCurrentEye(int32_t eye);

    // The on-screen then the off-screen cameras; null for one that does not resolve.
    uint64_t GetAllCamerasCount() const { return m_OnscreenCameras.size() + m_OffscreenCameras.size(); }
    uint64_t GetAllCameras(Camera** out, uint64_t capacity) const;

    // Empties the camera lists and forgets the current camera (tests).
    void ClearCameras();

private:
    void AddCameraNow(Camera& camera);
    void RemoveCameraNow(int32_t id);
    void ApplyPendingChanges();
    void RenderCameraList(const CameraIDList& cameras, bool onscreen, int32_t displayIndex);

    BehaviourListNode m_RenderObjects; // sentinel
    CameraIDList m_OnscreenCameras{kMemRenderer};
    CameraIDList m_OffscreenCameras{kMemRenderer};
    CameraIDList m_PendingAdditions{kMemRenderer};
    CameraIDList m_PendingRemovals{kMemRenderer};
    int32_t m_CurrentCameraID = 0;
    CameraStackRenderingState* m_CurrentCameraState = nullptr;
    bool m_RenderingCameras = false;
};

RenderManager& GetRenderManager();
// Start the render manager with empty lists, then create the halo and flare
// managers; clean-up destroys the flare and halo managers and empties the
// render manager, in that order.
void InitializeRenderManager();
void CleanupRenderManager();
// Empties the lists and forgets the call (tests).
void ResetRenderManagerForTests();
