// The legacy VR device's input as XR input devices: the default headset,
// node and controller devices, the sweep of devices that stopped reporting,
// the registry's legacy flag, and the haptic and recentre events.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/Input/VRInputSubsystem.h"

namespace
{
// Hand-built node and controller records and a fake haptics object are fed to the VR input
// subsystem, and the tests then check its device records, their feature values and the connect and
// disconnect notices. Applying records creates devices for new ids, and devices that stop
// reporting are swept once node updates take part. Device events go through HandleDeviceEvent,
// where 0 means handled and other values mean refused. The fixture creates the listener before
// Setup so that it hears the headset announced, and shuts the subsystem down before deleting the
// listener.
struct VRInListener : IXRInputSubsystemListener
{
    // The call belongs in this constructor's body: by then the overrides below are in force and
    // the seen vector exists, so a replayed device can be recorded.
    VRInListener() { ReplayConnectedDevices(); }
    void OnDeviceConnected(XRInputDevice* device) override { seen.push_back("+" + std::string(device->definition.name.c_str())); }
    void OnDeviceDisconnected(XRInputDevice* device) override { seen.push_back("-" + std::string(device->definition.name.c_str())); }
    std::vector<std::string> seen;
};

// Stands in for the haptics device: it records what reaches it and gives fixed answers, so a test
// can tell a request refused by the subsystem from one refused here.
struct VRInHaptics : IVRHaptics
{
    bool CreateDevice(int32_t id) override
    {
        created.push_back(id);
        return true;
    }
    bool GetCapabilities(int32_t id, VRHapticCapabilities& out) const override
    {
        out = {2, 1, 1, {}, 320, 100, 50};
        // Only id 7 has capabilities. The output is filled in either case, so the return value
        // alone decides.
        return id == 7;
    }
    bool SendImpulse(int32_t, int32_t channel, float amplitude, float) override
    {
        // The amplitude is recorded before the channel is judged, so an impulse on a refused
        // channel still leaves an entry.
        impulses.push_back(amplitude);
        return channel == 0;
    }
    bool SendBuffer(int32_t, int32_t, const uint8_t*, uint32_t length) override
    {
        buffers.push_back(length);
        return true;
    }
    bool GetChannelState(int32_t, int32_t channel, uint32_t& end, uint32_t& buffered) const override
    {
        end = 5;
        buffered = 9;
        return channel == 0;
    }
    void Stop(int32_t id) override { stops.push_back(id); }
    std::vector<int32_t> created, stops;
    std::vector<float> impulses;
    std::vector<uint32_t> buffers;
};

int gRecenters = 0;
void VRInOnEvent(int32_t event, uint64_t)
{
    // Code 15 is what the subsystem sends to the plug-in for a recentre request; other codes are
    // ignored here.
    if (event == 15)
        ++gRecenters;
}

VRNodeState VRInNode(int32_t type, uint32_t id, Vector3f position, uint32_t availability = 63)
{
    VRNodeState node;
    // Zeroing first gives every field not set below a known value. The rotation then needs its w
    // of 1, because an all-zero quaternion is not a rotation.
    std::memset(&node, 0, sizeof(node));
    node.nodeType = type;
    node.deviceId = id;
    node.position = position;
    node.rotation = Quaternionf(0, 0, 0, 1);
    node.availability = availability;
    node.tracked = 1;
    return node;
}

VRControllerRecord VRInController(const char* name, uint32_t id)
{
    VRControllerRecord controller;
    std::memset(&controller, 0, sizeof(controller));
    // With the full array size, strncpy pads a short name with zeros but adds no terminator to one
    // that fills the array, so readers must stop at the array's end.
    std::strncpy(controller.name, name, sizeof(controller.name));
    controller.deviceId = id;
    // An axis of 255 and a button of 0xFF mean that the control is absent. A test makes a control
    // present by overwriting its entry.
    for (float& axis : controller.axes)
        axis = 255.0f;
    std::memset(controller.buttons, 0xFF, sizeof(controller.buttons));
    return controller;
}

std::vector<std::string> FeatureNames(const XRInputDevice& device)
{
    std::vector<std::string> names;
    for (const XRInputFeature& feature : device.definition.features)
        names.emplace_back(feature.name.c_str());
    return names;
}

class VRInputSubsystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Dropping the registry first keeps devices and listeners of an earlier test from showing
        // up in this one.
        XRInputDeviceRegistry::Destroy();
        gRecenters = 0;
        m_Listener = new VRInListener();
        m_Entries.headDeviceId = 0;
        m_Entries.onEvent = &VRInOnEvent;
        subsystem.Setup(m_Entries, &haptics);
    }
    void TearDown() override
    {
        // Shutdown comes first, while the listener and registry still exist to receive any notices
        // it raises. It also has to happen before the fixture's haptics object goes.
        subsystem.Shutdown();
        delete m_Listener;
        XRInputDeviceRegistry::Destroy();
    }
    Vector3f Read3(const XRInputDevice& device, const char* usage)
    {
        // The start value of -1 keeps an unwritten result from passing for a real zero.
        Vector3f value(-1, -1, -1);
        const int32_t index = GetFeatureIndexByUsage(device, usage);
        // The index is checked before the cast, since a missing usage returns -1, which would turn
        // into a huge unsigned index.
        EXPECT_TRUE(index >= 0 && TryGetAxis3D(device, static_cast<uint32_t>(index), value)) << usage;
        return value;
    }

    VRInputSubsystem& subsystem = GetVRInputSubsystem();
    VRInHaptics haptics;
    VRInListener* m_Listener = nullptr;
    VRInputPluginEntries m_Entries;
};

TEST_F(VRInputSubsystemTest, TheDefaultHeadsetHasTrackingAndFourPoseSetsAndAnswersTheFixedQueries)
{
    ASSERT_EQ(subsystem.GetRecords().size(), 1u);
    const XRInputDevice& hmd = subsystem.GetRecords()[0]->device;
    EXPECT_EQ(hmd.definition.name, "HMD");
    EXPECT_EQ(hmd.definition.role, kXRInputRoleHeadMounted);
    const std::vector<std::string> names = FeatureNames(hmd);
    // Two tracking features plus four pose sets of six values make 26. Each set starts at 2 + 6n,
    // so index 9 is the second value of the second set, LeftEye - Rotation.
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names[0], "TrackingState");
    EXPECT_EQ(names[1], "IsTracked");
    EXPECT_EQ(names[2], "Device - Position");
    EXPECT_EQ(names[9], "LeftEye - Rotation");
    EXPECT_EQ(names[25], "CenterEye - AngularAcceleration");
    // The usage is the feature name without the separator: "CenterEye - AngularAcceleration"
    // becomes "CenterEyeAngularAcceleration".
    EXPECT_EQ(hmd.definition.features[25].usages[0].name, "CenterEyeAngularAcceleration");
    EXPECT_EQ(hmd.definition.features[2].usages[0].name, "DevicePosition");
    EXPECT_EQ(hmd.GetId(), MakeXRInputDeviceId(static_cast<uint32_t>(subsystem.GetRegistryIndex()), 0));
    EXPECT_EQ(m_Listener->seen, std::vector<std::string>{"+HMD"});
    EXPECT_EQ(subsystem.QueryDeviceStateAtTime(hmd.GetId(), 0), 3);
    EXPECT_EQ(subsystem.GetId(), nullptr);
    EXPECT_EQ(subsystem.GetDevice(hmd.GetId()), &hmd);
    EXPECT_EQ(subsystem.GetDeviceIds().size(), 1u);
}

TEST_F(VRInputSubsystemTest, NodeRecordsWriteTheirPoseSetAndNewIdsBecomeDevices)
{
    const VRNodeState nodes[] = {VRInNode(9, 0, Vector3f(5, 5, 5)), VRInNode(2, 0, Vector3f(0, 1.7f, 0)),
                                 VRInNode(4, 3, Vector3f(-0.2f, 1, 0), 1)};
    // All three records go in one call. The first two share the headset's id 0, and id 3 is new.
    // The 5s of the type 9 record must not appear in the device or left-eye position.
    subsystem.ApplyNodeStates(nodes, 3);
    const XRInputDevice& hmd = subsystem.GetRecords()[0]->device;
    EXPECT_EQ(Read3(hmd, "CenterEyePosition").y, 1.7f);
    EXPECT_EQ(Read3(hmd, "DevicePosition").y, 0.0f); // type 2 writes only the centre eye
    EXPECT_EQ(Read3(hmd, "LeftEyePosition").y, 0.0f);
    // Starting at 99 shows that the 0 read back came from the device. It stays 0 although the
    // headset's nodes carried an availability of 63.
    uint32_t tracking = 99;
    ASSERT_TRUE(TryGetDiscrete(hmd, static_cast<uint32_t>(GetFeatureIndexByUsage(hmd, "TrackingState")), tracking));
    EXPECT_EQ(tracking, 0u);

    ASSERT_EQ(subsystem.GetRecords().size(), 2u);
    const XRInputDevice& hand = subsystem.GetRecords()[1]->device;
    // A node device has one pose set: six values plus the two tracking features. Its tracking
    // state is the record's availability, here 1.
    EXPECT_EQ(FeatureNames(hand).size(), 8u);
    EXPECT_EQ(Read3(hand, "DevicePosition").x, -0.2f);
    ASSERT_TRUE(TryGetDiscrete(hand, static_cast<uint32_t>(GetFeatureIndexByUsage(hand, "TrackingState")), tracking));
    EXPECT_EQ(tracking, 1u);
    bool tracked = false;
    ASSERT_TRUE(TryGetBinary(hand, static_cast<uint32_t>(GetFeatureIndexByUsage(hand, "IsTracked")), tracked));
    EXPECT_TRUE(tracked);
    // Haptics are created for the new node's id 3 but not for the headset's id 0.
    EXPECT_EQ(haptics.created, std::vector<int32_t>{3});
}

TEST_F(VRInputSubsystemTest, ControllersGetTheirPresentAxesAndButtonsAndGoWhenTheyStopReporting)
{
    VRControllerRecord pad = VRInController("Pad", 7);
    pad.axes[0] = 0.25f;
    pad.axes[3] = -0.5f;
    pad.buttons[2] = 0;
    pad.buttons[5] = 9;
    // A 64-byte name with no terminator still names one device.
    VRControllerRecord longName = VRInController("", 8);
    std::memset(longName.name, 'n', sizeof(longName.name));
    subsystem.ApplyControllers(&pad, 1);
    subsystem.ApplyControllers(&longName, 1);
    subsystem.ApplyControllers(&longName, 1);
    // Headset, pad and long-named controller make three. Applying the long name twice must find
    // the existing record and not add a fourth.
    ASSERT_EQ(subsystem.GetRecords().size(), 3u);
    EXPECT_EQ(subsystem.GetRecords()[2]->device.definition.name, std::string(64, 'n').c_str());

    const XRInputDevice& device = subsystem.GetRecords()[1]->device;
    // Absent controls take no feature slot, so indices are dense: Axis3 has index 1 and Button2
    // index 2. The pose and tracking features follow.
    EXPECT_EQ(FeatureNames(device), (std::vector<std::string>{"Axis0", "Axis3", "Button2", "Button5", "Position", "Rotation", "Velocity",
                                                               "AngularVelocity", "Acceleration", "AngularAcceleration", "TrackingState",
                                                               "IsTracked"}));
    float axis = 0;
    bool button = false;
    ASSERT_TRUE(TryGetAxis1D(device, 0, axis));
    EXPECT_EQ(axis, 0.25f);
    ASSERT_TRUE(TryGetAxis1D(device, 1, axis));
    EXPECT_EQ(axis, -0.5f);
    // Button2 was set to 0, so it is present but released. Button5 was set to 9, and any such
    // nonzero value other than the absent mark reads as pressed.
    ASSERT_TRUE(TryGetBinary(device, 2, button));
    EXPECT_FALSE(button);
    ASSERT_TRUE(TryGetBinary(device, 3, button));
    EXPECT_TRUE(button);
    EXPECT_EQ(haptics.created, (std::vector<int32_t>{7, 8}));

    // Controller updates alone never sweep.
    subsystem.ApplyControllers(&pad, 1);
    EXPECT_EQ(subsystem.GetRecords().size(), 3u);
    // After a node update, the devices not updated since the last sweep go:
    // first the headset (no node of its own), then the long-named controller.
    const VRNodeState node = VRInNode(3, 4, Vector3f(0, 0, 0));
    subsystem.ApplyNodeStates(&node, 1);
    subsystem.ApplyControllers(&pad, 1);
    // The new node device makes four and the headset's removal brings it back to three. The
    // long-named controller stays this time because it reported after the start and before this
    // first sweep.
    ASSERT_EQ(subsystem.GetRecords().size(), 3u);
    EXPECT_EQ(m_Listener->seen.back(), "-HMD");
    subsystem.ApplyNodeStates(&node, 1);
    subsystem.ApplyControllers(&pad, 1);
    // It has not reported since that sweep, so the second one removes it. The pad and the node
    // device were refreshed in both rounds, and the pad moves up to index 0.
    ASSERT_EQ(subsystem.GetRecords().size(), 2u);
    EXPECT_EQ(subsystem.GetRecords()[0]->device.definition.name, "Pad");
    EXPECT_EQ(m_Listener->seen.back(), "-" + std::string(64, 'n'));
}

TEST_F(VRInputSubsystemTest, TheRegistrysLegacyFlagWithdrawsAndAnnouncesEveryDevice)
{
    XRInputDeviceRegistry& registry = XRInputDeviceRegistry::Get();
    registry.SetLegacyInputEnabled(false);
    subsystem.Update(kXRInputUpdateFrame);
    EXPECT_FALSE(subsystem.IsRegistered());
    EXPECT_EQ(m_Listener->seen, (std::vector<std::string>{"+HMD", "-HMD"}));
    // Made while withdrawn: announced only once the flag is back.
    const VRControllerRecord pad = VRInController("Pad", 7);
    subsystem.ApplyControllers(&pad, 1);
    // The pad's record is made, but no notice goes out while the subsystem is withdrawn.
    EXPECT_EQ(m_Listener->seen.size(), 2u);
    registry.SetLegacyInputEnabled(true);
    subsystem.Update(kXRInputUpdateFrame);
    // Coming back announces every record again in record order, the headset as well as the pad.
    EXPECT_EQ(m_Listener->seen, (std::vector<std::string>{"+HMD", "-HMD", "+HMD", "+Pad"}));
}

TEST_F(VRInputSubsystemTest, HapticAndRecentreEventsCheckTheirPayloads)
{
    // No controller has been applied in this test, so the events are answered from the id alone.
    // Its device part, 7 or 8, is what the haptics object receives.
    const XRInputDeviceId pad = MakeXRInputDeviceId(0, 7), unknown = MakeXRInputDeviceId(0, 8);
    VRHapticCapabilities capabilities = {};
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticCapabilities, pad, &capabilities, sizeof(capabilities)), 0);
    // The fake supplies no value of 4096, so this maximum comes from the subsystem, while the
    // optimal size of 50 is passed through.
    EXPECT_EQ(capabilities.maxBufferSize, 4096u);
    EXPECT_EQ(capabilities.optimalBufferSize, 50u);
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticCapabilities, pad, &capabilities, 19), 1);
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticCapabilities, unknown, &capabilities, sizeof(capabilities)), 1);

    uint32_t impulse[3] = {0, 0, 0};
    const float amplitude = 0.5f;
    // The payload is three words with the channel first and the amplitude second. Copying the
    // float's bytes puts its bit pattern into the integer word without a conversion.
    std::memcpy(&impulse[1], &amplitude, sizeof(amplitude));
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticImpulse, pad, impulse, 12), 0);
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticImpulse, pad, impulse, 8), 1); // short payload
    impulse[0] = 1;
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticImpulse, pad, impulse, 12), 1); // refused channel
    // Two entries for three events: the short payload was stopped before the haptics object, while
    // the refused channel was turned down by it after recording.
    EXPECT_EQ(haptics.impulses, (std::vector<float>{0.5f, 0.5f}));

    uint32_t state[3] = {0, 0, 0};
    // The channel goes in as word 0, and the same buffer carries the answers back in words 1 and
    // 2.
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticState, pad, state, 12), 0);
    EXPECT_EQ(state[1], 5u);
    EXPECT_EQ(state[2], 9u);

    // Eight header bytes come before the data: the channel at offset 0, left at zero, and the
    // length at offset 4.
    std::vector<uint8_t> buffer(8 + 4096);
    uint32_t length = 4097;
    std::memcpy(buffer.data() + 4, &length, 4);
    // A length of 4097 exceeds both the 4096 limit and the data supplied. The answer 2, not 1,
    // shows that the limit is judged first.
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticBuffer, pad, buffer.data(), static_cast<uint32_t>(buffer.size())), 2);
    length = 4096;
    std::memcpy(buffer.data() + 4, &length, 4);
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticBuffer, pad, buffer.data(), static_cast<uint32_t>(buffer.size())), 0);
    // A length past the bytes that came with the event is refused.
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticBuffer, pad, buffer.data(), 100), 1);
    // Only the accepted buffer reached the haptics object.
    EXPECT_EQ(haptics.buffers, std::vector<uint32_t>{4096});

    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventHapticStop, pad, nullptr, 0), 0);
    EXPECT_EQ(haptics.stops, std::vector<int32_t>{7});
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventRecenter, pad, nullptr, 0), 0);
    EXPECT_EQ(gRecenters, 1);
    EXPECT_EQ(subsystem.HandleDeviceEvent(0x12345678, pad, nullptr, 0), 1);

    subsystem.Shutdown();
    EXPECT_EQ(subsystem.HandleDeviceEvent(kVRInputEventRecenter, pad, nullptr, 0), 1); // the plug-in is forgotten
    EXPECT_EQ(subsystem.GetRegistryIndex(), -1);
    EXPECT_TRUE(subsystem.GetRecords().empty());
}
} // namespace
