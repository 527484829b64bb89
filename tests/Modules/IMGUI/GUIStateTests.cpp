// Control IDs from pass to pass, Tab focus across behaviours' lists, the hot
// and keyboard controls with their managed calls, and the event type one
// control sees.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIScriptCalls.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"

namespace GUIStateTests
{
using namespace IMGUI;

// The script calls installed below capture nothing, so they count in globals; the fixture's
// constructor zeroes these for each test.
int gTakeCaptures = 0;
int gRemoveCaptures = 0;
int gChangedMarks = 0;

struct GUIStateTest : ::testing::Test
{
    GUIStateTest() : state(0)
    {
        GUIScriptCalls calls;
        calls.takeCapture = [] { ++gTakeCaptures; };
        calls.removeCapture = [] { ++gRemoveCaptures; };
        calls.markGUIChanged = [] { ++gChangedMarks; };
        SetGUIScriptCalls(&calls);
        gTakeCaptures = gRemoveCaptures = gChangedMarks = 0;
        state.CreateOwnedEvent();
        // The hot control is held in the shared GUI state and not in the fixture's own state, so a
        // value left by an earlier test would otherwise carry over.
        GetSharedGUIState().hotControl = 0;
    }
    ~GUIStateTest() override { SetGUIScriptCalls(nullptr); }

    // Runs one whole OnGUI pass over the list and returns the IDs in the order of the hints. The
    // list is what links passes: handing in the same one again lets its controls be recognised.
    // The event type is set before the pass begins, so all of the pass sees it.
    std::vector<int32_t> Pass(ControlIDList& list, const std::vector<int32_t>& hints, int64_t type = kEventLayout)
    {
        state.GetEvent().type = type;
        state.BeginOnGUI(list);
        std::vector<int32_t> ids;
        for (int32_t hint : hints)
            ids.push_back(state.GetControlID(hint, kFocusKeyboard));
        state.EndOnGUI();
        return ids;
    }

    GUIState state;
};

TEST_F(GUIStateTest, ControlIDsAreRecognisedAgainAcrossPasses)
{
    ControlIDList list;
    const std::vector<int32_t> first = Pass(list, {'A', 'B', 'A'});
    EXPECT_EQ(Pass(list, {'A', 'B', 'A'}), first);
    // A repeated hint is still a separate control: the two 'A's are told apart by their order in
    // the pass.
    EXPECT_NE(first[0], first[2]);

    // A control inserted in the middle must not shift the others. If the first pass gave 1, 2, 3,
    // this one could give 1, 4, 2, 3: 'C' takes a new ID while 'B' and the second 'A' keep theirs.
    const std::vector<int32_t> inserted = Pass(list, {'A', 'C', 'B', 'A'});
    EXPECT_EQ(inserted[0], first[0]);
    EXPECT_GT(inserted[1], first[2]);
    EXPECT_EQ(inserted[2], first[1]);
    EXPECT_EQ(inserted[3], first[2]);

    // Outside a behaviour the shared counter answers, so IDs never collide.
    const int32_t outside = state.GetControlID('A', kFocusKeyboard);
    EXPECT_EQ(outside, inserted[1] + 1);
    // The list has no record for 'D', so its ID comes from the same counter, right after the one
    // handed out outside the pass.
    EXPECT_EQ(Pass(list, {'D'})[0], outside + 1);
}

TEST_F(GUIStateTest, UsedEventAnswersMinusOneAndConsumesNothing)
{
    ControlIDList list;
    // The counter is shared and keeps running, so the test compares it with its earlier value and
    // not with a fixed number.
    const uint32_t before = GetSharedGUIState().nextControlID;
    EXPECT_EQ(Pass(list, {'A', 'B'}, kEventUsed), (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(GetSharedGUIState().nextControlID, before);
    EXPECT_TRUE(list.records.empty());
}

TEST_F(GUIStateTest, TabBookkeepingRunsOnlyForKeyDownWithGUIEnabled)
{
    struct Case
    {
        int64_t type;
        int32_t enabled;
        bool expectBookkeeping;
    };
    for (const Case& c : {Case{kEventKeyDown, 1, true}, Case{kEventKeyDown, 0, false}, Case{kEventMouseDown, 1, false},
                          Case{kEventRepaint, 1, false}})
    {
        // A new list for each case, so that the -1 expected without bookkeeping can't be hidden by
        // IDs from the case before.
        ControlIDList list;
        const std::vector<int32_t> ids = Pass(list, {'A', 'B', 'C'});
        // Focus sits on the middle of three controls, so the first is also the previous one and
        // the last is also the next one.
        state.keyboardControl = ids[1];
        state.GetEvent().type = c.type;
        state.BeginOnGUI(list);
        // Set after the pass has begun but before the first ID is asked for, so that all three
        // requests see it.
        state.enabled = c.enabled;
        for (int32_t hint : {'A', 'B', 'C'})
            state.GetControlID(hint, kFocusKeyboard);
        state.EndOnGUI();
        SCOPED_TRACE(c.type);
        EXPECT_EQ(list.hasKeyboardControl, c.expectBookkeeping);
        EXPECT_EQ(list.firstKeyboardID, c.expectBookkeeping ? ids[0] : -1);
        EXPECT_EQ(list.previousKeyboardID, c.expectBookkeeping ? ids[0] : -1);
        EXPECT_EQ(list.nextKeyboardID, c.expectBookkeeping ? ids[2] : -1);
        EXPECT_EQ(list.lastKeyboardID, c.expectBookkeeping ? ids[2] : -1);
    }
}

// Builds the focus fields that a KeyDown pass would leave in a list; -1 stands for no such
// control. Mind the argument order: first and last come before previous and next.
ControlIDList MakeFocusList(int32_t first, int32_t last, int32_t previous, int32_t next, bool hasKeyboard)
{
    ControlIDList list;
    list.firstKeyboardID = first;
    list.lastKeyboardID = last;
    list.previousKeyboardID = previous;
    list.nextKeyboardID = next;
    list.hasKeyboardControl = hasKeyboard;
    return list;
}

TEST(CycleKeyboardFocus, MovesAcrossListsAndWraps)
{
    struct Case
    {
        const char* name;
        std::vector<ControlIDList> lists;
        bool forward;
        int32_t expected;
    };
    // The lists stand in Tab order. A neighbour in the focused list wins; at -1 the search moves
    // on to another list and wraps round the ends. With B (9 to 11) focused and no next control,
    // forward gives A's first, 3; with A focused and no previous one, backward gives B's last, 11.
    // The answer is 0 when no list has a focusable control.
    const std::vector<Case> cases = {
        {"last of the only list wraps to its first", {MakeFocusList(3, 7, 5, -1, true)}, true, 3},
        {"the next in the same list", {MakeFocusList(3, 7, 3, 5, true)}, true, 5},
        {"nothing focusable", {MakeFocusList(-1, -1, -1, -1, false), MakeFocusList(-1, -1, -1, -1, false)}, true, 0},
        {"no keyboard control starts at the first list", {MakeFocusList(-1, -1, -1, -1, false), MakeFocusList(9, 11, -1, -1, false)}, true, 9},
        {"last of B wraps to first of A", {MakeFocusList(3, 7, -1, -1, false), MakeFocusList(9, 11, 9, -1, true)}, true, 3},
        {"shift from B's first goes to A's last", {MakeFocusList(3, 7, -1, -1, false), MakeFocusList(9, 11, -1, 11, true)}, false, 7},
        {"shift from A's first wraps to B's last", {MakeFocusList(3, 7, -1, 5, true), MakeFocusList(9, 11, -1, -1, false)}, false, 11},
        {"shift to the previous in the same list", {MakeFocusList(3, 7, 3, 7, true)}, false, 3},
        {"shift without keyboard control takes the last list's last", {MakeFocusList(3, 7, -1, -1, false), MakeFocusList(9, 11, -1, -1, false)}, false, 11},
        {"shift with nothing focusable", {MakeFocusList(-1, -1, -1, -1, false)}, false, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<ControlIDList> lists = c.lists;
        // Pointers are taken only once the copied vector is complete, since growing it would move
        // the lists.
        std::vector<ControlIDList*> pointers;
        for (ControlIDList& list : lists)
            pointers.push_back(&list);
        EXPECT_EQ(CycleKeyboardFocus(pointers.data(), pointers.size(), c.forward), c.expected) << c.name;
    }
}

TEST_F(GUIStateTest, KeyboardHotAndChangedFollowTheirRules)
{
    state.SetKeyboardControl(-1);
    EXPECT_EQ(state.GetKeyboardControl(), 0);

    // Setting 0 removes the capture even though no control was hot, so the count is already 1
    // before the release below.
    state.SetHotControl(0);
    EXPECT_EQ(gRemoveCaptures, 1);
    state.SetHotControl(4);
    EXPECT_EQ(gTakeCaptures, 1);
    EXPECT_EQ(state.GetHotControl(), 4);
    state.ReleaseHotControl();
    EXPECT_EQ(gRemoveCaptures, 2);
    EXPECT_EQ(state.GetHotControl(), 0);

    state.SetChanged(false);
    EXPECT_EQ(gChangedMarks, 0);
    state.SetChanged(true);
    // Only the change from false to true is reported, so the second call adds nothing to the
    // count.
    state.SetChanged(true);
    EXPECT_EQ(gChangedMarks, 1);
}

TEST_F(GUIStateTest, EventTypeForControlFollowsEnabledHotAndClip)
{
    constexpr int32_t kHot = 5, kKeyboard = 6, kOther = 7;
    struct Case
    {
        int64_t type;
        int32_t enabled;
        bool mouseInside;
        int32_t hot;
        int32_t control;
        int64_t expected;
    };
    // Disabled controls still get Repaint, Layout and type 22, but a drag is ignored even for the
    // hot control. While a control is hot, others lose the drag. KeyDown reaches only the keyboard
    // control in these rows, whereas KeyUp also reaches another one. With nothing hot, a mouse
    // press outside the clip is ignored but a drag is not.
    const std::vector<Case> cases = {
        {kEventMouseDown, 0, true, 0, kOther, kEventIgnore},
        {kEventRepaint, 0, true, 0, kOther, kEventRepaint},
        {kEventLayout, 0, false, 0, kOther, kEventLayout},
        {kEventDragUpdated, 0, true, 0, kOther, kEventIgnore},
        {kEventMouseDown, 1, false, 0, kOther, kEventIgnore},
        {kEventMouseDrag, 1, false, 0, kOther, kEventMouseDrag},
        {kEventMouseDrag, 1, false, kHot, kHot, kEventMouseDrag},
        {kEventMouseDrag, 1, false, kHot, kOther, kEventIgnore},
        {kEventMouseDrag, 0, true, kHot, kHot, kEventIgnore},
        {22, 0, false, kHot, kOther, 22},
        {kEventKeyDown, 1, false, kHot, kKeyboard, kEventKeyDown},
        {kEventKeyDown, 1, false, kHot, kOther, kEventIgnore},
        {kEventKeyUp, 1, true, kHot, kOther, kEventKeyUp},
        {kEventRepaint, 0, false, kHot, kOther, kEventRepaint},
    };
    InputEvent& event = state.GetEvent();
    for (const Case& c : cases)
    {
        state.enabled = c.enabled;
        state.keyboardControl = kKeyboard;
        GetSharedGUIState().hotControl = c.hot;
        // The clip is set up under a neutral type; the type under test goes in just before the
        // query.
        event.type = kEventIgnore;
        event.mousePosition = Vector2f(20.0f, 20.0f);
        event.delta = Vector2f(0.0f, 0.0f);
        state.GetClipState().BeginOnGUI(event);
        // The mouse stays at (20, 20) and the clip moves: 0 to 50 on both axes holds it, 100 to
        // 150 does not.
        const Rectf clip = c.mouseInside ? Rectf(0.0f, 0.0f, 50.0f, 50.0f) : Rectf(100.0f, 100.0f, 50.0f, 50.0f);
        state.GetClipState().Push(event, clip, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
        ASSERT_EQ(state.GetClipState().IsMouseInside(), c.mouseInside);
        event.type = c.type;
        EXPECT_EQ(GetGUIEventTypeForControl(state, event, c.control), c.expected)
            << "type " << c.type << " enabled " << c.enabled << " hot " << c.hot << " control " << c.control;
        event.type = kEventUsed;
        state.GetClipState().EndOnGUI(event);
    }
    GetSharedGUIState().hotControl = 0;
}
} // namespace GUIStateTests
