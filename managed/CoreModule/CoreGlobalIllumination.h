#pragma once
// QuarnEngine.Experimental.GlobalIllumination: the light records the global
// illumination code asks scripts for, and Lightmapping, whose request
// delegate turns scene lights into them.
#include <cstdint>
#include "managed/CoreModule/CoreRenderingTypes.h"

namespace QuarnEngine
{
namespace Experimental
{
namespace GlobalIllumination
{
// Red, green and blue scaled so that the largest is 1, with that largest
// value as the intensity.
struct LinearColor
{
    float red, green, blue, intensity;

    // Alpha ignored. With linear intensity the colour is linearised and then
    // scaled, else scaled and then linearised; black for a largest value <= 0.
    static LinearColor Convert(Color color, float intensity);
    static LinearColor Black() { return LinearColor{0.0f, 0.0f, 0.0f, 0.0f}; }
};

// One light as the global illumination code reads it: 88 bytes.
struct LightDataGI
{
    int32_t instanceID;
    LinearColor color;
    LinearColor indirectColor;
    Quaternion orientation;
    Vector3 position;
    float range;
    float coneAngle;
    float innerConeAngle;
    float shape0;
    float shape1;
    uint8_t type;    // 0 directional, 1 point, 2 spot, 3 rectangle, 4 disc
    uint8_t mode;    // 0 for an extracted light, 3 for a light of another type
    uint8_t shadow;  // 1 when the light casts shadows
    uint8_t falloff;
};

// The records the delegate fills: the engine's buffer of `m_Length` records.
struct LightDataGIBuffer
{
    void* m_Buffer;
    int32_t m_Length;
};

struct RequestLightsDelegate : System::MulticastDelegate {};

struct Lightmapping
{
    // Called by the engine: the current delegate over the lights and the buffer.
    static void RequestLights(KavexArrayOf<Light*>* lights, void* outputLights, int32_t count);
    // Null restores the default delegate.
    static void SetDelegate(RequestLightsDelegate* del);
    static RequestLightsDelegate* GetDelegate();
    static void ResetDelegate();
    // The default delegate's body: one record per light at its index; a null
    // light raises NullReferenceException.
    static void DefaultRequestLights(KavexArrayOf<Light*>* lights, LightDataGIBuffer output);
};

// The cone angle and inner cone angle (radians) of a spot angle in degrees.
float SpotConeAngle(float spotAngleDegrees);
float SpotInnerConeAngle(float spotAngleDegrees);
} // namespace GlobalIllumination
} // namespace Experimental
} // namespace QuarnEngine
