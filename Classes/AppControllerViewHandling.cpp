// The application controller's view handling: the start-up interface, the
// game view's arrival, the root controller swaps that scripted orientations
// and auto-rotation settings ask for, and the content orientation.
#include <cstdio>
#include "Classes/AppControllerState.h"
#include "Classes/DisplayManager.h"
#include "Classes/QuarnAppController.h"
#include "Classes/QuarnView.h"
#include "Classes/QuarnViewController.h"
#include "Classes/ShellStandIns.h"
#include "Classes/SplashScreen.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellViewController.h"
#include "Platform/Shell/ShellWindow.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/GfxDevice/EngineServices.h"

namespace
{
// Flexible width and height.
constexpr int kFlexibleSizeMask = 18;

int64_t ClampOrientation(int64_t orientation)
{
    // Anything outside 1 to 4 becomes portrait, not the nearest end: 0 and 7 both give 1, while 3
    // stays 3. The result can therefore pick a fixed-orientation slot.
    return orientation >= 1 && orientation <= 4 ? orientation : 1;
}
} // namespace

QuarnView* QuarnAppController::CreateQuarnView()
{
    return QuarnView::CreateFromMainScreen();
}

ShellViewController* QuarnAppController::CreateQuarnViewControllerDefault()
{
    return new QuarnDefaultViewController();
}

ShellViewController* QuarnAppController::CreateQuarnViewControllerForOrientation(int64_t interfaceOrientation)
{
    // These are interface orientations, with landscape right as 3 and left as 4; the kit's device
    // orientations number the two the other way round.
    switch (interfaceOrientation)
    {
        case 1: return new QuarnPortraitOnlyViewController();
        case 2: return new QuarnPortraitUpsideDownOnlyViewController();
        case 3: return new QuarnLandscapeRightOnlyViewController();
        case 4: return new QuarnLandscapeLeftOnlyViewController();
        default: ShellAssertionFailure("bad UIInterfaceOrientation provided");
    }
}

ShellViewController* QuarnAppController::CreateRootViewControllerForOrientation(int64_t interfaceOrientation)
{
    ShellAssert(interfaceOrientation != 0, "Bad UIInterfaceOrientation provided");
    ShellAssert(interfaceOrientation > 0 && interfaceOrientation < kOrientationCount, "bad UIInterfaceOrientation provided");
    // Each fixed orientation gets one controller, made on first request and kept for reuse; slot 0
    // is left for the auto-rotating one. The slot is taken by reference so that the assignment
    // below fills the array.
    ShellViewController*& slot = _viewControllerForOrientation[interfaceOrientation];
    if (!slot)
        slot = CreateQuarnViewControllerForOrientation(interfaceOrientation);
    return slot;
}

ShellViewController* QuarnAppController::CreateRootViewController()
{
    if (EngineIsAutorotationRequested())
    {
        if (!_viewControllerForOrientation[0])
            _viewControllerForOrientation[0] = CreateQuarnViewControllerDefault();
        return _viewControllerForOrientation[0];
    }
    // Before the first screen size the orientation is still unknown (0):
    // the interface starts in portrait rather than failing.
    return CreateRootViewControllerForOrientation(ClampOrientation(EngineGetEffectiveOrientation()));
}

ShellViewController* QuarnAppController::TopMostController() const
{
    // Follows the chain of presented controllers to its end; without a window the answer is null.
    ShellViewController* top = _window ? _window->GetRootViewController() : nullptr;
    while (top && top->GetPresentedViewController())
        top = top->GetPresentedViewController();
    return top;
}

void QuarnAppController::WillStartWithViewController(ShellViewController* controller)
{
    _quarnView->SetContentScaleFactor(ScreenScaleFactor(ShellScreen::Main()));
    _quarnView->SetAutoresizingMask(kFlexibleSizeMask);
    _rootView = _quarnView;
    controller->SetView(_rootView);
}

void QuarnAppController::DidTransitionToViewController(ShellViewController* toController, ShellViewController*)
{
    const int64_t orientation = toController->GetInterfaceOrientation();
    // The old orientation is read from the view's content, not from _curOrientation, which
    // OrientInterface has already moved to the new value by the time it gets here.
    _quarnView->WillRotateToOrientation(static_cast<int>(orientation), static_cast<int>(ClampOrientation(_quarnView->ContentOrientation())));
    _quarnView->DidRotate();
    _curOrientation = orientation;
}

void QuarnAppController::CreateUI()
{
    ShellAssert(_quarnView != nullptr, "_quarnView should be inited at this point");
    ShellAssert(_window != nullptr, "_window should be inited at this point");
    // Made now but not yet given to the window: the splash screen is shown first, and ShowGameUI
    // hands this controller over.
    _rootController = CreateRootViewController();
    WillStartWithViewController(_rootController);
    ShellAssert(_rootView != nullptr, "_rootView  should be inited at this point");
    ShellAssert(_rootController != nullptr, "_rootController should be inited at this point");

    _window->MakeKeyAndVisible();
    // Animations stay off from here until the end of ShowGameUI.
    ShellSetAnimationsEnabled(false);
    ShowSplashScreen(_window);
    _window->MakeKeyAndVisible();

    ShellViewController* splash = _window->GetRootViewController();
    // The starting orientation follows the controller the window has at this moment, not
    // _rootController; with none it is portrait.
    UpdateAppOrientation(splash ? ClampedInterfaceOrientation(*splash) : 1);

    const QuarnInterfaceInfo& info = GetQuarnInterfaceInfo();
    ShowActivityIndicator(SplashScreen::Instance(), info.loadingActivityIndicatorStyle);
    if (info.viewControllerBasedStatusBarAppearance == 0)
        std::printf("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\n"
                    "Apple actively discourages that, and all application-wide methods of changing status bar appearance are deprecated\n");
}

void QuarnAppController::UpdateAppOrientation(int64_t interfaceOrientation)
{
    _curOrientation = interfaceOrientation;
    if (!_quarnView)
        return;
    _quarnView->WillRotateToOrientation(static_cast<int>(interfaceOrientation), 0);
    _quarnView->DidRotate();
}

void QuarnAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // This may replace _rootController, so it runs before the controller is given to the window
    // below. Until gAppReady is set, a swap made here does not call EngineOrientationChanged.
    CheckOrientationRequest();
    RecreateRenderingSurface(_quarnView);

    if (_window)
    {
        _window->AddSubview(_rootView);
        _window->SetRootViewController(_rootController);
        _window->BringSubviewToFront(_rootView);
    }
    if (_rootController)
        UpdateAppOrientation(ClampedInterfaceOrientation(*_rootController));

    gAppReady = true;
    // CallbackPresent returns early while this is set, so the frame run here is not presented.
    // Repaint then runs the next one with presenting allowed. A paused engine runs neither frame.
    gSkipPresent = true;
    if (!EngineIsPaused())
        RunEngineFrameForRefresh();
    gSkipPresent = false;
    Repaint();
    ShellSetAnimationsEnabled(true);
}

void QuarnAppController::TransitionToViewController(ShellViewController* controller)
{
    WillTransitionToViewController(controller, _rootController);
    _window->SetHidden(true);
    _window->SetHidden(false);

    // In the kit a view belongs to one controller at a time, so the old controller lets go of it
    // before the new one takes it.
    if (_rootController)
        _rootController->SetView(nullptr);
    _window->SetRootViewController(nullptr);
    _window->SetRootViewController(controller);
    _rootController = controller;
    controller->SetView(_rootView);

    const ShellScreen& screen = ShellScreen::Main();
    _window->SetBounds(screen.GetBoundsWidth(), screen.GetBoundsHeight());
    _rootView->SetBounds(_window->GetBoundsWidth(), _window->GetBoundsHeight());

    _window->MakeKeyAndVisible();
    _window->LayoutSubviews();
    DidTransitionToViewController(controller, controller);
}

void QuarnAppController::OrientInterface(int64_t interfaceOrientation)
{
    if (gAppReady)
        EngineOrientationChanged();
    // The keyboard calls enclose the whole change and the transaction sits inside them. A return
    // added in between would have to close both, the transaction first.
    KeyboardStartReorientation();
    ShellBeginTransaction();

    // Saved first, because InterfaceWillChangeOrientationTo overwrites _curOrientation.
    const int64_t old = _curOrientation;
    InterfaceWillChangeOrientationTo(interfaceOrientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(interfaceOrientation));
    InterfaceDidChangeOrientationFrom(old);

    ShellSetStatusBarOrientation(interfaceOrientation);
    ShellCommitTransaction();
    KeyboardFinishReorientation();
}

void QuarnAppController::CheckOrientationRequest()
{
    const bool pending = EngineIsOrientationRequestPending();
    const bool autorotation = EngineIsAutorotationRequested();
    const bool settingsChanged = EngineAutorotationSettingsChanged();
    // Repaint comes through here each time, so the case with nothing to do leaves at once.
    if (!pending && !settingsChanged)
        return;

    bool apply = pending;
    if (settingsChanged && autorotation)
    {
        ShellViewController*& slot0 = _viewControllerForOrientation[0];
        const bool shownIsEnabled = _rootController && EngineIsOrientationEnabled(static_cast<int32_t>(ClampedInterfaceOrientation(*_rootController)));
        // The auto-rotating controller on screen is kept only while its orientation is still
        // enabled. If it shows 3 and 3 has been disabled, shownIsEnabled is false: slot 0 is
        // refilled, the old controller is retired and apply leads to the swap below.
        if (_rootController != slot0 || !shownIsEnabled)
        {
            // The kit asks a new controller for its orientations; the old
            // default one may still be the root until the swap below.
            ShellViewController* replaced = slot0;
            slot0 = CreateQuarnViewControllerDefault();
            // A default controller that is not the root can be freed now. One that is still the
            // root must outlive the swap, which is sure to follow since apply and autorotation are
            // both true; ReleaseRetiredController then frees it.
            if (replaced && replaced != _rootController)
                delete replaced;
            else if (replaced)
                _retiredController = replaced;
            apply = true;
        }
        else
        {
            ShellAttemptRotationToDeviceOrientation();
        }
    }
    // Reached when only the settings changed and no swap is due: auto-rotation is off, or the
    // shown controller was kept.
    if (!apply)
    {
        EngineClearOrientationRequest();
        return;
    }

    if (_rootView)
        _rootView->SetNeedsLayout(true);
    if (!autorotation)
    {
        const int64_t orientation = ClampOrientation(EngineGetEffectiveOrientation());
        // Controllers are compared, not orientation numbers. If the one wanted has not been made,
        // its slot is null and differs from a live root, so OrientInterface makes it; if it is
        // already the root, nothing is swapped.
        if (_rootController != _viewControllerForOrientation[orientation])
            OrientInterface(orientation);
    }
    else
    {
        // Slot 0 is still empty when the interface started in a fixed orientation and a request
        // now turns to auto-rotation.
        if (!_viewControllerForOrientation[0])
            _viewControllerForOrientation[0] = CreateQuarnViewControllerDefault();
        if (_viewControllerForOrientation[0] != _rootController)
            TransitionToViewController(_viewControllerForOrientation[0]);
        ShellAttemptRotationToDeviceOrientation();
    }
    EngineClearOrientationRequest();
    ReleaseRetiredController();
}

void QuarnAppController::InterfaceWillChangeOrientationTo(int64_t interfaceOrientation)
{
    const int64_t old = _curOrientation;
    _curOrientation = interfaceOrientation;
    if (_quarnView)
        _quarnView->WillRotateToOrientation(static_cast<int>(interfaceOrientation), static_cast<int>(old));
}

void QuarnAppController::InterfaceDidChangeOrientationFrom(int64_t)
{
    if (_quarnView)
        _quarnView->DidRotate();
}

void QuarnAppController::ExecuteForEveryViewController(void (*call)(ShellViewController* controller, void* context), void* context)
{
    for (ShellViewController* controller : _viewControllerForOrientation)
    {
        if (controller)
            call(controller, context);
    }
}

void QuarnAppController::NotifyHideHomeButtonChange()
{
    // The home indicator call exists from 11.0 on, so older kits leave without touching the
    // controllers.
    if (!ShellKitVersionAtLeast("11.0"))
        return;
    ExecuteForEveryViewController([](ShellViewController* controller, void*) { controller->SetNeedsUpdateOfHomeIndicatorAutoHidden(); }, nullptr);
}

void QuarnAppController::NotifyDeferSystemGesturesChange()
{
    if (!ShellKitVersionAtLeast("11.0"))
        return;
    ExecuteForEveryViewController([](ShellViewController* controller, void*) { controller->SetNeedsUpdateOfScreenEdgesDeferringSystemGestures(); },
                                  nullptr);
}

void QuarnAppController::ReleaseRetiredController()
{
    // Kept while it is still the root, because _rootController points to it.
    if (_retiredController && _retiredController != _rootController)
    {
        delete _retiredController;
        _retiredController = nullptr;
    }
}

void QuarnAppController::DestroyViewControllers()
{
    // The window drops its root before the controllers are freed, so that it is not left pointing
    // at a deleted one.
    if (_window)
        _window->SetRootViewController(nullptr);
    for (ShellViewController*& controller : _viewControllerForOrientation)
    {
        delete controller;
        controller = nullptr;
    }
    // A retired controller left slot 0 when it was replaced, so the loop above has not deleted it
    // already. _rootController refers to one of these controllers and is only cleared.
    delete _retiredController;
    _retiredController = nullptr;
    _rootController = nullptr;
}
