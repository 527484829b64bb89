/*
 * Keeps a sorted list of instance ids and a queue of changes to it, and owns the single manager
 * object. Queuing never touches the list, so the list changes only when the queue is applied.
 */
#include "Runtime/Camera/RenderLayers/GUIManager.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
GUIManager* gGUIManager = nullptr;
} // namespace

GUIManager::GUIManager() : m_Elements(kMemRenderer), m_Pending(kMemRenderer)
{
}

void GUIManager::QueueAdd(int32_t instanceID)
{
    m_Pending.push_back(Registration{1, instanceID});
}

void GUIManager::QueueRemove(int32_t instanceID)
{
    m_Pending.push_back(Registration{0, instanceID});
}

void GUIManager::ApplyPendingRegistrations()
{
    for (const Registration& registration : m_Pending)
    {
        // The search gives both the presence test and the insertion place: with 3 and 9 listed, 5
        // stops at 9 and goes in before it, which keeps the order later searches need.
        int32_t* position = std::lower_bound(m_Elements.begin(), m_Elements.end(), registration.instanceID);
        const bool present = position != m_Elements.end() && *position == registration.instanceID;
        if (registration.add && !present)
            m_Elements.insert(position, registration.instanceID);
        else if (!registration.add && present)
            m_Elements.erase(position);
    }
    m_Pending.clear();
}

GUIManager* GetGUIManagerPtr()
{
    return gGUIManager;
}

void CreateGUIManager()
{
    if (gGUIManager)
        return;
    void* memory = AllocateMemory(sizeof(GUIManager), alignof(GUIManager), kMemRenderer, 0, "Runtime/Camera/RenderLayers/GUIManager", __LINE__);
    gGUIManager = memory ? new (memory) GUIManager() : nullptr;
}

void DestroyGUIManager()
{
    if (!gGUIManager)
        return;
    // Built by placement new, so it is destroyed by hand before its memory is freed under the same
    // label.
    gGUIManager->~GUIManager();
    FreeMemory(gGUIManager, kMemRenderer);
    gGUIManager = nullptr;
}
