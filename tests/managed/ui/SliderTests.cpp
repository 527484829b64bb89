// The slider's value stays within its range; the normalized value maps it to
// 0..1 both ways.
#include <gtest/gtest.h>
#include <limits>
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

using SliderTest = UITest;

TEST_F(SliderTest, ValueAndNormalizedValueClampToTheRange)
{
    struct Case
    {
        float min, max;
        bool setNormalized;
        float set;
        float value, normalized;
    };
    // The expected normalized value is the value's share of the range: 5 in [-10, 10] gives 15 /
    // 20 = 0.75. In the last case 3.0000001f rounds to 3.0f, since floats near 3 lie about 2.4e-7
    // apart, so its ends are equal too.
    const Case cases[] = {
        {0.0f, 1.0f, false, 0.5f, 0.5f, 0.5f},
        {0.0f, 1.0f, false, 2.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, false, -1.0f, 0.0f, 0.0f},
        {-10.0f, 10.0f, false, 5.0f, 5.0f, 0.75f},
        {0.0f, 10.0f, true, 0.25f, 2.5f, 0.25f},
        {0.0f, 10.0f, true, 1.5f, 10.0f, 1.0f},
        {0.0f, 10.0f, true, -0.5f, 0.0f, 0.0f},
        // Equal ends: the value is pinned and the normalized value is 0.
        {3.0f, 3.0f, false, 7.0f, 3.0f, 0.0f},
        {3.0f, 3.0f, true, 0.7f, 3.0f, 0.0f},
        {3.0f, 3.0000001f, false, 3.0f, 3.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] " << (c.setNormalized ? "normalized " : "value ") << c.set);
        UI::Slider* slider = NewUI<UI::Slider>();
        // The maximum goes first because a new slider spans 0..1: for [3, 3], setting the minimum
        // first would put it above the maximum of 1 for a moment.
        slider->set_maxValue(c.max);
        slider->set_minValue(c.min);
        if (c.setNormalized)
            slider->set_normalizedValue(c.set);
        else
            slider->set_value(c.set);
        EXPECT_FLOAT_EQ(slider->get_value(), c.value);
        EXPECT_FLOAT_EQ(slider->get_normalizedValue(), c.normalized);
    }
}

TEST_F(SliderTest, NarrowingTheRangeMovesTheValueIntoIt)
{
    UI::Slider* slider = NewUI<UI::Slider>();
    slider->set_value(0.8f);
    slider->set_maxValue(0.5f);
    EXPECT_EQ(slider->get_value(), 0.5f);
    slider->set_minValue(-1.0f);
    EXPECT_EQ(slider->get_value(), 0.5f) << "widening keeps it";
    // The minimum of 0.6 now lies above the maximum of 0.5, so the two limits disagree about the
    // value.
    slider->set_minValue(0.6f);
    EXPECT_EQ(slider->get_value(), 0.6f) << "the minimum wins over a lower maximum";
    // The game lowers the power slider by 0.01 a step: it stops at the end.
    slider->set_minValue(0.0f);
    slider->set_maxValue(1.0f);
    slider->set_normalizedValue(0.015f);
    // From 0.015 the steps ask for 0.005, then about -0.005, which is held at 0, then -0.01, held
    // at 0 again.
    for (int i = 0; i < 3; ++i)
        slider->set_normalizedValue(slider->get_normalizedValue() - 0.01f);
    EXPECT_EQ(slider->get_normalizedValue(), 0.0f);
}
} // namespace UITests
