#pragma once
// Render-texture formats (the coarse RenderTextureFormat with a read/write
// mode) to the precise graphics formats devices work with, and the
// depth-stencil format of a depth-buffer class. Numbers are the
// enumerations' values; 0 is None. The format table itself is
// GetGraphicsFormatFromRenderTextureFormat (Runtime/Graphics/GraphicsFormat).
#include <cstdint>

// Read/write modes: 0 follows the project's colour space, 1 linear, 2 sRGB.
constexpr int32_t kRenderTextureReadWriteDefault = 0;
constexpr int32_t kRenderTextureReadWriteLinear = 1;
constexpr int32_t kRenderTextureReadWriteSRGB = 2;
// The usage a depth-stencil candidate must support.
constexpr int32_t kGraphicsFormatUsageRender = 4;

// sRGB for mode 2, and for mode 0 in a linear project.
int32_t GetGraphicsFormatForRenderTexture(int32_t format, int32_t readWrite);
// Class 0 none; class 2 the first of 92, 94 the caps support for rendering;
// any other 90, 92, 94.
int32_t GetDepthStencilFormatForDepthClass(int32_t depthClass);
