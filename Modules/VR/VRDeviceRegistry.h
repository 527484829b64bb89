#pragma once
// The registry of VR device definitions. Built-in integrations and native
// device plug-ins register a VRDeviceDefinition through the VRPluginInterface
// table, which the plug-in interface registry publishes under
// kVRDeviceRegistrationGUID. The definition is the binary interface shared with
// device plug-ins: its offsets are fixed and checked below.
#include <cstddef>
#include <cstdint>
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct VRDeviceDefinition
{
    char name[kVRNameLength];           // the registry key, compared ASCII case-insensitively; "None" = no device
    char secondName[kVRNameLength];
    char libraries[5][kVRNameLength];   // native libraries the device needs
    int32_t libraryCount;
    uint32_t xrKindMask;                // XR subsystem kinds created for the device
    uint8_t reserved456[328];
    bool capabilities[9];               // bytes 784 to 792
    uint8_t reserved793[7];
    bool (*initialize)(VRPluginDevice* device);   // false = the device failed to start
    void (*shutdown)();
    bool (*isPresent)();
    void* (*createWindowContext)(uint64_t parameter);
    const uint8_t* (*audioOutputId)();  // a 16-byte driver id, or null
    const uint8_t* (*audioInputId)();
    uint64_t (*passThrough848)(uint64_t a, uint64_t b);
    uint64_t (*passThrough856)(uint64_t a, uint64_t b);
};

#define QUARN_VR_DEFINITION_OFFSET(field, offset) \
    static_assert(offsetof(VRDeviceDefinition, field) == offset, "VRDeviceDefinition::" #field)
QUARN_VR_DEFINITION_OFFSET(name, 0);
QUARN_VR_DEFINITION_OFFSET(secondName, 64);
QUARN_VR_DEFINITION_OFFSET(libraries, 128);
QUARN_VR_DEFINITION_OFFSET(libraryCount, 448);
QUARN_VR_DEFINITION_OFFSET(xrKindMask, 452);
QUARN_VR_DEFINITION_OFFSET(capabilities, 784);
QUARN_VR_DEFINITION_OFFSET(initialize, 800);
QUARN_VR_DEFINITION_OFFSET(shutdown, 808);
QUARN_VR_DEFINITION_OFFSET(isPresent, 816);
QUARN_VR_DEFINITION_OFFSET(createWindowContext, 824);
QUARN_VR_DEFINITION_OFFSET(audioOutputId, 832);
QUARN_VR_DEFINITION_OFFSET(audioInputId, 840);
QUARN_VR_DEFINITION_OFFSET(passThrough848, 848);
QUARN_VR_DEFINITION_OFFSET(passThrough856, 856);
#undef QUARN_VR_DEFINITION_OFFSET
static_assert(sizeof(VRDeviceDefinition) == 864, "VRDeviceDefinition is 864 bytes");

// The capability byte at offset (784 to 792) of a definition.
inline bool GetVRDefinitionByte(const VRDeviceDefinition& definition, size_t offset)
{
    return definition.capabilities[offset - offsetof(VRDeviceDefinition, capabilities)];
}

// The table registered under kVRDeviceRegistrationGUID.
struct VRPluginInterface
{
    void (*registerDeviceDefinition)(const VRDeviceDefinition* definition);
    // The current device's eye textures are rebuilt at the next frame start; nothing without a device.
    void (*requestEyeTextureRebuild)();
    // Whether the current device has every XR kind of the mask; false without a device.
    bool (*hasXRKinds)(uint32_t mask);
};

// A name field of a plug-in's record, read no further than its 64 bytes: a
// field without a NUL gives its first 63 bytes.
core::string ReadVRName(const char (&field)[kVRNameLength]);

// Keeps a copy of the definition when the build enables its name; an earlier
// entry of the same name (any case) is dropped, so the copy goes to the end.
// A null definition is ignored.
void RegisterVRDeviceDefinition(const VRDeviceDefinition* definition);
// The first entry whose name equals name, ignoring case; null when none.
const VRDeviceDefinition* FindVRDeviceDefinition(const char* name);
// The registry in registration order.
const dynamic_array<VRDeviceDefinition>& GetVRDeviceDefinitions();
void ClearVRDeviceDefinitions();

// Publishes the VRPluginInterface table in the plug-in interface registry
// (the first table of the GUID stays, as for every interface).
void RegisterVRPluginInterface();
VRPluginInterface* GetVRPluginInterface();

// The device names to try, in order of preference: the build's enabled VR
// devices, with the parts of the "vrmode" option's value before them; the
// single name "None" when the build enables none.
dynamic_array<core::string> GetRequestedVRDeviceNames();

// Stands in for the build settings' enabled VR devices (tests); null restores them.
void SetVRBuildDevicesForTests(const dynamic_array<core::string>* devices);
