// Transform.position read as script code reads it (the managed getter: the
// call site's bound extern, the body's guarded wrapper read, then the world
// position) against a direct Transform::GetPosition, on the same 64
// transforms three levels deep, in one run. The goal: at most 1.5 times the
// direct read.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/CoreModule/CoreTransform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace TransformScriptBindingsBench
{
namespace
{
constexpr int kLeaves = 64;

// Adapts the registration function, which takes no argument, to the callback type with a void*
// parameter; the argument is ignored.
void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gTransformScriptBindingsBenchStaticInit(&RegisterInternalCalls, nullptr, 10);

// Two parallel lists: wrappers[i] is the script-side object of natives[i], so both benchmarks read
// the same transforms in the same order.
struct Leaves
{
    std::vector<Transform*> natives;
    std::vector<QuarnEngine::TransformApi*> wrappers;
};

// The quaternion is a 45 degree turn about y (sin and cos of 22.5 degrees), so a world position
// can't be found by just adding the local offsets of the ancestors.
Transform* MakeTransform(Transform* parent, float x)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    Transform* t = NewRegisteredObject<Transform>();
    go->AddComponentInternal(t);
    if (parent)
        t->SetParent(parent, Transform::kLocalPositionStays);
    t->SetLocalPosition(Vector3f(x, 1.0f, 2.0f));
    t->SetLocalRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
    return t;
}

// Brings up the script domain, then the object model, then the script manager, and only then
// creates transforms and their wrappers, which need all three. Null is returned if the domain or
// the object model fails, or if the getter's result doesn't match.
Leaves* MakeLeaves()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    static Leaves leaves;
    for (int i = 0; i < kLeaves; ++i)
    {
        // The innermost call makes the root at x = 1, the next its child at x = 2, and the outer
        // one the leaf at x = i. No ancestors are shared, so 64 leaves mean 192 transforms.
        Transform* leaf = MakeTransform(MakeTransform(MakeTransform(nullptr, 1.0f), 2.0f), float(i));
        leaves.natives.push_back(leaf);
        leaves.wrappers.push_back(QuarnEngine::Api(static_cast<QuarnEngine::Transform*>(Scripting::ScriptingWrapperFor(leaf))));
    }
    // Resolved before timing, as after a script's first read.
    const QuarnEngine::Vector3 first = leaves.wrappers[0]->get_position();
    const Vector3f expected = leaves.natives[0]->GetPosition();
    // Exact float comparison is intended: the getter should pass on the native position unchanged.
    // A mismatch on the first leaf makes both benchmarks skip instead of timing a getter that
    // doesn't work.
    return first.x == expected.x && first.y == expected.y && first.z == expected.z ? &leaves : nullptr;
}

// Keeps the outcome of the single setup, including null, so a failed setup isn't tried again by
// the second benchmark.
Leaves* GetLeaves()
{
    static Leaves* leaves = MakeLeaves();
    return leaves;
}

void BM_ManagedPositionGetter(benchmark::State& state)
{
    Leaves* leaves = GetLeaves();
    if (!leaves)
    {
        state.SkipWithError("the getter did not resolve");
        return;
    }
    // One iteration is 64 getter calls, so the reported time must be divided by kLeaves to get the
    // cost of a single read; the item rate already does so.
    for (auto _ : state)
        for (QuarnEngine::TransformApi* wrapper : leaves->wrappers)
            benchmark::DoNotOptimize(wrapper->get_position());
    state.SetItemsProcessed(state.iterations() * kLeaves);
}

// Has the same loop shape and setup as the managed version, so the ratio of their times is the
// cost added by the script path.
void BM_DirectGetPosition(benchmark::State& state)
{
    Leaves* leaves = GetLeaves();
    if (!leaves)
    {
        state.SkipWithError("the getter did not resolve");
        return;
    }
    for (auto _ : state)
        for (Transform* native : leaves->natives)
            benchmark::DoNotOptimize(native->GetPosition());
    state.SetItemsProcessed(state.iterations() * kLeaves);
}
} // namespace
} // namespace TransformScriptBindingsBench

BENCHMARK(TransformScriptBindingsBench::BM_ManagedPositionGetter);
BENCHMARK(TransformScriptBindingsBench::BM_DirectGetPosition);
