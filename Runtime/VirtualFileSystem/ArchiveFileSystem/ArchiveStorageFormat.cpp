#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/Utilities/Compression/LzmaDecompressor.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
constexpr uint64_t kStringChunk = 64;
// Smallest encodings: a current node (offset, size, flags, one-character
// path and its NUL), a legacy node (path, offset, size).
constexpr uint64_t kMinNodeSize = 8 + 8 + 4 + 2;
constexpr uint64_t kMinLegacyNodeSize = 2 + 4 + 4;
constexpr uint64_t kBlockEntrySize = 10;
constexpr uint64_t kBlocksInfoPreamble = 16 + 4;

// Big-endian fields from a source with a cursor: an open file or a buffer.
// The first failure sticks: later reads fail at once with the same result.
class FieldReader
{
public:
    FieldReader(FileAccessor* file, const uint8_t* buffer, uint64_t start, uint64_t end)
        : m_File(file), m_Buffer(buffer), m_Position(start), m_End(end), m_Result(kArchiveReadOk)
    {
    }

    uint64_t Position() const { return m_Position; }
    uint64_t End() const { return m_End; }
    uint64_t Left() const { return m_Position < m_End ? m_End - m_Position : 0; }
    int32_t Result() const { return m_Result; }
    bool Ok() const { return m_Result == kArchiveReadOk; }
    void Fail(int32_t result)
    {
        if (m_Result == kArchiveReadOk)
            m_Result = result;
    }
    void Seek(uint64_t position)
    {
        if (position > m_End)
            Fail(kArchiveReadNotAnArchive);
        else
            m_Position = position;
    }
    void Skip(uint64_t count)
    {
        if (count > Left())
            Fail(kArchiveReadUnreadable);
        else
            m_Position += count;
    }

    // Reads exactly count bytes; fewer is a short read.
    bool Bytes(void* out, uint64_t count)
    {
        if (!Ok())
            return false;
        if (count > Left())
        {
            Fail(kArchiveReadUnreadable);
            return false;
        }
        if (m_Buffer)
            memcpy(out, m_Buffer + m_Position, count);
        else
        {
            uint64_t done = 0;
            while (done < count)
            {
                uint64_t got = 0;
                if (!m_File->ReadAt(m_Position + done, count - done, static_cast<uint8_t*>(out) + done, &got) || got == 0)
                {
                    Fail(kArchiveReadUnreadable);
                    return false;
                }
                done += got;
            }
        }
        m_Position += count;
        return true;
    }

    uint16_t U16()
    {
        uint8_t b[2] = {};
        Bytes(b, 2);
        return static_cast<uint16_t>(b[0] << 8 | b[1]);
    }
    uint32_t U32()
    {
        uint8_t b[4] = {};
        Bytes(b, 4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    uint64_t U64()
    {
        const uint64_t high = U32();
        return high << 32 | U32();
    }

    // A NUL-terminated string of at most maxLength characters. One that runs
    // into the end of the source is taken as read so far, unless the source
    // is a buffer (directory paths must end inside it).
    bool String(core::string& out, uint64_t maxLength)
    {
        out.clear();
        if (!Ok())
            return false;
        if (Left() == 0)
        {
            Fail(kArchiveReadUnreadable);
            return false;
        }
        while (Left() > 0)
        {
            char chunk[kStringChunk];
            const uint64_t want = std::min<uint64_t>(kStringChunk, Left());
            uint64_t got = want;
            if (m_Buffer)
                memcpy(chunk, m_Buffer + m_Position, want);
            else if (!m_File->ReadAt(m_Position, want, chunk, &got) || got == 0)
                break;
            const void* nul = memchr(chunk, 0, got);
            const uint64_t length = nul ? static_cast<uint64_t>(static_cast<const char*>(nul) - chunk) : got;
            if (out.size() + length > maxLength)
            {
                Fail(kArchiveReadNotAnArchive);
                return false;
            }
            out.append(chunk, length);
            if (nul)
            {
                m_Position += length + 1;
                return true;
            }
            m_Position += got;
        }
        if (m_Buffer)
        {
            Fail(kArchiveReadNotAnArchive);
            return false;
        }
        return true;
    }

private:
    FileAccessor* m_File;
    const uint8_t* m_Buffer;
    uint64_t m_Position;
    uint64_t m_End;
    int32_t m_Result;
};

int32_t Malformed() { return kArchiveReadNotAnArchive; }

bool HasParentComponent(const core::string& path)
{
    const char* text = path.c_str();
    for (const char* at = text; (at = strstr(at, "..")) != nullptr; at += 2)
    {
        const bool startsComponent = at == text || at[-1] == '/';
        const bool endsComponent = at[2] == '\0' || at[2] == '/';
        if (startsComponent && endsComponent)
            return true;
    }
    return false;
}

bool PathAccepted(const core::string& path)
{
    if (path.empty() || path.size() > FileEntryData::kMaxPathLength)
        return false;
    if (path[0] == '/' || path.find('\\') != core::string::npos)
        return false;
    return !HasParentComponent(path);
}

// Paths must be unique and node ranges must lie inside the stream.
bool NodesAccepted(const dynamic_array<ArchiveNode>& nodes, uint64_t streamSize)
{
    for (const ArchiveNode& node : nodes)
    {
        if (!PathAccepted(node.path) || node.offset > streamSize || node.size > streamSize - node.offset)
            return false;
    }
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.resize(nodes.size());
    for (uint32_t i = 0; i < nodes.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&nodes](uint32_t a, uint32_t b) { return nodes[a].path < nodes[b].path; });
    for (uint64_t i = 1; i < order.size(); ++i)
    {
        if (nodes[order[i]].path == nodes[order[i - 1]].path)
            return false;
    }
    return true;
}

uint32_t LegacyNodeFlags(const core::string& path)
{
    const uint64_t slash = path.rfind('/');
    const uint64_t dot = path.rfind('.');
    if (dot == core::string::npos || (slash != core::string::npos && dot < slash))
        return kNodeFlagSerializedFile;
    const core::string extension = path.substr(dot + 1);
    if (extension == "assets" || extension == "sharedAssets")
        return kNodeFlagSerializedFile;
    return 0;
}

// Block types, streaming, sizes and their sums; the data must end by `end`
// (the archive's declared end, or the file's end when none is declared).
int32_t CheckBlocks(const dynamic_array<StorageBlock>& blocks, uint64_t dataStart, uint64_t end, uint64_t* uncompressedTotal)
{
    uint64_t compressed = 0;
    uint64_t uncompressed = 0;
    for (const StorageBlock& block : blocks)
    {
        const uint32_t type = block.flags & kBlockFlagCompressionMask;
        const bool streamed = (block.flags & kBlockFlagStreamed) != 0;
        if (type >= kCompressionTypeCount)
            return Malformed();
        if (streamed && (type == kCompressionLZ4 || type == kCompressionLZ4HC))
            return Malformed(); // LZ4 has no incremental decoder
        if (!streamed && block.uncompressedSize > kMaxWholeBlockSize)
            return Malformed();
        compressed += block.compressedSize;
        uncompressed += block.uncompressedSize;
    }
    if (dataStart > end || compressed > end - dataStart)
        return Malformed();
    *uncompressedTotal = uncompressed;
    return kArchiveReadOk;
}

int32_t ReadCurrentDirectory(FieldReader& reader, dynamic_array<ArchiveNode>& nodes)
{
    const uint32_t count = reader.U32();
    if (!reader.Ok())
        return Malformed();
    if (count > reader.Left() / kMinNodeSize)
        return Malformed();
    nodes.reserve(count, true);
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node{reader.U64(), reader.U64(), reader.U32(), core::string(kMemFile)};
        reader.String(node.path, FileEntryData::kMaxPathLength);
        if (!reader.Ok())
            return Malformed();
        nodes.push_back(node);
    }
    return kArchiveReadOk;
}

int32_t ReadCurrentForm(FieldReader& file, FileAccessor& accessor, uint64_t start, uint64_t fileSize, ArchiveStorageLayout& layout)
{
    ArchiveStorageHeader& header = layout.header;
    header.version = file.U32();
    file.String(header.versionText, kMaxArchiveStringLength);
    file.String(header.engineVersionText, kMaxArchiveStringLength);
    header.totalSize = file.U64();
    header.compressedBlocksInfoSize = file.U32();
    header.uncompressedBlocksInfoSize = file.U32();
    header.flags = file.U32();
    if (!file.Ok())
        return file.Result();
    if (header.version > kMaxArchiveVersion || header.compressedBlocksInfoSize > header.uncompressedBlocksInfoSize)
        return Malformed();

    // The stored web-signature bit alone decides the header's length.
    uint64_t headerEnd = file.Position();
    if (header.flags & kArchiveFlagWebSignature)
        headerEnd = start + 36 + header.versionText.size() + header.engineVersionText.size();
    const uint64_t available = fileSize - start;
    const uint64_t infoSize = header.compressedBlocksInfoSize;
    if (header.totalSize > available || header.uncompressedBlocksInfoSize > kMaxBlocksInfoSize)
        return Malformed();
    // Everything of the archive lies inside its declared size, so that
    // nothing after it in a larger file is ever taken for its bytes.
    const uint64_t archiveEnd = start + header.totalSize;
    if (headerEnd > archiveEnd)
        return Malformed();
    uint64_t infoStart = headerEnd;
    uint64_t dataStart = headerEnd + infoSize;
    if (header.flags & kArchiveFlagBlocksInfoAtEnd)
    {
        if (infoSize > header.totalSize || archiveEnd - infoSize < headerEnd)
            return Malformed();
        infoStart = archiveEnd - infoSize;
        dataStart = headerEnd;
    }
    if (infoStart > archiveEnd || infoSize > archiveEnd - infoStart)
        return Malformed();

    // The blocks info, decoded whole into exactly its stated size.
    const uint32_t infoType = header.flags & kArchiveFlagCompressionMask;
    if (infoType >= kCompressionTypeCount)
        return Malformed();
    if (infoType == kCompressionNone && infoSize != header.uncompressedBlocksInfoSize)
        return Malformed();
    const uint64_t decodedSize = header.uncompressedBlocksInfoSize;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    dynamic_array<uint8_t> decoded(kMemTempAlloc);
    packed.resize(infoSize);
    file.Seek(infoStart);
    file.Bytes(packed.data(), infoSize);
    if (!file.Ok())
        return file.Result();
    if (infoType == kCompressionNone)
        decoded.swap(packed);
    else
    {
        decoded.resize(decodedSize);
        IDecompressor* decoder = CreateDecompressor(static_cast<int32_t>(infoType), kMemTempAlloc);
        uint64_t srcSize = infoSize;
        uint64_t dstSize = decodedSize;
        const bool ok = decoder && decoder->DecompressMemory(packed.data(), &srcSize, decoded.data(), &dstSize) && dstSize == decodedSize;
        DestroyDecompressor(decoder, kMemTempAlloc);
        if (!ok)
            return Malformed();
    }

    FieldReader info(nullptr, decoded.data(), 0, decoded.size());
    info.Bytes(layout.dataHash, sizeof(layout.dataHash));
    const uint32_t blockCount = info.U32();
    if (!info.Ok() || uint64_t(blockCount) * kBlockEntrySize + kBlocksInfoPreamble > decodedSize)
        return Malformed();
    layout.blocks.reserve(blockCount, true);
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        StorageBlock block;
        block.uncompressedSize = info.U32();
        block.compressedSize = info.U32();
        block.flags = info.U16();
        layout.blocks.push_back(block);
    }
    if (header.flags & kArchiveFlagDirectoryInBlocksInfo)
    {
        if (const int32_t result = ReadCurrentDirectory(info, layout.nodes); result != kArchiveReadOk)
            return result;
    }
    layout.directoryRead = true;

    uint64_t streamSize = 0;
    if (const int32_t result = CheckBlocks(layout.blocks, dataStart, archiveEnd, &streamSize); result != kArchiveReadOk)
        return result;
    if (!NodesAccepted(layout.nodes, streamSize))
        return Malformed();
    if (!accessor.Seek(static_cast<int64_t>(dataStart), kSeekBegin))
        return kArchiveReadUnreadable;
    layout.dataOffset = dataStart;
    layout.dataEnd = archiveEnd;
    return kArchiveReadOk;
}

int32_t ReadLegacyStreamForm(FieldReader& file, FileAccessor& accessor, uint64_t start, uint64_t fileSize, bool web, ArchiveStorageLayout& layout)
{
    ArchiveStorageHeader& header = layout.header;
    header.version = file.U32();
    file.String(header.versionText, kMaxArchiveStringLength);
    file.String(header.engineVersionText, kMaxArchiveStringLength);
    if (header.version >= 4)
        file.Skip(16 + 4);
    file.Skip(4);
    const uint64_t dataPosition = start + file.U32();
    const uint32_t leadingCount = file.U32();
    const uint32_t pairCount = file.U32();
    if (!file.Ok())
        return file.Result();
    if (leadingCount > pairCount)
        return kArchiveReadUnreadable;
    if (pairCount == 0 || pairCount > file.Left() / 8)
        return Malformed();
    file.Skip(uint64_t(pairCount - 1) * 8);
    StorageBlock block;
    block.compressedSize = file.U32();
    block.uncompressedSize = file.U32();
    block.flags = static_cast<uint16_t>(uint32_t(kBlockFlagStreamed) | uint32_t(web ? kCompressionLZMA : kCompressionNone));
    header.totalSize = header.version >= 2 ? file.U32() : 0;
    if (header.version >= 3)
        file.Skip(4);
    if (!file.Ok())
        return file.Result();
    if (dataPosition > fileSize || block.compressedSize > fileSize - dataPosition)
        return Malformed();

    layout.blocks.push_back(block);
    if (web)
    {
        uint8_t properties[LzmaDecompressor::kHeaderSize];
        file.Seek(dataPosition);
        file.Bytes(properties, sizeof(properties));
        if (!file.Ok())
            return file.Result();
        if (!LzmaDecompressor::PropertiesAccepted(properties))
            return Malformed();
        if (layout.blocks[0].compressedSize > 8)
        {
            layout.blocks[0].compressedSize -= 8;
            layout.skipLzmaLength = true;
        }
    }
    else
    {
        if (!accessor.Seek(static_cast<int64_t>(dataPosition), kSeekBegin))
            return kArchiveReadUnreadable;
        FieldReader reader(&accessor, nullptr, dataPosition, dataPosition + block.compressedSize);
        const uint32_t count = reader.U32();
        if (!reader.Ok())
            return reader.Result();
        if (count > reader.Left() / kMinLegacyNodeSize)
            return Malformed();
        for (uint32_t i = 0; i < count; ++i)
        {
            ArchiveNode node{0, 0, 0, core::string(kMemFile)};
            reader.String(node.path, FileEntryData::kMaxPathLength);
            node.offset = reader.U32();
            node.size = reader.U32();
            node.flags = LegacyNodeFlags(node.path);
            if (!reader.Ok())
                return reader.Result();
            layout.nodes.push_back(node);
        }
        if (!NodesAccepted(layout.nodes, block.uncompressedSize))
            return Malformed();
        layout.directoryRead = true;
    }
    if (!accessor.Seek(static_cast<int64_t>(dataPosition), kSeekBegin))
        return kArchiveReadUnreadable;
    layout.dataOffset = dataPosition;
    return kArchiveReadOk;
}

int32_t ReadLegacyArchiveForm(FieldReader& file, FileAccessor& accessor, uint64_t start, uint64_t fileSize, ArchiveStorageLayout& layout)
{
    ArchiveStorageHeader& header = layout.header;
    const uint64_t infoPosition = file.U64();
    if (!file.Ok())
        return file.Result();
    if (infoPosition > fileSize - start)
        return Malformed();
    file.Seek(start + infoPosition);
    header.version = file.U32();
    if (file.Ok() && header.version != 5)
        return Malformed();
    file.String(header.versionText, kMaxArchiveStringLength);
    file.String(header.engineVersionText, kMaxArchiveStringLength);
    file.Skip(16 + 8);
    const uint64_t directoryPosition = start + infoPosition + file.U32();
    if (!file.Ok())
        return file.Result();
    file.Seek(directoryPosition);
    const uint64_t dataPosition = start + file.U32();
    if (!file.Ok())
        return file.Result();
    if (const int32_t result = ReadCurrentDirectory(file, layout.nodes); result != kArchiveReadOk)
        return file.Ok() ? result : file.Result();
    const uint32_t blockCount = file.U32();
    if (!file.Ok())
        return file.Result();
    if (blockCount > 0)
    {
        // The base, one end per block, and one entry more than blocks.
        if (blockCount > (file.Left() - std::min<uint64_t>(file.Left(), 8)) / (8 + 16))
            return Malformed();
        uint64_t previousEnd = file.U64();
        for (uint32_t i = 0; i < blockCount; ++i)
        {
            const uint64_t end = file.U64();
            if (end < previousEnd || end - previousEnd > UINT32_MAX)
                return Malformed();
            layout.blocks.push_back(StorageBlock{static_cast<uint32_t>(end - previousEnd), 0, 0});
            previousEnd = end;
        }
        uint64_t previousOffset = file.U64();
        uint32_t type = file.U32();
        uint32_t streamed = file.U32();
        for (uint32_t i = 0; i < blockCount; ++i)
        {
            const uint64_t offset = file.U64();
            if (!file.Ok())
                return file.Result();
            if (offset < previousOffset || offset - previousOffset > UINT32_MAX || type > 0x3F)
                return Malformed();
            layout.blocks[i].compressedSize = static_cast<uint32_t>(offset - previousOffset);
            layout.blocks[i].flags = static_cast<uint16_t>((type & 0x3F) + 0x40 * (streamed & 1));
            previousOffset = offset;
            type = file.U32();
            streamed = file.U32();
        }
        if (!file.Ok())
            return file.Result();
    }
    layout.directoryRead = true;
    uint64_t streamSize = 0;
    if (const int32_t result = CheckBlocks(layout.blocks, dataPosition, fileSize, &streamSize); result != kArchiveReadOk)
        return result;
    if (!NodesAccepted(layout.nodes, streamSize))
        return Malformed();
    if (!accessor.Seek(static_cast<int64_t>(dataPosition), kSeekBegin))
        return kArchiveReadUnreadable;
    layout.dataOffset = dataPosition;
    return kArchiveReadOk;
}
}

int32_t ReadArchiveStorageLayout(FileAccessor& accessor, uint64_t archiveStart, ArchiveStorageLayout& layout)
{
    const uint64_t fileSize = accessor.Size();
    if (archiveStart >= fileSize)
        return kArchiveReadUnreadable;
    FieldReader file(&accessor, nullptr, archiveStart, fileSize);
    ArchiveStorageHeader& header = layout.header;
    // The legacy forms declare no end of their own; the current form narrows this.
    layout.dataEnd = fileSize;
    file.String(header.signature, kMaxArchiveStringLength);
    if (!file.Ok())
        return file.Result();

    if (header.signature == "QuarnFS")
        return ReadCurrentForm(file, accessor, archiveStart, fileSize, layout);
    if (header.signature == "QuarnWeb")
    {
        const uint64_t afterSignature = file.Position();
        const uint32_t version = file.U32();
        if (!file.Ok())
            return file.Result();
        file.Seek(afterSignature);
        if (version == 6)
            return ReadCurrentForm(file, accessor, archiveStart, fileSize, layout);
        return ReadLegacyStreamForm(file, accessor, archiveStart, fileSize, true, layout);
    }
    if (header.signature == "QuarnRaw")
        return ReadLegacyStreamForm(file, accessor, archiveStart, fileSize, false, layout);
    if (header.signature == "QuarnArchive")
        return ReadLegacyArchiveForm(file, accessor, archiveStart, fileSize, layout);
    return Malformed();
}

int32_t ReadLegacyDirectory(FileAccessor& accessor, uint64_t streamSize, dynamic_array<ArchiveNode>& nodes)
{
    const uint64_t size = std::min<uint64_t>(accessor.Size(), streamSize);
    FieldReader reader(&accessor, nullptr, 0, size);
    const uint32_t count = reader.U32();
    if (!reader.Ok())
        return reader.Result();
    if (count > streamSize / kMinLegacyNodeSize)
        return Malformed();
    dynamic_array<ArchiveNode> found(nodes.get_memory_label());
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node{0, 0, 0, core::string(kMemFile)};
        reader.String(node.path, FileEntryData::kMaxPathLength);
        node.offset = reader.U32();
        node.size = reader.U32();
        node.flags = LegacyNodeFlags(node.path);
        if (!reader.Ok())
            return reader.Result();
        found.push_back(node);
    }
    if (!NodesAccepted(found, streamSize))
        return Malformed();
    nodes.swap(found);
    return kArchiveReadOk;
}
