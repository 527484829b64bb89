// The mesh of a 33 x 33 chunk as the planet assembles it (five managed arrays
// allocated and filled in place from the read-back colours, then handed to a
// mesh through the managed mesh API with the chunk's triangle list and
// bounds) against a plain loop computing the same five arrays into
// std::vectors, in one run. Goal: at most three times the baseline.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "game/ChunkEdgeIndexTable.h"
#include "game/PlanetChunkGrid.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/corlib/CorlibCollections.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace PlanetChunkMeshBench
{
namespace
{
using QuarnEngine::Color;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using QuarnEngine::Vector4;

// 33 points a side make 32 cells and 1089 vertices.
constexpr int32_t kN = 33;
constexpr int32_t kCount = kN * kN;

void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gPlanetChunkMeshBenchStaticInit(&RegisterInternalCalls, nullptr, 10);

// A level-2 chunk of the top face of a planet of radius 64.
Game::ChunkGridFrame Frame()
{
    // The corner is (-64, 64, 64). Columns run along +x and rows against faceTangent, so with
    // cells of 32 / 32 = 1 the chunk covers x from -64 to -32 and z from 64 down to 32.
    Game::ChunkGridFrame frame{};
    frame.corner0 = Vector3(-64.0f, 64.0f, 64.0f);
    frame.faceRight = Vector3(1.0f, 0.0f, 0.0f);
    frame.faceTangent = Vector3(0.0f, 0.0f, 1.0f);
    frame.faceNormal = Vector3(0.0f, 1.0f, 0.0f);
    frame.forward = Vector3(0.0f, 0.0f, -1.0f);
    frame.uv0 = Vector2(0.0f, 0.0f);
    // The chunk spans a quarter of the face, as 32 is a quarter of 128, divided over its 32 cells.
    frame.uvStep = 0.25f / (kN - 1);
    frame.size = 32.0f;
    frame.resolution = kN;
    frame.mapSize = 128;
    frame.baseRadius = 64.0f;
    frame.heightScale = 1.0f;
    frame.seaLevel = 0.1f;
    frame.spherical = true;
    return frame;
}

// Heights that vary over the chunk, some below the sea level.
std::vector<Color> Colours()
{
    std::vector<Color> colours(kCount);
    // Red swings between 0.25 and 0.75, which decodes to heights of about -0.5 to 0.5 and so falls
    // on both sides of the sea level of 0.1.
    for (int32_t i = 0; i < kCount; ++i)
        colours[size_t(i)] = Color(0.5f + 0.25f * std::sin(0.1f * float(i)), float(i % 251) / 255.0f, 0.5f, 1.0f);
    return colours;
}

// The managed element class is derived from T, so the array and its typed pointer cannot disagree.
template <class T>
KavexArrayOf<T>* NewArray(int32_t count)
{
    return static_cast<KavexArrayOf<T>*>(KavexArrayNew(System::Collections::Generic::ElementClassOf<T>(), uintptr_t(count)));
}

// What all iterations share: the mesh they refill and the triangle list they hand to it.
struct MeshWorld
{
    QuarnEngine::MeshApi* mesh = nullptr;
    KavexArrayOf<int32_t>* triangles = nullptr;
};

// The steps build on each other: the domain, the object model, the script manager, and only then
// the managed mesh and array. Null if the domain or the object model does not start.
MeshWorld* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    static MeshWorld world;
    world.mesh = QuarnEngine::Api(
        static_cast<QuarnEngine::Mesh*>(Scripting::NewObjectConstructedLogged(gKavexClassSlot<QuarnEngine::Mesh>)));
    // Variant 0 of the stitch lists. IndexCount gives the length that WriteVariant fills.
    world.triangles = NewArray<int32_t>(Game::ChunkEdgeIndexTable::IndexCount(0, kN));
    Game::ChunkEdgeIndexTable::WriteVariant(0, kN, world.triangles->Data());
    // Both stay reachable from GC roots for the run.
    static void* roots[2] = {world.mesh, world.triangles};
    // Nothing else reads the array, so this keeps the compiler from dropping it.
    benchmark::DoNotOptimize(roots);
    return &world;
}

// The start is tried once; a failure is remembered as null and not repeated.
MeshWorld* GetWorld()
{
    static MeshWorld* world = MakeWorld();
    return world;
}

void BM_ChunkMeshThroughManagedApi33(benchmark::State& state)
{
    MeshWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("no object model");
        return;
    }
    const Game::ChunkGridFrame frame = Frame();
    const std::vector<Color> colours = Colours();
    for (auto _ : state)
    {
        // New arrays in each iteration, because allocating them is part of the cost being
        // measured, as is any collection they set off.
        auto* vertices = NewArray<Vector3>(kCount);
        auto* texelUvs = NewArray<Vector2>(kCount);
        auto* normals = NewArray<Vector3>(kCount);
        auto* faceUvs = NewArray<Vector2>(kCount);
        auto* tangents = NewArray<Vector4>(kCount);
        // The arrays are passed by position: vertices, texel uvs, normals, face uvs, tangents. The
        // two uv arrays have the same type, so swapping them would still compile.
        const float largest = Game::FillChunkGrid(
            frame, colours.data(), {vertices->Data(), texelUvs->Data(), normals->Data(), faceUvs->Data(), tangents->Data()});
        benchmark::DoNotOptimize(largest);
        QuarnEngine::MeshApi* mesh = world->mesh;
        // The vertices go in before the attributes and the triangles that refer to them.
        mesh->set_vertices(vertices);
        mesh->set_uv(texelUvs);
        mesh->set_uv2(faceUvs);
        mesh->set_normals(normals);
        mesh->set_tangents(tangents);
        mesh->set_triangles(world->triangles);
        // The vertices have just been replaced, so the bounds have to be computed again.
        mesh->RecalculateBounds();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The same grid in plain C++: the decode and clamp, the normalised cube
// point, the tangent, the displaced vertex, both uvs.
void BM_PlainChunkArrays33(benchmark::State& state)
{
    const Game::ChunkGridFrame frame = Frame();
    const std::vector<Color> colours = Colours();
    struct V3
    {
        float x, y, z;
    };
    struct V2
    {
        float x, y;
    };
    struct V4
    {
        float x, y, z, w;
    };
    for (auto _ : state)
    {
        // Allocated inside the loop, so that the baseline pays for its memory as the managed row
        // does.
        std::vector<V3> vertices(kCount), normals(kCount);
        std::vector<V2> texelUvs(kCount), faceUvs(kCount);
        std::vector<V4> tangents(kCount);
        const float cell = frame.size / float(kN - 1);
        const float texel = 1.0f / float(frame.mapSize);
        // Starts one texel in and ends one texel short of the far edge: with a map of 128, 32
        // steps lead from 1/128 to 127/128.
        const float texelStep = (1.0f - 2.0f / float(frame.mapSize)) / float(kN - 1);
        float largest = -1e9f;
        V3 rowStart{frame.corner0.x, frame.corner0.y, frame.corner0.z};
        float faceV = frame.uv0.y, texelV = texel;
        // i runs on across the rows, so a vertex lies at row * 33 + column.
        for (int32_t row = 0, i = 0; row < kN; ++row)
        {
            V3 p = rowStart;
            float faceU = frame.uv0.x, texelU = texel;
            for (int32_t column = 0; column < kN; ++column, ++i)
            {
                const Color& c = colours[size_t(i)];
                // 8355840 is 255 x 32768, so this is (r * 65536 + g * 256 + b) / 32768 - 1. Red
                // 0.75 alone gives 49152 / 32768 - 1 = 0.5, and green adds less than 0.008.
                float h = (c.r * 65536.0f + c.g * 256.0f + c.b) * 255.0f / 8355840.0f - 1.0f;
                // Heights at or below the sea level are raised to it, so the sea comes out as a
                // smooth sphere.
                h = h <= frame.seaLevel ? frame.seaLevel : h;
                const float scaled = frame.heightScale * h;
                largest = scaled > largest ? scaled : largest;
                texelUvs[size_t(i)] = {texelU, texelV};
                faceUvs[size_t(i)] = {faceU, faceV};
                // Cannot be zero here, since every point of this face has y = 64.
                const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                const V3 d{p.x / length, p.y / length, p.z / length};
                const V3 f{frame.forward.x, frame.forward.y, frame.forward.z};
                // The negated cross product of d and f. At the middle of the face d is (0, 1, 0)
                // and f is (0, 0, -1), which gives (1, 0, 0), the direction of the columns.
                tangents[size_t(i)] = {-(d.y * f.z - d.z * f.y), -(d.z * f.x - d.x * f.z), -(d.x * f.y - d.y * f.x), 1.0f};
                // The height moves the vertex along the ray from the planet's centre: at the sea
                // level the radius is 64 + 0.1.
                const float r = frame.baseRadius + scaled;
                vertices[size_t(i)] = {d.x * r, d.y * r, d.z * r};
                normals[size_t(i)] = p;
                texelU += texelStep;
                faceU += frame.uvStep;
                p = {p.x + frame.faceRight.x * cell, p.y + frame.faceRight.y * cell, p.z + frame.faceRight.z * cell};
            }
            // Subtracts, as rows run against faceTangent, and starts again from the row's first
            // point rather than from p, which has moved past the last column.
            rowStart = {rowStart.x - frame.faceTangent.x * cell, rowStart.y - frame.faceTangent.y * cell,
                        rowStart.z - frame.faceTangent.z * cell};
            faceV += frame.uvStep;
            texelV += texelStep;
        }
        benchmark::DoNotOptimize(largest);
        // Each array is marked as used, or the compiler could drop the loops that fill it.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(normals.data());
        benchmark::DoNotOptimize(texelUvs.data());
        benchmark::DoNotOptimize(faceUvs.data());
        benchmark::DoNotOptimize(tangents.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
} // namespace
} // namespace PlanetChunkMeshBench

BENCHMARK(PlanetChunkMeshBench::BM_ChunkMeshThroughManagedApi33);
BENCHMARK(PlanetChunkMeshBench::BM_PlainChunkArrays33);
