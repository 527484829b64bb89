#pragma once
// Inside the runtime: what a managed request that the collector cannot meet
// does. Managed code running on the thread gets System.OutOfMemoryException
// raised; native code called from managed code gets null with the exception
// left pending (KavexNativeCall.h); engine code outside any invoke (loading
// scenes, sending messages) ends the run (KavexEndRunOutOfMemory).
#include <cstddef>

// Called by the allocation entry points before they return null, with the
// request's size and the entry point's line (Platform/Kavex/KavexObjects).
void KavexAllocationFailed(size_t size, int line);

// The exception raised when not even a new exception object can be had,
// made at domain start while memory is there; freed at domain shutdown.
void KavexReserveOutOfMemory();
void KavexReleaseOutOfMemoryReserve();

// The runtime's own objects (exceptions, their messages and stack traces)
// are asked for quietly: a failure gives null, never a raise.
class KavexQuietAllocations
{
public:
    KavexQuietAllocations();
    ~KavexQuietAllocations();
    KavexQuietAllocations(const KavexQuietAllocations&) = delete;
    KavexQuietAllocations& operator=(const KavexQuietAllocations&) = delete;
};
