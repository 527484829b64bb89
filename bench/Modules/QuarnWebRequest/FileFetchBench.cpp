// A 64 MiB "file://" fetch into a buffer download handler, against the
// least any reader must do: a FileAccessor loop of 32768-byte reads straight
// into a reserved array. Same file, same run; the goal is 85% of the
// baseline's throughput. Each row times the fetch until the bytes are in
// memory; freeing them afterwards is left out of both (the request's body,
// filled on a worker and freed on this thread, costs its unmapping more).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
constexpr uint64_t kFileFetchBytes = uint64_t(64) << 20;
constexpr uint64_t kFileFetchBlock = 32768;

// Written once per run, removed at exit.
const std::string& FileFetchPath()
{
    static const std::string path = [] {
        std::string made = "/tmp/quarn-file-fetch-bench-" + std::to_string(getpid()) + ".bin";
        FILE* file = fopen(made.c_str(), "wb");
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + 17);
        for (uint64_t written = 0; file && written < kFileFetchBytes; written += block.size())
            fwrite(block.data(), 1, block.size(), file);
        if (file)
            fclose(file);
        static const std::string removed = made;
        atexit([] { remove(removed.c_str()); });
        return made;
    }();
    return path;
}

void BM_FileFetchBaselineFileAccessorIntoReservedArray(benchmark::State& state)
{
    const std::string& path = FileFetchPath();
    for (auto _ : state)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), kFileRead))
        {
            state.SkipWithError("the file does not open");
            return;
        }
        dynamic_array<uint8_t> body(kMemWebRequest);
        body.reserve(file.Size(), true);
        body.resize_uninitialized(file.Size());
        uint64_t position = 0;
        uint64_t read = 0;
        while (position < body.size() && file.Read(std::min(kFileFetchBlock, body.size() - position), body.data() + position, &read) && read)
            position += read;
        file.Close();
        if (position != kFileFetchBytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(body.data());
        state.PauseTiming();
        body.clear_dealloc();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileFetchBytes));
}
BENCHMARK(BM_FileFetchBaselineFileAccessorIntoReservedArray)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileFetchWebRequestIntoDownloadHandlerBuffer(benchmark::State& state)
{
    const std::string url = "file://" + FileFetchPath();
    GetQuarnWebRequestManager().Initialize();
    for (auto _ : state)
    {
        QuarnWebRequest* request = QuarnWebRequest::Create();
        request->SetUrl(url.c_str());
        DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create(nullptr);
        request->SetDownloadHandler(buffer);
        request->Begin();
        while (!request->IsDone() || request->GetRefCount() != 1)
            std::this_thread::yield();
        if (request->GetState() != kWebRequestDone || buffer->GetDataSize() != kFileFetchBytes)
            state.SkipWithError("the fetch failed");
        benchmark::DoNotOptimize(buffer->GetData());
        state.PauseTiming();
        request->Release();
        buffer->Release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileFetchBytes));
}
BENCHMARK(BM_FileFetchWebRequestIntoDownloadHandlerBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
