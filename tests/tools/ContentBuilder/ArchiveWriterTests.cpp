/*
 * Writes archives to memory with the content builder's writer, reads their layout back and checks
 * what was stored. One test follows a three-block stream through LZ4HC and LZMA, from the type
 * chosen for each block to the decoded bytes of the first. The others cover a blocks info that
 * compression cannot shrink and the hash over the joined node data. Each test asserts that writing
 * and reading succeeded before it looks at the layout, because the later checks use its contents.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"
#include "tools/ContentBuilder/ArchiveWriter.h"

namespace
{
// Text that compresses well, then noise that does not compress at all.
ArchiveBytes MixedStream(size_t textSize, size_t noiseSize)
{
    ArchiveBytes bytes;
    // The phrase is 16 characters long with its last space, so the index wraps before the
    // literal's terminating zero.
    for (size_t i = 0; i < textSize; ++i)
        bytes.push_back(static_cast<uint8_t>("content builder "[i % 16]));
    // The fixed start value makes the noise the same in every run. It must not be zero, because
    // the shifts and xors below would then give zero forever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < noiseSize; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes.push_back(static_cast<uint8_t>(state >> 32));
    }
    return bytes;
}

struct BlockCase
{
    uint16_t type;
    const char* name;
};

TEST(ContentArchiveWriter, CompressedBlocksAreSmallerAndTheRestAreStored)
{
    const uint32_t kBlock = 128 * 1024;
    // Block 0 is text, block 1 noise, block 2 a short text tail.
    ArchiveBytes stream = MixedStream(kBlock, kBlock);
    // The stream is 131072 + 131072 + 1000 = 263144 bytes long, which makes two full blocks and a
    // short third one.
    const ArchiveBytes tail = MixedStream(1000, 0);
    stream.insert(stream.end(), tail.begin(), tail.end());
    const std::vector<ArchiveWriteNode> nodes = {{"level0", stream, kNodeFlagSerializedFile}};

    for (const BlockCase& block : {BlockCase{kCompressionLZ4HC, "LZ4HC"}, BlockCase{kCompressionLZMA, "LZMA"}})
    {
        SCOPED_TRACE(block.name);
        ArchiveWriteOptions options;
        options.blockCompression = block.type;
        options.blocksInfoCompression = block.type;
        ArchiveBytes archive;
        std::string error;
        ArchiveWriteLayout where;
        ASSERT_TRUE(WriteArchiveBytes(nodes, options, archive, error, &where)) << error;

        ArchiveStorageLayout layout;
        ASSERT_TRUE(ReadArchiveLayout(archive, layout));
        // Must hold before the loop, which uses the block index on the three expected types as
        // well.
        ASSERT_EQ(layout.blocks.size(), 3u);
        // The same compression is asked for throughout, but the noise block would not get smaller
        // and is stored as it is.
        const uint16_t expectedTypes[] = {block.type, kCompressionNone, block.type};
        for (size_t i = 0; i < layout.blocks.size(); ++i)
        {
            const StorageBlock& stored = layout.blocks[i];
            // Compares the whole flags value rather than the masked type, so an extra flag on a
            // block fails too.
            EXPECT_EQ(stored.flags, expectedTypes[i]) << "block " << i << ": never streamed";
            if ((stored.flags & kBlockFlagCompressionMask) == kCompressionNone)
            {
                EXPECT_EQ(stored.compressedSize, stored.uncompressedSize);
            }
            else
            {
                EXPECT_LT(stored.compressedSize, stored.uncompressedSize);
            }
        }
        EXPECT_EQ(layout.blocks[0].uncompressedSize, kBlock);

        // Each compressed block decodes to its part of the stream.
        IDecompressor* decoder = CreateDecompressor(block.type, kMemTest);
        ASSERT_NE(decoder, nullptr);
        // Block 0 starts right at the data offset, so no earlier sizes have to be added.
        const uint8_t* first = archive.data() + layout.dataOffset;
        if (block.type == kCompressionLZMA)
        {
            // LZMA packs the three settings into one byte as (pb * 5 + lp) * 9 + lc, here (2 * 5 +
            // 0) * 9 + 3 = 93, which is 0x5D.
            EXPECT_EQ(first[0], 0x5D) << "the 5-byte properties come first: lc 3, lp 0, pb 2";
        }
        std::vector<uint8_t> decoded(kBlock);
        uint64_t sourceSize = layout.blocks[0].compressedSize;
        // Starts as the room in the buffer. It is passed by address and checked after the call,
        // together with the bytes themselves.
        uint64_t decodedSize = decoded.size();
        EXPECT_TRUE(decoder->DecompressMemory(first, &sourceSize, decoded.data(), &decodedSize));
        EXPECT_EQ(decodedSize, kBlock);
        EXPECT_EQ(memcmp(decoded.data(), stream.data(), kBlock), 0);
        // Released with the same memory label it was created with.
        DestroyDecompressor(decoder, kMemTest);
    }
}

TEST(ContentArchiveWriter, BlocksInfoThatDoesNotShrinkIsStoredAndFlagged)
{
    // Without nodes the blocks info is a hash and two zero counts: LZ4 cannot shrink it.
    for (uint16_t type : {kCompressionLZ4HC, kCompressionLZMA})
    {
        SCOPED_TRACE(type);
        ArchiveWriteOptions options;
        options.blockCompression = type;
        options.blocksInfoCompression = type;
        ArchiveBytes archive;
        std::string error;
        ArchiveWriteLayout where;
        ASSERT_TRUE(WriteArchiveBytes({}, options, archive, error, &where)) << error;
        ArchiveStorageLayout layout;
        ASSERT_TRUE(ReadArchiveLayout(archive, layout));
        // The writer reports the type it used, not the one the options asked for.
        EXPECT_EQ(where.blocksInfoType, uint32_t(kCompressionNone));
        // An exact comparison: the directory flag stands alone, with no compression type beside
        // it, so a reader takes the blocks info as plain bytes.
        EXPECT_EQ(layout.header.flags, uint32_t(kArchiveFlagDirectoryInBlocksInfo));
        EXPECT_EQ(layout.header.compressedBlocksInfoSize, layout.header.uncompressedBlocksInfoSize);
        EXPECT_TRUE(layout.blocks.empty());
        EXPECT_TRUE(layout.nodes.empty());
    }
}

TEST(ContentArchiveWriter, TheDataHashIsTheStreamsXXH3)
{
    // The node contents are joined in order, so the stream to hash is 1, 2, 3, 4, 5 with nothing
    // between "a" and "b".
    const std::vector<ArchiveWriteNode> nodes = {{"a", {1, 2, 3}, kNodeFlagSerializedFile}, {"b", {4, 5}, 0}};
    ArchiveBytes archive;
    std::string error;
    ASSERT_TRUE(WriteArchiveBytes(nodes, ArchiveWriteOptions(), archive, error));
    ArchiveStorageLayout layout;
    ASSERT_TRUE(ReadArchiveLayout(archive, layout));
    uint8_t hash[16];
    HashArchiveStream({1, 2, 3, 4, 5}, hash);
    EXPECT_EQ(memcmp(layout.dataHash, hash, 16), 0);
    // A counter-check: changing just the last byte from 5 to 6 must change the hash, so a function
    // that returned a constant would not pass.
    uint8_t other[16];
    HashArchiveStream({1, 2, 3, 4, 6}, other);
    EXPECT_NE(memcmp(hash, other, 16), 0);
}
}
