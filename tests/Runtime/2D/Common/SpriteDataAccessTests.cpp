// Writing sprite geometry channels and the vertex layout of sprites.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace SpriteDataAccessTests
{
// Owns the reference that Create returns and gives it back when a test leaves its scope, also when
// an ASSERT returns early.
struct GeometryHolder
{
    SharedMeshData* geometry = SharedMeshData::Create(kMemSprites);
    ~GeometryHolder() { geometry->Release(); }
};

// Reads one vertex's value by stepping the channel's stride. memcpy is used because the
// interleaved bytes need not be aligned for T; a channel that is absent gives a zeroed value.
template <class T>
T ReadChannel(const SharedMeshData& geometry, int channel, uint32_t vertex)
{
    T value{};
    const StridedChannel source = geometry.GetVertexData().GetChannelPointer(channel);
    if (source.pointer)
        memcpy(&value, source.pointer + size_t(vertex) * source.stride, sizeof(T));
    return value;
}

TEST(SpriteDataAccessTest, ChannelsAreAddedWithTheirDefaultFormatsAndKeepTheOthers)
{
    GeometryHolder holder;
    SharedMeshData& geometry = *holder.geometry;
    // Sizing the vertices also creates the two channels each sprite starts with, so positions can
    // be written without adding a channel first.
    SetSpriteVertexCount(geometry, 2);
    EXPECT_EQ(geometry.GetVertexData().GetChannelMask(), (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0));
    const Vector3f positions[2] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    SetSpriteChannelData(geometry, kShaderChannelPosition, positions, 2);

    const ColorRGBA colors[2] = {ColorRGBA(1, 2, 3, 4), ColorRGBA(5, 6, 7, 8)};
    // Adding a channel changes the stride, so existing vertex data has to be moved to the new
    // layout. Positions are written first and read back after four additions to prove that.
    SetSpriteChannelData(geometry, kShaderChannelColor, colors, 2);
    const Vector4f tangents[2] = {Vector4f(1, 0, 0, -1), Vector4f(0, 1, 0, 1)};
    SetSpriteChannelData(geometry, kShaderChannelTangent, tangents, 2);
    const Vector2f uv3[2] = {Vector2f(0.5f, 0.25f), Vector2f(0.75f, 1.0f)};
    SetSpriteChannelData(geometry, kShaderChannelTexCoord3, uv3, 2);
    // Each entry holds four weights followed by four bone indices; one write under the weights
    // channel fills both.
    const BoneWeights4 skin[2] = {{{0.5f, 0.5f, 0, 0}, {3, 4, 0, 0}}, {{1, 0, 0, 0}, {7, 0, 0, 0}}};
    SetSpriteChannelData(geometry, kShaderChannelBlendWeights, skin, 2);

    const VertexData& vertices = geometry.GetVertexData();
    EXPECT_TRUE(vertices.HasChannel(kShaderChannelBlendIndices)) << "12 brings 13";
    EXPECT_EQ(vertices.GetChannel(kShaderChannelColor).format, kChannelFormatUNorm8);
    EXPECT_EQ(ReadChannel<Vector3f>(geometry, kShaderChannelPosition, 1), positions[1]) << "kept through every addition";
    // The four bytes 5, 6, 7, 8 are stored in the order r, g, b, a and read as one little-endian
    // word, so the red byte is lowest.
    EXPECT_EQ(ReadChannel<uint32_t>(geometry, kShaderChannelColor, 1), 0x08070605u);
    EXPECT_EQ(ReadChannel<Vector4f>(geometry, kShaderChannelTangent, 0), tangents[0]);
    EXPECT_EQ(ReadChannel<Vector2f>(geometry, kShaderChannelTexCoord3, 1), uv3[1]);
    const Vector4f weights = ReadChannel<Vector4f>(geometry, kShaderChannelBlendWeights, 0);
    EXPECT_EQ(weights.x, 0.5f);
    int32_t bones[4] = {};
    const StridedChannel indices = vertices.GetChannelPointer(kShaderChannelBlendIndices);
    // One stride past the start is the second vertex, whose first bone is 7.
    memcpy(bones, indices.pointer + indices.stride, sizeof(bones));
    EXPECT_EQ(bones[0], 7);

    // Resizing for sprites keeps exactly positions and first coordinates.
    SetSpriteVertexCount(geometry, 3);
    EXPECT_EQ(vertices.GetChannelMask(), (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0));
    EXPECT_EQ(ReadChannel<Vector3f>(geometry, kShaderChannelPosition, 1), positions[1]);
}

TEST(SpriteDataAccessTest, InvalidChannelsLogAndWriteNothing)
{
    GeometryHolder holder;
    SetSpriteVertexCount(*holder.geometry, 1);
    const uint32_t mask = holder.geometry->GetVertexData().GetChannelMask();
    const uint8_t bytes[64] = {};
    // Bone indices can be written only together with the weights, so their own channel is refused
    // like the numbers 14 and -1.
    for (int channel : {int(kShaderChannelBlendIndices), 14, -1})
    {
        ScopedLogCapture capture;
        SetSpriteChannelData(*holder.geometry, channel, bytes, 1);
        ASSERT_EQ(capture.Count(), 1u) << channel;
        EXPECT_EQ(capture.Entry(0).message, "Trying to write to an invalid channel from Sprite");
        EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
        // The unchanged mask shows that a refused write does not add the channel either.
        EXPECT_EQ(holder.geometry->GetVertexData().GetChannelMask(), mask) << channel;
    }
}

TEST(SpriteDataAccessTest, ASourceShorterThanTheVerticesWritesOnlyWhatItHas)
{
    GeometryHolder holder;
    SetSpriteVertexCount(*holder.geometry, 3);
    const Vector2f one(0.5f, 0.5f);
    SetSpriteChannelData(*holder.geometry, kShaderChannelTexCoord0, &one, 1);
    EXPECT_EQ(ReadChannel<Vector2f>(*holder.geometry, kShaderChannelTexCoord0, 0), one);
    // The last vertex keeps the zeros it was given when the vertices were sized. The copy stops at
    // the source's count, so nothing is read past the single element.
    EXPECT_EQ(ReadChannel<Vector2f>(*holder.geometry, kShaderChannelTexCoord0, 2), Vector2f(0.0f, 0.0f));
}

TEST(SpriteDataAccessTest, LoadedGeometryOutsideItsArraysIsCleared)
{
    // Each failing case breaks one rule alone. Indices take 2 bytes, so a first byte of 2 with 3
    // indices ends at byte 8 of a 6-byte buffer. The odd first byte ends at 3 of 8 bytes and fails
    // only because it splits an index.
    const struct
    {
        const char* what;
        uint32_t vertices;
        std::vector<uint16_t> indices;
        uint32_t firstByte;
        uint32_t indexCount;
        bool kept;
    } cases[] = {
        {"sound", 3, {0, 1, 2}, 0, 3, true},
        {"an index past the vertices", 3, {0, 1, 3}, 0, 3, false},
        {"a sub-mesh past the indices", 3, {0, 1, 2}, 2, 3, false},
        {"an odd first byte", 3, {0, 1, 2, 0}, 1, 1, false},
    };
    for (const auto& c : cases)
    {
        GeometryHolder holder;
        SharedMeshData& geometry = *holder.geometry;
        SetSpriteVertexCount(geometry, c.vertices);
        SetSpriteIndexCount(geometry, uint32_t(c.indices.size()));
        memcpy(geometry.GetIndexBuffer().data(), c.indices.data(), c.indices.size() * 2);
        SetSpriteSingleSubMesh(geometry);
        // The bad range is written straight into the sub-mesh after the helper has filled it in,
        // standing for what a stored file might contain.
        geometry.GetSubMeshes()[0].firstByte = c.firstByte;
        geometry.GetSubMeshes()[0].indexCount = c.indexCount;
        ScopedLogCapture capture;
        RepairLoadedSpriteGeometry(geometry);
        EXPECT_EQ(capture.Count(), c.kept ? 0u : 1u) << c.what;
        // Geometry that breaks a rule is emptied as a whole and logged once, not trimmed to the
        // part that would still fit.
        EXPECT_EQ(geometry.GetVertexCount(), c.kept ? c.vertices : 0u) << c.what;
        EXPECT_EQ(IsSpriteGeometryComplete(geometry), c.kept) << c.what;
    }
}
} // namespace SpriteDataAccessTests
