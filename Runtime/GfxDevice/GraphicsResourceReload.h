#pragma once
// Brings the device's resources back after the rendering context was lost:
// kReloadTextures unloads every texture from the device and uploads it
// again, kReloadShaders only says that shaders cannot be reloaded here,
// kRecreateRenderTextures makes the back buffer the active target and
// creates every render texture again, then tells the device-content-lost
// listeners. The bits are handled in that order.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

constexpr uint32_t kReloadRenderTextures = 0x1;
constexpr uint32_t kReloadShaders = 0x2;
constexpr uint32_t kReloadTextures = 0x4;

void ReloadGraphicsResources(uint32_t flags);

// Until render textures take it over, their re-creation is recorded here.
enum class GraphicsResourceReloadCall : uint8_t
{
    kRecreateAllRenderTextures,
};
const dynamic_array<GraphicsResourceReloadCall>& GetRecordedGraphicsResourceReloadCalls();
void ClearRecordedGraphicsResourceReloadCalls();
