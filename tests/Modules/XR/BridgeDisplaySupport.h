#pragma once
// A display whose provider fills the frame layout a test sets, with the
// legacy VR bridge registered: made, shown (its layout and textures brought
// into the current frame) and shut down.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/XR/Shim/VRDeviceShim.h"
#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRMemory.h"
#include "tests/Modules/XR/XRTestSupport.h"

namespace XRTests
{
inline XRFrameLayout gBridgeLayout;

inline int32_t FillBridgeLayout(QuarnSubsystemHandle, void*, const XRFrameHints*, XRFrameLayout* layout)
{
    *layout = gBridgeLayout;
    return 0;
}

// The layout emptied; the display made and initialised (null on failure).
inline XRDisplaySubsystem* MakeBridgeDisplay(XRDisplaySubsystemDescriptor& descriptor)
{
    std::memset(static_cast<void*>(&gBridgeLayout), 0, sizeof(gBridgeLayout));
    descriptor.SetLifecycleProvider(kLoggedProvider);
    auto* display = static_cast<XRDisplaySubsystem*>(descriptor.CreateInstance());
    display->SetDescriptor(&descriptor);
    display->SetFrameProvider({nullptr, nullptr, nullptr, &FillBridgeLayout, nullptr});
    if (display->Initialize() != 0)
    {
        XRDelete(display);
        return nullptr;
    }
    return display;
}

inline void DestroyBridgeDisplay(XRDisplaySubsystem*& display)
{
    if (!display)
        return;
    display->Shutdown();
    XRDelete(display);
    display = nullptr;
    GetIVRDeviceShim().UninstallForTests();
}

// Starts the display and brings the layout into the current block.
inline void PresentBridgeDisplay(XRDisplaySubsystem& display)
{
    ASSERT_EQ(display.Start(), 0);
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    for (int frame = 0; frame < 2; ++frame)
    {
        lists.WaitForGraphicsFence();
        lists.postPresent.Invoke();
    }
    lists.WaitForGraphicsFence();
}
} // namespace XRTests
