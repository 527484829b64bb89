// One frame-rate delayed-call pass resuming 10,000 coroutines that yield
// null (each step: MoveNext, Current, the next continuation scheduled),
// against the same 10,000 MoveNext bodies called directly: once through one
// invocation each (the cheapest way engine code runs a managed method) and
// once as non-inlined virtual calls of the C++ body.
//
// The script components' benchmark in this executable starts the engine
// parts when it runs; these benchmarks are registered after it (at runtime
// start) and reuse what it started, or start the same parts themselves.
#include <benchmark/benchmark.h>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/Coroutine.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace CoroutineBench
{
// The image the script components' benchmark gives its scripting manager.
inline constexpr const char kImage[] = "KavexBench.dll";

// Never ends; every step yields null.
struct Spinner : KavexObject
{
    int32_t m_Steps;
    bool MoveNext()
    {
        ++m_Steps;
        return true;
    }
    KavexObject* get_Current() { return nullptr; }
    void Reset() {}
};
} // namespace CoroutineBench

KX_CLASS(CoroutineBench::kImage, "CoroutineBench", "Spinner", CoroutineBench::Spinner, KavexObject)
    KX_FIELD(m_Steps)
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Implements<System::Collections::IEnumerator>();
KX_END()

namespace
{
using CoroutineBench::Spinner;
constexpr int kCoroutines = 10000;

bool StartEngineParts()
{
    if (!EnsureKavexTestDomain())
        return false;
    if (!GetScriptingManager())
    {
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return false;
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 0}, {CoroutineBench::kImage, 0}});
    }
    if (!GetDelayedCallManagerPtr())
        SetManagerAtIndex(kManagerDelayedCallManager, NewRegisteredObject<DelayedCallManager>(kMemManager));
    if (!GetTimeManagerPtr())
        ResetTimeManagerForTests();
    return GetCommonScriptingClasses() != nullptr;
}

struct World
{
    KavexBehaviour* host = nullptr;
    // Held by the coroutines' records; the pointers are for the baselines.
    std::vector<Spinner*> spinners;
    int32_t frame = 1;
};

World* GetWorld()
{
    static World world;
    static const bool started = StartEngineParts();
    if (!started)
        return nullptr;
    if (world.host)
        return &world;
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->SetSelfActive(true);
    world.host = NewRegisteredObject<KavexBehaviour>();
    gameObject->AddComponentInternal(world.host);
    GetTimeManager().SetFrameCount(world.frame);
    for (int i = 0; i < kCoroutines; ++i)
    {
        auto* spinner = static_cast<Spinner*>(KavexObjectNew(gKavexClassSlot<Spinner>));
        if (!StartKavexCoroutine(*world.host, spinner, nullptr))
            return nullptr;
        world.spinners.push_back(spinner);
    }
    return &world;
}

void NextFrame(World& world)
{
    GetTimeManager().SetFrameCount(++world.frame);
}

void BM_ResumeCoroutinesYieldingNull(benchmark::State& state)
{
    World* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("coroutines did not start");
        return;
    }
    const int32_t before = world->spinners.front()->m_Steps;
    for (auto _ : state)
    {
        NextFrame(*world);
        RunDelayedCallPass(kDelayedFramePass);
    }
    if (world->spinners.front()->m_Steps != before + static_cast<int32_t>(state.iterations()))
        state.SkipWithError("not every coroutine was resumed once per pass");
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}

void BM_MoveNextThroughOneInvocationEach(benchmark::State& state)
{
    World* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("coroutines did not start");
        return;
    }
    ScriptingMethodPtr moveNext =
        Scripting::GetObjectVirtualMethod(world->spinners.front(), GetCommonScriptingClasses()->iEnumeratorMoveNext);
    for (auto _ : state)
    {
        for (Spinner* spinner : world->spinners)
        {
            ScriptingInvocation invocation(spinner, moveNext);
            benchmark::DoNotOptimize(invocation.InvokeBool());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}

struct MoveNextBody
{
    virtual ~MoveNextBody() = default;
    virtual bool Run(Spinner* spinner) = 0;
};
struct SpinnerBody final : MoveNextBody
{
    __attribute__((noinline)) bool Run(Spinner* spinner) override { return spinner->MoveNext(); }
};

void BM_MoveNextAsNonInlinedVirtualCalls(benchmark::State& state)
{
    World* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("coroutines did not start");
        return;
    }
    SpinnerBody body;
    MoveNextBody* volatile dispatch = &body;
    for (auto _ : state)
    {
        MoveNextBody* target = dispatch;
        for (Spinner* spinner : world->spinners)
            benchmark::DoNotOptimize(target->Run(spinner));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}

// After every benchmark that the macros registered before main.
void RegisterCoroutineBenchmarks(void*)
{
    benchmark::RegisterBenchmark("BM_ResumeCoroutinesYieldingNull", &BM_ResumeCoroutinesYieldingNull);
    benchmark::RegisterBenchmark("BM_MoveNextThroughOneInvocationEach", &BM_MoveNextThroughOneInvocationEach);
    benchmark::RegisterBenchmark("BM_MoveNextAsNonInlinedVirtualCalls", &BM_MoveNextAsNonInlinedVirtualCalls);
}

StaticInitCleanupEntry gCoroutineBenchmarks(&RegisterCoroutineBenchmarks, nullptr, 0);
} // namespace
