#pragma once
// Every render surface of a created render texture mapped back to its texture,
// so that a bound surface names its owner. Main thread only.
#include <cstdint>

class RenderTexture;
struct RenderSurfaceBase;

namespace RenderTextureMap
{
// Nothing for a null surface; replaces the texture of a known one.
void Set(const RenderSurfaceBase* surface, RenderTexture* texture);
void Remove(const RenderSurfaceBase* surface);
// Null for a surface no render texture owns.
RenderTexture* Find(const RenderSurfaceBase* surface);
uint32_t GetCount();
// Frees the table (the device that the surfaces belong to is going away).
void Clear();
} // namespace RenderTextureMap
