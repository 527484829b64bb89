// The solver's environment: a small cube of the sky's radiance, sent when
// the ambient settings' hash changed (or when a script hands one over), and
// then every system and probe set solved afresh.
#include <cstring>
#include "Platform/GI/GIAllocation.h"
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/SkyboxProcessor.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"

namespace GIEnvironmentSteps
{
const char* const kEnvironmentTag = "GI environment";
constexpr size_t kFacesTimesChannels = 24;
constexpr size_t kEnvironmentAlignment = 16;
} // namespace GIEnvironmentSteps

Hash128 GIRuntimeManager::GetCurrentEnvironmentHash() const
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (!settings || !IsRealtimeEnvironmentLightingEnabled(settings->GetGISettings()))
        return Hash128();
    return HashEnvironmentLighting();
}

bool GIRuntimeManager::EnsureEnvironmentBuffer()
{
    const size_t bytes = GIEnvironmentSteps::kFacesTimesChannels * sizeof(float) * environmentResolution * environmentResolution;
    if (environmentBuffer && size_t(environmentBufferSize) == bytes)
        return true;
    GetGIAllocator().Free(environmentBuffer, GIEnvironmentSteps::kEnvironmentTag);
    environmentBuffer =
        static_cast<float*>(GetGIAllocator().Allocate(bytes, GIEnvironmentSteps::kEnvironmentAlignment, GIEnvironmentSteps::kEnvironmentTag));
    environmentBufferSize = environmentBuffer ? int32_t(bytes) : 0;
    return environmentBuffer != nullptr;
}

bool GIRuntimeManager::SetEnvironmentData(const float* data, size_t count)
{
    if (count == 0)
    {
        environmentHash = Hash128();
        return true;
    }
    const size_t expected = GIEnvironmentSteps::kFacesTimesChannels * environmentResolution * environmentResolution;
    if (!data || count != expected || !EnsureEnvironmentBuffer())
        return false;
    HLRTManager* manager = GetOrCreateUpdateManager();
    if (!manager)
        return false;
    std::memcpy(environmentBuffer, data, count * sizeof(float));
    manager->SetEnvironment(environmentGuid, environmentResolution, environmentBuffer);
    manager->MarkAll();
    environmentHash = GetCurrentEnvironmentHash();
    return true;
}

void GIRuntimeManager::UpdateEnvironment()
{
    if (!updateManager)
        return;
    const Hash128 current = GetCurrentEnvironmentHash();
    if (current == environmentHash)
        return;
    // A sky that cannot be rendered yet is sent without data, and not tried
    // again until the settings change or the environment is invalidated.
    if (current.IsValid() && EnsureEnvironmentBuffer() && ProcessSkybox(int32_t(environmentResolution), environmentBuffer))
        updateManager->SetEnvironment(environmentGuid, environmentResolution, environmentBuffer);
    else
        updateManager->SetEnvironmentWithoutData(environmentGuid);
    updateManager->MarkAll();
    environmentHash = current;
}
