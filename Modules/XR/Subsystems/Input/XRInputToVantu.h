#pragma once
// XR input devices as devices of the newer input system. When the player
// setting enables its native back ends at a device's connection, the device
// is registered with an "XRInputV1" description that carries its feature
// layout; its raw state then goes out as one "STAT"/"XRS0" event whenever it
// changes, and the device answers the commands the input system sends it.
// Main thread only.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Modules/InputDeviceCallbacks.h"
#include "Runtime/Utilities/dynamic_array.h"

// The event's 24-byte header is followed by the state, and its size field is
// 16 bits wide: larger states cannot be sent, so such devices are not bridged.
inline constexpr uint32_t kXRVantuStateEventHeaderSize = 24;
inline constexpr uint32_t kXRVantuMaxStateSize = 0xFFFFu - kXRVantuStateEventHeaderSize;
inline constexpr uint32_t kXRVantuStateFormat = 0x58525330u;        // "XRS0"
inline constexpr uint32_t kXRVantuCommandQueryInterface = 0x51524942u; // "QRIB"
inline constexpr uint32_t kXRVantuCommandSync = 0x53594E43u;          // "SYNC"

// The description document and its capabilities text, as registered.
core::string WriteXRVantuCapabilities(const QuarnXRInputDeviceDefinition& definition);
core::string WriteXRVantuDescription(const QuarnXRInputDeviceDefinition& definition);

class XRToVantuDevice final : public InputDeviceCallbacks
{
public:
    // Registers the device with the input system; null (and a warning) when
    // its state is too large for one event.
    static XRToVantuDevice* Create(XRInputDevice* device);
    // Tells the input system the device is gone.
    ~XRToVantuDevice() override;
    XRToVantuDevice(const XRToVantuDevice&) = delete;
    XRToVantuDevice& operator=(const XRToVantuDevice&) = delete;

    // "QRIB" with a one-byte payload: sets it to 1 and answers 1; "SYNC":
    // sends the last event again, 1; others go to the device's provider:
    // 1 when it handles them, else -1.
    int64_t ExecuteCommand(int32_t code, void* buffer, int32_t bufferSize) override;
    // Sends the state when it differs from the last one sent (the first always goes).
    void SendStateIfChanged();

    bool Matches(XRInputDeviceId id, const core::string& serial) const { return m_DeviceId == id && m_Serial == serial; }
    int32_t GetInputDeviceId() const { return m_Id; }
    const dynamic_array<uint8_t>& GetEvent() const { return m_Event; }

    // Through Create only (public for XRNew).
    explicit XRToVantuDevice(XRInputDevice* device);

private:
    void QueueEvent();

    int32_t m_Id = 0;
    XRInputDeviceId m_DeviceId;
    XRInputDevice* m_Device;
    dynamic_array<uint8_t> m_Event;
    core::string m_Serial;
    bool m_Sent = false;
};

class XRInputToVantu final : public IXRInputSubsystemListener
{
public:
    XRInputToVantu();
    ~XRInputToVantu() override;
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnUpdate(XRInputUpdateKind kind) override;

    const dynamic_array<XRToVantuDevice*>& GetDevices() const { return m_Devices; }

private:
    dynamic_array<XRToVantuDevice*> m_Devices;
};
