// The OnGUI event cycle over native test behaviours: layout, repaint and
// input order, keyboard focus kept per display and moved by Tab, target
// displays, and which queued events are delivered and removed.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIScriptCalls.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace GUIManagerTests
{
using namespace IMGUI;

// Runs GUIManager over plain structs that pose as behaviours, reached through a table of function
// pointers instead of scripts. Add links a struct into the manager, Send pushes one event through
// DoGUIEvent, and TestDoGUI logs the name and event type of each call in gCalls. Tests compare
// that log to check order and skipping, and read the display records for keyboard focus. In the
// log 8 is Layout, 7 is Repaint and 0 is MouseDown.
struct TestBehaviour
{
    std::string name;
    bool usesLayout = true;
    uint32_t mask = 1;
    bool alive = true;
    // Runs inside OnGUI; answers nothing, uses the event by setting its type.
    std::function<void(GUIState&)> onGUI;
    ControlIDList controlIDs;
    BehaviourListNode node;
};

// These two are globals because the functions in kTestCalls capture nothing and have no other way
// to reach the running test.
std::vector<std::string> gCalls;
std::vector<TestBehaviour*> gBehaviours;

// Undoes the cast made in Add. The object is a TestBehaviour throughout, so a Behaviour reference
// from this fixture must not be used as a real one.
TestBehaviour& From(Behaviour& behaviour)
{
    return *reinterpret_cast<TestBehaviour*>(&behaviour);
}

bool TestDoGUI(Behaviour& behaviour, int32_t layoutType, int32_t, int32_t display)
{
    TestBehaviour& test = From(behaviour);
    GUIState& state = *GetGUIStateForDisplay(display);
    // The hook runs between BeginOnGUI and EndOnGUI on this behaviour's own id list, so the
    // control ids it asks for belong to that behaviour.
    state.BeginOnGUI(test.controlIDs);
    gCalls.push_back(test.name + ":" + std::to_string(state.currentEvent->type) + (layoutType ? "" : ":nolayout"));
    if (test.onGUI)
        test.onGUI(state);
    state.EndOnGUI();
    // True tells the manager that the event was used, which a hook signals by changing the type.
    return state.currentEvent->type == kEventUsed;
}

const GUIBehaviourCalls kTestCalls{
    &TestDoGUI,
    [](Behaviour& b) { return &From(b).controlIDs; },
    [](Behaviour& b) { return From(b).mask; },
    [](Behaviour& b) { return From(b).usesLayout; },
    [](Behaviour& b) {
        // An id is the position in gBehaviours plus 1, which keeps 0 free for not found. The last
        // entry of the table maps the id back and answers false for 0, for ids past the end and
        // for behaviours marked dead.
        for (size_t i = 0; i < gBehaviours.size(); ++i)
            if (gBehaviours[i] == &From(b))
                return static_cast<int32_t>(i + 1);
        return 0;
    },
    [](int32_t id) { return id > 0 && static_cast<size_t>(id) <= gBehaviours.size() && gBehaviours[id - 1]->alive; },
};

struct GUIManagerTest : ::testing::Test
{
    // The pool is declared before the manager that uses it, so it is built first and destroyed
    // last.
    GUIManagerTest() : pool(kMemPoolAlloc, true, "MemPoolAlloc", 56, 32768), manager(kTestCalls, pool)
    {
        for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        {
            states[d] = std::make_unique<GUIState>(d);
            states[d]->CreateOwnedEvent();
            SetGUIStateForDisplay(d, states[d].get());
        }
        // No managed GUI: the cycle alone decides.
        SetGUIScriptCalls(nullptr);
        gCalls.clear();
        gBehaviours.clear();
        GetGUIEventManager().Clear();
    }
    ~GUIManagerTest() override
    {
        GetGUIEventManager().Clear();
        // Unregisters the states while they still exist; the array that owns them is destroyed
        // after this body.
        for (int32_t d = 0; d < kGUIDisplayCount; ++d)
            SetGUIStateForDisplay(d, nullptr);
        gBehaviours.clear();
    }

    TestBehaviour& Add(const char* name, std::function<void(GUIState&)> onGUI = nullptr)
    {
        auto behaviour = std::make_unique<TestBehaviour>();
        behaviour->name = name;
        behaviour->onGUI = std::move(onGUI);
        // The node points at the heap object and not at a slot in owned, so it stays valid when
        // that vector grows.
        behaviour->node.m_Behaviour = reinterpret_cast<Behaviour*>(behaviour.get());
        gBehaviours.push_back(behaviour.get());
        manager.AddBehaviour(behaviour->node);
        owned.push_back(std::move(behaviour));
        return *owned.back();
    }

    // Clears the log first, so gCalls holds the calls of this event alone. The returned type is
    // kEventUsed if some behaviour used the event and otherwise the type sent in.
    int64_t Send(int64_t type, int32_t display = 0, uint16_t character = 0, int32_t modifiers = 0)
    {
        InputEvent event(display);
        event.type = type;
        event.character = character;
        event.modifiers = modifiers;
        gCalls.clear();
        manager.DoGUIEvent(event, type == kEventRepaint ? GUIManager::Mode::kRepaint : GUIManager::Mode::kInput);
        return event.type;
    }

    MemoryPool pool;
    GUIManager manager;
    std::unique_ptr<GUIState> states[kGUIDisplayCount];
    std::vector<std::unique_ptr<TestBehaviour>> owned;
};

void UseMouseDown(GUIState& state)
{
    if (state.currentEvent->type == kEventMouseDown)
        state.currentEvent->type = kEventUsed;
}

TEST_F(GUIManagerTest, LayoutThenRepaintBackToFrontAndInputFrontToBack)
{
    Add("A");
    Add("B");
    Add("N").usesLayout = false;
    using Calls = std::vector<std::string>;
    EXPECT_EQ(Send(kEventRepaint), kEventRepaint);
    // Behaviours without layout come first, then the layouts in order, then the repaints in
    // reverse, so A is painted last and ends up on top.
    EXPECT_EQ(gCalls, (Calls{"N:7:nolayout", "A:8", "B:8", "B:7", "A:7"}));

    EXPECT_EQ(Send(kEventMouseDown), kEventMouseDown);
    // Input visits A before B, so the one painted on top gets the first chance to use the event.
    EXPECT_EQ(gCalls, (Calls{"N:0:nolayout", "A:8", "B:8", "A:0", "B:0"}));

    owned[0]->onGUI = &UseMouseDown;
    EXPECT_EQ(Send(kEventMouseDown), kEventUsed);
    // A uses the click, so B gets its layout but not the event.
    EXPECT_EQ(gCalls, (Calls{"N:0:nolayout", "A:8", "B:8", "A:0"}));

    owned[2]->onGUI = &UseMouseDown;
    EXPECT_EQ(Send(kEventMouseDown), kEventUsed);
    // N uses the click before the others are asked. Their layouts still run, but neither sees the
    // MouseDown.
    EXPECT_EQ(gCalls, (Calls{"N:0:nolayout", "A:8", "B:8"}));
}

TEST_F(GUIManagerTest, TargetMaskAndDestroyedBehavioursAreSkipped)
{
    // Bit n of the mask selects display n, so this behaviour shows on display 1 only.
    Add("A").mask = 1u << 1;
    Add("B");
    using Calls = std::vector<std::string>;
    Send(kEventRepaint, 0);
    EXPECT_EQ(gCalls, (Calls{"B:8", "B:7"}));
    Send(kEventRepaint, 1);
    EXPECT_EQ(gCalls, (Calls{"A:8", "A:7"}));
    // With mask 3 the behaviour targets displays 0 and 1, so being dead is the sole reason left to
    // skip it.
    owned[0]->mask = 3;
    owned[0]->alive = false;
    Send(kEventRepaint, 0);
    EXPECT_EQ(gCalls, (Calls{"B:8", "B:7"}));
}

TEST_F(GUIManagerTest, UnusedMouseDownClearsOnlyThatDisplaysKeyboardControl)
{
    Add("A").mask = 0xff;
    manager.GetDisplayRecord(0).keyboardControl = 5;
    manager.GetDisplayRecord(1).keyboardControl = 6;
    Send(kEventMouseDown, 1);
    EXPECT_EQ(manager.GetDisplayRecord(1).keyboardControl, 0);
    EXPECT_EQ(manager.GetDisplayRecord(0).keyboardControl, 5);
    // A mouse up that nobody uses leaves the focus alone, unlike the mouse down before it.
    Send(kEventMouseUp, 0);
    EXPECT_EQ(manager.GetDisplayRecord(0).keyboardControl, 5);
}

TEST_F(GUIManagerTest, TabWrapsAcrossBehaviours)
{
    std::vector<int32_t> ids;
    auto controls = [&ids](int32_t first) {
        return [&ids, first](GUIState& state) {
            for (int32_t hint = first; hint < first + 2; ++hint)
            {
                // The id is requested in every pass, but recorded only in the first layouts: A's
                // two controls fill ids[0] and ids[1], B's fill ids[2] and ids[3]. The cases below
                // rely on the same hints giving the same ids in later passes.
                const int32_t id = state.GetControlID(hint, kFocusKeyboard);
                if (state.currentEvent->type == kEventLayout && ids.size() < 4)
                    ids.push_back(id);
            }
        };
    };
    Add("A", controls(10));
    Add("B", controls(20));
    Send(kEventRepaint);
    ASSERT_EQ(ids.size(), 4u);

    struct Case
    {
        int32_t from;
        uint16_t character;
        int32_t modifiers;
        int32_t to;
    };
    const Case cases[] = {
        {ids[3], 9, 0, ids[0]},   // B's last wraps to A's first
        {ids[1], 9, 0, ids[2]},   // A's last goes on to B's first
        {ids[0], 9, 1, ids[3]},   // Shift+Tab from A's first wraps to B's last
        {ids[2], 25, 1, ids[1]},  // Shift with the back-tab character goes back too
        {ids[2], 25, 0, ids[3]},  // the back-tab character alone moves forward
        {ids[0], 9, 0, ids[1]},   // inside one behaviour
    };
    for (const Case& c : cases)
    {
        // Focus is set anew for each case, so no case depends on where the previous one ended.
        manager.GetDisplayRecord(0).keyboardControl = c.from;
        Send(kEventKeyDown, 0, c.character, c.modifiers);
        EXPECT_EQ(manager.GetDisplayRecord(0).keyboardControl, c.to) << c.from << " " << c.character << " " << c.modifiers;
    }
}

TEST_F(GUIManagerTest, QueuedEventsAreDeliveredAndUsedOnesRemoved)
{
    Add("A", [](GUIState& state) {
        if (state.currentEvent->type == kEventMouseDown && state.currentEvent->clickCount == 2)
            state.currentEvent->type = kEventUsed;
    });
    GUIEventManager& queue = GetGUIEventManager();
    for (const auto& [type, clicks] : {std::pair<int64_t, int32_t>{kEventMouseMove, 0}, {kEventMouseDown, 1}, {kEventMouseDown, 2}})
    {
        InputEvent event(0);
        event.type = type;
        event.clickCount = clicks;
        queue.QueueEvent(event);
    }
    gCalls.clear();
    manager.SendQueuedEvents();
    // The mouse move causes no call at all. Each of the two clicks gives one layout and one
    // MouseDown call.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A:8", "A:0", "A:8", "A:0"}));
    // The double click was used and removed; the move, which was not delivered, and the unused
    // single click stay in the queue in order.
    ASSERT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(queue.At(0).type, kEventMouseMove);
    EXPECT_EQ(queue.At(1).type, kEventMouseDown);
    EXPECT_EQ(queue.At(1).clickCount, 1);
}

TEST_F(GUIManagerTest, ScriptsPoppingQueuedEventsEndTheWalkEarly)
{
    Add("A", [](GUIState& state) {
        InputEvent popped(0);
        // Empties the whole queue during the first delivery, so the walk in SendQueuedEvents must
        // recheck the count and not rely on the one it started with.
        if (state.currentEvent->type == kEventMouseDown)
            while (GetGUIEventManager().PopEvent(popped)) {}
    });
    for (int i = 0; i < 3; ++i)
    {
        InputEvent event(0);
        event.type = kEventMouseDown;
        GetGUIEventManager().QueueEvent(event);
    }
    gCalls.clear();
    manager.SendQueuedEvents();
    // Three clicks were queued, but only the first reaches the behaviour.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A:8", "A:0"}));
    EXPECT_EQ(GetGUIEventManager().GetCount(), 0u);
}

TEST_F(GUIManagerTest, WithoutBehavioursTheEventKeepsItsType)
{
    EXPECT_EQ(Send(kEventMouseDown), kEventMouseDown);
    EXPECT_FALSE(manager.IsMouseOverGUI());
    EXPECT_TRUE(gCalls.empty());
}
} // namespace GUIManagerTests
