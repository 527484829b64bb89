/*
 * Checks the matrix solvers, the inverses and the sweep interpolation against values worked out by
 * hand. Matrices are written row by row through a helper, while the type itself stores columns, so
 * an element reads as column first, then component. Singular input is expected to give exact
 * zeros, and regular input is compared within a small tolerance.
 */
#include <gtest/gtest.h>
#include "External/Rigid2D/Rigid2D/Common/r2Math.h"

namespace
{
// Takes the elements in reading order and regroups them into the column vectors that r2Mat33
// holds: a12 ends up in ey.x, not in ex.y.
r2Mat33 R2Mat33Rows(float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32, float a33)
{
    return {r2Vec3(a11, a21, a31), r2Vec3(a12, a22, a32), r2Vec3(a13, a23, a33)};
}
} // namespace

TEST(R2Mat33, SingularMatricesSolveToZeroVectors)
{
    // Rows two and three are multiples of row one.
    const r2Mat33 singular = R2Mat33Rows(1, 2, 3, 2, 4, 6, 3, 6, 9);
    const r2Vec3 x3 = singular.Solve33(r2Vec3(1, 2, 3));
    // Exact comparison works because the small integer products cancel without rounding: the upper
    // 2x2 determinant is 1*4 - 2*2 = 0.
    EXPECT_EQ(x3.x, 0.0f);
    EXPECT_EQ(x3.y, 0.0f);
    EXPECT_EQ(x3.z, 0.0f);
    const r2Vec2 x2 = singular.Solve22(r2Vec2(1, 2));
    EXPECT_EQ(x2.x, 0.0f);
    EXPECT_EQ(x2.y, 0.0f);
    const r2Vec2 m2 = r2Mat22(r2Vec2(1, 2), r2Vec2(2, 4)).Solve(r2Vec2(1, 1));
    EXPECT_EQ(m2.x, 0.0f);
    EXPECT_EQ(m2.y, 0.0f);
}

TEST(R2Mat33, SolvesRegularSystems)
{
    const r2Mat33 m = R2Mat33Rows(2, 1, 0, 1, 3, 1, 0, 1, 4);
    const r2Vec3 x = m.Solve33(r2Vec3(3, 5, 5)); // solution (1, 1, 1)
    EXPECT_NEAR(x.x, 1.0f, 1e-6f);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
    EXPECT_NEAR(x.z, 1.0f, 1e-6f);
    const r2Vec2 y = m.Solve22(r2Vec2(3, 4)); // [[2 1][1 3]]·(1, 1)
    EXPECT_NEAR(y.x, 1.0f, 1e-6f);
    EXPECT_NEAR(y.y, 1.0f, 1e-6f);
}

TEST(R2Mat33, InversesMatchHandComputedOnes)
{
    // [[4 7][2 6]]⁻¹ = [[0.6 −0.7][−0.2 0.4]]; the rest of the output is zero.
    const r2Mat33 m = R2Mat33Rows(4, 7, 9, 2, 6, 9, 9, 9, 9);
    r2Mat33 inv;
    m.GetInverse22(&inv);
    EXPECT_NEAR(inv.ex.x, 0.6f, 1e-6f);
    EXPECT_NEAR(inv.ey.x, -0.7f, 1e-6f);
    EXPECT_NEAR(inv.ex.y, -0.2f, 1e-6f);
    EXPECT_NEAR(inv.ey.y, 0.4f, 1e-6f);
    EXPECT_EQ(inv.ez.x, 0.0f);
    EXPECT_EQ(inv.ez.y, 0.0f);
    EXPECT_EQ(inv.ez.z, 0.0f);
    EXPECT_EQ(inv.ex.z, 0.0f);
    EXPECT_EQ(inv.ey.z, 0.0f);

    // [[2 1 0][1 2 1][0 1 2]]⁻¹ = 1/4·[[3 −2 1][−2 4 −2][1 −2 3]].
    const r2Mat33 s = R2Mat33Rows(2, 1, 0, 1, 2, 1, 0, 1, 2);
    r2Mat33 sym;
    s.GetSymInverse33(&sym);
    const float expected[3][3] = {{0.75f, -0.5f, 0.25f}, {-0.5f, 1.0f, -0.5f}, {0.25f, -0.5f, 0.75f}};
    const r2Vec3* columns[3] = {&sym.ex, &sym.ey, &sym.ez};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(columns[c]->x, expected[0][c], 1e-6f);
        EXPECT_NEAR(columns[c]->y, expected[1][c], 1e-6f);
        EXPECT_NEAR(columns[c]->z, expected[2][c], 1e-6f);
    }
}

TEST(R2Sweep, TransformsInterpolateAndAdvanceMovesTheStart)
{
    r2Sweep sweep;
    sweep.localCenter = {1.0f, 0.0f};
    sweep.c0 = {0.0f, 0.0f};
    sweep.c = {4.0f, 0.0f};
    sweep.a0 = 0.0f;
    sweep.a = 1.0f;
    r2Transform xf;
    sweep.GetTransform(&xf, 0.5f);
    EXPECT_NEAR(xf.q.GetAngle(), 0.5f, 1e-6f);
    // The transform's position is that of the body origin, not of the centre of mass. Mapping the
    // local centre through it must land on the interpolated centre, halfway from 0 to 4.
    const r2Vec2 centre = r2Mul(xf, sweep.localCenter);
    EXPECT_NEAR(centre.x, 2.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);

    sweep.Advance(0.5f);
    EXPECT_NEAR(sweep.c0.x, 2.0f, 1e-6f);
    EXPECT_NEAR(sweep.a0, 0.5f, 1e-6f);
    EXPECT_EQ(sweep.alpha0, 0.5f);

    r2Sweep turned;
    turned.a0 = 7.0f;
    turned.a = 8.0f;
    // Both angles lose the same whole turns, counted from a0: 7 / 2π is about 1.1, so one turn
    // goes and the difference of 1 survives.
    turned.Normalize();
    EXPECT_NEAR(turned.a0, 7.0f - 2.0f * r2::kPi, 1e-5f);
    EXPECT_NEAR(turned.a, 8.0f - 2.0f * r2::kPi, 1e-5f);
}
