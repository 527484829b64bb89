/*
 * Hands player device creation to a replaceable function pointer, which tests set through the
 * setter; while it is null, calls go to the real factory.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"

namespace
{
GLESGfxDeviceFactory gGLESFactoryForTests = nullptr;
} // namespace

GfxDevice* CreatePlayerGfxDeviceGLES(int32_t deviceType)
{
    if (gGLESFactoryForTests)
        return gGLESFactoryForTests(deviceType);
    return CreateGfxDeviceGLES(deviceType);
}

void SetGLESGfxDeviceFactoryForTests(GLESGfxDeviceFactory factory)
{
    gGLESFactoryForTests = factory;
}

GLESGfxDeviceFactory GetGLESGfxDeviceFactoryForTests()
{
    return gGLESFactoryForTests;
}
