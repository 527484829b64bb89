// A 60-node generic clip (a position curve per node, dense frames) sampled
// into the Animator's value array through its clip binding and written back
// into 60 transforms through the generic binding table, against sampling the
// same clip and setting the transforms' local positions straight from the
// sampled floats. The goal: at most 1.5 times the plain loop.
#include <benchmark/benchmark.h>
#include <string>
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/AnimatorBindings.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ClipBuilders.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/ClipValues.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Samples one dense clip per iteration and moves the 180 floats into 60 transforms in one of two
// ways. GetWriteBackBenchData builds the hierarchy, binding table, clip and buffers once, all
// shared by both benchmarks. RunWriteBackFrames advances the time and samples the clip, then hands
// over to the benchmark's own step, so sampling costs the same in both and the difference lies in
// the write path.
constexpr uint32_t kWriteBackNodeCount = 60;

struct WriteBackBenchData
{
    bool started = false;
    kinora::memory::HeapAllocator heap{kMemAnimation};
    Transform* transforms[kWriteBackNodeCount] = {};
    AnimationSetTransformBinding bindings[kWriteBackNodeCount];
    kinora::AnimationSet animationSet;
    AnimationSetBindings set{};
    AnimatorGenericBindings* table = nullptr;
    kinora::Clip* clip = nullptr;
    kinora::StreamedClipCache* cache = nullptr;
    kinora::CurveOutput* samples = nullptr;
    // For each node, the index of the first of its three floats in the samples.
    int16_t positionMap[kWriteBackNodeCount];
    int16_t none[1] = {-1};
    kinora::AnimationSetClip clipBinding;
    kinora::ValueArray* values = nullptr;
    kinora::ValueArrayMask* mask = nullptr;
};

WriteBackBenchData& GetWriteBackBenchData()
{
    static WriteBackBenchData* data = [] {
        auto* made = new WriteBackBenchData();
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return made;
        GameObject* root = NewRegisteredObject<GameObject>();
        root->AddComponentInternal(NewRegisteredObject<Transform>());
        // One position value per node, in the same order as the bindings below.
        made->animationSet.m_DynamicFullValuesConstant = kinora::CreateUniformValueArrayConstant(kinora::kPositionType, kWriteBackNodeCount, made->heap);
        for (uint32_t n = 0; n < kWriteBackNodeCount; ++n)
        {
            GameObject* child = NewRegisteredObject<GameObject>();
            Transform* transform = NewRegisteredObject<Transform>();
            child->AddComponentInternal(transform);
            const std::string name = "Node" + std::to_string(n);
            child->SetName(name.c_str());
            transform->SetParent(root->GetTransformPtr());
            child->SetSelfActive(true);
            made->transforms[n] = transform;
            // The binding identifies its transform by the CRC32 of its path. Each node sits
            // directly under the root, so the path is just its name.
            made->bindings[n] = AnimationSetTransformBinding{Crc32Finish(ComputePathHash(Crc32Init(), name.c_str())), 1};
            // x, y and z are neighbouring curves: node 2 reads samples 6, 7 and 8.
            made->positionMap[n] = int16_t(3 * n);
        }
        root->SetSelfActive(true);
        made->set.transformBindingCount = kWriteBackNodeCount;
        // The set only points to arrays inside the shared data. That data is on the heap and never
        // freed, so the pointers stay valid.
        made->set.transformBindings = made->bindings;
        made->set.m_TransformEvaluateCount = int32_t(kWriteBackNodeCount);
        made->set.animationSet = &made->animationSet;
        kinora::AvatarConstant* generic = kinora::NewAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, kinora::xform(), made->heap);
        // Built after all nodes are named and parented, because the path hashes are matched
        // against the hierarchy under the root.
        made->table = BuildGenericBindings(made->set, *root->GetTransformPtr(), *generic, false, made->heap);

        made->clip = kinora::CreateClip(made->heap);
        // Three curves for each of 60 nodes make 180, over 3 seconds at 30 samples a second.
        kinora::CreateDenseClip(made->clip->m_DenseClip, 3 * kWriteBackNodeCount, 0.0f, 3.0f, 30.0f, made->heap);
        kinora::DenseClip& dense = made->clip->m_DenseClip;
        // Samples are stored frame by frame, with all curves of a frame together. Frame 2 of curve
        // 5 is at 2 * 180 + 5 = 365 and gets (14 + 5) % 13 * 0.1 = 0.6.
        for (int32_t frame = 0; frame < dense.m_FrameCount; ++frame)
            for (uint32_t curve = 0; curve < dense.m_CurveCount; ++curve)
                dense.m_SampleArray[uint64_t(frame) * dense.m_CurveCount + curve] = float((frame * 7 + int32_t(curve)) % 13) * 0.1f;
        // The cache and the output are created from the clip, so its curves have to exist first.
        made->cache = kinora::CreateStreamedClipCache(*made->clip, made->heap);
        made->samples = kinora::CreateCurveOutput(*made->clip, made->heap);
        made->clipBinding.m_PositionMap = made->positionMap;
        made->values = kinora::CreateValueArray(*made->table->m_ValueConstant, made->heap);
        made->mask = kinora::CreateValueArrayMask(*made->table->m_ValueConstant, made->heap);
        // Requires a binding for all 60 nodes; with fewer, the table would write less than the
        // direct loop and the comparison would not hold.
        made->started = made->table && made->table->m_TransformBindingCount == kWriteBackNodeCount && made->samples;
        return made;
    }();
    return *data;
}

// A time that moves on each iteration, so every write changes its transform.
float NextWriteBackTime(float& time)
{
    time += 0.0137f;
    // Wraps before the clip's end at 3.0 and keeps the remainder: 2.895 + 0.0137 = 2.9087 becomes
    // 0.0087. The next round therefore samples slightly different times.
    if (time > 2.9f)
        time -= 2.9f;
    return time;
}

// Runs one frame's work per iteration at a time that moves on.
template <class Frame>
void RunWriteBackFrames(benchmark::State& state, Frame frame)
{
    WriteBackBenchData& data = GetWriteBackBenchData();
    if (!data.started)
    {
        state.SkipWithError("the object model or the bindings did not start");
        return;
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        // Overwrites the shared samples, which both benchmarks' steps then read.
        kinora::SampleClip(*data.clip, NextWriteBackTime(time), *data.cache, *data.samples);
        frame(data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWriteBackNodeCount);
}

void BM_AnimatorClipValuesWriteBack60(benchmark::State& state)
{
    RunWriteBackFrames(state, [](WriteBackBenchData& data) {
        // Goes through the value array in two steps: the samples are first placed by the position
        // map, then the binding table carries the values to the transforms.
        kinora::ClipSamplesToValues(*data.table->m_DefaultValues, data.samples->m_Values, data.samples->m_Count, data.clipBinding,
                                    kinora::ClipObjectReferences{}, *data.values, *data.mask, 0);
        WriteTransformBindings(*data.table, *data.values, nullptr, 0);
    });
}
BENCHMARK(BM_AnimatorClipValuesWriteBack60);

void BM_AnimatorWriteBackBaselineDirect60(benchmark::State& state)
{
    RunWriteBackFrames(state, [](WriteBackBenchData& data) {
        const float* s = data.samples->m_Values;
        // Uses the layout of the position map directly, three floats from 3 * n, and skips the
        // value array, the mask and the table.
        for (uint32_t n = 0; n < kWriteBackNodeCount; ++n)
            data.transforms[n]->SetLocalPositionWithSystems(Vector3f(s[3 * n], s[3 * n + 1], s[3 * n + 2]), 0);
    });
}
BENCHMARK(BM_AnimatorWriteBackBaselineDirect60);
} // namespace
