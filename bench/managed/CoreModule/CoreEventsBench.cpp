// QuarnEvent<float>.Invoke with four runtime listeners against calling the
// same four delegates directly, in the same run. Goal: at most 2x the direct
// calls, and no managed allocation once the invocation list is built
// (counter "gc_bytes_per_invoke").
#include <benchmark/benchmark.h>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace CoreEventsBench
{
using QuarnEngine::Events::QuarnActionOf;
using QuarnEngine::Events::QuarnEventOf;

float gHeard = 0.0f;

struct BenchListener : KavexObject
{
    void Hear(float value) { benchmark::DoNotOptimize(gHeard += value); }
};

constexpr int kListenerCount = 4;

// Four delegates over four listeners, kept alive for the run.
System::Delegate** Delegates()
{
    static System::Delegate* delegates[kListenerCount] = {};
    if (!delegates[0])
    {
        EnsureKavexTestDomain();
        KavexMethod* hear = FindKavexMethod(gKavexClassSlot<BenchListener>, "Hear");
        for (System::Delegate*& delegate : delegates)
        {
            delegate = CorlibDelegateCreate(gKavexClassSlot<QuarnActionOf<float>>,
                                            KavexObjectNew(gKavexClassSlot<BenchListener>), hear);
            KavexGCHandleNew(delegate, false);
        }
    }
    return delegates;
}

void BM_DirectDelegateCalls(benchmark::State& state)
{
    System::Delegate** delegates = Delegates();
    float value = 1.0f;
    void* arguments[] = {&value};
    for (auto _ : state)
        for (int i = 0; i < kListenerCount; ++i)
            CorlibDelegateInvoke(delegates[i], arguments);
}
BENCHMARK(BM_DirectDelegateCalls);

void BM_EventInvokeFourRuntimeListeners(benchmark::State& state)
{
    System::Delegate** delegates = Delegates();
    QuarnEventOf<float>* event = QuarnEventOf<float>::New();
    KavexGCHandleNew(event, false);
    for (int i = 0; i < kListenerCount; ++i)
        event->AddListener(static_cast<QuarnActionOf<float>*>(delegates[i]));
    event->Invoke(1.0f); // builds the invocation list
    const uint64_t before = KavexGCGetTotalAllocatedBytes();
    for (auto _ : state)
        event->Invoke(1.0f);
    const uint64_t allocated = KavexGCGetTotalAllocatedBytes() - before;
    state.counters["gc_bytes_per_invoke"] = double(allocated) / double(state.iterations());
}
BENCHMARK(BM_EventInvokeFourRuntimeListeners);
} // namespace CoreEventsBench

KX_CLASS("CoreEventsBench.dll", "CoreEventsBench", "BenchListener", CoreEventsBench::BenchListener, KavexObject)
    KX_METHOD(Hear)
KX_END()
