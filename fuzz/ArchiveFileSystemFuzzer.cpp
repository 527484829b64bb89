// Mounting an archive held in a memory file, then listing, opening, seeking
// and reading its nodes through the archive file system. Reads stay inside
// the first MiB of each node, so the decoding work of one input is bounded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kArchivePath = "mem:/fuzz/data.quarn3d";
constexpr uint64_t kReadWindow = 1 << 20;
constexpr uint64_t kPiece = 4096;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The mem: path used for each input resolves through this handler, so it is mounted here,
    // which libFuzzer runs once before the first input.
    CreateFileSystem();
    GetFileSystem()->MountHandler(GetFileSystem()->GetMemory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        // The inner scope destroys this writing accessor before Mount opens the same path for
        // reading.
        FileAccessor out;
        if (!out.Open(kArchivePath, kFileWrite))
            return 0;
        uint64_t written = 0;
        out.Write(size, data, &written);
    }
    ArchiveFileSystem fs(kMemFile, "/fuzz/Data");
    if (!fs.Mount(kArchivePath))
        return 0;

    FileEntryData root;
    root.SetPathAndBind("", &fs);
    FileEntryInfoList listed(kMemFile);
    fs.Enumerate(root, listed, true, nullptr, 0);
    std::vector<uint8_t> buffer(kPiece);
    // At most 64 entries are tried, so a huge directory cannot stretch one input; entries that do
    // not open are skipped.
    for (uint64_t i = 0; i < listed.size() && i < 64; ++i)
    {
        FileEntryData entry;
        entry.SetPathAndBind(listed[i].path, &fs);
        FileAccessor file;
        if (!file.Open(entry, kFileRead))
            continue;
        const uint64_t nodeSize = file.Size();
        const uint64_t window = std::min(nodeSize, kReadWindow);
        // Steps of 16 pieces (65536 bytes) sample the window: a full 1 MiB takes 16 reads of 4 KiB
        // each.
        for (uint64_t at = 0; at < window; at += kPiece * 16)
        {
            uint64_t got = 0;
            file.ReadAt(at, kPiece, buffer.data(), &got);
            if (got > kPiece)
                __builtin_trap();
        }
        uint64_t got = 0;
        // A read starting past the end must both fail and report zero bytes.
        if (file.ReadAt(nodeSize + 1, 1, buffer.data(), &got) || got != 0)
            __builtin_trap();
        if (!file.Seek(0, kSeekEnd) || file.Position() != nodeSize)
            __builtin_trap();
        core::string physical;
        uint64_t offset = 0;
        uint64_t length = 0;
        // Testing offset first keeps size - offset from wrapping, and no sum can overflow. With
        // size 100 and offset 90, a length of 20 exceeds the 10 bytes left and traps.
        if (fs.GetPhysicalLocation(entry, physical, &offset, &length) && (offset > size || length > size - offset))
            __builtin_trap();
    }
    return 0;
}
