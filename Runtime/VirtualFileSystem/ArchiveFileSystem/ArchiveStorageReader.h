#pragma once
// One open archive: its header, blocks and directory, and reads of any byte
// range of its uncompressed stream. Whole blocks decode straight into the
// caller's buffer; partial reads go through a small cache of decoded blocks
// shared by every thread that reads through the reader. Streamed blocks are
// decoded front to back in 64 KiB steps.
#include <atomic>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"

class IDecompressor;
class MemoryFile;
struct CachedBlock;

// Counters of how reads were served, for tests and benchmarks.
struct ArchiveReadStats
{
    std::atomic<uint64_t> wholeBlocksIntoDestination{0}; // decoded or read straight into the caller's buffer
    std::atomic<uint64_t> blocksDecodedIntoCache{0};
    std::atomic<uint64_t> streamedChunks{0};
    std::atomic<uint64_t> waitsForDecode{0}; // 10 ms sleeps while another thread filled a block
};

class ArchiveStorageReader
{
public:
    static constexpr uint32_t kStreamedChunkSize = 65536;
    static constexpr double kDecodeWaitSeconds = 0.01;

    // Reference count 1. Allocate with Create so that Release can free it.
    explicit ArchiveStorageReader(MemLabelId label);
    ~ArchiveStorageReader();
    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    static ArchiveStorageReader* Create(MemLabelId label);
    void Retain();
    // Destroys and frees the reader when the count reaches 0.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // kArchiveReadOk, kArchiveReadUnreadable or kArchiveReadNotAnArchive.
    // The archive file stays open (count 1) on success.
    int32_t Open(const FileEntryData& entry, uint64_t archiveStart, bool closeFileWhenUnused, bool logErrors);
    // Counted opening of the archive file; a failed open leaves the count as it was.
    bool OpenFile(bool logErrors);
    // The last release closes the file and frees the cached blocks.
    void ReleaseFile();

    // Reads from the uncompressed stream. False when position lies at or
    // past its end or a block cannot be read or decoded; true with fewer
    // bytes when a block came back short. A block that cannot give its bytes
    // is reported once (archive path and block index), however often it is read.
    bool Read(uint64_t position, uint64_t size, void* dst, uint64_t* bytesRead);
    // The real file and range that hold a node stored without compression.
    bool GetPhysicalLocation(const ArchiveNode& node, core::string* path, uint64_t* offset, uint64_t* size);

    // Legacy web archives keep their directory inside the data: reads the
    // stream front until it is known. True when the directory is read.
    bool EnsureDirectory();

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const dynamic_array<StorageBlock>& GetBlocks() const { return m_Blocks; }
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryRead() const { return m_DirectoryRead.load(); }
    uint64_t GetStreamSize() const { return m_BlockUncompressedOffsets.empty() ? 0 : m_BlockUncompressedOffsets.back(); }
    const char* GetPath() const { return m_FileEntry.Path(); }

    void SetPrefix(const core::string& prefix) { m_Prefix = prefix; }
    const core::string& GetPrefix() const { return m_Prefix; }
    void SetFolder(const core::string& folder) { m_Folder = folder; }
    const core::string& GetFolder() const { return m_Folder; }

    int32_t GetOpenCount();
    uint64_t GetCachedBlockCount();
    ArchiveReadStats& GetStats() { return m_Stats; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

private:
    bool FindBlock(uint64_t position, uint64_t* index) const;
    bool IsStreamed(uint64_t index) const;
    int32_t BlockType(uint64_t index) const;
    IDecompressor* GetDecompressor(int32_t type);

    bool ReadRaw(uint64_t position, uint64_t size, void* dst, uint64_t* bytesRead);
    bool ReadWholeBlock(uint64_t index, void* dst, uint64_t* bytesRead);
    bool ReadFromBlock(uint64_t index, uint64_t offset, uint64_t size, void* dst, uint64_t* bytesRead);
    // A cached block holding offset of block index, filled when needed; null
    // with *result set when it cannot be had.
    CachedBlock* LockBlock(uint64_t index, uint64_t offset, int32_t* result);
    void ReleaseBlock(CachedBlock* block, bool streamed);
    void ResetBlock(CachedBlock& block, int32_t index);
    void FreeBlock(CachedBlock* block);
    int32_t DecodeWholeBlock(CachedBlock& block);
    int32_t DecodeStreamedChunk(CachedBlock& block, uint64_t maxBytes);
    // Logs the first failure of a block; later ones of the same block are quiet.
    void ReportBlockFailure(uint64_t index, int32_t result);
    void CollectDirectory(uint64_t position, const uint8_t* bytes, uint64_t size);
    bool TryReadDirectory(const uint8_t* bytes, uint64_t size);
    void FreeCachedBlocks(bool all);

    MemLabelId m_MemLabel;
    std::atomic<int32_t> m_RefCount;
    ArchiveStorageHeader m_Header;
    uint8_t m_DataHash[16];
    dynamic_array<StorageBlock> m_Blocks;
    dynamic_array<ArchiveNode> m_Nodes;
    dynamic_array<uint64_t> m_BlockUncompressedOffsets;
    dynamic_array<uint64_t> m_BlockCompressedOffsets;
    MemoryFile* m_DirectoryBuffer;
    std::atomic<bool> m_DirectoryRead;
    bool m_DirectoryAbandoned; // the collected prefix grew past any plausible directory
    FileEntryData m_FileEntry;
    FileAccessor m_ArchiveFile;
    bool m_CloseFileWhenUnused;
    bool m_SkipLzmaLength;
    uint64_t m_DataOffset;
    uint64_t m_DataEnd; // no byte at or past this file position belongs to the archive
    dynamic_array<uint32_t> m_ReportedBlocks; // one bit per block, set once its failure is logged
    int32_t m_OpenCount;
    Mutex m_FileMutex;
    core::string m_Prefix;
    core::string m_Folder;
    dynamic_array<CachedBlock*> m_CachedBlocks;
    Mutex m_CacheMutex;
    int32_t m_UseCounter;
    std::atomic<IDecompressor*> m_Decompressors[5] = {};
    ArchiveReadStats m_Stats;
};
