// The VR device's input: node records, tracked Transforms, eye matrices, the
// backup tracking provider, and the haptics streamed to the plug-in.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/VR/VRInput.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// What the test plug-in fills and what it was handed.
struct PluginLog
{
    std::vector<VRNodeState> fill;   // records written by the node entry point, in order
    int resets = 0;
    std::vector<int32_t> tracked;
    std::vector<std::vector<uint8_t>> bufferCalls;
    std::vector<int32_t> stops;
    std::vector<uint64_t> events;
    VRHapticCapabilities capabilities = {};
    // Returned by the capabilities entry point; false plays a plug-in that does not answer for the
    // device.
    bool capabilitiesAnswer = true;
    // The room the playback entry point reports, which bounds how much is sent in one update.
    uint32_t freeSamples = 40;
    bool impulseAnswer = true;
    int controllerCalls = 0;
    VRControllerRecord firstController = {};
};
// The plug-in's entry points are plain functions without a context argument, so they share their
// state through this global; SetUp replaces it before each test.
PluginLog gLog;

// Writes no more than `count` records and leaves the rest untouched, so those keep whatever
// VRInput put there before the call.
void FillNodes(void* records, int32_t count)
{
    VRNodeState* nodes = static_cast<VRNodeState*>(records);
    for (size_t i = 0; i < gLog.fill.size() && static_cast<int32_t>(i) < count; ++i)
        nodes[i] = gLog.fill[i];
}
void ResetNodesEntry() { ++gLog.resets; }
void TrackedAdded(int32_t id, void*, void*) { gLog.tracked.push_back(id); }
// Reads instead of writing: the copy of the first record shows what VRInput prepared before
// handing the array over.
void Controllers(void* records, int32_t count)
{
    ++gLog.controllerCalls;
    if (count > 0)
        std::memcpy(&gLog.firstController, records, sizeof(VRControllerRecord));
}
bool Capabilities(int32_t, VRHapticCapabilities* out)
{
    *out = gLog.capabilities;
    return gLog.capabilitiesAnswer;
}
bool Buffer(int32_t, int32_t, const uint8_t* bytes, uint32_t length)
{
    // The bytes are copied, so the checks do not depend on the sender's buffer. A length of 0
    // still adds an empty entry, which makes a call without data visible.
    gLog.bufferCalls.emplace_back(bytes, bytes + length);
    return true;
}
bool Playback(int32_t, int32_t, uint32_t* freeSamples, uint32_t* queued)
{
    *freeSamples = gLog.freeSamples;
    *queued = 0;
    return true;
}
// Not installed by SetUp, so impulses go through the buffer path until a test sets this entry
// point.
bool Impulse(int32_t, int32_t, float, float) { return gLog.impulseAnswer; }
void Stop(int32_t id) { gLog.stops.push_back(id); }
void OnEvent(int32_t event, uint64_t) { gLog.events.push_back(static_cast<uint64_t>(event)); }

VRNodeState Node(int32_t type, Vector3f position, Quaternionf rotation = Quaternionf(0, 0, 0, 1))
{
    // The whole record is zeroed first, so fields that are not set below, such as the name, are
    // empty.
    VRNodeState node;
    std::memset(&node, 0, sizeof(node));
    node.nodeType = type;
    node.position = position;
    node.rotation = rotation;
    return node;
}

// Keeps only the registered backup provider; the subsystem calls do nothing and the legacy device
// is whatever SetIVRDevice installed.
struct RecordingXR : IXRForVR
{
    uint32_t CreateLegacyVRSubsystems(const char*, uint32_t) override { return 0; }
    bool StartLegacyVRSubsystems() override { return true; }
    void StopLegacyVRSubsystems() override {}
    void DestroyLegacyVRSubsystems() override {}
    CallbackArray<>* GetFrameList(uint32_t) override { return nullptr; }
    IVRDevice* GetLegacyVRDevice() override { return GetIVRDevice(); }
    void SetBackupTracking(IXRInputBackupTrackingProvider* provider) override { backup = provider; }
    void ClearBackupTracking(IXRInputBackupTrackingProvider* provider) override
    {
        // Only the provider that is registered can clear the slot, so one that has been replaced
        // does not remove its successor.
        if (backup == provider)
            backup = nullptr;
    }
    IXRInputBackupTrackingProvider* backup = nullptr;
};

// The current device as the tracking provider sees it: answers through the input.
struct InputDevice : IVRDevice
{
    void Shutdown() override {}
    void BeforeSceneLoad() override {}
    bool GetActive() const override { return active; }
    // The 0 stands for no tracked object, so the node's own record is returned without an origin
    // applied.
    Vector3f GetNodeLocalPosition(int32_t node) const override { return input->GetNodeLocalPosition(node, 0); }
    VRInput* input = nullptr;
    bool active = true;
};

// Ninety degrees round y, since sine and cosine of the half angle are both 0.7071. It turns +x
// into -z, which the expected positions below rely on.
const Quaternionf kQuarterTurnY(0, 0.70710678f, 0, 0.70710678f);

bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

class VRInputTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        gLog = PluginLog();
        // Entry points that are not assigned below stay null, which is how the tests get a plug-in
        // without an impulse entry.
        std::memset(&m_Plugin, 0, sizeof(m_Plugin));
        m_Plugin.updateNodeStates = &FillNodes;
        m_Plugin.nodeStateReset = &ResetNodesEntry;
        m_Plugin.trackedObjectAdded = &TrackedAdded;
        m_Plugin.controllerList = &Controllers;
        m_Plugin.hapticCapabilities = &Capabilities;
        m_Plugin.hapticBuffer = &Buffer;
        m_Plugin.hapticPlaybackState = &Playback;
        m_Plugin.hapticStop = &Stop;
        m_Plugin.onEvent = &OnEvent;
        // Has to be in place before a test makes its VRInput, which registers its tracking
        // provider on construction.
        SetXRForVR(&m_XR);
    }
    void TearDown() override
    {
        // Both globals point at objects owned by the test or its fixture, so they are cleared
        // before those go away.
        SetIVRDevice(nullptr);
        SetXRForVR(nullptr);
        TransformTest::TearDown();
    }

    VRPluginDevice m_Plugin;
    RecordingXR m_XR;
    // VRInput changes this variable itself: disabling position tracking through the provider turns
    // it false here.
    bool m_ApplyHeadPosition = true;
};

TEST_F(VRInputTest, BeforeTheFirstUpdateEveryRecordIsUnusedAndQueriesGiveDefaults)
{
    VRInput input(nullptr, &m_Plugin, m_ApplyHeadPosition);
    // Construction already resets the plug-in's nodes once, so a later explicit reset brings the
    // count to 2.
    EXPECT_EQ(gLog.resets, 1);
    ASSERT_EQ(input.GetNodes().size(), 20u);
    for (const VRNodeState& node : input.GetNodes())
    {
        // Type 9 marks an unused record; its rotation is the identity, not all zeros.
        EXPECT_EQ(node.nodeType, 9);
        EXPECT_EQ(node.position.x, 0.0f);
        EXPECT_EQ(node.rotation.w, 1.0f);
        EXPECT_EQ(node.name[0], 0);
    }
    // Types 0 to 5 can be asked for one by one. Type 6 can occur several times and is refused
    // below, even when a record of it exists.
    for (int32_t node = 0; node < 6; ++node)
    {
        EXPECT_TRUE(Near(input.GetNodeLocalPosition(node, 0), Vector3f(0, 0, 0)));
        EXPECT_EQ(input.GetNodeLocalRotation(node, 0).w, 1.0f);
    }
    VRNodeStateList copied(kMemTempAlloc);
    input.CopyNodeStates(copied);
    // Copying skips unused records, so nothing comes out although the array has 20 entries.
    EXPECT_TRUE(copied.empty());

    ScopedLogCapture log;
    // A record of type 6 at (1, 1, 1) is present, so the zero positions below come from the
    // refusal and not from missing data.
    gLog.fill = {Node(6, Vector3f(1, 1, 1))};
    input.UpdateNodeStates();
    EXPECT_TRUE(Near(input.GetNodeLocalPosition(6, 0), Vector3f(0, 0, 0)));
    // The second call shows that the message is logged on each query, not just the first; hence
    // the count of 2.
    EXPECT_TRUE(Near(input.GetNodeLocalPosition(6, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(input.GetNodeLocalRotation(6, 0).w, 1.0f);
    EXPECT_EQ(log.CountContaining("Calling InputTracking.GetLocalPosition(XRNode) with a non-singleton node.  Please use "
                                  "InputTracking.GetNodeStates to retrieve variable quantity XRNode types."),
              2u);
    EXPECT_EQ(log.CountContaining("Calling InputTracking.GetLocalRotation(XRNode) with a non-singleton node."), 1u);
}

TEST_F(VRInputTest, UpdatesRefillRecordsAndDeriveEyeDistanceAndViewMatrices)
{
    VRInput input(nullptr, &m_Plugin, m_ApplyHeadPosition);
    // Eyes turned a quarter round y: their offsets along the eyes' own x axis give the distance.
    gLog.fill = {Node(0, Vector3f(0, 1.6f, 0.032f), kQuarterTurnY), Node(1, Vector3f(0, 1.6f, -0.032f), kQuarterTurnY),
                 Node(5, Vector3f(0.2f, 1, 0))};
    input.UpdateNodeStates();
    EXPECT_EQ(input.GetUpdateCount(), 1u);
    // From left to right eye the offset is (0, 0, -0.064). The eyes' x axis points along -z after
    // the quarter turn, so the distance comes out as +0.064; the plain difference in x would be 0.
    EXPECT_NEAR(input.GetEyeDistance(), 0.064f, 1e-5f);
    EXPECT_TRUE(Near(input.GetNodeLocalPosition(5, 0), Vector3f(0.2f, 1, 0)));
    VRNodeStateList copied(kMemTempAlloc);
    input.CopyNodeStates(copied);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[2].nodeType, 5);

    // No centre-eye record: the relative pose is the identity, so the view only flips z.
    const Matrix4x4f flipOnly = input.GetEyeViewMatrix(0, 0);
    EXPECT_TRUE(CompareApproximately(flipOnly, Matrix4x4f{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}}, 1e-6f));

    // A left eye 3 cm left of the centre eye, on a Transform 2 m along x: the
    // view maps the eye's world position to the origin and looks down -z.
    gLog.fill = {Node(0, Vector3f(-0.03f, 0, 0)), Node(2, Vector3f(0, 0, 0))};
    // Two records now follow an update that had three. The plug-in does not touch the third, so
    // the update itself must clear old records first.
    input.UpdateNodeStates();
    EXPECT_EQ(input.GetNodes()[2].nodeType, 9); // the third record is unused again
    Transform* head = Make("head");
    head->SetLocalPosition(Vector3f(2, 0, 0));
    // The second argument is the instance id of the Transform that the eye's pose is relative to.
    // Its x of 2 plus the eye's -0.03 gives the world x of 1.97.
    const Matrix4x4f view = input.GetEyeViewMatrix(0, head->GetInstanceID());
    Vector3f eyeWorld(1.97f, 0, 0), ahead(1.97f, 0, -1), out;
    TransformPoints(view, &eyeWorld, sizeof(Vector3f), &out, sizeof(Vector3f), 1);
    EXPECT_TRUE(Near(out, Vector3f(0, 0, 0)));
    // A point one unit towards -z from the eye lands at z = +1, which shows the flip of the z
    // axis.
    TransformPoints(view, &ahead, sizeof(Vector3f), &out, sizeof(Vector3f), 1);
    EXPECT_TRUE(Near(out, Vector3f(0, 0, 1)));
}

TEST_F(VRInputTest, ATrackedTransformKeepsItsFirstPoseUntilRemovedOrReset)
{
    VRInput input(nullptr, &m_Plugin, m_ApplyHeadPosition);
    Transform* rig = Make("rig");
    rig->SetLocalPosition(Vector3f(1, 2, 3));
    rig->SetLocalRotation(kQuarterTurnY);
    const int32_t id = rig->GetInstanceID();
    // The pose at this moment is stored as the origin; moving the Transform afterwards does not
    // change it.
    input.AddTrackedObject(id);
    rig->SetLocalPosition(Vector3f(9, 9, 9));
    input.AddTrackedObject(id); // already tracked: the first pose stays
    input.AddTrackedObject(id + 100000); // no such object
    // Neither the repeated id nor the unknown one reaches the plug-in.
    EXPECT_EQ(gLog.tracked, std::vector<int32_t>{id});
    EXPECT_TRUE(Near(input.GetOriginPose(id).position, Vector3f(1, 2, 3)));
    // An id that is not tracked gives an origin at zero instead of an error.
    EXPECT_TRUE(Near(input.GetOriginPose(id + 1).position, Vector3f(0, 0, 0)));

    gLog.fill = {Node(3, Vector3f(1, 0, 0), kQuarterTurnY)};
    input.UpdateNodeStates();
    // The head's local offset turned by the first rotation, from the first position.
    EXPECT_TRUE(Near(input.GetNodeLocalPosition(3, id), Vector3f(1, 2, 2)));
    // Two quarter turns make a half turn, whose y is 1 or -1. Both signs mean the same rotation,
    // hence the absolute value.
    const Quaternionf halfTurn = input.GetNodeLocalRotation(3, id);
    EXPECT_NEAR(std::fabs(halfTurn.y), 1.0f, 1e-5f);

    // Removal writes the stored pose back, overwriting the (9, 9, 9) set above.
    input.RemoveTrackedObject(id);
    EXPECT_TRUE(Near(rig->GetLocalPosition(), Vector3f(1, 2, 3)));
    EXPECT_NEAR(rig->GetLocalRotation().y, kQuarterTurnY.y, 1e-6f);
    EXPECT_TRUE(Near(input.GetNodeLocalPosition(3, id), Vector3f(1, 0, 0))); // untracked: the record alone

    // Tracking starts afresh from the current pose, which the removal has just put back to (1, 2,
    // 3).
    input.AddTrackedObject(id);
    rig->SetLocalPosition(Vector3f(5, 5, 5));
    // The reset restores the Transform and also stops tracking it, so its origin reads as zero
    // afterwards.
    input.ResetNodes();
    EXPECT_TRUE(Near(rig->GetLocalPosition(), Vector3f(1, 2, 3)));
    EXPECT_TRUE(Near(input.GetOriginPose(id).position, Vector3f(0, 0, 0)));
    EXPECT_EQ(gLog.resets, 2);
}

TEST_F(VRInputTest, ControllerRecordsStartFromTheUnsetPattern)
{
    VRInput input(nullptr, &m_Plugin, m_ApplyHeadPosition);
    input.UpdateControllers();
    ASSERT_EQ(gLog.controllerCalls, 1);
    const VRControllerRecord& record = gLog.firstController;
    EXPECT_EQ(record.name[0], 0);
    // Axes and buttons start at 255, not 0, so a value the plug-in never wrote differs from an
    // axis at rest or a released button.
    EXPECT_EQ(record.axes[0], 255.0f);
    EXPECT_EQ(record.axes[27], 255.0f);
    for (uint8_t button : record.buttons)
        EXPECT_EQ(button, 255);
    EXPECT_EQ(input.GetControllers().size(), 12u);
}

TEST_F(VRInputTest, TheInputIsTheBackupTrackingProviderWhileItLives)
{
    // Declared outside the inner block so that it outlives the input; leaving the block destroys
    // the VRInput, which must withdraw its registration.
    InputDevice device;
    {
        VRInput input(nullptr, &m_Plugin, m_ApplyHeadPosition);
        device.input = &input;
        SetIVRDevice(&device);
        ASSERT_EQ(m_XR.backup, &input.GetTracking());
        IXRInputBackupTrackingProvider& tracking = *m_XR.backup;
        gLog.fill = {Node(4, Vector3f(0.5f, 0, 0))};
        input.UpdateNodeStates();
        EXPECT_EQ(tracking.GetUpdateCount(), 1u);
        // The query goes from the provider to the current device and from there back to the
        // input's records.
        EXPECT_EQ(tracking.GetNodeLocalPosition(4).x, 0.5f);
        VRNodeStateList states(kMemTempAlloc);
        tracking.GetNodeStates(states);
        EXPECT_EQ(states.size(), 1u);
        tracking.SetPositionTrackingDisabled(true);
        EXPECT_FALSE(m_ApplyHeadPosition);
        EXPECT_TRUE(tracking.GetPositionTrackingDisabled());
        tracking.Recenter();
        device.active = false;
        tracking.Recenter();
        // Two calls but one event: the recentre made while the device was inactive is not passed
        // on.
        EXPECT_EQ(gLog.events, std::vector<uint64_t>{kVRDeviceEventRecenter});
    }
    EXPECT_EQ(m_XR.backup, nullptr);
}

TEST_F(VRInputTest, ImpulsesAndBuffersAreCheckedAndAnImpulseWithoutItsEntryIsBuffered)
{
    VRInput input(nullptr, &m_Plugin, m_ApplyHeadPosition);
    VRHaptics& haptics = input.GetHaptics();
    gLog.capabilities = {2, 0, 1, {}, 320, 256, 64};
    ASSERT_TRUE(haptics.CreateDevice(7));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);

    // Without an impulse entry the impulse becomes samples: 0.1 s at 320 per second gives 32
    // bytes, each 0.5 * 255 = 127.5 cut down to 127.
    EXPECT_TRUE(haptics.SendImpulse(7, 1, 0.5f, 0.1f));
    ASSERT_TRUE(haptics.GetChannelBuffer(7, 1, bytes));
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 127);
    EXPECT_EQ(bytes[31], 127);
    // A script's long duration fills at most the device's buffer.
    EXPECT_TRUE(haptics.SendImpulse(7, 0, 1.0f, 3600.0f));
    // One hour at 320 samples per second would be 1,152,000 bytes; the device's limit of 256 holds
    // the buffer down.
    ASSERT_TRUE(haptics.GetChannelBuffer(7, 0, bytes));
    EXPECT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[255], 255);

    const uint8_t payload[3] = {1, 2, 3};
    struct Case
    {
        int32_t id, channel;
        float amplitude, duration;
    };
    // In order: a negative amplitude, a negative duration, an unknown device, a channel just past
    // the two that exist (0 and 1), and a negative channel.
    for (const Case& c : {Case{7, 0, -0.1f, 0.1f}, Case{7, 0, 0.5f, -1.0f}, Case{8, 0, 0.5f, 0.1f}, Case{7, 2, 0.5f, 0.1f},
                          Case{7, -1, 0.5f, 0.1f}})
    {
        EXPECT_FALSE(haptics.SendImpulse(c.id, c.channel, c.amplitude, c.duration)) << c.id << " " << c.channel;
        // SendBuffer takes no amplitude or duration, so only the rows with a wrong device or
        // channel apply to it.
        if (c.amplitude >= 0 && c.duration >= 0)
        {
            EXPECT_FALSE(haptics.SendBuffer(c.id, c.channel, payload, 3));
        }
    }
    EXPECT_FALSE(haptics.SendBuffer(7, 0, nullptr, 3));
    EXPECT_FALSE(haptics.SendBuffer(7, 0, payload, 0));
    EXPECT_FALSE(haptics.GetChannelBuffer(7, 2, bytes));
    VRHapticCapabilities stored;
    EXPECT_TRUE(haptics.GetCapabilities(7, stored));
    EXPECT_EQ(stored.maxBufferSize, 256u);
    EXPECT_FALSE(haptics.GetCapabilities(8, stored));

    // Set after the input was made and still used, so the input reads the entry points through its
    // pointer at the time of the call.
    m_Plugin.hapticImpulse = &Impulse;
    gLog.impulseAnswer = false;
    EXPECT_FALSE(haptics.SendImpulse(7, 0, 0.5f, 0.1f)); // the plug-in's answer

    gLog.capabilities = {1, 0, 0, {}, 0, 0, 0};
    EXPECT_FALSE(haptics.CreateDevice(9)); // neither impulse nor buffer
    gLog.capabilitiesAnswer = false;
    EXPECT_FALSE(haptics.CreateDevice(10));
    // Without the entry point nothing describes the device, so it cannot be created.
    m_Plugin.hapticCapabilities = nullptr;
    EXPECT_FALSE(haptics.CreateDevice(11));
}

TEST_F(VRInputTest, BufferedHapticsDrainAsThePluginHasRoomAndStopClearsThem)
{
    VRInput input(nullptr, &m_Plugin, m_ApplyHeadPosition);
    VRHaptics& haptics = input.GetHaptics();
    gLog.capabilities = {1, 1, 1, {}, 320, 512, 64};
    ASSERT_TRUE(haptics.CreateDevice(3));
    std::vector<uint8_t> payload(100);
    // Each byte holds its own index, so a chunk's contents show which part of the payload it came
    // from.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(haptics.SendBuffer(3, 0, payload.data(), 100));
    // With room for 40 samples per update, 100 bytes go out as 40, 40 and 20. The fourth update
    // finds nothing left and makes no call.
    for (int frame = 0; frame < 4; ++frame)
        input.UpdateHaptics();
    ASSERT_EQ(gLog.bufferCalls.size(), 3u);
    EXPECT_EQ(gLog.bufferCalls[0].size(), 40u);
    EXPECT_EQ(gLog.bufferCalls[1].size(), 40u);
    EXPECT_EQ(gLog.bufferCalls[2].size(), 20u);
    // The second chunk starts at byte 40 and the last one ends at byte 99, so nothing is repeated
    // or lost between updates.
    EXPECT_EQ(gLog.bufferCalls[1][0], 40);
    EXPECT_EQ(gLog.bufferCalls[2][19], 99);
    EXPECT_FALSE(haptics.FindDevice(3)->bufferPlaying);

    // A full device still hears of the channel, with nothing to take.
    ASSERT_TRUE(haptics.SendBuffer(3, 0, payload.data(), 100));
    gLog.freeSamples = 0;
    input.UpdateHaptics();
    ASSERT_EQ(gLog.bufferCalls.size(), 4u);
    EXPECT_TRUE(gLog.bufferCalls[3].empty());
    // Nothing was taken, so the channel keeps its data and still counts as playing.
    EXPECT_TRUE(haptics.FindDevice(3)->bufferPlaying);
    haptics.Stop(3);
    haptics.Stop(4); // unknown: nothing
    // The unknown id 4 does not reach the plug-in's stop entry.
    EXPECT_EQ(gLog.stops, std::vector<int32_t>{3});
    EXPECT_FALSE(haptics.FindDevice(3)->bufferPlaying);
    // Room is given back, so the missing call below can only mean that stopping dropped the
    // waiting bytes.
    gLog.freeSamples = 40;
    input.UpdateHaptics();
    EXPECT_EQ(gLog.bufferCalls.size(), 4u); // nothing left to send
}
} // namespace
