// XR input devices in the newer input system: the description, bridging by id
// and serial number under the player setting, state events on change, the
// device commands, and the states too large for one event.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/Input/XRInputListeners.h"
#include "Modules/XR/Subsystems/Input/XRInputToVantu.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/InputModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The input system's native side as the bridge sees it: registrations,
// queued events (copied) and removals.
struct RecordingInput : IInput
{
    void Initialize() override {}
    void Shutdown() override {}
    void NotifyDeviceConfigurationChanged(int32_t, double) override {}
    double GetCurrentTime() override { return now; }
    void SetRunState(int64_t) override {}
    // The caller's buffer is copied rather than kept, so a test can compare an earlier event with
    // a later one even if the sender reuses its memory.
    bool QueueEvent(InputEventHeader* event) override
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(event);
        uint16_t size = 0;
        // The event states its own length as a 16-bit number at byte 4, and exactly that many
        // bytes are copied from its start. An event whose length field is larger than its buffer
        // would make the next line read past the end. memcpy reads the field without relying on
        // the alignment of the pointer.
        std::memcpy(&size, bytes + 4, 2);
        events.emplace_back(bytes, bytes + size);
        return true;
    }
    void QueueValueEvent(uint32_t, int32_t, uint32_t, double) override {}
    void RemoveDevice(int32_t deviceId, double) override { removed.push_back(deviceId); }
    int32_t RegisterDevice(const DeviceDescriptionFields&, InputDeviceCallbacks*) override { return 0; }
    // This is the one registration overload that records anything. The two others return 0 and
    // leave the vectors empty, so the tests also fail if the bridge registers through them.
    int32_t RegisterDevice(const core::string& description, InputDeviceCallbacks* callbacks) override
    {
        descriptions.push_back(description.c_str());
        devices.push_back(callbacks);
        // The size is taken after the push, so the first device gets id 11 and the second 12.
        // Tests rely on these numbers, and a registration that should not have happened would
        // shift the ids after it.
        return static_cast<int32_t>(descriptions.size()) + 10;
    }
    int32_t RegisterDevice(const DeviceDescriptionFieldsWithCapabilities&, InputDeviceCallbacks*) override { return 0; }

    // This is the clock the bridge reads through GetCurrentTime. Tests move it by hand and look
    // for the value in the event's time field.
    double now = 2.5;
    std::vector<std::string> descriptions;
    // These pointers are borrowed from the bridge. They dangle once the bridged device is removed,
    // so a test may send commands through them just while the device is connected.
    std::vector<InputDeviceCallbacks*> devices;
    std::vector<std::vector<uint8_t>> events;
    std::vector<int32_t> removed;
};

// Reads a T at a byte offset by copying, so the offset need not suit T's alignment. Nothing checks
// the range: offset + sizeof(T) must lie within the event, which is why tests assert that an event
// exists first.
template <class T>
T Field(const std::vector<uint8_t>& event, size_t offset)
{
    T value;
    std::memcpy(&value, event.data() + offset, sizeof(T));
    return value;
}

// The provider side of device commands: the last event and the answer to give.
struct CommandSubsystem : IXRInputSubsystem
{
    void Update(XRInputUpdateKind) override {}
    // Logs type, device id and size in decimal, and leaves the payload untouched. A call that does
    // not reach the provider therefore shows up as a missing log line.
    int32_t HandleDeviceEvent(uint32_t eventType, XRInputDeviceId id, void*, uint32_t size) override
    {
        log.push_back(std::to_string(eventType) + " " + std::to_string(id) + " " + std::to_string(size));
        return answer;
    }
    XRInputDevice* GetDevice(XRInputDeviceId) override { return nullptr; }
    dynamic_array<XRInputDeviceId> GetDeviceIds() const override { return dynamic_array<XRInputDeviceId>(); }
    XRInputDevice* FindDevice(uint32_t) override { return nullptr; }
    const char* GetId() const override { return "commands"; }
    int32_t QueryDeviceStateAtTime(XRInputDeviceId, int64_t) override { return 0; }

    int32_t answer = 0;
    std::vector<std::string> log;
};

class XRInputToVantuTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        XRInputDeviceRegistry::Destroy();
        m_PreviousInput = GetIInput();
        // The recorder must be in place before a device connects, since bridging registers with
        // the current input module. The previous module is kept so that TearDown can put it back
        // for other tests.
        SetIInput(&m_Input);
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->m_EnableNativePlatformBackendsForNewInputSystem = true;
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
        m_Bridge = XRNew<XRInputToVantu>(__FILE__, __LINE__);
    }
    void TearDown() override
    {
        // The bridge goes first. Its destruction removes the devices it still holds through the
        // input module, so m_Input must still be installed, and it was handed pointers to the
        // devices deleted just below. A test that deletes the bridge itself has to set m_Bridge to
        // null, or it would be deleted twice here.
        XRDelete(m_Bridge);
        for (XRInputDevice* device : m_Devices)
            XRDelete(device);
        XRInputDeviceRegistry::Destroy();
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        SetIInput(m_PreviousInput);
        ObjectModelTest::TearDown();
    }

    // Builds the standard test device, whose state takes 8 bytes: the trigger's 4 at offset 0, the
    // blob's 3 at offset 4 and the button's 1 at offset 7. Changing a feature here moves the
    // offsets and the capabilities text that the tests expect.
    XRInputDevice* Device(XRInputDeviceId id, const char* serial)
    {
        QuarnXRInputDeviceDefinition definition(id);
        definition.SetName("Wand");
        definition.SetManufacturer("Acme");
        definition.SetSerialNumber(serial);
        definition.SetRole(kXRInputRoleRightHanded);
        definition.AddFeatureWithUsage("trigger", kXRFeatureAxis1D, "Trigger");
        // Adds a second usage to feature 0, the trigger, so that the description has a feature
        // with two usage hints next to features with none.
        definition.AddFeatureUsage(0, "Squeeze");
        definition.AddCustomFeature("blob", 3);
        definition.AddFeature("button", kXRFeatureBinary);
        return Keep(definition);
    }
    // The fixture owns the new device until TearDown. Tests must not delete it, even after
    // disconnecting it.
    XRInputDevice* Keep(const QuarnXRInputDeviceDefinition& definition)
    {
        m_Devices.push_back(XRNew<XRInputDevice>(__FILE__, __LINE__, definition));
        return m_Devices.back();
    }

    RecordingInput m_Input;
    IInput* m_PreviousInput = nullptr;
    PlayerSettings* m_Settings = nullptr;
    XRInputToVantu* m_Bridge = nullptr;
    std::vector<XRInputDevice*> m_Devices;
};
} // namespace

TEST_F(XRInputToVantuTest, TheDescriptionCarriesTheFeatureLayoutInMemberOrder)
{
    // The first argument forms the upper 32 bits of the id and the second the lower, so (1, 7)
    // gives 4294967296 + 7 = 4294967303, the deviceId in the expected text.
    XRInputDevice* device = Device(MakeXRInputDeviceId(1, 7), "S-1");
    device->definition.SetCanQueryForDeviceStateAtTime(true);
    const std::string trigger = std::to_string(GetXRInputUsageId("Trigger"));
    const std::string squeeze = std::to_string(GetXRInputUsageId("Squeeze"));
    // The comparison is of exact text, so member order and spacing count. A feature without a
    // custom size carries 4294967295, the largest 32-bit value, while the blob carries its 3.
    const std::string capabilities =
        R"({"deviceName":"Wand","manufacturer":"Acme","serialNumber":"S-1","deviceRole":3,"deviceId":4294967303,"inputFeatures":[)"
        R"({"name":"trigger","usageHints":[{"content":"Trigger","id":)" + trigger + R"(},{"content":"Squeeze","id":)" + squeeze +
        R"(}],"featureType":3,"customSize":4294967295},)"
        R"({"name":"blob","usageHints":[],"featureType":0,"customSize":3},)"
        R"({"name":"button","usageHints":[],"featureType":1,"customSize":4294967295}],"CanQueryForDeviceStateAtTime":true})";
    EXPECT_EQ(WriteXRVantuCapabilities(device->definition).c_str(), capabilities);

    m_Bridge->OnDeviceConnected(device);
    ASSERT_EQ(m_Input.descriptions.size(), 1u);
    std::string escaped;
    // The capabilities are JSON stored as a string inside the outer JSON, so their quotes need a
    // backslash. The text holds no backslashes or control characters, so quotes are all this loop
    // has to handle.
    for (char c : capabilities)
    {
        if (c == '"')
            escaped += '\\';
        escaped += c;
    }
    EXPECT_EQ(m_Input.descriptions[0], R"({"interface":"XRInputV1","type":"","product":"Wand","manufacturer":"Acme","serial":"S-1","version":"","capabilities":")" +
                                           escaped + "\"}");
    ASSERT_EQ(m_Bridge->GetDevices().size(), 1u);
    // The callback object given to the input system is the bridge's own entry, not a separate
    // wrapper.
    EXPECT_EQ(m_Input.devices[0], m_Bridge->GetDevices()[0]);

    // A role never set is -1.
    QuarnXRInputDeviceDefinition bare(MakeXRInputDeviceId(0, 1));
    EXPECT_NE(std::string(WriteXRVantuCapabilities(bare).c_str()).find(R"("deviceRole":-1,)"), std::string::npos);
}

TEST_F(XRInputToVantuTest, DevicesAreBridgedOncePerIdAndSerialAndRemovedOnDisconnection)
{
    const XRInputDeviceId id = MakeXRInputDeviceId(0, 3);
    XRInputDevice* first = Device(id, "A");
    m_Bridge->OnDeviceConnected(first);
    // This is a different XRInputDevice object with an equal id and serial, so the match is made
    // on those values and not on the pointer.
    m_Bridge->OnDeviceConnected(Device(id, "A"));
    EXPECT_EQ(m_Bridge->GetDevices().size(), 1u) << "same id and serial";
    XRInputDevice* other = Device(id, "B");
    m_Bridge->OnDeviceConnected(other);
    ASSERT_EQ(m_Bridge->GetDevices().size(), 2u);
    // Id 12 also proves that the duplicate was turned down before registration. Had it been
    // registered, it would have used up 12 and this device would have 13.
    EXPECT_EQ(m_Bridge->GetDevices()[1]->GetInputDeviceId(), 12);

    // Both bridged devices share the same XR id, so disconnection has to compare the serial as
    // well. Matching by id alone could remove device 11 instead.
    m_Bridge->OnDeviceDisconnected(other);
    EXPECT_EQ(m_Input.removed, (std::vector<int32_t>{12}));
    ASSERT_EQ(m_Bridge->GetDevices().size(), 1u);
    EXPECT_EQ(m_Bridge->GetDevices()[0]->GetInputDeviceId(), 11);
    // The bridge's end removes the devices it still holds.
    XRDelete(m_Bridge);
    m_Bridge = nullptr;
    EXPECT_EQ(m_Input.removed, (std::vector<int32_t>{12, 11}));
}

TEST_F(XRInputToVantuTest, ASettingOffAtConnectionNeverBridgesThatDevice)
{
    m_Settings->m_EnableNativePlatformBackendsForNewInputSystem = false;
    XRInputDevice* device = Device(MakeXRInputDeviceId(0, 1), "A");
    m_Bridge->OnDeviceConnected(device);
    m_Settings->m_EnableNativePlatformBackendsForNewInputSystem = true;
    // The setting counts at the moment of connection. Turning it on afterwards does not make an
    // update pick the device up; it would have to connect again.
    m_Bridge->OnUpdate(kXRInputUpdateFrame);
    EXPECT_TRUE(m_Bridge->GetDevices().empty());
    EXPECT_TRUE(m_Input.descriptions.empty());
    EXPECT_TRUE(m_Input.events.empty());
    // Without the input system's module nothing is bridged either.
    SetIInput(nullptr);
    // The setting is on by now, so the missing input module is the sole reason for this device to
    // be passed over.
    m_Bridge->OnDeviceConnected(Device(MakeXRInputDeviceId(0, 2), "B"));
    EXPECT_TRUE(m_Bridge->GetDevices().empty());
}

TEST_F(XRInputToVantuTest, StateEventsGoOutWholeAndOnlyWhenTheStateChanged)
{
    XRInputDevice* device = Device(MakeXRInputDeviceId(0, 1), "A");
    m_Bridge->OnDeviceConnected(device);
    const uint32_t stateSize = device->state.bufferSize;
    ASSERT_EQ(stateSize, 8u);

    // No value has been set on the device yet, so this event cannot come from a change. It gives
    // the input system a starting state.
    m_Bridge->OnUpdate(kXRInputUpdateFrame);
    ASSERT_EQ(m_Input.events.size(), 1u) << "the first update always sends";
    // Both kinds of update run the same comparison with the state last sent, so neither repeats
    // it.
    m_Bridge->OnUpdate(kXRInputUpdateBeforeRender);
    m_Bridge->OnUpdate(kXRInputUpdateFrame);
    EXPECT_EQ(m_Input.events.size(), 1u) << "unchanged";

    // Feature 2 is the button, the last byte of the state. The check on event[24 + 7] below looks
    // for exactly this byte.
    XRInputDeviceState::SetBinaryValue(&device->state, 2, true);
    m_Input.now = 4.0;
    m_Bridge->OnUpdate(kXRInputUpdateBeforeRender);
    ASSERT_EQ(m_Input.events.size(), 2u);
    const std::vector<uint8_t>& event = m_Input.events[1];
    // The state starts at byte 24. Before it lie the type at 0, the size at 4, the device id at 6,
    // the time at 8 and the state format at 20. With 8 bytes of state the whole event, and so its
    // size field, is 32.
    ASSERT_EQ(event.size(), 24u + stateSize);
    EXPECT_EQ(Field<uint32_t>(event, 0), 0x53544154u);
    EXPECT_EQ(Field<uint16_t>(event, 4), 24 + stateSize);
    EXPECT_EQ(Field<uint16_t>(event, 6), 11);
    EXPECT_EQ(Field<double>(event, 8), 4.0);
    EXPECT_EQ(Field<uint32_t>(event, 20), 0x58525330u);
    EXPECT_EQ(std::memcmp(event.data() + 24, device->state.buffer, stateSize), 0);
    EXPECT_EQ(event[24 + 7], 1);
}

TEST_F(XRInputToVantuTest, CommandsAnswerTheInterfaceQuerySyncAndReachTheProvider)
{
    CommandSubsystem subsystem;
    // The registry's index goes into the upper half of the device id below. That is how a command
    // sent to the bridged device finds this provider.
    const uint32_t index = XRInputDeviceRegistry::Get().RegisterSubsystem(&subsystem);
    XRInputDevice* device = Device(MakeXRInputDeviceId(index, 4), "A");
    m_Bridge->OnDeviceConnected(device);
    InputDeviceCallbacks& bridged = *m_Input.devices[0];

    // The value 7 differs from the 1 that the command writes, so both a write and an untouched
    // payload can be seen.
    uint8_t payload[2] = {7, 7};
    EXPECT_EQ(bridged.ExecuteCommand(0x51524942, payload, 1), 1);
    EXPECT_EQ(payload[0], 1);
    payload[0] = 7;
    // The command insists on a payload of exactly one byte. With two it answers -1 and writes
    // nothing.
    EXPECT_EQ(bridged.ExecuteCommand(0x51524942, payload, 2), -1);
    EXPECT_EQ(payload[0], 7) << "kept";

    m_Bridge->OnUpdate(kXRInputUpdateFrame);
    m_Input.now = 9.0;
    // The state has not changed since the update above, yet this command queues an event: it skips
    // the comparison that OnUpdate makes.
    EXPECT_EQ(bridged.ExecuteCommand(0x53594E43, nullptr, 0), 1);
    ASSERT_EQ(m_Input.events.size(), 2u);
    EXPECT_EQ(Field<double>(m_Input.events[1], 8), 9.0);
    // Just the bytes from 24 on are compared, because the headers differ in time, 2.5 against 9.0.
    EXPECT_TRUE(std::equal(m_Input.events[0].begin() + 24, m_Input.events[0].end(), m_Input.events[1].begin() + 24));

    // A code the bridge does not handle itself goes to the provider. The provider's 0 becomes 1
    // for the input system, and a non-zero answer such as 3 becomes -1.
    EXPECT_EQ(bridged.ExecuteCommand(0x12345678, payload, 2), 1);
    subsystem.answer = 3;
    EXPECT_EQ(bridged.ExecuteCommand(0x12345678, payload, 2), -1);
    EXPECT_EQ(bridged.ExecuteCommand(0x12345678, payload, -1), -1) << "a negative size never reaches the provider";
    const std::string id = std::to_string(device->GetId());
    // 305419896 is 0x12345678 in decimal. Two entries for three calls show that the call with size
    // -1 was stopped in the bridge.
    EXPECT_EQ(subsystem.log, (std::vector<std::string>{"305419896 " + id + " 2", "305419896 " + id + " 2"}));
    // The device stays bridged while its provider is gone, so the command must cope with an index
    // that no longer leads to a subsystem. The provider is a local object, so it also has to leave
    // the registry before the test returns.
    XRInputDeviceRegistry::Get().UnregisterSubsystem(index);
    EXPECT_EQ(bridged.ExecuteCommand(0x12345678, payload, 2), -1) << "no subsystem";
}

// The limit comes from the event's 16-bit size field: 65535 less the 24 bytes before the state
// leaves 65511. A larger state would wrap that field, so the device is refused at connection.
TEST_F(XRInputToVantuTest, AStateLargerThanOneEventCarriesIsNotBridged)
{
    struct SizeCase
    {
        uint32_t lastFeatureSize;
        bool bridged;
    };
    // 511 full custom features (65408 bytes) and a last one: 65511 bytes fit, 65512 do not.
    for (const SizeCase& c : {SizeCase{103, true}, SizeCase{104, false}})
    {
        SCOPED_TRACE(c.lastFeatureSize);
        // The size doubles as the device id. Both cases run against one bridge and set no serial,
        // so equal ids would make the second device look like a duplicate and hide the size check.
        QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(0, c.lastFeatureSize));
        definition.SetName("Big");
        for (int i = 0; i < 511; ++i)
            definition.AddCustomFeature("raw", 128);
        definition.AddCustomFeature("tail", c.lastFeatureSize);
        XRInputDevice* device = Keep(definition);
        ASSERT_EQ(device->state.bufferSize, 65408u + c.lastFeatureSize);

        ScopedLogCapture log;
        // The device from the first case is still bridged during the second, so the count is
        // compared with its earlier value: 0 becomes 1, then 1 stays 1.
        const size_t before = m_Bridge->GetDevices().size();
        m_Bridge->OnDeviceConnected(device);
        EXPECT_EQ(m_Bridge->GetDevices().size(), before + (c.bridged ? 1 : 0));
        if (c.bridged)
        {
            EXPECT_EQ(log.Count(), 0u);
            m_Bridge->OnUpdate(kXRInputUpdateFrame);
            ASSERT_FALSE(m_Input.events.empty());
            // 65408 + 103 + 24 = 65535, the largest value the size field can hold.
            EXPECT_EQ(Field<uint16_t>(m_Input.events.back(), 4), 65535);
            EXPECT_EQ(m_Input.events.back().size(), 65535u);
        }
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Entry(0).message,
                      "XR input device \"Big\" is not available to the new input system: its state of 65512 bytes is larger than the 65511 bytes one state event carries.");
        }
    }
}

TEST_F(XRInputToVantuTest, StartUpCreatesTheBridgeAndTheJoystickMappingAndCleanUpDestroysThem)
{
    StartXRInputListeners();
    EXPECT_NE(GetXRInputToVantu(), nullptr);
    EXPECT_NE(GetXRInputManager(), nullptr);
    DestroyXRInputListeners();
    // The fixture's own m_Bridge still exists at this point, so the accessor reports the instance
    // made at start-up and not just any living bridge.
    EXPECT_EQ(GetXRInputToVantu(), nullptr);
    EXPECT_EQ(GetXRInputManager(), nullptr);
}
