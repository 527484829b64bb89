// The buffer pool and the device's buffers on the recording GL, and the
// fence-driven return of buffers on the software rasteriser.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/FakeGL.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/RealGLContext.h"

namespace
{
// Drives the shared buffer pool and the buffers built on it, mostly against a fake GL that records
// calls and lets a test decide when fences signal. Acquire hands out a buffer and Release takes it
// back: straight to the free list of its usage, or, after RecordUse, to the in-flight list until
// AdvanceFrame finds that frame's fence signalled. AdvanceFrame also makes the fence of each
// frame, limits how far the driver may lag and trims idle buffers. The pool, capabilities and
// extension sets outlive a test, so each test has to end with them reset.
class DataBuffersGLESTest : public ::testing::Test
{
protected:
    DataBuffersGLESTest()
    {
        // The version has to be in place before Init, which runs against this fake context.
        m_Fake.SetInteger(GL_MAJOR_VERSION, 3);
        int32_t level = kGLESLevelES30;
        ScopedConsoleCapture quiet;
        m_Api.Init(level);
        m_Api.Reset();
    }
    ~DataBuffersGLESTest() override
    {
        // The pool goes first: it deletes its GL buffers, which needs the call layer and the fake
        // GL still alive. Both are members, so they are destroyed only after this body.
        DataBuffersGLES::Destroy();
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
        BuildGLESExtensionSets(nullptr, 0);
    }
    // A free buffer of the size and usage, last used frames ago.
    DataBufferGLES* FreeBuffer(int64_t size, int32_t usage)
    {
        DataBufferGLES* buffer = DataBuffersGLES::Get().Acquire(size, usage, false);
        buffer->Allocate(size, nullptr);
        // Without a RecordUse before it, the release puts the buffer on the free list at once,
        // with no fence to wait for. The pool keeps the buffer, and the returned pointer serves
        // only for comparison.
        DataBuffersGLES::Get().Release(buffer);
        return buffer;
    }
    // Members are destroyed in reverse order, so the fake GL outlives the call layer declared
    // after it.
    FakeGL m_Fake;
    ApiGLES m_Api;
};

TEST_F(DataBuffersGLESTest, ARequestTakesAFreeBufferOnlyWithinItsUsagesFit)
{
    struct Case
    {
        int32_t usage;
        int64_t freeSize;
        int64_t request;
        bool reused;
        int64_t size;
    };
    // How much larger a free buffer may be depends on the usage. For usage 0, 1400 bytes serve a
    // request of 1000 but 1600 do not, while usage 1 refuses even 1004. Small requests are raised
    // to a minimum first: 10 bytes of usage 0 give a new buffer of 64, whereas usage 9 gets
    // exactly 10.
    const Case cases[] = {
        {1, 1004, 1000, false, 1000}, {1, 1000, 1000, true, 1000}, {0, 1400, 1000, true, 1400},
        {0, 1600, 1000, false, 1000}, {0, 900, 1000, false, 1000},  {0, 64, 10, true, 64},
        {7, 96, 10, true, 96},        {9, 64, 10, false, 10},      {0, 0, 10, false, 64},
        {4, 1000, 1000, true, 1000},  {4, 1000, 1000 - 1, true, 1000},
    };
    for (const Case& c : cases)
    {
        DataBufferGLES* free = c.freeSize ? FreeBuffer(c.freeSize, c.usage) : nullptr;
        DataBufferGLES* taken = DataBuffersGLES::Get().Acquire(c.request, c.usage, false);
        EXPECT_EQ(taken == free, c.reused) << "usage " << c.usage << " free " << c.freeSize << " asked " << c.request;
        EXPECT_EQ(taken->GetSize(), c.size) << "usage " << c.usage << " free " << c.freeSize << " asked " << c.request;
        DataBuffersGLES::Get().Release(taken);
        // Each case starts with an empty pool, or a buffer left over from an earlier one could
        // satisfy the request.
        DataBuffersGLES::Destroy();
    }
    EXPECT_EQ(m_Fake.LiveNames(), 0u) << "the pool deletes its GL buffers";
}

TEST_F(DataBuffersGLESTest, ABufferUsedInAFrameReturnsOnlyAfterThatFramesFenceSignalled)
{
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    DataBufferGLES* buffer = pool.Acquire(256, 0, false);
    buffer->Allocate(256, nullptr);
    buffer->RecordUse();
    pool.Release(buffer);
    EXPECT_EQ(pool.GetInFlightCount(), 1u);
    // This second buffer is never released, which is why the free count further down is 1 and not
    // 2.
    EXPECT_NE(pool.Acquire(256, 0, false), buffer) << "in flight, not free";
    pool.AdvanceFrame();
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetInFlightCount(), 1u) << "no fence has signalled";
    m_Fake.SignalFences();
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetInFlightCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(0), 1u);
    EXPECT_EQ(pool.Acquire(256, 0, false), buffer);
    // One fence for each of the three AdvanceFrame calls. At least the first two had signalled and
    // are deleted.
    EXPECT_EQ(m_Fake.CountCalls("glFenceSync"), 3u);
    EXPECT_GE(m_Fake.CountCalls("glDeleteSync"), 2u);
}

// The fence waits that may block: polls give a timeout of 0.
std::vector<std::string> BlockingFenceWaits(const FakeGL& fake)
{
    std::vector<std::string> waits;
    // Only the last argument, the timeout, is looked at: a call ending in ", 0)" is a poll and is
    // dropped, while one ending in ", 1000000000)" is kept. The length test keeps the start
    // position from wrapping below zero.
    for (const std::string& call : fake.CallsTo("glClientWaitSync"))
        if (call.size() < 4 || call.compare(call.size() - 4, 4, ", 0)") != 0)
            waits.push_back(call);
    return waits;
}

TEST_F(DataBuffersGLESTest, AFrameThatFindsTheDriverTheMostFramesBehindWaitsForTheOldestFrameWithAFlush)
{
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    for (size_t frame = 0; frame < kGLESMaxFramesInFlight; ++frame)
        pool.AdvanceFrame();
    EXPECT_EQ(BlockingFenceWaits(m_Fake), std::vector<std::string>{}) << "below the bound a frame only polls";
    const uint64_t completed = pool.GetLastCompletedFrame();
    pool.AdvanceFrame();
    // The timeout is in nanoseconds, so this is one second. The flush bit matters because a fence
    // still sitting in an unflushed command queue might never signal.
    EXPECT_EQ(BlockingFenceWaits(m_Fake),
              std::vector<std::string>{"glClientWaitSync(1, " + std::to_string(GL_SYNC_FLUSH_COMMANDS_BIT) + ", 1000000000)"})
        << "the oldest frame's fence, flushed, for at most a second";
    EXPECT_EQ(pool.GetLastCompletedFrame(), completed) << "a wait that timed out completes nothing";

    // Once the driver has caught up, the fences retire by polling and the
    // next frame waits for nothing.
    m_Fake.SignalFences();
    m_Fake.ClearCalls();
    pool.AdvanceFrame();
    // The fence whose wait timed out is still held, so it is polled along with the others. The
    // fence made by this very call is not among them.
    EXPECT_EQ(m_Fake.CountCalls("glClientWaitSync"), kGLESMaxFramesInFlight + 1);
    EXPECT_EQ(BlockingFenceWaits(m_Fake), std::vector<std::string>{});
    // If the current frame is now N, frame N - 1 has just ended and its fence is new and
    // unsignalled, so N - 2 is the newest completed one.
    EXPECT_EQ(pool.GetLastCompletedFrame(), pool.GetCurrentFrame() - 2);
}

TEST_F(DataBuffersGLESTest, TheTenthFrameTrimDropsLargeBuffersSoonerThanSmallOnes)
{
    struct Case
    {
        int64_t size;
        int32_t framesUntilGone;
    };
    // Trims fall on frame numbers divisible by 10. A large buffer used in frame 11 is gone at
    // frame 20, 9 frames later. A small one used in frame 11 survives the trim at frame 60, at an
    // age of 49, and goes at frame 70.
    for (const Case& c : {Case{1 << 20, 9}, Case{1000, 59}})
    {
        DataBuffersGLES& pool = DataBuffersGLES::Get();
        // Line the frames up so a trim falls right at the expected frame.
        while ((pool.GetCurrentFrame() + static_cast<uint64_t>(c.framesUntilGone)) % 10 != 0)
            pool.AdvanceFrame();
        DataBufferGLES* buffer = pool.Acquire(c.size, 0, false);
        buffer->Allocate(c.size, nullptr);
        buffer->RecordUse();
        m_Fake.SignalFences();
        pool.Release(buffer);
        const uint64_t used = pool.GetCurrentFrame();
        while (pool.GetCurrentFrame() < used + static_cast<uint64_t>(c.framesUntilGone) - 1)
        {
            m_Fake.SignalFences();
            pool.AdvanceFrame();
        }
        // The sum of both lists is checked, since only the buffer's presence in the pool matters
        // here, not which list holds it.
        EXPECT_EQ(pool.GetFreeCount(0) + pool.GetInFlightCount(), 1u) << c.size << " bytes kept one frame early";
        pool.AdvanceFrame();
        EXPECT_EQ(pool.GetFreeCount(0) + pool.GetInFlightCount(), 0u) << c.size << " bytes";
        DataBuffersGLES::Destroy();
    }
}

TEST_F(DataBuffersGLESTest, UsagesGiveTheirHintsAndAnUnknownOneIsReported)
{
    const uint32_t hints[] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                              GL_STREAM_DRAW,  GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
                              GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
    for (int32_t usage = 0; usage < kGLESBufferUsageCount; ++usage)
        EXPECT_EQ(GetGLESBufferUsageHint(usage), hints[usage]) << usage;
    ScopedConsoleCapture console;
    // The table has 13 entries, so 13 is the first usage past it. It still gets a usable hint
    // besides the error.
    EXPECT_EQ(GetGLESBufferUsageHint(13), static_cast<uint32_t>(GL_DYNAMIC_DRAW));
    EXPECT_EQ(console.Text(), "ERROR: Invalid DataBufferGLES usage: 13");
}

TEST_F(DataBuffersGLESTest, BufferUsageFollowsTargetAndUpdateMode)
{
    GetGraphicsCapsGLES().hasCompute = true;
    struct Case
    {
        uint32_t target;
        uint32_t mode;
        int32_t usage;
    };
    // Update modes without an entry of their own fall back by target: index mode 9 gives 5, as
    // mode 3 does, and vertex mode 7 gives 1, as mode 4 does. The compute target gives 9 only
    // while the capability is set, and 0 otherwise.
    const Case cases[] = {
        {kGfxBufferTargetIndex, 0, 4},  {kGfxBufferTargetIndex, 2, 6},  {kGfxBufferTargetIndex, 3, 5},
        {kGfxBufferTargetIndex, 9, 5},  {kGfxBufferTargetVertex, 0, 0}, {kGfxBufferTargetVertex, 3, 3},
        {kGfxBufferTargetVertex, 4, 1}, {kGfxBufferTargetVertex, 7, 1}, {kGfxBufferTargetCompute, 0, 9},
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetBufferGLESUsage(c.target, c.mode), c.usage) << c.target << " mode " << c.mode;
    GetGraphicsCapsGLES().hasCompute = false;
    EXPECT_EQ(GetBufferGLESUsage(kGfxBufferTargetCompute, 0), 0);

    GfxBufferDesc desc;
    desc.size = 48;
    desc.target = kGfxBufferTargetVertex;
    const uint8_t bytes[48] = {7};
    {
        BufferGLES buffer(desc);
        buffer.SetData(bytes);
        ASSERT_NE(buffer.storage, nullptr);
        EXPECT_EQ(buffer.storage->GetSize(), 64) << "raised to the pool's smallest buffer";
        EXPECT_EQ(m_Fake.BufferStorage(buffer.storage->GetName()).size(), 64u);
    }
    // Leaving the scope destroyed the buffer. Its storage is free at once, with no frame advanced
    // in between.
    EXPECT_EQ(DataBuffersGLES::Get().GetFreeCount(0), 1u) << "the storage went back to the pool";
}

// After a lost context the old names mean nothing, and deleting them could hit objects of a new
// context that were given the same numbers. Two usages are filled to show that more than one free
// list is emptied.
TEST_F(DataBuffersGLESTest, InvalidateAllForgetsNamesWithoutDeletingThem)
{
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    FreeBuffer(128, 0);
    FreeBuffer(256, 7);
    m_Fake.ClearCalls();
    pool.InvalidateAll();
    EXPECT_EQ(m_Fake.CountCalls("glDeleteBuffers"), 0u);
    EXPECT_EQ(pool.GetFreeCount(0) + pool.GetFreeCount(7), 0u);
    EXPECT_EQ(m_Fake.LiveNames(), 2u);
}

// A failed map gives no pointer to write through and leaves nothing to unmap. The caller still
// gets a buffer and one message is logged; once maps work again, that same buffer can be cleared.
TEST_F(DataBuffersGLESTest, AClearedAcquireWhoseMapFailsWritesNothing)
{
    ScopedLogCapture log;
    m_Fake.failMaps = true;
    DataBufferGLES* buffer = DataBuffersGLES::Get().Acquire(32, 0, true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(m_Fake.CountCalls("glUnmapBuffer"), 0u);
    EXPECT_EQ(log.Count(), 1u);
    m_Fake.failMaps = false;
    EXPECT_TRUE(buffer->Clear(0, 32));
    DataBuffersGLES::Get().Release(buffer);
}

TEST(DataBuffersGLESRealContext, ABufferReturnsOnceTheDriversFenceSignalled)
{
    QUARN_REQUIRE_REAL_GL();
    ApiGLES api;
    int32_t level = kGLESLevelES30;
    {
        ScopedConsoleCapture quiet;
        api.Init(level);
    }
    api.Reset();
    ASSERT_TRUE(GetGraphicsCapsGLES().hasFenceSync);
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    DataBufferGLES* buffer = pool.Acquire(4096, 0, true);
    buffer->RecordUse();
    pool.Release(buffer);
    EXPECT_EQ(pool.GetInFlightCount(), 1u);
    // The driver works behind the flush; its fences signal when it is done.
    for (int32_t frame = 0; frame < 2000 && pool.GetInFlightCount() != 0; ++frame)
    {
        api.Submit(0);
        pool.AdvanceFrame();
        if (pool.GetInFlightCount() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(pool.GetInFlightCount(), 0u);
    EXPECT_EQ(pool.Acquire(4096, 0, false), buffer);
    pool.Release(buffer);
    // Destroying the pool before the error check lets the check cover the deletion of the GL
    // buffers too. No fixture is used here, so the shared state is reset by hand below.
    DataBuffersGLES::Destroy();
    EXPECT_TRUE(api.CheckError("pool", "test", 1));
    ResetGraphicsCapsForTests();
    ResetGraphicsCapsGLESForTests();
    BuildGLESExtensionSets(nullptr, 0);
}
} // namespace
