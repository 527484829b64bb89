#pragma once
// QuarnEngine.UI.VertexHelper: the scratch mesh a UI graphic builds before it
// goes to the canvas renderer, as parallel per-vertex streams and an index
// list. The streams come from per-type list pools on first use and go back
// on Dispose, so rebuilding every frame allocates nothing.
#include "managed/CoreModule/CoreMesh.h"
#include "managed/text/TextRenderingModuleTypes.h"
#include "managed/ui/events/UIPools.h"

namespace QuarnEngine::UI
{
struct VertexHelper : KavexObject
{
    template <class T>
    using List = System::Collections::Generic::List<T>;

    // The eight vertex streams always have the vertex count's length.
    List<Vector3>* m_Positions;
    List<Color32>* m_Colors;
    List<Vector2>* m_Uv0S;
    List<Vector2>* m_Uv1S;
    List<Vector2>* m_Uv2S;
    List<Vector2>* m_Uv3S;
    List<Vector3>* m_Normals;
    List<Vector4>* m_Tangents;
    List<int32_t>* m_Indices;
    bool m_ListsInitialized;

    void ctor() {}
    // The mesh's vertices, colours, four uv sets, normals, tangents and sub-mesh 0's indices.
    void ctor(Mesh* mesh);
    void Clear();
    int32_t get_currentVertCount();
    int32_t get_currentIndexCount();
    // An index outside the streams raises ArgumentOutOfRangeException.
    void PopulateUIVertex(UIVertex& vertex, int32_t i);
    void SetUIVertex(UIVertex vertex, int32_t i);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector2 uv2, Vector2 uv3, Vector3 normal,
                 Vector4 tangent);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    // Normal (0, 0, -1), tangent (1, 0, 0, -1), the other uv sets zero.
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    void AddVert(UIVertex vertex);
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    // The array's first four vertices (their uv2 and uv3 dropped) as two triangles.
    void AddUIVertexQuad(KavexArrayOf<UIVertex>* verts);
    // As AddUIVertexQuad for each group of four vertices, their positions
    // scaled and then moved by the offset in x and y: the glyph quads of a text.
    void AddUIVertexQuads(const UIVertex* vertices, int32_t quadCount, float scale, Vector2 offset);
    // Null lists are ignored; the indices are appended as they are.
    void AddUIVertexStream(List<UIVertex>* verts, List<int32_t>* indices);
    void AddUIVertexTriangleStream(List<UIVertex>* verts);
    void GetUIVertexStream(List<UIVertex>* stream);
    // Empties the mesh, then fills all nine streams; 65000 vertices or more
    // raise ArgumentException and leave it empty.
    void FillMesh(Mesh* mesh);
    void Dispose();

private:
    void InitializeListIfRequired();
};
} // namespace QuarnEngine::UI
