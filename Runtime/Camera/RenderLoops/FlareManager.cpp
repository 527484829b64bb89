#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/Flare";
FlareManager* gFlareManager = nullptr;

bool IsIndex(const std::vector<Flare>& flares, int32_t index)
{
    return index >= 0 && static_cast<uint64_t>(index) < flares.size();
}
} // namespace

int32_t FlareManager::AddFlare(uint32_t hierarchySystem)
{
    for (uint64_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i].used = 1;
        for (auto& camera : m_CameraBrightness)
            camera.second[i] = 0.0f;
        return static_cast<int32_t>(i);
    }
    Flare flare;
    flare.hierarchySystem = hierarchySystem;
    m_Flares.push_back(flare);
    for (auto& camera : m_CameraBrightness)
        camera.second.push_back(0.0f);
    return static_cast<int32_t>(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int32_t index, int32_t flareAsset, Transform* transform, bool directional, const ColorRGBAf& color,
                               uint32_t layerMask, uint32_t ignoreLayers, float brightness, float fadeSpeed)
{
    if (!IsIndex(m_Flares, index))
        return;
    Flare& flare = m_Flares[index];
    flare.used = 1;
    SetFlareTransform(flare, transform);
    flare.flareAsset = flareAsset;
    flare.directional = directional ? 1 : 0;
    flare.color = color;
    flare.layerMask = layerMask;
    flare.ignoreLayers = ignoreLayers;
    flare.brightness = brightness;
    flare.fadeSpeed = fadeSpeed;
}

void FlareManager::DeleteFlare(int32_t index)
{
    if (!IsIndex(m_Flares, index))
        return;
    SetFlareTransform(m_Flares[index], nullptr);
    m_Flares[index].used = 0;
}

void FlareManager::AddCamera(const Camera& camera)
{
    m_CameraBrightness[&camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_CameraBrightness.erase(&camera);
}

const std::vector<float>* FlareManager::GetCameraBrightness(const Camera& camera) const
{
    const auto found = m_CameraBrightness.find(&camera);
    return found != m_CameraBrightness.end() ? &found->second : nullptr;
}

FlareManager* GetFlareManager()
{
    return gFlareManager;
}

void InitializeFlareManager()
{
    if (gFlareManager)
        return;
    void* memory = AllocateMemory(sizeof(FlareManager), alignof(FlareManager), kMemRenderer, 0, kSourceFile, __LINE__);
    gFlareManager = new (memory) FlareManager();
}

void CleanupFlareManager()
{
    if (!gFlareManager)
        return;
    gFlareManager->~FlareManager();
    FreeMemory(gFlareManager, kMemRenderer);
    gFlareManager = nullptr;
}
