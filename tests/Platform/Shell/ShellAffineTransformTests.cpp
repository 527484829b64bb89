/*
 * Affine transforms are checked for inversion and concatenation, comparing the six components
 * within 1e-12 because the sines and cosines are rounded.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Platform/Shell/ShellAffineTransform.h"

namespace
{
void ExpectTransformNear(const ShellAffineTransform& actual, const ShellAffineTransform& expected)
{
    EXPECT_NEAR(actual.a, expected.a, 1e-12);
    EXPECT_NEAR(actual.b, expected.b, 1e-12);
    EXPECT_NEAR(actual.c, expected.c, 1e-12);
    EXPECT_NEAR(actual.d, expected.d, 1e-12);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-12);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-12);
}

TEST(ShellAffineTransform, ATransformFollowedByItsInverseIsTheIdentity)
{
    ShellAffineTransform moved = ShellAffineTransform::Rotation(0.7);
    moved.tx = 12.0;
    moved.ty = -3.5;
    // Doubling one component after the rotation leaves a matrix that is no pure rotation, so
    // merely transposing it would not invert it.
    moved.a *= 2.0;
    ExpectTransformNear(moved.Concat(moved.Inverted()), ShellAffineTransform::Identity());
    ExpectTransformNear(moved.Inverted().Concat(moved), ShellAffineTransform::Identity());

    // A quarter turn maps (1, 0) to (0, 1); two make a half turn.
    const ShellAffineTransform quarter = ShellAffineTransform::Rotation(std::acos(-1.0) / 2.0);
    EXPECT_NEAR(quarter.b, 1.0, 1e-12);
    ExpectTransformNear(quarter.Concat(quarter), ShellAffineTransform::Rotation(std::acos(-1.0)));

    // A flattening transform has no inverse and comes back as it was.
    const ShellAffineTransform flat{1.0, 2.0, 2.0, 4.0, 5.0, 6.0};
    // The determinant is 1 * 4 - 2 * 2 = 0, so there is nothing to divide by.
    ExpectTransformNear(flat.Inverted(), flat);
}
} // namespace
