#pragma once
// The device types (renderers) a graphics device reports, as plug-ins and the
// platform layer number them.
#include <cstdint>

constexpr int32_t kGfxRendererOpenGLES20 = 8;
constexpr int32_t kGfxRendererOpenGLES3x = 11;
constexpr int32_t kGfxRendererMetal = 16;
// The null device: what plug-ins see until a device starts, and the device of
// a player without a rendering API.
constexpr int32_t kGfxRendererNull = 4;
