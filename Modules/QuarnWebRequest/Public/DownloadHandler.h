#pragma once
// Where a request's reply body goes. Transports feed a handler on their own
// threads (OnReceiveHeaders, OnReceiveContentLength, OnResponseBegin,
// OnReceiveData, OnAbort); its getters are read on the main thread meanwhile.
#include <atomic>
#include <cstdint>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestError.h"
#include "Modules/QuarnWebRequest/Public/WebRequestHandler.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class HeaderHelper;

class DownloadHandler : public WebRequestHandler
{
public:
    // The bytes accepted; accepting fewer fails a file transfer.
    virtual uint64_t OnReceiveData(const uint8_t* data, uint64_t length) = 0;
    virtual void OnReceiveContentLength(uint64_t length) = 0;
    // The response whose body follows has begun: its status and headers are
    // in, its body is still to come. Never for a redirect hop's response.
    virtual void OnResponseBegin(int64_t /*statusCode*/) {}
    virtual void OnTransferFinished() {}
    virtual void OnCompleteContent() = 0;
    // True runs OnCompleteContent on the main thread.
    virtual bool NeedsMainThreadCompletion() { return false; }
    virtual const uint8_t* GetData() = 0;
    virtual uint64_t GetReservedSize() = 0;
    virtual uint64_t GetDataSize() = 0;
    virtual float GetProgress() = 0;
    // Notes the start time.
    virtual QuarnWebRequestError OnStart();
    virtual void OnAbort();
    // "Content-Type" and "Content-Length" of a response's headers.
    virtual void OnReceiveHeaders(const HeaderHelper& headers);
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // An error of the handler's own fails the request after the transfer.
    virtual QuarnWebRequestError GetError() { return kWebErrorOK; }
    // The request's last step waits while this is true.
    virtual bool IsBusy() { return false; }
    // Seconds still to go at the rate so far.
    virtual double GetTimeLeft();

    // A copy of the body so far; scripts read it while a transport may still
    // feed the handler. Any thread.
    virtual void CopyData(dynamic_array<uint8_t>& out);
    const core::string& GetContentType() const { return m_ContentType; }
    // The content type, read under the handler's lock. Any thread.
    core::string CopyContentType() const;
    uint64_t GetContentLength() const { return m_ContentLength; }
    bool IsContentLengthKnown() const { return m_ContentLengthKnown.load(std::memory_order_acquire) != 0; }
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire) != 0; }
    uint64_t GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_relaxed); }
    void SetResponseReceived() { m_ResponseReceived.store(true, std::memory_order_release); }
    bool IsResponseReceived() const { return m_ResponseReceived.load(std::memory_order_acquire); }

protected:
    DownloadHandler();
    void AddReceivedBytes(uint64_t count) { m_ReceivedBytes.fetch_add(count, std::memory_order_relaxed); }
    void MarkDone() { m_Done.store(true, std::memory_order_release); }
    // Held while the transport changes what CopyData and CopyContentType read.
    Mutex& GetFeedMutex() const { return m_FeedMutex; }

private:
    std::atomic<bool> m_ResponseReceived{false};
    std::atomic<bool> m_Done{false};
    std::atomic<uint64_t> m_ContentLengthKnown{0};
    std::atomic<uint64_t> m_Aborted{0};
    std::atomic<uint64_t> m_ReceivedBytes{0};
    uint64_t m_ContentLength = 0;
    double m_StartTime = 0.0;
    core::string m_ContentType;
    mutable Mutex m_FeedMutex;
};

// Collects the whole body in memory.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    // The largest announced length reserved before the bytes arrive: a
    // length a server announces is not trusted further, the body then grows
    // as it comes.
    static constexpr uint64_t kMaxReservedAhead = uint64_t(1) << 30;

    // One reference, the managed object (or null) attached.
    static DownloadHandlerBuffer* Create(ScriptingObjectPtr managed);
    DownloadHandlerBuffer();

    uint64_t OnReceiveData(const uint8_t* data, uint64_t length) override;
    // Reserves exactly the announced length when the body holds less.
    void OnReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override { MarkDone(); }
    const uint8_t* GetData() override { return m_Body.data(); }
    uint64_t GetReservedSize() override { return m_Body.capacity(); }
    uint64_t GetDataSize() override { return m_Body.size(); }
    // Size over capacity, which stands for the expected total once a length
    // was announced; 1 once complete. Any thread.
    float GetProgress() override;
    void CopyData(dynamic_array<uint8_t>& out) override;

private:
    dynamic_array<uint8_t> m_Body;
    // What another thread may read of the body while it grows.
    std::atomic<uint64_t> m_SeenSize{0};
    std::atomic<uint64_t> m_SeenCapacity{0};
};
