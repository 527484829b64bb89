/*
 * Decides which URLs name local files and serves them as if they were HTTP answers. Perform turns
 * the URL into a path, opens it, sets status 200 or 404 and pushes the content block by block into
 * the download handler before it returns. Abort only raises a flag, which the read loop looks at
 * between blocks, so an abort takes effect after the read under way.
 */
#include "Modules/QuarnWebRequest/Public/TransportVFS.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
constexpr char kFileURLScheme[] = "file://";
// sizeof counts the terminating zero: 8 - 1 = 7 characters.
constexpr size_t kFileURLSchemeLength = sizeof(kFileURLScheme) - 1;
constexpr size_t kLocalHostLength = 9; // "localhost" and "127.0.0.1" alike

bool NamesLocalHost(const char* afterScheme)
{
    return BeginsWithCaseInsensitive(afterScheme, "localhost") || BeginsWithCaseInsensitive(afterScheme, "127.0.0.1");
}
} // namespace

bool IsFileURL(const core::string& url)
{
    const char* text = url.c_str();
    if (!BeginsWithCaseInsensitive(text, kFileURLScheme))
        return false;
    const char* rest = text + kFileURLSchemeLength;
    if (rest[0] == '/' && rest[1] != '/')
        return true;
    return NamesLocalHost(rest);
}

core::string TransportVFS::PathOfFileURL(const core::string& url)
{
    const char* text = url.c_str();
    if (!BeginsWithCaseInsensitive(text, kFileURLScheme))
        return core::string(text, url.size(), kMemWebRequest);
    const char* rest = text + kFileURLSchemeLength;
    if (NamesLocalHost(rest))
        rest += kLocalHostLength;
    return core::string(rest, url.size() - size_t(rest - text), kMemWebRequest);
}

QuarnWebRequestError TransportVFS::Perform(const TransportRequestInfo& info)
{
    if (IsAborted())
        return kWebErrorAborted;
    if (info.method != 0)
        return kWebErrorInvalidMethod;
    const core::string path = PathOfFileURL(info.url);
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileRead))
    {
        m_ResponseCode.store(404, std::memory_order_release);
        return kWebErrorGenericHTTPError;
    }
    m_ResponseCode.store(200, std::memory_order_release);
    uint64_t remaining = file.Size();
    DownloadHandler* const download = info.download;
    if (download)
        download->OnReceiveContentLength(remaining);

    uint8_t block[kReadBlockSize];
    for (;;)
    {
        uint64_t read = 0;
        if (!file.Read(kReadBlockSize, block, &read))
            break;
        if (IsAborted())
        {
            file.Close();
            return kWebErrorAborted;
        }
        // A handler that takes less than it is offered ends the transfer.
        if (download && read != 0 && download->OnReceiveData(block, read) != read)
            Abort();
        // A 40000-byte file leaves 7232 after the first block; the second read covers that and
        // ends the loop without a third. An empty file ends on its first read of 0 bytes.
        const bool last = read == 0 || read >= remaining;
        remaining = read >= remaining ? 0 : remaining - read;
        if (last)
            break;
    }
    file.Close();
    // Also when the short take was the last block: the body is incomplete.
    if (IsAborted())
        return kWebErrorAborted;
    // Bytes still owed mean that a read failed or the file ended before the size announced at the
    // start.
    return remaining != 0 ? kWebErrorReadError : kWebErrorOK;
}
