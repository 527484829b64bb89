#include "Platform/Media/MediaResourceLoader.h"
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace
{
// The first request asks for the content facts and the first two bytes.
constexpr int64_t kProbeLength = 2;

// Reads a URL through its loader's delegate: a read outside the chunks held
// asks for everything from there to the end, and the delegate answers with
// as much as it chooses to send at once. Chunks behind the read position go
// back to their owner at once.
class ResourceByteSource final : public MediaByteSource
{
public:
    ResourceByteSource(MediaResourceLoader& loader, const MediaURL& url) : m_Loader(loader), m_URL(url) {}

    int64_t Read(void* buffer, int64_t size) override
    {
        if (size <= 0)
            return 0;
        if (GetSize() < 0)
            return -1;
        if (m_Position >= m_Size)
            return 0;
        if (!Covers(m_Position) && !Fetch(m_Position))
            return -1;
        int64_t copied = 0;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (const Chunk& chunk : m_Chunks)
        {
            const int64_t end = chunk.start + static_cast<int64_t>(chunk.data->GetLength());
            if (copied == size || m_Position < chunk.start)
                break;
            if (m_Position >= end)
                continue;
            const int64_t count = std::min(size - copied, end - m_Position);
            std::memcpy(out + copied, chunk.data->GetBytes() + (m_Position - chunk.start), static_cast<size_t>(count));
            copied += count;
            m_Position += count;
        }
        DropChunksBehind(m_Position);
        return copied;
    }

    bool Seek(int64_t position) override
    {
        if (position < 0 || GetSize() < 0 || position > m_Size)
            return false;
        m_Position = position;
        return true;
    }

    int64_t GetSize() override
    {
        if (m_Size < 0 && !m_ProbeFailed)
            LoadContentInformation();
        return m_Size;
    }

private:
    struct Chunk
    {
        int64_t start;
        MediaRef<MediaData> data;
    };

    void LoadContentInformation()
    {
        MediaRef<MediaResourceLoadingRequest> request = MediaRef<MediaResourceLoadingRequest>::Adopt(
            new MediaResourceLoadingRequest(m_URL, true, 0, kProbeLength));
        const int64_t length = m_Loader.Load(*request.Get()) ? request->GetContentInformationRequest()->GetContentLength() : -1;
        if (length < 0)
        {
            m_ProbeFailed = true;
            return;
        }
        m_Size = length;
        Keep(*request.Get(), 0);
    }

    bool Covers(int64_t position) const
    {
        for (const Chunk& chunk : m_Chunks)
            if (position >= chunk.start && position < chunk.start + static_cast<int64_t>(chunk.data->GetLength()))
                return true;
        return false;
    }

    bool Fetch(int64_t position)
    {
        m_Chunks.clear();
        MediaRef<MediaResourceLoadingRequest> request =
            MediaRef<MediaResourceLoadingRequest>::Adopt(new MediaResourceLoadingRequest(m_URL, false, position, m_Size - position));
        if (!m_Loader.Load(*request.Get()))
            return false;
        Keep(*request.Get(), position);
        return Covers(position);
    }

    void Keep(const MediaResourceLoadingRequest& request, int64_t start)
    {
        for (const MediaRef<MediaData>& data : request.GetResponses())
        {
            m_Chunks.push_back({start, data});
            start += static_cast<int64_t>(data->GetLength());
        }
    }

    void DropChunksBehind(int64_t position)
    {
        while (!m_Chunks.empty() && m_Chunks.front().start + static_cast<int64_t>(m_Chunks.front().data->GetLength()) <= position)
            m_Chunks.pop_front();
    }

    MediaResourceLoader& m_Loader;
    MediaURL m_URL;
    std::deque<Chunk> m_Chunks;
    int64_t m_Size = -1;
    int64_t m_Position = 0;
    bool m_ProbeFailed = false;
};
} // namespace

MediaData* MediaData::CreateNoCopy(void* bytes, size_t length, Deallocator deallocator)
{
    return new MediaData(bytes, length, std::move(deallocator));
}

MediaData::~MediaData()
{
    if (m_Deallocator)
        m_Deallocator(m_Bytes, m_Length);
}

void MediaDataRequest::RespondWithData(MediaData* data)
{
    m_Owner.AddResponse(data);
}

MediaResourceLoadingRequest::MediaResourceLoadingRequest(const MediaURL& url, bool wantsContentInformation, int64_t offset, int64_t length)
    : m_URL(url)
{
    if (wantsContentInformation)
        m_ContentInformation = std::make_unique<MediaContentInformationRequest>();
    if (length > 0)
        m_DataRequest = std::make_unique<MediaDataRequest>(*this, offset, length);
}

void MediaResourceLoadingRequest::AddResponse(MediaData* data)
{
    if (!data)
        return;
    m_Responses.emplace_back(data);
    m_RespondedLength += static_cast<int64_t>(data->GetLength());
    if (m_ResponseObserver)
        m_ResponseObserver(*this);
}

void MediaResourceLoader::SetDelegate(MediaResourceLoaderDelegate* delegate)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    m_Delegate = delegate;
}

MediaResourceLoaderDelegate* MediaResourceLoader::GetDelegate() const
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return m_Delegate;
}

bool MediaResourceLoader::Load(MediaResourceLoadingRequest& request)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Delegate)
        return false;
    if (!m_Delegate->ShouldWaitForLoadingOfRequestedResource(*this, request))
        return false;
    if (request.IsCancelled())
        m_Delegate->DidCancelLoadingRequest(*this, request);
    return request.IsFinished();
}

std::unique_ptr<MediaByteSource> MediaResourceLoader::CreateByteSource(const MediaURL& url)
{
    return std::make_unique<ResourceByteSource>(*this, url);
}
