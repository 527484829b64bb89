#include "managed/text/UIVertexStreams.h"
#include "managed/corlib/CorlibListDescription.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UIVertexStreams
{
namespace
{
template <class T>
void RequireList(const List<T>* list, const char* name)
{
    if (!list)
        CorlibRaise("ArgumentNullException", name);
}

void RequireChannels(const ChannelLists& channels)
{
    RequireList(channels.positions, "positions");
    RequireList(channels.colors, "colors");
    RequireList(channels.uv0, "uv0S");
    RequireList(channels.uv1, "uv1S");
    RequireList(channels.uv2, "uv2S");
    RequireList(channels.uv3, "uv3S");
    RequireList(channels.normals, "normals");
    RequireList(channels.tangents, "tangents");
}

// The backing array with room for count items: kept when long enough, else one of exactly count.
template <class T>
T* StorageFor(List<T>* list, int32_t count)
{
    if (!list->m_Items || list->m_Items->Length() < static_cast<uintptr_t>(count))
    {
        auto* items = static_cast<KavexArrayOf<T>*>(KavexArrayNew(System::Collections::Generic::ElementClassOf<T>(), static_cast<uintptr_t>(count)));
        if (!items)
            CorlibRaise("InvalidOperationException", "Out of memory growing a list");
        KavexGCWriteBarrier(&list->m_Items, items);
    }
    return count > 0 ? &(*list->m_Items)[0] : nullptr;
}

template <class T>
void Finish(List<T>* list, int32_t count)
{
    list->m_Size = count;
    ++list->m_Version;
}

template <class T>
const T& At(const List<T>* list, int32_t index)
{
    return (*list->m_Items)[index];
}
} // namespace

void SplitUIVertexStreams(List<UIVertex>* vertices, const ChannelLists& channels)
{
    RequireList(vertices, "verts");
    RequireChannels(channels);
    const int32_t n = vertices->m_Size;
    Vector3* positions = StorageFor(channels.positions, n);
    Color32* colors = StorageFor(channels.colors, n);
    Vector2* uvs[4] = {StorageFor(channels.uv0, n), StorageFor(channels.uv1, n), StorageFor(channels.uv2, n), StorageFor(channels.uv3, n)};
    Vector3* normals = StorageFor(channels.normals, n);
    Vector4* tangents = StorageFor(channels.tangents, n);
    for (int32_t i = 0; i < n; ++i)
    {
        const UIVertex& vertex = At(vertices, i);
        positions[i] = vertex.position;
        normals[i] = vertex.normal;
        colors[i] = vertex.color;
        uvs[0][i] = vertex.uv0;
        uvs[1][i] = vertex.uv1;
        uvs[2][i] = vertex.uv2;
        uvs[3][i] = vertex.uv3;
        tangents[i] = vertex.tangent;
    }
    Finish(channels.positions, n);
    Finish(channels.colors, n);
    Finish(channels.uv0, n);
    Finish(channels.uv1, n);
    Finish(channels.uv2, n);
    Finish(channels.uv3, n);
    Finish(channels.normals, n);
    Finish(channels.tangents, n);
}

void SplitIndicesStreams(List<UIVertex>* vertices, List<int32_t>* indices)
{
    RequireList(vertices, "verts");
    RequireList(indices, "indices");
    const int32_t n = vertices->m_Size;
    int32_t* out = StorageFor(indices, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = i;
    Finish(indices, n);
}

void CreateUIVertexStream(List<UIVertex>* vertices, const ChannelLists& channels, List<int32_t>* indices)
{
    RequireList(vertices, "verts");
    RequireChannels(channels);
    RequireList(indices, "indices");
    const int32_t counts[] = {channels.positions->m_Size, channels.colors->m_Size, channels.uv0->m_Size, channels.uv1->m_Size,
                              channels.uv2->m_Size,       channels.uv3->m_Size,    channels.normals->m_Size, channels.tangents->m_Size};
    int32_t shortest = counts[0];
    for (const int32_t count : counts)
        shortest = count < shortest ? count : shortest;
    const int32_t m = indices->m_Size;
    // Checked before anything is written, so a bad index leaves the vertex list as it was.
    for (int32_t j = 0; j < m; ++j)
    {
        const int32_t k = At(indices, j);
        if (k < 0 || k >= shortest)
            CorlibRaise("ArgumentException", "An index is outside one of the vertex channel lists.");
    }
    UIVertex* out = StorageFor(vertices, m);
    for (int32_t j = 0; j < m; ++j)
    {
        const int32_t k = At(indices, j);
        UIVertex& vertex = out[j];
        vertex.position = At(channels.positions, k);
        vertex.normal = At(channels.normals, k);
        vertex.tangent = At(channels.tangents, k);
        vertex.color = At(channels.colors, k);
        vertex.uv0 = At(channels.uv0, k);
        vertex.uv1 = At(channels.uv1, k);
        vertex.uv2 = At(channels.uv2, k);
        vertex.uv3 = At(channels.uv3, k);
    }
    Finish(vertices, m);
}
} // namespace QuarnEngine::UIVertexStreams

using QuarnEngine::UIVertex;

// The list the vertex streams take.
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", System::Collections::Generic::List<UIVertex>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
