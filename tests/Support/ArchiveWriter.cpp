/*
 * Builds archives as byte vectors for tests. The compression functions and WriteArchive wrap calls
 * that return false on failure and throw instead, so that a test does not go on with incomplete
 * bytes. The three legacy writers lay out older formats by hand: node data is joined into one
 * stream, offsets are counted along it, and the stream is stored raw, as one LZMA block, or in
 * separate blocks. Positions known only later are first written as zero and then patched.
 */
#include "tests/Support/ArchiveWriter.h"
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{
void PutBytes(ArchiveBytes& out, const ArchiveBytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Nodes are joined in order with no padding, which is what Offsets assumes when it adds up the
// sizes.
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
    // With base 14 and nodes of 3 and 5 bytes the offsets are 14 and 17. An empty node shares its
    // offset with the one after it.
    std::vector<uint64_t> offsets;
    uint64_t at = base;
    for (const ArchiveWriterNode& node : nodes)
    {
        offsets.push_back(at);
        at += node.data.size();
    }
    return offsets;
}

// The two size lists run in parallel, with one entry in each for a block, and data holds the
// packed blocks back to back.
struct Blocks
{
    std::vector<uint32_t> uncompressed;
    std::vector<uint32_t> compressed;
    ArchiveBytes data;
};

Blocks CutIntoBlocks(const ArchiveBytes& stream, uint32_t blockSize, uint32_t type)
{
    Blocks blocks;
    // The last block takes what is left: 10 bytes with a blockSize of 4 give blocks of 4, 4 and 2.
    // blockSize must be above zero, or the loop would not advance. An empty stream gives no
    // blocks.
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
    // The directory size is needed before the directory is written, because offsets count from the
    // start of the stream, directory included. It is 4 bytes for the count, and for each node the
    // path, one more byte and two 32-bit fields. One node with path "a" gives 4 + 1 + 1 + 8 = 14,
    // so its data starts at 14. A change to the fields below must be matched here.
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

// Writes the header shared by the raw and web formats and returns through dataPositionField where
// the data position is stored. The caller patches that field once the header is complete, since
// its length depends on the version and the strings.
ArchiveBytes LegacyHeader(const char* signature, uint32_t version, uint32_t dataPositionPlaceholder, uint32_t compressed, uint32_t uncompressed,
                          uint64_t* dataPositionField)
{
    ArchiveBytes out;
    PutString(out, signature);
    PutU32(out, version);
    PutString(out, "legacy");
    PutString(out, "1.0.0f1");
    // Later versions only add fields: 20 bytes here from version 4, and one 32-bit field each from
    // versions 2 and 3 at the end. A reader has to apply the same conditions to stay aligned.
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

ArchiveBytes CompressLz4(const uint8_t* data, uint64_t size, bool highCompression)
{
    ArchiveBytes out;
    if (!CompressLz4Block(data, size, highCompression, out))
        throw std::runtime_error("LZ4 compression failed");
    return out;
}

ArchiveBytes CompressLzma(const uint8_t* data, uint64_t size, uint32_t dictionarySize)
{
    ArchiveBytes out;
    if (!CompressLzmaBlock(data, size, dictionarySize, out))
        throw std::runtime_error("LZMA compression failed");
    return out;
}

ArchiveBytes CompressBlock(const uint8_t* data, uint64_t size, uint32_t type)
{
    ArchiveBytes out;
    if (!CompressBlockData(data, size, type, out))
        throw std::runtime_error("block compression failed");
    return out;
}

ArchiveBytes WriteArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options, ArchiveWriterLayout* layout)
{
    ArchiveBytes out;
    std::string error;
    // The error text filled in by WriteArchiveBytes becomes the message of the exception.
    if (!WriteArchiveBytes(nodes, options, out, error, layout))
        throw std::runtime_error(error);
    return out;
}

ArchiveBytes WriteLegacyRawArchive(const std::vector<ArchiveWriterNode>& nodes, uint32_t version)
{
    const ArchiveBytes stream = LegacyDirectoryAndData(nodes);
    uint64_t dataPositionField = 0;
    // Nothing is compressed, so the same length is given for both the compressed and the
    // uncompressed size.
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
    // An .lzma header has 5 bytes of properties followed by the uncompressed size in 8 bytes,
    // lowest byte first. CompressLzma returns its output without that size, so it is inserted
    // after the fifth byte. A stream of 300 bytes gives 2C 01 and then six zero bytes.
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
    // The info part starts right after the 8-byte field, which is patched with this position.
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
    // This position is counted from the start of the info part, while the data position patched at
    // the end is counted from the start of the archive.
    PatchU32(out, directoryField, static_cast<uint32_t>(out.size() - info));
    const uint64_t dataPositionField = out.size();
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(nodes.size()));
    // Offsets start at 0 here because the directory is not part of the block stream, unlike in the
    // raw and web formats.
    const std::vector<uint64_t> offsets = Offsets(nodes, 0);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        PutU64(out, offsets[i]);
        PutU64(out, nodes[i].data.size());
        PutU32(out, nodes[i].flags);
        PutString(out, nodes[i].path);
    }
    PutU32(out, static_cast<uint32_t>(blocks.uncompressed.size()));
    // Without blocks only the count of zero is written, and both tables, including their extra
    // entries, are left out.
    if (!blocks.uncompressed.empty())
    {
        const uint64_t base = 1000; // ends are counted from any base
        PutU64(out, base);
        uint64_t end = base;
        // Blocks of 4, 4 and 2 bytes are written as 1000, 1004, 1008 and 1010. A block's size is
        // the difference between neighbours, so there is one value more than there are blocks.
        for (uint32_t size : blocks.uncompressed)
            PutU64(out, end += size);
        uint64_t offset = 0;
        // The loop runs one step past the last block so that its packed size can also be found by
        // subtraction: packed sizes 3, 3 and 2 give offsets 0, 3, 6 and 8. The inner check keeps
        // the extra step from reading beyond the list.
        for (size_t i = 0; i <= blocks.compressed.size(); ++i)
        {
            PutU64(out, offset);
            PutU32(out, options.blockCompression);
            PutU32(out, options.streamedBlocks ? 1 : 0);
            if (i < blocks.compressed.size())
                offset += blocks.compressed[i];
        }
    }
    // This patch has to wait until both tables are written, as the data begins directly behind
    // them.
    PatchU32(out, dataPositionField, static_cast<uint32_t>(out.size()));
    PutBytes(out, blocks.data);
    return out;
}
