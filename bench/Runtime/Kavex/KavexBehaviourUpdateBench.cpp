// An Update pass of the behaviour manager over 10,000 script components,
// each calling its script's Update through one invocation, against a loop of
// non-inlined virtual calls running the same body on the same instances.
#include <benchmark/benchmark.h>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/KavexManager.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace KavexBench
{
// The class registration, the manager's assembly list and the script's Init below share this name,
// so the script can find its class only while all three agree.
inline constexpr const char kImage[] = "KavexBench.dll";

// The managed class whose Update the manager's pass invokes. The baselines repeat its single
// increment on the same objects, so the timings differ by how the body is reached and not by what
// it does.
struct Counter : QuarnEngine::KavexBehaviour
{
    int32_t m_Count;
    void Update() { ++m_Count; }
};
} // namespace KavexBench

KX_CLASS(KavexBench::kImage, "KavexBench", "Counter", KavexBench::Counter, QuarnEngine::KavexBehaviour)
    KX_FIELD(m_Count)
    KX_METHOD(Update)
KX_END()

namespace
{
constexpr int kComponents = 10000;

// The baseline: the same body behind a virtual call the compiler cannot inline.
struct UpdateBody
{
    virtual ~UpdateBody() = default;
    virtual void Run(KavexBench::Counter* instance) = 0;
};
struct CounterBody final : UpdateBody
{
    // Being noinline keeps the increment a real call even where the compiler could work out that
    // the target is CounterBody.
    __attribute__((noinline)) void Run(KavexBench::Counter* instance) override { ++instance->m_Count; }
};

// The same body reached from each component, as a native behaviour would:
// the component is touched, then its instance.
struct ComponentBody
{
    virtual ~ComponentBody() = default;
    virtual void Run(const KavexBehaviour* behaviour) = 0;
};
struct CounterComponentBody final : ComponentBody
{
    __attribute__((noinline)) void Run(const KavexBehaviour* behaviour) override
    {
        // Follows the pointers from component to scripting handle to cached instance, then
        // increments. The cast is unchecked and holds because Components() gives every behaviour
        // the Counter script.
        ++static_cast<KavexBench::Counter*>(behaviour->GetScriptingHandle().GetCachedTarget())->m_Count;
    }
};

bool StartBehaviourUpdateEngineParts()
{
    if (!EnsureKavexTestDomain())
        return false;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return false;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 0}, {KavexBench::kImage, 0}});
    return true;
}

// Builds the 10,000 components on the first call and returns the same vector afterwards, so
// whichever benchmark runs first pays for the setup, outside its timed loop. Returns null if the
// engine parts did not start; the static flag keeps that result, so later calls do not try again.
std::vector<KavexBehaviour*>* Components()
{
    static const bool started = StartBehaviourUpdateEngineParts();
    if (!started)
        return nullptr;
    static std::vector<KavexBehaviour*> components;
    if (!components.empty())
        return &components;
    // One script object serves all the components. It is initialised with class name, namespace
    // and image, in that order, before any behaviour refers to it.
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string("Counter"), core::string("KavexBench"), core::string(KavexBench::kImage));
    script->AwakeFromLoad(0);
    for (int i = 0; i < kComponents; ++i)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetSelfActive(true);
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject->AddComponentInternal(behaviour);
        // The script is set before AwakeFromLoad, so the behaviour already knows its class when it
        // wakes.
        behaviour->SetScript(script);
        behaviour->AwakeFromLoad(0);
        components.push_back(behaviour);
    }
    // Start has run for all: the pass measures Update alone.
    GetBehaviourManager().Update();
    return &components;
}

void BM_ScriptComponentUpdatePass(benchmark::State& state)
{
    std::vector<KavexBehaviour*>* components = Components();
    // The null test comes first because the second test dereferences the vector. A first component
    // outside the update list would mean the pass is timing a manager with nothing to call.
    if (!components || !(*components)[0]->IsInUpdateList())
    {
        state.SkipWithError("script components did not start");
        return;
    }
    for (auto _ : state)
        GetBehaviourManager().Update();
    // One iteration is one whole pass, so it counts as 10,000 items. The baselines count the same
    // way, which makes the items per second directly comparable.
    state.SetItemsProcessed(state.iterations() * kComponents);
}

void BM_NonInlinedVirtualBodyLoop(benchmark::State& state)
{
    std::vector<KavexBehaviour*>* components = Components();
    if (!components)
    {
        state.SkipWithError("script components did not start");
        return;
    }
    // The instances are collected before timing starts, so this loop never touches the components.
    // The next benchmark includes that extra access.
    std::vector<KavexBench::Counter*> instances;
    for (KavexBehaviour* behaviour : *components)
        instances.push_back(static_cast<KavexBench::Counter*>(behaviour->GetInstance()));
    CounterBody body;
    // The pointer itself is volatile, so the compiler has to load it and cannot assume it still
    // points to body. That keeps the call below virtual. It is loaded once per pass, so the load
    // is spread over 10,000 calls.
    UpdateBody* volatile dispatch = &body;
    for (auto _ : state)
    {
        UpdateBody* target = dispatch;
        for (KavexBench::Counter* instance : instances)
            target->Run(instance);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
void BM_NonInlinedVirtualBodyOnComponents(benchmark::State& state)
{
    std::vector<KavexBehaviour*>* components = Components();
    if (!components)
    {
        state.SkipWithError("script components did not start");
        return;
    }
    CounterComponentBody body;
    ComponentBody* volatile dispatch = &body;
    for (auto _ : state)
    {
        // Same dispatch as the loop above, but each call starts from the component and has to
        // reach the instance through its handle.
        ComponentBody* target = dispatch;
        for (const KavexBehaviour* behaviour : *components)
            target->Run(behaviour);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
} // namespace

BENCHMARK(BM_ScriptComponentUpdatePass);
BENCHMARK(BM_NonInlinedVirtualBodyLoop);
BENCHMARK(BM_NonInlinedVirtualBodyOnComponents);
