// The layout group base: the children that take part, the start of a block,
// the placing of one child, the root test and the dirty rule.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;

double gLayoutGroupTestNow = 0.0;
double LayoutGroupTestNow()
{
    return gLayoutGroupTestNow;
}

class LayoutGroupTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        m_Object = NewRect("Group", nullptr, 200.0f, 100.0f);
        m_Group = AddUI<UI::HorizontalLayoutGroup>(*m_Object, "HorizontalLayoutGroup");
    }
    static std::vector<std::string> ChildNames(UI::LayoutGroup* group)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < group->get_rectChildren()->m_Size; ++i)
        {
            auto* rect = static_cast<::Transform*>(Scripting::GetCachedPtrFromScriptingWrapper(group->get_rectChildren()->get_Item(i)));
            names.push_back(rect->GetGameObject().GetName());
        }
        return names;
    }
    static void ClearQueue() { UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->Clear(); }
    TestLayoutIgnorer* AddIgnorer(::GameObject& gameObject, bool ignore, bool enabled = true)
    {
        auto* ignorer = AddTest<TestLayoutIgnorer>(gameObject, "TestLayoutIgnorer");
        ignorer->m_Ignore = ignore;
        SetEnabled(ignorer, enabled);
        return ignorer;
    }

    ::GameObject* m_Object = nullptr;
    UI::HorizontalLayoutGroup* m_Group = nullptr;
};

TEST_F(LayoutGroupTest, ChildrenTakePartUnlessInactiveOrEveryIgnorerLeavesThemOut)
{
    NewRect("Plain", m_Object);
    ::GameObject* ignored = NewRect("IgnoredByADisabledElement", m_Object);
    UI::LayoutElement* element = AddUI<UI::LayoutElement>(*ignored, "LayoutElement");
    element->set_ignoreLayout(true);
    SetEnabled(element, false);
    ::GameObject* mixed = NewRect("OneIgnorerOfTwo", m_Object);
    AddIgnorer(*mixed, true);
    AddIgnorer(*mixed, false, false);
    ::GameObject* inactive = NewRect("Inactive", m_Object);
    inactive->Deactivate(0);
    AddFixed(*NewRect("Sized", m_Object), {0, 0}, {50, 10});

    m_Group->CalculateLayoutInputHorizontal();
    EXPECT_EQ(ChildNames(m_Group), (std::vector<std::string>{"Plain", "OneIgnorerOfTwo", "Sized"}));
    EXPECT_EQ(m_Group->get_preferredWidth(), 50.0f) << "the inactive child takes no space";
}

TEST_F(LayoutGroupTest, TheStartOffsetAlignsTheBlockInsideThePaddingEvenWhenItOverflows)
{
    SetPadding(m_Group, 10, 20, 5, 15);
    const struct
    {
        int32_t alignment;
        int32_t axis;
        float required;
        float start;
    } cases[] = {
        {8, 0, 100, 10 + (200 - 130)},        // lower right: left padding + surplus
        {8, 1, 40, 5 + (100 - 60)},           // and bottom
        {4, 0, 270, 10 + (200 - 300) * 0.5f}, // centre, 100 too wide: half outside the padding
        {0, 0, 100, 10},                      // upper left
    };
    for (const auto& c : cases)
    {
        m_Group->m_ChildAlignment = c.alignment;
        EXPECT_FLOAT_EQ(m_Group->GetStartOffset(c.axis, c.required), c.start) << "alignment " << c.alignment << " axis " << c.axis;
    }
}

TEST_F(LayoutGroupTest, AChildIsAnchoredTopLeftAndPlacedRightwardsAndDownwards)
{
    ::GameObject* child = NewRect("Child", m_Object, 30.0f, 20.0f);
    m_Group->SetChildAlongAxisWithScale(RectOf(*child), 0, 10.0f, 40.0f, 0.5f);
    m_Group->SetChildAlongAxis(RectOf(*child), 1, 6.0f);
    ::RectTransform& rect = NativeRect(*child);
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.0f, 1.0f));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.0f, 1.0f));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(40.0f, 20.0f));
    // Centre pivot: x = pos + size × 0.5 × scale, y = −pos − size × 0.5.
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(10.0f + 40.0f * 0.5f * 0.5f, -6.0f - 20.0f * 0.5f));
}

TEST_F(LayoutGroupTest, OnlyAChangedSettingMarksAndOnlyARootGroupReactsToItsOwnResize)
{
    ClearQueue();
    m_Group->set_childAlignment(0);
    m_Group->set_padding(m_Group->get_padding());
    EXPECT_TRUE(QueuedRoots().empty());
    m_Group->set_childAlignment(4);
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Group"}));

    // A child added marks the group.
    ClearQueue();
    NewRect("Added", m_Object);
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Group"}));

    EXPECT_TRUE(m_Group->get_isRootLayoutGroup());
    ::GameObject* nested = NewRect("Nested", m_Object);
    UI::VerticalLayoutGroup* inner = AddUI<UI::VerticalLayoutGroup>(*nested, "VerticalLayoutGroup");
    SetEnabled(m_Group, false);
    EXPECT_FALSE(inner->get_isRootLayoutGroup()) << "a parent group counts even when disabled";
}

TEST_F(LayoutGroupTest, AChangeMadeDuringTheLayoutPassIsMarkedAFrameLater)
{
    auto* delayed = NewRegisteredObject<DelayedCallManager>();
    SetManagerAtIndex(kManagerDelayedCallManager, delayed);
    gLayoutGroupTestNow = 10.0;
    SetTimeSinceStartupSource(&LayoutGroupTestNow);
    ResetTimeManagerForTests();
    const auto nextFrame = [] {
        gLayoutGroupTestNow += 0.1;
        GetTimeManager().Update();
        RunDelayedCallPass(kDelayedFramePass);
    };
    nextFrame();
    ClearQueue();

    UI::CanvasUpdateRegistry* registry = UI::CanvasUpdateRegistry::get_instance();
    registry->m_PerformingLayoutUpdate = true;
    m_Group->set_spacing(8.0f);
    registry->m_PerformingLayoutUpdate = false;
    EXPECT_TRUE(QueuedRoots().empty());
    nextFrame();
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Group"}));
    ClearQueue();
    nextFrame();
    EXPECT_TRUE(QueuedRoots().empty()) << "marked once";

    delayed->ClearAll();
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
    SetTimeSinceStartupSource(nullptr);
    ResetTimeManagerForTests();
}
} // namespace
} // namespace UITests
