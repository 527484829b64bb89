// The scope that takes the device's context for work on a thread that does
// not own it: behind a render thread it takes the context over for the scope
// (nested scopes take nothing more) and hands it back; where the calling
// thread owns the device it does nothing.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceContextScope.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace
{
TEST(GfxDeviceContextScope, TakesTheContextFromTheRenderThreadForItsScopeOnly)
{
    GfxDevice* const previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    {
        GfxClientTestRun run;
        ASSERT_TRUE(run.started);
        SetGfxDevice(&*run.client);
        // The render thread has taken the device once it answers.
        run.client->WaitOnCPUFence(run.client->InsertCPUFence());
        EXPECT_TRUE(IsGfxDeviceContextOnAnotherThread());
        {
            GfxDeviceContextScope scope;
            EXPECT_FALSE(IsGfxDeviceContextOnAnotherThread());
            EXPECT_TRUE(run.real.GetContextRule().IsHeldByCurrentThread());
            {
                GfxDeviceContextScope nested;
                EXPECT_TRUE(run.real.GetContextRule().IsHeldByCurrentThread());
            }
            EXPECT_TRUE(run.real.GetContextRule().IsHeldByCurrentThread()) << "the nested scope gave nothing back";
        }
        EXPECT_TRUE(IsGfxDeviceContextOnAnotherThread());
        EXPECT_FALSE(run.real.GetContextRule().IsHeldByCurrentThread());
        SetGfxDevice(previous);
    }
    // The client has ended: the device is this thread's again, and a scope takes nothing.
    EXPECT_FALSE(IsGfxDeviceContextOnAnotherThread());
    GfxDeviceContextScope owner;
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}
} // namespace
