// Mesh.vertices set as script code sets it (the managed setter: the
// readability check, the channel bookkeeping, the extern, the engine's
// vertex resize and copy) with 65,536 positions, against a memcpy of the same
// 768 KiB, in one run. The goal: at least half the memcpy's throughput.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/CoreModule/CoreMesh.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace MeshVerticesBench
{
namespace
{
constexpr int kPositionCount = 65536;

void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gMeshVerticesBenchStaticInit(&RegisterInternalCalls, nullptr, 10);

struct VerticesWorld
{
    QuarnEngine::MeshApi* mesh = nullptr;
    KavexArrayOf<QuarnEngine::Vector3>* positions = nullptr;
};

VerticesWorld* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    static VerticesWorld world;
    KavexClass* meshClass = gKavexClassSlot<QuarnEngine::Mesh>;
    world.mesh = QuarnEngine::Api(static_cast<QuarnEngine::Mesh*>(Scripting::NewObjectConstructedLogged(meshClass)));
    world.positions = static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(
        KavexArrayNew(gKavexClassSlot<QuarnEngine::Vector3>, kPositionCount));
    // Both stay reachable from GC roots for the run.
    static void* roots[2] = {world.mesh, world.positions};
    benchmark::DoNotOptimize(roots);
    for (int i = 0; i < kPositionCount; ++i)
        (*world.positions)[i] = QuarnEngine::Vector3{float(i), float(i & 255), 1.0f};
    // The first set sizes the mesh, as a script's first fill does.
    world.mesh->set_vertices(world.positions);
    return world.mesh->get_vertices()->Length() == kPositionCount ? &world : nullptr;
}

VerticesWorld* GetWorld()
{
    static VerticesWorld* world = MakeWorld();
    return world;
}

void BM_ManagedVerticesSetter(benchmark::State& state)
{
    VerticesWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the mesh did not take its vertices");
        return;
    }
    for (auto _ : state)
    {
        world->mesh->set_vertices(world->positions);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPositionCount) * 12);
}

void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<QuarnEngine::Vector3> source(kPositionCount, QuarnEngine::Vector3{1.0f, 2.0f, 3.0f});
    std::vector<QuarnEngine::Vector3> target(kPositionCount);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), size_t(kPositionCount) * sizeof(QuarnEngine::Vector3));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPositionCount) * 12);
}
} // namespace
} // namespace MeshVerticesBench

BENCHMARK(MeshVerticesBench::BM_ManagedVerticesSetter);
BENCHMARK(MeshVerticesBench::BM_MemcpySameBytes);
