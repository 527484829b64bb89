// The request object: its creation and life, setters and their refusals,
// the header rules, the error and status texts, and the first-error rule.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
using QuarnWebRequestObjectTest = WebRequestTest;

TEST_F(QuarnWebRequestObjectTest, CreateIsOneWebRequestAllocationInCreatedWithItsDefaults)
{
    // The manager's list gets its room first.
    QuarnWebRequest::Create()->Release();
    MemoryManager& memory = *GetMemoryManager();
    // Counts allocations under the web request label from here until counting stops, so other
    // labels do not disturb the result. Without the warm-up request above, growth of the manager's
    // list could be counted as well.
    memory.CountAllocationsOfLabel(kMemWebRequest);
    QuarnWebRequest* request = QuarnWebRequest::Create();
    memory.StopCountingAllocations();
    // One allocation means that the members a fresh request needs live inside the object, and that
    // handlers and lists take memory once they are set or filled.
    EXPECT_EQ(memory.GetCountedAllocations(), 1u);
    EXPECT_EQ(request->GetState(), kWebRequestCreated);
    EXPECT_TRUE(request->IsModifiable());
    EXPECT_FALSE(request->IsDone());
    // The redirect tests rely on this default without setting a limit themselves.
    EXPECT_EQ(request->GetRedirectLimit(), 32);
    EXPECT_EQ(request->GetError(), kWebErrorOK);
    EXPECT_EQ(request->GetResponseCode(), 0);
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodGet);
    // The one reference belongs to the caller. The manager tracks the request without holding it,
    // otherwise the last Release could not free it.
    EXPECT_EQ(request->GetRefCount(), 1);
    EXPECT_EQ(request->GetDownloadProgress(), 0.0f);
    EXPECT_EQ(request->GetUploadProgress(), 0.0f);
    request->Release();
}

TEST_F(QuarnWebRequestObjectTest, TheLastReleaseAbortsUnregistersAndFreesAndLetsTheHandlersGo)
{
    QuarnWebRequestManager& manager = GetQuarnWebRequestManager();
    // Other requests may be alive in this program, so the checks use the difference and not an
    // absolute count.
    const uint64_t tracked = manager.GetTrackedCount();
    CountingDownloadHandler* download = NewWebRequestObject<CountingDownloadHandler>(__FILE__, __LINE__);
    QuarnWebRequest* request = MakeRequest("http://example.org/", download);
    EXPECT_EQ(manager.GetTrackedCount(), tracked + 1);
    // One reference is the test's and one the request's. The test's share lets it read the handler
    // after the request is freed.
    EXPECT_EQ(download->GetRefCount(), 2);
    request->AddRef();
    request->Release();
    EXPECT_EQ(download->aborts.load(), 0) << "a release that is not the last does nothing";
    request->Release();
    // This holds even though Begin was not called: a handler must be ready for an abort without a
    // start before it.
    EXPECT_EQ(download->aborts.load(), 1) << "the last release aborts first";
    EXPECT_EQ(manager.GetTrackedCount(), tracked);
    // Freeing the request gave back its reference to the handler, and just the test's remains.
    EXPECT_EQ(download->GetRefCount(), 1);
    download->Release();
}

TEST_F(QuarnWebRequestObjectTest, SettersAfterBeginRefuseWithThirtyOneAndChangeNothing)
{
    // Holds the transfer open, so the request stays in progress while the setters are tried one
    // after another.
    SetTestWebScript([](const TestWebAttempt&) { return WebHold(); });
    QuarnWebRequest* request = MakeRequest("http://example.org/a");
    ASSERT_EQ(request->SetRequestHeader("Accept", "text/plain"), kWebErrorOK);
    // Created for a setter that will refuse it. It remains the test's to release, since a refused
    // SetUploadHandler takes no reference; the count of 1 below confirms that.
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, nullptr, 0);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    EXPECT_EQ(request->GetState(), kWebRequestInProgress);
    EXPECT_FALSE(request->IsModifiable());

    EXPECT_EQ(request->SetUrl("http://example.org/b"), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetCustomMethod("PATCH"), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetChunked(true), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetRequestHeader("Accept", "*/*"), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetUploadHandler(upload), kWebErrorCannotModifyRequest);
    // Null would detach the handler on a request that can still be changed. Here it must be
    // refused too, or the running transfer would lose its destination.
    EXPECT_EQ(request->SetDownloadHandler(nullptr), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetRedirectLimit(3), kWebErrorCannotModifyRequest);
    // Begin answers with its own error, so a caller can tell a second send from a late change.
    EXPECT_EQ(request->Begin(), kWebErrorAlreadySent);
    // From here on the old values are read back, which shows that a refused setter returns before
    // it stores anything.
    EXPECT_EQ(request->GetUrl(), "http://example.org/a");
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodGet);
    // Read while the prepare step may run on a worker: the engine's own
    // headers go to the transport only.
    EXPECT_EQ(*request->GetRequestHeaders().Find("Accept"), "text/plain");
    EXPECT_EQ(request->GetRequestHeaders().Find("X-Quarn-Version"), nullptr);
    EXPECT_EQ(request->GetUploadHandler(), nullptr);
    EXPECT_NE(request->GetDownloadHandler(), nullptr);
    EXPECT_EQ(request->GetRedirectLimit(), 32);
    EXPECT_EQ(upload->GetRefCount(), 1);

    // The held answer would not come by itself, so the abort is what lets Finish return.
    request->Abort();
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    request->Release();
    upload->Release();
}

TEST_F(QuarnWebRequestObjectTest, RedirectLimitsAboveOneHundredTwentyEightAreInvalidAndNegativeOnesMeanNone)
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    EXPECT_EQ(request->SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
    // A refused limit leaves the former one in place and does not clamp it: 129 changes nothing
    // and 32 stays, while 128 is still accepted.
    EXPECT_EQ(request->GetRedirectLimit(), 32);
    EXPECT_EQ(request->SetRedirectLimit(128), kWebErrorOK);
    EXPECT_EQ(request->SetRedirectLimit(0), kWebErrorOK);
    EXPECT_EQ(request->GetRedirectLimit(), 0);
    EXPECT_EQ(request->SetRedirectLimit(-5), kWebErrorOK);
    // -5 is stored as -1, so the getter does not return what was set. 0 is kept as it is and
    // remains distinct from -1.
    EXPECT_EQ(request->GetRedirectLimit(), -1);
    request->Release();
}

TEST_F(QuarnWebRequestObjectTest, MethodsAndHandlersReplaceWhatWasSet)
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    ASSERT_EQ(request->SetCustomMethod("PATCH"), kWebErrorOK);
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodCustom);
    EXPECT_EQ(request->GetCustomMethod(), "PATCH");
    // Choosing a standard method also clears the custom text; otherwise "PATCH" would linger
    // beside a PUT.
    ASSERT_EQ(request->SetMethod(kWebRequestMethodPut), kWebErrorOK);
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodPut);
    EXPECT_TRUE(request->GetCustomMethod().empty());

    UploadHandlerRaw* first = UploadHandlerRaw::Create(nullptr, nullptr, 0);
    UploadHandlerRaw* second = UploadHandlerRaw::Create(nullptr, nullptr, 0);
    ASSERT_EQ(request->SetUploadHandler(first), kWebErrorOK);
    // Setting the handler that is already there must leave its count at 2: one for the test, one
    // for the request. A third reference would not be given back, and the handler would leak.
    ASSERT_EQ(request->SetUploadHandler(first), kWebErrorOK);
    EXPECT_EQ(first->GetRefCount(), 2) << "the same handler again takes no second reference";
    // Replacing moves the request's reference: the first handler drops to the test's own, the
    // second rises to 2.
    ASSERT_EQ(request->SetUploadHandler(second), kWebErrorOK);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
    // Null is a valid argument before Begin. It detaches the handler and releases it.
    ASSERT_EQ(request->SetUploadHandler(nullptr), kWebErrorOK);
    EXPECT_EQ(second->GetRefCount(), 1);
    first->Release();
    second->Release();
    request->Release();
}

// CheckRequestHeader works on plain strings, so no request or fixture is needed. The result names
// the first rule broken, which matters for rows that break more than one.
TEST(QuarnWebRequestHeaders, TheRulesDecideInTheirOrder)
{
    const struct
    {
        // An empty name, a space, a colon or a byte outside ASCII makes the name invalid. Names
        // kept for the system are refused whatever their value, and "Sec-" and "Proxy-" count as
        // prefixes.
        const char* name;
        // Parentheses must balance and may nest, except in headers such as From that take no
        // comments. Inside double quotes they are plain text, and a backslash is allowed there but
        // not outside. CR LF passes when a space or tab follows: "a\r\n b" continues the value,
        // while "a\r\nb" would begin a new header line. A tab elsewhere, 0x7f and bytes above it
        // are refused; an empty value is fine.
        const char* value;
        QuarnWebRequestError expected;
    } cases[] = {
        {"Accept", "text/html", kWebErrorOK},
        {"host", "example.org", kWebErrorOK},
        {"x-quarn-version", "1", kWebErrorOK},
        {"Host", "example.org", kWebErrorCannotOverrideSystemHeaders},
        {"X-Quarn-Version", "1", kWebErrorCannotOverrideSystemHeaders},
        {"Content-Length", "3", kWebErrorCannotOverrideSystemHeaders},
        {"SEC-Fetch-Mode", "cors", kWebErrorCannotOverrideSystemHeaders},
        {"Proxy-Authorization", "Basic x", kWebErrorCannotOverrideSystemHeaders},
        {"", "x", kWebErrorHeaderNameContainsInvalidCharacters},
        {"Bad Name", "x", kWebErrorHeaderNameContainsInvalidCharacters},
        // The name is judged before the value is looked at.
        {"Bad Name", "\t", kWebErrorHeaderNameContainsInvalidCharacters},
        {"A:B", "x", kWebErrorHeaderNameContainsInvalidCharacters},
        {"Caf\xc3\xa9", "x", kWebErrorHeaderNameContainsInvalidCharacters},
        {"X-Comment", "a, (b (c))", kWebErrorOK},
        {"From", "a, (b (c))", kWebErrorHeaderValueContainsInvalidCharacters},
        {"accept-encoding", "a, (b (c))", kWebErrorHeaderValueContainsInvalidCharacters},
        {"Accept-Language", "a, (b (c))", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Comment", "(open", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Comment", "close)", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Quote", "\"open", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Quote", "\"an \\\" escaped quote\"", kWebErrorOK},
        {"X-Quote", "\"(not a comment\"", kWebErrorOK},
        {"X-Escape", "outside \\ quotes", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Tab", "a\tb", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Fold", "a\r\n b", kWebErrorOK},
        {"X-Fold", "a\r\n\tb", kWebErrorOK},
        {"X-Fold", "a\r\nb", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Fold", "a\r\n", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Fold", "a\rb c", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Bytes", "caf\xc3\xa9", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Bytes", "del\x7f", kWebErrorHeaderValueContainsInvalidCharacters},
        {"X-Empty", "", kWebErrorOK},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CheckRequestHeader(entry.name, entry.value), entry.expected) << "'" << entry.name << "': '" << entry.value << "'";
}

TEST_F(QuarnWebRequestObjectTest, ARequestHeaderSetAgainInAnotherCaseKeepsOneEntryWithTheNewValue)
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    ASSERT_EQ(request->SetRequestHeader("content-type", "text/plain"), kWebErrorOK);
    // Names are compared without regard to case, so this replaces the value of the existing entry.
    // The entry keeps the spelling it was first given.
    ASSERT_EQ(request->SetRequestHeader("Content-Type", "application/json"), kWebErrorOK);
    // A refused header must not leave an entry behind, which the size of 1 below also covers.
    EXPECT_EQ(request->SetRequestHeader("Host", "x"), kWebErrorCannotOverrideSystemHeaders);
    // A reference into the request's own list, so it has to be read before the Release at the end.
    const dynamic_array<WebRequestHeader>& entries = request->GetRequestHeaders().GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "content-type");
    EXPECT_EQ(entries[0].value, "application/json");
    request->Release();
}

// Feeds raw header lines as a transport would receive them. The return value tells whether the
// line was taken as a header, so status lines and the blank line that ends a header block can be
// passed in without harm.
TEST(QuarnWebRequestHeaders, RepeatedResponseHeadersJoinWithABareComma)
{
    StatusHelper response;
    // The line ending is cut off before the value is stored; the next line shows that one without
    // an ending works too, and that blanks around the value are trimmed.
    EXPECT_TRUE(response.AddHeaderLine("Set-Cookie: a=1\r\n"));
    EXPECT_TRUE(response.AddHeaderLine("set-cookie:b=2  "));
    EXPECT_TRUE(response.AddHeaderLine("X-Empty:"));
    // There is no colon here, so nothing can be split into a name and a value.
    EXPECT_FALSE(response.AddHeaderLine("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(response.AddHeaderLine("\r\n"));
    // The name has to be valid as well: the space in it makes the whole line fail.
    EXPECT_FALSE(response.AddHeaderLine("Bad Name: x"));
    const HeaderHelper& headers = response.GetHeaders();
    // Five of the six lines add no further entry or join one: the two cookies share a single
    // entry, X-Empty makes the second, and three lines were refused.
    ASSERT_EQ(headers.Count(), 2u);
    EXPECT_EQ(*headers.Find("SET-COOKIE"), "a=1,b=2");
    // An empty value is still an entry, so Find returns a pointer to an empty string. Null means
    // that the header is absent, and callers have to check for it before reading.
    EXPECT_EQ(*headers.Find("x-empty"), "");
    EXPECT_EQ(headers.Find("Location"), nullptr);
}

TEST(QuarnWebRequestErrors, ErrorTextsCoverTwoToThirtyEight)
{
    // Codes without a text give null and no placeholder: 0 and 1 are no errors, and -1 and 39 lie
    // just outside the range. A caller must check before printing.
    EXPECT_EQ(GetWebErrorString(0), nullptr);
    EXPECT_EQ(GetWebErrorString(1), nullptr);
    EXPECT_EQ(GetWebErrorString(39), nullptr);
    EXPECT_EQ(GetWebErrorString(-1), nullptr);
    const struct
    {
        // Plain numbers and not enumerators, so renumbering the errors would show up here as a
        // wrong text.
        int code;
        const char* text;
    } cases[] = {
        {2, "Unknown Error"},
        {3, "Backend Initialization Error"},
        {4, "Unsupported Protocol"},
        {5, "Malformed URL"},
        {6, "Cannot resolve proxy"},
        {7, "Cannot resolve destination host"},
        {8, "Cannot connect to destination host"},
        {9, "Access denied"},
        {10, "Generic/unknown HTTP error"},
        {11, "Unable to write data"},
        {12, "Unable to read data"},
        {13, "Out of memory"},
        {14, "Request timeout"},
        {15, "Error during HTTP POST transmission"},
        {16, "Unable to complete SSL connection"},
        {17, "Request aborted"},
        {18, "Redirect limit exceeded"},
        {19, "Received no data in response"},
        {20, "Destination host does not support SSL"},
        {21, "Failed to transmit data"},
        {22, "Failed to receive data"},
        {23, "Destination host has an erroneous SSL certificate"},
        {24, "Unable to load SSL Cipher for verification"},
        {25, "SSL CA certificate error"},
        {26, "Unrecognized content-encoding"},
        {27, "Login failed"},
        {28, "SSL shutdown failed"},
        {29, "Redirect limit is invalid"},
        {30, "Encountered invalid redirect (missing Location header?)"},
        {31, "Cannot modify request at this time"},
        {32, "Header name contains invalid characters"},
        {33, "Header value contains invalid characters"},
        {34, "Cannot override system-specified headers"},
        {35, "Request already transmitted"},
        {36, "Invalid HTTP Method"},
        {37, "Not implemented"},
        {38, "No Internet Connection"},
    };
    for (const auto& entry : cases)
    {
        // Stops at the first code without a text, before the comparison below looks at it.
        ASSERT_NE(GetWebErrorString(entry.code), nullptr) << entry.code;
        EXPECT_STREQ(GetWebErrorString(entry.code), entry.text) << entry.code;
    }
}

TEST(QuarnWebRequestErrors, StatusTextsAreTheStandardPhrasesOfTheListedCodes)
{
    // Unlike the error texts, an unlisted status gets a fallback and not null. The last five rows
    // cover gaps inside the range (103 and 306), zero, a negative number and one beyond the list.
    const struct
    {
        int64_t status;
        const char* text;
    } cases[] = {
        {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
        {203, "Non-Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"},
        {207, "Multi-Status"}, {208, "Already Reported"}, {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
        {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"},
        {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
        {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {407, "Proxy Authentication Required"},
        {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
        {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"},
        {423, "Locked"}, {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
        {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
        {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"}, {508, "Loop Detected"}, {510, "Not Extended"}, {511, "Network Authentication Required"},
        {103, "Unknown HTTP status"}, {306, "Unknown HTTP status"}, {0, "Unknown HTTP status"}, {-200, "Unknown HTTP status"},
        {999, "Unknown HTTP status"},
    };
    for (const auto& entry : cases)
        EXPECT_STREQ(GetHTTPStatusString(entry.status), entry.text) << entry.status;
}

TEST(QuarnWebRequestErrors, RedirectAndFinalStatuses)
{
    // A redirect is 300 to 308 without 304 and 306. A status is final when it is neither a
    // redirect nor 1xx, so 0, where no answer came, is final too. Errors begin at 400 and are
    // final as well. The status alone decides here; what a missing "Location" means is settled by
    // the request.
    const struct
    {
        int64_t status;
        bool redirect;
        bool final;
        bool error;
    } cases[] = {
        {0, false, true, false},    {100, false, false, false}, {101, false, false, false}, {200, false, true, false},
        {300, true, false, false},  {301, true, false, false},  {302, true, false, false},  {303, true, false, false},
        {304, false, true, false},  {305, true, false, false},  {306, false, true, false},  {307, true, false, false},
        {308, true, false, false},  {309, false, true, false},  {400, false, true, true},   {503, false, true, true},
    };
    for (const auto& entry : cases)
    {
        // A fresh helper for each status, so no result depends on the one set before.
        StatusHelper response;
        response.SetStatusCode(entry.status);
        EXPECT_EQ(response.IsRedirect(), entry.redirect) << entry.status;
        EXPECT_EQ(response.IsFinal(), entry.final) << entry.status;
        EXPECT_EQ(response.IsError(), entry.error) << entry.status;
    }
}

TEST_F(QuarnWebRequestObjectTest, TheFirstRealErrorWinsUnderRacingWriters)
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    request->SetError(kWebErrorOKAlternate);
    EXPECT_EQ(request->GetError(), kWebErrorOKAlternate) << "1 is no error and may be replaced";
    // The threads wait on this flag, so that they write as close together as possible and not in
    // the order they were created.
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
    {
        // The loop variable is captured by value, because it changes while the threads run. The
        // flag is captured by reference, which holds because the threads are joined before it goes
        // out of scope.
        writers.emplace_back([&go, request, i] {
            while (!go.load())
                std::this_thread::yield();
            // The writers use eight consecutive codes, a different one per thread, starting at
            // kWebErrorUnknown.
            request->SetError(static_cast<QuarnWebRequestError>(kWebErrorUnknown + i));
        });
    }
    go.store(true);
    for (std::thread& writer : writers)
        writer.join();
    // Which thread wins is left to the scheduler, so the test accepts any of the eight codes and
    // then requires that this one stays.
    const QuarnWebRequestError first = request->GetError();
    EXPECT_GE(first, kWebErrorUnknown);
    EXPECT_LT(first, kWebErrorUnknown + 8);
    // Neither another error nor kWebErrorOK may replace the stored one: a late abort does not hide
    // the cause, and success cannot wipe it out.
    request->SetError(kWebErrorAborted);
    request->SetError(kWebErrorOK);
    EXPECT_EQ(request->GetError(), first);
    request->Release();
}

TEST_F(QuarnWebRequestObjectTest, ARequestThatFailedBeforeBeginEndsAtOnceInTheStateOfItsError)
{
    const struct
    {
        QuarnWebRequestError error;
        QuarnWebRequestState state;
    } cases[] = {
        {kWebErrorGenericHTTPError, kWebRequestHttpError},
        {kWebErrorAborted, kWebRequestNetworkError},
        {kWebErrorUnknown, kWebRequestNetworkError},
    };
    for (const auto& entry : cases)
    {
        QuarnWebRequest* request = MakeRequest("http://example.org/");
        request->SetError(entry.error);
        // Begin returns the stored error and ends the request within the call. The state is
        // checked directly afterwards, without Finish.
        EXPECT_EQ(request->Begin(), entry.error);
        EXPECT_EQ(request->GetState(), entry.state);
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->IsHttpError(), entry.state == kWebRequestHttpError);
        EXPECT_EQ(request->IsNetworkError(), entry.state == kWebRequestNetworkError);
        // Progress reads 1 because the request is over, although nothing was transferred. It says
        // nothing about success.
        EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
        EXPECT_EQ(request->GetRefCount(), 1) << "no transfer took a reference";
        request->Release();
    }
    // Checked once after the loop: none of the three requests reached the transport.
    EXPECT_TRUE(TakeTestWebAttempts().empty());
}
} // namespace
