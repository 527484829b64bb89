// The standalone module's frames: taps, clicks counted over time, drags onto
// drop targets, each row a script of frames and the events each frame sends.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/ui/events/StandaloneInputModule.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/managed/ui/events/InputModuleTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
// Not a phase but a marker: Play turns it into a touch count of 0, so the frame is driven by the
// mouse flags. The other three values are written into the touch as its phase.
constexpr int32_t kNoTouch = -1;
constexpr int32_t kBegan = 0;
constexpr int32_t kMoved = 1;
constexpr int32_t kEnded = 3;
// The time source is handed over as a plain function, which has no fixture to read from, so the
// time it returns sits in a global that the tests move forward by hand.
double gStandaloneTestNow = 0.0;

double StandaloneTestNow()
{
    return gStandaloneTestNow;
}

// One frame of input: a finger (kNoTouch for none) or, without one, the
// mouse's left button going down or up; the object under the pointer.
struct Frame
{
    // Seconds after the start of the row, not since the previous frame.
    double time;
    int32_t phase;
    // Serves as the x of both the finger and the mouse, with y at 0, so the length of a drag is
    // the difference between the x values of its frames.
    float x;
    bool mouseDown;
    bool mouseUp;
    // Looked up by name among the objects given to Play. Null, or a name not found there, leaves
    // the pointer over nothing.
    const char* over;
    // The whole log of the frame, in order. An empty list demands that the frame sent nothing.
    std::vector<std::string> events;
};

// Puts an event system, a table of input values, the module and a scripted raycaster on one
// object, under a clock that the tests set. A frame is played by moving the clock, updating the
// time manager, filling the table, choosing what the raycaster hits and calling Process; the
// handlers write what they receive to UIEventLog, which is then compared. Process is mostly called
// directly, so the event system's own Update plays a part just in the allocation test.
class StandaloneInputModuleTest : public InputModuleTest
{
protected:
    void SetUp() override
    {
        InputModuleTest::SetUp();
        gStandaloneTestNow = 10.0;
        // The test clock goes in before the manager is reset, so whatever time the manager reads
        // from here on comes from gStandaloneTestNow.
        SetTimeSinceStartupSource(&StandaloneTestNow);
        ResetTimeManagerForTests();
        ::GameObject* owner = NewObject("EventSystem");
        m_System = AddScript<UI::EventSystem>(*owner, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
        m_Input = AddTableInput(*owner);
        // Touch support stays off, so the mouse is what makes the module supported. The support
        // test below turns this off to show it.
        m_Input->m_MousePresent = true;
        m_Module = AddScript<UI::StandaloneInputModule>(*owner, UI::kUIImage, "QuarnEngine.EventSystems", "StandaloneInputModule");
        m_Module->set_inputOverride(m_Input);
        m_Raycaster = AddScript<ScriptedRaycaster>(*owner, kUITestsImage, "UITests", "ScriptedRaycaster");
    }
    void TearDown() override
    {
        // The test clock is taken out before the manager is reset, so no later test keeps reading
        // this global.
        SetTimeSinceStartupSource(nullptr);
        ResetTimeManagerForTests();
        InputModuleTest::TearDown();
    }
    // Runs the frames, checking what each one sent.
    void Play(const char* row, const std::vector<Frame>& frames, const std::vector<::GameObject*>& objects)
    {
        // Frame times count from wherever the clock stands, so Play can be called again and again
        // with time moving on.
        const double start = gStandaloneTestNow;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const Frame& frame = frames[i];
            gStandaloneTestNow = start + frame.time;
            // Has to follow the clock and come before Process: the module would otherwise judge
            // click times and repeats by the previous frame's time.
            GetTimeManager().Update();
            QuarnEngine::GameObject* over = nullptr;
            for (::GameObject* object : objects)
                if (frame.over && object->GetName() == std::string(frame.over))
                    over = Managed(object);
            // Stored even when nothing was found, so the target of the frame before does not
            // linger. The field belongs to a managed object and is written from native code, hence
            // the write barrier.
            KavexGCWriteBarrier(&m_Raycaster->m_Target, over);
            m_Input->m_TouchCount = frame.phase == kNoTouch ? 0 : 1;
            // Starts from a zeroed touch so that nothing carries over from the last frame. The
            // zero type matters: a touch of type 1 sends nothing, as the next test shows.
            m_Input->m_Touches[0] = QuarnEngine::Touch{};
            m_Input->m_Touches[0].m_Position = QuarnEngine::Vector2(frame.x, 0.0f);
            m_Input->m_Touches[0].m_Phase = frame.phase;
            m_Input->m_MousePosition = QuarnEngine::Vector2(frame.x, 0.0f);
            m_Input->m_DownBits = frame.mouseDown ? 1 : 0;
            m_Input->m_UpBits = frame.mouseUp ? 1 : 0;
            // Cleared just before Process, so the comparison covers this frame alone.
            UIEventLog().clear();
            m_Module->Process();
            EXPECT_EQ(UIEventLog(), frame.events) << row << ", frame " << i;
        }
    }

    // Frames of 1/16 s (exact in floats) holding the horizontal axis at each
    // value in turn; the times after the start at which moves were sent.
    std::vector<double> MoveTimes(const std::vector<float>& axisPerFrame)
    {
        std::vector<double> times;
        const double start = gStandaloneTestNow;
        for (size_t i = 0; i < axisPerFrame.size(); ++i)
        {
            gStandaloneTestNow = start + static_cast<double>(i) / 16.0;
            GetTimeManager().Update();
            // The last value stays in the table after the method returns, so a second call starts
            // with that direction still held unless its own first value differs.
            m_Input->m_Horizontal = axisPerFrame[i];
            UIEventLog().clear();
            m_Module->Process();
            // Any log entry counts as a move, and several in one frame give one time. The target
            // must therefore log nothing but moves.
            if (!UIEventLog().empty())
                times.push_back(static_cast<double>(i) / 16.0);
        }
        return times;
    }
    // Selects an object that logs navigation and returns its logger, so a test can change how it
    // answers. The selection comes before the clock is moved; whatever it may log is cleared by
    // MoveTimes before the first Process.
    NavigationLogger* SelectNavigationTarget()
    {
        ::GameObject* selected = NewObject("Selected");
        auto* logger = AddScript<NavigationLogger>(*selected, kUITestsImage, "UITests", "NavigationLogger");
        m_System->SetSelectedGameObject(Managed(selected));
        // Past the rate's wait after the start, so the first move is due at once.
        gStandaloneTestNow += 1.0;
        GetTimeManager().Update();
        return logger;
    }

    UI::EventSystem* m_System = nullptr;
    TableInput* m_Input = nullptr;
    UI::StandaloneInputModule* m_Module = nullptr;
    ScriptedRaycaster* m_Raycaster = nullptr;
};

// The click rows are named by the time from press to press. Presses at 0.0 and 0.25 count up to
// click 2, while presses at 0.0 and 0.35 start again at click 1, so the limit lies between the
// two. In the drag row, x going from 0 to 5 sends nothing and 12 begins the drag, so the drag
// threshold lies between those.
TEST_F(StandaloneInputModuleTest, FramesOfTapsClicksAndDragsSendTheirEventsInOrder)
{
    struct Row
    {
        const char* name;
        std::vector<Frame> frames;
    };
    // A finger enters before it presses and exits when it lifts. The mouse presses first, then
    // enters, and stays over the object after release, which is why its second click has no enter.
    // A drag begins and sends its first drag event in the same frame, to the object it started on
    // even when the pointer is already over another. On release the drop comes before end-drag,
    // and an object released over itself still gets its click, however far it was dragged.
    const std::vector<Row> rows = {
        {"a tap", {{0.0, kBegan, 1.0f, false, false, "Button", {"enter Button", "down Button"}},
                   {0.1, kEnded, 1.0f, false, false, "Button", {"up Button", "click Button 1", "exit Button"}}}},
        {"press and release in one frame", {{0.0, kEnded, 1.0f, false, false, "Button", {"enter Button", "down Button", "up Button", "click Button 1", "exit Button"}}}},
        {"clicks 0.25 s apart",
         {{0.0, kNoTouch, 1.0f, true, false, "Button", {"down Button", "enter Button"}},
          {0.05, kNoTouch, 1.0f, false, true, "Button", {"up Button", "click Button 1"}},
          {0.25, kNoTouch, 1.0f, true, false, "Button", {"down Button"}},
          {0.3, kNoTouch, 1.0f, false, true, "Button", {"up Button", "click Button 2"}}}},
        {"clicks 0.35 s apart",
         {{0.0, kNoTouch, 1.0f, true, false, "Button", {"down Button", "enter Button"}},
          {0.05, kNoTouch, 1.0f, false, true, "Button", {"up Button", "click Button 1"}},
          {0.35, kNoTouch, 1.0f, true, false, "Button", {"down Button"}},
          {0.4, kNoTouch, 1.0f, false, true, "Button", {"up Button", "click Button 1"}}}},
        {"a drag from a drag-only object onto a drop target",
         {{0.0, kBegan, 0.0f, false, false, "Dragged", {"init-drag Dragged"}},
          {0.1, kMoved, 5.0f, false, false, "Dragged", {}},
          {0.2, kMoved, 12.0f, false, false, "Target", {"begin-drag Dragged", "drag Dragged"}},
          {0.3, kMoved, 15.0f, false, false, "Target", {"drag Dragged"}},
          {0.4, kEnded, 15.0f, false, false, "Target", {"drop Target", "end-drag Dragged"}}}},
        {"a drag that ends on the pressed object",
         {{0.0, kBegan, 0.0f, false, false, "A", {"enter A", "down A", "init-drag A"}},
          {0.1, kMoved, 20.0f, false, false, "A", {"begin-drag A", "drag A"}},
          {0.2, kEnded, 20.0f, false, false, "A", {"up A", "click A 1", "end-drag A", "exit A"}}}},
    };
    // Made once and shared by the rows. The flags limit what an object handles and logs: Dragged
    // takes no pointer events, so its rows show no enter or down, and Target shows just the drop.
    const std::vector<::GameObject*> objects = {NewLogged("Button", nullptr, kLogPointer), NewLogged("A"),
                                                NewLogged("Dragged", nullptr, kLogDrag), NewLogged("Target", nullptr, kLogDrop)};
    for (const Row& row : rows)
    {
        Play(row.name, row.frames, objects);
        // Each row starts with no records, hover or selection.
        m_Module->DeactivateModule();
        // Play starts the next row at the time left here. The first row runs from 10.0 to 10.1, so
        // the second begins at 20.1, far beyond the time in which clicks are counted together.
        gStandaloneTestNow += 10.0;
    }
}

// One frame checks both claims: the touch has type 1 and sends nothing itself, yet its presence
// keeps the mouse press set in the same frame from reaching the object.
TEST_F(StandaloneInputModuleTest, TouchesSuppressMouseButtonsAndIndirectTouchesSendNothing)
{
    ::GameObject* a = NewLogged("A");
    KavexGCWriteBarrier(&m_Raycaster->m_Target, Managed(a));
    m_Input->m_TouchCount = 1;
    m_Input->m_Touches[0].m_Phase = kMoved;
    m_Input->m_Touches[0].m_Type = 1;
    m_Input->m_DownBits = 1;
    m_Module->Process();
    EXPECT_TRUE(UIEventLog().empty());
}
// With frames of 0.0625 s, the second move comes nine frames after the first, and later ones
// follow two frames apart: 0.5625, 0.6875, 0.8125, 0.9375. One frame is too short for the rate and
// two are enough.
TEST_F(StandaloneInputModuleTest, AHeldDirectionRepeatsAfterTheDelayThenAtTheRateAndAReversalWaitsOnlyForTheRate)
{
    SelectNavigationTarget();
    const std::vector<float> heldRight(16, 1.0f);
    EXPECT_EQ(MoveTimes(heldRight), (std::vector<double>{0.0, 0.5625, 0.6875, 0.8125, 0.9375}));

    // The axis is still held right from the run above. The long gap is what makes the first move
    // due at once, without a frame at zero in between.
    gStandaloneTestNow += 10.0;
    // The reversal arrives in frame 2, at 0.125 s, and is sent in that frame. Had it been treated
    // as a held direction, it would have waited until 0.5625.
    EXPECT_EQ(MoveTimes({1.0f, 1.0f, -1.0f, -1.0f}), (std::vector<double>{0.0, 0.125}));
}

// While the selected object uses up the update record, the axis is ignored. The second half
// repeats the frame without that and gets its move, so the empty result cannot come from a wrong
// set-up.
TEST_F(StandaloneInputModuleTest, AUsedUpdateSelectedRecordStopsNavigationForTheFrame)
{
    NavigationLogger* logger = SelectNavigationTarget();
    logger->m_UseUpdate = true;
    EXPECT_TRUE(MoveTimes({1.0f}).empty());
    logger->m_UseUpdate = false;
    gStandaloneTestNow += 10.0;
    EXPECT_EQ(MoveTimes({1.0f}).size(), 1u);
}

// The steps build on each other: the mouse stays absent from the first line to the last, and each
// flag is put back before the next is tried.
TEST_F(StandaloneInputModuleTest, SupportActivationAndDeactivationFollowTheInputAndTheSelection)
{
    m_Input->m_MousePresent = false;
    EXPECT_FALSE(m_Module->IsModuleSupported());
    m_Input->m_TouchSupported = true;
    EXPECT_TRUE(m_Module->IsModuleSupported());
    m_Input->m_TouchSupported = false;
    m_Module->set_forceModuleActive(true);
    EXPECT_TRUE(m_Module->IsModuleSupported());
    EXPECT_TRUE(m_Module->ShouldActivateModule()) << "forced, with no input at all";
    // With the force off, no mouse and no touches, nothing is left to activate the module. A
    // single touch is then enough.
    m_Module->set_forceModuleActive(false);
    EXPECT_FALSE(m_Module->ShouldActivateModule());
    m_Input->m_TouchCount = 1;
    EXPECT_TRUE(m_Module->ShouldActivateModule());
    m_Input->m_TouchCount = 0;

    ::GameObject* first = NewObject("First");
    m_System->set_firstSelectedGameObject(Managed(first));
    // Nothing is selected yet, so activation picks the system's first object.
    m_Module->ActivateModule();
    EXPECT_EQ(m_System->get_currentSelectedGameObject(), Managed(first));

    ::GameObject* button = NewLogged("Button", nullptr, kLogPointer);
    KavexGCWriteBarrier(&m_Raycaster->m_Target, Managed(button));
    m_Input->m_TouchCount = 1;
    m_Input->m_Touches[0].m_Phase = kBegan;
    m_Module->Process();
    // Drops what the press sent, so the check below sees what deactivation sends and nothing else.
    UIEventLog().clear();
    m_Module->DeactivateModule();
    // The finger is still down, but the object gets just an exit: no up and no click.
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"exit Button"}));
    EXPECT_EQ(m_Module->GetLastPointerEventData(0), nullptr);
    EXPECT_EQ(m_System->get_currentSelectedGameObject(), nullptr);
}

// Counts the allocations of the module's two calls made directly, then those of a whole frame of
// the event system with the same input. Equal counts mean the system adds none of its own.
TEST_F(StandaloneInputModuleTest, TheEventSystemsFrameAllocatesNothingBesideWhatItsModuleAllocates)
{
    // The table input's answers come boxed from its overrides; a forced module
    // answers the system's asks without asking the input, and those answers must come unboxed.
    m_Module->set_forceModuleActive(true);
    ::GameObject* pages = NewLogged("Pages");
    KavexGCWriteBarrier(&m_Raycaster->m_Target, Managed(pages));
    m_System->UpdateModules();
    // The difference in this thread's own count, so allocations on other threads do not disturb
    // the result.
    const auto allocations = [](const auto& step) {
        const uint64_t before = KavexGCGetThreadAllocationCount();
        step();
        return KavexGCGetThreadAllocationCount() - before;
    };
    for (bool finger : {false, true})
    {
        m_Input->m_TouchCount = finger ? 1 : 0;
        m_Input->m_Touches[0].m_Phase = kBegan;
        // The press and three further frames run before anything is counted, so one-time
        // allocations, such as a new finger's record, are already done.
        m_System->Update();
        m_Input->m_Touches[0].m_Phase = kMoved;
        for (int32_t frame = 0; frame < 3; ++frame)
            m_System->Update();
        // If the system were running no module or another one, the two counts would not be about
        // the same work.
        ASSERT_EQ(m_System->get_currentInputModule(), m_Module);
        const uint64_t module = allocations([&] {
            m_Module->UpdateModule();
            m_Module->Process();
        });
        EXPECT_EQ(allocations([&] { m_System->Update(); }), module) << (finger ? "a held finger" : "idle");
    }
}
} // namespace
} // namespace UITests
