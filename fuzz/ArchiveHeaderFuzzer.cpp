// Archive header, blocks info and directory parsing over a memory file.
#include <cstddef>
#include <cstdint>
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileEntryData entry = CreateMemoryFileEntry(kMemFile, kFileRead, data, size, false);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileRead))
        return 0;
    ArchiveStorageLayout layout;
    const int32_t result = ReadArchiveStorageLayout(accessor, 0, layout);
    if (result != kArchiveReadOk)
        return 0;
    // Every accepted node lies inside the stream the blocks describe.
    uint64_t streamSize = 0;
    for (const StorageBlock& block : layout.blocks)
        streamSize += block.uncompressedSize;
    for (const ArchiveNode& node : layout.nodes)
    {
        if (node.offset + node.size > streamSize)
            __builtin_trap();
    }
    // A legacy stream's directory is read from the data as it arrives.
    if (!layout.directoryRead && !layout.blocks.empty())
    {
        dynamic_array<ArchiveNode> nodes(kMemFile);
        ReadLegacyDirectory(accessor, layout.blocks[0].uncompressedSize, nodes);
    }
    return 0;
}
