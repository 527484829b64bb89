#pragma once
// Assets whose URL has a scheme of the application's own are read through
// the asset's resource loader: every read becomes a loading request that the
// loader's delegate answers with content facts and byte chunks. The delegate
// is called on the thread that reads (the asset's loading thread, an item's
// decoding thread or a reader's caller), so it must serialise its own source.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>
#include "Platform/Media/MediaByteSource.h"
#include "Platform/Media/MediaRefCounted.h"
#include "Platform/Media/MediaURL.h"

// Bytes handed over without a copy: the deallocator gets them back when the
// last reference goes.
class MediaData : public MediaRefCounted
{
public:
    using Deallocator = std::function<void(void* bytes, size_t length)>;
    static MediaData* CreateNoCopy(void* bytes, size_t length, Deallocator deallocator);

    const uint8_t* GetBytes() const { return static_cast<const uint8_t*>(m_Bytes); }
    size_t GetLength() const { return m_Length; }

private:
    MediaData(void* bytes, size_t length, Deallocator deallocator) : m_Bytes(bytes), m_Length(length), m_Deallocator(std::move(deallocator)) {}
    ~MediaData() override;

    void* m_Bytes;
    size_t m_Length;
    Deallocator m_Deallocator;
};

class MediaContentInformationRequest
{
public:
    void SetContentType(const std::string& type) { m_ContentType = type; }
    const std::string& GetContentType() const { return m_ContentType; }
    void SetContentLength(int64_t length) { m_ContentLength = length; }
    int64_t GetContentLength() const { return m_ContentLength; }
    void SetByteRangeAccessSupported(bool supported) { m_ByteRangeAccessSupported = supported; }
    bool IsByteRangeAccessSupported() const { return m_ByteRangeAccessSupported; }

private:
    std::string m_ContentType;
    int64_t m_ContentLength = -1;
    bool m_ByteRangeAccessSupported = false;
};

class MediaResourceLoadingRequest;

class MediaDataRequest
{
public:
    MediaDataRequest(MediaResourceLoadingRequest& owner, int64_t offset, int64_t length) : m_Owner(owner), m_Offset(offset), m_Length(length) {}
    int64_t GetRequestedOffset() const { return m_Offset; }
    int64_t GetRequestedLength() const { return m_Length; }
    // Appends the bytes after those handed over before (keeps a reference).
    void RespondWithData(MediaData* data);

private:
    MediaResourceLoadingRequest& m_Owner;
    int64_t m_Offset;
    int64_t m_Length;
};

class MediaResourceLoadingRequest : public MediaRefCounted
{
public:
    // A request for the content facts (when asked) and the byte range (when its length is above 0).
    MediaResourceLoadingRequest(const MediaURL& url, bool wantsContentInformation, int64_t offset, int64_t length);

    const MediaURL& GetURL() const { return m_URL; }
    // Null when the request does not ask for it.
    MediaContentInformationRequest* GetContentInformationRequest() { return m_ContentInformation.get(); }
    MediaDataRequest* GetDataRequest() { return m_DataRequest.get(); }
    void FinishLoading() { m_Finished = true; }
    bool IsFinished() const { return m_Finished; }
    // The reader no longer wants the bytes; any thread.
    void Cancel() { m_Cancelled.store(true); }
    bool IsCancelled() const { return m_Cancelled.load(); }
    // Called after every chunk handed over (the tests cancel from here).
    void SetResponseObserver(std::function<void(MediaResourceLoadingRequest&)> observer) { m_ResponseObserver = std::move(observer); }

    // The chunks handed over, in order.
    const std::vector<MediaRef<MediaData>>& GetResponses() const { return m_Responses; }
    int64_t GetRespondedLength() const { return m_RespondedLength; }

private:
    friend class MediaDataRequest;
    void AddResponse(MediaData* data);

    MediaURL m_URL;
    std::unique_ptr<MediaContentInformationRequest> m_ContentInformation;
    std::unique_ptr<MediaDataRequest> m_DataRequest;
    std::vector<MediaRef<MediaData>> m_Responses;
    int64_t m_RespondedLength = 0;
    std::function<void(MediaResourceLoadingRequest&)> m_ResponseObserver;
    bool m_Finished = false;
    std::atomic<bool> m_Cancelled{false};
};

class MediaResourceLoader;

class MediaResourceLoaderDelegate
{
public:
    virtual ~MediaResourceLoaderDelegate() = default;
    // True when the delegate has handled the request (answered or will answer it).
    virtual bool ShouldWaitForLoadingOfRequestedResource(MediaResourceLoader& loader, MediaResourceLoadingRequest& request) = 0;
    virtual void DidCancelLoadingRequest(MediaResourceLoader& loader, MediaResourceLoadingRequest& request) = 0;
};

class MediaResourceLoader
{
public:
    // Null stops every later request; waits for a request under way to end.
    void SetDelegate(MediaResourceLoaderDelegate* delegate);
    MediaResourceLoaderDelegate* GetDelegate() const;
    // Hands the request to the delegate; false without one or when it refuses.
    bool Load(MediaResourceLoadingRequest& request);
    // The bytes of the URL as the delegate serves them.
    std::unique_ptr<MediaByteSource> CreateByteSource(const MediaURL& url);

private:
    mutable std::shared_mutex m_Lock;
    MediaResourceLoaderDelegate* m_Delegate = nullptr;
};
