// The managed web request API as scripts call it, over the engine's requests
// and the test transport: setters and their refusals, sending, errors,
// bodies as bytes and text, ownership of handlers, forms and the WWW wrapper.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"
#include "managed/QuarnWebRequestWWWModule/WWWModuleTypes.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Random/RandomScriptBindings.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ManagedWebRequestTests
{
namespace Managed = QuarnEngine::Networking;

// The engine's internal calls, registered before the test domain starts as
// the runtime's start-up does.
void RegisterManagedWebRequestTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gManagedWebRequestTestInternalCallsStaticInit(&RegisterManagedWebRequestTestInternalCalls, nullptr, 10);

// A null pointer stays a null managed reference, so a test can pass null and the empty string as
// two different arguments.
KavexString* Text(const char* text)
{
    return text ? KavexStringNew(text) : nullptr;
}

// A null reference reads as "(null)", so a comparison fails with a readable value. The cast is
// unchecked: the object passed must really be a managed string.
std::string Utf8(const KavexObject* text)
{
    return text ? CorlibStringToUTF8(static_cast<const KavexString*>(text)) : "(null)";
}

// Puts the object model and then the managed runtime on top of the base fixture's set-up. Tests
// act through Call, by member name as a script would, and look at the engine's side of the same
// request through Native.
class ManagedWebRequestTest : public WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        StartObjectModelForTests();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kQuarnWebRequestModuleImage, 2}});
    }
    void TearDown() override
    {
        // Stopped before the base fixture takes down its own part, the reverse of the order in
        // SetUp.
        StopObjectModelForTests();
        WebRequestTest::TearDown();
    }

    static KavexClass* RequestClass() { return gKavexClassSlot<Managed::QuarnWebRequest>; }

    // A call of the member (managed or extern) as a script makes it.
    static ManagedCallResult Call(KavexClass* klass, const char* name, void* target, std::initializer_list<void*> arguments = {},
                                  int32_t nth = 0)
    {
        KavexMethod* method = nullptr;
        void* iterator = nullptr;
        while (KavexMethod* candidate = KavexClassGetMethods(klass, &iterator))
        {
            // An overload is chosen by name and parameter count, not by parameter types. nth is
            // counted down only on such a match, because it stands last in the condition: with nth
            // 1 the first match compares 1 with 0 and is passed over, and the second one is taken.
            if (strcmp(KavexMethodGetName(candidate), name) == 0 && KavexMethodGetParamCount(candidate) == int32_t(arguments.size()) &&
                nth-- == 0)
            {
                method = candidate;
                break;
            }
        }
        if (!method)
        {
            ADD_FAILURE() << "no method " << name;
            return {};
        }
        return CallManaged(method, target, arguments);
    }
    // new QuarnWebRequest (url, method).
    static Managed::QuarnWebRequest* NewRequest(const char* url, const char* method)
    {
        // Allocation and construction are separate steps here; the constructor is called like any
        // other method, so an exception it throws comes back in the result and can be checked.
        auto* request = static_cast<Managed::QuarnWebRequest*>(KavexObjectNew(RequestClass()));
        const ManagedCallResult result = Call(RequestClass(), ".ctor", request, {Text(url), Text(method)});
        EXPECT_EQ(result.exception, "") << result.message;
        return request;
    }
    static Managed::QuarnWebRequest* Get(const char* url)
    {
        // Get is static, hence the null target. Its exception is not looked at here; a test that
        // depends on the request asserts on the returned pointer.
        return static_cast<Managed::QuarnWebRequest*>(Call(RequestClass(), "Get", nullptr, {Text(url)}).value);
    }
    // The reference is good only until the managed request is disposed, since Dispose sets m_Ptr
    // to null.
    static QuarnWebRequest& Native(Managed::QuarnWebRequest* request) { return *static_cast<QuarnWebRequest*>(request->m_Ptr); }

    // Sends and runs the main thread's jobs until the operation completed.
    bool SendAndFinish(Managed::QuarnWebRequest* request)
    {
        const ManagedCallResult sent = Call(RequestClass(), "Send", request);
        EXPECT_EQ(sent.exception, "") << sent.message;
        // Without an operation nothing was sent, so there is no completion to wait for and the
        // result is false at once.
        return sent.value && Finish(Native(request));
    }
};

TEST_F(ManagedWebRequestTest, MethodsAndHeadersAreCheckedBeforeTheyReachTheRequest)
{
    // Method names are matched in any case: "post" becomes the built-in POST, while "patch"
    // further down has no built-in value and is kept as a custom method in upper case.
    Managed::QuarnWebRequest* request = NewRequest("http://example.org/a", "post");
    EXPECT_EQ(Native(request).GetMethod(), kWebRequestMethodPost);
    EXPECT_EQ(Call(RequestClass(), "set_method", request, {Text("patch")}).exception, "");
    EXPECT_EQ(Native(request).GetMethod(), kWebRequestMethodCustom);
    EXPECT_EQ(Native(request).GetCustomMethod(), "PATCH");
    EXPECT_EQ(Call(RequestClass(), "set_method", request, {Text("")}).exception, "ArgumentException");
    EXPECT_EQ(Call(RequestClass(), "set_method", request, {nullptr}).exception, "ArgumentException");

    // An empty value is a legal header value but null is not, and the name may not be empty.
    EXPECT_EQ(Call(RequestClass(), "SetRequestHeader", request, {Text("X-Empty"), Text("")}).exception, "");
    EXPECT_EQ(Call(RequestClass(), "SetRequestHeader", request, {Text("X-Null"), nullptr}).exception, "ArgumentException");
    EXPECT_EQ(Call(RequestClass(), "SetRequestHeader", request, {Text(""), Text("v")}).exception, "ArgumentException");
    // The engine's header rules refuse with their own text.
    const ManagedCallResult refused = Call(RequestClass(), "SetRequestHeader", request, {Text("Content-Length"), Text("3")});
    // Name and value are well formed here, so the refusal has another exception type than the
    // empty and null arguments above.
    EXPECT_EQ(refused.exception, "InvalidOperationException");
    EXPECT_FALSE(refused.message.empty());

    EXPECT_EQ(Utf8(Call(RequestClass(), "get_url", request).value), "http://example.org/a");
    EXPECT_EQ(Call(RequestClass(), "set_url", request, {Text("/local")}).exception, "");
    EXPECT_EQ(Native(request).GetUrl(), "http://localhost/local");
    // The bracket that opens the IPv6 host is never closed, so the text cannot be parsed as a URL.
    EXPECT_EQ(Call(RequestClass(), "set_url", request, {Text("http://[::1")}).exception, "UriFormatException");
    request->Dispose();
}

TEST_F(ManagedWebRequestTest, ASentRequestRefusesChangesAndASecondSend)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(404, "missing"); });
    Managed::QuarnWebRequest* request = Get("http://example.org/x");
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(SendAndFinish(request));
    EXPECT_TRUE(Unboxed<bool>(Call(RequestClass(), "get_isHttpError", request)));
    // The error of an HTTP failure is the whole status line with its protocol version; the WWW
    // wrapper, tested further down, gives the same kind of error without the version.
    EXPECT_EQ(Utf8(Call(RequestClass(), "get_error", request).value), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(Native(request).GetResponseCode(), 404);
    EXPECT_EQ(Utf8(request->m_DownloadHandler->get_text()), "missing") << "an HTTP error keeps its body";

    const ManagedCallResult again = Call(RequestClass(), "Send", request);
    EXPECT_EQ(again.exception, "InvalidOperationException");
    EXPECT_EQ(again.message, "QuarnWebRequest has already been sent; cannot begin sending the request again");
    // One text serves both setters: only the refusal matters here, not whether a URL would make a
    // sensible method.
    for (const char* setter : {"set_url", "set_method"})
        EXPECT_EQ(Call(RequestClass(), setter, request, {Text("http://example.org/y")}).exception, "InvalidOperationException")
            << setter;
    // A value-type argument is handed over as the address of the value, unlike strings and
    // objects, whose references are passed directly; hence the named local.
    bool chunked = false;
    EXPECT_EQ(Call(RequestClass(), "set_chunked", request, {&chunked}).exception, "InvalidOperationException");
    request->Dispose();
}

TEST_F(ManagedWebRequestTest, AnAbortedRequestReportsRequestAbortedAndOneAbortedBeforeSendingGivesNoOperation)
{
    // The held attempt never answers by itself, so the request is surely still running when its
    // error is read, and Abort is what ends it.
    SetTestWebScript([](const TestWebAttempt&) { return WebHold(); });
    Managed::QuarnWebRequest* running = Get("http://example.org/slow");
    const ManagedCallResult sent = Call(RequestClass(), "Send", running);
    ASSERT_NE(sent.value, nullptr);
    EXPECT_EQ(static_cast<Managed::QuarnWebRequestAsyncOperation*>(sent.value)->m_webRequest, running);
    EXPECT_EQ(Call(RequestClass(), "get_error", running).value, nullptr) << "no error while it runs";
    Call(RequestClass(), "Abort", running);
    // The main thread's completion has to run after Abort before the error is read and the request
    // is disposed.
    ASSERT_TRUE(Finish(Native(running)));
    EXPECT_EQ(Utf8(Call(RequestClass(), "get_error", running).value), "Request aborted");
    running->Dispose();

    // Neither an abort before sending nor the Send that follows it throws. Send returns null
    // instead, so its caller has to be ready for a missing operation.
    Managed::QuarnWebRequest* early = Get("http://example.org/never");
    Call(RequestClass(), "Abort", early);
    const ManagedCallResult none = Call(RequestClass(), "Send", early);
    EXPECT_EQ(none.exception, "");
    EXPECT_EQ(none.value, nullptr);
    early->Dispose();
    EXPECT_EQ(Call(RequestClass(), "get_isDone", early).exception, "ArgumentNullException") << "a disposed request has no handle";
}

TEST_F(ManagedWebRequestTest, AHandlerTheRequestDoesNotOwnOutlivesItsDisposal)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200, "kept"); });
    Managed::QuarnWebRequest* request = Get("http://example.org/");
    // A request made by Get owns its download handler by default. The flag has to be cleared
    // before Dispose, which is where ownership takes effect.
    EXPECT_TRUE(Unboxed<bool>(Call(RequestClass(), "get_ownsDownloadHandler", request)));
    bool owns = false;
    Call(RequestClass(), "set_ownsDownloadHandler", request, {&owns});
    ASSERT_TRUE(SendAndFinish(request));
    Managed::DownloadHandler* handler = request->m_DownloadHandler;
    request->Dispose();
    EXPECT_EQ(request->m_Ptr, nullptr);
    EXPECT_EQ(Utf8(handler->get_text()), "kept");

    // With ownership given up, disposing the handler falls to whoever kept it. The managed object
    // is still there afterwards, but its members report the destroyed handler by an exception.
    handler->Dispose();
    const ManagedCallResult data = Call(gKavexClassSlot<Managed::DownloadHandlerBuffer>, "GetData", handler);
    EXPECT_EQ(data.exception, "NullReferenceException");
    EXPECT_EQ(data.message, "DownloadHandler has already been destroyed");
}

TEST_F(ManagedWebRequestTest, TextIsDecodedByTheContentTypesCharset)
{
    // Each row ends in UTF-8 text. Without a content type the bytes C3 A9 are read as UTF-8; under
    // ISO-8859-1 the single byte E9 gives the same letter; in UTF-16 the bytes 68 00 69 00 give
    // "hi". Quotes, spaces, upper case and a following parameter must not hide the charset, and an
    // unknown one still yields text, with one warning.
    const struct
    {
        const char* contentType;
        // A std::string rather than a C string, because the UTF-16 body holds zero bytes; its row
        // gives the length 4 explicitly, or the body would end after the "h".
        std::string body;
        const char* text;
        size_t warnings;
    } cases[] = {
        {"", "caf\xC3\xA9", "caf\xC3\xA9", 0},
        {"text/plain; charset=\"ISO-8859-1\"; format=flowed", "caf\xE9", "caf\xC3\xA9", 0},
        {"text/plain;CHARSET= 'utf-16' ", std::string("h\0i\0", 4), "hi", 0},
        {"text/plain; charset=klingon", "ok", "ok", 1},
    };
    for (const auto& entry : cases)
    {
        // The script refers to the row by reference, which holds because the request is finished
        // within the same turn of the loop.
        SetTestWebScript([&entry](const TestWebAttempt&) {
            TestWebResponse response = WebAnswer(200, entry.body);
            // The first row sends no Content-Type header at all, rather than one with an empty
            // value.
            if (entry.contentType[0])
                response.headers.emplace_back("Content-Type", entry.contentType);
            return response;
        });
        Managed::QuarnWebRequest* request = Get("http://example.org/");
        ASSERT_TRUE(SendAndFinish(request));
        // The warning comes from reading the text, not from the download, so capturing starts only
        // now.
        ScopedLogCapture log;
        EXPECT_EQ(Utf8(request->m_DownloadHandler->get_text()), entry.text) << entry.contentType;
        EXPECT_EQ(log.CountContaining("Unsupported charset 'klingon'"), entry.warnings) << entry.contentType;
        request->Dispose();
    }
}

TEST_F(ManagedWebRequestTest, PostSendsTheFormsBodyAndContentTypeAndAnEmptyFormSendsNoBytes)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
    KavexClass* formClass = gKavexClassSlot<Managed::WebForm>;
    for (const bool fields : {true, false})
    {
        auto* form = static_cast<Managed::WebForm*>(KavexObjectNew(formClass));
        Call(formClass, ".ctor", form);
        if (fields)
        {
            // Form encoding turns the space into "+" and the ampersand into "%26", so this field
            // is sent as "name=a+b%26c" and its "&" cannot be taken for a field separator.
            form->AddField(Text("name"), Text("a b&c"));
            int32_t minusFive = -5;
            // Index 1 picks the second AddField with two parameters, the one for integers; its
            // value goes by address and is sent as the decimal text "-5".
            EXPECT_EQ(Call(formClass, "AddField", form, {Text("n"), &minusFive}, 1).exception, "");
            // The refused field leaves no trace: the body expected below has no "x".
            EXPECT_EQ(Call(formClass, "AddField", form, {Text("x"), Text("y"), nullptr}).exception, "ArgumentNullException");
        }
        auto* request = static_cast<Managed::QuarnWebRequest*>(Call(RequestClass(), "Post", nullptr, {Text("http://example.org/f"), form}).value);
        ASSERT_NE(request, nullptr);
        ASSERT_NE(request->m_UploadHandler, nullptr) << "a raw upload handler even without a body";
        ASSERT_TRUE(SendAndFinish(request));
        // Taking the attempts also clears them; otherwise the second turn of the loop would find
        // two instead of one.
        const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
        ASSERT_EQ(attempts.size(), 1u);
        EXPECT_EQ(attempts[0].method, uint32_t(kWebRequestMethodPost));
        EXPECT_EQ(attempts[0].Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(attempts[0].body, fields ? "name=a+b%26c&n=-5" : "");
        request->Dispose();
    }
}

TEST_F(ManagedWebRequestTest, AnEmptyRawBodyIsRefusedAndABaseCertificateHandlerAcceptsNothing)
{
    KavexClass* rawClass = gKavexClassSlot<Managed::UploadHandlerRaw>;
    KavexObject* raw = KavexObjectNew(rawClass);
    // An empty array and null are not the same to this constructor: the first is refused, the
    // second makes a handler with nothing to send.
    auto* empty = static_cast<Managed::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, 0));
    EXPECT_EQ(Call(rawClass, ".ctor", raw, {empty}).exception, "ArgumentException");
    // The refused constructor left no engine handler behind, so the constructor can be run again
    // on the same object without losing one.
    EXPECT_EQ(static_cast<Managed::UploadHandlerRaw*>(raw)->m_Ptr, nullptr);
    EXPECT_EQ(Call(rawClass, ".ctor", raw, {nullptr}).exception, "") << "null sends no bytes";
    EXPECT_EQ(static_cast<UploadHandler*>(static_cast<Managed::UploadHandlerRaw*>(raw)->m_Ptr)->GetRemaining(), 0u);
    static_cast<Managed::UploadHandlerRaw*>(raw)->Dispose();

    KavexClass* certificateClass = gKavexClassSlot<Managed::CertificateHandler>;
    KavexObject* certificate = KavexObjectNew(certificateClass);
    const ManagedCallResult validated = Call(certificateClass, "ValidateCertificateNative", certificate, {empty});
    // Refusing a certificate is a plain false, not an exception, so both are checked.
    EXPECT_EQ(validated.exception, "");
    EXPECT_FALSE(Unboxed<bool>(validated));
}

TEST_F(ManagedWebRequestTest, EachFormDrawsItsBoundaryFromTheEnginesRandomSequence)
{
    Rand& random = *GetGlobalRandomState();
    // A copy of the generator's state allows a replay: the forms draw first, one more draw marks
    // how far they got, then the state is set back and the same sequence is drawn by hand.
    const Rand start = random;
    KavexClass* formClass = gKavexClassSlot<Managed::WebForm>;
    std::string boundaries[2];
    for (std::string& boundary : boundaries)
    {
        auto* form = static_cast<Managed::WebForm*>(KavexObjectNew(formClass));
        ASSERT_EQ(Call(formClass, ".ctor", form).exception, "");
        // The boundary is a byte array, so its length is passed along instead of relying on a
        // terminator.
        boundary.assign(reinterpret_cast<const char*>(form->boundary->Data()), form->boundary->Length());
    }
    const int32_t next = RandomScriptBindings::RandomRangeInt(0, 1000000);
    random = start;
    std::string expected;
    for (int i = 0; i < 80; ++i)
    {
        const int32_t v = RandomScriptBindings::RandomRangeInt(48, 110);
        // The 62 values from 48 to 109 map onto digits and letters by skipping the gaps in ASCII:
        // 48 to 57 stay digits, 58 to 83 gain 7 and become A to Z (58 gives 65), and 84 to 109
        // gain 13 and become a to z (84 gives 97).
        expected += char(v < 58 ? v : v + 7 <= 90 ? v + 7 : v + 13);
    }
    // Equal only if the replay stands where the forms left the sequence; a draw more or fewer in
    // the constructor would shift this value.
    EXPECT_EQ(RandomScriptBindings::RandomRangeInt(0, 1000000), next) << "two forms take 80 draws";
    EXPECT_EQ(boundaries[0] + boundaries[1], expected);
    EXPECT_NE(boundaries[0], boundaries[1]);
    for (const char c : expected)
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << c;
}

TEST_F(ManagedWebRequestTest, ReadingARunningRequestWhileItRedirectsAndFillsItsBodyIsSafe)
{
    const std::string body(64 * 1024, 'b');
    SetTestWebScript([&body](const TestWebAttempt& attempt) {
        if (attempt.url == "http://example.org/a")
        {
            TestWebResponse moved = WebAnswer(302);
            moved.headers.emplace_back("Location", "/b");
            return moved;
        }
        TestWebResponse response = WebAnswer(200, body);
        response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        return response;
    });
    Managed::QuarnWebRequest* request = Get("http://example.org/a");
    ASSERT_NE(Call(RequestClass(), "Send", request).value, nullptr);
    Managed::DownloadHandler* handler = request->m_DownloadHandler;
    // The deadline turns a request that never completes into a failed assertion instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline)
    {
        // The request's completion is a main-thread job, so the loop has to run these jobs or it
        // would never see the end.
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        const std::string url = Utf8(Call(RequestClass(), "get_url", request).value);
        EXPECT_TRUE(url == "http://example.org/a" || url == "http://example.org/b") << url;
        const size_t size = Utf8(handler->get_text()).size();
        // A body still arriving shows as no text; a partial length would mean that the read had
        // caught it half filled.
        EXPECT_TRUE(size == 0 || size == body.size()) << size;
        // A reference count of 1 means that only the managed object still holds the request. Being
        // done is not enough by itself, as the completion may still have its own reference to let
        // go.
        done = Unboxed<bool>(Call(RequestClass(), "get_isDone", request)) && Native(request).GetRefCount() == 1;
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(Utf8(handler->get_text()), body);
    request->Dispose();
}
} // namespace ManagedWebRequestTests

namespace ManagedWebRequestTests
{
class WWWTest : public ManagedWebRequestTest
{
protected:
    static KavexClass* WWWClass()
    {
        // The class is looked up by name in the wrapper's own image; the first test asserts that
        // it was found before anything uses it.
        return KavexClassFromName(KavexFindImage("QuarnEngine.QuarnWebRequestWWWModule.dll"), "QuarnEngine", "WWW");
    }
    static KavexObject* NewWWW(const std::string& url)
    {
        // The constructor also sends the request, so no test of the wrapper calls Send.
        KavexObject* www = KavexObjectNew(WWWClass());
        const ManagedCallResult result = Call(WWWClass(), ".ctor", www, {Text(url.c_str())});
        EXPECT_EQ(result.exception, "") << result.message;
        return www;
    }
    static std::string Member(KavexObject* www, const char* name) { return Utf8(Call(WWWClass(), name, www).value); }
    // Ends the request (its completion included) before the WWW lets it go.
    void AbortFinishAndDispose(KavexObject* www)
    {
        // Serves held and finished requests alike: a held one would never complete without the
        // Abort. The request is fetched first because the wrapper has none after Dispose.
        Managed::QuarnWebRequest* request = static_cast<QuarnEngine::WWW*>(www)->m_Request;
        ASSERT_NE(request, nullptr);
        Native(request).Abort();
        EXPECT_TRUE(Finish(Native(request)));
        Call(WWWClass(), "Dispose", www);
    }
};

TEST_F(WWWTest, TheTextOfARunningRemoteRequestIsEmptyAndLoggedWhileAFileRequestIsAwaited)
{
    ASSERT_NE(WWWClass(), nullptr);
    SetTestWebScript([](const TestWebAttempt&) { return WebHold(); });
    KavexObject* remote = NewWWW("http://example.org/slow");
    {
        ScopedLogCapture log;
        // Reading too early gives an empty string, not null, and does not block on the held
        // request; the log entry is how a script learns of it.
        EXPECT_EQ(Member(remote, "get_text"), "");
        EXPECT_EQ(log.CountContaining("WWW.text of a request to a remote URL was read before the request finished"), 1u);
    }
    EXPECT_TRUE(Unboxed<bool>(Call(WWWClass(), "get_keepWaiting", remote)));
    EXPECT_EQ(Call(WWWClass(), "get_error", remote).value, nullptr);
    AbortFinishAndDispose(remote);
    EXPECT_FALSE(Unboxed<bool>(Call(WWWClass(), "get_keepWaiting", remote))) << "no request, nothing to wait for";

    const std::string path = MakeFile("page.txt", "from a file");
    KavexObject* local = NewWWW("FILE://" + path);
    // No main-thread jobs are run between creating the wrapper and this read, so get_text itself
    // has to wait for the file. The upper-case scheme must be recognised as a file URL too.
    EXPECT_EQ(Member(local, "get_text"), "from a file");
    EXPECT_TRUE(Unboxed<bool>(Call(WWWClass(), "get_isDone", local)));
    EXPECT_EQ(Call(WWWClass(), "get_error", local).value, nullptr);
    AbortFinishAndDispose(local);
}

TEST_F(WWWTest, AnHttpErrorIsItsStatusAndTextAndAPostOfBytesIsSentUnchunkedAsAForm)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(503, "busy"); });
    KavexObject* www = KavexObjectNew(WWWClass());
    auto* bytes = static_cast<Managed::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, 3));
    memcpy(bytes->Data(), "a=1", 3);
    // Index 1 selects the second constructor with two parameters, the one that takes the body as
    // bytes.
    ASSERT_EQ(Call(WWWClass(), ".ctor", www, {Text("http://example.org/p"), bytes}, 1).exception, "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls isDone as a script would. Completion depends on the main thread's jobs, and the short
    // sleep leaves the processor to the threads that do the transfer.
    while (!Unboxed<bool>(Call(WWWClass(), "get_isDone", www)) && std::chrono::steady_clock::now() < deadline)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(Member(www, "get_error"), "503 Service Unavailable");
    EXPECT_EQ(Member(www, "get_text"), "busy");
    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].body, "a=1");
    EXPECT_EQ(attempts[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // Header gives an empty string for a header that was not sent, so this shows that the three
    // bytes went out without chunked encoding.
    EXPECT_EQ(attempts[0].Header("Transfer-Encoding"), "");
    AbortFinishAndDispose(www);
}
} // namespace ManagedWebRequestTests
