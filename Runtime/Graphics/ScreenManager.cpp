/*
 * Owns the global screen manager and carries out the rules that platforms share, calling virtual
 * methods where the platform has to act. A resolution request waits in four fields, with -1 for
 * unset, until ApplyQueuedResolution hands it to ChangeResolutionNow. The changes to the cursor
 * lock made here end in RecomputeCursorLock, which weighs the chosen mode against the blocker
 * bits. The blit texture is remembered by instance id and looked up at each use.
 */
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
ScreenManager* gScreenManager = nullptr;
// Hidden, not saved, not unloaded with unused assets.
constexpr uint32_t kLowerResBlitTextureHideFlags = 61;
} // namespace

void CreateScreenManager()
{
    if (!gScreenManager)
        gScreenManager = CreatePlatformScreenManager();
}

void DestroyScreenManager()
{
    if (!gScreenManager)
        return;
    // Must come before the destructor: the id lives in the manager, and the base destructor does
    // not destroy the texture.
    gScreenManager->DestroyLowerResBlitTexture();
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

void ScreenManager::QueueResolutionChange(int32_t width, int32_t height, int32_t fullscreenMode, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreenMode;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::HasQueuedResolution() const
{
    return m_RequestedWidth != -1 || m_RequestedHeight != -1 || m_RequestedFullscreen != -1 || m_RequestedRefreshRate != -1;
}

bool ScreenManager::ApplyQueuedResolution()
{
    // A refusal by the platform leaves the request queued for a later call.
    if (!MayChangeResolution() || !HasQueuedResolution())
        return false;
    // With 1920x1080 current, a request of 1280, -1, -1, -1 becomes 1280x1080 in the current mode
    // with refresh rate 0.
    const int32_t width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const int32_t fullscreen = m_RequestedFullscreen != -1 ? m_RequestedFullscreen : ReadFullscreenMode();
    const int32_t refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : 0;
    ChangeResolutionNow(width, height, fullscreen, refreshRate);
    // Cleared whatever ChangeResolutionNow returned, so true means the request was handed over,
    // not that the screen changed.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    return true;
}

void ScreenManager::CompleteResolutionRequest()
{
    // The refresh rate falls back to 0, not -1, so even an empty request counts as queued once the
    // base method has stored it.
    QueueResolutionChange(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(), m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                          m_RequestedFullscreen != -1 ? m_RequestedFullscreen : ReadFullscreenMode(),
                          m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : 0);
}

bool ScreenManager::InFullscreenMode() const
{
    return m_FullscreenMode >= -1 && m_FullscreenMode <= 2;
}

Rectf ScreenManager::ReadSafeArea() const
{
    return Rectf(0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
}

Rectf ScreenManager::GetDisplayRect(int32_t displayIndex) const
{
    if (displayIndex == 0)
        return Rectf(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
    const EngineDisplayInfo* info = GetDisplayInfo(displayIndex);
    return info ? Rectf(0.0f, 0.0f, float(info->renderingWidth), float(info->renderingHeight)) : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void ScreenManager::AllowOrientation(int32_t bits, bool allowed)
{
    if (allowed)
        m_AllowedOrientations |= bits;
    else
        m_AllowedOrientations &= ~bits;
}

void ScreenManager::ApplyDefaultOrientation(int32_t defaultOrientation)
{
    // Indexed by the setting, whose landscape order is the reverse of the constants: 2 asks for
    // orientation 4 and 3 asks for 3, so adding one would swap them.
    constexpr int32_t kRequests[] = {kScreenPortrait, kScreenPortraitUpsideDown, kScreenLandscapeRight, kScreenLandscapeLeft};
    if (defaultOrientation >= 0 && defaultOrientation < 4)
        AskOrientation(kRequests[defaultOrientation]);
}

void ScreenManager::WriteCursorVisible(bool visible)
{
    m_CursorVisible = visible;
    PushCursorVisibility(CursorAvailable() && m_CursorLockMode != 1);
}

void ScreenManager::TrackCursorInScreen(float mouseX, float mouseY)
{
    // The far edges are outside: at width 1920, x 1919.5 counts as inside and 1920 does not.
    const bool inside = mouseX >= 0.0f && mouseX < float(GetWidth()) && mouseY >= 0.0f && mouseY < float(GetHeight());
    WriteCursorVisible(inside);
}

void ScreenManager::ChooseCursorLock(int32_t mode)
{
    m_CursorLockMode = IsBatchmode() ? 0 : mode;
    RecomputeCursorLock(mode != 0);
}

// The chosen mode stays untouched while blocked. With mode 1 and two bits set, clearing one still
// gives 0, and clearing the second brings 1 back unless the lock is suspended.
void ScreenManager::BlockCursorLock(bool unblock, uint32_t bit)
{
    if (unblock)
        m_CursorLockBlockers &= ~bit;
    else
        m_CursorLockBlockers |= bit;
    RecomputeCursorLock(unblock);
}

void ScreenManager::RecomputeCursorLock(bool focus)
{
    int32_t mode;
    if (CursorLockSuspended(focus))
    {
        // While suspended, an unblocked lock request leaves the applied mode as it was; a blocker
        // or a chosen mode of 0 still releases the lock.
        if (m_CursorLockBlockers == 0 && m_CursorLockMode != 0)
            return;
        mode = 0;
    }
    else
        mode = m_CursorLockBlockers != 0 ? 0 : m_CursorLockMode;
    // The platform hears only of changes, so repeated calls with the same outcome push nothing.
    if (mode == m_AppliedCursorLockMode)
        return;
    m_AppliedCursorLockMode = mode;
    PushCursorLock(mode);
}

void ScreenManager::AllowCursorLock(int32_t reasonBits, bool allowed)
{
    if (allowed)
        m_CursorLockAllowed |= reasonBits;
    else
        m_CursorLockAllowed &= ~reasonBits;
    // Each disallowed reason becomes a blocker bit. A reason never passed here blocks nothing,
    // although its allowed bit starts clear.
    BlockCursorLock(allowed, uint32_t(reasonBits));
}

LowerResBlitTexture* ScreenManager::ObtainLowerResBlitTexture()
{
    // An id that finds no object, or one of another type, falls through to making a new texture.
    if (auto* existing = dynamic_cast<LowerResBlitTexture*>(Object::IDToPointer(m_LowerResBlitTextureID)))
        return existing;
    LowerResBlitTexture* texture = NewRegisteredObject<LowerResBlitTexture>();
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->AwakeFromLoad(4);
    texture->SetHideFlags(kLowerResBlitTextureHideFlags);
    m_LowerResBlitTextureID = texture->GetInstanceID();
    return texture;
}

bool ScreenManager::HasLowerResBlitTexture() const
{
    return m_LowerResBlitTextureID != 0 && Object::IDToPointer(m_LowerResBlitTextureID) != nullptr;
}

void ScreenManager::DestroyLowerResBlitTexture()
{
    if (Object* texture = Object::IDToPointer(m_LowerResBlitTextureID))
        DestroySingleObject(texture);
    // Zeroed even when the lookup found nothing, so a second call does no harm and the next
    // request starts afresh.
    m_LowerResBlitTextureID = 0;
}
