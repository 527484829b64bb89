// QuarnEngine.UI.VertexHelper: pooled vertex streams, quads and triangle
// lists, and their copy into an engine mesh.
#include "managed/ui/core/VertexHelper.h"
#include <cstring>
#include "managed/ui-module/UIModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Collects UI geometry in nine lists and copies it into a mesh. Eight lists hold one vertex
// attribute each and must stay equally long, since index i means the same vertex in all of them;
// the ninth holds triangle indices, three per triangle. The lists are borrowed from pools when
// first needed, and m_ListsInitialized tells whether they are held. Vertices and triangles are
// appended, FillMesh writes them out, Clear empties the lists but keeps them, and Dispose gives
// them back.
constexpr int32_t kVertexHelperMaxVertices = 65000;
// The normal and tangent given to vertices added with only a position, a colour and one uv.
constexpr Vector3 kVertexHelperDefaultNormal{0.0f, 0.0f, -1.0f};
constexpr Vector4 kVertexHelperDefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};

template <class T>
using StreamList = System::Collections::Generic::List<T>;

// One pool per value type, not per stream: positions and normals share the Vector3 pool, and the
// four uv streams share the Vector2 pool.
template <class T>
ObjectPool* gStreamPool = nullptr;

template <class T>
KavexObject* NewStream()
{
    return KavexObjectNew(gKavexClassSlot<StreamList<T>>);
}

template <class T>
void EmptyStream(KavexObject* list)
{
    static_cast<StreamList<T>*>(list)->Clear();
}

// The process-wide pool of lists of T, made on first use.
template <class T>
StreamList<T>* BorrowStream()
{
    if (!gStreamPool<T>)
        KavexGCWriteBarrier(&gStreamPool<T>, ObjectPool::New(&NewStream<T>, nullptr, &EmptyStream<T>));
    return static_cast<StreamList<T>*>(gStreamPool<T>->Get());
}

// Takes the member by reference and nulls it, so the helper cannot go on writing to a list that
// the pool may lend to someone else.
template <class T>
void ReturnStream(StreamList<T>*& list)
{
    gStreamPool<T>->Release(list);
    KavexGCWriteBarrier(&list, static_cast<StreamList<T>*>(nullptr));
}

template <class T>
void TakeStream(StreamList<T>*& list)
{
    KavexGCWriteBarrier(&list, BorrowStream<T>());
}

// Room for count more values at the stream's end, growing it at most once:
// the streams hold plain values, so they are copied as bytes.
template <class T>
T* AppendSlots(StreamList<T>* list, int32_t count)
{
    static_assert(!std::is_pointer_v<T>, "the streams hold values");
    // Both operands are widened before the addition, so the sum is not limited to the int32_t
    // range.
    const uintptr_t needed = uintptr_t(list->m_Size) + uintptr_t(count);
    if (!list->m_Items || needed > list->m_Items->Length())
    {
        // Capacity doubles until the request fits: a full list of 4 that needs 6 more goes 4, 8,
        // 16 and is allocated once.
        uintptr_t capacity = list->m_Items ? list->m_Items->Length() : 4;
        while (capacity < needed)
            capacity *= 2;
        auto* items = static_cast<KavexArrayOf<T>*>(KavexArrayNew(System::Collections::Generic::ElementClassOf<T>(), capacity));
        if (!items)
            CorlibRaise("InvalidOperationException", "Out of memory growing a list");
        // Only the m_Size values in use are copied; slots past them hold nothing that counts.
        if (list->m_Size > 0)
            memcpy(items->Data(), list->m_Items->Data(), sizeof(T) * size_t(list->m_Size));
        KavexGCWriteBarrier(&list->m_Items, items);
    }
    // Read after any growth, so the pointer is into the new array. The size already covers the
    // slots on return, though they are not written yet: the caller must fill every one, and must
    // do so before the same list grows again.
    T* slots = list->m_Items->Data() + list->m_Size;
    list->m_Size += count;
    list->m_Version += count;
    return slots;
}

template <class T>
[[gnu::always_inline]] inline void AppendValues(StreamList<T>* list, const T* values, int32_t count)
{
    T* slots = AppendSlots(list, count);
    for (int32_t i = 0; i < count; ++i)
        slots[i] = values[i];
}

// Empties a stream without writing its old items: nothing in them holds a reference.
template <class T>
void EmptyValues(StreamList<T>* list)
{
    static_assert(!std::is_pointer_v<T>, "the streams hold values");
    // The array stays in place, so refilling needs no allocation up to the old capacity. The old
    // values stay in it too, which matters to code that takes slots without writing them.
    list->m_Size = 0;
    ++list->m_Version;
}

// A null array counts as empty and leaves the stream as it was.
template <class T>
void AppendToStream(StreamList<T>* list, KavexArrayOf<T>* values)
{
    const uintptr_t count = values ? values->Length() : 0;
    for (uintptr_t i = 0; i < count; ++i)
        list->Add((*values)[i]);
}
} // namespace

// Called at the start of the methods that need the lists, so a helper can be used without setup
// and again after Dispose. When the lists are already held it returns at once and their contents
// stay.
void VertexHelper::InitializeListIfRequired()
{
    if (m_ListsInitialized)
        return;
    TakeStream(m_Positions);
    TakeStream(m_Colors);
    TakeStream(m_Uv0S);
    TakeStream(m_Uv1S);
    TakeStream(m_Uv2S);
    TakeStream(m_Uv3S);
    TakeStream(m_Normals);
    TakeStream(m_Tangents);
    TakeStream(m_Indices);
    // Set only once all nine lists are held, because Clear and Dispose rely on it before touching
    // any of them.
    m_ListsInitialized = true;
}

// Starts the helper with a copy of the mesh's data, so the geometry can be changed and written
// back with FillMesh. Triangle indices are taken from submesh 0 only.
void VertexHelper::ctor(Mesh* mesh)
{
    InitializeListIfRequired();
    MeshApi* source = Api(mesh);
    AppendToStream(m_Positions, source->get_vertices());
    AppendToStream(m_Colors, source->get_colors32());
    AppendToStream(m_Uv0S, source->get_uv());
    AppendToStream(m_Uv1S, source->get_uv2());
    AppendToStream(m_Uv2S, source->get_uv3());
    AppendToStream(m_Uv3S, source->get_uv4());
    AppendToStream(m_Normals, source->get_normals());
    AppendToStream(m_Tangents, source->get_tangents());
    AppendToStream(m_Indices, source->GetIndices(0));
}

// Keeps the lists borrowed, so a helper that is cleared and refilled does not go back to the
// pools. Before the first use there is nothing to empty, and none are borrowed for it.
void VertexHelper::Clear()
{
    if (!m_ListsInitialized)
        return;
    EmptyValues(m_Positions);
    EmptyValues(m_Colors);
    EmptyValues(m_Uv0S);
    EmptyValues(m_Uv1S);
    EmptyValues(m_Uv2S);
    EmptyValues(m_Uv3S);
    EmptyValues(m_Normals);
    EmptyValues(m_Tangents);
    EmptyValues(m_Indices);
}

// Gives 0 while no lists are held, without borrowing any. Read before adding vertices, it is the
// index the next one will get.
int32_t VertexHelper::get_currentVertCount()
{
    return m_Positions ? m_Positions->m_Size : 0;
}

int32_t VertexHelper::get_currentIndexCount()
{
    return m_Indices ? m_Indices->m_Size : 0;
}

// Gathers one vertex from the same index of all eight vertex streams; i must be below the vertex
// count.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t i)
{
    InitializeListIfRequired();
    vertex.position = m_Positions->get_Item(i);
    vertex.color = m_Colors->get_Item(i);
    vertex.uv0 = m_Uv0S->get_Item(i);
    vertex.uv1 = m_Uv1S->get_Item(i);
    vertex.uv2 = m_Uv2S->get_Item(i);
    vertex.uv3 = m_Uv3S->get_Item(i);
    vertex.normal = m_Normals->get_Item(i);
    vertex.tangent = m_Tangents->get_Item(i);
}

// Overwrites an existing vertex in all eight streams. It never appends, so i must already be in
// use.
void VertexHelper::SetUIVertex(UIVertex vertex, int32_t i)
{
    InitializeListIfRequired();
    m_Positions->set_Item(i, vertex.position);
    m_Colors->set_Item(i, vertex.color);
    m_Uv0S->set_Item(i, vertex.uv0);
    m_Uv1S->set_Item(i, vertex.uv1);
    m_Uv2S->set_Item(i, vertex.uv2);
    m_Uv3S->set_Item(i, vertex.uv3);
    m_Normals->set_Item(i, vertex.normal);
    m_Tangents->set_Item(i, vertex.tangent);
}

// The other AddVert overloads end here. Each call puts exactly one value on each vertex stream,
// which keeps them equally long.
void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector2 uv2, Vector2 uv3,
                           Vector3 normal, Vector4 tangent)
{
    InitializeListIfRequired();
    m_Positions->Add(position);
    m_Colors->Add(color);
    m_Uv0S->Add(uv0);
    m_Uv1S->Add(uv1);
    m_Uv2S->Add(uv2);
    m_Uv3S->Add(uv3);
    m_Normals->Add(normal);
    m_Tangents->Add(tangent);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    AddVert(position, color, uv0, uv1, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), normal, tangent);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0)
{
    AddVert(position, color, uv0, Vector2(0.0f, 0.0f), kVertexHelperDefaultNormal, kVertexHelperDefaultTangent);
}

void VertexHelper::AddVert(UIVertex vertex)
{
    AddVert(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.uv2, vertex.uv3, vertex.normal, vertex.tangent);
}

// The indices are stored as given, with nothing added, so they count from the helper's first
// vertex and not from the last batch.
void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
{
    InitializeListIfRequired();
    m_Indices->Add(idx0);
    m_Indices->Add(idx1);
    m_Indices->Add(idx2);
}

void VertexHelper::AddUIVertexQuad(KavexArrayOf<UIVertex>* verts)
{
    if (!verts)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // Taken before anything is appended, as the quad's indices count from its first vertex.
    const int32_t start = get_currentVertCount();
    if (verts->Length() < 4)
    {
        // The vertices before the missing one are added, as one at a time would.
        for (uintptr_t i = 0; i < verts->Length(); ++i)
        {
            const UIVertex& vertex = (*verts)[i];
            AddVert(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
        }
        CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
    }
    // Texts add a quad per glyph: each stream takes its four values at once.
    InitializeListIfRequired();
    // At least four vertices are certain from here on; those after the fourth are ignored.
    const UIVertex* v = verts->Data();
    const Vector3 positions[4] = {v[0].position, v[1].position, v[2].position, v[3].position};
    const Color32 colors[4] = {v[0].color, v[1].color, v[2].color, v[3].color};
    const Vector2 uv0s[4] = {v[0].uv0, v[1].uv0, v[2].uv0, v[3].uv0};
    const Vector2 uv1s[4] = {v[0].uv1, v[1].uv1, v[2].uv1, v[3].uv1};
    // Stands in for uv2 and uv3, which are not taken from the input here, just as the AddVert
    // overload with two uvs sets them to zero.
    const Vector2 zeros[4] = {Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)};
    const Vector3 normals[4] = {v[0].normal, v[1].normal, v[2].normal, v[3].normal};
    const Vector4 tangents[4] = {v[0].tangent, v[1].tangent, v[2].tangent, v[3].tangent};
    // Two triangles sharing the diagonal from the first corner to the third: with 8 vertices
    // already present the indices are 8, 9, 10 and 10, 11, 8.
    const int32_t indices[6] = {start, start + 1, start + 2, start + 2, start + 3, start};
    AppendValues(m_Positions, positions, 4);
    AppendValues(m_Colors, colors, 4);
    AppendValues(m_Uv0S, uv0s, 4);
    AppendValues(m_Uv1S, uv1s, 4);
    AppendValues(m_Uv2S, zeros, 4);
    AppendValues(m_Uv3S, zeros, 4);
    AppendValues(m_Normals, normals, 4);
    AppendValues(m_Tangents, tangents, 4);
    AppendValues(m_Indices, indices, 6);
}

// Adds many quads at once, four consecutive vertices each, scaled and moved on the way. The caller
// must supply quadCount * 4 vertices; a count of zero or less adds nothing.
void VertexHelper::AddUIVertexQuads(const UIVertex* vertices, int32_t quadCount, float scale, Vector2 offset)
{
    if (quadCount <= 0)
        return;
    InitializeListIfRequired();
    const int32_t start = get_currentVertCount();
    const int32_t count = quadCount * 4;
    // Each pointer belongs to a different list, so growing one stream leaves the pointers to the
    // others valid. Three quads take 12 slots in each vertex stream and 18 in the index stream.
    Vector3* positions = AppendSlots(m_Positions, count);
    Color32* colors = AppendSlots(m_Colors, count);
    Vector2* uv0s = AppendSlots(m_Uv0S, count);
    Vector2* uv1s = AppendSlots(m_Uv1S, count);
    Vector2* uv2s = AppendSlots(m_Uv2S, count);
    Vector2* uv3s = AppendSlots(m_Uv3S, count);
    Vector3* normals = AppendSlots(m_Normals, count);
    Vector4* tangents = AppendSlots(m_Tangents, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const UIVertex& v = vertices[i];
        // Scale comes before offset, and z is only scaled. With scale 0.5 and offset (10, 20), the
        // position (4, 8, 2) becomes (12, 24, 1).
        positions[i] = Vector3(v.position.x * scale + offset.x, v.position.y * scale + offset.y, v.position.z * scale);
        colors[i] = v.color;
        uv0s[i] = v.uv0;
        uv1s[i] = v.uv1;
        normals[i] = v.normal;
        tangents[i] = v.tangent;
    }
    // The slots must be zeroed by hand: a reused array can still hold uvs from before the last
    // Clear.
    memset(static_cast<void*>(uv2s), 0, sizeof(Vector2) * size_t(count));
    memset(static_cast<void*>(uv3s), 0, sizeof(Vector2) * size_t(count));
    int32_t* indices = AppendSlots(m_Indices, quadCount * 6);
    for (int32_t q = 0; q < quadCount; ++q)
    {
        // With start 8, the second quad (q = 1) begins at vertex 12 and writes 12, 13, 14, 14, 15,
        // 12 into index slots 6 to 11.
        const int32_t first = start + 4 * q;
        int32_t* quad = indices + 6 * q;
        quad[0] = first;
        quad[1] = first + 1;
        quad[2] = first + 2;
        quad[3] = first + 2;
        quad[4] = first + 3;
        quad[5] = first;
    }
}

// Either list may be null and is then skipped, so vertices and indices can be added separately.
void VertexHelper::AddUIVertexStream(List<UIVertex>* verts, List<int32_t>* indices)
{
    InitializeListIfRequired();
    if (verts)
        CanvasRenderer::AddUIVertexStream(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals,
                                          m_Tangents);
    if (indices)
    {
        // Indices are copied unchanged. If the helper already holds vertices, the caller must have
        // counted them in.
        for (int32_t i = 0; i < indices->m_Size; ++i)
            m_Indices->Add((*indices->m_Items)[i]);
    }
}

// Takes no index list: the index stream is handed to the canvas renderer along with the vertex
// streams, for it to fill.
void VertexHelper::AddUIVertexTriangleStream(List<UIVertex>* verts)
{
    if (!verts)
        return;
    InitializeListIfRequired();
    CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals,
                                         m_Tangents, m_Indices);
}

// Goes the other way from AddUIVertexTriangleStream, passing the helper's vertices and indices on
// to be written into the caller's list.
void VertexHelper::GetUIVertexStream(List<UIVertex>* stream)
{
    if (!stream)
        return;
    InitializeListIfRequired();
    CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals,
                                         m_Tangents, m_Indices);
}

void VertexHelper::FillMesh(Mesh* mesh)
{
    InitializeListIfRequired();
    MeshApi* target = Api(mesh);
    // Comes before the size check, so a mesh that is refused for too many vertices has already
    // been cleared.
    target->Clear();
    // The limit itself is refused: 64999 vertices pass, 65000 raise.
    if (m_Positions->m_Size >= kVertexHelperMaxVertices)
        CorlibRaise("ArgumentException", "Mesh can not have more than 65000 vertices");
    target->SetVertices(m_Positions);
    target->SetColors(m_Colors);
    target->SetUVs(0, m_Uv0S);
    target->SetUVs(1, m_Uv1S);
    target->SetUVs(2, m_Uv2S);
    target->SetUVs(3, m_Uv3S);
    target->SetNormals(m_Normals);
    target->SetTangents(m_Tangents);
    // Triangles go in after the vertices they refer to, and the bounds are worked out last, from
    // the positions just set.
    target->SetTriangles(m_Indices, 0);
    target->RecalculateBounds();
}

// Hands the nine lists back to their pools. A second call does nothing, and a later write borrows
// lists again, so the helper is empty but still usable.
void VertexHelper::Dispose()
{
    if (!m_ListsInitialized)
        return;
    ReturnStream(m_Positions);
    ReturnStream(m_Colors);
    ReturnStream(m_Uv0S);
    ReturnStream(m_Uv1S);
    ReturnStream(m_Uv2S);
    ReturnStream(m_Uv3S);
    ReturnStream(m_Normals);
    ReturnStream(m_Tangents);
    ReturnStream(m_Indices);
    m_ListsInitialized = false;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

// Registers the class with the runtime under its managed names. The aliases name the exact
// signature of each constructor and AddVert overload, since a bare member pointer to an overloaded
// method would be ambiguous. AddUIVertexQuads is not registered and is called from C++ only.
KX_CLASS(kUIImage, "QuarnEngine.UI", "VertexHelper", VertexHelper, KavexObject)
    using Empty = void (VertexHelper::*)();
    using FromMesh = void (VertexHelper::*)(QuarnEngine::Mesh*);
    using AddFull = void (VertexHelper::*)(QuarnEngine::Vector3, QuarnEngine::Color32, QuarnEngine::Vector2,
                                           QuarnEngine::Vector2, QuarnEngine::Vector2, QuarnEngine::Vector2,
                                           QuarnEngine::Vector3, QuarnEngine::Vector4);
    using AddTwoUVs = void (VertexHelper::*)(QuarnEngine::Vector3, QuarnEngine::Color32, QuarnEngine::Vector2,
                                             QuarnEngine::Vector2, QuarnEngine::Vector3, QuarnEngine::Vector4);
    using AddSimple = void (VertexHelper::*)(QuarnEngine::Vector3, QuarnEngine::Color32, QuarnEngine::Vector2);
    using AddRecord = void (VertexHelper::*)(QuarnEngine::UIVertex);
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Positions", &Self::m_Positions, kKavexFieldPrivate);
    kx.Field("m_Colors", &Self::m_Colors, kKavexFieldPrivate);
    kx.Field("m_Uv0S", &Self::m_Uv0S, kKavexFieldPrivate);
    kx.Field("m_Uv1S", &Self::m_Uv1S, kKavexFieldPrivate);
    kx.Field("m_Uv2S", &Self::m_Uv2S, kKavexFieldPrivate);
    kx.Field("m_Uv3S", &Self::m_Uv3S, kKavexFieldPrivate);
    kx.Field("m_Normals", &Self::m_Normals, kKavexFieldPrivate);
    kx.Field("m_Tangents", &Self::m_Tangents, kKavexFieldPrivate);
    kx.Field("m_Indices", &Self::m_Indices, kKavexFieldPrivate);
    kx.Field("m_ListsInitialized", &Self::m_ListsInitialized, kKavexFieldPrivate);
    kx.Method<static_cast<Empty>(&Self::ctor)>(".ctor");
    kx.Method<static_cast<FromMesh>(&Self::ctor)>(".ctor");
    kx.Method<&Self::Clear>("Clear");
    kx.Method<&Self::get_currentVertCount>("get_currentVertCount");
    kx.Method<&Self::get_currentIndexCount>("get_currentIndexCount");
    kx.Method<&Self::PopulateUIVertex>("PopulateUIVertex");
    kx.Method<&Self::SetUIVertex>("SetUIVertex");
    kx.Method<static_cast<AddFull>(&Self::AddVert)>("AddVert");
    kx.Method<static_cast<AddTwoUVs>(&Self::AddVert)>("AddVert");
    kx.Method<static_cast<AddSimple>(&Self::AddVert)>("AddVert");
    kx.Method<static_cast<AddRecord>(&Self::AddVert)>("AddVert");
    kx.Method<&Self::AddTriangle>("AddTriangle");
    kx.Method<&Self::AddUIVertexQuad>("AddUIVertexQuad");
    kx.Method<&Self::AddUIVertexStream>("AddUIVertexStream");
    kx.Method<&Self::AddUIVertexTriangleStream>("AddUIVertexTriangleStream");
    kx.Method<&Self::GetUIVertexStream>("GetUIVertexStream");
    kx.Method<&Self::FillMesh>("FillMesh");
    kx.Method<&Self::Dispose>("Dispose");
KX_END()
