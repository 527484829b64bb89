#pragma once
// Two listeners of the input device registry: XRInputDevices, which hands
// connection changes to scripts (InputDevices.InvokeConnectionEvent) on the
// next Frame update, and XRDisconnectedDeviceInfo, which keeps the definition
// of every device that disconnected and has not come back. Main thread only.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

inline constexpr const char* kXRInputNamespace = "QuarnEngine.XR";

class XRInputDevices final : public IXRInputSubsystemListener
{
public:
    XRInputDevices();
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnUpdate(XRInputUpdateKind kind) override;

    struct ConnectionEvent
    {
        uint8_t connected; // 1 connected, 0 disconnected
        XRInputDeviceId id;
    };
    static_assert(sizeof(ConnectionEvent) == 16);
    const dynamic_array<ConnectionEvent>& GetPending() const { return m_Pending; }

    // Engine callback list 2: the method is looked up again before the next delivery.
    static void RequestLookUp();

    // Tests: each delivery goes to the recorder instead of scripts.
    using Recorder = void (*)(XRInputDeviceId id, bool connected);
    static void SetRecorderForTests(Recorder recorder);

private:
    ScriptingClassPtr m_Class = nullptr;
    ScriptingMethodPtr m_Method = nullptr;
    bool m_LookedUp = false;
    dynamic_array<ConnectionEvent> m_Pending;
};

class XRDisconnectedDeviceInfo final : public IXRInputSubsystemListener
{
public:
    XRDisconnectedDeviceInfo();
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;

    const dynamic_array<QuarnXRInputDeviceDefinition>& GetDefinitions() const { return m_Definitions; }
    // The stored definition of a disconnected device, or null.
    const QuarnXRInputDeviceDefinition* Find(XRInputDeviceId id) const;

private:
    void Forget(XRInputDeviceId id);
    dynamic_array<QuarnXRInputDeviceDefinition> m_Definitions;
};

class XRInputManager;
class XRInputToVantu;

// Start-up after the registry: the listeners in their notification order
// (the disconnected-device record, the connection events, the joystick
// mapping, the newer input system's bridge, the tracking nodes); destroyed
// at engine clean-up.
void StartXRInputListeners();
void DestroyXRInputListeners();
XRInputDevices* GetXRInputDevices();
XRDisconnectedDeviceInfo* GetXRDisconnectedDeviceInfo();
XRInputManager* GetXRInputManager();
XRInputToVantu* GetXRInputToVantu();
