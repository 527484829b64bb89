#pragma once
// The screens the kit shows on: the main screen first, then the connected
// ones in the order they came. Headless the main screen is 667 x 375 points
// at scale 2 (1334 x 750 pixels), 60 frames a second at most, brightness 1,
// sRGB. Connecting and disconnecting a screen posts the kit's screen
// notifications with the screen as the object. Main thread only.
#include <cstddef>
#include <cstdint>

// Posted after a screen joins the list, and before it leaves (and is freed).
extern const char* const kShellScreenDidConnectNotification;
extern const char* const kShellScreenDidDisconnectNotification;

// A screen mode's size in pixels.
struct ShellScreenMode
{
    int32_t width = 0;
    int32_t height = 0;
};

// Overscan compensation values; 2 is none.
constexpr int32_t kShellOverscanCompensationNone = 2;
// Display gamuts.
constexpr int32_t kShellDisplayGamutSRGB = 1;
constexpr int32_t kShellDisplayGamutP3 = 2;

class ShellScreen
{
public:
    using MaximumFramesPerSecondBody = int64_t (*)(const ShellScreen& screen);

    static ShellScreen& Main();
    static size_t GetScreenCount();
    // Null past the end; index 0 is the main screen.
    static ShellScreen* GetScreen(size_t index);
    // A new screen of the size in points at the scale; posts the connect notification.
    static ShellScreen& Connect(double widthPoints, double heightPoints, double scale);
    // Posts the disconnect notification, then frees the screen; the main
    // screen and unknown screens stay.
    static bool Disconnect(ShellScreen& screen);

    // The bounds in points.
    double GetBoundsWidth() const { return m_BoundsWidth; }
    double GetBoundsHeight() const { return m_BoundsHeight; }
    double GetScale() const { return m_Scale; }
    // The scale of the physical pixels (what the screen reads; may be 0 or NaN
    // on a screen that does not know it).
    double GetNativeScale() const { return m_NativeScale; }
    void SetNativeScale(double scale) { m_NativeScale = scale; }
    int32_t GetDisplayGamut() const { return kShellDisplayGamutSRGB; }

    // The brightness is kept as set; the kit clamps nothing.
    double GetBrightness() const { return m_Brightness; }
    void SetBrightness(double brightness) { m_Brightness = brightness; }

    // Recorded, nothing else: no screen of this kit has other modes or overscan.
    ShellScreenMode GetPreferredMode() const { return m_PreferredMode; }
    ShellScreenMode GetCurrentMode() const { return m_CurrentMode; }
    void SetCurrentMode(ShellScreenMode mode) { m_CurrentMode = mode; }
    int32_t GetOverscanCompensation() const { return m_OverscanCompensation; }
    void SetOverscanCompensation(int32_t value) { m_OverscanCompensation = value; }

    // Native on kits from 10.3; on older kits the added body, or 0.
    int64_t MaximumFramesPerSecond() const;
    // The display's own rate (a window's monitor); headless screens have 60.
    void SetMaximumFramesPerSecond(int64_t framesPerSecond) { m_MaximumFramesPerSecond = framesPerSecond; }
    static bool InstancesRespondToMaximumFramesPerSecond();
    static void AddMaximumFramesPerSecond(MaximumFramesPerSecondBody body);
    // The main screen as it started, the connected screens gone (without
    // notifications), the optional method native again.
    static void ResetForTests();

    ShellScreen(double widthPoints, double heightPoints, double scale);

private:
    double m_BoundsWidth;
    double m_BoundsHeight;
    double m_Scale;
    double m_NativeScale;
    double m_Brightness = 1.0;
    ShellScreenMode m_PreferredMode;
    ShellScreenMode m_CurrentMode;
    int32_t m_OverscanCompensation = 0;
    int64_t m_MaximumFramesPerSecond = 60;
};
