// QuarnEngine.UI.RawImage: a texture drawn as one quad through a rectangle
// of texture coordinates, and its native size.
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Draws one texture as a single quad and sizes the rectangle to the texture's pixels. The setters
// store a value and mark vertices or material dirty; OnPopulateMesh later turns the stored fields
// into four vertices and two triangles. Both the mesh and the native size ask get_mainTexture, so
// they agree on which texture is in use even when none was assigned.
constexpr char kRawImageFormerTexture[] = "m_Tex";
} // namespace

void RawImage::ctor()
{
    m_UVRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    MaskableGraphic::ctor();
    // Set after the base constructor, so this value stands whatever that constructor leaves in the
    // flag.
    useLegacyMeshGeneration = false;
}

// Falls back in order: the assigned texture, the material's main texture, then the shared white
// texture.
Texture* RawImage::get_mainTexture()
{
    if (IsPresentObject(m_Texture))
        return m_Texture;
    Material* material = get_material();
    if (IsPresentObject(material))
    {
        auto* texture = reinterpret_cast<Texture*>(material->get_mainTexture());
        if (IsPresentObject(texture))
            return texture;
    }
    return s_WhiteTexture;
}

void RawImage::set_texture(Texture* value)
{
    if (SameEngineObject(m_Texture, value))
        return;
    // The reference is stored through the write barrier so that the garbage collector learns of
    // it; a plain assignment would bypass that.
    KavexGCWriteBarrier(&m_Texture, value);
    // Vertices are marked as well as the material, because the mesh's coordinates depend on the
    // texture's size and texel size.
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect == value)
        return;
    m_UVRect = value;
    SetVerticesDirty();
}

// Sizes the rectangle to the part of the texture that m_UVRect shows: a 256 pixel wide texture
// with a rectangle 0.5 wide gives 128.
void RawImage::SetNativeSize()
{
    Texture* texture = get_mainTexture();
    if (!IsPresentObject(texture))
        return;
    const int32_t width = Mathf::RoundToI32(float(Api(texture)->get_width()) * m_UVRect.m_Width);
    const int32_t height = Mathf::RoundToI32(float(Api(texture)->get_height()) * m_UVRect.m_Height);
    RectTransformApi* rect = Api(get_rectTransform());
    // Both anchors are brought to one point first; with the anchors together, sizeDelta is the
    // size itself and not a difference from the parent's.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(float(width), float(height)));
}

void RawImage::OnPopulateMesh(VertexHelper* vh)
{
    Texture* texture = get_mainTexture();
    // Cleared before the texture check, so a missing texture leaves an empty mesh and not the
    // previous quad.
    vh->Clear();
    if (!IsPresentObject(texture))
        return;
    const Rect r = GetPixelAdjustedRect();
    const float x0 = r.m_X, y0 = r.m_Y, x1 = r.m_X + r.m_Width, y1 = r.m_Y + r.m_Height;
    // A texture whose texel size does not match its stated size scales the coordinates.
    TextureApi* api = Api(texture);
    const Vector2 texel = api->get_texelSize();
    // The factor is 1 when the texel size is exactly one over the width. A stated width of 100
    // with a texel of 1/128 gives 0.78125, which keeps u within the used part.
    const float scaleX = float(api->get_width()) * texel.x;
    const float scaleY = float(api->get_height()) * texel.y;
    const float u0 = m_UVRect.get_xMin() * scaleX, u1 = m_UVRect.get_xMax() * scaleX;
    const float v0 = m_UVRect.get_yMin() * scaleY, v1 = m_UVRect.get_yMax() * scaleY;
    const Color32 color = Color32(m_Color);
    // Corners go in as bottom left, top left, top right, bottom right; the indices below rely on
    // this order.
    vh->AddVert(Vector3(x0, y0, 0.0f), color, Vector2(u0, v0));
    vh->AddVert(Vector3(x0, y1, 0.0f), color, Vector2(u0, v1));
    vh->AddVert(Vector3(x1, y1, 0.0f), color, Vector2(u1, v1));
    vh->AddVert(Vector3(x1, y0, 0.0f), color, Vector2(u1, v0));
    // The two triangles share the diagonal from vertex 0 to vertex 2 and wind the same way.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

// The call does not say which field changed, so both material and vertices are marked.
void RawImage::OnDidApplyAnimationProperties()
{
    SetMaterialDirty();
    SetVerticesDirty();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "RawImage", RawImage, MaskableGraphic)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Texture", &Self::m_Texture, kKavexFieldPrivate);
    // Data saved under the former name m_Tex still loads into this field.
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kRawImageFormerTexture>);
    kx.Field("m_UVRect", &Self::m_UVRect, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_mainTexture>("get_mainTexture", kVirtual);
    KX_METHOD(get_texture)
    KX_METHOD(set_texture)
    KX_METHOD(get_uvRect)
    KX_METHOD(set_uvRect)
    kx.Method<&Self::SetNativeSize>("SetNativeSize", kVirtual);
    kx.Method<&Self::OnPopulateMesh>("OnPopulateMesh", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
KX_END()
