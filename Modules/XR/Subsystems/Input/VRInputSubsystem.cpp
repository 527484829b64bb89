/*
 * Publishes a legacy VR device's headset, tracked nodes and controllers as XR input devices and
 * routes haptic and recentre events back to it. Setup joins the device registry and creates the
 * headset device. After that, ApplyNodeStates and then ApplyControllers copy plug-in records into
 * per-device state buffers, creating a device when none matches. Both set the `updated` marks; the
 * node pass arms a sweep, and the controller pass then destroys devices that neither marked.
 * Update keeps the announced devices in step with the registry's legacy input switch, and Shutdown
 * destroys them before giving up the registry index.
 */
#include "Modules/XR/Subsystems/Input/VRInputSubsystem.h"
#include <cstdio>
#include <cstring>
#include "Modules/XR/XRMemory.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<VRInputSubsystem> gVRInputSubsystem(kMemVR, "VR", "VRInputSubsystem", RuntimeStaticCreation::kOnFirstUse);

// Same order as VRInputDeviceRecord::Pose, because the record constructor indexes this list by
// pose. Prefix and kind joined give the usage name: "LeftEye" and "Velocity" make
// "LeftEyeVelocity".
const char* const kPosePrefixes[VRInputDeviceRecord::kPoseCount] = {"Device", "LeftEye", "RightEye", "CenterEye"};
// A kind's position here is also its bit in a node's availability mask and its index in
// poses[pose]. This list, kPoseTypes and the value list in WritePose must therefore keep one
// order.
const char* const kPoseKinds[6] = {"Position", "Rotation", "Velocity", "AngularVelocity", "Acceleration", "AngularAcceleration"};
const uint32_t kPoseTypes[6] = {kXRFeatureAxis3D, kXRFeatureRotation, kXRFeatureAxis3D, kXRFeatureAxis3D, kXRFeatureAxis3D, kXRFeatureAxis3D};

// A feature and, when it was added, its usage.
void AddFeature(QuarnXRInputDeviceDefinition& definition, const char* name, uint32_t type, const char* usage)
{
    const uint32_t index = definition.AddFeature(name, type);
    // A refused feature has no index to attach a usage to. A null usage leaves the feature
    // reachable by position alone, which is how controller axes and buttons are filled.
    if (index != kXRInvalidFeatureIndex && usage)
        definition.AddFeatureUsage(index, usage);
}

// The usage strings must match the ones the VRInputDeviceRecord constructor looks up, or the
// tracking fields are never written.
void AddTrackingFeatures(QuarnXRInputDeviceDefinition& definition)
{
    AddFeature(definition, "TrackingState", kXRFeatureDiscrete, "TrackingState");
    AddFeature(definition, "IsTracked", kXRFeatureBinary, "IsTracked");
}

// "Device - Position" with usage "DevicePosition", and so on.
void AddPoseFeatures(QuarnXRInputDeviceDefinition& definition, const char* prefix)
{
    for (int kind = 0; kind < 6; ++kind)
    {
        const core::string name = core::string(prefix) + " - " + kPoseKinds[kind];
        const core::string usage = core::string(prefix) + kPoseKinds[kind];
        AddFeature(definition, name.c_str(), kPoseTypes[kind], usage.c_str());
    }
}

// The plug-in's names fill their 64 bytes without a terminator when they are that long.
core::string BoundedName(const char* name)
{
    return core::string(name, strnlen(name, 64));
}

// Gives null for a negative index, for one past the last feature (its slot size reads as 0) and
// for a slot that is too small, so lookup results can be passed in unchecked. The size must be at
// least 1, or the past-the-end case would not be caught.
uint8_t* SlotFor(XRInputDeviceState& state, int32_t feature, uint32_t size)
{
    if (feature < 0 || state.GetSlotSize(static_cast<uint32_t>(feature)) < size)
        return nullptr;
    return state.buffer + state.featureOffsets[static_cast<uint32_t>(feature)];
}

// No bounds check: callers first compare the index with the feature count or take it from the
// record's own lookups.
uint32_t FeatureType(const XRInputDevice& device, uint32_t feature)
{
    return device.definition.features[feature].type;
}

// Copies the values that the node marks available and the device has a feature for. The rest keep
// their earlier bytes: an availability of 3 has bits 0 and 1 set, so position and rotation are
// written and the velocities and accelerations stay as they were.
void WritePose(VRInputDeviceRecord& record, const int32_t (&indices)[6], const VRNodeState& node)
{
    const void* values[6] = {&node.position, &node.rotation, &node.velocity, &node.angularVelocity, &node.acceleration,
                             &node.angularAcceleration};
    for (int kind = 0; kind < 6; ++kind)
    {
        if ((node.availability & (1u << kind)) == 0 || indices[kind] < 0)
            continue;
        // The slot must hold both the value and what its feature type declares.
        const uint32_t valueSize = kind == 1 ? sizeof(Quaternionf) : sizeof(Vector3f);
        const uint32_t typeSize = GetFeatureTypeSize(FeatureType(record.device, static_cast<uint32_t>(indices[kind])));
        if (uint8_t* slot = SlotFor(record.device.state, indices[kind], valueSize > typeSize ? valueSize : typeSize))
            std::memcpy(slot, values[kind], valueSize);
    }
}

// Copies bytes instead of casting, so the payload needs no particular alignment. The whole value
// must fit: a float at offset 8 needs a size of at least 12. On failure `out` is left untouched.
template <class T>
bool ReadPayload(const void* buffer, uint32_t size, uint32_t offset, T& out)
{
    if (!buffer || size < offset + sizeof(T))
        return false;
    std::memcpy(&out, static_cast<const uint8_t*>(buffer) + offset, sizeof(T));
    return true;
}
} // namespace

VRInputSubsystem& GetVRInputSubsystem()
{
    return *gVRInputSubsystem;
}

// Resolves the usage names to feature indices once, so the per-frame writes need no string
// building or searching. The lookups read `device`, which the initialiser list has already built
// from the definition.
VRInputDeviceRecord::VRInputDeviceRecord(const QuarnXRInputDeviceDefinition& definition)
    : providerId(GetXRInputProviderDeviceId(definition.deviceId)), device(definition)
{
    for (int pose = 0; pose < kPoseCount; ++pose)
        for (int kind = 0; kind < 6; ++kind)
            poses[pose][kind] = GetFeatureIndexByUsage(device, (core::string(kPosePrefixes[pose]) + kPoseKinds[kind]).c_str());
    trackingState = GetFeatureIndexByUsage(device, "TrackingState");
    isTracked = GetFeatureIndexByUsage(device, "IsTracked");
}

void VRInputSubsystem::Setup(const VRInputPluginEntries& entries, IVRHaptics* haptics)
{
    m_Plugin = entries;
    m_Haptics = haptics;
    // Needed before any device is made, because every device id built here combines this index
    // with the provider's own id.
    m_RegistryIndex = static_cast<int32_t>(XRInputDeviceRegistry::Get().RegisterSubsystem(this));
    // Brings m_Registered in line with the registry before the first AddDevice, which announces
    // the device according to that flag.
    Update(kXRInputUpdateFrame);

    QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(static_cast<uint32_t>(m_RegistryIndex), entries.headDeviceId));
    if (m_Plugin.describeInputDevice)
        m_Plugin.describeInputDevice(entries.headDeviceId, &definition);
    else
    {
        definition.SetName("HMD");
        definition.SetRole(kXRInputRoleHeadMounted);
        AddTrackingFeatures(definition);
        for (const char* prefix : kPosePrefixes)
            AddPoseFeatures(definition, prefix);
    }
    AddDevice(definition);
}

void VRInputSubsystem::Shutdown()
{
    // Clears the plug-in's entry points first, so nothing after this line can call into the
    // plug-in through them.
    m_Plugin = VRInputPluginEntries();
    for (VRInputDeviceRecord* record : m_Devices)
        DestroyDevice(record);
    m_Devices.clear();
    m_Devices.shrink_to_fit();
    // The index is -1 when Setup has not run or Shutdown already has, which makes a repeated call
    // harmless here. The Exists test covers a registry that went away earlier.
    if (m_RegistryIndex >= 0 && XRInputDeviceRegistry::Exists())
        XRInputDeviceRegistry::Get().UnregisterSubsystem(static_cast<uint32_t>(m_RegistryIndex));
    m_RegistryIndex = -1;
    m_SweepPending = false;
}

// The disconnect comes before the delete because the registry is handed a pointer into the record.
// The entry in m_Devices is left in place, so the caller has to drop it: Shutdown clears the array
// and the sweep compacts it.
void VRInputSubsystem::DestroyDevice(VRInputDeviceRecord* record)
{
    if (m_Registered && XRInputDeviceRegistry::Exists())
        XRInputDeviceRegistry::Get().OnDeviceDisconnected(&record->device);
    XRDelete(record);
}

// The subsystem owns the record through m_Devices. Records are allocated one by one, so growth of
// the array does not move them and the device address given to the registry stays valid until
// DestroyDevice.
VRInputDeviceRecord* VRInputSubsystem::AddDevice(QuarnXRInputDeviceDefinition& definition)
{
    VRInputDeviceRecord* record = XRNew<VRInputDeviceRecord>(__FILE__, __LINE__, definition);
    m_Devices.push_back(record);
    if (m_Registered)
        XRInputDeviceRegistry::Get().OnDeviceConnected(&record->device);
    return record;
}

VRInputDeviceRecord* VRInputSubsystem::CreateNodeDevice(const VRNodeState& node)
{
    QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(static_cast<uint32_t>(m_RegistryIndex), node.deviceId));
    // Set before the plug-in is asked, so the record's name stands unless the plug-in's
    // description replaces it.
    definition.SetName(BoundedName(node.name).c_str());
    if (m_Plugin.describeInputDevice)
        m_Plugin.describeInputDevice(node.deviceId, &definition);
    else
    {
        AddTrackingFeatures(definition);
        AddPoseFeatures(definition, "Device");
    }
    if (m_Haptics)
        m_Haptics->CreateDevice(static_cast<int32_t>(node.deviceId));
    return AddDevice(definition);
}

// Without a description from the plug-in, the features are derived from this first record. Their
// order matters, as ApplyControllers fills features by position: axes, then buttons, then pose and
// tracking. With axes 0 and 2 and button 1 present, the list starts Axis0, Axis2, Button1.
VRInputDeviceRecord* VRInputSubsystem::CreateControllerDevice(const VRControllerRecord& controller)
{
    QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(static_cast<uint32_t>(m_RegistryIndex), controller.deviceId));
    definition.SetName(BoundedName(controller.name).c_str());
    if (m_Plugin.describeInputDevice)
        m_Plugin.describeInputDevice(controller.deviceId, &definition);
    else
    {
        char name[16];
        for (int32_t axis = 0; axis < kVRControllerAxisCount; ++axis)
            if (controller.axes[axis] < 255.0f)
            {
                std::snprintf(name, sizeof(name), "Axis%d", axis);
                AddFeature(definition, name, kXRFeatureAxis1D, nullptr);
            }
        for (int32_t button = 0; button < kVRControllerButtonCount; ++button)
            if (controller.buttons[button] != 255)
            {
                std::snprintf(name, sizeof(name), "Button%d", button);
                AddFeature(definition, name, kXRFeatureBinary, nullptr);
            }
        for (int kind = 0; kind < 6; ++kind)
            AddFeature(definition, kPoseKinds[kind], kPoseTypes[kind], (core::string("Device") + kPoseKinds[kind]).c_str());
        AddTrackingFeatures(definition);
    }
    if (m_Haptics)
        m_Haptics->CreateDevice(static_cast<int32_t>(controller.deviceId));
    return AddDevice(definition);
}

// A null name matches on the id alone and yields the first such record. Controllers also compare
// the name, so two of them can share an id and still have separate devices.
VRInputDeviceRecord* VRInputSubsystem::FindRecord(uint32_t providerId, const char* name, size_t nameLength)
{
    for (VRInputDeviceRecord* record : m_Devices)
    {
        if (record->providerId != providerId)
            continue;
        const core::string& own = record->device.definition.name;
        if (!name || (own.size() == nameLength && std::memcmp(own.c_str(), name, nameLength) == 0))
            return record;
    }
    return nullptr;
}

XRInputDevice* VRInputSubsystem::FindDevice(uint32_t providerId)
{
    VRInputDeviceRecord* record = FindRecord(providerId, nullptr, 0);
    return record ? &record->device : nullptr;
}

dynamic_array<XRInputDeviceId> VRInputSubsystem::GetDeviceIds() const
{
    dynamic_array<XRInputDeviceId> ids(kMemTempAlloc);
    for (const VRInputDeviceRecord* record : m_Devices)
        ids.push_back(record->providerId);
    return ids;
}

// Acts on a change of the legacy input switch, whatever the update kind: every existing device is
// then connected or disconnected. The devices themselves are kept, so their state goes on being
// filled while they are unannounced.
void VRInputSubsystem::Update(XRInputUpdateKind)
{
    XRInputDeviceRegistry& registry = XRInputDeviceRegistry::Get();
    const bool enabled = registry.IsLegacyInputEnabled();
    if (enabled == m_Registered)
        return;
    m_Registered = enabled;
    for (VRInputDeviceRecord* record : m_Devices)
    {
        if (enabled)
            registry.OnDeviceConnected(&record->device);
        else
            registry.OnDeviceDisconnected(&record->device);
    }
}

// Writes each used node into its device, creating the device at need. Two nodes with the same id
// share one device, so the eye nodes can fill the eye poses of the headset.
void VRInputSubsystem::ApplyNodeStates(const VRNodeState* records, int32_t count)
{
    for (int32_t i = 0; records && i < count; ++i)
    {
        const VRNodeState& node = records[i];
        if (node.nodeType == kVRNodeTypeUnused)
            continue;
        VRInputDeviceRecord* record = FindRecord(node.deviceId, nullptr, 0);
        if (!record)
            record = CreateNodeDevice(node);
        // Types 0 to 2 select poses 1 to 3, so type 1 lands in kRightEyePose. A device without eye
        // features has -1 there and WritePose skips them.
        if (node.nodeType >= 0 && node.nodeType <= 2)
            WritePose(*record, record->poses[VRInputDeviceRecord::kLeftEyePose + node.nodeType], node);
        else if (node.nodeType >= 3 && node.nodeType <= 8)
        {
            WritePose(*record, record->poses[VRInputDeviceRecord::kDevicePose], node);
            XRInputDeviceState& state = record->device.state;
            if (record->isTracked >= 0)
                XRInputDeviceState::SetBinaryValue(&state, static_cast<uint32_t>(record->isTracked), node.tracked != 0);
            if (record->trackingState >= 0)
                XRInputDeviceState::SetDiscreteValue(&state, static_cast<uint32_t>(record->trackingState), node.availability);
        }
        // Also reached by node types that neither branch handles, so their devices survive the
        // sweep too.
        record->updated = true;
    }
    // Set even for a null or empty batch, in which case devices that no controller record marks
    // are removed by the next ApplyControllers.
    m_SweepPending = true;
}

// Must run after ApplyNodeStates for the same frame, since its last part removes whatever neither
// call marked.
void VRInputSubsystem::ApplyControllers(const VRControllerRecord* records, int32_t count)
{
    for (int32_t i = 0; records && i < count; ++i)
    {
        const VRControllerRecord& controller = records[i];
        const size_t nameLength = strnlen(controller.name, sizeof(controller.name));
        if (nameLength == 0)
            continue;
        VRInputDeviceRecord* record = FindRecord(controller.deviceId, controller.name, nameLength);
        if (!record)
            record = CreateControllerDevice(controller);
        XRInputDevice& device = record->device;
        XRInputDeviceState& state = device.state;
        const uint32_t features = static_cast<uint32_t>(device.definition.features.size());
        uint32_t feature = 0;
        // Reads past the last axis give 0, so a 2D or 3D feature that begins on the final axis is
        // still written in full.
        auto axis = [&](int32_t index) { return index < kVRControllerAxisCount ? controller.axes[index] : 0.0f; };
        // Walks axes and features side by side. A wide feature consumes several axes: a 2D feature
        // met at axis 3 takes 3 and 4, and the loop goes on at 5. `feature` carries over, so the
        // buttons begin where the axes stopped.
        for (int32_t a = 0; a < kVRControllerAxisCount; ++a)
        {
            if (controller.axes[a] >= 255.0f)
                continue;
            while (feature < features && FeatureType(device, feature) == kXRFeatureCustom)
                ++feature;
            if (feature >= features)
                break;
            switch (FeatureType(device, feature))
            {
            case kXRFeatureAxis1D: XRInputDeviceState::SetAxis1DValue(&state, feature++, axis(a)); break;
            case kXRFeatureAxis2D:
                XRInputDeviceState::SetAxis2DValue(&state, feature++, axis(a), axis(a + 1));
                a += 1;
                break;
            case kXRFeatureAxis3D:
                XRInputDeviceState::SetAxis3DValue(&state, feature++, axis(a), axis(a + 1), axis(a + 2));
                a += 2;
                break;
            default: break; // the axis goes unused; the feature stays current
            }
        }
        for (int32_t b = 0; b < kVRControllerButtonCount; ++b)
        {
            if (controller.buttons[b] == 255)
                continue;
            while (feature < features && FeatureType(device, feature) == kXRFeatureCustom)
                ++feature;
            if (feature >= features)
                break;
            // Any nonzero button value is stored as 1. The feature advances even when its slot
            // cannot take the byte, which keeps later buttons in their places.
            if (uint8_t* slot = SlotFor(state, static_cast<int32_t>(feature), 1))
                *slot = controller.buttons[b] != 0 ? 1 : 0;
            ++feature;
        }
        record->updated = true;
    }
    // Without a node pass since the last sweep the marks are incomplete, so nothing is removed and
    // they stay set.
    if (!m_SweepPending)
        return;
    // Compacts in place: `kept` never passes the read position, so no entry is overwritten before
    // it has been visited. Survivors lose their mark and must earn it again before the next sweep.
    size_t kept = 0;
    for (VRInputDeviceRecord* record : m_Devices)
    {
        if (!record->updated)
        {
            DestroyDevice(record);
            continue;
        }
        record->updated = false;
        m_Devices[kept++] = record;
    }
    m_Devices.resize_uninitialized(kept);
    m_SweepPending = false;
}

// Answers 0 on success, 1 when the event is unknown, unsupported or malformed, and 2 for a haptic
// buffer over the limit. The payload is read and, for capabilities and state, also written in
// place.
int32_t VRInputSubsystem::HandleDeviceEvent(uint32_t eventType, XRInputDeviceId id, void* buffer, uint32_t size)
{
    const int32_t haptic = static_cast<int32_t>(GetXRInputProviderDeviceId(id));
    VRHapticCapabilities capabilities = {};
    const bool known = m_Haptics && m_Haptics->GetCapabilities(haptic, capabilities);
    uint32_t channel = 0;
    switch (eventType)
    {
    case kVRInputEventHapticCapabilities:
        if (!known || !buffer || size != sizeof(VRHapticCapabilities))
            return 1;
        // Replaces the device's own figure with the limit that the haptic buffer event enforces
        // below.
        capabilities.maxBufferSize = kVRInputHapticBufferLimit;
        std::memcpy(buffer, &capabilities, sizeof(capabilities));
        return 0;
    case kVRInputEventHapticImpulse:
    {
        float amplitude = 0, duration = 0;
        if (!known || !capabilities.impulseSupported || !ReadPayload(buffer, size, 0, channel) ||
            !ReadPayload(buffer, size, 4, amplitude) || !ReadPayload(buffer, size, 8, duration))
            return 1;
        return m_Haptics->SendImpulse(haptic, static_cast<int32_t>(channel), amplitude, duration) ? 0 : 1;
    }
    case kVRInputEventHapticState:
    {
        uint32_t end = 0, buffered = 0;
        if (!known || !ReadPayload(buffer, size, 0, channel) || size < 12 ||
            !m_Haptics->GetChannelState(haptic, static_cast<int32_t>(channel), end, buffered))
            return 1;
        // The reply shares the request's memory: the channel stays at 0, the end goes to 4 and the
        // buffered count to 8, hence the 12-byte minimum above.
        std::memcpy(static_cast<uint8_t*>(buffer) + 4, &end, sizeof(end));
        std::memcpy(static_cast<uint8_t*>(buffer) + 8, &buffered, sizeof(buffered));
        return 0;
    }
    case kVRInputEventHapticStop:
        if (!m_Haptics)
            return 1;
        m_Haptics->Stop(haptic);
        return 0;
    case kVRInputEventHapticBuffer:
    {
        uint32_t length = 0;
        // The second read proves that size is at least 8, so the later `size - 8` cannot wrap. A
        // length of 100 then needs a payload of at least 108 bytes.
        if (!ReadPayload(buffer, size, 0, channel) || !ReadPayload(buffer, size, 4, length))
            return 1;
        if (length > kVRInputHapticBufferLimit)
            return 2;
        // The bytes must lie inside the payload that came with the event.
        if (!known || !capabilities.bufferSupported || size - 8 < length)
            return 1;
        return m_Haptics->SendBuffer(haptic, static_cast<int32_t>(channel), static_cast<const uint8_t*>(buffer) + 8, length) ? 0 : 1;
    }
    case kVRInputEventRecenter:
        if (!m_Plugin.onEvent)
            return 1;
        m_Plugin.onEvent(15, 0);
        return 0;
    default: return 1;
    }
}
