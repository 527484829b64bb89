// The layout group base: the children that take part, the start of a block,
// the placing of one child, the root test and the dirty rule.
#include <cstddef>
#include <cstring>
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

// The clock in seconds for the delayed-mark test. It is a global because the time source is a
// plain function that takes no state.
double gLayoutGroupTestNow = 0.0;
double LayoutGroupTestNow()
{
    return gLayoutGroupTestNow;
}

// The base class is tested through a horizontal group of 200 by 100. Most tests call its methods
// directly rather than running a whole rebuild, so that one rule is seen at a time.
class LayoutGroupTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        m_Object = NewRect("Group", nullptr, 200.0f, 100.0f);
        m_Group = AddUI<UI::HorizontalLayoutGroup>(*m_Object, "HorizontalLayoutGroup");
    }
    // The list holds managed wrappers, so each entry is followed to its native transform to read
    // the name. The order is that of the group's list, which is the order the children are laid
    // out in.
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
    // Adds one ignorer with its answer set. Several on one object let a test mix answers and
    // enabled states.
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
    // Disabling the element does not cancel its wish to be ignored: this child still stays out.
    SetEnabled(element, false);
    ::GameObject* mixed = NewRect("OneIgnorerOfTwo", m_Object);
    AddIgnorer(*mixed, true);
    // One ignorer that answers false is enough to keep the child in, even though it is disabled
    // and the other answers true.
    AddIgnorer(*mixed, false, false);
    ::GameObject* inactive = NewRect("Inactive", m_Object);
    inactive->Deactivate(0);
    AddFixed(*NewRect("Sized", m_Object), {0, 0}, {50, 10});

    // This pass gathers the children that take part and then sums their widths, so both results
    // can be read without a rebuild.
    m_Group->CalculateLayoutInputHorizontal();
    EXPECT_EQ(ChildNames(m_Group), (std::vector<std::string>{"Plain", "OneIgnorerOfTwo", "Sized"}));
    EXPECT_EQ(m_Group->get_preferredWidth(), 50.0f) << "the inactive child takes no space";
}

TEST_F(LayoutGroupTest, TheStartOffsetAlignsTheBlockInsideThePaddingEvenWhenItOverflows)
{
    // The order is left, right, top, bottom: 30 is taken from the width of 200 and 20 from the
    // height of 100.
    SetPadding(m_Group, 10, 20, 5, 15);
    const struct
    {
        int32_t alignment;
        int32_t axis;
        float required;
        // The start is the leading padding plus a share of the surplus. The share is 0, 0.5 or 1,
        // from alignment % 3 across and alignment / 3 down. Alignment 8 gives 10 + 70 = 80 across;
        // alignment 4 with a surplus of -100 gives 10 - 50 = -40.
        float start;
    } cases[] = {
        {8, 0, 100, 10 + (200 - 130)},        // lower right: left padding + surplus
        {8, 1, 40, 5 + (100 - 60)},           // and bottom
        {4, 0, 270, 10 + (200 - 300) * 0.5f}, // centre, 100 too wide: half outside the padding
        {0, 0, 100, 10},                      // upper left
    };
    for (const auto& c : cases)
    {
        // GetStartOffset reads the field on each call, so a direct write is enough and makes no
        // mark.
        m_Group->m_ChildAlignment = c.alignment;
        EXPECT_FLOAT_EQ(m_Group->GetStartOffset(c.axis, c.required), c.start) << "alignment " << c.alignment << " axis " << c.axis;
    }
}

TEST_F(LayoutGroupTest, AChildIsAnchoredTopLeftAndPlacedRightwardsAndDownwards)
{
    ::GameObject* child = NewRect("Child", m_Object, 30.0f, 20.0f);
    // The scale changes where the pivot lands but not the size written: the width stays 40
    // although the child covers only 20.
    m_Group->SetChildAlongAxisWithScale(RectOf(*child), 0, 10.0f, 40.0f, 0.5f);
    // The overload without a size leaves the height at 20 and uses it to find the position.
    m_Group->SetChildAlongAxis(RectOf(*child), 1, 6.0f);
    ::RectTransform& rect = NativeRect(*child);
    // Both anchors in the top left corner make the size delta equal to the rect's size and the
    // anchored position a distance from that corner.
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.0f, 1.0f));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.0f, 1.0f));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(40.0f, 20.0f));
    // Centre pivot: x = pos + size × 0.5 × scale, y = −pos − size × 0.5.
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(10.0f + 40.0f * 0.5f * 0.5f, -6.0f - 20.0f * 0.5f));
}

// The placing of a child as the separate setter and getter calls make it,
// step by step: the reference for the layout's own placing.
void PlaceStepByStep(QuarnEngine::RectTransform* rect, int32_t axis, float pos, float size, float scale)
{
    QuarnEngine::RectTransformApi* child = QuarnEngine::Api(rect);
    child->set_anchorMin(QuarnEngine::Vector2(0.0f, 1.0f));
    // The anchors are written one at a time, so the rect can change size in between. A 30 wide
    // child with centred anchors in the 200 wide group is 30 + 200 × 0.5 = 130 wide until this
    // call.
    child->set_anchorMax(QuarnEngine::Vector2(0.0f, 1.0f));
    // Reading the pair and replacing one component keeps the other axis as it was.
    QuarnEngine::Vector2 sizeDelta = child->get_sizeDelta();
    sizeDelta[axis] = size;
    child->set_sizeDelta(sizeDelta);
    QuarnEngine::Vector2 anchoredPosition = child->get_anchoredPosition();
    // The pivot is read only after the size is written, because a handler of the size change may
    // move it. Reading it earlier would place the child by the old pivot.
    const float pivot = child->get_pivot()[axis];
    // Downwards is negative, and the part of the rect above the pivot is 1 - pivot. For pos 7.25,
    // size 33.3, pivot 0.9 and scale 0.75 this gives -7.25 - 33.3 × 0.1 × 0.75 = -9.7475.
    anchoredPosition[axis] = axis == 0 ? pos + size * pivot * scale : -pos - size * (1.0f - pivot) * scale;
    child->set_anchoredPosition(anchoredPosition);
}

// What one placing leaves on a rect: its values, its local position and the
// change bits of every transform-change system on its slot.
struct PlacedState
{
    Vector2f anchorMin, anchorMax, sizeDelta, anchoredPosition, pivot;
    Rectf rect;
    Vector3f localPosition;
    uint64_t changeBits;
};

PlacedState StateOf(::RectTransform& rect)
{
    const TransformAccess access = rect.GetTransformAccess();
    const uint64_t bits = access.hierarchy->systemChanged[access.index];
    return {rect.GetAnchorMin(), rect.GetAnchorMax(), rect.GetSizeDelta(), rect.GetAnchoredPosition(), rect.GetPivot(),
            rect.GetRect(), rect.GetLocalPosition(), bits};
}

void ExpectSameState(const PlacedState& reference, const PlacedState& placed, const std::string& where)
{
    // Bit for bit: the same calls in the same order give the same floats.
    EXPECT_EQ(std::memcmp(&reference.anchorMin, &placed.anchorMin, offsetof(PlacedState, changeBits)), 0) << where;
    EXPECT_EQ(reference.anchoredPosition, placed.anchoredPosition) << where;
    EXPECT_EQ(reference.changeBits, placed.changeBits) << where;
}

// The two ways use objects with different names. Cutting the first match from each entry turns
// "StepwiseChild" and "PlacedChild" both into "Child", so the logs can be compared.
std::vector<std::string> WithoutPrefix(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> stripped;
    for (const std::string& entry : log)
    {
        std::string copy = entry;
        if (const size_t at = copy.find(prefix); at != std::string::npos)
            copy.erase(at, prefix.size());
        stripped.push_back(copy);
    }
    return stripped;
}

// Runs every case twice on fresh, equally prepared children: once through PlaceStepByStep and once
// through the group. Both must leave the same state and send the same messages in the same order.
TEST_F(LayoutGroupTest, PlacingAChildGivesTheRectsMessagesAndChangeBitsOfTheSettersCalledInTurn)
{
    const struct
    {
        const char* name;
        int32_t axis;
        float pos, size, scale;
        Vector2f pivot;
        Vector2f anchorMin, anchorMax;
        // Sets a local position just before the placing, so the placing starts from a transform
        // that was written through another route.
        bool pendingLocalWrite;
        // The child's recorder changes the pivot to (0.8, 0.2) while it handles the size change,
        // in the middle of the placing.
        bool pivotTakenOnResize;
        // False picks the overload that takes no size; the reference is then given the child's
        // current one.
        bool withSize;
    } cases[] = {
        {"x, centre pivot", 0, 10.0f, 40.0f, 1.0f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, false, false, true},
        {"y, odd pivot and scale", 1, 7.25f, 33.3f, 0.75f, {0.1f, 0.9f}, {0.5f, 0.5f}, {0.5f, 0.5f}, false, false, true},
        {"stretched anchors first", 1, 3.0f, 12.0f, 1.0f, {0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, false, false, true},
        {"already placed", 0, 0.0f, 30.0f, 1.0f, {0.5f, 0.5f}, {0.0f, 1.0f}, {0.0f, 1.0f}, false, false, true},
        {"a local write pending", 0, 5.0f, 50.0f, 2.0f, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, true, false, true},
        {"a handler moves the pivot mid-way", 1, 4.0f, 26.0f, 1.0f, {0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, false, true, true},
        {"without a size", 1, 9.0f, 0.0f, 0.5f, {0.3f, 0.6f}, {0.5f, 0.5f}, {0.5f, 0.5f}, true, true, false},
    };
    for (const auto& c : cases)
    {
        // First index: the way, 0 for step by step and 1 for the group. Second index: 0 for the
        // child, 1 for the grandchild.
        PlacedState states[2][2];
        std::vector<std::string> logs[2];
        for (int32_t way = 0; way < 2; ++way)
        {
            const std::string prefix = way == 0 ? "Stepwise" : "Placed";
            ::GameObject* child = NewRect((prefix + "Child").c_str(), m_Object, 30.0f, 20.0f);
            // A stretched grandchild follows the child's size and hears of it.
            ::GameObject* grandchild = NewRect((prefix + "Grandchild").c_str(), child, 0.0f, 0.0f);
            NativeRect(*grandchild).SetAnchorMin(Vector2f(0.0f, 0.0f));
            NativeRect(*grandchild).SetAnchorMax(Vector2f(1.0f, 1.0f));
            ::RectTransform& rect = NativeRect(*child);
            rect.SetPivot(c.pivot);
            rect.SetAnchorMin(c.anchorMin);
            rect.SetAnchorMax(c.anchorMax);
            // The recorders are added after the pivot and anchors are set, so they do not react to
            // the preparation.
            DimensionsChangeRecorder* recorder = AddDimensionsChangeRecorder(*child, (prefix + "Child").c_str());
            AddDimensionsChangeRecorder(*grandchild, (prefix + "Grandchild").c_str());
            recorder->m_TakesPivot = KavexBoolean::From(c.pivotTakenOnResize);
            recorder->m_PivotToTake = QuarnEngine::Vector2(0.8f, 0.2f);
            if (c.pendingLocalWrite)
                QuarnEngine::Api(static_cast<QuarnEngine::Transform*>(RectOf(*child)))->set_localPosition(QuarnEngine::Vector3(3.5f, -4.0f, 1.0f));
            // Drops the messages of the set-up, so that the log holds only what the placing sends.
            UIEventLog().clear();
            // Read before either way runs, because the placing itself may change the rect.
            const float size = c.withSize ? c.size : QuarnEngine::Api(RectOf(*child))->get_sizeDelta()[c.axis];
            if (way == 0)
                PlaceStepByStep(RectOf(*child), c.axis, c.pos, size, c.scale);
            else if (c.withSize)
                m_Group->SetChildAlongAxisWithScale(RectOf(*child), c.axis, c.pos, c.size, c.scale);
            else
                m_Group->SetChildAlongAxisWithScale(RectOf(*child), c.axis, c.pos, c.scale);
            logs[way] = WithoutPrefix(TakeUIEventLog(), prefix);
            states[way][0] = StateOf(rect);
            states[way][1] = StateOf(NativeRect(*grandchild));
        }
        ExpectSameState(states[0][0], states[1][0], std::string(c.name) + ": the child");
        ExpectSameState(states[0][1], states[1][1], std::string(c.name) + ": the grandchild");
        EXPECT_EQ(logs[0], logs[1]) << c.name;
        // Guards the cases with a moving pivot: without a size message the handler never runs, and
        // two empty logs would agree without testing anything.
        EXPECT_FALSE(logs[0].empty() && c.pivotTakenOnResize) << c.name << ": the case resizes the child";
    }
}

TEST_F(LayoutGroupTest, OnlyAChangedSettingMarksAndOnlyARootGroupReactsToItsOwnResize)
{
    ClearQueue();
    // The alignment is already 0, and the next call hands back the padding object the group
    // already holds. Neither is a change.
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
    // The test for a root asks only whether the parent has a group. This differs from a mark's
    // climb, which stops at a disabled group.
    SetEnabled(m_Group, false);
    EXPECT_FALSE(inner->get_isRootLayoutGroup()) << "a parent group counts even when disabled";
}

TEST_F(LayoutGroupTest, AChangeMadeDuringTheLayoutPassIsMarkedAFrameLater)
{
    auto* delayed = NewRegisteredObject<DelayedCallManager>();
    // The manager must be in place before the setting changes, since the late mark waits in it.
    SetManagerAtIndex(kManagerDelayedCallManager, delayed);
    gLayoutGroupTestNow = 10.0;
    SetTimeSinceStartupSource(&LayoutGroupTestNow);
    // Reset after the source is swapped, so the time manager starts from the test's clock.
    ResetTimeManagerForTests();
    const auto nextFrame = [] {
        gLayoutGroupTestNow += 0.1;
        // The time moves on before the pass runs, so that calls waiting for a later frame are due.
        GetTimeManager().Update();
        RunDelayedCallPass(kDelayedFramePass);
    };
    nextFrame();
    ClearQueue();

    UI::CanvasUpdateRegistry* registry = UI::CanvasUpdateRegistry::get_instance();
    // Set by hand to stand for a running layout pass; it covers just the one setter call.
    registry->m_PerformingLayoutUpdate = true;
    m_Group->set_spacing(8.0f);
    registry->m_PerformingLayoutUpdate = false;
    EXPECT_TRUE(QueuedRoots().empty());
    nextFrame();
    EXPECT_EQ(QueuedRoots(), (std::vector<std::string>{"Group"}));
    ClearQueue();
    // A further frame shows that the delayed call ran once and does not repeat.
    nextFrame();
    EXPECT_TRUE(QueuedRoots().empty()) << "marked once";

    // Pending calls are dropped while the manager is still registered. The clock is put back
    // before the last reset, so later tests do not run on this one's time.
    delayed->ClearAll();
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
    SetTimeSinceStartupSource(nullptr);
    ResetTimeManagerForTests();
}
} // namespace
} // namespace UITests
