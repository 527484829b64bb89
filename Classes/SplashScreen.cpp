/*
 * Builds, turns and removes the launch splash and its activity indicator, with their shared state
 * in gSplash. ShowSplashScreen clears an earlier splash, then Create reads the allowed
 * orientations, makes the view, hangs it on the window and has it choose a launch image. On a
 * rotation, a splash that follows it chooses its image again, while a fixed one gets its transform
 * applied anew through FinishSplashRotation. HideSplashScreen detaches and deletes view and
 * controller, so the indicator has to be hidden before it.
 */
#include "Classes/SplashScreen.h"
#include <sys/stat.h>
#include "Classes/DisplayManager.h"
#include "Classes/OrientationSupport.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Flexible width and height.
constexpr int kSplashFlexibleSizeMask = 18;

bool LaunchImageInBundle(const char* name)
{
    const core::string path = Format("%s/%s.png", ShellMainBundlePath(), name);
    struct stat info;
    // A folder of that name does not count as an image.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The view, controller and indicator are owned here and deleted by the hide functions. The lookup
// and the idiom are settings that outlast a splash.
struct SplashState
{
    SplashScreen* view = nullptr;
    SplashScreenController* controller = nullptr;
    ActivityIndicator* indicator = nullptr;
    bool followsRotation = false;
    // No launch nibs or storyboards exist on this platform.
    bool launchNibUsed = false;
    int64_t fixedOrientation = 1;
    LaunchImageLookup lookup = &LaunchImageInBundle;
    InterfaceIdiom idiom = InterfaceIdiom::kPhone;
};
SplashState gSplash;

bool IsSide(double width, double height, double side)
{
    // Either side may match because the bounds can swap on rotation: 568 fits both 320 by 568 and
    // 568 by 320. Comparing exactly works since a double holds whole numbers of this size without
    // rounding.
    return width == side || height == side;
}

void FinishSplashRotation(ShellViewController* controller, int64_t)
{
    // The splash may be gone by the time this runs, hence the test of the view.
    if (!gSplash.followsRotation && gSplash.view)
        ApplyOrientationTransform(*controller, *gSplash.view, gSplash.fixedOrientation);
}
} // namespace

const char* OrientationSuffix(int64_t orientation, const OrientationMask& mask)
{
    const bool portraitAllowed = mask.portrait || mask.portraitUpsideDown;
    const bool landscapeAllowed = mask.landscapeLeft || mask.landscapeRight;
    // The orientation decides only when the mask allows it. Orientation 3 with a portrait-only
    // mask falls through to -Portrait, and an empty mask gives -Landscape even for orientation 1.
    if ((orientation == 1 || orientation == 2) && portraitAllowed)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscapeAllowed)
        return "-Landscape";
    return portraitAllowed ? "-Portrait" : "-Landscape";
}

void LaunchImageNames(InterfaceIdiom idiom, const OrientationMask& mask, double width, double height, int64_t orientation, double scale,
                      dynamic_array<core::string>& names)
{
    // Names go from the most specific to the plain LaunchImage, and UpdateOrientation takes the
    // first that exists, so a new name belongs before the more general ones.
    names.clear();
    const char* suffix = OrientationSuffix(orientation, mask);
    if (idiom == InterfaceIdiom::kPad)
    {
        // Landscape at scale 2 gives LaunchImage-700-Landscape@2x~ipad.
        names.push_back(Format("LaunchImage%s%s%s~ipad", "-700", suffix, scale > 1.0 ? "@2x" : ""));
        names.push_back(core::string("LaunchImage"));
        return;
    }
    // A phone of 320 by 568 at scale 2 gets LaunchImage-700-568h@2x, LaunchImage~568h,
    // LaunchImage@2x and LaunchImage, in that order.
    if (IsSide(width, height, 568))
    {
        names.push_back(core::string("LaunchImage-700-568h@2x"));
        names.push_back(core::string("LaunchImage~568h"));
    }
    else if (IsSide(width, height, 667))
    {
        // Below scale 2 the plain image is preferred, with the @2x one still there to fall back
        // on.
        if (scale < 2.0)
            names.push_back(core::string("LaunchImage-800-667h"));
        names.push_back(core::string("LaunchImage-800-667h@2x"));
        names.push_back(core::string("LaunchImage~667h"));
    }
    else if (IsSide(width, height, 736))
    {
        if (scale < 3.0)
            names.push_back(Format("LaunchImage-800%s-736h", suffix));
        names.push_back(Format("LaunchImage-800%s-736h@3x", suffix));
        names.push_back(core::string("LaunchImage~736h"));
    }
    else if (IsSide(width, height, 812))
    {
        // The name carries pixels here, 812 times 3 being 2436, and unlike the sizes above this
        // one has no ~812h name.
        if (scale < 3.0)
            names.push_back(Format("LaunchImage-1100%s-2436h", suffix));
        names.push_back(Format("LaunchImage-1100%s-2436h@3x", suffix));
    }
    if (scale > 1.0)
        names.push_back(core::string("LaunchImage@2x"));
    names.push_back(core::string("LaunchImage"));
}

SplashScreen* SplashScreen::Instance()
{
    return gSplash.view;
}

void SplashScreen::UpdateOrientation(int64_t orientation, const OrientationMask& mask)
{
    const double scale = ScreenScaleFactor(ShellScreen::Main());
    // The engine takes whole pixels, so the bounds are multiplied by the scale and cut: 375 points
    // at scale 2 make 750.
    EngineUpdateScreenSize(static_cast<int32_t>(GetBoundsWidth() * scale), static_cast<int32_t>(GetBoundsHeight() * scale),
                           static_cast<int32_t>(orientation));
    const ShellScreen& screen = ShellScreen::Main();
    dynamic_array<core::string> names(kMemTempAlloc);
    LaunchImageNames(gSplash.idiom, mask, screen.GetBoundsWidth(), screen.GetBoundsHeight(), orientation, screen.GetScale(), names);
    for (const core::string& name : names)
    {
        // When no name is found the loop runs out and m_ImageName keeps the image chosen before.
        if (gSplash.lookup(name.c_str()))
        {
            m_ImageName = name;
            return;
        }
    }
}

SplashScreenController* SplashScreenController::Instance()
{
    return gSplash.controller;
}

void SplashScreenController::Create(ShellWindow* window)
{
    // Bit n of the mask stands for orientation n: 26, which is 2 + 8 + 16, allows portrait and
    // both landscapes but not upside down.
    const uint32_t supported = GetQuarnInterfaceInfo().supportedInterfaceOrientations;
    // The kit's landscape right is the engine's landscape left.
    _supportedOrientations.portrait = (supported & (1u << 1)) != 0;
    _supportedOrientations.portraitUpsideDown = (supported & (1u << 2)) != 0;
    _supportedOrientations.landscapeLeft = (supported & (1u << 3)) != 0;
    _supportedOrientations.landscapeRight = (supported & (1u << 4)) != 0;

    const ShellScreen& screen = ShellScreen::Main();
    const double width = screen.GetBoundsWidth();
    const double height = screen.GetBoundsHeight();
    const bool phone = gSplash.idiom == InterfaceIdiom::kPhone;
    // A phone without a side of 736 on a kit below 11.0 gets a splash fixed in portrait; the
    // others turn with the device.
    gSplash.followsRotation = IsSide(width, height, 736) || !phone || ShellKitVersionAtLeast("11.0");
    gSplash.fixedOrientation = 1;

    SplashScreen* view = new SplashScreen();
    gSplash.view = view;
    view->SetBounds(width, height);
    view->SetContentScaleFactor(ScreenScaleFactor(screen));
    // A fixed splash gives up landscape only if some portrait is allowed, since a landscape-only
    // mask would otherwise end up empty. SupportedInterfaceOrientations reads this mask, so it is
    // settled before the window gets the controller.
    if (gSplash.followsRotation)
        view->SetAutoresizingMask(kSplashFlexibleSizeMask);
    else if (_supportedOrientations.portrait || _supportedOrientations.portraitUpsideDown)
        _supportedOrientations.landscapeLeft = _supportedOrientations.landscapeRight = false;

    window->SetRootViewController(this);
    SetView(view);
    window->AddSubview(view);
    window->BringSubviewToFront(view);

    const int64_t orientation = ClampedInterfaceOrientation(*this);
    view->UpdateOrientation(orientation, _supportedOrientations);
    int64_t shown = gSplash.followsRotation ? orientation : gSplash.fixedOrientation;
    // These phone sizes show the view upright although they follow rotation: at orientation 3 the
    // image was chosen for 3, but the transform is applied for 1.
    if (phone && gSplash.followsRotation && (IsSide(width, height, 568) || IsSide(width, height, 667)) && !gSplash.launchNibUsed)
        shown = 1;
    ApplyOrientationTransform(*this, *view, shown);
}

uint32_t SplashScreenController::SupportedInterfaceOrientations() const
{
    // Packs the flags back into the bits Create read them from, after any narrowing there:
    // portrait with landscapeLeft gives 2 + 8 = 10.
    return (_supportedOrientations.portrait ? 2u : 0u) | (_supportedOrientations.portraitUpsideDown ? 4u : 0u) |
           (_supportedOrientations.landscapeLeft ? 8u : 0u) | (_supportedOrientations.landscapeRight ? 16u : 0u);
}

void SplashScreenController::ViewWillTransitionToSize(double width, double height, ShellTransitionCoordinator* coordinator)
{
    const int64_t cur = ClampedInterfaceOrientation(*this);
    const ShellAffineTransform target = coordinator ? coordinator->GetTargetTransform() : ShellAffineTransform{0, 0, 0, 0, 0, 0};
    // The rotation is still ahead, so the coming orientation is worked out from the present one
    // and the transition's transform.
    const int64_t next = OrientationAfterTransform(static_cast<int>(cur), target);
    if (gSplash.followsRotation && gSplash.view)
        gSplash.view->UpdateOrientation(next, _supportedOrientations);
    if (coordinator)
        coordinator->AnimateAlongsideTransition(&FinishSplashRotation, this, 0);
    QuarnViewControllerBase::ViewWillTransitionToSize(width, height, coordinator);
}

void ShowSplashScreen(ShellWindow* window)
{
    // A splash still shown from an earlier start gives way to the new one.
    HideActivityIndicator();
    // This follows the indicator's removal because HideActivityIndicator needs gSplash.view to
    // detach the indicator, and this call deletes the view.
    HideSplashScreen();
    // No launch storyboard exists on this platform: the controller builds the splash view.
    gSplash.controller = new SplashScreenController();
    gSplash.controller->Create(window);
    window->MakeKeyAndVisible();
}

void HideSplashScreen()
{
    if (ShellWindow* window = ShellWindow::KeyWindow())
    {
        // The window lets go before the deletes below, or it would keep dangling pointers. A root
        // controller or view that has already replaced the splash is left in place.
        if (window->GetRootViewController() == gSplash.controller)
            window->SetRootViewController(nullptr);
        if (window->GetRootView() == gSplash.view)
            window->AddSubview(nullptr);
    }
    // Deleting null does nothing, so hiding twice, or before a splash was shown, is allowed.
    delete gSplash.view;
    delete gSplash.controller;
    gSplash.view = nullptr;
    gSplash.controller = nullptr;
}

void ActivityIndicator::Show(ShellView* parent)
{
    // The parent is stored before the layout, which returns early without one and would leave the
    // centre unset.
    _parent = parent;
    parent->AddSubview(this);
    m_Animating = true;
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    if (!_parent)
        return;
    // In a parent of 320 by 568 the centre is 160, 284.
    m_CenterX = _parent->GetBoundsWidth() * 0.5;
    m_CenterY = _parent->GetBoundsHeight() * 0.5;
}

void ShowActivityIndicator(ShellView* parent, int style)
{
    // A negative style asks for no indicator. While one is shown, a further call changes nothing,
    // even with another style or parent.
    if (style < 0 || gSplash.indicator || !parent)
        return;
    gSplash.indicator = new ActivityIndicator(style);
    gSplash.indicator->SetContentScaleFactor(ShellScreen::Main().GetScale());
    gSplash.indicator->Show(parent);
}

void HideActivityIndicator()
{
    if (!gSplash.indicator)
        return;
    gSplash.indicator->StopAnimating();
    if (gSplash.view)
        gSplash.view->RemoveSubview(gSplash.indicator);
    delete gSplash.indicator;
    gSplash.indicator = nullptr;
}

ActivityIndicator* CurrentActivityIndicator()
{
    return gSplash.indicator;
}

void SetLaunchImageLookupForTests(LaunchImageLookup lookup)
{
    // Null brings back the lookup in the bundle.
    gSplash.lookup = lookup ? lookup : &LaunchImageInBundle;
}

void SetInterfaceIdiomForTests(InterfaceIdiom idiom)
{
    // A splash already on screen keeps its followsRotation, which Create worked out from the
    // earlier idiom; its next choice of image uses the new one.
    gSplash.idiom = idiom;
}
