// SDL's game controllers as the kit's, driven through an SDL virtual
// controller: the profile and connection, stick y turned upward, the buttons
// and the pause button, and removal.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <vector>
#include "Platform/Sensors/SDLGameControllers.h"
#include "Platform/Sensors/ShellGameController.h"

namespace
{
// Feeds a virtual SDL joystick with raw axis and button values and checks what the kit's
// controller reports after the events pass through the SDL layer. The fixture starts SDL and
// empties the kit's global controller list, and a test then attaches a virtual device. Values set
// on that device reach the controller only when the events are drained, so every change is
// followed by a drain before the checks. Teardown closes the layer's controllers first, then
// detaches the device and quits SDL.
class SDLGameControllersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellDisconnectAllGameControllers();
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        DrainEvents();
    }
    void TearDown() override
    {
        ShellCloseSDLControllers();
        // A negative index means there is nothing to detach, either because no device was attached
        // or because the test has already removed it.
        if (m_Device >= 0)
            SDL_JoystickDetachVirtual(m_Device);
        SDL_Quit();
        ShellDisconnectAllGameControllers();
    }
    // A virtual game controller with every axis and button, or with `axes` axes.
    void AttachVirtual(int axes)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        // SDL checks the version field when attaching, so it has to be set after the structure is
        // zeroed.
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual Pad";
        m_Device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(m_Device, 0) << SDL_GetError();
        // The drain lets the layer see the new device and open it. The lookup by instance ID below
        // finds only joysticks that are already open, so it has to come after this.
        DrainEvents();
        ASSERT_EQ(ShellGameControllerCount(), 1u);
        m_Joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(m_Device));
        ASSERT_NE(m_Joystick, nullptr);
    }
    // Every pending event through the layer.
    static void DrainEvents()
    {
        // Turns the values set on the virtual device into queued events, which the loop then hands
        // over until the queue is empty.
        SDL_JoystickUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            ShellHandleSDLControllerEvent(event);
    }

    int m_Device = -1;
    SDL_Joystick* m_Joystick = nullptr;
};

// Global because the pause handler captures nothing; the test clears it before use.
std::vector<ShellGameController*> gSDLPaused;

TEST_F(SDLGameControllersTest, AFullControllerIsExtendedWiredAndItsStickYGrowsUpward)
{
    AttachVirtual(SDL_CONTROLLER_AXIS_MAX);
    ShellGameController& controller = *ShellGameControllerAt(0);
    EXPECT_TRUE(controller.HasExtendedGamepad());
    EXPECT_TRUE(controller.IsAttachedToDevice());
    EXPECT_STREQ(controller.GetVendorName(), "Virtual Pad");

    // The lowest 16-bit value has no positive counterpart in 16 bits, yet turned upward it must
    // come out as exactly 1.
    SDL_JoystickSetVirtualAxis(m_Joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(m_Joystick, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    SDL_JoystickSetVirtualAxis(m_Joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualButton(m_Joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(m_Joystick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    DrainEvents();
    const ShellGamepad& pad = controller.GetGamepad();
    EXPECT_EQ(pad.leftThumbstick.y, 1.0f) << "SDL's up is negative";
    // The tolerance accepts a division by 32767 as well as by 32768, since 16384 / 32767 is about
    // 0.500015.
    EXPECT_NEAR(pad.rightThumbstick.x, 0.5f, 1e-4f);
    EXPECT_TRUE(pad.leftTrigger.pressed);
    EXPECT_EQ(pad.leftTrigger.value, 1.0f);
    EXPECT_TRUE(pad.buttonA.pressed);
    EXPECT_EQ(pad.dpad.y, -1.0f);

    gSDLPaused.clear();
    controller.SetPauseHandler([](ShellGameController* paused) { gSDLPaused.push_back(paused); });
    SDL_JoystickSetVirtualButton(m_Joystick, SDL_CONTROLLER_BUTTON_START, 1);
    DrainEvents();
    EXPECT_EQ(gSDLPaused.size(), 1u) << "Start is pause";

    SDL_JoystickDetachVirtual(m_Device);
    // Keeps teardown from detaching the same index again.
    m_Device = -1;
    DrainEvents();
    EXPECT_EQ(ShellGameControllerCount(), 0u);
}

TEST_F(SDLGameControllersTest, AControllerWithoutTriggersIsStandard)
{
    // The axes up to the right stick's y number four. The two triggers come after them in SDL's
    // order, so this device has none.
    AttachVirtual(SDL_CONTROLLER_AXIS_RIGHTY + 1);
    EXPECT_FALSE(ShellGameControllerAt(0)->HasExtendedGamepad());
}
} // namespace
