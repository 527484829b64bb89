// VertexData's stored form: the version 3 round trip in every transfer kind,
// stored tables of any length, versions 1 and 2 through the tolerant reader,
// and damaged tables and sizes, which leave an empty record with one error.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace VertexDataTransferTests
{
// Each constant is one bit of a channel mask, shifted by the channel's index, so they combine with
// | and compare directly with GetChannelMask().
constexpr uint32_t kPosition = 1u << kShaderChannelPosition;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;

// Three vertices: position and colour in stream 0, the first texture
// coordinate in stream 1, the colour's dimension byte with high bits.
VertexData MakeSample()
{
    VertexData data;
    // The colour goes in first and on its own because the later Resize takes the default formats.
    // In 0x54 the low four bits give 4 components, and the 0x50 above them is what the round trip
    // has to preserve.
    data.InitSingleChannel(3, kShaderChannelColor, {kChannelFormatUNorm8, 0x54});
    ChannelOrder order = kChannelIndexOrder;
    // An order entry packs the stream into the high four bits and the channel into the low four,
    // so 1 << 4 puts the texture coordinate in stream 1.
    order.entries[kShaderChannelTexCoord0] = uint8_t(1 << 4 | kShaderChannelTexCoord0);
    // The mask names only the channels to add. The colour set up above stays in the layout with
    // its own dimension byte.
    data.Resize(3, kPosition | kUV0, 0, order, kDefaultChannelFormats);
    // Neighbouring bytes differ, and since 7 is odd the pattern repeats only after 256 bytes, so a
    // shifted or swapped block fails the memcmp in ExpectSame.
    for (uint64_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPointer()[i] = uint8_t(i * 7 + 1);
    return data;
}

void ExpectSame(const VertexData& read, const VertexData& written)
{
    EXPECT_TRUE(read.LayoutEquals(written));
    EXPECT_EQ(read.GetVertexCount(), written.GetVertexCount());
    EXPECT_EQ(read.GetChannelMask(), written.GetChannelMask());
    // The ASSERT checks leave this helper before memcmp could run over blocks of different sizes
    // or a null pointer. They end only the helper, and the calling test goes on.
    ASSERT_EQ(read.GetDataSize(), written.GetDataSize());
    ASSERT_NE(read.GetDataPointer(), nullptr);
    EXPECT_EQ(std::memcmp(read.GetDataPointer(), written.GetDataPointer(), size_t(written.GetDataSize())), 0);
}

dynamic_array<uint8_t> Write(VertexData& data)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(data, "VertexData");
    // Completing the writer comes before the bytes are handed out, so a failed write is reported
    // here and not as a puzzling mismatch in a later read.
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

// The size is separate from the pointer, so a test can offer only the first part of a longer
// buffer, as the truncated case does with 10 bytes.
void ReadBinary(VertexData& data, const uint8_t* bytes, size_t size)
{
    BinaryReadTransfer reader(0, bytes, size);
    reader.TransferRoot(data, "VertexData");
}

// Version 3 as the binary writer lays it out, with a table of any length.
StoredBytes StoredVersion3(uint32_t vertexCount, const std::vector<ChannelInfo>& channels, uint32_t dataSize)
{
    StoredBytes bytes;
    // Two 4-byte counts come first, then 4 bytes for each channel, the 4-byte data size and the
    // data. Two channels with 48 data bytes make 8 + 8 + 4 + 48 = 68 bytes.
    bytes.Put<uint32_t>(vertexCount).Put<int32_t>(int32_t(channels.size()));
    for (const ChannelInfo& channel : channels)
        bytes.Put<uint8_t>(channel.stream).Put<uint8_t>(channel.offset).Put<uint8_t>(channel.format).Put<uint8_t>(channel.dimension);
    bytes.Put<int32_t>(int32_t(dataSize));
    // Each data byte holds its own index, so a test can check a position by value: byte 47 reads
    // as 47.
    for (uint32_t i = 0; i < dataSize; ++i)
        bytes.Put<uint8_t>(uint8_t(i));
    return bytes.Align4();
}

void ReadStored(VertexData& data, const StoredBytes& stored)
{
    ReadBinary(data, stored.Bytes().data(), stored.Bytes().size());
}

// The stored tree of a version: "m_Channels" only when withTable, else the
// old "m_CurrentChannels" mask.
void BuildTree(StoredTreeBuilder& tree, int16_t version, bool withTable)
{
    tree.Open("Base", "VertexData", false, version).Leaf("m_VertexCount", "unsigned int", 4, 1);
    if (withTable)
    {
        tree.Open("m_Channels", "vector").OpenArray().Open("data", "ChannelInfo");
        // The leaf order has to match the order in which the tests put the four bytes of a
        // channel, because the tolerant reader finds the fields through this tree.
        for (const char* name : {"stream", "offset", "format", "dimension"})
            tree.Leaf(name, "UInt8", 1);
        // An entry is four bytes long, so the alignment after the array adds no padding and the
        // test streams put the data size straight after the table.
        tree.Close().Close().Align().Close();
    }
    else
    {
        tree.Leaf("m_CurrentChannels", "unsigned int", 4);
    }
    // The data is a 4-byte length followed by single bytes and then alignment, which is why the
    // hand-made streams end with Align4().
    tree.Open("m_DataSize", "TypelessData", true).Leaf("size", "int", 4).Leaf("data", "UInt8", 1).Close().Align();
    tree.Close();
}

void ReadTolerant(VertexData& data, int16_t version, bool withTable, const StoredBytes& bytes)
{
    StoredTreeBuilder tree;
    BuildTree(tree, version, withTable);
    StoredLayoutReader reader(tree, bytes);
    reader.Reader().TransferRoot(data, "VertexData");
    // Running past the end would mean that the tree and the bytes describe different layouts, and
    // the values checked afterwards would prove nothing.
    EXPECT_FALSE(reader.Reader().IsOutOfBounds());
}

TEST(VertexDataTransfer, Version3RoundTripsInEveryTransferKind)
{
    VertexData written = MakeSample();
    const dynamic_array<uint8_t> bytes = Write(written);
    int32_t storedEntries = 0;
    // The entry count follows the 4-byte vertex count, so it sits at offset 4.
    std::memcpy(&storedEntries, bytes.data() + 4, 4);
    EXPECT_EQ(storedEntries, 14) << "the writer always stores 14 entries";

    VertexData binary;
    ReadBinary(binary, bytes.data(), bytes.size());
    ExpectSame(binary, written);
    EXPECT_EQ(binary.GetChannel(kShaderChannelColor).dimension, 0x54) << "the high bits are stored and read";

    TypeTree tree(kMemTypeTree);
    // Building the tree from the same type gives the tolerant reader a stored layout equal to the
    // current one, so this pass covers version 3 and not a conversion.
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(written, "VertexData");
    EXPECT_EQ(std::string(tree.Root().Type()), "VertexData");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 3);
    // The written bytes are const and are needed unchanged, so the cached reader gets its own
    // copy.
    dynamic_array<uint8_t> copy(bytes);
    MemoryCacheReader source(copy);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, int64_t(copy.size()), 0, kMemSerialization).InitRead(&source, 0, copy.size());
    VertexData tolerant;
    reader.TransferRoot(tolerant, "VertexData");
    // The cached reader begun by InitRead is ended while its source and the copied bytes are still
    // alive.
    reader.GetCachedReader().End();
    ExpectSame(tolerant, written);

    PPtrRemapTransfer remap(0);
    // The remap runs over the written record in place. Comparing it with the earlier binary read
    // shows that the pass changed neither layout nor bytes.
    remap.TransferRoot(written, "VertexData");
    ExpectSame(written, binary);

    // No block: the data size is written as 0 and reads back as an empty layout.
    VertexData empty;
    const dynamic_array<uint8_t> emptyBytes = Write(empty);
    // The target starts with a full layout, so an empty result shows that the read cleared it.
    VertexData emptyRead = MakeSample();
    ReadBinary(emptyRead, emptyBytes.data(), emptyBytes.size());
    EXPECT_EQ(emptyRead.GetChannelMask(), 0u);
    EXPECT_EQ(emptyRead.GetDataPointer(), nullptr);
}

TEST(VertexDataTransfer, ReadersTakeTablesOfAnyLength)
{
    const ChannelInfo position{0, 0, kChannelFormatFloat32, 3};
    const ChannelInfo normal{0, 12, kChannelFormatFloat32, 3};
    // Two entries: the rest read as absent.
    VertexData shorter;
    ReadStored(shorter, StoredVersion3(2, {position, normal}, 48));
    EXPECT_EQ(shorter.GetChannelMask(), 0x3u);
    // Position and normal take 12 bytes each, which gives a stride of 24 and exactly 48 bytes for
    // two vertices.
    EXPECT_EQ(shorter.GetStream(0).stride, 24u);
    EXPECT_EQ(shorter.GetDataPointer()[47], 47);
    // Sixteen entries: the last two are ignored.
    std::vector<ChannelInfo> longer(16);
    longer[0] = position;
    // A dimension of 15 would be refused in an entry that counts, so the empty log below shows
    // that entries 14 and 15 are not even checked.
    longer[14] = ChannelInfo{3, 0, kChannelFormatUInt8, 15};
    longer[15] = ChannelInfo{3, 0, kChannelFormatUInt8, 15};
    VertexData more;
    ScopedLogCapture capture;
    ReadStored(more, StoredVersion3(1, longer, 12));
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(more.GetChannelMask(), kPosition);
    // A larger stored block than the layout needs is kept whole.
    VertexData larger;
    ReadStored(larger, StoredVersion3(1, {position}, 20));
    EXPECT_EQ(larger.GetDataSize(), 20u);
}

TEST(VertexDataTransfer, Version1MasksAndTablesMoveTheTangentToChannel2)
{
    // Position, normal, colour and tangent (old bits 0, 1, 2 and 5), packed in the old order.
    StoredBytes masked;
    // 0x27 is binary 100111, the old bits 0, 1, 2 and 5. A vertex takes 12 + 12 + 4 + 16 = 44
    // bytes, so two take 88.
    masked.Put<uint32_t>(2).Put<uint32_t>(0x27).Put<int32_t>(88);
    for (int i = 0; i < 88; ++i)
        masked.Put<uint8_t>(uint8_t(i));
    VertexData fromMask;
    ReadTolerant(fromMask, 1, false, masked.Align4());
    // The same four channels now fill bits 0 to 3: the tangent moves from 5 to 2 and the colour
    // from 2 to 3. Only the table is renumbered, so the tangent keeps offset 28 behind the colour.
    EXPECT_EQ(fromMask.GetChannelMask(), 0xFu);
    EXPECT_EQ(fromMask.GetChannel(kShaderChannelColor), (ChannelInfo{0, 24, kChannelFormatUNorm8, 4}));
    EXPECT_EQ(fromMask.GetChannel(kShaderChannelTangent), (ChannelInfo{0, 28, kChannelFormatFloat32, 4}));
    EXPECT_EQ(fromMask.GetStream(0).stride, 44u);
    ASSERT_EQ(fromMask.GetDataSize(), 88u);
    for (int i = 0; i < 88; ++i)
        ASSERT_EQ(fromMask.GetDataPointer()[i], i) << "the bytes stay";

    // More than five stored entries: the last one is the tangent; the old
    // one-component colour (format 2) becomes four bytes.
    const std::vector<ChannelInfo> old = {{0, 0, 0, 3}, {0, 12, 0, 3}, {0, 24, 2, 1}, {0, 28, 0, 2}, {0, 36, 0, 2}, {0, 44, 0, 4}};
    StoredBytes table;
    table.Put<uint32_t>(1).Put<int32_t>(int32_t(old.size()));
    for (const ChannelInfo& channel : old)
        table.Put<uint8_t>(channel.stream).Put<uint8_t>(channel.offset).Put<uint8_t>(channel.format).Put<uint8_t>(channel.dimension);
    table.Put<int32_t>(60);
    for (int i = 0; i < 60; ++i)
        table.Put<uint8_t>(uint8_t(i));
    VertexData reordered;
    ReadTolerant(reordered, 1, true, table.Align4());
    EXPECT_EQ(reordered.GetChannelMask(), 0x3Fu);
    EXPECT_EQ(reordered.GetChannel(kShaderChannelTangent), (ChannelInfo{0, 44, 0, 4}));
    EXPECT_EQ(reordered.GetChannel(kShaderChannelColor), (ChannelInfo{0, 24, kChannelFormatUNorm8, 4}));
    EXPECT_EQ(reordered.GetChannel(kShaderChannelTexCoord0), (ChannelInfo{0, 28, 0, 2}));
    EXPECT_EQ(reordered.GetChannel(kShaderChannelTexCoord1), (ChannelInfo{0, 36, 0, 2}));
    EXPECT_EQ(reordered.GetDataPointer()[59], 59);
}

TEST(VertexDataTransfer, Version2FormatBytesAboveTwoMoveDownByOne)
{
    // Formats 0 to 4 in channels 0, 4, 5, 6 and 7.
    const std::vector<ChannelInfo> stored = {{0, 0, 0, 1}, {}, {}, {}, {0, 4, 1, 2}, {0, 8, 2, 4}, {0, 12, 3, 4}, {0, 16, 4, 4}};
    StoredBytes bytes;
    bytes.Put<uint32_t>(1).Put<int32_t>(int32_t(stored.size()));
    for (const ChannelInfo& channel : stored)
        bytes.Put<uint8_t>(channel.stream).Put<uint8_t>(channel.offset).Put<uint8_t>(channel.format).Put<uint8_t>(channel.dimension);
    bytes.Put<int32_t>(20);
    for (int i = 0; i < 20; ++i)
        bytes.Put<uint8_t>(0);
    VertexData data;
    ReadTolerant(data, 2, true, bytes.Align4());
    // The index is the stored format. Formats 0 to 2 keep their value while 3 becomes 2 and 4
    // becomes 3, so stored 2 and 3 both end as UNorm8.
    const uint8_t expected[5] = {kChannelFormatFloat32, kChannelFormatFloat16, kChannelFormatUNorm8, kChannelFormatUNorm8, kChannelFormatSNorm8};
    const int channels[5] = {0, 4, 5, 6, 7};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(data.GetChannel(channels[i]).format, expected[i]) << "stored format " << i;
}

TEST(VertexDataTransfer, DamagedTablesAndShortDataLeaveAnEmptyRecordWithOneError)
{
    const ChannelInfo position{0, 0, kChannelFormatFloat32, 3};
    struct Case
    {
        const char* name;
        std::vector<ChannelInfo> channels;
        uint32_t dataSize;
        const char* message;
    };
    // An entry of dimension 0 is an absent channel only if its other bytes are 0 too, so offset 12
    // makes it damaged. In the offset 14 case the channels need 12 + 4 = 16 bytes a vertex, but
    // the element would end at 18. The last case needs 2 * 12 = 24 bytes and has 23.
    const Case cases[] = {
        {"stream 4", {{4, 0, 0, 3}}, 24, "channel 0: stream 4"},
        {"format 12", {position, {0, 12, 12, 1}}, 64, "channel 1: stream 0, offset 12, format 12"},
        {"dimension 0 with other bytes set", {position, {0, 12, 0, 0}}, 64, "channel 1: stream 0, offset 12, format 0, dimension 0"},
        {"dimension 5", {{0, 0, 0, 5}}, 64, "dimension 5"},
        {"an element past its stream's vertex", {position, {0, 14, kChannelFormatUNorm8, 4}}, 64, "channel 1: stream 0, offset 14"},
        {"fewer bytes than the layout", {position}, 23, "holds 23 bytes where its layout of 2 vertices needs 24"},
    };
    for (const Case& c : cases)
    {
        // A filled record is the target in each case, so the checks below prove that a refused
        // read drops the earlier contents as well.
        VertexData data = MakeSample();
        ScopedLogCapture capture;
        ReadStored(data, StoredVersion3(2, c.channels, c.dataSize));
        ASSERT_EQ(capture.Count(), 1u) << c.name;
        EXPECT_NE(capture.Entry(0).message.find(c.message), std::string::npos) << c.name << ": " << capture.Entry(0).message;
        EXPECT_NE(capture.Entry(0).message.find("its vertices are dropped"), std::string::npos) << c.name;
        EXPECT_EQ(data.GetVertexCount(), 0u) << c.name;
        EXPECT_EQ(data.GetChannelMask(), 0u) << c.name;
        EXPECT_EQ(data.GetDataPointer(), nullptr) << c.name;
    }
    // Data that ends inside the table: the reader's own error, nothing kept.
    const StoredBytes cut = StoredVersion3(2, {position}, 24);
    VertexData truncated = MakeSample();
    ScopedLogCapture capture;
    // Ten bytes cover the two counts and only the stream and offset of the first channel, so the
    // read ends inside that entry.
    ReadBinary(truncated, cut.Bytes().data(), 10);
    EXPECT_EQ(capture.CountContaining("its vertices are dropped"), 0u);
    EXPECT_EQ(truncated.GetDataPointer(), nullptr);
}
} // namespace VertexDataTransferTests
