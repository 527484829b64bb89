// The batched vertex transform: nothing for no vertices, mirroring only the
// positions, the sprite layout with a colour, generated axes, tiny extra
// sizes, and the specialised kernels byte for byte the generic loop.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/BatchedVertexTransform.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace BatchedVertexTransformTests
{
constexpr uint32_t kSpriteFlags = kBatchedWriteColor | kBatchedNegateGeneratedAxes;

Matrix4x4f SomeWorld()
{
    Matrix4x4f world;
    // The scale differs per axis, so transforming a normal by the inverse transpose gives another
    // direction than the plain matrix, and a kernel that mixed up the two would show.
    world.SetTRS(Vector3f(1.5f, -2.0f, 3.25f), Quaternionf(0.2f, 0.3f, 0.1f, 0.927f), Vector3f(1.5f, 0.75f, 2.0f));
    return world;
}

// Vertices of 40 bytes: position, normal, tangent; the floats vary by vertex.
std::vector<float> SomeSource(uint32_t vertices, uint32_t floatsPerVertex)
{
    std::vector<float> source(vertices * floatsPerVertex);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.37f * static_cast<float>(i % 29) - 2.1f + 0.013f * static_cast<float>(i);
    return source;
}

TEST(BatchedVertexTransform, NoVerticesWriteNothing)
{
    std::vector<uint8_t> out(64, 0xCD);
    const std::vector<float> source = SomeSource(2, 10);
    TransformVerticesForBatching(out.data(), SomeWorld(), 0, source.data(), 40, nullptr, 0, 0, kBatchedTransformNormal);
    TransformVerticesGeneric(out.data(), SomeWorld(), 0, source.data(), 40, nullptr, 0, 0, 0);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xCD));
}

TEST(BatchedVertexTransform, MirroringMovesPositionsOnly)
{
    // Position (1, 2, 3), normal (0, 1, 0), tangent (1, 0, 0) with w 1. The tangent points along
    // x, so a mirror in x that reached it would turn its 1 into -1 and fail the byte compare.
    const float source[10] = {1, 2, 3, 0, 1, 0, 1, 0, 0, 1};
    float plain[10];
    float mirrored[10];
    const uint32_t flags = kBatchedTransformNormal | kBatchedTransformTangent;
    TransformVerticesGeneric(plain, Matrix4x4f::identity, 1, source, 40, nullptr, 0, 0, flags);
    TransformVerticesGeneric(mirrored, Matrix4x4f::identity, 1, source, 40, nullptr, 0, 0, flags | kBatchedMirrorX);
    EXPECT_EQ(mirrored[0], -1.0f);
    EXPECT_EQ(mirrored[1], 2.0f);
    EXPECT_EQ(std::memcmp(plain + 3, mirrored + 3, 7 * sizeof(float)), 0) << "normal and tangent untouched by the mirror";
}

TEST(BatchedVertexTransform, SpriteInputWithAColourGivesPositionColourAndUV)
{
    // Two vertices of 20 bytes: a position, then a uv at float 3 that is passed as the extra data.
    // Each output vertex is 12 + 4 + 8 = 24 bytes with the colour put between the two. The checks
    // read the second vertex, at byte 24, so they also cover both strides.
    const float source[10] = {1, 2, 3, 0.25f, 0.75f, 4, 5, 6, 1.0f, 0.0f};
    const ColorRGBA color(10, 20, 30, 40);
    uint8_t out[48];
    // The colour travels inside the 64-bit flags beside the option bits, so no separate argument
    // carries it.
    const uint64_t flags = MakeBatchedTransformFlags(kBatchedWriteColor, color.GetUInt32());
    EXPECT_EQ(GetBatchedTransformOutputStride(flags, 8), 24u);
    TransformVerticesForBatching(out, Matrix4x4f::identity, 2, source, 20, source + 3, 20, 8, flags);
    float position[3];
    float uv[2];
    ColorRGBA written;
    std::memcpy(position, out + 24, 12);
    std::memcpy(&written, out + 24 + 12, 4);
    std::memcpy(uv, out + 24 + 16, 8);
    EXPECT_EQ(position[2], 6.0f);
    EXPECT_EQ(written, color);
    EXPECT_EQ(uv[0], 1.0f);
}

TEST(BatchedVertexTransform, GeneratedAxesAreConstantAndNegatedOnRequest)
{
    const float source[3] = {1, 1, 1};
    float out[10];
    TransformVerticesGeneric(out, Matrix4x4f::identity, 1, source, 12, nullptr, 0, 0,
                             kBatchedGenerateNormal | kBatchedGenerateTangent | kBatchedNegateGeneratedAxes);
    // After the three position floats come the normal (0, 0, -1) and the tangent (1, 0, 0) with w
    // -1. The request to negate reaches the normal's z and the tangent's w, while the tangent's x
    // stays 1.
    const float expected[7] = {0, 0, -1, 1, 0, 0, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[3 + i], expected[i]) << i;

    // An extra size below 4 copies nothing.
    uint8_t bytes[16];
    std::memset(bytes, 0xAB, sizeof(bytes));
    const uint8_t extra[4] = {1, 2, 3, 4};
    // The stride function has to agree with the copy: 2 extra bytes add nothing, so the stride
    // stays 12 and byte 12 keeps its fill.
    TransformVerticesGeneric(bytes, Matrix4x4f::identity, 1, source, 12, extra, 4, 2, 0);
    EXPECT_EQ(bytes[12], 0xAB);
    EXPECT_EQ(GetBatchedTransformOutputStride(0, 2), 12u);
}

TEST(BatchedVertexTransform, TheKernelsWriteTheBytesOfTheGenericLoop)
{
    const ColorRGBA color(200, 100, 50, 25);
    // Each row gives the option bits, the source stride, and where the extra bytes start and how
    // many there are. The extra size of 11 is not a multiple of 4, so both routines must treat the
    // odd bytes alike.
    const struct
    {
        uint32_t flags;
        uint32_t stride, extraOffset, extraSize;
    } cases[] = {
        {kSpriteFlags, 20, 12, 8},
        {kSpriteFlags | kBatchedMirrorX, 20, 12, 8},
        {kSpriteFlags | kBatchedMirrorX | kBatchedMirrorY, 20, 12, 8},
        {kSpriteFlags | kBatchedMirrorY | kBatchedGenerateNormal, 20, 12, 11},
        {kSpriteFlags | kBatchedGenerateNormal | kBatchedGenerateTangent, 20, 12, 8},
        {kSpriteFlags | kBatchedGenerateNormal | kBatchedGenerateTangent | kBatchedMirrorX, 20, 12, 8},
        {kSpriteFlags | kBatchedGenerateTangent, 20, 12, 8},
        {0, 20, 12, 8},
        {0, 32, 12, 20},
        {0, 16, 12, 4},
        {0, 12, 12, 0},
        {kBatchedTransformNormal | kBatchedTransformTangent, 48, 40, 8},
        {kBatchedTransformTangent | kBatchedSourceHasNormal | kBatchedWriteColor | kBatchedAppendZeroPair, 40, 40, 0},
        {kBatchedTransformNormal | kBatchedNormalInverseTranspose | kBatchedGenerateTangent, 24, 24, 0},
    };
    constexpr uint32_t kVertices = 7;
    const Matrix4x4f world = SomeWorld();
    for (const auto& c : cases)
    {
        // Seven vertices of 12 floats are 336 bytes, just enough for the widest row, whose stride
        // is 48. Rows with a shorter stride read the same floats at other offsets.
        const std::vector<float> source = SomeSource(kVertices, 12);
        const uint64_t flags = MakeBatchedTransformFlags(c.flags, color.GetUInt32());
        const uint32_t stride = GetBatchedTransformOutputStride(flags, c.extraSize);
        // One spare vertex of guard bytes: nothing may be written past the output.
        std::vector<uint8_t> fast((kVertices + 1) * stride, 0x5A);
        std::vector<uint8_t> generic((kVertices + 1) * stride, 0x5A);
        const uint8_t* base = reinterpret_cast<const uint8_t*>(source.data());
        const uint8_t* extra = c.extraSize ? base + c.extraOffset : nullptr;
        TransformVerticesForBatching(fast.data(), world, kVertices, base, c.stride, extra, c.stride, c.extraSize, flags);
        TransformVerticesGeneric(generic.data(), world, kVertices, base, c.stride, extra, c.stride, c.extraSize, flags);
        // Whole buffers are compared, guard bytes included. The next check then finds the generic
        // loop's first guard byte intact, which by this equality holds for the fast path too.
        EXPECT_EQ(fast, generic) << std::hex << c.flags << std::dec << " stride " << c.stride << " extra " << c.extraSize;
        EXPECT_EQ(generic[kVertices * stride], 0x5A);
    }
}
} // namespace BatchedVertexTransformTests
