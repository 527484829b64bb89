#include <cmath>
#include <stdexcept>
#include <gtest/gtest.h>
#include "Classes/OrientationSupport.h"
#include "Platform/Shell/ShellAssert.h"

namespace
{
TEST(OrientationSupport, TransformsBetweenOrientationsTurnTheContentByTheTable)
{
    // Every pair of interface orientations: the turn from `from` to `to`
    // applied to each content orientation.
    const int expected[4][4][4] = {
        // from 1 to 1..4
        {{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 2, 1}, {4, 3, 1, 2}},
        // from 2
        {{2, 1, 4, 3}, {1, 2, 3, 4}, {4, 3, 1, 2}, {3, 4, 2, 1}},
        // from 3
        {{4, 3, 1, 2}, {3, 4, 2, 1}, {1, 2, 3, 4}, {2, 1, 4, 3}},
        // from 4
        {{3, 4, 2, 1}, {4, 3, 1, 2}, {2, 1, 4, 3}, {1, 2, 3, 4}},
    };
    for (int from = 1; from <= 4; ++from)
    {
        for (int to = 1; to <= 4; ++to)
        {
            const ShellAffineTransform turn = TransformBetweenOrientations(from, to);
            for (int content = 1; content <= 4; ++content)
                EXPECT_EQ(OrientationAfterTransform(content, turn), expected[from - 1][to - 1][content - 1]) << from << "->" << to << " of " << content;
        }
    }
    // Outside 1 to 4 an orientation has no rotation.
    EXPECT_EQ(OrientationAfterTransform(1, TransformForOrientation(0)), 1);
    EXPECT_EQ(OrientationAfterTransform(1, TransformForOrientation(9)), 1);
    EXPECT_EQ(OrientationAfterTransform(1, TransformForOrientation(3)), 3);
}

TEST(OrientationSupport, AnUnknownOrientationIsPrintedAndKeptAndAnOddAngleIsAProgrammingError)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrientationAfterTransform(7, TransformForOrientation(2)), 7);
    EXPECT_EQ(OrientationAfterTransform(0, TransformForOrientation(1)), 0) << "no turn: nothing printed";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 180\n");

    const ShellAssertionHandler previous = SetShellAssertionHandler([](const char* text) { throw std::logic_error(text); });
    try
    {
        OrientationAfterTransform(1, ShellAffineTransform::Rotation(0.5));
        ADD_FAILURE() << "a turn of about 29 degrees is not an orientation change";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "OrientationAfterTransform: rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    }
    SetShellAssertionHandler(previous);
}
} // namespace
