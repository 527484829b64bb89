// GetComponent of an engine type as scripts reach it (ScriptingGetComponentFastPath:
// the System.Type to its engine type, one component scan, the cached wrapper)
// against the native scan alone (GameObject::QueryComponentByType) on the same
// object. The goal: the fast path costs at most three times the scan. And the
// generic GetComponent of the managed layer (the internal call through its
// call site, the result written into the caller's slot) against the fast path
// it reaches: at most 1.3 times.
#include <benchmark/benchmark.h>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingGetComponent.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace QueryBench
{
inline constexpr const char kImage[] = "ComponentQueryBench.dll";
struct Probe : QuarnEngine::KavexBehaviour {};
} // namespace QueryBench

KX_CLASS(QueryBench::kImage, "QueryBench", "Probe", QueryBench::Probe, QuarnEngine::KavexBehaviour)
KX_END()

namespace
{
// The engine's internal calls, before the domain starts.
void RegisterQueryBenchInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gQueryBenchInternalCallsStaticInit(&RegisterQueryBenchInternalCalls, nullptr, 10);

// A transform and three script components; the queries look for the
// transform (first) and for the script components' engine type (second).
struct Scene
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr transformType = nullptr;
    ScriptingObjectPtr behaviourType = nullptr;
};

Scene* MakeScene()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QueryBench::kImage, 2}});

    static Scene scene;
    scene.gameObject = NewRegisteredObject<GameObject>();
    scene.gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    scene.gameObject->SetSelfActive(true);
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string("Probe"), core::string("QueryBench"), core::string(QueryBench::kImage));
    script->AwakeFromLoad(0);
    for (int i = 0; i < 3; ++i)
    {
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        scene.gameObject->AddComponentInternal(behaviour);
        behaviour->SetScript(script);
    }
    const char kCore[] = "QuarnEngine.CoreModule.dll";
    scene.transformType = Scripting::ClassToSystemType(Scripting::GetClassFromImage(kCore, "QuarnEngine", "Transform"));
    scene.behaviourType = Scripting::ClassToSystemType(Scripting::GetClassFromImage(kCore, "QuarnEngine", "KavexBehaviour"));
    // The wrappers exist before timing, as they do after a script's first query.
    if (!ScriptingGetComponentFastPath(*scene.gameObject, scene.transformType) ||
        !ScriptingGetComponentFastPath(*scene.gameObject, scene.behaviourType))
        return nullptr;
    return &scene;
}

Scene* GetScene()
{
    static Scene* scene = MakeScene();
    return scene;
}

void FastPath(benchmark::State& state, bool behaviour)
{
    Scene* scene = GetScene();
    if (!scene)
    {
        state.SkipWithError("the scene did not start");
        return;
    }
    ScriptingObjectPtr type = behaviour ? scene->behaviourType : scene->transformType;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingGetComponentFastPath(*scene->gameObject, type));
}

void NativeScan(benchmark::State& state, bool behaviour)
{
    Scene* scene = GetScene();
    if (!scene)
    {
        state.SkipWithError("the scene did not start");
        return;
    }
    const Type* type = behaviour ? KavexBehaviour::GetClassType() : Transform::GetClassType();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene->gameObject->QueryComponentByType(type));
}

void ManagedGeneric(benchmark::State& state, bool behaviour)
{
    Scene* scene = GetScene();
    if (!scene)
    {
        state.SkipWithError("the scene did not start");
        return;
    }
    auto* gameObject = static_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(scene->gameObject));
    if (behaviour)
        for (auto _ : state)
            benchmark::DoNotOptimize(QuarnEngine::GetComponent<QuarnEngine::KavexBehaviour>(gameObject));
    else
        for (auto _ : state)
            benchmark::DoNotOptimize(QuarnEngine::GetComponent<QuarnEngine::Transform>(gameObject));
}

void BM_GetComponentFastPathTransform(benchmark::State& state) { FastPath(state, false); }
void BM_ManagedGenericGetComponentTransform(benchmark::State& state) { ManagedGeneric(state, false); }
void BM_ManagedGenericGetComponentBehaviour(benchmark::State& state) { ManagedGeneric(state, true); }
void BM_QueryComponentByTypeTransform(benchmark::State& state) { NativeScan(state, false); }
void BM_GetComponentFastPathBehaviour(benchmark::State& state) { FastPath(state, true); }
void BM_QueryComponentByTypeBehaviour(benchmark::State& state) { NativeScan(state, true); }
} // namespace

BENCHMARK(BM_GetComponentFastPathTransform);
BENCHMARK(BM_ManagedGenericGetComponentTransform);
BENCHMARK(BM_ManagedGenericGetComponentBehaviour);
BENCHMARK(BM_QueryComponentByTypeTransform);
BENCHMARK(BM_GetComponentFastPathBehaviour);
BENCHMARK(BM_QueryComponentByTypeBehaviour);
