// Empty jobs (single jobs and parallel-for iterations) per worker, the CPU an
// idle worker spends before it sleeps, and a parallel-for over 10M floats
// against TBB's parallel_for in the same run.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "bench/Support/BenchSmoke.h"
#ifdef QUARN_HAVE_TBB
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#endif

namespace
{
constexpr int kSingleJobs = 1024;
constexpr uint32_t kIterations = 16384;
constexpr size_t kFloats = 10000000;

void EmptyJob(void*) {}
void EmptyIteration(void*, uint32_t) {}

// Threads that run jobs: the workers and the waiting main thread.
double RunningThreads()
{
    return static_cast<double>(GetJobQueueThreadCount() + 1);
}

void BM_EmptySingleJobs(benchmark::State& state)
{
    std::vector<JobFence> fences(kSingleJobs);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJob(fence, &EmptyJob, nullptr, kJobScheduleReleaseNow);
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kSingleJobs);
    state.counters["jobs_per_thread"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSingleJobs) / RunningThreads(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptySingleJobs)->UseRealTime();

// The same single-job groups handed over by a batch: one queue operation and
// one wake-up for all of them, then one wait over all fences.
void BM_EmptySingleJobsBatched(benchmark::State& state)
{
    std::vector<JobFence> fences(kSingleJobs);
    for (auto _ : state)
    {
        {
            JobBatch batch(0, JobBatch::kUnlimited);
            for (JobFence& fence : fences)
                batch.ScheduleJob(fence, &EmptyJob, nullptr);
        }
        SyncFences(fences.data(), kSingleJobs);
        for (JobFence& fence : fences)
            fence = JobFence();
    }
    state.SetItemsProcessed(state.iterations() * kSingleJobs);
    state.counters["jobs_per_thread"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSingleJobs) / RunningThreads(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptySingleJobsBatched)->UseRealTime();

// What the 2D step's calling thread pays to hand out its island solvers: 100
// batches, each a chain of 12 groups (single jobs and parallel-fors of 4),
// every group depending on the one before. Only the scheduling is timed; the
// waits for the chains' ends are not.
constexpr int kChainBatches = 100;
constexpr int kChainGroups = 12;

void BM_BatchedGroupChains(benchmark::State& state)
{
    std::vector<JobFence> fences(static_cast<size_t>(kChainBatches) * kChainGroups);
    std::vector<JobFence> ends(kChainBatches);
    for (auto _ : state)
    {
        for (int b = 0; b < kChainBatches; ++b)
        {
            JobBatch batch(0, JobBatch::kUnlimited);
            const JobFence* previous = nullptr;
            for (int g = 0; g < kChainGroups; ++g)
            {
                JobFence& fence = fences[static_cast<size_t>(b) * kChainGroups + g];
                if (g % 4 == 0)
                    batch.ScheduleJobForEach(fence, &EmptyIteration, nullptr, 4, nullptr, previous);
                else
                    batch.ScheduleJob(fence, &EmptyJob, nullptr, previous);
                previous = &fence;
            }
            ends[b] = *previous;
        }
        state.PauseTiming();
        SyncFences(ends.data(), kChainBatches);
        for (JobFence& fence : fences)
            fence = JobFence();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kChainBatches * kChainGroups);
}
BENCHMARK(BM_BatchedGroupChains)->Unit(benchmark::kMicrosecond);

// Single jobs produced on every running thread at once: one parallel-for
// iteration per thread schedules its share and waits for it. One producer
// cannot feed every worker a million jobs a second, so this is the measure of
// what each thread sustains when the jobs come from everywhere, as they do
// when jobs schedule jobs.
constexpr int kJobsPerProducer = 1024;

void ProduceSingleJobs(void*, uint32_t)
{
    JobFence fences[kJobsPerProducer];
    for (JobFence& fence : fences)
        ScheduleJob(fence, &EmptyJob, nullptr, kJobScheduleReleaseNow);
    for (JobFence& fence : fences)
        SyncFence(fence);
}

void BM_EmptySingleJobsFromEveryThread(benchmark::State& state)
{
    const uint32_t producers = static_cast<uint32_t>(RunningThreads());
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &ProduceSingleJobs, nullptr, producers, nullptr, kJobScheduleReleaseNow);
        SyncFence(fence);
    }
    const double jobs = static_cast<double>(state.iterations()) * producers * kJobsPerProducer;
    state.SetItemsProcessed(static_cast<int64_t>(jobs));
    state.counters["jobs_per_thread"] = benchmark::Counter(jobs / RunningThreads(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptySingleJobsFromEveryThread)->UseRealTime();

void BM_EmptyParallelForIterations(benchmark::State& state)
{
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &EmptyIteration, nullptr, kIterations, nullptr, kJobScheduleReleaseNow);
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kIterations);
    state.counters["jobs_per_thread"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kIterations) / RunningThreads(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyParallelForIterations)->UseRealTime();

// What a worker spends after the last job before it sleeps: a burst of jobs,
// then the main thread sleeps while the process's CPU time is read around it.
// Everything the process uses meanwhile is the workers' idle spinning.
double ProcessCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_IdleWorkerCpuBeforeSleep(benchmark::State& state)
{
    const uint32_t jobs = static_cast<uint32_t>(GetJobQueueThreadCount()) * 4;
    double idleCpu = 0;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &EmptyIteration, nullptr, jobs, nullptr, kJobScheduleReleaseNow);
        SyncFence(fence);
        const double before = ProcessCpuMicroseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        idleCpu += ProcessCpuMicroseconds() - before;
    }
    state.counters["idle_cpu_us_per_worker"] =
        benchmark::Counter(idleCpu / GetJobQueueThreadCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleWorkerCpuBeforeSleep)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(50));

std::vector<float>& Floats()
{
    static std::vector<float> values(kFloats, 1.0f);
    return values;
}

inline void TransformValues(float* values, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        values[i] = values[i] * 0.5f + 1.0f;
}

struct ParallelForData
{
    BlockRange ranges[kMaxBlockRanges];
    float* values;
};

void TransformBlock(void* userData, uint32_t index)
{
    ParallelForData* const data = static_cast<ParallelForData*>(userData);
    const BlockRange& range = data->ranges[index];
    TransformValues(data->values, range.startIndex, range.startIndex + range.rangeSize);
}

void BM_ParallelForFloats_Jobs(benchmark::State& state)
{
    ParallelForData data;
    data.values = Floats().data();
    for (auto _ : state)
    {
        const int blocks = SplitIntoBlockRangesForWorkers(data.ranges, kFloats, 4096);
        JobFence fence;
        ScheduleJobForEach(fence, &TransformBlock, &data, static_cast<uint32_t>(blocks), nullptr, kJobScheduleReleaseNow);
        SyncFence(fence);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_ParallelForFloats_Jobs)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same work as iterations of fixed chunks: more jobs than threads, so a
// thread that starts late (woken from sleep) leaves its share to the others.
constexpr uint32_t kFloatsPerChunk = 65536;

void TransformChunk(void* userData, uint32_t index)
{
    float* const values = static_cast<float*>(userData);
    const size_t begin = static_cast<size_t>(index) * kFloatsPerChunk;
    TransformValues(values, begin, std::min(begin + kFloatsPerChunk, kFloats));
}

void BM_ParallelForFloats_JobChunks(benchmark::State& state)
{
    const uint32_t chunks = static_cast<uint32_t>((kFloats + kFloatsPerChunk - 1) / kFloatsPerChunk);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &TransformChunk, Floats().data(), chunks, nullptr, kJobScheduleReleaseNow);
        SyncFence(fence);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_ParallelForFloats_JobChunks)->UseRealTime()->Unit(benchmark::kMillisecond);

#ifdef QUARN_HAVE_TBB
void BM_ParallelForFloats_TBB(benchmark::State& state)
{
    // The same threads as the job system: its workers plus the calling thread.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(RunningThreads()));
    float* const values = Floats().data();
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, kFloats),
                          [values](const tbb::blocked_range<size_t>& range) { TransformValues(values, range.begin(), range.end()); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_ParallelForFloats_TBB)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

void BM_ParallelForFloats_Serial(benchmark::State& state)
{
    float* const values = Floats().data();
    for (auto _ : state)
    {
        TransformValues(values, 0, kFloats);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_ParallelForFloats_Serial)->UseRealTime()->Unit(benchmark::kMillisecond);
}
