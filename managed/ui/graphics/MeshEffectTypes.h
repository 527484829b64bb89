#pragma once
// "QuarnEngine.UI.dll": the mesh effects, components beside a graphic that
// rewrite its mesh after the graphic built it and before its canvas renderer
// gets it: a shadow, an outline, and positions copied into the second UVs.
#include "managed/corlib/CorlibCollections.h"
#include "managed/text/TextRenderingModuleTypes.h"
#include "managed/ui/core/UICoreTypes.h"

namespace QuarnEngine::UI
{
using UIVertexList = System::Collections::Generic::List<UIVertex>;

// The effects' shared scratch lists of vertices, reused from one rebuild to the next.
UIVertexList* BorrowVertexList();
void ReturnVertexList(UIVertexList* list);
// Room for the capacity, so that appending up to it never reallocates.
void ReserveVertices(UIVertexList* list, int32_t capacity);

// Finds its graphic, marks its vertices dirty whenever the effect changes or
// is switched on or off, and offers the whole-mesh form of the modification
// on top of the vertex-helper one each effect implements.
struct BaseMeshEffect : UIBehaviour
{
    Graphic* m_Graphic;

    void ctor() { UIBehaviour::ctor(); }
    // The graphic on the same object, looked up again while the cached one is missing.
    Graphic* get_graphic();
    void OnEnable();
    void OnDisable();
    void OnDidApplyAnimationProperties();
    // Through a temporary vertex helper, disposed also when the effect throws.
    void ModifyMesh(Mesh* mesh);

protected:
    void SetGraphicVerticesDirty();
};

// Draws a copy of every triangle, offset and tinted, behind the graphic's own.
struct Shadow : BaseMeshEffect
{
    Color m_EffectColor;
    Vector2 m_EffectDistance;
    KavexBoolean m_UseGraphicAlpha;

    void ctor();
    Color get_effectColor() { return m_EffectColor; }
    void set_effectColor(Color value);
    Vector2 get_effectDistance() { return m_EffectDistance; }
    // Each component is limited to [-600, 600].
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() { return static_cast<bool>(m_UseGraphicAlpha); }
    void set_useGraphicAlpha(bool value);
    // The vertices in [start, end) become the offset, tinted copies; their
    // unchanged originals are appended at the list's end.
    void ApplyShadow(UIVertexList* verts, Color32 color, int32_t start, int32_t end, float x, float y);
    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(VertexHelper* vh);
};

// Four shadows, one towards each diagonal, behind the graphic.
struct Outline : Shadow
{
    // The shadow's defaults.
    void ctor() { Shadow::ctor(); }
    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(VertexHelper* vh);
};

// Copies every vertex's position into its second texture coordinates, so a
// shader can work in the graphic's local space. A graphic runs every mesh
// effect on its object, so a disabled one still rewrites the coordinates.
struct PositionAsUV1 : BaseMeshEffect
{
    void ctor() { BaseMeshEffect::ctor(); }
    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(VertexHelper* vh);
};
} // namespace QuarnEngine::UI
