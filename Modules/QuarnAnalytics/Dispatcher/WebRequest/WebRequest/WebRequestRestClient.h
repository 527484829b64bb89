#pragma once
// A REST client over the engine's web requests: one request at a time, with
// its URL, headers, body and the sink that receives the answer.
#include <cstdint>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"

class QuarnWebRequest;

namespace QuarnEngine::Analytics
{
class RestDownloader;
class WebRequestUploadHandler;

// Header names compare ASCII case-insensitively; insertion order is kept.
class WebRequestRestHeaderMap
{
public:
    // With replace an existing value changes; without, "," and the value are appended.
    void Set(const core::string& name, const core::string& value, bool replace) { m_Headers.Set(name, value, replace); }
    const core::string* Find(const core::string& name) const { return m_Headers.Find(name); }
    const dynamic_array<WebRequestHeader>& GetEntries() const { return m_Headers.GetEntries(); }
    uint64_t Count() const { return m_Headers.Count(); }
    bool Empty() const { return m_Headers.Count() == 0; }

private:
    HeaderHelper m_Headers;
};

template <class HeaderMap>
class RestClient
{
public:
    RestClient() = default;
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    virtual HeaderMap& GetRequestHeaders() = 0;
    virtual HeaderMap& GetResponseHeaders() = 0;
    virtual void SetURL(const core::string& url) { m_Url = url; }
    // Not copied until the request is made: the bytes must live until then.
    virtual void SetUploadData(const void* data, uint64_t length)
    {
        m_UploadData = data;
        m_UploadLength = length;
    }
    virtual void SetDownloadSink(RestDownloader* sink) { m_Sink = sink; }
    virtual void SetRequestHeader(const core::string& name, const core::string& value)
    {
        GetRequestHeaders().Set(name, value, true);
    }
    virtual const core::string* GetRequestHeader(const core::string& name) { return GetRequestHeaders().Find(name); }
    virtual const core::string* GetResponseHeader(const core::string& name) = 0;
    virtual ~RestClient() = default;
    virtual void Cleanup() = 0;
    virtual bool Begin() = 0;
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual uint32_t GetResponseCode() = 0;

    const core::string& GetURL() const { return m_Url; }

protected:
    core::string m_Url;
    const void* m_UploadData = nullptr;
    uint64_t m_UploadLength = 0;
    RestDownloader* m_Sink = nullptr;
};

// Forwards the answer to a RestDownloader until it is detached; forwarding
// and detaching share a lock, so no call reaches a sink once Detach returns.
// The sink hears one end only: an abort reported both by the aborting thread
// and by the request's last step reaches it once.
class WebRequestDownloadHandler : public DownloadHandler
{
public:
    // One reference.
    static WebRequestDownloadHandler* Create(RestDownloader* sink);
    explicit WebRequestDownloadHandler(RestDownloader* sink) : m_Sink(sink) {}

    uint64_t OnReceiveData(const uint8_t* data, uint64_t length) override;
    void OnReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override;
    void OnAbort() override;
    const uint8_t* GetData() override { return nullptr; }
    uint64_t GetReservedSize() override { return GetReceivedBytes(); }
    uint64_t GetDataSize() override { return GetReceivedBytes(); }
    // 1 when completed, received ÷ expected when the length is known, else 0.5.
    float GetProgress() override;

    void Detach();
    bool IsDetached();

private:
    Mutex m_ForwardMutex;
    RestDownloader* m_Sink = nullptr;
    std::atomic<uint64_t> m_ExpectedLength{0};
    bool m_Detached = false;
    bool m_Ended = false;
};

class WebRequestRestClient : public RestClient<WebRequestRestHeaderMap>
{
public:
    WebRequestRestClient() = default;
    ~WebRequestRestClient() override;

    WebRequestRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    // Filled from the first finished request it is asked for (finished: done,
    // or its download handler has completed).
    WebRequestRestHeaderMap& GetResponseHeaders() override;
    // Also keeps the value as the body's content type for "Content-Type".
    void SetRequestHeader(const core::string& name, const core::string& value) override;
    // By the name as given, then in upper case.
    const core::string* GetResponseHeader(const core::string& name) override;
    // Releases the request and its handlers; the download handler is detached first.
    void Cleanup() override;
    bool Begin() override;
    bool Get() override;
    bool Post() override;
    bool IsDone() override;
    void Abort() override;
    // Cached once non-zero; 0 while no answer has arrived.
    uint32_t GetResponseCode() override;

    QuarnWebRequest* GetWebRequest() const { return m_Request; }
    WebRequestUploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    WebRequestDownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    const core::string& GetContentType() const { return m_ContentType; }

private:
    // False when no request could be made.
    bool CreateRequest(int32_t method);

    QuarnWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    uint32_t m_ResponseCode = 0;
    WebRequestRestHeaderMap m_RequestHeaders;
    WebRequestRestHeaderMap m_ResponseHeaders;
    core::string m_ContentType;
};

// Tests: the web request every client makes (null goes back to
// QuarnWebRequest::Create); one that was aborted before it began refuses to start.
using RestWebRequestFactory = QuarnWebRequest* (*)();
void SetRestWebRequestFactoryForTests(RestWebRequestFactory factory);
} // namespace QuarnEngine::Analytics
