/*
 * Fills a float cube map with the ambient surroundings, either from plain colours or by drawing
 * the sky material. ProcessSkybox picks the source by ambient mode. The trilight and rendered
 * paths go through ConvertSkyboxFace, while the flat path converts its single colour itself. The
 * rendered path borrows the graphics device: it saves the state, draws and reads back one face at
 * a time into the same temporary target, and calls SkyboxRenderScope::Restore before it returns.
 */
#include "Runtime/Camera/SkyboxProcessor.h"
#include <algorithm>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace SkyboxProcessing
{
constexpr int32_t kFaceCount = 6;
constexpr uint32_t kRGBAHalfGraphicsFormat = 48;
constexpr int32_t kRenderTextureFormatARGB32 = 0;
constexpr int32_t kRenderTextureFormatARGBHalf = 2;
constexpr uint32_t kDepthFormatForFaces = 2;
constexpr uint32_t kClearColorDepthStencil = 7;
// The six-sided sky's passes are front, back, left, right, up, down; the
// cube's faces are +X, -X, +Y, -Y, +Z, -Z.
constexpr int32_t kSixSidedPassOfFace[kFaceCount] = {2, 3, 4, 5, 0, 1};

// Clamps first, so the cast cannot overflow, then adds 0.5 to round to the nearest byte: 0.5 gives
// 127.5 + 0.5 = 128.
uint8_t ToByte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

void FillFlat(const ColorRGBAf& sky, int32_t size, float* output)
{
    const float texel[4] = {GammaToLinearSpace(sky.r), GammaToLinearSpace(sky.g), GammaToLinearSpace(sky.b), sky.a};
    // The cast comes first so that the whole product is worked out in size_t and not in int32_t.
    const size_t count = size_t(kFaceCount) * size * size;
    for (size_t i = 0; i < count; ++i)
        std::copy(texel, texel + 4, output + i * 4);
}

// Paints each face as an 8-bit image and converts it like a rendered one. Colours are therefore
// clamped to 0 .. 1 and rounded to steps of 1/255, and the output alpha is 1 whatever the setting
// holds.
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

// Passes on the sun's direction but sets its colour to zero, so a sky shader can place the sun
// without receiving its light colour.
void SetSkyboxSunBuiltins(GfxDevice& device, const Vector3f& direction)
{
    GfxBuiltinParams& params = device.GetBuiltinParamsForWrite();
    int32_t index = -1;
    if (GetBuiltinVectorIndex("_WorldSpaceLightPos0", index))
        params.vectors[index] = Vector4f(direction.x, direction.y, direction.z, 0.0f);
    if (GetBuiltinVectorIndex("_LightColor0", index))
        params.vectors[index] = Vector4f(0, 0, 0, 0);
    params.dirty = true;
}

void FlipRows(Image& image)
{
    const size_t rowBytes = size_t(image.GetRowBytes());
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows from both ends towards the middle; with an odd height the middle row stays where
    // it is.
    for (int32_t top = 0, bottom = image.GetHeight() - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = image.GetPixels() + size_t(top) * rowBytes;
        uint8_t* b = image.GetPixels() + size_t(bottom) * rowBytes;
        std::copy(a, a + rowBytes, row.begin());
        std::copy(b, b + rowBytes, a);
        std::copy(row.begin(), row.end(), b);
    }
}

// What a render changes, put back by Restore whatever the way out.
struct SkyboxRenderScope
{
    GfxDevice& device;
    GfxDeviceStateSnapshot snapshot;
    RenderTexture* previousTarget = nullptr;
    RectInt previousViewport;
    RenderTexture* texture = nullptr;
    bool beganFrame = false;

    explicit SkyboxRenderScope(GfxDevice& gfx) : device(gfx) {}
    void Restore()
    {
        device.SetUserBackfaceMode(snapshot.flags.userBackfaceMode);
        device.RestoreDeviceState(snapshot);
        // The viewport follows the target, so whatever SetActive does to it does not last. The
        // texture is released after it has stopped being the active target, and the frame ends
        // last.
        RenderTexture::SetActive(previousTarget, 0, -1, 0, 0);
        device.SetViewport(previousViewport);
        RenderBufferManager::Get()->ReleaseTempBuffer(texture);
        if (beganFrame)
            device.EndFrame();
    }
};

// The sky material drawn into each face of a temporary target and read back.
bool RenderSkyboxFaces(const RenderSettings& settings, Material& material, int32_t size, float* output)
{
    // A size of 0 fails here, while the flat and trilight paths accept it and write nothing.
    if (!IsGfxDeviceCreated() || !RenderBufferManager::Get() || size <= 0)
        return false;
    GfxDevice& device = GetGfxDevice();
    SkyboxRenderScope scope(device);
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        scope.beganFrame = true;
    }
    // Half floats let sky values above 1 survive the drawing; the 8-bit fallback cuts them off at
    // 1.
    const bool halfFloat = GetGraphicsCaps().IsFormatSupported(kRGBAHalfGraphicsFormat, 4);
    const int32_t colorFormat =
        GetGraphicsFormatForRenderTexture(halfFloat ? kRenderTextureFormatARGBHalf : kRenderTextureFormatARGB32, kRenderTextureReadWriteDefault);
    scope.texture = RenderBufferManager::Get()->GetTempBuffer(size, size, 1, kDepthFormatForFaces, colorFormat, 0, 1, 0);
    if (!scope.texture)
    {
        // Nothing has been saved yet, so Restore would put back an empty snapshot. Only the frame
        // begun above has to be closed.
        if (scope.beganFrame)
            device.EndFrame();
        return false;
    }
    device.SaveDeviceState(scope.snapshot);
    scope.previousTarget = RenderTexture::GetActiveTargetOwner(0);
    scope.previousViewport = device.GetViewport();
    // These are the two formats that ConvertSkyboxFace accepts; another one would leave the output
    // unwritten.
    const int32_t imageFormat = halfFloat ? kTexFormatARGBFloat : kTexFormatARGB32;
    Image image(size, size, imageFormat);
    RenderTexture::SetActive(scope.texture, 0, -1, 0, 0);
    device.SetUserBackfaceMode(true);
    Matrix4x4f projection;
    // A square 90 degree view covers exactly one cube face, so six of them meet without gaps. With
    // the identity world matrix the sky mesh keeps its unit size: in view its depth runs from
    // about 0.58 to 1, between the planes at 0.1 and 10.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(Matrix4x4f::identity);

    Vector3f direction(0, 0, -1);
    if (const Light* sun = settings.GetSun())
    {
        const GameObject* owner = sun->GetGameObjectPtr();
        Transform* transform = owner ? owner->GetTransformPtr() : nullptr;
        // Checked before the matrix is asked for, as that needs the hierarchy. By now the state is
        // saved, so this exit goes through Restore.
        if (!transform || !transform->GetHierarchyUnchecked())
        {
            SubmitLogEntry(MakeLogEntry("Transform hierarchy isn't initialized yet, ProcessSkybox will not render the skybox.", kLogModeLog,
                                        "Runtime/Camera/SkyboxProcessor.cpp", __LINE__));
            scope.Restore();
            return false;
        }
        direction = transform->GetLocalToWorldMatrix().MultiplyVector3(Vector3f(0, 0, -1));
    }
    SetSkyboxSunBuiltins(device, direction);

    // Tells ConvertSkyboxFace whether the values read back count as gamma or linear.
    const bool gammaSpace = scope.texture->GetRenderTextureDesc().HasFlag(kRenderTextureSRGB) || GetActiveColorSpace() == 0;
    ShaderPassContext* global = GetShaderPassContext();
    ShaderPassContext local;
    // The shared context is used when there is one; otherwise the local one lives for the length
    // of this call.
    ShaderPassContext& context = global ? *global : local;
    const bool sixSided = material.GetPassCount() == kFaceCount;
    const ColorRGBAf black(0, 0, 0, 0);
    for (int32_t face = 0; face < kFaceCount; ++face)
    {
        // Just the rotation is filled in, so the eye stays at the origin, the centre of the sky
        // mesh.
        Matrix4x4f view = Matrix4x4f::identity;
        const float* basis = GetCubemapFaceBasisRows(face);
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t column = 0; column < 3; ++column)
                view.Get(row, column) = basis[row * 3 + column];
        device.SetViewMatrix(view);
        // The faces share one target, so without this the previous face's colour and depth would
        // still be there.
        device.Clear(kClearColorDepthStencil, &black, 1.0f, 0);
        if (sixSided)
            DrawSkyboxFace(material, kSixSidedPassOfFace[face], context);
        else
            DrawSkyboxSphere(material, context);
        // Has to happen before the next face is drawn over this one. On failure the faces already
        // converted stay in the output.
        if (!device.ReadPixels(image, 0, 0, size, size, 0, 0))
        {
            scope.Restore();
            return false;
        }
        // Gives the rows the same order on devices that put the texture origin at the top and
        // those that do not.
        if (GetGraphicsCaps().textureOriginIsTop)
            FlipRows(image);
        ConvertSkyboxFace(image.GetPixels(), imageFormat, size, settings.m_AmbientIntensity, gammaSpace,
                          output + size_t(face) * size * size * 4);
    }
    scope.Restore();
    return true;
}
}

void ConvertSkyboxFace(const void* pixels, int32_t textureFormat, int32_t size, float multiplier, bool gammaSpace, float* face)
{
    if (textureFormat != kTexFormatARGB32 && textureFormat != kTexFormatARGBFloat)
        return;
    // Texels are taken as tightly packed, four channels each with no padding between rows.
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
    // Without a material this mode falls through to the flat fill, as do the remaining modes. A
    // render that fails returns false and is not replaced by the flat colour.
    if (settings.m_AmbientMode == kAmbientModeSkybox)
        if (Material* material = settings.GetSkyboxMaterial())
            return RenderSkyboxFaces(settings, *material, size, output);
    FillFlat(settings.m_AmbientSkyColor, size, output);
    return true;
}

bool ProcessSkybox(int32_t size, float* output)
{
    const RenderSettings* settings = GetRenderSettings();
    // The null test comes first, so the settings are dereferenced only when they exist.
    return settings && ProcessSkybox(*settings, size, output);
}
