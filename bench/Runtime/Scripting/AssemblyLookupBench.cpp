// Finding an assembly's index by name, as every class lookup does: the
// manager's hash index against a scan of the assembly list comparing the
// full name and the name without extension (what a list without an index
// must do). Sixteen assemblies, the player's module set.
#include <benchmark/benchmark.h>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/KavexManager.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace
{
const char* const kAssemblies[] = {
    "QuarnEngine.dll",                      "QuarnEngine.CoreModule.dll",      "QuarnEngine.AudioModule.dll",
    "QuarnEngine.UIModule.dll",             "QuarnEngine.VRModule.dll",        "QuarnEngine.IMGUIModule.dll",
    "QuarnEngine.PhysicsModule.dll",        "QuarnEngine.TextRenderingModule.dll",
    "QuarnEngine.QuarnWebRequestModule.dll", "QuarnEngine.GameCenterModule.dll", "QuarnEngine.Physics2DModule.dll",
    "QuarnEngine.InputModule.dll",          "QuarnEngine.InputLegacyModule.dll",
    "QuarnEngine.QuarnAnalyticsModule.dll", "QuarnEngine.AnimationModule.dll", "QuarnEngine.XRModule.dll",
};
constexpr int kAssemblyCount = sizeof(kAssemblies) / sizeof(kAssemblies[0]);

// The names looked up: spread over the list, as the generated tables ask.
const char* const kQueries[] = {"QuarnEngine.CoreModule.dll", "QuarnEngine.XRModule.dll", "QuarnEngine.dll",
                                "QuarnEngine.AnimationModule", "QuarnEngine.IMGUIModule.dll", "Missing.dll"};

// The stem comparison a plain list needs: "Name.dll" against "Name".
bool MatchesNameOrStem(const char* assembly, const char* name)
{
    if (strcmp(assembly, name) == 0)
        return true;
    const char* dot = strrchr(assembly, '.');
    const size_t stem = dot ? size_t(dot - assembly) : strlen(assembly);
    return strlen(name) == stem && strncmp(assembly, name, stem) == 0;
}

int32_t ScanForIndex(const char* name)
{
    for (int32_t i = 0; i < kAssemblyCount; ++i)
    {
        if (MatchesNameOrStem(kAssemblies[i], name))
            return i;
    }
    return -1;
}

KavexManager* MakeManager()
{
    EnsureKavexTestDomain();
    void* memory = AllocateMemory(sizeof(KavexManager), alignof(KavexManager), kMemBaseObject, 0,
                                  "bench/Runtime/Scripting/AssemblyLookupBench", __LINE__);
    KavexManager* manager = new (memory) KavexManager(kMemBaseObject, kCreateUnregistered);
    // Every assembly flagged for the fallback search.
    KavexManagerTestAssembly assemblies[kAssemblyCount];
    for (int i = 0; i < kAssemblyCount; ++i)
        assemblies[i] = {kAssemblies[i], 2};
    SetKavexManagerAssembliesForTests(*manager, assemblies);
    manager->AwakeFromLoad(0);
    return manager;
}

void DestroyManager(KavexManager* manager)
{
    manager->~KavexManager();
    FreeMemory(manager, kMemBaseObject);
}

void BM_AssemblyIndexHashMap(benchmark::State& state)
{
    KavexManager* manager = MakeManager();
    for (auto _ : state)
    {
        for (const char* query : kQueries)
            benchmark::DoNotOptimize(manager->GetAssemblyIndexFromName(query));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sizeof(kQueries) / sizeof(kQueries[0])));
    DestroyManager(manager);
}
BENCHMARK(BM_AssemblyIndexHashMap);

void BM_AssemblyIndexListScanBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const char* query : kQueries)
            benchmark::DoNotOptimize(ScanForIndex(query));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sizeof(kQueries) / sizeof(kQueries[0])));
}
BENCHMARK(BM_AssemblyIndexListScanBaseline);
} // namespace
