// Creating the graphics device: the rendering API's device type, the null
// device that records what it is asked, and the shell told last.
#include <gtest/gtest.h>
#include "Classes/QuarnAppController.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
TEST(GfxDeviceSetup, RenderingApisMapToDeviceTypes)
{
    const int32_t cases[][2] = {{2, 8}, {3, 11}, {4, 16}, {0, 4}, {1, 4}, {5, 4}, {-1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(GetGfxDeviceTypeForRenderingAPI(c[0]), c[1]) << c[0];
}

TEST(GfxDeviceSetup, WithoutARenderingApiTheNullDeviceIsMadeAndRecordsItsCalls)
{
    ResetAppControllerForTests();
    ASSERT_FALSE(IsGfxDeviceCreated());
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(&GetGfxDevice(), device);
    EXPECT_EQ(&GetRealGfxDevice(), device);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    EXPECT_TRUE(IsRenderingInited()) << "the shell hears of the device once it exists";

    static_cast<GfxDeviceNull*>(device)->SetLogging(true);
    device->FinishRendering();
    device->SetColorSpaceLinear(true);
    device->InsertCustomMarkerCallback(nullptr, 3); // no callback: nothing to run or record
    device->SyncPendingJobs();
    EXPECT_TRUE(device->IsColorSpaceLinear());
    const dynamic_array<GfxDeviceCall>& calls = static_cast<GfxDeviceNull*>(device)->GetLoggedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].line, "FinishRendering");
    EXPECT_EQ(calls[1].op, GfxDeviceOp::kSetColorSpaceLinear);
    EXPECT_EQ(calls[1].line, "SetColorSpaceLinear true");
    EXPECT_STREQ(GetGfxDeviceOpName(calls[2].op), "SyncPendingJobs");

    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    DestroyGfxDevice();
    ResetAppControllerForTests();
}
} // namespace
