// The GI input hashes: what moves a light's or a material's hash and what
// does not, the environment hash of each ambient mode, and the two falloff
// sample functions.
#include <gtest/gtest.h>
#include <array>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/GI/LightDataGI.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GIInputHashesTests
{
class GIInputHashesTest : public ObjectModelTest
{
protected:
    // Builds a light on its own game object. The Transform is added first because
    // UpdateTransformData is called on the light before it is returned.
    Light* NewLight(int32_t type)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        Light* light = NewRegisteredObject<Light>();
        go->AddComponentInternal(light);
        light->SetLightType(type);
        light->UpdateTransformData();
        return light;
    }
    // Places the light and returns its new hash. The hash is taken from the light's shared data,
    // so UpdateTransformData has to run between moving the transform and hashing.
    static Hash128 MovedTo(Light& light, const Vector3f& position, const Quaternionf& rotation)
    {
        light.GetGameObjectPtr()->GetTransformPtr()->SetPositionAndRotation(position, rotation);
        light.UpdateTransformData();
        return HashLight(light.GetSharedData());
    }
};

// Builds an expected hash by feeding each result in as the seeds of the next call, starting from
// zero. The order of the inputs therefore matters, and an input left out changes everything after
// it.
Hash128 Chain(std::initializer_list<std::pair<const void*, size_t>> inputs)
{
    uint64_t first = 0, second = 0;
    for (const auto& [data, size] : inputs)
        SpookyHash::Hash128(data, size, &first, &second);
    return Hash128(first, second);
}

// Compares a light's hash after a move, a turn or a colour change with its hash at the origin.
// Position counts for a point light but not for a directional one, whose rotation counts instead.
TEST_F(GIInputHashesTest, ALightsHashFollowsWhatLightsTheSolverAndNothingBelowAThousandth)
{
    const Quaternionf identity(0, 0, 0, 1);
    const Quaternionf turned = EulerToQuaternion(Vector3f(0.0f, 0.5f, 0.0f), kOrderZXY);
    Light* directional = NewLight(kLightDirectional);
    const Hash128 atOrigin = MovedTo(*directional, Vector3f(0, 0, 0), identity);
    Light* point = NewLight(kLightPoint);
    const Hash128 pointAtOrigin = MovedTo(*point, Vector3f(0, 0, 0), identity);
    struct Case
    {
        const char* change;
        Light* light;
        Vector3f position;
        Quaternionf rotation;
        bool same;
    };
    // Positions are absolute, so the cases do not add up. A shift of 0.0004 is lost below a
    // thousandth and keeps the hash, while 0.002 is two thousandths and changes it.
    const Case cases[] = {
        {"a directional light moved", directional, Vector3f(5, -2, 9), identity, true},
        {"a directional light turned", directional, Vector3f(0, 0, 0), turned, false},
        {"a point light moved by 0.0004", point, Vector3f(0.0004f, 0, 0), identity, true},
        {"a point light moved by 0.002", point, Vector3f(0.002f, 0, 0), identity, false},
    };
    for (const Case& c : cases)
    {
        // Each case is held against the baseline of its own light, since the two lights differ in
        // type.
        const Hash128 before = c.light == directional ? atOrigin : pointAtOrigin;
        EXPECT_EQ(MovedTo(*c.light, c.position, c.rotation) == before, c.same) << c.change;
    }
    // The last case left the point light at 0.002. Without moving it back, the hash would differ
    // because of the position and the colour check would prove nothing.
    MovedTo(*point, Vector3f(0, 0, 0), identity);
    point->SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_NE(HashLight(point->GetSharedData()), pointAtOrigin) << "the rendered colour";
}

// Two materials get equal values in opposite orders and must hash alike. One value at a time is
// then changed in the second to show that it counts.
TEST_F(GIInputHashesTest, AMaterialsHashFollowsItsValuesNotTheOrderTheyCameIn)
{
    // No material gives the default hash and is not an error.
    EXPECT_EQ(HashMaterialForGI(nullptr), Hash128());
    const ShaderPropertyID mainTex = PropertyIDFromName("_MainTex");
    const ShaderPropertyID glossiness = PropertyIDFromName("_Glossiness");
    const ShaderPropertyID color = PropertyIDFromName("_Color");
    Material* first = NewRegisteredObject<Material>();
    first->GetSavedProperties().m_Colors.Set(color, ColorRGBAf(1, 0, 0, 1));
    first->GetSavedProperties().m_Floats.Set(glossiness, 0.5f);
    first->GetSavedProperties().m_TexEnvs.Set(mainTex, QuarnTexEnv());
    Material* second = NewRegisteredObject<Material>();
    second->GetSavedProperties().m_TexEnvs.Set(mainTex, QuarnTexEnv());
    second->GetSavedProperties().m_Floats.Set(glossiness, 0.5f);
    second->GetSavedProperties().m_Colors.Set(color, ColorRGBAf(1, 0, 0, 1));
    const Hash128 hash = HashMaterialForGI(first);
    // Rules out that the two materials match only because both returned the default hash.
    EXPECT_NE(hash, Hash128());
    EXPECT_EQ(HashMaterialForGI(second), hash) << "the same values added in another order";

    QuarnTexEnv scaled;
    scaled.m_Scale = Vector2f(2.0f, 1.0f);
    second->GetSavedProperties().m_TexEnvs.Set(mainTex, scaled);
    EXPECT_NE(HashMaterialForGI(second), hash) << "a texture's scale";
    // The texture entry is put back to its default first, so the float going from 0.5 to 0.25 is
    // the only difference left from the first material.
    second->GetSavedProperties().m_TexEnvs.Set(mainTex, QuarnTexEnv());
    second->GetSavedProperties().m_Floats.Set(glossiness, 0.25f);
    EXPECT_NE(HashMaterialForGI(second), hash) << "a float";
}

// Rebuilds the expected hash of each mode step by step with Chain, so both the inputs and their
// order are fixed. The colours go in first, then the mode, then the salt.
TEST_F(GIInputHashesTest, TheEnvironmentHashOfEachAmbientModeEndsWithTheModeAndTheSalt)
{
    RenderSettings* settings = NewRegisteredObject<RenderSettings>();
    const uint32_t salt = 201512230u;
    const ColorRGBAf sky(0.5f, 0.25f, 1.0f, 0.75f), equator(0.1f, 0.2f, 0.3f, 1.0f), ground(0.0f, 0.0f, 0.0f, 1.0f);
    settings->m_AmbientSkyColor = sky;
    settings->m_AmbientEquatorColor = equator;
    settings->m_AmbientGroundColor = ground;
    // Only red, green and blue are converted; alpha is passed on as it is, so the sky's 0.75
    // enters the hash unchanged.
    auto linear = [](const ColorRGBAf& c) {
        return std::array<float, 4>{GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a};
    };
    const auto linearSky = linear(sky), linearEquator = linear(equator), linearGround = linear(ground);

    struct Case
    {
        int32_t mode;
        ColorRGBAf skyColor;
        Hash128 expected;
    };
    // The mode is hashed as a four-byte float. The integer 3 has other bytes than 3.0f and would
    // give another hash.
    const float trilight = 1.0f, flat = 3.0f, skybox = 0.0f;
    // Trilight takes sky, equator and ground, 16 bytes each for four floats. Flat takes the sky
    // alone, although equator and ground keep their values in the settings throughout.
    const Case cases[] = {
        {kAmbientModeTrilight, sky,
         Chain({{linearSky.data(), 16}, {linearEquator.data(), 16}, {linearGround.data(), 16}, {&trilight, 4}, {&salt, 4}})},
        {kAmbientModeFlat, sky, Chain({{linearSky.data(), 16}, {&flat, 4}, {&salt, 4}})},
        // A black sky leaves the seeds at zero; so does a skybox mode without a material.
        {kAmbientModeFlat, ColorRGBAf(0, 0, 0, 1), Chain({{&flat, 4}, {&salt, 4}})},
        {kAmbientModeSkybox, ColorRGBAf(0, 0, 0, 1), Chain({{&skybox, 4}, {&salt, 4}})},
    };
    for (const Case& c : cases)
    {
        settings->m_AmbientMode = c.mode;
        settings->m_AmbientSkyColor = c.skyColor;
        EXPECT_EQ(HashEnvironmentLighting(*settings), c.expected) << c.mode;
    }
}

// Both functions take the squared distance, and the windowed one also the inverse of the squared
// range. At 4 with 0.25 the product is 1 and the window closes to zero. At 1 the product is 0.25,
// its square 0.0625, and the result 0.9375 squared, about 0.879.
TEST(GIFalloffSamples, TheWindowedAndPlainInverseSquareFalloffs)
{
    EXPECT_EQ(InverseSquareWindowedFalloff(4.0f, 0.25f), 0.0f) << "at the window's edge";
    EXPECT_FLOAT_EQ(InverseSquareWindowedFalloff(1.0f, 0.25f), (1.0f - 0.0625f) * (1.0f - 0.0625f));
    // A squared distance of zero gives a finite 10000 rather than a division by zero.
    EXPECT_EQ(InverseSquareFalloff(0.0f), 10000.0f);
    EXPECT_FLOAT_EQ(InverseSquareFalloff(4.0f), 0.25f);
}
}
