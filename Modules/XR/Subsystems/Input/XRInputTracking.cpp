/*
 * Connected devices become node entries that cache the index of each feature they use, so later
 * reads need no search by name. Connection and disconnection append events to m_Pending; OnUpdate
 * adds changes of tracking and hands the whole batch to the test recorder or to the managed
 * method. Nothing is sent until the engine callbacks have set the ready flag, and events wait in
 * the queue until then. Pose queries read the device through the same cached indexes, and the
 * facade turns to a backup provider when they fail.
 */
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include <cmath>
#include <cstdio>
#include "Modules/XR/Subsystems/Input/XRInputListeners.h"
#include "Modules/XR/XRMemory.h"
#include "Modules/XR/XRScriptNotifications.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Modules/XR/Subsystems/Input/XRInputTracking.cpp";

XRInputTracking* gTracking = nullptr;
// These flags live outside the instance, so an engine callback can set them without creating one,
// and they keep their values across Destroy.
bool gTrackingLookUp = false;
bool gTrackingReady = false;
XRInputTracking::Recorder gTrackingRecorder = nullptr;

struct NodeRecord
{
    uint32_t role;
    const char* prefix;
    int32_t node;
};
// One device can match several rows: a head-mounted one with "LeftEyeRotation" and
// "DeviceRotation" yields a left eye and a head node. Row order matters where two rows share a
// node, as FindNode returns the entry added first, so "CenterEye" wins over "Camera".
constexpr NodeRecord kNodeTable[] = {
    {kXRInputRoleHeadMounted, "LeftEye", kXRNodeLeftEye},
    {kXRInputRoleHeadMounted, "RightEye", kXRNodeRightEye},
    {kXRInputRoleHeadMounted, "CenterEye", kXRNodeCenterEye},
    {kXRInputRoleHeadMounted, "Camera", kXRNodeCenterEye},
    {kXRInputRoleHeadMounted, "Device", kXRNodeHead},
    {kXRInputRoleLeftHanded, "Device", kXRNodeLeftHand},
    {kXRInputRoleRightHanded, "Device", kXRNodeRightHand},
    {4, "Device", 6},
    {5, "Device", 7},
    {6, "Device", 8},
};
// Same order as the first six values of XRInputTrackingNode::Feature, since OnDeviceConnected uses
// one index for both.
constexpr const char* kUsageSuffixes[] = {"Position", "Rotation", "Velocity", "AngularVelocity", "Acceleration", "AngularAcceleration"};
// Indexed by node number, 0 to 3; later nodes have no label and must not be looked up here.
constexpr const char* kNodeLabels[] = {"Left Eye", "Right Eye", "Center Eye", "Head"};

int32_t FeatureOf(const XRInputDevice& device, const char* prefix, const char* suffix)
{
    // Joins the parts into a usage name, such as "LeftEye" and "Position" into "LeftEyePosition".
    // The longest name the tables give, "CenterEyeAngularAcceleration", has 28 characters and
    // fits. Callers take a negative result as no such feature.
    char usage[64];
    std::snprintf(usage, sizeof(usage), "%s%s", prefix, suffix);
    return GetFeatureIndexByUsage(device, usage);
}

bool IsNodeTracked(const XRInputTrackingNode& entry)
{
    // A device without the feature counts as tracked; one that has it but cannot be read counts as
    // not tracked.
    const int32_t feature = entry.features[XRInputTrackingNode::kIsTracked];
    if (feature < 0)
        return true;
    bool tracked = false;
    return TryGetBinary(*entry.device, static_cast<uint32_t>(feature), tracked) && tracked;
}

void SetReadyAfterSceneLoad(RuntimeScene*, AwakeFromLoadQueue&, int32_t loadMode)
{
    if (loadMode != 6)
        XRInputTracking::SetReady();
}
} // namespace

XRInputTracking& XRInputTracking::Get()
{
    if (!gTracking)
        gTracking = XRNew<XRInputTracking>(__FILE__, __LINE__);
    return *gTracking;
}

void XRInputTracking::Destroy()
{
    XRDelete(gTracking);
    gTracking = nullptr;
}

XRInputTracking::XRInputTracking() : m_Nodes(kMemVR), m_Pending(kMemVR)
{
    // gTracking is still null while the constructor runs, so code reached from this replay must
    // use the members and not Get(), which would construct another instance.
    ReplayConnectedDevices();
}

void XRInputTracking::RequestLookUp()
{
    gTrackingLookUp = true;
}

void XRInputTracking::SetReady()
{
    gTrackingReady = true;
}

bool XRInputTracking::IsReady()
{
    return gTrackingReady;
}

void XRInputTracking::ResetForTests()
{
    gTrackingReady = false;
    gTrackingLookUp = false;
}

void XRInputTracking::SetRecorderForTests(Recorder recorder)
{
    gTrackingRecorder = recorder;
}

void XRInputTracking::OnDeviceConnected(XRInputDevice* device)
{
    const QuarnXRInputDeviceDefinition& definition = device->definition;
    for (const NodeRecord& record : kNodeTable)
    {
        // The rotation usage decides whether a node exists. A device with only a position gets
        // none, while a node without a position is kept with index -1 for it.
        if (record.role != definition.role || FeatureOf(*device, record.prefix, "Rotation") < 0)
            continue;
        XRInputTrackingNode& entry = m_Nodes.emplace_back();
        if (record.node <= kXRNodeHead)
        {
            char name[300];
            // Names the eyes and head apart when they come from one device, as in "Headset - Left
            // Eye". Longer text is cut to fit the buffer.
            std::snprintf(name, sizeof(name), "%s - %s", definition.name.c_str(), kNodeLabels[record.node]);
            entry.name = name;
        }
        else
            entry.name = definition.name;
        entry.node = record.node;
        entry.deviceId = device->GetId();
        entry.device = device;
        for (int32_t i = 0; i < 6; ++i)
            entry.features[i] = FeatureOf(*device, record.prefix, kUsageSuffixes[i]);
        // These two are looked up without a prefix, so all nodes of one device share the same
        // tracking state.
        entry.features[XRInputTrackingNode::kTrackingState] = GetFeatureIndexByUsage(*device, "TrackingState");
        entry.features[XRInputTrackingNode::kIsTracked] = GetFeatureIndexByUsage(*device, "IsTracked");
        // Starts as not tracked, so the first update after ready reports the node as acquired if
        // it is tracked by then.
        entry.tracked = 0;
        m_Pending.push_back({kXRTrackingNodeAdded, record.node, entry.deviceId, 0});
    }
}

void XRInputTracking::OnDeviceDisconnected(XRInputDevice* device)
{
    const XRInputDeviceId id = device->GetId();
    for (size_t i = 0; i < m_Nodes.size();)
    {
        XRInputTrackingNode& entry = m_Nodes[i];
        if (entry.deviceId != id)
        {
            ++i;
            continue;
        }
        // A tracked node is reported lost before it is removed. Both events copy what they need
        // from the entry, because erase ends the reference's validity; the next entry then moves
        // to index i, hence no increment.
        if (entry.tracked)
            m_Pending.push_back({kXRTrackingLost, entry.node, id, 1});
        m_Pending.push_back({kXRTrackingNodeRemoved, entry.node, id, entry.tracked});
        m_Nodes.erase(&entry);
    }
}

void XRInputTracking::OnUpdate(XRInputUpdateKind)
{
    if (!gTrackingReady)
        return;
    for (XRInputTrackingNode& entry : m_Nodes)
    {
        const uint8_t tracked = IsNodeTracked(entry) ? 1 : 0;
        if (tracked == entry.tracked)
            continue;
        m_Pending.push_back({tracked ? kXRTrackingAcquired : kXRTrackingLost, entry.node, entry.deviceId, tracked});
        entry.tracked = tracked;
    }
    // Called even when no node changed, since connection events may be waiting from before.
    Dispatch();
}

void XRInputTracking::Dispatch()
{
    dynamic_array<XRInputTrackingEvent> events(kMemVR);
    // Takes the batch out first, so an event queued by a handler lands in the emptied m_Pending,
    // goes out with a later update and does not disturb the loops below.
    events.swap(m_Pending);
    if (events.empty())
        return;
    if (gTrackingRecorder)
    {
        for (const XRInputTrackingEvent& event : events)
            gTrackingRecorder(event);
        return;
    }
    if ((!m_LookedUp || gTrackingLookUp) && GetScriptingManager())
    {
        // Set before the look-up, so a failed search is not repeated on each update but only after
        // RequestLookUp. Without a scripting manager the attempt is put off.
        m_LookedUp = true;
        gTrackingLookUp = false;
        m_Class = CommonScriptingClasses::GetClassOrError(kXRManagedAssembly, kXRInputNamespace, "InputTracking");
        m_Method = m_Class ? Scripting::GetMethodWithArgCount(m_Class, "InvokeTrackingEvent", 4) : nullptr;
    }
    if (!m_Method)
        return;
    for (const XRInputTrackingEvent& event : events)
    {
        ScriptingInvocation invocation(m_Method);
        // The order of the arguments is that of the managed method's four parameters.
        invocation.Arguments().AddEnum(event.type);
        invocation.Arguments().AddEnum(event.node);
        invocation.Arguments().AddInt64(static_cast<int64_t>(event.id));
        invocation.Arguments().AddBoolean(event.tracked != 0);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // Logged per event, so one that throws does not keep the rest of the batch from being
        // delivered.
        if (exception)
            Scripting::LogException(exception, 0);
    }
}

const XRInputTrackingNode* XRInputTracking::FindNode(int32_t node) const
{
    for (const XRInputTrackingNode& entry : m_Nodes)
        if (entry.node == node)
            return &entry;
    return nullptr;
}

bool XRInputTracking::HasTrackedData(const XRInputTrackingNode& entry, uint32_t requiredBits)
{
    // Without a state feature all bits count as set; after a failed read none do. With state 1 and
    // required bits 2, 1 & 2 is 0, so a rotation query fails while a position query can pass.
    uint32_t state = kXRTrackingStateAll;
    const int32_t stateFeature = entry.features[XRInputTrackingNode::kTrackingState];
    if (stateFeature >= 0 && !TryGetDiscrete(*entry.device, static_cast<uint32_t>(stateFeature), state))
        state = 0;
    return IsNodeTracked(entry) && (state & requiredBits) == requiredBits;
}

bool XRInputTracking::TryGetNodePosition(int32_t node, Vector3f& out) const
{
    const XRInputTrackingNode* entry = FindNode(node);
    if (!entry || !HasTrackedData(*entry, kXRTrackingStatePosition))
        return false;
    const int32_t feature = entry->features[XRInputTrackingNode::kPosition];
    return feature >= 0 && TryGetAxis3D(*entry->device, static_cast<uint32_t>(feature), out);
}

bool XRInputTracking::TryGetNodeRotation(int32_t node, Quaternionf& out) const
{
    const XRInputTrackingNode* entry = FindNode(node);
    if (!entry || !HasTrackedData(*entry, kXRTrackingStateRotation))
        return false;
    const int32_t feature = entry->features[XRInputTrackingNode::kRotation];
    // Read into a local, so out keeps the caller's value on every failure; GetLocalRotation relies
    // on that for its default.
    Quaternionf q;
    if (feature < 0 || !TryGetRotation(*entry->device, static_cast<uint32_t>(feature), q))
        return false;
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Guards the division: (0, 0, 0, 2) has squared length 4, is scaled by 0.5 and gives (0, 0, 0,
    // 1). Near-zero lengths, and NaN, which fails the comparison, give the identity and still
    // return true.
    if (lengthSquared > 1e-30f)
    {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        out = Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
    }
    else
        out = Quaternionf(0, 0, 0, 1);
    return true;
}

XRInputTrackingFacade& XRInputTrackingFacade::Get()
{
    static XRInputTrackingFacade facade;
    return facade;
}

void XRInputTrackingFacade::ClearLegacyTracking(IXRInputBackupTrackingProvider* provider)
{
    // The comparison lets an old provider clear itself late without removing one set after it.
    if (m_Backup == provider)
        m_Backup = nullptr;
}

Vector3f XRInputTrackingFacade::GetLocalPosition(int32_t node) const
{
    if (node >= 6)
    {
        SubmitLogEntry(MakeLogEntry("Calling InputTracking.GetLocalPosition(XRNode) with a non-singleton node.  Please use InputTracking.GetNodeStates to retrieve variable quantity XRNode types.",
                                    kLogModeWarningWithFileLine, kSourceFile, __LINE__));
        return Vector3f(0, 0, 0);
    }
    Vector3f result(0, 0, 0);
    // Get() creates the tracker if needed. The backup is asked only when the query fails, and its
    // answer replaces the result.
    if (!XRInputTracking::Get().TryGetNodePosition(node, result) && m_Backup)
        result = m_Backup->GetNodeLocalPosition(node);
    return result;
}

Quaternionf XRInputTrackingFacade::GetLocalRotation(int32_t node) const
{
    if (node >= 6)
    {
        SubmitLogEntry(MakeLogEntry("Calling InputTracking.GetLocalRotation(XRNode) with a non-singleton node.  Please use InputTracking.GetNodeStates to retrieve variable quantity XRNode types.",
                                    kLogModeWarningWithFileLine, kSourceFile, __LINE__));
        return Quaternionf(0, 0, 0, 1);
    }
    // Starts as the identity, which is what the caller gets when neither source has a rotation.
    Quaternionf result(0, 0, 0, 1);
    if (!XRInputTracking::Get().TryGetNodeRotation(node, result) && m_Backup)
        result = m_Backup->GetNodeLocalRotation(node);
    return result;
}

void RegisterXRInputTrackingCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Each list is checked first, so calling this again adds no second entry.
    if (!callbacks.unfired2.IsRegistered(&XRInputTracking::RequestLookUp))
        callbacks.unfired2.Register(&XRInputTracking::RequestLookUp);
    if (!callbacks.sceneLoadedAfterAwake.IsRegistered(&SetReadyAfterSceneLoad))
        callbacks.sceneLoadedAfterAwake.Register(&SetReadyAfterSceneLoad);
    if (!callbacks.unfired42.IsRegistered(&XRInputTracking::SetReady))
        callbacks.unfired42.Register(&XRInputTracking::SetReady);
}

void UnregisterXRInputTrackingCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Must name the same functions as the registration; the ready and look-up flags keep their
    // values.
    callbacks.unfired2.Unregister(&XRInputTracking::RequestLookUp);
    callbacks.sceneLoadedAfterAwake.Unregister(&SetReadyAfterSceneLoad);
    callbacks.unfired42.Unregister(&XRInputTracking::SetReady);
}
