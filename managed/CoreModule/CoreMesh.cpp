// QuarnEngine.Mesh, QuarnEngine.MeshFilter and QuarnEngine.MeshRenderer: the
// channel bookkeeping (channel, element format and dimension of each member),
// the readability and sub-mesh checks, and arrays and lists handed to the
// engine without a managed copy.
#include "managed/CoreModule/CoreMesh.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"

using namespace QuarnEngine;

namespace
{
using System::Collections::Generic::List;

// QuarnEngine.Rendering.VertexAttribute.
enum VertexAttribute : int32_t
{
    // These values are passed to the engine as channel numbers. The texture coordinate sets must
    // stay consecutive from kAttributeTexCoord0, because GetUVChannel adds the set index to it:
    // set 7 is channel 11.
    kAttributePosition = 0,
    kAttributeNormal = 1,
    kAttributeTangent = 2,
    kAttributeColor = 3,
    kAttributeTexCoord0 = 4,
};
// QuarnEngine.Mesh/InternalVertexChannelType.
constexpr int32_t kChannelFloat = 0;
// Element format of the colour channel, used by get_colors32 and SetColors; the other channel
// members use kChannelFloat.
constexpr int32_t kChannelColor32 = 2;
// Bounds the checks in DefaultDimensionForChannel, GetUVChannel and SetUVs. The messages spell out
// "0 to 7", so they have to change together with this number.
constexpr int32_t kUVSetCount = 8;

// Gives call sites the address of the class slot instead of the class it holds at that moment.
KavexClass* const* MeshSlot()
{
    return &gKavexClassSlot<Mesh>;
}

template <class T>
KavexArrayOf<T>* NewEmptyArray()
{
    return static_cast<KavexArrayOf<T>*>(KavexArrayNew(gKavexClassSlot<T>, 0));
}

void LogMeshScriptError(const core::string& text)
{
    DebugLogError(KavexStringNew(text.c_str()));
}

core::string NameOf(Mesh* mesh)
{
    // GetName is looked up on Object, the base class, and takes the mesh as its one managed
    // argument.
    static const KavexInternalCallSite<KavexString*(Object*)> site(&gKavexClassSlot<Object>, "GetName", 1);
    return Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(site(mesh)));
}

KavexArray* GetAllocArrayFromChannelImpl(Mesh* mesh, int32_t channel, int32_t format, int32_t dimension)
{
    // The count leaves out the instance: four C++ parameters, but 3 managed ones. The same holds
    // for the other instance call sites here.
    static const KavexInternalCallSite<KavexArray*(Mesh*, int32_t, int32_t, int32_t)> site(MeshSlot(), "GetAllocArrayFromChannelImpl", 3);
    return site(mesh, channel, format, dimension);
}

// Shared path of the channel getters. An unreadable mesh or an absent channel gives an empty
// array, so scripts can loop over the result; null comes back only if the engine returns null or
// an array of another element type.
template <class T>
KavexArrayOf<T>* GetAllocArrayFromChannel(MeshApi* mesh, int32_t channel, int32_t format, int32_t dimension)
{
    // Readability is tested first and its failure is reported. A missing channel, tested next, is
    // an ordinary state and gives an empty array without an error.
    if (!mesh->get_canAccess())
    {
        mesh->PrintErrorCantAccessChannel(channel);
        return NewEmptyArray<T>();
    }
    if (!mesh->HasChannel(channel))
        return NewEmptyArray<T>();
    KavexArray* values = GetAllocArrayFromChannelImpl(mesh, channel, format, dimension);
    // The static_cast below checks nothing at run time, so the class is first compared with the
    // one-dimensional array of T.
    if (values && KavexObjectGetClass(values) != KavexClassGetArrayClass(gKavexClassSlot<T>, 1))
        return nullptr;
    return static_cast<KavexArrayOf<T>*>(values);
}

// For float channels only, and T has to fit the default dimension: Vector3 for 3, Vector4 for 4,
// Vector2 for 2. get_uv2, for example, asks for channel 5 with dimension 2.
template <class T>
KavexArrayOf<T>* GetChannel(MeshApi* mesh, int32_t channel)
{
    return GetAllocArrayFromChannel<T>(mesh, channel, kChannelFloat, MeshApi::DefaultDimensionForChannel(channel));
}

template <class T>
void SetListForChannel(MeshApi* mesh, int32_t channel, int32_t format, int32_t dimension, List<T>* list)
{
    // m_Items can be longer than the list, so m_Size goes along as the count: 3 vertices in an
    // array with room for 4 send 3. A null list becomes a null array with count 0.
    mesh->SetSizedArrayForChannel(channel, format, dimension, list ? list->m_Items : nullptr, list ? list->m_Size : 0);
}

// The caller owns the call site and passes its public name in what, which is used only in the
// error text. An unreadable mesh is left as it was.
void RecalculateIfReadable(MeshApi* mesh, const KavexInternalCallSite<void(Mesh*)>& site, const char* what)
{
    if (mesh->get_canAccess())
        site(mesh);
    else
        LogMeshScriptError(Format("Not allowed to call %s() on mesh '%s'", what, NameOf(mesh).c_str()));
}

struct MeshRendererMembers : MeshRenderer
{
    // Empty on purpose: the class table needs a function to bind to this name, and calling it has
    // no effect.
    void DontStripMeshRenderer() {}
};

struct MeshFilterMembers : MeshFilter
{
    void DontStripMeshFilter() {}
};
} // namespace

// ---- Channel bookkeeping and checks ----

int32_t MeshApi::DefaultDimensionForChannel(int32_t channel)
{
    if (channel == kAttributePosition || channel == kAttributeNormal)
        return 3;
    if (channel == kAttributeTangent || channel == kAttributeColor)
        return 4;
    // Covers channels 4 to 11, the eight texture coordinate sets; channel 12 falls through to the
    // exception.
    if (channel >= kAttributeTexCoord0 && channel < kAttributeTexCoord0 + kUVSetCount)
        return 2;
    // No return follows, so this path depends on CorlibRaise not coming back.
    CorlibRaise("ArgumentException", Format("Mesh channel %d has no default dimension.", channel).c_str());
}

int32_t MeshApi::GetUVChannel(int32_t uvIndex)
{
    // Raises for a bad set, while SetUVs logs. SetUVs therefore tests the range itself before it
    // calls this.
    if (uvIndex < 0 || uvIndex >= kUVSetCount)
        CorlibRaise("ArgumentException", Format("Texture coordinate set %d is out of the range 0 to 7.", uvIndex).c_str());
    return kAttributeTexCoord0 + uvIndex;
}

bool MeshApi::get_canAccess()
{
    // Built on the first call and reused by every mesh, since the instance is passed with each
    // call. The other call sites in these members work the same way.
    static const KavexInternalCallSite<bool(Mesh*)> site(MeshSlot(), "get_canAccess", 0);
    return site(this);
}

int32_t MeshApi::get_subMeshCount()
{
    static const KavexInternalCallSite<int32_t(Mesh*)> site(MeshSlot(), "get_subMeshCount", 0);
    return site(this);
}

bool MeshApi::HasChannel(int32_t channel)
{
    static const KavexInternalCallSite<bool(Mesh*, int32_t)> site(MeshSlot(), "HasChannel", 1);
    return site(this, channel);
}

void MeshApi::PrintErrorCantAccessChannel(int32_t channel)
{
    static const KavexInternalCallSite<void(Mesh*, int32_t)> site(MeshSlot(), "PrintErrorCantAccessChannel", 1);
    site(this, channel);
}

// The index counterpart of PrintErrorCantAccessChannel. The text is put together here, whereas the
// channel error is left to the engine.
void MeshApi::PrintErrorCantAccessIndices()
{
    LogMeshScriptError(Format("Not allowed to access triangles/indices on mesh '%s' (isReadable is false; Read/Write must be "
                              "enabled in import settings)",
                              NameOf(this).c_str()));
}

// Gate for GetIndices and SetTriangles: it logs the reason itself, so on false the caller only has
// to stop. The indices flag affects the message alone: true reads "getting indices", false
// "setting triangles".
bool MeshApi::CheckCanAccessSubmesh(int32_t subMesh, bool indices)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessIndices();
        return false;
    }
    // With two sub-meshes, 0 and 1 pass while -1 and 2 are logged and refused.
    if (subMesh >= 0 && subMesh < get_subMeshCount())
        return true;
    LogMeshScriptError(Format("Failed %s %s. Submesh index %d is out of bounds on mesh '%s'.", indices ? "getting" : "setting",
                              indices ? "indices" : "triangles", subMesh, NameOf(this).c_str()));
    return false;
}

// Array and list setters both end here, so this one readability test covers all channel writes.
// The count is in elements, not bytes, and may be smaller than the array.
void MeshApi::SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, KavexArray* values, int32_t count)
{
    static const KavexInternalCallSite<void(Mesh*, int32_t, int32_t, int32_t, KavexArray*, int32_t)> site(
        MeshSlot(), "SetArrayForChannelImpl", 5);
    if (!get_canAccess())
    {
        PrintErrorCantAccessChannel(channel);
        return;
    }
    site(this, channel, format, dimension, values, count);
}

// Sends the whole array as floats of the channel's default dimension. Color32 data must not take
// this route; SetColors passes its own format.
void MeshApi::SetArrayForChannel(int32_t channel, KavexArray* values)
{
    SetSizedArrayForChannel(channel, kChannelFloat, DefaultDimensionForChannel(channel), values,
                            values ? static_cast<int32_t>(values->m_Length) : 0);
}

// Forwards without any check. Callers test readability first and, when they name a sub-mesh, its
// index too.
void MeshApi::SetIndicesImpl(int32_t subMesh, int32_t topology, KavexArray* indices, int32_t count, bool calculateBounds,
                             int32_t baseVertex)
{
    static const KavexInternalCallSite<void(Mesh*, int32_t, int32_t, KavexArray*, int32_t, bool, int32_t)> site(
        MeshSlot(), "SetIndicesImpl", 6);
    site(this, subMesh, topology, indices, count, calculateBounds, baseVertex);
}

// ---- Members ----

void MeshApi::ctor()
{
    // Internal_Create is registered as static, so the wrapper is an ordinary argument and the
    // count is 1, not 0.
    static const KavexInternalCallSite<void(Mesh*)> site(MeshSlot(), "Internal_Create", 1);
    site(this);
}

KavexArrayOf<Vector3>* MeshApi::get_vertices() { return GetChannel<Vector3>(this, kAttributePosition); }
KavexArrayOf<Vector3>* MeshApi::get_normals() { return GetChannel<Vector3>(this, kAttributeNormal); }
KavexArrayOf<Vector4>* MeshApi::get_tangents() { return GetChannel<Vector4>(this, kAttributeTangent); }
KavexArrayOf<Vector2>* MeshApi::get_uv() { return GetChannel<Vector2>(this, kAttributeTexCoord0); }
KavexArrayOf<Vector2>* MeshApi::get_uv2() { return GetChannel<Vector2>(this, kAttributeTexCoord0 + 1); }
KavexArrayOf<Vector2>* MeshApi::get_uv3() { return GetChannel<Vector2>(this, kAttributeTexCoord0 + 2); }
KavexArrayOf<Vector2>* MeshApi::get_uv4() { return GetChannel<Vector2>(this, kAttributeTexCoord0 + 3); }
KavexArrayOf<Color32>* MeshApi::get_colors32()
{
    // Cannot go through GetChannel, which asks for kChannelFloat; a Color32 holds its four
    // components in the colour format.
    return GetAllocArrayFromChannel<Color32>(this, kAttributeColor, kChannelColor32, 4);
}
void MeshApi::set_vertices(KavexArrayOf<Vector3>* values) { SetArrayForChannel(kAttributePosition, values); }
void MeshApi::set_normals(KavexArrayOf<Vector3>* values) { SetArrayForChannel(kAttributeNormal, values); }
void MeshApi::set_tangents(KavexArrayOf<Vector4>* values) { SetArrayForChannel(kAttributeTangent, values); }
void MeshApi::set_uv(KavexArrayOf<Vector2>* values) { SetArrayForChannel(kAttributeTexCoord0, values); }
void MeshApi::set_uv2(KavexArrayOf<Vector2>* values) { SetArrayForChannel(kAttributeTexCoord0 + 1, values); }
// The dimensions written out in these list setters have to match both the element type and
// DefaultDimensionForChannel.
void MeshApi::SetVertices(List<Vector3>* list) { SetListForChannel(this, kAttributePosition, kChannelFloat, 3, list); }
void MeshApi::SetNormals(List<Vector3>* list) { SetListForChannel(this, kAttributeNormal, kChannelFloat, 3, list); }
void MeshApi::SetTangents(List<Vector4>* list) { SetListForChannel(this, kAttributeTangent, kChannelFloat, 4, list); }
void MeshApi::SetColors(List<Color32>* list) { SetListForChannel(this, kAttributeColor, kChannelColor32, 4, list); }

void MeshApi::SetUVs(int32_t uvIndex, List<Vector2>* list)
{
    // A bad set is logged and dropped here, before GetUVChannel could raise. Set 2 passes and
    // becomes channel 6.
    if (uvIndex < 0 || uvIndex >= kUVSetCount)
    {
        LogMeshScriptError(Format("SetUVs: texture coordinate set %d is out of the range 0 to 7; nothing was changed.", uvIndex));
        return;
    }
    SetListForChannel(this, GetUVChannel(uvIndex), kChannelFloat, 2, list);
}

void MeshApi::set_triangles(KavexArrayOf<int32_t>* indices)
{
    // Only readability is tested. CheckCanAccessSubmesh would reject the -1 passed below, which
    // stands for the whole mesh and not for an existing sub-mesh.
    if (!get_canAccess())
    {
        PrintErrorCantAccessIndices();
        return;
    }
    // A null array is passed on with count 0. Bounds are recalculated by the same call, as in
    // SetTriangles.
    SetIndicesImpl(-1, 0, indices, indices ? static_cast<int32_t>(indices->m_Length) : 0, true, 0);
}

KavexArrayOf<int32_t>* MeshApi::GetIndices(int32_t subMesh)
{
    static const KavexInternalCallSite<KavexArrayOf<int32_t>*(Mesh*, int32_t, bool)> site(MeshSlot(), "GetIndicesImpl", 2);
    // A refused request gives an empty array, never null, after the check has logged why.
    if (!CheckCanAccessSubmesh(subMesh, true))
        return NewEmptyArray<int32_t>();
    return site(this, subMesh, true);
}

void MeshApi::SetTriangles(List<int32_t>* triangles, int32_t subMesh)
{
    // The sub-mesh has to exist already: on a mesh with one, only index 0 is accepted, and this
    // call does not add another.
    if (!CheckCanAccessSubmesh(subMesh, false))
        return;
    // As with the channel lists, m_Size limits how much of the backing array is used.
    SetIndicesImpl(subMesh, 0, triangles ? triangles->m_Items : nullptr, triangles ? triangles->m_Size : 0, true, 0);
}

void MeshApi::Clear()
{
    static const KavexInternalCallSite<void(Mesh*, bool)> site(MeshSlot(), "ClearImpl", 1);
    // Unlike the setters, this goes to the engine without a readability test.
    site(this, true);
}

void MeshApi::RecalculateBounds()
{
    static const KavexInternalCallSite<void(Mesh*)> site(MeshSlot(), "RecalculateBoundsImpl", 0);
    // The name given here is the one scripts call, not the Impl name of the engine method, so that
    // the error text matches the script's code.
    RecalculateIfReadable(this, site, "RecalculateBounds");
}

void MeshApi::RecalculateNormals()
{
    static const KavexInternalCallSite<void(Mesh*)> site(MeshSlot(), "RecalculateNormalsImpl", 0);
    RecalculateIfReadable(this, site, "RecalculateNormals");
}

// Differs from set_mesh only in the engine method it reaches; the mesh pointer is passed on
// unchanged, null included.
void MeshFilterApi::set_sharedMesh(Mesh* mesh)
{
    static const KavexInternalCallSite<void(MeshFilter*, Mesh*)> site(&gKavexClassSlot<MeshFilter>, "set_sharedMesh", 1);
    site(this, mesh);
}

void MeshFilterApi::set_mesh(Mesh* mesh)
{
    static const KavexInternalCallSite<void(MeshFilter*, Mesh*)> site(&gKavexClassSlot<MeshFilter>, "set_mesh", 1);
    site(this, mesh);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Mesh", Mesh, Object)
    using Api = MeshApi;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The only static engine call of this class, which is why its signature names the mesh. The
    // instance signatures below omit it, while their call sites put it first.
    kx.StaticInternalCall<void(Mesh*)>("Internal_Create");
    kx.InternalCall<KavexArrayOf<int32_t>*(int32_t, bool)>("GetIndicesImpl");
    kx.InternalCall<void(int32_t, int32_t, KavexArray*, int32_t, bool, int32_t)>("SetIndicesImpl");
    kx.InternalCall<void(int32_t)>("PrintErrorCantAccessChannel");
    kx.InternalCall<bool(int32_t)>("HasChannel");
    // Name and parameter count have to agree with the call site: five types here, the count 5
    // there, and six C++ parameters including the mesh.
    kx.InternalCall<void(int32_t, int32_t, int32_t, KavexArray*, int32_t)>("SetArrayForChannelImpl");
    kx.InternalCall<KavexArray*(int32_t, int32_t, int32_t)>("GetAllocArrayFromChannelImpl");
    kx.InternalCall<bool()>("get_canAccess");
    kx.InternalCall<int32_t()>("get_subMeshCount");
    kx.InternalCall<void(bool)>("ClearImpl");
    kx.InternalCall<void()>("RecalculateBoundsImpl");
    kx.InternalCall<void()>("RecalculateNormalsImpl");
    kx.Method<&Api::ctor>(".ctor");
    kx.Method<&Api::get_vertices>("get_vertices");
    kx.Method<&Api::set_vertices>("set_vertices");
    kx.Method<&Api::get_normals>("get_normals");
    kx.Method<&Api::set_normals>("set_normals");
    kx.Method<&Api::get_tangents>("get_tangents");
    kx.Method<&Api::set_tangents>("set_tangents");
    kx.Method<&Api::get_uv>("get_uv");
    kx.Method<&Api::set_uv>("set_uv");
    kx.Method<&Api::get_uv2>("get_uv2");
    kx.Method<&Api::set_uv2>("set_uv2");
    kx.Method<&Api::get_uv3>("get_uv3");
    kx.Method<&Api::get_uv4>("get_uv4");
    kx.Method<&Api::get_colors32>("get_colors32");
    kx.Method<&Api::SetVertices>("SetVertices");
    kx.Method<&Api::SetNormals>("SetNormals");
    kx.Method<&Api::SetTangents>("SetTangents");
    kx.Method<&Api::SetColors>("SetColors");
    kx.Method<&Api::SetUVs>("SetUVs");
    kx.Method<&Api::set_triangles>("set_triangles");
    kx.Method<&Api::GetIndices>("GetIndices");
    kx.Method<&Api::SetTriangles>("SetTriangles");
    kx.Method<&Api::Clear>("Clear");
    kx.Method<&Api::RecalculateBounds>("RecalculateBounds");
    kx.Method<&Api::RecalculateNormals>("RecalculateNormals");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "MeshFilter", MeshFilter, Component)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<void(Mesh*)>("set_sharedMesh");
    kx.InternalCall<void(Mesh*)>("set_mesh");
    kx.Method<&MeshFilterApi::set_sharedMesh>("set_sharedMesh");
    kx.Method<&MeshFilterApi::set_mesh>("set_mesh");
    kx.Method<&MeshFilterMembers::DontStripMeshFilter>("DontStripMeshFilter");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "MeshRenderer", MeshRenderer, Renderer)
    kx.Flags(kKavexClassPublic);
    kx.Method<&MeshRendererMembers::DontStripMeshRenderer>("DontStripMeshRenderer");
KX_END()

// The lists the mesh setters take.
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<Vector3>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // Ties this instantiation to the open List`1 definition. The four list blocks differ only in
    // element type, so a change to one belongs in all.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<Vector4>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<Vector2>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<Color32>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
