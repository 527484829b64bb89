#pragma once
// Render-texture formats (the coarse RenderTextureFormat with a read/write
// mode) to the precise graphics formats devices work with, and the
// depth-stencil format of a depth-buffer class. Numbers are the
// enumerations' values; 0 is None.
#include <cstdint>

constexpr int32_t kRenderTextureFormatDefault = 7;
constexpr int32_t kRenderTextureFormatDefaultHDR = 9;
constexpr int32_t kRenderTextureFormatCount = 29;
// Read/write modes: 0 follows the project's colour space, 1 linear, 2 sRGB.
constexpr int32_t kRenderTextureReadWriteDefault = 0;
constexpr int32_t kRenderTextureReadWriteLinear = 1;
constexpr int32_t kRenderTextureReadWriteSRGB = 2;
// The usage a depth-stencil candidate must support.
constexpr uint32_t kGraphicsFormatUsageRender = 4;

// What the device's caps answer about formats: its default colour formats and
// which formats it supports for a usage (all, when no query is set).
struct GraphicsFormatCaps
{
    int32_t defaultFormatLDR = 8;
    int32_t defaultFormatHDR = 48;
    bool (*isFormatSupported)(int32_t format, uint32_t usage) = nullptr;
};
GraphicsFormatCaps& GetGraphicsFormatCaps();
bool IsGraphicsFormatSupported(int32_t format, uint32_t usage);

// 7 and 9 the caps' defaults; otherwise the sRGB variant when asked for and
// there is one, else the linear format. Scripts can pass any value: one
// outside 0-28 gives 0.
int32_t GetGraphicsFormatFromRenderTextureFormat(int32_t format, bool sRGB);
// sRGB for mode 2, and for mode 0 in a linear project.
int32_t GetGraphicsFormatForRenderTexture(int32_t format, int32_t readWrite);
// Class 0 none; class 2 the first supported of 92, 94; any other 90, 92, 94.
int32_t GetDepthStencilFormatForDepthClass(int32_t depthClass);
