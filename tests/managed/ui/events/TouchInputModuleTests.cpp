// The older touch module: its fake touch from the left mouse button, its
// support and activation, its deprecation and what losing focus does.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/corlib/CorlibTypes.h"
#include "managed/ui/events/TouchInputModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/managed/ui/events/InputModuleTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
// Drives the touch module with a table of input values and a scripted raycaster, all on the event
// system's object. Touch support is off unless a test turns it on, so MouseFrame plays the left
// button and the module treats it as a finger. The events end up in UIEventLog and are compared as
// whole lists. No test here moves the time, so the time manager is just reset before and after.
class TouchInputModuleTest : public InputModuleTest
{
protected:
    void SetUp() override
    {
        InputModuleTest::SetUp();
        ResetTimeManagerForTests();
        ::GameObject* owner = NewObject("EventSystem");
        m_System = AddScript<UI::EventSystem>(*owner, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
        m_Input = AddTableInput(*owner);
        m_Module = AddScript<UI::TouchInputModule>(*owner, UI::kUIImage, "QuarnEngine.EventSystems", "TouchInputModule");
        m_Module->set_inputOverride(m_Input);
        m_Raycaster = AddScript<ScriptedRaycaster>(*owner, kUITestsImage, "UITests", "ScriptedRaycaster");
    }
    void TearDown() override
    {
        ResetTimeManagerForTests();
        InputModuleTest::TearDown();
    }
    // The three flags are independent, so the caller has to give a state that makes sense: a press
    // is down and held, a frame of holding is held alone, a release is up and no longer held. The
    // log is cleared first and so holds one frame's events.
    void MouseFrame(bool down, bool up, bool held)
    {
        m_Input->m_DownBits = down ? 1 : 0;
        m_Input->m_UpBits = up ? 1 : 0;
        m_Input->m_HeldBits = held ? 1 : 0;
        UIEventLog().clear();
        m_Module->Process();
    }

    UI::EventSystem* m_System = nullptr;
    TableInput* m_Input = nullptr;
    UI::TouchInputModule* m_Module = nullptr;
    ScriptedRaycaster* m_Raycaster = nullptr;
};

// The events come in a finger's order, not a mouse's: enter before down, and an exit on release
// although the pointer is still over the button.
TEST_F(TouchInputModuleTest, WithoutTouchSupportTheLeftButtonIsAFakeTouch)
{
    ::GameObject* button = NewLogged("Button", nullptr, kLogPointer);
    KavexGCWriteBarrier(&m_Raycaster->m_Target, Managed(button));
    MouseFrame(true, false, true);
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"enter Button", "down Button"}));
    MouseFrame(false, true, false);
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"up Button", "click Button 1", "exit Button"}));
}

// Support and activation are separate questions. The forced flag answers yes to both; touch
// support alone makes the module supported, but it asks to be activated just when there is a
// touch.
TEST_F(TouchInputModuleTest, SupportAndActivationFollowTouchesOrTheForcedFlag)
{
    EXPECT_FALSE(m_Module->IsModuleSupported());
    m_Module->set_forceModuleActive(true);
    EXPECT_TRUE(m_Module->IsModuleSupported());
    EXPECT_TRUE(m_Module->ShouldActivateModule());
    m_Module->set_forceModuleActive(false);
    m_Input->m_TouchSupported = true;
    EXPECT_TRUE(m_Module->IsModuleSupported());
    EXPECT_FALSE(m_Module->ShouldActivateModule());
    m_Input->m_TouchCount = 1;
    EXPECT_TRUE(m_Module->ShouldActivateModule());
}

TEST_F(TouchInputModuleTest, LosingFocusOnlyEndsTheDrag)
{
    ::GameObject* dragged = NewLogged("Dragged", nullptr, kLogPointer | kLogDrag);
    KavexGCWriteBarrier(&m_Raycaster->m_Target, Managed(dragged));
    MouseFrame(true, false, true);
    // The press was made with the mouse position as set-up left it; this jump along x is far
    // enough to begin a drag in the next frame.
    m_Input->m_MousePosition = QuarnEngine::Vector2(30.0f, 0.0f);
    MouseFrame(false, false, true);
    // Stops the test here if no drag began, since there would be nothing for the loss of focus to
    // end.
    ASSERT_EQ(UIEventLog(), (std::vector<std::string>{"begin-drag Dragged", "drag Dragged"}));

    m_System->OnApplicationFocus(false);
    // Cleared after the focus change, so the end-drag that follows must come from UpdateModule.
    // The object also logs pointer events, so an up or a click would show here.
    UIEventLog().clear();
    m_Module->UpdateModule();
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"end-drag Dragged"}));
    // The log is not cleared this time: the count stays 1 because a second update without focus
    // finds no drag to end.
    m_Module->UpdateModule();
    EXPECT_EQ(UIEventLog().size(), 1u) << "the drag is forgotten";
}

TEST_F(TouchInputModuleTest, TheClassIsDeprecatedWithItsAdvice)
{
    KavexCustomAttrInfo* info = KavexCustomAttrsFromClass(gKavexClassSlot<UI::TouchInputModule>);
    ASSERT_NE(info, nullptr);
    // Looks the attribute up by its class, so the cast relies on that same class being asked for.
    auto* obsolete = static_cast<System::ObsoleteAttribute*>(KavexCustomAttrsGet(info, gKavexClassSlot<System::ObsoleteAttribute>));
    // Freed before the next check, because a failing ASSERT leaves the test at once and would skip
    // the call.
    KavexCustomAttrsFree(info);
    ASSERT_NE(obsolete, nullptr);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(obsolete->_message),
              "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.");
}
} // namespace
} // namespace UITests
