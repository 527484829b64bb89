// A request's steps on the background workers through the asynchronous test
// transport: what Prepare sends, redirects, aborts, the handlers' completion,
// the async operation, and the manager with the module entry.
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <vector>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestAsyncOperation.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/TransportiPhone.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Platform/Media/MediaRemoteFetch.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
using QuarnWebRequestExecutionTest = WebRequestTest;

// Builds a redirect answer. An empty location leaves the header out altogether, which is not the
// same as sending it with an empty value.
TestWebResponse RedirectTo(int64_t status, const std::string& location)
{
    TestWebResponse response;
    response.status = status;
    if (!location.empty())
        response.headers.emplace_back("Location", location);
    return response;
}

// The checks read the attempt recorded by the test transport, not the request's own header list,
// so they cover what Prepare adds on the way out. A type set on the request wins over the
// handler's type, and application/octet-stream fills in when neither gives one.
TEST_F(QuarnWebRequestExecutionTest, PrepareSendsTheContentTypeAndTheEngineVersionPastTheRules)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(201, "made"); });
    const struct
    {
        const char* handlerType;
        const char* requestType;
        const char* sent;
    } cases[] = {
        {"", nullptr, "application/octet-stream"},
        {"application/json", nullptr, "application/json"},
        {"application/json", "text/csv", "text/csv"},
    };
    for (const auto& entry : cases)
    {
        QuarnWebRequest* request = MakeRequest("http://example.org/post");
        ASSERT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorOK);
        UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, reinterpret_cast<const uint8_t*>("{}"), 2);
        upload->SetContentType(entry.handlerType);
        ASSERT_EQ(request->SetUploadHandler(upload), kWebErrorOK);
        // The request took its own reference in SetUploadHandler, so the test can drop the one
        // from Create before the transfer starts.
        upload->Release();
        if (entry.requestType)
        {
            ASSERT_EQ(request->SetRequestHeader("content-type", entry.requestType), kWebErrorOK);
        }
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request));
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        EXPECT_EQ(request->GetResponseCode(), 201);
        EXPECT_EQ(TextOf(*request->GetDownloadHandler()), "made");
        EXPECT_EQ(request->GetUploadedBytes(), 2u);
        // Taking the attempts also empties the record, so the count of 1 holds again for the next
        // case of the loop.
        const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
        ASSERT_EQ(attempts.size(), 1u);
        EXPECT_EQ(attempts[0].method, uint32_t(kWebRequestMethodPost));
        EXPECT_EQ(attempts[0].body, "{}");
        // The name is looked up in the spelling of whoever supplied it: the request's
        // "content-type" in the third case, the engine's "Content-Type" in the others.
        EXPECT_EQ(attempts[0].Header(entry.requestType ? "content-type" : "Content-Type"), entry.sent);
        // SetRequestHeader refuses this name to callers, as the header rules test shows; the
        // engine's own value still has to reach the transport.
        EXPECT_EQ(attempts[0].Header("X-Quarn-Version"), GetQuarnVersionText());
        request->Release();
    }
}

TEST_F(QuarnWebRequestExecutionTest, ResponsesEndInTheStateTheirStatusAndErrorGive)
{
    // The final error picks the state: none gives Done, kWebErrorGenericHTTPError gives HttpError,
    // and the other errors here give NetworkError. A missing "Location" is judged by status: 300
    // is accepted as the answer, while 302 fails with kWebErrorInvalidRedirect.
    const struct
    {
        TestWebResponse response;
        QuarnWebRequestState state;
        QuarnWebRequestError error;
    } cases[] = {
        {WebAnswer(200, "ok"), kWebRequestDone, kWebErrorOK},
        {WebAnswer(304), kWebRequestDone, kWebErrorOK},
        // 306 and a 300 without "Location" are final.
        {WebAnswer(306), kWebRequestDone, kWebErrorOK},
        {WebAnswer(300), kWebRequestDone, kWebErrorOK},
        {WebAnswer(404), kWebRequestHttpError, kWebErrorGenericHTTPError},
        {WebFailure(kWebErrorCannotResolveHost), kWebRequestNetworkError, kWebErrorCannotResolveHost},
        {WebAnswer(302), kWebRequestNetworkError, kWebErrorInvalidRedirect},
    };
    for (const auto& entry : cases)
    {
        // The script keeps a reference to entry, so the request has to end within this round of
        // the loop. Finish waits for that.
        SetTestWebScript([&entry](const TestWebAttempt&) { return entry.response; });
        QuarnWebRequest* request = MakeRequest("http://example.org/");
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request)) << entry.response.status;
        EXPECT_EQ(request->GetState(), entry.state) << entry.response.status;
        EXPECT_EQ(request->GetError(), entry.error) << entry.response.status;
        // The code stays what the transport reported even when the request ends in an error, so a
        // failed 302 still reads 302.
        EXPECT_EQ(request->GetResponseCode(), entry.response.status);
        // One attempt per case: a final status, an error or a redirect without a target must not
        // cause another send.
        EXPECT_EQ(TakeTestWebAttempts().size(), 1u) << entry.response.status;
        request->Release();
    }
}

TEST_F(QuarnWebRequestExecutionTest, RedirectsOfAPostChangeTheMethodAndBodyByTheirStatus)
{
    // 302 and 303 turn the POST into a GET, while 301, 307 and 308 keep the method. Of these five,
    // 307 alone sends the body again.
    const struct
    {
        int64_t status;
        uint32_t method;
        bool body;
    } cases[] = {
        {302, kWebRequestMethodGet, false},
        {303, kWebRequestMethodGet, false},
        {301, kWebRequestMethodPost, false},
        {307, kWebRequestMethodPost, true},
        {308, kWebRequestMethodPost, false},
    };
    for (const auto& entry : cases)
    {
        SetTestWebScript([&entry](const TestWebAttempt& attempt) {
            return attempt.url == "http://example.org/form" ? RedirectTo(entry.status, "/moved") : WebAnswer(200, "here");
        });
        QuarnWebRequest* request = MakeRequest("http://example.org/form");
        ASSERT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorOK);
        UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, reinterpret_cast<const uint8_t*>("a=1"), 3);
        ASSERT_EQ(request->SetUploadHandler(upload), kWebErrorOK);
        upload->Release();
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request)) << entry.status;
        EXPECT_EQ(request->GetState(), kWebRequestDone) << entry.status;
        EXPECT_EQ(request->GetUrl(), "http://example.org/moved");
        EXPECT_EQ(request->GetRedirectCount(), 1);
        EXPECT_EQ(request->GetResponseCode(), 200);
        // Every hop leaves its response in the list, the redirect at 0 and the final answer at 1.
        // GetResponseCode above reports the last one, hence 200 and not the redirect status.
        ASSERT_EQ(request->GetResponses().Count(), 2u);
        EXPECT_EQ(request->GetResponses().At(0).GetStatusCode(), entry.status);
        EXPECT_EQ(TextOf(*request->GetDownloadHandler()), "here") << "a redirect's body is not kept";
        const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
        ASSERT_EQ(attempts.size(), 2u) << entry.status;
        EXPECT_EQ(attempts[0].body, "a=1");
        EXPECT_EQ(attempts[1].url, "http://example.org/moved");
        EXPECT_EQ(attempts[1].method, entry.method) << entry.status;
        EXPECT_EQ(attempts[1].hasBody, entry.body) << entry.status;
        // With 307 the first attempt has already drained the handler, so without a rewind the
        // second attempt would carry an empty body.
        EXPECT_EQ(attempts[1].body, entry.body ? "a=1" : "") << entry.status << " (the body is rewound)";
        request->Release();
    }
}

// Uses the default limit of 32, set nowhere here. With 32 hops the URLs /0 to /32 are sent, which
// is 33 attempts and 32 redirects. With 33 hops the same 33 URLs are sent, but /32 answers with
// one more redirect, and that one ends the request.
TEST_F(QuarnWebRequestExecutionTest, ThirtyTwoRedirectsAreFollowedAndTheThirtyThirdEndsTheRequest)
{
    for (const int hops : {32, 33})
    {
        SetTestWebScript([hops](const TestWebAttempt& attempt) {
            const int hop = std::stoi(attempt.url.substr(attempt.url.rfind('/') + 1));
            return hop < hops ? RedirectTo(301, "/" + std::to_string(hop + 1)) : WebAnswer(200, "end");
        });
        QuarnWebRequest* request = MakeRequest("http://example.org/0");
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request));
        if (hops == 32)
        {
            EXPECT_EQ(request->GetState(), kWebRequestDone);
            EXPECT_EQ(TextOf(*request->GetDownloadHandler()), "end");
            EXPECT_EQ(TakeTestWebAttempts().size(), 33u);
        }
        else
        {
            EXPECT_EQ(request->GetError(), kWebErrorTooManyRedirects);
            EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
            // The code is that of the refused redirect, since no later answer replaced it.
            EXPECT_EQ(request->GetResponseCode(), 301);
            EXPECT_EQ(TakeTestWebAttempts().size(), 33u) << "the 33rd redirect is not followed";
        }
        // The redirect that breaks the limit is counted too: 32 in the first round, 33 in the
        // second.
        EXPECT_EQ(request->GetRedirectCount(), 33 - (hops == 32 ? 1 : 0));
        request->Release();
    }
}

// The main thread polls the getters while workers move the request from hop to hop. A string read
// halfway through a change would fail the prefix check or the number parse. The values are not
// read as one snapshot: the URL may be from hop 5 and the count already from hop 6, so each is
// compared with its own earlier reading and not with the others.
TEST_F(QuarnWebRequestExecutionTest, TheOwnersGettersReadWholeValuesWhileRedirectHopsChangeThem)
{
    // Must stay at or below the default redirect limit of 32, or the request would end in an error
    // before the last hop.
    constexpr int kHops = 24;
    SetTestWebScript([](const TestWebAttempt& attempt) {
        const int hop = std::stoi(attempt.url.substr(attempt.url.rfind('/') + 1));
        return hop < kHops ? RedirectTo(302, "/" + std::to_string(hop + 1)) : WebAnswer(200, "end");
    });
    QuarnWebRequest* request = MakeRequest("http://example.org/0");
    // PUT makes the method change visible: the first 302 turns it into GET, and later hops leave
    // it there.
    ASSERT_EQ(request->SetMethod(kWebRequestMethodPut), kWebErrorOK);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    int lastHop = 0;
    int32_t lastCount = 0;
    // Bounds the polling, so a request that hangs leaves the loop after 20 seconds and is then
    // judged by the Finish check below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        // This loop occupies the main thread, so jobs queued for it have to be run from here.
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        // One read per round, kept in a local, so the checks below all judge the same value while
        // the workers go on.
        const core::string url = request->GetUrl();
        const std::string text(url.c_str(), url.size());
        ASSERT_EQ(text.rfind("http://example.org/", 0), 0u) << text;
        const int hop = std::stoi(text.substr(19));
        EXPECT_GE(hop, lastHop) << "hops only go forward";
        lastHop = hop;
        const int32_t count = request->GetRedirectCount();
        EXPECT_GE(count, lastCount);
        lastCount = count;
        const QuarnWebRequestMethod method = request->GetMethod();
        EXPECT_TRUE(method == kWebRequestMethodPut || method == kWebRequestMethodGet) << method;
        // 0 is what the code reads until the first response arrives.
        const int64_t status = request->GetResponseCode();
        EXPECT_TRUE(status == 0 || status == 302 || status == 200) << status;
    }
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(std::string(request->GetUrl().c_str()), "http://example.org/" + std::to_string(kHops));
    EXPECT_EQ(request->GetRedirectCount(), kHops);
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodGet);
    EXPECT_EQ(TextOf(*request->GetDownloadHandler()), "end");
    request->Release();
}

TEST_F(QuarnWebRequestExecutionTest, AHopToAFileOrAnotherSchemeIsAnInvalidRedirect)
{
    // The file really exists and has content. The zero data size below therefore comes from the
    // refused hop and not from a missing file.
    const std::string file = MakeFile("secret.txt", "local");
    // The strings of the list live for the whole loop, so the script may hold location by
    // reference until Finish returns.
    for (const std::string& location : {"file://" + file, std::string("ftp://example.org/a")})
    {
        SetTestWebScript([&location](const TestWebAttempt&) { return RedirectTo(302, location); });
        QuarnWebRequest* request = MakeRequest("http://example.org/");
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request)) << location;
        EXPECT_EQ(request->GetError(), kWebErrorInvalidRedirect) << location;
        EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
        EXPECT_EQ(request->GetDownloadHandler()->GetDataSize(), 0u) << "nothing of the file was read";
        EXPECT_EQ(TakeTestWebAttempts().size(), 1u) << location;
        request->Release();
    }
}

TEST_F(QuarnWebRequestExecutionTest, AGetRedirectWithoutADownloadHandlerWarns)
{
    // The 302 turns the POST into a GET, and it is the GET that expects somewhere to put the body.
    SetTestWebScript([](const TestWebAttempt& attempt) {
        return attempt.url == "http://example.org/a" ? RedirectTo(302, "/b") : WebAnswer(200);
    });
    // The capture has to stand before Begin, because the warning is logged while the redirect is
    // handled.
    ScopedLogCapture log;
    // Create and not MakeRequest, because the helper would attach a download handler and the
    // warning would not come.
    QuarnWebRequest* request = QuarnWebRequest::Create();
    ASSERT_EQ(request->SetUrl("http://example.org/a"), kWebErrorOK);
    ASSERT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorOK);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*request));
    // The missing handler brings a warning and no error: the redirect is followed and the request
    // ends normally.
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(log.CountContaining("Redirect to http://example.org/b expects a GET, but DownloadHandler is not set"), 1u);
    request->Release();
}

TEST_F(QuarnWebRequestExecutionTest, AThrowingResolverIsLoggedAndTheRequestFails)
{
    // The bracket opens an IPv6 host that is not closed, which the resolver answers with an
    // exception. The exception must not leave the worker: it is logged, the URL becomes empty, and
    // the request ends as a network error.
    SetTestWebScript([](const TestWebAttempt&) { return RedirectTo(301, "http://[bad"); });
    ScopedLogCapture log;
    QuarnWebRequest* request = MakeRequest("http://example.org/");
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(log.CountContaining("QuarnWebRequest redirect failed: "), 1u);
    EXPECT_TRUE(request->GetUrl().empty());
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(TakeTestWebAttempts().size(), 1u) << "the empty URL is not sent";
    request->Release();
}

TEST_F(QuarnWebRequestExecutionTest, AbortBeforeBeginEndsItAtBeginWithoutATransfer)
{
    // The test keeps its own reference beside the request's, so the counters can still be read
    // after the request is gone.
    CountingDownloadHandler* handler = NewWebRequestObject<CountingDownloadHandler>(__FILE__, __LINE__);
    QuarnWebRequest* request = MakeRequest("http://example.org/", handler);
    request->Abort();
    EXPECT_EQ(handler->aborts.load(), 1);
    request->Abort();
    EXPECT_EQ(handler->aborts.load(), 1) << "a second Abort tells the handler nothing";
    // Begin finds the error that Abort stored and returns it. The request ends right there, with
    // no call to Finish, and the handler is not started.
    EXPECT_EQ(request->Begin(), kWebErrorAborted);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(handler->starts.load(), 0);
    EXPECT_TRUE(TakeTestWebAttempts().empty());
    request->Release();
    handler->Release();
}

TEST_F(QuarnWebRequestExecutionTest, AbortInFlightStopsTheTransportAndTheHandlerHearsOfItOnceMoreAtTheEnd)
{
    // A held answer keeps the transfer open, so the request cannot finish before the Abort below
    // reaches it.
    SetTestWebScript([](const TestWebAttempt&) { return WebHold(); });
    CountingDownloadHandler* handler = NewWebRequestObject<CountingDownloadHandler>(__FILE__, __LINE__);
    QuarnWebRequest* request = MakeRequest("http://example.org/", handler);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    // Waits until the transport has recorded the attempt. An earlier Abort could stop the request
    // before the send and test another path.
    while (TakeTestWebAttempts().empty())
        std::this_thread::yield();
    request->Abort();
    request->Abort();
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    // The second Abort adds nothing to the count, as in the test above. An aborted request winds
    // up without calling the completion, so a handler must do its cleanup on abort.
    EXPECT_EQ(handler->aborts.load(), 2) << "once from Abort, once as the request wound up";
    EXPECT_EQ(handler->completions.load(), 0);
    request->Release();
    handler->Release();
}

TEST_F(QuarnWebRequestExecutionTest, HandlersThatFailOrCompleteOnTheMainThread)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200, "x"); });
    {
        CountingDownloadHandler* handler = NewWebRequestObject<CountingDownloadHandler>(__FILE__, __LINE__);
        handler->startError = kWebErrorOutOfMemory;
        QuarnWebRequest* request = MakeRequest("http://example.org/", handler);
        // Begin still succeeds, because the handler is started later, on a worker. Its error
        // surfaces once the request has finished.
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request));
        EXPECT_EQ(request->GetError(), kWebErrorOutOfMemory);
        EXPECT_TRUE(TakeTestWebAttempts().empty()) << "a handler that cannot start sends nothing";
        request->Release();
        handler->Release();
    }
    {
        CountingDownloadHandler* handler = NewWebRequestObject<CountingDownloadHandler>(__FILE__, __LINE__);
        // The transport answers 200, so the HTTP error can come from nowhere but the handler,
        // whose verdict is read after its completion.
        handler->error = kWebErrorGenericHTTPError;
        // Asks for the completion on the main thread. The request counts as finished when that
        // call has been made, so Finish has to run the main thread's jobs meanwhile.
        handler->mainThreadCompletion = true;
        QuarnWebRequest* request = MakeRequest("http://example.org/", handler);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request));
        EXPECT_EQ(handler->completions.load(), 1);
        EXPECT_TRUE(handler->completedOnMainThread.load());
        EXPECT_EQ(request->GetState(), kWebRequestHttpError) << "the handler's own error ends it";
        request->Release();
        handler->Release();
    }
}

TEST_F(QuarnWebRequestExecutionTest, TheAsyncOperationCompletesOnTheMainThreadAndLetsTheRequestGo)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200, "abcd"); });
    QuarnWebRequest* request = MakeRequest("http://example.org/");
    QuarnWebRequestAsyncOperation* operation = QuarnWebRequestAsyncOperation::Create(*request);
    // The operation holds a reference to the request, so the request outlives its creator's
    // Release as long as the operation still needs it.
    EXPECT_EQ(request->GetRefCount(), 2);
    ASSERT_EQ(request->SetAsyncOperation(operation), kWebErrorOK);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    // Done on the worker; the completion waits for the main thread.
    while (!request->IsDone() || operation->GetRefCount() != 2)
        std::this_thread::yield();
    // IsDone and GetProgress already follow the request, although the completion has not run yet.
    // GetRequest therefore still answers, which it stops doing after the completion.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(operation->GetRequest(), request);
    // Finish runs the queued completion, which lets go of the request and of the extra reference
    // to the operation. The test's own reference remains, so the count falls from 2 to 1.
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(operation->GetRequest(), nullptr);
    EXPECT_EQ(operation->GetRefCount(), 1);
    // With the request gone the operation must answer from its own state.
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    request->Release();
}

TEST_F(QuarnWebRequestExecutionTest, WithoutTheShellsURLLayerTheNetworkTransportRefuses)
{
    // Removes the test transport, so the request picks the one it would use outside tests.
    SetWebRequestTransportFactoryForTests(nullptr);
    QuarnWebRequest* request = MakeRequest("https://example.org/");
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*request));
    // The transport can still be inspected after the end. Its type shows that the refusal comes
    // from the network transport itself and not from a failure to create one.
    EXPECT_NE(dynamic_cast<TransportiPhone*>(request->GetTransport()), nullptr);
    EXPECT_EQ(request->GetError(), kWebErrorUnsupportedProtocol);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    request->Release();
}

TEST_F(QuarnWebRequestExecutionTest, ShutdownAbortsARequestInFlightAndCreateBeforeInitializeIsUntracked)
{
    // The request must still be open when the manager shuts down, so the answer is held back.
    SetTestWebScript([](const TestWebAttempt&) { return WebHold(); });
    QuarnWebRequestManager& manager = GetQuarnWebRequestManager();
    QuarnWebRequest* request = MakeRequest("http://example.org/");
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    manager.Shutdown();
    EXPECT_FALSE(manager.IsInitialized());
    // Shutdown starts the abort, and the request still winds up on the workers afterwards. The
    // test's reference keeps it alive until then.
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    request->Release();

    ScopedLogCapture log;
    // Compared as a difference, so the check does not depend on how many requests the manager held
    // before.
    const uint64_t tracked = manager.GetTrackedCount();
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200, "fine"); });
    QuarnWebRequest* untracked = MakeRequest("http://example.org/");
    // The capture began after the shutdown part, so the one entry is the message from Create.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Cannot create web request without initializing the system");
    EXPECT_EQ(manager.GetTrackedCount(), tracked);
    ASSERT_EQ(untracked->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*untracked));
    EXPECT_EQ(untracked->GetState(), kWebRequestDone) << "it works all the same";
    untracked->Release();
    // Other tests in this program use the same manager and expect it to be running.
    manager.Initialize();
}

TEST_F(QuarnWebRequestExecutionTest, TheModuleEntryStartsAndStopsTheManagerOnceEach)
{
    QuarnWebRequestManager& manager = GetQuarnWebRequestManager();
    manager.Shutdown();
    // The flag may be set by an earlier start of the module in this program.
    QuarnWebRequestModuleShutdown();
    // With the module's flag cleared above, this start-up takes effect: it initializes the manager
    // and installs the fetcher.
    QuarnWebRequestModuleStartup();
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_EQ(GetMediaRemoteFetcher(), &FetchURLToFile) << "remote videos are fetched by web requests";
    // Stops the manager behind the module's back. The module still counts itself as started, so a
    // manager that stays down proves that the next call returned early.
    manager.Shutdown();
    QuarnWebRequestModuleStartup();
    EXPECT_FALSE(manager.IsInitialized()) << "a second start-up does nothing";
    // Brings the manager up directly, so that the module's shutdown has something to stop.
    manager.Initialize();
    QuarnWebRequestModuleShutdown();
    EXPECT_FALSE(manager.IsInitialized());
    EXPECT_EQ(GetMediaRemoteFetcher(), nullptr);
    // The mirror case: the module is already stopped, the manager is started directly, and the
    // repeated shutdown must leave it running. This also hands a running manager to later tests.
    manager.Initialize();
    QuarnWebRequestModuleShutdown();
    EXPECT_TRUE(manager.IsInitialized()) << "a second shutdown does nothing";
}
} // namespace
