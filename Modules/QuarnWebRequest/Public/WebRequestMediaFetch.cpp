/*
 * Downloads a URL into a file while the calling thread waits. FetchURLToFile opens the file, gives
 * it to a FileDownloadHandler and sets that on a new request; the body then goes from the transfer
 * straight to disk. Meanwhile the caller polls the request and the cancel function. The handler
 * notes a failed write or an oversized body in atomic flags, which the fetch reads after the wait
 * to choose its result and reason.
 */
#include "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const char* const kMediaFetchSourceFile = "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.cpp";
constexpr auto kPollInterval = std::chrono::milliseconds(2);
constexpr auto kAbortWait = std::chrono::seconds(10);

// Relaxed order is enough, as the number guards no other data. Each fetch reads it once at its
// start, so a change affects later fetches only.
std::atomic<uint64_t> gRemoteClipSizeLimit{kDefaultRemoteClipSizeLimit};

// Writes the body into a file it owns (closed with the handler, which the
// request may outlive the fetch with). A failed write keeps nothing more and
// fails the request once the transfer ends.
class FileDownloadHandler final : public DownloadHandler
{
public:
    // Takes the file over: from here on only the destructor closes it.
    FileDownloadHandler(std::FILE* file, uint64_t limit) : m_File(file), m_Limit(limit) {}
    ~FileDownloadHandler() override { std::fclose(m_File); }

    // Takes a block whole or returns 0. After either flag is set, later blocks are turned away
    // without touching the file.
    uint64_t OnReceiveData(const uint8_t* data, uint64_t length) override
    {
        if (m_WriteFailed.load(std::memory_order_acquire) || m_TooLarge.load(std::memory_order_acquire))
            return 0;
        // Tested before writing, so the file never grows past the limit. With a limit of 100 and
        // 90 received, a block of 10 is kept and one of 11 is refused whole, not cut to fit.
        if (GetReceivedBytes() + length > m_Limit)
        {
            m_TooLarge.store(true, std::memory_order_release);
            return 0;
        }
        // A partly written block counts as a failure and is not added to the received bytes.
        if (std::fwrite(data, 1, length, m_File) != length)
        {
            m_WriteFailed.store(true, std::memory_order_release);
            return 0;
        }
        AddReceivedBytes(length);
        return length;
    }
    void OnReceiveContentLength(uint64_t) override {}
    // Runs before the request is done, so a failed flush still fails it.
    void OnCompleteContent() override
    {
        // fwrite may only have filled the stream's buffer, so a full disk can first show up here.
        if (std::fflush(m_File) != 0)
            m_WriteFailed.store(true, std::memory_order_release);
        MarkDone();
    }
    // The body exists only in the file, so there is no pointer to give even though GetDataSize
    // counts its bytes.
    const uint8_t* GetData() override { return nullptr; }
    uint64_t GetReservedSize() override { return 0; }
    uint64_t GetDataSize() override { return GetReceivedBytes(); }
    float GetProgress() override
    {
        if (IsDone())
            return 1.0f;
        // An unknown or zero length reports 0 until the handler is done, which also avoids
        // dividing by zero; 5 of 20 bytes gives 0.25.
        const uint64_t length = IsContentLengthKnown() ? GetContentLength() : 0;
        return length ? std::min(float(double(GetReceivedBytes()) / double(length)), 1.0f) : 0.0f;
    }
    QuarnWebRequestError GetError() override
    {
        // A body over the limit fails the request as a write error too; IsTooLarge lets the fetch
        // tell the two apart.
        return m_WriteFailed.load(std::memory_order_acquire) || IsTooLarge() ? kWebErrorWriteError : kWebErrorOK;
    }
    bool IsTooLarge() const { return m_TooLarge.load(std::memory_order_acquire); }
    uint64_t GetLimit() const { return m_Limit; }

private:
    std::FILE* m_File;
    const uint64_t m_Limit;
    std::atomic<bool> m_WriteFailed{false};
    std::atomic<bool> m_TooLarge{false};
};

std::string ReasonOf(const QuarnWebRequest& request)
{
    // An HTTP error status is the more exact reason, so it is looked at before the request's error
    // code.
    if (request.IsHttpError())
    {
        const int64_t status = request.GetResponseCode();
        return Format("HTTP/1.1 %lld %s", static_cast<long long>(status), GetHTTPStatusString(status)).c_str();
    }
    const char* text = GetWebErrorString(request.GetError());
    return text ? text : "Unknown Error";
}
} // namespace

void SetRemoteClipSizeLimit(uint64_t bytes)
{
    gRemoteClipSizeLimit.store(bytes, std::memory_order_relaxed);
}

uint64_t GetRemoteClipSizeLimit()
{
    return gRemoteClipSizeLimit.load(std::memory_order_relaxed);
}

MediaFetchResult FetchURLToFile(const std::string& url, const std::string& path, const std::function<bool()>& cancelled,
                                std::string& error)
{
    // Mode "wb" empties an existing file. Whatever was written before a failure stays there; the
    // fetch does not delete it.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        error = "cannot write \"" + path + "\"";
        return MediaFetchResult::kFailed;
    }
    FileDownloadHandler* download = NewWebRequestObject<FileDownloadHandler>(kMediaFetchSourceFile, __LINE__, file, GetRemoteClipSizeLimit());
    QuarnWebRequest* request = QuarnWebRequest::Create();
    const bool ready = request->SetUrl(url.c_str()) == kWebErrorOK && request->SetDownloadHandler(download) == kWebErrorOK;
    // The file needs no closing here, as the handler closes it when its last reference goes.
    if (!ready)
    {
        request->Release();
        download->Release();
        error = "cannot request \"" + url + "\"";
        return MediaFetchResult::kFailed;
    }
    const QuarnWebRequestError begun = request->Begin();
    // Puts the error on the request, so a start that failed goes through the same wait and
    // reporting as a failed transfer.
    if (begun != kWebErrorOK)
        request->SetError(begun);
    // An aborted request normally ends at once; one whose steps no longer
    // run (the engine going down) is left to end on its own.
    auto abortedAt = std::chrono::steady_clock::time_point::max();
    // While abortedAt is max() the difference is hugely negative, so the wait has no time limit;
    // after an abort it ends within about ten seconds.
    while (!request->IsDone() && std::chrono::steady_clock::now() - abortedAt < kAbortWait)
    {
        // The first test makes the abort happen once and stops further calls to `cancelled`; the
        // second allows an empty function, which would throw if called.
        if (abortedAt == std::chrono::steady_clock::time_point::max() && cancelled && cancelled())
        {
            request->Abort();
            abortedAt = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // IsDone alone does not mean success: a request that ended in another state, or is still
    // running after the abort wait, counts as failed.
    MediaFetchResult result = request->GetState() == kWebRequestDone ? MediaFetchResult::kFetched : MediaFetchResult::kFailed;
    // Checked ahead of the failure branch, which would otherwise report only a general write
    // error.
    if (download->IsTooLarge())
    {
        result = MediaFetchResult::kRefused;
        error = Format("the download is larger than the limit of %llu bytes", static_cast<unsigned long long>(download->GetLimit())).c_str();
    }
    else if (result == MediaFetchResult::kFailed)
        error = request->IsDone() ? ReasonOf(*request) : GetWebErrorString(kWebErrorAborted);
    // The transfer may hold the request, and with it the handler and its
    // file, a moment longer; nothing is written once the request is done.
    request->Release();
    // Gives back the creation reference; the request has held one of its own since
    // SetDownloadHandler.
    download->Release();
    return result;
}
