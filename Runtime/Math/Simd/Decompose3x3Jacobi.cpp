#include "Runtime/Math/Simd/Decompose3x3Jacobi.h"
#include <cmath>
#include <utility>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"

using namespace math4;

namespace
{
constexpr int kSweeps = 5;
constexpr float kGamma = 5.828427f; // 3 + 2 sqrt(2)
constexpr float kCosPiOver8 = 0.9238795f;
constexpr float kSinPiOver8 = 0.38268343f;
constexpr float kGivensEpsilon = 1e-15f;
constexpr float kSingularEpsilon = 1e-6f;

float ReciprocalSqrt(float a)
{
    return GetLane<0>(Rsqrt(Splat(a)));
}

float SquareRoot(float a)
{
    return a > 0.0f ? a * ReciprocalSqrt(a) : 0.0f;
}

// Column-major 3x3 work matrix: m[column][row].
struct Block
{
    float m[3][3];
};

Block Multiply(const Block& a, const Block& b)
{
    Block r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[c][row] = a.m[0][row] * b.m[c][0] + a.m[1][row] * b.m[c][1] + a.m[2][row] * b.m[c][2];
    return r;
}

Block TransposeOf(const Block& a)
{
    Block r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[c][row] = a.m[row][c];
    return r;
}

// Rotation by the angle whose half-angle cosine and sine are (ch, sh), in the plane (p, q):
// element (p, p) = (q, q) = cos, (p, q) = -sin, (q, p) = sin.
Block PlaneRotation(int p, int q, float cosine, float sine)
{
    Block g = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    g.m[p][p] = cosine;
    g.m[q][q] = cosine;
    g.m[q][p] = -sine;
    g.m[p][q] = sine;
    return g;
}

// One Jacobi step on the pair (p, q), rotating about the third axis k.
void JacobiStep(Block& s, float quaternion[4], int p, int q, int k)
{
    float ch = 2.0f * (s.m[p][p] - s.m[q][q]);
    float sh = s.m[q][p];
    if (kGamma * sh * sh < ch * ch)
    {
        const float w = ReciprocalSqrt(ch * ch + sh * sh);
        ch *= w;
        sh *= w;
    }
    else
    {
        ch = kCosPiOver8;
        sh = kSinPiOver8;
    }
    const Block g = PlaneRotation(p, q, ch * ch - sh * sh, 2.0f * sh * ch);
    s = Multiply(TransposeOf(g), Multiply(s, g));

    // quaternion := quaternion * (sh along axis k, ch)
    float r[4] = {0.0f, 0.0f, 0.0f, ch};
    r[k] = sh;
    const float* a = quaternion;
    const float product[4] = {a[3] * r[0] + a[0] * r[3] + a[1] * r[2] - a[2] * r[1],
                              a[3] * r[1] + a[1] * r[3] + a[2] * r[0] - a[0] * r[2],
                              a[3] * r[2] + a[2] * r[3] + a[0] * r[1] - a[1] * r[0],
                              a[3] * r[3] - a[0] * r[0] - a[1] * r[1] - a[2] * r[2]};
    for (int i = 0; i < 4; ++i)
        quaternion[i] = product[i];
}

Block RotationOf(const float q[4])
{
    const float scale = ReciprocalSqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const float x = q[0] * scale, y = q[1] * scale, z = q[2] * scale, w = q[3] * scale;
    Block v;
    v.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    v.m[0][1] = 2.0f * (x * y + w * z);
    v.m[0][2] = 2.0f * (x * z - w * y);
    v.m[1][0] = 2.0f * (x * y - w * z);
    v.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    v.m[1][2] = 2.0f * (y * z + w * x);
    v.m[2][0] = 2.0f * (x * z + w * y);
    v.m[2][1] = 2.0f * (y * z - w * x);
    v.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return v;
}

float SquaredLength(const float column[3])
{
    return column[0] * column[0] + column[1] * column[1] + column[2] * column[2];
}

// Columns (i, j) become (j, -i) when column i is shorter, in both B and V; V stays a rotation.
void SortPair(Block& b, Block& v, float rho[3], int i, int j)
{
    if (!(rho[i] < rho[j]))
        return;
    for (int row = 0; row < 3; ++row)
    {
        const float bi = b.m[i][row], vi = v.m[i][row];
        b.m[i][row] = b.m[j][row];
        b.m[j][row] = -bi;
        v.m[i][row] = v.m[j][row];
        v.m[j][row] = -vi;
    }
    std::swap(rho[i], rho[j]);
}

// The rotation in the plane (p, q) that zeroes b(q, p) against the pivot b(p, p); applied as
// B := G^T B and accumulated as U := U G.
void QrStep(Block& b, Block& u, int p, int q)
{
    const float a1 = b.m[p][p];
    const float a2 = b.m[p][q];
    const float rho = SquareRoot(a1 * a1 + a2 * a2);
    float sh = rho > kGivensEpsilon ? a2 : 0.0f;
    float ch = std::fabs(a1) + (rho > kGivensEpsilon ? rho : kGivensEpsilon);
    if (a1 < 0.0f)
        std::swap(sh, ch);
    const float w = ReciprocalSqrt(ch * ch + sh * sh);
    ch *= w;
    sh *= w;
    const Block g = PlaneRotation(p, q, 1.0f - 2.0f * sh * sh, 2.0f * ch * sh);
    b = Multiply(TransposeOf(g), b);
    u = Multiply(u, g);
}
} // namespace

void Decompose3x3Jacobi(const Matrix4x4f& matrix, Vector4f outColumns[3])
{
    Block a;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            a.m[c][row] = matrix.Get(row, c);

    // Diagonalise S = A^T A; the rotations accumulate into V.
    Block s = Multiply(TransposeOf(a), a);
    float quaternion[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int sweep = 0; sweep < kSweeps; ++sweep)
    {
        JacobiStep(s, quaternion, 0, 1, 2);
        JacobiStep(s, quaternion, 1, 2, 0);
        JacobiStep(s, quaternion, 2, 0, 1);
    }
    Block v = RotationOf(quaternion);

    // B = A V with its columns by decreasing length.
    Block b = Multiply(a, v);
    float rho[3] = {SquaredLength(b.m[0]), SquaredLength(b.m[1]), SquaredLength(b.m[2])};
    SortPair(b, v, rho, 0, 1);
    SortPair(b, v, rho, 0, 2);
    SortPair(b, v, rho, 1, 2);

    // B = U Sigma by three Givens rotations.
    Block u = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    QrStep(b, u, 0, 1);
    QrStep(b, u, 0, 2);
    QrStep(b, u, 1, 2);

    const float4 sigma = Set(b.m[0][0], b.m[1][1], b.m[2][2], 1.0f);
    const float4 inverse = Select(GreaterEqual(Abs(sigma), Splat(kSingularEpsilon)), Rcp(sigma), Zero());
    float inverseSigma[4];
    Store(inverseSigma, inverse);

    // A+ = V Sigma+ U^T: column j is the sum over i of V's column i times Sigma+_i U(j, i).
    float4 vColumns[3];
    for (int i = 0; i < 3; ++i)
        vColumns[i] = Set(v.m[i][0], v.m[i][1], v.m[i][2], 0.0f);
    for (int j = 0; j < 3; ++j)
    {
        float4 column = Zero();
        for (int i = 0; i < 3; ++i)
            column = column + vColumns[i] * Splat(inverseSigma[i] * u.m[i][j]);
        float lanes[4];
        Store(lanes, column);
        outColumns[j] = Vector4f(lanes[0], lanes[1], lanes[2], lanes[3]);
    }
}
