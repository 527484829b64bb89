// Thread ids, the per-thread synchronization context and the manual-reset event.
#include "managed/corlib/CorlibThreading.h"
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Allocator/MemoryManager.h"

using System::Threading::ManualResetEvent;
using System::Threading::SendOrPostCallback;
using System::Threading::SynchronizationContext;
using System::Threading::Thread;

namespace
{
const char kFile[] = "managed/corlib/CorlibThreading.cpp";
const char kDisposedMessage[] = "Cannot access a disposed object.";

// The last id handed out. Ids start at 1 and are not reused, so 0 can mean that a thread has none
// yet.
std::atomic<int32_t> gLastManagedThreadId{0};
thread_local int32_t tManagedThreadId = 0;

// Per-thread managed objects (the thread object, the current context) by
// managed thread id. Thread-local storage is no root of the collector; these
// statics are.
std::mutex gThreadSlotsLock;
KavexArrayOf<KavexObject*>* gThreadObjects = nullptr;
KavexArrayOf<KavexObject*>* gCurrentContexts = nullptr;

// The table is taken by reference so that the pointer is read under the lock; passed by value, it
// would be read before the lock is held and could be an array that another thread has just
// replaced. Returns null when the table does not exist yet or is too short for this thread's id.
KavexObject* ThreadSlot(KavexArrayOf<KavexObject*>* const& slots)
{
    const uintptr_t index = uintptr_t(CorlibCurrentManagedThreadId());
    std::lock_guard<std::mutex> lock(gThreadSlotsLock);
    return slots && index < slots->Length() ? (*slots)[index] : nullptr;
}

// Writes just the calling thread's slot, growing the table when needed. The lock is held from the
// length check to the final write, so no other thread can replace the table in between.
void SetThreadSlot(KavexArrayOf<KavexObject*>*& slots, KavexObject* value)
{
    const uintptr_t index = uintptr_t(CorlibCurrentManagedThreadId());
    std::lock_guard<std::mutex> lock(gThreadSlotsLock);
    if (!slots || index >= slots->Length())
    {
        uintptr_t capacity = slots ? slots->Length() : 8;
        // Doubles until the index itself fits: id 8 in a table of 8 gives 16, and id 20 gives 32.
        // Slot 0 stays empty because ids start at 1.
        while (capacity <= index)
            capacity *= 2;
        auto* grown = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, capacity));
        if (!grown)
            CorlibRaise("InvalidOperationException", "Out of memory growing the thread table");
        // The other threads' entries are carried over before the new table is published.
        for (uintptr_t i = 0; slots && i < slots->Length(); ++i)
            KavexGCWriteBarrier(&(*grown)[i], (*slots)[i]);
        KavexGCWriteBarrier(&slots, grown);
    }
    KavexGCWriteBarrier(&(*slots)[index], value);
}

// The native half of a ManualResetEvent, allocated outside the managed heap and owned through
// m_NativePtr. m_IsSet is read and written under m_Mutex once the constructor is done.
struct EventRecord
{
    std::mutex m_Mutex;
    std::condition_variable m_Signalled;
    bool m_IsSet = false;
};

// The check shared by set, reset and wait: a null event raises NullReferenceException, and an
// event whose record has been released raises ObjectDisposedException.
EventRecord* RecordOf(ManualResetEvent* event)
{
    if (!event)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    auto* record = static_cast<EventRecord*>(event->m_NativePtr);
    if (!record)
        CorlibRaise("ObjectDisposedException", kDisposedMessage);
    return record;
}

struct ThreadMembers : Thread
{
    // Creates the thread object on first use and returns the same one afterwards. The look-up and
    // the store take the lock separately, which is enough because a slot is filled only by the
    // thread it belongs to.
    static Thread* get_CurrentThread()
    {
        if (KavexObject* thread = ThreadSlot(gThreadObjects))
            return static_cast<Thread*>(thread);
        auto* thread = static_cast<Thread*>(KavexObjectNew(gKavexClassSlot<Thread>));
        thread->m_ManagedThreadId = CorlibCurrentManagedThreadId();
        SetThreadSlot(gThreadObjects, thread);
        return thread;
    }
    int32_t get_ManagedThreadId() { return m_ManagedThreadId; }
};

struct SynchronizationContextMembers : SynchronizationContext
{
    void ctor() {}
    // Send and Post both run the callback at once on the calling thread and return when it is
    // done. They are registered as virtual, so a context that queues work overrides them.
    void Send(SendOrPostCallback* callback, KavexObject* state) { CorlibInvokeSendOrPost(callback, state); }
    void Post(SendOrPostCallback* callback, KavexObject* state) { CorlibInvokeSendOrPost(callback, state); }
    // The base context has no state to copy, so a new plain object will do; a derived context has
    // to override this to keep its own type.
    SynchronizationContext* CreateCopy()
    {
        return static_cast<SynchronizationContext*>(KavexObjectNew(gKavexClassSlot<SynchronizationContext>));
    }
    static SynchronizationContext* get_Current() { return CorlibGetSynchronizationContext(); }
    static void SetSynchronizationContext(SynchronizationContext* context) { CorlibSetSynchronizationContext(context); }
};

struct SendOrPostCallbackMembers : SendOrPostCallback
{
    void Invoke(KavexObject* state) { CorlibInvokeSendOrPost(this, state); }
};

struct ManualResetEventMembers : ManualResetEvent
{
    // The record is built by placement new in memory from kMemKavex, so
    // CorlibManualResetEventDispose must run the destructor by hand and free with the same label.
    // The pointer is stored last, once the record is complete.
    void ctor(bool initialState)
    {
        void* memory = AllocateMemoryForLabel(sizeof(EventRecord), kMemKavex, alignof(EventRecord), kFile, __LINE__);
        if (!memory)
            KavexRaiseOutOfMemory();
        auto* record = new (memory) EventRecord();
        record->m_IsSet = initialState;
        m_NativePtr = record;
    }
    bool Set()
    {
        CorlibManualResetEventSet(this);
        return true;
    }
    bool Reset()
    {
        EventRecord* record = RecordOf(this);
        std::lock_guard<std::mutex> lock(record->m_Mutex);
        record->m_IsSet = false;
        return true;
    }
    // Waits without a time limit, so it returns only when the event was set, and the result is
    // always true.
    bool WaitOne()
    {
        CorlibManualResetEventWait(this);
        return true;
    }
    void Dispose() { CorlibManualResetEventDispose(this); }
    // Shares the path of Dispose, so an event that was already disposed has a null pointer here
    // and nothing is released twice.
    void Finalize() { CorlibManualResetEventDispose(this); }
};
} // namespace

// Gives the thread its id on the first call. The atomic increment keeps two threads starting
// together from getting the same number; fetch_add returns the old value, hence the + 1.
int32_t CorlibCurrentManagedThreadId()
{
    if (tManagedThreadId == 0)
        tManagedThreadId = gLastManagedThreadId.fetch_add(1) + 1;
    return tManagedThreadId;
}

System::Threading::SynchronizationContext* CorlibGetSynchronizationContext()
{
    return static_cast<SynchronizationContext*>(ThreadSlot(gCurrentContexts));
}

// A null context clears the thread's entry, after which CorlibGetSynchronizationContext returns
// null.
void CorlibSetSynchronizationContext(System::Threading::SynchronizationContext* context)
{
    SetThreadSlot(gCurrentContexts, context);
}

void CorlibInvokeSendOrPost(System::Threading::SendOrPostCallback* callback, KavexObject* state)
{
    if (!callback)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // The array holds one entry for the callback's one parameter; state may be null.
    void* values[] = {state};
    CorlibDelegateInvoke(callback, values);
}

System::Threading::ManualResetEvent* CorlibManualResetEventNew(bool signalled)
{
    auto* event = static_cast<ManualResetEventMembers*>(KavexObjectNew(gKavexClassSlot<ManualResetEvent>));
    // The constructor is called by hand because it is what gives the event its record.
    event->ctor(signalled);
    return event;
}

void CorlibManualResetEventSet(System::Threading::ManualResetEvent* event)
{
    EventRecord* record = RecordOf(event);
    // Notified under the lock: the waiter may dispose the record as soon as it wakes.
    std::lock_guard<std::mutex> lock(record->m_Mutex);
    // The flag stays set until Reset, so every waiter passes, including those that arrive later.
    record->m_IsSet = true;
    record->m_Signalled.notify_all();
}

void CorlibManualResetEventWait(System::Threading::ManualResetEvent* event)
{
    EventRecord* record = RecordOf(event);
    std::unique_lock<std::mutex> lock(record->m_Mutex);
    // The predicate makes the wait return at once when the event is already set and go back to
    // sleep after a spurious wake-up. The mutex is released while the thread sleeps, so that Set
    // can take it.
    record->m_Signalled.wait(lock, [record] { return record->m_IsSet; });
}

// Accepts a null event and repeated calls, doing nothing in either case. No thread may still be
// waiting on the event, because the mutex and condition variable are destroyed here.
void CorlibManualResetEventDispose(System::Threading::ManualResetEvent* event)
{
    auto* record = static_cast<EventRecord*>(event ? event->m_NativePtr : nullptr);
    if (!record)
        return;
    // Cleared before the record is destroyed, so later calls on the event meet the null check in
    // RecordOf instead of freed memory.
    event->m_NativePtr = nullptr;
    record->~EventRecord();
    FreeMemory(record, kMemKavex);
}

KX_CLASS(kCorlibImage, "System", "ObjectDisposedException", System::ObjectDisposedException, System::InvalidOperationException)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
KX_END()

KX_CLASS(kCorlibImage, "System.Threading", "Thread", Thread, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Registering both tables as static fields makes them roots of the collector; without this the
    // thread objects and contexts held only there could be collected.
    kx.StaticField("s_ThreadObjects", &gThreadObjects, kKavexFieldPrivate);
    kx.StaticField("s_CurrentContexts", &gCurrentContexts, kKavexFieldPrivate);
    kx.Field("m_ManagedThreadId", &Self::m_ManagedThreadId, kKavexFieldPrivate);
    kx.StaticMethod<&ThreadMembers::get_CurrentThread>("get_CurrentThread");
    kx.Method<&ThreadMembers::get_ManagedThreadId>("get_ManagedThreadId");
KX_END()

KX_CLASS(kCorlibImage, "System.Threading", "SendOrPostCallback", SendOrPostCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&SendOrPostCallbackMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCorlibImage, "System.Threading", "SynchronizationContext", SynchronizationContext, KavexObject)
    kx.Method<&SynchronizationContextMembers::ctor>(".ctor");
    kx.Method<&SynchronizationContextMembers::Send>("Send", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&SynchronizationContextMembers::Post>("Post", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&SynchronizationContextMembers::CreateCopy>("CreateCopy", kKavexMethodPublic | kKavexMethodVirtual);
    kx.StaticMethod<&SynchronizationContextMembers::get_Current>("get_Current");
    kx.StaticMethod<&SynchronizationContextMembers::SetSynchronizationContext>("SetSynchronizationContext");
KX_END()

KX_CLASS(kCorlibImage, "System.Threading", "ManualResetEvent", ManualResetEvent, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.Method<&ManualResetEventMembers::ctor>(".ctor");
    kx.Method<&ManualResetEventMembers::Set>("Set");
    kx.Method<&ManualResetEventMembers::Reset>("Reset");
    kx.Method<&ManualResetEventMembers::WaitOne>("WaitOne", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ManualResetEventMembers::Dispose>("Dispose");
    // Registered as virtual so that it takes the place of Object's finalizer, which releases the
    // record of an event that was never disposed.
    kx.Method<&ManualResetEventMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()
