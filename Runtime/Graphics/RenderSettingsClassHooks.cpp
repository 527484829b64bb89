#include "Runtime/Graphics/RenderSettingsClassHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"

void RenderSettingsClassHooks::Initialize()
{
    // Graphics can start without a device (tools, tests): nothing to upload to.
    if (IsGfxDeviceCreated())
        GeneratedTextures::Init();
}

void RenderSettingsClassHooks::Cleanup()
{
    GeneratedTextures::Reset();
}
