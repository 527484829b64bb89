/*
 * Connects the VR device plug-in to the engine's input: haptics, node tracking, controllers and
 * the transforms that follow a tracked pose. UpdateNodeStates lets the plug-in fill m_Nodes, and
 * the position, rotation and eye queries answer from that array until the next update.
 * AddTrackedObject records a transform's local pose as the origin on which those queries build,
 * and ResetNodes gives the poses back. Haptic data is queued per channel by the send calls and
 * handed to the plug-in in portions by VRHaptics::Update. The XR interface holds pointers to the
 * tracking provider and the haptics, so they are unregistered before they go away.
 */
#include "Modules/VR/VRInput.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformMath.h"

namespace
{
constexpr const char* kVRInputSourceFile = "Modules/VR/VRInput.cpp";

// Ids are kept in place of pointers because a transform can be destroyed while it is tracked. Id
// 0, a dead object and an object of another type all give null.
Transform* ResolveTransform(int32_t transformId)
{
    Object* object = transformId != 0 ? FindLiveObjectByInstanceID(transformId) : nullptr;
    return object && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

// The query name is set into the text, so "GetLocalPosition" reads as
// InputTracking.GetLocalPosition(XRNode); the line is the caller's, so that the log entry names
// the query that was refused.
void WarnNonSingleton(const char* query, int line)
{
    const core::string message = core::string("Calling InputTracking.") + query +
                                 "(XRNode) with a non-singleton node.  Please use InputTracking.GetNodeStates to retrieve variable quantity XRNode types.";
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kVRInputSourceFile, line));
}

VRNodeState UnusedNode()
{
    VRNodeState node;
    std::memset(&node, 0, sizeof(node));
    node.nodeType = kVRNodeTypeUnused;
    // Zeroed memory is not a valid rotation. With the identity, reading the eyes before the first
    // update gives a distance of 0.
    node.rotation = Quaternionf(0, 0, 0, 1);
    return node;
}
} // namespace

// ---------------------------------------------------------------- haptics

const VRHaptics::Device* VRHaptics::FindDevice(int32_t id) const
{
    auto it = m_Devices.find(id);
    return it == m_Devices.end() ? nullptr : &it->second;
}

VRHaptics::Channel* VRHaptics::FindChannel(int32_t id, int32_t channel)
{
    auto it = m_Devices.find(id);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (it == m_Devices.end() || channel < 0 || static_cast<size_t>(channel) >= it->second.channels.size())
        return nullptr;
    return &it->second.channels[channel];
}

// Asks the plug-in what the device can do and registers it if it takes impulses or buffers.
// Calling it again for a known id starts over: the channels are rebuilt and queued data is
// dropped.
bool VRHaptics::CreateDevice(int32_t id)
{
    if (!m_Plugin->hapticCapabilities)
        return false;
    VRHapticCapabilities capabilities = {};
    if (!m_Plugin->hapticCapabilities(id, &capabilities) || (!capabilities.impulseSupported && !capabilities.bufferSupported))
        return false;
    Device* device = m_Devices.find_or_insert(id);
    device->channels.clear();
    // A negative count from the plug-in is taken as no channels.
    const int32_t count = std::max(capabilities.channelCount, 0);
    device->channels.resize(static_cast<size_t>(count));
    if (capabilities.bufferSupported)
        for (Channel& channel : device->channels)
            channel.bytes.resize_zeroed(capabilities.maxBufferSize);
    device->capabilities = capabilities;
    device->bufferPlaying = false;
    return true;
}

bool VRHaptics::GetCapabilities(int32_t id, VRHapticCapabilities& out) const
{
    const Device* device = FindDevice(id);
    if (!device)
        return false;
    out = device->capabilities;
    return true;
}

// Uses the plug-in's own impulse call if it has one. Otherwise the impulse becomes a buffer of
// equal bytes that Update plays. At 320 samples a second, amplitude 0.5 for 0.5 seconds gives 160
// bytes of value 127.
bool VRHaptics::SendImpulse(int32_t id, int32_t channel, float amplitude, float duration)
{
    // Written as negated comparisons so that NaN is refused along with negative values.
    if (!(amplitude >= 0.0f) || !(duration >= 0.0f))
        return false;
    Channel* target = FindChannel(id, channel);
    if (!target)
        return false;
    if (m_Plugin->hapticImpulse)
        return m_Plugin->hapticImpulse(id, channel, amplitude, duration);
    if (!m_Plugin->hapticBuffer)
        return false;
    // The lookup cannot miss: FindChannel has just found a channel under this id.
    const VRHapticCapabilities& capabilities = m_Devices.find(id)->second.capabilities;
    // Script values: the sample count is bounded by what the device can buffer.
    const double samples = static_cast<double>(capabilities.bufferFrequency) * duration;
    const uint32_t n = static_cast<uint32_t>(std::min<double>(samples, capabilities.maxBufferSize));
    // Amplitudes above 1 are held at 255, the largest value a byte sample can have.
    const uint8_t value = static_cast<uint8_t>(std::min(amplitude * 255.0f, 255.0f));
    target->bytes.resize_uninitialized(n);
    if (n != 0)
        std::memset(target->bytes.data(), value, n);
    // With no samples both positions are 0, which Update reads as nothing to play.
    target->end = n;
    target->readPosition = 0;
    return true;
}

// Copies the bytes and replaces whatever the channel still had to play; two sends in a row are not
// joined. Null or empty data is refused and leaves the current queue as it is.
bool VRHaptics::SendBuffer(int32_t id, int32_t channel, const uint8_t* bytes, uint32_t length)
{
    Channel* target = bytes && length != 0 ? FindChannel(id, channel) : nullptr;
    if (!target)
        return false;
    target->bytes.resize_uninitialized(length);
    std::memcpy(target->bytes.data(), bytes, length);
    target->end = length;
    target->readPosition = 0;
    return true;
}

// Copies the queue from its start, so samples that were already played are included. The end is
// held to the stored size so that the copy cannot read past the storage.
bool VRHaptics::GetChannelBuffer(int32_t id, int32_t channel, dynamic_array<uint8_t>& out) const
{
    const Channel* source = FindChannel(id, channel);
    if (!source)
        return false;
    const uint32_t end = std::min<uint32_t>(source->end, static_cast<uint32_t>(source->bytes.size()));
    out.resize_uninitialized(end);
    if (end != 0)
        std::memcpy(out.data(), source->bytes.data(), end);
    return true;
}

// The two outputs differ after Stop: the end goes to 0 while the storage keeps its size.
bool VRHaptics::GetChannelState(int32_t id, int32_t channel, uint32_t& end, uint32_t& buffered) const
{
    const Channel* source = FindChannel(id, channel);
    if (!source)
        return false;
    end = source->end;
    buffered = static_cast<uint32_t>(source->bytes.size());
    return true;
}

void VRHaptics::Stop(int32_t id)
{
    auto it = m_Devices.find(id);
    if (it == m_Devices.end())
        return;
    Device& device = it->second;
    if (device.capabilities.bufferSupported && device.bufferPlaying)
        for (Channel& channel : device.channels)
            channel.end = channel.readPosition = 0;
    device.bufferPlaying = false;
    if (m_Plugin->hapticStop)
        m_Plugin->hapticStop(id);
}

// Feeds each channel a little at a time, so the plug-in's own queue stays near its optimal length.
// Between calls the progress is kept in readPosition, which moves from 0 to end.
void VRHaptics::Update()
{
    for (auto& entry : m_Devices)
    {
        Device& device = entry.second;
        if (!device.capabilities.bufferSupported)
            continue;
        bool playing = false;
        for (size_t c = 0; c < device.channels.size(); ++c)
        {
            Channel& channel = device.channels[c];
            if (channel.readPosition == channel.end)
                continue;
            // Set even on the pass that hands over the last samples; bufferPlaying turns false on
            // the update after it.
            playing = true;
            const int32_t channelIndex = static_cast<int32_t>(c);
            // Stays 0 when the plug-in cannot report its playback state, and then nothing is taken
            // from the queue.
            uint32_t space = 0;
            uint32_t freeSamples = 0, queued = 0;
            if (m_Plugin->hapticPlaybackState && m_Plugin->hapticPlaybackState(entry.first, channelIndex, &freeSamples, &queued))
            {
                const uint32_t optimal = device.capabilities.optimalBufferSize;
                // Tops up to the optimal size, within the free room. With an optimum of 20 and 15
                // queued there is space for 5; with 25 queued the test gives 0 where the unsigned
                // subtraction would wrap.
                space = std::min(freeSamples, optimal > queued ? optimal - queued : 0u);
            }
            // The last portion may be shorter than the space, so readPosition never passes end.
            const uint32_t n = std::min(channel.end - channel.readPosition, space);
            if (m_Plugin->hapticBuffer)
                m_Plugin->hapticBuffer(entry.first, channelIndex, channel.bytes.data() + channel.readPosition, n);
            channel.readPosition += n;
        }
        device.bufferPlaying = playing;
    }
}

// ---------------------------------------------------------------- tracking provider

void VRInputTracking::Recenter()
{
    IXRForVR* xr = GetXRForVR();
    // With the XR interface present its legacy device decides whether a recenter is due, otherwise
    // the engine's VR device. The event itself goes to this input's plug-in.
    IVRDevice* device = xr ? xr->GetLegacyVRDevice() : GetIVRDevice();
    if (device && device->GetActive())
        if (VRPluginDevice* plugin = m_Input.GetPlugin(); plugin->onEvent)
            plugin->onEvent(kVRDeviceEventRecenter, 0);
}

Vector3f VRInputTracking::GetNodeLocalPosition(int32_t node)
{
    IVRDevice* device = GetIVRDevice();
    return device ? device->GetNodeLocalPosition(node) : Vector3f(0, 0, 0);
}

Quaternionf VRInputTracking::GetNodeLocalRotation(int32_t node)
{
    IVRDevice* device = GetIVRDevice();
    return device ? device->GetNodeLocalRotation(node) : Quaternionf(0, 0, 0, 1);
}

uint32_t VRInputTracking::GetUpdateCount()
{
    return m_Input.GetUpdateCount();
}

void VRInputTracking::GetNodeStates(VRNodeStateList& states)
{
    // Without a device the caller's list is left as it was.
    if (GetIVRDevice())
        m_Input.CopyNodeStates(states);
}

// ---------------------------------------------------------------- input

VRInput::VRInput(const VRDeviceDefinition* /*definition*/, VRPluginDevice* plugin, bool& applyHeadPosition)
    : m_Plugin(plugin), m_Nodes(kMemVR), m_Controllers(kMemVR), m_Tracking(*this, applyHeadPosition)
{
    // Gives m_Nodes its full length and sets the eye pointers before anyone can query them.
    ResetNodes();
    // Memory and object are handled separately here, so the destructor has to call ~VRHaptics and
    // FreeMemory itself, with the same memory label.
    m_Haptics = new (AllocateMemory(sizeof(VRHaptics), alignof(VRHaptics), kMemVR, 0, kVRInputSourceFile, __LINE__)) VRHaptics(plugin);
    if (IXRForVR* xr = GetXRForVR())
    {
        // The interface keeps the address of a member, so this object must stay in place until
        // ClearBackupTracking is called.
        xr->SetBackupTracking(&m_Tracking);
        VRInputPluginEntries entries;
        entries.headDeviceId = plugin->headDeviceId;
        entries.describeInputDevice = plugin->describeInputDevice;
        entries.onEvent = plugin->onEvent;
        xr->SetupVRInput(entries, m_Haptics);
    }
}

VRInput::~VRInput()
{
    if (IXRForVR* xr = GetXRForVR())
    {
        // Comes before the haptics are freed, as SetupVRInput was given that pointer.
        xr->ShutdownVRInput();
        xr->ClearBackupTracking(&m_Tracking);
    }
    m_Haptics->~VRHaptics();
    FreeMemory(m_Haptics, kMemVR);
}

void VRInput::ResetNodes()
{
    // Has to run before the list is cleared, which holds the only copy of the original poses.
    for (const auto& entry : m_TrackedObjects)
        RestorePose(entry.first, entry.second);
    m_TrackedObjects.clear();
    m_Nodes.clear();
    m_Nodes.resize_filled(kNodeCount, UnusedNode());
    // Pointers into m_Nodes, taken again because refilling the array can move its storage. The
    // eyes go by slot, 0 left and 1 right, while FindNode goes by node type.
    m_LeftEye = &m_Nodes[0];
    m_RightEye = &m_Nodes[1];
    if (m_Plugin->nodeStateReset)
        m_Plugin->nodeStateReset();
}

// Refreshes the nodes from the plug-in and passes them on to the XR interface. The update counter
// moves only when the plug-in can report nodes, so an unchanged count means unchanged data.
void VRInput::UpdateNodeStates()
{
    if (!m_Plugin->updateNodeStates)
        return;
    // A node the plug-in does not report this time has to disappear from the queries, not linger
    // with its old type.
    for (VRNodeState& node : m_Nodes)
        node.nodeType = kVRNodeTypeUnused;
    m_Plugin->updateNodeStates(m_Nodes.data(), static_cast<int32_t>(m_Nodes.size()));
    if (IXRForVR* xr = GetXRForVR())
        xr->ApplyVRNodeStates(m_Nodes.data(), static_cast<int32_t>(m_Nodes.size()));
    ++m_UpdateCount;
    m_LeftEye = &m_Nodes[0];
    m_RightEye = &m_Nodes[1];
}

void VRInput::UpdateControllers()
{
    if (!m_Plugin->controllerList)
        return;
    // Every axis and button absent until the plug-in says otherwise.
    VRControllerRecord blank;
    std::memset(&blank, 0, sizeof(blank));
    for (float& axis : blank.axes)
        axis = 255.0f;
    std::memset(blank.buttons, 0xFF, sizeof(blank.buttons));
    // Refilled on each update so that a controller the plug-in no longer reports does not keep its
    // last values.
    m_Controllers.clear();
    m_Controllers.resize_filled(kControllerCount, blank);
    m_Plugin->controllerList(m_Controllers.data(), kControllerCount);
    if (IXRForVR* xr = GetXRForVR())
        xr->ApplyVRControllers(m_Controllers.data(), kControllerCount);
}

void VRInput::AddTrackedObject(int32_t transformId)
{
    Transform* transform = ResolveTransform(transformId);
    // A second add is ignored: by then the transform may already have been moved, and its present
    // pose would replace the true origin.
    if (!transform || m_TrackedObjects.count(transformId) != 0)
        return;
    VRPose pose;
    pose.position = transform->GetLocalPosition();
    pose.rotation = transform->GetLocalRotation();
    m_TrackedObjects[transformId] = pose;
    // The pointers refer to a local copy, so they are valid only during the call.
    if (m_Plugin->trackedObjectAdded)
        m_Plugin->trackedObjectAdded(transformId, &pose.position, &pose.rotation);
}

void VRInput::RemoveTrackedObject(int32_t transformId)
{
    auto it = m_TrackedObjects.find(transformId);
    if (it == m_TrackedObjects.end() || !ResolveTransform(transformId))
        return;
    // Restoring comes first because the pose is read from the entry that is erased next.
    RestorePose(transformId, it->second);
    m_TrackedObjects.erase(it);
}

VRPose VRInput::GetOriginPose(int32_t transformId) const
{
    auto it = m_TrackedObjects.find(transformId);
    // An untracked id gets the default pose, and the node queries then build on that.
    return it == m_TrackedObjects.end() ? VRPose() : it->second;
}

void VRInput::RestorePose(int32_t transformId, const VRPose& pose)
{
    if (Transform* transform = ResolveTransform(transformId))
    {
        transform->SetLocalPosition(pose.position);
        transform->SetLocalRotation(pose.rotation);
    }
}

// Returns the first match. That is enough for types that occur once; types from 6 up are turned
// away by the position and rotation queries before they get here.
const VRNodeState* VRInput::FindNode(int32_t type) const
{
    for (const VRNodeState& node : m_Nodes)
        if (node.nodeType == type)
            return &node;
    return nullptr;
}

// Gives the node's position in tracking space, or, for a live transform, placed on the origin pose
// recorded for it. An origin at (1, 0, 0) turned 90 degrees about y takes a node at (0, 0, 1) to
// (1, 0, 0) and returns (2, 0, 0).
Vector3f VRInput::GetNodeLocalPosition(int32_t node, int32_t transformId) const
{
    // Several nodes can share such a type, so there is no single answer: a warning and a neutral
    // value are returned.
    if (node >= 6)
    {
        WarnNonSingleton("GetLocalPosition", __LINE__);
        return Vector3f(0, 0, 0);
    }
    const VRNodeState* record = FindNode(node);
    if (!record)
        return Vector3f(0, 0, 0);
    if (!ResolveTransform(transformId))
        return record->position;
    const VRPose origin = GetOriginPose(transformId);
    return origin.position + RotateVector(origin.rotation, record->position);
}

Quaternionf VRInput::GetNodeLocalRotation(int32_t node, int32_t transformId) const
{
    if (node >= 6)
    {
        WarnNonSingleton("GetLocalRotation", __LINE__);
        return Quaternionf(0, 0, 0, 1);
    }
    const VRNodeState* record = FindNode(node);
    if (!record)
        return Quaternionf(0, 0, 0, 1);
    if (!ResolveTransform(transformId))
        return record->rotation;
    // The node's rotation applies first and the origin's after it; swapping the factors would turn
    // the node about the wrong axes.
    return GetOriginPose(transformId).rotation * record->rotation;
}

// Appends to the list without clearing it, leaving out slots the plug-in did not fill.
void VRInput::CopyNodeStates(VRNodeStateList& states) const
{
    for (const VRNodeState& node : m_Nodes)
        if (node.nodeType != kVRNodeTypeUnused)
            states.push_back(node);
}

// Each position is turned back by its eye's own rotation, so x runs along the line between the
// eyes however the head is turned. Eyes at x = -0.032 and 0.032 without rotation give 0.064.
float VRInput::GetEyeDistance() const
{
    const float left = RotateVector(Conjugate(m_LeftEye->rotation), m_LeftEye->position).x;
    const float right = RotateVector(Conjugate(m_RightEye->rotation), m_RightEye->position).x;
    return std::fabs(left - right);
}

// Builds the view from the transform's world matrix and the eye's offset from the centre node. The
// head pose cancels out: an eye at (-0.032, 1.6, 0) with the centre at (0, 1.6, 0) leaves (-0.032,
// 0, 0), so height and direction have to come from the transform.
Matrix4x4f VRInput::GetEyeViewMatrix(int32_t eye, int32_t transformId) const
{
    Matrix4x4f relative = Matrix4x4f::identity;
    const VRNodeState* eyeNode = FindNode(eye);
    const VRNodeState* centre = FindNode(2);
    // If either node is missing, the offset stays the identity and the eye sits exactly at the
    // transform.
    if (eyeNode && centre)
    {
        const Quaternionf inverseCentre = Conjugate(centre->rotation);
        relative.SetTR(RotateVector(inverseCentre, eyeNode->position - centre->position), inverseCentre * eyeNode->rotation);
    }
    Matrix4x4f eyeToWorld = relative;
    // Without a live transform the view is relative to the centre node alone.
    if (Transform* transform = ResolveTransform(transformId))
    {
        eyeToWorld = transform->GetLocalToWorldMatrix();
        MultiplyMatrices4x4(eyeToWorld, relative);
    }
    Matrix4x4f view;
    InvertAffineMatrix(eyeToWorld, view);
    // Camera space looks down negative z while transforms face positive z, so the third row
    // changes sign: a point 5 units ahead ends up at z = -5.
    for (int column = 0; column < 4; ++column)
        view.Get(2, column) = -view.Get(2, column);
    return view;
}
