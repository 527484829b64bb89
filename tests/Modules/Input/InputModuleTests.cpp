/*
 * Checks the input module from the outside: the interface it publishes at startup, the player loop
 * functions and frame hook it installs, and their removal at shutdown. Calls on the interface end
 * in the same backend state and record buffer that the free functions expose, and the tests read
 * results there. The last test calls the managed entry points directly with no handlers installed.
 */
#include "Modules/Input/InputDeviceDescription.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/InputModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "managed/InputModule/InputModuleTypes.h"
#include "tests/Modules/Input/InputTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace InputTests
{
TEST_F(InputBackendTest, ModulePublishesTheInterfaceAndTheThreeHooks)
{
    InputModuleStartup();
    IInput* input = GetIInput();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(FindPlayerLoopSystem("FixedUpdate/NewInputFixedUpdate"), nullptr);
    ASSERT_NE(FindPlayerLoopSystem("PreUpdate/NewInputUpdate"), nullptr);
    ASSERT_NE(GetPlayerLoopSystemTable().hooks.inputFrameStarted, nullptr);

    // Each hook runs its own kind of update.
    InstallInputHandlers();
    // Called in an order unlike the kinds' numbers, so the log shows which kind each one runs:
    // fixed step 2, frame 1, pre-render 4.
    FindPlayerLoopSystem("FixedUpdate/NewInputFixedUpdate")();
    FindPlayerLoopSystem("PreUpdate/NewInputUpdate")();
    GetPlayerLoopSystemTable().hooks.inputFrameStarted();
    EXPECT_EQ(GetHandlerLog().calls, (std::vector<std::string>{"should 2", "before 2", "update 2", "should 1", "before 1",
                                                               "update 1", "should 4", "before 4", "update 4"}));
    ClearInputHandlers();

    ScopedConsoleCapture console;
    input->Initialize();
    EXPECT_EQ(console.Text(), "New input system (experimental) initialized\n");
    input->SetRunState(5);
    EXPECT_EQ(GetInputRunState(), 5);
    DeviceDescriptionFields fields;
    fields.type = core::string("Pad");
    const int32_t id = input->RegisterDevice(fields, nullptr);
    // The overload taking finished JSON draws its id from the same counter as the one taking
    // fields.
    EXPECT_EQ(input->RegisterDevice(core::string("{}"), nullptr), id + 1);
    input->NotifyDeviceConfigurationChanged(id, 1.0);
    input->QueueValueEvent(kInputEventText, id, 'x', 2.0);
    input->RemoveDevice(id, 3.0);
    const auto records = MainThreadInputRecords();
    // Registering queues nothing; the three records come from the configuration change, the value
    // event and the removal, in call order.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ReadInputField<uint32_t>(records[0].data(), 0), kInputEventDeviceConfigChanged);
    // The value follows the 20-byte header as a 32-bit number.
    EXPECT_EQ(ReadInputField<uint32_t>(records[1].data(), 20), uint32_t('x'));
    EXPECT_EQ(ReadInputField<uint32_t>(records[2].data(), 0), kInputEventDeviceRemoved);
    input->Shutdown();
    // Shutdown puts the run state, set to 5 above, back to 1.
    EXPECT_EQ(GetInputRunState(), 1);

    InputModuleShutdown();
    // Everything startup published must be gone, or the player loop would still reach a module
    // that has shut down.
    EXPECT_EQ(GetIInput(), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("FixedUpdate/NewInputFixedUpdate"), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("PreUpdate/NewInputUpdate"), nullptr);
    EXPECT_EQ(GetPlayerLoopSystemTable().hooks.inputFrameStarted, nullptr);
}

TEST_F(InputBackendTest, ManagedEntryPointsWithoutHandlers)
{
    namespace Managed = QuarnEngineInternal::Input;
    // Starts as true so that the false below must have been written by the call.
    bool run = true;
    Managed::NativeInputSystem::ShouldRunUpdate(1, run);
    EXPECT_FALSE(run);
    uint8_t events[24] = {};
    // Claims 3 records of 24 bytes, 72 in total. With no handler the call zeroes both counts,
    // which discards the events, and keeps the pointer.
    InputEventBuffer buffer{events, 3, 72, 24};
    Managed::NativeInputSystem::NotifyUpdate(1, &buffer);
    EXPECT_EQ(buffer.eventCount, 0);
    EXPECT_EQ(buffer.sizeInBytes, 0);
    EXPECT_EQ(buffer.events, events);
    // The setter is the engine's internal call.
    Managed::NativeInputSystem::set_hasDeviceDiscoveredCallback(true);
    // Read back through the engine's own getter, which shows that both sides share one flag.
    EXPECT_TRUE(GetInputDeviceDiscoveredCallback());
    Managed::NativeInputSystem::set_hasDeviceDiscoveredCallback(false);
    EXPECT_FALSE(GetInputDeviceDiscoveredCallback());
}
} // namespace InputTests
