/*
 * Keeps the cameras in two lists, on-screen and off-screen, ordered by depth, renders a list stack
 * by stack and records which camera is current. The lists hold instance ids that are resolved at
 * each use, so a camera that has gone is found as null. While a list renders, additions and
 * removals are queued, and they are applied once it is done. Separately, a circular list of nodes
 * it does not own holds the behaviours to call for each render-object pass. Callbacks registered
 * at static initialisation let graphics code ask for the current camera.
 */
#include "Runtime/Camera/RenderManager.h"
#include <algorithm>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include "Runtime/Graphics/CurrentView.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderCameras.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// In static storage: code that runs after the class clean-up (render
// textures released when the device goes) still asks it for the current
// camera, and finds none.
RenderManager gRenderManager;
// Static, so clearing a manager leaves it set. While it is null, the render-object pass walks its
// members without calling them.
RenderManager::RenderObjectCall gRenderObjectCall = nullptr;
ProfilerMarker gCameraRenderMarker(kProfilerCategoryRender, "Camera.Render");

Camera* ResolveCamera(int32_t id)
{
    return PPtr<Camera>::FromInstanceID(id).Resolve();
}

// Keeps the order of the rest and does nothing when the id is absent. All copies go, which matters
// for the pending additions: a camera added twice during rendering is queued twice.
void EraseAll(RenderManager::CameraIDList& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// Cull, then render if culling left the camera enabled.
void CullAndRender(Camera& camera, const CameraRenderCalls& calls)
{
    // Fresh for each camera, so nothing culled for one reaches the next.
    CullResults results;
    if (calls.cull && camera.GetEnabled())
        calls.cull(camera, results, 0);
    // Asked again because code run during culling can disable the camera; it then gets neither a
    // velocity update nor a render.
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
    // An empty list is a sentinel linked to itself, so inserting and removing need no null tests.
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
    // Each round unlinks the first member until the sentinel stands alone. The nodes are not
    // deleted, as they belong to their behaviours.
    while (HasOnRenderObjects())
        m_RenderObjects.m_Next->RemoveFromList();
}

void RenderManager::AddOnRenderObject(BehaviourListNode& node)
{
    // Leaving the current list first lets a node be added twice without damage; it just moves to
    // the end.
    node.RemoveFromList();
    node.m_Prev = m_RenderObjects.m_Prev;
    node.m_Next = &m_RenderObjects;
    // The old last node must be linked while the sentinel's m_Prev still points at it; the next
    // line overwrites that pointer.
    m_RenderObjects.m_Prev->m_Next = &node;
    m_RenderObjects.m_Prev = &node;
}

void RenderManager::SetRenderObjectCall(RenderObjectCall call)
{
    gRenderObjectCall = call;
}

namespace
{
void MakeEmptyList(BehaviourListNode& sentinel)
{
    sentinel.m_Prev = &sentinel;
    sentinel.m_Next = &sentinel;
}

// Moves every node of `from` to the end of `to`; `from` is left empty.
void SpliceToEnd(BehaviourListNode& from, BehaviourListNode& to)
{
    // Without this return, an empty `from` would link its own sentinel into `to` as if it were a
    // member.
    if (from.m_Next == &from)
        return;
    // Both ends are joined while to.m_Prev still names the old last node, and only then is it
    // replaced. Splicing B, C onto A gives A, B, C.
    from.m_Next->m_Prev = to.m_Prev;
    to.m_Prev->m_Next = from.m_Next;
    from.m_Prev->m_Next = &to;
    to.m_Prev = from.m_Prev;
    MakeEmptyList(from);
}

// Expects a node that is in no list: unlike AddOnRenderObject, it does not unlink the node first.
void Append(BehaviourListNode& node, BehaviourListNode& list)
{
    node.m_Prev = list.m_Prev;
    node.m_Next = &list;
    list.m_Prev->m_Next = &node;
    list.m_Prev = &node;
}

// Clears the sentinel's own links and repairs no neighbours, so it may be called only once the
// members have moved out.
void Unlink(BehaviourListNode& sentinel)
{
    sentinel.m_Prev = nullptr;
    sentinel.m_Next = nullptr;
}
} // namespace

void RenderManager::InvokeOnRenderObject()
{
    if (!HasOnRenderObjects())
        return;
    // The members wait in a list of their own and move, one at a time, to
    // the visited list before their call: a member that leaves (itself or
    // another) cannot break the walk, and one that joins during the pass
    // waits for the next.
    BehaviourListNode waiting, visited;
    MakeEmptyList(waiting);
    MakeEmptyList(visited);
    SpliceToEnd(m_RenderObjects, waiting);
    while (waiting.m_Next != &waiting)
    {
        // The first member is taken afresh each round and is not touched after its call, since the
        // call may unlink or destroy it.
        BehaviourListNode* node = waiting.m_Next;
        node->RemoveFromList();
        Append(*node, visited);
        if (gRenderObjectCall && node->m_Behaviour)
            gRenderObjectCall(*node->m_Behaviour);
    }
    // Those called keep their order, ahead of those that joined meanwhile.
    BehaviourListNode joined;
    MakeEmptyList(joined);
    // If A, B and C are members and A's call removes B and adds D, visited holds A and C and
    // joined holds D, so the list ends as A, C, D.
    SpliceToEnd(m_RenderObjects, joined);
    SpliceToEnd(visited, m_RenderObjects);
    SpliceToEnd(joined, m_RenderObjects);
    Unlink(waiting);
    Unlink(visited);
    Unlink(joined);
}

RenderManager& GetRenderManager()
{
    return gRenderManager;
}

void InitializeRenderManager()
{
    gRenderManager.Clear();
    gRenderManager.ClearCameras();
    InitializeHaloManager();
    InitializeFlareManager();
}

void CleanupRenderManager()
{
    // The reverse of the order in InitializeRenderManager.
    CleanupFlareManager();
    CleanupHaloManager();
    gRenderManager.Clear();
    gRenderManager.ClearCameras();
}

void ResetRenderManagerForTests()
{
    RenderManager::SetRenderObjectCall(nullptr);
    gRenderManager.Clear();
    gRenderManager.ClearCameras();
}

void RenderManager::ClearCameras()
{
    m_OnscreenCameras.clear();
    m_OffscreenCameras.clear();
    m_PendingAdditions.clear();
    m_PendingRemovals.clear();
    // The current camera and the rendering flag are reset too, so the next AddCamera enters its
    // list at once instead of being queued.
    m_CurrentCameraID = 0;
    m_CurrentCameraState = nullptr;
    m_RenderingCameras = false;
}

void RenderManager::AddCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    if (m_RenderingCameras)
    {
        // A removal queued earlier in the same rendering is cancelled. The camera is then still in
        // its list, and the queued addition takes it out and sorts it in again.
        EraseAll(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    // The id leaves all four lists first, so a camera is listed once and moves when its depth or
    // target texture has changed since it was added.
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
    // Inserts before the first camera of greater depth, so equal depths keep the order of adding:
    // a new camera of depth 1 goes between the last 1 and the 3 in 0, 1, 1, 3. Ids that no longer
    // resolve are passed over.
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
    // The latest request wins: a queued addition is dropped, and an earlier removal is replaced so
    // that the id is queued once.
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
    // Runs after the erasing, so the first on-screen camera that takes over cannot be the one just
    // removed.
    if (id == m_CurrentCameraID)
        m_CurrentCameraID = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras[0];
}

// The rendering flag must be off before this is called; otherwise AddCamera would put each id
// straight back into the queue. Adding and removing cancel each other's queued ids, so no id is in
// both lists and applying removals first undoes no addition.
void RenderManager::ApplyPendingChanges()
{
    CameraIDList removals(std::move(m_PendingRemovals));
    m_PendingRemovals.clear();
    for (int32_t id : removals)
        RemoveCameraNow(id);
    // Moved into a local list because AddCamera erases from m_PendingAdditions, which would
    // disturb a walk over the member itself.
    CameraIDList additions(std::move(m_PendingAdditions));
    m_PendingAdditions.clear();
    for (int32_t id : additions)
    {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
    }
}

void RenderManager::SetCurrentEye(int32_t eye)
{
    if (m_CurrentCameraState)
        m_CurrentCameraState->SetCurrentEye(eye);
}

void RenderManager::RenderCameraList(const CameraIDList& cameras, bool onscreen, int32_t displayIndex)
{
    if (IsScriptableRenderPipelineActive())
    {
        // The list's enabled cameras go to the pipeline in one call.
        dynamic_array<Camera*> handed(kMemTempAlloc);
        for (int32_t id : cameras)
        {
            Camera* camera = ResolveCamera(id);
            // On-screen cameras are handed over for display 0 only; off-screen cameras ignore the
            // display index.
            if (camera && camera->GetEnabled() && !(onscreen && displayIndex != 0))
                handed.push_back(camera);
        }
        m_RenderingCameras = true;
        if (!handed.empty())
            RenderCamerasWithScriptablePipeline(handed.data(), static_cast<uint32_t>(handed.size()));
        // Must precede ApplyPendingChanges, as on the other path below.
        m_RenderingCameras = false;
        ApplyPendingChanges();
        return;
    }
    const CameraRenderCalls& calls = GetCameraRenderCalls();
    m_RenderingCameras = true;
    CameraStackList stacks;
    BuildCameraStacks(cameras, stacks);
    for (uint64_t s = 0; s < stacks.GetStackCount(); ++s)
    {
        // Lives for one stack. The manager points at it meanwhile, and the pointer is cleared at
        // the end of the round, before the state is destroyed.
        CameraStackRenderingState state;
        m_CurrentCameraState = &state;
        state.Setup(stacks, s, s == 0);
        const CameraStack& stack = stacks.stacks[s];
        for (uint32_t i = stack.firstCamera; i < stack.firstCamera + stack.cameraCount; ++i)
        {
            const int32_t id = stacks.cameras[i];
            // Resolved here and not ahead of the loop, because rendering an earlier camera can
            // destroy or disable this one.
            Camera* camera = ResolveCamera(id);
            state.SetCurrentCamera(camera);
            if (!camera || !camera->GetEnabled() || (onscreen && displayIndex != 0))
                continue;
            ProfilerAutoSample sample(gCameraRenderMarker);
            if (calls.beginRendererScene)
                calls.beginRendererScene();
            // From here GetCurrentCamera answers with this camera; the depth and replacement
            // passes take their view from it.
            SetCurrentCamera(camera, &state);
            if (onscreen && camera->GetStereoEnabled())
            {
                // A stereo camera does not fall back to the mono path: when no VR device renders,
                // it is not culled or drawn here.
                if (VRDeviceRenders() && calls.renderStereoEyes)
                    calls.renderStereoEyes(*camera, kCameraRenderFlagsFromLoop);
            }
            else
                CullAndRender(*camera, calls);
            // Uses the saved id, not the camera, which may have been destroyed while it rendered.
            GetIntermediateRendererManager().ClearRenderers(id, 0);
            if (calls.endRendererScene)
                calls.endRendererScene();
        }
        state.SubmitToVRDevice();
        state.ReleaseTextures();
        m_CurrentCameraState = nullptr;
    }
    // Ticks once per off-screen list, with the rendering flag still on, so cameras it adds or
    // removes are queued as well.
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
            // Disabled cameras do not count, and the first match ends the search.
            if (camera && camera->GetEnabled() && (camera->GetDepthTextureMode() & kDepthTextureMotionVectors) != 0)
                return true;
        }
    }
    return false;
}

// Disabled cameras are rolled too, in both lists.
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
            // Checked before each write, so a capacity of 0 leaves out untouched. With three
            // on-screen and two off-screen cameras, a capacity of 4 yields the three and the first
            // off-screen one.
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

namespace
{
// The graphics objects ask the current camera through the current view.
const bool gCurrentViewRegistered = [] {
    CurrentViewCallbacks callbacks;
    callbacks.currentCamera = []() -> const Camera* { return GetRenderManager().GetCurrentCamera(); };
    callbacks.isRendering = [](const Camera& camera) { return camera.IsRendering(); };
    callbacks.screenViewportRect = [](const Camera& camera) { return camera.GetScreenViewportRect(); };
    callbacks.normalizedViewportRectForTarget = [](const Camera& camera) { return camera.GetNormalizedViewportRectForTarget(); };
    callbacks.builtinRenderTexture = [](const Camera& camera, int32_t type) { return camera.GetBuiltinRenderTexture(type); };
    RegisterCurrentView(callbacks);
    return true;
}();
} // namespace
