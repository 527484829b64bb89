#include "Runtime/Camera/SkyboxProcessor.h"
#include <algorithm>
#include <vector>
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/ColorConversion.h"

namespace SkyboxProcessing
{
constexpr int32_t kFaceCount = 6;

uint8_t ToByte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

void FillFlat(const ColorRGBAf& sky, int32_t size, float* output)
{
    const float texel[4] = {GammaToLinearSpace(sky.r), GammaToLinearSpace(sky.g), GammaToLinearSpace(sky.b), sky.a};
    const size_t count = size_t(kFaceCount) * size * size;
    for (size_t i = 0; i < count; ++i)
        std::copy(texel, texel + 4, output + i * 4);
}

void FillTrilight(const RenderSettings& settings, int32_t size, float* output)
{
    const ColorRGBAf faces[kFaceCount] = {settings.m_AmbientEquatorColor, settings.m_AmbientEquatorColor, settings.m_AmbientSkyColor,
                                          settings.m_AmbientGroundColor, settings.m_AmbientEquatorColor, settings.m_AmbientEquatorColor};
    std::vector<uint8_t> image(size_t(size) * size * 4);
    for (int32_t face = 0; face < kFaceCount; ++face)
    {
        const uint8_t argb[4] = {ToByte(faces[face].a), ToByte(faces[face].r), ToByte(faces[face].g), ToByte(faces[face].b)};
        for (size_t i = 0; i < image.size(); i += 4)
            std::copy(argb, argb + 4, image.begin() + i);
        ConvertSkyboxFace(image.data(), kTexFormatARGB32, size, 1.0f, true, output + size_t(face) * size * size * 4);
    }
}
}

void ConvertSkyboxFace(const void* pixels, int32_t textureFormat, int32_t size, float multiplier, bool gammaSpace, float* face)
{
    if (textureFormat != kTexFormatARGB32 && textureFormat != kTexFormatARGBFloat)
        return;
    const size_t count = size_t(size) * size;
    for (size_t i = 0; i < count; ++i)
    {
        float rgb[3];
        if (textureFormat == kTexFormatARGB32)
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<const uint8_t*>(pixels)[i * 4 + 1 + c] / 255.0f;
        else
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<const float*>(pixels)[i * 4 + 1 + c];
        for (int c = 0; c < 3; ++c)
            face[i * 4 + c] = GammaToLinearSpace(multiplier * (gammaSpace ? rgb[c] : LinearToGammaSpace(rgb[c])));
        face[i * 4 + 3] = 1.0f;
    }
}

bool ProcessSkybox(const RenderSettings& settings, int32_t size, float* output)
{
    using namespace SkyboxProcessing;
    if (!output || size < 0)
        return false;
    if (settings.m_AmbientMode == kAmbientModeTrilight)
    {
        FillTrilight(settings, size, output);
        return true;
    }
    // Rendering the skybox material into the faces is not available yet:
    // the cube stays unwritten and the caller keeps its previous environment.
    if (settings.m_AmbientMode == kAmbientModeSkybox && settings.GetSkyboxMaterial())
        return false;
    FillFlat(settings.m_AmbientSkyColor, size, output);
    return true;
}

bool ProcessSkybox(int32_t size, float* output)
{
    const RenderSettings* settings = GetRenderSettings();
    return settings && ProcessSkybox(*settings, size, output);
}
