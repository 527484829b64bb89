#include "Runtime/Misc/PlayerLoopSystems.h"
#include <cstring>
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/PlayerLoopSystems";

// The execution order: (phase, system), phase by phase.
#define QUARN_PLAYER_LOOP_SYSTEMS(X) \
    X(Initialization, PlayerUpdateTime) \
    X(Initialization, AsyncUploadTimeSlicedUpdate) \
    X(Initialization, SynchronizeInputs) \
    X(Initialization, SynchronizeState) \
    X(Initialization, XREarlyUpdate) \
    X(EarlyUpdate, PollPlayerConnection) \
    X(EarlyUpdate, ProfilerStartFrame) \
    X(EarlyUpdate, GpuTimestamp) \
    X(EarlyUpdate, AnalyticsCoreStatsUpdate) \
    X(EarlyUpdate, QuarnWebRequestUpdate) \
    X(EarlyUpdate, ExecuteMainThreadJobs) \
    X(EarlyUpdate, ProcessMouseInWindow) \
    X(EarlyUpdate, ClearIntermediateRenderers) \
    X(EarlyUpdate, ClearLines) \
    X(EarlyUpdate, PresentBeforeUpdate) \
    X(EarlyUpdate, ResetFrameStatsAfterPresent) \
    X(EarlyUpdate, UpdateAsyncReadbackManager) \
    X(EarlyUpdate, UpdateStreamingManager) \
    X(EarlyUpdate, UpdateTextureStreamingManager) \
    X(EarlyUpdate, UpdatePreloading) \
    X(EarlyUpdate, RendererNotifyInvisible) \
    X(EarlyUpdate, PlayerCleanupCachedData) \
    X(EarlyUpdate, UpdateMainGameViewRect) \
    X(EarlyUpdate, UpdateCanvasRectTransform) \
    X(EarlyUpdate, XRUpdate) \
    X(EarlyUpdate, UpdateInputManager) \
    X(EarlyUpdate, ProcessRemoteInput) \
    X(EarlyUpdate, ScriptRunDelayedStartupFrame) \
    X(EarlyUpdate, UpdateKinect) \
    X(EarlyUpdate, DeliverIosPlatformEvents) \
    X(EarlyUpdate, TangoUpdate) \
    X(EarlyUpdate, DispatchEventQueueEvents) \
    X(EarlyUpdate, DirectorSampleTime) \
    X(EarlyUpdate, PhysicsResetInterpolatedTransformPosition) \
    X(EarlyUpdate, SpriteAtlasManagerUpdate) \
    X(EarlyUpdate, PerformanceAnalyticsUpdate) \
    X(FixedUpdate, ClearLines) \
    X(FixedUpdate, NewInputFixedUpdate) \
    X(FixedUpdate, DirectorFixedSampleTime) \
    X(FixedUpdate, AudioFixedUpdate) \
    X(FixedUpdate, ScriptRunBehaviourFixedUpdate) \
    X(FixedUpdate, DirectorFixedUpdate) \
    X(FixedUpdate, LegacyFixedAnimationUpdate) \
    X(FixedUpdate, XRFixedUpdate) \
    X(FixedUpdate, PhysicsFixedUpdate) \
    X(FixedUpdate, Physics2DFixedUpdate) \
    X(FixedUpdate, DirectorFixedUpdatePostPhysics) \
    X(FixedUpdate, ScriptRunDelayedFixedFrameRate) \
    X(PreUpdate, PhysicsUpdate) \
    X(PreUpdate, Physics2DUpdate) \
    X(PreUpdate, CheckTexFieldInput) \
    X(PreUpdate, IMGUISendQueuedEvents) \
    X(PreUpdate, NewInputUpdate) \
    X(PreUpdate, SendMouseEvents) \
    X(PreUpdate, AIUpdate) \
    X(PreUpdate, WindUpdate) \
    X(PreUpdate, UpdateVideo) \
    X(Update, ScriptRunBehaviourUpdate) \
    X(Update, ScriptRunDelayedDynamicFrameRate) \
    X(Update, ScriptRunDelayedTasks) \
    X(Update, DirectorUpdate) \
    X(PreLateUpdate, AIUpdatePostScript) \
    X(PreLateUpdate, DirectorUpdateAnimationBegin) \
    X(PreLateUpdate, LegacyAnimationUpdate) \
    X(PreLateUpdate, DirectorUpdateAnimationEnd) \
    X(PreLateUpdate, DirectorDeferredEvaluate) \
    X(PreLateUpdate, EndGraphicsJobsAfterScriptUpdate) \
    X(PreLateUpdate, ParticleSystemBeginUpdateAll) \
    X(PreLateUpdate, ConstraintManagerUpdate) \
    X(PreLateUpdate, ScriptRunBehaviourLateUpdate) \
    X(PostLateUpdate, PlayerSendFrameStarted) \
    X(PostLateUpdate, DirectorLateUpdate) \
    X(PostLateUpdate, ScriptRunDelayedDynamicFrameRate) \
    X(PostLateUpdate, PhysicsSkinnedClothBeginUpdate) \
    X(PostLateUpdate, UpdateRectTransform) \
    X(PostLateUpdate, UpdateCanvasRectTransform) \
    X(PostLateUpdate, PlayerUpdateCanvases) \
    X(PostLateUpdate, UpdateAudio) \
    X(PostLateUpdate, VFXUpdate) \
    X(PostLateUpdate, ParticleSystemEndUpdateAll) \
    X(PostLateUpdate, EndGraphicsJobsAfterScriptLateUpdate) \
    X(PostLateUpdate, UpdateCustomRenderTextures) \
    X(PostLateUpdate, UpdateAllRenderers) \
    X(PostLateUpdate, EnlightenRuntimeUpdate) \
    X(PostLateUpdate, UpdateAllSkinnedMeshes) \
    X(PostLateUpdate, ProcessWebSendMessages) \
    X(PostLateUpdate, SortingGroupsUpdate) \
    X(PostLateUpdate, UpdateVideoTextures) \
    X(PostLateUpdate, UpdateVideo) \
    X(PostLateUpdate, DirectorRenderImage) \
    X(PostLateUpdate, PlayerEmitCanvasGeometry) \
    X(PostLateUpdate, PhysicsSkinnedClothFinishUpdate) \
    X(PostLateUpdate, FinishFrameRendering) \
    X(PostLateUpdate, BatchModeUpdate) \
    X(PostLateUpdate, PlayerSendFrameComplete) \
    X(PostLateUpdate, UpdateCaptureScreenshot) \
    X(PostLateUpdate, PresentAfterDraw) \
    X(PostLateUpdate, ClearImmediateRenderers) \
    X(PostLateUpdate, PlayerSendFramePostPresent) \
    X(PostLateUpdate, UpdateResolution) \
    X(PostLateUpdate, InputEndFrame) \
    X(PostLateUpdate, TriggerEndOfFrameCallbacks) \
    X(PostLateUpdate, GUIClearEvents) \
    X(PostLateUpdate, ShaderHandleErrors) \
    X(PostLateUpdate, ResetInputAxis) \
    X(PostLateUpdate, ThreadedLoadingDebug) \
    X(PostLateUpdate, ProfilerSynchronizeStats) \
    X(PostLateUpdate, MemoryFrameMaintenance) \
    X(PostLateUpdate, ExecuteGameCenterCallbacks) \
    X(PostLateUpdate, ProfilerEndFrame)

#define QUARN_PLAYER_LOOP_SYSTEM_NAME(phase, system) #phase "/" #system,
constexpr const char* kSystemNames[] = {QUARN_PLAYER_LOOP_SYSTEMS(QUARN_PLAYER_LOOP_SYSTEM_NAME)};
#undef QUARN_PLAYER_LOOP_SYSTEM_NAME
static_assert(sizeof(kSystemNames) / sizeof(kSystemNames[0]) == kPlayerLoopSystemCount);

constexpr PlayerLoopPhase kPhases[kPlayerLoopPhaseCount] = {
    {"Initialization", 0, 5}, {"EarlyUpdate", 5, 31}, {"FixedUpdate", 36, 12}, {"PreUpdate", 48, 9},
    {"Update", 57, 4},        {"PreLateUpdate", 61, 9}, {"PostLateUpdate", 70, 40},
};

PlayerLoopSystemTable gTable;

void ZeroTable(void*)
{
    std::memset(&gTable, 0, sizeof(gTable));
}

// The GI runtime's per-frame step, once the runtime has set it.
void RunGIFrameStep()
{
    if (GIFrameStep step = GetGIFrameStep())
        step();
}

void RegisterGIFrameStep(void*)
{
    RegisterPlayerLoopSystem("PostLateUpdate/EnlightenRuntimeUpdate", &RunGIFrameStep);
}
} // namespace

PlayerLoopSystemTable& GetPlayerLoopSystemTable()
{
    return gTable;
}

const char* GetPlayerLoopSystemName(uint32_t index)
{
    return index < kPlayerLoopSystemCount ? kSystemNames[index] : nullptr;
}

int32_t FindPlayerLoopSystemIndex(const char* name)
{
    if (!name)
        return -1;
    for (uint32_t i = 0; i < kPlayerLoopSystemCount; ++i)
    {
        if (std::strcmp(kSystemNames[i], name) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const PlayerLoopPhase& GetPlayerLoopPhase(uint32_t phase)
{
    return kPhases[phase < kPlayerLoopPhaseCount ? phase : 0];
}

void RegisterPlayerLoopSystem(const char* name, PlayerLoopSystemCallback callback)
{
    const int32_t index = FindPlayerLoopSystemIndex(name);
    if (index < 0)
    {
        const core::string message = Format("No player loop system is named '%s'", name ? name : "");
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
        return;
    }
    gTable.updates[index] = callback;
}

PlayerLoopSystemCallback FindPlayerLoopSystem(const char* name)
{
    const int32_t index = FindPlayerLoopSystemIndex(name);
    return index < 0 ? nullptr : gTable.updates[index];
}

uint32_t GetPlayerLoopSystemCount()
{
    uint32_t count = 0;
    for (PlayerLoopSystemCallback update : gTable.updates)
        count += update != nullptr;
    return count;
}

void FillPlayerLoopSystemTypes()
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    uint32_t index = 0;
#define QUARN_PLAYER_LOOP_SYSTEM_TYPE(phase, system) gTable.types[index++] = core ? core->phase##_##system : nullptr;
    QUARN_PLAYER_LOOP_SYSTEMS(QUARN_PLAYER_LOOP_SYSTEM_TYPE)
#undef QUARN_PLAYER_LOOP_SYSTEM_TYPE
}

void ResetPlayerLoopSystemsForTests()
{
    ZeroTable(nullptr);
}

// Before any module registers a system.
static StaticInitCleanupEntry gPlayerLoopSystemsStaticInit(&ZeroTable, nullptr, -1000);
static StaticInitCleanupEntry gGIFrameStepStaticInit(&RegisterGIFrameStep, nullptr, -999);
