// The layout utility's choice among the layout elements of one object, with
// test elements and with an image under a layout element.
#include "tests/managed/ui/graphics/ImageTestSupport.h"
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;
using UI::LayoutUtility;

class LayoutUtilityTest : public LayoutTest
{
};

// One element on the object: preferred and minimum width, priority, enabled.
struct ElementSpec
{
    // A value of -1 means that the element has none. Both numbers are widths; the test leaves the
    // heights without a value.
    float preferred;
    float min;
    int32_t priority;
    bool enabled;
};

// Each case puts its elements on a fresh object and asks for the preferred and the minimum width.
// An element of higher priority decides only where it has a value, and among equals the larger
// value wins.
TEST_F(LayoutUtilityTest, TheHighestPriorityDecidesAndTheLargestValueWinsATie)
{
    // The first element stands for an image or a text (priority 0); the
    // others for layout elements overriding it.
    const struct
    {
        const char* what;
        std::vector<ElementSpec> elements;
        // The expected preferred width already includes the raise to the minimum: preferred 5 with
        // minimum 12 gives 12. With equal priorities neither element has a preferred width, but
        // the minimums 20 and 30 give 30, and so the preferred width is 30 too.
        float preferred;
        // Chosen separately from the preferred width: in the first case priority 1 decides the
        // preferred 10 but has no minimum, so the 0 of priority 0 stands.
        float min;
    } cases[] = {
        {"a higher priority with a smaller value", {{64, 0, 0, true}, {10, -1, 1, true}}, 10, 0},
        {"a higher priority without a value", {{64, 0, 0, true}, {-1, -1, 1, true}}, 64, 0},
        {"equal priorities", {{-1, 20, 0, true}, {-1, 30, 0, true}}, 30, 30},
        {"a disabled element", {{64, 0, 0, true}, {10, 5, 1, false}}, 64, 0},
        {"a preferred size below the minimum", {{5, 12, 0, true}}, 12, 12},
        {"no element with a value", {{-1, -1, 0, true}}, 0, 0},
        {"no element at all", {}, 0, 0},
    };
    for (const auto& c : cases)
    {
        ::GameObject* object = NewRect(c.what, nullptr);
        for (const ElementSpec& spec : c.elements)
        {
            FixedLayoutElement* element = AddFixed(*object, {spec.min, -1}, {spec.preferred, -1}, {-1, -1}, spec.priority);
            // Disabled after its sizes are set, so the case shows that the disabled state alone
            // takes the element out: its 10 and 5 at priority 1 would otherwise beat 64 and 0.
            SetEnabled(element, spec.enabled);
        }
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(RectOf(*object)), c.preferred) << c.what;
        // Axis 0 is the width and axis 1 the height.
        EXPECT_EQ(LayoutUtility::GetMinSize(RectOf(*object), 0), c.min) << c.what;
    }
}

TEST_F(LayoutUtilityTest, TheSourceIsTheDecidingElementAndLowerPrioritiesAreNeverAskedForTheValue)
{
    ::GameObject* object = NewRect("Object", nullptr);
    // Only the heights matter for the first queries: preferred 40 against 90, and flexible 2
    // against 7. The smaller values belong to the higher priority, so picking the largest value
    // would fail here.
    FixedLayoutElement* high = AddFixed(*object, {-1, -1}, {-1, 40}, {-1, 2}, 5);
    FixedLayoutElement* low = AddFixed(*object, {-1, -1}, {-1, 90}, {-1, 7}, 0);
    KavexObject* source = nullptr;
    EXPECT_EQ(LayoutUtility::GetLayoutProperty(RectOf(*object), UI::kLayoutPreferredHeight, 0.0f, &source), 40.0f);
    EXPECT_EQ(source, high);
    EXPECT_EQ(LayoutUtility::GetFlexibleSize(RectOf(*object), 1), 2.0f);
    // Checked before the minimum width query, for which the higher priority has no value and the
    // lower one may be asked as well.
    EXPECT_EQ(low->m_SizeReads, 0);
    // No element with a value: the default stands, and nothing is its source.
    EXPECT_EQ(LayoutUtility::GetLayoutProperty(RectOf(*object), UI::kLayoutMinWidth, 3.0f, &source), 3.0f);
    // The variable still held the first element from the earlier query, so null here shows that
    // the call resets it.
    EXPECT_EQ(source, nullptr);
}

// The UI's own elements are read in one call per element; the choice must be
// the one the separate size queries make, in either component order.
TEST_F(LayoutUtilityTest, TheSizesOfOneAxisChooseAsTheSingleQueriesDoWithTheUIsOwnElements)
{
    // Runs the same two elements in both orders, on a new object each time, so a choice that
    // depended on component order would fail in one of them.
    for (const bool highFirst : {true, false})
    {
        ::GameObject* object = NewRect(highFirst ? "HighFirst" : "LowFirst", nullptr);
        const auto add = [&](int32_t priority, float min, float preferred, float flexible) {
            UI::LayoutElement* element = AddUI<UI::LayoutElement>(*object, "LayoutElement");
            element->set_layoutPriority(priority);
            element->set_minHeight(min);
            element->set_preferredHeight(preferred);
            element->set_flexibleHeight(flexible);
        };
        for (int32_t i = 0; i < 2; ++i)
        {
            // With highFirst the first round adds priority 2 and the second priority 1. Without
            // it, round 0 compares true with false and adds priority 1, and round 1 compares false
            // with false and adds priority 2.
            if ((i == 0) == highFirst)
                add(2, -1.0f, 40.0f, -1.0f);
            else
                add(1, 50.0f, 90.0f, 3.0f);
        }
        const UI::LayoutSizes sizes = LayoutUtility::GetLayoutSizes(RectOf(*object), 1);
        // Priority 2 has no minimum, so the 50 of priority 1 is used. The flexible height of 3
        // comes about in the same way.
        EXPECT_EQ(sizes.min, 50.0f) << highFirst;
        EXPECT_EQ(sizes.preferred, 50.0f) << "40 of the higher priority, raised to the minimum";
        EXPECT_EQ(sizes.flexible, 3.0f) << highFirst;
        // The expected numbers above fix the result itself; these comparisons keep the combined
        // query and the single ones in step.
        EXPECT_EQ(sizes.min, LayoutUtility::GetMinSize(RectOf(*object), 1));
        EXPECT_EQ(sizes.preferred, LayoutUtility::GetPreferredSize(RectOf(*object), 1));
        EXPECT_EQ(sizes.flexible, LayoutUtility::GetFlexibleSize(RectOf(*object), 1));
    }
}

// A null rect is a valid argument and gives zero on both axes.
TEST_F(LayoutUtilityTest, AMissingRectGivesZeroForEveryQuery)
{
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        EXPECT_EQ(LayoutUtility::GetMinSize(nullptr, axis), 0.0f);
        EXPECT_EQ(LayoutUtility::GetPreferredSize(nullptr, axis), 0.0f);
        EXPECT_EQ(LayoutUtility::GetFlexibleSize(nullptr, axis), 0.0f);
    }
    // A null rect differs from a rect without a value: there the default is returned, here 0 even
    // though the default is 5.
    EXPECT_EQ(LayoutUtility::GetLayoutProperty(nullptr, UI::kLayoutMinWidth, 5.0f), 0.0f) << "not the default";
}
} // namespace
} // namespace UITests

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;

using LayoutUtilityImageTest = ImageTest;

TEST_F(LayoutUtilityImageTest, AnImagesPreferredWidthYieldsToAHigherPriorityLayoutElementUnlessThatHasNone)
{
    UI::Image* image = NewImage("Image", ObjectOf(m_Canvas));
    image->set_sprite(NewSprite(64.0f, 32.0f, NewTexture(64, 32)));
    auto* element = AddScript<UI::LayoutElement>(ObjectOf(image), UI::kUIImage, "QuarnEngine.UI", "LayoutElement");
    // The cases below depend on this default: 1 outranks the priority 0 of an image.
    ASSERT_EQ(element->get_layoutPriority(), 1);
    const struct
    {
        float elementWidth;
        float preferred;
    } cases[] = {{10.0f, 10.0f}, {-1.0f, 64.0f}};
    // Both cases use the same element, so the second also shows that setting -1 withdraws the
    // earlier 10 and lets the image's 64 through again.
    for (const auto& c : cases)
    {
        element->set_preferredWidth(c.elementWidth);
        EXPECT_EQ(UI::LayoutUtility::GetPreferredWidth(image->get_rectTransform()), c.preferred) << c.elementWidth;
    }
}
} // namespace
} // namespace UITests
