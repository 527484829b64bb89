// The pose pass of a two-layer controller graph over 60 transforms: layer 0
// plays a 2D blend tree of 5 clips, layer 1 (half weight) a state of one of
// them; each clip moves every transform along a curve of 30 keys. Against a
// plain loop that samples the five clips at the same time and blends their
// float[4] values by the same weights. The goal: the pose pass (with the
// state machines that time it) at most 1.5 times the plain loop.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/AnimatorGraphEvaluation.h"
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationPosePlayable.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/StateMachine.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "bench/Modules/Animation/AnimationBenchCurves.h"

namespace
{
// Times one frame of a hand-built two-layer animation setup against sampling and blending the same
// clips directly. PoseBenchData::Start builds the clips, bindings, evaluation buffers, state
// machines and playable graph once; Frame then steps each layer's state machine and runs the pose
// pass on the graph. Both benchmarks share this data through GetPoseBenchData. The baseline reads
// its blend weights from the current blend tree of layer 0, so it relies on the Frame call that
// ends Start.
constexpr int kPoseTransformCount = 60;
constexpr int kPoseClipCount = 5;
constexpr int kPoseKeyCount = 30;
// These IDs appear both in the root of the blend tree and in the parameter table that Start
// builds, and must agree in the two places.
constexpr uint32_t kPoseBlendX = 0x61, kPoseBlendY = 0x62;
// Both benchmarks advance by this step. A clip of 2.9 seconds takes about 212 steps, so a long run
// passes through the whole clip many times.
constexpr float kPoseDeltaTime = 0.0137f;
constexpr float kPoseClipLength = 2.9f;

// Constructs the record in the allocator's memory, so it must not be deleted on its own; it lives
// as long as the allocator keeps that memory.
template <class T>
T* PoseBenchNew(kinora::memory::ChainedAllocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), alignof(T))) T();
}

// Copies the values into one block of the allocator and sets count and pointer together, so the
// caller's vector may be a temporary.
template <class T>
void PoseBenchArray(kinora::memory::ChainedAllocator& allocator, uint32_t& count, kinora::OffsetPtr<T>& data, const std::vector<T>& values)
{
    T* elements = static_cast<T*>(allocator.Allocate(values.size() * sizeof(T), alignof(T)));
    for (size_t i = 0; i < values.size(); ++i)
        new (&elements[i]) T(values[i]);
    count = uint32_t(values.size());
    data.Set(elements);
}

// Unlike PoseBenchArray, this stores only pointers, so the records must live as long as the array.
// Here they come from the same allocator. Each slot is constructed in its final place before it is
// set.
template <class T>
void PoseBenchPointers(kinora::memory::ChainedAllocator& allocator, uint32_t& count, kinora::OffsetPtr<kinora::OffsetPtr<T>>& data,
                       const std::vector<T*>& records)
{
    auto* elements = static_cast<kinora::OffsetPtr<T>*>(allocator.Allocate(records.size() * sizeof(kinora::OffsetPtr<T>), 8));
    for (size_t i = 0; i < records.size(); ++i)
    {
        new (&elements[i]) kinora::OffsetPtr<T>();
        elements[i].Set(records[i]);
    }
    count = uint32_t(records.size());
    data.Set(elements);
}

// A state machine of one state whose blend tree is the given leaves (one
// leaf: a plain clip state; five: simple directional 2D on x and y).
kinora::StateMachineConstant* MakePoseMachine(kinora::memory::ChainedAllocator& a, const std::vector<uint32_t>& clips)
{
    using namespace kinora;
    // The position in this list is the node index. With five clips the root is node 0 and the
    // leaves are nodes 1 to 5; with one clip the leaf itself is node 0 and there is no root.
    std::vector<BlendTreeNodeConstant*> nodes;
    if (clips.size() > 1)
    {
        BlendTreeNodeConstant* root = PoseBenchNew<BlendTreeNodeConstant>(a);
        root->m_BlendType = kBlendSimpleDirectional2D;
        root->m_BlendEventID = kPoseBlendX;
        root->m_BlendEventYID = kPoseBlendY;
        std::vector<uint32_t> children;
        // Child i is node i + 1 because the root takes index 0 and the leaves are pushed after it
        // in the same order.
        for (uint32_t i = 0; i < clips.size(); ++i)
            children.push_back(i + 1);
        PoseBenchArray(a, root->m_ChildCount, root->m_ChildIndices, children);
        Blend2dDataConstant* data = PoseBenchNew<Blend2dDataConstant>(a);
        // Position i belongs to child i: the first clip sits at the centre and the other four one
        // unit out along the axes. The blend point (0.3, 0.4) lies inside the triangle of the
        // first three.
        PoseBenchArray(a, data->m_ChildCount, data->m_ChildPositionArray,
                       {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(-1, 0), Vector2f(0, -1)});
        root->m_Blend2dData.Set(data);
        nodes.push_back(root);
    }
    for (uint32_t clip : clips)
    {
        BlendTreeNodeConstant* leaf = PoseBenchNew<BlendTreeNodeConstant>(a);
        leaf->m_ClipID = clip;
        leaf->m_Duration = 1.0f;
        nodes.push_back(leaf);
    }
    BlendTreeConstant* tree = PoseBenchNew<BlendTreeConstant>(a);
    PoseBenchPointers(a, tree->m_NodeCount, tree->m_NodeArray, nodes);
    StateConstant* state = PoseBenchNew<StateConstant>(a);
    state->m_Loop = true;
    // The single index 0 refers to the only tree, which the next statement stores.
    PoseBenchArray<int32_t>(a, state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, {0});
    PoseBenchPointers(a, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, {tree});
    StateMachineConstant* machine = PoseBenchNew<StateMachineConstant>(a);
    PoseBenchPointers(a, machine->m_StateConstantCount, machine->m_StateConstantArray, {state});
    machine->m_SynchronizedLayerCount = 1;
    return machine;
}

// One layer: its state machine, memory and workspace, and its mixer.
struct PoseBenchLayer
{
    const kinora::StateMachineConstant* machine = nullptr;
    kinora::StateMachineWorkspace* workspace = nullptr;
    kinora::StateMachineMemory memory;
    // Start points the layer's memory at this field, so a layer must stay at its address
    // afterwards.
    float autoWeight = 0.0f;
    kinora::StateMachineOutput output;
    // The state machine output points at this one-element array, which is how evaluating the
    // machine reaches the layer's mixer.
    kinora::StateMachineMixer* mixers[1] = {nullptr};
    AnimationStateMachineMixerPlayable* mixer = nullptr;
};

// Holds everything both benchmarks need. Several members point at others: the job at the input,
// constant and final output, and the parameter values at the blend array. The object must
// therefore not be copied or moved once Start has run.
struct PoseBenchData
{
    bool started = false;
    kinora::memory::HeapAllocator heap{kMemAnimation};
    kinora::memory::ChainedAllocator constants{1 << 16, kMemAnimation};
    AnimationClip* clips[kPoseClipCount] = {};
    AnimationSetBindings* bindings = nullptr;
    kinora::ValueArray* defaults = nullptr;
    AnimationEvalConstant constant;
    AnimationEvalInput input;
    AnimationEvalOutput final;
    AnimatorJobRecord job;
    kinora::ValueArrayConstant* parameters = nullptr;
    kinora::ValueArray parameterValues;
    // The x and y of the blend point, read in place through parameterValues. They never change, so
    // the blend stays the same from frame to frame.
    float blend[2] = {0.3f, 0.4f};
    float clipLengths[kPoseClipCount] = {};
    PoseBenchLayer layers[2];
    PlayableGraph* graph = nullptr;

    // Builds a mixer with three inputs: a blend tree for the current state, another for the next,
    // and a pose. Each tree has clipInputs clip playables followed by a pose, so layer 0 gets two
    // trees of six inputs and layer 1 two trees of two. The count must match the number of leaves
    // in the layer's state machine.
    AnimationStateMachineMixerPlayable* MakeLayerGraph(int32_t clipInputs)
    {
        AnimationStateMachineMixerPlayable* mixer = graph->CreatePlayable<AnimationStateMachineMixerPlayable>();
        for (int32_t side = 0; side < 2; ++side)
        {
            AnimationBlendTreePlayable* tree = graph->CreatePlayable<AnimationBlendTreePlayable>();
            for (int32_t i = 0; i < clipInputs; ++i)
                AnimationPlayable::ConnectInternal(graph->CreatePlayable<AnimationClipPlayable>(), tree, 0, -1);
            AnimationPlayable::ConnectInternal(graph->CreatePlayable<AnimationPosePlayable>(), tree, 0, -1);
            // The clips and the pose all begin at weight 0; the clips receive their real weights
            // when the state machine is evaluated.
            for (int32_t i = 0; i < tree->GetInputCount(); ++i)
                tree->SetInputWeight(i, 0.0f);
            AnimationPlayable::ConnectInternal(tree, mixer, 0, -1);
        }
        // Connected after both trees, so that it becomes input 2. The weights set below depend on
        // this order.
        AnimationPlayable::ConnectInternal(graph->CreatePlayable<AnimationPosePlayable>(), mixer, 0, -1);
        // As the controller playable leaves them: the current state plays,
        // the next state and the interruption pose wait at weight 0.
        mixer->SetInputWeight(0, 1.0f);
        mixer->SetInputWeight(1, 0.0f);
        mixer->SetInputWeight(2, 0.0f);
        return mixer;
    }

    // The state machines go first because they drive the mixers that the pass then evaluates. With
    // the order reversed, the pass would show the times and weights of the frame before.
    void Frame(float deltaTime)
    {
        for (PoseBenchLayer& layer : layers)
        {
            kinora::StateMachineInput in;
            in.m_DeltaTime = deltaTime;
            in.m_ClipTable = bindings->animationSet;
            in.m_ClipLengths = clipLengths;
            in.m_ClipCount = kPoseClipCount;
            in.m_Values = &parameterValues;
            in.m_UpdateStage = 2;
            kinora::EvaluateStateMachine(*layer.machine, in, layer.output, layer.memory, *layer.workspace);
        }
        EvaluateAnimationPass(job);
    }

    // The order matters: the bindings need built clips, the buffers take their layout from the
    // bindings, and each workspace needs its finished machine. It returns false if the object
    // model does not start, a clip does not build or the bindings have no value layout.
    bool Start()
    {
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return false;
        for (int c = 0; c < kPoseClipCount; ++c)
        {
            AnimationClip* clip = NewRegisteredObject<AnimationClip>();
            // Every clip animates the same paths, T0 to T59, so the five clips have 60 targets in
            // common instead of 300 separate ones.
            for (int t = 0; t < kPoseTransformCount; ++t)
                clip->AddPositionCurve(MakeAnimationBenchCurve(t, c, kPoseKeyCount), core::string(("T" + std::to_string(t)).c_str()));
            // The settings go in before the build, so that the compiled clip carries them; the
            // stop time is read back from it below.
            clip->GetAnimationClipSettings().m_StopTime = kPoseClipLength;
            clip->GetAnimationClipSettings().m_LoopTime = true;
            clip->BuildMuscleClip();
            clips[c] = clip;
            const kinora::ClipMuscleConstant* compiled = clip->GetMuscleClipIfBuilt();
            if (!compiled)
                return false;
            clipLengths[c] = compiled->m_StopTime - compiled->m_StartTime;
        }
        // The order of this array fixes the clip IDs: the leaves of the state machines and the
        // baseline's per-clip tables both use index c for clips[c].
        bindings = CreateAnimationSetBindings(clips, kPoseClipCount, heap);
        if (!bindings || !bindings->animationSet->m_DynamicFullValuesConstant)
            return false;
        const kinora::ValueArrayConstant& layout = *bindings->animationSet->m_DynamicFullValuesConstant;
        defaults = kinora::CreateValueArray(layout, heap);
        // The evaluation constant keeps a pointer to the layout inside the bindings, so the
        // bindings must outlive it.
        constant.m_ValueConstant = &layout;
        constant.m_DefaultValues = defaults;
        constant.m_ClipTable = bindings->animationSet;
        CreateEvalInputBuffers(input, constant, heap);
        final.m_Output = kinora::CreateAnimationNodeOutput(layout, false, true, heap);
        job.m_Input = &input;
        job.m_Constant = &constant;
        job.m_Output = &final;

        parameters = PoseBenchNew<kinora::ValueArrayConstant>(constants);
        // The last number of each entry is its index among the float values: x reads blend[0],
        // which is 0.3, and y reads blend[1], which is 0.4.
        PoseBenchArray<kinora::ValueConstant>(constants, parameters->m_Count, parameters->m_ValueArray,
                                              {{kPoseBlendX, kinora::kFloatType, 0}, {kPoseBlendY, kinora::kFloatType, 1}});
        parameterValues.m_FloatCount = 2;
        parameterValues.m_FloatValues.Set(blend);
        // Layer 0 blends all five clips, while layer 1 has the third clip alone and so gets a tree
        // without a root.
        layers[0].machine = MakePoseMachine(constants, {0, 1, 2, 3, 4});
        layers[1].machine = MakePoseMachine(constants, {2});

        graph = GetDirectorManager().CreateGraph("ControllerPosePassBench");
        AnimationLayerMixerPlayable* layerMixer = graph->CreatePlayable<AnimationLayerMixerPlayable>();
        for (int i = 0; i < 2; ++i)
        {
            PoseBenchLayer& layer = layers[i];
            layer.workspace = kinora::CreateStateMachineWorkspace(*layer.machine, heap);
            layer.workspace->m_ValuesConstant = parameters;
            layer.memory.m_MotionSetCount = 1;
            layer.memory.m_SynchronizedLayerAutoWeightArray.Set(&layer.autoWeight);
            layer.mixer = MakeLayerGraph(i == 0 ? kPoseClipCount : 1);
            layer.mixers[0] = layer.mixer;
            layer.output.m_Mixers = layer.mixers;
            AnimationPlayable::ConnectInternal(layer.mixer, layerMixer, 0, -1);
            // The layers were connected in loop order, so layer i is input i of the layer mixer.
            layerMixer->SetInputWeight(i, i == 0 ? 1.0f : 0.5f);
        }
        AnimationPlayableOutputEntry entry;
        entry.m_Handle = layerMixer->GetHandle();
        entry.m_Handle.m_Version |= 1; // bit 0 is the owner's flag
        job.m_Outputs.push_back(entry);
        Frame(0.0f); // binds every node
        return true;
    }
};

// Start runs once, on the first call, and its outcome is kept in started. After a failure both
// benchmarks skip without trying again.
PoseBenchData& GetPoseBenchData()
{
    static PoseBenchData* data = [] {
        auto* made = new PoseBenchData();
        made->started = made->Start();
        return made;
    }();
    return *data;
}

void BM_ControllerPosePass2Layers5Clips60Transforms(benchmark::State& state)
{
    PoseBenchData& data = GetPoseBenchData();
    if (!data.started)
    {
        state.SkipWithError("the object model or the clips did not start");
        return;
    }
    for (auto _ : state)
    {
        data.Frame(kPoseDeltaTime);
        benchmark::DoNotOptimize(data.final.m_Output->m_Values->m_PositionValues.Get());
        benchmark::ClobberMemory();
    }
    // An item is one transform, here and in the baseline, so the two item rates can be compared
    // directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoseTransformCount);
}
BENCHMARK(BM_ControllerPosePass2Layers5Clips60Transforms);

void BM_ControllerPosePassBaselinePlainBlend(benchmark::State& state)
{
    PoseBenchData& data = GetPoseBenchData();
    if (!data.started)
    {
        state.SkipWithError("the object model or the clips did not start");
        return;
    }
    // The weights the blend tree gave its clip inputs, and for each clip the
    // sample offset of each transform's position.
    AnimationBlendTreePlayable& tree = *data.layers[0].mixer->GetStateInput(kinora::StateMachineMixer::kCurrentState);
    // Copied once before the timed loop, which is enough because the blend point is constant.
    float weights[kPoseClipCount];
    for (int c = 0; c < kPoseClipCount; ++c)
        weights[c] = tree.GetInputWeight(c);
    const kinora::AnimationSet& set = *data.bindings->animationSet;
    // Counts all values in the layout, and the loop below reads three floats for each. That holds
    // because the clips contain position curves only.
    const uint32_t positions = set.m_DynamicFullValuesConstant->m_Count;
    std::vector<kinora::StreamedClipCache*> caches(kPoseClipCount);
    std::vector<kinora::CurveOutput*> samples(kPoseClipCount);
    for (int c = 0; c < kPoseClipCount; ++c)
    {
        const kinora::Clip& clip = *data.clips[c]->GetMuscleClipIfBuilt()->m_Clip;
        // Each clip has its own cache and sample buffer, made outside the timed loop so that
        // allocation is not measured.
        caches[c] = kinora::CreateStreamedClipCache(clip, data.heap);
        samples[c] = kinora::CreateCurveOutput(clip, data.heap);
    }
    std::vector<kinora::float4> out(positions);
    float time = 0.0f;
    for (auto _ : state)
    {
        // One subtraction is enough to wrap, since the step is far shorter than the clip: step 212
        // reaches about 2.9044 and becomes 0.0044.
        time += kPoseDeltaTime;
        if (time > kPoseClipLength)
            time -= kPoseClipLength;
        // The blend below adds to these values, so they must start from zero on each iteration.
        for (kinora::float4& value : out)
            value = kinora::float4{0.0f, 0.0f, 0.0f, 0.0f};
        for (int c = 0; c < kPoseClipCount; ++c)
        {
            kinora::SampleClipMuscleConstant(*data.clips[c]->GetMuscleClipIfBuilt(), time, *caches[c], *samples[c]);
            const float* s = samples[c]->m_Values;
            const int16_t* map = set.m_ClipConstant[c].m_PositionMap;
            const float w = weights[c];
            for (uint32_t i = 0; i < positions; ++i)
            {
                // The map gives the place of a position's x among the clip's sampled floats, with
                // y and z right after it: an entry of 6 reads floats 6, 7 and 8.
                const float* v = s + map[i];
                out[i].x += w * v[0];
                out[i].y += w * v[1];
                out[i].z += w * v[2];
                // The fourth component gathers the total weight. The sums are left as they are and
                // not divided by it.
                out[i].w += w;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    for (int c = 0; c < kPoseClipCount; ++c)
    {
        kinora::DestroyStreamedClipCache(caches[c], data.heap);
        kinora::DestroyCurveOutput(samples[c], data.heap);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoseTransformCount);
}
BENCHMARK(BM_ControllerPosePassBaselinePlainBlend);
} // namespace
