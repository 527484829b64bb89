// The runtime's speed goals, each against its baseline in the same run:
// invoke of a parameterless void method vs a non-inlined virtual call,
// allocation of a 32-byte object (collections included) vs malloc+free,
// and resolving a weak handle vs an uncontended mutex lock/unlock pair.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <mutex>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
// Both Tick bodies increment this one counter, so the two call benchmarks do equal work and differ
// in how the call is dispatched. The KX_CLASS blocks register the bench types under the image and
// namespace names that BenchClass later looks up. Class, method and object lookups happen before
// the timed loops, which leaves just the operation itself inside them.
int gCounter = 0;

struct BenchTarget : KavexObject
{
    void Tick() { benchmark::DoNotOptimize(++gCounter); }
};

// 32 bytes with the header.
struct BenchSmall : KavexObject
{
    // Two 8-byte fields take 16 bytes and leave 16 for the KavexObject header; another field would
    // break the match with malloc(32).
    int64_t m_A;
    int64_t m_B;
};

struct VirtualBase
{
    virtual ~VirtualBase() = default;
    virtual void Tick() = 0;
};
struct VirtualTarget final : VirtualBase
{
    __attribute__((noinline)) void Tick() override { benchmark::DoNotOptimize(++gCounter); }
};
// Kept out of line so that the caller sees a plain VirtualBase pointer and the compiler cannot
// turn the virtual call into a direct one.
__attribute__((noinline)) VirtualBase* MakeVirtualTarget()
{
    static VirtualTarget target;
    return &target;
}
} // namespace

KX_CLASS("KavexBench.dll", "Bench", "BenchTarget", BenchTarget, KavexObject)
    KX_METHOD(Tick)
KX_END()
KX_CLASS("KavexBench.dll", "Bench", "BenchSmall", BenchSmall, KavexObject)
    KX_FIELD(m_A)
    KX_FIELD(m_B)
KX_END()

namespace
{
ScriptingClassPtr BenchClass(const char* name)
{
    // The domain has to exist before a class can be looked up in it.
    EnsureKavexTestDomain();
    return Scripting::GetClassFromImage("KavexBench.dll", "Bench", name);
}

void BM_VirtualCall(benchmark::State& state)
{
    VirtualBase* target = MakeVirtualTarget();
    for (auto _ : state)
        target->Tick();
}
BENCHMARK(BM_VirtualCall);

void BM_InvokeMethod(benchmark::State& state)
{
    ScriptingClassPtr klass = BenchClass("BenchTarget");
    ScriptingMethodPtr method = Scripting::GetMethod(klass, "Tick");
    ScriptingObjectPtr object = Scripting::NewObject(klass);
    ScriptingExceptionPtr exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(Scripting::InvokeMethod(method, object, nullptr, 0, &exception, 0));
}
BENCHMARK(BM_InvokeMethod);

void BM_MallocFree32(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* memory = malloc(32);
        // Letting the pointer escape stops the compiler from removing the malloc and free pair.
        benchmark::DoNotOptimize(memory);
        free(memory);
    }
}
BENCHMARK(BM_MallocFree32);

void BM_NewObject32(benchmark::State& state)
{
    ScriptingClassPtr klass = BenchClass("BenchSmall");
    for (auto _ : state)
        benchmark::DoNotOptimize(Scripting::NewObject(klass));
    state.counters["collections"] = double(KavexGCGetCollectionCount());
}
BENCHMARK(BM_NewObject32);

void BM_MutexLockUnlock(benchmark::State& state)
{
    std::mutex mutex;
    for (auto _ : state)
    {
        mutex.lock();
        // A compiler barrier that holds the lock and unlock apart as two real operations.
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(BM_MutexLockUnlock);

void BM_WeakHandleResolve(benchmark::State& state)
{
    ScriptingObjectPtr object = Scripting::NewObject(BenchClass("BenchSmall"));
    const uint32_t handle = Scripting::GCHandleNewWeak(object);
    for (auto _ : state)
        benchmark::DoNotOptimize(Scripting::GCHandleGetTarget(handle));
    Scripting::GCHandleFree(handle);
    // A weak handle does not keep its target alive, so this use after the loop keeps the pointer
    // itself needed until the handle is freed.
    benchmark::DoNotOptimize(object);
}
BENCHMARK(BM_WeakHandleResolve);
} // namespace
