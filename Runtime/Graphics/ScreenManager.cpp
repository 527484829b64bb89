#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
ScreenManager* gScreenManager = nullptr;
}

void CreateScreenManager()
{
    if (!gScreenManager)
        gScreenManager = CreatePlatformScreenManager();
}

void DestroyScreenManager()
{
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

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_FullScreenMode = fullScreenMode;
    m_RequestedRefreshRate = refreshRate;
    m_HasPendingResolution = true;
}

void ScreenManager::ApplyPendingResolution()
{
    if (!m_HasPendingResolution)
        return;
    m_HasPendingResolution = false;
    if (MayChangeResolution())
        ApplyResolutionNow(m_RequestedWidth, m_RequestedHeight, m_FullScreenMode, m_RequestedRefreshRate);
}

Rectf ScreenManager::GetSafeArea() const
{
    return Rectf(0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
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
