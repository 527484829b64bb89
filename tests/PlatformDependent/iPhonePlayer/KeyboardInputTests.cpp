// Keys from the shell into the legacy input: the key table, the typed text
// and the GUI queue's key events with their characters.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace KeyboardInputTests
{
class KeyboardInputTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        GetGUIEventManager().Clear();
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ObjectModelTest::TearDown();
    }
    InputManager* m_Input = nullptr;
};

TEST_F(KeyboardInputTest, AKeyDownAndUpInOneFrameIsSeenThatFrame)
{
    const struct
    {
        const char* name;
        const char* typed;
        uint16_t character;
    } cases[] = {{"a", "a", 97}, {"up", "", 0}, {"return", "\r", 13}, {"left shift", "", 0}, {"[5]", "", 0}};
    for (const auto& c : cases)
    {
        const int32_t code = KeyCodeFromName(c.name);
        ProcessKeyEvent(code, true);
        ProcessKeyEvent(code, false);
        EXPECT_TRUE(m_Input->GetKeyDown(code)) << c.name;
        EXPECT_TRUE(m_Input->GetKeyUp(code)) << c.name;
        EXPECT_STREQ(m_Input->GetInputString().c_str(), c.typed) << c.name;
        ASSERT_EQ(GetGUIEventManager().GetCount(), 2u) << c.name;
        const InputEvent& down = GetGUIEventManager().At(0);
        const InputEvent& up = GetGUIEventManager().At(1);
        EXPECT_EQ(down.type, InputEvent::kKeyDown);
        EXPECT_EQ(up.type, InputEvent::kKeyUp);
        EXPECT_EQ(down.keyCode, code);
        EXPECT_EQ(down.character, c.character) << c.name;
        EXPECT_EQ(up.character, c.character) << c.name;
        EXPECT_EQ(down.displayIndex, 0);
        GetGUIEventManager().Clear();
        m_Input->EndFrame();
    }
    ProcessKeyEvent(KeyCodeFromName("a"), true);
    m_Input->EndFrame();
    EXPECT_TRUE(m_Input->GetKey(KeyCodeFromName("a"))) << "held until its up";
    EXPECT_FALSE(m_Input->GetKeyDown(KeyCodeFromName("a")));
}
TEST_F(KeyboardInputTest, ShellKeysSkipTheLegacyInputWhenItIsOff)
{
    const int32_t code = KeyCodeFromName("z");
    EngineSetKeyState(code, true);
    EXPECT_TRUE(m_Input->GetKey(code)) << "without player settings the legacy input is on";
    EngineSetKeyState(code, false);

    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    settings->m_DisableOldInputManagerSupport = true;
    m_Input->EndFrame();
    GetGUIEventManager().Clear();
    EngineSetKeyState(code, true);
    EXPECT_FALSE(m_Input->GetKey(code));
    EXPECT_EQ(GetGUIEventManager().GetCount(), 0u);
    settings->m_DisableOldInputManagerSupport = false;
    EngineSetKeyState(code, true);
    EXPECT_TRUE(m_Input->GetKeyDown(code));
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
}

TEST_F(KeyboardInputTest, AJoystickButtonQueuesAnEventForEachPressAndForTheReleaseOfAHeldButtonOnly)
{
    const int32_t code = KeyCodeFromName("joystick button 3");
    EngineSetJoystickButton(code, false);
    EXPECT_EQ(GetGUIEventManager().GetCount(), 0u) << "released while up";
    EngineSetJoystickButton(code, true);
    EngineSetJoystickButton(code, true);
    EngineSetJoystickButton(code, false);
    EngineSetJoystickButton(code, false);
    ASSERT_EQ(GetGUIEventManager().GetCount(), 3u);
    EXPECT_EQ(GetGUIEventManager().At(0).type, InputEvent::kKeyDown);
    EXPECT_EQ(GetGUIEventManager().At(1).type, InputEvent::kKeyDown) << "a held button is reported at every poll";
    EXPECT_EQ(GetGUIEventManager().At(2).type, InputEvent::kKeyUp);
    EXPECT_TRUE(m_Input->GetKeyUp(code));
    EXPECT_FALSE(m_Input->GetKey(code));
}
// An XR device holds the any-joystick button while the controllers, polled
// every frame, report it released: they never held it, so no key-up is queued.
TEST_F(KeyboardInputTest, AButtonHeldOnlyByAnXRDeviceQueuesNoKeyUpFromTheControllersPolls)
{
    const int32_t code = KeyCodeFromName("joystick button 3");
    m_Input->SetAnyJoystickButton(InputManager::kAnyJoystickFromXRDevices, 3, true);
    for (int frame = 0; frame < 3; ++frame)
        EngineSetJoystickButton(code, false);
    EXPECT_EQ(GetGUIEventManager().GetCount(), 0u);
    EXPECT_TRUE(m_Input->GetKey(code));
    // A controller's own press and release still reach the GUI, the XR device's hold stays.
    EngineSetJoystickButton(code, true);
    EngineSetJoystickButton(code, false);
    ASSERT_EQ(GetGUIEventManager().GetCount(), 2u);
    EXPECT_EQ(GetGUIEventManager().At(1).type, InputEvent::kKeyUp);
    EXPECT_TRUE(m_Input->GetKey(code));
}
} // namespace KeyboardInputTests
