// The standalone module's frames: taps, clicks counted over time, drags onto
// drop targets, each row a script of frames and the events each frame sends.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/ui/events/StandaloneInputModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/managed/ui/events/InputModuleTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
constexpr int32_t kNoTouch = -1;
constexpr int32_t kBegan = 0;
constexpr int32_t kMoved = 1;
constexpr int32_t kEnded = 3;
double gStandaloneTestNow = 0.0;

double StandaloneTestNow()
{
    return gStandaloneTestNow;
}

// One frame of input: a finger (kNoTouch for none) or, without one, the
// mouse's left button going down or up; the object under the pointer.
struct Frame
{
    double time;
    int32_t phase;
    float x;
    bool mouseDown;
    bool mouseUp;
    const char* over;
    std::vector<std::string> events;
};

class StandaloneInputModuleTest : public InputModuleTest
{
protected:
    void SetUp() override
    {
        InputModuleTest::SetUp();
        gStandaloneTestNow = 10.0;
        SetTimeSinceStartupSource(&StandaloneTestNow);
        ResetTimeManagerForTests();
        ::GameObject* owner = NewObject("EventSystem");
        AddScript<UI::EventSystem>(*owner, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
        m_Input = AddTableInput(*owner);
        m_Input->m_MousePresent = true;
        m_Module = AddScript<UI::StandaloneInputModule>(*owner, UI::kUIImage, "QuarnEngine.EventSystems", "StandaloneInputModule");
        m_Module->set_inputOverride(m_Input);
        m_Raycaster = AddScript<ScriptedRaycaster>(*owner, kUITestsImage, "UITests", "ScriptedRaycaster");
    }
    void TearDown() override
    {
        SetTimeSinceStartupSource(nullptr);
        ResetTimeManagerForTests();
        InputModuleTest::TearDown();
    }
    // Runs the frames, checking what each one sent.
    void Play(const char* row, const std::vector<Frame>& frames, const std::vector<::GameObject*>& objects)
    {
        const double start = gStandaloneTestNow;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const Frame& frame = frames[i];
            gStandaloneTestNow = start + frame.time;
            GetTimeManager().Update();
            QuarnEngine::GameObject* over = nullptr;
            for (::GameObject* object : objects)
                if (frame.over && object->GetName() == std::string(frame.over))
                    over = Managed(object);
            KavexGCWriteBarrier(&m_Raycaster->m_Target, over);
            m_Input->m_TouchCount = frame.phase == kNoTouch ? 0 : 1;
            m_Input->m_Touches[0] = QuarnEngine::Touch{};
            m_Input->m_Touches[0].m_Position = QuarnEngine::Vector2(frame.x, 0.0f);
            m_Input->m_Touches[0].m_Phase = frame.phase;
            m_Input->m_MousePosition = QuarnEngine::Vector2(frame.x, 0.0f);
            m_Input->m_DownBits = frame.mouseDown ? 1 : 0;
            m_Input->m_UpBits = frame.mouseUp ? 1 : 0;
            UIEventLog().clear();
            m_Module->Process();
            EXPECT_EQ(UIEventLog(), frame.events) << row << ", frame " << i;
        }
    }

    TableInput* m_Input = nullptr;
    UI::StandaloneInputModule* m_Module = nullptr;
    ScriptedRaycaster* m_Raycaster = nullptr;
};

TEST_F(StandaloneInputModuleTest, FramesOfTapsClicksAndDragsSendTheirEventsInOrder)
{
    struct Row
    {
        const char* name;
        std::vector<Frame> frames;
    };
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
    const std::vector<::GameObject*> objects = {NewLogged("Button", nullptr, kLogPointer), NewLogged("A"),
                                                NewLogged("Dragged", nullptr, kLogDrag), NewLogged("Target", nullptr, kLogDrop)};
    for (const Row& row : rows)
    {
        Play(row.name, row.frames, objects);
        // Each row starts with no records, hover or selection.
        m_Module->DeactivateModule();
        gStandaloneTestNow += 10.0;
    }
}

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
} // namespace
} // namespace UITests
