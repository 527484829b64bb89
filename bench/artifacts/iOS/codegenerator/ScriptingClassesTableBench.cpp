// A class table turns a lookup by name into one pointer read: reading a
// method slot through its accessor against the name lookup it replaces.
#include <benchmark/benchmark.h>
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
const char kCoreModule[] = "QuarnEngine.CoreModule.dll";

void BM_MethodLookupByName(benchmark::State& state)
{
    EnsureKavexTestDomain();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CommonScriptingClasses::GetMethod(kCoreModule, "QuarnEngine", "StackTraceUtility", "SetProjectFolder"));
}

void BM_MethodFromClassTable(benchmark::State& state)
{
    EnsureKavexTestDomain();
    GetCoreScriptingClasses();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetCoreScriptingClasses()->StackTraceUtility_SetProjectFolder);
}

} // namespace

BENCHMARK(BM_MethodLookupByName);
BENCHMARK(BM_MethodFromClassTable);
