// A resolved extern as managed code calls it (the call site reads the bound
// function and calls it; the body guards `this`, reads one engine-object
// argument plainly and does a trivial thing) against a non-inlined direct
// C++ call of the same trivial body with the native pointers, in one run.
// The goal: the extern costs at most twice the direct call.
#include <benchmark/benchmark.h>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace BindingCallBench
{
inline constexpr const char kImage[] = "BindingCallBench.dll";

// The wrapper class whose extern is timed.
struct Probe : QuarnEngine::Object {};

uint32_t gTouched = 0;

// The trivial body, with the native pointers.
__attribute__((noinline)) void TouchNative(GameObject& self, GameObject* other)
{
    gTouched += self.GetLayer() + (other ? 1u : 0u);
}

// The native body of the extern: guarded self, plain argument, the same work.
void Touch(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    GameObject& gameObject = ScriptingObjectOfType<GameObject>(self).GetReference();
    GameObject* argument = ScriptingObjectOfType<GameObject>(other).GetPtr();
    gTouched += gameObject.GetLayer() + (argument ? 1u : 0u);
}

// Managed code calling its extern.
__attribute__((noinline)) void CallTouch(Probe* self, QuarnEngine::Object* other)
{
    static const KavexInternalCallSite<void(Probe*, QuarnEngine::Object*)> site(&gKavexClassSlot<Probe>, "Touch", 1);
    site(self, other);
}

void RegisterTouch(void*)
{
    RegisterInternalCall("BindingCallBench.Probe::Touch", reinterpret_cast<const void*>(&Touch));
}
StaticInitCleanupEntry gBindingCallBenchStaticInit(&RegisterTouch, nullptr, 10);
} // namespace BindingCallBench

KX_CLASS(BindingCallBench::kImage, "BindingCallBench", "Probe", BindingCallBench::Probe, QuarnEngine::Object)
    kx.InternalCall<void(QuarnEngine::Object*)>("Touch");
KX_END()

namespace BindingCallBench
{
namespace
{
struct Pair
{
    GameObject* self = nullptr;
    GameObject* other = nullptr;
    Probe* selfWrapper = nullptr;
    QuarnEngine::Object* otherWrapper = nullptr;
};

Pair* MakePair()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    static Pair pair;
    pair.self = NewRegisteredObject<GameObject>();
    pair.other = NewRegisteredObject<GameObject>();
    ScriptingClassPtr probe = Scripting::GetClassFromName(KavexFindImage(kImage), "BindingCallBench", "Probe");
    pair.selfWrapper = static_cast<Probe*>(Scripting::ConnectScriptingWrapperToObject(Scripting::NewObject(probe), pair.self));
    pair.otherWrapper =
        static_cast<QuarnEngine::Object*>(Scripting::ConnectScriptingWrapperToObject(Scripting::NewObject(probe), pair.other));
    // Resolved before timing, as after a script's first call.
    CallTouch(pair.selfWrapper, pair.otherWrapper);
    return gTouched == 1 ? &pair : nullptr;
}

Pair* GetPair()
{
    static Pair* pair = MakePair();
    return pair;
}

void BM_ExternGuardedSelfAndObjectArgument(benchmark::State& state)
{
    Pair* pair = GetPair();
    if (!pair)
    {
        state.SkipWithError("the extern did not resolve");
        return;
    }
    for (auto _ : state)
        CallTouch(pair->selfWrapper, pair->otherWrapper);
    benchmark::DoNotOptimize(gTouched);
}

void BM_DirectCallWithNativePointers(benchmark::State& state)
{
    Pair* pair = GetPair();
    if (!pair)
    {
        state.SkipWithError("the extern did not resolve");
        return;
    }
    for (auto _ : state)
        TouchNative(*pair->self, pair->other);
    benchmark::DoNotOptimize(gTouched);
}
} // namespace
} // namespace BindingCallBench

BENCHMARK(BindingCallBench::BM_ExternGuardedSelfAndObjectArgument);
BENCHMARK(BindingCallBench::BM_DirectCallWithNativePointers);
