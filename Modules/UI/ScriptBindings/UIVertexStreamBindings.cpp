// The canvas renderer's vertex stream conversions between a managed list of UI vertices and one
// managed list per channel. Each list written goes through its backing array (kept when long
// enough, else replaced by one of exactly the needed length), then gets its count and a new
// version.
#include <cstring>
#include <initializer_list>
#include <utility>
#include "Modules/UI/ScriptBindings/UIBindings.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"

namespace UIBindings
{
namespace
{
// The managed records the lists hold, byte for byte.
struct StreamVector2 { float v[2]; };
struct StreamVector3 { float v[3]; };
struct StreamVector4 { float v[4]; };
struct StreamColor32 { uint8_t rgba[4]; };
// Position, normal, tangent, colour and the four UV pairs lie at bytes 0, 12, 24, 40 and 44. Both
// conversions read or write whole vertices through this layout, so reordering the fields would
// swap channels without changing the size.
struct StreamUIVertex
{
    StreamVector3 position;
    StreamVector3 normal;
    StreamVector4 tangent;
    StreamColor32 color;
    StreamVector2 uv[4];
};
// The fields add up as 12 + 12 + 16 + 4 + 32. The same sizeof is compared with the element size of
// the managed array and handed to the fill call, so padding here would make real vertex lists be
// refused.
static_assert(sizeof(StreamUIVertex) == 76, "a UI vertex is 76 bytes in managed lists");

// The items a list holds and how many of them count.
template <class T>
struct StreamListItems
{
    const T* items = nullptr;
    size_t count = 0;
};

// Finds m_Size by name and reads it at its offset inside the object. The list must not be null,
// since its class is asked for first; a class without that field raises.
int32_t StreamListSize(ScriptingObjectPtr list)
{
    ScriptingFieldPtr field = Scripting::GetFieldFromName(Scripting::GetObjectClass(list), "m_Size");
    if (!field)
        Scripting::RaiseArgumentException("%s", "A vertex stream must be a System.Collections.Generic.List`1.");
    int32_t size = 0;
    memcpy(&size, reinterpret_cast<const char*>(list) + Scripting::GetFieldOffset(field), sizeof(size));
    return size;
}

// A null list, one that is not a List`1 of T-sized records, or a count past its storage raises.
template <class T>
StreamListItems<T> ReadStreamList(ScriptingObjectPtr list, const char* name)
{
    if (!list)
        Scripting::RaiseArgumentNullException(name);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArrayPtr array = Scripting::ExtractArrayFromList(list, &exception);
    if (exception)
        Scripting::RaiseManagedException(exception);
    const int32_t size = StreamListSize(list);
    StreamListItems<T> result;
    // An empty list returns here with null items and a count of 0, before its array or element
    // size is looked at.
    if (size <= 0)
        return result;
    // Only the record size is compared, so another struct of the same size also passes. A count of
    // 5 over an array of 4 raises here, which keeps the callers' loops inside the storage. The
    // cast is sound because size is positive by now.
    if (!array || Scripting::GetManagedArrayElementSize(array) != sizeof(T) ||
        static_cast<size_t>(size) > Scripting::GetScriptingArraySize(array))
        Scripting::RaiseArgumentException("The list %s does not hold %d records of its kind.", name, size);
    // The pointer goes straight into the managed array and nothing is copied, so the result is
    // only good while the list keeps that array.
    result.items = Scripting::GetScriptingArrayStart<T>(array);
    result.count = static_cast<size_t>(size);
    return result;
}

// The storage for count records of the list's own item class; a null list or one of other
// records raises.
template <class T>
T* BeginStreamFill(ScriptingObjectPtr list, const char* name, size_t count)
{
    if (!list)
        Scripting::RaiseArgumentNullException(name);
    // The item class comes from the declared type of m_Items, not from the current array, so it is
    // known even when a new array has to be made. Without that field itemClass and array stay
    // null, and the argument error below is raised.
    ScriptingFieldPtr items = Scripting::GetFieldFromName(Scripting::GetObjectClass(list), "m_Items");
    ScriptingClassPtr itemClass = items ? Scripting::ClassFromTypeOrElement(Scripting::GetFieldType(items)) : nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArrayPtr array = itemClass ? Scripting::BeginFillManagedValueList(list, itemClass, sizeof(T), count, &exception) : nullptr;
    // An exception from the fill call is passed on first, so the general message below covers only
    // the cases that came without one.
    if (exception)
        Scripting::RaiseManagedException(exception);
    if (!array)
        Scripting::RaiseArgumentException("The list %s cannot hold the records written.", name);
    // With nothing to write the pointer is null; callers then run no loop iteration but still call
    // EndFillManagedList to set the count to 0.
    return count ? Scripting::GetScriptingArrayStart<T>(array) : nullptr;
}

// Every channel list is looked at before any is written.
void RequireStreamLists(std::initializer_list<std::pair<ScriptingObjectPtr, const char*>> lists)
{
    for (const auto& [list, name] : lists)
    {
        if (!list)
            Scripting::RaiseArgumentNullException(name);
    }
}
} // namespace

void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    const StreamListItems<StreamUIVertex> source = ReadStreamList<StreamUIVertex>(vertices, "verts");
    // The null check covers all eight outputs before the first BeginStreamFill, because that call
    // may already replace a list's storage. A null tangents list thus raises while positions is
    // still untouched.
    RequireStreamLists({{positions, "positions"}, {colors, "colors"}, {uv0, "uv0S"}, {uv1, "uv1S"}, {uv2, "uv2S"}, {uv3, "uv3S"},
                        {normals, "normals"}, {tangents, "tangents"}});
    const size_t n = source.count;
    StreamVector3* outPositions = BeginStreamFill<StreamVector3>(positions, "positions", n);
    StreamColor32* outColors = BeginStreamFill<StreamColor32>(colors, "colors", n);
    StreamVector2* outUVs[4] = {BeginStreamFill<StreamVector2>(uv0, "uv0S", n), BeginStreamFill<StreamVector2>(uv1, "uv1S", n),
                                BeginStreamFill<StreamVector2>(uv2, "uv2S", n), BeginStreamFill<StreamVector2>(uv3, "uv3S", n)};
    StreamVector3* outNormals = BeginStreamFill<StreamVector3>(normals, "normals", n);
    StreamVector4* outTangents = BeginStreamFill<StreamVector4>(tangents, "tangents", n);
    // Entry i of each channel comes from vertex i, so the eight lists stay parallel and can be
    // joined again by index.
    for (size_t i = 0; i < n; ++i)
    {
        const StreamUIVertex& vertex = source.items[i];
        outPositions[i] = vertex.position;
        outColors[i] = vertex.color;
        for (int uv = 0; uv < 4; ++uv)
            outUVs[uv][i] = vertex.uv[uv];
        outNormals[i] = vertex.normal;
        outTangents[i] = vertex.tangent;
    }
    // The counts are set once all data is in place. For an empty source this still runs and leaves
    // each channel list with a count of 0.
    for (ScriptingObjectPtr list : {positions, colors, uv0, uv1, uv2, uv3, normals, tangents})
        Scripting::EndFillManagedList(list, n);
}

void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    // Only the count is used, but reading the list as UI vertices also applies the null and record
    // size checks.
    const size_t n = ReadStreamList<StreamUIVertex>(vertices, "verts").count;
    RequireStreamLists({{indices, "indices"}});
    int32_t* out = BeginStreamFill<int32_t>(indices, "indices", n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int32_t>(i);
    Scripting::EndFillManagedList(indices, n);
}

void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    const auto inPositions = ReadStreamList<StreamVector3>(positions, "positions");
    const auto inColors = ReadStreamList<StreamColor32>(colors, "colors");
    const StreamListItems<StreamVector2> inUVs[4] = {ReadStreamList<StreamVector2>(uv0, "uv0S"), ReadStreamList<StreamVector2>(uv1, "uv1S"),
                                                     ReadStreamList<StreamVector2>(uv2, "uv2S"), ReadStreamList<StreamVector2>(uv3, "uv3S")};
    const auto inNormals = ReadStreamList<StreamVector3>(normals, "normals");
    const auto inTangents = ReadStreamList<StreamVector4>(tangents, "tangents");
    const auto inIndices = ReadStreamList<int32_t>(indices, "indices");

    // Every index is checked before anything is written.
    size_t channelCount = inPositions.count;
    // The shortest channel sets the limit, since one index reads all eight. With seven channels of
    // 4 entries and a uv3 of 3, channelCount is 3 and index 3 raises. One empty channel makes
    // every index invalid, while an empty index list still passes.
    for (const size_t count : {inColors.count, inUVs[0].count, inUVs[1].count, inUVs[2].count, inUVs[3].count, inNormals.count, inTangents.count})
        channelCount = count < channelCount ? count : channelCount;
    for (size_t j = 0; j < inIndices.count; ++j)
    {
        const int32_t k = inIndices.items[j];
        if (k < 0 || static_cast<size_t>(k) >= channelCount)
            Scripting::RaiseArgumentException("Index %d at %zu is outside the vertex channels (%zu vertices).", k, j, channelCount);
    }

    // The output is looked at last, so a bad channel or index is reported before a null vertex
    // list.
    RequireStreamLists({{vertices, "verts"}});
    const size_t m = inIndices.count;
    // The output is as long as the index list, not the channels: 4 entries per channel with
    // indices 0, 1, 2, 2, 3, 0 give 6 vertices, entries 0 and 2 being copied twice.
    StreamUIVertex* out = BeginStreamFill<StreamUIVertex>(vertices, "verts", m);
    for (size_t j = 0; j < m; ++j)
    {
        // The cast cannot wrap, as the loop above has refused negative indices.
        const size_t k = static_cast<size_t>(inIndices.items[j]);
        StreamUIVertex& vertex = out[j];
        vertex.position = inPositions.items[k];
        vertex.normal = inNormals.items[k];
        vertex.tangent = inTangents.items[k];
        vertex.color = inColors.items[k];
        for (int uv = 0; uv < 4; ++uv)
            vertex.uv[uv] = inUVs[uv].items[k];
    }
    Scripting::EndFillManagedList(vertices, m);
}
} // namespace UIBindings
