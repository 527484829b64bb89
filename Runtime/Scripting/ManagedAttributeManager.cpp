#include "Runtime/Scripting/ManagedAttributeManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

class ManagedAttributeManager
{
public:
    uint64_t m_CachedClassCount = 0;
};

namespace
{
const char* const kSourceFile = "Runtime/Scripting/ManagedAttributeManager";
ManagedAttributeManager* gManagedAttributeManager = nullptr;
bool gNativeClassAttributesCollected = false;
uint64_t gNativeClassAttributeCount = 0;
} // namespace

void CreateManagedAttributeManager()
{
    if (gManagedAttributeManager)
        return;
    void* memory = AllocateMemory(sizeof(ManagedAttributeManager), alignof(ManagedAttributeManager), kMemManagedAttributeManager, 0,
                                  kSourceFile, __LINE__);
    gManagedAttributeManager = new (memory) ManagedAttributeManager();
}

void DestroyManagedAttributeManager()
{
    if (!gManagedAttributeManager)
        return;
    gManagedAttributeManager->~ManagedAttributeManager();
    FreeMemory(gManagedAttributeManager, kMemManagedAttributeManager);
    gManagedAttributeManager = nullptr;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return gManagedAttributeManager;
}

void CollectNativeClassAttributes()
{
    // No native class declares a managed attribute yet.
    gNativeClassAttributesCollected = true;
    gNativeClassAttributeCount = 0;
}

void ReleaseNativeClassAttributes()
{
    gNativeClassAttributesCollected = false;
    gNativeClassAttributeCount = 0;
}

bool AreNativeClassAttributesCollected()
{
    return gNativeClassAttributesCollected;
}

uint64_t GetNativeClassAttributeCount()
{
    return gNativeClassAttributeCount;
}
