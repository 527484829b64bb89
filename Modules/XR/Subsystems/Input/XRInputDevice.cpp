/*
 * Builds device descriptions from provider input and stores feature values in a flat byte buffer
 * laid out from them. A definition collects features and usages first; constructing an
 * XRInputDevice copies it and lays out two state buffers, after which the typed setters write into
 * slots by feature index. Feature indices are positions in the definition's list, and they link
 * definition, offsets and slots. Usage names are hashed to ids, by which features are looked up
 * later.
 */
#include "Modules/XR/Subsystems/Input/XRInputDevice.h"
#include <xxhash.h>
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Modules/XR/Subsystems/Input/XRInputDevice.cpp";
constexpr uint32_t kXRInputUsageSeed = 0x8F37154Bu;

// Provider texts are valid when non-null and terminated within the first 128 bytes.
bool IsValidInputText(const char* text)
{
    // The search stops at the terminator, so a short text is not read beyond its end. The longest
    // accepted text has 127 characters.
    return text && std::memchr(text, 0, kQuarnXRStringSize) != nullptr;
}

void WarnInputDefinition(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, kSourceFile, line));
}

// A refused text leaves the field as it was. The line comes from the calling setter, so that the
// warning points there and not at this helper.
int32_t SetDefinitionText(core::string& field, const char* text, const char* message, int line)
{
    if (!IsValidInputText(text))
    {
        WarnInputDefinition(message, line);
        return kXRInvalidArguments;
    }
    field = text;
    return kXRSuccess;
}

// Tells Layout which features start on a 4-byte boundary. Custom data counts from 4 bytes up, so a
// 3-byte one is packed directly behind its predecessor. The range test relies on the type codes
// from kXRFeatureDiscrete to kXRFeatureEyes being consecutive.
bool IsAlignedFeature(uint32_t type, uint32_t customSize)
{
    if (type == kXRFeatureCustom)
        return customSize >= 4;
    return type >= kXRFeatureDiscrete && type <= kXRFeatureEyes;
}

// Custom features carry their own size; the others take it from the type table, where an unknown
// type counts as 0 bytes.
uint32_t FeatureSlotSize(const XRInputFeature& feature)
{
    return feature.type == kXRFeatureCustom ? feature.customSize : GetFeatureTypeSize(feature.type);
}

// The slot's start for a write of `size` bytes, or null when it does not fit.
uint8_t* WritableInputSlot(XRInputDeviceState* state, uint32_t featureIndex, uint32_t size)
{
    if (!state || featureIndex >= state->featureCount || !state->buffer)
        return nullptr;
    const XRInputSlot& slot = state->slots[featureIndex];
    // A slot may be larger than the write, as with a one-byte value followed by padding; the bytes
    // beyond the write are not touched.
    return slot.size < size ? nullptr : state->buffer + slot.offset;
}

// The byte count comes from T, so for array arguments it is the whole array: a float[3] asks for a
// 12-byte slot.
template <class T>
int32_t WriteInputValue(XRInputDeviceState* state, uint32_t featureIndex, const T& value)
{
    uint8_t* slot = WritableInputSlot(state, featureIndex, sizeof(T));
    if (!slot)
        return kXRInvalidArguments;
    std::memcpy(slot, &value, sizeof(T));
    return kXRSuccess;
}

// For records known only by address. The caller must provide `size` readable bytes, since only a
// null pointer is caught here.
int32_t WriteInputRecord(XRInputDeviceState* state, uint32_t featureIndex, const void* record, uint32_t size)
{
    uint8_t* slot = WritableInputSlot(state, featureIndex, size);
    if (!slot || !record)
        return kXRInvalidArguments;
    std::memcpy(slot, record, size);
    return kXRSuccess;
}

} // namespace

// Hashes the name without its terminator. The seed is part of every id, so ids computed with
// another seed would not match. The name must be non-null and terminated; AddFeatureUsage checks
// that beforehand.
uint32_t GetXRInputUsageId(const char* name)
{
    return XXH32(name, std::strlen(name), kXRInputUsageSeed);
}

int32_t QuarnXRInputDeviceDefinition::SetName(const char* text)
{
    return SetDefinitionText(name, text, "XRInput Plugin SDK: XRInputDeviceDefinition::SetName Failed. deviceName was invalid.", __LINE__);
}

int32_t QuarnXRInputDeviceDefinition::SetRole(uint32_t value)
{
    // The value is unsigned, so one comparison covers the whole range. A refused role leaves the
    // current one in place.
    if (value >= kXRInputRoleCount)
    {
        WarnInputDefinition("XRInput Plugin SDK: XRInputDeviceDefinition::SetRole Failed. deviceRole was out of range. See QuarnXRInputDeviceRole.", __LINE__);
        return kXRInvalidArguments;
    }
    role = value;
    return kXRSuccess;
}

int32_t QuarnXRInputDeviceDefinition::SetManufacturer(const char* text)
{
    return SetDefinitionText(manufacturer, text, "XRInput Plugin SDK: XRInputDeviceDefinition::SetManufacturer Failed. manufacturer was invalid.", __LINE__);
}

int32_t QuarnXRInputDeviceDefinition::SetSerialNumber(const char* text)
{
    return SetDefinitionText(serialNumber, text, "XRInput Plugin SDK: XRInputDeviceDefinition::SetSerialNumber Failed. serialNumber was invalid.", __LINE__);
}

int32_t QuarnXRInputDeviceDefinition::SetCanQueryForDeviceStateAtTime(bool canQuery)
{
    canQueryForDeviceStateAtTime = canQuery;
    return kXRSuccess;
}

// Appends a feature and returns its position, which serves as its index in the definition and in
// every state laid out from it. Custom types are turned away because this call has no size to
// record for them. On refusal nothing is appended.
uint32_t QuarnXRInputDeviceDefinition::AddFeature(const char* featureName, uint32_t type)
{
    if (type == kXRFeatureCustom)
    {
        WarnInputDefinition("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was custom, please use AddCustomFeature.", __LINE__);
        return kXRInvalidFeatureIndex;
    }
    if (type == kXRFeatureTypeNotSet)
    {
        WarnInputDefinition("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was out of range. See QuarnXRInputFeatureType.", __LINE__);
        return kXRInvalidFeatureIndex;
    }
    if (!IsValidInputText(featureName))
    {
        WarnInputDefinition("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed. The name was invalid.", __LINE__);
        return kXRInvalidFeatureIndex;
    }
    XRInputFeature& feature = features.emplace_back();
    feature.name = featureName;
    feature.type = type;
    return static_cast<uint32_t>(features.size() - 1);
}

// A size of 0 is accepted and adds no bytes to the buffer; kXRMaxCustomFeatureSize itself is still
// allowed.
uint32_t QuarnXRInputDeviceDefinition::AddCustomFeature(const char* featureName, uint32_t size)
{
    if (size > kXRMaxCustomFeatureSize)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed.  Size was too big, max size is %i bytes.",
                      static_cast<int>(kXRMaxCustomFeatureSize));
        WarnInputDefinition(message, __LINE__);
        return kXRInvalidFeatureIndex;
    }
    if (!IsValidInputText(featureName))
    {
        WarnInputDefinition("XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed. The name was invalid.", __LINE__);
        return kXRInvalidFeatureIndex;
    }
    XRInputFeature& feature = features.emplace_back();
    feature.name = featureName;
    feature.type = kXRFeatureCustom;
    feature.customSize = size;
    return static_cast<uint32_t>(features.size() - 1);
}

uint32_t QuarnXRInputDeviceDefinition::AddFeatureWithUsage(const char* featureName, uint32_t type, const char* usage)
{
    uint32_t index = AddFeature(featureName, type);
    if (index != kXRInvalidFeatureIndex)
        AddFeatureUsage(index, usage);
    // Reports the feature alone: it stays in the definition, and its index is returned, even when
    // the usage was refused.
    return index;
}

int32_t QuarnXRInputDeviceDefinition::AddFeatureUsage(uint32_t featureIndex, const char* usage)
{
    // Usage names obey the same limit as every other provider text.
    if (featureIndex >= features.size() || !IsValidInputText(usage))
        return kXRInvalidArguments;
    // Keeps the hash beside the name so that lookups compare integers. A feature can hold several
    // usages, and repeats are not filtered out.
    XRInputFeatureUsage& added = features[featureIndex].usages.emplace_back();
    added.name = usage;
    added.usageId = GetXRInputUsageId(usage);
    return kXRSuccess;
}

XRInputDeviceState::~XRInputDeviceState()
{
    // Null when Layout never ran. The label must be the one Layout allocated with.
    if (buffer)
        FreeMemory(buffer, kMemVR);
}

// Gives each feature an offset and a slot, then allocates the zeroed buffer. An existing buffer
// ends the call at once, so the layout is fixed by the first definition and features added
// afterwards get no slot.
void XRInputDeviceState::Layout(const QuarnXRInputDeviceDefinition& definition)
{
    if (buffer)
        return;
    featureCount = static_cast<uint32_t>(definition.features.size());
    featureOffsets.resize_uninitialized(featureCount);
    slots.resize_uninitialized(featureCount);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < featureCount; ++i)
    {
        const XRInputFeature& feature = definition.features[i];
        // Rounds up to a multiple of 4. A one-byte feature at 0 followed by a 4-byte aligned one
        // gives (1 + 3) & ~3 = 4, so the slots start at 0 and 4 and the first is 4 bytes long.
        if (IsAlignedFeature(feature.type, feature.customSize))
            offset = (offset + 3u) & ~3u;
        featureOffsets[i] = offset;
        // The size stays 0 until the second loop, because it depends on where the next feature
        // starts.
        slots[i] = {offset, 0, feature.type};
        offset += FeatureSlotSize(feature);
    }
    bufferSize = offset;
    // A slot runs to the next one's start (the padding before an aligned
    // feature included) or to the buffer's end.
    for (uint32_t i = 0; i < featureCount; ++i)
        slots[i].size = (i + 1 < featureCount ? featureOffsets[i + 1] : bufferSize) - featureOffsets[i];
    // Never a null buffer, so a state without bytes still reads as laid out.
    buffer = static_cast<uint8_t*>(AllocateMemory(bufferSize ? bufferSize : 1, 16, kMemVR, 0, __FILE__, __LINE__));
    std::memset(buffer, 0, bufferSize ? bufferSize : 1);
    timestamp = 0;
}

// An index past the end reads as size 0, which lets callers treat it as a slot that is too small.
uint32_t XRInputDeviceState::GetSlotSize(uint32_t featureIndex) const
{
    return featureIndex < featureCount ? slots[featureIndex].size : 0;
}

// Unlike the typed setters, this one wants the size to equal the slot's exactly and answers
// kXRFailure otherwise; bad arguments get kXRInvalidArguments.
int32_t XRInputDeviceState::SetCustomValue(XRInputDeviceState* state, uint32_t featureIndex, const void* data, uint32_t size)
{
    if (!state || featureIndex >= state->featureCount || !state->buffer)
        return kXRInvalidArguments;
    if (state->GetSlotSize(featureIndex) != size)
        return kXRFailure;
    // Tested before the data pointer, so an empty slot may be set with null data.
    if (size == 0)
        return kXRSuccess;
    if (!data)
        return kXRInvalidArguments;
    std::memcpy(state->buffer + state->featureOffsets[featureIndex], data, size);
    return kXRSuccess;
}

int32_t XRInputDeviceState::SetBinaryValue(XRInputDeviceState* state, uint32_t featureIndex, bool value)
{
    // Stored as a single byte, 0 or 1.
    return WriteInputValue(state, featureIndex, static_cast<uint8_t>(value ? 1 : 0));
}

int32_t XRInputDeviceState::SetDiscreteValue(XRInputDeviceState* state, uint32_t featureIndex, uint32_t value)
{
    return WriteInputValue(state, featureIndex, value);
}

int32_t XRInputDeviceState::SetAxis1DValue(XRInputDeviceState* state, uint32_t featureIndex, float value)
{
    return WriteInputValue(state, featureIndex, value);
}

int32_t XRInputDeviceState::SetAxis2DValue(XRInputDeviceState* state, uint32_t featureIndex, float x, float y)
{
    const float value[2] = {x, y};
    return WriteInputValue(state, featureIndex, value);
}

int32_t XRInputDeviceState::SetAxis3DValue(XRInputDeviceState* state, uint32_t featureIndex, float x, float y, float z)
{
    const float value[3] = {x, y, z};
    return WriteInputValue(state, featureIndex, value);
}

int32_t XRInputDeviceState::SetRotationValue(XRInputDeviceState* state, uint32_t featureIndex, float x, float y, float z, float w)
{
    const float value[4] = {x, y, z, w};
    return WriteInputValue(state, featureIndex, value);
}

// This and the hand and eyes setters copy a fixed record size, so the caller's record must be at
// least that long.
int32_t XRInputDeviceState::SetBoneValue(XRInputDeviceState* state, uint32_t featureIndex, const void* record)
{
    return WriteInputRecord(state, featureIndex, record, kXRBoneRecordSize);
}

int32_t XRInputDeviceState::SetHandValue(XRInputDeviceState* state, uint32_t featureIndex, const void* record)
{
    return WriteInputRecord(state, featureIndex, record, kXRHandRecordSize);
}

int32_t XRInputDeviceState::SetEyesValue(XRInputDeviceState* state, uint32_t featureIndex, const void* record)
{
    return WriteInputRecord(state, featureIndex, record, kXREyesRecordSize);
}

int32_t XRInputDeviceState::SetStateTimestamp(XRInputDeviceState* state, int64_t value)
{
    // The stored timestamp is unsigned, so a negative value would turn into a huge one.
    if (!state || value < 0)
        return kXRInvalidArguments;
    state->timestamp = static_cast<uint64_t>(value);
    return kXRSuccess;
}

// Both states are laid out from the device's own copy of the definition, so a feature has the same
// offset in each and the caller's definition may go away afterwards.
XRInputDevice::XRInputDevice(const QuarnXRInputDeviceDefinition& described) : definition(described)
{
    state.Layout(definition);
    stateAtTime.Layout(definition);
}

uint32_t GetFeatureTypeSize(uint32_t type)
{
    // Indexed by the feature type's code, so the order must follow the enum. Codes beyond the
    // table give 0.
    static constexpr uint32_t kSizes[] = {0, 1, 4, 4, 8, 12, 16, kXRHandRecordSize, kXRBoneRecordSize, kXREyesRecordSize};
    return type < sizeof(kSizes) / sizeof(kSizes[0]) ? kSizes[type] : 0;
}

// Compares hashed ids and returns the first feature that carries the usage, or -1. When two
// features share a usage, the one added earlier wins.
int32_t GetFeatureIndexByUsage(const XRInputDevice& device, uint32_t usageId)
{
    const dynamic_array<XRInputFeature>& features = device.definition.features;
    for (size_t i = 0; i < features.size(); ++i)
        for (const XRInputFeatureUsage& usage : features[i].usages)
            if (usage.usageId == usageId)
                return static_cast<int32_t>(i);
    return -1;
}

// An index out of range yields kXRFeatureTypeNotSet, a type that AddFeature refuses, so the two
// cases cannot be confused for features added through it.
uint32_t GetFeatureType(const XRInputDevice& device, uint32_t featureIndex)
{
    return featureIndex < device.definition.features.size() ? device.definition.features[featureIndex].type : kXRFeatureTypeNotSet;
}

