// Scheduling and running 10,000 delayed calls, and a pass over 10,000
// repeating calls, against the same work done on a standard multiset with the
// C heap (look up the target, take the record out or re-queue it, call it).
#include <benchmark/benchmark.h>
#include <iterator>
#include <set>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "bench/Runtime/GameCode/BenchObjectModel.h"

namespace
{
// Times delayed calls two ways, through the engine's manager and through a std::multiset ordered
// by due time. Both sides share one lazily built world of target objects, the same callback and
// the same delay pattern, so what differs is the bookkeeping. Timed rounds move the clock forward
// and run what has come due, by Update on the manager or by walking the set from its earliest
// record. The manager is shared between benchmarks, so each one must leave it without pending
// calls.
constexpr int kCalls = 10000;
constexpr int kTargets = 1000;
constexpr float kRepeatRate = 0.1f;

int gCallsMade = 0;

int CountCall(Object*, void*)
{
    ++gCallsMade;
    benchmark::ClobberMemory();
    return 0;
}

// Spread over one second in a scrambled order.
float DelayOf(int index)
{
    // 7919 shares no factor with 10,000, so indices 0 to 9999 give 10,000 different delays. Index
    // 2 gives 15838 % 10000 = 5838, about 0.5838 seconds.
    return static_cast<float>((index * 7919) % kCalls) * (1.0f / kCalls);
}

struct BenchWorld
{
    DelayedCallManager* manager = nullptr;
    std::vector<int32_t> targetIDs;
};

// The manager pointer doubles as the "already built" flag. If the object model does not start it
// stays null, the caller gets null and a later call tries again.
BenchWorld* SharedWorld()
{
    static BenchWorld world;
    if (world.manager)
        return &world;
    if (!BenchObjectModelStarted())
        return nullptr;
    world.manager = NewRegisteredObject<DelayedCallManager>(kMemManager);
    SetManagerAtIndex(kManagerDelayedCallManager, world.manager);
    ResetTimeManagerForTests();
    for (int i = 0; i < kTargets; ++i)
        world.targetIDs.push_back(NewRegisteredObject<GameObject>()->GetInstanceID());
    return &world;
}

int32_t TargetOf(const BenchWorld& world, int index)
{
    return world.targetIDs[static_cast<size_t>(index % kTargets)];
}

// The baseline's record and set.
struct PlainCall
{
    double time;
    DelayedCallManager::DelayedCall call;
    int32_t objectInstanceID;
    float repeatRate;
};

struct PlainByTime
{
    bool operator()(const PlainCall& a, const PlainCall& b) const { return a.time < b.time; }
};

using PlainSet = std::multiset<PlainCall, PlainByTime>;

void BM_DelayedCallScheduleAndRun(benchmark::State& state)
{
    BenchWorld* world = SharedWorld();
    if (!world)
    {
        state.SkipWithError("object model did not start");
        return;
    }
    TimeManager& time = GetTimeManager();
    double now = 0.0;
    for (auto _ : state)
    {
        time.SetTime(now);
        for (int i = 0; i < kCalls; ++i)
            world->manager->CallDelayed(&CountCall, TargetOf(*world, i), nullptr, nullptr, kDelayedFramePass, DelayOf(i), 0.0f);
        // Delays stay below one second, so a two-second step makes the whole round due in a single
        // Update.
        now += 2.0;
        time.SetTime(now);
        world->manager->Update(kDelayedFramePass);
    }
    if (world->manager->GetCallCount() != 0)
        state.SkipWithError("calls left over");
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_PlainMultisetScheduleAndRun(benchmark::State& state)
{
    BenchWorld* world = SharedWorld();
    if (!world)
    {
        state.SkipWithError("object model did not start");
        return;
    }
    PlainSet calls;
    double now = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            calls.insert(PlainCall{now + DelayOf(i), &CountCall, TargetOf(*world, i), 0.0f});
        now += 2.0;
        PlainSet::iterator record = calls.begin();
        while (record != calls.end() && record->time <= now)
        {
            // Copied out because erase destroys the record, and erased before the call, as a
            // one-shot call is finished once taken.
            const PlainCall taken = *record;
            record = calls.erase(record);
            if (Object* target = Object::IDToPointer(taken.objectInstanceID))
                taken.call(target, nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_DelayedCallRepeatingPass(benchmark::State& state)
{
    BenchWorld* world = SharedWorld();
    if (!world)
    {
        state.SkipWithError("object model did not start");
        return;
    }
    TimeManager& time = GetTimeManager();
    double now = 1000.0;
    time.SetTime(now);
    for (int i = 0; i < kCalls; ++i)
        world->manager->CallDelayed(&CountCall, TargetOf(*world, i), nullptr, nullptr, kDelayedFramePass, DelayOf(i) * kRepeatRate, kRepeatRate);
    world->manager->Update(kDelayedFramePass);
    for (auto _ : state)
    {
        // One repeat interval per round, so each call comes due about once and kCalls remains the
        // right item count.
        now += kRepeatRate;
        time.SetTime(now);
        world->manager->Update(kDelayedFramePass);
    }
    // Repeating calls never run out, and left in the shared manager they would trip the leftover
    // check in BM_DelayedCallScheduleAndRun.
    world->manager->ClearAll();
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_PlainMultisetRepeatingPass(benchmark::State& state)
{
    BenchWorld* world = SharedWorld();
    if (!world)
    {
        state.SkipWithError("object model did not start");
        return;
    }
    PlainSet calls;
    double now = 1000.0;
    for (int i = 0; i < kCalls; ++i)
        calls.insert(PlainCall{now + DelayOf(i) * kRepeatRate, &CountCall, TargetOf(*world, i), kRepeatRate});
    for (auto _ : state)
    {
        now += kRepeatRate;
        PlainSet::iterator record = calls.begin();
        while (record != calls.end() && record->time <= now)
        {
            PlainSet::iterator next = std::next(record);
            Object* target = Object::IDToPointer(record->objectInstanceID);
            // Elements inside a set are const, so the node is taken out to change its time.
            // Reinserting the same node restores the order without a heap allocation, and next
            // stays valid throughout.
            PlainSet::node_type node = calls.extract(record);
            node.value().time += node.value().repeatRate;
            const DelayedCallManager::DelayedCall call = node.value().call;
            PlainSet::iterator placed = calls.insert(std::move(node));
            // The re-queued record may now sort ahead of the saved successor, or there may be no
            // successor; either way it must be looked at next. With now at 1000.1, a record moved
            // from 1000.00 to 1000.10 lands behind one at 1000.05, so next is kept.
            if (next == calls.end() || placed->time < next->time)
                next = placed;
            if (target)
                call(target, nullptr);
            record = next;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
} // namespace

BENCHMARK(BM_DelayedCallScheduleAndRun);
BENCHMARK(BM_PlainMultisetScheduleAndRun);
BENCHMARK(BM_DelayedCallRepeatingPass);
BENCHMARK(BM_PlainMultisetRepeatingPass);
