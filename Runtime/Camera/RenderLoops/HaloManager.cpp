/*
 * Keeps the list of halo records and the single manager that owns it. Owners add a halo, then
 * update or delete it through its handle, and each change of transform is passed to the hierarchy
 * dispatch so that the manager hears when the transform is replaced. The dispatch calls a free
 * function, which forwards to the manager, which finds the record again through the light on the
 * transform's object. The hierarchy systems are registered right after the manager is made and
 * unregistered before it is destroyed.
 */
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/HaloManager";
HaloManager* gHaloManager = nullptr;

// Both hierarchy systems use this one callback; it does nothing while there is no manager.
void OnHaloTransformsReplaced(const TransformAccess* accesses, uint32_t count)
{
    if (gHaloManager)
        gHaloManager->OnTransformsReplaced(accesses, count);
}
} // namespace

int32_t HaloManager::AddHalo(int32_t system)
{
    Halo halo;
    // New records go at the end, so handles rise through the list: with 1 and 3 left the next is
    // 4. Once the last record is deleted its number is given out again, so an owner must forget a
    // handle it has deleted.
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
    // Must come before anything else changes the transform pointer, because the old one is needed
    // to withdraw its interest.
    FollowTransform(*halo, transform);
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
        // Withdraws the interest while the record still knows its transform; after the erase
        // nothing could.
        FollowTransform(*it, nullptr);
        m_Halos.erase(it);
        return;
    }
}

// Switches the dispatch's interest from the old transform to the new one, then stores the pointer.
// The old transform is read here, so it must still exist when its halo is updated or deleted.
void HaloManager::FollowTransform(Halo& halo, Transform* transform) const
{
    if (halo.transform == transform)
        return;
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    const int32_t system = GetHierarchySystem(halo.system);
    if (dispatch && system >= 0)
    {
        // The flag passed is false for the old transform and true for the new one; either may be
        // null and is then skipped.
        for (Transform* changed : {halo.transform, transform})
        {
            if (!changed)
                continue;
            const TransformAccess access = changed->GetTransformAccess();
            if (access.hierarchy)
                dispatch->SetSystemInterested(*access.hierarchy, access.index, system, changed == transform);
        }
    }
    halo.transform = transform;
}

void HaloManager::RegisterHierarchySystems()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    if (!dispatch)
        return;
    for (int32_t i = 0; i < 2; ++i)
    {
        // A system that already has an id is kept, so a repeated call registers nothing twice.
        if (m_HierarchySystems[i] >= 0)
            continue;
        const core::string name = Format("s_HierarchySystemHaloTransformReplacement%d", i);
        m_HierarchySystems[i] = dispatch->RegisterSystem(name.c_str(), kHierarchyChangeTransformReplaced, &OnHaloTransformsReplaced);
    }
}

void HaloManager::UnregisterHierarchySystems()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    for (int32_t& system : m_HierarchySystems)
    {
        if (dispatch && system >= 0)
            dispatch->UnregisterSystem(system);
        // Reset even when the dispatch is already gone, so FollowTransform no longer uses the id
        // and a later registration starts afresh.
        system = -1;
    }
}

void HaloManager::OnTransformsReplaced(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // The way back from a changed slot to its halo: transform, game object, light, handle. A
        // null at any step gives handle 0, which no halo has.
        Transform* transform = accesses[i].hierarchy ? accesses[i].hierarchy->transforms[accesses[i].index] : nullptr;
        GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        Component* component = gameObject ? gameObject->QueryComponentByType(Light::GetClassType()) : nullptr;
        const int32_t handle = component ? static_cast<Light*>(component)->GetHaloHandle() : 0;
        if (handle == 0)
            continue;
        // A plain pointer update: the interest moved with the slot.
        if (Halo* halo = Find(handle))
            halo->transform = transform;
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
    gHaloManager->RegisterHierarchySystems();
}

void CleanupHaloManager()
{
    if (!gHaloManager)
        return;
    // Goes first, so that no callback is registered for a manager that is being destroyed.
    gHaloManager->UnregisterHierarchySystems();
    gHaloManager->~HaloManager();
    // The memory came from AllocateMemory and placement new, hence the explicit destructor call
    // and the same memory label here.
    FreeMemory(gHaloManager, kMemDefault);
    gHaloManager = nullptr;
}
