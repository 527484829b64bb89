/*
 * Implements the real system calls behind the thread layer and holds the pointer that decides
 * which table of calls is in use. Callers fetch a table with GetOsCalls and call through it;
 * SetOsCalls copies a replacement into a ring of slots and publishes its address. A separate pair
 * of atomics lets ScopedThreadCreationRefusal make the real creation call fail with a chosen error
 * and count the failures. Calls that report through errno are turned into returned error numbers
 * by ErrnoOf, while pthread calls already return theirs.
 */
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Threads/AtomicWord128.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// The refusal hook's error (0: none) and the creations it refused.
std::atomic<int> gRefusedCreationError{0};
std::atomic<int> gRefusedCreations{0};

int SystemCreateThread(ThreadHandle* handle, const ThreadCreateAttributes& attributes, ThreadBodyFunction body, void* argument)
{
    // Refusing here, before any attribute exists, leaves nothing to clean up. A createThread entry
    // that does not reach this function is not affected by the hook.
    if (const int refused = gRefusedCreationError.load(std::memory_order_acquire); refused != 0)
    {
        gRefusedCreations.fetch_add(1, std::memory_order_relaxed);
        return refused;
    }
    pthread_attr_t attr;
    int result = pthread_attr_init(&attr);
    if (result != 0)
        return result;
    // Size 0 keeps the attribute's default; a size below the system's minimum comes back as
    // EINVAL, and the checks on result then skip creation.
    if (attributes.stackSize != 0)
        result = pthread_attr_setstacksize(&attr, attributes.stackSize);
    if (result == 0 && attributes.setScheduling)
    {
        sched_param param{};
        param.sched_priority = attributes.priority;
        // Without explicit scheduling, the new thread would inherit its creator's policy and
        // priority and ignore the two set below.
        result = pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
        if (result == 0)
            result = pthread_attr_setschedpolicy(&attr, attributes.policy);
        if (result == 0)
            result = pthread_attr_setschedparam(&attr, &param);
    }
    if (result == 0)
        result = pthread_create(handle, &attr, body, argument);
    pthread_attr_destroy(&attr);
    return result;
}

int SystemJoinThread(ThreadHandle handle, void** result) { return pthread_join(handle, result); }
ThreadHandle SystemCurrentThread() { return pthread_self(); }
int SystemSetCurrentThreadName(const char* name) { return pthread_setname_np(pthread_self(), name); }

int SystemGetScheduling(ThreadHandle handle, int* policy, int* priority)
{
    sched_param param{};
    const int result = pthread_getschedparam(handle, policy, &param);
    if (result == 0)
        *priority = param.sched_priority;
    return result;
}

int SystemSetScheduling(ThreadHandle handle, int policy, int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(handle, policy, &param);
}

int SystemPriorityMinimum(int policy) { return sched_get_priority_min(policy); }
int SystemPriorityMaximum(int policy) { return sched_get_priority_max(policy); }

// Must wrap the call directly, because a later library call may overwrite errno. Success returns 0
// without reading errno, which can hold a stale value.
int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

int SystemSemaphoreCreate(sem_t* semaphore) { return ErrnoOf(sem_init(semaphore, 0, 0)); }
int SystemSemaphoreDestroy(sem_t* semaphore) { return ErrnoOf(sem_destroy(semaphore)); }
int SystemSemaphorePost(sem_t* semaphore) { return ErrnoOf(sem_post(semaphore)); }
int SystemSemaphoreWait(sem_t* semaphore) { return ErrnoOf(sem_wait(semaphore)); }

int SystemSemaphoreWaitUntil(sem_t* semaphore, uint64_t monotonicDeadlineNs)
{
    timespec deadline;
    // The deadline is an absolute time, split so that tv_nsec stays below one second: 2500000000
    // becomes 2 s and 500000000 ns. It must be on the clock of SystemMonotonicNanoseconds, as
    // sem_clockwait compares it with CLOCK_MONOTONIC.
    deadline.tv_sec = static_cast<time_t>(monotonicDeadlineNs / 1000000000u);
    deadline.tv_nsec = static_cast<long>(monotonicDeadlineNs % 1000000000u);
    return ErrnoOf(sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline));
}

uint64_t SystemMonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

int SystemSleep(int64_t seconds, int64_t nanoseconds)
{
    timespec request;
    request.tv_sec = static_cast<time_t>(seconds);
    request.tv_nsec = static_cast<long>(nanoseconds);
    // With no place for the remaining time, a sleep cut short by a signal returns EINTR and the
    // rest is lost.
    return ErrnoOf(nanosleep(&request, nullptr));
}

int SystemYieldThread() { return ErrnoOf(sched_yield()); }

bool SystemCompareAndSwap128(Atomic128* destination, Atomic128* expected, const Atomic128& desired)
{
#if defined(__x86_64__) && !defined(QUARN_THREAD_SANITIZER)
    bool swapped;
    // Compares rdx:rax with the destination; on a match it stores rcx:rbx, otherwise it loads the
    // current value into rdx:rax, which updates expected through the in-out operands. The zero
    // flag becomes swapped. The instruction faults unless the address is 16-byte aligned, which
    // alignas on Atomic128 provides.
    __asm__ __volatile__("lock cmpxchg16b %1"
                         : "=@ccz"(swapped), "+m"(*destination), "+a"(expected->low), "+d"(expected->high)
                         : "b"(desired.low), "c"(desired.high)
                         : "memory");
    return swapped;
#else
    unsigned __int128* target = reinterpret_cast<unsigned __int128*>(destination);
    unsigned __int128* current = reinterpret_cast<unsigned __int128*>(expected);
    unsigned __int128 value = (static_cast<unsigned __int128>(desired.high) << 64) | desired.low;
    return __atomic_compare_exchange_n(target, current, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
#endif
}

int SystemThreadLocalKeyCreate(pthread_key_t* key) { return pthread_key_create(key, nullptr); }
int SystemThreadLocalKeyDelete(pthread_key_t key) { return pthread_key_delete(key); }
void SystemAbortProcess() { abort(); }

void* SystemMapPages(void* hint, size_t size)
{
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (hint ? MAP_FIXED_NOREPLACE : 0);
    void* mapping = mmap(hint, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    // Kernels older than the no-replace flag take it as a plain hint.
    if (hint && mapping != hint)
    {
        // The pages landed elsewhere, so they are given back before reporting failure; otherwise
        // nobody would hold their address.
        munmap(mapping, size);
        return nullptr;
    }
    return mapping;
}

int SystemUnmapPages(void* address, size_t size) { return ErrnoOf(munmap(address, size)); }

int SystemProtectPages(void* address, size_t size, PageAccess access)
{
    int protection = PROT_NONE;
    if (access == PageAccess::kRead)
        protection = PROT_READ;
    else if (access == PageAccess::kReadWrite)
        protection = PROT_READ | PROT_WRITE;
    return ErrnoOf(mprotect(address, size, protection));
}

// Private anonymous pages read as zeros on the next touch after this, so their old contents are
// gone.
int SystemReleasePages(void* address, size_t size) { return ErrnoOf(madvise(address, size, MADV_DONTNEED)); }

size_t SystemPageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

constexpr OsCalls kSystemOsCalls = {
    .createThread = SystemCreateThread,
    .joinThread = SystemJoinThread,
    .currentThread = SystemCurrentThread,
    .setCurrentThreadName = SystemSetCurrentThreadName,
    .getScheduling = SystemGetScheduling,
    .setScheduling = SystemSetScheduling,
    .priorityMinimum = SystemPriorityMinimum,
    .priorityMaximum = SystemPriorityMaximum,
    .semaphoreCreate = SystemSemaphoreCreate,
    .semaphoreDestroy = SystemSemaphoreDestroy,
    .semaphorePost = SystemSemaphorePost,
    .semaphoreWait = SystemSemaphoreWait,
    .semaphoreWaitUntil = SystemSemaphoreWaitUntil,
    .monotonicNanoseconds = SystemMonotonicNanoseconds,
    .sleep = SystemSleep,
    .yieldThread = SystemYieldThread,
    .compareAndSwap128 = SystemCompareAndSwap128,
    .threadLocalKeyCreate = SystemThreadLocalKeyCreate,
    .threadLocalKeyDelete = SystemThreadLocalKeyDelete,
    .abortProcess = SystemAbortProcess,
    .mapPages = SystemMapPages,
    .unmapPages = SystemUnmapPages,
    .protectPages = SystemProtectPages,
    .releasePages = SystemReleasePages,
    .pageSize = SystemPageSize,
    // The blocking alert arrives with the debugger prompts.
    .showBlockingAlert = nullptr,
};

// Threads read the table while a test swaps it (workers waiting on their
// semaphores): a new table is written into a slot of its own, then published
// whole. Slots are reused only after several later swaps.
constexpr unsigned kOsCallsSlotCount = 8;
OsCalls gOsCallsSlots[kOsCallsSlotCount];
std::atomic<unsigned> gNextOsCallsSlot{0};
std::atomic<const OsCalls*> gOsCalls{&kSystemOsCalls};
}

const OsCalls& GetOsCalls() { return *gOsCalls.load(std::memory_order_acquire); }
const OsCalls& GetSystemOsCalls() { return kSystemOsCalls; }
void SetOsCalls(const OsCalls& calls)
{
    // Each call takes the next slot, so calls 0 to 7 fill slots 0 to 7 and call 8 rewrites slot 0.
    // A reference from GetOsCalls must not be kept across that many swaps.
    OsCalls& slot = gOsCallsSlots[gNextOsCallsSlot.fetch_add(1, std::memory_order_relaxed) % kOsCallsSlotCount];
    slot = calls;
    // Release pairs with the acquire in GetOsCalls, so a reader that sees the new pointer also
    // sees the fully copied table.
    gOsCalls.store(&slot, std::memory_order_release);
}
void ResetOsCalls() { gOsCalls.store(&kSystemOsCalls, std::memory_order_release); }

// Saving the previous error lets refusals nest, provided they end in reverse order.
ScopedThreadCreationRefusal::ScopedThreadCreationRefusal(int error)
    : m_PreviousError(gRefusedCreationError.exchange(error, std::memory_order_acq_rel)), m_RefusedAtStart(gRefusedCreations.load())
{
}

ScopedThreadCreationRefusal::~ScopedThreadCreationRefusal()
{
    gRefusedCreationError.store(m_PreviousError, std::memory_order_release);
}

int ScopedThreadCreationRefusal::GetRefusedCount() const
{
    // The counter is shared by the whole process and keeps growing: 3 at the start and 5 now gives
    // 2, whichever threads were refused.
    return gRefusedCreations.load() - m_RefusedAtStart;
}
