/*
 * Runs the window and view controller side of the kit: root controller changes, layout passes, and
 * rotation to the device orientation. Orientations, the key window, the animation switch and the
 * transaction count share one state object. A rotation works on the key window's root controller,
 * changes orientation and bounds at once, and leaves the completions to the main run loop.
 */
#include "Platform/Shell/ShellViewController.h"
#include <cmath>
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellWindow.h"

namespace
{
constexpr double kHalfPi = 1.57079632679489661923;

// The defaults are also the state that the test reset restores.
struct ShellControllerState
{
    int64_t deviceOrientation = 1;
    int64_t statusBarOrientation = 1;
    ShellWindow* keyWindow = nullptr;
    bool animationsEnabled = true;
    int openTransactions = 0;
};
ShellControllerState gShellControllers;

// The content's turn in an interface orientation, in quarter turns.
double QuarterTurnsOf(int64_t orientation)
{
    switch (orientation)
    {
        case 2: return 2.0;
        case 3: return 1.0;
        case 4: return -1.0;
        default: return 0.0;
    }
}

bool Supports(const ShellViewController& controller, int64_t orientation)
{
    // Orientation n is bit n of the mask, so 3 tests the value 8. The range check comes first and
    // keeps the shift within 1 to 4.
    return orientation >= 1 && orientation <= 4 && (controller.SupportedInterfaceOrientations() & (1u << orientation)) != 0;
}

void CompleteTransition(void* argument)
{
    ShellTransitionCoordinator* coordinator = static_cast<ShellTransitionCoordinator*>(argument);
    coordinator->Complete();
    // The coordinator ends here, after its completions, so none of them may keep the pointer.
    delete coordinator;
}
} // namespace

void ShellTransitionCoordinator::AnimateAlongsideTransition(ShellTransitionCompletion completion, ShellViewController* controller, int64_t value)
{
    ShellAssert(m_CompletionCount < kMaxCompletions, "ShellTransitionCoordinator: too many completions");
    m_Completions[m_CompletionCount++] = {completion, controller, value};
}

void ShellTransitionCoordinator::Complete()
{
    const int count = m_CompletionCount;
    // Zeroed before the calls, so a completion that calls Complete again does not run the same
    // entries twice.
    m_CompletionCount = 0;
    for (int i = 0; i < count; ++i)
        m_Completions[i].call(m_Completions[i].controller, m_Completions[i].value);
}

void ShellViewController::ViewWillTransitionToSize(double, double, ShellTransitionCoordinator*) {}

ShellWindow::~ShellWindow()
{
    if (gShellControllers.keyWindow == this)
        gShellControllers.keyWindow = nullptr;
}

void ShellWindow::SetRootViewController(ShellViewController* controller)
{
    ShellViewController* old = m_RootController;
    if (old == controller)
        return;
    // The callbacks interleave: old will disappear, new will appear, old did disappear, new did
    // appear. The root is already the new controller from the second one on.
    if (old)
        old->ViewWillDisappear(false);
    m_RootController = controller;
    if (controller)
    {
        // Set before the appearance callbacks, so they read the orientation the controller will be
        // shown in.
        controller->SetInterfaceOrientation(ShellOrientationForController(*controller));
        controller->ViewWillAppear(false);
    }
    if (old)
        old->ViewDidDisappear(false);
    if (controller)
        controller->ViewDidAppear(false);
}

void ShellWindow::MakeKeyAndVisible()
{
    m_Hidden = false;
    gShellControllers.keyWindow = this;
}

ShellWindow* ShellWindow::KeyWindow()
{
    return gShellControllers.keyWindow;
}

void ShellWindow::LayoutSubviews()
{
    // Held in a local so the whole pass goes to one controller, even if a callback changes the
    // root.
    ShellViewController* root = m_RootController;
    if (root)
        root->ViewWillLayoutSubviews();
    if (root && root->GetView())
        root->GetView()->LayoutSubviews();
    if (root)
    {
        // Cleared after the view's layout but before the last callback, so a layout request made
        // in that callback survives.
        root->SetViewNeedsLayout(false);
        root->ViewDidLayoutSubviews();
    }
}

int64_t ShellDeviceOrientation()
{
    return gShellControllers.deviceOrientation;
}

void ShellSetDeviceOrientation(int64_t orientation)
{
    gShellControllers.deviceOrientation = orientation;
}

int64_t ShellOrientationForController(const ShellViewController& controller)
{
    // The device orientation wins if supported, else the lowest supported one: with 3 and 4
    // allowed and the device at 1, the result is 3. With none supported it is 1.
    if (Supports(controller, gShellControllers.deviceOrientation))
        return gShellControllers.deviceOrientation;
    for (int64_t orientation = 1; orientation <= 4; ++orientation)
    {
        if (Supports(controller, orientation))
            return orientation;
    }
    return 1;
}

bool ShellAttemptRotationToDeviceOrientation()
{
    ShellWindow* window = gShellControllers.keyWindow;
    ShellViewController* root = window ? window->GetRootViewController() : nullptr;
    const int64_t target = gShellControllers.deviceOrientation;
    // Nothing happens, and no callback runs, unless the root allows rotation, supports the target
    // and is not already in it.
    if (!root || !root->ShouldAutorotate() || !Supports(*root, target) || root->GetInterfaceOrientation() == target)
        return false;
    const int64_t from = root->GetInterfaceOrientation();
    // From 1 to 3 is one quarter turn, which swaps the sides. From 3 to 4 is -2, a half turn that
    // keeps them. From 4 to 2 is 3, odd again, so they swap.
    const double turns = QuarterTurnsOf(target) - QuarterTurnsOf(from);
    ShellTransitionCoordinator* coordinator = new ShellTransitionCoordinator(ShellAffineTransform::Rotation(turns * kHalfPi));
    // A quarter turn swaps the window's sides.
    const bool swaps = std::fmod(std::fabs(turns), 2.0) == 1.0;
    const double width = swaps ? window->GetBoundsHeight() : window->GetBoundsWidth();
    const double height = swaps ? window->GetBoundsWidth() : window->GetBoundsHeight();
    // The controller hears the new size while its orientation and the window's bounds are still
    // the old ones, and can add completions to the coordinator.
    root->ViewWillTransitionToSize(width, height, coordinator);
    root->SetInterfaceOrientation(target);
    window->SetBounds(width, height);
    // Ownership passes to CompleteTransition, which deletes the coordinator.
    ShellRunOnMainRunLoop(&CompleteTransition, coordinator);
    return true;
}

int64_t ShellStatusBarOrientation()
{
    return gShellControllers.statusBarOrientation;
}

void ShellSetStatusBarOrientation(int64_t orientation)
{
    gShellControllers.statusBarOrientation = orientation;
}

void ShellSetAnimationsEnabled(bool enabled)
{
    gShellControllers.animationsEnabled = enabled;
}

bool ShellAreAnimationsEnabled()
{
    return gShellControllers.animationsEnabled;
}

void ShellBeginTransaction()
{
    ++gShellControllers.openTransactions;
}

void ShellCommitTransaction()
{
    // A commit without a matching begin is ignored, so the count never goes below zero through it.
    if (gShellControllers.openTransactions > 0)
        --gShellControllers.openTransactions;
}

int ShellOpenTransactionCount()
{
    return gShellControllers.openTransactions;
}

void ResetShellViewControllersForTests()
{
    gShellControllers = ShellControllerState();
}
