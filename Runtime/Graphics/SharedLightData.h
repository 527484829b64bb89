#pragma once
// Everything a light is and derives, in one record that culling and render
// jobs hold for a frame while the main thread goes on: the light copies the
// record before it writes whenever anyone else still holds it.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

class Transform;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightRectangle = 3,
    kLightDisc = 4,
};

enum LightRenderMode : int32_t
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

enum LightmapBakeType : int32_t
{
    kLightBakeMixed = 1,
    kLightBakeFullyBaked = 2,
    kLightBakeRealtimeOnly = 4,
};

// How the light was baked (its stored baking output).
struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    // 1 mixed, 2 baked, 4 realtime.
    int32_t lightmapBakeType = kLightBakeRealtimeOnly;
    // 0 indirect only, 1 subtractive, 2 shadowmask.
    int32_t mixedLightingMode = 2;
    bool isBaked = false;
};

struct ShadowSettings
{
    // 0 no shadows; any other value casts them.
    int32_t type = 0;
    // -1: from the quality settings.
    int32_t resolution = -1;
    int32_t customResolution = -1;
    float strength = 1.0f;
    float bias = 0.05f;
    float normalBias = 0.4f;
    float nearPlane = 0.2f;
    bool useCullingMatrixOverride = false;
    Matrix4x4f cullingMatrixOverride = Matrix4x4f::identity;
};

// What the shaders read of a light, recomputed with every change.
struct LightShaderData
{
    // World position (w 1) of spot and point lights, forward axis (w 0) of directional ones.
    Vector4f positionOrDirection{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4f spotDirection{1.0f, 0.0f, 0.0f, 0.0f};
    // The final colour in the active colour space.
    Vector4f color{1.0f, 1.0f, 1.0f, 1.0f};
    float range = 10.0f;
    float quadraticAttenuation = 0.25f;
    // Degrees for spot lights, -1 for every other type.
    float spotAngle = -1.0f;
    int32_t type = kLightPoint;
};

// What the texture code tells of a light's cookie; id 0 without one.
struct LightCookieDescription
{
    uint32_t textureID = 0;
    int32_t dimension = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The scene mask of game objects in the default scene.
constexpr uint64_t kDefaultSceneLightMask = 0x8000000000000000ull;

// The values culling and rendering read, copied whole when the record is unshared.
struct LightSettings
{
    int32_t instanceID = 0;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t cullingMask = 0xffffffffu;
    uint32_t renderingLayerMask = 1;
    int32_t type = kLightPoint;
    float intensity = 1.0f;
    float range = 10.0f;
    Vector2f areaSize{1.0f, 1.0f};
    float spotAngle = 30.0f;
    float innerSpotAngle = 21.80208f;
    float cookieSize = 10.0f;
    // Derived from the spot angle: cot and 1 / cos of its half.
    float cotanHalfSpotAngle = 3.7320509f;
    float invCosHalfSpotAngle = 1.0352762f;
    int32_t renderMode = kLightRenderAuto;
    LightBakingOutput bakingOutput;
    int32_t lightmapping = kLightBakeRealtimeOnly;
    int32_t lightShadowCasterMode = 0;
    // The cookie reference resolves to a texture.
    bool hasCookie = false;
    bool drawHalo = false;
    int32_t cookie = 0;
    LightCookieDescription cookieTexture;
    float colorTemperature = 6570.0f;
    bool useColorTemperature = false;
    ShadowSettings shadows;
    LightShaderData shaderData;
    // Linear, intensity applied.
    ColorRGBAf finalColor{1.0f, 1.0f, 1.0f, 1.0f};
    // The range of the two area types: the range plus half the area's extent.
    float areaRange = 10.0f;
    // From the light's transform without scale (refreshed when it moves).
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    bool useBoundingSphereOverride = false;
    // Centre in the light's local space and radius.
    Vector4f boundingSphereOverride{0.0f, 0.0f, 0.0f, 0.0f};
    float bounceIntensity = 1.0f;
    // Scales the range into the radius of a spot light's bounding sphere.
    float spotBoundingFactor = 1.0f;
    // The scene mask of the light's game object.
    uint64_t sceneCullingMask = kDefaultSceneLightMask;

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    bool IsAreaLight() const { return type == kLightRectangle || type == kLightDisc; }
    // The area range for the area types, else the range.
    float GetEffectiveRange() const { return IsAreaLight() ? areaRange : range; }
};

// Written on the main thread only while its count is 1; jobs only read it.
// The last holder to let go (on any thread) destroys and frees it.
struct SharedLightData : ThreadSharedObject, LightSettings
{
    static constexpr size_t kExtraDataSize = 128;

    explicit SharedLightData(MemLabelId label);
    // A copy with one reference, its own light events and its own extra data.
    SharedLightData(MemLabelId label, const SharedLightData& other);

    // The settings' defaults; the owner, transform and scene mask stay.
    void Reset();
    // Drops a cookie of the wrong kind (a non-square spot cookie with an
    // error) and clamps the settings.
    void CheckConsistency();
    // Unscaled matrices of the transform.
    void SetMatrices(Transform& transform);
    // The cookie's texture id, dimension and size; all 0 without a cookie.
    void UpdateCookieBinding();
    void UpdateFinalColor(bool useLinearIntensity);
    // Final colour (with the graphics settings' intensity mode), spot terms,
    // shader data and the area bounding range.
    void Precalc();
    void UpdateAreaBoundingRange();
    // Copies kExtraDataSize bytes from source; null frees the block.
    void SetExtraData(const void* source);
    // Null until extra data is set.
    const void* GetExtraData() const { return m_ExtraData; }
    // Lets go of the command buffers of every light event.
    void ClearLightEvents() { m_LightEvents.ClearAll(); }
    RenderingEvents& GetLightEvents() { return m_LightEvents; }
    const RenderingEvents& GetLightEvents() const { return m_LightEvents; }

protected:
    ~SharedLightData() override;

private:
    void FreeExtraData();

    RenderingEvents m_LightEvents{kLightEventCount};
    void* m_ExtraData = nullptr;
};

// The inner cone angle that goes with a spot angle (degrees).
float GetDefaultInnerSpotAngle(float spotAngle);
