// The archive's two paths for a closed container of 300 events: its first
// save ("s", "g", "c" and "e" in a new folder) against writing the same bytes
// to one new file with one write, and its load with the 2048-byte block
// buffer against reading the "e" file whole and cutting it at line feeds into
// strings. Same data, same run; each goal is half the baseline's throughput.
// Written files stay until the row ends, as archived containers do: deleting
// each right away would make the file system reuse its inodes at once.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "Modules/QuarnAnalytics/Dispatcher/EventContainer.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

namespace
{
constexpr int kEventCount = 300;
constexpr uint64_t kLoadBuffer = 2048;

const std::string& ArchiveRoot()
{
    static const std::string root = [] {
        // mkdtemp replaces the X characters in this array, so it must be writable and not a string
        // literal. If the call fails it returns null and the fixed path is used.
        char pattern[] = "/tmp/quarn-archive-bench-XXXXXX";
        std::string made = mkdtemp(pattern) ? pattern : "/tmp/quarn-archive-bench";
        // A function given to atexit cannot capture, so the path is kept in a static it can reach.
        // The string is constructed before the handler is registered, so the handler runs before
        // the string is destroyed.
        static const std::string removed = made;
        atexit([] { std::filesystem::remove_all(removed); });
        return made;
    }();
    return root;
}

core::string SessionHeader()
{
    return core::string(R"({"ts":1700000000000,"appid":"0123456789abcdef0123456789abcdef","userid":"fedcba9876543210fedcba9876543210",)"
                        R"("sessionid":"1234567890123","platform":"iPhonePlayer","platformid":8,"sdk_ver":"1.6.0","debug_device":false,)"
                        R"("deviceid":"00000000-1111-2222-3333-444444444444","build_guid":"abcdef0123456789abcdef0123456789"})");
}

// Expects a newly made container, as nothing is cleared here. The content depends only on the
// index, so the save, the load and their baselines all work on the same bytes.
void Fill(EventContainer& container)
{
    container.SetRoot(core::string(ArchiveRoot().c_str()));
    container.SetSessionHeader(SessionHeader());
    container.SetGroupKey(core::string("custom"));
    char text[256];
    for (int i = 0; i < kEventCount; ++i)
    {
        // snprintf returns the length the full text needs, which is the stored length only while
        // the text fits. It does: the event at i = 299, with score 9269 and coins 2093, takes 123
        // of the 256 characters.
        const int length = snprintf(text, sizeof(text),
                                    R"({"type":"analytics.custom.v1","msg":{"ts":%d,"name":"level_%d","params":{"score":%d,"time":%d.25,"coins":%d}}})",
                                    1700000000 + i, i % 17, i * 31, i, i * 7);
        // Every fifth event, 60 of the 300, is added with 2 as its last argument and the others
        // with 0.
        container.AddEvent(text, static_cast<uint64_t>(length), i % 5 == 0 ? 2 : 0);
    }
}

// The bytes a first save writes, in the order it writes them.
uint64_t SavedBytes(const EventContainer& container)
{
    // The 6 is the length of the group key "custom" and has to follow Fill if that key changes.
    // The count "300" adds 3 more. The event lines are built in full just to measure them, so this
    // belongs outside timed code.
    return SessionHeader().size() + 6 + std::to_string(kEventCount).size() + container.BuildEventLines().size();
}

void BM_ArchiveBaselineOneWriteToOneNewFile(benchmark::State& state)
{
    EventContainer container;
    Fill(container);
    // The bytes are joined once, before the loop, so the row times only the opening, the single
    // write and the closing.
    std::string bytes(SessionHeader().c_str());
    bytes += "custom";
    bytes += std::to_string(kEventCount);
    bytes += container.BuildEventLines().c_str();
    const std::string folder = ArchiveRoot() + "/one-files";
    std::filesystem::create_directories(folder);
    uint64_t index = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The index goes up with each iteration, so each open creates a new file and none
        // overwrites an earlier one. Building the name is not timed.
        const std::string path = folder + "/" + std::to_string(index++);
        state.ResumeTiming();
        FileAccessor file;
        if (!file.Open(path.c_str(), kFileWrite))
        {
            state.SkipWithError("the file does not open");
            return;
        }
        uint64_t written = 0;
        file.Write(bytes.size(), bytes.data(), &written);
        file.Close();
    }
    std::filesystem::remove_all(folder);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ArchiveBaselineOneWriteToOneNewFile)->Unit(benchmark::kMicrosecond);

// Each iteration saves a new container, because only a container that was not saved before takes
// the first-save path. Building it and counting its bytes happen with the clock stopped.
void BM_ArchiveFirstSaveOfAClosed300EventContainer(benchmark::State& state)
{
    uint64_t bytes = 0;
    dynamic_array<core::string> folders(kMemTempAlloc);
    for (auto _ : state)
    {
        state.PauseTiming();
        EventContainer container;
        Fill(container);
        bytes = SavedBytes(container);
        state.ResumeTiming();
        if (!container.Save())
        {
            state.SkipWithError("the save failed");
            return;
        }
        state.PauseTiming();
        // The folder name is remembered so that the deletion can wait until the loop is over. If a
        // save fails and the row returns early, the folders stay until the exit handler removes
        // the whole root.
        folders.push_back(container.GetFolderName());
        state.ResumeTiming();
    }
    for (const core::string& folder : folders)
        DeleteContainerFolder(core::string(ArchiveRoot().c_str()), folder);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_ArchiveFirstSaveOfAClosed300EventContainer)->Unit(benchmark::kMicrosecond);

// One saved container for both load rows.
const core::string& SavedFolder()
{
    // The container is filled and saved on the first call only. Both load rows make that call
    // before their loops, so the save is never part of a load time.
    static const core::string folder = [] {
        EventContainer container;
        Fill(container);
        container.Save();
        return container.GetFolderName();
    }();
    return folder;
}

void BM_ArchiveBaselineReadWholeAndCutAtLineFeeds(benchmark::State& state)
{
    const std::string path = ArchiveRoot() + "/" + SavedFolder().c_str() + "/e";
    uint64_t size = 0;
    for (auto _ : state)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), kFileRead))
        {
            state.SkipWithError("the file does not open");
            return;
        }
        size = file.Size();
        // The buffer for the whole file is allocated anew in each iteration, so its cost counts
        // towards the baseline.
        core::string text(kMemTempAlloc);
        text.resize(size);
        uint64_t read = 0;
        file.Read(size, text.data(), &read);
        file.Close();
        dynamic_array<core::string> lines(kMemCloudService);
        const char* cursor = text.c_str();
        // The end comes from the bytes actually read, so a short read does not send the search
        // into the unread part of the buffer.
        const char* const end = cursor + read;
        // For "a\nb\n" the feeds at 1 and 3 give "a" and "b". The cursor is then 4, equal to the
        // end, and memchr over zero bytes returns null, which ends the loop. Text after the last
        // feed would not become a line.
        while (const char* feed = static_cast<const char*>(memchr(cursor, '\n', size_t(end - cursor))))
        {
            lines.push_back(core::string(cursor, uint64_t(feed - cursor), kMemCloudService));
            cursor = feed + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}
BENCHMARK(BM_ArchiveBaselineReadWholeAndCutAtLineFeeds)->Unit(benchmark::kMicrosecond);

void BM_ArchiveLoadWithThe2048ByteBuffer(benchmark::State& state)
{
    const core::string& folder = SavedFolder();
    const uint64_t size = GetFileLength((ArchiveRoot() + "/" + folder.c_str() + "/e").c_str());
    // One static block serves all iterations, so the load is not charged for allocating it.
    alignas(16) static char buffer[kLoadBuffer];
    for (auto _ : state)
    {
        EventContainer container;
        container.SetRoot(core::string(ArchiveRoot().c_str()));
        // The event count is checked too, so a load that returns early with fewer events cannot
        // pass as a fast one.
        if (!container.Load(folder, buffer, kLoadBuffer) || container.GetEventCount() != kEventCount)
        {
            state.SkipWithError("the load failed");
            return;
        }
        benchmark::DoNotOptimize(container.GetEvents().data());
    }
    // Only the size of "e" is counted, as in the baseline, so the two throughputs can be compared
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}
BENCHMARK(BM_ArchiveLoadWithThe2048ByteBuffer)->Unit(benchmark::kMicrosecond);
} // namespace
