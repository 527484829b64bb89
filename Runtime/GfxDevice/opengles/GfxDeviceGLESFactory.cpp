#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESStandIn.h"

namespace
{
GLESGfxDeviceFactory gGLESFactoryForTests = nullptr;
} // namespace

GfxDevice* CreatePlayerGfxDeviceGLES(int32_t deviceType)
{
    if (gGLESFactoryForTests)
        return gGLESFactoryForTests(deviceType);
    return CreateGfxDeviceGLESStandIn();
}

void SetGLESGfxDeviceFactoryForTests(GLESGfxDeviceFactory factory)
{
    gGLESFactoryForTests = factory;
}
