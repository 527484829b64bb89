// The replication server's per-frame update over 1000 spawned objects with
// nothing dirty, against a plain loop visiting the same identities and their
// behaviours' dirty bits, in the same run. The goal: at most twice the
// loop's time.
#include <benchmark/benchmark.h>
#include <vector>
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationServer.h"
#include "bench/Support/UIBenchObjects.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace ReplicationServerBench
{
namespace
{
namespace Net = QuarnEngine::Networking;
constexpr int kObjects = 1000;

struct World
{
    std::vector<Net::NetworkIdentity*> identities;
};

// Start-up goes in dependency order: scripting domain, object model, managed images, a listening
// server, then the objects spawned on it. A null return means that one of the checked steps
// failed.
World* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    KavexManager* manager =
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kNetworkingImage, 0}});
    // Both settings come before Listen, so the server start and the thousand spawns already run
    // under them.
    Net::LogFilter::set_currentLogLevel(6);
    Net::ReplicationServer::set_NoListen(true);
    if (!Net::ReplicationServer::Listen(0))
        return nullptr;
    static World world;
    for (int i = 0; i < kObjects; ++i)
    {
        ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<::Transform>());
        auto* identity =
            static_cast<Net::NetworkIdentity*>(AddUIBenchScript(*manager, *gameObject, kNetworkingImage, "QuarnEngine.Networking", "NetworkIdentity"));
        // Activate runs once the Transform and the identity are attached, and SpawnObject comes
        // last, so the server is handed an object that has all its parts.
        gameObject->Activate();
        Net::ReplicationServer::SpawnObject(static_cast<QuarnEngine::GameObject*>(identity->gameObject()));
        world.identities.push_back(identity);
    }
    // SpawnObject's outcome is not looked at in the loop, so this count stands in for it. With 999
    // registered objects both rows would stop with an error instead of comparing unequal work.
    if (Net::ReplicationServer::Instance()->m_Objects->Count() != kObjects)
        return nullptr;
    return &world;
}

World* GetWorld()
{
    // The static initializer runs MakeWorld once. Both rows share the result, and a null is kept
    // too, so a failed start is not tried again.
    static World* world = MakeWorld();
    return world;
}
} // namespace

void BM_PlainLoopOverSpawnedObjects(benchmark::State& state)
{
    World* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("no networked world");
        return;
    }
    for (auto _ : state)
    {
        uint32_t dirty = 0;
        for (Net::NetworkIdentity* identity : world->identities)
        {
            Net::BehaviourArray* behaviours = identity->Behaviours();
            // OR-ing the bits forces a read of each behaviour, and the sum goes to DoNotOptimize
            // so the loop cannot be dropped.
            for (uintptr_t i = 0; i < behaviours->Length(); ++i)
                dirty |= (*behaviours)[i]->m_DirtyBits;
        }
        benchmark::DoNotOptimize(dirty);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainLoopOverSpawnedObjects);

void BM_ServerUpdateNothingDirty(benchmark::State& state)
{
    // Only the world's existence matters here: Update is static and takes no list from this row.
    if (!GetWorld())
    {
        state.SkipWithError("no networked world");
        return;
    }
    for (auto _ : state)
        Net::ReplicationServer::Update();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ServerUpdateNothingDirty);
} // namespace ReplicationServerBench
