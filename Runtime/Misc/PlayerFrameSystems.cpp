// The player's own 44 player-loop systems and its before-render frame hook.
// Three flags gate them: the world playing this frame (sampled by PlayerLoop)
// and the platform's render and skip-rendering switches (Player.h).
#include "Runtime/2D/SpriteAtlasManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"
#include "Runtime/Core/Callbacks/PlayerScriptUpdateHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/SendMessageQueue.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
ProfilerMarker gPlayerEndOfFrameMarker(kProfilerCategoryInternal, "PlayerEndOfFrame");

// The text-field flag as "CheckTexFieldInput" found it this frame.
bool gTextFieldAtFrameStart = false;

// Returns the live table by reference, so a hook set later is picked up at the next call.
PlayerLoopFrameHooks& Hooks()
{
    return GetPlayerLoopSystemTable().hooks;
}

// A hook that nobody has set is null, and its system then does nothing.
void CallHook(PlayerLoopSystemCallback hook)
{
    if (hook)
        hook();
}

// True also on frames that skip drawing. Systems that only close the frame use this test.
bool Rendering()
{
    return IsPlayerRenderingThisFrame();
}

// The stricter test for systems that draw or prepare drawing. With render on and skip on,
// Rendering is true and this is false, which is the case BatchModeUpdate handles.
bool RenderingNotSkipped()
{
    return IsPlayerRenderingThisFrame() && !IsPlayerSkippingRenderingThisFrame();
}

// The value -1 for a missing device matches neither 0 nor 1, so a caller that compares with those
// may use the device without a check of its own.
int32_t PresentDecision()
{
    return IsGfxDeviceCreated() ? GetGfxDevice().GetPresentDecision() : -1;
}

// Fills a named slot in the loop that has no work to do.
void Nothing() {}

// Initialization
void PlayerUpdateTime()
{
    RenderManager& render = GetRenderManager();
    // Cameras rendering motion vectors keep this frame's matrices as the previous ones.
    if (render.AnyCameraNeedsMotionVectors())
        render.RollPreviousWorldToClip();
    // Time advances after the matrices are rolled, so the motion-vector history is settled before
    // the new frame's time is in force.
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void AsyncUploadTimeSlicedUpdate()
{
    GetAsyncUploadManager().ScheduleAsyncUploads();
}

// EarlyUpdate
void UpdateTextureStreamingManager()
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->Update();
}

void ExecuteMainThreadJobs()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
}

void ProcessMouseInWindow()
{
    if (IsPlayerSkippingRenderingThisFrame())
        return;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ProcessMouseInWindow();
}

// Shows the previous frame at the start of this one when the decision is 0. Example with 0
// throughout: frame 1 is presented right after drawing as the first present, which clears
// frameRendered, so frame 2 presents nothing here. Frame 2 is then drawn but not presented, and
// frame 3 presents it here.
void PresentBeforeUpdate()
{
    if (IsPlayerSkippingRenderingThisFrame() || PresentDecision() != 0 || !IsPlayerFrameRendered())
        return;
    // Read once, so the calls before and after the present go to the same hook.
    const PlayerLoopPresentHook hook = Hooks().beforePresent;
    if (hook)
        hook(1);
    PlayerPresentFrame();
    if (hook)
        hook(0);
}

// Frame statistics are reset at the point that follows the present: here when presenting is
// deferred, and in ProfilerEndFrame when the decision is 1.
void ResetFrameStatsAfterPresent()
{
    if (PresentDecision() == 0)
        GetGfxDevice().ResetFrameStats();
}

void UpdatePreloading()
{
    GetPreloadManager().UpdatePreloading();
}

void PlayerCleanupCachedData()
{
    constexpr int32_t kUnusedFrames = 15;
    if (RenderBufferManager* buffers = RenderBufferManager::Get())
        buffers->GarbageCollect(kUnusedFrames);
    CallHook(Hooks().cleanupCachedData);
}

// Axes stand still on frames in which the world does not play.
void UpdateInputManager()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->UpdateAxes();
}

void DelayedStartupFrame()
{
    RunDelayedCallPass(kDelayedStartupPass);
}

// FixedUpdate
void BehaviourFixedUpdate()
{
    // The basic behaviour manager's pointer stands for the whole set: the fixed manager is fetched
    // by reference only once the pointer shows that it exists.
    if (IsWorldPlayingThisFrame() && GetBehaviourManagerPtr())
        GetFixedBehaviourManager().Update();
}

void DelayedFixedFrameRate()
{
    if (IsWorldPlayingThisFrame())
        RunDelayedCallPass(kDelayedFixedPass);
}

// PreUpdate
void CheckTexFieldInput()
{
    // Remembered for ResetInputAxis at the end of the frame, which compares the two. Without an
    // input manager it counts as no text field.
    const InputManager* input = GetInputManagerPtr();
    gTextFieldAtFrameStart = input && input->GetTextFieldInput();
}

// Update
void BehaviourUpdate()
{
    if (BehaviourManager* manager = GetBehaviourManagerPtr())
        manager->Update();
    // The hook after the scripts' update runs even without a behaviour manager, and likewise after
    // LateUpdate.
    CallPlayerAfterScriptUpdateHook();
}

// Registered under both Update and PostLateUpdate, so the same pass has two places in a frame and
// a change here affects both.
void DelayedDynamicFrameRate()
{
    RunDelayedCallPass(kDelayedFramePass);
}

void DelayedTasks()
{
    CoreScriptingInvokers::QuarnSynchronizationContext_ExecuteTasks();
}

// PreLateUpdate
void BehaviourLateUpdate()
{
    if (GetBehaviourManagerPtr())
        GetLateBehaviourManager().Update();
    CallPlayerAfterScriptLateUpdateHook();
}

// PostLateUpdate
void SendFrameStarted()
{
    PlayerLoopFrameHooks& hooks = Hooks();
    CallHook(hooks.xrFrameStarted);
    CallHook(hooks.frameStartedSpare);
    CallHook(hooks.inputFrameStarted);
    CallHook(hooks.beforeRender);
}

// Two passes in a fixed order: the late hook can rely on the first having run.
void UpdateCanvases()
{
    PlayerLoopFrameHooks& hooks = Hooks();
    CallHook(hooks.willRenderCanvases);
    CallHook(hooks.willRenderCanvasesLate);
}

void UpdateCustomRenderTextures()
{
    // Checked in this order because the device may only be fetched once it is known to exist. A
    // lost device leaves the textures as they are for this frame.
    if (!Rendering() || !IsGfxDeviceCreated() || !GetGfxDevice().IsValidState())
        return;
    if (CustomRenderTextureManager* manager = CustomRenderTextureManager::Get())
        manager->Update(false);
}

void UpdateAllRenderers()
{
    // Renderer bounds follow their transforms in the camera passes; the
    // per-frame renderer callbacks see a new frame index once per rendered frame.
    if (RenderingNotSkipped())
        GetRendererUpdateManager().AdvanceFrameIndex();
}

void UpdateAllSkinnedMeshes()
{
    // After LateUpdate moved the bones, before the frame renders.
    if (RenderingNotSkipped())
        SkinnedMeshRenderer::DeformAll();
}

void ProcessWebSendMessages()
{
    ProcessSendMessageQueue(GetSendMessageQueue());
}

void EmitCanvasGeometry()
{
    PlayerLoopFrameHooks& hooks = Hooks();
    CallHook(hooks.emitGeometryFirst);
    CallHook(hooks.emitGeometry);
}

// Draws without presenting. The device's frame stays open for the systems after it, and
// PresentAfterDraw closes it.
void FinishFrameRendering()
{
    if (RenderingNotSkipped())
        PlayerRenderFrame(false);
}

// The counterpart of FinishFrameRendering: with rendering on, only one of the two gets past its
// switches. It makes the FlushPresentIfTiming call that PlayerRenderFrame would have made on a
// drawn frame.
void BatchModeUpdate()
{
    if (!Rendering() || !IsPlayerSkippingRenderingThisFrame() || !IsGfxDeviceCreated())
        return;
    // The cameras' intermediate renderers: none exist yet.
    GetGfxDevice().FlushPresentIfTiming(0);
}

// Also runs on frames that skip drawing, so delayed calls waiting for the end of the frame still
// fire. With rendering off they are not run.
void SendFrameComplete()
{
    if (!Rendering())
        return;
    // The sample lasts until the function returns, so it covers the delayed calls and the XR hook.
    ProfilerAutoSample sample(gPlayerEndOfFrameMarker);
    RunDelayedCallPass(kDelayedEndOfFrame);
    CallHook(Hooks().xrFrameComplete);
}

// Closes the frame that FinishFrameRendering left open, then lets PlayerPresentAfterDraw act on
// the decision. The frame is ended even when the decision is 0, so the present at the start of the
// next frame finds it closed.
void PresentAfterDraw()
{
    if (!RenderingNotSkipped() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // Read before EndFrame, so the decision belongs to the frame that was just drawn.
    const int32_t decision = device.GetPresentDecision();
    if (device.IsInsideFrame())
        device.EndFrame();
    PlayerPresentAfterDraw(decision);
}

void SendFramePostPresent()
{
    if (Rendering())
        CallHook(Hooks().xrPostPresent);
}

void UpdateResolution()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->UpdateResolution();
}

void InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->EndFrame();
}

void TriggerEndOfFrameCallbacks()
{
    EndOfFrameCallback::Run();
}

void GUIClearEvents()
{
    GetGUIEventManager().Clear();
}

void ShaderHandleErrors()
{
    ProcessShaderRechecks();
}

// Resets the input only in the frame in which a text field becomes active: off at
// CheckTexFieldInput and on now resets, while on at both points does not. A field that stays
// active for many frames therefore causes one reset.
void ResetInputAxis()
{
    InputManager* input = GetInputManagerPtr();
    if (input && input->GetTextFieldInput() && !gTextFieldAtFrameStart)
        input->ResetInput();
}

void MemoryFrameMaintenance()
{
    GetMemoryManager()->FrameMaintenance(false);
    // Finalizers that are due run here, at a fixed point on the main thread, rather than in the
    // middle of other systems.
    Scripting::RunPendingFinalizers();
}

void ProfilerEndFrame()
{
    // The immediate-present half of the pair with ResetFrameStatsAfterPresent. A decision of 1
    // also means that the device exists.
    if (PresentDecision() == 1)
        GetGfxDevice().ResetFrameStats();
    if (ProfilerManager* profiler = GetProfilerManager())
        profiler->InvokeFrameCallbacks();
}

// The before-render hook: the managed Application's notice.
void InvokeOnBeforeRender()
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (core && core->Application_InvokeOnBeforeRender)
        ScriptingInvocation(core->Application_InvokeOnBeforeRender).Invoke();
}

// One row of the table below: the slot's name, written as phase, slash and system, and the
// callback for it.
struct PlayerSystem
{
    const char* name;
    PlayerLoopSystemCallback update;
};

// The names are the keys for registration, so a changed spelling no longer matches its slot. A
// callback may appear in several rows, and the ones not defined above come from other modules.
constexpr PlayerSystem kPlayerSystems[] = {
    {"Initialization/PlayerUpdateTime", &PlayerUpdateTime},
    {"Initialization/AsyncUploadTimeSlicedUpdate", &AsyncUploadTimeSlicedUpdate},
    {"EarlyUpdate/GpuTimestamp", &Nothing},
    {"EarlyUpdate/ExecuteMainThreadJobs", &ExecuteMainThreadJobs},
    {"EarlyUpdate/ProcessMouseInWindow", &ProcessMouseInWindow},
    {"EarlyUpdate/ClearLines", &Nothing},
    {"EarlyUpdate/PresentBeforeUpdate", &PresentBeforeUpdate},
    {"EarlyUpdate/ResetFrameStatsAfterPresent", &ResetFrameStatsAfterPresent},
    {"EarlyUpdate/UpdateTextureStreamingManager", &UpdateTextureStreamingManager},
    {"EarlyUpdate/UpdatePreloading", &UpdatePreloading},
    // The renderer scene's end-of-frame visibility step, after the previous frame rendered.
    {"EarlyUpdate/RendererNotifyInvisible", &UpdateRendererSceneVisibilityEndOfFrame},
    {"EarlyUpdate/PlayerCleanupCachedData", &PlayerCleanupCachedData},
    {"EarlyUpdate/UpdateInputManager", &UpdateInputManager},
    {"EarlyUpdate/ScriptRunDelayedStartupFrame", &DelayedStartupFrame},
    {"EarlyUpdate/DeliverIosPlatformEvents", &DeliverIosPlatformEvents},
    {"FixedUpdate/ClearLines", &Nothing},
    {"FixedUpdate/ScriptRunBehaviourFixedUpdate", &BehaviourFixedUpdate},
    {"FixedUpdate/ScriptRunDelayedFixedFrameRate", &DelayedFixedFrameRate},
    {"PreUpdate/CheckTexFieldInput", &CheckTexFieldInput},
    {"PreUpdate/SendMouseEvents", &RunMouseEventsHook},
    {"Update/ScriptRunBehaviourUpdate", &BehaviourUpdate},
    {"Update/ScriptRunDelayedDynamicFrameRate", &DelayedDynamicFrameRate},
    {"Update/ScriptRunDelayedTasks", &DelayedTasks},
    {"PreLateUpdate/ScriptRunBehaviourLateUpdate", &BehaviourLateUpdate},
    {"PostLateUpdate/PlayerSendFrameStarted", &SendFrameStarted},
    {"PostLateUpdate/ScriptRunDelayedDynamicFrameRate", &DelayedDynamicFrameRate},
    {"PostLateUpdate/PlayerUpdateCanvases", &UpdateCanvases},
    {"PostLateUpdate/UpdateCustomRenderTextures", &UpdateCustomRenderTextures},
    {"PostLateUpdate/UpdateAllRenderers", &UpdateAllRenderers},
    {"PostLateUpdate/UpdateAllSkinnedMeshes", &UpdateAllSkinnedMeshes},
    {"PostLateUpdate/ProcessWebSendMessages", &ProcessWebSendMessages},
    {"PostLateUpdate/PlayerEmitCanvasGeometry", &EmitCanvasGeometry},
    {"PostLateUpdate/FinishFrameRendering", &FinishFrameRendering},
    {"PostLateUpdate/BatchModeUpdate", &BatchModeUpdate},
    {"PostLateUpdate/PlayerSendFrameComplete", &SendFrameComplete},
    {"PostLateUpdate/PresentAfterDraw", &PresentAfterDraw},
    // Renderers for immediate drawing: none exist yet.
    {"PostLateUpdate/ClearImmediateRenderers", &Nothing},
    {"PostLateUpdate/PlayerSendFramePostPresent", &SendFramePostPresent},
    {"PostLateUpdate/UpdateResolution", &UpdateResolution},
    {"PostLateUpdate/InputEndFrame", &InputEndFrame},
    {"PostLateUpdate/TriggerEndOfFrameCallbacks", &TriggerEndOfFrameCallbacks},
    {"PostLateUpdate/GUIClearEvents", &GUIClearEvents},
    {"PostLateUpdate/ShaderHandleErrors", &ShaderHandleErrors},
    {"PostLateUpdate/ResetInputAxis", &ResetInputAxis},
    {"PostLateUpdate/MemoryFrameMaintenance", &MemoryFrameMaintenance},
    {"PostLateUpdate/ProfilerEndFrame", &ProfilerEndFrame},
};
// Adding or removing a row stops the build until this number is changed with it, so a system
// cannot be lost unnoticed.
static_assert(sizeof(kPlayerSystems) / sizeof(kPlayerSystems[0]) == 46);
} // namespace

// Registers the table, then the systems whose callbacks other modules supply, and sets the hook
// that SendFrameStarted calls last.
void RegisterPlayerLoopSystems()
{
    for (const PlayerSystem& system : kPlayerSystems)
        RegisterPlayerLoopSystem(system.name, system.update);
    // Replaces whatever the hook held before, as there is one slot and not a list.
    GetPlayerLoopSystemTable().hooks.beforeRender = &InvokeOnBeforeRender;
    // Rect transforms come up to date after LateUpdate.
    RegisterPlayerLoopSystem("PostLateUpdate/UpdateRectTransform", GetRectTransformUpdateHook());
    // The scene-wide intermediate renderers live for one frame.
    RegisterPlayerLoopSystem("EarlyUpdate/ClearIntermediateRenderers", &ClearRendererSceneIntermediateRenderers);
    // Sprites waiting for atlases are offered to the scripts once a frame.
    RegisterPlayerLoopSystem("EarlyUpdate/SpriteAtlasManagerUpdate", &SpriteAtlasManagerUpdate);
}
