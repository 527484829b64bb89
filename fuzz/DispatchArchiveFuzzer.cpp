// Arbitrary folders in the event archive, with arbitrary names and container
// files ("s", "g", "p", "e", "c", "d"), read by the data dispatcher in one
// run of its jobs: the archive is listed and sorted, each folder is loaded,
// expired, dropped or deleted as bad, and the events that load are gathered
// under arbitrary budgets and body formats into one request. The request is
// refused at its start (answered at once as a transport error), so the run
// stays on this thread: its jobs go through a queue the fuzzer drains.
//
// Input: one byte each of body format, events per request, kilobytes per
// request and expiry age (hours, 0: none); then per folder a name length
// byte and the name (mapped onto digits, '.', 'a'-'f' and 'x'), then for each
// of the six files a length byte (255: no such file) and its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnAnalytics/Dispatcher/DataDispatcher.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "fuzz/Support/FuzzTempFiles.h"
#include "fuzz/Support/SilentConsole.h"
#include "tests/Modules/QuarnAnalytics/DispatchTestSupport.h"

namespace
{
using namespace QuarnEngine::Analytics;

constexpr uint8_t kNoFile = 255;
constexpr size_t kMaxFolders = 8;
constexpr int kMaxJobs = 256;
const char kNameAlphabet[] = "0123456789.abcdefx";
const char* const kFileNames[] = {"s", "g", "p", "e", "c", "d"};

uint64_t FixedWallMs()
{
    return 1700000000000ull;
}

class QueuedScheduler : public CloudJobScheduler
{
public:
    bool Schedule(JobFunc function, void* userData) override
    {
        jobs.emplace_back(function, userData);
        return true;
    }
    void Drain()
    {
        for (int run = 0; run < kMaxJobs && !jobs.empty(); ++run)
        {
            const auto job = jobs.front();
            jobs.erase(jobs.begin());
            job.first(job.second);
        }
    }
    std::vector<std::pair<JobFunc, void*>> jobs;
};

struct Reader
{
    const uint8_t* at;
    const uint8_t* end;
    bool Empty() const { return at >= end; }
    uint8_t Byte() { return at < end ? *at++ : 0; }
    size_t Take(size_t wanted)
    {
        const size_t size = std::min(wanted, static_cast<size_t>(end - at));
        at += size;
        return size;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string sRoot = [] {
        RuntimeInitialize();
        SilenceConsole();
        GetQuarnWebRequestManager().Initialize();
        SetRestWebRequestFactoryForTests(&RefusingWebRequest);
        SetAnalyticsClockSourcesForTests(&FixedWallMs, &FixedWallMs);
        return MakeFuzzTempFolder("quarn-fuzz-dispatch");
    }();
    if (sRoot.empty() || size < 4)
        return 0;
    const std::string archive = sRoot + "/archive";
    DeleteFileOrDirectory(archive.c_str(), true);
    CreateDirectoryAtPath(archive.c_str(), false);

    Reader input{data, data + size};
    DispatchConfig config;
    config.format1URL = "http://collect.invalid/v1";
    config.otherFormatsURL = "http://collect.invalid/v2";
    config.defaultBodyFormat = input.Byte() % 4;
    config.eventsPerRequest = input.Byte();
    config.kilobytesPerRequest = input.Byte() % 16;
    config.expiryAgeSeconds = input.Byte() * 3600u;

    for (size_t folder = 0; folder < kMaxFolders && !input.Empty(); ++folder)
    {
        std::string name;
        const size_t length = 1 + input.Byte() % 24;
        for (size_t i = 0; i < length && !input.Empty(); ++i)
            name += kNameAlphabet[input.Byte() % (sizeof(kNameAlphabet) - 1)];
        if (name.empty() || name == "." || name == "..")
            name = "0" + name;
        const std::string path = archive + "/" + name;
        CreateDirectoryAtPath(path.c_str(), false);
        for (const char* file : kFileNames)
        {
            const uint8_t fileLength = input.Byte();
            if (fileLength == kNoFile)
                continue;
            const uint8_t* const bytes = input.at;
            WriteFuzzFile(path + "/" + file, bytes, input.Take(fileLength));
        }
    }
    // The last folder takes the rest of the input as more events.
    if (!input.Empty())
    {
        dynamic_array<core::string> names = ListArchive(core::string(archive.c_str()));
        if (!names.empty())
            WriteFuzzFile(archive + "/" + names.back().c_str() + "/e", input.at, static_cast<size_t>(input.end - input.at));
    }

    QueuedScheduler scheduler;
    char buffer[2048];
    {
        DataDispatcher dispatcher;
        dispatcher.Initialize(core::string(archive.c_str()), buffer, sizeof(buffer), &scheduler);
        dispatcher.Start(&config, WebRequestRestHeaderMap());
        scheduler.Drain();
        const DataDispatcher::Statistics& stats = dispatcher.GetStatistics();
        if (stats.foundPastContainers > kMaxFolders)
            __builtin_trap();
    }
    return 0;
}
