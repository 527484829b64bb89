// The layout element's overrides and the marks its changes make.
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;
using UI::LayoutUtility;

// Holds a group with one child that carries the element, so a mark made by the element climbs to
// "Group".
class LayoutElementTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        m_Group = NewRect("Group", nullptr);
        // Without an active group above the child, a mark would find no root and queue nothing.
        AddLoggingGroup(*m_Group, "group");
        m_Child = NewRect("Child", m_Group);
        m_Element = AddUI<UI::LayoutElement>(*m_Child, "LayoutElement");
        // Building the objects makes marks of its own; clearing them leaves only those of the
        // test.
        UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->Clear();
    }
    static bool Marked() { return !QueuedRoots().empty(); }

    ::GameObject* m_Group = nullptr;
    ::GameObject* m_Child = nullptr;
    UI::LayoutElement* m_Element = nullptr;
};

TEST_F(LayoutElementTest, DefaultValuesOverrideNothing)
{
    // The element under test has priority 1, but its negative values are passed over, so each size
    // comes from this one.
    AddFixed(*m_Child, {4, 5}, {64, 32}, {1, 2});
    QuarnEngine::RectTransform* rect = RectOf(*m_Child);
    EXPECT_EQ(m_Element->get_layoutPriority(), 1);
    EXPECT_EQ(m_Element->get_preferredWidth(), -1.0f);
    EXPECT_EQ(LayoutUtility::GetMinWidth(rect), 4.0f);
    EXPECT_EQ(LayoutUtility::GetMinHeight(rect), 5.0f);
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(rect), 64.0f);
    EXPECT_EQ(LayoutUtility::GetPreferredHeight(rect), 32.0f);
    EXPECT_EQ(LayoutUtility::GetFlexibleWidth(rect), 1.0f);
    EXPECT_EQ(LayoutUtility::GetFlexibleHeight(rect), 2.0f);
}

TEST_F(LayoutElementTest, OnlyAChangedValueMarksTheLayout)
{
    // Both calls store the value already held, which must not queue anything.
    m_Element->set_preferredWidth(-1.0f);
    m_Element->set_ignoreLayout(false);
    EXPECT_FALSE(Marked());
    m_Element->set_preferredWidth(30.0f);
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Group"}));
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(RectOf(*m_Child)), 30.0f);
}

TEST_F(LayoutElementTest, DisablingMarksTheLayoutAndTheValuesStopCounting)
{
    m_Element->set_minHeight(25.0f);
    // Setting the height has already marked the group, which would hide whether disabling does.
    UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->Clear();
    SetEnabled(m_Element, false);
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Group"}));
    EXPECT_EQ(LayoutUtility::GetMinHeight(RectOf(*m_Child)), 0.0f);
}

TEST_F(LayoutElementTest, ReparentingMarksTheOldAndTheNewRoot)
{
    ::GameObject* other = NewRect("Other", nullptr);
    // The new parent needs a group too, or there would be no second root to queue.
    AddLoggingGroup(*other, "other");
    UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->Clear();
    NativeRect(*m_Child).SetParent(other->GetTransformPtr(), ::Transform::kLocalPositionStays);
    // "Group" can only come from a mark made through the old parent, since a climb from the moved
    // child reaches "Other".
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Group", "Other"}));
}
} // namespace
} // namespace UITests
