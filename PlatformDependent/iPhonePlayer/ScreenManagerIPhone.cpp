/*
 * Keeps the drawable size the shell reports apart from the rendering size scripts request, and
 * converts between the two when the safe area and cutouts are read. Orientation is split the same
 * way: a script's request stays pending and counts as the effective orientation until it is
 * cleared, while UpdateScreenSize records what the shell shows. When a requested size or an
 * orientation arrives, the requested size is turned to match. Cutouts are rotated with the stored
 * drawable size and orientation, so UpdateScreenSize has to run before UpdateCutouts.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include <algorithm>
#include <cmath>
#include <new>
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Device/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kScreenManagerSourceFile = "PlatformDependent/iPhonePlayer/ScreenManagerIPhone";
// Minutes before the screen sleeps while the idle timer runs.
constexpr int32_t kIdleSleepTimeout = 15;
constexpr int32_t kNeverSleep = -1;

bool IsPortrait(int32_t orientation)
{
    return orientation == kScreenPortrait || orientation == kScreenPortraitUpsideDown;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == kScreenLandscapeLeft || orientation == kScreenLandscapeRight;
}

// Both resolution getters report this maximum of the main screen; the rate given to
// QueueResolutionChange goes to the base class only.
int32_t RefreshRate()
{
    return static_cast<int32_t>(ShellScreen::Main().MaximumFramesPerSecond());
}
} // namespace

ScreenManager* CreatePlatformScreenManager()
{
    void* memory = AllocateMemory(sizeof(ScreenManagerIPhone), alignof(ScreenManagerIPhone), kMemManager, 0, kScreenManagerSourceFile, __LINE__);
    return new (memory) ScreenManagerIPhone();
}

ScreenManagerIPhone* GetScreenManagerIPhonePtr()
{
    return static_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
}

void ScreenManagerIPhone::QueueResolutionChange(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate)
{
    ScreenManager::QueueResolutionChange(width, height, fullScreenMode, refreshRate);
    SetFullscreenMode(fullScreenMode);
    m_RequestedRenderingWidth = width;
    m_RequestedRenderingHeight = height;
    // The size is turned at once: 1920x1080 asked for while the effective orientation is portrait
    // is kept as 1080x1920.
    FitRequestedSizeToOrientation(EffectiveScreenOrientation());
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return {static_cast<int32_t>(m_SystemWidth), static_cast<int32_t>(m_SystemHeight), RefreshRate()};
}

ScreenResolution ScreenManagerIPhone::GetRenderingResolution() const
{
    return {GetWidth(), GetHeight(), RefreshRate()};
}

float ScreenManagerIPhone::ReadBrightness() const
{
    return static_cast<float>(ShellScreen::Main().GetBrightness());
}

void ScreenManagerIPhone::WriteBrightness(float brightness)
{
    ShellScreen::Main().SetBrightness(std::clamp(brightness, 0.0f, 1.0f));
}

int32_t ScreenManagerIPhone::ReadSleepTimeout() const
{
    return ShellApplication::IsIdleTimerDisabled() ? kNeverSleep : kIdleSleepTimeout;
}

void ScreenManagerIPhone::WriteSleepTimeout(int32_t timeout)
{
    // Any value but kNeverSleep just lets the idle timer run, and the number itself is not kept:
    // after writing 60, ReadSleepTimeout answers 15.
    ShellApplication::SetIdleTimerDisabled(timeout == kNeverSleep);
}

float ScreenManagerIPhone::ScaleX() const
{
    return m_SystemWidth == 0 ? 1.0f : static_cast<float>(GetWidth()) / static_cast<float>(m_SystemWidth);
}

float ScreenManagerIPhone::ScaleY() const
{
    return m_SystemHeight == 0 ? 1.0f : static_cast<float>(GetHeight()) / static_cast<float>(m_SystemHeight);
}

Rectf ScreenManagerIPhone::ReadSafeArea() const
{
    const float fx = ScaleX();
    const float fy = ScaleY();
    // Origin and size are rounded separately, halves away from zero: at a scale of 0.5 an x of 45
    // becomes 23. ReadCutouts truncates instead and gives 22 for the same value.
    return Rectf(std::round(m_SafeArea.x * fx), std::round(m_SafeArea.y * fy), std::round(m_SafeArea.width * fx),
                 std::round(m_SafeArea.height * fy));
}

void ScreenManagerIPhone::ReadCutouts(dynamic_array<Rectf>& out) const
{
    const float fx = ScaleX();
    const float fy = ScaleY();
    out.clear();
    for (const Rectf& cutout : m_Cutouts)
        out.push_back(Rectf(std::trunc(cutout.x * fx), std::trunc(cutout.y * fy), std::trunc(cutout.width * fx), std::trunc(cutout.height * fy)));
}

void ScreenManagerIPhone::StoreCutouts(const dynamic_array<Rectf>& cutouts)
{
    m_Cutouts = cutouts;
}

void ScreenManagerIPhone::AskOrientation(int32_t orientation)
{
    ScreenManager::AskOrientation(orientation);
    // The range is tested before the shift, because shifting a 32-bit value by a negative count or
    // by 32 or more is undefined.
    const bool supported = orientation == kScreenAutoRotation ||
                           (orientation >= 0 && orientation < 32 && (QueryAllowedOrientationMask() & (1u << orientation)) != 0);
    if (!supported)
    {
        // A refused orientation leaves an earlier pending request in place; the requested size is
        // only fitted again to whichever orientation is in effect.
        FitRequestedSizeToOrientation(EffectiveScreenOrientation());
        return;
    }
    // A newer request replaces one that is still pending. Auto-rotation is neither portrait nor
    // landscape, so for it the fit below leaves the requested size alone.
    m_PendingOrientation = orientation;
    m_AutorotationRequested = orientation == kScreenAutoRotation;
    m_OrientationRequestPending = true;
    FitRequestedSizeToOrientation(orientation);
}

ScreenManagerIPhone::ScreenManagerIPhone()
{
    SetDPI(QueryScreenDPI());
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    SubmitLogEntry(MakeLogEntry("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n", kLogModeLog, kScreenManagerSourceFile, __LINE__));
}

void ScreenManagerIPhone::AllowOrientation(int32_t bits, bool enabled)
{
    ScreenManager::AllowOrientation(bits, enabled);
    m_AutorotationSettingsChanged = true;
}

int32_t ScreenManagerIPhone::UpdateScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    m_SystemWidth = static_cast<uint32_t>(std::max(width, 0));
    m_SystemHeight = static_cast<uint32_t>(std::max(height, 0));
    m_Orientation = orientation;
    if (orientation == 0)
        return 0;
    // The size wins over an orientation that contradicts it. Each correction is one step of the
    // cycle portrait, landscape left, upside down, landscape right, portrait, so the two branches
    // do not undo each other: 2000x1000 with portrait gives landscape left, but 1000x2000 with
    // landscape left gives upside down. A square size corrects nothing.
    if (height < width && IsPortrait(orientation))
        m_Orientation = orientation == kScreenPortrait ? kScreenLandscapeLeft : kScreenLandscapeRight;
    else if (width < height && IsLandscape(orientation))
        m_Orientation = orientation == kScreenLandscapeLeft ? kScreenPortraitUpsideDown : kScreenPortrait;
    FitRequestedSizeToOrientation(m_Orientation);
    SetResolution(m_RequestedRenderingWidth > 0 ? m_RequestedRenderingWidth : width, m_RequestedRenderingHeight > 0 ? m_RequestedRenderingHeight : height);
    return m_Orientation;
}

void ScreenManagerIPhone::UpdateSafeArea(float x, float y, float width, float height)
{
    // Kept in drawable pixels and scaled on reading, so a later change of the rendering size needs
    // no new report.
    m_SafeArea = Rectf(x, y, width, height);
}

void ScreenManagerIPhone::UpdateCutouts(const float* x, const float* y, const float* width, const float* height, int32_t count)
{
    const float W = static_cast<float>(m_SystemWidth);
    const float H = static_cast<float>(m_SystemHeight);
    dynamic_array<Rectf> rotated(kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        const float cx = x[i], cy = y[i], cw = width[i], ch = height[i];
        // A quarter turn swaps the sides and picks a new origin corner. With a 2000x1000 drawable,
        // a portrait cutout at (100, 0) sized 400x80 becomes (1920, 100) sized 80x400 in landscape
        // left and (0, 500) sized 80x400 in landscape right.
        switch (m_Orientation)
        {
            case kScreenPortraitUpsideDown: rotated.push_back(Rectf(W - cx - cw, H - cy - ch, cw, ch)); break;
            case kScreenLandscapeLeft: rotated.push_back(Rectf(W - cy - ch, cx, ch, cw)); break;
            case kScreenLandscapeRight: rotated.push_back(Rectf(cy, H - cx - cw, ch, cw)); break;
            default: rotated.push_back(Rectf(cx, cy, cw, ch)); break;
        }
    }
    // A count of zero stores an empty list, which clears the earlier cutouts.
    StoreCutouts(rotated);
}

void ScreenManagerIPhone::UpdateRenderingSize(int32_t width, int32_t height)
{
    SetResolution(width, height);
    GetRenderManager().UpdateAllCameraAspects();
}

void ScreenManagerIPhone::GetWantedRenderingSize(int32_t& width, int32_t& height) const
{
    width = m_RequestedRenderingWidth > 0 ? m_RequestedRenderingWidth : GetWidth();
    height = m_RequestedRenderingHeight > 0 ? m_RequestedRenderingHeight : GetHeight();
}

int32_t ScreenManagerIPhone::EffectiveScreenOrientation() const
{
    return m_OrientationRequestPending ? m_PendingOrientation : m_Orientation;
}

void ScreenManagerIPhone::ClearOrientationRequest()
{
    m_PendingOrientation = 0;
    m_OrientationRequestPending = false;
    m_AutorotationSettingsChanged = false;
}

bool ScreenManagerIPhone::HideHomeIndicator() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->m_HideHomeButton;
}

int32_t ScreenManagerIPhone::DeferSystemGesturesMode() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->m_DeferSystemGesturesMode : 0;
}

void ScreenManagerIPhone::FitRequestedSizeToOrientation(int32_t orientation)
{
    // A request counts only with both sides above 0; otherwise there is no shape to compare.
    if (m_RequestedRenderingWidth <= 0 || m_RequestedRenderingHeight <= 0)
        return;
    const bool swap = (IsPortrait(orientation) && m_RequestedRenderingHeight < m_RequestedRenderingWidth) ||
                      (IsLandscape(orientation) && m_RequestedRenderingWidth < m_RequestedRenderingHeight);
    if (swap)
        std::swap(m_RequestedRenderingWidth, m_RequestedRenderingHeight);
}
