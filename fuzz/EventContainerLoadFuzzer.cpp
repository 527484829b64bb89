// Arbitrary bytes as the files of an archived event container ("e", "s",
// "g", "p") read with an arbitrary block size: lines cut anywhere, missing
// or empty files, odd flags and positions must load or fail, never crash or
// read past a block; a loaded container saves and loads again to the same
// events.
//
// Input: two bytes of block size (1..2048), then one length byte each for
// "s", "g" and "p" (255: no such file), their bytes, and the rest is "e".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>
#include <unistd.h>
#include "Modules/QuarnAnalytics/Dispatcher/EventContainer.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "fuzz/Support/FuzzTempFiles.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
constexpr uint8_t kNoFile = 255;
const char kFolder[] = "7.00000000";

void PutFile(const std::string& folder, const char* name, const uint8_t* data, size_t size, bool present)
{
    const std::string path = folder + "/" + name;
    if (present)
        WriteFuzzFile(path, data, size);
    else
        unlink(path.c_str());
}
bool HasLineFeed(const core::string& text)
{
    return memchr(text.c_str(), '\n', text.size()) != nullptr;
}

// Whether every event without flags has a bare text that stands for itself.
bool EveryEventRoundTrips(const EventContainer& container)
{
    for (uint64_t i = 0; i < container.GetEventCount(); ++i)
    {
        const core::string& text = container.GetEvents()[i];
        if (container.GetEventFlags()[i] == 0 && (text.empty() || text[0] == '('))
            return false;
    }
    return true;
}

bool SameEvents(const EventContainer& a, const EventContainer& b)
{
    if (a.GetEventCount() != b.GetEventCount())
        return false;
    for (uint64_t i = 0; i < a.GetEventCount(); ++i)
    {
        if (a.GetEvents()[i] != b.GetEvents()[i] || a.GetEventFlags()[i] != b.GetEventFlags()[i])
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string sRoot = [] {
        RuntimeInitialize();
        SilenceConsole();
        return MakeFuzzTempFolder("quarn-fuzz-archive");
    }();
    if (sRoot.empty() || size < 5)
        return 0;
    const size_t blockSize = 1 + ((static_cast<size_t>(data[0]) << 8 | data[1]) % 2048);
    const uint8_t* cursor = data + 5;
    const uint8_t* const end = data + size;
    const std::string folder = sRoot + "/" + kFolder;
    DeleteFileOrDirectory(folder.c_str(), true);
    CreateDirectoryAtPath(folder.c_str(), false);
    const char* const names[3] = {"s", "g", "p"};
    for (int i = 0; i < 3; ++i)
    {
        const uint8_t length = data[2 + i];
        const size_t take = length == kNoFile ? 0 : std::min<size_t>(length, static_cast<size_t>(end - cursor));
        PutFile(folder, names[i], cursor, take, length != kNoFile);
        cursor += take;
    }
    PutFile(folder, "e", cursor, static_cast<size_t>(end - cursor), true);

    std::vector<char> block(blockSize);
    EventContainer container;
    container.SetRoot(core::string(sRoot.c_str()));
    if (!container.Load(core::string(kFolder), block.data(), block.size()))
        return 0;
    if (container.GetReadPosition() > container.GetEventCount() || container.GetEventFlags().size() != container.GetEventCount())
        __builtin_trap();
    // What was loaded saves whole and reads back to the same events. An
    // event without flags is written as its bare text, so an empty one (an
    // empty line, which a load skips) or one that begins with "(" (read as
    // flags or a header line) does not come back as it was; event texts are
    // JSON objects, so neither is ever queued.
    container.SetReadPosition(0);
    container.AddEvent(core::string("{}"), 1);
    if (!container.Save())
        return 0;
    EventContainer again;
    again.SetRoot(core::string(sRoot.c_str()));
    std::vector<char> wide(2048);
    if (!again.Load(container.GetFolderName(), wide.data(), wide.size()))
        __builtin_trap();
    // A header or key read from a damaged "s" or "g" may hold line feeds of
    // its own, which the "e" lines cannot carry.
    if (HasLineFeed(container.GetSessionHeaderInUse()) || HasLineFeed(container.GetGroupKeyInUse()) || !EveryEventRoundTrips(container))
        return 0;
    if (!SameEvents(again, container))
        __builtin_trap();
    return 0;
}
