#pragma once
// An XR input device as an input provider describes it: a definition (name,
// manufacturer, serial number, role, ordered typed features with usage tags)
// and two state buffers laid out once from it, the current state the provider
// fills on every input update and the state-at-time buffer it fills on request.
// Every other part of the XR input layer reads devices only through this.
#include <cstdint>
#include <cstring>
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/XRInputDeviceDefinition.h"
#include "Runtime/Utilities/dynamic_array.h"

// Registry index of the owning subsystem in the high half, the provider's id in the low half.
using XRInputDeviceId = uint64_t;
constexpr uint32_t kXRInvalidProviderDeviceId = 0xFFFFFFFFu;
constexpr uint32_t kXRInputRoleNotSet = 0xFFFFFFFFu;

inline XRInputDeviceId MakeXRInputDeviceId(uint32_t subsystemIndex, uint32_t providerId)
{
    return (static_cast<uint64_t>(subsystemIndex) << 32) | providerId;
}
inline uint32_t GetXRInputSubsystemIndex(XRInputDeviceId id) { return static_cast<uint32_t>(id >> 32); }
inline uint32_t GetXRInputProviderDeviceId(XRInputDeviceId id) { return static_cast<uint32_t>(id); }

enum XRInputUpdateKind : uint32_t
{
    kXRInputUpdateFrame = 0,
    kXRInputUpdateBeforeRender = 1,
};

// The opaque records are copied byte for byte; their layout is the plug-in side's.
constexpr uint32_t kXRHandRecordSize = 104;
constexpr uint32_t kXRBoneRecordSize = 32;
constexpr uint32_t kXREyesRecordSize = 76;
constexpr uint32_t kXRMaxCustomFeatureSize = 128;

// The usage id of a usage name: XXH32 of its bytes. Usages compare by id only.
uint32_t GetXRInputUsageId(const char* name);

// Strings and arrays hold no pointer into themselves, and a definition's
// vtable pointer stays valid wherever it is moved: arrays may move these bytewise.
struct XRInputFeatureUsage;
struct XRInputFeature;
class QuarnXRInputDeviceDefinition;
template <>
struct IsTriviallyRelocatable<XRInputFeatureUsage> : std::true_type
{
};
template <>
struct IsTriviallyRelocatable<XRInputFeature> : std::true_type
{
};
template <>
struct IsTriviallyRelocatable<QuarnXRInputDeviceDefinition> : std::true_type
{
};

struct XRInputFeatureUsage
{
    core::string name;
    uint32_t usageId = 0;
};

struct XRInputFeature
{
    core::string name;
    uint32_t type = kXRFeatureTypeNotSet;
    dynamic_array<XRInputFeatureUsage> usages;
    uint32_t customSize = 0xFFFFFFFFu; // set only by AddCustomFeature
};

// What the provider fills in DescribeDevice.
class QuarnXRInputDeviceDefinition final : public IQuarnXRInputDeviceDefinition
{
public:
    QuarnXRInputDeviceDefinition() = default;
    explicit QuarnXRInputDeviceDefinition(XRInputDeviceId id) : deviceId(id) {}
    QuarnXRInputDeviceDefinition(const QuarnXRInputDeviceDefinition&) = default;
    QuarnXRInputDeviceDefinition& operator=(const QuarnXRInputDeviceDefinition&) = default;
    ~QuarnXRInputDeviceDefinition() = default;

    int32_t SetName(const char* name) override;
    int32_t SetRole(uint32_t role) override;
    int32_t SetManufacturer(const char* manufacturer) override;
    int32_t SetSerialNumber(const char* serial) override;
    int32_t SetCanQueryForDeviceStateAtTime(bool canQuery) override;
    uint32_t AddFeature(const char* name, uint32_t type) override;
    uint32_t AddCustomFeature(const char* name, uint32_t size) override;
    uint32_t AddFeatureWithUsage(const char* name, uint32_t type, const char* usage) override;
    int32_t AddFeatureUsage(uint32_t featureIndex, const char* usage) override;

    core::string name;
    core::string manufacturer;
    core::string serialNumber;
    uint32_t role = kXRInputRoleNotSet;
    bool canQueryForDeviceStateAtTime = false;
    XRInputDeviceId deviceId = 0;
    dynamic_array<XRInputFeature> features;
};


// One value buffer laid out from a definition. The slot of feature i runs
// from featureOffsets[i] to the next offset (the last to bufferSize).
// Where a feature's value lies in the state buffer, its size and its type:
// what the writers and readers check, in one record.
struct XRInputSlot
{
    uint32_t offset;
    uint32_t size;
    uint32_t type;
};

struct XRInputDeviceState
{
    XRInputDeviceState() = default;
    XRInputDeviceState(const XRInputDeviceState&) = delete;
    XRInputDeviceState& operator=(const XRInputDeviceState&) = delete;
    ~XRInputDeviceState();

    // Lays the buffer out once (no-op when it exists): aligned types start on
    // a multiple of 4, no padding at the end; zero-filled, timestamp 0.
    void Layout(const QuarnXRInputDeviceDefinition& definition);
    // The slot's size, 0 for an index outside the state.
    uint32_t GetSlotSize(uint32_t featureIndex) const;

    // The provider's writers (interface entries 14 to 24): 2 for a null state
    // or a feature outside it or a slot too small for the payload; a custom
    // value must fill its slot exactly, else 1. The declared type is not checked.
    static int32_t SetCustomValue(XRInputDeviceState* state, uint32_t featureIndex, const void* data, uint32_t size);
    static int32_t SetBinaryValue(XRInputDeviceState* state, uint32_t featureIndex, bool value);
    static int32_t SetDiscreteValue(XRInputDeviceState* state, uint32_t featureIndex, uint32_t value);
    static int32_t SetAxis1DValue(XRInputDeviceState* state, uint32_t featureIndex, float value);
    static int32_t SetAxis2DValue(XRInputDeviceState* state, uint32_t featureIndex, float x, float y);
    static int32_t SetAxis3DValue(XRInputDeviceState* state, uint32_t featureIndex, float x, float y, float z);
    static int32_t SetRotationValue(XRInputDeviceState* state, uint32_t featureIndex, float x, float y, float z, float w);
    static int32_t SetBoneValue(XRInputDeviceState* state, uint32_t featureIndex, const void* record);
    static int32_t SetHandValue(XRInputDeviceState* state, uint32_t featureIndex, const void* record);
    static int32_t SetEyesValue(XRInputDeviceState* state, uint32_t featureIndex, const void* record);
    static int32_t SetStateTimestamp(XRInputDeviceState* state, int64_t timestamp);

    uint32_t featureCount = 0;
    dynamic_array<uint32_t> featureOffsets;
    dynamic_array<XRInputSlot> slots;
    uint8_t* buffer = nullptr;
    uint32_t bufferSize = 0;
    uint64_t timestamp = 0;
};

// A connected device, owned by its input subsystem; the layout never changes.
struct XRInputDevice
{
    explicit XRInputDevice(const QuarnXRInputDeviceDefinition& described);
    XRInputDevice(const XRInputDevice&) = delete;
    XRInputDevice& operator=(const XRInputDevice&) = delete;

    XRInputDeviceId GetId() const { return definition.deviceId; }

    QuarnXRInputDeviceDefinition definition;
    XRInputDeviceState state;
    XRInputDeviceState stateAtTime;
};

// Payload size of a type (1 to 9); 0 for Custom and anything else.
uint32_t GetFeatureTypeSize(uint32_t type);
// The first feature, in definition order, tagged with the usage id; -1 when none.
int32_t GetFeatureIndexByUsage(const XRInputDevice& device, uint32_t usageId);
inline int32_t GetFeatureIndexByUsage(const XRInputDevice& device, const char* usage)
{
    return GetFeatureIndexByUsage(device, GetXRInputUsageId(usage));
}
// The feature's type; kXRFeatureTypeNotSet outside the definition.
uint32_t GetFeatureType(const XRInputDevice& device, uint32_t featureIndex);

// Reads of the current state: false outside the definition or the state, for
// a feature of another type, or without a buffer. Inline: readers run for
// every device and feature twice a frame.
namespace XRInputRead
{
inline const uint8_t* Slot(const XRInputDevice& device, uint32_t featureIndex, uint32_t type)
{
    // The state is laid out from the definition once, with each feature's type.
    const XRInputDeviceState& state = device.state;
    if (featureIndex >= state.featureCount || !state.buffer)
        return nullptr;
    const XRInputSlot& slot = state.slots[featureIndex];
    // The layout never changes after the device is built, so the slot holds the type's payload.
    return slot.type == type ? state.buffer + slot.offset : nullptr;
}
template <class T>
inline bool Value(const XRInputDevice& device, uint32_t featureIndex, uint32_t type, T& out)
{
    const uint8_t* slot = Slot(device, featureIndex, type);
    if (!slot)
        return false;
    std::memcpy(static_cast<void*>(&out), slot, sizeof(T));
    return true;
}
} // namespace XRInputRead

inline bool TryGetBinary(const XRInputDevice& device, uint32_t featureIndex, bool& out)
{
    const uint8_t* slot = XRInputRead::Slot(device, featureIndex, kXRFeatureBinary);
    if (!slot)
        return false;
    out = *slot != 0;
    return true;
}
inline bool TryGetDiscrete(const XRInputDevice& device, uint32_t featureIndex, uint32_t& out)
{
    return XRInputRead::Value(device, featureIndex, kXRFeatureDiscrete, out);
}
inline bool TryGetAxis1D(const XRInputDevice& device, uint32_t featureIndex, float& out)
{
    return XRInputRead::Value(device, featureIndex, kXRFeatureAxis1D, out);
}
// Vector2f, Vector3f and Quaternionf are plain float records, copied as the slot's floats.
inline bool TryGetAxis2D(const XRInputDevice& device, uint32_t featureIndex, Vector2f& out)
{
    static_assert(sizeof(Vector2f) == 8);
    return XRInputRead::Value(device, featureIndex, kXRFeatureAxis2D, out);
}
inline bool TryGetAxis3D(const XRInputDevice& device, uint32_t featureIndex, Vector3f& out)
{
    static_assert(sizeof(Vector3f) == 12);
    return XRInputRead::Value(device, featureIndex, kXRFeatureAxis3D, out);
}
inline bool TryGetRotation(const XRInputDevice& device, uint32_t featureIndex, Quaternionf& out)
{
    static_assert(sizeof(Quaternionf) == 16);
    return XRInputRead::Value(device, featureIndex, kXRFeatureRotation, out);
}
