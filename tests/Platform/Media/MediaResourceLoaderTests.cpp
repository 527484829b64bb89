/*
 * Checks that an asset whose scheme has no built-in reader gets its bytes through a resource
 * loader delegate, and that it fails with a reason when no delegate is set or the delegate
 * declines. MemoryDelegate answers each loading request from a byte vector, lending out heap
 * buffers and counting them as they are freed. The first test reads a whole movie this way and
 * compares the two counts after the asset and demuxer are gone. The second covers the requests
 * that yield nothing.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/Media/MediaResourceLoader.h"
#include "tests/Platform/Media/MediaTestSupport.h"

namespace
{
// Serves bytes from memory in chunks of at most `chunk`, eight chunks a
// request, counting the buffers it lent out and got back.
class MemoryDelegate : public MediaResourceLoaderDelegate
{
public:
    explicit MemoryDelegate(std::vector<uint8_t> bytes, size_t chunk = 4096) : m_Bytes(std::move(bytes)), m_Chunk(chunk) {}

    bool ShouldWaitForLoadingOfRequestedResource(MediaResourceLoader&, MediaResourceLoadingRequest& request) override
    {
        ++requests;
        // Returning false declines the request, so it is neither given data nor finished here.
        if (request.GetURL().GetScheme() != "test")
            return false;
        if (MediaContentInformationRequest* information = request.GetContentInformationRequest())
            information->SetContentLength(static_cast<int64_t>(m_Bytes.size()));
        if (MediaDataRequest* data = request.GetDataRequest())
        {
            int64_t offset = data->GetRequestedOffset(), remaining = data->GetRequestedLength();
            // At the default chunk size a request gets at most 8 * 4096 = 32768 bytes. A longer
            // one is finished short, so the reader has to ask again for the rest.
            for (int chunks = 0; chunks < 8 && remaining > 0 && offset < static_cast<int64_t>(m_Bytes.size()); ++chunks)
            {
                // With 5000 bytes in all, offset 4096 and 10000 still wanted, the last term gives
                // 904. The loop condition keeps offset below the size, so that subtraction cannot
                // wrap.
                const size_t count = std::min<size_t>({m_Chunk, static_cast<size_t>(remaining), m_Bytes.size() - static_cast<size_t>(offset)});
                void* copy = std::malloc(count);
                std::memcpy(copy, m_Bytes.data() + offset, count);
                ++lent;
                // The buffer is lent, not copied, and this callback frees it. It captures the
                // delegate, which must therefore outlive every chunk.
                MediaData* chunk = MediaData::CreateNoCopy(copy, count, [this](void* bytes, size_t) {
                    std::free(bytes);
                    ++returned;
                });
                data->RespondWithData(chunk);
                // Gives up the creator's own reference. Without it the callback would never run
                // and returned would stay behind lent.
                chunk->Release();
                offset += static_cast<int64_t>(count);
                remaining -= static_cast<int64_t>(count);
            }
        }
        request.FinishLoading();
        return true;
    }
    void DidCancelLoadingRequest(MediaResourceLoader&, MediaResourceLoadingRequest&) override {}

    std::atomic<int> requests{0}, lent{0}, returned{0};

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Chunk;
};
} // namespace

TEST(MediaResourceLoaderTest, AnAssetOfItsOwnSchemeIsReadThroughTheDelegate)
{
    TestMediaFolder folder;
    std::string error;
    ASSERT_TRUE(WriteTestMovie(folder.File("movie.mp4"), TestMovie(), error)) << error;
    // Declared outside the block so that it outlives the asset and the demuxer. Their destruction
    // at the closing brace lets go of any chunks they still hold before the counts are compared.
    MemoryDelegate delegate(ReadTestFile(folder.File("movie.mp4")));
    {
        MediaRef<MediaAsset> asset = MediaRef<MediaAsset>::Adopt(new MediaAsset(MediaURL::WithString("test:///movie.mp4")));
        asset->GetResourceLoader().SetDelegate(&delegate);
        std::unique_ptr<MediaDemuxer> demuxer = asset->OpenDemuxer(&error);
        ASSERT_NE(demuxer, nullptr) << error;
        EXPECT_EQ(demuxer->GetTracks().at(0).width, 64u);
        EXPECT_GT(delegate.requests.load(), 1);
    }
    EXPECT_EQ(delegate.lent.load(), delegate.returned.load()) << "every chunk went back";
}

TEST(MediaResourceLoaderTest, OtherSchemesWithoutADelegateAndRefusedRequestsReadNothing)
{
    // The https case relies on no remote fetcher being installed, which is how
    // MediaRemoteFetchTest leaves things in TearDown.
    const struct
    {
        const char* url;
        const char* error;
    } cases[] = {
        {"https://example.org/movie.mp4", "no reader for \"https\" URLs"},
        {"test:///movie.mp4", "no reader for \"test\" URLs"},
    };
    for (const auto& entry : cases)
    {
        MediaRef<MediaAsset> asset = MediaRef<MediaAsset>::Adopt(new MediaAsset(MediaURL::WithString(entry.url)));
        std::string error;
        EXPECT_EQ(asset->OpenDemuxer(&error), nullptr);
        EXPECT_EQ(error, entry.error);
    }
    // The contents do not matter: the delegate turns down the "other" scheme before it looks at
    // its bytes.
    MemoryDelegate delegate({1, 2, 3});
    MediaRef<MediaAsset> asset = MediaRef<MediaAsset>::Adopt(new MediaAsset(MediaURL::WithString("other:///movie.mp4")));
    asset->GetResourceLoader().SetDelegate(&delegate);
    std::string error;
    EXPECT_EQ(asset->OpenDemuxer(&error), nullptr) << "the delegate refuses the scheme";
    EXPECT_FALSE(error.empty());
}
