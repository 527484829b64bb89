#include "Runtime/Camera/RenderManager.h"
#include <algorithm>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
RenderManager gRenderManager;
ProfilerMarker gCameraRenderMarker(kProfilerCategoryRender, "Camera.Render");

Camera* ResolveCamera(int32_t id)
{
    return PPtr<Camera>::FromInstanceID(id).Resolve();
}

void EraseAll(RenderManager::CameraIDList& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// Cull, then render if culling left the camera enabled.
void CullAndRender(Camera& camera, const CameraRenderCalls& calls)
{
    CullResults results;
    if (calls.cull && camera.GetEnabled())
        calls.cull(camera, results, 0);
    if (!camera.GetEnabled())
        return;
    camera.UpdateVelocity();
    if (calls.render)
        calls.render(camera, results, kCameraRenderFlagsFromLoop);
}

bool VRDeviceRenders()
{
    const IVRDevice* device = GetIVRDevice();
    return device && device->ShouldRender();
}
}

RenderManager::RenderManager()
{
    m_RenderObjects.m_Prev = &m_RenderObjects;
    m_RenderObjects.m_Next = &m_RenderObjects;
}

RenderManager::~RenderManager()
{
    Clear();
    ClearCameras();
}

void RenderManager::Clear()
{
    while (HasOnRenderObjects())
        m_RenderObjects.m_Next->RemoveFromList();
}

void RenderManager::AddOnRenderObject(BehaviourListNode& node)
{
    node.RemoveFromList();
    node.m_Prev = m_RenderObjects.m_Prev;
    node.m_Next = &m_RenderObjects;
    m_RenderObjects.m_Prev->m_Next = &node;
    m_RenderObjects.m_Prev = &node;
}

void RenderManager::CallOnRenderObjects()
{
    if (!m_Call)
        return;
    // A cursor node keeps the walk valid when the current member leaves.
    BehaviourListNode cursor;
    BehaviourListNode* node = m_RenderObjects.m_Next;
    while (node != &m_RenderObjects)
    {
        cursor.m_Prev = node;
        cursor.m_Next = node->m_Next;
        node->m_Next->m_Prev = &cursor;
        node->m_Next = &cursor;
        if (node->m_Behaviour)
            m_Call(*node->m_Behaviour);
        BehaviourListNode* next = cursor.m_Next;
        cursor.RemoveFromList();
        node = next;
    }
}

RenderManager& GetRenderManager()
{
    return gRenderManager;
}

void ResetRenderManagerForTests()
{
    gRenderManager.Clear();
    gRenderManager.SetRenderObjectCall(nullptr);
    gRenderManager.ClearCameras();
}

void RenderManager::ClearCameras()
{
    m_OnscreenCameras.clear();
    m_OffscreenCameras.clear();
    m_PendingAdditions.clear();
    m_PendingRemovals.clear();
    m_CurrentCameraID = 0;
    m_CurrentCameraState = nullptr;
    m_RenderingCameras = false;
}

void RenderManager::AddCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    if (m_RenderingCameras)
    {
        EraseAll(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    EraseAll(m_PendingAdditions, id);
    EraseAll(m_PendingRemovals, id);
    EraseAll(m_OnscreenCameras, id);
    EraseAll(m_OffscreenCameras, id);
    AddCameraNow(camera);
}

void RenderManager::AddCameraNow(Camera& camera)
{
    CameraIDList& list = camera.GetTargetTexture() ? m_OffscreenCameras : m_OnscreenCameras;
    const float depth = camera.GetDepth();
    for (uint64_t i = 0; i < list.size(); ++i)
    {
        const Camera* listed = ResolveCamera(list[i]);
        if (listed && listed->GetDepth() > depth)
        {
            list.insert(list.begin() + i, camera.GetInstanceID());
            return;
        }
    }
    list.push_back(camera.GetInstanceID());
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    EraseAll(m_PendingAdditions, id);
    EraseAll(m_PendingRemovals, id);
    if (m_RenderingCameras)
    {
        m_PendingRemovals.push_back(id);
        return;
    }
    RemoveCameraNow(id);
}

void RenderManager::RemoveCameraNow(int32_t id)
{
    EraseAll(m_OnscreenCameras, id);
    EraseAll(m_OffscreenCameras, id);
    if (id == m_CurrentCameraID)
        m_CurrentCameraID = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras[0];
}

void RenderManager::ApplyPendingChanges()
{
    CameraIDList removals(std::move(m_PendingRemovals));
    m_PendingRemovals.clear();
    for (int32_t id : removals)
        RemoveCameraNow(id);
    CameraIDList additions(std::move(m_PendingAdditions));
    m_PendingAdditions.clear();
    for (int32_t id : additions)
    {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
    }
}

void RenderManager::RenderCameraList(const CameraIDList& cameras, bool onscreen, int32_t displayIndex)
{
    const CameraRenderCalls& calls = GetCameraRenderCalls();
    m_RenderingCameras = true;
    CameraStackList stacks;
    BuildCameraStacks(cameras, stacks);
    for (uint64_t s = 0; s < stacks.GetStackCount(); ++s)
    {
        CameraStackRenderingState state;
        m_CurrentCameraState = &state;
        state.BeginStack(s == 0);
        for (uint32_t i = stacks.stackStarts[s]; i < stacks.GetStackEnd(s); ++i)
        {
            const int32_t id = stacks.cameras[i];
            Camera* camera = ResolveCamera(id);
            state.SetCurrentCamera(camera);
            if (!camera || !camera->GetEnabled() || (onscreen && displayIndex != 0))
                continue;
            ProfilerAutoSample sample(gCameraRenderMarker);
            if (calls.beginRendererScene)
                calls.beginRendererScene();
            SetCurrentCamera(camera, &state);
            if (onscreen && camera->GetStereoEnabled())
            {
                if (VRDeviceRenders() && calls.renderStereoEyes)
                    calls.renderStereoEyes(*camera, kCameraRenderFlagsFromLoop);
            }
            else
                CullAndRender(*camera, calls);
            GetIntermediateRendererManager().ClearRenderers(id, 0);
            if (calls.endRendererScene)
                calls.endRendererScene();
        }
        state.EndStack();
        m_CurrentCameraState = nullptr;
    }
    if (!onscreen && calls.reflectionProbeTick)
        calls.reflectionProbeTick();
    m_RenderingCameras = false;
    ApplyPendingChanges();
}

void RenderManager::RenderOffscreenCameras()
{
    RenderCameraList(m_OffscreenCameras, false, 0);
}

void RenderManager::RenderCameras(int32_t displayIndex)
{
    RenderCameraList(m_OnscreenCameras, true, displayIndex);
}

void RenderManager::UpdateAllCameraAspects()
{
    for (int32_t id : m_OnscreenCameras)
    {
        if (Camera* camera = ResolveCamera(id))
            camera->UpdateAspectFromViewport();
    }
}

bool RenderManager::AnyCameraNeedsMotionVectors() const
{
    for (const CameraIDList* list : {&m_OnscreenCameras, &m_OffscreenCameras})
    {
        for (int32_t id : *list)
        {
            const Camera* camera = ResolveCamera(id);
            if (camera && camera->GetEnabled() && (camera->GetDepthTextureMode() & kDepthTextureMotionVectors) != 0)
                return true;
        }
    }
    return false;
}

void RenderManager::RollPreviousWorldToClip()
{
    for (const CameraIDList* list : {&m_OnscreenCameras, &m_OffscreenCameras})
    {
        for (int32_t id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                camera->RollPreviousWorldToClip();
        }
    }
}

uint64_t RenderManager::GetAllCameras(Camera** out, uint64_t capacity) const
{
    uint64_t written = 0;
    for (const CameraIDList* list : {&m_OnscreenCameras, &m_OffscreenCameras})
    {
        for (int32_t id : *list)
        {
            if (written == capacity)
                return written;
            out[written++] = ResolveCamera(id);
        }
    }
    return written;
}

void RenderManager::SetCurrentCamera(Camera* camera, CameraStackRenderingState* state)
{
    m_CurrentCameraID = camera ? camera->GetInstanceID() : 0;
    m_CurrentCameraState = state;
}

Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCameraID);
}
