#include "Runtime/Graphics/ScreenManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

namespace
{
const char* const kSourceFile = "Runtime/Graphics/ScreenManager";
ScreenManager* gScreenManager = nullptr;
}

void CreateScreenManager()
{
    if (!gScreenManager)
    {
        void* memory = AllocateMemory(sizeof(ScreenManager), alignof(ScreenManager), kMemManager, 0, kSourceFile, __LINE__);
        gScreenManager = new (memory) ScreenManager();
    }
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->createScreenManager)
        hooks->createScreenManager();
}

void DestroyScreenManager()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->destroyScreenManager)
        hooks->destroyScreenManager();
    if (!gScreenManager)
        return;
    gScreenManager->~ScreenManager();
    FreeMemory(gScreenManager, kMemManager);
    gScreenManager = nullptr;
}

ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}

ScreenManager& GetScreenManager()
{
    return *gScreenManager;
}

void ScreenManager::EnableAutorotationOrientations(int32_t bits, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= bits;
    else
        m_EnabledOrientations &= ~bits;
}

void ScreenManager::AllowCursorLock(int32_t reasonBits, bool allowed)
{
    if (allowed)
        m_CursorLockAllowed |= reasonBits;
    else
        m_CursorLockAllowed &= ~reasonBits;
}
