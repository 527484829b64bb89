// The input kind over a test provider: connection reports and the Frame
// update, provider registration and its defaults, the older interface
// versions, state-at-time queries, the legacy-input flag, and the registry's
// indexes, notifications and listener replay.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Modules/XR/Subsystems/Input/XRInputListeners.h"
#include "Modules/XR/Subsystems/Input/XRInputSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
// The provider callbacks are plain functions with a null userData, so they log to a global. SetUp
// clears it, and tests clear it again where they only care about later calls.
std::vector<std::string> gInputLog;

int32_t Ok(void*, void*)
{
    return 0;
}
void Nothing(void*, void*) {}

void LogBegin(QuarnSubsystemHandle, void*)
{
    gInputLog.push_back("begin");
}
// Odd ids can be queried at a time and even ids can't, so a test chooses the behaviour through the
// id. The one feature gets index 0, which is the index Fill writes.
int32_t Describe(QuarnSubsystemHandle, void*, uint32_t id, IQuarnXRInputDeviceDefinition* definition)
{
    gInputLog.push_back("describe " + std::to_string(id));
    definition->SetName(("device " + std::to_string(id)).c_str());
    definition->SetCanQueryForDeviceStateAtTime(id % 2 == 1);
    definition->AddFeatureWithUsage("trigger", kXRFeatureAxis1D, "Trigger");
    return 0;
}
// The logged kind is 0 for the Frame update and 1 for the update before rendering. The setter's
// result is passed on, so a failed write counts as a failed fill.
int32_t Fill(QuarnSubsystemHandle, void*, uint32_t id, uint32_t kind, XRInputDeviceState* state)
{
    gInputLog.push_back("fill " + std::to_string(id) + " kind " + std::to_string(kind));
    return XRInputDeviceState::SetAxis1DValue(state, 0, 0.5f);
}
int32_t HandleEvent(QuarnSubsystemHandle, void*, uint32_t type, uint32_t id, void*, uint32_t)
{
    gInputLog.push_back("event " + std::to_string(type) + " " + std::to_string(id));
    return 0;
}
// Stamps the requested time on the state it is given, which lets a test tell which of the device's
// two states was passed in.
int32_t Query(QuarnSubsystemHandle, void*, int64_t time, uint32_t id, XRInputDeviceState* state)
{
    gInputLog.push_back("query " + std::to_string(id) + " at " + std::to_string(time));
    return XRInputDeviceState::SetStateTimestamp(state, time);
}

constexpr QuarnXRInputProvider kProvider{nullptr, &LogBegin, &Describe, &Fill, &HandleEvent, &Query};
// The older struct has the same callbacks except the query at a time.
constexpr QuarnXRInputProviderLegacy kLegacyProvider{nullptr, &LogBegin, &Describe, &Fill, &HandleEvent};

struct RecordingListener : IXRInputSubsystemListener
{
    // The replay is called here and not in a base constructor, because a virtual call from a base
    // constructor would not reach the overrides below. By the time this body runs, seen has been
    // constructed as well.
    RecordingListener() { ReplayConnectedDevices(); }
    void OnDeviceConnected(XRInputDevice* device) override { seen.push_back("connected " + std::string(device->definition.name.c_str())); }
    void OnDeviceDisconnected(XRInputDevice* device) override { seen.push_back("disconnected " + std::string(device->definition.name.c_str())); }
    void OnUpdate(XRInputUpdateKind kind) override { seen.push_back("update " + std::to_string(kind)); }
    std::vector<std::string> seen;
};

// Builds real subsystems from a JSON descriptor and drives them through the registry. Reports are
// only queued when made; FrameUpdate applies them, so most tests report, update and then look.
class XRInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gInputLog.clear();
        // Other suites may leave a registry whose frame lists were reset.
        XRInputDeviceRegistry::Destroy();
        // Index 0 is the plain descriptor behind input; index 1 is used only by the legacy-input
        // test.
        m_Json = m_Prototype.CreateJsonObject(R"({"inputs": [{"id": "in"}, {"id": "strict", "disablesLegacyInput": true}]})");
        // Every descriptor needs its lifecycle callbacks before Create, which initializes the
        // instance at once and expects success.
        for (uint32_t i = 0; i < 2; ++i)
            static_cast<XRSubsystemDescriptor*>(m_Json->GetDescriptor(i))->SetLifecycleProvider({nullptr, &Ok, &Ok, &Nothing, &Nothing});
        input = Create(0);
    }
    void TearDown() override
    {
        // Instances go first, as they point to descriptors owned by the JSON object, and the
        // registry goes last, as Shutdown gives the slot back to it. A test may already have shut
        // its instance down, so Shutdown must tolerate a second call.
        for (XRInputSubsystem* instance : m_Instances)
        {
            instance->Shutdown();
            XRDelete(instance);
        }
        XRDelete(m_Json);
        XRInputDeviceRegistry::Destroy();
    }

    XRInputSubsystem* Create(uint32_t descriptorIndex)
    {
        XRSubsystemDescriptor* descriptor = m_Json->GetDescriptor(descriptorIndex);
        auto* instance = static_cast<XRInputSubsystem*>(descriptor->CreateInstance());
        instance->SetDescriptor(descriptor);
        // The descriptor has to be set before Initialize. This is EXPECT and not ASSERT because
        // gtest's ASSERT macros return without a value and don't compile in a function that
        // returns one.
        EXPECT_EQ(instance->Initialize(), kXRSuccess);
        m_Instances.push_back(instance);
        return instance;
    }
    // Going through the registry runs the subsystems first and the listeners after them, as the
    // order in the listener logs shows.
    static void FrameUpdate() { XRInputDeviceRegistry::Get().Update(kXRInputUpdateFrame); }

    XRInputSubsystemDescriptor m_Prototype;
    XRJsonObject* m_Json = nullptr;
    std::vector<XRInputSubsystem*> m_Instances;
    XRInputSubsystem* input = nullptr;
};
} // namespace

TEST_F(XRInputTest, ConnectionsWaitForTheFrameUpdateAndListenersSeeThemInOrder)
{
    RecordingListener listener;
    ASSERT_EQ(input->RegisterInputProvider(&kProvider), kXRSuccess);
    EXPECT_EQ(input->ReportDeviceConnected(4), kXRSuccess);
    // A repeated report succeeds but adds nothing: one device is described, and listeners hear of
    // it once.
    EXPECT_EQ(input->ReportDeviceConnected(4), kXRSuccess);
    EXPECT_EQ(input->ReportDeviceConnected(kXRInvalidProviderDeviceId), kXRInvalidArguments);
    EXPECT_EQ(input->ReportDeviceDisconnected(9), kXRSuccess); // unknown: ignored
    EXPECT_EQ(input->FindDevice(4), nullptr);

    // The update before rendering doesn't apply queued reports or call BeginUpdate, so with no
    // device connected the provider isn't called at all.
    XRInputDeviceRegistry::Get().Update(kXRInputUpdateBeforeRender);
    EXPECT_EQ(input->FindDevice(4), nullptr);
    EXPECT_EQ(gInputLog, std::vector<std::string>{});

    FrameUpdate();
    // Begin comes once, then the queued connection is described, and the state is filled last, so
    // a new device has values in the same frame.
    EXPECT_EQ(gInputLog, (std::vector<std::string>{"begin", "describe 4", "fill 4 kind 0"}));
    EXPECT_EQ(input->GetDeviceIds().size(), 1u);

    // Both reports fall into one frame and don't cancel out: listeners see the connection and then
    // the disconnection, although the device is gone by the end of the update.
    input->ReportDeviceConnected(5);
    input->ReportDeviceDisconnected(5);
    FrameUpdate();
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"update 1", "connected device 4", "update 0", "connected device 5", "disconnected device 5", "update 0"}));
    EXPECT_EQ(input->FindDevice(5), nullptr);

    gInputLog.clear();
    XRInputDeviceRegistry::Get().Update(kXRInputUpdateBeforeRender);
    EXPECT_EQ(gInputLog, std::vector<std::string>{"fill 4 kind 1"});
    float trigger = 0;
    EXPECT_TRUE(TryGetAxis1D(*input->FindDevice(4), 0, trigger));
    EXPECT_EQ(trigger, 0.5f);
}

// A rejected registration doesn't keep the provider that worked before. The subsystem falls back
// to defaults that describe nothing, fail events and don't support queries, and the empty log
// shows that the earlier callbacks are no longer called.
TEST_F(XRInputTest, AnIncompleteProviderRestoresTheDefaults)
{
    ASSERT_EQ(input->RegisterInputProvider(&kProvider), kXRSuccess);
    QuarnXRInputProvider incomplete = kProvider;
    incomplete.HandleDeviceEvent = nullptr;
    EXPECT_EQ(input->RegisterInputProvider(&incomplete), kXRInvalidArguments);
    EXPECT_EQ(input->RegisterInputProvider(nullptr), kXRInvalidArguments);
    EXPECT_EQ(input->GetProvider().userData, nullptr);

    input->ReportDeviceConnected(1);
    FrameUpdate();
    ASSERT_NE(input->FindDevice(1), nullptr); // described by nobody: an empty definition
    EXPECT_TRUE(input->FindDevice(1)->definition.name.empty());
    const XRInputDeviceId id = input->FindDevice(1)->GetId();
    EXPECT_EQ(input->HandleDeviceEvent(3, id, nullptr, 0), kXRFailure);
    EXPECT_EQ(input->QueryDeviceStateAtTime(id, 10), kXRNotSupported);
    EXPECT_TRUE(gInputLog.empty());

    // BeginUpdate and the query may be null; HandleDeviceEvent may not, as the rejection above
    // shows.
    QuarnXRInputProvider noBegin = kProvider;
    noBegin.BeginUpdate = nullptr;
    noBegin.QueryDeviceStateAtTime = nullptr;
    EXPECT_EQ(input->RegisterInputProvider(&noBegin), kXRSuccess);
    FrameUpdate();
    // Device 1 outlives the change of provider. The new one fills its state but isn't asked to
    // describe it again.
    EXPECT_EQ(gInputLog, std::vector<std::string>{"fill 1 kind 0"});
}

TEST_F(XRInputTest, QueriesAtATimeAndDeviceEvents)
{
    input->RegisterInputProvider(&kProvider);
    input->ReportDeviceConnected(1); // odd ids set the can-query flag
    input->ReportDeviceConnected(2);
    FrameUpdate();
    const XRInputDeviceId flagged = input->FindDevice(1)->GetId();
    const XRInputDeviceId unflagged = input->FindDevice(2)->GetId();
    // The device's flag decides: device 2 is refused although the provider has a query callback.
    EXPECT_EQ(input->QueryDeviceStateAtTime(unflagged, 7), kXRNotSupported);
    EXPECT_EQ(input->QueryDeviceStateAtTime(flagged, 7), kXRSuccess);
    // A query writes to its own state and leaves the regular one alone. The regular timestamp
    // stays 0 because Fill sets only the axis.
    EXPECT_EQ(input->FindDevice(1)->stateAtTime.timestamp, 7u);
    EXPECT_EQ(input->FindDevice(1)->state.timestamp, 0u);

    // Another subsystem's high half finds nothing, even with a matching low half.
    XRInputSubsystem* other = Create(0);
    const XRInputDeviceId foreign = MakeXRInputDeviceId(static_cast<uint32_t>(other->GetRegistryIndex()), 1);
    EXPECT_EQ(input->GetDevice(foreign), nullptr);
    EXPECT_EQ(input->QueryDeviceStateAtTime(foreign, 7), kXRInvalidArguments);
    EXPECT_EQ(input->GetDevice(flagged), input->FindDevice(1));

    // The registry picks the subsystem by the high half of the id. Slot 40 is empty, so the second
    // event fails without reaching a provider, and the last log entry is still the first event,
    // carrying only the low half, 1.
    EXPECT_EQ(XRInputDeviceRegistry::Get().SendDeviceEvent(6, flagged, nullptr, 0), kXRSuccess);
    EXPECT_EQ(XRInputDeviceRegistry::Get().SendDeviceEvent(6, MakeXRInputDeviceId(40, 1), nullptr, 0), kXRFailure);
    EXPECT_EQ(gInputLog.back(), "event 6 1");
}

TEST_F(XRInputTest, OlderInterfaceVersionsAdaptTheirProviders)
{
    XRInputKind::RegisterInterface();
    const auto* current = static_cast<const IQuarnXRInput*>(GetPluginInterfaces()->FindInterface(&kXRInputSubsystemGUID));
    const auto* oldest = static_cast<const IQuarnXRInputLegacy1*>(GetPluginInterfaces()->FindInterface(&kXRInputSubsystemLegacyGUIDs[0]));
    const auto* second = static_cast<const IQuarnXRInputLegacy2*>(GetPluginInterfaces()->FindInterface(&kXRInputSubsystemLegacyGUIDs[1]));
    ASSERT_TRUE(current && oldest && second);
    // The older tables share functions with the current one, so a plugin built against them runs
    // the same code for these calls.
    EXPECT_EQ(oldest->AddFeature, current->AddFeature);
    EXPECT_EQ(oldest->SetRotationValue, current->SetRotationValue);
    EXPECT_EQ(second->SetEyesValue, current->SetEyesValue);
    EXPECT_EQ(current->RegisterInputProvider(nullptr, &kProvider), kXRInvalidArguments);
    EXPECT_EQ(current->SetName(nullptr, "x"), kXRInvalidArguments);
    // This function returns a feature index and no status, so its error is the invalid index.
    EXPECT_EQ(current->AddFeature(nullptr, "x", kXRFeatureBinary), kXRInvalidFeatureIndex);

    for (int version = 1; version <= 2; ++version)
    {
        gInputLog.clear();
        QuarnSubsystemHandle handle = input->GetHandle();
        const int32_t result = version == 1 ? oldest->RegisterInputProvider(handle, &kLegacyProvider) : second->RegisterInputProvider(handle, &kLegacyProvider);
        ASSERT_EQ(result, kXRSuccess);
        // Gives 13 for version 1 and 15 for version 2. Both are odd, which sets the can-query
        // flag, and they differ, so the second pass connects a device of its own.
        const uint32_t id = 10 + 2 * version + 1; // flagged
        current->ReportDeviceConnected(handle, id);
        FrameUpdate();
        EXPECT_EQ(gInputLog.front(), "begin");
        ASSERT_NE(input->FindDevice(id), nullptr);
        // A flagged device of an older provider has no query: 1.
        EXPECT_EQ(input->QueryDeviceStateAtTime(input->FindDevice(id)->GetId(), 5), kXRFailure) << version;

        // Older providers are checked for required callbacks too, here the one that fills the
        // state.
        QuarnXRInputProviderLegacy incomplete = kLegacyProvider;
        incomplete.FillDeviceState = nullptr;
        EXPECT_EQ(version == 1 ? oldest->RegisterInputProvider(handle, &incomplete) : second->RegisterInputProvider(handle, &incomplete), kXRInvalidArguments);
    }
}

// Only a subsystem whose descriptor says disablesLegacyInput touches the flag: starting the plain
// one leaves it on, while starting the strict one turns it off until it stops.
TEST_F(XRInputTest, DisablesLegacyInputFlipsTheRegistryFlagOnStartAndStop)
{
    XRInputDeviceRegistry& registry = XRInputDeviceRegistry::Get();
    ASSERT_EQ(input->Start(), kXRSuccess);
    EXPECT_TRUE(registry.IsLegacyInputEnabled());
    input->Stop();

    XRInputSubsystem* strict = Create(1);
    ASSERT_EQ(strict->Start(), kXRSuccess);
    EXPECT_FALSE(registry.IsLegacyInputEnabled());
    strict->Stop();
    EXPECT_TRUE(registry.IsLegacyInputEnabled());
}

TEST_F(XRInputTest, ShutdownDisconnectsEveryDeviceAndFreesTheSlot)
{
    input->RegisterInputProvider(&kProvider);
    input->ReportDeviceConnected(1);
    input->ReportDeviceConnected(2);
    FrameUpdate();
    // Created after the connections, so it learns of both devices from the replay alone.
    RecordingListener late; // replays in connection order
    EXPECT_EQ(late.seen, (std::vector<std::string>{"connected device 1", "connected device 2"}));
    // Read before Shutdown, which sets the index to -1; the old value is needed to check that the
    // slot is empty.
    const int32_t index = input->GetRegistryIndex();
    input->Shutdown();
    EXPECT_EQ(late.seen.size(), 4u);
    EXPECT_EQ(late.seen[2], "disconnected device 1");
    EXPECT_EQ(input->GetRegistryIndex(), -1);
    EXPECT_EQ(XRInputDeviceRegistry::Get().GetSubsystem(static_cast<uint32_t>(index)), nullptr);
    EXPECT_TRUE(XRInputDeviceRegistry::Get().GetConnectedIds().empty());
}

// Four threads connect 50 ids each and disconnect the odd ones: 4 * (50 - 25) = 100 remain. The id
// ranges start 100 apart, so threads don't share ids. The queue must keep the order within a
// thread, since a disconnect applied before its connect would be ignored and leave the device in.
TEST_F(XRInputTest, ReportsFromThreadsAllArrive)
{
    input->RegisterInputProvider(&kProvider);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (uint32_t i = 0; i < 50; ++i)
            {
                input->ReportDeviceConnected(t * 100 + i);
                if (i % 2)
                    input->ReportDeviceDisconnected(t * 100 + i);
            }
        });
    // Joined before the update, so the whole queue is applied in this one frame.
    for (std::thread& thread : threads)
        thread.join();
    FrameUpdate();
    EXPECT_EQ(input->GetDeviceIds().size(), 100u);
}

TEST(XRInputDeviceRegistry, SlotsAreReusedAndUpdatesRunOnTheirLists)
{
    // Stands in for a subsystem and records only the update kinds; the other methods are there
    // because the interface needs them.
    struct Fake : IXRInputSubsystem
    {
        void Update(XRInputUpdateKind kind) override { kinds.push_back(kind); }
        int32_t HandleDeviceEvent(uint32_t, XRInputDeviceId, void*, uint32_t) override { return 0; }
        XRInputDevice* GetDevice(XRInputDeviceId) override { return nullptr; }
        dynamic_array<XRInputDeviceId> GetDeviceIds() const override { return dynamic_array<XRInputDeviceId>(); }
        XRInputDevice* FindDevice(uint32_t) override { return nullptr; }
        const char* GetId() const override { return "fake"; }
        int32_t QueryDeviceStateAtTime(XRInputDeviceId, int64_t) override { return 0; }
        std::vector<uint32_t> kinds;
    } subsystems[4];
    XRInputDeviceRegistry::Destroy();
    XRInputDeviceRegistry& registry = XRInputDeviceRegistry::Get();
    // The largest 32-bit value marks a failed registration, because 0 is a valid slot.
    EXPECT_EQ(registry.RegisterSubsystem(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(registry.RegisterSubsystem(&subsystems[0]), 0u);
    EXPECT_EQ(registry.RegisterSubsystem(&subsystems[1]), 1u);
    EXPECT_EQ(registry.RegisterSubsystem(&subsystems[2]), 2u);
    registry.UnregisterSubsystem(1);
    // Unregistering an unused index does nothing. The next registration then takes the freed slot
    // 1 and not a new slot 3.
    registry.UnregisterSubsystem(17);
    EXPECT_EQ(registry.RegisterSubsystem(&subsystems[3]), 1u);

    // The twice-connected id notifies once.
    QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(0, 3));
    definition.SetName("d");
    XRInputDevice device(definition);
    RecordingListener listener;
    registry.OnDeviceConnected(&device);
    registry.OnDeviceConnected(&device);
    registry.OnDeviceDisconnected(&device);
    registry.OnDeviceDisconnected(&device);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"connected d", "disconnected d"}));

    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    // The update list runs the Frame kind and frameStarted the one before rendering. Subsystem 3
    // took over slot 1 and hears both; subsystem 1, which left, hears neither.
    lists.update.Invoke();
    lists.frameStarted.Invoke();
    EXPECT_EQ(subsystems[0].kinds, (std::vector<uint32_t>{kXRInputUpdateFrame, kXRInputUpdateBeforeRender}));
    EXPECT_EQ(subsystems[3].kinds, subsystems[0].kinds);
    EXPECT_TRUE(subsystems[1].kinds.empty());
    // Destroyed while the fakes are still in scope, because the registry was given raw pointers to
    // these locals.
    XRInputDeviceRegistry::Destroy();
    lists.update.Invoke(); // unsubscribed with the registry
    EXPECT_EQ(subsystems[0].kinds.size(), 2u);
}

namespace
{
// The recorder is a plain function pointer without a context argument, so deliveries go to a
// global.
std::vector<std::pair<XRInputDeviceId, bool>> gDelivered;
void RecordDelivery(XRInputDeviceId id, bool connected)
{
    gDelivered.emplace_back(id, connected);
}
} // namespace

TEST_F(XRInputTest, ConnectionEventsReachScriptsOnTheNextFrameUpdateConnectFirst)
{
    gDelivered.clear();
    // Has to exist before the frame update, since it collects the connection events as a listener.
    XRInputDevices devices;
    input->RegisterInputProvider(&kProvider);
    input->ReportDeviceConnected(3);
    input->ReportDeviceDisconnected(3);
    // Neither applies the reports nor delivers anything, so the recorder set next catches the
    // complete sequence.
    XRInputDeviceRegistry::Get().Update(kXRInputUpdateBeforeRender);
    XRInputDevices::SetRecorderForTests(&RecordDelivery);
    FrameUpdate(); // the subsystems apply the reports, then the listeners deliver
    EXPECT_TRUE(devices.GetPending().empty());
    // Removed so that the second half runs without any receiver, and so that the static pointer
    // doesn't stay set for later tests.
    XRInputDevices::SetRecorderForTests(nullptr);
    const XRInputDeviceId id = MakeXRInputDeviceId(static_cast<uint32_t>(input->GetRegistryIndex()), 3);
    EXPECT_EQ(gDelivered, (std::vector<std::pair<XRInputDeviceId, bool>>{{id, true}, {id, false}}));

    // Without scripting (no managed class) the events are dropped, not kept for later.
    input->ReportDeviceConnected(4);
    FrameUpdate();
    FrameUpdate();
    EXPECT_TRUE(devices.GetPending().empty());
}

TEST_F(XRInputTest, DisconnectedDevicesKeepTheirDefinitionUntilTheyReturn)
{
    XRDisconnectedDeviceInfo info;
    input->RegisterInputProvider(&kProvider);
    input->ReportDeviceConnected(6);
    FrameUpdate();
    // Copied while the device is connected; after the disconnect FindDevice would no longer find
    // it.
    const XRInputDeviceId id = input->FindDevice(6)->GetId();
    EXPECT_EQ(info.Find(id), nullptr);
    input->ReportDeviceDisconnected(6);
    FrameUpdate();
    // Must stop the test on failure, because the next lines use the returned pointer. The kept
    // definition still has the device's name and its one feature.
    ASSERT_NE(info.Find(id), nullptr);
    EXPECT_STREQ(info.Find(id)->name.c_str(), "device 6");
    EXPECT_EQ(info.Find(id)->features.size(), 1u);
    input->ReportDeviceConnected(6);
    FrameUpdate();
    // The entry is dropped when the same id connects again, so a device is listed here only while
    // it is away.
    EXPECT_EQ(info.Find(id), nullptr);
    EXPECT_TRUE(info.GetDefinitions().empty());
}
