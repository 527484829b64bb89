// The world step on jobs against the serial step in the same run: 2,000
// boxes in 100 stacks of 20 on one static ground (100 islands), 300 steps.
// Goals: the job path with 8 workers at most 0.5 times the serial time
// (reported only on machines with few cores), and with no workers at most
// 1.1 times the serial time.
#include <benchmark/benchmark.h>
#include <memory>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr int kStacks = 100;
constexpr int kStackHeight = 20;
constexpr int kJobSteps = 300;

std::unique_ptr<r2World> MakeStacksWorld()
{
    auto world = std::make_unique<r2World>(r2Vec2(0.0f, -10.0f));
    r2PolygonShape box;
    r2BodyDef groundDef;
    r2Body* ground = world->CreateBody(&groundDef);
    box.SetAsBox(2.0f * kStacks, 0.5f, r2Vec2(static_cast<float>(kStacks), -0.5f), 0.0f);
    r2FixtureDef groundFixture;
    groundFixture.shape = &box;
    ground->CreateFixture(&groundFixture);
    box.SetAsBox(0.5f, 0.5f);
    for (int s = 0; s < kStacks; ++s)
    {
        for (int i = 0; i < kStackHeight; ++i)
        {
            r2BodyDef def;
            def.type = r2_dynamicBody;
            def.position = {2.0f * static_cast<float>(s), 0.5f + 1.0f * static_cast<float>(i)};
            r2Body* body = world->CreateBody(&def);
            r2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1.0f;
            fixture.friction = 0.6f;
            body->CreateFixture(&fixture);
        }
    }
    return world;
}

// Arg 0: use jobs; arg 1: the worker count the tasks split for (0: none).
void BM_StacksStep(benchmark::State& state)
{
    const bool useJobs = state.range(0) != 0;
    const int workers = static_cast<int>(state.range(1));
    // The bench's job queue has its own worker count: the tasks split for
    // the given one, and with 0 they run on this thread.
    r2SetTaskWorkerCountOverride(workers);
    r2GetSettings().jobOptions.useMultithreading = useJobs ? 1 : 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<r2World> world = MakeStacksWorld();
        state.ResumeTiming();
        for (int i = 0; i < kJobSteps; ++i)
            world->Step(8, 3, 1.0f / 60.0f);
        benchmark::DoNotOptimize(world->GetBodyList()->GetPosition());
        state.PauseTiming();
        state.counters["batches"] = static_cast<double>(world->m_islandCount);
        world.reset();
        state.ResumeTiming();
    }
    r2ResetSettings();
    r2SetTaskWorkerCountOverride(-1);
    state.counters["queueWorkers"] = GetJobQueueThreadCount();
}
BENCHMARK(BM_StacksStep)
    ->ArgNames({"jobs", "workers"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond);
} // namespace
