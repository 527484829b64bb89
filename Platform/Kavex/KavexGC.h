#pragma once
// Inside the runtime: the collector's allocation entry points. Only the
// runtime's own units see the collector's header.
#include <cstddef>
#include <cstdint>

// Starts the collector once, on the main thread; false when it cannot start.
bool KavexGCStart();
bool KavexGCIsStarted();
// Zeroed, traced memory.
void* KavexGCAllocate(size_t size);

// Small traced objects come from lists of the calling thread (KavexGC.cpp):
// while the list of a request's size holds an object, an allocation is a pop,
// inlined where objects are made; otherwise KavexGCAllocate refills it.
namespace KavexGCThreadLists
{
constexpr size_t kGranule = 16;
constexpr size_t kClasses = 16; // requests of up to 255 bytes
struct Lists
{
    void* heads[kClasses];
};
extern constinit thread_local Lists* tLists __attribute__((tls_model("initial-exec")));
extern constinit thread_local uint64_t tAllocationCount __attribute__((tls_model("initial-exec")));
} // namespace KavexGCThreadLists

inline void* KavexGCAllocateSmall(size_t size)
{
    using namespace KavexGCThreadLists;
    const size_t index = size / kGranule;
    Lists* const lists = tLists;
    if (index < kClasses && lists)
    {
        void*& head = lists->heads[index];
        if (void* const object = head)
        {
            ++tAllocationCount;
            head = *static_cast<void**>(object);
            *static_cast<void**>(object) = nullptr;
            return object;
        }
    }
    return KavexGCAllocate(size);
}
// Zeroed memory the collector never scans (strings, primitive arrays, plain boxes).
void* KavexGCAllocateAtomic(size_t size);
// Zeroed, traced memory that is never collected: a root until freed.
void* KavexGCAllocateUncollectable(size_t size);
void KavexGCFree(void* memory);
// Registers the main thread's managed thread record (domain start).
void KavexGCAttachMainThread();
struct KavexClass;
struct KavexObject;
// Whether the class or a base declares an instance Finalize without parameters.
bool KavexClassHasFinalizer(KavexClass* klass);
// Queues the object's finalizer with the collector (at allocation).
void KavexRegisterFinalizer(KavexObject* object);
// Frees every GC handle (domain shutdown).
void KavexGCHandlesReset();
