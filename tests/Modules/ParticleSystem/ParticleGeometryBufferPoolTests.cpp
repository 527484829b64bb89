// The particle geometry buffer pool on the null device, frames driven by the
// tests: misses that grow the pool, one entry per view and frame slot,
// replaced buffers deleted a frame later, shutdown, the devices that may not
// keep it, and the device side on a render thread beside the main thread.
#include <gtest/gtest.h>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include "Modules/ParticleSystem/ParticleGeometryBufferPool.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace ParticleGeometryBufferPoolTests
{
constexpr uint32_t kVertex = 1;
constexpr uint32_t kIndex = 2;

class ParticleGeometryBufferPoolTest : public GfxDeviceTest
{
protected:
    // Ends the pool while the fixture's device can still be reached. It also runs after a test
    // that shut the pool down itself or never created it, so Shutdown has to accept both.
    void TearDown() override { pool.Shutdown(); }
    // Plays one whole frame on a single thread: step 0 is the main thread's part and step 1 the
    // device's, in the order the threaded test below also keeps.
    void Frame()
    {
        pool.OnFrame(device(), 0);
        pool.OnFrame(device(), 1);
    }

    ParticleGeometryBufferPool pool;
};

TEST_F(ParticleGeometryBufferPoolTest, ARequestTooLargeMissesAndIsServedAfterTheNextFrame)
{
    // The first request creates the pool even though it misses. A miss returns null pointers and
    // records the wanted size, which the next frame then provides.
    const ParticleGeometryChunk missed = pool.Acquire(device(), kVertex, 40000);
    EXPECT_EQ(missed.buffer, nullptr);
    EXPECT_EQ(missed.mapped, nullptr);
    ASSERT_TRUE(pool.IsCreated());
    // Sizes grow by powers of 1.5: 1.5^26 is about 37876, too small for 40000, so the next power
    // is taken.
    EXPECT_EQ(pool.GetWantedSize(kVertex), 56815u) << "1.5^27, floored";
    EXPECT_EQ(pool.Acquire(device(), kIndex, 100).buffer, nullptr) << "not mapped before the first frame";
    Frame();
    const ParticleGeometryChunk served = pool.Acquire(device(), kVertex, 40000);
    ASSERT_NE(served.buffer, nullptr);
    EXPECT_EQ(served.buffer->desc.size, 56815u);
    EXPECT_EQ(served.kind, kVertex);
    EXPECT_EQ(served.valid, 1);
    EXPECT_EQ(served.mapped, device().GetBufferBytes(served.buffer));
    // The replaced buffer is set aside rather than deleted at once, so it outlasts the frame that
    // replaced it.
    EXPECT_EQ(pool.GetRetiredCount(), 1u) << "the 32768-byte buffer";
    Frame();
    EXPECT_EQ(pool.GetRetiredCount(), 0u) << "deleted one frame later";
    EXPECT_NE(pool.Acquire(device(), kIndex, 8192).buffer, nullptr) << "exactly the buffer's size";
}

TEST_F(ParticleGeometryBufferPoolTest, TwoViewsOfOneFrameNeedTwoEntries)
{
    // This request misses and serves to create the pool; the frame after it maps the first entry.
    pool.Acquire(device(), kVertex, 100);
    Frame();
    EXPECT_NE(pool.Acquire(device(), kVertex, 100).buffer, nullptr);
    // The single entry was handed out just above and can't be shared within a frame, so this
    // misses and raises the wanted count to 2.
    EXPECT_EQ(pool.Acquire(device(), kVertex, 100).buffer, nullptr);
    EXPECT_EQ(pool.GetWantedCount(kVertex), 2u);
    Frame();
    const ParticleGeometryChunk a = pool.Acquire(device(), kVertex, 100);
    const ParticleGeometryChunk b = pool.Acquire(device(), kVertex, 100);
    ASSERT_NE(a.buffer, nullptr);
    ASSERT_NE(b.buffer, nullptr);
    EXPECT_NE(a.buffer, b.buffer);
    EXPECT_EQ(pool.GetEntries(kVertex).size(), 2u);
}

TEST_F(ParticleGeometryBufferPoolTest, ShutdownEndsEveryMappingAndGivesEveryBufferBack)
{
    pool.Acquire(device(), kVertex, 100);
    Frame();
    // Leaves a vertex buffer handed out, so Shutdown is tested on a mapping in use as well as on
    // the idle index buffer.
    pool.Acquire(device(), kVertex, 100);
    const int32_t linked = device().GetLinkedBufferCount();
    RenderBufferManager* manager = RenderBufferManager::Get();
    // Where the buffers go depends on whether a manager exists: they are parked there, or else
    // unlinked from the device. Both starting counts are taken before Shutdown for that reason.
    const uint32_t parked = manager ? manager->GetParkedBufferCount() : 0;
    // Logging is on just around Shutdown, so the end-of-write calls counted below are its own.
    device().SetLogging(true);
    pool.Shutdown();
    device().SetLogging(false);
    EXPECT_FALSE(pool.IsCreated());
    size_t ended = 0;
    for (const GfxDeviceCall& call : device().GetLoggedCalls())
        ended += call.op == GfxDeviceOp::kEndBufferWrite ? 1 : 0;
    EXPECT_EQ(ended, 2u) << "the vertex and the index buffer";
    if (manager)
        EXPECT_EQ(manager->GetParkedBufferCount(), parked + 2);
    else
        EXPECT_EQ(device().GetLinkedBufferCount(), linked - 2);
    EXPECT_GE(device().GetInsertedCPUFenceCount(), 1u);
}

TEST_F(ParticleGeometryBufferPoolTest, DevicesThatMayNotKeepThePoolNeverCreateIt)
{
    struct Case
    {
        const char* what;
        int32_t renderer;
        bool offered;
        bool forbidden;
    };
    // Each row breaks one condition and keeps the other two, so a failure points at the check that
    // went wrong.
    const Case cases[] = {
        {"scratch geometry device", 16, true, false},
        {"no persistent buffers", kGfxRendererNull, false, false},
        {"forbidden", kGfxRendererNull, true, true},
    };
    for (const Case& c : cases)
    {
        device().SetRendererForTests(c.renderer);
        device().SetPersistentGeometryBuffers(c.offered);
        device().ForbidPooledGeometryBuffers(c.forbidden);
        EXPECT_EQ(pool.Acquire(device(), kVertex, 100).buffer, nullptr) << c.what;
        EXPECT_FALSE(pool.IsCreated()) << c.what;
    }
    // Puts the device back to a state that allows the pool, so these settings don't outlast the
    // test.
    device().SetRendererForTests(kGfxRendererNull);
    device().SetPersistentGeometryBuffers(true);
    device().ForbidPooledGeometryBuffers(false);
}

// The device side of each frame runs on a render thread while the main
// thread already hands out buffers for the next frame; the main thread waits
// for the render thread only before it ends its own frame.
TEST_F(ParticleGeometryBufferPoolTest, TheDeviceSideOnARenderThreadRunsBesideAcquiresOnTheMainThread)
{
    // Guards the three values below, not the pool. requested counts the frames handed to the
    // render thread and done those it finished, so they differ by at most one.
    std::mutex mutex;
    std::condition_variable wake;
    int requested = 0;
    int done = 0;
    bool stop = false;
    std::thread render([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [&] { return stop || requested > done; });
            // Reached with nothing pending only when stop is set; a frame still outstanding would
            // be processed before the thread returns.
            if (requested == done)
                return;
            // The lock is dropped during the device step, so the main thread can acquire buffers
            // and reach its own wait while that step runs.
            lock.unlock();
            pool.OnFrame(device(), 1);
            lock.lock();
            ++done;
            wake.notify_all();
        }
    });
    int served = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        // Larger requests now and then make the device side replace buffers.
        served += pool.Acquire(device(), kVertex, frame % 20 == 5 ? 70000 : 1000).buffer ? 1 : 0;
        // A second vertex request per frame keeps two entries in use, so replacing and handing out
        // buffers overlap on more than one.
        served += pool.Acquire(device(), kVertex, 1000).buffer ? 1 : 0;
        served += pool.Acquire(device(), kIndex, 500).buffer ? 1 : 0;
        std::unique_lock<std::mutex> lock(mutex);
        // Waiting here keeps step 0 from overlapping the previous frame's step 1; the acquires
        // above are what may run beside it.
        wake.wait(lock, [&] { return done == requested; });
        pool.OnFrame(device(), 0);
        // Raised after step 0, so the render thread starts step 1 of this frame once the main
        // thread's part is finished.
        ++requested;
        wake.notify_all();
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Lets the last frame's device step finish before stop is set.
        wake.wait(lock, [&] { return done == requested; });
        stop = true;
        wake.notify_all();
    }
    // The thread refers to this function's locals and to the pool, so it has to end before they go
    // away and before TearDown shuts the pool down.
    render.join();
    // There are 60 * 3 = 180 requests. The first frame and those that ask for more than the pool
    // has will miss, so the bound leaves room for that.
    EXPECT_GT(served, 100);
    EXPECT_GE(pool.GetEntries(kVertex).size(), 2u);
}
} // namespace ParticleGeometryBufferPoolTests
