// The animated properties of lights and cameras through their bindings.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/CameraAnimationBinding.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightAnimationBinding.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Runtime/Graphics/AnimationModuleRecorder.h"

namespace LightAnimationBindingTests
{
// Fixture whose bindings are looked up in a recorder rather than in a real animation module. A
// test finds a binding by class type, binds a property path of one object to a curve target, then
// reads or writes through that target.
class LightAnimationBindingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        // The recorder is installed before the base set-up and reset after the base tear-down, so
        // it is in place for the whole life of the base fixture.
        SetKinoraAnimation(&m_Module);
        CameraTest::SetUp();
    }
    void TearDown() override
    {
        CameraTest::TearDown();
        ResetKinoraAnimationForTests();
    }
    BoundCurveTarget BindLight(Light* light, const char* path)
    {
        int32_t kind = 0;
        IAnimationBinding* binding = m_Module.Find(Light::GetClassType(), kind);
        EXPECT_EQ(kind, 25);
        BoundCurveTarget curve;
        // A missing binding short-circuits to a non-fatal failure that names the path. The curve
        // then comes back unbound, and the test carries on with it.
        EXPECT_TRUE(binding && AnimationModuleRecorder::Bind(*binding, light, path, false, curve)) << path;
        return curve;
    }
    IAnimationBinding& LightBinding()
    {
        int32_t kind = 0;
        return *m_Module.Find(Light::GetClassType(), kind);
    }
    AnimationModuleRecorder m_Module;
};

TEST_F(LightAnimationBindingTest, TheFourteenPropertiesBindInOrder)
{
    const char* const paths[] = {"m_Color.r", "m_Color.g", "m_Color.b", "m_Color.a", "m_CookieSize", "m_DrawHalo", "m_Intensity",
                                 "m_Range", "m_Shadows.m_Strength", "m_Shadows.m_Bias", "m_Shadows.m_NormalBias", "m_Shadows.m_NearPlane",
                                 "m_SpotAngle", "m_ColorTemperature"};
    Light* light = NewRegisteredObject<Light>();
    // The position in the table is the expected target index, so reordering the paths breaks the
    // test. Index 5, m_DrawHalo, is the one bool; the other thirteen are floats.
    for (uint32_t i = 0; i < 14; ++i)
    {
        EXPECT_EQ(BindLight(light, paths[i]).GetTargetIndex(), i) << paths[i];
        EXPECT_EQ(AnimationModuleRecorder::ValueType(LightBinding(), light, paths[i]),
                  GetMessageParameterType(i == 5 ? kMessageParameterBool : kMessageParameterFloat))
            << paths[i];
    }
    GenericBinding generic;
    EXPECT_FALSE(LightBinding().GenerateBinding("m_Intensity", true, generic)) << "no object-reference curves";
    EXPECT_FALSE(LightBinding().GenerateBinding("m_Unknown", false, generic));
}

TEST_F(LightAnimationBindingTest, WritesGoThroughTheLightsSetters)
{
    Light* light = NewRegisteredObject<Light>();
    IAnimationBinding& binding = LightBinding();
    // Binding one channel must leave the others alone: only green becomes 0.25, while red, blue
    // and alpha keep their 1.
    binding.SetFloatValue(BindLight(light, "m_Color.g"), 0.25f);
    EXPECT_EQ(light->GetColor(), ColorRGBAf(1, 0.25f, 1, 1));
    binding.SetFloatValue(BindLight(light, "m_Intensity"), -3.0f);
    EXPECT_EQ(light->GetIntensity(), 0.0f) << "the setter's clamp";
    binding.SetFloatValue(BindLight(light, "m_SpotAngle"), 500.0f);
    EXPECT_EQ(light->GetSpotAngle(), 179.0f);
    binding.SetFloatValue(BindLight(light, "m_Shadows.m_Bias"), 50.0f);
    EXPECT_EQ(light->GetSharedData().shadows.bias, 50.0f) << "raw stores take the value as given";
    binding.SetFloatValue(BindLight(light, "m_ColorTemperature"), 2000.0f);
    EXPECT_EQ(binding.GetFloatValue(BindLight(light, "m_ColorTemperature")), 2000.0f);

    const struct
    {
        float written;
        bool on;
    } halo[] = {{0.0005f, false}, {-0.5f, true}, {0.0f, false}, {0.002f, true}};
    // The halo is a bool driven by a float curve. The sign does not count, and values close to
    // zero are off: 0.0005 gives off, 0.002 gives on, and -0.5 gives on. Reading back yields
    // exactly 1 or 0, not the number written.
    for (const auto& c : halo)
    {
        binding.SetFloatValue(BindLight(light, "m_DrawHalo"), c.written);
        EXPECT_EQ(light->GetDrawHalo(), c.on) << c.written;
        EXPECT_EQ(binding.GetFloatValue(BindLight(light, "m_DrawHalo")), c.on ? 1.0f : 0.0f);
    }
}

TEST_F(LightAnimationBindingTest, TheRangeOfARectangleLightReadsItsBoundingRange)
{
    Light* light = NewRegisteredObject<Light>();
    light->SetLightType(kLightRectangle);
    // A 6 by 8 rectangle has half sides 3 and 4, so its half diagonal is 5. The binding reads
    // range plus half diagonal, 2 + 5 = 7, while the stored range stays 2.
    light->GetSettingsForChange().areaSize = Vector2f(6, 8);
    light->SetRange(2.0f);
    EXPECT_FLOAT_EQ(LightBinding().GetFloatValue(BindLight(light, "m_Range")), 2.0f + 5.0f);
    EXPECT_EQ(light->GetSharedData().range, 2.0f);
}

TEST_F(LightAnimationBindingTest, CameraFieldOfViewFollowsTheLensInPhysicalMode)
{
    int32_t kind = 0;
    IAnimationBinding* binding = m_Module.Find(Camera::GetClassType(), kind);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(kind, 37);
    Camera* camera = MakeCamera();
    BoundCurveTarget fov, focal;
    ASSERT_TRUE(AnimationModuleRecorder::Bind(*binding, camera, "field of view", false, fov));
    ASSERT_TRUE(AnimationModuleRecorder::Bind(*binding, camera, "m_FocalLength", false, focal));
    binding->SetFloatValue(fov, 45.0f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 45.0f);
    EXPECT_FLOAT_EQ(binding->GetFloatValue(fov), 45.0f);

    // The mode is written straight into the camera's state, past the setters, and the fov target
    // bound earlier stays in use. The same binding must therefore look at the mode at each read
    // and write.
    const_cast<CameraState&>(camera->GetState()).m_ProjectionMatrixMode = 2;
    binding->SetFloatValue(focal, 24.0f);
    EXPECT_EQ(camera->GetFocalLength(), 24.0f);
    // The field of view follows from the lens: twice the arc tangent of half the sensor height
    // over the focal length, in degrees. A sensor height of 24 with focal length 24 would give 2 *
    // atan(0.5), about 53.13.
    const float derived = 2.0f * std::atan(camera->GetState().m_SensorSize.y * 0.5f / 24.0f) * 180.0f / 3.14159265f;
    EXPECT_NEAR(binding->GetFloatValue(fov), derived, 1e-3f);
    const float before = camera->GetFov();
    binding->SetFloatValue(fov, 10.0f);
    EXPECT_EQ(camera->GetFov(), before) << "physical mode ignores writes";

    // The count is taken first because the camera binding found above is already registered; the
    // repeated call must leave the list at that length.
    const size_t count = m_Module.registrations.size();
    RegisterCameraAnimationBinding();
    EXPECT_EQ(m_Module.registrations.size(), count) << "a second registration makes no second binding";
}

} // namespace LightAnimationBindingTests
