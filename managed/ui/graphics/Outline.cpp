// QuarnEngine.UI.Outline: four shadows towards the diagonals, behind the
// graphic's own triangles.
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/graphics/MeshEffectTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
// Puts four tinted copies of a graphic's triangles behind the originals by calling the shared
// ApplyShadow once per diagonal on one borrowed vertex list, then writes the list back in place of
// the mesh.
void Outline::ModifyMesh(VertexHelper* vh)
{
    if (!IsActive())
        return;
    UIVertexList* verts = BorrowVertexList();
    vh->GetUIVertexStream(verts);
    const int32_t count = verts->m_Size;
    // The originals plus four appended blocks make five: 6 vertices grow to 30.
    ReserveVertices(verts, 5 * count);
    const Color32 color = Color32(m_EffectColor);
    const float x = m_EffectDistance.x, y = m_EffectDistance.y;
    // Each step shadows the block of originals the previous one appended.
    const Vector2 offsets[] = {{x, y}, {x, -y}, {-x, y}, {-x, -y}};
    int32_t start = 0;
    for (const Vector2& offset : offsets)
    {
        // Read before ApplyShadow appends. With 6 vertices the ranges are 0-6, 6-12, 12-18 and
        // 18-24, and the untinted originals end up at 24-30, drawn last.
        const int32_t end = verts->m_Size;
        ApplyShadow(verts, color, start, end, offset.x, offset.y);
        start = end;
    }
    vh->Clear();
    vh->AddUIVertexTriangleStream(verts);
    ReturnVertexList(verts);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Outline", Outline, Shadow)
    using HelperForm = void (Outline::*)(VertexHelper*);
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<static_cast<HelperForm>(&Self::ModifyMesh)>("ModifyMesh", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
