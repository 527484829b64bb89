#pragma once
// The VR device shim: XR code answers single operations of the VR device
// interface itself without replacing the device. While installed, the shim
// is the registered device; each of its operations calls one entry of a
// callback table, and every entry forwards to the device registered before
// the shim (the wrapped device) until XR code replaces it.
#include <cstdint>
#include "Runtime/Modules/ModuleInterfaces.h"

// An entry's function has its operation's signature with the user data in
// place of the object; it is stored as a plain function pointer.
struct VRDeviceCallback
{
    void (*function)();
    void* userData;
};

constexpr int32_t kVRDeviceCallbackCount = 130;

// The table entry of an interface slot: slot - 2, with slots 80/81 and
// 119/120 exchanged; -1 for a slot outside the table.
constexpr int32_t VRDeviceShimEntryForSlot(int32_t slot)
{
    switch (slot)
    {
    case 80: return 79;
    case 81: return 78;
    case 119: return 118;
    case 120: return 117;
    default: return slot >= 2 && slot <= 131 ? slot - 2 : -1;
    }
}

class VRDeviceShim;

class IVRDeviceShim
{
public:
    // Installs the shim when it is not installed, then replaces the entry.
    void SetCallback(int32_t index, VRDeviceCallback callback);
    // Back to the forwarding default; the shim uninstalls once no entry differs.
    void ResetCallback(int32_t index);
    bool IsInstalled() const { return m_Active != nullptr; }
    IVRDevice* GetWrappedDevice() const;
    // The VR module destroyed this device: the shim no longer hands it back.
    void ForgetWrappedDevice(IVRDevice* device);
    // Tests: uninstalls whatever is set.
    void UninstallForTests();

private:
    void Install();
    void Uninstall();

    VRDeviceCallback* m_Active = nullptr;
    VRDeviceCallback* m_Default = nullptr;
    VRDeviceShim* m_Shim = nullptr;
};

IVRDeviceShim& GetIVRDeviceShim();
// The device the legacy VR code treats as its own: the wrapped device while
// the shim is installed over a registered device, else the registered one.
IVRDevice* GetLegacyVRDeviceFromShim();
