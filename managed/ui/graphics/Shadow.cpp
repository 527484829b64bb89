// QuarnEngine.UI.Shadow: the offset, tinted copy of a graphic's triangles
// drawn behind them, and the duplication step the outline shares.
#include "managed/CoreModule/CoreMathf.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/graphics/MeshEffectTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Adds a tinted, shifted copy of a graphic's triangles behind the originals. The setters change
// the colour, offset or alpha rule and mark the graphic's vertices dirty; ModifyMesh then passes
// the whole vertex stream through ApplyShadow and puts the result back.
constexpr float kMaxEffectDistance = 600.0f;

} // namespace

void Shadow::ctor()
{
    BaseMeshEffect::ctor();
    // By default a half transparent black copy, one unit right and one down.
    m_EffectColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
    m_EffectDistance = Vector2(1.0f, -1.0f);
    m_UseGraphicAlpha = KavexBoolean::From(true);
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    SetGraphicVerticesDirty();
}

void Shadow::set_effectDistance(Vector2 value)
{
    // Limited before the comparison: setting 700 when 600 is already stored changes nothing and
    // marks nothing dirty.
    const Vector2 limited(Mathf::Clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance),
                          Mathf::Clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance));
    if (m_EffectDistance == limited)
        return;
    m_EffectDistance = limited;
    SetGraphicVerticesDirty();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = KavexBoolean::From(value);
    SetGraphicVerticesDirty();
}

// Appends an untouched copy of each vertex from start up to end, then turns the vertex in the old
// place into the shadow. Shadows therefore come before the originals and are drawn behind them.
void Shadow::ApplyShadow(UIVertexList* verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    ReserveVertices(verts, verts->m_Size + end - start);
    const bool useGraphicAlpha = get_useGraphicAlpha();
    for (int32_t i = start; i < end; ++i)
    {
        // A copy by value, since Add changes the list while the vertex is still being used.
        UIVertex vertex = verts->get_Item(i);
        verts->Add(vertex);
        vertex.position.x += x;
        vertex.position.y += y;
        Color32 tint = color;
        // Scales the shadow's alpha by the vertex's: 128 with 128 gives 16384 / 255 = 64. The
        // product is at most 65025, so the quotient fits a byte.
        if (useGraphicAlpha)
            tint.a = uint8_t(uint32_t(tint.a) * uint32_t(vertex.color.a) / 255u);
        vertex.color = tint;
        verts->set_Item(i, vertex);
    }
}

void Shadow::ModifyMesh(VertexHelper* vh)
{
    if (!IsActive())
        return;
    UIVertexList* verts = BorrowVertexList();
    vh->GetUIVertexStream(verts);
    // The size is passed by value before anything is appended, so only the originals are shadowed.
    ApplyShadow(verts, Color32(m_EffectColor), 0, verts->m_Size, m_EffectDistance.x, m_EffectDistance.y);
    vh->Clear();
    vh->AddUIVertexTriangleStream(verts);
    ReturnVertexList(verts);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Shadow", Shadow, BaseMeshEffect)
    using HelperForm = void (Shadow::*)(VertexHelper*);
    kx.Flags(kKavexClassPublic);
    kx.Field("m_EffectColor", &Self::m_EffectColor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_EffectDistance", &Self::m_EffectDistance, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_UseGraphicAlpha", &Self::m_UseGraphicAlpha, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_effectColor)
    KX_METHOD(set_effectColor)
    KX_METHOD(get_effectDistance)
    KX_METHOD(set_effectDistance)
    KX_METHOD(get_useGraphicAlpha)
    KX_METHOD(set_useGraphicAlpha)
    KX_METHOD(ApplyShadow)
    kx.Method<static_cast<HelperForm>(&Self::ModifyMesh)>("ModifyMesh", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
