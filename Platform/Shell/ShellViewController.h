#pragma once
// The kit's view controller: the view it manages, the interface orientations
// it allows, its answers about the status bar, the home indicator and the
// screen edges, and its lifecycle calls. A window's root controller is turned
// only to an orientation it supports, through a transition whose coordinator
// completes on the next run-loop turn. Main thread only.
#include <cstdint>
#include "Platform/Shell/ShellAffineTransform.h"

class ShellView;
class ShellViewController;
class ShellWindow;

// Runs once the transition's animation is done.
using ShellTransitionCompletion = void (*)(ShellViewController* controller, int64_t value);

class ShellTransitionCoordinator
{
public:
    explicit ShellTransitionCoordinator(const ShellAffineTransform& targetTransform) : m_TargetTransform(targetTransform) {}

    const ShellAffineTransform& GetTargetTransform() const { return m_TargetTransform; }
    // Completions beyond the few a transition has are a programming error.
    void AnimateAlongsideTransition(ShellTransitionCompletion completion, ShellViewController* controller, int64_t value);
    // The completions in the order added, once.
    void Complete();

private:
    static constexpr int kMaxCompletions = 4;
    struct Completion
    {
        ShellTransitionCompletion call;
        ShellViewController* controller;
        int64_t value;
    };

    ShellAffineTransform m_TargetTransform;
    Completion m_Completions[kMaxCompletions] = {};
    int m_CompletionCount = 0;
};

class ShellViewController
{
public:
    virtual ~ShellViewController() = default;

    virtual bool ShouldAutorotate() const { return true; }
    // A mask of 1 << interface orientation; all four by default.
    virtual uint32_t SupportedInterfaceOrientations() const { return 30; }
    virtual bool PrefersStatusBarHidden() const { return false; }
    // 0 default, 1 light content.
    virtual int PreferredStatusBarStyle() const { return 0; }
    virtual bool PrefersHomeIndicatorAutoHidden() const { return false; }
    // Edges: 1 top, 2 left, 4 bottom, 8 right.
    virtual uint32_t PreferredScreenEdgesDeferringSystemGestures() const { return 0; }
    virtual void ViewWillTransitionToSize(double width, double height, ShellTransitionCoordinator* coordinator);

    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidLayoutSubviews() {}
    virtual void ViewWillAppear(bool animated) { (void)animated; }
    virtual void ViewDidAppear(bool animated) { (void)animated; }
    virtual void ViewWillDisappear(bool animated) { (void)animated; }
    virtual void ViewDidDisappear(bool animated) { (void)animated; }

    // Counted: the kit asks the controller again on its next layout.
    void SetNeedsUpdateOfHomeIndicatorAutoHidden() { ++m_HomeIndicatorUpdates; }
    void SetNeedsUpdateOfScreenEdgesDeferringSystemGestures() { ++m_ScreenEdgesUpdates; }
    int GetHomeIndicatorUpdateCount() const { return m_HomeIndicatorUpdates; }
    int GetScreenEdgesUpdateCount() const { return m_ScreenEdgesUpdates; }

    // Not owned.
    ShellView* GetView() const { return m_View; }
    void SetView(ShellView* view) { m_View = view; }
    // The interface orientation the controller's screen is in; the kit sets
    // it when the controller becomes root and when it turns.
    int64_t GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    void SetInterfaceOrientation(int64_t orientation) { m_InterfaceOrientation = orientation; }
    ShellViewController* GetPresentedViewController() const { return m_Presented; }
    void SetPresentedViewController(ShellViewController* controller) { m_Presented = controller; }
    // The view needs a layout pass (cleared by the window's layout).
    void SetViewNeedsLayout(bool needs) { m_ViewNeedsLayout = needs; }
    bool ViewNeedsLayout() const { return m_ViewNeedsLayout; }

private:
    ShellView* m_View = nullptr;
    ShellViewController* m_Presented = nullptr;
    int64_t m_InterfaceOrientation = 1;
    int m_HomeIndicatorUpdates = 0;
    int m_ScreenEdgesUpdates = 0;
    bool m_ViewNeedsLayout = false;
};

// The device's physical orientation (1 to 4 as interface orientations); 1
// until a rotation is reported.
int64_t ShellDeviceOrientation();
void ShellSetDeviceOrientation(int64_t orientation);

// The orientation a newly shown controller takes: the device's when it
// supports it, else the first it supports (1 when none).
int64_t ShellOrientationForController(const ShellViewController& controller);
// Turns the key window's root controller to the device orientation when it
// autorotates, supports it and is not in it already: the controller hears
// of the transition (size and target rotation), its orientation changes and
// the coordinator completes on the next run-loop turn. Answers whether it turned.
bool ShellAttemptRotationToDeviceOrientation();
// The application's status-bar orientation, as set.
int64_t ShellStatusBarOrientation();
void ShellSetStatusBarOrientation(int64_t orientation);
// UIView animations on or off (on at start).
void ShellSetAnimationsEnabled(bool enabled);
bool ShellAreAnimationsEnabled();
// Core Animation transactions begun and not committed.
void ShellBeginTransaction();
void ShellCommitTransaction();
int ShellOpenTransactionCount();
void ResetShellViewControllersForTests();
