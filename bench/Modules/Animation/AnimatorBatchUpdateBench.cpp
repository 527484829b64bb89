// The Animators' batched update: 200 Animators playing one two-layer
// controller (layer 1 synchronized to layer 0 at half weight, each layer's
// state playing its own clip), 30 animated transforms each, through the
// prepare and evaluate passes. Against the same work items evaluated one
// Animator at a time on the main thread, without batching. The goal: the
// batched passes at most 1.3 times that.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Modules/Animation/AnimationBenchCurves.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"

namespace
{
// Builds one controller with two clips and 200 small hierarchies that share it, then drives them
// in two ways. GetBatchBenchData does the setup once for both benchmarks. Every iteration first
// steps all state machines and then runs the prepare and evaluate passes, either over the whole
// list of outputs or with one output per call. The Animators keep their state between iterations
// and benchmarks, so time simply runs on.
constexpr int kBatchAnimatorCount = 200;
constexpr int kBatchTransformCount = 30;
constexpr int kBatchKeyCount = 30;
constexpr float kBatchDeltaTime = 0.0137f;

// One state machine of one looping state; motion set 0 plays clip 0, the
// synchronized layer's motion set 1 plays clip 1.
kinora::ControllerConstant* MakeBatchControllerConstant(kinora::memory::ChainedAllocator& a)
{
    using namespace ControllerFixture;
    BlendTreeConstant* trees[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        BlendTreeNodeConstant* leaf = New<BlendTreeNodeConstant>(a);
        // An index into the controller's clip list, so it depends on the order in which Start()
        // adds the clips.
        leaf->m_ClipID = i;
        leaf->m_Duration = 1.0f;
        trees[i] = New<BlendTreeConstant>(a);
        SetPointers(a, trees[i]->m_NodeCount, trees[i]->m_NodeArray, {leaf});
    }
    StateConstant* state = New<StateConstant>(a);
    state->m_NameID = 11;
    state->m_PathID = 12;
    state->m_FullPathID = 13;
    state->m_Loop = true;
    // Maps motion set to blend tree: set 0 uses tree 0 with clip 0, set 1 uses tree 1 with clip 1.
    SetArray<int32_t>(a, state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, {0, 1});
    SetPointers(a, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, {trees[0], trees[1]});
    StateMachineConstant* machine = New<StateMachineConstant>(a);
    SetPointers(a, machine->m_StateConstantCount, machine->m_StateConstantArray, {state});
    // Both layers run on this one machine; there is no second one for the synchronized layer.
    machine->m_SynchronizedLayerCount = 2;

    LayerConstant* base = New<LayerConstant>(a);
    base->m_DefaultWeight = 1.0f;
    LayerConstant* synced = New<LayerConstant>(a);
    // Selects motion set 1 of the shared machine, which leads to clip 1.
    synced->m_StateMachineSynchronizedLayerIndex = 1;
    synced->m_DefaultWeight = 0.5f;
    // Nothing is added to the values or their defaults, so the controller has no parameters.
    ValueArrayConstant* values = New<ValueArrayConstant>(a);
    ValueArray* defaults = New<ValueArray>(a);
    ControllerConstant* root = New<ControllerConstant>(a);
    SetPointers(a, root->m_LayerCount, root->m_LayerArray, {base, synced});
    SetPointers(a, root->m_StateMachineCount, root->m_StateMachineArray, {machine});
    root->m_Values.Set(values);
    root->m_DefaultValues.Set(defaults);
    return root;
}

struct BatchBenchData
{
    bool started = false;
    std::vector<Animator*> animators;
    std::vector<PlayableOutput*> outputs;

    // The order matters: the clips are built and listed before the controller awakes, and each
    // hierarchy is complete before its Animator binds. A failure returns at once and can leave the
    // lists partly filled, so they may be used only when started is true.
    bool Start()
    {
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return false;
        // The cache belongs to the process and may already exist.
        if (!GetGenericAnimationBindingCache())
            CreateGenericAnimationBindingCache();
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        controller->SetName("BatchBench");
        // The constant is built in the controller's own allocator, so its memory belongs to the
        // controller that uses it.
        controller->SetControllerConstant(MakeBatchControllerConstant(controller->GetAllocator()), 0);
        for (int c = 0; c < 2; ++c)
        {
            AnimationClip* clip = NewRegisteredObject<AnimationClip>();
            // The paths T0 to T29 must equal the names of the children created below, because the
            // curves find their transforms by path.
            for (int t = 0; t < kBatchTransformCount; ++t)
                clip->AddPositionCurve(MakeAnimationBenchCurve(t, c, kBatchKeyCount), core::string(("T" + std::to_string(t)).c_str()));
            clip->GetAnimationClipSettings().m_LoopTime = true;
            clip->BuildMuscleClip();
            if (!clip->GetMuscleClipIfBuilt())
                return false;
            // Added in the order 0, 1, which the clip indices in the blend trees rely on.
            controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(clip));
        }
        controller->AwakeFromLoad(0);
        for (int i = 0; i < kBatchAnimatorCount; ++i)
        {
            GameObject* root = NewRegisteredObject<GameObject>();
            root->AddComponentInternal(NewRegisteredObject<Transform>());
            for (int t = 0; t < kBatchTransformCount; ++t)
            {
                GameObject* child = NewRegisteredObject<GameObject>();
                child->AddComponentInternal(NewRegisteredObject<Transform>());
                child->SetName(("T" + std::to_string(t)).c_str());
                // All children hang under the root before the Animator is bound, so that every
                // curve path finds its transform.
                child->GetTransformPtr()->SetParent(root->GetTransformPtr());
                child->SetSelfActive(true);
            }
            root->SetSelfActive(true);
            Animator* animator = NewRegisteredObject<Animator>();
            animator->SetController(controller);
            root->AddComponentInternal(animator);
            if (!animator->EnsureBound() || !animator->GetOwnOutput())
                return false;
            animators.push_back(animator);
            // Kept at the same index as its Animator, so a batched pass takes the whole list as
            // one array.
            outputs.push_back(animator->GetOwnOutput());
        }
        return true;
    }

    // The state machines step; the passes follow.
    void AdvanceStateMachines()
    {
        // Runs on the calling thread in both benchmarks and is part of both timings.
        for (Animator* animator : animators)
            animator->GetOwnControllerPlayable()->PrepareStateMachines(kBatchDeltaTime);
    }
    // Reads the x position of T0 under the last Animator, a value that the evaluate pass writes,
    // so the result counts as used.
    float Probe() const { return animators.back()->GetGameObjectPtr()->GetTransformPtr()->GetChild(0)->GetLocalPosition().x; }
};

BatchBenchData& GetBatchBenchData()
{
    static BatchBenchData* data = [] {
        auto* made = new BatchBenchData();
        made->started = made->Start();
        return made;
    }();
    return *data;
}

// Argument: the workers the passes split for (-1: the job queue's).
void BM_AnimatorBatchedUpdate200Animators2Layers30Transforms(benchmark::State& state)
{
    BatchBenchData& data = GetBatchBenchData();
    if (!data.started)
    {
        state.SkipWithError("the object model or the Animators did not start");
        return;
    }
    // A setting that outlives this function, which is why it goes back to -1 after the loop.
    SetAnimatorJobPassWorkerCount(int32_t(state.range(0)));
    // Stays valid because the list does not change after Start().
    PlayableOutput* const* outputs = data.outputs.data();
    const uint32_t count = uint32_t(data.outputs.size());
    for (auto _ : state)
    {
        data.AdvanceStateMachines();
        // The first call prepares all 200 Animators and the second evaluates them, so no
        // evaluation starts before every prepare is done.
        Animator::UpdateAnimators(outputs, count, true, false, false);
        Animator::UpdateAnimators(outputs, count, false, true, false);
        benchmark::DoNotOptimize(data.Probe());
    }
    SetAnimatorJobPassWorkerCount(-1);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatchAnimatorCount);
}
// Wall time is measured because the CPU time of the main thread would leave out the work done on
// the workers.
BENCHMARK(BM_AnimatorBatchedUpdate200Animators2Layers30Transforms)->Arg(-1)->Arg(0)->UseRealTime();

void BM_AnimatorBatchUpdateBaselineOneByOne(benchmark::State& state)
{
    BatchBenchData& data = GetBatchBenchData();
    if (!data.started)
    {
        state.SkipWithError("the object model or the Animators did not start");
        return;
    }
    for (auto _ : state)
    {
        data.AdvanceStateMachines();
        // One item a call: its passes run on the calling thread.
        for (PlayableOutput* output : data.outputs)
        {
            // Here each Animator finishes both passes before the next one begins.
            Animator::UpdateAnimators(&output, 1, true, false, false);
            Animator::UpdateAnimators(&output, 1, false, true, false);
        }
        benchmark::DoNotOptimize(data.Probe());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatchAnimatorCount);
}
// Wall time again, so that the two results can be compared.
BENCHMARK(BM_AnimatorBatchUpdateBaselineOneByOne)->UseRealTime();
} // namespace
