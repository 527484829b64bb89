/*
 * Ties one output of a playable graph to the playable that feeds it and passes queued
 * notifications to scripted receivers. The source is held as a versioned handle, so a deleted
 * playable reads as null instead of dangling. Changing the source marks both the output and its
 * graph, and FlushTopologyChange later reports the change once through OnTopologyChanged.
 * Notifications and receivers are kept alive by strong GC handles, which have to be released
 * explicitly when they are delivered, removed or torn down.
 */
#include "Runtime/Director/PlayableOutput.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

PlayableOutput::PlayableOutput(PlayableGraph& graph, uint32_t dataType)
    : m_DataType(dataType),
      m_Graph(&graph),
      m_Notifications(kMemDirector),
      m_Receivers(kMemDirector),
      m_ReceiverMethods(kMemDirector)
{
}

// After DestroyOutput the lists are empty and m_HandleNode is null, so the node is not given back
// to its pool twice.
PlayableOutput::~PlayableOutput()
{
    ClearNotifications();
    ClearReceivers();
    m_UserData.ReleaseAndClear();
    if (m_HandleNode)
        GetDirectorManager().ReleaseOutputNode(m_HandleNode);
}

ScriptingClassPtr PlayableOutput::GetPlayableOutputType() const
{
    return Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine.Playables", "PlayableOutput");
}

bool PlayableOutput::IsOutputOfType(ScriptingClassPtr klass) const
{
    // Matches the exact class only; a class derived from it gives false.
    return klass == GetPlayableOutputType();
}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    // Null passes, since it disconnects the output. A playable with data type kPlayableDataAny
    // fits every output; otherwise the types must be equal, and a mismatch leaves the old source
    // in place.
    if (playable && playable->GetDataType() != kPlayableDataAny && playable->GetDataType() != m_DataType)
        return false;
    const HPlayable source = playable ? playable->GetHandle() : kNullPlayableHandle;
    // Setting the same source again succeeds without marking a topology change.
    if (CompareHandleAndVersion(source, m_Source))
        return true;
    m_Source = source;
    MarkTopologyChanged();
    return true;
}

void PlayableOutput::ReleaseReferencesTo(Object*)
{
}

void PlayableOutput::SetSourceOutputPort(int32_t port)
{
    m_SourceOutputPort = port;
}

void PlayableOutput::OnDestroy()
{
}

void PlayableOutput::OnPrepareFrame(const PlayableFrameInfo&)
{
}

HPlayableOutput PlayableOutput::GetHandle()
{
    return GetLazyHandle(m_HandleNode, this, [] { return GetDirectorManager().AcquireOutputNode(); });
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    return GetPlayableFromHandle(m_Source);
}

// Still returns a playable that is flagged as destroyed while its handle version matches;
// GetSourcePlayable returns null for it.
Playable* PlayableOutput::GetSourcePlayableUnchecked() const
{
    return m_Source.GetTarget();
}

void PlayableOutput::ValidateSource()
{
    // A stale source differs from the null handle: with {node, 4} stored and the node now at
    // version 6, the lookup fails, {null, 0} replaces it and the topology is marked changed. A
    // source that is already null compares equal and marks nothing.
    if (!GetSourcePlayable())
        SetSourcePlayable(nullptr);
}

void PlayableOutput::FlushTopologyChange()
{
    if (!m_TopologyChanged)
        return;
    OnTopologyChanged();
    m_TopologyChanged = 0;
}

void PlayableOutput::DestroyOutput()
{
    // Runs first, while the output's handle, user data and lists are still intact.
    OnDestroy();
    if (m_HandleNode)
    {
        GetDirectorManager().ReleaseOutputNode(m_HandleNode);
        m_HandleNode = nullptr;
    }
    m_UserData.ReleaseAndClear();
    ClearNotifications();
    ClearReceivers();
}

void PlayableOutput::PushNotification(const HPlayable& origin, ScriptingObjectPtr notification, ScriptingObjectPtr context)
{
    PlayableNotification& entry = m_Notifications.emplace_back();
    entry.origin = origin;
    entry.notification = ScriptingGCHandle();
    entry.context = ScriptingGCHandle();
    entry.notification.AcquireStrong(notification);
    entry.context.AcquireStrong(context);
    m_Graph->MarkPendingNotifications();
}

// The receiver and its method share one index in two arrays, so both arrays must grow and shrink
// together.
void PlayableOutput::AddNotificationReceiver(ScriptingObjectPtr receiver, ScriptingMethodPtr method)
{
    ScriptingGCHandle& handle = m_Receivers.emplace_back();
    handle = ScriptingGCHandle();
    handle.AcquireStrong(receiver);
    m_ReceiverMethods.push_back(method);
}

void PlayableOutput::DeliverNotifications()
{
    // A delivery re-entered from inside a receiver delivers nothing and
    // leaves the lists to the running one.
    if (m_Delivering)
        return;
    m_Delivering = 1;
    ScriptingClassPtr componentClass = Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", "Component");
    // Notifications pushed by a receiver wait for the next delivery.
    const size_t count = m_Notifications.size();
    // The size is read on each turn, so a receiver added by a running one is also called with this
    // batch. The index moves on only when the entry stays: if entry 1 of 3 is removed, the former
    // entry 2 slides to 1 and is visited next.
    for (size_t i = 0; i < m_Receivers.size();)
    {
        ScriptingObjectPtr receiver = m_Receivers[i].Resolve();
        bool remove = receiver == nullptr;
        bool skip = false;
        if (receiver && componentClass && Scripting::ClassIsSubclassOf(Scripting::GetObjectClass(receiver), componentClass))
        {
            const Component* component = dynamic_cast<const Component*>(Scripting::GetCachedPtrFromScriptingWrapper(receiver));
            // A component wrapper without its native object is dropped for good. A disabled
            // component or inactive game object only skips this batch: it stays registered but
            // does not get these notifications later.
            if (!component)
                remove = true;
            else if (!component->GetEnabled() || !component->GetGameObjectPtr() || !component->GetGameObjectPtr()->IsActive())
                skip = true;
        }
        if (remove)
        {
            m_Receivers[i].ReleaseAndClear();
            m_Receivers.erase(m_Receivers.begin() + i);
            m_ReceiverMethods.erase(m_ReceiverMethods.begin() + i);
            continue;
        }
        if (!skip)
        {
            const ScriptingMethodPtr method = m_ReceiverMethods[i];
            for (size_t n = 0; n < count; ++n)
            {
                // Copied because the receiver may push notifications, and the growing array can
                // move its elements.
                const PlayableNotification entry = m_Notifications[n];
                ScriptingInvocation invocation(receiver, method);
                invocation.Arguments().AddStruct(&entry.origin);
                invocation.Arguments().AddObject(entry.notification.Resolve());
                invocation.Arguments().AddObject(entry.context.Resolve());
                invocation.Invoke();
            }
        }
        ++i;
    }
    // The handles are released only after the last receiver has run, since all of them share the
    // same notifications.
    for (size_t n = 0; n < count; ++n)
    {
        m_Notifications[n].notification.ReleaseAndClear();
        m_Notifications[n].context.ReleaseAndClear();
    }
    // Removes just the delivered batch: with 3 delivered and 2 pushed meanwhile, entries 0 to 2
    // go, the 2 new ones stay and the graph is marked pending again for them.
    m_Notifications.erase(m_Notifications.begin(), m_Notifications.begin() + count);
    m_Delivering = 0;
    if (!m_Notifications.empty())
        m_Graph->MarkPendingNotifications();
}

void PlayableOutput::MarkTopologyChanged()
{
    m_TopologyChanged = 1;
    m_Graph->MarkTopologyChanged();
}

void PlayableOutput::ClearNotifications()
{
    for (PlayableNotification& entry : m_Notifications)
    {
        entry.notification.ReleaseAndClear();
        entry.context.ReleaseAndClear();
    }
    m_Notifications.clear_dealloc();
}

void PlayableOutput::ClearReceivers()
{
    for (ScriptingGCHandle& receiver : m_Receivers)
        receiver.ReleaseAndClear();
    m_Receivers.clear_dealloc();
    m_ReceiverMethods.clear_dealloc();
}
