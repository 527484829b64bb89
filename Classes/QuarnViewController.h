#pragma once
// The view controllers the game view sits in. Which one is the window's root
// decides the interface orientations the kit allows: the default controller
// allows the orientations the engine enabled for auto-rotation, each fixed
// controller exactly one. The base answers the kit's questions about the
// status bar, the home indicator and the deferred screen edges, keeps the
// game view's content orientation in step with system rotations and posts a
// notification for each of its lifecycle calls. Main thread only.
#include <cstdint>
#include "Platform/Shell/ShellViewController.h"
#include "PlatformDependent/iPhonePlayer/BundleInfo.h"

// The information-property keys of the interface.
using QuarnInterfaceInfo = BundleInterfaceKeys;
// The main bundle's, read on first use, unless a test installed others.
const QuarnInterfaceInfo& GetQuarnInterfaceInfo();
// Null goes back to the main bundle's; also forgets the status-bar answers read.
void SetQuarnInterfaceInfoForTests(const QuarnInterfaceInfo* info);

class QuarnViewControllerBase : public ShellViewController
{
public:
    bool ShouldAutorotate() const override { return true; }
    // Read once for the process: hidden unless the key says otherwise.
    bool PrefersStatusBarHidden() const override;
    int PreferredStatusBarStyle() const override;
    bool PrefersHomeIndicatorAutoHidden() const override;
    uint32_t PreferredScreenEdgesDeferringSystemGestures() const override;
    // A rotation to a supported orientation turns the game view's content,
    // bracketed by the keyboard's reorientation; the kit's own call follows.
    void ViewWillTransitionToSize(double width, double height, ShellTransitionCoordinator* coordinator) override;

    void ViewWillLayoutSubviews() override;
    void ViewDidLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
};

// Allows the engine's enabled orientations; only for auto-rotation.
class QuarnDefaultViewController : public QuarnViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() const override;
};

// Allows one orientation and makes it the application's when it appears.
class QuarnFixedOrientationViewController : public QuarnViewControllerBase
{
public:
    explicit QuarnFixedOrientationViewController(int64_t orientation) : m_Orientation(orientation) {}
    uint32_t SupportedInterfaceOrientations() const override { return 1u << m_Orientation; }
    void ViewWillAppear(bool animated) override;
    int64_t FixedOrientation() const { return m_Orientation; }

private:
    int64_t m_Orientation;
};

class QuarnPortraitOnlyViewController : public QuarnFixedOrientationViewController
{
public:
    QuarnPortraitOnlyViewController() : QuarnFixedOrientationViewController(1) {}
};

class QuarnPortraitUpsideDownOnlyViewController : public QuarnFixedOrientationViewController
{
public:
    QuarnPortraitUpsideDownOnlyViewController() : QuarnFixedOrientationViewController(2) {}
};

// The kit's landscape left: the engine's landscape right.
class QuarnLandscapeLeftOnlyViewController : public QuarnFixedOrientationViewController
{
public:
    QuarnLandscapeLeftOnlyViewController() : QuarnFixedOrientationViewController(4) {}
};

// The kit's landscape right: the engine's landscape left.
class QuarnLandscapeRightOnlyViewController : public QuarnFixedOrientationViewController
{
public:
    QuarnLandscapeRightOnlyViewController() : QuarnFixedOrientationViewController(3) {}
};

// The controller's interface orientation, above 4 (or below 1) as 1.
int64_t ClampedInterfaceOrientation(const ShellViewController& controller);
