/*
 * Drives dynamic geometry, job fences and shared data through the client. One frame is compared
 * with a direct run; the other tests check what happens on which side of the command stream.
 * Shared objects lose their reference when the render thread reaches the release command, and
 * geometry jobs are scheduled there too, so the tests have to wait for a finish or a CPU fence
 * before they read the counters.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace
{
// Atomic because the destructor may run on the render thread while the test reads the count on its
// own.
std::atomic<int> gGeometryTestReleased{0};

class GeometryTestShared final : public ThreadSharedObject
{
public:
    explicit GeometryTestShared(MemLabelId label) : ThreadSharedObject(label) {}
    ~GeometryTestShared() override { ++gGeometryTestReleased; }
};

// Dynamic geometry drawn, fences put, batching framed, shared data released
// and fence handles used, through any device.
void RunGeometryTestFrame(GfxDevice& device)
{
    GfxBufferDesc desc;
    desc.size = 512;
    desc.stride = 16;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* vertices = device.CreateBuffer(desc);
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* indices = device.CreateBuffer(desc);
    device.BeginFrame();
    DrawBuffersRange range;
    range.indexCount = 3;
    // A made-up fence value, enough to see that the draw passes it on and resets the caller's
    // variable. The second draw reuses that variable and so runs with no fence.
    GeometryJobFence fence = 3;
    device.DrawDynamicBuffers({vertices, 64}, 16, {indices, 32}, 2, fence, &range, 1, nullptr);
    EXPECT_EQ(fence, kNoGeometryJobFence) << "the draw takes the fence";
    // Chunks named by kind are those the device's own thread reserved last.
    device.ReserveDynamicGeometry(kGeometryBufferVertex, 4, 16);
    // Each kind is reserved twice so that the last chunk differs from the first; a draw that
    // picked the wrong one could then be told apart. The 16 and 2 are the strides passed to the
    // draw below.
    device.ReserveDynamicGeometry(kGeometryBufferVertex, 4, 16);
    device.ReserveDynamicGeometry(kGeometryBufferIndex, 3, 2);
    device.ReserveDynamicGeometry(kGeometryBufferIndex, 3, 2);
    // Null buffers with a kind instead: the chunk is looked up when the draw runs on the device,
    // not named by the caller.
    device.DrawDynamicBuffers({nullptr, 0, kGeometryBufferVertex}, 16, {nullptr, 0, kGeometryBufferIndex}, 2, fence, &range, 1, nullptr);
    device.GetDynamicVBO().ReleaseDeviceBuffers();
    GeometryJobFence none = kNoGeometryJobFence;
    // Putting the empty fence has to be accepted as well.
    device.PutGeometryJobFence(none);
    device.IncrementSetPassCalls();
    GfxGpuFenceHandle handle = device.CreateAndInsertGPUFenceHandle();
    // The handle is waited on right after its creation, with no finish between them.
    device.WaitOnGPUFenceHandle(&handle);
    device.EndGeometryJobFrame(0);
    device.EndFrame();
    device.FinishRendering();
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    // The deletes are commands too, so a second finish makes sure they have run before the
    // function returns.
    device.FinishRendering();
}

TEST(GfxClientGeometry, EveryModeDrawsTheDynamicGeometryOfADirectRun)
{
    ExpectClientRunsMatchDirect(&RunGeometryTestFrame, {{kGfxThreadingModeNonThreaded}, {kGfxThreadingModeThreaded}});
}

TEST(GfxClientGeometry, SharedDataIsReleasedOnTheRenderThreadAfterTheCommandsBeforeIt)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    gGeometryTestReleased = 0;
    auto* shared = NewThreadShared<GeometryTestShared>(kMemGfxDevice, __FILE__, __LINE__);
    ASSERT_NE(shared, nullptr);
    // The second reference keeps the object alive through the first release: 2 - 1 = 1, so the
    // count can still be read afterwards.
    shared->Retain();
    client.ReleaseSharedData(shared);
    client.FinishRendering();
    // Read only after the finish, because the release takes effect when the render thread reaches
    // it.
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(gGeometryTestReleased.load(), 0);
    // Even while this thread holds the device the release goes to the render thread.
    client.AcquireContext();
    // This drops the last reference, so shared must not be touched from here on.
    client.ReleaseThreadSharedObject(shared);
    client.ReleaseContext();
    client.FinishRendering();
    EXPECT_EQ(gGeometryTestReleased.load(), 1);
    // A null object is accepted.
    client.ReleaseSharedData(nullptr);
    client.FinishRendering();
}

// User data for one counted job. The header points at the item stored beside it and the job casts
// the pointer back to this struct, so it has to outlive the jobs; written is atomic because they
// may run on another thread.
struct CountedGeometryItems
{
    GeometryJobItems header;
    GeometryJobItem item;
    std::atomic<int> written{0};
};

TEST(GfxClientGeometry, DynamicGeometryJobsAskForACpuFenceThatPassesOnceTheRenderThreadScheduledThem)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    CountedGeometryItems data;
    data.header.items = &data.item;
    const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
    const int32_t result = client.ScheduleDynamicVBOGeometryJobs(
        fence, [](void* userData, uint32_t) { ++static_cast<CountedGeometryItems*>(userData)->written; }, nullptr, nullptr, &data, 1,
        GeometryBufferHandle(), GeometryBufferHandle());
    // The low bit of the result tells the caller to insert a CPU fence and wait for it before
    // relying on the jobs having been scheduled.
    EXPECT_EQ(result & 1, 1) << "the jobs start on the render thread";
    client.WaitOnCPUFence(client.InsertCPUFence());
    EXPECT_EQ(data.written.load(), 1) << "scheduled (and, this small, written) before the fence passed";
    // The put takes a variable it can change, as the draw does above, so the constant fence is
    // copied first.
    GeometryJobFence put = fence;
    client.PutGeometryJobFence(put);
    client.FinishRendering();
}
} // namespace
