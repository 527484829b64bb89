#pragma once
// What the window shows between launch and the first engine frame: the
// launch storyboard, else a launch nib, else the best-fitting launch image,
// optionally with a spinning activity indicator. The splash view tells the
// screen manager its pixel size and orientation so the engine has screen
// values before the game view is shown. Main thread only.
#include <cstdint>
#include "Classes/QuarnViewController.h"
#include "Platform/Shell/ShellView.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShellWindow;

// Engine screen orientations the splash supports.
struct OrientationMask
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeLeft = false;
    bool landscapeRight = false;
};

// The device's user-interface idiom.
enum class InterfaceIdiom
{
    kPhone = 0,
    kPad = 1,
};

// "-Portrait" or "-Landscape" for the orientation and what the mask allows.
const char* OrientationSuffix(int64_t orientation, const OrientationMask& mask);
// The launch image names to try, in order, for a screen of the bounds (in
// points) at the scale.
void LaunchImageNames(InterfaceIdiom idiom, const OrientationMask& mask, double width, double height, int64_t orientation, double scale,
                      dynamic_array<core::string>& names);

class SplashScreen : public ShellView
{
public:
    // Null once hidden.
    static SplashScreen* Instance();
    // Reports the size and orientation, then picks the launch image.
    void UpdateOrientation(int64_t orientation, const OrientationMask& mask);
    // The launch image shown; empty when none was found (headless, the name
    // is recorded only).
    const core::string& GetImageName() const { return m_ImageName; }

private:
    core::string m_ImageName;
};

class SplashScreenController : public QuarnViewControllerBase
{
public:
    static SplashScreenController* Instance();
    void Create(ShellWindow* window);
    uint32_t SupportedInterfaceOrientations() const override;
    void ViewWillTransitionToSize(double width, double height, ShellTransitionCoordinator* coordinator) override;
    const OrientationMask& GetSupportedOrientations() const { return _supportedOrientations; }

private:
    OrientationMask _supportedOrientations;
};

class ActivityIndicator : public ShellView
{
public:
    explicit ActivityIndicator(int style) : m_Style(style) {}
    void Show(ShellView* parent);
    void LayoutSubviews() override;
    int GetStyle() const { return m_Style; }
    bool IsAnimating() const { return m_Animating; }
    void StopAnimating() { m_Animating = false; }
    double GetCenterX() const { return m_CenterX; }
    double GetCenterY() const { return m_CenterY; }

private:
    ShellView* _parent = nullptr;
    int m_Style;
    bool m_Animating = false;
    double m_CenterX = 0.0;
    double m_CenterY = 0.0;
};

void ShowSplashScreen(ShellWindow* window);
void HideSplashScreen();
// Shown on the parent for a style of 0 or more, once.
void ShowActivityIndicator(ShellView* parent, int style);
void HideActivityIndicator();
ActivityIndicator* CurrentActivityIndicator();
// Whether a launch image of the name is in the bundle (tests install a lookup).
using LaunchImageLookup = bool (*)(const char* name);
void SetLaunchImageLookupForTests(LaunchImageLookup lookup);
// The user-interface idiom (tests); phone by default.
void SetInterfaceIdiomForTests(InterfaceIdiom idiom);
