#include <string>
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputDevices.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputSensors.h"
#include "tests/PlatformDependent/iPhonePlayer/NewInput/NewInputTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace NewInputTests
{
namespace
{
std::vector<uint32_t> TextValues(const std::vector<std::vector<uint8_t>>& records, int32_t deviceId)
{
    std::vector<uint32_t> values;
    for (const auto& record : records)
    {
        EXPECT_EQ(ReadNewInputField<uint32_t>(record, 0), kInputEventText);
        EXPECT_EQ(ReadNewInputField<uint16_t>(record, 6), deviceId);
        values.push_back(ReadNewInputField<uint32_t>(record, 20));
    }
    return values;
}

bool KeyBit(const std::vector<uint8_t>& record, int32_t key)
{
    return (record[24 + key / 8] >> (key % 8)) & 1;
}
} // namespace

TEST_F(NewInputTest, StartRegistersDevicesInOrder)
{
    ShellConnectGameController("", false, true);
    ShellSetMotionHardware({true, true, true});
    ScopedConsoleCapture console;
    NewInputBackend& backend = Start();
    EXPECT_EQ(console.Text(), "New input system (experimental) initialized\n");
    EXPECT_STREQ(GetPendingInputDeviceDescription(1).c_str(),
                 "{\"interface\":\"iOS\",\"type\":\"iOSGameController\",\"product\":\"Unknown\",\"manufacturer\":\"\","
                 "\"serial\":\"\",\"version\":\"\",\"capabilities\":\"{\\\"controllerType\\\":0}\"}");
    const char* const types[] = {"Accelerometer", "Gyroscope", "Gravity", "Attitude", "LinearAcceleration", "Keyboard",
                                 "Touchscreen"};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_STREQ(GetPendingInputDeviceDescription(i + 2).c_str(),
                     ("{\"interface\":\"iOS\",\"type\":\"" + std::string(types[i]) +
                      "\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}")
                         .c_str());
    EXPECT_EQ(backend.touchscreenDeviceId, 8);
    EXPECT_EQ(backend.penDeviceId, 0);
    EXPECT_EQ(backend.onScreenKeyboardDeviceId, 9);
    EXPECT_STREQ(GetPendingInputDeviceDescription(9).c_str(),
                 "{\"interface\":\"iOS\",\"type\":\"Keyboard\",\"product\":\"On-Screen Keyboard\",\"manufacturer\":\"\","
                 "\"serial\":\"\",\"version\":\"\"}");
}

TEST_F(NewInputTest, HardwareKeysSetTheirBitsAndSendTheWholeState)
{
    NewInputBackend& backend = Start();
    Take();
    SetHardwareKeyState(97, true); // a → key 15
    SetHardwareKeyState(311, true);
    SetHardwareKeyState(1, true); // unmapped → bit 0
    SetHardwareKeyState(97, false);
    const auto records = Take();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[0], 20), MakeInputFourCC("KEYS"));
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[0], 6), backend.keyboardState.deviceId);
    EXPECT_EQ(records[0].size(), 40u);
    EXPECT_EQ(records[0][25], 0x80);
    EXPECT_TRUE(KeyBit(records[1], 0));
    EXPECT_TRUE(KeyBit(records[1], 15));
    EXPECT_FALSE(KeyBit(records[2], 15));
    EXPECT_TRUE(KeyBit(records[2], 0));

    struct KeyCase
    {
        int32_t code;
        int32_t key;
    };
    for (const KeyCase& keyCase : {KeyCase{8, 65}, KeyCase{48, 50}, KeyCase{57, 49}, KeyCase{122, 40}, KeyCase{265, 93},
                                   KeyCase{276, 61}, KeyCase{310, 57}})
        EXPECT_EQ(backend.keyTranslation[keyCase.code], keyCase.key) << keyCase.code;
}

TEST_F(NewInputTest, KeyCommandTextSendsOneTextRecordPerUnit)
{
    NewInputBackend& backend = Start();
    Take();
    SendKeyCommandText("a\xF0\x9F\x98\x80"); // a and U+1F600
    EXPECT_EQ(TextValues(Take(), backend.keyboardState.deviceId), (std::vector<uint32_t>{'a', 0xD83D, 0xDE00}));
}

TEST_F(NewInputTest, OnScreenKeyboardSendsCompositionAndFinishedText)
{
    NewInputBackend& backend = Start();
    Take();
    SetOnScreenKeyboardText(core::string("h\xC3\xA9"));
    auto records = Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[0], 0), kInputEventComposition);
    EXPECT_EQ(records[0].size(), 152u);
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[0], 6), backend.onScreenKeyboardDeviceId);
    EXPECT_EQ(ReadNewInputField<int32_t>(records[0], 20), 2);
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[0], 24), 'h');
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[0], 26), 0xE9);

    SetOnScreenKeyboardStatus(1);
    EXPECT_EQ(TextValues(Take(), backend.onScreenKeyboardDeviceId), (std::vector<uint32_t>{'h', 0xE9}));
    SetOnScreenKeyboardStatus(1); // the kept text stays
    EXPECT_EQ(Take().size(), 2u);
    SetOnScreenKeyboardStatus(2);
    SetOnScreenKeyboardStatus(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(NewInputTest, LongCompositionTextStopsAtSixtyFourUnitsWithoutSplittingAPair)
{
    Start();
    Take();
    struct LengthCase
    {
        std::string text;
        int32_t units;
    };
    const std::string smile = "\xF0\x9F\x98\x80";
    const LengthCase cases[] = {{std::string(70, 'x'), 64}, {std::string(63, 'x') + smile + "yy", 63},
                                {std::string(62, 'x') + smile + "yy", 64}};
    for (const LengthCase& lengthCase : cases)
    {
        SetOnScreenKeyboardText(core::string(lengthCase.text.c_str()));
        const auto records = Take();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].size(), 152u);
        EXPECT_EQ(ReadNewInputField<int32_t>(records[0], 20), lengthCase.units);
        EXPECT_NE(ReadNewInputField<uint16_t>(records[0], 24 + 2 * (lengthCase.units - 1)), 0xD83D);
    }
    // Done still sends every unit of the kept text.
    SetOnScreenKeyboardText(core::string(std::string(70, 'x').c_str()));
    Take();
    SetOnScreenKeyboardStatus(1);
    EXPECT_EQ(Take().size(), 70u);
}

TEST_F(NewInputTest, ControllersFollowConnectsElementsAndPause)
{
    ShellGameController* first = ShellConnectGameController("Pad Co", true, true);
    ShellGameController* second = ShellConnectGameController("Other", true, true);
    NewInputBackend& backend = Start();
    Take();
    EXPECT_NE(GetPendingInputDeviceDescription(1).find("\"controllerType\\\":1"), core::string::npos);

    first->SetAxis(kShellControllerLeftX, 0.5f);
    UpdateNewInputDevices(backend);
    second->SetAxis(kShellControllerRightY, -0.25f);
    UpdateNewInputDevices(backend);
    auto records = Take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].size(), 108u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[0], 20), MakeInputFourCC("IGC "));
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[0], 6), 1);
    EXPECT_EQ(ReadNewInputField<float>(records[0], 92), 0.5f);
    EXPECT_EQ(ReadNewInputField<float>(records[0], 96), 0.0f);
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[1], 6), 2);
    EXPECT_EQ(ReadNewInputField<float>(records[1], 100), 0.0f);
    EXPECT_EQ(ReadNewInputField<float>(records[1], 104), -0.25f);

    second->SetButton(kShellControllerPause, true, 1.0f);
    records = Take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[0], 24), 1u << 14);
    EXPECT_EQ(ReadNewInputField<float>(records[0], 28 + 4 * 14), 1.0f);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[1], 24), 0u);
    EXPECT_EQ(ReadNewInputField<double>(records[0], 8), ReadNewInputField<double>(records[1], 8));

    second->SetButton(kShellControllerA, true, 1.0f);
    ShellDisconnectGameController(first);
    UpdateNewInputDevices(backend);
    records = Take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[0], 0), kInputEventDeviceRemoved);
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[0], 6), 1);
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[1], 6), 2);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[1], 24), 1u << 12);
    EXPECT_EQ(ReadNewInputField<float>(records[1], 104), -0.25f);
}

TEST_F(NewInputTest, AnElementOfAnUnknownKindIsReportedAndSendsTheStateUnchanged)
{
    // A basic gamepad binds no trigger: the left trigger is bound here under kind 2.
    ShellGameController* pad = ShellConnectGameController("Basic", false, true);
    NewInputBackend& backend = Start();
    BindNewInputControllerElement(backend, *pad, 2, 8, &pad->GetGamepad().leftTrigger);
    Take();
    ScopedLogCapture log;
    pad->SetButton(kShellControllerLeftTrigger, true, 1.0f);
    UpdateNewInputDevices(backend);
    const auto records = Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[0], 24), 0u) << "no button set";
    EXPECT_EQ(ReadNewInputField<float>(records[0], 28 + 4 * 8), 0.0f);
    EXPECT_GT(ReadNewInputField<double>(records[0], 8), 0.0) << "the new time";
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Unknown Game Controller event type");
    EXPECT_EQ(log.Entry(0).file, "PlatformDependent/iPhonePlayer/NewInput/NewInputGameController");
    EXPECT_EQ(log.Entry(0).logType, LogType::Error);
}

TEST_F(NewInputTest, SensorCommandsAndSamples)
{
    ShellSetMotionHardware({true, false, false});
    NewInputBackend& backend = Start();
    ASSERT_NE(backend.accelerometer, nullptr);
    EXPECT_EQ(backend.gyroscope, nullptr);
    EXPECT_EQ(backend.motion, nullptr);
    InputDeviceCallbacks& sensor = *backend.accelerometer;
    uint8_t flag = 7;
    float frequency = 50.0f;
    struct CommandCase
    {
        const char* code;
        void* buffer;
        int32_t size;
        int64_t result;
    };
    const CommandCase cases[] = {{"QENB", &flag, 4, -1},     {"QENB", &flag, 1, 1},         {"SSPL", &frequency, 4, 1},
                                 {"SMPL", &frequency, 2, -1}, {"ENBL", nullptr, 0, 1},       {"XXXX", nullptr, 0, -1}};
    for (const CommandCase& command : cases)
        EXPECT_EQ(sensor.ExecuteCommand(int32_t(MakeInputFourCC(reinterpret_cast<const char(&)[5]>(*command.code))),
                                        command.buffer, command.size),
                  command.result)
            << command.code;
    EXPECT_EQ(flag, 0);
    frequency = 0.0f;
    EXPECT_EQ(sensor.ExecuteCommand(int32_t(MakeInputFourCC("SMPL")), &frequency, 4), 1);
    EXPECT_FLOAT_EQ(frequency, 50.0f);
    EXPECT_EQ(sensor.ExecuteCommand(int32_t(MakeInputFourCC("QENB")), &flag, 1), 1);
    EXPECT_EQ(flag, 1);

    Take();
    ShellPushAccelerometerSample({{0.25, -0.5, 1.0}, 3.0});
    UpdateNewInputDevices(backend);
    UpdateNewInputDevices(backend); // the same sample is sent once
    auto records = Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].size(), 36u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[0], 20), MakeInputFourCC("ACCL"));
    EXPECT_EQ(ReadNewInputField<float>(records[0], 24), 0.25f);
    EXPECT_EQ(ReadNewInputField<float>(records[0], 28), -0.5f);
    EXPECT_EQ(ReadNewInputField<float>(records[0], 32), 1.0f);

    EXPECT_EQ(sensor.ExecuteCommand(int32_t(MakeInputFourCC("DSBL")), nullptr, 0), 1);
    ShellPushAccelerometerSample({{1.0, 1.0, 1.0}, 4.0});
    UpdateNewInputDevices(backend);
    EXPECT_TRUE(Take().empty());
    // Shutdown removes the sensor.
    const int32_t id = backend.accelerometer->GetDeviceId();
    DestroyNewInputBackend();
    records = Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(records[0], 0), kInputEventDeviceRemoved);
    EXPECT_EQ(ReadNewInputField<uint16_t>(records[0], 6), id);
}
} // namespace NewInputTests

namespace NewInputTests
{
TEST_F(NewInputTest, TouchInputStartsTheBackEndOnlyWhenTheSettingAsks)
{
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    InputInit();
    EXPECT_EQ(GetNewInputBackend(), nullptr);
    InputShutdown();

    settings->m_EnableNativePlatformBackendsForNewInputSystem = true;
    InputInit();
    ASSERT_NE(GetNewInputBackend(), nullptr);
    EXPECT_TRUE(IsLegacyInputEnabled());
    // The legacy touch path still gets its touches after the back end.
    ShellTouch* touch = ShellTouch::Create(&m_View, {1, 1}, 1.0);
    ShellTouchSet changed;
    changed.Add(touch);
    Take();
    HandleTouches(changed, changed);
    EXPECT_EQ(Take().size(), 1u);
    touch->Release();
    // The keyboard receivers reach its devices while it exists.
    EngineSendKeyCommand("q");
    EXPECT_EQ(Take().size(), 1u);
    InputShutdown();
    EXPECT_EQ(GetNewInputBackend(), nullptr);
    EngineSendKeyCommand("q");
    EXPECT_TRUE(Take().empty());
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    InputInit();
}
} // namespace NewInputTests
