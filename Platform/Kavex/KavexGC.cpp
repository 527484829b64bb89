// The collector: start-up, allocation, collection, the write barrier and the
// registration of threads.
#include "Platform/Kavex/KavexGC.h"
#include <atomic>
#include <cstring>
#include <new>
#include <pthread.h>
#include "Platform/Kavex/KavexAllocationRefusal.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexGCInclude.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/OutOfMemoryReport.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ThreadExitActions.h"
#include "Runtime/Utilities/LogAssert.h"

struct KavexThread
{
    pthread_t m_Thread;
    bool m_RegisteredByUs; // leaves the collector when the thread ends
};

namespace
{
const char kSourceFile[] = "Platform/Kavex/KavexGC";

// A level's live managed heap is about 4 MiB: the first heap holds that
// several times over before the collector grows it.
constexpr size_t kInitialHeapBytes = 16u << 20;
constexpr GC_word kFreeSpaceDivisor = 1;

bool gStarted = false;
pthread_t gCollectorThread{};
pthread_key_t gThreadKey;
constinit thread_local KavexThread* tCurrentThread __attribute__((tls_model("initial-exec"))) = nullptr;

void ReportError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}

KavexThread* NewThreadRecord(bool registeredByUs)
{
    void* memory = AllocateMemory(sizeof(KavexThread), alignof(KavexThread), kMemKavex, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    KavexThread* thread = new (memory) KavexThread{pthread_self(), registeredByUs};
    tCurrentThread = thread;
    pthread_setspecific(gThreadKey, thread);
    return thread;
}

// Runs on the exiting thread: a registered thread that died would hang the
// next collection, which waits for every registered thread to stop.
void ThreadExited(void* value)
{
    KavexThread* thread = static_cast<KavexThread*>(value);
    if (thread->m_RegisteredByUs)
        GC_unregister_my_thread();
    tCurrentThread = nullptr;
    FreeMemory(thread, kMemKavex);
}

// Managed objects are referred to only from the engine's own code, the
// program and the shared engine, and from the collector's own records. The
// data of every other library (media codecs, the GL driver, the C++ runtime)
// holds none: scanning it at each collection took longer than the
// collection's marking of a small heap.
int GC_CALLBACK ScanStaticDataOf(const char* path, void*, size_t)
{
    if (!path || !*path)
        return 1;
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return strncmp(name, "libquarn", 8) == 0 || strncmp(name, "libgc.", 6) == 0;
}
GC_abort_func gCollectorAbort = nullptr;

// The collector ends the process with exit code 1 when it finds no memory for
// its own tables (its black lists, its mark stack): it says so in its own
// words on standard error, and the console gets the engine's out-of-memory
// line. Its aborts (a message given) go on as the collector has them.
void GC_CALLBACK OnCollectorEnd(const char* message)
{
    if (message)
    {
        gCollectorAbort(message);
        return;
    }
    // Only the console: a log entry could run managed handlers, which would
    // wait for the collector that is ending.
    ConsolePrintf("%sThe scripting collector has no memory for its own tables\n", kOutOfMemoryShortText);
    EndFailedStartUp();
}
} // namespace

bool KavexGCStart()
{
    if (gStarted)
        return true;
    const ThreadId mainThread = GetMainThreadID();
    if (mainThread != ThreadId() && !IsCurrentThread(mainThread))
    {
        ReportError("The scripting collector must start on the main thread", __LINE__);
        return false;
    }
    // One marker: on few cores parallel marking mostly waits for its helpers,
    // and a collector without helper threads stays clear of the sanitizers.
    GC_set_markers_count(1);
    // Finalizers wait until the main thread asks for them.
    GC_set_finalize_on_demand(1);
    GC_register_has_static_roots_callback(&ScanStaticDataOf);
    gCollectorAbort = GC_get_abort_func();
    GC_set_abort_func(&OnCollectorEnd);
    GC_INIT();
    GC_allow_register_threads();
    // Room to allocate before the first collections: a small live heap would
    // otherwise be collected every few hundred kilobytes.
    GC_set_free_space_divisor(kFreeSpaceDivisor);
    GC_expand_hp(kInitialHeapBytes);
    if (pthread_key_create(&gThreadKey, &ThreadExited) != 0)
    {
        ReportError("Could not create the thread key of the scripting collector", __LINE__);
        return false;
    }
    gCollectorThread = pthread_self();
    gStarted = true;
    return true;
}

bool KavexGCIsStarted()
{
    return gStarted;
}

void KavexGCAttachMainThread()
{
    if (!tCurrentThread)
        NewThreadRecord(false);
}

// Requests of managed memory made by this thread: tests and benchmarks read it
// to prove that a steady path allocates nothing.
constinit thread_local uint64_t KavexGCThreadLists::tAllocationCount __attribute__((tls_model("initial-exec"))) = 0;
constinit thread_local KavexGCThreadLists::Lists* KavexGCThreadLists::tLists __attribute__((tls_model("initial-exec"))) = nullptr;

namespace
{
// Small traced objects come from lists of the calling thread, which the
// collector fills a block at a time (cleared, linked through their first
// word): an allocation is then a pop, with no call into the collector and no
// lock. The record that holds the lists is uncollectable, so the collector
// sees the listed objects as reachable; it goes when the thread ends, and
// whatever it still lists is collected.
constexpr size_t kListGranule = KavexGCThreadLists::kGranule;
constexpr size_t kListedClasses = KavexGCThreadLists::kClasses;
using AllocationLists = KavexGCThreadLists::Lists;
using KavexGCThreadLists::tAllocationCount;
using KavexGCThreadLists::tLists;

// Set once the thread has tried to make its lists: later requests after a
// failed try, or after the lists went back at the thread's end, go to the collector.
constinit thread_local bool tAllocationListsClosed __attribute__((tls_model("initial-exec"))) = false;

void FreeAllocationListsAtThreadExit()
{
    tAllocationListsClosed = true;
    if (AllocationLists* lists = tLists)
    {
        tLists = nullptr;
        GC_FREE(lists);
    }
}

AllocationLists* CreateAllocationLists()
{
    // A thread whose end could not give the lists back asks the collector
    // for each object.
    if (tAllocationListsClosed)
        return nullptr;
    // Tried once: the action, once added, stays for the thread's end.
    tAllocationListsClosed = true;
    if (!AddThreadExitAction(&FreeAllocationListsAtThreadExit))
        return nullptr;
    tLists = static_cast<AllocationLists*>(GC_MALLOC_UNCOLLECTABLE(sizeof(AllocationLists)));
    return tLists;
}
} // namespace

namespace
{
// Live refusal hooks (KavexAllocationRefusal.h).
std::atomic<int> gRefusals{0};

bool Refused()
{
    return gRefusals.load(std::memory_order_relaxed) > 0;
}
} // namespace

ScopedKavexAllocationRefusal::ScopedKavexAllocationRefusal() : m_SetAsideLists(tLists)
{
    tLists = nullptr;
    gRefusals.fetch_add(1, std::memory_order_relaxed);
}

ScopedKavexAllocationRefusal::~ScopedKavexAllocationRefusal()
{
    gRefusals.fetch_sub(1, std::memory_order_relaxed);
    tLists = static_cast<AllocationLists*>(m_SetAsideLists);
}

void* KavexGCAllocate(size_t size)
{
    if (!gStarted || Refused())
        return nullptr;
    ++tAllocationCount;
    // The classes end one byte short of a granule, as the collector's own do
    // when it keeps a byte past each object for pointers just beyond it.
    const size_t listIndex = size / kListGranule;
    if (listIndex >= kListedClasses)
        return GC_MALLOC(size);
    AllocationLists* lists = tLists;
    if (!lists && !(lists = CreateAllocationLists()))
        return GC_MALLOC(size);
    void*& head = lists->heads[listIndex];
    // Every object of the list holds the largest request of its class.
    if (!head)
        head = GC_malloc_many((listIndex + 1) * kListGranule - 1);
    void* const object = head;
    if (!object)
        return nullptr;
    head = GC_NEXT(object);
    GC_NEXT(object) = nullptr;
    return object;
}

void* KavexGCAllocateAtomic(size_t size)
{
    if (!gStarted || Refused())
        return nullptr;
    ++tAllocationCount;
    void* memory = GC_MALLOC_ATOMIC(size);
    if (memory)
        memset(memory, 0, size);
    return memory;
}

void* KavexGCAllocateUncollectable(size_t size)
{
    if (!gStarted || Refused())
        return nullptr;
    ++tAllocationCount;
    return GC_MALLOC_UNCOLLECTABLE(size);
}

uint64_t KavexGCGetThreadAllocationCount()
{
    return tAllocationCount;
}

void KavexGCFree(void* memory)
{
    if (memory && gStarted)
        GC_FREE(memory);
}

void KavexGCCollect(int32_t)
{
    if (gStarted)
        GC_gcollect();
}

int32_t KavexGCMaxGeneration()
{
    return 0;
}

bool KavexGCIsIncremental()
{
    return gStarted && GC_is_incremental_mode() != 0;
}

int64_t KavexGCGetMaxTimeSliceNs()
{
    return int64_t(GC_get_time_limit()) * 1000000;
}

void KavexGCSetMaxTimeSliceNs(int64_t nanoseconds)
{
    GC_set_time_limit(static_cast<unsigned long>(nanoseconds / 1000000));
}

bool KavexGCCollectStep()
{
    return gStarted && GC_collect_a_little() != 0;
}

uint64_t KavexGCGetCollectionCount()
{
    return gStarted ? GC_get_gc_no() : 0;
}

uint64_t KavexGCGetTotalAllocatedBytes()
{
    return gStarted ? uint64_t(GC_get_total_bytes()) : 0;
}

uint64_t KavexGCGetHeapSize()
{
    return gStarted ? uint64_t(GC_get_heap_size()) : 0;
}

uint64_t KavexGCGetUsedHeapSize()
{
    if (!gStarted)
        return 0;
    const size_t heap = GC_get_heap_size();
    const size_t free = GC_get_free_bytes();
    return free < heap ? uint64_t(heap - free) : 0;
}

void KavexGCWriteBarrier(void* destination, KavexObject* value)
{
    // Nothing moves and the collector is not incremental: the store is all.
    *static_cast<KavexObject**>(destination) = value;
}

KavexThread* KavexThreadAttach(KavexDomain* domain)
{
    if (tCurrentThread)
        return tCurrentThread;
    if (!domain || !gStarted)
        return nullptr;
    if (pthread_equal(pthread_self(), gCollectorThread))
        return NewThreadRecord(false);
    GC_stack_base base;
    if (GC_get_stack_base(&base) != GC_SUCCESS)
    {
        ReportError("Could not find the stack of a thread attaching to the scripting domain", __LINE__);
        return nullptr;
    }
    const int result = GC_register_my_thread(&base);
    return NewThreadRecord(result == GC_SUCCESS);
}

KavexThread* KavexThreadCurrent()
{
    return tCurrentThread;
}
