#include <cmath>
#include <stdexcept>
#include <gtest/gtest.h>
#include "Classes/OrientationSupport.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellViewController.h"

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
TEST(OrientationSupport, AppliedTransformsTurnTheViewsBoundsFromItsCurrentTransform)
{
    ShellViewController portrait; // the kit's screen is in portrait (1)
    ShellView view;
    view.SetBounds(375, 667);
    struct Step
    {
        int64_t orientation;
        double width, height;
        double turnB; // sin of the view's new rotation
    };
    const Step steps[] = {
        {3, 667, 375, 1},  // a quarter turn swaps the sides
        {3, 667, 375, 1},  // already turned: the same bounds
        {2, 375, 667, 0},  // a quarter turn on from there
        {4, 667, 375, -1},
        {1, 375, 667, 0},
    };
    for (const Step& step : steps)
    {
        ApplyOrientationTransform(portrait, view, step.orientation);
        EXPECT_NEAR(view.GetBoundsWidth(), step.width, 1e-9) << step.orientation;
        EXPECT_NEAR(view.GetBoundsHeight(), step.height, 1e-9) << step.orientation;
        EXPECT_NEAR(view.GetTransform().b, step.turnB, 1e-9) << step.orientation;
    }
    // From a controller already in landscape, landscape needs no turn.
    ShellViewController landscape;
    landscape.SetInterfaceOrientation(3);
    ApplyOrientationTransform(landscape, view, 3);
    EXPECT_NEAR(view.GetTransform().a, 1.0, 1e-9);
    EXPECT_NEAR(view.GetBoundsWidth(), 375, 1e-9);
}
} // namespace
