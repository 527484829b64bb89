/*
 * Feeds archives in the current and the older forms to the layout reader and checks the header,
 * block list and directory it returns. A writer produces each archive and reports where it put its
 * fields, so tests can patch one field and expect a given result code. Read wraps the bytes in a
 * memory file, and ExpectNodes compares the directory with the nodes that were written. Three
 * outcomes are told apart: a good layout, data that cannot be read, and bytes that are refused as
 * an archive.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "tests/Support/ArchiveWriter.h"

namespace
{
// Mostly cycles through the letters a to e, so it compresses well, with a byte that varies more at
// each 13th index. The seed shifts the pattern, so nodes with different seeds differ. With seed 1,
// index 1 gives 'c' and index 13 gives 13.
ArchiveBytes Bytes(size_t size, uint8_t seed)
{
    ArchiveBytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i % 13 == 0) ? seed * i : 'a' + (i + seed) % 5);
    return bytes;
}

// The sizes add up to 275000 bytes, a total that the block count in a later test relies on.
std::vector<ArchiveWriterNode> SampleNodes()
{
    return {{"globalgamemanagers", Bytes(70000, 1), 4}, {"level0", Bytes(200000, 2), 4}, {"sharedassets0.resource", Bytes(5000, 3), 0}};
}

// Joins the nodes in order into the uncompressed stream, which is what node offsets index and what
// the stored hash covers.
ArchiveBytes Concatenated(const std::vector<ArchiveWriterNode>& nodes)
{
    ArchiveBytes stream;
    for (const ArchiveWriterNode& node : nodes)
        stream.insert(stream.end(), node.data.begin(), node.data.end());
    return stream;
}

// Reads the layout of bytes held in a memory file.
struct Opened
{
    int32_t result;
    ArchiveStorageLayout layout;
};

Opened Read(const ArchiveBytes& bytes)
{
    // The extra byte is not part of the file, whose size is still bytes.size(). The copy is handed
    // over with true as the last argument, while the files further down that only borrow a
    // vector's memory pass false.
    uint8_t* copy = static_cast<uint8_t*>(AllocateMemory(bytes.size() + 1, 16, kMemTest, kAllocateOptionNone, __FILE__, __LINE__));
    memcpy(copy, bytes.data(), bytes.size());
    FileEntryData entry = CreateMemoryFileEntry(kMemTest, kFileRead, copy, bytes.size(), true);
    FileAccessor accessor;
    // A file that does not open is reported as unreadable, since the result is set before the
    // attempt.
    Opened opened{kArchiveReadUnreadable, ArchiveStorageLayout()};
    if (!accessor.Open(entry, kFileRead))
        return opened;
    opened.result = ReadArchiveStorageLayout(accessor, 0, opened.layout);
    return opened;
}

// Nodes lie back to back, so each offset is the sum of the sizes before it: 0, 70000 and 270000
// for the sample nodes. The ASSERT leaves only this helper when the counts differ; the calling
// test runs on.
void ExpectNodes(const ArchiveStorageLayout& layout, const std::vector<ArchiveWriterNode>& nodes)
{
    ASSERT_EQ(layout.nodes.size(), nodes.size());
    uint64_t offset = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(layout.nodes[i].path, nodes[i].path.c_str());
        EXPECT_EQ(layout.nodes[i].size, nodes[i].data.size());
        EXPECT_EQ(layout.nodes[i].offset, offset);
        offset += nodes[i].data.size();
    }
}

// One combination of settings: how data blocks are compressed, how the blocks info is compressed,
// whether that info sits at the end, and whether blocks are streamed.
struct FormCase
{
    uint16_t blockType;
    uint32_t infoType;
    bool atEnd;
    bool streamed;
};

TEST(ArchiveStorageFormat, CurrentFormInEveryCombination)
{
    const std::vector<ArchiveWriterNode> nodes = SampleNodes();
    // A selection and not the full product. Streaming is paired with type 1 only, because the
    // malformed cases below show a streamed block of type 2 being refused.
    const FormCase cases[] = {
        {0, 0, false, false}, {2, 0, false, false}, {3, 2, true, false}, {1, 1, false, false},
        {1, 3, true, true},   {0, 1, true, false},  {2, 2, false, false},
    };
    for (const FormCase& form : cases)
    {
        SCOPED_TRACE(testing::Message() << "blocks " << form.blockType << " info " << form.infoType << " at end " << form.atEnd);
        ArchiveWriterOptions options;
        options.blockCompression = form.blockType;
        options.blocksInfoCompression = form.infoType;
        options.blocksInfoAtEnd = form.atEnd;
        options.streamedBlocks = form.streamed;
        ArchiveWriterLayout where;
        // The writer fills in where it placed things, so the reader is compared with real
        // positions and sizes instead of fixed numbers that would change with the compressor.
        const ArchiveBytes archive = WriteArchive(nodes, options, &where);
        const Opened opened = Read(archive);
        ASSERT_EQ(opened.result, kArchiveReadOk);
        const ArchiveStorageLayout& layout = opened.layout;
        EXPECT_EQ(layout.header.signature, "QuarnFS");
        EXPECT_EQ(layout.header.version, 6u);
        EXPECT_EQ(layout.header.versionText, "6.x.x");
        EXPECT_EQ(layout.header.engineVersionText, "1.0.0f1");
        EXPECT_EQ(layout.header.totalSize, archive.size());
        EXPECT_EQ(layout.dataOffset, where.dataStart);
        uint8_t hash[16];
        // The hash is taken over the uncompressed node data, so it is the same for each
        // compression type.
        HashArchiveStream(Concatenated(nodes), hash);
        EXPECT_EQ(memcmp(layout.dataHash, hash, 16), 0);
        ASSERT_EQ(layout.blocks.size(), where.blockCompressedSizes.size());
        for (size_t i = 0; i < layout.blocks.size(); ++i)
        {
            EXPECT_EQ(layout.blocks[i].compressedSize, where.blockCompressedSizes[i]);
            EXPECT_EQ(layout.blocks[i].uncompressedSize, where.blockUncompressedSizes[i]);
            // The low six bits hold the compression type. The mask is needed because streamed
            // blocks also set 0x40.
            EXPECT_EQ(layout.blocks[i].flags & 0x3F, form.blockType);
        }
        ExpectNodes(layout, nodes);
        EXPECT_TRUE(layout.directoryRead);
        EXPECT_FALSE(layout.skipLzmaLength);
    }
}

TEST(ArchiveStorageFormat, WebSignatureMovesBlocksInfoAndDataTwoBytesOn)
{
    const std::vector<ArchiveWriterNode> nodes = SampleNodes();
    ArchiveWriterOptions options;
    // Both archives come from the same nodes and options apart from the signature, so the
    // difference in offset is due to that alone. The web signature is one character longer, yet
    // the data moves by two bytes, so its length does not explain the whole shift.
    const Opened plain = Read(WriteArchive(nodes, options));
    options.webSignature = true;
    const Opened web = Read(WriteArchive(nodes, options));
    ASSERT_EQ(plain.result, kArchiveReadOk);
    ASSERT_EQ(web.result, kArchiveReadOk);
    EXPECT_EQ(web.layout.header.signature, "QuarnWeb");
    EXPECT_EQ(web.layout.dataOffset, plain.layout.dataOffset + 2);
    ExpectNodes(web.layout, nodes);
}

TEST(ArchiveStorageFormat, VersionsAndBlocksInfoSizes)
{
    ArchiveWriterLayout where;
    const ArchiveBytes archive = WriteArchive(SampleNodes(), ArchiveWriterOptions(), &where);
    // Each version is patched into a fresh copy, so only this field differs. Versions up to 6 are
    // tried here and accepted; 7 is refused below.
    for (uint32_t version : {0u, 5u, 6u})
    {
        ArchiveBytes patched = archive;
        PatchU32(patched, where.versionField, version);
        EXPECT_EQ(Read(patched).result, kArchiveReadOk) << version;
    }
    ArchiveBytes seven = archive;
    PatchU32(seven, where.versionField, 7);
    EXPECT_EQ(Read(seven).result, kArchiveReadNotAnArchive);

    ArchiveWriterOptions compressedInfo;
    compressedInfo.blocksInfoCompression = 2;
    // The positions are written again along with the new archive, since those of the earlier one
    // need not fit it.
    ArchiveBytes sizes = WriteArchive(SampleNodes(), compressedInfo, &where);
    // The first size, 100, is now larger than the second, 99; compressed info may not be larger
    // than its unpacked form, so the archive is refused.
    PatchU32(sizes, where.blocksInfoSizesField, 100);
    PatchU32(sizes, where.blocksInfoSizesField + 4, 99);
    EXPECT_EQ(Read(sizes).result, kArchiveReadNotAnArchive);
}

TEST(ArchiveStorageFormat, WithoutTheDirectoryFlagTheDirectoryIsEmpty)
{
    ArchiveWriterOptions options;
    // Leaving out the directory is not an error: the read succeeds with the block list filled and
    // no nodes.
    options.directoryInBlocksInfo = false;
    const Opened opened = Read(WriteArchive(SampleNodes(), options));
    ASSERT_EQ(opened.result, kArchiveReadOk);
    EXPECT_TRUE(opened.layout.nodes.empty());
    EXPECT_FALSE(opened.layout.blocks.empty());
}

TEST(ArchiveStorageFormat, LegacyRawDirectoryFlagsComeFromTheExtension)
{
    // These older archives store no node flags, so the reader derives them from the name. The
    // .assets and .sharedAssets names and those without an extension get 4, and .resS gets 0. In
    // "dir.v2/noext" the dot belongs to the folder, so the node counts as having no extension.
    const std::vector<ArchiveWriterNode> nodes = {
        {"level0", Bytes(100, 1)}, {"sharedassets0.assets", Bytes(50, 2)}, {"data/x.sharedAssets", Bytes(5, 3)}, {"res.resS", Bytes(10, 4)},
        {"dir.v2/noext", Bytes(1, 5)}};
    for (uint32_t version : {1u, 3u, 5u})
    {
        const Opened opened = Read(WriteLegacyRawArchive(nodes, version));
        ASSERT_EQ(opened.result, kArchiveReadOk) << version;
        const ArchiveStorageLayout& layout = opened.layout;
        ASSERT_EQ(layout.nodes.size(), nodes.size());
        EXPECT_EQ(layout.nodes[0].flags, 4u);
        EXPECT_EQ(layout.nodes[1].flags, 4u);
        EXPECT_EQ(layout.nodes[2].flags, 4u);
        EXPECT_EQ(layout.nodes[3].flags, 0u);
        EXPECT_EQ(layout.nodes[4].flags, 4u);
        ASSERT_EQ(layout.blocks.size(), 1u);
        // The whole data is one block whose flags are the streamed bit 0x40 with compression type
        // 0.
        EXPECT_EQ(layout.blocks[0].flags, 0x40);
        EXPECT_TRUE(layout.directoryRead);
    }
}

TEST(ArchiveStorageFormat, LegacyRawLeadingCountAbovePairsIsUnreadable)
{
    ArchiveBytes archive = WriteLegacyRawArchive({{"level0", Bytes(10, 1)}}, 3);
    // signature 9, version 4, two texts 7 + 8, skipped word 4, data position 4: the leading count follows.
    PatchU32(archive, 9 + 4 + 7 + 8 + 4 + 4, 2);
    EXPECT_EQ(Read(archive).result, kArchiveReadUnreadable);
}

TEST(ArchiveStorageFormat, LegacyWebSkipsTheLengthAndLeavesTheDirectoryInTheData)
{
    const std::vector<ArchiveWriterNode> nodes = {{"level0", Bytes(3000, 1)}, {"mainData", Bytes(100, 2)}};
    const ArchiveBytes archive = WriteLegacyWebArchive(nodes, 3);
    const Opened opened = Read(archive);
    ASSERT_EQ(opened.result, kArchiveReadOk);
    const ArchiveStorageLayout& layout = opened.layout;
    EXPECT_TRUE(layout.skipLzmaLength);
    EXPECT_FALSE(layout.directoryRead);
    ASSERT_EQ(layout.blocks.size(), 1u);
    // 0x41 is the streamed bit 0x40 together with compression type 1.
    EXPECT_EQ(layout.blocks[0].flags, 0x41);
    // Eight bytes of stored length stand between the LZMA properties and the coded data. They
    // belong to the file but not to the block's compressed size.
    EXPECT_EQ(layout.blocks[0].compressedSize + 8, archive.size() - layout.dataOffset);

    // The directory, once the stream is decoded (properties, then the data after the 8 length bytes).
    ArchiveBytes coded(archive.begin() + layout.dataOffset, archive.begin() + layout.dataOffset + 5);
    coded.insert(coded.end(), archive.begin() + layout.dataOffset + 13, archive.end());
    IDecompressor* decoder = CreateDecompressor(1, kMemTest);
    ArchiveBytes stream(layout.blocks[0].uncompressedSize);
    // Both sizes are passed by pointer, so they need variables of their own.
    uint64_t srcSize = coded.size();
    uint64_t dstSize = stream.size();
    ASSERT_TRUE(decoder->DecompressMemory(coded.data(), &srcSize, stream.data(), &dstSize));
    DestroyDecompressor(decoder, kMemTest);

    // A prefix too short is not yet readable; the whole stream is.
    FileEntryData partial = CreateMemoryFileEntry(kMemTest, kFileRead, stream.data(), 12, false);
    FileAccessor partialReader;
    ASSERT_TRUE(partialReader.Open(partial, kFileRead));
    dynamic_array<ArchiveNode> found(kMemTest);
    EXPECT_EQ(ReadLegacyDirectory(partialReader, stream.size(), found), kArchiveReadUnreadable);
    FileEntryData whole = CreateMemoryFileEntry(kMemTest, kFileRead, stream.data(), stream.size(), false);
    FileAccessor wholeReader;
    ASSERT_TRUE(wholeReader.Open(whole, kFileRead));
    ASSERT_EQ(ReadLegacyDirectory(wholeReader, stream.size(), found), kArchiveReadOk);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].path, "mainData");
    EXPECT_EQ(found[1].size, 100u);
    // Directory offsets count from the start of the decoded stream and not from the end of the
    // directory.
    EXPECT_EQ(memcmp(stream.data() + found[1].offset, nodes[1].data.data(), 100), 0);
}

TEST(ArchiveStorageFormat, LegacyArchiveVersionFive)
{
    ArchiveWriterOptions options;
    // With 50000-byte blocks the 275000 bytes need six, the last holding 25000. The expected count
    // rounds up: 324999 / 50000 is 6.
    options.blockSize = 50000;
    options.blockCompression = 2;
    const std::vector<ArchiveWriterNode> nodes = SampleNodes();
    ArchiveBytes archive = WriteLegacyArchive(nodes, options);
    const Opened opened = Read(archive);
    ASSERT_EQ(opened.result, kArchiveReadOk);
    ExpectNodes(opened.layout, nodes);
    EXPECT_EQ(opened.layout.blocks.size(), (70000u + 200000u + 5000u + 49999u) / 50000u);
    EXPECT_EQ(opened.layout.blocks[0].uncompressedSize, 50000u);
    EXPECT_EQ(opened.layout.blocks[0].flags, 2);

    PatchU32(archive, 13 + 8, 4); // the version at the info position
    // Version 4 is refused although nothing else changed, so the version must be tested on its
    // own.
    EXPECT_EQ(Read(archive).result, kArchiveReadNotAnArchive);
}

// Malformed current-form archives, made by patching a stored blocks info:
// 16 hash bytes, the block count, 10 bytes per block, then the directory.
struct Malformation
{
    const char* name;
    // Receives the writer's layout, so a case can find its field without fixed positions.
    std::function<void(ArchiveBytes&, const ArchiveWriterLayout&)> patch;
    // Only the truncated header expects 1; the other cases expect -1.
    int32_t expected;
};

TEST(ArchiveStorageFormat, MalformedArchivesAreRefused)
{
    const std::vector<ArchiveWriterNode> nodes = {{"a", Bytes(300000, 1)}, {"b/c", Bytes(10, 2)}};
    ArchiveWriterLayout where;
    ArchiveWriterOptions options;
    const ArchiveBytes archive = WriteArchive(nodes, options, &where);
    // Skips the 16 hash bytes and the 4-byte block count, which puts the count itself at blocks -
    // 4.
    const uint64_t blocks = where.blocksInfo + 20;
    // A block record is 10 bytes: uncompressed size at 0, compressed size at 4 and 16-bit flags at
    // 8. The multi-byte fields put their high byte first, so patching byte 9 changes the low flag
    // bits that hold the type.
    const uint64_t directory = blocks + 10 * where.blockCompressedSizes.size();
    // Four bytes of node count come before the first node.
    const uint64_t firstNode = directory + 4;
    // A node holds offset, size, flags and path. The path starts 20 bytes in, and "a" with its
    // terminator takes two more, so the second node begins 22 bytes after the first. Renaming the
    // first node would move it.
    const uint64_t secondNode = firstNode + 8 + 8 + 4 + 2;
    // Each case breaks one rule while the rest of the archive stays well formed. For example,
    // "node past the stream" moves the first node to 300000, where its 300000 bytes would end at
    // 600000 in a stream of 300010. "Duplicate paths" rewrites "b/c" as "a" and pads with zeros,
    // so that no other byte moves.
    const Malformation cases[] = {
        {"unknown signature", [](ArchiveBytes& b, auto&) { b[0] = 'X'; }, -1},
        {"truncated header", [](ArchiveBytes& b, auto&) { b.resize(12); }, 1},
        {"truncated data", [](ArchiveBytes& b, auto&) { b.resize(b.size() - 1); }, -1},
        {"total size past the file", [](ArchiveBytes& b, auto& w) { PatchU64(b, w.totalSizeField, b.size() + 1); }, -1},
        {"total size below the header", [](ArchiveBytes& b, auto& w) { PatchU64(b, w.totalSizeField, w.blocksInfo - 1); }, -1},
        {"total size ends in the blocks info", [](ArchiveBytes& b, auto& w) { PatchU64(b, w.totalSizeField, w.blocksInfo + w.blocksInfoSize - 1); }, -1},
        {"total size ends in the data", [](ArchiveBytes& b, auto& w) { PatchU64(b, w.totalSizeField, b.size() - 1); }, -1},
        {"blocks info past the file", [](ArchiveBytes& b, auto& w) { PatchU32(b, w.blocksInfoSizesField, 0x7FFFFFFF), PatchU32(b, w.blocksInfoSizesField + 4, 0x7FFFFFFF); }, -1},
        {"blocks info over 16 MiB", [](ArchiveBytes& b, auto& w) { PatchU32(b, w.blocksInfoSizesField + 4, (16u << 20) + 1); }, -1},
        {"stored info of another size", [](ArchiveBytes& b, auto& w) { PatchU32(b, w.blocksInfoSizesField + 4, uint32_t(w.blocksInfoSize + 1)); }, -1},
        {"block count past the info", [blocks](ArchiveBytes& b, auto&) { PatchU32(b, blocks - 4, 1000000); }, -1},
        {"unknown block type", [blocks](ArchiveBytes& b, auto&) { b[blocks + 9] = 5; }, -1},
        {"streamed LZ4 block", [blocks](ArchiveBytes& b, auto&) { b[blocks + 9] = 0x42; }, -1},
        {"whole block over 64 MiB", [blocks](ArchiveBytes& b, auto&) { PatchU32(b, blocks, (64u << 20) + 1); }, -1},
        {"compressed sizes past the file", [blocks](ArchiveBytes& b, auto&) { PatchU32(b, blocks + 4, 0xFFFFFFF0u); }, -1},
        {"node count past the info", [directory](ArchiveBytes& b, auto&) { PatchU32(b, directory, 100000); }, -1},
        {"node past the stream", [firstNode](ArchiveBytes& b, auto&) { PatchU64(b, firstNode, 300000); }, -1},
        {"node size wraps", [firstNode](ArchiveBytes& b, auto&) { PatchU64(b, firstNode + 8, ~uint64_t(0)); }, -1},
        {"empty path", [firstNode](ArchiveBytes& b, auto&) { b[firstNode + 20] = 0; }, -1},
        {"leading slash", [firstNode](ArchiveBytes& b, auto&) { b[firstNode + 20] = '/'; }, -1},
        {"backslash", [secondNode](ArchiveBytes& b, auto&) { b[secondNode + 21] = '\\'; }, -1},
        {"duplicate paths", [secondNode](ArchiveBytes& b, auto&) { b[secondNode + 20] = 'a', b[secondNode + 21] = 0, b[secondNode + 22] = 0; }, -1},
        {"path runs out of the info", [](ArchiveBytes& b, auto& w) { b[w.blocksInfo + w.blocksInfoSize - 1] = 'x'; }, -1},
    };
    for (const Malformation& malformation : cases)
    {
        // Patching a fresh copy keeps one case from affecting the next.
        ArchiveBytes patched = archive;
        malformation.patch(patched, where);
        EXPECT_EQ(Read(patched).result, malformation.expected) << malformation.name;
    }
}

// An archive at the front of a larger file ends at its declared size: the
// bytes after it are neither its blocks info (even when that sits at the
// end) nor its data.
TEST(ArchiveStorageFormat, TheDeclaredTotalSizeBoundsAnArchiveInsideALargerFile)
{
    const std::vector<ArchiveWriterNode> nodes = SampleNodes();
    for (bool atEnd : {false, true})
    {
        SCOPED_TRACE(atEnd);
        ArchiveWriterOptions options;
        options.blockCompression = kCompressionLZ4;
        options.blocksInfoAtEnd = atEnd;
        const ArchiveBytes archive = WriteArchive(nodes, options);
        ArchiveBytes larger = archive;
        // The filler follows the archive directly, so a reader that went by the file size would
        // take these bytes for the blocks info at the end.
        larger.insert(larger.end(), 5000, 0xEE);
        const Opened opened = Read(larger);
        ASSERT_EQ(opened.result, kArchiveReadOk);
        // The data end is the declared total size for both placements, so with the info at the end
        // it lies behind that info and not before it.
        EXPECT_EQ(opened.layout.dataEnd, archive.size());
        ExpectNodes(opened.layout, nodes);
    }
}

TEST(ArchiveStorageFormat, ParentComponentsAndLongStringsAreRefused)
{
    // Two dots are refused only as a whole path component, wherever it stands. Names that merely
    // start or end with two dots, such as "..a" or "a..", are accepted by the loop after this one.
    for (const char* path : {"..", "../x", "a/../b", "a/.."})
        EXPECT_EQ(Read(WriteArchive({{path, Bytes(10, 1)}}, ArchiveWriterOptions())).result, kArchiveReadNotAnArchive) << path;
    for (const char* path : {"..a", "a..", "a/..b/c", ".x"})
        EXPECT_EQ(Read(WriteArchive({{path, Bytes(10, 1)}}, ArchiveWriterOptions())).result, kArchiveReadOk) << path;

    ArchiveWriterOptions options;
    // The longest text accepted is 256 characters, so 256 and 257 lie on either side of the limit.
    options.versionText = std::string(256, 'v');
    EXPECT_EQ(Read(WriteArchive(SampleNodes(), options)).result, kArchiveReadOk);
    options.versionText = std::string(257, 'v');
    EXPECT_EQ(Read(WriteArchive(SampleNodes(), options)).result, kArchiveReadNotAnArchive);
}

TEST(ArchiveStorageFormat, BlocksInfoWithAnOversizedLzmaDictionaryIsRefused)
{
    ArchiveWriterOptions options;
    options.blocksInfoCompression = 1;
    ArchiveWriterLayout where;
    ArchiveBytes archive = WriteArchive(SampleNodes(), options, &where);
    // Reading the unpatched archive first shows that the refusal below comes from the one changed
    // byte.
    ASSERT_EQ(Read(archive).result, kArchiveReadOk);
    // LZMA properties are one parameter byte and a 32-bit dictionary size with its low byte first.
    // Index 4 is therefore the top byte, and 0x10 there means at least 0x10000000 bytes. The size
    // has to be refused before a decoder allocates that much.
    archive[where.blocksInfo + 4] = 0x10; // dictionary 256 MiB
    EXPECT_EQ(Read(archive).result, kArchiveReadNotAnArchive);
}
}
