// Tracking nodes from devices by role and usage, tracking changes and their
// events (held until ready), pose reads and the facade's rules.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "tests/Support/LogCapture.h"

namespace
{
std::vector<std::string> gEvents;
void RecordEvent(const XRInputTrackingEvent& event)
{
    // The text is the event type, the node number and the tracked flag. In these tests type 0
    // follows a connection, 2 a node becoming tracked, and 3 and then 1 the disconnection of a
    // tracked node.
    gEvents.push_back(std::to_string(event.type) + " node " + std::to_string(event.node) + " tracked " + std::to_string(event.tracked));
}

class XRInputTrackingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        XRInputDeviceRegistry::Destroy();
        // The tracking object and its readiness are shared by all tests in the process. One test
        // calls SetReady and does not undo it, while that same test expects to begin with delivery
        // held back, so the state is reset both here and in TearDown.
        XRInputTracking::ResetForTests();
        XRInputTracking::SetRecorderForTests(&RecordEvent);
        gEvents.clear();
    }
    void TearDown() override
    {
        // The tracking object was given pointers to the devices, so it is destroyed before they
        // are deleted.
        XRInputTracking::Destroy();
        XRInputTracking::SetRecorderForTests(nullptr);
        XRInputTracking::ResetForTests();
        for (XRInputDevice* device : m_Devices)
            XRDelete(device);
        XRInputDeviceRegistry::Destroy();
    }

    // A device with the features {type, usage} in order.
    XRInputDevice* Device(uint32_t id, uint32_t role, std::initializer_list<std::pair<uint32_t, const char*>> features)
    {
        QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(0, id));
        definition.SetName("hmd");
        definition.SetRole(role);
        // The usage string also serves as the feature's name. A feature's index is its place in
        // the list, and the tests pass that index to the state setters, so reordering a list means
        // changing those calls too.
        for (const auto& [type, usage] : features)
            definition.AddFeatureWithUsage(usage, type, usage);
        m_Devices.push_back(XRNew<XRInputDevice>(__FILE__, __LINE__, definition));
        return m_Devices.back();
    }
    std::vector<XRInputDevice*> m_Devices;
};
} // namespace

TEST_F(XRInputTrackingTest, NodesFollowRoleAndRotationUsage)
{
    XRInputTracking& tracking = XRInputTracking::Get();
    // A position feature alone makes no node, even on a device with a known role.
    tracking.OnDeviceConnected(Device(1, kXRInputRoleLeftHanded, {{kXRFeatureAxis3D, "DevicePosition"}}));
    EXPECT_TRUE(tracking.GetNodes().empty());
    // There is one node for each rotation feature, in feature order. Two usages can lead to the
    // same node: CenterEyeRotation and CameraRotation both give the centre eye here, and they stay
    // two separate entries.
    tracking.OnDeviceConnected(Device(2, kXRInputRoleHeadMounted, {{kXRFeatureRotation, "CenterEyeRotation"}, {kXRFeatureRotation, "CameraRotation"}, {kXRFeatureRotation, "DeviceRotation"}}));
    ASSERT_EQ(tracking.GetNodes().size(), 3u);
    EXPECT_EQ(tracking.GetNodes()[0].node, kXRNodeCenterEye);
    EXPECT_EQ(tracking.GetNodes()[1].node, kXRNodeCenterEye);
    EXPECT_EQ(tracking.GetNodes()[2].node, kXRNodeHead);
    EXPECT_STREQ(tracking.GetNodes()[2].name.c_str(), "hmd - Head");
    // Role 5 has no node of its own, so the result is node 7 and the name is the plain device name
    // without a " - Head" style ending.
    tracking.OnDeviceConnected(Device(3, 5, {{kXRFeatureRotation, "DeviceRotation"}}));
    EXPECT_EQ(tracking.GetNodes()[3].node, 7);
    EXPECT_STREQ(tracking.GetNodes()[3].name.c_str(), "hmd");
}

TEST_F(XRInputTrackingTest, EventsWaitUntilReadyAndTrackingChangesAreReported)
{
    XRInputTracking& tracking = XRInputTracking::Get();
    XRInputDevice* untracked = Device(1, kXRInputRoleRightHanded, {{kXRFeatureRotation, "DeviceRotation"}});
    XRInputDevice* flagged = Device(2, kXRInputRoleLeftHanded, {{kXRFeatureRotation, "DeviceRotation"}, {kXRFeatureBinary, "IsTracked"}});
    tracking.OnDeviceConnected(untracked);
    tracking.OnDeviceConnected(flagged);
    // Before SetReady an update delivers nothing and does not look at tracking either. Otherwise
    // the right-hand device, which has no IsTracked feature, would have added a third pending
    // event.
    tracking.OnUpdate(kXRInputUpdateFrame);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(tracking.GetPending().size(), 2u);

    XRInputTracking::SetReady();
    // The held events come out first, in connection order: node 5 is the right hand and node 4 the
    // left. The left hand gets no tracking event because its IsTracked value is still false.
    tracking.OnUpdate(kXRInputUpdateBeforeRender);
    // Without "IsTracked" a node is tracked from its first update, in the same delivery.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"0 node 5 tracked 0", "0 node 4 tracked 0", "2 node 5 tracked 1"}));

    gEvents.clear();
    // Feature 1 is IsTracked, the second entry in this device's list.
    XRInputDeviceState::SetBinaryValue(&flagged->state, 1, true);
    tracking.OnUpdate(kXRInputUpdateFrame);
    tracking.OnDeviceDisconnected(flagged);
    tracking.OnUpdate(kXRInputUpdateFrame);
    // Disconnecting a tracked node reports the loss of tracking before the removal, and both
    // events still carry the flag as it was, tracked 1.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"2 node 4 tracked 1", "3 node 4 tracked 1", "1 node 4 tracked 1"}));
    EXPECT_EQ(tracking.GetNodes().size(), 1u);
}

TEST_F(XRInputTrackingTest, PosesNeedTheirTrackingStateBitsAndRotationsAreNormalised)
{
    XRInputTracking& tracking = XRInputTracking::Get();
    XRInputDevice* hmd = Device(1, kXRInputRoleHeadMounted,
                                {{kXRFeatureAxis3D, "CenterEyePosition"}, {kXRFeatureRotation, "CenterEyeRotation"}, {kXRFeatureDiscrete, "TrackingState"}});
    tracking.OnDeviceConnected(hmd);
    using S = XRInputDeviceState;
    S::SetAxis3DValue(&hmd->state, 0, 1, 2, 3);
    // With just the position bit set, the rotation read below fails although the device has a
    // rotation feature.
    S::SetDiscreteValue(&hmd->state, 2, kXRTrackingStatePosition);
    Vector3f position;
    Quaternionf rotation;
    EXPECT_TRUE(tracking.TryGetNodePosition(kXRNodeCenterEye, position));
    EXPECT_EQ(position.z, 3.0f);
    EXPECT_FALSE(tracking.TryGetNodeRotation(kXRNodeCenterEye, rotation));
    // The device has centre eye usages alone, so there is no head node to read, whatever the
    // tracking bits say.
    EXPECT_FALSE(tracking.TryGetNodePosition(kXRNodeHead, position));

    S::SetDiscreteValue(&hmd->state, 2, kXRTrackingStateAll);
    // The rotation was never written and reads as (0, 0, 0, 0). It has no length to divide by, so
    // the result is the identity with w = 1.
    ASSERT_TRUE(tracking.TryGetNodeRotation(kXRNodeCenterEye, rotation)); // zero quaternion
    EXPECT_EQ(rotation.w, 1.0f);
    // (0, 0, 2, 0) has length 2, so normalising gives (0, 0, 1, 0).
    S::SetRotationValue(&hmd->state, 1, 0, 0, 2, 0);
    ASSERT_TRUE(tracking.TryGetNodeRotation(kXRNodeCenterEye, rotation));
    EXPECT_FLOAT_EQ(rotation.z, 1.0f);
}

TEST_F(XRInputTrackingTest, TheFacadeWarnsForNonSingletonsAndFallsBackToTheLegacyTracking)
{
    struct Backup : IXRInputBackupTrackingProvider
    {
        // Puts the node number into x, so a test sees both that the answer came from this provider
        // and which node was asked for.
        Vector3f GetNodeLocalPosition(int32_t node) override { return Vector3f(static_cast<float>(node), 0, 0); }
        Quaternionf GetNodeLocalRotation(int32_t) override { return Quaternionf(0, 1, 0, 0); }
        void Recenter() override {}
        uint32_t GetUpdateCount() override { return 0; }
        void GetNodeStates(VRNodeStateList&) override {}
        bool GetPositionTrackingDisabled() override { return false; }
        void SetPositionTrackingDisabled(bool) override {}
    } backup, other;
    XRInputTrackingFacade& facade = XRInputTrackingFacade::Get();
    ScopedLogCapture log;
    EXPECT_EQ(facade.GetLocalPosition(kXRNodeLeftHand).x, 0.0f);
    EXPECT_EQ(facade.GetLocalRotation(kXRNodeLeftHand).w, 1.0f);
    facade.SetLegacyTracking(&backup);
    facade.ClearLegacyTracking(&other); // not the stored one
    EXPECT_EQ(facade.GetLocalPosition(kXRNodeLeftHand).x, 4.0f);
    EXPECT_EQ(facade.GetLocalRotation(kXRNodeLeftHand).y, 1.0f);
    // Node 7 is not a singleton, so the facade answers with defaults and a warning without asking
    // the provider, which would have given x = 7 here and w = 0 below.
    EXPECT_EQ(facade.GetLocalPosition(7).x, 0.0f);
    EXPECT_EQ(facade.GetLocalRotation(7).w, 1.0f);
    // The facade outlives this test and the provider is a local object, so the pointer has to be
    // cleared before the test returns.
    facade.ClearLegacyTracking(&backup);
    EXPECT_EQ(facade.GetLocalPosition(kXRNodeLeftHand).x, 0.0f);
    // The two warnings belong to the two node 7 calls. Falling back to defaults without a legacy
    // provider is silent.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "Calling InputTracking.GetLocalPosition(XRNode) with a non-singleton node.  Please use InputTracking.GetNodeStates to retrieve variable quantity XRNode types.");
    EXPECT_EQ(log.Entry(1).message, "Calling InputTracking.GetLocalRotation(XRNode) with a non-singleton node.  Please use InputTracking.GetNodeStates to retrieve variable quantity XRNode types.");
}
