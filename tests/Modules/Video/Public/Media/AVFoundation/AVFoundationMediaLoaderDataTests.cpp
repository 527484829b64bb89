// Serving "quarnvideo" requests from the loader's data provider in chunks,
// and the read-buffer pool's classes and trimming.
#include <gtest/gtest.h>
#include <cerrno>
#include <string>
#include "Modules/Video/Public/Media/AVFoundation/VideoReadBufferPool.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Support/LogCapture.h"
#include "tests/Modules/Video/Public/Media/AVFoundation/MediaLoaderTestSupport.h"

namespace AVFoundationMediaLoaderDataTests
{
// Checks how file bytes reach the media framework and how the buffers for such reads are kept. The
// loader tests open a file of known bytes, build a loading request by hand and pass it straight to
// the loader's delegate method, then read the responses recorded on the request. The pool tests
// need no loader: they acquire and release buffers and call the trim themselves, so that no timer
// decides the result. The last test is the exception and asks for the timer while threads are
// refused.
constexpr uint64_t kMiB = 1048576;

class MediaLoaderDataTest : public MediaLoaderTest
{
protected:
    // A loader serving a file of counting bytes.
    void OpenBytes(uint64_t size)
    {
        // Byte i is i * 7 modulo 256, so byte 11 is 77 and byte 37 is 3. Neighbouring bytes
        // differ, which shows up a read from the wrong offset.
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        WriteTestFile(m_Folder.File("bytes.bin"), bytes);
        ASSERT_TRUE(m_Loader->OpenWithFile(m_Folder.File("bytes.bin").c_str(), 0, 0));
    }
    MediaRef<MediaResourceLoadingRequest> Request(int64_t offset, int64_t length, bool information = false, const char* url = "quarnvideo://bytes")
    {
        return MediaRef<MediaResourceLoadingRequest>::Adopt(new MediaResourceLoadingRequest(MediaURL::WithString(url), information, offset, length));
    }
    // Lists the length of each response in the order it was given, so a test sees how an answer
    // was split as well as its total.
    static std::vector<size_t> ChunkLengths(const MediaResourceLoadingRequest& request)
    {
        std::vector<size_t> lengths;
        for (const MediaRef<MediaData>& data : request.GetResponses())
            lengths.push_back(data->GetLength());
        return lengths;
    }

    MediaResourceLoader m_ResourceLoader;
};

TEST_F(MediaLoaderDataTest, ContentFactsAndSmallRequestsAreAnsweredFromTheProvider)
{
    OpenBytes(1000);
    // Asks for facts only: with a length of 0 the request finishes without any data being needed.
    MediaRef<MediaResourceLoadingRequest> facts = Request(0, 0, true);
    ASSERT_TRUE(m_Loader->ShouldWaitForLoadingOfRequestedResource(m_ResourceLoader, *facts));
    EXPECT_EQ(facts->GetContentInformationRequest()->GetContentLength(), 1000);
    EXPECT_EQ(facts->GetContentInformationRequest()->GetContentType(), "public.mpeg-4");
    EXPECT_TRUE(facts->GetContentInformationRequest()->IsByteRangeAccessSupported());
    EXPECT_TRUE(facts->IsFinished());

    MediaRef<MediaResourceLoadingRequest> two = Request(10, 2);
    ASSERT_TRUE(m_Loader->ShouldWaitForLoadingOfRequestedResource(m_ResourceLoader, *two));
    ASSERT_EQ(ChunkLengths(*two), std::vector<size_t>{2});
    // The request starts at offset 10, so its second byte is byte 11 of the file.
    EXPECT_EQ(two->GetResponses()[0]->GetBytes()[1], static_cast<uint8_t>(11 * 7));
    EXPECT_TRUE(two->IsFinished());

    // The file's bytes are 0 to 999, so offset 1000 is the first one outside and the request is
    // declined.
    MediaRef<MediaResourceLoadingRequest> past = Request(1000, 10);
    EXPECT_FALSE(m_Loader->ShouldWaitForLoadingOfRequestedResource(m_ResourceLoader, *past));
    // The range is valid here; only the scheme makes the loader decline, and it must leave the
    // request without data.
    MediaRef<MediaResourceLoadingRequest> otherScheme = Request(0, 2, false, "file:///bytes");
    EXPECT_FALSE(m_Loader->ShouldWaitForLoadingOfRequestedResource(m_ResourceLoader, *otherScheme));
    EXPECT_TRUE(otherScheme->GetResponses().empty());
}

TEST_F(MediaLoaderDataTest, LargeRequestsAreAnsweredInChunksUpToTheLimitOfOneCall)
{
    OpenBytes(9 * kMiB);
    struct Case
    {
        uint64_t chunkSize;
        int64_t requested;
        std::vector<size_t> chunks;
    };
    // With no chunk size set, one call stops after two chunks of 4 MiB although the file has 9
    // MiB. With chunks of 262144 bytes it stops after eight, which is 2 MiB of the 4 MiB asked
    // for. The last case stays below the limit and ends with a short chunk of 37856 bytes.
    const Case cases[] = {
        {0, int64_t(20 * kMiB), {4 * kMiB, 4 * kMiB}},
        {262144, int64_t(4 * kMiB), std::vector<size_t>(8, 262144)},
        {262144, 300000, {262144, 300000 - 262144}},
    };
    for (const Case& c : cases)
    {
        m_Loader->SetReadChunkSizeForTests(c.chunkSize);
        MediaRef<MediaResourceLoadingRequest> request = Request(0, c.requested);
        ASSERT_TRUE(m_Loader->ShouldWaitForLoadingOfRequestedResource(m_ResourceLoader, *request));
        EXPECT_EQ(ChunkLengths(*request), c.chunks) << c.chunkSize << " " << c.requested;
        // The request is finished even when the limit cut the answer short of the length asked
        // for.
        EXPECT_TRUE(request->IsFinished());
    }
}

TEST_F(MediaLoaderDataTest, ARequestCancelledAfterItsFirstChunkStopsAndFinishes)
{
    OpenBytes(2 * kMiB);
    m_Loader->SetReadChunkSizeForTests(262144);
    MediaRef<MediaResourceLoadingRequest> request = Request(0, int64_t(2 * kMiB));
    // Runs during the loader's own loop, at the first response. The 2 MiB would take eight chunks,
    // which one call can deliver, so only the cancel can explain a single one.
    request->SetResponseObserver([](MediaResourceLoadingRequest& r) { r.Cancel(); });
    ASSERT_TRUE(m_Loader->ShouldWaitForLoadingOfRequestedResource(m_ResourceLoader, *request));
    EXPECT_EQ(ChunkLengths(*request), std::vector<size_t>{262144});
    EXPECT_TRUE(request->IsFinished());
}

TEST_F(MediaLoaderDataTest, AClosedLoaderAnswersNothing)
{
    OpenBytes(1000);
    m_Loader->Close();
    // Asks for facts and data at once; after the close neither is answered.
    MediaRef<MediaResourceLoadingRequest> request = Request(0, 2, true);
    EXPECT_FALSE(m_Loader->ShouldWaitForLoadingOfRequestedResource(m_ResourceLoader, *request));
}

TEST(VideoReadBufferPoolTest, SizesFallIntoPowerOfTwoClassesFrom128KiB)
{
    // Each class holds sizes up to 131072 shifted left by its number: 131072 is still class 0, one
    // byte more is class 1, and 16777216 is class 7.
    const std::pair<uint64_t, int> cases[] = {{0, 0}, {1, 0}, {2, 0}, {131072, 0}, {131073, 1}, {262144, 1}, {4194304, 5}, {16777216, 7}};
    for (const auto& [size, sizeClass] : cases)
        EXPECT_EQ(VideoReadBufferPool::SizeClass(size), sizeClass) << size;
    VideoReadBufferPool pool;
    // Sizes 2 and 131072 share class 0, so the two buffers are interchangeable once returned.
    void* first = pool.AcquireReadBuffer(2);
    void* second = pool.AcquireReadBuffer(131072);
    pool.ReleaseReadBuffer(first, 2);
    pool.ReleaseReadBuffer(second, 131072);
    EXPECT_EQ(pool.GetPooledCount(0), 2);
    EXPECT_EQ(pool.AcquireReadBuffer(100), second) << "the most recently returned first";
    EXPECT_EQ(pool.GetPooledCount(), 1);
    // Returned with the size it was acquired for, which leads back to the same class.
    pool.ReleaseReadBuffer(second, 100);
}

TEST(VideoReadBufferPoolTest, ACrowdedClassDrainsFastAndALoneBufferStaysTenTicks)
{
    struct Case
    {
        int buffers;
        std::vector<int> pooledAfterTicks;
    };
    // Twelve buffers survive two ticks, lose four at the third and then one a tick. A lone buffer
    // outlasts ten ticks and goes at the eleventh.
    const Case cases[] = {
        {12, {12, 12, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        VideoReadBufferPool pool;
        std::vector<void*> buffers;
        // All are acquired before any is returned; otherwise the same buffer would be reused and
        // the pool would never hold twelve.
        for (int i = 0; i < c.buffers; ++i)
            buffers.push_back(pool.AcquireReadBuffer(262144));
        for (void* buffer : buffers)
            pool.ReleaseReadBuffer(buffer, 262144);
        std::vector<int> pooled;
        for (size_t tick = 0; tick < c.pooledAfterTicks.size(); ++tick)
        {
            pool.TrimReadBufferPool();
            pooled.push_back(pool.GetPooledCount(1));
        }
        EXPECT_EQ(pooled, c.pooledAfterTicks) << c.buffers << " buffers";
        EXPECT_EQ(pool.GetPooledCount(), 0);
    }
}

// A trim timer the system refuses is asked for once and said once; the
// pooled buffers stay for their reuse.
TEST(VideoReadBufferPoolTest, ATrimTimerTheSystemRefusesIsAskedForOnceAndSaidOnce)
{
    VideoReadBufferPool pool(true);
    ScopedLogCapture log;
    {
        ScopedThreadCreationRefusal refusal;
        // Each round takes back the buffer that the round before returned, so three releases leave
        // one buffer pooled. They also give three occasions to ask for the timer, of which only
        // the first may reach the system.
        for (int i = 0; i < 3; ++i)
            pool.ReleaseReadBuffer(pool.AcquireReadBuffer(262144), 262144);
        EXPECT_EQ(refusal.GetRefusedCount(), 1);
    }
    EXPECT_FALSE(pool.IsTrimTimerRunning());
    EXPECT_EQ(pool.GetPooledCount(), 1);
    ASSERT_EQ(log.Count(), 1u);
    // EAGAIN is the error with which POSIX reports that no further thread can be created.
    EXPECT_EQ(log.Entry(0).message, "Pooled video read buffers are not trimmed: the system refused a thread (error " + std::to_string(EAGAIN) + ")");
}
} // namespace AVFoundationMediaLoaderDataTests
