// http and https assets read a local copy that the installed fetcher makes:
// once per asset, removed with the asset, never kept when the fetch fails or
// is cancelled.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include "Platform/Media/MediaRemoteFetch.h"
#include "tests/Platform/Media/MediaTestSupport.h"

namespace
{
// Steers Fetch and records what it did. The atomic members are the ones a test may read while a
// fetch is still running, as the cancel test does when it polls started.
struct FakeFetch
{
    std::vector<uint8_t> bytes;
    // Writes this many of the bytes, then fails with the reason (when set);
    // or refuses the resource so.
    size_t failAfter = SIZE_MAX;
    // Matters only when failAfter cuts the write short. If all the bytes fit, Fetch returns
    // kFetched whatever this says.
    bool refuse = false;
    bool waitForCancel = false;
    std::atomic<int> calls{0};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> started{false};
    std::string url;
};
// Fetch has no parameter for its fake, so it finds the current test's one here. SetUp sets this
// before installing Fetch, and TearDown clears it after uninstalling Fetch.
FakeFetch* gFake = nullptr;

MediaFetchResult Fetch(const std::string& url, const std::string& path, const std::function<bool()>& cancelled, std::string& error)
{
    FakeFetch& fake = *gFake;
    ++fake.calls;
    fake.url = url;
    fake.started = true;
    if (fake.waitForCancel)
    {
        // Returns only once a cancel is seen, so a test that sets waitForCancel has to release its
        // asset or it hangs here.
        while (!cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fake.sawCancel = true;
        error = "Request aborted";
        return MediaFetchResult::kFailed;
    }
    // The default failAfter of SIZE_MAX makes count the full size, which ends in kFetched. With
    // failAfter at 16, the first 16 bytes are written and then the fetch fails, leaving a partial
    // file for the media layer to remove.
    const size_t count = std::min(fake.bytes.size(), fake.failAfter);
    std::vector<uint8_t> written(fake.bytes.begin(), fake.bytes.begin() + static_cast<std::ptrdiff_t>(count));
    WriteTestFile(path, written);
    if (count < fake.bytes.size())
    {
        error = fake.refuse ? "the download is larger than the limit of 16 bytes" : "Cannot connect to destination host";
        return fake.refuse ? MediaFetchResult::kRefused : MediaFetchResult::kFailed;
    }
    return MediaFetchResult::kFetched;
}

class MediaRemoteFetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The source movie lies beside the copies folder, not in it, so CopiesLeft does not count
        // it.
        std::string error;
        ASSERT_TRUE(WriteTestMovie(m_Folder.File("source.mp4"), TestMovie(), error)) << error;
        m_Fake.bytes = ReadTestFile(m_Folder.File("source.mp4"));
        gFake = &m_Fake;
        SetMediaRemoteFetcher(&Fetch);
        std::filesystem::create_directory(m_Copies);
        SetMediaTemporaryFolder(m_Copies);
    }
    void TearDown() override
    {
        SetMediaRemoteFetcher(nullptr);
        SetMediaTemporaryFolder("");
        gFake = nullptr;
    }
    size_t CopiesLeft() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_Copies), std::filesystem::directory_iterator()));
    }

    TestMediaFolder m_Folder;
    // Has to stay below m_Folder: members are initialized in declaration order, and this one calls
    // File on it.
    const std::string m_Copies = m_Folder.File("copies");
    FakeFetch m_Fake;
};
} // namespace

TEST_F(MediaRemoteFetchTest, AnHttpAssetReadsOneLocalCopyThatGoesWithTheAsset)
{
    // The upper-case scheme checks that it is matched without regard to case, while the fetcher
    // and GetURL still get the text as written. Nothing connects to the address, since Fetch
    // writes from memory.
    const char* const url = "HTTPS://127.0.0.1:9/clips/intro.mp4";
    MediaRef<MediaAsset> asset = LoadTestAsset(MediaURL::WithString(url));
    ASSERT_EQ(asset->StatusOfValueForKey("tracks", nullptr), kMediaKeyValueStatusLoaded);
    EXPECT_EQ(m_Fake.url, url);
    EXPECT_EQ(asset->TracksWithMediaType(MediaType::kVideo).size(), 1u);
    const std::string copy = asset->GetLocalCopyPath();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(copy.rfind(m_Copies + "/" + kMediaLocalCopyPrefix, 0), 0u) << copy;
    std::string error;
    EXPECT_NE(asset->OpenDemuxer(&error), nullptr) << error;
    EXPECT_EQ(m_Fake.calls.load(), 1) << "a second reader reads the same copy";
    EXPECT_EQ(asset->GetURL().GetAbsoluteString(), url) << "the asset keeps its remote URL";
    // Dropping the reference must delete the file. The path was saved as a string above because
    // the asset can no longer be asked for it.
    asset = MediaRef<MediaAsset>();
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(CopiesLeft(), 0u);
}

TEST_F(MediaRemoteFetchTest, AFailedFetchKeepsNothingAndTellsWhy)
{
    m_Fake.failAfter = m_Fake.bytes.size() / 2;
    MediaRef<MediaAsset> asset = LoadTestAsset(MediaURL::WithString("http://127.0.0.1:9/intro.mp4"));
    std::string error;
    EXPECT_EQ(asset->StatusOfValueForKey("tracks", &error), kMediaKeyValueStatusFailed);
    EXPECT_EQ(error, "cannot fetch \"http://127.0.0.1:9/intro.mp4\": Cannot connect to destination host");
    EXPECT_EQ(asset->GetLocalCopyPath(), "");
    EXPECT_EQ(CopiesLeft(), 0u) << "the half-written copy is removed at once";

    // Without a fetcher, http fails like any scheme nobody serves, and no copy is left behind.
    SetMediaRemoteFetcher(nullptr);
    MediaRef<MediaAsset> unserved = MediaRef<MediaAsset>::Adopt(new MediaAsset(MediaURL::WithString("http://127.0.0.1:9/a.mp4")));
    EXPECT_EQ(unserved->OpenDemuxer(&error), nullptr);
    EXPECT_EQ(error, "no reader for \"http\" URLs");
    EXPECT_EQ(CopiesLeft(), 0u);
}

TEST_F(MediaRemoteFetchTest, OnlyARefusedFetchIsAnsweredAgainWithoutFetching)
{
    m_Fake.failAfter = 16;
    for (const bool refuse : {false, true})
    {
        m_Fake.refuse = refuse;
        // Both rounds share one fake, so the count starts again for each.
        m_Fake.calls = 0;
        MediaRef<MediaAsset> asset = LoadTestAsset(MediaURL::WithString("http://127.0.0.1:9/intro.mp4"));
        std::string error;
        EXPECT_EQ(asset->StatusOfValueForKey("tracks", &error), kMediaKeyValueStatusFailed) << refuse;
        EXPECT_EQ(asset->IsLoadRefused(), refuse);
        // OpenDemuxer writes into the same string, so the first reason is set aside to compare
        // with the second.
        const std::string why = error;
        EXPECT_EQ(asset->OpenDemuxer(&error), nullptr) << refuse;
        EXPECT_EQ(error, why) << refuse;
        // Loading the keys makes the first call. After a plain failure OpenDemuxer fetches again,
        // giving 2; after a refusal it repeats the stored reason, leaving 1.
        EXPECT_EQ(m_Fake.calls.load(), refuse ? 1 : 2) << "a failure may pass, a refusal stands";
        EXPECT_EQ(CopiesLeft(), 0u) << refuse;
    }
}

TEST_F(MediaRemoteFetchTest, ReleasingAnAssetWhileItFetchesCancelsTheFetch)
{
    m_Fake.waitForCancel = true;
    // LoadTestAsset would not do here: it waits for the completion, which a cancelled load never
    // calls.
    MediaRef<MediaAsset> asset = MediaRef<MediaAsset>::Adopt(new MediaAsset(MediaURL::WithString("http://127.0.0.1:9/slow.mp4")));
    std::atomic<bool> completed{false};
    asset->LoadValuesAsynchronously({"tracks"}, [&completed] { completed = true; });
    // Releasing before the fetch has begun would not test cancelling one under way.
    while (!m_Fake.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The checks below follow without any wait, so the release itself must not return before the
    // fetch has noticed the cancel and its copy is gone.
    asset = MediaRef<MediaAsset>();
    EXPECT_TRUE(m_Fake.sawCancel.load());
    EXPECT_FALSE(completed.load()) << "no completion after a cancel";
    EXPECT_EQ(CopiesLeft(), 0u);
}

TEST_F(MediaRemoteFetchTest, AMissingCopiesFolderFailsBeforeAnyFetch)
{
    // Stays uncreated: the last check shows that the media layer does not make the folder itself.
    const std::string missing = m_Copies + "/absent";
    SetMediaTemporaryFolder(missing);
    MediaRef<MediaAsset> asset = MediaRef<MediaAsset>::Adopt(new MediaAsset(MediaURL::WithString("http://127.0.0.1:9/a.mp4")));
    std::string error;
    EXPECT_EQ(asset->OpenDemuxer(&error), nullptr);
    EXPECT_EQ(error, "cannot make a local copy of \"http://127.0.0.1:9/a.mp4\" in \"" + missing + "\"");
    EXPECT_EQ(m_Fake.calls.load(), 0);
    EXPECT_EQ(asset->GetLocalCopyPath(), "");
    EXPECT_FALSE(std::filesystem::exists(missing));
}
