// The download handler's header reading and the buffer handler's body and progress.
#include <gtest/gtest.h>
#include <string>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"

namespace
{
const uint8_t kQuarter[250] = {};

TEST(DownloadHandlerBuffer, ProgressIsTheShareOfTheAnnouncedLength)
{
    // The announced length does two jobs: it reserves room at once without counting as data, and
    // it divides the received bytes for progress, so 250 of 1000 bytes read as 0.25.
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create(nullptr);
    EXPECT_EQ(handler->GetProgress(), 0.0f);
    handler->OnReceiveContentLength(1000);
    EXPECT_EQ(handler->GetReservedSize(), 1000u);
    EXPECT_EQ(handler->GetDataSize(), 0u);
    EXPECT_EQ(handler->OnReceiveData(kQuarter, sizeof(kQuarter)), sizeof(kQuarter));
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.25f);
    EXPECT_EQ(handler->GetReceivedBytes(), 250u);
    handler->OnReceiveContentLength(10);
    EXPECT_EQ(handler->GetReservedSize(), 1000u) << "a smaller length keeps the room";
    // Completion, and not the byte count, takes progress to 1: only 250 bytes have arrived by now.
    handler->OnCompleteContent();
    EXPECT_TRUE(handler->IsDone());
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    handler->Release();
}

TEST(DownloadHandlerBuffer, WithoutALengthProgressStaysBelowOneUntilComplete)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create(nullptr);
    std::string sent;
    for (int i = 0; i < 5; ++i)
    {
        // The pieces are 100, 137, 174, 211 and 248 bytes, each of its own letter, so a piece that
        // is lost, repeated or stored at the wrong offset shows up in the comparison with the 870
        // bytes sent.
        const std::string piece(100 + i * 37, char('a' + i));
        handler->OnReceiveData(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        sent += piece;
        EXPECT_GT(handler->GetProgress(), 0.0f);
        EXPECT_LE(handler->GetProgress(), 1.0f);
    }
    // An empty delivery with a null pointer is allowed and adds nothing, as the size check below
    // confirms.
    handler->OnReceiveData(nullptr, 0);
    EXPECT_LT(handler->GetProgress(), 1.0f);
    ASSERT_EQ(handler->GetDataSize(), sent.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->GetData()), handler->GetDataSize()), sent);
    handler->OnCompleteContent();
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    handler->Release();
}

TEST(DownloadHandlerBuffer, AnAnnouncedLengthBeyondTheLimitIsNotReservedAhead)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create(nullptr);
    // One byte over the limit is enough to skip the reservation. The announcement is no cap on the
    // body, which is still taken as it comes.
    handler->OnReceiveContentLength(DownloadHandlerBuffer::kMaxReservedAhead + 1);
    EXPECT_EQ(handler->GetReservedSize(), 0u);
    EXPECT_EQ(handler->OnReceiveData(kQuarter, 10), 10u);
    EXPECT_EQ(handler->GetDataSize(), 10u);
    handler->Release();
}

TEST(DownloadHandler, ResponseHeadersGiveTheTypeAndTheLengthUpToTheFirstOtherCharacter)
{
    // Leading spaces and a plus sign are passed over, and reading stops at the first character
    // that is no digit. A text that gives no number, such as "abc" or an empty value, counts as a
    // known length of 0, which differs from a missing header.
    const struct
    {
        const char* length;
        uint64_t expected;
    } cases[] = {
        {"1234", 1234}, {"12, 34", 12}, {"  56", 56}, {"+7", 7}, {"-5", 0}, {"abc", 0}, {"", 0},
    };
    for (const auto& entry : cases)
    {
        // Each row needs a new handler, because the length must be unknown before the headers are
        // read.
        DownloadHandlerBuffer handler;
        StatusHelper response;
        response.GetHeaders().Set("content-type", "text/plain", false);
        response.GetHeaders().Set("Content-Length", entry.length, false);
        EXPECT_FALSE(handler.IsContentLengthKnown());
        handler.OnReceiveHeaders(response.GetHeaders());
        EXPECT_TRUE(handler.IsContentLengthKnown());
        EXPECT_EQ(handler.GetContentLength(), entry.expected) << entry.length;
        EXPECT_EQ(handler.GetContentType(), "text/plain");
    }
    // Two lengths as the response list joins them.
    DownloadHandlerBuffer handler;
    StatusHelper response;
    response.AddHeaderLine("Content-Length: 12");
    response.AddHeaderLine("Content-Length: 34");
    handler.OnReceiveHeaders(response.GetHeaders());
    // The list joins the two values with a comma, so the reading stops there and the first length
    // wins.
    EXPECT_EQ(handler.GetContentLength(), 12u);
    EXPECT_TRUE(handler.GetContentType().empty());
}

TEST(DownloadHandler, AResponseWithoutTypeOrLengthLeavesNoneOfAnEarlierResponse)
{
    // A redirect's headers come first; the body's response names neither.
    DownloadHandlerBuffer handler;
    StatusHelper redirect;
    redirect.AddHeaderLine("Content-Type: text/html");
    redirect.AddHeaderLine("Content-Length: 154");
    handler.OnReceiveHeaders(redirect.GetHeaders());
    StatusHelper body;
    // An empty header list must clear what the redirect set. A leftover length of 154 would
    // otherwise pass for the length of a body that announced none.
    handler.OnReceiveHeaders(body.GetHeaders());
    EXPECT_FALSE(handler.IsContentLengthKnown());
    EXPECT_EQ(handler.GetContentLength(), 0u);
    EXPECT_TRUE(handler.GetContentType().empty());
}

TEST(DownloadHandler, StartSucceedsAndAnAbortIsNotedWithoutAnError)
{
    DownloadHandlerBuffer handler;
    EXPECT_FALSE(handler.IsAborted());
    EXPECT_EQ(handler.OnStart(), kWebErrorOK);
    // An abort sets only its own flag and leaves the error at OK, so a caller has to ask IsAborted
    // to notice it.
    handler.OnAbort();
    EXPECT_TRUE(handler.IsAborted());
    EXPECT_EQ(handler.GetError(), kWebErrorOK);
    EXPECT_FALSE(handler.IsBusy());
    EXPECT_EQ(handler.GetTimeLeft(), 0.0);
}
} // namespace
