// 200 small GETs to a loopback server, one after another, against the same
// GETs made with bare libcurl easy calls: through the web operation queue
// alone (Platform/Net's sessions), and through the whole path a script's
// request takes (the request object and its steps on the job workers, the
// network transport, the shell's URL layer, Platform/Net, the completion of
// its async operation on the main thread). The goal of both: at most 1.3
// times the bare calls.
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <curl/curl.h>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestAsyncOperation.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Platform/Net/WebSession.h"
#include "Runtime/Allocator/MemoryLabelUsage.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "bench/Support/BenchSmoke.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace
{
constexpr int kLoopbackGets = 200;

LoopbackHTTPServer& BenchServer()
{
    static LoopbackHTTPServer server([](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "small body")}; });
    return server;
}

class BenchWebEvents : public Net::WebSessionEvents
{
public:
    void OnResponseStatus(int) override {}
    void OnResponseHeader(const char*, const char*) override {}
    void OnResponseComplete(int64_t) override {}
    void OnResponseData(const uint8_t*, uint32_t length, int64_t) override { received += length; }
    const uint8_t* GetUploadChunk(uint32_t* inOutSize) override
    {
        *inOutSize = 0;
        return nullptr;
    }
    void ConsumeUpload(uint32_t) override {}
    void OnError(int) override {}
    void OnComplete() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        signal.notify_one();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        signal.wait(lock, [this] { return done; });
    }
    size_t received = 0;
    bool done = false;
    std::mutex mutex;
    std::condition_variable signal;
};

size_t CountBenchBytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

void BM_LoopbackGets_WebSession(benchmark::State& state)
{
    const std::string url = BenchServer().Url("/small");
    for (auto _ : state)
    {
        size_t received = 0;
        for (int i = 0; i < kLoopbackGets; ++i)
        {
            BenchWebEvents events;
            Net::WebSession* session = Net::CreateWebSession(&events, "GET", {{"Content-Length", "0"}}, url.c_str());
            Net::StartWebSessionTask(session, false);
            events.Wait();
            Net::DestroyWebSession(session);
            received += events.received;
        }
        benchmark::DoNotOptimize(received);
    }
}
BENCHMARK(BM_LoopbackGets_WebSession)->Unit(benchmark::kMillisecond)->UseRealTime();

// One GET as a script sends it: a request with the handler and an async
// operation, begun, and waited for on this (the main) thread, which runs the
// main-thread jobs until the operation's completion has run. The response code.
int64_t GetThroughTheWholeRequestPath(const core::string& url, DownloadHandler* download)
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    request->SetUrl(url);
    request->SetDownloadHandler(download);
    QuarnWebRequestAsyncOperation* operation = QuarnWebRequestAsyncOperation::Create(*request);
    bool completed = false;
    // Without a target only the clean-up runs: the sign that the completion did.
    SetCompletionCallback(
        *operation, [](Object*, void*) {}, nullptr, &completed, [](void* flag) { *static_cast<bool*>(flag) = true; });
    request->SetAsyncOperation(operation);
    request->Begin();
    // The main thread yields while an answer may come at any moment, and
    // sleeps in short steps once the transfer takes longer, so that it does
    // not take a core the transfer needs.
    const auto begun = std::chrono::steady_clock::now();
    while (!completed)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        if (completed)
            break;
        if (std::chrono::steady_clock::now() - begun < std::chrono::microseconds(500))
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const int64_t status = request->GetResponseCode();
    operation->Release();
    request->Release();
    return status;
}

void PrepareTheWholeRequestPath()
{
    GetQuarnWebRequestManager().Initialize();
    InstallWebRequestShellFunctions();
}

void BM_LoopbackGets_WholeRequestPath(benchmark::State& state)
{
    PrepareTheWholeRequestPath();
    const core::string url(BenchServer().Url("/small").c_str());
    for (auto _ : state)
    {
        uint64_t received = 0;
        int failures = 0;
        for (int i = 0; i < kLoopbackGets; ++i)
        {
            DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
            failures += GetThroughTheWholeRequestPath(url, download) != 200;
            received += download->GetDataSize();
            download->Release();
        }
        benchmark::DoNotOptimize(received);
        if (failures != 0)
            state.SkipWithError("a GET failed");
    }
}
BENCHMARK(BM_LoopbackGets_WholeRequestPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoopbackGets_BareCurlEasy(benchmark::State& state)
{
    const std::string url = BenchServer().Url("/small");
    for (auto _ : state)
    {
        size_t received = 0;
        for (int i = 0; i < kLoopbackGets; ++i)
        {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CountBenchBytes);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
            curl_easy_perform(easy);
            curl_easy_cleanup(easy);
        }
        benchmark::DoNotOptimize(received);
    }
}
BENCHMARK(BM_LoopbackGets_BareCurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime();

// One GET of a 50 MiB body: into a buffer handler through the whole request
// path, against bare libcurl writing the same body to a file. The goal: at
// most 1.2 times the bare transfer.
constexpr size_t kLargeBody = size_t(50) << 20;

LoopbackHTTPServer& LargeBodyServer()
{
    static const std::string response = LoopbackHTTPServer::Response(200, "OK", std::string(kLargeBody, 'b'));
    static LoopbackHTTPServer server([](const std::string&) { return LoopbackAnswer{response}; });
    return server;
}

void BM_LoopbackGetOf50MiB_WholeRequestPathIntoBuffer(benchmark::State& state)
{
    PrepareTheWholeRequestPath();
    const core::string url(LargeBodyServer().Url("/large").c_str());
    for (auto _ : state)
    {
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
        const int64_t status = GetThroughTheWholeRequestPath(url, download);
        const uint64_t received = download->GetDataSize();
        download->Release();
        if (status != 200 || received != kLargeBody)
            state.SkipWithError("the GET failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBody));
}
BENCHMARK(BM_LoopbackGetOf50MiB_WholeRequestPathIntoBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t WriteBenchBytesToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void BM_LoopbackGetOf50MiB_BareCurlIntoFile(benchmark::State& state)
{
    const std::string url = LargeBodyServer().Url("/large");
    char path[] = "/tmp/quarn-bench-large-XXXXXX";
    const int fd = mkstemp(path);
    std::FILE* file = fdopen(fd, "wb");
    for (auto _ : state)
    {
        std::rewind(file);
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBenchBytesToFile);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
        const CURLcode result = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        std::fflush(file);
        if (result != CURLE_OK || std::ftell(file) != long(kLargeBody))
            state.SkipWithError("the GET failed");
    }
    std::fclose(file);
    std::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBody));
}
BENCHMARK(BM_LoopbackGetOf50MiB_BareCurlIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 small GETs on one kept-alive connection: through the whole request
// path (each request its own transfer, the connection reused), against one
// libcurl handle making the same GETs. The goal: at most 1.3 times the bare calls.
constexpr int kKeepAliveGets = 100;

// The server serves one connection at a time, and the web queue keeps its
// connection for later transfers: each row has a server of its own.
LoopbackAnswer KeptAliveAnswer(const std::string&)
{
    LoopbackAnswer answer{LoopbackHTTPServer::KeepAliveResponse(200, "OK", "small body")};
    answer.keepOpen = true;
    return answer;
}

LoopbackHTTPServer& WholePathKeepAliveServer()
{
    static LoopbackHTTPServer server(&KeptAliveAnswer);
    return server;
}

LoopbackHTTPServer& BareKeepAliveServer()
{
    static LoopbackHTTPServer server(&KeptAliveAnswer);
    return server;
}

void BM_KeepAliveGets_WholeRequestPath(benchmark::State& state)
{
    PrepareTheWholeRequestPath();
    const core::string url(WholePathKeepAliveServer().Url("/kept").c_str());
    for (auto _ : state)
    {
        int failures = 0;
        for (int i = 0; i < kKeepAliveGets; ++i)
        {
            DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
            failures += GetThroughTheWholeRequestPath(url, download) != 200;
            download->Release();
        }
        if (failures != 0)
            state.SkipWithError("a GET failed");
    }
}
BENCHMARK(BM_KeepAliveGets_WholeRequestPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeepAliveGets_BareCurlOneConnection(benchmark::State& state)
{
    const std::string url = BareKeepAliveServer().Url("/kept");
    for (auto _ : state)
    {
        size_t received = 0;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CountBenchBytes);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
        int failures = 0;
        for (int i = 0; i < kKeepAliveGets; ++i)
            failures += curl_easy_perform(easy) != CURLE_OK;
        curl_easy_cleanup(easy);
        benchmark::DoNotOptimize(received);
        if (failures != 0)
            state.SkipWithError("a GET failed");
    }
}
BENCHMARK(BM_KeepAliveGets_BareCurlOneConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

// 400 GETs, eight at a time, through the whole request path, each answered
// by a 301 whose target answers 200, against the same GETs answered at once.
// The goal: once warmed up (400 of them, outside the timed loop), redirects
// leave the engine's memory as level as plain GETs do. The counter
// threadLabelBytesPer400Gets is what the Thread label (the job queues' pools
// and their threads' slots) gained per iteration: 0 when level.
constexpr int kLevelGets = 400;
constexpr size_t kLevelGetsInFlight = 8;

LoopbackHTTPServer& RedirectingServer()
{
    static LoopbackHTTPServer server([](const std::string& request) {
        if (request.rfind("GET /hop ", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(301, "Moved Permanently", "", "Location: /small\r\n")};
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "small body")};
    });
    return server;
}

// The GETs of the URL, a few in flight at once; how many did not end in a 200.
int GetSeveralAtATime(const core::string& url, int count)
{
    std::vector<std::pair<QuarnWebRequest*, DownloadHandlerBuffer*>> live;
    int begun = 0;
    int failures = 0;
    while (begun < count || !live.empty())
    {
        while (live.size() < kLevelGetsInFlight && begun < count)
        {
            DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
            QuarnWebRequest* request = QuarnWebRequest::Create();
            request->SetUrl(url);
            request->SetDownloadHandler(download);
            request->Begin();
            live.emplace_back(request, download);
            ++begun;
        }
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        for (size_t i = 0; i < live.size();)
        {
            auto [request, download] = live[i];
            if (!request->IsDone())
            {
                ++i;
                continue;
            }
            failures += request->GetResponseCode() != 200;
            request->Release();
            download->Release();
            live[i] = live.back();
            live.pop_back();
        }
        std::this_thread::yield();
    }
    return failures;
}

void MeasureThreadLabelLevel(benchmark::State& state, const char* path)
{
    // Scripts resolve the redirects, on the workers, as in the player.
    EnsureKavexTestDomain();
    // A row before may have left its scripting manager, whose assemblies do
    // not hold the web request module: meanwhile the runtime's own images
    // answer the lookups, as in the web request tests.
    Object* const scriptingManager = GetManagerPtrFromIndex(kManagerKavexManager);
    SetManagerAtIndex(kManagerKavexManager, nullptr);
    PrepareTheWholeRequestPath();
    const core::string url(RedirectingServer().Url(path).c_str());
    StartCountingMemoryLabelUsage();
    int failures = GetSeveralAtATime(url, kLevelGets);
    const int64_t warmed = GetMemoryLabelUsage(kMemThread);
    for (auto _ : state)
        failures += GetSeveralAtATime(url, kLevelGets);
    const int64_t gained = GetMemoryLabelUsage(kMemThread) - warmed;
    ResetMemoryLabelUsageForTests();
    SetManagerAtIndex(kManagerKavexManager, scriptingManager);
    state.counters["threadLabelBytesPer400Gets"] = static_cast<double>(gained) / static_cast<double>(state.iterations());
    if (failures != 0)
        state.SkipWithError("a GET failed");
}

void BM_RedirectedGets_ThreadLabelLevel(benchmark::State& state)
{
    MeasureThreadLabelLevel(state, "/hop");
}
BENCHMARK(BM_RedirectedGets_ThreadLabelLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchIterations(10));

void BM_PlainGets_ThreadLabelLevel(benchmark::State& state)
{
    MeasureThreadLabelLevel(state, "/small");
}
BENCHMARK(BM_PlainGets_ThreadLabelLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchIterations(10));
} // namespace
