// The layout-based controls from script code: which rows draw a box, a
// scroll view's options acting only in the Layout event, and every begin
// and end keeping the layout's group stack and the scroll-view stack paired.
#include <string>
#include <vector>
#include "managed/imgui/GUILayout.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

class GUILayoutScriptTest : public IMGUIScriptTest
{
protected:
    void SetUp() override
    {
        IMGUIScriptTest::SetUp();
        ASSERT_NE(InstallDefaultSkin(), nullptr);
    }
    // The owner's Layout event, laid out, then the event of that type.
    template <class Controls>
    void Passes(int32_t type, Controls controls)
    {
        BeginPass(QE::kEventLayout);
        QE::GUIUtility::BeginGUI(0, 1, 1);
        controls();
        QE::GUILayoutUtility::LayoutTopGroup();
        BeginPass(type);
        QE::GUIUtility::BeginGUI(0, 1, 1);
        controls();
    }
    static int32_t OpenGroups() { return QE::GUILayoutUtility::get_current()->m_GroupStack->get_Count(); }
    static int32_t OpenScrollViews() { return QE::GUI::get_scrollViewStates()->get_Count(); }
};

TEST_F(GUILayoutScriptTest, ARowDrawsABoxUnlessBothItsStyleAndContentAreTheEmptyOnes)
{
    QE::GUIStyle* styled = NamedStyle("styled");
    QE::GUIContent* content = Content("boxed");
    Passes(QE::kEventRepaint, [&] {
        QE::GUILayout::BeginHorizontal(Options({QE::GUILayout::Width(100)}));
        QE::GUILayout::EndHorizontal();
        QE::GUILayout::BeginHorizontal(content, QE::GUIStyle::get_none(), nullptr);
        QE::GUILayout::EndHorizontal();
        QE::GUILayout::BeginHorizontal(QE::GUIContent::get_none(), styled, nullptr);
        QE::GUILayout::EndHorizontal();
    });
    std::vector<std::string> drawn;
    for (const DrawnStyle& style : DrawnStyles())
        drawn.push_back(style.name);
    EXPECT_EQ(drawn, (std::vector<std::string>{"", "styled"})) << "the empty style has no name";
    QE::GUILayoutGroup* top = QE::GUILayoutUtility::get_current()->m_TopGroup;
    ASSERT_EQ(top->EntryCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(QE::AsGUILayoutGroup(top->EntryAt(i))->m_IsVertical) << i;
}

TEST_F(GUILayoutScriptTest, AScrollViewsOptionsActOnlyThroughTheLayoutEvent)
{
    QE::GUILayoutOptions* layoutOptions = Options({QE::GUILayout::Width(150), QE::GUILayout::Height(80)});
    QE::GUILayoutOptions* laterOptions = Options({QE::GUILayout::Width(50)});
    QE::Vector2 scroll(0, 0);
    BeginPass(QE::kEventLayout);
    QE::GUIUtility::BeginGUI(0, 1, 1);
    scroll = QE::GUILayout::BeginScrollView(scroll, layoutOptions);
    QE::GUILayout::EndScrollView();
    QE::GUILayoutUtility::LayoutTopGroup();
    auto* view = static_cast<QE::GUIScrollGroup*>(QE::AsGUILayoutGroup(QE::GUILayoutUtility::get_current()->m_TopGroup->EntryAt(0)));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->m_LocalOrigin);
    EXPECT_EQ(view->rect.m_Width, 150.0f);
    EXPECT_EQ(view->rect.m_Height, 80.0f);
    const float measuredMin = view->minWidth, measuredMax = view->maxWidth;

    BeginPass(QE::kEventRepaint);
    QE::GUIUtility::BeginGUI(0, 1, 1);
    scroll = QE::GUILayout::BeginScrollView(scroll, laterOptions);
    ASSERT_EQ(OpenScrollViews(), 1);
    auto* state = static_cast<QE::ScrollViewState*>(QE::GUI::get_scrollViewStates()->get_Item(0));
    EXPECT_EQ(state->m_Position.m_Width, 150.0f) << "the group as the Layout event measured it";
    EXPECT_EQ(view->minWidth, measuredMin);
    EXPECT_EQ(view->maxWidth, measuredMax);
    EXPECT_EQ(view->stretchWidth, 0) << "the Layout event's width option holds";
    QE::GUILayout::EndScrollView();
}

TEST_F(GUILayoutScriptTest, EveryBeginAndEndPairsWithTheGroupStackAndTheScrollViewStack)
{
    for (int32_t type : {QE::kEventLayout, QE::kEventRepaint})
    {
        SCOPED_TRACE(type);
        std::vector<std::pair<int32_t, int32_t>> depths;
        const auto note = [&] { depths.emplace_back(OpenGroups(), OpenScrollViews()); };
        const auto controls = [&] {
            depths.clear();
            note();
            QE::GUILayout::BeginHorizontal(nullptr);
            note();
            QE::GUILayout::BeginScrollView(QE::Vector2(0, 0), nullptr);
            note();
            QE::GUILayout::Label(Text("inside"), nullptr);
            QE::GUILayout::EndScrollView();
            note();
            QE::GUILayout::EndHorizontal();
            note();
        };
        Passes(type, controls);
        EXPECT_EQ(depths, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}, {3, 1}, {2, 0}, {1, 0}}));
    }
}
} // namespace
} // namespace IMGUIScriptTests
