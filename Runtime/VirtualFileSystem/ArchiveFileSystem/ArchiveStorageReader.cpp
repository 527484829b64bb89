/*
 * Serves byte-range reads from the uncompressed stream of an archive whose data is stored as
 * separately compressed blocks. Open parses the layout into block and node tables and builds
 * running offsets; Read finds the first block by binary search and walks on, sending whole blocks
 * straight into the destination and partial ones through a shared cache of decoded blocks. Both
 * paths fetch stored bytes with ReadRaw, the one place where block data leaves the archive file.
 * m_FileMutex covers the file and its open count, m_CacheMutex the block cache and the directory
 * collection; where both are held, m_FileMutex is taken first. If a legacy directory lies inside
 * the data, bytes that pass through Read are also gathered until it can be parsed.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader";
constexpr uint32_t kDirectoryBufferBlockSize = 8192;
// A legacy directory never needs more of the stream than this to be known.
constexpr uint64_t kMaxDirectoryPrefix = kMaxBlocksInfoSize;
// Together these make up the 13-byte header of the classic LZMA file form: the properties at 0 to
// 4, the length at 5 to 12, the compressed data from 13 on.
constexpr uint64_t kLzmaPropertiesSize = 5;
constexpr uint64_t kLzmaLengthSize = 8;

// Decoding results.
constexpr int32_t kDecodeOk = 0;
// The sign carries meaning: callers return result >= 0, so short data is a successful read with
// fewer bytes, while the negative results make the read fail.
constexpr int32_t kDecodeShort = 1;
constexpr int32_t kDecodeError = -1;
constexpr int32_t kDecodeReadError = -2;
// Not a decoder result: a stored block whose two sizes differ.
constexpr int32_t kStoredSizesDiffer = -3;

const char* BlockFailureReason(int32_t result)
{
    switch (result)
    {
    case kDecodeShort:
        return "its data ends before the block does";
    case kDecodeReadError:
        return "the archive file could not be read";
    case kStoredSizesDiffer:
        return "it is stored, but its stored and uncompressed sizes differ";
    default:
        return "its compressed data does not decode to the block's size";
    }
}

// The format must hold exactly one %s, for the path; snprintf cuts a longer message instead of
// overrunning the buffer.
void LogStorageError(const char* format, const char* path, int line)
{
    char message[64 + kMaxFilePathSize];
    snprintf(message, sizeof(message), format, path);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}

// Sets the flag from 0 to 1 in one atomic step. Of several threads that try at once one gets true,
// and it must store 0 when done.
bool TakeFlag(std::atomic<int32_t>& flag)
{
    int32_t expected = 0;
    return flag.compare_exchange_strong(expected, 1);
}
}

// A decoded block, or for a streamed block the current window of it.
struct CachedBlock
{
    explicit CachedBlock(MemLabelId label) : data(label), input(label) {}

    // -1 means the block holds nothing usable. For blocks in the cache it changes under
    // m_CacheMutex, because LockBlock searches by it.
    int32_t blockIndex = -1;
    uint32_t dataStart = 0; // position in the block's bytes of data[0]
    dynamic_array<uint8_t> data;
    // Readers holding or waiting for the block. It may be reused for other data only while both
    // this and busy are zero.
    std::atomic<int32_t> users{0};
    std::atomic<int32_t> busy{0}; // taken by the filler and by a streamed block's one reader
    // Value of m_UseCounter at the last use; the smallest one among the idle blocks is reused
    // first.
    int32_t lastUse = 0;
    // Set only while the block is streamed and compressed. Nothing frees it on destruction, so
    // ResetBlock or FreeBlock has to run first.
    void* streamState = nullptr;
    int32_t streamType = 0; // decoder type that owns streamState
    // Compressed bytes: the whole block for DecodeWholeBlock, or the latest piece for a streamed
    // block, consumed up to inputPos.
    dynamic_array<uint8_t> input;
    uint32_t inputPos = 0;
    // Count of the block's compressed bytes fetched so far, which is also the offset of the next
    // fetch within the block.
    uint32_t compressedRead = 0;
};

// The reference count starts at one: the creator owns that reference and gives it up with Release.
ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : m_MemLabel(label), m_RefCount(1), m_DataHash(), m_Blocks(label), m_Nodes(label), m_BlockUncompressedOffsets(kMemDynamicArray),
      m_BlockCompressedOffsets(kMemDynamicArray), m_DirectoryBuffer(nullptr), m_DirectoryRead(false), m_DirectoryAbandoned(false),
      m_CloseFileWhenUnused(true), m_SkipLzmaLength(false), m_DataOffset(0), m_DataEnd(0), m_ReportedBlocks(label), m_OpenCount(0),
      m_Prefix(label), m_Folder(label), m_CachedBlocks(label), m_UseCounter(0)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    DeleteFileSystemObject(m_DirectoryBuffer, m_MemLabel);
    // Cached blocks go before the decompressors, since releasing a stream state needs the
    // decompressor that made it. Passing true ignores readers, so none may be left by now.
    FreeCachedBlocks(true);
    for (std::atomic<IDecompressor*>& decompressor : m_Decompressors)
        DestroyDecompressor(decompressor.exchange(nullptr), m_MemLabel);
    m_ArchiveFile.Close();
}

ArchiveStorageReader* ArchiveStorageReader::Create(MemLabelId label)
{
    return NewFileSystemObject<ArchiveStorageReader>(label, kSourceFile, __LINE__, label);
}

void ArchiveStorageReader::Retain() { m_RefCount.fetch_add(1); }

void ArchiveStorageReader::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1) != 1)
        return;
    // Copied out first, because the member is gone once the object is being destroyed.
    const MemLabelId label = m_MemLabel;
    ArchiveStorageReader* self = this;
    DeleteFileSystemObject(self, label);
}

// Fills the block and node tables without a lock, so it must finish before other threads read. On
// success the file stays open and counted once, and the caller balances that with ReleaseFile; on
// failure the count is given back here.
int32_t ArchiveStorageReader::Open(const FileEntryData& entry, uint64_t archiveStart, bool closeFileWhenUnused, bool logErrors)
{
    m_FileEntry = entry;
    m_CloseFileWhenUnused = closeFileWhenUnused;
    if (!OpenFile(logErrors))
        return kArchiveReadNotAnArchive;

    ArchiveStorageLayout layout;
    int32_t result = kArchiveReadUnreadable;
    {
        Mutex::AutoLock lock(m_FileMutex);
        result = ReadArchiveStorageLayout(m_ArchiveFile, archiveStart, layout);
    }
    if (result != kArchiveReadOk)
    {
        if (result == kArchiveReadNotAnArchive && logErrors)
            LogStorageError("Unable to read header from archive file: %s", m_FileEntry.Path(), __LINE__);
        ReleaseFile();
        return result;
    }

    // The tables are taken over only after the whole layout was read well, so a failed open never
    // leaves them half filled.
    m_Header = layout.header;
    memcpy(m_DataHash, layout.dataHash, sizeof(m_DataHash));
    m_Blocks.swap(layout.blocks);
    m_Nodes.swap(layout.nodes);
    m_DataOffset = layout.dataOffset;
    m_DataEnd = layout.dataEnd;
    // One bit per block, rounded up to whole 32-bit words: 33 blocks need (33 + 31) / 32 = 2
    // words.
    m_ReportedBlocks.resize_zeroed((m_Blocks.size() + 31) / 32);
    m_SkipLzmaLength = layout.skipLzmaLength;
    m_DirectoryRead = layout.directoryRead;

    // One entry more than there are blocks, so entry i + 1 is the end of block i and the last
    // entry the total. Uncompressed sizes 100 and 50 give 0, 100, 150.
    m_BlockUncompressedOffsets.resize(m_Blocks.size() + 1);
    m_BlockCompressedOffsets.resize(m_Blocks.size() + 1);
    m_BlockUncompressedOffsets[0] = 0;
    m_BlockCompressedOffsets[0] = 0;
    for (uint64_t i = 0; i < m_Blocks.size(); ++i)
    {
        m_BlockUncompressedOffsets[i + 1] = m_BlockUncompressedOffsets[i] + m_Blocks[i].uncompressedSize;
        m_BlockCompressedOffsets[i + 1] = m_BlockCompressedOffsets[i] + m_Blocks[i].compressedSize;
    }
    return kArchiveReadOk;
}

bool ArchiveStorageReader::OpenFile(bool logErrors)
{
    Mutex::AutoLock lock(m_FileMutex);
    // The count rises before the file is opened and falls again on failure, all under one lock, so
    // no other thread sees a count without an open file.
    if (m_OpenCount++ > 0)
        return true;
    if (m_ArchiveFile.Open(m_FileEntry, kFileRead))
        return true;
    // The file is not open, so nobody may count on it.
    m_ArchiveFile.Close();
    --m_OpenCount;
    if (logErrors)
        LogStorageError("Unable to open archive file: %s", m_FileEntry.Path(), __LINE__);
    return false;
}

// Counterpart of OpenFile. Without m_CloseFileWhenUnused the count is never lowered and the file
// stays open until the destructor closes it; surplus calls at a count of zero do nothing.
void ArchiveStorageReader::ReleaseFile()
{
    if (!m_CloseFileWhenUnused)
        return;
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount <= 0)
        return;
    if (--m_OpenCount > 0)
        return;
    m_ArchiveFile.Close();
    // Takes m_CacheMutex while m_FileMutex is held. Code holding m_CacheMutex must therefore never
    // call ReadRaw, which locks m_FileMutex, or two threads could deadlock.
    FreeCachedBlocks(false);
}

int32_t ArchiveStorageReader::GetOpenCount()
{
    Mutex::AutoLock lock(m_FileMutex);
    return m_OpenCount;
}

uint64_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_CachedBlocks.size();
}

void ArchiveStorageReader::FreeBlock(CachedBlock* block)
{
    if (block->streamState)
    {
        if (IDecompressor* decompressor = GetDecompressor(block->streamType))
            decompressor->ReleaseStreamState(block->streamState);
        block->streamState = nullptr;
    }
    DeleteFileSystemObject(block, m_MemLabel);
}

// Blocks still held by a reader (a read without an open node file) are kept
// unless everything goes.
void ArchiveStorageReader::FreeCachedBlocks(bool all)
{
    Mutex::AutoLock lock(m_CacheMutex);
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_CachedBlocks.size(); ++i)
    {
        CachedBlock* block = m_CachedBlocks[i];
        if (!all && (block->users.load() != 0 || block->busy.load() != 0))
        {
            // Kept blocks move to the front in place; kept never passes i, so no entry is
            // overwritten before it was looked at.
            m_CachedBlocks[kept++] = block;
            continue;
        }
        FreeBlock(block);
    }
    m_CachedBlocks.resize(kept);
    if (kept == 0)
        m_CachedBlocks.clear_dealloc();
}

// Finds the block that holds a position of the uncompressed stream, and fails for the stream's end
// and beyond. Empty blocks are stepped over: sizes 100, 0 and 50 give offsets 0, 100, 100, 150, so
// for position 100 the first larger entry is number 3 and the result is block 2.
bool ArchiveStorageReader::FindBlock(uint64_t position, uint64_t* index) const
{
    if (m_Blocks.empty())
        return false;
    const uint64_t* begin = m_BlockUncompressedOffsets.begin();
    const uint64_t* end = m_BlockUncompressedOffsets.end();
    const uint64_t* above = std::upper_bound(begin, end, position);
    if (above == begin || above == end)
        return false;
    *index = static_cast<uint64_t>(above - begin) - 1;
    return true;
}

bool ArchiveStorageReader::IsStreamed(uint64_t index) const { return (m_Blocks[index].flags & kBlockFlagStreamed) != 0; }

int32_t ArchiveStorageReader::BlockType(uint64_t index) const { return m_Blocks[index].flags & kBlockFlagCompressionMask; }

IDecompressor* ArchiveStorageReader::GetDecompressor(int32_t type)
{
    if (type <= kCompressionNone || type >= kCompressionTypeCount)
        return nullptr;
    // Created once and never replaced: readers need no lock once it is there.
    if (IDecompressor* existing = m_Decompressors[type].load(std::memory_order_acquire))
        return existing;
    Mutex::AutoLock lock(m_CacheMutex);
    // Looked up again under the lock, since another thread may have created it after the first
    // look. The release store pairs with the acquire load above, so whoever sees the pointer also
    // sees the finished object.
    IDecompressor* decompressor = m_Decompressors[type].load(std::memory_order_relaxed);
    if (!decompressor)
    {
        decompressor = CreateDecompressor(type, m_MemLabel);
        m_Decompressors[type].store(decompressor, std::memory_order_release);
    }
    return decompressor;
}

// Returns false when the position lies outside the stream or a block cannot be read or decoded;
// bytesRead is then 0 even if earlier blocks already wrote to dst. Data that merely ends early
// gives true with a smaller count, and so does a size of zero at a valid position.
bool ArchiveStorageReader::Read(uint64_t position, uint64_t size, void* dst, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    uint64_t index = 0;
    if (!FindBlock(position, &index))
        return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t total = 0;
    for (; total < size && index < m_Blocks.size(); ++index)
    {
        const uint64_t blockStart = m_BlockUncompressedOffsets[index];
        const uint64_t blockSize = m_Blocks[index].uncompressedSize;
        // Only the first block can start in its middle. With blocks of 100 and 50 bytes, reading
        // 60 bytes at 90 takes 10 from offset 90 of the first, then the whole second block, which
        // bypasses the cache.
        const uint64_t offset = total == 0 ? position - blockStart : 0;
        const uint64_t n = std::min(size - total, blockSize - offset);
        uint64_t got = 0;
        const bool ok = (offset == 0 && n == blockSize) ? ReadWholeBlock(index, out + total, &got) : ReadFromBlock(index, offset, n, out + total, &got);
        if (!ok)
            return false;
        total += got;
        // Stops at a short block, because bytes of the next one would land at the wrong place in
        // dst.
        if (got < n)
            break;
    }
    if (total > 0 && !m_DirectoryRead)
        CollectDirectory(position, out, total);
    if (bytesRead)
        *bytesRead = total;
    return true;
}

// Reads stored bytes at a position counted from the first block's start. Reaching the archive's
// end is not an error: the result is true with a smaller count. The lock is held for the whole
// loop, so the pieces of one request are not interleaved with other reads.
bool ArchiveStorageReader::ReadRaw(uint64_t position, uint64_t size, void* dst, uint64_t* bytesRead)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t done = 0;
    bool ok = true;
    Mutex::AutoLock lock(m_FileMutex);
    while (done < size)
    {
        // A legacy web block keeps an 8-byte length after the LZMA
        // properties that the decoder must never see.
        uint64_t at = position + done;
        // With the length field skipped, a request for 10 bytes at 3 runs in two passes: 2 bytes
        // at 3, cut at the end of the properties, then 8 bytes at 5 + 8 = 13.
        uint64_t want = size - done;
        if (m_SkipLzmaLength)
        {
            if (at < kLzmaPropertiesSize)
                want = std::min(want, kLzmaPropertiesSize - at);
            else
                at += kLzmaLengthSize;
        }
        // Nothing past the archive's end, even where the file goes on.
        const uint64_t from = m_DataOffset + at;
        if (from >= m_DataEnd)
            break;
        want = std::min(want, m_DataEnd - from);
        uint64_t got = 0;
        if (!m_ArchiveFile.ReadAt(from, want, out + done, &got))
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    if (bytesRead)
        *bytesRead = done;
    return ok;
}

// Fills dst with a complete block and leaves the cache alone. dst must have room for the block's
// full uncompressed size.
bool ArchiveStorageReader::ReadWholeBlock(uint64_t index, void* dst, uint64_t* bytesRead)
{
    const StorageBlock& info = m_Blocks[index];
    if (BlockType(index) == kCompressionNone)
    {
        // The smaller size keeps the read inside both dst and the stored data. With 100
        // uncompressed and 80 stored bytes, 80 are read and Read stops there.
        const uint64_t stored = std::min(info.uncompressedSize, info.compressedSize);
        uint64_t got = 0;
        const bool ok = ReadRaw(m_BlockCompressedOffsets[index], stored, dst, &got);
        if (info.uncompressedSize != info.compressedSize)
            ReportBlockFailure(index, kStoredSizesDiffer);
        else if (!ok || got < stored)
            ReportBlockFailure(index, ok ? kDecodeShort : kDecodeReadError);
        if (ok)
            m_Stats.wholeBlocksIntoDestination.fetch_add(1);
        *bytesRead = got;
        return ok;
    }

    // A block of our own whose data borrows the destination; its compressed
    // bytes live on the thread's temporary allocator.
    CachedBlock block(kMemTempAlloc);
    // The capacity equals the uncompressed size, and the decoders never resize data beyond it, so
    // they write directly into dst.
    block.data.assign_external(static_cast<uint8_t*>(dst), 0, info.uncompressedSize);
    ResetBlock(block, static_cast<int32_t>(index));
    const int32_t result = IsStreamed(index) ? DecodeStreamedChunk(block, info.uncompressedSize) : DecodeWholeBlock(block);
    *bytesRead = result == kDecodeOk ? block.data.size() : 0;
    if (result == kDecodeOk)
        m_Stats.wholeBlocksIntoDestination.fetch_add(1);
    else
        ReportBlockFailure(index, result);
    // Releases the stream state, which the block's destruction would not do; clear_dealloc then
    // lets go of the borrowed destination.
    ResetBlock(block, -1);
    block.data.clear_dealloc();
    return result >= 0;
}

// Copies part of one block, with offset and size counted in its uncompressed bytes. Stored blocks
// are read directly from the file; others go through LockBlock, and the block must be handed back
// with ReleaseBlock on each path that got one.
bool ArchiveStorageReader::ReadFromBlock(uint64_t index, uint64_t offset, uint64_t size, void* dst, uint64_t* bytesRead)
{
    *bytesRead = 0;
    if (BlockType(index) == kCompressionNone)
    {
        // A stored block never hands out more than it stores.
        const StorageBlock& info = m_Blocks[index];
        const uint64_t stored = info.compressedSize;
        if (info.uncompressedSize != info.compressedSize)
            ReportBlockFailure(index, kStoredSizesDiffer);
        if (offset >= stored)
            return true;
        const uint64_t want = std::min(size, stored - offset);
        const bool ok = ReadRaw(m_BlockCompressedOffsets[index] + offset, want, dst, bytesRead);
        if (!ok || *bytesRead < want)
            ReportBlockFailure(index, ok ? kDecodeShort : kDecodeReadError);
        return ok;
    }

    int32_t result = kDecodeOk;
    CachedBlock* block = LockBlock(index, offset, &result);
    if (!block)
    {
        ReportBlockFailure(index, result);
        return result >= 0;
    }
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t copied = 0;
    while (copied < size)
    {
        const uint64_t want = offset + copied;
        // The window covers the block's bytes from dataStart up to this. With a window of 1000 to
        // 1500, a request for 300 bytes at 1400 copies 100, decodes the next chunk and copies the
        // other 200 from there.
        const uint64_t windowEnd = uint64_t(block->dataStart) + block->data.size();
        if (want >= block->dataStart && want < windowEnd)
        {
            const uint64_t n = std::min(size - copied, windowEnd - want);
            memcpy(out + copied, block->data.data() + (want - block->dataStart), n);
            copied += n;
            continue;
        }
        // Only a streamed block's window can move on.
        if (!IsStreamed(index) || want < block->dataStart)
            break;
        result = DecodeStreamedChunk(*block, kStreamedChunkSize);
        // An empty window after a good decode means the end of the block; without this test the
        // loop would not end.
        if (result != kDecodeOk || block->data.empty())
            break;
    }
    if (result != kDecodeOk)
        ReportBlockFailure(index, result);
    if (result < 0)
    {
        // A half-decoded stream cannot go on; start it again next time.
        Mutex::AutoLock lock(m_CacheMutex);
        ResetBlock(*block, -1);
    }
    // Comes after the reset above, since once released the block can be taken by another thread.
    ReleaseBlock(block, IsStreamed(index));
    *bytesRead = copied;
    return result >= 0;
}

// Returns a cached block ready for reading with its user count raised, or null with the reason in
// result. A fully decoded block is shared by many readers. A streamed one has a moving window, so
// it belongs to one reader, who keeps busy set until ReleaseBlock; several cached blocks may thus
// hold the same streamed index at different windows.
CachedBlock* ArchiveStorageReader::LockBlock(uint64_t index, uint64_t offset, int32_t* result)
{
    const bool streamed = IsStreamed(index);
    const int32_t wanted = static_cast<int32_t>(index);
    m_CacheMutex.Lock();
    for (uint64_t i = 0; i < m_CachedBlocks.size(); ++i)
    {
        CachedBlock* block = m_CachedBlocks[i];
        if (block->blockIndex != wanted)
            continue;
        if (!streamed)
        {
            // Shared read-only once its filler is done.
            block->users.fetch_add(1);
            block->lastUse = m_UseCounter++;
            // The user count was raised before waiting, so the block cannot be picked for other
            // data while the mutex is open between the checks.
            while (block->busy.load() != 0)
            {
                m_CacheMutex.Unlock();
                m_Stats.waitsForDecode.fetch_add(1);
                ThreadSleep(kDecodeWaitSeconds);
                m_CacheMutex.Lock();
            }
            if (block->blockIndex != wanted)
            {
                // Its decoding failed; this thread tries again below.
                block->users.fetch_sub(1);
                break;
            }
            m_CacheMutex.Unlock();
            return block;
        }
        // Another reader owns this window. The search goes on, as a further copy of the same block
        // may be free.
        if (!TakeFlag(block->busy))
            continue;
        // Forwards the window moves on; backwards the stream starts again.
        if (offset >= block->dataStart)
        {
            block->users.fetch_add(1);
            block->lastUse = m_UseCounter++;
            m_CacheMutex.Unlock();
            return block;
        }
        // The wanted bytes lie before the window. Giving the flag back makes this block idle, so
        // it is itself a candidate for reuse below.
        block->busy.store(0);
    }

    // An idle block, least recently used first, else a new one.
    CachedBlock* chosen = nullptr;
    for (CachedBlock* block : m_CachedBlocks)
    {
        if (block->users.load() != 0 || block->busy.load() != 0)
            continue;
        if (!chosen || block->lastUse < chosen->lastUse)
            chosen = block;
    }
    // A block is added only when all others are in use, so the cache grows no larger than the
    // number of blocks once in use together.
    if (!chosen)
    {
        chosen = NewFileSystemObject<CachedBlock>(m_MemLabel, kSourceFile, __LINE__, m_MemLabel);
        m_CachedBlocks.push_back(chosen);
    }
    // Marked busy and given its index before the mutex opens, so later readers of an unstreamed
    // block find it and wait instead of decoding it again.
    chosen->busy.store(1);
    ResetBlock(*chosen, wanted);
    chosen->lastUse = m_UseCounter++;
    chosen->users.store(1);
    m_CacheMutex.Unlock();

    // Decoding runs outside both mutexes; waiters see busy until it ends.
    *result = streamed ? DecodeStreamedChunk(*chosen, kStreamedChunkSize) : DecodeWholeBlock(*chosen);
    // A streamed block that ran short is kept, since the bytes decoded so far can still be copied;
    // a whole block that ran short has nothing to offer.
    if (*result < 0 || (*result == kDecodeShort && !streamed))
    {
        Mutex::AutoLock lock(m_CacheMutex);
        // The index is cleared before busy, so waiters that wake up see the failure and not a
        // block that looks ready.
        ResetBlock(*chosen, -1);
        chosen->users.fetch_sub(1);
        chosen->busy.store(0);
        return nullptr;
    }
    m_Stats.blocksDecodedIntoCache.fetch_add(1);
    if (!streamed)
        chosen->busy.store(0);
    return chosen;
}

void ArchiveStorageReader::ReleaseBlock(CachedBlock* block, bool streamed)
{
    block->users.fetch_sub(1);
    if (streamed)
        block->busy.store(0);
}

// Prepares a block for index, or empties it for -1. The caller must have the block to itself, as
// window, input and stream state all start over.
void ArchiveStorageReader::ResetBlock(CachedBlock& block, int32_t index)
{
    const bool streamedCompressed = index >= 0 && IsStreamed(static_cast<uint64_t>(index)) && BlockType(static_cast<uint64_t>(index)) != kCompressionNone;
    const int32_t type = index >= 0 ? BlockType(static_cast<uint64_t>(index)) : 0;
    // A state goes back to the decoder type that made it. One of the same type is kept and passed
    // to CreateStreamState again.
    if (block.streamState && (!streamedCompressed || type != block.streamType))
    {
        if (IDecompressor* decompressor = GetDecompressor(block.streamType))
            decompressor->ReleaseStreamState(block.streamState);
        block.streamState = nullptr;
    }
    block.blockIndex = index;
    block.dataStart = 0;
    block.data.resize(0);
    if (streamedCompressed)
    {
        IDecompressor* decompressor = GetDecompressor(type);
        if (!decompressor || !decompressor->CreateStreamState(&block.streamState))
        {
            if (block.streamState && decompressor)
                decompressor->ReleaseStreamState(block.streamState);
            // A missing state is not reported here; DecodeStreamedChunk sees the null and returns
            // kDecodeError.
            block.streamState = nullptr;
        }
        block.streamType = type;
    }
    block.input.resize(0);
    block.inputPos = 0;
    block.compressedRead = 0;
}

int32_t ArchiveStorageReader::DecodeWholeBlock(CachedBlock& block)
{
    const uint64_t index = static_cast<uint64_t>(block.blockIndex);
    const StorageBlock& info = m_Blocks[index];
    IDecompressor* decompressor = GetDecompressor(BlockType(index));
    if (!decompressor)
        return kDecodeError;
    block.dataStart = 0;
    block.data.resize(info.uncompressedSize);
    block.input.resize(info.compressedSize);
    uint64_t got = 0;
    if (!ReadRaw(m_BlockCompressedOffsets[index], info.compressedSize, block.input.data(), &got))
        return kDecodeReadError;
    if (got < info.compressedSize)
        return kDecodeShort;
    uint64_t srcSize = info.compressedSize;
    uint64_t dstSize = info.uncompressedSize;
    // The decoder must yield exactly the recorded size; a decode that succeeds with fewer bytes
    // does not count.
    if (decompressor->DecompressMemory(block.input.data(), &srcSize, block.data.data(), &dstSize) && dstSize == info.uncompressedSize)
        return kDecodeOk;
    // Some writers keep the block's type on blocks they stored.
    if (info.uncompressedSize == info.compressedSize)
    {
        memcpy(block.data.data(), block.input.data(), info.uncompressedSize);
        return kDecodeOk;
    }
    return kDecodeError;
}

// Moves the window forward to the next maxBytes bytes of the block, fetching compressed input as
// needed. The decoder state carries on from the last call, so chunks must be decoded in order and
// by one thread at a time.
int32_t ArchiveStorageReader::DecodeStreamedChunk(CachedBlock& block, uint64_t maxBytes)
{
    const uint64_t index = static_cast<uint64_t>(block.blockIndex);
    const StorageBlock& info = m_Blocks[index];
    IDecompressor* decompressor = GetDecompressor(BlockType(index));
    if (!decompressor || !block.streamState)
        return kDecodeError;
    m_Stats.streamedChunks.fetch_add(1);
    // The old window's length is added before it is replaced. For a block of 2500 bytes and a
    // maxBytes of 1000, the windows start at 0, 1000 and 2000, the last holding 500; one more call
    // gives an empty window and kDecodeOk.
    block.dataStart += static_cast<uint32_t>(block.data.size());
    const uint64_t want = std::min<uint64_t>(maxBytes, info.uncompressedSize - block.dataStart);
    block.data.resize(want);
    uint64_t produced = 0;
    int32_t result = kDecodeOk;
    while (produced < want)
    {
        if (block.inputPos >= block.input.size() && block.compressedRead < info.compressedSize)
        {
            const uint64_t n = std::min<uint64_t>(maxBytes, info.compressedSize - block.compressedRead);
            block.input.resize(n);
            uint64_t got = 0;
            if (!ReadRaw(m_BlockCompressedOffsets[index] + block.compressedRead, n, block.input.data(), &got))
            {
                result = kDecodeReadError;
                break;
            }
            // Cut to what really arrived, so the decoder never sees leftover bytes after a short
            // read.
            block.input.resize(got);
            block.compressedRead += static_cast<uint32_t>(got);
            block.inputPos = 0;
        }
        // Tells the decoder that no input follows and this window is the last. Only then may it be
        // called without input, as it can still hold output from earlier bytes.
        const bool atEnd = block.compressedRead == info.compressedSize && block.dataStart + want == info.uncompressedSize;
        const uint64_t left = block.input.size() - block.inputPos;
        if (left == 0 && !atEnd)
        {
            result = kDecodeShort;
            break;
        }
        uint64_t srcSize = left;
        uint64_t dstSize = want - produced;
        if (!decompressor->DecompressStream(block.streamState, block.input.data() + block.inputPos, &srcSize, block.data.data() + produced, &dstSize, atEnd))
        {
            result = kDecodeError;
            break;
        }
        // Neither input used nor output made: another round would be the same, so the loop must
        // end here.
        if (srcSize == 0 && dstSize == 0)
        {
            result = kDecodeShort;
            break;
        }
        block.inputPos += static_cast<uint32_t>(srcSize);
        produced += dstSize;
    }
    // The window keeps just the bytes produced, also on failure, so dataStart plus its size stays
    // the true end of the decoded part.
    block.data.resize(produced);
    return result;
}

// Logs a block's first failure and drops later ones, whatever their reason. Block 37 uses bit 5 of
// word 1; fetch_or returns the old word, so of several threads failing together one writes the
// message.
void ArchiveStorageReader::ReportBlockFailure(uint64_t index, int32_t result)
{
    if (index / 32 >= m_ReportedBlocks.size())
        return;
    const uint32_t bit = 1u << (index % 32);
    if (std::atomic_ref<uint32_t>(m_ReportedBlocks[index / 32]).fetch_or(bit) & bit)
        return;
    char message[160 + kMaxFilePathSize];
    snprintf(message, sizeof(message), "Unable to decode block %llu of archive file: %s (%s)", static_cast<unsigned long long>(index),
             m_FileEntry.Path(), BlockFailureReason(result));
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}

// Parses into a local list and swaps it in on success, so a prefix that is still too short leaves
// m_Nodes as it was. CollectDirectory calls it with m_CacheMutex held.
bool ArchiveStorageReader::TryReadDirectory(const uint8_t* bytes, uint64_t size)
{
    FileEntryData entry = CreateMemoryFileEntry(kMemTempAlloc, kFileRead, bytes, size, false);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileRead))
        return false;
    dynamic_array<ArchiveNode> nodes(m_MemLabel);
    if (ReadLegacyDirectory(accessor, GetStreamSize(), nodes) != kArchiveReadOk)
        return false;
    m_Nodes.swap(nodes);
    m_DirectoryRead = true;
    return true;
}

void ArchiveStorageReader::CollectDirectory(uint64_t position, const uint8_t* bytes, uint64_t size)
{
    Mutex::AutoLock lock(m_CacheMutex);
    if (m_DirectoryRead || m_DirectoryAbandoned)
        return;
    // Shortcut: a first read from the start of the stream may already hold the whole directory,
    // and then no buffer is needed.
    if (position == 0 && !m_DirectoryBuffer && TryReadDirectory(bytes, size))
        return;

    if (!m_DirectoryBuffer)
    {
        MemoryFileData* contents = CreateMultiBlocksMemoryFileData(m_MemLabel, kDirectoryBufferBlockSize);
        m_DirectoryBuffer = NewFileSystemObject<MemoryFile>(m_MemLabel, kSourceFile, __LINE__, m_MemLabel, contents, kFileReadWrite);
        contents->Release();
    }
    // Only bytes that continue the collected prefix are kept, so it never has gaps.
    const uint64_t collected = m_DirectoryBuffer->Size();
    if (position > collected || position + size <= collected)
        return;
    // Drops the part already collected. With 8192 bytes collected, a read of 1000 bytes at 8000
    // skips 192 and appends 808, while a read starting at 9000 would leave a gap and is ignored.
    const uint64_t skip = collected - position;
    uint64_t written = 0;
    m_DirectoryBuffer->WriteAt(collected, size - skip, bytes + skip, &written);
    const uint64_t total = m_DirectoryBuffer->Size();

    dynamic_array<uint8_t> prefix(kMemTempAlloc);
    prefix.resize(total);
    uint64_t got = 0;
    m_DirectoryBuffer->ReadAt(0, total, prefix.data(), &got);
    if (got == total && TryReadDirectory(prefix.data(), total))
    {
        DeleteFileSystemObject(m_DirectoryBuffer, m_MemLabel);
        m_DirectoryBuffer = nullptr;
        return;
    }
    if (total >= kMaxDirectoryPrefix || total >= GetStreamSize())
    {
        // Final: once the size limit or the whole stream is reached without a valid directory,
        // later reads stop collecting.
        m_DirectoryAbandoned = true;
        DeleteFileSystemObject(m_DirectoryBuffer, m_MemLabel);
        m_DirectoryBuffer = nullptr;
    }
}

// Reads from the stream's start for the side effect in Read, which passes the bytes to
// CollectDirectory; the chunk itself is thrown away. Parts collected earlier are read again but
// not appended twice.
bool ArchiveStorageReader::EnsureDirectory()
{
    dynamic_array<uint8_t> chunk(kMemTempAlloc);
    chunk.resize(kStreamedChunkSize);
    uint64_t position = 0;
    const uint64_t end = std::min(GetStreamSize(), kMaxDirectoryPrefix);
    while (!m_DirectoryRead && !m_DirectoryAbandoned && position < end)
    {
        uint64_t got = 0;
        if (!Read(position, std::min<uint64_t>(chunk.size(), end - position), chunk.data(), &got) || got == 0)
            break;
        position += got;
    }
    return m_DirectoryRead;
}

// Tells where a node's bytes lie unchanged in a physical file, so they can be read without this
// class. It fails if the underlying handler has no such location or a touched block is compressed.
bool ArchiveStorageReader::GetPhysicalLocation(const ArchiveNode& node, core::string* path, uint64_t* offset, uint64_t* size)
{
    core::string file(kMemFile);
    uint64_t base = 0;
    uint64_t fileSize = 0;
    FileEntryData entry(m_FileEntry);
    if (!entry.m_Handler || !entry.m_Handler->GetPhysicalLocation(entry, file, &base, &fileSize))
        return false;
    uint64_t first = 0;
    if (!FindBlock(node.offset, &first))
        return false;
    uint64_t last = first;
    if (node.size > 0 && !FindBlock(node.offset + node.size - 1, &last))
        return false;
    // Every block the node touches must hold its bytes as they are stored.
    for (uint64_t i = first; i <= last; ++i)
    {
        if (BlockType(i) != kCompressionNone || m_Blocks[i].compressedSize != m_Blocks[i].uncompressedSize)
            return false;
    }
    if (path)
        *path = file;
    // Stored blocks follow each other without gaps, so the first one fixes the whole range. If
    // block 0 shrinks 100 bytes to 60 and block 1 is stored, a node at 110 lies at 110 + 60 - 100
    // = 70 after the data start.
    if (offset)
        *offset = base + m_DataOffset + node.offset + m_BlockCompressedOffsets[first] - m_BlockUncompressedOffsets[first];
    if (size)
        *size = node.size;
    return true;
}
