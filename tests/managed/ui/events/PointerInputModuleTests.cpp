// Pointer records from touches and the mouse, their raycasts, hover and drag.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "tests/managed/ui/events/InputModuleTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
constexpr int32_t kPhaseBegan = 0;
constexpr int32_t kPhaseMoved = 1;
constexpr int32_t kPhaseCanceled = 4;

// A module with its event system, and a hit object under every pointer.
class PointerInputModuleTest : public InputModuleTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the objects and scripts below are made with its
        // helpers.
        InputModuleTest::SetUp();
        ::GameObject* owner = NewObject("EventSystem");
        m_System = AddScript<UI::EventSystem>(*owner, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
        m_Input = AddTableInput(*owner);
        m_Module = AddModule(*owner);
        // From here on the module reads the mouse and touches from m_Input, so a test sets a frame
        // by writing the table's fields before calling the module.
        m_Module->set_inputOverride(m_Input);
        m_Hit = NewLogged("Hit");
        // The raycaster sits on the hit object itself, so raycasts in these tests find
        // Managed(m_Hit) wherever the pointer is.
        AddScript<FixedHitRaycaster>(*m_Hit, kUITestsImage, "UITests", "FixedHitRaycaster");
    }
    static QuarnEngine::Touch Finger(int32_t id, float x, float y, int32_t phase)
    {
        QuarnEngine::Touch touch{};
        touch.m_FingerId = id;
        touch.m_Position = QuarnEngine::Vector2(x, y);
        touch.m_Phase = phase;
        return touch;
    }
    // Runs one frame of a touch. The module keeps one record per finger id, so the record returned
    // for the first frame can be read again after later frames of the same finger.
    UI::PointerEventData* TouchFrame(const QuarnEngine::Touch& touch, bool& pressed, bool& released)
    {
        return m_Module->GetTouchPointerEventData(touch, KavexOut<bool>{&pressed}, KavexOut<bool>{&released});
    }

    UI::EventSystem* m_System = nullptr;
    TableInput* m_Input = nullptr;
    TestPointerModule* m_Module = nullptr;
    ::GameObject* m_Hit = nullptr;
};

TEST_F(PointerInputModuleTest, PointerDataIsMadeOnlyWhenAskedAndOnlyOnce)
{
    // The pointer starts as a non-null dummy to show that a lookup that finds nothing sets it to
    // null rather than leaving it alone.
    UI::PointerEventData* data = reinterpret_cast<UI::PointerEventData*>(1);
    EXPECT_FALSE(m_Module->GetPointerData(4, KavexOut<UI::PointerEventData*>{&data}, false));
    EXPECT_EQ(data, nullptr);
    EXPECT_TRUE(m_Module->GetPointerData(4, KavexOut<UI::PointerEventData*>{&data}, true));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->get_pointerId(), 4);
    UI::PointerEventData* again = nullptr;
    // The return value tells whether a record was made, not whether one was found: it is false
    // here although the existing record is handed out.
    EXPECT_FALSE(m_Module->GetPointerData(4, KavexOut<UI::PointerEventData*>{&again}, true));
    EXPECT_EQ(again, data);
    m_Module->RemovePointerData(data);
    EXPECT_EQ(m_Module->GetLastPointerEventData(4), nullptr);
}

TEST_F(PointerInputModuleTest, ANewTouchHasNoDeltaAndACancelledOneHitsNothingAndIsReleased)
{
    // Both flags start as the opposite of what is expected, so the call has to write each of them.
    bool pressed = false;
    bool released = true;
    UI::PointerEventData* data = TouchFrame(Finger(2, 30.0f, 40.0f, kPhaseMoved), pressed, released);
    EXPECT_TRUE(pressed) << "first seen: pressed, whatever the phase";
    EXPECT_FALSE(released);
    EXPECT_EQ(data->get_delta().x, 0.0f);
    EXPECT_EQ(data->get_position().x, 30.0f);
    EXPECT_EQ(data->pointerCurrentRaycast.m_GameObject, Managed(m_Hit));
    EXPECT_EQ(m_Module->m_RaycastResultCache->m_Size, 0) << "the cache is left empty";

    TouchFrame(Finger(2, 35.0f, 38.0f, kPhaseMoved), pressed, released);
    EXPECT_FALSE(pressed);
    // The delta is the step from the last frame's position: 35 - 30 = 5 and 38 - 40 = -2.
    EXPECT_EQ(data->get_delta().x, 5.0f);
    EXPECT_EQ(data->get_delta().y, -2.0f);

    TouchFrame(Finger(2, 35.0f, 38.0f, kPhaseCanceled), pressed, released);
    EXPECT_TRUE(released);
    EXPECT_EQ(data->pointerCurrentRaycast.m_GameObject, nullptr);
    EXPECT_EQ(data->pointerCurrentRaycast.module, nullptr);

    // The record of finger 2 is still there after the release, so this press comes from the phase
    // and not from being first seen. The finger has moved from x = 35 to 50, yet the delta is 0
    // and not 15.
    TouchFrame(Finger(2, 50.0f, 50.0f, kPhaseBegan), pressed, released);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(data->get_delta().x, 0.0f) << "a press has no delta";
}

TEST_F(PointerInputModuleTest, RightAndMiddleRecordsCopyOnlyTheSharedFieldsAndButtonStatesFollowTheInput)
{
    m_Input->m_MousePosition = QuarnEngine::Vector2(12.0f, 7.0f);
    UI::MouseState* state = m_Module->GetMousePointerEventData();
    UI::PointerEventData* right = m_Module->GetLastPointerEventData(UI::PointerInputModule::kMouseRightId);
    ASSERT_NE(right, nullptr);
    // The click count and the used flag are set as marks on the right button's record, to see
    // whether the next frame's copy from the left record overwrites them.
    right->clickCount = 3;
    right->Use();

    m_Input->m_MousePosition = QuarnEngine::Vector2(20.0f, 7.0f);
    // Button 1 goes down and up within the frame, button 2 only goes up and button 0 does nothing,
    // which gives the three different states checked below.
    m_Input->m_DownBits = 1 << 1;
    m_Input->m_UpBits = (1 << 1) | (1 << 2);
    m_Module->GetMousePointerEventData();
    UI::PointerEventData* left = m_Module->GetLastPointerEventData(UI::PointerInputModule::kMouseLeftId);
    EXPECT_EQ(left->get_delta().x, 8.0f);
    EXPECT_EQ(right->get_position().x, 20.0f);
    EXPECT_EQ(right->get_delta().x, 8.0f);
    EXPECT_EQ(right->pointerCurrentRaycast.m_GameObject, Managed(m_Hit));
    EXPECT_EQ(right->button, UI::kInputButtonRight);
    EXPECT_EQ(right->clickCount, 3) << "press fields are the record's own";
    EXPECT_TRUE(right->get_used()) << "the copies are not reset";

    // state comes from the first call, yet it shows the second frame's buttons: the module refills
    // the same MouseState on each call.
    EXPECT_EQ(state->GetButtonState(UI::kInputButtonLeft)->m_EventData->buttonState, UI::kFrameNotChanged);
    EXPECT_EQ(state->GetButtonState(UI::kInputButtonRight)->m_EventData->buttonState, UI::kFramePressedAndReleased);
    EXPECT_EQ(state->GetButtonState(UI::kInputButtonMiddle)->m_EventData->buttonState, UI::kFrameReleased);
    EXPECT_TRUE(state->AnyPressesThisFrame());
    EXPECT_EQ(state->GetButtonState(UI::kInputButtonMiddle)->m_EventData->buttonData->button, UI::kInputButtonMiddle);
}

TEST_F(PointerInputModuleTest, ALockedCursorPutsTheMouseAtMinusOneHoversNothingAndStartsNoDrag)
{
    // Notes whether a screen manager was there before, so that only one made by this test is
    // destroyed at its end.
    const bool ownsScreen = GetScreenManagerPtr() == nullptr;
    CreateScreenManager();
    GetScreenManager().SetCursorLockState(1);
    m_Input->m_MousePosition = QuarnEngine::Vector2(50.0f, 60.0f);
    m_Module->GetMousePointerEventData();
    // The mouse moves by 30 between the two frames; under the lock both are placed at (-1, -1), so
    // the delta stays 0.
    m_Input->m_MousePosition = QuarnEngine::Vector2(80.0f, 60.0f);
    m_Module->GetMousePointerEventData();
    UI::PointerEventData* left = m_Module->GetLastPointerEventData(UI::PointerInputModule::kMouseLeftId);
    EXPECT_EQ(left->get_position().x, -1.0f);
    EXPECT_EQ(left->get_position().y, -1.0f);
    EXPECT_EQ(left->get_delta().x, 0.0f);
    m_Module->ProcessMove(left);
    EXPECT_EQ(left->pointerEnter, nullptr);

    // Everything else a drag needs is set by hand, a movement, a drag target and no threshold, so
    // only the locked cursor can hold it back.
    left->set_delta(QuarnEngine::Vector2(30.0f, 0.0f));
    KavexGCWriteBarrier(&left->pointerDrag, Managed(m_Hit));
    left->useDragThreshold = false;
    m_Module->ProcessDrag(left);
    EXPECT_FALSE(left->dragging);
    EXPECT_TRUE(UIEventLog().empty());
    // The lock is undone because a screen manager that was there before outlives this test.
    GetScreenManager().SetCursorLockState(0);
    if (ownsScreen)
        DestroyScreenManager();
}

TEST_F(PointerInputModuleTest, ADragStartsInTheFrameThatReachesTheThresholdFromThePressPosition)
{
    struct Case
    {
        bool useThreshold;
        // The pointer's x in each frame, counted from the press position at 0; y stays 0.
        std::vector<float> frameX;
        std::vector<std::string> expected;
    };
    // At 9 nothing has started and at 10 the drag begins, with its first drag event in the same
    // frame; 11 only adds another. No step is longer than 3 before the start, so it is the
    // distance from the press that counts, not one frame's delta.
    const Case cases[] = {
        {true, {3.0f, 6.0f, 9.0f}, {}},
        {true, {3.0f, 6.0f, 9.0f, 10.0f, 11.0f}, {"begin-drag Hit", "drag Hit", "drag Hit"}},
        {false, {1.0f}, {"begin-drag Hit", "drag Hit"}},
    };
    for (const Case& c : cases)
    {
        UIEventLog().clear();
        UI::PointerEventData* pointer = NewPointer();
        // NewPointer builds the record without an event system, so it is stored here, through the
        // write barrier as for the other managed references.
        KavexGCWriteBarrier(&pointer->m_EventSystem, m_System);
        KavexGCWriteBarrier(&pointer->pointerDrag, Managed(m_Hit));
        // The pressed object is also the drag target, so starting the drag releases nothing and no
        // "up" shows in the log.
        pointer->set_pointerPress(Managed(m_Hit));
        pointer->useDragThreshold = c.useThreshold;
        float x = 0.0f;
        for (float next : c.frameX)
        {
            pointer->set_delta(QuarnEngine::Vector2(next - x, 0.0f));
            pointer->set_position(QuarnEngine::Vector2(next, 0.0f));
            x = next;
            m_Module->ProcessDrag(pointer);
        }
        EXPECT_EQ(UIEventLog(), c.expected) << "threshold " << c.useThreshold << ", frames " << c.frameX.size();
    }
}

TEST_F(PointerInputModuleTest, DraggingAnotherObjectThanThePressedOneReleasesThePressWithoutAClick)
{
    ::GameObject* pressed = NewLogged("Pressed");
    UI::PointerEventData* pointer = NewPointer();
    KavexGCWriteBarrier(&pointer->m_EventSystem, m_System);
    KavexGCWriteBarrier(&pointer->pointerDrag, Managed(m_Hit));
    pointer->set_pointerPress(Managed(pressed));
    KavexGCWriteBarrier(&pointer->rawPointerPress, Managed(pressed));
    pointer->eligibleForClick = true;
    pointer->useDragThreshold = false;
    pointer->set_delta(QuarnEngine::Vector2(1.0f, 0.0f));
    m_Module->ProcessDrag(pointer);
    // The release falls between the begin and the first drag event, and goes to the pressed
    // object, not to the dragged one.
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"begin-drag Hit", "up Pressed", "drag Hit"}));
    EXPECT_FALSE(pointer->eligibleForClick);
    EXPECT_EQ(pointer->get_pointerPress(), nullptr);
    EXPECT_EQ(pointer->rawPointerPress, nullptr);
    // Clearing the press leaves the released object behind as lastPress.
    EXPECT_EQ(pointer->lastPress, Managed(pressed));
}

TEST_F(PointerInputModuleTest, ClearingTheSelectionExitsHoveredObjectsAndDropsEveryRecord)
{
    bool pressed = false;
    bool released = false;
    UI::PointerEventData* data = TouchFrame(Finger(0, 1.0f, 1.0f, kPhaseBegan), pressed, released);
    m_Module->ProcessMove(data);
    EXPECT_TRUE(m_Module->IsPointerOverGameObject(0));
    // No record was made for pointer 1, and asking about it answers false.
    EXPECT_FALSE(m_Module->IsPointerOverGameObject(1));
    m_System->SetSelectedGameObject(Managed(m_Hit));
    // ProcessMove has logged the enter of the hit object; the log is emptied so that only what
    // ClearSelection sends is compared.
    UIEventLog().clear();
    m_Module->ClearSelection();
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"exit Hit"}));
    EXPECT_EQ(m_Module->GetLastPointerEventData(0), nullptr);
    EXPECT_EQ(m_System->get_currentSelectedGameObject(), nullptr);
}
} // namespace
} // namespace UITests
