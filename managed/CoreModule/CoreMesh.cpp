// QuarnEngine.Mesh, QuarnEngine.MeshFilter and QuarnEngine.MeshRenderer: the
// channel bookkeeping (channel, element format and dimension of each member),
// the readability and sub-mesh checks, and arrays and lists handed to the
// engine without a managed copy.
#include "managed/CoreModule/CoreMeshTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"

using namespace QuarnEngine;

namespace
{
using System::Collections::Generic::List;

// QuarnEngine.Rendering.VertexAttribute.
enum VertexAttribute : int32_t
{
    kAttributePosition = 0,
    kAttributeNormal = 1,
    kAttributeTangent = 2,
    kAttributeColor = 3,
    kAttributeTexCoord0 = 4,
    kAttributeTexCoord1 = 5,
    kAttributeTexCoord2 = 6,
    kAttributeTexCoord3 = 7,
};
// QuarnEngine.Mesh/InternalVertexChannelType.
constexpr int32_t kChannelFloat = 0;
constexpr int32_t kChannelColor32 = 2;
constexpr int32_t kUVSetCount = 8;

KavexClass* const* MeshSlot()
{
    return &gKavexClassSlot<Mesh>;
}

template <class T>
KavexArrayOf<T>* NewEmptyArray()
{
    return static_cast<KavexArrayOf<T>*>(KavexArrayNew(gKavexClassSlot<T>, 0));
}

void LogMeshScriptError(const char* text)
{
    DebugLogError(KavexStringNew(text));
}

struct MeshMembers : Mesh
{
    // ---- Internal calls ----
    static void InternalCreate(Mesh* mesh)
    {
        static const KavexInternalCallSite<void(Mesh*)> site(MeshSlot(), "Internal_Create", 1);
        site(mesh);
    }
    bool CanAccess()
    {
        static const KavexInternalCallSite<bool(Mesh*)> site(MeshSlot(), "get_canAccess", 0);
        return site(this);
    }
    int32_t SubMeshCount()
    {
        static const KavexInternalCallSite<int32_t(Mesh*)> site(MeshSlot(), "get_subMeshCount", 0);
        return site(this);
    }
    bool HasChannel(int32_t channel)
    {
        static const KavexInternalCallSite<bool(Mesh*, int32_t)> site(MeshSlot(), "HasChannel", 1);
        return site(this, channel);
    }
    void PrintErrorCantAccessChannel(int32_t channel)
    {
        static const KavexInternalCallSite<void(Mesh*, int32_t)> site(MeshSlot(), "PrintErrorCantAccessChannel", 1);
        site(this, channel);
    }
    void SetArrayForChannelImpl(int32_t channel, int32_t format, int32_t dimension, KavexArray* values, int32_t count)
    {
        static const KavexInternalCallSite<void(Mesh*, int32_t, int32_t, int32_t, KavexArray*, int32_t)> site(
            MeshSlot(), "SetArrayForChannelImpl", 5);
        site(this, channel, format, dimension, values, count);
    }
    KavexArray* GetAllocArrayFromChannelImpl(int32_t channel, int32_t format, int32_t dimension)
    {
        static const KavexInternalCallSite<KavexArray*(Mesh*, int32_t, int32_t, int32_t)> site(MeshSlot(),
                                                                                              "GetAllocArrayFromChannelImpl", 3);
        return site(this, channel, format, dimension);
    }
    void SetIndicesImpl(int32_t subMesh, int32_t topology, KavexArray* indices, int32_t count, bool calculateBounds, int32_t baseVertex)
    {
        static const KavexInternalCallSite<void(Mesh*, int32_t, int32_t, KavexArray*, int32_t, bool, int32_t)> site(
            MeshSlot(), "SetIndicesImpl", 6);
        site(this, subMesh, topology, indices, count, calculateBounds, baseVertex);
    }
    KavexArrayOf<int32_t>* GetIndicesImpl(int32_t subMesh, bool applyBaseVertex)
    {
        static const KavexInternalCallSite<KavexArrayOf<int32_t>*(Mesh*, int32_t, bool)> site(MeshSlot(), "GetIndicesImpl", 2);
        return site(this, subMesh, applyBaseVertex);
    }

    // ---- Channel bookkeeping ----
    static int32_t DefaultDimensionForChannel(int32_t channel)
    {
        if (channel == kAttributePosition || channel == kAttributeNormal)
            return 3;
        if (channel == kAttributeTangent || channel == kAttributeColor)
            return 4;
        if (channel >= kAttributeTexCoord0 && channel < kAttributeTexCoord0 + kUVSetCount)
            return 2;
        CorlibRaise("ArgumentException", Format("Mesh channel %d has no default dimension.", channel).c_str());
    }
    static int32_t GetUVChannel(int32_t uvIndex)
    {
        if (uvIndex < 0 || uvIndex >= kUVSetCount)
            CorlibRaise("ArgumentException", Format("Texture coordinate set %d is out of range 0 to 7.", uvIndex).c_str());
        return kAttributeTexCoord0 + uvIndex;
    }

    void SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, KavexArray* values, int32_t count)
    {
        if (!CanAccess())
        {
            PrintErrorCantAccessChannel(channel);
            return;
        }
        SetArrayForChannelImpl(channel, format, dimension, values, count);
    }
    void SetArrayForChannel(int32_t channel, KavexArray* values)
    {
        SetSizedArrayForChannel(channel, kChannelFloat, DefaultDimensionForChannel(channel), values,
                                values ? static_cast<int32_t>(values->m_Length) : 0);
    }
    template <class T>
    void SetListForChannel(int32_t channel, int32_t format, int32_t dimension, List<T>* list)
    {
        // The list's own storage: no managed copy.
        KavexArray* items = list ? list->m_Items : nullptr;
        SetSizedArrayForChannel(channel, format, dimension, items, list ? list->m_Size : 0);
    }
    template <class T>
    KavexArrayOf<T>* GetAllocArrayFromChannel(int32_t channel, int32_t format, int32_t dimension)
    {
        if (!CanAccess())
        {
            PrintErrorCantAccessChannel(channel);
            return NewEmptyArray<T>();
        }
        if (!HasChannel(channel))
            return NewEmptyArray<T>();
        KavexArray* values = GetAllocArrayFromChannelImpl(channel, format, dimension);
        if (values && KavexObjectGetClass(values) != KavexClassGetArrayClass(gKavexClassSlot<T>, 1))
            return nullptr;
        return static_cast<KavexArrayOf<T>*>(values);
    }
    template <class T>
    KavexArrayOf<T>* GetChannel(int32_t channel)
    {
        return GetAllocArrayFromChannel<T>(channel, kChannelFloat, DefaultDimensionForChannel(channel));
    }

    // ---- Sub-mesh checks ----
    void PrintErrorCantAccessIndices()
    {
        LogMeshScriptError(Format("Not allowed to access triangles/indices on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)",
                                  NameText().c_str())
                               .c_str());
    }
    bool CheckCanAccessSubmesh(int32_t subMesh, const char* what)
    {
        if (!CanAccess())
        {
            PrintErrorCantAccessIndices();
            return false;
        }
        if (subMesh >= 0 && subMesh < SubMeshCount())
            return true;
        LogMeshScriptError(Format("Failed getting %s. Submesh index %d is out of bounds on mesh '%s'.", what, subMesh, NameText().c_str()).c_str());
        return false;
    }
    core::string NameText();

    // ---- Members ----
    void ctor() { InternalCreate(this); }
    KavexArrayOf<Vector3>* get_vertices() { return GetChannel<Vector3>(kAttributePosition); }
    KavexArrayOf<Vector3>* get_normals() { return GetChannel<Vector3>(kAttributeNormal); }
    KavexArrayOf<Vector4>* get_tangents() { return GetChannel<Vector4>(kAttributeTangent); }
    KavexArrayOf<Vector2>* get_uv() { return GetChannel<Vector2>(kAttributeTexCoord0); }
    KavexArrayOf<Vector2>* get_uv2() { return GetChannel<Vector2>(kAttributeTexCoord1); }
    KavexArrayOf<Vector2>* get_uv3() { return GetChannel<Vector2>(kAttributeTexCoord2); }
    KavexArrayOf<Vector2>* get_uv4() { return GetChannel<Vector2>(kAttributeTexCoord3); }
    KavexArrayOf<Color32>* get_colors32() { return GetAllocArrayFromChannel<Color32>(kAttributeColor, kChannelColor32, 4); }
    void set_vertices(KavexArrayOf<Vector3>* values) { SetArrayForChannel(kAttributePosition, values); }
    void set_normals(KavexArrayOf<Vector3>* values) { SetArrayForChannel(kAttributeNormal, values); }
    void set_tangents(KavexArrayOf<Vector4>* values) { SetArrayForChannel(kAttributeTangent, values); }
    void set_uv(KavexArrayOf<Vector2>* values) { SetArrayForChannel(kAttributeTexCoord0, values); }
    void set_uv2(KavexArrayOf<Vector2>* values) { SetArrayForChannel(kAttributeTexCoord1, values); }
    void SetVertices(List<Vector3>* list) { SetListForChannel(kAttributePosition, kChannelFloat, 3, list); }
    void SetNormals(List<Vector3>* list) { SetListForChannel(kAttributeNormal, kChannelFloat, 3, list); }
    void SetTangents(List<Vector4>* list) { SetListForChannel(kAttributeTangent, kChannelFloat, 4, list); }
    void SetColors(List<Color32>* list) { SetListForChannel(kAttributeColor, kChannelColor32, 4, list); }
    void SetUVs(int32_t uvIndex, List<Vector2>* list)
    {
        if (uvIndex < 0 || uvIndex >= kUVSetCount)
        {
            LogMeshScriptError(Format("SetUVs: texture coordinate set %d is out of range 0 to 7; nothing was changed.", uvIndex).c_str());
            return;
        }
        SetListForChannel(GetUVChannel(uvIndex), kChannelFloat, 2, list);
    }
    void set_triangles(KavexArrayOf<int32_t>* indices)
    {
        if (!CanAccess())
        {
            PrintErrorCantAccessIndices();
            return;
        }
        SetIndicesImpl(-1, 0, indices, indices ? static_cast<int32_t>(indices->m_Length) : 0, true, 0);
    }
    KavexArrayOf<int32_t>* GetIndices(int32_t subMesh)
    {
        if (!CheckCanAccessSubmesh(subMesh, "indices"))
            return NewEmptyArray<int32_t>();
        return GetIndicesImpl(subMesh, true);
    }
    void SetTriangles(List<int32_t>* triangles, int32_t subMesh)
    {
        if (!CheckCanAccessSubmesh(subMesh, "triangles"))
            return;
        SetIndicesImpl(subMesh, 0, triangles ? triangles->m_Items : nullptr, triangles ? triangles->m_Size : 0, true, 0);
    }
    void Clear()
    {
        static const KavexInternalCallSite<void(Mesh*, bool)> site(MeshSlot(), "ClearImpl", 1);
        site(this, true);
    }
    void RecalculateBounds()
    {
        static const KavexInternalCallSite<void(Mesh*)> site(MeshSlot(), "RecalculateBoundsImpl", 0);
        if (CanAccess())
            site(this);
        else
            LogMeshScriptError(Format("Not allowed to call RecalculateBounds() on mesh '%s'", NameText().c_str()).c_str());
    }
    void RecalculateNormals()
    {
        static const KavexInternalCallSite<void(Mesh*)> site(MeshSlot(), "RecalculateNormalsImpl", 0);
        if (CanAccess())
            site(this);
        else
            LogMeshScriptError(Format("Not allowed to call RecalculateNormals() on mesh '%s'", NameText().c_str()).c_str());
    }
};

core::string MeshMembers::NameText()
{
    static const KavexInternalCallSite<KavexString*(Object*)> site(&gKavexClassSlot<Object>, "GetName", 1);
    return Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(site(this)));
}

struct MeshFilterMembers : MeshFilter
{
    void set_sharedMesh(Mesh* mesh)
    {
        static const KavexInternalCallSite<void(MeshFilter*, Mesh*)> site(&gKavexClassSlot<MeshFilter>, "set_sharedMesh", 1);
        site(this, mesh);
    }
    void set_mesh(Mesh* mesh)
    {
        static const KavexInternalCallSite<void(MeshFilter*, Mesh*)> site(&gKavexClassSlot<MeshFilter>, "set_mesh", 1);
        site(this, mesh);
    }
    void DontStripMeshFilter() {}
};

struct MeshRendererMembers : MeshRenderer
{
    void DontStripMeshRenderer() {}
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Mesh", Mesh, Object)
    using Api = MeshMembers;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<void(Mesh*)>("Internal_Create");
    kx.InternalCall<KavexArrayOf<int32_t>*(int32_t, bool)>("GetIndicesImpl");
    kx.InternalCall<void(int32_t, int32_t, KavexArray*, int32_t, bool, int32_t)>("SetIndicesImpl");
    kx.InternalCall<void(int32_t)>("PrintErrorCantAccessChannel");
    kx.InternalCall<bool(int32_t)>("HasChannel");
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
    kx.Method<&MeshFilterMembers::DontStripMeshFilter>("DontStripMeshFilter");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Renderer", Renderer, Component)
    kx.Flags(kKavexClassPublic);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "MeshRenderer", MeshRenderer, Renderer)
    kx.Flags(kKavexClassPublic);
    kx.Method<&MeshRendererMembers::DontStripMeshRenderer>("DontStripMeshRenderer");
KX_END()

// The lists the mesh setters take.
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<Vector3>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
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
