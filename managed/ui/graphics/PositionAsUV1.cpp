// QuarnEngine.UI.PositionAsUV1: every vertex's position as its second
// texture coordinates.
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/graphics/MeshEffectTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
// Overwrites the second texture coordinates of every vertex in the helper with that vertex's x and
// y position, one read-modify-write per vertex.
void PositionAsUV1::ModifyMesh(VertexHelper* vh)
{
    UIVertex vertex;
    for (int32_t i = 0; i < vh->get_currentVertCount(); ++i)
    {
        // The whole vertex is read first, so the fields not touched here go back unchanged.
        vh->PopulateUIVertex(vertex, i);
        // z is dropped: position (3, 4, 5) gives (3, 4).
        vertex.uv1 = Vector2(vertex.position.x, vertex.position.y);
        vh->SetUIVertex(vertex, i);
    }
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "PositionAsUV1", PositionAsUV1, BaseMeshEffect)
    using HelperForm = void (PositionAsUV1::*)(VertexHelper*);
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<static_cast<HelperForm>(&Self::ModifyMesh)>("ModifyMesh", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
