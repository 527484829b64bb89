// File URLs: which go to the file transport, and requests read through it.
#include <gtest/gtest.h>
#include <string>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/TransportVFS.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"

namespace
{
TEST(TransportVFS, FileURLsWithAPathOrTheLocalHostAreTheFileTransports)
{
    // The host may be empty, localhost in upper or lower case, or 127.0.0.1. PathOfFileURL does
    // not repeat that check: it strips the scheme from a foreign host's URL and returns a URL of
    // another scheme unchanged, so its result is a local path only where IsFileURL says true.
    const struct
    {
        const char* url;
        bool file;
        const char* path;
    } cases[] = {
        {"file:///data/a.txt", true, "/data/a.txt"},
        {"FILE:///data/a.txt", true, "/data/a.txt"},
        {"file://LOCALHOST/data/a.txt", true, "/data/a.txt"},
        {"file://localhost/data/a.txt", true, "/data/a.txt"},
        {"file://127.0.0.1/data/a.txt", true, "/data/a.txt"},
        {"file://example.org/data/a.txt", false, "example.org/data/a.txt"},
        {"file:////data/a.txt", false, "//data/a.txt"},
        {"file://", false, ""},
        {"http://localhost/a", false, "http://localhost/a"},
        {"/data/a.txt", false, "/data/a.txt"},
    };
    for (const auto& entry : cases)
    {
        EXPECT_EQ(IsFileURL(entry.url), entry.file) << entry.url;
        EXPECT_EQ(TransportVFS::PathOfFileURL(entry.url), entry.path) << entry.url;
    }
}

using TransportVFSRequestTest = WebRequestTest;

TEST_F(TransportVFSRequestTest, FileURLsReachTheFileTransportAndOthersTheNetworkOne)
{
    const std::string path = MakeFile("a.txt", "abc");
    // The path starts with a slash, so the last row has four slashes in a row and falls outside
    // the file transport, like the row with a foreign host.
    const struct
    {
        std::string url;
        bool file;
    } cases[] = {
        {"file://" + path, true},
        {"file://LOCALHOST" + path, true},
        {"file://127.0.0.1" + path, true},
        {"file://example.org" + path, false},
        {"file:///" + path, false},
    };
    for (const auto& entry : cases)
    {
        QuarnWebRequest* request = MakeRequest(entry.url);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request)) << entry.url;
        // The cast reads the transport that the finished request still holds, so it has to come
        // before the release. For the rows that are no local file, this choice is all the loop
        // checks.
        EXPECT_EQ(dynamic_cast<TransportVFS*>(request->GetTransport()) != nullptr, entry.file) << entry.url;
        if (entry.file)
        {
            EXPECT_EQ(request->GetState(), kWebRequestDone) << entry.url;
            EXPECT_EQ(TextOf(*request->GetDownloadHandler()), "abc") << entry.url;
        }
        request->Release();
    }
    EXPECT_EQ(TakeTestWebAttempts().size(), 2u) << "the other two went to the network transport";
}

TEST_F(TransportVFSRequestTest, MethodsOtherThanGetMissingAndEmptyFiles)
{
    const std::string empty = MakeFile("empty.bin", "");
    // A method the file transport does not take is no error in SetMethod or Begin; it shows only
    // when the request has run, with status 0 because no response exists. A missing file is
    // reported as an HTTP 404, while an empty one succeeds with 200.
    const struct
    {
        std::string url;
        QuarnWebRequestMethod method;
        QuarnWebRequestState state;
        QuarnWebRequestError error;
        int64_t status;
    } cases[] = {
        {"file://" + empty, kWebRequestMethodPost, kWebRequestNetworkError, kWebErrorInvalidMethod, 0},
        {"file://" + empty, kWebRequestMethodHead, kWebRequestNetworkError, kWebErrorInvalidMethod, 0},
        {"file://" + m_Folder + "/missing.bin", kWebRequestMethodGet, kWebRequestHttpError, kWebErrorGenericHTTPError, 404},
        {"file://" + empty, kWebRequestMethodGet, kWebRequestDone, kWebErrorOK, 200},
    };
    for (const auto& entry : cases)
    {
        QuarnWebRequest* request = MakeRequest(entry.url);
        ASSERT_EQ(request->SetMethod(entry.method), kWebErrorOK);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request)) << entry.url;
        EXPECT_EQ(request->GetState(), entry.state) << entry.url;
        EXPECT_EQ(request->GetError(), entry.error) << entry.url;
        EXPECT_EQ(request->GetResponseCode(), entry.status) << entry.url;
        EXPECT_EQ(request->GetDownloadHandler()->GetDataSize(), 0u) << entry.url;
        // No row delivers a byte, so the size cannot tell success from failure. The handler's done
        // flag can, since it is set only for the empty file that was read to its end.
        EXPECT_EQ(request->GetDownloadHandler()->IsDone(), entry.state == kWebRequestDone) << entry.url;
        request->Release();
    }
}

TEST_F(TransportVFSRequestTest, OneHundredKibibytesArriveWholeInBlocksOfThirtyTwoKibibytes)
{
    // 100 KiB is 102400 bytes: three blocks of 32768 make 98304, and the last block carries the
    // remaining 4096.
    std::string bytes(100 * 1024, '\0');
    // Since 31 is odd, the pattern passes through all 256 byte values before it repeats, zero
    // included, so code that treated the data as text would damage it.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + 7);
    const std::string path = MakeFile("big.bin", bytes);

    // Notes the size of every offer.
    struct BlockLog : CountingDownloadHandler
    {
        // The length is noted before the base class takes the data, so the log holds what the
        // transport offered and not what was accepted.
        uint64_t OnReceiveData(const uint8_t* data, uint64_t length) override
        {
            blocks.push_back(length);
            return CountingDownloadHandler::OnReceiveData(data, length);
        }
        std::vector<uint64_t> blocks;
    };
    // The test holds a reference of its own, so the handler can be read for as long as needed and
    // is released separately after the request.
    BlockLog* handler = NewWebRequestObject<BlockLog>(__FILE__, __LINE__);
    QuarnWebRequest* request = MakeRequest("file://" + path, handler);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(handler->blocks, (std::vector<uint64_t>{32768, 32768, 32768, 4096}));
    EXPECT_EQ(handler->GetReservedSize(), bytes.size()) << "the file's size was announced";
    EXPECT_TRUE(TextOf(*handler) == bytes);
    EXPECT_EQ(request->GetDownloadedBytes(), bytes.size());
    EXPECT_EQ(handler->starts.load(), 1);
    EXPECT_EQ(handler->completions.load(), 1);
    EXPECT_EQ(handler->aborts.load(), 0);
    request->Release();
    handler->Release();
}

TEST_F(TransportVFSRequestTest, AHandlerThatTakesFewerBytesEndsTheRequestAsAborted)
{
    // The short take on the first of several blocks, and on the only block.
    const std::string big = MakeFile("big.bin", std::string(70000, 'x'));
    const std::string small = MakeFile("small.bin", "0123456789");
    for (const std::string& path : {big, small})
    {
        CountingDownloadHandler* handler = NewWebRequestObject<CountingDownloadHandler>(__FILE__, __LINE__);
        handler->takeAtMost = 5;
        QuarnWebRequest* request = MakeRequest("file://" + path, handler);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request));
        EXPECT_EQ(request->GetState(), kWebRequestNetworkError) << path;
        EXPECT_EQ(request->GetError(), kWebErrorAborted) << path;
        EXPECT_EQ(handler->GetDataSize(), 5u) << path;
        // The handler hears of one ending only: one abort and no completion.
        EXPECT_EQ(handler->aborts.load(), 1) << path;
        EXPECT_EQ(handler->completions.load(), 0) << path;
        request->Release();
        handler->Release();
    }
}
} // namespace
