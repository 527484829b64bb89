// The hardware keyboard's key state and text, and the on-screen keyboard's
// composition and finished text.
#include <cstring>
#include "Modules/Input/InputBackend.h"
#include "Modules/Input/InputDeviceDescription.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "Runtime/Utilities/UTF8.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr uint32_t kKeyboardFormat = MakeInputFourCC("KEYS");

// Legacy key code → the managed key enumeration's number; 0 when unmapped.
void FillKeyTranslation(int32_t (&table)[kNewInputLegacyKeyCodeCount])
{
    std::memset(table, 0, sizeof(table));
    struct Pair
    {
        int16_t code;
        int16_t key;
    };
    const Pair pairs[] = {{8, 65},   {9, 3},    {13, 2},   {27, 60},  {32, 1},   {39, 5},   {44, 8},   {45, 13},
                          {47, 9},   {59, 6},   {61, 14},  {91, 12},  {92, 10},  {93, 11},  {96, 4},   {48, 50},
                          {266, 82}, {267, 78}, {268, 79}, {269, 81}, {270, 80}, {271, 77}, {272, 83}, {273, 63},
                          {274, 64}, {275, 62}, {276, 61}, {301, 72}, {304, 51}, {306, 55}, {308, 53}, {310, 57}};
    for (const Pair& pair : pairs)
        table[pair.code] = pair.key;
    for (int32_t digit = 1; digit <= 9; ++digit)
        table[48 + digit] = 40 + digit;
    for (int32_t letter = 0; letter < 26; ++letter)
        table[97 + letter] = 15 + letter;
    for (int32_t pad = 0; pad <= 9; ++pad)
        table[256 + pad] = 84 + pad;
}

dynamic_array<char16_t> ToUTF16(const char* text)
{
    const int32_t length = int32_t(std::strlen(text));
    dynamic_array<char16_t> units(kMemTempAlloc);
    units.resize(size_t(length));
    int32_t written = 0;
    ConvertUTF8toUTF16(text, length, units.data(), written);
    units.resize(size_t(written));
    return units;
}

void QueueTextUnits(int32_t deviceId, const dynamic_array<char16_t>& units)
{
    for (char16_t unit : units)
        QueueValueEvent(kInputEventText, deviceId, uint32_t(unit), GetInputTime());
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
} // namespace

void SetUpHardwareKeyboard(NewInputBackend& backend)
{
    FillKeyTranslation(backend.keyTranslation);
    DeviceDescriptionFields fields;
    fields.interface = core::string("iOS");
    fields.type = core::string("Keyboard");
    const int32_t id = RegisterDeviceFromFields(fields, nullptr);
    backend.keyboardState = {};
    backend.keyboardState.type = kInputEventState;
    backend.keyboardState.sizeInBytes = uint16_t(sizeof(NewInputKeyboardStateEvent));
    backend.keyboardState.deviceId = uint16_t(id);
    backend.keyboardState.stateFormat = kKeyboardFormat;
}

void SetNewInputHardwareKeyState(NewInputBackend& backend, int32_t keyCode, bool pressed)
{
    if (keyCode < 0 || keyCode >= kNewInputLegacyKeyCodeCount)
        return;
    NewInputKeyboardStateEvent& state = backend.keyboardState;
    state.time = GetInputTime();
    const int32_t key = backend.keyTranslation[keyCode];
    if (key >= 0 && key <= 127)
    {
        const uint8_t bit = uint8_t(1u << (key % 8));
        state.keys[key / 8] = pressed ? uint8_t(state.keys[key / 8] | bit) : uint8_t(state.keys[key / 8] & ~bit);
    }
    QueueInputEvent(reinterpret_cast<InputEventHeader*>(&state));
}

void SendNewInputKeyCommandText(NewInputBackend& backend, const char* input)
{
    const dynamic_array<char16_t> units = ToUTF16(input);
    for (char16_t unit : units)
    {
        backend.keyboardState.time = GetInputTime();
        QueueValueEvent(kInputEventText, backend.keyboardState.deviceId, uint32_t(unit), backend.keyboardState.time);
    }
}

void SetNewInputOnScreenKeyboardText(NewInputBackend& backend, const core::string& text)
{
    backend.onScreenKeyboardText = text;
    const dynamic_array<char16_t> units = ToUTF16(text.c_str());
    // The record holds 64 units: longer text is cut there, before a pair that would not fit whole.
    int32_t count = int32_t(units.size());
    if (count > kInputCompositionCapacity)
    {
        count = kInputCompositionCapacity;
        if (IsHighSurrogate(units[size_t(count - 1)]))
            --count;
    }
    InputCompositionEvent event = {};
    event.header = {kInputEventComposition, uint16_t(sizeof(event)), uint16_t(backend.onScreenKeyboardDeviceId),
                    GetInputTime(), 0};
    event.length = count;
    std::memcpy(event.units, units.data(), size_t(count) * sizeof(char16_t));
    QueueInputEvent(&event.header);
}

void SetNewInputOnScreenKeyboardStatus(NewInputBackend& backend, int32_t status)
{
    switch (status)
    {
        case 0: // shown
        case 2: // cancelled
        case 3: // lost focus
            backend.onScreenKeyboardText = core::string();
            break;
        case 1: // done: the kept text stays
            QueueTextUnits(backend.onScreenKeyboardDeviceId, ToUTF16(backend.onScreenKeyboardText.c_str()));
            break;
        default:
            break;
    }
}
