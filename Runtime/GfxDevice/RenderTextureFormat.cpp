#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/Misc/ActiveColorSpace.h"

namespace
{
struct FormatPair
{
    int32_t linear;
    int32_t sRGB;
};

// By RenderTextureFormat; rows 7 and 9 come from the caps.
constexpr FormatPair kRenderTextureFormatToGraphicsFormat[kRenderTextureFormatCount] = {
    {8, 4}, {142, 0}, {48, 0}, {143, 0}, {69, 0}, {67, 0}, {71, 0}, {0, 0}, {75, 0}, {0, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},
    {59, 57}, {144, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83}, {21, 0},
};

constexpr int32_t kDepthClass1Candidates[] = {90, 92, 94};
constexpr int32_t kDepthClass2Candidates[] = {92, 94};

template <int32_t kCount>
int32_t FirstSupported(const int32_t (&candidates)[kCount])
{
    for (const int32_t format : candidates)
    {
        if (IsGraphicsFormatSupported(format, kGraphicsFormatUsageRender))
            return format;
    }
    return 0;
}
} // namespace

GraphicsFormatCaps& GetGraphicsFormatCaps()
{
    static GraphicsFormatCaps sCaps;
    return sCaps;
}

bool IsGraphicsFormatSupported(int32_t format, uint32_t usage)
{
    const GraphicsFormatCaps& caps = GetGraphicsFormatCaps();
    return caps.isFormatSupported ? caps.isFormatSupported(format, usage) : true;
}

int32_t GetGraphicsFormatFromRenderTextureFormat(int32_t format, bool sRGB)
{
    if (format == kRenderTextureFormatDefault)
        return GetGraphicsFormatCaps().defaultFormatLDR;
    if (format == kRenderTextureFormatDefaultHDR)
        return GetGraphicsFormatCaps().defaultFormatHDR;
    if (format < 0 || format >= kRenderTextureFormatCount)
        return 0;
    const FormatPair& pair = kRenderTextureFormatToGraphicsFormat[format];
    return sRGB && pair.sRGB != 0 ? pair.sRGB : pair.linear;
}

int32_t GetGraphicsFormatForRenderTexture(int32_t format, int32_t readWrite)
{
    const bool sRGB = readWrite == kRenderTextureReadWriteSRGB ||
                      (readWrite == kRenderTextureReadWriteDefault && GetActiveColorSpace() == 1);
    return GetGraphicsFormatFromRenderTextureFormat(format, sRGB);
}

int32_t GetDepthStencilFormatForDepthClass(int32_t depthClass)
{
    if (depthClass == 0)
        return 0;
    return depthClass == 2 ? FirstSupported(kDepthClass2Candidates) : FirstSupported(kDepthClass1Candidates);
}
