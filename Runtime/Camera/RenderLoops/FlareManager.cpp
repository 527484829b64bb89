/*
 * Keeps the flare records and, for each registered camera, a brightness array in which entry i
 * belongs to record i. AddFlare hands out an index that its owner passes to UpdateFlare and
 * finally to DeleteFlare; records are never removed from the middle, so other indices stay valid.
 * Each record also holds a transform pointer, kept current by a hierarchy change system that
 * reports replaced transforms back to the single global manager. That manager registers the system
 * right after construction, before any flare can be given a transform.
 */
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/Flare";
FlareManager* gFlareManager = nullptr;

// Checks the range only; a freed record still passes.
bool IsIndex(const std::vector<Flare>& flares, int32_t index)
{
    return index >= 0 && static_cast<uint64_t>(index) < flares.size();
}

// The dispatch calls a plain function, so the manager is reached through the global, which is null
// outside its lifetime.
void OnFlareTransformsReplaced(const TransformAccess* accesses, uint32_t count)
{
    if (gFlareManager)
        gFlareManager->OnTransformsReplaced(accesses, count);
}
} // namespace

int32_t FlareManager::AddFlare(uint32_t hierarchySystem)
{
    for (uint64_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i].used = 1;
        // Indexing with i relies on each camera's array being as long as m_Flares. AddCamera sizes
        // it so, and the append below grows both together. Clearing the value keeps a new flare
        // from inheriting the visibility of the record's last user.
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
    // Goes through SetFlareTransform because a plain assignment would leave the hierarchy interest
    // on the old transform.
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
    // The transform is let go before the record is marked free, so replacements in its hierarchy
    // are no longer reported for this flare.
    SetFlareTransform(m_Flares[index], nullptr);
    m_Flares[index].used = 0;
}

void FlareManager::AddCamera(const Camera& camera)
{
    // Cameras are keyed by address, so RemoveCamera has to be called before one is destroyed; a
    // later camera at the same address would otherwise find the old entry.
    m_CameraBrightness[&camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_CameraBrightness.erase(&camera);
}

const std::vector<float>* FlareManager::GetCameraBrightness(const Camera& camera) const
{
    const auto found = m_CameraBrightness.find(&camera);
    // The pointer leads into the map and is valid until that camera is removed. The array's
    // contents may move when AddFlare appends.
    return found != m_CameraBrightness.end() ? &found->second : nullptr;
}

void FlareManager::SetFlareTransform(Flare& flare, Transform* transform) const
{
    if (flare.transform == transform)
        return;
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    if (dispatch && m_HierarchySystem >= 0)
    {
        // Handles the old transform first, switching interest off, then the new one, switching it
        // on. The old transform must still be alive here, since its hierarchy slot is looked up.
        for (Transform* changed : {flare.transform, transform})
        {
            if (!changed)
                continue;
            const TransformAccess access = changed->GetTransformAccess();
            if (access.hierarchy)
                dispatch->SetSystemInterested(*access.hierarchy, access.index, m_HierarchySystem, changed == transform);
        }
    }
    flare.transform = transform;
}

void FlareManager::RegisterHierarchySystem()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    // A second call does nothing while a system is registered.
    if (!dispatch || m_HierarchySystem >= 0)
        return;
    const core::string name = Format("s_HierarchySystemFlareTransformReplacement%d", 0);
    m_HierarchySystem = dispatch->RegisterSystem(name.c_str(), kHierarchyChangeTransformReplaced, &OnFlareTransformsReplaced);
}

void FlareManager::UnregisterHierarchySystem()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    if (dispatch && m_HierarchySystem >= 0)
        dispatch->UnregisterSystem(m_HierarchySystem);
    // Reset even when the dispatch is already gone, so that no stale system number is used again.
    m_HierarchySystem = -1;
}

void FlareManager::OnTransformsReplaced(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // Follows the slot to its transform, game object, light and flare handle. A missing link
        // leaves the index at -1, which IsIndex rejects.
        Transform* transform = accesses[i].hierarchy ? accesses[i].hierarchy->transforms[accesses[i].index] : nullptr;
        GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        Component* component = gameObject ? gameObject->QueryComponentByType(Light::GetClassType()) : nullptr;
        const int32_t index = component ? static_cast<Light*>(component)->GetFlareHandle() : -1;
        // A plain pointer update: the interest moved with the slot.
        if (IsIndex(m_Flares, index))
            m_Flares[index].transform = transform;
    }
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
    gFlareManager->RegisterHierarchySystem();
}

void CleanupFlareManager()
{
    if (!gFlareManager)
        return;
    // Unregistering comes first so that no change is reported to a manager being destroyed. The
    // destructor is called by hand because the memory came from AllocateMemory, and it is freed
    // under the same label.
    gFlareManager->UnregisterHierarchySystem();
    gFlareManager->~FlareManager();
    FreeMemory(gFlareManager, kMemRenderer);
    gFlareManager = nullptr;
}
