// The plant camera's view at each screen shape: narrower than the reference
// shape, the vertical view widens so that the view's width stays the
// reference's; at the reference shape, a wider one or a degenerate one, the
// scene's own view stands.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "game/ReferenceViewCamera.h"

namespace
{
constexpr float kReferenceView = 60.0f;
constexpr float kReferenceAspect = 1334.0f / 750.0f;
constexpr float kRadiansPerDegree = 0.017453292f;

// Half the view's width at unit distance.
float HalfWidth(float verticalView, float aspect)
{
    return std::tan(0.5f * verticalView * kRadiansPerDegree) * aspect;
}

TEST(ReferenceViewCamera, ANarrowerScreenKeepsTheReferenceWidthInViewAndAnyOtherKeepsTheScenesView)
{
    for (const float aspect : {900.0f / 700.0f, 1.0f, 1000.0f / 600.0f, 0.5f})
    {
        const float view = Game::FieldOfViewKeepingWidth(kReferenceView, kReferenceAspect, aspect);
        EXPECT_GT(view, kReferenceView) << aspect;
        EXPECT_NEAR(HalfWidth(view, aspect), HalfWidth(kReferenceView, kReferenceAspect), 1e-4f) << aspect;
    }
    for (const float aspect : {kReferenceAspect, 2000.0f / 600.0f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(Game::FieldOfViewKeepingWidth(kReferenceView, kReferenceAspect, aspect), kReferenceView) << aspect;
}
} // namespace
