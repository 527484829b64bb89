/*
 * Draws one textured rectangle of the GUI: the caller's values are gathered in a GUITextureDraw,
 * its corners are snapped to whole pixels, a quad or nine slices go into the device's dynamic
 * buffer, and the material's passes draw that one chunk. The GUI matrix, its inverse and the
 * screen size are shared state that the snapping reads, so they must be set before a draw that
 * relies on them. Geometry and the rounded-rectangle shader values go through the same snapping,
 * which keeps them in agreement. The built-in materials are looked up by instance id and made
 * again on a draw that finds them gone.
 */
#include "Runtime/Graphics/DrawGUITexture.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/RenderLayers/GUITextureVertices.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kDrawGUITextureSourceFile[] = "Runtime/Camera/RenderLayers/DrawGUITexture";
constexpr uint32_t kGUITextureMaterialHideFlags = 61;
constexpr int32_t kLinearColorSpace = 1;

struct GUITextureNames
{
    ShaderPropertyID mainTex = PropertyIDFromName("_MainTex");
    ShaderPropertyID rect = PropertyIDFromName("_Rect");
    ShaderPropertyID borderWidths = PropertyIDFromName("_BorderWidths");
    ShaderPropertyID cornerRadiuses = PropertyIDFromName("_CornerRadiuses");
    ShaderPropertyID manualTex2SRGB = PropertyIDFromName("_ManualTex2SRGB");
};

const GUITextureNames& Names()
{
    // A function-local static looks the names up on the first call, not during static
    // initialization.
    static const GUITextureNames names;
    return names;
}

// The two matrices are a pair: snapping goes out through the first and back through the second, so
// the second must be the true inverse of the first.
Matrix4x4f gGUIMatrix = Matrix4x4f::identity;
Matrix4x4f gGUIMatrixInverse = Matrix4x4f::identity;
// A zero size, as here before the first SetGUIScreenSize, turns pixel snapping off.
Vector2f gGUIScreenSize(0.0f, 0.0f);

// A built-in material and its shader, by instance id: the object model may
// destroy either before this code hears of it.
struct BuiltinGUIMaterial
{
    const char* shaderName;
    int32_t materialID = 0;
    int32_t shaderID = 0;
};
BuiltinGUIMaterial gTextureMaterial{"Hidden/Internal-GUITexture"};
BuiltinGUIMaterial gRoundedRectMaterial{"Hidden/Internal-GUIRoundedRect"};

// Leaves a live material alone; otherwise makes a new one, whose id GetOrCreateBuiltinGUIMaterial
// writes into the entry. The shader id is refreshed only then, so it belongs to the material made
// last. On failure the next call tries again.
void EnsureBuiltinMaterial(BuiltinGUIMaterial& entry)
{
    if (PPtr<Material>::FromInstanceID(entry.materialID).Resolve())
        return;
    Material* material = GetOrCreateBuiltinGUIMaterial(entry.shaderName, entry.materialID);
    if (!material)
        return;
    Shader* used = material->GetShaderOrDefault();
    entry.shaderID = used ? used->GetInstanceID() : 0;
}

void LogDrawError(const char* message, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kDrawGUITextureSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// The pixel of a point in normalized device space.
Vector2f PixelOfDevicePoint(float x, float y)
{
    // Adding 0.48 instead of 0.5 sends an exact half down: on a 100 pixel wide screen x = -0.79
    // lies at 10.5, and 10.98 floors to 10, while 10.6 gives 11.08 and so 11.
    return Vector2f(std::floor(gGUIScreenSize.x * (x + 1.0f) * 0.5f + 0.48f), std::floor(gGUIScreenSize.y * (y + 1.0f) * 0.5f + 0.48f));
}

bool SnappingIsOff()
{
    // Written as negated comparisons so that a NaN size also counts as off.
    return !(gGUIScreenSize.x > 0.0f) || !(gGUIScreenSize.y > 0.0f);
}

float ClampTo(float value, float limit)
{
    if (value < 0.0f)
        return 0.0f;
    return value > limit ? limit : value;
}

// Writes the quad or the nine slices of the draw into the dynamic buffer;
// false when the buffer gives no memory.
bool WriteDrawGeometry(GfxDevice& device, const GUITextureDraw& draw, const Texture& texture)
{
    const Vector2f texel = texture.GetTexelSize();
    // The source rectangle is scaled by texel size times data size, which is 1 when the texel size
    // is the reciprocal of the data size.
    const float su = texel.x * float(texture.GetDataWidth());
    const float sv = texel.y * float(texture.GetDataHeight());
    const Rectf snapped = SnapGUIRect(draw.screenRect);
    const float x0 = snapped.x, x1 = snapped.x + snapped.width;
    const float y0 = snapped.y, y1 = snapped.y + snapped.height;
    const Rectf& source = draw.sourceRect;
    const float uLeft = su * source.x, uRight = su * (source.x + source.width);
    const float vLow = sv * source.y, vHigh = sv * (source.y + source.height);
    const uint32_t color = draw.color.GetUInt32();

    // One non-zero border is enough for nine slices; the slices of a zero border then have no
    // extent.
    const bool nineSlices = draw.leftBorder != 0 || draw.rightBorder != 0 || draw.topBorder != 0 || draw.bottomBorder != 0;
    const uint32_t vertexCount = nineSlices ? kGUINineSliceVertexCount : 4;
    const uint32_t indexCount = nineSlices ? kGUINineSliceIndexCount : 6;
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertexMemory = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo.GetChunkUInt16Indices(sizeof(GUITextureVertex), vertexCount, indexCount, kPrimitiveTriangles, &vertexMemory, &indices) ||
        !vertexMemory || !indices)
        return false;
    GUITextureVertex* vertices = static_cast<GUITextureVertex*>(vertexMemory);
    if (!nineSlices)
    {
        // The bottom edge on screen (y1) takes the low v and the top edge (y0) the high v, because
        // y grows downwards in the rectangle while v grows upwards.
        vertices[0] = GUITextureVertex{x0, y1, 0.0f, color, uLeft, vLow};
        vertices[1] = GUITextureVertex{x1, y1, 0.0f, color, uRight, vLow};
        vertices[2] = GUITextureVertex{x0, y0, 0.0f, color, uLeft, vHigh};
        vertices[3] = GUITextureVertex{x1, y0, 0.0f, color, uRight, vHigh};
        // Two triangles share the diagonal from vertex 1 to vertex 2.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::copy(quad, quad + 6, indices);
    }
    else
    {
        // The inner corners are snapped as well, so the seams between slices also fall on whole
        // pixels.
        const Vector2f lowCorner = SnapGUIPoint(Vector2f(x0 + float(draw.leftBorder), y1 - float(draw.bottomBorder)));
        const Vector2f highCorner = SnapGUIPoint(Vector2f(x1 - float(draw.rightBorder), y0 + float(draw.topBorder)));
        const float columns[4] = {x0, lowCorner.x, highCorner.x, x1};
        const float rows[4] = {y1, lowCorner.y, highCorner.y, y0};
        // A border is one number used in two units: a left border of 8 puts the inner column 8 GUI
        // units from x0 before snapping, and its u exactly 8 texels from uLeft.
        const float us[4] = {uLeft, uLeft + texel.x * float(draw.leftBorder), uRight - texel.x * float(draw.rightBorder), uRight};
        const float vs[4] = {vLow, vLow + texel.y * float(draw.bottomBorder), vHigh - texel.y * float(draw.topBorder), vHigh};
        WriteGUINineSliceGeometry(vertices, indices, columns, rows, us, vs, color);
    }
    // The counts must match what was requested and written above; DrawGUITexture draws this chunk
    // afterwards, once for each pass.
    vbo.ReleaseChunk(vertexCount, indexCount);
    return true;
}
} // namespace

void SetGUIMatrix(const Matrix4x4f& matrix, const Matrix4x4f& inverse)
{
    gGUIMatrix = matrix;
    gGUIMatrixInverse = inverse;
}

const Matrix4x4f& GetGUIMatrix()
{
    return gGUIMatrix;
}

const Matrix4x4f& GetGUIMatrixInverse()
{
    return gGUIMatrixInverse;
}

void SetGUIScreenSize(float width, float height)
{
    gGUIScreenSize = Vector2f(width, height);
}

Vector2f GetGUIScreenSize()
{
    return gGUIScreenSize;
}

// Takes the point through the GUI matrix to device space, rounds it to a pixel there and brings it
// back through the inverse. With an identity matrix and a 200 pixel wide screen, x = 0.123 lies at
// 112.3, snaps to pixel 112 and returns as 0.12.
Vector2f SnapGUIPoint(const Vector2f& point, Vector2f* pixel)
{
    if (SnappingIsOff())
    {
        // With snapping off the "pixel" is the point itself, still in GUI units.
        if (pixel)
            *pixel = point;
        return point;
    }
    const Vector3f device = gGUIMatrix.MultiplyPoint3(Vector3f(point.x, point.y, 0.0f));
    const Vector2f snapped = PixelOfDevicePoint(device.x, device.y);
    if (pixel)
        *pixel = snapped;
    // The depth from the first transform is kept, so the inverse starts from the depth the point
    // really had.
    const Vector3f normalized(snapped.x / gGUIScreenSize.x * 2.0f - 1.0f, snapped.y / gGUIScreenSize.y * 2.0f - 1.0f, device.z);
    const Vector3f back = gGUIMatrixInverse.MultiplyPoint3(normalized);
    return Vector2f(back.x, back.y);
}

// Snaps both corners rather than a corner and a size, so rectangles that share an edge still share
// it afterwards; the width may change by a pixel for that. The pixel rectangle has a negative
// height when the GUI matrix flips y.
Rectf SnapGUIRect(const Rectf& rect, Rectf* pixelRect)
{
    Vector2f lowPixel, highPixel;
    const Vector2f low = SnapGUIPoint(Vector2f(rect.x, rect.y), &lowPixel);
    const Vector2f high = SnapGUIPoint(Vector2f(rect.x + rect.width, rect.y + rect.height), &highPixel);
    if (pixelRect)
        *pixelRect = Rectf(lowPixel.x, lowPixel.y, highPixel.x - lowPixel.x, highPixel.y - lowPixel.y);
    return Rectf(low.x, low.y, high.x - low.x, high.y - low.y);
}

Vector4f GetGUITextureScaleOffset(const Texture& texture, int32_t imageWidth, int32_t imageHeight)
{
    // Only a 2D texture that does not allow other sizes than powers of two can hold its image in a
    // larger, padded surface; the rest use the full 0 to 1 range.
    const bool paddedImage = texture.GetTextureDimension() == kTexDim2D && (!IsPowerOfTwoSize(imageWidth) || !IsPowerOfTwoSize(imageHeight)) &&
                             !texture.AllowsNonPowerOfTwoSize() && texture.GetLightmapFormat() != 6;
    if (!paddedImage)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    // The clamp keeps the shift valid for a 32-bit integer; a texture without mips is not reduced
    // by the quality setting.
    const int32_t limit = texture.HasMipLevels() ? std::clamp(Texture::GetTextureQuality(), 0, 30) : 0;
    const auto factor = [limit](int32_t image, int32_t data) {
        // Both sizes are reduced before dividing: an image of 100 in a surface of 128 gives
        // 0.78125, and one level down 50 / 64 gives the same. A surface shifted down to 0 gives 1
        // instead of a division by zero.
        const int32_t shiftedData = data >> limit;
        return shiftedData < 1 ? 1.0f : float(image >> limit) / float(shiftedData);
    };
    return Vector4f(factor(imageWidth, texture.GetDeviceWidth()), factor(imageHeight, texture.GetDeviceHeight()), 0.0f, 0.0f);
}

void SetGUITextureMaterialProperties(ShaderPropertySheet& sheet, const Texture& texture)
{
    const GUITextureNames& names = Names();
    SetSheetTexture(sheet, names.mainTex, &texture);
    sheet.SetFloat(names.manualTex2SRGB, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
    if (!sheet.HasProperty(names.mainTex))
        return;
    const Vector4f st = GetGUITextureScaleOffset(texture, texture.GetDataWidth(), texture.GetDataHeight());
    FastTexturePropertyName mainTex(names.mainTex);
    sheet.SetTextureScaleOffset(mainTex, st.x, st.y, st.z, st.w);
}

void SetGUIRoundedRectProperties(ShaderPropertySheet& sheet, const Rectf& screenRect, const Vector4f& borderWidths,
                                 const Vector4f& cornerRadiuses)
{
    const GUITextureNames& names = Names();
    const Rectf snapped = SnapGUIRect(screenRect);
    const float w = snapped.width, h = snapped.height;
    // Negative and NaN sizes become 0.
    const float rect[4] = {snapped.x, snapped.y, w > 0.0f ? w : 0.0f, h > 0.0f ? h : 0.0f};
    sheet.SetArray(names.rect, kShaderPropertyFloat, rect, 4);

    // Half the shorter side is the largest radius at which two corners on that side do not
    // overlap: in a 100 by 40 rectangle a radius of 30 becomes 20.
    const float limit = std::min(w * 0.5f, h * 0.5f);
    const float requested[4] = {cornerRadiuses.x, cornerRadiuses.y, cornerRadiuses.z, cornerRadiuses.w};
    float radii[4];
    for (int32_t i = 0; i < 4; ++i)
        radii[i] = ClampTo(requested[i], limit);
    sheet.SetArray(names.cornerRadiuses, kShaderPropertyFloat, radii, 4);

    // When all four border widths are zero, these stand: each border is as wide as the whole
    // rectangle, so it covers it entirely.
    float widths[4] = {w, h, w, h};
    if (borderWidths.x != 0.0f || borderWidths.y != 0.0f || borderWidths.z != 0.0f || borderWidths.w != 0.0f)
    {
        const float given[4] = {borderWidths.x, borderWidths.y, borderWidths.z, borderWidths.w};
        // Uses the clamped radii, so these must be computed first. At 100 by 40 with radii of 20,
        // the x and z widths stop at 80 and the y and w widths at 20.
        const float limits[4] = {w - radii[0], h - radii[1], w - radii[2], h - radii[3]};
        for (int32_t i = 0; i < 4; ++i)
            widths[i] = ClampTo(given[i], limits[i]);
    }
    sheet.SetArray(names.borderWidths, kShaderPropertyFloat, widths, 4);
}

void DrawGUITexture(const GUITextureDraw& draw)
{
    EnsureGUITextureMaterials();
    // Checked before the device, so a null texture is reported even when nothing could be drawn.
    if (!draw.texture)
        return LogDrawError("DrawGUITexture: texture is null", 0, __LINE__);
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!WriteDrawGeometry(device, draw, *draw.texture))
        return;
    Material* material = draw.material ? draw.material : GetGUITextureMaterial();
    if (!material)
        return LogDrawError("DrawGUITexture: material is null", 0, __LINE__);

    // The values are written into the material itself, a caller's material included, and remain
    // there after the draw.
    ShaderPropertySheet& sheet = material->GetPropertiesForWriting();
    SetGUITextureMaterialProperties(sheet, *draw.texture);
    SetGUIRoundedRectProperties(sheet, draw.screenRect, draw.borderWidths, draw.cornerRadiuses);

    const int32_t passCount = material->GetPassCount();
    // A negative pass means all passes and gets through this test; a pass at or beyond the count
    // draws nothing.
    if (draw.pass >= passCount)
    {
        const core::string message =
            Format("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", draw.pass, material->GetName(), passCount);
        return LogDrawError(message.c_str(), material->GetInstanceID(), __LINE__);
    }
    for (int32_t pass = 0; pass < passCount; ++pass)
    {
        if (draw.pass >= 0 && pass != draw.pass)
            continue;
        // The pass must be set before the draw, because the channels it returns choose the vertex
        // declaration; -1 skips the pass.
        const int32_t channels = material->SetPassInShader(pass, 0);
        if (channels == -1)
            continue;
        RenderLoopMarkedScope marked(device, GetGUITextureDrawMarker());
        device.GetDynamicVBO().DrawChunk(GetGUITextureVertexDeclaration(device, uint32_t(channels)));
    }
}

void DrawGUITextureWithDefaultColor(const Rectf& screenRect, const Texture* texture, ColorRGBA color, Material* material, int32_t pass)
{
    // Zero borders select the plain four-vertex quad.
    DrawGUITextureWithBorders(screenRect, texture, 0, 0, 0, 0, color, material, pass);
}

void DrawGUITextureWithBorders(const Rectf& screenRect, const Texture* texture, int32_t left, int32_t right, int32_t top, int32_t bottom,
                               ColorRGBA color, Material* material, int32_t pass)
{
    GUITextureDraw draw;
    draw.screenRect = screenRect;
    draw.texture = texture;
    draw.leftBorder = left;
    draw.rightBorder = right;
    draw.topBorder = top;
    draw.bottomBorder = bottom;
    draw.color = color;
    draw.material = material;
    draw.pass = pass;
    DrawGUITexture(draw);
}

// The id is both input and output: a live material is returned as it is, otherwise the id becomes
// that of the new material, or 0 when no shader is found, so that a later call tries again.
Material* GetOrCreateBuiltinGUIMaterial(const char* shaderName, int32_t& materialID)
{
    if (Material* existing = PPtr<Material>::FromInstanceID(materialID).Resolve())
        return existing;
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(shaderName) : nullptr;
    // The sources ship among the built-in resources, which the mapper lists only once they load.
    if (!shader)
        shader = FindBuiltinShaderByName(shaderName);
    Material* material = shader ? Material::CreateMaterial(shader, kGUITextureMaterialHideFlags) : nullptr;
    materialID = material ? material->GetInstanceID() : 0;
    return material;
}

void EnsureGUITextureMaterials()
{
    EnsureBuiltinMaterial(gTextureMaterial);
    EnsureBuiltinMaterial(gRoundedRectMaterial);
}

// Only resolves the stored id: null until EnsureGUITextureMaterials has made the material, and
// again once it is destroyed.
Material* GetGUITextureMaterial()
{
    return PPtr<Material>::FromInstanceID(gTextureMaterial.materialID).Resolve();
}

Shader* GetGUITextureShader()
{
    return PPtr<Shader>::FromInstanceID(gTextureMaterial.shaderID).Resolve();
}

Material* GetGUIRoundedRectMaterial()
{
    return PPtr<Material>::FromInstanceID(gRoundedRectMaterial.materialID).Resolve();
}

Shader* GetGUIRoundedRectShader()
{
    return PPtr<Shader>::FromInstanceID(gRoundedRectMaterial.shaderID).Resolve();
}

// Resets the matrices but leaves the screen size as it was.
void InitializeGUITextureDrawing()
{
    gGUIMatrix = Matrix4x4f::identity;
    gGUIMatrixInverse = Matrix4x4f::identity;
}

// Forgets the ids without destroying the materials; a later draw would make new ones.
void CleanupGUITextureDrawing()
{
    gTextureMaterial.materialID = gTextureMaterial.shaderID = 0;
    gRoundedRectMaterial.materialID = gRoundedRectMaterial.shaderID = 0;
}
