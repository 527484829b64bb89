#pragma once
// The format questions scripts ask about the current device: rules over the
// capability record and the format descriptions, with stricter conditions
// for the sampling and rendering usages than the plain usage mask.
#include <cstdint>

struct GraphicsCaps;

// The script-facing test against a given record: format 0 never; usages
// 15 and above the plain mask; sampling usages (0-2) also need Sample and a
// texture format; rendering usages (4, 5, 9-14) also need Render and, for
// formats no render-texture format names, render targets of any format.
bool IsFormatUsableOnDevice(const GraphicsCaps& caps, uint32_t format, int32_t usage);

namespace SystemInfo
{
// The texture format's linear GraphicsFormat for Sample: float formats and
// compressed formats must have it themselves, others may use a compatible one.
bool SupportsTextureFormatNative(int32_t textureFormat);
bool IsFormatSupported(uint32_t format, int32_t usage);
uint32_t GetCompatibleFormat(uint32_t format, int32_t usage);
uint32_t GetGraphicsFormat(int32_t defaultFormat);
} // namespace SystemInfo
