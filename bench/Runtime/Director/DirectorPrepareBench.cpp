// The director's prepare pass over 1000 playing graphs of 5 playables (a
// mixer over four leaves under one output), once as job-eligible graphs in
// a parallel job and once as main-thread graphs, against a plain loop that
// calls one virtual function (the time advance) on each of the same 5000
// playables, in the same run.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Director/PlayableOutput.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr int kDirectorBenchGraphs = 1000;
constexpr int kDirectorBenchLeaves = 4;
constexpr int kDirectorBenchWorkers = 2;
// Each phase holds one kind of graph, so running a phase measures job graphs or main-thread graphs
// alone.
constexpr uint32_t kDirectorBenchJobPhase = 2;
constexpr uint32_t kDirectorBenchMainThreadPhase = 3;

// An output that does nothing: it adds no processors and ignores topology changes, which keeps its
// own work out of the prepare pass.
class DirectorBenchOutput : public PlayableOutput
{
public:
    explicit DirectorBenchOutput(PlayableGraph& graph) : PlayableOutput(graph, kPlayableDataAny) {}
    void CollectProcessors(dynamic_array<PlayableOutputProcessorEntry>&) override {}
    void OnTopologyChanged() override {}
};

struct DirectorBenchSetup
{
    DirectorBenchSetup()
    {
        // A queue with another thread count is replaced, so that the results refer to a known
        // number of workers.
        if (GetJobQueueThreadCount() != kDirectorBenchWorkers)
        {
            DestroyJobQueue();
            CreateJobQueue("Job", "Worker", kDirectorBenchWorkers);
        }
        for (uint32_t phase : {kDirectorBenchJobPhase, kDirectorBenchMainThreadPhase})
        {
            for (int g = 0; g < kDirectorBenchGraphs; ++g)
            {
                PlayableGraph* graph = GetDirectorManager().CreateGraph("bench");
                graph->SetTimeUpdateMode(kPlayableGraphTimeGame);
                graph->SetPhase(phase);
                Playable* mixer = graph->CreatePlayable<Playable>(kPlayableDataAny);
                Playable* leaf = nullptr;
                for (int l = 0; l < kDirectorBenchLeaves; ++l)
                {
                    leaf = graph->CreatePlayable<Playable>(kPlayableDataAny);
                    Playable::Connect(leaf, 0, mixer, -1);
                }
                graph->CreateOutput<DirectorBenchOutput>()->SetSourcePlayable(mixer);
                // After the loop, leaf is the last of the four. Clearing job eligibility on this
                // one playable is all that, besides the phase, sets a main-thread graph apart from
                // a job graph.
                if (phase == kDirectorBenchMainThreadPhase)
                    leaf->SetJobEligible(false);
                graph->Play();
                graphs.push_back(graph->GetHandle());
                if (phase == kDirectorBenchJobPhase)
                {
                    // Only the job graphs are listed: 1000 graphs of 5 playables give 5000
                    // pointers, as many as one timed phase covers. The pointers are raw, so these
                    // graphs must stay alive for as long as the baseline loop uses them.
                    for (Playable* p = graph->GetFirstPlayable(); p; p = PlayableGraph::GetNextPlayable(*p))
                        playables.push_back(p);
                }
            }
        }
        // One sampled frame and one run of each phase happen here, after the drain, so that work
        // done only on a first pass stays out of the timed loops.
        GetDirectorManager().DrainCommands();
        GetDirectorManager().SampleFrameTime(0.016f, 0.016f);
        GetDirectorManager().RunPhase(kDirectorBenchJobPhase);
        GetDirectorManager().RunPhase(kDirectorBenchMainThreadPhase);
    }
    std::vector<HPlayableGraph> graphs;
    std::vector<Playable*> playables;
};

// Built by whichever benchmark runs first and then shared by all three, so changes that one makes
// to the playables carry over to the next.
DirectorBenchSetup& DirectorBench()
{
    static DirectorBenchSetup setup;
    return setup;
}

void DirectorPreparePhase(benchmark::State& state, uint32_t phase)
{
    // Called for its effect alone: the graphs must exist before the phase is run.
    DirectorBench();
    DirectorManager& manager = GetDirectorManager();
    for (auto _ : state)
    {
        manager.SampleFrameTime(0.016f, 0.016f);
        manager.RunPhase(phase);
    }
    // These show which way the graphs ran. The job phase should report 1000 job graphs and no
    // main-thread graphs, the other phase the reverse.
    state.counters["job_graphs"] = manager.GetJobGraphCount(phase);
    state.counters["main_thread_graphs"] = manager.GetMainThreadGraphCount(phase);
    state.SetItemsProcessed(state.iterations() * kDirectorBenchGraphs * (kDirectorBenchLeaves + 1));
}

void BM_DirectorPrepareJobs(benchmark::State& state)
{
    DirectorPreparePhase(state, kDirectorBenchJobPhase);
}
// Wall-clock time, since the calling thread's CPU time would leave out what the workers do.
BENCHMARK(BM_DirectorPrepareJobs)->UseRealTime();

void BM_DirectorPrepareMainThread(benchmark::State& state)
{
    DirectorPreparePhase(state, kDirectorBenchMainThreadPhase);
}
BENCHMARK(BM_DirectorPrepareMainThread)->UseRealTime();

// The baseline: one virtual call per playable.
void BM_DirectorPlainVirtualLoop(benchmark::State& state)
{
    const std::vector<Playable*>& playables = DirectorBench().playables;
    for (auto _ : state)
    {
        // Uses the same 0.016 step as the sampled frames, over a flat array with no graph or phase
        // work around the call.
        for (Playable* playable : playables)
            playable->AdvanceTime(0.016);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(playables.size()));
}
BENCHMARK(BM_DirectorPlainVirtualLoop)->UseRealTime();
} // namespace
