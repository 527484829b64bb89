// The per-frame step: keeps the update manager in line with the settings,
// takes the loading thread's requests, renders and applies albedo within
// the frame's budget, sends the environment and the lights, steps the
// solver, uploads what it wrote and tells light-probe users of new probe
// output.
#include "Platform/GI/GIProbeSet.h"
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Realtime GI of the current lightmap settings; the pipeline is asked only
// when the settings switch it on.
bool RealtimeGIRuns()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings && settings->GetGISettings().m_EnableRealtimeLightmaps && IsRealtimeGIEnabled(settings->GetGISettings());
}

bool AnySystemToSolve(const std::map<Hash128, AtlasedSystem*, GIHashLess>& systems)
{
    for (const auto& entry : systems)
        if (entry.second && entry.second->GetSolveCounter() > 0)
            return true;
    return false;
}
}

void GIRuntimeManager::Update()
{
    // Without an update manager nothing runs: the pipeline is not even asked.
    if (!updateManager || !RealtimeGIRuns() || IsHeadless())
        return;
    if (UpdateManagerNeedsRecreate())
        RecreateUpdateManager();
    if (!updateManager)
        return;
    allOutputsReady = AreAllOutputsReady();
    if (sceneGILoadPending.load(std::memory_order_acquire))
        return;
    ApplyLoadingRequests();
    if (updateManager->IsBusy() && !solveToConvergence)
        return;

    // Realtime GI runs only with lightmap settings.
    const LightmapSettings& settings = *GetLightmapSettings();
    const uint32_t budget = settings.GetGISettings().m_UpdateBudgetMilliseconds;
    const int32_t pending = int32_t(pendingAlbedoUpdates.size());
    const int32_t previous = previousPendingAlbedoCount;
    previousPendingAlbedoCount = pending;
    if (!ProcessAlbedoUpdates(budget, settings.GetSceneMapping()))
    {
        // While albedo renders shrink the list, the solver waits; once they
        // stop shrinking it runs on every fifth step.
        const int32_t deferred = deferredStepCounter++;
        if (pending < previous || deferred < 4)
            return;
        deferredStepCounter = 0;
    }
    UpdateEnvironment();
    UpdateLights();
    UpdateGISettings(false);
    ApplyPendingAlbedo(budget);
    StepSolver();
    bool probesChanged = false;
    if (updateAtlasTextures)
    {
        if (UploadDirtyAtlasTextures())
            ++outputVersion;
        probesChanged = NoteProbeOutputChanges();
    }
    ReleaseUnusedAtlases();
    if (probesChanged)
        GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

void GIRuntimeManager::StepSolver()
{
    if (!solveToConvergence)
    {
        updateManager->UpdateStep();
        ++solverUpdateCount;
        return;
    }
    for (const auto& entry : systemsByGuid)
        if (entry.second)
            entry.second->SetSolveCounter(1);
    do
    {
        updateManager->UpdateStep();
        ++solverUpdateCount;
    } while (!systemsByGuid.empty() && AnySystemToSolve(systemsByGuid));
}

bool GIRuntimeManager::NoteProbeOutputChanges()
{
    bool changed = false;
    for (auto& entry : probeSetsByGuid)
    {
        if (!entry.second.probeSet)
            continue;
        const int32_t state = entry.second.probeSet->GetUpdateCounter();
        changed = changed || state != entry.second.lastSeenState;
        entry.second.lastSeenState = state;
    }
    return changed;
}
