// Inverses and determinants of Matrix4x4f and Matrix3x3f.
#include <cmath>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"

using namespace math4;

namespace
{
// One working row of the augmented matrix [M | I]: the left and right halves.
struct Row
{
    float4 left;
    float4 right;
};

template <int kColumn>
float Pivot(const Row& row)
{
    return GetLane<kColumn>(row.left);
}

// A tie keeps the upper row. Called from the bottom pair upwards, the swaps bubble the largest
// pivot to the top: column values 1, -4, 2, 3 become 1, -4, 3, 2 and then -4, 1, 3, 2.
template <int kColumn>
void SwapIfLarger(Row& upper, Row& lower)
{
    if (std::fabs(Pivot<kColumn>(lower)) > std::fabs(Pivot<kColumn>(upper)))
    {
        const Row t = upper;
        upper = lower;
        lower = t;
    }
}

// row -= pivotRow * (row[column] / pivotRow[column]).
template <int kColumn>
void Eliminate(Row& row, const Row& pivotRow)
{
    // Needs a nonzero pivot in pivotRow. With the largest one swapped up first, the factor stays
    // within -1 to 1, which limits the growth of rounding errors.
    const float4 factor = Splat(Pivot<kColumn>(row) / Pivot<kColumn>(pivotRow));
    row.left = row.left - pivotRow.left * factor;
    row.right = row.right - pivotRow.right * factor;
}

bool Fail(Matrix4x4f& out)
{
    for (float& element : out.m_Data)
        element = 0.0f;
    return false;
}
} // namespace

bool InvertGeneralMatrix(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Rows of the input: transpose its columns. The whole input is read here, so out may be in.
    float4 c0 = Load(in.m_Data), c1 = Load(in.m_Data + 4), c2 = Load(in.m_Data + 8), c3 = Load(in.m_Data + 12);
    Transpose(c0, c1, c2, c3);
    // Swaps move both halves of a row together, so the right halves record the row order and
    // nothing has to be reordered at the end.
    Row r0 = {c0, Set(1, 0, 0, 0)};
    Row r1 = {c1, Set(0, 1, 0, 0)};
    Row r2 = {c2, Set(0, 0, 1, 0)};
    Row r3 = {c3, Set(0, 0, 0, 1)};

    SwapIfLarger<0>(r2, r3);
    SwapIfLarger<0>(r1, r2);
    SwapIfLarger<0>(r0, r1);
    if (Pivot<0>(r0) == 0.0f)
        return Fail(out);
    Eliminate<0>(r1, r0);
    Eliminate<0>(r2, r0);
    Eliminate<0>(r3, r0);

    SwapIfLarger<1>(r2, r3);
    SwapIfLarger<1>(r1, r2);
    if (Pivot<1>(r1) == 0.0f)
        return Fail(out);
    Eliminate<1>(r2, r1);
    Eliminate<1>(r3, r1);

    SwapIfLarger<2>(r2, r3);
    if (Pivot<2>(r2) == 0.0f)
        return Fail(out);
    Eliminate<2>(r3, r2);
    if (Pivot<3>(r3) == 0.0f)
        return Fail(out);

    // Back-substitution on the right halves.
    r3.right = r3.right * Splat(1.0f / Pivot<3>(r3));
    // Rows are solved from the bottom up, because each needs the finished right halves of those
    // below it. The left halves stay as they are: they supply the multipliers and the pivots still
    // to be divided out.
    r2.right = (r2.right - r3.right * Splat(Pivot<3>(r2))) * Splat(1.0f / Pivot<2>(r2));
    r1.right = r1.right - r3.right * Splat(Pivot<3>(r1));
    r0.right = r0.right - r3.right * Splat(Pivot<3>(r0));
    r1.right = (r1.right - r2.right * Splat(Pivot<2>(r1))) * Splat(1.0f / Pivot<1>(r1));
    r0.right = r0.right - r2.right * Splat(Pivot<2>(r0));
    r0.right = (r0.right - r1.right * Splat(Pivot<1>(r0))) * Splat(1.0f / Pivot<0>(r0));

    // The right halves are the rows of the inverse; store them as columns.
    Transpose(r0.right, r1.right, r2.right, r3.right);
    Store(out.m_Data, r0.right);
    Store(out.m_Data + 4, r1.right);
    Store(out.m_Data + 8, r2.right);
    Store(out.m_Data + 12, r3.right);
    return true;
}

bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Copied before the first write, which lets out be the input matrix.
    const Vector3f c0 = in.GetAxisX(), c1 = in.GetAxisY(), c2 = in.GetAxisZ(), t = in.GetPosition();
    // The rows of the inverse are cross products of columns over the determinant d. For columns
    // (2, 0, 0), (0, 4, 0), (0, 0, 5), c12 is (20, 0, 0) and d is 40, so row 0 is (0.5, 0, 0).
    const Vector3f c12 = Cross(c1, c2);
    const float d = Dot(c0, c12);
    const float d2 = d * d;
    // A uniform scale of 1e-4 still passes, with d2 about 1e-24, while 1e-5 gives about 1e-30 and
    // fails.
    if (static_cast<double>(d2) < 1e-25)
        return Fail(out);

    const Vector3f rows[3] = {c12 / d, Cross(c2, c0) / d, Cross(c0, c1) / d};
    for (int r = 0; r < 3; ++r)
    {
        out.Get(r, 0) = rows[r].x;
        out.Get(r, 1) = rows[r].y;
        out.Get(r, 2) = rows[r].z;
        // The inverse maps p to B (p - t), with B the inverted 3x3 block, so its translation is -B
        // t.
        out.Get(r, 3) = -Dot(rows[r], t);
        out.Get(3, r) = 0.0f;
    }
    out.Get(3, 3) = 1.0f;
    return true;
}

namespace
{
// column[r] is the column taken from row r; sign is -1 for an odd number of swaps.
struct Permutation
{
    unsigned char column[4];
    signed char sign;
};

// The 24 permutations of four columns with their parities.
constexpr Permutation kPermutations[24] = {
    {{0, 1, 2, 3}, 1},  {{0, 1, 3, 2}, -1}, {{0, 2, 1, 3}, -1}, {{0, 2, 3, 1}, 1},  {{0, 3, 1, 2}, 1},
    {{0, 3, 2, 1}, -1}, {{1, 0, 2, 3}, -1}, {{1, 0, 3, 2}, 1},  {{1, 2, 0, 3}, 1},  {{1, 2, 3, 0}, -1},
    {{1, 3, 0, 2}, -1}, {{1, 3, 2, 0}, 1},  {{2, 0, 1, 3}, 1},  {{2, 0, 3, 1}, -1}, {{2, 1, 0, 3}, -1},
    {{2, 1, 3, 0}, 1},  {{2, 3, 0, 1}, 1},  {{2, 3, 1, 0}, -1}, {{3, 0, 1, 2}, -1}, {{3, 0, 2, 1}, 1},
    {{3, 1, 0, 2}, 1},  {{3, 1, 2, 0}, -1}, {{3, 2, 0, 1}, -1}, {{3, 2, 1, 0}, 1},
};
} // namespace

float Matrix4x4f::Determinant() const
{
    double sum = 0.0;
    for (const Permutation& p : kPermutations)
    {
        const double term = static_cast<double>(Get(0, p.column[0])) * Get(1, p.column[1]) * Get(2, p.column[2]) *
                            Get(3, p.column[3]);
        sum += p.sign * term;
    }
    return static_cast<float>(sum);
}

float Matrix3x3f::Determinant() const
{
    const float (&m)[9] = m_Data;
    return m[0] * m[4] * m[8] + m[3] * m[7] * m[2] + m[6] * m[1] * m[5] - m[6] * m[4] * m[2] - m[3] * m[1] * m[8] -
           m[0] * m[7] * m[5];
}

// Solved as a 4x4 matrix, in place. The result is copied back on failure too, so the old contents
// are lost either way.
bool Matrix3x3f::Invert()
{
    Matrix4x4f embedded;
    embedded.FromMatrix3x3(*this);
    const bool inverted = InvertGeneralMatrix(embedded, embedded);
    FromMatrix4x4(embedded);
    return inverted;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool inverted = Invert();
    Transpose();
    return inverted;
}
