#include "Classes/QuarnViewController.h"
#include "Classes/OrientationSupport.h"
#include "Classes/QuarnAppController.h"
#include "Classes/ShellStandIns.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellView.h"
#include "Runtime/GfxDevice/EngineServices.h"

namespace
{
struct InterfaceInfoState
{
    QuarnInterfaceInfo info;
    bool infoKnown = false;
    // The status-bar answers, read on first use.
    int statusBarHidden = -1;
    int statusBarStyle = -1;
};
InterfaceInfoState gInterfaceInfo;

void FinishSystemRotation(ShellViewController* controller, int64_t from)
{
    if (controller)
        controller->SetViewNeedsLayout(true);
    if (QuarnAppController* app = CurrentAppController())
        app->InterfaceDidChangeOrientationFrom(from);
    KeyboardFinishReorientation();
    ShellSetAnimationsEnabled(true);
}
} // namespace

const QuarnInterfaceInfo& GetQuarnInterfaceInfo()
{
    if (!gInterfaceInfo.infoKnown)
    {
        gInterfaceInfo.info = ReadMainBundleInterfaceKeys();
        gInterfaceInfo.infoKnown = true;
    }
    return gInterfaceInfo.info;
}

void SetQuarnInterfaceInfoForTests(const QuarnInterfaceInfo* info)
{
    gInterfaceInfo = InterfaceInfoState();
    if (!info)
        return;
    gInterfaceInfo.info = *info;
    gInterfaceInfo.infoKnown = true;
}

int64_t ClampedInterfaceOrientation(const ShellViewController& controller)
{
    const int64_t orientation = controller.GetInterfaceOrientation();
    return orientation >= 1 && orientation <= 4 ? orientation : 1;
}

bool QuarnViewControllerBase::PrefersStatusBarHidden() const
{
    if (gInterfaceInfo.statusBarHidden < 0)
        gInterfaceInfo.statusBarHidden = GetQuarnInterfaceInfo().statusBarHidden != 0 ? 1 : 0;
    return gInterfaceInfo.statusBarHidden == 1;
}

int QuarnViewControllerBase::PreferredStatusBarStyle() const
{
    if (gInterfaceInfo.statusBarStyle < 0)
        gInterfaceInfo.statusBarStyle = GetQuarnInterfaceInfo().statusBarLightContent ? 1 : 0;
    return gInterfaceInfo.statusBarStyle;
}

bool QuarnViewControllerBase::PrefersHomeIndicatorAutoHidden() const
{
    return EngineHideHomeIndicator();
}

uint32_t QuarnViewControllerBase::PreferredScreenEdgesDeferringSystemGestures() const
{
    return (EngineDeferSystemGesturesTop() ? 1u : 0u) | (EngineDeferSystemGesturesLeft() ? 2u : 0u) |
           (EngineDeferSystemGesturesBottom() ? 4u : 0u) | (EngineDeferSystemGesturesRight() ? 8u : 0u);
}

void QuarnViewControllerBase::ViewWillTransitionToSize(double width, double height, ShellTransitionCoordinator* coordinator)
{
    const int64_t cur = ClampedInterfaceOrientation(*this);
    const ShellAffineTransform target = coordinator ? coordinator->GetTargetTransform() : ShellAffineTransform{0, 0, 0, 0, 0, 0};
    int64_t next = OrientationAfterTransform(static_cast<int>(cur), target);
    if (next < 1 || next > 4)
        next = 1;
    if ((SupportedInterfaceOrientations() & (1u << next)) != 0)
    {
        ShellSetAnimationsEnabled(EngineUseOSAutorotation());
        KeyboardStartReorientation();
        if (QuarnAppController* app = CurrentAppController())
            app->InterfaceWillChangeOrientationTo(next);
        if (coordinator)
            coordinator->AnimateAlongsideTransition(&FinishSystemRotation, this, cur);
        else
            FinishSystemRotation(this, cur);
    }
    ShellViewController::ViewWillTransitionToSize(width, height, coordinator);
}

void QuarnViewControllerBase::ViewWillLayoutSubviews()
{
    ShellViewController::ViewWillLayoutSubviews();
    PostViewControllerNotification("kQuarnViewWillLayoutSubviews");
}

void QuarnViewControllerBase::ViewDidLayoutSubviews()
{
    ShellViewController::ViewDidLayoutSubviews();
    PostViewControllerNotification("kQuarnViewDidLayoutSubviews");
}

void QuarnViewControllerBase::ViewWillAppear(bool animated)
{
    ShellViewController::ViewWillAppear(animated);
    PostViewControllerNotification("kQuarnViewWillAppear");
}

void QuarnViewControllerBase::ViewDidAppear(bool animated)
{
    ShellViewController::ViewDidAppear(animated);
    PostViewControllerNotification("kQuarnViewDidAppear");
}

void QuarnViewControllerBase::ViewWillDisappear(bool animated)
{
    ShellViewController::ViewWillDisappear(animated);
    PostViewControllerNotification("kQuarnViewWillDisappear");
}

void QuarnViewControllerBase::ViewDidDisappear(bool animated)
{
    ShellViewController::ViewDidDisappear(animated);
    PostViewControllerNotification("kQuarnViewDidDisappear");
}

uint32_t QuarnDefaultViewController::SupportedInterfaceOrientations() const
{
    ShellAssert(EngineIsAutorotationRequested(), "QuarnDefaultViewController should be used only if quarn is set to autorotate");
    uint32_t mask = 0;
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
    {
        if (EngineIsOrientationEnabled(orientation))
            mask |= 1u << orientation;
    }
    return mask;
}

void QuarnFixedOrientationViewController::ViewWillAppear(bool animated)
{
    if (QuarnAppController* app = CurrentAppController())
        app->UpdateAppOrientation(m_Orientation);
    QuarnViewControllerBase::ViewWillAppear(animated);
}
