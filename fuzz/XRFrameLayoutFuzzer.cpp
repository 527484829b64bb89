// A display provider's frame layouts on arbitrary bytes: the bytes fill the
// 1380-byte layout that FillNextFrame hands back (zero beyond the input), and
// the display reads it through its clamps: the pass and eye-view counts, the
// culling views of every pass's index and the frame shape; then the legacy
// VR answers of the bridge read the same layout.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/XR/Subsystems/Display/VRDeviceToXRDisplay.h"
#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
const uint8_t* gData = nullptr;
size_t gSize = 0;

int32_t FillFromInput(QuarnSubsystemHandle, void*, const XRFrameHints*, XRFrameLayout* layout)
{
    std::memset(static_cast<void*>(layout), 0, sizeof(*layout));
    std::memcpy(static_cast<void*>(layout), gData, gSize < sizeof(*layout) ? gSize : sizeof(*layout));
    return 0;
}
int32_t Succeed(void*, void*)
{
    return 0;
}
const QuarnLifecycleProvider kLifecycle{nullptr, &Succeed, &Succeed, nullptr, nullptr};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SilenceConsole())
        return 0;
    gData = data;
    gSize = size;
    XRDisplaySubsystemDescriptor descriptor;
    descriptor.SetLifecycleProvider(kLifecycle);
    XRDisplaySubsystem display;
    display.SetDescriptor(&descriptor);
    display.SetFrameProvider({nullptr, nullptr, nullptr, &FillFromInput, nullptr});
    if (display.Initialize() != 0 || display.Start() != 0)
        return 0;
    // Start's fill reaches the current block at the next swap.
    GetXRFrameCallbacks().WaitForGraphicsFence();
    uint32_t views = 0;
    for (int32_t pass = 0; pass < display.GetRenderPassCount(); ++pass)
    {
        views += uint32_t(display.GetEyeViewCount(pass));
        const XRCullingViewDesc culling = display.GetCullingView(display.GetCurrentLayout().renderPasses[pass].cullingViewIndex);
        views += uint32_t(culling.legacyValue & 1);
    }
    const uint32_t shape = display.GetFrameShape();
    // The legacy VR answers the bridge gives from the same layout.
    if (IVRDevice* device = GetIVRDevice())
    {
        views += uint32_t(device->GetStereoRenderingPath()) + uint32_t(device->IsSinglePassLayout()) + uint32_t(device->AlwaysFalseB());
        for (int32_t eye = -1; eye <= 4; ++eye)
        {
            int32_t pass = 0;
            views += uint32_t(VRDeviceToXRDisplay::SelectEyeView(display, eye, pass).textureArraySlice & 1);
            device->BeginEye(nullptr, eye, 0);
            views += uint32_t(device->IsDefaultViewport()) + uint32_t(device->GetEyeTexture(eye) != nullptr);
            device->EndEye(nullptr, eye);
        }
        for (int32_t node = 0; node < 4; ++node)
            views += uint32_t(device->GetNodeLocalPosition(node).x > 0.0f) + uint32_t(device->GetNodeLocalRotation(node).w > 0.0f);
    }
    display.Shutdown();
    return int(views + shape) < 0;
}
