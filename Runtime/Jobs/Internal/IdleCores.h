#pragma once
// Whether an idle job worker may spin (watch for work without a system call)
// or should give its core away and sleep at once. Spinning pays only while
// the machine has a core nobody else wants: on a machine with fewer free
// cores than workers (a process pinned to one core, a loaded machine) a
// spinning worker takes time slices from the threads that have work, the
// main thread and the GL driver's among them.
//
// The free cores are the cores this process may run on less the machine's
// runnable threads that are not idle workers, the run-queue count sampled
// from the kernel at most every few milliseconds.
//
//     IdleSpinScope spinning(true);        // while a worker spins
//     if (MayIdleWorkerSpin()) ...         // asked before it starts to
#include <cstdint>
#include <string_view>

// True when one more idle worker may spin now: fewer idle workers are awake
// than there are free cores. Called by a worker before it joins them.
bool MayIdleWorkerSpin();

// True when the process may run on one core only: an idle worker's looks
// between yields find nothing there that a wake-up would not bring as soon.
bool IdleWorkersShareOneCore();

// Idle workers of every queue spinning now (not those yielding between looks).
int32_t GetSpinningIdleWorkerCount();

// Counts the calling worker among the awake idle ones for its lifetime, and
// among the spinning ones when it spins rather than yields between looks:
// both are runnable without work, which the free cores leave out.
class IdleSpinScope
{
public:
    explicit IdleSpinScope(bool spinning);
    ~IdleSpinScope();
    IdleSpinScope(const IdleSpinScope&) = delete;
    IdleSpinScope& operator=(const IdleSpinScope&) = delete;

private:
    bool m_Spinning;
};

// The free cores for spinning: cores less the runnable threads other than
// the awake idle workers and the asking one (never below 0).
int32_t FreeCoresForSpinning(int32_t cores, int32_t runnable, int32_t idleSpinners);

// The runnable count of a /proc/loadavg line ("0.50 0.40 0.30 3/250 1234"):
// the number before the slash of the fourth field, -1 when there is none.
int32_t ParseRunnableThreads(std::string_view loadAverage);

// Replaces the kernel's run-queue count (a negative count: unknown, so
// workers spin as on an idle machine) and the process's core count; null and
// 0 restore the machine's own. While a source is set every question samples.
using RunnableThreadsSource = int32_t (*)();
void SetIdleCoreSourcesForTests(RunnableThreadsSource runnable, int32_t cores);
