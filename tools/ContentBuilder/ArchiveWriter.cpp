/*
 * Turns a list of nodes into one archive image in memory. WriteArchiveBytes joins the node data
 * into a stream, cuts it into blocks, and runs each block and then the blocks info through Pack,
 * which calls the compressors by type. The header is written last, because its sizes and flags
 * depend on how the blocks info came out of Pack. The Put functions append to a growing buffer,
 * while the Patch functions overwrite bytes that are already there.
 */
#include "tools/ContentBuilder/ArchiveWriter.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma/LzmaEnc.h>
#include <xxhash.h>
#include "Runtime/Utilities/Compression/Compression.h"

namespace
{
// Checked against the 64-bit size before it is narrowed to the int that LZ4 takes.
constexpr uint64_t kLz4Limit = 0x7E000000; // LZ4_MAX_INPUT_SIZE

// A request for 0 bytes asks for 1, since malloc(0) may return null and the encoder would take
// that for running out of memory.
void* EncoderAlloc(void*, size_t size) { return std::malloc(size ? size : 1); }
void EncoderFree(void*, void* address) { std::free(address); }
ISzAlloc gEncoderAllocator = {EncoderAlloc, EncoderFree};

void PutBytes(ArchiveBytes& out, const ArchiveBytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

struct PackedBlock
{
    ArchiveBytes bytes;
    uint32_t type = kCompressionNone;
};

// Compresses by type, falling back to the stored form when asked and the
// result is not smaller.
bool Pack(const uint8_t* data, uint64_t size, uint32_t type, bool storeWhenNotSmaller, PackedBlock& out)
{
    out.type = type;
    if (!CompressBlockData(data, size, type, out.bytes))
        return false;
    // An equal size counts as not smaller: a 100-byte block that packs to 100 bytes is stored,
    // which spares the reader the decompression.
    if (type != kCompressionNone && storeWhenNotSmaller && out.bytes.size() >= size)
    {
        out.bytes.assign(data, data + size);
        // The type has to change together with the bytes, because callers write this type, not the
        // one they asked for, into the flags.
        out.type = kCompressionNone;
    }
    return true;
}
}

void PutU16(ArchiveBytes& out, uint16_t value)
{
    // High byte first: 0x1234 is written as 12 34.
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
    // No length is written, so this zero is the only mark of where the text ends.
    out.push_back(0);
}

void PatchU32(ArchiveBytes& bytes, uint64_t at, uint32_t value)
{
    // Overwrites without growing the buffer, so the four bytes from "at" must already exist. The
    // first byte takes the shift of 24, the last the shift of 0.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void PatchU64(ArchiveBytes& bytes, uint64_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (56 - 8 * i));
}

bool CompressLz4Block(const uint8_t* data, uint64_t size, bool highCompression, ArchiveBytes& out)
{
    if (size > kLz4Limit)
        return false;
    const int inputSize = static_cast<int>(size);
    // The bound is LZ4's worst case for this input, so data that cannot be compressed still fits.
    out.resize(static_cast<size_t>(LZ4_compressBound(inputSize)));
    const char* source = reinterpret_cast<const char*>(data);
    char* target = reinterpret_cast<char*>(out.data());
    const int capacity = static_cast<int>(out.size());
    const int written = highCompression ? LZ4_compress_HC(source, target, inputSize, capacity, LZ4HC_CLEVEL_DEFAULT)
                                        : LZ4_compress_default(source, target, inputSize, capacity);
    // LZ4 reports failure as 0, not as an error code.
    if (written <= 0)
        return false;
    out.resize(static_cast<size_t>(written));
    return true;
}

bool CompressLzmaBlock(const uint8_t* data, uint64_t size, uint32_t dictionarySize, ArchiveBytes& out)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.dictSize = dictionarySize;
    props.level = 5;
    props.numThreads = 1;
    // Room for input that grows when coded. A block of 131072 bytes gets 131072 + 43690 + 256 =
    // 175018 bytes for the coded data, plus 5 for the properties in front.
    out.resize(size + size / 3 + 256 + LZMA_PROPS_SIZE);
    // Both sizes go in as capacities and come back as the lengths really written.
    SizeT written = out.size() - LZMA_PROPS_SIZE;
    SizeT propsSize = LZMA_PROPS_SIZE;
    // The coded data starts right behind the properties. The 0 asks for no end mark, so a reader
    // must know the uncompressed size from elsewhere; for archive blocks it is in the block list.
    const SRes result = LzmaEncode(out.data() + LZMA_PROPS_SIZE, &written, data, size, &props, out.data(), &propsSize, 0, nullptr,
                                   &gEncoderAllocator, &gEncoderAllocator);
    if (result != SZ_OK || propsSize != LZMA_PROPS_SIZE)
        return false;
    out.resize(written + LZMA_PROPS_SIZE);
    return true;
}

bool CompressBlockData(const uint8_t* data, uint64_t size, uint32_t type, ArchiveBytes& out)
{
    switch (type)
    {
    case kCompressionLZMA:
        return CompressLzmaBlock(data, size, 1u << 20, out);
    case kCompressionLZ4:
        return CompressLz4Block(data, size, false, out);
    case kCompressionLZ4HC:
        return CompressLz4Block(data, size, true, out);
    default:
        out.assign(data, data + size);
        return true;
    }
}

void HashArchiveStream(const ArchiveBytes& stream, uint8_t out[16])
{
    XXH128_canonical_t canonical;
    // The canonical form has a fixed byte order, so the stored hash is the same whatever the byte
    // order of the building machine.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(stream.data(), stream.size()));
    memcpy(out, canonical.digest, 16);
}

bool WriteArchiveBytes(const std::vector<ArchiveWriteNode>& nodes, const ArchiveWriteOptions& options, ArchiveBytes& out, std::string& error,
                       ArchiveWriteLayout* layout)
{
    // Nothing is added to "out" until all compression has succeeded, so it is empty after any
    // failure, and the caller's layout is left untouched.
    out.clear();
    // With a step of 0 the block loop below would never advance.
    if (options.blockSize == 0)
    {
        error = "the block size is 0";
        return false;
    }
    ArchiveBytes stream;
    std::vector<uint64_t> offsets;
    for (const ArchiveWriteNode& node : nodes)
    {
        // Taken before the append, so it is the node's start in the uncompressed stream. Nodes of
        // 100 and 50 bytes get 0 and 100; an empty node shares its offset with the node after it.
        offsets.push_back(stream.size());
        PutBytes(stream, node.data);
    }

    ArchiveWriteLayout where;
    ArchiveBytes blockData;
    // Blocks ignore node borders. With the default size a stream of 300000 bytes gives blocks of
    // 131072, 131072 and 37856 bytes; an empty stream gives none.
    for (uint64_t at = 0; at < stream.size(); at += options.blockSize)
    {
        const uint64_t size = std::min<uint64_t>(options.blockSize, stream.size() - at);
        PackedBlock packed;
        if (!Pack(stream.data() + at, size, options.blockCompression, options.storeWhenNotSmaller, packed))
        {
            error = "compressing block " + std::to_string(where.blockFlags.size()) + " failed";
            return false;
        }
        where.blockUncompressedSizes.push_back(static_cast<uint32_t>(size));
        where.blockCompressedSizes.push_back(static_cast<uint32_t>(packed.bytes.size()));
        where.blockFlags.push_back(static_cast<uint16_t>((packed.type & kBlockFlagCompressionMask) | (options.streamedBlocks ? kBlockFlagStreamed : 0)));
        PutBytes(blockData, packed.bytes);
    }

    // The first 16 bytes are reserved for the hash, and everything after them is appended.
    ArchiveBytes info(16);
    HashArchiveStream(stream, info.data());
    PutU32(info, static_cast<uint32_t>(where.blockFlags.size()));
    // Each entry takes 10 bytes, so with three blocks the hash, count and list fill 16 + 4 + 30 =
    // 50 bytes.
    for (size_t i = 0; i < where.blockFlags.size(); ++i)
    {
        PutU32(info, where.blockUncompressedSizes[i]);
        PutU32(info, where.blockCompressedSizes[i]);
        PutU16(info, where.blockFlags[i]);
    }
    if (options.directoryInBlocksInfo)
    {
        PutU32(info, static_cast<uint32_t>(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            PutU64(info, offsets[i]);
            PutU64(info, nodes[i].data.size());
            PutU32(info, nodes[i].flags);
            PutString(info, nodes[i].path);
        }
    }
    PackedBlock packedInfo;
    if (!Pack(info.data(), info.size(), options.blocksInfoCompression, options.storeWhenNotSmaller, packedInfo))
    {
        error = "compressing the blocks info failed";
        return false;
    }

    // Uses the type Pack settled on: blocks info that did not shrink is stored, and the flags must
    // then say so.
    uint32_t flags = packedInfo.type & kArchiveFlagCompressionMask;
    if (options.directoryInBlocksInfo)
        flags |= kArchiveFlagDirectoryInBlocksInfo;
    if (options.blocksInfoAtEnd)
        flags |= kArchiveFlagBlocksInfoAtEnd;
    if (options.webSignature)
        flags |= kArchiveFlagWebSignature;

    PutString(out, options.webSignature ? "QuarnWeb" : "QuarnFS");
    where.versionField = out.size();
    PutU32(out, options.version);
    PutString(out, options.versionText);
    PutString(out, options.engineVersionText);
    where.totalSizeField = out.size();
    // A placeholder, as the total is not known until the blocks and blocks info are in place.
    PutU64(out, 0);
    where.blocksInfoSizesField = out.size();
    PutU32(out, static_cast<uint32_t>(packedInfo.bytes.size()));
    PutU32(out, static_cast<uint32_t>(info.size()));
    where.flagsField = out.size();
    PutU32(out, flags);
    if (options.webSignature)
        out.push_back(0); // the byte the reader skips after the flags
    if (!options.blocksInfoAtEnd)
    {
        where.blocksInfo = out.size();
        PutBytes(out, packedInfo.bytes);
    }
    where.dataStart = out.size();
    // With the blocks info at the end, the data follows the header directly.
    PutBytes(out, blockData);
    if (options.blocksInfoAtEnd)
    {
        where.blocksInfo = out.size();
        PutBytes(out, packedInfo.bytes);
    }
    where.blocksInfoSize = packedInfo.bytes.size();
    where.blocksInfoType = packedInfo.type;
    // Has to come after the last append; the total counts the header too.
    PatchU64(out, where.totalSizeField, out.size());
    if (layout)
        *layout = where;
    return true;
}
