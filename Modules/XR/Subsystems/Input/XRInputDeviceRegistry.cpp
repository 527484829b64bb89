/*
 * Holds the single registry that turns a 64-bit device id into its subsystem (high half) and its
 * device (low half). Frame callbacks enter through static functions and reach Update, which runs
 * the subsystems before the listeners. Connection reports pass through the list of connected ids,
 * which drops repeats, before the listeners hear of them. Listeners enter and leave the list
 * through their own constructor and destructor, and each notification loop walks a copy of that
 * list.
 */
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include <algorithm>
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
// Null before the first Get and again after Destroy; a Get after that builds a new registry with
// empty lists.
XRInputDeviceRegistry* gInputRegistry = nullptr;

// Removes at most one match, which is enough because both lists it serves refuse duplicates on
// insertion.
template <class T>
void EraseFirst(dynamic_array<T>& array, const T& value)
{
    auto found = std::find(array.begin(), array.end(), value);
    if (found != array.end())
        array.erase(found);
}
} // namespace

IXRInputSubsystemListener::IXRInputSubsystemListener()
{
    // The derived part does not exist yet, so a replay from here would only reach the empty base
    // handlers.
    XRInputDeviceRegistry::Get().AddListener(this);
}

IXRInputSubsystemListener::~IXRInputSubsystemListener()
{
    // Get would create a new registry just to remove a listener from it.
    if (XRInputDeviceRegistry::Exists())
        XRInputDeviceRegistry::Get().RemoveListener(this);
}

void IXRInputSubsystemListener::ReplayConnectedDevices()
{
    const XRInputDeviceRegistry& registry = XRInputDeviceRegistry::Get();
    // This walks the registry's own list, not a copy, so OnDeviceConnected must not connect or
    // disconnect devices during a replay.
    for (XRInputDeviceId id : registry.GetConnectedIds())
        if (XRInputDevice* device = registry.GetDevice(id))
            OnDeviceConnected(device);
}

XRInputDeviceRegistry& XRInputDeviceRegistry::Get()
{
    // The pointer is set only once the constructor has returned, so nothing the constructor runs
    // may call Get.
    if (!gInputRegistry)
        gInputRegistry = XRNew<XRInputDeviceRegistry>(__FILE__, __LINE__);
    return *gInputRegistry;
}

bool XRInputDeviceRegistry::Exists()
{
    return gInputRegistry != nullptr;
}

void XRInputDeviceRegistry::Destroy()
{
    XRDelete(gInputRegistry);
    gInputRegistry = nullptr;
}

XRInputDeviceRegistry::XRInputDeviceRegistry()
{
    RegisterCallbacks();
}

void XRInputDeviceRegistry::RegisterCallbacks()
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    // The constructor and StartXRInputListeners both come here; without these tests a second call
    // could run each update twice a frame.
    if (!lists.update.IsRegistered(&UpdateFrame))
        lists.update.Register(&UpdateFrame);
    if (!lists.frameStarted.IsRegistered(&UpdateBeforeRender))
        lists.frameStarted.Register(&UpdateBeforeRender);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.unfired40.IsRegistered(&ResetAllListeners))
        callbacks.unfired40.Register(&ResetAllListeners);
    if (!callbacks.beforeEngineCleanup.IsRegistered(&ResetAllListeners))
        callbacks.beforeEngineCleanup.Register(&ResetAllListeners);
}

XRInputDeviceRegistry::~XRInputDeviceRegistry()
{
    // A callback left behind would call Get and bring a new registry to life.
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.update.Unregister(&UpdateFrame);
    lists.frameStarted.Unregister(&UpdateBeforeRender);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.unfired40.Unregister(&ResetAllListeners);
    callbacks.beforeEngineCleanup.Unregister(&ResetAllListeners);
}

void XRInputDeviceRegistry::UpdateFrame()
{
    Get().Update(kXRInputUpdateFrame);
}

void XRInputDeviceRegistry::UpdateBeforeRender()
{
    Get().Update(kXRInputUpdateBeforeRender);
}

void XRInputDeviceRegistry::ResetAllListeners()
{
    // Tests the pointer instead of calling Get, so a reset never creates a registry.
    if (gInputRegistry)
        gInputRegistry->ResetListeners();
}

uint32_t XRInputDeviceRegistry::RegisterSubsystem(IXRInputSubsystem* subsystem)
{
    if (!subsystem)
        return 0xFFFFFFFFu;
    for (size_t i = 0; i < m_Subsystems.size(); ++i)
    {
        // With slots {A, null, C} the newcomer gets index 1 and the size stays 3. An id kept from
        // the slot's former owner then resolves against the new subsystem.
        if (!m_Subsystems[i])
        {
            m_Subsystems[i] = subsystem;
            return static_cast<uint32_t>(i);
        }
    }
    m_Subsystems.push_back(subsystem);
    return static_cast<uint32_t>(m_Subsystems.size() - 1);
}

void XRInputDeviceRegistry::UnregisterSubsystem(uint32_t index)
{
    if (index < m_Subsystems.size())
        m_Subsystems[index] = nullptr;
}

IXRInputSubsystem* XRInputDeviceRegistry::GetSubsystem(uint32_t index) const
{
    return index < m_Subsystems.size() ? m_Subsystems[index] : nullptr;
}

void XRInputDeviceRegistry::OnDeviceConnected(XRInputDevice* device)
{
    const XRInputDeviceId id = device->GetId();
    if (std::find(m_Connected.begin(), m_Connected.end(), id) != m_Connected.end())
        return;
    // Recorded before anyone is told, so a listener created during the loop, which the copy
    // misses, can still find this device by replay.
    m_Connected.push_back(id);
    // A listener may remove itself while being told: walk a copy.
    dynamic_array<IXRInputSubsystemListener*> listeners(m_Listeners);
    for (IXRInputSubsystemListener* listener : listeners)
        listener->OnDeviceConnected(device);
}

void XRInputDeviceRegistry::OnDeviceDisconnected(XRInputDevice* device)
{
    const XRInputDeviceId id = device->GetId();
    if (std::find(m_Connected.begin(), m_Connected.end(), id) == m_Connected.end())
        return;
    dynamic_array<IXRInputSubsystemListener*> listeners(m_Listeners);
    for (IXRInputSubsystemListener* listener : listeners)
        listener->OnDeviceDisconnected(device);
    // Removed last: during OnDeviceDisconnected the id is still among the connected ids.
    EraseFirst(m_Connected, id);
}

void XRInputDeviceRegistry::AddListener(IXRInputSubsystemListener* listener)
{
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void XRInputDeviceRegistry::RemoveListener(IXRInputSubsystemListener* listener)
{
    EraseFirst(m_Listeners, listener);
}

XRInputDevice* XRInputDeviceRegistry::GetDevice(XRInputDeviceId id) const
{
    // Id 0x0000000200000005 asks the subsystem in slot 2 for its device 5; a free or out-of-range
    // slot gives null.
    IXRInputSubsystem* subsystem = GetSubsystem(GetXRInputSubsystemIndex(id));
    return subsystem ? subsystem->FindDevice(GetXRInputProviderDeviceId(id)) : nullptr;
}

int32_t XRInputDeviceRegistry::SendDeviceEvent(uint32_t eventType, XRInputDeviceId id, void* buffer, uint32_t size) const
{
    IXRInputSubsystem* subsystem = GetSubsystem(GetXRInputSubsystemIndex(id));
    return subsystem ? subsystem->HandleDeviceEvent(eventType, id, buffer, size) : kXRFailure;
}

void XRInputDeviceRegistry::Update(XRInputUpdateKind kind)
{
    // By index: a subsystem may shut down (and free its slot) during its update.
    for (size_t i = 0; i < m_Subsystems.size(); ++i)
        if (m_Subsystems[i])
            m_Subsystems[i]->Update(kind);
    // Copied after the subsystems have run, so a listener added during their updates already gets
    // this OnUpdate.
    dynamic_array<IXRInputSubsystemListener*> listeners(m_Listeners);
    for (IXRInputSubsystemListener* listener : listeners)
        listener->OnUpdate(kind);
}

void XRInputDeviceRegistry::ResetListeners()
{
    dynamic_array<IXRInputSubsystemListener*> listeners(m_Listeners);
    for (IXRInputSubsystemListener* listener : listeners)
        listener->Reset();
}

namespace
{
void DestroyRegistryAtCleanup(void*)
{
    XRInputDeviceRegistry::Destroy();
}
} // namespace

// A run that never reached the engine's clean-up still lets the registry go
// before the frame callback lists it is registered on.
static StaticInitCleanupEntry gXRInputDeviceRegistryStaticInit(nullptr, &DestroyRegistryAtCleanup, 0);
