/*
 * Exposes a light's settings to the animation system as float properties. FillLightProperties
 * pairs each property path with a getter and a setter, and RegisterLightAnimationBinding hands
 * that function over together with the Light class. The accessors cast the animated object to
 * Light and go through its public methods, so an animated write gets the same clamping, unsharing
 * and notification as a scripted one. Colour is split into four channels that are written one at a
 * time.
 */
#include "Runtime/Camera/LightAnimationBinding.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"

namespace
{
const char kLightBindingSource[] = "Runtime/Camera/LightAnimationBinding";
// The animation module's binding kind of lights.
constexpr int32_t kLightBindingKind = 25;
using LightPropertyTable = GenericPropertyBindingT<16>;
// Passed to both the registration and the deletion call below; the accessors themselves never read
// it.
LightPropertyTable* gLightBinding = nullptr;

// The cast is unchecked, so the target must be a Light. That holds because the table is registered
// for Light::GetClassType().
Light& AsLight(Object& target)
{
    return static_cast<Light&>(target);
}

// Channel picks r, g, b or a as 0 to 3; another index would read outside the local array.
template <int Channel>
float GetLightColorChannel(Object& t)
{
    const ColorRGBAf& c = AsLight(t).GetColor();
    const float channels[4] = {c.r, c.g, c.b, c.a};
    return channels[Channel];
}

// Changes one channel by reading the whole colour and writing it back. With Channel 1 and v 0.5, a
// colour of (1, 1, 1, 1) reaches SetColor as (1, 0.5, 1, 1).
template <int Channel>
void SetLightColorChannel(Object& t, float v)
{
    // A copy is needed: GetColor refers into the record that jobs may share, so the change has to
    // go through SetColor.
    ColorRGBAf c = AsLight(t).GetColor();
    float* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    *channels[Channel] = v;
    AsLight(t).SetColor(c);
}

float GetLightCookieSize(Object& t) { return AsLight(t).GetCookieSize(); }
void SetLightCookieSize(Object& t, float v) { AsLight(t).SetCookieSize(v); }
float GetLightDrawHalo(Object& t) { return AsLight(t).GetDrawHalo() ? 1.0f : 0.0f; }
void SetLightDrawHalo(Object& t, float v) { AsLight(t).SetDrawHalo(AnimatedValueToBool(v)); }
float GetLightIntensity(Object& t) { return AsLight(t).GetIntensity(); }
// SetIntensity turns a negative value into 0, so the getter may not return what was written.
void SetLightIntensity(Object& t, float v) { AsLight(t).SetIntensity(v); }
// Reads the effective range, which for the area types is the area bounding range and not the value
// SetRange stores.
float GetLightRange(Object& t) { return AsLight(t).GetRange(); }
void SetLightRange(Object& t, float v) { AsLight(t).SetRange(v); }
float GetLightShadowStrength(Object& t) { return AsLight(t).GetSharedData().shadows.strength; }
void SetLightShadowStrength(Object& t, float v) { AsLight(t).SetShadowStrength(v); }
float GetLightShadowBias(Object& t) { return AsLight(t).GetSharedData().shadows.bias; }
void SetLightShadowBias(Object& t, float v) { AsLight(t).SetShadowBias(v); }
float GetLightShadowNormalBias(Object& t) { return AsLight(t).GetSharedData().shadows.normalBias; }
void SetLightShadowNormalBias(Object& t, float v) { AsLight(t).SetShadowNormalBias(v); }
float GetLightShadowNearPlane(Object& t) { return AsLight(t).GetSharedData().shadows.nearPlane; }
void SetLightShadowNearPlane(Object& t, float v) { AsLight(t).SetShadowNearPlane(v); }
float GetLightSpotAngle(Object& t) { return AsLight(t).GetSpotAngle(); }
void SetLightSpotAngle(Object& t, float v) { AsLight(t).SetSpotAngle(v); }
float GetLightColorTemperature(Object& t) { return AsLight(t).GetSharedData().colorTemperature; }
void SetLightColorTemperature(Object& t, float v) { AsLight(t).SetColorTemperature(v); }


void FillLightProperties(LightPropertyTable& table)
{
    constexpr MessageParameterKind kFloat = kMessageParameterFloat;
    constexpr MessageParameterKind kBool = kMessageParameterBool;
    struct Property
    {
        const char* path;
        MessageParameterKind valueType;
        LightPropertyTable::Getter getter;
        LightPropertyTable::Setter setter;
    };
    // The paths identify the properties to the animation system. Keep the path, getter and setter
    // of a row on the same setting, since nothing checks that they agree.
    static const Property kLightProperties[] = {
        {"m_Color.r", kFloat, &GetLightColorChannel<0>, &SetLightColorChannel<0>},
        {"m_Color.g", kFloat, &GetLightColorChannel<1>, &SetLightColorChannel<1>},
        {"m_Color.b", kFloat, &GetLightColorChannel<2>, &SetLightColorChannel<2>},
        {"m_Color.a", kFloat, &GetLightColorChannel<3>, &SetLightColorChannel<3>},
        {"m_CookieSize", kFloat, &GetLightCookieSize, &SetLightCookieSize},
        {"m_DrawHalo", kBool, &GetLightDrawHalo, &SetLightDrawHalo},
        {"m_Intensity", kFloat, &GetLightIntensity, &SetLightIntensity},
        {"m_Range", kFloat, &GetLightRange, &SetLightRange},
        {"m_Shadows.m_Strength", kFloat, &GetLightShadowStrength, &SetLightShadowStrength},
        {"m_Shadows.m_Bias", kFloat, &GetLightShadowBias, &SetLightShadowBias},
        {"m_Shadows.m_NormalBias", kFloat, &GetLightShadowNormalBias, &SetLightShadowNormalBias},
        {"m_Shadows.m_NearPlane", kFloat, &GetLightShadowNearPlane, &SetLightShadowNearPlane},
        {"m_SpotAngle", kFloat, &GetLightSpotAngle, &SetLightSpotAngle},
        {"m_ColorTemperature", kFloat, &GetLightColorTemperature, &SetLightColorTemperature},
    };
    for (const Property& p : kLightProperties)
        table.AddProperty(p.path, GetMessageParameterType(p.valueType), p.getter, p.setter, 0);
}
} // namespace

void RegisterLightAnimationBinding()
{
    // The function passes its own address, the same one that UnregisterLightAnimationBinding uses
    // to cancel a wait, so the two must stay identical.
    RegisterClassAnimationBinding(&RegisterLightAnimationBinding, gLightBinding, Light::GetClassType(), kLightBindingKind, kLightBindingSource, __LINE__, &FillLightProperties);
}

void UnregisterLightAnimationBinding()
{
    // The wait is cancelled before the binding is deleted, so that a registration still pending
    // cannot follow the deletion.
    CancelAnimationModuleWait(&RegisterLightAnimationBinding);
    DeleteAnimationBinding(gLightBinding);
}
