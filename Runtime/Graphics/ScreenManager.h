#pragma once
// The screen manager: resolution, orientation and cursor state. The platform
// derives its own (made by CreatePlatformScreenManager) and overrides the
// virtual operations; the base records what is asked of it: the requested
// resolution, the orientations auto-rotation may use, the last requested
// orientation and whether the lower-resolution blit texture was asked for.
// Start-up creates it and shutdown deletes it.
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

// The texture the picture is copied to the screen from when the engine renders
// below the screen's resolution: the source it currently names.
struct ScreenBlitTexture
{
    uint32_t textureID = 0;
    int32_t width = 0;
    int32_t height = 0;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
};

// A screen size in pixels with its refresh rate.
struct ScreenResolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class ScreenManager
{
public:
    virtual ~ScreenManager() = default;

    // Stores the request; ApplyPendingResolution applies it (once).
    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate);
    void ApplyPendingResolution();
    bool HasPendingResolution() const { return m_HasPendingResolution; }
    virtual bool MayChangeResolution() { return true; }
    virtual bool ApplyResolutionNow(int32_t, int32_t, int32_t, int32_t) { return true; }
    // The screen's modes; none by default.
    virtual void ListResolutions(dynamic_array<ScreenResolution>& out) const { out.clear(); }
    virtual ScreenResolution GetCurrentResolution() const { return {m_Width, m_Height, 0}; }
    virtual ScreenResolution GetRenderingResolution() const { return {m_Width, m_Height, 0}; }
    virtual float GetBrightness() const { return 1.0f; }
    virtual void SetBrightness(float) {}
    // Minutes of idle before the screen sleeps; -1 never.
    virtual int32_t GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int32_t) {}
    // The whole screen, and no cutouts.
    virtual Rectf GetSafeArea() const;
    virtual void GetCutouts(dynamic_array<Rectf>& out) const { out.clear(); }
    virtual void SetCutouts(const dynamic_array<Rectf>&) {}
    virtual bool IsFullScreenMode() const { return true; }
    virtual int32_t FullScreenMode() const { return m_FullScreenMode; }

    // Sets (enabled) or clears the bits in the enabled auto-rotation set.
    virtual void EnableAutorotationOrientations(int32_t bits, bool enabled);
    int32_t GetEnabledAutorotationOrientations() const { return m_EnabledOrientations; }
    virtual void RequestScreenOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    // The last requested orientation; 0 before the first request.
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    // The copy source for a lower rendering resolution, made when none exists.
    void CreateLowerResolutionBlitTexture() { m_HasBlitTexture = true; }
    bool HasLowerResolutionBlitTexture() const { return m_HasBlitTexture; }
    ScreenBlitTexture& GetLowerResolutionBlitTexture() { return m_BlitTexture; }

    // The size the engine renders at in pixels and the screen's density.
    void SetResolution(int32_t width, int32_t height) { m_Width = width; m_Height = height; }
    virtual int32_t GetWidth() const { return m_Width; }
    virtual int32_t GetHeight() const { return m_Height; }
    void SetDPI(float dpi) { m_DPI = dpi; }
    virtual float GetDPI() const { return m_DPI; }
    virtual void SetScreenOrientation(int32_t orientation) { m_Orientation = orientation; }
    virtual int32_t GetScreenOrientation() const { return m_Orientation; }

    // The last resolution request (0 sides before the first).
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }

    // The cursor: visibility, lock state (0 none) and the reasons (bits) that
    // currently allow locking it.
    void SetCursorVisible(bool visible) { m_CursorVisible = visible; }
    bool GetCursorVisible() const { return m_CursorVisible; }
    void SetCursorLockState(int32_t state) { m_CursorLockState = state; }
    int32_t GetCursorLockState() const { return m_CursorLockState; }
    void AllowCursorLock(int32_t reasonBits, bool allowed);
    int32_t GetCursorLockAllowedBits() const { return m_CursorLockAllowed; }
    // The platform's cursor follows the state: nothing to do without a mouse.
    void UpdatePlatformCursor() { ++m_CursorUpdates; }
    uint32_t GetCursorUpdateCount() const { return m_CursorUpdates; }

    // Frame steps: the mouse-in-window check and the resolution update, which
    // have nothing to do on a touch screen; the back buffer is the render target.
    void ProcessMouseInWindow() {}
    void UpdateResolution() {}
    void EndOfFrameForDisplay(int32_t) {}
    bool IsStereoscopic() const { return false; }

protected:
    int32_t m_Orientation = 0;

private:
    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    int32_t m_FullScreenMode = 0;
    int32_t m_RequestedRefreshRate = 0;
    bool m_HasPendingResolution = false;
    int32_t m_EnabledOrientations = 0;
    int32_t m_RequestedOrientation = 0;
    bool m_HasBlitTexture = false;
    ScreenBlitTexture m_BlitTexture;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    float m_DPI = 0.0f;
    bool m_CursorVisible = true;
    int32_t m_CursorLockState = 0;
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
