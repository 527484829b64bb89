// The legacy blend of 3 states over 100 bound transforms (each state's clip
// moves every transform along a curve of 30 keys), against evaluating the
// same 300 curves at the same times into a plain array with the same
// weights, without binding or transforms. The goal: the blend at most 2
// times the plain evaluation.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Modules/Animation/AnimationBenchCurves.h"

namespace
{
// Times the legacy animation component blending three weighted states, against evaluating the same
// curves directly into an array. GetLegacyBlendBenchData builds the scene once: a root with named
// children, and clips whose curve paths are those names. Each benchmark keeps its own time,
// starting at zero and moved on by NextBlendTime, so both go through the same sequence of sample
// times.
constexpr int kBlendTransformCount = 100;
constexpr int kBlendStateCount = 3;
constexpr int kBlendKeyCount = 30;
// The weights add up to 1.75, so once normalised the shares are about 0.571, 0.286 and 0.143.
constexpr float kBlendWeights[kBlendStateCount] = {1.0f, 0.5f, 0.25f};

struct LegacyBlendBenchData
{
    bool started = false;
    Animation* animation = nullptr;
    AnimationClip* clips[kBlendStateCount] = {};
};

LegacyBlendBenchData& GetLegacyBlendBenchData()
{
    static LegacyBlendBenchData* data = [] {
        auto* made = new LegacyBlendBenchData();
        InitializeBaseObjectModule();
        // Returning here leaves started false and animation null, so both benchmarks must check
        // started before they use the rest.
        if (!StartObjectModelClasses())
            return made;
        GameObject* root = NewRegisteredObject<GameObject>();
        root->AddComponentInternal(NewRegisteredObject<Transform>());
        for (int t = 0; t < kBlendTransformCount; ++t)
        {
            GameObject* child = NewRegisteredObject<GameObject>();
            Transform* transform = NewRegisteredObject<Transform>();
            child->AddComponentInternal(transform);
            // The name has to equal the curve path used for the clips below, such as Child7 in
            // both, because the path is what ties a curve to its transform.
            child->SetName(("Child" + std::to_string(t)).c_str());
            transform->SetParent(root->GetTransformPtr());
            child->SetSelfActive(true);
        }
        root->SetSelfActive(true);
        made->animation = NewRegisteredObject<Animation>();
        root->AddComponentInternal(made->animation);
        dynamic_array<PPtr<AnimationClip>> list(kMemTempAlloc);
        for (int c = 0; c < kBlendStateCount; ++c)
        {
            AnimationClip* clip = NewRegisteredObject<AnimationClip>();
            clip->SetLegacy(true);
            clip->SetName(("Clip" + std::to_string(c)).c_str());
            // Curves are added in transform order, so the baseline can take curve i of a clip as
            // the one for transform i.
            for (int t = 0; t < kBlendTransformCount; ++t)
                clip->AddPositionCurve(MakeAnimationBenchCurve(t, c, kBlendKeyCount), core::string(("Child" + std::to_string(t)).c_str()));
            clip->NotifyModified(true);
            made->clips[c] = clip;
            list.push_back(PPtr<AnimationClip>::FromInstanceID(clip->GetInstanceID()));
        }
        made->animation->SetClips(list);
        made->animation->BuildAnimationStates();
        // The states exist only after BuildAnimationStates. The baseline pairs clip c with weight
        // c, so the state at index c has to be the one for clip c.
        for (int c = 0; c < kBlendStateCount; ++c)
        {
            AnimationState& state = *made->animation->GetStateAtIndex(c);
            state.SetEnabled(true);
            state.SetWeight(kBlendWeights[c]);
        }
        made->animation->UpdateAnimation(0.0);
        // Checked after the update, which gives the bindings a chance to be made. The expected
        // count is 100 and not 300, because the three states share one bound curve per transform.
        made->started = made->animation->GetBoundCurves().size() == uint64_t(kBlendTransformCount);
        return made;
    }();
    return *data;
}

// A time that moves on each iteration, so every write changes its transform.
float NextBlendTime(float& time)
{
    // The time is changed through the reference, so the caller's variable carries on to the next
    // iteration. Step 205 reaches about 2.8085 and wraps to 0.0085.
    time += 0.0137f;
    if (time > 2.8f)
        time -= 2.8f;
    return time;
}

void BM_LegacyAnimationBlend3States100Transforms(benchmark::State& state)
{
    LegacyBlendBenchData& data = GetLegacyBlendBenchData();
    if (!data.started)
    {
        state.SkipWithError("the object model or the bindings did not start");
        return;
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        const float t = NextBlendTime(time);
        // All states get the same time, as in the baseline. Setting it is part of the measured
        // work.
        for (int c = 0; c < kBlendStateCount; ++c)
            data.animation->GetStateAtIndex(c)->SetTime(t);
        data.animation->SampleInternal();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlendTransformCount);
}
BENCHMARK(BM_LegacyAnimationBlend3States100Transforms);

void BM_LegacyAnimationBlendBaselinePlainCurves(benchmark::State& state)
{
    LegacyBlendBenchData& data = GetLegacyBlendBenchData();
    if (!data.started)
    {
        state.SkipWithError("the object model or the bindings did not start");
        return;
    }
    std::vector<Vector3f> out(kBlendTransformCount);
    // Dividing each weight by this total makes the shares add up to 1.
    const float total = kBlendWeights[0] + kBlendWeights[1] + kBlendWeights[2];
    float time = 0.0f;
    for (auto _ : state)
    {
        const float t = NextBlendTime(time);
        for (int i = 0; i < kBlendTransformCount; ++i)
        {
            Vector3f value(0.0f, 0.0f, 0.0f);
            for (int c = 0; c < kBlendStateCount; ++c)
            {
                // A new cache for each of the 300 evaluations means that no lookup carries over
                // from one to the next.
                AnimationCurveVec3::Cache cache;
                value += data.clips[c]->GetPositionCurves()[uint64_t(i)].curve.Evaluate(t, &cache) * (kBlendWeights[c] / total);
            }
            out[uint64_t(i)] = value;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlendTransformCount);
}
BENCHMARK(BM_LegacyAnimationBlendBaselinePlainCurves);
} // namespace
