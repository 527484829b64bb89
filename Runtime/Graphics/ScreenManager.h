#pragma once
// The screen manager: the engine's one view of the screen. The base holds the
// state and the platform-neutral rules (resolution requests, orientations,
// cursor visibility and lock, the lower-resolution blit texture); the
// platform derives its own (made by CreatePlatformScreenManager) for what
// only it can answer. Start-up creates it and shutdown deletes it.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

// Bits of the enabled auto-rotation set.
constexpr int32_t kAutorotatePortrait = 1;
constexpr int32_t kAutorotatePortraitUpsideDown = 2;
constexpr int32_t kAutorotateLandscapeLeft = 4;
constexpr int32_t kAutorotateLandscapeRight = 8;

// Screen orientations: 0 unknown, then these; 5 only as a request.
constexpr int32_t kScreenPortrait = 1;
constexpr int32_t kScreenPortraitUpsideDown = 2;
constexpr int32_t kScreenLandscapeLeft = 3;
constexpr int32_t kScreenLandscapeRight = 4;
constexpr int32_t kScreenAutoRotation = 5;

// A screen size in pixels with its refresh rate.
struct ScreenResolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class LowerResBlitTexture;

class ScreenManager
{
public:
    virtual ~ScreenManager() = default;

    // A resolution request: stored (-1 leaves a value as it is) and applied
    // once by ApplyQueuedResolution, which is false when nothing is queued or
    // the resolution may not change.
    virtual void QueueResolutionChange(int32_t width, int32_t height, int32_t fullscreenMode, int32_t refreshRate);
    bool ApplyQueuedResolution();
    bool HasQueuedResolution() const;
    // Fills the request's -1 values from the current state and queues it again.
    void CompleteResolutionRequest();
    virtual bool MayChangeResolution() { return true; }
    virtual bool ChangeResolutionNow(int32_t, int32_t, int32_t, int32_t) { return false; }
    // The screen's modes; none by default.
    virtual void ListResolutions(dynamic_array<ScreenResolution>& out) const { out.clear(); }
    virtual ScreenResolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual ScreenResolution GetRenderingResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual float ReadBrightness() const { return 1.0f; }
    virtual void WriteBrightness(float) {}
    // Minutes of idle before the screen sleeps; -1 never.
    virtual int32_t ReadSleepTimeout() const { return -1; }
    virtual void WriteSleepTimeout(int32_t) {}
    // The whole screen, and no cutouts.
    virtual Rectf ReadSafeArea() const;
    virtual void ReadCutouts(dynamic_array<Rectf>& out) const { out.clear(); }
    virtual void StoreCutouts(const dynamic_array<Rectf>&) {}
    // -1 (unset) and 0..2 are full-screen modes, 3 windowed.
    bool InFullscreenMode() const;
    int32_t ReadFullscreenMode() const { return m_FullscreenMode; }
    virtual bool StereoDisplayActive() const { return false; }
    virtual float GetDPI() const { return m_DPI; }
    void SetDPI(float dpi) { m_DPI = dpi; }

    // Orientations: the bits auto-rotation may use (1 << (orientation - 1)),
    // the last request and the current one.
    virtual void AllowOrientation(int32_t bits, bool allowed);
    int32_t GetAllowedOrientations() const { return m_AllowedOrientations; }
    virtual void AskOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    // The last requested orientation; 0 before the first request.
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    // The player settings' default orientation as a request: 0 portrait, 1
    // upside down, 2 landscape right, 3 landscape left; others ask nothing.
    void ApplyDefaultOrientation(int32_t defaultOrientation);
    virtual void SetScreenOrientation(int32_t orientation) { m_Orientation = orientation; }
    virtual int32_t GetScreenOrientation() const { return m_Orientation; }

    // The size the engine renders at in pixels.
    void SetResolution(int32_t width, int32_t height) { m_Width = width; m_Height = height; }
    virtual int32_t GetWidth() const { return m_Width; }
    virtual int32_t GetHeight() const { return m_Height; }
    // The main display (0) is the screen; others as their display records give them.
    Rectf GetDisplayRect(int32_t displayIndex) const;
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }

    // The cursor. Visibility is pushed to the platform (hidden while locked);
    // the lock is the chosen mode unless suspended or blocked by any reason bit.
    virtual bool CursorAvailable() const { return true; }
    virtual void PushCursorVisibility(bool) {}
    virtual bool CursorLockSuspended(bool /*focus*/) const { return false; }
    virtual void PushCursorLock(int32_t) {}
    virtual bool ReadCursorVisible() const { return m_CursorVisible; }
    virtual void WriteCursorVisible(bool visible);
    void ChooseCursorLock(int32_t mode);
    void BlockCursorLock(bool unblock, uint32_t bit);
    void RecomputeCursorLock(bool focus);
    int32_t GetAppliedCursorLockMode() const { return m_AppliedCursorLockMode; }
    uint32_t GetCursorLockBlockers() const { return m_CursorLockBlockers; }
    // Shown while the mouse is inside the screen.
    void TrackCursorInScreen(float mouseX, float mouseY);
    // The visibility as stored, without telling the platform.
    void SetCursorVisible(bool visible) { m_CursorVisible = visible; }
    bool GetCursorVisible() const { return m_CursorVisible; }
    void SetCursorLockState(int32_t state) { m_CursorLockMode = state; }
    int32_t GetCursorLockState() const { return m_CursorLockMode; }
    // The player's reasons that allow locking: a disallowed reason blocks the lock.
    void AllowCursorLock(int32_t reasonBits, bool allowed);
    int32_t GetCursorLockAllowedBits() const { return m_CursorLockAllowed; }
    // The platform's cursor follows the state: nothing to do without a mouse.
    void UpdatePlatformCursor() { ++m_CursorUpdates; }
    uint32_t GetCursorUpdateCount() const { return m_CursorUpdates; }

    // The texture a reduced-resolution surface is presented through, made on
    // first request (null while objects cannot be made) and destroyed with
    // the screen manager.
    LowerResBlitTexture* ObtainLowerResBlitTexture();
    bool HasLowerResBlitTexture() const;
    void DestroyLowerResBlitTexture();

    // Frame steps: the mouse-in-window check and the resolution update, which
    // have nothing to do on a touch screen; the back buffer is the render target.
    void ProcessMouseInWindow() {}
    void UpdateResolution() {}
    void EndOfFrameForDisplay(int32_t) {}
    bool IsStereoscopic() const { return false; }

protected:
    void SetFullscreenMode(int32_t mode) { m_FullscreenMode = mode; }

    int32_t m_Orientation = 0;

private:
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullscreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    int32_t m_CursorLockMode = 0;
    int32_t m_AppliedCursorLockMode = 0;
    uint32_t m_CursorLockBlockers = 0;
    bool m_CursorVisible = true;
    int32_t m_FullscreenMode = -1;
    int32_t m_AllowedOrientations = 0;
    int32_t m_RequestedOrientation = 0;
    int32_t m_LowerResBlitTextureID = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    float m_DPI = 0.0f;
    int32_t m_CursorLockAllowed = 0;
    uint32_t m_CursorUpdates = 0;
};

// The platform's own screen manager in memory labelled kMemManager (the
// platform layer defines it); freed with its virtual destructor and FreeMemory.
ScreenManager* CreatePlatformScreenManager();
// Creates the screen manager and makes it the global one (once).
void CreateScreenManager();
void DestroyScreenManager();
// Null outside Create .. Destroy.
ScreenManager* GetScreenManagerPtr();
// The screen manager; only between Create and Destroy.
ScreenManager& GetScreenManager();
