// XR input devices as legacy joysticks: the usage tables, the rows after the
// game controllers, axis and button values, the combined trigger axis and the
// "any joystick" buttons over several devices.
#include <gtest/gtest.h>
#include <cstdio>
#include <vector>
#include "Modules/XR/Subsystems/Input/XRInputManager.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/InputDevices.h"
#include "Runtime/Input/InputManager.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// One game controller is connected: XR joysticks start at row 2.
int OneController()
{
    return 1;
}
// The index counts from 0 and the printed number from 1, so index 0 gives "joystick 1". snprintf
// cuts a longer name to the buffer size and still ends it with a null.
void ControllerName(int index, char* buffer, uint64_t size)
{
    std::snprintf(buffer, size, "[extended,wired] joystick %d by test", index + 1);
}
// The name table is handed the address of this constant, which lives as long as the program.
// TearDown still resets the source, so other suites don't see the made-up controller.
constexpr GameControllerSource kOneController{&OneController, &ControllerName};

struct Feature
{
    uint32_t type;
    const char* usage;
};

// Feeds devices straight into the manager's listener methods, with no subsystem in between, and
// reads the outcome back from the InputManager. Each test picks the ids, the connection order and
// the moment of every update itself.
class XRInputManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        XRInputDeviceRegistry::Destroy();
        GetJoystickNameTable().Clear();
        GetJoystickNameTable().SetControllerSource(&kOneController);
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        m_WasPlaying = IsWorldPlaying();
        // Playing is the default for these tests because it changes when axes merge: while
        // playing, the "any joystick" row waits for the input manager's own axis update. The old
        // flag is kept and restored in TearDown.
        SetIsWorldPlaying(true);
        m_Manager = XRNew<XRInputManager>(__FILE__, __LINE__);
    }
    void TearDown() override
    {
        // The manager goes before the devices: it was given raw pointers to them on connection, so
        // freeing a device first could leave it holding a dangling one.
        XRDelete(m_Manager);
        for (XRInputDevice* device : m_Devices)
            XRDelete(device);
        XRInputDeviceRegistry::Destroy();
        SetIsWorldPlaying(m_WasPlaying);
        SetManagerAtIndex(kManagerInputManager, nullptr);
        GetJoystickNameTable().SetControllerSource(nullptr);
        GetJoystickNameTable().Clear();
        ObjectModelTest::TearDown();
    }

    // A device whose features each carry their usage as name and usage.
    XRInputDevice* Device(uint32_t id, const char* name, uint32_t role, std::initializer_list<Feature> features)
    {
        // The id joins a subsystem index, here 0, with the provider's own device number. No
        // subsystem needs to be registered under that index.
        QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(0, id));
        definition.SetName(name);
        definition.SetRole(role);
        for (const Feature& feature : features)
            definition.AddFeatureWithUsage(feature.usage, feature.type, feature.usage);
        // The fixture owns the device until TearDown, whether it gets connected or not. Several
        // devices with the same id may therefore exist side by side, as in the table and trigger
        // tests.
        m_Devices.push_back(XRNew<XRInputDevice>(__FILE__, __LINE__, definition));
        return m_Devices.back();
    }
    XRInputDevice* Connect(uint32_t id, const char* name, uint32_t role, std::initializer_list<Feature> features)
    {
        XRInputDevice* device = Device(id, name, role, features);
        m_Manager->OnDeviceConnected(device);
        return device;
    }
    // Joystick 0 stands for "any joystick"; real joysticks count from 1.
    bool AnyButton(int32_t button) const { return m_Input->GetKey(JoystickButtonKeyCode(0, button)); }
    void Frame()
    {
        // The manager has to write its values before EndFrame closes the input frame, so a test
        // sets the device state first, calls this, and then reads the keys and axes.
        m_Manager->OnUpdate(kXRInputUpdateFrame);
        m_Input->EndFrame();
    }

    InputManager* m_Input = nullptr;
    XRInputManager* m_Manager = nullptr;
    std::vector<XRInputDevice*> m_Devices;
    bool m_WasPlaying = false;
};

using S = XRInputDeviceState;
} // namespace

// CollectMappings is static and reads only the device's definition, so the table cases run on
// devices that were never connected. The second half checks what a connection does with the
// result.
TEST_F(XRInputManagerTest, UsageTablesMapOnlyFittingTypesAndRanges)
{
    struct MappingCase
    {
        const char* what;
        uint32_t role;
        Feature feature;
        // An empty outer list means the feature is not mapped. A second index of -1 means there is
        // no second axis, and invert is 1 where the y value changes sign.
        std::vector<std::vector<int32_t>> mappings; // {type, index, second, invert}
    };
    // Button usages count from 0 and axis usages from 1: "ButtonId19" is button 19, but "AxisId1"
    // is axis 0. An Axis2D also takes the next axis for y, so "AxisId28" gives 27 and would need
    // 28, which is past the end and becomes -1. The named usages depend on the hand: the same
    // stick lands on axes 0 and 1 on the left, 3 and 4 on the right.
    const MappingCase cases[] = {
        {"ButtonId19", 0, {kXRFeatureBinary, "ButtonId19"}, {{kXRFeatureBinary, 19, -1, 0}}},
        {"ButtonId25 is beyond the buttons", 0, {kXRFeatureBinary, "ButtonId25"}, {}},
        {"ButtonId on an axis", 0, {kXRFeatureAxis1D, "ButtonId2"}, {}},
        {"AxisId1 on an Axis2D", 0, {kXRFeatureAxis2D, "AxisId1"}, {{kXRFeatureAxis2D, 0, 1, 0}}},
        {"AxisId28 on an Axis2D drops y", 0, {kXRFeatureAxis2D, "AxisId28"}, {{kXRFeatureAxis2D, 27, -1, 0}}},
        {"AxisId on a button", 0, {kXRFeatureBinary, "AxisId3"}, {}},
        {"role 0 has no hand table", 0, {kXRFeatureAxis2D, "Primary2DAxis"}, {}},
        {"left Primary2DAxis", kXRInputRoleLeftHanded, {kXRFeatureAxis2D, "Primary2DAxis"}, {{kXRFeatureAxis2D, 0, 1, 1}}},
        {"right Primary2DAxis", kXRInputRoleRightHanded, {kXRFeatureAxis2D, "Primary2DAxis"}, {{kXRFeatureAxis2D, 3, 4, 1}}},
        {"Trigger on an Axis2D", kXRInputRoleLeftHanded, {kXRFeatureAxis2D, "Trigger"}, {}},
        {"right PrimaryButton", kXRInputRoleRightHanded, {kXRFeatureBinary, "PrimaryButton"}, {{kXRFeatureBinary, 0, -1, 0}}},
        {"left 2DAxisTouch", kXRInputRoleLeftHanded, {kXRFeatureBinary, "2DAxisTouch"}, {{kXRFeatureBinary, 16, -1, 0}}},
        {"head-mounted Trigger", kXRInputRoleHeadMounted, {kXRFeatureAxis1D, "Trigger"}, {}},
    };
    for (const MappingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<XRInputJoystickMapping> mappings(kMemVR);
        XRInputManager::CollectMappings(*Device(1, "device", c.role, {c.feature}), mappings);
        std::vector<std::vector<int32_t>> found;
        for (const XRInputJoystickMapping& m : mappings)
            found.push_back({m.featureType, m.index, m.secondIndex, m.invert});
        EXPECT_EQ(found, c.mappings);
    }

    // Without a mapping a device is no joystick; a feature may be mapped twice.
    Connect(1, "Headset", 0, {{kXRFeatureAxis2D, "Primary2DAxis"}});
    EXPECT_TRUE(m_Manager->GetDevices().empty());
    EXPECT_EQ(GetJoystickNameTable().GetDeviceCount(), 0u);
    Connect(2, "Wand", kXRInputRoleLeftHanded, {{kXRFeatureAxis1D, "Trigger"}});
    // The second usage is added to the definition of a device that is already connected. That is
    // enough here, since CollectMappings reads the definition anew on every call.
    m_Devices.back()->definition.features[0].usages.push_back({core::string("AxisId4"), GetXRInputUsageId("AxisId4")});
    dynamic_array<XRInputJoystickMapping> twice(kMemVR);
    XRInputManager::CollectMappings(*m_Devices.back(), twice);
    ASSERT_EQ(twice.size(), 2u);
    // "AxisId4" gives axis 3 and the left hand's "Trigger" gives axis 8, so one feature feeds two
    // axes.
    EXPECT_EQ(twice[0].index, 3) << "generic usages come first";
    EXPECT_EQ(twice[1].index, 8);
}

TEST_F(XRInputManagerTest, AxesAndButtonsReachTheDevicesRowAfterTheControllers)
{
    XRInputDevice* left = Connect(1, "Left", kXRInputRoleLeftHanded,
                                  {{kXRFeatureAxis2D, "Primary2DAxis"}, {kXRFeatureBinary, "PrimaryButton"}, {kXRFeatureAxis1D, "Grip"}});
    // The state is addressed by feature index, which follows the order of the list above: 0 is the
    // stick, 1 the button, 2 the grip. The values are exact in binary, so they can be compared
    // with EXPECT_EQ.
    S::SetAxis2DValue(&left->state, 0, 0.25f, 0.75f);
    S::SetBinaryValue(&left->state, 1, true);
    S::SetAxis1DValue(&left->state, 2, 0.5f);
    Frame();
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 0), 0.25f);
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 1), -0.75f) << "inverted y";
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 10), 0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 2), 0.0f) << "no trigger, no combined axis";
    EXPECT_TRUE(m_Input->GetKey(JoystickButtonKeyCode(2, 2)));
    // The merged button is up to date right after the manager's update, unlike the merged axis
    // checked next.
    EXPECT_TRUE(AnyButton(2));
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 0), 0.0f) << "rows merge in the frame's axis update while playing";

    // Outside play the axes are processed at once.
    SetIsWorldPlaying(false);
    Frame();
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 1), -0.75f);
}

// The combined axis is the right trigger minus the left: 1.0 - 0.5 = 0.5. With no right device it
// counts as 0, so a left trigger of 1.0 gives -1.0. The result goes to axis 2 of both rows, while
// the triggers keep their own axes, 8 and 9.
TEST_F(XRInputManagerTest, TheTriggersMakeOneCombinedAxisOnEveryRow)
{
    struct TriggerCase
    {
        float left;
        float right;
        bool withRight;
        float combined;
    };
    for (const TriggerCase& c : {TriggerCase{0.5f, 1.0f, true, 0.5f}, TriggerCase{1.0f, 0.0f, false, -1.0f}})
    {
        SCOPED_TRACE(c.combined);
        XRInputDevice* left = Connect(1, "Left", kXRInputRoleLeftHanded, {{kXRFeatureAxis1D, "Trigger"}});
        S::SetAxis1DValue(&left->state, 0, c.left);
        // Built in both cases but connected only in the first, so the second pass also disconnects
        // a device the manager was never told about.
        XRInputDevice* right = Device(2, "Right", kXRInputRoleRightHanded, {{kXRFeatureAxis1D, "Trigger"}});
        S::SetAxis1DValue(&right->state, 0, c.right);
        if (c.withRight)
            m_Manager->OnDeviceConnected(right);
        Frame();
        EXPECT_EQ(m_Input->GetJoystickAxis(2, 8), c.left);
        EXPECT_EQ(m_Input->GetJoystickAxis(2, 2), c.combined);
        if (c.withRight)
        {
            EXPECT_EQ(m_Input->GetJoystickAxis(3, 9), c.right);
            EXPECT_EQ(m_Input->GetJoystickAxis(3, 2), c.combined);
        }
        // The next pass connects new devices with the same ids and names and expects row 2 again,
        // so the old ones have to leave and their axis values have to be reset first.
        m_Manager->OnDeviceDisconnected(left);
        m_Manager->OnDeviceDisconnected(right);
        m_Input->ResetInput();
    }
}

TEST_F(XRInputManagerTest, AnyJoystickButtonsFollowEveryDevice)
{
    XRInputDevice* first = Connect(1, "First", 0, {{kXRFeatureBinary, "ButtonId3"}, {kXRFeatureBinary, "ButtonId5"}});
    XRInputDevice* second = Connect(2, "Second", 0, {{kXRFeatureBinary, "ButtonId3"}, {kXRFeatureBinary, "ButtonId5"}});
    // Feature 0 is button 3 and feature 1 is button 5 on both devices. Only the first device, on
    // row 2, presses button 3; the second, on row 3, leaves it up and must not cancel the press.
    S::SetBinaryValue(&first->state, 0, true);
    Frame();
    EXPECT_TRUE(AnyButton(3)) << "down on one device, up on the other";
    EXPECT_TRUE(m_Input->GetKey(JoystickButtonKeyCode(2, 3)));
    EXPECT_FALSE(m_Input->GetKey(JoystickButtonKeyCode(3, 3)));

    // The game controllers report the button released every frame; the XR press holds.
    m_Input->SetKeyState(JoystickButtonKeyCode(0, 3), false);
    Frame();
    EXPECT_TRUE(AnyButton(3));
    EXPECT_FALSE(m_Input->GetKeyDown(JoystickButtonKeyCode(0, 3))) << "no second press";

    // One of two holders of button 5 leaves: the other decides.
    S::SetBinaryValue(&first->state, 1, true);
    S::SetBinaryValue(&second->state, 1, true);
    Frame();
    EXPECT_TRUE(AnyButton(5));
    // The first device still held buttons 3 and 5 when it left. Button 5 stays down through the
    // second device, and button 3 has no holder any more.
    m_Manager->OnDeviceDisconnected(first);
    Frame();
    EXPECT_TRUE(AnyButton(5));
    EXPECT_FALSE(AnyButton(3));
    S::SetBinaryValue(&second->state, 1, false);
    Frame();
    EXPECT_FALSE(AnyButton(5));
}

TEST_F(XRInputManagerTest, AReturningDeviceKeepsItsJoystickNumber)
{
    XRInputDevice* first = Connect(1, "First", 0, {{kXRFeatureAxis1D, "AxisId1"}});
    XRInputDevice* second = Connect(2, "Second", 0, {{kXRFeatureAxis1D, "AxisId1"}});
    m_Manager->OnDeviceDisconnected(first);
    JoystickNameTable& names = GetJoystickNameTable();
    // The name table keeps the entry of a device that left and only marks it as not connected. Its
    // entries leave out the game controller: entry 0 is row 2, entry 1 is row 3.
    ASSERT_EQ(names.GetDeviceCount(), 2u);
    EXPECT_EQ(names.GetDeviceConnected(0), 0);
    EXPECT_EQ(names.GetDeviceConnected(1), 1);

    S::SetAxis1DValue(&second->state, 0, 0.5f);
    Frame();
    // The second device stays on row 3 although the row before it is free.
    EXPECT_EQ(m_Input->GetJoystickAxis(3, 0), 0.5f);
    m_Manager->OnDeviceConnected(first);
    S::SetAxis1DValue(&first->state, 0, 0.25f);
    Frame();
    EXPECT_EQ(names.GetDeviceConnected(0), 1);
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 0), 0.25f);
    EXPECT_EQ(m_Input->GetJoystickAxis(3, 0), 0.5f);
}

TEST_F(XRInputManagerTest, OnlyTheFrameUpdateWritesAndFailedReadsKeepThePreviousValues)
{
    XRInputDevice* device = Connect(1, "Wand", 0, {{kXRFeatureAxis1D, "AxisId1"}, {kXRFeatureBinary, "ButtonId0"}});
    S::SetAxis1DValue(&device->state, 0, 0.5f);
    // Only the Frame kind copies device state to the input manager, so the 0.5 set above doesn't
    // show up yet.
    m_Manager->OnUpdate(kXRInputUpdateBeforeRender);
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 0), 0.0f);
    Frame();
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 0), 0.5f);
    // A feature whose type no longer reads leaves its axis as it was.
    device->state.slots[0].type = kXRFeatureAxis3D;
    S::SetAxis1DValue(&device->state, 0, 0.9f);
    Frame();
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 0), 0.5f);
    // Without an input manager the update still runs and writes nothing.
    SetManagerAtIndex(kManagerInputManager, nullptr);
    S::SetBinaryValue(&device->state, 1, true);
    m_Manager->OnUpdate(kXRInputUpdateFrame);
    SetManagerAtIndex(kManagerInputManager, m_Input);
    EXPECT_FALSE(m_Input->GetKey(JoystickButtonKeyCode(2, 0)));
}

TEST_F(XRInputManagerTest, AJoystickPastTheKeyTableHoldsNoKeyButStillFeedsAnyJoystick)
{
    // The controller and 15 other devices take joysticks 1 to 16.
    char name[16];
    for (int i = 0; i < 15; ++i)
    {
        std::snprintf(name, sizeof(name), "pad %d", i);
        // Called for its side effect: an unknown name takes the next free joystick, so the result
        // isn't needed.
        InputManager::GetJoystickIndex(name);
    }
    XRInputDevice* device = Connect(1, "Seventeenth", 0, {{kXRFeatureBinary, "ButtonId0"}});
    S::SetBinaryValue(&device->state, 0, true);
    Frame();
    // The index counts from 0, so 16 is the seventeenth joystick, one more than have key codes.
    // Its press must not end up on code 0, yet it still counts for joystick 0.
    EXPECT_EQ(InputManager::GetJoystickIndex("Seventeenth"), 16);
    EXPECT_FALSE(m_Input->GetKey(0)) << "code 0 is no key";
    EXPECT_TRUE(AnyButton(0));
}
