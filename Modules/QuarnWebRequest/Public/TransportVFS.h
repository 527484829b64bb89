#pragma once
// The transport of file URLs: the file is read through the virtual file
// system on the request's worker, in 32768-byte blocks offered straight to
// the download handler. GET only; a missing file answers 404.
#include <atomic>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestTransport.h"

class TransportVFS : public QuarnWebRequestTransport
{
public:
    static constexpr uint64_t kReadBlockSize = 32768;

    void Abort() override { m_Aborted.store(true, std::memory_order_release); }
    void Close() override {}
    void CompleteTransfer() override {}
    QuarnWebRequestError GetError() override { return IsAborted() ? kWebErrorAborted : kWebErrorOK; }
    QuarnWebRequestError Perform(const TransportRequestInfo& info) override;
    QuarnWebRequestError GetResultError() override { return kWebErrorOK; }
    int64_t GetResponseCode() override { return m_ResponseCode.load(std::memory_order_acquire); }
    bool IsSynchronous() override { return true; }
    // A file answers no redirect.
    bool CanRedirectTo(const core::string&) override { return false; }

    // The path a file URL names: the URL without "file://" and without a
    // "localhost" or "127.0.0.1" host; a text without the scheme is a path already.
    static core::string PathOfFileURL(const core::string& url);

private:
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }

    std::atomic<bool> m_Aborted{false};
    std::atomic<int64_t> m_ResponseCode{0};
};

// A URL the file transport serves: "file://" (any letter case), then either a
// path after one more slash (three slashes, not four) or the host
// "localhost" or "127.0.0.1".
bool IsFileURL(const core::string& url);
