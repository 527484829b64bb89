/*
 * Pins the memory layout of the math value types at compile time and the behaviour of the 4x4 and
 * 3x3 matrices at run time. Matrices are column-major and act on column vectors, so element (r, c)
 * of a 4x4 sits at r + 4c and the translation fills column 3. Products are compared with the plain
 * triple loop from the test support header, on random matrices whose fixed seeds repeat the same
 * values each run. Exact comparison is used where the result must not differ by rounding, a
 * tolerance where the order of operations may differ.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "tests/Runtime/Math/MathTestSupport.h"

namespace
{
// The fold is true only if it holds for each type in the pack. Raw byte copies, such as the memcpy
// of Vector3f in the stride test, are valid only for trivially copyable types.
template <class... Types>
constexpr bool kAllTriviallyCopyable = (std::is_trivially_copyable_v<Types> && ...);
static_assert(kAllTriviallyCopyable<Vector2f, Vector3f, Vector4f, Quaternionf, Matrix3x3f, Matrix4x4f, AABB,
                                    MinMaxAABB, Rectf, RectInt, ColorRGBAf, ColorRGBA, Hash128, FrustumExtents>);
// Each size equals the sum of the members, for example 9 * 4 = 36 for Matrix3x3f, so there is no
// padding and arrays of these types are tightly packed.
static_assert(sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 && sizeof(Quaternionf) == 16);
static_assert(sizeof(Matrix3x3f) == 36 && sizeof(Matrix4x4f) == 64);
static_assert(sizeof(AABB) == 24 && offsetof(AABB, m_Extent) == 12 && sizeof(MinMaxAABB) == 24);
static_assert(sizeof(Rectf) == 16 && sizeof(RectInt) == 16 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA) == 4);
static_assert(sizeof(Hash128) == 16 && sizeof(FrustumExtents) == 24);
static_assert(offsetof(Quaternionf, w) == 12);

// Compares with ==, so 0.0f matches -0.0f and a NaN element fails even against another NaN.
void ExpectMatrixEq(const Matrix4x4f& expected, const Matrix4x4f& actual)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], actual[i]) << "element " << i;
}

void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

TEST(MathValueTypes, LayoutsFollowTheirConventions)
{
    // Each element holds its own index, so a value read back tells where it was stored.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    EXPECT_EQ(m.Get(1, 2), 9.0f); // r + 4c
    EXPECT_EQ(m.GetPosition(), Vector3f(12, 13, 14));

    // The upper-left block keeps its (row, column) positions, but a column is now three floats
    // long: (1, 2) moves from index 9 to 1 + 3 * 2 = 7.
    Matrix3x3f block;
    block.FromMatrix4x4(m);
    EXPECT_EQ(block.Get(1, 2), 9.0f);
    EXPECT_EQ(block[7], 9.0f); // r + 3c

    // The first channel lands in the lowest byte of the packed integer.
    EXPECT_EQ(ColorRGBA(1, 2, 3, 4).GetUInt32(), 0x04030201u);
    EXPECT_EQ(ColorRGBA::FromUInt32(0x04030201u), ColorRGBA(1, 2, 3, 4));
    EXPECT_EQ(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)).GetMin(), Vector3f(0, 1, 2));

    EXPECT_TRUE(std::isinf(Vector3f::infinityVec.x) && Vector3f::infinityVec.x > 0);
    EXPECT_EQ(Vector3f::one, Vector3f(1, 1, 1));
    Matrix4x4f identity;
    ExpectMatrixEq(Matrix4x4f::identity, identity.SetIdentity());
}

TEST(Matrix4x4, MultiplyMatchesTheTripleLoopAndAllowsTheSameOperand)
{
    TestRandom random(7);
    for (int trial = 0; trial < 20; ++trial)
    {
        const Matrix4x4f a = random.Matrix();
        const Matrix4x4f b = random.Matrix();
        Matrix4x4f product = a;
        MultiplyMatrices4x4(product, b);
        // With no tolerance, the product must round just as the reference does; adding the four
        // terms in another order could already fail here.
        ExpectMatrixEq(ReferenceProduct(a, b), product);

        Matrix4x4f square = a;
        // Both arguments are the same object, so a result written before all inputs are read would
        // spoil the later elements. The reference uses the untouched a.
        MultiplyMatrices4x4(square, square);
        ExpectMatrixEq(ReferenceProduct(a, a), square);
    }
}

TEST(Matrix4x4, ScaleAndTranslateMultiplyOnTheRight)
{
    TestRandom random(11);
    const Matrix4x4f m = random.Matrix();
    const Vector3f v(2, -3, 0.5f);
    Matrix4x4f s, t;
    s.SetScale(v);
    t.SetTranslate(v);

    Matrix4x4f scaled = m;
    // Scaling on the right multiplies column c by v[c], and the other terms of the sum are zero,
    // so it can match exactly. Translate really sums four products and gets a tolerance.
    ExpectMatrixEq(ReferenceProduct(m, s), scaled.Scale(v));
    Matrix4x4f translated = m;
    ExpectMatrixNear(ReferenceProduct(m, t), translated.Translate(v), 1e-5f);
}

TEST(Matrix4x4, TranslateOfAPerspectiveMatrixChangesElement33)
{
    Matrix4x4f m;
    m.SetPerspective(60, 1.5f, 0.3f, 100);
    ASSERT_EQ(m.Get(3, 3), 0.0f);
    // Row 3 has to take part: a shortcut that assumes (0, 0, 0, 1) there would leave the element
    // at 0.
    m.Translate(Vector3f(1, 2, 4));
    EXPECT_EQ(m.Get(3, 3), -4.0f); // row 3 (0, 0, -1, 0) dotted with (v, 0)
}

TEST(Matrix4x4, BuildersFillEveryElement)
{
    const Vector3f position(1, 2, 3);
    // The squared length is 0.95 before Normalize, and only a unit quaternion gives a pure
    // rotation matrix.
    const Quaternionf rotation = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    const Vector3f scale(2, 3, 4);

    Matrix4x4f t, r, s, trs;
    t.SetTranslate(position);
    QuaternionToMatrix(rotation, r);
    s.SetScale(scale);
    trs.SetTRS(position, rotation, scale);
    // T * R * S applies the scale first and the translation last to a column vector.
    ExpectMatrixNear(ReferenceProduct(ReferenceProduct(t, r), s), trs, 1e-6f);

    Matrix4x4f tr, inverse;
    tr.SetTR(position, rotation);
    inverse.SetTRInverse(position, rotation);
    ExpectMatrixNear(Matrix4x4f::identity, ReferenceProduct(inverse, tr), 1e-6f);

    Matrix4x4f rows;
    rows.SetBasisRows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    // The vectors become rows: stored as columns, (0, 1) would hold 4 instead of 2.
    // SetBasisAndPosition below does store them as columns.
    EXPECT_EQ(rows.Get(0, 1), 2.0f);
    EXPECT_EQ(rows.Get(2, 0), 7.0f);
    EXPECT_EQ(rows.Get(3, 3), 1.0f);
    EXPECT_EQ(rows.Get(0, 3), 0.0f);

    Matrix4x4f basis;
    basis.SetBasisAndPosition(position, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(basis.GetAxisY(), Vector3f(4, 5, 6));
    EXPECT_EQ(basis.GetPosition(), position);
    EXPECT_EQ(basis.Get(3, 3), 1.0f);
    EXPECT_EQ(basis.Get(3, 0), 0.0f);

    Matrix4x4f perspective;
    // A 90 degree vertical angle gives cot(45) = 1 for y, and aspect 2 halves that for x. With
    // near 1 and far 3, the depth terms are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) = -3.
    perspective.SetPerspective(90, 2, 1, 3);
    EXPECT_NEAR(perspective.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(perspective.Get(0, 0), 0.5f, 1e-6f);
    EXPECT_EQ(perspective.Get(2, 2), -2.0f);
    EXPECT_EQ(perspective.Get(2, 3), -3.0f);
    EXPECT_EQ(perspective.Get(3, 2), -1.0f);
    EXPECT_EQ(perspective.Get(3, 3), 0.0f);
    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(2, 1, 3);
    EXPECT_EQ(cotan.Get(0, 0), 2.0f);
    EXPECT_EQ(cotan.Get(1, 1), 2.0f);
}

TEST(Matrix4x4, AdjustDepthRangeTestsRow3Exactly)
{
    struct Case
    {
        float element33;
        float expected22;
        float expected23;
    };
    // near 1, far 5: orthographic -2/4 and -6/4; perspective -6/4 and -10/4.
    const Case cases[] = {{1.0f, -0.5f, -1.5f}, {0.9999f, -1.5f, -2.5f}};
    // Both matrices start out orthographic and differ only in element (3, 3). Exactly 1 selects
    // the orthographic formula, while 0.9999 already selects the perspective one, so a comparison
    // with tolerance would break the second case.
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
        m.Get(3, 3) = c.element33;
        m.AdjustDepthRange(1, 5);
        EXPECT_EQ(m.Get(2, 2), c.expected22) << c.element33;
        EXPECT_EQ(m.Get(2, 3), c.expected23) << c.element33;
        // The x scale 2 / (1 - -1) = 1 from SetOrtho survives, as only the depth terms are
        // rewritten.
        EXPECT_EQ(m.Get(0, 0), 1.0f);
    }
}

TEST(Matrix4x4, FrustumExtentsRecoverTheBuilderArguments)
{
    // One symmetric volume, one off-centre, and one that lies wholly to the right of and below the
    // view axis, where left and right share a sign.
    const FrustumExtents cases[] = {
        {-1, 1, -1, 1, 0.1f, 100}, {-0.3f, 0.7f, -0.2f, 0.4f, 0.5f, 20}, {2, 5, -4, -1, 1, 3}};
    for (const FrustumExtents& c : cases)
    {
        for (bool orthographic : {false, true})
        {
            Matrix4x4f m;
            if (orthographic)
                m.SetOrtho(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar);
            else
                m.SetFrustum(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar);
            const FrustumExtents e = ExtractFrustumExtents(m);
            // The far plane is the most sensitive: for 0.1 and 100 the perspective element (2, 2)
            // is -100.1 / 99.9, about -1.002, and the small distance from -1 carries the
            // information. The tolerance therefore grows with zFar, to 0.01 in that case.
            const float tolerance = 1e-4f * c.zFar;
            EXPECT_NEAR(e.left, c.left, tolerance);
            EXPECT_NEAR(e.right, c.right, tolerance);
            EXPECT_NEAR(e.bottom, c.bottom, tolerance);
            EXPECT_NEAR(e.top, c.top, tolerance);
            EXPECT_NEAR(e.zNear, c.zNear, tolerance);
            EXPECT_NEAR(e.zFar, c.zFar, tolerance);
        }
    }
}

TEST(Matrix4x4, CompareApproximatelyWithZeroEpsilon)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float a, b;
        bool expected;
    };
    // A zero epsilon means equality. Equal infinities must pass although inf - inf is NaN, so
    // testing the difference alone is not enough, and a NaN must fail on either side.
    const Case cases[] = {{1.5f, 1.5f, true},   {0.0f, -0.0f, true}, {1.0f, std::nextafter(1.0f, 2.0f), false},
                          {nan, nan, false},    {nan, 1.0f, false},  {inf, inf, true},
                          {inf, -inf, false}};
    for (const Case& c : cases)
    {
        Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
        a[6] = c.a;
        b[6] = c.b;
        EXPECT_EQ(CompareApproximately(a, b, 0.0f), c.expected) << c.a << " vs " << c.b;
    }
    Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
    // The last element differs by 0.001, which lies between the two tolerances.
    b[15] = 1.001f;
    EXPECT_TRUE(CompareApproximately(a, b, 0.01f));
    EXPECT_FALSE(CompareApproximately(a, b, 0.0001f));
}

TEST(Matrix4x4, MultiplyMatrices3x4TreatsBothAsAffine)
{
    TestRandom random(3);
    Matrix4x4f a = random.Matrix(), b = random.Matrix();
    for (int c = 0; c < 4; ++c)
    {
        a.Get(3, c) = c == 3 ? 1.0f : 0.0f;
        // The sevens would show up in the result if row 3 of b were read. affineB is b with the
        // row (0, 0, 0, 1) that the function has to assume.
        b.Get(3, c) = 7.0f; // ignored
    }
    Matrix4x4f affineB = b;
    for (int c = 0; c < 4; ++c)
        affineB.Get(3, c) = c == 3 ? 1.0f : 0.0f;
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    ExpectMatrixNear(ReferenceProduct(a, affineB), out, 1e-5f);
    EXPECT_EQ(out.Get(3, 3), 1.0f);
    EXPECT_EQ(out.Get(3, 1), 0.0f);
}

TEST(Matrix4x4, TransformPointsAndDirectionsFollowTheirStrides)
{
    TestRandom random(5);
    Matrix4x4f m = random.Matrix();
    m.Get(3, 0) = 9.0f; // row 3 is ignored

    // Each 20-byte slot holds a 12-byte vector and 8 bytes of gap. The buffers are plain bytes, so
    // vectors go in and out through memcpy rather than through a cast pointer.
    constexpr int kCount = 5, kStride = 20;
    unsigned char in[kCount * kStride], outPoints[kCount * kStride], outDirections[kCount * kStride];
    for (unsigned char& byte : in)
        byte = 0;
    Vector3f values[kCount];
    for (int i = 0; i < kCount; ++i)
    {
        values[i] = Vector3f(random.Range(-5, 5), random.Range(-5, 5), random.Range(-5, 5));
        std::memcpy(in + i * kStride, &values[i], sizeof(Vector3f));
    }
    // The fill pattern makes a write into the gap visible: bytes 12 to 19 of each point slot must
    // still be 0xAB.
    std::memset(outPoints, 0xAB, sizeof(outPoints));
    std::memset(outDirections, 0xAB, sizeof(outDirections));
    TransformPoints(m, in, kStride, outPoints, kStride, kCount);
    TransformDirections(m, in, kStride, outDirections, kStride, kCount);
    for (int i = 0; i < kCount; ++i)
    {
        Vector3f point, direction;
        std::memcpy(&point, outPoints + i * kStride, sizeof(point));
        std::memcpy(&direction, outDirections + i * kStride, sizeof(direction));
        // The batch calls must give exactly the floats of the single-vector calls; only points
        // receive the translation.
        EXPECT_EQ(point, m.MultiplyPoint3(values[i]));
        EXPECT_EQ(direction, m.MultiplyVector3(values[i]));
        for (int b = 12; b < kStride; ++b)
            EXPECT_EQ(outPoints[i * kStride + b], 0xAB);
    }
}

TEST(Matrix4x4, TransformPointsWithCountZeroOrBelowWritesNothing)
{
    const Vector3f in[2] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    // A negative count must not be taken as unsigned, where -1 would become a huge number of
    // elements.
    for (int count : {0, -1, -100})
    {
        unsigned char out[24];
        std::memset(out, 0xCD, sizeof(out));
        TransformPoints(Matrix4x4f::identity, in, 12, out, 12, count);
        TransformDirections(Matrix4x4f::identity, in, 12, out, 12, count);
        for (unsigned char byte : out)
            EXPECT_EQ(byte, 0xCD);
    }
}

TEST(Matrix3x3, ScaleTransposeMultiplyAndEmbedding)
{
    Matrix3x3f m = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    Matrix3x3f scaled = m;
    scaled.Scale(Vector3f(2, 3, 4));
    // Column 1 is (4, 5, 6) and is multiplied by the y factor 3. Scaling the rows instead would
    // give (8, 15, 24).
    EXPECT_EQ(scaled.GetColumn(1), Vector3f(12, 15, 18));
    Matrix3x3f transposed = m;
    transposed.Transpose();
    EXPECT_EQ(transposed.Get(0, 1), m.Get(1, 0));
    Matrix3x3f product = m;
    product.Multiply(Matrix3x3f::identity);
    // A byte comparison is stricter than ==, as it also tells -0.0f from 0.0f.
    EXPECT_EQ(std::memcmp(&product, &m, sizeof(m)), 0);

    Matrix4x4f embedded;
    embedded.FromMatrix3x3(m);
    EXPECT_EQ(embedded.Get(2, 1), m.Get(2, 1));
    EXPECT_EQ(embedded.Get(3, 3), 1.0f);
    EXPECT_EQ(embedded.Get(0, 3), 0.0f);
    EXPECT_EQ(embedded.Get(3, 0), 0.0f);
}
} // namespace
