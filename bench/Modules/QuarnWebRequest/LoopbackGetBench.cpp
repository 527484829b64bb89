// 200 small GETs to a loopback server through the web operation queue
// (Platform/Net's sessions, one transfer after another), against the same
// GETs made with bare libcurl easy calls. The goal: at most 1.3 times the
// bare calls.
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <curl/curl.h>
#include "Platform/Net/WebSession.h"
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
} // namespace
