/*
 * Checks the kernels for vertex streams, skinning, sprite quads and matrices against results
 * worked out one vertex or matrix at a time. The vertex tests fill an output buffer with a guard
 * byte, run a kernel chosen by layout, read the packed vertices back and then look for damage
 * behind the last one. Copied attributes and matrix products have to match bit for bit, while
 * vectors sent through a general matrix are compared within 1e-5. Random input comes from
 * TestRandom started with a constant.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/MatrixKernels.h"
#include "Runtime/Math/Simd/SkinningKernels.h"
#include "Runtime/Math/Simd/SpriteVertexKernels.h"
#include "Runtime/Math/Simd/VertexStreamKernels.h"
#include "tests/Runtime/Math/MathTestSupport.h"

namespace
{
// Output buffers are filled with this value and made longer than the result, so a write past the
// last vertex changes a byte that the test then checks.
constexpr unsigned char kGuard = 0xCD;

enum Group
{
    kPositions,
    kNormals,
    kTangents,
};

// Tables hold one kernel per 4 extra bytes, from 0 to 20, so six per group. Positions and normals
// share a table, with normals starting at entry 6: normals with 8 extra bytes use 8 / 4 + 6 = 8.
// Tangents have a table of their own.
TransformVertexStreamFunction Kernel(Group group, int extra)
{
    if (group == kTangents)
        return VertexStreamTransformTangentTable[extra / 4];
    return VertexStreamTransformTable[extra / 4 + (group == kNormals ? 6 : 0)];
}

// Groups are cumulative: 12 bytes of position, 12 more for the normal, then 16 for the tangent
// with its w.
int TransformedBytes(Group group)
{
    return group == kPositions ? 12 : group == kNormals ? 24 : 40;
}

// Copies the bytes out because packed vertices lie in a byte buffer, where casting the pointer to
// Vector3f would break the aliasing rules.
Vector3f ReadVector3(const unsigned char* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

float ReadFloat(const unsigned char* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

// Interleaved source vertices: position, normal, tangent (w = -1), then extra bytes, with
// the stride rounded up past them.
struct StreamFixture
{
    static constexpr int kStride = 64;
    int count;
    std::vector<unsigned char> source;
    // A second stream with the same stride as the source. Kernels append its leading bytes to each
    // transformed vertex.
    std::vector<unsigned char> extra;

    explicit StreamFixture(int vertexCount) : count(vertexCount), source(vertexCount * kStride), extra(vertexCount * kStride)
    {
        TestRandom random(17);
        for (int i = 0; i < count; ++i)
        {
            float values[10];
            for (float& v : values)
                v = random.Range(-3, 3);
            // The tangent's w is set apart from the random values so that tests can check that it
            // comes through as exactly -1, untouched by the matrix.
            values[9] = -1.0f;
            std::memcpy(&source[i * kStride], values, sizeof(values));
            // The pattern shifts by 31 per vertex, so extra bytes taken from a neighbouring vertex
            // do not match.
            for (int b = 0; b < kStride; ++b)
                extra[i * kStride + b] = static_cast<unsigned char>(i * 31 + b);
        }
    }
    const unsigned char* Vertex(int i) const { return &source[i * kStride]; }
};

struct StreamCase
{
    Group group;
    int extra;
};

// Three groups times six extra sizes give the 18 layouts that the two tables cover.
std::vector<StreamCase> AllStreamCases()
{
    std::vector<StreamCase> cases;
    for (Group group : {kPositions, kNormals, kTangents})
        for (int extra = 0; extra <= 20; extra += 4)
            cases.push_back({group, extra});
    return cases;
}

TEST(VertexStreamKernels, IdentityWithNormalsAndEightExtraBytesReproducesTheVertex)
{
    StreamFixture fixture(4);
    // An output vertex is 24 transformed bytes plus 8 extra, so four of them fill 128 bytes and
    // the last 8 are guard.
    std::vector<unsigned char> out(4 * 32 + 8, kGuard);
    Kernel(kNormals, 8)(fixture.Vertex(0), fixture.Vertex(4), fixture.extra.data(), Matrix4x4f::identity, out.data(),
                        StreamFixture::kStride);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(std::memcmp(&out[i * 32], fixture.Vertex(i), 24), 0) << i;
        EXPECT_EQ(std::memcmp(&out[i * 32 + 24], &fixture.extra[i * StreamFixture::kStride], 8), 0) << i;
    }
    for (size_t b = 4 * 32; b < out.size(); ++b)
        EXPECT_EQ(out[b], kGuard);
}

TEST(VertexStreamKernels, EveryLayoutTransformsPacksAndStopsAtTheLastByte)
{
    TestRandom random(23);
    Matrix4x4f general = random.Matrix();
    Matrix4x4f translation;
    // A pure translation must move positions but leave directions alone, which allows an exact
    // check of normals and tangents.
    translation.SetTranslate(Vector3f(10, -20, 30));
    for (const StreamCase& c : AllStreamCases())
    {
        for (const Matrix4x4f* m : {&general, &translation})
        {
            // One vertex, an even count and an odd count, so that a kernel working on several
            // vertices at once also has to handle a remainder.
            for (int count : {1, 2, 5})
            {
                StreamFixture fixture(count);
                // The output has no padding, unlike the 64-byte source stride: tangents with 20
                // extra bytes give 40 + 20 = 60 bytes per vertex.
                const int packed = TransformedBytes(c.group) + c.extra;
                std::vector<unsigned char> out(count * packed + 16, kGuard);
                // The source end may fall anywhere inside the last vertex.
                const unsigned char* end = fixture.Vertex(count - 1) + 1;
                Kernel(c.group, c.extra)(fixture.Vertex(0), end, fixture.extra.data(), *m, out.data(),
                                         StreamFixture::kStride);
                SCOPED_TRACE(testing::Message() << "group " << c.group << " extra " << c.extra << " count " << count);
                for (int i = 0; i < count; ++i)
                {
                    const unsigned char* v = fixture.Vertex(i);
                    const unsigned char* o = &out[i * packed];
                    const Vector3f position = ReadVector3(o);
                    EXPECT_TRUE(CompareApproximately(position, m->MultiplyPoint3(ReadVector3(v)), 1e-5f));
                    // Tracks where the extra bytes begin, which is right after the last attribute
                    // that the group transforms.
                    int offset = 12;
                    if (c.group != kPositions)
                    {
                        const Vector3f normal = ReadVector3(o + 12);
                        if (m == &translation)
                        {
                            EXPECT_EQ(normal, ReadVector3(v + 12));
                        }
                        // Normals go through the matrix itself, as plain directions. They are
                        // neither renormalised nor multiplied by the inverse transpose.
                        EXPECT_TRUE(CompareApproximately(normal, m->MultiplyVector3(ReadVector3(v + 12)), 1e-5f));
                        offset = 24;
                    }
                    if (c.group == kTangents)
                    {
                        const Vector3f tangent = ReadVector3(o + 24);
                        if (m == &translation)
                        {
                            EXPECT_EQ(tangent, ReadVector3(v + 24));
                        }
                        EXPECT_TRUE(CompareApproximately(tangent, m->MultiplyVector3(ReadVector3(v + 24)), 1e-5f));
                        EXPECT_EQ(ReadFloat(o + 36), -1.0f);
                        offset = 40;
                    }
                    EXPECT_EQ(std::memcmp(o + offset, &fixture.extra[i * StreamFixture::kStride], c.extra), 0);
                }
                for (size_t b = count * packed; b < out.size(); ++b)
                    ASSERT_EQ(out[b], kGuard) << "byte " << b;
            }
        }
    }
}

TEST(VertexStreamKernels, AnEmptyRangeWritesNothing)
{
    StreamFixture fixture(1);
    unsigned char out[16];
    std::memset(out, kGuard, sizeof(out));
    // Begin equals end, so the kernel has to test the range before it handles a first vertex.
    Kernel(kPositions, 0)(fixture.Vertex(0), fixture.Vertex(0), fixture.extra.data(), Matrix4x4f::identity, out, 12);
    for (unsigned char byte : out)
        EXPECT_EQ(byte, kGuard);
}

// Packed skinning source: position, normal, tangent (w = -1), 40 bytes per vertex.
struct SkinFixture
{
    static constexpr int kCount = 5;
    static constexpr int kBones = 4;
    float vertices[kCount * 10];
    Matrix4x4f bones[kBones];

    SkinFixture()
    {
        TestRandom random(29);
        for (float& v : vertices)
            v = random.Range(-2, 2);
        for (int i = 0; i < kCount; ++i)
            vertices[i * 10 + 9] = -1.0f;
        // The quaternion's w is fixed at 1, so its length is never zero when it is normalised. The
        // uneven scale makes normals change length as well as direction.
        for (Matrix4x4f& bone : bones)
            bone.SetTRS(Vector3f(random.Range(-5, 5), random.Range(-5, 5), random.Range(-5, 5)),
                        Normalize(Quaternionf(random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1), 1)),
                        Vector3f(1, 2, 0.5f));
    }
};

// Runs the one-, two- and four-bone kernels of a layout on the fixture with the given records.
template <class Kernel, class Record>
std::vector<unsigned char> Skin(Kernel kernel, const SkinFixture& fixture, const Record* records, int vertexBytes)
{
    // Repack the 40-byte vertices to the layout's size.
    std::vector<unsigned char> source(SkinFixture::kCount * vertexBytes);
    // Attributes are stored in the order position, normal, tangent, so the first 12, 24 or 40
    // bytes of a full vertex already form the smaller layout.
    for (int i = 0; i < SkinFixture::kCount; ++i)
        std::memcpy(&source[i * vertexBytes], &fixture.vertices[i * 10], vertexBytes);
    std::vector<unsigned char> out(SkinFixture::kCount * vertexBytes + 16, kGuard);
    kernel(fixture.bones, source.data(), source.data() + source.size(), records, out.data());
    // The guard bytes are returned along with the vertices, so comparing two results also compares
    // what lies behind them.
    return out;
}

TEST(SkinningKernels, TwoAndFourBonesWithAFullFirstWeightEqualOneBone)
{
    const SkinFixture fixture;
    uint32_t single[SkinFixture::kCount];
    BoneWeights2 two[SkinFixture::kCount];
    BoneWeights4 four[SkinFixture::kCount];
    for (uint32_t i = 0; i < SkinFixture::kCount; ++i)
    {
        single[i] = i % SkinFixture::kBones;
        // Slots with zero weight still name existing bones, because a kernel may read those
        // matrices before multiplying by 0.
        two[i] = {{1.0f, 0.0f}, {single[i], (i + 1) % SkinFixture::kBones}};
        four[i] = {{1.0f, 0.0f, 0.0f, 0.0f}, {single[i], 0, 1, 2}};
    }
    // The member types are taken from the position kernels. The normal and tangent variants fit
    // them only because they share the same signatures.
    struct Layout
    {
        int bytes;
        decltype(&SkinVertices1BonePosition) one;
        decltype(&SkinVertices2BonesPosition) two;
        decltype(&SkinVertices4BonesPosition) four;
    };
    const Layout layouts[] = {
        {12, &SkinVertices1BonePosition, &SkinVertices2BonesPosition, &SkinVertices4BonesPosition},
        {24, &SkinVertices1BonePositionNormal, &SkinVertices2BonesPositionNormal, &SkinVertices4BonesPositionNormal},
        {40, &SkinVertices1BonePositionNormalTangent, &SkinVertices2BonesPositionNormalTangent,
         &SkinVertices4BonesPositionNormalTangent},
    };
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.bytes);
        const std::vector<unsigned char> oneBone = Skin(layout.one, fixture, single, layout.bytes);
        // Exact equality is possible because weights of 1 and 0 reproduce the first bone's matrix
        // without rounding.
        EXPECT_EQ(Skin(layout.two, fixture, two, layout.bytes), oneBone);
        EXPECT_EQ(Skin(layout.four, fixture, four, layout.bytes), oneBone);
        for (int i = 0; i < SkinFixture::kCount; ++i)
        {
            const Matrix4x4f& bone = fixture.bones[single[i]];
            const unsigned char* o = &oneBone[i * layout.bytes];
            const float* v = &fixture.vertices[i * 10];
            EXPECT_TRUE(CompareApproximately(ReadVector3(o), bone.MultiplyPoint3(Vector3f(v[0], v[1], v[2])), 1e-5f));
            if (layout.bytes >= 24)
            {
                EXPECT_TRUE(CompareApproximately(ReadVector3(o + 12), bone.MultiplyVector3(Vector3f(v[3], v[4], v[5])), 1e-5f));
            }
            if (layout.bytes == 40)
            {
                EXPECT_EQ(ReadFloat(o + 36), -1.0f);
            }
        }
        for (size_t b = SkinFixture::kCount * layout.bytes; b < oneBone.size(); ++b)
            EXPECT_EQ(oneBone[b], kGuard);
    }
}

TEST(SkinningKernels, FourBonesBlendTheMatricesByWeight)
{
    const SkinFixture fixture;
    BoneWeights4 four[SkinFixture::kCount];
    // Bones are listed in reverse, so weight 0.1 belongs to bone 3 and 0.4 to bone 0. A kernel
    // that ignored the indices and took bones in order would give another blend.
    for (BoneWeights4& w : four)
        w = {{0.1f, 0.2f, 0.3f, 0.4f}, {3, 2, 1, 0}};
    const std::vector<unsigned char> out = Skin(&SkinVertices4BonesPositionNormalTangent, fixture, four, 40);
    Matrix4x4f blended;
    // Blending the matrices first and transforming once equals the weighted sum of the separately
    // transformed vertices, apart from rounding, hence the tolerance below.
    for (int e = 0; e < 16; ++e)
        blended[e] = fixture.bones[3][e] * 0.1f + fixture.bones[2][e] * 0.2f + fixture.bones[1][e] * 0.3f +
                     fixture.bones[0][e] * 0.4f;
    for (int i = 0; i < SkinFixture::kCount; ++i)
    {
        const float* v = &fixture.vertices[i * 10];
        EXPECT_TRUE(CompareApproximately(ReadVector3(&out[i * 40]), blended.MultiplyPoint3(Vector3f(v[0], v[1], v[2])), 1e-5f));
        EXPECT_TRUE(CompareApproximately(ReadVector3(&out[i * 40 + 24]), blended.MultiplyVector3(Vector3f(v[6], v[7], v[8])), 1e-5f));
        EXPECT_EQ(ReadFloat(&out[i * 40 + 36]), -1.0f);
    }
}

TEST(SpriteVertexKernels, WriteTheThreeQuadLayouts)
{
    TestRandom random(31);
    Matrix4x4f m = random.Matrix();
    constexpr int kCount = 4;
    // Five floats per source vertex: the position, then two that are copied to the end of the
    // output vertex.
    float source[kCount * 5];
    for (float& f : source)
        f = random.Range(-1, 1);
    const ColorRGBA color(10, 20, 30, 40);

    // A vertex is position, frame, colour, then the two copied floats, so its size is 12 +
    // frameFloats * 4 + 4 + 8. With 7 frame floats that is 52 bytes.
    struct Layout
    {
        decltype(&WriteSpriteVertices) kernel;
        int bytes;
        int frameFloats;
    };
    const Layout layouts[] = {{&WriteSpriteVertices, 24, 0},
                              {&WriteSpriteVerticesWithNormal, 36, 3},
                              {&WriteSpriteVerticesWithNormalTangent, 52, 7}};
    // The normal is the matrix's third column negated and the tangent its first column, with w =
    // -1. They are the same for all vertices and not normalised, so they can be compared as bytes.
    // Layouts without a tangent use only the first 0 or 3 floats.
    const float frame[7] = {-m.Get(0, 2), -m.Get(1, 2), -m.Get(2, 2), m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), -1.0f};
    for (const Layout& layout : layouts)
    {
        std::vector<unsigned char> out(kCount * layout.bytes + 16, kGuard);
        layout.kernel(source, source + kCount * 5, m, out.data(), color);
        for (int i = 0; i < kCount; ++i)
        {
            const unsigned char* o = &out[i * layout.bytes];
            const float* v = &source[i * 5];
            EXPECT_TRUE(CompareApproximately(ReadVector3(o), m.MultiplyPoint3(Vector3f(v[0], v[1], v[2])), 1e-5f));
            EXPECT_EQ(std::memcmp(o + 12, frame, layout.frameFloats * 4), 0);
            const int colorOffset = 12 + layout.frameFloats * 4;
            EXPECT_EQ(std::memcmp(o + colorOffset, &color, 4), 0);
            EXPECT_EQ(std::memcmp(o + colorOffset + 4, v + 3, 8), 0);
        }
        for (size_t b = kCount * layout.bytes; b < out.size(); ++b)
            EXPECT_EQ(out[b], kGuard);
    }
}

TEST(MatrixKernels, ArraysAndChainsMatchSingleProducts)
{
    TestRandom random(37);
    constexpr int kCount = 5; // odd: the pairwise loop has a remainder
    Matrix4x4f a[kCount], b[kCount], out[kCount];
    for (int i = 0; i < kCount; ++i)
    {
        a[i] = random.Matrix();
        b[i] = random.Matrix();
    }
    MultiplyMatrixArrays4x4(a, b, out, kCount);
    for (int i = 0; i < kCount; ++i)
    {
        const Matrix4x4f expected = ReferenceProduct(a[i], b[i]);
        // A byte comparison also fixes the order of the additions: summing the same products in
        // another order may round differently.
        EXPECT_EQ(std::memcmp(&out[i], &expected, sizeof(Matrix4x4f)), 0);
    }

    const Matrix4x4f m = random.Matrix();
    Matrix4x4f separate[kCount];
    MultiplyMatrixChain4x4(&m, a, b, separate, kCount);
    for (int i = 0; i < kCount; ++i)
    {
        // Grouping matters for the exact bits: m * a[i] is formed first and then multiplied by
        // b[i].
        const Matrix4x4f expected = ReferenceProduct(ReferenceProduct(m, a[i]), b[i]);
        EXPECT_EQ(std::memcmp(&separate[i], &expected, sizeof(Matrix4x4f)), 0);
    }
    Matrix4x4f inPlace[kCount];
    std::memcpy(inPlace, a, sizeof(a));
    // The output is also the first input array, so an element has to be read completely before its
    // result is stored.
    MultiplyMatrixChain4x4(&m, inPlace, b, inPlace, kCount);
    EXPECT_EQ(std::memcmp(inPlace, separate, sizeof(separate)), 0);
}

TEST(MatrixKernels, CopyAllowsOverlapAndTransposeWorksInPlace)
{
    // Source floats 0 to 15 and destination floats 4 to 19 share 12 elements. Copying four at a
    // time from the front would overwrite 4 to 7 before reading them and repeat 0, 1, 2, 3
    // throughout.
    float buffer[20];
    for (int i = 0; i < 20; ++i)
        buffer[i] = static_cast<float>(i);
    CopyMatrix4x4f(buffer, buffer + 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buffer[i + 4], static_cast<float>(i));

    TestRandom random(41);
    const Matrix4x4f m = random.Matrix();
    Matrix4x4f t = m;
    // With source and destination the same, writing an element before its mirror has been read
    // would lose one of the pair.
    TransposeMatrix4x4(&t, &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.Get(r, c), m.Get(c, r));
}
} // namespace
