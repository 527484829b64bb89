// QuarnEngine.Input through the managed class: keys, mouse buttons, axes,
// the published touches and the fixed answers of the platform.
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
// Checks the managed Input class against a native InputManager that each test fills directly.
// SetUp puts a fresh manager into the manager slot, and the tests then change its keys, axes or
// touches and read the result back by calling managed methods by name. Errors are compared by the
// managed exception's class and message, so bad arguments are part of the expected answers.
// Touches travel further: they enter through the shell's touch view and reach managed code only
// after being published. Touch input is reset before and after each test because its state lives
// outside the fixture.
class InputApiTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        ResetTouchInputForTests(true);
    }
    void TearDown() override
    {
        ResetTouchInputForTests(true);
        // The slot is emptied before the base teardown, so nothing run from there can reach this
        // test's manager through it.
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ExportTest::TearDown();
    }

    static KavexClass* InputClass()
    {
        return KavexClassFromName(KavexFindImage(QuarnEngine::kInputLegacyModuleImage), "QuarnEngine", "Input");
    }
    // Input's methods are called without an instance. A value type goes in as the address of its
    // value, a string as the object itself. A missing name is recorded as a test failure and
    // yields an empty result instead of a call through null.
    static ManagedCallResult CallInput(const char* name, std::initializer_list<void*> arguments = {})
    {
        KavexMethod* method = FindKavexMethod(InputClass(), name);
        EXPECT_NE(method, nullptr) << name;
        return method ? CallManaged(method, nullptr, arguments) : ManagedCallResult{};
    }
    // The address is that of the by-value parameter, which stays alive until the call returns.
    static ManagedCallResult CallWithInt(const char* name, int32_t value) { return CallInput(name, {&value}); }

    InputManager* m_Input = nullptr;
};

TEST_F(InputApiTest, KeysAndMouseButtonsCheckTheirCodes)
{
    m_Input->SetKeyState(KeyCodeFromName("a"), true);
    // Mouse buttons share the key table: button 6 is the key at kMouseButtonKeyBase + 6, which is
    // 329, so the base is 323.
    m_Input->SetKeyState(kMouseButtonKeyBase + 6, true);
    EXPECT_TRUE(Unboxed<bool>(CallWithInt("GetKey", 97)));
    EXPECT_TRUE(Unboxed<bool>(CallWithInt("GetKeyDown", 97)));
    EXPECT_FALSE(Unboxed<bool>(CallWithInt("GetKey", 98)));
    // Key 0 counts as a valid code that is simply not held: the answer is false and nothing is
    // raised, unlike the two codes below.
    const ManagedCallResult none = CallWithInt("GetKey", 0);
    EXPECT_EQ(none.exception, "");
    EXPECT_FALSE(Unboxed<bool>(none));
    for (int32_t key : {670, -1})
    {
        const ManagedCallResult bad = CallWithInt("GetKeyDown", key);
        EXPECT_EQ(bad.exception, "ArgumentException") << key;
        EXPECT_EQ(bad.message, "Invalid KeyCode enum.") << key;
    }
    EXPECT_TRUE(Unboxed<bool>(CallWithInt("GetMouseButton", 6))) << "key 329";
    EXPECT_TRUE(Unboxed<bool>(CallWithInt("GetMouseButtonDown", 6)));
    EXPECT_FALSE(Unboxed<bool>(CallWithInt("GetMouseButtonUp", 6)));
    // Buttons 0 to 6 are the accepted range, so -1 and 7 are its nearest neighbours outside. All
    // three calls must refuse them with the same message.
    for (int32_t button : {-1, 7})
        for (const char* call : {"GetMouseButton", "GetMouseButtonDown", "GetMouseButtonUp"})
        {
            const ManagedCallResult bad = CallWithInt(call, button);
            EXPECT_EQ(bad.message, "Invalid mouse button index.") << call << " " << button;
        }

    m_Input->SetKeyState(KeyCodeFromName("left ctrl"), true);
    // The key alone does not answer for a named axis here; the axes are updated once after the key
    // change and before Fire1 is read.
    m_Input->UpdateAxes(0.5f);
    KavexString* fire = KavexStringNew("Fire1");
    EXPECT_TRUE(Unboxed<bool>(CallInput("GetButtonDown", {fire})));
    EXPECT_EQ(Unboxed<float>(CallInput("GetAxisRaw", {fire})), 1.0f);
    // A name that matches no axis reads as 0 without an exception.
    KavexString* unknown = KavexStringNew("Nothing");
    const ManagedCallResult quiet = CallInput("GetAxisRaw", {unknown});
    EXPECT_EQ(quiet.exception, "");
    EXPECT_EQ(Unboxed<float>(quiet), 0.0f);
}

TEST_F(InputApiTest, TouchesAreCopiedWholeAndBadIndexesRaise)
{
    CreateScreenManager();
    GetScreenManager().SetResolution(200, 400);
    ShellView view;
    // The view is 100 by 200 points on a screen of 200 by 400 pixels, so positions are doubled on
    // the way in.
    view.SetBounds(100.0, 200.0);
    ShellSetTouchView(&view);
    ShellTouch* touch = ShellTouch::Create(&view, {25.0, 50.0}, 1.0, 2);
    {
        ShellTouchSet touches;
        touches.Add(touch);
        // The same set serves as both arguments, since its one touch is the changed touch as well
        // as the whole set.
        HandleTouches(touches, touches);
    }
    PublishTouches();
    EXPECT_EQ(Unboxed<int32_t>(CallInput("get_touchCount")), 1);
    const QuarnEngine::Touch copy = Unboxed<QuarnEngine::Touch>(CallWithInt("GetTouch", 0));
    EXPECT_EQ(copy.m_FingerId, 0);
    EXPECT_EQ(copy.m_Position.x, 50.0f);
    // The view counts y from the top and the screen from the bottom: 50 points become 100 pixels,
    // and 400 - 100 gives 300. The raw x below keeps the 25 of the view.
    EXPECT_EQ(copy.m_Position.y, 300.0f);
    EXPECT_EQ(copy.m_RawPosition.x, 25.0f);
    EXPECT_EQ(copy.m_TapCount, 2);
    EXPECT_EQ(copy.m_Phase, 0);
    EXPECT_EQ(copy.m_Pressure, 1.0f);
    // With one touch published, 1 is the first index past the end.
    for (int32_t index : {1, -1})
    {
        const ManagedCallResult bad = CallWithInt("GetTouch", index);
        EXPECT_EQ(bad.exception, "ArgumentException") << index;
        EXPECT_EQ(bad.message, "Index out of bounds.") << index;
    }

    // The touch also drives an emulated mouse: the pointer takes its scaled position and button 0
    // goes down, although the platform reports no mouse present.
    const QuarnEngine::Vector3 mouse = Unboxed<QuarnEngine::Vector3>(CallInput("get_mousePosition"));
    EXPECT_EQ(mouse.x, 50.0f);
    EXPECT_EQ(mouse.y, 300.0f);
    EXPECT_EQ(mouse.z, 0.0f);
    EXPECT_TRUE(Unboxed<bool>(CallWithInt("GetMouseButtonDown", 0)));
    EXPECT_FALSE(Unboxed<bool>(CallInput("get_mousePresent")));
    EXPECT_TRUE(Unboxed<bool>(CallInput("get_touchSupported")));
    // Balances the Create above. The view is a local, so it has to be unregistered before the test
    // returns.
    touch->Release();
    ResetTouchInputForTests(true);
    ShellSetTouchView(nullptr);
    DestroyScreenManager();
}

TEST_F(InputApiTest, CompositionStateRoundTrips)
{
    int32_t mode = 2;
    EXPECT_EQ(CallInput("set_imeCompositionMode", {&mode}).exception, "");
    EXPECT_EQ(Unboxed<int32_t>(CallInput("get_imeCompositionMode")), 2);
    QuarnEngine::Vector2 cursor(3.0f, 4.0f);
    EXPECT_EQ(CallInput("set_compositionCursorPos", {&cursor}).exception, "");
    EXPECT_EQ(Unboxed<QuarnEngine::Vector2>(CallInput("get_compositionCursorPos")).y, 4.0f);
    // The composition text and the scroll delta are set on the native manager, so for these two
    // only the managed getters are exercised.
    m_Input->SetCompositionString("kana");
    EXPECT_EQ(TextOfManaged(CallInput("get_compositionString")), "kana");
    m_Input->SetScrollDelta(Vector2f(0.0f, -2.0f));
    EXPECT_EQ(Unboxed<QuarnEngine::Vector2>(CallInput("get_mouseScrollDelta")).y, -2.0f);
}
} // namespace ExportTests

namespace ExportTests
{
// With no camera made, the dispatch must get through a pressed and a released frame without
// raising. The moved flag set beforehand holds for the first of them only, so the second also runs
// the path without it.
TEST_F(InputApiTest, MouseEventsRunWithoutCamerasAndSendNothing)
{
    KavexClass* sendMouseEvents =
        KavexClassFromName(KavexFindImage(QuarnEngine::kInputLegacyModuleImage), "QuarnEngine", "SendMouseEvents");
    ASSERT_NE(sendMouseEvents, nullptr);
    int32_t skipRenderTextureCameras = 1;
    m_Input->SetKeyState(kMouseButtonKeyBase, true);
    EXPECT_EQ(CallManaged(FindKavexMethod(sendMouseEvents, "SetMouseMoved"), nullptr).exception, "");
    for (bool held : {true, false})
    {
        m_Input->SetKeyState(kMouseButtonKeyBase, held);
        KavexMethod* send = FindKavexMethod(sendMouseEvents, "DoSendMouseEvents");
        EXPECT_EQ(CallManaged(send, nullptr, {&skipRenderTextureCameras}).exception, "") << held;
        // Ending the frame makes the release in the second pass a change against the frame before.
        m_Input->EndFrame();
    }
}
} // namespace ExportTests
