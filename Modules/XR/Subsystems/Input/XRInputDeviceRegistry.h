#pragma once
// The process-wide registry of the XR input layer. Input subsystems register
// and get the index that becomes the high half of their devices' ids; the
// registry records which ids are connected, tells its listeners about
// connections and disconnections, and drives the two input updates of every
// frame (list 2: Frame, list 4: BeforeRender): each subsystem's update, then
// each listener's OnUpdate. Main thread only.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDevice.h"
#include "Runtime/Utilities/dynamic_array.h"

// The face of an input subsystem the registry sees.
class IXRInputSubsystem
{
public:
    virtual void Update(XRInputUpdateKind kind) = 0;
    virtual int32_t HandleDeviceEvent(uint32_t eventType, XRInputDeviceId id, void* buffer, uint32_t size) = 0;
    virtual XRInputDevice* GetDevice(XRInputDeviceId id) = 0;
    virtual dynamic_array<XRInputDeviceId> GetDeviceIds() const = 0;
    virtual XRInputDevice* FindDevice(uint32_t providerId) = 0;
    virtual const char* GetId() const = 0;
    virtual int32_t QueryDeviceStateAtTime(XRInputDeviceId id, int64_t time) = 0;

protected:
    ~IXRInputSubsystem() = default;
};

// Constructing a listener adds it to the registry, destroying it removes it.
// A derived listener calls ReplayConnectedDevices at the end of its
// constructor, so one created late still sees every connected device.
class IXRInputSubsystemListener
{
public:
    IXRInputSubsystemListener();
    IXRInputSubsystemListener(const IXRInputSubsystemListener&) = delete;
    IXRInputSubsystemListener& operator=(const IXRInputSubsystemListener&) = delete;
    virtual ~IXRInputSubsystemListener();
    virtual void Reset() {}
    virtual void OnDeviceConnected(XRInputDevice* /*device*/) {}
    virtual void OnDeviceDisconnected(XRInputDevice* /*device*/) {}
    virtual void OnUpdate(XRInputUpdateKind /*kind*/) {}

protected:
    // OnDeviceConnected for every recorded id, in connection order, whose device is found.
    void ReplayConnectedDevices();
};

class XRInputDeviceRegistry
{
public:
    // Created on first use, with its frame and engine callbacks.
    static XRInputDeviceRegistry& Get();
    // Destroys the registry (engine shutdown, tests); the listeners must be gone first.
    static void Destroy();
    static bool Exists();
    // The frame and engine callbacks, each unless already registered (done at creation).
    void RegisterCallbacks();
    // Through Get and Destroy only (public for XRNew).
    XRInputDeviceRegistry();
    ~XRInputDeviceRegistry();
    XRInputDeviceRegistry(const XRInputDeviceRegistry&) = delete;
    XRInputDeviceRegistry& operator=(const XRInputDeviceRegistry&) = delete;

    // The first free slot, else appended; 0xFFFFFFFF for null.
    uint32_t RegisterSubsystem(IXRInputSubsystem* subsystem);
    // The slot becomes free; the array never shrinks, so other indexes stay valid.
    void UnregisterSubsystem(uint32_t index);
    IXRInputSubsystem* GetSubsystem(uint32_t index) const;

    void OnDeviceConnected(XRInputDevice* device);
    void OnDeviceDisconnected(XRInputDevice* device);
    const dynamic_array<XRInputDeviceId>& GetConnectedIds() const { return m_Connected; }

    void AddListener(IXRInputSubsystemListener* listener);
    void RemoveListener(IXRInputSubsystemListener* listener);

    XRInputDevice* GetDevice(XRInputDeviceId id) const;
    // 1 when no subsystem owns the id's high half.
    int32_t SendDeviceEvent(uint32_t eventType, XRInputDeviceId id, void* buffer, uint32_t size) const;

    void Update(XRInputUpdateKind kind);
    void ResetListeners();

    bool IsLegacyInputEnabled() const { return m_LegacyInputEnabled; }
    void SetLegacyInputEnabled(bool enabled) { m_LegacyInputEnabled = enabled; }

private:
    static void UpdateFrame();
    static void UpdateBeforeRender();
    static void ResetAllListeners();

    dynamic_array<IXRInputSubsystem*> m_Subsystems;
    dynamic_array<XRInputDeviceId> m_Connected;
    dynamic_array<IXRInputSubsystemListener*> m_Listeners;
    bool m_LegacyInputEnabled = true;
};
