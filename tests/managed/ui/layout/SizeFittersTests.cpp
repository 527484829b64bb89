// The content size fitter's pass-by-pass sizing and the aspect ratio fitter's
// modes, with ratios that would divide by zero; a text sized to its preferred size.
#include <cmath>
#include <limits>
#include "tests/managed/ui/graphics/TextTestSupport.h"
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;

class SizeFittersTest : public LayoutTest
{
protected:
    // Measures the computed rect, not the size delta. The two differ once the anchors are apart,
    // as in the stretched case below.
    static Vector2f SizeOf(::GameObject& gameObject)
    {
        const Rectf rect = NativeRect(gameObject).GetRect();
        return Vector2f(rect.width, rect.height);
    }
};

TEST_F(SizeFittersTest, AContentSizeFitterSetsTheWidthInTheHorizontalPassAndTheHeightInTheVertical)
{
    ::GameObject* parent = NewRect("Parent", nullptr, 400.0f, 400.0f);
    ::GameObject* label = NewRect("Label", parent, 10.0f, 10.0f);
    // Stands for a text: preferred 120 × 30, minimum 40 × 12.
    AddFixed(*label, {40, 12}, {120, 30});
    UI::ContentSizeFitter* fitter = AddUI<UI::ContentSizeFitter>(*label, "ContentSizeFitter");
    // The fit modes have not been set yet, so this call checks the defaults.
    fitter->SetLayoutHorizontal();
    EXPECT_EQ(SizeOf(*label), Vector2f(10.0f, 10.0f)) << "both unconstrained: left alone";

    fitter->set_horizontalFit(UI::kFitPreferredSize);
    fitter->set_verticalFit(UI::kFitMinSize);
    fitter->SetLayoutHorizontal();
    // The width becomes the preferred 120, while the height stays 10 although its fit is already
    // set: that waits for the vertical pass.
    EXPECT_EQ(SizeOf(*label), Vector2f(120.0f, 10.0f));
    fitter->SetLayoutVertical();
    EXPECT_EQ(SizeOf(*label), Vector2f(120.0f, 12.0f));

    // Stretched anchors keep their span: the size delta makes up the rest.
    NativeRect(*label).SetAnchorMin(Vector2f(0.0f, 0.0f));
    NativeRect(*label).SetAnchorMax(Vector2f(1.0f, 1.0f));
    // Goes through the rebuilder, which runs both passes, instead of calling the fitter directly.
    Rebuild(*label);
    EXPECT_EQ(SizeOf(*label), Vector2f(120.0f, 12.0f));
    // The anchors now span the parent's 400 in each direction and the rect is that span plus the
    // delta. A width of 120 thus needs -280, and a height of 12 needs -388.
    EXPECT_EQ(NativeRect(*label).GetSizeDelta(), Vector2f(120.0f - 400.0f, 12.0f - 400.0f));
}

TEST_F(SizeFittersTest, TheAspectRatioFitterDerivesOneSideOrFitsTheParent)
{
    const struct
    {
        const char* what;
        int32_t mode;
        float ratio;
        // The parent is 400 by 400 and the child starts at 100 by 50; the ratio is width over
        // height. Fitting with ratio 2 keeps the width of 400 and gives 400 / 2 = 200, enveloping
        // keeps the height and gives 400 * 2 = 800. With one side in control the other is 100 /
        // 0.5 = 200 or 50 * 3 = 150.
        Vector2f size;
    } cases[] = {
        {"fit in parent", UI::kAspectFitInParent, 2.0f, {400.0f, 200.0f}},
        {"envelope parent", UI::kAspectEnvelopeParent, 2.0f, {800.0f, 400.0f}},
        {"width controls height", UI::kAspectWidthControlsHeight, 0.5f, {100.0f, 200.0f}},
        {"height controls width", UI::kAspectHeightControlsWidth, 3.0f, {150.0f, 50.0f}},
        {"none", UI::kAspectNone, 2.0f, {100.0f, 50.0f}},
    };
    // Every case gets its own parent and child, since a mode changes the rect that the next case
    // would start from.
    for (const auto& c : cases)
    {
        ::GameObject* parent = NewRect("Parent", nullptr, 400.0f, 400.0f);
        ::GameObject* child = NewRect("Child", parent, 100.0f, 50.0f);
        auto* fitter = AddUI<UI::AspectRatioFitter>(*child, "AspectRatioFitter");
        fitter->set_aspectRatio(c.ratio);
        fitter->set_aspectMode(c.mode);
        // No rebuild is asked for in between: the size is expected to be right as soon as the
        // setters return.
        EXPECT_EQ(SizeOf(*child), c.size) << c.what;
        if (c.mode == UI::kAspectFitInParent)
        {
            EXPECT_EQ(NativeRect(*child).GetAnchoredPosition(), Vector2f(0.0f, 0.0f)) << "centred by its centre pivot";
        }
    }
}

// The smallest ratio is 0.001. Zero, a negative ratio and NaN are all computed with it, but the
// getter still returns what was set.
TEST_F(SizeFittersTest, ARatioBelowTheSmallestOrNaNIsComputedAsTheSmallestAndKeptAsStored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float ratio : {0.0f, -2.0f, nan})
    {
        ::GameObject* parent = NewRect("Parent", nullptr, 400.0f, 400.0f);
        ::GameObject* child = NewRect("Child", parent, 100.0f, 50.0f);
        auto* fitter = AddUI<UI::AspectRatioFitter>(*child, "AspectRatioFitter");
        fitter->set_aspectMode(UI::kAspectWidthControlsHeight);
        fitter->set_aspectRatio(ratio);
        // The width of 100 is kept, so the height is 100 / 0.001 = 100000, a finite number even
        // for ratio 0.
        EXPECT_FLOAT_EQ(SizeOf(*child).y, 100.0f / 0.001f) << ratio;
        // NaN is not equal to itself, so that case needs the second half of the condition.
        EXPECT_TRUE(fitter->get_aspectRatio() == ratio || (std::isnan(ratio) && std::isnan(fitter->get_aspectRatio())));
        fitter->set_aspectMode(UI::kAspectFitInParent);
        // In the parent of 400 by 400 the height fills 400 and the width is 400 * 0.001 = 0.4.
        EXPECT_NEAR(SizeOf(*child).x, 400.0f * 0.001f, 1e-4f) << ratio;
        EXPECT_FLOAT_EQ(SizeOf(*child).y, 400.0f) << ratio;
    }
}
} // namespace
} // namespace UITests

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;

using SizeFittersTextTest = TextTest;

TEST_F(SizeFittersTextTest, APreferredSizeOnATextSetsItsWidthInTheHorizontalPassAndItsHeightInTheVertical)
{
    UI::Text* text = NewText(DynamicFont(), "Money: 1250 and more", 10.0f, 10.0f);
    auto* fitter = AddScript<UI::ContentSizeFitter>(ObjectOf(text), UI::kUIImage, "QuarnEngine.UI", "ContentSizeFitter");
    fitter->set_horizontalFit(UI::kFitPreferredSize);
    fitter->set_verticalFit(UI::kFitPreferredSize);
    ::RectTransform& rect = *static_cast<::RectTransform*>(ObjectOf(text).GetTransformPtr());
    const float width = text->get_preferredWidth();
    // The text starts 10 wide, so a larger preferred width makes sure that the check after the
    // pass cannot succeed without a change. The height is guarded in the same way below.
    ASSERT_GT(width, 10.0f);
    fitter->SetLayoutHorizontal();
    EXPECT_EQ(rect.GetRect().width, width);
    EXPECT_EQ(rect.GetRect().height, 10.0f) << "the vertical pass has not run";
    // Read after the horizontal pass, so that it is the preferred height at the new width, which
    // is what the vertical pass works with.
    const float height = text->get_preferredHeight();
    ASSERT_GT(height, 10.0f);
    fitter->SetLayoutVertical();
    EXPECT_EQ(rect.GetRect().height, height);
    EXPECT_EQ(rect.GetRect().width, width);
}
} // namespace
} // namespace UITests
