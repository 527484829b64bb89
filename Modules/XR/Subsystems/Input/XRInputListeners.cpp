/*
 * Creates, hands out and destroys the listeners of the XR input layer, and implements two of them.
 * XRInputDevices queues connection changes as they happen and empties the queue on the Frame
 * update, into a test recorder or a script method. XRDisconnectedDeviceInfo keeps at most one
 * definition per device id and drops it when the device returns. Listeners register as they are
 * constructed, so the creation order at start-up is the order in which they are notified; teardown
 * runs in reverse and takes the registry last.
 */
#include "Modules/XR/Subsystems/Input/XRInputListeners.h"
#include "Modules/XR/Subsystems/Input/XRInputManager.h"
#include "Modules/XR/Subsystems/Input/XRInputToVantu.h"
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "Modules/XR/XRMemory.h"
#include "Modules/XR/XRScriptNotifications.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
// Kept outside the object because a request may arrive while no XRInputDevices exists; it stays
// set until a look-up runs.
bool gInputDevicesLookUp = false;
XRInputDevices::Recorder gInputDevicesRecorder = nullptr;
XRDisconnectedDeviceInfo* gDisconnectedInfo = nullptr;
XRInputDevices* gInputDevices = nullptr;
XRInputManager* gInputManager = nullptr;
XRInputToVantu* gInputToVantu = nullptr;

void DestroyInputListenersCallback()
{
    DestroyXRInputListeners();
}
} // namespace

XRInputDevices::XRInputDevices() : m_Pending(kMemVR)
{
    // Queues a connected event for each device found, so scripts also hear of those connected
    // earlier.
    ReplayConnectedDevices();
}

void XRInputDevices::RequestLookUp()
{
    gInputDevicesLookUp = true;
}

void XRInputDevices::SetRecorderForTests(Recorder recorder)
{
    gInputDevicesRecorder = recorder;
}

void XRInputDevices::OnDeviceConnected(XRInputDevice* device)
{
    // Only the id is kept, so delivery does not need the device to exist still. A connect and
    // disconnect within one frame go out as two events, in that order.
    m_Pending.push_back({1, device->GetId()});
}

void XRInputDevices::OnDeviceDisconnected(XRInputDevice* device)
{
    m_Pending.push_back({0, device->GetId()});
}

void XRInputDevices::OnUpdate(XRInputUpdateKind kind)
{
    if (kind != kXRInputUpdateFrame)
        return;
    // Events raised while these go out wait for the next update.
    dynamic_array<ConnectionEvent> events(kMemVR);
    events.swap(m_Pending);
    if (events.empty())
        return;
    if (gInputDevicesRecorder)
    {
        for (const ConnectionEvent& event : events)
            gInputDevicesRecorder(event.id, event.connected != 0);
        // Leaves before the look-up, so a pending request stays pending while a recorder is set.
        return;
    }
    // Without a scripting manager both flags stay as they are and the next batch tries again. Once
    // tried, even a failed look-up is not repeated until RequestLookUp.
    if ((!m_LookedUp || gInputDevicesLookUp) && GetScriptingManager())
    {
        m_LookedUp = true;
        gInputDevicesLookUp = false;
        m_Class = CommonScriptingClasses::GetClassOrError(kXRManagedAssembly, kXRInputNamespace, "InputDevices");
        m_Method = m_Class ? Scripting::GetMethodWithArgCount(m_Class, "InvokeConnectionEvent", 2) : nullptr;
    }
    if (!m_Method)
        return; // dropped, not retried
    for (const ConnectionEvent& event : events)
    {
        ScriptingInvocation invocation(m_Method);
        invocation.Arguments().AddInt64(static_cast<int64_t>(event.id));
        invocation.Arguments().AddBoolean(event.connected != 0);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // Logged per event, so an exception from one call does not keep the remaining events from
        // being delivered.
        if (exception)
            Scripting::LogException(exception, 0);
    }
}

XRDisconnectedDeviceInfo::XRDisconnectedDeviceInfo() : m_Definitions(kMemVR)
{
    ReplayConnectedDevices();
}

void XRDisconnectedDeviceInfo::Forget(XRInputDeviceId id)
{
    for (size_t i = 0; i < m_Definitions.size(); ++i)
    {
        if (m_Definitions[i].deviceId == id)
        {
            // Erasing shifts the array under the loop, so it must stop here; no second entry can
            // exist, since OnDeviceDisconnected forgets the id before adding it.
            m_Definitions.erase(&m_Definitions[i]);
            return;
        }
    }
}

void XRDisconnectedDeviceInfo::OnDeviceConnected(XRInputDevice* device)
{
    Forget(device->GetId());
}

void XRDisconnectedDeviceInfo::OnDeviceDisconnected(XRInputDevice* device)
{
    Forget(device->GetId());
    // A copy, because the device belongs to its subsystem and the record has to outlast it.
    m_Definitions.push_back(device->definition);
}

// The pointer leads into the array and holds only until the next connection or disconnection
// changes it.
const QuarnXRInputDeviceDefinition* XRDisconnectedDeviceInfo::Find(XRInputDeviceId id) const
{
    for (const QuarnXRInputDeviceDefinition& definition : m_Definitions)
        if (definition.deviceId == id)
            return &definition;
    return nullptr;
}

void StartXRInputListeners()
{
    XRInputDeviceRegistry::Get().RegisterCallbacks();
    // Created first so that it is told first: when later listeners hear of a disconnection, Find
    // already returns the definition.
    if (!gDisconnectedInfo)
        gDisconnectedInfo = XRNew<XRDisconnectedDeviceInfo>(__FILE__, __LINE__);
    if (!gInputDevices)
        gInputDevices = XRNew<XRInputDevices>(__FILE__, __LINE__);
    if (!gInputManager)
        gInputManager = XRNew<XRInputManager>(__FILE__, __LINE__);
    if (!gInputToVantu)
        gInputToVantu = XRNew<XRInputToVantu>(__FILE__, __LINE__);
    XRInputTracking::Get();
    RegisterXRInputTrackingCallbacks();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.unfired2.IsRegistered(&XRInputDevices::RequestLookUp))
        callbacks.unfired2.Register(&XRInputDevices::RequestLookUp);
    // After the registry's reset on the same list.
    if (!callbacks.beforeEngineCleanup.IsRegistered(&DestroyInputListenersCallback))
        callbacks.beforeEngineCleanup.Register(&DestroyInputListenersCallback);
}

void DestroyXRInputListeners()
{
    XRInputTracking::Destroy();
    UnregisterXRInputTrackingCallbacks();
    XRDelete(gInputToVantu);
    // Cleared so that the getter returns null and a later StartXRInputListeners builds a new
    // object.
    gInputToVantu = nullptr;
    XRDelete(gInputManager);
    gInputManager = nullptr;
    XRDelete(gInputDevices);
    gInputDevices = nullptr;
    XRDelete(gDisconnectedInfo);
    gDisconnectedInfo = nullptr;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.unfired2.Unregister(&XRInputDevices::RequestLookUp);
    callbacks.beforeEngineCleanup.Unregister(&DestroyInputListenersCallback);
    // The registry goes with its listeners: none of its callbacks outlives the engine.
    XRInputDeviceRegistry::Destroy();
}

XRInputDevices* GetXRInputDevices()
{
    return gInputDevices;
}

XRDisconnectedDeviceInfo* GetXRDisconnectedDeviceInfo()
{
    return gDisconnectedInfo;
}

XRInputManager* GetXRInputManager()
{
    return gInputManager;
}

XRInputToVantu* GetXRInputToVantu()
{
    return gInputToVantu;
}
