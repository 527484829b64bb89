#pragma once
// What an XR input provider, or a VR device plug-in, fills when it describes
// an input device: name, role, manufacturer, serial number and ordered typed
// features with usage tags. Any module may describe devices through it.
#include <cstdint>

constexpr uint32_t kXRInvalidFeatureIndex = 0xFFFFFFFFu;

enum QuarnXRInputDeviceRole : uint32_t
{
    kXRInputRoleUnknown = 0,
    kXRInputRoleHeadMounted = 1,
    kXRInputRoleLeftHanded = 2,
    kXRInputRoleRightHanded = 3,
    kXRInputRoleCount = 8,
};

enum QuarnXRInputFeatureType : uint32_t
{
    kXRFeatureCustom = 0,
    kXRFeatureBinary = 1,
    kXRFeatureDiscrete = 2,
    kXRFeatureAxis1D = 3,
    kXRFeatureAxis2D = 4,
    kXRFeatureAxis3D = 5,
    kXRFeatureRotation = 6,
    kXRFeatureHand = 7,
    kXRFeatureBone = 8,
    kXRFeatureEyes = 9,
    kXRFeatureTypeNotSet = 0xFFFFFFFFu,
};

// The operations are the table entries plug-ins call, so the slot order is
// fixed; there is no destructor slot. Feature additions answer the new
// feature's index, kXRInvalidFeatureIndex when refused.
class IQuarnXRInputDeviceDefinition
{
public:
    virtual int32_t SetName(const char* name) = 0;
    virtual int32_t SetRole(uint32_t role) = 0;
    virtual int32_t SetManufacturer(const char* manufacturer) = 0;
    virtual int32_t SetSerialNumber(const char* serial) = 0;
    virtual int32_t SetCanQueryForDeviceStateAtTime(bool canQuery) = 0;
    virtual uint32_t AddFeature(const char* name, uint32_t type) = 0;
    virtual uint32_t AddCustomFeature(const char* name, uint32_t size) = 0;
    virtual uint32_t AddFeatureWithUsage(const char* name, uint32_t type, const char* usage) = 0;
    virtual int32_t AddFeatureUsage(uint32_t featureIndex, const char* usage) = 0;

protected:
    ~IQuarnXRInputDeviceDefinition() = default;
};
