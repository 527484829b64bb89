/*
 * Checks the time vectors that shaders read, first in the shared values and then in the device's
 * built-in parameters. SetBuiltinTimeValues derives all of them from one time in seconds, as
 * multiples and fractions of it. Neither test supplies a time manager, so the delta stays at its
 * lower bound. The second test needs a null device in place before the time is set, and
 * initializes the parameter names before it looks vectors up by name.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/ShaderTimeValues.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
void ExpectShaderVector(const Vector4f& got, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(got.x, x);
    EXPECT_FLOAT_EQ(got.y, y);
    EXPECT_FLOAT_EQ(got.z, z);
    EXPECT_FLOAT_EQ(got.w, w);
}

TEST(ShaderTimeValues, TheTimeFillsEveryVectorAndTheDeltaIsHeldInItsRange)
{
    // Without a time manager: no delta (held at 0.005), and a negative time reads 0.
    ASSERT_FALSE(HasManagerAtIndex(kManagerTimeManager));
    SetBuiltinTimeValues(40.0f);
    const ShaderTimeValues& values = GetShaderTimeValues();
    // The components are t/20, t, 2t and 3t, so 40 gives 2, 40, 80 and 120. The sines and cosines
    // below take t/8, t/4, t/2 and t, which puts the full time in w.
    ExpectShaderVector(values.time, 2.0f, 40.0f, 80.0f, 120.0f);
    ExpectShaderVector(values.lastTime, 2.0f, 40.0f, 80.0f, 120.0f);
    ExpectShaderVector(values.sinTime, std::sin(5.0f), std::sin(10.0f), std::sin(20.0f), std::sin(40.0f));
    ExpectShaderVector(values.cosTime, std::cos(5.0f), std::cos(10.0f), std::cos(20.0f), std::cos(40.0f));
    const float pi = 3.14159265358979f;
    // These are t, 2t, 3t and 4t, each reduced modulo pi.
    ExpectShaderVector(values.piModTime, std::fmod(40.0f, pi), std::fmod(80.0f, pi), std::fmod(120.0f, pi), std::fmod(160.0f, pi));
    // Each delta is followed by its reciprocal, and 1 / 0.005 is 200. The lower bound keeps that
    // reciprocal finite when there is no delta.
    ExpectShaderVector(values.deltaTime, 0.005f, 200.0f, 0.005f, 200.0f);
    // values is a reference taken before this call, so the check below also relies on the shared
    // object being updated in place.
    SetBuiltinTimeValues(-1.0f);
    ExpectShaderVector(values.time, 0.0f, 0.0f, 0.0f, 0.0f);
}
TEST(ShaderTimeValues, TheDevicesBuiltinTimeVectorsTakeTheValuesAndAreMarkedChanged)
{
    ScopedNullGfxDevice scope;
    GfxBuiltinParams& builtins = scope.Device().GetBuiltinParamsForWrite();
    // The flag is cleared first so that only the call below can have set it.
    builtins.dirty = false;
    SetBuiltinTimeValues(8.0f);
    EXPECT_TRUE(builtins.dirty);
    BuiltinShaderParamNames::Initialize();
    const auto vector = [&builtins](const char* name) {
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinVectorIndex(name, index)) << name;
        // An unknown name has already failed the expectation above. The zero vector merely avoids
        // indexing with -1, so the remaining checks can still run.
        return index >= 0 ? builtins.vectors[index] : Vector4f();
    };
    // With t = 8, t/20 is 0.4. The single components below follow the same layout: w of the sine
    // holds sin(t), x of the cosine holds cos(t/8) = cos(1), and y of the pi vector holds 2t = 16
    // modulo pi.
    ExpectShaderVector(vector("_Time"), 0.4f, 8.0f, 16.0f, 24.0f);
    ExpectShaderVector(vector("_LastTime"), 0.4f, 8.0f, 16.0f, 24.0f);
    EXPECT_FLOAT_EQ(vector("_SinTime").w, std::sin(8.0f));
    EXPECT_FLOAT_EQ(vector("_CosTime").x, std::cos(1.0f));
    EXPECT_FLOAT_EQ(vector("_PiTime").y, std::fmod(16.0f, 3.14159265358979f));
    ExpectShaderVector(vector("quarn_DeltaTime"), 0.005f, 200.0f, 0.005f, 200.0f);
}
} // namespace
