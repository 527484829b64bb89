#pragma once
// One light as the scripts' light conversion ("RequestLights") writes it
// for the realtime GI: 88 bytes, keyed by the light's instance id, the rest
// (bytes 4 to 87) its content. Colours are linear and normalised: the
// largest channel is 1 and intensity carries the brightness.
#include <cstddef>
#include <cstdint>

struct LightDataGIColor
{
    float red;
    float green;
    float blue;
    float intensity;
};

enum LightDataGIType : uint8_t
{
    kLightDataGIDirectional = 0,
    kLightDataGIPoint = 1,
    kLightDataGISpot = 2,
    kLightDataGIRectangle = 3,
    kLightDataGIDisc = 4,
};

struct LightDataGI
{
    int32_t instanceID;
    LightDataGIColor color;
    // The colour times the bounce intensity.
    LightDataGIColor indirectColor;
    // x, y, z, w of the light's world rotation.
    float orientation[4];
    float position[3];
    float range;
    // Radians.
    float coneAngle;
    float innerConeAngle;
    float shape0;
    float shape1;
    uint8_t type;
    uint8_t mode;
    uint8_t shadow;
    uint8_t falloff;
};
static_assert(sizeof(LightDataGI) == 88, "the scripts write 88-byte records");
static_assert(offsetof(LightDataGI, mode) == 85, "the mode byte the light set filters by");

// The bytes after the instance id.
constexpr size_t kLightDataGIContentOffset = 4;
constexpr size_t kLightDataGIContentSize = sizeof(LightDataGI) - kLightDataGIContentOffset;
