#pragma once
// The render manager: the list of behaviours that draw in OnRenderObject
// (the scripting layer names the call made for each member while rendering)
// and the frame's camera passes. This build has no cameras: the passes are
// counted, and no camera renders motion vectors.
#include <cstdint>
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class Behaviour;
class Camera;

class RenderManager
{
public:
    using RenderObjectCall = void (*)(Behaviour& behaviour);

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

    void SetRenderObjectCall(RenderObjectCall call) { m_Call = call; }
    // Calls every member in list order; members may leave (themselves too) during the pass.
    void CallOnRenderObjects();

    // Every camera of the frame; the cameras of one display.
    void RenderCameras() { ++m_CameraPasses; }
    void RenderCamerasForDisplay(int32_t) { ++m_DisplayPasses; }
    uint32_t GetCameraPassCount() const { return m_CameraPasses; }
    uint32_t GetDisplayPassCount() const { return m_DisplayPasses; }
    // Whether an enabled camera renders motion vectors (depth-texture mode bit 4).
    bool HasMotionVectorCameras() const { return false; }

    // The cameras the render manager holds; a camera is added once.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    const dynamic_array<Camera*>& GetCameras() const { return m_Cameras; }
    // Every camera without an explicit aspect takes it from its pixel viewport.
    void UpdateAllCameras();
    // The camera rendering now (null when none or destroyed).
    void SetCurrentCamera(Camera* camera);
    Camera* GetCurrentCamera() const;

private:
    BehaviourListNode m_RenderObjects; // sentinel
    RenderObjectCall m_Call = nullptr;
    dynamic_array<Camera*> m_Cameras{kMemRenderer};
    int32_t m_CurrentCameraID = 0;
    uint32_t m_CameraPasses = 0;
    uint32_t m_DisplayPasses = 0;
};

RenderManager& GetRenderManager();
// Empties the list and forgets the call (tests).
void ResetRenderManagerForTests();
