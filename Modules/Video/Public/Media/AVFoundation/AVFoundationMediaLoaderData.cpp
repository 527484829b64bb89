// Serving a byte-range source through the "quarnvideo" scheme: the asset's
// loading requests are answered from the loader's data provider in chunks
// whose size follows the video's data rate, read into pooled buffers that
// go to the media layer without a copy and come back to the pool when it
// lets go of them.
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Modules/Video/Public/Media/AVFoundation/VideoReadBufferPool.h"

namespace
{
constexpr uint64_t kDefaultChunkSize = 4194304;
constexpr uint64_t kDefaultRequestLimit = 8388608;
constexpr char kContentType[] = "public.mpeg-4";
} // namespace

bool AVFoundationMediaLoader::ShouldWaitForLoadingOfRequestedResource(MediaResourceLoader&, MediaResourceLoadingRequest& request)
{
    if (request.GetURL().GetScheme() != "quarnvideo")
        return false;
    if (MediaContentInformationRequest* information = request.GetContentInformationRequest())
    {
        SimpleLock::AutoLock lock(m_DataProviderLock);
        if (!m_DataProvider)
            return false;
        information->SetContentType(kContentType);
        information->SetContentLength(static_cast<int64_t>(m_DataProvider->GetSize()));
        information->SetByteRangeAccessSupported(true);
    }
    MediaDataRequest* data = request.GetDataRequest();
    if (!data)
    {
        request.FinishLoading();
        return true;
    }
    const uint64_t chunkSize = m_ReadChunkSize.load();
    const uint64_t chunk = chunkSize ? chunkSize : kDefaultChunkSize;
    const uint64_t limit = chunkSize ? 8 * chunkSize : kDefaultRequestLimit;
    const uint64_t requested = static_cast<uint64_t>(data->GetRequestedLength());
    uint64_t remaining = requested;
    uint64_t offset = static_cast<uint64_t>(data->GetRequestedOffset());
    VideoReadBufferPool& pool = VideoReadBufferPool::Get();
    do
    {
        const uint64_t size = std::min(chunk, remaining);
        void* buffer = pool.AcquireReadBuffer(size);
        uint64_t got = 0;
        {
            SimpleLock::AutoLock lock(m_DataProviderLock);
            if (!m_DataProvider)
            {
                pool.ReleaseReadBuffer(buffer, size);
                return false;
            }
            got = m_DataProvider->ReadAt(offset, size, buffer);
        }
        MediaData* bytes = MediaData::CreateNoCopy(buffer, got, [&pool, size](void* lent, size_t) { pool.ReleaseReadBuffer(lent, size); });
        if (got == 0 && size != 0)
        {
            // Left to the media layer to fail; what earlier chunks gave stays delivered.
            bytes->Release();
            return false;
        }
        data->RespondWithData(bytes);
        bytes->Release();
        remaining -= got;
        if (remaining == 0 || request.IsCancelled())
            break;
        offset += got;
    } while (requested - remaining < limit);
    request.FinishLoading();
    return true;
}

void AVFoundationMediaLoader::DidCancelLoadingRequest(MediaResourceLoader&, MediaResourceLoadingRequest&)
{
    // A cancelled request is noticed between chunks.
}
