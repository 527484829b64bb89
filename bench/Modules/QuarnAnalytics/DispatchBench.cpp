// The analytics delivery's two costs. Packing a request of 30 events
// (300 KB) from a container in memory, its body and its "data_block_id"
// included, against concatenating the same bytes into the same body and
// hashing it with SpookyHash alone: the goal is at most twice the baseline.
// And 200 POSTs of 4 KB through the REST client (the web request module over
// the shell's URL layer and libcurl) to a loopback server, against the same
// POSTs made with bare libcurl easy calls: the goal is at most 1.3 times.
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <curl/curl.h>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnAnalytics/Dispatcher/DataDispatcher.h"
#include "Modules/QuarnAnalytics/Dispatcher/EventContainer.h"
#include "Modules/QuarnAnalytics/Dispatcher/RestDownloader.h"
#include "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestRestClient.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace
{
using namespace QuarnEngine::Analytics;

// Thirty events of 10,240 bytes each make 307,200 bytes of event text per request.
constexpr int kPackedEvents = 30;
constexpr size_t kPackedEventBytes = 10 * 1024;
constexpr int kLoopbackPosts = 200;
constexpr size_t kPostBytes = 4096;

// Built on the first call and shared after that, so both pack rows carry the same header bytes.
const core::string& PackHeader()
{
    static const core::string header(R"({"appid":"0123456789abcdef0123456789abcdef","userid":"fedcba9876543210","sessionid":"1234567890123","platform":"iPhonePlayer"})");
    return header;
}

// Events of about 10 KB each, different from one another.
const dynamic_array<core::string>& PackEvents()
{
    // The lambda runs once, on the first call. Both pack rows then read the same strings, so a
    // difference between their times cannot come from different input.
    static const dynamic_array<core::string> events = [] {
        dynamic_array<core::string> made;
        for (int i = 0; i < kPackedEvents; ++i)
        {
            char prefix[64];
            snprintf(prefix, sizeof(prefix), R"({"type":"analytics.custom.v1","n":%d,"v":")", i);
            std::string text = prefix;
            // The loop stops at 10,238 bytes, and the two closing characters bring each event to
            // exactly 10,240. Because 7 shares no factor with 26, the letters pass through the
            // whole alphabet before they repeat, and adding i shifts them between neighbouring
            // events.
            while (text.size() + 2 < kPackedEventBytes)
                text += static_cast<char>('a' + (text.size() * 7 + i) % 26);
            text += "\"}";
            made.push_back(core::string(text.c_str()));
        }
        return made;
    }();
    return events;
}

// Puts the container into the same state before each timed pack. The reset has to come first
// because the pack row uses one container for all its iterations.
void FillPack(EventContainer& container)
{
    container.Reset();
    container.SetSessionHeader(PackHeader());
    for (const core::string& event : PackEvents())
        container.AddEvent(event, 0);
}

// The body starts empty in each iteration, so growing the string is part of the measured cost, as
// are the copies and the hash. Its size is the header plus 307,250 bytes: 307,200 of events, 29
// commas between them, and 21 for the two keys and the closing brace.
void BM_PackBaselineConcatenateAndSpookyHash(benchmark::State& state)
{
    const dynamic_array<core::string>& events = PackEvents();
    size_t bytes = 0;
    for (auto _ : state)
    {
        core::string body;
        body += "{\"header\":";
        body += PackHeader();
        body += ",\"events\":";
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (i != 0)
                body += ",";
            body += events[i];
        }
        body += "}";
        // SpookyHash reads these two values as seeds and overwrites them with the hash. Setting
        // them to zero inside the loop makes each iteration hash with the same seeds instead of
        // the previous result.
        uint64_t first = 0;
        uint64_t second = 0;
        SpookyHash::Hash128(body.c_str(), body.size(), &first, &second);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(second);
        bytes = body.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_PackBaselineConcatenateAndSpookyHash)->Unit(benchmark::kMicrosecond);

void BM_PackDispatcherRequestOf30Events(benchmark::State& state)
{
    // Never started: the dispatcher's own jobs are dropped, the bench packs.
    CloudJobScheduler scheduler;
    // The scheduler and this buffer are declared ahead of the dispatcher that receives their
    // addresses, so they are destroyed after it.
    char buffer[2048];
    DataDispatcher dispatcher;
    DispatchConfig config;
    config.eventsPerRequest = kPackedEvents;
    config.kilobytesPerRequest = 0;
    dispatcher.Initialize(core::string("/nonexistent"), buffer, sizeof(buffer), &scheduler);
    dispatcher.Start(&config, WebRequestRestHeaderMap());
    EventContainer container;
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Each iteration needs a full set of 30 events to pack. Copying them into the container
        // happens with the clock stopped, since the baseline does not pay for it either.
        state.PauseTiming();
        FillPack(container);
        state.ResumeTiming();
        const core::string& body = dispatcher.PrepareWithoutSending(container);
        benchmark::DoNotOptimize(body.c_str());
        bytes = body.size();
    }
    // An empty body would give a very short time that looks like a good result, so the row reports
    // an error instead.
    if (bytes == 0)
        state.SkipWithError("nothing was packed");
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_PackDispatcherRequestOf30Events)->Unit(benchmark::kMicrosecond);

// One server, created on first use, answers for all three POST rows. It gives the same short 200
// response whatever the request holds, so the rows differ only in their client side.
LoopbackHTTPServer& PostServer()
{
    static LoopbackHTTPServer server([](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "ok")}; });
    return server;
}

const std::string& PostBody()
{
    // The quotes, key and braces take 8 characters, so 4,088 letters make a body of exactly 4,096
    // bytes. The string is static, so clients may keep a pointer to it for as long as a request
    // runs.
    static const std::string body = "{\"v\":\"" + std::string(kPostBytes - 8, 'p') + "\"}";
    return body;
}

// Turns the downloader's finish callback into a blocking wait. The flag remembers a finish that
// arrives before Wait is called, so the two may happen in either order. It holds one finish only:
// each POST must be waited for before the next one starts.
class PostWaiter : public IRestDownloaderListener
{
public:
    void OnRestDownloadFinished(RestDownloader*) override
    {
        // Notifying with the lock held keeps the waiting thread from returning, and possibly
        // destroying this object, while notify_one is still running.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done = true;
        m_Signal.notify_one();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate covers both a finish that came earlier and a spurious wakeup. The flag is
        // cleared under the same lock, ready for the next POST.
        m_Signal.wait(lock, [this] { return m_Done; });
        m_Done = false;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Signal;
    bool m_Done = false;
};

void BM_LoopbackPostsBareCurlEasy(benchmark::State& state)
{
    const std::string url = PostServer().Url("/collect");
    const std::string& body = PostBody();
    for (auto _ : state)
    {
        long failures = 0;
        for (int i = 0; i < kLoopbackPosts; ++i)
        {
            // A new easy handle for each POST brings its own connection cache, so no connection is
            // carried over from the previous POST.
            CURL* easy = curl_easy_init();
            curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            // libcurl keeps this pointer without copying the data, so the body must outlive the
            // transfer. Setting it also makes the request a POST.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            // Discards the answer. Returning any other count would make libcurl abort the transfer
            // with a write error. The plus sign turns the lambda into a plain function pointer,
            // which the variadic curl_easy_setopt needs.
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
            failures += curl_easy_perform(easy) != CURLE_OK;
            curl_easy_cleanup(easy);
            // The handle refers to the header list without owning it, so the list is freed only
            // after the transfer and the cleanup.
            curl_slist_free_all(headers);
        }
        if (failures != 0)
            state.SkipWithError("a POST failed");
    }
}
// Much of a POST is spent waiting or on the server's side, which the CPU time of this thread would
// miss, so wall time is used. One iteration is 200 POSTs.
BENCHMARK(BM_LoopbackPostsBareCurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoopbackPostsThroughTheRestClient(benchmark::State& state)
{
    GetQuarnWebRequestManager().Initialize();
    InstallWebRequestShellFunctions();
    const std::string& body = PostBody();
    // The sink holds the waiter's address and the client holds the sink's, so they are declared in
    // this order and destroyed in reverse.
    PostWaiter waiter;
    RestDownloader sink;
    sink.SetListener(&waiter);
    WebRequestRestClient client;
    client.SetURL(core::string(PostServer().Url("/collect").c_str()));
    client.SetDownloadSink(&sink);
    client.SetRequestHeader(core::string("Content-Type"), core::string("application/json"));
    for (auto _ : state)
    {
        int failures = 0;
        for (int i = 0; i < kLoopbackPosts; ++i)
        {
            // The flags are cleared before the POST starts. Doing it later could wipe the result
            // of a request that finishes quickly, and leaving it out could count an old error
            // again.
            sink.ResetFlags();
            client.SetUploadData(body.data(), body.size());
            if (!client.Post())
            {
                ++failures;
                // Skips the wait, which would block forever if no finish callback comes for a POST
                // that did not start.
                continue;
            }
            waiter.Wait();
            failures += sink.HasError() || client.GetResponseCode() != 200;
        }
        if (failures != 0)
            state.SkipWithError("a POST failed");
    }
    client.Cleanup();
}
BENCHMARK(BM_LoopbackPostsThroughTheRestClient)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same POSTs as web requests of the module's own, without the REST
// client: what the module and the URL layer cost by themselves.
void BM_LoopbackPostsThroughBareWebRequests(benchmark::State& state)
{
    // The module and the shell's functions are set up here as well, so this row also works when a
    // benchmark filter selects it alone.
    GetQuarnWebRequestManager().Initialize();
    InstallWebRequestShellFunctions();
    const std::string url = PostServer().Url("/collect");
    const std::string& body = PostBody();
    for (auto _ : state)
    {
        int failures = 0;
        for (int i = 0; i < kLoopbackPosts; ++i)
        {
            QuarnWebRequest* request = QuarnWebRequest::Create();
            request->SetUrl(core::string(url.c_str()));
            request->SetMethod(kWebRequestMethodPost);
            request->SetRequestHeader(core::string("Content-Type"), core::string("application/json"));
            UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, reinterpret_cast<const uint8_t*>(body.data()), body.size());
            DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
            request->SetUploadHandler(upload);
            request->SetDownloadHandler(download);
            request->Begin();
            // Polls for completion and gives up the time slice between checks, where the REST row
            // sleeps on a condition variable.
            while (!request->IsDone())
                std::this_thread::yield();
            // The response code has to be read before the request is released, as the request must
            // not be touched after that.
            failures += request->GetResponseCode() != 200;
            request->Release();
            upload->Release();
            download->Release();
        }
        if (failures != 0)
            state.SkipWithError("a POST failed");
    }
}
BENCHMARK(BM_LoopbackPostsThroughBareWebRequests)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
