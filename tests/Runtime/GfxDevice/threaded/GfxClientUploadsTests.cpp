/*
 * Checks the upload and fence calls of a threaded client, and the wait callbacks of
 * AsyncUploadManager on their own. The manager's progress signal, its callbacks and the fence pool
 * are shared by the process, so each test cleans up what it touches.
 */
#include <gtest/gtest.h>
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace
{
TEST(GfxClientUploads, UploadSlicesWakeOneWaiterAndFencesAreHeldUntilUsed)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    // Takes any progress left over from earlier work, so the one found below comes from this
    // test's time slice.
    while (AsyncUploadManager::TryTakeUploadProgress())
    {
    }
    client.ProcessAsyncUploadTimeSlice(2, nullptr);
    client.WaitForAsyncUpload(nullptr, nullptr, nullptr);
    client.FinishRendering();
    EXPECT_TRUE(AsyncUploadManager::TryTakeUploadProgress());
    EXPECT_FALSE(AsyncUploadManager::TryTakeUploadProgress()) << "one wake-up is banked at most";

    const bool ownPool = !GetGPUFencePool();
    if (ownPool)
        CreateGPUFencePool();
    GPUFence* fence = GetGPUFencePool()->CreateFence(0);
    ASSERT_NE(fence, nullptr);
    // This extra reference keeps the fence alive, so its count can be read after the render thread
    // has dropped its own.
    fence->Retain();
    client.InsertGPUFence(fence, 0, 2);
    client.WaitOnGPUFence(fence, 1);
    client.FinishRendering();
    EXPECT_EQ(fence->GetRefCount(), 2) << "the render thread dropped the references it was given (ours and the pool's stay)";
    client.InsertGPUFence(nullptr, 0, 2);
    client.FinishRendering();
    fence->Release();
    if (ownPool)
        DestroyGPUFencePool();
}

int gUploadWaitCalls = 0;
void CountUploadWait(void* userData)
{
    gUploadWaitCalls += *static_cast<int*>(userData);
}

TEST(GfxClientUploads, TheUploadManagerRunsItsWaitCallbacksUntilUnregistered)
{
    // Each weight has its own decimal digit, so the sum tells which callbacks ran: 1 + 10 + 100 +
    // 1000 = 1111. The fifth registration is refused, and its 10000 must not show.
    int weights[AsyncUploadManager::kMaxWaitCallbacks + 1] = {1, 10, 100, 1000, 10000};
    for (int& weight : weights)
        EXPECT_EQ(AsyncUploadManager::RegisterWaitCallback(&CountUploadWait, &weight), &weight != &weights[4]);
    gUploadWaitCalls = 0;
    AsyncUploadManager::RunWaitCallbacks();
    EXPECT_EQ(gUploadWaitCalls, 1111);
    // This also passes the fifth weight, which was never registered.
    for (int& weight : weights)
        AsyncUploadManager::UnregisterWaitCallback(&CountUploadWait, &weight);
    gUploadWaitCalls = 0;
    AsyncUploadManager::RunWaitCallbacks();
    EXPECT_EQ(gUploadWaitCalls, 0);
}
} // namespace
