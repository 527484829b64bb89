#pragma once
// XR input devices as legacy joysticks: every device with features labelled
// by the generic usages ("ButtonId0" to "ButtonId19", "AxisId1" to
// "AxisId28") or, for the left and right hand, by the hand tables' usages is
// a joystick named after the device, numbered after the game controllers.
// Once a frame its values become joystick axes and joystick-button keys, the
// "any joystick" buttons follow every mapped device, and the hands' triggers
// feed one combined axis 2 (right minus left). Main thread only.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Utilities/dynamic_array.h"

inline constexpr int32_t kXRJoystickButtonCount = 20;
inline constexpr int32_t kXRJoystickAxisCount = 28;

struct XRInputJoystickMapping
{
    int32_t featureIndex;
    int32_t featureType; // Binary, Axis1D or Axis2D
    int32_t index;       // button number for Binary, else axis number
    int32_t secondIndex; // the axis receiving y of an Axis2D feature; -1 none
    uint8_t invert;      // 1: y is written negated
    float weight;        // share in the combined trigger axis
};

struct XRInputJoystickDevice
{
    XRInputDeviceId id;
    XRInputDevice* device;
    dynamic_array<XRInputJoystickMapping> mappings;
    int32_t row = 0; // the joystick it was written to in the last update
};

// Plain values and an array that holds no pointer into itself.
template <>
struct IsTriviallyRelocatable<XRInputJoystickDevice> : std::true_type
{
};

class XRInputManager final : public IXRInputSubsystemListener
{
public:
    XRInputManager();
    // Every "any joystick" button back to "no device reported it".
    void Reset() override;
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnUpdate(XRInputUpdateKind kind) override;

    const dynamic_array<XRInputJoystickDevice>& GetDevices() const { return m_Devices; }
    // The mappings a device would get, in the order they are found.
    static void CollectMappings(const XRInputDevice& device, dynamic_array<XRInputJoystickMapping>& out);

private:
    static constexpr uint8_t kNotReported = 255;

    dynamic_array<XRInputJoystickDevice> m_Devices;
    // Per button and frame parity: 1 pressed, 0 released, 255 no device reported it.
    uint8_t m_AnyButtons[2][kXRJoystickButtonCount];
    uint32_t m_Parity = 0;
};
