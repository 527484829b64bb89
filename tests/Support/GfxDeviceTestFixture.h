#pragma once
// The null graphics device for tests: installed as the current and the real
// device (with the null device's caps) for the scope, the previous devices
// and caps restored afterwards. Every graphics test draws on it.
//
//     TEST_F(GfxDeviceTest, Something)
//     {
//         device().SetLogging(true);
//         GetGfxDevice().SetViewport(RectInt(0, 0, 4, 4));
//         EXPECT_EQ(device().GetLoggedCalls()[0].line, "SetViewport 0 0 4 4");
//     }
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

class ScopedNullGfxDevice
{
public:
    ScopedNullGfxDevice();
    ~ScopedNullGfxDevice();
    ScopedNullGfxDevice(const ScopedNullGfxDevice&) = delete;
    ScopedNullGfxDevice& operator=(const ScopedNullGfxDevice&) = delete;

    GfxDeviceNull& Device() { return *m_Device; }

private:
    GfxDeviceNull* m_Device;
    GfxDevice* m_PreviousDevice;
    GfxDevice* m_PreviousRealDevice;
    GraphicsCaps m_PreviousCaps;
};

class GfxDeviceTest : public ::testing::Test
{
protected:
    GfxDeviceNull& device() { return m_Scope.Device(); }

private:
    ScopedNullGfxDevice m_Scope;
};

// Fails every test that ends with a graphics context violation counted (the
// one-thread rule of the null device) and not taken by the test itself. The
// check runs before the result is printed. Called once, from the test main.
void InstallGfxContextRuleCheck();
// The check itself: a failure when violations are left, which it takes.
void ExpectNoGfxContextViolationsLeft();

// The device the player's factory makes in tests: a null device that stays
// on the calling thread even where a render thread is asked for (the OpenGL
// ES device's own tests make it through CreateGfxDeviceGLES).
GfxDevice* MakeNullGfxDeviceForTests(int32_t deviceType);
