/*
 * Draws a texture as a nine-sliced rectangle in screen pixels and keeps the property sheet its
 * shader passes read. Loading, assigning a texture, or a size or mip limit change noticed while
 * drawing leads to a rebuilt sheet. Drawing turns the transform and pixel inset into a pixel
 * rectangle, snaps its edges, writes one chunk into the device's dynamic vertex buffer and draws
 * that chunk for each shader pass. The cached image size has to be refreshed before the sheet is
 * rebuilt, because the rebuild reads it.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include <cmath>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Camera/RenderLayers/GUITextureVertices.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace
{
Type gGUITextureType;

void InitializeGUITextureClass()
{
    InitializeGUITextureDrawing();
}

void CleanupGUITextureClass()
{
    CleanupGUITextureDrawing();
}

int32_t MipLimitOf(const Texture& texture)
{
    // Without mip levels the quality setting has no effect on the texture, so 0 keeps a change of
    // that setting from rebuilding its sheet.
    return texture.HasMipLevels() ? Texture::GetTextureQuality() : 0;
}

float RoundToPixel(float value)
{
    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. Edges a whole number of
    // pixels apart therefore stay that far apart on both sides of zero.
    return std::floor(value + 0.5f);
}

ShaderPropertyID MainTexName()
{
    static const ShaderPropertyID name = PropertyIDFromName("_MainTex");
    return name;
}
} // namespace

GUITexture::GUITexture(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode)
{
}

GUITexture::~GUITexture()
{
    // The sheet is null until an update has found a texture, so there may be no reference to give
    // back.
    if (m_Sheet)
        m_Sheet->Release();
}

QUARN_IMPLEMENT_CLASS(GUITexture, GUIElement, 131, .isSealed = true, .initializeClass = &InitializeGUITextureClass,
                      .cleanupClass = &CleanupGUITextureClass)

void GUITexture::AwakeFromLoad(int32_t mode)
{
    GUIElement::AwakeFromLoad(mode);
    // The sheet is not serialized and has to be built from the loaded texture. On a new object the
    // cached size is still 0, so the first draw of a texture with a real size sees a difference
    // and builds the sheet again.
    UpdateGUITextureSheet();
}

void GUITexture::Reset()
{
    GUIElement::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Resolve();
}

void GUITexture::SetTexture(const Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    // The cached values have to be set before UpdateGUITextureSheet, which computes the scale and
    // offset from them. With null the previous sheet stays, but RenderGUIElement checks the
    // texture first and draws nothing.
    if (texture)
    {
        m_CachedImageWidth = texture->GetDataWidth();
        m_CachedImageHeight = texture->GetDataHeight();
        m_CachedMipLimit = MipLimitOf(*texture);
    }
    else
    {
        m_CachedMipLimit = Texture::GetTextureQuality();
    }
    UpdateGUITextureSheet();
}

// Borders only shape the vertices, which are written anew on each draw, so the sheet needs no
// rebuild.
void GUITexture::SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::UpdateGUITextureSheet()
{
    EnsureGUITextureMaterials();
    const Texture* texture = m_Texture.Resolve();
    if (!texture)
        return;
    // The old sheet is released and replaced, not edited, so another holder of a reference keeps
    // the contents it had.
    if (m_Sheet)
        m_Sheet->Release();
    m_Sheet = ShaderPropertySheet::CreateShared(kMemRenderer);
    const Shader* shader = GetGUITextureShader();
    // The defaults are copied first so that the texture set afterwards replaces the shader's own
    // _MainTex entry.
    if (const ShaderPropertySheet* defaults = shader ? shader->GetDefaultProperties() : nullptr)
        m_Sheet->CopyFrom(*defaults);
    SetSheetTexture(*m_Sheet, MainTexName(), texture);
    if (!m_Sheet->HasProperty(MainTexName()))
        return;
    // This reads the cached size, not the texture's current one.
    const Vector4f st = GetGUITextureScaleOffset(*texture, m_CachedImageWidth, m_CachedImageHeight);
    FastTexturePropertyName mainTex(MainTexName());
    m_Sheet->SetTextureScaleOffset(mainTex, st.x, st.y, st.z, st.w);
}

// Position and scale are fractions of the camera size, the inset is pixels. With an 800 pixel wide
// camera, position 0.5, scale 0.25 and an inset of x 10 and width 30, x is 0.375 * 800 + 10 = 310
// and the width is 0.625 * 800 + 40 - 310 = 230. With scale 0 the size is the inset's alone. Only
// the width and height of cameraRect are used.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    // Without a game object or transform both vectors are zero and the result is the pixel inset
    // itself.
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(0.0f, 0.0f, 0.0f);
    const float w = cameraRect.width, h = cameraRect.height;
    const Rectf& inset = m_PixelInset;
    const float x = (p.x - s.x * 0.5f) * w + inset.x;
    const float y = (p.y - s.y * 0.5f) * h + inset.y;
    const float width = (p.x + s.x * 0.5f) * w + (inset.x + inset.width) - x;
    const float height = (p.y + s.y * 0.5f) * h + (inset.y + inset.height) - y;
    return Rectf(x, y, width, height);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context)
{
    const Texture* texture = m_Texture.Resolve();
    if (!texture || !IsGfxDeviceCreated())
        return;
    const int32_t mipLimit = MipLimitOf(*texture);
    // The texture can change its size, or the quality setting its mip limit, without a call to
    // SetTexture, so each draw compares them with what the sheet was built for.
    if (!m_Sheet || texture->GetDataWidth() != m_CachedImageWidth || texture->GetDataHeight() != m_CachedImageHeight ||
        mipLimit != m_CachedMipLimit)
    {
        m_CachedImageWidth = texture->GetDataWidth();
        m_CachedImageHeight = texture->GetDataHeight();
        m_CachedMipLimit = mipLimit;
        UpdateGUITextureSheet();
    }
    Shader* shader = GetGUITextureShader();
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    if (!form || form->GetSubShaderCount() == 0 || !m_Sheet)
        return;

    GfxDevice& device = GetGfxDevice();
    // Declared before the matrices are changed and alive until the function returns, which covers
    // the early return below as well.
    DeviceMVPMatricesState savedMatrices(device);
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true);
    // The vertices are pixels: whatever object the scene drew last does not move them.
    device.SetWorldMatrix(Matrix4x4f::identity);

    const Rectf rect = GetScreenRect(cameraRect);
    // The edges are rounded, not the origin and size. For x 10.4 and width 20.4 the edges become
    // 10 and 31, while rounding separately would end at 30. Elements that share an edge thus meet
    // without a gap.
    const float x0 = RoundToPixel(rect.x), x3 = RoundToPixel(rect.x + rect.width);
    const float y0 = RoundToPixel(rect.y), y3 = RoundToPixel(rect.y + rect.height);
    // Borders keep their pixel size and only the middle column and row stretch. With all borders 0
    // the inner lines fall on the outer ones, the outer cells have no area and a plain quad
    // remains.
    const float columns[4] = {x0, x0 + float(m_LeftBorder), x3 - float(m_RightBorder), x3};
    const float rows[4] = {y0, y0 + float(m_BottomBorder), y3 - float(m_TopBorder), y3};
    const float imageWidth = float(texture->GetDataWidth()), imageHeight = float(texture->GetDataHeight());
    // Borders are measured in image pixels here: an image 64 wide with left and right borders of
    // 16 gives 0, 0.25, 0.75 and 1.
    const float us[4] = {0.0f, float(m_LeftBorder) / imageWidth, 1.0f - float(m_RightBorder) / imageWidth, 1.0f};
    const float vs[4] = {0.0f, float(m_BottomBorder) / imageHeight, 1.0f - float(m_TopBorder) / imageHeight, 1.0f};

    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo.GetChunkUInt16Indices(sizeof(GUITextureVertex), kGUINineSliceVertexCount, kGUINineSliceIndexCount, kPrimitiveTriangles,
                                   &vertices, &indices) ||
        !vertices || !indices)
        return;
    WriteGUINineSliceGeometry(static_cast<GUITextureVertex*>(vertices), indices, columns, rows, us, vs,
                              ConvertColorRGBAfToColorRGBA(m_Color).GetUInt32());
    // The chunk is filled once and released before the loop, and each pass then draws the same
    // vertices.
    vbo.ReleaseChunk(kGUINineSliceVertexCount, kGUINineSliceIndexCount);

    const SubShader& subShader = form->GetSubShader(shader->GetActiveSubShaderIndex());
    ShaderOwner owner;
    owner.name = shader->GetName();
    owner.instanceID = shader->GetInstanceID();
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
    {
        RenderLoopMarkedScope marked(device, GetGUITextureDrawMarker());
        // The result is the set of vertex channels the pass wants, which selects the declaration.
        // 0xFFFFFFFF means the pass could not be applied; only that pass is skipped.
        const uint32_t channels = subShader.GetPass(i)->Apply(0, m_Sheet, context, &owner, nullptr, nullptr, nullptr);
        if (channels != 0xFFFFFFFFu)
            vbo.DrawChunk(GetGUITextureVertexDeclaration(device, channels));
    }
}

// Names and order define the stored layout, so changing either affects existing data. The sheet
// and the cached values are derived and stay out of it.
template <class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

IMPLEMENT_OBJECT_TRANSFER(GUITexture)
