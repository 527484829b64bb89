/*
 * Tests matrix inversion, determinants, the Jacobi pseudo-inverse and the reading of scale from a
 * matrix. Inverses are checked by multiplying back to identity or against a second inversion
 * routine. The shared contract of the inverters is that failure returns false and leaves an
 * all-zero result, and the 4x4 ones accept the same matrix as input and output. The general
 * inverter fails only on an exact zero pivot, whereas the affine one already rejects a small
 * determinant.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/Decompose3x3Jacobi.h"
#include "tests/Runtime/Math/MathTestSupport.h"

namespace
{
bool IsAllZero(const float* values, int count)
{
    return std::all_of(values, values + count, [](float v) { return v == 0.0f; });
}

// Row r gets its single 1 in column columnOfRow[r]. The reference to an array lets callers pass a
// braced list such as {1, 0, 2, 3}.
Matrix4x4f Permutation(const int (&columnOfRow)[4])
{
    Matrix4x4f m = {};
    for (int r = 0; r < 4; ++r)
        m.Get(r, columnOfRow[r]) = 1.0f;
    return m;
}

TEST(InvertGeneralMatrix, AZeroColumnFailsWithAnAllZeroOutput)
{
    TestRandom random(43);
    for (int column = 0; column < 4; ++column)
    {
        Matrix4x4f m = random.Matrix();
        for (int r = 0; r < 4; ++r)
            m.Get(r, column) = 0.0f;
        // Starting from identity proves that the zeros were written by the failing call. In the
        // in-place call below, the input itself is lost on failure.
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_FALSE(InvertGeneralMatrix(m, out));
        EXPECT_TRUE(IsAllZero(out.m_Data, 16));
        EXPECT_FALSE(InvertGeneralMatrix(m, m));
        EXPECT_TRUE(IsAllZero(m.m_Data, 16)) << column;
    }
}

TEST(InvertGeneralMatrix, PermutationsInvertToTheirTransposeExactly)
{
    // next_permutation returns false after the last ordering, so it must start from the sorted one
    // to visit all 4! = 24. Together they put the pivots in every possible order.
    int columns[4] = {0, 1, 2, 3};
    int tested = 0;
    do
    {
        const Matrix4x4f p = Permutation(columns);
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertGeneralMatrix(p, inverse));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(inverse.Get(r, c), p.Get(c, r));
        ++tested;
    } while (std::next_permutation(columns, columns + 4));
    EXPECT_EQ(tested, 24);

    // First column (0, 0, 0, 1): the pivot comes from the last row.
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.0f;
    m.Get(3, 0) = 1.0f;
    m.Get(0, 3) = 2.0f;
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertGeneralMatrix(m, inverse));
    EXPECT_TRUE(CompareApproximately(ReferenceProduct(m, inverse), Matrix4x4f::identity, 1e-6f));
}

TEST(InvertGeneralMatrix, InvertsGeneralMatricesInPlace)
{
    TestRandom random(47);
    for (int trial = 0; trial < 50; ++trial)
    {
        Matrix4x4f m = random.Matrix();
        // Moves the diagonal from [-2, 2) to [2, 6); a nearly singular trial could miss the 1e-5
        // tolerance through rounding alone.
        for (int i = 0; i < 4; ++i)
            m.Get(i, i) += 4.0f; // keep it well conditioned
        Matrix4x4f inverse = m;
        ASSERT_TRUE(InvertGeneralMatrix(inverse, inverse));
        EXPECT_TRUE(CompareApproximately(ReferenceProduct(m, inverse), Matrix4x4f::identity, 1e-5f));
    }
    // Nearly singular is still inverted: only an exact zero pivot fails.
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(1e-30f, 1, 1));
    Matrix4x4f out;
    EXPECT_TRUE(InvertGeneralMatrix(tiny, out));
    // The allowed error of 1e24 is one part in a million of 1e30.
    EXPECT_NEAR(out.Get(0, 0), 1e30f, 1e24f);
}

TEST(InvertAffineMatrix, TheSquaredDeterminantThreshold)
{
    struct Case
    {
        float scaleX;
        bool succeeds;
    };
    // The determinant equals scaleX, and its square is what counts: 1e-18 passes and 1e-26 fails,
    // so a matrix can be refused although its determinant is not zero.
    const Case cases[] = {{1e-9f, true}, {1e-13f, false}, {0.0f, false}, {2.0f, true}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.2f, 0.1f, 0, 1)), Vector3f(c.scaleX, 1, 1));
        m.Get(3, 0) = 5.0f; // row 3 is ignored
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_EQ(InvertAffineMatrix(m, out), c.succeeds) << c.scaleX;
        if (!c.succeeds)
        {
            EXPECT_TRUE(IsAllZero(out.m_Data, 16));
            continue;
        }
        EXPECT_EQ(out.Get(3, 3), 1.0f);
        EXPECT_EQ(out.Get(3, 0), 0.0f);
        // The general inverter does read row 3, so the 5 has to go before the two results can be
        // compared.
        m.Get(3, 0) = 0.0f;
        Matrix4x4f general;
        ASSERT_TRUE(InvertGeneralMatrix(m, general));
        // For scale 1e-9 the inverse has elements near 1e9, so the tolerance follows their size.
        EXPECT_TRUE(CompareApproximately(general, out, 1e-5f * std::max(1.0f, std::fabs(out.Get(0, 0)))));
        Matrix4x4f inPlace = m;
        ASSERT_TRUE(InvertAffineMatrix(inPlace, inPlace));
        // out was computed with the 5 still in row 3 and inPlace without it, so equal bytes also
        // confirm that the row has no influence.
        EXPECT_EQ(std::memcmp(&inPlace, &out, sizeof(out)), 0);
    }
}

TEST(MatrixDeterminant, FourByFourAndThreeByThree)
{
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(4, 5, 6), Normalize(Quaternionf(0.3f, -0.2f, 0.1f, 1)), Vector3f(2, 3, 4));
    // Rotation contributes 1 and translation nothing, leaving 2 * 3 * 4 = 24.
    EXPECT_NEAR(trs.Determinant(), 24.0f, 1e-4f);
    // Each swap of two rows flips the sign: one swap gives -1, the cycle of four is three swaps
    // and gives -1, two swaps give 1.
    EXPECT_EQ(Permutation({1, 0, 2, 3}).Determinant(), -1.0f);
    EXPECT_EQ(Permutation({1, 2, 3, 0}).Determinant(), -1.0f);
    EXPECT_EQ(Permutation({1, 0, 3, 2}).Determinant(), 1.0f);

    const Matrix3x3f m = {{2, 0, 1, 1, 3, 0, 0, 1, 4}};
    // With columns (2, 0, 1), (1, 3, 0) and (0, 1, 4): 2 * (3 * 4 - 0) + 1 * (1 * 1 - 0) = 25.
    EXPECT_EQ(m.Determinant(), 25.0f);
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    const Matrix3x3f m = {{2, 0, 1, 1, 3, 0, 0, 1, 4}};
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = m;
    product.Multiply(inverse);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], Matrix3x3f::identity[i], 1e-6f);

    Matrix3x3f inverseTranspose = m;
    ASSERT_TRUE(inverseTranspose.InvertTranspose());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(inverseTranspose.Get(r, c), inverse.Get(c, r));

    // The second column is twice the first, so the determinant is exactly 0.
    Matrix3x3f singular = {{1, 2, 3, 2, 4, 6, 0, 1, 1}};
    EXPECT_FALSE(singular.InvertTranspose());
    EXPECT_TRUE(IsAllZero(singular.m_Data, 9));
    Matrix3x3f zero = {};
    EXPECT_FALSE(zero.Invert());
    EXPECT_TRUE(IsAllZero(zero.m_Data, 9));
}

// expected lists the 3x3 result column by column; w of each output column must be exactly 0.
void ExpectPseudoInverse(const Matrix4x4f& m, const float (&expected)[9], float tolerance)
{
    Vector4f columns[3];
    Decompose3x3Jacobi(m, columns);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(columns[c].x, expected[3 * c], tolerance) << "column " << c;
        EXPECT_NEAR(columns[c].y, expected[3 * c + 1], tolerance) << "column " << c;
        EXPECT_NEAR(columns[c].z, expected[3 * c + 2], tolerance) << "column " << c;
        EXPECT_EQ(columns[c].w, 0.0f);
    }
}

TEST(Decompose3x3Jacobi, PseudoInverseOfSingularAndRegularBlocks)
{
    Matrix4x4f rankTwo;
    rankTwo.SetScale(Vector3f(2, 3, 0));
    // A pseudo-inverse inverts the nonzero scales and keeps a zero scale at zero: (2, 3, 0)
    // becomes (1/2, 1/3, 0) rather than dividing by zero.
    ExpectPseudoInverse(rankTwo, {0.5f, 0, 0, 0, 1.0f / 3.0f, 0, 0, 0, 0}, 1e-5f);

    const Matrix4x4f zero = {};
    ExpectPseudoInverse(zero, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0f);

    // For an invertible block the pseudo-inverse is the ordinary inverse. Scale factors of at
    // least 0.5 in size keep the block invertible, and the negative y covers mirrored matrices.
    TestRandom random(53);
    for (int trial = 0; trial < 20; ++trial)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(1, 2, 3),
                 Normalize(Quaternionf(random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1))),
                 Vector3f(random.Range(0.5f, 3), random.Range(-3, -0.5f), random.Range(0.5f, 3)));
        Matrix3x3f inverse;
        inverse.FromMatrix4x4(m);
        ASSERT_TRUE(inverse.Invert());
        float expected[9];
        std::memcpy(expected, inverse.m_Data, sizeof(expected));
        ExpectPseudoInverse(m, expected, 2e-4f);
    }
}

TEST(ClassifyMatrixScale, NoneUniformAndNonUniform)
{
    struct Case
    {
        Vector3f scale;
        TransformScaleKind expected;
    };
    // Squared axis lengths carry no sign, which is why (-2, 2, 2) counts as uniform.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(-2, 2, 2), kUniformScaleTransform},
        {Vector3f(1, 1, 0), kNonUniformScaleTransform},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform},
        {Vector3f(1.00004f, 1, 1), kNoScaleTransform}, // squared length 1.00008 within 1e-4
    };
    const Quaternionf rotation = Normalize(Quaternionf(0.4f, -0.3f, 0.2f, 0.8f));
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(3, 4, 5), rotation, c.scale);
        EXPECT_EQ(ClassifyMatrixScale(m, 1e-4f), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(GetLossyScale, AMirrorShowsAsANegativeX)
{
    struct Case
    {
        Vector3f scale;
        Vector3f expected;
    };
    // The lengths of the axes do not tell which one was mirrored, so a negative determinant puts
    // the minus on x: (2, -3, 4) reads as (-2, 3, 4). Two mirrored axes cancel out and leave no
    // sign.
    const Case cases[] = {{Vector3f(-2, 3, 4), Vector3f(-2, 3, 4)},
                          {Vector3f(2, -3, 4), Vector3f(-2, 3, 4)},
                          {Vector3f(2, 3, 4), Vector3f(2, 3, 4)},
                          {Vector3f(-2, -3, 4), Vector3f(2, 3, 4)}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(c.scale);
        EXPECT_EQ(m.GetLossyScale(), c.expected);
    }
}
} // namespace
