// The update manager's life: made on first need, and made anew when the
// worker count, the irradiance format or the lightmaps mode changed; every
// loaded system and probe set is then added to the new one.
#include "Platform/GI/GIAllocation.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/HLRTThreadGroup.h"

namespace
{
int32_t CurrentGILightmapsMode()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetLightmapsMode() : 0;
}
}

// Compares the three inputs as they are now with the values RecreateUpdateManager recorded; one
// difference is enough.
bool GIRuntimeManager::UpdateManagerNeedsRecreate() const
{
    return CalculateGIWorkerThreadCount(processorCount) != workerThreadCount || GetGIIrradianceFormat() != irradianceFormat ||
           CurrentGILightmapsMode() != lightmapsMode;
}

void GIRuntimeManager::RecreateUpdateManager()
{
    ClearUpdateManagerContents(false);
    if (updateManager)
    {
        // Pending work is finished and the manager stopped before the delete, so nothing still
        // runs on memory that is about to go.
        updateManager->FlushAndWait();
        updateManager->Stop();
        GIDelete(updateManager, "HLRTManager (properties)");
        updateManager = nullptr;
    }
    activeLights.Clear();
    extraLights.Clear();
    environmentHash = Hash128();

    // Recorded before the manager is made, and used for its properties, so
    // UpdateManagerNeedsRecreate stays false until one of the three changes, even when the
    // allocation below fails.
    irradianceFormat = GetGIIrradianceFormat();
    lightmapsMode = CurrentGILightmapsMode();
    workerThreadCount = CalculateGIWorkerThreadCount(processorCount);
    const GIUpdateManagerProperties properties =
        MakeHLRTManagerProperties(irradianceFormat, lightmapsMode, CreateHLRTThreadGroup(workerThreadCount));
    updateManager = GINew<HLRTManager>("HLRTManager (properties)", properties);
    ++m_UpdateManagerGeneration;
    if (!updateManager)
    {
        // No manager exists to take the thread group over, so it is freed here.
        GIDelete(properties.m_ThreadGroup, "HLRTThreadGroup");
        return;
    }
    UpdateGISettings(true);
    ListenToSceneLights();

    GIProbeIndexLookup lookup;
    BuildProbeIndexLookup(lookup);
    // Without lightmap settings the sync still runs, with an empty scene mapping.
    if (const LightmapSettings* settings = GetLightmapSettings())
        SyncUpdateManagerWithStore(settings->GetSceneMapping(), lookup);
    else
        SyncUpdateManagerWithStore(LightmapSceneMapping(), lookup);
}
