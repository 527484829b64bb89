/*
 * Draws a GI texture or a bounding box with immediate-mode primitives, using two materials that
 * are looked up again on each draw. The texture view computes its layout, fills the border
 * rectangle, then draws the texture over its inside, each as one unit quad stretched by the
 * viewport. The box view turns the bounds into 24 line end points and draws them under the
 * caller's view and projection. Both take the colour material, so each sets its colour before
 * drawing. Device matrices and the viewport are saved before they are changed and put back
 * afterwards.
 */
#include "Runtime/GI/GIDebugDraw.h"
#include <algorithm>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/Material.h"

namespace GIDebugDrawing
{
constexpr uint32_t kDebugMaterialHideFlags = 61;
constexpr int32_t kLightmapFormatRGBM = 9;
const Vector4f kBoundsColor(0.2f, 0.43529f, 0.95686f, 0.37255f);
const Vector4f kScaledBorderColor(1, 1, 1, 1);
const Vector4f kOwnSizeBorderColor(0.94902f, 0.72157f, 0.26667f, 1);

// Made on first use from the built-in shader and kept by instance id, so a
// material destroyed with its objects is made again; null while the shader
// is missing.
Material* DebugMaterial(int32_t& instanceID, const char* shaderName)
{
    if (Material* kept = PPtr<Material>::FromInstanceID(instanceID).Resolve())
        return kept;
    // Clearing the id first means a missing shader leaves 0 behind, and the next call tries to
    // create the material again.
    instanceID = 0;
    Shader* shader = FindBuiltinShaderByName(shaderName);
    Material* material = shader ? Material::CreateMaterial(shader, kDebugMaterialHideFlags) : nullptr;
    instanceID = material ? material->GetInstanceID() : 0;
    return material;
}

Material* TextureMaterial()
{
    // Each accessor has its own static id, so the two materials are kept and recreated
    // independently.
    static int32_t material = 0;
    return DebugMaterial(material, "Hidden/GIDebug/TextureUV");
}

Material* ColorMaterial()
{
    static int32_t material = 0;
    return DebugMaterial(material, "Unlit/Color");
}

bool UsesStaticUVs(GITextureType type) { return type == kGITextureBaked || type == kGITextureBakedDirectional || type >= 8; }

// The unit square, drawn with pass 0 of the material; false when the pass cannot be set up.
bool DrawUnitQuad(Material& material)
{
    // The pass has to be set before the primitive begins, because the channel mask it returns
    // tells ImmediateBegin what to expect. A negative value means the pass could not be set.
    const int32_t channels = material.SetPassInShader(0, 0);
    if (channels < 0)
        return false;
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads, uint32_t(channels));
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const float* corner : corners)
    {
        // The texture coordinate goes before its vertex, since a vertex takes the coordinate
        // current when it is issued. Position and coordinate are equal, so the quad shows the
        // texture's full 0 to 1 range.
        device.ImmediateTexCoordAll(corner[0], corner[1], 0);
        device.ImmediateVertex(corner[0], corner[1], 0);
    }
    device.ImmediateEnd();
    return true;
}
}

using namespace GIDebugDrawing;

GIDebugTextureLayout ComputeGIDebugTextureLayout(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight,
                                                 float scale)
{
    int32_t width = textureWidth, height = textureHeight;
    // A texture side of zero or less also turns fitting off, which keeps the aspect divisions
    // below away from zero.
    const bool fitted = scale > 0 && textureWidth > 0 && textureHeight > 0;
    if (fitted)
    {
        const float aspect = float(textureHeight) / float(textureWidth);
        const int32_t availableWidth = int32_t((float(screenWidth) - 10 + 0.5f) * scale);
        const int32_t availableHeight = int32_t((float(screenHeight) - 10 + 0.5f) * scale);
        // Width is tried first and height limits it; the width is then worked back from the final
        // height. A 512 x 256 texture on a 1034 x 778 screen at scale 0.5 has 512 x 384 available:
        // its aspect of 0.5 gives height 256 and width 512. A square texture there is held to
        // height 384, so its width becomes 384 as well.
        height = std::min(availableHeight, int32_t(aspect * float(availableWidth)));
        width = int32_t(float(height) / aspect);
    }
    // The border starts one pixel before the texture and is two pixels larger each way, leaving
    // one pixel visible on every side.
    return {RectInt(4, 4, width + 2, height + 2), RectInt(5, 5, width, height), fitted};
}

void GetGIDebugBoundsEdges(const AABB& bounds, Vector3f points[24])
{
    const Vector3f c = bounds.m_Center;
    const Vector3f e = bounds.m_Extent * 1.01f;
    // Bits 0, 1 and 2 of the index choose the positive side in x, y and z: corner 5 is (+x, -y,
    // +z).
    auto corner = [&](int i) { return Vector3f(c.x + (i & 1 ? e.x : -e.x), c.y + (i & 2 ? e.y : -e.y), c.z + (i & 4 ? e.z : -e.z)); };
    int n = 0;
    // Corners that differ in one axis bit share an edge.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
            {
                // Taking only bits that are clear in i lists each edge once, from its lower
                // corner. Corner 0 starts edges to 1, 2 and 4, corner 7 starts none, and the 12
                // pairs fill the 24 points exactly.
                points[n++] = corner(i);
                points[n++] = corner(i | bit);
            }
}

Vector4f GetGIDebugTextureDecodeValues(const Texture& texture, GITextureType type)
{
    // An irradiance texture in another format falls through to the default at the end, as does a
    // baked one when there are no lightmap settings.
    if (type == kGITextureIrradiance && texture.GetLightmapFormat() == kLightmapFormatRGBM)
        return Vector4f(5, 1, 0, 0);
    if (type == kGITextureBaked)
        if (const LightmapSettings* settings = GetLightmapSettings())
        {
            float decode[4];
            settings->GetLightmapDecodeValues(decode);
            return Vector4f(decode[0], decode[1], decode[2], decode[3]);
        }
    return Vector4f(-1, 1, 0, 0);
}

void SetLightmapSTBuiltins(const Vector4f& scaleOffset)
{
    GfxBuiltinParams& params = GetGfxDevice().GetBuiltinParamsForWrite();
    for (const char* name : {"quarn_LightmapST", "quarn_DynamicLightmapST"})
    {
        int32_t index = -1;
        // A name without a built-in index is skipped, so the other one is still written.
        if (GetBuiltinVectorIndex(name, index))
            params.vectors[index] = scaleOffset;
    }
    // The vectors are written directly into the device's block, so the change has to be flagged by
    // hand.
    params.dirty = true;
}

void DrawGIDebugTexture(Texture* texture, GITextureType type, float scale, int32_t screenWidth, int32_t screenHeight)
{
    if (!texture)
        return;
    // Both materials are fetched before any device state changes, so this early return has nothing
    // to restore.
    Material* border = ColorMaterial();
    Material* textured = TextureMaterial();
    if (!border || !textured)
        return;
    GfxDevice& device = GetGfxDevice();
    const RectInt savedViewport = device.GetViewport();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    const GIDebugTextureLayout layout = ComputeGIDebugTextureLayout(texture->GetDataWidth(), texture->GetDataHeight(), screenWidth,
                                                                    screenHeight, scale);
    Matrix4x4f projection, identity;
    // The projection maps 0 to 1 in x and y onto the whole viewport. With identity view and world
    // matrices, the viewport alone decides where the unit quad lands and how large it is.
    projection.SetOrtho(0, 1, 0, 1, -1, 1);
    identity.SetIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    border->SetColor(PropertyIDFromName("_Color"), layout.scaledToScreen ? kScaledBorderColor : kOwnSizeBorderColor);
    device.SetViewport(layout.border);
    // The border is a filled quad, not a frame, so it must be drawn before the texture that covers
    // its middle.
    DrawUnitQuad(*border);

    const bool convert = (type == kGITextureEmissive || type == kGITextureIrradiance) && GetActiveColorSpace() == 0;
    textured->SetTexture(PropertyIDFromName("_MainTex"), texture);
    // Scale 1 and offset 0 leave the quad's coordinates unchanged, so the whole texture is shown
    // and not one object's part of a lightmap.
    SetLightmapSTBuiltins(Vector4f(1, 1, 0, 0));
    textured->SetVector(PropertyIDFromName("_Decode_HDR"), GetGIDebugTextureDecodeValues(*texture, type));
    textured->SetFloat(PropertyIDFromName("_ConvertToLinearSpace"), convert ? 1.0f : 0.0f);
    textured->SetFloat(PropertyIDFromName("_StaticUV1"), UsesStaticUVs(type) ? 1.0f : 0.0f);
    textured->SetFloat(PropertyIDFromName("_Exposure"), 0.0f);
    device.SetViewport(layout.texture);
    DrawUnitQuad(*textured);

    device.SetViewport(savedViewport);
    // Setting the view resets the world matrix: the world goes back last.
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetWorldMatrix(savedWorld);
}

void DrawGIDebugBounds(const AABB& bounds)
{
    Material* material = ColorMaterial();
    if (!material)
        return;
    material->SetColor(PropertyIDFromName("_Color"), kBoundsColor);
    const int32_t channels = material->SetPassInShader(0, 0);
    // This return comes before the world matrix is touched, so no restore is needed.
    if (channels < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The end points come straight from the bounds and must not be moved again by whatever object
    // matrix was current.
    device.SetWorldMatrix(identity);
    Vector3f points[24];
    GetGIDebugBoundsEdges(bounds, points);
    device.ImmediateBegin(kPrimitiveLines, uint32_t(channels));
    // The line primitive takes points in pairs, so the order GetGIDebugBoundsEdges wrote them in
    // has to be kept.
    for (const Vector3f& point : points)
        device.ImmediateVertex(point.x, point.y, point.z);
    device.ImmediateEnd();
    device.SetWorldMatrix(savedWorld);
}
