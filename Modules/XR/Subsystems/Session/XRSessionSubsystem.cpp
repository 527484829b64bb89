/*
 * Drives a session provider from the XR frame callback lists. Start registers three plain
 * functions with this instance as their argument and Stop removes them; each casts the pointer
 * back and calls through m_Provider. The defaults there do nothing, so those calls need no null
 * checks before a plug-in registers. UpdateStep compares the provider's tracking state with the
 * stored one and raises an event on a change.
 */
#include "Modules/XR/Subsystems/Session/XRSessionSubsystem.h"
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
int32_t TrackingStateDefault(QuarnSubsystemHandle, void*)
{
    // Equal to the initial m_TrackingState, so an instance that has never had a provider raises no
    // tracking event.
    return 0;
}
void SessionNothing(QuarnSubsystemHandle, void*) {}
constexpr QuarnXRSessionProvider kSessionDefaults{nullptr, &TrackingStateDefault, &SessionNothing, &SessionNothing, &SessionNothing, &SessionNothing};

int32_t RegisterSessionProviderSlot(QuarnSubsystemHandle handle, const QuarnXRSessionProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRSessionSubsystem*>(handle)->RegisterSessionProvider(provider);
}

void FillSessionInterface(void* memory)
{
    IQuarnXRSession& table = *static_cast<IQuarnXRSession*>(memory);
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterSessionProvider = &RegisterSessionProviderSlot;
}

void SessionBeginFrame(void* instance)
{
    auto* session = static_cast<XRSessionSubsystem*>(instance);
    session->GetProvider().BeginFrame(session->GetHandle(), session->GetProvider().userData);
}

void SessionUpdate(void* instance)
{
    static_cast<XRSessionSubsystem*>(instance)->UpdateStep();
}

void SessionPauseChanged(void* instance, bool paused)
{
    static_cast<XRSessionSubsystem*>(instance)->OnPauseChanged(paused);
}
} // namespace

XRSessionSubsystem::XRSessionSubsystem() : m_Provider(kSessionDefaults)
{
}

int32_t XRSessionSubsystem::Start()
{
    // A repeated Start succeeds without registering the callbacks a second time.
    if (IsRunning())
        return kXRSuccess;
    const int32_t result = BaseStart();
    // Callbacks are added only after the base has started, so a failed start leaves none behind.
    if (result == kXRSuccess)
    {
        XRFrameCallbacks& lists = GetXRFrameCallbacks();
        lists.earlyUpdate.Register(&SessionBeginFrame, this);
        lists.frameStarted.Register(&SessionUpdate, this);
        lists.pauseChanged.Register(&SessionPauseChanged, this);
    }
    return result;
}

void XRSessionSubsystem::Stop()
{
    if (!IsRunning())
        return;
    // Each call repeats a function and instance pair given in Start, so the two sets must be
    // changed together. The entries hold a raw pointer to this object and must be gone before it
    // is destroyed.
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.pauseChanged.Unregister(&SessionPauseChanged, this);
    lists.frameStarted.Unregister(&SessionUpdate, this);
    lists.earlyUpdate.Unregister(&SessionBeginFrame, this);
    BaseStop();
}

int32_t XRSessionSubsystem::RegisterSessionProvider(const QuarnXRSessionProvider* provider)
{
    // In the order of the struct's fields after userData; the count passed below must match the
    // entries.
    const void* defaults[] = {reinterpret_cast<const void*>(kSessionDefaults.GetTrackingState), reinterpret_cast<const void*>(kSessionDefaults.BeginFrame),
                              reinterpret_cast<const void*>(kSessionDefaults.Update), reinterpret_cast<const void*>(kSessionDefaults.OnPause),
                              reinterpret_cast<const void*>(kSessionDefaults.OnResume)};
    return ApplyXRProviderRule(XRProviderRule::kAllOrNothing, this, provider, &m_Provider, defaults, 5);
}

void XRSessionSubsystem::UpdateStep()
{
    m_Provider.Update(GetHandle(), m_Provider.userData);
    const int32_t state = m_Provider.GetTrackingState(GetHandle(), m_Provider.userData);
    // From the initial 0, reported states of 2, 2, 1 raise two events, with 2 and then 1. Stop
    // does not reset the stored state, so a restart that reports the same value raises none.
    if (state == m_TrackingState)
        return;
    // Stored before the event, so code reached from the handler reads the new state through
    // GetTrackingState.
    m_TrackingState = state;
    TimeManager* time = GetTimeManagerPtr();
    // Frame 0 is recorded when there is no time manager.
    m_TrackingStateFrame = time ? time->GetFrameCount() : 0;
    RaiseXRKindEvent(*this, "InvokeTrackingStateChangedEvent", {XRKindEventArgument::Int(state)});
}

void XRSessionSubsystem::OnPauseChanged(bool paused)
{
    if (paused)
        m_Provider.OnPause(GetHandle(), m_Provider.userData);
    else
        m_Provider.OnResume(GetHandle(), m_Provider.userData);
}

void XRSessionKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRSessionSubsystemGUID, sizeof(IQuarnXRSession), &FillSessionInterface);
}

XRSubsystemDescriptor* CreateXRSessionPrototype()
{
    return XRNew<XRSessionSubsystemDescriptor>(__FILE__, __LINE__);
}
