#pragma once
// QuarnEngine.Mesh, QuarnEngine.MeshFilter and the renderer classes as script
// code calls them. Script code reaches a mesh's members through MeshApi
// (MeshFilterApi), whose layout is the wrapper's.
#include <cstdint>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine
{
struct Mesh : Object {};
struct MeshFilter : Component {};
// The renderer base is the rendering types' own.
struct MeshRenderer : Renderer {};

struct MeshApi : Mesh
{
    template <class T>
    using List = System::Collections::Generic::List<T>;

    // Makes the engine mesh of a new wrapper.
    void ctor();
    KavexArrayOf<Vector3>* get_vertices();
    void set_vertices(KavexArrayOf<Vector3>* values);
    KavexArrayOf<Vector3>* get_normals();
    void set_normals(KavexArrayOf<Vector3>* values);
    KavexArrayOf<Vector4>* get_tangents();
    void set_tangents(KavexArrayOf<Vector4>* values);
    KavexArrayOf<Vector2>* get_uv();
    void set_uv(KavexArrayOf<Vector2>* values);
    KavexArrayOf<Vector2>* get_uv2();
    void set_uv2(KavexArrayOf<Vector2>* values);
    KavexArrayOf<Vector2>* get_uv3();
    KavexArrayOf<Vector2>* get_uv4();
    KavexArrayOf<Color32>* get_colors32();
    // The lists' own storage goes to the engine: no managed copy.
    void SetVertices(List<Vector3>* list);
    void SetNormals(List<Vector3>* list);
    void SetTangents(List<Vector4>* list);
    void SetColors(List<Color32>* list);
    // Sets 0 to 7; another set logs an error and changes nothing.
    void SetUVs(int32_t uvIndex, List<Vector2>* list);
    // Makes the mesh one sub-mesh of these triangles.
    void set_triangles(KavexArrayOf<int32_t>* indices);
    KavexArrayOf<int32_t>* GetIndices(int32_t subMesh);
    void SetTriangles(List<int32_t>* triangles, int32_t subMesh);
    bool get_canAccess();
    int32_t get_subMeshCount();
    void Clear();
    void RecalculateBounds();
    void RecalculateNormals();

    // The channel bookkeeping and checks the members share.
    static int32_t DefaultDimensionForChannel(int32_t channel);
    static int32_t GetUVChannel(int32_t uvIndex);
    bool HasChannel(int32_t channel);
    void PrintErrorCantAccessChannel(int32_t channel);
    void PrintErrorCantAccessIndices();
    bool CheckCanAccessSubmesh(int32_t subMesh, bool indices);
    void SetArrayForChannel(int32_t channel, KavexArray* values);
    void SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, KavexArray* values, int32_t count);
    void SetIndicesImpl(int32_t subMesh, int32_t topology, KavexArray* indices, int32_t count, bool calculateBounds,
                        int32_t baseVertex);
};

inline MeshApi* Api(Mesh* mesh)
{
    return static_cast<MeshApi*>(mesh);
}

struct MeshFilterApi : MeshFilter
{
    // Both store the mesh (no copy) and hand it to the mesh renderer.
    void set_sharedMesh(Mesh* mesh);
    void set_mesh(Mesh* mesh);
};

inline MeshFilterApi* Api(MeshFilter* filter)
{
    return static_cast<MeshFilterApi*>(filter);
}
} // namespace QuarnEngine
