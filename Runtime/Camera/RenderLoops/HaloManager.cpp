#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/HaloManager";
HaloManager* gHaloManager = nullptr;
} // namespace

int32_t HaloManager::AddHalo(int32_t system)
{
    Halo halo;
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    halo.system = system;
    m_Halos.push_back(halo);
    return halo.handle;
}

Halo* HaloManager::Find(int32_t handle)
{
    for (Halo& halo : m_Halos)
    {
        if (halo.handle == handle)
            return &halo;
    }
    return nullptr;
}

const Halo* HaloManager::FindHalo(int32_t handle) const
{
    return const_cast<HaloManager*>(this)->Find(handle);
}

void HaloManager::UpdateHalo(int32_t handle, Transform* transform, const ColorRGBA& color, int32_t layerMask, float size)
{
    Halo* halo = Find(handle);
    if (!halo)
        return;
    halo->transform = transform;
    halo->color = color;
    halo->layerMask = layerMask;
    halo->size = size;
}

void HaloManager::DeleteHalo(int32_t handle)
{
    for (auto it = m_Halos.begin(); it != m_Halos.end(); ++it)
    {
        if (it->handle != handle)
            continue;
        it->transform = nullptr;
        m_Halos.erase(it);
        return;
    }
}

HaloManager* GetHaloManager()
{
    return gHaloManager;
}

void InitializeHaloManager()
{
    if (gHaloManager)
        return;
    void* memory = AllocateMemory(sizeof(HaloManager), alignof(HaloManager), kMemDefault, 0, kSourceFile, __LINE__);
    gHaloManager = new (memory) HaloManager();
}

void CleanupHaloManager()
{
    if (!gHaloManager)
        return;
    gHaloManager->~HaloManager();
    FreeMemory(gHaloManager, kMemDefault);
    gHaloManager = nullptr;
}
