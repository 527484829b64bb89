#include "tests/Support/ArchiveWriter.h"
#include <cstdlib>
#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <stdexcept>
#include <lzma/LzmaEnc.h>

namespace
{
void* EncoderAlloc(void*, size_t size) { return std::malloc(size ? size : 1); }
void EncoderFree(void*, void* address) { std::free(address); }
ISzAlloc gEncoderAllocator = {EncoderAlloc, EncoderFree};

void PutBytes(ArchiveBytes& out, const ArchiveBytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

ArchiveBytes Stream(const std::vector<ArchiveWriterNode>& nodes)
{
    ArchiveBytes stream;
    for (const ArchiveWriterNode& node : nodes)
        PutBytes(stream, node.data);
    return stream;
}

// Offsets of each node inside the stream, in order.
std::vector<uint64_t> Offsets(const std::vector<ArchiveWriterNode>& nodes, uint64_t base)
{
    std::vector<uint64_t> offsets;
    uint64_t at = base;
    for (const ArchiveWriterNode& node : nodes)
    {
        offsets.push_back(at);
        at += node.data.size();
    }
    return offsets;
}

struct Blocks
{
    std::vector<uint32_t> uncompressed;
    std::vector<uint32_t> compressed;
    ArchiveBytes data;
};

Blocks CutIntoBlocks(const ArchiveBytes& stream, uint32_t blockSize, uint32_t type)
{
    Blocks blocks;
    for (uint64_t at = 0; at < stream.size(); at += blockSize)
    {
        const uint64_t size = std::min<uint64_t>(blockSize, stream.size() - at);
        const ArchiveBytes packed = CompressBlock(stream.data() + at, size, type);
        blocks.uncompressed.push_back(static_cast<uint32_t>(size));
        blocks.compressed.push_back(static_cast<uint32_t>(packed.size()));
        PutBytes(blocks.data, packed);
    }
    return blocks;
}

ArchiveBytes LegacyDirectoryAndData(const std::vector<ArchiveWriterNode>& nodes)
{
    uint64_t directorySize = 4;
    for (const ArchiveWriterNode& node : nodes)
        directorySize += node.path.size() + 1 + 8;
    ArchiveBytes stream;
    PutU32(stream, static_cast<uint32_t>(nodes.size()));
    const std::vector<uint64_t> offsets = Offsets(nodes, directorySize);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        PutString(stream, nodes[i].path);
        PutU32(stream, static_cast<uint32_t>(offsets[i]));
        PutU32(stream, static_cast<uint32_t>(nodes[i].data.size()));
    }
    for (const ArchiveWriterNode& node : nodes)
        PutBytes(stream, node.data);
    return stream;
}

ArchiveBytes LegacyHeader(const char* signature, uint32_t version, uint32_t dataPositionPlaceholder, uint32_t compressed, uint32_t uncompressed,
                          uint64_t* dataPositionField)
{
    ArchiveBytes out;
    PutString(out, signature);
    PutU32(out, version);
    PutString(out, "legacy");
    PutString(out, "1.0.0f1");
    if (version >= 4)
    {
        out.insert(out.end(), 16, 0);
        PutU32(out, 0);
    }
    PutU32(out, 0);
    *dataPositionField = out.size();
    PutU32(out, dataPositionPlaceholder);
    PutU32(out, 1); // leading count
    PutU32(out, 1); // pair count
    PutU32(out, compressed);
    PutU32(out, uncompressed);
    if (version >= 2)
        PutU32(out, 0);
    if (version >= 3)
        PutU32(out, 0);
    return out;
}
}

void PutU16(ArchiveBytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutU32(ArchiveBytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutU64(ArchiveBytes& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutString(ArchiveBytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PatchU32(ArchiveBytes& bytes, uint64_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void PatchU64(ArchiveBytes& bytes, uint64_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (56 - 8 * i));
}

ArchiveBytes CompressLz4(const uint8_t* data, uint64_t size, bool highCompression)
{
    ArchiveBytes out(LZ4_compressBound(static_cast<int>(size)));
    const int written = highCompression
                            ? LZ4_compress_HC(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data()), static_cast<int>(size),
                                              static_cast<int>(out.size()), LZ4HC_CLEVEL_DEFAULT)
                            : LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data()), static_cast<int>(size),
                                                   static_cast<int>(out.size()));
    if (written <= 0)
        throw std::runtime_error("LZ4 compression failed");
    out.resize(written);
    return out;
}

ArchiveBytes CompressLzma(const uint8_t* data, uint64_t size, uint32_t dictionarySize)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.dictSize = dictionarySize;
    props.level = 5;
    ArchiveBytes out(size + size / 3 + 256 + 5);
    SizeT written = out.size() - 5;
    SizeT propsSize = 5;
    const SRes result = LzmaEncode(out.data() + 5, &written, data, size, &props, out.data(), &propsSize, 0, nullptr, &gEncoderAllocator,
                                   &gEncoderAllocator);
    if (result != SZ_OK || propsSize != 5)
        throw std::runtime_error("LZMA compression failed");
    out.resize(written + 5);
    return out;
}

ArchiveBytes CompressBlock(const uint8_t* data, uint64_t size, uint32_t type)
{
    switch (type)
    {
    case 1:
        return CompressLzma(data, size);
    case 2:
        return CompressLz4(data, size, false);
    case 3:
        return CompressLz4(data, size, true);
    default:
        return ArchiveBytes(data, data + size);
    }
}

ArchiveBytes WriteArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options, ArchiveWriterLayout* layout)
{
    const ArchiveBytes stream = Stream(nodes);
    const Blocks blocks = CutIntoBlocks(stream, options.blockSize, options.blockCompression);

    ArchiveBytes info(16, 0xAB); // the data hash, never verified
    PutU32(info, static_cast<uint32_t>(blocks.uncompressed.size()));
    const uint16_t blockFlags = static_cast<uint16_t>((options.blockCompression & 0x3F) | (options.streamedBlocks ? 0x40 : 0));
    for (size_t i = 0; i < blocks.uncompressed.size(); ++i)
    {
        PutU32(info, blocks.uncompressed[i]);
        PutU32(info, blocks.compressed[i]);
        PutU16(info, blockFlags);
    }
    if (options.directoryInBlocksInfo)
    {
        PutU32(info, static_cast<uint32_t>(nodes.size()));
        const std::vector<uint64_t> offsets = Offsets(nodes, 0);
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            PutU64(info, offsets[i]);
            PutU64(info, nodes[i].data.size());
            PutU32(info, nodes[i].flags);
            PutString(info, nodes[i].path);
        }
    }
    const ArchiveBytes packedInfo = CompressBlock(info.data(), info.size(), options.blocksInfoCompression);

    uint32_t flags = options.blocksInfoCompression & 0x3F;
    if (options.directoryInBlocksInfo)
        flags |= 0x40;
    if (options.blocksInfoAtEnd)
        flags |= 0x80;
    if (options.webSignature)
        flags |= 0x100;

    ArchiveWriterLayout where;
    ArchiveBytes out;
    PutString(out, options.webSignature ? "QuarnWeb" : "QuarnFS");
    where.versionField = out.size();
    PutU32(out, options.version);
    PutString(out, options.versionText);
    PutString(out, options.engineVersionText);
    where.totalSizeField = out.size();
    PutU64(out, 0);
    where.blocksInfoSizesField = out.size();
    PutU32(out, static_cast<uint32_t>(packedInfo.size()));
    PutU32(out, static_cast<uint32_t>(info.size()));
    where.flagsField = out.size();
    PutU32(out, flags);
    if (options.webSignature)
        out.push_back(0); // the byte the reader skips after the flags
    if (!options.blocksInfoAtEnd)
    {
        where.blocksInfo = out.size();
        PutBytes(out, packedInfo);
    }
    where.dataStart = out.size();
    PutBytes(out, blocks.data);
    if (options.blocksInfoAtEnd)
    {
        where.blocksInfo = out.size();
        PutBytes(out, packedInfo);
    }
    where.blocksInfoSize = packedInfo.size();
    where.blockUncompressedSizes = blocks.uncompressed;
    where.blockCompressedSizes = blocks.compressed;
    PatchU64(out, where.totalSizeField, out.size());
    if (layout)
        *layout = where;
    return out;
}

ArchiveBytes WriteLegacyRawArchive(const std::vector<ArchiveWriterNode>& nodes, uint32_t version)
{
    const ArchiveBytes stream = LegacyDirectoryAndData(nodes);
    uint64_t dataPositionField = 0;
    ArchiveBytes out = LegacyHeader("QuarnRaw", version, 0, static_cast<uint32_t>(stream.size()), static_cast<uint32_t>(stream.size()),
                                    &dataPositionField);
    PatchU32(out, dataPositionField, static_cast<uint32_t>(out.size()));
    PutBytes(out, stream);
    return out;
}

ArchiveBytes WriteLegacyWebArchive(const std::vector<ArchiveWriterNode>& nodes, uint32_t version)
{
    const ArchiveBytes stream = LegacyDirectoryAndData(nodes);
    const ArchiveBytes packed = CompressLzma(stream.data(), stream.size());
    ArchiveBytes block(packed.begin(), packed.begin() + 5);
    for (int i = 0; i < 8; ++i)
        block.push_back(static_cast<uint8_t>(static_cast<uint64_t>(stream.size()) >> (8 * i)));
    block.insert(block.end(), packed.begin() + 5, packed.end());
    uint64_t dataPositionField = 0;
    ArchiveBytes out = LegacyHeader("QuarnWeb", version, 0, static_cast<uint32_t>(block.size()), static_cast<uint32_t>(stream.size()),
                                    &dataPositionField);
    PatchU32(out, dataPositionField, static_cast<uint32_t>(out.size()));
    PutBytes(out, block);
    return out;
}

ArchiveBytes WriteLegacyArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options)
{
    const ArchiveBytes stream = Stream(nodes);
    const Blocks blocks = CutIntoBlocks(stream, options.blockSize, options.blockCompression);

    ArchiveBytes out;
    PutString(out, "QuarnArchive");
    const uint64_t infoPositionField = out.size();
    PutU64(out, 0);
    const uint64_t info = out.size();
    PatchU64(out, infoPositionField, info);
    PutU32(out, 5);
    PutString(out, options.versionText);
    PutString(out, options.engineVersionText);
    out.insert(out.end(), 16, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    const uint64_t directoryField = out.size();
    PutU32(out, 0);
    PatchU32(out, directoryField, static_cast<uint32_t>(out.size() - info));
    const uint64_t dataPositionField = out.size();
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(nodes.size()));
    const std::vector<uint64_t> offsets = Offsets(nodes, 0);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        PutU64(out, offsets[i]);
        PutU64(out, nodes[i].data.size());
        PutU32(out, nodes[i].flags);
        PutString(out, nodes[i].path);
    }
    PutU32(out, static_cast<uint32_t>(blocks.uncompressed.size()));
    if (!blocks.uncompressed.empty())
    {
        const uint64_t base = 1000; // ends are counted from any base
        PutU64(out, base);
        uint64_t end = base;
        for (uint32_t size : blocks.uncompressed)
            PutU64(out, end += size);
        uint64_t offset = 0;
        for (size_t i = 0; i <= blocks.compressed.size(); ++i)
        {
            PutU64(out, offset);
            PutU32(out, options.blockCompression);
            PutU32(out, options.streamedBlocks ? 1 : 0);
            if (i < blocks.compressed.size())
                offset += blocks.compressed[i];
        }
    }
    PatchU32(out, dataPositionField, static_cast<uint32_t>(out.size()));
    PutBytes(out, blocks.data);
    return out;
}
