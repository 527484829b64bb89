// Per-thread dynamic buffers: the reservation mode settled once per device
// type, chunks in sequence or at zero, first buffer sizes, growth, threads
// with disjoint buffers, releasing every thread's buffers, and the frame's
// temporary geometry buffers.
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace DynamicBufferReservationTests
{
// The reservation mode and the thread's buffers outlive a single test, so they are reset on both
// sides of it. The reset before makes the first reservation settle the mode anew; the one after
// releases buffers while the device still exists.
class DynamicBufferReservationTest : public GfxDeviceTest
{
protected:
    void SetUp() override { ResetDynamicBufferReservationForTests(device()); }
    void TearDown() override { ResetDynamicBufferReservationForTests(device()); }

    // A handle without a buffer and not fixed stands for the calling thread's current chunk of
    // that kind. Start and Buffer therefore describe the latest reservation made on this thread.
    static uint64_t Start(int32_t kind) { return GetGeometryBufferOffset(GeometryBufferHandle{nullptr, false, kind, nullptr, nullptr}); }
    static GfxBuffer* Buffer(int32_t kind) { return ResolveGeometryBufferHandle(GeometryBufferHandle{nullptr, false, kind, nullptr, nullptr}).buffer; }
};

// Types 4 and 0 settle on mode 2, where chunks follow one another; the other types listed settle
// on mode 1, where chunks start at 0.
TEST_F(DynamicBufferReservationTest, TheModeIsSettledOnceByTheDeviceType)
{
    const struct
    {
        int32_t deviceType, mode;
    } cases[] = {{4, 2}, {8, 1}, {11, 1}, {17, 1}, {13, 1}, {16, 1}, {18, 1}, {21, 1}, {22, 1}, {23, 1}, {0, 2}};
    for (const auto& c : cases)
    {
        ResetDynamicBufferReservationForTests(device());
        device().SetRendererForTests(c.deviceType);
        EXPECT_EQ(GetDynamicReservationMode(), kDynamicReservationUndecided);
        ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 1, 4);
        EXPECT_EQ(GetDynamicReservationMode(), c.mode) << c.deviceType;
        // The device is switched to a type that would choose the other mode. The next reservation
        // is for indices, which also shows that both kinds share one mode.
        device().SetRendererForTests(c.mode == 1 ? 4 : 11);
        ReserveDynamicBufferSpace(device(), kGeometryBufferIndex, 1, 2);
        EXPECT_EQ(GetDynamicReservationMode(), c.mode) << "settled by the first reservation only";
    }
    EXPECT_TRUE(GlobalCallbacks::Get().beforeCleanupAllObjects.IsRegistered(&CleanupDynamicBuffers) ||
                GlobalCallbacks::Get().beforeCleanupAllObjects.GetCount() > 0);
}

// The first chunk ends at 100 * 10 = 1000. The next has stride 24 and starts at 42 * 24 = 1008, so
// that its offset is a whole number of vertices, and it ends at 1056.
TEST_F(DynamicBufferReservationTest, ChunksFollowOneAnotherAtTheirStrideOrWrap)
{
    device().SetRendererForTests(4);
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 100, 10);
    EXPECT_EQ(GetDynamicBufferChunkEnd(kGeometryBufferVertex), 1000u);
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 2, 24);
    EXPECT_EQ(Start(kGeometryBufferVertex), 1008u) << "1000 rounded up to a multiple of 24";
    GfxBuffer* buffer = Buffer(kGeometryBufferVertex);
    ASSERT_EQ(buffer->desc.size, kDynamicVertexBufferMinimum);
    // Does not fit after the previous chunk but fits the buffer: from 0 of the same buffer.
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 1024 * 1024 - 512, 1);
    EXPECT_EQ(Start(kGeometryBufferVertex), 0u);
    EXPECT_EQ(Buffer(kGeometryBufferVertex), buffer);
    // Larger than the buffer: a larger one.
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 1100000, 1);
    EXPECT_EQ(Start(kGeometryBufferVertex), 0u);
    // 1,100,000 bytes rounded up to 17 * 65,536.
    EXPECT_EQ(Buffer(kGeometryBufferVertex)->desc.size, 1114112u);

    ResetDynamicBufferReservationForTests(device());
    device().SetRendererForTests(11);
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 10, 4);
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 10, 4);
    // In mode 2 the second chunk would have started at 40.
    EXPECT_EQ(Start(kGeometryBufferVertex), 0u) << "mode 1: every chunk at 0";
}

// The steps run in order on one buffer, and each start depends on the end left by the step before.
// With a single stride of 24, ends are already multiples of it, so no gaps appear between chunks.
// When 50,000 vertices outgrow the buffer, the new one has 19 * 65,536 = 1,245,184 bytes, which
// leaves room for the last step at 1,200,000.
TEST_F(DynamicBufferReservationTest, ChunksOfOneStrideFollowUntilTheyWrapOrOutgrowTheBuffer)
{
    device().SetRendererForTests(4);
    const struct
    {
        uint32_t count;
        uint64_t start, bufferSize;
    } steps[] = {
        {4, 0, 1048576},       {4, 96, 1048576},      {4, 192, 1048576},
        {43690, 0, 1048576},   // 288 + 1,048,560 passes the end: from 0
        {4, 0, 1048576},       // 1,048,560 + 96 passes it too
        {4, 96, 1048576},      {50000, 0, 1245184}, // 1,200,000 bytes: a larger buffer
        {4, 1200000, 1245184},
    };
    for (const auto& step : steps)
    {
        ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, step.count, 24);
        EXPECT_EQ(Start(kGeometryBufferVertex), step.start) << step.count;
        EXPECT_EQ(GetDynamicBufferChunkEnd(kGeometryBufferVertex), step.start + step.count * 24u);
        EXPECT_EQ(Buffer(kGeometryBufferVertex)->desc.size, step.bufferSize) << step.count;
    }
    // Another device on the thread cannot draw from this one's buffer: its own, from 0.
    GfxDeviceNull other;
    const int32_t otherBuffers = other.GetLinkedBufferCount();
    const int32_t myBuffers = device().GetLinkedBufferCount();
    ReserveDynamicBufferSpace(other, kGeometryBufferVertex, 4, 24);
    EXPECT_EQ(other.GetLinkedBufferCount(), otherBuffers + 1);
    // A thread keeps one buffer per kind, so reserving on another device releases the buffer it
    // had on the first.
    EXPECT_EQ(device().GetLinkedBufferCount(), myBuffers - 1);
    EXPECT_EQ(Start(kGeometryBufferVertex), 0u);
    // The other device is local to this test, so its buffer has to be released before the device
    // goes out of scope.
    ReleaseAllThreadDynamicBuffers(other);
}

// A request up to the minimum gets the minimum; a larger one is rounded up. For indices, 131,073
// bytes is one over the minimum and becomes 65 * 2048 = 133,120. The stride of 1 makes the count
// equal to the bytes.
TEST_F(DynamicBufferReservationTest, FirstBuffersHaveTheirMinimumAndStep)
{
    const struct
    {
        int32_t kind;
        uint32_t bytes;
        uint64_t size;
    } cases[] = {
        {kGeometryBufferVertex, 10, 1048576},
        {kGeometryBufferVertex, 1000000, 1048576},
        {kGeometryBufferVertex, 1100000, 1114112},
        {kGeometryBufferIndex, 10, 131072},
        {kGeometryBufferIndex, 131073, 133120},
    };
    for (const auto& c : cases)
    {
        // Without the reset, a later row could be served from the buffer of an earlier one instead
        // of creating its own.
        ResetDynamicBufferReservationForTests(device());
        ReserveDynamicBufferSpace(device(), c.kind, c.bytes, 1);
        ASSERT_NE(Buffer(c.kind), nullptr);
        EXPECT_EQ(Buffer(c.kind)->desc.size, c.size) << c.bytes;
    }
}

TEST_F(DynamicBufferReservationTest, ReleasingEveryThreadsBuffersLetsTheNextReservationRecreateThem)
{
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 4, 24);
    ReserveDynamicBufferSpace(device(), kGeometryBufferIndex, 6, 2);
    // Counted after both reservations, so the release has to bring it down by exactly two.
    const int32_t before = device().GetLinkedBufferCount();
    ReleaseAllThreadDynamicBuffers(device());
    EXPECT_EQ(Buffer(kGeometryBufferVertex), nullptr);
    EXPECT_EQ(Buffer(kGeometryBufferIndex), nullptr);
    EXPECT_EQ(device().GetLinkedBufferCount(), before - 2);
    // Reserves and returns the handle in one call. The handle is not fixed, so its offset follows
    // the thread's chunk, which starts at 0 in the new buffer.
    const GeometryBufferHandle handle = GetDynamicBufferChunk(device(), kGeometryBufferVertex, 4, 24);
    EXPECT_NE(handle.buffer, nullptr);
    EXPECT_FALSE(handle.fixed);
    EXPECT_EQ(GetGeometryBufferOffset(handle), 0u);
}

// Buffers made and deleted from any thread, as the worker threads of a real device's geometry would need.
class ThreadSafeBufferDevice : public GfxDeviceNull
{
public:
    // Only the description is kept; no storage is allocated, which is why UpdateBuffer can ignore
    // its data.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        GfxBuffer* buffer = new GfxBuffer();
        buffer->desc = desc;
        m_Live.insert(buffer);
        return buffer;
    }
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Live.erase(buffer);
        delete buffer;
    }
    size_t LiveCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live.size();
    }

private:
    // Guards m_Live, which the worker threads change as they create buffers.
    std::mutex m_Mutex;
    // Buffers created and not yet deleted. Its size shows whether a release reached the buffers of
    // other threads.
    std::set<GfxBuffer*> m_Live;
};

// The mode is undecided when the threads start, so their first reservations may race to settle it.
// Type 4 gives sequential chunks, which lets each thread check its own order.
TEST(DynamicBufferReservationThreads, ThreadsReservingTogetherGetChunksOfTheirOwnBuffers)
{
    ThreadSafeBufferDevice device;
    device.SetRendererForTests(4);
    ResetDynamicBufferReservationForTests(device);
    constexpr int kThreads = 4;
    std::vector<GfxBuffer*> buffers(kThreads, nullptr);
    // Elements are int because threads write to different ones at the same time; the packed bits
    // of vector<bool> would share memory. Both vectors have their full size before the threads
    // start, so nothing moves under them.
    std::vector<int> ordered(kThreads, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            uint64_t previousEnd = 0;
            // 2000 chunks of 96 bytes come to 192,000, well below the 1,048,576 byte minimum, so a
            // thread should stay in its first buffer throughout.
            for (int i = 0; i < 2000; ++i)
            {
                const GeometryBufferHandle chunk = GetDynamicBufferChunk(device, kGeometryBufferVertex, 4, 24);
                const uint64_t start = GetGeometryBufferOffset(chunk);
                if (i == 0)
                    buffers[t] = chunk.buffer;
                // A chunk has to start where the thread's previous one ended or wrap to 0. A start
                // in between would mean that another thread had moved this thread's position.
                if (chunk.buffer != buffers[t] || (start != previousEnd && start != 0))
                    ordered[t] = 0;
                previousEnd = start + 96;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(ordered[t], 1) << t;
        for (int u = t + 1; u < kThreads; ++u)
            EXPECT_NE(buffers[t], buffers[u]);
    }
    // The threads have ended by now, yet their buffers are still alive. The reset below runs on
    // the main thread and must release them before the local device is destroyed.
    EXPECT_EQ(device.LiveCount(), static_cast<size_t>(kThreads));
    ResetDynamicBufferReservationForTests(device);
    EXPECT_EQ(device.LiveCount(), 0u) << "every thread's buffer went";
}

TEST_F(DynamicBufferReservationTest, TemporaryGeometryBuffersAreRoundedAndGoBackAtTheFrameEnd)
{
    const uint32_t before = GetTemporaryGeometryBufferCount();
    const GeometryBufferHandle vertices = AcquireTemporaryGeometryBuffer(device(), kGeometryBufferVertex, 70000);
    const GeometryBufferHandle indices = AcquireTemporaryGeometryBuffer(device(), kGeometryBufferIndex, 100);
    ASSERT_NE(vertices.buffer, nullptr);
    ASSERT_NE(indices.buffer, nullptr);
    EXPECT_TRUE(vertices.fixed);
    // Two steps of 65,536 bytes cover 70,000; for indices, one step of 2048 covers 100.
    EXPECT_EQ(vertices.buffer->desc.size, 131072u);
    EXPECT_EQ(indices.buffer->desc.size, 2048u);
    // Kind 3 is not accepted: no buffer comes back and the count below does not include it.
    EXPECT_EQ(AcquireTemporaryGeometryBuffer(device(), 3, 10).buffer, nullptr);
    EXPECT_EQ(GetTemporaryGeometryBufferCount(), before + 2);
    GetGeometryJobTasks().EndFrame(device());
    // The frame end empties the whole list, so the count is 0 and not the earlier value.
    EXPECT_EQ(GetTemporaryGeometryBufferCount(), 0u);
    EXPECT_TRUE(DeviceUsesScratchGeometryBuffers(16));
    EXPECT_FALSE(DeviceUsesScratchGeometryBuffers(11));
}
} // namespace DynamicBufferReservationTests
