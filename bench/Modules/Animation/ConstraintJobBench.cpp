// 1000 constraints (500 position, 500 rotation), two sources each, through
// the evaluation job on the workers, against the same records evaluated in a
// plain single-threaded loop. The goal: at most 1.2 times the plain loop.
#include <benchmark/benchmark.h>
#include "Modules/Animation/ConstraintJob.h"
#include "Modules/Animation/ConstraintSetup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Times the evaluation of one shared batch of constraint records in two ways: as a job split into
// ranges, and record by record on the calling thread. The objects, parents and constraints are
// needed only to fill the records; the timed loops hand over just the batch. Whichever benchmark
// runs first builds it through GetConstraintBenchBatch. Both then write to the same result and
// channel arrays, so they must not run at the same time. If the object model does not start, the
// batch is null and each benchmark reports a skip.
constexpr uint32_t kConstraintBenchCount = 1000;
// Setup replaces a job queue that has another thread count, so the measurement does not depend on
// how many workers were there before.
constexpr int kConstraintBenchWorkers = 2;

GameObject* NewBenchObject(const Vector3f& position, Transform* parent)
{
    GameObject* object = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    object->AddComponentInternal(transform);
    if (parent)
        transform->SetParent(parent);
    transform->SetLocalPosition(position);
    object->SetSelfActive(true);
    return object;
}

// The sources are stored by instance ID and filled in before the constraint joins its object. Two
// weights of 0.5 give both sources an equal share.
template <class T>
T* NewBenchConstraint(GameObject& object, Transform& first, Transform& second)
{
    T* constraint = NewRegisteredObject<T>();
    for (Transform* source : {&first, &second})
    {
        ConstraintSource entry;
        entry.sourceTransform.SetInstanceID(source->GetInstanceID());
        entry.weight = 0.5f;
        constraint->GetSources().push_back(entry);
    }
    object.AddComponentInternal(constraint);
    return constraint;
}

// The records of one group, built once: sources under a rotated parent, the
// constrained objects under another, so every walk has a step.
ConstraintJobBatch* GetConstraintBenchBatch()
{
    // The lambda runs once, on the first call, and even a null result is kept, so a failed start
    // is not tried again. The batch is never deleted.
    static ConstraintJobBatch* batch = []() -> ConstraintJobBatch* {
        if (GetJobQueueThreadCount() != kConstraintBenchWorkers)
        {
            DestroyJobQueue();
            CreateJobQueue("Job", "Worker", kConstraintBenchWorkers);
        }
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return nullptr;
        auto* made = new ConstraintJobBatch();
        GameObject* sourceRoot = NewBenchObject(Vector3f(1, 2, 3), nullptr);
        sourceRoot->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f), kOrderZXY));
        GameObject* targetRoot = NewBenchObject(Vector3f(-1, 0, 2), nullptr);
        targetRoot->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.1f, 0.5f, 0.0f), kOrderZXY));
        dynamic_array<Constraint*> constraints(kMemTempAlloc);
        for (uint32_t i = 0; i < kConstraintBenchCount; ++i)
        {
            // The index spreads the objects out: for i = 10 the sources sit at (10, 1, 0) and (0,
            // 10, 1), turned by 0.1 about x and 0.2 about y, and the target sits at (0, 0, 10).
            const float f = float(i);
            GameObject* a = NewBenchObject(Vector3f(f, 1, 0), sourceRoot->GetTransformPtr());
            GameObject* b = NewBenchObject(Vector3f(0, f, 1), sourceRoot->GetTransformPtr());
            a->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.01f * f, 0, 0), kOrderZXY));
            b->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0.02f * f, 0), kOrderZXY));
            GameObject* target = NewBenchObject(Vector3f(0, 0, f), targetRoot->GetTransformPtr());
            // Alternating the kinds gives any contiguous run of records an almost equal mix of
            // both.
            if (i % 2 == 0)
                constraints.push_back(NewBenchConstraint<PositionConstraint>(*target, *a->GetTransformPtr(), *b->GetTransformPtr()));
            else
                constraints.push_back(NewBenchConstraint<RotationConstraint>(*target, *a->GetTransformPtr(), *b->GetTransformPtr()));
        }
        // Set up once every hierarchy has its final size: growing one moves its data.
        for (Constraint* constraint : constraints)
        {
            ConstraintJobData record;
            SetupConstraint(*constraint, record);
            made->records.push_back(std::move(record));
        }
        // One entry per record must exist beforehand, because evaluation writes by record index
        // and does not grow the arrays.
        made->results.resize_filled(kConstraintBenchCount, ConstraintResult());
        made->writtenChannels.resize_filled(kConstraintBenchCount, 0);
        return made;
    }();
    return batch;
}

void BM_ConstraintJob1000(benchmark::State& state)
{
    ConstraintJobBatch* batch = GetConstraintBenchBatch();
    if (!batch)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    for (auto _ : state)
    {
        // The split is inside the timed loop, so its cost counts. It fills the batch's ranges, and
        // the number of blocks becomes the job's iteration count.
        const int blocks = SplitIntoBlockRangesForWorkers(batch->ranges, batch->records.size(), 1);
        JobFence fence{};
        ScheduleJobForEach(fence, &ConstraintEvaluationJob, batch, uint32_t(blocks), nullptr, kJobScheduleReleaseNow);
        // The wait must come before the next iteration, which rewrites the ranges that the workers
        // are reading.
        SyncFence(fence);
        benchmark::DoNotOptimize(batch->results.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kConstraintBenchCount);
}
// Wall-clock time is used because the work runs on other threads, whose CPU time the default
// measurement of the main thread would miss.
BENCHMARK(BM_ConstraintJob1000)->UseRealTime();

void BM_ConstraintBaselinePlainLoop1000(benchmark::State& state)
{
    ConstraintJobBatch* batch = GetConstraintBenchBatch();
    if (!batch)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    for (auto _ : state)
    {
        for (uint64_t i = 0; i < batch->records.size(); ++i)
            batch->writtenChannels[i] = EvaluateConstraintRecord(batch->records[i], batch->results[i]);
        benchmark::DoNotOptimize(batch->results.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kConstraintBenchCount);
}
BENCHMARK(BM_ConstraintBaselinePlainLoop1000)->UseRealTime();
} // namespace
