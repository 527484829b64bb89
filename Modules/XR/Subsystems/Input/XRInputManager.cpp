#include "Modules/XR/Subsystems/Input/XRInputManager.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"

namespace
{
constexpr int32_t kCombinedTriggerAxis = 2;

// One usage of the hand tables: the left hand's row, then the right hand's.
struct HandUsageRow
{
    const char* usage;
    uint32_t type;
    int32_t leftIndex;
    int32_t leftSecond;
    int32_t rightIndex;
    int32_t rightSecond;
    uint8_t invert;
    float leftWeight;
    float rightWeight;
};

// Binary rows name buttons, the others axes.
constexpr HandUsageRow kHandUsages[] = {
    {"Primary2DAxis", kXRFeatureAxis2D, 0, 1, 3, 4, 1, 0.0f, 0.0f},
    {"DPad", kXRFeatureAxis2D, 5, 6, 5, 6, 0, 0.0f, 0.0f},
    {"Trigger", kXRFeatureAxis1D, 8, -1, 9, -1, 0, -1.0f, 1.0f},
    {"Grip", kXRFeatureAxis1D, 10, -1, 11, -1, 0, 0.0f, 0.0f},
    {"IndexTouch", kXRFeatureAxis1D, 12, -1, 13, -1, 0, 0.0f, 0.0f},
    {"ThumbTouch", kXRFeatureAxis1D, 14, -1, 15, -1, 0, 0.0f, 0.0f},
    {"Secondary2DAxis", kXRFeatureAxis2D, 16, 17, 18, 19, 1, 0.0f, 0.0f},
    {"IndexFinger", kXRFeatureAxis1D, 20, -1, 21, -1, 0, 0.0f, 0.0f},
    {"MiddleFinger", kXRFeatureAxis1D, 22, -1, 23, -1, 0, 0.0f, 0.0f},
    {"RingFinger", kXRFeatureAxis1D, 24, -1, 25, -1, 0, 0.0f, 0.0f},
    {"PinkyFinger", kXRFeatureAxis1D, 26, -1, 27, -1, 0, 0.0f, 0.0f},
    {"PrimaryButton", kXRFeatureBinary, 2, -1, 0, -1, 0, 0.0f, 0.0f},
    {"PrimaryTouch", kXRFeatureBinary, 12, -1, 10, -1, 0, 0.0f, 0.0f},
    {"SecondaryButton", kXRFeatureBinary, 3, -1, 1, -1, 0, 0.0f, 0.0f},
    {"SecondaryTouch", kXRFeatureBinary, 13, -1, 11, -1, 0, 0.0f, 0.0f},
    {"GripButton", kXRFeatureBinary, 4, -1, 5, -1, 0, 0.0f, 0.0f},
    {"TriggerButton", kXRFeatureBinary, 14, -1, 15, -1, 0, 0.0f, 0.0f},
    {"MenuButton", kXRFeatureBinary, 6, -1, 7, -1, 0, 0.0f, 0.0f},
    {"Primary2DAxisClick", kXRFeatureBinary, 8, -1, 9, -1, 0, 0.0f, 0.0f},
    {"Primary2DAxisTouch", kXRFeatureBinary, 16, -1, 17, -1, 0, 0.0f, 0.0f},
    {"Thumbrest", kXRFeatureBinary, 18, -1, 19, -1, 0, 0.0f, 0.0f},
    {"2DAxisClick", kXRFeatureBinary, 8, -1, 9, -1, 0, 0.0f, 0.0f},
    {"2DAxisTouch", kXRFeatureBinary, 16, -1, 17, -1, 0, 0.0f, 0.0f},
};

// The feature carrying the usage when it has one of the accepted types.
int32_t FindFeature(const XRInputDevice& device, const char* usage, uint32_t typeA, uint32_t typeB)
{
    const int32_t feature = GetFeatureIndexByUsage(device, usage);
    if (feature < 0)
        return -1;
    const uint32_t type = GetFeatureType(device, static_cast<uint32_t>(feature));
    return type == typeA || type == typeB ? feature : -1;
}

void SetJoystickKey(InputManager* input, int32_t joystick, int32_t button, bool down)
{
    // Joysticks past the key table have no button keys (code 0 is no key).
    const int32_t code = JoystickButtonKeyCode(joystick, button);
    if (input && code != 0)
        input->SetKeyState(code, down);
}
} // namespace

XRInputManager::XRInputManager() : m_Devices(kMemVR)
{
    Reset();
    ReplayConnectedDevices();
}

void XRInputManager::Reset()
{
    std::memset(m_AnyButtons, kNotReported, sizeof(m_AnyButtons));
    m_Parity = 0;
}

void XRInputManager::CollectMappings(const XRInputDevice& device, dynamic_array<XRInputJoystickMapping>& out)
{
    char usage[16];
    for (int32_t i = 0; i < kXRJoystickButtonCount; ++i)
    {
        std::snprintf(usage, sizeof(usage), "ButtonId%d", i);
        const int32_t feature = FindFeature(device, usage, kXRFeatureBinary, kXRFeatureBinary);
        if (feature >= 0)
            out.push_back({feature, kXRFeatureBinary, i, -1, 0, 0.0f});
    }
    for (int32_t k = 1; k <= kXRJoystickAxisCount; ++k)
    {
        std::snprintf(usage, sizeof(usage), "AxisId%d", k);
        const int32_t feature = FindFeature(device, usage, kXRFeatureAxis1D, kXRFeatureAxis2D);
        if (feature < 0)
            continue;
        const int32_t type = static_cast<int32_t>(GetFeatureType(device, static_cast<uint32_t>(feature)));
        // y goes to the next axis, which the last axis does not have.
        const int32_t second = type == kXRFeatureAxis2D && k < kXRJoystickAxisCount ? k : -1;
        out.push_back({feature, type, k - 1, second, 0, 0.0f});
    }
    const uint32_t role = device.definition.role;
    if (role != kXRInputRoleLeftHanded && role != kXRInputRoleRightHanded)
        return;
    const bool left = role == kXRInputRoleLeftHanded;
    for (const HandUsageRow& row : kHandUsages)
    {
        const int32_t feature = FindFeature(device, row.usage, row.type, row.type);
        if (feature < 0)
            continue;
        out.push_back({feature, static_cast<int32_t>(row.type), left ? row.leftIndex : row.rightIndex, left ? row.leftSecond : row.rightSecond,
                       row.invert, left ? row.leftWeight : row.rightWeight});
    }
}

void XRInputManager::OnDeviceConnected(XRInputDevice* device)
{
    dynamic_array<XRInputJoystickMapping> mappings(kMemVR);
    CollectMappings(*device, mappings);
    if (mappings.empty())
        return;
    const char* name = device->definition.name.c_str();
    InputManager::GetJoystickIndex(name);
    InputManager::SetJoystickConnected(name, true);
    XRInputJoystickDevice& entry = m_Devices.emplace_back();
    entry.id = device->GetId();
    entry.device = device;
    entry.mappings.swap(mappings);
}

void XRInputManager::OnDeviceDisconnected(XRInputDevice* device)
{
    for (size_t i = 0; i < m_Devices.size(); ++i)
    {
        if (m_Devices[i].id == device->GetId())
        {
            InputManager::SetJoystickConnected(m_Devices[i].device->definition.name.c_str(), false);
            m_Devices.erase(m_Devices.begin() + i);
            return;
        }
    }
}

void XRInputManager::OnUpdate(XRInputUpdateKind kind)
{
    if (kind != kXRInputUpdateFrame || m_Devices.empty())
        return;
    InputManager* input = GetInputManagerPtr();
    uint8_t* current = m_AnyButtons[m_Parity];
    const uint8_t* previous = m_AnyButtons[m_Parity ^ 1u];
    std::memset(current, kNotReported, kXRJoystickButtonCount);
    float sum = 0.0f;
    bool weighted = false;
    for (XRInputJoystickDevice& entry : m_Devices)
    {
        const XRInputDevice& device = *entry.device;
        const char* name = device.definition.name.c_str();
        const int32_t row = InputManager::GetJoystickIndex(name) + 1;
        entry.row = row;
        InputManager::SetJoystickConnected(name, true);
        for (const XRInputJoystickMapping& mapping : entry.mappings)
        {
            const uint32_t feature = static_cast<uint32_t>(mapping.featureIndex);
            if (mapping.featureType == kXRFeatureAxis2D)
            {
                Vector2f value;
                if (!TryGetAxis2D(device, feature, value) || !input)
                    continue;
                input->SetJoystickAxis(row, mapping.index, value.x);
                input->SetJoystickAxis(row, mapping.secondIndex, mapping.invert ? -value.y : value.y);
            }
            else if (mapping.featureType == kXRFeatureAxis1D)
            {
                float value = 0.0f;
                if (!TryGetAxis1D(device, feature, value))
                    continue;
                weighted |= mapping.weight != 0.0f;
                sum += mapping.weight * value;
                if (input)
                    input->SetJoystickAxis(row, mapping.index, value);
            }
            else
            {
                bool value = false;
                if (!TryGetBinary(device, feature, value))
                    continue;
                SetJoystickKey(input, row, mapping.index, value);
                uint8_t& any = current[mapping.index];
                any = any == kNotReported ? uint8_t(value) : uint8_t(any | uint8_t(value));
            }
        }
    }
    if (input && weighted)
    {
        const float combined = std::fmax(-1.0f, std::fmin(1.0f, sum));
        for (const XRInputJoystickDevice& entry : m_Devices)
            input->SetJoystickAxis(entry.row, kCombinedTriggerAxis, combined);
    }
    if (input)
    {
        for (int32_t i = 0; i < kXRJoystickButtonCount; ++i)
            if (current[i] != previous[i])
                input->SetAnyJoystickButton(InputManager::kAnyJoystickFromXRDevices, i, current[i] == 1);
        if (!IsWorldPlaying())
            input->ProcessJoystickAxes();
    }
    m_Parity ^= 1u;
}
