/*
 * Checks the batch vertex kernel against the scalar matrix functions. One set of source vertices
 * is run through six combinations of normals, tangents and trailing bytes; for each, the expected
 * output is built float by float in the order position, normal, tangent, other bytes, tightly
 * packed. The kernel then writes into a buffer with 16 guard bytes at its end, which must survive.
 * The source keeps one stride of 48 bytes throughout, so channels that are not asked for have to
 * be skipped.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Source vertices: position, normal, tangent (xyzw), then 8 other bytes.
constexpr uint32_t kKernelSourceFloats = 3 + 3 + 4 + 2;
// Not a multiple of two or four, so a loop over pairs or fours would be left with a remainder.
constexpr uint32_t kKernelVertexCount = 5;
constexpr uint8_t kKernelGuardByte = 0xCD;
} // namespace

TEST(TransformBatchVertexKernel, WritesTheScalarTransformAndNothingPastTheVertices)
{
    Matrix4x4f world;
    world.SetIdentity();
    // The entries are not symmetric, so a kernel that swapped rows and columns would give other
    // results.
    world.Get(0, 0) = 0.3f;
    world.Get(0, 1) = -1.7f;
    world.Get(1, 2) = 2.1f;
    world.Get(2, 0) = 0.9f;
    world.Get(0, 3) = 5.5f;
    world.Get(2, 3) = -3.25f;
    std::vector<float> source(kKernelVertexCount * kKernelSourceFloats);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i) * 0.37f - 4.0f;
    struct Case
    {
        const char* what;
        uint32_t flags;
        uint32_t otherSize;
    } cases[] = {
        {"positions only", 0, 0},
        {"positions and other bytes", 0, 8},
        {"normals", kBatchTransformNormals, 0},
        {"normals and other bytes", kBatchTransformNormals, 8},
        {"normals and tangents", kBatchTransformNormals | kBatchTransformTangents, 0},
        {"normals, tangents and other bytes", kBatchTransformNormals | kBatchTransformTangents, 4},
    };
    for (const Case& c : cases)
    {
        const bool normals = c.flags & kBatchTransformNormals;
        const bool tangents = c.flags & kBatchTransformTangents;
        // Sources are laid out as the kernel reads them: the transformed
        // channels at the start of each vertex, the others at the end.
        BatchTransformSource from;
        from.positions = reinterpret_cast<const uint8_t*>(source.data());
        from.positionStride = kKernelSourceFloats * 4;
        from.others = from.positions + 10 * 4;
        from.otherSize = c.otherSize;
        from.otherStride = from.positionStride;
        std::vector<float> expected;
        for (uint32_t v = 0; v < kKernelVertexCount; ++v)
        {
            const float* in = source.data() + v * kKernelSourceFloats;
            const Vector3f p = world.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            expected.insert(expected.end(), {p.x, p.y, p.z});
            if (normals)
            {
                const Vector3f n = world.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
                expected.insert(expected.end(), {n.x, n.y, n.z});
            }
            if (tangents)
            {
                const Vector3f t = world.MultiplyVector3(Vector3f(in[6], in[7], in[8]));
                // The tangent's w is copied as it stands, and neither normals nor tangents are
                // normalized after the matrix.
                expected.insert(expected.end(), {t.x, t.y, t.z, in[9]});
            }
            expected.insert(expected.end(), in + 10, in + 10 + c.otherSize / 4);
        }
        std::vector<uint8_t> out(expected.size() * 4 + 16, kKernelGuardByte);
        EXPECT_EQ(TransformBatchVertexKernel(out.data(), world, kKernelVertexCount, from, c.flags), kKernelVertexCount) << c.what;
        std::vector<float> written(expected.size());
        std::memcpy(written.data(), out.data(), written.size() * 4);
        // Compared exactly, without a tolerance: the kernel must round just as the scalar
        // functions do.
        EXPECT_EQ(written, expected) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(out.end() - 16, out.end()), std::vector<uint8_t>(16, kKernelGuardByte)) << c.what;
    }
}
