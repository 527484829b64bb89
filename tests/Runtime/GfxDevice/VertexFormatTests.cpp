// Vertex formats: cache keys, declarations with aliased texture coordinates
// and default-stream entries, additional streams, generated geometry's
// declarations and the default streams a draw appends.
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace VertexFormatTests
{
// Hands out one fake declaration per distinct table and keeps the tables asked for.
class DeclarationRecordingDevice : public GfxDeviceNull
{
public:
    // Logs each request, repeated tables included, so a test can tell whether VertexFormat
    // answered from its own cache or came to the device.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        asked.push_back(channels);
        // An emplace on a table already present inserts nothing and returns the existing entry, so
        // equal tables get equal pointers. The first distinct table gets 0x1000 and the next
        // 0x1010.
        auto [at, added] = declarations.emplace(channels, reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000 + 16 * declarations.size())));
        return at->second;
    }
    std::vector<VertexChannelsInfo> asked;
    std::map<VertexChannelsInfo, VertexDeclaration*, VertexChannelsInfoLess> declarations;
};

// Each bit of the mask stands for the channel of that index: 0x13 sets bits 0, 1 and 4, which are
// position, normal and the first texture coordinate.
VertexChannelsInfo SingleStream(uint32_t mask)
{
    VertexChannelsInfo channels;
    BuildDefaultSingleStreamLayout(channels, mask, 0);
    return channels;
}

TEST(VertexFormat, RequestedMasksMapToFourBitKeys)
{
    const VertexFormat format(SingleStream(0x13));
    EXPECT_EQ(format.GetAvailableChannels(), 0x13u);
    EXPECT_EQ(format.GetStreamCount(), 1u);
    // The key records what is requested beyond the format's own channels. A missing colour adds 1,
    // the texture coordinates add 2, 4 or 6 depending on the highest one, and bits 12 and 13 add
    // 8. So 0x2019, with bits 3 and 13 missing, gives 1 + 8 = 9, while 0x13 asks for nothing extra
    // and gives 0.
    const std::pair<uint32_t, uint32_t> cases[] = {{0x11, 0}, {0x13, 0}, {0x31, 2}, {0x71, 4}, {0x1011, 8}, {0x19, 1}, {0x811, 6}, {0x2019, 9}};
    for (const auto& [requested, key] : cases)
        EXPECT_EQ(format.GetDeclarationKey(requested), key) << std::hex << requested;
    // Goes back from a key to the channels it covers, own ones included. This set can be larger
    // than the request: key 6 covers all of TexCoord0 to TexCoord7, although 0x811 asked for two
    // of them.
    EXPECT_EQ(format.GetKeyChannels(0), 0x13u);
    EXPECT_EQ(format.GetKeyChannels(9), 0x13u | 0xEu | 0x3000u);
    EXPECT_EQ(format.GetKeyChannels(6), 0x13u | 0xFF0u);
    EXPECT_EQ(VertexFormat(VertexChannelsInfo()).GetStreamCount(), 0u);
}

TEST(VertexFormat, MissingChannelsAliasALowerTexCoordOrReadTheDefaultStream)
{
    DeclarationRecordingDevice device;
    // Position, normal and the first texture coordinate, stride 32.
    VertexFormat mesh(SingleStream(0x13));
    VertexDeclaration* withUV2 = mesh.GetVertexDeclaration(device, 0x31);
    ASSERT_EQ(device.asked.size(), 1u);
    const VertexChannelsInfo aliased = device.asked.back();
    EXPECT_EQ(aliased.channels[kShaderChannelTexCoord1], aliased.channels[kShaderChannelTexCoord0]);
    EXPECT_EQ(ComputeVertexStreamMask(aliased), 1u) << "no default stream";
    EXPECT_FALSE(NeedsDefaultVertexStream(0x31, 0x13));
    // 0x33 differs from 0x31 by the normal, which the mesh has itself, so the key is the same and
    // no second table is built.
    EXPECT_EQ(mesh.GetVertexDeclaration(device, 0x33), withUV2) << "the same key";
    EXPECT_EQ(device.asked.size(), 1u);

    mesh.GetVertexDeclaration(device, 0x19);
    const VertexChannelsInfo colored = device.asked.back();
    // Colour has nothing to alias, so it reads stream 1, the first one after the mesh's single
    // stream, at offset 4.
    EXPECT_EQ(colored.channels[kShaderChannelColor], (ChannelInfo{1, 4, kChannelFormatUNorm8, 4}));
    // The key's set: normal, tangent and colour, the own channels with them.
    EXPECT_EQ(colored.channels[kShaderChannelTangent], (ChannelInfo{1, 12, kChannelFormatUNorm8, 4}));
    EXPECT_EQ(colored.channels[kShaderChannelNormal], mesh.GetChannels().channels[kShaderChannelNormal]);
    EXPECT_TRUE(NeedsDefaultVertexStream(0x19, 0x13));

    // No lower texture coordinate to copy from.
    VertexChannelsInfo upper;
    upper.channels[kShaderChannelPosition] = {0, 0, kChannelFormatFloat32, 3};
    upper.channels[kShaderChannelTexCoord2] = {0, 12, kChannelFormatFloat32, 2};
    VertexFormat high(upper);
    // Copying goes from a lower coordinate to a higher one. TexCoord0 is missing and nothing lies
    // below it, so TexCoord2 can't serve and the default stream is read.
    high.GetVertexDeclaration(device, 0x11);
    EXPECT_EQ(device.asked.back().channels[kShaderChannelTexCoord0], (ChannelInfo{1, 0, kChannelFormatUNorm8, 4}));
    EXPECT_TRUE(NeedsDefaultVertexStream(0x11, 0x41));
    EXPECT_FALSE(NeedsDefaultVertexStream(0x81, 0x41)) << "TexCoord3 copies TexCoord2";
}

TEST(VertexFormat, AdditionalStreamsFollowTheOwnAndStopAtStream7)
{
    DeclarationRecordingDevice device;
    // Four own streams, 0 to 3, on the first four channels. The five extra streams below are
    // renumbered to follow them, so extra stream s becomes 4 + s.
    VertexChannelsInfo own;
    for (int s = 0; s < 4; ++s)
        own.channels[s] = {uint8_t(s), 0, kChannelFormatFloat32, 4};
    VertexChannelsInfo extra;
    for (int s = 0; s < 5; ++s)
        extra.channels[kShaderChannelTexCoord0 + s] = {uint8_t(s), 0, kChannelFormatFloat32, 2};
    VertexFormat mesh(own);
    const VertexFormat streams(extra);
    // 0x1FF requests channels 0 to 8, which ends at TexCoord4, the coordinate of the fifth extra
    // stream.
    mesh.GetVertexDeclaration(device, 0x1FF, &streams);
    const VertexChannelsInfo merged = device.asked.back();
    EXPECT_EQ(merged.channels[kShaderChannelTexCoord0].stream, 4);
    EXPECT_EQ(merged.channels[kShaderChannelTexCoord3].stream, 7);
    // The fifth extra stream would be stream 8: dropped, so TexCoord4 reads TexCoord3.
    EXPECT_EQ(merged.channels[kShaderChannelTexCoord4], merged.channels[kShaderChannelTexCoord3]);
    // Streams 0 to 7 are all read, and nothing points past them.
    EXPECT_EQ(ComputeVertexStreamMask(merged), 0xFFu);
}

TEST_F(GfxDeviceTest, GeneratedGeometryReadsOneDefaultStreamPerKindItNeeds)
{
    VertexChannelsInfo positions;
    positions.channels[kShaderChannelPosition] = {0, 0, kChannelFormatFloat32, 3};
    const uint32_t requested = 0xF;
    // 0xF asks for position, normal, tangent and colour, and the geometry has the first. With
    // true, normal and tangent come as floats from stream 1, which leaves colour to a byte stream
    // of its own, number 2. With false, below, bytes serve for these too and colour moves to
    // stream 1.
    const VertexChannelsInfo floats = BuildImmediateDeclarationChannels(positions, requested, 1, true);
    EXPECT_EQ(floats.channels[kShaderChannelNormal], (ChannelInfo{1, 0, kChannelFormatFloat32, 3}));
    EXPECT_EQ(floats.channels[kShaderChannelTangent], (ChannelInfo{1, 12, kChannelFormatFloat32, 4}));
    EXPECT_EQ(floats.channels[kShaderChannelColor], (ChannelInfo{2, 4, kChannelFormatUNorm8, 4}));
    const VertexChannelsInfo bytes = BuildImmediateDeclarationChannels(positions, requested, 1, false);
    EXPECT_EQ(bytes.channels[kShaderChannelNormal], (ChannelInfo{1, 8, kChannelFormatUNorm8, 4}));
    EXPECT_EQ(bytes.channels[kShaderChannelColor], (ChannelInfo{1, 4, kChannelFormatUNorm8, 4}));

    GfxBuffer* buffers[kMaxDrawVertexStreams] = {};
    int32_t strides[kMaxDrawVertexStreams] = {};
    // Slot 0 is taken by the geometry's own stream. The helpers append at count and advance it, so
    // the order in which they add buffers has to match the stream numbers in the declaration.
    int32_t count = 1;
    AddDefaultVertexStreams(device(), buffers, strides, count, 6, requested, 0x1, true);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(buffers[1], device().GetDefaultVertexBuffer(1, 6)) << "the float normals, needed first";
    EXPECT_EQ(buffers[2], device().GetDefaultVertexBuffer(0, 6));
    EXPECT_EQ(strides[1], int32_t(buffers[1]->desc.stride));
    // Set back so the next calls start from one stream again; slots 1 and 2 still hold the buffers
    // added before.
    count = 1;
    AddDefaultVertexStream(device(), buffers, strides, count, 6, 0x31, 0x11);
    EXPECT_EQ(count, 1) << "aliasing serves TexCoord1";
    // Colour is missing from 0x11 and can't be aliased, so one stream is appended.
    AddDefaultVertexStream(device(), buffers, strides, count, 6, 0x19, 0x11);
    EXPECT_EQ(count, 2);
}

TEST(VertexFormat, DefaultChannelsToAddCoverWhatAliasingCannot)
{
    EXPECT_EQ(GetDefaultChannelsToAdd(0x1F, 0x01), 0x1Eu);
    EXPECT_EQ(GetDefaultChannelsToAdd(0x31, 0x11), 0x0u);
    // TexCoord1 is requested but the answer is TexCoord0, bit 4: once the lowest coordinate has
    // defaults, the requested one can alias it.
    EXPECT_EQ(GetDefaultChannelsToAdd(0x21, 0x01), 0x10u);
    // Bit 12 adds no channel here, yet the next line still expects a default stream for it. An
    // empty result from GetDefaultChannelsToAdd therefore doesn't mean that no default stream is
    // needed.
    EXPECT_EQ(GetDefaultChannelsToAdd(0x1001, 0x01), 0x0u);
    EXPECT_TRUE(NeedsDefaultVertexStream(0x1001, 0x01));
    EXPECT_TRUE(NeedsDefaultVertexStream(0x21, 0x01));
    EXPECT_FALSE(NeedsDefaultVertexStream(0x11, 0x11));
}
} // namespace VertexFormatTests
