#include "Runtime/Jobs/Internal/IdleCores.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace
{
// A sample serves this long: a run-queue count changes by the microsecond,
// but a worker asks at every idle round, and a read costs a system call.
constexpr int64_t kSampleNanoseconds = 2'000'000;

// Awake idle workers (spinning or yielding between looks), and the spinning ones.
std::atomic<int32_t> gIdleSpinners{0};
std::atomic<int32_t> gPausingSpinners{0};
// The last sample: the runnable threads (low half, 0 when unknown) and the
// idle workers spinning then (high half).
std::atomic<uint64_t> gSample{0};
std::atomic<int64_t> gNextSample{0};
std::atomic<RunnableThreadsSource> gRunnableSource{nullptr};
std::atomic<int32_t> gCoresOverride{0};

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int32_t ProcessCores()
{
    static const int32_t sCores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
            return static_cast<int32_t>(CPU_COUNT(&set));
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? static_cast<int32_t>(online) : 1;
    }();
    const int32_t override = gCoresOverride.load(std::memory_order_relaxed);
    return override > 0 ? override : sCores;
}

// The kernel's count of runnable threads, or -1 where it cannot be read. The
// file stays open: a read at offset 0 regenerates it.
int32_t KernelRunnableThreads()
{
    static const int sFile = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (sFile < 0)
        return -1;
    char text[128];
    const ssize_t size = pread(sFile, text, sizeof(text) - 1, 0);
    if (size <= 0)
        return -1;
    return ParseRunnableThreads(std::string_view(text, static_cast<size_t>(size)));
}

} // namespace

int32_t FreeCoresForSpinning(int32_t cores, int32_t runnable, int32_t idleSpinners)
{
    // The asking worker is runnable while it asks, and the spinners are
    // runnable too: neither wants a core for work.
    const int32_t demand = std::max(runnable - idleSpinners - 1, 0);
    return std::max(cores - demand, 0);
}

int32_t ParseRunnableThreads(std::string_view loadAverage)
{
    size_t at = 0;
    for (int field = 0; field < 3; ++field)
    {
        at = loadAverage.find(' ', at);
        if (at == std::string_view::npos)
            return -1;
        at = loadAverage.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            return -1;
    }
    int64_t count = 0;
    size_t digits = 0;
    for (; at < loadAverage.size() && loadAverage[at] >= '0' && loadAverage[at] <= '9' && digits < 9; ++at, ++digits)
        count = count * 10 + (loadAverage[at] - '0');
    if (digits == 0 || at >= loadAverage.size() || loadAverage[at] != '/')
        return -1;
    return static_cast<int32_t>(count);
}

bool IdleWorkersShareOneCore()
{
    return ProcessCores() <= 1;
}

bool MayIdleWorkerSpin()
{
    // On a single core the thread that would release work can only run once
    // the asking worker gives the core up: spinning never finds work sooner,
    // and the run-queue sample (a system call) is not worth taking.
    if (IdleWorkersShareOneCore())
        return false;
    const int32_t spinners = gIdleSpinners.load(std::memory_order_relaxed);
    const RunnableThreadsSource source = gRunnableSource.load(std::memory_order_acquire);
    const int64_t now = NowNanoseconds();
    int64_t next = gNextSample.load(std::memory_order_relaxed);
    // One asker takes the sample; the others go on with the last one.
    if (source || (now >= next && gNextSample.compare_exchange_strong(next, now + kSampleNanoseconds, std::memory_order_relaxed)))
    {
        // Unknown counts as nothing else runnable: spin as on an idle machine.
        const int32_t runnable = std::max(source ? source() : KernelRunnableThreads(), 0);
        gSample.store(static_cast<uint32_t>(runnable) | (uint64_t(static_cast<uint32_t>(spinners)) << 32), std::memory_order_relaxed);
    }
    const uint64_t sample = gSample.load(std::memory_order_relaxed);
    const int32_t runnable = static_cast<int32_t>(static_cast<uint32_t>(sample));
    const int32_t spinnersThen = static_cast<int32_t>(static_cast<uint32_t>(sample >> 32));
    // Before any sample the count is 0: every core free.
    return spinners < FreeCoresForSpinning(ProcessCores(), runnable, spinnersThen);
}

int32_t GetSpinningIdleWorkerCount()
{
    return gPausingSpinners.load(std::memory_order_relaxed);
}

IdleSpinScope::IdleSpinScope(bool spinning) : m_Spinning(spinning)
{
    gIdleSpinners.fetch_add(1, std::memory_order_relaxed);
    if (m_Spinning)
        gPausingSpinners.fetch_add(1, std::memory_order_relaxed);
}

IdleSpinScope::~IdleSpinScope()
{
    if (m_Spinning)
        gPausingSpinners.fetch_sub(1, std::memory_order_relaxed);
    gIdleSpinners.fetch_sub(1, std::memory_order_relaxed);
}

void SetIdleCoreSourcesForTests(RunnableThreadsSource runnable, int32_t cores)
{
    gRunnableSource.store(runnable, std::memory_order_release);
    gCoresOverride.store(cores, std::memory_order_relaxed);
    gSample.store(0, std::memory_order_relaxed);
    gNextSample.store(0, std::memory_order_relaxed);
}
