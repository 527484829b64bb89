/*
 * Generates a UV sphere as vertex, uv and index arrays and wraps them in a mesh. BuildSphereArrays
 * puts the two poles at indices 0 and 1 and the rings after them from north to south, then joins
 * them with a top cap, bands of quads and a bottom cap. BuildSphereMesh hands the arrays to a new
 * mesh and has it work out bounds and normals.
 */
#include "game/PlanetShellMesh.h"
#include <cmath>
#include "managed/CoreModule/CoreMesh.h"
#include "managed/corlib/CorlibCollections.h"

namespace Game
{
namespace
{
constexpr float kSpherePi = 3.1415927f;

template <class T>
KavexArrayOf<T>* NewSphereArray(int32_t length)
{
    return static_cast<KavexArrayOf<T>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<T>(), static_cast<uintptr_t>(length)));
}

struct SphereTriangles
{
    // Next free slot of the index array. Add does not check the end, so indexCount must match the
    // triangles the loops below emit.
    int32_t* cursor;
    void Add(int32_t a, int32_t b, int32_t c)
    {
        cursor[0] = a;
        cursor[1] = b;
        cursor[2] = c;
        cursor += 3;
    }
};
} // namespace

SphereMeshArrays BuildSphereArrays(int32_t segments, int32_t rings, float radius)
{
    // The minimum of 3 also covers zero and negative input. It keeps the step divisors above zero
    // and leaves at least one ring between the poles for the caps to join.
    const int32_t s = segments < 4 ? 3 : segments;
    const int32_t r = rings < 4 ? 3 : rings;
    // Two poles plus r - 2 rings of s + 1 vertices, rearranged. For s = 60 and r = 44 that is 2564
    // vertices, and 5040 triangles or 15120 indices.
    const int32_t vertexCount = r + s * (r - 2);
    const int32_t indexCount = (r >= 4 ? 2 * s + 2 * s * (r - 3) : 2 * s) * 3;
    SphereMeshArrays arrays{NewSphereArray<QuarnEngine::Vector3>(vertexCount),
                            NewSphereArray<QuarnEngine::Vector2>(vertexCount), NewSphereArray<int32_t>(indexCount)};
    KavexArrayOf<QuarnEngine::Vector3>& vertices = *arrays.vertices;
    KavexArrayOf<QuarnEngine::Vector2>& uvs = *arrays.uvs;
    const int32_t ringStride = s + 1;
    auto ringStart = [ringStride](int32_t ring) { return ringStride * ring + 2; };

    vertices[0] = QuarnEngine::Vector3(0.0f, radius, 0.0f);
    vertices[1] = QuarnEngine::Vector3(0.0f, -radius, 0.0f);
    const float thetaStep = kSpherePi / static_cast<float>(r - 1);
    const float phiStep = 2.0f * kSpherePi / static_cast<float>(s);
    const float uStep = 1.0f / static_cast<float>(s);
    const float vStep = 1.0f / static_cast<float>(r);
    float theta = 0.0f;
    float v = 0.0f;
    for (int32_t ring = 0; ring < r - 2; ++ring)
    {
        theta += thetaStep;
        v += vStep;
        const float sinTheta = std::sin(theta), cosTheta = std::cos(theta);
        float phi = 0.0f;
        float u = 0.0f;
        const int32_t first = ringStart(ring);
        for (int32_t m = 0; m < s; ++m)
        {
            vertices[first + m] = QuarnEngine::Vector3(radius * sinTheta * std::cos(phi), radius * cosTheta,
                                                       radius * sinTheta * std::sin(phi));
            uvs[first + m] = QuarnEngine::Vector2(u, v);
            phi += phiStep;
            u += uStep;
        }
        // The closing vertex copies the first position instead of computing it at a full turn, so
        // rounding cannot open a gap. It needs its own entry because its u is about 1 where the
        // first has 0.
        vertices[first + s] = vertices[first];
        uvs[first + s] = QuarnEngine::Vector2(u, v);
    }
    // The poles keep the values the last triangle of each cap gives them.
    uvs[0] = QuarnEngine::Vector2(static_cast<float>(s - 1) / static_cast<float>(s), 0.0f);
    uvs[1] = QuarnEngine::Vector2(static_cast<float>(s - 1) / static_cast<float>(s), 1.0f);

    SphereTriangles out{&(*arrays.triangles)[0]};
    // With s = 3 the first ring is 2..5 and the cap is (0, 3, 2), (0, 4, 3), (0, 5, 4); 5 is the
    // closing copy, so no index has to wrap.
    for (int32_t k = 2; k <= s + 1; ++k)
        out.Add(0, k + 1, k);
    // Each quad between neighbouring rings becomes two triangles. With r = 3 there is one ring,
    // this loop does not run, and both caps use that ring.
    for (int32_t ring = 0; ring + 1 < r - 2; ++ring)
    {
        const int32_t a = ringStart(ring), b = ringStart(ring + 1);
        for (int32_t m = 0; m < s; ++m)
        {
            out.Add(a + m, b + m + 1, b + m);
            out.Add(a + m, a + m + 1, b + m + 1);
        }
    }
    const int32_t c = ringStart(r - 3);
    // The order of the ring vertices is the reverse of the top cap's, which keeps the winding the
    // same when seen from outside.
    for (int32_t m = 0; m < s; ++m)
        out.Add(1, c + m, c + m + 1);
    return arrays;
}

QuarnEngine::Mesh* BuildSphereMesh(int32_t segments, int32_t rings, float radius)
{
    const SphereMeshArrays arrays = BuildSphereArrays(segments, rings, radius);
    auto* mesh = static_cast<QuarnEngine::MeshApi*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Mesh>));
    mesh->ctor();
    mesh->set_vertices(arrays.vertices);
    mesh->set_uv(arrays.uvs);
    mesh->set_triangles(arrays.triangles);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    return mesh;
}
} // namespace Game
