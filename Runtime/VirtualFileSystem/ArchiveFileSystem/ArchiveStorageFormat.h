#pragma once
// The archive file layout: the current form ("QuarnFS", or "QuarnWeb" with
// version 6) and the legacy web, raw and archive forms. Reading the header,
// the blocks info and the directory is the open step of the archive reader.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class FileAccessor;

enum ArchiveFlags : uint32_t
{
    kArchiveFlagCompressionMask = 0x3F,
    kArchiveFlagDirectoryInBlocksInfo = 0x40,
    kArchiveFlagBlocksInfoAtEnd = 0x80,
    kArchiveFlagWebSignature = 0x100,
};

enum StorageBlockFlags : uint16_t
{
    kBlockFlagCompressionMask = 0x3F,
    kBlockFlagStreamed = 0x40,
};

enum ArchiveNodeFlags : uint32_t
{
    kNodeFlagDirectory = 0x1,
    kNodeFlagSerializedFile = 0x4,
};

// Results of the open step.
enum ArchiveReadResult : int32_t
{
    kArchiveReadOk = 0,
    kArchiveReadUnreadable = 1,   // a read came back short or a seek failed
    kArchiveReadNotAnArchive = -1, // unknown, unsupported or malformed
};

struct ArchiveStorageHeader
{
    core::string signature{"QuarnFS", kMemFile};
    uint32_t version = 6;
    core::string versionText{kMemFile};
    core::string engineVersionText{kMemFile};
    uint64_t totalSize = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
};

struct StorageBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct ArchiveNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    core::string path;
};

template <>
struct IsTriviallyRelocatable<ArchiveNode> : std::true_type
{
};

struct ArchiveStorageLayout
{
    ArchiveStorageHeader header;
    uint8_t dataHash[16] = {};
    dynamic_array<StorageBlock> blocks{kMemFile};
    dynamic_array<ArchiveNode> nodes{kMemFile};
    uint64_t dataOffset = 0;     // file position of the first block
    uint64_t dataEnd = 0;        // file position where the archive ends: its declared end, else the file's
    bool skipLzmaLength = false; // legacy web: 8 length bytes follow the LZMA properties
    bool directoryRead = false;  // false while a legacy web directory lies in the data
};

// Limits of robust reading.
inline constexpr uint64_t kMaxArchiveStringLength = 256;
inline constexpr uint64_t kMaxBlocksInfoSize = 16u << 20;
inline constexpr uint64_t kMaxWholeBlockSize = 64u << 20;
inline constexpr uint64_t kMaxArchiveVersion = 6;

// Reads the archive that starts at archiveStart of an open file. Every size,
// position and count is checked against the file and, in the current form,
// against the archive's declared total size; on a non-zero result the layout
// is left partly filled and must not be used.
int32_t ReadArchiveStorageLayout(FileAccessor& file, uint64_t archiveStart, ArchiveStorageLayout& layout);

// Reads a legacy directory (count, then path, offset u32, size u32 per node)
// from the start of an uncompressed stream of streamSize bytes; the node
// ranges must lie inside it.
int32_t ReadLegacyDirectory(FileAccessor& file, uint64_t streamSize, dynamic_array<ArchiveNode>& nodes);
