// 10,000 boxes moving every step, one pair update per step: the 2D broad
// phase against Bullet's dynamic-tree broad phase on the same boxes and the
// same motion, in the same run. Once warm a step allocates nothing: the
// library's heap counters and the broad phase's buffer capacities stay put.
#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/r2BroadPhase.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#ifdef QUARN_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace
{
constexpr int kBoxCount = 10000;
constexpr float kHalfSize = 0.5f;
constexpr float kArea = 220.0f; // boxes stay in [0, kArea]², about 0.2 boxes per unit²
constexpr float kStepTime = 1.0f / 60.0f;

// The boxes and their motion, identical for both broad phases: each moves
// at its own speed and bounces off the walls of the area.
struct BoxField
{
    explicit BoxField(unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(kHalfSize, kArea - kHalfSize);
        std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
        for (int i = 0; i < kBoxCount; ++i)
        {
            x.push_back(position(random));
            y.push_back(position(random));
            vx.push_back(speed(random));
            vy.push_back(speed(random));
        }
    }

    void Step()
    {
        for (int i = 0; i < kBoxCount; ++i)
        {
            x[i] += vx[i] * kStepTime;
            y[i] += vy[i] * kStepTime;
            if (x[i] < kHalfSize || x[i] > kArea - kHalfSize)
                vx[i] = -vx[i];
            if (y[i] < kHalfSize || y[i] > kArea - kHalfSize)
                vy[i] = -vy[i];
        }
    }

    std::vector<float> x, y, vx, vy;
};

struct CountingPairs : r2PairCallback
{
    void AddPair(void*, void*) override { ++pairs; }
    int64_t pairs = 0;
};

r2AABB BoxAt(float x, float y)
{
    return {r2Vec2(x - kHalfSize, y - kHalfSize), r2Vec2(x + kHalfSize, y + kHalfSize)};
}

void BM_Rigid2DBroadPhaseMovingBoxes(benchmark::State& state)
{
    BoxField field(129);
    r2BroadPhase broadPhase;
    std::vector<int32_t> ids;
    for (int i = 0; i < kBoxCount; ++i)
        ids.push_back(broadPhase.CreateProxy(BoxAt(field.x[i], field.y[i]), nullptr));
    CountingPairs pairs;
    auto step = [&] {
        field.Step();
        for (int i = 0; i < kBoxCount; ++i)
            broadPhase.MoveProxy(ids[i], BoxAt(field.x[i], field.y[i]),
                                 r2Vec2(field.vx[i] * kStepTime, field.vy[i] * kStepTime));
        broadPhase.UpdatePairs(&pairs);
    };
    for (int warm = 0; warm < 120; ++warm)
        step();

    const int64_t allocationsBefore = r2GetAllocationCounters(kMemPhysics2D).totalAllocations +
                                      r2GetAllocationCounters(kMemTempAlloc).totalAllocations;
    const uint64_t pairCapacity = broadPhase.GetPairBuffer().capacity();
    const uint64_t moveCapacity = broadPhase.GetMoveBuffer().capacity();
    pairs.pairs = 0;
    int64_t steps = 0;
    for (auto _ : state)
    {
        step();
        ++steps;
    }
    const int64_t allocations = r2GetAllocationCounters(kMemPhysics2D).totalAllocations +
                                r2GetAllocationCounters(kMemTempAlloc).totalAllocations - allocationsBefore;
    const bool buffersGrew =
        broadPhase.GetPairBuffer().capacity() != pairCapacity || broadPhase.GetMoveBuffer().capacity() != moveCapacity;
    state.counters["newPairsPerStep"] = static_cast<double>(pairs.pairs) / static_cast<double>(steps);
    state.counters["heapAllocationsPerStep"] =
        static_cast<double>(allocations + (buffersGrew ? 1 : 0)) / static_cast<double>(steps);
    // A short warm-up at a large step count may still meet a new peak; only
    // a long enough run is held to no allocation at all.
    if (steps >= 200 && (allocations != 0 || buffersGrew))
        state.SkipWithError("a warm step allocated");
}
BENCHMARK(BM_Rigid2DBroadPhaseMovingBoxes)->Unit(benchmark::kMillisecond);

#ifdef QUARN_HAVE_BULLET
// The baseline: the same boxes as thin 3D boxes in Bullet's dynamic-tree
// broad phase, updated and paired once per step.
void BM_BulletDbvtBroadPhaseMovingBoxes(benchmark::State& state)
{
    BoxField field(129);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadPhase;
    std::vector<btBroadphaseProxy*> proxies;
    auto boundsOf = [&](int i, btVector3* lower, btVector3* upper) {
        *lower = btVector3(field.x[i] - kHalfSize, field.y[i] - kHalfSize, -kHalfSize);
        *upper = btVector3(field.x[i] + kHalfSize, field.y[i] + kHalfSize, kHalfSize);
    };
    for (int i = 0; i < kBoxCount; ++i)
    {
        btVector3 lower, upper;
        boundsOf(i, &lower, &upper);
        proxies.push_back(broadPhase.createProxy(lower, upper, BOX_SHAPE_PROXYTYPE, nullptr, 1, 0xFFFF, &dispatcher));
    }
    auto step = [&] {
        field.Step();
        for (int i = 0; i < kBoxCount; ++i)
        {
            btVector3 lower, upper;
            boundsOf(i, &lower, &upper);
            broadPhase.setAabb(proxies[i], lower, upper, &dispatcher);
        }
        broadPhase.calculateOverlappingPairs(&dispatcher);
    };
    for (int warm = 0; warm < 120; ++warm)
        step();
    for (auto _ : state)
        step();
    state.counters["pairs"] = static_cast<double>(broadPhase.getOverlappingPairCache()->getNumOverlappingPairs());
    for (btBroadphaseProxy* proxy : proxies)
        broadPhase.destroyProxy(proxy, &dispatcher);
}
BENCHMARK(BM_BulletDbvtBroadPhaseMovingBoxes)->Unit(benchmark::kMillisecond);
#endif
} // namespace
