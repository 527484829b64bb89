#pragma once
// An input manager and a screen manager in place, the legacy touch input on
// and clean, as the engine has them once input has started.
#include <gtest/gtest.h>
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "tests/Support/ObjectModelTestSupport.h"

class LegacyInputTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        CreateScreenManager();
        ResetTouchInputForTests(true);
    }
    void TearDown() override
    {
        ResetTouchInputForTests(true);
        DestroyScreenManager();
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ObjectModelTest::TearDown();
    }

    InputManager* m_Input = nullptr;
};
