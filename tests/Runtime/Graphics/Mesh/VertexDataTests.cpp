// VertexData: the presence rule, layouts (streams, offsets, strides, the
// block), channel order, resizes that keep contents, default values, copies
// and byte order.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "Runtime/Graphics/Mesh/VertexData.h"

namespace VertexDataTests
{
// Channel sets are passed as masks, with one bit per channel index.
constexpr uint32_t kPosition = 1u << kShaderChannelPosition;
constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;

// Channels in index order, each in the stream given (stream 0 otherwise).
ChannelOrder OrderWithStreams(std::initializer_list<std::pair<int, int>> streams)
{
    ChannelOrder order = kChannelIndexOrder;
    // An order entry packs the stream into the upper four bits and the channel into the lower
    // four. Writing it at the channel's own index changes the stream but leaves the sequence of
    // channels as it was.
    for (const auto& [channel, stream] : streams)
        order.entries[channel] = uint8_t(stream << 4 | channel);
    return order;
}

// Writes byte value (vertex * 16 + byte) into every byte of the channel's elements.
void FillPattern(VertexData& data, int channel)
{
    // The channel index is added to each byte, so data copied from the wrong channel does not
    // match: vertex 1, byte 0 holds 16 for channel 0 and 19 for channel 3. Elements here are at
    // most 12 bytes long, so the values of neighbouring vertices do not meet. The vertices are
    // reached by pointer and stride, which works for every layout.
    const StridedChannel element = data.GetChannelPointer(channel);
    const uint32_t size = data.GetChannel(channel).GetElementSize();
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
        for (uint32_t b = 0; b < size; ++b)
            element.pointer[v * element.stride + b] = uint8_t(v * 16 + b + channel);
}

// Returns a copy found through the current layout. It stays valid when a resize replaces the
// block, and elements can be compared across different offsets, strides and streams.
std::vector<uint8_t> ElementBytes(const VertexData& data, int channel, uint32_t vertex)
{
    const StridedChannel element = data.GetChannelPointer(channel, vertex);
    return std::vector<uint8_t>(element.pointer, element.pointer + data.GetChannel(channel).GetElementSize());
}

TEST(VertexData, AChannelIsPresentWhenAnyOfItsFourBytesIsSet)
{
    // A default-constructed channel has all four bytes zero, which is the one absent state.
    EXPECT_FALSE(ChannelInfo().IsValid());
    // Each entry sets a different byte: stream, offset, format and dimension. The last has only
    // high bits in its dimension, so no components, and still counts as present.
    for (const ChannelInfo& channel : {ChannelInfo{1, 0, 0, 0}, ChannelInfo{0, 4, 0, 0}, ChannelInfo{0, 0, 2, 0}, ChannelInfo{0, 0, 0, 0x10}})
        EXPECT_TRUE(channel.IsValid());
    // Position in stream 0 at offset 0 as Float32 is recognised by its dimension alone.
    EXPECT_TRUE((ChannelInfo{0, 0, kChannelFormatFloat32, 3}).IsValid());
}

TEST(VertexData, LayoutsPlaceStreamsOnSixteenBytesAndTellBatchableOnes)
{
    VertexData empty;
    // Vertices without channels take no space, so there is no block to point to even though the
    // count is 3.
    empty.Resize(3, 0, 0, kChannelIndexOrder, kDefaultChannelFormats);
    EXPECT_EQ(empty.GetDataSize(), 0u);
    EXPECT_EQ(empty.GetDataPointer(), nullptr);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        EXPECT_EQ(empty.GetStream(s).stride, 0u);
    EXPECT_TRUE(empty.IsBatchableLayout());

    // Position, normal, colour in stream 0 (28 bytes), the first texture coordinate in stream 1.
    VertexData two;
    // Position 12, normal 12 and colour 4 bytes make the 28 of stream 0.
    two.Resize(3, kPosition | kNormal | kColor | kUV0, 0, OrderWithStreams({{kShaderChannelTexCoord0, 1}}), kDefaultChannelFormats);
    EXPECT_EQ(two.GetStream(0).stride, 28u);
    EXPECT_EQ(two.GetStream(0).channelMask, kPosition | kNormal | kColor);
    EXPECT_EQ(two.GetStream(1).offset, 96u) << "3 x 28 = 84 rounded up to 16";
    EXPECT_EQ(two.GetStream(1).stride, 8u);
    // The last stream is not rounded up: 96 + 3 x 8 = 120.
    EXPECT_EQ(two.GetDataSize(), 96u + 24u);
    // Sums the strides of both streams, 28 + 8, without the padding between them.
    EXPECT_EQ(two.GetVertexSize(), 36u);
    EXPECT_EQ(two.GetChannel(kShaderChannelColor).offset, 24u);
    EXPECT_FALSE(two.IsBatchableLayout()) << "a texture coordinate outside stream 0";

    VertexData packed;
    packed.Resize(5, kPosition | kColor, 0, kChannelIndexOrder, kDefaultChannelFormats);
    EXPECT_EQ(packed.GetStream(0).stride, 16u);
    EXPECT_EQ(packed.GetChannel(kShaderChannelColor).offset, 12u);
    EXPECT_EQ(packed.GetVertexSize(), 16u);
    EXPECT_TRUE(packed.IsBatchableLayout());
    // The block: 32-byte aligned, zero-filled, with 16 spare zero bytes after the data.
    const uint8_t* block = packed.GetDataPointer();
    ASSERT_NE(block, nullptr);
    // The alignment and the spare bytes let wide vector reads start at the block and run past the
    // last vertex.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    // The data is 5 x 16 = 80 bytes, so the loop checks 96.
    for (uint64_t i = 0; i < packed.GetDataSize() + 16; ++i)
        ASSERT_EQ(block[i], 0) << i;
}

TEST(VertexData, TheChannelOrderKeepsALayoutThatIsNotInIndexOrder)
{
    // Colour first, then position, in one stream.
    ChannelOrder colourFirst = kChannelIndexOrder;
    // Entries 0 and 3 trade places, which keeps the order a permutation: every channel is still
    // listed once.
    colourFirst.entries[0] = kShaderChannelColor;
    colourFirst.entries[3] = kShaderChannelPosition;
    VertexData data;
    data.Resize(2, kPosition | kColor | kUV0, 0, colourFirst, kDefaultChannelFormats);
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).offset, 0u);
    EXPECT_EQ(data.GetChannel(kShaderChannelPosition).offset, 4u);
    EXPECT_FALSE(data.HasChannelsInIndexOrder());
    // The order read back is compact: present channels first, in the sequence of their offsets, so
    // position moves up from entry 3 to entry 1.
    const ChannelOrder order = data.GetChannelOrder();
    EXPECT_EQ(order.entries[0], kShaderChannelColor);
    EXPECT_EQ(order.entries[1], kShaderChannelPosition);
    EXPECT_EQ(order.entries[2], kShaderChannelTexCoord0);

    // Re-laid out in its own order with a normal added: the arrangement stays.
    FillPattern(data, kShaderChannelPosition);
    // Taken before the resize, which widens the stride from 24 to 36 and so moves vertex 1.
    const std::vector<uint8_t> position = ElementBytes(data, kShaderChannelPosition, 1);
    // The mask names channels to add or re-format; channels already present stay without being
    // named. Passing the data's own order keeps colour in front, where kChannelIndexOrder would
    // put position first.
    data.Resize(2, kNormal, 0, data.GetChannelOrder(), kDefaultChannelFormats);
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).offset, 0u);
    EXPECT_EQ(data.GetChannel(kShaderChannelPosition).offset, 4u);
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).offset, 16u);
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).offset, 24u) << "absent channels come after the present ones";
    EXPECT_EQ(ElementBytes(data, kShaderChannelPosition, 1), position);

    // A layout in index order lists every channel with its stream.
    VertexData split;
    split.Resize(1, kPosition | kUV0, 0, OrderWithStreams({{kShaderChannelTexCoord0, 2}}), kDefaultChannelFormats);
    EXPECT_TRUE(split.HasChannelsInIndexOrder());
    // In index order an entry stands at its channel's own index, so it can be looked up directly,
    // unlike in the compact form above.
    EXPECT_EQ(split.GetChannelOrder().entries[kShaderChannelTexCoord0], 2 << 4 | kShaderChannelTexCoord0);
}

TEST(VertexData, ResizesKeepTheContentsOfEveryChannel)
{
    VertexData data;
    // Position and colour share stream 0 with a stride of 16, so four vertices put stream 1 at 64
    // and two put it at 32.
    data.Resize(4, kPosition | kColor | kUV0, 0, OrderWithStreams({{kShaderChannelTexCoord0, 1}}), kDefaultChannelFormats);
    for (int c : {kShaderChannelPosition, kShaderChannelColor, kShaderChannelTexCoord0})
        FillPattern(data, c);
    // Holds just the two vertices that survive the shrink.
    std::vector<std::vector<uint8_t>> kept;
    for (int c : {kShaderChannelPosition, kShaderChannelColor, kShaderChannelTexCoord0})
        for (uint32_t v = 0; v < 2; ++v)
            kept.push_back(ElementBytes(data, c, v));

    // Stream 1 moves from 64 to 32.
    data.Resize(2, 0, 0, data.GetChannelOrder(), kDefaultChannelFormats);
    EXPECT_EQ(data.GetStream(1).offset, 32u);
    size_t i = 0;
    // Walks channels and vertices in the same sequence as the loop that filled the list, because i
    // is the only link between the two.
    for (int c : {kShaderChannelPosition, kShaderChannelColor, kShaderChannelTexCoord0})
        for (uint32_t v = 0; v < 2; ++v)
            EXPECT_EQ(ElementBytes(data, c, v), kept[i++]) << "channel " << c << " vertex " << v;

    // One stream: the stream table stays and the block grows in place; the
    // added vertices and the spare bytes read zero.
    VertexData single;
    single.Resize(2, kPosition | kColor, 0, kChannelIndexOrder, kDefaultChannelFormats);
    FillPattern(single, kShaderChannelPosition);
    const StreamInfo before = single.GetStream(0);
    single.Resize(5, 0, 0, single.GetChannelOrder(), kDefaultChannelFormats);
    EXPECT_EQ(single.GetStream(0), before);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(single.GetDataPointer()) % 32, 0u);
    EXPECT_EQ(ElementBytes(single, kShaderChannelPosition, 1)[0], 16 + kShaderChannelPosition);
    // Two old vertices of 16 bytes end at byte 32. From there to the new end at 80, plus 16 spare
    // bytes, the block must read zero.
    for (uint64_t b = 2 * 16; b < single.GetDataSize() + 16; ++b)
        ASSERT_EQ(single.GetDataPointer()[b], 0) << b;

    // Defaults for added vertices: 0xFF colours, zero elsewhere.
    single.FillDefaultValues(2, 3, kPosition | kColor);
    EXPECT_EQ(ElementBytes(single, kShaderChannelColor, 4), std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(ElementBytes(single, kShaderChannelPosition, 4), std::vector<uint8_t>(12, 0));
    // The colour of vertex 1 has not been written since the block was zeroed, so a fill that
    // started too early would show as 0xFF.
    EXPECT_EQ(ElementBytes(single, kShaderChannelColor, 1), std::vector<uint8_t>(4, 0)) << "vertices before the range stay";

    // Releases the block but keeps the channel description, so a later resize can grow the same
    // layout again.
    single.Resize(0, 0, 0, single.GetChannelOrder(), kDefaultChannelFormats);
    EXPECT_EQ(single.GetDataPointer(), nullptr);
    EXPECT_EQ(single.GetChannelMask(), kPosition | kColor) << "the channel set stays at 0 vertices";
}

TEST(VertexData, TheDimensionsHighBitsTravelThroughLayoutsAndCopies)
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    // Stored data may carry high bits: set them the way a read would leave them.
    VertexData stored;
    // 0x32 means two components in the lower four bits and an extra value of 3 in the upper four.
    // Sizes use the lower part: 2 x 4 bytes = 8.
    stored.InitSingleChannel(3, kShaderChannelTexCoord0, {kChannelFormatFloat32, 0x32});
    EXPECT_EQ(stored.GetChannel(kShaderChannelTexCoord0).dimension, 0x32);
    EXPECT_EQ(stored.GetChannel(kShaderChannelTexCoord0).GetElementSize(), 8u);
    // The texture coordinate is not in the mask, so its whole dimension byte passes through the
    // new layout untouched.
    stored.Resize(3, kPosition, 0, stored.GetChannelOrder(), formats);
    EXPECT_EQ(stored.GetChannel(kShaderChannelTexCoord0).dimension, 0x32);
    // A re-formatted channel keeps the high bits and takes the low ones.
    formats.channels[kShaderChannelTexCoord0].dimension = 3;
    // Naming a channel that is already present applies the table's format to it: the 3 replaces
    // the low bits and the stored high bits stay, giving 0x33.
    stored.Resize(3, kUV0, 0, stored.GetChannelOrder(), formats);
    EXPECT_EQ(stored.GetChannel(kShaderChannelTexCoord0).dimension, 0x33);
    const VertexData copy = VertexData::CopyWithChannels(kMemVertexData, stored, kUV0);
    EXPECT_EQ(copy.GetChannel(kShaderChannelTexCoord0).dimension, 0x33);
    // The same rule holds for a copy with a new layout: the high 3 comes from the source and the
    // low 2 from the default formats.
    const VertexData relaid = VertexData::CopyWithLayout(kMemVertexData, stored, kUV0 | kPosition, kChannelIndexOrder, kDefaultChannelFormats);
    EXPECT_EQ(relaid.GetChannel(kShaderChannelTexCoord0).dimension, 0x32);
    EXPECT_EQ(stored.GetChannelFormats().channels[kShaderChannelTexCoord0].dimension, 3) << "formats carry the low bits only";
}

TEST(VertexData, CopiesKeepOrConvertTheBlock)
{
    VertexData source;
    source.Resize(3, kPosition | kNormal | kColor, 0, kChannelIndexOrder, kDefaultChannelFormats);
    FillPattern(source, kShaderChannelNormal);
    FillPattern(source, kShaderChannelColor);
    // Asking for the full channel set keeps the layout, so the blocks can be compared as a whole.
    // The label passed in, not the source's, becomes the owner.
    const VertexData same = VertexData::CopyWithChannels(kMemGeometry, source, source.GetChannelMask());
    EXPECT_EQ(same.GetOwnerLabel().identifier, kMemGeometry.identifier);
    ASSERT_TRUE(same.LayoutEquals(source));
    EXPECT_EQ(std::memcmp(same.GetDataPointer(), source.GetDataPointer(), size_t(source.GetDataSize())), 0);
    // Fewer channels: packed anew, the kept ones converted across.
    const VertexData fewer = VertexData::CopyWithChannels(kMemVertexData, source, kNormal | kColor);
    EXPECT_EQ(fewer.GetChannel(kShaderChannelNormal).offset, 0u);
    EXPECT_EQ(fewer.GetStream(0).stride, 16u);
    for (uint32_t v = 0; v < 3; ++v)
    {
        EXPECT_EQ(ElementBytes(fewer, kShaderChannelNormal, v), ElementBytes(source, kShaderChannelNormal, v));
        EXPECT_EQ(ElementBytes(fewer, kShaderChannelColor, v), ElementBytes(source, kShaderChannelColor, v));
    }
    // The copy constructor duplicates the block.
    const VertexData duplicate(source);
    // Two objects sharing one block would both free it, and writing to one would change the other.
    EXPECT_NE(duplicate.GetDataPointer(), source.GetDataPointer());
    EXPECT_EQ(std::memcmp(duplicate.GetDataPointer(), source.GetDataPointer(), size_t(source.GetDataSize())), 0);
}

TEST(VertexData, SwapEndianReversesOnlyFloatComponents)
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.channels[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    // Two bytes wide like the half, but an integer, so it shows that the format and not the width
    // decides what is swapped.
    formats.channels[kShaderChannelTexCoord1] = {kChannelFormatUInt16, 2};
    VertexData data;
    data.Resize(2, kPosition | kColor | kUV0 | (1u << kShaderChannelTexCoord1), 0, kChannelIndexOrder, formats);
    for (int c : {kShaderChannelPosition, kShaderChannelColor, kShaderChannelTexCoord0, kShaderChannelTexCoord1})
        FillPattern(data, c);
    // The swap works in place, so the bytes from before it have to be kept in a separate copy.
    const VertexData original(data);
    data.SwapEndian();
    for (uint32_t v = 0; v < 2; ++v)
    {
        std::vector<uint8_t> position = ElementBytes(original, kShaderChannelPosition, v);
        // Each float is reversed on its own. Reversing all 12 bytes at once would also exchange x
        // and z.
        for (size_t at = 0; at < 12; at += 4)
            std::reverse(position.begin() + at, position.begin() + at + 4);
        EXPECT_EQ(ElementBytes(data, kShaderChannelPosition, v), position);
        std::vector<uint8_t> halves = ElementBytes(original, kShaderChannelTexCoord0, v);
        for (size_t at = 0; at < 4; at += 2)
            std::reverse(halves.begin() + at, halves.begin() + at + 2);
        EXPECT_EQ(ElementBytes(data, kShaderChannelTexCoord0, v), halves);
        EXPECT_EQ(ElementBytes(data, kShaderChannelColor, v), ElementBytes(original, kShaderChannelColor, v));
        EXPECT_EQ(ElementBytes(data, kShaderChannelTexCoord1, v), ElementBytes(original, kShaderChannelTexCoord1, v));
    }
}

TEST(VertexData, SingleStreamLayoutsPackTheDataMaskAndAliasTheRest)
{
    VertexChannelsInfo channels;
    // Position, colour and the first texture coordinate, the second reading the first's bytes.
    const uint32_t stride = BuildDefaultSingleStreamLayout(channels, kPosition | kColor | kUV0, 1u << kShaderChannelTexCoord1);
    EXPECT_EQ(stride, 24u);
    EXPECT_EQ(channels.channels[kShaderChannelColor], (ChannelInfo{0, 12, kChannelFormatUNorm8, 4}));
    EXPECT_EQ(channels.channels[kShaderChannelTexCoord0], (ChannelInfo{0, 16, kChannelFormatFloat32, 2}));
    // The alias takes over the complete description, offset and format included, of the channel
    // written before it.
    EXPECT_EQ(channels.channels[kShaderChannelTexCoord1], channels.channels[kShaderChannelTexCoord0]);
    // An alias with nothing written before it stays absent.
    BuildDefaultSingleStreamLayout(channels, kUV0, kPosition);
    EXPECT_FALSE(channels.channels[kShaderChannelPosition].IsValid());
    // The caller's formats for its channels, the defaults for the rest.
    ChannelFormatTable caller = kDefaultChannelFormats;
    caller.channels[kShaderChannelColor] = {kChannelFormatFloat32, 4};
    caller.channels[kShaderChannelPosition] = {kChannelFormatFloat16, 4};
    // Colour uses the caller's Float32 x4 and position the default Float32 x3, giving 12 + 16 =
    // 28. The caller's half position is ignored because position is in the second mask; the final
    // 0 asks for no aliases.
    EXPECT_EQ(BuildSingleStreamLayoutWithFormats(channels, caller, kColor, kPosition, 0), 28u);
    EXPECT_EQ(channels.channels[kShaderChannelPosition], (ChannelInfo{0, 0, kChannelFormatFloat32, 3}));
}
} // namespace VertexDataTests
