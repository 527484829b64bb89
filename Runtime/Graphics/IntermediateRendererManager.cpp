/*
 * Keeps one list of draw requests for each integer key and owns all of those lists. Lists appear
 * when first asked for, are emptied in place for reuse, and are freed when their key is dropped or
 * the manager is destroyed. The manager itself is a lazily made global.
 */
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/IntermediateRenderers.h"
#include "Runtime/Containers/hash_map.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/IntermediateRendererManager.cpp";
IntermediateRendererManager* gIntermediateRendererManager = nullptr;

template <class T, class... Args>
T* NewWithLabel(Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemRenderer, 0, kSourceFile, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}

// Pairs with NewWithLabel: the memory label must be the same in both, and plain delete would not
// match that allocation.
template <class T>
void DeleteWithLabel(T* object)
{
    object->~T();
    FreeMemory(object, kMemRenderer);
}
} // namespace

struct IntermediateRendererManager::Lists
{
    core::hash_map<int32_t, IntermediateRenderers*> byKey{kMemRenderer};
};

IntermediateRendererManager::IntermediateRendererManager() : m_Lists(NewWithLabel<Lists>())
{
}

IntermediateRendererManager::~IntermediateRendererManager()
{
    for (auto& entry : m_Lists->byKey)
    {
        entry.second->Resize(0);
        DeleteWithLabel(entry.second);
    }
    DeleteWithLabel(m_Lists);
}

IntermediateRenderers* IntermediateRendererManager::ListForCamera(int32_t key)
{
    // May return null when no slot can be had, so callers must check the result. A slot holding
    // null marks a key without a list yet.
    IntermediateRenderers** slot = m_Lists->byKey.find_or_insert(key);
    if (!slot)
        return nullptr;
    if (!*slot)
        *slot = NewWithLabel<IntermediateRenderers>();
    return *slot;
}

void IntermediateRendererManager::ClearRenderers(int32_t key, uint32_t keep)
{
    const auto found = m_Lists->byKey.find(key);
    if (found != m_Lists->byKey.end())
        found->second->Resize(keep);
}

// Keys and list objects stay, so list pointers obtained earlier remain valid, unlike after
// DropCameraList.
void IntermediateRendererManager::ClearEveryList()
{
    for (auto& entry : m_Lists->byKey)
        entry.second->Resize(0);
}

void IntermediateRendererManager::DropCameraList(int32_t key)
{
    const auto found = m_Lists->byKey.find(key);
    if (found == m_Lists->byKey.end())
        return;
    // The list pointer is copied out first, since erasing the entry invalidates the iterator that
    // leads to it.
    IntermediateRenderers* list = found->second;
    m_Lists->byKey.erase(found);
    list->Resize(0);
    DeleteWithLabel(list);
}

uint32_t IntermediateRendererManager::GetListCount() const
{
    return uint32_t(m_Lists->byKey.size());
}

IntermediateRendererManager& GetIntermediateRendererManager()
{
    if (!gIntermediateRendererManager)
        gIntermediateRendererManager = NewWithLabel<IntermediateRendererManager>();
    return *gIntermediateRendererManager;
}

void DestroyIntermediateRendererManager()
{
    if (!gIntermediateRendererManager)
        return;
    DeleteWithLabel(gIntermediateRendererManager);
    // Resetting the pointer makes a repeated call harmless, and a later Get would build a new
    // manager.
    gIntermediateRendererManager = nullptr;
}
