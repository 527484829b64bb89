#pragma once
// The platform screen manager: resolution, orientation and cursor state. Until
// the platform side fills it in, it records what the platform layer asks of
// it: the orientations auto-rotation may use, the last requested orientation
// and whether the lower-resolution blit texture was asked for. Start-up
// creates it and shutdown deletes it.
#include <cstdint>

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

class ScreenManager
{
public:
    // Sets (enabled) or clears the bits in the enabled auto-rotation set.
    void EnableAutorotationOrientations(int32_t bits, bool enabled);
    int32_t GetEnabledAutorotationOrientations() const { return m_EnabledOrientations; }
    void RequestScreenOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    // The last requested orientation; 0 before the first request.
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    // The copy source for a lower rendering resolution, made when none exists.
    void CreateLowerResolutionBlitTexture() { m_HasBlitTexture = true; }
    bool HasLowerResolutionBlitTexture() const { return m_HasBlitTexture; }

private:
    int32_t m_EnabledOrientations = 0;
    int32_t m_RequestedOrientation = 0;
    bool m_HasBlitTexture = false;
};

// Creates the screen manager and makes it the global one (once).
void CreateScreenManager();
void DestroyScreenManager();
// Null outside Create .. Destroy.
ScreenManager* GetScreenManagerPtr();
// The screen manager; only between Create and Destroy.
ScreenManager& GetScreenManager();
