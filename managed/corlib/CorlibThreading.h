#pragma once
// Threading of the base class library: managed thread ids, the current
// thread's synchronization context with its posting callback, and a
// manual-reset event over a mutex and a condition variable.
#include "managed/corlib/CorlibTypes.h"

namespace System
{
struct ObjectDisposedException : InvalidOperationException {};
} // namespace System

namespace System::Threading
{
// A callback that a synchronization context runs with its state object.
struct SendOrPostCallback : MulticastDelegate {};

struct Thread : KavexObject
{
    int32_t m_ManagedThreadId;
};

// The base context runs what it is given on the calling thread.
struct SynchronizationContext : KavexObject {};

// m_NativePtr: the event's native record; null once disposed.
struct ManualResetEvent : KavexObject
{
    void* m_NativePtr;
};
} // namespace System::Threading

// The managed id of the calling thread: 1 for the first thread that asks, then counting up.
int32_t CorlibCurrentManagedThreadId();
// The calling thread's current context, or null; setting keeps it alive
// (a static table of the class library, no GC handle).
System::Threading::SynchronizationContext* CorlibGetSynchronizationContext();
void CorlibSetSynchronizationContext(System::Threading::SynchronizationContext* context);
// callback (state); an exception it throws is raised.
void CorlibInvokeSendOrPost(System::Threading::SendOrPostCallback* callback, KavexObject* state);

System::Threading::ManualResetEvent* CorlibManualResetEventNew(bool signalled);
void CorlibManualResetEventSet(System::Threading::ManualResetEvent* event);
// Blocks until the event is signalled.
void CorlibManualResetEventWait(System::Threading::ManualResetEvent* event);
void CorlibManualResetEventDispose(System::Threading::ManualResetEvent* event);
