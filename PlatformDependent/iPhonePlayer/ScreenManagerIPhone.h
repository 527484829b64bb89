#pragma once
// This platform's screen manager: the drawable size the shell reports from
// its views, the rendering size (the requested size when scripts set one),
// the orientation, the safe area and the cutouts, and the orientation
// requests of scripts that the application controller applies before the
// next frame. Main thread only.
#include "Runtime/Graphics/ScreenManager.h"

// A resolution may always change and applies at the next surface rebuild;
// the screen lists no modes (the base's answers).
class ScreenManagerIPhone : public ScreenManager
{
public:
    // The density starts as the device's (0 when the device is not known).
    ScreenManagerIPhone();
    void QueueResolutionChange(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    ScreenResolution GetRenderingResolution() const override;
    float ReadBrightness() const override;
    void WriteBrightness(float brightness) override;
    int32_t ReadSleepTimeout() const override;
    void WriteSleepTimeout(int32_t timeout) override;
    Rectf ReadSafeArea() const override;
    void ReadCutouts(dynamic_array<Rectf>& out) const override;
    void StoreCutouts(const dynamic_array<Rectf>& cutouts) override;
    // Applied at the next surface rebuild.
    bool ChangeResolutionNow(int32_t, int32_t, int32_t, int32_t) override { return true; }
    void AskOrientation(int32_t orientation) override;
    // Only the shell sets the orientation (UpdateScreenSize): logged, ignored.
    void SetScreenOrientation(int32_t orientation) override;
    void AllowOrientation(int32_t bits, bool enabled) override;

    // The drawable's pixel size and the content orientation: answers the
    // orientation corrected to the size's aspect (0 changes nothing else).
    int32_t UpdateScreenSize(int32_t width, int32_t height, int32_t orientation);
    void UpdateSafeArea(float x, float y, float width, float height);
    // Portrait pixel rectangles, turned into the current orientation.
    void UpdateCutouts(const float* x, const float* y, const float* width, const float* height, int32_t count);
    // The main surface's target size after a rebuild; the cameras follow it.
    void UpdateRenderingSize(int32_t width, int32_t height);

    uint32_t GetSystemWidth() const { return m_SystemWidth; }
    uint32_t GetSystemHeight() const { return m_SystemHeight; }
    // Per side the requested rendering side when above 0, else the current one.
    void GetWantedRenderingSize(int32_t& width, int32_t& height) const;
    // The requested orientation while a request is pending, else the current one.
    int32_t EffectiveScreenOrientation() const;
    bool IsOrientationRequestPending() const { return m_OrientationRequestPending; }
    bool IsAutorotationRequested() const { return m_AutorotationRequested; }
    bool AutorotationSettingsChanged() const { return m_AutorotationSettingsChanged; }
    // Keeps whether auto-rotation is requested.
    void ClearOrientationRequest();
    // The player settings "hideHomeButton" and "deferSystemGesturesMode" (bits:
    // 1 top, 2 left, 4 bottom, 8 right); false and 0 without settings.
    bool HideHomeIndicator() const;
    int32_t DeferSystemGesturesMode() const;

private:
    void FitRequestedSizeToOrientation(int32_t orientation);
    // Rendering pixels per drawable pixel; 1 while no drawable size is known.
    float ScaleX() const;
    float ScaleY() const;

    uint32_t m_SystemWidth = 0;
    uint32_t m_SystemHeight = 0;
    Rectf m_SafeArea{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_RequestedRenderingWidth = 0;
    int32_t m_RequestedRenderingHeight = 0;
    int32_t m_PendingOrientation = 0;
    bool m_AutorotationRequested = false;
    bool m_AutorotationSettingsChanged = false;
    bool m_OrientationRequestPending = false;
    dynamic_array<Rectf> m_Cutouts{kMemManager};
};

// The global screen manager as this platform's; null outside its lifetime.
ScreenManagerIPhone* GetScreenManagerIPhonePtr();
