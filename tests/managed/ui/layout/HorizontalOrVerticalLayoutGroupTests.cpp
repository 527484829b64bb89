// Rows and columns: the share of room each child gets along the main axis,
// its size and place across it, scaled children and the group's own sizes.
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;

class HorizontalOrVerticalLayoutGroupTest : public LayoutTest
{
protected:
    // A group of the class with the size; its children come from the test.
    template <class Group>
    Group* NewGroup(const char* className, float width, float height)
    {
        m_Object = NewRect(className, nullptr, width, height);
        return AddUI<Group>(*m_Object, className);
    }
    // A child under the group with its own size delta and the sizes it reports.
    ::GameObject* AddChild(float width, float height, QuarnEngine::Vector2 preferred, QuarnEngine::Vector2 min = {0, 0},
                           QuarnEngine::Vector2 flexible = {-1, -1})
    {
        ::GameObject* child = NewRect("Child", m_Object, width, height);
        AddFixed(*child, min, preferred, flexible);
        m_Children.push_back(child);
        return child;
    }
    // The x, width (axis 0) or y, height (axis 1) of each child's rect inside
    // the group's, measured from the group's left or top edge.
    std::vector<std::pair<float, float>> Placed(int32_t axis)
    {
        const Rectf parent = NativeRect(*m_Object).GetRect();
        std::vector<std::pair<float, float>> placed;
        for (::GameObject* child : m_Children)
        {
            ::RectTransform& rect = NativeRect(*child);
            const Rectf r = rect.GetRect();
            const Vector3f local = rect.GetLocalPosition();
            if (axis == 0)
                placed.push_back({local.x + r.x - parent.x, r.width});
            else
                placed.push_back({(parent.y + parent.height) - (local.y + r.y + r.height), r.height});
        }
        return placed;
    }
    static void ExpectPlaced(const std::vector<std::pair<float, float>>& actual, const std::vector<std::pair<float, float>>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_NEAR(actual[i].first, expected[i].first, 0.01f) << "child " << i << " position";
            EXPECT_NEAR(actual[i].second, expected[i].second, 0.01f) << "child " << i << " size";
        }
    }

    ::GameObject* m_Object = nullptr;
    std::vector<::GameObject*> m_Children;
};

TEST_F(HorizontalOrVerticalLayoutGroupTest, ChildrenShrinkTogetherTowardsTheirMinimumWhenTheRowIsTooNarrow)
{
    NewGroup<UI::HorizontalLayoutGroup>("HorizontalLayoutGroup", 200.0f, 50.0f);
    for (int32_t i = 0; i < 3; ++i)
        AddChild(10.0f, 10.0f, {100, 20});
    Rebuild(*m_Object);
    ExpectPlaced(Placed(0), {{0, 66.667f}, {66.667f, 66.667f}, {133.333f, 66.667f}});
    // Across the row each child, flexible by force expand, fills the height.
    ExpectPlaced(Placed(1), {{0, 50}, {0, 50}, {0, 50}});
}

TEST_F(HorizontalOrVerticalLayoutGroupTest, SurplusGoesToFlexibleChildrenOrMovesTheRowByItsAlignment)
{
    const struct
    {
        const char* what;
        bool forceExpand;
        int32_t alignment;
        float secondFlexible;
        std::vector<std::pair<float, float>> expected;
    } cases[] = {
        {"force expand shares it equally", true, 0, -1, {{0, 100}, {100, 100}, {200, 100}}},
        {"a flexible child takes it all", false, 0, 2, {{0, 50}, {50, 200}, {250, 50}}},
        {"upper centre centres the row", false, 1, -1, {{75, 50}, {125, 50}, {175, 50}}},
        {"upper right ends it at the right", false, 2, -1, {{150, 50}, {200, 50}, {250, 50}}},
    };
    for (const auto& c : cases)
    {
        m_Children.clear();
        UI::HorizontalLayoutGroup* group = NewGroup<UI::HorizontalLayoutGroup>("HorizontalLayoutGroup", 300.0f, 50.0f);
        group->set_childForceExpandWidth(c.forceExpand);
        group->set_childAlignment(c.alignment);
        AddChild(10.0f, 10.0f, {50, 10});
        AddChild(10.0f, 10.0f, {50, 10}, {0, 0}, {c.secondFlexible, -1});
        AddChild(10.0f, 10.0f, {50, 10});
        Rebuild(*m_Object);
        SCOPED_TRACE(c.what);
        ExpectPlaced(Placed(0), c.expected);
    }
}

TEST_F(HorizontalOrVerticalLayoutGroupTest, WithoutSizeControlChildrenKeepTheirSizeDeltaAndSitInTheirCellByTheAlignment)
{
    UI::HorizontalLayoutGroup* group = NewGroup<UI::HorizontalLayoutGroup>("HorizontalLayoutGroup", 300.0f, 100.0f);
    group->set_childControlWidth(false);
    group->set_childControlHeight(false);
    group->set_childAlignment(4);
    AddChild(50.0f, 20.0f, {999, 999});
    AddChild(100.0f, 40.0f, {999, 999});
    Rebuild(*m_Object);
    // Preferred 150 in 300: force expand gives each cell 75 more.
    ExpectPlaced(Placed(0), {{(125 - 50) * 0.5f, 50}, {125 + (175 - 100) * 0.5f, 100}});
    ExpectPlaced(Placed(1), {{40, 20}, {30, 40}});
}

TEST_F(HorizontalOrVerticalLayoutGroupTest, AScaledChildTakesItsScaledSizeWhenScaleCounts)
{
    UI::HorizontalLayoutGroup* group = NewGroup<UI::HorizontalLayoutGroup>("HorizontalLayoutGroup", 400.0f, 50.0f);
    group->set_childForceExpandWidth(false);
    group->set_childScaleWidth(true);
    ::GameObject* half = AddChild(10.0f, 10.0f, {100, 10});
    NativeRect(*half).SetLocalScale(Vector3f(0.5f, 1.0f, 1.0f));
    AddChild(10.0f, 10.0f, {100, 10});
    Rebuild(*m_Object);
    EXPECT_FLOAT_EQ(group->get_preferredWidth(), 150.0f);
    // The half-scale child's rect is 100 wide but takes 50: the next starts there.
    const std::vector<std::pair<float, float>> placed = Placed(0);
    EXPECT_NEAR(placed[1].first, 50.0f, 0.01f);
    EXPECT_NEAR(placed[0].second, 100.0f, 0.01f);
}

TEST_F(HorizontalOrVerticalLayoutGroupTest, AnEmptyGroupReportsItsPadding)
{
    UI::VerticalLayoutGroup* group = NewGroup<UI::VerticalLayoutGroup>("VerticalLayoutGroup", 100.0f, 100.0f);
    SetPadding(group, 3, 4, 5, 6);
    group->set_spacing(10.0f);
    Rebuild(*m_Object);
    EXPECT_EQ(group->get_minWidth(), 7.0f);
    EXPECT_EQ(group->get_preferredWidth(), 7.0f);
    EXPECT_EQ(group->get_flexibleWidth(), 0.0f);
    EXPECT_EQ(group->get_minHeight(), 11.0f) << "no spacing without children";
    EXPECT_EQ(group->get_preferredHeight(), 11.0f);
    // A script may take the padding away: no padding then.
    group->set_padding(nullptr);
    Rebuild(*m_Object);
    EXPECT_EQ(group->get_preferredWidth(), 0.0f);
}

TEST_F(HorizontalOrVerticalLayoutGroupTest, AColumnLaysChildrenDownFromTheTopPaddingWithSpacing)
{
    UI::VerticalLayoutGroup* group = NewGroup<UI::VerticalLayoutGroup>("VerticalLayoutGroup", 100.0f, 400.0f);
    SetPadding(group, 5, 15, 8, 0);
    group->set_spacing(4.0f);
    group->set_childForceExpandHeight(false);
    AddChild(10.0f, 10.0f, {30, 20}, {10, 10});
    AddChild(10.0f, 10.0f, {60, 30}, {10, 10});
    Rebuild(*m_Object);
    ExpectPlaced(Placed(1), {{8, 20}, {32, 30}});
    // Across the column: the inner width, at the left padding, force-expanded.
    ExpectPlaced(Placed(0), {{5, 80}, {5, 80}});
    EXPECT_EQ(group->get_minHeight(), 8.0f + 10.0f + 4.0f + 10.0f);
    EXPECT_EQ(group->get_preferredHeight(), 8.0f + 20.0f + 4.0f + 30.0f);
    EXPECT_EQ(group->get_preferredWidth(), 5.0f + 60.0f + 15.0f);
}
} // namespace
} // namespace UITests
