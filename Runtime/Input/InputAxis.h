#pragma once
// One axis of the input manager: a name (several axes may share one), its
// source (keys, mouse movement or a joystick axis) and its current value.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Utilities/dynamic_array.h"

enum InputAxisType : int32_t
{
    kInputAxisKeys = 0,
    kInputAxisMouseMovement = 1,
    kInputAxisJoystick = 2,
};

// 32-bit FNV-1a of the name's bytes.
uint32_t HashAxisName(const char* name);

struct InputAxis
{
    InputAxis() = default;
    explicit InputAxis(const char* name);

    core::string m_Name{kMemInput};
    uint32_t nameHash = HashAxisName("");
    core::string descriptiveName{kMemInput};
    core::string descriptiveNegativeName{kMemInput};
    int32_t positiveKey = 0;
    int32_t negativeKey = 0;
    int32_t altPositiveKey = 0;
    int32_t altNegativeKey = 0;
    int32_t joyNum = 0;
    int32_t type = kInputAxisKeys;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

    void SetName(const char* name);

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<InputAxis> : std::true_type
{
};

// A key code stored as its name: written through KeyCodeToName, read back
// through the name map (an empty or unknown name reads as 0).
template <class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    core::string text(KeyCodeToName(code), kMemTempAlloc);
    transfer.Transfer(text, name);
    if constexpr (TransferFunction::IsReading())
        code = KeyCodeFromName(text.c_str());
}

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeKey, "negativeButton");
    TransferKeyName(transfer, positiveKey, "positiveButton");
    TransferKeyName(transfer, altNegativeKey, "altNegativeButton");
    TransferKeyName(transfer, altPositiveKey, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    if constexpr (TransferFunction::IsReading())
        nameHash = HashAxisName(m_Name.c_str());
}
